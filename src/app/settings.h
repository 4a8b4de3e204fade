#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/secret_protector.h"

namespace velora {

// A settings file that cannot be read or written, or a password that cannot
// be protected for writing. The message names the file.
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The main window's eight saved boxes. Keys in the file's section "general"
// are the box names, in this order: lblserver, lbluser, lblpassw,
// lbldirektori, lblseparate, lblport, lbldb, lbldll.
struct Settings {
    std::string server;     // lblserver: host:port:service
    std::string user;       // lbluser
    std::string password;   // lblpassw: plain in memory, protected in the file
    std::string direktori;  // lbldirektori: target folder of the exports
    std::string separate;   // lblseparate: separator of the sales file
    std::string port;       // lblport: kept, not used
    std::string db;         // lbldb: kept, not used
    std::string dll;        // lbldll: kept, not used

    bool operator==(const Settings&) const = default;
};

inline constexpr std::string_view kSettingsSection = "general";

// The boxes' start-up values: server "<this host>:1521:dbqtl", user
// "USERQTL0", separator "|", target folder "C:\VELORA\ORDER" on Windows and
// $HOME/VELORA/ORDER elsewhere; the rest empty.
Settings DefaultSettings();

// The settings file's name for a program file name: every ".exe" (any letter
// case) becomes ".ini"; a name without ".exe" gets ".ini" appended.
std::string SettingsFileName(std::string_view program_file_name);

// What a load found that the operator should be told; empty texts when all
// was well.
struct SettingsLoadNotes {
    // Why a stored password was left empty: it cannot be read on this
    // machine or by this user (or the key file is not trusted).
    std::string password;
    // Why the file's values were not used: it has no [general] section.
    std::string section;
};

// Reads the settings over `base` (the defaults unless given): a missing file,
// a missing key or an empty value keeps the base value. A plain password is
// taken as it stands; a protected one is unprotected, and left empty when that
// fails (`notes` says why). Raises SettingsError when the file exists but
// cannot be read.
Settings LoadSettings(const std::filesystem::path& path, const SecretProtector& protector,
                      const Settings& base = DefaultSettings(), SettingsLoadNotes* notes = nullptr);

// Writes all eight keys in their order, the password protected (an empty
// password stays empty), keeping the file's other lines and its line ends.
// Raises SettingsError naming the file when it cannot be written or the
// password cannot be protected; the file is then left as it was.
void SaveSettings(const std::filesystem::path& path, const Settings& settings,
                  const SecretProtector& protector);

}  // namespace velora
