/*
 * Keeps the slots in a vector at index minus base, plus a hash from each slot's key object to an
 * index. AddKey moves one reference from an old index to an equal entry, or to a new appended one.
 * Only positions at or past fixed_count are counted, and used_count_ counts the counted slots
 * whose count is positive. PutKey lays down built-ins and keeps the hash from pointing at a
 * replaced key.
 */
#include "workbook/keyed_table.h"

#include <utility>

namespace xls {

TXLSObjectKeyList::TXLSObjectKeyList(int32_t fixed_count, int32_t base,
                                     std::unique_ptr<THashtableKey> default_key)
    : fixed_count_(fixed_count), base_(base), default_key_(std::move(default_key)) {}

TXLSObjectKeyList::~TXLSObjectKeyList() = default;

const THashtableKey& TXLSObjectKeyList::GetKey(int32_t index) const {
    // With base 1, index 1 reads slots_[0]; index 0 or any index past the end reads the default
    // key.
    return Contains(index) ? *slots_[static_cast<std::size_t>(index - base_)].key : *default_key_;
}

const THashtableKey& TXLSObjectKeyList::KeyAt(int32_t position) const { return GetKey(base_ + position); }

int32_t TXLSObjectKeyList::Find(const THashtableKey& key) const {
    const auto it = index_.find(KeyRef{&key, key.HashCode()});
    return it == index_.end() ? -1 : it->second;
}

int32_t TXLSObjectKeyList::AddKey(int32_t old_index, std::unique_ptr<THashtableKey> key) {
    // An equal key leaves the reference where it is; the index at base (position 0) never takes
    // this shortcut and goes through the hash look-up instead.
    if (old_index > base_ && Contains(old_index) && GetKey(old_index).Equals(key.get())) return old_index;
    const std::uint32_t hash = key->HashCode();
    const auto found = index_.find(KeyRef{key.get(), hash});
    if (found != index_.end()) {
        const int32_t existing = found->second;
        Release(old_index);
        AddRef(existing);
        return existing;
    }
    const int32_t added = Append(std::move(key), hash);
    Release(old_index);
    return added;
}

int32_t TXLSObjectKeyList::AddKey(int32_t old_index, const THashtableKey& key) {
    if (old_index > base_ && Contains(old_index) && GetKey(old_index).Equals(&key)) return old_index;
    const std::uint32_t hash = key.HashCode();
    const auto found = index_.find(KeyRef{&key, hash});
    if (found != index_.end()) {
        const int32_t existing = found->second;
        Release(old_index);
        AddRef(existing);
        return existing;
    }
    // The key is cloned only when no equal entry exists.
    const int32_t added = Append(key.Clone(), hash);
    Release(old_index);
    return added;
}

int32_t TXLSObjectKeyList::Append(std::unique_ptr<THashtableKey> key, std::uint32_t hash) {
    const int32_t position = Count();
    slots_.push_back(Slot{std::move(key), 0, 0});
    // The hash holds the address of the key object, not of the slot, so it stays valid when slots_
    // reallocates.
    index_.emplace(KeyRef{slots_.back().key.get(), hash}, base_ + position);
    // The new entry starts with the one reference that moves off old_index; built-in positions are
    // never counted.
    if (position >= fixed_count_) Increment(slots_.back());
    return base_ + position;
}

void TXLSObjectKeyList::Increment(Slot& slot, int32_t count) {
    // used_count_ grows only when a slot goes from 0 to a positive count: AddRefs(i, 3) on a slot
    // at 0 gives count 3 and one more in use.
    if (slot.ref_count == 0 && count > 0) ++used_count_;
    slot.ref_count += count;
}

void TXLSObjectKeyList::AddRefs(int32_t index, int32_t count) {
    if (IsCounted(index)) Increment(slots_[static_cast<std::size_t>(index - base_)], count);
}

void TXLSObjectKeyList::Release(int32_t index) {
    if (!IsCounted(index)) return;
    Slot& slot = slots_[static_cast<std::size_t>(index - base_)];
    // The guard keeps the count from going below 0; reaching 0 takes the slot out of the used
    // count.
    if (slot.ref_count > 0 && --slot.ref_count == 0) --used_count_;
}

void TXLSObjectKeyList::RetargetRef(int32_t from, int32_t to) {
    if (IsCounted(from)) {
        Slot& slot = slots_[static_cast<std::size_t>(from - base_)];
        if (--slot.ref_count == 0) --used_count_;
    }
    AddRef(to);
}

void TXLSObjectKeyList::PutKey(int32_t position, std::unique_ptr<THashtableKey> key) {
    if (position < 0 || !key) return;
    // Gaps (never left by the built-in lay-down) hold copies of the default key.
    while (Count() < position) slots_.push_back(Slot{default_key_->Clone(), 0, 0});
    // A slot appended here has no old key, so Unmap is skipped for it.
    if (position == Count()) slots_.push_back(Slot{});
    Slot& slot = slots_[static_cast<std::size_t>(position)];
    std::unique_ptr<THashtableKey> old = std::move(slot.key);
    slot.key = std::move(key);
    // `old` still owns the replaced key here, so Unmap can compare with it; it is freed when
    // PutKey returns.
    if (old) Unmap(*old, position);
    const std::uint32_t hash = slot.key->HashCode();
    // MapKey removes any mapping of an equal key, so the key laid down last takes the mapping.
    MapKey(position, hash);
    if (position >= fixed_count_) {
        // The count is set to exactly 1, and used_count_ grows only when the slot was not already
        // counted as used.
        if (slot.ref_count < 1) ++used_count_;
        slot.ref_count = 1;
    }
}

void TXLSObjectKeyList::Unmap(const THashtableKey& old, int32_t position) {
    // The hash must not keep pointing at a freed key; an equal key elsewhere
    // takes over the mapping (a scan, but only built-ins are laid down).
    const std::uint32_t hash = old.HashCode();
    const auto it = index_.find(KeyRef{&old, hash});
    // Nothing changes unless the hash points at this very key object; an equal key elsewhere keeps
    // its mapping.
    if (it == index_.end() || it->first.key != &old) return;
    index_.erase(it);
    // The lowest other position holding an equal key takes over the mapping.
    for (int32_t p = 0; p < Count(); ++p) {
        if (p != position && slots_[static_cast<std::size_t>(p)].key->Equals(&old)) {
            index_.emplace(KeyRef{slots_[static_cast<std::size_t>(p)].key.get(), hash}, base_ + p);
            return;
        }
    }
}

void TXLSObjectKeyList::MapKey(int32_t position, std::uint32_t hash) {
    const THashtableKey* key = slots_[static_cast<std::size_t>(position)].key.get();
    const auto it = index_.find(KeyRef{key, hash});
    if (it != index_.end()) index_.erase(it);
    index_.emplace(KeyRef{key, hash}, base_ + position);
}

int32_t TXLSObjectKeyList::RefCount(int32_t position) const {
    if (position < 0 || position >= Count()) return 0;
    return slots_[static_cast<std::size_t>(position)].ref_count;
}

bool TXLSObjectKeyList::InUse(int32_t position) const {
    if (position < 0 || position >= Count()) return false;
    // Built-in positions are in use whatever their count.
    return position < fixed_count_ || slots_[static_cast<std::size_t>(position)].ref_count >= 1;
}

int32_t TXLSObjectKeyList::OutputNumber(int32_t index) const {
    // Reads by index but SetOutputNumber writes by position: with base 1, SetOutputNumber(0, n) is
    // read back by OutputNumber(1).
    return Contains(index) ? slots_[static_cast<std::size_t>(index - base_)].output_number : 0;
}

void TXLSObjectKeyList::SetOutputNumber(int32_t position, int32_t number) {
    if (position >= 0 && position < Count())
        slots_[static_cast<std::size_t>(position)].output_number = number;
}

void TXLSObjectKeyList::ResetReferences() {
    // Output numbers are left as they are.
    for (Slot& slot : slots_) slot.ref_count = 0;
    used_count_ = 0;
}

}  // namespace xls
