#pragma once

#include <cstddef>
#include <cstdint>

namespace vdb::oracle {

// A byte stream to the server. Implementations throw vdb::Error on failures.
class Transport {
public:
    virtual ~Transport() = default;
    // Sends all n bytes.
    virtual void Send(const std::uint8_t* data, std::size_t n) = 0;
    // Reads up to cap bytes (at least one unless the peer has closed); 0 at EOF.
    virtual std::size_t Receive(std::uint8_t* buf, std::size_t cap) = 0;
};

}  // namespace vdb::oracle
