/*
 * Runs a Win32-style window and message layer on top of SDL2. Each Window wraps one SDL_Window and
 * is registered, under SDL's window id, in a process-wide table that routes events back to it.
 * Application::Run and the Pump functions take SDL events, give the registered observers the first
 * chance at each, and otherwise turn keyboard, mouse, window and drop events into Win32 messages
 * delivered through WindowProc, while keeping key, capture, focus and cursor state in file-level
 * variables. PostMessage carries a heap Message inside a user event whose type InitVideo
 * registers; Dispatch hands it on and frees it. The Queue functions push made-up SDL events,
 * marked with kQueuedMouseId or kQueuedFocus, so queued input takes the same path as real input.
 */
#include "platform/win/Window.h"
#include "platform/win/CursorShape.h"

#include "platform/files/Cp1252.h"
#include "platform/win/MessageBox.h"
#include "platform/win/NativeWindow.h"

#include "platform/win/SdlApi.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace platform {

struct Window::Impl
{
    // Null before Create and again after DestroyWindow; IsWindow and nearly every member test this
    // field first.
    SDL_Window* sdl = nullptr;
    // SDL's id for the window and its key in the window table; DestroyWindow resets it to 0.
    uint32_t id = 0;
    bool doubleClicks = true;
    std::string title;
    int logicalWidth = 0, logicalHeight = 0; // 0: the window's own size
    // While this is set, IsIconic reports the window as minimised whatever SDL's flags say; a
    // maximise or restore event clears it.
    bool minimizedByScript = false;          // a queued minimise, not yet restored
};

namespace {

// Whether SDL's video is up. A program that never opened a window (the tool's
// file commands, the world load's message pump) must not load SDL to learn it.
bool VideoUp()
{
    // IsLoaded is tested first so that SDL_WasInit, which is reached through the loaded table,
    // never triggers loading the library just to answer no.
    return SdlApi::IsLoaded() && SDL_WasInit(SDL_INIT_VIDEO);
}

// Everything below is touched on the main thread only, except postEventType.
// The two tables are made at their first use (a map cannot be laid out by the compiler, and
// building them would cost the start of every program) and destroyed where they always were.
constinit std::optional<std::map<uint32_t, Window*>> windowTable;
// Maps an SDL window id to its Window. Create adds the entry; DestroyWindow and the destructor
// remove it, so a stale id finds nothing.
std::map<uint32_t, Window*>& Windows()
{
    if (!windowTable)
        windowTable.emplace();
    return *windowTable;
}
// Stays 0 until InitVideo registers the event type. While it is 0, PushPosted refuses every post
// and Dispatch never takes the posted-message branch.
uint32_t postEventType = 0;
// Set by PostQuitMessage or by a posted WM_QUIT. It ends Run's loop and makes the pump functions
// stop dispatching; quitCode becomes Run's exit code.
bool quitPosted = false;
int quitCode = 0;
Application* theApp = nullptr;
// The window that takes all mouse messages until ReleaseCapture, whichever window SDL names in the
// event.
HWND captureWindow = nullptr;
// Indexed by virtual-key code 1 to 255, and changed only through SetKey. GetKeyState,
// MouseKeyFlags and the modifier tests in TranslateKey all read these tables.
std::array<uint8_t, 256> keyDown{};
std::array<uint8_t, 256> keyToggled{};
// A ShowCursor counter in the Win32 sense: the cursor shows while it is 0 or more. A count that
// went negative before video started is applied by InitVideo.
int cursorCount = 0;
// Last pointer position in client pixels. TranslateWheel places the wheel message at this point.
int lastMouseX = 0, lastMouseY = 0;
// True while one of the program's windows has focus, so that WM_ACTIVATEAPP goes out only when
// this changes.
bool appActive = false;
// Names gathered between SDL_DROPBEGIN and SDL_DROPCOMPLETE, delivered together as one
// WM_DROPFILES.
std::vector<std::string> pendingDrop;
bool dropOpen = false;
constinit std::optional<std::map<int, EventObserver>> observerTable;
std::map<int, EventObserver>& Observers()
{
    if (!observerTable)
        observerTable.emplace();
    return *observerTable;
}
// Each AddEventObserver takes the next value, so ids grow with each registration and Dispatch
// visits observers in that order.
int nextObserverId = 1;
// FollowsSystemFocus fills this in on first use from NonInteractive(), unless SetFollowSystemFocus
// has already set it.
int followFocus = -1; // -1: not decided yet
// Called by Application::OnIdle while the event queue is empty.
void (*idleHook)() = nullptr;
// Mouse events queued by the program itself carry this device id; while the last
// pointer position came from them, GetCursorPos reports it (as a moved cursor would).
constexpr uint32_t kQueuedMouseId = 0x56524B31;
// Marks a focus change, minimise or restore a script queued (in the window event's first value,
// which those events leave at 0).
constexpr int32_t kQueuedFocus = 0x56524B32;
// NotePointer clears this on every pointer event and sets it again only for queued ones, so real
// device input takes GetCursorPos back to SDL's global mouse state.
bool queuedCursorSet = false;
// While set, TakesPointerEvent drops motion from real devices, and SetCursorPos queues a move
// instead of warping the pointer.
bool scriptOwnsPointer = false;
POINT queuedCursor;                         // screen position
// QueueMouseMove also advances these before its event is delivered, so that the xrel and yrel of
// back-to-back queued moves chain correctly.
int pointerWindowX = 0, pointerWindowY = 0; // last pointer position in window pixels

// Keys whose virtual-key code is not their character; the first entry of a code
// is the key that makes it when input is queued by code.
struct KeyCode
{
    SDL_Keycode sym;
    SDL_Scancode scan;
    int vk;
};
// Both lookups stop at the first match. A virtual key that several keys share is therefore made by
// its earlier entry: VK_RETURN by the main Return key rather than keypad Enter, VK_SHIFT by left
// Shift. Keypad 0 is listed here because VirtualKey's keypad range starts at KP_1.
constexpr KeyCode kKeyCodes[] = {
    {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, VK_BACK},
    {SDLK_TAB, SDL_SCANCODE_TAB, VK_TAB},
    {SDLK_RETURN, SDL_SCANCODE_RETURN, VK_RETURN},
    {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, VK_RETURN},
    {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, VK_ESCAPE},
    {SDLK_SPACE, SDL_SCANCODE_SPACE, VK_SPACE},
    {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, VK_PRIOR},
    {SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, VK_NEXT},
    {SDLK_END, SDL_SCANCODE_END, VK_END},
    {SDLK_HOME, SDL_SCANCODE_HOME, VK_HOME},
    {SDLK_LEFT, SDL_SCANCODE_LEFT, VK_LEFT},
    {SDLK_UP, SDL_SCANCODE_UP, VK_UP},
    {SDLK_RIGHT, SDL_SCANCODE_RIGHT, VK_RIGHT},
    {SDLK_DOWN, SDL_SCANCODE_DOWN, VK_DOWN},
    {SDLK_INSERT, SDL_SCANCODE_INSERT, VK_INSERT},
    {SDLK_DELETE, SDL_SCANCODE_DELETE, VK_DELETE},
    {SDLK_PAUSE, SDL_SCANCODE_PAUSE, VK_PAUSE},
    {SDLK_PRINTSCREEN, SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT},
    {SDLK_APPLICATION, SDL_SCANCODE_APPLICATION, VK_APPS},
    {SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, VK_CAPITAL},
    {SDLK_NUMLOCKCLEAR, SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK},
    {SDLK_SCROLLLOCK, SDL_SCANCODE_SCROLLLOCK, VK_SCROLL},
    {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, VK_SHIFT},
    {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, VK_SHIFT},
    {SDLK_LCTRL, SDL_SCANCODE_LCTRL, VK_CONTROL},
    {SDLK_RCTRL, SDL_SCANCODE_RCTRL, VK_CONTROL},
    {SDLK_LALT, SDL_SCANCODE_LALT, VK_MENU},
    {SDLK_RALT, SDL_SCANCODE_RALT, VK_MENU},
    {SDLK_KP_0, SDL_SCANCODE_KP_0, VK_NUMPAD0},
    {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, VK_DECIMAL},
    {SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, VK_ADD},
    {SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, VK_SUBTRACT},
    {SDLK_KP_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY},
    {SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE},
    {SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, VK_OEM_1},
    {SDLK_EQUALS, SDL_SCANCODE_EQUALS, VK_OEM_PLUS},
    {SDLK_COMMA, SDL_SCANCODE_COMMA, VK_OEM_COMMA},
    {SDLK_MINUS, SDL_SCANCODE_MINUS, VK_OEM_MINUS},
    {SDLK_PERIOD, SDL_SCANCODE_PERIOD, VK_OEM_PERIOD},
    {SDLK_SLASH, SDL_SCANCODE_SLASH, VK_OEM_2},
    {SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, VK_OEM_3},
    {SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, VK_OEM_4},
    {SDLK_BACKSLASH, SDL_SCANCODE_BACKSLASH, VK_OEM_5},
    {SDLK_RIGHTBRACKET, SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6},
    {SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, VK_OEM_7},
};

// Tries, in order: letters (for example 'q' gives 'Q'), digits, F1 to F12, keypad 1 to 9
// (SDLK_KP_3 gives VK_NUMPAD0 + 3), then the table, and last the scancode. Going by scancode lets
// a letter key on another layout still report its US-position letter.
int VirtualKey(const SDL_Keysym& ks)
{
    SDL_Keycode k = ks.sym;
    if (k >= 'a' && k <= 'z')
        return int(k - 'a' + 'A');
    if (k >= '0' && k <= '9')
        return int(k);
    if (k >= SDLK_F1 && k <= SDLK_F12)
        return VK_F1 + int(k - SDLK_F1);
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9)
        return VK_NUMPAD0 + 1 + int(k - SDLK_KP_1);
    for (const KeyCode& c : kKeyCodes)
        if (c.sym == k)
            return c.vk;
    // Letters of other layouts: the key's position.
    if (ks.scancode >= SDL_SCANCODE_A && ks.scancode <= SDL_SCANCODE_Z)
        return 'A' + int(ks.scancode - SDL_SCANCODE_A);
    // 0 means the key has no virtual key; TranslateKey then changes no key state and sends
    // nothing.
    return 0;
}

// The key of a US keyboard that gives the virtual-key code; false when none does.
bool KeyOfVirtualKey(int vk, SDL_Keysym& ks)
{
    // Cleared first so that fields this function never sets, such as mod, are zero in the queued
    // event.
    ks = SDL_Keysym{};
    if (vk >= 'A' && vk <= 'Z') {
        ks.sym = SDL_Keycode('a' + (vk - 'A'));
        ks.scancode = SDL_Scancode(SDL_SCANCODE_A + (vk - 'A'));
    } else if (vk >= '1' && vk <= '9') {
        ks.sym = SDL_Keycode(vk);
        ks.scancode = SDL_Scancode(SDL_SCANCODE_1 + (vk - '1'));
    } else if (vk == '0') {
        ks.sym = SDLK_0;
        ks.scancode = SDL_SCANCODE_0;
    } else if (vk >= VK_F1 && vk <= VK_F12) {
        ks.sym = SDL_Keycode(SDLK_F1 + (vk - VK_F1));
        ks.scancode = SDL_Scancode(SDL_SCANCODE_F1 + (vk - VK_F1));
    } else if (vk > VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) {
        ks.sym = SDL_Keycode(SDLK_KP_1 + (vk - VK_NUMPAD0 - 1));
        ks.scancode = SDL_Scancode(SDL_SCANCODE_KP_1 + (vk - VK_NUMPAD0 - 1));
    } else {
        const KeyCode* found = nullptr;
        for (const KeyCode& c : kKeyCodes)
            if (c.vk == vk) {
                found = &c;
                break;
            }
        if (!found)
            return false;
        ks.sym = found->sym;
        ks.scancode = found->scan;
    }
    // The round trip keeps only keys that the receiving side, which runs VirtualKey on the event,
    // will read as this same code.
    return VirtualKey(ks) == vk;
}

// Floor division, so that points left of or above a captured window stay outside it.
int64_t FloorDiv(int64_t a, int64_t b)
{
    // b must be positive; both callers pass sizes that GetClientScale has already checked.
    // Example: FloorDiv(-3, 2) = -((3 + 1) / 2) = -2, where plain C++ division would give -1 and
    // pull a point just outside the window back into column 0.
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The window's size and its logical client size, when one is set and differs.
struct ClientScale
{
    int windowW = 0, windowH = 0, logicalW = 0, logicalH = 0;
};

// False when no logical size is set, when SDL reports no size, or when the two sizes are equal;
// callers then leave the coordinates untouched.
bool GetClientScale(const Window::Impl& impl, ClientScale& scale)
{
    if (!impl.sdl || impl.logicalWidth <= 0 || impl.logicalHeight <= 0)
        return false;
    SDL_GetWindowSize(impl.sdl, &scale.windowW, &scale.windowH);
    if (scale.windowW <= 0 || scale.windowH <= 0)
        return false;
    scale.logicalW = impl.logicalWidth;
    scale.logicalH = impl.logicalHeight;
    return scale.windowW != scale.logicalW || scale.windowH != scale.logicalH;
}

// Window pixels to client pixels.
void WindowToClient(const Window::Impl& impl, int32_t& x, int32_t& y)
{
    ClientScale s;
    if (!GetClientScale(impl, s))
        return;
    // Example: window 1600x1200 with logical 800x600. Window x 1601 gives floor(1601 * 800 / 1600)
    // = floor(800.5) = 800. The product is taken in 64 bits so that it cannot overflow.
    x = int32_t(FloorDiv(int64_t(x) * s.logicalW, s.windowW));
    y = int32_t(FloorDiv(int64_t(y) * s.logicalH, s.windowH));
}

// Client pixels to the first window pixel showing them, so that a cursor put there
// reads back as the same client pixel whenever the window is not the smaller.
void ClientToWindow(const Window::Impl& impl, int32_t& x, int32_t& y)
{
    ClientScale s;
    if (!GetClientScale(impl, s))
        return;
    // -FloorDiv(-a, b) rounds up. Example: window width 1000, logical width 800, client x 3 gives
    // ceil(3 * 1000 / 800) = ceil(3.75) = 4, and WindowToClient reads 4 back as floor(4 * 800 /
    // 1000) = 3.
    x = int32_t(-FloorDiv(-int64_t(x) * s.windowW, s.logicalW));
    y = int32_t(-FloorDiv(-int64_t(y) * s.windowH, s.logicalH));
}

// Returns null for id 0 and for any id whose window was destroyed or never registered.
HWND FindWindow(uint32_t id)
{
    auto it = Windows().find(id);
    return it == Windows().end() ? nullptr : it->second;
}

// Keyboard messages go to the focused window; pushed events without a window id
// and events for unknown windows go to the main window (or the only window).
HWND KeyboardTarget(uint32_t id)
{
    // Order of choice: the window named in the event, then SDL's keyboard-focus window, then the
    // live main window, then the only window; otherwise null, in which case Deliver drops the
    // message.
    if (HWND w = FindWindow(id))
        return w;
    if (VideoUp()) {
        if (SDL_Window* focus = SDL_GetKeyboardFocus())
            if (HWND w = FindWindow(SDL_GetWindowID(focus)))
                return w;
    }
    if (theApp && theApp->mainWindow && theApp->mainWindow->IsWindow())
        return theApp->mainWindow;
    return Windows().size() == 1 ? Windows().begin()->second : nullptr;
}

HWND MouseTarget(uint32_t id)
{
    // While a capture is held, every mouse message goes to the capturing window, whichever window
    // SDL named.
    if (captureWindow)
        return captureWindow;
    return KeyboardTarget(id);
}

// Messages built here carry only hwnd, message, wParam and lParam. The result is 0 when the target
// is null or has already been destroyed.
LRESULT Deliver(HWND w, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (!w || !w->IsWindow())
        return 0;
    Message m;
    m.hwnd = w;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    return w->WindowProc(m);
}

// Built from keyDown rather than from the event, so that button and modifier state stay consistent
// with what the program was already told.
WPARAM MouseKeyFlags()
{
    WPARAM f = 0;
    if (keyDown[VK_LBUTTON])
        f |= MK_LBUTTON;
    if (keyDown[VK_RBUTTON])
        f |= MK_RBUTTON;
    if (keyDown[VK_MBUTTON])
        f |= MK_MBUTTON;
    if (keyDown[VK_SHIFT])
        f |= MK_SHIFT;
    if (keyDown[VK_CONTROL])
        f |= MK_CONTROL;
    return f;
}

void SetKey(int vk, bool down)
{
    // This also drops the 0 that VirtualKey returns for unmapped keys.
    if (vk <= 0 || vk > 255)
        return;
    // The toggle flips only on a change from up to down, so auto-repeated key-downs do not flip
    // Caps Lock's state again.
    if (down && !keyDown[vk])
        keyToggled[vk] ^= 1;
    keyDown[vk] = down ? 1 : 0;
}

// The pointer's window position as the last event gave it; queued events also move
// the cursor that GetCursorPos reads.
void NotePointer(HWND target, int x, int y, uint32_t which)
{
    pointerWindowX = x;
    pointerWindowY = y;
    queuedCursorSet = false;
    if (which != kQueuedMouseId || !target || !target->impl()->sdl)
        return;
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(target->impl()->sdl, &wx, &wy);
    queuedCursor = POINT{wx + x, wy + y};
    queuedCursorSet = true;
}

void TranslateKey(const SDL_KeyboardEvent& e)
{
    int vk = VirtualKey(e.keysym);
    bool down = e.type == SDL_KEYDOWN;
    // Read before SetKey changes the state; an auto-repeat then has bit 30 (previous state down)
    // set.
    bool wasDown = vk > 0 && keyDown[vk];
    SetKey(vk, down);
    if (vk == 0)
        return;
    bool alt = (e.keysym.mod & KMOD_ALT) != 0 || keyDown[VK_MENU];
    bool ctrl = (e.keysym.mod & KMOD_CTRL) != 0 || keyDown[VK_CONTROL];
    // Alt combinations, Alt itself and F10 are system keys.
    bool sys = (alt && !ctrl) || vk == VK_MENU || vk == VK_F10;
    // lParam layout: repeat count 1 in bits 0 to 15, the scancode's low byte in bits 16 to 23, Alt
    // in bit 29, previous state in bit 30 (always set for key-up), transition in bit 31 for
    // key-up. Example: a fresh A press, SDL scancode 4, gives 0x00040001.
    uint32_t scan = uint32_t(e.keysym.scancode) & 0xFF;
    LPARAM lParam = LPARAM(1u | (scan << 16) | (alt ? 1u << 29 : 0u) |
                           ((down ? wasDown : true) ? 1u << 30 : 0u) | (down ? 0u : 1u << 31));
    HWND target = KeyboardTarget(e.windowID);
    uint32_t msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    Deliver(target, msg, WPARAM(vk), lParam);
    // Releases and system keys get no WM_CHAR. Ordinary characters come from SDL_TEXTINPUT through
    // TranslateText, so only the control characters are made here.
    if (!down || sys)
        return;
    // The control characters that arrive as no text of their own.
    int ch = 0;
    if (vk == VK_BACK)
        ch = 8;
    else if (vk == VK_TAB)
        ch = 9;
    else if (vk == VK_RETURN)
        ch = 13;
    else if (vk == VK_ESCAPE)
        ch = 27;
    else if (ctrl && vk >= 'A' && vk <= 'Z')
        ch = vk - 'A' + 1;
    if (ch)
        Deliver(target, WM_CHAR, WPARAM(ch), lParam);
}

void TranslateText(const SDL_TextInputEvent& e)
{
    HWND target = KeyboardTarget(e.windowID);
    // One WM_CHAR for each CP1252 byte, with lParam 1 as the repeat count.
    for (char c : Utf8ToCp1252(e.text))
        Deliver(target, WM_CHAR, WPARAM(uint8_t(c)), 1);
}

void TranslateButton(const SDL_MouseButtonEvent& e)
{
    // Mouse events that SDL makes from touch input are ignored, in this function and in the motion
    // and wheel handlers.
    if (e.which == SDL_TOUCH_MOUSEID)
        return;
    int vk;
    uint32_t downMsg, upMsg, dblMsg;
    switch (e.button) {
    case SDL_BUTTON_LEFT:
        vk = VK_LBUTTON;
        downMsg = WM_LBUTTONDOWN;
        upMsg = WM_LBUTTONUP;
        dblMsg = WM_LBUTTONDBLCLK;
        break;
    case SDL_BUTTON_RIGHT:
        vk = VK_RBUTTON;
        downMsg = WM_RBUTTONDOWN;
        upMsg = WM_RBUTTONUP;
        dblMsg = WM_RBUTTONDBLCLK;
        break;
    case SDL_BUTTON_MIDDLE:
        vk = VK_MBUTTON;
        downMsg = WM_MBUTTONDOWN;
        upMsg = WM_MBUTTONUP;
        dblMsg = WM_MBUTTONDBLCLK;
        break;
    // Other buttons, such as the side buttons, produce no message and leave the key state
    // unchanged.
    default:
        return;
    }
    bool down = e.type == SDL_MOUSEBUTTONDOWN;
    SetKey(vk, down);
    HWND target = MouseTarget(e.windowID);
    NotePointer(target, e.x, e.y, e.which);
    int32_t x = e.x, y = e.y;
    if (target)
        WindowToClient(*target->impl(), x, y);
    lastMouseX = x;
    lastMouseY = y;
    uint32_t msg = upMsg;
    if (down) {
        // Every second click of a series is the double click, as with CS_DBLCLKS.
        bool dbl = target && target->impl()->doubleClicks && e.clicks >= 2 && e.clicks % 2 == 0;
        msg = dbl ? dblMsg : downMsg;
    }
    // MAKELONG packs x and y as 16-bit words, so negative coordinates from a captured drag outside
    // the window fit as signed values.
    Deliver(target, msg, MouseKeyFlags(), LPARAM(MAKELONG(x, y)));
}

void TranslateMotion(const SDL_MouseMotionEvent& e)
{
    // Drops touch events and, while a script owns the pointer, any motion that did not come from
    // the queue.
    if (!TakesPointerEvent(e.which))
        return;
    HWND target = MouseTarget(e.windowID);
    NotePointer(target, e.x, e.y, e.which);
    int32_t x = e.x, y = e.y;
    if (target)
        WindowToClient(*target->impl(), x, y);
    lastMouseX = x;
    lastMouseY = y;
    Deliver(target, WM_MOUSEMOVE, MouseKeyFlags(), LPARAM(MAKELONG(x, y)));
}

void TranslateWheel(const SDL_MouseWheelEvent& e)
{
    // Events that only scroll sideways are ignored.
    if (e.which == SDL_TOUCH_MOUSEID || e.y == 0)
        return;
    int notches = e.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.y : e.y;
    // One notch is WHEEL_DELTA. The clamp keeps the value within the signed 16-bit high word: for
    // example 300 notches would be 36000 and become 32767.
    int delta = std::clamp(notches * WHEEL_DELTA, -32768, 32767);
    HWND target = MouseTarget(e.windowID);
    // WM_MOUSEWHEEL carries screen coordinates, so the last client position is converted back to
    // the screen.
    POINT p{lastMouseX, lastMouseY};
    if (target)
        target->ClientToScreen(p);
    Deliver(target, WM_MOUSEWHEEL, MAKELONG(int(MouseKeyFlags()), delta), LPARAM(MAKELONG(p.x, p.y)));
}

// Looks at up to 16 waiting window events without removing them. A focus gain for one of the
// program's windows means the focus is only moving between the program's own windows.
bool FocusGainFollows()
{
    SDL_Event next[16];
    int n = SDL_PeepEvents(next, 16, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
    for (int i = 0; i < n; ++i)
        if (next[i].window.event == SDL_WINDOWEVENT_FOCUS_GAINED && FindWindow(next[i].window.windowID))
            return true;
    return false;
}

void SendToAll(uint32_t message, WPARAM wParam, LPARAM lParam)
{
    // The windows are copied first because a handler may destroy a window, and destroying it
    // erases the window from the map during the loop.
    std::vector<HWND> all;
    for (auto& [id, w] : Windows())
        all.push_back(w);
    for (HWND w : all)
        Deliver(w, message, wParam, lParam);
}

void TranslateWindowEvent(const SDL_WindowEvent& e)
{
    HWND w = FindWindow(e.windowID);
    if (!w)
        return;
    switch (e.event) {
    case SDL_WINDOWEVENT_EXPOSED:
        Deliver(w, WM_PAINT, 0, 0);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
        WPARAM kind =
            (SDL_GetWindowFlags(w->impl()->sdl) & SDL_WINDOW_MAXIMIZED) ? SIZE_MAXIMIZED : SIZE_RESTORED;
        Deliver(w, WM_SIZE, kind, LPARAM(MAKELONG(e.data1, e.data2)));
        break;
    }
    case SDL_WINDOWEVENT_MINIMIZED:
        // A queued minimise is remembered because the window system may leave SDL's minimised flag
        // unset.
        if (e.data1 == kQueuedFocus)
            w->impl()->minimizedByScript = true;
        Deliver(w, WM_SIZE, SIZE_MINIMIZED, 0);
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED: {
        w->impl()->minimizedByScript = false;
        int cw = 0, ch = 0;
        // The size is read from the window because these events carry no size of their own.
        SDL_GetWindowSize(w->impl()->sdl, &cw, &ch);
        Deliver(w, WM_SIZE, e.event == SDL_WINDOWEVENT_MAXIMIZED ? SIZE_MAXIMIZED : SIZE_RESTORED,
                LPARAM(MAKELONG(cw, ch)));
        break;
    }
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        // The first focus gain after the program lost focus tells every window before the focused
        // window gets WM_ACTIVATE.
        if (!appActive) {
            appActive = true;
            SendToAll(WM_ACTIVATEAPP, 1, 0);
        }
        if (w->IsWindow())
            Deliver(w, WM_ACTIVATE, MAKELONG(int(WA_ACTIVE), w->IsIconic() ? 1 : 0), 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // When system focus is not followed, only a focus loss that a script queued is acted on.
        if (!FollowsSystemFocus() && e.data1 != kQueuedFocus)
            break;
        Deliver(w, WM_ACTIVATE, MAKELONG(int(WA_INACTIVE), w->IsIconic() ? 1 : 0), 0);
        // A button held as the focus goes may be let go where the program never hears of it:
        // no button stays down, and the window that held the pointer for a drag is told it
        // lost it.
        if (!FocusGainFollows()) {
            SetKey(VK_LBUTTON, false);
            SetKey(VK_RBUTTON, false);
            SetKey(VK_MBUTTON, false);
            if (captureWindow)
                ReleaseCapture();
        }
        // The program is deactivated only when focus is leaving all of its windows, not moving to
        // another of them.
        if (appActive && !FocusGainFollows()) {
            appActive = false;
            SendToAll(WM_ACTIVATEAPP, 0, 0);
        }
        break;
    case SDL_WINDOWEVENT_CLOSE:
        Deliver(w, WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}

// SDL_DROPBEGIN opens a batch and each SDL_DROPFILE adds to it. A file outside any batch falls
// through and is delivered alone. SDL_DROPTEXT is thrown away. Every string SDL hands over is
// freed here.
void TranslateDrop(SDL_DropEvent& e)
{
    switch (e.type) {
    case SDL_DROPBEGIN:
        dropOpen = true;
        pendingDrop.clear();
        break;
    case SDL_DROPFILE:
        if (e.file) {
            pendingDrop.emplace_back(e.file);
            // Cleared after the free so that no later step frees it a second time.
            SDL_free(e.file);
            e.file = nullptr;
        }
        if (dropOpen)
            break;
        [[fallthrough]];
    case SDL_DROPCOMPLETE: {
        dropOpen = false;
        HWND w = FindWindow(e.windowID);
        if (!w)
            w = KeyboardTarget(0);
        // When no window accepts files, or nothing was gathered, the names are thrown away.
        if (w && w->IsWindow() && w->AcceptsFiles() && !pendingDrop.empty()) {
            Message m;
            m.hwnd = w;
            m.message = WM_DROPFILES;
            m.files = std::move(pendingDrop);
            w->WindowProc(m);
        }
        // The list was moved from, so clearing it returns it to a known empty state for the next
        // drop.
        pendingDrop.clear();
        break;
    }
    case SDL_DROPTEXT:
        if (e.file)
            SDL_free(e.file);
        e.file = nullptr;
        break;
    default:
        break;
    }
}

void Dispatch(SDL_Event& e)
{
    // data1 points to a heap Message made by PostMessage. It is deleted here whether or not its
    // window still exists.
    if (postEventType && e.type == postEventType) {
        auto* m = static_cast<Message*>(e.user.data1);
        if (!m)
            return;
        if (m->message == WM_QUIT) {
            quitPosted = true;
            // A posted WM_QUIT ends the loop with its wParam as the exit code.
            quitCode = int(m->wParam);
        } else {
            HWND w = FindWindow(e.user.windowID);
            if (w && w->IsWindow()) {
                m->hwnd = w;
                w->WindowProc(*m);
            }
        }
        delete m;
        return;
    }
    // By id, so that an observer may add or remove observers while it runs.
    std::vector<int> ids;
    for (auto& [id, fn] : Observers())
        ids.push_back(id);
    for (int id : ids) {
        auto cur = Observers().find(id);
        if (cur == Observers().end() || !cur->second)
            continue;
        EventObserver fn = cur->second;
        // An observer that returns true consumes the event. The drop name that TranslateDrop would
        // have freed is freed here instead, and the key state is still brought up to date.
        if (fn(e)) {
            if (e.type == SDL_DROPFILE || e.type == SDL_DROPTEXT)
                SDL_free(e.drop.file);
            // The keyboard's state is the program's, whichever window took the key: Ctrl let go
            // in a dialog that Ctrl+D opened is not held for the main window afterwards.
            if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP)
                SetKey(VirtualKey(e.key.keysym), e.type == SDL_KEYDOWN);
            return;
        }
    }
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        TranslateKey(e.key);
        break;
    case SDL_TEXTINPUT:
        TranslateText(e.text);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        TranslateButton(e.button);
        break;
    case SDL_MOUSEMOTION:
        TranslateMotion(e.motion);
        break;
    case SDL_MOUSEWHEEL:
        TranslateWheel(e.wheel);
        break;
    case SDL_WINDOWEVENT:
        TranslateWindowEvent(e.window);
        break;
    case SDL_DROPBEGIN:
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPCOMPLETE:
        TranslateDrop(e.drop);
        break;
    // Destroying the main window goes through WM_DESTROY and then PostQuitMessage, so the loop
    // ends either way.
    case SDL_QUIT:
        // A signal or the session ends the program (closing the last window does not come here):
        // the main window goes at once, since a question on the screen could keep it running with
        // nobody to answer.
        if (theApp && theApp->mainWindow && theApp->mainWindow->IsWindow())
            theApp->mainWindow->DestroyWindow();
        else
            PostQuitMessage(0);
        break;
    default:
        break;
    }
}

// The next event, waiting up to `timeoutMs` (no limit if negative); false when none came. SDL's
// own wait has another thread's push wake it through the window system, addressed to a window
// that can be gone by the time the server reads it, and the server's error then ends the
// process. So this wait polls, as SDL itself does where it has no such wake-up.
bool WaitForEvent(SDL_Event& e, int timeoutMs)
{
    // Polls about once a millisecond. With a timeout of 0 it checks the queue once and returns.
    const auto start = std::chrono::steady_clock::now();
    while (!SDL_PollEvent(&e)) {
        if (timeoutMs >= 0 &&
            std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(timeoutMs))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Takes ownership of m. m is deleted on each failure path; on success Dispatch deletes it.
bool PushPosted(uint32_t windowId, Message* m)
{
    if (!postEventType) {
        delete m;
        return false;
    }
    SDL_Event e{};
    e.type = postEventType;
    e.user.windowID = windowId;
    e.user.data1 = m;
    if (SDL_PushEvent(&e) != 1) {
        delete m;
        return false;
    }
    return true;
}

SDL_Cursor* WaitCursor()
{
    // Made on first call only, and never freed; if creation fails the null result is kept and
    // callers test for it.
    static SDL_Cursor* cursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
    return cursor;
}

} // namespace

// Makes a single attempt per process: a failure is not retried, and every later call returns the
// first result.
bool InitVideo()
{
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        // Stops SDL from sending SDL_QUIT when the last window closes, which leaves ending the
        // program to DestroyWindow of the main window.
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            std::fprintf(stderr, "Video system cannot be started: %s\n", SDL_GetError());
            return;
        }
        // Applies a hidden-cursor count that ShowCursor recorded before video was up.
        if (cursorCount < 0)
            SDL_ShowCursor(SDL_DISABLE);
        // A window's own depth buffer as fine as a drawing surface's, so that the
        // device can draw straight into it.
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        postEventType = SDL_RegisterEvents(1);
        // SDL_RegisterEvents returns (Uint32)-1 when no event types are left; posting then stays
        // off, and InitVideo reports failure.
        ok = postEventType != uint32_t(-1);
        if (!ok)
            postEventType = 0;
    });
    return ok;
}

Window::Window() : impl_(new Impl) {}

// Unlike DestroyWindow, this sends no WM_DESTROY and posts no quit. It still unregisters the
// window, drops the capture and clears the main-window pointer.
Window::~Window()
{
    if (impl_->sdl) {
        Windows().erase(impl_->id);
        if (captureWindow == this)
            ReleaseCapture();
        if (theApp && theApp->mainWindow == this)
            theApp->mainWindow = nullptr;
        SDL_DestroyWindow(impl_->sdl);
    }
    delete impl_;
}

bool Window::Create(const WindowDesc& desc)
{
    // Fails for a window that already has an SDL window, and when video cannot start.
    if (impl_->sdl || !InitVideo())
        return false;
    uint32_t flags = 0;
    if (desc.openGL)
        flags |= SDL_WINDOW_OPENGL;
    if (desc.popup)
        flags |= SDL_WINDOW_BORDERLESS;
    if (desc.resizable)
        flags |= SDL_WINDOW_RESIZABLE;
    flags |= desc.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    // CW_USEDEFAULT lets SDL choose the position; width and height are kept at 1 pixel or more.
    int x = desc.x == CW_USEDEFAULT ? int(SDL_WINDOWPOS_UNDEFINED) : desc.x;
    int y = desc.y == CW_USEDEFAULT ? int(SDL_WINDOWPOS_UNDEFINED) : desc.y;
    impl_->title = desc.title;
    impl_->sdl = SDL_CreateWindow(TextWithNamesToUtf8(desc.title).c_str(), x, y, std::max(1, desc.width),
                                  std::max(1, desc.height), flags);
    if (!impl_->sdl) {
        std::fprintf(stderr, "Window cannot be created: %s\n", SDL_GetError());
        return false;
    }
    impl_->id = SDL_GetWindowID(impl_->sdl);
    impl_->doubleClicks = desc.doubleClicks;
    // Registered before WM_CREATE so that the handler can already be found by id and can post
    // messages to itself.
    Windows()[impl_->id] = this;
    SendMessage(WM_CREATE);
    return true;
}

bool Window::DestroyWindow()
{
    if (!impl_->sdl)
        return false;
    SendMessage(WM_DESTROY);
    // The WM_DESTROY handler may have destroyed the window itself through a nested call; then
    // nothing is left to do.
    if (!impl_->sdl)
        return true;
    Windows().erase(impl_->id);
    if (captureWindow == this)
        ReleaseCapture();
    SDL_DestroyWindow(impl_->sdl);
    impl_->sdl = nullptr;
    impl_->id = 0;
    // Destroying the main window ends Run's loop with exit code 0.
    if (theApp && theApp->mainWindow == this) {
        theApp->mainWindow = nullptr;
        PostQuitMessage(0);
    }
    return true;
}

bool Window::IsWindow() const
{
    return impl_ && impl_->sdl;
}

LRESULT Window::WindowProc(const Message& msg)
{
    return DefWindowProc(msg);
}

// Each step goes through SendMessage, so subclass overrides see it: Alt+F4 becomes SC_CLOSE,
// SC_CLOSE becomes WM_CLOSE, and WM_CLOSE becomes DestroyWindow.
LRESULT Window::DefWindowProc(const Message& msg)
{
    switch (msg.message) {
    case WM_CLOSE:
        DestroyWindow();
        break;
    case WM_SYSKEYDOWN:
        if (msg.wParam == WPARAM(VK_F4) && (uintptr_t(msg.lParam) & (1u << 29)))
            SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    case WM_SYSCOMMAND:
        // The low four bits of the command are masked, as Win32 does for system commands.
        if ((msg.wParam & 0xFFF0) == SC_CLOSE)
            SendMessage(WM_CLOSE);
        break;
    default:
        break;
    }
    return 0;
}

bool Window::BeginPaint(RECT& updateRect) const
{
    // The whole client area is always reported as needing paint.
    return GetClientRect(updateRect);
}

LRESULT Window::SendMessage(uint32_t message, WPARAM wParam, LPARAM lParam)
{
    Message m;
    m.hwnd = this;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    return WindowProc(m);
}

// Delivered later, through the event queue, to whatever window has this id then; a message for a
// window destroyed in between is dropped and freed.
bool Window::PostMessage(uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (!IsWindow())
        return false;
    auto* m = new Message;
    m->message = message;
    m->wParam = wParam;
    m->lParam = lParam;
    return PushPosted(impl_->id, m);
}

// The CP1252 text is kept as given for GetWindowText; SDL gets a UTF-8 copy.
void Window::SetWindowText(std::string_view text1252)
{
    impl_->title = text1252;
    if (impl_->sdl)
        SDL_SetWindowTitle(impl_->sdl, TextWithNamesToUtf8(text1252).c_str());
}

std::string Window::GetWindowText() const
{
    return impl_->title;
}

std::string Window::ShownTitle() const
{
    const char* shown = impl_->sdl ? SDL_GetWindowTitle(impl_->sdl) : nullptr;
    return shown ? shown : "";
}

// A logical size, when set, replaces the real size; the rectangle is in client pixels.
bool Window::GetClientRect(RECT& rect) const
{
    if (!impl_->sdl)
        return false;
    int w = 0, h = 0;
    SDL_GetWindowSize(impl_->sdl, &w, &h);
    if (impl_->logicalWidth > 0 && impl_->logicalHeight > 0) {
        w = impl_->logicalWidth;
        h = impl_->logicalHeight;
    }
    rect = RECT{0, 0, w, h};
    return true;
}

// In screen and window pixels, with no logical scaling.
bool Window::GetWindowRect(RECT& rect) const
{
    if (!impl_->sdl)
        return false;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(impl_->sdl, &x, &y);
    SDL_GetWindowSize(impl_->sdl, &w, &h);
    rect = RECT{x, y, x + w, y + h};
    return true;
}

// The client point is first scaled to window pixels, then offset by the window's position.
bool Window::ClientToScreen(POINT& point) const
{
    if (!impl_->sdl)
        return false;
    int x = 0, y = 0;
    SDL_GetWindowPosition(impl_->sdl, &x, &y);
    ClientToWindow(*impl_, point.x, point.y);
    point.x += x;
    point.y += y;
    return true;
}

bool Window::ScreenToClient(POINT& point) const
{
    if (!impl_->sdl)
        return false;
    int x = 0, y = 0;
    SDL_GetWindowPosition(impl_->sdl, &x, &y);
    point.x -= x;
    point.y -= y;
    WindowToClient(*impl_, point.x, point.y);
    return true;
}

// A value of 0 or less in either dimension clears both.
void Window::SetLogicalClientSize(int width, int height)
{
    bool set = width > 0 && height > 0;
    impl_->logicalWidth = set ? width : 0;
    impl_->logicalHeight = set ? height : 0;
}

bool Window::MoveWindow(int x, int y, int width, int height)
{
    if (!impl_->sdl)
        return false;
    SDL_SetWindowPosition(impl_->sdl, x, y);
    SDL_SetWindowSize(impl_->sdl, std::max(1, width), std::max(1, height));
    return true;
}

// Sets the window's size in window pixels; any logical size stays as it was.
bool Window::SetClientSize(int width, int height)
{
    if (!impl_->sdl)
        return false;
    SDL_SetWindowSize(impl_->sdl, std::max(1, width), std::max(1, height));
    return true;
}

bool Window::HasSizingFrame() const
{
    if (!impl_->sdl)
        return false;
    const uint32_t flags = SDL_GetWindowFlags(impl_->sdl);
    // Fullscreen and borderless windows never count as having a sizing frame.
    return (flags & SDL_WINDOW_RESIZABLE) && !(flags & (SDL_WINDOW_BORDERLESS | SDL_WINDOW_FULLSCREEN));
}

bool Window::IsZoomed() const
{
    return impl_->sdl && (SDL_GetWindowFlags(impl_->sdl) & SDL_WINDOW_MAXIMIZED);
}

bool Window::IsIconic() const
{
    return impl_->sdl &&
           (impl_->minimizedByScript || (SDL_GetWindowFlags(impl_->sdl) & SDL_WINDOW_MINIMIZED));
}

bool Window::IsWindowVisible() const
{
    return impl_->sdl && (SDL_GetWindowFlags(impl_->sdl) & SDL_WINDOW_SHOWN);
}

// Returns whether the window was visible before the call, as Win32 does. Any command other than
// the four handled here shows the window.
bool Window::ShowWindow(int command)
{
    if (!impl_->sdl)
        return false;
    bool wasVisible = IsWindowVisible();
    switch (command) {
    case SW_HIDE:
        SDL_HideWindow(impl_->sdl);
        break;
    case SW_MAXIMIZE:
        SDL_MaximizeWindow(impl_->sdl);
        break;
    case SW_MINIMIZE:
        SDL_MinimizeWindow(impl_->sdl);
        break;
    case SW_RESTORE:
        SDL_RestoreWindow(impl_->sdl);
        break;
    default:
        SDL_ShowWindow(impl_->sdl);
        break;
    }
    return wasVisible;
}

void Window::SetPopup(bool popup)
{
    if (impl_->sdl)
        SDL_SetWindowBordered(impl_->sdl, popup ? SDL_FALSE : SDL_TRUE);
}

// Turning fullscreen off also clears the logical size. With no size given, desktop fullscreen is
// used; otherwise the closest display mode is set and exclusive fullscreen turned on.
bool Window::SetFullscreen(bool on, int width, int height)
{
    if (!impl_->sdl)
        return false;
    if (!on) {
        SetLogicalClientSize(0, 0);
        return SDL_SetWindowFullscreen(impl_->sdl, 0) == 0;
    }
    if (width <= 0 || height <= 0)
        return SDL_SetWindowFullscreen(impl_->sdl, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
    SDL_DisplayMode want{}, got{};
    want.w = width;
    want.h = height;
    // A negative index (an error) falls back to display 0.
    int display = std::max(0, SDL_GetWindowDisplayIndex(impl_->sdl));
    if (!SDL_GetClosestDisplayMode(display, &want, &got))
        return false;
    if (SDL_SetWindowDisplayMode(impl_->sdl, &got) != 0)
        return false;
    return SDL_SetWindowFullscreen(impl_->sdl, SDL_WINDOW_FULLSCREEN) == 0;
}

void Window::DragAcceptFiles(bool accept)
{
    acceptFiles = accept;
    if (accept && VideoUp())
        SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
}

// The paint goes through the queue instead of happening now.
void Window::InvalidateRect()
{
    PostMessage(WM_PAINT);
}

// Returns the previous capture window. A different previous window gets WM_CAPTURECHANGED after
// the new capture is already in place.
HWND Window::SetCapture()
{
    HWND previous = captureWindow;
    if (!IsWindow())
        return previous;
    captureWindow = this;
    SDL_CaptureMouse(SDL_TRUE);
    if (previous && previous != this)
        Deliver(previous, WM_CAPTURECHANGED, 0, LPARAM(0));
    return previous;
}

HWND GetCapture()
{
    return captureWindow;
}

// The capture is cleared before WM_CAPTURECHANGED goes out, so the handler sees no capture. Always
// returns true.
bool ReleaseCapture()
{
    HWND previous = captureWindow;
    captureWindow = nullptr;
    if (VideoUp())
        SDL_CaptureMouse(SDL_FALSE);
    if (previous)
        Deliver(previous, WM_CAPTURECHANGED, 0, 0);
    return true;
}

HWND GetFocus()
{
    if (!VideoUp())
        return nullptr;
    SDL_Window* focus = SDL_GetKeyboardFocus();
    return focus ? FindWindow(SDL_GetWindowID(focus)) : nullptr;
}

// Bit 15 means down and bit 0 means toggled. Example: Caps Lock pressed once and released gives
// 0x0001; held down it gives 0x8001, which is negative as int16_t.
int16_t GetKeyState(int virtualKey)
{
    if (virtualKey <= 0 || virtualKey > 255)
        return 0;
    return int16_t((keyDown[virtualKey] ? 0x8000 : 0) | (keyToggled[virtualKey] ? 1 : 0));
}

bool FollowsSystemFocus()
{
    if (followFocus < 0)
        followFocus = NonInteractive() ? 0 : 1;
    return followFocus != 0;
}

// Makes the same test that TranslateWindowEvent uses before deactivating the program, so that an
// observer can ask it too.
bool FocusLeavesProgram(uint8_t event, int32_t data1)
{
    return event == SDL_WINDOWEVENT_FOCUS_LOST && (FollowsSystemFocus() || data1 == kQueuedFocus) &&
           !FocusGainFollows();
}

void SetFollowSystemFocus(bool follow)
{
    followFocus = follow ? 1 : 0;
}

void AllowScreenSaver(bool allow)
{
    if (!VideoUp())
        return;
    if (allow)
        SDL_EnableScreenSaver();
    else
        SDL_DisableScreenSaver();
}

namespace {
// The shape id last asked for. It is reset to 32512 whenever the id given is not in the table.
int cursorShape = 32512;
} // namespace

// Each known shape's cursor is made once and then kept. Unknown ids fall back to SDL's default
// cursor. The id is recorded even while video is down.
void SetCursorShape(int id)
{
    struct Shape
    {
        int id;
        SDL_SystemCursor system;
    };
    static const Shape shapes[] = {
        {32648, SDL_SYSTEM_CURSOR_NO}, {208, SDL_SYSTEM_CURSOR_HAND}, {209, SDL_SYSTEM_CURSOR_SIZEALL}};
    static SDL_Cursor* made[std::size(shapes)] = {};
    cursorShape = 32512;
    SDL_Cursor* cursor = nullptr;
    for (size_t i = 0; i < std::size(shapes); ++i)
        if (shapes[i].id == id) {
            cursorShape = id;
            if (VideoUp() && !made[i])
                made[i] = SDL_CreateSystemCursor(shapes[i].system);
            cursor = made[i];
        }
    if (!VideoUp())
        return;
    SDL_SetCursor(cursor ? cursor : SDL_GetDefaultCursor());
}

int CursorShape()
{
    return cursorShape;
}

// Returns the new count; the cursor is shown only while the count is 0 or more.
int ShowCursor(bool show)
{
    cursorCount += show ? 1 : -1;
    if (VideoUp())
        SDL_ShowCursor(cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return cursorCount;
}

// While the last pointer event came from the queue, the position that event implied is returned
// rather than the device's.
bool GetCursorPos(POINT& screenPoint)
{
    if (!VideoUp())
        return false;
    if (queuedCursorSet) {
        screenPoint = queuedCursor;
        return true;
    }
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    screenPoint = POINT{x, y};
    return true;
}

namespace {

// Falls back to KeyboardTarget's choice when window is null or has been destroyed.
HWND InputWindow(HWND window)
{
    if (window && window->IsWindow())
        return window;
    HWND w = KeyboardTarget(0);
    return w && w->IsWindow() ? w : nullptr;
}

// False without video, or when SDL does not accept the event.
bool PushInput(SDL_Event& e)
{
    return VideoUp() && SDL_PushEvent(&e) == 1;
}

// A window event of the window system (focus, close) queued for the window.
bool PushWindowEvent(HWND w, uint8_t event, int32_t data1)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = w->impl()->id;
    e.window.event = event;
    e.window.data1 = data1;
    return PushInput(e);
}

// A client point of the window as the window system gives it (window pixels).
void ClientPointToWindow(HWND w, int& x, int& y)
{
    int32_t cx = x, cy = y;
    ClientToWindow(*w->impl(), cx, cy);
    x = cx;
    y = cy;
}

uint8_t SdlButton(MouseButton button)
{
    switch (button) {
    case MouseButton::Left:
        return SDL_BUTTON_LEFT;
    case MouseButton::Right:
        return SDL_BUTTON_RIGHT;
    case MouseButton::Middle:
        return SDL_BUTTON_MIDDLE;
    }
    return SDL_BUTTON_LEFT;
}

} // namespace

bool HasKeyForVirtualKey(int virtualKey)
{
    SDL_Keysym ks;
    return KeyOfVirtualKey(virtualKey, ks);
}

// Sets no modifier flags: TranslateKey also reads modifiers from keyDown, so a Ctrl queued earlier
// still counts.
bool QueueKeyInput(int virtualKey, bool down)
{
    SDL_Event e{};
    if (!KeyOfVirtualKey(virtualKey, e.key.keysym))
        return false;
    HWND w = InputWindow(nullptr);
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = w ? w->impl()->id : 0;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    return PushInput(e);
}

bool QueueFocusChange(HWND window, bool gained)
{
    HWND w = InputWindow(window);
    if (!w)
        return false;
    // The key-ups are queued ahead of the focus event, so the program sees each held key released
    // before the focus goes. Mouse buttons are left alone.
    if (!gained) {
        // The window system lets go of the keys still down as the focus leaves.
        for (int vk = 1; vk <= 255; ++vk) {
            if (!keyDown[vk] || vk == VK_LBUTTON || vk == VK_RBUTTON || vk == VK_MBUTTON)
                continue;
            SDL_Event up{};
            if (!KeyOfVirtualKey(vk, up.key.keysym))
                continue;
            up.type = SDL_KEYUP;
            up.key.windowID = w->impl()->id;
            up.key.state = SDL_RELEASED;
            if (!PushInput(up))
                return false;
        }
    }
    return PushWindowEvent(w, gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST,
                           kQueuedFocus);
}

bool QueueMinimize(HWND window, bool minimize)
{
    HWND w = InputWindow(window);
    if (!w)
        return false;
    // As the window system tells it: the focus goes with the window into the task bar and
    // comes back with it, and the restored window is drawn again.
    if (minimize)
        return QueueFocusChange(w, false) && PushWindowEvent(w, SDL_WINDOWEVENT_MINIMIZED, kQueuedFocus);
    return PushWindowEvent(w, SDL_WINDOWEVENT_RESTORED, kQueuedFocus) && QueueFocusChange(w, true) &&
           PushWindowEvent(w, SDL_WINDOWEVENT_EXPOSED, 0);
}

bool QueueWindowClose(HWND window)
{
    HWND w = InputWindow(window);
    return w && PushWindowEvent(w, SDL_WINDOWEVENT_CLOSE, 0);
}

bool QueueTextInput(std::string_view text1252)
{
    return QueueUtf8TextInput(Cp1252ToUtf8(text1252));
}

bool QueueUtf8TextInput(std::string_view text)
{
    HWND w = InputWindow(nullptr);
    // One event carries a few characters; whole characters per event.
    std::string utf8;
    auto flush = [&] {
        if (utf8.empty())
            return true;
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = w ? w->impl()->id : 0;
        SDL_strlcpy(e.text.text, utf8.c_str(), sizeof e.text.text);
        utf8.clear();
        return PushInput(e);
    };
    // Splits the text into events whose bytes stay below the size of the event's text buffer,
    // leaving room for the terminating zero, and never splits a character across two events.
    for (size_t at = 0; at < text.size();) {
        // A character's bytes: its lead byte and the continuation bytes after it.
        size_t end = at + 1;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            ++end;
        const std::string_view one = text.substr(at, end - at);
        // The >= comparison keeps one byte free for the zero that SDL_strlcpy writes.
        if (utf8.size() + one.size() >= sizeof(SDL_TextInputEvent::text) && !flush())
            return false;
        utf8 += one;
        at = end;
    }
    return flush();
}

bool SetCursorPos(int x, int y)
{
    if (!VideoUp())
        return false;
    // This path takes screen coordinates and turns them into a queued move relative to the window.
    if (scriptOwnsPointer) {
        // The warp's own motion is dropped like any device motion: the move comes
        // through the queue instead, as a script's would.
        if (HWND w = InputWindow(nullptr); w && w->impl()->sdl) {
            int wx = 0, wy = 0;
            SDL_GetWindowPosition(w->impl()->sdl, &wx, &wy);
            return QueueMouseMove(w, x - wx, y - wy);
        }
    }
    return SDL_WarpMouseGlobal(x, y) == 0;
}

bool QueueMouseMove(HWND window, int x, int y)
{
    HWND w = InputWindow(window);
    if (!w)
        return false;
    ClientPointToWindow(w, x, y);
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = w->impl()->id;
    e.motion.which = kQueuedMouseId;
    e.motion.x = x;
    e.motion.y = y;
    // Relative motion is measured from the last pointer position, including moves that are queued
    // but not yet delivered.
    e.motion.xrel = x - pointerWindowX;
    e.motion.yrel = y - pointerWindowY;
    if (keyDown[VK_LBUTTON])
        e.motion.state |= SDL_BUTTON_LMASK;
    if (keyDown[VK_RBUTTON])
        e.motion.state |= SDL_BUTTON_RMASK;
    if (keyDown[VK_MBUTTON])
        e.motion.state |= SDL_BUTTON_MMASK;
    // Later moves queued before this one is delivered measure from here.
    pointerWindowX = x;
    pointerWindowY = y;
    return PushInput(e);
}

void SetScriptOwnsPointer(bool owns)
{
    scriptOwnsPointer = owns;
}

// True for any non-touch device unless a script owns the pointer; in that case only queued events
// are taken.
bool TakesPointerEvent(uint32_t mouseId)
{
    return mouseId != SDL_TOUCH_MOUSEID && (!scriptOwnsPointer || mouseId == kQueuedMouseId);
}

namespace {

// A button change at window pixel (x, y), where the pointer is.
bool QueueButtonEvent(HWND w, MouseButton button, bool down, int clicks, int x, int y)
{
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = w->impl()->id;
    e.button.which = kQueuedMouseId;
    e.button.button = SdlButton(button);
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    // Clicks are kept between 1 and 255 to fit the event's byte field.
    e.button.clicks = uint8_t(std::clamp(clicks, 1, 255));
    e.button.x = x;
    e.button.y = y;
    return PushInput(e);
}

} // namespace

bool QueueMouseButton(HWND window, MouseButton button, bool down, int clicks, int x, int y)
{
    HWND w = InputWindow(window);
    if (!w)
        return false;
    int wx = x, wy = y;
    ClientPointToWindow(w, wx, wy);
    // A hand moves the mouse there before it presses.
    if ((wx != pointerWindowX || wy != pointerWindowY) && !QueueMouseMove(w, x, y))
        return false;
    return QueueButtonEvent(w, button, down, clicks, wx, wy);
}

// Uses the last window-pixel position, including moves still waiting in the queue, so no move is
// queued first.
bool QueueMouseButtonHere(HWND window, MouseButton button, bool down, int clicks)
{
    HWND w = InputWindow(window);
    return w && QueueButtonEvent(w, button, down, clicks, pointerWindowX, pointerWindowY);
}

bool QueueMouseWheel(HWND window, int notches)
{
    HWND w = InputWindow(window);
    if (!w)
        return false;
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = w->impl()->id;
    e.wheel.which = kQueuedMouseId;
    // Whole notches, with direction normal, so TranslateWheel uses the count as given.
    e.wheel.y = notches;
    e.wheel.preciseY = float(notches);
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    return PushInput(e);
}

// Queues a drop batch: begin, one event per path, then complete. Each path is a copy made with
// SDL_strdup.
bool QueueFileDrop(HWND window, const std::vector<std::string>& paths)
{
    HWND w = InputWindow(window);
    if (!w || paths.empty())
        return false;
    SDL_Event e{};
    e.type = SDL_DROPBEGIN;
    e.drop.windowID = w->impl()->id;
    if (!PushInput(e))
        return false;
    for (const std::string& path : paths) {
        e.type = SDL_DROPFILE;
        // The receiver frees the name, as it does the system's.
        e.drop.file = SDL_strdup(path.c_str());
        if (!PushInput(e)) {
            SDL_free(e.drop.file);
            return false;
        }
    }
    e.type = SDL_DROPCOMPLETE;
    e.drop.file = nullptr;
    return PushInput(e);
}

// The most recently constructed Application becomes the one that GetApp and the dispatch code use.
Application::Application()
{
    theApp = this;
}

Application::~Application()
{
    if (theApp == this)
        theApp = nullptr;
}

// Always returns false, so Run calls it once for each spell of empty queue.
bool Application::OnIdle(long)
{
    if (idleHook)
        idleHook();
    return false;
}

void SetIdleHook(void (*hook)())
{
    idleHook = hook;
}

// Each pass: idle while the queue is empty, wait for one event, then dispatch everything waiting.
// A quit seen at any step ends the loop before the next event is dispatched.
int Application::Run()
{
    quitPosted = false;
    if (!InitInstance())
        return ExitInstance();
    if (!InitVideo())
        return ExitInstance();
    bool idle = true;
    long idleCount = 0;
    while (!quitPosted) {
        SDL_PumpEvents();
        while (idle && !quitPosted && !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
            if (!OnIdle(idleCount++))
                idle = false;
            SDL_PumpEvents();
        }
        if (quitPosted)
            break;
        SDL_Event e;
        WaitForEvent(e, -1);
        Dispatch(e);
        while (!quitPosted && SDL_PollEvent(&e))
            Dispatch(e);
        idle = true;
        idleCount = 0;
    }
    // quitCode comes from PostQuitMessage or from a posted WM_QUIT.
    exitCode = quitCode;
    return ExitInstance();
}

// Calls nest: every Begin sets the wait cursor, and only the End that brings the count back to 0
// restores the default cursor.
void Application::BeginWaitCursor()
{
    if (VideoUp() && WaitCursor())
        SDL_SetCursor(WaitCursor());
    ++waitCount;
}

void Application::EndWaitCursor()
{
    if (waitCount > 0 && --waitCount == 0 && VideoUp())
        SDL_SetCursor(SDL_GetDefaultCursor());
}

Application* GetApp()
{
    return theApp;
}

// Takes effect at once, not through the queue: the pump functions stop before they dispatch the
// next event.
void PostQuitMessage(int exitCode)
{
    quitPosted = true;
    quitCode = exitCode;
}

bool QuitPosted()
{
    return quitPosted;
}

// Returns false once a quit has been posted; without video it dispatches nothing.
bool PumpMessages()
{
    if (!VideoUp())
        return !quitPosted;
    SDL_Event e;
    while (!quitPosted && SDL_PollEvent(&e))
        Dispatch(e);
    return !quitPosted;
}

bool PumpOneMessage()
{
    if (!VideoUp() || quitPosted)
        return false;
    SDL_Event e;
    if (!SDL_PollEvent(&e))
        return false;
    Dispatch(e);
    return true;
}

// Waits for at most one event and dispatches it, then dispatches everything else already waiting.
bool WaitAndPumpMessages(int timeoutMs)
{
    if (!VideoUp())
        return !quitPosted;
    SDL_Event e;
    if (!quitPosted && WaitForEvent(e, timeoutMs))
        Dispatch(e);
    return PumpMessages();
}

SDL_Window* NativeWindow(HWND hwnd)
{
    return hwnd && hwnd->impl() ? hwnd->impl()->sdl : nullptr;
}

SDL_Window* MainNativeWindow()
{
    if (!theApp || !theApp->mainWindow || !theApp->mainWindow->IsWindow())
        return nullptr;
    return NativeWindow(theApp->mainWindow);
}

HWND WindowFromNative(uint32_t sdlWindowId)
{
    return FindWindow(sdlWindowId);
}

// The returned id is what RemoveEventObserver takes; observers are consulted in id order.
int AddEventObserver(EventObserver observer)
{
    int id = nextObserverId++;
    Observers()[id] = std::move(observer);
    return id;
}

void RemoveEventObserver(int id)
{
    Observers().erase(id);
}

} // namespace platform
