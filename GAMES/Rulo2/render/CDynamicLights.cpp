#include "GAMES/Rulo2/render/CDynamicLights.h"

#include <algorithm>
#include <cmath>

#include "GAMES/Rulo2/render/CD3DLight.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/HouseFloors.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "LIBS/System/LogPrintf.h"

constinit CDynamicLights DynamicLights;

bool IsInside(const CNode* node)
{
    // The node's own name counts: a light group named "innen..." is inside itself.
    for (const CNode* n = node; n; n = n->parent) {
        const char* name = n->GetName();
        if (NameStartsWith(name, "innen"))
            return true;
        if (NameStartsWith(name, "aussen"))
            return false;
    }
    return false;
}

namespace {

int32_t CellIndex(float value, float origin, int32_t size)
{
    // Clamped before the conversion: a point far outside (or not a number) takes an edge cell.
    const float cell = value - origin;
    if (!(cell > 0.0f))
        return 0;
    return cell >= float(size - 1) ? size - 1 : int32_t(cell);
}

uint64_t CellKey(int32_t row, int32_t column)
{
    return uint64_t(uint32_t(row)) << 32 | uint32_t(column);
}

// The grid's extent on one axis in cells, one beyond each end; bounded so that a count stays a
// count (a world far past where a saved game keeps a place is told at its load).
int32_t CellCount(float low, float high)
{
    return int32_t(std::min(std::floor(double(high) - double(low)) + 2.0, 1.0e9));
}

// How far beyond the world's models and objects a light can still reach one of them: the search
// looks into the neighbouring cells only.
constexpr float kLightReach = 2.0f;

// The x-y box of what the world's models and objects cover; false for a world without them.
void ExtendByShapes(const CWorldObject* first, float box[4], bool& found)
{
    for (const CWorldObject* n = first; n; n = n->NextObject()) {
        if (n->firstChild)
            ExtendByShapes(n->FirstObject(), box, found);
        if ((n->objectKind != CWorldObject::KIND_MODEL && n->objectKind != CWorldObject::KIND_OBJECT) ||
            !n->reference)
            continue;
        CVector low = n->position, high = n->position;
        if (const CRootNode* root = n->GetShapeRoot()) {
            low = n->position + root->boundsMin * n->scale;
            high = n->position + root->boundsMax * n->scale;
        }
        for (const CVector& p : {low, high}) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y))
                continue;
            box[0] = std::min(box[0], p.x);
            box[1] = std::min(box[1], p.y);
            box[2] = std::max(box[2], p.x);
            box[3] = std::max(box[3], p.y);
            found = true;
        }
    }
}

} // namespace

const SWorldLight* SNearestLight::light() const
{
    return node ? node->Light() : nullptr;
}

CDynamicLights::~CDynamicLights()
{
    grid.clear();
}

void CDynamicLights::Init()
{
    for (SNearestLight& n : nearest)
        n = SNearestLight();
    for (CD3DLight*& d : deviceLights) {
        if (!d) {
            d = new CD3DLight(nullptr);
            d->set(D3DLIGHT_POINT, 0, 0, 0, 1, 1, 1, 1, false);
        }
    }
    for (CD3DLight* d : deviceLights)
        d->enable(false);
    grid.clear();
    columns = rows = 0;
    LogPrintf("found %d lights", int(lights->size()));
    LogPrintf("initializing dynamic light structure...");
    if (lights->size() < 2)
        return;
    // A light far outside what the world holds lights nothing of it, and the grid is sized from
    // the lights: one such light (a damaged or hand-edited position) would take all memory.
    float world[4] = {3.4028235e38f, 3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
    bool worldFound = false;
    ExtendByShapes(WorldRoot, world, worldFound);
    std::vector<CWorldObject*> sorted;
    for (CWorldObject* l : *lights) {
        if (!l)
            continue;
        const CVector& p = l->position;
        if (!std::isfinite(p.x) || !std::isfinite(p.y) ||
            (worldFound && (p.x < world[0] - kLightReach || p.y < world[1] - kLightReach ||
                            p.x > world[2] + kLightReach || p.y > world[3] + kLightReach))) {
            LogPrintf("The light at (%g, %g, %g) lies outside the world: left out of the dynamic lights",
                      double(p.x), double(p.y), double(p.z));
            continue;
        }
        sorted.push_back(l);
    }
    float minX = 3.4028235e38f, minY = 3.4028235e38f, maxX = -3.4028235e38f, maxY = -3.4028235e38f;
    for (CWorldObject* l : sorted) {
        minX = std::min(minX, l->position.x);
        minY = std::min(minY, l->position.y);
        maxX = std::max(maxX, l->position.x);
        maxY = std::max(maxY, l->position.y);
    }
    if (minX > maxX)
        return;
    originX = minX;
    originY = minY;
    columns = CellCount(minX, maxX);
    rows = CellCount(minY, maxY);
    // Each cell keeps its lights in the list's order, which the search's ties go by.
    std::vector<std::pair<uint64_t, CWorldObject*>> keyed;
    keyed.reserve(sorted.size());
    for (CWorldObject* l : sorted)
        keyed.emplace_back(
            CellKey(CellIndex(l->position.y, originY, rows), CellIndex(l->position.x, originX, columns)), l);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [key, l] : keyed) {
        if (grid.empty() || grid.back().first != key)
            grid.emplace_back(key, Cell());
        Cell& cell = grid.back().second;
        (IsInside(l) ? cell.inside : cell.outside).push_back(l);
    }
}

CDynamicLights::Cell* CDynamicLights::CellAt(int32_t row, int32_t column)
{
    const uint64_t key = CellKey(row, column);
    auto at = std::lower_bound(grid.begin(), grid.end(), key,
                               [](const std::pair<uint64_t, Cell>& c, uint64_t k) { return c.first < k; });
    return at != grid.end() && at->first == key ? &at->second : nullptr;
}

void CDynamicLights::Clear()
{
    lights->clear();
    grid.clear();
    columns = rows = 0;
}

void CDynamicLights::Forget(const CWorldObject* light)
{
    for (SNearestLight& n : nearest)
        if (n.node == light)
            n = SNearestLight();
    if (grid.empty())
        return;
    auto take = [light](Cell& cell) {
        return std::erase(cell.inside, light) + std::erase(cell.outside, light) > 0;
    };
    // Where it was sorted, unless the editor moved it since: then wherever it is.
    Cell* sortedIn =
        CellAt(CellIndex(light->position.y, originY, rows), CellIndex(light->position.x, originX, columns));
    if (sortedIn && take(*sortedIn))
        return;
    for (auto& [key, cell] : grid)
        take(cell);
}

void CDynamicLights::FindNearestLights(const CVector& point, bool sameLocation, bool inside)
{
    for (SNearestLight& n : nearest)
        n = SNearestLight();
    if (grid.empty())
        return;
    const int32_t column = CellIndex(point.x, originX, columns);
    const int32_t row = CellIndex(point.y, originY, rows);
    for (int32_t r = std::max(row - 1, 0); r <= std::min(row + 1, rows - 1); ++r) {
        for (int32_t c = std::max(column - 1, 0); c <= std::min(column + 1, columns - 1); ++c) {
            const Cell* cell = CellAt(r, c);
            if (!cell)
                continue;
            for (CWorldObject* l : inside ? cell->inside : cell->outside) {
                if (inside && sameLocation) {
                    CWorldObject *house = nullptr, *floor = nullptr;
                    int32_t number = 0;
                    GetHouseAndFloor(l, &house, &floor, &number);
                    if (floor != CurrentLocationFloor)
                        continue;
                }
                const float d = (l->position - point).length();
                for (int i = 0; i < 3; ++i) {
                    if (nearest[i].distance > d) {
                        for (int k = 2; k > i; --k)
                            nearest[k] = nearest[k - 1];
                        nearest[i].node = l;
                        nearest[i].distance = d;
                        break;
                    }
                }
            }
        }
    }
}
