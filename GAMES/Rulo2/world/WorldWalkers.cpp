#include "GAMES/Rulo2/world/WorldWalkers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <unordered_map>
#include <vector>

#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/render/WorldLights.h"
#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/WorldRays.h"
#include "GAMES/Rulo2/world/WorldTreeWalk.h"
#include <string>

namespace WorldWalk {
namespace {

bool Handles(const CWorldObject* n, bool onlySelected)
{
    return n->objectKind != CWorldObject::KIND_GROUP && (!onlySelected || n->selected);
}

// What a move or turn of the selection takes: the selected nodes and their contents.
bool Moves(const CWorldObject* n, bool onlySelected)
{
    return onlySelected ? MovesWithSelection(n) : Handles(n, false);
}

// Below a selected node that is no group.
bool InsideMovedNode(const CWorldObject* n)
{
    for (const CNode* a = n->parent; a; a = a->parent) {
        const auto* o = static_cast<const CWorldObject*>(a);
        if (o->selected && o->objectKind != CWorldObject::KIND_GROUP)
            return true;
    }
    return false;
}

void LightFollows(CWorldObject* n, bool turn)
{
    SWorldLight* light = n->Light();
    if (!light)
        return;
    light->light.dvPosition = D3DVECTOR{n->position.x, n->position.y, n->position.z};
    if (turn && light->light.dltType == D3DLIGHT_SPOT) {
        CVector d(std::sin(n->angle) * std::cos(n->angle2), std::sin(n->angle2),
                  std::cos(n->angle) * std::cos(n->angle2));
        d.normalize();
        light->light.dvDirection = D3DVECTOR{d.x, d.y, d.z};
    }
    WorldLightChanged(*light);
}

// Removes the selected children and next siblings of each node of the chain, and so on below; a
// removed node's children move up into its place and are looked at there.
void DeleteMarked(CWorldObject* first)
{
    for (CWorldObject* n = first; n; n = n->NextObject()) {
        while (n->firstChild && n->FirstObject()->selected)
            n->FirstObject()->Delete();
        while (n->next && n->NextObject()->selected)
            n->NextObject()->Delete();
        if (n->firstChild)
            DeleteMarked(n->FirstObject());
    }
}

} // namespace

bool MovesWithSelection(const CWorldObject* node)
{
    // An object placed on or in another one is its child and goes where its container goes.
    return node->objectKind != CWorldObject::KIND_GROUP && (node->selected || InsideMovedNode(node));
}

void SelectAll(CWorldObject* first)
{
    WalkWorldTree(first, [](CWorldObject* n) {
        if (n->objectKind != CWorldObject::KIND_GROUP && !(n->flags & 1))
            n->selected = 1;
        return true;
    });
}

void InvertSelection(CWorldObject* first)
{
    WalkWorldTree(first, [](CWorldObject* n) {
        if (n->objectKind != CWorldObject::KIND_GROUP && !(n->flags & 1))
            n->selected = n->selected ? 0 : 1;
        return true;
    });
}

void ClearSelection(CWorldObject* first)
{
    WalkWorldTree(first, [](CWorldObject* n) {
        n->selected = 0;
        return true;
    });
}

bool HasSelection(const CWorldObject* first)
{
    return FindSelected(const_cast<CWorldObject*>(first)) != nullptr;
}

CWorldObject* FindSelected(CWorldObject* first)
{
    CWorldObject* found = nullptr;
    WalkWorldTree(first, [&](CWorldObject* n) {
        if (n->selected)
            found = n;
        return found == nullptr;
    });
    return found;
}

void HideSelected(CWorldObject* first, bool onlySelected)
{
    // A selected object's contents are hidden with it: gathered first, as hiding deselects.
    std::vector<CWorldObject*> hidden;
    WalkWorldTree(first, [&](CWorldObject* n) {
        if (!onlySelected || n->selected || InsideMovedNode(n))
            hidden.push_back(n);
        return true;
    });
    for (CWorldObject* n : hidden) {
        n->selected = 0;
        n->flags |= 1;
    }
}

void UnhideAll(CWorldObject* first)
{
    WalkWorldTree(first, [](CWorldObject* n) {
        n->flags &= uint8_t(~1u);
        return true;
    });
}

void DeleteSelected(CWorldObject* first)
{
    // What a selected object holds goes with it, as a cut takes it: marked first, so that a
    // container's removal, which hands its children up into its place, leaves none of them.
    WalkWorldTree(first, [](CWorldObject* n) {
        if (MovesWithSelection(n))
            n->selected = 1;
        return true;
    });
    DeleteMarked(first);
}

void StoreTransforms(CWorldObject* first, bool onlySelected)
{
    WalkWorldTree(first, [onlySelected](CWorldObject* n) {
        if (!Moves(n, onlySelected))
            return true;
        CWorldObject::SExtras& extras = n->MakeExtras();
        extras.savedPosition = n->position;
        extras.savedAngle = n->angle;
        extras.savedAngle2 = n->angle2;
        return true;
    });
}

void Move(CWorldObject* first, float dx, float dy, float dz, bool onlySelected)
{
    WalkWorldTree(first, [&](CWorldObject* n) {
        if (Moves(n, onlySelected)) {
            n->position = n->position + CVector(dx, dy, dz);
            LightFollows(n, false);
        }
        return true;
    });
}

void MoveSelectionTo(CWorldObject* first, const CVector& offset, bool onlySelected)
{
    WalkWorldTree(first, [&](CWorldObject* n) {
        if (Moves(n, onlySelected)) {
            n->position = n->Extras().savedPosition + offset;
            LightFollows(n, false);
        }
        return true;
    });
}

void RotateSelection(CWorldObject* first, float yaw, float pitch, const CVector& centre, bool onlySelected)
{
    const float c = std::cos(yaw), s = std::sin(yaw);
    WalkWorldTree(first, [&](CWorldObject* n) {
        if (Moves(n, onlySelected)) {
            const CWorldObject::SExtras& saved = n->Extras();
            const CVector d = saved.savedPosition - centre;
            // The same turn as the object matrix's rows (cos, 0, -sin), (sin, 0, cos).
            n->position = centre + CVector(d.x * c + d.z * s, d.y, -d.x * s + d.z * c);
            n->angle = saved.savedAngle + yaw;
            n->angle2 = saved.savedAngle2 + pitch;
            LightFollows(n, true);
        }
        return true;
    });
}

void RandomRotate(CWorldObject* first, bool onlySelected)
{
    WalkWorldTree(first, [&](CWorldObject* n) {
        if (Handles(n, onlySelected)) {
            const int k = (std::rand() + 1) & 3;
            n->angle = float(k * 3.14159265358979 / 2.0);
            LightFollows(n, true);
        }
        return true;
    });
}

void SumPositions(CWorldObject* first, CVector& sum, int32_t& count, bool onlySelected)
{
    WalkWorldTree(first, [&](CWorldObject* n) {
        if (Handles(n, onlySelected)) {
            sum = sum + n->position;
            ++count;
        }
        return true;
    });
}

int32_t CountNodes(const CWorldObject* first, bool onlySelected)
{
    int32_t count = 0;
    WalkWorldTree(const_cast<CWorldObject*>(first), [&](CWorldObject* n) {
        if (Handles(n, onlySelected))
            ++count;
        return true;
    });
    return count;
}

// The first node of `kind` that refers to `reference`.
static CWorldObject* FindReferrer(CWorldObject* first, int32_t kind, const void* reference)
{
    CWorldObject* found = nullptr;
    WalkWorldTree(first, [&](CWorldObject* n) {
        if (n->objectKind == kind && n->reference == reference)
            found = n;
        return found == nullptr;
    });
    return found;
}

CWorldObject* FindByModel(CWorldObject* first, const CModelEntry* entry)
{
    return FindReferrer(first, CWorldObject::KIND_MODEL, entry);
}

CWorldObject* FindUserOfObject(CWorldObject* first, const CObjectNode* definition)
{
    return FindReferrer(first, CWorldObject::KIND_OBJECT, definition);
}

void CountModelUses(CWorldObject* first)
{
    WalkWorldTree(first, [](CWorldObject* n) {
        if (CModelEntry* entry = n->ModelEntry())
            ++entry->useCount;
        return true;
    });
}

namespace {

CWorldObject* CopyOf(const CWorldObject* source)
{
    auto* copy = new CWorldObject();
    copy->position = source->position;
    copy->angle = source->angle;
    copy->angle2 = source->angle2;
    copy->scale = source->scale;
    copy->objectKind = source->objectKind;
    if (source->objectLogic && source->objectLogic->ownDefinition) {
        // The copy is a new object: its own definition goes along, its recorder id does not.
        auto* logic = new CObjectLogic();
        logic->CopyDefinition(*source->objectLogic);
        logic->worldNode = copy;
        copy->objectLogic = logic;
    }
    if (const SWorldLight* light = source->Light()) {
        auto* own = new SWorldLight;
        own->light = light->light;
        own->lightWord = light->lightWord;
        copy->reference = own;
        own->deviceLight = CreateWorldDeviceLight(*own);
    } else if (source->Terrain()) {
        copy->CopyTerrainOf(*source);
    } else {
        copy->reference = source->reference;
    }
    return copy;
}

// The names from below the tree's root down to the node, each after '\'.
std::string PathBelowRoot(const CNode* node)
{
    std::string path;
    for (const CNode* n = node; n && n->parent; n = n->parent)
        path = std::string("\\") + (n->GetName() ? n->GetName() : "") + path;
    return path;
}

} // namespace

void DuplicateSelected(CWorldObject* first, CWorldObject* targetParent, bool deselect, bool onlySelected,
                       std::vector<std::pair<CWorldObject*, CWorldObject*>>* copies)
{
    // Collected first: the copies land in the tree that is being walked. A selected object's
    // contents come along (pre-order: a container before what it holds).
    std::vector<CWorldObject*> handled;
    WalkWorldTree(first, [&](CWorldObject* n) {
        if (Moves(n, onlySelected))
            handled.push_back(n);
        return true;
    });
    std::unordered_map<const CNode*, CWorldObject*> made;
    for (CWorldObject* n : handled) {
        // Content stays in the copy of its container; everything else lands in `targetParent`.
        const auto container = made.find(n->parent);
        CWorldObject* copy = CopyOf(n);
        (container != made.end() ? container->second : targetParent)->AddChild(copy);
        made.emplace(n, copy);
        if (copies)
            copies->emplace_back(n, copy);
    }
    if (deselect)
        for (CWorldObject* n : handled)
            n->selected = 0;
}

void CopyTree(CWorldObject* first, CWorldObject* destinationRoot, bool deselect, bool onlySelected)
{
    std::vector<CWorldObject*> handled;
    WalkWorldTree(first, [&](CWorldObject* n) {
        if (Handles(n, onlySelected))
            handled.push_back(n);
        return true;
    });
    // Pre-order: a node's copied ancestors are copied before it.
    std::unordered_map<const CNode*, CWorldObject*> copies;
    copies.reserve(handled.size());
    for (CWorldObject* n : handled) {
        if (deselect)
            n->selected = 0;
        // Below the copy of its nearest copied ancestor (an object standing on an object
        // stays on it), else in the group of the same path.
        CWorldObject* parent = destinationRoot;
        for (const CNode* a = n->parent; a && a->parent; a = a->parent) {
            if (const auto it = copies.find(a); it != copies.end()) {
                parent = it->second;
                break;
            }
            if (static_cast<const CWorldObject*>(a)->objectKind == CWorldObject::KIND_GROUP) {
                parent = destinationRoot->FindByPath(PathBelowRoot(a).c_str());
                break;
            }
        }
        CWorldObject* copy = CopyOf(n);
        copy->index = n->index;
        copy->SetName(n->GetName());
        parent->AddChild(copy);
        copies.emplace(n, copy);
    }
    // The paths among the copied nodes come along, linked to the copies; a path to a node
    // left behind cannot: the copy has nothing there to lead to.
    for (CWorldObject* n : handled) {
        CWorldObject* copy = copies[n];
        for (const SConnection& c : n->connections)
            if (const auto it = copies.find(c.target); c.target && it != copies.end())
                copy->AddConnection(it->second, c.flag != 0);
    }
}

const char* TreeText(const CWorldObject* node)
{
    if (node->objectKind == CWorldObject::KIND_OBJECT && node->Definition()) {
        const char* state = node->GetStateName();
        return state ? state : "unnamed";
    }
    return PlaceText(node);
}

const char* PlaceText(const CWorldObject* node)
{
    if (const CModelEntry* entry = node->ModelEntry())
        return entry->GetName() ? entry->GetName() : "unnamed";
    if (const CObjectNode* def = node->Definition())
        return def->GetName() ? def->GetName() : "unnamed";
    // A light shows as one while it has its device light; without, by its own name.
    if (const SWorldLight* light = node->Light(); light && light->deviceLight)
        return "Light";
    return node->GetName() ? node->GetName() : "unnamed";
}

CWorldObject* GroupSelected(CWorldObject* worldRoot, CWorldObject* group,
                            void (*moved)(CWorldObject* node, const char* text))
{
    if (!group) {
        group = new CWorldObject("New Group");
        worldRoot->AddChild(group);
    }
    // Collected first (children before the next sibling), moved afterwards:
    // moving changes the links the walk follows. A node goes with its contents, so a
    // selected node inside another that goes stays inside it.
    std::vector<CWorldObject*> selected;
    WalkWorldTree(worldRoot, [&](CWorldObject* n) {
        if (n != group && n->selected && n->objectKind != CWorldObject::KIND_GROUP && !InsideMovedNode(n))
            selected.push_back(n);
        return true;
    });
    for (CWorldObject* n : selected)
        if (n->MoveTo(group) && moved)
            moved(n, TreeText(n));
    return group;
}

void ComputeBounds(CWorldObject* first, CVector& min, CVector& max)
{
    for (CWorldObject* n = first; n; n = n->NextObject()) {
        // An empty box that anything placed anywhere widens: a start at a fixed place would
        // lose a world beyond it.
        constexpr float kNone = std::numeric_limits<float>::infinity();
        CVector bmin(kNone, kNone, kNone), bmax(-kNone, -kNone, -kNone);
        if (n->objectKind == CWorldObject::KIND_GROUP) {
            n->position = CVector(0, 0, 0);
            n->angle = n->angle2 = 0.0f;
            if (n->firstChild)
                ComputeBounds(n->FirstObject(), bmin, bmax);
            if (bmin.x <= bmax.x) {
                CVector diagonal = bmax - bmin;
                const float half = diagonal.length() * 0.5f;
                n->angle = n->angle2 = half;
                diagonal.normalize();
                n->position = bmin + diagonal * half;
            }
        } else if ((n->objectKind == CWorldObject::KIND_MODEL ||
                    n->objectKind == CWorldObject::KIND_OBJECT) &&
                   n->reference) {
            CRootNode* root = n->GetShapeRoot();
            if (root && root->boundsMin.x <= root->boundsMax.x) {
                // The model's corners where the drawing puts them, scaled and turned.
                const CMatrix placed = ObjectMatrix(n);
                for (int i = 0; i < 8; ++i) {
                    CVector corner = CVector(i & 1 ? root->boundsMax.x : root->boundsMin.x,
                                             i & 2 ? root->boundsMax.y : root->boundsMin.y,
                                             i & 4 ? root->boundsMax.z : root->boundsMin.z) *
                                     n->scale;
                    corner.transform(placed);
                    bmin = CVector(std::fmin(bmin.x, corner.x), std::fmin(bmin.y, corner.y),
                                   std::fmin(bmin.z, corner.z));
                    bmax = CVector(std::fmax(bmax.x, corner.x), std::fmax(bmax.y, corner.y),
                                   std::fmax(bmax.z, corner.z));
                }
            }
        } else if (n->objectKind == CWorldObject::KIND_LIGHT && n->reference) {
            bmin = n->position - CVector(0.05f, 0.05f, 0.05f);
            bmax = n->position + CVector(0.05f, 0.05f, 0.05f);
        } else if (n->objectKind == CWorldObject::KIND_GENERATOR && n->reference) {
            // What the terrain covers, so that its group is not culled while part of it is in view.
            if (n->TerrainBox(bmin, bmax)) {
                bmin = n->position + bmin;
                bmax = n->position + bmax;
            }
        }
        min = CVector(std::fmin(min.x, bmin.x), std::fmin(min.y, bmin.y), std::fmin(min.z, bmin.z));
        max = CVector(std::fmax(max.x, bmax.x), std::fmax(max.y, bmax.y), std::fmax(max.z, bmax.z));
    }
}

} // namespace WorldWalk
