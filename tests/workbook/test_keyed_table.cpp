/*
 * Tests TXLSObjectKeyList, a table of THashtableKey objects with fixed built-in positions, a base
 * that shifts indexes, and a default key read outside the filled range. Entries past the built-ins
 * carry reference counts; the table tracks how many are in use and gives equal keys one index.
 * NumberKey sends keys into three hash buckets so that most lookups run through collisions.
 */
#include <gtest/gtest.h>

#include <memory>

#include "workbook/keyed_table.h"

namespace xls {
namespace {

// A key holding one number; `tag` is not compared, so that a test can tell
// two equal key objects apart.
class NumberKey final : public THashtableKey {
public:
    explicit NumberKey(int value, int tag = 0) : value(value), tag(tag) {}
    std::unique_ptr<THashtableKey> Clone() const override { return std::make_unique<NumberKey>(*this); }
    // Negative values hash too: -1 % 3 is -1, which the cast turns into 0xFFFFFFFF.
    std::uint32_t HashCode() const override {
        return static_cast<std::uint32_t>(value % 3);
    }  // many collisions
    // The dynamic_cast makes a key of any other type unequal instead of misreading it.
    bool Equals(const THashtableKey* other) const override {
        const auto* k = dynamic_cast<const NumberKey*>(other);
        return k != nullptr && k->value == value;
    }
    int value;
    int tag;
};

// ValueAt and TagAt cast every stored key to NumberKey, which holds as long as a test stores only
// NumberKey objects, the default key included.
std::unique_ptr<THashtableKey> Key(int value, int tag = 0) { return std::make_unique<NumberKey>(value, tag); }
int ValueAt(const TXLSObjectKeyList& t, int32_t index) {
    return static_cast<const NumberKey&>(t.GetKey(index)).value;
}
int TagAt(const TXLSObjectKeyList& t, int32_t index) {
    return static_cast<const NumberKey&>(t.GetKey(index)).tag;
}

// Two built-in positions (10 and 11), like the font and fill tables.
class KeyedTableTest : public ::testing::Test {
protected:
    // Two built-in positions, base 0 and default key -1; PutKey fills the built-ins with 10 and
    // 11.
    KeyedTableTest() : table(2, 0, Key(-1)) {
        table.PutKey(0, Key(10));
        table.PutKey(1, Key(11));
    }
    TXLSObjectKeyList table;
};

// Index 2 is past the last entry and -1 is before the first, so both read the default key; counts
// and output numbers out there read as zero.
TEST_F(KeyedTableTest, OutsideIndexesReadAsTheDefaultKey) {
    EXPECT_EQ(ValueAt(table, 0), 10);
    EXPECT_EQ(ValueAt(table, 2), -1);
    EXPECT_EQ(ValueAt(table, -1), -1);
    EXPECT_EQ(table.OutputNumber(5), 0);
    EXPECT_EQ(table.RefCount(5), 0);
    EXPECT_FALSE(table.InUse(5));
}

TEST_F(KeyedTableTest, AddKeyAppendsThenFindsAndMovesTheReference) {
    const int32_t a = table.AddKey(0, Key(20));
    EXPECT_EQ(a, 2);
    EXPECT_EQ(table.RefCount(2), 1);
    EXPECT_EQ(table.UsedCount(), 1);

    // An equal key from elsewhere finds it and takes one more reference.
    EXPECT_EQ(table.AddKey(1, Key(20)), 2);
    EXPECT_EQ(table.RefCount(2), 2);
    EXPECT_EQ(table.Count(), 3);

    // From a counted entry the reference moves.
    const int32_t b = table.AddKey(2, Key(23));  // same hash bucket as 20
    EXPECT_EQ(b, 3);
    EXPECT_EQ(table.RefCount(2), 1);
    EXPECT_EQ(table.RefCount(3), 1);
    EXPECT_EQ(table.AddKey(3, Key(20)), 2);
    EXPECT_EQ(table.RefCount(2), 2);
    EXPECT_EQ(table.RefCount(3), 0);
    EXPECT_EQ(table.UsedCount(), 1);
    EXPECT_FALSE(table.InUse(3));
    EXPECT_TRUE(table.InUse(0));  // built-ins are always in use
}

// Adding a key equal to the one the reference already points at keeps the index and the count;
// adding 11 from position 1 likewise returns the built-in position 1.
TEST_F(KeyedTableTest, AddKeyOfTheSameValueKeepsTheOldIndex) {
    const int32_t a = table.AddKey(0, Key(20));
    EXPECT_EQ(table.AddKey(a, Key(20, 7)), a);
    EXPECT_EQ(table.RefCount(a), 1);
    EXPECT_EQ(TagAt(table, a), 0);  // the given key was dropped
    EXPECT_EQ(table.AddKey(1, Key(11)), 1);
}

TEST_F(KeyedTableTest, UnownedKeysAreClonedWhenStored) {
    const NumberKey probe(30, 5);
    const int32_t a = table.AddKey(0, probe);
    EXPECT_NE(&table.GetKey(a), &probe);
    EXPECT_EQ(TagAt(table, a), 5);
    EXPECT_EQ(table.Find(NumberKey(30)), a);
    EXPECT_EQ(table.Find(NumberKey(31)), -1);
}

// AddRef and Release ignore built-in positions as well as indexes outside the table (99 and -3).
TEST_F(KeyedTableTest, BuiltInPositionsAreNeverCounted) {
    table.AddRef(0);
    table.Release(1);
    EXPECT_EQ(table.RefCount(0), 0);
    EXPECT_EQ(table.RefCount(1), 0);
    EXPECT_EQ(table.UsedCount(), 0);
    table.AddRef(99);
    table.Release(-3);
    EXPECT_EQ(table.UsedCount(), 0);
}

TEST_F(KeyedTableTest, ManyReferencesAtOnceCountAsMany) {
    const int32_t a = table.AddKey(0, Key(20));
    table.Release(a);
    ASSERT_EQ(table.UsedCount(), 0);
    table.AddRefs(a, 3);  // an unused entry comes back into use
    EXPECT_EQ(table.RefCount(a), 3);
    EXPECT_EQ(table.UsedCount(), 1);
    table.AddRefs(a, 2);
    EXPECT_EQ(table.RefCount(a), 5);
    EXPECT_EQ(table.UsedCount(), 1);
    table.AddRefs(1, 4);  // built-in: not counted
    EXPECT_EQ(table.RefCount(1), 0);
}

// Release stops at zero, so the second call changes nothing; RetargetRef moves one reference from
// its first argument to its second without that check.
TEST_F(KeyedTableTest, ReleaseStopsAtZeroButRetargetDoesNotGuard) {
    const int32_t a = table.AddKey(0, Key(20));
    table.Release(a);
    table.Release(a);
    EXPECT_EQ(table.RefCount(a), 0);
    EXPECT_EQ(table.UsedCount(), 0);

    const int32_t b = table.AddKey(0, Key(21));
    table.RetargetRef(b, a);
    EXPECT_EQ(table.RefCount(b), 0);
    EXPECT_EQ(table.RefCount(a), 1);
    EXPECT_EQ(table.UsedCount(), 1);
    table.RetargetRef(b, 0);  // unguarded: below zero
    EXPECT_EQ(table.RefCount(b), -1);
    EXPECT_EQ(table.UsedCount(), 1);
}

// A key put at a counted position takes a reference there and becomes the one Find returns for its
// value; putting an equal key back at 0 moves the mapping back.
TEST_F(KeyedTableTest, PutKeyMovesTheMappingAndCountsNonFixedPositions) {
    table.PutKey(2, Key(10, 2));
    EXPECT_EQ(table.Find(NumberKey(10)), 2);
    EXPECT_EQ(table.RefCount(2), 1);
    EXPECT_EQ(table.UsedCount(), 1);
    table.PutKey(0, Key(10, 3));
    EXPECT_EQ(table.Find(NumberKey(10)), 0);
    EXPECT_EQ(TagAt(table, 0), 3);
    EXPECT_EQ(table.AddKey(1, Key(10)), 0);
    // Replacing the key the mapping points at hands it to the equal key left.
    table.PutKey(0, Key(12));
    EXPECT_EQ(table.Find(NumberKey(12)), 0);
    EXPECT_EQ(table.Find(NumberKey(10)), 2);
}

TEST_F(KeyedTableTest, OutputNumbersAndReset) {
    const int32_t a = table.AddKey(0, Key(20));
    table.SetOutputNumber(a, 3);
    EXPECT_EQ(table.OutputNumber(a), 3);
    table.ResetReferences();
    EXPECT_EQ(table.RefCount(a), 0);
    EXPECT_EQ(table.UsedCount(), 0);
}

// With no built-ins and source index -1, the 1000 keys get indexes 0 to 999 in turn, spread over
// only three hash buckets.
TEST(KeyedTable, ManyEntriesStayFindable) {
    TXLSObjectKeyList table(0, 0, Key(-1));
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(table.AddKey(-1, Key(i)), i);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(table.Find(NumberKey(i)), i);
    EXPECT_EQ(table.UsedCount(), 1000);
}

// The base is 5: PutKey(0) is read back at index 5, and the key added as index 6 has its count
// read at position 1.
TEST(KeyedTable, BaseShiftsIndexes) {
    TXLSObjectKeyList table(1, 5, Key(-1));
    table.PutKey(0, Key(1));
    EXPECT_EQ(ValueAt(table, 5), 1);
    EXPECT_EQ(ValueAt(table, 0), -1);
    EXPECT_EQ(table.AddKey(5, Key(2)), 6);
    EXPECT_EQ(table.RefCount(1), 1);
}

}  // namespace
}  // namespace xls
