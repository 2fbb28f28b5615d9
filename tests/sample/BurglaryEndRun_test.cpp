// The end of a plan's life in program runs: the plan recorded at the phone is saved through the
// game's own screens and carried out from the plan selection. On the alert variant the watchman
// posted in the gang's way ends the burglary with the alarm; on the sample the gang gets back into
// its car, and the results screen rates the loot it brought: none fails the burglary, the loot
// needed succeeds. The game goes on after the results screen.
#include "tests/sample/BurglaryLevel.h"
#include "tests/sample/JewellersRoad.h"
#include "tests/sample/SampleAutosave.h"
#include "tests/sample/SampleTestUtil.h"
#include "tests/sample/SoundRecording.h"

#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/app/InsetView.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/Feedback.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/ObjectInstances.h"
#include "GAMES/Rulo2/world/WorldFile.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

namespace {

using namespace sampletest;

// The game on the installation `dir` with `plan` as its first plan: the hero walks to the phone
// box, chooses to carry out a plan and takes the first slot.
void CarryOutTheFirstPlan(const fs::path& dir, const fs::path& plan)
{
    std::error_code ec;
    fs::create_directories(dir / "Savegame" / "CurrentPlans");
    fs::copy_file(plan, dir / "Savegame" / "CurrentPlans" / "plan000.pln");
    fs::remove(dir / "Varek", ec);
    ASSERT_TRUE(JoinInstallation(dir, VAREK_PROGRAM, "Varek", ec)) << ec.message();
    std::ofstream(dir / "script.txt")
        << "5 wheel -6\n"
           "31 click left 300 95    # up the pavement\n"
           "180 move 318 45         # the phone box\n"
           "181 down left\n"
           "200 bubble middle\n"
           "202 up left\n" +
               ClickAt(450, kCarryOutAPlan[0], kCarryOutAPlan[1], "carry out a plan") +
               ClickAt(500, kFirstSlot[0], kFirstSlot[1], "the plan");
    ASSERT_EQ(RunScriptedGame(dir, 550), 0) << ReadText(dir / "output.txt");
}

// The plan saved and carried out (see SaveThePlan); after the alarm the proceed button again opens
// the results, whose button (same place) tries again.
const std::string kSaveAndCarryOut =
    SaveThePlan(832) + ClickAt(990, kCarryOutAPlan[0], kCarryOutAPlan[1], "carry out a plan") +
    "1030 snapshot slots.bmp\n" + ClickAt(1032, kFirstSlot[0], kFirstSlot[1], "the saved plan") +
    "1100 snapshot alarm.bmp\n" + ClickAt(1110, 384, 437, "proceed: the results") +
    "1180 snapshot results.bmp\n"
    "1180 labels\n"
    "1440 down left          # try again\n"
    "1442 up left\n";

TEST_F(BurglaryLevel, APlanSavedFromItsOverlayIsCarriedOutAndTheWatchmansAlarmFailsIt)
{
    const fs::path dir = Made("alert");
    std::error_code ec;
    fs::remove(dir / "Varek", ec);
    ASSERT_TRUE(JoinInstallation(dir, VAREK_PROGRAM, "Varek", ec)) << ec.message();
    std::ofstream(dir / "script.txt") << kPlanAtThePhone << kSaveAndCarryOut;
    // Music and speech set to nothing, the sounds at full: what the run plays is recorded.
    WriteVolumeSettings(dir, 100, 0, 0);
    const SSoundRecording heard = RunRecorded(
        dir, "cd " + Quote(dir) + " && env XDG_CONFIG_HOME=" + Quote(dir / "config") +
                 " LSAN_OPTIONS=detect_leaks=0 VAREK_NONINTERACTIVE=1 VAREK_EXIT_AFTER_FRAMES=1500"
                 " VAREK_FIXED_STEP=1 VAREK_INPUT_SCRIPT=script.txt VAREK_HEARTBEAT=beat.txt " +
                 WaveWriterSettings(dir, dir / "sound.wav") + " ./Varek -window -logging > output.txt 2>&1");
    const int rc = heard.rc;
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    // The siren (the one sound as loud as a quarter of full scale and steady) wails from the alarm
    // on, up to the results screen (its button went up at frame 1114), which stops it and plays
    // the failure's tune, filed as music. Up to the click on "try again" the siren is not heard
    // again: a stopped sound stays stopped. It came back before, some seconds later and for ever;
    // the tune played at full although the music is set to nothing.
    const double carriedOut = heard.Done(1040), again = heard.Done(1438);
    ASSERT_GT(carriedOut, 0.0) << heard.Seconds();
    constexpr double kSiren = 6000;
    const double raised = heard.LoudFrom(carriedOut, kSiren);
    ASSERT_LT(raised, again) << heard.Timeline(carriedOut, again + 1);
    const double stopped = heard.QuietFrom(raised, kSiren) + 0.25;
    ASSERT_GT(again, stopped + 2.8) << "too short a stretch to hear the siren come back\n"
                                    << heard.Timeline(raised - 1, again + 1);
    EXPECT_LT(heard.LoudestRms(stopped, again), kSiren) << heard.Timeline(raised - 1, again + 1);
    EXPECT_LT(heard.Peak(stopped, stopped + 1.5), 8000) << heard.Timeline(raised - 1, again + 1);
    // The burglary is over under the results screen: nothing of its street goes on (a car's
    // engine, a third as loud as the siren, played on up to "try again"), and the tune is music.
    // The click on "try again" is heard up to half a second before its frame is reported done.
    EXPECT_LT(heard.LoudestRms(stopped, again - 0.5), 100) << heard.Timeline(raised - 1, again + 1);
    // With the watchman in the way the hero stands in front of the picklock as the camera sees
    // it and takes the pointer: the picklock's bubble does not open in this variant.
    for (const char* failure : {"not in the view", "no object by that name", "text not found",
                                "Warning: task skipped", "Writing '", "Saving '"})
        EXPECT_EQ(log.find(failure), std::string::npos) << failure << "\n" << log;

    // Saved, back at the plan selection, loaded to be carried out, and after the failed run the
    // game the plan selection kept is loaded again.
    const size_t saved = log.find("Saving Plan...\nfinished.");
    ASSERT_NE(saved, std::string::npos) << log;
    const size_t loaded = log.find("Loading Plan...\nfinished.", saved);
    ASSERT_NE(loaded, std::string::npos) << log;
    EXPECT_NE(log.find("Loading Game...", loaded), std::string::npos) << "try again\n" << log;
    // The burglary's music starts although the plan selection loaded a game before it (the load
    // used to close the music device for good): the configured track's file plays.
    EXPECT_NE(log.find("CD audio: track 3 plays from 0 ms", loaded), std::string::npos) << log;

    // The plan names the burglary the overview chose, how far it was recorded, its car and the
    // hero's walk towards the picklock.
    const fs::path plan = dir / "Savegame" / "CurrentPlans" / "plan000.pln";
    ASSERT_TRUE(fs::exists(plan)) << log;
    ASSERT_EQ(RunCommand(std::string("'") + VAREK_TOOL_PATH + "' plan dump " + Quote(plan) + " > " +
                         Quote(dir / "plan.txt") + " 2>&1"),
              0)
        << ReadText(dir / "plan.txt");
    const std::string dump = ReadText(dir / "plan.txt");
    EXPECT_NE(dump.find("caption \"No title\n("), std::string::npos) << dump;
    EXPECT_NE(dump.find("  burglary 1\n"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("  recorded end 0 "), std::string::npos) << dump;
    EXPECT_EQ(dump.find("  car 0\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("  members 1\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"WalkTo\""), std::string::npos) << dump;
    // The plan's picture, which its slot shows, is the street where it was saved within the rim of
    // the save frame (image 569): it tells plans apart. The sample's frame was an opaque photo, and
    // every plan's picture was that photo alone.
    {
        const std::vector<uint8_t> bytes = ReadBytes(plan);
        const std::string text(bytes.begin(), bytes.end());
        const size_t prev = text.find("PREV");
        ASSERT_NE(prev, std::string::npos);
        ASSERT_GE(bytes.size(), prev + 4 + 256 * 256);
        const fs::path images = dir / "resources" / "IMAGES";
        imgImage frame;
        ASSERT_EQ(
            frame.load((images / (fs::exists(images / "569.tga") ? "569.tga" : "569.bmp")).string().c_str()),
            1);
        frame.convertTo(0x208, 7);
        ASSERT_TRUE(frame.width == 256 && frame.height == 256 && frame.pixels);
        int street = 0;
        for (int y = 64; y < 192; ++y)
            for (int x = 64; x < 192; ++x) {
                const size_t i = size_t(y) * 256 + size_t(x);
                street += std::abs(int(bytes[prev + 4 + i]) - int(frame.pixels[2 * i])) > 8;
            }
        EXPECT_GT(street, 128 * 128 / 2) << "the plan's picture is the save frame alone";
    }
    // Against the world it was made on, the plan fits.
    EXPECT_EQ(RunCommand(std::string("'") + VAREK_TOOL_PATH + "' plan dump " + Quote(plan) + " --world " +
                         Quote(dir / "Varek.wld") + " > " + Quote(dir / "fits.txt") + " 2>&1"),
              0)
        << ReadText(dir / "fits.txt");

    // The police car and the picklock the plan's hero takes deleted in the World Tree and the
    // world saved: the objects are numbered anew, and the plan made before no longer names what
    // it was made on. It is refused with a word that says so, never carried out on the objects
    // that now hold its numbers.
    const fs::path edited = TempFolder("burglary_plan_edited_world");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(edited, "alert"));
    std::ofstream(edited / "script.txt") << "2 command 32837                      # View World-Tree\n"
                                            "3 tree 198 select World\\Strasse\\Polizeiauto\n"
                                            "4 answer ok\n"
                                            "4 command 32818                      # Delete\n"
                                            "5 tree 198 select World\\Dietrich\n"
                                            "6 answer ok\n"
                                            "6 command 32818                      # Delete\n"
                                            "8 command 32825                      # Save World\n"
                                            "10 command 32771                     # Exit\n";
    ASSERT_EQ(RunEditor(edited, 12), 0) << ReadText(edited / "output.txt") << ReadText(edited / "log.txt");
    EXPECT_EQ(ReadText(edited / "log.txt").find("Script:"), std::string::npos)
        << ReadText(edited / "log.txt");
    EXPECT_EQ(DumpAfterFirstLine(edited, "Varek.wld").find("\"Polizeiauto\" at"), std::string::npos);
    const int refused =
        RunCommand(std::string("'") + VAREK_TOOL_PATH + "' plan dump " + Quote(plan) + " --world " +
                   Quote(edited / "Varek.wld") + " > " + Quote(edited / "plan.txt") + " 2>&1");
    const std::string afterEdit = ReadText(edited / "plan.txt");
    EXPECT_NE(refused, 0) << afterEdit;
    const size_t word = afterEdit.find("the plan does not fit this world: ");
    ASSERT_NE(word, std::string::npos) << afterEdit;
    EXPECT_NE(afterEdit.find("\"Dietrich\"", word), std::string::npos) << afterEdit;
    // The game on the edited world refuses it too when it is to be carried out, and says why.
    ASSERT_NO_FATAL_FAILURE(CarryOutTheFirstPlan(edited, plan));
    const std::string gameLog = ReadText(edited / "log.txt");
    EXPECT_NE(gameLog.find("Message: The plan could not be loaded.\n\nThe plan does not fit this world"),
              std::string::npos)
        << gameLog;
    EXPECT_EQ(gameLog.find("Loading Plan...\nfinished."), std::string::npos) << gameLog;
    if (!::testing::Test::HasFailure())
        fs::remove_all(edited);

    // The alarm stopped the run and the results screen came up over it.
    const fs::path kept = fs::path(VAREK_ARTEFACT_DIR) / "burglary";
    fs::create_directories(kept, ec);
    for (const char* shot : {"alarm.bmp", "results.bmp", "slots.bmp"}) {
        int w = 0, h = 0;
        uint32_t rgb = 0;
        EXPECT_TRUE(BmpPixel(ReadBytes(dir / shot), 0, 0, &w, &h, &rgb)) << shot;
        fs::copy_file(dir / shot, kept / shot, fs::copy_options::overwrite_existing, ec);
    }
    EXPECT_NE(ReadBytes(dir / "alarm.bmp"), ReadBytes(dir / "results.bmp"));
    // The tutorial's emblem in the top right corner stands above the first member's panel (its gold
    // rim, found down the panel's middle): the member's first line is read whole. It covered the
    // panel's top and the line's end before.
    const std::vector<uint8_t> results = ReadBytes(dir / "results.bmp");
    const size_t emblem = log.find("Emblem at ", log.find("Loading Plan..."));
    ASSERT_NE(emblem, std::string::npos) << log;
    int el = 0, et = 0, er = 0, eb = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + emblem + 10, "%d %d %d %d", &el, &et, &er, &eb), 4) << log;
    int panelTop = -1;
    for (int y = 20; y < 160 && panelTop < 0; ++y) {
        int rw = 0, rh = 0;
        uint32_t c = 0;
        if (BmpPixel(results, 500, y, &rw, &rh, &c) && int(c >> 16) > 130 && int((c >> 8) & 0xFF) > 100 &&
            int(c & 0xFF) < 60 && int(c >> 16) > int((c >> 8) & 0xFF))
            panelTop = y;
    }
    ASSERT_GT(panelTop, 0) << "the first member's panel";
    EXPECT_LE(eb, panelTop) << "the emblem (" << el << " " << et << " " << er << " " << eb
                            << ") reaches into the member's panel at " << panelTop;
    // The inset in the view's top-left corner shows the watchman who raised the alarm out in the
    // street: a picture, not one plain colour (from inside a house it showed a blank wall).
    const std::vector<uint8_t> alarm = ReadBytes(dir / "alarm.bmp");
    int w = 0, h = 0;
    uint32_t rgb = 0;
    ASSERT_TRUE(BmpPixel(alarm, 0, 0, &w, &h, &rgb));
    const SViewRect inset = InsetPixels(w, h);
    EXPECT_LT(CommonestColourShare(alarm, inset.left, inset.top, inset.right, inset.bottom), 0.35);
}

// The hero's way back: a held press on the getaway car and the bubble's hand (middle) order him
// into it; he walks there, gets in and is hidden.
std::string IntoTheCar(int at)
{
    return std::to_string(at) + " point *hero_car       # into the getaway car\n" + std::to_string(at + 1) +
           " down left\n" + std::to_string(at + 18) + " bubble middle\n" + std::to_string(at + 20) +
           " up left\n";
}

// Then the plan saved and carried out: the overlay's proceed button (0.2, -0.82, y up) asks to
// save, yes (-0.2, -0.1), the save list's empty first slot, the title's OK (-0.3, 0); back at the
// plan selection "Carry out a plan" and the plan list's first slot. The burglary replays the plan
// and ends as the hero gets into the car: the results screen opens (shown at frame `results`),
// and its button (where the proceed button was) closes it.
std::string SaveAndCarryOut(int at, int results)
{
    std::string script = SaveThePlan(at) +
                         ClickAt(at + 158, kCarryOutAPlan[0], kCarryOutAPlan[1], "carry out a plan") +
                         ClickAt(at + 200, kFirstSlot[0], kFirstSlot[1], "the saved plan") +
                         std::to_string(at + 250) + " snapshot burglary.bmp\n";
    return script + std::to_string(results) + " snapshot results.bmp\n" +
           ClickAt(results + 10, 384, 437, "the results' button") + std::to_string(results + 100) +
           " snapshot after.bmp\n";
}

// The plan without loot: the picklock taken, back into the car; saved and carried out up to the
// results screen (at frame 1300) and its button.
std::string WithoutLootCarriedOut()
{
    return std::string(kPlanAtThePhone) + ClickAt(786, 216, 437, "record again") + IntoTheCar(800) +
           SaveAndCarryOut(900, 1300);
}

// OK on the results screen went on with the gang: the autosave at the end has target 1 burgled,
// the cash of the game kept before the plan (loot turns into money only when it is sold), the
// jewellery worth 5,000 among the gang's items, no longer counted as taken in a burglary, and the
// jewellery taken (the first child of `takenGroup`, or else the first jewellery) out of play.
void ExpectTheGangKeptTheLoot(const fs::path& dir, const char* takenGroup)
{
    ASSERT_TRUE(LoadWorldAndSave(dir, dir / "Savegame" / "game000.gam"));
    EXPECT_EQ(LevelFlags[0], 1) << "target 1 burgled";
    EXPECT_EQ(Cash, 15);
    const CWorldObject* taken = Placed("Schmuck");
    if (takenGroup) {
        const CNode* group = WorldRoot->FindByName(takenGroup);
        taken = group ? static_cast<const CWorldObject*>(group->firstChild) : nullptr;
    }
    ASSERT_NE(taken, nullptr);
    EXPECT_NE(taken->flags & 0x02, 0) << "the jewellery is not back in its place";
    float loot = 0.0f;
    for (const ObjectInstance& item : ObjectInstances) {
        EXPECT_EQ(item.taken, 0) << "no longer counted as taken";
        EXPECT_EQ(item.active, 1) << "it weighs in the next plan";
        if (TemplateOf(item.object) == taken->Definition())
            loot += item.object->objectLogic->EffectiveKindData()->Price();
    }
    EXPECT_FLOAT_EQ(loot, 5000.0f) << "the gang keeps the jewellery";
}

// The results screen's member lines of the hero (0.022 x 0.04 letters, 0.019 apart, from x 0.36
// and y -0.66 down in steps of 0.04, screen units of -1..1): each line's plus sign shows both its
// strokes, the upright one above and below the bar and the bar left and right of the upright.
// Small letters shrink a font cell to a few pixels, and a stroke that fell between the pixels
// turned "(+0)" into "(-0)" or "(|0)".
void ExpectThePlusSignsWhole(const std::vector<uint8_t>& bmp, const std::string& shot)
{
    int w = 0, h = 0;
    uint32_t rgb = 0;
    ASSERT_TRUE(BmpPixel(bmp, 0, 0, &w, &h, &rgb)) << shot;
    const auto ink = [](uint32_t c) { return std::max({c >> 16, (c >> 8) & 0xFF, c & 0xFF}) > 110; };
    const char* const lines[] = {"Crime record 100% (+100)", "Locks 70% (+0)", "Safes 20% (+0)",
                                 "Alarms 10% (+0)"};
    for (int line = 0; line < 4; ++line) {
        const int column = int(std::string(lines[line]).find('+'));
        const double left = (0.36 + 0.019 * column + 1) * (w / 2), width = 0.022 * (w / 2);
        const double top = (-0.66 + 0.04 * line + 1) * (h / 2), height = 0.04 * (h / 2);
        // A part of the glyph's box, its sides as shares of the box.
        const auto inkIn = [&](double x0, double y0, double x1, double y1) {
            return CountPixels(bmp, int(left + x0 * width), int(top + y0 * height),
                               int(std::ceil(left + x1 * width)), int(std::ceil(top + y1 * height)), ink);
        };
        const std::string where = shot + ", \"" + lines[line] + "\": ";
        EXPECT_GT(inkIn(0.3, 0.3, 0.7, 0.55), 0) << where << "the upright above the bar";
        EXPECT_GT(inkIn(0.3, 0.68, 0.7, 0.95), 0) << where << "the upright below the bar";
        EXPECT_GT(inkIn(0.05, 0.5, 0.4, 0.75), 0) << where << "the bar left of the upright";
        EXPECT_GT(inkIn(0.6, 0.5, 0.95, 0.75), 0) << where << "the bar right of the upright";
    }
}

class BurglaryEnd : public BurglaryLevel
{
protected:
    // The scripted run in `dir` (an installation of the sample), its log; the snapshots are kept
    // under `kept` with the given prefix.
    std::string Run(const fs::path& dir, const std::string& script, int frames, const std::string& prefix)
    {
        std::error_code ec;
        fs::remove(dir / "Varek", ec);
        EXPECT_TRUE(JoinInstallation(dir, VAREK_PROGRAM, "Varek", ec)) << ec.message();
        std::ofstream(dir / "script.txt") << script;
        const int rc = RunScriptedGame(dir, frames);
        const std::string log = ReadText(dir / "log.txt");
        EXPECT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
        for (const char* failure : {"not in the view", "no object by that name", "Bubble: not open",
                                    "text not found", "Warning: task skipped", "Writing '", "Saving '"})
            EXPECT_EQ(log.find(failure), std::string::npos) << failure << "\n" << log;
        const fs::path kept = fs::path(VAREK_ARTEFACT_DIR) / "burglary";
        fs::create_directories(kept, ec);
        for (const char* shot : {"burglary.bmp", "results.bmp", "after.bmp"}) {
            int w = 0, h = 0;
            uint32_t rgb = 0;
            EXPECT_TRUE(BmpPixel(ReadBytes(dir / shot), 0, 0, &w, &h, &rgb)) << shot;
            fs::copy_file(dir / shot, kept / (prefix + shot), fs::copy_options::overwrite_existing, ec);
        }
        return log;
    }

    // A copy of the sample's installation in a folder of its own, without what runs in the
    // sample's folder left behind (games, settings, log).
    static fs::path CopyOfTheSample(const std::string& name)
    {
        const fs::path dir = TempFolder(name);
        std::error_code ec;
        fs::remove_all(dir, ec);
        fs::copy(Made("sample"), dir, fs::copy_options::recursive, ec);
        EXPECT_FALSE(ec) << ec.message();
        for (const char* left : {"Savegame", "config", "log.txt"})
            fs::remove_all(dir / left, ec);
        return dir;
    }

    // The order of the run's stages in its log: the plan saved, loaded to be carried out, the
    // burglary's reset, the hero's recorded way carried out up to the car, and after the results
    // screen the game the plan selection kept loaded again.
    static void ExpectTheStages(const std::string& log)
    {
        const size_t saved = log.find("Saving Plan...\nfinished.");
        ASSERT_NE(saved, std::string::npos) << log;
        const size_t loaded = log.find("Loading Plan...\nfinished.", saved);
        ASSERT_NE(loaded, std::string::npos) << log;
        // The burglary's hero runs his plan: its last order is the walk to the car and in.
        const size_t planned = log.find("\"Hero\" 00:00.00,00: DoNothing", loaded);
        ASSERT_NE(planned, std::string::npos) << "the hero carries out his plan\n" << log;
        const size_t car = log.rfind(": WalkAndDo");
        ASSERT_NE(car, std::string::npos) << log;
        EXPECT_GT(car, planned) << log;
        EXPECT_NE(log.find("Loading Game...", car), std::string::npos) << "after the results\n" << log;
    }
};

// Keys 1 to 4 and the number pad's while the plan is carried out choose the gang member the view
// follows: the hero alone carries out this plan, so 2 and the pad's 2 find nobody and change
// nothing, 1 and the pad's 1 choose him again. Esc asks whether to give the burglary up (it gave it
// up at once, back to the plan selection); no goes on. He carries out his plan as before, up to the
// car and the results screen's failure for lack of loot.
TEST_F(BurglaryEnd, TheNumberKeysWhileAPlanIsCarriedOutChooseOnlyAMemberOfThePlan)
{
    const fs::path dir = CopyOfTheSample("number_keys");
    std::error_code ec;
    const std::string log = Run(dir,
                                WithoutLootCarriedOut() +
                                    "1170 where Hero\n"
                                    "1172 key 2 press\n"
                                    "1174 key NUMPAD2 press\n"
                                    "1176 key 1 press\n"
                                    "1178 key NUMPAD1 press\n"
                                    "1180 key 4 press\n"
                                    "1184 key ESCAPE press\n"
                                    "1188 snapshot giveup.bmp\n" +
                                    ClickAt(1189, 384, 264, "no: the burglary goes on") + "1230 where Hero\n",
                                1420, "keys_");
    ASSERT_FALSE(HasFailure());
    // The question stands over the street (kept for a look), and up to the results the burglary
    // was not given up.
    std::error_code kept;
    fs::copy_file(dir / "giveup.bmp", fs::path(VAREK_ARTEFACT_DIR) / "burglary" / "keys_giveup.bmp",
                  fs::copy_options::overwrite_existing, kept);
    const size_t carried = log.find("Loading Plan...\nfinished.");
    const size_t rated = log.find("Screen opened: results", carried);
    ASSERT_NE(rated, std::string::npos) << log;
    EXPECT_GT(log.find("Screen opened: plan selection", carried), rated) << log;
    ExpectTheStages(log);
    ExpectFailureForLackOfLoot(ReadBytes(dir / "results.bmp"));
    const std::vector<SPlace> places = HeroPlaces(log);
    ASSERT_EQ(places.size(), 2u) << log;
    EXPECT_NE(places[0].where, places[1].where) << "the hero walks on to the car\n" << log;

    // The police car alone deleted in the World Tree of a copy of the town and the world saved:
    // the objects without a definition of their own are numbered anew. The plan made before
    // (its last order the gang's car) must act on the objects it was recorded on or be refused
    // with a word that says the world changed: never be carried out on the objects that now hold
    // its numbers.
    const fs::path plan = dir / "Savegame" / "CurrentPlans" / "plan000.pln";
    ASSERT_TRUE(fs::exists(plan)) << log;
    const fs::path edited = CopyOfTheSample("number_keys_edited");
    ASSERT_TRUE(JoinInstallation(edited, VAREK_EDIT_PROGRAM, "VarekEdit", ec)) << ec.message();
    fs::create_directories(edited / "config" / "varek");
    std::ofstream(edited / "config" / "varek" / "user.reg")
        << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\TuvSoftware\\TheVarek! Demo\\Settings]\n"
           "\"MainWnd-W\"=dword:00000280\n\"MainWnd-H\"=dword:000001e0\n";
    std::ofstream(edited / "script.txt") << "2 command 32837                      # View World-Tree\n"
                                            "3 tree 198 select World\\Strasse\\Polizeiauto\n"
                                            "4 answer ok\n"
                                            "4 command 32818                      # Delete\n"
                                            "6 command 32825                      # Save World\n"
                                            "8 command 32771                      # Exit\n";
    ASSERT_EQ(RunEditor(edited, 10), 0) << ReadText(edited / "output.txt") << ReadText(edited / "log.txt");
    EXPECT_EQ(ReadText(edited / "log.txt").find("Script:"), std::string::npos)
        << ReadText(edited / "log.txt");
    EXPECT_EQ(DumpAfterFirstLine(edited, "Varek.wld").find("\"Polizeiauto\" at"), std::string::npos);
    const int fits =
        RunCommand(std::string("'") + VAREK_TOOL_PATH + "' plan dump " + Quote(plan) + " --world " +
                   Quote(edited / "Varek.wld") + " > " + Quote(edited / "plan.txt") + " 2>&1");
    const std::string dumped = ReadText(edited / "plan.txt");
    ASSERT_NO_FATAL_FAILURE(CarryOutTheFirstPlan(edited, plan));
    const std::string edit = ReadText(edited / "log.txt");
    // Numbered anew, the objects its orders name are others now: it is refused, by the tool and
    // by the game, with a word that says so.
    EXPECT_NE(fits, 0) << dumped;
    EXPECT_NE(dumped.find("the plan does not fit this world: "), std::string::npos) << dumped;
    // Refused before anything of it is shown: its orders would name the objects now at its numbers.
    EXPECT_EQ(dumped.find("member 1:"), std::string::npos) << dumped;
    EXPECT_NE(edit.find("The plan does not fit this world: the town was changed after it was made. ("),
              std::string::npos)
        << edit;
    EXPECT_NE(edit.find("Message: The plan could not be loaded.\n\nThe plan does not fit this world"),
              std::string::npos)
        << edit;
    EXPECT_EQ(edit.find("Loading Plan...\nfinished."), std::string::npos) << edit;
    if (!HasFailure()) {
        fs::remove_all(dir, ec);
        fs::remove_all(edited, ec);
    }
}

// A plan that cannot be written (a file stands where the plans folder should be): the game's
// message box says which file and the system's reason, as the log does, not only that the plan
// was not saved. The installation's folder holds an umlaut, which the box shows as one letter.
// On the way, the save list's empty slot is looked at.
TEST_F(BurglaryEnd, APlanThatCannotBeWrittenIsToldWithTheFileAndTheReason)
{
    const fs::path dir = CopyOfTheSample("plan_not_written_H\xC3\xA4user");
    const fs::path blocked = dir / "Savegame" / "CurrentPlans";
    fs::create_directories(blocked.parent_path());
    std::ofstream(blocked) << "not a folder";
    std::error_code ec;
    ASSERT_TRUE(JoinInstallation(dir, VAREK_PROGRAM, "Varek", ec)) << ec.message();
    std::ofstream(dir / "script.txt") << kPlanAtThePhone << SaveThePlan(832) << "896 snapshot slots.bmp\n"
                                      << "980 snapshot message.bmp\n";
    ASSERT_EQ(RunScriptedGame(dir, 982), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    const std::string why =
        "Writing '" + dir.string() + "\\Savegame\\CurrentPlans\\plan000.pln' failed: Not a directory";
    const size_t failed = log.find(why);
    ASSERT_NE(failed, std::string::npos) << log;
    EXPECT_NE(log.find("Screen opened: message box", failed), std::string::npos) << log;
    // The text the box shows, in the game's code page (before, the folder's letter came as two).
    const size_t said = log.find("Message: ", failed);
    ASSERT_NE(said, std::string::npos) << log;
    const std::string shown = log.substr(said, log.find("Not a directory", said) - said);
    EXPECT_NE(shown.find("plan_not_written_H\xE4user\\Savegame\\CurrentPlans\\plan000.pln"),
              std::string::npos)
        << shown;
    // The box's text below its first two lines ("The plan could not be saved."): the file and the
    // reason, five more lines of yellow letters (before, only the box's lower edge crossed there).
    const std::vector<uint8_t> message = ReadBytes(dir / "message.bmp");
    const int letters = CountPixels(message, 150, 178, 490, 286, [](uint32_t rgb) {
        return (rgb >> 16 & 0xFF) > 180 && (rgb >> 8 & 0xFF) > 180 && (rgb & 0xFF) < 120;
    });
    EXPECT_GT(letters, 1000) << "yellow pixels under the message's first lines";
    // The save list's empty slot, at the top left, shows the default picture on its card (dark
    // at its middle), not a plain card.
    const int shaded = CountPixels(ReadBytes(dir / "slots.bmp"), 30, 46, 98, 97, [](uint32_t rgb) {
        return (rgb >> 16 & 0xFF) < 150 && (rgb >> 8 & 0xFF) < 150;
    });
    EXPECT_GT(shaded, 400) << "the default picture on the empty slot";
    fs::create_directories(fs::path(VAREK_ARTEFACT_DIR) / "burglary", ec);
    fs::copy_file(dir / "message.bmp", fs::path(VAREK_ARTEFACT_DIR) / "burglary" / "plan_not_written.bmp",
                  fs::copy_options::overwrite_existing, ec);
    fs::copy_file(dir / "slots.bmp", fs::path(VAREK_ARTEFACT_DIR) / "burglary" / "plan_slots.bmp",
                  fs::copy_options::overwrite_existing, ec);
    EXPECT_EQ(ReadText(blocked), "not a folder") << "what is not the game's stays";
    if (!HasFailure())
        fs::remove_all(dir, ec);
}

// Another program saving the same plan at the same time has its temporary file beside it: the
// game's save neither cuts that file short nor moves it into the plan's place, and the plan it
// writes is whole.
TEST_F(BurglaryEnd, APlanIsSavedBesideAnotherProgramsSaveOfTheSamePlan)
{
    const fs::path dir = CopyOfTheSample("plan_saved_beside");
    const fs::path plan = dir / "Savegame" / "CurrentPlans" / "plan000.pln";
    const std::string other = "another program's plan, half written";
    fs::create_directories(plan.parent_path());
    std::ofstream(plan.string() + ".tmp") << other;
    std::error_code ec;
    ASSERT_TRUE(JoinInstallation(dir, VAREK_PROGRAM, "Varek", ec)) << ec.message();
    std::ofstream(dir / "script.txt") << kPlanAtThePhone << SaveThePlan(832);
    ASSERT_EQ(RunScriptedGame(dir, 960), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    EXPECT_NE(log.find("Saving Plan...\nfinished."), std::string::npos) << log;
    EXPECT_EQ(ReadText(plan.string() + ".tmp"), other);
    ASSERT_EQ(RunCommand(std::string("'") + VAREK_TOOL_PATH + "' plan dump " + Quote(plan) + " > " +
                         Quote(dir / "plan.txt") + " 2>&1"),
              0)
        << ReadText(dir / "plan.txt");
    EXPECT_NE(ReadText(dir / "plan.txt").find("caption \"No title\n("), std::string::npos)
        << ReadText(dir / "plan.txt");
    if (!HasFailure())
        fs::remove_all(dir, ec);
}

// Without loot: the hero takes the picklock and gets back into the car. Carried out, the same
// happens, the results screen opens as he gets in, and the burglary fails for lack of loot: no
// alarm was raised, success was enabled and the hero is not caught. Its button tries again: the
// game the plan selection kept is loaded, and the hero is back in the street. The window is made
// larger and small again while the burglary runs, and put into the task bar and brought back: the
// burglary's clock stands while the window is away and goes on from there.
TEST_F(BurglaryEnd, BackInTheCarWithoutLootTheBurglaryFailsForLackOfIt)
{
    const fs::path dir = Made("sample");
    const std::string log = Run(dir,
                                WithoutLootCarriedOut() + "1160 resize 800 600\n"
                                                          "1176 where Hero\n"
                                                          "1178 minimize\n"
                                                          "1182 where Hero\n"
                                                          "1184 restore\n"
                                                          "1185 where Hero\n"
                                                          "1200 snapshot resized.bmp\n"
                                                          "1210 resize 640 480\n"
                                                          "1250 snapshot restored.bmp\n"
                                                          "1270 resize 800 600\n"
                                                          "1276 snapshot results800.bmp\n"
                                                          "1278 resize 1024 768\n"
                                                          "1284 snapshot results1024.bmp\n"
                                                          "1286 resize 640 480\n",
                                1420, "");
    ASSERT_FALSE(HasFailure());
    ExpectTheStages(log);
    // Four frames away took at most the one frame the window went in (40 ms a frame).
    const std::vector<SPlace> places = HeroPlaces(log);
    ASSERT_EQ(places.size(), 3u) << log;
    EXPECT_LE(places[1].clock - places[0].clock, 40) << log;
    EXPECT_GT(places[2].clock, places[1].clock) << "the burglary goes on once the window is back\n" << log;
    EXPECT_LE(places[2].clock - places[1].clock, 80) << log;

    ExpectFailureForLackOfLoot(ReadBytes(dir / "results.bmp"));
    // The hero's lines on the results screen, in the three sizes the options offer.
    for (const char* shot : {"results.bmp", "results800.bmp", "results1024.bmp"})
        ExpectThePlusSignsWhole(ReadBytes(dir / shot), shot);
    // The window made larger while the burglary ran, and then small again: the picture takes the
    // new size whole (the street out to its right edge and the bar along its bottom, not the old
    // picture in a corner), and the burglary goes on to its results in the old size.
    const std::vector<uint8_t> resized = ReadBytes(dir / "resized.bmp"),
                               restored = ReadBytes(dir / "restored.bmp");
    int w = 0, h = 0;
    uint32_t rgb = 0;
    ASSERT_TRUE(BmpPixel(resized, 0, 0, &w, &h, &rgb));
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_LT(CommonestColourShare(resized, 640, 0, 800, 480), 0.5) << "the street beyond the old width";
    EXPECT_LT(CommonestColourShare(resized, 0, 480, 800, 600), 0.5) << "the bar below the old height";
    ASSERT_TRUE(BmpPixel(restored, 0, 0, &w, &h, &rgb));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    std::error_code ec;
    const fs::path kept = fs::path(VAREK_ARTEFACT_DIR) / "burglary";
    fs::create_directories(kept, ec);
    for (const char* shot : {"resized.bmp", "results800.bmp", "results1024.bmp"})
        fs::copy_file(dir / shot, kept / shot, fs::copy_options::overwrite_existing, ec);

    // The plan: the walk to the picklock, then to the car and in; its recorded end lies after both.
    const fs::path plan = dir / "Savegame" / "CurrentPlans" / "plan000.pln";
    ASSERT_EQ(RunCommand(std::string("'") + VAREK_TOOL_PATH + "' plan dump " + Quote(plan) + " > " +
                         Quote(dir / "plan.txt") + " 2>&1"),
              0)
        << ReadText(dir / "plan.txt");
    const std::string dump = ReadText(dir / "plan.txt");
    size_t walks = 0;
    for (size_t at = dump.find("\"WalkAndDo\""); at != std::string::npos;
         at = dump.find("\"WalkAndDo\"", at + 1))
        ++walks;
    EXPECT_EQ(walks, 2u) << dump;
    EXPECT_EQ(dump.find("  recorded end 0 "), std::string::npos) << dump;

    // After "try again" the autosave has the game of the plan selection: realtime, the hero seen.
    ASSERT_TRUE(LoadWorldAndSave(dir, dir / "Savegame" / "game000.gam"));
    const CWorldObject* hero = Placed("Hero");
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->flags & 0x02, 0) << "no longer hidden in the car";
}

// The sample with a second casket of jewellery (worth the 5,000 of the one in the safe) lying on
// the pavement beside the picklock, outside the target house: the burglary's loot to be had stays
// the safe's, and the gang can bring the loot needed without breaking in. The casket lies at
// shelf height (0.16 above the pavement at 0.02, plus half its own height), as in the safe, where
// it is taken from the pavement in front of it.
void AddACasketBesideThePicklock(const fs::path& dir)
{
    ASSERT_TRUE(LoadWorld((dir / "Varek.wld").string().c_str(), LOADWORLD_OPEN));
    const CWorldObject* loot = Placed("Schmuck");
    const CWorldObject* picklock = Placed("Dietrich");
    ASSERT_NE(loot, nullptr);
    ASSERT_NE(picklock, nullptr);
    auto* group = new CWorldObject("Fundstueck");
    group->objectKind = CWorldObject::KIND_GROUP;
    WorldRoot->AddChild(group);
    auto* casket = new CWorldObject("Schmuck");
    casket->objectKind = CWorldObject::KIND_OBJECT;
    casket->reference = loot->reference;
    casket->position = CVector(picklock->position.x + 0.11f, 0.2025f, picklock->position.z - 0.15f);
    group->AddChild(casket);
    ASSERT_TRUE(SaveWorld((dir / "Varek.wld").string().c_str()));
}

// Back in the street by the phone box after the results: the view zoomed out and turned down the
// street, one click far down the west pavement to the bar's terrace (the pointer moved there first,
// as a hand does: the turn began on the phone box beside the hero, and a click at once would still
// pick the box), the view turned a little so
// that the fence stands clear of the HUD, a talk with him; his screen offers the jewellery, a
// click marks it for sale and Esc sells it.
const char* const kToTheFenceWithTheLoot = "3112 wheel -16\n"
                                           "3114 down right 320 240\n"
                                           "3116 move 280 240\n"
                                           "3117 move 240 240\n"
                                           "3118 move 200 240\n"
                                           "3119 move 160 240\n"
                                           "3120 move 120 240\n"
                                           "3121 move 80 240\n"
                                           "3122 move 40 240\n"
                                           "3123 move 0 240\n"
                                           "3124 up right 0 240\n"
                                           "3140 move 574 104\n"
                                           "3142 click left 574 104  # far down the west pavement\n"
                                           "3200 key ESCAPE press    # the options while he walks\n"
                                           "3215 key ESCAPE press\n"
                                           "3500 down right 320 240\n"
                                           "3502 move 360 240\n"
                                           "3504 move 400 240\n"
                                           "3506 up right 400 240\n"
                                           "3520 point Hehler\n"
                                           "3522 down left\n"
                                           "3539 bubble left\n"
                                           "3540 up left\n"
                                           "3600 snapshot fence_loot.bmp\n"
                                           "3610 move 190 215        # the jewellery\n"
                                           "3612 down left\n"
                                           "3614 up left\n"
                                           "3622 key ESCAPE press\n"
                                           "3626 says Hehler\n"
                                           "3640 snapshot sold.bmp\n";

// The hero's three skills that weigh in the loot's shares (alarm systems, locks, safes) typed as
// 0 by a designer in the editor's Object Properties, each selected whole and typed over; the
// world saved.
void TheHerosSkillsTypedNought(const fs::path& dir)
{
    std::error_code ec;
    ASSERT_TRUE(JoinInstallation(dir, VAREK_EDIT_PROGRAM, "VarekEdit", ec)) << ec.message();
    std::string script = "3 command 32837                      # View World-Tree\n"
                         "4 tree 198 select World\\Hero\n"
                         "5 command 32977                      # View Object-Properties\n";
    int frame = 8;
    for (const char* field : {"1229", "1233", "1235"}) {
        for (const char* line : {" clickcontrol 340 ", " key CONTROL down", " key A press", " key CONTROL up",
                                 " char 0", " key RETURN press"})
            script += std::to_string(frame++) + line + (line[1] == 'c' && line[2] == 'l' ? field : "") + "\n";
        ++frame;
    }
    std::ofstream(dir / "script.txt") << script << frame + 2 << " command 32825 # Save World\n"
                                      << frame + 5 << " command 32771 # Exit\n";
    ASSERT_EQ(RunEditor(dir, frame + 8), 0) << ReadText(dir / "output.txt") << ReadText(dir / "log.txt");
    EXPECT_EQ(ReadText(dir / "log.txt").find("Script:"), std::string::npos) << ReadText(dir / "log.txt");
    const std::string hero = LogicBlockOf(WorldLogic(dir), "Hero");
    EXPECT_NE(hero.find("AlarmSystems: 0 Weight: 75 PickLocks: 0 PickSafes: 0 "), std::string::npos) << hero;
    ForgetTheRun(dir);
}

// With the loot needed: the same plan, but before the car the hero takes the casket lying on the
// pavement (a held press on it and the bubble's hand). The plan is saved and the program ends; a
// second start calls the plan selection from the phone box and carries the saved plan out (the
// car's capacity came only from the planning overview before, so every item was refused then). The
// hero brings the casket to the car: the results screen shows the burglary's success with the
// loot taken in green, and its button (OK) goes on with the gang: the game the plan selection kept
// is loaded again. The designer gave the hero no skill that weighs in the shares: alone in the
// gang he still gets the whole loot, as the fence's screen shows it (the jewellery's 5,000 less
// his 40 percent). The shares were each skill's part of the gang's skills, so nobody's share was
// anything: the fence offered "0$" and the game kept a share of 0.
TEST_F(BurglaryEnd, APlanSavedInOneStartAndCarriedOutInTheNextBringsTheLootNeeded)
{
    const fs::path dir = CopyOfTheSample("burglary_loot");
    ASSERT_FALSE(HasFailure());
    std::error_code ec;
    AddACasketBesideThePicklock(dir);
    ASSERT_FALSE(HasFailure());
    ClearObjectInstances();
    ClearWorld();
    ASSERT_NO_FATAL_FAILURE(TheHerosSkillsTypedNought(dir));

    ASSERT_TRUE(JoinInstallation(dir, VAREK_PROGRAM, "Varek", ec)) << ec.message();
    // The picklock and the casket are taken eight frames later than the other runs take the
    // picklock: the time the recording waited for the first order is made up, so that the
    // watchman's round meets the gang as it did when the recording never waited.
    const std::string phone = kPlanAtThePhone;
    std::ofstream(dir / "script.txt") << phone.substr(0, phone.find("740 point")) +
                                             "748 point Dietrich\n"
                                             "749 down left\n"
                                             "766 bubble middle\n"
                                             "768 up left\n"
                                             "778 point \\Fundstueck\\Schmuck  # the casket\n"
                                             "779 down left\n"
                                             "796 bubble middle\n"
                                             "798 up left\n" +
                                             ClickAt(846, 216, 437, "record again") + IntoTheCar(900) +
                                             SaveThePlan(1000);
    ASSERT_EQ(RunScriptedGame(dir, 1160), 0) << ReadText(dir / "output.txt");
    const std::string planned = ReadText(dir / "log.txt");
    ASSERT_NE(planned.find("Saving Plan...\nfinished."), std::string::npos) << planned;
    ASSERT_TRUE(fs::exists(dir / "Savegame" / "CurrentPlans" / "plan000.pln")) << planned;
    // Kept for a start that leaves while the plan is carried out.
    const fs::path saved = TempFolder("burglary_planned");
    fs::remove_all(saved, ec);
    fs::copy(dir, saved, fs::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << ec.message();

    // The second start: up the pavement to the phone box, its bubble's hand, then "Carry out a
    // plan" where the first start chose the new plan.
    const std::string atThePhone = kPlanAtThePhone;
    const std::string script = atThePhone.substr(0, atThePhone.find("420 move")) +
                               ClickAt(420, kCarryOutAPlan[0], kCarryOutAPlan[1], "carry out a plan") +
                               ClickAt(462, kFirstSlot[0], kFirstSlot[1], "the saved plan") +
                               "512 snapshot burglary.bmp\n" + "900 snapshot results.bmp\n" +
                               ClickAt(910, 384, 437, "the results' button") + "1010 snapshot after.bmp\n" +
                               "1010 labels\n";
    // Kept for a start that chooses the carried-out plan again at the phone box.
    const fs::path again = TempFolder("burglary_again");
    fs::remove_all(again, ec);
    fs::copy(dir, again, fs::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << ec.message();
    // Then down to the fence, whose screen offers the jewellery; Esc closes it, nothing sold.
    const std::string toTheFence = kToTheFenceWithTheLoot;
    const std::string fence =
        Shifted(toTheFence.substr(0, toTheFence.find("3610 move")), 1030 - 3112) + "1528 key ESCAPE press\n";
    fs::remove(dir / "Varek", ec);
    const std::string log = Run(dir, script + fence, 1540, "loot_");
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(log.find("Saving Plan..."), std::string::npos) << "nothing planned in this start\n" << log;
    const size_t loaded = log.find("Loading Plan...\nfinished.");
    ASSERT_NE(loaded, std::string::npos) << log;
    const size_t carried = log.find("\"Hero\" 00:00.00,00: DoNothing", loaded);
    ASSERT_NE(carried, std::string::npos) << "the hero carries out his plan\n" << log;
    const size_t car = log.rfind(": WalkAndDo");
    ASSERT_NE(car, std::string::npos) << log;
    EXPECT_GT(car, carried) << log;
    EXPECT_NE(log.find("Loading Game...", car), std::string::npos) << "after the results\n" << log;

    const std::vector<uint8_t> results = ReadBytes(dir / "results.bmp");
    ExpectSuccess(results);
    EXPECT_NE(log.find("Sale screen shows: 3000$\n", log.find("Screen opened: results")), std::string::npos)
        << log.substr(log.find("Screen opened: results"));
    // The plan chosen again for the burgled house, back at the phone box after the results, is
    // refused for what is so: the house was burgled (it said the plan had been carried out, of any
    // plan for that house).
    const std::string chosenAgain =
        Run(again,
            script +
                "1012 point Telefon       # the phone box again\n"
                "1013 down left\n"
                "1030 bubble middle\n"
                "1032 up left\n" +
                ClickAt(1090, kCarryOutAPlan[0], kCarryOutAPlan[1], "carry out a plan") +
                "1130 snapshot again.bmp\n" +
                ClickAt(1132, kFirstSlot[0], kFirstSlot[1], "the plan carried out") +
                "1170 snapshot refused.bmp\n",
            1180, "again_");
    EXPECT_NE(chosenAgain.find("Message: This house has already been burgled.",
                               chosenAgain.find("Screen opened: results")),
              std::string::npos)
        << chosenAgain;
    ExpectTheGangKeptTheLoot(dir, "Fundstueck");
    for (const ObjectInstance& item : ObjectInstances) {
        if (InstanceObjectKind(item.object) == 1) {
            EXPECT_FLOAT_EQ(item.memberFactor, 1.0f) << "the hero's share, alone in the gang";
        }
    }
    // Back in the street the hero stands beside the phone box, not in it: the column under his
    // label, down to his feet, shows none of the box's signal red.
    const size_t label = log.find("\nLabel Hero at ", car);
    ASSERT_NE(label, std::string::npos) << log;
    int l = 0, t = 0, r = 0, bottom = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + label + 15, "%d %d %d %d", &l, &t, &r, &bottom), 4) << log;
    const std::vector<uint8_t> after = ReadBytes(dir / "after.bmp");
    int red = 0;
    for (int y = bottom + 1; y < bottom + 100; ++y)
        for (int x = (l + r) / 2 - 3; x <= (l + r) / 2 + 3; ++x) {
            int w = 0, h = 0;
            uint32_t c = 0;
            if (BmpPixel(after, x, y, &w, &h, &c))
                red += int(c >> 16) > 150 && int((c >> 8) & 0xFF) < 80 && int(c & 0xFF) < 80;
        }
    EXPECT_EQ(red, 0) << "the hero in the phone box, under his label at " << l << " " << bottom;

    // The same start, from the same installation, left while the plan is carried out: the exit's
    // autosave holds what the fresh world holds and reads back, by the tool and by the game.
    const fs::path left = TempFolder("burglary_left");
    fs::remove_all(left, ec);
    fs::rename(saved, left, ec);
    ASSERT_FALSE(ec) << ec.message();
    std::ofstream(left / "script.txt") << script.substr(0, script.find("512 snapshot"));
    ASSERT_EQ(RunScriptedGame(left, 560), 0) << ReadText(left / "output.txt");
    const std::string midway = ReadText(left / "log.txt");
    ASSERT_NE(midway.find("\"Hero\" 00:00.00,00: DoNothing", midway.find("Loading Plan...\nfinished.")),
              std::string::npos)
        << "the plan is carried out as the program ends\n"
        << midway;
    EXPECT_EQ(RunCommand("cd " + Quote(left) +
                         " && '" VAREK_TOOL_PATH
                         "' game roundtrip Savegame/game000.gam trip.gam --world Varek.wld > trip.txt 2>&1"),
              0)
        << ReadText(left / "trip.txt");
    // The hero was in his plan, which runs in place of his own list: the save writes it below
    // that list, as the plan's dependency, as it does for a plan being recorded. Before, it wrote
    // the plan's item numbers as the own list's (with a warning in the log), and a load read them
    // there.
    EXPECT_EQ(midway.find("Start task-list is not equal to main task-list"), std::string::npos) << midway;
    ASSERT_EQ(RunCommand("cd " + Quote(left) +
                         " && '" VAREK_TOOL_PATH
                         "' game dump Savegame/game000.gam --world Varek.wld > game.txt 2>&1"),
              0)
        << ReadText(left / "game.txt");
    const std::string game = ReadText(left / "game.txt");
    const size_t hero = game.find(" \"Hero\" ");
    ASSERT_NE(hero, std::string::npos) << game;
    const size_t state = game.find("  run state depth ", hero);
    ASSERT_NE(state, std::string::npos) << game;
    EXPECT_EQ(game.compare(state, 20, "  run state depth 1\n"), 0) << game.substr(hero, 800);
    if (!HasFailure()) {
        fs::remove_all(dir, ec);
        fs::remove_all(left, ec);
        fs::remove_all(again, ec);
    }
}

// From the fence on, still in the same game: the view turned, a walk onto the terrace by the
// counter, where the view drawn in closer shows the dealer beside it (from the fence, the next
// house's roof hides him), a hand laid on him and a click on the drill his screen offers; a click
// out onto the terrace (it ends the dealer's answer too), then the way back by the small map: the
// bar's map button and a double click on the plan's west pavement just north of the red phone box
// (`kBackFromTheBarByTheSmallMap`, moved on to this run's frames). On the way Esc, with the small
// map open: the map closes and the options open; Esc again closes them, the hero walking on. Once
// he stands beside the box, a held press on it, and Esc while its bubble stands open: the options
// open, the press ends, letting go orders nothing; Esc closes the options (`kHeldPress` frames).
const std::string kFromTheFenceBackToThePhone = "3644 down right 320 240\n"
                                                "3646 move 360 240\n"
                                                "3648 move 400 240\n"
                                                "3650 move 440 240\n"
                                                "3652 up right 440 240\n"
                                                "3654 click left 540 150  # the terrace by the counter\n"
                                                "3700 point Haendler\n"
                                                "3701 down left\n"
                                                "3718 bubble middle\n"
                                                "3719 up left\n"
                                                "3800 move 190 215        # the drill\n"
                                                "3802 down left\n"
                                                "3804 up left\n"
                                                "3812 says Haendler\n"
                                                "3830 click left 60 240   # out onto the terrace\n" +
                                                Shifted(kBackFromTheBarByTheSmallMap, 3913 - 221) +
                                                "4100 key ESCAPE press    # the small map open\n"
                                                "4130 key ESCAPE press\n"
                                                "4340 where Hero\n"
                                                "4400 where Hero\n"
                                                "4410 point Telefon\n"
                                                "4412 down left\n"
                                                "4429 bubble middle\n"
                                                "4431 key ESCAPE press    # the bubble held open\n"
                                                "4435 up left\n"
                                                "4437 where Hero\n"
                                                "4460 key ESCAPE press\n"
                                                "4464 where Hero\n";
constexpr int kHeldPress = 110;

// Then a hand on the phone box, whose call ends the tutorial (its word and OK take
// `kTutorialEnd` frames), the plan selection's new plan, and in the overview the burglary box
// (still empty), the jeweller's, the gang's car and OK.
constexpr int kTutorialEnd = 60;
const std::string kANewPlanForTheJewellers =
    "4370 point Telefon\n"
    "4372 down left           # once the pointer has rested on it\n"
    "4389 bubble middle\n"
    "4391 up left\n"
    "4478 snapshot tutorial_end.bmp\n" +
    ClickAt(4480, 320, 194, "OK: the tutorial is complete") +
    Shifted(ClickAt(4600, 320, 60, "new plan") + "4640 snapshot overview.bmp\n" +
                ClickAt(4642, 110, 120, "the burglary") + ClickAt(4672, 192, 437, "the next burglary") +
                ClickAt(4702, 192, 145, "the jeweller's") + ClickAt(4742, 545, 110, "the car") +
                ClickAt(4776, 192, 210, "the gang's car") + "4810 snapshot chosen.bmp\n",
            kTutorialEnd);

// The jeweller's planned on from the overview's burglary and car (frame 4812): the tools page,
// the drill dragged from the pool (beside the picklock) into the hero's first slot, Esc back to
// the gang (it closed the whole overview, the plan's choices lost), a look at the gang's information
// (`kInfoPage` frames) and back, OK; the new plan's gang in the street. Then played and recorded, the hero's
// way into the shop, the cabinet drilled, the gold taken and back into the car, as the road's run of the
// jeweller's plays them (moved on to this run's frames); the plan saved into the save list's
// second slot, the first keeping the first burglary's plan, and carried out from there. Reached
// another way than in the road's run (nobody sent ahead to the gang's car), the view in the shop
// stands higher over the hero and looks the other way, so this run aims its own clicks: into the
// shop on its floor (the road's click lands on the front window, where the hero, drill in hand,
// says "No way in with this."), north and south of the door on the floor as this view shows it;
// the view turned low to the cabinet's open side (from above, the cabinet's top covers the gold),
// then to the shop's door and to the street, where the gang's car waits.
constexpr int kInfoPage = 110, kJewellersOK = 4982 + kInfoPage;
const SShopAim kShopAim = {
    {440, 260},
    {480, 100},
    RightDrag(3104, 480, 240, 320, 140, "the view turned low to the cabinet's open side"),
    30,
    RightDrag(3615, 240, 240, 560, 240, "the view turned to the shop's door"),
    RightDrag(3778, 480, 240, 320, 240, "the view turned to the street"),
    {450, 330}};
const std::string kTheJewellersCarriedOut =
    ClickAt(4812, 64, 437, "the tools") +
    "4872 move 125 350         # the drill in the pool, on its blue body\n"
    "4874 down left\n"
    "4876 move 90 320\n"
    "4877 move 80 290\n"
    "4878 move 60 260\n"
    "4879 move 50 230          # the hero's first slot\n"
    "4881 up left\n"
    "4900 snapshot tools.bmp\n"
    "4912 key ESCAPE press     # back to the gang\n" +
    ClickAt(4962, 128, 437, "the gang's information") + "5012 snapshot gang_info.bmp\n" +
    ClickAt(5022, 128, 437, "back to the gang") + ClickAt(kJewellersOK, 510, 435, "OK") +
    std::to_string(kJewellersOK + 58) + " where Hero\n" +
    Shifted(ClickAt(1970, 193, 437, "play") + ClickAt(1980, 216, 437, "record") +
                JewellersHeroIntoTheShop(50, 140) + JewellersCabinetAndOut(1, kShopAim),
            kJewellersOK - 1910) +
    Shifted("8050 snapshot carried_drilling.bmp\n8650 snapshot carried_gold.bmp\n"
            "8770 snapshot road_results.bmp\n" +
                ClickAt(8780, 384, 437, "the results' button"),
            kShopAim.afterDrilling + kInfoPage);

// Once the hero sits in the car (frame 1740), the bar's steps as a player tries them: back twice
// (to the hand on the car, then to the walk towards it), forward, back to the start (the picklock's
// pick-up undone: its carried copy goes) and forward to the end (the picklock taken anew and worn
// by the door's picking again), back twice once more; then play and record, and a new hand on the
// car. The hero is in the car again by frame 2050.
constexpr int kStepsAndANewHand = 300;
std::string StepsAndANewHandOnTheCar()
{
    std::string script;
    int frame = 1750;
    for (const auto& [x, what] :
         std::initializer_list<std::pair<int, const char*>>{{168, "back an action"},
                                                            {168, "back an action"},
                                                            {241, "forward an action"},
                                                            {143, "back to the start"},
                                                            {266, "forward to the end"},
                                                            {168, "back an action"},
                                                            {168, "back an action"}}) {
        script += ClickAt(frame, x, 437, what);
        frame += 16;
    }
    return script + ClickAt(1880, 193, 437, "play") + ClickAt(1895, 216, 437, "record") +
           "1905 point *hero_car\n"
           "1906 down left\n"
           "1923 bubble middle\n"
           "1925 up left\n";
}

// The whole recorded way: the picklock taken, the front door picked with it, the safe opened and
// emptied, back out into the car; the bar's steps back and forward over its end and a new hand on
// the car (see StepsAndANewHandOnTheCar). Carried out from the saved plan, the hero picks the door
// with the picklock his slot names, takes the way the recording showed him (within 0.02 m: after
// the steps the plan kept the walk the step went back over, and he walked 0.07 m off), the watchman's round
// finds nothing amiss, and the burglary succeeds with the jewellery. Back in the street, the hero walks down
// to the bar, sells the jewellery to the fence and buys the drill from the dealer, then goes back to the
// phone box by a double click on the small map and plans the jeweller's in the same game: the new plan's
// overview opens with its burglary box empty, its chooser takes the jeweller's and OK starts the
// gang before the jeweller's. The carried-out plan's burglary and car stayed chosen before: the
// overview came up preset to the first burglary, its chooser never opened, and OK planned the first
// burglary again. The hero takes the drill along, records the jeweller's, saves it beside the first
// plan and carries it out to "Success!" with the gold. The autosave at the exit has both targets
// burgled, the jewellery's price less the fence's share added to the cash once and the drill's 10
// taken off, the jewellery gone from the gang's things, the picklock kept, the drill bought and the
// gold taken. The tutorial, which runs from the start, goes along: each step the player takes
// turns it to the page that tells the next one, and its last page sends him to the phone box,
// where the call ends it. Its page on the results came as the plan was saved, before the job was
// done, and the purchase ended the tutorial before its last page.
TEST_F(BurglaryEnd,
       ThroughThePickedFrontDoorTheFirstBurglarySucceedsTheLootIsSoldAndTheJewellersIsCarriedOutNext)
{
    const fs::path dir = CopyOfTheSample("burglary_door");
    ASSERT_FALSE(HasFailure());
    std::error_code ec;

    const int frames =
        8880 + kShopAim.afterDrilling + kInfoPage + kHeldPress + kTutorialEnd + kStepsAndANewHand;
    const std::string log =
        Run(dir,
            std::string(kPlanAtThePhone) + kPickTheFrontDoor + kFromTheDoorToTheCar +
                StepsAndANewHandOnTheCar() + HeroAtEveryFrame(660, 2060) + HeroAtEveryFrame(2260, 2990) +
                Shifted(SaveAndCarryOut(1760, 3000) + kToTheFenceWithTheLoot + kFromTheFenceBackToThePhone +
                            Shifted(kANewPlanForTheJewellers + Shifted(kTheJewellersCarriedOut, kTutorialEnd),
                                    kHeldPress),
                        kStepsAndANewHand),
            frames, "door_");
    ASSERT_FALSE(HasFailure());
    ExpectTheStages(log);
    ExpectTheCarriedOutHeroWhereTheRecordingShowedHim(log, 600);
    // The door was picked while recording and again in the carried-out burglary, which ran every
    // recorded order of the hero without an alarm.
    const size_t loaded = log.find("Loading Plan...\nfinished.");
    const size_t picked = log.find("CRACK-ENDTIME", loaded);
    EXPECT_NE(picked, std::string::npos) << log;
    EXPECT_LT(log.find("CRACK-ENDTIME"), loaded) << log;
    for (const char* order : {": WalkAndDo", ": WalkTo"})
        EXPECT_NE(log.find(order, picked), std::string::npos) << order << "\n" << log;

    const std::vector<uint8_t> results = ReadBytes(dir / "results.bmp");
    ExpectSuccess(results);
    EXPECT_NE(log.find("Says Hehler: Cash. Nice doing business.\n", log.find("Screen opened: results")),
              std::string::npos)
        << log;
    const fs::path kept = fs::path(VAREK_ARTEFACT_DIR) / "road";
    fs::create_directories(kept, ec);
    for (const char* shot : {"fence_loot.bmp", "sold.bmp"})
        fs::copy_file(dir / shot, kept / shot, fs::copy_options::overwrite_existing, ec);
    EXPECT_NE(ReadBytes(dir / "fence_loot.bmp"), ReadBytes(dir / "sold.bmp")) << "the fence's screen closed";

    // In the street after the results: the sale, the drill, and a plan selection of its own.
    const size_t shown = log.find("Screen opened: results", loaded);
    ASSERT_NE(shown, std::string::npos) << log;
    const size_t sold = log.find("Says Hehler: Cash. Nice doing business.\n", shown);
    ASSERT_NE(sold, std::string::npos) << log;
    const size_t drill = log.find("Says Haendler: It opens steel. Mind the noise it makes.\n", sold);
    ASSERT_NE(drill, std::string::npos) << log;
    const size_t selection = log.find("Screen opened: plan selection\n", drill);
    ASSERT_NE(selection, std::string::npos) << "the phone box after the bar\n" << log;
    // The way back from the bar by the small map, whose double click left the hero by the box.
    const size_t map = log.find("Screen opened: map\n", drill);
    EXPECT_LT(map, selection) << "the small map after the drill\n" << log;
    float bx = 0, by = 0, bz = 0;
    ASSERT_TRUE(HeroPlaceAfter(log, map, &bx, &by, &bz)) << log;
    EXPECT_LT(std::hypot(bx + 0.86f, bz - 2.7f), 0.6f) << "by the phone box: " << bx << " " << bz;
    // Esc while he walked to the fence and with the small map open: the options opened each time,
    // and he walked on (he sold and bought, he stands by the box).
    const size_t walkEsc = log.find("Screen opened: options\n", shown);
    EXPECT_LT(walkEsc, sold) << "Esc on the way to the fence\n" << log;
    const size_t mapEsc = log.find("Screen opened: options\n", map);
    EXPECT_LT(mapEsc, selection) << "Esc with the small map open\n" << log;
    // Esc with the phone box's bubble held open: the options opened, the hero stayed where he
    // stood, and letting go of the press called nobody; the plan selection came with the next one.
    const size_t heldEsc = log.find("Screen opened: options\n", mapEsc + 1);
    EXPECT_LT(heldEsc, selection) << "Esc with the bubble held\n" << log;
    {
        // The last three places before the plan selection: before the press, after it (the walk
        // it began had a step or two), after the options closed.
        std::vector<size_t> wheres;
        for (size_t at = log.find("Where Hero at ", map); at < selection;
             at = log.find("Where Hero at ", at + 1))
            wheres.push_back(at);
        ASSERT_GE(wheres.size(), 3u) << log;
        float px[3] = {}, pz[3] = {};
        for (size_t i = 0; i < 3; ++i) {
            float py = 0;
            ASSERT_TRUE(HeroPlaceAfter(log, wheres[wheres.size() - 3 + i], &px[i], &py, &pz[i])) << log;
        }
        EXPECT_LT(std::hypot(px[1] - px[0], pz[1] - pz[0]), 0.02f) << "the held press walked the hero";
        EXPECT_LT(std::hypot(px[2] - px[1], pz[2] - pz[1]), 0.001f)
            << "the hero walked on once the options closed: " << pz[1] << " to " << pz[2];
    }
    const size_t recording = log.find("Screen opened: recording overlay\n", selection);
    ASSERT_NE(recording, std::string::npos) << log;

    // The tutorial's pages as the road turns them: after the step in the log (the plan saved, the
    // results, the fence's screen, the dealer's), the page, and what that page tells the player to
    // do next. The last, after the drill, and the call that ends the tutorial before the new plan.
    const struct
    {
        const char* step;
        int page;
        const char* says;
    } pages[] = {{"Saving Plan...\nfinished.", 5, "<b>Carry out</b>"},
                 {"Screen opened: results", 6, "fence"},
                 {"Sale screen shows: 3000$\n", 7, "drill"},
                 {"Sale screen shows: 10$\n", 8, "phone box"}};
    size_t step = 0;
    for (const auto& p : pages) {
        step = log.find(p.step, step);
        ASSERT_NE(step, std::string::npos) << p.step << "\n" << log;
        const std::string turned = "Tutorial page " + std::to_string(p.page) + "\n";
        const size_t at = log.find(turned, step);
        EXPECT_NE(at, std::string::npos) << p.step << ": " << turned << log.substr(step);
        EXPECT_EQ(log.find("Tutorial page ", step), at) << p.step << "\n" << log.substr(step);
        const std::string page =
            ReadText(dir / "Tutorial" / ("Tutorial" + std::to_string(p.page) + "_1.htm"));
        EXPECT_NE(page.find(p.says), std::string::npos) << p.page << "\n" << page;
        EXPECT_EQ(page.find("The job is done", 0) != std::string::npos, p.page == 6) << p.page << "\n"
                                                                                     << page;
    }
    const size_t complete = log.find("Message: Well done! The tutorial is complete.\n", drill);
    EXPECT_LT(complete, selection) << log.substr(drill);

    // The overview opened empty: the burglary box changes once the jeweller's is chosen.
    EXPECT_GT(
        DifferingPixels(ReadBytes(dir / "overview.bmp"), ReadBytes(dir / "chosen.bmp"), 35, 50, 190, 190),
        3000);
    for (const char* shot : {"overview.bmp", "chosen.bmp"})
        fs::copy_file(dir / shot, kept / (std::string("both_") + shot), fs::copy_options::overwrite_existing,
                      ec);

    // The gang's information gives the hero's speed as the walk's own pace, "100%": it read "0%",
    // as his crime record below it does, though he walks at the same pace as everyone.
    {
        const std::vector<uint8_t> info = ReadBytes(dir / "gang_info.bmp");
        fs::copy_file(dir / "gang_info.bmp", kept / "both_gang_info.bmp",
                      fs::copy_options::overwrite_existing, ec);
        const auto white = [](uint32_t c) {
            return (c >> 16) > 200 && ((c >> 8) & 0xFF) > 200 && (c & 0xFF) > 200;
        };
        // The width of a row's text in the values column.
        const auto inkWidth = [&](int top) {
            int first = -1, last = -1;
            for (int x = 345; x < 430; ++x)
                if (CountPixels(info, x, top, x + 1, top + 12, white) > 0) {
                    first = first < 0 ? x : first;
                    last = x;
                }
            return first < 0 ? 0 : last - first + 1;
        };
        const int speed = inkWidth(288), crimeRecord = inkWidth(312);
        EXPECT_GT(crimeRecord, 8) << "the crime record's 0%";
        EXPECT_GT(speed, crimeRecord + 10) << "the speed reads as short as the crime record's 0%";
    }

    // The new plan's gang starts on the pavement before the jeweller's, not by the phone box.
    float x = 0, y = 0, z = 0;
    ASSERT_TRUE(HeroPlaceAfter(log, recording, &x, &y, &z)) << log;
    EXPECT_NEAR(x, 0.6f, 0.05f);
    EXPECT_NEAR(z, -3.9f, 0.05f) << "the new plan's burglary is the jeweller's";

    // The jeweller's recorded, saved and carried out in the same run: the cabinet drilled open
    // while recording and again in the carried-out burglary, whose results say "Success!".
    const size_t savedAgain = log.find("Saving Plan...\nfinished.", recording);
    ASSERT_NE(savedAgain, std::string::npos) << log;
    const size_t loadedAgain = log.find("Loading Plan...\nfinished.", savedAgain);
    ASSERT_NE(loadedAgain, std::string::npos) << log;
    const size_t drilled = log.find("CRACK-ENDTIME", recording);
    EXPECT_LT(drilled, savedAgain) << log;
    EXPECT_NE(log.find("CRACK-ENDTIME", loadedAgain), std::string::npos) << log;
    EXPECT_NE(log.find("Screen opened: results", loadedAgain), std::string::npos) << log;
    ExpectSuccess(ReadBytes(dir / "road_results.bmp"));
    // The bar while the plan is carried out, as the player watches it: before the cabinet is
    // drilled the loot's cash reads a red $0; once the hero has taken the gold it reads green (its
    // 8,000 are the loot needed) and the hero's load under it has grown by the gold's weight (its
    // figures, yellow, changed and take more room). A carried-out plan whose take of the gold was
    // lost showed the red $0 and the load of before to its end.
    {
        const std::vector<uint8_t> before = ReadBytes(dir / "carried_drilling.bmp"),
                                   gold = ReadBytes(dir / "carried_gold.bmp");
        const auto green = [](uint32_t c) { return int(c >> 8 & 0xFF) > 200 && int(c >> 16 & 0xFF) < 100; };
        const auto red = [](uint32_t c) { return int(c >> 16 & 0xFF) > 200 && int(c >> 8 & 0xFF) < 100; };
        EXPECT_GT(CountPixels(before, 282, 424, 352, 446, red), 20) << "the red $0 before the gold";
        EXPECT_EQ(CountPixels(before, 282, 424, 352, 446, green), 0) << "no loot before the gold";
        EXPECT_GT(CountPixels(gold, 282, 424, 352, 446, green), 20) << "the gold's cash, green";
        const auto loadInk = [](const std::vector<uint8_t>& shot) {
            std::vector<std::pair<int, int>> ink;
            for (int x = 270; x < 348; ++x)
                for (int y = 461; y < 477; ++y) {
                    int w = 0, h = 0;
                    uint32_t c = 0;
                    if (BmpPixel(shot, x, y, &w, &h, &c) && int(c >> 16 & 0xFF) > 200 &&
                        int(c >> 8 & 0xFF) > 200 && int(c & 0xFF) < int(c >> 16 & 0xFF) - 40)
                        ink.emplace_back(x, y);
                }
            return ink;
        };
        const auto inkBefore = loadInk(before), inkGold = loadInk(gold);
        size_t changed = 0;
        for (const auto& p : inkGold)
            changed += std::find(inkBefore.begin(), inkBefore.end(), p) == inkBefore.end();
        EXPECT_GT(changed, 40u) << "the load's figures with the gold";
        EXPECT_GT(inkGold.size(), inkBefore.size() + 5) << "the load with the gold takes more figures";
        for (const char* shot : {"carried_drilling.bmp", "carried_gold.bmp"})
            fs::copy_file(dir / shot, kept / (std::string("both_") + shot),
                          fs::copy_options::overwrite_existing, ec);
    }
    // With both burglaries done the results' OK ends the demo: the program closed itself before
    // the script's last frame.
    const size_t ended = log.find("Scripted run ended after ", loadedAgain);
    int endedAfter = 0;
    ASSERT_NE(ended, std::string::npos) << log;
    ASSERT_EQ(std::sscanf(log.c_str() + ended + 25, "%d", &endedAfter), 1) << log;
    EXPECT_LT(endedAfter, frames - 30) << "the demo went on after its last burglary";
    for (const char* shot : {"tools.bmp", "road_door.bmp", "road_drilling.bmp", "road_results.bmp"})
        fs::copy_file(dir / shot, kept / (std::string("both_") + shot), fs::copy_options::overwrite_existing,
                      ec);
    // Each plan in a slot of its own: the first burglary's plan stayed in the first.
    const struct
    {
        const char* file;
        const char* burglary;
    } plans[] = {{"plan000.pln", "  burglary 1\n"}, {"plan001.pln", "  burglary 2\n"}};
    for (const auto& plan : plans) {
        const fs::path file = dir / "Savegame" / "CurrentPlans" / plan.file;
        ASSERT_EQ(RunCommand(std::string("'") + VAREK_TOOL_PATH + "' plan dump " + Quote(file) + " > " +
                             Quote(dir / "plan.txt") + " 2>&1"),
                  0)
            << plan.file << "\n"
            << ReadText(dir / "plan.txt");
        EXPECT_NE(ReadText(dir / "plan.txt").find(plan.burglary), std::string::npos)
            << plan.file << "\n"
            << ReadText(dir / "plan.txt");
    }

    // The autosave: both targets burgled, a new game's 15 and the jewellery's 5,000 less the
    // fence's 40 percent, less the drill's 10; the jewellery still out of its place and no longer
    // the gang's; the picklock kept, the drill bought and the gold taken.
    ASSERT_TRUE(LoadWorldAndSave(dir, dir / "Savegame" / "game000.gam"));
    EXPECT_EQ(LevelFlags[0], 1) << "target 1 burgled";
    EXPECT_EQ(LevelFlags[1], 1) << "target 2 burgled";
    EXPECT_EQ(Cash, 3005);
    const CWorldObject* jewellery = Placed("Schmuck");
    ASSERT_NE(jewellery, nullptr);
    EXPECT_NE(jewellery->flags & 0x02, 0) << "the jewellery is not back in its place";
    std::vector<std::string> carried;
    for (const ObjectInstance& item : ObjectInstances)
        if (const CObjectNode* made = item.object ? TemplateOf(item.object) : nullptr)
            carried.push_back(made->name ? made->name : "?");
    EXPECT_EQ(carried, (std::vector<std::string>{"Dietrich", "Bohrer", "Gold"}));
    // Haus_C's alarm system and its sensors watched the whole burglary without calling the
    // alarm (the success says so): the gang broke nothing and went nowhere near the stairs. The
    // watchman looked over the front doors; Haus_D's owner unlocked his.
    ExpectTaskTypesRan(
        dir, {"Alarmanlage", "Video Sensor", "Sound Sensor", "Lichtschranke", "Check Objects", "Aufsperren"});
    if (!HasFailure())
        fs::remove_all(dir, ec);
}

} // namespace
