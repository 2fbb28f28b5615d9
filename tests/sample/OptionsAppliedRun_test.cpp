// The options' pages applied as a player applies them, and the game played on with what they set.
#include "tests/sample/BurglaryLevel.h"
#include "tests/sample/SampleTestUtil.h"

#include <string>

namespace {

using namespace sampletest;

class OptionsAppliedRun : public GameInstallation
{
};

// The video page's view distance: its knob dragged to the far end and the page's OK, then "Resume
// game" and the game played on. The fog ends at the far end (3.5 + 10) and begins 3 away (half
// its end, but never farther than 3); the window keeps its size. The settings file keeps both.
TEST_F(OptionsAppliedRun, TheVideoPagesViewDistanceAppliedIsPlayedOnAndKept)
{
    std::string script = "5 wheel -6\n"
                         "35 key ESCAPE press      # the options\n" +
                         ClickAt(70, 320, 284, "video options") +
                         "110 move 354 161         # the view distance's knob\n"
                         "112 down left\n";
    for (int step = 0; step < 7; ++step)
        script += std::to_string(114 + step) + " move " + std::to_string(370 + 20 * step) + " 161\n";
    script += "125 up left\n"
              "130 snapshot distance.bmp\n" +
              ClickAt(140, 256, 412, "OK") + ClickAt(190, 320, 352, "resume game") +
              "240 snapshot played.bmp\n";
    std::ofstream(dir / "script.txt") << script;
    ASSERT_EQ(RunScriptedGame(dir, 242), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    EXPECT_EQ(log.find("Switching the display to"), std::string::npos) << log;
    const std::string settings = ReadText(dir / "config" / "varek" / "user.reg");
    EXPECT_NE(settings.find("\"FogEnd\"=\"13.500000\""), std::string::npos) << settings;
    EXPECT_NE(settings.find("\"FogStart\"=\"3.000000\""), std::string::npos) << settings;
    // Played on: the street under the bar, no options screen over it.
    EXPECT_LT(CommonestColourShare(ReadBytes(dir / "played.bmp"), 0, 0, 640, 400), 0.5);
}

// Settings written by hand: a tooltip delay of 6 s and a fog end of 50, which the video page's
// sliders have no place for, a fog start that is no number and a fog red that is no byte. The
// start names the two it refuses and puts their defaults in; the video page opened and left by
// its OK keeps the two it could not show, for the player changed neither. The start took the
// start as 0 and the red as 4464 without a word, and the page's OK wrote back what its sliders
// showed: the delay as "off" (10000), the fog end as 13.5 and its start as 3.
TEST_F(OptionsAppliedRun, WhatTheVideoPageCannotShowIsKeptAndWhatNoSettingHoldsIsRefusedWithAWord)
{
    fs::create_directories(dir / "config" / "varek");
    std::ofstream(dir / "config" / "varek" / "user.reg")
        << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\TuvSoftware\\TheVarek! Demo\\Settings]\n"
           "\"ToolTipDelay\"=dword:00001770\n\"FogEnd\"=\"50\"\n\"FogStart\"=\"abc\"\n"
           "\"WalkFogColorRed\"=dword:00011170\n";
    std::ofstream(dir / "script.txt") << "5 wheel -6\n"
                                         "35 key ESCAPE press      # the options\n" +
                                             ClickAt(70, 320, 284, "video options") +
                                             "130 snapshot video.bmp\n" + ClickAt(140, 256, 412, "OK") +
                                             ClickAt(190, 320, 352, "resume game");
    ASSERT_EQ(RunScriptedGame(dir, 242), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    EXPECT_NE(
        log.find("Stored settings out of range (FogStart nan, WalkFogColorRed 70000); using the defaults"),
        std::string::npos)
        << log;
    const std::string settings = ReadText(dir / "config" / "varek" / "user.reg");
    for (const char* kept : {"\"ToolTipDelay\"=dword:00001770", "\"FogEnd\"=\"50.000000\"",
                             "\"FogStart\"=\"2.500000\"", "\"WalkFogColorRed\"=dword:00000058"})
        EXPECT_NE(settings.find(kept), std::string::npos) << kept << "\n" << settings;
}

} // namespace
