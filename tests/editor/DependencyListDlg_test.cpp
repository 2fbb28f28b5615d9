// The Dependency List and the Edit Dependency dialog, driven by command and
// control ids: validation messages, the group rules, the stored conditions, and
// the linked tasks shown in the Task List.
#include "GAMES/Rulo2/behaviour/CTaskList.h"
#include "GAMES/Rulo2/behaviour/TaskTypeTable.h"
#include "GAMES/Rulo2/editor/DependencyListDlg.h"
#include "GAMES/Rulo2/editor/EditTaskDlg.h"
#include "GAMES/Rulo2/editor/EditorGlobals.h"
#include "GAMES/Rulo2/editor/TaskListDlg.h"
#include "tests/editor/EditorWindowsFixture.h"

namespace {

using editortest::Boxes;
using platform::ui::BST_CHECKED;
using platform::ui::BST_INDETERMINATE;
using platform::ui::BST_UNCHECKED;
using D = EditDependencyDlg;

// A fixture holding a door and a lamp definition, each placed under WorldRoot with its own
// CObjectLogic whose worldNode points back at the placed node; the properties dialog starts bound
// to the placed door, and the tests read the stored dependencies through the Task List's current
// list.
class DependencyListWindow : public editortest::EditorWindowsTest
{
protected:
    void SetUp() override
    {
        EditorWindowsTest::SetUp();
        door = Definition("Door", KIND_DOOR);
        lamp = Definition("Lamp", KIND_ITEM);
        placedDoor = Placed(WorldRoot, door);
        placedLamp = Placed(WorldRoot, lamp);
        for (CWorldObject* n : {placedDoor, placedLamp}) {
            n->objectLogic = new CObjectLogic;
            n->objectLogic->worldNode = n;
        }
        // The door is bound because a door's states (Open, Locked, Broken) fill the States group;
        // the lamp, an item, has none, which the first test relies on.
        Bind(placedDoor);
    }
    void TearDown() override
    {
        // A test may end with the edit dialog still open, as the first one does; cancelling it
        // drops the properties lock and re-enables the Task List before the base fixture tears the
        // windows down.
        if (OpenElementEditor)
            OpenElementEditor->OnCancel();
        EditorWindowsTest::TearDown();
    }
    static void Bind(CWorldObject* node)
    {
        // Rebinding changes which object's dependencies and tasks the dialogs edit; the third
        // argument is always passed null here.
        ObjectPropertiesDialog->SetObject(node->objectLogic, node, nullptr);
    }
    static DependencyListDlg& Window() { return *DependencyListDialog; }
    // Dereferences the Task List's current list, so it must not be called while that list is null,
    // as it is right after ReleaseTaskLists.
    static CTaskList& List() { return *TaskListDialog->TaskList(); }
    // "Add Dependency...": the dialog it opens.
    static EditDependencyDlg& Add()
    {
        Window().OnCommand(DependencyListDlg::ID_ADD_DEPENDENCY);
        // A failed cast is recorded by the EXPECT, but the reference is still formed from it, so a
        // later step of that test would use a null dialog.
        auto* d = dynamic_cast<EditDependencyDlg*>(OpenElementEditor);
        EXPECT_TRUE(d);
        return *d;
    }
    // Returns BST_CHECKED, BST_UNCHECKED or BST_INDETERMINATE; indeterminate marks a state or flag
    // left out of the condition, as the stored door dependency below shows.
    static int Check(EditDependencyDlg& d, int id) { return d.GetDlgItem(id)->check; }

    CObjectNode *door = nullptr, *lamp = nullptr;
    CWorldObject *placedDoor = nullptr, *placedLamp = nullptr;
};

TEST_F(DependencyListWindow, OkNeedsAConditionAndStatesNeedAState)
{
    EditDependencyDlg& d = Add();
    EXPECT_FALSE(TaskListDialog->IsWindowEnabled());
    EXPECT_TRUE(ObjectPropertiesLock);
    // Flags alone are no condition: the check is disabled without another group.
    EXPECT_FALSE(d.GetDlgItem(D::IDC_FLAGS_ON)->enabled);
    // Boxes gathers the texts of message boxes shown; clearing it first means only OK's refusal is
    // counted.
    Boxes().clear();
    d.Click(platform::ui::IDOK);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("No valid dependency."), std::string::npos);
    EXPECT_EQ(OpenElementEditor, &d) << "the dialog stays open";
    EXPECT_TRUE(List().dependencies.empty());
    d.Click(platform::ui::IDCANCEL);
    EXPECT_FALSE(OpenElementEditor);
    EXPECT_TRUE(TaskListDialog->IsWindowEnabled());
    EXPECT_FALSE(ObjectPropertiesLock);
    EXPECT_TRUE(List().dependencies.empty());

    // An item has no states: with States on (as stored) OK refuses even with Timer on.
    Bind(placedLamp);
    EditDependencyDlg& item = Add();
    EXPECT_FALSE(item.GetDlgItem(D::IDC_STATES_ON)->enabled);
    EXPECT_FALSE(item.GetDlgItem(D::IDC_STATE_FIRST)->visible);
    item.Click(D::IDC_TIMER_ON);
    // Set on the control rather than clicked, since the box is disabled for an item; this stands
    // for a stored dependency that already has States on.
    item.GetDlgItem(D::IDC_STATES_ON)->check = BST_CHECKED;
    Boxes().clear();
    item.Click(platform::ui::IDOK);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("No state has been specified."), std::string::npos);
    EXPECT_EQ(OpenElementEditor, &item);
}

// Timer turns Action Code and States off, States turns Timer off, and Action Code brings States on
// with it; Flags is enabled only while one of those groups is on.
TEST_F(DependencyListWindow, TheGroupsTurnEachOtherOff)
{
    EditDependencyDlg& d = Add();
    d.Click(D::IDC_ACTION_ON);
    EXPECT_TRUE(d.GetDlgItem(D::IDC_FLAGS_ON)->enabled);
    d.Click(D::IDC_TIMER_ON);
    EXPECT_EQ(Check(d, D::IDC_ACTION_ON), BST_UNCHECKED);
    EXPECT_FALSE(d.GetDlgItem(ActionCodeControls::IDC_CODE)->enabled);
    EXPECT_TRUE(d.GetDlgItem(D::IDC_HOURS)->enabled);
    d.Click(D::IDC_STATES_ON);
    EXPECT_EQ(Check(d, D::IDC_TIMER_ON), BST_UNCHECKED);
    EXPECT_FALSE(d.GetDlgItem(D::IDC_HOURS)->enabled);
    d.Click(D::IDC_ACTION_ON);
    EXPECT_EQ(Check(d, D::IDC_ACTION_ON), BST_CHECKED);
    EXPECT_EQ(Check(d, D::IDC_STATES_ON), BST_CHECKED) << "Action Code and States go together";
    // With every group off Flags is cleared and disabled again.
    d.Click(D::IDC_FLAGS_ON);
    EXPECT_TRUE(d.GetDlgItem(D::IDC_FLAG_FIRST)->enabled);
    d.Click(D::IDC_ACTION_ON);
    // Turning off Action Code and then States leaves every group off, which clears and disables
    // Flags together with its boxes.
    d.Click(D::IDC_STATES_ON);
    EXPECT_EQ(Check(d, D::IDC_FLAGS_ON), BST_UNCHECKED);
    EXPECT_FALSE(d.GetDlgItem(D::IDC_FLAGS_ON)->enabled);
    EXPECT_FALSE(d.GetDlgItem(D::IDC_FLAG_FIRST)->enabled);
}

TEST_F(DependencyListWindow, ADoorsStatesAndFlagsAreStoredAsChecked)
{
    EditDependencyDlg& d = Add();
    EXPECT_EQ(d.GetDlgItemText(D::IDC_STATE_FIRST), "Open");
    EXPECT_EQ(d.GetDlgItemText(D::IDC_STATE_FIRST + 2), "Broken");
    EXPECT_FALSE(d.GetDlgItem(D::IDC_STATE_FIRST + 3)->visible);
    // Each state box starts indeterminate; one click makes it unchecked, a second checked.
    EXPECT_EQ(Check(d, D::IDC_STATE_FIRST), BST_INDETERMINATE);
    d.Click(D::IDC_STATES_ON);
    d.Click(D::IDC_STATE_FIRST);     // unchecked
    d.Click(D::IDC_STATE_FIRST);     // checked
    d.Click(D::IDC_STATE_FIRST + 1); // unchecked
    d.Click(D::IDC_FLAGS_ON);
    // Flags cycle the same way: flag 2 once gives clear, flag 5 twice gives set, so the mask is
    // 0x04 | 0x20 = 0x24 and the values keep only 0x20.
    d.Click(D::IDC_FLAG_FIRST + 2); // flag 2 must be clear
    d.Click(D::IDC_FLAG_FIRST + 5);
    d.Click(D::IDC_FLAG_FIRST + 5); // flag 5 must be set
    d.SetDlgItemText(D::IDC_STORY, "12");
    d.Click(platform::ui::IDOK);
    EXPECT_FALSE(OpenElementEditor);
    ASSERT_EQ(List().dependencies.size(), 1u);
    const CDependency& dep = *List().dependencies[0];
    // Open (checked, required 1) and Locked (unchecked, required 0) are stored in the order shown;
    // Broken, left indeterminate, adds no condition, so there are two.
    ASSERT_EQ(dep.stateConditions.size(), 2u);
    EXPECT_EQ(dep.stateConditions[0].state, STATE_OPEN);
    EXPECT_EQ(dep.stateConditions[0].required, 1);
    EXPECT_EQ(dep.stateConditions[1].state, STATE_LOCKED);
    EXPECT_EQ(dep.stateConditions[1].required, 0);
    EXPECT_EQ(dep.flagMask, 0x24u);
    EXPECT_EQ(dep.flagValues, 0x20u);
    EXPECT_EQ(dep.story, 12);
    EXPECT_TRUE(dep.useStates && dep.useFlags && !dep.useTimer && !dep.useAction);
    EXPECT_TRUE(ObjectPropertiesDialog->Modified());
    // The tree item's text lists only the stored state conditions, even though the flags are set
    // as well.
    EXPECT_EQ(DependencyListDialog->tree.GetItemText(dep.treeItem), "States: Open Set + Locked Cleared");

    // Opened again for editing, the boxes show what is stored.
    DependencyListDialog->tree.platform::ui::TreeCtrl::SelectItem(dep.treeItem);
    Window().OnCommand(DependencyListDlg::ID_EDIT_DEPENDENCY);
    auto* edit = dynamic_cast<EditDependencyDlg*>(OpenElementEditor);
    ASSERT_TRUE(edit);
    EXPECT_EQ(Check(*edit, D::IDC_STATE_FIRST), BST_CHECKED);
    EXPECT_EQ(Check(*edit, D::IDC_STATE_FIRST + 1), BST_UNCHECKED);
    EXPECT_EQ(Check(*edit, D::IDC_STATE_FIRST + 2), BST_INDETERMINATE);
    EXPECT_EQ(Check(*edit, D::IDC_FLAG_FIRST + 5), BST_CHECKED);
    EXPECT_EQ(Check(*edit, D::IDC_FLAG_FIRST), BST_INDETERMINATE);
    // A timer replaces the states' group in the description; Cancel keeps the old one.
    edit->Click(platform::ui::IDCANCEL);
    EXPECT_EQ(List().dependencies.size(), 1u);
}

TEST_F(DependencyListWindow, ATimerDependencyDescribesItsTime)
{
    EditDependencyDlg& d = Add();
    d.Click(D::IDC_TIMER_ON);
    d.SetDlgItemText(D::IDC_HOURS, "7");
    d.SetDlgItemText(D::IDC_MINUTES, "30");
    d.SetDlgItemText(D::IDC_SECONDS, "0.7");
    d.SetDlgItemText(D::IDC_DEVIATION, "5");
    d.Click(platform::ui::IDOK);
    ASSERT_EQ(List().dependencies.size(), 1u);
    const CDependency& dep = *List().dependencies[0];
    // Hours, minutes and seconds are summed in milliseconds: 7 × 3600000 + 30 × 60000 + 0.7 × 1000
    // = 27000700; the deviation of 5 seconds becomes 5000.
    EXPECT_EQ(dep.timer, 7 * 3600000 + 30 * 60000 + 700);
    EXPECT_EQ(dep.tolerance, 5000);
    EXPECT_EQ(dep.Describe(), "Timer 07:30.00,7");
}

TEST_F(DependencyListWindow, MakeAlwaysActiveThenAClickSelectsEveryTask)
{
    // Three tasks starting at -1, 1000 and 2000, all of the Door type; only the middle one is
    // linked to the timer dependency.
    for (int32_t start : {-1, 1000, 2000})
        List().tasks.push_back(std::make_unique<CTaskItem>(start, TaskTypeByName("Door")));
    auto dep = std::make_unique<CDependency>();
    dep->useTimer = 1;
    dep->linkedTasks = {List().tasks[1].get()};
    CDependency* d = dep.get();
    List().AddDependency(std::move(dep));
    TaskListDialog->SetTaskList(&List());
    CEditorTree& deps = Window().tree;
    CEditorTree& tasks = TaskListDialog->tree;
    deps.platform::ui::TreeCtrl::SelectItem(d->treeItem);
    // Selecting a dependency selects its linked tasks in the Task List, here only the middle one.
    EXPECT_EQ(tasks.selection(), std::vector<HTREEITEM>{List().tasks[1]->treeItem});

    Window().OnCommand(DependencyListDlg::ID_MAKE_ALWAYS_ACTIVE);
    EXPECT_TRUE(d->linkedTasks.empty());
    // The Task List's selection is cleared so that the count checked afterwards comes from the
    // click alone.
    tasks.clearSelectionIds();
    ToggleToolWindow(DependencyListDialog);
    int x = 0, y = 0;
    // LabelPoint gives the label's position in the tree, where a press and release make a real
    // click; with no linked tasks left, that click selects all three tasks.
    LabelPoint(deps, d->treeItem, x, y);
    deps.MouseDown(0, x, y);
    deps.MouseUp(0, x, y);
    EXPECT_EQ(tasks.selection().size(), 3u);
    for (const auto& t : List().tasks)
        EXPECT_TRUE(tasks.isSelected(t->treeItem));
}

TEST_F(DependencyListWindow, ASubTaskListIsShownUnderItsDescriptionAndLeftAgain)
{
    auto dep = std::make_unique<CDependency>();
    dep->useTimer = 1;
    // One hour in milliseconds, which the caption shows as Timer 01:00.00,0 while the sub list is
    // open.
    dep->timer = 3600000;
    CDependency* d = dep.get();
    List().AddDependency(std::move(dep));
    CTaskList* main = &List();
    TaskListDialog->SetTaskList(main);
    Window().tree.platform::ui::TreeCtrl::SelectItem(d->treeItem);
    Window().OnCommand(DependencyListDlg::ID_SHOW_SUB_TASKLIST);
    EXPECT_EQ(TaskListDialog->TaskList(), d->childList.get());
    EXPECT_EQ(TaskListDialog->Caption(), "TaskList [Timer 01:00.00,0]");
    TaskListDialog->OnCommand(TaskListDlg::ID_SHOW_PREVIOUS);
    EXPECT_EQ(TaskListDialog->TaskList(), main);
    EXPECT_EQ(TaskListDialog->Caption(), "TaskList [Main]");

    // Delete asks first.
    Window().tree.platform::ui::TreeCtrl::SelectItem(d->treeItem);
    // The queued IDOK answers the confirmation box that Delete shows, so the deletion goes
    // through.
    platform::QueueMessageBoxAnswer(platform::IDOK);
    Window().OnCommand(DependencyListDlg::ID_DELETE_DEPENDENCY);
    EXPECT_TRUE(List().dependencies.empty());
}

// The objects the dialog holds go while it is open: the bound object's own lists
// released (a cut, the game started from the editor) cancel it and leave the Task
// List showing none of them; a picked receiver is dropped (its OK stores none); and
// the object whose dependency it edits takes the dialog along, so that nothing is
// written into the freed dependency.
TEST_F(DependencyListWindow, AnOpenEditorLetsGoOfWhatIsDestroyedUnderIt)
{
    Add();
    ASSERT_TRUE(OpenElementEditor);
    // Releasing the door's lists closes the open dialog, drops the lock and leaves the Task List
    // on no list.
    placedDoor->objectLogic->ReleaseTaskLists();
    EXPECT_FALSE(OpenElementEditor);
    EXPECT_FALSE(ObjectPropertiesLock);
    EXPECT_EQ(TaskListDialog->TaskList(), nullptr);

    // Binding the lamp and then the door again gives the Task List a current list, which List()
    // needs for the rest of the test.
    Bind(placedLamp);
    Bind(placedDoor);
    EditDependencyDlg& d = Add();
    d.Click(D::IDC_ACTION_ON);
    placedLamp->SetName("Lamp 1");
    placedLamp->selected = 1;
    // The pick takes the selected object, so the lamp, named and selected just before, becomes the
    // receiver.
    d.Click(ActionCodeControls::IDC_PICK_RECEIVER);
    ASSERT_EQ(d.GetDlgItemText(ActionCodeControls::IDC_DESCRIPTION), "Hand auf 'Lamp 1'");
    // Deleting the receiver keeps the dialog open, resets the description to 'Mich', and makes OK
    // store a null target.
    placedLamp->DeleteWithChildren();
    placedLamp = nullptr;
    EXPECT_EQ(OpenElementEditor, &d) << "the dialog goes on without the receiver";
    EXPECT_EQ(d.GetDlgItemText(ActionCodeControls::IDC_DESCRIPTION), "Hand auf 'Mich'");
    d.Click(platform::ui::IDOK);
    ASSERT_EQ(List().dependencies.size(), 1u);
    EXPECT_EQ(List().dependencies[0]->action.target, nullptr);

    // Edit Dependency on the stored one; then its door is deleted.
    Window().tree.platform::ui::TreeCtrl::SelectItem(List().dependencies[0]->treeItem);
    Window().OnCommand(DependencyListDlg::ID_EDIT_DEPENDENCY);
    ASSERT_TRUE(dynamic_cast<EditDependencyDlg*>(OpenElementEditor));
    // Deleting the door whose stored dependency is being edited closes the dialog and re-enables
    // the Task List, the Dependency List and the properties window.
    placedDoor->DeleteWithChildren();
    placedDoor = nullptr;
    EXPECT_FALSE(OpenElementEditor);
    EXPECT_FALSE(ObjectPropertiesLock);
    EXPECT_TRUE(TaskListDialog->IsWindowEnabled());
    EXPECT_TRUE(DependencyListDialog->IsWindowEnabled());
    EXPECT_TRUE(ObjectPropertiesDialog->IsWindowEnabled());
    EXPECT_EQ(TaskListDialog->TaskList(), nullptr);
}

} // namespace
