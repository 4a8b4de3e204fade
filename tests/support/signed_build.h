#pragma once

#include <array>
#include <string>
#include <string_view>

namespace testsupport {

// RFC 8032's first two Ed25519 test keys, in hex: the first stands for the
// publisher's release key, the second for a stranger's.
inline constexpr char kReleasePrivateKeyHex[] =
    "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60";
inline constexpr char kReleasePublicKeyHex[] =
    "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";
inline constexpr char kStrangerPrivateKeyHex[] =
    "4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb";

// The release public key's 32 bytes.
std::array<unsigned char, 32> ReleasePublicKeyBytes();

// `content` followed by the signature block built by hand: the 64-byte
// signature, the content's length as 8 bytes little-endian, the 16-byte
// magic.
std::string WithSignatureBlock(const std::string& content, std::string_view signature);

// A build as the publisher's signing tool leaves it, signed with the
// private key given in hex.
std::string SignedWithKey(const std::string& content, std::string_view private_key_hex);

}  // namespace testsupport
