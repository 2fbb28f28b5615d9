// The window system's part in a person's input: the focus going to another program, or the window
// into the task bar, in the middle of a drag, and a key held down. Nothing the person began may be
// left half-done when the focus comes back, and a held key does not act again where it opens,
// switches or chooses.
#include "tests/sample/SampleTestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

// The numbers after the colon of each log line that holds `prefix`, in order (words skipped).
std::vector<std::vector<float>> LoggedAfterColon(const std::string& log, const std::string& prefix)
{
    std::vector<std::vector<float>> all;
    for (size_t at = log.find(prefix); at != std::string::npos; at = log.find(prefix, at + 1)) {
        const std::string text = log.substr(at, log.find('\n', at) - at);
        std::istringstream line(text.substr(std::min(text.find(": ") + 2, text.size())));
        std::vector<float> numbers;
        for (std::string word; line >> word;) {
            char* end = nullptr;
            const float f = std::strtof(word.c_str(), &end);
            if (end && *end == 0)
                numbers.push_back(f);
        }
        all.push_back(numbers);
    }
    return all;
}

// The share of the 3-D view's pixels right of the World Tree that are not black.
double ViewLitShare(const std::vector<uint8_t>& bmp)
{
    int lit = 0, all = 0;
    for (int y = 40; y < 480; y += 4)
        for (int x = 260; x < 640; x += 4) {
            int w = 0, h = 0;
            uint32_t rgb = 0;
            if (!BmpPixel(bmp, x, y, &w, &h, &rgb))
                continue;
            ++all;
            lit += (rgb >> 16 & 0xFF) + (rgb >> 8 & 0xFF) + (rgb & 0xFF) > 30;
        }
    return all ? double(lit) / all : 0.0;
}

// The car dragged over the street, and the focus taken by another program before the button
// is let go: the release goes there, and the program never hears of it. The drag ends where
// the focus went, as the release would have ended it; the pointer moved about once the focus
// is back, with no button held, leaves the car where it was. Before, the car went on following
// the pointer to wherever the person moved it next.
// The same with the window put into the task bar and brought back: the World Tree stands open
// again and the view is drawn as after the release. Then F12 held down, as the system repeats a
// held key: the game starts from the editor once, and its repeats do not open the game's options
// (before, they did); F10 held asks once whether to start the planning. A drag in the World
// Tree ends as the focus goes too (before, it went on, the 3-D view held still, and the next click
// in the view dropped the car into the group the pointer had come to).
// After the release the car is turned by the middle button and the left pressed while it is
// held: the left's move goes on when the middle comes up first (before, it stopped there, the
// car left where the middle let go), and a notch of the wheel in the middle of a move zooms
// and the car follows the pointer on to the release (before, the wheel ended the drag). A
// double click on a line of the World Tree whose clicks fall in two frames puts the view onto
// that object, as a person's does (before, the tree lost the second click). The wheel rolled
// hundreds of notches in and out leaves the view drawn, at its bounds (before, it went black).
// Everything selected, moved and the middle pressed: its turn goes on when the left comes up
// first (before, it stopped there, without the end of a turn).
TEST(WindowsInputRun, AFocusLostMidDragEndsTheDrag)
{
    const auto run = [](const char* name, const std::string& end, std::string* car, std::string* picture,
                        const std::string& last = "17 command 32771                     # Exit\n",
                        std::string* logText = nullptr, int frames = 40, std::string* dumpText = nullptr) {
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
        const int rc = RunEditor(dir, frames);
        const std::string log = ReadText(dir / "log.txt");
        ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
        EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
        const std::string dump = DumpAfterFirstLine(dir, "Varek.wld");
        *car = CarLine(dump);
        if (dumpText)
            *dumpText = dump;
        *picture = ReadText(dir / "drawn.bmp");
        if (logText)
            *logText = log;
        if (last.find("near.bmp") != std::string::npos) {
            const std::vector<uint8_t> near = ReadBytes(dir / "near.bmp"),
                                       nearer = ReadBytes(dir / "nearer.bmp");
            EXPECT_GT(ViewLitShare(near), 0.5) << "zoomed in 60 notches, the view went black";
            EXPECT_TRUE(nearer == near) << "213 notches more went past the bound";
            const std::vector<uint8_t> far = ReadBytes(dir / "far.bmp");
            EXPECT_GT(ViewLitShare(far), 0.5) << "zoomed out 333 notches, the view went black";
            EXPECT_FALSE(far == near) << "the wheel did not zoom the view";
        }
        if (!::testing::Test::HasFailure())
            fs::remove_all(dir);
    };
    std::string released, focusLost, minimized, drawnReleased, drawnFocusLost, drawn, log, releasedDump,
        focusLostDump;
    std::string bothLog;
    ASSERT_NO_FATAL_FAILURE(
        run("input_drag_released", "8 up left 360 310\n", &released, &drawnReleased,
            "17 down middle 400 300               # the car turned\n"
            "18 move 410 300\n"
            "19 move 420 300\n"
            "20 move 440 300\n"
            "21 down left 440 300                 # the left takes it over: a move\n"
            "22 move 450 300\n"
            "23 move 460 300\n"
            "24 move 480 300\n"
            "25 up middle 480 300                 # the middle let go first\n"
            "25 where *hero_car\n"
            "26 move 520 330\n"
            "27 move 560 360\n"
            "27 where *hero_car\n"
            "28 up left 560 360\n"
            "29 down left 560 360                 # a move, the wheel turned in it\n"
            "30 move 550 360\n"
            "31 move 540 360\n"
            "32 move 500 360\n"
            "32 where *hero_car\n"
            "33 wheel 1\n"
            "34 move 400 330\n"
            "35 move 300 300\n"
            "35 where *hero_car\n"
            "36 up left 300 300\n"
            "36 probe 320 240\n"
            "37 click left 110 208                # the tree's Gartenweg, double clicked\n"
            "38 click left 110 208 again\n"
            "41 probe 320 240\n"
            "41 move 440 300                      # back over the view\n"
            "42 wheel 60\n"
            "43 snapshot near.bmp\n"
            "44 wheel 213\n"
            "45 snapshot nearer.bmp\n"
            "46 wheel -273\n"
            "47 wheel -60\n"
            "48 snapshot far.bmp\n"
            "49 key CONTROL down                  # everything selected\n"
            "49 key A press\n"
            "50 key CONTROL up\n"
            "51 down left 300 300                 # and moved\n"
            "52 move 310 300\n"
            "53 move 320 300\n"
            "54 move 340 300\n"
            "55 down middle 340 300               # the middle takes it over: a turn\n"
            "56 move 350 300\n"
            "57 move 360 300\n"
            "58 move 380 300\n"
            "59 up left 380 300                   # the left let go first\n"
            "59 where *hero_car\n"
            "60 move 420 300\n"
            "61 move 460 300\n"
            "61 where *hero_car\n"
            "62 up middle 460 300\n"
            "63 command 32771                     # Exit\n",
            &bothLog, 64, &releasedDump));
    const auto where = LoggedAfterColon(bothLog, "Where *hero_car at ");
    ASSERT_EQ(where.size(), 6u) << bothLog;
    EXPECT_NE(where[1], where[0]) << "the move stopped when the middle came up\n" << bothLog;
    EXPECT_NE(where[3], where[2]) << "the wheel ended the move\n" << bothLog;
    EXPECT_NE(where[5], where[4]) << "the turn stopped when the left came up\n" << bothLog;
    const auto probes = LoggedAfterColon(bothLog, "Probe 320 240: ");
    ASSERT_EQ(probes.size(), 2u) << bothLog;
    ASSERT_EQ(probes[1].size(), 3u) << bothLog;
    // The Gartenweg at (1.05, 0.014, 1.4) stands in the middle of the view.
    EXPECT_NEAR(probes[1][0], 1.05f, 0.05f) << "the double click in two frames was lost\n" << bothLog;
    EXPECT_NEAR(probes[1][2], 1.4f, 0.05f) << bothLog;
    std::string focusLog;
    ASSERT_NO_FATAL_FAILURE(run("input_drag_focus_lost", "8 focus lost\n10 focus gained\n", &focusLost,
                                &drawnFocusLost,
                                "18 key F10 down                      # held: the system repeats it\n"
                                "21 key F10 down\n"
                                "24 key F10 down\n"
                                "26 key F10 up\n"
                                "28 down left 110 208                 # the tree's Gartenweg dragged\n"
                                "29 move 110 200\n"
                                "30 move 110 190\n"
                                "31 move 110 180\n"
                                "32 focus lost\n"
                                "34 focus gained\n"
                                "35 move 110 150\n"
                                "36 move 110 128                      # over the group Baeume\n"
                                "37 click left 400 300                # a click in the view\n"
                                "39 command 32825                     # Save World\n"
                                "40 command 32771                     # Exit\n",
                                &focusLog, 42, &focusLostDump));
    ASSERT_NO_FATAL_FAILURE(run("input_drag_minimized", "8 minimize\n10 restore\n11 windows\n", &minimized,
                                &drawn,
                                "18 key F12 down                      # held: the system repeats it\n"
                                "21 key F12 down\n"
                                "24 key F12 down\n"
                                "26 key F12 up\n",
                                &log));
    ASSERT_FALSE(released.empty());
    EXPECT_EQ(focusLost, released) << "the drag went on after the focus came back";
    // The World Tree's drag ended where the focus went, over no group: the world is as it was.
    EXPECT_EQ(focusLostDump, releasedDump) << "the tree's drag went on after the focus came back";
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

namespace {

std::vector<std::string> DumpLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The x, y and z of a dump line "... at (x, y, z) ...".
std::vector<float> LinePlace(const std::string& line)
{
    std::vector<float> place;
    const size_t at = line.find(" at (");
    if (at == std::string::npos)
        return place;
    std::istringstream in(line.substr(at + 5));
    float v = 0;
    char sep = 0;
    while (place.size() < 3 && in >> v) {
        place.push_back(v);
        in >> sep;
    }
    return place;
}

} // namespace

// What a drag holds stays what it held when it began. Each drag below changes the selection or
// what it moves while the button is held: Ctrl+A during a move of a table, Ctrl+I during a turn
// of a chair, a click on the Sofa's line of the World Tree during a turn of a bed. The drag ends
// as its release would: nothing else moves (before, every object newly selected went to one
// point, 226 of the 238 saved there). Space and Ctrl+Up during the move of a second table turn
// and move it, and the drag goes on from there: it ends 0.02 further along x than a third table
// dragged alike (before, Space took the places anew and the next move undid the arrow). A fourth
// table dragged quickly along the same path, two moves between press and release, ends where the
// third did (before, a drag's first two moves were held back and the release moved nothing). Keys
// pressed in a tool window stay there: Delete on a Model List folder line and in Object
// Properties deletes no door of the world (before, Door_Left was deleted). In World Ground View
// Ctrl+A selects nothing, as Select All is greyed there, and Delete asks before it takes a
// street piece's path connections (before, all were selected and a piece lost its connections).
TEST(WindowsInputRun, WhatADragHoldsAndWhereAKeyGoesFollowThePerson)
{
    const fs::path dir = TempFolder("input_drag_holds");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    const std::vector<std::string> before = DumpLines(DumpAfterFirstLine(dir, "Varek.wld"));
    // Two frames after each release before a line that acts at once (the release is handled
    // the frame after it).
    std::ofstream(dir / "script.txt")
        << "2 key 3 press                        # No Snapping\n"
           "3 command 32837                      # View World-Tree\n"
           "4 tree 198 select World\\Haus_A\\Stockwerk_1\\innen\\Tisch\n"
           "5 down left 400 300                  # the table moved\n"
           "6 move 410 300\n"
           "7 move 420 300\n"
           "8 move 440 310\n"
           "9 key CONTROL down                   # Select All\n"
           "9 key A press\n"
           "10 key CONTROL up\n"
           "11 move 460 320\n"
           "12 move 480 330\n"
           "13 up left 480 330\n"
           "15 key ESCAPE press\n"
           "16 tree 198 select World\\Haus_A\\Stockwerk_1\\innen\\Stuhl\n"
           "17 down middle 400 300               # the chair turned\n"
           "18 move 410 300\n"
           "19 move 420 300\n"
           "20 move 440 300\n"
           "21 key CONTROL down                  # Inverse Selection\n"
           "21 key I press\n"
           "22 key CONTROL up\n"
           "23 move 460 300\n"
           "24 move 480 300\n"
           "25 up middle 480 300\n"
           "27 key ESCAPE press\n"
           "28 tree 198 select World\\Haus_A\\Stockwerk_2\\innen\\Bett\n"
           "29 down middle 400 300               # the bed turned\n"
           "30 move 410 300\n"
           "31 move 420 300\n"
           "32 move 440 300\n"
           "33 tree 198 select World\\Haus_A\\Stockwerk_1\\innen\\Sofa\n"
           "34 move 460 300\n"
           "35 move 500 300\n"
           "36 up middle 500 300\n"
           "38 tree 198 select World\\Haus_B\\Stockwerk_1\\innen\\Tisch\n"
           "39 down left 400 300                 # moved, turned and stepped\n"
           "40 move 410 300\n"
           "41 move 420 300\n"
           "42 move 440 310\n"
           "43 key SPACE press\n"
           "44 key CONTROL down\n"
           "44 key UP press\n"
           "45 key CONTROL up\n"
           "46 move 460 320\n"
           "47 move 480 330\n"
           "48 up left 480 330\n"
           "50 tree 198 select World\\Haus_C\\Stockwerk_1\\innen\\Tisch\n"
           "51 down left 400 300                 # moved alone\n"
           "52 move 410 300\n"
           "53 move 420 300\n"
           "54 move 440 310\n"
           "55 move 460 320\n"
           "56 move 480 330\n"
           "57 up left 480 330\n"
           "58 tree 198 select World\\Haus_D\\Stockwerk_1\\innen\\Tisch\n"
           "59 down left 400 300                 # moved quickly: two moves\n"
           "60 move 440 310\n"
           "61 move 480 330\n"
           "62 up left                           # where the pointer is\n"
           "64 tree 198 select World\\Haus_A\\Stockwerk_1\\aussen\\Door_Left\n"
           "65 command 32784                     # View Model-List\n"
           "67 tree 190 select Models\\Furniture\n"
           "68 key DELETE press\n"
           "69 command 32977                     # View Object-Properties\n"
           "71 clickcontrol 340 1107             # its Object Type list\n"
           "72 key DOWN press\n"
           "73 key DELETE press\n"
           "74 command 32808                     # World Ground View\n"
           "75 key CONTROL down\n"
           "75 key A press\n"
           "76 key CONTROL up\n"
           "77 key DELETE press\n"
           "78 dblclick left 300 300             # a street piece\n"
           "80 key DELETE press\n"
           "81 key F4 press\n"
           // A rubber band (Shift: nothing under it is dragged) while a click in the World Tree
           // selects a table: its release selects nothing more, the table stays the selection.
           "82 key ESCAPE press\n"
           "83 key SHIFT down\n"
           "84 down left 270 330               # below Object Properties\n"
           "85 key SHIFT up\n"
           "86 move 350 380\n"
           "87 move 450 420\n"
           "88 move 550 450\n"
           "89 tree 198 select World\\Haus_A\\Stockwerk_1\\innen\\Tisch\n"
           "90 move 600 460\n"
           "91 up left 600 460\n"
           "93 keepworld band.places\n"
           "94 command 32825                     # Save World\n"
           // Terrain Properties and a task's Parameter window open,
           // then the game.
           "96 tree 198 select World\n"
           "97 dialog 370 wait\n"
           "97 control 198 33015                 # New Terrain...\n"
           "98 clickcontrol 370 1174\n"
           "99 char Hill\n"
           "100 key RETURN press\n"
           "102 tree 198 select World\\Hill\\Hill\n"
           "103 tree 198 dblclick World\\Hill\\Hill\n"
           "105 tree 198 select World\\Haus_E\\Stockwerk_1\\innen\\Wachmann\n"
           "107 control 340 1110                  # Show Main-Task-List\n"
           "109 tree 339 select 00:00.00,0  Guard\\position = 2.05/0.02/-4.15\n"
           "109 tree 339 dblclick 00:00.00,0  Guard\\position = 2.05/0.02/-4.15\n"
           "111 windows\n"
           "112 key F12 press                     # Start Game\n"
           "115 windows\n"
           "117 command 32771                    # Exit\n";
    const int rc = RunEditor(dir, 119);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    const std::vector<std::string> after = DumpLines(DumpAfterFirstLine(dir, "Varek.wld"));
    ASSERT_EQ(after.size(), before.size()) << "nodes went or came";
    // Only the four tables moved.
    std::vector<std::pair<std::vector<float>, std::vector<float>>> moved;
    std::string others;
    for (size_t i = 0; i < after.size(); ++i) {
        if (after[i] == before[i])
            continue;
        if (after[i].find("\"Tisch\" at (") != std::string::npos && moved.size() < 4)
            moved.emplace_back(LinePlace(before[i]), LinePlace(after[i]));
        else
            others += before[i] + "\n  became " + after[i] + "\n";
    }
    EXPECT_EQ(others, "") << "what the drags did not begin with changed";
    ASSERT_EQ(moved.size(), 4u);
    for (const auto& [from, to] : moved)
        ASSERT_EQ(from.size(), 3u);
    // The quick drag (a press, two moves the drag holds back, the release) ends where the third
    // table's, along the same path, did (before, it moved nothing).
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(moved[3].second[axis] - moved[3].first[axis],
                    moved[2].second[axis] - moved[2].first[axis], 1e-4f)
            << "axis " << axis;
    // The second table's drag (Space and Ctrl+Up in it) against the third's, along the same path.
    for (int axis = 0; axis < 3; ++axis) {
        const float stepped = moved[1].second[axis] - moved[1].first[axis];
        const float alone = moved[2].second[axis] - moved[2].first[axis];
        EXPECT_NEAR(stepped - alone, axis == 0 ? 0.02f : 0.0f, 1e-4f) << "axis " << axis;
    }
    // The band's end: the table the tree selected is all that is selected (before, the band's
    // release added the seven objects it spanned).
    std::string selected;
    {
        std::istringstream places(ReadText(dir / "band.places"));
        for (std::string line; std::getline(places, line);)
            if (line.size() > 4 && line.compare(line.find(' '), 3, " 1 ") == 0)
                selected += line.substr(line.rfind(' ') + 1) + "\n";
    }
    EXPECT_EQ(selected, "Tisch\n");
    EXPECT_NE(log.find("Key 46 kept from the view: window 190 \"Model List\" has the keyboard"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Command \"Select All\" refused: the menu greys it in this view"), std::string::npos)
        << log;
    EXPECT_NE(log.find("Remove every path connection of 'street_"), std::string::npos) << log;
    // Both windows were open, and the game took the screen without them.
    const size_t game = log.find("Game initialization complete");
    ASSERT_NE(game, std::string::npos) << log;
    for (const char* window : {"Window 432 \"Terrain Properties\" at ", "Window 368 \"Parameter\" at "}) {
        const size_t shown = log.rfind(window, game);
        ASSERT_NE(shown, std::string::npos) << window << "\n" << log;
        EXPECT_NE(log.substr(shown, log.find('\n', shown) - shown).find(" shown"), std::string::npos) << log;
        const size_t over = log.find(window, game);
        EXPECT_TRUE(over == std::string::npos ||
                    log.substr(over, log.find('\n', over) - over).find(" hidden") != std::string::npos)
            << "stayed over the game\n"
            << log.substr(game);
    }
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}
