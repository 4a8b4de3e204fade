#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "db/date_time.h"
#include "db/oracle/caps.h"
#include "db/oracle/describe.h"
#include "db/oracle/ttc_reader.h"

namespace vdb::oracle {

// One fetched value.
struct OracleValue {
    enum class Kind { kNull, kNumber, kText, kDateTime, kDouble };
    Kind kind = Kind::kNull;
    std::string text;         // kNumber: exact decimal text; kText: UTF-8
    vdb::CivilDateTime date;  // kDateTime (TIMESTAMP WITH TIME ZONE in UTC)
    std::uint32_t nanos = 0;  // kDateTime: fraction of the second
    double real = 0;          // kNumber and kDouble
};

// Whether and how the driver reads a column type.
enum class ColumnSupport {
    kRead,     // decoded into a value
    kSkipped,  // parsed but not readable here (LOBs, JSON, objects, ...): the query fails with a clear
               // message
    kUnknown,  // the wire form is unknown: the session cannot go on
};
ColumnSupport SupportOf(const OracleColumn& column);

// Decodes ROW HEADER, BIT VECTOR and ROW DATA messages for the columns of
// the open query.
class RowDecoder {
public:
    explicit RowDecoder(const SessionCaps& caps) : caps_(caps) {}

    void SetColumns(const std::vector<OracleColumn>& columns);

    // After the type byte of each message.
    void ReadRowHeader(TtcReader& in);
    void ReadBitVector(TtcReader& in);
    // Fills row (resized to the column count). Columns the last bit vector
    // marks as repeated are copied from `previous`.
    void ReadRow(TtcReader& in, std::vector<OracleValue>& row, const std::vector<OracleValue>* previous);
    // Cursors the server opened for REF CURSOR values since the last call;
    // the caller closes them.
    std::vector<std::uint32_t> TakeOpenedCursors() { return std::exchange(opened_cursors_, {}); }

private:
    void ReadValue(TtcReader& in, const OracleColumn& column, OracleValue& value);
    bool IsRepeated(std::size_t column) const;

    const SessionCaps& caps_;
    const std::vector<OracleColumn>* columns_ = nullptr;
    std::vector<std::uint8_t> bit_vector_;
    bool has_bit_vector_ = false;
    std::vector<std::uint8_t> scratch_;
    std::vector<std::uint32_t> opened_cursors_;
};

}  // namespace vdb::oracle
