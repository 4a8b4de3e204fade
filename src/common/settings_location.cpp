/*
 * Decides where the settings file lives: GatherSettingsPlaceFacts collects what the machine shows,
 * ChooseSettingsFile applies the rule to those facts alone, and SettingsFileLocationForWriting
 * also makes the per-user folder when that is the choice.
 */
#include "common/settings_location.h"

#include <system_error>

#include "platform/file_system.h"
#include "platform/places.h"

namespace velora {

namespace fs = std::filesystem;

namespace {
constexpr std::string_view kUserFolderName = "velora-exporter";
// Windows names the per-user folder as people read it.
constexpr std::string_view kWindowsUserFolderName = "Velora Exporter";
}  // namespace

// Example: no file beside the program, new_file_beside_program false and user folder
// /home/u/.config/velora-exporter give /home/u/.config/velora-exporter/velora-exporter.ini.
fs::path ChooseSettingsFile(const SettingsPlaceFacts& facts) {
    const fs::path beside = facts.program_folder / kSettingsFileName;
    // An existing file wins only with a known folder; with an empty folder, beside would be just
    // the bare name.
    if (facts.file_beside_program && !facts.program_folder.empty()) return beside;
    if (!facts.user_folder.empty() && !facts.new_file_beside_program) {
        return facts.user_folder / kSettingsFileName;
    }
    // Only the program's own folder is left (or, when even that is unknown,
    // the working folder through the bare name).
    return beside;
}

// Example: XDG_CONFIG_HOME "" and home "/home/u" give /home/u/.config/velora-exporter; both empty
// or relative give an empty path.
fs::path XdgUserFolder(std::string_view xdg_config_home, std::string_view home) {
    const fs::path xdg(xdg_config_home);
    if (xdg.is_absolute()) return xdg / kUserFolderName;
    const fs::path home_folder(home);
    if (home_folder.is_absolute()) return home_folder / ".config" / kUserFolderName;
    return {};
}

fs::path UserSettingsFolder() {
    const platform::SettingsCustom custom = platform::SystemSettingsCustom();
    if (custom.windows) {
        // No application-data folder means no user folder, so the rule falls back to the program's
        // folder.
        if (custom.app_data_folder.empty()) return {};
        return custom.app_data_folder / platform::PathFromUtf8(kWindowsUserFolderName);
    }
    return XdgUserFolder(custom.xdg_config_home, platform::Utf8FromPath(platform::HomeFolder()));
}

SettingsPlaceFacts GatherSettingsPlaceFacts() {
    SettingsPlaceFacts facts;
    facts.program_folder = platform::ProgramPath().parent_path();
    std::error_code error;
    // The error_code form makes a failed check read as false instead of throwing.
    facts.file_beside_program =
        !facts.program_folder.empty() && fs::is_regular_file(facts.program_folder / kSettingsFileName, error);
    facts.new_file_beside_program = platform::SystemSettingsCustom().windows &&
                                    !facts.program_folder.empty() &&
                                    platform::CanCreateFileIn(facts.program_folder);
    facts.user_folder = UserSettingsFolder();
    return facts;
}

fs::path SettingsFileLocation() { return ChooseSettingsFile(GatherSettingsPlaceFacts()); }

fs::path SettingsFileLocationForWriting() {
    const SettingsPlaceFacts facts = GatherSettingsPlaceFacts();
    const fs::path file = ChooseSettingsFile(facts);
    if (!facts.user_folder.empty() && file.parent_path() == facts.user_folder) {
        std::error_code error;
        // Permissions are set only when this call made the folder, so an existing folder keeps its
        // mode; errors are dropped and left for the write to report.
        if (fs::create_directories(facts.user_folder, error)) {
            // The file holds the database login: the folder is the user's alone.
            fs::permissions(facts.user_folder, fs::perms::owner_all, fs::perm_options::replace, error);
        }
    }
    return file;
}

}  // namespace velora
