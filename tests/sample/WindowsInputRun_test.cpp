// The window system's part in a person's input: the focus going to another program, or the window
// into the task bar, in the middle of a drag, and a key held down. Nothing the person began may be
// left half-done when the focus comes back, and a held key does not act again where it opens,
// switches or chooses.
#include "tests/sample/SampleTestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace sampletest;

// The car's line of the world's dump: where it stands.
std::string CarLine(const std::string& dump)
{
    const size_t at = dump.find("\"*hero_car\" at (");
    if (at == std::string::npos)
        return {};
    return dump.substr(at, dump.find('\n', at) - at);
}

// The car dragged over the street, and the focus taken by another program before the button
// is let go: the release goes there, and the program never hears of it. The drag ends where
// the focus went, as the release would have ended it; the pointer moved about once the focus
// is back, with no button held, leaves the car where it was. Before, the car went on following
// the pointer to wherever the person moved it next.
// The same with the window put into the task bar and brought back: the World Tree stands open
// again and the view is drawn as after the release. Then F12 held down, as the system repeats a
// held key: the game starts from the editor once, and its repeats do not open the game's options
// (before, they did); F10 held asks once whether to start the planning.
TEST(WindowsInputRun, AFocusLostMidDragEndsTheDrag)
{
    const auto run = [](const char* name, const std::string& end, std::string* car, std::string* picture,
                        const std::string& last = "17 command 32771                     # Exit\n",
                        std::string* logText = nullptr) {
        const fs::path dir = TempFolder(name);
        ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
        std::ofstream(dir / "script.txt") << "2 command 32837                      # View World-Tree\n"
                                             "3 tree 198 select World\\Strasse\\*hero_car\n"
                                             "4 down left 320 300                  # the car dragged\n"
                                             "5 move 330 300\n"
                                             "6 move 340 300\n"
                                             "7 move 360 310\n"
                                          << end
                                          << "12 move 420 360                      # the pointer back\n"
                                             "13 move 460 380\n"
                                             "14 move 480 400\n"
                                             "15 snapshot drawn.bmp\n"
                                             "16 command 32825                     # Save World\n"
                                          << last;
        const int rc = RunEditor(dir);
        const std::string log = ReadText(dir / "log.txt");
        ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
        EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
        *car = CarLine(DumpAfterFirstLine(dir, "Varek.wld"));
        *picture = ReadText(dir / "drawn.bmp");
        if (logText)
            *logText = log;
        if (!::testing::Test::HasFailure())
            fs::remove_all(dir);
    };
    std::string released, focusLost, minimized, drawnReleased, drawnFocusLost, drawn, log;
    ASSERT_NO_FATAL_FAILURE(run("input_drag_released", "8 up left 360 310\n", &released, &drawnReleased));
    std::string focusLog;
    ASSERT_NO_FATAL_FAILURE(run("input_drag_focus_lost", "8 focus lost\n10 focus gained\n", &focusLost,
                                &drawnFocusLost,
                                "18 key F10 down                      # held: the system repeats it\n"
                                "21 key F10 down\n"
                                "24 key F10 down\n"
                                "26 key F10 up\n"
                                "30 command 32771                     # Exit\n",
                                &focusLog));
    ASSERT_NO_FATAL_FAILURE(run("input_drag_minimized", "8 minimize\n10 restore\n11 windows\n", &minimized,
                                &drawn,
                                "18 key F12 down                      # held: the system repeats it\n"
                                "21 key F12 down\n"
                                "24 key F12 down\n"
                                "26 key F12 up\n",
                                &log));
    ASSERT_FALSE(released.empty());
    EXPECT_EQ(focusLost, released) << "the drag went on after the focus came back";
    // A held F10 asks once whether to start the planning (before, each repeat asked again).
    EXPECT_EQ(Occurrences(focusLog, "Dialog 434 \"Start Planning Mode\""), 1u) << focusLog;
    EXPECT_EQ(minimized, released) << "the drag went on after the window came back";
    EXPECT_NE(log.find("Window 198 \"World Tree\" at 0 20 size 250 x 230 shown"), std::string::npos) << log;
    ASSERT_FALSE(drawnReleased.empty());
    EXPECT_TRUE(drawnFocusLost == drawnReleased) << "the view was drawn otherwise after the focus came back";
    EXPECT_TRUE(drawn == drawnReleased) << "the view was drawn otherwise after the window came back";
    EXPECT_NE(log.find("Game initialization complete"), std::string::npos) << log;
    EXPECT_EQ(log.find("Screen opened: options"), std::string::npos) << "the held F12 opened the options\n"
                                                                     << log;
}

} // namespace
