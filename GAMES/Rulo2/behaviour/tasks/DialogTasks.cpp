/*
 * Runs a conversation between a character and the partner who addressed it. Start turns the two
 * toward each other, resets each entry's availability from its active flag and shows the offered
 * questions in the partner's bubble. Update watches the request queue for the player's pick
 * (action 10 on the partner) and, 300 ms later, Answer shows the reply, switches listed entries
 * and may prepare a follow-up request. After the reply's bubble time plus 500 ms the questions are
 * offered again. The conversation ends when the partner moves, nothing is left to offer, an answer
 * is empty or a follow-up is sent; nextLine and chosen_ carry this state from call to call.
 */
#include "GAMES/Rulo2/behaviour/tasks/DialogTasks.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/Feedback.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/behaviour/RecordEvents.h"
#include "GAMES/Rulo2/behaviour/tasks/TaskHelpers.h"
#include "GAMES/Rulo2/interface/CTextTree.h"
#include "GAMES/Rulo2/interface/InterfaceGlobals.h"
#include "GAMES/Rulo2/interface/TextBubbles.h"
#include "GAMES/Rulo2/world/CWorldObject.h"

using namespace tasks;

namespace {

// Null when there is no logic or its conditions are not a CCharacterState, so callers treat such
// an object as having no entries.
std::vector<std::unique_ptr<CDialogEntry>>* EntriesOf(CObjectLogic* logic)
{
    auto* state = logic ? dynamic_cast<CCharacterState*>(logic->conditions.get()) : nullptr;
    return state ? &state->entries : nullptr;
}

float Coolness(const CWorldObject* character)
{
    const CCharacterAState* attributes = AttributesOf(character);
    return attributes ? attributes->coolness : 0.0f;
}

std::string Expand(const std::string& keys)
{
    sString text;
    ExpandTextKeyList(keys.c_str(), &text);
    return text.c_str();
}

} // namespace

// Non-numeric characters are skipped one at a time; numbers below 1, above count or overflowing
// (errno set) are dropped. Example with count 5: "2 x 7 -1" gives {2}, since 7 is above count and
// -1 below 1.
std::vector<int32_t> EntryNumbers(const std::string& list, int32_t count)
{
    std::vector<int32_t> numbers;
    const char* p = list.c_str();
    while (*p) {
        char* end = nullptr;
        errno = 0;
        const long n = std::strtol(p, &end, 10);
        if (end == p) {
            ++p;
            continue;
        }
        if (errno == 0 && n >= 1 && n <= count)
            numbers.push_back(int32_t(n));
        p = end;
    }
    return numbers;
}

bool CDialogTask::Offered(const CDialogEntry& e) const
{
    // A partner without attributes counts as coolness 0, so only entries needing 0 or less pass
    // for it.
    return e.available && e.story <= BurglaryLevel && float(e.coolness) <= Coolness(partner);
}

void CDialogTask::SitOrStand()
{
    // STAND is played only when SIT cannot be played.
    if (object && !object->PlayAnimation("SIT"))
        object->PlayAnimation("STAND");
}

bool CDialogTask::Shown(const CDialogEntry& e) const
{
    return Offered(e) && !Expand(e.question).empty();
}

// The questions are joined with newlines and each one's start offset is kept for the bubble: "Hi"
// and "Bye" give "Hi\nBye" with starts {0, 3}. With nothing shown, false is returned and the
// bubble is left as it was.
bool CDialogTask::Offer()
{
    auto* entries = EntriesOf(object);
    std::string text;
    std::vector<uint32_t> starts;
    if (entries)
        for (const auto& e : *entries)
            if (e && Shown(*e)) {
                if (!text.empty())
                    text += '\n';
                starts.push_back(uint32_t(text.size()));
                text += Expand(e->question);
            }
    if (text.empty())
        return false;
    ShowTextBubble(partner, text.c_str(), false);
    // The player picks one by a click on it.
    SetTextBubbleQuestions(partner, std::move(starts));
    chosen_ = -1;
    nextLine = -1;
    return true;
}

// chosen_ is an ordinal among the shown entries, not an index into entries, so hidden entries are
// skipped while counting.
bool CDialogTask::Answer()
{
    auto* entries = EntriesOf(object);
    if (!entries)
        return false;
    const int32_t count = int32_t(entries->size());
    CDialogEntry* chosen = nullptr;
    int32_t ordinal = 0;
    // The pick counts the questions as the bubble showed them: an entry without a question text
    // had no line there.
    for (const auto& e : *entries)
        if (e && Shown(*e) && ordinal++ == chosen_) {
            chosen = e.get();
            break;
        }
    if (!chosen)
        return false;
    const std::string answer = Expand(chosen->answer);
    // List numbers are 1-based, hence n - 1; null slots are passed over.
    auto apply = [&](const std::string& list, uint8_t CDialogEntry::*field, uint8_t value) {
        for (int32_t n : EntryNumbers(list, count))
            if (CDialogEntry* target = (*entries)[size_t(n - 1)].get())
                target->*field = value;
    };
    // The lists apply in this order, so a number in both dlgMinus and dlgPlus ends available, and
    // one in both alwaysMinus and alwaysPlus ends active.
    apply(chosen->dlgMinus, &CDialogEntry::available, 0);
    apply(chosen->dlgPlus, &CDialogEntry::available, 1);
    apply(chosen->alwaysMinus, &CDialogEntry::active, 0);
    apply(chosen->alwaysPlus, &CDialogEntry::active, 1);
    // The follow-up (action 7 from the partner to this character) is pushed by Update once the
    // answer's time is up; event 1 sets flag bit 0.
    if (chosen->dialogEvent != 0) {
        followUp = CActionEntry();
        followUp.action = 7;
        followUp.source = partner;
        followUp.target = object->worldNode;
        object->SetFlagBit(chosen->dialogEvent - 1);
    }
    // A blank or single-space answer ends the conversation, with the entry switches and flag bit
    // already applied.
    if (answer.empty() || answer == " ")
        return false;
    const int32_t duration = ShowTextBubble(object->worldNode, answer.c_str(), false);
    chosen_ = -1;
    // The extra 500 ms lets Update stop TALK when the bubble's own time is over, before the next
    // offer.
    nextLine = Now() + duration + 500;
    return true;
}

void CDialogTask::Start(CObjectLogic& logic, TaskParamList&)
{
    object = &logic;
    // Outside real time partner stays null, so the first Update ends the task.
    if (GamePhase != PHASE_REALTIME)
        return;
    partner = logic.action.source;
    CWorldObject* self = logic.worldNode;
    if (!partner || !self)
        return;
    partnerPosition = partner->position;
    if (!logic.busy)
        SitOrStand();
    // The partner gets the atan2 of the offset between the two minus a quarter turn; this
    // character then gets the partner's angle plus kPi.
    SetRecordedFloat(
        partner, std::atan2(partner->position.x - self->position.x, partner->position.z - self->position.z) -
                     1.5707964f);
    SetRecordedFloat(self, partner->angle + kPi);
    // Availability is reset from active at each start, so dlgMinus/dlgPlus changes last one
    // conversation while alwaysMinus/alwaysPlus carry over.
    if (auto* entries = EntriesOf(&logic))
        for (auto& e : *entries)
            if (e)
                e->available = e->active;
    if (!Offer())
        partner = nullptr;
    nextLine = -1;
}

bool CDialogTask::Update(CObjectLogic& logic)
{
    object = &logic;
    if (GamePhase != PHASE_REALTIME)
        return false;
    const CVector& p = partner ? partner->position : partnerPosition;
    // Any change in the partner's position, compared exactly, ends the conversation.
    if (!partner || p.x != partnerPosition.x || p.y != partnerPosition.y || p.z != partnerPosition.z) {
        if (partner)
            RemoveTextBubble(partner);
        SitOrStand();
        return false;
    }
    const int32_t now = Now();
    // The answer waits for its line time (300 ms after a pick, the bubble's time after an answer).
    if (nextLine >= 0 && Since(nextLine) >= 0) {
        // A prepared follow-up is sent instead of a new offer, and the conversation ends.
        if (followUp.action != -1) {
            PushRequest(followUp);
            followUp = CActionEntry();
            SitOrStand();
            return false;
        }
        // No pick waits: the answer's line is over, so the talk animation stops and the questions
        // come again.
        if (chosen_ < 0) {
            if (!(logic.IsCurrentAnimation("TALK") && logic.PlayAnimation("STOP_TALK")))
                SitOrStand();
            if (!Offer()) {
                SitOrStand();
                return false;
            }
        } else {
            if (!Answer()) {
                SitOrStand();
                return false;
            }
            // The first of these animations that plays is kept.
            for (const char* talk : {"TALK_SIT", "START_TALK", "TALK"})
                if (logic.PlayAnimation(talk))
                    break;
        }
    }
    // A question marked before this step belongs to the bubble as it was.
    QuestionMarker = 0;
    // The running number of the queue's front request, so one hero order hurries the conversation
    // only once.
    const uint32_t front = RequestsQueued - uint32_t(RequestQueue.size());
    if (RequestPending && !RequestQueue.empty() && !RequestQueue.front().handled) {
        CActionEntry& r = RequestQueue.front();
        // Only the first pick counts while no pick is waiting; the bubble goes at once and the
        // answer comes 300 ms later.
        if (r.action == 10 && r.target == partner) {
            r.handled = 1;
            RemoveTextBubble(partner);
            nextLine = now + 300;
            if (chosen_ < 0)
                chosen_ = r.choice;
        } else if (r.source && IsHero(r.source) && front != heardOrder) {
            // The hero's order stays his: he may walk off, which ends the conversation. Taken off
            // the queue here, it would keep him in the conversation for good once its bubbles
            // have gone. It hurries the conversation on once, as long as it waits.
            heardOrder = front;
            // An order with action 1 does not hurry the conversation; for mode 1 the first
            // question is taken as picked.
            if (r.action != 1)
                for (CWorldObject* speaker : {partner, logic.worldNode}) {
                    const int32_t mode = GetTextBubbleLines(speaker);
                    if (mode != 0 && mode != 1)
                        continue;
                    RemoveTextBubble(speaker);
                    nextLine = now + 300;
                    if (mode == 1)
                        chosen_ = 0;
                }
        }
    }
    // With no pick waiting, TALK stops 500 ms before nextLine, which is when the answer's bubble
    // time runs out.
    if (chosen_ < 0 && logic.IsCurrentAnimation("TALK") && nextLine >= 0 && Since(nextLine - 500) >= 0)
        logic.PlayAnimation("STOP_TALK");
    if (logic.animationEnded) {
        if (logic.IsCurrentAnimation("START_TALK"))
            logic.PlayAnimation("TALK");
        else if (logic.IsCurrentAnimation("STOP_TALK"))
            logic.PlayAnimation("STAND");
    }
    return true;
}

// A negative, out-of-range or null entry is ignored; only active changes, so the entry's
// availability follows at the next conversation's Start.
template <bool Active>
void CActivateDialogTask<Active>::Start(CObjectLogic& logic, TaskParamList& parameters)
{
    auto* entries = EntriesOf(&logic);
    const int32_t n = NumberAt(parameters, 0);
    if (entries && n >= 0 && n < int32_t(entries->size()) && (*entries)[size_t(n)])
        (*entries)[size_t(n)]->active = Active ? 1 : 0;
}

template class CActivateDialogTask<true>;
template class CActivateDialogTask<false>;
