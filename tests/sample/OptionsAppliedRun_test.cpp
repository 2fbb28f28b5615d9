// The options' pages applied as a player applies them, and the game played on with what they set.
#include "tests/sample/BurglaryLevel.h"
#include "tests/sample/SampleTestUtil.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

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

// A player without a mouse, whose earlier session left "Invert the mouse" ticked: the camera
// follows that from the start (a drag up with the right button tips the view down towards the
// hero, where it tipped it up before: the setting reached the camera only once the game page had
// been confirmed). Esc opens the options; the arrows light "Game options" (white, framed), Return
// opens its page, Space ticks the first box, Tab goes to the second, Space unticks it and Return
// is OK; back on the main page two Downs and Return open the audio page, Right twice and Tab and
// Left move its two sliders, Return is OK; End lights Quit, Return asks and Return answers yes.
// Before, only Esc and Backspace reached the screen: none of this happened and the game ran on.
TEST_F(OptionsAppliedRun, TheKeysAloneDriveTheOptionsAndTheStoredMouseSettingTurnsTheCameraFromTheStart)
{
    fs::create_directories(dir / "config" / "varek");
    std::ofstream(dir / "config" / "varek" / "user.reg")
        << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\TuvSoftware\\TheVarek! Demo\\Settings]\n"
           "\"InvertMouse\"=dword:00000001\n";
    std::ofstream(dir / "script.txt") << "5 wheel -6\n"
                                         "20 where Hero\n"
                                         "20 probe 320 240\n"
                                         "21 move 320 300          # the view dragged up\n"
                                         "22 down right\n"
                                         "23 move 320 290\n"
                                         "24 move 320 280\n"
                                         "25 move 320 270\n"
                                         "26 move 320 260\n"
                                         "27 up right\n"
                                         "30 probe 320 240\n"
                                         "32 key ESCAPE press      # the options\n"
                                         "48 snapshot unlit.bmp\n"
                                         "50 key DOWN press        # New game lit\n"
                                         "51 key DOWN press        # Tutorial\n"
                                         "52 key DOWN press        # Game options\n"
                                         "53 snapshot lit.bmp\n"
                                         "54 key RETURN press\n"
                                         "68 key SPACE press       # the camera's box ticked\n"
                                         "69 key TAB press\n"
                                         "70 key SPACE press       # the mouse's unticked\n"
                                         "71 snapshot game.bmp\n"
                                         "72 key RETURN press      # OK\n"
                                         "86 key DOWN press        # Video options\n"
                                         "87 key DOWN press        # Audio options\n"
                                         "88 key RETURN press\n"
                                         "102 key RIGHT press      # music 51\n"
                                         "103 key RIGHT press      # 52\n"
                                         "104 key TAB press\n"
                                         "105 key LEFT press       # sound 99\n"
                                         "106 snapshot audio.bmp\n"
                                         "107 key RETURN press     # OK\n"
                                         "120 key END press        # Quit\n"
                                         "121 key RETURN press     # the quit question, Yes lit\n"
                                         "130 snapshot asked.bmp\n"
                                         "131 key RIGHT press      # No lit\n"
                                         "132 snapshot no.bmp\n"
                                         "133 key RETURN press     # no: the game goes on\n"
                                         "145 key END press        # the screen anew: the keys shown\n"
                                         "146 key END press        # Quit\n"
                                         "147 key RETURN press\n"
                                         "155 key TAB press        # No\n"
                                         "156 key TAB press        # Yes\n"
                                         "157 key RETURN press     # yes\n";
    ASSERT_EQ(RunScriptedGame(dir, 220), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    float heroX = 0, heroY = 0, heroZ = 0;
    ASSERT_TRUE(HeroPlaceAfter(log, 0, &heroX, &heroY, &heroZ)) << log;
    std::vector<float> probed;
    for (size_t at = log.find("Probe 320 240: ground "); at != std::string::npos;
         at = log.find("Probe 320 240: ground ", at + 1)) {
        float x = 0, y = 0, z = 0;
        ASSERT_EQ(std::sscanf(log.c_str() + at, "Probe 320 240: ground %f %f %f", &x, &y, &z), 3) << log;
        probed.push_back(
            std::sqrt((x - heroX) * (x - heroX) + (y - heroY) * (y - heroY) + (z - heroZ) * (z - heroZ)));
    }
    ASSERT_EQ(probed.size(), 2u) << log;
    EXPECT_LT(probed[1], probed[0] - 0.1f) << "the view's middle, from the hero, before and after the drag";
    // The quit question answered No by Right and Return kept the game; asked again, Tab twice and
    // Return answered Yes and ended it long before the run's last frame.
    size_t asked = 0;
    for (size_t at = log.find("Message: Do you really want to quit?"); at != std::string::npos;
         at = log.find("Message: Do you really want to quit?", at + 1))
        ++asked;
    EXPECT_EQ(asked, 2u) << log;
    int ended = 0;
    const size_t end = log.find("Scripted run ended after ");
    ASSERT_NE(end, std::string::npos) << log;
    ASSERT_EQ(std::sscanf(log.c_str() + end, "Scripted run ended after %d", &ended), 1);
    EXPECT_LT(ended, 200) << log;
    const std::string settings = ReadText(dir / "config" / "varek" / "user.reg");
    for (const char* kept : {"\"FixedCamera\"=dword:00000000", "\"InvertMouse\"=dword:00000000",
                             "\"MusicVolume\"=dword:00000034", "\"SFXVolume\"=dword:00000063"})
        EXPECT_NE(settings.find(kept), std::string::npos) << kept << "\n" << settings;
    // The lit entry is white, the others yellow; nothing is lit before a key.
    auto white = [](uint32_t c) { return (c >> 16) > 200 && ((c >> 8) & 0xFF) > 200 && (c & 0xFF) > 200; };
    constexpr int kGameOptions[4] = {215, 240, 425, 264}, kVideoOptions[4] = {215, 274, 425, 298};
    const std::vector<uint8_t> unlit = ReadBytes(dir / "unlit.bmp"), lit = ReadBytes(dir / "lit.bmp");
    EXPECT_EQ(CountPixels(unlit, kGameOptions[0], kGameOptions[1], kGameOptions[2], kGameOptions[3], white),
              0);
    EXPECT_GT(CountPixels(lit, kGameOptions[0], kGameOptions[1], kGameOptions[2], kGameOptions[3], white),
              100);
    EXPECT_EQ(CountPixels(lit, kVideoOptions[0], kVideoOptions[1], kVideoOptions[2], kVideoOptions[3], white),
              0);
    // The quit question frames the button Return presses: Yes as it opens, No after Right.
    auto frame = [](uint32_t c) { return (c >> 16) > 245 && ((c >> 8) & 0xFF) > 200 && (c & 0xFF) < 40; };
    constexpr int kYes[4] = {225, 165, 290, 222}, kNo[4] = {355, 165, 412, 222};
    const std::vector<uint8_t> askedShot = ReadBytes(dir / "asked.bmp"), no = ReadBytes(dir / "no.bmp");
    EXPECT_GT(CountPixels(askedShot, kYes[0], kYes[1], kYes[2], kYes[3], frame), 100);
    EXPECT_EQ(CountPixels(askedShot, kNo[0], kNo[1], kNo[2], kNo[3], frame), 0);
    EXPECT_EQ(CountPixels(no, kYes[0], kYes[1], kYes[2], kYes[3], frame), 0);
    EXPECT_GT(CountPixels(no, kNo[0], kNo[1], kNo[2], kNo[3], frame), 100);
}

} // namespace
