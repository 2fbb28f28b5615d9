/*
 * Runs an object that characters can pick up. A use request (kind 0) makes the requesting
 * character play a pick animation, and once that animation ends the object is copied into the
 * taker and the original is hidden, but only if the bag and car limits allow it. A look request
 * (kind 2) shows a text bubble that describes the object. Start reads two parameters and, when
 * recorded values exist, restores the taker, the taking flag and the feedback id from them.
 * RecordReplayState writes those same three values back in the same order. Update returns true on
 * every path, so the task never ends by itself.
 */
#include "GAMES/Rulo2/behaviour/tasks/InventoryTasks.h"

#include <string>

#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/CGameSoundManager.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/CTaskParam.h"
#include "GAMES/Rulo2/behaviour/Feedback.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/behaviour/RecordEvents.h"
#include "GAMES/Rulo2/behaviour/tasks/TaskHelpers.h"
#include "GAMES/Rulo2/interface/HudState.h"
#include "GAMES/Rulo2/interface/InterfaceGlobals.h"
#include "GAMES/Rulo2/interface/ScreenRequests.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/ObjectInstances.h"

using namespace tasks;

namespace {

// Pick animations, indexed by start parameter 1. Update plays one only for actions 0 to 2, so any
// other value means no animation and no busy wait.
constexpr const char* kPick[3] = {"PICK_MED", "PICK_LOW", "PICK_HIGH"};

bool Planned()
{
    // The getaway car's weight limit applies only in planning and in the burglary.
    return GamePhase == PHASE_PLANNING || GamePhase == PHASE_BURGLARY;
}

float CarriedWeightAttribute(const CWorldObject* character)
{
    // A character without attributes counts as weighing nothing.
    const CCharacterAState* attributes = AttributesOf(character);
    return attributes ? attributes->weight : 0.0f;
}

} // namespace

void CInventoryObjectTask::Start(CObjectLogic& logic, TaskParamList& parameters)
{
    logic_ = &logic;
    // A recording object drops its earlier values and starts fresh. Otherwise, any values left
    // from a recording are replayed below.
    if (logic.Records()) {
        logic.recordedValues.clear();
        logic.RecordTaskEvent();
    }
    // Parameter 0 lets the object be taken even in realtime; parameter 1 selects the pick
    // animation.
    takeAlways = NumberAt(parameters, 0) != 0;
    action = NumberAt(parameters, 1);
    logic.readPosition = 0;
    if (logic.recordedValues.empty()) {
        taker_ = nullptr;
        taking = false;
        feedbackId_ = 0;
        return;
    }
    // The read order must match what RecordReplayState stores: taker id, then taking flag, then
    // feedback id.
    taker_ = FindRecordedObject(ReadValue(logic));
    taking = ReadValue(logic) != 0;
    feedbackId_ = ReadValue(logic);
}

void CInventoryObjectTask::RecordReplayState(int32_t)
{
    // Without an earlier Start or Update there is no logic to store into, so nothing is recorded;
    // the argument is ignored.
    if (logic_)
        StoreSnapshot(*logic_, {RecorderIdOf(taker_), taking ? 1 : 0, feedbackId_});
}

// The taker's bag (the records up to and including the taker's) and the getaway car must hold the object.
bool CInventoryObjectTask::CanCarry(CObjectLogic& logic, CWorldObject* bubbleOwner)
{
    CWorldObject* node = logic.worldNode;
    CObjectNode* definition = node ? node->Definition() : nullptr;
    if (!definition)
        return false;
    // In realtime nothing is weighed.
    if (GamePhase == PHASE_REALTIME)
        return true;
    const CKindData* data = logic.EffectiveKindData();
    // Kind data weight is scaled by 100, so 0.5 becomes 50; without kind data the weight comes
    // from the definition.
    const float w = data ? 100.0f * data->Weight() : CarriedWeight(definition);
    float sum = 0.0f;
    // Loads and body weights are summed in plan order up to and including the taker, and members
    // after the taker are left out of the car total. If the taker is not in the list, the whole
    // list is summed and the bag check is skipped.
    for (SPlanMember& m : PlanMemberArray) {
        if (!m.member)
            continue;
        sum += m.carriedLoad + CarriedWeightAttribute(m.member);
        if (m.member != taker_)
            continue;
        const float capacity = taker_->objectLogic ? taker_->objectLogic->CarryingCapacity() : 0.0f;
        // The bag check uses only the taker's carried load, not the taker's body weight. For
        // example, capacity 100 with load 70 refuses an object of 40.
        if (w + m.carriedLoad > capacity) {
            Say(bubbleOwner, "CHAR_BAGTOOHEAVYBURGLARY");
            return false;
        }
        break;
    }
    // For example, a sum of 150 plus an object of 40 is refused by a car capacity of 180.
    if (Planned() && w + sum > PlanCarCapacity) {
        Say(bubbleOwner, "CHAR_TOOHEAVYFORCARBURGLARY");
        return false;
    }
    return true;
}

bool CInventoryObjectTask::Update(CObjectLogic& logic)
{
    logic_ = &logic;
    CWorldObject* node = logic.worldNode;
    // Remarks go to the object itself when VehicleMode is 3, otherwise to the taker.
    auto bubbleOwner = [&] { return VehicleMode == 3 ? node : taker_; };
    // This is the second half of a take: the pick animation was started on an earlier tick, and
    // this branch finishes the take once that animation ends.
    if (taking) {
        CObjectLogic* taker = taker_ ? taker_->objectLogic : nullptr;
        // A taker without the pick animation was never made busy: there is no end to wait for.
        if (taker && taker->busy && !taker->animationEnded)
            return true;
        // If the limits refuse, the object stays where it is and only the pending take is cleared.
        if (taker_ && CanCarry(logic, bubbleOwner())) {
            CloneObjectInstance(node, taker_);
            // The carried copy is recorded whatever lay where; the thing's hiding goes with it, so
            // that a plan rewound past the taking shows it lying there again.
            const uint8_t recordable = logic.recordable;
            if (GamePhase == PHASE_PLANNING && RecordState == RECORD_RECORD)
                logic.recordable = 1;
            SetDisplayFlag(node, true);
            // Restores the recordable flag, so the forced recording covers only the hiding.
            logic.recordable = recordable;
        }
        taking = false;
        // Stores the cleared state so that a replay does not repeat the take.
        RecordReplayState(0);
        if (IsHero(taker_))
            RefreshRecordHighlight(feedbackId_);
        taker_ = nullptr;
        return true;
    }
    // Use requests come first; a look request is handled only on a tick with no pending use.
    if (CActionEntry* use = PendingRequest(0, node)) {
        use->handled = 1;
        // A hidden object, or one with flag 0x08 set, consumes the request without any reaction.
        if (IsHidden(node) || (node->flags & 0x08))
            return true;
        taker_ = use->source;
        const int32_t feedbackId = FeedbackIdOf(*use);
        // In realtime, only objects started with parameter 0 non-zero can be taken; any other
        // object answers with a remark.
        if (GamePhase == PHASE_REALTIME && !takeAlways) {
            if (IsHero(taker_))
                RefreshRecordHighlight(feedbackId);
            Say(bubbleOwner(), "CHAR_INV_NOPLAN");
            return true;
        }
        taking = true;
        feedbackId_ = feedbackId;
        if (action >= 0 && action <= 2)
            PlayBusy(taker_, kPick[action]);
        // The pending take is recorded, so a replay from here resumes the wait for the animation.
        RecordReplayState(0);
        if (SoundManager)
            SoundManager->play("PICKUP", taker_, 0, 0, 0, 5.0f, 1.0f, 1.0f, 0);
    } else if (CActionEntry* look = PendingRequest(2, node)) {
        look->handled = 1;
        if (node->flags & 0x08)
            return true;
        if (IsHero(look->source))
            RefreshRecordHighlight(FeedbackIdOf(*look));
        taker_ = look->source;
        // In the burglary the description is shown only when LookInfoSwitch is set; the taker is
        // updated either way.
        if (GamePhase == PHASE_BURGLARY && !LookInfoSwitch)
            return true;
        std::string text;
        BuildItemInfo(&logic, text);
        if (CWorldObject* owner = bubbleOwner())
            ShowTextBubble(owner, text.c_str(), false);
    }
    return true;
}
