/*
 * The model tree view is checked through a recording tree control. InsertIntoTree fills it from a
 * small model in the full or compact view, with or without locators, and Text prints the rows for
 * comparison. FindSelectedInTree and IsSelectedInModelTree map item ids, or the control's
 * selection, back to nodes, and ClearTreeItems zeroes every node's item id. Every test points the
 * shared ModelTreeView at its FakeTree and leaves a ViewGuard to reset that view.
 */
#include "GAMES/Rulo2/world/TreeControl.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "GAMES/Rulo2/Model.h"
#include "GAMES/Rulo2/world/CFrameNode.h"
#include "GAMES/Rulo2/world/CLocatorNode.h"
#include "GAMES/Rulo2/world/CMeshNode.h"
#include "GAMES/Rulo2/world/CRootNode.h"

namespace {

// Records the items as "text(image)" lines indented by depth.
class FakeTree : public CTreeControl
{
public:
    struct Item
    {
        std::string text;
        uint32_t parent;
        int image = -1;
        bool expanded = false, visible = false;
    };

    // order keeps the insertion order that Text prints, because the map keeps items sorted by id.
    uint32_t InsertItem(const char* text, uint32_t parent) override
    {
        items[++last] = Item{text, parent};
        order.push_back(last);
        return last;
    }
    void SetItemImage(uint32_t item, int image, int) override { items[item].image = image; }
    void Expand(uint32_t item) override { items[item].expanded = true; }
    void EnsureVisible(uint32_t item) override { items[item].visible = true; }
    // Clearing the items also clears the selection.
    void DeleteAllItems() override
    {
        items.clear();
        order.clear();
        selected = 0;
    }
    void SelectItem(uint32_t item) override { selected = item; }
    // Adding to the selection replaces it, so at most one item is selected at a time.
    void AddToSelection(uint32_t item) override { selected = item; }
    uint32_t GetSelectedItem() override { return selected; }

    // Depth counts parent links up to an item with parent 0. The root row has depth 0, its
    // children depth 1, and so on.
    int Depth(uint32_t item) { return items[item].parent ? Depth(items[item].parent) + 1 : 0; }
    // Each row is its depth in spaces, then "text(image)", then a newline. An item that was never
    // given an image shows -1.
    std::string Text()
    {
        std::string out;
        for (uint32_t i : order)
            out += std::string(size_t(Depth(i)), ' ') + items[i].text + "(" + std::to_string(items[i].image) +
                   ")\n";
        return out;
    }

    std::map<uint32_t, Item> items;
    std::vector<uint32_t> order;
    // The first item id is 101, so no item ever has id 0.
    uint32_t last = 100, selected = 0;
};

struct ViewGuard
{
    // The shared view is reset even when an assertion ends the test early.
    ~ViewGuard() { ModelTreeView = SModelTreeView{}; }
};

// root, frame "Body" holding mesh "Box" (first) and locator "tip", frame "Hand" holding locator "grip".
std::unique_ptr<CRootNode> Model()
{
    auto root = std::make_unique<CRootNode>();
    root->SetName("figure");
    auto* body = root->AddChild(new CFrameNode("Body"));
    body->AddChild(new CMeshNode("Box"));
    // tip is the only flagged locator. In the expected rows tip shows image 7 and grip image 3.
    static_cast<CModelNode*>(body->AddChild(new CLocatorNode("tip")))->spareFlag = 1;
    root->AddChild(new CFrameNode("Hand"))->AddChild(new CLocatorNode("grip"));
    return root;
}

TEST(ModelTree, FullAndCompactViews)
{
    ViewGuard guard;
    FakeTree tree;
    ModelTreeView.control = &tree;
    auto root = Model();
    struct Case
    {
        uint8_t full, locators;
        const char* text;
    };
    // In the compact view without locators, Hand's only child is a locator, so Hand gets no row at
    // all. With locators, Hand takes grip's image 3.
    const Case cases[] = {
        {1, 1, "figure(0)\n Body(0)\n  Box(2)\n  tip(7)\n Hand(0)\n  grip(3)\n"},
        {1, 0, "figure(0)\n Body(0)\n  Box(2)\n Hand(0)\n"},
        // Compact: a frame whose first child is a mesh or locator is listed as
        // that child under the frame's name.
        {0, 1, "figure(0)\n Body(2)\n tip(7)\n Hand(3)\n"},
        {0, 0, "figure(0)\n Body(2)\n"},
    };
    for (const Case& c : cases) {
        ModelTreeView.fullView = c.full;
        ModelTreeView.locatorDisplay = c.locators;
        // Text lists every recorded item, so each fill has to empty the control first, or the rows
        // of earlier cases would stay.
        root->InsertIntoTree(0, nullptr);
        EXPECT_EQ(tree.Text(), c.text) << int(c.full) << int(c.locators);
        // After each fill the root row is selected and expanded.
        EXPECT_EQ(tree.selected, root->id);
        EXPECT_TRUE(tree.items[root->id].expanded);
    }
}

TEST(ModelTree, SelectedNodesAreFoundAndMergedFramesComeWithTheirChild)
{
    ViewGuard guard;
    FakeTree tree;
    ModelTreeView.control = &tree;
    ModelTreeView.locatorDisplay = 1;
    auto root = Model();
    // The guard has reset fullView, so this fill uses the compact view.
    root->InsertIntoTree(0, nullptr); // compact view
    CModelNode* body = static_cast<CModelNode*>(root->FindByName("Body"));
    CModelNode* box = static_cast<CModelNode*>(root->FindByName("Box"));
    CModelNode* tip = static_cast<CModelNode*>(root->FindByName("tip"));
    // Body is merged with its first child, so Box holds the row and Body gets no item id.
    EXPECT_EQ(body->id, 0u);
    ASSERT_NE(box->id, 0u);
    CModelNode* node = nullptr;
    CModelNode* child = nullptr;
    // Box's row gives back the frame it is merged into: node is Body and child is Box.
    EXPECT_EQ(root->FindSelectedInTree(&node, &child, box->id), body);
    EXPECT_EQ(node, body);
    EXPECT_EQ(child, box);
    tree.SelectItem(tip->id);
    // With id 0 the control's selected item is used instead. tip has a row of its own, so no child
    // comes with it.
    EXPECT_EQ(root->FindSelectedInTree(&node, &child, 0), tip);
    EXPECT_EQ(child, nullptr);
    EXPECT_TRUE(IsSelectedInModelTree(tip));
    EXPECT_FALSE(IsSelectedInModelTree(box));
    // An id that names no row finds nothing.
    EXPECT_EQ(root->FindSelectedInTree(&node, &child, 9999), nullptr);
}

TEST(CNodeTree, ClearingTheTreeItemsForgetsEveryNodesItem)
{
    CNode root("Models");
    CNode* folder = root.AddChild(new CNode("Doors"));
    CNode* front = folder->AddChild(new CNode("front"));
    // Nodes at every depth, including one with an empty name, are given ids, so the clear can be
    // checked on each of them.
    CNode* other = root.AddChild(new CNode(""));
    root.id = 1;
    folder->id = 2;
    front->id = 3;
    other->id = 4;
    root.ClearTreeItems();
    for (const CNode* n : {static_cast<const CNode*>(&root), static_cast<const CNode*>(folder),
                           static_cast<const CNode*>(front), static_cast<const CNode*>(other)})
        EXPECT_EQ(n->id, 0u) << n->name;
}

} // namespace
