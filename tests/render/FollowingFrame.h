// A whole frame of the game view for tests and benchmarks: the view follows `hero` (null:
// the view record as it is), with `time` as frame time and clock.
#pragma once

#include <cstdint>

#include "GAMES/Rulo2/render/WorldFrame.h"

inline void RenderFollowingFrame(CWorldObject* hero, int32_t time, SFrameTimes* times = nullptr)
{
    SWorldFrame frame;
    frame.camera.hero = hero;
    frame.camera.focus = hero;
    frame.camera.frameTime = time;
    frame.clock = time;
    RenderWorldFrame(frame, times);
}
