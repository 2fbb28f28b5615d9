#pragma once
// Dynamic lighting: three device lights of its own, filled per object from the
// three world lights nearest to it. The world's lights are sorted once per game
// into a grid of 1 x 1 cells over their x-y extent, inside and outside apart.
#include <cstdint>
#include <utility>
#include <vector>

#include "GAMES/Rulo2/render/RenderGlobals.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "LIBS/System/CVector.h"

class CD3DLight;
class CNode;
class CWorldObject;
struct SWorldLight;

struct SNearestLight
{
    CWorldObject* node = nullptr; // the light's world object; null for an empty slot
    float distance = 3.4028235e38f;
    const SWorldLight* light() const;
};

// True when the first ancestor named "innen..." (the node itself included) comes before one
// named "aussen..."; none means outside. A light inside lights only the inside.
bool IsInside(const CNode* node);

class CDynamicLights
{
public:
    constexpr CDynamicLights() : lights(&LightNodes) {}
    ~CDynamicLights();

    void Init();
    void Clear();
    void FindNearestLights(const CVector& point, bool sameLocation, bool inside);
    // A light that goes leaves the grid and the nearest slots: the grid is sorted once per game,
    // and a world loaded or a light deleted after that must not leave it pointing at freed lights.
    void Forget(const CWorldObject* light);

    struct Cell
    {
        std::vector<CWorldObject*> inside, outside;
    };
    // The cell at row and column; null where no light was sorted.
    Cell* CellAt(int32_t row, int32_t column);

    CD3DLight* deviceLights[3] = {};
    SNearestLight nearest[3];
    // Only the cells that hold a light, by row and column (CellKey), in key order: lights spread
    // along a town of any length cost their own number of cells, not the town's area.
    std::vector<std::pair<uint64_t, Cell>> grid;
    std::vector<CWorldObject*>* lights; // the world's light nodes
    float originX = 0, originY = 0;
    int32_t columns = 0, rows = 0;
};
extern CDynamicLights DynamicLights;
