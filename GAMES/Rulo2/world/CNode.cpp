/*
 * Implements the linked tree that world data hangs on. Each node links to its parent, its
 * neighbours and its first and last child, and owns its name, its children and its following
 * siblings. The linking calls rewire those pointers and bump the global NodeTreeChanges counter;
 * the destructor and DeleteChildren bump it too. Searches, ForEach and the numbering calls walk in
 * pre-order from a node across its following siblings and all their descendants, so called on a
 * first child they cover the whole list under its parent. Remove ends with a lastChild repair
 * check that reports through the swappable NodeWarning and NodeCheckEnabled hooks.
 */
#include "GAMES/Rulo2/world/CNode.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/world/TreeControl.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"

static void NodeWarningBox(const char* text)
{
    MessageBoxWarning(text);
}

// The default NodeCheckEnabled is true while GameModeFlag is 0, so Remove's lastChild check runs
// in the editor and is skipped in the game.
static bool EditorRuns()
{
    return GameModeFlag == 0;
}

NodeWarningFn NodeWarning = NodeWarningBox;
NodeCheckEnabledFn NodeCheckEnabled = EditorRuns;

// Path components may be split by either '|' or a backslash; FindByName and FindOrMakeByPath both
// use this test.
static bool IsSeparator(char c)
{
    return c == '|' || c == '\\';
}

// Bumped by every linking call and by each destructor, even when nothing changes, as for AddChild
// or InsertFirst with a null child.
uint64_t NodeTreeChanges = 0;

CNode::CNode(const char* text)
{
    SetName(text);
}

CNode::~CNode()
{
    ++NodeTreeChanges;
    delete[] name;
    name = nullptr;
    // Children and following siblings are owned. The sibling chain is taken
    // apart in a loop so that long chains do not recurse once per sibling.
    CNode* child = firstChild;
    // Deleting the first child frees all of its siblings through that child's own sibling loop, so
    // the whole child list goes with one delete.
    firstChild = lastChild = nullptr;
    delete child;
    CNode* sibling = next;
    next = nullptr;
    while (sibling) {
        CNode* after = sibling->next;
        // Cutting next before the delete stops that sibling's destructor from walking the rest of
        // the chain, which this loop frees itself without deep recursion.
        sibling->next = nullptr;
        delete sibling;
        sibling = after;
    }
}

void CNode::SetName(const char* text)
{
    // A null or empty text leaves name null, so this setter never stores an empty string.
    delete[] name;
    name = nullptr;
    if (text && *text) {
        const size_t n = std::strlen(text);
        name = new char[n + 1];
        std::memcpy(name, text, n + 1);
    }
}

// ---------------------------------------------------------------- linking

CNode* CNode::AddChild(CNode* child)
{
    ++NodeTreeChanges;
    if (!child)
        return nullptr;
    // The child is appended at the end; its old parent and neighbours are not updated here.
    child->parent = this;
    child->previous = lastChild;
    child->next = nullptr;
    if (lastChild)
        lastChild->next = child;
    else
        firstChild = child;
    lastChild = child;
    return child;
}

void CNode::InsertFirst(CNode* child)
{
    ++NodeTreeChanges;
    if (!child)
        return;
    child->parent = this;
    child->previous = nullptr;
    child->next = firstChild;
    if (firstChild)
        firstChild->previous = child;
    else
        lastChild = child;
    firstChild = child;
}

void CNode::Remove()
{
    ++NodeTreeChanges;
    // The method number only tells the check's warning which splice ran: 3 or 4 for a node with
    // children with or without a previous sibling, 6 or 7 for a childless node with or without
    // one.
    int method;
    // A node with children is replaced by them in its place: for parent P with children A, X, B
    // and X holding c1, c2, removing X leaves A, c1, c2, B under P, all with parent P.
    if (firstChild) {
        for (CNode* c = firstChild; c; c = c->next)
            c->parent = parent;
        // Taken before the relinking below, while parent->lastChild can still point at this node;
        // the node's own last child then takes that slot.
        const bool wasLast = parent && parent->lastChild == this;
        if (next) {
            next->previous = lastChild;
            lastChild->next = next;
        }
        if (previous) {
            method = 3;
            previous->next = firstChild;
            firstChild->previous = previous;
        } else {
            method = 4;
            firstChild->previous = nullptr;
            if (parent)
                parent->firstChild = firstChild;
        }
        if (wasLast)
            parent->lastChild = lastChild;
    } else if (previous) {
        method = 6;
        previous->next = next;
        if (next)
            next->previous = previous;
        else if (parent)
            parent->lastChild = previous;
    } else {
        method = 7;
        if (parent) {
            parent->firstChild = next;
            if (!next)
                parent->lastChild = nullptr;
        }
        if (next)
            next->previous = nullptr;
    }
    // Runs while parent still names the old parent; Remove never clears parent or previous.
    CheckLastChild(method);
    // With next and the child links cleared, deleting the node afterwards frees only the node
    // itself, not its former children or siblings.
    next = nullptr;
    firstChild = nullptr;
    lastChild = nullptr;
}

void CNode::CheckLastChild(int method)
{
    if (!parent || !NodeCheckEnabled || !NodeCheckEnabled())
        return;
    char text[96];
    // An empty child list must have no last child; a leftover one is cleared and reported.
    if (!parent->firstChild) {
        if (parent->lastChild) {
            parent->lastChild = nullptr;
            std::snprintf(text, sizeof text, "CNode::Remove() lastChild pointer not ZERO with method %d",
                          method);
            if (NodeWarning)
                NodeWarning(text);
        }
        return;
    }
    // A last child of this parent that ends its list and is not the node leaving is right: only a
    // wrong one is looked for by walking the list, so that each removal costs the same however
    // many siblings the node has.
    const CNode* last = parent->lastChild;
    if (last && last != this && last->parent == parent && !last->next)
        return;
    // Otherwise the true end of the list is found and stored, with a warning only when it differs
    // from the recorded one, for example when the recorded last child is the node leaving.
    CNode* end = parent->firstChild;
    while (end->next)
        end = end->next;
    if (end != parent->lastChild) {
        parent->lastChild = end;
        std::snprintf(text, sizeof text, "CNode::Remove() failed with method %d", method);
        if (NodeWarning)
            NodeWarning(text);
    }
}

// Remove splices the children into the node's place, so they survive and only the node is freed.
void CNode::Delete()
{
    Remove();
    delete this;
}

// Children are freed first, so Remove then only unlinks the node and the whole subtree goes.
void CNode::DeleteWithChildren()
{
    DeleteChildren();
    Remove();
    delete this;
}

void CNode::DeleteChildren()
{
    ++NodeTreeChanges;
    // Deleting the first child frees every child, together with its subtree, through the
    // destructor's sibling loop.
    CNode* child = firstChild;
    firstChild = lastChild = nullptr;
    delete child;
}

// Takes the node out of its sibling chain; its children stay with it.
void CNode::Unlink()
{
    // Unlike Remove, the parent pointer stays, and the parent's first or last link moves only when
    // the node was at that end.
    ++NodeTreeChanges;
    if (previous)
        previous->next = next;
    else if (parent)
        parent->firstChild = next;
    if (next)
        next->previous = previous;
    else if (parent)
        parent->lastChild = previous;
    next = nullptr;
    previous = nullptr;
}

bool CNode::MoveTo(CNode* newParent)
{
    // Moving a node below itself would make a cycle and lose the subtree.
    if (!newParent || newParent->IsDescendantOf(this))
        return false;
    // IsDescendantOf counts the node itself, so moving a node into itself is refused too; on
    // success the node becomes the new parent's first child.
    Unlink();
    newParent->InsertFirst(this);
    return true;
}

// ---------------------------------------------------------------- queries

int CNode::CountNodes() const
{
    // Counts this node, its following siblings and all their descendants; a root with no siblings
    // and two children, one of which has a child, gives 4.
    int count = 0;
    for (const CNode* n = this; n; n = n->next) {
        ++count;
        if (n->firstChild)
            count += n->firstChild->CountNodes();
    }
    return count;
}

CNode* CNode::FindByName(const char* text)
{
    if (!text)
        return nullptr;
    for (CNode* n = this; n; n = n->next) {
        // Without a leading separator the text is one whole name matched anywhere in the walk.
        // With one, the first component must equal a node's name and the rest is searched below
        // that node at any depth: "|A|B" finds a B somewhere under an A.
        if (!IsSeparator(text[0])) {
            if (n->name && std::strcmp(n->name, text) == 0)
                return n;
        } else {
            const char* component = text + 1;
            const size_t length = std::strcspn(component, "|\\");
            if (n->name && std::strlen(n->name) == length && std::memcmp(n->name, component, length) == 0) {
                if (component[length] == '\0')
                    return n;
                if (n->firstChild)
                    if (CNode* found = n->firstChild->FindByName(component + length))
                        return found;
            }
        }
        // Whether or not the head component matched here, the full text is also tried among the
        // descendants, so a path may start at any depth.
        if (n->firstChild)
            if (CNode* found = n->firstChild->FindByName(text))
                return found;
    }
    return nullptr;
}

CNode* CNode::FindById(uint32_t value)
{
    for (CNode* n = this; n; n = n->next) {
        if (n->id == value)
            return n;
        if (n->firstChild)
            if (CNode* found = n->firstChild->FindById(value))
                return found;
    }
    return nullptr;
}

CNode* CNode::FindByIndex(uint32_t number)
{
    for (CNode* n = this; n; n = n->next) {
        if (n->index == number)
            return n;
        if (n->firstChild)
            if (CNode* found = n->firstChild->FindByIndex(number))
                return found;
    }
    return nullptr;
}

// Only this node and its following siblings are compared; nothing is searched below them.
CNode* CNode::FindSiblingByIndex(uint32_t number)
{
    for (CNode* n = this; n; n = n->next)
        if (n->index == number)
            return n;
    return nullptr;
}

bool CNode::IsDescendantOf(const CNode* other) const
{
    // The walk starts at the node itself, so a node counts as its own descendant.
    for (const CNode* n = this; n; n = n->parent)
        if (n == other)
            return true;
    return false;
}

bool CNode::IsInsideBuilding() const
{
    // Case-insensitive prefix test on the node and each ancestor: a folder named "Inside hall"
    // marks everything under it.
    for (const CNode* n = this; n; n = n->parent)
        if (n->name && (strncasecmp(n->name, "inside", 6) == 0 || strncasecmp(n->name, "innen", 5) == 0))
            return true;
    return false;
}

CNode* CNode::FindByPath(const char* path)
{
    // Missing components are made as plain CNode objects.
    return FindOrMakeByPath(path, [](const char* component) { return new CNode(component); });
}

CNode* CNode::FindOrMakeByPath(const char* path, CNode* (*make)(const char* name))
{
    if (!path)
        return nullptr;
    CNode* current = this;
    std::string rest = path;
    for (;;) {
        std::string component;
        bool last;
        // A path starting with a separator is split into components; any other text is one
        // component taken whole, separators included. Example: "|Models|Trees" gives "Models",
        // then "Trees" as the last component.
        if (!rest.empty() && IsSeparator(rest[0])) {
            const size_t end = rest.find_first_of("|\\", 1);
            component = rest.substr(1, end == std::string::npos ? std::string::npos : end - 1);
            last = end == std::string::npos;
            rest = last ? std::string() : rest.substr(end);
        } else {
            component = rest;
            last = true;
        }
        // A path names one place: each step is a child of the step before, never a node of
        // the same name deeper down or under a later sibling.
        CNode* found = nullptr;
        for (CNode* c = current->firstChild; c && !found; c = c->next)
            if (c->name && component == c->name)
                found = c;
        // A missing step is appended as the last child of the step before, so a later call with
        // the same path finds it.
        if (!found)
            found = current->AddChild(make(component.c_str()));
        current = found;
        if (last)
            return current;
    }
}

bool CNode::ForEach(NodeCallback callback, void* argument)
{
    // A stop result at any depth ends the whole walk, since each level returns false as soon as
    // its child walk does.
    for (CNode* n = this; n; n = n->next) {
        const int result = callback(n, argument);
        if (result & NODE_WALK_STOP)
            return false;
        if (!(result & NODE_WALK_SKIP_CHILDREN) && n->firstChild &&
            !n->firstChild->ForEach(callback, argument))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------- numbering

static void Number(CNode* first, uint32_t& counter, bool skipExcluded)
{
    // With skipExcluded, a node holding NODE_INDEX_EXCLUDED keeps it and takes no number, yet its
    // children are still numbered: an excluded root with included children A and B gives A 1 and B
    // 2.
    for (CNode* n = first; n; n = n->next) {
        if (!skipExcluded || n->index != NODE_INDEX_EXCLUDED)
            n->index = counter++;
        if (n->firstChild)
            Number(n->firstChild, counter, skipExcluded);
    }
}

void CNode::NumberNodes()
{
    uint32_t counter = 1;
    Number(this, counter, false);
}

// ResetIndexes sets NODE_INDEX_EXCLUDED everywhere, so after it only nodes given some other index
// value before this call are numbered.
void CNode::NumberIncludedNodes()
{
    uint32_t counter = 1;
    Number(this, counter, true);
}

void CNode::ResetIndexes()
{
    for (CNode* n = this; n; n = n->next) {
        n->index = NODE_INDEX_EXCLUDED;
        if (n->firstChild)
            n->firstChild->ResetIndexes();
    }
}

// Sets id to 0 on the node, its following siblings and all their descendants.
void CNode::ClearTreeItems()
{
    for (CNode* n = this; n; n = n->next) {
        n->id = 0;
        if (n->firstChild)
            n->firstChild->ClearTreeItems();
    }
}
