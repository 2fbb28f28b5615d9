// A world object that goes leaves the run-time lists and the task lists of the others;
// the world save writes no number for an object outside the world it writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/CTaskList.h"
#include "GAMES/Rulo2/behaviour/CTaskParam.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/behaviour/ObjectReferences.h"
#include "GAMES/Rulo2/behaviour/TaskTypeTable.h"
#include "GAMES/Rulo2/navigation/PathFinder.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"

namespace {

class ObjectReferences : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateWorldRoots();
        safe = Placed("Tresor");
        guard = Placed("Wachmann");
        // The guard's task names the safe, and so does a dependency of its list.
        auto list = std::make_unique<CTaskList>();
        auto item = std::make_unique<CTaskItem>(0, TASK_BURGLARY_TARGET);
        ASSERT_TRUE(item->AddParameter(PARAM_OBJECT));
        ASSERT_TRUE(item->AddParameter(PARAM_OBJECT));
        param = static_cast<CObjectRefParam*>(item->parameters[0].get());
        param->Set(safe);
        other = static_cast<CObjectRefParam*>(item->parameters[1].get());
        other->Set(guard);
        list->AddTask(std::move(item));
        auto dependency = std::make_unique<CDependency>();
        dependency->action.target = safe;
        list->AddDependency(std::move(dependency));
        guard->objectLogic->ownTaskList = std::move(list);
    }
    void TearDown() override
    {
        DestroyWorldRoots();
        DroppedReferences.clear();
        ActiveObjectList.clear();
        RequestQueue.clear();
        CarList.clear();
    }
    CWorldObject* Placed(const char* name)
    {
        auto* n = new CWorldObject(name);
        n->objectKind = CWorldObject::KIND_OBJECT;
        n->objectLogic = new CObjectLogic;
        n->objectLogic->worldNode = n;
        WorldRoot->AddChild(n);
        return n;
    }

    CWorldObject* safe = nullptr;
    CWorldObject* guard = nullptr;
    CObjectRefParam* param = nullptr;
    CObjectRefParam* other = nullptr;
};

TEST_F(ObjectReferences, ADeletedObjectLeavesTheListsAndTheOthersTasksWhichRecordWhatTheyDropped)
{
    safe->objectLogic->Activate();
    guard->objectLogic->Activate();
    CarList.push_back(safe);
    CActionEntry request;
    request.target = safe;
    PushRequest(request);
    ASSERT_EQ(ActiveObjectList.size(), 2u);

    safe->Delete();
    EXPECT_EQ(ActiveObjectList, std::vector<CWorldObject*>{guard});
    EXPECT_TRUE(CarList.empty());
    EXPECT_TRUE(RequestQueue.empty());
    EXPECT_EQ(param->object, nullptr);
    EXPECT_EQ(other->object, guard) << "a reference to another object stays";
    EXPECT_EQ(guard->objectLogic->ownTaskList->dependencies.front()->action.target, nullptr);
    ASSERT_EQ(DroppedReferences.size(), 2u);
    EXPECT_EQ(DroppedReferences[0].owner, "Wachmann");
    EXPECT_EQ(DroppedReferences[0].task, "task \"BurglaryTarget\"");
    EXPECT_EQ(DroppedReferences[0].object, "Tresor");
    EXPECT_EQ(DroppedReferences[1].task, "a dependency");
}

// A delete of many objects searches the world once for all of them, when it ends: the tasks then
// lose every gone object and the record tells the drops in the order the objects went, as when
// each went alone; the node list loses them too.
TEST_F(ObjectReferences, ObjectsDeletedTogetherAreDroppedAsIfEachWentAlone)
{
    CWorldObject* door = Placed("Tuer");
    other->Set(door);
    NodeTable = {WorldRoot, safe, guard, door};
    {
        const CForgetTogether together;
        door->Delete();
        safe->Delete();
    }
    EXPECT_EQ(param->object, nullptr);
    EXPECT_EQ(other->object, nullptr);
    EXPECT_EQ(guard->objectLogic->ownTaskList->dependencies.front()->action.target, nullptr);
    EXPECT_EQ(NodeTable, (std::vector<CWorldObject*>{WorldRoot, guard}));
    std::vector<std::string> record;
    for (const SDroppedReference& d : DroppedReferences)
        record.push_back(d.owner + ": " + d.task + " -> " + d.object);
    EXPECT_EQ(record, (std::vector<std::string>{"Wachmann: task \"BurglaryTarget\" -> Tuer",
                                                "Wachmann: task \"BurglaryTarget\" -> Tresor",
                                                "Wachmann: a dependency -> Tresor"}));
    NodeTable.clear();
}

// The hero found at the game's start is kept while the player controls another: a hero deleted
// in the editor must not stay behind for the next game's camera and planning screen.
TEST_F(ObjectReferences, ADeletedHeroIsNoLongerTheHeroNorControlled)
{
    Hero = CurrentCharacter = guard;
    guard->Delete();
    EXPECT_EQ(Hero, nullptr);
    EXPECT_EQ(CurrentCharacter, nullptr);
}

TEST_F(ObjectReferences, ALogicThatGoesLeavesTheActiveList)
{
    safe->objectLogic->Activate();
    delete safe->objectLogic;
    safe->objectLogic = nullptr;
    EXPECT_TRUE(ActiveObjectList.empty());
}

TEST_F(ObjectReferences, AClearedWorldRecordsNothingAndTheSaveDropsObjectsOutsideTheWorld)
{
    // The safe waits outside the world (as in the paste buffer): the save writes no number for it.
    safe->Remove();
    BeginReferenceCheck(WorldRoot);
    EXPECT_FALSE(SavedWorldHolds(safe));
    EXPECT_TRUE(SavedWorldHolds(guard));
    EXPECT_TRUE(SavedWorldHolds(nullptr));
    EndReferenceCheck();
    EXPECT_TRUE(SavedWorldHolds(safe)) << "outside a save nothing is checked";
    delete safe;
    ASSERT_EQ(DroppedReferences.size(), 2u);
    DroppedReferences.clear();
    ClearWorld();
    EXPECT_TRUE(DroppedReferences.empty());
    EXPECT_FALSE(WorldClearing);
}

} // namespace
