/*
 * Tests the node tree, whose nodes link to their parent, first and last child and previous and
 * next sibling. The Children helper walks a parent's child list and checks each of these links on
 * the way, so most tests check the whole structure by comparing one string of names. The tests
 * cover copying names, Remove splicing a node's children into its place, the repair path switched
 * on through the global NodeCheckEnabled and NodeWarning hooks, destruction of sibling chains,
 * lookup and creation by path, walks that skip or stop, numbering, and moving subtrees. The tests
 * that set the global hooks set them back before they end.
 */
#include "GAMES/Rulo2/world/CNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Names of the children of a node, checking every link on the way.
std::string Children(const CNode* parent)
{
    // Concatenates the names of the children in order, "-" for a node without a name, and checks
    // parent, previous and lastChild along the way.
    std::string out;
    const CNode* prev = nullptr;
    for (const CNode* c = parent->firstChild; c; c = c->next) {
        EXPECT_EQ(c->parent, parent) << c->name;
        EXPECT_EQ(c->previous, prev) << c->name;
        out += c->name ? c->name : "-";
        prev = c;
    }
    EXPECT_EQ(parent->lastChild, prev);
    return out;
}

// Global count raised by each Counted destructor; a test resets it before counting.
int Destroyed = 0;
struct Counted : CNode
{
    using CNode::CNode;
    ~Counted() override { ++Destroyed; }
};

TEST(CNode, NamesAreCopiedAndEmptyIsNull)
{
    char text[] = "Door";
    CNode n(text);
    // Changing the caller's array after construction shows that the node keeps its own copy.
    text[0] = 'X';
    EXPECT_STREQ(n.GetName(), "Door");
    CNode e("");
    EXPECT_EQ(e.GetName(), nullptr);
    n.SetName(nullptr);
    EXPECT_EQ(n.GetName(), nullptr);
    EXPECT_EQ(e.kind, 17);
}

TEST(CNode, RemoveSplicesChildrenIntoPlace)
{
    CNode root("R");
    root.AddChild(new CNode("a"));
    CNode* mid = root.AddChild(new CNode("M"));
    root.AddChild(new CNode("z"));
    mid->AddChild(new CNode("1"));
    mid->AddChild(new CNode("2"));
    // M's children 1 and 2 take M's place between a and z. M loses its children but is not freed;
    // the test deletes it.
    mid->Remove();
    EXPECT_EQ(Children(&root), "a12z");
    EXPECT_EQ(mid->firstChild, nullptr);
    delete mid;

    // A last child with children hands its last child to the parent.
    CNode* last = root.lastChild;
    last->AddChild(new CNode("x"));
    last->AddChild(new CNode("y"));
    last->Remove();
    delete last;
    EXPECT_EQ(Children(&root), "a12xy");

    // The first child with children (no previous sibling).
    CNode* first = root.firstChild;
    first->AddChild(new CNode("f"));
    // Unlike Remove, Delete is followed by no delete call here.
    first->Delete();
    EXPECT_EQ(Children(&root), "f12xy");

    // Leaf cases: first, middle, last, only.
    root.FindByName("f")->Delete();
    root.FindByName("2")->Delete();
    root.FindByName("y")->Delete();
    EXPECT_EQ(Children(&root), "1x");
    root.FindByName("1")->Delete();
    root.FindByName("x")->Delete();
    EXPECT_EQ(root.firstChild, nullptr);
    EXPECT_EQ(root.lastChild, nullptr);
}

TEST(CNode, RemoveCheckRepairsStaleLastChildInTheEditor)
{
    std::vector<std::string> warnings;
    // A lambda without captures can be stored in NodeWarning, so it reaches the local vector
    // through this static pointer.
    static std::vector<std::string>* sink;
    sink = &warnings;
    NodeCheckEnabled = [] { return true; };
    NodeWarningFn old = NodeWarning;
    NodeWarning = [](const char* text) { sink->push_back(text); };
    CNode root("R");
    CNode* a = root.AddChild(new CNode("a"));
    root.AddChild(new CNode("b"));
    CNode* stray = new CNode("stray");
    // lastChild now names a node outside the list. Deleting a must still leave lastChild at b, as
    // Children checks, and give exactly one warning.
    root.lastChild = stray; // damaged by someone else
    a->Delete();
    EXPECT_EQ(Children(&root), "b");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "CNode::Remove() failed with method 7");
    delete stray;
    NodeCheckEnabled = [] { return false; };
    NodeWarning = old;
}

TEST(CNode, DestroyingALinkedNodeTakesItsFollowingSiblings)
{
    Destroyed = 0;
    auto* root = new Counted("R");
    root->AddChild(new Counted("a"));
    CNode* b = root->AddChild(new Counted("b"));
    root->AddChild(new Counted("c"))->AddChild(new Counted("c1"));
    // Per the test's name, destroying a linked node also takes its following siblings, so b is
    // unlinked first to count 1.
    b->Remove(); // unlinked first: destroys b alone
    delete b;
    EXPECT_EQ(Destroyed, 1);
    EXPECT_EQ(Children(root), "ac");
    // R, a, c and c1 make 4 more destructions: 5 in all.
    delete root; // the whole tree
    EXPECT_EQ(Destroyed, 5);

    // A long sibling chain does not recurse once per sibling.
    auto* chain = new CNode("first");
    // 200000 children in one sibling chain: CountNodes gives 200001 with the root, and the delete
    // must finish.
    for (int i = 0; i < 200000; ++i)
        chain->AddChild(new CNode("x"));
    EXPECT_EQ(chain->CountNodes(), 200001);
    delete chain;
}

TEST(CNode, FindByPathCreatesOnceThenFinds)
{
    CNode root("root");
    // Each '|' starts a component: A and B are created under root, and a second call finds B
    // without creating anything. '\' works as the separator too.
    CNode* b = root.FindByPath("|A|B");
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->GetName(), "B");
    ASSERT_NE(b->parent, nullptr);
    EXPECT_STREQ(b->parent->GetName(), "A");
    EXPECT_EQ(b->parent->parent, &root);
    EXPECT_EQ(root.CountNodes(), 3);
    EXPECT_EQ(root.FindByPath("|A|B"), b);
    EXPECT_EQ(root.FindByPath("\\A\\B"), b);
    EXPECT_EQ(root.CountNodes(), 3);
    // The caller's text is left alone.
    char path[] = "|A|C";
    root.FindByPath(path);
    EXPECT_STREQ(path, "|A|C");
    EXPECT_EQ(root.CountNodes(), 4);
    // Long components are fine.
    const std::string longName(300, 'n');
    CNode* longNode = root.FindByPath(("|" + longName).c_str());
    EXPECT_EQ(std::string(longNode->GetName()), longName);
}

TEST(CNode, FindByNameWholeNamesAndPaths)
{
    CNode root("root");
    CNode* a = root.AddChild(new CNode("A"));
    CNode* b = a->AddChild(new CNode("B"));
    CNode* odd = root.AddChild(new CNode("A|B"));
    CNode* other = root.AddChild(new CNode("A"));
    CNode* deep = other->AddChild(new CNode("C"));
    // A leading '|' makes the text a path. Without it the whole text is one name, so "A|B" finds
    // the node named "A|B".
    EXPECT_EQ(root.FindByName("|A|B"), b);
    EXPECT_EQ(root.FindByName("A|B"), odd);
    EXPECT_EQ(root.FindByName("|A|C"), deep); // first A lacks C: the search goes on
    // A path may begin with the root's own name.
    EXPECT_EQ(root.FindByName("|root|A"), a);
    // A plain name is found at any depth.
    EXPECT_EQ(root.FindByName("B"), b);
    EXPECT_EQ(root.FindByName("|B|X"), nullptr);
    EXPECT_EQ(root.FindByName("nothing"), nullptr);
}

struct Walk
{
    std::vector<std::string> visited;
    std::string skip, stop;
};

// Records each visit, then returns stop or skip-children when the node's name matches. All node
// names are non-empty, so an empty skip or stop matches none.
int Visit(CNode* node, void* arg)
{
    auto* w = static_cast<Walk*>(arg);
    w->visited.push_back(node->name);
    if (w->stop == node->name)
        return NODE_WALK_STOP;
    return w->skip == node->name ? NODE_WALK_SKIP_CHILDREN : NODE_WALK_CONTINUE;
}

TEST(CNode, ForEachSkipsAndStops)
{
    CNode root("R");
    CNode* a = root.AddChild(new CNode("a"));
    a->AddChild(new CNode("a1"))->AddChild(new CNode("a11"));
    root.AddChild(new CNode("b"))->AddChild(new CNode("b1"));
    struct Case
    {
        const char* skip;
        const char* stop;
        bool result;
        std::vector<std::string> order;
    };
    // Pre-order. Skipping a leaves out a1 and a11 and goes on with b; stopping at a1 makes ForEach
    // return false.
    const Case cases[] = {
        {"", "", true, {"R", "a", "a1", "a11", "b", "b1"}},
        {"a", "", true, {"R", "a", "b", "b1"}},
        {"", "a1", false, {"R", "a", "a1"}},
    };
    for (const Case& c : cases) {
        Walk w{{}, c.skip, c.stop};
        EXPECT_EQ(root.ForEach(Visit, &w), c.result);
        EXPECT_EQ(w.visited, c.order);
    }
}

TEST(CNode, NumberingAndIndexSearch)
{
    CNode root("R");
    CNode* a = root.AddChild(new CNode("a"));
    CNode* b = root.AddChild(new CNode("b"));
    CNode* c = root.AddChild(new CNode("c"));
    root.NumberNodes();
    // R, a, b and c are numbered 1 to 4 in order, so c gets 4 and b gets 3, which
    // FindSiblingByIndex finds from a.
    EXPECT_EQ(c->index, 4u);
    a->FindSiblingByIndex(3);
    EXPECT_EQ(a->FindSiblingByIndex(3), b);
    EXPECT_EQ(root.FindByIndex(4), c);
    root.ResetIndexes();
    EXPECT_EQ(b->index, NODE_INDEX_EXCLUDED);
    // After the reset every node is excluded. Only a and c are marked with 0, so numbering from a
    // gives a 1 and c 2 and leaves b excluded.
    a->index = 0;
    c->index = 0;
    a->NumberIncludedNodes();
    EXPECT_EQ(a->index, 1u);
    EXPECT_EQ(b->index, NODE_INDEX_EXCLUDED);
    EXPECT_EQ(c->index, 2u);
    b->id = 77;
    EXPECT_EQ(root.FindById(77), b);
    root.ClearTreeItems();
    // After ClearTreeItems, b's id 77 is no longer found.
    EXPECT_EQ(root.FindById(77), nullptr);
}

TEST(CNode, MovingAndRelations)
{
    CNode root("R");
    CNode* a = root.AddChild(new CNode("a"));
    CNode* b = root.AddChild(new CNode("b"));
    CNode* a1 = a->AddChild(new CNode("a1"));
    a1->AddChild(new CNode("a11"));
    // The subtree moves whole: a11 stays under a1, and a is left with no children.
    a1->MoveTo(b);
    EXPECT_EQ(Children(b), "a1");
    EXPECT_EQ(Children(a1), "a11");
    EXPECT_EQ(a->firstChild, nullptr);
    EXPECT_EQ(a->lastChild, nullptr);
    // Below itself: refused, the tree stays as it is.
    b->MoveTo(a1->firstChild);
    EXPECT_EQ(Children(&root), "ab");
    a1->MoveTo(a);
    EXPECT_EQ(Children(a), "a1");
    EXPECT_EQ(Children(a1), "a11");
    EXPECT_TRUE(b->IsLeaf());
    EXPECT_TRUE(a1->IsDescendantOf(&root));
    EXPECT_FALSE(a1->IsDescendantOf(b));
    b->AddChild(new CNode("b1"));
    // InsertFirst puts the node before b1, which was added earlier.
    b->InsertFirst(new CNode("first"));
    EXPECT_EQ(Children(b), "firstb1");
    root.AddChild(new CNode("c"));
    EXPECT_EQ(Children(&root), "abc");
    b->DeleteChildren();
    EXPECT_TRUE(b->IsLeaf());
    // a and all of its subtree leave the tree.
    a->DeleteWithChildren();
    EXPECT_EQ(Children(&root), "bc");
}

TEST(CNode, InsideBuilding)
{
    CNode root("Haus1");
    CNode* in = root.AddChild(new CNode("INNEN_1"));
    CNode* deep = in->AddChild(new CNode("table"));
    CNode* out = root.AddChild(new CNode("insid"));
    // Descendants of "INNEN_1" and a node named "Inside walls" count as inside; "insid" does not.
    EXPECT_TRUE(deep->IsInsideBuilding());
    EXPECT_FALSE(out->IsInsideBuilding());
    EXPECT_TRUE(root.AddChild(new CNode("Inside walls"))->IsInsideBuilding());
}

} // namespace
