#include "common/settings_location.h"

#include <system_error>

namespace velora {

namespace fs = std::filesystem;

namespace {
constexpr std::string_view kUserFolderName = "velora-exporter";
}

fs::path ChooseSettingsFile(const SettingsPlaceFacts& facts) {
    const fs::path beside = facts.program_folder / kSettingsFileName;
    if (facts.file_beside_program && !facts.program_folder.empty()) return beside;
    if (!facts.user_folder.empty() && !facts.new_file_beside_program) {
        return facts.user_folder / kSettingsFileName;
    }
    // Only the program's own folder is left (or, when even that is unknown,
    // the working folder through the bare name).
    return beside;
}

fs::path XdgUserFolder(std::string_view xdg_config_home, std::string_view home) {
    const fs::path xdg(xdg_config_home);
    if (xdg.is_absolute()) return xdg / kUserFolderName;
    const fs::path home_folder(home);
    if (home_folder.is_absolute()) return home_folder / ".config" / kUserFolderName;
    return {};
}

fs::path SettingsFileLocation() { return ChooseSettingsFile(GatherSettingsPlaceFacts()); }

fs::path SettingsFileLocationForWriting() {
    const SettingsPlaceFacts facts = GatherSettingsPlaceFacts();
    const fs::path file = ChooseSettingsFile(facts);
    if (!facts.user_folder.empty() && file.parent_path() == facts.user_folder) {
        std::error_code error;
        if (fs::create_directories(facts.user_folder, error)) {
            // The file holds the database login: the folder is the user's alone.
            fs::permissions(facts.user_folder, fs::perms::owner_all, fs::perm_options::replace, error);
        }
    }
    return file;
}

}  // namespace velora
