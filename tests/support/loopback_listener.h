#pragma once

#include <chrono>
#include <cstdint>

namespace testsupport {

// A TCP port on 127.0.0.1 chosen by the system, listening from construction
// to destruction. Left alone it is a server that takes connections and never
// answers; Accept hands a test the next connection to play a server on.
class LoopbackListener {
public:
    LoopbackListener();  // throws std::runtime_error when no port can be had
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    std::uint16_t Port() const { return port_; }

    // The next connection's socket (a descriptor on POSIX, a SOCKET on
    // Windows), or -1 when none comes within `wait`. The caller closes it
    // with CloseConnection.
    std::intptr_t Accept(std::chrono::milliseconds wait);
    static void CloseConnection(std::intptr_t connection);

private:
    std::intptr_t socket_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace testsupport
