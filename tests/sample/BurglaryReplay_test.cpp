// A saved plan replayed twice in one program run on the sample: the plan recorded at the phone is
// saved through the game's own screens, opened again with "Edit a plan", run forward from the HUD,
// rewound to its start and run forward once more. Both passes show the hero at the same places at
// the same game times and draw the same pictures.
#include "tests/sample/BurglaryLevel.h"
#include "tests/sample/SampleAutosave.h"
#include "tests/sample/SampleTestUtil.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"

namespace {

using namespace sampletest;

// Pixels: the overlay's proceed button asks to save, yes, the save list's empty first slot, the
// title's OK (as the end run saves); then the plan selection's "Edit a plan", the plan list's first
// slot, the overview's OK. The HUD's record button runs a stopped plan forward (with play off it
// replays instead of recording), its first button rewinds to the start.
const std::string kSaveAndEdit =
    SaveThePlan(832) + ClickAt(990, kEditAPlan[0], kEditAPlan[1], "edit a plan") +
    ClickAt(1032, kFirstSlot[0], kFirstSlot[1], "the saved plan") +
    ClickAt(1072, 510, 435, "the overview's OK") + ClickAt(1110, 216, 437, "run forward") +
    "1116 move 450 437        # off the buttons: record's swaying tip differs by pass\n" +
    ClickAt(1300, 143, 437, "back to the start") + ClickAt(1330, 216, 437, "run forward again") +
    "1336 move 450 437\n";

// Then three times back to the start and forward to the end (the HUD's first and last buttons),
// each time over the picklock taken.
std::string ThreeRewindsAndReplays(int at)
{
    std::string script;
    for (int i = 0; i < 3; ++i)
        script += ClickAt(at + 40 * i, 143, 437, "back to the start") +
                  ClickAt(at + 40 * i + 20, 266, 437, "forward to the end");
    return script;
}

// The recording from the record click on to the proceed click, and the two passes from their
// run-forward click on.
constexpr int kRecording = 676, kRecordingFrames = 832 - kRecording;
constexpr int kFirstPass = 1114, kSecondPass = 1334, kPassFrames = 170,
              kCycles = kSecondPass + kPassFrames + 6, kInHand = kCycles + 3 * 40 + 10,
              kFrames = kInHand + 200;

// At the plan's end the picklock from the backpack into the hand; back to the start, where it was
// never taken, play and record, and a held press on it where it lies: its bubble opens (the hand
// still held the copy the rewind deleted, and a press opened no bubble but used that copy), and
// its hand has the hero take it again.
const std::string kInHandThenBackToTheStart =
    ClickAt(kInHand, 597, 435, "the backpack") + ClickAt(kInHand + 30, 62, 72, "the picklock's entry") +
    ClickAt(kInHand + 60, 143, 437, "back to the start") + ClickAt(kInHand + 80, 193, 437, "play") +
    ClickAt(kInHand + 95, 216, 437, "record") + std::to_string(kInHand + 110) + " point Dietrich\n" +
    std::to_string(kInHand + 111) + " down left\n" + std::to_string(kInHand + 128) + " bubble middle\n" +
    std::to_string(kInHand + 130) + " up left\n";

// Pictures taken at these frames after each pass's start.
constexpr int kPictureOffsets[] = {20, 60, 100, 150};

// Compares the places of `later` with those of `earlier` at the game times both reached (the
// first place at a time counts: the clock stands still while a bubble is open); how many were
// compared.
size_t ExpectSamePlacesAtSameTimes(const std::vector<SPlace>& earlier, const std::vector<SPlace>& later)
{
    std::map<int, std::string> earlierAt;
    for (const SPlace& p : earlier)
        earlierAt.emplace(p.clock, p.where);
    size_t compared = 0;
    for (const SPlace& p : later) {
        const auto same = earlierAt.find(p.clock);
        if (same == earlierAt.end())
            continue;
        ++compared;
        EXPECT_EQ(p.where, same->second) << "at " << p.clock << " ms";
    }
    return compared;
}

// The pixels in which two pictures of the same size differ, leaving out the tutorial's emblem at
// the top right: it sways with the real time, which no replay rewinds.
int DifferingPixelsOfAll(const std::vector<uint8_t>& one, const std::vector<uint8_t>& two)
{
    int w = 0, h = 0, w2 = 0, h2 = 0;
    uint32_t a = 0, b = 0;
    if (!BmpPixel(one, 0, 0, &w, &h, &a) || !BmpPixel(two, 0, 0, &w2, &h2, &b) || w != w2 || h != h2)
        return -1;
    int differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (!(x >= w * 17 / 20 && y < h / 6) && BmpPixel(one, x, y, &w, &h, &a) &&
                BmpPixel(two, x, y, &w, &h, &b) && a != b)
                ++differing;
    return differing;
}

// A copy of the sample installation FROM without what an earlier run in it left behind (its
// pictures, games, log), with the game joined to it.
void CopyCleanInstallation(const fs::path& from, const fs::path& dir)
{
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(from)) {
        const std::string name = e.path().filename().string();
        if (e.path().extension() == ".bmp" || name == "Savegame" || name == "config" || name == "log.txt" ||
            name == "Varek")
            continue;
        fs::copy(e.path(), dir / name, fs::copy_options::recursive, ec);
        ASSERT_FALSE(ec) << name << ": " << ec.message();
    }
    ASSERT_TRUE(JoinInstallation(dir, VAREK_PROGRAM, "Varek", ec)) << ec.message();
}

TEST_F(BurglaryLevel, ASavedPlanReplayedTwiceShowsTheHeroAtTheSamePlacesAndTheSamePictures)
{
    const fs::path dir = Made("sample");
    std::error_code ec;
    fs::remove(dir / "Varek", ec);
    ASSERT_TRUE(JoinInstallation(dir, VAREK_PROGRAM, "Varek", ec)) << ec.message();
    // Recording again once the picklock is taken (it paused there) runs the plan on to the proceed.
    std::string script = std::string(kPlanAtThePhone) + ClickAt(800, 216, 437, "record again") +
                         kSaveAndEdit + ThreeRewindsAndReplays(kCycles) + kInHandThenBackToTheStart;
    // The hero's place after every frame of the recording and of both passes, and the pictures.
    for (int i = 0; i < kRecordingFrames; ++i)
        script += std::to_string(kRecording + i) + " where Hero\n";
    for (int pass : {kFirstPass, kSecondPass}) {
        for (int i = 0; i < kPassFrames; ++i)
            script +=
                std::to_string(pass + i) + " where Hero\n" + std::to_string(pass + i) + " where Wachmann\n";
        for (int offset : kPictureOffsets)
            script += std::to_string(pass + offset) + " snapshot replay" + std::to_string(pass) + "_" +
                      std::to_string(offset) + ".bmp\n";
    }
    std::ofstream(dir / "script.txt") << script;
    const int rc = RunScriptedGame(dir, kFrames);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    for (const char* failure : {"not in the view", "no object by that name", "text not found", "Writing '",
                                "Saving '", "Where Hero: not found", "Bubble: not open"})
        EXPECT_EQ(log.find(failure), std::string::npos) << failure << "\n" << log;
    const size_t saved = log.find("Saving Plan...\nfinished.");
    ASSERT_NE(saved, std::string::npos) << log;
    ASSERT_NE(log.find("Loading Plan...\nfinished.", saved), std::string::npos) << log;

    const std::vector<SPlace> places = HeroPlaces(log);
    ASSERT_EQ(places.size(), size_t(kRecordingFrames + 2 * kPassFrames)) << log;
    const auto from = [&](int at, int count) {
        return std::vector<SPlace>(places.begin() + at, places.begin() + at + count);
    };
    const std::vector<SPlace> recording = from(0, kRecordingFrames),
                              first = from(kRecordingFrames, kPassFrames),
                              second = from(kRecordingFrames + kPassFrames, kPassFrames);
    // The second pass meets the first at most game times, with the same places. The plan keeps
    // its orders at the game step's 50 ms ticks, so a pass follows the recording only to within a
    // tick, but it ends where the recording did.
    EXPECT_GE(ExpectSamePlacesAtSameTimes(first, second), size_t(kPassFrames / 2));
    EXPECT_EQ(first.back().where, recording.back().where);
    EXPECT_EQ(second.back().where, recording.back().where);
    // The hero walks in the replay: from his start to the picklock, in steps.
    std::set<std::string> distinct;
    for (const SPlace& p : second)
        distinct.insert(p.where);
    EXPECT_NE(second.front().where, second.back().where);
    EXPECT_GE(distinct.size(), size_t(5)) << log;
    // The watchman on his round is part of the plan too: both passes show him walking, at the
    // same places at the same times (a replay moved only the gang; he stood still in it).
    const std::vector<SPlace> watchman = HeroPlaces(log, "Wachmann");
    ASSERT_EQ(watchman.size(), size_t(2 * kPassFrames)) << log;
    const std::vector<SPlace> watchFirst(watchman.begin(), watchman.begin() + kPassFrames),
        watchSecond(watchman.begin() + kPassFrames, watchman.end());
    std::set<std::string> rounds;
    for (const SPlace& p : watchSecond)
        rounds.insert(p.where);
    EXPECT_GE(rounds.size(), size_t(5)) << "the watchman walks in the replay";
    std::map<int, std::string> firstAt;
    for (const SPlace& p : watchFirst)
        firstAt.emplace(p.clock, p.where);
    size_t compared = 0;
    for (const SPlace& p : watchSecond) {
        const auto same = firstAt.find(p.clock);
        float a[3] = {}, b[3] = {};
        if (same == firstAt.end() || std::sscanf(p.where.c_str(), "%f %f %f", &a[0], &a[1], &a[2]) != 3 ||
            std::sscanf(same->second.c_str(), "%f %f %f", &b[0], &b[1], &b[2]) != 3)
            continue;
        ++compared;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(a[i], b[i], 1e-4) << "the watchman at " << p.clock << " ms";
    }
    EXPECT_GE(compared, size_t(kPassFrames / 2));

    // The pictures at the same offsets show the same game times and are the same.
    const fs::path kept = fs::path(VAREK_ARTEFACT_DIR) / "burglary";
    fs::create_directories(kept, ec);
    for (int offset : kPictureOffsets) {
        SCOPED_TRACE(offset);
        EXPECT_EQ(first[size_t(offset)].clock, second[size_t(offset)].clock);
        const std::string a = "replay" + std::to_string(kFirstPass) + "_" + std::to_string(offset) + ".bmp";
        const std::string b = "replay" + std::to_string(kSecondPass) + "_" + std::to_string(offset) + ".bmp";
        const std::vector<uint8_t> one = ReadBytes(dir / a), two = ReadBytes(dir / b);
        EXPECT_EQ(DifferingPixelsOfAll(one, two), 0) << a << " and " << b;
        fs::copy_file(dir / a, kept / a, fs::copy_options::overwrite_existing, ec);
    }

    // After all the rewinds and replays over the picklock taken, and its taking again from the
    // start, the hero carries it once: the game left behind has one copy of it (each pass added one
    // more before).
    ASSERT_TRUE(LoadWorldAndSave(dir, dir / "Savegame" / "game000.gam"));
    const CWorldObject* picklock = Placed("Dietrich");
    ASSERT_NE(picklock, nullptr);
    const auto copies =
        std::count_if(ObjectInstances.begin(), ObjectInstances.end(), [&](const ObjectInstance& r) {
            return r.object && TemplateOf(r.object) == picklock->Definition();
        });
    EXPECT_EQ(copies, 1);
    EXPECT_TRUE(picklock->flags & 2) << "the picklock still lies where it was";
    // Loaded, the carried picklock is the hero's (it belonged to nobody after a load before).
    const CWorldObject* hero = Placed("Hero");
    ASSERT_NE(hero, nullptr);
    for (const ObjectInstance& r : ObjectInstances)
        EXPECT_EQ(r.owner, hero);
}

// The picklock taken and the front door picked while recording, the plan saved, opened with "Edit
// a plan" and run forward from the HUD: the replay, which lets the plan run on as a recording, must
// take the picklock again and pick the door with it, as the recording did.
// Recording the plan again from its start cuts off what was recorded after it: the walk to the
// picklock and its taking, ordered in the first recording, are not in the plan saved after a new
// walk up the pavement was recorded in their place, paused on the way. The plan ends where the
// new recording does, before the first one's end (it kept the first one's end).
TEST_F(BurglaryLevel, RecordingAgainFromTheStartCutsOffTheOrdersGivenAfterIt)
{
    const fs::path dir = TempFolder("record_again");
    ASSERT_NO_FATAL_FAILURE(CopyCleanInstallation(Made("sample"), dir));
    // The picklock is taken by frame 784 and the recording waits; pause, back to the start, play
    // and record, then a click up the pavement and a pause while the hero walks there.
    constexpr int kSave = 1010, kEnd = kSave + 130;
    const std::string script =
        std::string(kPlanAtThePhone) + ClickAt(800, 193, 437, "pause") +
        ClickAt(830, 143, 437, "back to the start") + ClickAt(860, 193, 437, "play") +
        ClickAt(890, 216, 437, "record") + "920 click left 300 95  # up the pavement\n" +
        ClickAt(945, 193, 437, "pause on the way") + "850 where Hero\n1000 where Hero\n" + SaveThePlan(kSave);
    std::ofstream(dir / "script.txt") << script;
    const int rc = RunScriptedGame(dir, kEnd);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    // Back at the start, then walking again in the new recording.
    EXPECT_NE(log.find("Where Hero at 0 ms"), std::string::npos) << log;
    ASSERT_NE(log.find("Saving Plan...\nfinished."), std::string::npos) << log;

    const fs::path plan = dir / "Savegame" / "CurrentPlans" / "plan000.pln";
    ASSERT_EQ(RunCommand(std::string("'") + VAREK_TOOL_PATH + "' plan dump " + Quote(plan) + " > " +
                         Quote(dir / "plan.txt") + " 2>&1"),
              0)
        << ReadText(dir / "plan.txt");
    const std::string dump = ReadText(dir / "plan.txt");
    EXPECT_NE(dump.find("task list: 3 tasks"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"WalkTo\" start 1100"), std::string::npos) << "the new walk\n" << dump;
    EXPECT_EQ(dump.find("\"WalkAndDo\""), std::string::npos) << "the picklock's order, cut off\n" << dump;
    EXPECT_EQ(dump.find("\"WalkTo\" start 2350"), std::string::npos) << "the walk to it, cut off\n" << dump;
    // The first recording went on to the picklock (3200 ms); the plan saved ends where the second
    // one was paused, as the hero stood at frame 1000.
    const std::string stood = "Where Hero at ";
    const size_t paused = log.rfind(stood);
    int pausedAt = 0, recordedEnd = 0;
    ASSERT_NE(paused, std::string::npos) << log;
    ASSERT_EQ(std::sscanf(log.c_str() + paused + stood.size(), "%d", &pausedAt), 1);
    const size_t head = dump.find("  recorded end ");
    ASSERT_NE(head, std::string::npos) << dump;
    ASSERT_EQ(std::sscanf(dump.c_str() + head, "  recorded end %d", &recordedEnd), 1);
    EXPECT_GT(recordedEnd, 1100) << "the new walk's order came at 1100 ms\n" << dump;
    EXPECT_LE(recordedEnd, pausedAt) << dump << log;
}

// A walk up the pavement recorded, and on the way the select icon (which cuts the recording there)
// and the hero in its strip, play and record: the recording goes on with the hero standing where
// the icon stopped him. The plan saved and carried out stops him there too (at the same game times
// within 0.02 m). It kept his walk unfinished, and carried out he walked on to where he had been
// sent while the recording showed him standing.
TEST_F(BurglaryLevel, TheHerosWalkCutByTheSelectIconStopsWhereTheRecordingShowedHimStopping)
{
    const fs::path dir = TempFolder("select_cuts_walk");
    ASSERT_NO_FATAL_FAILURE(CopyCleanInstallation(Made("sample"), dir));
    const std::string atThePhone = kPlanAtThePhone;
    std::ofstream(dir / "script.txt")
        << atThePhone.substr(0, atThePhone.find("690 click"))
        << "680 click left 300 40  # far up the pavement\n"
        << ClickAt(700, 480, 43, "the select icon") << ClickAt(735, 320, 215, "the hero in the gang strip")
        << ClickAt(760, 193, 437, "play") << ClickAt(770, 216, 437, "record") << SaveThePlan(800)
        << ClickAt(960, kCarryOutAPlan[0], kCarryOutAPlan[1], "carry out a plan")
        << ClickAt(1000, kFirstSlot[0], kFirstSlot[1], "the saved plan") << HeroAtEveryFrame(670, 800)
        << HeroAtEveryFrame(1006, 1080);
    ASSERT_EQ(RunScriptedGame(dir, 1080), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    for (const char* failure : {"not in the view", "no object by that name", "text not found"})
        EXPECT_EQ(log.find(failure), std::string::npos) << failure << "\n" << log;
    ExpectTheCarriedOutHeroWhereTheRecordingShowedHim(log, 30);
}

TEST_F(BurglaryLevel, APlanOpenedForEditingTakesThePicklockAndPicksTheFrontDoorAsRecorded)
{
    const fs::path dir = TempFolder("replay_door");
    std::error_code ec;
    ASSERT_NO_FATAL_FAILURE(CopyCleanInstallation(Made("sample"), dir));
    // Saved once the crack has ended (about frame 1050), back at the plan selection 158 frames
    // later; the replay runs from the run-forward click as long as the recording did.
    constexpr int kSave = 1080, kEdit = kSave + 160, kRunForward = kEdit + 120,
                  kRecorded = kSave - kRecording, kEnd = kRunForward + kRecorded + 60;
    std::string script = std::string(kPlanAtThePhone) + kPickTheFrontDoor + SaveThePlan(kSave) +
                         ClickAt(kEdit, kEditAPlan[0], kEditAPlan[1], "edit a plan") +
                         ClickAt(kEdit + 42, kFirstSlot[0], kFirstSlot[1], "the saved plan") +
                         ClickAt(kEdit + 82, 510, 435, "the overview's OK") +
                         ClickAt(kRunForward, 216, 437, "run forward");
    script += std::to_string(kSave - 2) + " where Hero\n" + std::to_string(kEnd - 2) + " where Hero\n" +
              std::to_string(kEnd - 1) + " snapshot replay_door.bmp\n";
    std::ofstream(dir / "script.txt") << script;
    const int rc = RunScriptedGame(dir, kEnd);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    for (const char* failure :
         {"not in the view", "no object by that name", "text not found", "Where Hero: not found"})
        EXPECT_EQ(log.find(failure), std::string::npos) << failure << "\n" << log;

    // Picked while recording, saved, loaded for editing, and picked again in the replay.
    const size_t recorded = log.find("CRACK-ENDTIME");
    const size_t saved = log.find("Saving Plan...\nfinished.");
    ASSERT_NE(saved, std::string::npos) << log;
    EXPECT_LT(recorded, saved) << log;
    const size_t loaded = log.find("Loading Plan...\nfinished.", saved);
    ASSERT_NE(loaded, std::string::npos) << log;
    const size_t replayed = log.find("CRACK-ENDTIME", loaded);
    EXPECT_NE(replayed, std::string::npos) << "the door was not picked in the replay\n" << log;
    // The plan ran on past its last order as a fake recording, which saves a picture of every
    // frame only when asked (VAREK_SNAPSHOTS=fake): unasked it wrote none into the installation.
    const std::string tag = "fake recording was on in ";
    const size_t fake = log.find(tag);
    ASSERT_NE(fake, std::string::npos) << log;
    EXPECT_GT(std::atoi(log.c_str() + fake + tag.size()), 0) << log.substr(fake, 60);
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        EXPECT_NE(e.path().filename().string().rfind("snapshot", 0), 0u) << e.path();

    // The replay ends where the recording did: in front of the picked door.
    const std::vector<SPlace> places = HeroPlaces(log);
    ASSERT_EQ(places.size(), size_t(2)) << log;
    EXPECT_EQ(places[1].where, places[0].where) << log;
    // The game the run left behind: the picklock taken (out of the world, a copy carried) and the
    // front door no longer locked.
    ASSERT_TRUE(LoadWorldAndSave(dir, dir / "Savegame" / "game000.gam"));
    const CWorldObject* picklock = Placed("Dietrich");
    const CWorldObject* door = Placed("Door_Locked_Left");
    ASSERT_TRUE(picklock && door && door->objectLogic);
    EXPECT_TRUE(picklock->flags & 2) << "the picklock still lies where it was";
    const bool carried =
        std::any_of(ObjectInstances.begin(), ObjectInstances.end(), [&](const ObjectInstance& r) {
            return r.object && TemplateOf(r.object) == picklock->Definition();
        });
    EXPECT_TRUE(carried) << "nobody carries the picklock";
    EXPECT_FALSE(door->objectLogic->IsLocked());

    const fs::path kept = fs::path(VAREK_ARTEFACT_DIR) / "burglary";
    fs::create_directories(kept, ec);
    fs::copy_file(dir / "replay_door.bmp", kept / "replay_door.bmp", fs::copy_options::overwrite_existing,
                  ec);
    if (!HasFailure())
        fs::remove_all(dir, ec);
}

// A new plan saved without playing anything, opened with "Edit a plan" and sent forward to its end
// from the HUD: its recording holds no end and its recorded end is 0, yet the forward run stops
// (it ran on for good before) and the game goes on, paused where the recording ends.
TEST_F(BurglaryLevel, ForwardToTheEndOfAPlanWithNothingRecordedStops)
{
    const fs::path dir = TempFolder("forward_empty");
    std::error_code ec;
    ASSERT_NO_FATAL_FAILURE(CopyCleanInstallation(Made("sample"), dir));
    // The plan selection up to the overview's OK, as at the phone; then straight to saving.
    const std::string atThePhone = kPlanAtThePhone;
    constexpr int kSave = 660, kEdit = kSave + 160, kForward = kEdit + 120, kEnd = kForward + 40;
    std::string script = atThePhone.substr(0, atThePhone.find("660 move")) + SaveThePlan(kSave) +
                         ClickAt(kEdit, kEditAPlan[0], kEditAPlan[1], "edit a plan") +
                         ClickAt(kEdit + 42, kFirstSlot[0], kFirstSlot[1], "the saved plan") +
                         ClickAt(kEdit + 82, 510, 435, "the overview's OK") +
                         ClickAt(kForward, 266, 437, "forward to the end");
    script += std::to_string(kForward + 10) + " where Hero\n" + std::to_string(kEnd - 4) + " where Hero\n";
    std::ofstream(dir / "script.txt") << script;
    // Bounded: a program that hangs is ended and fails.
    const int rc =
        RunCommand("cd " + Quote(dir) + " && env XDG_CONFIG_HOME=" + Quote(dir / "config") +
                   " LSAN_OPTIONS=detect_leaks=0 VAREK_NONINTERACTIVE=1 VAREK_EXIT_AFTER_FRAMES=" +
                   std::to_string(kEnd) +
                   " VAREK_FIXED_STEP=1 VAREK_INPUT_SCRIPT=script.txt timeout -s KILL 240 ./Varek -window"
                   " -logging > output.txt 2>&1");
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    const size_t saved = log.find("Saving Plan...\nfinished.");
    ASSERT_NE(saved, std::string::npos) << log;
    ASSERT_NE(log.find("Loading Plan...\nfinished.", saved), std::string::npos) << log;
    EXPECT_NE(log.find("Scripted run ended after " + std::to_string(kEnd) + " frames"), std::string::npos)
        << log;
    // Paused at the recording's end: the clock stands still after the forward run.
    const std::vector<SPlace> places = HeroPlaces(log);
    ASSERT_EQ(places.size(), size_t(2)) << log;
    EXPECT_EQ(places[0].clock, places[1].clock) << log;
    EXPECT_EQ(places[0].where, places[1].where) << log;
    EXPECT_LE(places[1].clock, 100) << log;
    if (!HasFailure())
        fs::remove_all(dir, ec);
}

// The picklock taken while recording; the recording pauses as the hero stands. The bar's "back to
// the last action" button, pressed twice, winds the plan back an action at a time: the clock goes
// back and the hero stands where he was then, each time further back on his way. "Forward to the
// next action", pressed twice, brings both back the same way, to the places and times seen on the
// way back and then to where the recording paused.
// Then play and record go on recording with the speed knob held to the right, ten minutes of plan
// with the hero standing, and "back to the start" winds it all back. It walks a stretch a frame,
// the world and the clock drawn between: the frames keep coming and the clock goes back minute by
// minute to the plan's start, where the hero stands where he stood when the plan began; a key
// pressed while "forward to the end" runs stops it where it has come to. The whole
// walk was one frame: the game showed nothing and took no input until it was done (four seconds
// for an hour of plan, three quarters of a minute for twelve).
TEST_F(BurglaryLevel, TheBarsStepButtonsWindThePlanBackAndForwardAnActionAtATime)
{
    const fs::path dir = TempFolder("step_actions");
    std::error_code ec;
    ASSERT_NO_FATAL_FAILURE(CopyCleanInstallation(Made("sample"), dir));
    constexpr int kBack[2] = {168, 437}, kForward[2] = {241, 437};
    std::string script =
        std::string(kPlanAtThePhone) + "668 where Hero  # the plan's start\n800 where Hero\n";
    int frame = 810;
    for (const int* button : {kBack, kBack, kForward, kForward}) {
        script +=
            ClickAt(frame, button[0], button[1], button == kBack ? "back an action" : "forward an action") +
            std::to_string(frame + 20) + " where Hero\n";
        frame += 30;
    }
    // The knob held right runs the recording at its top speed, about 3.5 s of plan a frame.
    constexpr int kKnobFrames = 175, kRewindFrames = 16;
    script += ClickAt(frame, 193, 437, "play") + ClickAt(frame + 15, 216, 437, "record");
    const int knob = frame + 30, released = knob + 4 + kKnobFrames, rewind = released + 25;
    script += std::to_string(knob) + " move 205 418  # the speed knob\n" + std::to_string(knob + 2) +
              " down left\n" + std::to_string(knob + 4) + " move 300 418\n" + std::to_string(released - 1) +
              " where Hero\n" + std::to_string(released) + " up left\n" +
              ClickAt(released + 6, 193, 437, "play off") + ClickAt(rewind, 143, 437, "back to the start");
    for (int i = 0; i < kRewindFrames; ++i)
        script += std::to_string(rewind + 4 + i) + " where Hero\n";
    // Then forward to the end, and a key pressed two frames into it stops it where it has come to.
    const int forward = rewind + 4 + kRewindFrames, end = forward + 12;
    script += ClickAt(forward, 266, 437, "forward to the end") + std::to_string(forward + 6) +
              " key CONTROL press\n" + std::to_string(forward + 7) + " where Hero\n" +
              std::to_string(forward + 10) + " where Hero\n";
    std::ofstream(dir / "script.txt") << script;
    // The heartbeat, read while the game runs, times each frame of the rewind.
    auto [rc, done] = RunTimedGame(dir, end, 600);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    const std::vector<SPlace> all = HeroPlaces(log);
    ASSERT_EQ(all.size(), size_t(7 + kRewindFrames + 2)) << log;
    const SPlace start = all[0], recorded = all[6], stopped = all[all.size() - 2], later = all.back();
    const std::vector<SPlace> places(all.begin() + 1, all.begin() + 6),
        rewinding(all.begin() + 7, all.end() - 2);
    // Back: each step an earlier time and another place.
    EXPECT_LT(places[1].clock, places[0].clock) << log;
    EXPECT_LT(places[2].clock, places[1].clock) << log;
    EXPECT_NE(places[1].where, places[0].where) << log;
    EXPECT_NE(places[2].where, places[1].where) << log;
    // Forward: the same marks in turn.
    for (const auto& [step, mark] : {std::pair<size_t, size_t>{3, 1}, {4, 0}}) {
        EXPECT_EQ(places[step].clock, places[mark].clock) << step << "\n" << log;
        EXPECT_EQ(places[step].where, places[mark].where) << step << "\n" << log;
    }

    // Ten minutes and more recorded, then wound back a few minutes a frame at most, to the start.
    EXPECT_GT(recorded.clock, 600'000) << log;
    int previous = recorded.clock;
    for (const SPlace& p : rewinding) {
        EXPECT_LE(p.clock, previous) << log;
        EXPECT_LT(previous - p.clock, 180'000) << "a frame walked " << previous - p.clock << " ms of plan";
        previous = p.clock;
    }
    EXPECT_GT(rewinding.front().clock, 0) << "the whole plan wound back in one frame";
    EXPECT_EQ(rewinding.back().clock, start.clock) << log;
    EXPECT_EQ(rewinding.back().where, start.where) << log;
    // The key stopped the run forward on its way: the plan stands there.
    EXPECT_GT(stopped.clock, 0) << log;
    EXPECT_LT(stopped.clock, recorded.clock) << log;
    EXPECT_EQ(later.clock, stopped.clock) << log;
    // No frame of the rewind held the game for long: the minute of plan a frame walks takes a
    // tenth of a second here; the bound leaves room for a machine under load.
    double longest = 0;
    for (int f = rewind + 4; f < forward; ++f)
        if (done.count(f) && done.count(f - 1))
            longest = std::max(longest, std::chrono::duration<double>(done[f] - done[f - 1]).count());
    EXPECT_LT(longest, 5.0) << "seconds for the longest frame of the rewind";
    if (!HasFailure())
        fs::remove_all(dir, ec);
}

} // namespace
