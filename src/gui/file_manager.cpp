/*
 * Reveals a file through the FileManager1 interface on the session bus or, failing that, by
 * opening its folder with QDesktopServices. RevealInFileManager first checks the bus and the
 * service with a probe that may block, then sends ShowItems without waiting. When that reply is an
 * error, it opens the folder instead.
 */
#include "gui/file_manager.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

namespace velora::gui {
namespace {

// Well-known name and object path of the freedesktop.org file-manager interface; the service name
// is also the interface name.
constexpr const char* kService = "org.freedesktop.FileManager1";
constexpr const char* kObjectPath = "/org/freedesktop/FileManager1";

void OpenFolder(const QString& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

// Whether a file manager answers on the bus now or can be started by it.
bool FileManagerOnBus(const QDBusConnection& bus) {
    QDBusConnectionInterface* daemon = bus.interface();
    if (daemon == nullptr) return false;
    // A running file manager answers at once; failing that, the bus may still start one on demand,
    // which the bus daemon's list of activatable names shows.
    if (daemon->isServiceRegistered(QString::fromLatin1(kService)).value()) return true;
    const QDBusMessage list = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListActivatableNames"));
    // Waits at most two seconds for the daemon's answer; a timeout, an error or an empty reply
    // counts as no file manager.
    const QDBusMessage names = bus.call(list, QDBus::Block, 2000);
    if (names.type() != QDBusMessage::ReplyMessage || names.arguments().isEmpty()) return false;
    return names.arguments().constFirst().toStringList().contains(QString::fromLatin1(kService));
}

}  // namespace

void RevealInFileManager(const QString& path) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !FileManagerOnBus(bus)) {
        OpenFolder(path);
        return;
    }
    QDBusMessage show =
        QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kObjectPath),
                                       QString::fromLatin1(kService), QStringLiteral("ShowItems"));
    // ShowItems takes a list of file URIs and a startup id, left empty here.
    show << QStringList{QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString()} << QString();
    // Asynchronous: a file manager that is slow to start must not hold up
    // the "Finish" message; when it refuses, the folder opens instead.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(show), nullptr);
    // The watcher has no parent and deletes itself once the reply arrives; path is captured by
    // value because RevealInFileManager has returned by then.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [path](QDBusPendingCallWatcher* call) {
        if (call->isError()) OpenFolder(path);
        call->deleteLater();
    });
}

}  // namespace velora::gui
