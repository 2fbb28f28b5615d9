#pragma once
// The sample's burglary level: the placed objects looked up by their definitions, their kind data
// and task lists, and a fixture that makes the tool's installation (or its alert variant) once per
// test program and loads its world.
#include "tests/sample/SampleTestUtil.h"

#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CKindData.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/CTaskList.h"
#include "GAMES/Rulo2/behaviour/CTaskParam.h"
#include "GAMES/Rulo2/behaviour/TaskCounts.h"
#include "GAMES/Rulo2/behaviour/TaskTypeTable.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/ObjectInstances.h"
#include "GAMES/Rulo2/world/WorldFile.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldTreeWalk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace sampletest {

// The view zoomed out, which tips it to look down on the street, and turned a quarter (a press of
// the right button dragged across) so that the road runs across the picture, south to the left:
// a click down the west pavement, then one onto the terrace by the fence as the bar comes into
// the view.
inline const char* const kToTheBar = "10 wheel -16\n"
                                     "12 down right 320 240\n"
                                     "14 move 360 240\n"
                                     "15 move 400 240\n"
                                     "16 move 440 240\n"
                                     "17 move 480 240\n"
                                     "18 up right 480 240\n"
                                     "30 click left 10 245    # down the west pavement\n"
                                     "100 click left 10 140   # the terrace, by the fence\n";

// Back from the bar's terrace (as `kToTheBar` leaves the hero, about frame 220) by the small map:
// the bar's map button, then a double click on the plan's west pavement just north of the red
// phone box. The hero walks up the pavement and stands beside the box by frame 700 (about -0.55,
// 2.95), the view looking west from the road.
inline const char* const kBackFromTheBarByTheSmallMap = "221 move 32 434          # the bar's map button\n"
                                                        "223 down left\n"
                                                        "225 up left\n"
                                                        "250 move 124 72          # north of the phone box\n"
                                                        "252 dblclick left 124 72\n";

// In the bar: a hand laid on the matchbooks on the counter, then a talk with Ede, whose second
// question is the gang's offer.
inline const char* const kMatchesAndEdesOffer = "225 point Streichhoelzer\n"
                                                "226 down left\n"
                                                "243 bubble middle\n"
                                                "245 up left\n"
                                                "355 point Ede\n"
                                                "357 down left\n"
                                                "374 bubble left\n"
                                                "375 up left\n";

// The first placed object whose definition has that name.
inline CWorldObject* Placed(const char* definition)
{
    CWorldObject* found = nullptr;
    WalkWorldTree(WorldRoot, [&](CWorldObject* node) {
        const CObjectNode* d = node->Definition();
        if (d && std::strcmp(d->GetName(), definition) == 0)
            found = node;
        return !found;
    });
    return found;
}

inline const CObjectLogic* DefinitionLogic(const CWorldObject* o)
{
    return o && o->Definition() ? o->Definition()->objectLogic : nullptr;
}

inline float Value(const CWorldObject* o, int i)
{
    const CObjectLogic* logic = DefinitionLogic(o);
    return logic && logic->ownKindData ? WordAsFloat(logic->ownKindData->Values()[i]) : -1.0f;
}

inline std::string TaskName(const CTaskItem& item)
{
    const STaskTypeRow* row = TaskTypeRow(item.taskType);
    return row && row->name ? row->name : "";
}

template <class Param>
inline const Param* ParamAt(const CTaskItem& item, size_t i)
{
    return i < item.parameters.size() ? dynamic_cast<const Param*>(item.parameters[i].get()) : nullptr;
}

class BurglaryLevel : public ::testing::Test
{
protected:
    static void TearDownTestSuite()
    {
        if (!::testing::UnitTest::GetInstance()->Failed())
            for (const fs::path& dir : {sample, alert})
                if (!dir.empty())
                    fs::remove_all(dir);
        sample.clear();
        alert.clear();
    }
    // A loaded game's carried things are copies the world does not own.
    void TearDown() override
    {
        ClearObjectInstances();
        ClearWorld();
    }

    // The tool's installation of the variant, made once per test program.
    static const fs::path& Made(const char* variant)
    {
        fs::path& dir = std::strcmp(variant, "alert") ? sample : alert;
        if (dir.empty()) {
            const fs::path made = TempFolder(std::string("burglary_") + variant);
            std::string output;
            EXPECT_TRUE(MakeSample(made, &output, variant)) << output;
            dir = made;
        }
        return dir;
    }

    static void Load(const char* variant)
    {
        ASSERT_TRUE(LoadWorld((Made(variant) / "Varek.wld").string().c_str(), LOADWORLD_OPEN)) << variant;
        WorldRoot->ResolveObjectIds();
    }

    inline static fs::path sample, alert;
    // A load makes the world's folder current: the next test starts where this one did.
    testsupport::KeepWorkingFolder keepFolder;
};

// The game run on its script.txt for `frames` fixed steps, logging (killed after `killAfter`
// seconds), with the moment each frame was done: its heartbeat file is read while it runs, so the
// time between two entries is one frame's length. `rc` is its exit code.
struct STimedGameRun
{
    int rc = -1;
    std::map<int, std::chrono::steady_clock::time_point> done;
};

inline STimedGameRun RunTimedGame(const fs::path& dir, int frames, int killAfter)
{
    STimedGameRun r;
    std::atomic<bool> ended{false};
    std::thread run([&] {
        r.rc = RunCommand("cd " + Quote(dir) + " && env XDG_CONFIG_HOME=" + Quote(dir / "config") +
                          " LSAN_OPTIONS=detect_leaks=0 VAREK_NONINTERACTIVE=1 VAREK_EXIT_AFTER_FRAMES=" +
                          std::to_string(frames) +
                          " VAREK_FIXED_STEP=1 VAREK_INPUT_SCRIPT=script.txt VAREK_HEARTBEAT=beat.txt"
                          " timeout -s KILL " +
                          std::to_string(killAfter) + " ./Varek -window -logging > output.txt 2>&1");
        ended = true;
    });
    while (!ended) {
        const std::string beat = ReadText(dir / "beat.txt");
        if (!beat.empty())
            r.done.emplace(std::atoi(beat.c_str()), std::chrono::steady_clock::now());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    run.join();
    return r;
}

// Runs the game in the installation `dir` on its script.txt for `frames` fixed steps, logging;
// the program's output goes to output.txt, the task types it ran to counts.txt. Returns its exit
// code.
inline int RunScriptedGame(const fs::path& dir, int frames)
{
    std::error_code ec;
    fs::remove(dir / "counts.txt", ec);
    const int rc = RunCommand("cd " + Quote(dir) + " && env XDG_CONFIG_HOME=" + Quote(dir / "config") +
                              " LSAN_OPTIONS=detect_leaks=0 VAREK_NONINTERACTIVE=1 VAREK_EXIT_AFTER_FRAMES=" +
                              std::to_string(frames) +
                              " VAREK_FIXED_STEP=1 VAREK_INPUT_SCRIPT=script.txt VAREK_TASK_COUNTS=counts.txt"
                              " ./Varek -window -logging > output.txt 2>&1");
    if (fs::exists(dir / "counts.txt"))
        KeepTaskCounts(dir / "counts.txt");
    return rc;
}

// Each of the task types was started and updated in the run in `dir` (its counts.txt).
inline void ExpectTaskTypesRan(const fs::path& dir, std::initializer_list<const char*> types)
{
    const std::string text = ReadText(dir / "counts.txt");
    std::vector<STaskCount> counts;
    int line = 0;
    std::string error;
    ASSERT_TRUE(ParseTaskCounts(text, counts, line, error)) << line << ": " << error << "\n" << text;
    for (const char* type : types) {
        const auto count =
            std::find_if(counts.begin(), counts.end(), [&](const STaskCount& c) { return c.name == type; });
        ASSERT_NE(count, counts.end()) << type << "\n" << text;
        EXPECT_GT(count->started, 0u) << type << "\n" << text;
        EXPECT_GT(count->updated, 0u) << type << "\n" << text;
    }
}

// An input script from the start to the hero taking the picklock while a new plan is recorded
// (frame 760), for the runs that go on from there. Pixels: the phone box's roof, the plan
// selection's new plan, the overview's burglary and car and its OK, the HUD's play and record
// buttons, then the picklock and its bubble.
// A new game without the tutorial (which offers the first burglary only): the options' "New game",
// yes.
inline const std::string kNewGameWithoutTheTutorial = "5 key ESCAPE press      # the options\n"
                                                      "30 move 320 84          # new game\n"
                                                      "32 down left\n"
                                                      "34 up left\n"
                                                      "62 move 256 210         # yes: without the tutorial\n"
                                                      "64 down left\n"
                                                      "66 up left\n";

inline const char* const kPlanAtThePhone =
    "5 wheel -6\n"
    "31 click left 300 95    # up the pavement\n"
    "180 move 318 45         # the phone box\n"
    "181 down left\n"
    "200 bubble middle\n"
    "202 up left\n"
    "420 move 320 60         # new plan\n"
    "422 down left\n"
    "425 up left\n"
    "462 move 110 120        # the burglary\n"
    "464 down left\n"
    "466 up left\n"
    "492 move 192 145\n"
    "494 down left\n"
    "496 up left\n"
    "532 move 545 110        # the car\n"
    "534 down left\n"
    "536 up left\n"
    "566 move 192 210\n"
    "568 down left\n"
    "570 up left\n"
    "602 move 510 435        # OK\n"
    "604 down left\n"
    "606 up left\n"
    "660 move 193 437        # play\n"
    "662 down left\n"
    "664 up left\n"
    "670 move 216 437        # record\n"
    "672 down left\n"
    "674 up left\n"
    "690 click left 180 330  # aside: by the car the hero hides the picklock\n"
    "704 move 216 437        # record again: the recording waits once he stands\n"
    "706 down left\n"
    "708 up left\n"
    "740 point Dietrich\n"
    "741 down left\n"
    "758 bubble middle\n"
    "760 up left\n";

// A script's click: at `frame` the pointer moves to (x, y), the left button goes down two frames
// later and up two frames after that.
inline std::string ClickAt(int frame, int x, int y, const char* what)
{
    return std::to_string(frame) + " move " + std::to_string(x) + " " + std::to_string(y) + "  # " + what +
           "\n" + std::to_string(frame + 2) + " down left\n" + std::to_string(frame + 4) + " up left\n";
}

// The bar's map button, then a double click on the small map: on the town plan the east pavement
// across the road, by Haus_B's garden path, where the hero walks (by frame 200).
inline const std::string kToHausBsGardenPath = ClickAt(21, 32, 434, "the bar's map button") +
                                               "50 move 128 104          # the plan's east pavement\n"
                                               "52 dblclick left 128 104\n";

// From there, zoomed out (frame 200 on): Haus_B's front door opened by its bubble's hand, then the
// view turned by a right-drag to look into the house (frames 216 to 248).
inline const std::string kOpenHausBsDoorAndLookIn =
    "216 point \\Haus_B\\Stockwerk_1\\aussen\\Door_Right\n"
    "218 down left\n"
    "235 bubble middle        # open it\n"
    "237 up left\n"
    "240 down right 400 240   # the view turned to look into the house\n"
    "241 move 360 240\n"
    "242 move 320 240\n"
    "243 move 280 240\n"
    "244 move 240 240\n"
    "245 move 200 240\n"
    "246 move 160 240\n"
    "248 up right 160 240\n";

// The plan selection's buttons and the plan list's first slot; the lists' slots stand in rows of
// six, `kSlotStep` apart.
constexpr int kCarryOutAPlan[2] = {320, 157}, kEditAPlan[2] = {320, 108}, kFirstSlot[2] = {65, 70};
constexpr int kSlotStep = 96;

// The recording ended and the plan saved from the overlay, from frame `at` on: its proceed button
// (0.2, -0.82 of the screen, y up) asks to save, yes (-0.2, -0.1), the save list's empty slot
// `slot` (0 the first, at the top left), the title's OK (-0.3, 0) with the title left empty. The plan
// selection is back by `at` + 158, where "Carry out a plan" and "Edit a plan" can be clicked.
inline std::string SaveThePlan(int at, int slot = 0)
{
    return ClickAt(at, 384, 437, "proceed: save?") + ClickAt(at + 30, 256, 264, "yes") +
           ClickAt(at + 68, kFirstSlot[0] + slot * kSlotStep, kFirstSlot[1], "the empty slot") +
           ClickAt(at + 110, 224, 240, "OK: the title stays empty");
}

// Frames from the picklock taken on: the backpack's button, the picklock's entry in its list, the
// front door's upper part (its origin lies under the window's picking sphere); the Crack task
// ends at about frame 1050.
inline const char* const kPickTheFrontDoor = "820 move 216 437        # record again\n"
                                             "822 down left\n"
                                             "824 up left\n"
                                             "840 move 597 435        # the backpack\n"
                                             "842 down left\n"
                                             "844 up left\n"
                                             "870 move 62 72          # the picklock's entry\n"
                                             "872 down left\n"
                                             "874 up left\n"
                                             "900 move 196 50         # the front door\n"
                                             "902 down left\n"
                                             "904 up left\n";

// Frames from the door broken open on (the Crack task's end at about frame 1050): the opened
// door (a held press on its leaf, the bubble's hand; the recording waits once it stands open), the
// safe (the view zoomed out so that it shows through the wall; the hero walks in to it and opens
// it), the jewellery in the open safe,
// then the view turned to the street, a walk out onto the garden path and a held press on the
// gang's car (the hero gets in).
inline const char* const kFromTheDoorToTheCar =
    "1060 wheel 3\n"
    "1090 move 216 437         # record again\n"
    "1092 down left\n"
    "1094 up left\n"
    "1100 move 240 200         # the front door's leaf\n"
    "1101 down left\n"
    "1118 bubble middle\n"
    "1120 up left\n"
    "1140 wheel -3\n"
    "1152 move 216 437         # record again: the door stands open, the hand's order done\n"
    "1154 down left\n"
    "1156 up left\n"
    "1160 point Tresor\n"
    "1161 down left\n"
    "1178 bubble middle\n"
    "1180 up left\n"
    "1330 snapshot safe.bmp\n"
    "1340 point Schmuck\n"
    "1341 down left\n"
    "1358 bubble middle\n"
    "1360 up left\n"
    "1400 snapshot loot.bmp\n"
    "1405 wheel -6\n"
    "1407 down right 200 240   # the view turned towards the street\n"
    "1409 move 250 240\n"
    "1411 move 300 240\n"
    "1413 move 350 240\n"
    "1415 up right 350 240\n"
    "1417 move 216 437         # record again\n"
    "1419 down left\n"
    "1421 up left\n"
    "1425 click left 615 320   # the garden path\n"
    "1580 move 216 437         # record again\n"
    "1582 down left\n"
    "1584 up left\n"
    "1590 point *hero_car      # the gang's car\n"
    "1591 down left\n"
    "1608 bubble middle\n"
    "1610 up left\n"
    "1740 snapshot car.bmp\n";

struct SPlace
{
    int clock = 0;
    std::string where;
};

// The "Where Hero at N ms: x y z" lines of the log, in order.
inline std::vector<SPlace> HeroPlaces(const std::string& log, const std::string& who = "Hero")
{
    std::vector<SPlace> places;
    const std::string tag = "Where " + who + " at ";
    for (size_t at = log.find(tag); at != std::string::npos; at = log.find(tag, at + 1)) {
        SPlace p;
        char rest[128] = {};
        if (std::sscanf(log.c_str() + at + tag.size(), "%d ms: %127[^\n]", &p.clock, rest) == 2) {
            p.where = rest;
            places.push_back(p);
        }
    }
    return places;
}

// "Where Hero" after every frame from `first` to before `last`.
inline std::string HeroAtEveryFrame(int first, int last)
{
    std::string script;
    for (int frame = first; frame < last; ++frame)
        script += std::to_string(frame) + " where Hero\n";
    return script;
}

// The hero's places while the plan was recorded (from the first recording overlay to the save)
// against those of the carried-out plan (more than `atLeast` of them compared) (from the overlay after its
// load), at the same game times. Recorded are the frames whose clock ran at the recording's pace; a stretch
// recorded anew from an earlier time (after the bar's steps) takes the place of what was recorded beyond its
// start. The places of the carried-out plan lie on another 40 ms grid than those recorded after a step: the
// recorded place at its time is taken between the two recorded around it.
inline void ExpectTheCarriedOutHeroWhereTheRecordingShowedHim(const std::string& log, size_t atLeast)
{
    const size_t recording = log.find("Screen opened: recording overlay\n"),
                 saved = log.find("Saving Plan...\nfinished.", recording),
                 carried = log.find("Screen opened: recording overlay\n", log.find("Loading Plan...", saved));
    ASSERT_NE(carried, std::string::npos) << log;
    struct SAt
    {
        float x, z;
    };
    const auto placesIn = [&](size_t from, size_t to) {
        std::vector<std::pair<int, SAt>> places;
        for (const SPlace& p : HeroPlaces(log.substr(from, to - from))) {
            SAt at{};
            float y = 0;
            if (std::sscanf(p.where.c_str(), "%f %f %f", &at.x, &y, &at.z) == 3)
                places.emplace_back(p.clock, at);
        }
        return places;
    };
    std::map<int, SAt> recorded;
    bool running = false;
    const std::vector<std::pair<int, SAt>> seen = placesIn(recording, saved);
    for (size_t i = 1; i < seen.size(); ++i) {
        const auto& [before, was] = seen[i - 1];
        const auto& [clock, at] = seen[i];
        if (clock == before)
            continue;
        if (clock == before + 40) {
            if (!running) {
                recorded.erase(recorded.lower_bound(before), recorded.end());
                recorded[before] = was;
            }
            recorded[clock] = at;
        }
        running = clock == before + 40;
    }
    size_t compared = 0;
    float worst = 0;
    int worstAt = 0, off = 0;
    std::map<int, SAt> carriedOut;
    for (const auto& [clock, at] : placesIn(carried, log.size()))
        carriedOut.emplace(clock, at);
    for (const auto& [clock, at] : carriedOut) {
        const auto after = recorded.lower_bound(clock);
        if (after == recorded.end() || after == recorded.begin())
            continue;
        const auto before = std::prev(after);
        if (after->first != clock && after->first - before->first > 50)
            continue;
        const float f =
            after->first == clock ? 1.0f : float(clock - before->first) / float(after->first - before->first);
        const float x = before->second.x + f * (after->second.x - before->second.x),
                    z = before->second.z + f * (after->second.z - before->second.z);
        const float d = std::hypot(at.x - x, at.z - z);
        ++compared;
        off += d > 0.02f;
        if (d > worst) {
            worst = d;
            worstAt = clock;
        }
    }
    EXPECT_GT(compared, atLeast) << "the carried-out plan's places at times recorded";
    EXPECT_LT(worst, 0.02f) << "metres off the recorded way at " << worstAt << " ms; " << off
                            << " places more than 0.02 m off";
}

// The pixels of a snapshot's rectangle whose colour (0xRRGGBB) passes `test`.
template <class Test>
inline int CountPixels(const std::vector<uint8_t>& bmp, int x0, int y0, int x1, int y1, Test test)
{
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            int w = 0, h = 0;
            uint32_t rgb = 0;
            count += BmpPixel(bmp, x, y, &w, &h, &rgb) && test(rgb);
        }
    return count;
}

// A pixel of a snapshot's rectangle amid a patch of the colour `test` takes: the whole square of
// `reach` pixels around it passes, and of those pixels it is the nearest to their middle (where a
// person would point at the patch). False when the rectangle holds no such patch.
template <class Test>
inline bool PatchPixel(const std::vector<uint8_t>& bmp, int x0, int y0, int x1, int y1, int reach, Test test,
                       int* px, int* py)
{
    std::vector<std::pair<int, int>> inner;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (CountPixels(bmp, x - reach, y - reach, x + reach + 1, y + reach + 1, test) ==
                (2 * reach + 1) * (2 * reach + 1))
                inner.emplace_back(x, y);
    if (inner.empty())
        return false;
    double mx = 0, my = 0;
    for (const auto& [x, y] : inner) {
        mx += x;
        my += y;
    }
    mx /= double(inner.size());
    my /= double(inner.size());
    const auto nearest = std::min_element(inner.begin(), inner.end(), [&](const auto& a, const auto& b) {
        return std::hypot(a.first - mx, a.second - my) < std::hypot(b.first - mx, b.second - my);
    });
    *px = nearest->first;
    *py = nearest->second;
    return true;
}

// The installation as a new game finds it again after a run: no autosave, no settings of that run.
inline void ForgetTheRun(const fs::path& dir)
{
    std::error_code ec;
    fs::remove_all(dir / "Savegame", ec);
    fs::remove_all(dir / "config", ec);
}

// The box of the name label the `labels` line of the log gives `name` (after `from`): left, top,
// right, bottom.
inline bool LabelBox(const std::string& log, const std::string& name, int box[4], size_t from = 0)
{
    const size_t at = log.find("Label " + name + " at ", from);
    return at != std::string::npos && std::sscanf(log.c_str() + at + 10 + name.size(), "%d %d %d %d", &box[0],
                                                  &box[1], &box[2], &box[3]) == 4;
}

// The share of a snapshot's rectangle that its most common colour covers (1 for a plain box).
inline double CommonestColourShare(const std::vector<uint8_t>& bmp, int x0, int y0, int x1, int y1)
{
    std::map<uint32_t, int> counts;
    int pixels = 0, most = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            int w = 0, h = 0;
            uint32_t rgb = 0;
            if (BmpPixel(bmp, x, y, &w, &h, &rgb)) {
                ++pixels;
                most = std::max(most, ++counts[rgb]);
            }
        }
    return pixels ? double(most) / pixels : 1.0;
}

// Pure red and pure green pixels in a rectangle of a snapshot: the results screen writes a
// failure and a short loot in red, a success and the loot needed in green.
struct SSignal
{
    int red = 0, green = 0;
};

inline SSignal Signal(const std::vector<uint8_t>& bmp, int x0, int y0, int x1, int y1)
{
    SSignal s;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            int w = 0, h = 0;
            uint32_t rgb = 0;
            if (!BmpPixel(bmp, x, y, &w, &h, &rgb))
                continue;
            const int r = int(rgb >> 16) & 0xFF, g = int(rgb >> 8) & 0xFF, b = int(rgb) & 0xFF;
            s.red += r > 180 && g < 80 && b < 80;
            s.green += g > 180 && r < 80 && b < 80;
        }
    return s;
}

// Where the results screen shows its outcome (its own panel, bottom left) and the loot taken
// (its value).
inline constexpr int kOutcome[4] = {30, 392, 330, 458};
inline constexpr int kLootTaken[4] = {330, 320, 400, 338};

// The results screen's two panels: its rating of the burglary and the loot taken, both in green
// for a success with the loot needed, both in red for a failure for lack of loot.
inline void ExpectOutcome(const std::vector<uint8_t>& results, bool success)
{
    const SSignal outcome = Signal(results, kOutcome[0], kOutcome[1], kOutcome[2], kOutcome[3]);
    const SSignal loot = Signal(results, kLootTaken[0], kLootTaken[1], kLootTaken[2], kLootTaken[3]);
    EXPECT_GT(success ? outcome.green : outcome.red, success ? 20 : 100)
        << (success ? "success" : "\"The burglary has failed\"");
    EXPECT_EQ(success ? outcome.red : outcome.green, 0);
    EXPECT_GT(success ? loot.green : loot.red, 10) << (success ? "the loot needed taken" : "no loot taken");
    EXPECT_EQ(success ? loot.red : loot.green, 0);
}

inline void ExpectSuccess(const std::vector<uint8_t>& results)
{
    ExpectOutcome(results, true);
}

inline void ExpectFailureForLackOfLoot(const std::vector<uint8_t>& results)
{
    ExpectOutcome(results, false);
}

// A car's place as a "cars" line of the log gives it.
struct SCarPlace
{
    std::string name;
    float x, z, angle;
};

// The cars as the "cars" lines of the log that were written at that game time give them.
inline std::vector<SCarPlace> CarsAt(const std::string& log, int ms)
{
    std::vector<SCarPlace> cars;
    const std::string time = " at " + std::to_string(ms) + " ms: ";
    for (size_t at = log.find("\nCar "); at != std::string::npos; at = log.find("\nCar ", at + 1)) {
        const std::string line = log.substr(at + 1, log.find('\n', at + 1) - at - 1);
        const size_t mark = line.find(time);
        float x = 0, y = 0, z = 0, angle = 0;
        if (mark != std::string::npos &&
            std::sscanf(line.c_str() + mark + time.size(), "%f %f %f angle %f", &x, &y, &z, &angle) == 4)
            cars.push_back({line.substr(4, mark - 4), x, z, angle});
    }
    return cars;
}

inline std::string CarLines(const std::vector<SCarPlace>& cars)
{
    std::string lines;
    for (const SCarPlace& c : cars)
        lines += c.name + " " + std::to_string(c.x) + " " + std::to_string(c.z) + "\n";
    return lines;
}

// Every two cars stand apart: their bodies, 0.3 wide and 0.9 long along the way they face, do not
// meet. A car faces along the road (yaw 0 or pi) or across it.
inline void ExpectNoCarsInsideEachOther(const std::vector<SCarPlace>& cars, const std::string& when)
{
    auto halves = [](const SCarPlace& c) {
        const bool along = std::abs(std::cos(c.angle)) > 0.7f;
        return std::pair<float, float>(along ? 0.15f : 0.45f, along ? 0.45f : 0.15f);
    };
    for (size_t i = 0; i < cars.size(); ++i)
        for (size_t j = i + 1; j < cars.size(); ++j) {
            const auto [ix, iz] = halves(cars[i]);
            const auto [jx, jz] = halves(cars[j]);
            EXPECT_TRUE(std::abs(cars[i].x - cars[j].x) >= ix + jx - 0.005f ||
                        std::abs(cars[i].z - cars[j].z) >= iz + jz - 0.005f)
                << when << ": " << cars[i].name << " (" << cars[i].x << " " << cars[i].z << ") and "
                << cars[j].name << " (" << cars[j].x << " " << cars[j].z << ") stand inside each other";
        }
}

} // namespace sampletest
