#pragma once

// The numbers of the TTC layer in one place: message types, function codes
// of the calls, Oracle data-type numbers and charset forms.

#include <cstdint>

namespace vdb::oracle {

// TTC message types.
enum MessageType : std::uint8_t {
    kMsgProtocol = 1,
    kMsgDataTypes = 2,
    kMsgFunction = 3,
    kMsgError = 4,
    kMsgRowHeader = 6,
    kMsgRowData = 7,
    kMsgParameter = 8,
    kMsgStatus = 9,
    kMsgIoVector = 11,
    kMsgWarning = 15,
    kMsgDescribeInfo = 16,
    kMsgPiggyback = 17,
    kMsgBitVector = 21,
    kMsgServerSidePiggyback = 23,
};

// Function codes of the calls this client makes.
enum FunctionCode : std::uint8_t {
    kFnFetch = 5,
    kFnLogoff = 9,
    kFnRollback = 15,
    kFnExecute = 94,
    kFnCloseCursors = 105,
    kFnAuthPhaseTwo = 115,
    kFnAuthPhaseOne = 118,
};

// Oracle type numbers of result columns.
enum OracleTypeNumber : std::uint8_t {
    kTypeVarchar = 1,
    kTypeNumber = 2,
    kTypeBinaryInteger = 3,
    kTypeLong = 8,
    kTypeRowid = 11,
    kTypeDate = 12,
    kTypeRaw = 23,
    kTypeLongRaw = 24,
    kTypeChar = 96,
    kTypeBinaryFloat = 100,
    kTypeBinaryDouble = 101,
    kTypeCursor = 102,  // REF CURSOR
    kTypeObject = 109,  // object types, XMLTYPE
    kTypeClob = 112,
    kTypeBlob = 113,
    kTypeBfile = 114,
    kTypeJson = 119,
    kTypeVector = 127,
    kTypeTimestamp = 180,
    kTypeTimestampTz = 181,
    kTypeIntervalYm = 182,
    kTypeIntervalDs = 183,
    kTypeUrowid = 208,
    kTypeTimestampLtz = 231,
    kTypeBoolean = 252,
};

inline constexpr std::uint8_t kCharsetFormImplicit = 1;
inline constexpr std::uint8_t kCharsetFormNchar = 2;

}  // namespace vdb::oracle
