/*
 * Shows the dependencies of whatever task list the Task List window holds and edits one of them in
 * a modeless dialog. Every action reaches that list through the global TaskListDialog, and each
 * CDependency stores the handle of its own tree line, which is how a clicked or selected line maps
 * back to its dependency. Selecting a line marks the dependency's linked tasks in the Task List
 * tree. The right-click menu and OnCommand add, edit, delete, clear links or descend into a
 * sub-list. EditDependencyDlg is created with new, owns a new dependency until OK hands it to the
 * list, and deletes itself when it closes.
 */
#include "GAMES/Rulo2/editor/DependencyListDlg.h"

#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/behaviour/CKindData.h"
#include "GAMES/Rulo2/behaviour/CTaskList.h"
#include "GAMES/Rulo2/editor/ContextMenus.h"
#include "GAMES/Rulo2/editor/EditTaskDlg.h"
#include "GAMES/Rulo2/editor/EditorGlobals.h"
#include "GAMES/Rulo2/editor/TaskListDlg.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"

#include <algorithm>

using platform::ui::BST_CHECKED;
using platform::ui::BST_INDETERMINATE;
using platform::ui::BST_UNCHECKED;
using platform::ui::Control;
using platform::ui::ControlKind;
using platform::ui::TreeCode;
using platform::ui::TreeNotify;
using namespace ActionCodeControls;

namespace {

// 24 hours, or 86,400 seconds, is the most the deviation field accepts. OnOK multiplies it by 1000
// to get 86,400,000, which still fits in the int32_t tolerance.
constexpr int kMostDeviationSeconds = 24 * 60 * 60;

// The states each object kind offers, in the order of its boxes.
std::vector<int32_t> KindStates(int32_t kind)
{
    // An unknown kind, including the -1 used when Object Properties is closed, gets an empty list.
    // OnInitDialog then disables the States group. No kind yields more than five states, so at
    // least one of the six boxes is always hidden.
    switch (kind) {
    case KIND_FIXED:
        return {STATE_OPEN, STATE_LOCKED, STATE_BROKEN, STATE_ACTIVE, STATE_ALARM};
    case KIND_CHARACTER_A:
    case KIND_CHARACTER_B:
    case KIND_CHARACTER_C:
        return {STATE_ALARM};
    case KIND_DOOR:
    case KIND_WINDOW:
        return {STATE_OPEN, STATE_LOCKED, STATE_BROKEN};
    default:
        return {};
    }
}

// Indexed by the STATE_ values that KindStates returns, so each of those values must lie between 0
// and 4.
const char* const kStateNames[5] = {"Open", "Locked", "Broken", "Active", "Alarm"};

// Labels of the timer group, ids of their own.
constexpr int kTimerLabels[] = {21001, 21002, 21003, 21004};

} // namespace

// ---------------------------------------------------------------- the list window

DependencyListDlg::DependencyListDlg()
    : CToolWindow(IDD, "DependencyListDlg", "Dependency List", true, nullptr, nullptr, 150, 300)
{
    AddSizedTree(IDC_TREE, tree);
}

bool DependencyListDlg::OnInitDialog()
{
    // The base runs first; after it, multi-select is switched on so that SelectedDependencies
    // reads the full selection, and tree events are routed to OnTreeNotify.
    CToolWindow::OnInitDialog();
    tree.multiSelect = true;
    tree.notify = [this](const TreeNotify& n) { OnTreeNotify(n); };
    return true;
}

void DependencyListDlg::OnClose()
{
    // TaskListDialog may be null when this window closes, so it is checked before it is hidden.
    ShowWindow(platform::SW_HIDE);
    if (TaskListDialog)
        TaskListDialog->ShowWindow(platform::SW_HIDE);
    ShowTaskListFlag = false;
}

void DependencyListDlg::FillTree()
{
    // The tree is cleared and rebuilt, and each dependency's treeItem is overwritten with its new
    // line, so DependencyOf can find it. Without a task list, the tree stays empty and nothing is
    // highlighted.
    tree.deleteAllItems(true);
    CTaskList* list = TaskListDialog ? TaskListDialog->TaskList() : nullptr;
    if (!list)
        return;
    for (const auto& d : list->dependencies)
        d->treeItem = tree.TreeCtrl::InsertItem(d->Describe(), kDependencyImage, kDependencyImage);
    HighlightLinkedTasks();
}

CDependency* DependencyListDlg::DependencyOf(HTREEITEM item) const
{
    CTaskList* list = TaskListDialog ? TaskListDialog->TaskList() : nullptr;
    // A null line or a missing task list both give null, so callers only need to check the result.
    return list && item ? list->FindDependencyByTreeItem(item) : nullptr;
}

std::vector<CDependency*> DependencyListDlg::SelectedDependencies() const
{
    std::vector<CDependency*> out;
    // With multi-select off, only the caret line counts. A null caret yields a null line, which
    // DependencyOf turns into nothing added.
    std::vector<HTREEITEM> lines = tree.selection();
    if (!tree.multiSelect)
        lines = {tree.TreeCtrl::GetSelectedItem()};
    for (HTREEITEM line : lines)
        if (CDependency* d = DependencyOf(line))
            out.push_back(d);
    return out;
}

void DependencyListDlg::HighlightLinkedTasks()
{
    // Only the caret line is used, even when several lines are selected.
    CDependency* d = DependencyOf(tree.TreeCtrl::GetSelectedItem());
    CTaskList* list = TaskListDialog ? TaskListDialog->TaskList() : nullptr;
    if (!d || !list)
        return;
    CEditorTree& tasks = TaskListDialog->tree;
    tasks.clearSelectionIds();
    // An empty linkedTasks list means the dependency applies during every task, so every task line
    // is selected; MakeAlwaysActive produces exactly this case.
    if (d->linkedTasks.empty()) {
        for (const auto& t : list->tasks)
            tasks.addSelectionId(t->treeItem);
    } else {
        for (const CTaskItem* t : d->linkedTasks)
            tasks.addSelectionId(t->treeItem);
    }
    // The new selection ids appear only after the task tree is redrawn.
    tasks.RedrawWindow();
}

void DependencyListDlg::OnTreeNotify(const TreeNotify& n)
{
    switch (n.code) {
    case TreeCode::RClick:
        OnRightClick(n);
        break;
    case TreeCode::Click:
    // A plain click and a change of selection both refresh the highlight, so clicking the line
    // that is already selected still updates the Task List.
    case TreeCode::SelChanged:
        HighlightLinkedTasks();
        break;
    default:
        break;
    }
}

void DependencyListDlg::OnRightClick(const TreeNotify& n)
{
    if (!TaskListDialog || !TaskListDialog->TaskList())
        return;
    // The whole menu set is loaded again on each right-click, and the previous set in contextMenu
    // is replaced.
    contextMenu = LoadContextMenus();
    platform::ui::Menu* menu = contextMenu ? contextMenu->FindSubMenu("DependencyList") : nullptr;
    if (!menu)
        return;
    const HTREEITEM caret = tree.TreeCtrl::GetSelectedItem();
    // Single-line entries are enabled only when the caret line is also selected. Show Sub-Tasklist
    // needs a child list, and a planned dependency cannot be edited. Otherwise every entry except
    // Add is disabled.
    if (caret && tree.isSelected(caret)) {
        const CDependency* d = DependencyOf(caret);
        menu->EnableMenuItem(ID_SHOW_SUB_TASKLIST, d && d->childList);
        if (d && d->planned)
            menu->EnableMenuItem(ID_EDIT_DEPENDENCY, false);
    } else {
        for (uint32_t id :
             {ID_DELETE_DEPENDENCY, ID_EDIT_DEPENDENCY, ID_SHOW_SUB_TASKLIST, ID_MAKE_ALWAYS_ACTIVE})
            menu->EnableMenuItem(id, false);
    }
    // The click position is relative to the tree, so the tree's screen origin is added to get
    // screen coordinates.
    platform::ui::TrackPopupMenu(*menu, tree.ScreenOriginX() + n.x, tree.ScreenOriginY() + n.y, *this);
}

bool DependencyListDlg::OnCommand(int id)
{
    // Without a task list, every command goes to the base class, including Add.
    CTaskList* list = TaskListDialog ? TaskListDialog->TaskList() : nullptr;
    if (!list)
        return CToolWindow::OnCommand(id);
    switch (id) {
    case ID_ADD_DEPENDENCY:
        // The new dependency is not yet in any list; OpenEditor or the editor takes over deleting
        // it.
        OpenEditor(new CDependency, true);
        return true;
    case ID_EDIT_DEPENDENCY:
        if (CDependency* d = DependencyOf(tree.TreeCtrl::GetSelectedItem()); d && !d->planned)
            OpenEditor(d, false);
        return true;
    case ID_DELETE_DEPENDENCY:
        DeleteDependencies();
        return true;
    case ID_MAKE_ALWAYS_ACTIVE:
        MakeAlwaysActive();
        return true;
    case ID_SHOW_SUB_TASKLIST:
        ShowSubTaskList();
        return true;
    default:
        return CToolWindow::OnCommand(id);
    }
}

void DependencyListDlg::OpenEditor(CDependency* dependency, bool add)
{
    // Only one element editor may be open at a time. When one is already open, the request is
    // dropped, and a new dependency is deleted because nothing else holds it.
    if (OpenElementEditor) {
        if (add)
            delete dependency;
        return;
    }
    // The kind chooses which state boxes the editor shows; -1, used when Object Properties is not
    // open, shows none.
    const int32_t kind = ObjectPropertiesDialog ? ObjectPropertiesDialog->Kind() : -1;
    // Allocated with new; the editor deletes itself in Finish.
    OpenElementEditorOver(*new EditDependencyDlg(dependency, add, kind), this);
}

void DependencyListDlg::DeleteDependencies()
{
    // The list is known to exist because OnCommand checked it. One confirmation covers every
    // selected dependency.
    CTaskList* list = TaskListDialog->TaskList();
    if (!MessageBoxConfirm("Are you sure you want to delete this dependency?"))
        return;
    // The selection is gathered once, before anything is erased. Each erase destroys that
    // dependency, and the inner loop stops at once, so it never steps from an erased iterator.
    for (CDependency* d : SelectedDependencies())
        for (auto it = list->dependencies.begin(); it != list->dependencies.end(); ++it)
            if (it->get() == d) {
                list->dependencies.erase(it);
                break;
            }
    // The tree is rebuilt because the erased dependencies' lines would otherwise remain.
    FillTree();
    TaskListDlg::MarkModified();
}

void DependencyListDlg::MakeAlwaysActive()
{
    // With no linked tasks left, each selected dependency applies during all tasks.
    for (CDependency* d : SelectedDependencies())
        d->linkedTasks.clear();
    TaskListDialog->tree.RedrawWindow();
    HighlightLinkedTasks();
    TaskListDlg::MarkModified();
}

void DependencyListDlg::ShowSubTaskList()
{
    // Acts on the caret line only. Without a child list it does nothing, which matches the menu
    // entry being disabled.
    CDependency* d = DependencyOf(tree.TreeCtrl::GetSelectedItem());
    if (!d || !d->childList)
        return;
    // The child list takes the dependency's description as its name before it is shown.
    d->childList->name = d->Describe();
    // The current list is pushed onto the back stack before the switch, so the Task List can
    // return to it.
    TaskListDialog->backStack.push_back(TaskListDialog->TaskList());
    TaskListDialog->SetTaskList(d->childList.get());
}

// ---------------------------------------------------------------- Edit Dependency

EditDependencyDlg::EditDependencyDlg(CDependency* dependency, bool add, int32_t kind)
    : Dialog(IDD, "Edit Dependency", 460, 330), dependency_(dependency), add_(add), kind_(kind)
{
    // Each group's check box sits at the same origin as its group frame, whose caption starts with
    // spaces so the box fills the gap; for example, the action box and its group both start at (8,
    // 8).
    AddControl(ControlKind::CheckBox, IDC_ACTION_ON, "", 8, 8, 16, 20);
    AddControl(ControlKind::Static, IDC_ACTION_GROUP, "      Action Code", 8, 8, 200, 140);
    AddControl(ControlKind::Static, IDC_CODE_LABEL, "Code:", 16, 32, 50, 20);
    Control& codes = AddControl(ControlKind::ComboBox, IDC_CODE, "", 66, 32, 136, 20);
    for (const char* name : kActionCodeNames)
        codes.list.emplace_back(name);
    AddControl(ControlKind::Static, IDC_ITEM_LABEL, "Inventory Item:", 16, 56, 186, 20);
    AddControl(ControlKind::ComboBox, IDC_ITEM, "", 16, 78, 186, 20);
    AddControl(ControlKind::Button, IDC_PICK_ME, "Pick Me", 16, 102, 70, 22);
    AddControl(ControlKind::Button, IDC_PICK_RECEIVER, "Pick Receiver", 92, 102, 110, 22);
    AddControl(ControlKind::Static, IDC_DESCRIPTION, "Tool -> Door", 16, 126, 186, 20);

    AddControl(ControlKind::CheckBox, IDC_TIMER_ON, "", 214, 8, 16, 20);
    AddControl(ControlKind::Static, IDC_TIMER_GROUP, "      Timer", 214, 8, 238, 110);
    AddControl(ControlKind::Static, kTimerLabels[0], "Hour:", 222, 32, 40, 20);
    AddControl(ControlKind::Edit, IDC_HOURS, "0", 262, 32, 28, 20);
    AddControl(ControlKind::Static, kTimerLabels[1], "Min:", 296, 32, 32, 20);
    AddControl(ControlKind::Edit, IDC_MINUTES, "0", 328, 32, 28, 20);
    AddControl(ControlKind::Static, kTimerLabels[2], "Sec:", 222, 56, 40, 20);
    AddControl(ControlKind::Edit, IDC_SECONDS, "0", 262, 56, 50, 20);
    AddControl(ControlKind::Static, kTimerLabels[3], "+/- (Sec)", 222, 80, 70, 20);
    AddControl(ControlKind::Edit, IDC_DEVIATION, "0", 296, 80, 40, 20);
    AddControl(ControlKind::CheckBox, IDC_REOCCURRING, "Reoccurring", 340, 80, 110, 20);

    AddControl(ControlKind::CheckBox, IDC_STATES_ON, "", 214, 124, 16, 20);
    AddControl(ControlKind::Static, IDC_STATES_GROUP, "      States", 214, 124, 238, 96);
    // Three-state boxes in two columns 94 apart and rows 22 apart; box 5 lands at x 316, y 192.
    // The indeterminate state means the state is not tested.
    for (int i = 0; i < kStateBoxes; ++i)
        AddControl(ControlKind::CheckBox, IDC_STATE_FIRST + i, "State " + std::to_string(i + 1),
                   222 + (i % 2) * 94, 148 + (i / 2) * 22, 90, 20)
            .threeState = true;

    AddControl(ControlKind::CheckBox, IDC_FLAGS_ON, "", 8, 154, 16, 20);
    AddControl(ControlKind::Static, IDC_FLAGS_GROUP, "      Flags", 8, 154, 200, 66);
    AddControl(ControlKind::Static, IDC_FLAGS_LABEL, "LocalFlags:", 16, 176, 80, 20);
    // Eight three-state boxes in one row, 23 apart, from x 16 to x 177; box i stands for bit i of
    // the local flags.
    for (int i = 0; i < kFlagBoxes; ++i)
        AddControl(ControlKind::CheckBox, IDC_FLAG_FIRST + i, "", 16 + i * 23, 198, 22, 20).threeState = true;

    AddControl(ControlKind::CheckBox, IDC_SUPPRESS, "Suppress Action Code", 8, 230, 200, 20);
    AddControl(ControlKind::Static, 21005, "Story:", 214, 230, 50, 20);
    AddControl(ControlKind::Edit, IDC_STORY, "0", 264, 230, 40, 20);
    AddControl(ControlKind::Button, platform::ui::IDOK, "OK", 110, 270, 90, 24);
    AddControl(ControlKind::Button, platform::ui::IDCANCEL, "Cancel", 214, 270, 90, 24);
}

bool EditDependencyDlg::OnInitDialog()
{
    const CDependency& d = *dependency_;
    // A bit outside flagMask shows as indeterminate, and a bit inside it shows its flagValues bit.
    // For mask 0b101 and values 0b001: box 0 is checked, box 1 is indeterminate and box 2 is
    // unchecked.
    for (int i = 0; i < kFlagBoxes; ++i) {
        const uint32_t bit = 1u << i;
        GetDlgItem(IDC_FLAG_FIRST + i)->check = !(d.flagMask & bit)    ? BST_INDETERMINATE
                                                : (d.flagValues & bit) ? BST_CHECKED
                                                                       : BST_UNCHECKED;
    }
    story = d.story;
    suppress = d.suppressAction ? 1 : 0;
    code = d.action.action;
    item = ActionCode::GetTarget(d.action);
    receiver = d.action.target;
    EditorTimeFields(d.timer, hours, minutes, seconds);
    // Tolerance is stored in milliseconds and shown in whole seconds; integer division turns 1500
    // into 1.
    deviation = d.tolerance / 1000;
    reoccurring = d.reoccurring ? 1 : 0;
    actionOn = d.useAction ? 1 : 0;
    timerOn = d.useTimer ? 1 : 0;
    statesOn = d.useStates ? 1 : 0;
    flagsOn = d.useFlags ? 1 : 0;
    const std::vector<int32_t> states = KindStates(kind_);
    for (int i = 0; i < kStateBoxes; ++i) {
        Control* box = GetDlgItem(IDC_STATE_FIRST + i);
        // Only as many boxes as the kind has states are shown. A door shows Open, Locked and
        // Broken, and boxes 3 to 5 are hidden.
        box->visible = size_t(i) < states.size();
        if (!box->visible)
            continue;
        box->text = kStateNames[states[size_t(i)]];
        const int32_t c = d.GetStateCondition(states[size_t(i)]);
        // A condition of 1 is checked and 0 is unchecked; any other value means no condition and
        // shows as indeterminate.
        box->check = c == 1 ? BST_CHECKED : c == 0 ? BST_UNCHECKED : BST_INDETERMINATE;
    }
    // With no states for this kind, the group is switched off and its check box cannot be turned
    // on.
    if (states.empty()) {
        statesOn = 0;
        EnableDlgItem(IDC_STATES_ON, false);
    }
    // Pushes the members into the controls. This must come before ApplyGroups, which reads the
    // group check boxes straight from the controls.
    UpdateData(false);
    // The inventory item list is filled enabled only when the action group is on and the code is
    // 4, 5 or 6, the same range ApplyGroups uses.
    RefillItems(*this, code, item, actionOn && code >= 4 && code <= 6);
    ApplyGroups();
    return true;
}

void EditDependencyDlg::DoDataExchange(platform::ui::DataExchange& dx)
{
    DDX_Check(dx, IDC_ACTION_ON, actionOn);
    DDX_Check(dx, IDC_TIMER_ON, timerOn);
    DDX_Check(dx, IDC_STATES_ON, statesOn);
    DDX_Check(dx, IDC_FLAGS_ON, flagsOn);
    if (Control* c = GetDlgItem(IDC_CODE)) {
        // On saving, no combo selection becomes code 0. On loading, a code outside the list clears
        // the selection and the text.
        if (dx.Saving()) {
            code = c->selection < 0 ? 0 : c->selection;
        } else {
            c->selection = code >= 0 && size_t(code) < c->list.size() ? code : -1;
            c->text = c->selection >= 0 ? c->list[size_t(c->selection)] : std::string();
        }
    }
    DDX_Text(dx, IDC_HOURS, hours);
    // When a value is out of its range, UpdateData(true) returns false and OnOK leaves the dialog
    // open.
    DDV_MinMaxInt(dx, hours, 0, 23);
    DDX_Text(dx, IDC_MINUTES, minutes);
    DDV_MinMaxInt(dx, minutes, 0, 59);
    DDX_Text(dx, IDC_SECONDS, seconds);
    DDV_MinMaxFloat(dx, seconds, 0.0f, 59.9999f);
    DDX_Text(dx, IDC_DEVIATION, deviation);
    // Kept in milliseconds in a 32-bit word: a day at most, which is all a day's timer can vary.
    DDV_MinMaxInt(dx, deviation, 0, kMostDeviationSeconds);
    DDX_Check(dx, IDC_REOCCURRING, reoccurring);
    DDX_Check(dx, IDC_SUPPRESS, suppress);
    DDX_Text(dx, IDC_STORY, story);
    DDV_MinMaxInt(dx, story, 0, 99);
}

void EditDependencyDlg::ApplyGroups()
{
    // The group flags are read from the check boxes directly rather than through UpdateData, so
    // the other fields keep their unsaved edits.
    actionOn = GetDlgItem(IDC_ACTION_ON)->check == BST_CHECKED;
    timerOn = GetDlgItem(IDC_TIMER_ON)->check == BST_CHECKED;
    statesOn = GetDlgItem(IDC_STATES_ON)->check == BST_CHECKED;
    for (int id : {int(IDC_ACTION_GROUP), IDC_DESCRIPTION, int(IDC_CODE_LABEL), IDC_CODE, IDC_PICK_ME,
                   IDC_PICK_RECEIVER})
        EnableDlgItem(id, actionOn != 0);
    const bool items = actionOn && code >= 4 && code <= 6;
    EnableDlgItem(IDC_ITEM, items);
    EnableDlgItem(IDC_ITEM_LABEL, items);
    for (int id : {int(IDC_TIMER_GROUP), int(IDC_HOURS), int(IDC_MINUTES), int(IDC_SECONDS),
                   int(IDC_DEVIATION), int(IDC_REOCCURRING)})
        EnableDlgItem(id, timerOn != 0);
    for (int id : kTimerLabels)
        EnableDlgItem(id, timerOn != 0);
    EnableDlgItem(IDC_STATES_GROUP, statesOn != 0);
    for (int i = 0; i < kStateBoxes; ++i)
        EnableDlgItem(IDC_STATE_FIRST + i, statesOn != 0);
    // Flags only narrow another condition: alone they make no dependency.
    Control* flags = GetDlgItem(IDC_FLAGS_ON);
    // When no other group is on, the flags box is disabled and unchecked, so flagsOn below becomes
    // 0.
    if (!actionOn && !timerOn && !statesOn) {
        flags->enabled = false;
        flags->check = BST_UNCHECKED;
    } else {
        flags->enabled = true;
    }
    flagsOn = flags->check == BST_CHECKED;
    EnableDlgItem(IDC_FLAGS_GROUP, flagsOn != 0);
    EnableDlgItem(IDC_FLAGS_LABEL, flagsOn != 0);
    for (int i = 0; i < kFlagBoxes; ++i)
        EnableDlgItem(IDC_FLAG_FIRST + i, flagsOn != 0);
    // The description is refreshed on every group change, so it follows the current code, receiver
    // and item.
    Describe();
}

void EditDependencyDlg::Describe()
{
    SetDlgItemText(IDC_DESCRIPTION, ActionCodeControls::Describe(code, receiver, item));
}

bool EditDependencyDlg::OnCommand(int id)
{
    switch (id) {
    case IDC_ACTION_ON:
        // Action and timer exclude each other, and states exclude the timer, while action and
        // states may both be on. Turning the action on refills the item list for the current code.
        if (GetDlgItem(IDC_ACTION_ON)->check == BST_CHECKED) {
            GetDlgItem(IDC_TIMER_ON)->check = BST_UNCHECKED;
            RefillItems(*this, code, item, code >= 4 && code <= 6);
        }
        ApplyGroups();
        return true;
    case IDC_TIMER_ON:
        if (GetDlgItem(IDC_TIMER_ON)->check == BST_CHECKED)
            GetDlgItem(IDC_ACTION_ON)->check = BST_UNCHECKED;
        ApplyGroups();
        return true;
    case IDC_STATES_ON:
        if (GetDlgItem(IDC_STATES_ON)->check == BST_CHECKED)
            GetDlgItem(IDC_TIMER_ON)->check = BST_UNCHECKED;
        ApplyGroups();
        return true;
    case IDC_FLAGS_ON:
        ApplyGroups();
        return true;
    default:
        // Other ids go to the shared action-code handler first, which may change code, item and
        // receiver; anything it does not handle goes to the base dialog.
        return ActionCodeControls::OnCommand(*this, id, code, item, receiver, actionOn != 0) ||
               Dialog::OnCommand(id);
    }
}

void EditDependencyDlg::OnOK()
{
    // Validation failures keep the dialog open with nothing written.
    if (!UpdateData(true))
        return;
    // At least one of action, timer or states is required; the flags alone are rejected.
    if (!actionOn && !timerOn && !statesOn) {
        MessageBoxInfo("No valid dependency.");
        return;
    }
    const std::vector<int32_t> states = KindStates(kind_);
    // When the states group is on, at least one visible box must be checked or unchecked;
    // all-indeterminate is rejected.
    if (statesOn) {
        bool any = false;
        for (size_t i = 0; i < states.size(); ++i)
            any = any || GetDlgItem(IDC_STATE_FIRST + int(i))->check != BST_INDETERMINATE;
        if (!any) {
            MessageBoxInfo("No state has been specified.");
            return;
        }
    }
    CDependency& d = *dependency_;
    // Mask and values are rebuilt from scratch. A checked box 2 sets bit 4 in both, an unchecked
    // one sets it only in the mask, and an indeterminate one sets it in neither.
    d.flagMask = 0;
    d.flagValues = 0;
    for (int i = 0; i < kFlagBoxes; ++i) {
        const int check = GetDlgItem(IDC_FLAG_FIRST + i)->check;
        if (check != BST_INDETERMINATE)
            d.flagMask |= 1u << i;
        if (check == BST_CHECKED)
            d.flagValues |= 1u << i;
    }
    d.story = story;
    d.suppressAction = suppress ? 1 : 0;
    d.action.action = code;
    d.action.target = receiver;
    d.action.item = ChosenItem(*this, code);
    // The slot code and the pending flag are reset on every save, whatever they held before.
    d.action.slotCode = -1;
    d.actionPending = false;
    d.timer = EditorTimeMs(hours, minutes, seconds);
    // At most 86,400 seconds gives 86,400,000 ms, which is within int32_t.
    d.tolerance = int32_t(deviation) * 1000;
    d.reoccurring = reoccurring ? 1 : 0;
    d.useAction = actionOn ? 1 : 0;
    d.useTimer = timerOn ? 1 : 0;
    d.useStates = statesOn ? 1 : 0;
    d.useFlags = flagsOn ? 1 : 0;
    // Conditions are rebuilt as well; an indeterminate box adds none.
    d.stateConditions.clear();
    for (size_t i = 0; i < states.size(); ++i) {
        const int check = GetDlgItem(IDC_STATE_FIRST + int(i))->check;
        if (check != BST_INDETERMINATE)
            d.AddStateCondition(states[i], check == BST_CHECKED);
    }
    // A new dependency passes into the list's ownership through the unique_ptr, or is deleted if
    // the Task List has no list by now. Clearing add_ keeps Cancel from deleting it a second time.
    if (add_) {
        CTaskList* list = TaskListDialog ? TaskListDialog->TaskList() : nullptr;
        if (list)
            list->AddDependency(std::unique_ptr<CDependency>(dependency_));
        else
            delete dependency_;
        add_ = false;
    }
    if (DependencyListDialog)
        DependencyListDialog->FillTree();
    TaskListDlg::MarkModified();
    // Must come last, because Finish deletes this dialog.
    Finish();
}

void EditDependencyDlg::OnCancel()
{
    // Only a new dependency is deleted. An existing one is unchanged, since fields are written
    // back only in OnOK.
    if (add_)
        delete dependency_;
    add_ = false;
    Finish();
}

// The dialog must have been created with new, as OpenEditor does. No member may be touched after
// this returns.
void EditDependencyDlg::Finish()
{
    DestroyWindow();
    delete this;
}

void EditDependencyDlg::ForgetNode(const CNode* node)
{
    // Both pointers are cleared before the window check, so they are dropped even when the window
    // is already gone.
    if (receiver == node)
        receiver = nullptr;
    if (item == node)
        item = nullptr;
    if (!IsWindow())
        return;
    const Control* items = GetDlgItem(IDC_ITEM);
    // The item list is refilled with the enabled state it already had, so forgetting a node does
    // not change which groups are active.
    RefillItems(*this, code, item, items && items->enabled);
    Describe();
}

void EditDependencyDlg::OnDestroy()
{
    // Frees the single-editor slot so another editor can open, then calls LockObjectWindows(false)
    // however the dialog was closed.
    if (OpenElementEditor == this)
        OpenElementEditor = nullptr;
    LockObjectWindows(false);
}
