/*
 * Runs the taxi, the police car, the getaway car and the car target task, and registers the map
 * areas that serve as taxi destinations. Each car task binds its CCar to its world object in Start
 * and calls Drive on every Update. Player orders come from the front of RequestQueue through
 * Pending, and the task that takes an order marks it handled. Getting in makes the car
 * CurrentCharacter and keeps the rider in StoredCharacter or the task's `entered`, with
 * VehicleMode saying which kind of car is in use; getting out gives both back and sets VehicleMode
 * to 0. CCarTargetTask adds the taxi ride, which runs from the whistle and the hero's walk to the
 * car, through the destination question BuildTaxiQuestion makes from MapSpots, to the fee paid on
 * getting out.
 */
#include "GAMES/Rulo2/behaviour/tasks/CarTasks.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <strings.h>

#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/CGameSoundManager.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/behaviour/ActionCode.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/CTaskParam.h"
#include "GAMES/Rulo2/behaviour/Feedback.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/behaviour/RecordEvents.h"
#include "GAMES/Rulo2/behaviour/tasks/TaskHelpers.h"
#include "GAMES/Rulo2/interface/CTextTree.h"
#include "GAMES/Rulo2/interface/HudState.h"
#include "GAMES/Rulo2/interface/InterfaceGlobals.h"
#include "GAMES/Rulo2/interface/ScreenRequests.h"
#include "GAMES/Rulo2/navigation/CCar.h"
#include "GAMES/Rulo2/navigation/PathFinder.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "LIBS/System/LogPrintf.h"
#include "LIBS/System/sClock.h"

using namespace tasks;

// The order in which registered areas appear in the taxi question; the null entries part the
// groups, so a blank line can stand between two groups.
const char* const TaxiDestinationSlots[29] = {
    "CAB_01", nullptr,  "CAB_02", "CAB_03", "CAB_04", "CAB_06", nullptr,  "CAB_08", "CAB_09", "CAB_07",
    nullptr,  "CAB_14", "CAB_16", "CAB_13", "CAB_05", "CAB_15", "CAB_12", "CAB_21", "CAB_17", "CAB_23",
    "CAB_22", "CAB_24", "CAB_26", "CAB_19", "CAB_10", "CAB_11", "CAB_25", "CAB_20", "CAB_18",
};

namespace {

// VehicleMode values: 0 on foot, 1 in a taxi, 2 in the getaway car. kWalkGiveUp and kAlignDelay
// count in the units of Now().
constexpr int32_t kTaxiMode = 1, kGetawayMode = 2;
constexpr int32_t kWalkGiveUp = 10'000;
constexpr int32_t kAlignDelay = 2000;
constexpr uint8_t kDisplayFlag16 = 16;

// Areas that never register as taxi destinations.
const char* const kUnregisteredAreas[] = {"CAB_02", "CAB_03", "CAB_04", "CAB_06", "CAB_10", "CAB_11",
                                          "CAB_12", "CAB_15", "CAB_17", "CAB_18", "CAB_19", "CAB_20",
                                          "CAB_21", "CAB_22", "CAB_23", "CAB_25", "CAB_26"};

CActionEntry* Pending()
{
    // Only the front of the queue is looked at, so an order behind a handled one waits until the
    // front is removed.
    if (!RequestPending || RequestQueue.empty() || RequestQueue.front().handled)
        return nullptr;
    return &RequestQueue.front();
}

// The car's own code: a hand laid on the car itself. A click comes as the order to go to the
// clicked object (kind 9) with the action as its follow-up; the one who sits in the car and clicks
// on it goes nowhere: the car takes the action itself (he gets out). Orders of those outside are
// the walkers' to pass on.
bool MatchesOwnCode(const CActionEntry& command, const CActionEntry& code, CWorldObject* car)
{
    // A negative action in the car's code is matched as 0, with the code's target.
    const SActionRequest own{code.action < 0 ? 0 : code.action, 0, code.target, 0};
    if (command.action == 9 && command.followUp && command.target == car && command.source == car)
        return ActionCode::Matches(*command.followUp, own, car);
    return ActionCode::Matches(command, own, car);
}

bool HasPathLeft(const CCar& car)
{
    // The index is compared as unsigned, so a negative index also counts as no path left.
    return size_t(car.wayPointIndex) < car.wayPoints.size();
}

// Braking that has brought the car to a stand; while it still slows down it counts as moving.
bool StoppedByBrake(const CCar& car)
{
    // A speed below 1e-20 counts as standing still.
    return car.braking && car.speed < 1e-20f;
}

// Still on its way: points left and not braked to a stop.
bool Moving(const CCar& car)
{
    return HasPathLeft(car) && !StoppedByBrake(car);
}

void ClearPath(CCar& car)
{
    car.wayPoints.clear();
    car.wayPointIndex = 0;
}

void PlayAtHero(const char* sound)
{
    if (SoundManager)
        SoundManager->play(sound, CurrentCharacter, 0, 0, 0, 5.0f, 1.0f, 1.0f, 0);
}

// Enter and leave on the player's command, shared by the taxi and the getaway car.
void EnterOrLeave(CWorldObject* self, CCar* car, const CActionEntry& code, int32_t mode,
                  CWorldObject** entered, bool walkOnLeaving)
{
    // Nothing happens without a pending order.
    CActionEntry* command = Pending();
    if (!command)
        return;
    // While this kind of car is in use, action 8 is a drive order: the ground point it hits
    // becomes the car's path target, and the order is handled even if no ground is hit.
    if (VehicleMode == mode && command->action == 8) {
        command->handled = 1;
        CVector hit(0, 0, 0);
        if (car && GroundHit(*command, &hit))
            car->PlanPath(hit, 1, true);
    }
    // From here only an order matching the car's own code proceeds.
    if (!MatchesOwnCode(*command, code, self))
        return;
    command->handled = 1;
    // The car is not the hero yet, so this is getting in: the current character becomes the hidden
    // rider and the car becomes CurrentCharacter.
    if (!IsHero(self)) {
        *entered = CurrentCharacter;
        StoredCharacter = *entered;
        CurrentCharacter = self;
        SetDisplayFlag(*entered, true);
        VehicleMode = mode;
        return;
    }
    // Getting out: the rider moves to the car's nearest attack point, walks there when asked (the
    // getaway car asks), is shown and becomes CurrentCharacter again; VehicleMode returns to 0
    // even without a rider.
    CWorldObject* character = *entered;
    if (character) {
        CVector point(0, 0, 0);
        CWorldObject* ground = nullptr;
        if (self->FindNearestAttackPoint(character->position, &point, &ground, nullptr))
            character->position = point;
        if (walkOnLeaving && character->objectLogic)
            if (PATHFINDER* path = character->objectLogic->GetPathfinder())
                path->WalkTo(character->position, nullptr);
        CurrentCharacter = character;
        SetDisplayFlag(character, false);
    }
    VehicleMode = 0;
}

// Where each choice's line begins in the destination question: the first right after the greeting,
// every further one after a line feed.
std::vector<uint32_t> TaxiChoiceStarts(const std::string& text, size_t greeting, size_t choices)
{
    // With greeting "Where?" and text "Where?Park\nZoo\n\nNo" for four choices, the starts are 6,
    // 11, 15 and 16. A text with too few line feeds gives fewer starts than choices.
    std::vector<uint32_t> starts;
    size_t at = std::min(greeting, text.size());
    while (starts.size() < choices) {
        starts.push_back(uint32_t(at));
        const size_t feed = text.find('\n', at);
        if (feed == std::string::npos)
            break;
        at = feed + 1;
    }
    return starts;
}

bool StartsWithTaxi(const char* name)
{
    // A case-insensitive prefix: "TaxiBlue" counts, "MyTaxi" does not.
    return name && strncasecmp(name, "taxi", 4) == 0;
}

const char* CarTypeName(const CWorldObject* object)
{
    // The definition's name is preferred, then the object's own; null without an object.
    const CObjectNode* definition = object ? object->Definition() : nullptr;
    if (definition && definition->GetName())
        return definition->GetName();
    return object ? object->GetName() : nullptr;
}

} // namespace

std::string BuildTaxiQuestion(const char* greeting, std::vector<STaxiChoice>& choices)
{
    // The old lines go from the last to the first.
    while (!choices.empty())
        choices.pop_back();
    std::string text = greeting ? greeting : "";
    // The table's blank slots part its groups of places: a blank line stands only between two
    // groups the town has places of (a town of few places showed a row of empty lines).
    bool parted = false;
    // Each slot adds every MapSpots entry of that name (compared case-insensitively) as a line,
    // with its MapSpots index as the choice value. Blank lines are choices of value -2 and the
    // closing refusal is -1.
    for (const char* slot : TaxiDestinationSlots) {
        if (!slot) {
            // A gap sets parted only after some place was added, and several gaps in a row still
            // give one blank line: with places only in the second group, no blank line leads.
            parted = !choices.empty();
            continue;
        }
        for (size_t i = 0; i < MapSpots.size(); ++i) {
            if (strcasecmp(MapSpots[i].name.c_str(), slot) != 0)
                continue;
            if (parted) {
                text += "\n";
                choices.push_back({"", -2});
                parted = false;
            }
            const std::string line = GetDisplayText(MapSpots[i].name.c_str());
            text += line + "\n";
            choices.push_back({line, int32_t(i)});
        }
    }
    // A blank line is added before the refusal only when some place was listed.
    if (!choices.empty()) {
        text += "\n";
        choices.push_back({"", -2});
    }
    const std::string dontWant = GetDisplayText("TAXI_DONTWANNADRIVE");
    text += dontWant;
    choices.push_back({dontWant, -1});
    return text;
}

// ---------------------------------------------------------------- Taxi

void CTaxiTask::Start(CObjectLogic& logic, TaskParamList&)
{
    // Starts with no rider and an empty code, so the car's own code is matched with action 0.
    entered = nullptr;
    code = CActionEntry();
    object = logic.worldNode;
    if (CCar* car = logic.GetCar(); car && object)
        car->BindModel(&logic, object->position, false);
    stopSeen = 0;
    aligned = 0;
}

bool CTaxiTask::Update(CObjectLogic& logic)
{
    logic.lastActivity = Now();
    CCar* car = logic.GetCar();
    // The taxi lets its rider get in and out through the plain enter and leave, without the walk
    // on leaving.
    if (object)
        EnterOrLeave(object, car, code, kTaxiMode, &entered, false);
    if (!car)
        return true;
    car->Drive(object);
    // While moving, the stop is forgotten. At the first standstill its time is noted, and once
    // kAlignDelay has passed with the car not in state 1 and not braking, it is aligned to the
    // ground once until it moves again.
    if (Moving(*car)) {
        stopSeen = 0;
        aligned = 0;
        return true;
    }
    if (!stopSeen) {
        stopSeen = 1;
        stopTime = Now();
    } else if (car->state != 1 && !car->braking && !aligned && Elapsed(Now(), stopTime, kAlignDelay)) {
        car->AlignToGround();
        aligned = 1;
    }
    return true;
}

// ---------------------------------------------------------------- Polizeiauto

void CPolizeiautoTask::Start(CObjectLogic& logic, TaskParamList& parameters)
{
    // Slot 0 is the object chased; planned starts the clock, so the first new path comes
    // kAlignDelay-free, 1000 units after Start.
    destination = ObjectAt(parameters, 0);
    if (CCar* car = logic.GetCar(); car && logic.worldNode)
        car->BindModel(&logic, logic.worldNode->position, false);
    planned = Now();
}

bool CPolizeiautoTask::Update(CObjectLogic& logic)
{
    logic.lastActivity = Now();
    CCar* car = logic.GetCar();
    if (!car)
        return true;
    // The alarm fires whenever the chased car, once on a road piece, is on the same piece as this
    // one.
    CCar* chased = destination && destination->objectLogic ? destination->objectLogic->GetCar() : nullptr;
    // A car that has not driven yet is on no piece of the road: two such cars are not together.
    if (chased && chased->currentPiece && chased->currentPiece == car->currentPiece)
        TriggerAlarm("police car caught you", RecorderIdOf(logic.worldNode));
    car->Drive(logic.worldNode);
    // The path towards the chased object is renewed at most every 1000 units of Now().
    if (destination && Elapsed(Now(), planned, 1000)) {
        car->PlanPath(destination->position, 0, false);
        planned = Now();
    }
    return true;
}

// ---------------------------------------------------------------- Fluchtwagen

void CFluchtwagenTask::Start(CObjectLogic& logic, TaskParamList& parameters)
{
    code = CActionEntry();
    entered = nullptr;
    object = logic.worldNode;
    destination = ObjectAt(parameters, 0);
    if (CCar* car = logic.GetCar(); car && object)
        car->BindModel(&logic, object->position, false);
}

bool CFluchtwagenTask::Update(CObjectLogic& logic)
{
    logic.lastActivity = Now();
    CCar* car = logic.GetCar();
    if (object)
        EnterOrLeave(object, car, code, kGetawayMode, &entered, true);
    if (!car || !destination)
        return true;
    // A drive order given by the player holds until its points run out or the car brakes to a
    // stop; then the car heads for the slot-0 destination again.
    if (VehicleMode == kGetawayMode && (!HasPathLeft(*car) || StoppedByBrake(*car)))
        car->PlanPath(destination->position, 0, false);
    car->Drive(object);
    return true;
}

// ---------------------------------------------------------------- Car Target

// The fare is a number of the dialog texts, and one that is no number costs nothing. Neither does
// one below nothing or above a million (a damaged or hand-edited text), which would pay the hero
// for the ride or run the cash past its range. Either is named once, as is a missing text: a free
// ride is no silent surprise.
int32_t CCarTargetTask::Fee()
{
    constexpr long kHighestFare = 1000000;
    const char* text = GetDisplayText("TAXI_FEE");
    char* end = nullptr;
    // errno is cleared first so that an out-of-range number (ERANGE) is seen.
    errno = 0;
    const long fare = std::strtol(text, &end, 10);
    // Read whole: "12x" or "1,5" is no fare of 12 or 1.
    const char* rest = end;
    // Trailing spaces, tabs and carriage returns are allowed: "12 \r" reads as 12, "12x" and "" as
    // no number.
    while (*rest == ' ' || *rest == '\t' || *rest == '\r')
        ++rest;
    const bool whole = end != text && *rest == '\0';
    if (whole && errno == 0 && fare >= 0 && fare <= kHighestFare)
        return int32_t(fare);
    // The last text reported is kept, so each distinct bad text is logged once until the text
    // changes.
    static std::string named;
    if (named != text) {
        named = text;
        // A missing text is told apart by looking the key up in TextTree, unless ShowKeysFlag is
        // set.
        if (!ShowKeysFlag && !TextTree.Find("TAXI_FEE"))
            LogPrintf("The dialog texts have no TAXI_FEE: the ride costs nothing");
        else if (!whole)
            LogPrintf("The dialog text TAXI_FEE '%s' is no number: the ride costs nothing", text);
        else
            LogPrintf("The dialog text TAXI_FEE '%s' is no fare from 0 to %ld: the ride costs nothing", text,
                      kHighestFare);
    }
    return 0;
}

bool CCarTargetTask::IsTaxiType() const
{
    return StartsWithTaxi(CarTypeName(object));
}

void CCarTargetTask::Start(CObjectLogic& logic, TaskParamList& parameters)
{
    CWorldObject* self = logic.worldNode;
    // Outside real-time play or with the results open, the object gets flags 2 and nothing else is
    // set up.
    if (GamePhase != PHASE_REALTIME || ResultsMenuOpen) {
        if (self)
            self->flags = 2;
        return;
    }
    // The set-up is timed for the log by the profiling clock, measured first (once a run).
    uint64_t began = 0;
    if (LoggingSwitch) {
        sClock::ensureCalibrated();
        began = ReadTimeStamp();
    }
    if (self)
        self->flags = 0;
    // Without a position in slot 0 the target keeps its earlier value.
    if (auto* p = ParamAs<CPositionParam>(parameters, 0))
        target = CVector(p->x, p->y, p->z);
    driveMode = NumberAt(parameters, 1);
    logic_ = &logic;
    object = self;
    car_ = logic.GetCar();
    if (!car_)
        return;
    ClearPath(*car_);
    car_->BindModel(&logic, self ? self->position : CVector(0, 0, 0), false);
    car_->PlanPath(target, 0, false);
    // Slot 1 drive modes: 1 starts at full speed and slows at the end, 2 only starts at full
    // speed, 3 only slows at the end, others do neither.
    if (driveMode == 1 || driveMode == 2)
        car_->speed = car_->maxSpeed;
    car_->slowAtEnd = (driveMode == 1 || driveMode == 3) ? 1 : 0;
    if (LoggingSwitch)
        LogPrintf("car created: %d msecs", int32_t(sClock::elapsedMilliseconds(began)));
    ride = 0;
    taxiComing = 0;
    walking = 0;
    question = 0;
    taxiFlag = IsTaxiType() ? 1 : 0;
}

void CCarTargetTask::LeaveTaxi(CCar& car)
{
    // While riding, CurrentCharacter is the taxi and StoredCharacter the rider; both are swapped
    // back at the end.
    CWorldObject* character = StoredCharacter;
    CWorldObject* taxi = CurrentCharacter;
    if (character)
        SetDisplayFlag(character, false);
    VehicleMode = 0;
    car.SetBraking(false);
    PATHFINDER* path =
        character && character->objectLogic ? character->objectLogic->GetPathfinder() : nullptr;
    if (path) {
        CVector point(0, 0, 0);
        CWorldObject* ground = nullptr;
        // The rider is put at the taxi's nearest attack point and walks there; the walk is then
        // stopped and he stands.
        if (taxi && taxi->FindNearestAttackPoint(character->position, &point, &ground, nullptr)) {
            path->PlaceAt(point);
            path->WalkTo(point, ground);
        }
        path->Stop();
        PlayAtHero("WINDOW_SHUT");
        character->objectLogic->PlayAnimation("STAND");
    } else {
        LogPrintf("No Path found");
    }
    if (taxi)
        taxi->flags &= uint8_t(~kDisplayFlag16);
    CurrentCharacter = character;
}

bool CCarTargetTask::Update(CObjectLogic& logic)
{
    CWorldObject* self = logic.worldNode;
    // Level 2 also parks the car, besides the conditions that stop Start.
    if (GamePhase != PHASE_REALTIME || ResultsMenuOpen || BurglaryLevel == 2) {
        if (self)
            self->flags = 2;
        return true;
    }
    if (self)
        self->flags = 0;
    // While a question is open the interaction object is cleared every update.
    if (question)
        CurrentInteractionObject = nullptr;
    // In taxi mode only the taxi being ridden (the hero) flags itself; otherwise the car's type
    // decides.
    taxiFlag = VehicleMode == kTaxiMode ? (IsHero(self) ? 1 : 0) : (IsTaxiType() ? 1 : 0);
    logic.lastActivity = Now();
    CCar* car = logic.GetCar();
    if (!car)
        return false;
    // Action 10 aimed at this car answers the question. With choices Park 3, Zoo 0, blank -2 and
    // No -1, choice 1 drives to MapSpots[0]'s walk target, choice 3 gets out, and a blank line or
    // an index out of range only closes the bubble.
    if (CActionEntry* command = Pending(); command && command->action == 10 && command->target == self) {
        command->handled = 1;
        const int32_t index = command->choice;
        const int32_t value =
            index >= 0 && size_t(index) < choices.size() ? choices[size_t(index)].value : -2;
        if (value == -1) {
            car->SetBraking(false);
            LeaveTaxi(*car);
        } else if (value >= 0 && size_t(value) < MapSpots.size()) {
            ClearPath(*car);
            car->SetBraking(false);
            const MapSpot& spot = MapSpots[size_t(value)];
            car->PlanPath(CVector(spot.walkTarget[0], spot.walkTarget[1], spot.walkTarget[2]), 0, false);
        }
        RemoveTextBubble(self);
        question = 0;
    } else if (command && MatchesOwnCode(*command, code, self)) {
        const int32_t fee = Fee();
        if (VehicleMode == 0) {
            command->handled = 1;
            commander = command->source;
            if (!IsTaxiType()) {
                Say(commander, "NO_TAXI");
            } else if (Cash >= fee) {
                car->SetBraking(true);
                taxiComing = 1;
                PlayAtHero("WHISTLE");
            } else {
                Say(commander, "CANT_AFFORD_TAXI");
            }
        } else if (VehicleMode == kTaxiMode) {
            command->handled = 1;
            LeaveTaxi(*car);
            ChangeCash(-int64_t(fee));
        }
    }
    // question runs from 1 (greeting shown, until greetingEnd on the menu clock) to 2 (the full
    // question with its clickable choices).
    if (question == 1 && MenuClock() > greetingEnd) {
        const std::string greeting = GetDisplayText("TAXI_QUESTION");
        const std::string text = BuildTaxiQuestion(greeting.c_str(), choices);
        ShowTextBubble(self, text.c_str(), true);
        // Each choice is a line the player picks by a click on it, which comes back as the order
        // with the choice's index; the greeting before the first was shown on its own.
        SetTextBubbleQuestions(self, TaxiChoiceStarts(text, greeting.size(), choices.size()));
        question = 2;
    }
    // Once the hailed taxi stands, the one who hailed it walks to its nearest attack point and the
    // walk timer starts.
    if (taxiComing && car->speed < 1e-20f) {
        taxiComing = 0;
        if (commander && commander->objectLogic)
            if (PATHFINDER* path = commander->objectLogic->GetPathfinder()) {
                CVector point(0, 0, 0);
                CWorldObject* ground = nullptr;
                if (self->FindNearestAttackPoint(commander->position, &point, &ground, nullptr))
                    path->WalkTo(point, ground);
            }
        walking = 1;
        walkStart = Now();
    }
    if (walking) {
        // On arriving he gets in, unless the options menu is open, in which case the task keeps
        // waiting. The taxi plans a path to where it stands and shows the greeting, whose length
        // sets when the question follows.
        if (commander && self->IsAtAttackPoint(commander)) {
            if (!OptionsMenuOpen) {
                walking = 0;
                VehicleMode = kTaxiMode;
                StoredCharacter = CurrentCharacter;
                CurrentCharacter = self;
                SetDisplayFlag(StoredCharacter, true);
                if (StoredCharacter)
                    StoredCharacter->flags &= uint8_t(~kDisplayFlag16);
                car->PlanPath(self->position, 0, false);
                PlayAtHero("WINDOW_SHUT");
                const int32_t shown = ShowTextBubble(self, GetDisplayText("TAXI_QUESTION"), false);
                question = 1;
                greetingEnd = MenuClock() + shown;
            }
        } else if (Elapsed(Now(), walkStart, kWalkGiveUp)) {
            car->SetBraking(false);
            walking = 0;
        }
    }
    car->Drive(self);
    if (Moving(*car))
        return true;
    // Not riding, or riding another car: the task carries on only while hailed or while the walk
    // is on.
    if (VehicleMode == 0 || !IsHero(self))
        return taxiComing || walking;
    // The ridden taxi standing with no question open has arrived: the rider gets out and pays the
    // fee.
    if (VehicleMode == kTaxiMode && question == 0) {
        LeaveTaxi(*car);
        ChangeCash(-int64_t(Fee()));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- Map Area

void CMapAreaTask::Start(CObjectLogic&, TaskParamList& parameters)
{
    // Slot 0 gives only x and z; y, and any missing slot, keep the MapSpot defaults. Slot 1 is the
    // radius, slot 2 the walk target and slot 3 the name.
    MapSpot spot;
    if (auto* p = ParamAs<CPositionParam>(parameters, 0)) {
        spot.position[0] = p->x;
        spot.position[2] = p->z;
    }
    if (auto* r = ParamAs<CRadiusParam>(parameters, 1))
        spot.radius = r->value;
    if (auto* p = ParamAs<CPositionParam>(parameters, 2)) {
        spot.walkTarget[0] = p->x;
        spot.walkTarget[1] = p->y;
        spot.walkTarget[2] = p->z;
    }
    if (auto* t = ParamAs<CTextParam>(parameters, 3))
        spot.name = t->text;
    // Names in kUnregisteredAreas are dropped case-insensitively, so they never reach MapSpots nor
    // the taxi question, even where TaxiDestinationSlots lists them.
    for (const char* skipped : kUnregisteredAreas)
        if (strcasecmp(spot.name.c_str(), skipped) == 0)
            return;
    RegisterMapSpot(spot);
}
