/*
 * Frames TNS packets over a Transport and builds or parses the packet bodies of the connect
 * handshake and its control traffic. Every packet starts with an 8-byte header: a big-endian
 * length counting the header, in two bytes or in four after UseLargeLengths(true), then the type
 * at byte 4 and flags at byte 5. PacketChannel keeps the length form and the SDU, and SendData
 * uses both to cut a TTC request into DATA packets, each starting with two data-flag bytes.
 * Receive decodes lengths in whichever form was last set, so the form has to match the peer's
 * before the next packet is read. The parsers address fields by packet offset and check with Has
 * that the bytes are present before reading them.
 */
#include "db/oracle/tns_packet.h"

#include <algorithm>
#include <string>

#include "db/errors.h"
#include "db/oracle/errors.h"

namespace vdb::oracle {

namespace {

// The largest value a two-byte length can hold; it limits packets in the small form and also
// connect descriptors, whose overflow packet always uses that form.
constexpr std::size_t kSmallLengthLimit = 65535;
constexpr std::size_t kDataFlagsSize = 2;

constexpr std::uint16_t kVersionWanted = 319;
constexpr std::uint16_t kVersionLowest = 300;
constexpr std::uint16_t kServiceOptionsDontCare = 0x0001;
constexpr std::uint16_t kTcpCharacteristics = 0x130E;
constexpr std::uint16_t kOneInMyByteOrder = 0x0001;
constexpr std::uint8_t kNoNetworkServices = 0x08;
// Includes the 8-byte packet header, so the CONNECT body carries 66 fixed bytes before any inline
// descriptor.
constexpr std::size_t kConnectHeaderSize = 74;
// Descriptors up to this length ride inside the CONNECT packet; longer ones go in a following DATA
// packet.
constexpr std::size_t kLongestInlineDescriptor = 230;

// From this ACCEPT version on, SDU and TDU arrive as 32-bit fields at offsets 32 and 36.
constexpr std::uint16_t kVersionLargeSdu = 315;
constexpr std::uint16_t kVersionWithFlags2 = 318;
// These bounds clamp the channel's SDU in SetSdu and also decide which SDU and TDU values
// ParseAccept rejects.
constexpr std::uint32_t kMinSdu = 512;
constexpr std::uint32_t kMaxSdu = 2097152;
constexpr std::uint32_t kMinTdu = 255;
constexpr std::uint32_t kMaxTdu = 2097152;

constexpr std::uint8_t kRedirectHasConnectData = 0x02;

// Writes big-endian into an already sized buffer; for example 319 (0x013F) becomes the bytes 0x01,
// 0x3F.
void PutU16(std::vector<std::uint8_t>& out, std::size_t offset, std::uint16_t value) {
    out[offset] = static_cast<std::uint8_t>(value >> 8);
    out[offset + 1] = static_cast<std::uint8_t>(value);
}

// Most significant byte first: the shift goes 24, 16, 8, 0 as i runs 0 to 3.
void PutU32(std::vector<std::uint8_t>& out, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) out[offset + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// Offsets below count from the start of the packet, as Oracle documents them;
// the body starts after the 8-byte header.
std::uint16_t GetU16(const Packet& packet, std::size_t packet_offset) {
    // Converts a packet offset to a body index, so packet offset 10 reads body bytes 2 and 3.
    std::size_t at = packet_offset - kPacketHeaderSize;
    return static_cast<std::uint16_t>(packet.body[at] << 8 | packet.body[at + 1]);
}

std::uint32_t GetU32(const Packet& packet, std::size_t packet_offset) {
    std::size_t at = packet_offset - kPacketHeaderSize;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | packet.body[at + i];
    return value;
}

// True when the packet, header included, is at least packet_end bytes long; a 2-byte body gives 10
// bytes, so Has(packet, 10) holds and Has(packet, 11) does not.
bool Has(const Packet& packet, std::size_t packet_end) {
    return packet.body.size() + kPacketHeaderSize >= packet_end;
}

// Clips the text to the bytes actually present: with a 20-byte body, offset 12 gives index 4, and
// a declared length of 100 yields only 16 characters. An offset at or past the end yields an empty
// string.
std::string TextFrom(const Packet& packet, std::size_t packet_offset, std::size_t length) {
    std::size_t at = packet_offset - kPacketHeaderSize;
    if (packet.body.size() <= at) return {};
    std::size_t n = std::min(length, packet.body.size() - at);
    return std::string(reinterpret_cast<const char*>(packet.body.data() + at), n);
}

}  // namespace

PacketChannel::PacketChannel(Transport& transport) : transport_(transport) {}

void PacketChannel::UseLargeLengths(bool large) { large_lengths_ = large; }

// Out-of-range values are pulled to the nearest bound, so 100 becomes 512 and 4,000,000 becomes
// 2,097,152.
void PacketChannel::SetSdu(std::uint32_t sdu) { sdu_ = std::clamp<std::uint32_t>(sdu, kMinSdu, kMaxSdu); }

// The length check happens before anything is written, so an oversized request throws without
// sending a byte. In the small form bytes 2 and 3 stay zero, as do bytes 6 and 7 in both forms,
// because the header vector starts zero-filled.
void PacketChannel::Send(PacketType type, std::uint8_t flags, std::span<const std::uint8_t> body) {
    std::size_t length = kPacketHeaderSize + body.size();
    std::size_t limit = large_lengths_ ? kMaxPacketBytes : kSmallLengthLimit;
    if (length > limit) throw vdb::Error("Oracle request too large for one packet");
    std::vector<std::uint8_t> packet(kPacketHeaderSize);
    if (large_lengths_) {
        PutU32(packet, 0, static_cast<std::uint32_t>(length));
    } else {
        PutU16(packet, 0, static_cast<std::uint16_t>(length));
    }
    packet[4] = static_cast<std::uint8_t>(type);
    packet[5] = flags;
    packet.insert(packet.end(), body.begin(), body.end());
    transport_.Send(packet.data(), packet.size());
}

void PacketChannel::SendData(std::span<const std::uint8_t> ttc, std::uint16_t data_flags) {
    // Payload room per DATA packet after the header and the data flags. With an SDU of 8192 in the
    // small form this is 8182 bytes, so a 20,000-byte request goes out as 8182, 8182 and 3636
    // bytes. SetSdu keeps the SDU at 512 or more, so room is always positive.
    std::size_t room = std::min<std::size_t>(sdu_, large_lengths_ ? kMaxPacketBytes : kSmallLengthLimit) -
                       kPacketHeaderSize - kDataFlagsSize;
    std::size_t offset = 0;
    std::vector<std::uint8_t> body;
    // A do-while, so an empty request still sends one DATA packet holding just the data flags.
    do {
        std::size_t n = std::min(room, ttc.size() - offset);
        bool last = offset + n == ttc.size();
        // Only the piece that reaches the end of the request keeps kDataFlagEndOfRequest; every
        // other flag bit is repeated on each piece.
        std::uint16_t flags =
            last ? data_flags : static_cast<std::uint16_t>(data_flags & ~kDataFlagEndOfRequest);
        // assign clears the previous piece, and the flags go first in big-endian order.
        body.assign({static_cast<std::uint8_t>(flags >> 8), static_cast<std::uint8_t>(flags)});
        body.insert(body.end(), ttc.begin() + static_cast<std::ptrdiff_t>(offset),
                    ttc.begin() + static_cast<std::ptrdiff_t>(offset + n));
        Send(PacketType::kData, 0, body);
        offset += n;
    } while (offset < ttc.size());
    // The request may hold secrets (the logon proof); leave no copy behind.
    std::fill(body.begin(), body.end(), std::uint8_t{0});
}

// Receive may return fewer bytes than asked for, so it is called until n bytes have arrived. A
// return of 0 means EOF and ends the read with ConnectionClosed, even halfway through a packet.
void PacketChannel::ReadExactly(std::uint8_t* out, std::size_t n) {
    while (n > 0) {
        std::size_t got = transport_.Receive(out, n);
        if (got == 0) throw ConnectionClosed("Oracle server closed the connection");
        out += got;
        n -= got;
    }
}

Packet PacketChannel::Receive() {
    std::uint8_t header[kPacketHeaderSize];
    ReadExactly(header, sizeof header);
    // Decodes the big-endian length in the form last chosen with UseLargeLengths.
    std::size_t length = large_lengths_ ? (std::size_t{header[0]} << 24 | std::size_t{header[1]} << 16 |
                                           std::size_t{header[2]} << 8 | header[3])
                                        : (std::size_t{header[0]} << 8 | header[1]);
    std::size_t limit = large_lengths_ ? kMaxPacketBytes : kSmallLengthLimit;
    // A length below 8 cannot hold its own header, and the upper limit is checked before the body
    // is allocated, so a bad length never sizes the buffer.
    if (length < kPacketHeaderSize || length > limit) {
        throw ProtocolError("packet length " + std::to_string(length) + " out of range");
    }
    Packet packet;
    // The type byte is not checked; values outside PacketType pass through for the caller to
    // reject.
    packet.type = static_cast<PacketType>(header[4]);
    packet.flags = header[5];
    packet.body.resize(length - kPacketHeaderSize);
    ReadExactly(packet.body.data(), packet.body.size());
    return packet;
}

// Only builds the packets; the caller sends them in order. The first is always a CONNECT; a second
// DATA packet follows only when the descriptor is longer than 230 bytes.
std::vector<Packet> BuildConnect(std::string_view descriptor, std::uint32_t sdu, std::uint32_t tdu) {
    // 65535 minus 8 header bytes and 2 data-flag bytes leaves 65525, so the overflow DATA packet
    // always fits a two-byte length.
    if (descriptor.size() > kSmallLengthLimit - kPacketHeaderSize - kDataFlagsSize) {
        throw vdb::Error("Oracle connect descriptor too long");
    }
    bool inline_data = descriptor.size() <= kLongestInlineDescriptor;
    // The buffer is sized and indexed like a whole packet, so the offsets below are packet
    // offsets. The header part is dropped when the body is taken out further down.
    std::vector<std::uint8_t> connect(kConnectHeaderSize, 0);
    PutU16(connect, 8, kVersionWanted);
    PutU16(connect, 10, kVersionLowest);
    PutU16(connect, 12, kServiceOptionsDontCare);
    // The two-byte SDU and TDU fields are capped at 65535. The full 32-bit values are also written
    // at offsets 58 and 62, so an SDU of 2,097,152 appears as 65535 here and unchanged there.
    PutU16(connect, 14, static_cast<std::uint16_t>(std::min<std::uint32_t>(sdu, 65535)));
    PutU16(connect, 16, static_cast<std::uint16_t>(std::min<std::uint32_t>(tdu, 65535)));
    PutU16(connect, 18, kTcpCharacteristics);
    PutU16(connect, 22, kOneInMyByteOrder);
    // The descriptor length is written even when the descriptor travels in the next packet.
    PutU16(connect, 24, static_cast<std::uint16_t>(descriptor.size()));
    // The data offset is the fixed header size, so an inline descriptor starts right after the 74
    // fixed bytes.
    PutU16(connect, 26, static_cast<std::uint16_t>(kConnectHeaderSize));
    connect[32] = kNoNetworkServices;
    connect[33] = kNoNetworkServices;
    PutU32(connect, 58, sdu);
    PutU32(connect, 62, tdu);

    std::vector<Packet> packets;
    Packet first;
    first.type = PacketType::kConnect;
    first.body.assign(connect.begin() + kPacketHeaderSize, connect.end());
    if (inline_data) first.body.insert(first.body.end(), descriptor.begin(), descriptor.end());
    packets.push_back(std::move(first));
    if (!inline_data) {
        Packet overflow;
        overflow.type = PacketType::kData;
        // The two leading zeros are the DATA packet's data flags, ahead of the descriptor bytes.
        overflow.body = {0, 0};
        overflow.body.insert(overflow.body.end(), descriptor.begin(), descriptor.end());
        packets.push_back(std::move(overflow));
    }
    return packets;
}

// Reads the version at offset 8 first. A version below kMinAcceptedVersion returns with SDU and
// TDU left at 0 and nothing else read. Otherwise bytes up to offset 40 must be present.
AcceptInfo ParseAccept(const Packet& packet) {
    if (!Has(packet, 10)) throw ProtocolError("ACCEPT packet too short");
    AcceptInfo info;
    info.version = GetU16(packet, 8);
    if (info.version < kMinAcceptedVersion) return info;
    if (!Has(packet, 41)) throw ProtocolError("ACCEPT packet too short");
    if (info.version >= kVersionLargeSdu) {
        info.sdu = GetU32(packet, 32);
        info.tdu = GetU32(packet, 36);
    } else {
        info.sdu = GetU16(packet, 12);
        info.tdu = GetU16(packet, 14);
    }
    std::uint8_t flags0 = packet.body[22 - kPacketHeaderSize];
    std::uint8_t flags1 = packet.body[23 - kPacketHeaderSize];
    // no_ano is set when either of two option bits, one in byte 22 and one in byte 23, is on.
    info.no_ano = (flags0 & 0x04) != 0 || (flags1 & 0x08) != 0;
    if (info.version >= kVersionWithFlags2) {
        // flags2 needs four more bytes at offsets 41 to 44, so the packet must reach 45 bytes.
        if (!Has(packet, 45)) throw ProtocolError("ACCEPT packet too short");
        info.flags2 = GetU32(packet, 41);
    }
    // Values are checked after decoding; an SDU outside 512 to 2,097,152 or a TDU outside 255 to
    // 2,097,152 fails the ACCEPT.
    if (info.sdu < kMinSdu || info.sdu > kMaxSdu) {
        throw ProtocolError("ACCEPT with SDU " + std::to_string(info.sdu) + " out of range");
    }
    if (info.tdu < kMinTdu || info.tdu > kMaxTdu) {
        throw ProtocolError("ACCEPT with TDU " + std::to_string(info.tdu) + " out of range");
    }
    return info;
}

// A packet too short to hold the text length at offset 10 yields empty text and error 0. Otherwise
// the text from offset 12 is clipped to the bytes present.
RefuseInfo ParseRefuse(const Packet& packet) {
    RefuseInfo info;
    if (!Has(packet, 12)) return info;
    info.text = TextFrom(packet, 12, GetU16(packet, 10));
    info.error = FindNvError(info.text);
    return info;
}

// The data is split only when the 0x02 flag is set and a NUL is present. With the flag, "A\0B"
// gives address "A" and connect data "B"; without a NUL, or without the flag, all of it is the
// address.
RedirectInfo ParseRedirectData(std::string_view data, std::uint8_t packet_flags) {
    RedirectInfo info;
    if ((packet_flags & kRedirectHasConnectData) != 0) {
        std::size_t nul = data.find('\0');
        if (nul != std::string_view::npos) {
            info.address = std::string(data.substr(0, nul));
            info.connect_data = std::string(data.substr(nul + 1));
            return info;
        }
    }
    info.address = std::string(data);
    return info;
}

RedirectInfo ParseRedirect(const Packet& packet) {
    if (!Has(packet, 10)) throw ProtocolError("REDIRECT packet too short");
    // A packet of exactly 10 bytes carries the data length but none of the data, which then comes
    // in the next packet.
    if (!Has(packet, 11)) {
        RedirectInfo info;
        info.data_in_next_packet = true;
        return info;
    }
    return ParseRedirectData(TextFrom(packet, 10, GetU16(packet, 8)), packet.flags);
}

// The command is required. Each later 32-bit field is read only when all four of its bytes are
// present, and otherwise stays 0.
ControlInfo ParseControl(const Packet& packet) {
    ControlInfo info;
    if (!Has(packet, 10)) throw ProtocolError("CONTROL packet too short");
    info.command = GetU16(packet, 8);
    if (Has(packet, 14)) info.emfi = GetU32(packet, 10);
    if (Has(packet, 18)) info.error1 = GetU32(packet, 14);
    if (Has(packet, 22)) info.error2 = GetU32(packet, 18);
    return info;
}

std::vector<std::uint8_t> BuildMarkerBody(std::uint8_t data) { return {1, 0, data}; }

std::uint8_t MarkerData(const Packet& packet) {
    if (packet.body.size() < 3) throw ProtocolError("MARKER packet too short");
    return packet.body[2];
}

// Only the first "(ERR=" counts. At most 9 digits are taken, so the value stays within 999,999,999
// and fits an int; parsing stops at the first non-digit. "(ERR=12514)" gives 12514, and "(ERR=)"
// gives 0.
int FindNvError(std::string_view nv_text) {
    constexpr std::string_view kKey = "(ERR=";
    std::size_t at = nv_text.find(kKey);
    if (at == std::string_view::npos) return 0;
    int value = 0;
    int digits = 0;
    for (std::size_t i = at + kKey.size(); i < nv_text.size() && digits < 9; ++i, ++digits) {
        char c = nv_text[i];
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::uint16_t DataFlags(const Packet& packet) {
    if (packet.body.size() < kDataFlagsSize) throw ProtocolError("DATA packet without data flags");
    // The first two body bytes, big-endian.
    return static_cast<std::uint16_t>(packet.body[0] << 8 | packet.body[1]);
}

}  // namespace vdb::oracle
