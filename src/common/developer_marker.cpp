/*
 * Resolves and checks the developer marker, and gives the tone flag's name. The stored scrambled
 * constants are made plain by Unscramble at each call. A process-wide override, set and restored
 * by ScopedDeveloperMarkerPath, replaces the machine path and also turns off the per-user check.
 * Without it, a marker counts when the machine path or the user-folder file is an entry that is
 * not a folder.
 */
#include "common/developer_marker.h"

#include <string_view>
#include <system_error>

#include "common/settings_location.h"
#include "common/unscramble.h"

namespace velora {
namespace {

// Stored scrambled so that neither literal shows in the program file as text.
#ifdef _WIN32
constexpr std::string_view kScrambledMarkerPath = "M:\\TORELQ\\krqrygire.stedre";
#else
constexpr std::string_view kScrambledMarkerPath = "/rax/qryget-rcigeare/krqrygire.stedre";
#endif
constexpr std::string_view kScrambledToneFlagName = "VgbrEbKbwg";

// A function-local static, so it starts empty on first use whatever the order of static
// initialization.
std::optional<std::filesystem::path>& MarkerOverride() {
    static std::optional<std::filesystem::path> path;
    return path;
}

std::filesystem::path MachineMarkerPath() { return std::filesystem::path(Unscramble(kScrambledMarkerPath)); }

// A folder of that name is not the marker file.
bool IsMarkerFile(const std::filesystem::path& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

}  // namespace

std::filesystem::path DeveloperMarkerPath() {
    if (MarkerOverride()) return *MarkerOverride();
    return MachineMarkerPath();
}

std::filesystem::path UserDeveloperMarkerPath() {
    const std::filesystem::path folder = UserSettingsFolder();
    if (folder.empty()) return {};
    // Only the file name of the machine path is reused, joined onto the user's folder.
    return folder / MachineMarkerPath().filename();
}

bool DeveloperMarkerExists() {
    if (MarkerOverride()) return IsMarkerFile(*MarkerOverride());
    const std::filesystem::path user_marker = UserDeveloperMarkerPath();
    return IsMarkerFile(DeveloperMarkerPath()) || (!user_marker.empty() && IsMarkerFile(user_marker));
}

std::string ToneFlagValueName() { return Unscramble(kScrambledToneFlagName); }

ScopedDeveloperMarkerPath::ScopedDeveloperMarkerPath(std::filesystem::path path)
    : previous_(MarkerOverride()) {
    MarkerOverride() = std::move(path);
}

ScopedDeveloperMarkerPath::~ScopedDeveloperMarkerPath() { MarkerOverride() = previous_; }

}  // namespace velora
