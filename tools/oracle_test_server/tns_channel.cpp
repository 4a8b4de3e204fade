/*
 * Frames TNS packets over a connected socket. Each packet has an 8-byte header whose length field
 * is 2 or 4 bytes, chosen by large_. Read validates the length and then fills the body. Write and
 * SendData build headers through AppendHeader, and SendData splits a payload into DATA packets
 * sized by sdu_. A socket failure throws ClientGone and a bad length throws ProtocolViolation.
 * Read returns false only on a close that happens before a packet starts.
 */
#include "tns_channel.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace ots {

namespace {
constexpr std::size_t kMaxSmallPacket = 65535;
constexpr std::size_t kMaxLargePacket = 2 * 1024 * 1024;
}  // namespace

void TnsChannel::ReadExactly(std::uint8_t* out, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = ::recv(fd_, out + done, n - done, 0);
        if (got > 0) {
            done += static_cast<std::size_t>(got);
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            throw ClientGone();  // end of stream, reset or receive time-out
        }
    }
}

bool TnsChannel::Read(Packet& packet) {
    std::uint8_t header[8];
    ssize_t got;
    // The first byte is read alone so that a clean end of stream between packets returns false.
    // Once a header has begun, a short read throws.
    do {
        got = ::recv(fd_, header, 1, 0);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return false;
    ReadExactly(header + 1, 7);
    // Big-endian. In small mode, 0x00 0x1A gives 26, which is an 18-byte body. In large mode, 00
    // 00 01 00 gives 256.
    const std::size_t length = large_ ? (std::size_t{header[0]} << 24 | std::size_t{header[1]} << 16 |
                                         std::size_t{header[2]} << 8 | header[3])
                                      : (std::size_t{header[0]} << 8 | header[1]);
    // The length includes the header, so a value below 8 is impossible. The caps bound the body
    // allocation.
    if (length < 8 || length > (large_ ? kMaxLargePacket : kMaxSmallPacket))
        throw ProtocolViolation("packet length " + std::to_string(length) + " out of range");
    packet.type = header[4];
    packet.flags = header[5];
    packet.body.resize(length - 8);
    if (!packet.body.empty()) ReadExactly(packet.body.data(), packet.body.size());
    return true;
}

// Both layouts total 8 bytes: either 4 length bytes, or 2 length bytes followed by 2 zeros, then
// type, flags and two zero bytes.
void TnsChannel::AppendHeader(Bytes& out, std::size_t length, std::uint8_t type, std::uint8_t flags) const {
    if (large_) {
        out.push_back(static_cast<std::uint8_t>(length >> 24));
        out.push_back(static_cast<std::uint8_t>(length >> 16));
    }
    out.push_back(static_cast<std::uint8_t>(length >> 8));
    out.push_back(static_cast<std::uint8_t>(length));
    if (!large_) {
        out.push_back(0);
        out.push_back(0);
    }
    out.push_back(type);
    out.push_back(flags);
    out.push_back(0);
    out.push_back(0);
}

void TnsChannel::SendAll(const Bytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t sent = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent > 0) {
            done += static_cast<std::size_t>(sent);
        } else if (sent < 0 && errno == EINTR) {
            continue;
        } else {
            throw ClientGone();
        }
    }
}

void TnsChannel::Write(std::uint8_t type, std::uint8_t flags, const Bytes& body) {
    Bytes packet;
    packet.reserve(body.size() + 8);
    AppendHeader(packet, body.size() + 8, type, flags);
    packet.insert(packet.end(), body.begin(), body.end());
    SendAll(packet);
}

void TnsChannel::SendData(const Bytes& ttc) {
    // Each DATA packet: header, two bytes of data flags (0), payload.
    const std::size_t room = std::max<std::size_t>(sdu_, 64) - 10;
    Bytes out;
    out.reserve(ttc.size() + (ttc.size() / room + 1) * 10);
    std::size_t done = 0;
    // do-while, so an empty payload still sends one DATA packet with no payload.
    do {
        const std::size_t piece = std::min(room, ttc.size() - done);
        AppendHeader(out, piece + 10, kData, 0);
        out.push_back(0);
        out.push_back(0);
        out.insert(out.end(), ttc.begin() + static_cast<std::ptrdiff_t>(done),
                   ttc.begin() + static_cast<std::ptrdiff_t>(done + piece));
        done += piece;
    } while (done < ttc.size());
    // All packets go out in a single SendAll call.
    SendAll(out);
}

}  // namespace ots
