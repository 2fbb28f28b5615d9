/*
 * Runs the security devices that sit on fixed objects. The alarm system keeps a list of up to five
 * watched object logics and a reference time. When a watched object fires, the alarm system sets
 * its own alarm state. Once `delay` game milliseconds have passed since the last firing, it
 * switches to the ACTIVE animation and calls TriggerAlarm. The sound and video sensors set only
 * their own alarm state. A fixed object with its alarm state set fires whatever the alarm system's
 * mode is, so a sensor named among an alarm system's watched objects passes its alarm on. The
 * sensors also enter themselves in the shared sensor, view-cone and proximity lists and take
 * themselves out again in their destructors.
 */
#include "GAMES/Rulo2/behaviour/tasks/SecurityTasks.h"

#include <algorithm>
#include <cmath>

#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/behaviour/ActionCode.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/Feedback.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/behaviour/RecordControl.h"
#include "GAMES/Rulo2/behaviour/WatchLists.h"
#include "GAMES/Rulo2/behaviour/tasks/TaskHelpers.h"
#include "GAMES/Rulo2/interface/CTextTree.h"
#include "GAMES/Rulo2/interface/HudState.h"
#include "GAMES/Rulo2/interface/InterfaceGlobals.h"
#include "GAMES/Rulo2/navigation/Perception.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "LIBS/System/LogPrintf.h"

using namespace tasks;

namespace {

// kSensorCone is the value given to the view-cone list entry. kSensorReach limits both the
// distance and the height difference at which the video sensor sees, and it is also the radius of
// its proximity entry.
constexpr float kSensorCone = 0.5f;
constexpr float kSensorReach = 0.5f;

} // namespace

// ---------------------------------------------------------------- Alarmanlage

void CAlarmanlageTask::Start(CObjectLogic& logic, TaskParamList& parameters)
{
    logic.timeLimited = 1;
    const int32_t mode = NumberAt(parameters, 0);
    // The editor offers Crack, Open, Pick; the checks test open, broken, taken.
    static const int32_t kModes[] = {1, 0, 2};
    // Example: editor mode 0 (Crack) gives 1 (broken), 1 (Open) gives 0 (opened), and 2 (Pick)
    // gives 2 (taken). Any other value, such as 3 or -1, gives -1, which leaves `monitored` empty,
    // and Update then does nothing.
    mode_ = mode >= 0 && mode <= 2 ? kModes[mode] : -1;
    delay = NumberAt(parameters, 1);
    // Any positive value turns the failsafe on; zero or a negative value leaves it off.
    failsafe = NumberAt(parameters, 2) > 0 ? 1 : 0;
    failsafeDelay = NumberAt(parameters, 3);
    if (mode_ < 0) {
        LogPrintf("Alarmanlage: invalid mode %d, nothing is watched", mode);
    } else {
        // Parameters 4 to 8 are the five watch slots. An empty or mismatched slot gives null and
        // is skipped. An object is taken only if it is a plain object with a reference and logic
        // and is not hidden when the task starts. An object named twice is listed twice, which
        // only repeats its check.
        for (size_t i = 4; i <= 8; ++i) {
            CWorldObject* o = ObjectAt(parameters, i);
            if (o && o->objectKind == CWorldObject::KIND_OBJECT && o->reference && o->objectLogic &&
                !IsHidden(o))
                monitored.push_back(o->objectLogic);
        }
    }
    // The device starts quiet: the reference is now and the alarm state is cleared.
    reference = Now();
    logic.SetAlarmState(false);
}

// Items, loot and tools fire only in taken mode, and only while hidden. Fixed objects fire
// whenever their own alarm state is set, or when they match the mode. Doors and windows never fire
// on being hidden.
bool CAlarmanlageTask::Fires(const CObjectLogic& object) const
{
    const bool hidden = IsHidden(object.worldNode);
    switch (object.Kind()) {
    case KIND_ITEM:
    case KIND_LOOT:
    case KIND_TOOL:
        return mode_ == 2 && hidden;
    case KIND_FIXED:
        return object.IsAlarm() || (mode_ == 0 && object.IsOpen()) || (mode_ == 1 && object.IsBroken()) ||
               (mode_ == 2 && hidden);
    case KIND_DOOR:
    case KIND_WINDOW:
        return (mode_ == 0 && object.IsOpen()) || (mode_ == 1 && object.IsBroken());
    default:
        return false;
    }
}

bool CAlarmanlageTask::Update(CObjectLogic& logic)
{
    // Nothing is watched outside the burglary phase or while the system itself is inactive, but
    // the task keeps running.
    if (monitored.empty() || GamePhase != PHASE_BURGLARY || !logic.IsActive())
        return true;
    const int32_t now = Now();
    if (logic.IsAlarm()) {
        // Example: with a delay of 2000 and the alarm state set at 10000, TriggerAlarm is called
        // at each update from 12000 on, for as long as the state stays set. Until then the
        // system's lastActivity is refreshed.
        if (GameClockSince(now, reference) >= delay) {
            logic.SwitchAnimation("ACTIVE");
            TriggerAlarm(GetDisplayText("ALARM_ALARMSYSTEM"), RecorderIdOf(logic.worldNode));
        } else {
            logic.lastActivity = now;
        }
        return true;
    }
    // While the system is quiet, the reference follows the clock, so the delay counts from the
    // tick on which a watched object first fires.
    reference = now;
    // A locked system checks on every update and drops any countdown. An unlocked system without
    // the failsafe stops checking. With the failsafe, the first unlocked tick starts a countdown,
    // and checking resumes once failsafeDelay has passed. Example: unlocked at 20000 with a
    // failsafeDelay of 5000, checking resumes at 25000 and goes on until the system is locked
    // again.
    if (logic.IsLocked()) {
        countdown = false;
    } else if (!failsafe) {
        return true;
    } else if (countdown) {
        if (GameClockSince(now, countdownStart) < failsafeDelay)
            return true;
    } else {
        countdown = true;
        countdownStart = now;
    }
    // Every watched object is tested, and any one that fires sets the alarm and moves the
    // reference to now.
    for (CObjectLogic* object : monitored)
        if (Fires(*object)) {
            reference = now;
            logic.SetAlarmState(true);
        }
    return true;
}

// ---------------------------------------------------------------- Sound Sensor

CSoundSensorTask::~CSoundSensorTask()
{
    // Removes every entry for this object from the list. If the sensor was never added, the list
    // is unchanged.
    std::erase(SoundSensorList, object);
}

void CSoundSensorTask::Start(CObjectLogic& logic, TaskParamList& parameters)
{
    logic.timeLimited = 1;
    object = logic.worldNode;
    enabled = 1;
    sensitivity = NumberAt(parameters, 0);
    reference = Now();
    const SLocation l = LocationOf(object);
    location = l.Where();
    // Without a location the sensor stays disabled for the whole run.
    if (!location)
        enabled = 0;
    floor = l.floor;
    // The sensor joins SoundSensorList at most once, and only in the planning or burglary phase
    // and only in a burglary house. When it stands outside, the floor is cleared so that NoiseArea
    // gives 0.
    if (GamePhase == PHASE_PLANNING || GamePhase == PHASE_BURGLARY) {
        if (object && IsBurglaryHouse(l.house) &&
            std::find(SoundSensorList.begin(), SoundSensorList.end(), object) == SoundSensorList.end())
            SoundSensorList.push_back(object);
        if (!l.inside)
            floor = nullptr;
    }
}

bool CSoundSensorTask::Update(CObjectLogic& logic)
{
    reference = Now();
    if (!enabled)
        return true;
    // A broken or opened sensor switches itself off for good.
    if (logic.IsBroken() || logic.IsOpen()) {
        enabled = 0;
        return true;
    }
    if (!logic.IsActive() || !object)
        return true;
    // Example with a sensitivity of 5: a level of 7 sets the alarm and the task runs on, a level
    // of 3 runs on quietly, and a level of 0 or below makes Update return false.
    const int32_t level = GetNoiseLevelAt(object->position, NoiseArea(floor), sensitivity, nullptr);
    if (level > sensitivity)
        logic.SetAlarmState(true);
    if (level <= 0)
        return false;
    logic.lastActivity = Now();
    return true;
}

// ---------------------------------------------------------------- Video Sensor

CVideoSensorTask::~CVideoSensorTask()
{
    // Takes out the proximity entry that Start added for this object.
    std::erase_if(ProximityList, [this](const SProximity& p) { return p.object == object; });
}

void CVideoSensorTask::Start(CObjectLogic& logic, TaskParamList& parameters)
{
    logic.timeLimited = 1;
    logic_ = &logic;
    AddIdEntry(ViewConeList, &logic, kSensorCone);
    object = logic.worldNode;
    enabled = 1;
    // The angle is typed in degrees and converted to radians, so 90 becomes about 1.5708.
    viewAngle = float(NumberAt(parameters, 0)) * 3.1415927f / 180.0f;
    reference = Now();
    location = LocationOf(object).Where();
    if (object)
        ProximityList.push_back({object, kSensorReach, 0});
}

// In the realtime phase only the hero is checked, by full 3D distance and by height difference. In
// the burglary phase each gang member who has not escaped is checked, by flat distance.
void CVideoSensorTask::Watch(CObjectLogic& logic)
{
    CWorldObject* self = object;
    const bool located = location != nullptr;
    auto sees = [&](CWorldObject* target) {
        return TestLineOfSight(self, target, self->angle, viewAngle, located);
    };
    if (GamePhase == PHASE_REALTIME) {
        CWorldObject* hero = CurrentCharacter;
        if (hero && Distance(self->position, hero->position) < kSensorReach &&
            std::fabs(self->position.y - hero->position.y) < kSensorReach && sees(hero))
            logic.SetAlarmState(true);
    } else if (GamePhase == PHASE_BURGLARY) {
        for (const SGangMember& member : GangMemberList) {
            if (member.escaped || !member.object)
                continue;
            const CVector& p = member.object->position;
            const float dx = p.x - self->position.x, dz = p.z - self->position.z;
            const float d = std::sqrt(dx * dx + dz * dz);
            const float h = std::fabs(p.y - self->position.y);
            // Straight below the camera (d / h small) lies outside its picture.
            if (d < kSensorReach && d / h > 0.4f && sees(member.object))
                logic.SetAlarmState(true);
        }
    }
}

bool CVideoSensorTask::Update(CObjectLogic& logic)
{
    if (commandDone) {
        commandDone = 0;
        return false;
    }
    logic.lastActivity = Now();
    // When the player's command with action 16 targets this sensor, the command is marked handled.
    // The sensor still watches this tick, and its next update returns false.
    if (PlayerCommand.action == 16 && !PlayerCommand.handled && object && PlayerCommand.target == object) {
        PlayerCommand.handled = 1;
        commandDone = 1;
    }
    reference = Now();
    // A disabled, broken or opened sensor returns false and stays disabled.
    if (!enabled || logic.IsBroken() || logic.IsOpen()) {
        enabled = 0;
        return false;
    }
    if (!logic.IsActive() || !object)
        return true;
    Watch(logic);
    return true;
}
