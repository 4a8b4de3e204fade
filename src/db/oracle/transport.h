#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace vdb::oracle {

// True when the operator wants the current wait to end (vdb::Cancelled).
using CancelCheck = std::function<bool()>;

// A byte stream to the server. Implementations throw vdb::Error on failures.
class Transport {
public:
    virtual ~Transport() = default;
    // Sends all n bytes.
    virtual void Send(const std::uint8_t* data, std::size_t n) = 0;
    // Reads up to cap bytes (at least one unless the peer has closed); 0 at EOF.
    virtual std::size_t Receive(std::uint8_t* buf, std::size_t cap) = 0;
    // From now on no wait lasts beyond `deadline` (time_point::max() lifts
    // the limit); a wait that reaches it throws WaitTimedOut. Streams that
    // never wait ignore it.
    virtual void SetDeadline(std::chrono::steady_clock::time_point deadline) { (void)deadline; }
};

}  // namespace vdb::oracle
