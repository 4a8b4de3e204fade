#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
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

// The rows of an open result, held compactly: per cell one tag byte and one
// 8-byte slot (an integer, a double, a day serial, or a pointer to a
// length-prefixed text in a shared arena), in blocks of rows so that growing
// never copies what is already stored. A text equal to the one above it in
// the same column is stored once (invoice lines repeat their header's texts).
class RowSet {
public:
    enum class Tag : std::uint8_t { kNull, kInteger, kDouble, kDateTime, kText };

    explicit RowSet(std::vector<ColumnDescription> columns);
    RowSet(const RowSet&) = delete;
    RowSet& operator=(const RowSet&) = delete;

    const std::vector<ColumnDescription>& columns() const { return columns_; }
    std::size_t column_count() const { return columns_.size(); }
    std::int64_t row_count() const { return rows_; }
    void SetColumnKind(std::size_t column, FieldKind kind) { columns_[column].kind = kind; }

    // Appending: cells are given in column order; after the last column of a
    // row the next cell starts a new row.
    void AddNull() { Put(Tag::kNull, 0); }
    void AddInteger(std::int64_t value) { Put(Tag::kInteger, static_cast<std::uint64_t>(value)); }
    void AddDouble(double value) { Put(Tag::kDouble, Bits(value)); }
    void AddDateTime(double serial) { Put(Tag::kDateTime, Bits(serial)); }
    void AddText(std::string_view text);

    Tag TagAt(std::int64_t row, std::size_t column) const {
        return static_cast<Tag>(block(row).tags[Cell(row, column)]);
    }
    std::int64_t IntegerAt(std::int64_t row, std::size_t column) const {
        return static_cast<std::int64_t>(block(row).slots[Cell(row, column)]);
    }
    double DoubleAt(std::int64_t row, std::size_t column) const {
        double d;
        std::memcpy(&d, &block(row).slots[Cell(row, column)], sizeof d);
        return d;
    }
    std::string_view TextAt(std::int64_t row, std::size_t column) const;

    // Longest text stored in a column (bytes), for display widths.
    std::size_t MaxTextLength(std::size_t column) const { return max_text_[column]; }

    // Bytes held, for the memory benchmark.
    std::size_t MemoryUsage() const;

private:
    static constexpr int kBlockShift = 12;
    static constexpr std::int64_t kRowsPerBlock = std::int64_t{1} << kBlockShift;
    static constexpr std::size_t kArenaChunk = 1 << 20;

    struct Block {
        std::unique_ptr<std::uint64_t[]> slots;
        std::unique_ptr<std::uint8_t[]> tags;
    };

    static std::uint64_t Bits(double value) {
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    }
    const Block& block(std::int64_t row) const {
        return blocks_[static_cast<std::size_t>(row >> kBlockShift)];
    }
    std::size_t Cell(std::int64_t row, std::size_t column) const {
        return static_cast<std::size_t>(row & (kRowsPerBlock - 1)) * columns_.size() + column;
    }
    void Put(Tag tag, std::uint64_t slot);
    const char* StoreText(std::string_view text);

    std::vector<ColumnDescription> columns_;
    std::vector<Block> blocks_;
    std::int64_t rows_ = 0;       // complete and partial rows
    std::size_t next_column_ = 0;  // column of the next cell
    std::vector<std::size_t> max_text_;
    std::vector<std::unique_ptr<char[]>> arena_;
    char* current_ = nullptr;  // free part of the newest small-text chunk
    std::size_t current_left_ = 0;
    std::size_t arena_bytes_ = 0;
};

}  // namespace vdb
