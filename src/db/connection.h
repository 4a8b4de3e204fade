#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/driver.h"

namespace vdb {

class Query;

// A database connection. The server text chooses the driver (driver.h).
// Events run in this order: Open raises before-connect (whose handler may
// still change user, password and server), connects, then raises
// after-connect. Close, when connected, closes every query over the
// connection first (each raising its after-close), disconnects, then raises
// after-disconnect. Destroying a connected connection closes it the same way.
class Connection {
public:
    using Event = std::function<void(Connection&)>;

    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void SetUserName(std::string user) { user_ = std::move(user); }
    const std::string& UserName() const { return user_; }
    void SetPassword(std::string password) { password_ = std::move(password); }
    const std::string& Password() const { return password_; }
    void SetServer(std::string server) { server_ = std::move(server); }
    const std::string& Server() const { return server_; }

    void SetBeforeConnect(Event handler) { before_connect_ = std::move(handler); }
    void SetAfterConnect(Event handler) { after_connect_ = std::move(handler); }
    void SetAfterDisconnect(Event handler) { after_disconnect_ = std::move(handler); }

    // Local time now on the timeline of date_time.h; gives CURRENT_DATE.
    // Defaults to the system clock.
    void SetClock(std::function<std::int64_t()> clock) { clock_ = std::move(clock); }
    // Asked while the driver waits on the server (at least every 200 ms and
    // whenever a signal interrupts the wait); when it returns true the wait
    // ends with vdb::Cancelled and the driver's session is left closed. Takes
    // effect at the next Open. The check may run on the thread that waits
    // only, so it should just read a flag.
    void SetCancelCheck(std::function<bool()> check) { cancel_check_ = std::move(check); }

    // Does nothing when already connected. Throws vdb::Error with the
    // driver's message when connecting fails; the connection stays closed.
    void Open();
    // Does nothing when not connected.
    void Close();
    bool Connected() const { return session_ != nullptr; }

private:
    friend class Query;
    void Attach(Query* query);
    void Detach(Query* query);
    DriverSession* session() const { return session_.get(); }

    std::string user_;
    std::string password_;
    std::string server_;
    Event before_connect_;
    Event after_connect_;
    Event after_disconnect_;
    std::function<std::int64_t()> clock_;
    std::function<bool()> cancel_check_;
    std::unique_ptr<DriverSession> session_;
    std::vector<Query*> queries_;
};

}  // namespace vdb
