/*
 * RowSet stores result rows compactly: each Add call encodes one cell into encoded_, and EndCell
 * copies a finished row into an arena and records its pointer in rows_. A cell equal to the same
 * column of the row above is stored as a one-byte "same" code, except on checkpoint rows where
 * row_count() is a multiple of kCheckpoint, so Decode rebuilds a row by replaying forward from the
 * nearest checkpoint or from the caller's previous row. above_ holds the last stored row decoded,
 * for that comparison. Texts longer than 8 bytes live in the arena behind a length prefix and may
 * be shared within a column.
 */
#include "db/row_set.h"

#include <algorithm>
#include <cstring>

namespace vdb {
namespace {

// Encoded cell tags (low 3 bits); inline texts keep their length above them.
enum Code : std::uint8_t {
    kCodeNull = 0,
    kCodeSame = 1,
    kCodeInteger = 2,
    kCodeDouble = 3,
    kCodeDateTime = 4,
    kCodeTextRef = 5,
    kCodeTextInline = 6,
};
// The longest inline code, 8 << 3 | 6 = 70, still fits the one code byte.
constexpr std::size_t kInlineText = 8;  // texts up to this many bytes live in the row
// Requests over a quarter chunk (64 KiB) get a block of their own.
constexpr std::size_t kChunk = 256 * 1024;
constexpr std::size_t kInternLimit = 1 << 15;  // distinct texts remembered per column
constexpr std::size_t kInternTrial = 4096;     // look-ups before judging a column

void PutVarint(std::string& out, std::int64_t value) {
    // Zigzag maps signed to unsigned so small magnitudes stay short (0, -1, 1, -2 become 0, 1, 2,
    // 3); seven bits go in each byte, low bits first, and the high bit marks that more follow: 300
    // becomes 600, written as 0xD8 0x04.
    std::uint64_t v = (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
    while (v >= 0x80) {
        out.push_back(static_cast<char>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}

const char* GetVarint(const char* p, std::int64_t* value) {
    std::uint64_t v = 0;
    int shift = 0;
    std::uint8_t byte;
    do {
        byte = static_cast<std::uint8_t>(*p++);
        v |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        shift += 7;
    } while (byte & 0x80);
    *value = static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
    return p;
}

bool SameValue(const RowSet::Cell& a, const RowSet::Cell& b) {
    if (a.tag != b.tag) return false;
    switch (a.tag) {
        case RowSet::Tag::kNull:
            return true;
        case RowSet::Tag::kInteger:
            return a.integer == b.integer;
        case RowSet::Tag::kDouble:
        case RowSet::Tag::kDateTime:
            // Compared bit by bit, so 0.0 and -0.0 stay distinct and identical NaNs count as
            // equal.
            return std::memcmp(&a.real, &b.real, sizeof a.real) == 0;
        case RowSet::Tag::kText:
            return a.text == b.text;
    }
    return false;
}

}  // namespace

char* RowSet::Arena::Allocate(std::size_t size) {
    // bytes_ counts the bytes asked for, not the whole chunks reserved.
    bytes_ += size;
    if (size > kChunk / 4) {
        chunks_.push_back(std::make_unique_for_overwrite<char[]>(size));
        return chunks_.back().get();
    }
    // The rest of a chunk too small for the request is left unused.
    if (left_ < size) {
        chunks_.push_back(std::make_unique_for_overwrite<char[]>(kChunk));
        free_ = chunks_.back().get();
        left_ = kChunk;
    }
    char* p = free_;
    free_ += size;
    left_ -= size;
    return p;
}

RowSet::RowSet(std::vector<ColumnDescription> columns)
    : columns_(std::move(columns)),
      above_(columns_.size()),
      max_text_(columns_.size(), 0),
      interned_(columns_.size()) {}

void RowSet::EndCell() {
    // encoded_ collects a whole row and is stored only after its last column.
    if (++next_column_ < columns_.size()) return;
    char* p = arena_.Allocate(encoded_.size());
    std::memcpy(p, encoded_.data(), encoded_.size());
    rows_.push_back(p);
    encoded_.clear();
    next_column_ = 0;
    // The stored row, decoded over the one before it, is the next "above".
    DecodeOne(p, above_);
}

// Whether the cell may be stored as "same as above"; writes the tag if so.
#define VDB_TRY_SAME(cell)                                          \
    do {                                                            \
        const bool checkpoint = row_count() % kCheckpoint == 0;     \
        if (!checkpoint && SameValue(above_[next_column_], cell)) { \
            encoded_.push_back(static_cast<char>(kCodeSame));       \
            return EndCell();                                       \
        }                                                           \
    } while (false)

// NULL takes one byte either way, so it is never tried as "same".
void RowSet::AddNull() {
    encoded_.push_back(static_cast<char>(kCodeNull));
    EndCell();
}

void RowSet::AddInteger(std::int64_t value) {
    Cell cell;
    cell.tag = Tag::kInteger;
    cell.integer = value;
    VDB_TRY_SAME(cell);
    encoded_.push_back(static_cast<char>(kCodeInteger));
    PutVarint(encoded_, value);
    EndCell();
}

void RowSet::AddDouble(double value) {
    Cell cell;
    cell.tag = Tag::kDouble;
    cell.real = value;
    VDB_TRY_SAME(cell);
    encoded_.push_back(static_cast<char>(kCodeDouble));
    // The double's raw bytes in native order; DecodeOne reads them back with memcpy.
    encoded_.append(reinterpret_cast<const char*>(&value), sizeof value);
    EndCell();
}

void RowSet::AddDateTime(double serial) {
    Cell cell;
    cell.tag = Tag::kDateTime;
    cell.real = serial;
    VDB_TRY_SAME(cell);
    encoded_.push_back(static_cast<char>(kCodeDateTime));
    encoded_.append(reinterpret_cast<const char*>(&serial), sizeof serial);
    EndCell();
}

const char* RowSet::InternText(std::size_t column, std::string_view text) {
    Interned& interned = interned_[column];
    if (interned.active) {
        ++interned.lookups;
        if (auto it = interned.seen.find(text); it != interned.seen.end()) {
            ++interned.hits;
            return it->second;
        }
        // A column whose texts rarely repeat (invoice numbers) is not worth
        // the look-ups.
        if (interned.lookups == kInternTrial && interned.hits * 4 < interned.lookups) {
            interned.active = false;
            interned.seen = {};
        }
    }
    const std::uint32_t length = static_cast<std::uint32_t>(text.size());
    char* p = arena_.Allocate(sizeof length + text.size());
    std::memcpy(p, &length, sizeof length);
    std::memcpy(p + sizeof length, text.data(), text.size());
    // Keys view the arena copy, which lives as long as the RowSet; once the table holds
    // kInternLimit texts it stops growing but is still searched.
    if (interned.active && interned.seen.size() < kInternLimit)
        interned.seen.emplace(std::string_view(p + sizeof length, text.size()), p);
    return p;
}

void RowSet::AddText(std::string_view text) {
    const std::size_t column = next_column_;
    // The longest text is recorded before the "same" check, so repeated values count too.
    max_text_[column] = std::max(max_text_[column], text.size());
    Cell cell;
    cell.tag = Tag::kText;
    cell.text = text;
    VDB_TRY_SAME(cell);
    if (text.size() <= kInlineText) {
        // The length sits in the code's upper bits and the bytes follow: "abc" becomes code 3 << 3
        // | 6 = 30, then a, b, c.
        encoded_.push_back(static_cast<char>(kCodeTextInline | (text.size() << 3)));
        encoded_.append(text);
    } else {
        const char* p = InternText(column, text);
        encoded_.push_back(static_cast<char>(kCodeTextRef));
        // Longer texts store the bytes of the arena pointer; decoding reads the 4-byte length just
        // before the text.
        encoded_.append(reinterpret_cast<const char*>(&p), sizeof p);
    }
    EndCell();
}

#undef VDB_TRY_SAME

// cells must have one entry per column and hold the previous row's values, or "same" codes keep
// wrong values.
void RowSet::DecodeOne(const char* p, std::vector<Cell>& cells) const {
    for (Cell& cell : cells) {
        const std::uint8_t code = static_cast<std::uint8_t>(*p++);
        switch (code & 7) {
            case kCodeNull:
                cell = Cell();
                break;
            case kCodeSame:
                break;  // keeps the value of the row above
            case kCodeInteger:
                cell.tag = Tag::kInteger;
                p = GetVarint(p, &cell.integer);
                break;
            case kCodeDouble:
            case kCodeDateTime:
                cell.tag = (code & 7) == kCodeDouble ? Tag::kDouble : Tag::kDateTime;
                std::memcpy(&cell.real, p, sizeof cell.real);
                p += sizeof cell.real;
                break;
            case kCodeTextRef: {
                const char* text;
                std::memcpy(&text, p, sizeof text);
                p += sizeof text;
                std::uint32_t length;
                std::memcpy(&length, text, sizeof length);
                cell.tag = Tag::kText;
                // The view points into the arena and stays valid as long as the RowSet.
                cell.text = {text + sizeof length, length};
                break;
            }
            case kCodeTextInline: {
                const std::size_t length = code >> 3;
                cell.tag = Tag::kText;
                // An inline text is viewed in place inside the stored row.
                cell.text = {p, length};
                p += length;
                break;
            }
        }
    }
}

void RowSet::Decode(std::int64_t row, std::vector<Cell>& cells, bool previous_is_above) const {
    std::int64_t from = row;
    // Without the previous row in cells, or on a checkpoint row, decoding starts at row - row %
    // kCheckpoint, whose cells are all written out, and replays at most kCheckpoint rows.
    if (!previous_is_above || row % kCheckpoint == 0) from = row - row % kCheckpoint;
    for (std::int64_t r = from; r <= row; ++r) DecodeOne(rows_[static_cast<std::size_t>(r)], cells);
}

// Counts arena bytes and row pointers only, not the vectors or intern tables.
std::size_t RowSet::MemoryUsage() const { return arena_.bytes() + rows_.size() * sizeof(const char*); }

}  // namespace vdb
