#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/oracle/transport.h"

namespace vdb::oracle {

enum class PacketType : std::uint8_t {
    kConnect = 1,
    kAccept = 2,
    kAck = 3,
    kRefuse = 4,
    kRedirect = 5,
    kData = 6,
    kNull = 7,
    kAbort = 9,
    kResend = 11,
    kMarker = 12,
    kAttention = 13,
    kControl = 14,
};

inline constexpr std::size_t kPacketHeaderSize = 8;

// Data flags of a DATA packet (the two bytes after the header).
inline constexpr std::uint16_t kDataFlagEof = 0x0040;
inline constexpr std::uint16_t kDataFlagEndOfRequest = 0x0800;
inline constexpr std::uint16_t kDataFlagEndOfResponse = 0x2000;

// Header flag of a CONNECT sent after a redirect.
inline constexpr std::uint8_t kPacketFlagRedirect = 0x04;

struct Packet {
    PacketType type = PacketType::kData;
    std::uint8_t flags = 0;
    std::vector<std::uint8_t> body;  // the bytes after the 8-byte header
};

// Frames packets over a transport. Lengths use two bytes until the session
// switches to the four-byte form (after an ACCEPT of version 315 or later).
class PacketChannel {
public:
    explicit PacketChannel(Transport& transport);

    void UseLargeLengths(bool large);
    bool large_lengths() const { return large_lengths_; }
    // Largest outgoing packet, header included.
    void SetSdu(std::uint32_t sdu);
    std::uint32_t sdu() const { return sdu_; }

    void Send(PacketType type, std::uint8_t flags, std::span<const std::uint8_t> body);
    // Sends a TTC request as DATA packets of at most SDU bytes each; every piece
    // carries data_flags, kDataFlagEndOfRequest is kept only on the last one.
    void SendData(std::span<const std::uint8_t> ttc, std::uint16_t data_flags);
    // Reads one whole packet. A length below 8 or above the form's limit is a
    // ProtocolError; EOF, also in the middle of a packet, is vdb::Error
    // "Oracle server closed the connection".
    Packet Receive();

    Transport& transport() { return transport_; }

private:
    void ReadExactly(std::uint8_t* out, std::size_t n);

    Transport& transport_;
    bool large_lengths_ = false;
    std::uint32_t sdu_ = 8192;
};

// The CONNECT packet for a descriptor; above 230 descriptor bytes the
// descriptor travels in a second (DATA) packet.
std::vector<Packet> BuildConnect(std::string_view descriptor, std::uint32_t sdu, std::uint32_t tdu);

struct AcceptInfo {
    std::uint16_t version = 0;
    std::uint32_t sdu = 0;
    std::uint32_t tdu = 0;
    bool no_ano = false;       // the server switched network options off
    std::uint32_t flags2 = 0;  // only from version 318 on
};
// Servers before Oracle Database 12.1 answer with a lower version.
inline constexpr std::uint16_t kMinAcceptedVersion = 315;
// Throws ProtocolError when the packet is short or SDU/TDU are out of range.
// Below kMinAcceptedVersion only the version is read: an older server's
// ACCEPT has a shorter layout, and the caller refuses it by its version.
AcceptInfo ParseAccept(const Packet& packet);

struct RefuseInfo {
    int error = 0;     // the ERR=nnnnn of the text, 0 when absent
    std::string text;  // the NV text; empty when it comes in the next packet
};
RefuseInfo ParseRefuse(const Packet& packet);

struct RedirectInfo {
    std::string address;       // the new ADDRESS NV text
    std::string connect_data;  // the new connect data; empty = reuse the old one
    bool data_in_next_packet = false;
};
RedirectInfo ParseRedirect(const Packet& packet);
// Splits redirect data that came in its own packet; packet_flags are those of
// the REDIRECT packet (0x02: the data holds the new connect data after a NUL).
RedirectInfo ParseRedirectData(std::string_view data, std::uint8_t packet_flags);

struct ControlInfo {
    std::uint16_t command = 0;
    std::uint32_t emfi = 0;
    std::uint32_t error1 = 0;
    std::uint32_t error2 = 0;
};
ControlInfo ParseControl(const Packet& packet);

// MARKER packets: type byte, 0, data byte (1 break, 2 reset, 3 interrupt).
inline constexpr std::uint8_t kMarkerBreak = 1;
inline constexpr std::uint8_t kMarkerReset = 2;
inline constexpr std::uint8_t kMarkerInterrupt = 3;
std::vector<std::uint8_t> BuildMarkerBody(std::uint8_t data);
// The data byte of a MARKER packet; ProtocolError when the body is short.
std::uint8_t MarkerData(const Packet& packet);

// The value after "(ERR=" in an NV text, 0 when there is none.
int FindNvError(std::string_view nv_text);

// Data flags of a DATA packet; ProtocolError when the body is shorter than 2.
std::uint16_t DataFlags(const Packet& packet);

}  // namespace vdb::oracle
