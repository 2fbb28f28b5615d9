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

// The most cells the grid may have (about 50 MB of empty cells): lights spread wider than that
// are no set a grid of 1 x 1 cells can sort.
constexpr double kMaxLightCells = 1 << 20;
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
    if ((double(maxX) - minX + 2.0) * (double(maxY) - minY + 2.0) > kMaxLightCells) {
        LogPrintf("The lights spread over %g x %g units, more than the dynamic lights can sort: "
                  "objects are drawn without them",
                  double(maxX) - minX, double(maxY) - minY);
        return;
    }
    originX = minX;
    originY = minY;
    columns = int32_t(maxX - minX) + 2;
    rows = int32_t(maxY - minY) + 2;
    grid.assign(size_t(rows), std::vector<Cell>(size_t(columns)));
    for (CWorldObject* l : sorted) {
        Cell& cell = grid[size_t(CellIndex(l->position.y, originY, rows))]
                         [size_t(CellIndex(l->position.x, originX, columns))];
        (IsInside(l) ? cell.inside : cell.outside).push_back(l);
    }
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
    if (take(grid[size_t(CellIndex(light->position.y, originY, rows))]
                 [size_t(CellIndex(light->position.x, originX, columns))]))
        return;
    for (std::vector<Cell>& row : grid)
        for (Cell& cell : row)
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
            const Cell& cell = grid[size_t(r)][size_t(c)];
            for (CWorldObject* l : inside ? cell.inside : cell.outside) {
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
