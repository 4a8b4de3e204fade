#pragma once

#include <array>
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

// The release address the window starts with: the deployment's download
// server (chosen when the program is built, see docs/release-signing.md)
// followed by kReleasePath.
std::string DefaultReleaseUrl();

// The raw 32-byte Ed25519 public key whose signature a downloaded build must
// carry: the deployment's, or the publisher's default built in.
std::array<unsigned char, 32> PublisherPublicKeyBytes();

}  // namespace velora::update
