// The Task List, the Edit Task dialog and the parameter dialogs, driven by
// command and control ids as the menus, dialog answers and clicks drive them, on
// a placed door bound to Object Properties.
#include "GAMES/Rulo2/app/CameraViews.h"
#include "GAMES/Rulo2/behaviour/CTaskList.h"
#include "GAMES/Rulo2/behaviour/CTaskParam.h"
#include "GAMES/Rulo2/behaviour/TaskTypeTable.h"
#include "GAMES/Rulo2/editor/EditTaskDlg.h"
#include "GAMES/Rulo2/editor/EditorEditing.h"
#include "GAMES/Rulo2/editor/EditorGlobals.h"
#include "GAMES/Rulo2/editor/TaskListDlg.h"
#include "GAMES/Rulo2/render/RenderGlobals.h"
#include "tests/editor/EditorWindowsFixture.h"

#include <algorithm>
#include <cstdio>

namespace {

using editortest::Boxes;
using platform::ui::BST_CHECKED;
using platform::ui::Control;
using platform::ui::DialogAnswer;

class TaskListWindow : public editortest::EditorWindowsTest
{
protected:
    // Each test starts with five definitions, a placed door and lamp, and the door bound, so the
    // Task List window opens on the door's own task list.
    void SetUp() override
    {
        EditorWindowsTest::SetUp();
        door = Definition("Door", KIND_DOOR);
        lamp = Definition("Lamp", KIND_ITEM);
        saw = Definition("Saw", KIND_TOOL);
        drill = Definition("Drill", KIND_TOOL);
        ring = Definition("Ring", KIND_LOOT);
        placedDoor = Placed(WorldRoot, door);
        placedDoor->position = CVector(1, 2, 3);
        placedLamp = Placed(WorldRoot, lamp);
        // Each placed object gets its own CObjectLogic whose worldNode points back at the node, so
        // the task list and its owner can be reached from either side.
        for (CWorldObject* n : {placedDoor, placedLamp}) {
            n->objectLogic = new CObjectLogic;
            n->objectLogic->worldNode = n;
        }
        // Binding comes last, after both logics exist; the first test checks the result through
        // the caption "TaskList [Main]" and the door's ownTaskList.
        Bind(placedDoor);
    }
    void TearDown() override
    {
        // A parameter dialog a test left open is cancelled first, so no dialog stays open while
        // the base fixture tears the windows down.
        if (OpenElementEditor)
            OpenElementEditor->OnCancel();
        // Answers a test queued but did not use would otherwise reach the dialogs of the next
        // test.
        platform::ui::ClearDialogAnswers();
        EditorWindowsTest::TearDown();
    }
    // Makes Object Properties show the node's logic with null as the third argument; the Task List
    // follows whatever Object Properties is bound to, and unbinding with three nulls empties it,
    // as the first test shows.
    static void Bind(CWorldObject* node)
    {
        ObjectPropertiesDialog->SetObject(node->objectLogic, node, nullptr);
    }
    static TaskListDlg& Window() { return *TaskListDialog; }
    static CEditorTree& Tree() { return TaskListDialog->tree; }
    static CTaskList& List() { return *TaskListDialog->TaskList(); }

    // The Tactic index of a task type for the door.
    static int TacticIndex(const char* name)
    {
        // The Tactic list holds only the task types offered for doors, so the index is a position
        // in that list, not a row of the task type table; a type not offered gives -1.
        const std::vector<int32_t> offered = EditorTaskTypes(KIND_DOOR);
        const auto at = std::find(offered.begin(), offered.end(), TaskTypeByName(name));
        return at == offered.end() ? -1 : int(at - offered.begin());
    }
    // The Edit Task dialog answered; `seconds` null leaves "Start Time" off.
    static void AnswerEditTask(const char* type, const char* seconds, int hours = 0, int minutes = 0,
                               bool critical = false, bool isDefault = false)
    {
        DialogAnswer a;
        a.resourceId = EditTaskDlg::IDD;
        // The Tactic choice is passed as "#" and that index; the Start Time check box gets "1"
        // exactly when seconds are given.
        a.values = {{EditTaskDlg::IDC_TACTIC, "#" + std::to_string(TacticIndex(type))},
                    {EditTaskDlg::IDC_START_TIME, seconds ? "1" : "0"},
                    {EditTaskDlg::IDC_CRITICAL, critical ? "1" : "0"},
                    {EditTaskDlg::IDC_DEFAULT, isDefault ? "1" : "0"}};
        // The time fields are filled only with Start Time on; seconds stays text, so fractions
        // such as "59.99" reach the dialog as typed.
        if (seconds) {
            a.values.push_back({EditTaskDlg::IDC_HOURS, std::to_string(hours)});
            a.values.push_back({EditTaskDlg::IDC_MINUTES, std::to_string(minutes)});
            a.values.push_back({EditTaskDlg::IDC_SECONDS, seconds});
        }
        platform::ui::QueueDialogAnswer(a);
    }
    // The pointers of the existing tasks are kept so the new one can be found by identity: Add
    // inserts by time and selection, so the new task need not be last. If nothing was added, the
    // EXPECT fails and nullptr is returned.
    static CTaskItem* AddTask(const char* type, const char* seconds, int hours = 0, int minutes = 0)
    {
        std::vector<CTaskItem*> before;
        for (const auto& t : List().tasks)
            before.push_back(t.get());
        AnswerEditTask(type, seconds, hours, minutes);
        Window().OnCommand(TaskListDlg::ID_ADD_TASK);
        EXPECT_EQ(List().tasks.size(), before.size() + 1);
        for (const auto& t : List().tasks)
            if (std::find(before.begin(), before.end(), t.get()) == before.end())
                return t.get();
        return nullptr;
    }
    // The caret on a line, which alone is selected then.
    static void Caret(HTREEITEM item) { Tree().platform::ui::TreeCtrl::SelectItem(item); }
    // Start times in list order, -1 for an untimed task; tests compare them to see where insertion
    // put each task.
    static std::vector<int32_t> Times()
    {
        std::vector<int32_t> times;
        for (const auto& t : List().tasks)
            times.push_back(t->startTime);
        return times;
    }
    // Type names in list order, read from each task's row in the task type table.
    static std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (const auto& t : List().tasks)
            names.push_back(TaskTypeRow(t->taskType)->name);
        return names;
    }
    // Appends straight to the list, bypassing the Edit Task dialog and its insertion rules; tests
    // call SyncParameters where they need the type's parameters and FillTree before they use tree
    // lines.
    static CTaskItem* Push(int32_t start, const char* type)
    {
        List().tasks.push_back(std::make_unique<CTaskItem>(start, TaskTypeByName(type)));
        return List().tasks.back().get();
    }

    // Created in SetUp; the test of destroyed items deletes saw and sets it to nullptr.
    CObjectNode *door = nullptr, *lamp = nullptr, *saw = nullptr, *drill = nullptr, *ring = nullptr;
    CWorldObject *placedDoor = nullptr, *placedLamp = nullptr;
};

TEST_F(TaskListWindow, BindingShowsTheMainListAndLinesShowTimeTypeAndFlags)
{
    EXPECT_EQ(Window().Caption(), "TaskList [Main]");
    EXPECT_EQ(Window().TaskList(), placedDoor->objectLogic->ownTaskList.get());
    // 3600000 + 2 * 60000 + 3400 is 3723400 ms, that is 1 h 2 min 3.4 s, shown below as
    // "01:02.03,4".
    CTaskItem* timed = Push(3600000 + 2 * 60000 + 3400, "Door");
    timed->critical = 1;
    timed->isDefault = 1;
    // Untimed (-1) and without flags, this line gets image 9, against 15 for the timed task with
    // critical and isDefault set.
    CTaskItem* plain = Push(-1, "Aufsperren");
    CTaskItem* wait = Push(-1, "Wait");
    // Gives Wait its parameters, so the tree shows a child line for Delay.
    wait->SyncParameters(nullptr);
    // Rebuilds the tree from the list, so the pushed tasks get lines.
    Window().FillTree();
    // The twelve blanks match the ten characters of "01:02.03,4" plus the two spaces before the
    // type name.
    struct Case
    {
        CTaskItem* task;
        std::string text;
        int image;
    } cases[] = {
        {timed, "01:02.03,4  Door", 15},
        // No start time: blanks as wide as a time in the windows' font.
        {plain, std::string(12, ' ') + "Aufsperren", 9},
    };
    for (const Case& c : cases) {
        // Both the normal and the selected image of a line must equal the case's image.
        EXPECT_EQ(Tree().GetItemText(c.task->treeItem), c.text);
        int image = 0, selected = 0;
        ASSERT_TRUE(Tree().GetItemImage(c.task->treeItem, image, selected));
        EXPECT_EQ(image, c.image) << c.text;
        EXPECT_EQ(selected, c.image) << c.text;
    }
    // One child line per parameter, printed with its label.
    const HTREEITEM delay = Tree().GetChildItem(wait->treeItem);
    // The first child of the Wait line is the line of its first parameter.
    EXPECT_EQ(delay, wait->parameters[0]->treeItem);
    EXPECT_EQ(Tree().GetItemText(delay), "Delay = 0");
    // ParameterOf maps a tree line back to the parameter object it shows.
    EXPECT_EQ(Window().ParameterOf(delay), wait->parameters[0].get());

    // Unbinding shows no list.
    ObjectPropertiesDialog->SetObject(nullptr, nullptr, nullptr);
    // With nothing bound, the caption loses " [Main]" and the tree is emptied.
    EXPECT_EQ(Window().Caption(), "TaskList");
    EXPECT_EQ(Tree().GetCount(), 0u);
}

TEST_F(TaskListWindow, AddPutsUntimedTasksAfterTheSelectedOneAndTimedOnesAfterEqualTimes)
{
    // No seconds: Start Time is off and the task gets -1; in the empty list it becomes the only
    // task.
    CTaskItem* first = AddTask("Door", nullptr);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->startTime, -1);
    // "1.5" seconds is stored as 1500 ms and "5" as 5000, each placed by time after the untimed
    // first task.
    AddTask("Aufsperren", "1.5");
    AddTask("Set Open State", "5");
    EXPECT_EQ(Times(), (std::vector<int32_t>{-1, 1500, 5000}));

    // An untimed task goes directly after the selected task.
    Caret(List().tasks[1]->treeItem);
    AddTask("Wait", nullptr);
    EXPECT_EQ(Times(), (std::vector<int32_t>{-1, 1500, -1, 5000}));
    EXPECT_EQ(Names()[2], "Wait");
    // A timed task goes after the tasks of the same time.
    AddTask("Set Locked State", "1.5");
    EXPECT_EQ(Names(),
              (std::vector<std::string>{"Door", "Aufsperren", "Wait", "Set Locked State", "Set Open State"}));
    // The parameters follow the type, and the object counts as changed.
    EXPECT_EQ(List().tasks[2]->parameters.size(), 2u);
    EXPECT_TRUE(ObjectPropertiesDialog->Modified());

    // Cancel adds nothing.
    Window().OnCommand(TaskListDlg::ID_ADD_TASK);
    EXPECT_EQ(List().tasks.size(), 5u);
}

TEST_F(TaskListWindow, EditTaskStoresTimesInSinglePrecisionAndRefusesOutOfRangeFields)
{
    struct Case
    {
        int hours, minutes;
        float seconds;
        int32_t ms;
    } cases[] = {
        {23, 59, 59.99f, 86399990},
        {0, 0, 12.345f, 12345},
        {0, 0, 0.7f, 700},
        {1, 2, 3.4f, 3723400},
    };
    // Seconds arrive as float, and 0.7f is not exactly 0.7, yet it must give 700 ms; 23 h 59 min
    // 59.99 s gives 82800000 + 3540000 + 59990 = 86399990 ms.
    for (const Case& c : cases)
        EXPECT_EQ(EditorTimeMs(c.hours, c.minutes, c.seconds), c.ms) << c.seconds;

    // Through the dialog: the largest time it accepts.
    CTaskItem* late = AddTask("Door", "59.99", 23, 59);
    ASSERT_TRUE(late);
    EXPECT_EQ(late->startTime, 86399990);
    // 24 hours is refused: the dialog stays open and, unanswered, ends with Cancel.
    AnswerEditTask("Door", "0", 24, 0);
    Window().OnCommand(TaskListDlg::ID_ADD_TASK);
    EXPECT_EQ(List().tasks.size(), 1u);

    // Editing the time moves the task by time; the flags and type change too.
    CTaskItem* early = AddTask("Aufsperren", "10");
    EXPECT_EQ(List().tasks.front().get(), early);
    Caret(early->treeItem);
    DialogAnswer a;
    a.resourceId = EditTaskDlg::IDD;
    // This answer sets no Tactic and no Start Time, and the later checks show the type unchanged
    // and the task still timed; 59.995 s gives 86340000 + 59995 = 86399995.
    a.values = {{EditTaskDlg::IDC_HOURS, "23"},
                {EditTaskDlg::IDC_MINUTES, "59"},
                {EditTaskDlg::IDC_SECONDS, "59.995"},
                {EditTaskDlg::IDC_CRITICAL, "1"}};
    platform::ui::QueueDialogAnswer(a);
    Window().OnCommand(TaskListDlg::ID_EDIT_TASK);
    // Its new time lies after 86399990, so the task moves behind the late one, to the end.
    EXPECT_EQ(List().tasks.back().get(), early);
    EXPECT_EQ(early->startTime, 86399995);
    EXPECT_EQ(early->critical, 1);
    // The line shows tenths only: 59.995 s prints as "59,9".
    EXPECT_EQ(Tree().GetItemText(early->treeItem), "23:59.59,9  Aufsperren");
}

TEST_F(TaskListWindow, TheTacticListOffersTheKindsRowsAndSelectsTheTasksType)
{
    // A task on the stack, not in the list, opened for the door kind with no previous task.
    CTaskItem task(-1, TaskTypeByName("Set Locked State"));
    EditTaskDlg dialog(&task, nullptr, &List(), KIND_DOOR);
    ASSERT_TRUE(dialog.Create(nullptr));
    std::vector<int32_t> expected;
    // The offer is rebuilt from the table itself, stopping at the first row without a name, so the
    // dialog must keep table order and apply the same mask test.
    for (int32_t row = 0; row < kTaskTypeRows && TaskTypeTable[row].name; ++row)
        if ((TaskTypeTable[row].kindMask & 0x80) && !(TaskTypeTable[row].kindMask & 0x4000))
            expected.push_back(row);
    EXPECT_EQ(dialog.Offered(), expected);
    const Control& tactic = *dialog.GetDlgItem(EditTaskDlg::IDC_TACTIC);
    // The combo box shows the task's own type as chosen.
    EXPECT_EQ(tactic.text, "Set Locked State");
    EXPECT_NE(std::find(tactic.list.begin(), tactic.list.end(), "Door"), tactic.list.end());
    EXPECT_EQ(std::find(tactic.list.begin(), tactic.list.end(), "WalkTo"), tactic.list.end());
    EXPECT_EQ(std::find(tactic.list.begin(), tactic.list.end(), "Walk"), tactic.list.end());
    // Untimed, the disabled fields show the time the task follows.
    EXPECT_FALSE(dialog.GetDlgItem(EditTaskDlg::IDC_HOURS)->enabled);
    dialog.DestroyWindow();

    // 2 h 30 min 15.25 s: 7200000 + 1800000 + 15250 = 9015250 ms.
    CTaskItem* before = Push(2 * 3600000 + 30 * 60000 + 15250, "Door");
    Push(-1, "Door");
    CTaskItem untimed(-1, TaskTypeByName("Door"));
    // The previous task passed in is the untimed Door at the end, yet the fields show 2, 30 and
    // 15.25, the time of the timed task before it.
    EditTaskDlg follows(&untimed, List().tasks.back().get(), &List(), KIND_DOOR);
    ASSERT_TRUE(follows.Create(nullptr));
    EXPECT_EQ(follows.GetDlgItemText(EditTaskDlg::IDC_HOURS), "2");
    EXPECT_EQ(follows.GetDlgItemText(EditTaskDlg::IDC_MINUTES), "30");
    EXPECT_EQ(follows.GetDlgItemText(EditTaskDlg::IDC_SECONDS), "15.25");
    // Turning Start Time on enables the time fields.
    follows.Click(EditTaskDlg::IDC_START_TIME);
    EXPECT_TRUE(follows.GetDlgItem(EditTaskDlg::IDC_HOURS)->enabled);
    follows.DestroyWindow();
    (void)before;
}

TEST_F(TaskListWindow, DraggingTimedAndUntimedTasksMovesOnlyTheUntimedOnes)
{
    CTaskItem* a = Push(-1, "Door");
    CTaskItem* b = Push(1000, "Aufsperren");
    CTaskItem* c = Push(-1, "Wait");
    CTaskItem* d = Push(2000, "Set Open State");
    // The dependency links only c, the task that is dragged.
    auto dependency = std::make_unique<CDependency>();
    dependency->linkedTasks = {c};
    CDependency* only = dependency.get();
    // AddDependency takes ownership; the raw pointer is kept only to check the links after the
    // drop.
    List().AddDependency(std::move(dependency));
    Window().FillTree();
    // b is timed and c untimed; both are selected before the drag starts.
    Tree().addSelectionId(b->treeItem);
    Tree().addSelectionId(c->treeItem);
    // Starting the drag drops the timed b from the selection and keeps the untimed c.
    ASSERT_TRUE(Window().BeginDrag(c->treeItem));
    EXPECT_FALSE(Tree().isSelected(b->treeItem));
    EXPECT_TRUE(Tree().isSelected(c->treeItem));
    // A line cannot be dropped on itself.
    EXPECT_FALSE(Window().CanDrop(c->treeItem, c->treeItem));
    ASSERT_TRUE(Window().CanDrop(c->treeItem, d->treeItem));
    // c lands after d, the drop target; a, b and d keep their order.
    Window().Drop(c->treeItem, d->treeItem);
    EXPECT_EQ(List().tasks[0].get(), a);
    EXPECT_EQ(List().tasks[1].get(), b);
    EXPECT_EQ(List().tasks[2].get(), d);
    EXPECT_EQ(List().tasks[3].get(), c);
    // Its only linked task moved: the dependency now applies to all tasks.
    EXPECT_TRUE(only->linkedTasks.empty());

    // Timed tasks alone do not drag.
    Tree().clearSelectionIds();
    Tree().addSelectionId(b->treeItem);
    // With only the timed b selected there is nothing to drag, so BeginDrag refuses.
    EXPECT_FALSE(Window().BeginDrag(b->treeItem));
}

TEST_F(TaskListWindow, LinkingCountsTaskLinesOnly)
{
    CTaskItem* a = Push(-1, "Door");
    CTaskItem* b = Push(1000, "Wait");
    // Wait's parameter gives b a child line, which is selected below.
    b->SyncParameters(nullptr);
    CTaskItem* c = Push(2000, "Aufsperren");
    auto dependency = std::make_unique<CDependency>();
    dependency->linkedTasks = {a};
    CDependency* dep = dependency.get();
    List().AddDependency(std::move(dependency));
    // Rebuilds the tree; the dependency selected next in the Dependency List is the one that
    // linking changes.
    Window().SetTaskList(&List());
    DependencyListDialog->tree.addSelectionId(dep->treeItem);

    // All tasks selected: the dependency applies to all tasks (an empty list).
    Tree().clearSelectionIds();
    for (CTaskItem* t : {a, b, c})
        Tree().addSelectionId(t->treeItem);
    // Three of the three tasks are selected, so the dependency's list is emptied instead of naming
    // a, b and c.
    Window().OnCommand(TaskListDlg::ID_LINK_DEPENDENCIES);
    EXPECT_TRUE(dep->linkedTasks.empty());

    // All but one plus a parameter line is not "every task".
    Tree().clearSelectionIds();
    for (HTREEITEM line : {a->treeItem, b->treeItem, b->parameters[0]->treeItem})
        Tree().addSelectionId(line);
    // b's parameter line is not counted: two of the three tasks are selected, so exactly a and b
    // are linked.
    Window().OnCommand(TaskListDlg::ID_LINK_DEPENDENCIES);
    EXPECT_EQ(dep->linkedTasks, (std::vector<CTaskItem*>{a, b}));
}

TEST_F(TaskListWindow, TheContextMenuNeedsABoundListAndATaskLine)
{
    CTaskItem* wait = Push(-1, "Wait");
    wait->SyncParameters(nullptr);
    Window().FillTree();
    // Shows the Task List so that mouse events on the tree reach it; the last line of the test
    // toggles it back.
    ToggleToolWindow(TaskListDialog);
    // Without a line the fixed point (4, 300) is used, and with nothing bound the test expects no
    // menu from it.
    auto rightClick = [](HTREEITEM item) {
        int x = 4, y = 300;
        if (item)
            LabelPoint(Tree(), item, x, y);
        Tree().MouseDown(1, x, y);
        Tree().MouseUp(1, x, y);
    };
    rightClick(wait->treeItem);
    // The menu that the click opened and tracked.
    platform::ui::Menu* menu = platform::ui::TrackedMenu();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->FindItem(TaskListDlg::ID_EDIT_TASK)->enabled);
    EXPECT_FALSE(menu->FindItem(TaskListDlg::ID_SHOW_PREVIOUS)->enabled);
    // No dependency selected while the Dependency List has multi-select on.
    EXPECT_FALSE(menu->FindItem(TaskListDlg::ID_LINK_DEPENDENCIES)->enabled);
    platform::ui::ChooseTrackedItem(0);

    // A parameter line opens none.
    Window().contextMenu.reset();
    rightClick(wait->parameters[0]->treeItem);
    EXPECT_FALSE(Window().contextMenu);

    // Nothing bound: no menu.
    ObjectPropertiesDialog->SetObject(nullptr, nullptr, nullptr);
    Window().contextMenu.reset();
    rightClick(0);
    EXPECT_FALSE(Window().contextMenu);
    // Hides the Task List again, undoing the toggle at the start.
    ToggleToolWindow(TaskListDialog);
}

TEST_F(TaskListWindow, DeleteAsksFirstAndResetKeyRestoresAParameter)
{
    CTaskItem* wait = Push(-1, "Wait");
    wait->SyncParameters(nullptr);
    Push(-1, "Door");
    Window().FillTree();
    // Wait's first parameter is the integer parameter Delay, which the first test printed as 0.
    auto* delay = static_cast<CIntParam*>(wait->parameters[0].get());
    delay->value = 42;
    Caret(delay->treeItem);
    platform::ui::TreeNotify key;
    key.code = platform::ui::TreeCode::KeyDown;
    key.key = platform::VK_DELETE;
    // Delete on a parameter line resets its value, here 42 back to 0, and refreshes the line; the
    // task stays.
    Window().OnTreeNotify(key);
    EXPECT_EQ(delay->value, 0);
    EXPECT_EQ(Tree().GetItemText(delay->treeItem), "Delay = 0");

    Caret(wait->treeItem);
    // Deleting a task asks first, and Cancel keeps both tasks.
    platform::QueueMessageBoxAnswer(platform::IDCANCEL);
    Window().OnCommand(TaskListDlg::ID_DELETE_TASK);
    EXPECT_EQ(List().tasks.size(), 2u);
    // OK removes the selected Wait, leaving Door.
    platform::QueueMessageBoxAnswer(platform::IDOK);
    Window().OnCommand(TaskListDlg::ID_DELETE_TASK);
    ASSERT_EQ(List().tasks.size(), 1u);
    EXPECT_EQ(Names(), std::vector<std::string>{"Door"});
}

TEST_F(TaskListWindow, ATimeParameterKeepsHundredthsWhenShownAgain)
{
    CTaskItem* alarm = Push(-1, "Wait");
    // The Wait task's parameters are replaced by a single time parameter, still labelled Delay.
    alarm->parameters.clear();
    alarm->AddParameter(PARAM_TIME);
    Window().FillTree();
    auto* time = static_cast<CIntParam*>(alarm->parameters[0].get());
    // Confirmed with "12.345" as the seconds text, the parameter stores 12345 ms.
    platform::ui::QueueDialogAnswer({363, {{1117, "0"}, {1118, "0"}, {1119, "12.345"}}, platform::ui::IDOK});
    EXPECT_TRUE(OpenParameterDialog(time, "Delay"));
    EXPECT_EQ(time->value, 12345);
    // The line prints only "00:00" for 12345 ms.
    EXPECT_EQ(Tree().GetItemText(time->treeItem), "Delay = 00:00");
    // A dialog answered at once leaves no lock on Object Properties.
    EXPECT_FALSE(ObjectPropertiesLock);
    // Opened again and confirmed: it showed 12.34 seconds.
    platform::ui::QueueDialogAnswer({363, {}, platform::ui::IDOK});
    // The answer changes no field, so the dialog's own fields, showing 12.34 s, are read back and
    // 12345 becomes 12340.
    OpenParameterDialog(time, "Delay");
    EXPECT_EQ(time->value, 12340);
    // Flag values beyond 7 are refused.
    auto flag = CreateTaskParam(PARAM_FLAG);
    // "8" is refused, and with no other answer the value stays 0.
    platform::ui::QueueDialogAnswer({359, {{1162, "8"}}, platform::ui::IDOK});
    OpenParameterDialog(flag.get(), nullptr);
    EXPECT_EQ(static_cast<CIntParam*>(flag.get())->value, 0);
}

TEST_F(TaskListWindow, AnOpenActionCodeDialogLocksTheObjectWindowsAndListsItemsByCode)
{
    CTaskItem* task = Push(-1, "GenerateActionCode");
    // GenerateActionCode's first parameter is the action code.
    task->SyncParameters(nullptr);
    Window().FillTree();
    CTaskParam* code = task->parameters[0].get();
    ASSERT_EQ(code->typeId, PARAM_ACTIONCODE);
    // Unlike the answered dialogs above, this one stays open and is reached through
    // OpenElementEditor.
    ASSERT_TRUE(OpenParameterDialog(code, nullptr));
    platform::ui::Dialog* dialog = OpenElementEditor;
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->ResourceId(), 365);
    // While it is open, the Task List, Dependency List and Object Properties windows are disabled.
    EXPECT_FALSE(TaskListDialog->IsWindowEnabled());
    EXPECT_FALSE(DependencyListDialog->IsWindowEnabled());
    EXPECT_FALSE(ObjectPropertiesDialog->IsWindowEnabled());
    // A second parameter dialog is refused while one is open.
    EXPECT_FALSE(OpenParameterDialog(code, nullptr)) << "one at a time";

    // Picking another object in the World Tree leaves Object Properties alone.
    ShowWorld();
    // The lamp becomes the World Tree's selection, which the receiver pick below takes, while
    // Object Properties stays on the door.
    Select(placedLamp);
    EXPECT_EQ(ObjectPropertiesDialog->WorldNode(), placedDoor);

    // Sets the code combo's selection and sends its command, as the toolkit does when a user
    // chooses.
    auto choose = [&](int index) {
        dialog->GetDlgItem(ActionCodeControls::IDC_CODE)->selection = index;
        dialog->OnCommand(ActionCodeControls::IDC_CODE);
    };
    const Control& items = *dialog->GetDlgItem(ActionCodeControls::IDC_ITEM);
    // Code 0 takes no item: the item list and its label are disabled and the list is empty.
    choose(0);
    EXPECT_FALSE(items.enabled);
    EXPECT_FALSE(dialog->GetDlgItem(ActionCodeControls::IDC_ITEM_LABEL)->enabled);
    EXPECT_TRUE(items.list.empty());
    EXPECT_EQ(dialog->GetDlgItemText(ActionCodeControls::IDC_DESCRIPTION), "Hand auf 'Mich'");
    // Code 4 takes an item: the list offers the two tool definitions, Saw and Drill, in the order
    // SetUp created them, and neither the lamp, the door nor the ring.
    choose(4);
    EXPECT_TRUE(items.enabled);
    EXPECT_EQ(items.list, (std::vector<std::string>{"Saw", "Drill"}));
    // The receiver picked in the view, the item chosen in the list.
    dialog->GetDlgItem(ActionCodeControls::IDC_ITEM)->selection = 1;
    dialog->OnCommand(ActionCodeControls::IDC_ITEM);
    // The receiver comes from the selection, the lamp selected in the World Tree above.
    dialog->Click(ActionCodeControls::IDC_PICK_RECEIVER);
    EXPECT_NE(dialog->GetDlgItemText(ActionCodeControls::IDC_DESCRIPTION).find("aufbrechen mit 'Drill'"),
              std::string::npos);
    // OK stores code, item and receiver, closes the dialog and enables the windows again.
    dialog->Click(platform::ui::IDOK);
    EXPECT_FALSE(OpenElementEditor);
    const CActionEntry& stored = static_cast<CActionCodeParam*>(code)->action;
    EXPECT_EQ(stored.action, 4);
    EXPECT_EQ(stored.item, drill);
    EXPECT_EQ(stored.target, placedLamp);
    EXPECT_TRUE(TaskListDialog->IsWindowEnabled());
    EXPECT_TRUE(ObjectPropertiesDialog->IsWindowEnabled());
    EXPECT_FALSE(ObjectPropertiesLock);
    // The parameter's tree line is refreshed to the new description.
    EXPECT_NE(Tree().GetItemText(code->treeItem).find("aufbrechen mit 'Drill'"), std::string::npos);
}

// What an open parameter dialog holds goes under it: a picked receiver and a chosen
// item are dropped (the item list no longer offers the item), and the object whose
// task it edits takes the dialog along.
TEST_F(TaskListWindow, AnOpenParameterDialogLetsGoOfWhatIsDestroyedUnderIt)
{
    CTaskItem* task = Push(-1, "GenerateActionCode");
    task->SyncParameters(nullptr);
    Window().FillTree();
    ASSERT_TRUE(OpenParameterDialog(task->parameters[0].get(), nullptr));
    platform::ui::Dialog* dialog = OpenElementEditor;
    ASSERT_TRUE(dialog);
    dialog->GetDlgItem(ActionCodeControls::IDC_CODE)->selection = 4;
    dialog->OnCommand(ActionCodeControls::IDC_CODE);
    dialog->GetDlgItem(ActionCodeControls::IDC_ITEM)->selection = 0;
    dialog->OnCommand(ActionCodeControls::IDC_ITEM);
    // Marks the lamp selected directly, so the pick takes it as receiver without going through the
    // World Tree.
    placedLamp->selected = 1;
    dialog->Click(ActionCodeControls::IDC_PICK_RECEIVER);
    ASSERT_NE(dialog->GetDlgItemText(ActionCodeControls::IDC_DESCRIPTION).find("aufbrechen mit 'Saw'"),
              std::string::npos);
    // The picked receiver and the chosen item are deleted while the dialog is open, and the dialog
    // has to drop both.
    placedLamp->DeleteWithChildren();
    // Cleared so that the fixture keeps no pointer to the deleted node.
    placedLamp = nullptr;
    delete saw;
    saw = nullptr;
    ASSERT_EQ(OpenElementEditor, dialog);
    // Only Drill is offered now, no item is chosen, and the description names no item.
    EXPECT_EQ(dialog->GetDlgItem(ActionCodeControls::IDC_ITEM)->list, std::vector<std::string>{"Drill"});
    EXPECT_EQ(dialog->GetDlgItem(ActionCodeControls::IDC_ITEM)->selection, -1);
    EXPECT_EQ(dialog->GetDlgItemText(ActionCodeControls::IDC_DESCRIPTION), "'Mich' aufbrechen");

    // Deleting the door, whose task the dialog edits, closes the dialog and releases every lock.
    placedDoor->DeleteWithChildren();
    placedDoor = nullptr;
    EXPECT_FALSE(OpenElementEditor);
    EXPECT_FALSE(ObjectPropertiesLock);
    EXPECT_TRUE(TaskListDialog->IsWindowEnabled());
    EXPECT_TRUE(ObjectPropertiesDialog->IsWindowEnabled());
}

TEST_F(TaskListWindow, ACameraParameterOfZerosLeavesTheViewWhereItIs)
{
    // The perspective view is made current; its pose is copied for comparing and for restoring at
    // the end.
    CurrentView = &CameraViews[VIEW_PERSPECTIVE];
    const CCameraView before = *CurrentView;
    // A default camera parameter; its fields are zero, and opening it leaves the view as it was.
    CCameraParam camera;
    ASSERT_TRUE(OpenParameterDialog(&camera, nullptr));
    EXPECT_EQ(CurrentView->target[0], before.target[0]);
    EXPECT_EQ(CurrentView->yaw, before.yaw);
    EXPECT_EQ(CurrentView->zoom, before.zoom);
    // "Set Camera" takes the view's pose; OK stores it.
    OpenElementEditor->Click(1369);
    OpenElementEditor->Click(platform::ui::IDOK);
    // Set Camera stores in third[2] a distance of 1.3 raised to the view's zoom, and as the
    // position's height sin(pitch) times that distance above the target.
    const float d = std::pow(1.3f, before.zoom);
    EXPECT_FLOAT_EQ(camera.third[2], d);
    EXPECT_FLOAT_EQ(camera.position[1], std::sin(before.pitch) * d + before.target[1]);

    // A stored camera moves the view there.
    camera.target[0] = 10;
    camera.third[2] = 1.69f;
    ASSERT_TRUE(OpenParameterDialog(&camera, nullptr));
    EXPECT_EQ(CurrentView->target[0], 10.0f);
    EXPECT_NEAR(CurrentView->zoom, 2.0f, 1e-5);
    // The view changed by opening is restored by hand, since CurrentView and CameraViews are
    // shared by every test.
    OpenElementEditor->Click(platform::ui::IDCANCEL);
    *CurrentView = before;
}

TEST_F(TaskListWindow, APositionParameterEditsTheLocator)
{
    CPositionParam position;
    position.x = 4;
    // Opening shows the view's locator at the stored position and hands the view's point drag to
    // the locator.
    ASSERT_TRUE(OpenParameterDialog(&position, nullptr));
    EXPECT_TRUE(ViewLocator.visible);
    EXPECT_EQ(ViewLocator.position.x, 4.0f);
    // The view's point drag moves the locator.
    ASSERT_EQ(EditorDraggedPoint, &ViewLocator.position);
    // A drag to (4, 0, 7) moves the locator; OK writes z 7 back, hides the locator and ends the
    // point drag.
    MovePointTo(CVector(4, 0, 7));
    OpenElementEditor->Click(platform::ui::IDOK);
    EXPECT_FALSE(ViewLocator.visible);
    EXPECT_FALSE(EditorDraggedPoint);
    EXPECT_EQ(position.z, 7.0f);
}

} // namespace
