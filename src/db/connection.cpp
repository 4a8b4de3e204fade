/*
 * Holds the driver session and the queries attached to it; Close closes those queries before
 * dropping the session.
 */
#include "db/connection.h"

#include <algorithm>

#include "db/query.h"

namespace vdb {

Connection::~Connection() {
    Close();
    // Queries that outlive the connection are left with no connection rather than this destroyed
    // one.
    for (Query* query : queries_) query->connection_ = nullptr;
}

void Connection::Open() {
    if (Connected()) return;
    if (before_connect_) before_connect_(*this);
    // Read after before-connect, so its changes to user, password or server are used; if this
    // throws, session_ stays empty and after-connect is not raised.
    session_ = ConnectDriver({user_, password_, server_, clock_, cancel_check_});
    if (after_connect_) after_connect_(*this);
}

void Connection::Close() {
    if (!Connected()) return;
    // A handler may close or destroy queries; walk a copy.
    const std::vector<Query*> queries = queries_;
    for (Query* query : queries) {
        // Skips a query that an earlier close handler already detached.
        if (std::find(queries_.begin(), queries_.end(), query) != queries_.end()) query->Close();
    }
    session_.reset();
    if (after_disconnect_) after_disconnect_(*this);
}

void Connection::Attach(Query* query) { queries_.push_back(query); }

void Connection::Detach(Query* query) {
    queries_.erase(std::remove(queries_.begin(), queries_.end(), query), queries_.end());
}

}  // namespace vdb
