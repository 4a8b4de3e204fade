#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace xls {

// An open-addressed hash table with linear probing over small entries: the
// workbook's hot indexes (cell blocks by key, shared texts by hash), where a
// look-up should cost one probe and a cache line or two. `Traits` says what
// an entry's hash is and whether a slot is empty; a value-initialised entry
// must be empty:
//   static std::uint32_t Hash(const Entry&);
//   static bool IsEmpty(const Entry&);
//
// Invariant: every entry lies in the run of occupied slots that starts at its
// home slot, so a probe may stop at the first empty slot. An erase keeps it by
// moving later entries of the run back (no tombstones). The table holds no
// slots until the first insertion and doubles before an insertion would fill
// more than `max_load_percent` of it.
template <typename Entry, typename Traits>
class TXLSLinearProbeTable {
public:
    TXLSLinearProbeTable(std::size_t first_slots, unsigned max_load_percent)
        : first_slots_(first_slots), max_load_percent_(max_load_percent) {}
    TXLSLinearProbeTable(const TXLSLinearProbeTable&) = delete;
    TXLSLinearProbeTable& operator=(const TXLSLinearProbeTable&) = delete;

    // The entry of `hash`'s run that `match` accepts, or null.
    template <typename Match>
    const Entry* Find(std::uint32_t hash, Match match) const {
        if (size_ == 0) return nullptr;
        for (std::size_t i = HomeOf(hash);; i = Next(i)) {
            const Entry& entry = slots_[i];
            if (Traits::IsEmpty(entry)) return nullptr;
            if (match(entry)) return &entry;
        }
    }
    // The slot a probe for `hash` starts at (null while the table holds no
    // slots), for fetching it into the cache ahead of the look-up.
    const Entry* HomeSlot(std::uint32_t hash) const {
        return slots_ == nullptr ? nullptr : &slots_[HomeOf(hash)];
    }
    // Grows now if one more entry needs it, so that a caller can take every
    // allocation before changing state of its own; Insert cannot throw then.
    void MakeRoomForOne() {
        if (100 * (size_ + 1) > max_load_percent_ * SlotCount()) Grow();
    }
    // The entry must not be in the table yet.
    void Insert(const Entry& entry) {
        MakeRoomForOne();
        Place(entry);
        ++size_;
    }
    // Takes out the entry of `hash`'s run that `match` accepts; false when none does.
    template <typename Match>
    bool Erase(std::uint32_t hash, Match match) {
        if (size_ == 0) return false;
        std::size_t hole = HomeOf(hash);
        for (;; hole = Next(hole)) {
            if (Traits::IsEmpty(slots_[hole])) return false;
            if (match(slots_[hole])) break;
        }
        slots_[hole] = Entry{};
        --size_;
        // A later entry of the run moves into the hole when its home lies at
        // or before the hole, so that no probe stops short of it.
        for (std::size_t i = Next(hole); !Traits::IsEmpty(slots_[i]); i = Next(i)) {
            const std::size_t home = HomeOf(Traits::Hash(slots_[i]));
            if (((i - home) & mask_) >= ((i - hole) & mask_)) {
                slots_[hole] = slots_[i];
                slots_[i] = Entry{};
                hole = i;
            }
        }
        return true;
    }
    void Clear() {
        slots_.reset();
        mask_ = 0;
        size_ = 0;
        shift_ = 64;
    }

    std::size_t Size() const { return size_; }
    std::size_t SlotCount() const { return slots_ == nullptr ? 0 : mask_ + 1; }

private:
    // Fibonacci hashing: the top bits of the product, so that hashes that
    // differ only in their low bits (the keys of neighbouring rows, texts
    // that differ in one character) land apart.
    std::size_t HomeOf(std::uint32_t hash) const {
        return static_cast<std::size_t>((std::uint64_t{hash} * 0x9E3779B97F4A7C15ULL) >> shift_);
    }
    std::size_t Next(std::size_t i) const { return (i + 1) & mask_; }
    void Place(const Entry& entry) {
        std::size_t i = HomeOf(Traits::Hash(entry));
        while (!Traits::IsEmpty(slots_[i])) i = Next(i);
        slots_[i] = entry;
    }
    void Grow() {
        const std::size_t old_count = SlotCount();
        const std::size_t count = old_count == 0 ? first_slots_ : 2 * old_count;
        std::unique_ptr<Entry[]> old = std::move(slots_);
        slots_ = std::make_unique<Entry[]>(count);  // all empty
        mask_ = count - 1;
        shift_ = 64 - static_cast<unsigned>(std::countr_zero(count));
        for (std::size_t i = 0; i < old_count; ++i) {
            if (!Traits::IsEmpty(old[i])) Place(old[i]);
        }
    }

    const std::size_t first_slots_;  // a power of two
    const unsigned max_load_percent_;
    std::unique_ptr<Entry[]> slots_;
    std::size_t mask_ = 0;
    std::size_t size_ = 0;
    unsigned shift_ = 64;
};

}  // namespace xls
