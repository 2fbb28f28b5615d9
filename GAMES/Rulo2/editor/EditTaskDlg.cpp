/*
 * Holds the task editor, the parameter editors of the task list and the helpers they share.
 * EditTaskDlg edits one task's type, flags and optional start time through data exchange, and the
 * caller reads the results through GetTaskType and StartTime. OpenParameterDialog picks a dialog
 * by parameter type. Number, time, text and inventory-item dialogs run modally on the stack. Pick,
 * position, action-code and camera dialogs are created with new, opened over the task list as the
 * single OpenElementEditor, and free themselves in Finish. While such an editor is open,
 * LockObjectWindows disables the task list, dependency list and object properties windows, and the
 * forget functions let world changes cancel it or clear its node pointers; each parameter dialog
 * writes its fields into the parameter in Store, called from CParameterDlg::OnOK after validation.
 */
#include "GAMES/Rulo2/editor/EditTaskDlg.h"

#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/CameraViews.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/CTaskList.h"
#include "GAMES/Rulo2/behaviour/CTaskParam.h"
#include "GAMES/Rulo2/behaviour/TaskTypeTable.h"
#include "GAMES/Rulo2/editor/EditorCurrent.h"
#include "GAMES/Rulo2/editor/EditorEditing.h"
#include "GAMES/Rulo2/editor/EditorGlobals.h"
#include "GAMES/Rulo2/editor/TaskListDlg.h"
#include "GAMES/Rulo2/interface/CTextTree.h"
#include "GAMES/Rulo2/render/RenderGlobals.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldWalkers.h"

#include <algorithm>
#include <cmath>

using platform::ui::BST_CHECKED;
using platform::ui::Control;
using platform::ui::ControlKind;
using platform::ui::DataExchange;
using platform::ui::Dialog;

// Indexed by action code; the action-code dialog lists only the first seven, so DialogEvent is not
// among its choices.
const char* const kActionCodeNames[8] = {"Hand",    "Mund",      "Auge",     "Telefonieren",
                                         "Knacken", "Verkaufen", "Benutzen", "DialogEvent"};

// The one open modeless parameter editor, or null; OpenParameterDialog opens nothing while it is
// set.
Dialog* OpenElementEditor = nullptr;

namespace {
// The logic whose task lists the open element editor edits.
const CObjectLogic* s_elementEditorLogic = nullptr;

// What Pick Object and Pick Receiver take: a placed object, whether it has data of its own or
// goes by its definition's (the game gives it logic of its own as it starts).
bool IsPickableObject(const CWorldObject* node)
{
    // Needs a node of object kind that has a definition; null fails.
    return node && node->objectKind == CWorldObject::KIND_OBJECT && node->Definition();
}
} // namespace

int32_t EditorTimeMs(int hours, int minutes, float seconds)
{
    // Pinned to single precision: the product of 0.7f and 1000 rounds to 700.
    const float product = seconds * 1000.0f;
    // Whole milliseconds, truncated: 1 h 2 min 3.5 s gives (60 + 2) * 60000 + 3500 = 3723500.
    return (hours * 60 + minutes) * 60000 + int32_t(product);
}

void EditorTimeFields(int32_t ms, int& hours, int& minutes, float& seconds)
{
    // Inverse of EditorTimeMs to hundredths of a second: 3723500 gives hours 1, minutes 62 % 60 =
    // 2 and seconds 3 + 50 / 100 = 3.5; the last digit of the milliseconds is dropped.
    hours = ms / 3600000;
    minutes = (ms / 60000) % 60;
    seconds = float((ms / 1000) % 60) + float((ms / 10) % 100) / 100.0f;
}

std::vector<CObjectNode*> ActionCodeItems(int32_t code)
{
    std::vector<CObjectNode*> items;
    // Codes 4, 5 and 6 name the tool, loot and item kinds; every other code has no item list.
    const int32_t kind = code == 4 ? KIND_TOOL : code == 5 ? KIND_LOOT : code == 6 ? KIND_ITEM : -1;
    if (kind < 0)
        return items;
    // Walks the definitions in object-list order, so list positions match between calls while the
    // list is unchanged.
    for (CObjectNode* d = ObjectList; d; d = d->NextDefinition())
        if (d->objectLogic && d->objectLogic->Kind() == kind)
            items.push_back(d);
    return items;
}

void OpenElementEditorOver(Dialog& dialog, const Dialog* over)
{
    // Recorded so that ElementEditorForgetTaskLists can tell whether the logic being dropped is
    // the one this editor works on.
    OpenElementEditor = &dialog;
    s_elementEditorLogic = ObjectPropertiesDialog ? ObjectPropertiesDialog->Logic() : nullptr;
    dialog.Create(over ? over->Owner() : nullptr);
    if (over) {
        const platform::RECT o = over->GetWindowRect(), r = dialog.GetWindowRect();
        const int w = r.right - r.left, h = r.bottom - r.top;
        // Centred over the window it opens from.
        int x = o.left + (o.right - o.left - w) / 2, y = o.top + (o.bottom - o.top - h) / 2;
        // Centred over a window at the main window's edge, its far side would lie outside
        // (fields cut off): it stays within the main window where it fits.
        platform::RECT main{0, 0, 0, 0};
        if (over->Owner() && over->Owner()->GetClientRect(main)) {
            // A 400-wide dialog over a 300-wide window at x = 0 would start at -50 and is pushed
            // to 0; the top stays below the menu bar.
            x = std::max(0, std::min(x, int(main.right) - w));
            y = std::max(platform::ui::MenuBarHeight(), std::min(y, int(main.bottom) - h));
        }
        dialog.SetWindowPos(x, y, 0, 0, platform::ui::SWP_NOSIZE | platform::ui::SWP_NOZORDER);
    }
    // Shown without taking activation, then the other windows are locked.
    dialog.ShowWindow(platform::SW_SHOWNA);
    LockObjectWindows(true);
}

void LockObjectWindows(bool open)
{
    // Sets the shared lock flag and disables, or re-enables, each of the three windows that
    // exists.
    ObjectPropertiesLock = open;
    if (!open)
        s_elementEditorLogic = nullptr;
    for (Dialog* w : {static_cast<Dialog*>(TaskListDialog), static_cast<Dialog*>(DependencyListDialog),
                      static_cast<Dialog*>(ObjectPropertiesDialog)})
        if (w)
            w->EnableWindow(!open);
}

void ElementEditorForgetTaskLists(const CObjectLogic* logic)
{
    // Cancels the editor only when the logic going away is the one recorded at opening; a null
    // logic cancels nothing.
    if (OpenElementEditor && logic && logic == s_elementEditorLogic)
        OpenElementEditor->OnCancel();
}

void ElementEditorForgetNode(const CNode* node)
{
    // Only editors that are CElementEditor hold node pointers to clear.
    if (auto* editor = dynamic_cast<CElementEditor*>(OpenElementEditor); editor && node)
        editor->ForgetNode(node);
}

namespace {

const char* NodeName(const CNode* node)
{
    const char* name = node ? node->GetName() : nullptr;
    // Never null, so it can always fill a list entry.
    return name ? name : "";
}

std::string ComboText(const Control* c)
{
    if (!c)
        return {};
    // An editable combo with no typed text falls back to its selected entry.
    if (c->text.empty() && c->selection >= 0 && size_t(c->selection) < c->list.size())
        return c->list[size_t(c->selection)];
    return c->text;
}

void SelectInList(Control& c, int index)
{
    // An index outside the list clears both the selection and the text.
    c.selection = index >= 0 && size_t(index) < c.list.size() ? index : -1;
    c.text = c.selection >= 0 ? c.list[size_t(c.selection)] : std::string();
}

} // namespace

// ---------------------------------------------------------------- Edit Task

EditTaskDlg::EditTaskDlg(CTaskItem* task, CTaskItem* predecessor, const CTaskList* list, int32_t kind)
    : Dialog(IDD, "Edit Task", 280, 200), task_(task), predecessor_(predecessor), list_(list), kind_(kind)
{
    AddControl(ControlKind::Static, 20001, "Tactic:", 8, 8, 60, 20);
    AddControl(ControlKind::ComboBox, IDC_TACTIC, "", 70, 8, 200, 20);
    AddControl(ControlKind::CheckBox, IDC_START_TIME, "", 8, 40, 16, 20);
    AddControl(ControlKind::Static, IDC_START_GROUP, "      Start Time", 8, 40, 244, 60);
    AddControl(ControlKind::Static, IDC_LABEL_HOURS, "Hour:", 16, 66, 40, 20);
    AddControl(ControlKind::Edit, IDC_HOURS, "0", 56, 66, 30, 20);
    AddControl(ControlKind::Static, IDC_LABEL_MINUTES, "Min:", 92, 66, 36, 20);
    AddControl(ControlKind::Edit, IDC_MINUTES, "0", 128, 66, 30, 20);
    AddControl(ControlKind::Static, IDC_LABEL_SECONDS, "Sec:", 164, 66, 36, 20);
    AddControl(ControlKind::Edit, IDC_SECONDS, "0", 200, 66, 50, 20);
    AddControl(ControlKind::CheckBox, IDC_CRITICAL, "Critical", 8, 108, 100, 20);
    AddControl(ControlKind::CheckBox, IDC_DEFAULT, "Default", 120, 108, 100, 20);
    AddControl(ControlKind::Button, platform::ui::IDOK, "OK", 60, 140, 80, 24);
    AddControl(ControlKind::Button, platform::ui::IDCANCEL, "Cancel", 150, 140, 80, 24);
}

bool EditTaskDlg::OnInitDialog()
{
    // Type-table rows this kind may use; the combo lists them in this order, so tacticIndex
    // indexes offered.
    offered = EditorTaskTypes(kind_);
    Control* tactic = GetDlgItem(IDC_TACTIC);
    tactic->list.clear();
    // The index set next counts offered rows below the task's type: with offered rows 2, 5, 9 a
    // type 5 gives 1 and a type 6 gives 2 (row 9), while a type past every row gives 3, which
    // GetTaskType reads as 0.
    for (int32_t row : offered)
        tactic->list.emplace_back(TaskTypeTable[row].name);
    // A type that is not offered selects the next offered one.
    tacticIndex = int(std::count_if(offered.begin(), offered.end(),
                                    [this](int32_t row) { return task_ && row < task_->taskType; }));
    // Check fields are ints (1 or 0) for the exchange; without a task all stay unchecked.
    critical = task_ && task_->critical ? 1 : 0;
    isDefault = task_ && task_->isDefault ? 1 : 0;
    // A negative start time means untimed.
    startTimeOn = task_ && task_->startTime >= 0 ? 1 : 0;
    if (startTimeOn)
        EditorTimeFields(task_->startTime, hours, minutes, seconds);
    // Writes the fields to the controls before ToggleStartTime reads the checkbox back.
    UpdateData(false);
    ToggleStartTime();
    return true;
}

void EditTaskDlg::DoDataExchange(DataExchange& dx)
{
    // The time ranges are checked on every exchange, whether or not the start-time box is on.
    DDX_Check(dx, IDC_CRITICAL, critical);
    DDX_Check(dx, IDC_DEFAULT, isDefault);
    DDX_Text(dx, IDC_HOURS, hours);
    DDV_MinMaxInt(dx, hours, 0, 23);
    DDX_Text(dx, IDC_MINUTES, minutes);
    DDV_MinMaxInt(dx, minutes, 0, 59);
    if (Control* tactic = GetDlgItem(IDC_TACTIC)) {
        // On save the combo's selection becomes tacticIndex; on load the index selects the entry
        // and its text.
        if (dx.Saving())
            tacticIndex = tactic->selection;
        else
            SelectInList(*tactic, tacticIndex);
    }
    DDX_Check(dx, IDC_START_TIME, startTimeOn);
    DDX_Text(dx, IDC_SECONDS, seconds);
    DDV_MinMaxFloat(dx, seconds, 0.0f, 59.9999f);
}

bool EditTaskDlg::OnCommand(int id)
{
    if (id == IDC_START_TIME) {
        ToggleStartTime();
        return true;
    }
    return Dialog::OnCommand(id);
}

void EditTaskDlg::ToggleStartTime()
{
    // Reads the checkbox control itself, so it works both after UpdateData(false) and on a click
    // before any save.
    startTimeOn = GetDlgItem(IDC_START_TIME)->check == BST_CHECKED ? 1 : 0;
    for (int id : {IDC_START_GROUP, IDC_LABEL_HOURS, IDC_LABEL_MINUTES, IDC_LABEL_SECONDS, IDC_HOURS,
                   IDC_MINUTES, IDC_SECONDS})
        EnableDlgItem(id, startTimeOn != 0);
    // A timed task, or a dialog without a list, needs no prefill.
    if (startTimeOn || !list_)
        return;
    // The time the untimed task follows: the first timed task before it.
    for (const CTaskItem* t = predecessor_; t; t = list_->PreviousTask(t)) {
        if (t->startTime < 0)
            continue;
        int h = 0, m = 0;
        float s = 0;
        EditorTimeFields(t->startTime, h, m, s);
        // Only the fields are filled; startTimeOn stays 0, so StartTime still gives -1 unless the
        // box is checked.
        SetDlgItemText(IDC_HOURS, std::to_string(h));
        SetDlgItemText(IDC_MINUTES, std::to_string(m));
        char text[32];
        // %g shows 3.5 as 3.5 and 3 as 3.
        std::snprintf(text, sizeof text, "%g", double(s));
        SetDlgItemText(IDC_SECONDS, text);
        break;
    }
}

int32_t EditTaskDlg::GetTaskType() const
{
    // An out-of-range or -1 index gives type row 0.
    return tacticIndex >= 0 && size_t(tacticIndex) < offered.size() ? offered[size_t(tacticIndex)] : 0;
}

int32_t EditTaskDlg::StartTime() const
{
    // -1 marks an untimed task.
    return startTimeOn ? EditorTimeMs(hours, minutes, seconds) : -1;
}

// ---------------------------------------------------------------- parameter dialogs

CParameterDlg::CParameterDlg(int resourceId, CTaskParam* parameter, std::string label, bool modeless,
                             int width, int height)
    : Dialog(resourceId, "Parameter", width, height), parameter_(parameter), label_(std::move(label)),
      modeless_(modeless)
{
}

void CParameterDlg::OnOK()
{
    // A failed validation keeps the dialog open without storing.
    if (!UpdateData(true))
        return;
    Store();
    // The task list's tree item is relabelled with the new value, using the label given at opening
    // when it is not empty.
    if (TaskListDialog && parameter_->treeItem)
        TaskListDialog->tree.TreeCtrl::SetItemText(
            parameter_->treeItem, parameter_->Print(label_.empty() ? nullptr : label_.c_str()));
    TaskListDlg::MarkModified();
    // Finish frees this object, so nothing may follow it.
    if (modeless_)
        Finish();
    else
        EndDialog(platform::ui::IDOK);
}

void CParameterDlg::OnCancel()
{
    if (modeless_)
        Finish();
    else
        EndDialog(platform::ui::IDCANCEL);
}

void CParameterDlg::Finish()
{
    // Modeless editors are created with new in OpenParameterDialog and free themselves here once
    // the window is gone; nothing may touch this object afterwards.
    DestroyWindow();
    delete this;
}

void CParameterDlg::OnDestroy()
{
    // Modal dialogs get their lock from RunModal instead.
    if (!modeless_)
        return;
    if (OpenElementEditor == this)
        OpenElementEditor = nullptr;
    LockObjectWindows(false);
}

namespace {

using namespace ActionCodeControls;

// Radius, Flag and Number: one edit.
class CNumberParamDlg : public CParameterDlg
{
public:
    CNumberParamDlg(int resourceId, int editId, const char* caption, CTaskParam* p, std::string label)
        : CParameterDlg(resourceId, p, std::move(label), false, 220, 100), editId_(editId)
    {
        AddControl(ControlKind::Static, 20001, caption, 8, 8, 70, 20);
        AddControl(ControlKind::Edit, editId, "", 80, 8, 130, 20);
        AddControl(ControlKind::Button, platform::ui::IDOK, "OK", 20, 40, 80, 24);
        AddControl(ControlKind::Button, platform::ui::IDCANCEL, "Cancel", 110, 40, 80, 24);
        // Radius parameters keep a float; Flag and Number keep an int.
        if (p->typeId == PARAM_RADIUS)
            radius = static_cast<CRadiusParam*>(p)->value;
        else
            number = static_cast<CIntParam*>(p)->value;
    }
    bool OnInitDialog() override
    {
        UpdateData(false);
        return true;
    }
    void DoDataExchange(DataExchange& dx) override
    {
        if (Parameter()->typeId == PARAM_RADIUS) {
            DDX_Text(dx, editId_, radius);
            return;
        }
        DDX_Text(dx, editId_, number);
        // A flag is an index from 0 to 7.
        if (Parameter()->typeId == PARAM_FLAG)
            DDV_MinMaxInt(dx, number, 0, 7);
    }

protected:
    void Store() override
    {
        if (Parameter()->typeId == PARAM_RADIUS)
            static_cast<CRadiusParam*>(Parameter())->value = radius;
        else
            static_cast<CIntParam*>(Parameter())->value = number;
    }

private:
    int editId_;
    float radius = 0;
    int number = 0;
};

class CTimeParamDlg : public CParameterDlg
{
public:
    CTimeParamDlg(CTaskParam* p, std::string label) : CParameterDlg(363, p, std::move(label), false, 240, 100)
    {
        AddControl(ControlKind::Static, 20001, "Hour:", 8, 8, 40, 20);
        AddControl(ControlKind::Edit, 1117, "", 48, 8, 30, 20);
        AddControl(ControlKind::Static, 20002, "Min:", 84, 8, 34, 20);
        AddControl(ControlKind::Edit, 1118, "", 118, 8, 30, 20);
        AddControl(ControlKind::Static, 20003, "Sec:", 154, 8, 34, 20);
        AddControl(ControlKind::Edit, 1119, "", 188, 8, 44, 20);
        AddControl(ControlKind::Button, platform::ui::IDOK, "OK", 30, 40, 80, 24);
        AddControl(ControlKind::Button, platform::ui::IDCANCEL, "Cancel", 120, 40, 80, 24);
        // The parameter's milliseconds are split into the three fields, e.g. 90000 ms gives 0 h, 1
        // min, 30 s.
        EditorTimeFields(static_cast<CIntParam*>(p)->value, hours, minutes, seconds);
    }
    bool OnInitDialog() override
    {
        UpdateData(false);
        return true;
    }
    void DoDataExchange(DataExchange& dx) override
    {
        DDX_Text(dx, 1117, hours);
        DDV_MinMaxInt(dx, hours, 0, 23);
        DDX_Text(dx, 1118, minutes);
        DDV_MinMaxInt(dx, minutes, 0, 59);
        DDX_Text(dx, 1119, seconds);
        DDV_MinMaxFloat(dx, seconds, 0.0f, 59.9999f);
    }

protected:
    void Store() override
    {
        // Recombined into whole milliseconds.
        static_cast<CIntParam*>(Parameter())->value = EditorTimeMs(hours, minutes, seconds);
    }

private:
    int hours = 0, minutes = 0;
    float seconds = 0;
};

// ActionName, SoundId and TextId: an editable list whose text is stored.
class CTextParamDlg : public CParameterDlg
{
public:
    CTextParamDlg(int resourceId, int comboId, const char* caption, CTaskParam* p, std::string label)
        : CParameterDlg(resourceId, p, std::move(label), false, 260, 100), comboId_(comboId)
    {
        AddControl(ControlKind::Static, 20001, caption, 8, 8, 80, 20);
        AddControl(ControlKind::ComboBox, comboId, "", 90, 8, 160, 20);
        AddControl(ControlKind::Button, platform::ui::IDOK, "OK", 40, 40, 80, 24);
        AddControl(ControlKind::Button, platform::ui::IDCANCEL, "Cancel", 130, 40, 80, 24);
    }
    bool OnInitDialog() override
    {
        Control* c = GetDlgItem(comboId_);
        switch (Parameter()->typeId) {
        case PARAM_ACTIONNAME: {
            const CObjectNode* model = ObjectPropertiesDialog ? ObjectPropertiesDialog->Model() : nullptr;
            // Action names are the state names of the model in the object properties window; there
            // are none without one.
            for (const CObjectState* s = model ? model->firstState : nullptr; s; s = s->next)
                c->list.emplace_back(s->GetName() ? s->GetName() : "");
            break;
        }
        case PARAM_SOUNDID:
            c->list = SoundNames;
            break;
        case PARAM_TEXTID: {
            sList<sStringPair> entries;
            // Text ids are the dictionary's keys in its dump order.
            TextTree.Dump(entries);
            for (const sStringPair& e : entries)
                c->list.emplace_back(e.key.c_str() ? e.key.c_str() : "");
            break;
        }
        default:
            break;
        }
        // The list is sorted, as the control keeps it.
        if (Parameter()->typeId != PARAM_TEXTID)
            std::sort(c->list.begin(), c->list.end());
        // The stored text is shown as it is, so it need not be in the list.
        c->text = static_cast<CTextParam*>(Parameter())->text;
        return true;
    }

protected:
    // Stores the typed text, or the selected entry when nothing is typed.
    void Store() override { static_cast<CTextParam*>(Parameter())->text = ComboText(GetDlgItem(comboId_)); }

private:
    int comboId_;
};

// The items of kinds 0 to 2 in object-list order.
std::vector<CObjectNode*> InventoryItems()
{
    std::vector<CObjectNode*> items;
    for (CObjectNode* d = ObjectList; d; d = d->NextDefinition()) {
        const int32_t kind = d->objectLogic ? d->objectLogic->Kind() : -1;
        // The kind range KIND_ITEM to KIND_TOOL, inclusive.
        if (kind >= KIND_ITEM && kind <= KIND_TOOL)
            items.push_back(d);
    }
    return items;
}

class CInvItemParamDlg : public CParameterDlg
{
public:
    CInvItemParamDlg(CTaskParam* p, std::string label)
        : CParameterDlg(364, p, std::move(label), false, 260, 100)
    {
        AddControl(ControlKind::Static, 20001, "Inventory Item:", 8, 8, 100, 20);
        AddControl(ControlKind::ComboBox, IDC_ITEM, "", 110, 8, 140, 20);
        AddControl(ControlKind::Button, platform::ui::IDOK, "OK", 40, 40, 80, 24);
        AddControl(ControlKind::Button, platform::ui::IDCANCEL, "Cancel", 130, 40, 80, 24);
    }
    bool OnInitDialog() override
    {
        items = InventoryItems();
        Control* c = GetDlgItem(IDC_ITEM);
        int selected = -1;
        for (size_t i = 0; i < items.size(); ++i) {
            c->list.emplace_back(NodeName(items[i]));
            // The current item is found by pointer; a missing one leaves no selection.
            if (items[i] == static_cast<CInvItemParam*>(Parameter())->item)
                selected = int(i);
        }
        SelectInList(*c, selected);
        return true;
    }

protected:
    void Store() override
    {
        // The list and items share indices, so the selection maps straight back; no selection
        // stores null.
        const int i = GetDlgItem(IDC_ITEM)->selection;
        static_cast<CInvItemParam*>(Parameter())
            ->Set(i >= 0 && size_t(i) < items.size() ? items[size_t(i)] : nullptr);
    }

private:
    std::vector<CObjectNode*> items;
};

// Object and Laufflaeche: a node picked in the view.
class CPickParamDlg : public CParameterDlg
{
public:
    // Object parameters use resource 360 and walking-surface parameters 367, each with its own
    // pick button id below.
    CPickParamDlg(CTaskParam* p, std::string label)
        : CParameterDlg(p->typeId == PARAM_OBJECT ? 360 : 367, p, std::move(label), true, 200, 100)
    {
        const bool object = p->typeId == PARAM_OBJECT;
        AddControl(ControlKind::Button, object ? 1163 : 1167, object ? "Pick Object" : "Pick Laufflaeche", 8,
                   8, 180, 24);
        AddControl(ControlKind::Button, platform::ui::IDOK, "OK", 8, 40, 86, 24);
        AddControl(ControlKind::Button, platform::ui::IDCANCEL, "Cancel", 102, 40, 86, 24);
        value = static_cast<CObjectRefParam*>(p)->object;
    }
    bool OnInitDialog() override
    {
        if (WorldRoot) {
            // Shows the current value as the only selection in the view.
            WorldWalk::ClearSelection(WorldRoot);
            if (value)
                value->selected = 1;
        }
        return true;
    }
    bool OnCommand(int id) override
    {
        if (id != 1163 && id != 1167)
            return CParameterDlg::OnCommand(id);
        // Takes whatever is selected in the world at the moment of the click.
        CWorldObject* picked = WorldRoot ? WorldWalk::FindSelected(WorldRoot) : nullptr;
        // A walking surface: a placed model that has a ground map.
        const bool fits =
            id == 1163 ? IsPickableObject(picked)
                       : picked && picked->objectKind == CWorldObject::KIND_MODEL && picked->HasGroundMap();
        if (fits)
            value = picked;
        else
            // OK would keep the old value: the designer hears why the pick took nothing.
            MessageBoxWarning(id == 1163 ? "Pick Object takes a placed object: select one in the view or "
                                           "the World Tree first. The parameter keeps its object."
                                         : "Pick Laufflaeche takes a placed model with a walking surface: "
                                           "select one in the view or the World Tree first. The "
                                           "parameter keeps its surface.");
        return true;
    }
    CWorldObject* Value() const { return value; }
    void ForgetNode(const CNode* node) override
    {
        // Cleared when that node goes, so Store writes null rather than the removed node.
        if (value == node)
            value = nullptr;
    }

protected:
    void Store() override { static_cast<CObjectRefParam*>(Parameter())->Set(value); }

private:
    CWorldObject* value = nullptr;
};

class CPositionParamDlg : public CParameterDlg
{
public:
    CPositionParamDlg(CTaskParam* p, std::string label)
        : CParameterDlg(368, p, std::move(label), true, 200, 100)
    {
        AddControl(ControlKind::Static, 20001, "Position the Locator", 8, 8, 180, 20);
        AddControl(ControlKind::Button, platform::ui::IDOK, "OK", 8, 40, 86, 24);
        AddControl(ControlKind::Button, platform::ui::IDCANCEL, "Cancel", 102, 40, 86, 24);
    }
    bool OnInitDialog() override
    {
        // Nothing stays selected while the locator is placed.
        if (WorldRoot)
            WorldWalk::ClearSelection(WorldRoot);
        const auto* p = static_cast<CPositionParam*>(Parameter());
        // The locator starts at the stored position.
        ViewLocator.position = CVector(p->x, p->y, p->z);
        ViewLocator.visible = true;
        // A left drag in a world view moves the locator in the view's plane.
        EditorDraggedPoint = &ViewLocator.position;
        EditorPointSkip = false;
        return true;
    }
    void OnDestroy() override
    {
        ViewLocator.visible = false;
        // Detaches the drag only if it still names this locator, then lets the base unlock the
        // windows.
        if (EditorDraggedPoint == &ViewLocator.position)
            EditorDraggedPoint = nullptr;
        CParameterDlg::OnDestroy();
    }

protected:
    void Store() override
    {
        auto* p = static_cast<CPositionParam*>(Parameter());
        p->x = ViewLocator.position.x;
        p->y = ViewLocator.position.y;
        p->z = ViewLocator.position.z;
    }
};

class CActionCodeParamDlg : public CParameterDlg
{
public:
    CActionCodeParamDlg(CTaskParam* p, std::string label)
        : CParameterDlg(365, p, std::move(label), true, 280, 170)
    {
        AddControl(ControlKind::Static, 20001, "Code:", 8, 8, 60, 20);
        Control& code = AddControl(ControlKind::ComboBox, IDC_CODE, "", 70, 8, 200, 20);
        // Seven codes, 0 to 6.
        for (int i = 0; i < 7; ++i)
            code.list.emplace_back(kActionCodeNames[i]);
        AddControl(ControlKind::Static, IDC_ITEM_LABEL, "Inventory Item:", 8, 34, 100, 20);
        AddControl(ControlKind::ComboBox, IDC_ITEM, "", 110, 34, 160, 20);
        AddControl(ControlKind::Button, IDC_PICK_ME, "Pick Me", 8, 60, 126, 24);
        AddControl(ControlKind::Button, IDC_PICK_RECEIVER, "Pick Receiver", 144, 60, 126, 24);
        AddControl(ControlKind::Static, IDC_DESCRIPTION, "Tool -> Door", 8, 92, 262, 20);
        AddControl(ControlKind::Button, platform::ui::IDOK, "OK", 50, 124, 80, 24);
        AddControl(ControlKind::Button, platform::ui::IDCANCEL, "Cancel", 140, 124, 80, 24);
    }
    bool OnInitDialog() override
    {
        // Edits a copy of the action record; the parameter changes only in Store.
        record = static_cast<CActionParam*>(Parameter())->action;
        code_ = record.action;
        // The item comes from ActionCode::GetTarget and the receiver from the record's target.
        item = ActionCode::GetTarget(record);
        receiver = record.target;
        // Selects the stored code; an out-of-range code leaves no selection.
        SelectInList(*GetDlgItem(IDC_CODE), code_);
        Refill();
        return true;
    }
    bool OnCommand(int id) override
    {
        // The shared handlers take the code list, item list and pick buttons; other ids, OK and
        // Cancel among them, go to the base.
        return ActionCodeControls::OnCommand(*this, id, code_, item, receiver, true) ||
               CParameterDlg::OnCommand(id);
    }
    void ForgetNode(const CNode* node) override
    {
        if (item == node)
            item = nullptr;
        if (receiver == node)
            receiver = nullptr;
        // The node is also cleared from the record, so Store cannot write it back.
        for (CWorldObject** p : {&record.source, &record.target, &record.walkTarget})
            if (*p == node)
                *p = nullptr;
        if (record.item == node)
            record.item = nullptr;
        // The item list names the items by their place: filled again without the one that went.
        if (IsWindow())
            Refill();
    }

protected:
    void Store() override
    {
        // The item is read from the list when saving, so a code change that drops it stores null.
        item = ChosenItem(*this, code_);
        record.action = code_;
        record.item = item;
        // slotCode -1 and pending false are written on every save.
        record.slotCode = -1;
        record.target = receiver;
        auto* p = static_cast<CActionCodeParam*>(Parameter());
        p->action = record;
        p->pending = false;
    }

private:
    void Refill()
    {
        // Here the item list is enabled for every code from 4 up.
        RefillItems(*this, code_, item, code_ >= 4);
        Describe();
    }
    void Describe() { SetDlgItemText(IDC_DESCRIPTION, ActionCodeControls::Describe(code_, receiver, item)); }

    CActionEntry record;
    int32_t code_ = 0;
    CObjectNode* item = nullptr;
    CWorldObject* receiver = nullptr;
};

class CCameraParamDlg : public CParameterDlg
{
public:
    CCameraParamDlg(CTaskParam* p, std::string label) : CParameterDlg(552, p, std::move(label), true, 200, 80)
    {
        AddControl(ControlKind::Button, 1369, "Set Camera", 8, 8, 180, 24);
        AddControl(ControlKind::Button, platform::ui::IDOK, "OK", 8, 40, 86, 24);
        AddControl(ControlKind::Button, platform::ui::IDCANCEL, "Cancel", 102, 40, 86, 24);
    }
    bool OnInitDialog() override
    {
        const auto* p = static_cast<CCameraParam*>(Parameter());
        // Copies the stored camera into the dialog's fields.
        std::copy(p->target, p->target + 3, target);
        std::copy(p->position, p->position + 3, eye_);
        yaw = p->third[0];
        pitch = p->third[1];
        distance = p->third[2];
        bool zero = true;
        for (int i = 0; i < 3; ++i)
            zero = zero && eye_[i] == 0.0f && target[i] == 0.0f;
        // A record of zeros names no camera: the view stays where it is.
        if (!zero && CurrentView) {
            std::copy(target, target + 3, CurrentView->target);
            CurrentView->yaw = yaw;
            CurrentView->pitch = pitch;
            // A distance of 0 or less leaves the zoom as it is.
            if (distance > 0.0f)
                CurrentView->zoom = ZoomForDistance(distance);
        }
        return true;
    }
    bool OnCommand(int id) override
    {
        if (id != 1369)
            return CParameterDlg::OnCommand(id);
        if (!CurrentView)
            return true;
        // The eye the view is drawn from.
        const CCameraView& v = *CurrentView;
        std::copy(v.target, v.target + 3, target);
        // The eye position is computed by ViewEye from the view.
        const CVector eye = ViewEye(v);
        for (int i = 0; i < 3; ++i)
            eye_[i] = eye[i];
        yaw = v.yaw;
        pitch = v.pitch;
        distance = EyeDistance(v);
        return true;
    }

protected:
    void Store() override
    {
        auto* p = static_cast<CCameraParam*>(Parameter());
        // position takes the eye; third holds yaw, pitch and distance in that order.
        std::copy(eye_, eye_ + 3, p->position);
        std::copy(target, target + 3, p->target);
        p->third[0] = yaw;
        p->third[1] = pitch;
        p->third[2] = distance;
    }

private:
    float target[3] = {}, eye_[3] = {};
    float yaw = 0, pitch = 0, distance = 0;
};

template <class T>
bool RunModal(T& dialog)
{
    // Only the lock flag is set for the modal run; LockObjectWindows is not used here.
    ObjectPropertiesLock = true;
    dialog.DoModal(TaskListDialog ? TaskListDialog->Owner() : nullptr);
    ObjectPropertiesLock = false;
    // True once the dialog has run, whether it ended with OK or Cancel.
    return true;
}

bool OpenModeless(CParameterDlg* dialog)
{
    // The dialog owns itself from here; CParameterDlg::Finish frees it.
    OpenElementEditorOver(*dialog, TaskListDialog);
    return true;
}

} // namespace

bool OpenParameterDialog(CTaskParam* parameter, const char* label)
{
    // Only one element editor at a time: a second request returns false.
    if (!parameter || OpenElementEditor)
        return false;
    std::string text = label ? label : "";
    switch (parameter->typeId) {
    case PARAM_RADIUS: {
        // Resource and edit ids differ per number type; the dialog lives on the stack for the
        // modal run.
        CNumberParamDlg d(362, 1165, "Radius:", parameter, text);
        return RunModal(d);
    }
    case PARAM_FLAG: {
        CNumberParamDlg d(359, 1162, "Flag:", parameter, text);
        return RunModal(d);
    }
    case PARAM_NUMBER: {
        CNumberParamDlg d(361, 1164, "Number:", parameter, text);
        return RunModal(d);
    }
    case PARAM_TIME: {
        CTimeParamDlg d(parameter, text);
        return RunModal(d);
    }
    case PARAM_ACTIONNAME: {
        CTextParamDlg d(357, 1161, "Action Name:", parameter, text);
        return RunModal(d);
    }
    case PARAM_SOUNDID: {
        CTextParamDlg d(551, 1365, "Sound ID:", parameter, text);
        return RunModal(d);
    }
    case PARAM_TEXTID: {
        CTextParamDlg d(553, 1372, "Text ID:", parameter, text);
        return RunModal(d);
    }
    case PARAM_INVITEM: {
        CInvItemParamDlg d(parameter, text);
        return RunModal(d);
    }
    case PARAM_WALKAREA:
    case PARAM_OBJECT:
        // Object and walking-surface parameters share the pick dialog.
        return OpenModeless(new CPickParamDlg(parameter, text));
    case PARAM_POSITION:
        return OpenModeless(new CPositionParamDlg(parameter, text));
    case PARAM_ACTIONCODE:
        return OpenModeless(new CActionCodeParamDlg(parameter, text));
    case PARAM_CAMERA:
        return OpenModeless(new CCameraParamDlg(parameter, text));
    default:
        // Recorded and current action codes are the game's: nothing to edit.
        return false;
    }
}

// ---------------------------------------------------------------- action code controls

namespace ActionCodeControls {

void RefillItems(Dialog& dialog, int32_t code, const CObjectNode* item, bool enabled)
{
    // Does nothing on a dialog without the item list.
    Control* list = dialog.GetDlgItem(IDC_ITEM);
    if (!list)
        return;
    list->list.clear();
    list->selection = -1;
    list->text.clear();
    // The list is emptied even when disabled, so a disabled list holds no old choice.
    dialog.EnableDlgItem(IDC_ITEM, enabled);
    dialog.EnableDlgItem(IDC_ITEM_LABEL, enabled);
    if (!enabled)
        return;
    const std::vector<CObjectNode*> items = ActionCodeItems(code);
    int selected = -1;
    for (size_t i = 0; i < items.size(); ++i) {
        list->list.emplace_back(NodeName(items[i]));
        if (items[i] == item)
            selected = int(i);
    }
    SelectInList(*list, selected);
}

CObjectNode* ChosenItem(const Dialog& dialog, int32_t code)
{
    const Control* list = dialog.GetDlgItem(IDC_ITEM);
    // A disabled list chooses nothing, whatever it last showed.
    if (!list || !list->enabled || list->selection < 0)
        return nullptr;
    // Rebuilt from the object list in the order RefillItems used, so the selection index picks the
    // same definition.
    const std::vector<CObjectNode*> items = ActionCodeItems(code);
    return size_t(list->selection) < items.size() ? items[size_t(list->selection)] : nullptr;
}

std::string Describe(int32_t code, CWorldObject* receiver, CObjectNode* item)
{
    CActionEntry record;
    // A temporary record used only for the description text.
    record.init(code, receiver, item);
    return ActionCode::Describe(record);
}

CWorldObject* PickedObject()
{
    CWorldObject* picked = WorldRoot ? WorldWalk::FindSelected(WorldRoot) : nullptr;
    return IsPickableObject(picked) ? picked : nullptr;
}

bool OnCommand(Dialog& dialog, int id, int32_t& code, CObjectNode*& item, CWorldObject*& receiver,
               bool groupOn)
{
    switch (id) {
    case IDC_CODE:
        // No selection counts as code 0.
        code = std::max(0, dialog.GetDlgItem(IDC_CODE)->selection);
        // The item list is on only for codes 4 to 6, and only when the caller's group is on; item
        // keeps its value until the list is read again.
        RefillItems(dialog, code, item, groupOn && code >= 4 && code <= 6);
        break;
    case IDC_ITEM:
        item = ChosenItem(dialog, code);
        break;
    case IDC_PICK_ME:
        // Pick Me leaves no receiver.
        receiver = nullptr;
        break;
    case IDC_PICK_RECEIVER:
        // A selection that is not a pickable object keeps the old receiver.
        if (CWorldObject* picked = PickedObject())
            receiver = picked;
        break;
    default:
        // Not an action-code control, so the caller handles it.
        return false;
    }
    // Every handled command refreshes the description.
    dialog.SetDlgItemText(IDC_DESCRIPTION, Describe(code, receiver, item));
    return true;
}

} // namespace ActionCodeControls
