/*
 * Sets up and ends burglaries from the task lists of the world. CBurglaryTargetTask::Start does
 * its work only while BurglaryTargetReset is set, in planning or burglary, and for the burglary
 * number the plan carries. It reads the loot share, par time, start point and leash radius from
 * its parameters, gathers the named characters and the houses (or lone objects) as burglary
 * groups, and places the getaway car and the plan's members. It then totals the loot of those
 * groups and logs a report unless GameModeFlag is set. FindBurglaryTarget walks the world tree for
 * such a task, and GangStartUnderTheCar and NoLootToBeHad read the same parameter slots to say why
 * planning cannot start. CFinishBurglaryTask counts the gang members who are out and opens the
 * results once every one has escaped or been caught.
 */
#include "GAMES/Rulo2/behaviour/tasks/BurglaryTasks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/CCdAudio.h"
#include "GAMES/Rulo2/app/CGameSoundManager.h"
#include "GAMES/Rulo2/app/GameClock.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/CTaskList.h"
#include "GAMES/Rulo2/behaviour/CTaskParam.h"
#include "GAMES/Rulo2/behaviour/Feedback.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/behaviour/ObjectIds.h"
#include "GAMES/Rulo2/behaviour/ObjectReferences.h"
#include "GAMES/Rulo2/behaviour/RecordControl.h"
#include "GAMES/Rulo2/behaviour/RecordEvents.h"
#include "GAMES/Rulo2/behaviour/TaskTypeTable.h"
#include "GAMES/Rulo2/behaviour/WatchLists.h"
#include "GAMES/Rulo2/behaviour/tasks/TaskHelpers.h"
#include "GAMES/Rulo2/editor/GroundProbe.h"
#include "GAMES/Rulo2/interface/CTextTree.h"
#include "GAMES/Rulo2/interface/HudState.h"
#include "GAMES/Rulo2/interface/InterfaceGlobals.h"
#include "GAMES/Rulo2/interface/ScreenRequests.h"
#include "GAMES/Rulo2/navigation/Navigation.h"
#include "GAMES/Rulo2/navigation/PathFinder.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/GamePasses.h"
#include "GAMES/Rulo2/world/ObjectInstances.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldRays.h"
#include "GAMES/Rulo2/world/WorldTreeWalk.h"
#include "LIBS/System/LogPrintf.h"

using namespace tasks;

namespace {

// Parameter slots of the target task: 0 the burglary number, 1 the leash radius, 2 the car
// position, 3 to 8 the six member starts (3 the hero), 9 to 18 the ten burglary objects, 19 the
// loot share in percent, 20 the par time and 21 the car's turn in degrees.
constexpr int32_t kFirstMemberPosition = 3;
constexpr int32_t kMemberPositions = 6;
constexpr int32_t kFirstObject = 9;
constexpr int32_t kObjects = 10;

// A box counts as empty when its min exceeds its max on any one axis, as it does before any bounds
// were set.
bool BoxIsEmpty(const CWorldObject* o)
{
    const CWorldObject::SExtras& box = o->Extras();
    return box.boundsAMin.x > box.boundsAMax.x || box.boundsAMin.y > box.boundsAMax.y ||
           box.boundsAMin.z > box.boundsAMax.z;
}

// The getaway car of the plan as the special object: made on first use, else
// given the plan's car definition anew.
CWorldObject* PrepareGetawayCar(CObjectNode* definition)
{
    // SpecialObject is reused from plan to plan: an existing one is turned back into a placed
    // object of the new definition and its logic is started again, so the car stays one world
    // object; either way its recorder id becomes kSpecialObjectId.
    CWorldObject* car = SpecialObject;
    if (!car) {
        car = SpawnInstanceNode(definition, true);
    } else {
        car->objectKind = CWorldObject::KIND_OBJECT;
        car->reference = definition;
        if (car->objectLogic)
            car->objectLogic->Init(car);
    }
    SpecialObject = car;
    if (car->objectLogic)
        car->objectLogic->recorderId = int32_t(kSpecialObjectId);
    return car;
}

void PlaceGetawayCar(CWorldObject* car, const CVector& at, int32_t degrees)
{
    // The car stands on the point where the ground probe hits the world; without a hit it stays at
    // `at` as given.
    CVector origin, direction, ground = at;
    MakeGroundProbe(&origin, &direction, at);
    CVector hit;
    CWorldObject* node = nullptr;
    if (WorldRoot && IntersectRayWithNode(WorldRoot, origin, direction, &hit, &node, false))
        ground = hit;
    // Bounds are filled from the doors only when none are set; if they are still empty afterwards
    // the car is not raised.
    if (BoxIsEmpty(car))
        UpdateDoorBounds(car);
    if (!BoxIsEmpty(car))
        ground.y += (car->Extras().boundsAMax.y - car->Extras().boundsAMin.y) * 0.5f;
    car->position = ground;
    // Degrees to radians: 90 gives pi/2.
    car->angle = float(degrees) / 180.0f * kPi;
}

const char* Bool(bool value)
{
    return value ? "true" : "false";
}

const char* MaterialName(int32_t i)
{
    static const char* const names[] = {"glas", "wood", "steel", "hightech"};
    // An index outside 0..3 gives "illegal"; Report passes -1 when the object has fewer than three
    // values.
    return i >= 0 && i < 4 ? names[i] : "illegal";
}

const char* CrackTypeName(int32_t i)
{
    static const char* const names[] = {"undefined", "picklocks", "picksafes", "alarmsystems"};
    return i >= 0 && i < 4 ? names[i] : "illegal";
}

const char* KindNameOf(int32_t i)
{
    static const char* const names[] = {"item",        "item-loot",      "item-tool",
                                        "immobilie",   "character-a",    "character-b",
                                        "character-c", "durchgang-tuer", "durchgang-fenster"};
    return i >= 0 && i < 9 ? names[i] : "illegal";
}

const char* TypeNameOf(const CWorldObject* o)
{
    // Empty when the object, its logic or its kind data is missing.
    const CKindData* data = o && o->objectLogic ? o->objectLogic->EffectiveKindData() : nullptr;
    return data ? data->name.c_str() : "";
}

// A placed object counts as default unless its kind data's common number flags it.
bool IsDefault(const CWorldObject* o)
{
    const CKindData* data = o && o->objectLogic ? o->objectLogic->EffectiveKindData() : nullptr;
    // Missing kind data also counts as default.
    return !data || data->minBurglaryLevel == 0;
}

// The objects that alarm-system and remote-state items of a list and its dependencies name.
void CollectReferences(const CTaskList* list, std::vector<CWorldObject*>& out)
{
    if (!list)
        return;
    // Only TASK_ALARMANLAGE items and task types 64 to 68 contribute; the search follows every
    // dependency's child list, and an object named twice is listed twice.
    for (const auto& item : list->tasks) {
        const int32_t type = item->taskType;
        if (type != TASK_ALARMANLAGE && (type < 64 || type > 68))
            continue;
        for (const auto& p : item->parameters)
            if (auto* ref = dynamic_cast<CObjectRefParam*>(p.get()); ref && ref->object)
                out.push_back(ref->object);
    }
    for (const auto& d : list->dependencies)
        CollectReferences(d->childList.get(), out);
}

void Report(int32_t number, float value, float weight, const std::vector<CWorldObject*>& loot,
            const std::vector<CWorldObject*>& secured, const std::vector<CWorldObject*>& others)
{
    // Only numbers 1 to 19 are looked up as display text; burglary 25 prints its key "LEVEL_25".
    const std::string key = "LEVEL_" + std::to_string(number);
    const bool named = number >= 1 && number <= 19;
    LogPrintf("**** BURGLARY #%d (\"%s\")", number, named ? GetDisplayText(key.c_str()) : key.c_str());
    LogPrintf("total loot value: %.2f", double(value));
    LogPrintf("total loot weight: %.2f", double(weight));
    LogPrintf("total loot needed: %.2f", double(RequiredLootShare));
    LogPrintf("par time: %.2f", double(BurglaryParTime));
    int32_t n = 0;
    for (CWorldObject* c : BurglaryCharacters) {
        const CKindData* data = c->objectLogic ? c->objectLogic->EffectiveKindData() : nullptr;
        LogPrintf("character #%d: %s, speed: %.2f", ++n, TypeNameOf(c),
                  double(data ? data->SpeedFactor() : 0.0f));
    }
    n = 0;
    for (CWorldObject* o : loot) {
        const CKindData* data = o->objectLogic->EffectiveKindData();
        LogPrintf("loot #%d: %s (%s)", ++n, ObjectDisplayName(o).c_str(), TypeNameOf(o));
        LogPrintf("  default: %s, value: %.2f, weight: %.2f", Bool(IsDefault(o)),
                  double(data ? data->Price() : 0), double(data ? data->Weight() : 0));
    }
    n = 0;
    for (CWorldObject* o : secured) {
        CObjectLogic* logic = o->objectLogic;
        const CKindData* data = logic ? logic->EffectiveKindData() : nullptr;
        // The three values are read only when there are at least three: v[0] is the working time
        // as float bits, v[1] the material and v[2] the crack type; without them it prints 0.00
        // and "illegal".
        const uint32_t* v = data && data->ValueCount() >= 3 ? data->Values() : nullptr;
        LogPrintf("alarm-system #%d: %s (%s)", ++n, ObjectDisplayName(o).c_str(), TypeNameOf(o));
        LogPrintf("  default: %s, working-time: %.2f, material: %s, crack-type: %s, open: %s, locked: %s, "
                  "active: %s, clickable: %s",
                  Bool(IsDefault(o)), double(v ? WordAsFloat(v[0]) : 0.0f),
                  MaterialName(v ? int32_t(v[1]) : -1), CrackTypeName(v ? int32_t(v[2]) : -1),
                  Bool(logic && logic->IsOpen()), Bool(logic && logic->IsLocked()),
                  Bool(logic && logic->IsActive()), Bool(data && data->clickable));
        // The references are the objects named by the secured object's own main task list and,
        // recursively, by that list's dependencies.
        std::vector<CWorldObject*> references;
        if (logic)
            CollectReferences(logic->MainTaskList(), references);
        int32_t r = 0;
        for (CWorldObject* ref : references)
            LogPrintf("  reference #%d: %s", ++r, ObjectDisplayName(ref).c_str());
    }
    n = 0;
    for (CWorldObject* o : others) {
        const CKindData* data = o->objectLogic ? o->objectLogic->EffectiveKindData() : nullptr;
        // Objects without kind data or not clickable are skipped and do not advance the count.
        if (!data || !data->clickable)
            continue;
        LogPrintf("clickable #%d: %s (%s)", ++n, ObjectDisplayName(o).c_str(), KindNameOf(data->kind));
        LogPrintf("  default: %s, type: %s", Bool(IsDefault(o)), TypeNameOf(o));
    }
}

} // namespace

// ---------------------------------------------------------------- BurglaryTarget

void CBurglaryTargetTask::Start(CObjectLogic& logic, TaskParamList& parameters)
{
    // Target tasks of other burglaries, and any start outside the reset or outside planning and
    // burglary, leave every burglary global untouched.
    const int32_t number = NumberAt(parameters, 0);
    if (!BurglaryTargetReset || (GamePhase != PHASE_PLANNING && GamePhase != PHASE_BURGLARY) ||
        number != PlanBurglaryNumber)
        return;
    // Slot 19 is a percent: 75 gives a required share of 0.75.
    RequiredLootShare = float(NumberAt(parameters, 19)) / 100.0f;
    BurglaryParTime = NumberAt(parameters, 20);
    BurglaryStartPoint = logic.GetPosition();
    BurglaryLeashRadius = RadiusAt(parameters, 1);

    // Both lists are rebuilt from scratch, so a second start does not add to the previous
    // burglary's.
    BurglaryCharacters.clear();
    BurglaryHouses.clear();
    // The burglary's characters (its guards) take part in the planning and the burglary: the
    // character list that the reset builds next keeps only chosen characters and the gang.
    ChosenCharacterIds.clear();
    // Empty slots are skipped. Characters go to BurglaryCharacters, and their non-zero ids to
    // ChosenCharacterIds; every other object adds its house, or itself, only if IsBurglaryHouse
    // does not already report it.
    for (int32_t i = 0; i < kObjects; ++i) {
        CWorldObject* o = ObjectAt(parameters, size_t(kFirstObject + i));
        if (!o)
            continue;
        if (IsCharacter(o)) {
            BurglaryCharacters.push_back(o);
            if (o->objectLogic && o->objectLogic->objectId)
                ChosenCharacterIds.push_back(o->objectLogic->objectId);
            continue;
        }
        // An object in no house (a designer's level has none) stands on its own: its loot and what
        // it holds count, as a house's would.
        CWorldObject* house = LocationOf(o).house;
        if (!house)
            LogPrintf("burglary-object \"%s\" lies in no house: it counts on its own",
                      ObjectDisplayName(o).c_str());
        if (!IsBurglaryHouse(house ? house : o))
            BurglaryHouses.push_back(house ? house : o);
    }

    // Only with a plan car: it stands at slot 2, turned by the degrees of slot 21.
    if (PlanCar)
        PlaceGetawayCar(PrepareGetawayCar(PlanCar), PositionAt(parameters, 2), NumberAt(parameters, 21));

    // Members are taken in plan order, at most six: member i stands at slot 3 + i, and its
    // pathfinder is sent to that same point.
    for (int32_t i = 0; i < PlanMemberArray.count() && i < kMemberPositions; ++i) {
        CWorldObject* member = PlanMemberArray[size_t(i)].member;
        if (!member)
            continue;
        const CVector at = PositionAt(parameters, size_t(kFirstMemberPosition + i));
        member->position = at;
        if (PATHFINDER* path = member->objectLogic ? member->objectLogic->GetPathfinder() : nullptr)
            path->GoTo(at, nullptr);
    }

    float value = 0.0f, weight = 0.0f;
    std::vector<CWorldObject*> loot, secured, others;
    // The totals come from a walk from WorldRoot over the burglary groups; only the value is kept
    // in TargetLootValue, while the weight and lists serve the report.
    CollectHouseStatistics(WorldRoot, value, weight, &loot, &secured, &others, BurglaryHouses);
    TargetLootValue = value;
    if (!GameModeFlag)
        Report(number, value, weight, loot, secured, others);
}

namespace {

// The burglary target task of burglary `number` and the placed object whose list holds it.
CTaskItem* FindBurglaryTarget(CWorldObject* first, int32_t number, CWorldObject** holder = nullptr)
{
    CTaskItem* found = nullptr;
    // The walk stops at the first match (the callback returns false) and otherwise goes on through
    // the whole tree.
    WalkWorldTree(first, [number, holder, &found](CWorldObject* n) {
        // Only placed objects with a definition are searched.
        CObjectNode* definition = n->objectKind == CWorldObject::KIND_OBJECT ? n->Definition() : nullptr;
        if (!definition)
            return true;
        // A placed object without logic of its own runs its definition's list.
        const CObjectLogic* logic = n->objectLogic ? n->objectLogic : definition->objectLogic;
        const CTaskList* list = logic ? logic->MainTaskList() : nullptr;
        if (!list)
            return true;
        for (const auto& item : list->tasks) {
            if (!item || item->taskType != TASK_BURGLARY_TARGET || item->parameters.empty())
                continue;
            // The burglary number must be the first parameter, as an integer parameter; any other
            // kind there never matches.
            const auto* burglary = dynamic_cast<const CIntParam*>(item->parameters.front().get());
            if (burglary && burglary->value == number) {
                found = item.get();
                // The holder is set only when a task is found.
                if (holder)
                    *holder = n;
                return false;
            }
        }
        return true;
    });
    return found;
}

std::string PrintedPoint(const CVector& p)
{
    char text[96];
    // Two decimals, parted by slashes: (1, 2.5, -3) prints "1.00/2.50/-3.00".
    std::snprintf(text, sizeof text, "%.2f/%.2f/%.2f", double(p.x), double(p.y), double(p.z));
    return text;
}

} // namespace

bool HasBurglaryTarget(CWorldObject* first, int32_t number)
{
    return FindBurglaryTarget(first, number) != nullptr;
}

std::string GangStartUnderTheCar(CWorldObject* first, int32_t number, const CObjectNode* car)
{
    CWorldObject* holder = nullptr;
    CTaskItem* target = FindBurglaryTarget(first, number, &holder);
    const CRootNode* model = car && car->firstState ? car->firstState->GetModelRoot() : nullptr;
    // No message without the task or the car's model, nor when the model's x or z bounds are
    // empty.
    if (!target || !model || model->boundsMin.x > model->boundsMax.x ||
        model->boundsMin.z > model->boundsMax.z)
        return "";
    const CVector at = PositionAt(target->parameters, 2);
    const CVector hero = PositionAt(target->parameters, kFirstMemberPosition);
    // The hero's start in the car's own frame, the car turned as the burglary places it.
    const float angle = float(NumberAt(target->parameters, 21)) / 180.0f * kPi;
    const float c = std::cos(angle), s = std::sin(angle);
    const float dx = hero.x - at.x, dz = hero.z - at.z;
    // Rotates the hero's offset from the car by the car's turn: at 90 degrees c = 0 and s = 1, so
    // an offset of dx = 2, dz = 0 becomes x = 0, z = 2, which is then tested against the model's x
    // and z bounds.
    const float x = dx * c - dz * s, z = dx * s + dz * c;
    if (x < model->boundsMin.x || x > model->boundsMax.x || z < model->boundsMin.z || z > model->boundsMax.z)
        return "";
    const std::string name = ObjectDisplayName(holder);
    return "Burglary " + std::to_string(number) +
           " would start with the getaway car standing on the hero: the BurglaryTarget task of \"" + name +
           "\" puts the car (\"Car\") at " + PrintedPoint(at) + " and the hero (\"Hero\") at " +
           PrintedPoint(hero) +
           ", under it. Planning was not started.\n\nSet where they start: in the Task List of \"" + name +
           "\" (its Object Properties, Show Main-Task-List), double-click the task's \"Car\" or "
           "\"Hero\" line, drag the circle in the view to the place and press OK.";
}

std::string NoLootToBeHad(CWorldObject* first, int32_t number)
{
    CWorldObject* holder = nullptr;
    CTaskItem* target = FindBurglaryTarget(first, number, &holder);
    const int32_t needed = target ? NumberAt(target->parameters, 19) : 0;
    // No message without a target task or when slot 19 asks for 0% or less.
    if (needed <= 0)
        return "";
    // The burglary's groups as its Start finds them: the houses of its objects, or the objects
    // themselves where they lie in no house.
    std::vector<CWorldObject*> groups;
    // Unlike Start, this does not drop a house that several objects share, so it may appear more
    // than once in groups.
    for (int32_t i = 0; i < kObjects; ++i) {
        CWorldObject* o = ObjectAt(target->parameters, size_t(kFirstObject + i));
        if (!o || IsCharacter(o))
            continue;
        CWorldObject* house = LocationOf(o).house;
        groups.push_back(house ? house : o);
    }
    float value = 0.0f, weight = 0.0f;
    // Only the totals are wanted, so the lists are null; the walk starts from `first`.
    CollectHouseStatistics(first, value, weight, nullptr, nullptr, nullptr, groups);
    // Any loot value above zero lets planning go ahead.
    if (value > 0.0f)
        return "";
    const std::string name = ObjectDisplayName(holder);
    return "Burglary " + std::to_string(number) + " needs " + std::to_string(needed) +
           "% of its loot, but it has no loot to be had: " +
           (groups.empty() ? std::string("its BurglaryTarget task of \"") + name + "\" names no object"
                           : std::string("no loot (an object of type \"Item - Beute\" with a value) lies in "
                                         "or is an object that its BurglaryTarget task of \"") +
                                 name + "\" names") +
           ". Planning was not started.\n\nName the loot: in the Task List of \"" + name +
           "\" (its Object Properties, Show Main-Task-List), select the loot in the World Tree, "
           "double-click one of the task's \"Object\" lines and press Pick Object, then OK. An "
           "object in a group whose name begins with \"Haus\" brings all the loot of that house; one "
           "in no house counts with what it holds. Or set \"Loot Needed (0..100%)\" to 0.";
}

// ---------------------------------------------------------------- burglary flow

namespace {

// Once the hero sits in the car, the members still out keep the burglary from ending: the car
// says whom it waits for, for as long as it waits, so that a member left without a way to the
// car (in the recording, or in the plan carried out) is no silent wait.
void TellWhomTheCarWaitsFor(CWorldObject* car, const CWorldObject* entering,
                            const std::vector<CWorldObject*>& out)
{
    // An empty list removes the bubble.
    if (!car)
        return;
    if (out.empty()) {
        RemoveTextBubble(car);
        return;
    }
    // Someone other than the hero entering only refreshes a bubble that is already shown
    // (GetTextBubbleLines not below zero); the hero's entry is the one that first puts it up.
    if (entering != Hero && GetTextBubbleLines(car) < 0)
        return;
    std::string names;
    for (const CWorldObject* member : out)
        names += (names.empty() ? "" : ", ") + CharacterText(member);
    std::string text = GetDisplayText("MENU_PP_GANGWAITS");
    const size_t mark = text.find("%s");
    // Names are joined by ", " and replace the first "%s" of the text; without one they are added
    // after a space.
    text = mark == std::string::npos ? text + " " + names : text.replace(mark, 2, names);
    ShowTextBubble(car, text.c_str(), true);
}

} // namespace

void CFinishBurglaryTask::Start(CObjectLogic& logic, TaskParamList&)
{
    // The one who gets in is hidden and the window sound plays at him.
    CWorldObject* entering = logic.action.source;
    if (entering) {
        SetDisplayFlag(entering, true);
        if (SoundManager)
            SoundManager->play("WINDOW_SHUT", entering, 0, 0, 0, 5.0f, 1.0f, 1.0f, 0);
    }
    std::vector<CWorldObject*> stillOut;
    // While planning is recorded, plan members whose flags lack bit 0x02 count as still out.
    if (GamePhase == PHASE_PLANNING && RecordState == RECORD_RECORD) {
        for (const SPlanMember& m : PlanMemberArray)
            if (m.member && !(m.member->flags & 0x02))
                stillOut.push_back(m.member);
        TellWhomTheCarWaitsFor(logic.worldNode, entering, stillOut);
    }
    // Planning and burglary rule each other out, so stillOut is still empty when the burglary
    // branch fills it.
    if (GamePhase != PHASE_BURGLARY)
        return;
    int32_t out = 0;
    for (SGangMember& m : GangMemberList) {
        // The one getting in is marked escaped; escaped or caught members are out, and any other
        // member with an object is still out.
        if (entering && m.object == entering)
            m.escaped = 1;
        if (m.escaped || m.caught)
            ++out;
        else if (m.object)
            stillOut.push_back(m.object);
    }
    TellWhomTheCarWaitsFor(logic.worldNode, entering, stillOut);
    // The burglary ends only when every gang member is out; an empty gang list never ends it.
    if (GangMemberList.empty() || out != int32_t(GangMemberList.size()))
        return;
    // Ending switches to real-time play, stops recording and opens the results menu on the menu
    // clock.
    SetPlanMode(PHASE_REALTIME);
    RecordState = RECORD_NORMAL;
    InterfaceMode = 0;
    OpenResultsMenu(MenuClock());
    ResultsMenuOpen = 1;
}

void CEnableBurglarySuccessTask::Start(CObjectLogic&, TaskParamList&)
{
    ResultsSwitch = 1;
}

void CReduceCrimerateTask::Start(CObjectLogic&, TaskParamList& parameters)
{
    CWorldObject* hero = CurrentCharacter;
    CObjectLogic* logic = hero ? hero->objectLogic : nullptr;
    auto* state = logic ? dynamic_cast<CCharacterAState*>(logic->conditions.get()) : nullptr;
    // Scales the crime records by a percent: 50 halves them, 0 clears them, 200 doubles them; only
    // when the current character's conditions are a CCharacterAState.
    if (state)
        state->crimeRecords *= float(NumberAt(parameters, 0)) / 100.0f;
}

void CPlanModeTask::Start(CObjectLogic&, TaskParamList&)
{
    // The guide's last page, reached once a tool was bought: the call ends it.
    if (TutorialAt(8, 0)) {
        OpenMessageMenu(MenuClock(), GetDisplayText("HERO_TUTORIAL_COMPLETE"), 11, 0);
        return;
    }
    // Otherwise the tutorial moves on and the game is asked to return to plan selection.
    TutorialNextPage(1);
    ReturnToPlanSelect = 1;
}

void CInitFakeHeroTask::Start(CObjectLogic& logic, TaskParamList&)
{
    CWorldObject* self = logic.worldNode;
    if (!self)
        return;
    // Outside level 2 the object gets bit 0x02 set; in level 2 it becomes CurrentCharacter with
    // that bit cleared.
    if (BurglaryLevel != 2) {
        self->flags |= 0x02;
        return;
    }
    CurrentCharacter = self;
    self->flags &= uint8_t(~0x02);
}

bool CInitFakeHeroTask::Update(CObjectLogic&)
{
    // The result follows BurglaryLevel != 2 on every call.
    return BurglaryLevel != 2;
}

void CInitOutroTask::Start(CObjectLogic&, TaskParamList&)
{
    // Only in the burglary: every sound and the CD music stop, and movie 9 plays if the hook is
    // set.
    if (GamePhase != PHASE_BURGLARY)
        return;
    if (SoundManager)
        SoundManager->stopAll();
    CdMusic.Stop();
    if (FrameClockHooks.playMovie)
        FrameClockHooks.playMovie(9);
}
