// What the windows' owners ask of the UI that needs no drawing: menus, the
// tracked context menu, deferred handler calls, and the hand-over to the
// drawing side when a program shows the objects.
#include "platform/ui/UiInternal.h"

#include "platform/win/MessageBox.h"

#include <algorithm>

namespace platform::ui {

namespace {

// Holds what the windows' owners set up for the UI, namely each window's menu bar, the tracked
// context menu and queued handler calls, all in the single HostState that Host() returns. Queries
// about input, text size and modal loops go to the registered Drawer when there is one, and
// otherwise fall back to fixed answers. A tracked menu is set by TrackPopupMenu and then ends
// through ChooseTrackedItem, CloseTrackedMenu or ForgetHostedDialog. Each of these clears
// trackedOwner, so a handler is called at most once per tracking.
const Drawer* drawer = nullptr;

// The position of the top-level pop-up holding `id`, -1 when none.
int PopupHolding(Menu& menu, uint32_t id)
{
    // Only the top-level items' sub-menus are tried, so the result is the position on the bar and
    // not the position inside a nested list.
    for (int i = 0; i < menu.GetItemCount(); ++i)
        if (Menu* sub = menu.GetSubMenu(i); sub && sub->FindItem(id))
            return i;
    return -1;
}

} // namespace

HostState& Host()
{
    static HostState s;
    return s;
}

void SetDrawer(const Drawer* d)
{
    drawer = d;
}

bool IsLiveDialog(const Dialog* dialog)
{
    const auto& all = Dialogs();
    return std::find(all.begin(), all.end(), dialog) != all.end();
}

Dialog* ModalDialog()
{
    // The one opened last: a modal dialog may open another (a file dialog), which has the input
    // until it ends.
    const auto& all = Dialogs();
    for (auto d = all.rbegin(); d != all.rend(); ++d)
        if ((*d)->Modal() && (*d)->IsWindowVisible() && !(*d)->Ended())
            return *d;
    return nullptr;
}

Dialog* FocusedDialog()
{
    if (Dialog* m = ModalDialog())
        return m;
    for (Dialog* d : Dialogs())
        if (d->IsWindowVisible() && d->HasFocus())
            return d;
    return nullptr;
}

bool WantsMouse()
{
    return drawer && drawer->wantsMouse();
}

bool WantsKeyboard()
{
    // Without a drawer, the keys are wanted whenever a modal or focused dialog exists, so dialogs
    // in windowless programs still take key input.
    return drawer ? drawer->wantsKeyboard() : FocusedDialog() != nullptr;
}

int MenuBarHeight()
{
    return int(Host().menuBarHeight);
}

int CaptionHeight()
{
    // ImGui's title bar: the default font (13 pixels) and twice the frame padding (3).
    return 19;
}

void Defer(std::function<void()> work)
{
    Host().pending.push_back(std::move(work));
}

bool HasDeferredWork()
{
    return !Host().pending.empty();
}

void RunPending()
{
    RunTimers();
    std::vector<std::function<void()>> work;
    // Swapping the list out first means work that a handler defers lands in the emptied list and
    // waits for the next RunPending, instead of growing the vector being looped over.
    work.swap(Host().pending);
    for (auto& w : work)
        w();
}

void RunModalLoop(Dialog& dialog)
{
    if (drawer)
        drawer->runModalLoop(dialog);
}

void ForgetHostedDialog(Dialog* dialog)
{
    HostState& s = Host();
    // Dropping the tracked menu with its owner keeps ChooseTrackedItem from calling OnCommand on a
    // dialog that is gone.
    if (s.trackedOwner == dialog) {
        s.tracked = nullptr;
        s.trackedOwner = nullptr;
    }
    if (drawer)
        drawer->forgetDialog(dialog);
}

TextSize TextExtent(std::string_view text)
{
    return drawer ? drawer->textExtent(text) : FixedTextExtent(text);
}

TextSize FixedTextExtent(std::string_view text)
{
    TextSize size;
    int lines = 1, column = 0;
    for (char c : text) {
        if (c == '\n') {
            ++lines;
            column = 0;
        } else {
            // For "ab\ncde" the widest line has 3 characters, so cx is 21 and cy is 2 * 13 = 26.
            size.cx = std::max(size.cx, ++column * 7);
        }
    }
    size.cy = lines * 13;
    return size;
}

void SetMenu(HWND window, Menu* menu)
{
    if (menu)
        Host().menus[window] = menu;
    else
        Host().menus.erase(window);
}

Menu* GetMenu(HWND window)
{
    auto it = Host().menus.find(window);
    return it == Host().menus.end() ? nullptr : it->second;
}

bool ChooseMenuItem(HWND window, uint32_t id)
{
    Menu* menu = GetMenu(window);
    if (!menu || !window)
        return false;
    const int pos = PopupHolding(*menu, id);
    // The owner gets WM_INITMENUPOPUP before the enabled check below, so it can enable or grey the
    // item first, as it would before a real menu opens.
    if (pos >= 0)
        window->SendMessage(WM_INITMENUPOPUP, WPARAM(menu->GetSubMenu(pos)), LPARAM(pos));
    const Menu::Item* item = menu->FindItem(id);
    if (!item || !item->enabled)
        return false;
    window->SendMessage(WM_COMMAND, WPARAM(id), 0);
    return true;
}

void TrackPopupMenu(Menu& menu, int x, int y, Dialog& owner)
{
    HostState& s = Host();
    s.tracked = &menu;
    s.trackedOwner = &owner;
    s.trackX = float(x);
    s.trackY = float(y);
    s.trackOpened = false;
}

Menu* TrackedMenu()
{
    return Host().tracked;
}

void CloseTrackedMenu()
{
    HostState& s = Host();
    if (!s.tracked)
        return;
    s.trackedOwner = nullptr;
    // Once the drawing has opened the menu, it only gets flagged so that the drawing closes it. A
    // menu not yet opened is dropped at once.
    if (s.trackOpened)
        s.trackCancelled = true;
    else
        s.tracked = nullptr;
}

bool ChooseTrackedItem(uint32_t id)
{
    HostState& s = Host();
    if (!s.tracked || !s.trackedOwner)
        return false;
    const Menu::Item* item = s.tracked->FindItem(id);
    Dialog* owner = s.trackedOwner;
    // Both are cleared before OnCommand runs, so a handler that tracks a new menu keeps it.
    s.tracked = nullptr;
    s.trackedOwner = nullptr;
    if (!item || !item->enabled)
        return false;
    owner->OnCommand(int(id));
    return true;
}

} // namespace platform::ui
