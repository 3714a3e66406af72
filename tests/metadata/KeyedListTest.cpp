/*
 * Tests KeyedList, an ordered list whose entries are also looked up by key, with ASCII letters
 * compared without regard to case. When two keys match, find and indexOf return the first entry.
 * The tests also check that lookups stay right after insert, take and move shift entries around.
 */
#include "metadata/KeyedList.h"

#include <gtest/gtest.h>

using meta::KeyedList;

namespace {

struct Item {
    int id;
};

// A list of items 1.. under the given keys, in order.
KeyedList<std::unique_ptr<Item>> listOf(std::initializer_list<const char16_t *> keys)
{
    KeyedList<std::unique_ptr<Item>> list;
    int id = 0;
    for (const char16_t *key : keys)
        list.add(key, std::make_unique<Item>(Item{++id}));
    return list;
}

std::vector<int> ids(const KeyedList<std::unique_ptr<Item>> &list)
{
    std::vector<int> result;
    for (const auto &item : list)
        result.push_back(item->id);
    return result;
}

TEST(KeyedList, KeepsOrderFindsFirstEntryUnderAnyCase)
{
    const auto list = listOf({u"A01", u"b02", u"a01"});
    EXPECT_EQ(ids(list), std::vector<int>({1, 2, 3}));
    // "A01" and "a01" are both stored; a lookup under either spelling returns the earlier entry.
    EXPECT_EQ(list.find(u"a01"), list.at(0));
    EXPECT_EQ(list.find(u"B02")->id, 2);
    EXPECT_EQ(list.indexOf(u"A01"), 0);
    EXPECT_EQ(list.find(u"A03"), nullptr);
    EXPECT_EQ(list.indexOf(u"A03"), -1);
}

TEST(KeyedList, FoldsOnlyAsciiLetters)
{
    KeyedList<Item *> index;
    Item item{1};
    // 'Z' and 'z' match, but 'é' and 'É' are not folded, so the second lookup fails.
    index.add(u"Z_9é", &item);
    EXPECT_EQ(index.find(u"z_9é"), &item);
    EXPECT_EQ(index.find(u"z_9É"), nullptr);
}

TEST(KeyedList, LookupsFollowInsertTakeAndMove)
{
    const struct {
        const char *change;
        void (*apply)(KeyedList<std::unique_ptr<Item>> &);
        std::vector<int> order;
        int foundUnderA; // id found under "a"
    } cases[] = {
        {"insert in front", [](auto &l) { l.insert(0, u"A", std::make_unique<Item>(Item{9})); }, {9, 1, 2, 3}, 9},
        {"insert at end", [](auto &l) { l.insert(3, u"A", std::make_unique<Item>(Item{9})); }, {1, 2, 3, 9}, 1},
        {"take first", [](auto &l) { EXPECT_EQ(l.take(0)->id, 1); }, {2, 3}, 3},
        {"take last", [](auto &l) { EXPECT_EQ(l.take(2)->id, 3); }, {1, 2}, 1},
        {"move forward", [](auto &l) { l.move(0, 2); }, {2, 3, 1}, 3},
        {"move back", [](auto &l) { l.move(2, 0); }, {3, 1, 2}, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.change);
        auto list = listOf({u"a", u"b", u"A"});
        c.apply(list);
        EXPECT_EQ(ids(list), c.order);
        EXPECT_EQ(list.find(u"a")->id, c.foundUnderA);
        // Wherever b ends up, indexOf must report its new position.
        EXPECT_EQ(list.at(list.indexOf(u"B"))->id, 2);
    }
}

} // namespace
