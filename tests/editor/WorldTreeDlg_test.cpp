// The World Tree window: the tree of groups and objects, selection mirrored into
// the other windows, drags between groups, and the group commands.
#include "GAMES/Rulo2/app/CameraViews.h"
#include "GAMES/Rulo2/behaviour/CTaskList.h"
#include "GAMES/Rulo2/behaviour/CTaskParam.h"
#include "GAMES/Rulo2/editor/EditorGlobals.h"
#include "GAMES/Rulo2/editor/WorldTreeDlg.h"
#include "GAMES/Rulo2/editor/terrain/CTerrainRules.h"
#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/WorldTreeWalk.h"
#include "GAMES/Rulo2/world/WorldWalkers.h"
#include "platform/ui/Ui.h"
#include "tests/editor/EditorWindowsFixture.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

using editortest::Boxes;
using platform::ui::TreeCtrl;

class WorldTreeWindow : public editortest::EditorWindowsTest
{
protected:
    void SetUp() override
    {
        EditorWindowsTest::SetUp();
        // The fixture's world: group "Haus_01" holds group "Etage_0", which holds a placed "Chair"
        // (a) and a tile (b); group "Strasse" holds another tile (c). Tests compare against these
        // pointers, so the order of building them matters.
        house = Group(WorldRoot, "Haus_01");
        floor = Group(house, "Etage_0");
        chair = Definition("Chair", KIND_ITEM);
        a = Placed(floor, chair);
        b = Tile(floor);
        street = Group(WorldRoot, "Strasse");
        c = Tile(street);
        // The window is filled after the world is built; tests that add nodes later call
        // WorldRoot->InsertIntoTree(0) before they work through the tree.
        ShowWorld();
    }
    // The texts of a node's items below its own, in order.
    static std::vector<std::string> ChildTexts(const CWorldObject* node)
    {
        std::vector<std::string> texts;
        // A node's id is its item handle, so the walk starts at the node's first child item and
        // follows siblings; a node with no children gives an empty vector.
        for (HTREEITEM i = WorldTree().GetChildItem(node->id); i; i = WorldTree().GetNextSiblingItem(i))
            texts.push_back(WorldTree().GetItemText(i));
        return texts;
    }
    // Each node's item exists and stands for the node, once.
    static void ExpectItemsMatchNodes()
    {
        // Every node must have a live item that NodeOf maps back to it, and a non-root node's item
        // must sit under its parent's item. Comparing the total with the tree's item count then
        // shows that no leftover item survives a move or a delete.
        size_t nodes = 0;
        WalkWorldTree(WorldRoot, [&](CWorldObject* n) {
            ++nodes;
            EXPECT_TRUE(WorldTree().ItemExists(n->id)) << WorldWalk::TreeText(n);
            EXPECT_EQ(WorldTreeDialog->NodeOf(n->id), n);
            if (n->parent && n != WorldRoot) {
                EXPECT_EQ(WorldTree().GetParentItem(n->id), n->parent->id) << WorldWalk::TreeText(n);
            }
        });
        EXPECT_EQ(WorldTree().GetCount(), nodes);
    }

    CWorldObject *house = nullptr, *floor = nullptr, *street = nullptr;
    CObjectNode* chair = nullptr;
    CWorldObject *a = nullptr, *b = nullptr, *c = nullptr;
};

TEST_F(WorldTreeWindow, ShowsTheWorldWithItemTextsAndMapsItemsBackToNodes)
{
    ExpectItemsMatchNodes();
    EXPECT_EQ(WorldTree().GetItemText(WorldRoot->id), "World");
    EXPECT_EQ(ChildTexts(WorldRoot), (std::vector<std::string>{"Haus_01", "Strasse"}));
    EXPECT_EQ(ChildTexts(floor), (std::vector<std::string>{"Chair", "Tile"}));
    // F5 rebuilds it the same way; an object now in a state of its own shows the state.
    chair->AddState("OPEN");
    a->objectLogic = new CObjectLogic;
    a->objectLogic->animation = chair->firstState;
    // A key-down notification with key code 0x74, which is F5, sent straight to the window's tree
    // handler.
    platform::ui::TreeNotify f5;
    f5.code = platform::ui::TreeCode::KeyDown;
    f5.key = 0x74;
    WorldTreeDialog->OnTreeNotify(f5);
    ExpectItemsMatchNodes();
    EXPECT_EQ(WorldTree().GetItemText(WorldRoot->id), "World");
    // The placed chair's logic now points at the chair's first state, the "OPEN" just added, so
    // its item shows the state's name instead of "Chair".
    EXPECT_EQ(ChildTexts(floor), (std::vector<std::string>{"OPEN", "Tile"}));
}

TEST_F(WorldTreeWindow, SelectionSelectsObjectsMirrorsThemAndBindsObjectProperties)
{
    // Selecting a placed object makes its definition current, selects that definition's item in
    // the model list (hence a non-zero id), binds the properties window to the node and gives the
    // node object logic.
    Select(a);
    EXPECT_TRUE(a->selected);
    EXPECT_EQ(CurrentObject, chair);
    EXPECT_NE(chair->id, 0u);
    EXPECT_EQ(ModelListDialog->tree.TreeCtrl::GetSelectedItem(), chair->id);
    EXPECT_EQ(ObjectPropertiesDialog->WorldNode(), a);
    ASSERT_TRUE(a->objectLogic);

    // A group selects every model below it; the properties window lets go.
    Select(house);
    // The group itself stays unselected; only the models in its branch, a and b, are selected, and
    // c in the other group is not.
    EXPECT_FALSE(house->selected);
    EXPECT_TRUE(a->selected && b->selected);
    EXPECT_FALSE(c->selected);
    EXPECT_EQ(ObjectPropertiesDialog->WorldNode(), nullptr);

    // Ctrl toggles one object and keeps the rest.
    EditorCtrlHeld = [] { return true; };
    Select(c);
    EXPECT_TRUE(a->selected && b->selected && c->selected);
    EXPECT_EQ(CurrentModel, tile);

    // With the parameter-edit flag set the window stays as it is.
    EditorCtrlHeld = [] { return false; };
    // The properties window was released by the group selection above and stays released, although
    // the current object is still the chair.
    ObjectPropertiesLock = true;
    Select(a);
    EXPECT_EQ(CurrentObject, chair);
    EXPECT_EQ(ObjectPropertiesDialog->WorldNode(), nullptr);
}

TEST_F(WorldTreeWindow, AGroupDraggedOntoItsOwnSubGroupShowsNoAndChangesNothing)
{
    // With false the drag is started but not dropped, so the test can check the refused state and
    // then release the button over the sub-group's label itself.
    Drag(WorldTree(), house->id, floor->id, false);
    EXPECT_TRUE(WorldTree().dragging());
    EXPECT_EQ(WorldTree().cursor(), IDC_NO);
    EXPECT_EQ(WorldTree().dropTarget(), 0u);
    int x = 0, y = 0;
    LabelPoint(WorldTree(), floor->id, x, y);
    WorldTree().MouseUp(0, x, y);
    EXPECT_EQ(floor->parent, house);
    EXPECT_EQ(house->parent, WorldRoot);
    ExpectItemsMatchNodes();

    // Onto another group it goes, first, with its branch.
    Drag(WorldTree(), house->id, street->id);
    EXPECT_EQ(house->parent, street);
    EXPECT_EQ(street->firstChild, house);
    EXPECT_EQ(ChildTexts(street), (std::vector<std::string>{"Haus_01", "Tile"}));
    ExpectItemsMatchNodes();
}

TEST_F(WorldTreeWindow, DropsFollowTheGroupAndShiftRules)
{
    struct Case
    {
        const char* what;
        bool shift;
        CWorldObject* dragged;
        CWorldObject* target;
        bool allowed;
    } cases[] = {
        {"object onto a group", false, c, floor, true},
        {"object onto an object", false, c, b, false},
        {"group onto a group below it", false, house, floor, false},
        {"group onto itself", false, house, house, false},
        {"shift: object onto an unselected object", true, c, b, true},
        {"shift: object onto a group", true, c, street, false},
    };
    for (const Case& k : cases) {
        // CanDrop reads the Shift state saved at drag start, so each case sets that field directly
        // and asks without dragging.
        WorldTreeDialog->shiftAtDragStart = k.shift;
        EXPECT_EQ(WorldTreeDialog->CanDrop(k.dragged->id, k.target->id), k.allowed) << k.what;
    }
    // With Shift the selected objects become the children of the target.
    EditorShiftHeld = [] { return true; };
    Select(c);
    // a is marked selected by hand next to c, so the drop must move both selected objects under b;
    // street is left empty because c was its only child.
    a->selected = 1;
    Drag(WorldTree(), c->id, b->id);
    EXPECT_EQ(c->parent, b);
    EXPECT_EQ(a->parent, b);
    EXPECT_EQ(street->firstChild, nullptr);
    ExpectItemsMatchNodes();
}

TEST_F(WorldTreeWindow, NewGroupTakesASelectedObjectDroppedOnIt)
{
    Select(street);
    // The queued answer gives the dialog that the command opens the text "Test" and OK; the new
    // group becomes street's first child.
    platform::ui::QueueDialogAnswer({370, {{1174, "Test"}}, platform::ui::IDOK});
    EXPECT_TRUE(WorldTreeDialog->OnCommand(WorldTreeDlg::ID_NEW_GROUP));
    auto* test = static_cast<CWorldObject*>(street->firstChild);
    ASSERT_TRUE(test);
    EXPECT_STREQ(test->GetName(), "Test");
    EXPECT_EQ(ChildTexts(street), (std::vector<std::string>{"Test", "Tile"}));
    Select(a);
    Drag(WorldTree(), a->id, test->id);
    EXPECT_EQ(a->parent, test);
    ExpectItemsMatchNodes();
    // A cancelled name makes nothing.
    platform::ui::QueueDialogAnswer({370, {{1174, "Other"}}, platform::ui::IDCANCEL});
    Select(street);
    // With the name cancelled, street's first child is still the group made above.
    WorldTreeDialog->OnCommand(WorldTreeDlg::ID_NEW_GROUP);
    EXPECT_EQ(street->firstChild, test);
}

TEST_F(WorldTreeWindow, DeletingTheRootGroupAsksOnceAndLeavesAnEmptyWorld)
{
    Select(a);
    ASSERT_EQ(ObjectPropertiesDialog->WorldNode(), a);
    // Cancel keeps everything.
    Select(WorldRoot);
    // No answer is queued for this first delete, and it removes nothing; the boxes are then
    // cleared so only the confirmed second attempt is counted.
    WorldTreeDialog->OnCommand(WorldTreeDlg::ID_DELETE_GROUP);
    EXPECT_EQ(WorldRoot->firstChild, house);
    Boxes().clear();
    platform::QueueMessageBoxAnswer(platform::IDOK);
    WorldTreeDialog->OnCommand(WorldTreeDlg::ID_DELETE_GROUP);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("Are you sure you want to delete this group?"), std::string::npos);
    EXPECT_EQ(WorldRoot->firstChild, nullptr);
    // The properties window lets go of a because a was deleted with the rest of the world.
    EXPECT_EQ(ObjectPropertiesDialog->WorldNode(), nullptr);
    ExpectItemsMatchNodes();
}

TEST_F(WorldTreeWindow, DeletingAGroupRemovesItsBranchAndItsItems)
{
    Select(floor);
    platform::QueueMessageBoxAnswer(platform::IDOK);
    // Deleting floor takes a and b with it; ExpectItemsMatchNodes also shows that their items are
    // gone.
    WorldTreeDialog->OnCommand(WorldTreeDlg::ID_DELETE_GROUP);
    EXPECT_EQ(house->firstChild, nullptr);
    ExpectItemsMatchNodes();
}

TEST_F(WorldTreeWindow, ContextMenuAndLabelEditingSpareTheRoot)
{
    int x = 0, y = 0;
    LabelPoint(WorldTree(), WorldRoot->id, x, y);
    // Button 1 is pressed and released over the root's label; TrackedMenu returns the context menu
    // that opened.
    WorldTree().MouseDown(1, x, y);
    WorldTree().MouseUp(1, x, y);
    platform::ui::Menu* menu = platform::ui::TrackedMenu();
    ASSERT_TRUE(menu);
    EXPECT_FALSE(menu->FindItem(WorldTreeDlg::ID_RENAME_GROUP)->enabled);
    EXPECT_FALSE(menu->FindItem(WorldTreeDlg::ID_UPDATED)->enabled);
    EXPECT_TRUE(menu->FindItem(WorldTreeDlg::ID_REMOVE_INVALID_PATHS)->enabled);
    // Only groups below the root have editable labels; a placed object such as a does not.
    EXPECT_FALSE(WorldTreeDialog->CanEditLabel(WorldRoot->id));
    EXPECT_FALSE(WorldTreeDialog->CanEditLabel(a->id));
    ASSERT_TRUE(WorldTreeDialog->CanEditLabel(house->id));

    // F2 on a group opens its label; the typed text renames it.
    Select(house);
    WorldTreeDialog->EditCaretLabel();
    ASSERT_EQ(WorldTree().EditingItem(), house->id);
    WorldTree().EditText() = "Haus_99";
    // The edit is ended with false, and the typed text is applied to both the group's name and its
    // item.
    WorldTree().EndEditLabelNow(false);
    EXPECT_STREQ(house->GetName(), "Haus_99");
    EXPECT_EQ(WorldTree().GetItemText(house->id), "Haus_99");

    // "Updated" toggles, and the next menu shows its check.
    WorldTreeDialog->OnCommand(WorldTreeDlg::ID_UPDATED);
    EXPECT_TRUE(house->groupFlag);
    LabelPoint(WorldTree(), house->id, x, y);
    WorldTree().MouseDown(1, x, y);
    WorldTree().MouseUp(1, x, y);
    ASSERT_TRUE(platform::ui::TrackedMenu());
    EXPECT_TRUE(platform::ui::TrackedMenu()->FindItem(WorldTreeDlg::ID_UPDATED)->checked);
    // On a group other than the root, removing invalid paths is disabled, while it was enabled on
    // the root.
    EXPECT_FALSE(platform::ui::TrackedMenu()->FindItem(WorldTreeDlg::ID_REMOVE_INVALID_PATHS)->enabled);
}

TEST_F(WorldTreeWindow, HideAndShowGroupLockTheBranchAndFreeItsAncestors)
{
    Select(house);
    // Hiding sets bit 1 of flags on every node of the branch and clears their selection; street,
    // outside the branch, is untouched.
    WorldTreeDialog->OnCommand(WorldTreeDlg::ID_HIDE_GROUP);
    for (CWorldObject* n : {house, floor, a, b}) {
        EXPECT_TRUE(n->flags & 1);
        EXPECT_FALSE(n->selected);
    }
    EXPECT_FALSE(street->flags & 1);
    // Hidden nodes are not selected through their group.
    Select(house);
    EXPECT_FALSE(a->selected);
    // The root is also marked hidden, so showing floor must clear the bit on floor's branch and on
    // its ancestors house and the root.
    WorldRoot->flags |= 1;
    Select(floor);
    WorldTreeDialog->OnCommand(WorldTreeDlg::ID_SHOW_GROUP);
    for (CWorldObject* n : {WorldRoot, house, floor, a, b})
        EXPECT_FALSE(n->flags & 1) << WorldWalk::TreeText(n);
}

TEST_F(WorldTreeWindow, ShowObjectsUsingThatGroupCountsReferrersInsideAndOutside)
{
    // A guard in the street whose task names the chair in the house.
    CObjectNode* guard = Definition("Guard", KIND_CHARACTER_A);
    // The guard stands in street, and its task parameter points at a in house; the tree is
    // refreshed so the guard has an item.
    CWorldObject* g = Placed(street, guard);
    g->objectLogic = new CObjectLogic;
    g->objectLogic->ownTaskList = std::make_unique<CTaskList>();
    auto item = std::make_unique<CTaskItem>();
    auto param = std::make_unique<CObjectParam>();
    param->Set(a);
    item->parameters.push_back(std::move(param));
    g->objectLogic->ownTaskList->AddTask(std::move(item));
    WorldRoot->InsertIntoTree(0);

    struct Case
    {
        CWorldObject* group;
        const char* report;
        bool guardSelected;
    } cases[] = {
        {street,
         "0 objects referring to objects in this group\n0 objects are inside the group\n0 objects are "
         "outside this group",
         false},
        {house,
         "1 objects referring to objects in this group\n0 objects are inside the group\n1 objects are "
         "outside this group",
         true},
        {WorldRoot,
         "1 objects referring to objects in this group\n1 objects are inside the group\n0 objects "
         "are outside this group",
         true},
    };
    // Each pass marks a selected, selects a group and runs the command: a is deselected each time,
    // and the guard is selected and stored in ObjectsUsingGroup only when the object it names lies
    // inside the group. For street it refers to nothing inside; for house it refers from outside;
    // for the root it refers from inside.
    for (const Case& k : cases) {
        Boxes().clear();
        a->selected = 1;
        Select(k.group);
        WorldTreeDialog->OnCommand(WorldTreeDlg::ID_SHOW_OBJECTS_USING);
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_NE(Boxes()[0].find(k.report), std::string::npos) << Boxes()[0];
        EXPECT_EQ(bool(g->selected), k.guardSelected);
        EXPECT_FALSE(a->selected);
        EXPECT_EQ(ObjectsUsingGroup.size(), k.guardSelected ? 1u : 0u);
    }
}

TEST_F(WorldTreeWindow, NewTerrainLinksAnExistingGroupOnceInFrontOfItsSiblings)
{
    // An existing group "Hills" with a tile inside it, refreshed into the tree before the command
    // runs.
    CWorldObject* hills = Group(street, "Hills");
    CWorldObject* inHills = Tile(hills);
    WorldRoot->InsertIntoTree(0);
    Select(street);
    platform::ui::QueueDialogAnswer({370, {{1174, "hills"}}, platform::ui::IDOK});
    WorldTreeDialog->OnCommand(WorldTreeDlg::ID_NEW_TERRAIN);
    ASSERT_EQ(street->firstChild, hills);
    // The typed "hills" matches the existing "Hills" group despite the case; counting the group in
    // street's child list shows that it was moved to the front rather than linked in twice.
    int links = 0;
    for (CNode* n = street->firstChild; n; n = n->next)
        links += n == hills ? 1 : 0;
    EXPECT_EQ(links, 1);
    auto* terrain = static_cast<CWorldObject*>(hills->firstChild);
    // The new terrain node is put in front of the tile already in the group, and its terrain
    // points back to the node as owner.
    ASSERT_TRUE(terrain && terrain->Terrain());
    EXPECT_EQ(terrain->Terrain()->owner, terrain);
    EXPECT_EQ(terrain->next, inHills);
    ExpectItemsMatchNodes();
    EXPECT_EQ(ChildTexts(street).front(), "Hills");
    EXPECT_EQ(ChildTexts(hills), (std::vector<std::string>{"hills", "Tile"}));
    // A new name makes a new group.
    Select(street);
    platform::ui::QueueDialogAnswer({370, {{1174, "Lake"}}, platform::ui::IDOK});
    // A name with no matching group makes a new group "Lake" in front of street's children, with a
    // terrain node as its first child.
    WorldTreeDialog->OnCommand(WorldTreeDlg::ID_NEW_TERRAIN);
    EXPECT_STREQ(street->firstChild->GetName(), "Lake");
    EXPECT_TRUE(static_cast<CWorldObject*>(street->firstChild->firstChild)->Terrain());
    ExpectItemsMatchNodes();
}

TEST_F(WorldTreeWindow, ADoubleClickMovesTheViewToTheObject)
{
    b->position = CVector(3, 4, 5);
    Select(b);
    int x = 0, y = 0;
    LabelPoint(WorldTree(), b->id, x, y);
    // Double-clicking b's label moves the view target to b's position, here x 3 and z 5; y is
    // checked below.
    WorldTree().DoubleClick(x, y);
    ASSERT_TRUE(CurrentView);
    EXPECT_FLOAT_EQ(CurrentView->target[0], 3);
    EXPECT_FLOAT_EQ(CurrentView->target[2], 5);
    // A group does not move it.
    Select(house);
    LabelPoint(WorldTree(), house->id, x, y);
    WorldTree().DoubleClick(x, y);
    // Target y is still 4 from b, so double-clicking the group left the view where it was.
    EXPECT_FLOAT_EQ(CurrentView->target[1], 4);
}

} // namespace

TEST_F(WorldTreeWindow, RemoveInvalidPathsChecksTheWorldOnce)
{
    // Two tiles without ground outlines: no path joins them, so their connection goes both ways.
    b->AddConnection(c, false);
    c->AddConnection(b, false);
    Select(WorldRoot);
    WorldTreeDialog->OnCommand(WorldTreeDlg::ID_REMOVE_INVALID_PATHS);
    EXPECT_TRUE(b->connections.empty());
    EXPECT_TRUE(c->connections.empty());
    std::ifstream in(dir.path / "log.txt", std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Counts every occurrence of a line in the log; searching again from at + 1 also finds
    // overlapping matches.
    auto count = [&log](const std::string& line) {
        size_t n = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("Checking for crossed-over paths..."), 1u) << log;
    EXPECT_EQ(count("Checking for invalid connections..."), 1u) << log;
    // Each message appears exactly once, so the check ran once and reported the pair of
    // connections as one invalid connection.
    EXPECT_EQ(count("Invalid path connection found (removed)"), 1u) << log;
}
