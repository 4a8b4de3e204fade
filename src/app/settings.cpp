/*
 * Maps each saved box of Settings to its key in the file's section through one table of member
 * pointers, so loading and saving walk the same keys in the same order. LoadSettings reads the
 * file over a base value and keeps the base value for each key that reads empty. It unprotects a
 * protected password through the SecretProtector and records in SettingsLoadNotes why that failed.
 * SaveSettings loads the existing file, protects the password first, sets every key and only then
 * writes the file, turning ini and protector failures into SettingsError.
 */
#include "app/settings.h"

#include <array>
#include <cstdlib>
#include <optional>
#include <system_error>

#include "common/ini_file.h"
#include "platform/file_system.h"
#include "platform/places.h"

namespace velora {
namespace {

// One table entry: the key's name and a pointer to the Settings string it fills, so
// `settings.*key.value` reaches that member for any key.
struct SettingsKey {
    std::string_view name;
    std::string Settings::*value;
};

// Read and written in this order.
constexpr std::array<SettingsKey, 8> kKeys{{
    {"lblserver", &Settings::server},
    {"lbluser", &Settings::user},
    {"lblpassw", &Settings::password},
    {"lbldirektori", &Settings::direktori},
    {"lblseparate", &Settings::separate},
    {"lblport", &Settings::port},
    {"lbldb", &Settings::db},
    {"lbldll", &Settings::dll},
}};

// The only key handled apart from the others: it is compared by text against each table entry's
// name, protected when written and perhaps unprotected when read.
constexpr std::string_view kPasswordKey = "lblpassw";

// An empty host name falls back to "localhost", so the default server text always starts with a
// host.
std::string LocalHostName() {
    const std::string name = platform::HostName();
    return name.empty() ? "localhost" : name;
}

// "C:\VELORA\ORDER" on Windows; elsewhere, where that folder means nothing,
// the same two levels under the user's home folder.
std::string DefaultExportFolder() { return platform::Utf8FromPath(platform::DefaultExportFolder()); }

// Only the text's letters are lowered (ASCII A to Z), and the prefix is compared as it stands, so
// it must be given in lower case: "PROG.EXE" matches ".exe".
bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    // A text shorter than the prefix cannot match, and the loop below never indexes past its end.
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const char c = text[i];
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != prefix[i]) return false;
    }
    return true;
}

// The protector's own account of a key-file problem takes precedence; the generic note naming the
// file is used only when it has none.
std::string UnreadablePasswordNote(const std::filesystem::path& path, const SecretProtector& protector) {
    if (std::optional<std::string> problem = protector.KeyFileProblem()) return *problem;
    return "The password stored in " + platform::Utf8FromPath(path) +
           " cannot be read on this machine or by this user; it must be entered again";
}

}  // namespace

// With host "pc1" the server becomes "pc1:1521:dbqtl"; password, port, db and dll stay empty.
Settings DefaultSettings() {
    Settings settings;
    settings.server = LocalHostName() + ":1521:dbqtl";
    settings.user = "USERQTL0";
    settings.direktori = DefaultExportFolder();
    // Not assigned from "|": g++ 12 wrongly warns (-Wrestrict) on a one-letter literal.
    settings.separate.assign(1, '|');
    return settings;
}

// Scans left to right and replaces every ".exe" in any letter case, wherever it stands:
// "Velora.EXE" gives "Velora.ini", "a.exe.bak" gives "a.ini.bak", and "velora" gives "velora.ini".
std::string SettingsFileName(std::string_view program_file_name) {
    constexpr std::string_view kExe = ".exe";
    std::string name;
    bool replaced = false;
    for (std::size_t i = 0; i < program_file_name.size();) {
        if (StartsWithIgnoreCase(program_file_name.substr(i), kExe)) {
            name += ".ini";
            i += kExe.size();
            replaced = true;
        } else {
            name += program_file_name[i++];
        }
    }
    // Appended only when no ".exe" was found anywhere in the name.
    if (!replaced) name += ".ini";
    return name;
}

Settings LoadSettings(const std::filesystem::path& path, const SecretProtector& protector,
                      const Settings& base, SettingsLoadNotes* notes) {
    IniFile file;
    try {
        // A file that cannot be read becomes a SettingsError carrying the ini file's message.
        file = IniFile::Load(path);
    } catch (const IniFileError& error) {
        throw SettingsError(error.what());
    }
    SettingsLoadNotes found;
    // The note is raised only when the file holds keys but none under the settings section; an
    // empty file raises none.
    if (!file.HasSection(kSettingsSection) && file.HasKeys()) {
        found.section = "The settings file " + platform::Utf8FromPath(path) + " has no [" +
                        std::string(kSettingsSection) + "] section, so its values are not used; put \"[" +
                        std::string(kSettingsSection) + "]\" on the line before the settings";
    }
    // Starting from the base makes each key that reads empty keep the base value, so the file
    // cannot clear a value to empty.
    Settings settings = base;
    for (const SettingsKey& key : kKeys) {
        std::string value = file.ReadString(kSettingsSection, key.name);
        if (value.empty()) continue;
        // Only the password key, and only when the stored text is in protected form; a plain
        // stored password is taken as it stands.
        if (key.name == kPasswordKey && SecretProtector::IsProtected(value)) {
            // Another user's or machine's password is of no use here.
            std::optional<std::string> plain = protector.Unprotect(value);
            if (!plain) found.password = UnreadablePasswordNote(path, protector);
            // On failure the password becomes empty, replacing the base password, and the note
            // explains why.
            value = plain.value_or(std::string());
        }
        settings.*key.value = std::move(value);
    }
    // The notes are filled either way but handed over only when the caller asked for them.
    if (notes != nullptr) *notes = std::move(found);
    return settings;
}

void SaveSettings(const std::filesystem::path& path, const Settings& settings,
                  const SecretProtector& protector) {
    // The existing file is loaded first, so its other lines are written back with the new values.
    IniFile file;
    try {
        file = IniFile::Load(path);
    } catch (const IniFileError& error) {
        throw SettingsError(error.what());
    }
    // The password is protected before any key is set, so a protector failure throws before the
    // file on disk is touched.
    std::string protected_password;
    // An empty password stays empty in the file; Protect is never called for it.
    if (!settings.password.empty()) {
        try {
            protected_password = protector.Protect(settings.password);
        } catch (const SecretProtectorError& error) {
            throw SettingsError("Unable to write to " + platform::Utf8FromPath(path) + ": " + error.what());
        }
    }
    for (const SettingsKey& key : kKeys) {
        // The password key is written in its protected form; every other key takes its Settings
        // member as it is.
        const std::string& value = key.name == kPasswordKey ? protected_password : settings.*key.value;
        // Every key is set before anything is saved, so a line break in any value throws and
        // leaves the file on disk as it was.
        try {
            file.Set(kSettingsSection, key.name, value);
        } catch (const std::invalid_argument&) {
            throw SettingsError("Unable to write to " + platform::Utf8FromPath(path) + ": the value of " +
                                std::string(key.name) + " holds a line break");
        }
    }
    try {
        // Save failures also become SettingsError with the ini file's message.
        file.Save(path);
    } catch (const IniFileError& error) {
        throw SettingsError(error.what());
    }
}

}  // namespace velora
