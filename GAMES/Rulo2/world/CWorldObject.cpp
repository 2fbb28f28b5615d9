#include "GAMES/Rulo2/world/CWorldObject.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "platform/d3d/D3D.h"

#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/ObjectReferences.h"
#include "GAMES/Rulo2/editor/terrain/CTerrainRules.h"
#include "GAMES/Rulo2/render/WorldLights.h"
#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/ChunkFile.h"
#include "GAMES/Rulo2/world/ObjectPaths.h"
#include "GAMES/Rulo2/world/TreeControl.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldWalkers.h"

uint32_t ObjectIdCounter = 1;

bool CWorldObject::TerrainBox(CVector& min, CVector& max) const
{
    const CTerrainRules* rules = Terrain();
    if (!rules)
        return false;
    if (rules->boundsRadius >= 0.0f) {
        const CVector centre(rules->boundsCentre[0], rules->boundsCentre[1], rules->boundsCentre[2]);
        const float r = rules->boundsRadius;
        min = centre - CVector(r, r, r);
        max = centre + CVector(r, r, r);
    } else {
        // Not built yet: the grid it will have, centred on the node, rising from it.
        const float hx = std::fabs(rules->width) * 0.5f, hz = std::fabs(rules->depth) * 0.5f;
        min = CVector(-hx, std::fmin(0.0f, rules->maxHeight), -hz);
        max = CVector(hx, std::fmax(0.0f, rules->maxHeight), hz);
    }
    return true;
}

void FreeGroundMap(void* block)
{
    if (!block)
        return;
    void* cells = *static_cast<void**>(block);
    std::free(cells);
    std::free(block);
}

namespace {

// A world of thousands of nodes is read, walked and cleared as a whole. Taken from the general
// heap one at a time, a node cost its load more than reading it did (the heap searched the
// free lists that clearing the last world had filled); from slabs of their own a node costs a
// pointer swap, and the nodes of one load lie side by side. Freed nodes wait for the next
// world and are never handed back. Each thread keeps its own free nodes. The sanitizer builds
// take every node from the heap, so that a node used after its deletion is still caught there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VAREK_POOLED_NODES 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VAREK_POOLED_NODES 0
#endif
#endif
#ifndef VAREK_POOLED_NODES
#define VAREK_POOLED_NODES 1
#endif
constexpr bool kPooledNodes = VAREK_POOLED_NODES;
constexpr size_t kSlabNodes = 256;

struct SFreeNode
{
    SFreeNode* next;
};
// Each slab begins with a link to the slab before it, so that every slab stays reachable; its
// nodes follow.
struct SSlab
{
    SSlab* previous;
};
constexpr size_t kSlabHead = alignof(std::max_align_t);

thread_local SFreeNode* t_freeNodes = nullptr;
thread_local SSlab* t_slabs = nullptr;

} // namespace

// Connection blocks of one, two and four entries come from slabs of their own, as the nodes
// do (a load takes one per path node); longer lists and the sanitizer builds use the heap.
namespace {

constexpr uint32_t kPooledCapacities[] = {1, 2, 4};
constexpr size_t kSlabBlocks = 512;

struct SFreeBlock
{
    SFreeBlock* next;
};
static_assert(sizeof(SConnection) >= sizeof(SFreeBlock));

thread_local SFreeBlock* t_freeBlocks[std::size(kPooledCapacities)] = {};
thread_local SSlab* t_blockSlabs = nullptr;

int PoolClass(size_t capacity)
{
    for (size_t c = 0; c < std::size(kPooledCapacities); ++c)
        if (capacity <= kPooledCapacities[c])
            return int(c);
    return -1;
}

SConnection* TakeConnectionBlock(size_t& capacity)
{
    const int c = kPooledNodes ? PoolClass(capacity) : -1;
    if (c < 0)
        return static_cast<SConnection*>(::operator new(capacity * sizeof(SConnection)));
    capacity = kPooledCapacities[c];
    SFreeBlock*& free = t_freeBlocks[c];
    if (!free) {
        const size_t bytes = capacity * sizeof(SConnection);
        auto* block = static_cast<unsigned char*>(::operator new(kSlabHead + kSlabBlocks * bytes));
        t_blockSlabs = new (block) SSlab{t_blockSlabs};
        for (size_t i = kSlabBlocks; i-- > 0;)
            free = new (block + kSlabHead + i * bytes) SFreeBlock{free};
    }
    SFreeBlock* taken = free;
    free = taken->next;
    return reinterpret_cast<SConnection*>(taken);
}

void GiveConnectionBlock(SConnection* block, size_t capacity)
{
    if (!block)
        return;
    const int c = kPooledNodes ? PoolClass(capacity) : -1;
    if (c < 0) {
        ::operator delete(block);
        return;
    }
    t_freeBlocks[c] = new (block) SFreeBlock{t_freeBlocks[c]};
}

} // namespace

void CConnectionList::Move(size_t capacity)
{
    SConnection* moved = TakeConnectionBlock(capacity);
    if (size_)
        std::memcpy(static_cast<void*>(moved), data, size_ * sizeof(SConnection));
    GiveConnectionBlock(data, capacity_);
    data = moved;
    capacity_ = uint32_t(capacity);
}

void CConnectionList::Assign(const SConnection* entries, size_t count)
{
    if (count > capacity_) {
        // `entries` may be this list's own: copied before the block goes.
        size_t capacity = count;
        SConnection* fresh = TakeConnectionBlock(capacity);
        std::memcpy(static_cast<void*>(fresh), entries, count * sizeof(SConnection));
        GiveConnectionBlock(data, capacity_);
        data = fresh;
        capacity_ = uint32_t(capacity);
    } else if (count) {
        std::memmove(static_cast<void*>(data), entries, count * sizeof(SConnection));
    }
    size_ = uint32_t(count);
}

void CConnectionList::Release()
{
    GiveConnectionBlock(data, capacity_);
    data = nullptr;
    size_ = capacity_ = 0;
}

void* CWorldObject::operator new(size_t size)
{
    if (!kPooledNodes || size != sizeof(CWorldObject))
        return ::operator new(size);
    if (!t_freeNodes) {
        auto* block = static_cast<unsigned char*>(::operator new(kSlabHead + kSlabNodes * size));
        t_slabs = new (block) SSlab{t_slabs};
        // Handed out in address order.
        for (size_t i = kSlabNodes; i-- > 0;)
            t_freeNodes = new (block + kSlabHead + i * size) SFreeNode{t_freeNodes};
    }
    SFreeNode* node = t_freeNodes;
    t_freeNodes = node->next;
    // The free list of a cleared world runs all over its slabs: the next node is fetched while
    // this one is filled, or each node of a load waits for memory.
    if (t_freeNodes)
        __builtin_prefetch(t_freeNodes, 1);
    return node;
}

void CWorldObject::operator delete(void* block, size_t size) noexcept
{
    if (!block)
        return;
    if (!kPooledNodes || size != sizeof(CWorldObject)) {
        // Unsized: not every compiler offers the sized form by default.
        ::operator delete(block);
        return;
    }
    t_freeNodes = new (block) SFreeNode{t_freeNodes};
}

CWorldObject::CWorldObject(const char* text) : CNode(text) {}

constinit const CWorldObject::SExtras CWorldObject::kNoExtras{};

CWorldObject::SExtras& CWorldObject::MakeExtrasBlock()
{
    extras = new SExtras;
    return *extras;
}

CWorldObject::~CWorldObject()
{
    // The editor's windows and dialogs may show this node and its logic.
    if (ForgetHooks.node)
        ForgetHooks.node(this);
    // No run-time list and no other object's task keeps pointing here.
    ForgetWorldObject(this);
    if (SWorldLight* light = Light()) {
        DestroyWorldDeviceLight(light->deviceLight);
        delete light;
        auto it = std::find(LightNodes.begin(), LightNodes.end(), this);
        if (it != LightNodes.end())
            LightNodes.erase(it);
    }
    if (objectKind == KIND_GENERATOR)
        delete static_cast<CTerrainRules*>(reference);
    reference = nullptr;
    // Connections both ways, so that no node keeps pointing here.
    RemoveAllConnections();
    delete objectLogic;
    objectLogic = nullptr;
    delete shadowTexture;
    shadowTexture = nullptr;
    if (extras)
        FreeGroundMap(extras->groundMap);
    delete extras;
    extras = nullptr;
}

SWorldLight* CWorldObject::MakeLight()
{
    if (objectKind == KIND_LIGHT && reference)
        return static_cast<SWorldLight*>(reference);
    objectKind = KIND_LIGHT;
    auto* light = new SWorldLight;
    // The default light: a white point light at the origin.
    light->light.dltType = D3DLIGHT_POINT;
    light->light.dcvDiffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    light->light.dvRange = 1000.0f;
    light->light.dvAttenuation0 = 1.0f;
    reference = light;
    return light;
}

void CWorldObject::CopyTerrainOf(const CWorldObject& source)
{
    const CTerrainRules* terrain = source.Terrain();
    if (!terrain || this == &source)
        return;
    // The node frees its record when it goes: two nodes never share one.
    CChunkWriter record;
    terrain->WriteRecord(record, source.GetName());
    if (objectKind == KIND_GENERATOR)
        delete static_cast<CTerrainRules*>(reference);
    objectKind = KIND_GENERATOR;
    auto* own = new CTerrainRules;
    own->owner = this;
    reference = own;
    CChunkReader reader(record.Data().data(), record.Data().size());
    std::string name;
    own->Generate(reader, &name);
    if (!name.empty())
        SetName(name.c_str());
}

CWorldObject* CWorldObject::FindByPath(const char* path)
{
    return static_cast<CWorldObject*>(
        FindOrMakeByPath(path, [](const char* component) -> CNode* { return new CWorldObject(component); }));
}

bool CWorldObject::ForEach(int (*callback)(CWorldObject*, void*), void* argument)
{
    for (CWorldObject* n = this; n; n = n->NextObject()) {
        const int result = callback(n, argument);
        if (result & NODE_WALK_STOP)
            return false;
        if (!(result & NODE_WALK_SKIP_CHILDREN) && n->firstChild &&
            !n->FirstObject()->ForEach(callback, argument))
            return false;
    }
    return true;
}

CRootNode* CWorldObject::GetShapeRoot() const
{
    if (CModelEntry* entry = ModelEntry())
        return entry->model;
    if (objectKind == KIND_OBJECT) {
        CObjectNode* def = Definition();
        if (!def)
            return EmptyModel;
        CObjectState* state = def->FindState("OPEN");
        if (!state)
            state = def->firstState;
        return state ? state->GetModelRoot() : EmptyModel;
    }
    return nullptr;
}

const char* CWorldObject::GetRefName() const
{
    if (CObjectNode* def = Definition())
        return def->GetName();
    if (CModelEntry* entry = ModelEntry())
        return entry->GetName();
    return nullptr;
}

const char* CWorldObject::GetStateName() const
{
    if (CObjectNode* def = Definition()) {
        if (objectLogic && objectLogic->animation && objectLogic->animation->GetName())
            return objectLogic->animation->GetName();
        return def->GetName();
    }
    if (CModelEntry* entry = ModelEntry())
        return entry->GetName();
    return nullptr;
}

static int MarkDirty(CWorldObject* node, void* argument)
{
    const bool selectedOnly = *static_cast<bool*>(argument);
    if (selectedOnly && !node->selected)
        return NODE_WALK_CONTINUE;
    for (CNode* p = node->parent; p; p = p->parent) {
        auto* group = static_cast<CWorldObject*>(p);
        if (group->objectKind == CWorldObject::KIND_GROUP)
            group->angle2 = 100000.0f;
    }
    return NODE_WALK_CONTINUE;
}

void CWorldObject::MarkGroupsDirty(bool selectedOnly)
{
    ForEach(MarkDirty, &selectedOnly);
}

static int FreeMaps(CWorldObject* node, void*)
{
    if (node->HasExtras()) {
        CWorldObject::SExtras& extras = node->MakeExtras();
        FreeGroundMap(extras.groundMap);
        extras.groundMap = nullptr;
    }
    return NODE_WALK_CONTINUE;
}

bool CWorldObject::HasGroundMap() const
{
    const CModelEntry* entry = nullptr;
    if (objectKind == KIND_OBJECT) {
        if (objectLogic && objectLogic->animation)
            entry = objectLogic->animation->modelEntry;
    } else {
        entry = ModelEntry();
    }
    // The path finder makes a node's map from its model's shape outlines when it needs one:
    // a model with outlines is one a walker may stand on.
    return entry && entry->model && entry->model->hasShape;
}

void CWorldObject::FreeGroundMaps()
{
    ForEach(FreeMaps, nullptr);
}

static int ResolveIds(CWorldObject* node, void*)
{
    CObjectNode* def = node->Definition();
    if (!def)
        return NODE_WALK_CONTINUE;
    if (!node->objectLogic && def->objectLogic) {
        node->objectLogic = new CObjectLogic;
        node->objectLogic->worldNode = node;
    }
    if (node->objectLogic && node->objectLogic->objectId == 0) {
        // A number for this run only, never stored: the bound that matters is the recorder
        // id's, which the editor keeps when it places or pastes.
        node->objectLogic->objectId = ObjectIdCounter++;
    }
    return NODE_WALK_CONTINUE;
}

namespace {

// Images of the editor trees' image list (bitmap 184).
constexpr int kGroupImage = 0;
constexpr int kThingImage = 2;
constexpr int kPointLightImage = 20;
constexpr int kSpotLightImage = 21;

} // namespace

uint32_t CWorldObject::InsertOwnItem(uint32_t parentItem, bool asFirst)
{
    CTreeControl* tree = WorldTreeControl;
    if (!tree)
        return 0;
    // The world itself heads the tree under a name of its own.
    const char* text = !parentItem && !parent ? "World" : WorldWalk::TreeText(this);
    id = asFirst ? tree->InsertItemFirst(text, parentItem) : tree->InsertItem(text, parentItem);
    int image = kThingImage;
    if (objectKind == KIND_GROUP) {
        image = kGroupImage;
    } else if (objectKind == KIND_LIGHT) {
        const SWorldLight* light = Light();
        if (!light)
            return id;
        if (light->light.dltType == D3DLIGHT_POINT)
            image = kPointLightImage;
        else if (light->light.dltType == D3DLIGHT_SPOT)
            image = kSpotLightImage;
        else
            return id; // other lights keep the tree's default image
    }
    tree->SetItemImage(id, image, image);
    return id;
}

void CWorldObject::InsertChainIntoTree(uint32_t parentItem, bool asFirst)
{
    if (!WorldTreeControl)
        return;
    std::vector<CWorldObject*> chain;
    for (CWorldObject* n = this; n; n = n->NextObject())
        chain.push_back(n);
    if (asFirst) {
        // In front of the parent's items: inserted in reverse, the order stays.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            (*it)->InsertOwnItem(parentItem, true);
            if ((*it)->firstChild)
                (*it)->FirstObject()->InsertChainIntoTree((*it)->id);
        }
        return;
    }
    for (CWorldObject* n : chain) {
        n->InsertOwnItem(parentItem, false);
        if (n->firstChild)
            n->FirstObject()->InsertChainIntoTree(n->id);
    }
}

void CWorldObject::InsertIntoTree(uint32_t parentItem)
{
    CTreeControl* tree = WorldTreeControl;
    if (!tree)
        return;
    if (!parentItem)
        tree->DeleteAllItems();
    ClearTreeItems();
    InsertChainIntoTree(parentItem);
    // The world's own groups show at once.
    for (CWorldObject* n = this; n; n = n->NextObject())
        if (n->id)
            tree->Expand(n->id);
}

void CWorldObject::RemoveFromTree()
{
    for (CWorldObject* n = this; n; n = n->NextObject()) {
        if (n->firstChild)
            n->FirstObject()->RemoveFromTree();
        if (n->id && WorldTreeControl)
            WorldTreeControl->DeleteItem(n->id);
        n->id = 0;
    }
}

void CWorldObject::ResolveObjectIds()
{
    ForEach(ResolveIds, nullptr);
}

namespace {
void ScanPositions(const CWorldObject* first, int axis, float from, int direction, float& best, bool& found)
{
    for (const CWorldObject* n = first; n; n = n->NextObject()) {
        if (n->objectKind == CWorldObject::KIND_MODEL || n->objectKind == CWorldObject::KIND_OBJECT) {
            const float p = n->position[axis];
            const bool beyond = direction ? p > from : p < from;
            if (beyond && (!found || (direction ? p < best : p > best))) {
                best = p;
                found = true;
            }
        }
        ScanPositions(n->FirstObject(), axis, from, direction, best, found);
    }
}
} // namespace

bool CWorldObject::ScanObjectPositions(const CWorldObject* root, int axis, float& value, int direction)
{
    if (!root || axis < 0 || axis > 2)
        return false;
    float best = value;
    bool found = false;
    ScanPositions(root->FirstObject(), axis, value, direction, best, found);
    if (found)
        value = best;
    return found;
}

namespace {

bool NamedAs(const CWorldObject* o, const std::string& name)
{
    if (o->name && *o->name)
        return name == o->name;
    const CObjectNode* definition = o->Definition();
    return definition && definition->GetName() && name == definition->GetName();
}

std::vector<std::string> PathComponents(const char* path)
{
    std::vector<std::string> components;
    std::string rest = path ? path : "";
    while (!rest.empty()) {
        const size_t cut = rest.find('\\');
        if (cut != 0)
            components.push_back(rest.substr(0, cut));
        rest = cut == std::string::npos ? std::string() : rest.substr(cut + 1);
    }
    return components;
}

// The first node in tree order below `first` that the components from `at` on name. A node of
// the right name whose own nodes do not go on as the path does is passed over: another group of
// the same name (a placed macro's, say) must not hide the one the path leads through.
CWorldObject* FindBelow(CWorldObject* first, const std::vector<std::string>& components, size_t at)
{
    for (CWorldObject* o = first; o; o = o->NextObject()) {
        if (NamedAs(o, components[at])) {
            if (at + 1 == components.size())
                return o;
            if (CWorldObject* found = FindBelow(o->FirstObject(), components, at + 1))
                return found;
        }
        if (CWorldObject* found = FindBelow(o->FirstObject(), components, at))
            return found;
    }
    return nullptr;
}

} // namespace

CWorldObject* FindWorldObject(CWorldObject* root, const char* path)
{
    const std::vector<std::string> components = PathComponents(path);
    return root && !components.empty() ? FindBelow(root->FirstObject(), components, 0) : nullptr;
}
