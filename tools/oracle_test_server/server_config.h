#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "logon_crypto.h"
#include "value_encoding.h"

namespace ots {

struct ServerUser {
    std::string name;  // compared without letter case, as Oracle does for plain names
    StoredVerifier verifier;
};

struct ServerConfig {
    std::string database;  // the embedded KORDAN database file
    std::vector<ServerUser> users;
    std::string service = "KORDAN";        // matches SERVICE_NAME and SID
    Charset charset = Charset::kAl32Utf8;  // the database character set
    int field_version = 13;                // TTC field version the server offers
    std::int64_t drop_after_rows = -1;     // per connection; -1 = never
    bool break_on_error = false;           // SQL errors after a break/reset exchange
    bool resend_connect = false;           // answer each first CONNECT with RESEND
    bool redirect_connect = false;         // redirect each CONNECT not yet redirected to this listener
    int port = 0;                          // the port listened on, once known
    std::string tls_certificate;           // PEM; set: every connection is TLS (tcps)
    std::string tls_key;
    bool server_extras = false;   // piggybacks and return parameters as real servers send
    bool cache_results = false;   // keep encoded results by SQL text for later executions
    int io_timeout_seconds = 60;  // a silent client is dropped after this
};

}  // namespace ots
