#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/linear_probe_table.h"
#include "workbook/xls_blob.h"

namespace xls {

// Hash of a text: h = c + 33 * h over its UTF-16 units (32-bit, wrapping),
// then h + h / 32.
std::uint32_t TextHash(std::u16string_view text);

// The workbook's shared string table: every text once, with a reference count
// per text, addressed by 1-based string numbers. Numbers of released texts are
// reused (most recently freed first), so a number is stable only while its
// text is referenced.
class TXLSStringTable {
public:
    static constexpr std::int32_t kPageSize = 100;   // slots per page
    static constexpr std::size_t kExtSSTBucket = 8;  // strings per EXTSST entry

    TXLSStringTable();
    ~TXLSStringTable();
    TXLSStringTable(const TXLSStringTable&) = delete;
    TXLSStringTable& operator=(const TXLSStringTable&) = delete;

    // Returns the text's number, taking one reference.
    std::int32_t AddString(std::u16string_view text) { return AddString(text, TextHash(text)); }
    // The same with the text's hash (TextHash) taken already.
    std::int32_t AddString(std::u16string_view text, std::uint32_t hash);
    // Puts the texts' hashes in hashes[0 ..] and has their index entries and
    // stored texts fetched into the cache all at once, so that the cache
    // misses of a row's look-ups overlap instead of following one another.
    // A hint: nothing in the table changes.
    void PrefetchTexts(std::span<const std::u16string_view> texts, std::uint32_t* hashes) const;
    // Drops one reference; the text goes when none is left. Numbers outside
    // 1..Count() and texts without references are ignored.
    void ReleaseString(std::int32_t number);
    // One more reference on `new_number`, one less on `old_number` (0 or less: none).
    void ReplaceString(std::int32_t old_number, std::int32_t new_number);

    // Empty for a number outside 1..Count() or a free slot.
    std::u16string_view StringAt(std::int32_t number) const;
    std::int32_t ReferenceCount(std::int32_t number) const;
    // Whether the text holds a line feed (a cell showing it wraps); false
    // outside 1..Count() or for a free slot. Found once, when the text came.
    bool HasLineFeed(std::int32_t number) const { return Valid(number) && SlotOf(number)->has_line_feed; }
    // 0-based position in the SST written by the last PrepareForSave; -1
    // outside 1..Count() or for a text without references.
    std::int32_t SSTPosition(std::int32_t number) const;

    // The highest string number in use (freed numbers below it are reused).
    std::int32_t Count() const { return count_; }
    std::int32_t TotalReferences() const { return total_refs_; }  // cstTotal: text cells
    std::int32_t UniqueCount() const { return unique_; }          // cstUnique
    // Entries of the hash index (live strings fill at most three quarters).
    std::size_t IndexSize() const { return index_.SlotCount(); }

    // 8224 for BIFF8; set by the workbook writer before saving.
    void SetMaxRecordBody(std::size_t size) { max_record_body_ = size; }
    std::size_t MaxRecordBody() const { return max_record_body_; }

    // Numbers the referenced texts 0, 1, ... in string-number order.
    void PrepareForSave();
    // The positions of the last PrepareForSave by string number (index 0 and
    // unreferenced texts hold -1), for the cell writers' one look-up per text cell.
    const std::vector<std::int32_t>& SSTPositions() const { return sst_positions_; }
    // Appends SST + CONTINUE records and the EXTSST record to `list`;
    // `stream_offset` is where the SST record's first byte will lie in the
    // stream. Writes nothing when no text is referenced.
    void WriteSST(TXLSBlobList& list, std::uint32_t stream_offset) const;

private:
    struct Slot {
        std::u16string text;
        std::int32_t references = 0;
        bool has_line_feed = false;
    };
    struct Page {
        Slot slots[kPageSize];
    };
    // One entry of the hash index: a live string's number and its text's
    // hash, so that a probe reads only the index until a hash matches.
    struct IndexEntry {
        std::uint32_t hash = 0;
        std::int32_t number = 0;  // 0: empty
    };
    struct IndexTraits {
        static std::uint32_t Hash(const IndexEntry& entry) { return entry.hash; }
        static bool IsEmpty(const IndexEntry& entry) { return entry.number == 0; }
    };
    // A growable array of plain values whose capacity moves in steps of 100
    // and shrinks only with 150 spare, so that add-release cycles at a step
    // boundary do not reallocate each time.
    template <typename T>
    class SteppedArray {
    public:
        std::size_t Size() const { return size_; }
        std::size_t Capacity() const { return capacity_; }
        T& operator[](std::size_t i) { return items_[i]; }
        const T& operator[](std::size_t i) const { return items_[i]; }
        T& Back() { return items_[size_ - 1]; }
        void PushBack(T value);
        void PopBack();

    private:
        void Reallocate(std::size_t capacity);
        std::unique_ptr<T[]> items_;
        std::size_t size_ = 0;
        std::size_t capacity_ = 0;
    };

    Slot* SlotOf(std::int32_t number) {
        return &pages_[static_cast<std::size_t>(number - 1) / kPageSize]
                    ->slots[static_cast<std::size_t>(number - 1) % kPageSize];
    }
    const Slot* SlotOf(std::int32_t number) const {
        return const_cast<TXLSStringTable*>(this)->SlotOf(number);
    }
    bool Valid(std::int32_t number) const { return number >= 1 && number <= count_; }
    std::int32_t Lookup(std::u16string_view text, std::uint32_t hash) const;
    std::int32_t TakeNumber();
    void ReleaseTrailingPages();

    SteppedArray<std::unique_ptr<Page>> pages_;
    SteppedArray<std::int32_t> free_;
    // The live strings by hash, at most three quarters full.
    TXLSLinearProbeTable<IndexEntry, IndexTraits> index_{16, 75};
    std::int32_t count_ = 0;
    std::int32_t total_refs_ = 0;
    std::int32_t unique_ = 0;
    std::size_t max_record_body_ = kMaxRecordBody;
    std::vector<std::int32_t> sst_positions_;
};

}  // namespace xls
