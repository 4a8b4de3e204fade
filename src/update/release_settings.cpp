#include "update/release_settings.h"

// The build may name the deployment's server and key (CMake cache variables
// VELORA_RELEASE_SERVER and VELORA_RELEASE_PUBLIC_KEY); otherwise the
// defaults below hold.
#ifndef VELORA_RELEASE_SERVER
#define VELORA_RELEASE_SERVER "https://download.velora.example"
#endif
#ifndef VELORA_RELEASE_PUBLIC_KEY
#define VELORA_RELEASE_PUBLIC_KEY "fbea59e6f5d721bbd70d4b5827c80e046e20165b160275120d8ac4c82703e1be"
#endif

namespace velora::update {
namespace {

constexpr int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr std::array<unsigned char, 32> KeyFromHex(std::string_view hex) {
    std::array<unsigned char, 32> key{};
    for (std::size_t i = 0; i < key.size(); ++i) {
        key[i] = static_cast<unsigned char>(HexValue(hex[2 * i]) * 16 + HexValue(hex[2 * i + 1]));
    }
    return key;
}

constexpr bool IsKeyHex(std::string_view hex) {
    if (hex.size() != 64) return false;
    for (const char c : hex) {
        if (HexValue(c) < 0) return false;
    }
    return true;
}

static_assert(IsKeyHex(VELORA_RELEASE_PUBLIC_KEY), "the publisher key must be 64 hexadecimal digits");

}  // namespace

std::string DefaultReleaseUrl() {
    std::string server = VELORA_RELEASE_SERVER;
    while (!server.empty() && server.back() == '/') server.pop_back();
    return server + std::string(kReleasePath);
}

std::array<unsigned char, 32> PublisherPublicKeyBytes() {
    static constexpr std::array<unsigned char, 32> kKey = KeyFromHex(VELORA_RELEASE_PUBLIC_KEY);
    return kKey;
}

}  // namespace velora::update
