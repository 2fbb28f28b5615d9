#include "GAMES/Rulo2/world/WorldImport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/behaviour/ObjectReferences.h"
#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/WorldFile.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldTreeWalk.h"
#include "GAMES/Rulo2/world/WorldWalkers.h"
#include "LIBS/System/LogPrintf.h"

void CollectFlaggedGroups(CWorldObject* first, std::vector<CWorldObject*>& groups)
{
    for (CWorldObject* n = first; n; n = n->NextObject()) {
        if (CWorldObject* c = n->FirstObject())
            CollectFlaggedGroups(c, groups);
        if (n->objectKind == CWorldObject::KIND_GROUP && n->groupFlag) {
            CWorldObject* outer = n;
            for (CNode* p = n->parent; p; p = p->parent)
                if (static_cast<CWorldObject*>(p)->groupFlag)
                    outer = static_cast<CWorldObject*>(p);
            if (std::find(groups.begin(), groups.end(), outer) == groups.end())
                groups.push_back(outer);
        }
    }
    // Flags are cleared once every marked ancestor has been seen.
    for (CWorldObject* n = first; n; n = n->NextObject())
        n->groupFlag = false;
}

namespace {

bool ImportSameText(const char* a, const char* b)
{
    return std::strcmp(a ? a : "", b ? b : "") == 0;
}

CModelEntry* FindInList(CModelEntry* first, const char* name, const char* path)
{
    CModelEntry* found = nullptr;
    WalkModelList(first, [&](CModelEntry* e) {
        if (ImportSameText(e->name, name) && GetPath(e->group ? e->group : ModelsTree) == path)
            found = e;
        return !found;
    });
    return found;
}

// The message with the name, cut to fit the 512-character buffer.
std::string Message(const char* format, const char* name)
{
    char text[512];
    std::snprintf(text, sizeof text, format, name ? name : "");
    return text;
}

// Offers a substitute; true when the user takes it.
bool AskSubstitute(const char* what, const char* name)
{
    const std::string format = std::string("Error while importing updated world!\n") + what +
                               " '%s' could not be found.\nFound substitute though. Want to use it instead?";
    if (MessageBoxYesNo(Message(format.c_str(), name).c_str()))
        return true;
    MessageBoxInfo("Removing world-node.");
    return false;
}

void WarnRemoved(const char* what, const char* name)
{
    const std::string format = std::string("Error while importing updated world!\n") + what +
                               " '%s' could not be found.\nRemoving world-node.";
    MessageBoxWarning(Message(format.c_str(), name).c_str());
}

// True when the node was re-bound (or needs none); false when it must go.
bool Rebind(CWorldObject* node, CModelEntry* modelListRoot, CObjectNode* objectList)
{
    if (node->objectKind == CWorldObject::KIND_MODEL && node->reference) {
        const CModelEntry* imported = node->ModelEntry();
        const char* name = imported->name;
        CModelEntry* match = modelListRoot
                                 ? FindInList(modelListRoot->FirstEntry(), name, imported->groupPath.c_str())
                                 : nullptr;
        if (!match && modelListRoot) {
            CNode* any = name ? modelListRoot->FindByName(name) : nullptr;
            if (any && any != modelListRoot) {
                if (!AskSubstitute("Model", name))
                    return false;
                match = static_cast<CModelEntry*>(any);
            }
        }
        if (!match) {
            WarnRemoved("Model", name);
            return false;
        }
        node->reference = match;
        return true;
    }
    if (node->objectKind == CWorldObject::KIND_OBJECT && node->reference) {
        const CObjectNode* imported = node->Definition();
        const char* name = imported->GetName();
        CObjectNode* match =
            objectList && name
                ? objectList->FindByNameAndGroupPath(name, imported->groupPath.c_str(), ObjectsTree)
                : nullptr;
        if (!match) {
            CObjectNode* any = objectList ? objectList->FindByName(name, nullptr) : nullptr;
            if (any) {
                if (!AskSubstitute("Object", name))
                    return false;
                match = any;
            }
        }
        if (!match) {
            WarnRemoved("Object", name);
            return false;
        }
        node->reference = match;
    }
    return true;
}

// The node of a '\\'-separated path below the root, without making it.
CNode* FindExisting(CNode* root, const std::string& path)
{
    CNode* current = root;
    size_t start = 0;
    while (current && start <= path.size()) {
        const size_t end = std::min(path.find('\\', start), path.size());
        const std::string component = path.substr(start, end - start);
        CNode* found = nullptr;
        for (CNode* c = current->firstChild; c && !found; c = c->next)
            if (ImportSameText(c->name, component.c_str()))
                found = c;
        current = found;
        start = end + 1;
    }
    return current;
}

// Where a node stands below an ancestor, told by what the World Tree shows: for each step
// down, the node's kind and text and how many earlier siblings show the same. The same
// place in another copy of the world is the node of the same steps.
using SPlace = std::vector<std::pair<std::string, int>>;

std::string PlaceKey(const CWorldObject* n)
{
    return std::to_string(n->objectKind) + ':' + WorldWalk::PlaceText(n);
}

SPlace PlaceBelow(const CNode* ancestor, const CWorldObject* node)
{
    SPlace place;
    for (const CNode* n = node; n && n != ancestor; n = n->parent) {
        const std::string key = PlaceKey(static_cast<const CWorldObject*>(n));
        int ordinal = 0;
        for (const CNode* s = n->previous; s; s = s->previous)
            ordinal += PlaceKey(static_cast<const CWorldObject*>(s)) == key;
        place.emplace_back(key, ordinal);
    }
    std::reverse(place.begin(), place.end());
    return place;
}

CWorldObject* FindPlace(CWorldObject* ancestor, const SPlace& place)
{
    CWorldObject* current = ancestor;
    for (const auto& [key, ordinal] : place) {
        CWorldObject* found = nullptr;
        int seen = 0;
        for (CWorldObject* c = current->FirstObject(); c && !found; c = c->NextObject())
            if (PlaceKey(c) == key && seen++ == ordinal)
                found = c;
        if (!found)
            return nullptr;
        current = found;
    }
    return current;
}

// Points one connection of `from` at `to` in its place in the list.
void Retarget(CWorldObject* from, SConnection& c, CWorldObject* to)
{
    if (c.target) {
        auto& in = c.target->incoming;
        if (CWorldObject** it = std::find(in.begin(), in.end(), from); it != in.end())
            in.erase(it);
    }
    from->LinkConnection(c, to);
}

template <typename F>
void ForSubtree(CWorldObject* top, F f)
{
    f(top);
    for (CWorldObject* c = top->FirstObject(); c; c = c->NextObject())
        ForSubtree(c, f);
}

// The tasks of the rest of the world that name an object of the old group name the object in
// the same place of the new one. Those whose object the new group lacks are dropped with the
// old group, and the designer is told which.
void FollowTaskReferences(CWorldObject* group, CWorldObject* old)
{
    std::unordered_map<const CWorldObject*, CWorldObject*> moved;
    ForSubtree(old, [&](CWorldObject* x) { moved[x] = FindPlace(group, PlaceBelow(old, x)); });
    std::set<std::string> lost;
    ForEachOwnTaskList([&](CTaskList* list, const std::string& owner, CWorldObject* node) {
        if (node && node->IsDescendantOf(old))
            return;
        ForEachTaskReference(list, [&](STaskReferences& r) {
            for (CWorldObject** o : r.objects) {
                const auto it = *o ? moved.find(*o) : moved.end();
                if (it == moved.end())
                    continue;
                if (it->second)
                    *o = it->second;
                else
                    lost.insert(r.task + " of \"" + owner + "\" named \"" + ObjectDisplayName(*o) + "\"");
            }
        });
    });
    if (lost.empty())
        return;
    const std::string path = GetPath(old);
    std::string text = "The updated group '" + path.substr(std::min<size_t>(1, path.size())) +
                       "' lacks objects that tasks of the world named; these references were dropped:";
    for (const std::string& line : lost)
        text += "\n" + line;
    LogPrintf("%s", text.c_str());
    MessageBoxWarning(text.c_str());
}

// The updated group `group` takes the place of `old` in the current world with the paths
// that led between the group and the rest of the world: those of the current world into
// the old group lead to the same places in the new one, and those of the read file out of
// the new group to the same places of the current world. A place that is no longer there
// loses its path, as a deleted node does.
void ReplaceGroup(CWorldObject* group, CWorldObject* old, CWorldObject* worldRoot)
{
    ForSubtree(old, [&](CWorldObject* x) {
        // Copied: retargeting changes the list walked.
        const std::vector<CWorldObject*> incoming(x->incoming.begin(), x->incoming.end());
        std::optional<SPlace> place;
        for (CWorldObject* from : incoming) {
            if (from == old || from->IsDescendantOf(old))
                continue;
            if (!place)
                place = PlaceBelow(old, x);
            CWorldObject* to = FindPlace(group, *place);
            if (!to)
                continue;
            for (SConnection& c : from->connections)
                if (c.target == x) {
                    Retarget(from, c, to);
                    break;
                }
        }
    });
    const CNode* readRoot = group;
    while (readRoot->parent)
        readRoot = readRoot->parent;
    ForSubtree(group, [&](CWorldObject* n) {
        for (SConnection& c : n->connections) {
            if (!c.target || c.target == group || c.target->IsDescendantOf(group))
                continue;
            if (CWorldObject* to = FindPlace(worldRoot, PlaceBelow(readRoot, c.target));
                to && to != old && !to->IsDescendantOf(old))
                Retarget(n, c, to);
        }
    });
    FollowTaskReferences(group, old);
    // In the old group's place among its siblings.
    if (group->previous)
        group->previous->next = group->next;
    else if (group->parent)
        group->parent->firstChild = group->next;
    if (group->next)
        group->next->previous = group->previous;
    else if (group->parent)
        group->parent->lastChild = group->previous;
    ++NodeTreeChanges;
    group->parent = old->parent;
    group->previous = old->previous;
    group->next = old;
    if (old->previous)
        old->previous->next = group;
    else if (old->parent)
        old->parent->firstChild = group;
    old->previous = group;
    const CForgetTogether together;
    old->DeleteWithChildren();
}

} // namespace

void ImportUpdatedWorld(CWorldObject* first, CModelEntry* modelListRoot, CObjectNode* objectList)
{
    for (CWorldObject* n = first; n;) {
        CWorldObject* following = n->NextObject();
        const bool keep = Rebind(n, modelListRoot, objectList);
        if (CWorldObject* c = n->FirstObject())
            ImportUpdatedWorld(c, modelListRoot, objectList);
        if (!keep) {
            // Its children, already re-bound, move up into its place.
            n->reference = nullptr;
            n->objectKind = CWorldObject::KIND_GROUP;
            n->Delete();
        }
        n = following;
    }
}

void MergeUpdatedGroups(const std::vector<CWorldObject*>& groups, CWorldObject* worldRoot,
                        CModelEntry* modelListRoot, CObjectNode* objectList)
{
    for (CWorldObject* g : groups) {
        // The group's path below the read tree's nameless root.
        const std::string full = GetPath(g);
        const std::string relative = full.substr(std::min(full.find_first_not_of('\\'), full.size()));
        if (relative.empty())
            continue;
        if (FindExisting(worldRoot, relative))
            LogPrintf("Replacing updated group '%s'", relative.c_str());
        else
            LogPrintf("Importing new group '%s'", relative.c_str());
        CWorldObject* target = worldRoot->FindByPath(("\\" + relative).c_str());
        if (CWorldObject* c = g->FirstObject())
            ImportUpdatedWorld(c, modelListRoot, objectList);
        if (!target || target == worldRoot || !target->parent)
            continue;
        ReplaceGroup(g, target, worldRoot);
    }
}

void ImportUpdatedGroups(SWorldRoots& fresh)
{
    if (!fresh.world || !WorldRoot)
        return;
    std::vector<CWorldObject*> groups;
    CollectFlaggedGroups(fresh.world, groups);
    MergeUpdatedGroups(groups, WorldRoot, ModelListRoot, ObjectList);
}
