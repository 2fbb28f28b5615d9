// The small lists inside world nodes behave as vectors do: across the step from inside the
// node to a heap block, and when an entry of the list itself is appended as it grows.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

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

} // namespace
