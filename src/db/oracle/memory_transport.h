#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "db/oracle/transport.h"

namespace vdb::oracle {

// Plays back fixed server bytes and records what the client sent: the
// transport of unit tests and of the fuzz target.
class MemoryTransport : public Transport {
public:
    explicit MemoryTransport(std::vector<std::uint8_t> server_bytes, std::size_t max_chunk = 0)
        : incoming_(std::move(server_bytes)), max_chunk_(max_chunk) {}

    void Send(const std::uint8_t* data, std::size_t n) override { sent_.insert(sent_.end(), data, data + n); }

    // max_chunk (when not 0) limits each read, so that tests see short reads.
    std::size_t Receive(std::uint8_t* buf, std::size_t cap) override {
        std::size_t n = std::min(cap, incoming_.size() - position_);
        if (max_chunk_ != 0) n = std::min(n, max_chunk_);
        if (n != 0) std::memcpy(buf, incoming_.data() + position_, n);
        position_ += n;
        return n;
    }

    const std::vector<std::uint8_t>& sent() const { return sent_; }
    std::size_t remaining() const { return incoming_.size() - position_; }

private:
    std::vector<std::uint8_t> incoming_;
    std::size_t position_ = 0;
    std::size_t max_chunk_ = 0;
    std::vector<std::uint8_t> sent_;
};

}  // namespace vdb::oracle
