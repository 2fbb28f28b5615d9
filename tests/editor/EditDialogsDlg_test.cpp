// The conversation entry editor: its four rows and scroll bar, the checks of key and
// number lists as they are typed, the tooltip over a key list, and the Object
// Properties window taking the edited entries over after OK.
#include "GAMES/Rulo2/behaviour/CKindState.h"
#include "GAMES/Rulo2/editor/EditDialogsDlg.h"
#include "GAMES/Rulo2/editor/EditorGlobals.h"
#include "GAMES/Rulo2/editor/IntelliTip.h"
#include "GAMES/Rulo2/interface/CTextTree.h"
#include "platform/ui/draw/UiDraw.h"
#include "tests/editor/EditorWindowsFixture.h"

namespace {

using platform::ui::DialogAnswer;
using platform::ui::QueueDialogAnswer;

// A dialog over `count` entries whose question names their number.
struct SDialogs
{
    // Entries get the questions "Q1" to "Qn", numbered from 1 as the rows show them, so entries[2]
    // reads "Q3". They are all in place before Create, because the tests read the rows right after
    // construction.
    explicit SDialogs(int count)
    {
        for (int i = 0; i < count; ++i) {
            auto e = std::make_unique<CDialogEntry>();
            e->question = "Q" + std::to_string(i + 1);
            dialog.entries.push_back(std::move(e));
        }
        // With no parent, the window is driven only through Click, Scroll and LeaveEdit. It lives
        // until the destructor below destroys it.
        dialog.Create(nullptr);
    }
    ~SDialogs() { dialog.DestroyWindow(); }
    // The entry numbers the four rows show ("" for an empty row).
    std::vector<std::string> Shown()
    {
        std::vector<std::string> rows;
        // NumberId(r) is the label holding the entry number of row r, so the result always has
        // kRows strings.
        for (int r = 0; r < EditDialogsDlg::kRows; ++r)
            rows.push_back(dialog.GetDlgItemText(EditDialogsDlg::NumberId(r)));
        return rows;
    }
    // Typing into a field: its text changes and it tells the dialog.
    void Type(int id, const std::string& text)
    {
        // The text is set first because the click is what makes the dialog read the field.
        dialog.GetDlgItem(id)->text = text;
        dialog.Click(id);
    }
    // A number counts once its field is left.
    void TypeNumber(int id, const std::string& text)
    {
        Type(id, text);
        // Type alone stores no number. Only LeaveEdit makes the dialog take it.
        dialog.LeaveEdit(id);
    }
    EditDialogsDlg dialog;
};

// Three entries fill rows 0 to 2. Row 3 has no entry, so each of its controls is disabled and
// blank, and there is nothing to scroll.
TEST(EditDialogs, FewEntriesLeaveRowsAndTheScrollBarDisabled)
{
    SDialogs three(3);
    EXPECT_EQ(three.Shown(), (std::vector<std::string>{"1", "2", "3", ""}));
    EXPECT_EQ(three.dialog.GetDlgItemText(EditDialogsDlg::QuestionId(2)), "Q3");
    for (int id : {EditDialogsDlg::AlwaysId(3), EditDialogsDlg::QuestionId(3), EditDialogsDlg::DlgMinusId(3),
                   EditDialogsDlg::AlwaysMinusId(3), EditDialogsDlg::DialogEventId(3)}) {
        EXPECT_FALSE(three.dialog.GetDlgItem(id)->enabled) << id;
        EXPECT_EQ(three.dialog.GetDlgItemText(id), "") << id;
    }
    // Row 2 holds entry 3, so it stays usable.
    EXPECT_TRUE(three.dialog.GetDlgItem(EditDialogsDlg::QuestionId(2))->enabled);
    EXPECT_FALSE(three.dialog.ScrollEnabled());
    EXPECT_FALSE(three.dialog.GetDlgItem(EditDialogsDlg::kScrollBar)->enabled);
    // A line-down sent to the disabled bar must leave the first visible entry at 0.
    three.dialog.Scroll(EditDialogsDlg::kScrollBar, EditDialogsDlg::SB_LINEDOWN);
    EXPECT_EQ(three.dialog.FirstVisible(), 0);
}

TEST(EditDialogs, ScrollingStaysWithinTheEntries)
{
    SDialogs five(5);
    EXPECT_TRUE(five.dialog.ScrollEnabled());
    // With 5 entries and 4 rows the first row can be index 0 or 1. So one line down shows 2 to 5,
    // and a second line down stays at 1.
    five.dialog.Scroll(EditDialogsDlg::kScrollBar, EditDialogsDlg::SB_LINEDOWN);
    EXPECT_EQ(five.Shown(), (std::vector<std::string>{"2", "3", "4", "5"}));
    five.dialog.Scroll(EditDialogsDlg::kScrollBar, EditDialogsDlg::SB_LINEDOWN);
    EXPECT_EQ(five.dialog.FirstVisible(), 1);

    SDialogs ten(10);
    const struct
    {
        int code, thumb;
        const char* first;
    } steps[] = {{EditDialogsDlg::SB_PAGEDOWN, 0, "5"},      {EditDialogsDlg::SB_PAGEDOWN, 0, "7"},
                 {EditDialogsDlg::SB_PAGEUP, 0, "3"},        {EditDialogsDlg::SB_TOP, 0, "2"},
                 {EditDialogsDlg::SB_BOTTOM, 0, "3"},        {EditDialogsDlg::SB_THUMBTRACK, 6, "7"},
                 {EditDialogsDlg::SB_THUMBPOSITION, 9, "7"}, {EditDialogsDlg::SB_LINEUP, 0, "6"},
                 {EditDialogsDlg::SB_PAGEUP, 0, "2"},        {EditDialogsDlg::SB_PAGEUP, 0, "1"}};
    for (const auto& step : steps) {
        ten.dialog.Scroll(EditDialogsDlg::kScrollBar, step.code, step.thumb);
        EXPECT_EQ(ten.Shown()[0], step.first) << step.code;
        // After every step the dialog's position, the bar control's position and the first visible
        // entry are one number.
        EXPECT_EQ(ten.dialog.ScrollPosition(), ten.dialog.FirstVisible());
        EXPECT_EQ(ten.dialog.GetDlgItem(EditDialogsDlg::kScrollBar)->position, ten.dialog.FirstVisible());
    }
    // The bar's range: entry 1 to 10 at its top, page 4.
    EXPECT_EQ(ten.dialog.GetDlgItem(EditDialogsDlg::kScrollBar)->rangeLow, 0);
    // The range runs 0 to 9, one step per entry. With a page of 4 the top stops at 6, as thumb 9
    // showed above.
    EXPECT_EQ(ten.dialog.GetDlgItem(EditDialogsDlg::kScrollBar)->rangeHigh, 9);
    // The table left the first row at 0, so one page down shows entries 5 to 8, and row 0 shows
    // entry 5's question.
    ten.dialog.Scroll(EditDialogsDlg::kScrollBar, EditDialogsDlg::SB_PAGEDOWN);
    EXPECT_EQ(ten.Shown(), (std::vector<std::string>{"5", "6", "7", "8"}));
    EXPECT_EQ(ten.dialog.GetDlgItemText(EditDialogsDlg::QuestionId(0)), "Q5");
}

TEST(EditDialogs, AddShowsTheNewEntryLastAndRemoveAllEmptiesTheGrid)
{
    SDialogs six(6);
    // Add appends an entry and scrolls so it sits in the last row. With 7 entries the first
    // visible becomes 3 (7 - 4), so the rows show 4 to 7.
    six.dialog.Click(EditDialogsDlg::kAdd);
    ASSERT_EQ(six.dialog.entries.size(), 7u);
    EXPECT_EQ(six.Shown(), (std::vector<std::string>{"4", "5", "6", "7"}));
    EXPECT_EQ(six.dialog.GetDlgItemText(EditDialogsDlg::QuestionId(3)), "");
    // The new entry has an empty question and a story number of 0.
    EXPECT_EQ(six.dialog.GetDlgItemText(EditDialogsDlg::StoryId(3)), "0");
    six.dialog.Click(EditDialogsDlg::kRemoveAll);
    EXPECT_TRUE(six.dialog.entries.empty());
    EXPECT_EQ(six.Shown(), (std::vector<std::string>{"", "", "", ""}));
    // Once every entry is removed, each row is empty and the bar is disabled again.
    EXPECT_FALSE(six.dialog.ScrollEnabled());
}

TEST(EditDialogs, EachFieldWritesTheEntryOfItsRow)
{
    SDialogs six(6);
    // After one line down, row r holds entries[r + 1]. So the clicks on rows 1 and 2 land in
    // entries[2] and entries[3], and row 0's fields write entries[1].
    six.dialog.Scroll(EditDialogsDlg::kScrollBar, EditDialogsDlg::SB_LINEDOWN);
    six.dialog.Click(EditDialogsDlg::AlwaysId(1));
    six.dialog.Click(EditDialogsDlg::ActiveId(2));
    // Number fields go through TypeNumber, list fields through Type, as each kind is read at its
    // own moment.
    six.TypeNumber(EditDialogsDlg::StoryId(0), "3");
    six.TypeNumber(EditDialogsDlg::CoolnessId(0), "-40");
    six.TypeNumber(EditDialogsDlg::DialogEventId(0), "12");
    six.Type(EditDialogsDlg::AlwaysPlusId(0), "1 2");
    six.Type(EditDialogsDlg::AlwaysMinusId(0), "6");
    six.Type(EditDialogsDlg::DlgMinusId(0), "4");
    const CDialogEntry& second = *six.dialog.entries[1];
    EXPECT_EQ(six.dialog.entries[2]->active, 1);
    EXPECT_EQ(six.dialog.entries[3]->available, 1);
    EXPECT_EQ(second.story, 3);
    EXPECT_EQ(second.coolness, -40);
    EXPECT_EQ(second.dialogEvent, 12);
    EXPECT_EQ(second.alwaysPlus, "1 2");
    EXPECT_EQ(second.alwaysMinus, "6");
    EXPECT_EQ(second.dlgMinus, "4");
    // 0 means no field is marked as a bad list. The lists typed here leave none marked.
    EXPECT_EQ(six.dialog.SelectedField(), 0);
}

// A number the column does not take is kept out of the entry and shown in the warning colour: a
// leading part is no number, nor a value past the column's range.
TEST(EditDialogs, NumbersAreTakenWholeAndWithinTheirColumn)
{
    const struct
    {
        // A pointer to one of the dialog's id functions, so one table can test several columns at
        // the same row.
        int (*id)(int);
        const char* text;
    } refused[] = {{EditDialogsDlg::StoryId, "1,5"},      {EditDialogsDlg::StoryId, "2x"},
                   {EditDialogsDlg::CoolnessId, "zwei"},  {EditDialogsDlg::CoolnessId, "9999999999"},
                   {EditDialogsDlg::DialogEventId, "33"}, {EditDialogsDlg::DialogEventId, "-1"},
                   {EditDialogsDlg::DialogEventId, "1.0"}};
    for (const auto& r : refused) {
        // A fresh dialog for each case, so one refusal cannot carry into the next.
        SDialogs six(6);
        // A valid 5 goes in first, so a refused text shows up as the 5 being kept.
        six.TypeNumber(r.id(1), "5");
        six.TypeNumber(r.id(1), r.text);
        const CDialogEntry& e = *six.dialog.entries[1];
        // A new entry holds 0 in the other two columns. So the sum is 5 exactly when the refused
        // text left the tested column alone.
        EXPECT_EQ(e.story + e.coolness + e.dialogEvent, 5) << r.text;
        EXPECT_TRUE(six.dialog.GetDlgItem(r.id(1))->flagged) << r.text;
    }
    SDialogs six(6);
    // 32 is taken where 33 was refused, so this marks the top of the dialog-event column. -1 was
    // refused there, though coolness took -40 above.
    six.TypeNumber(EditDialogsDlg::DialogEventId(0), "32");
    EXPECT_EQ(six.dialog.entries[0]->dialogEvent, 32);
    EXPECT_FALSE(six.dialog.GetDlgItem(EditDialogsDlg::DialogEventId(0))->flagged);
}

TEST(EditDialogs, BadListsAreSelectedAndKept)
{
    // Makes HELLO a known key with its text, for the question lists below.
    TextTree.Insert("HELLO", "Good evening.");
    SDialogs six(6);
    const int plus = EditDialogsDlg::DlgPlusId(0);
    // A bad list is marked and given focus, but its text still reaches the entry.
    six.Type(plus, "7");
    EXPECT_EQ(six.dialog.SelectedField(), plus);
    EXPECT_EQ(six.dialog.FocusControl(), plus);
    EXPECT_EQ(six.dialog.entries[0]->dlgPlus, "7");
    // Retyping a good value clears the mark.
    six.Type(plus, "6");
    EXPECT_EQ(six.dialog.SelectedField(), 0);
    EXPECT_EQ(six.dialog.entries[0]->dlgPlus, "6");

    const int question = EditDialogsDlg::QuestionId(1);
    six.Type(question, "NO_SUCH_KEY, NOR_THIS");
    EXPECT_EQ(six.dialog.SelectedField(), question);
    EXPECT_EQ(six.dialog.entries[1]->question, "NO_SUCH_KEY, NOR_THIS");
    // HELLO is known, so this list clears the mark even though NO_SUCH_KEY is still in it.
    six.Type(question, "NO_SUCH_KEY, HELLO");
    EXPECT_EQ(six.dialog.SelectedField(), 0);
    // An emptied list is no list at all, and no fault.
    six.Type(EditDialogsDlg::AnswerId(1), "");
    EXPECT_EQ(six.dialog.SelectedField(), 0);
}

TEST(EditDialogs, TheTooltipShowsTheTextsOfTheKnownKeys)
{
    TextTree.Insert("HELLO", "Good evening.");
    SDialogs two(2);
    // Entries are written directly after Create. The tooltip reads the entry at hover time, so no
    // refresh is needed.
    two.dialog.entries[0]->question = "HELLO";
    two.dialog.entries[1]->answer = "UNKNOWN_KEY";
    two.dialog.OnMouseOverKeyList(EditDialogsDlg::AnswerId(1), 40, 50);
    // A list whose only key is unknown gives no tip object at all.
    EXPECT_EQ(two.dialog.Tip(), nullptr);
    two.dialog.OnMouseOverKeyList(EditDialogsDlg::QuestionId(0), 40, 50);
    ASSERT_NE(two.dialog.Tip(), nullptr);
    EXPECT_EQ(two.dialog.Tip()->text(), "Good evening.");
    two.dialog.OnMouseOverDialog();
    // Leaving the key lists keeps the tip object but empties its text.
    EXPECT_EQ(two.dialog.Tip()->text(), "");
}

// The dialog drawn in a window of its own, as a person meets it: the pointer resting on
// a question shows its texts, on the background hides them, and a click on the lower
// part of the scroll bar scrolls the rows.
TEST(EditDialogs, ThePointerAndTheScrollBarWorkThroughTheDrawnDialog)
{
    TextTree.Insert("HELLO", "Good evening.");
    // Records, for each change of hovered control, the tip text left after the base handler ran.
    // Further moves over the same control add nothing, so the list shows the order of controls
    // visited.
    struct SWatched : EditDialogsDlg
    {
        std::vector<std::pair<int, std::string>> moves; // control, tip text afterwards
        void OnMouseOver(int id, int x, int y) override
        {
            EditDialogsDlg::OnMouseOver(id, x, y);
            if (moves.empty() || moves.back().first != id)
                moves.emplace_back(id, Tip() ? Tip()->text() : std::string());
        }
    } dialog;
    // The entries are added before RunDialogWindow, which creates the window itself.
    for (int i = 0; i < 6; ++i)
        dialog.entries.push_back(std::make_unique<CDialogEntry>());
    dialog.entries[0]->question = "HELLO";
    TempDir dir;
    // Row 0's question edit spans x 148..298, y 30..52; the bar x 896..912, y 30..136.
    std::ofstream(dir.path / "s.txt") << "2 move 200 40\n4 move 600 195\n6 click left 904 125\n";
    // The script is named by its bare file name. dir.path, where it was written, is handed to
    // RunDialogWindow.
    setenv("VAREK_INPUT_SCRIPT", "s.txt", 1);
    const int result = platform::ui::RunDialogWindow(dialog, dir.path);
    // Removed again so later tests do not replay the script.
    unsetenv("VAREK_INPUT_SCRIPT");
    // The script presses no OK, and the run ends in IDCANCEL.
    EXPECT_EQ(result, platform::ui::IDCANCEL);
    const std::vector<std::pair<int, std::string>> hovered = {
        {EditDialogsDlg::QuestionId(0), "Good evening."}, {0, ""}};
    // Built only for the failure message, to show every recorded move.
    std::string seen;
    for (const auto& [id, tip] : dialog.moves)
        seen += std::to_string(id) + " '" + tip + "'; ";
    ASSERT_GE(dialog.moves.size(), 2u) << seen;
    // Only the first two records are compared, as the click on the bar may add more.
    EXPECT_EQ(std::vector(dialog.moves.begin(), dialog.moves.begin() + 2), hovered);
    // Near the bottom of the bar: the last four entries.
    EXPECT_EQ(dialog.FirstVisible(), 2);
    EXPECT_EQ(dialog.GetDlgItem(EditDialogsDlg::kScrollBar)->position, 2);
}

class EditDialogsFromProperties : public editortest::EditorWindowsTest
{
};

TEST_F(EditDialogsFromProperties, OkTakesTheEditedEntriesOverAndCancelDiscardsThem)
{
    // The cast assumes this definition's own conditions are a character state. One entry is added
    // before the properties window takes the object.
    CObjectNode* guard = Definition("Guard", 4);
    auto* state = static_cast<CCharacterState*>(guard->objectLogic->ownConditions.get());
    state->entries.push_back(std::make_unique<CDialogEntry>());
    ObjectPropertiesDialog->SetObject(guard->objectLogic, nullptr, guard);

    // The queued answers are taken in order by the dialog that IDC_DIALOGS opens: first Add, then
    // Cancel. The state still has one entry afterwards, so the added entry never reaches it.
    QueueDialogAnswer(DialogAnswer{EditDialogsDlg::IDD, {}, EditDialogsDlg::kAdd});
    QueueDialogAnswer(DialogAnswer{EditDialogsDlg::IDD, {}, platform::ui::IDCANCEL});
    ObjectPropertiesDialog->Click(ObjectPropertiesDlg::IDC_DIALOGS);
    EXPECT_EQ(state->entries.size(), 1u);

    QueueDialogAnswer(DialogAnswer{EditDialogsDlg::IDD, {}, EditDialogsDlg::kAdd});
    // This time the added entry is kept on OK, giving two entries, and the properties window
    // reports a change.
    QueueDialogAnswer(
        DialogAnswer{EditDialogsDlg::IDD, {{EditDialogsDlg::AlwaysId(1), "1"}}, platform::ui::IDOK});
    ObjectPropertiesDialog->Click(ObjectPropertiesDlg::IDC_DIALOGS);
    ASSERT_EQ(state->entries.size(), 2u);
    EXPECT_TRUE(ObjectPropertiesDialog->Modified());
}

} // namespace
