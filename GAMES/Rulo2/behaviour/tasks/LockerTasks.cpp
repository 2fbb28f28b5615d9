/*
 * CAufsperrenTask clears a locked state after a delay and then ends. CKasterlTask runs a locker:
 * each tick it takes the front entry of RequestQueue, matches it against its use code (kind 0) and
 * look code (kind 2), and otherwise advances its phase machine. A use opens or closes the locker
 * and plays a pick animation on the user, and Phases finishes the opening or closing once the
 * locker's animation ends. A look at an open locker can hide the hero inside by setting the
 * globals VehicleMode, HidingPoint and HidingLocker. The hiding ends when the hero moves, when a
 * walk order arrives, or when the owning task is destroyed. Its snapshot holds the user id, the
 * stored position as float bits, the hidden flag and the feedback id, and Start reads them back in
 * that order.
 */
#include "GAMES/Rulo2/behaviour/tasks/LockerTasks.h"

#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/behaviour/ActionCode.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/behaviour/RecordEvents.h"
#include "GAMES/Rulo2/behaviour/tasks/TaskHelpers.h"
#include "GAMES/Rulo2/interface/HudState.h"
#include "GAMES/Rulo2/interface/InterfaceGlobals.h"
#include "GAMES/Rulo2/world/CWorldObject.h"

using namespace tasks;

namespace {

constexpr int32_t kUnlockDelay = 1000;
constexpr int32_t kVehicleHidden = 3;

bool Matches(const CActionEntry& command, const CActionEntry& code)
{
    // Only the action and the target decide the match; the other fields are zeroed.
    return ActionCode::Matches(command, {code.action, 0, code.target, 0}, nullptr);
}

// A command's feedback id counts only while the interface highlights it.
int32_t CurrentFeedback(const CActionEntry& command)
{
    // A stale id that the HUD no longer shows becomes 0, so no highlight is refreshed for it.
    return command.feedbackId == HudFeedbackId ? command.feedbackId : 0;
}

void LockerFeedbackNow()
{
    // Uses the current time as a fresh feedback id and highlights it.
    HudFeedbackId = Now();
    RefreshRecordHighlight(HudFeedbackId);
}

} // namespace

// ---------------------------------------------------------------- Aufsperren

void CAufsperrenTask::Start(CObjectLogic& logic, TaskParamList&)
{
    user = logic.action.source;
    // An already open door unlocks on the first Update; a closed one waits until kUnlockDelay
    // units of Now() have passed since Start.
    delay = logic.IsOpen() ? 0 : kUnlockDelay;
    start = Now();
}

bool CAufsperrenTask::Update(CObjectLogic& logic)
{
    if (Since(start) < delay)
        return true;
    logic.SetLockedState(false);
    // False ends the task after its single unlock.
    return false;
}

// ---------------------------------------------------------------- Kasterl

CKasterlTask::~CKasterlTask()
{
    // Only the locker that holds the hiding restores the globals, so destroying any other locker
    // leaves the hero hidden.
    if (OwnsHiding())
        EndHiding();
}

bool CKasterlTask::OwnsHiding() const
{
    // This locker counts as owner only while HidingLocker is its node and VehicleMode is still the
    // hidden mode.
    return logic_ && HidingLocker && HidingLocker == logic_->worldNode && VehicleMode == kVehicleHidden;
}

void CKasterlTask::EndHiding()
{
    VehicleMode = vehicleModeBefore;
    hiddenInside = 0;
    HidingPoint = nullptr;
    HidingLocker = nullptr;
    if (CurrentCharacter)
        SetDisplayFlags(CurrentCharacter, false, false);
}

void CKasterlTask::Hide()
{
    // The previous mode is saved first, so EndHiding can restore it.
    vehicleModeBefore = VehicleMode;
    VehicleMode = kVehicleHidden;
    // HidingPoint points into this task, so it has to be cleared before the task goes away; the
    // destructor does this when the task owns the hiding.
    HidingPoint = &hidingPoint;
    HidingLocker = logic_->worldNode;
    if (CurrentCharacter)
        SetDisplayFlags(CurrentCharacter, true, false);
}

void CKasterlTask::Snapshot()
{
    if (!logic_)
        return;
    // Six values in a fixed order, with the position as raw float bits; Start reads them back in
    // exactly this order.
    StoreSnapshot(*logic_, {RecorderIdOf(user_), FloatBits(stored.x), FloatBits(stored.y),
                            FloatBits(stored.z), hiddenInside ? 1 : 0, feedbackId});
}

void CKasterlTask::ShowContents(bool show)
{
    if (!logic_ || !logic_->worldNode)
        return;
    for (CNode* n = logic_->worldNode->GetFirstChild(); n; n = n->GetNext()) {
        auto* child = dynamic_cast<CWorldObject*>(n);
        if (!child)
            continue;
        // Here, bit 0x08 is what marks a child as taken.
        const bool taken = (child->flags & 0x08) != 0;
        // A taken item stays out of sight whatever the locker does.
        SetDisplayFlags(child, !show || taken, taken);
    }
}

void CKasterlTask::PlayPick()
{
    static const char* const picks[] = {"PICK_MED", "PICK_LOW", "PICK_HIGH"};
    // A pick action outside 0 to 2 plays nothing.
    if (!user_ || !user_->objectLogic || pickAction < 0 || pickAction > 2)
        return;
    CObjectLogic& user = *user_->objectLogic;
    // The user's state byte becomes 1 if the pick animation started, otherwise 0.
    user.SetStateByte(user.PlayAnimation(picks[pickAction]) ? 1 : 0);
}

void CKasterlTask::Start(CObjectLogic& logic, TaskParamList& parameters)
{
    logic_ = &logic;
    // A recording locker starts fresh; otherwise values left from a recording are replayed.
    if (logic.Records()) {
        logic.recordedValues.clear();
        logic.RecordTaskEvent();
    }
    logic.timeLimited = 1;
    // Parameter 1 sets when the contents show. With 0 they show once the locker is fully open and
    // hide when closing starts; with 1 they show when opening starts and hide once it is closed.
    pickAction = NumberAt(parameters, 0);
    itemTiming = NumberAt(parameters, 1);
    user_ = nullptr;
    logic.PlayAnimation(logic.IsOpen() ? "OPEN" : "CLOSED");
    phase = 0;
    const bool replaying = !logic.recordedValues.empty();
    if (replaying) {
        logic.readPosition = 0;
        user_ = FindRecordedObject(ReadValue(logic));
        stored.x = BitsFloat(ReadValue(logic));
        stored.y = BitsFloat(ReadValue(logic));
        stored.z = BitsFloat(ReadValue(logic));
        hiddenInside = ReadValue(logic) != 0 ? 1 : 0;
        feedbackId = ReadValue(logic);
    } else {
        ShowContents(false);
        feedbackId = 0;
        hiddenInside = 0;
    }
    speaker = logic.worldNode;
    // The model names no hiding place of its own here: the hero hides at the locker.
    hidingPoint = logic.worldNode ? logic.worldNode->position : CVector(0, 0, 0);
    if (!replaying) {
        Snapshot();
    } else if (hiddenInside && GamePhase == PHASE_PLANNING && user_ && IsHero(user_)) {
        stored = user_->position;
        Hide();
    }
    // Both codes are built from the locker's own node, to which speaker was just set.
    useCode.init(0, speaker, nullptr);
    lookCode.init(2, speaker, nullptr);
    lastUpdate = Now();
}

bool CKasterlTask::Update(CObjectLogic& logic)
{
    logic_ = &logic;
    lastUpdate = Now();
    if (VehicleMode == kVehicleHidden)
        logic.lastActivity = Now();
    // Any change in his position since he hid, even 0.01 in x, ends the hiding and records that.
    if (user_ && OwnsHiding() &&
        (user_->position.x != stored.x || user_->position.y != stored.y || user_->position.z != stored.z)) {
        EndHiding();
        Snapshot();
    }
    // Only the front request is examined, and Phases is skipped on ticks with a pending request.
    // Command removes the request only for the walk that ends a hiding.
    if (RequestPending && !RequestQueue.empty()) {
        Command(logic, RequestQueue.front());
        return true;
    }
    Phases(logic);
    return true;
}

bool CKasterlTask::Command(CObjectLogic& logic, CActionEntry& command)
{
    // A walk order (action 8) while hidden here is used only to come out.
    if (OwnsHiding() && command.action == 8) {
        command.handled = 1;
        if (IsHero(user_))
            LockerFeedbackNow();
        // Taken out of the queue so that the hero only comes out and does not walk.
        RequestQueue.erase(RequestQueue.begin());
        RequestPending = RequestQueue.empty() ? 0 : 1;
        EndHiding();
        Snapshot();
        return true;
    }
    if (Matches(command, useCode)) {
        logic.lastActivity = Now();
        // The user also becomes the speaker for later remarks.
        user_ = speaker = command.source;
        Snapshot();
        command.handled = 1;
        feedbackId = CurrentFeedback(command);
        if (logic.IsOpen()) {
            // A use while the locker is already closing is ignored.
            if (phase == 3)
                return true;
            PlayPick();
            if (itemTiming == 0)
                ShowContents(false);
            phase = 3;
            // A locker without a closing action (one made from a plain model) shuts at once.
            if (!logic.PlayAnimation("CLOSING"))
                Closed(logic);
        } else if (GamePhase == PHASE_REALTIME) {
            Say(user_, "CHAR_LOCKERNOPLAN");
            phase = 0;
        } else if (logic.IsLocked()) {
            Say(user_, "CHAR_LOCKERLOCKED");
            phase = 0;
            if (IsHero(command.source))
                RefreshRecordHighlight(CurrentFeedback(command));
        } else if (phase != 1) {
            PlayPick();
            phase = 1;
            if (itemTiming == 1)
                ShowContents(true);
            // Without an opening action there is no end to wait for: it opens at once.
            if (!logic.PlayAnimation("OPENING"))
                Opened(logic);
        }
        return true;
    }
    // No look is handled while anyone is hidden, which also prevents a second hiding.
    if (Matches(command, lookCode) && VehicleMode != kVehicleHidden) {
        command.handled = 1;
        if (IsHero(command.source))
            RefreshRecordHighlight(CurrentFeedback(command));
        if (!logic.IsOpen()) {
            Say(speaker, "CHAR_LOCKER_CLOSED_LOOK");
        } else if (GamePhase == PHASE_REALTIME) {
            Say(speaker, "CHAR_LOCKERNOPLAN");
        } else {
            user_ = command.source;
            // Hiding is allowed in planning, or in the burglary when LookInfoSwitch is set; in
            // realtime the branch above answers instead.
            const bool mayHide =
                GamePhase == PHASE_PLANNING || (GamePhase == PHASE_BURGLARY && LookInfoSwitch);
            if (mayHide && IsHero(user_)) {
                // The position is saved before Hide, so Update can tell when he moves away.
                stored = user_->position;
                hiddenInside = 1;
                Snapshot();
                Hide();
            }
        }
    }
    return true;
}

void CKasterlTask::Opened(CObjectLogic& logic)
{
    logic.SetOpenState(true);
    if (itemTiming == 0)
        ShowContents(true);
    // Phase 4 waits for the user's pick animation to end.
    phase = 4;
}

void CKasterlTask::Closed(CObjectLogic& logic)
{
    if (IsHero(user_))
        RefreshRecordHighlight(feedbackId);
    logic.PlayAnimation("CLOSED");
    logic.SetOpenState(false);
    phase = 0;
    if (itemTiming == 1)
        ShowContents(false);
}

void CKasterlTask::Phases(CObjectLogic& logic)
{
    // Runs each tick that has no pending request. Phases 1 and 3 wait for the locker's animation
    // and phase 4 for the user's; each of them keeps lastActivity current while waiting.
    switch (phase) {
    case 1:
        logic.lastActivity = Now();
        if (logic.animationEnded)
            Opened(logic);
        break;
    case 3:
        logic.lastActivity = Now();
        if (logic.animationEnded)
            Closed(logic);
        break;
    case 4:
        logic.lastActivity = Now();
        // A user that is gone or has no logic leaves the locker in phase 4 until the next command.
        if (user_ && user_->objectLogic && user_->objectLogic->animationEnded) {
            if (IsHero(user_))
                LockerFeedbackNow();
            phase = 0;
        }
        break;
    default:
        break;
    }
}
