// The shared tree walks: every node of a deep and wide model, in pre-order, and
// the stop rule.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GAMES/Rulo2/world/CFrameNode.h"
#include "GAMES/Rulo2/world/CMeshNode.h"
#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/WorldRays.h"
#include "GAMES/Rulo2/world/WorldTreeWalk.h"

namespace {

// A chain of `depth` frames, each with `width` meshes beside the next frame.
// A walk with a small fixed stack loses the meshes below a few hundred levels.
void BuildChain(CModelNode* parent, int depth, int width, std::vector<CMeshNode*>& meshes)
{
    for (int level = 0; level < depth; ++level) {
        for (int i = 0; i < width; ++i) {
            auto* mesh = new CMeshNode(("m" + std::to_string(level) + "." + std::to_string(i)).c_str());
            parent->AddChild(mesh);
            meshes.push_back(mesh);
        }
        auto* frame = new CFrameNode("f");
        parent->AddChild(frame);
        parent = frame;
    }
}

TEST(TreeWalk, EveryMeshOfADeepAndWideModelIsVisitedInOrder)
{
    CRootNode root;
    std::vector<CMeshNode*> meshes;
    BuildChain(&root, 600, 3, meshes);
    std::vector<CMeshNode*> seen;
    ForEachMesh(&root, [&](CMeshNode* mesh) { seen.push_back(mesh); });
    EXPECT_EQ(seen, meshes);

    seen.clear();
    WalkMeshTree(&root, [&](CMeshNode* mesh) { seen.push_back(mesh); });
    EXPECT_EQ(seen.size(), meshes.size());
}

TEST(TreeWalk, AVisitReturningFalseStopsTheWholeWalk)
{
    CRootNode root;
    std::vector<CMeshNode*> meshes;
    BuildChain(&root, 10, 2, meshes);
    int visited = 0;
    EXPECT_FALSE(WalkMeshTree(&root, [&](CMeshNode* mesh) {
        ++visited;
        return mesh != meshes[7];
    }));
    EXPECT_EQ(visited, 8);

    // The model list: entries, their sub-entries, then their later siblings.
    CModelEntry list;
    auto entry = [](const char* name) {
        auto* e = new CModelEntry();
        e->SetName(name);
        return e;
    };
    CModelEntry* a = entry("a");
    list.AddChild(a);
    a->AddChild(entry("a1"));
    list.AddChild(entry("b"));
    std::string order;
    EXPECT_TRUE(
        WalkModelList(list.FirstEntry(), [&](CModelEntry* e) { order += std::string(e->GetName()) + " "; }));
    EXPECT_EQ(order, "a a1 b ");
}

} // namespace

#include "GAMES/Rulo2/editor/terrain/CTerrainRules.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/WorldWalkers.h"

namespace {

// A terrain's group holds the whole terrain: before its first build the extent it will have,
// afterwards the sphere stored with the build, so that the group is not culled while a part
// of the terrain far from its middle is in view.
TEST(TreeWalk, ATerrainsGroupBoundsHoldTheWholeTerrain)
{
    CWorldObject root("root");
    auto* group = new CWorldObject("Hill");
    root.AddChild(group);
    auto* terrain = new CWorldObject("Hill");
    terrain->objectKind = CWorldObject::KIND_GENERATOR;
    auto* rules = new CTerrainRules();
    rules->width = 200.0f;
    rules->depth = 100.0f;
    rules->maxHeight = 10.0f;
    terrain->reference = rules;
    terrain->position = CVector(50, 0, 0);
    group->AddChild(terrain);

    CVector min(100000, 100000, 100000), max(-100000, -100000, -100000);
    WorldWalk::ComputeBounds(&root, min, max);
    EXPECT_FLOAT_EQ(min.x, -50.0f);
    EXPECT_FLOAT_EQ(max.x, 150.0f);
    EXPECT_FLOAT_EQ(min.z, -50.0f);
    // The culling sphere holds every corner of the box: half its diagonal.
    EXPECT_FLOAT_EQ(group->angle2, 0.5f * std::sqrt(200.0f * 200.0f + 100.0f * 100.0f + 10.0f * 10.0f));

    rules->boundsCentre[1] = 5.0f;
    rules->boundsRadius = 112.0f;
    min = CVector(100000, 100000, 100000);
    max = CVector(-100000, -100000, -100000);
    WorldWalk::ComputeBounds(&root, min, max);
    EXPECT_FLOAT_EQ(min.x, 50.0f - 112.0f);
    EXPECT_FLOAT_EQ(max.y, 5.0f + 112.0f);
    EXPECT_FLOAT_EQ(group->angle2, 112.0f * std::sqrt(3.0f));
    EXPECT_FLOAT_EQ(group->position.x, 50.0f);
}

// Three planks 2 long laid end to end along x and turned a quarter together, so that they run
// along z from -3 to 3: the group's box is made of their turned (and scaled) corners, so that
// its culling sphere reaches the planks' ends and its picking sphere holds their corners.
TEST(TreeWalk, AGroupOfTurnedPiecesHoldsTheirEnds)
{
    CWorldObject root("root");
    auto* group = new CWorldObject("Steg");
    root.AddChild(group);
    CModelEntry entry;
    entry.model = new CRootNode();
    entry.model->boundsMin = CVector(-1, 0, -0.1f);
    entry.model->boundsMax = CVector(1, 0.2f, 0.1f);
    for (float z : {-2.0f, 0.0f, 2.0f}) {
        auto* plank = new CWorldObject("Balken");
        plank->objectKind = CWorldObject::KIND_MODEL;
        plank->reference = &entry;
        plank->position = CVector(0, 0, z);
        plank->angle = 1.5707964f;
        group->AddChild(plank);
    }
    CVector min(100000, 100000, 100000), max(-100000, -100000, -100000);
    WorldWalk::ComputeBounds(&root, min, max);
    EXPECT_NEAR(min.z, -3.0f, 1e-4f);
    EXPECT_NEAR(max.z, 3.0f, 1e-4f);
    EXPECT_NEAR(max.x, 0.1f, 1e-4f);
    const CVector end(0.1f, 0.2f, 3.0f);
    EXPECT_GE(group->angle2 + 1e-4f, 3.0f) << "the culling sphere reaches the planks' ends";
    EXPECT_GE(group->angle, (end - group->position).length()) << "the picking sphere holds their corners";

    // Drawn twice the size, the box grows with the planks.
    for (CWorldObject* n = group->FirstObject(); n; n = n->NextObject())
        n->scale = 2.0f;
    min = CVector(100000, 100000, 100000);
    max = CVector(-100000, -100000, -100000);
    WorldWalk::ComputeBounds(&root, min, max);
    EXPECT_NEAR(max.z, 4.0f, 1e-4f);
    EXPECT_NEAR(max.y, 0.4f, 1e-4f);
    delete entry.model;
    entry.model = nullptr;
}

} // namespace
