// The second burglary: Haus_E, the jeweller's on the east side of the street south of Haus_B, out
// of the street camera's view behind its start. Its door is left unlocked at night, for the
// jeweller's watchman sits inside; the gold lies in a locked steel cabinet that only a drill opens,
// which the gang must buy from the dealer first. The watchman hears the gang set off from its car:
// the view cuts to the shop's door, pulls back over the street, and he goes to check the cabinet.
// When the gang is back at its car the story's last job is done: the burglary may count as a
// success and the closing movie plays.
#include <cstring>
#include <memory>

#include "GAMES/Rulo2/behaviour/CActionEntry.h"
#include "GAMES/Rulo2/behaviour/CKindData.h"
#include "GAMES/Rulo2/behaviour/CKindState.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/ObjectPaths.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldTreeWalk.h"
#include "tools/make-sample-data/LevelBuilder.h"

namespace sample {

namespace {

// Haus_E stands on the east side (turned three quarters) from z = -2.4 down to -4.4, its front
// door at z = -3.4; its ground floor's inside lies between x = 1.19 and 2.71.
const CVector kShopAt(1.15f, 0.0f, -2.4f);
// The cabinet by the back wall, its door towards the street's start; the watchman's chair in the
// south corner, from where he sees both the door and the cabinet.
const CVector kCabinetAt(2.6f, kSlab, -3.5f);
const CVector kShopGuardPost(2.05f, kSlab, -4.15f);
// The gang's car stops on the road in front of the shop, by the east kerb and clear of the lane in
// the road's middle, as the cars parked by the west kerb stand; the gang gets out onto the east
// pavement short of the door, so that the view behind the leader shows the door ahead.
const CVector kShopCarAt(-kCarAt.x, 0.0f, -3.6f);
const CVector kShopGangAt(0.6f, 0.02f, -3.9f);
constexpr int32_t kShopLootNeeded = 60; // percent
constexpr int32_t kShopParTime = 150'000;
// The requests a gang member gives as he comes within an object's reach or leaves it, and the one
// the burglary's marker sends the watchman (a verb no player command uses).
constexpr int32_t kVerbCameInReach = 15, kVerbLeftReach = 16, kVerbGangHeard = 20;
// How far the car's engine is heard, and the flags of the marker (the gang has set off) and of the
// watchman (he has heard it).
constexpr float kEngineReach = 0.7f;
constexpr int32_t kFlagSetOff = 0, kFlagHeard = 0;
// The two camera moves, in ms, and their easing (slow start and end, linear).
constexpr int32_t kCutTime = 800, kPullBackTime = 1200;
constexpr int32_t kEaseBoth = 3, kEaseLinear = 2;
// The cabinet's working time: the drill takes longer than a picklock on a door.
constexpr float kCabinetWorkingTime = 25.0f;

} // namespace

void CLevel::BuildSecondBurglary(int32_t& recorderId)
{
    CNode* folder = ModelFolder("Juwelier");
    CNode* objects = ObjectsTree->AddChild(new CNode("Juwelier"));

    // The cabinet: the wall safe's steel body, locked, cracked only with a tool that opens safes.
    {
        SDefinition d = Define("Geldschrank", objects,
                               {{"CLOSED", models["Tresor_zu"]},
                                {"OPENING", models["Tresor_offen"]},
                                {"OPEN", models["Tresor_offen"]},
                                {"CLOSING", models["Tresor_zu"]}});
        for (CObjectState* state = d.definition->firstState; state; state = state->next)
            if (std::strcmp(state->name, "OPENING") == 0 || std::strcmp(state->name, "CLOSING") == 0) {
                state->flagA = 1;
                state->animEnd = 0.5f;
                state->animSpeed = 100;
            }
        CObjectLogic* logic = GiveLogic(d, KIND_FIXED, "Kasterl");
        SetValues(logic->ownKindData.get(), {kCabinetWorkingTime});
        auto* data = static_cast<CFixedKindData*>(logic->ownKindData.get());
        data->values[1] = kMaterialSteel;
        data->values[2] = kCrackSafes;
        auto locked = std::make_unique<CFixedState>();
        locked->locked = 1;
        logic->ownConditions = std::move(locked);
    }

    // The gold: a bar worth 8,000 and weighing 6 lbs, taken from in front of the cabinet.
    {
        CMeshBuilder b;
        b.Box(b.Material(Plain(0.95f, 0.78f, 0.2f, 0.6f)), CVector(-0.035f, 0, -0.015f),
              CVector(0.035f, 0.02f, 0.015f));
        const SModel bar = AddModel("Goldbarren", b, folder);
        AddAttackPoints(bar, {CVector(0, -0.16f, -0.25f)});
        Define("Gold", objects, {{"STAND", bar}});
        CObjectLogic* logic = GiveLogic(defs["Gold"], KIND_LOOT, "Inventory Object");
        SetValues(logic->ownKindData.get(), {0.03f, 8000.0f});
        SetNumber(logic->ownTaskList->tasks.front().get(), 1, 1);
    }

    // The drill: weight (6 lbs), price (within a new game's cash), then its effectiveness against
    // alarm systems, locks and safes, the breaks-object flag, and its factor and then its noise on
    // glass, wood, metal and alarm systems: it opens steel well and loudly, and does nothing for
    // locks.
    {
        CMeshBuilder b;
        b.Box(b.Material(Plain(0.15f, 0.35f, 0.7f)), CVector(-0.03f, 0, -0.015f),
              CVector(0.03f, 0.04f, 0.015f));
        b.Box(b.Material(Plain(0.7f, 0.72f, 0.75f, 0.2f)), CVector(0.03f, 0.015f, -0.003f),
              CVector(0.07f, 0.021f, 0.003f));
        const SModel drill = AddModel("Bohrmaschine", b, folder);
        AddAttackPoints(drill, {CVector(0.12f, 0, 0), CVector(-0.12f, 0, 0)});
        Define("Bohrer", objects, {{"STAND", drill}});
        CObjectLogic* logic = GiveLogic(defs["Bohrer"], KIND_TOOL, "Inventory Object");
        SetValues(logic->ownKindData.get(), {0.03f, 10.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.1f, 0.5f,
                                             1.0f, 0.0f, 0.5f, 0.8f, 1.0f, 0.0f});
        logic->ownKindData->Values()[CToolKindData::kDamaging] = 0;
        auto tool = std::make_unique<CToolState>();
        tool->condition = 2.0f;
        logic->ownConditions = std::move(tool);
        SetNumber(logic->ownTaskList->tasks.front().get(), 0, 1);
        // The cabinet answers the drill with its crack task.
        CTaskList& crack =
            OnAction(*defs["Geldschrank"].definition->objectLogic->ownTaskList, 4, defs["Bohrer"].definition);
        SetNumber(AddItem(crack, "Crack"), 0, 0);
    }
    BuildHouse("Haus_E", kShopAt, 3, true);
    CWorldObject* door = lastDoor;
    CWorldObject* window = lastWindow;
    CWorldObject* cabinet = PlaceObject(lastInside, "Geldschrank", defs["Geldschrank"], kCabinetAt);
    CWorldObject* gold = PlaceObject(cabinet, "Gold", defs["Gold"], kCabinetAt + CVector(0, 0.16f, 0));

    // The watchman in his chair. The gang's first steps away from its car reach him (a request
    // from the burglary's marker): the view cuts to the shop's door as he turns to it and pulls
    // back over the street, and he goes to check that the cabinet is still shut, locked and
    // whole. He does so once a night: his flag remembers it.
    CWorldObject* guard = PlaceObject(lastInside, "Wachmann", defs["Wachmann"], kShopGuardPost);
    guard->angle = 3.1415927f;
    {
        CTaskList& night = OwnTaskList(guard);
        SetPosition(AddItem(night, "Guard"), 1, kShopGuardPost);
        CTaskList& heard = OnAction(night, kVerbGangHeard);
        CDependency& once = *night.dependencies.back();
        once.useFlags = 1;
        once.flagMask = 1u << kFlagHeard;
        once.flagValues = 0;
        SetNumber(AddItem(heard, "SetFlag"), 0, kFlagHeard);
        CTaskItem* cut = AddItem(heard, "Direct Camera");
        SetNumber(cut, 0, kCutTime);
        auto* shot = static_cast<CCameraParam*>(cut->parameters[1].get());
        const float eye[3] = {0.3f, 0.55f, -3.0f}, doorAt[3] = {1.15f, 0.3f, -3.4f};
        for (int i = 0; i < 3; ++i) {
            shot->position[i] = eye[i];
            shot->target[i] = doorAt[i];
        }
        SetNumber(cut, 2, kEaseBoth);
        CTaskItem* back = AddItem(heard, "Camera");
        SetNumber(back, 0, kPullBackTime);
        SetPosition(back, 1, CVector(-0.4f, 1.4f, -2.2f));
        SetPosition(back, 2, CVector(1.4f, 0.2f, -3.4f));
        SetNumber(back, 3, kEaseLinear);
        CTaskItem* check = AddItem(heard, "Check Lockers");
        SetObject(check, 0, cabinet);
        for (size_t flag = 2; flag <= 4; ++flag)
            SetNumber(check, flag, 1);
    }

    // The second burglary: where car and gang start, what belongs to it (the shop's door and
    // window, the cabinet, the gold and the watchman), the share of the loot it needs and its par
    // time. Its marker where the car stops hears the car's engine ticking over within a short
    // reach: a gang member who walks out of that reach (request 16) is the gang setting off, and
    // one who comes back into it (request 15) after that is the gang back at its car: the story's
    // last job is done. It may count as a success, and in the burglary the closing movie plays.
    CWorldObject* group = Group(WorldRoot, "Einbruch_2");
    CWorldObject* target = PlaceObject(group, "Einbruch", defs["Einbruch"], kShopCarAt);
    CTaskList& stop = OwnTaskList(target);
    CTaskItem* burglary = AddItem(stop, "BurglaryTarget");
    SetNumber(burglary, 0, 2);
    SetRadius(burglary, 1, 3.5f);
    SetPosition(burglary, 2, kShopCarAt);
    for (size_t member = 0; member < 4; ++member)
        SetPosition(burglary, 3 + member, kShopGangAt + CVector(-0.1f * float(member), 0, 0));
    CWorldObject* parts[] = {door, window, cabinet, gold, guard};
    for (size_t i = 0; i < std::size(parts); ++i)
        SetObject(burglary, 9 + i, parts[i]);
    SetNumber(burglary, 19, kShopLootNeeded);
    SetNumber(burglary, 20, kShopParTime);
    SetNumber(burglary, 21, 0); // up the road, towards the street's end
    {
        CTaskItem* engine = AddItem(stop, "Environment Sound");
        SetRadius(engine, 0, kEngineReach);
        static_cast<CTextParam*>(engine->parameters[1].get())->text = "TRUCK";
        SetRadius(engine, 2, 0.3f);
        // The marker goes on being ticked wherever the camera is: the gang leaves its view.
        OwnLogic(target)->ownKindData->processAlways = 1;

        CTaskList& setOff = OnAction(stop, kVerbLeftReach);
        SetNumber(AddItem(setOff, "SetFlag"), 0, kFlagSetOff);
        CActionEntry& heard =
            static_cast<CActionParam*>(AddItem(setOff, "GenerateActionCode")->parameters[0].get())->action;
        heard.action = kVerbGangHeard;
        heard.target = guard;

        // Back at the car: once per setting off (the flag cleared), so that the engine's reach,
        // renewed as the marker goes on, does not end the story twice.
        CTaskList& back = OnAction(stop, kVerbCameInReach);
        CDependency& afterSetOff = *stop.dependencies.back();
        afterSetOff.useFlags = 1;
        afterSetOff.flagMask = afterSetOff.flagValues = 1u << kFlagSetOff;
        SetNumber(AddItem(back, "ClearFlag"), 0, kFlagSetOff);
        AddItem(back, "Enable Burglary Success");
        AddItem(back, "InitOutro");
    }

    // Numbered after everything the first burglary and the alarm system numbered, so that theirs
    // stay as older plans know them.
    for (CWorldObject* recorded : {door, window, cabinet, gold, guard})
        OwnLogic(recorded)->recorderId = ++recorderId;
}

} // namespace sample
