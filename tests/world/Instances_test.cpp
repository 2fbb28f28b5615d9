// Object instances: copies of definitions in the instance table, the gang's
// carried load with its walking speed and the bag mesh shown.
#include "tests/world/ServicesFixture.h"

#include <string>

#include "GAMES/Rulo2/app/GameClock.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/world/CMeshDrawing.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"

namespace {

class InstanceTest : public WorldServicesTest
{
protected:
    void SetUp() override
    {
        WorldServicesTest::SetUp();
        GamePhase = PHASE_PLANNING;
        auto* model = new CRootNode();
        for (const char* name : {"Body", "Bag0", "bag1", "Bag2", "Bag3", "Bag"})
            model->AddChild(TriangleMesh(name));
        CModelEntry* entry = AddEntry("thief", model);
        CObjectNode* character = AddDefinition("Thief", entry, 4);
        member = Place(WorldRoot, "thief", CWorldObject::KIND_OBJECT, character);
        member->objectLogic = new CObjectLogic;
        auto conditions = std::make_unique<CCharacterAState>();
        conditions->strength = 30.0f;
        member->objectLogic->ownConditions = std::move(conditions);
        member->objectLogic->Init(member); // its runtime conditions and path finder
        PlanMemberArray.add(1);
        PlanMemberArray[0].member = member;
        item = AddDefinition("Crowbar", nullptr, 2, 0.1f); // a tool weighing 10
        item->index = 7;
    }

    std::string DrawnMeshes()
    {
        std::string names;
        int32_t count = 0;
        SDrawListEntry* list = DrawListOf(*member->GetShapeRoot(), &count);
        for (int32_t i = 0; i < count; ++i)
            names += std::string(names.empty() ? "" : " ") + list[i].mesh->name;
        return names;
    }
    float Speed() { return member->objectLogic->GetPathfinder()->speedFactor; }

    CWorldObject* member = nullptr;
    CObjectNode* item = nullptr;
};

} // namespace

TEST_F(InstanceTest, LoadOfTenOfThirtyGivesSpeedAndBagVariantTwo)
{
    const int32_t id = CreateObjectInstance(item, member);
    EXPECT_EQ(id, 1);
    ASSERT_EQ(ObjectInstances.size(), 1u);
    CObjectNode* copy = ObjectInstances[0].object;
    EXPECT_NE(copy, item);
    EXPECT_EQ(InstanceObjectType(copy), 7);
    EXPECT_EQ(PlanMemberArray[0].bag[0].item, copy) << "the owner's bag takes the item";
    EXPECT_FLOAT_EQ(PlanMemberArray[0].carriedLoad, 10.0f);
    EXPECT_NEAR(Speed(), 1.0f - (10.0f / 30.0f) * 0.2f, 1e-6);
    EXPECT_EQ(DrawnMeshes(), "Bag2 Body") << "only the chosen bag is drawn";
    EXPECT_EQ(ObjectList->NextDefinition()->NextDefinition(), nullptr)
        << "the copy is not on the object list";
}

TEST_F(InstanceTest, LoadTableCoversEveryVariantAndTheFloor)
{
    struct Case
    {
        float load, capacity, speed;
        int32_t variant;
    } cases[] = {{0, 30, 1.0f, 0},     {9.9f, 30, 0.934f, 1}, {10, 30, 0.9333f, 2},
                 {20, 30, 0.8667f, 3}, {300, 30, 0.1f, 3},    {10, 0, 1.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.load);
        float speed = -1;
        int32_t variant = -1;
        LoadEffects(c.load, c.capacity, &speed, &variant);
        EXPECT_NEAR(speed, c.speed, 1e-3);
        EXPECT_EQ(variant, c.variant);
    }
}

TEST_F(InstanceTest, LootCountsForItsOwnerWithoutTakingABagSlot)
{
    CObjectNode* loot = AddDefinition("Vase", nullptr, 1, 0.15f);
    CreateObjectInstance(loot, member);
    EXPECT_EQ(PlanMemberArray[0].bag[0].item, nullptr);
    EXPECT_FLOAT_EQ(PlanMemberArray[0].carriedLoad, 15.0f);
    EXPECT_EQ(DrawnMeshes(), "Bag2 Body");
}

// Only what is taken while a burglary is planned or carried out is marked as taken in it (its
// results count the marked loot); a thing the gang gets in the street is simply the gang's. Every
// record is active whatever the phase: the owner's load counts it in the next plan.
TEST_F(InstanceTest, OnlyLootTakenInAPlanOrBurglaryIsMarkedAsTakenInIt)
{
    CObjectNode* loot = AddDefinition("Vase", nullptr, 1, 0.15f);
    for (const auto& [phase, taken] :
         {std::pair{PHASE_REALTIME, 0}, {PHASE_PLANNING, 1}, {PHASE_BURGLARY, 1}}) {
        GamePhase = phase;
        CreateObjectInstance(loot, member);
        EXPECT_EQ(ObjectInstances.back().taken, taken) << "phase " << int(phase);
        EXPECT_EQ(ObjectInstances.back().active, 1) << "phase " << int(phase);
    }
}

// Loot the gang got in the street (a gift) or kept from an earlier burglary weighs in the owner's
// load when the next plan is made, as the same loot taken in the plan does.
TEST_F(InstanceTest, LootGotOutsideAPlanWeighsInTheNextPlansLoad)
{
    CObjectNode* loot = AddDefinition("Vase", nullptr, 1, 0.15f);
    GamePhase = PHASE_REALTIME;
    CreateObjectInstance(loot, member);
    GamePhase = PHASE_PLANNING;
    UpdateCarriedLoad();
    EXPECT_FLOAT_EQ(PlanMemberArray[0].carriedLoad, 15.0f);
    ObjectInstances.back().taken = 0; // as the results leave what a burglary took
    CreateObjectInstance(loot, member);
    EXPECT_FLOAT_EQ(PlanMemberArray[0].carriedLoad, 30.0f);
}

TEST_F(InstanceTest, MemberWithoutCapacityWalksAtFullSpeedWithoutBag)
{
    static_cast<CCharacterAState&>(*member->objectLogic->conditions).strength = 0.0f;
    CreateObjectInstance(item, member);
    EXPECT_FLOAT_EQ(Speed(), 1.0f);
    EXPECT_EQ(DrawnMeshes(), "Bag0 Body");
    member->objectLogic->ownConditions.reset();
    UpdateCarriedLoad();
    EXPECT_FLOAT_EQ(Speed(), 1.0f);
}

TEST_F(InstanceTest, HeldItemStaysListedButNoLongerCounts)
{
    CreateObjectInstance(item, member);
    CObjectNode* copy = ObjectInstances[0].object;
    PlanMemberArray[0].hands[0].item = copy;
    PlanMemberArray[0].bag[0] = SItemSlot();
    RemoveObjectInstance(item); // by its template
    ASSERT_EQ(ObjectInstances.size(), 1u);
    EXPECT_EQ(ObjectInstances[0].held, 1);
    EXPECT_FLOAT_EQ(PlanMemberArray[0].carriedLoad, 0.0f);
    EXPECT_EQ(DrawnMeshes(), "Bag0 Body");
}

TEST_F(InstanceTest, RemovingTwiceLeavesTheTableAndRecordsTheRemoval)
{
    RecordState = RECORD_RECORD;
    CreateObjectInstance(item, member);
    CreateObjectInstance(item, member);
    ASSERT_EQ(size_t(RecordingList.count()), 2u);
    EXPECT_EQ(RecordingList.at(0)->kind, EVENT_ITEM_ADDED);
    CObjectNode* second = ObjectInstances[1].object;
    RemoveObjectInstance(second);
    ASSERT_EQ(ObjectInstances.size(), 1u);
    EXPECT_EQ(ObjectInstances[0].id, 1);
    ASSERT_EQ(size_t(RecordingList.count()), 3u);
    EXPECT_EQ(RecordingList.at(2)->kind, EVENT_ITEM_REMOVED);
    EXPECT_EQ(RecordingList.at(2)->object, member->objectLogic);
    RemoveObjectInstance(second);
    EXPECT_EQ(ObjectInstances.size(), 1u);
    EXPECT_EQ(FindInstanceByIdAndType(1, 7), 0);
    EXPECT_EQ(FindInstanceByIdAndType(2, 7), -1);
    ClearObjectInstances();
    EXPECT_TRUE(ObjectInstances.empty());
    EXPECT_EQ(CreateObjectInstance(item, nullptr), 1) << "ids start again after a clear";
}

TEST_F(InstanceTest, OutsideThePlanOwnersGetNoBagAndSpeedIsReset)
{
    GamePhase = PHASE_REALTIME;
    member->objectLogic->GetPathfinder()->speedFactor = 0.5f;
    CreateObjectInstance(item, member);
    EXPECT_EQ(PlanMemberArray[0].bag[0].item, nullptr);
    EXPECT_FLOAT_EQ(Speed(), 1.0f);
}

TEST_F(InstanceTest, SpawnedNodeIsListedAndDeletedFromEveryRuntimeList)
{
    CObjectNode* car = AddDefinition("Car", nullptr, 9);
    CWorldObject* spawned = SpawnInstanceNode(car, true);
    EXPECT_EQ(spawned->parent, WorldRoot);
    EXPECT_EQ(WorldRoot->lastChild, spawned);
    ASSERT_EQ(CarList.size(), 1u);
    ActiveObjectList.push_back(spawned);
    VisibleObjects.push_back({spawned, nullptr});
    DeleteRuntimeWorldObject(spawned);
    EXPECT_TRUE(CarList.empty());
    EXPECT_TRUE(ActiveObjectList.empty());
    EXPECT_TRUE(VisibleObjects.empty());
    EXPECT_EQ(WorldRoot->lastChild, member);
}

TEST_F(InstanceTest, ClonesKeepTheirSourceNodeAndBurglaryLootTheGangFactors)
{
    GamePhase = PHASE_BURGLARY;
    PlanMemberArray.add(2); // beside the hero's record
    PlanMemberArray[0].memberFactor = 0.5f;
    PlanMemberArray[1].memberFactor = 0.25f;
    PlanMemberArray[2].memberFactor = 0.75f;
    CWorldObject* second = Place(WorldRoot, "second", CWorldObject::KIND_GROUP, nullptr);
    PlanMemberArray[1].member = second;
    CObjectNode* vase = AddDefinition("Vase", nullptr, 1, 0.01f);
    vase->index = 9;
    CWorldObject* placed = Place(WorldRoot, "vase", CWorldObject::KIND_OBJECT, vase);
    placed->objectLogic = new CObjectLogic;
    auto rated = std::make_unique<CCharacterAState>();
    rated->crimeRecords = 3.0f;
    placed->objectLogic->ownConditions = std::move(rated);
    const int32_t id = CloneObjectInstance(placed, nullptr);
    const int32_t at = FindInstanceByIdAndType(id, 9);
    ASSERT_GE(at, 0);
    const ObjectInstance& r = ObjectInstances[size_t(at)];
    EXPECT_EQ(r.sourceNode, placed);
    EXPECT_EQ(r.object->objectLogic->instance, 1);
    EXPECT_EQ(r.memberFactor, 0.5f);
    EXPECT_EQ(r.otherFactors[0], 0.25f);
    EXPECT_EQ(r.otherMembers[0], second);
    EXPECT_EQ(r.otherFactors[1], 0.75f);
    EXPECT_EQ(r.otherFactors[2], 0.0f) << "only as many further members as the gang has";
    EXPECT_EQ(FindInstanceByObject(r.object), at);

    // The best instance of a type is the one with the greatest value; ties keep the first.
    // Both copies are rated by the conditions they carry (the clone's came from the placed object).
    r.object->objectLogic->conditions.reset();
    CreateObjectInstance(vase, nullptr);
    auto rated2 = std::make_unique<CCharacterAState>();
    rated2->crimeRecords = 3.0f;
    CCharacterAState* value = rated2.get();
    ObjectInstances.back().object->objectLogic->ownConditions = std::move(rated2);
    EXPECT_EQ(FindBestInstanceOfType(9), at);
    value->crimeRecords = 4.0f;
    EXPECT_EQ(FindBestInstanceOfType(9), int32_t(ObjectInstances.size()) - 1);
    EXPECT_EQ(FindBestInstanceOfType(10), -1);

    DeleteObjectInstance(FindInstanceByIdAndType(id, 9));
    EXPECT_EQ(FindInstanceByIdAndType(id, 9), -1);
    EXPECT_EQ(ObjectInstances.size(), 1u);
}

TEST_F(InstanceTest, RemovingAPlacedInstanceTakesItsCopyOutOfEveryHandAndBag)
{
    CObjectNode* vase = AddDefinition("Vase", nullptr, 1, 0.01f);
    vase->index = 9;
    CWorldObject* placed = Place(WorldRoot, "vase", CWorldObject::KIND_OBJECT, vase);
    placed->objectLogic = new CObjectLogic;
    for (const int32_t phase : {PHASE_PLANNING, PHASE_REALTIME}) {
        GamePhase = phase;
        const int32_t at = FindInstanceByIdAndType(CloneObjectInstance(placed, nullptr), 9);
        ASSERT_GE(at, 0) << phase;
        CObjectNode* copy = ObjectInstances[size_t(at)].object;
        PlanMemberArray[0].hands[0].item = copy;
        PlanMemberArray[0].bag[1].item = copy;
        DeleteObjectInstance(at); // as a replay undoing the pick-up does
        EXPECT_EQ(FindInstanceByObject(copy), -1) << phase;
        EXPECT_EQ(PlanMemberArray[0].hands[0].item, nullptr) << phase;
        EXPECT_EQ(PlanMemberArray[0].bag[1].item, nullptr) << phase;
    }
}

// The carried copies name the world's definitions and nodes, so they go with the world: a cleared
// world leaves no instance, no bag slot holding one, and ids start again.
TEST_F(InstanceTest, ClearingTheWorldClearsTheInstancesWithIt)
{
    CObjectNode* vase = AddDefinition("Vase", nullptr, 1, 0.01f);
    CWorldObject* placed = Place(WorldRoot, "vase", CWorldObject::KIND_OBJECT, vase);
    placed->objectLogic = new CObjectLogic;
    CreateObjectInstance(item, member);
    CloneObjectInstance(placed, member);
    ASSERT_EQ(ObjectInstances.size(), 2u);
    ASSERT_NE(PlanMemberArray[0].bag[0].item, nullptr);
    SpawnInstanceNode(AddDefinition("Car", nullptr, 9), true);
    ASSERT_EQ(CarList.size(), 1u);

    ClearWorld();
    EXPECT_TRUE(ObjectInstances.empty());
    EXPECT_EQ(PlanMemberArray[0].bag[0].item, nullptr);
    EXPECT_TRUE(CarList.empty()) << "the game step ticks the listed cars: none may outlive the world";

    CObjectNode* fresh = AddDefinition("Crowbar", nullptr, 2, 0.1f);
    EXPECT_EQ(CreateObjectInstance(fresh, nullptr), 1);
    EXPECT_EQ(TemplateOf(ObjectInstances[0].object), fresh);
}

// Back and forth over a recorded pick-up and a recorded hand-over: each pass leaves at most one
// copy (the re-created copy is what the events name from then on), and a hand-over from a hand
// only marks and unmarks the record that stays listed.
TEST_F(InstanceTest, ReplayingBackAndForthOverAPickUpKeepsOneCopy)
{
    CObjectNode* vase = AddDefinition("Vase", nullptr, 2, 0.01f);
    vase->index = 9;
    CWorldObject* placed = Place(WorldRoot, "vase", CWorldObject::KIND_OBJECT, vase);
    for (bool fromHand : {false, true}) {
        SCOPED_TRACE(fromHand ? "handed over from a hand" : "taken from the bag");
        ClearObjectInstances();
        ClearRecordingList();
        RecordState = RECORD_RECORD;
        GameClock.gameClock = 100;
        CloneObjectInstance(placed, member);
        ASSERT_EQ(ObjectInstances.size(), 1u);
        if (fromHand) {
            PlanMemberArray[0].hands[0].item = ObjectInstances[0].object;
            PlanMemberArray[0].bag[0] = SItemSlot();
        }
        GameClock.gameClock = 200;
        RemoveObjectInstance(ObjectInstances[0].object);
        ASSERT_EQ(RecordingList.count(), 2);
        ASSERT_EQ(RecordingList.at(1)->kind, EVENT_ITEM_REMOVED);
        EXPECT_EQ(RecordingList.at(1)->words[2], fromHand ? 1 : 0);
        RecordState = RECORD_REPLAY;
        for (int cycle = 0; cycle < 3; ++cycle) {
            SCOPED_TRACE(cycle);
            // Back to the start: before the pick-up nothing is carried.
            GameClock.gameSpeed = -100;
            GameClock.gameClock = 0;
            ReplayEvents();
            EXPECT_TRUE(ObjectInstances.empty());
            // Between the two: one copy, counted.
            GameClock.gameSpeed = 100;
            GameClock.gameClock = 150;
            ReplayEvents();
            ASSERT_EQ(ObjectInstances.size(), 1u);
            EXPECT_EQ(ObjectInstances[0].held, 0);
            // After the hand-over: gone from the bag, or still listed as held.
            GameClock.gameClock = 250;
            ReplayEvents();
            ASSERT_EQ(ObjectInstances.size(), fromHand ? 1u : 0u);
            if (fromHand) {
                EXPECT_EQ(ObjectInstances[0].held, 1);
            }
            // Back between the two once more.
            GameClock.gameSpeed = -100;
            GameClock.gameClock = 150;
            ReplayEvents();
            ASSERT_EQ(ObjectInstances.size(), 1u);
            EXPECT_EQ(ObjectInstances[0].held, 0);
        }
        RecordState = RECORD_NORMAL;
        GameClock.gameSpeed = 0;
        PlanMemberArray[0].hands[0] = SItemSlot();
    }
}
