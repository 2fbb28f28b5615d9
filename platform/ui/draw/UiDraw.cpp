// ImGui draws the retained dialogs and menus and turns a person's input into their
// handler calls, which run after the drawing (Defer), never inside a present.
#include "platform/ui/draw/UiDraw.h"

#include "platform/d3d/D3D.h"
#include "platform/d3d/D3DOverlay.h"
#include "platform/files/Cp1252.h"
#include "platform/gdi/Gdi.h"
#include "platform/ui/Tree.h"
#include "platform/win/MessageBox.h"
#include "platform/win/NativeWindow.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <backends/imgui_impl_opengl2.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

namespace platform::ui {

namespace {

struct MouseTrack
{
    float x = -FLT_MAX, y = -FLT_MAX;
    bool held[3] = {false, false, false};
    bool latched[3] = {false, false, false};   // pressed since the last frame
    bool uiOwns[3] = {false, false, false};    // the press went to the UI
    bool doubled[3] = {false, false, false};   // a press since the last frame was a double click
    bool doubleNow[3] = {false, false, false}; // the frame being drawn has such a press
    // A release the drawing has not shown yet, and a press after it held over to the next
    // frame, so that the drawing sees the button come up before it goes down again.
    bool upUnshown[3] = {false, false, false};
    bool heldOver[3] = {false, false, false};
    bool heldOverDoubled[3] = {false, false, false};
    // The position the last frame was drawn with: the first known position counts as a
    // move too (the UI's own delta is zero until it has seen two positions).
    float drawnX = -FLT_MAX, drawnY = -FLT_MAX;
    bool moved = false;
    bool pressedAnywhere = false; // a button pressed since the last frame, in the UI or the view
};

struct State
{
    bool context = false;
    SDL_Window* window = nullptr;
    HWND host = nullptr;
    int observer = 0;
    MouseTrack mouse;
    // The picture that has the mouse while a button pressed on it is held.
    const Dialog* captureDialog = nullptr;
    int captureControl = 0;
    std::map<const Menu*, bool> openPopups;
    // A picture control's texture and the bitmap it was made from: a control given a new
    // bitmap gets a new texture.
    struct PictureTexture
    {
        std::weak_ptr<Bitmap> bitmap;
        GLuint texture = 0;
    };
    std::map<const Control*, PictureTexture> textures;
    // Image lists of trees: the texture stays while its bitmap lives.
    struct ImageTexture
    {
        std::weak_ptr<Bitmap> bitmap;
        GLuint texture = 0;
    };
    std::map<const Bitmap*, ImageTexture> imageLists;
    Dialog* fullWindow = nullptr; // the one dialog of a window of its own
    uint64_t lastFrame = 0;
    // Keys (scan codes) pressed since the last frame, and those of them already let go: a
    // press and release between two frames still counts as a press once.
    std::vector<int> keysPressed, keysToRelease;
    // Keys (scan codes) a tool window passed on to the main window while they are held.
    std::vector<int> keysPassedOn;
    // The edit being typed into (its dialog null: none), where it lies on the screen and
    // whether its text changed; `left` marks an edit whose leaving was told already.
    struct Typing
    {
        const Dialog* dialog = nullptr;
        int id = 0;
        ImVec2 min, max;
        bool changed = false;
    };
    Typing typing, left;
    // The tree whose item label is being edited and where its field lies: a press anywhere
    // else (another window, the 3-D view) ends the edit and keeps the name typed, as the field
    // losing the keyboard does.
    struct LabelField
    {
        TreeCtrl* tree = nullptr;
        ImVec2 min, max;
    };
    LabelField label;
    // Keys (scan codes) the dialogs' or the menu bar's keyboard took down: their release is
    // theirs too.
    std::vector<int> keysTaken;
    // The edit that the keyboard gave the focus: its text is selected as it becomes the one
    // typed into, so that what is typed replaces it.
    Typing selectAll;
    // The menu bar driven by the keyboard: Alt alone or Alt and an underlined letter, then the
    // arrows, Return and Esc.
    struct MenuKeys
    {
        Dialog* dialog = nullptr; // the window whose own menu bar the keys are on (null: the host's)
        int bar = -1;             // the menu of the bar the keys are on (-1: none)
        bool open = false;        // its list is open
        int item = -1;            // the item of the open list the keys are on
        bool shown = false;
        bool altAlone = false; // Alt went down and no other key since
    };
    MenuKeys menuKeys;
    ImGuiID keysPopup = 0; // the list of the bar the keys opened
    // Ctrl+Tab moved the keys: the window the drawing gives the focus next (or the view).
    Dialog* windowToFocus = nullptr;
    bool viewToFocus = false;
    // The item of the context menu the keys are on (-1: none yet), and the menu it belongs to.
    int trackKeyItem = -1;
    const Menu* trackKeyMenu = nullptr;
    // The list of that item the keys opened (Right or Return on it): open, drawn open yet, the
    // item of it the keys are on; and the item whose list Left or Esc closed, for the drawing.
    bool trackSubOpen = false, trackSubShown = false;
    int trackSubItem = -1, trackSubClosing = -1;
};

State& S()
{
    static State s;
    return s;
}

// The windows' texts are code page, but a name may come as the system or another tool spelt it
// (a world's node named in UTF-8 by an older import): its letters show once, not doubled.
std::string Utf8(std::string_view text)
{
    return TextWithNamesToUtf8(text);
}

int ButtonIndex(uint8_t sdlButton)
{
    switch (sdlButton) {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    default:
        return -1;
    }
}

bool PointInUi(float x, float y)
{
    State& s = S();
    if (s.fullWindow || ModalDialog())
        return true;
    if (Host().menuBarHeight > 0 && y < Host().menuBarHeight)
        return true;
    if (Host().tracked)
        return true;
    for (Dialog* d : Dialogs()) {
        if (!d->IsWindowVisible() || d->Popup())
            continue;
        RECT r = d->GetWindowRect();
        if (x >= float(r.left) && x < float(r.right) && y >= float(r.top) && y < float(r.bottom))
            return true;
    }
    return false;
}

// Which dialog is under a point (the last drawn is on top); null for none.
Dialog* DialogAt(float x, float y)
{
    Dialog* hit = nullptr;
    for (Dialog* d : Dialogs()) {
        if (!d->IsWindowVisible() || d->Popup())
            continue;
        RECT r = d->GetWindowRect();
        if (x >= float(r.left) && x < float(r.right) && y >= float(r.top) && y < float(r.bottom))
            hit = d;
    }
    return hit;
}

// The keys a window takes while it has the focus: Enter and Esc, and the keys its trees act
// on (the arrows move the caret, F2 edits a label, F5 fills a tree again, Delete resets a
// task's parameter).
int VirtualKeyOf(SDL_Keycode k)
{
    if (k >= SDLK_F1 && k <= SDLK_F12)
        return VK_F1 + int(k - SDLK_F1);
    switch (k) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return VK_RETURN;
    case SDLK_ESCAPE:
        return VK_ESCAPE;
    case SDLK_UP:
        return VK_UP;
    case SDLK_DOWN:
        return VK_DOWN;
    case SDLK_LEFT:
        return VK_LEFT;
    case SDLK_RIGHT:
        return VK_RIGHT;
    case SDLK_DELETE:
        return VK_DELETE;
    case SDLK_SPACE:
        return VK_SPACE;
    case SDLK_TAB:
        return VK_TAB;
    case SDLK_PAGEUP:
        return VK_PRIOR;
    case SDLK_PAGEDOWN:
        return VK_NEXT;
    default:
        return 0;
    }
}

// Whether a field of the UI is being typed into now. The io's flags tell what the last drawn
// frame began with: a key that comes right after a field or its dialog went (Return in a file
// dialog, then Esc) would be taken for the gone field and reach nobody.
bool FieldActiveNow()
{
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    return g.ActiveId != 0 && g.InputTextState.ID == g.ActiveId;
}

char LetterOfKey(SDL_Keycode key)
{
    if (key >= SDLK_a && key <= SDLK_z)
        return char('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9)
        return char('0' + (key - SDLK_0));
    return 0;
}

bool HeldNow(const SDL_Event& e, SDL_Keymod mod, int vk)
{
    return (e.key.keysym.mod & mod) != 0 || (GetKeyState(vk) & 0x8000) != 0;
}

// The item a key steps to in a menu's list: separators are passed over.
int StepMenuItem(const Menu& menu, int from, int step)
{
    const int count = int(menu.Items().size());
    int i = from >= 0 ? from : step > 0 ? -1 : count;
    for (int n = 0; n < count; ++n) {
        i = ((i + step) % count + count) % count;
        if (!menu.Items()[size_t(i)].separator)
            return i;
    }
    return -1;
}

void CloseMenuKeys()
{
    S().menuKeys = State::MenuKeys{};
}

// The menu bar by the keyboard, as a person without a mouse opens it: Alt alone puts the keys on
// its first menu, Alt with a letter a menu's caption underlines opens that menu; Left and Right go
// from menu to menu, Up and Down through the items, Return chooses (or opens), Esc steps back.
// True when the key was the menu's.
bool MenuKeys(const SDL_Event& e)
{
    State& s = S();
    State::MenuKeys& mk = s.menuKeys;
    if (e.type == SDL_TEXTINPUT)
        return mk.bar >= 0;
    if (mk.dialog && (!IsLiveDialog(mk.dialog) || !mk.dialog->IsWindowVisible() || !mk.dialog->MenuBar()))
        mk = State::MenuKeys{};
    Menu* hostMenu = s.fullWindow || ModalDialog() ? nullptr : GetMenu(s.host);
    if (!hostMenu || hostMenu->Items().empty() || Host().menuBarHeight <= 0)
        hostMenu = nullptr;
    // A tool window with a menu bar of its own (the Texture Manager's) opens it by Alt and its
    // letters while it has the keys, as the host's bar opens.
    Dialog* focused = ModalDialog() ? nullptr : FocusedDialog();
    Menu* ownMenu =
        focused && focused->MenuBar() && !focused->MenuBar()->Items().empty() ? focused->MenuBar() : nullptr;
    Menu* menu = mk.bar >= 0 ? (mk.dialog ? mk.dialog->MenuBar() : hostMenu) : hostMenu;
    if (!menu && !ownMenu) {
        mk = State::MenuKeys{};
        return false;
    }
    const SDL_Keycode key = e.key.keysym.sym;
    const bool isAlt = key == SDLK_LALT || key == SDLK_RALT;
    if (isAlt) {
        if (e.type == SDL_KEYDOWN && !e.key.repeat)
            mk.altAlone = !HeldNow(e, KMOD_CTRL, VK_CONTROL) && !HeldNow(e, KMOD_SHIFT, VK_SHIFT);
        else if (e.type == SDL_KEYUP && mk.altAlone) {
            mk.altAlone = false;
            if (mk.bar >= 0)
                CloseMenuKeys();
            else if (hostMenu)
                mk = State::MenuKeys{nullptr, 0, false, -1, false, false};
        }
        return false;
    }
    if (e.type != SDL_KEYDOWN)
        return false;
    mk.altAlone = false;
    const bool alt = HeldNow(e, KMOD_ALT, VK_MENU), ctrl = HeldNow(e, KMOD_CTRL, VK_CONTROL);
    if (mk.bar < 0) {
        // Alt with a letter: a window's own underlined letter comes first, then its own menu bar.
        const char letter = LetterOfKey(key);
        if (!alt || ctrl || !letter)
            return false;
        if (focused && focused->MnemonicControl(letter) != 0)
            return false;
        for (Menu* bar : {ownMenu, hostMenu})
            for (int i = 0; bar && i < int(bar->Items().size()); ++i)
                if (!bar->Items()[size_t(i)].separator &&
                    MnemonicLetter(bar->Items()[size_t(i)].caption) == letter) {
                    mk.dialog = bar == ownMenu ? focused : nullptr;
                    mk.bar = i;
                    mk.open = bar->Items()[size_t(i)].popup != nullptr;
                    mk.item = mk.open ? StepMenuItem(*bar->Items()[size_t(i)].popup, -1, 1) : -1;
                    mk.shown = false;
                    return true;
                }
        return false;
    }
    if (!menu) {
        mk = State::MenuKeys{};
        return false;
    }
    const int count = int(menu->Items().size());
    auto openMenu = [&](int index) {
        mk.bar = index;
        mk.open = menu->Items()[size_t(index)].popup != nullptr;
        mk.item = mk.open ? StepMenuItem(*menu->Items()[size_t(index)].popup, -1, 1) : -1;
        mk.shown = false;
    };
    auto byLetter = [&](const Menu& in, char letter) {
        for (int i = 0; i < int(in.Items().size()); ++i)
            if (!in.Items()[size_t(i)].separator && MnemonicLetter(in.Items()[size_t(i)].caption) == letter)
                return i;
        return -1;
    };
    auto choose = [&](const Menu::Item& item) {
        const uint32_t id = item.id;
        const HWND host = s.host;
        Dialog* owner = mk.dialog;
        CloseMenuKeys();
        if (id == 0 || !item.enabled)
            return;
        if (owner)
            Defer([owner, id] {
                if (IsLiveDialog(owner))
                    owner->OnCommand(int(id));
            });
        else
            Defer([host, id] { ChooseMenuItem(host, id); });
    };
    const char letter = LetterOfKey(key);
    Menu* list = mk.open ? menu->Items()[size_t(mk.bar)].popup.get() : nullptr;
    switch (key) {
    case SDLK_LEFT:
    case SDLK_RIGHT: {
        const int index = (mk.bar + (key == SDLK_LEFT ? -1 : 1) + count) % count;
        if (mk.open)
            openMenu(index);
        else
            mk.bar = index;
        return true;
    }
    case SDLK_DOWN:
    case SDLK_UP:
        if (!list)
            openMenu(mk.bar);
        else
            mk.item = StepMenuItem(*list, mk.item, key == SDLK_DOWN ? 1 : -1);
        return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        if (alt)
            return false;
        if (!list)
            openMenu(mk.bar);
        else if (mk.item >= 0 && !list->Items()[size_t(mk.item)].popup)
            choose(list->Items()[size_t(mk.item)]);
        return true;
    case SDLK_ESCAPE:
        if (mk.open)
            mk.open = false, mk.item = -1, mk.shown = false;
        else
            CloseMenuKeys();
        return true;
    default:
        break;
    }
    if (letter && !ctrl) {
        if (list) {
            if (const int i = byLetter(*list, letter); i >= 0 && !list->Items()[size_t(i)].popup)
                choose(list->Items()[size_t(i)]);
        } else if (const int i = byLetter(*menu, letter); i >= 0) {
            openMenu(i);
        }
        return true;
    }
    // Another key leaves the menu and does what it does.
    CloseMenuKeys();
    return false;
}

// A context menu by the keyboard, as a list of the menu bar: Up and Down go through its items
// (Home and End to the first and the last), Return chooses the item the keys are on, a letter
// an item's caption underlines chooses that item, Esc closes the menu. Right or Return on an item
// with a list of its own opens that list, whose items the same keys go through; Left or Esc
// closes it back to the menu. Those keys (and their
// releases) are the menu's while it is open, whichever window had the keys; any other goes where
// it went before (Delete still deletes, and the menu goes with what it was opened for). True
// when taken.
bool TrackedMenuKeys(const SDL_Event& e)
{
    State& s = S();
    HostState& h = Host();
    if (e.type == SDL_KEYUP) {
        auto& taken = s.keysTaken;
        const auto was = std::find(taken.begin(), taken.end(), int(e.key.keysym.scancode));
        if (was == taken.end())
            return false;
        taken.erase(was);
        return true;
    }
    if (!h.tracked || e.type != SDL_KEYDOWN)
        return false;
    Menu& menu = *h.tracked;
    if (s.trackKeyMenu != &menu) {
        s.trackKeyMenu = &menu;
        s.trackKeyItem = -1;
        s.trackSubOpen = false;
    }
    const Menu::Item* keyItem = menu.ItemAt(s.trackKeyItem);
    Menu* sub = s.trackSubOpen && keyItem ? keyItem->popup.get() : nullptr;
    // The list the keys go through: the item's own when they opened it.
    Menu& list = sub ? *sub : menu;
    int& at = sub ? s.trackSubItem : s.trackKeyItem;
    auto choose = [&](int index) {
        const Menu::Item* item = list.ItemAt(index);
        if (!item || item->popup || item->separator)
            return;
        const uint32_t id = item->id;
        s.trackKeyItem = -1;
        s.trackSubOpen = false;
        Defer([id] { ChooseTrackedItem(id); });
    };
    auto openSub = [&] {
        if (sub || !keyItem || !keyItem->popup || !keyItem->enabled)
            return false;
        s.trackSubOpen = true;
        s.trackSubShown = false;
        s.trackSubItem = StepMenuItem(*keyItem->popup, -1, 1);
        return true;
    };
    auto closeSub = [&] {
        s.trackSubOpen = false;
        s.trackSubClosing = s.trackKeyItem;
    };
    const SDL_Keycode key = e.key.keysym.sym;
    bool taken = true;
    switch (key) {
    case SDLK_ESCAPE:
        if (sub)
            closeSub();
        else
            h.trackCancelled = true;
        break;
    case SDLK_LEFT:
        if (sub)
            closeSub();
        break;
    case SDLK_RIGHT:
        openSub();
        break;
    case SDLK_DOWN:
    case SDLK_UP:
        at = StepMenuItem(list, at, key == SDLK_DOWN ? 1 : -1);
        break;
    case SDLK_HOME:
        at = StepMenuItem(list, -1, 1);
        break;
    case SDLK_END:
        at = StepMenuItem(list, -1, -1);
        break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        if (!openSub())
            choose(at);
        break;
    default: {
        taken = false;
        const char letter = LetterOfKey(key);
        for (int i = 0; letter && i < list.GetItemCount(); ++i)
            if (!list.ItemAt(i)->separator && MnemonicLetter(list.ItemAt(i)->caption) == letter) {
                choose(i);
                taken = true;
                break;
            }
        break;
    }
    }
    if (taken)
        s.keysTaken.push_back(int(e.key.keysym.scancode));
    return taken;
}

void DeferTree(TreeCtrl* tree, std::function<void(TreeCtrl&)> work);

// The field being typed into hands its text to its window, as leaving it by a click does.
void LeaveTypedField(State& s)
{
    Dialog* dp = const_cast<Dialog*>(s.typing.dialog);
    const int id = s.typing.id;
    Defer([dp, id] {
        if (IsLiveDialog(dp))
            dp->LeaveEdit(id);
    });
    s.left = s.typing;
}

// Ctrl+Tab (with Shift: backwards) moves the keyboard from the main window's view through the
// shown tool windows in turn and back to the view, as a person without a mouse reaches them. The
// window reached has the keys on the control it had them on (its first one at first), framed.
bool WindowCycleKeys(const SDL_Event& e)
{
    State& s = S();
    if (e.type != SDL_KEYDOWN || e.key.keysym.sym != SDLK_TAB || !HeldNow(e, KMOD_CTRL, VK_CONTROL) ||
        HeldNow(e, KMOD_ALT, VK_MENU) || ModalDialog() || s.fullWindow)
        return false;
    std::vector<Dialog*> windows;
    int at = -1;
    for (Dialog* d : Dialogs())
        if (d->IsWindowVisible() && d->IsWindowEnabled() && !d->Modal() && !d->Popup()) {
            if (d->HasFocus())
                at = int(windows.size());
            windows.push_back(d);
        }
    if (windows.empty())
        return false;
    // A field being typed into is left as a click elsewhere leaves it: its window takes what was
    // typed, and a tree's name being edited is kept.
    if (FieldActiveNow()) {
        if (s.typing.dialog && s.typing.changed)
            LeaveTypedField(s);
        s.typing = State::Typing{};
        if (s.label.tree)
            DeferTree(s.label.tree, [](TreeCtrl& tree) { tree.EndEditLabelNow(false); });
        ImGui::ClearActiveID();
    }
    const int count = int(windows.size());
    // Index `count` is the view.
    const int next = HeldNow(e, KMOD_SHIFT, VK_SHIFT) ? (at < 0       ? count - 1
                                                         : at - 1 < 0 ? count
                                                                      : at - 1)
                                                      : (at < 0 ? 0 : at + 1);
    Dialog* to = next >= 0 && next < count ? windows[size_t(next)] : nullptr;
    for (Dialog* d : Dialogs())
        d->SetFocus(d == to);
    s.windowToFocus = to;
    s.viewToFocus = to == nullptr;
    if (to) {
        to->MoveFocusTo(to->FocusControl() != 0 ? to->FocusControl() : to->NextFocusControl(false));
        LogLine(
            ("The keyboard goes to window " + std::to_string(to->ResourceId()) + " \"" + to->Caption() + "\"")
                .c_str());
    } else {
        LogLine("The keyboard goes to the main window's view");
    }
    s.keysTaken.push_back(int(e.key.keysym.scancode));
    return true;
}

// The keys of the dialogs' conventions that reach the window with the keyboard whatever ImGui
// makes of them: Tab and Shift+Tab go through its controls (out of a field typed into too: ImGui's
// own Tab goes from field to field only), and Alt with a letter a caption underlines presses that
// control (in a modal dialog the letter alone too while no field is typed into). True when taken.
bool DialogKeys(const SDL_Event& e)
{
    State& s = S();
    if (e.type == SDL_TEXTINPUT)
        return false;
    const int scan = int(e.key.keysym.scancode);
    auto& taken = s.keysTaken;
    if (e.type == SDL_KEYUP) {
        const auto was = std::find(taken.begin(), taken.end(), scan);
        if (was == taken.end())
            return false;
        taken.erase(was);
        return true;
    }
    if (e.type != SDL_KEYDOWN)
        return false;
    Dialog* d = FocusedDialog();
    if (!d || !d->IsWindowEnabled())
        return false;
    // A tree's item label being edited keeps its keys.
    const bool typing = FieldActiveNow();
    if (typing && s.typing.dialog != d)
        return false;
    const SDL_Keycode key = e.key.keysym.sym;
    const bool alt = HeldNow(e, KMOD_ALT, VK_MENU), ctrl = HeldNow(e, KMOD_CTRL, VK_CONTROL);
    const bool shift = HeldNow(e, KMOD_SHIFT, VK_SHIFT);
    if ((key == SDLK_APPLICATION || (key == SDLK_F10 && shift)) && !alt && !ctrl && !typing && !d->Modal()) {
        // The context-menu key: a tool window's tree opens its menu at the caret's line.
        TreeCtrl* tree = nullptr;
        if (const Control* c = d->GetDlgItem(d->FocusControl()); c && c->kind == ControlKind::Tree)
            tree = c->tree;
        for (const Control& c : d->Controls())
            if (!tree && c.kind == ControlKind::Tree && c.visible)
                tree = c.tree;
        if (!tree)
            return false;
        DeferTree(tree, [](TreeCtrl& t) { t.ContextMenuKey(); });
    } else if (key == SDLK_TAB && !alt && !ctrl) {
        Defer([d, shift] {
            if (IsLiveDialog(d))
                d->PressKey(VK_TAB, shift);
        });
    } else if (const char letter = LetterOfKey(key);
               letter && !ctrl && (alt || (!typing && d->Modal())) && d->MnemonicControl(letter) != 0) {
        Defer([d, letter] {
            if (IsLiveDialog(d))
                d->PressMnemonic(letter);
        });
    } else {
        return false;
    }
    if (std::find(taken.begin(), taken.end(), scan) == taken.end())
        taken.push_back(scan);
    return true;
}

bool Observe(const SDL_Event& e)
{
    State& s = S();
    if (!s.context)
        return false;
    const uint32_t ours = s.window ? SDL_GetWindowID(s.window) : 0;
    auto mine = [&](uint32_t windowId) { return windowId == 0 || windowId == ours; };
    ImGuiIO& io = ImGui::GetIO();
    switch (e.type) {
    case SDL_MOUSEMOTION:
        if (!mine(e.motion.windowID) || !TakesPointerEvent(e.motion.which))
            return false;
        s.mouse.x = float(e.motion.x);
        s.mouse.y = float(e.motion.y);
        return s.mouse.uiOwns[0] || s.mouse.uiOwns[1] || s.mouse.uiOwns[2];
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (!mine(e.button.windowID))
            return false;
        const int b = ButtonIndex(e.button.button);
        s.mouse.x = float(e.button.x);
        s.mouse.y = float(e.button.y);
        if (b < 0)
            return false;
        if (e.type == SDL_MOUSEBUTTONDOWN) {
            s.mouse.pressedAnywhere = true;
            CloseMenuKeys();
            // ImGui sees only the presses that are the UI's: a press in the 3-D view
            // must not drag a window it later passes over.
            s.mouse.uiOwns[b] = PointInUi(s.mouse.x, s.mouse.y);
            s.mouse.held[b] = s.mouse.uiOwns[b];
            // The drawing sees at most one press a frame, so the system's count tells a
            // double click (the second press of a pair), not the time between frames.
            const bool twice = e.button.clicks >= 2 && e.button.clicks % 2 == 0;
            if (s.mouse.uiOwns[b] && io.MouseDown[b] && s.mouse.upUnshown[b]) {
                // The last frame drew the button down, and it came up since: a press now would
                // look to the drawing as the same press held on, and be lost (the second click
                // of a double click whose halves fall in two frames). It waits a frame.
                s.mouse.heldOver[b] = true;
                s.mouse.heldOverDoubled[b] = twice;
            } else {
                s.mouse.latched[b] = s.mouse.uiOwns[b];
                if (twice)
                    s.mouse.doubled[b] = s.mouse.uiOwns[b];
            }
            // A click decides the keyboard focus: the window under it, or the 3-D view.
            Dialog* hit = DialogAt(s.mouse.x, s.mouse.y);
            if (!ModalDialog())
                for (Dialog* d : Dialogs())
                    d->SetFocus(d == hit);
            return s.mouse.uiOwns[b];
        }
        s.mouse.held[b] = false;
        s.mouse.upUnshown[b] = true;
        const bool owned = s.mouse.uiOwns[b];
        s.mouse.uiOwns[b] = false;
        return owned;
    }
    case SDL_MOUSEWHEEL:
        if (!mine(e.wheel.windowID))
            return false;
        // Every notch counts: the back end takes an event of several notches for one.
        io.MouseWheel += float(e.wheel.y);
        io.MouseWheelH -= float(e.wheel.x);
        return PointInUi(s.mouse.x, s.mouse.y);
    case SDL_WINDOWEVENT:
        // A button held as the focus leaves is let go where the program never hears of it: a
        // drag in a tool window (a tree's drag and drop, which holds the 3-D view still) ends
        // where the pointer was, as its release would, and does not follow the pointer back.
        if (FocusLeavesProgram(e.window.event, e.window.data1))
            for (int b = 0; b < 3; ++b)
                if (s.mouse.held[b]) {
                    s.mouse.held[b] = false;
                    s.mouse.upUnshown[b] = true;
                }
        return false;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT: {
        // A press and release within one frame would never reach the drawing's own key state,
        // so an open context menu hears its keys here, whichever window has them.
        if (TrackedMenuKeys(e))
            return true;
        const uint32_t id = e.type == SDL_TEXTINPUT ? e.text.windowID : e.key.windowID;
        if (!mine(id))
            return false;
        const int scan = e.type == SDL_TEXTINPUT ? -1 : int(e.key.keysym.scancode);
        // Alt+Enter is the switch between full screen and a window, a system key as the window
        // layer delivers it: no window's Enter (it pressed a dialog's default button: a shadow-map
        // run started, a typed file name saved). The main window hears it unless a modal dialog
        // is open, which keeps every key from its disabled owner; its release follows it.
        if (e.type != SDL_TEXTINPUT &&
            (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER)) {
            auto& passed = s.keysPassedOn;
            const auto was = std::find(passed.begin(), passed.end(), scan);
            const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0 || (GetKeyState(VK_MENU) & 0x8000) != 0;
            const bool ctrl = (e.key.keysym.mod & KMOD_CTRL) != 0 || (GetKeyState(VK_CONTROL) & 0x8000) != 0;
            if (e.type == SDL_KEYDOWN && alt && !ctrl) {
                if (ModalDialog())
                    return true;
                if (was == passed.end())
                    passed.push_back(scan);
                return false;
            }
            if (e.type == SDL_KEYUP && was != passed.end()) {
                passed.erase(was);
                return false;
            }
            // Its release under a modal dialog switches nothing either.
            if (e.type == SDL_KEYUP && alt && !ctrl && ModalDialog())
                return true;
        }
        if (WindowCycleKeys(e) || MenuKeys(e) || DialogKeys(e))
            return true;
        const bool wasUp = scan >= 0 && scan < IM_ARRAYSIZE(io.KeysDown) && !io.KeysDown[scan];
        ImGui_ImplSDL2_ProcessEvent(&e);
        if (e.type != SDL_TEXTINPUT) {
            // Shift, Ctrl and Alt as the program's keyboard holds them (the system's state misses
            // keys that came through the queue), so that Shift+arrows and Ctrl+A select in a field
            // as in any edit control. This event's own key is not in that state yet.
            const SDL_Keycode key = e.key.keysym.sym;
            const bool down = e.type == SDL_KEYDOWN;
            const auto held = [&](int vk, SDL_Keycode left, SDL_Keycode right, bool system) {
                return key == left || key == right ? down : system || (GetKeyState(vk) & 0x8000) != 0;
            };
            io.KeyShift = held(VK_SHIFT, SDLK_LSHIFT, SDLK_RSHIFT, io.KeyShift);
            io.KeyCtrl = held(VK_CONTROL, SDLK_LCTRL, SDLK_RCTRL, io.KeyCtrl);
            io.KeyAlt = held(VK_MENU, SDLK_LALT, SDLK_RALT, io.KeyAlt);
        }
        if (e.type != SDL_TEXTINPUT) {
            const int code = scan;
            auto& pressed = s.keysPressed;
            auto& release = s.keysToRelease;
            if (e.type == SDL_KEYDOWN) {
                // A key let go after the last frame saw it pressed is pressed anew: the frame
                // must see a new press, not a key held since then.
                if (code >= 0 && code < IM_ARRAYSIZE(io.KeysDown) &&
                    std::find(release.begin(), release.end(), code) == release.end() && wasUp)
                    io.KeysDownDuration[code] = -1.0f;
                if (std::find(pressed.begin(), pressed.end(), code) == pressed.end())
                    pressed.push_back(code);
                release.erase(std::remove(release.begin(), release.end(), code), release.end());
            } else if (code >= 0 && code < IM_ARRAYSIZE(io.KeysDown) &&
                       std::find(pressed.begin(), pressed.end(), code) != pressed.end()) {
                // The drawing has not seen this press yet: it stays down for one frame.
                io.KeysDown[code] = true;
                release.push_back(code);
            }
        }
        Dialog* focused = FocusedDialog();
        const bool typing = FieldActiveNow();
        if (!focused && !typing && ImGui::GetActiveID() == 0)
            return false;
        // A window that passes on the keys it does not act on (a tool window) lets them and what
        // they type reach the main window: its shortcuts (F6 for the Model View) work after a
        // click into the window's list. While a modal dialog is open every key stays with the
        // dialogs, as their owner is disabled; a key goes up where it went down.
        if (!typing && focused && !ModalDialog() && ImGui::GetActiveID() == 0) {
            auto& passed = s.keysPassedOn;
            const auto was = std::find(passed.begin(), passed.end(), scan);
            if (e.type == SDL_TEXTINPUT)
                return false;
            if (e.type == SDL_KEYUP && was != passed.end()) {
                passed.erase(was);
                return false;
            }
            if (e.type == SDL_KEYDOWN && !focused->TakesKey(VirtualKeyOf(e.key.keysym.sym))) {
                if (was == passed.end())
                    passed.push_back(scan);
                return false;
            }
        }
        if (e.type == SDL_KEYDOWN && !typing && focused) {
            const int vk = VirtualKeyOf(e.key.keysym.sym);
            const bool shift = io.KeyShift;
            if (vk)
                Defer([focused, vk, shift] {
                    for (Dialog* d : Dialogs())
                        if (d == focused) {
                            d->PressKey(vk, shift);
                            return;
                        }
                });
        }
        return true;
    }
    default:
        return false;
    }
}

// A texture of 0xAARRGGBB pixels, top row first.
GLuint UploadTexture(int width, int height, const uint32_t* pixels, GLint filter)
{
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
    return tex;
}

void UploadPicture(Control& c)
{
    State& s = S();
    if (!c.picture)
        return;
    auto it = s.textures.find(&c);
    if (it != s.textures.end()) {
        // The same bitmap shares the weak pointer's owner (an expired one keeps it too).
        const std::weak_ptr<Bitmap>& was = it->second.bitmap;
        if (!was.owner_before(c.picture) && !c.picture.owner_before(was))
            return;
        glDeleteTextures(1, &it->second.texture);
        s.textures.erase(it);
    }
    s.textures[&c] = State::PictureTexture{
        c.picture, UploadTexture(c.picture->width, c.picture->height, c.picture->pixels.data(), GL_LINEAR)};
}

ImU32 Colour(uint32_t rgb)
{
    return IM_COL32((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, 0xFF);
}

// The texture of a tree's image list; white pixels are the mask (transparent).
GLuint ImageListTexture(const std::shared_ptr<Bitmap>& strip)
{
    State& s = S();
    auto it = s.imageLists.find(strip.get());
    if (it != s.imageLists.end() && !it->second.bitmap.expired())
        return it->second.texture;
    if (it != s.imageLists.end()) {
        glDeleteTextures(1, &it->second.texture);
        s.imageLists.erase(it);
    }
    std::vector<uint32_t> pixels = strip->pixels;
    for (uint32_t& p : pixels)
        p = (p & 0xFFFFFF) == 0xFFFFFF ? 0 : (p | 0xFF000000u);
    const GLuint tex = UploadTexture(strip->width, strip->height, pixels.data(), GL_NEAREST);
    s.imageLists[strip.get()] = State::ImageTexture{strip, tex};
    return tex;
}

// Runs `work` on the tree after the drawing, when the tree still exists then.
void DeferTree(TreeCtrl* tree, std::function<void(TreeCtrl&)> work)
{
    Defer([tree, work = std::move(work)] {
        const auto& all = Trees();
        if (std::find(all.begin(), all.end(), tree) != all.end())
            work(*tree);
    });
}

// The rows on screen only (a tree of many thousands of items costs what its
// window shows), input turned into the tree's own mouse and key calls.
void DrawTree(Dialog& d, Control& c, float top)
{
    TreeCtrl& t = *c.tree;
    constexpr int kScrollBar = 14;
    const int rowsWidth = std::max(c.width - kScrollBar, 1);
    if (t.ClientWidth() != rowsWidth || t.ClientHeight() != c.height)
        t.SetClientSize(rowsWidth, c.height);
    ImGui::SetCursorPos(ImVec2(float(c.x), float(c.y) + top));
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    t.SetScreenOrigin(int(origin.x), int(origin.y));
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 end(origin.x + float(c.width), origin.y + float(c.height));
    draw->PushClipRect(origin, end, true);
    draw->AddRectFilled(origin, end, Colour(GetSysColour(SysColour::Window)));

    const auto& rows = t.Rows();
    const int first = t.TopRow();
    const int shown = t.ClientHeight() / TreeCtrl::kRowHeight + 1;
    const int last = std::min(int(rows.size()), first + shown);
    const float fontHeight = ImGui::GetFontSize();
    GLuint images = t.ImageList() ? ImageListTexture(t.ImageList()) : 0;
    std::vector<HTREEITEM> cut;
    for (int r = first; r < last; ++r) {
        const HTREEITEM item = rows[size_t(r)];
        const float y = origin.y + float((r - first) * TreeCtrl::kRowHeight);
        const float indent = float(t.Depth(item) * TreeCtrl::kIndent);
        float x = origin.x + indent;
        if (t.ItemHasChildren(item)) {
            const ImVec2 box(x + 5, y + 6);
            draw->AddRect(box, ImVec2(box.x + 9, box.y + 9), IM_COL32(128, 128, 128, 255));
            draw->AddLine(ImVec2(box.x + 2, box.y + 4.5f), ImVec2(box.x + 7, box.y + 4.5f),
                          IM_COL32(0, 0, 0, 255));
            if (!t.IsExpanded(item))
                draw->AddLine(ImVec2(box.x + 4.5f, box.y + 2), ImVec2(box.x + 4.5f, box.y + 7),
                              IM_COL32(0, 0, 0, 255));
        }
        x += float(TreeCtrl::kIndent);
        if (images) {
            int image = 0, selectedImage = 0;
            t.GetItemImage(item, image, selectedImage);
            const int index = item == t.GetSelectedItem() ? selectedImage : image;
            const Bitmap& strip = *t.ImageList();
            const float u0 = float(index * TreeCtrl::kImageSize) / float(strip.width);
            const float u1 = float((index + 1) * TreeCtrl::kImageSize) / float(strip.width);
            draw->AddImage(reinterpret_cast<ImTextureID>(uintptr_t(images)), ImVec2(x, y),
                           ImVec2(x + float(TreeCtrl::kImageSize), y + float(TreeCtrl::kImageSize)),
                           ImVec2(u0, 0), ImVec2(u1, 1));
            x += float(TreeCtrl::kImageSize);
        }
        const std::string label = Utf8(t.GetItemText(item));
        const float labelWidth = ImGui::CalcTextSize(label.c_str()).x + 4;
        if (x + labelWidth > origin.x + float(rowsWidth))
            cut.push_back(item);
        TreeRowColours colours = t.RowColours(item);
        if (!colours.custom) {
            const bool marked =
                (item == t.GetSelectedItem() && t.PaintsCaret()) || item == t.GetDropHilightItem();
            colours.text = GetSysColour(marked ? SysColour::HighlightText : SysColour::WindowText);
            colours.back = GetSysColour(marked ? SysColour::Highlight : SysColour::Window);
        }
        draw->AddRectFilled(ImVec2(x, y + 1), ImVec2(x + labelWidth, y + float(TreeCtrl::kRowHeight) - 1),
                            Colour(colours.back));
        if (item == t.EditingItem()) {
            ImGui::SetCursorScreenPos(ImVec2(x, y + 1));
            // The field grows with what is typed or pasted into it, however long.
            std::string text = Utf8(t.EditText());
            ImGui::SetNextItemWidth(std::max(labelWidth + 40, 80.0f));
            ImGui::SetKeyboardFocusHere();
            // Dark on white with a frame, as the list's own rows: the style's light text is
            // for the dark windows and would vanish on the tree's light back.
            ImGui::PushStyleColor(
                ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(Colour(GetSysColour(SysColour::WindowText))));
            ImGui::PushStyleColor(ImGuiCol_FrameBg,
                                  ImGui::ColorConvertU32ToFloat4(Colour(GetSysColour(SysColour::Window))));
            ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(0, 0, 0, 1));
            ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
            const bool entered =
                ImGui::InputText(("##edit" + std::to_string(item)).c_str(), &text,
                                 ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll);
            ImGui::PopStyleVar();
            ImGui::PopStyleColor(3);
            S().label = State::LabelField{&t, ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
            t.EditText() = Utf8ToCp1252(text);
            // The keys belong to the field whichever control of the window had the focus:
            // Return keeps the typed name, Escape gives it up.
            const bool escaped = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
            if (entered || escaped)
                DeferTree(&t, [escaped](TreeCtrl& tree) { tree.EndEditLabelNow(escaped); });
        } else {
            draw->AddText(ImVec2(x + 2, y + (float(TreeCtrl::kRowHeight) - fontHeight) / 2),
                          Colour(colours.text), label.c_str());
        }
    }

    t.NoteCutRows(std::move(cut));

    // The scroll bar: a thumb for the shown share of the rows.
    const int total = int(rows.size());
    const int page = std::max(t.GetVisibleCount(), 1);
    const ImVec2 barTop(origin.x + float(rowsWidth), origin.y);
    draw->AddRectFilled(barTop, end, IM_COL32(212, 208, 200, 255));
    if (total > page) {
        const float h = float(c.height);
        const float thumbH = std::max(h * float(page) / float(total), 12.0f);
        const float thumbY = barTop.y + (h - thumbH) * float(first) / float(total - page);
        draw->AddRectFilled(ImVec2(barTop.x + 2, thumbY), ImVec2(end.x - 2, thumbY + thumbH),
                            IM_COL32(128, 128, 128, 255));
    }
    draw->PopClipRect();

    // Input: one invisible button over the rows, one over the scroll bar.
    const ImGuiIO& io = ImGui::GetIO();
    TreeCtrl* tp = &t;
    Dialog* dp = &d;
    const int controlId = c.id;
    ImGui::SetCursorScreenPos(barTop);
    ImGui::InvisibleButton(("##bar" + std::to_string(c.id)).c_str(),
                           ImVec2(float(kScrollBar), std::max(float(c.height), 1.0f)));
    if (ImGui::IsItemActive() && total > page) {
        const float share =
            std::clamp((io.MousePos.y - origin.y) / std::max(float(c.height), 1.0f), 0.0f, 1.0f);
        const int row = int(share * float(total - page) + 0.5f);
        DeferTree(tp, [row](TreeCtrl& tree) { tree.SetTopRow(row); });
    }
    if (t.EditingItem() && t.RowOf(t.EditingItem()) >= first && t.RowOf(t.EditingItem()) < last)
        return; // the edit field takes the pointer over its row
    ImGui::SetCursorScreenPos(origin);
    ImGui::InvisibleButton(("##tree" + std::to_string(c.id)).c_str(),
                           ImVec2(float(rowsWidth), std::max(float(c.height), 1.0f)),
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
    const bool hovered = ImGui::IsItemHovered();
    const bool active = ImGui::IsItemActive();
    // Without a pointer (none yet, or it left the window) its position is a huge
    // negative marker that no int holds.
    const bool pointer = ImGui::IsMousePosValid(&io.MousePos);
    const int lx = pointer ? int(io.MousePos.x - origin.x) : -1;
    const int ly = pointer ? int(io.MousePos.y - origin.y) : -1;
    for (int b = 0; b < 2; ++b) {
        if (hovered && ImGui::IsMouseClicked(b)) {
            // The system's click count, as the pictures' handlers read it: ImGui's own
            // test times the presses in real time, which a loaded machine stretches.
            const bool twice = b == 0 && S().mouse.doubleNow[0];
            Defer([dp, controlId] {
                if (IsLiveDialog(dp))
                    dp->SetFocusControl(controlId);
            });
            DeferTree(tp, [b, lx, ly, twice](TreeCtrl& tree) {
                if (twice)
                    tree.DoubleClick(lx, ly);
                else
                    tree.MouseDown(b, lx, ly);
            });
        }
        if (ImGui::IsMouseReleased(b) && (hovered || tp->LeftHeld() || tp->HasCapture()))
            DeferTree(tp, [b, lx, ly](TreeCtrl& tree) { tree.MouseUp(b, lx, ly); });
    }
    if ((hovered || active || t.HasCapture()) && (io.MouseDelta.x != 0 || io.MouseDelta.y != 0))
        DeferTree(tp, [lx, ly](TreeCtrl& tree) { tree.MouseMove(lx, ly); });
    if (hovered && io.MouseWheel != 0) {
        const int lines = -int(io.MouseWheel * 3);
        DeferTree(tp, [lines](TreeCtrl& tree) { tree.ScrollLines(lines); });
    }
}

// The mouse over a picture, an area the dialog paints itself: presses, releases, double
// clicks and moves reach the dialog's handlers in its client coordinates. A press keeps
// the mouse for the dialog until the button is let go, so a drag that leaves the picture
// (or the window) still moves and ends there.
void DrawPictureInput(Dialog& d, const Control& c, float top)
{
    ImGui::SetCursorPos(ImVec2(float(c.x), float(c.y) + top));
    ImGui::InvisibleButton(("##picture" + std::to_string(c.id)).c_str(),
                           ImVec2(std::max(float(c.width), 1.0f), std::max(float(c.height), 1.0f)),
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
    State& st = S();
    const bool hovered = ImGui::IsItemHovered();
    const bool captured = st.captureDialog == &d && st.captureControl == c.id;
    const ImGuiIO& io = ImGui::GetIO();
    if (!ImGui::IsMousePosValid(&io.MousePos) || (!hovered && !captured))
        return;
    const ImVec2 client = ImGui::GetWindowPos();
    const int x = int(io.MousePos.x - client.x), y = int(io.MousePos.y - client.y - top);
    Dialog* dp = &d;
    auto send = [dp, x, y](void (Dialog::*handler)(int, int)) {
        Defer([dp, x, y, handler] {
            if (IsLiveDialog(dp))
                (dp->*handler)(x, y);
        });
    };
    // In the order a person gives them: the move to the point, then the button.
    if (st.mouse.moved)
        send(&Dialog::OnMouseMove);
    const bool left = hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left);
    const bool right = hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Right);
    if (left)
        send(st.mouse.doubleNow[0] ? &Dialog::OnLButtonDblClk : &Dialog::OnLButtonDown);
    if (right)
        send(&Dialog::OnRButtonDown);
    if (left || right) {
        st.captureDialog = &d;
        st.captureControl = c.id;
    }
    // The frame's end gives the mouse back once no button is held.
    if (ImGui::IsMouseReleased(ImGuiMouseButton_Left))
        send(&Dialog::OnLButtonUp);
}

void ForgetShownLines(Control& c)
{
    c.shownLines.clear();
    c.listLeft = c.listTop = c.listRight = c.listBottom = 0;
}

// Whether the list's window is drawn: a drop-down's list is measured unseen in its first frame.
bool ListSeen()
{
    const ImGuiWindow* w = ImGui::GetCurrentWindow();
    return w->HiddenFramesCannotSkipItems == 0 && w->HiddenFramesCanSkipItems == 0;
}

// The line just drawn, when the list shows it whole.
void NoteShownLine(Control& c, int index)
{
    if (!ListSeen())
        return;
    const ImRect& clip = ImGui::GetCurrentWindow()->InnerClipRect;
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    if (min.y >= clip.Min.y && max.y <= clip.Max.y && min.x < clip.Max.x && max.x > clip.Min.x)
        c.shownLines.push_back(Control::ShownLine{index, int(std::max(min.x, clip.Min.x)), int(min.y),
                                                  int(std::min(max.x, clip.Max.x)), int(max.y)});
}

void NoteListArea(Control& c)
{
    if (!ListSeen())
        return;
    const ImRect& area = ImGui::GetCurrentWindow()->InnerClipRect;
    c.listLeft = int(area.Min.x);
    c.listTop = int(area.Min.y);
    c.listRight = int(area.Max.x);
    c.listBottom = int(area.Max.y);
}

// The texts of the control that its room does not hold, as the drawing lays them out: a
// caption beside a box or inside a button, a drop-down's lines beside its arrow, a list box's
// lines, and the control itself when it reaches past the window's client area.
void NoteCutTexts(const Dialog& d, Control& c)
{
    c.cutTexts.clear();
    const ImGuiStyle& style = ImGui::GetStyle();
    const float frame = ImGui::GetFrameHeight();
    auto fits = [](const std::string& text, float room) {
        return text.empty() || ImGui::CalcTextSize(Utf8(text).c_str()).x <= room + 0.5f;
    };
    switch (c.kind) {
    case ControlKind::Static:
        if (!fits(c.text, float(c.width)))
            c.cutTexts.push_back(c.text);
        break;
    case ControlKind::Button:
        if (!fits(c.text, float(c.width) - 2 * style.FramePadding.x))
            c.cutTexts.push_back(c.text);
        break;
    case ControlKind::CheckBox:
        if (!fits(c.text, float(c.width) - frame - style.ItemInnerSpacing.x))
            c.cutTexts.push_back(c.text);
        break;
    case ControlKind::ComboBox:
        for (const std::string& line : c.list)
            if (!fits(line, float(c.width) - frame - 2 * style.FramePadding.x))
                c.cutTexts.push_back(line);
        break;
    case ControlKind::ListBox: {
        // A list of more lines than it shows gives its scroll bar room too.
        const bool scrolls = float(c.list.size()) * ImGui::GetTextLineHeightWithSpacing() >
                             float(c.height) - 2 * style.FramePadding.y;
        const float room = float(c.width) - 2 * style.FramePadding.x - (scrolls ? style.ScrollbarSize : 0.0f);
        for (const std::string& line : c.list)
            if (!fits(line, room))
                c.cutTexts.push_back(line);
        break;
    }
    default:
        break;
    }
    // A scrolling window shows its lower controls when scrolled; its scroll bar takes room at the
    // right. What of the control the window shows must lie within the main window too.
    const int room = d.ClientWidth() - (ImGui::GetCurrentWindow()->ScrollbarY ? int(style.ScrollbarSize) : 0);
    const RECT outer = d.GetWindowRect();
    // A window's one dialog has no caption bar: its whole height is its client area.
    const int clientHeight = S().fullWindow == &d ? int(outer.bottom - outer.top) : d.ClientHeight();
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const int shownRight = std::min(d.ClientOriginX() + c.x + c.width, int(outer.right));
    const int shownBottom = std::min(d.ClientOriginY() + c.y + c.height, int(outer.bottom));
    if (c.x + c.width > room || (!d.Scrollable() && c.y + c.height > clientHeight) ||
        (display.x > 0 && (float(shownRight) > display.x || float(shownBottom) > display.y)))
        c.cutTexts.push_back(c.text.empty() ? "control " + std::to_string(c.id) : c.text);
}

// The letter of a caption that a key takes is underlined where the caption's text begins at
// `textAt`.
void UnderlineMnemonic(const std::string& text, ImVec2 textAt, bool enabled)
{
    size_t at = std::string::npos;
    if (!MnemonicLetter(text, &at))
        return;
    const float left = ImGui::CalcTextSize(Utf8(CaptionShown(text.substr(0, at))).c_str()).x;
    const float width = ImGui::CalcTextSize(Utf8(text.substr(at + 1, 1)).c_str()).x;
    const float y = std::floor(textAt.y + ImGui::GetFontSize());
    ImGui::GetWindowDrawList()->AddLine(ImVec2(textAt.x + left, y), ImVec2(textAt.x + left + width, y),
                                        ImGui::GetColorU32(enabled ? ImGuiCol_Text : ImGuiCol_TextDisabled));
}

// Whether `d` has the keyboard: the modal dialog, the clicked tool window, a window's one dialog.
bool HasKeys(const Dialog& d)
{
    return FocusedDialog() == &d || S().fullWindow == &d;
}

// `hovered` becomes the control's id when the pointer is over it.
void DrawControl(Dialog& d, Control& c, float top, int& hovered)
{
    if (!c.visible)
        return;
    NoteCutTexts(d, c);
    ImGui::SetCursorPos(ImVec2(float(c.x), float(c.y) + top));
    const ImVec2 itemMin = ImGui::GetCursorScreenPos();
    // The control the keys act on, and whether a key moved the focus since the last frame.
    const bool keyFocus = c.id != 0 && d.FocusControl() == c.id && HasKeys(d);
    const bool focusMoved = d.FocusMoved() && HasKeys(d);
    const ImGuiStyle& style = ImGui::GetStyle();
    // The widget's identity must not follow its text: an edit whose identity changed with
    // the first typed character would stop taking the keys and never report the edit.
    // Controls without an id of their own are told apart by their place in the dialog.
    const std::string identity =
        c.id > 0 ? std::to_string(c.id) : "at" + std::to_string(&c - d.Controls().data());
    const std::string label = Utf8(CaptionShown(c.text)) + "###" + identity;
    // Edits and lists show their value inside the field: no label beside it.
    const std::string fieldLabel = "##" + identity;
    const ImVec2 size(float(c.width), float(c.height));
    ImGui::BeginDisabled(!c.enabled);
    Dialog* dp = &d;
    const int id = c.id;
    auto click = [dp, id] {
        for (Dialog* x : Dialogs())
            if (x == dp) {
                dp->Click(id);
                return;
            }
    };
    switch (c.kind) {
    case ControlKind::Static:
        ImGui::TextUnformatted(Utf8(c.text).c_str());
        break;
    case ControlKind::Picture: {
        UploadPicture(c);
        auto it = S().textures.find(&c);
        if (it != S().textures.end() && c.picture) {
            // Centred in the frame, at its own size where it fits.
            const float scale =
                std::min({1.0f, size.x / float(c.picture->width), size.y / float(c.picture->height)});
            const ImVec2 img(float(c.picture->width) * scale, float(c.picture->height) * scale);
            ImGui::SetCursorPos(
                ImVec2(float(c.x) + (size.x - img.x) / 2, float(c.y) + top + (size.y - img.y) / 2));
            ImGui::Image(reinterpret_cast<ImTextureID>(uintptr_t(it->second.texture)), img);
        }
        DrawPictureInput(d, c, top);
        break;
    }
    case ControlKind::Button: {
        if (ImGui::Button(label.c_str(), size))
            Defer(click);
        const ImVec2 room(size.x - 2 * style.FramePadding.x, size.y - 2 * style.FramePadding.y);
        const ImVec2 textSize = ImGui::CalcTextSize(Utf8(CaptionShown(c.text)).c_str());
        UnderlineMnemonic(
            c.text,
            ImVec2(itemMin.x + style.FramePadding.x +
                       std::floor(std::max(0.0f, room.x - textSize.x) * style.ButtonTextAlign.x),
                   itemMin.y + style.FramePadding.y +
                       std::floor(std::max(0.0f, room.y - textSize.y) * style.ButtonTextAlign.y)),
            c.enabled);
        break;
    }
    case ControlKind::CheckBox: {
        bool on = c.check == BST_CHECKED;
        if (c.check == BST_INDETERMINATE)
            ImGui::PushItemFlag(ImGuiItemFlags_MixedValue, true);
        if (ImGui::Checkbox(label.c_str(), &on))
            Defer(click);
        if (ImGui::IsItemActivated())
            d.SetFocusControl(id);
        UnderlineMnemonic(c.text,
                          ImVec2(itemMin.x + ImGui::GetFrameHeight() + style.ItemInnerSpacing.x,
                                 itemMin.y + style.FramePadding.y),
                          c.enabled);
        // The box takes the click; beside a short label the control's middle is empty.
        c.useX = c.useY = int(ImGui::GetFrameHeight() / 2);
        if (c.check == BST_INDETERMINATE)
            ImGui::PopItemFlag();
        break;
    }
    case ControlKind::ComboBox:
        if (!c.list.empty()) {
            // A drop-down list: choosing an item selects it and tells the dialog (its command).
            const std::string shown = c.selection >= 0 && c.selection < int(c.list.size())
                                          ? Utf8(c.list[size_t(c.selection)])
                                          : std::string();
            ImGui::SetNextItemWidth(size.x);
            ForgetShownLines(c);
            c.useX = c.useY = -1;
            // Without lines the list is drawn as a field under the same identity. A field still
            // active when the list is filled (what was typed into it filled it) is no press on
            // the list: taken for one, it would stop the program.
            ImGuiContext& g = *ImGui::GetCurrentContext();
            if (g.ActiveId != 0 && g.ActiveId == ImGui::GetID(fieldLabel.c_str()) &&
                g.ActiveIdMouseButton < 0)
                ImGui::ClearActiveID();
            const bool listOpen = ImGui::BeginCombo(fieldLabel.c_str(), shown.c_str());
            if (listOpen)
                d.SetFocusControl(id);
            if (listOpen) {
                for (size_t i = 0; i < c.list.size(); ++i) {
                    if (ImGui::Selectable(Utf8(c.list[i]).c_str(), int(i) == c.selection) &&
                        int(i) != c.selection) {
                        c.selection = int(i);
                        c.text = c.list[i];
                        Defer(click);
                    }
                    NoteShownLine(c, int(i));
                }
                NoteListArea(c);
                ImGui::EndCombo();
            }
            break;
        }
        [[fallthrough]];
    case ControlKind::Edit: {
        // The field grows with what is typed or pasted into it, however long.
        std::string text = c.utf8Text ? c.text : Utf8(c.text);
        ImGui::SetNextItemWidth(size.x);
        const bool flagged = c.kind == ControlKind::Edit && c.flagged;
        if (flagged) {
            const ImVec4 warning(0.62f, 0.10f, 0.10f, 1.0f);
            for (ImGuiCol part : {ImGuiCol_FrameBg, ImGuiCol_FrameBgHovered, ImGuiCol_FrameBgActive})
                ImGui::PushStyleColor(part, warning);
        }
        // A digits-only edit refuses every other character as it is typed.
        const ImGuiInputTextCallback digitsOnly = [](ImGuiInputTextCallbackData* data) {
            return data->EventChar >= '0' && data->EventChar <= '9' ? 0 : 1;
        };
        // The keyboard gives the field the focus: it becomes the one typed into, its text
        // selected as a person tabbing into a field finds it.
        State& st = S();
        if (keyFocus && focusMoved) {
            ImGui::SetKeyboardFocusHere();
            st.selectAll = State::Typing{&d, id, {}, {}, false};
        }
        const bool selectAll = st.selectAll.dialog == &d && st.selectAll.id == id;
        const ImGuiInputTextFlags fieldFlags = selectAll ? ImGuiInputTextFlags_AutoSelectAll : 0;
        const bool changed =
            c.digitsOnly ? ImGui::InputText(fieldLabel.c_str(), &text,
                                            fieldFlags | ImGuiInputTextFlags_CallbackCharFilter, digitsOnly)
                         : ImGui::InputText(fieldLabel.c_str(), &text, fieldFlags);
        if (ImGui::IsItemActive()) {
            if (selectAll)
                st.selectAll = State::Typing{};
            if (focusMoved && !keyFocus)
                ImGui::ClearActiveID(); // the keys went on to another control: the field is left
            else if (ImGui::IsItemActivated())
                d.SetFocusControl(id);
        }
        if (flagged)
            ImGui::PopStyleColor(3);
        if (changed) {
            c.text = c.utf8Text ? text : Utf8ToCp1252(text);
            if (c.notifyChange)
                Defer(click);
        }
        // A click puts the cursor where it lands: right of the text it stands behind the text
        // (a text wider than the field: at the field's right end, where its shown part ends).
        const float padding = ImGui::GetStyle().FramePadding.x;
        c.useX = int(std::min(padding + ImGui::CalcTextSize(text.c_str()).x + padding, size.x - padding));
        c.useY = int(ImGui::GetItemRectSize().y / 2);
        if (c.kind == ControlKind::Edit && ImGui::IsItemActive()) {
            const bool same = st.typing.dialog == &d && st.typing.id == id;
            st.typing = State::Typing{&d, id, ImGui::GetItemRectMin(), ImGui::GetItemRectMax(),
                                      (same && st.typing.changed) || changed};
        } else if (st.typing.dialog == &d && st.typing.id == id) {
            st.typing = State::Typing{};
        }
        const bool toldAlready = st.left.dialog == &d && st.left.id == id;
        if (c.kind == ControlKind::Edit && ImGui::IsItemDeactivatedAfterEdit() && !toldAlready)
            Defer([dp, id] {
                if (IsLiveDialog(dp))
                    dp->LeaveEdit(id);
            });
        if (toldAlready && !ImGui::IsItemActive())
            st.left = State::Typing{};
        // Return in a field is also the window's Enter (its default button), after the field
        // has given its value: a one-field dialog ends with what was typed.
        if (c.kind == ControlKind::Edit && ImGui::IsItemDeactivated() &&
            (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
             ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false)))
            Defer([dp] {
                if (IsLiveDialog(dp))
                    dp->PressKey(VK_RETURN);
            });
        // Esc in a modal dialog's field gives the field up and cancels the dialog at once, as
        // Esc anywhere in it does.
        if (c.kind == ControlKind::Edit && d.Modal() && ImGui::IsItemDeactivated() &&
            ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false))
            Defer([dp] {
                if (IsLiveDialog(dp))
                    dp->PressKey(VK_ESCAPE);
            });
        break;
    }
    case ControlKind::Slider:
    case ControlKind::ScrollBar: {
        const int high = std::max(c.rangeLow, c.rangeHigh);
        bool moved;
        int value = c.position;
        if (c.vertical) {
            // ImGui's vertical slider has its low end at the bottom; a scroll bar at the top.
            value = high + c.rangeLow - c.position;
            moved = ImGui::VSliderInt(fieldLabel.c_str(), size, &value, c.rangeLow, high, "");
            value = high + c.rangeLow - value;
        } else {
            ImGui::SetNextItemWidth(size.x);
            moved = ImGui::SliderInt(fieldLabel.c_str(), &value, c.rangeLow, high, "");
        }
        if (moved && value != c.position)
            Defer([dp, id, value] {
                if (IsLiveDialog(dp))
                    dp->Scroll(id, SB_THUMBTRACK, value);
            });
        if (ImGui::IsItemDeactivated())
            Defer([dp, id] {
                if (IsLiveDialog(dp))
                    dp->Scroll(id, SB_ENDSCROLL);
            });
        break;
    }
    case ControlKind::Tree:
        if (c.tree)
            DrawTree(d, c, top);
        break;
    case ControlKind::Progress: {
        const int span = c.rangeHigh - c.rangeLow;
        const float done = span > 0 ? float(c.position - c.rangeLow) / float(span) : 0.0f;
        ImGui::ProgressBar(std::clamp(done, 0.0f, 1.0f), size, "");
        break;
    }
    case ControlKind::ListBox:
        ForgetShownLines(c);
        if (ImGui::BeginListBox(fieldLabel.c_str(), size)) {
            for (size_t i = 0; i < c.list.size(); ++i) {
                const bool selected =
                    c.multiSelect ? std::find(c.marked.begin(), c.marked.end(), int(i)) != c.marked.end()
                                  : int(i) == c.selection;
                if (ImGui::Selectable(Utf8(c.list[i]).c_str(), selected)) {
                    // A click on a row tells the dialog (its command), as a list's selection change.
                    c.selection = int(i);
                    d.SetFocusControl(id);
                    Defer(click);
                }
                NoteShownLine(c, int(i));
            }
            NoteListArea(c);
            ImGui::EndListBox();
        }
        break;
    }
    if (c.id != 0 && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        hovered = c.id;
    // The control the keys act on, other than a field (its cursor shows) or a tree (its
    // selection shows), is framed as ImGui frames the item its navigation is on.
    if (keyFocus && c.enabled &&
        (c.kind == ControlKind::Button || c.kind == ControlKind::CheckBox || c.kind == ControlKind::ListBox ||
         c.kind == ControlKind::Slider || c.kind == ControlKind::ScrollBar ||
         (c.kind == ControlKind::ComboBox && !c.list.empty()))) {
        const float high = c.kind == ControlKind::CheckBox || c.kind == ControlKind::ComboBox
                               ? ImGui::GetFrameHeight()
                               : size.y;
        ImGui::GetWindowDrawList()->AddRect(ImVec2(itemMin.x - 1, itemMin.y - 1),
                                            ImVec2(itemMin.x + size.x + 1, itemMin.y + high + 1),
                                            ImGui::GetColorU32(ImGuiCol_NavHighlight), 0.0f, 0, 2.0f);
    }
    ImGui::EndDisabled();
}

// `keyItem`: the item the keyboard is on (-1: none).
void DrawMenuItems(HWND owner, Menu& menu, Dialog* dialogOwner, int keyItem);

// Whether a list that the window `title` opened (a drop-down's) is open.
bool OwnListOpen(const std::string& title)
{
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    const ImGuiWindow* window = ImGui::FindWindowByName(title.c_str());
    for (const ImGuiPopupData& open : g.OpenPopupStack)
        if (window && open.SourceWindow == window)
            return true;
    return false;
}

void DrawDialog(Dialog& d, bool fullWindow, float width, float height)
{
    ImGuiWindowFlags flags =
        ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing;
    if (!d.Scrollable())
        flags |= ImGuiWindowFlags_NoScrollbar;
    if (!d.Resizable())
        flags |= ImGuiWindowFlags_NoResize;
    float top = 0;
    const bool popup = d.Popup() && !fullWindow;
    if (d.MenuBar() && !popup)
        flags |= ImGuiWindowFlags_MenuBar;
    if (popup) {
        flags |= ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoNav |
                 ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize;
        const RECT r = d.GetWindowRect();
        ImGui::SetNextWindowPos(ImVec2(float(r.left), float(r.top)));
        ImGui::SetNextWindowSize(ImVec2(float(r.right - r.left), float(r.bottom - r.top)));
        ImGui::SetNextWindowBgAlpha(1.0f);
        ImGui::PushStyleColor(ImGuiCol_WindowBg, ImGui::ColorConvertU32ToFloat4(Colour(d.popupBack)));
        ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(0, 0, 0, 1));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1.0f);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    } else if (fullWindow) {
        flags |= ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                 ImGuiWindowFlags_NoBringToFrontOnFocus;
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(width, height));
    } else {
        top = float(CaptionHeight());
        if (d.placementChanged) {
            RECT r = d.GetWindowRect();
            ImGui::SetNextWindowPos(ImVec2(float(r.left), float(r.top)));
            ImGui::SetNextWindowSize(ImVec2(float(r.right - r.left), float(r.bottom - r.top)));
            d.placementChanged = false;
        }
    }
    const std::string title = Utf8(d.Caption()) + "###dlg" + std::to_string(uintptr_t(&d));
    // A modal dialog stays in front and keeps the keys; not while a list of its own is open over
    // it (a drop-down's list), which its focus would hide and close before a click.
    // One that opened another modal dialog stays in sight beneath it and takes nothing.
    const bool underModal = d.Modal() && &d != ModalDialog();
    // While a modal dialog is open the other windows take nothing, as its owner is disabled.
    if (underModal || (!d.Modal() && !popup && !fullWindow && ModalDialog()))
        flags |= ImGuiWindowFlags_NoInputs;
    else if (!fullWindow && !popup && d.Modal() && !OwnListOpen(title))
        ImGui::SetNextWindowFocus();
    else if (&d == S().windowToFocus) {
        // Ctrl+Tab brought the keys here.
        ImGui::SetNextWindowFocus();
        S().windowToFocus = nullptr;
    }
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    bool open = true;
    const bool shown = ImGui::Begin(title.c_str(), fullWindow || popup ? nullptr : &open, flags);
    ImGui::PopStyleVar();
    if (popup) {
        ImGui::PopStyleVar(2);
        ImGui::PopStyleColor(2);
        // A tip stays over the windows, also over a modal dialog that takes the focus each frame.
        ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    }
    if (shown) {
        if (!fullWindow && !popup) {
            const ImVec2 p = ImGui::GetWindowPos(), sz = ImGui::GetWindowSize();
            RECT r = d.GetWindowRect();
            if (int(p.x) != r.left || int(p.y) != r.top || int(sz.x) != r.right - r.left ||
                int(sz.y) != r.bottom - r.top)
                d.NoteMovedTo(int(p.x), int(p.y), int(sz.x), int(sz.y));
        }
        if ((flags & ImGuiWindowFlags_MenuBar) && ImGui::BeginMenuBar()) {
            DrawMenuItems(nullptr, *d.MenuBar(), &d, -1);
            ImGui::EndMenuBar();
        }
        if (flags & ImGuiWindowFlags_MenuBar)
            top += ImGui::GetFrameHeight();
        const ImVec2 at = ImGui::GetWindowPos();
        const float scrollY = ImGui::GetScrollY();
        d.NoteScrollY(int(scrollY));
        d.SetClientOrigin(int(at.x - ImGui::GetScrollX()), int(at.y + top - scrollY));
        ImGui::BeginDisabled(!d.IsWindowEnabled() || underModal);
        // A tip's lines are dark on its pale back, as the system draws tips (the style's
        // light text colour is for the dark tool windows).
        if (popup)
            ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0, 0, 0, 1));
        int hovered = 0;
        for (size_t i = 0; i < d.Controls().size(); ++i)
            DrawControl(d, const_cast<Control&>(d.Controls()[i]), top, hovered);
        if (d.Scrollable()) {
            // Scrolled to its end, the lowest control keeps a margin below it.
            int lowest = 0;
            for (const Control& c : d.Controls())
                if (c.visible)
                    lowest = std::max(lowest, c.y + c.height);
            ImGui::SetCursorPos(ImVec2(0, top + float(lowest)));
            ImGui::Dummy(ImVec2(1, 8));
        }
        d.DrawContent();
        if (HasKeys(d))
            d.FocusMoveShown();
        if (popup)
            ImGui::PopStyleColor();
        ImGui::EndDisabled();
        const ImGuiIO& io = ImGui::GetIO();
        if (!popup && S().mouse.moved && ImGui::IsWindowHovered()) {
            Dialog* dp = &d;
            const int x = int(io.MousePos.x), y = int(io.MousePos.y);
            Defer([dp, hovered, x, y] {
                if (IsLiveDialog(dp))
                    dp->OnMouseOver(hovered, x, y);
            });
        }
    }
    ImGui::End();
    if (!open) {
        Dialog* dp = &d;
        Defer([dp] {
            for (Dialog* x : Dialogs())
                if (x == dp) {
                    dp->CloseBox();
                    return;
                }
        });
    }
}

void DrawMenuItems(HWND owner, Menu& menu, Dialog* dialogOwner, int keyItem)
{
    State::MenuKeys& mk = S().menuKeys;
    // The host's menu bar, which the keyboard drives too, and a window's own.
    const bool bar = (owner && !dialogOwner && &menu == GetMenu(owner)) ||
                     (!owner && dialogOwner && &menu == dialogOwner->MenuBar());
    const bool keysOnThisBar = bar && mk.dialog == dialogOwner;
    const ImGuiStyle& style = ImGui::GetStyle();
    for (int i = 0; i < menu.GetItemCount(); ++i) {
        Menu::Item& item = *menu.ItemAt(i);
        if (item.separator) {
            ImGui::Separator();
            continue;
        }
        std::string caption = item.caption;
        std::string shortcut;
        if (size_t tab = caption.find('\t'); tab != std::string::npos) {
            shortcut = caption.substr(tab + 1);
            caption.erase(tab);
        }
        size_t letterAt = std::string::npos;
        MnemonicLetter(caption, &letterAt);
        const std::string shown = CaptionShown(caption);
        const std::string label = Utf8(shown) + "##" + std::to_string(i);
        const ImVec2 at = ImGui::GetCursorScreenPos();
        ImDrawList* draw = ImGui::GetWindowDrawList();
        // Where the label's text begins: a bar's captions stand half a spacing in.
        const ImVec2 text(at.x + (bar ? std::floor(style.ItemSpacing.x * 0.5f) : 0.0f), at.y);
        const bool keysHere = keysOnThisBar && mk.bar == i;
        if (keysHere && !mk.open) {
            // The keys are on this menu of the bar, not open yet.
            const ImVec2 size = ImGui::CalcTextSize(Utf8(shown).c_str());
            draw->AddRectFilled(ImVec2(at.x, at.y - style.FramePadding.y + 1),
                                ImVec2(text.x + size.x + std::floor(style.ItemSpacing.x * 0.5f),
                                       at.y + size.y + style.FramePadding.y - 1),
                                ImGui::GetColorU32(ImGuiCol_HeaderHovered));
        }
        if (i == keyItem) {
            const ImGuiWindow* list = ImGui::GetCurrentWindow();
            draw->AddRectFilled(
                ImVec2(list->Pos.x + 1, at.y - std::floor(style.ItemSpacing.y * 0.5f)),
                ImVec2(list->Pos.x + list->Size.x - 1,
                       at.y + ImGui::GetTextLineHeight() + std::ceil(style.ItemSpacing.y * 0.5f)),
                ImGui::GetColorU32(ImGuiCol_HeaderHovered));
        }
        // The letter that Alt (or the letter alone in an open list) takes is underlined, over
        // the item's back.
        auto underline = [&] {
            if (letterAt == std::string::npos)
                return;
            const float left = ImGui::CalcTextSize(Utf8(CaptionShown(caption.substr(0, letterAt))).c_str()).x;
            const std::string letter = Utf8(caption.substr(letterAt + 1, 1));
            const float width = ImGui::CalcTextSize(letter.c_str()).x;
            const float y = std::floor(text.y + ImGui::GetFontSize());
            draw->AddLine(ImVec2(text.x + left, y), ImVec2(text.x + left + width, y),
                          ImGui::GetColorU32(item.enabled ? ImGuiCol_Text : ImGuiCol_TextDisabled));
        };
        if (item.popup) {
            if (keysHere && mk.open && !mk.shown) {
                S().keysPopup = ImGui::GetID(label.c_str());
                ImGui::OpenPopupEx(S().keysPopup);
            }
            // A context menu's item whose list the keys opened or closed.
            State& st = S();
            const bool trackedHere = !bar && &menu == Host().tracked && i == keyItem;
            const bool keysSub = trackedHere && st.trackSubOpen;
            if (keysSub && !st.trackSubShown)
                ImGui::OpenPopupEx(ImGui::GetID(label.c_str()));
            if (trackedHere && st.trackSubClosing == i && ImGui::IsPopupOpen(label.c_str())) {
                ImGui::ClosePopupToLevel(ImGui::GetCurrentContext()->BeginPopupStack.Size, true);
                st.trackSubClosing = -1;
            }
            const bool opened = ImGui::BeginMenu(label.c_str(), item.enabled);
            underline();
            if (keysSub && st.trackSubShown && !opened)
                st.trackSubOpen = false; // closed otherwise (the pointer went to another item)
            if (keysSub)
                Host().trackSubOpen = opened ? item.popup.get() : nullptr;
            if (opened) {
                if (bar)
                    Host().barOpen = item.popup.get();
                if (keysHere && mk.open)
                    mk.shown = true;
                if (keysSub)
                    st.trackSubShown = true;
                bool& wasOpen = S().openPopups[item.popup.get()];
                if (!wasOpen && owner)
                    owner->SendMessage(WM_INITMENUPOPUP, WPARAM(item.popup.get()), LPARAM(i));
                else if (!wasOpen && dialogOwner && IsLiveDialog(dialogOwner))
                    dialogOwner->OnInitMenuPopup(*item.popup);
                wasOpen = true;
                DrawMenuItems(owner, *item.popup, dialogOwner,
                              keysSub               ? st.trackSubItem
                              : keysHere && mk.open ? mk.item
                                                    : -1);
                ImGui::EndMenu();
            } else {
                S().openPopups[item.popup.get()] = false;
                // Its list closed otherwise (a click elsewhere): the keys leave the bar.
                if (keysHere && mk.open && mk.shown)
                    CloseMenuKeys();
            }
            continue;
        }
        const bool chosen = ImGui::MenuItem(
            label.c_str(), shortcut.empty() ? nullptr : Utf8(shortcut).c_str(), item.checked, item.enabled);
        underline();
        // A list longer than the window scrolls to the item the keys went to.
        if (i == keyItem && !ImGui::IsItemVisible())
            ImGui::SetScrollHereY(0.5f);
        if (chosen) {
            const uint32_t id = item.id;
            if (dialogOwner)
                Defer([dialogOwner, id] {
                    for (Dialog* d : Dialogs())
                        if (d == dialogOwner) {
                            d->OnCommand(int(id));
                            return;
                        }
                });
            else if (owner)
                owner->PostMessage(WM_COMMAND, WPARAM(id), 0);
        }
    }
}

void DrawMenuBar()
{
    HostState& h = Host();
    h.menuBarHeight = 0;
    Menu* menu = GetMenu(S().host);
    if (!menu)
        return;
    h.barOpen = nullptr;
    // The list the keys opened closes when they leave it (Esc, a choice).
    State& s = S();
    if (s.keysPopup && !(s.menuKeys.bar >= 0 && s.menuKeys.open)) {
        if (ImGui::IsPopupOpen(s.keysPopup, ImGuiPopupFlags_None))
            ImGui::ClosePopupToLevel(0, true);
        s.keysPopup = 0;
    }
    if (ImGui::BeginMainMenuBar()) {
        DrawMenuItems(S().host, *menu, nullptr, -1);
        h.menuBarHeight = ImGui::GetWindowSize().y;
        ImGui::EndMainMenuBar();
    }
}

void DrawTrackedMenu()
{
    HostState& s = Host();
    s.trackSubOpen = nullptr;
    if (!s.tracked)
        return;
    if (!s.trackOpened) {
        // A menu opened anew has the keys on none of its items yet.
        S().trackKeyMenu = nullptr;
        ImGui::SetNextWindowPos(ImVec2(s.trackX, s.trackY));
        ImGui::OpenPopup("##tracked");
        s.trackId = ImGui::GetID("##tracked");
        s.trackOpened = true;
        s.trackCancelled = false;
    }
    if (ImGui::BeginPopup("##tracked")) {
        if (s.trackCancelled) {
            ImGui::CloseCurrentPopup();
            s.tracked = nullptr;
            s.trackedOwner = nullptr;
        } else {
            DrawMenuItems(nullptr, *s.tracked, s.trackedOwner,
                          S().trackKeyMenu == s.tracked ? S().trackKeyItem : -1);
        }
        ImGui::EndPopup();
    } else {
        s.tracked = nullptr;
        s.trackedOwner = nullptr;
    }
    s.trackCancelled = false;
    S().trackSubClosing = -1;
}

// A click outside closes the menu when the frame ends; it is gone from that frame on, not
// from the next one.
void ForgetClosedTrackedMenu()
{
    HostState& s = Host();
    if (s.tracked && s.trackOpened && !ImGui::IsPopupOpen(ImGuiID(s.trackId), ImGuiPopupFlags_None)) {
        s.tracked = nullptr;
        s.trackedOwner = nullptr;
    }
}

void Overlay(SDL_Window* window)
{
    State& s = S();
    if (!s.context || window != s.window)
        return;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    DrawFrame(w, h);
}

void IdleWork()
{
    RunPending();
}

bool DrawnWantsMouse()
{
    State& s = S();
    return PointInUi(s.mouse.x, s.mouse.y) || ImGui::GetIO().WantCaptureMouse;
}

bool DrawnWantsKeyboard()
{
    return FocusedDialog() != nullptr || ImGui::GetIO().WantCaptureKeyboard;
}

void ForgetDrawnDialog(Dialog* dialog)
{
    State& s = S();
    for (const Control& c : dialog->Controls()) {
        auto it = s.textures.find(&c);
        if (it != s.textures.end()) {
            glDeleteTextures(1, &it->second.texture);
            s.textures.erase(it);
        }
    }
    if (s.fullWindow == dialog)
        s.fullWindow = nullptr;
}

void DrawnModalLoop(Dialog& dialog)
{
    if (S().fullWindow == &dialog) {
        RunWindowLoop(dialog);
        return;
    }
    const bool scripted = dialog.TakesScriptInput();
    if (NonInteractive() && !dialog.EndsItself() && !scripted)
        return;
    const ModalFrameHooks hooks = GetModalFrameHooks();
    // A field given the focus as the dialog opens takes what is typed from the start: ImGui makes
    // it the one typed into a frame after it was asked to, so the dialog is drawn twice first.
    if (const Control* first = dialog.FocusMoved() ? dialog.GetDlgItem(dialog.FocusControl()) : nullptr;
        first && first->kind == ControlKind::Edit) {
        RunPending();
        for (int i = 0; i < 2 && D3DPresentAgain(); ++i)
            RunPending();
    }
    // A scripted run's input comes a frame at a time; once it has run out, nobody is there.
    constexpr int kSettleFrames = 3;
    int settle = kSettleFrames;
    while (!dialog.Ended()) {
        if (scripted && !hooks.before() && NonInteractive() && --settle < 0)
            break;
        if (!WaitAndPumpMessages(scripted ? 0 : 16))
            break;
        RunPending();
        if (dialog.Ended())
            break;
        if (!D3DPresentAgain())
            break;
        if (scripted)
            hooks.after();
    }
}

TextSize DrawnTextExtent(std::string_view text)
{
    TextSize size;
    // The font exists from the first frame on; before it, the fixed metrics.
    if (!ImGui::GetCurrentContext() || !ImGui::GetFont())
        return FixedTextExtent(text);
    const std::string utf8 = Utf8(text);
    const ImVec2 extent = ImGui::CalcTextSize(utf8.c_str(), utf8.c_str() + utf8.size());
    size.cx = int(extent.x + 0.5f);
    size.cy = int(extent.y + 0.5f);
    return size;
}

const Drawer kDrawer = {DrawnWantsMouse, DrawnWantsKeyboard, DrawnModalLoop, ForgetDrawnDialog,
                        DrawnTextExtent};

// The built-in font ends at U+00FF: the code page's letters 0x80-0x9F (dashes, quotes, the euro
// sign, the ellipsis) come from DejaVu Sans, merged into it. Without a readable font file the
// built-in font alone draws them, as '?', and the log says why.
void AddFonts(ImFontAtlas& fonts)
{
    fonts.AddFontDefault();
    const std::string file = SystemFontFile("DejaVuSans.ttf");
    std::ifstream in(file, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A TrueType or OpenType file starts with one of these tags; the font reader would stop the
    // program on another.
    const std::string tag = data.substr(0, 4);
    if (data.size() < 12 || (tag != std::string("\0\1\0\0", 4) && tag != "true" && tag != "OTTO")) {
        LogLine(("The tool windows show the letters 0x80-0x9F as '?': the font " + file +
                 (data.empty() ? " cannot be read" : " is no font"))
                    .c_str());
        return;
    }
    // The ranges stay with the atlas until it is built.
    static ImVector<ImWchar> ranges;
    ranges.clear();
    ImFontGlyphRangesBuilder letters;
    for (int byte = 0x80; byte <= 0x9F; ++byte)
        if (const uint32_t code = Cp1252ToCodePoint(uint8_t(byte)); code > 0xFF && code <= 0xFFFF)
            letters.AddChar(ImWchar(code));
    letters.BuildRanges(&ranges);
    ImFontConfig merged;
    merged.MergeMode = true;
    merged.PixelSnapH = true;
    // The atlas owns the copy and frees it with its own allocator.
    void* copy = ImGui::MemAlloc(data.size());
    std::memcpy(copy, data.data(), data.size());
    fonts.AddFontFromMemoryTTF(copy, int(data.size()), 13.0f, &merged, ranges.Data);
    if (!fonts.Build()) {
        LogLine(
            ("The tool windows show the letters 0x80-0x9F as '?': the font " + file + " is damaged").c_str());
        fonts.Clear();
        fonts.AddFontDefault();
    }
}

} // namespace

bool EnsureContext(SDL_Window* window)
{
    State& s = S();
    if (s.context)
        return s.window == window;
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // The program's cursor is its own (hidden while it drags, the wait cursor).
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    // Windows move by their caption only, as dialogs do.
    io.ConfigWindowsMoveFromTitleBarOnly = true;
    AddFonts(*io.Fonts);
    ImGui::StyleColorsClassic();
    // Windows, their captions, lists and menus hide what lies behind them, as the system draws
    // them: the style's slightly see-through backs let a window's text show through the one
    // over it.
    ImGuiStyle& style = ImGui::GetStyle();
    for (ImGuiCol back : {ImGuiCol_WindowBg, ImGuiCol_PopupBg, ImGuiCol_TitleBg, ImGuiCol_TitleBgActive,
                          ImGuiCol_TitleBgCollapsed, ImGuiCol_MenuBarBg})
        style.Colors[back].w = 1.0f;
    ImGui_ImplSDL2_InitForOpenGL(window, SDL_GL_GetCurrentContext());
    ImGui_ImplOpenGL2_Init();
    s.context = true;
    s.window = window;
    s.observer = AddEventObserver(Observe);
    SetIdleHook(IdleWork);
    SetDrawer(&kDrawer);
    return true;
}

void DropContext()
{
    State& s = S();
    if (!s.context)
        return;
    SetDrawer(nullptr);
    for (auto& [control, picture] : s.textures)
        glDeleteTextures(1, &picture.texture);
    s.textures.clear();
    for (auto& [bitmap, image] : s.imageLists)
        glDeleteTextures(1, &image.texture);
    s.imageLists.clear();
    RemoveEventObserver(s.observer);
    SetIdleHook(nullptr);
    ImGui_ImplOpenGL2_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    s.context = false;
    s.window = nullptr;
    s.host = nullptr;
    s.fullWindow = nullptr;
    s.mouse = MouseTrack{};
    s.keysPressed.clear();
    s.keysToRelease.clear();
    s.keysPassedOn.clear();
    s.lastFrame = 0;
}

void SetFullWindowDialog(Dialog* dialog)
{
    S().fullWindow = dialog;
}

bool InputWaiting()
{
    if (!ImGui::GetCurrentContext())
        return false;
    const State& s = S();
    const ImGuiIO& io = ImGui::GetIO();
    // A press since the last frame, or a button the last frame saw down that is up now.
    for (int b = 0; b < 3; ++b)
        if (s.mouse.latched[b] || s.mouse.heldOver[b] || io.MouseDown[b] != s.mouse.held[b])
            return true;
    return !s.keysPressed.empty() || !s.keysToRelease.empty();
}

void DrawFrame(int width, int height)
{
    State& s = S();
    ImGui_ImplOpenGL2_NewFrame();
    // The SDL back end's own frame start is left out: it would read the system
    // pointer (which input queued by the program does not move) and take and release
    // the mouse capture the 3-D view's drags hold. The events tell the pointer.
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(float(width), float(height));
    io.DisplayFramebufferScale = ImVec2(1, 1);
    const uint64_t now = SDL_GetPerformanceCounter();
    io.DeltaTime =
        s.lastFrame
            ? std::max(float(double(now - s.lastFrame) / double(SDL_GetPerformanceFrequency())), 0.001f)
            : 1.0f / 60.0f;
    s.lastFrame = now;
    io.MousePos = ImVec2(s.mouse.x, s.mouse.y);
    s.mouse.moved = s.mouse.x != -FLT_MAX && (s.mouse.x != s.mouse.drawnX || s.mouse.y != s.mouse.drawnY);
    s.mouse.drawnX = s.mouse.x;
    s.mouse.drawnY = s.mouse.y;
    // A press outside the edit being typed into leaves it: the edit is told before whatever
    // the press does (another object chosen in a tree must not take the typed value's place).
    const bool pressed = s.mouse.latched[0] || s.mouse.latched[1] || s.mouse.latched[2];
    if (pressed && s.typing.dialog && s.typing.changed &&
        (s.mouse.x < s.typing.min.x || s.mouse.x >= s.typing.max.x || s.mouse.y < s.typing.min.y ||
         s.mouse.y >= s.typing.max.y)) {
        LeaveTypedField(s);
        s.typing = State::Typing{};
    }
    if (s.mouse.pressedAnywhere && s.label.tree &&
        (s.mouse.x < s.label.min.x || s.mouse.x >= s.label.max.x || s.mouse.y < s.label.min.y ||
         s.mouse.y >= s.label.max.y))
        DeferTree(s.label.tree, [](TreeCtrl& tree) { tree.EndEditLabelNow(false); });
    s.mouse.pressedAnywhere = false;
    s.label = State::LabelField{};
    for (int b = 0; b < 3; ++b) {
        if (s.mouse.heldOver[b]) {
            // This frame shows the button up; the press held over comes with the next one.
            io.MouseDown[b] = false;
            s.mouse.doubleNow[b] = false;
            s.mouse.heldOver[b] = false;
            s.mouse.latched[b] = true;
            s.mouse.doubled[b] = s.mouse.heldOverDoubled[b];
            s.mouse.upUnshown[b] = !s.mouse.held[b];
            continue;
        }
        io.MouseDown[b] = s.mouse.held[b] || s.mouse.latched[b];
        if (!io.MouseDown[b])
            s.mouse.upUnshown[b] = false;
        s.mouse.latched[b] = false;
        s.mouse.doubleNow[b] = s.mouse.doubled[b];
        s.mouse.doubled[b] = false;
        // The system's count tells a double click; the drawing's own clock would miss one whose
        // two presses came in one frame or two slow ones. A field takes it to select its text.
        if (s.mouse.doubleNow[b] && io.MouseDown[b]) {
            io.MouseClickedTime[b] = ImGui::GetTime() + double(io.DeltaTime);
            io.MouseClickedPos[b] = io.MousePos;
            io.MouseClickedLastCount[b] = 1;
        }
    }
    ImGui::NewFrame();
    if (s.viewToFocus) {
        // Ctrl+Tab gave the keys back to the view: no tool window's field keeps them.
        ImGui::SetWindowFocus(nullptr);
        s.viewToFocus = false;
    }
    // The frame has seen the presses; the keys let go meanwhile are up from now on.
    for (int code : s.keysToRelease)
        io.KeysDown[code] = false;
    s.keysToRelease.clear();
    s.keysPressed.clear();
    if (s.fullWindow) {
        DrawDialog(*s.fullWindow, true, float(width), float(height));
    } else {
        // The main window's menu takes nothing while a modal dialog is open.
        const bool menuKept = ModalDialog() != nullptr;
        ImGui::BeginDisabled(menuKept);
        DrawMenuBar();
        ImGui::EndDisabled();
        for (Dialog* d : std::vector<Dialog*>(Dialogs()))
            if (d->IsWindowVisible() && !d->Modal() && !d->Popup())
                DrawDialog(*d, false, 0, 0);
        // Every open modal dialog, the one opened last in front.
        for (Dialog* d : std::vector<Dialog*>(Dialogs()))
            if (d->Modal() && d->IsWindowVisible() && !d->Ended() && !d->Popup())
                DrawDialog(*d, false, 0, 0);
        for (Dialog* d : std::vector<Dialog*>(Dialogs()))
            if (d->IsWindowVisible() && d->Popup())
                DrawDialog(*d, false, 0, 0);
        DrawTrackedMenu();
    }
    // A picture whose window was hidden or closed during a drag gives the mouse back.
    if (!io.MouseDown[ImGuiMouseButton_Left] && !io.MouseDown[ImGuiMouseButton_Right]) {
        s.captureDialog = nullptr;
        s.captureControl = 0;
    }
    ImGui::Render();
    ForgetClosedTrackedMenu();
    glViewport(0, 0, width, height);
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
}

bool AttachToWindow(HWND host)
{
    SDL_Window* w = NativeWindow(host);
    if (!w || D3DGetWindow() != w)
        return false;
    if (!EnsureContext(w))
        return false;
    S().host = host;
    D3DSetPresentOverlay(Overlay);
    return true;
}

void DetachFromWindow()
{
    D3DSetPresentOverlay(nullptr);
    DropContext();
    Host().menus.clear();
    Host().tracked = nullptr;
    Host().trackedOwner = nullptr;
}

} // namespace platform::ui
