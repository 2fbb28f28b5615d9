#include "GAMES/Rulo2/editor/ModelListDlg.h"

#include "GAMES/Rulo2/Model.h"
#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/CTaskList.h"
#include "GAMES/Rulo2/behaviour/CTaskParam.h"
#include "GAMES/Rulo2/behaviour/ObjectReferences.h"
#include "GAMES/Rulo2/behaviour/TaskTypeTable.h"
#include "GAMES/Rulo2/editor/ContextMenus.h"
#include "GAMES/Rulo2/editor/EditorCurrent.h"
#include "GAMES/Rulo2/editor/EditorDialogs.h"
#include "GAMES/Rulo2/editor/EditorGlobals.h"
#include "GAMES/Rulo2/editor/MaterialManagerDlg.h"
#include "GAMES/Rulo2/editor/TextureManagerDlg.h"
#include "GAMES/Rulo2/navigation/StreetPieces.h"
#include "GAMES/Rulo2/world/CMacro.h"
#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/GamePasses.h"
#include "GAMES/Rulo2/world/ModelListServices.h"
#include "GAMES/Rulo2/world/WaitCursor.h"
#include "GAMES/Rulo2/world/WallSplit.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldTreeWalk.h"
#include "GAMES/Rulo2/world/WorldWalkers.h"
#include "LIBS/System/LogPrintf.h"
#include "platform/ui/Ui.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using platform::ui::TreeAction;
using platform::ui::TreeCode;
using platform::ui::TreeNotify;

namespace {

constexpr int VK_F2 = 0x71;
constexpr int VK_F5 = 0x74;

CModelEntry* FirstEntry()
{
    return ModelListRoot ? ModelListRoot->FirstEntry() : nullptr;
}

CModelEntry* EntryOf(uint32_t item)
{
    return item ? FindEntryById(FirstEntry(), item) : nullptr;
}

bool StateUses(const CModelEntry* entry)
{
    for (CObjectNode* d = ObjectList; d; d = d->NextDefinition())
        if (d->IsModelEntryUsed(entry))
            return true;
    return false;
}

// The paste buffer holds world nodes as the world does: a use there counts too.
bool InUse(CModelEntry* entry)
{
    return (WorldRoot && WorldWalk::FindByModel(WorldRoot, entry)) ||
           (PasteRoot && WorldWalk::FindByModel(PasteRoot, entry)) ||
           (MacroListRoot && FindMacroUserOfModel(MacroListRoot->FirstMacro(), entry)) || StateUses(entry);
}

// Each node of `kind` referring to `reference` below the world root, the paste buffer's and
// the placement preview's root goes; its children move up into its place. Gathered in one walk
// and forgotten together: a model placed thousands of times goes in one pass over the world.
void RemoveUsers(int32_t kind, const void* reference)
{
    const CForgetTogether together;
    for (CWorldObject* root : {WorldRoot, PasteRoot, PreviewRoot}) {
        std::vector<CWorldObject*> users;
        if (root && root->FirstObject())
            WalkWorldTree(root->FirstObject(), [&](CWorldObject* n) {
                if (n->objectKind == kind && n->reference == reference)
                    users.push_back(n);
                return true;
            });
        // A removed node's children move up: the others gathered stay where they are.
        for (CWorldObject* user : users)
            user->Delete();
    }
}

// Every world node of the model goes (its children move up into its place), the
// states and macros let go of it, and the entry is deleted.
void RemoveModel(CModelEntry* entry)
{
    RemoveUsers(CWorldObject::KIND_MODEL, entry);
    for (CObjectNode* d = ObjectList; d; d = d->NextDefinition())
        d->ClearModelEntryInStates(entry);
    if (MacroListRoot)
        DeleteMacroUsersOfModel(MacroListRoot->FirstMacro(), entry);
    ClearLinkTo(FirstEntry(), entry);
    if (CurrentModel == entry)
        ForgetCurrentEntry();
    entry->Delete();
}

// An object definition's item (a state's item is none).
CObjectNode* ObjectOf(uint32_t item)
{
    CObjectState* state = nullptr;
    CObjectNode* definition = item && ObjectList ? ObjectList->FindByIdOrStateId(item, &state) : nullptr;
    return state ? nullptr : definition;
}

// The folder of one folder tree (its root included) that `item` shows.
CNode* FolderOf(CNode* folders, uint32_t item)
{
    return item && folders && folders->id ? folders->FindById(item) : nullptr;
}

// Whether `node` is `root` or lies below it; compares pointers only, so a folder that
// went with a replaced tree is never read.
bool InFolderTree(const CNode* root, const CNode* node)
{
    if (!root || !node)
        return false;
    if (root == node)
        return true;
    for (const CNode* c = root->firstChild; c; c = c->next)
        if (InFolderTree(c, node))
            return true;
    return false;
}

// What a Model List item stands for.
struct SListItem
{
    enum EKind
    {
        NONE,
        MODEL,
        OBJECT,
        ACTION,
        MACRO,
        MACRO_FOLDER,
        OBJECT_FOLDER,
        MODEL_FOLDER,
    } kind = NONE;
    CModelEntry* model = nullptr;
    CObjectNode* object = nullptr;
    CObjectState* action = nullptr;
    CMacro* macro = nullptr;
    CNode* folder = nullptr;
};

SListItem ListItemOf(uint32_t item)
{
    SListItem s;
    if (!item)
        return s;
    if ((s.model = EntryOf(item))) {
        s.kind = SListItem::MODEL;
    } else if ((s.object = ObjectList ? ObjectList->FindByIdOrStateId(item, &s.action) : nullptr)) {
        s.kind = s.action ? SListItem::ACTION : SListItem::OBJECT;
    } else if ((s.macro = MacroListRoot ? FindMacroById(MacroListRoot->FirstMacro(), item) : nullptr)) {
        s.kind = SListItem::MACRO;
    } else if (item == ModelListView.macrosItem) {
        s.kind = SListItem::MACRO_FOLDER;
    } else if ((s.folder = FolderOf(ObjectsTree, item))) {
        s.kind = SListItem::OBJECT_FOLDER;
    } else if ((s.folder = FolderOf(ModelsTree, item))) {
        s.kind = SListItem::MODEL_FOLDER;
    }
    return s;
}

// The context menu of each kind of item.
const char* MenuOf(SListItem::EKind kind)
{
    switch (kind) {
    case SListItem::MODEL:
        return "ModelListModel";
    case SListItem::OBJECT:
        return "ModelListObjects-Object";
    case SListItem::ACTION:
        return "ModelListObjects-Action";
    case SListItem::MACRO:
        return "ModelListMakro";
    case SListItem::MACRO_FOLDER:
        return "ModelListMakroFolder";
    case SListItem::OBJECT_FOLDER:
        return "ModelListObjectFolder";
    case SListItem::MODEL_FOLDER:
        return "ModelListModelFolder";
    default:
        return nullptr;
    }
}

// Labels are edited on models, objects, actions, macros and the folders below the two roots.
bool LabelEditable(const SListItem& s)
{
    switch (s.kind) {
    case SListItem::MODEL:
    case SListItem::OBJECT:
    case SListItem::ACTION:
    case SListItem::MACRO:
        return true;
    case SListItem::OBJECT_FOLDER:
    case SListItem::MODEL_FOLDER:
        return s.folder != ObjectsTree && s.folder != ModelsTree;
    default:
        return false;
    }
}

// The selected item when it is of `kind`, with the name the naming dialog asked for it;
// an empty name when the item is another or the dialog gave none.
std::string NameForSelected(const CEditorTree& tree, SListItem::EKind kind, NameDlg::Kind dialog,
                            SListItem& s)
{
    s = ListItemOf(tree.TreeCtrl::GetSelectedItem());
    return s.kind == kind ? AskName(dialog) : std::string();
}

// After nodes went or changed: the world's bounds and the World Tree's items again.
void RefreshWorld()
{
    if (!WorldRoot)
        return;
    RecomputeWorldBounds();
    WorldRoot->InsertIntoTree(0);
}

// A new definition's own logic: kind data carrying its name and an empty task list.
void GiveFreshLogic(CObjectNode* definition)
{
    definition->objectLogic = new CObjectLogic;
    definition->objectLogic->objectNode = definition;
    definition->objectLogic->CreateMissingParts(definition->name);
    definition->objectLogic->ownDefinition = 1;
}

// The world's nodes of a definition that shows `action` let go of it.
void ForgetAction(CObjectNode* definition, const CObjectState* action)
{
    if (CurrentState == action)
        CurrentState = nullptr;
    if (definition->objectLogic && definition->objectLogic->animation == action)
        definition->objectLogic->animation = nullptr;
    for (CWorldObject* root : {WorldRoot, PasteRoot})
        WalkWorldTree(root, [&](CWorldObject* n) {
            if (n->Definition() == definition && n->objectLogic && n->objectLogic->animation == action)
                n->objectLogic->animation = nullptr;
        });
}

// The parameters of the definition's tasks and of its placed objects' tasks that name its action
// `name` ("PlayAction", "Action Walk"); a "PlayActionSender" names an action of whoever acts.
std::vector<CTextParam*> TasksNamingAction(CObjectNode* definition, const char* name)
{
    std::vector<CTextParam*> found;
    if (!name || !*name)
        return found;
    std::function<void(CTaskList*)> walk = [&](CTaskList* list) {
        if (!list)
            return;
        for (const auto& item : list->tasks) {
            const STaskTypeRow* row = TaskTypeRow(item->taskType);
            if (row && row->name && std::string(row->name) == "PlayActionSender")
                continue;
            for (const auto& p : item->parameters)
                if (auto* action = dynamic_cast<CActionNameParam*>(p.get()); action && action->text == name)
                    found.push_back(action);
        }
        for (const auto& d : list->dependencies)
            walk(d->childList.get());
    };
    if (definition->objectLogic)
        walk(definition->objectLogic->ownTaskList.get());
    for (CWorldObject* root : {WorldRoot, PasteRoot})
        if (root)
            WalkWorldTree(root, [&](CWorldObject* n) {
                if (n->Definition() == definition && n->objectLogic)
                    walk(n->objectLogic->ownTaskList.get());
            });
    return found;
}

// Every world node in the world and the paste buffer that shows the model becomes
// `kind` of `target`.
void RetargetModelUsers(const CModelEntry* entry, int32_t kind, void* target)
{
    for (CWorldObject* root : {WorldRoot, PasteRoot})
        WalkWorldTree(root, [&](CWorldObject* n) {
            if (n->ModelEntry() == entry) {
                n->objectKind = kind;
                n->reference = target;
            }
        });
}

// The definition selected in the list is the one the Object Properties window edits (unless a
// parameter dialog holds it), its logic made first where it has none.
void ShowInObjectProperties(CObjectNode* definition)
{
    if (!definition || !ObjectPropertiesDialog || ObjectPropertiesLock)
        return;
    if (!definition->objectLogic)
        definition->objectLogic = new CObjectLogic;
    ObjectPropertiesDialog->SetObject(definition->objectLogic, nullptr, definition);
}

} // namespace

const char* const kModelFileFilter =
    "Models|*.ma;*.x;*.obj;*.tmf|Maya-Ascii Files|*.ma|Tuv-Model Files|*.tmf|X "
    "Files|*.x|Wavefront-Object Files|*.obj|All Files|*.*|";

void ShowNewEntry(CModelEntry* entry)
{
    if (!ModelListDialog)
        return;
    ModelListDialog->Refill();
    EditorSelectModel(entry, false);
}

ModelListDlg::ModelListDlg()
    : CToolWindow(IDD, "ModelListDlg", "Model List", true, "ShowModelList", &ShowModelListFlag, 150, 300)
{
    AddSizedTree(IDC_TREE, tree);
    tree.TakeKeys({VK_F2, VK_F5});
    // The Model List holds many entries at once.
    tree.multiSelect = true;
    ModelListView.control = &tree;
    // Models, objects with their actions, and macros, each in their folders.
    ModelListView.view = MODELVIEW_OBJECTS;
}

ModelListDlg::~ModelListDlg()
{
    if (ModelListView.control == &tree)
        ModelListView.control = nullptr;
}

bool ModelListDlg::OnInitDialog()
{
    CToolWindow::OnInitDialog();
    // A model's tip is its description.
    tree.setTipCallback([](CIntelliTip& tip, HTREEITEM item) {
        CModelEntry* entry = EntryOf(item);
        if (!entry || !entry->model)
            return false;
        char text[2048] = {};
        entry->model->Describe(text, sizeof text);
        return tip.show(text);
    });
    tree.setBeginDragCallback([this](HTREEITEM item) { return BeginDrag(item); });
    tree.setCanDropCallback([this](HTREEITEM d, HTREEITEM t) { return CanDrop(d, t); });
    tree.setDropCallback([this](HTREEITEM d, HTREEITEM t) { Drop(d, t); });
    tree.notify = [this](const TreeNotify& n) { OnTreeNotify(n); };
    return true;
}

void ModelListDlg::Refill()
{
    if (ModelListRoot)
        FillModelTree(ModelListRoot, true);
    else
        tree.deleteAllItems(false);
}

void ModelListDlg::OnTreeNotify(const TreeNotify& n)
{
    switch (n.code) {
    case TreeCode::SelChanged: {
        // A right click moves the selection too: the object folder follows either way.
        const SListItem s = ListItemOf(n.item);
        if (s.kind == SListItem::OBJECT_FOLDER)
            objectFolder = s.folder;
        else if (s.kind == SListItem::OBJECT || s.kind == SListItem::ACTION)
            objectFolder = s.object->group;
        if (n.action != TreeAction::ByMouse && n.action != TreeAction::ByKeyboard)
            break;
        EditorSelectById(n.item, true);
        CObjectState* state = nullptr;
        ShowInObjectProperties(ObjectList ? ObjectList->FindByIdOrStateId(n.item, &state) : nullptr);
        break;
    }
    case TreeCode::RClick: {
        uint32_t flags = 0;
        const HTREEITEM item = tree.HitTest(n.x, n.y, &flags);
        const SListItem s = ListItemOf(item);
        const char* name = MenuOf(s.kind);
        if (!name)
            break;
        if (s.model)
            EditorSelectModel(s.model, false);
        contextMenu = LoadContextMenus();
        platform::ui::Menu* menu = contextMenu ? contextMenu->FindSubMenu(name) : nullptr;
        if (!menu)
            break;
        if (s.kind == SListItem::MODEL) {
            CModelEntry* entry = s.model;
            if (entry->model) {
                menu->CheckMenuItem(ID_COMPLEX, entry->model->AnyMeshWithFlagA());
                menu->CheckMenuItem(ID_SMOOTH, entry->model->AnyMeshWithFlagB());
            }
            menu->CheckMenuItem(ID_INFLUENCES_CAMERA, entry->influencesCamera);
            menu->CheckMenuItem(ID_NO_CAMERA_CHECK, entry->noCameraCheck);
            menu->CheckMenuItem(ID_ANTI_GROUND, entry->antiGround);
            // Nothing tells which models are messy or damaged: offered greyed, they promise nothing.
            for (uint32_t highlight : {32952u, 33007u})
                menu->EnableMenuItem(highlight, false);
        } else if (s.kind == SListItem::ACTION) {
            menu->CheckMenuItem(ID_DEFAULT_ACTION, s.action->flagB != 0);
        } else if (s.folder) {
            // The two folder roots are neither renamed nor deleted.
            const bool root = !LabelEditable(s);
            for (int id : {ID_RENAME_OBJECT_FOLDER, ID_RENAME_MODEL_FOLDER, ID_DELETE_OBJECT_FOLDER,
                           ID_DELETE_MODEL_FOLDER})
                menu->EnableMenuItem(uint32_t(id), !root);
        }
        platform::ui::TrackPopupMenu(*menu, tree.ScreenOriginX() + n.x, tree.ScreenOriginY() + n.y, *this);
        break;
    }
    case TreeCode::KeyDown: {
        const HTREEITEM selected = tree.TreeCtrl::GetSelectedItem();
        if (n.key == VK_F2 && LabelEditable(ListItemOf(selected)))
            tree.EditLabel(selected);
        else if (n.key == VK_F5)
            Refill();
        break;
    }
    case TreeCode::EndLabelEdit:
        if (!n.cancelled && !n.text.empty())
            Rename(n.item, n.text);
        break;
    default:
        break;
    }
}

bool ModelListDlg::OnCommand(int id)
{
    CModelEntry* entry = CurrentModel;
    switch (id) {
    case ID_SAVE_MODEL:
        SaveModel();
        return true;
    case ID_REPLACE_MODEL:
        ReplaceModel();
        return true;
    case ID_COPY_MODEL:
        CopyModel();
        return true;
    case ID_DELETE_MODEL:
        DeleteModel();
        return true;
    case ID_RENAME_MODEL:
        if (entry && entry->id)
            tree.EditLabel(entry->id);
        return true;
    case ID_RENAME_MAKRO:
    case ID_RENAME_OBJECT:
    case ID_RENAME_ACTION:
    case ID_RENAME_OBJECT_FOLDER:
    case ID_RENAME_MODEL_FOLDER: {
        const HTREEITEM selected = tree.TreeCtrl::GetSelectedItem();
        if (LabelEditable(ListItemOf(selected)))
            tree.EditLabel(selected);
        return true;
    }
    case ID_MAKE_OBJECT:
        MakeObjectFromModel();
        return true;
    case ID_REMOVE_ALL_EXCEPT_SELECTION:
        RemoveAllExceptSelection();
        return true;
    case ID_DELETE_MAKRO:
        DeleteMacro();
        return true;
    case ID_DELETE_ALL_MAKROS:
        DeleteAllMacros();
        return true;
    case ID_NEW_OBJECT:
        NewObject();
        return true;
    case ID_NEW_OBJECT_FOLDER:
    case ID_NEW_MODEL_FOLDER:
        NewFolder(id == ID_NEW_OBJECT_FOLDER);
        return true;
    case ID_DELETE_OBJECT_FOLDER:
    case ID_DELETE_MODEL_FOLDER:
        DeleteFolder(id == ID_DELETE_OBJECT_FOLDER);
        return true;
    case ID_DELETE_OBJECT:
        DeleteObject();
        return true;
    case ID_ADD_ACTION:
        AddAction();
        return true;
    case ID_APPLY_ACTIONS:
        ApplyActions();
        return true;
    case ID_DELETE_ACTION:
        DeleteAction();
        return true;
    case ID_LOOPING_ANIM:
    case ID_ONE_SHOT_ANIM:
    case ID_DEFAULT_ACTION: {
        const SListItem s = ListItemOf(tree.TreeCtrl::GetSelectedItem());
        if (s.kind != SListItem::ACTION)
            return true;
        if (id == ID_DEFAULT_ACTION) {
            const uint8_t wasDefault = s.action->flagB;
            for (CObjectState* a = s.object->firstState; a; a = a->next)
                a->flagB = 0;
            s.action->flagB = wasDefault ? 0 : 1;
        } else {
            s.action->flagA = id == ID_ONE_SHOT_ANIM ? 1 : 0;
        }
        return true;
    }
    case ID_DELETE_UNUSED_MODELS:
        DeleteUnusedModels();
        return true;
    case ID_DELETE_UNUSED_OBJECTS:
        DeleteUnusedObjects();
        return true;
    case ID_INVERSE_NORMALS:
        RepairModel(entry);
        return true;
    case ID_COMPLEX:
        if (entry && entry->model)
            entry->model->SetMeshFlagA(!entry->model->AnyMeshWithFlagA());
        return true;
    case ID_SMOOTH:
        if (entry && entry->model)
            entry->model->SetMeshFlagB(!entry->model->AnyMeshWithFlagB());
        return true;
    case ID_INFLUENCES_CAMERA:
        if (entry)
            entry->influencesCamera = !entry->influencesCamera;
        return true;
    case ID_NO_CAMERA_CHECK:
        if (entry)
            entry->noCameraCheck = !entry->noCameraCheck;
        return true;
    case ID_ANTI_GROUND:
        if (entry)
            entry->antiGround = !entry->antiGround;
        return true;
    case ID_SPLITUP:
        SplitWalls(FirstEntry());
        Refill();
        if (WorldRoot)
            RecomputeWorldBounds();
        return true;
    default:
        if (id >= ID_SET_DEFAULT_SKELETON_1 && id < ID_SET_DEFAULT_SKELETON_1 + kSkeletonSlots) {
            SetAsDefaultSkeleton(id - ID_SET_DEFAULT_SKELETON_1);
            return true;
        }
        if (id >= ID_USE_SKELETON_1 && id < ID_USE_SKELETON_1 + kSkeletonSlots) {
            UseSkeleton(id - ID_USE_SKELETON_1);
            return true;
        }
        if (id >= 32700 && id < 33100) {
            LogPrintf("Model List command %d is not available yet", id);
            return true;
        }
        return CToolWindow::OnCommand(id);
    }
}

void ModelListDlg::Rename(HTREEITEM item, const std::string& text)
{
    const SListItem s = ListItemOf(item);
    if (!LabelEditable(s))
        return;
    const char* shown = text.c_str();
    switch (s.kind) {
    case SListItem::MODEL: {
        // The cars' street net knows its pieces by their models' names: renamed, the placed
        // pieces would leave it without a word, and no car would drive on them.
        const char* old = s.model->GetName();
        if (FindStreetPiece(old) >= 0 && FindStreetPiece(text.c_str()) < 0) {
            int32_t placed = 0;
            if (WorldRoot)
                WalkWorldTree(WorldRoot,
                              [&](CWorldObject* n) { placed += n->ModelEntry() == s.model ? 1 : 0; });
            const std::string question =
                "Model '" + std::string(old) + "' is a street piece by its name: renamed '" + text +
                "', the " + std::to_string(placed) +
                " pieces placed with it leave the cars' street net. Rename it anyway?";
            if (placed > 0 && !MessageBoxConfirm(question.c_str())) {
                tree.SetItemText(item, old);
                return;
            }
        }
        s.model->SetName(text.c_str());
        shown = s.model->GetName();
        break;
    }
    case SListItem::OBJECT:
        s.object->SetName(text.c_str());
        // The list shows the name the kind data carry: they take the new one too.
        if (s.object->objectLogic && s.object->objectLogic->ownKindData &&
            !s.object->objectLogic->ownKindData->name.empty())
            s.object->objectLogic->ownKindData->name = text;
        shown = s.object->GetName();
        break;
    case SListItem::ACTION: {
        // The tasks that play the action by its name play it under the new one.
        const std::vector<CTextParam*> players = TasksNamingAction(s.object, s.action->GetName());
        if (!players.empty())
            LogPrintf("Action '%s' of '%s' renamed '%s': %zu task parameters name it so", s.action->GetName(),
                      s.object->GetName() ? s.object->GetName() : "", text.c_str(), players.size());
        for (CTextParam* p : players)
            p->text = text;
        s.action->SetName(text.c_str());
        break;
    }
    case SListItem::MACRO:
        s.macro->SetName(text.c_str());
        break;
    default:
        s.folder->SetName(text.c_str());
        break;
    }
    tree.SetItemText(item, shown ? shown : "");
}

CObjectNode* ModelListDlg::MakeObjectFromModel()
{
    CModelEntry* entry = CurrentModel;
    if (!entry)
        return nullptr;
    auto* definition = new CObjectNode(entry->GetName());
    definition->group = InFolderTree(ObjectsTree, objectFolder) ? objectFolder : ObjectsTree;
    GiveFreshLogic(definition);
    CObjectState* action = definition->AddState("DUMMY");
    action->modelEntry = entry;
    if (entry->model) {
        action->animStart = entry->model->animationStart;
        action->animEnd = entry->model->animationEnd;
    }
    action->animSpeed = 100;
    Refill();
    // Selected as a click selects it, ready to place and shown for editing: a click on it now
    // changes no selection, so the selection handler would do neither.
    EditorSelectObject(definition, nullptr, true);
    ShowInObjectProperties(definition);
    return definition;
}

void ModelListDlg::RemoveAllExceptSelection()
{
    CModelEntry* kept = CurrentModel;
    if (!kept || !ModelsTree)
        return;
    const CNode* folder = kept->group ? kept->group : ModelsTree;
    std::vector<CModelEntry*> doomed;
    WalkModelList(FirstEntry(), [&](CModelEntry* e) {
        if (e->model && !(e->group ? e->group : ModelsTree)->IsDescendantOf(folder))
            doomed.push_back(e);
    });
    {
        SWaitCursor wait;
        // Deleting an entry moves its children up: the others stay where they are.
        for (CModelEntry* e : doomed)
            RemoveModel(e);
    }
    RefreshWorld();
    Refill();
}

void ModelListDlg::DeleteMacro()
{
    const SListItem s = ListItemOf(tree.TreeCtrl::GetSelectedItem());
    if (s.kind != SListItem::MACRO)
        return;
    const CForgetTogether together;
    if (CurrentMacro == s.macro)
        ForgetCurrentEntry();
    // The macros filed below it stay in the list.
    s.macro->Delete();
    Refill();
}

void ModelListDlg::DeleteAllMacros()
{
    if (!MacroListRoot)
        return;
    const CForgetTogether together;
    if (CurrentMacro)
        ForgetCurrentEntry();
    MacroListRoot->DeleteChildren();
    Refill();
}

CObjectNode* ModelListDlg::NewObject()
{
    SListItem s;
    const std::string name = NameForSelected(tree, SListItem::OBJECT_FOLDER, NameDlg::NewObject, s);
    if (name.empty())
        return nullptr;
    auto* definition = new CObjectNode(name.c_str());
    definition->group = s.folder;
    GiveFreshLogic(definition);
    Refill();
    return definition;
}

CNode* ModelListDlg::NewFolder(bool objects)
{
    SListItem s;
    const std::string name = NameForSelected(
        tree, objects ? SListItem::OBJECT_FOLDER : SListItem::MODEL_FOLDER, NameDlg::NewFolder, s);
    if (name.empty())
        return nullptr;
    auto* folder = new CNode(name.c_str());
    s.folder->AddChild(folder);
    Refill();
    return folder;
}

void ModelListDlg::DeleteFolder(bool objects)
{
    const SListItem s = ListItemOf(tree.TreeCtrl::GetSelectedItem());
    // A folder root is one of the world's global trees: it stays.
    if (s.kind != (objects ? SListItem::OBJECT_FOLDER : SListItem::MODEL_FOLDER) || !LabelEditable(s))
        return;
    if (!MessageBoxConfirm("Are you sure you want to delete this folder?"))
        return;
    // What was filed in the folder or below it goes to the folder root.
    std::vector<const CNode*> folders;
    WalkTree(s.folder->firstChild, [&](CNode* f) { folders.push_back(f); });
    folders.push_back(s.folder);
    for (const CNode* f : folders) {
        if (objects) {
            if (ObjectList)
                ObjectList->ClearReference(f);
        } else {
            WalkModelList(FirstEntry(), [f](CModelEntry* e) {
                if (e->group == f)
                    e->group = nullptr;
            });
        }
        if (objectFolder == f)
            objectFolder = nullptr;
    }
    s.folder->DeleteWithChildren();
    Refill();
}

namespace {

// Every item reference of a task list and the lists below it, with the task that holds it
// (`task "Name"`, or "a dependency").
template <class Visit>
void VisitItemsOf(CTaskList* list, Visit&& visit)
{
    if (!list)
        return;
    for (const auto& task : list->tasks) {
        const STaskTypeRow* row = TaskTypeRow(task->taskType);
        const std::string name = std::string("task \"") + (row && row->name ? row->name : "") + "\"";
        for (const auto& p : task->parameters) {
            if (auto* inv = dynamic_cast<CInvItemParam*>(p.get()))
                visit(inv->item, name);
            else if (auto* action = dynamic_cast<CActionParam*>(p.get()))
                visit(action->action.item, name);
        }
    }
    for (const auto& d : list->dependencies) {
        visit(d->action.item, std::string("a dependency"));
        VisitItemsOf(d->childList.get(), visit);
    }
}

template <class Visit>
void VisitItemsOf(CObjectLogic* logic, Visit&& visit)
{
    if (!logic)
        return;
    VisitItemsOf(logic->ownTaskList.get(), visit);
    if (logic->taskList != logic->ownTaskList.get())
        VisitItemsOf(logic->taskList, visit);
    visit(logic->action.item, std::string("its current action"));
    for (CActionEntry& a : logic->actionStack)
        visit(a.item, std::string("its current action"));
}

// Every task of the world, the paste buffer and the definitions, with its owner's name.
template <class Visit>
void VisitItemsNamedByTasks(Visit&& visit)
{
    for (CWorldObject* root : {WorldRoot, PasteRoot})
        if (root)
            WalkWorldTree(root, [&](CWorldObject* n) {
                VisitItemsOf(n->objectLogic, [&](CObjectNode*& item, const std::string& task) {
                    visit(item, ObjectDisplayName(n), task);
                });
            });
    for (CObjectNode* d = ObjectList; d; d = d->NextDefinition())
        VisitItemsOf(d->objectLogic, [&](CObjectNode*& item, const std::string& task) {
            visit(item, std::string(d->GetName() ? d->GetName() : ""), task);
        });
}

// A definition that a task hands out, asks for or uses as an item is in use though nothing
// places it: deleting it would leave those tasks naming freed memory.
void KeepItemsNamedByTasks()
{
    VisitItemsNamedByTasks([](CObjectNode* item, const std::string&, const std::string&) {
        if (item)
            item->unused = 0;
    });
}

// The owners whose tasks name the definition as an item, each once, in the order met.
std::vector<std::string> TaskOwnersOf(const CObjectNode* definition)
{
    std::vector<std::string> owners;
    VisitItemsNamedByTasks([&](CObjectNode* item, const std::string& owner, const std::string&) {
        if (item == definition && std::find(owners.begin(), owners.end(), owner) == owners.end())
            owners.push_back(owner);
    });
    return owners;
}

// The tasks lose the definition that goes; the save says which, as it does for a placed object.
void ForgetItemInTasks(const CObjectNode* definition)
{
    const std::string name = definition->GetName() ? definition->GetName() : "";
    VisitItemsNamedByTasks([&](CObjectNode*& item, const std::string& owner, const std::string& task) {
        if (item != definition)
            return;
        item = nullptr;
        DroppedReferences.push_back({owner, task, name});
    });
}

} // namespace

void ModelListDlg::DeleteObject()
{
    const SListItem s = ListItemOf(tree.TreeCtrl::GetSelectedItem());
    if (s.kind != SListItem::OBJECT)
        return;
    CObjectNode* definition = s.object;
    const bool used = (WorldRoot && WorldWalk::FindUserOfObject(WorldRoot, definition)) ||
                      (PasteRoot && WorldWalk::FindUserOfObject(PasteRoot, definition)) ||
                      (MacroListRoot && FindMacroUserOfObject(MacroListRoot->FirstMacro(), definition));
    // A definition that tasks hand out or use is in use though nothing places it: the question
    // names whose tasks would lose it.
    const std::vector<std::string> owners = TaskOwnersOf(definition);
    if (!owners.empty()) {
        std::string text = std::string("Object '") + (definition->GetName() ? definition->GetName() : "") +
                           "' is named by the tasks of ";
        for (size_t i = 0; i < owners.size(); ++i)
            text += (i ? ", '" : "'") + owners[i] + "'";
        text += ". Delete it anyway? Those tasks lose it.";
        if (!MessageBoxConfirm(text.c_str()))
            return;
    } else if (used && !MessageBoxConfirm("Object is still in use. Delete it anyway?")) {
        return;
    }
    {
        SWaitCursor wait;
        // No placed node may keep pointing at the definition that goes.
        RemoveUsers(CWorldObject::KIND_OBJECT, definition);
        if (MacroListRoot)
            DeleteMacroUsersOfObject(MacroListRoot->FirstMacro(), definition);
        ForgetItemInTasks(definition);
        if (CurrentObject == definition)
            ForgetCurrentEntry();
        delete definition;
    }
    RefreshWorld();
    Refill();
}

CObjectState* ModelListDlg::AddAction()
{
    SListItem s;
    const std::string name = NameForSelected(tree, SListItem::OBJECT, NameDlg::NewAction, s);
    if (name.empty())
        return nullptr;
    CObjectState* action = s.object->AddState(name.c_str());
    Refill();
    return action;
}

int ModelListDlg::ApplyActions()
{
    SListItem s;
    const std::string name = NameForSelected(tree, SListItem::OBJECT, NameDlg::ApplyActions, s);
    if (name.empty())
        return 0;
    int targets = 0;
    for (CObjectNode* target = ObjectList; target; target = target->NextDefinition()) {
        CObjectState* named = target == s.object ? nullptr : target->FindState(name.c_str());
        if (!named)
            continue;
        ++targets;
        CModelEntry* model = named->modelEntry;
        for (CObjectState* a = s.object->firstState; a; a = a->next) {
            CObjectState* copy = a->name ? target->FindState(a->name) : nullptr;
            if (!copy)
                copy = target->AddState(a->name);
            copy->value = a->value;
            copy->animStart = a->animStart;
            copy->animEnd = a->animEnd;
            copy->animSpeed = a->animSpeed;
            copy->flagA = a->flagA;
            copy->flagB = 0;
            copy->modelEntry = model;
        }
    }
    Refill();
    return targets;
}

void ModelListDlg::DeleteAction()
{
    const SListItem s = ListItemOf(tree.TreeCtrl::GetSelectedItem());
    if (s.kind != SListItem::ACTION)
        return;
    // A task that plays it would play nothing, without a word in the game.
    if (const size_t players = TasksNamingAction(s.object, s.action->GetName()).size()) {
        const std::string question = "Action '" + std::string(s.action->GetName()) + "' of '" +
                                     (s.object->GetName() ? s.object->GetName() : "") + "' is named by " +
                                     std::to_string(players) + (players == 1 ? " task" : " tasks") +
                                     ". Delete it anyway? Those tasks then play nothing.";
        if (!MessageBoxConfirm(question.c_str()))
            return;
    }
    ForgetAction(s.object, s.action);
    s.object->RemoveState(s.action);
    Refill();
}

CModelEntry* ModelListDlg::CopyModel()
{
    CModelEntry* source = CurrentModel;
    if (!source || !ModelListRoot)
        return nullptr;
    std::string base;
    GetBaseName(source, base);
    int count = 0;
    WalkModelList(FirstEntry(), [&](CModelEntry* e) {
        std::string other;
        if (GetBaseName(e, other) && other == base)
            ++count;
    });
    char name[512];
    if (const char* suffix = GetNameAfterDash(source))
        std::snprintf(name, sizeof name, "%s [Copy %d] - %s", base.c_str(), count + 1, suffix);
    else
        std::snprintf(name, sizeof name, "%s [Copy %d]", base.c_str(), count + 1);
    auto* copy = new CModelEntry;
    copy->SetName(name);
    copy->group = source->group;
    copy->groupPath = source->groupPath;
    std::string error;
    if (source->model) {
        copy->model = CopyModelThroughTempFile(source->model, &error);
        if (!copy->model)
            LogPrintf("Copy Model: '%s' has no model (%s)", name, error.c_str());
    }
    ModelListRoot->AddChild(copy);
    Refill();
    EditorSelectModel(copy, false);
    return copy;
}

void ModelListDlg::DeleteModel()
{
    CModelEntry* entry = CurrentModel;
    if (!entry || !entry->model)
        return;
    if (InUse(entry) && !MessageBoxConfirm("Model is still in use. Delete it anyway?"))
        return;
    {
        SWaitCursor wait;
        RemoveModel(entry);
    }
    RefreshWorld();
    Refill();
}

int ModelListDlg::DeleteUnusedModels()
{
    int removed = 0;
    {
        SWaitCursor wait;
        MarkUnused(FirstEntry());
        while (CModelEntry* e = FindFirstUnused(FirstEntry())) {
            LogPrintf("Removing model '%s'", e->GetName() ? e->GetName() : "");
            RemoveModel(e);
            ++removed;
        }
    }
    Refill();
    char text[64];
    std::snprintf(text, sizeof text, "Removed %d models", removed);
    MessageBoxWarning(text);
    return removed;
}

int ModelListDlg::DeleteUnusedObjects()
{
    int removed = 0;
    {
        SWaitCursor wait;
        if (ObjectList) {
            ObjectList->MarkUnused();
            KeepItemsNamedByTasks();
        }
        while (CObjectNode* d = ObjectList ? ObjectList->FindFirstUnused() : nullptr) {
            LogPrintf("Removing object '%s'", d->GetName() ? d->GetName() : "");
            if (CurrentObject == d)
                ForgetCurrentEntry();
            delete d;
            ++removed;
        }
    }
    Refill();
    char text[64];
    std::snprintf(text, sizeof text, "Removed %d objects", removed);
    MessageBoxWarning(text);
    return removed;
}

void ModelListDlg::SaveModel()
{
    CModelEntry* entry = CurrentModel;
    if (!entry || !entry->model)
        return;
    platform::ui::FileDialog dialog(false, "Tuv-Model Files|*.tmf|");
    dialog.SetDefaultExtension(".tmf");
    if (dialog.DoModal(Owner()) != platform::ui::IDOK)
        return;
    const std::filesystem::path path = dialog.GetPathName();
    // The file keeps the coordinates of the textures themselves; the places in the texture
    // pages are fitted again afterwards.
    entry->model->ResetAllTexCoords();
    std::string error;
    const bool saved = entry->model->Save(path.string().c_str(), &error);
    entry->model->RefitAllTexCoords();
    entry->model->Refresh();
    // The designer learns which file could not be written and why.
    if (!saved)
        MessageBoxFileFailure("Saving model failed.", path.string(), error);
}

void ModelListDlg::ReplaceModel()
{
    CModelEntry* entry = CurrentModel;
    if (!entry)
        return;
    platform::ui::FileDialog dialog(true, kModelFileFilter, Settings.modelPath);
    if (dialog.DoModal(Owner()) != platform::ui::IDOK)
        return;
    const std::filesystem::path chosen = dialog.GetPathName();
    Settings.modelPath = chosen.parent_path().string();
    // The Material Manager may show a mesh of the model that goes.
    if (MaterialManagerDialog)
        MaterialManagerDialog->Forget(nullptr);
    bool replaced = false;
    std::string why;
    {
        SWaitCursor wait;
        replaced = ReplaceModelFromFile(entry, chosen.string().c_str(), &why);
    }
    if (!replaced) {
        LogPrintf("Replacing model '%s' with '%s' failed", entry->GetName() ? entry->GetName() : "",
                  chosen.string().c_str());
        // The entry keeps its model; the designer learns which file could not take its place.
        MessageBoxError(("Replacing the model failed.\n\n" + chosen.string() + ": " + why).c_str());
        return;
    }
    Refill();
    if (TextureManagerDialog)
        TextureManagerDialog->Refresh();
    if (WorldRoot)
        RecomputeWorldBounds();
    EditorSelectModel(entry, false);
    entry->linkIndex = -1;
    // The skeleton table again from the entries; every bound model borrows anew, since a
    // replaced skeleton took its old animations with it.
    AnimInfoTable.assign(kSkeletonSlots, nullptr);
    RegisterInTable(FirstEntry());
    ResolveLinkedModels(FirstEntry());
}

void ModelListDlg::SetAsDefaultSkeleton(int slot)
{
    CModelEntry* entry = CurrentModel;
    if (!entry || !entry->model || slot < 0 || slot >= kSkeletonSlots)
        return;
    if (AnimInfoTable.size() < size_t(kSkeletonSlots))
        AnimInfoTable.resize(kSkeletonSlots, nullptr);
    // One slot per entry and one entry per slot: two entries naming one slot would make the
    // saved world bind its models to whichever of them is read last.
    if (entry->animIndex >= 0 && size_t(entry->animIndex) < AnimInfoTable.size() &&
        AnimInfoTable[size_t(entry->animIndex)] == entry)
        AnimInfoTable[size_t(entry->animIndex)] = nullptr;
    if (CModelEntry* previous = AnimInfoTable[size_t(slot)]; previous && previous != entry)
        previous->animIndex = -1;
    entry->animIndex = slot;
    AnimInfoTable[size_t(slot)] = entry;
}

void ModelListDlg::UseSkeleton(int slot)
{
    CModelEntry* entry = CurrentModel;
    if (!entry || !entry->model || slot < 0 || slot >= kSkeletonSlots)
        return;
    if (!entry->model->HasAnimationIn(slot)) {
        MessageBoxError("Skeleton not compatible");
        return;
    }
    entry->linkIndex = slot;
    LinkToSkeleton(entry);
}

bool ModelListDlg::BeginDrag(HTREEITEM item)
{
    const bool model = EntryOf(item) != nullptr, object = ObjectOf(item) != nullptr;
    if (!model && !object)
        return false;
    if (EditorShiftHeld())
        dragMode = DRAG_MERGE;
    else
        dragMode = model ? DRAG_MODELS_TO_FOLDER : DRAG_OBJECTS_TO_FOLDER;
    return true;
}

bool ModelListDlg::CanDrop(HTREEITEM dragged, HTREEITEM target) const
{
    switch (dragMode) {
    case DRAG_MERGE: {
        if (!EntryOf(target) && !ObjectOf(target))
            return false;
        if (target == dragged)
            return false;
        for (HTREEITEM item : tree.selection())
            if (item == target)
                return false;
        return true;
    }
    case DRAG_OBJECTS_TO_FOLDER:
        return FolderOf(ObjectsTree, target) != nullptr;
    case DRAG_MODELS_TO_FOLDER:
        return FolderOf(ModelsTree, target) != nullptr;
    default:
        return false;
    }
}

void ModelListDlg::Drop(HTREEITEM dragged, HTREEITEM target)
{
    std::vector<HTREEITEM> items = tree.selection();
    if (items.empty())
        items.push_back(dragged);
    if (dragMode == DRAG_MODELS_TO_FOLDER || dragMode == DRAG_OBJECTS_TO_FOLDER) {
        CNode* folder = FolderOf(dragMode == DRAG_MODELS_TO_FOLDER ? ModelsTree : ObjectsTree, target);
        if (!folder)
            return;
        for (HTREEITEM item : items) {
            if (dragMode == DRAG_MODELS_TO_FOLDER) {
                if (CModelEntry* e = EntryOf(item))
                    e->group = folder;
            } else if (CObjectNode* d = ObjectOf(item)) {
                d->group = folder;
            }
        }
        Refill();
        return;
    }
    char question[512];
    CModelEntry* targetModel = EntryOf(target);
    CObjectNode* targetObject = targetModel ? nullptr : ObjectOf(target);
    if (targetModel) {
        std::snprintf(question, sizeof question, "Are you sure you want replace %d models with model '%s'?",
                      int(items.size()), targetModel->GetName() ? targetModel->GetName() : "");
    } else if (targetObject) {
        std::snprintf(question, sizeof question,
                      "Are you sure you want replace %d models/objects with object '%s'?", int(items.size()),
                      targetObject->GetName() ? targetObject->GetName() : "");
    } else {
        return;
    }
    if (!MessageBoxConfirm(question))
        return;
    const char* targetName = targetModel ? targetModel->GetName() : targetObject->GetName();
    for (HTREEITEM item : items) {
        CModelEntry* model = EntryOf(item);
        CObjectNode* object = model ? nullptr : ObjectOf(item);
        if ((!model && !object) || (model && model == targetModel) || (object && object == targetObject))
            continue;
        const char* name = model ? model->GetName() : object->GetName();
        LogPrintf("Merging '%s' with '%s'", name ? name : "", targetName ? targetName : "");
        if (targetModel) {
            // Only models merge into a model: the entry gives way to the target everywhere.
            if (!model)
                continue;
            RetargetModelUsers(model, CWorldObject::KIND_MODEL, targetModel);
            for (CObjectNode* d = ObjectList; d; d = d->NextDefinition())
                d->ReplaceModelEntryInStates(model, targetModel);
            if (MacroListRoot)
                ReplaceMacroModel(MacroListRoot->FirstMacro(), model, targetModel);
            ClearLinkTo(FirstEntry(), model);
            if (CurrentModel == model)
                ForgetCurrentEntry();
            model->Delete();
        } else if (model) {
            RetargetModelUsers(model, CWorldObject::KIND_OBJECT, targetObject);
            // A macro placed later places the object too.
            if (MacroListRoot)
                ReplaceMacroModelByObject(MacroListRoot->FirstMacro(), model, targetObject);
        } else {
            WalkWorldTree(WorldRoot, [&](CWorldObject* n) {
                if (n->Definition() == object)
                    n->reference = targetObject;
            });
            if (MacroListRoot)
                ReplaceMacroObject(MacroListRoot->FirstMacro(), object, targetObject);
        }
    }
    if (WorldRoot)
        CreateMissingObjectLogic(WorldRoot);
    RefreshWorld();
    Refill();
}
