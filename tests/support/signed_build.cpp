/*
 * Makes signed test builds: the content is signed with Ed25519 through the platform crypto code,
 * then the signature, the length and the magic are appended.
 */
#include "signed_build.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/crypto.h"
#include "support/hex.h"

namespace testsupport {

std::array<unsigned char, 32> ReleasePublicKeyBytes() {
    std::array<unsigned char, 32> raw{};
    // FromHex of the 64-digit constant yields 32 bytes to fill the array. Any shorter result would
    // leave the array's tail zero.
    const std::vector<std::uint8_t> bytes = FromHex(kReleasePublicKeyHex);
    std::copy(bytes.begin(), bytes.end(), raw.begin());
    return raw;
}

std::string WithSignatureBlock(const std::string& content, std::string_view signature) {
    std::string build = content + std::string(signature);
    const std::uint64_t length = content.size();
    // The content length is written low byte first: 300 bytes gives 2C 01 00 00 00 00 00 00.
    for (int i = 0; i < 8; ++i) build += static_cast<char>((length >> (8 * i)) & 0xFF);
    return build + "VELORA-SIGNATURE";
}

std::string SignedWithKey(const std::string& content, std::string_view private_key_hex) {
    // Only the content's bytes are signed, not the block that follows them.
    const auto signature = velora::platform::Ed25519Sign(
        FromHex(private_key_hex), {reinterpret_cast<const std::uint8_t*>(content.data()), content.size()});
    return WithSignatureBlock(
        content, std::string_view(reinterpret_cast<const char*>(signature.data()), signature.size()));
}

}  // namespace testsupport
