#pragma once

// TNS packets over one connected socket: the 8-byte header with the 2-byte
// length until the ACCEPT and the 4-byte length after it, DATA packets cut
// to the negotiated SDU.

#include <cstdint>

#include "wire_bytes.h"

namespace ots {

enum PacketType : std::uint8_t {
    kConnect = 1,
    kAccept = 2,
    kRefuse = 4,
    kRedirect = 5,
    kData = 6,
    kResend = 11,
    kMarker = 12,
};

struct Packet {
    std::uint8_t type = 0;
    std::uint8_t flags = 0;
    Bytes body;  // the bytes after the header
};

class TnsChannel {
public:
    explicit TnsChannel(int fd) : fd_(fd) {}

    // False when the client closed before a new packet began; throws
    // ClientGone when it closes inside one and ProtocolViolation for a
    // length the header form does not allow.
    bool Read(Packet& packet);
    void Write(std::uint8_t type, std::uint8_t flags, const Bytes& body);
    // A response as DATA packets of at most the SDU each.
    void SendData(const Bytes& ttc);

    void UseLargeLengths() { large_ = true; }
    void SetSdu(std::uint32_t sdu) { sdu_ = sdu; }

private:
    void ReadExactly(std::uint8_t* out, std::size_t n);
    void SendAll(const Bytes& bytes);
    void AppendHeader(Bytes& out, std::size_t length, std::uint8_t type, std::uint8_t flags) const;

    int fd_;
    bool large_ = false;
    std::uint32_t sdu_ = 8192;
};

}  // namespace ots
