// Snap points with their snapper shift, and the game passes over the world tree.
#include "tests/world/ServicesFixture.h"

#include <cmath>

#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CTaskList.h"
#include "GAMES/Rulo2/behaviour/TaskTypeTable.h"
#include "GAMES/Rulo2/world/CFrameNode.h"
#include "GAMES/Rulo2/world/ChunkFile.h"
#include "GAMES/Rulo2/world/GamePasses.h"
#include "GAMES/Rulo2/world/ObjectStates.h"
#include "GAMES/Rulo2/world/SnapPoints.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"

namespace {

// A prepared model with a mesh and locators at the given places.
CRootNode* LocatorModel(const std::vector<std::pair<const char*, CVector>>& locators)
{
    // The mesh is added first. Each locator sits under its own frame, whose entries 12 to 14 hold
    // the place. Prepare runs only after all children exist.
    auto* root = new CRootNode();
    root->AddChild(TriangleMesh("body"));
    for (const auto& [name, p] : locators) {
        auto* frame = new CFrameNode("place");
        frame->localMatrix[12] = p.x;
        frame->localMatrix[13] = p.y;
        frame->localMatrix[14] = p.z;
        frame->AddChild(new CLocatorNode(name));
        root->AddChild(frame);
    }
    root->Prepare();
    return root;
}

// A per-component tolerance of 1e-5 absorbs rounding from the matrix products.
void ExpectNear(const CVector& a, const CVector& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5);
    EXPECT_NEAR(a.y, b.y, 1e-5);
    EXPECT_NEAR(a.z, b.z, 1e-5);
}

using SnapTest = WorldServicesTest;

} // namespace

TEST_F(SnapTest, CacheHoldsSnapperPointsFirstInWorldSpaceAndAnswersTheNearest)
{
    // a's cache holds both locators (capacity 2) with the snapper one first; snapCount counts only
    // that one.
    CRootNode* model = LocatorModel({{"lamp", {0, 1, 0}}, {"snapperEdge", {0.5f, 0, 0}}});
    CModelEntry* entry = AddEntry("wall", model);
    CWorldObject* a = Place(WorldRoot, "a", CWorldObject::KIND_MODEL, entry);
    a->position = CVector(2, 0, 0);
    // A quarter turn maps local (x,y,z) to (z,y,-x) before the position is added. For example, an
    // edge left at (0.5,0,0) would land at (2,0,-0.5).
    a->angle = float(M_PI / 2);
    CWorldObject* b = Place(WorldRoot, "b", CWorldObject::KIND_MODEL, entry);
    b->selected = 1;
    // false restricts offers to selected nodes, yet the unselected a still gets its cache filled.
    UpdateSnapPointsTree(WorldRoot, false);
    ASSERT_EQ(a->Extras().snapCapacity, 2);
    ASSERT_EQ(a->Extras().snapCount, 1);
    // The root re-centres its model, so the locator moves with it.
    CVector edge(0.5f, 0, 0);
    edge.transform(model->localMatrix);
    ExpectNear(a->Extras().snapPoints[0], CVector(2 + edge.z, edge.y, -edge.x));

    int32_t count = 0;
    CountSnapPoints(WorldRoot, count, false);
    EXPECT_EQ(count, 1) << "only the selected node offers its points";
    // The buffer is sized from the count, and index advances once for each point written.
    std::vector<CVector> offered(static_cast<size_t>(count));
    int32_t index = 0;
    CollectSnapPoints(WorldRoot, offered.data(), index, false);
    ASSERT_EQ(index, 1);

    // best starts at 100 as the search limit and comes back as the found distance. delta comes
    // back as the target point minus the offered point.
    VisibleObjects = {{a, model}, {b, model}};
    float best = 100.0f;
    CVector delta;
    FindNearestSnapDelta(offered.data(), 1, best, delta);
    // The nearest of a's two points (b is selected and never snaps to itself).
    float nearest = 100.0f;
    CVector expected;
    // Brute-force nearest over all of a's points, lamp included, to compare with the search
    // result.
    for (const CVector& p : a->Extras().snapPoints)
        if ((p - offered[0]).length() < nearest) {
            nearest = (p - offered[0]).length();
            expected = p - offered[0];
        }
    EXPECT_FLOAT_EQ(best, nearest);
    ExpectNear(delta, expected);
}

TEST_F(SnapTest, NothingSelectedOffersNothingAndOtherKindsHaveNoPoints)
{
    CRootNode* model = LocatorModel({{"snapperA", {0, 0, 0}}});
    Place(WorldRoot, "a", CWorldObject::KIND_MODEL, AddEntry("m", model));
    CWorldObject* light = Place(WorldRoot, "l", CWorldObject::KIND_LIGHT, nullptr);
    light->MakeLight();
    CVector out[4];
    // Starting at 2 shows that points are appended from the given index. With false, nothing is
    // selected, so nothing is added. With true, a's one snapper point is added and the light adds
    // none.
    int32_t index = 2;
    CollectSnapPoints(WorldRoot, out, index, false);
    EXPECT_EQ(index, 2);
    CollectSnapPoints(WorldRoot, out, index, true);
    EXPECT_EQ(index, 3);
    // A light has no snap model and keeps an empty cache.
    EXPECT_EQ(SnapModelOf(light), nullptr);
    EXPECT_TRUE(light->Extras().snapPoints.empty());
}

TEST_F(SnapTest, DrawStatisticsCountVisibleModelsAndShadowTextures)
{
    CRootNode* model = LocatorModel({});
    CWorldObject* group = Place(WorldRoot, "g", CWorldObject::KIND_GROUP, nullptr);
    CWorldObject* a = Place(group, "a", CWorldObject::KIND_MODEL, AddEntry("m", model));
    // The 8 by 4 shadow texture counts 2 bytes a texel, 64 in all.
    a->shadowTexture = new SShadowTexture;
    a->shadowTexture->width = 8;
    a->shadowTexture->height = 4;
    Place(group, "b", CWorldObject::KIND_MODEL, a->reference);
    // WorldRoot itself has no visibility set. From group, only a (VIS_CLIPPED) counts; b, which
    // shares its model, does not.
    SetVisibility(group, VIS_INSIDE);
    SetVisibility(a, VIS_CLIPPED);
    uint32_t triangles = 0, vertices = 0, third = 7, bytes = 0;
    GatherDrawStatistics(WorldRoot, triangles, vertices, third, bytes);
    EXPECT_EQ(triangles, 0u) << "the hidden root hides everything below";
    GatherDrawStatistics(group, triangles, vertices, third, bytes);
    EXPECT_EQ(triangles, model->triangleCount) << "only the visible one of the two";
    EXPECT_EQ(vertices, model->vertexCount);
    EXPECT_EQ(bytes, 8u * 4u * 2u);
    // No node here touches third, so it keeps its starting 7.
    EXPECT_EQ(third, 7u);
}

TEST_F(SnapTest, CacheIsRebuiltWhenTheModelGainsLocators)
{
    CRootNode* model = LocatorModel({{"snapperA", {0, 0, 0}}});
    CWorldObject* a = Place(WorldRoot, "a", CWorldObject::KIND_MODEL, AddEntry("m", model));
    UpdateSnapPoints(a);
    EXPECT_EQ(a->Extras().snapPoints.size(), 1u);
    // A second snapper locator is added and the model is prepared again.
    auto* frame = new CFrameNode("more");
    frame->AddChild(new CLocatorNode("snapperB"));
    model->AddChild(frame);
    model->Prepare();
    int32_t count = 0;
    // Counting reads the cached points, which still number one.
    CountSnapPoints(WorldRoot, count, true);
    EXPECT_EQ(count, 1) << "counting does not refresh";
    // Refreshing by model rebuilds the cache of each node showing it. Both points are snappers, so
    // snapCount becomes 2.
    UpdateSnapPointsOfModel(WorldRoot, model);
    EXPECT_EQ(a->Extras().snapPoints.size(), 2u);
    EXPECT_EQ(a->Extras().snapCount, 2);
}

TEST_F(SnapTest, CharacterModelIsShiftedOntoItsSnapperAndRegistered)
{
    // The snapperShape locator is off the origin; preparing characters must shift the model so
    // that it lands at 0,0,0.
    CRootNode* model = LocatorModel({{"snapperShape", {0.25f, -0.5f, 0.1f}}});
    CObjectNode* def = AddDefinition("Guard", AddEntry("guard", model), 4);
    // A STAND state showing the same entry is what the animation must be set to.
    def->AddState("STAND")->modelEntry = def->firstState->modelEntry;
    CWorldObject* guard = Place(WorldRoot, "guard", CWorldObject::KIND_OBJECT, def);
    guard->objectLogic = new CObjectLogic;
    guard->objectLogic->worldNode = guard;
    // A minimum level of 3 against BurglaryLevel 2 must leave the guard registered but carrying
    // flag 4.
    def->objectLogic->ownKindData->minBurglaryLevel = 3;
    guard->angle = 1.0f;
    // Kind 9 with no model entry; it must end up in CarList.
    CWorldObject* car = Place(WorldRoot, "car", CWorldObject::KIND_OBJECT, AddDefinition("Car", nullptr, 9));
    car->objectLogic = new CObjectLogic;
    car->objectLogic->worldNode = car;
    BurglaryLevel = 2;

    PrepareCharacters(WorldRoot);
    CVector p;
    ASSERT_TRUE(model->GetPositionByPath("snapperShape", &p, CMatrix::Identity, kRestTime));
    ExpectNear(p, CVector(0, 0, 0));
    // The drawn mesh (posed directly under the root) moves with the shift, so it
    // stays where the shifted bounds say.
    auto* body = static_cast<CMeshNode*>(model->GetFirstChild());
    // The mesh's world translation must equal the root's shifted translation.
    ExpectNear(CVector(body->worldMatrix[12], body->worldMatrix[13], body->worldMatrix[14]),
               CVector(model->localMatrix[12], model->localMatrix[13], model->localMatrix[14]));
    EXPECT_EQ(guard->angle, 0.0f) << "back to the start angle";
    EXPECT_EQ(guard->objectLogic->animation, def->FindState("STAND"));
    ASSERT_EQ(ActiveCharacters.size(), 1u);
    EXPECT_EQ(guard->flags & 4, 4) << "registered but hidden below its burglary level";
    EXPECT_EQ(CarList, std::vector<CWorldObject*>{car});

    // In planning, only characters whose objectId is in ChosenCharacterIds register.
    // ActiveCharacters is cleared so each pass counts afresh. Level 3 meets the minimum, so once
    // the guard is chosen, flag 4 clears.
    GamePhase = PHASE_PLANNING;
    BurglaryLevel = 3;
    ActiveCharacters.clear();
    PrepareCharacters(WorldRoot);
    EXPECT_TRUE(ActiveCharacters.empty()) << "not chosen for the plan";
    EXPECT_EQ(guard->flags & 4, 4);
    ChosenCharacterIds.push_back(guard->objectLogic->objectId = 17);
    PrepareCharacters(WorldRoot);
    EXPECT_EQ(ActiveCharacters.size(), 1u);
    EXPECT_EQ(guard->flags & 4, 0);
}

TEST_F(SnapTest, ModelInCharacterFolderIsShiftedOnlyInTheEditor)
{
    auto* folder = new CNode("CHARACTERS");
    ModelsTree->AddChild(folder);
    struct Case
    {
        CNode* group;
        uint8_t gameMode;
        bool shifted;
    } cases[] = {{folder, 0, true}, {folder, 1, false}, {ModelsTree, 0, false}, {nullptr, 0, false}};
    // Only an entry in the CHARACTERS folder, with GameModeFlag 0, is shifted so that
    // snapperShape's y of -0.5 becomes 0. The saved flag is put back after the loop.
    const uint8_t mode = GameModeFlag;
    for (const Case& c : cases) {
        CRootNode* model = LocatorModel({{"snapperShape", {0, -0.5f, 0}}});
        CModelEntry* entry = AddEntry("figure", model);
        entry->group = c.group;
        GameModeFlag = c.gameMode;
        ClassifyModelEntry(entry);
        CVector p;
        model->GetPositionByPath("snapperShape", &p, CMatrix::Identity, kRestTime);
        EXPECT_EQ(std::fabs(p.y) < 1e-5, c.shifted);
    }
    GameModeFlag = mode;
}

TEST_F(SnapTest, StartResetAndSavePassesSetFlagsTransformsAndLightColours)
{
    CModelEntry* entry = AddEntry("chair", LocatorModel({}));
    CWorldObject* near = Place(WorldRoot, "near", CWorldObject::KIND_MODEL, entry);
    CWorldObject* far = Place(WorldRoot, "far", CWorldObject::KIND_MODEL, entry);
    far->position = CVector(3, 0, 0);
    // Each light sits at (x,0,0) with diffuse (red, 0.5, 1.0).
    auto light = [&](const char* name, float x, float red) {
        CWorldObject* n = Place(WorldRoot, name, CWorldObject::KIND_LIGHT, nullptr);
        SWorldLight* l = n->MakeLight();
        l->light.dvPosition = {x, 0, 0};
        l->light.dcvDiffuse = {red, 0.5f, 1.0f, 1.0f};
    };
    CWorldObject* lit = Place(WorldRoot, "lit", CWorldObject::KIND_MODEL, entry);
    lit->position = CVector(10, 0, 0);
    light("l1", 0.4f, 0.2f);
    light("l2", -0.2f, 1.0f);
    light("l3", 3.6f, 0.0f);
    light("l4", 10.1f, 1.6f);
    CollectLights(WorldRoot);
    ASSERT_EQ(LightNodes.size(), 4u);
    ComputeLightColours(WorldRoot);
    // near: l2 at 0.2 beats l1 at 0.4, and red 1.0, green 0.5, blue 1.0 pack to 0xFF7FFF. far: l3
    // is 0.6 away, giving -1. lit: l4 is 0.1 away, and its red 1.6 is held at 0xFF.
    EXPECT_EQ(near->lightColour, 0xFF7FFF) << "the nearer of two lights wins";
    EXPECT_EQ(far->lightColour, -1) << "a light 0.6 away is too far";
    EXPECT_EQ(lit->lightColour, 0xFF7FFF) << "a red above white stays full";

    near->angle = 0.5f;
    near->angle2 = 0.25f;
    near->flags = 0x0F;
    // The start position and angle are saved before the changes below, which the restore then
    // undoes.
    SaveStartTransforms(WorldRoot);
    near->position = CVector(9, 9, 9);
    near->angle = 2.0f;
    near->angle2 = 1.0f;
    RestoreTransforms(WorldRoot);
    ExpectNear(near->position, CVector(0, 0, 0));
    EXPECT_EQ(near->angle, 0.5f);
    EXPECT_EQ(near->angle2, 1.0f) << "angle2 is not saved";
    ClearRuntimeFlags(WorldRoot);
    EXPECT_EQ(near->flags, 0x05) << "bits 1 and 3 cleared at reset";

    CObjectNode* def = AddDefinition("Safe", entry, 3);
    // safe is placed under the model node near, so the logic passes must walk into children of
    // models.
    CWorldObject* safe = Place(near, "safe", CWorldObject::KIND_OBJECT, def);
    safe->factor = 0.3f;
    // Creating logic must link the world node, reset factor to 1 and set CurrentCharacter to safe.
    CreateObjectLogic(WorldRoot);
    ASSERT_NE(safe->objectLogic, nullptr);
    EXPECT_EQ(safe->objectLogic->worldNode, safe);
    EXPECT_EQ(safe->factor, 1.0f);
    EXPECT_EQ(CurrentCharacter, safe);
    FlagAllObjectLogic(WorldRoot);
    EXPECT_EQ(safe->objectLogic->recordable, 1);
    safe->objectLogic->recorderId = 4;
    // The table is indexed by recorderId: id 4 gives 5 slots, with slot 0 null.
    RegisterObjectLogicNumbers(WorldRoot);
    ASSERT_EQ(ObjectLogicTable.size(), 5u);
    EXPECT_EQ(ObjectLogicTable[0], nullptr);
    EXPECT_EQ(ObjectLogicTable[4], safe);

    def->objectLogic->ownKindData->minBurglaryLevel = 2;
    CurrentCharacter = nullptr;
    // Below minBurglaryLevel an object gets flag 4, and at or above it the flag clears. The one in
    // CurrentCharacter is the exception: it is never flagged.
    SetBurglaryLevel(1);
    EXPECT_EQ(safe->flags & 4, 4);
    SetBurglaryLevel(2);
    EXPECT_EQ(safe->flags & 4, 0);
    // The object the player leads stays shown below its level.
    def->objectLogic->ownKindData->minBurglaryLevel = 3;
    CurrentCharacter = safe;
    SetBurglaryLevel(2);
    EXPECT_EQ(safe->flags & 4, 0);
    CurrentCharacter = nullptr;
    SetBurglaryLevel(2);
    EXPECT_EQ(safe->flags & 4, 4);

    CChunkWriter writer;
    // The section starts with the id TREE and ends with END followed by four more bytes, so the
    // 16-byte minimum is checked first.
    ASSERT_TRUE(WriteTreeSection(WorldRoot, writer));
    const std::vector<uint8_t>& bytes = writer.Data();
    ASSERT_GE(bytes.size(), 16u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "TREE");
    EXPECT_EQ(std::string(bytes.end() - 8, bytes.end() - 4), "END ");
}

TEST_F(SnapTest, SaveKeepsFlagBitsOneToThreeThatTheGameSet)
{
    CObjectNode* def = AddDefinition("Safe", nullptr, 3);
    def->objectLogic->ownKindData->minBurglaryLevel = 2;
    CWorldObject* safe = Place(WorldRoot, "safe", CWorldObject::KIND_OBJECT, def);
    safe->flags = 0x01; // hidden in the editor: never the game's business
    CreateObjectLogic(WorldRoot);
    // Ids are resolved before numbering, and the nonzero recorderId is asserted next.
    WorldRoot->ResolveObjectIds();
    RegisterObjectLogicNumbers(WorldRoot);
    ASSERT_NE(safe->objectLogic->recorderId, 0);
    CurrentCharacter = nullptr;
    SetBurglaryLevel(1); // sets bit 2
    safe->flags |= 0x0A; // bits 1 and 3 set during play
    EXPECT_EQ(safe->flags, 0x0F);

    CChunkWriter saved;
    // The saved chunk records flags 0x0F. The release and reset below lower them to 0x05, and the
    // restore must raise them again.
    ASSERT_TRUE(WriteObjectStates(WorldRoot, saved));
    ReleaseObjectLogicRuntime(WorldRoot);
    EXPECT_EQ(safe->flags, 0x0F) << "the save pass leaves the flags alone";
    ClearRuntimeFlags(WorldRoot);
    EXPECT_EQ(safe->flags, 0x05) << "a reset clears bits 1 and 3";

    CChunkReader data(saved.Data().data(), saved.Data().size());
    SChunkHeader header;
    CChunkReader body;
    ASSERT_EQ(data.NextChunk(header, body), CHUNK_OK);
    ASSERT_TRUE(RestoreObjectState(body));
    EXPECT_EQ(safe->flags, 0x0F) << "bits 1 to 3 come back from the saved game";
}

// In the burglary a gang member runs what the plan recorded for it, from its first item; in
// planning, and for anyone outside the gang, the start list stays.
TEST_F(SnapTest, InTheBurglaryAGangMemberRunsItsPlannedList)
{
    // The definition and both objects carry a one-item task list; ResetPlannedTaskList gives each
    // object a planned list.
    CObjectNode* def = AddDefinition("Burglar", nullptr, KIND_CHARACTER_A);
    def->objectLogic->ownTaskList = std::make_unique<CTaskList>();
    def->objectLogic->ownTaskList->AddTask(std::make_unique<CTaskItem>(0, TASK_HERO));
    CWorldObject* member = Place(WorldRoot, "member", CWorldObject::KIND_OBJECT, def);
    CWorldObject* other = Place(WorldRoot, "other", CWorldObject::KIND_OBJECT, def);
    for (CWorldObject* n : {member, other}) {
        n->objectLogic = new CObjectLogic;
        n->objectLogic->ownTaskList = std::make_unique<CTaskList>();
        n->objectLogic->ownTaskList->AddTask(std::make_unique<CTaskItem>(0, TASK_HERO));
        n->objectLogic->ResetPlannedTaskList();
    }
    // add(1) returns the index of a new record, whose member is set; other stays outside the gang.
    PlanMemberArray.at(PlanMemberArray.add(1))->member = member;
    // CreateObjectLogic runs again in each phase, so the task-list choice follows GamePhase.
    for (int32_t phase : {PHASE_PLANNING, PHASE_BURGLARY}) {
        GamePhase = phase;
        CreateObjectLogic(WorldRoot);
        CObjectLogic& logic = *member->objectLogic;
        CTaskList* plan = logic.GetPlannedTaskList();
        ASSERT_NE(plan, nullptr);
        if (phase == PHASE_BURGLARY) {
            EXPECT_EQ(logic.taskList, plan);
            EXPECT_EQ(logic.currentItem, plan->FirstTask());
        } else {
            EXPECT_EQ(logic.taskList, logic.ownTaskList.get());
            EXPECT_EQ(logic.currentItem, nullptr);
        }
        EXPECT_EQ(other->objectLogic->taskList, other->objectLogic->ownTaskList.get()) << phase;
    }
}

TEST_F(SnapTest, HouseStatisticsAddTheLootOfTheListedHousesOnly)
{
    // Haus_A holds ring on its floor group, and vase, alarm and lamp directly. Haus_B holds a 900
    // item but is not listed.
    CWorldObject* house = Place(WorldRoot, "Haus_A", CWorldObject::KIND_GROUP, nullptr);
    CWorldObject* floor = Place(house, "Stockwerk_1", CWorldObject::KIND_GROUP, nullptr);
    CWorldObject* other = Place(WorldRoot, "Haus_B", CWorldObject::KIND_GROUP, nullptr);
    auto object = [&](CNode* parent, int32_t kind, float value, float weight) {
        CObjectNode* def = AddDefinition("thing", nullptr, kind, weight);
        CWorldObject* n = Place(parent, "thing", CWorldObject::KIND_OBJECT, def);
        n->objectLogic = new CObjectLogic;
        n->objectLogic->worldNode = n;
        // Values slot 1 holds the value and slot 0 (set by AddDefinition) the weight, written only
        // where the kind has enough values.
        if (def->objectLogic->ownKindData->ValueCount() > 1)
            def->objectLogic->ownKindData->Values()[1] = FloatAsWord(value);
        return n;
    };
    CWorldObject* ring = object(floor, 1, 500, 0.01f);
    CWorldObject* vase = object(house, 1, 200, 0.2f);
    CWorldObject* alarm = object(house, 3, 0, 0);
    CWorldObject* lamp = object(house, 3, 0, 0);
    object(other, 1, 900, 1.0f);
    float value = 0, weight = 0;
    // secured is passed in already holding alarm, so alarm does not also land in others.
    std::vector<CWorldObject*> loot, secured{alarm}, others;
    const uint8_t mode = GameModeFlag;
    // GameModeFlag is set to 0 around the call and restored right after.
    GameModeFlag = 0;
    CollectHouseStatistics(WorldRoot, value, weight, &loot, &secured, &others, {house});
    GameModeFlag = mode;
    // 500+200 gives 700. The weights 0.01 and 0.2 add to 0.21 and come back as 21. ring precedes
    // vase because the floor group was placed before vase.
    EXPECT_FLOAT_EQ(value, 700.0f);
    EXPECT_FLOAT_EQ(weight, 21.0f);
    EXPECT_EQ(loot, (std::vector<CWorldObject*>{ring, vase})) << "in walk order";
    EXPECT_EQ(others, std::vector<CWorldObject*>{lamp}) << "the alarm is in the second list";
}
