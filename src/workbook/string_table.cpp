/*
 * Stores each distinct text once in pages of 100 slots with a reference count, and finds it again
 * through a hash index of (hash, number) entries. AddString either adds a reference or takes a
 * number, from the free list first and otherwise count_ + 1; ReleaseString reverses this.
 * PrepareForSave numbers the referenced texts in string-number order, and WriteSST walks that same
 * order, so the positions hold only while nothing is added or released in between. WriteSST splits
 * the texts over SST and CONTINUE records and lists every eighth string in EXTSST.
 */
#include "workbook/string_table.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "workbook/biff_records.h"
#include "workbook/prefetch.h"
#include "workbook/wide_text.h"

namespace xls {

namespace {

constexpr std::size_t kArrayStep = 100;
constexpr std::size_t kArraySlack = 150;
constexpr std::uint8_t kUncompressedFlags = 0x01;  // UTF-16, no rich text, no extension
constexpr std::size_t kMaxCharacters = 0xFFFF;     // the character count is a 16-bit field

// The part of a text that fits the 16-bit character count, not ending inside
// a surrogate pair.
std::u16string_view WrittenText(std::u16string_view text) {
    if (text.size() <= kMaxCharacters) return text;
    std::size_t size = kMaxCharacters;
    // Example: for a text of 70000 units the cut falls after unit 65535; if that last kept unit is
    // a high surrogate it is dropped too, leaving 65534 units, so the pair is not split.
    if (text[size - 1] >= 0xD800 && text[size - 1] <= 0xDBFF) --size;
    return text.substr(0, size);
}

// Builds one run of records (a record and its CONTINUE records) of at most
// max_body body bytes each, keeping the stream offset of the next byte.
class RecordRun {
public:
    // Open counts each 4-byte header, so Offset() is always the stream position of the next body
    // byte.
    RecordRun(TXLSBlobList& list, std::size_t max_body, std::uint64_t stream_offset)
        : list_(list), max_body_(max_body), offset_(stream_offset) {}

    void Open(std::uint16_t type) {
        record_ = TXLSBlob(4 + max_body_);
        record_.AddWord(type);
        record_.AddWord(0);
        body_ = 0;
        offset_ += 4;
    }
    void Close() {
        // The size word sits at byte 2, after the type; the record is moved out, so Open must come
        // before any further write.
        record_.PutWord(2, static_cast<std::uint16_t>(body_));
        list_.Append(std::move(record_));
    }
    void Continue() {
        Close();
        Open(kRecordContinue);
    }
    std::size_t Room() const { return max_body_ - body_; }
    std::size_t Body() const { return body_; }
    std::uint64_t Offset() const { return offset_; }

    void Byte(std::uint8_t value) {
        record_.AddByte(value);
        Advance(1);
    }
    void Word(std::uint16_t value) {
        record_.AddWord(value);
        Advance(2);
    }
    void DWord(std::uint32_t value) {
        record_.AddDWord(value);
        Advance(4);
    }
    void Wide(std::u16string_view text) {
        record_.AddWide(text);
        Advance(2 * text.size());
    }

private:
    void Advance(std::size_t bytes) {
        body_ += bytes;
        offset_ += bytes;
    }

    TXLSBlobList& list_;
    std::size_t max_body_;
    std::uint64_t offset_;
    TXLSBlob record_;
    std::size_t body_ = 0;
};

constexpr char16_t kLineFeed = 10;

struct ExtSSTMark {
    std::uint32_t stream_offset;
    std::uint16_t record_offset;
};

}  // namespace

// Example: "AB" gives h = 65, then 66 + 33 * 65 = 2211, and the result is 2211 + 2211 / 32 = 2211
// + 69 = 2280.
std::uint32_t TextHash(std::u16string_view text) {
    std::uint32_t h = 0;
    for (const char16_t c : text) h = static_cast<std::uint32_t>(c) + 33 * h;
    return h + h / 32;
}

template <typename T>
void TXLSStringTable::SteppedArray<T>::Reallocate(std::size_t capacity) {
    auto items = std::make_unique<T[]>(capacity);
    for (std::size_t i = 0; i < size_; ++i) items[i] = std::move(items_[i]);
    items_ = std::move(items);
    capacity_ = capacity;
}

template <typename T>
void TXLSStringTable::SteppedArray<T>::PushBack(T value) {
    if (size_ == capacity_) Reallocate(capacity_ + kArrayStep);
    items_[size_++] = std::move(value);
}

template <typename T>
void TXLSStringTable::SteppedArray<T>::PopBack() {
    // Resetting the vacated item frees what it owns at once, such as a page in pages_. Example: at
    // capacity 300, dropping to 150 items leaves 150 spare, so the capacity falls to 200.
    items_[--size_] = T{};
    if (capacity_ - size_ >= kArraySlack) Reallocate(capacity_ - kArrayStep);
}

TXLSStringTable::TXLSStringTable() = default;

TXLSStringTable::~TXLSStringTable() = default;

std::int32_t TXLSStringTable::Lookup(std::u16string_view text, std::uint32_t hash) const {
    // Texts are read only on a hash match; 0 means absent, as number 0 marks an empty index entry.
    const IndexEntry* found = index_.Find(hash, [&](const IndexEntry& entry) {
        return entry.hash == hash && SameText(SlotOf(entry.number)->text, text);
    });
    return found != nullptr ? found->number : 0;
}

std::int32_t TXLSStringTable::TakeNumber() {
    if (free_.Size() > 0) {
        const std::int32_t number = free_.Back();
        free_.PopBack();
        return number;
    }
    const std::int32_t number = count_ + 1;
    // Pages can outlast count_ by ReleaseTrailingPages' slack, so a page is added only past all of
    // them; e.g. number 101 needs page 1.
    const std::size_t page = static_cast<std::size_t>(number - 1) / kPageSize;
    if (page >= pages_.Size()) pages_.PushBack(std::make_unique<Page>());
    count_ = number;
    return number;
}

void TXLSStringTable::PrefetchTexts(std::span<const std::u16string_view> texts, std::uint32_t* hashes) const {
    // In groups, each fetched in three waves: the index entries; then the
    // slots of the first entries of the same hashes (nearly always the texts'
    // own); then those slots' characters.
    constexpr std::size_t kGroup = 32;
    for (std::size_t first = 0; first < texts.size(); first += kGroup) {
        const std::size_t count = std::min(kGroup, texts.size() - first);
        std::uint32_t* const group_hashes = hashes + first;
        for (std::size_t i = 0; i < count; ++i) {
            group_hashes[i] = TextHash(texts[first + i]);
            Prefetch(index_.HomeSlot(group_hashes[i]));
        }
        const Slot* slots[kGroup];
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t hash = group_hashes[i];
            const IndexEntry* entry =
                index_.Find(hash, [hash](const IndexEntry& candidate) { return candidate.hash == hash; });
            // Only the first entry with an equal hash is taken, so on a collision this may be
            // another text's slot; a wrong guess costs only a wasted fetch.
            slots[i] = entry != nullptr ? SlotOf(entry->number) : nullptr;
            Prefetch(slots[i]);
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (slots[i] != nullptr) Prefetch(slots[i]->text.data());
        }
    }
}

std::int32_t TXLSStringTable::AddString(std::u16string_view text, std::uint32_t hash) {
    if (const std::int32_t found = Lookup(text, hash); found != 0) {
        ++SlotOf(found)->references;
        ++total_refs_;
        return found;
    }
    std::u16string copy(text);
    index_.MakeRoomForOne();
    const std::int32_t number = TakeNumber();
    Slot* slot = SlotOf(number);
    slot->text = std::move(copy);
    slot->references = 1;
    slot->has_line_feed = slot->text.find(kLineFeed) != std::u16string::npos;
    // A reused number's position belonged to the text it had before.
    if (static_cast<std::size_t>(number) < sst_positions_.size()) {
        sst_positions_[static_cast<std::size_t>(number)] = -1;
    }
    index_.Insert(IndexEntry{hash, number});
    ++total_refs_;
    ++unique_;
    return number;
}

void TXLSStringTable::ReleaseString(std::int32_t number) {
    if (!Valid(number)) return;
    Slot* slot = SlotOf(number);
    if (slot->references <= 0) return;
    --slot->references;
    --total_refs_;
    if (slot->references > 0) return;

    --unique_;
    // Slots keep no hash, so it is computed again from the text; the entry is matched by number,
    // as other texts can share the hash.
    index_.Erase(TextHash(slot->text), [number](const IndexEntry& entry) { return entry.number == number; });
    // Swapping with an empty string frees the text's storage, which clear() would keep.
    std::u16string().swap(slot->text);
    slot->has_line_feed = false;
    // Only the top number lowers count_; any other number goes to the free list.
    if (number == count_) {
        --count_;
        ReleaseTrailingPages();
    } else {
        free_.PushBack(number);
    }
}

void TXLSStringTable::ReleaseTrailingPages() {
    // Example: with 5 pages (500 slots) and count_ 340, 500 >= 490 drops one page, and 400 < 490
    // stops.
    while (pages_.Size() * kPageSize >= static_cast<std::size_t>(count_) + kArraySlack) {
        pages_.PopBack();
    }
}

void TXLSStringTable::ReplaceString(std::int32_t old_number, std::int32_t new_number) {
    // The new reference is taken first so that replacing a text by itself
    // never frees it in between.
    if (Valid(new_number) && SlotOf(new_number)->references > 0) {
        ++SlotOf(new_number)->references;
        ++total_refs_;
    }
    if (old_number > 0) ReleaseString(old_number);
}

std::u16string_view TXLSStringTable::StringAt(std::int32_t number) const {
    return Valid(number) ? std::u16string_view(SlotOf(number)->text) : std::u16string_view();
}

std::int32_t TXLSStringTable::ReferenceCount(std::int32_t number) const {
    return Valid(number) ? SlotOf(number)->references : 0;
}

std::int32_t TXLSStringTable::SSTPosition(std::int32_t number) const {
    if (!Valid(number)) return -1;
    // A number added after the last PrepareForSave lies past the vector or was reset to -1 by
    // AddString, so it reads -1.
    if (SlotOf(number)->references <= 0 || static_cast<std::size_t>(number) >= sst_positions_.size())
        return -1;
    return sst_positions_[static_cast<std::size_t>(number)];
}

void TXLSStringTable::PrepareForSave() {
    // Sized count_ + 1 so the string number indexes it directly. Example: numbers 1, 2, 3 with 2
    // unreferenced give -1, 0, -1, 1.
    sst_positions_.assign(static_cast<std::size_t>(count_) + 1, -1);
    std::int32_t position = 0;
    for (std::int32_t number = 1; number <= count_; ++number) {
        if (SlotOf(number)->references > 0) sst_positions_[static_cast<std::size_t>(number)] = position++;
    }
}

void TXLSStringTable::WriteSST(TXLSBlobList& list, std::uint32_t stream_offset) const {
    if (unique_ == 0) return;
    // A record must at least hold a string header and one character.
    const std::size_t max_body = std::max<std::size_t>(max_record_body_, 16);

    RecordRun run(list, max_body, stream_offset);
    run.Open(kRecordSST);
    run.DWord(static_cast<std::uint32_t>(total_refs_));
    run.DWord(static_cast<std::uint32_t>(unique_));

    std::vector<ExtSSTMark> marks;
    marks.reserve(static_cast<std::size_t>(unique_) / kExtSSTBucket + 1);
    // Counted in PrepareForSave's order, so the Nth string written has SST position N.
    std::size_t position = 0;
    for (std::int32_t number = 1; number <= count_; ++number) {
        const Slot* slot = SlotOf(number);
        if (slot->references <= 0) continue;
        const std::u16string_view text = WrittenText(slot->text);
        const bool marked = position % kExtSSTBucket == 0;
        ++position;

        // The first piece carries the character count and the flags; every
        // piece continued in a new record repeats the flags.
        std::u16string_view left = text;
        bool first = true;
        for (;;) {
            // A first piece needs 2 bytes of character count and 1 flags byte; a continued piece
            // needs only the flags byte.
            const std::size_t header = first ? 3 : 1;
            const std::size_t room = run.Room();
            const bool whole = header + 2 * left.size() <= room;
            // A string that does not fit whole starts in a new record when there is no room for
            // its 3-byte header and one 2-byte character; e.g. with 4 bytes left, a 10-character
            // string needing 23 bytes moves on.
            if (!whole && first && room < 5) {
                run.Continue();
                continue;
            }
            // The mark holds the string's stream offset and its offset within its record, counting
            // the record's 4-byte header.
            if (first && marked) {
                marks.push_back(
                    {static_cast<std::uint32_t>(run.Offset()), static_cast<std::uint16_t>(run.Body() + 4)});
            }
            if (first) run.Word(static_cast<std::uint16_t>(text.size()));
            run.Byte(kUncompressedFlags);
            if (whole) {
                run.Wide(left);
                break;
            }
            // Whole characters only: with 100 bytes left and a 3-byte header, 48 characters (96
            // bytes) go here and one byte stays unused.
            const std::size_t take = (room - header) / 2;
            run.Wide(left.substr(0, take));
            left.remove_prefix(take);
            run.Continue();
            first = false;
        }
    }
    run.Close();

    RecordRun ext(list, max_body, 0);
    ext.Open(kRecordExtSST);
    ext.Word(static_cast<std::uint16_t>(kExtSSTBucket));
    for (const ExtSSTMark& mark : marks) {
        // Each entry takes 8 bytes (the stream offset, the record offset and a zero word), so an
        // entry never straddles two records.
        if (ext.Room() < 8) ext.Continue();
        ext.DWord(mark.stream_offset);
        ext.Word(mark.record_offset);
        ext.Word(0);
    }
    ext.Close();
}

}  // namespace xls
