// The editor's windows fit the game's 640 x 480 window and the editor's first-start window: each
// control is reached where a person sees it, scrolled into view where a window is too low for
// all of it, and no window reaches past the main window's edge.
#include "tests/sample/SampleTestUtil.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace sampletest;

// The point a `Click on control ID of window WINDOW at X Y` line of the log names.
bool ClickPoint(const std::string& log, int window, int control, int* x, int* y)
{
    const std::string head =
        "Click on control " + std::to_string(control) + " of window " + std::to_string(window);
    const size_t at = log.find(head + " at ");
    return at != std::string::npos && std::sscanf(log.c_str() + at + head.size(), " at %d %d", x, y) == 2 &&
           log.compare(log.find('\n', at) - 20, 20, ": outside the window") != 0;
}

struct Placed
{
    int x = 0, y = 0, w = 0, h = 0;
    bool shown = false;
};

// Where the last `windows` report of the log saw the tool window `id`.
bool LastPlace(const std::string& log, int id, Placed* p)
{
    const std::string head = "Window " + std::to_string(id) + " \"";
    bool found = false;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, head.size(), head) != 0)
            continue;
        const size_t at = line.rfind("\" at ");
        if (at != std::string::npos &&
            std::sscanf(line.c_str() + at, "\" at %d %d size %d x %d", &p->x, &p->y, &p->w, &p->h) == 4) {
            p->shown = line.compare(line.size() - 6, 6, " shown") == 0;
            found = true;
        }
    }
    return found;
}

// Object Properties shows the accomplice's character panel and the lock pick's tool panel, the
// two longest, at the game's window and at the first-start size: the wheel over the window
// scrolls their last rows into view, where the accomplice's Coolness and the pick's Condition
// take typed values that are saved. The character's panel offers no "Attackable" box, which the
// world file has no place for (before, its tick was lost with the next load).
TEST(EditorWindowsFitRun, TheWheelBringsEachPanelsLastControlsOfObjectPropertiesIntoView)
{
    for (const bool firstStart : {false, true}) {
        SCOPED_TRACE(firstStart ? "first-start size" : "640 x 480");
        const fs::path dir = TempFolder("editor_properties_scroll");
        ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
        if (firstStart)
            fs::remove_all(dir / "config");
        // Over the window's middle: it stands at the right edge in both. The pointer stays over
        // it, so that the snapshots differ only by what the click changed.
        const std::string over = firstStart ? "move 830 160\n" : "move 445 160\n";
        std::ofstream(dir / "script.txt") << "3 command 32837                      # View World-Tree\n"
                                             "4 tree 198 select World\\Komplize\n"
                                             "5 command 32977                      # View Object-Properties\n"
                                             "7 windows\n"
                                             "8 " +
                                                 over +
                                                 "9 wheel -5\n"
                                                 "11 snapshot before.bmp\n"
                                                 "12 clickcontrol 340 1199             # Attackable\n"
                                                 "12 clickcontrol 340 1243             # Coolness:\n"
                                                 "13 key END press\n"
                                                 "14 char 5\n"
                                                 "15 key RETURN press\n"
                                                 "16 " +
                                                 over +
                                                 "17 snapshot after.bmp\n"
                                                 "18 tree 198 select World\\Dietrich\n"
                                                 "20 windows\n"
                                                 "21 " +
                                                 over +
                                                 "22 wheel -5\n"
                                                 "24 clickcontrol 340 1217             # Condition:\n"
                                                 "25 key END press\n"
                                                 "26 char 5\n"
                                                 "27 key RETURN press\n"
                                                 "29 command 32825                     # Save World\n"
                                                 "31 command 32771                     # Exit\n";
        const int rc = RunEditor(dir, 33);
        const std::string log = ReadText(dir / "log.txt");
        ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
        // The one line the script could not act on: the box that is not there.
        const std::string absent = "Script: control 1199 of window 340 is not shown";
        EXPECT_EQ(Occurrences(log, "Script:"), 1u) << log;
        EXPECT_NE(log.find(absent), std::string::npos) << log;
        EXPECT_EQ(log.find("Window 340 cuts"), std::string::npos) << log;
        int x = 0, y = 0;
        ASSERT_TRUE(ClickPoint(log, 340, 1243, &x, &y)) << log;
        // The field shows the digit typed behind its value.
        EXPECT_GT(DifferingPixels(ReadBytes(dir / "before.bmp"), ReadBytes(dir / "after.bmp"), x - 40, y - 6,
                                  x + 40, y + 7),
                  8);
        EXPECT_TRUE(ClickPoint(log, 340, 1217, &x, &y)) << log;
        // The coolness shown, 0.4, and the condition, 3, each with the typed 5 behind it.
        const std::string mate = LogicBlockOf(WorldLogic(dir), "Komplize");
        EXPECT_NE(mate.find("Coolness: 0.45"), std::string::npos) << mate;
        const std::string pick = LogicBlockOf(WorldLogic(dir), "Dietrich");
        EXPECT_NE(pick.find("conditions of kind 2: Condition: 35"), std::string::npos) << pick;
        if (!::testing::Test::HasFailure())
            fs::remove_all(dir);
    }
}

// At the game's 640 x 480 window the object tools stand inside it: the Task List shows the lock
// pick's tasks whole, and the close box of Object Properties, at the window's right edge, takes
// the click that hides it together with the two lists. View Object-Properties brings all three
// back, as the lists were shown with it. Object Properties and the World Tree were last placed in
// a larger main window (right of this one's edge, below its bottom, taller than it): they open
// inside it, the World Tree as tall as its room below the menu bar.
TEST(EditorWindowsFitRun, AtTheGamesWindowTheObjectToolsStandInsideItAndCloseTogether)
{
    const fs::path dir = TempFolder("editor_object_tools_fit");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    std::ofstream(dir / "config" / "varek" / "user.reg", std::ios::app)
        << "\"ObjectPropertiesDlg-X\"=dword:0000037a\n\"ObjectPropertiesDlg-Y\"=dword:00000014\n"
           "\"ObjectPropertiesDlg-W\"=dword:00000186\n\"ObjectPropertiesDlg-H\"=dword:00000122\n"
           "\"WorldTreeDlg-X\"=dword:00000000\n\"WorldTreeDlg-Y\"=dword:000001f4\n"
           "\"WorldTreeDlg-W\"=dword:00000104\n\"WorldTreeDlg-H\"=dword:000001f4\n";
    // The close box: 11 pixels left of the window's right edge, in the middle of the caption.
    std::ofstream(dir / "script.txt") << "3 command 32837                      # View World-Tree\n"
                                         "4 tree 198 select World\\Dietrich\n"
                                         "5 command 32977                      # View Object-Properties\n"
                                         "6 clickcontrol 340 1110              # Show Main-Task-List\n"
                                         "8 windows\n"
                                         "9 click left 629 29\n"
                                         "11 windows\n"
                                         "12 command 32977                     # View Object-Properties\n"
                                         "14 windows\n"
                                         "16 command 32771                     # Exit\n";
    const int rc = RunEditor(dir, 18);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    // No control, no task's line cut; no window past the main window's edge.
    EXPECT_EQ(log.find(" cuts "), std::string::npos) << log;
    const size_t first = log.find("Main window at "), second = log.find("Main window at ", first + 1),
                 third = log.find("Main window at ", second + 1);
    ASSERT_NE(third, std::string::npos) << log;
    for (int id : {340, 339, 343, 198, 183, 190, 193, 202, 205, 432}) {
        Placed p;
        ASSERT_TRUE(LastPlace(log.substr(first, second - first), id, &p)) << id << "\n" << log;
        EXPECT_TRUE(p.x >= 0 && p.y >= 20 && p.x + p.w <= 640 && p.y + p.h <= 480)
            << id << " at " << p.x << " " << p.y << " size " << p.w << " x " << p.h;
        if (id == 340) {
            EXPECT_EQ(p.x + p.w, 640);
            EXPECT_EQ(p.y, 20);
            EXPECT_EQ(p.w, 390);
        }
        if (id == 198) {
            EXPECT_EQ(p.y, 20);
            EXPECT_EQ(p.w, 260);
            EXPECT_EQ(p.h, 460);
        }
    }
    for (int id : {340, 339, 343}) {
        Placed shown, closed, again;
        ASSERT_TRUE(LastPlace(log.substr(first, second - first), id, &shown)) << id;
        ASSERT_TRUE(LastPlace(log.substr(second, third - second), id, &closed)) << id;
        ASSERT_TRUE(LastPlace(log.substr(third), id, &again)) << id;
        EXPECT_TRUE(shown.shown) << id;
        EXPECT_FALSE(closed.shown) << id;
        EXPECT_TRUE(again.shown) << id;
    }
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// The placement rules dialog opened at the game's 640 x 480 window fits its width, and the
// wheel brings its lower rows into view: its right-hand fields take a click, and Cancel ends it.
TEST(EditorWindowsFitRun, ThePlacementRulesDialogFitsTheGamesWindowAndScrollsToItsButtons)
{
    const fs::path dir = TempFolder("editor_rules_fit");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    std::ofstream(dir / "script.txt") << NewTerrainNamedHill() +
                                             "11 tree 198 dblclick World\\Hill\\Hill\n"
                                             "13 dialog 484 wait\n"
                                             "13 clickcontrol 432 1326             # Edit...\n"
                                             "15 windows\n"
                                             "17 clickcontrol 484 1196             # Scale To:\n"
                                             "18 move 320 300\n"
                                             "19 wheel -10\n"
                                             "21 clickcontrol 484 2                # Cancel\n"
                                             "24 command 32771                     # Exit\n";
    const int rc = RunEditor(dir, 26);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Window 484 cuts"), std::string::npos) << log;
    int x = 0, y = 0;
    EXPECT_TRUE(ClickPoint(log, 484, 1196, &x, &y)) << log;
    EXPECT_TRUE(ClickPoint(log, 484, 2, &x, &y)) << log;
    EXPECT_EQ(log.find("Dialog 484 \"Dialog\" was not answered"), std::string::npos) << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// At the first start's 1024 x 768 the Task List and the Dependency List stand below each other
// as wide as the object properties: a new task (no start time yet, its name behind blanks) and
// the door's dependency show their lines whole; the Material Manager shows its labels and
// buttons whole too. Before, half as wide, they cut both lines.
TEST(EditorWindowsFitRun, AtTheFirstStartTheObjectToolsAndTheMaterialManagerShowTheirLinesWhole)
{
    const fs::path dir = TempFolder("editor_first_start_lines");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    fs::remove_all(dir / "config");
    std::ofstream(dir / "script.txt") << "3 command 32837                      # View World-Tree\n"
                                         "4 tree 198 select World\\Haus_A\\Stockwerk_1\\aussen\\Door_Left\n"
                                         "5 command 32977                      # View Object-Properties\n"
                                         "6 control 340 1110                   # Show Main-Task-List\n"
                                         "7 tree 339 rclick\n"
                                         "7 dialog 344 wait\n"
                                         "7 command 32958                      # Add Task...\n" +
                                             ChosenFromList(8, 344, 1119, "Door", 0) +
                                             "15 clickcontrol 344 1                 # OK\n"
                                             "18 windows\n"
                                             "19 command 32784                     # View Model-List\n"
                                             "20 tree 190 select Models\\Furniture\\Stuhl\n"
                                             "21 command 32809                     # Model View\n"
                                             "23 command 32885                     # View Material-Manager\n"
                                             "25 windows\n"
                                             // The main window made the game's size: the two
                                             // lists stand below the properties apart again
                                             // (before, both came to one corner, over them).
                                             "26 resize 640 480\n"
                                             "27 command 32807                     # Perspective View\n"
                                             "29 windows\n"
                                             "30 command 32771                     # Exit\n";
    const int rc = RunEditor(dir, 32);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_EQ(log.find("was not answered"), std::string::npos) << log;
    EXPECT_NE(log.find("Main window at 0 0 size 1024 x 768"), std::string::npos) << log;
    EXPECT_NE(log.find("Window 339 \"TaskList [Main]\" at 634 310 size 390 x 229 shown"), std::string::npos)
        << log;
    EXPECT_NE(log.find("Window 343 \"Dependency List\" at 634 539 size 390 x 229 shown"), std::string::npos)
        << log;
    EXPECT_NE(log.find("Window 205 \"Material Manager\" at "), std::string::npos) << log;
    EXPECT_EQ(log.find(" cuts "), std::string::npos) << log;
    const size_t smaller = log.rfind("Main window at ");
    ASSERT_NE(smaller, std::string::npos) << log;
    const std::string last = log.substr(smaller);
    EXPECT_NE(last.find("Main window at 0 0 size 640 x 480"), std::string::npos) << last;
    EXPECT_NE(last.find("Window 340 \" Properties for 'Door_Left'\" at 250 20 size 390 x 290 shown"),
              std::string::npos)
        << last;
    EXPECT_NE(last.find("Window 339 \"TaskList [Main]\" at 250 310 size 390 x 85 shown"), std::string::npos)
        << last;
    EXPECT_NE(last.find("Window 343 \"Dependency List\" at 250 395 size 390 x 85 shown"), std::string::npos)
        << last;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// Full screen on a large display (1920 x 1080, a screen of its own): every tool window open at
// once and the dialogs a designer opens most (fog, clipping plane, a task, the sun, the burglary's
// number) show their labels, lines and buttons whole. The smallest full screen, 640 x 480, is the
// game's window the other runs survey; the first start's 1024 x 768 the run above.
TEST(EditorWindowsFitRun, InFullScreenOnALargeDisplayTheWindowsAndDialogsCutNoLabel)
{
    const fs::path dir = TempFolder("editor_full_screen");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    // The world's tools and the dialogs, then the Model View's.
    std::ofstream(dir / "script.txt") << "3 command 32837                       # View World-Tree\n"
                                         "4 command 32784                       # View Model-List\n"
                                         "5 tree 198 select World\\Haus_A\\Stockwerk_1\\aussen\\Door_Left\n"
                                         "6 command 32977                       # View Object-Properties\n"
                                         "7 control 340 1110                    # Show Main-Task-List\n"
                                         "8 command 32796                       # View Texture-List\n"
                                         "9 command 32838                       # View Texture-Manager\n"
                                         "11 windows\n"
                                         "12 dialog 433 wait\n"
                                         "12 command 33016                      # Fog Properties...\n"
                                         "13 windows\n"
                                         "13 key ESCAPE press\n"
                                         "14 dialog 394 wait\n"
                                         "14 command 32992                      # Adjust Clipping Plane...\n"
                                         "15 windows\n"
                                         "15 key ESCAPE press\n"
                                         "17 tree 339 rclick\n"
                                         "17 dialog 344 wait\n"
                                         "18 command 32958                      # Add Task...\n"
                                         "19 windows\n"
                                         "19 key ESCAPE press\n"
                                         "20 dialog 332 wait\n"
                                         "20 command 32971                      # Sun Properties...\n"
                                         "21 windows\n"
                                         "21 key ESCAPE press\n"
                                         "22 dialog 434 wait\n"
                                         "22 key F10 press                      # Start Planning Mode\n"
                                         "23 windows\n"
                                         "23 key ESCAPE press\n"
                                         "25 tree 190 select Models\\Furniture\\Stuhl\n"
                                         "26 command 32809                      # Model View\n"
                                         "27 command 32885                      # View Material-Manager\n"
                                         "28 command 32778                      # View Model-Tree\n"
                                         "30 windows\n";
    const int rc = RunCommand("cd " + Quote(dir) + " && env XDG_CONFIG_HOME=" + Quote(dir / "config") +
                              " LSAN_OPTIONS=detect_leaks=0 VAREK_NONINTERACTIVE=1 VAREK_FIXED_STEP=1"
                              " VAREK_EXIT_AFTER_FRAMES=32 VAREK_INPUT_SCRIPT=script.txt"
                              " xvfb-run -a -s '-screen 0 1920x1080x24' ./VarekEdit -fullscreen -logging"
                              " Varek.wld > output.txt 2>&1");
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_EQ(log.find("was not answered"), std::string::npos) << log;
    EXPECT_EQ(Occurrences(log, "Main window at 0 0 size 1920 x 1080"), 7u) << log;
    for (const char* window :
         {"Window 183 \"Model Tree\"", "Window 190 \"Model List\"", "Window 193 \"Texture List\"",
          "Window 198 \"World Tree\"", "Window 202 \"Texture Manager\"", "Window 205 \"Material Manager\"",
          "Window 339 \"TaskList [Main]\"", "Window 340 \" Properties for 'Door_Left'\"",
          "Window 343 \"Dependency List\""}) {
        bool shown = false;
        for (size_t at = log.find(window); at != std::string::npos && !shown; at = log.find(window, at + 1))
            shown = log.compare(log.find('\n', at) - 6, 6, " shown") == 0;
        EXPECT_TRUE(shown) << window << "\n" << log;
    }
    EXPECT_EQ(log.find(" cuts "), std::string::npos) << log;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

} // namespace
