/*
 * Holds the editor's current entry in five globals and keeps the editor windows in step with it.
 * Each EditorSelect function resets all five through SetCurrent, so at most one of light, model,
 * object definition and macro is set (a state only with its definition). It then selects the
 * matching item in the Model List and, with `place`, rebuilds the preview from the new entry.
 * EditorSelectById and EditorSelectWorldEntry resolve a Model List item or a world node to one of
 * those selectors. The forget functions pass a node or logic that goes on to each window that may
 * hold it.
 */
#include "GAMES/Rulo2/editor/EditorCurrent.h"

#include "GAMES/Rulo2/Model.h"
#include "GAMES/Rulo2/app/CameraViews.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/ObjectReferences.h"
#include "GAMES/Rulo2/editor/AttackPointsDlg.h"
#include "GAMES/Rulo2/editor/EditTaskDlg.h"
#include "GAMES/Rulo2/editor/EditorGlobals.h"
#include "GAMES/Rulo2/editor/ToolWindows.h"
#include "GAMES/Rulo2/editor/WorldTreeDlg.h"
#include "GAMES/Rulo2/render/WorldLights.h"
#include "GAMES/Rulo2/world/CMacro.h"
#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/ModelListServices.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldWalkers.h"

CModelEntry* CurrentModel = nullptr;
CObjectNode* CurrentObject = nullptr;
CObjectState* CurrentState = nullptr;
CMacro* CurrentMacro = nullptr;
// 0 for no light, 1 for the spot item, 2 for the point item, as EditorSelectLight and FillPreview
// read it.
int32_t CurrentLight = 0;
// While true, BindSelectionToObjectProperties returns at once, so selections leave the Object
// Properties binding as it is.
bool ObjectPropertiesLock = false;

namespace {

// All five are overwritten together, so selecting an entry of one kind clears whatever entry of
// another kind was current.
void SetCurrent(int32_t light, CModelEntry* model, CObjectNode* object, CObjectState* state, CMacro* macro)
{
    CurrentLight = light;
    CurrentModel = model;
    CurrentObject = object;
    CurrentState = state;
    CurrentMacro = macro;
    // The material and texture windows work on the current model.
    if (MaterialManagerDialog)
        MaterialManagerDialog->Forget(nullptr);
    if (TextureManagerDialog)
        TextureManagerDialog->Refresh();
}

void SelectInModelList(uint32_t item)
{
    if (ModelListDialog && item)
        ModelListDialog->tree.platform::ui::TreeCtrl::SelectItem(item, platform::ui::TreeAction::Unknown);
}

void EmptyModelTree()
{
    if (ModelTreeDialog)
        ModelTreeDialog->tree.deleteAllItems(false);
}

// The preview's objects go; a macro's preview may hold thousands, forgotten together.
void EmptyPreview()
{
    const CForgetTogether together;
    if (PreviewRoot)
        PreviewRoot->DeleteChildren();
}

// A selection with "place": the preview shows the current entry, centred on its points,
// and the world's selection is given up.
void FillPreview()
{
    if (!PreviewRoot)
        return;
    // The old preview goes and the root returns to the origin before anything is added, so the
    // centring below starts from zero.
    EmptyPreview();
    PreviewRoot->position = CVector(0, 0, 0);
    if (CurrentLight) {
        // Index 1 gives a spot and 2 a point light, both white; the device light is made only
        // after the light's type and colour are set.
        auto* shown = new CWorldObject(CurrentLight == 1 ? "Spot" : "Point");
        SWorldLight* light = shown->MakeLight();
        light->light.dltType = CurrentLight == 1 ? D3DLIGHT_SPOT : D3DLIGHT_POINT;
        light->light.dcvDiffuse = {1.0f, 1.0f, 1.0f, 1.0f};
        light->deviceLight = CreateWorldDeviceLight(*light);
        PreviewRoot->AddChild(shown);
    } else if (CurrentMacro && CurrentMacro->content) {
        WorldWalk::CopyTree(CurrentMacro->content, PreviewRoot, true, false);
    } else if (CurrentModel || (CurrentObject && CurrentObject->firstState)) {
        auto* shown = new CWorldObject(CurrentModel ? CurrentModel->GetName() : CurrentObject->name);
        shown->objectKind = CurrentModel ? CWorldObject::KIND_MODEL : CWorldObject::KIND_OBJECT;
        shown->reference =
            CurrentModel ? static_cast<void*>(CurrentModel) : static_cast<void*>(CurrentObject);
        PreviewRoot->AddChild(shown);
    }
    CWorldObject* first = PreviewRoot->FirstObject();
    // With nothing shown the world's selection is kept.
    if (!first)
        return;
    if (WorldRoot && WorldWalk::HasSelection(WorldRoot)) {
        WorldWalk::ClearSelection(WorldRoot);
        if (WorldTreeDialog)
            WorldTreeDialog->Redraw();
    }
    // A light stays at the origin and is not centred.
    if (CurrentLight)
        return;
    CVector sum(0, 0, 0);
    int32_t count = 0;
    WorldWalk::SumPositions(first, sum, count, false);
    if (count == 0)
        return;
    // Example: two objects at (2,0,0) and (4,0,0) give sum (6,0,0) and count 2, so the mean is
    // (3,0,0) and the move of (-3,0,0) puts them at (-1,0,0) and (1,0,0); the count check above
    // rules out a division by zero.
    const CVector mean = sum * (1.0f / float(count));
    WorldWalk::Move(first, -mean.x, -mean.y, -mean.z, false);
}

} // namespace

bool EditorSelectLight(int32_t index, bool place)
{
    // Any other index is rejected before the current entry changes.
    if (index != 1 && index != 2)
        return false;
    SetCurrent(index, nullptr, nullptr, nullptr, nullptr);
    SelectInModelList(index == 1 ? ModelListView.spotItem : ModelListView.pointItem);
    EmptyModelTree();
    if (place)
        FillPreview();
    return true;
}

bool EditorSelectModel(CModelEntry* entry, bool place)
{
    if (!entry)
        return false;
    SetCurrent(0, entry, nullptr, nullptr, nullptr);
    SelectInModelList(entry->id);
    const bool modelView = CurrentViewIndex() == VIEW_MODEL;
    // The Model Tree is filled only when the entry has a model and the model view is current or
    // the Model Tree is visible; otherwise it is left as it was.
    if (entry->model && (modelView || (ModelTreeDialog && ModelTreeDialog->IsWindowVisible())))
        entry->model->InsertIntoTree(0, nullptr);
    if (place)
        FillPreview();
    return true;
}

bool EditorSelectObject(CObjectNode* definition, CObjectState* state, bool place)
{
    if (!definition)
        return false;
    SetCurrent(0, nullptr, definition, state, nullptr);
    // A state with a nonzero id selects its own item, otherwise the definition's item is selected.
    SelectInModelList(state && state->id ? state->id : definition->id);
    if (place)
        FillPreview();
    return true;
}

bool EditorSelectMacro(CMacro* macro, bool place)
{
    if (!macro)
        return false;
    SetCurrent(0, nullptr, nullptr, nullptr, macro);
    SelectInModelList(macro->id);
    EmptyModelTree();
    if (place)
        FillPreview();
    return true;
}

bool EditorSelectById(uint32_t item, bool place)
{
    if (!item)
        return false;
    // Tried in order: the two light items, model entries, object definitions or states, then
    // macros; the first match wins.
    if (item == ModelListView.spotItem)
        return EditorSelectLight(1, place);
    if (item == ModelListView.pointItem)
        return EditorSelectLight(2, place);
    if (CModelEntry* entry = ModelListRoot ? FindEntryById(ModelListRoot->FirstEntry(), item) : nullptr)
        return EditorSelectModel(entry, place);
    CObjectState* state = nullptr;
    if (CObjectNode* d = ObjectList ? ObjectList->FindByIdOrStateId(item, &state) : nullptr)
        return EditorSelectObject(d, state, place);
    if (CMacro* m = MacroListRoot ? FindMacroById(MacroListRoot->FirstMacro(), item) : nullptr)
        return EditorSelectMacro(m, place);
    return false;
}

bool EditorSelectWorldEntry(CWorldObject* node, bool place)
{
    if (!node)
        return false;
    // A node with a model entry selects that model even when it also has a definition; the
    // definition is selected with no state.
    if (CModelEntry* entry = node->ModelEntry())
        return EditorSelectModel(entry, place);
    if (CObjectNode* definition = node->Definition())
        return EditorSelectObject(definition, nullptr, place);
    return false;
}

CModelEntry* EditedObjectsModel()
{
    // The edited state wins over the definition's first state; with neither the result is null.
    const CObjectState* state = CurrentState    ? CurrentState
                                : CurrentObject ? CurrentObject->firstState
                                                : nullptr;
    return state ? state->modelEntry : nullptr;
}

void ForgetCurrentEntry()
{
    SetCurrent(0, nullptr, nullptr, nullptr, nullptr);
    // The Model Tree lists the current model, which may be the one that goes.
    EmptyModelTree();
    // The preview refers to the entry that goes.
    EmptyPreview();
}

void BindSelectionToObjectProperties(CWorldObject* node)
{
    if (ObjectPropertiesLock || !ObjectPropertiesDialog)
        return;
    CObjectNode* definition = node ? node->Definition() : nullptr;
    if (!definition) {
        ObjectPropertiesDialog->SetObject(nullptr, nullptr, nullptr);
        return;
    }
    // The logic is made on first bind, linked both to the node and to its definition, and stays on
    // the node afterwards.
    if (!node->objectLogic) {
        node->objectLogic = new CObjectLogic;
        node->objectLogic->worldNode = node;
        node->objectLogic->objectNode = definition;
    }
    ObjectPropertiesDialog->SetObject(node->objectLogic, node, nullptr);
}

void UnbindObjectPropertiesInside(CWorldObject* group)
{
    if (!ObjectPropertiesDialog || !group)
        return;
    const CWorldObject* shown = ObjectPropertiesDialog->WorldNode();
    // A node shown outside `group` keeps its binding.
    if (shown && shown->IsDescendantOf(group))
        ObjectPropertiesDialog->SetObject(nullptr, nullptr, nullptr);
}

void EditorForgetNode(const CNode* node)
{
    if (!node)
        return;
    // The element editor drops its pick first, then Object Properties and the attack points dialog
    // let go of the node.
    ElementEditorForgetNode(node);
    if (ObjectPropertiesDialog)
        ObjectPropertiesDialog->Forget(node);
    AttackPointsForget(node);
    // Every occurrence of the node is removed from ObjectsUsingGroup.
    std::erase(ObjectsUsingGroup, node);
}

void EditorForgetTaskLists(const CObjectLogic* logic, bool logicGoes)
{
    if (!logic)
        return;
    // The open element editor is cancelled before Object Properties forgets the logic.
    ElementEditorForgetTaskLists(logic);
    if (ObjectPropertiesDialog)
        ObjectPropertiesDialog->ForgetLogic(logic, logicGoes);
}
