#include "GAMES/Rulo2/behaviour/tasks/PassageTasks.h"

#include <cmath>

#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/behaviour/ActionCode.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/CTaskParam.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/behaviour/RecordEvents.h"
#include "GAMES/Rulo2/behaviour/WatchLists.h"
#include "GAMES/Rulo2/behaviour/tasks/TaskHelpers.h"
#include "GAMES/Rulo2/interface/HudState.h"
#include "GAMES/Rulo2/navigation/Navigation.h"
#include "GAMES/Rulo2/navigation/PathFinder.h"
#include "GAMES/Rulo2/world/CWorldObject.h"

using namespace tasks;

namespace {

constexpr int32_t kCheckInterval = 500;
constexpr float kDoorReach = 0.3f;
constexpr float kWindowReach = 0.35f;

// Planning refuses the hero at a house that the burglary does not cover.
bool OutsidePlan(const CWorldObject* house, const CWorldObject* requester)
{
    return GamePhase == PHASE_PLANNING && house && !IsBurglaryHouse(house) && IsHero(requester);
}

// Where a door's or a window's opener is measured from: under its position, at its lowest point. A
// door or window model stands at the middle of its height, so measured from there even the places
// to work it from lie too far: the door shut on a hero who had just opened it and meant to walk
// through, the window on a hero who had just climbed in and meant to climb out again.
CVector PassageFloorPoint(const CWorldObject& passage)
{
    CVector point = passage.position;
    const CWorldObject::SExtras& box = passage.Extras();
    if (box.boundsAMin.y <= box.boundsAMax.y)
        point.y = box.boundsAMin.y;
    return point;
}

// Who opened the passage, as its entry in the list of open passages keeps it; none when it is shut.
CWorldObject* OpenerOfPassage(const CWorldObject* passage)
{
    for (const SOpenPassage& p : OpenPassages)
        if (passage && p.object == passage)
            return p.opener;
    return nullptr;
}

// A door or window made from a plain model lacks the actions that swing it (the editor says so when
// the task is given): it opens and shuts at once, its open flag alone telling how it stands, and
// shows its OPEN and CLOSED poses where it has them. Without this it never answered a use.
bool Swings(const CObjectLogic& logic)
{
    return logic.HasAnimation("OPEN") && logic.HasAnimation("CLOSED") && logic.HasAnimation("OPENING") &&
           logic.HasAnimation("CLOSING");
}

bool StandsOpen(const CObjectLogic& logic)
{
    return Swings(logic) ? logic.IsCurrentAnimation("OPEN") : logic.IsOpen();
}

bool StandsShut(const CObjectLogic& logic)
{
    return Swings(logic) ? logic.IsCurrentAnimation("CLOSED") : !logic.IsOpen();
}

// Starts the swing `name`; false when the passage has none and the swing's end is due at once.
bool BeginSwing(CObjectLogic& logic, const char* name)
{
    return Swings(logic) && PlayBusy(logic, name);
}

void BeginPermanentTask(CObjectLogic& logic, CWorldObject** house, CWorldObject** floor, int32_t* number)
{
    if (logic.Records()) {
        logic.recordedValues.clear();
        logic.RecordTaskEvent();
    }
    logic.timeLimited = 1;
    const SLocation l = LocationOf(logic.worldNode);
    *house = l.house;
    *floor = l.floor;
    *number = l.floorNumber;
    if (!logic.busy)
        logic.PlayAnimation(logic.IsOpen() ? "OPEN" : "CLOSED");
    logic.readPosition = 0;
}

} // namespace

// ---------------------------------------------------------------- Door

void CDoorTask::Start(CObjectLogic& logic, TaskParamList&)
{
    BeginPermanentTask(logic, &house, &floor, &floorNumber);
    lastCheck = Now();
    if (logic.recordedValues.empty()) {
        // A door the plan does not record keeps no values: restarted as a recording resumes, it
        // takes its opener from the passage he opened, so that it stays open while he stands in it.
        if (!logic.recordable)
            opener = OpenerOfPassage(logic.worldNode);
        return;
    }
    opener = FindRecordedObject(ReadValue(logic));
    waiting = ReadValue(logic) != 0;
    feedbackId_ = ReadValue(logic);
}

void CDoorTask::Record(CObjectLogic& logic)
{
    StoreSnapshot(logic, {RecorderIdOf(opener), waiting ? 1 : 0, feedbackId_});
}

void CDoorTask::Open(CObjectLogic& logic)
{
    if (!BeginSwing(logic, "OPENING"))
        Opened(logic);
}

void CDoorTask::Opened(CObjectLogic& logic)
{
    logic.SetOpenState(true);
    logic.PlayAnimation("OPEN");
    if (IsHero(opener) || feedbackId_ != 0)
        RefreshRecordHighlight(feedbackId_);
}

void CDoorTask::Shut(CObjectLogic& logic)
{
    const bool swings = BeginSwing(logic, "CLOSING");
    logic.SetOpenState(false);
    if (!swings)
        Closed(logic);
}

void CDoorTask::Closed(CObjectLogic& logic)
{
    if (IsHero(opener) || feedbackId_ != 0)
        RefreshRecordHighlight(feedbackId_);
    logic.PlayAnimation("CLOSED");
    opener = nullptr;
    Record(logic);
    RemoveOpenPassage(logic.worldNode);
}

bool CDoorTask::Update(CObjectLogic& logic)
{
    const int32_t now = Now();
    CWorldObject* door = logic.worldNode;
    if (GameClockSince(now, lastCheck) > kCheckInterval) {
        lastCheck = now;
        if (!opener) {
            if (StandsOpen(logic)) {
                logic.lastActivity = now;
                Shut(logic);
            }
        } else if (StandsOpen(logic) && IsCharacter(opener)) {
            logic.lastActivity = now;
            if (Distance(door ? PassageFloorPoint(*door) : logic.GetPosition(), opener->position) >
                    kDoorReach ||
                IsHidden(opener)) {
                opener = nullptr;
                Shut(logic);
            }
        }
    }
    if (waiting && opener && opener->objectLogic &&
        (!opener->objectLogic->busy || opener->objectLogic->actionPointReached)) {
        Open(logic);
        waiting = false;
        AddOpenPassage(door, opener);
        Record(logic);
    }
    if (CActionEntry* request = PendingRequest(0, door)) {
        request->handled = 1;
        CWorldObject* requester = request->source;
        const int32_t feedbackId = FeedbackIdOf(*request);
        if (StandsOpen(logic)) {
            feedbackId_ = feedbackId;
            Shut(logic);
            PlayBusy(requester, "PICK_MED");
        } else if (StandsShut(logic)) {
            if (OutsidePlan(house, requester)) {
                Say(CurrentCharacter, "CHAR_DOORNOPLAN");
                RefreshRecordHighlight(feedbackId);
            } else if (logic.IsLocked() && IsGangMember(requester)) {
                Say(requester, "CHAR_DOORLOCKED");
                RefreshRecordHighlight(feedbackId);
            } else {
                feedbackId_ = feedbackId;
                opener = requester;
                if (IsCharacter(opener) && PlayBusy(opener, "PICK_MED") && opener->objectLogic->busy) {
                    waiting = true;
                } else {
                    Open(logic);
                    AddOpenPassage(door, opener);
                }
                Record(logic);
            }
        } else if (feedbackId > 0) {
            // A use that waited while the door swung (open for the hero's own walk) is answered by
            // that swing: the door stands as the hero found it going, and his order is done.
            feedbackId_ = feedbackId;
        }
    }
    if (logic.animationEnded) {
        // The swing answers the order that started it, also when the door was opened by another
        // (a crack, a guard) and the hero shut it: an order left unanswered holds the plan's
        // recording from taking the next one.
        if (logic.IsCurrentAnimation("OPENING"))
            Opened(logic);
        else if (logic.IsCurrentAnimation("CLOSING"))
            Closed(logic);
    }
    return true;
}

// ---------------------------------------------------------------- Window

CWindowTask::~CWindowTask()
{
    if (!window)
        return;
    // A climb cut short must not leave the climber without walks for good.
    if (climbing && opener && opener->objectLogic)
        if (PATHFINDER* path = opener->objectLogic->GetPathfinder())
            path->enabled = 1;
    if (looking) {
        if (opener && opener->objectLogic && opener->objectLogic->IsCurrentAnimation("WORK_MID"))
            opener->objectLogic->PlayAnimation("STAND");
        looking = false;
        opener = nullptr;
        RemoveOpenPassage(window->worldNode);
    }
    Record(*window);
}

void CWindowTask::Start(CObjectLogic& logic, TaskParamList&)
{
    BeginPermanentTask(logic, &house, &floor, &floorNumber);
    lastCheck = Now();
    window = &logic;
    if (logic.recordedValues.empty())
        return;
    opener = FindRecordedObject(ReadValue(logic));
    waiting = ReadValue(logic) != 0;
    climbing = ReadValue(logic) != 0;
    openerPosition.x = BitsFloat(ReadValue(logic));
    openerPosition.y = BitsFloat(ReadValue(logic));
    openerPosition.z = BitsFloat(ReadValue(logic));
    feedbackId_ = ReadValue(logic);
    looking = ReadValue(logic) != 0;
    openerAngle = BitsFloat(ReadValue(logic));
}

void CWindowTask::Record(CObjectLogic& logic)
{
    StoreSnapshot(logic, {RecorderIdOf(opener), waiting ? 1 : 0, climbing ? 1 : 0,
                          FloatBits(openerPosition.x), FloatBits(openerPosition.y),
                          FloatBits(openerPosition.z), feedbackId_, looking ? 1 : 0, FloatBits(openerAngle)});
}

bool CWindowTask::OpenerInPlace() const
{
    return opener && opener->position.x == openerPosition.x && opener->position.z == openerPosition.z &&
           opener->angle == openerAngle;
}

void CWindowTask::StoreOpener(CWorldObject* character)
{
    opener = character;
    if (character) {
        openerPosition = character->position;
        openerAngle = character->angle;
    }
}

void CWindowTask::Signal() const
{
    if (IsHero(opener))
        RefreshRecordHighlight(feedbackId_);
}

bool CWindowTask::LandingFree(const CVector& point, CWorldObject* groundNode) const
{
    PATHFINDER probe;
    if (!probe.Init(opener))
        return false;
    probe.SetUserValue(groundNode);
    probe.SetUserList(groundNode);
    probe.FindGlobalPath();
    if (!probe.SetLocalMap(groundNode))
        return false;
    return probe.IsFreeAt(point);
}

void CWindowTask::FinishClimb(CObjectLogic& logic)
{
    opener->objectLogic->PlayAnimation("STAND");
    // The landing point lies 0.21 beyond the climber, turned by its angle.
    const float a = openerAngle;
    CVector landing = opener->position;
    landing.x += -0.21f * std::cos(a);
    landing.z -= -0.21f * std::sin(a);
    CVector point;
    CWorldObject* groundNode = nullptr;
    if (logic.worldNode &&
        logic.worldNode->FindFarthestAttackPoint(openerPosition, &point, &groundNode, nullptr) &&
        !LandingFree(landing, groundNode))
        landing = point;
    if (PATHFINDER* path = opener->objectLogic->GetPathfinder()) {
        path->GoTo(landing, nullptr);
        path->enabled = 1;
    }
    climbing = false;
    Record(logic);
    Signal();
}

void CWindowTask::Look(CObjectLogic& logic, CWorldObject* requester, int32_t feedbackId)
{
    auto refuse = [&](const char* key) {
        Say(requester, key);
        if (IsHero(requester))
            RefreshRecordHighlight(feedbackId);
    };
    if (StandsOpen(logic)) {
        refuse("CHAR_WINALREADYOPEN");
    } else if (StandsShut(logic)) {
        if (OutsidePlan(house, requester)) {
            refuse("CHAR_DOORNOPLAN");
        } else if (HeroInside()) {
            refuse("CHAR_WINLOOKTHRUINSIDE");
        } else if (requester && requester->objectLogic) {
            StoreOpener(requester);
            requester->objectLogic->PlayAnimation("WORK_MID");
            AddOpenPassage(logic.worldNode, requester);
            looking = true;
            Record(logic);
        }
    }
}

bool CWindowTask::Use(CObjectLogic& logic, CWorldObject* requester, int32_t feedbackId)
{
    bool climbNow = false;
    if (StandsOpen(logic)) {
        if (climbing && opener) {
            Say(requester, "CHAR_WINBLOCKED");
            if (IsHero(requester))
                RefreshRecordHighlight(feedbackId);
        } else {
            climbNow = true;
        }
    }
    if (!StandsShut(logic) && !climbNow)
        return false;
    if (OutsidePlan(house, requester)) {
        Say(requester, "CHAR_DOORNOPLAN");
        RefreshRecordHighlight(feedbackId);
        return false;
    }
    const int32_t kind = requester && requester->objectLogic ? requester->objectLogic->Kind() : -1;
    if (!HeroInside() && logic.IsLocked() && !climbNow && kind != KIND_CHARACTER_C) {
        if (IsHero(requester)) {
            Say(requester, "CHAR_WINLOCKED");
            RefreshRecordHighlight(feedbackId);
        }
        return false;
    }
    if (looking) {
        looking = false;
        opener = nullptr;
        RemoveOpenPassage(logic.worldNode);
    }
    feedbackId_ = feedbackId;
    StoreOpener(requester);
    bool openNow = climbNow;
    if (!climbNow) {
        PlayBusy(requester, "PICK_MED");
        if (requester && requester->objectLogic && requester->objectLogic->busy)
            waiting = true;
        else
            openNow = true;
    }
    bool openedNow = climbNow;
    if (openNow) {
        logic.SetOpenState(true);
        if (!BeginSwing(logic, "OPENING"))
            openedNow = true;
        AddOpenPassage(logic.worldNode, opener);
    }
    Record(logic);
    return openedNow;
}

void CWindowTask::AnimationEnded(CObjectLogic& logic)
{
    if (logic.IsCurrentAnimation("OPENING"))
        Opened(logic);
    else if (logic.IsCurrentAnimation("CLOSING"))
        Closed(logic);
}

void CWindowTask::Opened(CObjectLogic& logic)
{
    logic.PlayAnimation("OPEN");
    if (!opener || !OpenerInPlace()) {
        RefreshRecordHighlight(feedbackId_);
        return;
    }
    CVector point;
    CWorldObject* groundNode = nullptr;
    const bool found = logic.worldNode &&
                       logic.worldNode->FindFarthestAttackPoint(openerPosition, &point, &groundNode, nullptr);
    if (!found || std::fabs(point.y - openerPosition.y) >= 0.1f) {
        if (IsHero(opener))
            Say(opener, "CHAR_WINJUMP");
    } else if (LandingFree(point, groundNode)) {
        PlayBusy(opener, "CLIMB_WIN");
        // No walk order takes the climber off the sill; the landing walk gives it back.
        if (PATHFINDER* path = opener->objectLogic ? opener->objectLogic->GetPathfinder() : nullptr)
            path->enabled = 0;
        climbing = true;
        Record(logic);
    } else if (IsHero(opener)) {
        Say(opener, "CHAR_WINWAY");
    }
    if (!climbing)
        Signal();
}

void CWindowTask::Closed(CObjectLogic& logic)
{
    Signal();
    logic.SetOpenState(false);
    logic.PlayAnimation("CLOSED");
    opener = nullptr;
    Record(logic);
    RemoveOpenPassage(logic.worldNode);
}

bool CWindowTask::Update(CObjectLogic& logic)
{
    const int32_t now = Now();
    if (Elapsed(now, lastCheck, kCheckInterval)) {
        lastCheck = now;
        if (opener && StandsOpen(logic)) {
            logic.lastActivity = now;
            const CVector from = logic.worldNode ? PassageFloorPoint(*logic.worldNode) : logic.GetPosition();
            if (Distance(from, opener->position) > kWindowReach || IsHidden(opener)) {
                const bool swings = BeginSwing(logic, "CLOSING");
                opener = nullptr;
                if (!swings)
                    Closed(logic);
            }
        }
    }
    if (looking) {
        logic.lastActivity = now;
        if (opener && opener->objectLogic &&
            (!opener->objectLogic->IsCurrentAnimation("WORK_MID") || !OpenerInPlace())) {
            looking = false;
            opener = nullptr;
            Record(logic);
            RemoveOpenPassage(logic.worldNode);
        }
    }
    if (waiting && opener && opener->objectLogic &&
        (!opener->objectLogic->busy || opener->objectLogic->actionPointReached)) {
        logic.SetOpenState(true);
        const bool swings = BeginSwing(logic, "OPENING");
        waiting = false;
        Record(logic);
        AddOpenPassage(logic.worldNode, opener);
        if (!swings)
            Opened(logic);
    }
    if (climbing && opener && opener->objectLogic && !opener->objectLogic->busy)
        FinishClimb(logic);
    if (CActionEntry* request = PendingRequest(2, logic.worldNode)) {
        request->handled = 1;
        Look(logic, request->source, FeedbackIdOf(*request));
    }
    bool openedNow = false;
    if (CActionEntry* request = PendingRequest(0, logic.worldNode)) {
        request->handled = 1;
        openedNow = Use(logic, request->source, FeedbackIdOf(*request));
    }
    if (openedNow)
        Opened(logic);
    else if (logic.animationEnded)
        AnimationEnded(logic);
    return true;
}
