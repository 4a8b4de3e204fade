#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

namespace xls {

// Sparse settings by row or column number, 0 .. kLastKey: 256-entry leaves
// reached through one directory by direct indexing, so that a look-up never
// searches. Leaves are made on first use and kept for the index's life, so
// an entry's address stays valid until the entry is erased. The row and the
// column settings tables are both one of these.
template <typename Entry, std::int32_t kLastKey>
class TXLSSparseIndex {
public:
    static bool InRange(std::int32_t key) {
        return static_cast<std::uint32_t>(key) <= static_cast<std::uint32_t>(kLastKey);
    }

    Entry* Find(std::int32_t key) {
        if (!InRange(key)) return nullptr;
        Leaf* leaf = LeafOf(key);
        const unsigned slot = SlotOf(key);
        return leaf != nullptr && leaf->Present(slot) ? &leaf->entries[slot] : nullptr;
    }
    const Entry* Find(std::int32_t key) const { return const_cast<TXLSSparseIndex*>(this)->Find(key); }

    // Marks the key present and returns its entry, reset to `initial`.
    // Null for a key out of range.
    Entry* Insert(std::int32_t key, const Entry& initial) {
        if (!InRange(key)) return nullptr;
        const unsigned index = static_cast<unsigned>(key) >> kLeafBits;
        if (leaves_.empty()) leaves_.resize(kLeafCount);
        std::unique_ptr<Leaf>& leaf = leaves_[index];
        if (!leaf) leaf = std::make_unique<Leaf>();
        const unsigned slot = SlotOf(key);
        if (!leaf->Present(slot)) {
            leaf->present[slot >> 6] |= std::uint64_t{1} << (slot & 63);
            if (count_ == 0 || key < first_) first_ = key;
            if (count_ == 0 || key > last_) last_ = key;
            ++count_;
        }
        leaf->entries[slot] = initial;
        return &leaf->entries[slot];
    }

    // Drops the key's entry (reset to Entry{}); nothing when it is absent.
    void Erase(std::int32_t key) {
        if (Find(key) == nullptr) return;
        Leaf* leaf = LeafOf(key);
        const unsigned slot = SlotOf(key);
        leaf->present[slot >> 6] &= ~(std::uint64_t{1} << (slot & 63));
        leaf->entries[slot] = Entry{};
        if (count_ > 1) {
            if (key == first_) {
                const std::int32_t next = Scan(key + 1, last_, 1);
                if (next >= 0) first_ = next;
            }
            if (key == last_) {
                const std::int32_t previous = Scan(key - 1, first_, -1);
                if (previous >= 0) last_ = previous;
            }
        }
        --count_;
        if (count_ <= 0 || last_ < first_) first_ = last_ = count_ = 0;
    }

    // The nearest present key in [from, to] searching up (step 1), or in
    // [to, from] searching down (step -1); -1 when there is none.
    std::int32_t Scan(std::int32_t from, std::int32_t to, int step) const {
        std::int32_t key = from;
        while (step > 0 ? key <= to : key >= to) {
            if (!InRange(key)) return -1;
            const unsigned k = static_cast<unsigned>(key);
            const Leaf* leaf = LeafOf(key);
            if (leaf == nullptr) {
                // Jump over the whole missing leaf.
                key = step > 0 ? static_cast<std::int32_t>((k | kSlotMask) + 1)
                               : static_cast<std::int32_t>(k & ~kSlotMask) - 1;
                continue;
            }
            const unsigned word = SlotOf(key) >> 6;
            const unsigned bit = k & 63;
            if (step > 0) {
                const std::uint64_t bits = leaf->present[word] >> bit;
                if (bits != 0) {
                    const std::int32_t found = key + std::countr_zero(bits);
                    return found <= to ? found : -1;
                }
                key = static_cast<std::int32_t>((k | 63) + 1);
            } else {
                const std::uint64_t bits = leaf->present[word] << (63 - bit);
                if (bits != 0) {
                    const std::int32_t found = key - std::countl_zero(bits);
                    return found >= to ? found : -1;
                }
                key = static_cast<std::int32_t>(k & ~63U) - 1;
            }
        }
        return -1;
    }

    // Calls f(entry) for every present entry in key order.
    template <typename F>
    void ForEach(F f) const {
        for (const std::unique_ptr<Leaf>& leaf : leaves_) {
            if (!leaf) continue;
            for (unsigned slot = 0; slot < kLeafSize; ++slot) {
                if (leaf->Present(slot)) f(leaf->entries[slot]);
            }
        }
    }

    // 0 for each of them when the index is empty.
    std::int32_t First() const { return first_; }
    std::int32_t Last() const { return last_; }
    std::int32_t Count() const { return count_; }

private:
    static constexpr unsigned kLeafBits = 8;
    static constexpr unsigned kLeafSize = 1U << kLeafBits;
    static constexpr unsigned kSlotMask = kLeafSize - 1;
    static constexpr std::size_t kLeafCount = (static_cast<std::size_t>(kLastKey) >> kLeafBits) + 1;

    struct Leaf {
        std::array<std::uint64_t, kLeafSize / 64> present{};
        std::array<Entry, kLeafSize> entries{};
        bool Present(unsigned slot) const { return (present[slot >> 6] >> (slot & 63)) & 1U; }
    };

    static unsigned SlotOf(std::int32_t key) { return static_cast<unsigned>(key) & kSlotMask; }
    Leaf* LeafOf(std::int32_t key) const {
        const std::size_t index = static_cast<unsigned>(key) >> kLeafBits;
        return index < leaves_.size() ? leaves_[index].get() : nullptr;
    }

    // Empty until the first insert, then kLeafCount slots.
    std::vector<std::unique_ptr<Leaf>> leaves_;
    std::int32_t first_ = 0;
    std::int32_t last_ = 0;
    std::int32_t count_ = 0;
};

}  // namespace xls
