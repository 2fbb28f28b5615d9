// The small lists inside world nodes behave as vectors do: across the step from inside the
// node to a heap block, and when an entry of the list itself is appended as it grows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/InlineList.h"
#include "LIBS/System/CVector.h"

namespace {

template <typename List>
void ExpectSame(const List& list, const std::vector<int>& want, int step)
{
    ASSERT_EQ(list.size(), want.size()) << "step " << step;
    EXPECT_EQ(list.empty(), want.empty()) << "step " << step;
    EXPECT_EQ(std::vector<int>(list.begin(), list.end()), want) << "step " << step;
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(list[i], want[i]) << "step " << step << " entry " << i;
}

// One script for both lists: appends past every growth, appends of the list's own first
// and last entries at the moment it must grow, erases from the front, middle and end,
// clears and refills.
template <typename List, typename Erase>
void RunScript(List& list, Erase erase)
{
    std::vector<int> want;
    int step = 0;
    auto push = [&](int v) {
        list.push_back(v);
        want.push_back(v);
        ExpectSame(list, want, ++step);
    };
    for (int v = 1; v <= 3; ++v)
        push(v);
    // Full for the first time: the entry appended lies in the storage being replaced.
    push(list[0]);
    for (int v = 5; v <= 8; ++v)
        push(v);
    push(list[list.size() - 1]);
    for (size_t at : {0, 3, 5}) { // of 9, 8 and 7 entries
        erase(list, at);
        want.erase(want.begin() + long(at));
        ExpectSame(list, want, ++step);
    }
    list.clear();
    want.clear();
    ExpectSame(list, want, ++step);
    for (int v = 40; v < 60; ++v)
        push(v);
}

TEST(CompactLists, InlineListKeepsItsEntriesAcrossTheStepToTheHeap)
{
    CInlineList<int, 3> list;
    RunScript(list, [](CInlineList<int, 3>& l, size_t at) { l.erase(l.begin() + at); });
    list.clear();
    list.reserve(2); // less than it holds inside: no change
    list.push_back(7);
    list.pop_back();
    EXPECT_TRUE(list.empty());
}

TEST(CompactLists, SparseListIsAVectorThatCostsAWordWhileEmpty)
{
    static_assert(sizeof(CSparseList<CVector>) == sizeof(void*));
    CSparseList<int> list;
    EXPECT_EQ(list.data(), nullptr);
    EXPECT_EQ(list.begin(), list.end());
    // Never filled: giving back is harmless.
    list.shrink_to_fit();
    RunScript(list, [](CSparseList<int>& l, size_t at) {
        // The list has no erase of its own: callers keep what they want by copying.
        std::vector<int> kept(l.begin(), l.end());
        kept.erase(kept.begin() + long(at));
        l.clear();
        for (int v : kept)
            l.push_back(v);
    });
    list.shrink_to_fit();
    EXPECT_EQ(list.size(), 20u) << "a filled list keeps its entries";
    list.clear();
    list.shrink_to_fit();
    EXPECT_EQ(list.data(), nullptr);

    CSparseList<CVector> points;
    points.assign(3, CVector(1, 2, 3));
    points.assign(5, points[1]); // the value lies in the list being refilled
    ASSERT_EQ(points.size(), 5u);
    for (const CVector& p : points)
        EXPECT_TRUE(p.x == 1 && p.y == 2 && p.z == 3);
    points = {CVector(4, 5, 6)};
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].z, 6);
    points.assign(0, CVector(0, 0, 0));
    EXPECT_TRUE(points.empty());
}

// A node's connections: past each block size, moved out to a vector and back (as the car path
// search keeps a node's list aside), and given back with the node on another thread.
TEST(CompactLists, ConnectionListsKeepTheirEntriesAsTheyGrowAndMove)
{
    // The number and the distance share a word: the entries stand for linked connections, their
    // targets for addresses that are never followed.
    auto entry = [](int i) {
        SConnection c;
        c.target = reinterpret_cast<CWorldObject*>(uintptr_t(i + 1) * 64);
        c.distance = 1000 * i;
        c.flag = uint8_t(i % 2);
        return c;
    };
    auto numbers = [](const auto& list) {
        std::vector<int> out;
        for (const SConnection& c : list)
            out.push_back(int(reinterpret_cast<uintptr_t>(c.target) / 64) * 1000 + c.distance / 1000 +
                          100 * c.flag);
        return out;
    };
    CConnectionList list;
    std::vector<SConnection> want;
    for (int i = 1; i <= 9; ++i) {
        // Appending the list's own last entry at each growth as well.
        list.push_back(i % 3 == 0 ? list.back() : entry(i));
        want.push_back(i % 3 == 0 ? want.back() : entry(i));
        ASSERT_EQ(numbers(list), numbers(want)) << i;
    }
    list.erase(list.begin() + 4);
    want.erase(want.begin() + 4);
    list.erase(list.begin(), list.begin() + 2);
    want.erase(want.begin(), want.begin() + 2);
    EXPECT_EQ(numbers(list), numbers(want));
    SConnection& fresh = list.emplace_back();
    EXPECT_EQ(fresh.target, nullptr);
    EXPECT_EQ(fresh.targetNumber, 0u);
    list.pop_back();

    std::vector<SConnection> aside = std::move(list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(numbers(aside), numbers(want));
    list = {aside[1]};
    EXPECT_EQ(numbers(list), numbers(std::vector<SConnection>{want[1]}));
    list = aside;
    EXPECT_EQ(numbers(list), numbers(want));
    list.clear();
    list.reserve(3);
    list = {entry(7), entry(8)};
    EXPECT_EQ(numbers(list), numbers(std::vector<SConnection>{entry(7), entry(8)}));

    // Lists of every block size made on one thread and given back on this one; the next ones
    // made here start from those blocks and stay whole.
    std::vector<CConnectionList*> made;
    std::thread([&] {
        for (int n = 1; n <= 6; ++n) {
            auto* l = new CConnectionList;
            for (int i = 0; i < n; ++i)
                l->push_back(entry(i));
            made.push_back(l);
        }
    }).join();
    for (CConnectionList* l : made)
        delete l;
    std::vector<CConnectionList> again(6);
    for (int n = 1; n <= 6; ++n)
        for (int i = 0; i < n; ++i)
            again[size_t(n - 1)].push_back(entry(10 * n + i));
    for (int n = 1; n <= 6; ++n) {
        std::vector<SConnection> expected;
        for (int i = 0; i < n; ++i)
            expected.push_back(entry(10 * n + i));
        EXPECT_EQ(numbers(again[size_t(n - 1)]), numbers(expected)) << n;
    }
}

} // namespace
