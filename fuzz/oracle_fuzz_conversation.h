#pragma once

// The client side of the conversations that the Oracle fuzz target replays
// and that record_oracle_seeds records: the same options, statements and
// random bytes, so that a recorded server answer fits the replayed client.

#include <cstdint>
#include <string>
#include <vector>

#include "db/errors.h"
#include "db/oracle/o5logon.h"
#include "db/oracle/oracle_connection.h"

namespace velora_fuzz {

// Consecutive byte values: the logon proof is then the same in every run.
class CounterRandom : public vdb::oracle::RandomSource {
public:
    void Fill(std::uint8_t* out, std::size_t n) override {
        for (std::size_t i = 0; i < n; ++i) out[i] = next_++;
    }

private:
    std::uint8_t next_ = 0x40;
};

inline vdb::oracle::ConnectOptions ConversationOptions(const std::string& user, const std::string& password) {
    vdb::oracle::ConnectOptions options;
    options.host = "127.0.0.1";
    options.port = 1521;
    options.service = "KORDAN";
    options.user = user;
    options.password = password;
    options.prefetch_rows = 3;  // several fetch round trips in a short conversation
    return options;
}

// Statements run in order; a failing one (server error) does not end the
// conversation while the session stays usable.
inline const std::vector<std::string>& ConversationStatements() {
    static const std::vector<std::string> statements = {
        "SELECT 'Zo\xC3\xAB \xE2\x82\xAC \xE6\xBC\xA2' AS txt, NULL AS nothing, -0.5 AS half, "
        "123456789012345678 AS big, 0.000001 AS tiny, "
        "TO_DATE('1900-02-28 23:59:59', 'YYYY-MM-DD HH24:MI:SS') AS old_day, '" +
            std::string(300, 'y') + "' AS long_text FROM DUAL",
        "SELECT * FROM no_such_table",
        "SELECT * FROM fjual_h",
    };
    return statements;
}

// Runs the whole conversation; returns the rows read and collects the errors. Only vdb::Error may
// leave it (anything else is a fault the fuzzer reports).
inline std::size_t RunConversation(const vdb::oracle::ConnectOptions& options,
                                   std::unique_ptr<vdb::oracle::Transport> transport,
                                   std::size_t max_rows = 100000,
                                   std::vector<std::string>* errors = nullptr) {
    CounterRandom random;
    std::size_t rows = 0;
    std::unique_ptr<vdb::oracle::OracleConnection> connection;
    try {
        connection = vdb::oracle::OracleConnection::Connect(options, std::move(transport), &random);
    } catch (const vdb::Error& e) {
        if (errors != nullptr) errors->push_back(e.what());
        return rows;
    }
    for (const std::string& sql : ConversationStatements()) {
        if (!connection->open()) break;
        try {
            connection->Execute(sql);
            std::vector<vdb::oracle::OracleValue> row;
            while (rows < max_rows && connection->FetchRow(row)) ++rows;
            connection->CloseCursor();
        } catch (const vdb::Error& e) {
            if (errors != nullptr) errors->push_back(e.what());
        }
    }
    connection->Close();
    return rows;
}

}  // namespace velora_fuzz
