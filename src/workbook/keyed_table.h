#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace xls {

// An immutable table entry. Equals is called only with keys of the same
// table (so of the same class); it is false for nullptr and true for itself.
class THashtableKey {
public:
    virtual ~THashtableKey() = default;
    virtual std::unique_ptr<THashtableKey> Clone() const = 0;
    virtual std::uint32_t HashCode() const = 0;
    virtual bool Equals(const THashtableKey* other) const = 0;

protected:
    THashtableKey() = default;
    THashtableKey(const THashtableKey&) = default;
    THashtableKey& operator=(const THashtableKey&) = default;
};

// A deduplicating, reference-counted table of keys: the base of the font,
// border, fill and cell-format tables. An index is base + position. The first
// `fixed_count` positions are built-in entries: always in use, never counted.
// Entries never change or go away; a change makes (or finds) another entry.
class TXLSObjectKeyList {
public:
    TXLSObjectKeyList(int32_t fixed_count, int32_t base, std::unique_ptr<THashtableKey> default_key);
    virtual ~TXLSObjectKeyList();
    TXLSObjectKeyList(const TXLSObjectKeyList&) = delete;
    TXLSObjectKeyList& operator=(const TXLSObjectKeyList&) = delete;

    // The key at `index`, or the default key outside the table.
    const THashtableKey& GetKey(int32_t index) const;
    // The index holding a key equal to `key`, or -1.
    int32_t Find(const THashtableKey& key) const;

    // Moves one reference from `old_index` to the returned index, the index
    // of an entry equal to `key` (appended when there is none). The owned
    // form takes the key whatever the outcome; the other clones it if needed.
    int32_t AddKey(int32_t old_index, std::unique_ptr<THashtableKey> key);
    int32_t AddKey(int32_t old_index, const THashtableKey& key);

    void AddRef(int32_t index) { AddRefs(index, 1); }
    void AddRefs(int32_t index, int32_t count);
    void Release(int32_t index);
    // Release of `from` without the guard on a positive count, then AddRef(to).
    void RetargetRef(int32_t from, int32_t to);

    // Lays down a built-in entry at `position`; the hash then maps keys equal
    // to it to this position.
    void PutKey(int32_t position, std::unique_ptr<THashtableKey> key);

    int32_t Count() const { return static_cast<int32_t>(slots_.size()); }
    int32_t FixedCount() const { return fixed_count_; }
    int32_t Base() const { return base_; }
    int32_t UsedCount() const { return used_count_; }
    const THashtableKey& DefaultKey() const { return *default_key_; }
    bool Contains(int32_t index) const { return index >= base_ && index - base_ < Count(); }

    // By position (0 .. Count()-1); positions outside read as the defaults.
    const THashtableKey& KeyAt(int32_t position) const;
    int32_t RefCount(int32_t position) const;
    bool InUse(int32_t position) const;

    // Save-time numbering (1-based, 0 = not written).
    int32_t OutputNumber(int32_t index) const;
    void SetOutputNumber(int32_t position, int32_t number);
    // Sets every reference count and the used count to 0.
    void ResetReferences();

private:
    struct Slot {
        std::unique_ptr<THashtableKey> key;
        int32_t ref_count = 0;
        int32_t output_number = 0;
    };
    // A hash entry: the key object of a slot with its hash code cached.
    struct KeyRef {
        const THashtableKey* key;
        std::uint32_t hash;
    };
    struct KeyRefHash {
        std::size_t operator()(const KeyRef& r) const { return r.hash; }
    };
    struct KeyRefEqual {
        bool operator()(const KeyRef& a, const KeyRef& b) const {
            return a.hash == b.hash && a.key->Equals(b.key);
        }
    };

    int32_t Append(std::unique_ptr<THashtableKey> key, std::uint32_t hash);
    void MapKey(int32_t position, std::uint32_t hash);
    void Unmap(const THashtableKey& old, int32_t position);
    bool IsCounted(int32_t index) const { return Contains(index) && index - base_ >= fixed_count_; }
    void Increment(Slot& slot, int32_t count = 1);

    std::vector<Slot> slots_;
    std::unordered_map<KeyRef, int32_t, KeyRefHash, KeyRefEqual> index_;
    int32_t fixed_count_;
    int32_t base_;
    int32_t used_count_ = 0;
    std::unique_ptr<THashtableKey> default_key_;
};

// A keyed table whose keys are all of class Key.
template <class Key>
class TXLSTypedKeyList : public TXLSObjectKeyList {
public:
    using TXLSObjectKeyList::TXLSObjectKeyList;
    const Key& Get(int32_t index) const { return static_cast<const Key&>(GetKey(index)); }
    const Key& At(int32_t position) const { return static_cast<const Key&>(KeyAt(position)); }
    const Key& Default() const { return static_cast<const Key&>(DefaultKey()); }

protected:
    // The common form of every derive: `change` edits a copy of the entry at
    // `index`; an edit that leaves it equal returns `index` without storing.
    template <class Change>
    int32_t Derive(int32_t index, Change&& change) {
        const Key& current = Get(index);
        Key copy(current);
        change(copy);
        if (copy.Equals(&current)) return index;
        return AddKey(index, std::make_unique<Key>(std::move(copy)));
    }
};

}  // namespace xls
