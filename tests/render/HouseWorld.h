// A small world built in code: a house with two floors, inside and outside
// groups, stairs and a wall, plus helpers for box models.
#pragma once

#include <string>
#include <vector>

#include "GAMES/Rulo2/world/CMeshNode.h"
#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/HouseFloors.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldWalkers.h"

// An axis-aligned box mesh centred on the origin, lit by its emissive colour so
// that its pixels do not depend on the lights.
inline CRootNode* MakeBoxModel(const char* name, float sx, float sy, float sz, float r, float g, float b)
{
    // Half sizes; for example sx 4 puts the corners at x -2 and 2.
    const float x = sx / 2, y = sy / 2, z = sz / 2;
    const float corners[8][3] = {{-x, -y, -z}, {x, -y, -z}, {x, y, -z}, {-x, y, -z},
                                 {-x, -y, z},  {x, -y, z},  {x, y, z},  {-x, y, z}};
    MeshVertex v[8] = {};
    for (int i = 0; i < 8; ++i) {
        v[i].x = corners[i][0];
        v[i].y = corners[i][1];
        v[i].z = corners[i][2];
        v[i].ny = 1;
    }
    // Six faces, each written as a count of 4 followed by four corner indices, 30 ints in all.
    const int32_t polygons[] = {4, 0, 3, 2, 1, 4, 4, 5, 6, 7, 4, 0, 1, 5, 4,
                                4, 3, 7, 6, 2, 4, 0, 4, 7, 3, 4, 1, 2, 6, 5};
    CSurfaceMaterial surface;
    // r, g and b go into slots 0 to 2 and are copied into slots 12 to 14, with slot 15 set to 1.
    for (int i = 0; i < 3; ++i) {
        surface.colour[i] = (i == 0 ? r : i == 1 ? g : b);
        surface.colour[12 + i] = surface.colour[i];
    }
    surface.colour[15] = 1.0f;
    auto* mesh = new CMeshNode(name, 8, v, 6, polygons, &surface, nullptr, nullptr);
    auto* root = new CRootNode();
    root->SetName(name);
    root->AddChild(mesh);
    // Prepare is called after the mesh is attached.
    root->Prepare();
    return root;
}

// The entry is put under ModelListRoot, where world objects find the models they reference.
inline CModelEntry* MakeEntry(const char* name, CRootNode* model)
{
    auto* entry = new CModelEntry();
    entry->SetName(name);
    entry->model = model;
    ModelListRoot->AddChild(entry);
    return entry;
}

// A group holds other objects and shows no model of its own.
inline CWorldObject* AddGroup(CNode* parent, const char* name)
{
    auto* g = new CWorldObject(name);
    g->objectKind = CWorldObject::KIND_GROUP;
    parent->AddChild(g);
    return g;
}

// The object shows the entry's model at the given position inside its parent.
inline CWorldObject* AddModel(CNode* parent, const char* name, CModelEntry* entry, CVector position)
{
    auto* o = new CWorldObject(name);
    o->objectKind = CWorldObject::KIND_MODEL;
    o->reference = entry;
    o->position = position;
    parent->AddChild(o);
    return o;
}

struct HouseWorld
{
    CWorldObject *house, *floor1, *inside1, *outside1, *floor2, *inside2;
    CWorldObject *slab1, *stairs, *wall, *slab2;

    // Floor 1 holds a red slab with green stairs on it inside and a grey wall
    // outside; floor 2 holds a blue slab above floor 1.
    HouseWorld()
    {
        // Clears any world and frame data left over, then makes fresh roots.
        ClearWorld();
        CreateWorldRoots();
        ClearFrameData();
        CModelEntry* red = MakeEntry("Boden_rot", MakeBoxModel("Boden_rot", 4, 0.2f, 4, 1, 0, 0));
        CModelEntry* green = MakeEntry("Treppe_gruen", MakeBoxModel("Treppe_gruen", 1, 1, 1, 0, 1, 0));
        CModelEntry* grey = MakeEntry("W_Wand", MakeBoxModel("W_Wand", 0.2f, 1, 4, 0.5f, 0.5f, 0.5f));
        CModelEntry* blue = MakeEntry("Boden_blau", MakeBoxModel("Boden_blau", 4, 0.2f, 4, 0, 0, 1));
        house = AddGroup(WorldRoot, "Haus_1");
        floor1 = AddGroup(house, "Stockwerk_1");
        inside1 = AddGroup(floor1, "innen");
        outside1 = AddGroup(floor1, "aussen");
        floor2 = AddGroup(house, "Stockwerk_2");
        inside2 = AddGroup(floor2, "innen");
        // The slab spans y -0.1 to 0.1 and the stairs 0.1 to 1.1, so the stairs stand on it; the
        // upper slab spans 1.5 to 1.7, above the stairs.
        slab1 = AddModel(inside1, "slab1", red, CVector(0, 0, 0));
        stairs = AddModel(inside1, "stairs", green, CVector(1, 0.6f, 1));
        // The wall spans x -2.2 to -2.0, just outside the slab's edge at -2.
        wall = AddModel(outside1, "wall", grey, CVector(-2.1f, 0.6f, 0));
        slab2 = AddModel(inside2, "slab2", blue, CVector(0, 1.6f, 0));
        // Each bound starts past the far end of its range so the first point found replaces it.
        CVector min(100000, 100000, 100000), max(-100000, -100000, -100000);
        WorldWalk::ComputeBounds(WorldRoot, min, max);
        CurrentHouse = house;
        // Floor 2 is current, and FloorMask holds only bit 1 (value 2).
        CurrentFloor = 2;
        FloorMask = 1u << 1;
        HideStairs = 0;
        VisibleInteriors.clear();
    }
    ~HouseWorld()
    {
        // The house pointer is cleared before the world it points into is freed.
        CurrentHouse = nullptr;
        ClearFrameData();
        ClearWorld();
    }
};

inline bool IsListed(const CWorldObject* node)
{
    // A linear search over the objects listed as visible.
    for (const SVisibleEntry& e : VisibleObjects)
        if (e.node == node)
            return true;
    return false;
}
