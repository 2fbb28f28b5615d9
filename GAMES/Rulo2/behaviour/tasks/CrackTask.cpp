/*
 * Runs one attempt by a character to crack a locked object (a lock, a safe or an alarm system)
 * with a tool, with its timing, progress bar, noise, sound and recording. Start either replays an
 * attempt from the object's recorded values or checks a fresh one through Accept; either way Begin
 * then lists the object in CrackingList and NoiseSources, pushes request 17 and starts animation
 * and sound. Update moves the phase from STARTING through WORKING to STOPPING, or to INTERRUPTED
 * when the cracker moves or gets a moving order. Meanwhile it fills the progress linearly up to
 * end, and at end it unlocks the object and pushes request 18. The destructor takes the list
 * entries back out and closes any open progress ramp.
 */
#include "GAMES/Rulo2/behaviour/tasks/CrackTask.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "GAMES/Rulo2/app/CGameSoundManager.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/behaviour/ActionCode.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/CTaskParam.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/behaviour/RecordControl.h"
#include "GAMES/Rulo2/behaviour/RecordEvents.h"
#include "GAMES/Rulo2/behaviour/TaskTypeTable.h"
#include "GAMES/Rulo2/behaviour/WatchLists.h"
#include "GAMES/Rulo2/behaviour/tasks/TaskHelpers.h"
#include "GAMES/Rulo2/navigation/NavigationGlobals.h"
#include "GAMES/Rulo2/navigation/Perception.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "LIBS/System/LogPrintf.h"

using namespace tasks;

namespace {

// Indexed by the task's action parameter (0 mid, 1 low, 2 high); Play ignores any other action
// value.
constexpr const char* kStartWork[3] = {"START_WORK_MID", "START_WORK_LOW", "START_WORK_HIGH"};
constexpr const char* kWork[3] = {"WORK_MID", "WORK_LOW", "WORK_HIGH"};
constexpr const char* kStopWork[3] = {"STOP_WORK_MID", "STOP_WORK_LOW", "STOP_WORK_HIGH"};

// The tool's values: effectiveness against alarm systems, locks and safes,
// the breaks-object byte, and per material (glas, wood, steel, high-tech) the
// factor and the noise.
enum EToolValue : int32_t
{
    // Indices into the tool's value words; TOOL_FACTOR and TOOL_NOISE are the first of four per
    // material, so material 2 reads words 10 and 14.
    TOOL_ALARM_SYSTEMS = 2,
    TOOL_LOCKS = 3,
    TOOL_SAFES = 4,
    TOOL_BREAKS = CToolKindData::kDamaging,
    TOOL_FACTOR = 8,
    TOOL_NOISE = 12,
};

// Compared against the object's third value word; only one can match, so at most one of safe, lock
// and alarm is set.
enum ECrackType : int32_t
{
    CRACK_LOCK = 1,
    CRACK_SAFE = 2,
    CRACK_ALARM = 3,
};

CObjectLogic* LogicOf(CObjectNode* node)
{
    return node ? node->objectLogic : nullptr;
}

// An index past the tool's value count gives 0, which Accept treats as a refusal.
float ToolValue(const CKindData* tool, int32_t i)
{
    return tool && i < tool->ValueCount() ? WordAsFloat(tool->Values()[i]) : 0.0f;
}

float Condition(CObjectLogic* tool)
{
    // No tool, or conditions that are not tool state, read as condition 0, which Accept refuses.
    auto* state = tool ? dynamic_cast<const CToolState*>(tool->EffectiveConditions()) : nullptr;
    return state ? state->condition : 0.0f;
}

// Wears the tool by one unit; its own run-time condition carries the change.
void Wear(CObjectLogic* tool)
{
    if (!tool)
        return;
    const float old = Condition(tool);
    // The first wear gives the tool its own conditions, copied from the effective ones only when
    // ownConditions is set, and seeded with the value read above, so the decrement starts from the
    // condition seen so far.
    if (!tool->conditions) {
        tool->conditions = CKindState::Create(KIND_TOOL);
        if (const CKindState* from = tool->EffectiveConditions(); from && tool->ownConditions)
            tool->conditions->CopyFrom(*from);
        tool->SetKindValue(old);
    }
    // No lower bound: the condition may drop below zero, and later attempts are then refused by
    // Accept's check for a condition of at most 0.
    const float now = old - 1.0f;
    // Only planning with live recording logs the change, as new and old float bits.
    if (GamePhase == PHASE_PLANNING && RecordState == RECORD_RECORD) {
        const int32_t index =
            RecordWordChange(tool, EVENT_TOOL_VALUE, uint32_t(FloatBits(now)), uint32_t(FloatBits(old)));
        // The gang slot that holds the tool, in hand or in the bag (a tool taken on the way):
        // a replay wears the tool found there, also when the carried copy was made anew since (a
        // rewind over the pick-up).
        CActionEntry slot;
        for (const SPlanMember& m : PlanMemberArray) {
            for (const SItemSlot& held : m.hands)
                if (held.item && held.item->objectLogic == tool)
                    ActionCode::FindByTarget(slot, held.item);
            for (const SItemSlot& held : m.bag)
                if (held.item && held.item->objectLogic == tool)
                    ActionCode::FindByTarget(slot, held.item);
        }
        // When the tool is in no member's hands or bag, the slot stays as default-constructed and
        // its code is stored as is.
        if (CRecordEvent* e = RecordingList.at(index))
            e->words[2] = slot.slotCode;
    }
    tool->SetKindValue(now);
}

SPlanMember* PlanRecordOf(const CWorldObject* character)
{
    for (SPlanMember& m : PlanMemberArray)
        if (character && m.member == character)
            return &m;
    return nullptr;
}

// Compared case-insensitively with the tool kind's name; a tool not in the table plays no work
// sound.
const char* WorkSound(const char* tool)
{
    static const struct
    {
        const char* tool;
        const char* sound;
    } kSounds[] = {
        {"Axt", "WORK_AXE"},
        {"Hammer", "WORK_AXE"},
        {"Spitzhacke", "WORK_AXE"},
        {"Schneidbrenner", "WORK_BLOWTORCH"},
        {"Drill", "WORK_DRILL"},
        {"Brecheisen", "WORK_GENERAL"},
        {"Handbohrer", "WORK_GENERAL"},
        {"Kernbohrer", "WORK_KERNBOHRER"},
        {"Dietrich", "WORK_PICKLOCK"},
    };
    for (const auto& s : kSounds)
        if (strcasecmp(tool, s.tool) == 0)
            return s.sound;
    return nullptr;
}

// Exact comparison of every field, so it finds the entry Begin built from the same members.
bool SameNoise(const SNoiseSource& a, const SNoiseSource& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.loudness == b.loudness && a.area == b.area;
}

} // namespace

CCrackTask::~CCrackTask()
{
    StopSound();
    CloseRamp();
    // listed is set only by Begin, so a refused attempt has nothing to remove.
    if (!listed)
        return;
    CWorldObject* node = object ? object->worldNode : nullptr;
    // Removes every crack entry of this node, but below only the first equal noise source, so each
    // of two identical attempts takes out one entry.
    std::erase_if(CrackingList, [node](const SCrackedObject& c) { return c.node == node; });
    const SNoiseSource mine{objectPosition.x, objectPosition.y, objectPosition.z, volume, inside};
    auto it = std::find_if(NoiseSources.begin(), NoiseSources.end(),
                           [&](const SNoiseSource& s) { return SameNoise(s, mine); });
    if (it != NoiseSources.end())
        NoiseSources.erase(it);
}

// With busy set, the cracker's state byte becomes 1 only when the animation exists; Update's stop
// phase relies on this to end without waiting.
void CCrackTask::Play(const char* const (&names)[3], bool busy)
{
    CObjectLogic* logic = cracker_ ? cracker_->objectLogic : nullptr;
    if (!logic || action < 0 || action > 2)
        return;
    const bool found = logic->PlayAnimation(names[action]);
    if (busy)
        logic->SetStateByte(found ? 1 : 0);
}

// sound_ is -1 whenever no work sound is playing.
void CCrackTask::StopSound()
{
    if (SoundManager && sound_ != -1)
        SoundManager->stop(sound_);
    sound_ = -1;
}

void CCrackTask::CloseRamp()
{
    CObjectLogic* o = object;
    // Only in planning, on an object that records, with a ramp open; the end event carries the
    // ramp's chain id before it is cleared.
    if (!o || GamePhase != PHASE_PLANNING || !o->Records() || o->chainIds[CHAIN_RAMP] < 0)
        return;
    RecordItemEvent(EVENT_RAMP_END, o, nullptr, nullptr, {o->chainIds[CHAIN_RAMP], 0, 0});
    o->chainIds[CHAIN_RAMP] = -1;
    o->StopProgressRamp();
}

void CCrackTask::Record(CObjectLogic& logic)
{
    // Start reads the first seven of these back in this order, so the order must stay.
    StoreSnapshot(logic, {start, end, volume, FloatBits(progressAtStart), done ? 1 : 0, phase,
                          RecorderIdOf(cracker_), FloatBits(crackerPosition.x), FloatBits(crackerPosition.y),
                          FloatBits(crackerPosition.z)});
}

bool CCrackTask::CrackerMoved()
{
    // Only x and z count, so a change of height alone is not a move.
    return cracker_ &&
           (cracker_->position.x != crackerPosition.x || cracker_->position.z != crackerPosition.z);
}

// The checks of a fresh attempt and its timing; false (with the bubble shown) when it is refused.
bool CCrackTask::Accept(CObjectLogic& logic)
{
    // A refusal sets done while phase stays NONE, so the first Update ends the task at once.
    auto refuse = [this](const char* key) {
        if (key)
            Say(cracker_, key);
        done = true;
        return false;
    };
    CObjectLogic* tool = LogicOf(tool_);
    const CKindData* toolData = tool ? tool->EffectiveKindData() : nullptr;
    if (!toolData || !cracker_)
        return refuse(nullptr);
    if (GamePhase == PHASE_REALTIME)
        return refuse("CHAR_CRACKNOPLAN");
    if (strncasecmp(toolData->name.c_str(), "key_", 4) == 0)
        return refuse("CHAR_CRACKNOKEY");
    if (Condition(tool) <= 0.0f)
        return refuse("CHAR_CRACKFIT");
    if (toolData->kind != KIND_TOOL)
        return refuse(nullptr);

    const CKindData* data = logic.EffectiveKindData();
    const int32_t kind = data ? data->kind : -1;
    // Whole seconds, as the value was always taken; one that is no number counts as none.
    float workingTime = 0.0f;
    int32_t material = -1;
    // Only fixed objects, doors and windows carry working time, material and crack type in their
    // first three words; any other kind keeps material -1 and a factor of 0.
    if (kind == KIND_FIXED || kind == KIND_DOOR || kind == KIND_WINDOW) {
        const uint32_t* v = data->Values();
        const float typed = WordAsFloat(v[0]);
        workingTime = std::isfinite(typed) ? std::trunc(typed) : 0.0f;
        material = int32_t(v[1]);
        safe = v[2] == CRACK_SAFE;
        lock = v[2] == CRACK_LOCK;
        alarm = v[2] == CRACK_ALARM;
    }
    // An unlocked object is refused before any tool or skill check.
    if (!logic.IsLocked())
        return refuse(alarm ? "CHAR_CRACKTURNEDOFF" : "CHAR_CRACKUNLOCKED");
    const float factor = material >= 0 && material <= 3 ? ToolValue(toolData, TOOL_FACTOR + material) : 0.0f;
    if (factor == 0.0f)
        return refuse("CHAR_CRACKWRONGTOOL");
    // Per crack type: the cracker's skill, the tool's effectiveness and the refusals when either is 0.
    struct SNeeds
    {
        bool applies;
        float CCharacterAState::*skill;
        int32_t effectiveness;
        const char* noSkill;
        const char* badTool;
    };
    const SNeeds needs[] = {
        {safe, &CCharacterAState::pickSafes, TOOL_SAFES, "CHAR_CRACKNOSAFES", "CHAR_CRACKTOOLNOSAFES"},
        {lock, &CCharacterAState::pickLocks, TOOL_LOCKS, "CHAR_CRACKNOLOCKS", "CHAR_CRACKTOOLNOLOCKS"},
        {alarm, &CCharacterAState::alarmSystems, TOOL_ALARM_SYSTEMS, "CHAR_CRACKNOALARM",
         "CHAR_CRACKTOOLNOALARM"},
    };
    const SNeeds* need = nullptr;
    // Takes the first matching entry; as the flags are exclusive there is at most one.
    for (const SNeeds& n : needs)
        if (n.applies && !need)
            need = &n;
    if (!need)
        return refuse("CHAR_CRACKNOCRACK");
    const CCharacterAState* skills = AttributesOf(cracker_);
    const float skill = skills ? skills->*need->skill : 0.0f;
    const float effectiveness = ToolValue(toolData, need->effectiveness);
    if (skill == 0.0f)
        return refuse(need->noSkill);
    if (effectiveness == 0.0f)
        return refuse(need->badTool);
    // For example effectiveness 1, factor 2 and skill 4 give k = (1*2 + 4) * 3 = 18.
    const float k = (effectiveness * factor + skill) * 3.0f;
    if (k == 0.0f)
        return refuse("CHAR_CRACKTOOBAD");

    const float w = logic.GetProgress();
    progressAtStart = w;
    // With working time 90 and progress 0.25 already done, needed = 0.75 * 90 / 18 = 3.75,
    // truncated below to 3 s, so end = start + 3000.
    const float needed = (1.0f - w) * workingTime / k;
    // A working time beyond all measure (a designer's "this lock cannot be picked") takes as long
    // as the game clock can count ahead, half a day: taken whole it wrapped the end time, and the
    // lock opened at once.
    constexpr double kLongestSeconds = double(MsPerGameDay / 2 / 1000 - 1);
    // A positive infinity takes the longest time; any other non-finite value falls to the negative
    // limit.
    const double seconds = std::isfinite(needed) ? std::trunc(double(needed))
                           : needed > 0          ? kLongestSeconds
                                                 : -kLongestSeconds;
    if (seconds > kLongestSeconds)
        LogPrintf("Cracking takes %g s, more than half a day: it takes half a day", seconds);
    end = start + int32_t(std::clamp(seconds, -kLongestSeconds, kLongestSeconds)) * 1000;
    LogPrintf("CRACK-ENDTIME: %d", end);
    // A continued recording also opens a ramp; any ramp still open is closed first so one object
    // never has two.
    if (GamePhase == PHASE_PLANNING && (RecordState == RECORD_RECORD || RecordState == RECORD_CONTINUE) &&
        logic.recordable) {
        if (logic.chainIds[CHAIN_RAMP] >= 0) {
            RecordItemEvent(EVENT_RAMP_END, &logic, nullptr, nullptr, {logic.chainIds[CHAIN_RAMP], 0, 0});
            logic.StopProgressRamp();
        }
        logic.chainIds[CHAIN_RAMP] =
            RecordItemEvent(EVENT_RAMP_START, &logic, nullptr, nullptr, {start, FloatBits(w), end});
        logic.StartProgressRamp(start, w, end);
    }
    // Noise as a percentage; material is 0 to 3 here because the factor check passed.
    volume = int32_t(ToolValue(toolData, TOOL_NOISE + material) * 100.0f);
    if (SPlanMember* record = PlanRecordOf(cracker_)) {
        // Counts the use on the hand slot holding the tool; a tool in the bag is not counted here.
        for (SItemSlot& slot : record->hands)
            if (slot.item == tool_)
                slot.word = FloatAsWord(WordAsFloat(slot.word) + 1.0f);
        // Wear happens only when the cracker has a plan record, and only in planning or burglary.
        if (GamePhase == PHASE_PLANNING || GamePhase == PHASE_BURGLARY)
            Wear(tool);
    }
    return true;
}

// What a started attempt, fresh or replayed, sets going.
void CCrackTask::Begin(CObjectLogic& logic, bool replayed)
{
    CWorldObject* node = logic.worldNode;
    CrackingList.push_back({node, &logic, cracker_});
    const SLocation where = LocationOf(node);
    // Outside the area stays 0; the noise entry below must match the destructor's exactly.
    inside = where.inside ? NoiseArea(where.floor) : 0;
    NoiseSources.push_back({objectPosition.x, objectPosition.y, objectPosition.z, volume, inside});
    listed = true;
    // Request 17 is pushed under RECORD_RECORD when recording was in continue mode, then the state
    // is put back.
    const int32_t state = RecordState;
    if (RecordState == RECORD_CONTINUE)
        RecordState = RECORD_RECORD;
    PushRequest(tasks::Request(17, node, nullptr));
    RecordState = state;
    // A fresh attempt records its STARTING phase; a replay resumes the work animation unless it
    // was still starting.
    if (!replayed) {
        phase = STARTING;
        Record(logic);
        Play(kStartWork, false);
    } else if (phase != STARTING) {
        Play(kWork, false);
    }
    CObjectLogic* tool = LogicOf(tool_);
    const CKindData* toolData = tool ? tool->EffectiveKindData() : nullptr;
    // A tool whose breaks-object word is non-zero marks the object broken as soon as work begins.
    if (toolData && toolData->ValueCount() > TOOL_BREAKS && toolData->Values()[TOOL_BREAKS])
        logic.SetBrokenState(true);
    if (!SoundManager || !toolData)
        return;
    if (const char* sound = WorkSound(toolData->name.c_str())) {
        // Volume follows the noise percentage but never falls below 0.2, so quiet tools stay
        // audible.
        sound_ = SoundManager->play(sound, CurrentCharacter, 1, 0, 0, 5.0f, 1.0f, 1.0f, 0);
        if (sound_ != -1)
            SoundManager->setVolume(sound_, std::max(float(volume) / 100.0f, 0.2f));
    }
}

void CCrackTask::Start(CObjectLogic& logic, TaskParamList& parameters)
{
    // The request that brought the attempt is taken; the object logic removes it from the queue.
    if (RequestPending && !RequestQueue.empty())
        RequestQueue.front().handled = 1;
    sound_ = -1;
    // Clearing the recorded values when recording means the check below takes the fresh path and
    // Accept runs.
    if (logic.Records()) {
        logic.recordedValues.clear();
        logic.RecordTaskEvent();
    }
    object = &logic;
    done = false;
    start = Now();
    // Parameter 0 picks the animation set used by Play.
    action = NumberAt(parameters, 0);
    phase = NONE;
    tool_ = ActionCode::GetTarget(logic.action);
    logic.readPosition = 0;
    objectPosition = logic.GetPosition();
    // A replay skips Accept, so it neither refuses, counts a use nor wears the tool.
    if (!logic.recordedValues.empty()) {
        start = ReadValue(logic);
        end = ReadValue(logic);
        volume = ReadValue(logic);
        progressAtStart = BitsFloat(ReadValue(logic));
        done = ReadValue(logic) > 0;
        phase = ReadValue(logic, NONE);
        cracker_ = FindRecordedObject(ReadValue(logic));
        if (cracker_)
            crackerPosition = cracker_->position;
        Begin(logic, true);
        return;
    }
    cracker_ = logic.action.source;
    if (cracker_)
        crackerPosition = cracker_->position;
    if (Accept(logic))
        Begin(logic, false);
}

bool CCrackTask::Update(CObjectLogic& logic)
{
    object = &logic;
    // Ends refused attempts, which never left phase NONE.
    if (done && phase == NONE) {
        StopSound();
        return false;
    }
    CObjectLogic* cracker = cracker_ ? cracker_->objectLogic : nullptr;
    // The start animation must finish before the work loop plays and the WORKING phase is
    // recorded.
    if (phase == STARTING && cracker && cracker->animationEnded) {
        Play(kWork, false);
        phase = WORKING;
        Record(logic);
    } else if (phase == STOPPING && cracker && (cracker->animationEnded || !cracker->busy)) {
        // A cracker without the stop animation was never made busy: there is no end to wait for,
        // and waiting would swallow his orders for good.
        cracker->PlayAnimation("STAND");
        CloseRamp();
        StopSound();
        return false;
    }
    bool moved = CrackerMoved();
    CActionEntry& command = PlayerCommand;
    // Consumes the cracker's own order; in burglary only while the cracker runs the hero task.
    // Order 8, or 9 with a follow-up other than 4, counts as moving away.
    if (cracker_ && command.action != -1 && !command.handled && command.source == cracker_ &&
        (GamePhase != PHASE_BURGLARY ||
         (cracker && cracker->currentItem && cracker->currentItem->taskType == TASK_HERO))) {
        command.handled = 1;
        if (command.action == 8 || (command.action == 9 && command.followUp && command.followUp->action != 4))
            moved = true;
    }
    if (phase == STARTING || phase == WORKING) {
        if (moved) {
            phase = INTERRUPTED;
            Record(logic);
            if (Condition(LogicOf(tool_)) < 1.0f)
                Say(cracker_, "CHAR_CRACKTOOLBROKEN");
            CloseRamp();
            if (cracker)
                cracker->PlayAnimation("STAND");
            StopSound();
            return false;
        }
        // done is set at the end below while the phase is still WORKING, so the next call plays
        // the stop animation and waits for it.
        if (done) {
            Play(kStopWork, true);
            phase = STOPPING;
            Record(logic);
            return true;
        }
    } else if (done) {
        return true;
    }

    const int32_t now = Now();
    logic.lastActivity = now;
    // A second crack request (action 4) on this same object is dropped from the queue and answered
    // with a bubble.
    if (RequestPending && !RequestQueue.empty()) {
        CActionEntry& r = RequestQueue.front();
        if (!r.handled && r.action == 4 && logic.worldNode && r.target == logic.worldNode) {
            CWorldObject* actor = r.source;
            RequestQueue.erase(RequestQueue.begin());
            RequestPending = RequestQueue.empty() ? 0 : 1;
            Say(actor, "CHAR_CRACKNODOUBLE");
        }
    }
    // For example start 0, end 3000, progressAtStart 0.25 and 1500 ms passed give 0.5 * 0.75 +
    // 0.25 = 0.625.
    float p =
        float(GameClockSince(now, start)) / float(end - start) * (1.0f - progressAtStart) + progressAtStart;
    // A NaN or negative value becomes 0, anything above 1 becomes 1.
    if (!(p >= 0.0f))
        p = 0.0f;
    else if (p > 1.0f)
        p = 1.0f;
    logic.SetProgress(p);
    if (!Past(end))
        return true;

    // Counts the success for the cracker's plan record by crack type.
    if (SPlanMember* record = PlanRecordOf(cracker_)) {
        if (safe)
            ++record->crackedSafes;
        else if (lock)
            ++record->pickedLocks;
        else if (alarm)
            ++record->alarmsSwitchedOff;
    }
    done = true;
    logic.SetLockedState(false);
    logic.SetProgress(0.0f);
    if (Condition(LogicOf(tool_)) < 1.0f)
        Say(cracker_, "CHAR_CRACKTOOLBROKEN");
    CActionEntry finished;
    // Announces the finished crack with request 18 for the object.
    finished.init(18, logic.worldNode, nullptr);
    PushRequest(finished);
    if (SoundManager)
        SoundManager->play("CRACKINGFINISHED", CurrentCharacter, 0, 0, 0, 5.0f, 1.0f, 1.0f, 0);
    return true;
}
