#include "GAMES/Rulo2/editor/ModelTreeDlg.h"

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/Model.h"
#include "GAMES/Rulo2/app/CameraViews.h"
#include "GAMES/Rulo2/app/GameClock.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/editor/ContextMenus.h"
#include "GAMES/Rulo2/editor/EditorCurrent.h"
#include "GAMES/Rulo2/editor/EditorGlobals.h"
#include "GAMES/Rulo2/world/CMeshNode.h"
#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/MeshShape.h"
#include "GAMES/Rulo2/world/SnapPoints.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using platform::ui::TreeCode;
using platform::ui::TreeNotify;

namespace {

constexpr int kModelTreeKeyF2 = 0x71;
constexpr int kModelTreeKeyDelete = 0x2E;

CMeshNode* TreeAsMesh(CModelNode* node)
{
    return node && node->modelKind == CModelNode::KIND_MESH ? static_cast<CMeshNode*>(node) : nullptr;
}

} // namespace

ModelTreeDlg::ModelTreeDlg()
    : CToolWindow(IDD, "ModelTreeDlg", "Model Tree", true, "ShowModelTree", &ShowModelTreeFlag, 150, 300)
{
    AddSizedTree(IDC_TREE, tree);
    tree.TakeKeys({kModelTreeKeyF2, kModelTreeKeyDelete});
    // The model nodes fill this tree from now on.
    ModelTreeView.control = &tree;
}

ModelTreeDlg::~ModelTreeDlg()
{
    if (ModelTreeView.control == &tree)
        ModelTreeView.control = nullptr;
}

bool ModelTreeDlg::OnInitDialog()
{
    CToolWindow::OnInitDialog();
    tree.setTipCallback([](CIntelliTip& tip, HTREEITEM item) {
        CRootNode* model = Model();
        CModelNode* node = model ? model->FindSelectedInTree(nullptr, nullptr, item) : nullptr;
        if (!node)
            return false;
        char text[2048] = {};
        node->Describe(text, sizeof text);
        return tip.show(text);
    });
    tree.notify = [this](const TreeNotify& n) { OnTreeNotify(n); };
    return true;
}

CRootNode* ModelTreeDlg::Model()
{
    return CurrentModel ? CurrentModel->model : nullptr;
}

void ModelTreeDlg::Rebuild()
{
    if (CRootNode* model = Model())
        model->InsertIntoTree(0, nullptr);
    else
        tree.deleteAllItems(false);
}

CModelNode* ModelTreeDlg::Selected(CModelNode** shape) const
{
    CModelNode* node = nullptr;
    CModelNode* child = nullptr;
    CRootNode* model = Model();
    const HTREEITEM caret = tree.TreeCtrl::GetSelectedItem();
    if (!model || !caret || !model->FindSelectedInTree(&node, &child, caret))
        return nullptr;
    if (shape)
        *shape = child;
    return node;
}

void ModelTreeDlg::Rename(const char* text)
{
    CModelNode* shape = nullptr;
    CModelNode* node = Selected(&shape);
    if (!node || !text || !*text)
        return;
    node->SetName(text);
    if (node->id)
        tree.SetItemText(node->id, text);
    if (shape) {
        shape->SetName((std::string(text) + "Shape").c_str());
        // A frame merged with its mesh shows through the mesh's item.
        if (shape->id)
            tree.SetItemText(shape->id, node->id ? shape->GetName() : text);
    }
    ModelChanged();
}

void ModelTreeDlg::ModelChanged()
{
    // The draw list, counts and bounds are taken from the nodes: they must not keep a
    // removed mesh, and the world's bounds follow the model's.
    CRootNode* model = Model();
    if (model)
        model->Remeasure();
    if (!WorldRoot)
        return;
    // The world's users of the model snap to its locators as they are now.
    if (model)
        UpdateSnapPointsOfModel(WorldRoot, model);
    RecomputeWorldBounds();
}

void ModelTreeDlg::DeleteSelected()
{
    CModelNode* shape = nullptr;
    CModelNode* node = Selected(&shape);
    if (!node || node == Model())
        return;
    if (MaterialManagerDialog)
        MaterialManagerDialog->Forget(nullptr);
    if (shape)
        shape->Delete();
    node->Delete();
    // A Mesh menu open for it offers what is gone.
    platform::ui::CloseTrackedMenu();
    ModelChanged();
    Rebuild();
}

void ModelTreeDlg::OnSelectionChanged()
{
    if (!MaterialManagerDialog)
        return;
    MaterialManagerDialog->Refresh(true);
    const CMeshMaterial* m = MaterialManagerDialog->Material();
    if (!m || !TextureManagerDialog || EditorShiftHeld() || CurrentViewIndex() != VIEW_MODEL)
        return;
    if (m->page) {
        int index = 0;
        for (CTexturePage* p = CTexturePage::First(); p && p != m->page; p = p->next)
            ++index;
        TextureManagerDialog->Refresh(TextureManagerDlg::SHOW_PAGES, index, m->pageEntry);
    } else if (m->texture) {
        const std::vector<CTexture*> named = TextureManagerDlg::NamedTextures();
        const auto it = std::find(named.begin(), named.end(), m->texture);
        if (it != named.end())
            TextureManagerDialog->Refresh(TextureManagerDlg::SHOW_TEXTURES, int(it - named.begin()));
    }
}

void ModelTreeDlg::OnTreeNotify(const TreeNotify& n)
{
    if (!Model())
        return;
    switch (n.code) {
    case TreeCode::RClick: {
        uint32_t flags = 0;
        const HTREEITEM item = tree.HitTest(n.x, n.y, &flags);
        CModelNode* shape = nullptr;
        CModelNode* node = nullptr;
        if (item)
            Model()->FindSelectedInTree(&node, &shape, item);
        CMeshNode* mesh = TreeAsMesh(shape ? shape : node);
        const bool meshMenu = mesh && CurrentViewIndex() == VIEW_MODEL;
        // The menus loaded before stay while no new one opens: a menu still shown points into them.
        auto loaded = LoadContextMenus();
        platform::ui::Menu* menu = loaded ? loaded->FindSubMenu(meshMenu ? "Mesh" : "ModelTree") : nullptr;
        if (!menu)
            break;
        contextMenu = std::move(loaded);
        if (meshMenu) {
            menu->CheckMenuItem(ID_BACKFACE_CULLING, mesh->backfaceCulling);
            menu->CheckMenuItem(ID_COMPLEX, mesh->complex);
            menu->CheckMenuItem(ID_INSIDE, mesh->inside);
            menu->CheckMenuItem(ID_SMOOTH, mesh->smooth);
            menu->CheckMenuItem(ID_LIGHT_FLARE, mesh->lightFlare);
        }
        menu->CheckMenuItem(ID_SHOW_ALL_NODES, ModelTreeView.fullView);
        menu->CheckMenuItem(ID_SHOW_LOCATORS, ModelTreeView.locatorDisplay);
        platform::ui::TrackPopupMenu(*menu, tree.ScreenOriginX() + n.x, tree.ScreenOriginY() + n.y, *this);
        break;
    }
    case TreeCode::KeyDown:
        if (n.key == kModelTreeKeyF2 && tree.TreeCtrl::GetSelectedItem())
            tree.EditLabel(tree.TreeCtrl::GetSelectedItem());
        else if (n.key == kModelTreeKeyDelete && CurrentViewIndex() == VIEW_MODEL)
            DeleteSelected();
        break;
    case TreeCode::EndLabelEdit:
        if (!n.cancelled)
            Rename(n.text.c_str());
        break;
    case TreeCode::SelChanged:
        OnSelectionChanged();
        break;
    default:
        break;
    }
}

bool ModelTreeDlg::OnCommand(int id)
{
    if (id == ID_SHOW_ALL_NODES || id == ID_SHOW_LOCATORS) {
        uint8_t& flag = id == ID_SHOW_ALL_NODES ? ModelTreeView.fullView : ModelTreeView.locatorDisplay;
        flag = flag ? 0 : 1;
        if (Model())
            Rebuild();
        return true;
    }
    CModelNode* shape = nullptr;
    CModelNode* node = Selected(&shape);
    CMeshNode* mesh = TreeAsMesh(shape ? shape : node);
    switch (id) {
    case ID_INVERSE_CULLING:
        if (mesh)
            FlipFaceWinding(*mesh);
        return true;
    case ID_INVERSE_NORMALS:
        if (mesh)
            FlipNormals(*mesh);
        return true;
    case ID_BACKFACE_CULLING:
    case ID_COMPLEX:
    case ID_INSIDE:
    case ID_SMOOTH:
    case ID_LIGHT_FLARE:
        if (mesh) {
            uint8_t& flag = id == ID_BACKFACE_CULLING ? mesh->backfaceCulling
                            : id == ID_COMPLEX        ? mesh->complex
                            : id == ID_INSIDE         ? mesh->inside
                            : id == ID_SMOOTH         ? mesh->smooth
                                                      : mesh->lightFlare;
            flag = flag ? 0 : 1;
        }
        return true;
    default:
        if (CToolWindow::OnCommand(id))
            return true;
        // The 3-D view's context menus are tracked with this window as owner: what it
        // does not handle itself goes on to the main window's command table.
        if (!Owner())
            return false;
        Owner()->SendMessage(platform::WM_COMMAND, platform::WPARAM(id));
        return true;
    }
}

namespace {

// The time the model views' animation has reached on the game clock: it follows the clock
// while it plays, and Pause holds it where it stood until Pause is pressed again.
struct SShownAnimationClock
{
    bool frozen = false;
    int64_t heldMs = 0; // the time shown while frozen
    int64_t lagMs = 0;  // how far the shown time lags behind the clock after the pauses
};
SShownAnimationClock ShownAnimation;

int64_t ShownAnimationMs()
{
    const int64_t clock = GameClock.gameClock;
    if (AnimationStopFlag) {
        if (!ShownAnimation.frozen)
            ShownAnimation.heldMs = clock - ShownAnimation.lagMs;
        ShownAnimation.frozen = true;
        return ShownAnimation.heldMs;
    }
    if (ShownAnimation.frozen)
        ShownAnimation.lagMs = clock - ShownAnimation.heldMs;
    ShownAnimation.frozen = false;
    return clock - ShownAnimation.lagMs;
}

// The model's pose at the shown time, wrapped into its animation's range.
float ShownAnimationTime(const CRootNode& model)
{
    if (!model.animated)
        return kRestTime;
    const double start = model.animationStart, length = double(model.animationEnd) - start;
    const int64_t ms = ShownAnimationMs();
    if (!(length > 0.0))
        return float(start);
    double into = std::fmod(double(ms) * 0.001, length);
    if (into < 0.0)
        into += length;
    return float(start + into);
}

// The model views show the model at the origin, posed as its animation stands; the world's
// instances of it set their own matrices whenever they are drawn. Picks pose it the same way,
// so that they find what the view shows.
CRootNode* ModelAtOrigin()
{
    CRootNode* model = ModelTreeDlg::Model();
    if (model)
        model->UpdateWorldMatrix(CMatrix::Identity, ShownAnimationTime(*model));
    return model;
}

// The ground shape is edited on the model at rest.
CRootNode* ModelAtRest()
{
    CRootNode* model = ModelTreeDlg::Model();
    if (model)
        model->UpdateWorldMatrix(CMatrix::Identity, kRestTime);
    return model;
}

} // namespace

bool PickMeshAt(CRootNode& model, int x, int y, uint32_t& item, CMeshNode** mesh)
{
    item = 0;
    if (!DX.device)
        return false;
    // The meshes meet each other's depth only, not the shown frame's (which holds the model
    // itself at the same depth): the nearest one drawn at the pixel is the hit.
    if (DX.zBuffer)
        DX.device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    const bool began = DX.device->BeginScene() == D3D_OK;
    const bool hit = model.Pick(item, x, y, x, y, mesh);
    if (began)
        DX.device->EndScene();
    return hit;
}

bool PickModelNodeAt(int x, int y)
{
    if (CurrentViewIndex() != VIEW_MODEL || !ModelTreeDialog)
        return false;
    CRootNode* model = ModelAtOrigin();
    uint32_t item = 0;
    CMeshNode* mesh = nullptr;
    if (!model || !PickMeshAt(*model, x, y, item, &mesh) || !item)
        return false;
    // The mesh's item (or its frame's, merged with it) becomes the Model Tree's selection, as
    // a click there makes it: the managers follow, and Delete takes it.
    ModelTreeDialog->tree.TreeCtrl::SelectItem(item, platform::ui::TreeAction::ByMouse);
    return true;
}

bool OpenMeshContextMenu(int x, int y)
{
    if (CurrentViewIndex() != VIEW_MODEL || !ModelTreeDialog)
        return false;
    CRootNode* model = ModelAtOrigin();
    uint32_t item = 0;
    CMeshNode* mesh = nullptr;
    if (!model || !PickMeshAt(*model, x, y, item, &mesh) || !mesh || !item)
        return false;
    // The menu's commands act on the Model Tree's selection: the mesh whose flags the
    // menu shows becomes it, or they would switch another mesh's.
    ModelTreeDialog->tree.TreeCtrl::SelectItem(item, platform::ui::TreeAction::ByMouse);
    // The menus loaded before stay while no new one opens: a menu still shown points into them.
    auto loaded = LoadContextMenus();
    platform::ui::Menu* menu = loaded ? loaded->FindSubMenu("Mesh") : nullptr;
    if (!menu)
        return false;
    ModelTreeDialog->contextMenu = std::move(loaded);
    menu->CheckMenuItem(ModelTreeDlg::ID_BACKFACE_CULLING, mesh->backfaceCulling);
    menu->CheckMenuItem(ModelTreeDlg::ID_COMPLEX, mesh->complex);
    menu->CheckMenuItem(ModelTreeDlg::ID_INSIDE, mesh->inside);
    menu->CheckMenuItem(ModelTreeDlg::ID_SMOOTH, mesh->smooth);
    menu->CheckMenuItem(ModelTreeDlg::ID_LIGHT_FLARE, mesh->lightFlare);
    menu->CheckMenuItem(ModelTreeDlg::ID_SHOW_ALL_NODES, ModelTreeView.fullView);
    menu->CheckMenuItem(ModelTreeDlg::ID_SHOW_LOCATORS, ModelTreeView.locatorDisplay);
    platform::ui::TrackPopupMenu(*menu, x, y, *ModelTreeDialog);
    return true;
}

bool DeletePickedModelNode()
{
    if (CurrentViewIndex() != VIEW_MODEL || !ModelTreeDialog || !ModelTreeDlg::Model() ||
        !ModelTreeDialog->Selected(nullptr))
        return false;
    ModelTreeDialog->DeleteSelected();
    if (TextureManagerDialog)
        TextureManagerDialog->Refresh();
    if (MaterialManagerDialog)
        MaterialManagerDialog->Refresh(true);
    return true;
}

bool EditShapeAt(int x, int y)
{
    CRootNode* model = ModelAtRest();
    return model && PickShapePoint(model, x, y);
}

void DrawModelOfModelView()
{
    const ViewIndex view = CurrentViewIndex();
    if (view != VIEW_MODEL && view != VIEW_OBJECT_EDITOR)
        return;
    // The model alone, its meshes selected in the Model Tree outlined.
    if (CRootNode* model = ModelAtOrigin()) {
        model->DrawEditorMarkers();
        return;
    }
    // The Object Editor shows the model of the state it edits.
    CModelEntry* edited = view == VIEW_OBJECT_EDITOR ? EditedObjectsModel() : nullptr;
    if (edited && edited->model) {
        edited->model->UpdateWorldMatrix(CMatrix::Identity, ShownAnimationTime(*edited->model));
        edited->model->DrawEditorMarkers();
    }
}

void DrawShapeOfSelectedMesh()
{
    if (CurrentViewIndex() != VIEW_MODEL_GROUND)
        return;
    if (CRootNode* model = ModelAtRest()) {
        DrawShape(model);
        DrawShapeMarkers(model);
    }
}
