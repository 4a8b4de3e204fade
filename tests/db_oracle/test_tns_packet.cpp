/*
 * Tests the packet layer beneath the session. PacketChannel is driven over a MemoryTransport that
 * records what is sent and serves fixed bytes, one byte per read where asked. The framing tests
 * cover the 2-byte and 4-byte length forms, the length bounds, end of stream, and the splitting of
 * data by SDU. The remaining tests check BuildConnect against a captured connect packet and the
 * parsers for accept, refuse, redirect, control, marker and data-flag bodies. Most parser tests
 * skip the channel: MakePacket turns whole wire bytes into the Packet that Receive would yield.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "db/oracle/errors.h"
#include "db/oracle/memory_transport.h"
#include "db/oracle/tns_packet.h"

namespace vdb::oracle {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// The length field is ignored, so tests leave it zero. The flags come from byte 5 (0 when there
// are five or fewer bytes), and the body starts after the 8-byte header.
Packet MakePacket(PacketType type, Bytes whole_packet) {
    Packet p;
    p.type = type;
    p.flags = whole_packet.size() > 5 ? whole_packet[5] : 0;
    p.body.assign(whole_packet.begin() + 8, whole_packet.end());
    return p;
}

// ---- framing ----------------------------------------------------------------

TEST(PacketChannel, SendsTwoByteLengthsUntilSwitched) {
    // An empty input, so only t.sent() matters.
    MemoryTransport t({});
    PacketChannel channel(t);
    channel.Send(PacketType::kMarker, 0, Bytes{1, 0, 2});
    channel.UseLargeLengths(true);
    channel.Send(PacketType::kMarker, 0x20, Bytes{1, 0, 2});
    // The first packet is in the small form: 0x000B = 11 = 8 header + 3 body, then two zero bytes.
    // After the switch, the same length fills four bytes as 0x0000000B. The type 0x0C sits at byte
    // 4 and the flags at byte 5 in both forms.
    EXPECT_EQ(t.sent(), (Bytes{0x00, 0x0B, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02,  //
                               0x00, 0x00, 0x00, 0x0B, 0x0C, 0x20, 0x00, 0x00, 0x01, 0x00, 0x02}));
}

TEST(PacketChannel, ReceivesBothLengthFormsFromShortReads) {
    // A small-form marker of 11 bytes, then a large-form data packet of 0x0C = 12 bytes (8 header
    // + 4 body). Its first two body bytes, 0x08 0x00, are the data flags.
    Bytes wire = {0x00, 0x0B, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00,
                  0x00, 0x00, 0x0C, 0x06, 0x00, 0x00, 0x00, 0x08, 0x00, 0xAA, 0xBB};
    // One byte per read makes Receive gather the header and the body over many reads.
    MemoryTransport t(wire, 1);  // one byte per read
    PacketChannel channel(t);
    Packet marker = channel.Receive();
    EXPECT_EQ(marker.type, PacketType::kMarker);
    EXPECT_EQ(marker.body, (Bytes{0x01, 0x00, 0x02}));
    EXPECT_EQ(MarkerData(marker), kMarkerReset);
    // The switch takes effect on the next header read, so it has to be made between the two
    // packets.
    channel.UseLargeLengths(true);
    Packet data = channel.Receive();
    EXPECT_EQ(data.type, PacketType::kData);
    // DataFlags reads the body's first two bytes big-endian (0x0800), and those bytes stay in the
    // body.
    EXPECT_EQ(DataFlags(data), 0x0800);
    EXPECT_EQ(data.body, (Bytes{0x08, 0x00, 0xAA, 0xBB}));
}

TEST(PacketChannel, RefusesLengthsOutOfRange) {
    struct Case {
        const char* name;
        bool large;
        Bytes header;
    };
    // Valid lengths run from 8 (the header alone) to 2 MiB = 0x00200000 in the large form.
    // 0x00200001 is one byte over the limit, and a small-form length of 7 cannot hold the header.
    const Case cases[] = {
        {"zero", false, {0x00, 0x00, 0, 0, 6, 0, 0, 0}},
        {"below the header", false, {0x00, 0x07, 0, 0, 6, 0, 0, 0}},
        {"large zero", true, {0, 0, 0, 0, 6, 0, 0, 0}},
        {"large below the header", true, {0, 0, 0, 7, 6, 0, 0, 0}},
        {"above 2 MiB", true, {0x00, 0x20, 0x00, 0x01, 6, 0, 0, 0}},
        {"hostile 4 GiB", true, {0xFF, 0xFF, 0xFF, 0xFF, 6, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        MemoryTransport t(c.header);
        PacketChannel channel(t);
        channel.UseLargeLengths(c.large);
        // Only the header is supplied. A ProtocolError rather than the closed-connection error
        // shows that the length is judged before any body read.
        EXPECT_THROW(channel.Receive(), ProtocolError) << c.name;
    }
}

// The largest lengths are 0xFFFF = 65535 in the small form and 0x00200000 = 2097152 in the large
// form. resize pads the body with 0x5A, and the body is the length minus the 8 header bytes.
TEST(PacketChannel, LargestPacketsOfEachFormAreAccepted) {
    Bytes small = {0xFF, 0xFF, 0, 0, 6, 0, 0, 0};
    small.resize(65535, 0x5A);
    MemoryTransport t(small);
    PacketChannel channel(t);
    EXPECT_EQ(channel.Receive().body.size(), 65535u - 8);

    Bytes large = {0x00, 0x20, 0x00, 0x00, 6, 0, 0, 0};
    large.resize(2097152, 0x5A);
    MemoryTransport t2(large);
    PacketChannel channel2(t2);
    channel2.UseLargeLengths(true);
    EXPECT_EQ(channel2.Receive().body.size(), 2097152u - 8);
}

TEST(PacketChannel, EndOfStreamAnywhereIsAClosedConnection) {
    Bytes whole = {0x00, 0x0C, 0, 0, 6, 0, 0, 0, 0x00, 0x00, 0x01, 0x02};
    // Every prefix of the 12-byte packet, from empty to 11 bytes, including a half-read length
    // field. Each must be reported as a closed connection, never as a bad length.
    for (std::size_t n = 0; n < whole.size(); ++n) {
        MemoryTransport t(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)));
        PacketChannel channel(t);
        try {
            channel.Receive();
            ADD_FAILURE() << "no error after " << n << " bytes";
        } catch (const ProtocolError&) {
            ADD_FAILURE() << "protocol error instead of a closed connection after " << n << " bytes";
        } catch (const vdb::Error& e) {
            EXPECT_STREQ(e.what(), "Oracle server closed the connection");
        }
    }
}

TEST(PacketChannel, SplitsRequestsBySduWithEndOfRequestOnlyOnTheLast) {
    MemoryTransport t({});
    PacketChannel channel(t);
    channel.UseLargeLengths(true);
    // 1100 = 502 + 502 + 96, giving packets of 512, 512 and 96 + 10 = 106 bytes, 30 bytes of
    // overhead in all. Only the last packet carries the 0x0800 flags; the earlier pieces send 0.
    channel.SetSdu(512);  // 502 TTC bytes per packet
    Bytes ttc(1100);
    // Each byte equals its index mod 256, so the first TTC byte of each packet shows where it was
    // cut: 502 gives 0xF6 and 1004 gives 0xEC.
    for (std::size_t i = 0; i < ttc.size(); ++i) ttc[i] = static_cast<std::uint8_t>(i);
    channel.SendData(ttc, 0x0800);

    const Bytes& sent = t.sent();
    ASSERT_EQ(sent.size(), 1100u + 3 * 10);
    struct Piece {
        std::size_t offset;
        std::uint32_t length;
        std::uint16_t flags;
        std::size_t first_byte;
    };
    const Piece pieces[] = {{0, 512, 0x0000, 0}, {512, 512, 0x0000, 502}, {1024, 106, 0x0800, 1004}};
    for (const Piece& p : pieces) {
        EXPECT_EQ(
            Bytes(sent.begin() + p.offset, sent.begin() + p.offset + 10),
            (Bytes{static_cast<std::uint8_t>(p.length >> 24), static_cast<std::uint8_t>(p.length >> 16),
                   static_cast<std::uint8_t>(p.length >> 8), static_cast<std::uint8_t>(p.length), 0x06, 0x00,
                   0x00, 0x00, static_cast<std::uint8_t>(p.flags >> 8), static_cast<std::uint8_t>(p.flags)}))
            << p.offset;
        EXPECT_EQ(sent[p.offset + 10], static_cast<std::uint8_t>(p.first_byte));
    }
}

TEST(PacketChannel, ExactMultipleOfTheSduAndEmptyRequests) {
    MemoryTransport t({});
    PacketChannel channel(t);
    channel.SetSdu(512);
    // Exactly 502 bytes fill one 512-byte packet with no trailing empty packet; byte 8 is the high
    // byte of the flags.
    channel.SendData(Bytes(502, 0x01), 0x0800);
    EXPECT_EQ(t.sent().size(), 512u);
    EXPECT_EQ(t.sent()[8], 0x08);

    MemoryTransport eof({});
    PacketChannel closing(eof);
    // An empty request still sends one 10-byte packet carrying only the flags, here kDataFlagEof
    // as 0x0040.
    closing.SendData({}, kDataFlagEof);
    EXPECT_EQ(eof.sent(), (Bytes{0x00, 0x0A, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x40}));
}

TEST(PacketChannel, SmallFormNeverExceeds65535EvenWithALargerSdu) {
    MemoryTransport t({});
    PacketChannel channel(t);
    // Without large lengths a packet is capped at 65535 bytes whatever the SDU: 70000 = 65525 +
    // 4475 in two packets, the first with length 0xFFFF.
    channel.SetSdu(2097152);
    channel.SendData(Bytes(70000, 0x01), 0x0800);
    const Bytes& sent = t.sent();
    EXPECT_EQ(sent[0], 0xFF);
    EXPECT_EQ(sent[1], 0xFF);
    EXPECT_EQ(sent.size(), 70000u + 2 * 10);
}

// ---- CONNECT -----------------------------------------------------------------

Bytes CapturedConnectHeader(std::uint16_t total, std::uint16_t descriptor_length) {
    // The 74-byte fixed part of a connect packet is 34 listed bytes, 24 zeros and 16 more bytes.
    // Only the total length (bytes 0-1) and the descriptor length (bytes 24-25) vary.
    Bytes h = {static_cast<std::uint8_t>(total >> 8),
               static_cast<std::uint8_t>(total),
               0x00,
               0x00,
               0x01,
               0x00,
               0x00,
               0x00,
               0x01,
               0x3f,
               0x01,
               0x2c,
               0x00,
               0x01,
               0x20,
               0x00,
               0xff,
               0xff,
               0x13,
               0x0e,
               0x00,
               0x00,
               0x00,
               0x01,
               static_cast<std::uint8_t>(descriptor_length >> 8),
               static_cast<std::uint8_t>(descriptor_length),
               0x00,
               0x4a,
               0x00,
               0x00,
               0x00,
               0x00,
               0x08,
               0x08};
    // Zeros inserted as a range: g++ 12 wrongly warns (-Warray-bounds) on inserting a count of zeros.
    const Bytes zeros(16 + 8, 0x00);
    h.insert(h.end(), zeros.begin(), zeros.end());
    // The first eight of these bytes hold 8192 and 2097152 as 32-bit big-endian values, the SDU
    // and TDU the tests pass to BuildConnect.
    h.insert(h.end(), {0x00, 0x00, 0x20, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                       0x00, 0x00});
    return h;
}

TEST(Connect, InlineDescriptorMatchesTheCapturedPacket) {
    std::string descriptor(184, 'D');
    // A 184-byte descriptor fits inline, so there is one packet of 74 + 184 = 258 bytes.
    std::vector<Packet> packets = BuildConnect(descriptor, 8192, 2097152);
    ASSERT_EQ(packets.size(), 1u);
    MemoryTransport t({});
    PacketChannel channel(t);
    channel.Send(packets[0].type, packets[0].flags, packets[0].body);
    Bytes expected = CapturedConnectHeader(258, 184);
    ASSERT_EQ(expected.size(), 74u);
    expected.insert(expected.end(), descriptor.begin(), descriptor.end());
    EXPECT_EQ(t.sent(), expected);
}

TEST(Connect, LongDescriptorTravelsInADataPacket) {
    std::string descriptor(231, 'L');
    // At 231 bytes the descriptor moves out: the connect packet stays at 74 bytes but still states
    // 231, and a data packet of 0xF1 = 241 = 8 + 2 flag bytes + 231 follows. The check at the end
    // shows that 230 bytes still fit inline.
    std::vector<Packet> packets = BuildConnect(descriptor, 8192, 2097152);
    ASSERT_EQ(packets.size(), 2u);
    MemoryTransport t({});
    PacketChannel channel(t);
    for (const Packet& p : packets) channel.Send(p.type, p.flags, p.body);
    Bytes expected = CapturedConnectHeader(74, 231);
    expected.insert(expected.end(), {0x00, 0xF1, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00});
    expected.insert(expected.end(), descriptor.begin(), descriptor.end());
    EXPECT_EQ(t.sent(), expected);

    EXPECT_EQ(BuildConnect(std::string(230, 'x'), 8192, 2097152).size(), 1u);
}

TEST(Connect, SixteenBitFieldsAreCappedButThirtyTwoBitFieldsKeepTheValue) {
    // 2097152 does not fit 16 bits, so both 16-bit fields become 0xFFFF. The 32-bit fields at body
    // offsets 50-57 keep 0x00200000 twice.
    std::vector<Packet> packets = BuildConnect("(D)", 2097152, 2097152);
    const Bytes& b = packets[0].body;  // packet offset - 8
    EXPECT_EQ(Bytes(b.begin() + 6, b.begin() + 10), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Bytes(b.begin() + 50, b.begin() + 58), (Bytes{0x00, 0x20, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00}));
}

// ---- replies to CONNECT -----------------------------------------------------

const Bytes kCapturedAccept = {0x00, 0x2D, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x3D, 0x00, 0x01,
                               0x20, 0x00, 0xFF, 0xFF, 0x00, 0x01, 0x00, 0x00, 0x00, 0x2D, 0x05, 0x09,
                               0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x00,
                               0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

TEST(Accept, CapturedAcceptFromTheTestServer) {
    MemoryTransport t(kCapturedAccept);
    PacketChannel channel(t);
    Packet p = channel.Receive();
    ASSERT_EQ(p.type, PacketType::kAccept);
    // The version is read from bytes 8-9 (0x013D = 317), the SDU from bytes 32-35 (0x2000) and the
    // TDU from bytes 36-39 (0x00200000).
    AcceptInfo info = ParseAccept(p);
    EXPECT_EQ(info.version, 317);
    EXPECT_EQ(info.sdu, 8192u);
    EXPECT_EQ(info.tdu, 2097152u);
    EXPECT_TRUE(info.no_ano);
    EXPECT_EQ(info.flags2, 0u);
}

TEST(Accept, Version318ReadsFlags2AndNetworkOptionFlags) {
    Bytes a = kCapturedAccept;
    a[9] = 0x3F;  // 319
    a[22] = 0x00;
    a[23] = 0x00;
    // For version 319 the 32-bit flags2 field at bytes 41-44 is read, giving 0x12000001. With byte
    // 23 zero, byte 22 alone sets no_ano: 0x00 gives false and 0x04 gives true.
    a[41] = 0x12;
    a[44] = 0x01;
    AcceptInfo info = ParseAccept(MakePacket(PacketType::kAccept, a));
    EXPECT_EQ(info.version, 319);
    EXPECT_FALSE(info.no_ano);
    EXPECT_EQ(info.flags2, 0x12000001u);
    a[22] = 0x04;
    EXPECT_TRUE(ParseAccept(MakePacket(PacketType::kAccept, a)).no_ano);
}

TEST(Accept, BadAcceptsAreProtocolErrors) {
    struct Case {
        const char* name;
        std::size_t offset;
        std::uint8_t value;
        std::size_t truncate_to;
    };
    // Worked values: byte 34 set to 0x01 gives an SDU of 256; byte 33 set to 0x21 gives
    // 0x00212000, above 2 MiB. Truncating to 44 bytes leaves version 318 one byte short of flags2.
    const Case cases[] = {
        {"SDU below 512", 34, 0x01, 45},
        {"SDU above 2 MiB", 33, 0x21, 45},
        {"TDU zero", 37, 0x00, 45},
        {"too short", 0, 0, 40},
        {"version 318 without flags 2", 9, 0x3E, 44},
    };
    for (const Case& c : cases) {
        Bytes a = kCapturedAccept;
        // An offset of 0 means the bytes are left as captured and the case only truncates.
        if (c.offset != 0) a[c.offset] = c.value;
        a.resize(c.truncate_to);
        EXPECT_THROW(ParseAccept(MakePacket(PacketType::kAccept, a)), ProtocolError) << c.name;
    }
}

TEST(Refuse, ErrorNumberAndTextFromTheNvString) {
    std::string nv = "(DESCRIPTION=(TMP=)(VSNNUM=0)(ERR=12514)(ERROR_STACK=(ERROR=(CODE=12514)(EMFI=4))))";
    // Bytes 10-11 give the text length big-endian. The error number comes from the text's ERR
    // field: the bytes before the length differ between the cases while the result follows the
    // text.
    Bytes wire = Concat(
        {{0, 0, 0, 0, 0x04, 0, 0, 0, 0x22, 0x00, 0x00, static_cast<std::uint8_t>(nv.size())}, Text(nv)});
    RefuseInfo info = ParseRefuse(MakePacket(PacketType::kRefuse, wire));
    EXPECT_EQ(info.error, 12514);
    EXPECT_EQ(info.text, nv);

    // The text may come in the next packet; a length beyond the data is cut.
    EXPECT_EQ(
        ParseRefuse(MakePacket(PacketType::kRefuse, {0, 0, 0, 0, 4, 0, 0, 0, 0x22, 0, 0x00, 0x40})).text, "");
    // A length of 0x0100 = 256 with 11 bytes present yields those 11 bytes.
    RefuseInfo cut = ParseRefuse(MakePacket(
        PacketType::kRefuse, Concat({{0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0x01, 0x00}, Text("(ERR=12505)")})));
    EXPECT_EQ(cut.error, 12505);
    EXPECT_EQ(cut.text, "(ERR=12505)");
}

TEST(Refuse, NvErrorNumbers) {
    EXPECT_EQ(FindNvError("(ERR=12514)"), 12514);
    EXPECT_EQ(FindNvError("(DESCRIPTION=(ERR=)"), 0);
    EXPECT_EQ(FindNvError("no error here"), 0);
    // Only the first nine digits are read.
    EXPECT_EQ(FindNvError("(ERR=99999999999999)"), 999999999);  // digits beyond nine are ignored
}

TEST(Redirect, AddressAloneOrWithNewConnectData) {
    std::string address = "(ADDRESS=(PROTOCOL=tcp)(HOST=h2)(PORT=1522))";
    Bytes alone =
        Concat({{0, 0, 0, 0, 5, 0x00, 0, 0, 0x00, static_cast<std::uint8_t>(address.size())}, Text(address)});
    // With flags 0 the whole text is the address.
    RedirectInfo a = ParseRedirect(MakePacket(PacketType::kRedirect, alone));
    EXPECT_EQ(a.address, address);
    EXPECT_EQ(a.connect_data, "");
    EXPECT_FALSE(a.data_in_next_packet);

    std::string both = address + std::string(1, '\0') + "(DESCRIPTION=(NEW))";
    Bytes with_data =
        Concat({{0, 0, 0, 0, 5, 0x02, 0, 0, 0x00, static_cast<std::uint8_t>(both.size())}, Text(both)});
    // Flag 0x02 in byte 5 splits the text at the NUL into the address and the new connect data.
    RedirectInfo b = ParseRedirect(MakePacket(PacketType::kRedirect, with_data));
    EXPECT_EQ(b.address, address);
    EXPECT_EQ(b.connect_data, "(DESCRIPTION=(NEW))");

    // A length of 0x40 with no text marks the data as coming in the next packet; ParseRedirectData
    // then splits that packet's text with the same flags.
    RedirectInfo later =
        ParseRedirect(MakePacket(PacketType::kRedirect, {0, 0, 0, 0, 5, 0x02, 0, 0, 0x00, 0x40}));
    EXPECT_TRUE(later.data_in_next_packet);
    RedirectInfo next = ParseRedirectData(both, 0x02);
    EXPECT_EQ(next.connect_data, "(DESCRIPTION=(NEW))");

    // A one-byte body cannot hold the two-byte length.
    EXPECT_THROW(ParseRedirect(MakePacket(PacketType::kRedirect, {0, 0, 0, 0, 5, 0, 0, 0, 0x00})),
                 ProtocolError);
}

TEST(Control, ErrorCommandFields) {
    Bytes wire = {0,    0,    0,    0,    14,   0,    0,    0,    0x00, 0x08, 0x00,
                  0x00, 0x00, 0x16, 0x00, 0x00, 0x31, 0x1C, 0x00, 0x00, 0x00, 0x07};
    // The 14-byte body is a 16-bit command (8) followed by three 32-bit fields: 0x16 = 22, 0x311C
    // = 12572 and 7.
    ControlInfo info = ParseControl(MakePacket(PacketType::kControl, wire));
    EXPECT_EQ(info.command, 8);
    EXPECT_EQ(info.emfi, 22u);
    EXPECT_EQ(info.error1, 12572u);
    EXPECT_EQ(info.error2, 7u);
    EXPECT_THROW(ParseControl(MakePacket(PacketType::kControl, {0, 0, 0, 0, 14, 0, 0, 0, 0x00})),
                 ProtocolError);
}

TEST(Marker, BodiesAndShortPackets) {
    EXPECT_EQ(BuildMarkerBody(kMarkerReset), (Bytes{0x01, 0x00, 0x02}));
    // Body {1, 0, 1} is a break, while {1, 0, 2} is the reset built above. A two-byte marker body,
    // or a one-byte data body with no room for the flags, is refused.
    EXPECT_EQ(MarkerData(MakePacket(PacketType::kMarker, {0, 0, 0, 0, 12, 0, 0, 0, 1, 0, 1})), kMarkerBreak);
    EXPECT_THROW(MarkerData(MakePacket(PacketType::kMarker, {0, 0, 0, 0, 12, 0, 0, 0, 1, 0})), ProtocolError);
    EXPECT_THROW(DataFlags(MakePacket(PacketType::kData, {0, 0, 0, 0, 6, 0, 0, 0, 1})), ProtocolError);
}

}  // namespace
}  // namespace vdb::oracle
