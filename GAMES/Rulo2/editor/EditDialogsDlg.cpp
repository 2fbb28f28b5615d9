/*
 * Edits a list of conversation entries in a grid of four rows by twelve columns, with a scroll bar
 * choosing which entries the rows show. ColumnId gives each cell's control id from the header's
 * per-row id functions, and FindCell turns an id back into a row and column. That lets any cell's
 * notification reach RowChanged, which writes checkboxes and key or number lists into the entry at
 * first_ + row. Number cells are only flagged while typed; OnEditDone or TakeShownNumbers writes
 * them into the entry, and OK, scrolling and Add Dialog run TakeShownNumbers first and stop on a
 * refused number. Refresh rebuilds every cell from the entries and sets refreshing so its own
 * writes are not taken as edits.
 */
#include "GAMES/Rulo2/editor/EditDialogsDlg.h"

#include "GAMES/Rulo2/behaviour/CKindState.h"
#include "GAMES/Rulo2/editor/IntelliTip.h"
#include "GAMES/Rulo2/interface/CTextTree.h"
#include "GAMES/Rulo2/interface/DialogTexts.h"
#include "LIBS/System/sArray.h"
#include "LIBS/System/sString.h"

#include <algorithm>
#include <cstdlib>

using platform::ui::ControlKind;

namespace {

// Column order is the grid's left-to-right order; COL_COUNT sizes kLayout and bounds every column
// loop, so a new column goes before it with a matching layout entry and ColumnId case.
enum Column
{
    COL_ALWAYS,
    COL_ACTIVE,
    COL_NUMBER,
    COL_QUESTION,
    COL_ANSWER,
    COL_DLG_PLUS,
    COL_DLG_MINUS,
    COL_ALWAYS_PLUS,
    COL_ALWAYS_MINUS,
    COL_STORY,
    COL_COOLNESS,
    COL_DIALOG_EVENT,
    COL_COUNT
};

// Maps a grid cell to its control id; any column not named, COL_DIALOG_EVENT included, falls to
// the default. For row 2 the Question column gives 1194 + 4 * 2 = 1202.
int ColumnId(int column, int r)
{
    switch (column) {
    case COL_ALWAYS:
        return EditDialogsDlg::AlwaysId(r);
    case COL_ACTIVE:
        return EditDialogsDlg::ActiveId(r);
    case COL_NUMBER:
        return EditDialogsDlg::NumberId(r);
    case COL_QUESTION:
        return EditDialogsDlg::QuestionId(r);
    case COL_ANSWER:
        return EditDialogsDlg::AnswerId(r);
    case COL_DLG_PLUS:
        return EditDialogsDlg::DlgPlusId(r);
    case COL_DLG_MINUS:
        return EditDialogsDlg::DlgMinusId(r);
    case COL_ALWAYS_PLUS:
        return EditDialogsDlg::AlwaysPlusId(r);
    case COL_ALWAYS_MINUS:
        return EditDialogsDlg::AlwaysMinusId(r);
    case COL_STORY:
        return EditDialogsDlg::StoryId(r);
    case COL_COOLNESS:
        return EditDialogsDlg::CoolnessId(r);
    default:
        return EditDialogsDlg::DialogEventId(r);
    }
}

// The row and column of a control id; false for the dialog's other controls.
bool FindCell(int id, int& row, int& column)
{
    // A linear scan over all 4 * 12 = 48 cell ids where the first match wins, so the id functions
    // must not give two cells the same id.
    for (int r = 0; r < EditDialogsDlg::kRows; ++r)
        for (int c = 0; c < COL_COUNT; ++c)
            if (ColumnId(c, r) == id) {
                row = r;
                column = c;
                return true;
            }
    return false;
}

// The entry's text member behind a key-list or number-list column; null for checkbox, entry-number
// and number columns.
std::string* TextField(CDialogEntry& e, int column)
{
    switch (column) {
    case COL_QUESTION:
        return &e.question;
    case COL_ANSWER:
        return &e.answer;
    case COL_DLG_PLUS:
        return &e.dlgPlus;
    case COL_DLG_MINUS:
        return &e.dlgMinus;
    case COL_ALWAYS_PLUS:
        return &e.alwaysPlus;
    case COL_ALWAYS_MINUS:
        return &e.alwaysMinus;
    default:
        return nullptr;
    }
}

// The entry's integer member behind a number column; null for every other column, which callers
// use to tell number cells from text cells.
int32_t* NumberField(CDialogEntry& e, int column)
{
    switch (column) {
    case COL_STORY:
        return &e.story;
    case COL_COOLNESS:
        return &e.coolness;
    case COL_DIALOG_EVENT:
        return &e.dialogEvent;
    default:
        return nullptr;
    }
}

// A dialog event names flag bit (event - 1) of the character's 32; 0 is none.
constexpr int kLastDialogEvent = 32;

// A number cell's text through the editor's typed-number exchange: "1,5", "zwei" and a number past
// the column's range give none (nothing is shown here; OK refuses it).
bool CellNumber(platform::ui::Dialog& dialog, int id, int column, int& value)
{
    // A saving exchange (true) reads the cell's text into value; the refused-text test comes
    // first, so the event range is judged only on a parsed number, e.g. 33 parses but fails the 0
    // to 32 test.
    platform::ui::DataExchange dx(dialog, true);
    platform::ui::DDX_Text(dx, id, value);
    return !dx.TakeRefusedText() && (column != COL_DIALOG_EVENT || (value >= 0 && value <= kLastDialogEvent));
}

// The stored list: an empty text is none at all.
const char* ListOrNull(const std::string& text)
{
    return text.empty() ? nullptr : text.c_str();
}

// Header title, left edge and width of a column; each column starts 4 pixels after the previous
// one ends, e.g. 8 + 44 + 4 = 56 for Active.
struct ColumnLayout
{
    const char* title;
    int x, width;
};
const ColumnLayout kLayout[COL_COUNT] = {
    {"Always", 8, 44},    {"Active", 56, 44}, {"DlgNo", 104, 40},    {"Q", 148, 150},
    {"A", 302, 150},      {"Dlg+", 456, 60},  {"Dlg-", 520, 60},     {"Always+", 584, 60},
    {"Always-", 648, 60}, {"Story", 712, 44}, {"Coolness", 760, 54}, {"DialogEvent", 818, 70},
};

} // namespace

// Each entry is copied through its copy constructor into a fresh unique_ptr, so the result owns
// its own entries in the source order.
std::vector<std::unique_ptr<CDialogEntry>>
CopyDialogEntries(const std::vector<std::unique_ptr<CDialogEntry>>& from)
{
    std::vector<std::unique_ptr<CDialogEntry>> copies;
    copies.reserve(from.size());
    for (const auto& e : from)
        copies.push_back(std::make_unique<CDialogEntry>(*e));
    return copies;
}

// Builds every control up front: a title row, then kRows rows of cells at y = 30 + 28 * r (30, 58,
// 86, 114), a scroll bar spanning all four rows (30 to 136) and the button row at 150.
EditDialogsDlg::EditDialogsDlg() : Dialog(IDD, "Edit Dialogs", 930, 220)
{
    for (int c = 0; c < COL_COUNT; ++c)
        AddControl(ControlKind::Static, 0, kLayout[c].title, kLayout[c].x, 8, kLayout[c].width, 18);
    for (int r = 0; r < kRows; ++r) {
        const int y = 30 + 28 * r;
        for (int c = 0; c < COL_COUNT; ++c) {
            // The first two columns, Always and Active, are checkboxes; the rest are edits.
            const ControlKind kind = c <= COL_ACTIVE ? ControlKind::CheckBox : ControlKind::Edit;
            platform::ui::Control& control =
                AddControl(kind, ColumnId(c, r), "", kLayout[c].x, y, kLayout[c].width, 22);
            // Every edit except the entry number reports each keystroke, which OnCommand forwards
            // to RowChanged.
            control.notifyChange = kind == ControlKind::Edit && c != COL_NUMBER;
        }
    }
    AddControl(ControlKind::ScrollBar, kScrollBar, "", 896, 30, 16, 106).vertical = true;
    AddControl(ControlKind::Button, kAdd, "Add Dialog", 8, 150, 110, 24);
    AddControl(ControlKind::Button, kRemoveAll, "Remove All Dialogs", 124, 150, 150, 24);
    AddControl(ControlKind::Button, kReloadText, "Reload Text", 280, 150, 110, 24);
    AddControl(ControlKind::Button, platform::ui::IDOK, "OK", 760, 150, 72, 24);
    AddControl(ControlKind::Button, platform::ui::IDCANCEL, "Cancel", 840, 150, 72, 24);
}

EditDialogsDlg::~EditDialogsDlg() = default;

bool EditDialogsDlg::OnInitDialog()
{
    // Starts at the first entry each time the dialog opens.
    first_ = 0;
    Refresh();
    return true;
}

void EditDialogsDlg::Refresh()
{
    // Set for the whole refill: each control written below can report a change, and OnCommand
    // drops those while this is true.
    refreshing = true;
    const int count = int(entries.size());
    for (int r = 0; r < kRows; ++r) {
        // Rows past the entry count are disabled and blanked.
        const bool shown = r < count;
        CDialogEntry* e = shown ? entries[size_t(first_ + r)].get() : nullptr;
        for (int c = 0; c < COL_COUNT; ++c) {
            platform::ui::Control* control = GetDlgItem(ColumnId(c, r));
            control->enabled = shown;
            if (!e) {
                control->flagged = false;
                control->text.clear();
                control->check = platform::ui::BST_UNCHECKED;
                continue;
            }
            switch (c) {
            case COL_ALWAYS:
                // The Always column shows the entry's active member; the Active column shows
                // available.
                control->check = e->active ? platform::ui::BST_CHECKED : platform::ui::BST_UNCHECKED;
                break;
            case COL_ACTIVE:
                control->check = e->available ? platform::ui::BST_CHECKED : platform::ui::BST_UNCHECKED;
                break;
            case COL_NUMBER:
                // One-based entry number: row 0 with first_ = 3 shows 4.
                control->text = std::to_string(first_ + r + 1);
                break;
            default:
                if (const std::string* text = TextField(*e, c)) {
                    control->text = *text;
                    // An empty list is not flagged; a non-empty one is flagged when ListIsGood
                    // rejects it.
                    control->flagged = !text->empty() && !ListIsGood(c, *text);
                } else if (const int32_t* number = NumberField(*e, c))
                    control->text = std::to_string(*number);
                break;
            }
        }
        // The entry number is shown, never edited.
        GetDlgItem(NumberId(r))->enabled = false;
    }
    // Scrolling is enabled only with more than kRows entries. The bar's range runs to count - 1
    // while ScrollTo clamps to count - kRows, so with 6 entries a thumb at 5 shows entries 3 to 6
    // (first_ = 2).
    scrollEnabled = count > kRows;
    platform::ui::Control* scroll = GetDlgItem(kScrollBar);
    scroll->enabled = scrollEnabled;
    scroll->rangeLow = 0;
    scroll->rangeHigh = std::max(0, count - 1);
    scroll->position = first_;
    refreshing = false;
}

void EditDialogsDlg::ScrollTo(int first)
{
    // The rows shown next write their fields: a number typed and refused would go unsaid.
    if (!TakeShownNumbers())
        return;
    // The last first row that still fills all four rows; 0 while there are fewer than kRows
    // entries.
    const int last = std::max(0, int(entries.size()) - kRows);
    first_ = std::clamp(first, 0, last);
    Refresh();
}

void EditDialogsDlg::OnVScroll(int id, int code, int thumbPosition)
{
    // Ignores other scroll bars and any scrolling while the grid fits; SB_TOP and SB_BOTTOM move
    // by a single row, like the line codes.
    if (id != kScrollBar || !scrollEnabled)
        return;
    switch (code) {
    case SB_LINEUP:
    case SB_TOP:
        ScrollTo(first_ - 1);
        break;
    case SB_LINEDOWN:
    case SB_BOTTOM:
        ScrollTo(first_ + 1);
        break;
    case SB_PAGEUP:
        ScrollTo(first_ - kRows);
        break;
    case SB_PAGEDOWN:
        ScrollTo(first_ + kRows);
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        ScrollTo(thumbPosition);
        break;
    default:
        break;
    }
}

bool EditDialogsDlg::OnCommand(int id)
{
    switch (id) {
    case kAdd:
        if (!TakeShownNumbers())
            return true;
        // A default entry is appended and the view jumps to the end so it shows in the bottom row:
        // with 5 entries first_ becomes 1.
        entries.push_back(std::make_unique<CDialogEntry>());
        first_ = std::max(0, int(entries.size()) - kRows);
        Refresh();
        return true;
    case kRemoveAll:
        // Removal skips TakeShownNumbers, because the numbers being typed belong to entries that
        // are about to go.
        entries.clear();
        first_ = 0;
        Refresh();
        return true;
    case kReloadText:
        // Only the dictionary is reloaded; the grid is not refreshed, so flags stay until the next
        // edit or Refresh.
        LoadDialogTexts();
        return true;
    default:
        break;
    }
    int row = 0, column = 0;
    // Cell notifications are consumed here even while refreshing, so the base dialog never sees
    // them.
    if (FindCell(id, row, column)) {
        if (!refreshing)
            RowChanged(id);
        return true;
    }
    // Anything else, OK and Cancel included, goes to the base dialog.
    return Dialog::OnCommand(id);
}

void EditDialogsDlg::RowChanged(int id)
{
    int row = 0, column = 0;
    // The id came through OnCommand's FindCell, so row and column are set.
    FindCell(id, row, column);
    const size_t index = size_t(first_ + row);
    // A row past the end can still notify, but it has no entry to write.
    if (index >= entries.size())
        return;
    CDialogEntry& e = *entries[index];
    platform::ui::Control& control = *GetDlgItem(id);
    if (column == COL_ALWAYS) {
        e.active = control.check == platform::ui::BST_CHECKED;
        return;
    }
    if (column == COL_ACTIVE) {
        e.available = control.check == platform::ui::BST_CHECKED;
        return;
    }
    if (int32_t* number = NumberField(e, column)) {
        // Taken once the field is left (OnEditDone, OK, a scroll, Add Dialog): "12" passes through
        // "1" on its way, and a refused "1,5" must leave the number as it was. A text that is none
        // shows in the warning colour meanwhile.
        int value = *number;
        control.flagged = !CellNumber(*this, id, column, value);
        return;
    }
    std::string* text = TextField(e, column);
    if (!text)
        return;
    *text = control.text;
    // An earlier bad-list mark on this control is cleared before the new text is judged, so a list
    // that turns good stops being the selected field.
    if (selectedField == id)
        selectedField = 0;
    const bool good = ListIsGood(column, *text);
    // The designer sees the bad list in the warning colour while typing on; an empty one is none.
    control.flagged = !good && !text->empty();
    if (!good)
        ShowBadField(id);
}

bool EditDialogsDlg::TakeShownNumbers()
{
    platform::ui::DataExchange dx(*this, true);
    // The loop stops at the last entry, so a short list checks fewer rows.
    for (int r = 0; r < kRows && size_t(first_ + r) < entries.size(); ++r)
        for (int c : {COL_STORY, COL_COOLNESS, COL_DIALOG_EVENT}) {
            const int id = ColumnId(c, r);
            int32_t* number = NumberField(*entries[size_t(first_ + r)], c);
            int value = *number;
            platform::ui::DDX_Text(dx, id, value);
            // Only the event column has a range; Story and Coolness take any number the exchange
            // parses.
            if (c == COL_DIALOG_EVENT)
                platform::ui::DDV_MinMaxInt(dx, value, 0, kLastDialogEvent);
            // The flag is cleared before the failure check, so a refused field loses its warning
            // colour while it gets the focus.
            GetDlgItem(id)->flagged = false;
            if (dx.Failed()) {
                SetFocusControl(id);
                return false;
            }
            *number = value;
        }
    return true;
}

void EditDialogsDlg::OnEditDone(int id)
{
    int row = 0, column = 0;
    if (!FindCell(id, row, column) || size_t(first_ + row) >= entries.size())
        return;
    int32_t* number = NumberField(*entries[size_t(first_ + row)], column);
    // Zero for non-number columns; the next line skips those anyway.
    int value = number ? *number : 0;
    // A number the column takes counts; another stays in its field, marked, for OK to refuse.
    if (number && CellNumber(*this, id, column, value))
        *number = value;
}

void EditDialogsDlg::OnOK()
{
    // A refused number keeps the dialog open with focus on that field; otherwise the base OK
    // closes it.
    if (TakeShownNumbers())
        Dialog::OnOK();
}

bool EditDialogsDlg::ListIsGood(int column, const std::string& text) const
{
    // Key lists are checked against the text-key dictionary without collecting texts; an empty
    // text reaches both checks as null.
    if (column == COL_QUESTION || column == COL_ANSWER)
        return ExpandTextKeyList(ListOrNull(text), nullptr);
    sArray<int32_t> numbers;
    // Number lists name entries, so the current entry count is the bound, and adding or removing
    // entries can change whether a list passes.
    return ParseNumberList(ListOrNull(text), int32_t(entries.size()), &numbers);
}

void EditDialogsDlg::ShowBadField(int id)
{
    // Focus moves to the bad field, and it stays the selected field until RowChanged sees a new
    // text there.
    SetFocusControl(id);
    selectedField = id;
}

void EditDialogsDlg::OnMouseOverKeyList(int id, int x, int y)
{
    int row = 0, column = 0;
    // Only Q and A cells have tips; moving over other cells leaves a shown tip as it is.
    if (!FindCell(id, row, column) || (column != COL_QUESTION && column != COL_ANSWER))
        return;
    const size_t index = size_t(first_ + row);
    if (index >= entries.size())
        return;
    const CDialogEntry& e = *entries[index];
    const std::string& list = column == COL_QUESTION ? e.question : e.answer;
    sString texts;
    // A list that ListIsGood would reject shows no tip.
    if (!ExpandTextKeyList(ListOrNull(list), &texts))
        return;
    // The tip is created on first use and kept for the dialog's lifetime.
    if (!tip)
        tip = std::make_unique<CIntelliTip>();
    if (tip->setPosition(x, y))
        tip->show(texts.c_str() ? texts.c_str() : "");
}

void EditDialogsDlg::OnMouseOver(int id, int x, int y)
{
    // Id 0 is the dialog's own background.
    if (id == 0)
        OnMouseOverDialog();
    else
        OnMouseOverKeyList(id, x, y);
}

void EditDialogsDlg::OnMouseOverDialog()
{
    if (tip)
        tip->hide();
}
