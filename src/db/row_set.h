#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "db/field_kind.h"
#include "db/oracle_type.h"

namespace vdb {

// A result column: the name the server reports, its Oracle type and the
// field kind that type gives.
struct ColumnDescription {
    std::string name;
    OracleType type;
    FieldKind kind = FieldKind::kOther;
};

// The rows of an open result, held compactly. Each row is a run of bytes in
// a shared arena: per cell a tag byte and a payload - nothing for NULL and
// for "same as the row above" (invoice lines repeat their header's values),
// a variable-length integer, 8 bytes for a double or day serial, short texts
// inline, longer texts as a pointer to one shared copy per distinct value of
// the column. Every kCheckpoint-th row is stored in full, so that any row can
// be decoded from at most that many rows. Nothing stored ever moves.
class RowSet {
public:
    enum class Tag : std::uint8_t { kNull, kInteger, kDouble, kDateTime, kText };

    // A decoded cell; text views stay valid as long as the RowSet.
    struct Cell {
        Tag tag = Tag::kNull;
        std::int64_t integer = 0;
        double real = 0;  // kDouble and kDateTime
        std::string_view text;
    };

    static constexpr std::int64_t kCheckpoint = 32;

    explicit RowSet(std::vector<ColumnDescription> columns);
    RowSet(const RowSet&) = delete;
    RowSet& operator=(const RowSet&) = delete;

    const std::vector<ColumnDescription>& columns() const { return columns_; }
    std::size_t column_count() const { return columns_.size(); }
    std::int64_t row_count() const { return static_cast<std::int64_t>(rows_.size()); }
    void SetColumnKind(std::size_t column, FieldKind kind) { columns_[column].kind = kind; }

    // Appending: cells in column order; a row is stored when its last
    // column arrives.
    void AddNull();
    void AddInteger(std::int64_t value);
    void AddDouble(double value);
    void AddDateTime(double serial);
    void AddText(std::string_view text);

    // Longest text stored in a column (bytes), for display widths.
    std::size_t MaxTextLength(std::size_t column) const { return max_text_[column]; }

    // Bytes held, for the memory benchmark.
    std::size_t MemoryUsage() const;

    // Decodes `row` into `cells` (column_count() entries). When `previous`
    // holds the decoded row just above, only this row is read.
    void Decode(std::int64_t row, std::vector<Cell>& cells, bool previous_is_above) const;

private:
    // Append-only storage in 256 KiB chunks; large pieces get a chunk each.
    class Arena {
    public:
        char* Allocate(std::size_t size);
        std::size_t bytes() const { return bytes_; }

    private:
        std::vector<std::unique_ptr<char[]>> chunks_;
        char* free_ = nullptr;
        std::size_t left_ = 0;
        std::size_t bytes_ = 0;
    };

    void EndCell();
    const char* InternText(std::size_t column, std::string_view text);
    void DecodeOne(const char* p, std::vector<Cell>& cells) const;

    std::vector<ColumnDescription> columns_;
    std::vector<const char*> rows_;  // start of each stored row
    std::vector<Cell> above_;        // the last stored row, decoded
    std::string encoded_;            // its bytes so far
    std::size_t next_column_ = 0;
    std::vector<std::size_t> max_text_;
    struct Interned {
        std::unordered_map<std::string_view, const char*> seen;
        std::size_t lookups = 0;
        std::size_t hits = 0;
        bool active = true;
    };
    std::vector<Interned> interned_;
    Arena arena_;
};

// Reads a RowSet one row at a time, decoding each row once.
class RowCursor {
public:
    explicit RowCursor(const RowSet& rows) : rows_(rows), cells_(rows.column_count()) {}
    const RowSet::Cell& At(std::int64_t row, std::size_t column) {
        if (row != row_) Move(row);
        return cells_[column];
    }

private:
    void Move(std::int64_t row) {
        rows_.Decode(row, cells_, row_ >= 0 && row == row_ + 1);
        row_ = row;
    }

    const RowSet& rows_;
    std::vector<RowSet::Cell> cells_;
    std::int64_t row_ = -1;
};

}  // namespace vdb
