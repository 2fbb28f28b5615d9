// The sample's burglary of Haus_C as the tool writes it, read back through the world file, and the
// game program started on it, driven by an input script that names the objects it clicks.
#include "tests/sample/BurglaryLevel.h"
#include "tests/sample/SampleAutosave.h"
#include "tests/sample/SampleTestUtil.h"

#include "GAMES/Rulo2/app/SaveGame.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CKindData.h"
#include "GAMES/Rulo2/behaviour/CKindState.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/CTaskList.h"
#include "GAMES/Rulo2/behaviour/CTaskParam.h"
#include "GAMES/Rulo2/behaviour/TaskTypeTable.h"
#include "GAMES/Rulo2/render/CGameCamera.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/GamePasses.h"
#include "GAMES/Rulo2/world/HouseFloors.h"
#include "GAMES/Rulo2/world/ObjectInstances.h"
#include "GAMES/Rulo2/world/WorldFile.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldRays.h"
#include "GAMES/Rulo2/world/WorldTreeWalk.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace sampletest;

// The hero of the loaded world stands where the picklock is picked up: within the reach of its
// attack points (0.12 either side of it).
::testing::AssertionResult HeroStandsByThePicklock()
{
    const CWorldObject* hero = Placed("Hero");
    const CWorldObject* picklock = Placed("Dietrich");
    if (!hero || !picklock)
        return ::testing::AssertionFailure() << "no hero or no picklock";
    if (std::hypot(hero->position.x - picklock->position.x, hero->position.z - picklock->position.z) < 0.15f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "hero at " << hero->position.x << " " << hero->position.z;
}

// The target house has its locked wooden front door and a locked glass window, both opened by the
// picklock's crack task; its safe (kind 3) holds the jewellery (kind 1) as its child; the picklock
// (kind 2) lies outside; the gang's car is a kind-9 definition the gang may choose.
TEST_F(BurglaryLevel, TheTargetHouseHasItsLockedDoorItsSafeWithTheLootAndThePicklockOpensIt)
{
    Load("sample");
    CWorldObject* door = Placed("Door_Locked_Left");
    ASSERT_NE(door, nullptr);
    CWorldObject *house = nullptr, *floor = nullptr;
    int32_t floorNumber = 0;
    GetHouseAndFloor(door, &house, &floor, &floorNumber);
    ASSERT_NE(house, nullptr);
    EXPECT_STREQ(house->name, "Haus_C");
    const CObjectLogic* doorLogic = DefinitionLogic(door);
    ASSERT_NE(doorLogic, nullptr);
    EXPECT_EQ(doorLogic->ownKindData->kind, KIND_DOOR);
    EXPECT_FLOAT_EQ(Value(door, 0), 12.0f)
        << "working time: two seconds of work for the hero with the picklock";
    EXPECT_EQ(doorLogic->ownKindData->Values()[1], 1u) << "wood";
    EXPECT_EQ(doorLogic->ownKindData->Values()[2], 1u) << "picklocks";
    auto* doorState = dynamic_cast<const CPassageState*>(doorLogic->ownConditions.get());
    ASSERT_NE(doorState, nullptr);
    EXPECT_EQ(doorState->locked, 1);
    // The other houses' doors stay unlocked.
    const CObjectLogic* plainDoor = DefinitionLogic(Placed("Door_Left"));
    ASSERT_NE(plainDoor, nullptr);
    EXPECT_EQ(dynamic_cast<const CPassageState*>(plainDoor->ownConditions.get())->locked, 0);

    // Breaking the door open with the picklock (verb 4) starts its crack task.
    CWorldObject* picklock = Placed("Dietrich");
    ASSERT_NE(picklock, nullptr);
    ASSERT_EQ(doorLogic->ownTaskList->dependencies.size(), 1u);
    const CDependency& crack = *doorLogic->ownTaskList->dependencies.front();
    EXPECT_TRUE(crack.useAction);
    EXPECT_EQ(crack.action.action, 4);
    EXPECT_EQ(crack.action.item, picklock->Definition());
    ASSERT_EQ(crack.childList->tasks.size(), 1u);
    EXPECT_EQ(TaskName(*crack.childList->tasks.front()), "Crack");
    EXPECT_EQ(TaskName(*doorLogic->ownTaskList->tasks.front()), "Door");

    const CObjectLogic* tool = DefinitionLogic(picklock);
    EXPECT_EQ(tool->ownKindData->kind, KIND_TOOL);
    EXPECT_GT(Value(picklock, 3), 0.0f) << "works on locks";
    EXPECT_GT(Value(picklock, 9), 0.0f) << "on wood";
    EXPECT_GT(dynamic_cast<const CToolState*>(tool->ownConditions.get())->condition, 0.0f);

    CWorldObject* safe = Placed("Tresor");
    ASSERT_NE(safe, nullptr);
    GetHouseAndFloor(safe, &house, &floor, &floorNumber);
    EXPECT_STREQ(house ? house->name : "", "Haus_C");
    EXPECT_EQ(DefinitionLogic(safe)->ownKindData->kind, KIND_FIXED);
    EXPECT_EQ(TaskName(*DefinitionLogic(safe)->ownTaskList->tasks.front()), "Kasterl");
    auto* loot = static_cast<CWorldObject*>(safe->firstChild);
    ASSERT_NE(loot, nullptr) << "the safe holds its loot";
    ASSERT_NE(loot->Definition(), nullptr);
    EXPECT_STREQ(loot->Definition()->GetName(), "Schmuck");
    EXPECT_EQ(DefinitionLogic(loot)->ownKindData->kind, KIND_LOOT);
    EXPECT_FLOAT_EQ(Value(loot, 0), 0.02f) << "weight";
    EXPECT_FLOAT_EQ(Value(loot, 1), 5000.0f) << "value";

    const CObjectNode* car = nullptr;
    for (CObjectNode* d = ObjectList; d; d = d->NextDefinition())
        if (std::strcmp(d->GetName(), "*hero_car") == 0)
            car = d;
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->objectLogic->ownKindData->kind, KIND_CAR);
    EXPECT_EQ(TaskName(*car->objectLogic->ownTaskList->tasks.front()), "Fluchtwagen");
    ASSERT_EQ(car->objectLogic->ownTaskList->dependencies.size(), 1u);
    EXPECT_EQ(TaskName(*car->objectLogic->ownTaskList->dependencies.front()->childList->tasks.front()),
              "Finish Burglary");
}

// The burglary target names the car's and the gang's places, its objects (all in Haus_C but the
// watchman), half the loot and two minutes of par time; the watchman's round is timed; the hero
// and the accomplice are kind-4 burglars with their attributes.
TEST_F(BurglaryLevel, TheBurglaryTargetTheWatchmansRoundAndTheGang)
{
    Load("sample");
    CWorldObject* marker = Placed("Einbruch");
    ASSERT_NE(marker, nullptr);
    ASSERT_NE(marker->objectLogic, nullptr);
    ASSERT_NE(marker->objectLogic->ownTaskList, nullptr);
    const CTaskItem& target = *marker->objectLogic->ownTaskList->tasks.front();
    ASSERT_EQ(TaskName(target), "BurglaryTarget");
    ASSERT_EQ(target.parameters.size(), 22u);
    EXPECT_EQ(ParamAt<CIntParam>(target, 0)->value, 1);
    EXPECT_EQ(ParamAt<CIntParam>(target, 19)->value, 50) << "Loot Needed";
    EXPECT_EQ(ParamAt<CIntParam>(target, 20)->value, 120000) << "Par-Time";
    EXPECT_NEAR(ParamAt<CPositionParam>(target, 2)->x, -0.33f, 1e-6f) << "the car on the road, by the kerb";
    std::vector<std::string> parts;
    for (size_t i = 9; i < 19; ++i)
        if (const CWorldObject* o = ParamAt<CObjectParam>(target, i)->object)
            parts.push_back(o->Definition() ? o->Definition()->GetName() : "");
    EXPECT_EQ(parts,
              (std::vector<std::string>{"Door_Locked_Left", "Window_Left", "Tresor", "Schmuck", "Wachmann"}));

    CWorldObject* guard = Placed("Wachmann");
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(guard->objectLogic, nullptr);
    std::vector<std::pair<std::string, int32_t>> round;
    for (const auto& item : guard->objectLogic->ownTaskList->tasks)
        round.emplace_back(TaskName(*item), item->startTime);
    EXPECT_EQ(round, (std::vector<std::pair<std::string, int32_t>>{{"Guard", 0},
                                                                   {"Check doors and windows", 12000},
                                                                   {"Check Objects", 20000},
                                                                   {"WaitGuard", 24000},
                                                                   {"Guard", 40000},
                                                                   {"Check Lockers", 240000}}));
    EXPECT_EQ(DefinitionLogic(guard)->ownKindData->kind, KIND_CHARACTER_B);
    // He tries Haus_A's door, not the target's.
    const CWorldObject* tried = ParamAt<CObjectParam>(*guard->objectLogic->ownTaskList->tasks[1], 0)->object;
    ASSERT_NE(tried, nullptr);
    CWorldObject *house = nullptr, *floor = nullptr;
    int32_t floorNumber = 0;
    GetHouseAndFloor(tried, &house, &floor, &floorNumber);
    EXPECT_STREQ(house ? house->name : "", "Haus_A");
    // On a quiet night the door passes his check: he tests the lock only of a locked door (an
    // unlocked one he tests raised the alarm in every burglary, whatever the gang did).
    const auto* checksLocked = ParamAt<CIntParam>(*guard->objectLogic->ownTaskList->tasks[1], 2);
    ASSERT_NE(checksLocked, nullptr);
    const CObjectLogic* triedLogic = DefinitionLogic(tried);
    ASSERT_NE(triedLogic, nullptr);
    const auto* triedState = dynamic_cast<const CPassageState*>(triedLogic->ownConditions.get());
    ASSERT_NE(triedState, nullptr);
    EXPECT_TRUE(checksLocked->value == 0 || triedState->locked == 1) << triedState->locked;
    EXPECT_EQ(triedState->broken, 0);

    for (const char* burglar : {"Hero", "Komplize"}) {
        const CObjectLogic* logic = DefinitionLogic(Placed(burglar));
        ASSERT_NE(logic, nullptr) << burglar;
        EXPECT_EQ(logic->ownKindData->kind, KIND_CHARACTER_A) << burglar;
        auto* attributes = dynamic_cast<const CCharacterAState*>(logic->ownConditions.get());
        ASSERT_NE(attributes, nullptr) << burglar;
        EXPECT_GT(attributes->pickLocks, 0.0f) << burglar;
        EXPECT_GT(attributes->strength, 0.0f) << burglar;
    }
    int walkers = 0;
    WalkWorldTree(WorldRoot, [&](CWorldObject* node) {
        const CObjectLogic* logic = DefinitionLogic(node);
        walkers += logic && logic->ownKindData && logic->ownKindData->kind == KIND_CHARACTER_C &&
                   TaskName(*logic->ownTaskList->tasks.front()) == "CharacterC walk";
    });
    EXPECT_EQ(walkers, 2);
}

// The alert variant differs only in the watchman: he comes down the road from its far end to his
// post beside the gang's car, facing the pavement the gang takes from the car to the target's
// garden path, and keeps that post.
TEST_F(BurglaryLevel, TheAlertVariantPutsTheWatchmanInTheGangsWay)
{
    auto post = [](const CWorldObject* guard, size_t item) {
        const CPositionParam* p = ParamAt<CPositionParam>(*guard->objectLogic->ownTaskList->tasks[item], 1);
        return p ? CVector(p->x, p->y, p->z) : CVector(0, 0, 0);
    };
    Load("alert");
    CWorldObject* guard = Placed("Wachmann");
    ASSERT_NE(guard, nullptr);
    const CVector alertStart = guard->position, alertPost = post(guard, 0), alertLater = post(guard, 3);
    EXPECT_EQ(alertLater, alertPost);
    // The gang walks the west pavement (x -0.72) from the car at z 0.9 to the garden path at z 1.4:
    // he stands on the road's near lane, beyond the car, and walks towards them to his post.
    EXPECT_GT(alertPost.x, -0.5f);
    EXPECT_LT(alertPost.x, 0.0f);
    EXPECT_GT(alertPost.z, 1.4f);
    EXPECT_LT(alertPost.z, 3.0f);
    EXPECT_NEAR(alertStart.x, alertPost.x, 0.01f);
    EXPECT_GT(alertStart.z, alertPost.z);

    // When he raises the alarm the inset shows him, framed as the game camera frames one object:
    // from a little above, one unit off. Wherever he stands on his way, that eye is out in the
    // street, within no model of a house (where the inset showed a blank wall).
    for (const CVector& at : {alertStart, (alertStart + alertPost) * 0.5f, alertPost}) {
        guard->position = at;
        GameCamera.SetThumbnailObject(guard);
        GameCamera.Update(0);
        const CVector eye = GameCamera.eye;
        EXPECT_EQ(GameCamera.lookAt, at);
        GameCamera.Update(0);
        WalkWorldTree(WorldRoot, [&](CWorldObject* node) {
            CWorldObject *house = nullptr, *floor = nullptr;
            int32_t number = 0;
            GetHouseAndFloor(node, &house, &floor, &number);
            const CModelEntry* entry = node->ModelEntry();
            if (!house || !entry || !entry->model)
                return true;
            const CMatrix m = ObjectMatrix(node);
            const CVector& lo = entry->model->boundsMin;
            const CVector& hi = entry->model->boundsMax;
            CVector min(1e9f, 1e9f, 1e9f), max(-1e9f, -1e9f, -1e9f);
            for (int corner = 0; corner < 8; ++corner) {
                const CVector p((corner & 1) ? hi.x : lo.x, (corner & 2) ? hi.y : lo.y,
                                (corner & 4) ? hi.z : lo.z);
                const CVector w(p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12],
                                p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
                                p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]);
                min = CVector(std::min(min.x, w.x), std::min(min.y, w.y), std::min(min.z, w.z));
                max = CVector(std::max(max.x, w.x), std::max(max.y, w.y), std::max(max.z, w.z));
            }
            const bool within = min.x < eye.x && eye.x < max.x && min.y < eye.y && eye.y < max.y &&
                                min.z < eye.z && eye.z < max.z;
            EXPECT_FALSE(within) << "a part of " << house->GetName() << " holds the eye at " << eye.x << " "
                                 << eye.y << " " << eye.z;
            return true;
        });
    }
    guard->position = alertStart;
    ClearWorld();

    Load("sample");
    guard = Placed("Wachmann");
    ASSERT_NE(guard, nullptr);
    EXPECT_LT(post(guard, 0).z, -1.0f) << "the normal round keeps to Haus_A";
}

// The game on the burglary level: the level starts without a task refused or a character left
// without ground, the watchman sets off on his round, the passers-by are found, and a click that
// names the picklock walks the hero to the place beside it from which it is picked up.
TEST_F(BurglaryLevel, TheGameStartsTheLevelAndAClickNamingThePicklockWalksTheHeroToIt)
{
    const fs::path dir = Made("sample");
    std::error_code ec;
    fs::remove(dir / "Varek", ec);
    ASSERT_TRUE(JoinInstallation(dir, VAREK_PROGRAM, "Varek", ec)) << ec.message();
    // Once there, the hero stands between the camera and the picklock: pointing at it there
    // finds the pixels beside him where it still shows (the middle of its height shows the hero).
    std::ofstream(dir / "script.txt") << "16 clickobject Dietrich\n"
                                         "70 point Dietrich\n";
    const int rc = RunGameScript(dir, 100);
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    for (const char* failure :
         {"Warning: task skipped", "WARNING: Character could not be initialized correctly.",
          "can't find pathnode", "couldn't find groundnode", "no such object"})
        EXPECT_EQ(log.find(failure), std::string::npos) << failure << "\n" << log;
    EXPECT_NE(log.find("...found 2 character C objects"), std::string::npos) << log;
    const size_t click = log.find("Click on Dietrich at ");
    ASSERT_NE(click, std::string::npos) << log;
    int x = 0, y = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + click + 21, "%d %d", &x, &y), 2);
    EXPECT_GT(x, 0);
    EXPECT_LT(x, 640);
    EXPECT_GT(y, 0);
    EXPECT_LT(y, 390) << "above the HUD bar";
    EXPECT_EQ(log.find("Click on Dietrich: the pointer's pixel picks"), std::string::npos) << log;
    EXPECT_EQ(log.find("Point Dietrich: the pointer's pixel picks"), std::string::npos) << log;

    // The autosave at the end holds where everybody stood.
    ASSERT_TRUE(LoadWorldAndSave(dir, dir / "Savegame" / "game000.gam"));
    // From its start at z 0.1 the hero walked up the pavement.
    EXPECT_TRUE(HeroStandsByThePicklock());
    CWorldObject* guard = Placed("Wachmann");
    ASSERT_NE(guard, nullptr);
    EXPECT_GT(guard->position.z, -2.95f) << "the watchman walks towards Haus_A";
}

} // namespace

namespace {

using namespace sampletest;

// What the autosave at the end of the recorded run holds: the front door unlocked, the safe open,
// the jewellery out of it and carried by the gang, the hero in the gang's car.
::testing::AssertionResult TheHeroSitsInTheCarWithTheJewellery()
{
    const CWorldObject* hero = Placed("Hero");
    const CWorldObject* door = Placed("Door_Locked_Left");
    const CWorldObject* safe = Placed("Tresor");
    const CWorldObject* loot = Placed("Schmuck");
    if (!hero || !door || !door->objectLogic || !safe || !safe->objectLogic || !loot)
        return ::testing::AssertionFailure() << "an object is missing";
    if (door->objectLogic->IsLocked())
        return ::testing::AssertionFailure() << "the door is still locked";
    if (!safe->objectLogic->IsOpen())
        return ::testing::AssertionFailure() << "the safe is closed";
    if (!(loot->flags & 2))
        return ::testing::AssertionFailure() << "the jewellery is still in the safe";
    // A saved game keeps the carried things by their definitions.
    bool carried = false;
    for (const ObjectInstance& r : ObjectInstances) {
        const CObjectNode* made = r.object ? TemplateOf(r.object) : nullptr;
        carried = carried || (made && made == loot->Definition());
    }
    if (!carried)
        return ::testing::AssertionFailure() << "the gang does not carry the jewellery";
    // The saved game keeps neither the vehicle mode nor the hidden hero: he is placed beside the
    // car, at the attack point he got in from.
    const CVector carAt(-0.33f, 0.0f, 0.9f); // the gang's car by the kerb
    if (std::hypot(hero->position.x - carAt.x, hero->position.z - carAt.z) > 0.35f)
        return ::testing::AssertionFailure() << "the hero is not at the car (flags " << int(hero->flags)
                                             << ", at " << hero->position.x << " " << hero->position.z << ")";
    return ::testing::AssertionSuccess();
}

// Once the hero sits in the car, the bar's "back an action" button pressed eight times winds the
// plan back an action at a time, over his walk out, the jewellery taken, the door he opened and
// left to shut behind him, and the lock he picked, into the picking; "forward an action" pressed
// five times brings it forward again the same way, and "forward to the end" to where the
// recording stopped. The hero's place is logged after each press and the view saved
// ("step_back_N.bmp", "step_forward_N.bmp", the end's as the last forward one).
constexpr int kFirstStep = 1750, kStepFrames = 12, kStepsBack = 8, kStepsForward = 6,
              kAfterTheSteps = kFirstStep + (kStepsBack + kStepsForward) * kStepFrames;

std::string StepsBackAndForward(int at)
{
    std::string script = std::to_string(at) + " where Tresor\n";
    for (int i = 0; i < kStepsBack + kStepsForward; ++i) {
        const bool back = i < kStepsBack, end = i + 1 == kStepsBack + kStepsForward;
        const int frame = at + i * kStepFrames;
        const std::string shot = std::string(back ? "step_back_" : "step_forward_") +
                                 std::to_string(back ? i : i - kStepsBack) + ".bmp";
        const std::pair<int, const char*> button = back  ? std::pair(168, "back an action")
                                                   : end ? std::pair(266, "forward to the end")
                                                         : std::pair(241, "forward an action");
        script += ClickAt(frame, button.first, 437, button.second) + std::to_string(frame + 8) +
                  " where Hero\n" + std::to_string(frame + 9) + " snapshot " + shot + "\n";
    }
    return script;
}

// The places and pictures of the steps: back, each an earlier mark; forward, later marks again,
// among them every mark the steps back stopped at, with the hero where he stood there, and then
// the recording's end. What the recording changed is undone and done again with the clock: the
// loot's worth on the bar leaves as the step goes back over the jewellery taken and comes back
// with the step forward over it, and the front door, which shut behind the hero as he walked on,
// stands open again at the mark where he stood in it.
void ExpectTheStepsWindThePlanBackAndForward(const fs::path& dir, const std::string& log)
{
    const std::vector<SPlace> all = HeroPlaces(log);
    ASSERT_GE(all.size(), size_t(kStepsBack + kStepsForward)) << log;
    const std::vector<SPlace> back(all.end() - kStepsBack - kStepsForward, all.end() - kStepsForward),
        forward(all.end() - kStepsForward, all.end());
    for (int i = 1; i < kStepsBack; ++i)
        EXPECT_LT(back[size_t(i)].clock, back[size_t(i - 1)].clock) << i << "\n" << log;
    for (int i = 1; i < kStepsForward; ++i)
        EXPECT_GT(forward[size_t(i)].clock, forward[size_t(i - 1)].clock) << i << "\n" << log;
    EXPECT_GT(forward.front().clock, back.back().clock) << log;
    EXPECT_GT(forward.back().clock, back.front().clock) << "the end lies after the last mark\n" << log;
    for (int i = kStepsBack - 2; i >= 0 && back[size_t(i)].clock <= forward[kStepsForward - 2].clock; --i) {
        const auto same = std::find_if(forward.begin(), forward.end(),
                                       [&](const SPlace& p) { return p.clock == back[size_t(i)].clock; });
        ASSERT_NE(same, forward.end()) << back[size_t(i)].clock << " ms\n" << log;
        EXPECT_EQ(same->where, back[size_t(i)].where) << back[size_t(i)].clock << " ms\n" << log;
    }

    // The loot's worth on the bar: green while the gang carries the jewellery, red without it.
    // Over the marks in the order of the clock, back and forward alike, it is red up to the
    // jewellery taken and green from there on.
    std::vector<std::pair<int, bool>> carried;
    const auto carriesTheLoot = [&](const std::string& shot) {
        const SSignal worth = Signal(ReadBytes(dir / shot), 285, 418, 360, 440);
        EXPECT_TRUE((worth.green > 20) != (worth.red > 20)) << shot;
        return worth.green > 20;
    };
    for (int i = 0; i < kStepsBack; ++i)
        carried.emplace_back(back[size_t(i)].clock,
                             carriesTheLoot("step_back_" + std::to_string(i) + ".bmp"));
    for (int i = 0; i < kStepsForward; ++i)
        carried.emplace_back(forward[size_t(i)].clock,
                             carriesTheLoot("step_forward_" + std::to_string(i) + ".bmp"));
    std::sort(carried.begin(), carried.end());
    EXPECT_FALSE(carried.front().second) << "carried before it was taken";
    EXPECT_TRUE(carried.back().second) << "not carried at the end";
    for (size_t i = 1; i < carried.size(); ++i)
        EXPECT_TRUE(carried[i].second || !carried[i - 1].second)
            << "carried at " << carried[i - 1].first << " ms, not at " << carried[i].first << " ms";

    // The last mark before the hero walked in to the safe: he stands in the doorway, and the view
    // looks through the open door at the pavement outside, the door's dark wooden leaves no longer
    // across it.
    const auto place = [](const SPlace& p) {
        float x = 0, y = 0, z = 0;
        std::sscanf(p.where.c_str(), "%f %f %f", &x, &y, &z);
        return std::pair<float, float>(x, z);
    };
    const std::vector<SPlace> safe = HeroPlaces(log, "Tresor");
    ASSERT_EQ(safe.size(), size_t(1)) << log;
    const auto [safeX, safeZ] = place(safe.front());
    int doorway = -1;
    for (int i = 0; i + 1 < kStepsBack; ++i) {
        const auto [x, z] = place(back[size_t(i)]);
        if (std::hypot(x - safeX, z - safeZ) < 0.5f)
            doorway = i + 1;
    }
    ASSERT_GT(doorway, 0) << "no mark at the safe\n" << log;
    const std::string shot = "step_back_" + std::to_string(doorway) + ".bmp";
    const std::vector<uint8_t> picture = ReadBytes(dir / shot);
    const auto pavement = [](uint32_t c) {
        const int r = int(c >> 16) & 0xFF, g = int(c >> 8) & 0xFF, b = int(c) & 0xFF;
        return std::abs(r - g) < 12 && std::abs(g - b) < 14 && r > 120 && r < 235;
    };
    const auto wood = [](uint32_t c) {
        const int r = int(c >> 16) & 0xFF, g = int(c >> 8) & 0xFF, b = int(c) & 0xFF;
        return r > 40 && r < 150 && g < r - 20 && b < g - 10 && r - b > 35;
    };
    EXPECT_GT(CountPixels(picture, 60, 40, 580, 380, pavement), 20000)
        << "the pavement through the open door in " << shot;
    EXPECT_LT(CountPixels(picture, 60, 40, 580, 380, wood), 30000) << "the shut door's leaves in " << shot;
    std::error_code ec;
    const fs::path kept = fs::path(VAREK_ARTEFACT_DIR) / "burglary";
    fs::create_directories(kept, ec);
    fs::copy_file(dir / shot, kept / "step_back_doorway.bmp", fs::copy_options::overwrite_existing, ec);
}

// The whole burglary in one program run, stage by stage. Reached so far: the hero walks to the
// phone box and calls (held press, the bubble's hand), the plan selection opens; a new plan; the
// planning overview takes the burglary and the getaway car and starts the planning HUD with the
// hero at the gang's place by the car; play and record start the recording, and the hero's order
// to take the picklock walks him to it (he takes it: planning.bmp shows the load on the HUD; the
// recording then waits, still, until record is pressed again, as after each order done); the
// backpack's list puts the picklock into his hand (bag.bmp), and a click on the front door breaks
// its lock open with it (crack.bmp shows the progress bar over the hero at work); when the work
// is done he opens the door, walks in to the safe and opens it (safe.bmp), takes the jewellery
// out of it (loot.bmp: its worth on the HUD) and walks back out to the gang's car and gets in
// (car.bmp). Next: the plan saved, replayed and carried out to the results screen with success,
// the program ended with exit code 0.
TEST_F(BurglaryLevel, APlanMadeAtThePhoneIsRecordedReplayedAndRunToSuccess)
{
    const fs::path dir = Made("sample");
    std::error_code ec;
    fs::remove(dir / "Varek", ec);
    ASSERT_TRUE(JoinInstallation(dir, VAREK_PROGRAM, "Varek", ec)) << ec.message();
    // From the picklock taken on: the backpack's button, the picklock's entry in its list, the
    // front door's upper part (its origin lies under the window's picking sphere).
    std::ofstream(dir / "script.txt") << kPlanAtThePhone
                                      << "400 snapshot planselect.bmp\n"
                                         "460 snapshot overview.bmp\n"
                                         "600 snapshot chosen.bmp\n"
                                         "668 snapshot unladen.bmp\n"
                                         "800 where Hero          # the recording waits\n"
                                         "802 move 216 437        # the pointer rests on record\n"
                                         "815 where Hero\n"
                                         "818 tips\n"
                                         "820 move 216 437        # record again\n"
                                         "822 down left\n"
                                         "824 up left\n"
                                         "830 snapshot planning.bmp\n"
                                         "840 move 597 435        # the backpack\n"
                                         "842 down left\n"
                                         "844 up left\n"
                                         "868 snapshot bag.bmp\n"
                                         "870 move 30 83          # beside the picklock, in its box\n"
                                         "872 down left\n"
                                         "874 up left\n"
                                         "880 snapshot beside.bmp\n"
                                         "882 move 62 72          # the picklock's entry\n"
                                         "884 down left\n"
                                         "886 up left\n"
                                         "900 move 196 50         # the front door\n"
                                         "902 down left\n"
                                         "904 up left\n"
                                         "990 snapshot crack.bmp\n"
                                         "1438 snapshot slab.bmp  # the pointer on the front door, cut low\n"
                                      << kFromTheDoorToTheCar << StepsBackAndForward(kFirstStep);
    const int rc = RunScriptedGame(dir, kAfterTheSteps);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    for (const char* failure : {"not in the view", "no object by that name", "Bubble: not open",
                                "text not found", "Warning: task skipped"})
        EXPECT_EQ(log.find(failure), std::string::npos) << failure << "\n" << log;

    // The call at the phone: the bubble stood open over it, the game went back to the plan
    // selection (saving the game it returns to), and the new plan reset the game for planning.
    const size_t call = log.find("Bubble middle at ");
    ASSERT_NE(call, std::string::npos) << log;
    const size_t selection = log.find("Saving Game...", call);
    ASSERT_NE(selection, std::string::npos) << "the plan selection keeps the game\n" << log;
    const size_t planning = log.find("Resetting burglary-info...", selection);
    ASSERT_NE(planning, std::string::npos) << "a plan's reset\n" << log;
    const size_t picklock = log.find("Bubble middle at ", planning);
    EXPECT_NE(picklock, std::string::npos) << "the picklock's bubble\n" << log;
    EXPECT_NE(log.find("CRACK-ENDTIME: ", picklock == std::string::npos ? 0 : picklock), std::string::npos)
        << "the door broken open with the picklock in hand\n"
        << log;
    // Once the picklock was taken and the hero stood, the recording waited for the next order: the
    // clock and the hero stood still until record was pressed again.
    const size_t paused = log.find("Recording paused at ", picklock == std::string::npos ? 0 : picklock);
    EXPECT_NE(paused, std::string::npos) << log;
    const size_t waiting = log.find("Where Hero at ", paused == std::string::npos ? 0 : paused);
    ASSERT_NE(waiting, std::string::npos) << log;
    const size_t waited = log.find("Where Hero at ", waiting + 1);
    ASSERT_NE(waited, std::string::npos) << log;
    EXPECT_EQ(log.substr(waiting, log.find('\n', waiting) - waiting),
              log.substr(waited, log.find('\n', waited) - waited))
        << log;
    // The pointer resting on record meanwhile shows its tip, which tells the player what the
    // guide's page tells: record again for the next order.
    const size_t tip = log.find("Tip at ", waited);
    ASSERT_NE(tip, std::string::npos) << log.substr(waited);
    const std::string tipLine = log.substr(tip, log.find('\n', tip) - tip);
    EXPECT_NE(tipLine.find("press record again for the next order"), std::string::npos) << tipLine;
    int box[4] = {0, 0, 0, 0};
    ASSERT_EQ(std::sscanf(tipLine.c_str(), "Tip at %d %d %d %d", &box[0], &box[1], &box[2], &box[3]), 4)
        << tipLine;
    EXPECT_TRUE(box[0] < box[2] && box[1] < box[3] && box[0] >= 0 && box[2] <= 640 && box[1] >= 0 &&
                box[3] <= 480)
        << "the tip's box on the screen: " << tipLine;
    EXPECT_LE(box[3], 390)
        << "the tip above the bar, where the overlay's buttons beside record cover none of it: " << tipLine;

    const fs::path kept = fs::path(VAREK_ARTEFACT_DIR) / "burglary";
    fs::create_directories(kept, ec);
    for (const char* shot :
         {"planselect.bmp", "overview.bmp", "chosen.bmp", "unladen.bmp", "planning.bmp", "bag.bmp",
          "beside.bmp", "crack.bmp", "safe.bmp", "loot.bmp", "slab.bmp", "car.bmp"}) {
        int w = 0, h = 0;
        uint32_t rgb = 0;
        EXPECT_TRUE(BmpPixel(ReadBytes(dir / shot), 0, 0, &w, &h, &rgb)) << shot;
        fs::copy_file(dir / shot, kept / shot, fs::copy_options::overwrite_existing, ec);
    }
    EXPECT_NE(ReadBytes(dir / "overview.bmp"), ReadBytes(dir / "chosen.bmp")) << "target and car shown";
    // The chosen burglary's emblem in its frame (top left) shows its red bull's-eye, lit like the
    // other figures, not a white silhouette.
    const std::vector<uint8_t> chosen = ReadBytes(dir / "chosen.bmp");
    const int emblem[4] = {35, 50, 190, 190};
    EXPECT_GT(CountPixels(
                  chosen, emblem[0], emblem[1], emblem[2], emblem[3],
                  [](uint32_t c) { return (c >> 16) > 150 && ((c >> 8) & 0xFF) < 120 && (c & 0xFF) < 100; }),
              1000)
        << "the bull's-eye's red";
    EXPECT_LT(CountPixels(
                  chosen, emblem[0], emblem[1], emblem[2], emblem[3],
                  [](uint32_t c) { return (c >> 16) > 235 && ((c >> 8) & 0xFF) > 235 && (c & 0xFF) > 235; }),
              500)
        << "white";

    // Walking out of the house the hero has the front wall cut low between the eye and him; the
    // pointer rests on the front door beside him (the click on the garden path was there). The
    // door glows where it is drawn, not over the cut part: its frame stood as a white slab on the
    // floor.
    EXPECT_LT(CountPixels(
                  ReadBytes(dir / "slab.bmp"), 495, 240, 640, 350,
                  [](uint32_t c) { return (c >> 16) > 230 && ((c >> 8) & 0xFF) > 230 && (c & 0xFF) > 230; }),
              1500)
        << "the door's glow over the cut wall";

    // The hero's bag on his back shows his load: none before he took anything (seen from behind),
    // the largest of his figure's three bags once the picklock weighs 20 of the 25 pounds he can
    // carry (seen from the side, the flat bag's edge along his back).
    const auto leather = [](uint32_t c) {
        const uint32_t r = c >> 16, g = (c >> 8) & 0xFF, b = c & 0xFF;
        return r > 150 && g > 70 && g < r - 50 && b < g - 40;
    };
    const int hero[4] = {250, 110, 400, 340};
    EXPECT_LT(CountPixels(ReadBytes(dir / "unladen.bmp"), hero[0], hero[1], hero[2], hero[3], leather), 20)
        << "a bag on the hero who carries nothing";
    for (const char* shot : {"planning.bmp", "crack.bmp"})
        EXPECT_GT(CountPixels(ReadBytes(dir / shot), hero[0], hero[1], hero[2], hero[3], leather), 60)
            << "the large bag on the hero's back in " << shot;
    // The watchman hears the lock broken: the noise meter stands at the left above the bar's clock,
    // its caption "Heard a noise" white on its own dark ground below the meter, not on the clock's
    // white face.
    const std::vector<uint8_t> crack = ReadBytes(dir / "crack.bmp");
    const int caption[4] = {16, 351, 96, 362};
    EXPECT_GT(CountPixels(
                  crack, caption[0], caption[1], caption[2], caption[3],
                  [](uint32_t c) { return (c >> 16) > 220 && ((c >> 8) & 0xFF) > 220 && (c & 0xFF) > 220; }),
              40)
        << "the caption's letters";
    EXPECT_GT(CountPixels(
                  crack, caption[0], caption[1], caption[2], caption[3],
                  [](uint32_t c) { return (c >> 16) < 130 && ((c >> 8) & 0xFF) < 130 && (c & 0xFF) < 130; }),
              400)
        << "the caption's dark ground";
    EXPECT_NE(ReadBytes(dir / "planning.bmp"), ReadBytes(dir / "bag.bmp")) << "the backpack's list shown";
    // A click beside the picklock, inside the box its model spans, takes nothing: the list stays
    // open with the picklock's red grip in it, and the next click on the picklock itself takes it.
    const auto red = [](uint32_t c) { return (c >> 16) > 120 && ((c >> 8) & 0xFF) < 60 && (c & 0xFF) < 60; };
    EXPECT_GT(CountPixels(ReadBytes(dir / "bag.bmp"), 76, 62, 110, 90, red), 40) << "the grip in the list";
    EXPECT_GT(CountPixels(ReadBytes(dir / "beside.bmp"), 76, 62, 110, 90, red), 40)
        << "the list still open after the click beside the picklock";

    // The safe's and the jewellery's bubbles opened after the picklock's; the loot's worth reached
    // the HUD's gang share while the hero still stood at the safe.
    const size_t safeBubble =
        picklock == std::string::npos ? picklock : log.find("Bubble middle at ", picklock + 1);
    const size_t lootBubble =
        safeBubble == std::string::npos
            ? safeBubble
            : log.find("Bubble middle at ", log.find("Bubble middle at ", safeBubble + 1) + 1);
    EXPECT_NE(lootBubble, std::string::npos) << log;
    EXPECT_NE(ReadBytes(dir / "safe.bmp"), ReadBytes(dir / "loot.bmp")) << "the loot taken";

    ExpectTheStepsWindThePlanBackAndForward(dir, log);

    // The recording hero has broken the front door open, emptied the safe and sits in the car,
    // where the bar's steps forward brought the plan back.
    ASSERT_TRUE(LoadWorldAndSave(dir, dir / "Savegame" / "game000.gam"));
    EXPECT_TRUE(TheHeroSitsInTheCarWithTheJewellery());
}

// "Where Hero at N ms: x y z" lines of the log, their positions only, in order.
std::vector<std::string> HeroPositions(const std::string& log)
{
    std::vector<std::string> found;
    for (size_t at = log.find("Where Hero at "); at != std::string::npos;
         at = log.find("Where Hero at ", at + 1)) {
        const size_t colon = log.find(':', at), eol = log.find('\n', at);
        found.push_back(log.substr(colon, eol - colon));
    }
    return found;
}

// With the picklock in hand and the pointer left on the house (where its entry in the backpack's
// list was), the inset shows the window's picture in the top-left corner over the front door. A
// click on that picture is the picture's: it orders no walk to what the view hides under it (the
// window, whose work spot lies inside the locked house), and the hero stands still with the
// picklock in hand; a click on the door beside it, once the picture is gone, breaks the door.
TEST_F(BurglaryLevel, AClickOnTheShownInsetPictureOrdersNothingInTheWorld)
{
    const fs::path dir = Made("sample");
    std::error_code ec;
    fs::remove(dir / "Varek", ec);
    ASSERT_TRUE(JoinInstallation(dir, VAREK_PROGRAM, "Varek", ec)) << ec.message();
    const std::string recording = kPlanAtThePhone, pick = kPickTheFrontDoor;
    std::ofstream(dir / "script.txt") << recording << pick.substr(0, pick.find("900 move"))
                                      << "894 where Hero\n"
                                         "895 snapshot inset.bmp\n"
                                      << ClickAt(896, 150, 60, "on the inset picture") << "930 where Hero\n"
                                      << ClickAt(950, 196, 50, "the front door") << "1055 where Hero\n";
    const int rc = RunScriptedGame(dir, 1057);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    // The picture was up where the click came: its label's box at the bottom of the corner.
    const std::vector<uint8_t> inset = ReadBytes(dir / "inset.bmp");
    EXPECT_GT(
        CountPixels(inset, 80, 125, 140, 165,
                    [](uint32_t c) { return (c >> 16) > 150 && ((c >> 8) & 0xFF) > 120 && (c & 0xFF) < 90; }),
        60)
        << "no inset shown";
    const std::vector<std::string> at = HeroPositions(log);
    ASSERT_EQ(at.size(), 3u) << log;
    EXPECT_EQ(at[0], at[1]) << "a click on the picture sent the hero walking";
    EXPECT_NE(at[1], at[2]) << "the door's click";
    const size_t door = log.find("Where Hero at ", log.find("Where Hero at ") + 1);
    EXPECT_EQ(log.rfind("CRACK-ENDTIME: ", door), std::string::npos) << "work began before the door's click";
    EXPECT_NE(log.find("CRACK-ENDTIME: ", door), std::string::npos) << "the door broken open\n" << log;
}

} // namespace
