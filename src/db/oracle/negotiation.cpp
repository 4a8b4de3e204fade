#include "db/oracle/negotiation.h"

#include "db/oracle/error_info.h"
#include "db/oracle/errors.h"

namespace vdb::oracle {
namespace {

constexpr std::uint8_t kProtocolVersion = 6;  // 8.1 and later
constexpr char kDriverName[] = "velora-oracle";
constexpr std::size_t kMaxBannerBytes = 47;  // 48 with the terminating zero
constexpr std::size_t kMaxCapsBytes = 1024;
constexpr std::uint8_t kEncodingFlags = 0x03;  // multi-byte, conversion lengths
constexpr int kDurationBias = 60;
constexpr std::uint8_t kRegionMarkerThreshold = 120;

// The 11-byte time-zone field of the data-type exchange (fixed offset form).
void WriteTimeZone(TtcWriter& out, int utc_offset_minutes) {
    out.U32BE(0x80000000u);
    out.U8(static_cast<std::uint8_t>(utc_offset_minutes / 60 + 60));
    out.U8(static_cast<std::uint8_t>(utc_offset_minutes % 60 + 60));
    out.U8(0x80);
    out.U32BE(0);
}

}  // namespace

void WriteProtocolRequest(TtcWriter& out) {
    out.U8(kMsgProtocol);
    out.U8(kProtocolVersion);
    out.U8(0);
    out.Raw(std::string_view(kDriverName));
    out.U8(0);
}

std::string ReadProtocolResponse(TtcReader& in, SessionCaps& caps) {
    in.U8();  // server protocol version
    in.U8();
    std::string banner = in.NullTerminated(kMaxBannerBytes);
    caps.charset_id = in.U16LE();
    in.U8();  // server flags
    const std::uint16_t elements = in.U16LE();
    in.Skip(static_cast<std::size_t>(elements) * 5);
    const std::uint16_t fdo_length = in.U16BE();
    std::vector<std::uint8_t> fdo;
    in.Raw(fdo_length, fdo);
    // The national character set sits behind two variable-length runs.
    if (fdo.size() > 6) {
        const std::size_t ix = 6u + fdo[5] + fdo[6];
        if (ix + 4 < fdo.size())
            caps.ncharset_id = static_cast<std::uint16_t>(fdo[ix + 3] << 8 | fdo[ix + 4]);
    }
    std::vector<std::uint8_t> compile, runtime;
    in.BytesWithLength(compile, kMaxCapsBytes);
    in.BytesWithLength(runtime, kMaxCapsBytes);
    caps.AdoptServerCaps(std::move(compile), std::move(runtime));
    return banner;
}

void WriteDataTypesRequest(TtcWriter& out, const SessionCaps& caps, int utc_offset_minutes) {
    out.U8(kMsgDataTypes);
    out.U16LE(kAl32Utf8);  // client character set
    out.U16LE(kAl32Utf8);  // client national character set
    out.U8(kEncodingFlags);
    out.BytesWithLength(ClientCompileCaps(caps.field_version));
    out.BytesWithLength(ClientRuntimeCaps(caps.tz_ex));
    if (caps.tz_ex) WriteTimeZone(out, utc_offset_minutes);
    for (const DataTypeEntry& entry : ClientDataTypes()) {
        out.U16BE(entry.type);
        out.U16BE(entry.converted);
        out.U16BE(entry.representation);
        out.U16BE(0);
    }
    out.U16BE(0);
}

void ReadDataTypesResponse(TtcReader& in, SessionCaps& caps) {
    if (caps.tz_ex) {
        // The database time zone in the INTERVAL DAY TO SECOND layout: hours
        // and minutes biased by 60; an hour byte above 120 marks a region.
        std::vector<std::uint8_t> zone;
        in.Raw(11, zone);
        if (zone[4] <= kRegionMarkerThreshold)
            caps.db_time_zone_minutes = (zone[4] - kDurationBias) * 60 + (zone[5] - kDurationBias);
    }
    for (;;) {
        const std::uint16_t type = in.U16BE();
        if (type == 0) return;
        const std::uint16_t converted = in.U16BE();
        if (converted != 0) in.Skip(4);
    }
}

}  // namespace vdb::oracle
