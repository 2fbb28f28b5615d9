// The editor's edits of the world: the paste buffer, Delete, the placement
// preview, the cursor point in a view, the grid-level scan and the path
// connections of World Ground View.
#include "GAMES/Rulo2/editor/EditorEditing.h"
#include "GAMES/Rulo2/editor/EditorGlobals.h"
#include "GAMES/Rulo2/editor/EditorSelection.h"
#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/ModelListServices.h"
#include "GAMES/Rulo2/world/WorldWalkers.h"
#include "tests/world/ServicesFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The top view looks down a hair short of straight: its plane tilts by about 1e-4.
void ExpectNear(const CVector& a, const CVector& b, const char* what)
{
    // Each axis is compared on its own within 1e-3.
    EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-3f) << what;
}

class EditorEditing : public WorldServicesTest
{
protected:
    void SetUp() override
    {
        WorldServicesTest::SetUp();
        chair = AddEntry("Chair", nullptr);
        table = AddEntry("Table", nullptr);
        // Off the grid, so that snapping has to be switched off to see exact moves.
        SnappingMode = 0;
    }
    void TearDown() override
    {
        // Resets the shared editor state so the next test starts from snapping on, grid levels at
        // 0 and no chosen connection.
        SnappingMode = 1;
        GridLevels[0] = GridLevels[1] = GridLevels[2] = 0;
        ConnectionIndex = -1;
        WorldServicesTest::TearDown();
    }
    CWorldObject* PlaceModel(CModelEntry* entry, const CVector& at)
    {
        // Places the model under WorldRoot, named after its entry.
        CWorldObject* node = Place(WorldRoot, entry->GetName(), CWorldObject::KIND_MODEL, entry);
        node->position = at;
        return node;
    }
    static int Count(const CWorldObject* root)
    {
        int n = 0;
        // Counts only direct children, not the contents of groups.
        for (const CWorldObject* c = root->FirstObject(); c; c = c->NextObject())
            ++n;
        return n;
    }

    CModelEntry* chair = nullptr;
    CModelEntry* table = nullptr;
};

// a at (1,0,1) and b at (3,0,1) have their centre at (2,0,1). So the buffer holds (-1,0,0) and
// (1,0,0), and a paste at (10,0,20) puts them at (9,0,20) and (11,0,20).
TEST_F(EditorEditing, CopyKeepsTheWorldAndPasteAtTheCursorPlacesSelectedCopiesAroundIt)
{
    CWorldObject* a = PlaceModel(chair, {1, 0, 1});
    CWorldObject* b = PlaceModel(table, {3, 0, 1});
    // This third chair stays unselected, so it is not copied.
    PlaceModel(chair, {9, 0, 9});

    EXPECT_FALSE(CopySelection()) << "nothing selected: nothing to copy";
    EXPECT_TRUE(PasteBufferEmpty());
    a->selected = b->selected = 1;
    ASSERT_TRUE(CopySelection());
    EXPECT_EQ(Count(WorldRoot), 3) << "Copy leaves the world alone";
    ASSERT_EQ(Count(PasteRoot), 2);
    // The selection's centre (2, 0, 1) is the buffer's origin.
    ExpectNear(PasteRoot->FirstObject()->position, {-1, 0, 0}, "first copy");

    CWorldObject* first = PasteAt({10, 0, 20});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Count(WorldRoot), 5);
    EXPECT_FALSE(a->selected || b->selected) << "the copies become the selection";
    ExpectNear(first->position, {9, 0, 20}, "pasted chair");
    ExpectNear(first->NextObject()->position, {11, 0, 20}, "pasted table");
    EXPECT_TRUE(first->selected && first->NextObject()->selected);
    EXPECT_EQ(first->ModelEntry(), chair);
    EXPECT_FALSE(PasteBufferEmpty()) << "the buffer stays for further pastes";

    // The paste snaps as a whole: the nearest copy lands on the grid.
    SnappingMode = 1;
    first = PasteAt({0.1f, 0, 0.1f});
    // Without snapping the first copy would land at (-0.9,0,0.1). Snapped as a group it lands at
    // (-1,0,0).
    ExpectNear(first->position, {-1, 0, 0}, "snapped paste");

    // Shown at the cursor, the buffer stands where a paste there goes, and comes back exactly.
    const CVector kept = PasteRoot->FirstObject()->position;
    {
        // While this object lives, the buffer stands snapped at the cursor. Its end puts back the
        // exact positions, as the exact comparisons below check.
        const CShownPasteBuffer shown({10.1f, 0, 20.1f});
        ExpectNear(PasteRoot->FirstObject()->position, {9, 0, 20}, "shown snapped at the cursor");
        ExpectNear(PasteRoot->FirstObject()->NextObject()->position, {11, 0, 20}, "and its second copy");
    }
    EXPECT_EQ(PasteRoot->FirstObject()->position.x, kept.x);
    EXPECT_EQ(PasteRoot->FirstObject()->position.z, kept.z);
    first = PasteAt({10.1f, 0, 20.1f});
    ExpectNear(first->position, {9, 0, 20}, "the paste goes where it was shown");

    // Esc empties the buffer and the selection.
    ClearEditorSelection();
    EXPECT_TRUE(PasteBufferEmpty());
    EXPECT_FALSE(WorldWalk::HasSelection(WorldRoot));
    // With the buffer emptied, a paste gives nullptr.
    EXPECT_EQ(PasteAt({0, 0, 0}), nullptr);
}

TEST_F(EditorEditing, CutAndDeleteTakeTheSelectionOutAndAModelOnlyInTheBufferStaysUsed)
{
    CWorldObject* a = PlaceModel(chair, {1, 0, 0});
    PlaceModel(table, {2, 0, 0});
    a->selected = 1;
    ASSERT_TRUE(CutSelection());
    EXPECT_EQ(Count(WorldRoot), 1);
    EXPECT_EQ(Count(PasteRoot), 1);

    // The chair now lives in the paste buffer only: it still counts as used.
    MarkUnused(ModelListRoot);
    EXPECT_FALSE(chair->noUsers);
    EXPECT_FALSE(table->noUsers);
    EmptyPasteBuffer();
    MarkUnused(ModelListRoot);
    EXPECT_TRUE(chair->noUsers);

    // Object definitions too.
    CObjectNode* door = AddDefinition("Door", chair, 1);
    // A definition placed only in the buffer is also kept as used.
    Place(PasteRoot, "door", CWorldObject::KIND_OBJECT, door);
    ObjectList->MarkUnused();
    EXPECT_EQ(door->unused, 0);
    EmptyPasteBuffer();

    // Delete in a world view removes the selected nodes; without a selection nothing.
    EXPECT_EQ(DeleteSelection(VIEW_PERSPECTIVE), 0);
    WorldRoot->FirstObject()->selected = 1;
    EXPECT_EQ(DeleteSelection(VIEW_TOP), 1);
    EXPECT_EQ(WorldRoot->firstChild, nullptr);
}

TEST_F(EditorEditing, ClearingTheWorldEmptiesTheBufferBeforeItsModelsGo)
{
    PlaceModel(chair, {0, 0, 0})->selected = 1;
    ASSERT_TRUE(CopySelection());
    ClearWorld();
    // The fixture's entry pointers are dropped after ClearWorld so nothing later uses them.
    chair = table = nullptr;
    EXPECT_TRUE(PasteBufferEmpty()) << "copies must not outlive the models they show";
}

TEST_F(EditorEditing, GroundViewDeleteRemovesThePathConnectionsBothWays)
{
    CWorldObject* a = PlaceModel(chair, {0, 0, 0});
    CWorldObject* b = PlaceModel(table, {1, 0, 0});
    CWorldObject* c = PlaceModel(table, {2, 0, 0});
    a->AddConnection(b, false);
    b->AddConnection(a, false);
    // c links one way into a. It is removed too, so every link involving a goes.
    c->AddConnection(a, false);
    a->selected = 1;
    EXPECT_EQ(DeleteSelection(VIEW_WORLD_GROUND), 2);
    EXPECT_TRUE(a->connections.empty());
    EXPECT_TRUE(b->connections.empty());
    EXPECT_TRUE(c->connections.empty());
    EXPECT_EQ(Count(WorldRoot), 3) << "the objects stay in World Ground View";
}

TEST_F(EditorEditing, EnterAndSpaceStepTheBlockFlagsOfTheCurrentConnection)
{
    // Only a model instance whose model has a ground map (shape outlines) takes part.
    chair->model = new CRootNode();
    chair->model->hasShape = 1;
    table->model = new CRootNode();
    table->model->hasShape = 1;
    CWorldObject* a = PlaceModel(chair, {0, 0, 0});
    CWorldObject* b = PlaceModel(table, {1, 0, 0});
    CWorldObject* c = PlaceModel(table, {2, 0, 0});
    a->AddConnection(b, false);
    b->AddConnection(a, false);
    a->AddConnection(c, false);
    a->selected = 1;

    // ConnectionIndex is still -1 here, so there is nothing to step.
    EXPECT_FALSE(StepConnectionBlock()) << "no connection chosen yet";
    ASSERT_TRUE(NextConnection());
    EXPECT_EQ(ConnectionIndex, 0);
    const struct
    {
        uint8_t own, back;
    } steps[] = {{1, 0}, {0, 1}, {0, 0}, {1, 0}};
    for (const auto& s : steps) {
        ASSERT_TRUE(StepConnectionBlock());
        EXPECT_EQ(a->connections[0].flag, s.own);
        EXPECT_EQ(b->connections[0].flag, s.back);
    }
    ASSERT_TRUE(NextConnection());
    ASSERT_TRUE(NextConnection());
    // a has two connections (to b and c). From 0, two steps give 1 and then 0 again.
    EXPECT_EQ(ConnectionIndex, 0) << "wraps at the connection count";
    // A connection without a way back steps its own flag only.
    ConnectionIndex = 1;
    // Index 1 is a→c. c has no link back to a, so only a's flag changes.
    ASSERT_TRUE(StepConnectionBlock());
    EXPECT_EQ(a->connections[1].flag, 1);
    chair->model->hasShape = 0;
    EXPECT_FALSE(NextConnection()) << "a model without a ground map";
}

TEST_F(EditorEditing, PageKeysStepTheDepthGridLevelToTheNextObjectPosition)
{
    // The stop heights on y are 1 and 3 from the chairs and 4 from the lamp inside the group. The
    // group's own 2 is skipped, so Page Up from 1 goes to 3. From 4 there is nothing higher, and
    // the level stays put.
    PlaceModel(chair, {0, 1, 5});
    PlaceModel(chair, {2, 3, -1});
    CWorldObject* group = Place(WorldRoot, "group", CWorldObject::KIND_GROUP, nullptr);
    group->position = CVector(0, 2, 0); // groups are no positions to stop at
    Place(group, "lamp", CWorldObject::KIND_MODEL, table)->position = CVector(7, 4, 2);

    const struct
    {
        ViewIndex view;
        bool pageUp;
        int axis;
        float from, to;
    } cases[] = {
        {VIEW_PERSPECTIVE, true, 1, 0, 1},  {VIEW_PERSPECTIVE, true, 1, 1, 3},
        {VIEW_PERSPECTIVE, false, 1, 3, 1}, {VIEW_PERSPECTIVE, true, 1, 4, 4},
        {VIEW_TOP, false, 1, 1.5f, 3},      {VIEW_TOP, true, 1, 1.5f, 1},
        {VIEW_FRONT, true, 2, 0, 2},        {VIEW_FRONT, false, 2, 0, -1},
        {VIEW_SIDE, false, 0, 0, 2},        {VIEW_SIDE, true, 0, 2, 0},
        {VIEW_MODEL, false, 1, 3, 1},       {VIEW_MODEL, true, 1, 3, 3},
        {VIEW_WORLD_GROUND, true, 1, 3, 4},
    };
    for (const auto& c : cases) {
        GridLevels[c.axis] = c.from;
        StepGridLevel(c.view, c.pageUp);
        EXPECT_FLOAT_EQ(GridLevels[c.axis], c.to)
            << "view " << int(c.view) << (c.pageUp ? " Page Up" : " Page Down") << " from " << c.from;
    }
}

TEST_F(EditorEditing, TheCursorPointKeepsTheViewsPointUnderTheCursor)
{
    CCameraView top;
    top.zoom = 4;
    top.yaw = 3.14159265f;
    top.pitch = 1.5706964f;
    top.orthographic = 1;
    top.target[0] = 1;
    CCameraView persp;
    persp.zoom = 4;
    persp.yaw = 3.14159265f;
    persp.pitch = 0;
    // The eye stands 1.3 to the power of the zoom from the target.
    const float halfH = std::pow(1.3f, 4.0f) * std::tan(3.14159265f / 8);
    const struct
    {
        const char* what;
        const CCameraView* view;
        float x, y;
        CVector point;
    } cases[] = {
        {"centre is the target", &top, 320, 240, {1, 0, 0}},
        {"top view: right is +x", &top, 480, 240, {3, 0, 0}},
        {"top view: up is +z", &top, 320, 0, {1, 0, 4}},
        {"perspective: top edge", &persp, 320, 0, {0, halfH, 0}},
        {"perspective: right edge", &persp, 640, 240, {halfH / 0.75f, 0, 0}},
    };
    for (const auto& c : cases)
        ExpectNear(CursorPointInView(*c.view, c.x, c.y, 640, 480), c.point, c.what);
    // 16 pixels across in the top view at zoom 4 move 0.2 along x.
    ExpectNear(CursorOffsetInView(top, 16, 0, 640, 480), {0.2f, 0, 0}, "an offset scales with the zoom");
    // A zero-sized render area gives a zero offset, not a division by zero size.
    ExpectNear(CursorOffsetInView(top, 16, 0, 0, 0), {0, 0, 0}, "no render area");
}

TEST_F(EditorEditing, ThePreviewFollowsTheCursorSnappedAndAClickPlacesIt)
{
    Place(PreviewRoot, "chair", CWorldObject::KIND_MODEL, chair)->position = CVector(-0.5f, 0, 0);
    Place(PreviewRoot, "table", CWorldObject::KIND_MODEL, table)->position = CVector(0.5f, 0, 0);
    PlaceModel(chair, {0, 0, 0})->selected = 1;

    // The preview chair stands 0.5 left of the cursor, so (3,0,3) puts it at (2.5,0,3).
    SnapSelection({3, 0, 3});
    ExpectNear(PreviewRoot->FirstObject()->position, {2.5f, 0, 3}, "follows");
    SnapSelection({5, 0, 3});
    ExpectNear(PreviewRoot->FirstObject()->position, {4.5f, 0, 3}, "moves from where it was");
    SnappingMode = 1;
    // With snapping on, the cursor (5.1,0,3.05) is taken as (5,0,3), which puts the chair back at
    // (4.5,0,3).
    SnapSelection({5.1f, 0, 3.05f});
    ExpectNear(PreviewRoot->FirstObject()->position, {4.5f, 0, 3}, "snapped back onto the grid");

    ASSERT_TRUE(PlaceNewObject());
    EXPECT_EQ(PreviewRoot->firstChild, nullptr);
    EXPECT_EQ(Count(WorldRoot), 3);
    // The chair placed at the start loses its selection. The two placed copies are the only
    // selected nodes.
    EXPECT_EQ(WorldWalk::CountNodes(WorldRoot, true), 2) << "only the placed objects are selected";
    EXPECT_FALSE(PlaceNewObject()) << "an empty preview places nothing";
}

TEST_F(EditorEditing, SelectionDragsMoveAndTurnFromTheStartOfTheDrag)
{
    CWorldObject* a = PlaceModel(chair, {1, 0, 0});
    CWorldObject* b = PlaceModel(table, {3, 0, 0});
    // With nothing selected there is no drag to start.
    EXPECT_FALSE(BeginSelectionDrag());
    a->selected = b->selected = 1;
    ASSERT_TRUE(BeginSelectionDrag());
    MoveSelectionBy({0, 0, 1});
    MoveSelectionBy({0, 0, 2}); // from the start, not added up
    ExpectNear(a->position, {1, 0, 2}, "moved");
    TurnSelectionBy(3.14159265f);
    // The turn also starts from the drag's start, dropping the move. Turning a at (1,0,0) half a
    // turn about (2,0,0) gives (3,0,0).
    ExpectNear(a->position, {3, 0, 0}, "half a turn about the centre (2, 0, 0)");
    ExpectNear(b->position, {1, 0, 0}, "half a turn");
    EndSelectionDrag();

    // A dragged point follows and snaps.
    CVector point(0, 0, 0);
    EditorDraggedPoint = &point;
    SnappingMode = 1;
    // With snapping on, (1.1,0,0.05) becomes (1,0,0).
    MovePointTo({1.1f, 0, 0.05f});
    SnapDraggedNode();
    ExpectNear(point, {1, 0, 0}, "dragged point");
    // The pointer is cleared before the local point goes out of scope.
    EditorDraggedPoint = nullptr;
}

} // namespace
