// World objects live in slabs of their own and are reused from one world to the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

#include "GAMES/Rulo2/world/CWorldObject.h"

namespace {

// A node made where another was destroyed starts as fresh as the first one did.
void ExpectFresh(const CWorldObject& n)
{
    EXPECT_EQ(n.objectKind, CWorldObject::KIND_GROUP);
    EXPECT_EQ(n.reference, nullptr);
    EXPECT_EQ(n.objectLogic, nullptr);
    EXPECT_EQ(n.scale, 1.0f);
    EXPECT_EQ(n.lightColour, -1);
    EXPECT_TRUE(n.connections.empty());
    EXPECT_TRUE(n.incoming.empty());
    EXPECT_EQ(n.firstChild, nullptr);
    EXPECT_EQ(n.next, nullptr);
    EXPECT_FALSE(n.HasExtras());
    EXPECT_GT(n.Extras().boundsAMin.x, n.Extras().boundsAMax.x) << "no box yet";
    EXPECT_EQ(n.Extras().groundMap, nullptr);
}

// Worlds made and cleared in turn, one of them made on another thread and cleared on this one:
// no node is handed out twice while it lives, and each starts clean, connections and all.
TEST(WorldObjectMemory, NodesMadeAfterAClearedWorldStartCleanAndNeverShareMemory)
{
    constexpr int kNodes = 700; // more than one slab
    auto makeWorld = [] {
        auto* root = new CWorldObject("root");
        CWorldObject* previous = nullptr;
        for (int i = 0; i < kNodes; ++i) {
            auto* n = new CWorldObject(i % 50 == 0 ? "group" : nullptr);
            n->objectKind = CWorldObject::KIND_MODEL;
            n->scale = 2.0f;
            if (i % 3 == 0)
                n->MakeExtras().antiGround.push_back(root);
            root->AddChild(n);
            if (previous) {
                n->AddConnection(previous, false);
                previous->AddConnection(n, true);
            }
            previous = n;
        }
        return root;
    };
    CWorldObject* fromThread = nullptr;
    std::thread([&] { fromThread = makeWorld(); }).join();
    delete fromThread;
    for (int round = 0; round < 3; ++round) {
        CWorldObject* root = makeWorld();
        std::set<const CWorldObject*> seen{root};
        for (CNode* n = root->firstChild; n; n = n->next)
            EXPECT_TRUE(seen.insert(static_cast<CWorldObject*>(n)).second) << "round " << round;
        EXPECT_EQ(seen.size(), size_t(kNodes + 1));
        // Half the nodes go singly, from the middle of the chain; the rest with the root.
        std::vector<CWorldObject*> odd;
        int i = 0;
        for (CNode* n = root->firstChild; n; n = n->next, ++i)
            if (i % 2)
                odd.push_back(static_cast<CWorldObject*>(n));
        for (CWorldObject* n : odd) {
            n->Remove();
            delete n;
        }
        for (int k = 0; k < kNodes / 2; ++k) {
            auto* n = new CWorldObject;
            ExpectFresh(*n);
            EXPECT_TRUE(seen.count(n) == 0 || std::find(odd.begin(), odd.end(), n) != odd.end());
            delete n;
        }
        delete root;
    }
}

// A crossing that many paths lead to keeps the list of them past its first few
// places: dropping one path, and then the crossing itself, leaves no path
// pointing at it.
TEST(WorldObjectMemory, ACrossingReachedByManyPathsIsLetGoByEachOfThem)
{
    auto* crossing = new CWorldObject("crossing");
    std::vector<CWorldObject*> ways;
    for (int i = 0; i < 11; ++i) {
        ways.push_back(new CWorldObject);
        ways.back()->AddConnection(crossing, false);
        crossing->AddConnection(ways.back(), false);
    }
    ASSERT_EQ(crossing->incoming.size(), 11u);
    ways[3]->RemoveConnection(crossing);
    EXPECT_EQ(crossing->incoming.size(), 10u);
    EXPECT_EQ(std::count(crossing->incoming.begin(), crossing->incoming.end(), ways[3]), 0);
    EXPECT_EQ(std::count(crossing->incoming.begin(), crossing->incoming.end(), ways[10]), 1);
    delete crossing;
    for (CWorldObject* way : ways) {
        EXPECT_TRUE(way->connections.empty());
        EXPECT_TRUE(way->incoming.empty()) << "the crossing's own paths went with it";
        delete way;
    }
}

} // namespace
