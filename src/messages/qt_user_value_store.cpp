/*
 * Reads and writes per-user text values through QSettings. OpenKey turns a key path into a
 * settings object. ReadUserValue reads a value as text and writes an empty one back when it is
 * missing or empty. WriteUserValue stores text and syncs it at once.
 */
#include "messages/qt_user_value_store.h"

#include <QSettings>
#include <QStringList>

#include <memory>

namespace velora {
namespace {

std::unique_ptr<QSettings> OpenKey(const std::string& keyPath) {
    // Empty parts are dropped, so SOFTWARE\Org\App and SOFTWARE\\Org\App both give
    // QSettings("Org", "App"); any other shape is a registry path on Windows and null elsewhere.
    const QStringList parts = QString::fromStdString(keyPath).split(u'\\', Qt::SkipEmptyParts);
    if (parts.size() == 3 && parts[0].compare(u"SOFTWARE", Qt::CaseInsensitive) == 0) {
        return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, parts[1], parts[2]);
    }
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(
        QStringLiteral("HKEY_CURRENT_USER\\") + QString::fromStdString(keyPath), QSettings::NativeFormat);
#else
    return nullptr;
#endif
}

// The stored value as text. A list is text too where the settings file splits
// a hand-written value at its commas; every other kind is not text.
std::string TextOf(const QVariant& value, const std::string& name) {
    switch (value.typeId()) {
        case QMetaType::QString:
            return value.toString().toStdString();
        case QMetaType::QStringList:
            return value.toStringList().join(u", ").toStdString();
        default:
            throw UserValueError("Invalid data type for '" + name + "'");
    }
}

}  // namespace

std::string QtUserValueStore::ReadUserValue(const std::string& keyPath, const std::string& name) {
    const auto settings = OpenKey(keyPath);
    if (!settings) return {};
    const QString key = QString::fromStdString(name);
    const QVariant value = settings->value(key);
    // A read that the settings backend reports as failed gives an empty result and writes nothing
    // back.
    if (settings->status() != QSettings::NoError) return {};
    const std::string text = value.isValid() ? TextOf(value, name) : std::string();
    // An absent or empty value is stored back as empty text, so the name exists from then on.
    if (text.empty()) {
        settings->setValue(key, QString());
        settings->sync();
    }
    return text;
}

void QtUserValueStore::WriteUserValue(const std::string& keyPath, const std::string& name,
                                      const std::string& value) {
    const auto settings = OpenKey(keyPath);
    if (!settings || settings->status() != QSettings::NoError) return;
    settings->setValue(QString::fromStdString(name), QString::fromStdString(value));
    settings->sync();
}

}  // namespace velora
