/*
 * Tests a Windows-style window layer built on SDL: SDL events pushed onto the queue must come out
 * as Win32-style messages. Each message reaches a recording window whose WindowProc keeps them for
 * checking. Each fixture test pushes SDL events addressed to its window's SDL id, then calls
 * DeliverPushed. DeliverPushed posts an end marker and pumps, so only messages queued ahead of the
 * marker are recorded. Other tests cover capture, logical client scaling, drag-and-drop, cursor
 * show counts, cross-thread posting while windows come and go, and the Application run loop with
 * its idle, init and exit calls.
 */
#include "platform/win/NativeWindow.h"
#include "platform/win/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace platform;

namespace {

// Posted behind a test's own events: what the window system itself sends (a
// pointer entering the new window, focus, exposure) may come at any time, but
// never ahead of events that were queued before this marker.
constexpr uint32_t kEndOfPushed = WM_USER + 0x7F0;

// Records messages until the end marker arrives. After the marker, messages go straight to the
// default procedure and only paints are counted, so late window-system traffic cannot disturb the
// recorded sequence.
class RecordingWindow : public Window
{
public:
    std::vector<Message> got;
    // When false, WM_CLOSE returns 0 without reaching the default procedure, so the window stays
    // open.
    bool closeDestroys = true;
    bool sealed = false; // the marker came: later messages are the window system's
    // Incremented by the bool comparison, so it grows by one for each WM_PAINT after the marker.
    int latePaints = 0;  // paints after the marker

    LRESULT WindowProc(const Message& msg) override
    {
        if (msg.message == kEndOfPushed) {
            sealed = true;
            return 0;
        }
        // Sealed messages still go to the default procedure, so the window keeps behaving
        // normally; they are just not recorded.
        if (sealed) {
            latePaints += msg.message == WM_PAINT;
            return DefWindowProc(msg);
        }
        got.push_back(msg);
        if (msg.message == WM_CLOSE && !closeDestroys)
            return 0;
        return DefWindowProc(msg);
    }
    // Lists recorded message ids without the ones the window system sends on its own (paint,
    // activation, size, capture and focus changes), plus an optional extra id to skip. This lets
    // tests compare exact sequences.
    std::vector<uint32_t> Ids(uint32_t except = 0) const
    {
        std::vector<uint32_t> ids;
        for (const Message& m : got)
            if (m.message != except && m.message != WM_PAINT && m.message != WM_ACTIVATE &&
                m.message != WM_ACTIVATEAPP && m.message != WM_SIZE && m.message != WM_CAPTURECHANGED &&
                m.message != WM_SETFOCUS && m.message != WM_KILLFOCUS)
                ids.push_back(m.message);
        return ids;
    }
};

class WindowTest : public ::testing::Test
{
protected:
    // The title's single byte 0xE4 is later checked both as stored and as the UTF-8 title SDL
    // receives.
    void SetUp() override
    {
        WindowDesc desc;
        desc.title = "Test \xE4"; // Windows-1252 a-umlaut
        desc.width = 320;
        desc.height = 240;
        ASSERT_TRUE(window.Create(desc));
        // Pushed events are addressed by this SDL window id; an event naming another id would not
        // reach the window.
        id = SDL_GetWindowID(NativeWindow(&window));
        // Creation messages are pumped and then discarded, so each test starts with an empty
        // record.
        PumpMessages();
        window.got.clear();
    }

    // Delivers the events the test pushed, and only those: whatever the window
    // system adds while they are delivered is left out, however late it comes.
    void DeliverPushed()
    {
        // Reset, so the assertion below proves this marker, not an earlier one, was seen.
        window.sealed = false;
        ASSERT_TRUE(window.PostMessage(kEndOfPushed));
        PumpMessages();
        // A pushed close may destroy the window before the marker arrives; that case is accepted.
        ASSERT_TRUE(!window.IsWindow() || window.sealed);
    }

    void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); }
    void Key(uint32_t type, SDL_Keycode sym, SDL_Scancode sc, uint16_t mod = 0)
    {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = id;
        // The SDL state must agree with the type, because the key-down/up lParam bits are checked
        // from it.
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = sc;
        e.key.keysym.mod = mod;
        Push(e);
    }
    void Text(const char* utf8)
    {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = id;
        // Copies at most the size of SDL's fixed text buffer and keeps it terminated.
        SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
        Push(e);
    }
    void Button(uint32_t type, uint8_t button, uint8_t clicks, int x, int y)
    {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = id;
        e.button.button = button;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        // A clicks value of 2 on a press is what produces a double-click message.
        e.button.clicks = clicks;
        e.button.x = x;
        e.button.y = y;
        Push(e);
    }
    void Wheel(int y, uint32_t direction = SDL_MOUSEWHEEL_NORMAL)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = id;
        e.wheel.y = y;
        // With SDL_MOUSEWHEEL_FLIPPED the sign reverses, so Wheel(2, flipped) is expected to give
        // -240.
        e.wheel.direction = direction;
        Push(e);
    }
    void WindowEvent(uint8_t event, int d1 = 0, int d2 = 0)
    {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = id;
        e.window.event = event;
        e.window.data1 = d1;
        e.window.data2 = d2;
        Push(e);
    }

    RecordingWindow window;
    uint32_t id = 0;
};

TEST_F(WindowTest, KeyPressGivesDownCharacterUp)
{
    Key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A);
    Text("a");
    Key(SDL_KEYUP, SDLK_a, SDL_SCANCODE_A);
    DeliverPushed();
    // One pushed key-down, text and key-up must give exactly one message each, in that order.
    ASSERT_EQ(window.Ids(), (std::vector<uint32_t>{WM_KEYDOWN, WM_CHAR, WM_KEYUP}));
    // Key messages carry the virtual key, which for letters is the upper-case code; WM_CHAR
    // carries the typed character.
    EXPECT_EQ(window.got[0].wParam, WPARAM('A'));
    EXPECT_EQ(window.got[1].wParam, WPARAM('a'));
    EXPECT_EQ(window.got[2].wParam, WPARAM('A'));
    // Bits 30 (previous state) and 31 (transition) are both 0 on a first press and both 1 on
    // release, giving 0 and 3 after the shift.
    EXPECT_EQ(uintptr_t(window.got[0].lParam) >> 30, 0u) << "first press: not a repeat, key going down";
    EXPECT_EQ(uintptr_t(window.got[2].lParam) >> 30, 3u) << "release: was down, going up";
}

TEST_F(WindowTest, ControlCharactersAndWindows1252Text)
{
    struct Case
    {
        SDL_Keycode sym;
        SDL_Scancode sc;
        uint16_t mod;
        int vk;
        int ch;
    } cases[] = {
        {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0, VK_BACK, 8},
        {SDLK_TAB, SDL_SCANCODE_TAB, 0, VK_TAB, 9},
        {SDLK_RETURN, SDL_SCANCODE_RETURN, 0, VK_RETURN, 13},
        {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 0, VK_RETURN, 13},
        {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 0, VK_ESCAPE, 27},
        {SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL, 'C', 3},
    };
    for (const Case& c : cases) {
        window.got.clear();
        Key(SDL_KEYDOWN, c.sym, c.sc, c.mod);
        Key(SDL_KEYUP, c.sym, c.sc, c.mod);
        DeliverPushed();
        // Control keys have no SDL text event, yet each press must still produce a WM_CHAR. Ctrl+C
        // gives 3, and keypad Enter gives VK_RETURN with 13.
        ASSERT_EQ(window.Ids(), (std::vector<uint32_t>{WM_KEYDOWN, WM_CHAR, WM_KEYUP})) << c.vk;
        EXPECT_EQ(window.got[0].wParam, WPARAM(c.vk));
        EXPECT_EQ(window.got[1].wParam, WPARAM(c.ch));
    }

    window.got.clear();
    // Pushed as one UTF-8 text event, it must become one WM_CHAR per character.
    Text("\xC3\xA4\xE2\x82\xAC\xE4\xB8\xAD"); // a-umlaut, euro sign, a character without a byte
    DeliverPushed();
    ASSERT_EQ(window.got.size(), 3u);
    EXPECT_EQ(window.got[0].wParam, 0xE4u);
    EXPECT_EQ(window.got[1].wParam, 0x80u);
    // A character with no Windows-1252 byte becomes '?'.
    EXPECT_EQ(window.got[2].wParam, WPARAM('?'));
}

TEST_F(WindowTest, SystemKeysAndKeyState)
{
    Key(SDL_KEYDOWN, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT);
    Key(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
    DeliverPushed();
    // GetKeyState is negative while the key is down, even before the key-up events below are
    // pushed.
    EXPECT_LT(GetKeyState(VK_MENU), 0) << "Alt is down";
    Key(SDL_KEYUP, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
    Key(SDL_KEYUP, SDLK_LALT, SDL_SCANCODE_LALT, 0);
    Key(SDL_KEYDOWN, SDLK_F10, SDL_SCANCODE_F10);
    Key(SDL_KEYUP, SDLK_F10, SDL_SCANCODE_F10);
    DeliverPushed();
    // While Alt is held, every key gives WM_SYS* messages, the Alt release included. F10 alone
    // also counts as a system key.
    ASSERT_EQ(window.Ids(), (std::vector<uint32_t>{WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSKEYUP,
                                                   WM_SYSKEYDOWN, WM_SYSKEYUP}));
    EXPECT_EQ(window.got[2].wParam, WPARAM(VK_RETURN));
    // Bit 29 of lParam is the context code, set when Alt was down during the key.
    EXPECT_NE(uintptr_t(window.got[2].lParam) & (1u << 29), 0u) << "Alt context bit";
    EXPECT_EQ(window.got[4].wParam, WPARAM(VK_F10));
    EXPECT_GE(GetKeyState(VK_MENU), 0) << "Alt is up again";
}

TEST_F(WindowTest, DoubleClickIsItsOwnMessageAndCaptureFollowsTheCaller)
{
    Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 10, 20);
    Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, 10, 20);
    // The second press, with clicks = 2, becomes WM_LBUTTONDBLCLK; its release stays a plain
    // WM_LBUTTONUP.
    Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 2, 10, 20);
    Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 2, 10, 20);
    Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 5, 6);
    Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 1, 5, 6);
    Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 1, 5, 6);
    Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 1, 5, 6);
    DeliverPushed();
    // On a shared display the pointer may move over a new window by itself.
    std::erase_if(window.got, [](const Message& m) { return m.message == WM_MOUSEMOVE; });
    ASSERT_EQ(window.Ids(),
              (std::vector<uint32_t>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP,
                                     WM_RBUTTONDOWN, WM_RBUTTONUP, WM_MBUTTONDOWN, WM_MBUTTONUP}));
    EXPECT_EQ(GET_X_LPARAM(window.got[0].lParam), 10);
    EXPECT_EQ(GET_Y_LPARAM(window.got[0].lParam), 20);
    // MK_LBUTTON in wParam reflects the button state after the event: set on the press, clear on
    // the release.
    EXPECT_EQ(window.got[0].wParam & MK_LBUTTON, MK_LBUTTON);
    EXPECT_EQ(window.got[1].wParam & MK_LBUTTON, 0u);

    // SetCapture returns the previous capture holder, which is nobody here.
    EXPECT_EQ(window.SetCapture(), nullptr);
    EXPECT_EQ(GetCapture(), &window);
    // While captured, events naming no window still reach the capturing one.
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    // Window id 0 names no window; only capture routes it, with the coordinates unclipped even
    // though they lie outside the 320x240 client.
    e.motion.windowID = 0;
    e.motion.x = -5;
    e.motion.y = 300;
    window.got.clear();
    Push(e);
    DeliverPushed();
    // Keeps only the pushed move, recognised by its x of -5; moves the window system adds of its
    // own are dropped.
    std::erase_if(window.got,
                  [](const Message& m) { return m.message == WM_MOUSEMOVE && GET_X_LPARAM(m.lParam) != -5; });
    ASSERT_EQ(window.Ids(), (std::vector<uint32_t>{WM_MOUSEMOVE}));
    EXPECT_EQ(GET_Y_LPARAM(window.got[0].lParam), 300);
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(WindowTest, WheelNotchIs120)
{
    Wheel(1);
    Wheel(-1);
    Wheel(2, SDL_MOUSEWHEEL_FLIPPED);
    DeliverPushed();
    ASSERT_EQ(window.Ids(), (std::vector<uint32_t>{WM_MOUSEWHEEL, WM_MOUSEWHEEL, WM_MOUSEWHEEL}));
    // One notch is 120 units, so the results are 1 → 120, -1 → -120, and 2 flipped → -240.
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(window.got[0].wParam), 120);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(window.got[1].wParam), -120);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(window.got[2].wParam), -240);
}

TEST_F(WindowTest, LogicalClientSizeScalesMousePositionsAndTheClientSideOfConversions)
{
    int ww = 0, wh = 0;
    SDL_GetWindowSize(NativeWindow(&window), &ww, &wh);
    ASSERT_EQ(ww, 320);
    ASSERT_EQ(wh, 240);
    struct Case
    {
        int logicalW, logicalH;
        // Each row maps a point through a scale of logical size over 320x240, rounded toward minus
        // infinity. At 800x600 the scale is 2.5: x 3 → 7.5 → 7, y 7 → 17.5 → 17, -5 → -12.5 → -13.
        // At 160x120: 11 → 5, -5 → -2.5 → -3.
        int x, y;                 // window pixels, as the window system reports them
        int clientX, clientY;     // what the messages carry
        int capturedX, capturedY; // for a captured move to (-5, 300), outside the window
    } cases[] = {
        {0, 0, 10, 20, 10, 20, -5, 300},     // no logical size: unchanged
        {320, 240, 10, 20, 10, 20, -5, 300}, // the window's own size
        {640, 480, 10, 20, 20, 40, -10, 600},
        {800, 600, 3, 7, 7, 17, -13, 750}, // 2.5 times, rounded down, also left of the window
        {160, 120, 11, 5, 5, 2, -3, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.logicalW) + "x" + std::to_string(c.logicalH));
        // A logical size of 0x0 turns scaling off, and the client rectangle falls back to the real
        // 320x240.
        window.SetLogicalClientSize(c.logicalW, c.logicalH);
        RECT client;
        ASSERT_TRUE(window.GetClientRect(client));
        EXPECT_EQ(client.right, c.logicalW ? c.logicalW : 320);
        EXPECT_EQ(client.bottom, c.logicalH ? c.logicalH : 240);

        window.got.clear();
        Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, c.x, c.y);
        SDL_Event move{};
        move.type = SDL_MOUSEMOTION;
        move.motion.windowID = id;
        move.motion.x = c.x;
        move.motion.y = c.y;
        Push(move);
        Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, c.x, c.y);
        Wheel(1);
        DeliverPushed();
        ASSERT_EQ(window.Ids(),
                  (std::vector<uint32_t>{WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP, WM_MOUSEWHEEL}));
        // Only the button and move messages carry client coordinates; the wheel message, at index
        // 3, is checked separately.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(GET_X_LPARAM(window.got[i].lParam), c.clientX) << i;
            EXPECT_EQ(GET_Y_LPARAM(window.got[i].lParam), c.clientY) << i;
        }
        // The wheel's position is a screen position: back to the client it is the same point.
        POINT wheel{GET_X_LPARAM(window.got[3].lParam), GET_Y_LPARAM(window.got[3].lParam)};
        ASSERT_TRUE(window.ScreenToClient(wheel));
        EXPECT_EQ(wheel.x, c.clientX);
        EXPECT_EQ(wheel.y, c.clientY);

        // A screen point in the window's pixels reads as the client pixel the messages give.
        POINT origin;
        ASSERT_TRUE(window.ClientToScreen(origin));
        // A raw window pixel added to the screen origin must map back to the same scaled client
        // point the messages carried.
        POINT p{origin.x + c.x, origin.y + c.y};
        ASSERT_TRUE(window.ScreenToClient(p));
        EXPECT_EQ(p.x, c.clientX);
        EXPECT_EQ(p.y, c.clientY);

        // Captured moves use the same scaling outside the window; at 640x480, (-5, 300) becomes
        // (-10, 600).
        window.SetCapture();
        window.got.clear();
        move.motion.windowID = 0;
        move.motion.x = -5;
        move.motion.y = 300;
        Push(move);
        DeliverPushed();
        ReleaseCapture();
        ASSERT_EQ(window.Ids(), (std::vector<uint32_t>{WM_MOUSEMOVE}));
        EXPECT_EQ(GET_X_LPARAM(window.got[0].lParam), c.capturedX);
        EXPECT_EQ(GET_Y_LPARAM(window.got[0].lParam), c.capturedY);
    }
}

TEST_F(WindowTest, WarpingToAClientPointReadsItBackAndLeavingFullScreenDropsTheLogicalSize)
{
    // Putting the cursor at a saved client point and reading it again gives that
    // point wherever the window has at least as many pixels as the picture.
    for (int logical : {320, 200, 97}) {
        // Three-quarters height with integer division: 97 gives 72.
        window.SetLogicalClientSize(logical, logical * 3 / 4);
        for (int x : {0, 1, 2, 50, logical / 3, logical - 1}) {
            // Points run from the top-left corner to the last column, including the last row; for
            // 97 and x = 96, y = 72 - 1 - 48 = 23.
            POINT p{x, (logical * 3 / 4) - 1 - x / 2};
            POINT screen = p;
            ASSERT_TRUE(window.ClientToScreen(screen));
            ASSERT_TRUE(window.ScreenToClient(screen));
            EXPECT_EQ(screen.x, p.x) << logical << " " << x;
            EXPECT_EQ(screen.y, p.y) << logical << " " << x;
        }
    }
    window.SetLogicalClientSize(640, 480);
    POINT origin;
    ASSERT_TRUE(window.ClientToScreen(origin));
    // At 640x480 on a 320x240 window, each screen pixel holds two client pixels, so client (400,
    // 300) lies 200 and 150 screen pixels from the origin.
    POINT far{400, 300};
    ASSERT_TRUE(window.ClientToScreen(far));
    EXPECT_EQ(far.x - origin.x, 200);
    EXPECT_EQ(far.y - origin.y, 150);

    // Leaving full screen clears the logical size, so both the client rectangle and mouse
    // positions go back to real pixels.
    window.SetFullscreen(false);
    RECT client;
    ASSERT_TRUE(window.GetClientRect(client));
    EXPECT_EQ(client.right, 320);
    EXPECT_EQ(client.bottom, 240);
    window.got.clear();
    Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 10, 20);
    Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, 10, 20);
    DeliverPushed();
    ASSERT_EQ(window.Ids(), (std::vector<uint32_t>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
    EXPECT_EQ(GET_X_LPARAM(window.got[0].lParam), 10);
    EXPECT_EQ(GET_Y_LPARAM(window.got[0].lParam), 20);
}

TEST_F(WindowTest, SizeActivationPaintAndClose)
{
    WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 400, 300);
    WindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    WindowEvent(SDL_WINDOWEVENT_EXPOSED);
    DeliverPushed();
    std::vector<Message> sizes;
    for (const Message& m : window.got)
        if (m.message == WM_SIZE)
            sizes.push_back(m);
    ASSERT_EQ(sizes.size(), 2u);
    // A size change gives SIZE_RESTORED, with the width in the low word and the height in the high
    // word of lParam.
    EXPECT_EQ(sizes[0].wParam, SIZE_RESTORED);
    EXPECT_EQ(LOWORD(uintptr_t(sizes[0].lParam)), 400);
    EXPECT_EQ(HIWORD(uintptr_t(sizes[0].lParam)), 300);
    EXPECT_EQ(sizes[1].wParam, SIZE_MINIMIZED);
    // The exposure paints after the sizes. When the window system exposes the
    // window at the same time, the queue keeps only its later exposure, which
    // then comes behind the marker.
    // Up to five seconds: a loaded machine's window system can be that slow to expose.
    for (int i = 0; i < 500 && window.got.back().message != WM_PAINT && window.latePaints == 0; ++i) {
        SDL_Delay(10);
        PumpMessages();
    }
    EXPECT_TRUE(window.got.back().message == WM_PAINT || window.latePaints > 0);

    window.got.clear();
    // With system focus followed, focus events turn into activation messages.
    SetFollowSystemFocus(true);
    WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    DeliverPushed();
    // Lost then gained within one batch: deactivation comes first, but the application must not be
    // reported inactive.
    ASSERT_GE(window.got.size(), 2u);
    EXPECT_EQ(window.got[0].message, WM_ACTIVATE);
    EXPECT_EQ(LOWORD(window.got[0].wParam), WA_INACTIVE);
    // Focus moved within the program: the application stayed active.
    for (const Message& m : window.got)
        EXPECT_FALSE(m.message == WM_ACTIVATEAPP && m.wParam == 0);

    window.got.clear();
    WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    DeliverPushed();
    // A loss on its own gives exactly two messages, the second saying the application lost
    // activation.
    ASSERT_EQ(window.got.size(), 2u);
    EXPECT_EQ(window.got[1].message, WM_ACTIVATEAPP);
    EXPECT_EQ(window.got[1].wParam, 0u) << "focus went elsewhere: the application is inactive";

    // Without a person, other programs' windows taking the focus deactivate nothing.
    SetFollowSystemFocus(false);
    window.got.clear();
    WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    DeliverPushed();
    for (const Message& m : window.got)
        EXPECT_FALSE((m.message == WM_ACTIVATEAPP && m.wParam == 0) ||
                     (m.message == WM_ACTIVATE && LOWORD(m.wParam) == WA_INACTIVE));

    window.got.clear();
    window.closeDestroys = false;
    WindowEvent(SDL_WINDOWEVENT_CLOSE);
    DeliverPushed();
    // The refused close goes no further, so no WM_DESTROY follows.
    ASSERT_EQ(window.Ids(), (std::vector<uint32_t>{WM_CLOSE}));
    EXPECT_TRUE(window.IsWindow()) << "a handler may refuse to close";
    window.closeDestroys = true;
    WindowEvent(SDL_WINDOWEVENT_CLOSE);
    DeliverPushed();
    // The record was not cleared, so the first, refused close still leads the list.
    EXPECT_EQ(window.Ids(), (std::vector<uint32_t>{WM_CLOSE, WM_CLOSE, WM_DESTROY}));
    EXPECT_FALSE(window.IsWindow());
}

TEST_F(WindowTest, RealResizeReportsTheNewClientSize)
{
    SDL_SetWindowSize(NativeWindow(&window), 200, 150);
    bool seen = false;
    // A real resize goes through the window system; this waits up to 50 rounds of 20 ms for the
    // matching WM_SIZE.
    for (int i = 0; i < 50 && !seen; ++i) {
        WaitAndPumpMessages(20);
        for (const Message& m : window.got)
            if (m.message == WM_SIZE && LOWORD(uintptr_t(m.lParam)) == 200 &&
                HIWORD(uintptr_t(m.lParam)) == 150)
                seen = true;
    }
    EXPECT_TRUE(seen);
    RECT r;
    ASSERT_TRUE(window.GetClientRect(r));
    EXPECT_EQ(r.right, 200);
    EXPECT_EQ(r.bottom, 150);
}

TEST_F(WindowTest, DroppedFilesArriveTogetherOnlyWhenAccepted)
{
    // Builds a full drop sequence: begin, one file event per name with a heap copy of that name,
    // then complete.
    auto drop = [&](std::vector<const char*> names) {
        SDL_Event e{};
        e.type = SDL_DROPBEGIN;
        e.drop.windowID = id;
        Push(e);
        for (const char* n : names) {
            e.type = SDL_DROPFILE;
            e.drop.file = SDL_strdup(n);
            Push(e);
        }
        e.type = SDL_DROPCOMPLETE;
        e.drop.file = nullptr;
        Push(e);
        DeliverPushed();
    };
    drop({"/tmp/a.wld"});
    // With files not accepted, a drop yields no message at all.
    EXPECT_TRUE(window.Ids().empty());
    window.DragAcceptFiles(true);
    drop({"/tmp/one.wld", "/tmp/two.tmf", "/tmp/three.bmp"});
    // Accepted files arrive as one WM_DROPFILES holding every name, in drop order.
    ASSERT_EQ(window.Ids(), (std::vector<uint32_t>{WM_DROPFILES}));
    EXPECT_EQ(window.got[0].files,
              (std::vector<std::string>{"/tmp/one.wld", "/tmp/two.tmf", "/tmp/three.bmp"}));
}

TEST_F(WindowTest, PostedAndSentMessagesAndTitle)
{
    // The text is returned in the byte form it was set with, while SDL holds the UTF-8 conversion
    // checked next.
    EXPECT_EQ(window.GetWindowText(), "Test \xE4");
    EXPECT_STREQ(SDL_GetWindowTitle(NativeWindow(&window)), "Test \xC3\xA4");
    window.SendMessage(WM_USER + 1, 7, 8);
    // A sent message is handled inside the call, with no pumping.
    ASSERT_EQ(window.got.size(), 1u);
    EXPECT_TRUE(window.PostMessage(WM_MOUSEMOVE, 0, 0));
    EXPECT_EQ(window.got.size(), 1u) << "posted: not yet delivered";
    DeliverPushed();
    ASSERT_EQ(window.got.size(), 2u);
    EXPECT_EQ(window.got[1].message, WM_MOUSEMOVE);
}

TEST_F(WindowTest, PumpOneMessageTakesOnlyTheOldest)
{
    for (uint32_t m : {WM_USER + 1, WM_USER + 2, WM_USER + 3})
        ASSERT_TRUE(window.PostMessage(m));
    // The window system may slip in events of its own; still, each call hands
    // over at most one of ours, in the order posted.
    int calls = 0;
    // Capped at 100 calls, so a queue that never yields the three messages fails rather than
    // hangs.
    while (window.Ids().size() < 3 && calls < 100) {
        const size_t before = window.Ids().size();
        ASSERT_TRUE(PumpOneMessage());
        ++calls;
        // Each call may add at most one of the posted messages, proving it takes one queued item,
        // not all of them.
        ASSERT_LE(window.Ids().size(), before + 1) << "call " << calls;
    }
    EXPECT_GE(calls, 3);
    EXPECT_EQ(window.Ids(), (std::vector<uint32_t>{WM_USER + 1, WM_USER + 2, WM_USER + 3}));
    // Drain what the window system keeps sending; the loop must end on a call
    // that found nothing (a later call could meet a fresh event of its own).
    bool emptied = false;
    // Each call that returns true took something; the first false means the queue was empty.
    for (int i = 0; i < 1000 && !emptied; ++i)
        emptied = !PumpOneMessage();
    EXPECT_TRUE(emptied) << "nothing waiting: nothing taken";
}

TEST_F(WindowTest, AltF4ClosesThroughTheDefaultProcedure)
{
    Key(SDL_KEYDOWN, SDLK_F4, SDL_SCANCODE_F4, 0);
    Key(SDL_KEYUP, SDLK_F4, SDL_SCANCODE_F4, 0);
    DeliverPushed();
    EXPECT_TRUE(window.IsWindow()) << "F4 alone is a plain key";
    window.got.clear();
    Key(SDL_KEYDOWN, SDLK_LALT, SDL_SCANCODE_LALT, KMOD_LALT);
    Key(SDL_KEYDOWN, SDLK_F4, SDL_SCANCODE_F4, KMOD_LALT);
    DeliverPushed();
    // The default procedure turns Alt+F4 into WM_SYSCOMMAND, and the close that follows destroys
    // the window. No key-up is pushed, because the window is already gone.
    EXPECT_EQ(window.Ids(),
              (std::vector<uint32_t>{WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}));
    EXPECT_FALSE(window.IsWindow());
}

TEST(OpenGLWindow, CarriesAGLSurface)
{
    Window window;
    WindowDesc desc;
    desc.title = "gl";
    desc.openGL = true;
    // No width is set here; the paint rectangle below is expected to be 640 wide.
    desc.popup = true;
    ASSERT_TRUE(window.Create(desc));
    SDL_Window* native = NativeWindow(&window);
    ASSERT_NE(native, nullptr);
    EXPECT_NE(SDL_GetWindowFlags(native) & SDL_WINDOW_OPENGL, 0u);
    // The SDL id maps back to the owning window object.
    EXPECT_EQ(WindowFromNative(SDL_GetWindowID(native)), &window);
    SDL_GLContext context = SDL_GL_CreateContext(native);
    EXPECT_NE(context, nullptr) << SDL_GetError();
    if (context)
        SDL_GL_DeleteContext(context);
    RECT paint;
    EXPECT_TRUE(window.BeginPaint(paint));
    EXPECT_EQ(paint.right, 640);
    EXPECT_TRUE(window.DestroyWindow());
    EXPECT_EQ(NativeWindow(&window), nullptr);
    // A second destroy finds nothing left to destroy and reports false.
    EXPECT_FALSE(window.DestroyWindow());
}

// Another thread posts (a timer, the sound, a worker) while windows come and go: a wait must not
// leave the window system a wake-up addressed to a window that is gone, which ends the process.
TEST(Window, WindowsComeAndGoWhileAnotherThreadPosts)
{
    Window anchor;
    WindowDesc desc;
    desc.title = "anchor";
    desc.popup = true;
    ASSERT_TRUE(anchor.Create(desc));
    std::atomic<bool> stop{false};
    // Posts to the anchor about every 200 µs until stopped, while the main thread creates and
    // destroys windows.
    std::thread poster([&] {
        while (!stop) {
            anchor.PostMessage(WM_USER, 0, 0);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    int made = 0;
    for (int i = 0; i < 400; ++i) {
        Window passing;
        desc.title = "passing";
        desc.visible = false; // no waiting on the window system to show it
        if (!passing.Create(desc))
            continue;
        ++made;
        // Short waits give the posted wake-ups a chance to arrive while the passing window exists.
        for (int k = 0; k < 3; ++k)
            WaitAndPumpMessages(1);
        passing.DestroyWindow();
    }
    stop = true;
    poster.join();
    // Drains what the poster left, before the anchor is destroyed.
    PumpMessages();
    EXPECT_EQ(made, 400);
    EXPECT_TRUE(anchor.DestroyWindow());
}

TEST(Cursor, ShowCountAndWaitCursor)
{
    ASSERT_TRUE(InitVideo());
    // The count starts at 0 and each call returns the new count; the cursor is shown only while
    // the count is 0 or more.
    EXPECT_EQ(ShowCursor(false), -1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    EXPECT_EQ(ShowCursor(false), -2);
    EXPECT_EQ(ShowCursor(true), -1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE) << "hidden until the count is back at 0";
    EXPECT_EQ(ShowCursor(true), 0);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);

    Application app;
    SDL_Cursor* normal = SDL_GetCursor();
    // Wait cursors nest: the normal cursor returns only after as many ends as begins.
    app.BeginWaitCursor();
    app.BeginWaitCursor();
    EXPECT_NE(SDL_GetCursor(), normal);
    app.EndWaitCursor();
    EXPECT_NE(SDL_GetCursor(), normal) << "nested: still waiting";
    app.EndWaitCursor();
    EXPECT_EQ(SDL_GetCursor(), SDL_GetDefaultCursor());
    // An end with no matching begin leaves the default cursor in place.
    app.EndWaitCursor();
    EXPECT_EQ(SDL_GetCursor(), SDL_GetDefaultCursor());
}

// Drives Application::Run. It creates its own main window, records idle and exit calls, and
// deletes the window on exit.
class CountingApp : public Application
{
public:
    RecordingWindow* window = nullptr;
    int idleCalls = 0;
    int exitCalls = 0;
    bool InitInstance() override
    {
        window = new RecordingWindow;
        WindowDesc desc;
        desc.title = "App";
        if (!window->Create(desc))
            return false;
        // Run ends once this main window is destroyed; the test checks it was then cleared to
        // null.
        mainWindow = window;
        return true;
    }
    bool OnIdle(long count) override
    {
        // The idle count restarts at 0 after each message, giving 0, 1, 2 three times over.
        EXPECT_EQ(count, idleCalls % 3);
        ++idleCalls;
        // Three idle calls, then a message, until nine calls; then close the window.
        if (idleCalls % 3 == 0 && idleCalls < 9)
            window->PostMessage(WM_USER, 0, 0);
        if (idleCalls == 9)
            window->PostMessage(WM_CLOSE, 0, 0);
        // Returns false on every third call, which stops idling until the message posted just
        // before arrives.
        return idleCalls % 3 != 0;
    }
    int ExitInstance() override
    {
        ++exitCalls;
        // The window is already destroyed by the close, so this only frees the object.
        delete window;
        return 5;
    }
};

TEST(Application, IdlesWhileNothingWaitsAndEndsWhenTheMainWindowGoes)
{
    CountingApp app;
    // Run returns ExitInstance's value: nine idle calls, then the close ends the loop.
    EXPECT_EQ(app.Run(), 5);
    EXPECT_EQ(app.idleCalls, 9);
    EXPECT_EQ(app.exitCalls, 1);
    EXPECT_EQ(app.mainWindow, nullptr);
}

TEST(Application, FailedStartGoesStraightToExit)
{
    struct FailingApp : Application
    {
        int idle = 0;
        bool InitInstance() override { return false; }
        bool OnIdle(long) override { return ++idle < 2; }
        int ExitInstance() override { return 3; }
    } app;
    // A failed InitInstance goes straight to ExitInstance, whose value Run returns, and OnIdle is
    // never called.
    EXPECT_EQ(app.Run(), 3);
    EXPECT_EQ(app.idle, 0);
}

} // namespace
