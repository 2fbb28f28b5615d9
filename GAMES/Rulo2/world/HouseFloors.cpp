/*
 * Builds each frame's list of visible world nodes and decides which parts of houses are drawn.
 * CollectVisible walks a sibling chain and tests bounding spheres in batches through
 * SphereVisibility. Under a parent lying wholly inside the view it takes every node untested
 * instead. Survivors go to VisibleObjects, then the walk descends into the noted nodes with a mode
 * from ChildMode. UpdateHouseState fills CurrentHouse, CurrentFloor, FloorMask and HideStairs from
 * the character's ancestors, and ChildMode reads them to cut away floors above the current one.
 * Per-node visibility and cut-away flags live in a table keyed by node address that ClearFrameData
 * empties.
 */
#include "GAMES/Rulo2/world/HouseFloors.h"

#include <cmath>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/editor/terrain/CTerrainRules.h"
#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldRays.h"

// Filled by Append in collection order and emptied by ResetVisibleObjects or ClearFrameData. The
// two counts rise when a node is taken for testing, so they include nodes the sphere test then
// hides.
std::vector<SVisibleEntry> VisibleObjects;
int32_t VisibleGroupCount = 0;
int32_t VisibleObjectCount = 0;

// Written by UpdateHouseState and read by ChildMode as the walk enters houses and floors.
CWorldObject* CurrentHouse = nullptr;
int32_t CurrentFloor = 0;
// Bit n lets floor n, when it lies below CurrentFloor, be drawn whole (mode 1) rather than as an
// outside (mode 4).
uint32_t FloorMask = 0;
uint8_t HideStairs = 0;
std::vector<CWorldObject*> VisibleInteriors;

// While it is null, or when a call fails, FlushBatch hides every node of that batch.
SphereVisibilityFn SphereVisibility = nullptr;

namespace {

// Keyed by the node's address only (never dereferenced); emptied with the world (ClearWorld),
// whose nodes' addresses the next world's may take.
std::unordered_map<const CWorldObject*, SFrameData>& FrameTable()
{
    static std::unordered_map<const CWorldObject*, SFrameData> table;
    return table;
}

} // namespace

// Inserts a default entry for a node that has none, so this also creates the entry GetVisibility
// would miss.
SFrameData& FrameData(const CWorldObject* node)
{
    return FrameTable()[node];
}

// A node with no entry reads as hidden without an entry being added.
int32_t GetVisibility(const CWorldObject* node)
{
    auto& table = FrameTable();
    auto it = table.find(node);
    return it == table.end() ? VIS_HIDDEN : it->second.visibility;
}

void SetVisibility(const CWorldObject* node, int32_t state)
{
    FrameTable()[node].visibility = state;
}

void ClearFrameData()
{
    FrameTable().clear();
    VisibleObjects.clear();
    VisibleGroupCount = VisibleObjectCount = 0;
}

// Case folded as the program's "C" locale folds it (A-Z only), without a library
// call per letter: every world load asks this of every placed node.
static char FoldCase(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// A null name fails and an empty prefix matches. A name shorter than the prefix fails at its
// terminator, so reads stay inside both strings.
bool NameStartsWith(const char* name, const char* prefix)
{
    if (!name)
        return false;
    for (; *prefix; ++prefix, ++name) {
        if (!*name || FoldCase(*name) != FoldCase(*prefix))
            return false;
    }
    return true;
}

bool IsHouseName(const char* name)
{
    return NameStartsWith(name, "Haus");
}
bool IsFloorName(const char* name)
{
    return NameStartsWith(name, "Stockwerk");
}
bool IsInsideName(const char* name)
{
    return NameStartsWith(name, "innen");
}
bool IsStairsName(const char* name)
{
    return NameStartsWith(name, "Treppe");
}

// Reads the single character at index 10, e.g. "Stockwerk_3" gives 3. Any non-digit there gives a
// value outside 0 to 9, possibly negative, which ChildMode's range check keeps out of FloorMask.
int32_t FloorNumberOf(const char* name)
{
    if (!name || std::strlen(name) < 11)
        return 0;
    return int32_t(static_cast<signed char>(name[10])) - '0';
}

// Each digit from index 13 on sets its bit, e.g. "Stockwerk_2__13" gives bits 1 and 3, 0x0A.
uint32_t ExtraFloorMask(const char* name)
{
    uint32_t mask = 0;
    if (!name || std::strlen(name) < 14)
        return 0;
    for (const char* p = name + 13; *p; ++p)
        if (*p >= '0' && *p <= '9')
            mask |= 1u << (*p - '0');
    return mask;
}

bool IsStairs(const CWorldObject* node)
{
    if (node->objectKind == CWorldObject::KIND_MODEL) {
        const CModelEntry* entry = node->ModelEntry();
        return entry && IsStairsName(entry->GetName());
    }
    if (node->objectKind == CWorldObject::KIND_OBJECT) {
        const CObjectNode* def = node->Definition();
        return def && IsStairsName(def->GetName());
    }
    return false;
}

// Ancestors are walked upward and later matches overwrite earlier ones, so house and floor end as
// the outermost such ancestors. Inside is set by any "innen" ancestor. A null node leaves all four
// outputs cleared.
void GetLocation(const CWorldObject* node, CWorldObject** house, CWorldObject** floor, int32_t* floorNumber,
                 uint8_t* inside)
{
    *house = nullptr;
    *floor = nullptr;
    *floorNumber = 0;
    *inside = 0;
    for (CNode* p = node ? node->parent : nullptr; p; p = p->parent) {
        if (IsHouseName(p->GetName())) {
            *house = static_cast<CWorldObject*>(p);
        } else if (IsFloorName(p->GetName())) {
            *floor = static_cast<CWorldObject*>(p);
            *floorNumber = FloorNumberOf(p->GetName());
        } else if (IsInsideName(p->GetName())) {
            *inside = 1;
        }
    }
}

void GetHouseAndFloor(const CWorldObject* node, CWorldObject** house, CWorldObject** floor,
                      int32_t* floorNumber)
{
    uint8_t inside = 0;
    GetLocation(node, house, floor, floorNumber, &inside);
}

CRootNode* DrawModelOf(const CWorldObject* node, bool game)
{
    if (node->objectKind == CWorldObject::KIND_MODEL) {
        const CModelEntry* entry = node->ModelEntry();
        return entry ? entry->model : nullptr;
    }
    if (node->objectKind == CWorldObject::KIND_OBJECT) {
        // In the game an object shows the state its logic is in; before the
        // logic picks one, and in the editor, its "OPEN" or first state.
        if (game && node->objectLogic && node->objectLogic->animation)
            return node->objectLogic->animation->GetModelRoot();
        return node->GetShapeRoot();
    }
    return nullptr;
}

// Only the listed nodes are set hidden; their frame-table entries, including cut-away flags, stay.
void ResetVisibleObjects()
{
    for (const SVisibleEntry& e : VisibleObjects)
        SetVisibility(e.node, VIS_HIDDEN);
    VisibleObjects.clear();
    VisibleGroupCount = 0;
    VisibleObjectCount = 0;
}

namespace {

// Parallel arrays with one slot per batched node; results is written by SphereVisibility and read
// back by index in FlushBatch.
struct SphereBatch
{
    D3DVECTOR centres[kSphereBatchSize] = {};
    float radii[kSphereBatchSize] = {};
    CWorldObject* nodes[kSphereBatchSize] = {};
    CRootNode* models[kSphereBatchSize] = {};
    uint32_t results[kSphereBatchSize] = {};
    int count = 0;
};
constinit SphereBatch Batch;

// Set while the children of a floor that the cut-away left out until now are collected.
bool RevealingFloor = false;

// A node that was cut away, or is collected while a floor is being revealed, gets factor 0 and
// fading cleared so it fades back in. Its cutAway is dropped on every append.
void Append(CWorldObject* node, CRootNode* model)
{
    // What the cut-away gives back comes in gradually rather than at once.
    const bool modelKind =
        node->objectKind == CWorldObject::KIND_MODEL || node->objectKind == CWorldObject::KIND_OBJECT;
    if (modelKind) {
        SFrameData& data = FrameData(node);
        if (RevealingFloor || data.cutAway) {
            node->factor = 0.0f;
            data.fading = false;
        }
        data.cutAway = false;
    }
    SVisibleEntry e;
    e.node = node;
    e.model = model;
    VisibleObjects.push_back(e);
}

bool InVisibleInteriors(const CWorldObject* node)
{
    for (size_t i = VisibleInteriors.size(); i-- > 0;)
        if (VisibleInteriors[i] == node)
            return true;
    return false;
}

// The mode of a node's child chain; -1 when the node is not descended into
// (its state is then set to 0).
int32_t ChildMode(int32_t mode, CWorldObject* node)
{
    const char* name = node->GetName();
    // Mode 2 is outside houses, 3 inside the current house, 4 an outside-only view, 1 drawn whole,
    // 5 the current floor with its stairs hidden. Modes 0, 1 and 5 pass to every descendant
    // unchanged.
    switch (mode) {
    case 0:
    case 1:
    case 5:
        return mode;
    case 2:
        if (IsHouseName(name))
            return node == CurrentHouse ? 3 : 4;
        return 2;
    case 3:
        if (IsFloorName(name)) {
            const int32_t n = FloorNumberOf(name);
            // Floors above the current one are never descended into: they are cut away.
            if (n > CurrentFloor)
                return -1;
            if (n == CurrentFloor)
                return HideStairs ? 5 : 1;
            if (n >= 0 && n < 32 && ((FloorMask >> n) & 1u))
                return 1;
            return 4;
        }
        return 3;
    case 4:
        // An inside under mode 4 is only entered when listed in VisibleInteriors.
        if (IsInsideName(name))
            return InVisibleInteriors(node) ? 4 : -1;
        return 4;
    default:
        return mode;
    }
}

// Runs only after the batch holding these nodes was flushed, since a node's visibility is set
// there and hidden nodes are skipped here. The recursive CollectVisible reuses the one Batch.
void Descend(std::vector<CWorldObject*>& noted, int32_t mode, bool game)
{
    for (CWorldObject* node : noted) {
        if (!node->firstChild || GetVisibility(node) == VIS_HIDDEN)
            continue;
        const int32_t childMode = ChildMode(mode, node);
        if (childMode < 0) {
            SetVisibility(node, VIS_HIDDEN);
            // An inside follows its door's visibility, as anything follows the view: only a
            // floor is cut away.
            if (IsFloorName(node->GetName()))
                FrameData(node).cutAway = true;
            continue;
        }
        const bool outer = RevealingFloor;
        // std::exchange reads and clears the node's cutAway flag in one step. Example: a floor cut
        // away last frame reveals all its children this frame, then the outer value is restored.
        RevealingFloor = outer || std::exchange(FrameData(node).cutAway, false);
        CollectVisible(node->FirstObject(), childMode, game);
        RevealingFloor = outer;
    }
    noted.clear();
}

void FlushBatch(int32_t mode)
{
    SphereBatch& b = Batch;
    if (b.count == 0)
        return;
    // A null SphereVisibility or a failed call hides the whole batch below.
    const bool ok =
        SphereVisibility && SUCCEEDED(SphereVisibility(b.centres, b.radii, uint32_t(b.count), b.results));
    for (int i = 0; i < b.count; ++i) {
        CWorldObject* node = b.nodes[i];
        // Any bit in 0xFFF000 hides the node; otherwise bits in 0xFFF make it clipped, none
        // inside, and that state lets its children skip their own test.
        if (!ok || (b.results[i] & 0xFFF000u)) {
            SetVisibility(node, VIS_HIDDEN);
            continue;
        }
        const bool modelKind =
            node->objectKind == CWorldObject::KIND_MODEL || node->objectKind == CWorldObject::KIND_OBJECT;
        // In mode 5 stairs are marked cut away so they fade back in once mode 5 ends.
        if (mode == 5 && modelKind && IsStairs(node)) {
            SetVisibility(node, VIS_HIDDEN);
            FrameData(node).cutAway = true;
            continue;
        }
        SetVisibility(node, (b.results[i] & 0xFFFu) ? VIS_CLIPPED : VIS_INSIDE);
        Append(node, b.models[i]);
    }
    // Emptied after every flush so the next AddToBatch starts at slot 0; AddToBatch itself has no
    // bound check and relies on callers flushing at kSphereBatchSize.
    b.count = 0;
}

void AddToBatch(CWorldObject* node, const CVector& centre, float radius, CRootNode* model)
{
    SphereBatch& b = Batch;
    b.centres[b.count] = D3DVECTOR{centre.x, centre.y, centre.z};
    b.radii[b.count] = radius;
    b.nodes[b.count] = node;
    b.models[b.count] = model;
    ++b.count;
}

// Half the ground diagonal, e.g. width 6 and depth 8 give 0.5 × 10 = 5. No terrain rules give
// radius 0.
float TerrainRadius(const CWorldObject* node)
{
    const CTerrainRules* rules = node->Terrain();
    if (!rules)
        return 0.0f;
    return 0.5f * std::sqrt(rules->width * rules->width + rules->depth * rules->depth);
}

} // namespace

void CollectVisible(CWorldObject* first, int32_t mode, bool game)
{
    if (!first)
        return;
    // The game and the editor hide nodes by different flag bits.
    const uint8_t exclusion = game ? 0x16 : 0x01;
    std::vector<CWorldObject*> noted;
    noted.reserve(16);

    CWorldObject* parent = static_cast<CWorldObject*>(first->parent);
    // A parent marked VIS_INSIDE lies wholly in the view, so its children need no sphere test.
    if (parent && GetVisibility(parent) == VIS_INSIDE) {
        // The whole chain lies inside the view: take each node without a test.
        for (CWorldObject* node = first; node; node = node->NextObject()) {
            if (node->flags & exclusion) {
                SetVisibility(node, VIS_HIDDEN);
                continue;
            }
            switch (node->objectKind) {
            case CWorldObject::KIND_GROUP:
                // A group's angle2 is its sphere radius (passed to AddToBatch below); 0 hides it.
                if (node->angle2 == 0.0f) {
                    SetVisibility(node, VIS_HIDDEN);
                    continue;
                }
                ++VisibleGroupCount;
                Append(node, nullptr);
                SetVisibility(node, VIS_INSIDE);
                noted.push_back(node);
                break;
            case CWorldObject::KIND_MODEL:
            case CWorldObject::KIND_OBJECT:
                ++VisibleObjectCount;
                if (mode == 5 && IsStairs(node)) {
                    SetVisibility(node, VIS_HIDDEN);
                    FrameData(node).cutAway = true;
                    continue;
                }
                Append(node, DrawModelOf(node, game));
                SetVisibility(node, VIS_INSIDE);
                if (node->firstChild)
                    noted.push_back(node);
                break;
            case CWorldObject::KIND_GENERATOR:
                if (node->reference) {
                    Append(node, nullptr);
                    break;
                }
                SetVisibility(node, VIS_HIDDEN);
                break;
            case CWorldObject::KIND_LIGHT:
                if (!game) {
                    ++VisibleObjectCount;
                    Append(node, nullptr);
                    SetVisibility(node, VIS_INSIDE);
                    break;
                }
                SetVisibility(node, VIS_HIDDEN);
                break;
            default:
                SetVisibility(node, VIS_HIDDEN);
                break;
            }
        }
        Descend(noted, mode, game);
        return;
    }

    // Every other chain is tested: nodes are batched and only get a visibility state once
    // FlushBatch runs.
    for (CWorldObject* node = first; node; node = node->NextObject()) {
        if (node->flags & exclusion) {
            SetVisibility(node, VIS_HIDDEN);
            continue;
        }
        switch (node->objectKind) {
        case CWorldObject::KIND_GROUP:
            if (node->angle2 == 0.0f) {
                SetVisibility(node, VIS_HIDDEN);
                continue;
            }
            ++VisibleGroupCount;
            AddToBatch(node, node->position, node->angle2, nullptr);
            noted.push_back(node);
            break;
        case CWorldObject::KIND_MODEL:
        case CWorldObject::KIND_OBJECT: {
            CRootNode* model = DrawModelOf(node, game);
            if (!model) {
                SetVisibility(node, VIS_HIDDEN);
                continue;
            }
            ++VisibleObjectCount;
            // The sphere of the model as it is drawn: scaled and turned with the object.
            CVector centre = model->boundsCentre;
            centre.transform(ObjectWorldMatrix(node));
            AddToBatch(node, centre, model->boundsRadius * std::fabs(node->scale), model);
            if (node->firstChild)
                noted.push_back(node);
            break;
        }
        case CWorldObject::KIND_GENERATOR:
            if (!node->reference) {
                SetVisibility(node, VIS_HIDDEN);
                continue;
            }
            ++VisibleObjectCount;
            AddToBatch(node, node->position, TerrainRadius(node), nullptr);
            break;
        case CWorldObject::KIND_LIGHT:
            if (game) {
                SetVisibility(node, VIS_HIDDEN);
                continue;
            }
            ++VisibleObjectCount;
            AddToBatch(node, node->position, 0.2f, nullptr);
            break;
        default:
            SetVisibility(node, VIS_HIDDEN);
            continue;
        }
        // A full batch is flushed and its noted nodes descended into before more nodes are
        // batched. The recursion's own flush would otherwise test this chain's entries under the
        // child mode.
        if (Batch.count == kSphereBatchSize) {
            FlushBatch(mode);
            Descend(noted, mode, game);
        }
    }
    // The remainder is flushed before descending for the same reason.
    FlushBatch(mode);
    Descend(noted, mode, game);
}

void UpdateHouseState(const CWorldObject* character, const CWorldObject* ground)
{
    CWorldObject *house = nullptr, *floor = nullptr;
    int32_t number = 0;
    uint8_t inside = 0;
    // Floor and house come from the character's outermost matching ancestors.
    GetLocation(character, &house, &floor, &number, &inside);
    CurrentHouse = house;
    // The dynamic lights of an inside keep to the lights of this floor.
    CurrentLocationFloor = floor;
    HideStairs = 0;
    // Standing above a stairs model's origin by at least 0.01 counts as the next floor up.
    // Example: floor 1, stairs at y 2.5, character at y 3.0 give CurrentFloor 2, HideStairs 1, and
    // FloorMask bit 1, so floor 1 is drawn whole and floor 2 in mode 5.
    if (ground && ground->objectKind == CWorldObject::KIND_MODEL && IsStairs(ground) &&
        ground->position.y <= character->position.y - 0.01f) {
        HideStairs = 1;
        ++number;
    }
    CurrentFloor = number;
    // Bit number-1 marks the floor just below for whole drawing; numbers outside 1 to 32 set no
    // bit, and the floor's name can add more.
    FloorMask = (number >= 1 && number <= 32 ? 1u << (number - 1) : 0u) |
                ExtraFloorMask(floor ? floor->GetName() : nullptr);
}
