// Input scripts: the one parser of the format, its verb table, and the input it
// queues arriving as the window messages and mouse-device state real input gives.
#include "platform/input/Mouse.h"
#include "platform/win/InputScript.h"
#include "platform/win/Window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace platform;

namespace {

// The off-screen video driver: no pointer of a shared display adds moves of its own.
const bool kOffscreen = [] { return setenv("SDL_VIDEODRIVER", "offscreen", 1) == 0; }();

// Each bad line must fail the parse with "file(line): reason", where the line count includes
// comment and blank lines. Frame numbers with a sign, trailing letters or too many digits are
// refused. The wheel bound is 273 because 273 notches of 120 make 32760, which fits the signed
// 16-bit wheel delta, while 274 notches would not.
TEST(InputScript, BadLinesNameTheFileAndLine)
{
    struct Case
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"5 jump\n", "s.txt(1): unknown verb 'jump'"},
        {"# first a comment\n\nfive key A press\n", "s.txt(3): 'five' is no frame number"},
        {"-1 wheel 1\n", "s.txt(1): '-1' is no frame number"},
        {"4x wheel 1\n", "s.txt(1): '4x' is no frame number"},
        {"99999999999 wheel 1\n", "s.txt(1): '99999999999' is no frame number"},
        {"3\n", "s.txt(1): a verb is missing after the frame number"},
        {"3 key NOSUCH press\n", "s.txt(1): unknown key 'NOSUCH'"},
        {"3 key 0x100 press\n", "s.txt(1): unknown key '0x100'"},
        {"3 key A hold\n", "s.txt(1): 'hold': down, up or press expected"},
        {"3 key A\n", "s.txt(1): key NAME|CODE down|up|press expected"},
        {"1 wheel 1\r\n3 wheel 0\n",
         "s.txt(2): wheel STEPS expected: a whole number of notches from -273 to 273, "
         "not 0"},
        {"3 wheel up\n", "s.txt(1): wheel STEPS expected: a whole number of notches from -273 to 273, not 0"},
        {"3 move 10\n", "s.txt(1): two numbers X Y expected"},
        {"3 move 10 y\n", "s.txt(1): 'y' is no Y position"},
        {"3 click left 1 2 3\n", "s.txt(1): two numbers X Y expected"},
        {"3 click top 1 2\n", "s.txt(1): 'top': left, right or middle expected"},
        {"3 char\n", "s.txt(1): char needs a text"},
        {"3 drop\n", "s.txt(1): drop FILE expected"},
    };
    for (const Case& c : cases) {
        InputScript script;
        std::string error;
        // Parse takes the text itself; the name is used only to place errors.
        EXPECT_FALSE(script.Parse(c.text, "s.txt", error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        // A failed parse keeps no steps, even in the wheel case whose first line is valid.
        EXPECT_EQ(script.Size(), 0u);
    }

    InputScript script;
    std::string error;
    // A letter of any script is typed as the system gives it (a file name "Sz\xC5\x91l\xC5\x91").
    EXPECT_TRUE(script.Parse("3 char a\xE4\xB8\xAD\n", "s.txt", error)) << error;
    // Multibyte text makes one step like any other line; bytes above 0x7F are not refused.
    EXPECT_EQ(script.Size(), 1u);
    // A file that cannot be read is reported with its path alone and no line number.
    EXPECT_FALSE(script.Load("/nonexistent/varek/script.txt", error));
    EXPECT_EQ(error, "/nonexistent/varek/script.txt: the input script cannot be read");
}

// ScriptKeyCode matches names in any case and accepts an optional vk_ prefix, decimal codes and 0x
// hexadecimal codes. It returns -1 for anything it does not know, including an empty word, a bare
// 0x and codes without a key.
TEST(InputScript, KeyNamesAndCodes)
{
    struct Case
    {
        const char* word;
        int vk;
    } cases[] = {
        {"a", 'A'},        {"Z", 'Z'},           {"7", '7'},
        {"F5", VK_F1 + 4}, {"f12", VK_F12},      {"vk_return", 0x0D},
        {"ENTER", 0x0D},   {"Esc", VK_ESCAPE},   {"0x1B", 0x1B},
        {"27", 27},        {"NUMPAD4", 0x64},    {"ctrl", VK_CONTROL},
        {"ALT", VK_MENU},  {"pageup", VK_PRIOR}, {"OEM_PLUS", VK_OEM_PLUS},
        {"F13", -1},       {"0x07", -1},         {"A1", -1},
        {"", -1},          {"0x", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScriptKeyCode(c.word), c.vk) << c.word;
}

TEST(InputScript, StepsRunAtTheirFrameInFileOrderAndVerbsPlugIn)
{
    std::vector<std::string> ran;
    // A registered verb is matched in any case: it is registered as Note and used as note and
    // NOTE. Its function fills the step and returns an empty string on success, or a reason that
    // Parse reports with the file and line.
    RegisterScriptVerb("Note", [&ran](const ScriptArgs& a, ScriptStep& step) -> std::string {
        if (a.words.empty())
            return "note WORDS expected";
        // Steps marked afterFrame run from RunAfterFrame instead of RunBeforeFrame, so within a
        // frame the plain steps run first, whatever their order in the file.
        step.afterFrame = a.words[0] == "after";
        // The run function copies the text and the frame, and step.frame is already set when the
        // verb is called.
        step.run = [&ran, text = a.text, frame = step.frame] {
            ran.push_back(std::to_string(frame) + " " + text);
        };
        return {};
    });
    InputScript script;
    std::string error;
    // A # begins a comment only after whitespace and outside quotes, so words#kept and the quoted
    // #2 keep theirs. Leading spaces before the frame are skipped. A verb gets the rest of the
    // line with its inner spacing kept and the spaces before a comment dropped.
    ASSERT_TRUE(script.Parse("# a comment line\n"
                             "7 note after seven   # the rest is a comment\n"
                             "  2 NOTE two  words#kept\n"
                             "3 note \"AttackPoint #2\"   # a line's text in quotes keeps its #\n"
                             "7 note seven\n"
                             "\n"
                             "2 note after two\n",
                             "s.txt", error))
        << error;
    // Comment and blank lines make no steps, so five of the seven lines count. LastFrame is the
    // highest frame, 7, whatever the file order.
    EXPECT_EQ(script.Size(), 5u);
    EXPECT_EQ(script.LastFrame(), 7);
    // The loop runs past the last step. RunBeforeFrame answers true only on frames 2, 3 and 7,
    // which hold steps.
    for (int frame = 0; frame < 9; ++frame) {
        const bool before = script.RunBeforeFrame(frame);
        EXPECT_EQ(before, frame == 2 || frame == 3 || frame == 7) << frame;
        script.RunAfterFrame(frame);
    }
    // Frame 7's after-line comes first in the file but runs after frame 7's plain line, because
    // before-steps precede after-steps within one frame.
    EXPECT_EQ(ran, (std::vector<std::string>{"2 two  words#kept", "2 after two", "3 \"AttackPoint #2\"",
                                             "7 seven", "7 after seven"}));
    // The verbs that take the rest of the line as a text take it without its quotes.
    EXPECT_EQ(ScriptText("\"AttackPoint #2\""), "AttackPoint #2");
    EXPECT_EQ(ScriptText("\" padded \""), " padded ");
    EXPECT_EQ(ScriptText("plain"), "plain");
    // Quotes are stripped only when the text both starts and ends with one; a lone opening quote
    // stays.
    EXPECT_EQ(ScriptText("\"half"), "\"half");

    // A verb's own reason is reported with the place.
    EXPECT_FALSE(script.Parse("1 note\n", "s.txt", error));
    EXPECT_EQ(error, "s.txt(1): note WORDS expected");
}

// Records every message the window gets except painting, sizing, activation and focus, which the
// window system sends on its own. The list then holds only the queued input, in arrival order.
class ScriptRecordingWindow : public Window
{
public:
    std::vector<Message> got;
    LRESULT WindowProc(const Message& msg) override
    {
        if (msg.message != WM_PAINT && msg.message != WM_SIZE && msg.message != WM_ACTIVATE &&
            msg.message != WM_ACTIVATEAPP && msg.message != WM_SETFOCUS && msg.message != WM_KILLFOCUS)
            got.push_back(msg);
        // Recording does not change handling: each message still reaches the default procedure.
        return DefWindowProc(msg);
    }
};

TEST(InputScript, QueuedInputArrivesAsTheMessagesAndMouseStateOfRealInput)
{
    ASSERT_TRUE(kOffscreen);
    ScriptRecordingWindow window;
    WindowDesc desc;
    desc.title = "script";
    desc.width = 320;
    desc.height = 240;
    ASSERT_TRUE(window.Create(desc));
    // The picture is twice the window: scripts speak in the picture's pixels.
    window.SetLogicalClientSize(640, 480);
    // Creation messages are pumped before the clear, so only the script's input is recorded.
    PumpMessages();
    MouseDevice mouse;
    ASSERT_EQ(mouse.Create(), DI_OK);
    ASSERT_EQ(mouse.SetCooperativeLevel(&window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
    // GetDeviceState below reads the acquired device.
    ASSERT_EQ(mouse.Acquire(), DI_OK);
    window.got.clear();

    // The process id in the name keeps two runs at once from sharing one file.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("varek_script_" + std::to_string(::getpid()) + ".txt");
    // Frame 0 holds a key, text, a move, a click and a held right button. Frame 1 releases that
    // button, double-clicks, turns the wheel and holds shift. Frame 2 drops a file whose name has
    // a space.
    std::ofstream(file) << "0 key F5 press\n"
                           "0 char \xC3\xA4\xE2\x82\xAC x\n" // a-umlaut, euro sign, space, x
                           "0 move 100 80\n"
                           "0 click left 100 80\n"
                           "0 down right 300 200\n"
                           "1 up right 300 200\n"
                           "1 dblclick middle 40 20\n"
                           "1 wheel 3\n"
                           "1 key shift down\n"
                           "2 drop models/Crate One.tmf\n";
    InputScript script;
    std::string error;
    ASSERT_TRUE(script.Load(file.string(), error)) << error;
    // Load keeps the steps in memory, so the file can go before any step runs.
    std::filesystem::remove(file);

    // Queued input reaches the window only when messages are pumped, so each RunBeforeFrame is
    // followed by PumpMessages.
    ASSERT_TRUE(script.RunBeforeFrame(0));
    PumpMessages();
    struct Expect
    {
        uint32_t message;
        uintptr_t wParam; // key or character; for mouse messages the client point
        int x = -1, y = -1;
    };
    // For mouse messages the lambda compares the point in lParam and not wParam; for keys and
    // characters it compares wParam. An ASSERT_EQ inside a lambda leaves only the lambda, so a
    // size mismatch skips the element loop.
    auto check = [&](const std::vector<Expect>& want) {
        ASSERT_EQ(window.got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(window.got[i].message, want[i].message);
            if (want[i].x >= 0) {
                EXPECT_EQ(GET_X_LPARAM(window.got[i].lParam), want[i].x);
                EXPECT_EQ(GET_Y_LPARAM(window.got[i].lParam), want[i].y);
            } else {
                EXPECT_EQ(window.got[i].wParam, want[i].wParam);
            }
        }
    };
    // A key press gives a down and then an up. Each character of the text, the multibyte ones and
    // the space included, gives one WM_CHAR. No WM_MOUSEMOVE comes when the point is unchanged, so
    // the click at 100,80 adds none, while the down at 300,200 brings its own move first.
    check({{WM_KEYDOWN, WPARAM(VK_F1 + 4)},
           {WM_KEYUP, WPARAM(VK_F1 + 4)},
           {WM_CHAR, 0xE4},
           {WM_CHAR, 0x80},
           {WM_CHAR, ' '},
           {WM_CHAR, 'x'},
           {WM_MOUSEMOVE, 0, 100, 80},
           {WM_LBUTTONDOWN, 0, 100, 80},
           {WM_LBUTTONUP, 0, 100, 80},
           {WM_MOUSEMOVE, 0, 300, 200},
           {WM_RBUTTONDOWN, 0, 300, 200}});
    // As with real input, the left button's down message already carries MK_LBUTTON in wParam,
    // which check skips for mouse messages.
    EXPECT_EQ(window.got[7].wParam & MK_LBUTTON, MK_LBUTTON);
    // A negative GetKeyState means the high bit is set, that is, the button is down.
    EXPECT_LT(GetKeyState(VK_RBUTTON), 0) << "the right button is held into the next frame";
    // The cursor is where the script put it.
    POINT cursor, expected{300, 200};
    ASSERT_TRUE(GetCursorPos(cursor));
    ASSERT_TRUE(window.ClientToScreen(expected));
    EXPECT_EQ(cursor.x, expected.x);
    EXPECT_EQ(cursor.y, expected.y);
    // The mouse device moved by the window's pixels, and saw the buttons.
    DIMOUSESTATE state;
    ASSERT_EQ(mouse.GetDeviceState(state), DI_OK);
    // Device motion is in window pixels: the script's 300,200 halves to the 150,100 seen here.
    EXPECT_EQ(state.lX, 150);
    EXPECT_EQ(state.lY, 100);
    // The left button went down and up within the frame, so it reads released, while the held
    // right button reads 0x80.
    EXPECT_EQ(state.rgbButtons[0], 0);
    EXPECT_EQ(state.rgbButtons[1], 0x80);

    window.got.clear();
    ASSERT_TRUE(script.RunBeforeFrame(1));
    PumpMessages();
    // The release at an unchanged point needs no move. A double click comes as real input gives
    // it: down, up, then DBLCLK in place of the second down, and up.
    check({{WM_RBUTTONUP, 0, 300, 200},
           {WM_MOUSEMOVE, 0, 40, 20},
           {WM_MBUTTONDOWN, 0, 40, 20},
           {WM_MBUTTONUP, 0, 40, 20},
           {WM_MBUTTONDBLCLK, 0, 40, 20},
           {WM_MBUTTONUP, 0, 40, 20},
           {WM_MOUSEWHEEL, MAKELONG(0, 360)},
           {WM_KEYDOWN, WPARAM(VK_SHIFT)}});
    // Three notches of 120 make 360 in the high word. The low word, which holds the keys that are
    // down, is 0 because shift goes down only after the wheel.
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(window.got[6].wParam), 360);
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    ASSERT_EQ(mouse.GetDeviceState(state), DI_OK);
    // Frame 1's move from 300,200 to 40,20 is -260,-180 in script pixels, halved to -130,-90. lZ
    // adds up the wheel in the same units, 360.
    EXPECT_EQ(state.lX, -130);
    EXPECT_EQ(state.lY, -90);
    EXPECT_EQ(state.lZ, 360);
    EXPECT_EQ(state.rgbButtons[1], 0);

    // A dropped file arrives as the window system's drop, its path taken from the folder the run
    // started in.
    window.got.clear();
    // The window must accept dropped files before the drop step runs.
    window.DragAcceptFiles(true);
    ASSERT_TRUE(script.RunBeforeFrame(2));
    PumpMessages();
    ASSERT_EQ(window.got.size(), 1u);
    EXPECT_EQ(window.got[0].message, WM_DROPFILES);
    // The relative path is joined to the current folder, and the space is kept because the rest of
    // the line is one path.
    EXPECT_EQ(window.got[0].files,
              std::vector<std::string>{(std::filesystem::current_path() / "models/Crate One.tmf").string()});
    mouse.Release();
}

} // namespace
