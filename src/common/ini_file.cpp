#include "common/ini_file.h"

namespace velora {

IniFile IniFile::Load(const std::filesystem::path&) { return {}; }
IniFile IniFile::Parse(std::string_view) { return {}; }
std::optional<std::string> IniFile::Get(std::string_view, std::string_view) const { return {}; }
std::string IniFile::ReadString(std::string_view, std::string_view, std::string_view fallback) const {
    return std::string(fallback);
}
void IniFile::Set(std::string_view, std::string_view, std::string_view) {}
std::string IniFile::ToText() const { return {}; }
void IniFile::Save(const std::filesystem::path& path) const {
    throw IniFileError("Unable to write to " + path.string());
}

}  // namespace velora
