/*
 * Turns the operator's server text into a ServerAddress, collects this process's identity, and
 * concatenates both into an NV-syntax connect descriptor. It also finds values in NV text and
 * words listener refusals for the operator. BuildDescriptor inserts fields without escaping.
 * Addresses from ParseServerText and identities from LocalClientIdentity carry no NV
 * metacharacters: the first rejects them, the second replaces them with '_'. The concatenation
 * depends on that.
 */
#include "db/oracle/connect_descriptor.h"

#include <unistd.h>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "db/errors.h"

namespace vdb::oracle {
namespace {

// Characters with a meaning in NV syntax, or that no host or service name has.
bool IsUnsafeNvChar(char c) {
    // The cast keeps bytes of 0x80 and above from testing as negative, so UTF-8 letters pass. 0x20
    // and below covers space and every control character.
    const auto u = static_cast<unsigned char>(c);
    return c == '(' || c == ')' || c == '=' || c == '"' || c == '\'' || c == '\\' || u <= 0x20 || u == 0x7F;
}

// Each unsafe character becomes '_', so "my host" gives "my_host". An empty result becomes
// "unknown", so no descriptor field is ever empty.
std::string Sanitized(std::string_view text) {
    std::string out;
    for (char c : text) out.push_back(IsUnsafeNvChar(c) ? '_' : c);
    return out.empty() ? std::string("unknown") : out;
}

// Rejects the part rather than rewriting it, so a server text is used as typed or not at all.
void CheckPart(std::string_view server, std::string_view part, const char* what) {
    if (part.empty())
        throw vdb::Error("Server \"" + std::string(server) + "\" has no " + what +
                         "; expected host:port:service");
    for (char c : part) {
        if (IsUnsafeNvChar(c))
            throw vdb::Error("Server \"" + std::string(server) + "\": the " + what +
                             " contains a character that is not allowed there ('" + std::string(1, c) + "')");
    }
}

// readlink does not terminate its output, so the returned length bounds the view. Paths over 511
// bytes are cut short. On failure the fixed name is used. Only the final path component is
// returned.
std::string ProgramName() {
    char path[512];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "velora-exporter";
    const std::string_view full(path, static_cast<std::size_t>(n));
    const std::size_t slash = full.rfind('/');
    return std::string(slash == std::string_view::npos ? full : full.substr(slash + 1));
}

}  // namespace

// Only the server text is case-folded, since kTlsPrefix is lowercase. "TCPS:" and "Tcps:" both
// match.
bool HasTlsPrefix(std::string_view server) {
    if (server.size() < kTlsPrefix.size()) return false;
    for (std::size_t i = 0; i < kTlsPrefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(server[i])) != kTlsPrefix[i]) return false;
    }
    return true;
}

// Worked example: "tcps:db1:2484:orcl" sets tls and leaves "db1:2484:orcl". Then first = 3 and
// second = 8, giving host "db1", port "2484" and service "orcl". The service is everything after
// the second colon, colons included.
ServerAddress ParseServerText(std::string_view full_text) {
    const bool tls = HasTlsPrefix(full_text);
    const std::string_view server = tls ? full_text.substr(kTlsPrefix.size()) : full_text;
    const std::size_t first = server.find(':');
    // The second colon is searched for only when a first one exists.
    const std::size_t second = first == std::string_view::npos ? first : server.find(':', first + 1);
    if (second == std::string_view::npos)
        throw vdb::Error("Server \"" + std::string(server) + "\" is not host:port:service");
    ServerAddress address;
    const std::string_view host = server.substr(0, first);
    const std::string_view port = server.substr(first + 1, second - first - 1);
    const std::string_view service = server.substr(second + 1);
    CheckPart(server, host, "host");
    CheckPart(server, port, "port");
    CheckPart(server, service, "service name");
    unsigned value = 0;
    const auto res = std::from_chars(port.data(), port.data() + port.size(), value);
    // from_chars takes no sign and flags overflow. The end-pointer test rejects "80x", and the
    // range test rejects 0 and anything above 65535.
    if (res.ec != std::errc() || res.ptr != port.data() + port.size() || value == 0 || value > 65535)
        throw vdb::Error("Server \"" + std::string(server) + "\": port \"" + std::string(port) +
                         "\" is not a number from 1 to 65535");
    // Fields are stored only after every check passes.
    address.host = std::string(host);
    address.port = static_cast<std::uint16_t>(value);
    address.service = std::string(service);
    address.tls = tls;
    return address;
}

// The zeroed buffer and the size minus one keep a terminator even when the host name is cut short.
// A failed call or an unset USER ends up as "unknown" through Sanitized.
ClientIdentity LocalClientIdentity() {
    ClientIdentity id;
    id.program = Sanitized(ProgramName());
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0) host[0] = 0;
    id.machine = Sanitized(host);
    const char* user = std::getenv("USER");
    id.os_user = Sanitized(user ? user : "");
    return id;
}

// The form only swaps SERVICE_NAME for SID. The closing "))))" ends USER, CID, CONNECT_DATA and
// DESCRIPTION in that order.
std::string BuildDescriptor(const ServerAddress& address, ServiceForm form, const ClientIdentity& client) {
    std::string d = std::string("(DESCRIPTION=(ADDRESS=(PROTOCOL=") + (address.tls ? "TCPS" : "TCP") +
                    ")(HOST=" + address.host + ")(PORT=" + std::to_string(address.port) + "))(CONNECT_DATA=";
    d += form == ServiceForm::kSid ? "(SID=" : "(SERVICE_NAME=";
    d += address.service + ")(CID=(PROGRAM=" + client.program + ")(HOST=" + client.machine +
         ")(USER=" + client.os_user + "))))";
    return d;
}

// Tries each '(' in turn. It skips spaces, compares the name case-insensitively and needs '='
// after optional spaces. The value runs up to the next parenthesis, which must be ')', so
// "(NAME=(...))" is passed over and the search goes on. For example, "(ERROR_STACK=..)(ERR=12514)"
// with "err" skips the first entry because 'O' is not '=', and returns "12514".
std::string FindNvValue(std::string_view nv_text, std::string_view name) {
    for (std::size_t open = nv_text.find('('); open != std::string_view::npos;
         open = nv_text.find('(', open + 1)) {
        std::size_t i = open + 1;
        while (i < nv_text.size() && nv_text[i] == ' ') ++i;
        // Later '(' lie further on, so none of them could hold the name either.
        if (nv_text.size() - i < name.size()) break;
        bool same = true;
        for (std::size_t k = 0; k < name.size() && same; ++k)
            same = std::toupper(static_cast<unsigned char>(nv_text[i + k])) ==
                   std::toupper(static_cast<unsigned char>(name[k]));
        if (!same) continue;
        i += name.size();
        while (i < nv_text.size() && nv_text[i] == ' ') ++i;
        if (i >= nv_text.size() || nv_text[i] != '=') continue;
        const std::size_t start = i + 1;
        const std::size_t end = nv_text.find_first_of("()", start);
        if (end == std::string_view::npos || nv_text[end] == '(') continue;
        std::string_view value = nv_text.substr(start, end - start);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
        // Surrounding spaces are trimmed, so "(HOST = db1 )" gives "db1".
        return std::string(value);
    }
    return {};
}

const char* const kNativeEncryption = "Oracle native network encryption or checksums";

std::string NativeEncryptionAdvice() {
    return "ask the database administrator to accept unencrypted connections from this client "
           "(SQLNET.ENCRYPTION_SERVER and SQLNET.CRYPTO_CHECKSUM_SERVER set to ACCEPTED or REQUESTED "
           "instead of REQUIRED) or to offer a TLS listener (server text tcps:host:port:service).";
}

// The code is padded to five digits, so 12514 gives "ORA-12514" and 500 gives "ORA-00500". The
// three known codes get specific wording, and any other gets the generic refusal.
std::string RefuseMessage(int error, const ServerAddress& address) {
    char code[16];
    std::snprintf(code, sizeof code, "ORA-%05d", error);
    const std::string where =
        " with the listener at host " + address.host + " port " + std::to_string(address.port) + ".";
    if (error == 12514)
        return std::string(code) + ": Cannot connect to database. Service " + address.service +
               " is not registered" + where;
    if (error == 12505)
        return std::string(code) + ": Cannot connect to database. SID " + address.service +
               " is not registered" + where;
    if (error == kTnsNativeEncryptionRequired)
        return std::string(code) + ": Cannot connect to database. The server at host " + address.host +
               " port " + std::to_string(address.port) + " requires " + kNativeEncryption +
               ", which this program does not use: " + NativeEncryptionAdvice();
    return std::string(code) + ": Cannot connect to database. The listener at host " + address.host +
           " port " + std::to_string(address.port) + " refused the connection.";
}

}  // namespace vdb::oracle
