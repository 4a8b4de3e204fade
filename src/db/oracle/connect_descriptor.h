#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vdb::oracle {

// Where the operator's server text "host:port:service" points.
struct ServerAddress {
    std::string host;
    std::uint16_t port = 0;
    std::string service;
    bool tls = false;  // a TLS listener: "tcps:host:port:service"
};

// The prefix of a server text that names a TLS listener (any case).
inline constexpr std::string_view kTlsPrefix = "tcps:";
// True when `server` starts with kTlsPrefix.
bool HasTlsPrefix(std::string_view server);

// Reads "host:port:service", optionally behind kTlsPrefix. Throws vdb::Error naming the problem for a
// missing part, a port outside 1..65535, or characters that would change the
// meaning of the connect descriptor (parentheses, '=', quotes, spaces).
ServerAddress ParseServerText(std::string_view server);

// Who is connecting, as the listener's logs show it.
struct ClientIdentity {
    std::string program;
    std::string machine;
    std::string os_user;
};
// The identity of this process (program name, host name, OS user), with the
// characters a descriptor cannot carry replaced.
ClientIdentity LocalClientIdentity();

enum class ServiceForm { kServiceName, kSid };

// (DESCRIPTION=(ADDRESS=(PROTOCOL=TCP or TCPS)(HOST=..)(PORT=..))(CONNECT_DATA=(SERVICE_NAME=..)(CID=..)))
// or the same with (SID=..).
std::string BuildDescriptor(const ServerAddress& address, ServiceForm form, const ClientIdentity& client);

// The value of the first "(NAME=value)" in an NV text (case-insensitive
// name), empty when absent.
std::string FindNvValue(std::string_view nv_text, std::string_view name);

// The listener's error for a server that requires native network
// encryption or checksums from a client that offers none.
inline constexpr int kTnsNativeEncryptionRequired = 12660;

// What such a server requires, and what to ask its administrator for
// ("ask the database administrator to ..."), for every message about it.
extern const char* const kNativeEncryption;
std::string NativeEncryptionAdvice();

// The operator's message for a listener that refused the connection with
// TNS error `error`, in the words Oracle's own clients use.
std::string RefuseMessage(int error, const ServerAddress& address);

}  // namespace vdb::oracle
