#include "db/row_set.h"

#include <algorithm>

namespace vdb {

RowSet::RowSet(std::vector<ColumnDescription> columns)
    : columns_(std::move(columns)), max_text_(columns_.size(), 0) {}

void RowSet::Put(Tag tag, std::uint64_t slot) {
    if (next_column_ == 0) {
        if ((rows_ & (kRowsPerBlock - 1)) == 0) {
            const std::size_t cells = static_cast<std::size_t>(kRowsPerBlock) * columns_.size();
            blocks_.push_back({std::make_unique_for_overwrite<std::uint64_t[]>(cells),
                               std::make_unique_for_overwrite<std::uint8_t[]>(cells)});
        }
        ++rows_;
    }
    Block& b = blocks_.back();
    const std::size_t cell = Cell(rows_ - 1, next_column_);
    b.tags[cell] = static_cast<std::uint8_t>(tag);
    b.slots[cell] = slot;
    if (++next_column_ == columns_.size()) next_column_ = 0;
}

std::string_view RowSet::TextAt(std::int64_t row, std::size_t column) const {
    const char* p = reinterpret_cast<const char*>(block(row).slots[Cell(row, column)]);
    std::uint32_t length;
    std::memcpy(&length, p, sizeof length);
    return {p + sizeof length, length};
}

const char* RowSet::StoreText(std::string_view text) {
    const std::size_t need = sizeof(std::uint32_t) + text.size();
    char* p;
    if (need > kArenaChunk / 4) {
        // Large texts get a chunk of their own; the current chunk stays open.
        arena_.push_back(std::make_unique_for_overwrite<char[]>(need));
        p = arena_.back().get();
    } else {
        if (current_ == nullptr || current_left_ < need) {
            arena_.push_back(std::make_unique_for_overwrite<char[]>(kArenaChunk));
            current_ = arena_.back().get();
            current_left_ = kArenaChunk;
        }
        p = current_;
        current_ += need;
        current_left_ -= need;
    }
    arena_bytes_ += need;
    const std::uint32_t length = static_cast<std::uint32_t>(text.size());
    std::memcpy(p, &length, sizeof length);
    std::memcpy(p + sizeof length, text.data(), text.size());
    return p;
}

void RowSet::AddText(std::string_view text) {
    const std::size_t column = next_column_;
    max_text_[column] = std::max(max_text_[column], text.size());
    // Same text as the row above in this column: share it.
    const std::int64_t row_above = next_column_ == 0 ? rows_ - 1 : rows_ - 2;
    if (row_above >= 0 && TagAt(row_above, column) == Tag::kText) {
        const std::string_view above = TextAt(row_above, column);
        if (above == text) {
            Put(Tag::kText, block(row_above).slots[Cell(row_above, column)]);
            return;
        }
    }
    Put(Tag::kText, reinterpret_cast<std::uint64_t>(StoreText(text)));
}

std::size_t RowSet::MemoryUsage() const {
    const std::size_t cells = static_cast<std::size_t>(kRowsPerBlock) * columns_.size();
    return blocks_.size() * cells * (sizeof(std::uint64_t) + 1) + arena_bytes_;
}

}  // namespace vdb
