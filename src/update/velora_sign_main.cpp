// velora-sign: the publisher's tool that signs a build for the release check
// and verifies a signed build exactly as the release window does.
//
//   velora-sign --key PRIVATE.pem BUILD
//   velora-sign --verify --pubkey PUBLIC.pem BUILD
//
// Exit status: 0 signed, or signature valid; 1 signature missing, damaged,
// invalid or by another key; 2 wrong arguments, unreadable key, or a build
// that cannot be signed.

#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "update/build_signature.h"

namespace {

using velora::update::PublisherPrivateKey;
using velora::update::PublisherPublicKey;
using velora::update::SignatureCheck;

// Exit status for a signature that is missing, damaged, invalid or made by another key.
constexpr int kBadSignature = 1;
// Exit status for bad arguments and for any exception thrown while loading a key, signing or
// verifying.
constexpr int kUsageOrFileError = 2;

constexpr std::string_view kUsage =
    "usage: velora-sign --key PRIVATE.pem BUILD\n"
    "       velora-sign --verify --pubkey PUBLIC.pem BUILD\n"
    "Signs BUILD with an Ed25519 private key (PEM, as 'openssl genpkey -algorithm ed25519'\n"
    "writes it) by appending a signature block, or checks that BUILD carries a valid\n"
    "signature by the key whose public half is PUBLIC.pem.\n";

struct Arguments {
    bool verify = false;
    std::string key;
    std::string pubkey;
    std::string build;
};

// Options can come in any order, and the one word not starting with "--" is BUILD. A second such
// word, an unknown option, or a --key or --pubkey with no word after it makes parsing fail. A
// repeated --key or --pubkey keeps the last value.
bool Parse(const std::vector<std::string_view>& words, Arguments& arguments) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view word = words[i];
        if (word == "--verify") {
            arguments.verify = true;
        } else if ((word == "--key" || word == "--pubkey") && i + 1 < words.size()) {
            (word == "--key" ? arguments.key : arguments.pubkey) = words[++i];
        } else if (!word.starts_with("--") && arguments.build.empty()) {
            arguments.build = word;
        } else {
            return false;
        }
    }
    if (arguments.build.empty()) return false;
    // The mode decides which key is required. Verifying needs --pubkey and forbids --key, and
    // signing needs the reverse, so a command never carries both kinds of key.
    return arguments.verify ? !arguments.pubkey.empty() && arguments.key.empty()
                            : !arguments.key.empty() && arguments.pubkey.empty();
}

int Verify(const Arguments& arguments) {
    const PublisherPublicKey key = PublisherPublicKey::FromPemFile(arguments.pubkey);
    const SignatureCheck check = velora::update::VerifyBuildSignature(arguments.build, key);
    // Any result other than kValid exits with 1 and prints the reason from SignatureCheckText.
    if (check != SignatureCheck::kValid) {
        std::cerr << arguments.build << ": signature check failed ("
                  << velora::update::SignatureCheckText(check) << ")\n";
        return kBadSignature;
    }
    std::cout << arguments.build << ": signature valid\n";
    return 0;
}

int Sign(const Arguments& arguments) {
    const PublisherPrivateKey key = PublisherPrivateKey::FromPemFile(arguments.key);
    // Signing modifies BUILD in place by appending the signature block. It is not verified
    // afterwards, but the --verify mode can check it.
    velora::update::SignBuild(arguments.build, key);
    std::cout << arguments.build << ": signed\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> words(argv + 1, argv + argc);
    // Help is only printed when the flag is the only word. "--help" among other words makes Parse
    // fail, and the usage text then goes to stderr with status 2.
    if (words.size() == 1 && (words[0] == "--help" || words[0] == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    Arguments arguments;
    if (!Parse(words, arguments)) {
        std::cerr << kUsage;
        return kUsageOrFileError;
    }
    // Exceptions thrown from key loading, signing or verifying all end with status 2 and the
    // exception's message.
    try {
        return arguments.verify ? Verify(arguments) : Sign(arguments);
    } catch (const std::exception& error) {
        std::cerr << "velora-sign: " << error.what() << "\n";
        return kUsageOrFileError;
    }
}
