#pragma once

#include <string>

#include "db/oracle/caps.h"
#include "db/oracle/ttc_reader.h"
#include "db/oracle/ttc_writer.h"

namespace vdb::oracle {

// The first two exchanges after ACCEPT: protocol (banner, character sets,
// capabilities) and data types (the client's type list, time zones).

void WriteProtocolRequest(TtcWriter& out);
// Reads a PROTOCOL reply after its type byte into caps; returns the banner.
std::string ReadProtocolResponse(TtcReader& in, SessionCaps& caps);

// `utc_offset_minutes` is the client's time zone, sent when caps.tz_ex.
void WriteDataTypesRequest(TtcWriter& out, const SessionCaps& caps, int utc_offset_minutes);
// Reads a DATA TYPES reply after its type byte.
void ReadDataTypesResponse(TtcReader& in, SessionCaps& caps);

}  // namespace vdb::oracle
