/*
 * The Properties tool window for one object logic: it shows and edits the logic's kind data, its
 * kind state (conditions) and the common fields (name, story level, three flags), with one panel
 * of controls per object kind. The kFields table ties each control id to a kind, a label, a type
 * and an accessor that finds the value in the bound data or state. The constructor lays out every
 * panel, OnInitDialog stacks them into one column and hides them, Bind prepares the logic's own
 * records, and ToControls fills the current kind's panel. Edits reach CommonChanged, FieldChanged
 * or KindChanged through OnCommand (edits only once they are left, via OnEditDone); these write
 * the value back and call MarkModified. SetObject, Forget and ForgetLogic change or drop the
 * binding.
 */
#include "GAMES/Rulo2/editor/ObjectPropertiesDlg.h"

#include "GAMES/Rulo2/behaviour/CKindData.h"
#include "GAMES/Rulo2/behaviour/CKindState.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/CTaskList.h"
#include "GAMES/Rulo2/editor/EditDialogsDlg.h"
#include "GAMES/Rulo2/editor/EditorCurrent.h"
#include "GAMES/Rulo2/editor/EditorGlobals.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

using platform::ui::ControlKind;

namespace {

// Indexed by kind number: the kind box is filled in this order, so its selection is the kind
// itself.
const char* const kPropKindNames[kObjectKinds] = {
    "Item",          "Item - Beute",  "Item - Tool",      "Immobilie",           "Character - A",
    "Character - B", "Character - C", "Durchgang - Tuer", "Durchgang - Fenster", "Car",
};
// Plain arrays: the lists are copied into their boxes when the dialog opens.
constexpr const char* kMaterials[] = {"Glas", "Wood", "Steel", "HighTech"};
// A list field's stored word is the index into its list, e.g. 2 selects "PickSafes".
constexpr const char* kCrackTypes[] = {"Undefined", "PickLocks", "PickSafes", "AlarmSystems"};

// Chooses the control a field gets and how its value is read and written.
enum class FieldType
{
    Float, // a float, or a stored word read as one
    Int,   // a stored word read as a signed number
    Short,
    Byte, // a check box
    Text,
    Material, // a list of kMaterials
    Crack,    // a list of kCrackTypes
};

// Where a field's value lives in the bound kind data and kind state.
struct SFieldRef
{
    // A raw 32-bit value of the kind data; Float fields convert it with WordAsFloat and
    // FloatAsWord.
    uint32_t* word = nullptr;
    // The other pointers point into the kind state (or the kind data's text); an accessor sets at
    // most one of them, and all stay null when the value is missing.
    float* number = nullptr;
    int16_t* shortValue = nullptr;
    uint8_t* byte = nullptr;
    std::string* text = nullptr;
};

using FieldAccess = SFieldRef (*)(CKindData* data, CKindState* state);

struct SField
{
    // The panel index, compared with kind_; id is the control id, and the label's id is kLabelBase
    // + id.
    int kind;
    int id;
    const char* label;
    FieldType type;
    FieldAccess at;
};

template <int I>
SFieldRef Value(CKindData* data, CKindState*)
{
    SFieldRef r;
    if (data && I < data->ValueCount())
        r.word = &data->Values()[I];
    return r;
}

// An empty ref when the state is not an S. Otherwise the member type picks the slot: float goes to
// number, int16_t to shortValue, and any other type to byte, which takes a uint8_t pointer.
template <class S, class M>
SFieldRef StateField(CKindState* state, M S::*member)
{
    SFieldRef r;
    auto* s = dynamic_cast<S*>(state);
    if (!s)
        return r;
    auto* p = &(s->*member);
    if constexpr (std::is_same_v<std::remove_pointer_t<decltype(p)>, float>)
        r.number = p;
    else if constexpr (std::is_same_v<std::remove_pointer_t<decltype(p)>, int16_t>)
        r.shortValue = p;
    else
        r.byte = p;
    return r;
}

// A captureless lambda, so it converts to the FieldAccess function pointer the table stores.
#define STATE(S, M) [](CKindData*, CKindState* s) { return StateField(s, &S::M); }

// Only a Character A's kind data has an occupation; for any other data the field stays empty.
SFieldRef Occupation(CKindData* data, CKindState*)
{
    SFieldRef r;
    if (auto* a = dynamic_cast<CCharacterAKindData*>(data))
        r.text = &a->occupation;
    return r;
}

// The kind panels: control, label, type and field, in the order of each kind's record.
const SField kFields[] = {
    {0, 1191, "Weight:", FieldType::Float, Value<0>},
    {1, 1193, "Weight:", FieldType::Float, Value<0>},
    {1, 1195, "Value:", FieldType::Float, Value<1>},
    {2, 1201, "Weight:", FieldType::Float, Value<0>},
    {2, 1203, "Value:", FieldType::Float, Value<1>},
    {2, 1205, "AlarmSystems:", FieldType::Float, Value<2>},
    {2, 1207, "PickLocks:", FieldType::Float, Value<3>},
    {2, 1209, "PickSafes:", FieldType::Float, Value<4>},
    {2, 1211, "Strength:", FieldType::Float, Value<5>},
    {2, 1215, "Volume:", FieldType::Int, Value<6>},
    {2, 1268, "Damaging", FieldType::Byte, Value<7>},
    {2, 1270, "Applicability Glas:", FieldType::Float, Value<8>},
    {2, 1271, "Wood:", FieldType::Float, Value<9>},
    {2, 1272, "Steel:", FieldType::Float, Value<10>},
    {2, 1277, "HighTech:", FieldType::Float, Value<11>},
    {2, 1274, "Noise Glas:", FieldType::Float, Value<12>},
    {2, 1275, "Wood:", FieldType::Float, Value<13>},
    {2, 1276, "Steel:", FieldType::Float, Value<14>},
    {2, 1278, "HighTech:", FieldType::Float, Value<15>},
    {2, 1217, "Condition:", FieldType::Float, STATE(CToolState, condition)},
    {3, 1221, "WorkingTime:", FieldType::Float, Value<0>},
    {3, 1311, "Material:", FieldType::Material, Value<1>},
    {3, 1323, "CrackType:", FieldType::Crack, Value<2>},
    {3, 1263, "Open", FieldType::Byte, STATE(CFixedState, open)},
    {3, 1200, "Active", FieldType::Byte, STATE(CFixedState, active)},
    {3, 1269, "Locked", FieldType::Byte, STATE(CFixedState, locked)},
    {4, 1225, "Speed:", FieldType::Float, Value<0>},
    {4, 1150, "Occupation:", FieldType::Text, Occupation},
    {4, 1223, "Age:", FieldType::Short, STATE(CCharacterAState, age)},
    {4, 1227, "Skillfulness:", FieldType::Float, STATE(CCharacterAState, skillfulness)},
    {4, 1229, "AlarmSystems:", FieldType::Float, STATE(CCharacterAState, alarmSystems)},
    {4, 1231, "Weight:", FieldType::Float, STATE(CCharacterAState, weight)},
    {4, 1233, "PickLocks:", FieldType::Float, STATE(CCharacterAState, pickLocks)},
    {4, 1235, "PickSafes:", FieldType::Float, STATE(CCharacterAState, pickSafes)},
    {4, 1237, "Fighting:", FieldType::Float, STATE(CCharacterAState, fighting)},
    {4, 1239, "Strength:", FieldType::Float, STATE(CCharacterAState, strength)},
    {4, 1241, "CrimeRecords:", FieldType::Float, STATE(CCharacterAState, crimeRecords)},
    {4, 1243, "Coolness:", FieldType::Float, STATE(CCharacterAState, coolness)},
    {5, 1279, "Speed:", FieldType::Float, Value<0>},
    {6, 1281, "Speed:", FieldType::Float, Value<0>},
    {7, 1247, "WorkingTime:", FieldType::Float, Value<0>},
    {7, 1313, "Material:", FieldType::Material, Value<1>},
    {7, 1325, "CrackType:", FieldType::Crack, Value<2>},
    {7, 1265, "Open", FieldType::Byte, STATE(CPassageState, open)},
    {7, 1264, "Locked", FieldType::Byte, STATE(CPassageState, locked)},
    {8, 1251, "WorkingTime:", FieldType::Float, Value<0>},
    {8, 1315, "Material:", FieldType::Material, Value<1>},
    {8, 1327, "CrackType:", FieldType::Crack, Value<2>},
    {8, 1267, "Open", FieldType::Byte, STATE(CPassageState, open)},
    {8, 1266, "Locked", FieldType::Byte, STATE(CPassageState, locked)},
    {9, 1253, "Transp.Space:", FieldType::Float, Value<0>},
    {9, 1255, "MaxSpeed:", FieldType::Float, Value<1>},
    {9, 1257, "Acceleration:", FieldType::Float, Value<2>},
    {9, 1259, "Value:", FieldType::Float, Value<3>},
    {9, 1261, "Driving:", FieldType::Float, Value<4>},
};

#undef STATE

// A linear search over the table that returns the first entry with the id; null means the id is
// not a kind field, which OnCommand relies on.
const SField* FindField(int id)
{
    for (const SField& f : kFields)
        if (f.id == id)
            return &f;
    return nullptr;
}

// Labels: ids of their own, above any control id (a field's label at the
// field's id over the base).
constexpr int kLabelBase = 20000;
// A panel's row ends clear of the scroll bar that a panel longer than the window brings, and
// keeps room for the longest list line beside its label ("AlarmSystems" under "CrackType:").
constexpr int kPanelX = 186;
// With kPanelX this puts every row between x 186 and 374.
constexpr int kRowWidth = 188;

// List fields become combo boxes whose selection is the stored index.
bool IsList(FieldType t)
{
    return t == FieldType::Material || t == FieldType::Crack;
}

// The shortest text that reads back as the value itself: a field shows what is kept, and
// leaving it after a change of one digit changes no other.
std::string PropFloatText(float v)
{
    // 64 bytes hold any "%.9g" text of a float.
    char text[64];
    // Tries 6 to 9 significant digits; 9 always reads back as the same float. Example: 1.0000001f
    // prints "1" at 6 and 7 digits, which reads back as 1, and "1.0000001" at 8, which matches.
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, double(v));
        if (std::strtof(text, nullptr) == v)
            break;
    }
    return text;
}

// The text of an edit as a number; false when it does not parse (infinities and
// NaN are no values of an object either).
bool PropParseFloat(const std::string& text, float& out)
{
    char* end = nullptr;
    const float v = std::strtof(text.c_str(), &end);
    // A non-null *end means trailing characters ("3x", "2 ") and refuses the text. An overflow
    // such as "1e50" gives an infinity and is refused by isfinite.
    if (text.empty() || (end && *end) || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

bool ParseInt(const std::string& text, long& out)
{
    char* end = nullptr;
    // Cleared first so that ERANGE can only come from this strtol call.
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || (end && *end) || errno == ERANGE)
        return false;
    out = v;
    return true;
}

// The framework's messages for a number field that does not take the text.
const char* const kNotANumber = "Please enter a number.";
const char* const kNotAnInteger = "Please enter an integer.";

// Example: (0, 100) gives "Please enter an integer between 0 and 100."
std::string RangeMessage(long low, long high)
{
    return "Please enter an integer between " + std::to_string(low) + " and " + std::to_string(high) + ".";
}

// Prices are paid in whole money: a value below 0 or beyond what the money counts is no price.
constexpr long kHighestPrice = 1000000000;

// Matched by label text, so every "Value:" row (loot, tool, car) is treated as a price; renaming a
// label changes its check.
bool IsPrice(const SField& f)
{
    return std::strcmp(f.label, "Value:") == 0;
}

// A weight or a time is no amount below nothing: a load of -3 lightened the gang's bag to
// "-560/50lbs" and a working time of -1 ended a crack before it began.
bool IsAmount(const SField& f)
{
    // Covers the Character A state's "Weight:" too, because that field has the same label.
    return std::strcmp(f.label, "Weight:") == 0 || std::strcmp(f.label, "WorkingTime:") == 0;
}

// An integer edit's value within [low, high]; otherwise the message that refuses it.
bool ParseIntIn(const std::string& text, long low, long high, long& out, std::string& refusal)
{
    // On failure the refusal holds the message; the caller shows it and restores the field.
    if (!ParseInt(text, out)) {
        refusal = kNotAnInteger;
        return false;
    }
    if (out < low || out > high) {
        refusal = RangeMessage(low, high);
        return false;
    }
    return true;
}

// The Task List starts afresh on a main task list (null: none).
void ShowMainTaskList(CTaskList* list)
{
    // Without a Task List window there is nothing to update. Clearing backStack drops the
    // navigation history of the list shown before.
    if (!TaskListDialog)
        return;
    TaskListDialog->backStack.clear();
    TaskListDialog->SetTaskList(list);
}

} // namespace

// Builds every control of every panel once; OnInitDialog then moves and hides the kind panels.
ObjectPropertiesDlg::ObjectPropertiesDlg()
    : CToolWindow(IDD, "ObjectPropertiesDlg", "Properties", false, "ShowObjectProperties",
                  &ShowObjectPropertiesFlag, kWidth, kHeight)
{
    // The longer panels (a tool's, a character's) reach below the window: they scroll.
    SetScrollable(true);
    // The type's list under its label: its longest names need the column's whole width.
    AddControl(ControlKind::Static, kLabelBase + 1, "Object Type:", 8, 8, 177, 20);
    // Filled from kPropKindNames, so selection index n is kind n.
    platform::ui::Control& kind = AddControl(ControlKind::ComboBox, IDC_KIND, "", 8, 30, 177, 20);
    for (const char* k : kPropKindNames)
        kind.list.emplace_back(k);
    AddControl(ControlKind::Static, kLabelBase + 2, "ID:", 8, 58, 80, 20);
    AddControl(ControlKind::Edit, IDC_NAME, "", 90, 58, 95, 20);
    AddControl(ControlKind::Static, kLabelBase + 3, "Story:", 8, 84, 80, 20);
    AddControl(ControlKind::Edit, IDC_STORY, "", 90, 84, 95, 20);
    AddControl(ControlKind::CheckBox, IDC_CLICKABLE, "Clickable", 8, 112, 175, 20);
    AddControl(ControlKind::CheckBox, IDC_PROCESS_VISIBLE, "Process When Visible", 8, 134, 175, 20);
    AddControl(ControlKind::CheckBox, IDC_PROCESS_ALWAYS, "Process Always", 8, 156, 175, 20);
    AddControl(ControlKind::Button, IDC_DIALOGS, "Dialogs", 8, 184, 175, 22);
    AddControl(ControlKind::Button, IDC_RESET, "Reset To Default", 8, 212, 175, 22);
    AddControl(ControlKind::Button, IDC_SHOW_TASK_LIST, "Show Main-Task-List", 8, 240, 175, 22);
    // Each kind's panel lies kPanelStep pixels right of the one before.
    int row[kObjectKinds] = {};
    // row counts the rows each kind has placed so far. Example: kind 2's "Volume:" is its seventh
    // field, so y = 8 + 22 * 6 = 140.
    for (const SField& f : kFields) {
        // Panels start side by side so none overlaps another while being built; OnInitDialog
        // subtracts the same offset again.
        const int x = kPanelX + f.kind * kPanelStep;
        const int y = 8 + 22 * row[f.kind]++;
        // A check box carries its own text, so it gets the whole row and no label control.
        if (f.type == FieldType::Byte) {
            AddControl(ControlKind::CheckBox, f.id, f.label, x, y, kRowWidth, 20);
            continue;
        }
        // The label takes 110 unless its text or the field's longest list line needs more
        // room; the field takes the rest of the row.
        std::vector<std::string> lines;
        if (f.type == FieldType::Material)
            lines.assign(std::begin(kMaterials), std::end(kMaterials));
        else if (f.type == FieldType::Crack)
            lines.assign(std::begin(kCrackTypes), std::end(kCrackTypes));
        // At least 78 wide; a list field widens to its longest line plus 30 for the drop arrow.
        int fieldWidth = 78;
        for (const std::string& line : lines)
            fieldWidth = std::max(fieldWidth, platform::ui::TextExtent(line).cx + 30);
        // For a plain edit, min(110, 188 - 2 - 78) = 108, so the label is 108 wide unless its text
        // needs more, and the edit gets 188 - 2 - 108 = 78.
        const int labelWidth =
            std::max(std::min(110, kRowWidth - 2 - fieldWidth), platform::ui::TextExtent(f.label).cx + 4);
        AddControl(ControlKind::Static, kLabelBase + f.id, f.label, x, y, labelWidth, 20);
        platform::ui::Control& c =
            AddControl(IsList(f.type) ? ControlKind::ComboBox : ControlKind::Edit, f.id, "",
                       x + labelWidth + 2, y, kRowWidth - 2 - labelWidth, 20);
        // Empty for non-list fields, so only combo boxes get lines.
        c.list = lines;
    }
}

// Moves every field and label back by kind * kPanelStep, so all panels share the column at
// kPanelX. All start hidden; ShowPanel reveals one. Bind needs the window, so the binding is
// applied only here.
bool ObjectPropertiesDlg::OnInitDialog()
{
    CToolWindow::OnInitDialog();
    for (const SField& f : kFields)
        for (int id : {f.id, kLabelBase + f.id})
            if (platform::ui::Control* c = GetDlgItem(id)) {
                c->x -= f.kind * kPanelStep;
                c->visible = false;
            }
    Bind();
    return true;
}

// Set by MarkModified and cleared by ResetToDefault; the Reset button and Bind's copying of
// defaults depend on it.
bool ObjectPropertiesDlg::Modified() const
{
    return logic_ && logic_->ownDefinition;
}

// The logic's own kind data; it can be null before Bind has created it.
CKindData* ObjectPropertiesDlg::Data() const
{
    return logic_ ? logic_->ownKindData.get() : nullptr;
}

// The object's own conditions when it has them, else shownState_, the unattached copy that Bind
// builds for display.
CKindState* ObjectPropertiesDlg::State() const
{
    if (!logic_)
        return nullptr;
    return logic_->ownConditions ? logic_->ownConditions.get() : shownState_.get();
}

// Acts only for the node or model bound here; every pointer is dropped, and Bind then clears and
// disables the window.
void ObjectPropertiesDlg::Forget(const CNode* node)
{
    if (!node || (node != node_ && node != model_))
        return;
    // The node goes with its logic: nothing of it may be touched any more.
    node_ = nullptr;
    model_ = nullptr;
    logic_ = nullptr;
    Bind();
}

// When the logic goes, the binding is dropped as in Forget. When it stays, only the Task List
// stops showing its list.
void ObjectPropertiesDlg::ForgetLogic(const CObjectLogic* logic, bool logicGoes)
{
    if (!logic || logic != logic_)
        return;
    if (logicGoes) {
        node_ = nullptr;
        model_ = nullptr;
        logic_ = nullptr;
        Bind();
    } else {
        ShowMainTaskList(nullptr);
    }
}

// Switching to another placed object releases the previous object's task lists. Without a model
// the node's definition is used; a null node and model end the binding in Bind.
void ObjectPropertiesDlg::SetObject(CObjectLogic* logic, CWorldObject* node, CObjectNode* model)
{
    if (node_ && node_->objectLogic && node_ != node)
        node_->objectLogic->ReleaseTaskLists();
    logic_ = logic;
    node_ = node;
    model_ = model ? model : (node ? node->Definition() : nullptr);
    Bind();
}

// kind_ = -1 makes ToControls and FieldChanged skip every kind field. Tree controls keep their
// text, and static texts and buttons are left untouched.
void ObjectPropertiesDlg::ClearAll()
{
    kind_ = -1;
    for (const platform::ui::Control& c : Controls()) {
        platform::ui::Control* m = GetDlgItem(c.id);
        if (!m || c.kind == ControlKind::Static || c.kind == ControlKind::Button)
            continue;
        if (c.kind == ControlKind::CheckBox)
            m->check = platform::ui::BST_UNCHECKED;
        else if (c.kind != ControlKind::Tree)
            m->text.clear();
        m->selection = -1;
    }
    ShowPanel(-1);
}

void ObjectPropertiesDlg::EnableAll(bool enable)
{
    for (const platform::ui::Control& c : Controls())
        EnableDlgItem(c.id, enable);
}

// -1 hides every panel. The Dialogs button shows only for the two character kinds that EditDialogs
// accepts.
void ObjectPropertiesDlg::ShowPanel(int kind)
{
    for (const SField& f : kFields)
        for (int id : {f.id, kLabelBase + f.id})
            if (platform::ui::Control* c = GetDlgItem(id))
                c->visible = f.kind == kind;
    if (platform::ui::Control* dialogs = GetDlgItem(IDC_DIALOGS))
        dialogs->visible = kind == KIND_CHARACTER_A || kind == KIND_CHARACTER_B;
}

// Shown only for a placed object, and enabled only when its definition has kind data to go back to
// and the object has been modified; this matches ResetToDefault's guard.
void ObjectPropertiesDlg::UpdateResetButton()
{
    platform::ui::Control* reset = GetDlgItem(IDC_RESET);
    if (!reset)
        return;
    reset->visible = node_ != nullptr;
    const bool defaults = model_ && model_->objectLogic && model_->objectLogic->ownKindData;
    reset->enabled = node_ && defaults && Modified();
}

void ObjectPropertiesDlg::Bind()
{
    // Before the window exists there is nothing to fill; OnInitDialog calls Bind again.
    if (!IsWindow())
        return;
    // With no logic, or nothing that owns it, the window is emptied and disabled and logic_ is
    // dropped.
    if (!logic_ || (!model_ && !node_)) {
        logic_ = nullptr;
        ClearAll();
        EnableAll(false);
        SetWindowText("Properties");
        ShowMainTaskList(nullptr);
        return;
    }
    EnableAll(true);
    char caption[256];
    // A placed object gives " Properties for 'Door'"; a definition alone gives "Default Properties
    // for 'Door'".
    std::snprintf(caption, sizeof caption, "%s Properties for '%s'", node_ ? "" : "Default",
                  model_ && model_->GetName() ? model_->GetName() : "");
    SetWindowText(caption);
    UpdateResetButton();
    const CObjectLogic* defaults = model_ ? model_->objectLogic : nullptr;
    // Defaults are copied only into an unmodified placed object whose definition has kind data and
    // a logic other than this one.
    const bool copyDefaults = node_ && !Modified() && defaults && defaults->ownKindData && defaults != logic_;
    // Kind data is created once. The definition's data is copied when allowed; otherwise the
    // object becomes an Item named after its model, which also happens when Create returns null
    // for the definition's kind.
    if (!logic_->ownKindData) {
        if (copyDefaults) {
            logic_->ownKindData = CKindData::Create(defaults->ownKindData->kind);
            if (logic_->ownKindData)
                logic_->ownKindData->Copy(*defaults->ownKindData);
        }
        if (!logic_->ownKindData) {
            logic_->ownKindData = CKindData::Create(KIND_ITEM);
            logic_->ownKindData->name = model_ && model_->GetName() ? model_->GetName() : "";
        }
    }
    const int32_t kind = logic_->ownKindData->kind;
    // Conditions of another kind than the data are of no use: they are replaced. Missing ones are
    // shown as the object has them (its definition's, else the kind's defaults) and become its
    // own once something is edited: looking at an object changes nothing of the saved world.
    shownState_.reset();
    if (logic_->ownConditions && logic_->ownConditions->kind != kind)
        logic_->ownConditions = CKindState::Create(kind);
    if (!logic_->ownConditions) {
        shownState_ = CKindState::Create(kind);
        if (defaults && defaults->ownConditions && defaults->ownConditions->kind == kind && shownState_)
            shownState_->CopyFrom(*defaults->ownConditions);
    }
    // Task lists are created on demand and copied from the definition under the same condition as
    // the kind data.
    if (!logic_->ownTaskList) {
        logic_->ownTaskList = std::make_unique<CTaskList>();
        if (copyDefaults && defaults->ownTaskList)
            logic_->ownTaskList->Copy(*defaults->ownTaskList);
    }
    kind_ = kind;
    // The Task List window follows the object bound here.
    ShowMainTaskList(logic_->ownTaskList.get());
    ToControls();
}

// Only the current kind's fields are written; other panels keep stale text while hidden.
void ObjectPropertiesDlg::ToControls()
{
    CKindData* data = Data();
    CKindState* state = State();
    if (!data)
        return;
    if (platform::ui::Control* k = GetDlgItem(IDC_KIND)) {
        k->selection = kind_;
        k->text = kind_ >= 0 && kind_ < kObjectKinds ? kPropKindNames[kind_] : "";
    }
    SetDlgItemText(IDC_NAME, data->name);
    SetDlgItemText(IDC_STORY, std::to_string(data->minBurglaryLevel));
    GetDlgItem(IDC_CLICKABLE)->check = data->clickable ? 1 : 0;
    GetDlgItem(IDC_PROCESS_VISIBLE)->check = data->processWhenVisible ? 1 : 0;
    GetDlgItem(IDC_PROCESS_ALWAYS)->check = data->processAlways ? 1 : 0;
    for (const SField& f : kFields) {
        if (f.kind != kind_)
            continue;
        platform::ui::Control* c = GetDlgItem(f.id);
        const SFieldRef r = f.at(data, state);
        switch (f.type) {
        case FieldType::Float:
            // A stored word comes before a state float; a field without a value shows empty.
            c->text = r.word ? PropFloatText(WordAsFloat(*r.word)) : r.number ? PropFloatText(*r.number) : "";
            break;
        case FieldType::Int:
            // The word is shown as a signed number, so 0xFFFFFFFF reads "-1".
            c->text = r.word ? std::to_string(int32_t(*r.word)) : "";
            break;
        case FieldType::Short:
            c->text = r.shortValue ? std::to_string(*r.shortValue) : "";
            break;
        case FieldType::Byte:
            // Checked when either the word or the byte is nonzero.
            c->check = (r.word && *r.word) || (r.byte && *r.byte) ? 1 : 0;
            break;
        case FieldType::Text:
            c->text = r.text ? *r.text : "";
            break;
        case FieldType::Material:
        case FieldType::Crack:
            // A stored index outside the list keeps that selection but shows no text.
            c->selection = r.word ? int32_t(*r.word) : -1;
            c->text = c->selection >= 0 && size_t(c->selection) < c->list.size()
                          ? c->list[size_t(c->selection)]
                          : "";
            break;
        }
    }
    ShowPanel(kind_);
}

ObjectPropertiesDlg::~ObjectPropertiesDlg() = default;

// The state written through State() may be shownState_. Moving it into the logic keeps that very
// object, so the value just written becomes the object's own.
void ObjectPropertiesDlg::MarkModified()
{
    // What was edited is the object's own: the conditions shown too.
    if (logic_ && !logic_->ownConditions && shownState_)
        logic_->ownConditions = std::move(shownState_);
    if (logic_)
        logic_->ownDefinition = 1;
    UpdateResetButton();
}

// With no bound logic or data, every command goes to the base window.
bool ObjectPropertiesDlg::OnCommand(int id)
{
    if (!logic_ || !Data()) {
        return CToolWindow::OnCommand(id);
    }
    switch (id) {
    case IDC_KIND:
        KindChanged();
        return true;
    case IDC_NAME:
    case IDC_STORY:
    case IDC_CLICKABLE:
    case IDC_PROCESS_VISIBLE:
    case IDC_PROCESS_ALWAYS:
        CommonChanged(id);
        return true;
    case IDC_RESET:
        ResetToDefault();
        return true;
    case IDC_SHOW_TASK_LIST:
        ShowTaskList();
        return true;
    case IDC_DIALOGS:
        EditDialogs();
        return true;
    default:
        if (FindField(id)) {
            FieldChanged(id);
            return true;
        }
        return CToolWindow::OnCommand(id);
    }
}

// Each branch returns early when nothing changed, so MarkModified runs only for real changes.
void ObjectPropertiesDlg::CommonChanged(int id)
{
    CKindData* data = Data();
    platform::ui::Control* c = GetDlgItem(id);
    switch (id) {
    case IDC_NAME:
        if (c->text.empty()) {
            // An object needs a name: the old one goes back.
            c->text = data->name;
            return;
        }
        if (c->text == data->name)
            return;
        data->name = c->text;
        break;
    case IDC_STORY: {
        long v = 0;
        std::string refusal;
        // The story level must lie in 0..100; a refused text is replaced by the stored level
        // before the message shows.
        if (!ParseIntIn(c->text, 0, 100, v, refusal)) {
            c->text = std::to_string(data->minBurglaryLevel);
            Refuse(refusal);
            return;
        }
        // The text is normalized, so "007" shows as "7".
        c->text = std::to_string(v);
        if (v == data->minBurglaryLevel)
            return;
        data->minBurglaryLevel = int32_t(v);
        break;
    }
    default: {
        // The remaining ids are the three check boxes; flag refers to the matching field of the
        // data.
        uint8_t& flag = id == IDC_CLICKABLE         ? data->clickable
                        : id == IDC_PROCESS_VISIBLE ? data->processWhenVisible
                                                    : data->processAlways;
        const uint8_t now = c->check == platform::ui::BST_CHECKED ? 1 : 0;
        if (now == flag)
            return;
        flag = now;
        break;
    }
    }
    MarkModified();
}

// Hands the message to the framework's DataExchange failure path, the same one a number field's
// own check uses.
void ObjectPropertiesDlg::Refuse(const std::string& message)
{
    platform::ui::DataExchange dx(*this, true);
    dx.Fail(message);
}

// Check boxes and lists reach OnCommand directly; this adds only edits, when they are left.
void ObjectPropertiesDlg::OnEditDone(int id)
{
    // A typed text counts once the edit is left: while it is typed it may be no number yet.
    const platform::ui::Control* c = GetDlgItem(id);
    if (c && c->kind == ControlKind::Edit)
        OnCommand(id);
}

// Ignores fields of other kinds than the bound one, and ids that have no control.
void ObjectPropertiesDlg::FieldChanged(int id)
{
    const SField* f = FindField(id);
    platform::ui::Control* c = GetDlgItem(id);
    if (!f || !c || f->kind != kind_)
        return;
    const SFieldRef r = f->at(Data(), State());
    bool changed = false;
    // A text that gives no value of the field is refused: the field keeps its value
    // and shows it again.
    auto refuse = [&](const std::string& message) {
        ToControls();
        Refuse(message);
    };
    switch (f->type) {
    case FieldType::Float: {
        float v = 0;
        if (!PropParseFloat(c->text, v))
            return refuse(kNotANumber);
        // Prices lie in 0..1000000000; NaN and infinities are already refused by PropParseFloat.
        if (IsPrice(*f) && !(v >= 0 && v <= float(kHighestPrice)))
            return refuse("Please enter a number between 0 and " + std::to_string(kHighestPrice) + ".");
        if (IsAmount(*f) && !(v >= 0))
            return refuse("Please enter a number of 0 or more.");
        // The field shows the value as it is kept and saved.
        c->text = PropFloatText(v);
        // Compared with the stored value, so leaving "1.50" over 1.5 only rewrites the text to
        // "1.5" and marks nothing.
        if (r.word && WordAsFloat(*r.word) != v) {
            *r.word = FloatAsWord(v);
            changed = true;
        } else if (r.number && *r.number != v) {
            *r.number = v;
            changed = true;
        }
        break;
    }
    case FieldType::Int:
    case FieldType::Short: {
        // Volume is a 32-bit word, Age a signed 16-bit value.
        const bool isShort = f->type == FieldType::Short;
        long v = 0;
        std::string refusal;
        // Age is limited to -32768..32767, so "40000" is refused with that range; Volume is
        // limited to the int32_t range.
        if (!ParseIntIn(c->text, isShort ? INT16_MIN : INT32_MIN, isShort ? INT16_MAX : INT32_MAX, v,
                        refusal))
            return refuse(refusal);
        c->text = std::to_string(v);
        // A negative Volume is stored as its two's-complement bits.
        if (r.word && int32_t(*r.word) != v) {
            *r.word = uint32_t(int32_t(v));
            changed = true;
        } else if (r.shortValue && *r.shortValue != v) {
            *r.shortValue = int16_t(v);
            changed = true;
        }
        break;
    }
    case FieldType::Byte: {
        const uint8_t v = c->check == platform::ui::BST_CHECKED ? 1 : 0;
        if (r.word && *r.word != v) {
            *r.word = v;
            changed = true;
        } else if (r.byte && *r.byte != v) {
            *r.byte = v;
            changed = true;
        }
        break;
    }
    case FieldType::Text:
        if (!r.text)
            return;
        // An empty text brings the old one back without a message.
        if (c->text.empty()) {
            c->text = *r.text;
            return;
        }
        if (c->text != *r.text) {
            *r.text = c->text;
            changed = true;
        }
        break;
    case FieldType::Material:
    case FieldType::Crack:
        // Selection -1 (nothing chosen) leaves the stored index alone.
        if (r.word && c->selection >= 0 && *r.word != uint32_t(c->selection)) {
            *r.word = uint32_t(c->selection);
            changed = true;
        }
        break;
    }
    if (changed)
        MarkModified();
}

// A new record of the chosen kind takes over the name, story level and flags. Its kind values and
// the new conditions start as Create makes them, and the old kind's values are lost.
void ObjectPropertiesDlg::KindChanged()
{
    const int kind = GetDlgItem(IDC_KIND)->selection;
    if (kind < 0 || kind >= kObjectKinds || kind == kind_)
        return;
    std::unique_ptr<CKindData> data = CKindData::Create(kind);
    const CKindData* old = Data();
    data->name = old->name;
    data->minBurglaryLevel = old->minBurglaryLevel;
    data->clickable = old->clickable;
    data->processWhenVisible = old->processWhenVisible;
    data->processAlways = old->processAlways;
    // The run-time view of the logic must not keep the old records.
    if (logic_->kindData == old)
        logic_->kindData = data.get();
    logic_->ownKindData = std::move(data);
    // shownState_ belonged to the old kind, so it is dropped together with the old conditions.
    logic_->ownConditions = CKindState::Create(kind);
    shownState_.reset();
    kind_ = kind;
    MarkModified();
    ToControls();
}

// Same guard as the Reset button. It clears the mark and releases the task lists, then Bind copies
// the definition's records into whichever of them the logic no longer has.
void ObjectPropertiesDlg::ResetToDefault()
{
    if (!node_ || !model_ || !model_->objectLogic || !model_->objectLogic->ownKindData)
        return;
    logic_->ownDefinition = 0;
    logic_->ReleaseTaskLists();
    Bind();
}

void ObjectPropertiesDlg::OnClose()
{
    ShowObjectTools(false);
    ShowObjectPropertiesFlag = false;
}

// Shows both the Task List and the Dependency List without activating them, each moved inside the
// main window first.
void ObjectPropertiesDlg::ShowTaskList()
{
    ShowMainTaskList(logic_->ownTaskList.get());
    ShowTaskListFlag = true;
    for (CToolWindow* list :
         {static_cast<CToolWindow*>(TaskListDialog), static_cast<CToolWindow*>(DependencyListDialog)})
        if (list) {
            list->KeepInsideMainWindow();
            list->ShowWindow(platform::SW_SHOWNA);
        }
}

// The entries are edited as a copy and written back only on OK, so Cancel leaves the state
// untouched. When the state is shownState_, MarkModified then makes it the object's own.
void ObjectPropertiesDlg::EditDialogs()
{
    auto* state = dynamic_cast<CCharacterState*>(State());
    if (!state || (kind_ != KIND_CHARACTER_A && kind_ != KIND_CHARACTER_B))
        return;
    EditDialogsDlg dialog;
    dialog.entries = CopyDialogEntries(state->entries);
    if (dialog.DoModal(Owner()) != platform::ui::IDOK)
        return;
    state->entries = std::move(dialog.entries);
    MarkModified();
}
