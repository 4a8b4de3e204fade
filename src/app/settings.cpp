#include "app/settings.h"

namespace velora {

Settings DefaultSettings() { return {}; }
std::string SettingsFileName(std::string_view program_file_name) {
    return std::string(program_file_name) + ".ini";
}
std::filesystem::path ProgramPath() { return {}; }
std::filesystem::path SettingsFilePath(std::string_view) { return {}; }
Settings LoadSettings(const std::filesystem::path&, const SecretProtector&, const Settings& base) {
    return base;
}
void SaveSettings(const std::filesystem::path& path, const Settings&, const SecretProtector&) {
    throw SettingsError("Unable to write to " + path.string());
}

}  // namespace velora
