/*
 * Implements menus, dialogs and data exchange as plain records of controls, driven by calls rather
 * than by a windowing system. Dialogs are listed in liveDialogs while created. DoModal applies
 * queued DialogAnswers for its resource id, runs RunModalLoop, and cancels any dialog still
 * unanswered. DDX_ and DDV_ calls share a DataExchange that keeps the current field's previous
 * text, so a refused entry is put back and reported once. Keys move the focus, step lists, sliders
 * and scroll bars, and press buttons. RunTimers fires dialog and tree timers against a clock that
 * may follow frames.
 */
#include "platform/ui/UiInternal.h"

#include "platform/ui/Tree.h"

#include "platform/time/Time.h"
#include "platform/win/MessageBox.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string_view>

namespace platform::ui {

namespace {

// Every created dialog not yet destroyed, in creation order; FindDialog returns the first one with
// a matching resource id.
std::vector<Dialog*> liveDialogs;
// The dialogs inside DoModal, the innermost last.
std::vector<const Dialog*> modalCalls;
// Made with the first answer queued or asked for (a deque allocates as it is made) and
// destroyed where it always was.
constinit std::optional<std::deque<DialogAnswer>> answerQueue;
std::deque<DialogAnswer>& Answers()
{
    if (!answerQueue)
        answerQueue.emplace();
    return *answerQueue;
}
// Null sends log lines to stderr.
LogFn logFn = nullptr;

// Compares byte by byte after tolower, so only single-byte letters fold, and the lengths must
// match.
bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Takes the queued answer for a resource id, if any.
bool TakeAnswer(int resourceId, DialogAnswer& answer)
{
    // Only the first queued answer for this id is taken; answers for other dialogs keep their
    // order.
    for (auto it = Answers().begin(); it != Answers().end(); ++it)
        if (it->resourceId == resourceId) {
            answer = std::move(*it);
            Answers().erase(it);
            return true;
        }
    return false;
}

// Each value is read by its control's kind. A checkbox takes the number as its check state and a
// list box takes it as its selection. A combo box takes "#2" as selection 2 and any other value as
// typed text. Every other control takes the text.
void ApplyAnswer(Dialog& dialog, const DialogAnswer& answer)
{
    for (const auto& [id, value] : answer.values) {
        Control* c = dialog.GetDlgItem(id);
        if (!c) {
            LogLine(("dialog " + std::to_string(dialog.ResourceId()) + ": no control " + std::to_string(id))
                        .c_str());
            continue;
        }
        if (c->kind == ControlKind::CheckBox)
            c->check = std::atoi(value.c_str());
        else if (c->kind == ControlKind::ListBox ||
                 (c->kind == ControlKind::ComboBox && !value.empty() && value[0] == '#'))
            c->selection = std::atoi(value.c_str() + (value[0] == '#' ? 1 : 0));
        else
            c->text = value;
    }
    // Click goes through the dialog's enabled checks and OnCommand, so an OK answer still
    // validates the values just applied.
    dialog.Click(answer.button);
}

} // namespace

void LogLine(const char* line)
{
    if (logFn)
        logFn(line);
    else
        std::fprintf(stderr, "%s\n", line);
}

void SetLog(LogFn log)
{
    logFn = log;
}

// ---------------------------------------------------------------- menus

Menu& Menu::AddItem(uint32_t id, std::string caption)
{
    Item item;
    item.id = id;
    item.caption = std::move(caption);
    items.push_back(std::move(item));
    return *this;
}

Menu& Menu::AddSeparator()
{
    Item item;
    item.separator = true;
    items.push_back(std::move(item));
    return *this;
}

// Returns the new submenu rather than this menu, so further calls fill the popup; the item owns it
// through its unique_ptr.
Menu& Menu::AddPopup(std::string caption)
{
    Item item;
    item.caption = std::move(caption);
    item.popup = std::make_unique<Menu>();
    items.push_back(std::move(item));
    return *items.back().popup;
}

// Any position out of range, negative ones included, gives null.
Menu::Item* Menu::ItemAt(int position)
{
    return position >= 0 && position < int(items.size()) ? &items[size_t(position)] : nullptr;
}

Menu* Menu::GetSubMenu(int position)
{
    Item* item = ItemAt(position);
    return item ? item->popup.get() : nullptr;
}

Menu* Menu::FindSubMenu(std::string_view caption)
{
    for (Item& item : items)
        if (item.popup && EqualNoCase(item.caption, caption))
            return item.popup.get();
    return nullptr;
}

Menu::Item* Menu::FindItem(uint32_t id)
{
    return const_cast<Item*>(static_cast<const Menu*>(this)->FindItem(id));
}

// Searches depth first. A popup's own id never matches, only the command items inside it, so the
// first command item with the id at any depth is returned.
const Menu::Item* Menu::FindItem(uint32_t id) const
{
    for (const Item& item : items) {
        if (!item.popup && !item.separator && item.id == id)
            return &item;
        if (item.popup)
            if (const Item* found = item.popup->FindItem(id))
                return found;
    }
    return nullptr;
}

bool Menu::EnableMenuItem(uint32_t id, bool enable)
{
    Item* item = FindItem(id);
    if (item)
        item->enabled = enable;
    return item != nullptr;
}

bool Menu::CheckMenuItem(uint32_t id, bool check)
{
    Item* item = FindItem(id);
    if (item)
        item->checked = check;
    return item != nullptr;
}

// Every existing id from first to last is unchecked and marked as a radio item. Then id is
// checked, even when it lies outside that range. The result only says whether id itself exists.
bool Menu::CheckMenuRadioItem(uint32_t first, uint32_t last, uint32_t id)
{
    for (uint32_t i = first; i <= last; ++i)
        if (Item* item = FindItem(i)) {
            item->checked = false;
            item->radio = true;
        }
    Item* item = FindItem(id);
    if (item) {
        item->checked = true;
        item->radio = true;
    }
    return item != nullptr;
}

// ---------------------------------------------------------------- data exchange

void DataExchange::Fail(std::string_view message)
{
    // Once this is set, each DDX_ call starts by checking Failed and does nothing, so only the
    // first bad field is shown.
    failed = true;
    platform::MessageBox(dialog_.Owner(), message, "", MB_OK | MB_ICONEXCLAMATION);
}

bool DataExchange::Failed()
{
    // A message still waiting in pending_, not taken by a DDV_ through TakeRefusedText, is
    // reported here: the field's kept text is put back and the message shown.
    if (!pending_.empty()) {
        const std::string message = std::move(pending_);
        // Cleared before reporting, so that a later Failed call does not show the same message
        // again.
        pending_.clear();
        RefuseField(message);
    }
    return failed;
}

// Records the field being saved and the text of its value before the save, which RefuseField puts
// back into the control.
void DataExchange::NoteField(int id, std::string keptText)
{
    fieldId_ = id;
    fieldKept_ = std::move(keptText);
}

// True when the last DDX_ refused its text. Clearing pending_ lets the DDV_ that follows report
// the refusal with its own range message.
bool DataExchange::TakeRefusedText()
{
    const bool refused = !pending_.empty();
    pending_.clear();
    return refused;
}

void DataExchange::RefuseField(std::string_view message)
{
    // A fieldId_ of 0 means no field was noted, so no text is restored.
    if (Control* c = fieldId_ ? dialog_.GetDlgItem(fieldId_) : nullptr)
        c->text = fieldKept_;
    Fail(message);
}

// Loading writes the number as text. Saving parses the edit and leaves value unchanged on any
// refusal, and the previous value is noted first so RefuseField can put it back.
void DDX_Text(DataExchange& dx, int id, int& value)
{
    if (dx.Failed())
        return;
    Control* c = dx.Owner().GetDlgItem(id);
    if (!c)
        return;
    if (!dx.Saving()) {
        c->text = std::to_string(value);
        return;
    }
    dx.NoteField(id, std::to_string(value));
    const char* s = c->text.c_str();
    if (c->digitsOnly) {
        // A sign or any other character than a digit was not typed into this edit.
        const std::string_view text(c->text);
        // Spaces around the digits are trimmed: "  42 " passes, while "-1" and "4 2" are refused.
        const size_t first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
        const std::string_view digits =
            first == std::string_view::npos ? std::string_view() : text.substr(first, last - first + 1);
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
            dx.RefuseField("Please enter a number (digits only).");
            return;
        }
    }
    char* end = nullptr;
    // strtol stops at the first character that is not part of a number. Trailing spaces are
    // skipped, and anything left after them means other text follows, so "7x" is refused.
    long v = std::strtol(s, &end, 10);
    while (end && std::isspace(static_cast<unsigned char>(*end)))
        ++end;
    // Values outside the 32-bit int range are refused, even where long is wider.
    if (end == s || (end && *end) || v < INT32_MIN || v > INT32_MAX) {
        if (c->digitsOnly)
            dx.RefuseField("Please enter a number (digits only).");
        else
            dx.RefuseText("Please enter an integer.");
        return;
    }
    value = int(v);
}

// Works like the integer version, with %g text: 0.5 loads as "0.5" and 1000000 as "1e+06".
void DDX_Text(DataExchange& dx, int id, float& value)
{
    if (dx.Failed())
        return;
    Control* c = dx.Owner().GetDlgItem(id);
    if (!c)
        return;
    if (!dx.Saving()) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%g", double(value));
        c->text = buf;
        return;
    }
    {
        char kept[64];
        std::snprintf(kept, sizeof kept, "%g", double(value));
        dx.NoteField(id, kept);
    }
    const char* s = c->text.c_str();
    char* end = nullptr;
    double v = std::strtod(s, &end);
    while (end && std::isspace(static_cast<unsigned char>(*end)))
        ++end;
    // A number too large for a float (or "inf", "nan") is no value a field can keep: what reads
    // it would draw, store or compute nothing sensible.
    if (end == s || (end && *end) || !std::isfinite(float(v))) {
        dx.RefuseText("Please enter a number.");
        return;
    }
    value = float(v);
}

// One assignment serves both directions: saving copies the control's text into value, and loading
// does the reverse.
void DDX_Text(DataExchange& dx, int id, std::string& value)
{
    if (dx.Failed())
        return;
    if (Control* c = dx.Owner().GetDlgItem(id))
        (dx.Saving() ? value : c->text) = dx.Saving() ? c->text : value;
}

void DDX_Check(DataExchange& dx, int id, int& value)
{
    if (dx.Failed())
        return;
    // The same two-way assignment as for text, applied to the check state.
    if (Control* c = dx.Owner().GetDlgItem(id))
        (dx.Saving() ? value : c->check) = dx.Saving() ? c->check : value;
}

// Runs only when saving. A text refused by the DDX_ just before is reported here with the range
// message instead. An earlier failure silences the check. Otherwise the bounds are inclusive: with
// 0 and 255, 256 is refused and the edit gets back its old text.
void DDV_MinMaxInt(DataExchange& dx, int value, int minValue, int maxValue)
{
    if (!dx.Saving())
        return;
    const bool refused = dx.TakeRefusedText();
    if (!refused && (dx.Failed() || (value >= minValue && value <= maxValue)))
        return;
    dx.RefuseField("Please enter an integer between " + std::to_string(minValue) + " and " +
                   std::to_string(maxValue) + ".");
}

void DDV_MinMaxFloat(DataExchange& dx, float value, float minValue, float maxValue)
{
    if (!dx.Saving())
        return;
    // Same flow as the integer check, with bounds printed to seven significant digits.
    const bool refused = dx.TakeRefusedText();
    if (!refused && (dx.Failed() || (value >= minValue && value <= maxValue)))
        return;
    // A bound of a million reads as one, not as "1e+06".
    char buf[128];
    std::snprintf(buf, sizeof buf, "Please enter a number between %.7g and %.7g.", double(minValue),
                  double(maxValue));
    dx.RefuseField(buf);
}

// ---------------------------------------------------------------- dialogs

Dialog::Dialog(int resourceId, std::string caption, int width, int height)
    : resourceId_(resourceId), caption_(std::move(caption)), width_(width), height_(height)
{
}

Dialog::~Dialog()
{
    // Destroys the window first, so OnDestroy runs and the timers are cleared. Then the dialog
    // leaves the live list and goes to ForgetHostedDialog, even if it was never created.
    if (created_)
        DestroyWindow();
    ForgetDialog(this);
}

// The returned reference points into controls, which push_back may reallocate, so it is good only
// until the next AddControl.
Control& Dialog::AddControl(ControlKind kind, int id, std::string text, int x, int y, int width, int height)
{
    Control c;
    c.kind = kind;
    c.id = id;
    c.text = std::move(text);
    c.x = x;
    c.y = y;
    c.width = width;
    c.height = height;
    controls.push_back(std::move(c));
    return controls.back();
}

Control& Dialog::AddTree(int id, TreeCtrl& tree, int x, int y, int width, int height)
{
    // The control keeps a pointer to the tree, which must stay alive while the dialog uses it, and
    // the tree takes the control's size.
    Control& c = AddControl(ControlKind::Tree, id, std::string(), x, y, width, height);
    c.tree = &tree;
    tree.SetClientSize(width, height);
    return c;
}

Control* Dialog::GetDlgItem(int id)
{
    for (Control& c : controls)
        if (c.id == id)
            return &c;
    return nullptr;
}

const Control* Dialog::GetDlgItem(int id) const
{
    for (const Control& c : controls)
        if (c.id == id)
            return &c;
    return nullptr;
}

void Dialog::SetDlgItemText(int id, std::string text)
{
    if (Control* c = GetDlgItem(id))
        c->text = std::move(text);
}

std::string Dialog::GetDlgItemText(int id) const
{
    const Control* c = GetDlgItem(id);
    return c ? c->text : std::string();
}

void Dialog::EnableDlgItem(int id, bool enable)
{
    if (Control* c = GetDlgItem(id))
        c->enabled = enable;
}

// Creates a modeless dialog: it is registered and initialised once, hidden, and OnInitDialog's
// result is ignored. A second Create returns true without initialising again.
bool Dialog::Create(HWND owner)
{
    if (created_)
        return true;
    owner_ = owner;
    created_ = true;
    visible = false;
    modal = false;
    liveDialogs.push_back(this);
    OnInitDialog();
    return true;
}

void Dialog::DestroyWindow()
{
    // Timers die with the window, and leaving liveDialogs makes RunTimers and FindDialog skip the
    // dialog.
    if (!created_)
        return;
    OnDestroy();
    created_ = false;
    visible = false;
    focus_ = false;
    timers.clear();
    liveDialogs.erase(std::remove(liveDialogs.begin(), liveDialogs.end(), this), liveDialogs.end());
}

// Returns whether the dialog was visible before the call, and calls OnShowWindow only when
// visibility changes.
bool Dialog::ShowWindow(int command)
{
    if (!created_)
        return false;
    const bool was = visible;
    visible = command != SW_HIDE;
    // Only SW_SHOW takes the focus; SW_SHOWNA leaves it where it is.
    if (command == SW_HIDE)
        focus_ = false;
    else if (command == SW_SHOW || command == SW_SHOWNORMAL)
        focus_ = true;
    if (was != visible)
        OnShowWindow(visible);
    return was;
}

RECT Dialog::GetWindowRect() const
{
    return RECT{x_, y_, x_ + width_, y_ + height_};
}

bool Dialog::SetWindowPos(int x, int y, int width, int height, uint32_t flags)
{
    if (!(flags & SWP_NOMOVE)) {
        x_ = x;
        y_ = y;
    }
    // Sizes are kept at least 1. OnSize fires only for a real change while created, while
    // placementChanged is set even when both flags suppress everything.
    const bool sized = !(flags & SWP_NOSIZE) && (width != width_ || height != height_);
    if (!(flags & SWP_NOSIZE)) {
        width_ = std::max(width, 1);
        height_ = std::max(height, 1);
    }
    placementChanged = true;
    if (sized && created_)
        OnSize(ClientWidth(), ClientHeight());
    return true;
}

// Takes the placement as given, with no clamping and without setting placementChanged.
void Dialog::NoteMovedTo(int x, int y, int width, int height)
{
    const bool sized = width != width_ || height != height_;
    x_ = x;
    y_ = y;
    width_ = width;
    height_ = height;
    if (sized && created_)
        OnSize(ClientWidth(), ClientHeight());
}

// The client width is the whole width; only the caption takes away height.
int Dialog::ClientWidth() const
{
    return width_;
}

// Until the drawing has placed the window, the client area starts below the caption.
int Dialog::ClientOriginX() const
{
    return clientKnown ? clientX : x_;
}

int Dialog::ClientOriginY() const
{
    return clientKnown ? clientY : y_ + CaptionHeight();
}

int Dialog::ClientHeight() const
{
    return std::max(0, height_ - CaptionHeight());
}

// Runs in this order: register as the innermost modal, create if needed, fit and place, apply
// queued answers, run the modal loop, wait for a dialog that ends itself, cancel whatever is left,
// then destroy.
int Dialog::DoModal(HWND owner)
{
    modalCalls.push_back(this);
    // Pops modalCalls on every return path, including the early -1.
    struct Returned
    {
        ~Returned() { modalCalls.pop_back(); }
    } returned;
    owner_ = owner;
    modal = true;
    ended = false;
    result_ = IDCANCEL;
    if (!created_) {
        created_ = true;
        liveDialogs.push_back(this);
        focusControl = 0;
        // If OnInitDialog returns false, the dialog is destroyed and the call returns -1.
        if (!OnInitDialog()) {
            DestroyWindow();
            return -1;
        }
    }
    visible = true;
    focus_ = true;
    FocusFirstControl();
    // A dialog nobody placed opens in the middle of its owner (without one, of the main
    // window, as the system puts an unowned dialog over the active window), below the menu
    // bar, as a person expects it: at the corner it lay under the menu bar and the drawing
    // moved it away a frame later, so that a click aimed at it as it first showed missed.
    RECT area{0, 0, 0, 0};
    const HWND placeOver = owner ? owner : (GetApp() ? GetApp()->mainWindow : nullptr);
    // A dialog taller than the room below the menu bar is shortened to it and scrolls its
    // controls; in a window with room again it has its whole height.
    if (laidOutHeight_ == 0)
        laidOutHeight_ = height_;
    if (placeOver && placeOver->IsWindow() && placeOver->GetClientRect(area) && area.bottom > 0) {
        // With an owner client area 400 high and a menu bar 20 high, room is 380, so a 500-high
        // dialog shrinks to 380 and scrolls. room never drops below the caption plus 40.
        const int room = std::max(int(area.bottom) - MenuBarHeight(), CaptionHeight() + 40);
        const int height = std::min(laidOutHeight_, room);
        if (height < laidOutHeight_)
            scrollable_ = true;
        if (height != height_) {
            height_ = height;
            placementChanged = true;
        }
    }
    // Only a dialog still at 0,0 is centred. An 800 by 600 client area and a 200 by 150 dialog
    // give x 300 and y 225, and y is never placed above the menu bar's bottom.
    if (x_ == 0 && y_ == 0 && placeOver && placeOver->IsWindow() && placeOver->GetClientRect(area)) {
        x_ = std::max(0, (int(area.right) - width_) / 2);
        y_ = std::max(MenuBarHeight(), (int(area.bottom) - height_) / 2);
        placementChanged = true;
    }
    if (y_ < MenuBarHeight()) {
        y_ = MenuBarHeight();
        placementChanged = true;
    }
    DialogAnswer answer;
    takesScriptInput_ = false;
    // Answers are applied in queue order until one ends the dialog. An answer marked byInput stops
    // the loop so that the modal loop takes script input, but only when a before hook is set;
    // otherwise that answer is dropped.
    while (!ended && !takesScriptInput_ && TakeAnswer(resourceId_, answer)) {
        if (answer.byInput)
            takesScriptInput_ = GetModalFrameHooks().before != nullptr;
        else
            ApplyAnswer(*this, answer);
    }
    if (!ended)
        RunModalLoop(*this);
    takesScriptInput_ = false;
    // A dialog that ends itself keeps running pending work every 10 ms until it ends or the
    // program goes away.
    while (!ended && endsItself_) {
        // The program's window closed under the dialog: nobody is left to see the end it waits
        // for (or to press its button once it comes); it is answered with Cancel below.
        if (const Application* app = GetApp();
            QuitPosted() || (app && app->mainWindow && !app->mainWindow->IsWindow()))
            break;
        RunPending();
        if (!ended)
            Sleep(10);
    }
    if (!ended) {
        LogLine(("Dialog " + std::to_string(resourceId_) + " \"" + caption_ + "\" was not answered: Cancel")
                    .c_str());
        // Cancel as the dialog itself answers it (its own result for Cancel).
        OnCancel();
        if (!ended)
            EndDialog(IDCANCEL);
    }
    // Destroyed on return, so the next DoModal on the same object runs OnInitDialog again.
    visible = false;
    DestroyWindow();
    modal = false;
    return result_;
}

void Dialog::EndDialog(int result)
{
    // Only marks the end; DoModal's loops notice it and return result_.
    ended = true;
    result_ = result;
}

bool Dialog::OnCommand(int id)
{
    if (id == IDOK) {
        OnOK();
        return true;
    }
    if (id == IDCANCEL) {
        OnCancel();
        return true;
    }
    return false;
}

void Dialog::OnOK()
{
    // A failed UpdateData keeps the dialog open with the refused field restored. A modeless dialog
    // hides instead of ending.
    if (!UpdateData(true))
        return;
    if (modal)
        EndDialog(IDOK);
    else
        ShowWindow(SW_HIDE);
}

void Dialog::OnCancel()
{
    if (modal)
        EndDialog(IDCANCEL);
    else
        ShowWindow(SW_HIDE);
}

void Dialog::OnClose()
{
    OnCancel();
}

void Dialog::Click(int id)
{
    // A disabled dialog or control ignores the click. A checkbox toggles before OnCommand sees it,
    // and a three-state one cycles 0, 1, 2, 0. An id with no control still reaches OnCommand.
    Control* c = GetDlgItem(id);
    if (!enabled || (c && !c->enabled))
        return;
    if (c && c->kind == ControlKind::CheckBox)
        c->check =
            c->threeState ? (c->check + 1) % 3 : (c->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
    OnCommand(id);
}

void Dialog::Scroll(int id, int code, int position)
{
    // Thumb codes clamp the position into the control's range. A vertical scroll bar reports to
    // OnVScroll; every other control reports to OnHScroll, and so does an unknown id, with the raw
    // position.
    Control* c = GetDlgItem(id);
    if (c && !c->enabled)
        return;
    if (c && (code == SB_THUMBTRACK || code == SB_THUMBPOSITION))
        c->position = std::clamp(position, c->rangeLow, c->rangeHigh);
    if (c && c->kind == ControlKind::ScrollBar && c->vertical)
        OnVScroll(id, code, c->position);
    else
        OnHScroll(id, code, c ? c->position : position);
}

void Dialog::LeaveEdit(int id)
{
    const Control* c = GetDlgItem(id);
    if (c && !c->enabled)
        return;
    OnEditDone(id);
}

bool Dialog::TakesFocus(const Control& c)
{
    // Hidden or disabled controls never take the focus, and neither do statics or any kind not
    // listed.
    if (!c.visible || !c.enabled)
        return false;
    switch (c.kind) {
    case ControlKind::Button:
    case ControlKind::CheckBox:
    case ControlKind::Edit:
    case ControlKind::ComboBox:
    case ControlKind::ListBox:
    case ControlKind::Tree:
    case ControlKind::Slider:
    case ControlKind::ScrollBar:
        return true;
    default:
        return false;
    }
}

// Searches in control order from the focused control, wrapping round. With five controls and focus
// at index 3, forward tries 4, 0, 1, 2, 3 and back tries 2, 1, 0, 4, 3. Without a focus, forward
// starts at index 0 and back at the last control. Returns 0 when no control can take the focus.
int Dialog::NextFocusControl(bool back) const
{
    const int count = int(controls.size());
    int at = -1;
    for (int i = 0; i < count; ++i)
        if (controls[size_t(i)].id == focusControl && focusControl != 0)
            at = i;
    for (int step = 1; step <= count; ++step) {
        const int i = at < 0 ? (back ? count - step : step - 1)
                             : ((at + (back ? -step : step)) % count + count) % count;
        if (TakesFocus(controls[size_t(i)]))
            return controls[size_t(i)].id;
    }
    return 0;
}

void Dialog::FocusFirstControl()
{
    // A focus set before the dialog opens is kept if that control can still take it; otherwise the
    // first control able to take the focus gets it.
    const Control* c = focusControl ? GetDlgItem(focusControl) : nullptr;
    if (c && TakesFocus(*c)) {
        focusMoved_ = true;
        return;
    }
    focusControl = 0;
    MoveFocusTo(NextFocusControl(false), false);
}

void Dialog::MoveFocusTo(int id, bool byKeys)
{
    if (id == 0)
        return;
    focusControl = id;
    focusMoved_ = true;
    focusByKeys_ = byKeys;
}

// The first '&' that is not doubled marks the letter, which is uppercased: "&save" gives 'S' at 0,
// while "A&&B" gives 0. A trailing '&' marks nothing.
char MnemonicLetter(const std::string& text, size_t* at)
{
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        if (at)
            *at = i;
        const char c = text[i + 1];
        return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
    }
    if (at)
        *at = std::string::npos;
    return 0;
}

// A single '&' is dropped and "&&" shows one '&', so "Save && &Quit" shows as "Save & Quit". A
// trailing '&' is kept.
std::string CaptionShown(const std::string& text)
{
    std::string shown;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size() && text[i + 1] != '&')
            continue;
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

// A control without an id is returned as -1 minus its index, so a label with id 0 at index 2 gives
// -3. 0 means no match.
int Dialog::MnemonicControl(char letter) const
{
    if (letter >= 'a' && letter <= 'z')
        letter = char(letter - 'a' + 'A');
    for (const Control& c : controls)
        if (c.visible &&
            (c.kind == ControlKind::Button || c.kind == ControlKind::CheckBox ||
             c.kind == ControlKind::Static) &&
            MnemonicLetter(c.text) == letter)
            return c.id != 0 ? c.id : -1 - int(&c - controls.data());
    return 0;
}

bool Dialog::PressMnemonic(char letter)
{
    const int id = MnemonicControl(letter);
    if (id == 0 || !enabled)
        return false;
    // A label's mnemonic moves the focus to the next control after it that can take it. A button
    // or checkbox takes the focus and is clicked, unless it is disabled.
    if (id < 0 || GetDlgItem(id)->kind == ControlKind::Static) {
        // A text names the field after it: that field takes the focus.
        size_t at = id < 0 ? size_t(-1 - id) : size_t(GetDlgItem(id) - controls.data());
        for (size_t i = at + 1; i < controls.size(); ++i)
            if (TakesFocus(controls[i])) {
                MoveFocusTo(controls[i].id);
                break;
            }
        return true;
    }
    const Control* c = GetDlgItem(id);
    if (!c->enabled)
        return true;
    MoveFocusTo(id);
    Click(id);
    return true;
}

// Order matters. A focused tree sees the key first, then come Tab, Space on a button, list and
// slider arrows, scroll bar keys, and finally Enter and Escape.
void Dialog::PressKey(int virtualKey, bool shift)
{
    if (!enabled)
        return;
    Control* c = focusControl ? GetDlgItem(focusControl) : nullptr;
    if (c && c->tree) {
        if (c->tree->PreTranslateKey(virtualKey) || c->tree->KeyDown(virtualKey))
            return;
    }
    if (virtualKey == VK_TAB) {
        MoveFocusTo(NextFocusControl(shift));
        return;
    }
    const bool usable = c && c->visible && c->enabled;
    if (usable && virtualKey == VK_SPACE &&
        (c->kind == ControlKind::Button || c->kind == ControlKind::CheckBox)) {
        Click(c->id);
        return;
    }
    const bool list =
        usable && (c->kind == ControlKind::ListBox || (c->kind == ControlKind::ComboBox && !c->list.empty()));
    if (list &&
        (virtualKey == VK_UP || virtualKey == VK_DOWN || virtualKey == VK_LEFT || virtualKey == VK_RIGHT)) {
        // A list steps its selection, as a click on the line above or below, and tells the dialog.
        const int step = virtualKey == VK_UP || virtualKey == VK_LEFT ? -1 : 1;
        const int line = std::clamp(c->selection < 0 ? 0 : c->selection + step, 0, int(c->list.size()) - 1);
        if (c->list.empty() || line == c->selection)
            return;
        c->selection = line;
        if (c->kind == ControlKind::ComboBox)
            c->text = c->list[size_t(line)];
        // A multi-select list marks only the new line.
        if (c->multiSelect)
            c->marked = {line};
        OnCommand(c->id);
        return;
    }
    if (usable && c->kind == ControlKind::Slider && (virtualKey == VK_LEFT || virtualKey == VK_RIGHT)) {
        // A slider moves one step through the same clamping as a drag, then reports the end of the
        // scroll.
        Scroll(c->id, SB_THUMBPOSITION, c->position + (virtualKey == VK_LEFT ? -1 : 1));
        Scroll(c->id, SB_ENDSCROLL);
        return;
    }
    if (usable && c->kind == ControlKind::ScrollBar) {
        // A scroll bar scrolls by a line (the arrows) or a page, as a click on its arrows or its
        // track would; its owner moves the thumb.
        int code = -1;
        if (virtualKey == VK_UP || virtualKey == VK_LEFT)
            code = SB_LINELEFT;
        else if (virtualKey == VK_DOWN || virtualKey == VK_RIGHT)
            code = SB_LINERIGHT;
        else if (virtualKey == VK_PRIOR)
            code = SB_PAGELEFT;
        else if (virtualKey == VK_NEXT)
            code = SB_PAGERIGHT;
        if (code >= 0) {
            Scroll(c->id, code, c->position);
            Scroll(c->id, SB_ENDSCROLL, c->position);
            return;
        }
    }
    if (virtualKey == VK_RETURN) {
        // A button the keys went to is the one Enter presses; elsewhere the dialog's default.
        if (usable && c->kind == ControlKind::Button && focusByKeys_)
            Click(c->id);
        else
            OnOK();
    } else if (virtualKey == VK_ESCAPE) {
        OnCancel();
    }
}

// Tells the caller whether the dialog consumes the key. With passesKeysOn_ off it takes every key,
// and it always takes Enter, Escape and Tab. Other keys are taken only where the focused control
// would use them, as in PressKey.
bool Dialog::TakesKey(int virtualKey) const
{
    if (!passesKeysOn_ || virtualKey == VK_RETURN || virtualKey == VK_ESCAPE || virtualKey == VK_TAB)
        return true;
    const Control* c = focusControl ? GetDlgItem(focusControl) : nullptr;
    if (!c || !c->visible || !c->enabled)
        return false;
    if (virtualKey == VK_SPACE)
        return c->kind == ControlKind::Button || c->kind == ControlKind::CheckBox;
    if (c->kind == ControlKind::ScrollBar &&
        (virtualKey == VK_UP || virtualKey == VK_DOWN || virtualKey == VK_LEFT || virtualKey == VK_RIGHT ||
         virtualKey == VK_PRIOR || virtualKey == VK_NEXT))
        return true;
    if (virtualKey == VK_UP || virtualKey == VK_DOWN || virtualKey == VK_LEFT || virtualKey == VK_RIGHT)
        if (c->kind == ControlKind::ListBox || c->kind == ControlKind::ComboBox ||
            (c->kind == ControlKind::Slider && (virtualKey == VK_LEFT || virtualKey == VK_RIGHT)))
            return true;
    return c->tree && c->tree->TakesKey(virtualKey);
}

void Dialog::CloseBox()
{
    OnClose();
}

bool Dialog::UpdateData(bool saveAndValidate)
{
    // True when no field was refused; Failed also reports a refusal still pending from the last
    // field.
    DataExchange dx(*this, saveAndValidate);
    DoDataExchange(dx);
    return !dx.Failed();
}

namespace {
// An optional second clock in milliseconds, installed with SetTimerClock.
uint32_t (*timerClock)() = nullptr;
struct
{
    uint32_t now = 0, frame = 0, real = 0;
} timerTime;

// With a frame clock, time still passes while no frame runs (a dialog that waits for its
// own end): each step counts what the farther of the two clocks went on since the last.
uint32_t TimerNow()
{
    const uint32_t real = timeGetTime();
    if (!timerClock)
        return real;
    const uint32_t frame = timerClock();
    // If frames moved 16 ms and real time 40 ms, timer time moves 40. Unsigned subtraction keeps
    // each step right across a 32-bit wrap.
    timerTime.now += std::max(frame - timerTime.frame, real - timerTime.real);
    timerTime.frame = frame;
    timerTime.real = real;
    return timerTime.now;
}
} // namespace

void SetTimerClock(uint32_t (*clock)())
{
    timerClock = clock;
    // Rebases both clocks, so the first step after a switch counts only time from now on.
    timerTime.now = timerTime.real = timeGetTime();
    timerTime.frame = clock ? clock() : 0;
}

// Setting an id again restarts it, and a 0 ms period becomes 1 ms.
void SetTimerIn(std::vector<Dialog::Timer>& timers, uint32_t id, uint32_t elapseMs)
{
    KillTimerIn(timers, id);
    timers.push_back(Dialog::Timer{id, std::max<uint32_t>(elapseMs, 1), TimerNow()});
}

void KillTimerIn(std::vector<Dialog::Timer>& timers, uint32_t id)
{
    timers.erase(
        std::remove_if(timers.begin(), timers.end(), [id](const Dialog::Timer& t) { return t.id == id; }),
        timers.end());
}

void Dialog::SetTimer(uint32_t id, uint32_t elapseMs)
{
    SetTimerIn(timers, id, elapseMs);
}

void Dialog::KillTimer(uint32_t id)
{
    KillTimerIn(timers, id);
}

const std::vector<Dialog*>& Dialogs()
{
    return liveDialogs;
}

// The innermost DoModal still running, or null.
const Dialog* UnreturnedModal()
{
    return modalCalls.empty() ? nullptr : modalCalls.back();
}

Dialog* FindDialog(int resourceId)
{
    for (Dialog* d : liveDialogs)
        if (d->ResourceId() == resourceId)
            return d;
    return nullptr;
}

void ForgetDialog(Dialog* dialog)
{
    // A dialog not in the list leaves the list unchanged.
    liveDialogs.erase(std::remove(liveDialogs.begin(), liveDialogs.end(), dialog), liveDialogs.end());
    ForgetHostedDialog(dialog);
}

namespace {

// The ids of the timers that are due now, their periods restarted.
std::vector<uint32_t> DueTimers(std::vector<Dialog::Timer>& timers, uint32_t now)
{
    std::vector<uint32_t> due;
    for (Dialog::Timer& t : timers)
        if (now - t.last >= t.elapse) {
            t.last = now;
            due.push_back(t.id);
        }
    return due;
}

} // namespace

void RunTimers()
{
    const uint32_t now = TimerNow();
    // A handler may destroy windows or kill timers: walk copies and check that the
    // window and the timer are still there.
    auto has = [](std::vector<Dialog::Timer>& timers, uint32_t id) {
        return std::any_of(timers.begin(), timers.end(), [id](const Dialog::Timer& t) { return t.id == id; });
    };
    // Dialogs and trees are walked from copies, and each is checked again before every handler
    // call.
    const std::vector<Dialog*> dialogs = liveDialogs;
    for (Dialog* d : dialogs)
        for (uint32_t id : IsLiveDialog(d) ? DueTimers(d->Timers(), now) : std::vector<uint32_t>())
            if (IsLiveDialog(d) && has(d->Timers(), id))
                d->OnTimer(id);
    const std::vector<TreeCtrl*> trees = Trees();
    auto live = [](TreeCtrl* t) { return std::find(Trees().begin(), Trees().end(), t) != Trees().end(); };
    for (TreeCtrl* t : trees)
        for (uint32_t id : live(t) ? DueTimers(t->Timers(), now) : std::vector<uint32_t>())
            if (live(t) && has(t->Timers(), id))
                t->OnTimer(id);
}

void QueueDialogAnswer(DialogAnswer answer)
{
    Answers().push_back(std::move(answer));
}

void ClearDialogAnswers()
{
    Answers().clear();
}

namespace {
ModalFrameHooks modalFrameHooks;
}

void SetModalFrameHooks(ModalFrameHooks hooks)
{
    modalFrameHooks = hooks;
}

const ModalFrameHooks& GetModalFrameHooks()
{
    return modalFrameHooks;
}

} // namespace platform::ui
