// The UI's verbs of the input-script parser: menu commands, dialog answers,
// clicks on tool-window controls and on tree items, through the same calls ImGui
// input makes.
#include "platform/ui/Tree.h"
#include "platform/ui/UiInternal.h"

#include "platform/files/Cp1252.h"
#include "platform/ui/Tree.h"
#include "platform/win/InputScript.h"
#include "platform/win/MessageBox.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace platform::ui {

namespace {

bool Number(const std::string& word, int& value)
{
    if (word.empty())
        return false;
    char* end = nullptr;
    const long v = std::strtol(word.c_str(), &end, 0);
    if (*end || v < 0 || v > 0xFFFF)
        return false;
    value = int(v);
    return true;
}

bool ButtonWord(std::string word, int& id)
{
    for (char& c : word)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (word == "ok")
        id = IDOK;
    else if (word == "cancel")
        id = IDCANCEL;
    else
        return Number(word, id);
    return true;
}

// The texts of a shown window's controls that its drawing last showed cut.
void LogCutControls(const Dialog& d)
{
    if (!d.IsWindowVisible())
        return;
    for (const Control& c : d.Controls())
        if (c.visible)
            for (const std::string& text : c.cutTexts)
                LogLine(("Window " + std::to_string(d.ResourceId()) + " cuts control " +
                         std::to_string(c.id) + " \"" + text + "\"")
                            .c_str());
}

HWND MainWindow()
{
    Application* app = GetApp();
    return app ? app->mainWindow : nullptr;
}

// While a modal dialog is open a person reaches nothing else: not the main window's menu, not
// a tool window. Nor once it has ended, until its call has returned: the code that opened it
// then goes on with what it held before (a shadow-map run hands its maps to the world it
// rendered), and a line run in between (as the lines that run pending input themselves are,
// in the frame the dialog's end was handled) would act under it. True, logged, when a dialog
// keeps `what` (on `target`, null for the main window) from a script's line.
bool KeptByModal(const Dialog* target, const std::string& what)
{
    if (const Dialog* modal = ModalDialog(); modal && modal != target) {
        LogLine(("Script: " + what + " refused: the dialog " + std::to_string(modal->ResourceId()) + " \"" +
                 modal->Caption() + "\" is open")
                    .c_str());
        return true;
    }
    if (const Dialog* unreturned = UnreturnedModal(); unreturned && unreturned != target) {
        LogLine(("Script: " + what + " refused: dialog " + std::to_string(unreturned->ResourceId()) + " \"" +
                 unreturned->Caption() + "\" has not returned yet")
                    .c_str());
        return true;
    }
    return false;
}

bool SameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string Trimmed(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t");
    const size_t last = text.find_last_not_of(" \t");
    return first == std::string_view::npos ? std::string()
                                           : std::string(text.substr(first, last - first + 1));
}

// The item at a path of item texts from the top level, separated by '\'
// (compared without case); 0 when there is none.
HTREEITEM FindTreeItem(const TreeCtrl& tree, const std::string& path)
{
    HTREEITEM found = 0;
    HTREEITEM level = tree.GetRootItem();
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find('\\', start), path.size());
        const std::string part = Trimmed(std::string_view(path).substr(start, end - start));
        HTREEITEM h = level;
        // Blanks around an item's text are not seen (an untimed task's line starts with them).
        while (h && !SameText(Trimmed(tree.GetItemText(h)), part))
            h = tree.GetNextSiblingItem(h);
        if (!h)
            return 0;
        found = h;
        level = tree.GetChildItem(h);
        start = end + 1;
    }
    return found;
}

// A client point on the item's label, scrolled into view first.
void LabelPoint(TreeCtrl& tree, HTREEITEM item, int& x, int& y)
{
    tree.EnsureVisible(item);
    y = (tree.RowOf(item) - tree.TopRow()) * TreeCtrl::kRowHeight + TreeCtrl::kRowHeight / 2;
    x = (tree.Depth(item) + 1) * TreeCtrl::kIndent + (tree.ImageList() ? TreeCtrl::kImageSize : 0) + 2;
}

TreeCtrl* WindowTree(int window)
{
    Dialog* d = FindDialog(window);
    if (!d || !d->IsWindowVisible() || !d->IsWindowEnabled())
        return nullptr;
    for (const Control& c : d->Controls())
        if (c.kind == ControlKind::Tree && c.tree)
            return c.tree;
    return nullptr;
}

// The tree's window takes the keyboard and the tree is its focused control, as a person's
// click on the tree makes them (F2, F5 and the arrows go to the tree then).
void FocusTreeOf(int window)
{
    Dialog* owner = FindDialog(window);
    if (!owner)
        return;
    if (!ModalDialog())
        for (Dialog* d : Dialogs())
            d->SetFocus(d == owner);
    for (const Control& c : owner->Controls())
        if (c.kind == ControlKind::Tree && c.tree) {
            owner->SetFocusControl(c.id);
            return;
        }
}

// A left click on the line `text` of a list (a drop-down list opened by a click on it, or a
// list box) where the drawing showed it last. A line the open list does not show whole is not
// clicked: the pointer goes onto the list, so that the wheel scrolls it.
void ClickListLine(int window, int control, const std::string& text)
{
    const std::string name =
        "line '" + text + "' of control " + std::to_string(control) + " of window " + std::to_string(window);
    Dialog* d = FindDialog(window);
    const Control* c = d && d->IsWindowVisible() ? d->GetDlgItem(control) : nullptr;
    if (!c || !c->visible) {
        LogLine(("Script: control " + std::to_string(control) + " of window " + std::to_string(window) +
                 " is not shown")
                    .c_str());
        return;
    }
    int index = -1;
    for (size_t i = 0; i < c->list.size() && index < 0; ++i)
        if (SameText(Trimmed(c->list[i]), text))
            index = int(i);
    if (index < 0) {
        LogLine(("Script: no " + name).c_str());
        return;
    }
    for (const Control::ShownLine& shown : c->shownLines)
        if (shown.index == index) {
            const int x = (shown.left + shown.right) / 2, y = (shown.top + shown.bottom) / 2;
            LogLine(("Click on " + name + " at " + std::to_string(x) + " " + std::to_string(y)).c_str());
            QueueMouseButton(nullptr, MouseButton::Left, true, 1, x, y);
            QueueMouseButton(nullptr, MouseButton::Left, false, 1, x, y);
            return;
        }
    if (c->listRight > c->listLeft) {
        const int x = (c->listLeft + c->listRight) / 2, y = (c->listTop + c->listBottom) / 2;
        LogLine(("The " + name + " is not in view: the pointer is on the list at " + std::to_string(x) + " " +
                 std::to_string(y))
                    .c_str());
        QueueMouseMove(nullptr, x, y);
        return;
    }
    LogLine(("Script: " + name + " is not shown: the list is closed").c_str());
}

} // namespace

void RegisterScriptVerbs()
{
    RegisterScriptVerb("command", [](const ScriptArgs& a, ScriptStep& step) -> std::string {
        int id = 0;
        if (a.words.size() != 1 || !Number(a.words[0], id))
            return "command needs one command id";
        step.run = [id] {
            // What the input drawn before asked for (a button let go, a line chosen) is handled
            // before a line that acts on a window at once, as it is before a person's next choice:
            // a Cancel clicked two frames ago has closed its dialog by then. So for every such verb.
            RunPending();
            Menu* tracked = TrackedMenu();
            const bool fromTracked = tracked && tracked->FindItem(uint32_t(id));
            if (KeptByModal(fromTracked ? Host().trackedOwner : nullptr, "command " + std::to_string(id)))
                return;
            if (fromTracked) {
                ChooseTrackedItem(uint32_t(id));
                return;
            }
            HWND w = MainWindow();
            if (!w || !w->IsWindow())
                return;
            if (GetMenu(w))
                ChooseMenuItem(w, uint32_t(id));
            else
                w->SendMessage(WM_COMMAND, WPARAM(id), 0);
        };
        return {};
    });
    RegisterScriptVerb("dialog", [](const ScriptArgs& a, ScriptStep& step) -> std::string {
        DialogAnswer answer;
        // "wait": the dialog takes the input of the lines that follow, as a person's.
        if (a.words.size() == 2 && Number(a.words[0], answer.resourceId) && SameText(a.words[1], "wait")) {
            answer.byInput = true;
            step.run = [answer] { QueueDialogAnswer(answer); };
            return {};
        }
        if (a.words.size() < 2 || !Number(a.words[0], answer.resourceId) ||
            !ButtonWord(a.words[1], answer.button))
            return "dialog needs a dialog id and a button (ok, cancel or an id), then CONTROL=VALUE words";
        for (size_t i = 2; i < a.words.size(); ++i) {
            const std::string& w = a.words[i];
            const size_t eq = w.find('=');
            int control = 0;
            if (eq == std::string::npos || !Number(w.substr(0, eq), control))
                return "'" + w + "' is not CONTROL=VALUE";
            answer.values.emplace_back(control, w.substr(eq + 1));
        }
        step.run = [answer] { QueueDialogAnswer(answer); };
        return {};
    });
    RegisterScriptVerb("answer", [](const ScriptArgs& a, ScriptStep& step) -> std::string {
        std::string word = a.words.size() == 1 ? a.words[0] : "";
        for (char& c : word)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        int answer = 0;
        if (word == "yes")
            answer = IDYES;
        else if (word == "no")
            answer = IDNO;
        else if (word.empty() || !ButtonWord(word, answer))
            return "answer needs ok, cancel, yes or no";
        // Taken by the next message box instead of its safe default.
        step.run = [answer] { QueueMessageBoxAnswer(answer); };
        return {};
    });
    RegisterScriptVerb("control", [](const ScriptArgs& a, ScriptStep& step) -> std::string {
        int window = 0, control = 0;
        if (a.words.size() != 2 || !Number(a.words[0], window) || !Number(a.words[1], control))
            return "control needs a window (dialog resource) id and a control id";
        step.run = [window, control] {
            RunPending();
            Dialog* d = FindDialog(window);
            if (!d || !d->IsWindowVisible())
                LogLine(("Script: window " + std::to_string(window) + " is not shown").c_str());
            else if (!KeptByModal(d, "control " + std::to_string(window) + " " + std::to_string(control)))
                d->Click(control);
        };
        return {};
    });
    RegisterScriptVerb("clickcontrol", [](const ScriptArgs& a, ScriptStep& step) -> std::string {
        int window = 0, control = 0;
        if (a.words.size() < 2 || !Number(a.words[0], window) || !Number(a.words[1], control))
            return "clickcontrol needs a window (dialog resource) id and a control id, then a list's line";
        if (a.words.size() > 2) {
            // The line's text is the rest of the line as written: it may hold blanks.
            std::string line = a.text;
            for (int skip = 0; skip < 2; ++skip) {
                line = Trimmed(line);
                const size_t blank = line.find_first_of(" \t");
                line = blank == std::string::npos ? std::string() : line.substr(blank);
            }
            // Written in UTF-8 as typed text is; the lists hold Windows-1252 (a degree sign).
            line = Utf8ToCp1252(ScriptText(Trimmed(line)));
            step.run = [window, control, line] { ClickListLine(window, control, line); };
            return {};
        }
        step.run = [window, control] {
            const std::string name =
                "control " + std::to_string(control) + " of window " + std::to_string(window);
            Dialog* d = FindDialog(window);
            const Control* c = d && d->IsWindowVisible() ? d->GetDlgItem(control) : nullptr;
            if (!c || !c->visible) {
                LogLine(("Script: " + name + " is not shown").c_str());
                return;
            }
            // Where a person clicks it (else its middle) as the window was drawn last; a person
            // cannot click what lies outside the window.
            const int x = d->ClientOriginX() + c->x + (c->useX >= 0 ? c->useX : c->width / 2);
            const int y = d->ClientOriginY() + c->y + (c->useY >= 0 ? c->useY : c->height / 2);
            const RECT r = d->GetWindowRect();
            RECT view{0, 0, 0, 0};
            const HWND main = MainWindow();
            const bool inMain = !main || !main->GetClientRect(view) ||
                                (x < view.right && y < view.bottom && x >= 0 && y >= 0);
            // Scrolled out of the window's top, a control lies under its caption or above it.
            const int clientTop = d->ClientOriginY() + d->ScrollY();
            if (x < r.left || x >= r.right || y < std::max(int(r.top), clientTop) || y >= r.bottom ||
                !inMain) {
                LogLine(("Click on " + name + " at " + std::to_string(x) + " " + std::to_string(y) +
                         ": outside the window")
                            .c_str());
                return;
            }
            LogLine(("Click on " + name + " at " + std::to_string(x) + " " + std::to_string(y)).c_str());
            QueueMouseButton(nullptr, MouseButton::Left, true, 1, x, y);
            QueueMouseButton(nullptr, MouseButton::Left, false, 1, x, y);
        };
        return {};
    });
    RegisterScriptVerb("tree", [](const ScriptArgs& a, ScriptStep& step) -> std::string {
        static const char* const kUsage =
            "tree needs a window (dialog resource) id, an action (select, rclick, dblclick or drag) and an "
            "item path (texts separated by \\; drag: SOURCE -> TARGET; rclick without a path: below the "
            "items)";
        int window = 0;
        if (a.words.size() < 2 || !Number(a.words[0], window))
            return kUsage;
        std::string action = a.words[1];
        for (char& c : action)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        if (a.words.size() == 2) {
            if (action != "rclick")
                return kUsage;
            step.run = [window] {
                RunPending();
                if (KeptByModal(FindDialog(window), "tree " + std::to_string(window)))
                    return;
                TreeCtrl* tree = WindowTree(window);
                if (!tree) {
                    LogLine(("Script: window " + std::to_string(window) + " shows no tree").c_str());
                    return;
                }
                FocusTreeOf(window);
                // A point under the last row, where no item lies.
                const int rows = int(tree->Rows().size()) - tree->TopRow();
                const int y =
                    std::min(rows * TreeCtrl::kRowHeight + 2, std::max(0, tree->ClientHeight() - 1));
                tree->MouseDown(1, 4, y);
                tree->MouseUp(1, 4, y);
            };
            return {};
        }
        // The path is the rest of the line as written: item texts may hold blanks.
        std::string rest = a.text;
        for (int skip = 0; skip < 2; ++skip) {
            rest = Trimmed(rest);
            const size_t blank = rest.find_first_of(" \t");
            rest = blank == std::string::npos ? std::string() : rest.substr(blank);
        }
        rest = Trimmed(rest);
        std::string source = rest, target;
        if (action == "drag") {
            const size_t arrow = rest.find("->");
            if (arrow == std::string::npos)
                return kUsage;
            source = ScriptText(Trimmed(std::string_view(rest).substr(0, arrow)));
            target = ScriptText(Trimmed(std::string_view(rest).substr(arrow + 2)));
        } else if (action != "select" && action != "rclick" && action != "dblclick") {
            return kUsage;
        }
        if (action != "drag")
            source = ScriptText(rest);
        if (source.empty() || (action == "drag" && target.empty()))
            return kUsage;
        step.run = [window, action, source, target] {
            RunPending();
            if (KeptByModal(FindDialog(window), "tree " + std::to_string(window)))
                return;
            TreeCtrl* tree = WindowTree(window);
            const HTREEITEM item = tree ? FindTreeItem(*tree, source) : 0;
            if (!item) {
                LogLine(
                    ("Script: no tree item '" + source + "' in window " + std::to_string(window)).c_str());
                return;
            }
            FocusTreeOf(window);
            int x = 0, y = 0;
            LabelPoint(*tree, item, x, y);
            if (action == "select") {
                tree->MouseDown(0, x, y);
                tree->MouseUp(0, x, y);
            } else if (action == "rclick") {
                tree->MouseDown(1, x, y);
                tree->MouseUp(1, x, y);
            } else if (action == "dblclick") {
                tree->DoubleClick(x, y);
            } else {
                const HTREEITEM to = FindTreeItem(*tree, target);
                if (!to) {
                    LogLine(("Script: no tree item '" + target + "' in window " + std::to_string(window))
                                .c_str());
                    return;
                }
                tree->MouseDown(0, x, y);
                tree->MouseMove(x + 8, y);
                int tx = 0, ty = 0;
                LabelPoint(*tree, to, tx, ty);
                tree->MouseMove(tx, ty);
                tree->MouseUp(0, tx, ty);
            }
        };
        return {};
    });
    RegisterScriptVerb("waitfor", [](const ScriptArgs& a, ScriptStep& step) -> std::string {
        static const char* const kUsage =
            "waitfor needs a window (dialog resource) id, a control id and the text it waits for";
        int window = 0, control = 0;
        if (a.words.size() < 3 || !Number(a.words[0], window) || !Number(a.words[1], control))
            return kUsage;
        // The text is the rest of the line as written: it may hold blanks.
        std::string text = a.text;
        for (int skip = 0; skip < 2; ++skip) {
            text = Trimmed(text);
            const size_t blank = text.find_first_of(" \t");
            text = blank == std::string::npos ? std::string() : text.substr(blank);
        }
        text = Utf8ToCp1252(ScriptText(Trimmed(text)));
        if (text.empty())
            return kUsage;
        // Work in another thread (a shadow-map run) ends when it ends: a fixed frame comes before
        // it on a slow machine. Two minutes at most, so that a run that never gets there ends.
        constexpr uint32_t kLimitMs = 120'000;
        step.afterFrame = true;
        step.run = [window, control, text] {
            const std::string what = "control " + std::to_string(control) + " of window " +
                                     std::to_string(window) + " showing \"" + text + "\"";
            HoldScript(
                [window, control, text] {
                    const Dialog* d = FindDialog(window);
                    const Control* c = d && d->IsWindowVisible() ? d->GetDlgItem(control) : nullptr;
                    return c && c->visible && SameText(Trimmed(c->text), text);
                },
                [what] {
                    LogLine(("Script: waited " + std::to_string(kLimitMs / 1000) + " s in vain for " + what)
                                .c_str());
                },
                kLimitMs);
        };
        return {};
    });
    RegisterScriptVerb("windows", [](const ScriptArgs& a, ScriptStep& step) -> std::string {
        if (!a.words.empty())
            return "windows takes no arguments";
        step.afterFrame = true;
        step.run = [] {
            // The main window itself where it stands on the screen, in screen pixels.
            if (HWND w = MainWindow(); w && w->IsWindow()) {
                RECT r{};
                if (w->GetWindowRect(r))
                    LogLine(("Main window at " + std::to_string(r.left) + " " + std::to_string(r.top) +
                             " size " + std::to_string(r.right - r.left) + " x " +
                             std::to_string(r.bottom - r.top))
                                .c_str());
                // Its title as the window system shows it, in the bytes it holds (UTF-8).
                LogLine(("Main window title \"" + w->ShownTitle() + "\"").c_str());
            }
            for (Dialog* d : Dialogs()) {
                if (d->Popup() || !d->IsWindow())
                    continue;
                if (d->Modal()) {
                    LogCutControls(*d);
                    continue;
                }
                const RECT r = d->GetWindowRect();
                const bool shown = d->IsWindowVisible();
                LogLine(("Window " + std::to_string(d->ResourceId()) + " \"" + d->Caption() + "\" at " +
                         std::to_string(r.left) + " " + std::to_string(r.top) + " size " +
                         std::to_string(r.right - r.left) + " x " + std::to_string(r.bottom - r.top) +
                         (shown ? " shown" : " hidden"))
                            .c_str());
                if (!shown)
                    continue;
                for (const Control& c : d->Controls())
                    if (c.kind == ControlKind::Tree && c.tree)
                        for (HTREEITEM item : c.tree->CutRows())
                            LogLine(("Window " + std::to_string(d->ResourceId()) + " cuts \"" +
                                     c.tree->GetItemText(item) + "\"")
                                        .c_str());
                LogCutControls(*d);
            }
        };
        return {};
    });
    RegisterScriptVerb("menu", [](const ScriptArgs& a, ScriptStep& step) -> std::string {
        if (!a.words.empty())
            return "menu takes no arguments";
        step.afterFrame = true;
        step.run = [] {
            const bool tracked = TrackedMenu() != nullptr;
            // A context menu's list the keys opened is the one they are in.
            Menu* menu = Host().trackSubOpen ? Host().trackSubOpen : tracked ? TrackedMenu() : Host().barOpen;
            if (!menu) {
                LogLine("Menu: none open");
                return;
            }
            std::string line = "Menu:";
            for (const Menu::Item& item : menu->Items()) {
                if (item.separator)
                    continue;
                line += " " + std::to_string(item.id) + " \"" + CaptionShown(item.caption) + "\"";
                if (item.checked)
                    line += " checked";
                if (!item.enabled)
                    line += " greyed";
                line += ";";
            }
            LogLine(line.c_str());
            if (!tracked)
                return;
            // Where it opened, in the host window's pixels: a menu belongs at the click.
            LogLine(
                ("Menu at " + std::to_string(int(Host().trackX)) + " " + std::to_string(int(Host().trackY)))
                    .c_str());
        };
        return {};
    });
    RegisterScriptVerb("resize", [](const ScriptArgs& a, ScriptStep& step) -> std::string {
        int width = 0, height = 0;
        if (a.words.size() != 2 || !Number(a.words[0], width) || !Number(a.words[1], height) || width < 1 ||
            height < 1)
            return "resize needs the new client width and height";
        step.run = [width, height] {
            HWND w = MainWindow();
            if (!w || !w->IsWindow())
                return;
            // As a person drags the frame: a window without one keeps its size.
            if (!w->HasSizingFrame()) {
                LogLine("Script: the window has no frame to resize it by");
                return;
            }
            w->SetClientSize(width, height);
        };
        return {};
    });
    RegisterScriptVerb("close", [](const ScriptArgs& a, ScriptStep& step) -> std::string {
        int window = 0;
        if (a.words.size() != 1 || !Number(a.words[0], window))
            return "close needs a window (dialog resource) id";
        step.run = [window] {
            RunPending();
            Dialog* d = FindDialog(window);
            if (!d || !d->IsWindowVisible())
                LogLine(("Script: window " + std::to_string(window) + " is not shown").c_str());
            else if (!KeptByModal(d, "close " + std::to_string(window)))
                d->CloseBox();
        };
        return {};
    });
}

} // namespace platform::ui
