// Scene staging: the easing curves, a camera move and a fog change over
// their time, and the jukebox's switch of the CD track.
#include "GAMES/Rulo2/behaviour/tasks/SceneTasks.h"

#include <cmath>

#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/render/CGameCamera.h"
#include "tests/behaviour/TaskWorld.h"

namespace {

// Scene tasks write the global camera, the fog distances and the fog colour directly, so the
// fixture saves them before each test and puts them back after it; the tasks run on a plain
// "Regie" character.
class Scenes : public TaskWorldTest
{
protected:
    void SetUp() override
    {
        TaskWorldTest::SetUp();
        director = Character("Regie", {0, 0, 0});
        savedCamera[0] = GameCamera.eye;
        savedCamera[1] = GameCamera.lookAt;
        savedFog[0] = Settings.fogStart;
        savedFog[1] = Settings.fogEnd;
        std::copy(CurrentFogColor, CurrentFogColor + 3, savedColour);
    }
    void TearDown() override
    {
        GameCamera.eye = savedCamera[0];
        GameCamera.lookAt = savedCamera[1];
        Settings.fogStart = savedFog[0];
        Settings.fogEnd = savedFog[1];
        // Cleared together with the restored fog so that no test starts with a scene fog left set
        // by the one before.
        SceneFogSet = 0;
        std::copy(savedColour, savedColour + 3, CurrentFogColor);
        TaskWorldTest::TearDown();
    }
    // The clock moves first, so the task sees exactly `ms` more elapsed time; `running` gets
    // Update's result, true while the task goes on.
    void Tick(CTask* task, int32_t ms, bool* running = nullptr)
    {
        GameClock.gameClock += ms;
        const bool r = task->Update(*director->objectLogic);
        if (running)
            *running = r;
    }
    // Builds a PARAM_RADIUS parameter; the fog tests use it for their start and end distances, and
    // the jukebox test for its radius.
    static std::unique_ptr<CTaskParam> Radius(float value)
    {
        auto p = CreateTaskParam(PARAM_RADIUS);
        static_cast<CRadiusParam*>(p.get())->value = value;
        return p;
    }

    CWorldObject* director = nullptr;
    CVector savedCamera[2];
    float savedFog[2] = {};
    int16_t savedColour[3] = {};
};

} // namespace

// Worked weights at half time: mode 3 and mode 2 give 0.5, mode 0 gives 0.2929 and mode 1 gives
// 0.7071. Modes 0, 1 and 3 give 0 or 1 at the ends, mode 4 gives 1.0 at t 0, and mode 5 gives -1.
TEST(Easing, WeightsAtHalfTimeAndAtTheEnds)
{
    struct Case
    {
        int32_t mode;
        float t, weight;
    } cases[] = {
        {3, 0.5f, 0.5f}, {0, 0.5f, 0.2929f}, {1, 0.5f, 0.7071f}, {2, 0.5f, 0.5f}, {4, 0.0f, 1.0f},
        {0, 0.0f, 0.0f}, {1, 1.0f, 1.0f},    {3, 0.0f, 0.0f},    {3, 1.0f, 1.0f}, {5, 0.5f, -1.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(EaseWeight(c.mode, c.t), c.weight, 1e-3f) << c.mode << " at " << c.t;
    // The arguments are start, duration and now. A zero duration gives 1 rather than dividing by
    // zero, (600 - 100) / 1000 gives 0.5, and 1200, past the end, is held at 1.
    EXPECT_EQ(ElapsedFraction(100, 0, 100), 1.0f);
    EXPECT_EQ(ElapsedFraction(100, 1000, 600), 0.5f);
    EXPECT_EQ(ElapsedFraction(100, 1000, 1200), 1.0f);
}

// Time 0, then the eye and look-at positions and curve mode 2: the first update ends the task and
// puts both end positions in place at once.
TEST_F(Scenes, ACameraOfDurationZeroSetsItsEndValuesInTheFirstUpdate)
{
    GameCamera.eye = CVector(0, 0, 0);
    GameCamera.lookAt = CVector(0, 0, 1);
    auto* task = Start<CCameraTask>(director, List(Number(PARAM_TIME, 0), Position({1, 2, 3}),
                                                   Position({4, 5, 6}), Number(PARAM_NUMBER, 2)));
    bool running = true;
    Tick(task, 50, &running);
    EXPECT_FALSE(running);
    EXPECT_EQ(GameCamera.eye.y, 2.0f);
    EXPECT_EQ(GameCamera.lookAt.z, 6.0f);
    EXPECT_EQ(GameCamera.staged, 1) << "the camera shows the shot as it stands";
    // Reset by hand, since the fixture restores only the eye and the look-at point.
    GameCamera.staged = 0;
}

// Curve mode 1 weighs half time at 0.7071, so an eye going from x 0 to x 10 stands at 7.071 after
// 500 of its 1000 ms.
TEST_F(Scenes, ACameraMovesByItsCurveAndEndsAfterItsTime)
{
    GameCamera.eye = CVector(0, 0, 0);
    auto* task = Start<CCameraTask>(director, List(Number(PARAM_TIME, 1000), Position({10, 0, 0}),
                                                   Position({0, 0, 0}), Number(PARAM_NUMBER, 1)));
    bool running = false;
    Tick(task, 500, &running);
    EXPECT_TRUE(running);
    EXPECT_NEAR(GameCamera.eye.x, 7.071f, 1e-3f);
    // At exactly 1000 ms the task still runs; only the update after its time ends it, and the eye
    // then sits exactly on 10.
    Tick(task, 500, &running);
    EXPECT_TRUE(running) << "still at the last moment of its time";
    Tick(task, 50, &running);
    EXPECT_FALSE(running);
    EXPECT_EQ(GameCamera.eye.x, 10.0f);
}

// The fog moves from start 2 / end 6 to start 4 / end 1 with colour (0, 50, 201) under mode 2
// (weight 0.5 at half time). Half way: start 3, end 3.5, and red 100 → 50; blue 100 + 0.5·101 =
// 150.5 is stored as 150. At the end the target end of 1 would lie below the start of 4, so the
// end is held at 4.
TEST_F(Scenes, AFogEndBelowItsStartStaysEqualToIt)
{
    Settings.fogStart = 2.0f;
    Settings.fogEnd = 6.0f;
    CurrentFogColor[0] = CurrentFogColor[1] = CurrentFogColor[2] = 100;
    auto* task = Start<CFogTask>(director, List(Number(PARAM_TIME, 1000), Radius(4.0f), Radius(1.0f),
                                                Number(PARAM_NUMBER, 0), Number(PARAM_NUMBER, 50),
                                                Number(PARAM_NUMBER, 201), Number(PARAM_NUMBER, 2)));
    Tick(task, 500);
    EXPECT_FLOAT_EQ(FogStartInUse(), 3.0f);
    EXPECT_FLOAT_EQ(FogEndInUse(), 3.5f);
    EXPECT_EQ(CurrentFogColor[0], 50);
    EXPECT_EQ(CurrentFogColor[2], 150);
    Tick(task, 500);
    EXPECT_FLOAT_EQ(FogStartInUse(), 4.0f);
    EXPECT_FLOAT_EQ(FogEndInUse(), 4.0f);
    EXPECT_EQ(CurrentFogColor[0], 0);
    EXPECT_EQ(CurrentFogColor[1], 50);
    EXPECT_EQ(CurrentFogColor[2], 201);
    // The scene's fog is drawn, but the player's own distances are what the settings keep.
    EXPECT_EQ(Settings.fogStart, 2.0f);
    EXPECT_EQ(Settings.fogEnd, 6.0f);
    // A second change goes on from where the first left the fog.
    auto* next = Start<CFogTask>(director, List(Number(PARAM_TIME, 0), Radius(1.0f), Radius(2.0f),
                                                Number(PARAM_NUMBER, 0), Number(PARAM_NUMBER, 0),
                                                Number(PARAM_NUMBER, 0), Number(PARAM_NUMBER, 4)));
    // Zero duration, mode 4: the first update already gives the new end of 2, starting from the
    // fog the first change left.
    Tick(next, 50);
    EXPECT_FLOAT_EQ(FogEndInUse(), 2.0f);
}

// In real-time play the task adds one proximity entry with its radius, and destroying the task
// removes it again. During the burglary no entry is added and the first update ends the task.
TEST_F(Scenes, AJukeboxRegistersItsRadiusOutsideTheBurglaryOnly)
{
    GamePhase = PHASE_REALTIME;
    CWorldObject* box = Object("Jukebox", KIND_FIXED, {0, 0, 0}, {"OPEN"});
    Start<CMusicTask>(box, List(Number(PARAM_NUMBER, 3), Radius(2.0f)));
    ASSERT_EQ(ProximityList.size(), 1u);
    EXPECT_EQ(ProximityList[0].object, box);
    EXPECT_EQ(ProximityList[0].radius, 2.0f);
    tasks.clear();
    EXPECT_TRUE(ProximityList.empty());
    GamePhase = PHASE_BURGLARY;
    auto* task = Start<CMusicTask>(box, List(Number(PARAM_NUMBER, 3), Radius(2.0f)));
    EXPECT_TRUE(ProximityList.empty());
    EXPECT_FALSE(task->Update(*box->objectLogic));
}
