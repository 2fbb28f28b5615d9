/*
 * Shows one task list of an object's logic as a tree, one line per task with its parameters as
 * child lines, and edits that list through the tree. Add, Edit and Delete open or confirm dialogs,
 * drag and drop reorders untimed tasks, and Link Dependencies ties the selected tasks to the
 * dependencies selected in the Dependency List. FillTree rebuilds every line from the list and
 * stores each line's handle in its task or parameter. TaskOf, ParameterOf and SelectedTasks find
 * the data from a line through those stored handles, so the tree must be refilled after any change
 * to the list. Every edit ends with FillTree and then MarkModified, which tells the Object
 * Properties window that the object's data are now its own.
 */
#include "GAMES/Rulo2/editor/TaskListDlg.h"

#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/CTaskList.h"
#include "GAMES/Rulo2/behaviour/CTaskParam.h"
#include "GAMES/Rulo2/behaviour/Feedback.h"
#include "GAMES/Rulo2/behaviour/TaskTypeTable.h"
#include "GAMES/Rulo2/editor/ContextMenus.h"
#include "GAMES/Rulo2/editor/DependencyListDlg.h"
#include "GAMES/Rulo2/editor/EditTaskDlg.h"
#include "GAMES/Rulo2/editor/EditorGlobals.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using platform::ui::TreeAction;
using platform::ui::TreeCode;
using platform::ui::TreeNotify;

// Turns a start time into a fixed-width prefix of hours, minutes, seconds and tenths, plus two
// blanks; the divisors show the time is counted in milliseconds. For 3723456 the fields are 1, 62
// % 60 = 2, 3723 % 60 = 3 and 37234 % 10 = 4, giving "01:02.03,4  ", twelve characters, as wide as
// the blanks below.
std::string TaskTimeText(int32_t t)
{
    // Without a start time the blanks are as wide as a time in the windows' font, whose letters
    // are all as wide as a blank: the names stand in one column, and a narrow window still
    // shows the name.
    if (t < 0)
        return std::string(12, ' ');
    char text[64];
    std::snprintf(text, sizeof text, "%02d:%02d.%02d,%1d  ", t / 3600000, (t / 60000) % 60, (t / 1000) % 60,
                  (t / 100) % 10);
    return text;
}

TaskListDlg::TaskListDlg()
    : CToolWindow(IDD, "TaskListDlg", "Task List", true, "ShowTaskList", &ShowTaskListFlag, 150, 300)
{
    AddSizedTree(IDC_TREE, tree);
    // Delete is taken by the tree so that it reaches OnTreeNotify as a KeyDown, where it resets
    // the parameter on the caret line.
    tree.TakeKeys({platform::VK_DELETE});
}

bool TaskListDlg::OnInitDialog()
{
    CToolWindow::OnInitDialog();
    // The callbacks are set after the base has created the controls. With multi-selection on, the
    // commands below work on the tree's selection and not only on the caret line.
    tree.setBeginDragCallback([this](HTREEITEM item) { return BeginDrag(item); });
    tree.setCanDropCallback([this](HTREEITEM d, HTREEITEM t) { return CanDrop(d, t); });
    tree.setDropCallback([this](HTREEITEM d, HTREEITEM t) { Drop(d, t); });
    tree.multiSelect = true;
    tree.notify = [this](const TreeNotify& n) { OnTreeNotify(n); };
    SetWindowText("TaskList");
    return true;
}

void TaskListDlg::OnClose()
{
    // Closing hides the window instead of destroying it, takes the Dependency List down with it,
    // and clears the flag that records whether the Task List is shown.
    ShowWindow(platform::SW_HIDE);
    if (DependencyListDialog)
        DependencyListDialog->ShowWindow(platform::SW_HIDE);
    ShowTaskListFlag = false;
}

// Binds a list (null unbinds) and refills both trees. The title names the list: an unnamed list is
// the main one and reads "TaskList [Main]", and a list named X reads "TaskList [X]".
void TaskListDlg::SetTaskList(CTaskList* list)
{
    list_ = list;
    FillTree();
    if (DependencyListDialog)
        DependencyListDialog->FillTree();
    if (!list)
        SetWindowText("TaskList");
    else if (list->name.empty())
        SetWindowText("TaskList [Main]");
    else
        SetWindowText("TaskList [" + list->name + "]");
}

// The label comes from the task type's row; an unknown type or an index past the row's parameter
// count gives null, which is passed to Print as it is.
const char* TaskListDlg::ParameterLabel(const CTaskItem& task, size_t index)
{
    const STaskTypeRow* row = TaskTypeRow(task.taskType);
    return row && index < row->paramCount ? row->params[index].label : nullptr;
}

void TaskListDlg::FillTree()
{
    // Every line is dropped first, so the handles stored in tasks and parameters by an earlier
    // fill are stale until this loop writes new ones; without a list the tree stays empty.
    tree.deleteAllItems(true);
    if (!list_)
        return;
    for (const auto& task : list_->tasks) {
        const STaskTypeRow* row = TaskTypeRow(task->taskType);
        // A type with no row, or a row with no name, shows only the time prefix.
        const std::string text = TaskTimeText(task->startTime) + (row && row->name ? row->name : "");
        // The sum would reach 16 for a timed Critical Default task: the task images end at 15.
        const int image = std::min(kLastTaskImage, kTaskImage + (task->startTime >= 0 ? 4 : 0) +
                                                       (task->critical ? 2 : 0) + (task->isDefault ? 1 : 0));
        // The handles are kept in the data itself: TaskOf and ParameterOf find a line's task or
        // parameter by them.
        task->treeItem = tree.TreeCtrl::InsertItem(text, image, image);
        for (size_t i = 0; i < task->parameters.size(); ++i) {
            CTaskParam& p = *task->parameters[i];
            p.treeItem = tree.TreeCtrl::InsertItem(p.Print(ParameterLabel(*task, i)), kParameterImage,
                                                   kParameterImage, task->treeItem);
        }
    }
}

CTaskItem* TaskListDlg::TaskOf(HTREEITEM item) const
{
    // Null when there is no list or no line, and also for a parameter line, since no task holds
    // that handle.
    return list_ && item ? list_->FindTaskByTreeItem(item) : nullptr;
}

CTaskParam* TaskListDlg::ParameterOf(HTREEITEM item, CTaskItem** task, size_t* index) const
{
    CTaskParam* found = nullptr;
    if (!list_ || !item)
        return nullptr;
    // The last match wins.
    for (const auto& t : list_->tasks)
        for (size_t i = 0; i < t->parameters.size(); ++i)
            if (t->parameters[i]->treeItem == item) {
                found = t->parameters[i].get();
                if (task)
                    *task = t.get();
                if (index)
                    *index = i;
            }
    return found;
}

std::vector<CTaskItem*> TaskListDlg::SelectedTasks() const
{
    std::vector<CTaskItem*> tasks;
    if (!list_)
        return tasks;
    // Tasks come back in list order, not in selection order, and selected parameter lines are left
    // out; Drop relies on this order.
    for (const auto& t : list_->tasks)
        if (t->treeItem && tree.isSelected(t->treeItem))
            tasks.push_back(t.get());
    return tasks;
}

void TaskListDlg::MarkModified()
{
    // The Task List keeps no modified state of its own; it only forwards to the Object Properties
    // window when that window exists.
    if (ObjectPropertiesDialog)
        ObjectPropertiesDialog->MarkModified();
}

void TaskListDlg::EditParameter(CTaskParam* parameter, const char* label)
{
    OpenParameterDialog(parameter, label);
}

void TaskListDlg::EditCaretParameter()
{
    CTaskItem* task = nullptr;
    size_t index = 0;
    // Nothing happens unless the caret line is a parameter; its label comes from the owning task's
    // type, at the parameter's index.
    if (CTaskParam* p = ParameterOf(tree.TreeCtrl::GetSelectedItem(), &task, &index))
        EditParameter(p, ParameterLabel(*task, index));
}

void TaskListDlg::ResetCaretParameter()
{
    CTaskItem* task = nullptr;
    size_t index = 0;
    CTaskParam* p = ParameterOf(tree.TreeCtrl::GetSelectedItem(), &task, &index);
    if (!p)
        return;
    // The parameter is reset in place and only its own line's text is rewritten, so the tree is
    // not refilled and the selection survives.
    p->Reset();
    tree.TreeCtrl::SetItemText(p->treeItem, p->Print(ParameterLabel(*task, index)));
}

void TaskListDlg::OnOK()
{
    // Enter (OK) edits the parameter on the caret line; the base OnOK is not called.
    EditCaretParameter();
}

void TaskListDlg::OnTreeNotify(const TreeNotify& n)
{
    switch (n.code) {
    case TreeCode::RClick:
        OnRightClick(n);
        break;
    case TreeCode::DblClk:
        EditCaretParameter();
        break;
    case TreeCode::KeyDown:
        if (n.key == platform::VK_DELETE)
            ResetCaretParameter();
        break;
    default:
        break;
    }
}

void TaskListDlg::OnRightClick(const TreeNotify& n)
{
    if (!list_)
        return;
    const HTREEITEM caret = tree.TreeCtrl::GetSelectedItem();
    // With the caret on a parameter line no menu is shown, unless multi-selection is on and
    // nothing is selected.
    if (ParameterOf(caret) && (!tree.multiSelect || !tree.selection().empty()))
        return;
    // The menus are loaded again for each click and held in contextMenu while the popup is
    // tracked.
    contextMenu = LoadContextMenus();
    platform::ui::Menu* menu = contextMenu ? contextMenu->FindSubMenu("TaskList") : nullptr;
    if (!menu)
        return;
    // Edit and Delete need the caret line to be selected, not just to hold the caret; Show
    // Previous needs an entry on the back stack.
    const bool caretSelected = caret && tree.isSelected(caret);
    menu->EnableMenuItem(ID_DELETE_TASK, caretSelected);
    menu->EnableMenuItem(ID_EDIT_TASK, caretSelected);
    menu->EnableMenuItem(ID_SHOW_PREVIOUS, !backStack.empty());
    // Linking is disabled when the Dependency List, in multi-selection, has nothing selected. With
    // no Dependency List, the item depends only on there being selected tasks.
    const bool noDependencies = DependencyListDialog && DependencyListDialog->tree.multiSelect &&
                                DependencyListDialog->tree.selection().empty();
    menu->EnableMenuItem(ID_LINK_DEPENDENCIES, !SelectedTasks().empty() && !noDependencies);
    platform::ui::TrackPopupMenu(*menu, tree.ScreenOriginX() + n.x, tree.ScreenOriginY() + n.y, *this);
}

bool TaskListDlg::OnCommand(int id)
{
    switch (id) {
    case ID_ADD_TASK:
        AddTask();
        return true;
    case ID_EDIT_TASK:
        EditTask();
        return true;
    case ID_DELETE_TASK:
        DeleteTasks();
        return true;
    case ID_LINK_DEPENDENCIES:
        LinkDependencies();
        return true;
    case ID_SHOW_PREVIOUS:
        ShowPrevious();
        return true;
    default:
        return CToolWindow::OnCommand(id);
    }
}

namespace {

// The type, flags and parameters the dialog chose; a new Position parameter starts
// at the bound object.
void ApplyDialog(CTaskItem& task, const EditTaskDlg& d)
{
    task.taskType = d.GetTaskType();
    task.critical = d.critical ? 1 : 0;
    task.isDefault = d.isDefault ? 1 : 0;
    // The parameters are brought in line with the new type; without the Object Properties window
    // no object is passed.
    task.SyncParameters(ObjectPropertiesDialog ? ObjectPropertiesDialog->WorldNode() : nullptr);
}

int32_t BoundKind()
{
    // Gives -1 when no Object Properties window exists, the same value its Kind() gives while
    // unbound.
    return ObjectPropertiesDialog ? ObjectPropertiesDialog->Kind() : -1;
}

// The actions a task plays on its own object, and what the object does without them.
struct SNeededActions
{
    // Compared with the task type row's name.
    const char* task;
    // Action names looked up on the bound model.
    std::vector<const char*> actions;
    // Ends the warning text.
    const char* without;
};

const SNeededActions kNeededActions[] = {
    {"Kasterl", {"OPENING", "CLOSING"}, "it opens and shuts at once, without moving"},
    {"Door", {"OPEN", "CLOSED", "OPENING", "CLOSING"}, "it opens and shuts at once, without moving"},
    {"Window", {"OPEN", "CLOSED", "OPENING", "CLOSING"}, "it opens and shuts at once, without moving"},
};

// An object made from a plain model has one action: a task that plays others is told apart
// here, when it is given, and not first by an object that does nothing in the game.
void SayMissingActions(int32_t taskType)
{
    // Only a bound model is checked. A task not in the table, or a model that has every action,
    // gives no warning, and only the first matching row is used.
    const STaskTypeRow* row = TaskTypeRow(taskType);
    CObjectNode* model = ObjectPropertiesDialog ? ObjectPropertiesDialog->Model() : nullptr;
    if (!row || !row->name || !model)
        return;
    for (const SNeededActions& needed : kNeededActions) {
        if (std::strcmp(needed.task, row->name) != 0)
            continue;
        std::vector<const char*> missing;
        for (const char* action : needed.actions)
            if (!FindAnimationByName(model, action))
                missing.push_back(action);
        if (missing.empty())
            return;
        std::string names;
        for (size_t i = 0; i < missing.size(); ++i)
            names += std::string(i == 0 ? "" : i + 1 == missing.size() ? " and " : ", ") + missing[i];
        const char* name = model->GetName() ? model->GetName() : "";
        const std::string text = "'" + std::string(name) + "' lacks the action" +
                                 (missing.size() > 1 ? "s " : " ") + names + " that the task '" + row->name +
                                 "' plays: " + needed.without +
                                 ".\n\nAdd an action with Add Action... (right-click the object in the Model "
                                 "List).";
        MessageBoxWarning(text.c_str());
        return;
    }
}

} // namespace

void TaskListDlg::AddTask()
{
    if (!list_)
        return;
    const HTREEITEM caret = tree.TreeCtrl::GetSelectedItem();
    // The new task is anchored to the caret task only when that line is also selected; a parameter
    // line gives no anchor.
    CTaskItem* anchor = caret && tree.isSelected(caret) ? TaskOf(caret) : nullptr;
    auto task = std::make_unique<CTaskItem>();
    EditTaskDlg dialog(task.get(), anchor, list_, BoundKind());
    if (dialog.DoModal(Owner()) != platform::ui::IDOK)
        return;
    // The start time is read before insertion because it picks the place: an untimed task with an
    // anchor goes right after the anchor, and any other task goes through AddTask.
    task->startTime = dialog.StartTime();
    // A raw pointer is kept because the unique_ptr is moved into the list, which owns the task
    // from then on.
    CTaskItem* added = task.get();
    if (task->startTime < 0 && anchor)
        list_->InsertTaskAfter(std::move(task), anchor);
    else
        list_->AddTask(std::move(task));
    ApplyDialog(*added, dialog);
    FillTree();
    MarkModified();
    // The warning comes after the tree is refilled and the object marked, so declining it never
    // undoes the add.
    SayMissingActions(added->taskType);
}

void TaskListDlg::EditTask()
{
    CTaskItem* task = TaskOf(tree.TreeCtrl::GetSelectedItem());
    if (!task)
        return;
    // TaskOf gives null without a list, so list_ is set past this point. The task before this one
    // is passed as the anchor, as AddTask passes the caret task.
    EditTaskDlg dialog(task, list_->PreviousTask(task), list_, BoundKind());
    if (dialog.DoModal(Owner()) != platform::ui::IDOK)
        return;
    const int32_t start = dialog.StartTime();
    // A new start time takes the task out and adds it back through AddTask. The object is moved
    // between owners, not copied, so `task` still points at it afterwards.
    if (start != task->startTime) {
        std::unique_ptr<CTaskItem> taken = list_->RemoveTask(task);
        taken->startTime = start;
        list_->AddTask(std::move(taken));
    }
    const int32_t typeBefore = task->taskType;
    ApplyDialog(*task, dialog);
    FillTree();
    MarkModified();
    // The warning is repeated only when the type changed, so editing a task's other fields stays
    // silent.
    if (task->taskType != typeBefore)
        SayMissingActions(task->taskType);
}

void TaskListDlg::DeleteTasks()
{
    if (!list_ || !MessageBoxConfirm("Are you sure you want to delete this task?"))
        return;
    // In multi-selection every selected line goes; otherwise only the caret line. Parameter lines
    // find no task and are skipped. The unique_ptr that RemoveTask returns is dropped, so the task
    // is destroyed here.
    std::vector<HTREEITEM> lines = tree.selection();
    if (!tree.multiSelect)
        lines = {tree.TreeCtrl::GetSelectedItem()};
    for (HTREEITEM line : lines)
        if (CTaskItem* task = TaskOf(line))
            list_->RemoveTask(task);
    FillTree();
    MarkModified();
}

void TaskListDlg::LinkDependencies()
{
    if (!list_ || !DependencyListDialog)
        return;
    const std::vector<CTaskItem*> tasks = SelectedTasks();
    if (tasks.empty())
        return;
    // Only task lines count: a parameter line in the selection does not make up
    // for a task left out.
    const bool all = tasks.size() == list_->tasks.size();
    // Each selected dependency's links are replaced, not added to. With every task selected, the
    // links are left empty instead of naming all of them.
    for (CDependency* d : DependencyListDialog->SelectedDependencies()) {
        d->linkedTasks.clear();
        if (all)
            continue;
        for (CTaskItem* t : tasks)
            if (std::find(d->linkedTasks.begin(), d->linkedTasks.end(), t) == d->linkedTasks.end())
                d->linkedTasks.push_back(t);
    }
    MarkModified();
}

void TaskListDlg::ShowPrevious()
{
    if (backStack.empty())
        return;
    // A null entry is still popped, but the shown list stays as it is.
    CTaskList* previous = backStack.back();
    backStack.pop_back();
    if (previous)
        SetTaskList(previous);
}

bool TaskListDlg::BeginDrag(HTREEITEM)
{
    if (!list_)
        return false;
    const std::vector<HTREEITEM> lines = tree.selection();
    bool untimed = false;
    for (HTREEITEM line : lines)
        if (const CTaskItem* t = TaskOf(line); t && t->startTime < 0)
            untimed = true;
    // The drag starts only if the selection holds at least one untimed task; otherwise it is
    // refused and the selection is kept whole.
    if (!untimed)
        return false;
    // Only untimed tasks move: timed ones keep their place by time.
    for (HTREEITEM line : lines)
        if (const CTaskItem* t = TaskOf(line); !t || t->startTime >= 0)
            tree.removeSelectionId(line);
    tree.RedrawWindow();
    return true;
}

bool TaskListDlg::CanDrop(HTREEITEM, HTREEITEM target) const
{
    // A drop onto nothing, or onto a selected line, is refused; this also keeps a task from being
    // dropped after itself.
    return target && !tree.isSelected(target);
}

void TaskListDlg::Drop(HTREEITEM, HTREEITEM target)
{
    if (!list_)
        return;
    // A drop onto a parameter line counts as a drop onto that parameter's task.
    CTaskItem* after = TaskOf(target);
    if (!after) {
        CTaskItem* owner = nullptr;
        if (ParameterOf(target, &owner))
            after = owner;
    }
    if (!after)
        return;
    const std::vector<CTaskItem*> moving = SelectedTasks();
    // Going backwards, with each task inserted right after the target, keeps the moved tasks in
    // their list order. A, B and C dropped on X give X, C, then X, B, C, then X, A, B, C.
    for (auto it = moving.rbegin(); it != moving.rend(); ++it) {
        if (*it == after)
            continue;
        std::unique_ptr<CTaskItem> taken = list_->RemoveTask(*it);
        if (taken)
            list_->InsertTaskAfter(std::move(taken), after);
    }
    FillTree();
    MarkModified();
}
