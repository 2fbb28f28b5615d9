// "Varek.wld": a street block in the game's scale (one unit is about four
// metres; the game camera sees a few units around the hero). A road with
// pavements, two houses of two floors each with the inside and outside groups
// that the house cut-away reads, doors and windows as objects with states,
// stairs, furniture, street lamps and lights, trees, the hero, and path
// connections between the ground nodes.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <tuple>
#include <vector>

#include "GAMES/Rulo2/TexturePage.h"
#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/behaviour/CKindData.h"
#include "GAMES/Rulo2/behaviour/CKindState.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/CTaskList.h"
#include "GAMES/Rulo2/behaviour/CTaskParam.h"
#include "GAMES/Rulo2/behaviour/TaskTypeTable.h"
#include "GAMES/Rulo2/world/CFrameNode.h"
#include "GAMES/Rulo2/world/CLocatorNode.h"
#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/ObjectPaths.h"
#include "GAMES/Rulo2/world/WorldFile.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldTreeWalk.h"
#include "tools/make-sample-data/LevelBuilder.h"
#include "tools/make-sample-data/MeshBuilder.h"
#include "tools/make-sample-data/SampleData.h"

namespace sample {

SModel CLevel::AddModel(const char* name, const CMeshBuilder& b, CNode* folder)
{
    CVector centre;
    CRootNode* root = b.BuildModel(name, &centre);
    return AddModel(name, root, centre, folder);
}

SModel CLevel::AddModel(const char* name, CRootNode* root, const CVector& centre, CNode* folder)
{
    SModel m;
    auto* e = new CModelEntry();
    e->SetName(name);
    e->group = folder;
    e->model = root;
    ModelListRoot->AddChild(e);
    m.entry = e;
    m.centre = centre;
    models[name] = m;
    return m;
}

void CLevel::AddAttackPoints(const SModel& m, std::initializer_list<CVector> points, int turns)
{
    for (const CVector& p : points) {
        const CVector at = Turn(p, turns) - m.centre;
        const float values[4] = {at.x, at.y, at.z, 0.0f};
        SModelPoint point;
        std::memcpy(point.words, values, sizeof values);
        m.entry->points.push_back(point);
    }
}

CWorldObject* CLevel::Group(CNode* parent, const char* name)
{
    auto* g = new CWorldObject(name);
    g->objectKind = CWorldObject::KIND_GROUP;
    parent->AddChild(g);
    return g;
}

CWorldObject* CLevel::Place(CNode* parent, const char* name, const SModel& m, const CVector& at)
{
    auto* o = new CWorldObject(name);
    o->objectKind = CWorldObject::KIND_MODEL;
    o->reference = m.entry;
    o->position = at + m.centre;
    parent->AddChild(o);
    return o;
}

CObjectLogic* CLevel::GiveLogic(const SDefinition& d, int32_t kind, const char* task)
{
    auto* logic = new CObjectLogic;
    logic->objectNode = d.definition;
    logic->ownKindData = CKindData::Create(kind);
    logic->ownKindData->name = d.definition->name;
    // Things the gang handles take its requests only while ticked: in view they are. Characters
    // are ticked by the game step anyway.
    if (kind != KIND_CHARACTER_A && kind != KIND_CHARACTER_B && kind != KIND_CHARACTER_C)
        logic->ownKindData->processWhenVisible = 1;
    else
        // Everyone walks at the walk's own pace; the gang pages show it as a speed of 100 %.
        SetValues(logic->ownKindData.get(), {1.0f});
    logic->ownTaskList = std::make_unique<CTaskList>();
    // With the parameters of its table row, as the loader gives them: a world saved again
    // keeps its bytes.
    AddItem(*logic->ownTaskList, task);
    logic->ownDefinition = 1;
    delete d.definition->objectLogic;
    d.definition->objectLogic = logic;
    return logic;
}

CWorldObject* CLevel::PlaceObject(CNode* parent, const char* name, const SDefinition& d, const CVector& at)
{
    auto* o = new CWorldObject(name);
    o->objectKind = CWorldObject::KIND_OBJECT;
    o->reference = d.definition;
    o->position = at + d.centre;
    parent->AddChild(o);
    return o;
}

CWorldObject* CLevel::PointLight(CNode* parent, const char* name, const CVector& at, float r, float g,
                                 float b, float range)
{
    auto* o = new CWorldObject(name);
    parent->AddChild(o);
    SWorldLight* l = o->MakeLight();
    o->position = at;
    l->light.dltType = D3DLIGHT_POINT;
    l->light.dcvDiffuse = {r, g, b, 1};
    l->light.dcvSpecular = {r * 0.3f, g * 0.3f, b * 0.3f, 1};
    l->light.dvPosition = {at.x, at.y, at.z};
    l->light.dvRange = range;
    l->light.dvAttenuation0 = 1.0f;
    l->light.dvAttenuation1 = 0.5f;
    l->lightWord = kNightPhase;
    return o;
}

CWorldObject* CLevel::SpotLight(CNode* parent, const char* name, const CVector& at, float r, float g, float b)
{
    auto* o = new CWorldObject(name);
    parent->AddChild(o);
    SWorldLight* l = o->MakeLight();
    o->position = at;
    // Straight down: heading 0, pitch a quarter turn below the horizon.
    o->angle = 0.0f;
    o->angle2 = -1.5707964f;
    l->light.dltType = D3DLIGHT_SPOT;
    l->light.dcvDiffuse = {r, g, b, 1};
    l->light.dvPosition = {at.x, at.y, at.z};
    l->light.dvDirection = {0, -1, 0};
    l->light.dvRange = 1.5f;
    l->light.dvFalloff = 1.0f;
    l->light.dvAttenuation0 = 1.0f;
    l->light.dvTheta = 0.5f;
    l->light.dvPhi = 1.0f;
    l->lightWord = kNightPhase;
    return o;
}

SDefinition CLevel::Define(const char* name, CNode* folder,
                           const std::vector<std::pair<const char*, SModel>>& states)
{
    SDefinition d;
    d.definition = new CObjectNode(name);
    d.definition->group = folder;
    for (const auto& [state, model] : states)
        d.definition->AddState(state)->modelEntry = model.entry;
    // Every state's model has the same bounds, so one offset serves them all.
    d.centre = states.front().second.centre;
    defs[name] = d;
    return d;
}

void CLevel::WallX(CMeshBuilder& b, int m, float x0, float x1, float z0, float z1, float y0, float y1,
                   std::vector<SHole> holes)
{
    std::sort(holes.begin(), holes.end(), [](const SHole& p, const SHole& q) { return p.a0 < q.a0; });
    float x = x0;
    for (const SHole& h : holes) {
        if (h.a0 > x)
            b.Box(m, CVector(x, y0, z0), CVector(h.a0, y1, z1));
        if (h.b0 > y0)
            b.Box(m, CVector(h.a0, y0, z0), CVector(h.a1, h.b0, z1));
        if (h.b1 < y1)
            b.Box(m, CVector(h.a0, h.b1, z0), CVector(h.a1, y1, z1));
        x = h.a1;
    }
    if (x < x1)
        b.Box(m, CVector(x, y0, z0), CVector(x1, y1, z1));
}

void CLevel::WallZ(CMeshBuilder& b, int m, float z0, float z1, float x0, float x1, float y0, float y1,
                   std::vector<SHole> holes)
{
    std::sort(holes.begin(), holes.end(), [](const SHole& p, const SHole& q) { return p.a0 < q.a0; });
    float z = z0;
    for (const SHole& h : holes) {
        if (h.a0 > z)
            b.Box(m, CVector(x0, y0, z), CVector(x1, y1, h.a0));
        if (h.b0 > y0)
            b.Box(m, CVector(x0, y0, h.a0), CVector(x1, h.b0, h.a1));
        if (h.b1 < y1)
            b.Box(m, CVector(x0, h.b1, h.a0), CVector(x1, y1, h.a1));
        z = h.a1;
    }
    if (z < z1)
        b.Box(m, CVector(x0, y0, z), CVector(x1, y1, z1));
}

// A garden path from the pavement to a door, `length` along the house front.
void CLevel::MakeGardenPath(const char* name, float length, CNode* folder)
{
    CMeshBuilder b;
    b.Box(b.Material(Look("paving", 0.2f)), CVector(0, 0, 0), CVector(0.2f, 0.014f, length), 16);
    // Open at the pavement and at the house.
    b.Outline({{0, 0.014f, 0}, {0.2f, 0.014f, 0}, {0.2f, 0.014f, length}, {0, 0.014f, length}}, {0, 1, 2, 3});
    AddModel(name, b, folder);
}

void CLevel::MakeStreetModels(int blocks)
{
    // The town's pavements run along a street in one piece and ten units back from its first
    // block, to the town's edge: a ground some 50 units long.
    const float pavementFrom = blocks > 0 ? kStreetZ0 - 10.0f : kStreetZ0;
    const float pavementTo = blocks > 0 ? kStreetZ1 + (kStreetZ1 - kStreetZ0) * float(blocks - 1) : kStreetZ1;
    CNode* folder = ModelFolder("Street");
    {
        // The road is a row of straight one-lane street pieces; a piece's lanes
        // run along its own x axis, so the pieces stand turned a quarter turn.
        CMeshBuilder b;
        const float half = kPieceLength / 2;
        b.Box(b.Material(Look("asphalt", 0.5f)), CVector(-half, -0.02f, -0.5f), CVector(half, 0.008f, 0.5f),
              16);
        // Open on every side: the pavements, and the next piece at each end.
        b.Outline(
            {{-half, 0.008f, -0.5f}, {half, 0.008f, -0.5f}, {half, 0.008f, 0.5f}, {-half, 0.008f, 0.5f}}, {});
        AddModel(kRoadPiece, b, folder);
    }
    {
        CMeshBuilder b;
        const int m = b.Material(Plain(0.95f, 0.95f, 0.9f, 0.3f));
        for (float z = kStreetZ0 + 0.1f; z < kStreetZ1 - 0.3f; z += 0.6f)
            b.Box(m, CVector(-0.015f, 0, z), CVector(0.015f, 0.011f, z + 0.3f), 16);
        AddModel("Mittellinie", b, folder);
    }
    for (int east = 0; east < 2; ++east) {
        CMeshBuilder b;
        const float x0 = east ? 0.5f : -0.95f;
        b.Box(b.Material(Look("paving", 0.25f)), CVector(x0, 0, pavementFrom),
              CVector(x0 + 0.45f, 0.02f, pavementTo), 16);
        // Open towards the road and the garden paths; at its ends where the street runs on.
        b.Outline({{x0, 0.02f, pavementFrom},
                   {x0 + 0.45f, 0.02f, pavementFrom},
                   {x0 + 0.45f, 0.02f, pavementTo},
                   {x0, 0.02f, pavementTo}},
                  blocks > 0 ? std::vector<int32_t>{} : std::vector<int32_t>{0, 1, 2, 3});
        // The kerb along the road, its face towards the road.
        const int kerb = b.Material(Look("kerb", 0.5f));
        if (east)
            b.Box(kerb, CVector(0.5f, -0.01f, pavementFrom), CVector(0.52f, 0.025f, pavementTo), 16 | 4);
        else
            b.Box(kerb, CVector(-0.52f, -0.01f, pavementFrom), CVector(-0.5f, 0.025f, pavementTo), 16 | 8);
        AddModel(east ? "Gehweg_Ost" : "Gehweg_West", b, folder);
    }
    {
        CMeshBuilder b;
        const int g = b.Material(Look("grass", 0.5f));
        b.Box(g, CVector(-6, -0.02f, kStreetZ0), CVector(-0.95f, 0.004f, kStreetZ1), 16);
        b.Box(g, CVector(0.95f, -0.02f, kStreetZ0), CVector(6, 0.004f, kStreetZ1), 16);
        AddModel("Wiese", b, folder);
    }
    MakeGardenPath("Gartenweg", 0.3f, folder);
    {
        CMeshBuilder b;
        const int metal = b.Material(Plain(0.25f, 0.27f, 0.3f));
        b.Box(metal, CVector(-0.012f, 0, -0.012f), CVector(0.012f, 0.66f, 0.012f));
        b.Box(metal, CVector(-0.04f, 0.66f, -0.04f), CVector(0.04f, 0.68f, 0.04f));
        b.Box(b.Material(Plain(1.0f, 0.9f, 0.6f, 0.9f)), CVector(-0.03f, 0.68f, -0.03f),
              CVector(0.03f, 0.74f, 0.03f));
        b.Box(metal, CVector(-0.045f, 0.74f, -0.045f), CVector(0.045f, 0.755f, 0.045f));
        AddModel("Laterne", b, folder);
    }
    {
        CMeshBuilder b;
        b.Box(b.Material(Look("wood", 0.3f, 0.6f)), CVector(-0.03f, 0, -0.03f), CVector(0.03f, 0.4f, 0.03f));
        const int leaves = b.Material(Look("leaves", 0.3f));
        b.Box(leaves, CVector(-0.22f, 0.3f, -0.22f), CVector(0.22f, 0.7f, 0.22f));
        b.Box(leaves, CVector(-0.14f, 0.7f, -0.14f), CVector(0.14f, 0.9f, 0.14f));
        AddModel("Baum", b, folder);
    }
}

std::string CLevel::HouseModelName(const char* part, bool brick, int turns)
{
    return std::string(part) + (brick ? "_Ziegel" : "_Putz") + (turns == 1 ? "_L" : "_R");
}

void CLevel::MakeHouseModels()
{
    CNode* folder = ModelFolder("Houses");
    const std::vector<float> frontWindows1 = {0.4f, 1.6f}, frontWindows2 = {0.4f, 1.0f, 1.6f};
    for (int turns : {1, 3})
        for (int brick = 0; brick < 2; ++brick) {
            const char* wall = brick ? "brick" : "plaster";
            for (int storey = 0; storey < 2; ++storey) {
                CMeshBuilder b;
                b.SetTurns(turns);
                const int m = b.Material(Look(wall, brick ? 0.25f : 0.5f));
                const int trim = b.Material(Look("plaster", 0.5f, 0.75f));
                const float y0 = storey * kStorey, y1 = y0 + kStorey;
                std::vector<SHole> front;
                for (float x : storey ? frontWindows2 : frontWindows1)
                    front.push_back({x - kWinW / 2, x + kWinW / 2, y0 + kWinSill, y0 + kWinSill + kWinH});
                if (!storey)
                    front.push_back({1.0f - kDoorW / 2, 1.0f + kDoorW / 2, y0, y0 + kDoorH});
                WallX(b, m, 0, kHouseW, 0, kWallT, y0, y1, front);
                std::vector<SHole> back;
                for (float x : {0.5f, 1.5f})
                    back.push_back({x - kWinW / 2, x + kWinW / 2, y0 + kWinSill, y0 + kWinSill + kWinH});
                WallX(b, m, 0, kHouseW, kHouseD - kWallT, kHouseD, y0, y1, back);
                const std::vector<SHole> side = {
                    {0.8f - kWinW / 2, 0.8f + kWinW / 2, y0 + kWinSill, y0 + kWinSill + kWinH}};
                WallZ(b, m, kWallT, kHouseD - kWallT, 0, kWallT, y0, y1, side);
                WallZ(b, m, kWallT, kHouseD - kWallT, kHouseW - kWallT, kHouseW, y0, y1, side);
                // A plinth below and a band between the floors make the storeys read.
                if (!storey) {
                    b.Box(trim, CVector(-0.01f, 0, -0.01f), CVector(kHouseW + 0.01f, 0.05f, kHouseD + 0.01f),
                          15);
                    // The ground under the house: what shows through the door
                    // while the insides are cut away. Bare screed, not the rooms'
                    // floors: a look through the door tells whether the room is there.
                    b.Box(b.Material(Plain(0.3f, 0.28f, 0.25f)), CVector(kWallT, 0, kWallT),
                          CVector(kHouseW - kWallT, 0.01f, kHouseD - kWallT), 16);
                } else {
                    // Round the walls only: the stairwell below the upper floor stays open.
                    const float lo = y0 - 0.02f, hi = y0 + 0.02f, in = kWallT + 0.01f;
                    b.Box(trim, CVector(-0.01f, lo, -0.01f), CVector(kHouseW + 0.01f, hi, in));
                    b.Box(trim, CVector(-0.01f, lo, kHouseD - in),
                          CVector(kHouseW + 0.01f, hi, kHouseD + 0.01f));
                    b.Box(trim, CVector(-0.01f, lo, in), CVector(in, hi, kHouseD - in));
                    b.Box(trim, CVector(kHouseW - in, lo, in), CVector(kHouseW + 0.01f, hi, kHouseD - in));
                }
                // Fixed panes in the back and side openings.
                const int glass = b.Material(Look("glass", 1.0f));
                for (float x : {0.5f, 1.5f})
                    b.Box(glass, CVector(x - kWinW / 2, y0 + kWinSill, kHouseD - kWallT / 2 - 0.005f),
                          CVector(x + kWinW / 2, y0 + kWinSill + kWinH, kHouseD - kWallT / 2 + 0.005f), 3);
                for (float x : {kWallT / 2, kHouseW - kWallT / 2})
                    b.Box(glass, CVector(x - 0.005f, y0 + kWinSill, 0.8f - kWinW / 2),
                          CVector(x + 0.005f, y0 + kWinSill + kWinH, 0.8f + kWinW / 2), 12);
                const std::string part = std::string("Wand") + char('1' + storey);
                // "Complex": each wall face gets a lightmap patch of its own.
                AddModel(HouseModelName(part.c_str(), brick, turns).c_str(), b, folder)
                    .entry->model->SetMeshFlagA(true);
            }
            CMeshBuilder roof;
            roof.SetTurns(turns);
            roof.Roof(roof.Material(Look("rooftiles", 0.25f)),
                      roof.Material(Look(wall, brick ? 0.25f : 0.5f)), CVector(0, 2 * kStorey, 0),
                      CVector(kHouseW, 2 * kStorey + 0.5f, kHouseD), 0.08f);
            AddModel(HouseModelName("Dach", brick, turns).c_str(), roof, folder);
        }

    const float ix0 = kWallT, ix1 = kHouseW - kWallT, iz0 = kWallT, iz1 = kHouseD - kWallT;
    for (int turns : {1, 3}) {
        const char* side = turns == 1 ? "_L" : "_R";
        for (int tiles = 0; tiles < 2; ++tiles) {
            CMeshBuilder b;
            b.SetTurns(turns);
            b.Box(b.Material(Look(tiles ? "tiles" : "wood", tiles ? 0.25f : 0.4f)), CVector(ix0, 0, iz0),
                  CVector(ix1, kSlab, iz1), 16);
            // The walls, with the front door's opening; the ground reaches into
            // the opening to meet the garden path.
            const float d0 = 1.0f - kDoorW / 2, d1 = 1.0f + kDoorW / 2;
            // The first three points span the plane the ray tests use.
            b.Outline({{ix1, kSlab, 0},
                       {ix1, kSlab, iz1},
                       {ix0, kSlab, iz1},
                       {ix0, kSlab, 0},
                       {d0, kSlab, 0},
                       {d1, kSlab, 0}},
                      {0, 1, 1, 2, 2, 3, 3, 4, 5, 0});
            AddModel((std::string(tiles ? "Boden_Fliesen" : "Boden_Holz") + side).c_str(), b, folder);
        }
        {
            // The upper floor leaves the stairwell open.
            CMeshBuilder b;
            b.SetTurns(turns);
            const int m = b.Material(Look("wood", 0.4f));
            const float y0 = kStorey, y1 = kStorey + kSlab;
            b.Box(m, CVector(kStairX1, y0, iz0), CVector(ix1, y1, iz1));
            b.Box(m, CVector(ix0, y0, iz0), CVector(kStairX1, y1, kStairZ0));
            b.Box(m, CVector(ix0, y0, kStairZ1), CVector(kStairX1, y1, iz1));
            // The room beside the stairwell, open where the top of the stairs
            // comes level with it.
            b.Outline({{kStairX1, y1, iz0},
                       {ix1, y1, iz0},
                       {ix1, y1, iz1},
                       {kStairX1, y1, iz1},
                       {kStairX1, y1, kStairZ1},
                       {kStairX1, y1, kStairExit}},
                      {0, 1, 1, 2, 2, 3, 3, 4, 5, 0});
            AddModel((std::string("Boden_Oben") + side).c_str(), b, folder);
        }
        {
            CMeshBuilder b;
            b.SetTurns(turns);
            const int m = b.Material(Look("wood", 0.1f, 0.85f));
            constexpr int steps = 8;
            const float rise = (kStorey + kSlab) / steps, run = (kStairZ1 - kStairZ0) / steps;
            for (int i = 0; i < steps; ++i)
                b.Box(m, CVector(kStairX0, 0, kStairZ0 + i * run),
                      CVector(kStairX1, (i + 1) * rise, kStairZ0 + (i + 1) * run));
            // A slope from the floor up to the upper floor: entered at the foot,
            // left sideways at the top where the heights meet.
            const float top = kStorey + kSlab;
            const float exitY = kSlab + (kStairExit - kStairZ0) / (kStairZ1 - kStairZ0) * (top - kSlab);
            b.Outline({{kStairX0, kSlab, kStairZ0},
                       {kStairX1, kSlab, kStairZ0},
                       {kStairX1, exitY, kStairExit},
                       {kStairX1, top, kStairZ1},
                       {kStairX0, top, kStairZ1}},
                      {1, 2, 3, 4, 4, 0});
            // Where a walk changes between the stairs and a floor: at the foot
            // and at the side exit, in the model's own frame.
            const SModel stairs = AddModel((std::string("Treppe_Holz") + side).c_str(), b, folder);
            const float footZ = kStairZ0 + 0.02f, exitZ = kStairExit + 0.1f;
            for (const CVector& p :
                 {CVector((kStairX0 + kStairX1) / 2, kSlab, footZ),
                  CVector(kStairX1 - 0.03f,
                          kSlab + (exitZ - kStairZ0) / (kStairZ1 - kStairZ0) * (top - kSlab), exitZ)}) {
                const CVector at = Turn(p, turns) - stairs.centre;
                const float values[4] = {at.x, at.y, at.z, 0.0f};
                SModelPoint point;
                std::memcpy(point.words, values, sizeof values);
                stairs.entry->points.push_back(point);
            }
        }
    }
}

void CLevel::MakeFurniture()
{
    CNode* folder = ModelFolder("Furniture");
    // Furniture blocks the ground it stands on: a closed footprint, and the
    // model entry marked "Anti Ground".
    auto Obstacle = [](CMeshBuilder& b, float x0, float z0, float x1, float z1) {
        b.ClosedOutline({{x0, 0, z0}, {x1, 0, z0}, {x1, 0, z1}, {x0, 0, z1}});
    };
    const SLook wood = Look("wood", 0.2f, 0.8f);
    {
        CMeshBuilder b;
        const int m = b.Material(wood);
        b.Box(m, CVector(-0.15f, 0.15f, -0.1f), CVector(0.15f, 0.17f, 0.1f));
        for (float x : {-0.13f, 0.11f})
            for (float z : {-0.08f, 0.06f})
                b.Box(m, CVector(x, 0, z), CVector(x + 0.02f, 0.15f, z + 0.02f));
        Obstacle(b, -0.15f, -0.1f, 0.15f, 0.1f);
        AddModel("Tisch", b, folder).entry->antiGround = true;
    }
    {
        CMeshBuilder b;
        const int m = b.Material(wood);
        b.Box(m, CVector(-0.045f, 0.09f, -0.045f), CVector(0.045f, 0.105f, 0.045f));
        b.Box(m, CVector(-0.045f, 0.105f, 0.035f), CVector(0.045f, 0.22f, 0.045f));
        for (float x : {-0.045f, 0.033f})
            for (float z : {-0.045f, 0.033f})
                b.Box(m, CVector(x, 0, z), CVector(x + 0.012f, 0.09f, z + 0.012f));
        Obstacle(b, -0.045f, -0.045f, 0.045f, 0.045f);
        AddModel("Stuhl", b, folder).entry->antiGround = true;
    }
    {
        CMeshBuilder b;
        const int cloth = b.Material(Look("fabric", 0.2f));
        b.Box(cloth, CVector(-0.22f, 0, -0.08f), CVector(0.22f, 0.08f, 0.08f));
        b.Box(cloth, CVector(-0.22f, 0.08f, 0.05f), CVector(0.22f, 0.18f, 0.1f));
        b.Box(cloth, CVector(-0.26f, 0, -0.08f), CVector(-0.22f, 0.12f, 0.1f));
        b.Box(cloth, CVector(0.22f, 0, -0.08f), CVector(0.26f, 0.12f, 0.1f));
        Obstacle(b, -0.26f, -0.08f, 0.26f, 0.1f);
        AddModel("Sofa", b, folder).entry->antiGround = true;
    }
    {
        CMeshBuilder b;
        b.Box(b.Material(wood), CVector(-0.14f, 0, -0.24f), CVector(0.14f, 0.06f, 0.24f));
        b.Box(b.Material(Look("fabric", 0.3f, 0.9f)), CVector(-0.13f, 0.06f, -0.2f),
              CVector(0.13f, 0.1f, 0.23f));
        b.Box(b.Material(Plain(0.92f, 0.92f, 0.88f)), CVector(-0.11f, 0.06f, -0.235f),
              CVector(0.11f, 0.11f, -0.18f));
        b.Box(b.Material(wood), CVector(-0.14f, 0, -0.26f), CVector(0.14f, 0.16f, -0.24f));
        Obstacle(b, -0.14f, -0.26f, 0.14f, 0.24f);
        AddModel("Bett", b, folder).entry->antiGround = true;
    }
    {
        CMeshBuilder b;
        const int m = b.Material(Look("wood", 0.2f, 0.6f));
        b.Box(m, CVector(-0.16f, 0, -0.07f), CVector(0.16f, 0.44f, 0.07f));
        b.Box(b.Material(Plain(0.8f, 0.7f, 0.3f, 0.2f)), CVector(-0.02f, 0.2f, -0.075f),
              CVector(0.02f, 0.24f, -0.07f));
        Obstacle(b, -0.16f, -0.075f, 0.16f, 0.07f);
        AddModel("Schrank", b, folder).entry->antiGround = true;
    }
    {
        CMeshBuilder b;
        b.Box(b.Material(Plain(0.85f, 0.85f, 0.82f)), CVector(-0.3f, 0, -0.08f), CVector(0.3f, 0.2f, 0.08f));
        b.Box(b.Material(Look("tiles", 0.16f)), CVector(-0.3f, 0.2f, -0.08f), CVector(0.3f, 0.215f, 0.08f));
        Obstacle(b, -0.3f, -0.08f, 0.3f, 0.08f);
        AddModel("Kueche", b, folder).entry->antiGround = true;
    }
}

void CLevel::MakeDoorsAndWindows()
{
    CNode* folder = ModelFolder("Doors and windows");
    CNode* objects = ObjectsTree->AddChild(new CNode("Doors and windows"));
    // The door in its opening: x across the opening centred on 0, the wall from
    // z 0 to the wall thickness, inside towards +z. A model stands at the centre
    // of its bounds, and the path finder lays a door's passage across the wall
    // through that point, along the door's shorter side: two leaves that swing
    // inwards, a mat as deep as a leaf inside and outside (the centre in the
    // middle of the wall, the bounds of the open and the closed door equal) and a
    // casing on the outer face that makes the door wider than deep. A door stays
    // open while its opener stands within 0.3 of the floor under that centre:
    // the places to work it from lie close before and behind it. Kept small, the door's picking sphere leaves
    // the pavement beyond it to the walk clicks.
    const float w = kDoorW, h = kDoorH, t = kWallT, casing = 0.03f, leafW = w / 2 - 0.015f;
    auto door = [&](const std::string& name, bool open, int turns) {
        CMeshBuilder b;
        b.SetTurns(turns);
        const int frame = b.Material(Plain(0.95f, 0.95f, 0.92f));
        b.Box(frame, CVector(-w / 2, 0, 0), CVector(-w / 2 + 0.015f, h, t));
        b.Box(frame, CVector(w / 2 - 0.015f, 0, 0), CVector(w / 2, h, t));
        b.Box(frame, CVector(-w / 2, h - 0.015f, 0), CVector(w / 2, h, t));
        b.Box(frame, CVector(-w / 2 - casing, 0.05f, -0.006f), CVector(-w / 2, h, 0));
        b.Box(frame, CVector(w / 2, 0.05f, -0.006f), CVector(w / 2 + casing, h, 0));
        const int leaf = b.Material(Look("door", 1.0f));
        for (const float side : {-1.0f, 1.0f}) {
            const float jamb = side * (w / 2 - 0.015f);
            if (open)
                b.Box(leaf, CVector(std::min(jamb, jamb - side * 0.02f), 0.002f, t),
                      CVector(std::max(jamb, jamb - side * 0.02f), h - 0.017f, t + leafW));
            else
                b.Box(leaf, CVector(std::min(jamb, side * 0.001f), 0.002f, t / 2 - 0.01f),
                      CVector(std::max(jamb, side * 0.001f), h - 0.017f, t / 2 + 0.01f));
        }
        const int matting = b.Material(Plain(0.35f, 0.25f, 0.18f));
        b.Box(matting, CVector(-w / 2, 0, t), CVector(w / 2, 0.004f, t + leafW), 16);
        b.Box(matting, CVector(-w / 2, 0, -leafW), CVector(w / 2, 0.004f, 0), 16);
        const SModel m = AddModel(name.c_str(), b, folder);
        AddAttackPoints(m, {CVector(0, 0, t / 2 - 0.1f), CVector(0, 0, t / 2 + 0.1f)}, turns);
        return m;
    };
    // The window: two casements; open, they turn inwards over the inner sill.
    const float ww = kWinW, wh = kWinH;
    auto window = [&](const std::string& name, bool open, int turns) {
        CMeshBuilder b;
        b.SetTurns(turns);
        const int frame = b.Material(Plain(0.95f, 0.95f, 0.92f));
        b.Box(frame, CVector(-ww / 2, 0, 0), CVector(ww / 2, 0.012f, t));
        b.Box(frame, CVector(-ww / 2, wh - 0.012f, 0), CVector(ww / 2, wh, t));
        b.Box(frame, CVector(-ww / 2, 0, 0), CVector(-ww / 2 + 0.012f, wh, t));
        b.Box(frame, CVector(ww / 2 - 0.012f, 0, 0), CVector(ww / 2, wh, t));
        b.Box(b.Material(Plain(0.9f, 0.9f, 0.88f)), CVector(-ww / 2 - 0.02f, -0.015f, -0.02f),
              CVector(ww / 2 + 0.02f, 0, t + ww / 2));
        const int glass = b.Material(Look("glass", 1.0f));
        const float half = ww / 2 - 0.012f;
        if (open) {
            b.Box(glass, CVector(-ww / 2 + 0.012f, 0.012f, t),
                  CVector(-ww / 2 + 0.02f, wh - 0.012f, t + half));
            b.Box(glass, CVector(ww / 2 - 0.02f, 0.012f, t), CVector(ww / 2 - 0.012f, wh - 0.012f, t + half));
        } else {
            b.Box(glass, CVector(-half, 0.012f, t / 2 - 0.004f), CVector(half, wh - 0.012f, t / 2 + 0.004f));
        }
        const SModel m = AddModel(name.c_str(), b, folder);
        AddAttackPoints(m, {CVector(0, -kWinSill, -0.12f), CVector(0, -kWinSill, t + 0.12f)}, turns);
        return m;
    };
    // Houses on the left of the street face +x, those on the right -x.
    for (int turns : {1, 3}) {
        const std::string side = turns == 1 ? "Left" : "Right";
        const std::string tag = turns == 1 ? "_L" : "_R";
        const SModel doorClosed = door("Tuer_zu" + tag, false, turns),
                     doorOpen = door("Tuer_offen" + tag, true, turns);
        // Wooden doors that a picklock opens in a few seconds, glass windows that take longer.
        for (const bool locked : {false, true}) {
            const std::string name = std::string(locked ? "Door_Locked_" : "Door_") + side;
            Define(
                name.c_str(), objects,
                {{"CLOSED", doorClosed}, {"OPENING", doorOpen}, {"OPEN", doorOpen}, {"CLOSING", doorClosed}});
            // The door swings open and shut in half a second: its task waits for the end of the
            // swing, which a swing without length never reaches.
            for (CObjectState* state = defs[name].definition->firstState; state; state = state->next)
                if (std::strcmp(state->name, "OPENING") == 0 || std::strcmp(state->name, "CLOSING") == 0) {
                    state->flagA = 1;
                    state->animEnd = 0.5f;
                    state->animSpeed = 100;
                }
            CObjectLogic* logic = GiveLogic(defs[name], KIND_DOOR, "Door");
            // A door answers whoever stands at it, seen or not: a walk that waits at a closed
            // door asks it to open, and its opening must run on while the view looks elsewhere.
            logic->ownKindData->processAlways = 1;
            auto* data = static_cast<CPassageKindData*>(logic->ownKindData.get());
            data->values[0] = FloatAsWord(kDoorWorkingTime);
            data->values[1] = kMaterialWood;
            data->values[2] = kCrackPicklocks;
            auto conditions = std::make_unique<CPassageState>(KIND_DOOR);
            conditions->locked = locked;
            logic->ownConditions = std::move(conditions);
        }
        const SModel winClosed = window("Fenster_zu" + tag, false, turns);
        const SModel winOpen = window("Fenster_offen" + tag, true, turns);
        Define(("Window_" + side).c_str(), objects,
               {{"CLOSED", winClosed}, {"OPENING", winOpen}, {"OPEN", winOpen}, {"CLOSING", winClosed}});
        // As a door's swing: the window task waits for the end of the opening before a climb.
        for (CObjectState* state = defs["Window_" + side].definition->firstState; state; state = state->next)
            if (std::strcmp(state->name, "OPENING") == 0 || std::strcmp(state->name, "CLOSING") == 0) {
                state->flagA = 1;
                state->animEnd = 0.5f;
                state->animSpeed = 100;
            }
        CObjectLogic* logic = GiveLogic(defs["Window_" + side], KIND_WINDOW, "Window");
        auto* data = static_cast<CPassageKindData*>(logic->ownKindData.get());
        data->values[0] = FloatAsWord(kWindowWorkingTime);
        data->values[1] = kMaterialGlass;
        data->values[2] = kCrackPicklocks;
        auto conditions = std::make_unique<CPassageState>(KIND_WINDOW);
        conditions->locked = 1;
        logic->ownConditions = std::move(conditions);
    }
}

// A character: a jointed figure about 0.45 high (1.8 m), its feet on the
// model's origin where the "snapperShape" locator stands.
SModel CLevel::MakeFigure(const char* name, const SLook& jacket, const SLook& trousers, CNode* folder,
                          bool carriesBag)
{
    auto* root = new CRootNode();
    root->SetName(name);
    auto joint = [](CNode* parent, const char* name, const CVector& at) {
        auto* j = new CJointNode(name);
        j->translation = at;
        j->scaling = CVector(1, 1, 1);
        j->localMatrix = MatrixTranslation(at);
        parent->AddChild(j);
        return j;
    };
    auto part = [&](CNode* parent, const char* name, const SLook& look, const CVector& lo,
                    const CVector& hi) {
        CMeshBuilder b;
        b.Box(b.Material(look), lo, hi);
        parent->AddChild(b.BuildMesh(name));
    };
    const SLook skin = Plain(0.9f, 0.7f, 0.55f);
    const SLook shoes = Plain(0.1f, 0.08f, 0.06f), cap = Plain(0.08f, 0.08f, 0.08f);
    CJointNode* hips = joint(root, "Hips", CVector(0, 0.22f, 0));
    part(hips, "Pelvis", trousers, CVector(-0.055f, -0.02f, -0.03f), CVector(0.055f, 0.03f, 0.03f));
    for (int side = -1; side <= 1; side += 2) {
        CJointNode* leg = joint(hips, side < 0 ? "LeftLeg" : "RightLeg", CVector(side * 0.03f, -0.02f, 0));
        part(leg, side < 0 ? "LeftThigh" : "RightThigh", trousers, CVector(-0.022f, -0.19f, -0.022f),
             CVector(0.022f, 0, 0.022f));
        CJointNode* foot = joint(leg, side < 0 ? "LeftFoot" : "RightFoot", CVector(0, -0.19f, 0));
        part(foot, side < 0 ? "LeftShoe" : "RightShoe", shoes, CVector(-0.022f, -0.01f, -0.04f),
             CVector(0.022f, 0.01f, 0.025f));
    }
    CJointNode* spine = joint(hips, "Spine", CVector(0, 0.03f, 0));
    part(spine, "Torso", jacket, CVector(-0.06f, 0, -0.035f), CVector(0.06f, 0.14f, 0.035f));
    if (carriesBag) {
        // Flat on the back (the figure faces +z), within the depth the shoes give the figure:
        // its bounds, which pointing at it takes, stay as they are.
        const SLook leather = Plain(0.55f, 0.33f, 0.12f);
        part(spine, "Bag1", leather, CVector(-0.03f, 0.07f, -0.04f), CVector(0.03f, 0.12f, -0.035f));
        part(spine, "Bag2", leather, CVector(-0.04f, 0.04f, -0.04f), CVector(0.04f, 0.125f, -0.035f));
        part(spine, "Bag3", leather, CVector(-0.05f, 0.01f, -0.04f), CVector(0.05f, 0.13f, -0.035f));
    }
    for (int side = -1; side <= 1; side += 2) {
        CJointNode* arm = joint(spine, side < 0 ? "LeftArm" : "RightArm", CVector(side * 0.075f, 0.13f, 0));
        part(arm, side < 0 ? "LeftSleeve" : "RightSleeve", jacket, CVector(-0.015f, -0.13f, -0.015f),
             CVector(0.015f, 0, 0.015f));
        CJointNode* hand = joint(arm, side < 0 ? "LeftHand" : "RightHand", CVector(0, -0.13f, 0));
        part(hand, side < 0 ? "LeftPalm" : "RightPalm", skin, CVector(-0.012f, -0.03f, -0.012f),
             CVector(0.012f, 0, 0.012f));
    }
    CJointNode* neck = joint(spine, "Neck", CVector(0, 0.14f, 0));
    part(neck, "Head", skin, CVector(-0.03f, 0.01f, -0.03f), CVector(0.03f, 0.075f, 0.03f));
    part(neck, "Cap", cap, CVector(-0.033f, 0.06f, -0.033f), CVector(0.033f, 0.085f, 0.033f));
    // Centred on its origin like every other model; the feet keep the locator.
    root->Prepare();
    const CVector centre = root->originalCentre;
    hips->translation = hips->translation - centre;
    hips->localMatrix = MatrixTranslation(hips->translation);
    CJointNode* ground = joint(root, "Ground", -centre);
    ground->AddChild(new CLocatorNode("snapperShape"));
    root->Prepare();
    return AddModel(name, root, centre, folder);
}

void CLevel::MakeHero()
{
    CNode* folder = ModelFolder("Characters");
    CNode* objects = ObjectsTree->AddChild(new CNode("Characters"));
    const SModel hero =
        MakeFigure("Hero", Plain(0.18f, 0.2f, 0.26f), Plain(0.22f, 0.24f, 0.4f), folder, true);
    Define("Hero", objects, {{"STAND", hero}});
    CObjectLogic* logic = GiveLogic(defs["Hero"], KIND_CHARACTER_A, "Hero");
    auto conditions = std::make_unique<CCharacterAState>();
    conditions->strength = 25.0f; // what the hero carries before it slows down
    // A burglar who picks locks well and knows little of safes and alarm systems.
    conditions->age = 34;
    conditions->skillfulness = 0.6f;
    conditions->pickLocks = 0.7f;
    conditions->pickSafes = 0.2f;
    conditions->alarmSystems = 0.1f;
    conditions->weight = 75.0f;
    conditions->fighting = 0.3f;
    conditions->coolness = 0.5f;
    logic->ownConditions = std::move(conditions);
    // A passer-by in a grey coat of his own (his figure names him on his label) that walks up the
    // pavement and turns to the street.
    const SModel passerBy =
        MakeFigure("Passant", Plain(0.42f, 0.4f, 0.36f), Plain(0.2f, 0.2f, 0.22f), folder);
    Define("Passant", objects, {{"STAND", passerBy}});
    CObjectLogic* walker = GiveLogic(defs["Passant"], KIND_CHARACTER_B, "Walk");
    SetPosition(walker->ownTaskList->tasks.front().get(), 0, kWalkerGoal);
    auto turn = std::make_unique<CTaskItem>(0, TaskTypeByName("Turn"));
    turn->AddParameter(PARAM_NUMBER);
    static_cast<CIntParam*>(turn->parameters.back().get())->value = 90;
    walker->ownTaskList->AddTask(std::move(turn));
    // A stage hand who, a second after the start, closes the walk fog in and turns it dark blue
    // over two seconds: beyond its end nothing is drawn. He hides himself first (a Hide task with
    // no object hides the one who runs it): no figure, no name and nothing to click for the
    // player who climbs to where he waits, while his tasks run on.
    Define("Regie", objects, {{"STAND", hero}});
    CObjectLogic* director = GiveLogic(defs["Regie"], KIND_CHARACTER_B, "Hide");
    CTaskItem* fog = AddItem(*director->ownTaskList, "Fog", kFogChangeStart);
    // Duration, start and end distances, the colour and the fog mode, as the task's row gives them.
    const int32_t values[] = {2000, 0, 0, kFogEndColour[0], kFogEndColour[1], kFogEndColour[2], 2};
    for (size_t i = 0; i < std::size(values) && i < fog->parameters.size(); ++i)
        if (auto* number = dynamic_cast<CIntParam*>(fog->parameters[i].get()))
            number->value = values[i];
    static_cast<CRadiusParam*>(fog->parameters[1].get())->value = kFogEndDistances[0];
    static_cast<CRadiusParam*>(fog->parameters[2].get())->value = kFogEndDistances[1];
}

void CLevel::MakeNeighbour()
{
    CNode* folder = ModelFolder("Gespraech");
    CNode* objects = ObjectsTree->AddChild(new CNode("Gespraech"));
    const SModel neighbour =
        MakeFigure("Nachbar", Plain(0.5f, 0.16f, 0.14f), Plain(0.2f, 0.2f, 0.24f), folder);
    // Where the one he talks to stands: in front of him, on the ground he stands on (a character
    // stands on its feet in the game, whatever the height of its model's centre).
    const float point[4] = {-neighbour.centre.x, 0.0f, 0.2f - neighbour.centre.z, 0.0f};
    SModelPoint at;
    std::memcpy(at.words, point, sizeof point);
    neighbour.entry->points.push_back(at);
    Define("Nachbar", objects, {{"STAND", neighbour}});
    CObjectLogic* logic = GiveLogic(defs["Nachbar"], KIND_CHARACTER_B, "DoNothing");
    AddItem(OnAction(*logic->ownTaskList, 1), "Dialog");
    // Small talk, asked once; the question about the house across the road tells what the gang
    // wants to know and ends the talk with its dialog event; good night ends it too.
    auto conditions = std::make_unique<CCharacterState>(KIND_CHARACTER_B);
    const struct
    {
        const char *question, *answer, *unavailable;
        int32_t event;
    } lines[] = {{"DLG_NACHBAR_FRAGE_1", "DLG_NACHBAR_ANTWORT_1", "1", 0},
                 {"DLG_NACHBAR_FRAGE_2", "DLG_NACHBAR_ANTWORT_2", "2", 1},
                 {"DLG_NACHBAR_FRAGE_3", "DLG_NACHBAR_ANTWORT_3", "1 2 3", 0}};
    for (const auto& line : lines) {
        auto e = std::make_unique<CDialogEntry>();
        e->active = 1;
        e->question = line.question;
        e->answer = line.answer;
        e->dlgMinus = line.unavailable;
        e->dialogEvent = line.event;
        conditions->entries.push_back(std::move(e));
    }
    logic->ownConditions = std::move(conditions);
}

void CLevel::MakeDealer()
{
    CNode* folder = ModelFolder("Handel");
    CNode* objects = ObjectsTree->AddChild(new CNode("Handel"));
    const SModel dealer =
        MakeFigure("Haendler", Plain(0.16f, 0.3f, 0.5f), Plain(0.15f, 0.15f, 0.15f), folder);
    // The customer stands in front of him, as before the neighbour.
    const float point[4] = {-dealer.centre.x, 0.0f, 0.2f - dealer.centre.z, 0.0f};
    SModelPoint at;
    std::memcpy(at.words, point, sizeof point);
    dealer.entry->points.push_back(at);
    Define("Haendler", objects, {{"STAND", dealer}});
    CObjectLogic* logic = GiveLogic(defs["Haendler"], KIND_CHARACTER_B, "DoNothing");
    // Cars of every story level the sample has.
    CTaskItem* buy = AddItem(OnAction(*logic->ownTaskList, 1), "Buy");
    SetNumber(buy, 0, 2);
    SetNumber(buy, 1, 0);
    SetNumber(buy, 2, 3);
    const char* const texts[] = {"TRADE_NOTHING", "TRADE_TOO_EXPENSIVE", "TRADE_BOUGHT"};
    for (size_t i = 0; i < 3; ++i)
        static_cast<CTextParam*>(buy->parameters[3 + i].get())->text = texts[i];

    // A cheap van of the catalogue, white, with room for twice the getaway car's load.
    const SModel van = MakeCar("Kastenwagen", Plain(0.85f, 0.86f, 0.82f, 0.1f), nullptr, folder, true);
    Define("*van", objects, {{"STAND", van}});
    CObjectLogic* vanLogic = GiveLogic(defs["*van"], KIND_CAR, "DoNothing");
    // Transport space (400 lbs), top speed and acceleration (a little slower than the getaway car),
    // value (within the starting cash), driving.
    SetValues(vanLogic->ownKindData.get(), {4.0f, 1.2f, 0.6f, 10.0f, 4.0f});
    vanLogic->ownConditions = std::make_unique<CCarState>();
}

void CLevel::MakeBurglaryObjects()
{
    CNode* folder = ModelFolder("Burglary");
    CNode* objects = ObjectsTree->AddChild(new CNode("Burglary"));
    const SLook steel = Plain(0.42f, 0.45f, 0.5f), dark = Plain(0.12f, 0.12f, 0.14f);

    // The wall safe: a steel box whose door swings open to show the shelf.
    auto locker = [&](const char* name, bool open) {
        CMeshBuilder b;
        const int body = b.Material(steel), inner = b.Material(dark);
        b.Box(body, CVector(-0.12f, 0, -0.08f), CVector(0.12f, 0.03f, 0.08f));
        b.Box(body, CVector(-0.12f, 0.33f, -0.08f), CVector(0.12f, 0.36f, 0.08f));
        b.Box(body, CVector(-0.12f, 0.03f, -0.08f), CVector(-0.1f, 0.33f, 0.08f));
        b.Box(body, CVector(0.1f, 0.03f, -0.08f), CVector(0.12f, 0.33f, 0.08f));
        b.Box(body, CVector(-0.1f, 0.03f, 0.06f), CVector(0.1f, 0.33f, 0.08f));
        b.Box(inner, CVector(-0.1f, 0.15f, -0.06f), CVector(0.1f, 0.16f, 0.06f));
        const int door = b.Material(Plain(0.5f, 0.53f, 0.58f, 0.1f));
        if (open)
            b.Box(door, CVector(-0.14f, 0.03f, -0.28f), CVector(-0.12f, 0.33f, -0.08f));
        else
            b.Box(door, CVector(-0.1f, 0.03f, -0.08f), CVector(0.1f, 0.33f, -0.06f));
        b.Box(b.Material(Plain(0.85f, 0.75f, 0.3f, 0.3f)), CVector(0.04f, 0.17f, open ? -0.1f : -0.09f),
              CVector(0.07f, 0.2f, open ? -0.08f : -0.06f));
        // The safe blocks the floor it stands on, as furniture does; its door swings into the
        // space in front, where the attack point lies.
        b.ClosedOutline({{-0.12f, 0, -0.08f}, {0.12f, 0, -0.08f}, {0.12f, 0, 0.08f}, {-0.12f, 0, 0.08f}});
        const SModel m = AddModel(name, b, folder);
        m.entry->antiGround = true;
        AddAttackPoints(m, {CVector(0, 0, -0.25f)});
        return m;
    };
    const SModel safeClosed = locker("Tresor_zu", false), safeOpen = locker("Tresor_offen", true);
    Define("Tresor", objects,
           {{"CLOSED", safeClosed}, {"OPENING", safeOpen}, {"OPEN", safeOpen}, {"CLOSING", safeClosed}});
    // Opening and closing take half a second each: the locker task waits for their end before the
    // safe counts as open (and shows what it holds) or closed.
    for (CObjectState* state = defs["Tresor"].definition->firstState; state; state = state->next)
        if (std::strcmp(state->name, "OPENING") == 0 || std::strcmp(state->name, "CLOSING") == 0) {
            state->flagA = 1;
            state->animEnd = 0.5f;
            state->animSpeed = 100;
        }
    {
        CObjectLogic* logic = GiveLogic(defs["Tresor"], KIND_FIXED, "Kasterl");
        SetValues(logic->ownKindData.get(), {kLockerWorkingTime});
        auto* data = static_cast<CFixedKindData*>(logic->ownKindData.get());
        data->values[1] = kMaterialSteel;
        data->values[2] = kCrackSafes;
        logic->ownConditions = std::make_unique<CFixedState>();
    }

    // The loot: a casket of jewellery, worth 5,000 and weighing 2.
    {
        CMeshBuilder b;
        b.Box(b.Material(Plain(0.55f, 0.2f, 0.15f)), CVector(-0.04f, 0, -0.025f),
              CVector(0.04f, 0.035f, 0.025f));
        b.Box(b.Material(Plain(0.95f, 0.8f, 0.25f, 0.5f)), CVector(-0.042f, 0.035f, -0.027f),
              CVector(0.042f, 0.045f, 0.027f));
        const SModel casket = AddModel("Schmuckkassette", b, folder);
        // Taken from in front of the safe, at whose shelf it lies.
        AddAttackPoints(casket, {CVector(0, -0.16f, -0.25f)});
        Define("Schmuck", objects, {{"STAND", casket}});
        CObjectLogic* logic = GiveLogic(defs["Schmuck"], KIND_LOOT, "Inventory Object");
        // An item's weight value times 100 is its weight in units of two pounds, as the
        // characters' strength is counted: the casket weighs 4 lbs.
        SetValues(logic->ownKindData.get(), {0.02f, 5000.0f});
        CTaskItem* take = logic->ownTaskList->tasks.front().get();
        SetNumber(take, 1, 1); // taken out of the safe at waist height
    }

    // The picklock: weight, price, then its effectiveness against alarm systems, locks and safes, the
    // breaks-object flag, and per material (glass, wood, steel, high-tech) its factor and its noise.
    {
        CMeshBuilder b;
        const int metal = b.Material(Plain(0.7f, 0.72f, 0.75f, 0.2f));
        b.Box(metal, CVector(-0.05f, 0, -0.004f), CVector(0.03f, 0.006f, 0.004f));
        b.Box(b.Material(Plain(0.6f, 0.15f, 0.1f)), CVector(0.03f, 0, -0.01f), CVector(0.06f, 0.01f, 0.01f));
        const SModel picklock = AddModel("Dietrich", b, folder);
        AddAttackPoints(picklock, {CVector(0.12f, 0, 0), CVector(-0.12f, 0, 0)});
        Define("Dietrich", objects, {{"STAND", picklock}});
        CObjectLogic* logic = GiveLogic(defs["Dietrich"], KIND_TOOL, "Inventory Object");
        SetValues(logic->ownKindData.get(), {0.2f, 150.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.3f, 1.0f,
                                             0.5f, 0.0f, 0.05f, 0.05f, 0.1f, 0.1f});
        logic->ownKindData->Values()[CToolKindData::kDamaging] = 0;
        auto tool = std::make_unique<CToolState>();
        tool->condition = 3.0f; // three attempts before it is worn out
        logic->ownConditions = std::move(tool);
        CTaskItem* take = logic->ownTaskList->tasks.front().get();
        SetNumber(take, 0, 1); // may be taken at any time
        SetNumber(take, 1, 1);
        // Doors and windows answer the picklock with their crack task.
        for (const char* passage : {"Door_Left", "Door_Right", "Door_Locked_Left", "Door_Locked_Right",
                                    "Window_Left", "Window_Right"}) {
            CTaskList& crack =
                OnAction(*defs[passage].definition->objectLogic->ownTaskList, 4, defs["Dietrich"].definition);
            SetNumber(AddItem(crack, "Crack"), 0, 0);
        }
    }

    // The getaway car, the gang's own ("*" marks the cars the gang may choose): it drives to its
    // destination once the hero sits in it, and the burglary ends as the gang gets in.
    {
        // Its frames' names are what the car code moves the wheels, chassis and body by.
        const SModel car = MakeCar("Fluchtwagen", Plain(0.55f, 0.08f, 0.08f, 0.1f), nullptr, folder);
        Define("*hero_car", objects, {{"STAND", car}});
        CObjectLogic* logic = GiveLogic(defs["*hero_car"], KIND_CAR, "Fluchtwagen");
        // Transport space (200 lbs), top speed, acceleration, value, driving.
        SetValues(logic->ownKindData.get(), {2.0f, 1.5f, 0.8f, 2000.0f, 4.0f});
        logic->ownConditions = std::make_unique<CCarState>();
        AddItem(OnAction(*logic->ownTaskList, 0), "Finish Burglary");
    }

    // The phone box from which the gang calls for its plans.
    {
        CMeshBuilder b;
        const int frame = b.Material(Plain(0.8f, 0.12f, 0.1f, 0.2f)); // signal red
        b.Box(frame, CVector(-0.1f, 0, -0.1f), CVector(0.1f, 0.03f, 0.1f));
        b.Box(frame, CVector(-0.1f, 0.52f, -0.1f), CVector(0.1f, 0.58f, 0.1f));
        for (float x : {-0.1f, 0.085f})
            for (float z : {-0.1f, 0.085f})
                b.Box(frame, CVector(x, 0.03f, z), CVector(x + 0.015f, 0.52f, z + 0.015f));
        b.Box(b.Material(Look("glass", 1.0f)), CVector(-0.085f, 0.1f, 0.09f), CVector(0.085f, 0.5f, 0.095f));
        b.Box(b.Material(Plain(0.2f, 0.2f, 0.22f)), CVector(-0.03f, 0.28f, 0.06f),
              CVector(0.03f, 0.36f, 0.085f));
        b.ClosedOutline({{-0.1f, 0, -0.1f}, {0.1f, 0, -0.1f}, {0.1f, 0, 0.1f}, {-0.1f, 0, 0.1f}});
        SModel box = AddModel("Telefonzelle", b, folder);
        box.entry->antiGround = true;
        // The caller stands on its road side, beside the box: from the north the view after a
        // burglary, looking north, showed him through the box's glass as if inside it.
        AddAttackPoints(box, {CVector(0.22f, 0, 0)});
        Define("Telefon", objects, {{"STAND", box}});
        CObjectLogic* logic = GiveLogic(defs["Telefon"], KIND_FIXED, "DoNothing");
        AddItem(OnAction(*logic->ownTaskList, 0), "Plan Mode");
    }

    // The manhole cover where the gang's car stops: it carries the burglary target.
    {
        CMeshBuilder b;
        b.Box(b.Material(Plain(0.2f, 0.2f, 0.2f)), CVector(-0.06f, 0, -0.06f), CVector(0.06f, 0.01f, 0.06f));
        Define("Einbruch", objects, {{"STAND", AddModel("Gullydeckel", b, folder)}});
        CObjectLogic* logic = GiveLogic(defs["Einbruch"], KIND_FIXED, "BurglaryTarget");
        logic->ownKindData->clickable = 0;
    }

    // The night watchman, the passers-by of the streets and the hero's accomplice.
    const SModel guard =
        MakeFigure("Wachmann", Plain(0.1f, 0.16f, 0.12f), Plain(0.12f, 0.14f, 0.12f), folder);
    Define("Wachmann", objects, {{"STAND", guard}});
    GiveLogic(defs["Wachmann"], KIND_CHARACTER_B, "Guard");
    const SModel walker =
        MakeFigure("Fussgaenger", Plain(0.6f, 0.45f, 0.3f), Plain(0.3f, 0.3f, 0.32f), folder);
    Define("Fussgaenger", objects, {{"STAND", walker}});
    GiveLogic(defs["Fussgaenger"], KIND_CHARACTER_C, "CharacterC walk");
    const SModel mate =
        MakeFigure("Komplize", Plain(0.3f, 0.22f, 0.18f), Plain(0.32f, 0.26f, 0.2f), folder, true);
    Define("Komplize", objects, {{"STAND", mate}});
    CObjectLogic* logic = GiveLogic(defs["Komplize"], KIND_CHARACTER_A, "DoNothing");
    auto attributes = std::make_unique<CCharacterAState>();
    attributes->age = 29;
    attributes->skillfulness = 0.4f;
    attributes->alarmSystems = 0.6f;
    attributes->weight = 82.0f;
    attributes->pickLocks = 0.3f;
    attributes->pickSafes = 0.5f;
    attributes->fighting = 0.5f;
    attributes->strength = 40.0f;
    attributes->coolness = 0.4f;
    logic->ownConditions = std::move(attributes);
}

void CLevel::BuildBurglary(bool alert)
{
    // The target, Haus_C: its front door is locked; the safe stands inside by the north wall, its
    // door towards the front door, away from the windows: a pointer on it from outside would meet
    // a window first.
    CWorldObject* door = targetDoor;
    door->reference = defs["Door_Locked_Left"].definition;
    const CVector safeAt(-2.0f, kSlab, 2.2f);
    CWorldObject* safe = PlaceObject(targetInside, "Tresor", defs["Tresor"], safeAt);
    CWorldObject* loot = PlaceObject(safe, "Schmuck", defs["Schmuck"], safeAt + CVector(0, 0.16f, 0));
    // The alarm contact of the window by the pavement: broken in, it puts the front door and the
    // safe into alarm. While planning, the pointer on the window shows them in the inset view.
    auto contact = std::make_unique<CDependency>();
    contact->useStates = 1;
    contact->AddStateCondition(STATE_BROKEN, true);
    for (CWorldObject* wired : {door, safe}) {
        CTaskItem* alarm = AddItem(*contact->childList, "SetRemoteAlarmState");
        SetNumber(alarm, 0, 1);
        SetObject(alarm, 1, wired);
    }
    OwnLogic(FindWorldObject(static_cast<CWorldObject*>(targetInside->parent), "Fenster"))
        ->ownTaskList->AddDependency(std::move(contact));
    BuildAlarmSystem(safe);
    PlaceObject(WorldRoot, "Dietrich", defs["Dietrich"], kPicklockAt);
    PlaceObject(WorldRoot, "Telefon", defs["Telefon"], kPhoneAt);
    PlaceObject(WorldRoot, "Komplize", defs["Komplize"], CVector(-0.6f, 0.02f, 1.9f));
    CWorldObject* walkers = Group(WorldRoot, "Fussgaenger");
    for (const CVector& at : {CVector(0.72f, 0.02f, -3.2f), CVector(0.72f, 0.02f, 3.2f)})
        PlaceObject(walkers, "Fussgaenger", defs["Fussgaenger"], at);

    // The watchman's night: the placed watchman's own list, in game time. On his round he walks to
    // Haus_A, tries its door, waits, and later looks at the safe; in the alert variant he keeps
    // watch on the road beside the gang's way.
    CWorldObject* guard = PlaceObject(WorldRoot, "Wachmann", defs["Wachmann"],
                                      alert ? kGuardAlertStart : CVector(-0.72f, 0.02f, -3.0f));
    {
        CTaskList& round = OwnTaskList(guard);
        SetPosition(AddItem(round, "Guard", 0), 1, alert ? kGuardAlertPost : kGuardPost);
        CTaskItem* check = AddItem(round, "Check doors and windows", 12'000);
        SetObject(check, 0, watchedDoor);
        // Haus_A's door is never locked: he looks for damage only, else his check would raise the
        // alarm on every night.
        SetNumber(check, 3, 1);
        // Back on Haus_A's garden path he looks over the front doors of the houses he can see, one
        // after the other; in the alert variant he keeps his eyes on the road.
        if (!alert) {
            CTaskItem* look = AddItem(round, "Check Objects", 20'000);
            size_t looked = 0;
            for (const char* door : {"Haus_A\\Haustuer", "Haus_B\\Haustuer", "Haus_D\\Haustuer"})
                SetObject(look, looked++, FindWorldObject(WorldRoot, door));
        }
        SetNumber(AddItem(round, "WaitGuard", 24'000), 1, 8000);
        SetPosition(AddItem(round, "Guard", 40'000), 1,
                    alert ? kGuardAlertPost : CVector(-0.72f, 0.02f, -3.3f));
        CTaskItem* safeCheck = AddItem(round, "Check Lockers", kGuardSafeCheck);
        SetObject(safeCheck, 0, safe);
        SetNumber(safeCheck, 2, 1);
        SetNumber(safeCheck, 3, 1);
        SetNumber(safeCheck, 4, 1);
    }

    // The burglary: where car and gang start, what belongs to it, the share of the loot it needs
    // and its par time.
    // The gang's own car waits where the burglary starts: the plan chooses it from the cars
    // standing in the world.
    CWorldObject* getaway = PlaceObject(street_, "Fluchtwagen", defs["*hero_car"], kCarAt);
    getaway->angle = 3.1415927f;
    CWorldObject* target = PlaceObject(street_, "Einbruch", defs["Einbruch"], kCarAt);
    CTaskItem* burglary = AddItem(OwnTaskList(target), "BurglaryTarget");
    SetNumber(burglary, 0, 1);
    SetRadius(burglary, 1, 3.5f);
    // Planning puts the chosen car further up the road, by the target's garden path: where the
    // town's car stands, a click would find that one, not the gang's. A car is 0.9 long: the two
    // stand a little apart, not inside each other.
    SetPosition(burglary, 2, kCarAt + CVector(0, 0, 1.0f));
    for (size_t member = 0; member < 4; ++member)
        SetPosition(burglary, 3 + member, kGangAt + CVector(0, 0, -0.15f * float(member)));
    CWorldObject* parts[] = {door, targetWindow, safe, loot, guard};
    for (size_t i = 0; i < std::size(parts); ++i)
        SetObject(burglary, 9 + i, parts[i]);
    SetNumber(burglary, 19, kLootNeeded);
    SetNumber(burglary, 20, kParTime);
    SetNumber(burglary, 21, 180); // along the road, as the gang's car stands
}

void CLevel::BuildStreet(bool pavementsToo)
{
    street_ = Group(WorldRoot, "Strasse");
    std::vector<CWorldObject*> road;
    for (int i = 0; i < kRoadPieces; ++i) {
        const float z = kStreetZ0 + (float(i) + 0.5f) * kPieceLength;
        road.push_back(Place(street_, "Fahrbahn", models[kRoadPiece], offset + CVector(0, 0, z)));
        road.back()->angle = 1.5707964f;
    }
    Place(street_, "Mittellinie", models["Mittellinie"], offset);
    // In the "watch" variant the watchman looks over the west pavement as a place of its own.
    if (pavementsToo) {
        pavements[0] = Place(c_.watch ? Group(street_, "CanSee_Gehweg") : street_, "Gehweg_West",
                             models["Gehweg_West"], offset);
        pavements[1] = Place(street_, "Gehweg_Ost", models["Gehweg_Ost"], offset);
    }
    Place(street_, "Wiese", models["Wiese"], offset);
    auto join = [](CWorldObject* a, CWorldObject* b) {
        a->AddConnection(b, false);
        b->AddConnection(a, false);
    };
    for (size_t i = 0; i < road.size(); ++i) {
        if (i > 0)
            join(road[i - 1], road[i]);
        for (CWorldObject* pavement : pavements)
            join(road[i], pavement);
    }
    if (c_.ring)
        join(road.back(), road.front());
    road_ = road;

    CWorldObject* lamps = Group(street_, "Laternen");
    for (const CVector& at :
         {CVector(-0.88f, 0.02f, -1.2f), CVector(0.88f, 0.02f, 0.0f), CVector(-0.88f, 0.02f, 1.9f)}) {
        const CVector where = at + offset + CVector(0, 0, Jitter(0.3f));
        Place(lamps, "Laterne", models["Laterne"], where);
        PointLight(lamps, "Laternenlicht", where + CVector(0, 0.7f, 0), 1.0f, 0.85f, 0.55f, 1.6f);
    }
    CWorldObject* trees = Group(street_, "Baeume");
    for (const CVector& at : {CVector(-1.95f, 0, 0.0f), CVector(1.95f, 0, 0.05f), CVector(-1.5f, 0, 3.05f),
                              CVector(1.6f, 0, 3.0f), CVector(-3.3f, 0, -1.4f), CVector(3.3f, 0, 1.3f)})
        Place(trees, "Baum", models["Baum"], at + offset + CVector(Jitter(0.15f), 0, Jitter(0.3f)));
}

void CLevel::BuildHouse(const char* name, const CVector& o, int turns, bool brick, bool frontWalk)
{
    const std::string tag = turns == 1 ? "_L" : "_R";
    const std::string side = turns == 1 ? "Left" : "Right";
    auto at = [&](float x, float y, float z) { return o + Turn(CVector(x, y, z), turns); };
    CWorldObject* house = Group(WorldRoot, name);
    // The garden path from the pavement to the door.
    CWorldObject* pavement = pavements[turns == 1 ? 0 : 1];
    const CVector door = at(1.0f, 0, 0);
    // The long walk runs on along the front past the ground floor's window up the street, whose
    // outer work spot lies on it: that window is reached from outside (the grass is no ground).
    // Made last, after the street's models, so that their numbers stay.
    if (frontWalk && !models.count("Gartenweg_lang"))
        MakeGardenPath("Gartenweg_lang", 0.9f, ModelFolder("Garden paths"));
    CWorldObject* path = Place(street_, "Gartenweg", models[frontWalk ? "Gartenweg_lang" : "Gartenweg"],
                               CVector(offset.x + (turns == 1 ? -1.15f : 0.95f), 0, door.z - 0.15f));
    pavement->AddConnection(path, false);
    path->AddConnection(pavement, false);

    CWorldObject* floors[2] = {};
    CWorldObject* stairs = nullptr;
    for (int storey = 0; storey < 2; ++storey) {
        const float y = storey * kStorey, fy = y + kSlab;
        char floorName[16];
        std::snprintf(floorName, sizeof floorName, "Stockwerk_%d", storey + 1);
        CWorldObject* floor = Group(house, floorName);
        CWorldObject* outside = Group(floor, "aussen");
        CWorldObject* inside = Group(floor, "innen");
        const std::string part = std::string("Wand") + char('1' + storey);
        Place(outside, "Wand", models[HouseModelName(part.c_str(), brick, turns)], o);
        if (storey == 1) {
            // The roof is a floor of its own above the upper one: cut away, as every floor above
            // his, while the hero is upstairs, so that he is seen in his room.
            CWorldObject* top = Group(Group(house, "Stockwerk_3"), "aussen");
            Place(top, "Dach", models[HouseModelName("Dach", brick, turns)], o);
        }
        const std::vector<float> windows =
            storey ? std::vector<float>{0.4f, 1.0f, 1.6f} : std::vector<float>{0.4f, 1.6f};
        for (float x : windows) {
            CWorldObject* window =
                PlaceObject(outside, "Fenster", defs["Window_" + side], at(x, y + kWinSill, 0));
            if (storey == 0)
                lastWindow = window;
        }

        if (storey == 0) {
            lastDoor = PlaceObject(outside, "Haustuer", defs["Door_" + side], at(1.0f, y, 0));
            lastInside = inside;
            // The house's own light: a lightmap made for the house alone lights its front.
            if (!brick)
                SpotLight(outside, "Eingangslicht", at(1.0f, kDoorH + 0.12f, -0.08f), 1.0f, 1.0f, 0.8f);
            floors[0] = Place(inside, "Boden", models[(brick ? "Boden_Holz" : "Boden_Fliesen") + tag], o);
            stairs = Place(inside, "Treppe", models["Treppe_Holz" + tag], o);
            if (brick) {
                Place(inside, "Tisch", models["Tisch"], at(1.3f, fy, 1.0f));
                Place(inside, "Stuhl", models["Stuhl"], at(1.3f, fy, 1.16f));
                Place(inside, "Sofa", models["Sofa"], at(1.5f, fy, 0.2f));
                Place(inside, "Schrank", models["Schrank"], at(0.7f, fy, kHouseD - 0.2f));
            } else {
                Place(inside, "Kueche", models["Kueche"], at(1.4f, fy, kHouseD - 0.2f));
                Place(inside, "Tisch", models["Tisch"], at(1.2f, fy, 0.8f));
                Place(inside, "Stuhl", models["Stuhl"], at(1.0f, fy, 0.8f));
            }
        } else {
            floors[1] = Place(inside, "Boden", models["Boden_Oben" + tag], o);
            Place(inside, "Bett", models["Bett"], at(1.6f, fy, 1.1f));
            Place(inside, "Schrank", models["Schrank"], at(1.0f, fy, kHouseD - 0.2f));
            Place(inside, "Stuhl", models["Stuhl"], at(0.8f, fy, 0.4f));
        }
        PointLight(inside, "Deckenlampe", at(1.0f, y + kStorey - 0.06f, kHouseD / 2), 1.0f, 0.9f, 0.7f, 1.2f);
    }
    // From the garden path through the door to the ground floor, up the stairs.
    path->AddConnection(floors[0], true);
    floors[0]->AddConnection(path, true);
    floors[0]->AddConnection(stairs, false);
    stairs->AddConnection(floors[0], false);
    stairs->AddConnection(floors[1], false);
    floors[1]->AddConnection(stairs, false);
}

void CLevel::WatchThePavement()
{
    // A hoarding across the west pavement between the watchman's round and the hero's place.
    CMeshBuilder b;
    b.Box(b.Material(Plain(0.55f, 0.5f, 0.2f)), CVector(-0.17f, 0, -0.02f), CVector(0.17f, 0.35f, 0.02f));
    const SModel hoarding = AddModel("W_Plakatwand", b, ModelFolder("Watch"));
    Place(pavements[0]->parent, "Plakatwand", hoarding, CVector(-0.72f, 0.02f, -0.6f));

    // He walks up the pavement to the hoarding, back, and up again; the first time the hero
    // stands behind it.
    CWorldObject* guard = FindWorldObject(WorldRoot, "Wachmann");
    CTaskList& round = OwnTaskList(guard);
    const CVector up(-0.72f, 0.02f, -1.4f), back(-0.72f, 0.02f, -2.9f);
    SetPosition(AddItem(round, "Guard", 0), 1, up);
    SetPosition(AddItem(round, "Guard", 6'000), 1, back);
    SetPosition(AddItem(round, "Guard", 12'000), 1, up);
    CallOutWhenSeen(guard, round);
}

void CLevel::CallOutWhenSeen(CWorldObject* guard, CTaskList& round)
{
    // Seeing the hero (his alarm state) he calls out, once.
    constexpr int32_t kFlagCalledOut = 1;
    auto seen = std::make_unique<CDependency>();
    seen->useStates = 1;
    seen->AddStateCondition(STATE_ALARM, true);
    seen->useFlags = 1;
    seen->flagMask = 1u << kFlagCalledOut;
    seen->flagValues = 0;
    SetNumber(AddItem(*seen->childList, "SetFlag"), 0, kFlagCalledOut);
    CTaskItem* say = AddItem(*seen->childList, "Say");
    SetObject(say, 0, guard);
    static_cast<CTextParam*>(say->parameters[1].get())->text = "WATCHMAN_SEES_YOU";
    round.AddDependency(std::move(seen));
}

void CLevel::GuardTheStairs()
{
    // Haus_B stands turned three quarters: its stairs climb eastwards along z -0.61 to the upper
    // floor at x 2.65; he stands in the room south of them, facing north across the stairwell.
    const CVector post(2.4f, kStorey + kSlab, -1.3f);
    CWorldObject* guard = PlaceObject(FindWorldObject(WorldRoot, "Haus_B\\Stockwerk_2\\innen"), "Wachmann",
                                      defs["Wachmann"], post);
    guard->angle = 1.5707964f;
    CTaskList& watch = OwnTaskList(guard);
    SetPosition(AddItem(watch, "Guard"), 1, post);
    CallOutWhenSeen(guard, watch);
}

bool CLevel::Build(bool alert, bool talk, bool trade)
{
    MakeStreetModels();
    MakeHouseModels();
    MakeFurniture();
    MakeDoorsAndWindows();
    MakeHero();
    MakeBurglaryObjects();
    MakeAlarmObjects();
    BuildStreet();
    // Two houses on each side of the street, their fronts towards it.
    BuildHouse("Haus_A", CVector(-1.15f, 0, -2.4f), 1, true);
    watchedDoor = lastDoor;
    BuildHouse("Haus_B", CVector(1.15f, 0, -0.4f), 3, false);
    // The burglary target's window up the street can be reached from its front walk.
    BuildHouse("Haus_C", CVector(-1.15f, 0, 0.4f), 1, false, true);
    targetDoor = lastDoor;
    targetWindow = lastWindow;
    targetInside = lastInside;
    BuildHouse("Haus_D", CVector(1.15f, 0, 2.4f), 3, true);
    UnlockLater(lastDoor);
    BuildBurglary(alert);
    if (c_.watch)
        WatchThePavement();
    if (c_.stairs)
        GuardTheStairs();
    // The hero waits on the pavement, where the game camera looks.
    PlaceObject(WorldRoot, "Held", defs["Hero"], CVector(-0.72f, 0.02f, 0.1f));
    PlaceObject(WorldRoot, "Passant", defs["Passant"], kWalkerStart);
    // The stage hand wears the hero's figure: he waits upstairs in Haus_B, where the street's view
    // never reaches (on the pavement by the bar he stood in sight as a second "Hero").
    PlaceObject(WorldRoot, "Regie", defs["Regie"], kStageHandAt);
    if (talk) {
        // A step up the pavement from the hero, by the kerb, where the hero does not hide him from
        // the camera; the one he talks to stands on his west side.
        MakeNeighbour();
        PlaceObject(WorldRoot, "Nachbar", defs["Nachbar"], CVector(-0.55f, 0.02f, 0.45f))->angle =
            -1.5707964f;
    }
    if (trade) {
        // Where the neighbour stands in the talk variant.
        MakeDealer();
        dealer_ = PlaceObject(WorldRoot, "Haendler", defs["Haendler"], CVector(-0.55f, 0.02f, 0.45f));
        dealer_->angle = -1.5707964f;
        // A look at him offers him the gang's tools: he takes them back at a fence's cut.
        CTaskItem* sell =
            AddItem(OnAction(*defs["Haendler"].definition->objectLogic->ownTaskList, 2), "Sell");
        SetNumber(sell, 0, 1);
        SetNumber(sell, 1, 40);
        const char* const texts[] = {"FENCE_NOTHING", "FENCE_WORTHLESS", "FENCE_BOUGHT"};
        for (size_t i = 0; i < 3; ++i)
            static_cast<CTextParam*>(sell->parameters[2 + i].get())->text = texts[i];
    }
    if (c_.pergola) {
        // On the grass west of the street, away from its lamps: a paved patch under a lattice
        // roof, its own lamp above the roof.
        CNode* folder = ModelFolder("Pergola");
        CMeshBuilder floor;
        floor.Box(floor.Material(Look("paving", 0.3f)), CVector(-0.15f, 0, -0.15f),
                  CVector(0.15f, 0.01f, 0.15f));
        const SModel patch = AddModel("Pergolaboden", floor, folder);
        CMeshBuilder roof;
        roof.Box(roof.Material(Look("lattice", 0.4f)), CVector(-0.2f, 0.3f, -0.2f),
                 CVector(0.2f, 0.31f, 0.2f));
        const SModel lattice = AddModel("Pergoladach", roof, folder);
        const CVector at(-4.5f, 0.0f, 0.0f);
        CWorldObject* pergola = Group(WorldRoot, "Pergola");
        Place(pergola, "Pergolaboden", patch, at);
        Place(pergola, "Pergoladach", lattice, at);
        PointLight(pergola, "Pergolalicht", at + CVector(0, 0.6f, 0), 1.0f, 1.0f, 1.0f, 1.0f);
    }
    BuildScene();
    BuildTraffic();
    // Task parameters, plans and recordings name objects by their recorder ids: the objects the
    // burglary names and the gang get theirs, in the order of the world tree.
    int32_t recorderId = 0;
    WalkWorldTree(WorldRoot, [&](CWorldObject* node) {
        const CObjectNode* d = node->Definition();
        static const char* const kRecorded[] = {"Hero",        "Komplize", "Door_Left", "Door_Locked_Left",
                                                "Window_Left", "Tresor",   "Schmuck",   "Dietrich",
                                                "Wachmann"};
        if (d && std::any_of(std::begin(kRecorded), std::end(kRecorded),
                             [d](const char* name) { return std::strcmp(d->GetName(), name) == 0; }))
            OwnLogic(node)->recorderId = ++recorderId;
    });
    // The alarm system's devices after them, so that the ids above stay as older plans know them.
    WalkWorldTree(WorldRoot, [&](CWorldObject* node) {
        const CObjectNode* d = node->Definition();
        static const char* const kDevices[] = {"Videosensor", "Lichtschranke", "Schallsensor"};
        if (d && std::any_of(std::begin(kDevices), std::end(kDevices),
                             [d](const char* name) { return std::strcmp(d->GetName(), name) == 0; }))
            OwnLogic(node)->recorderId = ++recorderId;
    });
    BuildSecondBurglary(recorderId);
    BuildBar();
    StockTheDealer();
    NumberTraffic();
    return true;
}

bool CLevel::BuildTown(uint32_t seed, const CVector& origin)
{
    CRandom random(seed);
    rnd = &random;
    MakeStreetModels(kTownBlocks);
    MakeHouseModels();
    MakeFurniture();
    MakeDoorsAndWindows();
    MakeHero();
    // The streets lie 12 units apart (the width of a block with its gardens),
    // the blocks 7.5 units along each street.
    int house = 0;
    for (int street = 0; street < 2; ++street)
        for (int block = 0; block < kTownBlocks; ++block) {
            offset = origin + CVector(12.0f * float(street), 0, 7.5f * float(block));
            const std::vector<CWorldObject*> before = road_;
            // A street runs on from block to block along its pavements, which run its length in
            // one piece, and its road, which joins the previous block's, so that a walk or a
            // drive goes the length of the town.
            BuildStreet(block == 0);
            if (block > 0) {
                before.back()->AddConnection(road_.front(), false);
                road_.front()->AddConnection(before.back(), false);
            }
            const std::pair<CVector, int> places[] = {{CVector(-1.15f, 0, -2.4f), 1},
                                                      {CVector(1.15f, 0, -0.4f), 3},
                                                      {CVector(-1.15f, 0, 0.4f), 1},
                                                      {CVector(1.15f, 0, 2.4f), 3}};
            for (const auto& [origin, turns] : places) {
                char name[24];
                std::snprintf(name, sizeof name, "Haus_%02d", ++house);
                BuildHouse(name, origin + offset + CVector(0, 0, Jitter(0.05f)), turns,
                           (random.Next() & 1) != 0);
            }
        }
    offset = CVector(0, 0, 0);
    PlaceObject(WorldRoot, "Held", defs["Hero"], origin + CVector(-0.72f, 0.02f, 0.1f));
    rnd = nullptr;
    return true;
}

namespace {

bool SaveLevel(SContext& c, const std::function<bool(CLevel&)>& build)
{
    const uint8_t savedMode = GameModeFlag;
    GameModeFlag = 0;
    CreateWorldRoots();
    CLevel level(c);
    bool ok = build(level);
    const fs::path file = c.out / "Varek.wld";
    std::string error;
    // Groups keep their bounding spheres, as a world saved by the editor has them.
    if (ok)
        RecomputeWorldBounds();
    if (ok && !SaveWorld(file.string().c_str(), &error)) {
        c.error = file.string() + ": " + error;
        ok = false;
    }
    // SaveWorld keeps the previous file as ".bak"; a fresh installation has none.
    std::error_code ec;
    fs::remove(c.out / "Varek.bak", ec);
    DestroyWorldRoots();
    GameModeFlag = savedMode;
    return ok;
}

} // namespace

bool MakeLevel(SContext& c)
{
    return SaveLevel(c, [&c](CLevel& level) { return level.Build(c.alert, c.talk, c.trade); });
}

bool MakeLargeTown(SContext& c)
{
    const CVector origin = c.far ? CVector(200000.0f, 0, 200000.0f) : CVector(0, 0, 0);
    return SaveLevel(c, [origin](CLevel& level) { return level.BuildTown(20261210u, origin); });
}

} // namespace sample
