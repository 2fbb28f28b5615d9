// The Model Tree window: the current model's nodes, renaming with the shape
// node, deleting, and the mesh commands.
#include "GAMES/Rulo2/Model.h"
#include "GAMES/Rulo2/app/CameraViews.h"
#include "GAMES/Rulo2/editor/EditorGlobals.h"
#include "GAMES/Rulo2/editor/ModelTreeDlg.h"
#include "GAMES/Rulo2/world/CFrameNode.h"
#include "GAMES/Rulo2/world/CLocatorNode.h"
#include "GAMES/Rulo2/world/CMeshDrawing.h"
#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "tests/editor/EditorWindowsFixture.h"
#include "tests/world/ServicesFixture.h"

namespace {

class ModelTree : public editortest::EditorWindowsTest
{
protected:
    void SetUp() override
    {
        EditorWindowsTest::SetUp();
        auto* model = new CRootNode();
        frame = new CFrameNode("Transform");
        mesh = TriangleMesh("TransformShape");
        frame->AddChild(mesh);
        model->AddChild(frame);
        other = TriangleMesh("Loose");
        model->AddChild(other);
        entry = new CModelEntry;
        entry->SetName("Gate");
        entry->model = model;
        ModelListRoot->AddChild(entry);
        EditorSelectModel(entry, false);
        Window().Rebuild();
    }
    void TearDown() override
    {
        ModelTreeView.fullView = 0;
        ModelTreeView.locatorDisplay = 0;
        EditorWindowsTest::TearDown();
    }
    static ModelTreeDlg& Window() { return *ModelTreeDialog; }
    static void SelectItem(HTREEITEM item)
    {
        Window().tree.platform::ui::TreeCtrl::SelectItem(item, platform::ui::TreeAction::ByMouse);
    }
    static void EndEdit(const char* text)
    {
        platform::ui::TreeNotify n;
        n.code = platform::ui::TreeCode::EndLabelEdit;
        n.item = Window().tree.TreeCtrl::GetSelectedItem();
        n.text = text;
        Window().OnTreeNotify(n);
    }

    CModelEntry* entry = nullptr;
    CFrameNode* frame = nullptr;
    CMeshNode *mesh = nullptr, *other = nullptr;
};

// In the compact view the frame has no item of its own (id 0); its shape mesh's item stands for
// it, labelled with the frame's name.
TEST_F(ModelTree, RenamingATransformWithAShapeMeshNamesTheMeshAfterIt)
{
    // The compact view shows the transform through its mesh's item.
    ASSERT_EQ(frame->id, 0u);
    ASSERT_NE(mesh->id, 0u);
    EXPECT_EQ(Window().tree.GetItemText(mesh->id), "Transform");
    SelectItem(mesh->id);
    CModelNode* shape = nullptr;
    EXPECT_EQ(Window().Selected(&shape), frame);
    EXPECT_EQ(shape, mesh);
    // Renaming through that item renames the frame and gives its shape mesh the new name followed
    // by "Shape".
    EndEdit("Door");
    EXPECT_STREQ(frame->GetName(), "Door");
    EXPECT_STREQ(mesh->GetName(), "DoorShape");
    EXPECT_EQ(Window().tree.GetItemText(mesh->id), "Door");

    // In the full view each node has its own item and a mesh no shape node.
    Window().OnCommand(ModelTreeDlg::ID_SHOW_ALL_NODES);
    ASSERT_NE(frame->id, 0u);
    SelectItem(other->id);
    EndEdit("Plank");
    EXPECT_STREQ(other->GetName(), "Plank");
    EXPECT_EQ(Window().tree.GetItemText(other->id), "Plank");
    EXPECT_STREQ(mesh->GetName(), "DoorShape");
}

TEST_F(ModelTree, MeshCommandsWorkOnTheSelectedMesh)
{
    SelectItem(mesh->id);
    // The first triangle's second and third indices; inverse culling swaps them, which reverses
    // its winding.
    const uint16_t second = mesh->indices[1], third = mesh->indices[2];
    Window().OnCommand(ModelTreeDlg::ID_INVERSE_CULLING);
    EXPECT_EQ(mesh->indices[1], third);
    EXPECT_EQ(mesh->indices[2], second);
    struct Case
    {
        int id;
        // A pointer to member lets one loop check every flag command against its field.
        uint8_t CMeshNode::*flag;
    } cases[] = {{ModelTreeDlg::ID_BACKFACE_CULLING, &CMeshNode::backfaceCulling},
                 {ModelTreeDlg::ID_COMPLEX, &CMeshNode::complex},
                 {ModelTreeDlg::ID_INSIDE, &CMeshNode::inside},
                 {ModelTreeDlg::ID_SMOOTH, &CMeshNode::smooth},
                 {ModelTreeDlg::ID_LIGHT_FLARE, &CMeshNode::lightFlare}};
    for (const Case& k : cases) {
        const uint8_t before = mesh->*k.flag;
        Window().OnCommand(k.id);
        // Each command toggles the selected mesh's flag: 0 becomes 1 and anything else becomes 0.
        EXPECT_EQ(mesh->*k.flag, before ? 0 : 1) << k.id;
        // The unselected mesh must still hold the value a freshly built mesh has.
        EXPECT_EQ(other->*k.flag, CMeshNode("x").*k.flag) << k.id;
    }
}

TEST_F(ModelTree, DeleteRemovesTheNodeAndItsShapeInTheModelViewOnly)
{
    SelectItem(mesh->id);
    platform::ui::TreeNotify del;
    del.code = platform::ui::TreeCode::KeyDown;
    // The test sends this key code as the delete key.
    del.key = 0x2E;
    SelectView(VIEW_PERSPECTIVE);
    // Outside the model view the delete is ignored and the frame stays the model's first child.
    Window().OnTreeNotify(del);
    EXPECT_EQ(entry->model->firstChild, frame);
    SelectView(VIEW_MODEL);
    // In the model view the frame goes with its shape mesh, leaving the loose mesh as the model's
    // only child.
    Window().OnTreeNotify(del);
    EXPECT_EQ(entry->model->firstChild, other);
    EXPECT_EQ(other->next, nullptr);
    EXPECT_EQ(Window().tree.GetCount(), 2u);
    SelectView(VIEW_PERSPECTIVE);
}

// A delete and a rename change what the model's counts, bounds and draw list were taken
// from: they are taken again, and the world's bounds follow. A deleted mesh left in the
// draw list would be drawn from freed memory.
TEST_F(ModelTree, DeleteAndRenameRefreshTheModelAndTheWorldsBounds)
{
    // Moving the loose mesh 5 units along x makes the model 5.1 wide, so a later bounds change is
    // easy to see.
    for (int i = 0; i < other->vertexCount; ++i)
        other->vertices[i].x += 5.0f;
    // Added after the mesh, so it becomes the mesh's next sibling, as read below.
    frame->AddChild(new CLocatorNode("Hook"));
    CRootNode* model = entry->model;
    model->Prepare();
    // The world's tile references this entry, so the world's bounds come from this model.
    Tile(WorldRoot)->reference = entry;
    RecomputeWorldBounds();
    // The full view with locators shown gives the locator its own tree item to select.
    ModelTreeView.fullView = 1;
    ModelTreeView.locatorDisplay = 1;
    Window().Rebuild();
    ASSERT_EQ(model->triangleCount, 2u);
    ASSERT_NEAR(WorldBounds.max.x - WorldBounds.min.x, 5.1f, 1e-3f);
    // Saved before the delete: half of 5.1 is 2.55, so centre.x - 2.55 is the old minimum x, used
    // at the end.
    const CVector centre = model->boundsCentre;

    CLocatorNode* hook = static_cast<CLocatorNode*>(mesh->next);
    ASSERT_TRUE(hook && hook->id);
    SelectItem(hook->id);
    // After the rename the model's counts are taken again; the test expects one snapper and one
    // locator.
    EndEdit("snapperHook");
    EXPECT_EQ(model->snapperCount, 1);
    EXPECT_EQ(model->locatorCount, 1);

    SelectView(VIEW_MODEL);
    SelectItem(other->id);
    platform::ui::TreeNotify del;
    del.code = platform::ui::TreeCode::KeyDown;
    del.key = 0x2E;
    Window().OnTreeNotify(del);
    SelectView(VIEW_PERSPECTIVE);
    ASSERT_EQ(frame->next, nullptr);
    // Only the frame's mesh is left: one triangle, three vertices, 0.1 wide.
    EXPECT_EQ(model->triangleCount, 1u);
    EXPECT_EQ(model->vertexCount, 3u);
    EXPECT_NEAR(model->boundsMax.x - model->boundsMin.x, 0.1f, 1e-3f);
    int32_t count = 0;
    // The draw list is rebuilt too, so it holds only the remaining mesh.
    const SDrawListEntry* drawn = DrawListOf(*model, &count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(drawn[0].mesh, mesh);
    // The world's bounds shrink from 5.1 to 0.1 wide with the model.
    EXPECT_NEAR(WorldBounds.max.x - WorldBounds.min.x, 0.1f, 1e-3f);
    // The model keeps its place: what is left is where it was.
    EXPECT_NEAR(model->boundsMin.x, centre.x - 2.55f, 1e-3f);
}

TEST_F(ModelTree, WithoutACurrentModelNothingHappens)
{
    SelectItem(mesh->id);
    // The tree item stays selected, but with no current model neither the flag command nor the
    // rename below may change anything.
    ForgetCurrentEntry();
    const uint8_t culling = mesh->backfaceCulling;
    Window().OnCommand(ModelTreeDlg::ID_BACKFACE_CULLING);
    EndEdit("Gone");
    EXPECT_EQ(mesh->backfaceCulling, culling);
    EXPECT_STREQ(frame->GetName(), "Transform");
}

} // namespace
