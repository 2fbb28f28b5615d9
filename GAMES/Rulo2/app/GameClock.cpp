/*
 * Runs one frame of the idle loop. It reads the frame time, using a fixed 40 ms step when
 * fake-recording, and updates the frame rate about once a second. It then scales the elapsed time
 * by the game speed and advances the game clock, wrapping at the end of the day. FrameClockHooks
 * supplies the time source, the hold and alarm predicates and the game frame, and a movie playing
 * in game mode takes the place of this whole step.
 */
#include "GAMES/Rulo2/app/GameClock.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"

#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "platform/time/Time.h"

#include <limits>

GameClockState GameClock;
SFrameClockHooks FrameClockHooks;

namespace {

// A null predicate counts as false.
bool Ask(bool (*predicate)())
{
    return predicate && predicate();
}

// The movie part of a frame; returns OnIdle's result.
bool MovieFrame(const SFrameClockHooks& hooks)
{
    // Once the movie ends at level FinalLevel+1, movie 9 plays and the level becomes +2. When that
    // movie ends in turn, the window is destroyed and the loop waits.
    if (hooks.drawMovieFrame && hooks.drawMovieFrame())
        return true;
    if (hooks.movieEnded)
        hooks.movieEnded();
    if (BurglaryLevel == FinalLevel + 1) {
        BurglaryLevel = FinalLevel + 2;
        if (hooks.playMovie)
            hooks.playMovie(9);
        return true;
    }
    if (BurglaryLevel > FinalLevel + 1) {
        if (hooks.destroyMainWindow)
            hooks.destroyMainWindow();
        return false;
    }
    return true;
}

} // namespace

int32_t GameClockDelta(int32_t gameSpeed, uint32_t elapsedMs)
{
    // 64-bit so that an extreme speed cannot overflow; C++ division truncates toward zero.
    int64_t d = static_cast<int64_t>(gameSpeed) * static_cast<int64_t>(elapsedMs) / 100;
    // The 64-bit product is clamped to int32. For example, speed -50 over 3 ms gives -150/100,
    // which truncates to -1.
    if (d > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (d < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(d);
}

void AdvanceGameClock(GameClockState& clock, int32_t delta)
{
    int64_t now = static_cast<int64_t>(clock.gameClock) + delta;
    int64_t prev = clock.gameClock;
    // prev moves down with now, so the step from prev to now stays delta across midnight. For
    // example, 86,399,900 + 200 gives now 100 and prev -100.
    while (now >= MsPerGameDay) {
        now -= MsPerGameDay;
        prev -= MsPerGameDay;
        ++clock.dayCounter;
    }
    // There is no lower wrap, so a backward clock only clamps.
    if (now < std::numeric_limits<int32_t>::min())
        now = std::numeric_limits<int32_t>::min();
    if (prev < std::numeric_limits<int32_t>::min())
        prev = std::numeric_limits<int32_t>::min();
    clock.gameClock = static_cast<int32_t>(now);
    clock.prevGameClock = static_cast<int32_t>(prev);
}

void ResetGameClock(GameClockState& clock)
{
    clock.gameClock = 0;
    clock.prevGameClock = 0;
    clock.gameSpeed = 100;
}

bool FrameClockIdle(GameClockState& clock, const SFrameClockHooks& hooks)
{
    if (GameModeFlag && clock.movieState == MoviePlaying)
        return MovieFrame(hooks);

    if (Ask(hooks.alarmActive))
        clock.gameSpeed = 0;

    if (clock.fakeRecording)
        clock.frameTime += FakeRecordingStepMs;
    else
        clock.frameTime = hooks.timeSource ? hooks.timeSource() : platform::timeGetTime();

    // Unsigned subtraction stays correct across a wrap of the time source.
    uint32_t sinceRate = clock.frameTime - clock.frameRateTime;
    if (sinceRate >= FrameRateIntervalMs) {
        clock.frameRate = static_cast<float>(clock.frameCounter * 1000.0 / sinceRate);
        clock.frameRateTime = clock.frameTime;
        clock.frameCounter = 0;
    }

    const uint32_t realDt = clock.frameTime - clock.prevFrameTime;
    uint32_t dt = realDt;
    if (dt >= MaxFrameGapMs)
        dt = 0;
    clock.prevFrameTime = clock.frameTime;

    int32_t delta = GameClockDelta(clock.gameSpeed, dt);
    const bool held = clock.appPaused || Ask(hooks.clockHeld);
    if (held)
        delta = 0;
    else
        clock.bubbleTime += realDt;
    AdvanceGameClock(clock, delta);

    // While paused the clock step still ran, but no game frame follows and the loop waits.
    if (clock.appPaused)
        return false;

    if (hooks.gameFrame)
        hooks.gameFrame();
    if (clock.fakeRecording && hooks.saveSnapshot)
        hooks.saveSnapshot();
    ++clock.frameCounter;
    return true;
}
