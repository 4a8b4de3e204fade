/*
 * Works out the deployment's release settings: the build's defaults come from two macros, with the
 * key checked at compile time, and a "name = value" file is parsed over them. LoadReleaseSettings
 * reads the file and hands its text to ParseReleaseSettings, which passes each line to ApplyLine
 * and adds the line number to any error. TheDeployment reads the deployment's file once per
 * process and keeps either its settings or the built-in key with no server, plus the error text.
 * The query functions at the end all read that cached result.
 */
#include "update/release_settings.h"

#include <fstream>
#include <iterator>
#include <optional>

// The build may name the deployment's server and key (CMake cache variables
// VELORA_RELEASE_SERVER and VELORA_RELEASE_PUBLIC_KEY). Without a server the
// release check has nothing to ask until the deployment's file names one.
#ifndef VELORA_RELEASE_SERVER
#define VELORA_RELEASE_SERVER ""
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

constexpr bool IsKeyHex(std::string_view hex) {
    // 64 digits give exactly 32 bytes. KeyFromHex relies on this check having passed, since a -1
    // from HexValue would produce a wrong byte instead of an error.
    if (hex.size() != 64) return false;
    for (const char c : hex) {
        if (HexValue(c) < 0) return false;
    }
    return true;
}

constexpr std::array<unsigned char, 32> KeyFromHex(std::string_view hex) {
    std::array<unsigned char, 32> key{};
    for (std::size_t i = 0; i < key.size(); ++i) {
        // Each byte comes from two digits, high digit first: for example "a3" gives 10 * 16 + 3 =
        // 163.
        key[i] = static_cast<unsigned char>(HexValue(hex[2 * i]) * 16 + HexValue(hex[2 * i + 1]));
    }
    return key;
}

// Because IsKeyHex is constexpr, a malformed key macro stops the build instead of failing at run
// time.
static_assert(IsKeyHex(VELORA_RELEASE_PUBLIC_KEY), "the publisher key must be 64 hexadecimal digits");

std::string_view Trim(std::string_view text) {
    // Only spaces, tabs and carriage returns count as blanks, so a file with CRLF line endings
    // parses the same as one with LF endings.
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// http(s)://host[:port] and at most one "/" after it: the release path is
// appended, so anything else would change what is asked for.
std::optional<std::string> ServerFrom(std::string_view value) {
    // An empty value is accepted and means "no server", which is different from the nullopt
    // returned for a value that is not of the right form.
    if (value.empty()) return std::string();
    std::string_view rest;
    if (StartsWith(value, "https://"))
        rest = value.substr(8);
    else if (StartsWith(value, "http://"))
        rest = value.substr(7);
    else
        return std::nullopt;
    if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    if (rest.empty()) return std::nullopt;
    for (const char c : rest) {
        const auto byte = static_cast<unsigned char>(c);
        // "/" would add a path, "?" or "#" a query or fragment, and "@" user information. ":" is
        // allowed for the port, but the port is not checked to be a number.
        if (byte <= ' ' || byte >= 0x7f || c == '/' || c == '\\' || c == '"' || c == '?' || c == '#' ||
            c == '@')
            return std::nullopt;
    }
    return std::string(value.substr(0, value.size() - (value.back() == '/' ? 1 : 0)));
}

void ApplyLine(std::string_view name, std::string_view value, ReleaseSettings& settings) {
    if (name == "server") {
        const std::optional<std::string> server = ServerFrom(value);
        if (!server) throw ReleaseSettingsError("server must be http://host[:port] or https://host[:port]");
        settings.server = *server;
    } else if (name == "public_key") {
        if (!IsKeyHex(value)) throw ReleaseSettingsError("public_key must be 64 hexadecimal digits");
        settings.public_key = KeyFromHex(value);
    } else {
        // The line number is added by ParseReleaseSettings, and the file name by
        // LoadReleaseSettings.
        throw ReleaseSettingsError("unknown setting \"" + std::string(name) + "\"");
    }
}

struct Deployment {
    ReleaseSettings settings;
    std::string fault;  // why the deployment's file could not be used
};

Deployment ReadDeployment() {
    try {
        return {LoadReleaseSettings(ReleaseSettingsPath()), {}};
    } catch (const ReleaseSettingsError& e) {
        // A file that cannot be used keeps the build's key but also clears the build's server, so
        // no check runs against an address the deployment may have meant to replace.
        ReleaseSettings unconfigured = BuiltInReleaseSettings();
        unconfigured.server.clear();
        return {unconfigured, e.what()};
    }
}

const Deployment& TheDeployment() {
    // A function-local static: the file is read on the first call only, and later edits to it are
    // not seen until the program restarts.
    static const Deployment deployment = ReadDeployment();
    return deployment;
}

}  // namespace

ReleaseSettings BuiltInReleaseSettings() {
    static constexpr std::array<unsigned char, 32> kKey = KeyFromHex(VELORA_RELEASE_PUBLIC_KEY);
    // A server macro that ServerFrom rejects gives an empty server, the same as no macro at all.
    return ReleaseSettings{ServerFrom(VELORA_RELEASE_SERVER).value_or(std::string()), kKey};
}

ReleaseSettings ParseReleaseSettings(std::string_view text, ReleaseSettings base) {
    std::size_t line_number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        // A last line with no "\n" is still processed, after which text becomes empty and the loop
        // ends.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // The count includes skipped lines, so error messages match the line numbers seen in the
        // file.
        ++line_number;
        // A "#" or ";" only starts a comment at the beginning of a trimmed line. Later in the line
        // it is part of the value.
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        const std::size_t equals = line.find('=');
        try {
            if (equals == std::string_view::npos) throw ReleaseSettingsError("expected name = value");
            // The line is split at its first "=", and name and value are trimmed separately.
            ApplyLine(Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)), base);
        } catch (const ReleaseSettingsError& e) {
            throw ReleaseSettingsError("line " + std::to_string(line_number) + ": " + e.what());
        }
    }
    return base;
}

std::filesystem::path ReleaseSettingsPath() { return "/etc/velora-exporter/release.conf"; }

ReleaseSettings LoadReleaseSettings(const std::filesystem::path& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    // This has to come before the error check. For a missing file, status reports not_found and
    // also sets error, and a missing file is not an error here.
    if (status.type() == std::filesystem::file_type::not_found) return BuiltInReleaseSettings();
    std::ifstream file(path, std::ios::binary);
    // Any other status failure, a file that is not a regular file, or an open failure is reported
    // with the file's path.
    if (error || !std::filesystem::is_regular_file(status) || !file.is_open())
        throw ReleaseSettingsError(path.string() + ": cannot be read");
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad()) throw ReleaseSettingsError(path.string() + ": cannot be read");
    try {
        return ParseReleaseSettings(text, BuiltInReleaseSettings());
    } catch (const ReleaseSettingsError& e) {
        throw ReleaseSettingsError(path.string() + ": " + e.what());
    }
}

std::string ReleaseUrl(const ReleaseSettings& settings) {
    // With no server the URL is empty, and MissingReleaseAddressLine explains why.
    if (settings.server.empty()) return {};
    return settings.server + std::string(kReleasePath);
}

const ReleaseSettings& DeploymentReleaseSettings() { return TheDeployment().settings; }

std::string DefaultReleaseUrl() { return ReleaseUrl(DeploymentReleaseSettings()); }

bool ReleaseAddressConfigured() { return !DeploymentReleaseSettings().server.empty(); }

std::string MissingReleaseAddressLine() {
    if (ReleaseAddressConfigured()) return {};
    const std::string& fault = TheDeployment().fault;
    // The fault is only non-empty when the deployment's file existed but could not be used.
    return fault.empty() ? std::string(kNoReleaseAddress)
                         : std::string(kNoReleaseAddress) + " (" + fault + ")";
}

std::array<unsigned char, 32> PublisherPublicKeyBytes() { return DeploymentReleaseSettings().public_key; }

}  // namespace velora::update
