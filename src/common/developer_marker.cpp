#include "common/developer_marker.h"

#include <string_view>
#include <system_error>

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

std::optional<std::filesystem::path>& MarkerOverride() {
    static std::optional<std::filesystem::path> path;
    return path;
}

}  // namespace

std::filesystem::path DeveloperMarkerPath() {
    if (MarkerOverride()) return *MarkerOverride();
    return std::filesystem::path(Unscramble(kScrambledMarkerPath));
}

bool DeveloperMarkerExists() {
    std::error_code error;
    return std::filesystem::exists(DeveloperMarkerPath(), error) && !error;
}

std::string ToneFlagValueName() {
    return Unscramble(kScrambledToneFlagName);
}

ScopedDeveloperMarkerPath::ScopedDeveloperMarkerPath(std::filesystem::path path)
    : previous_(MarkerOverride()) {
    MarkerOverride() = std::move(path);
}

ScopedDeveloperMarkerPath::~ScopedDeveloperMarkerPath() {
    MarkerOverride() = previous_;
}

}  // namespace velora
