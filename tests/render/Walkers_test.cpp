// The world tree walkers: selection, hiding, transforms and group bounds.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/render/HouseWorld.h"

TEST(WorldWalkers, SelectionSkipsHiddenNodesAndGroupsAndSeesLaterSiblings)
{
    HouseWorld w;
    w.wall->flags = 1;
    WorldWalk::SelectAll(WorldRoot);
    EXPECT_TRUE(w.slab1->selected);
    EXPECT_TRUE(w.slab2->selected);
    EXPECT_FALSE(w.wall->selected);
    EXPECT_FALSE(w.house->selected);
    w.house->selected = 1;
    WorldWalk::ClearSelection(WorldRoot);
    EXPECT_FALSE(w.house->selected);
    EXPECT_FALSE(WorldWalk::HasSelection(WorldRoot));

    // A later sibling's subtree counts; an earlier one does not.
    w.slab2->selected = 1;
    EXPECT_TRUE(WorldWalk::HasSelection(w.floor1));
    EXPECT_FALSE(WorldWalk::HasSelection(w.slab1->NextObject()));
    EXPECT_EQ(WorldWalk::FindSelected(WorldRoot), w.slab2);
    EXPECT_EQ(WorldWalk::CountNodes(WorldRoot, true), 1);

    WorldWalk::HideSelected(WorldRoot, true);
    EXPECT_EQ(w.slab2->flags & 1, 1);
    EXPECT_FALSE(w.slab2->selected);
    WorldWalk::UnhideAll(WorldRoot);
    EXPECT_EQ(w.slab2->flags & 1, 0);
    EXPECT_EQ(w.wall->flags & 1, 0);

    w.stairs->selected = 1;
    WorldWalk::DeleteSelected(WorldRoot);
    EXPECT_EQ(w.slab1->next, nullptr);
}

TEST(WorldWalkers, TransformsStartFromTheSavedOnes)
{
    HouseWorld w;
    w.stairs->selected = 1;
    WorldWalk::StoreTransforms(WorldRoot, true);
    WorldWalk::MoveSelectionTo(WorldRoot, CVector(1, 0, 0), true);
    WorldWalk::MoveSelectionTo(WorldRoot, CVector(1, 0, 0), true);
    EXPECT_FLOAT_EQ(w.stairs->position.x, 2.0f);
    EXPECT_FLOAT_EQ(w.slab1->position.x, 0.0f);

    WorldWalk::RotateSelection(WorldRoot, 3.14159265f / 2, 0, CVector(1, 0, 1), true);
    EXPECT_NEAR(w.stairs->position.x, 1.0f, 1e-5f);
    EXPECT_NEAR(w.stairs->angle, 3.14159265f / 2, 1e-6f);

    for (int i = 0; i < 50; ++i) {
        WorldWalk::RandomRotate(WorldRoot, true);
        const float quarter = w.stairs->angle / (3.14159265f / 2);
        EXPECT_NEAR(quarter, std::round(quarter), 1e-5f);
        EXPECT_GE(quarter, -1e-5f);
        EXPECT_LE(quarter, 3.0f + 1e-5f);
    }
    CVector sum(0, 0, 0);
    int32_t count = 0;
    WorldWalk::SumPositions(WorldRoot, sum, count, false);
    EXPECT_EQ(count, 4);
}

TEST(WorldWalkers, GroupBoundsAndEmptyTrees)
{
    HouseWorld w;
    ClearWorld();
    CVector min(100000, 100000, 100000), max(-100000, -100000, -100000);
    WorldWalk::ComputeBounds(WorldRoot->FirstObject(), min, max);
    EXPECT_EQ(min.x, 100000.0f);
    EXPECT_EQ(max.z, -100000.0f);

    // Children spanning a 2 x 2 x 8 box.
    CModelEntry* unit = MakeEntry("Einheit", MakeBoxModel("Einheit", 2, 2, 2, 1, 1, 1));
    CWorldObject* group = AddGroup(WorldRoot, "g");
    AddModel(group, "a", unit, CVector(0, 0, 0));
    AddModel(group, "b", unit, CVector(0, 0, 6));
    CWorldObject* empty = AddGroup(WorldRoot, "leer");
    WorldWalk::ComputeBounds(WorldRoot, min, max);
    // Both the pick and the culling sphere hold every corner of the box: half its diagonal.
    EXPECT_NEAR(group->angle2, std::sqrt(2 * 2 + 2 * 2 + 8 * 8) / 2.0f, 1e-4f);
    EXPECT_NEAR(group->angle, std::sqrt(2 * 2 + 2 * 2 + 8 * 8) / 2.0f, 1e-4f);
    EXPECT_NEAR(group->position.z, 3.0f, 1e-5f);
    EXPECT_EQ(empty->angle, 0.0f);
    EXPECT_EQ(empty->angle2, 0.0f);
    EXPECT_NEAR(min.z, -1.0f, 1e-5f);
    EXPECT_NEAR(max.z, 7.0f, 1e-5f);
    EXPECT_EQ(WorldWalk::FindByModel(WorldRoot, unit)->GetName(), std::string("a"));
}

TEST(WorldWalkers, CopiesLoseTheTreeShapeAndCopiedTreesKeepTheirShapeAndTheirOwnPaths)
{
    HouseWorld w;
    w.slab1->selected = 1;
    w.wall->selected = 1;
    w.slab1->AddConnection(w.wall, true);
    w.slab1->AddConnection(w.slab2, false);
    WorldRoot->NumberNodes();
    CWorldObject* target = AddGroup(WorldRoot, "Ziel");
    WorldWalk::DuplicateSelected(w.house, target, true, true);
    ASSERT_EQ(target->CountNodes(), 3); // the group and two copies side by side
    CWorldObject* copy = target->FirstObject();
    EXPECT_EQ(copy->reference, w.slab1->reference);
    EXPECT_EQ(copy->NextObject()->position.x, w.wall->position.x);
    EXPECT_EQ(copy->firstChild, nullptr);
    EXPECT_FALSE(w.slab1->selected);

    // The slab and the wall copied together, the stairs standing on the slab: the copies
    // keep the groups' paths, the stairs stay on the slab's copy, and the slab's path to the
    // wall leads to the wall's copy. The path to the upper slab, not copied, stays behind.
    w.stairs->MoveTo(w.slab1);
    auto* clipboard = new CWorldObject("Ablage");
    w.slab1->selected = 1;
    w.wall->selected = 1;
    w.stairs->selected = 1;
    WorldWalk::CopyTree(w.house, clipboard, false, true);
    auto* pasted = static_cast<CWorldObject*>(clipboard->FindByName("slab1"));
    auto* pastedWall = static_cast<CWorldObject*>(clipboard->FindByName("wall"));
    auto* pastedStairs = static_cast<CWorldObject*>(clipboard->FindByName("stairs"));
    ASSERT_NE(pasted, nullptr);
    ASSERT_NE(pastedWall, nullptr);
    ASSERT_NE(pastedStairs, nullptr);
    EXPECT_STREQ(pasted->parent->GetName(), "innen");
    EXPECT_STREQ(pasted->parent->parent->GetName(), "Stockwerk_1");
    EXPECT_EQ(pastedStairs->parent, pasted);
    EXPECT_EQ(pasted->index, w.slab1->index);
    ASSERT_EQ(pasted->connections.size(), 1u);
    EXPECT_EQ(pasted->connections[0].target, pastedWall);
    EXPECT_EQ(pasted->connections[0].flag, 1);
    EXPECT_EQ(pasted->connections[0].distance, w.slab1->connections[0].distance);
    // The copies and the originals go in either order without a path left pointing at either.
    delete clipboard;
    EXPECT_EQ(w.wall->incoming.size(), 1u);
    EXPECT_EQ(w.slab1->connections.size(), 2u);
}

TEST(WorldWalkers, GroupingMovesTheSelectionWithItsContents)
{
    HouseWorld w;
    // A handrail on the stairs and a lamp in the handrail, the lamp selected too; the second
    // floor's slab selected, with a group inside it whose target lies inside the slab.
    CWorldObject* child = AddModel(w.stairs, "handlauf", w.wall->ModelEntry(), CVector(1, 1, 1));
    CWorldObject* lamp = AddModel(child, "lampe", w.wall->ModelEntry(), CVector(1, 2, 1));
    CWorldObject* onSlab = AddGroup(w.slab2, "oben");
    w.stairs->selected = 1;
    w.wall->selected = 1;
    lamp->selected = 1;
    static std::vector<std::string> texts;
    texts.clear();
    CWorldObject* group = WorldWalk::GroupSelected(
        WorldRoot, nullptr, [](CWorldObject*, const char* text) { texts.push_back(text); });
    EXPECT_STREQ(group->GetName(), "New Group");
    EXPECT_EQ(group->parent, WorldRoot);
    EXPECT_EQ(w.stairs->parent, group);
    EXPECT_EQ(w.wall->parent, group);
    EXPECT_EQ(child->parent, w.stairs) << "the stairs' contents go with them";
    EXPECT_EQ(lamp->parent, child) << "a selected node stays inside a moved one";
    EXPECT_EQ(texts, (std::vector<std::string>{"Treppe_gruen", "W_Wand"}));

    WorldWalk::ClearSelection(WorldRoot);
    w.slab2->selected = 1;
    WorldWalk::GroupSelected(WorldRoot, onSlab);
    EXPECT_EQ(w.slab2->parent, w.inside2) << "nothing goes below its own contents";
    EXPECT_EQ(onSlab->parent, w.slab2);
}

// A move, a drag's moves from the stored places and a turn take an object's contents along:
// each content keeps its place on the object, also inside a group below it; a selected
// content moves once.
TEST(WorldWalkers, ContentsGoWithTheirContainer)
{
    HouseWorld w;
    CWorldObject* onStairs = AddModel(w.stairs, "vase", w.wall->ModelEntry(), CVector(1.5f, 1, 1));
    CWorldObject* box = AddGroup(onStairs, "kiste");
    CWorldObject* deep = AddModel(box, "ring", w.wall->ModelEntry(), CVector(1.5f, 1.5f, 1));
    deep->selected = 1;
    w.stairs->selected = 1;
    const CVector stairs = w.stairs->position, vase = onStairs->position, ring = deep->position;
    const CVector slab = w.slab1->position;

    WorldWalk::Move(WorldRoot, 1, 0, 0, true);
    EXPECT_FLOAT_EQ(onStairs->position.x, vase.x + 1);
    EXPECT_FLOAT_EQ(deep->position.x, ring.x + 1);
    EXPECT_FLOAT_EQ(w.slab1->position.x, slab.x) << "the stairs' parent stays";

    WorldWalk::StoreTransforms(WorldRoot, true);
    WorldWalk::MoveSelectionTo(WorldRoot, CVector(0, 0, 2), true);
    WorldWalk::MoveSelectionTo(WorldRoot, CVector(0, 0, 3), true);
    EXPECT_FLOAT_EQ(onStairs->position.z, vase.z + 3);
    EXPECT_FLOAT_EQ(deep->position.z, ring.z + 3);

    // A quarter turn about the stairs: what stood beside them along x now stands along -z.
    WorldWalk::StoreTransforms(WorldRoot, true);
    WorldWalk::RotateSelection(WorldRoot, 3.14159265f / 2, 0, w.stairs->position, true);
    const CVector offset = onStairs->position - w.stairs->position;
    EXPECT_NEAR(offset.x, 0.0f, 1e-5f);
    EXPECT_NEAR(offset.z, -(vase.x - stairs.x), 1e-5f);
    EXPECT_NEAR(onStairs->angle, 3.14159265f / 2, 1e-6f);
    EXPECT_EQ(WorldWalk::CountNodes(WorldRoot, true), 2) << "what is selected is unchanged";
}
