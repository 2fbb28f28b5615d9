// The retained dialogs and menus of platform/ui: handlers by control id, range
// checks, modal answers, timers, the bitmaps of picture controls, the script verbs,
// and one dialog as a window of its own clicked through ImGui.
#include "platform/time/Time.h"
#include "platform/ui/Tree.h"
#include "platform/ui/draw/UiDraw.h"
#include "platform/win/InputScript.h"
#include "platform/win/MessageBox.h"
#include "tests/platform/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace platform;
using namespace platform::ui;

namespace {

// Lines from both SetLog and SetMessageBoxLog, searched by the tests for box texts and log
// messages.
std::vector<std::string> logged;

void Capture(const char* line)
{
    logged.push_back(line);
}

class UiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test runs with VAREK_NONINTERACTIVE set, with empty logs, and with no dialog
        // answers left from an earlier test.
        setenv("VAREK_NONINTERACTIVE", "1", 1);
        logged.clear();
        SetLog(Capture);
        SetMessageBoxLog(Capture);
        ClearDialogAnswers();
    }
    void TearDown() override
    {
        SetLog(nullptr);
        SetMessageBoxLog(nullptr);
        ClearDialogAnswers();
    }
};

// A dialog with one number field (0 to 100) and a check box.
class RangeDialog : public Dialog
{
public:
    static constexpr int kValue = 1001, kCheck = 1002;
    // 7 is put into the field by UpdateData(false) in OnInitDialog.
    int value = 7;
    int check = 0;
    RangeDialog() : Dialog(500, "Range", 200, 100)
    {
        AddControl(ControlKind::Edit, kValue, "", 10, 10, 80, 20);
        AddControl(ControlKind::CheckBox, kCheck, "On", 10, 40, 80, 20);
        AddControl(ControlKind::Button, IDOK, "OK", 10, 70, 60, 20);
    }
    bool OnInitDialog() override
    {
        UpdateData(false);
        return true;
    }
    // DDX_Text moves the field to and from value, and DDV_MinMaxInt checks 0..100 on the way back.
    // The check box exchanges as 0 or 1.
    void DoDataExchange(DataExchange& dx) override
    {
        DDX_Text(dx, kValue, value);
        DDV_MinMaxInt(dx, value, 0, 100);
        DDX_Check(dx, kCheck, check);
    }
};

TEST_F(UiTest, ModalAnswersPassTheRangeCheckOrLeaveTheDialogOpen)
{
    struct Case
    {
        const char* typed;
        int result;
        int value;
        const char* message; // the box shown, if any
    } cases[] = {
        {"42", IDOK, 42, nullptr},
        {"100", IDOK, 100, nullptr},
        {"101", IDCANCEL, 0, "Please enter an integer between 0 and 100."},
        {"-1", IDCANCEL, 0, "Please enter an integer between 0 and 100."},
        {"4x", IDCANCEL, 0, "Please enter an integer between 0 and 100."},
    };
    for (const Case& c : cases) {
        logged.clear();
        RangeDialog dialog;
        // One queued answer for dialog 500 types into the field, ticks the box and presses OK; a
        // refused value uses up that answer.
        QueueDialogAnswer({500, {{RangeDialog::kValue, c.typed}, {RangeDialog::kCheck, "1"}}, IDOK});
        EXPECT_EQ(dialog.DoModal(), c.result) << c.typed;
        // A cancelled dialog's members are not the caller's business.
        if (c.result == IDOK) {
            EXPECT_EQ(dialog.value, c.value) << c.typed;
        }
        bool boxShown = false, unanswered = false;
        for (const std::string& line : logged) {
            if (c.message && line.find(c.message) != std::string::npos)
                boxShown = true;
            // This line is logged when a dialog is left with no answer and ends with Cancel.
            if (line.find("Dialog 500 \"Range\" was not answered: Cancel") != std::string::npos)
                unanswered = true;
        }
        // A refused value keeps the dialog open: nobody answers it any more, so it cancels.
        EXPECT_EQ(boxShown, c.message != nullptr) << c.typed;
        EXPECT_EQ(unanswered, c.result == IDCANCEL) << c.typed;
        if (c.result == IDOK) {
            EXPECT_EQ(dialog.check, 1);
        }
    }
}

TEST_F(UiTest, AnswersGoToTheirOwnDialogOnly)
{
    QueueDialogAnswer({501, {}, IDOK});
    RangeDialog first;
    // The answer for 501 is not used by dialog 500 and stays queued.
    EXPECT_EQ(first.DoModal(), IDCANCEL); // 500 has no answer; 501's waits
    QueueDialogAnswer({500, {}, IDOK});
    RangeDialog second;
    EXPECT_EQ(second.DoModal(), IDOK);
    // The answer typed nothing, so OK read back the 7 that OnInitDialog put into the field.
    EXPECT_EQ(second.value, 7); // the field kept what OnInitDialog put there
}

TEST_F(UiTest, ModelessDialogsHideOnEnterEscapeAndCloseAndClickOnlyEnabledControls)
{
    struct Clicks : Dialog
    {
        std::vector<int> commands;
        Clicks() : Dialog(600, "Tool", 150, 300)
        {
            AddControl(ControlKind::Button, 10, "A", 0, 0, 50, 20);
            AddControl(ControlKind::Button, 11, "B", 0, 30, 50, 20).enabled = false;
            // A three-state check box that each click moves to its next state.
            AddControl(ControlKind::CheckBox, 12, "C", 0, 60, 50, 20).threeState = true;
        }
        bool OnCommand(int id) override
        {
            commands.push_back(id);
            return Dialog::OnCommand(id);
        }
    } d;
    // Create makes a modeless dialog that starts hidden and can be found by its id.
    ASSERT_TRUE(d.Create(nullptr));
    EXPECT_FALSE(d.IsWindowVisible());
    EXPECT_EQ(FindDialog(600), &d);
    d.ShowWindow(SW_SHOWNA);
    EXPECT_TRUE(d.IsWindowVisible());
    EXPECT_FALSE(d.HasFocus()); // shown without taking the focus
    d.Click(10);
    d.Click(11);
    d.Click(12);
    d.Click(12);
    d.Click(12);
    // The click on disabled control 11 never reached OnCommand; 12 got all three.
    EXPECT_EQ(d.commands, (std::vector<int>{10, 12, 12, 12}));
    // Three clicks take unchecked to checked, to indeterminate, and back to unchecked.
    EXPECT_EQ(d.GetDlgItem(12)->check, BST_UNCHECKED); // checked, indeterminate, unchecked
    // Enter and Escape each hide the modeless dialog, and it can be shown again.
    for (int key : {VK_RETURN, VK_ESCAPE}) {
        d.ShowWindow(SW_SHOW);
        d.PressKey(key);
        EXPECT_FALSE(d.IsWindowVisible()) << key;
    }
    d.ShowWindow(SW_SHOW);
    d.CloseBox();
    EXPECT_FALSE(d.IsWindowVisible());
    d.DestroyWindow();
    // After DestroyWindow the id no longer finds the dialog.
    EXPECT_EQ(FindDialog(600), nullptr);
}

TEST_F(UiTest, TimersRunOnTheInjectedClock)
{
    ManualClock clock(1000);
    clock.Install();
    struct Ticks : Dialog
    {
        std::vector<uint32_t> fired;
        Ticks() : Dialog(601, "T", 10, 10) {}
        void OnTimer(uint32_t id) override { fired.push_back(id); }
    } d;
    d.Create(nullptr);
    d.SetTimer(0x53435231, 50); // four-character ids as the windows use them
    d.SetTimer(2, 120);
    // 49 ms after 1000 nothing is due; the 50th millisecond fires the first timer.
    clock.AdvanceMs(49);
    // RunPending delivers due timers to OnTimer; moving the clock alone calls nothing.
    RunPending();
    EXPECT_TRUE(d.fired.empty());
    clock.AdvanceMs(1);
    RunPending();
    EXPECT_EQ(d.fired, (std::vector<uint32_t>{0x53435231}));
    d.KillTimer(0x53435231);
    // The clock is now at 1150, past timer 2's 120 ms, while the killed timer no longer fires.
    clock.AdvanceMs(100);
    RunPending();
    EXPECT_EQ(d.fired, (std::vector<uint32_t>{0x53435231, 2}));
    d.DestroyWindow();
    SetTimeSource({});
}

TEST_F(UiTest, MenusFindItemsInSubMenusAndKeepOneRadioMark)
{
    Menu bar(1202);
    Menu& file = bar.AddPopup("&File");
    // AddItem and AddSeparator return the menu, so calls can be chained.
    file.AddItem(1, "One").AddSeparator().AddItem(2, "Two");
    Menu& view = bar.AddPopup("View");
    view.AddItem(3, "A").AddItem(4, "B").AddItem(5, "C");
    // FindSubMenu matches the popup title "View" ignoring case.
    EXPECT_EQ(bar.FindSubMenu("view"), &view);
    EXPECT_EQ(bar.GetSubMenu(0), &file);
    // An index past the two popups gives nullptr.
    EXPECT_EQ(bar.GetSubMenu(5), nullptr);
    EXPECT_TRUE(bar.EnableMenuItem(2, false));
    EXPECT_FALSE(bar.FindItem(2)->enabled);
    // An unknown command id is reported as false.
    EXPECT_FALSE(bar.EnableMenuItem(99, false));
    EXPECT_EQ(bar.FindItem(0), nullptr); // separators and sub-menus have no command
    // CheckMenuRadioItem marks the chosen item and clears every other item from 3 to 5, so only 5
    // stays checked.
    bar.CheckMenuRadioItem(3, 5, 4);
    bar.CheckMenuRadioItem(3, 5, 5);
    EXPECT_FALSE(bar.FindItem(3)->checked);
    EXPECT_FALSE(bar.FindItem(4)->checked);
    EXPECT_TRUE(bar.FindItem(5)->checked);
}

// Builds an 8-bit palette BMP: 14 + 40 header bytes = 54, a 256-entry palette of 4 bytes = 1024,
// then rows padded to 4 bytes; width 5 gives stride 8.
std::vector<uint8_t> Bmp8(int w, int h, bool topDown)
{
    const size_t stride = (size_t(w) + 3) & ~size_t(3);
    std::vector<uint8_t> b(54 + 1024 + stride * size_t(h), 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    // Offset 10 holds where the pixels start; offset 14 holds the 40-byte info header size.
    put32(10, 54 + 1024);
    put32(14, 40);
    put32(18, uint32_t(w));
    // A negative height marks top-down row order; a positive one is bottom-up.
    put32(22, topDown ? uint32_t(-h) : uint32_t(h));
    // One plane at offset 26 and 8 bits per pixel at offset 28.
    b[26] = 1;
    b[28] = 8;
    // Palette entries are stored blue, green, red, reserved, so byte 2 is red and byte 0 is blue.
    b[54 + 4 * 1 + 2] = 0xFF; // palette entry 1: red
    b[54 + 4 * 2 + 0] = 0xFF; // palette entry 2: blue
    // File row 0 is entry 1 everywhere, the others entry 2.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b[54 + 1024 + stride * size_t(y) + size_t(x)] = y == 0 ? 1 : 2;
    return b;
}

TEST_F(UiTest, BitmapsDecodeBothRowOrdersAndRefuseDamage)
{
    for (bool topDown : {false, true}) {
        Bitmap bmp;
        std::string error;
        ASSERT_TRUE(DecodeBmp(Bmp8(5, 3, topDown), bmp, error)) << error;
        EXPECT_EQ(bmp.width, 5);
        EXPECT_EQ(bmp.height, 3);
        const uint32_t red = 0xFFFF0000u, blue = 0xFF0000FFu;
        // Decoded pixels run top-down as 0xAARRGGBB. A bottom-up file's row 0 is the bottom row,
        // so its top-left pixel is blue; in the top-down file it is red. Index 2 * 5 + 4 is the
        // last pixel of the bottom row.
        EXPECT_EQ(bmp.pixels[0], topDown ? red : blue) << topDown;
        EXPECT_EQ(bmp.pixels[2 * 5 + 4], topDown ? blue : red) << topDown;
    }
    std::vector<uint8_t> cut = Bmp8(5, 3, false);
    // One byte short of the last row.
    cut.resize(cut.size() - 1);
    Bitmap bmp;
    std::string error;
    EXPECT_FALSE(DecodeBmp(cut, bmp, error));
    EXPECT_EQ(error, "BMP pixel data cut short");
    // Ten bytes are too few for the headers.
    EXPECT_FALSE(DecodeBmp(std::vector<uint8_t>(10, 'B'), bmp, error));

    TempDir dir;
    std::vector<uint32_t> pixels = {0xFF102030u, 0xFF405060u, 0xFF708090u,
                                    0xFFA0B0C0u, 0xFFD0E0F0u, 0xFF000000u};
    // Round trip of a 3x2 image through a 24-bit file. The inputs are all opaque, so they must
    // decode back unchanged.
    ASSERT_TRUE(SaveBmp24(dir.path / "p.bmp", 3, 2, pixels));
    std::ifstream in(dir.path / "p.bmp", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(DecodeBmp(bytes, bmp, error)) << error;
    EXPECT_EQ(bmp.pixels, pixels);
}

TEST_F(UiTest, ScriptVerbsQueueAnswersAndClickWindows)
{
    // The verbs must be registered before Parse accepts them.
    RegisterScriptVerbs();
    struct Bad
    {
        const char* text;
        const char* error;
    } bad[] = {
        {"1 dialog 500\n", "s.txt(1): dialog needs a dialog id and a button (ok, cancel or an id), then "
                           "CONTROL=VALUE words"},
        {"1 dialog 500 ok 1001\n", "s.txt(1): '1001' is not CONTROL=VALUE"},
        {"1 command\n", "s.txt(1): command needs one command id"},
        {"1 control 600\n", "s.txt(1): control needs a window (dialog resource) id and a control id"},
        {"1 windows 198\n", "s.txt(1): windows takes no arguments"},
        {"1 menu 186\n", "s.txt(1): menu takes no arguments"},
        {"1 resize 800\n", "s.txt(1): resize needs the new client width and height"},
        {"1 resize 0 600\n", "s.txt(1): resize needs the new client width and height"},
    };
    // Each refused script names the file and its line as s.txt(1).
    for (const Bad& b : bad) {
        InputScript s;
        std::string error;
        EXPECT_FALSE(s.Parse(b.text, "s.txt", error));
        EXPECT_EQ(error, b.error);
    }

    struct Tool : Dialog
    {
        int clicked = 0;
        Tool() : Dialog(600, "Tool", 100, 100) { AddControl(ControlKind::Button, 10, "A", 0, 0, 50, 20); }
        bool OnCommand(int id) override
        {
            clicked = id;
            return true;
        }
    } tool;
    tool.Create(nullptr);
    InputScript s;
    std::string error;
    // Each line is a frame number, a verb and its arguments. At frame 2 click control 10 of window
    // 600 and queue OK for dialog 500 with 64 typed into 1001; at frame 3 close window 600.
    ASSERT_TRUE(s.Parse("2 control 600 10\n2 dialog 500 ok 1001=64\n3 close 600\n", "s.txt", error)) << error;
    // Frame 2 is run twice: the hidden window ignores the first click, and the shown one takes the
    // second.
    s.RunBeforeFrame(2);
    EXPECT_EQ(tool.clicked, 0); // a hidden window takes no clicks
    tool.ShowWindow(SW_SHOWNA);
    s.RunBeforeFrame(2);
    EXPECT_EQ(tool.clicked, 10);
    RangeDialog dialog;
    // The answer queued by the script's dialog line is the one this DoModal uses.
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.value, 64);
    // The close at frame 3 hides window 600.
    s.RunBeforeFrame(3);
    EXPECT_FALSE(tool.IsWindowVisible());
}

// A dialog as a window of its own: a person's click at the button's pixels reaches
// its handler through ImGui, and the snapshot shows the dialog.
TEST_F(UiTest, WindowModeTakesAClickThroughImGuiAndSnapshotsTheDialog)
{
    TempDir dir;
    struct Ask : Dialog
    {
        Ask() : Dialog(700, "Ask", 240, 120)
        {
            AddControl(ControlKind::Static, 0, "Go on?", 10, 10, 100, 20);
            AddControl(ControlKind::Button, 33, "Yes", 20, 60, 100, 30);
        }
        bool OnCommand(int id) override
        {
            if (id == 33)
                EndDialog(id);
            return Dialog::OnCommand(id);
        }
    };
    // At frame 2 a left click at (70, 75), inside the Yes button spanning x 20..120 and y 60..90.
    dir.Write("s.txt", "2 click left 70 75\n");
    setenv("VAREK_INPUT_SCRIPT", "s.txt", 1);
    // Snapshots are written into dir.path; the first one is snapshot00001.bmp.
    setenv("VAREK_SNAPSHOTS", "1", 1);
    Ask ask;
    // The result is the value passed to EndDialog, here the button id 33.
    const int result = RunDialogWindow(ask, dir.path);
    unsetenv("VAREK_INPUT_SCRIPT");
    unsetenv("VAREK_SNAPSHOTS");
    EXPECT_EQ(result, 33);
    std::ifstream in(dir.path / "snapshot00001.bmp", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Bitmap shot;
    std::string error;
    ASSERT_TRUE(DecodeBmp(bytes, shot, error)) << error;
    // The snapshot has the dialog's size of 240 by 120.
    EXPECT_EQ(shot.width, 240);
    EXPECT_EQ(shot.height, 120);
    // The button's face differs from the window behind it.
    EXPECT_NE(shot.pixels[size_t(75) * 240 + 25], shot.pixels[size_t(110) * 240 + 200]);

    // Nobody clicks: the window ends with Cancel once the script has run out.
    dir.Write("s.txt", "1 move 5 5\n");
    setenv("VAREK_INPUT_SCRIPT", "s.txt", 1);
    Ask idle;
    // The script only moves the mouse, so the window ends with IDCANCEL.
    EXPECT_EQ(RunDialogWindow(idle, dir.path), IDCANCEL);
    unsetenv("VAREK_INPUT_SCRIPT");
}

// A picture (an area the dialog paints itself) hands the mouse to the dialog's handlers
// in client coordinates: a press keeps the mouse while the button is held, so the drag
// that leaves the picture still moves and ends there; a double click and the right button
// have their own handlers; a button beside it keeps its click.
TEST_F(UiTest, APicturePassesPressesMovesAndReleasesToTheDialogAndHoldsTheMouseDuringADrag)
{
    TempDir dir;
    struct Painted : Dialog
    {
        std::vector<std::string> seen;
        Painted() : Dialog(702, "Painted", 240, 120)
        {
            // The picture spans x 40..140 and y 20..80 and is filled with one solid colour.
            Control& view = AddControl(ControlKind::Picture, 7, "", 40, 20, 100, 60);
            view.picture = std::make_shared<Bitmap>();
            view.picture->width = 100;
            view.picture->height = 60;
            view.picture->pixels.assign(100 * 60, 0xFF336699u);
            AddControl(ControlKind::Button, 33, "Done", 160, 90, 70, 24);
        }
        void Note(const char* what, int x, int y)
        {
            seen.push_back(what + (" " + std::to_string(x)) + " " + std::to_string(y));
        }
        void OnLButtonDown(int x, int y) override { Note("down", x, y); }
        void OnLButtonUp(int x, int y) override { Note("up", x, y); }
        void OnLButtonDblClk(int x, int y) override { Note("double", x, y); }
        void OnRButtonDown(int x, int y) override { Note("right", x, y); }
        void OnMouseMove(int x, int y) override { Note("move", x, y); }
        bool OnCommand(int id) override
        {
            if (id == 33)
                EndDialog(id);
            return Dialog::OnCommand(id);
        }
    };
    // Frames 2 to 4 press inside the picture, then move and release outside it; frame 5 moves
    // outside with no button held. Frame 6 double-clicks and frame 8 right-clicks inside the
    // picture. Frame 10 clicks the Done button, which spans x 160..230 and y 90..114.
    dir.Write("s.txt", "2 down left 50 30\n"
                       "3 move 200 100      # off the picture, the button still held\n"
                       "4 up left 200 100\n"
                       "5 move 220 70       # off the picture, no button: nothing\n"
                       "6 dblclick left 60 40\n"
                       "8 click right 70 45\n"
                       "10 click left 190 100\n");
    setenv("VAREK_INPUT_SCRIPT", "s.txt", 1);
    Painted painted;
    const int result = RunDialogWindow(painted, dir.path);
    unsetenv("VAREK_INPUT_SCRIPT");
    EXPECT_EQ(result, 33);
    // Each press is preceded by a move to its point. The move and release at (200, 100) arrive
    // because the held button keeps the mouse, while the move at (220, 70) does not. The double
    // click arrives as move, double and up, with no separate down. The click on Done adds no
    // picture events.
    const std::vector<std::string> expected = {"move 50 30", "down 50 30", "move 200 100",
                                               "up 200 100", "move 60 40", "double 60 40",
                                               "up 60 40",   "move 70 45", "right 70 45"};
    EXPECT_EQ(painted.seen, expected);
}

// A tree in a window of its own: a click on a row's pixels reaches the tree
// through ImGui's input, which selects the row by mouse on the release.
TEST_F(UiTest, ATreeRowClickedThroughImGuiBecomesTheCaretByMouse)
{
    TempDir dir;
    struct Trees : Dialog
    {
        TreeCtrl tree;
        HTREEITEM rows[3] = {};
        TreeAction action = TreeAction::Unknown;
        Trees() : Dialog(701, "Trees", 240, 120)
        {
            // The tree fills the whole dialog.
            AddTree(5, tree, 0, 0, 240, 120);
            for (int i = 0; i < 3; ++i)
                rows[i] = tree.InsertItem("row " + std::to_string(i));
            // The first selection change ends the dialog, returning the item handle and recording
            // how it was chosen.
            tree.notify = [this](const TreeNotify& n) {
                if (n.code == TreeCode::SelChanged) {
                    action = n.action;
                    EndDialog(int(n.item));
                }
            };
        }
    };
    // Row 1 spans y 20..39; its label starts after the first indent.
    dir.Write("s.txt", "2 click left 40 30\n");
    setenv("VAREK_INPUT_SCRIPT", "s.txt", 1);
    Trees trees;
    const int result = RunDialogWindow(trees, dir.path);
    unsetenv("VAREK_INPUT_SCRIPT");
    // The click landed on the second row.
    EXPECT_EQ(result, int(trees.rows[1]));
    EXPECT_EQ(trees.action, TreeAction::ByMouse);
    EXPECT_EQ(trees.tree.GetSelectedItem(), trees.rows[1]);
}

TEST_F(UiTest, TheTreeVerbPressesItemsByTheirLabelPath)
{
    RegisterScriptVerbs();
    struct Bad
    {
        const char* text;
        const char* error;
    } bad[] = {
        {"1 tree 600 select\n",
         "s.txt(1): tree needs a window (dialog resource) id, an action (select, "
         "rclick, dblclick or drag) and an "
         "item path (texts separated by \\; drag: SOURCE -> TARGET; rclick without a path: "
         "below the items)"},
        {"1 tree 600 poke Houses\n",
         "s.txt(1): tree needs a window (dialog resource) id, an action (select, "
         "rclick, dblclick or drag) and an "
         "item path (texts separated by \\; drag: SOURCE -> TARGET; rclick without a path: "
         "below the items)"},
        {"1 tree 600 drag Houses\n",
         "s.txt(1): tree needs a window (dialog resource) id, an action (select, "
         "rclick, dblclick or drag) and an "
         "item path (texts separated by \\; drag: SOURCE -> TARGET; rclick without a path: "
         "below the items)"},
    };
    for (const Bad& b : bad) {
        InputScript s;
        std::string error;
        EXPECT_FALSE(s.Parse(b.text, "s.txt", error));
        EXPECT_EQ(error, b.error);
    }

    struct Trees : Dialog
    {
        TreeCtrl tree;
        HTREEITEM houses = 0, house = 0, street = 0;
        std::vector<std::pair<TreeCode, HTREEITEM>> seen;
        Trees() : Dialog(600, "Trees", 240, 200)
        {
            AddTree(5, tree, 0, 0, 240, 200);
            houses = tree.InsertItem("Houses");
            house = tree.InsertItem("Haus A", houses);
            street = tree.InsertItem("Street");
            // Only double clicks, right clicks and drag starts are recorded; selection is read
            // from the tree itself.
            tree.notify = [this](const TreeNotify& n) {
                if (n.code == TreeCode::DblClk || n.code == TreeCode::RClick || n.code == TreeCode::BeginDrag)
                    seen.emplace_back(n.code, n.item);
            };
        }
    } trees;
    trees.Create(nullptr);
    trees.ShowWindow(SW_SHOWNA);
    InputScript s;
    std::string error;
    ASSERT_TRUE(s.Parse("1 tree 600 select Houses\\Haus A\n"
                        "2 tree 600 dblclick Street\n"
                        "3 tree 600 rclick Houses\n"
                        "4 tree 600 select Houses\\Nothing\n"
                        "5 tree 600 drag Street -> Houses\\Haus A\n",
                        "s.txt", error))
        << error;
    s.RunBeforeFrame(1);
    // Selecting "Haus A" must reach it under the closed "Houses" branch.
    EXPECT_EQ(trees.tree.GetSelectedItem(), trees.house) << "the branch opened to reach it";
    s.RunBeforeFrame(2);
    s.RunBeforeFrame(3);
    const HTREEITEM caret = trees.tree.GetSelectedItem();
    s.RunBeforeFrame(4);
    // A path that matches no item leaves the selection where it was.
    EXPECT_EQ(trees.tree.GetSelectedItem(), caret) << "a missing item is no click";
    s.RunBeforeFrame(5);
    const std::vector<std::pair<TreeCode, HTREEITEM>> expected = {{TreeCode::DblClk, trees.street},
                                                                  {TreeCode::RClick, trees.houses},
                                                                  {TreeCode::BeginDrag, trees.street}};
    // The select at frame 1 and the failed select at frame 4 add nothing; the drag reports
    // BeginDrag on its source, Street.
    EXPECT_EQ(trees.seen, expected);
}

} // namespace

// A drop-down list without lines is drawn as a field: a click there makes the field the active
// widget. When the dialog then fills the list (here on what is typed) while the field is still
// active, the list is drawn
// under the same identity and must not take the field's activation for a press of its own (the
// editor stopped at the next frame).
TEST_F(UiTest, ADropDownListFilledWhileItsEmptyFieldIsActiveOpensOnTheNextClick)
{
    TempDir dir;
    struct Fill : Dialog
    {
        enum
        {
            kList = 41
        };
        int chosen = -1;
        Fill() : Dialog(702, "Fill", 240, 160)
        {
            // notifyChange makes typing in the field send OnCommand with kList.
            AddControl(ControlKind::ComboBox, kList, "", 20, 20, 150, 22).notifyChange = true;
            AddControl(ControlKind::Button, IDOK, "OK", 20, 110, 80, 30);
        }
        bool OnCommand(int id) override
        {
            Control* list = GetDlgItem(kList);
            // The first command, sent while the list is empty, fills it with two lines; later
            // commands record the selected line.
            if (id == kList && list->list.empty())
                list->list = {"Alpha", "Beta"};
            else if (id == kList)
                chosen = list->selection;
            return Dialog::OnCommand(id);
        }
    };
    // Frame 2 clicks the empty field (x 20..170, y 20..42) and frame 5 types x, which fills the
    // list. Frame 30 clicks the field again to open the list, frame 34 clicks below the field to
    // pick a line, and frame 38 clicks OK (y 110..140).
    dir.Write("s.txt", "2 click left 60 31\n"
                       "5 char x\n"
                       "30 click left 60 31\n"
                       "34 click left 60 60\n"
                       "38 click left 60 125\n");
    setenv("VAREK_INPUT_SCRIPT", "s.txt", 1);
    setenv("VAREK_FIXED_STEP", "1", 1);
    Fill fill;
    const int result = RunDialogWindow(fill, dir.path);
    unsetenv("VAREK_INPUT_SCRIPT");
    unsetenv("VAREK_FIXED_STEP");
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(fill.GetDlgItem(Fill::kList)->list.size(), 2u);
    // A chosen index of 0 or more shows the click at frame 34 picked a line from the opened list.
    EXPECT_GE(fill.chosen, 0);
}
