#pragma once

#include <array>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velora::update {

// The path of the published build on the publisher's download server.
inline constexpr std::string_view kReleasePath =
    "/download/velora_export_kordan_velora/Velora_Export_KORDAN_VELORA.exe";

// The user agent of the release check's requests.
inline constexpr std::string_view kReleaseUserAgent =
    "Mozilla/5.0 (Windows NT 5.1; rv:31.0) Gecko/20100101 Firefox/31.0";

// The publisher's name in the replacement script's console title.
inline constexpr std::string_view kPublisherLabel = "VELORA";

// The log line of "Cek Release" while the deployment names no download server.
inline constexpr std::string_view kNoReleaseAddress = "no release address is configured";

// The deployment's release settings: its download server and the publisher's
// key. The build options give the defaults (see docs/release-signing.md);
// the deployment's file overrides them.
struct ReleaseSettings {
    std::string server;                          // http(s)://host[:port]; empty: none configured
    std::array<unsigned char, 32> public_key{};  // raw Ed25519 public key

    bool operator==(const ReleaseSettings&) const = default;
};

// A release settings file that cannot be read or holds a value that is not
// of its form. The message names the line.
class ReleaseSettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The build's own settings (the CMake options VELORA_RELEASE_SERVER and
// VELORA_RELEASE_PUBLIC_KEY; without the first no server is configured).
ReleaseSettings BuiltInReleaseSettings();

// Reads "name = value" lines over `base`: `server` (http or https, host and
// optional port, nothing after it but one "/"; an empty value means none)
// and `public_key` (64 hexadecimal digits). Blank lines and lines starting
// with "#" or ";" are skipped. Raises ReleaseSettingsError on an unknown
// name, a line without "=" or a bad value.
ReleaseSettings ParseReleaseSettings(std::string_view text, ReleaseSettings base);

// The deployment's file: /etc/velora-exporter/release.conf on Linux.
std::filesystem::path ReleaseSettingsPath();

// The file at `path` over the build's settings; a missing file keeps them.
// Raises ReleaseSettingsError naming the file when it cannot be used.
ReleaseSettings LoadReleaseSettings(const std::filesystem::path& path);

// The release address for `settings`: the server followed by kReleasePath,
// or empty when no server is configured.
std::string ReleaseUrl(const ReleaseSettings& settings);

// The deployment's settings of the running program, read once. A file that
// cannot be used configures no server (and keeps the build's key).
const ReleaseSettings& DeploymentReleaseSettings();

// The release address the window starts with; empty when none is configured.
std::string DefaultReleaseUrl();

// Whether the automatic release check may run at all: a server is configured.
bool ReleaseAddressConfigured();

// What "Cek Release" logs instead of checking: empty when an address is
// configured; otherwise kNoReleaseAddress, with the file's fault when the
// deployment's file could not be used.
std::string MissingReleaseAddressLine();

// The raw 32-byte Ed25519 public key whose signature a downloaded build must
// carry: the deployment's, or the publisher's default built in.
std::array<unsigned char, 32> PublisherPublicKeyBytes();

}  // namespace velora::update
