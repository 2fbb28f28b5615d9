#include "GAMES/Rulo2/behaviour/tasks/SceneTasks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/app/CCdAudio.h"
#include "GAMES/Rulo2/app/CGameSoundManager.h"
#include "GAMES/Rulo2/app/CameraViews.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/CTaskParam.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/behaviour/RecordControl.h"
#include "GAMES/Rulo2/behaviour/tasks/TaskHelpers.h"
#include "GAMES/Rulo2/interface/ScreenRequests.h"
#include "GAMES/Rulo2/navigation/DynamicCharacters.h"
#include "GAMES/Rulo2/navigation/PathFinder.h"
#include "GAMES/Rulo2/render/CGameCamera.h"
#include "GAMES/Rulo2/render/WorldFrame.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "LIBS/System/CMatrix.h"
#include "LIBS/System/LogPrintf.h"

using namespace tasks;

namespace {

constexpr int32_t kFadeMs = 3500;

std::string TextAt(TaskParamList& parameters, size_t i)
{
    auto* p = ParamAs<CTextParam>(parameters, i);
    return p ? p->text : std::string();
}

CVector Lerp(const CVector& a, const CVector& b, float f)
{
    return a + (b - a) * f;
}

bool OffInBurglary()
{
    return GamePhase == PHASE_BURGLARY || BurglaryLevel == 2;
}

void RemoveProximity(const CWorldObject* object)
{
    std::erase_if(ProximityList, [object](const SProximity& p) { return p.object == object; });
}

} // namespace

float EaseWeight(int32_t mode, float t)
{
    switch (mode) {
    case 0:
        return std::sin((t - 1.0f) * kPi / 2.0f) + 1.0f;
    case 1:
        return std::sin(t * kPi / 2.0f);
    case 2:
        return t;
    case 3:
        return (std::sin((t - 0.5f) * kPi) + 1.0f) * 0.5f;
    case 4:
        return 1.0f;
    default:
        return -1.0f;
    }
}

float ElapsedFraction(int32_t start, int32_t duration, int32_t now)
{
    // The time since the start across midnight too: a scene started before it runs on.
    const int32_t elapsed = GameClockSince(now, start);
    if (duration <= 0 || elapsed > duration)
        return 1.0f;
    return float(elapsed) / float(duration);
}

// True while the task's time runs.
static bool SceneTaskRuns(int32_t start, int32_t duration)
{
    return Since(start) <= duration;
}

static const char* SceneTaskOwner(const CObjectLogic& logic)
{
    const char* name = logic.worldNode ? logic.worldNode->GetRefName() : nullptr;
    return name ? name : "";
}

// ---------------------------------------------------------------- Camera

void CCameraTask::Start(CObjectLogic& logic, TaskParamList& parameters)
{
    duration = NumberAt(parameters, 0);
    if (direct_) {
        if (auto* camera = ParamAs<CCameraParam>(parameters, 1)) {
            endEye = CVector(camera->position[0], camera->position[1], camera->position[2]);
            endTarget = CVector(camera->target[0], camera->target[1], camera->target[2]);
        }
        mode = NumberAt(parameters, 2);
    } else {
        endEye = PositionAt(parameters, 1);
        endTarget = PositionAt(parameters, 2);
        mode = NumberAt(parameters, 3);
    }
    startEye = GameCamera.eye;
    startTarget = GameCamera.lookAt;
    start = Now();
    // A place that is no number (a damaged file) would leave the view drawing nothing: the
    // camera stays where it is.
    const auto finite = [](const CVector& v) {
        return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    };
    if (!finite(endEye) || !finite(endTarget)) {
        LogPrintf("Camera task of '%s': eye (%g, %g, %g) or target (%g, %g, %g) is not a place; the "
                  "camera stays",
                  SceneTaskOwner(logic), double(endEye.x), double(endEye.y), double(endEye.z),
                  double(endTarget.x), double(endTarget.y), double(endTarget.z));
        endEye = startEye;
        endTarget = startTarget;
    }
}

bool CCameraTask::Update(CObjectLogic&)
{
    const float f = EaseWeight(mode, ElapsedFraction(start, duration, Now()));
    if (f >= 0.0f) {
        GameCamera.eye = Lerp(startEye, endEye, f);
        GameCamera.lookAt = Lerp(startTarget, endTarget, f);
        // Shown as it stands, not glided back behind the hero by the camera's own follow.
        GameCamera.staged = 1;
    }
    return SceneTaskRuns(start, duration);
}

// ---------------------------------------------------------------- Fog

void CFogTask::Start(CObjectLogic& logic, TaskParamList& parameters)
{
    duration = NumberAt(parameters, 0);
    to[0] = RadiusAt(parameters, 1);
    to[1] = RadiusAt(parameters, 2);
    for (int i = 0; i < 3; ++i)
        to[2 + i] = float(NumberAt(parameters, size_t(3 + i)));
    mode = NumberAt(parameters, 6);
    from[0] = FogStartInUse();
    from[1] = FogEndInUse();
    for (int i = 0; i < 3; ++i)
        from[2 + i] = float(CurrentFogColor[i]);
    start = Now();
    // The bounds the settings hold the player's fog to: distances that are no numbers or negative
    // (a damaged or hand-edited file) fog the whole view for the rest of the game. The fog keeps
    // its distances; the colour still changes. An end before the start stays at the start.
    if (!(to[0] >= 0.0f && to[0] <= MaxFogDistance && to[1] >= MinFogEnd && to[1] <= MaxFogDistance)) {
        LogPrintf("Fog task of '%s': fog from %g to %g refused (start 0 to %g, end %g to %g); the fog "
                  "keeps its distances",
                  SceneTaskOwner(logic), double(to[0]), double(to[1]), double(MaxFogDistance),
                  double(MinFogEnd), double(MaxFogDistance));
        to[0] = from[0];
        to[1] = from[1];
    }
    for (int i = 2; i < 5; ++i) {
        if (to[i] < 0.0f || to[i] > 255.0f) {
            LogPrintf("Fog task of '%s': colour value %g taken as %g", SceneTaskOwner(logic), double(to[i]),
                      to[i] < 0.0f ? 0.0 : 255.0);
            to[i] = std::clamp(to[i], 0.0f, 255.0f);
        }
    }
}

bool CFogTask::Update(CObjectLogic&)
{
    const float f = EaseWeight(mode, ElapsedFraction(start, duration, Now()));
    if (f >= 0.0f) {
        float v[5];
        for (int i = 0; i < 5; ++i)
            v[i] = from[i] + (to[i] - from[i]) * f;
        // The scene's distances stand in for the player's without becoming the stored settings.
        SceneFogSet = 1;
        SceneFogStart = v[0];
        SceneFogEnd = v[1] < v[0] ? v[0] : v[1];
        for (int i = 0; i < 3; ++i)
            CurrentFogColor[i] = int16_t(v[2 + i]);
        if (DX.device) {
            const bool fogged = IsGameView() || FarViewFlag;
            CMatrix projection;
            projection.perspective(kPi / 4.0f, 0.75f, 0.1f, fogged ? SceneFogEnd : DefaultFarDistance);
            D3DMATRIX m;
            std::memcpy(m.m, projection.m, sizeof m.m);
            DX.device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &m);
            if (DX.deviceInfo)
                SetFogStates(*DX.deviceInfo);
        }
    }
    return SceneTaskRuns(start, duration);
}

// ---------------------------------------------------------------- Music

CMusicTask::~CMusicTask()
{
    if (object && !OffInBurglary())
        RemoveProximity(object);
}

void CMusicTask::Start(CObjectLogic& logic, TaskParamList& parameters)
{
    if (OffInBurglary())
        return;
    logic.timeLimited = 1;
    track = NumberAt(parameters, 0);
    radius = RadiusAt(parameters, 1);
    fadeStart = 0;
    object = logic.worldNode;
    ProximityList.push_back({object, radius, 0});
}

bool CMusicTask::Update(CObjectLogic& logic)
{
    if (OffInBurglary())
        return false;
    if (RequestPending && !RequestQueue.empty() && RequestQueue.front().action == 15 &&
        RequestQueue.front().target == object) {
        if (GamePhase == PHASE_PLANNING) {
            CdMusic.PlayTrack(track);
        } else if (CdMusic.GetTrack() != track) {
            // With nothing playing the switch comes at once.
            fadeStart = CdMusic.GetTrack() == -1 ? MenuClock() - (kFadeMs + 1) : MenuClock();
        }
    }
    if (fadeStart != 0) {
        const int32_t elapsed = MenuClock() - fadeStart;
        const int32_t v = Settings.musicVolume;
        if (elapsed > kFadeMs) {
            CdMusic.PlayTrack(track);
            CdMusic.SetVolume(v);
            fadeStart = 0;
        } else {
            logic.lastActivity = Now();
            // Down to the least that still plays, never below it (at nothing the line pauses the
            // track), nor above the setting: music set to nothing stays unheard.
            CdMusic.SetVolume(v <= 0 ? 0 : std::max(1, v - elapsed * v / kFadeMs));
        }
    }
    return true;
}

// ---------------------------------------------------------------- sounds

CEnvironmentSoundTask::~CEnvironmentSoundTask()
{
    if (handle != -1 && SoundManager)
        SoundManager->stop(handle);
    if (object)
        RemoveProximity(object);
}

void CEnvironmentSoundTask::Start(CObjectLogic& logic, TaskParamList& parameters)
{
    logic.timeLimited = 1;
    radius = RadiusAt(parameters, 0);
    sound = TextAt(parameters, 1);
    object = logic.worldNode;
    position = object ? object->position : CVector(0, 0, 0);
    if (SoundManager)
        handle = SoundManager->play(sound.c_str(), object, 1, 0, 1, radius, 1.0f, 1.0f, 0);
    ProximityList.push_back({object, radius, 0});
}

bool CEnvironmentSoundTask::Update(CObjectLogic& logic)
{
    if (CurrentCharacter && Distance(CurrentCharacter->position, position) <= radius)
        logic.lastActivity = Now();
    return true;
}

void CPlaySoundTask::Start(CObjectLogic& logic, TaskParamList& parameters)
{
    if (!SoundManager)
        return;
    sound = TextAt(parameters, 0);
    SoundManager->play(sound.c_str(), logic.worldNode, 0, 0, 0, 5.0f, 1.0f, 1.0f, 0);
}

// ---------------------------------------------------------------- CharacterC walk

void CCharacterCWalkTask::Start(CObjectLogic& logic, TaskParamList&)
{
    logic.timeLimited = 1;
    idling = false;
}

void CCharacterCWalkTask::BeginIdle(CObjectLogic& logic)
{
    static const char* const idles[] = {"IDLE_SWEAT", "IDLE_LOOKWATCH", "IDLE_SMOKE"};
    logic.PlayAnimation("STAND");
    const int32_t d = int32_t(RandomFraction() * 10'000.0f);
    idleDuration = d >= 501 ? d + 2000 : 0;
    idleStart = Now();
    idling = true;
    const int32_t k = int32_t(2.0f * RandomFraction() + 0.49f);
    logic.PlayAnimation(idles[k < 0 ? 0 : k > 2 ? 2 : k]);
}

bool CCharacterCWalkTask::Update(CObjectLogic& logic)
{
    if (!Settings.dynamicCharacters || IsHidden(logic.worldNode))
        return true;
    logic.lastActivity = Now();
    if (idling) {
        if (Since(idleStart) > idleDuration) {
            idling = false;
            DynamicCharacters.NewPath(logic.worldNode);
        }
        return true;
    }
    PATHFINDER* path = logic.GetPathfinder();
    if (!path)
        return true;
    if (!path->SettleAnimation())
        BeginIdle(logic);
    if (!path->Update())
        BeginIdle(logic);
    return true;
}

// ---------------------------------------------------------------- Action Walk

namespace {

// The longest pause a walk waits for: as far as the game clock counts ahead (a time further on
// wrapped and came at once).
constexpr int64_t kLongestWalkPause = MsPerGameDay / 2 - 1;

// A time between pauses as the clock can count it; a longer one typed is said in the log.
int32_t WalkPause(CObjectLogic& logic, int64_t ms)
{
    if (ms > kLongestWalkPause) {
        LogPrintf(
            "Action Walk of '%s': a pause after %lld ms, more than half a day: it comes after half a day",
            SceneTaskOwner(logic), static_cast<long long>(ms));
        return int32_t(kLongestWalkPause);
    }
    return ms < 0 ? 0 : int32_t(ms);
}

} // namespace

void CActionWalkTask::Start(CObjectLogic& logic, TaskParamList& parameters)
{
    target = PositionAt(parameters, 0);
    for (size_t i = 0; i < 3; ++i)
        actions[i] = TextAt(parameters, 1 + i);
    from = NumberAt(parameters, 4);
    to = NumberAt(parameters, 5);
    // Reckoned wide: typed values at both ends of the range overflowed.
    const int64_t first =
        int64_t(from) + int64_t(std::trunc(double(RandomFraction()) * (double(to) - double(from)) + 0.49));
    pause = WalkPause(logic, first);
    // Pauses that follow one another with no time between are none: the walker stopped every tick
    // and never arrived.
    pausing = pause > 0 || to > 0;
    pause += Now();
    walking = true;
    if (PATHFINDER* path = logic.GetPathfinder())
        path->WalkTo(target, nullptr);
}

bool CActionWalkTask::Update(CObjectLogic& logic)
{
    PATHFINDER* path = logic.GetPathfinder();
    if (!path)
        return false;
    if (walking) {
        if (!path->Update())
            return false;
        if (pausing && Past(pause)) {
            path->Stop();
            logic.PlayAnimation(actions[0].c_str());
            walking = false;
        }
    } else if (logic.animationEnded) {
        path->WalkTo(target, nullptr);
        const int32_t next = WalkPause(logic, to);
        pausing = next > 0;
        pause = Now() + next;
        walking = true;
    }
    return true;
}
