// The settings places on Linux and other POSIX systems.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "common/settings_location.h"

namespace velora {

namespace fs = std::filesystem;

namespace {

// Gives an empty view for an unset variable, so unset and empty read alike.
std::string_view Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string_view(value) : std::string_view();
}

// $HOME, or the user database's home folder when HOME is not absolute.
std::string HomeFolder() {
    // A relative or empty HOME is passed over for the user database entry of the effective user;
    // the result is empty when that has no absolute home either.
    if (const std::string_view home = Environment("HOME"); !home.empty() && home.front() == '/')
        return std::string(home);
    if (const passwd* entry = ::getpwuid(::geteuid());
        entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/') {
        return entry->pw_dir;
    }
    return {};
}

fs::path ProgramFolder() {
    std::error_code error;
    // Reading /proc/self/exe fails where /proc is absent; the folder is then empty and the rule
    // cannot place a file beside the program.
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : program.parent_path();
}

}  // namespace

fs::path UserSettingsFolder() { return XdgUserFolder(Environment("XDG_CONFIG_HOME"), HomeFolder()); }

SettingsPlaceFacts GatherSettingsPlaceFacts() {
    SettingsPlaceFacts facts;
    facts.program_folder = ProgramFolder();
    std::error_code error;
    facts.file_beside_program =
        !facts.program_folder.empty() && fs::is_regular_file(facts.program_folder / kSettingsFileName, error);
    // Always false here, so a new file goes to the per-user folder whenever one is known.
    facts.new_file_beside_program = false;
    facts.user_folder = UserSettingsFolder();
    return facts;
}

}  // namespace velora
