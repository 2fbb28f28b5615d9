#pragma once
// The sample level's builder, shared by the files that put its parts into the world.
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
#include "tools/make-sample-data/MeshBuilder.h"
#include "tools/make-sample-data/SampleData.h"

namespace sample {

// An opening in a wall: from `a0` to `a1` along the wall, `b0` to `b1` up.
struct SHole
{
    float a0, a1, b0, b1;
};

// Model entries with the offset at which a node must stand (see BuildModel).
struct SModel
{
    CModelEntry* entry = nullptr;
    CVector centre{0, 0, 0};
};

struct SDefinition
{
    CObjectNode* definition = nullptr;
    CVector centre{0, 0, 0};
};

// A task item of the named type with the parameters its table row gives, at the end of `list`.
CTaskItem* AddItem(CTaskList& list, const char* type, int32_t startTime = 0);

void SetNumber(CTaskItem* item, size_t i, int32_t value);

void SetRadius(CTaskItem* item, size_t i, float value);

void SetPosition(CTaskItem* item, size_t i, const CVector& at);

void SetObject(CTaskItem* item, size_t i, CWorldObject* object);

// The list that the action `verb` on the owner (with `item` in hand, when given) starts.
CTaskList& OnAction(CTaskList& list, int32_t verb, CObjectNode* item = nullptr);

// A placed object's own logic, which the world file keeps with the node (its recorder id, and the
// task list when it has one of its own): a copy of its definition's, as the editor's Object
// Properties make it, so that the object keeps its kind, conditions and tasks.
CObjectLogic* OwnLogic(CWorldObject* node);

// A placed object's own task list in place of its definition's.
CTaskList& OwnTaskList(CWorldObject* node);

// Kind values stored as the rules read them.
template <size_t N>
void SetValues(CKindData* data, const float (&values)[N])
{
    for (size_t i = 0; i < N && int32_t(i) < data->ValueCount(); ++i)
        data->Values()[i] = FloatAsWord(values[i]);
}

class CLevel
{
public:
    explicit CLevel(SContext& c) : c_(c) {}

    // The sample street with its burglary; `alert` is the variant whose watchman stands in the way.
    bool Build(bool alert, bool talk, bool trade);
    // A town of ten street blocks: two parallel streets of five blocks each,
    // their houses, lamps and trees varied by the seed.
    bool BuildTown(uint32_t seed);

private:
    // Up to +-amount, or 0 for the sample itself, which never varies.
    float Jitter(float amount) { return rnd_ ? (rnd_->Unit() * 2 - 1) * amount : 0.0f; }

    SLook Look(const char* texture, float tile, float shade = 1.0f) const
    {
        SLook l;
        l.texture = &c_.Texture(texture);
        l.tile = tile;
        l.r = l.g = l.b = shade;
        // Walls turned away from the sun keep some of their colour.
        l.glow = 0.3f;
        return l;
    }
    static SLook Plain(float r, float g, float b, float glow = 0)
    {
        SLook l;
        l.r = r;
        l.g = g;
        l.b = b;
        l.glow = glow;
        return l;
    }

    CNode* ModelFolder(const char* name) { return g_ModelsTree->AddChild(new CNode(name)); }
    // Where a character stands to act on the model: points in the model's building frame, turned
    // as the model was.
    static void AddAttackPoints(const SModel& m, std::initializer_list<CVector> points, int turns = 0);
    SModel AddModel(const char* name, const CMeshBuilder& b, CNode* folder);
    SModel AddModel(const char* name, CRootNode* root, const CVector& centre, CNode* folder);
    static CWorldObject* Group(CNode* parent, const char* name);
    static CWorldObject* Place(CNode* parent, const char* name, const SModel& m, const CVector& at);
    // The definition's behaviour: its kind and a task list with one item of the named type.
    static CObjectLogic* GiveLogic(const SDefinition& d, int32_t kind, const char* task);
    static CWorldObject* PlaceObject(CNode* parent, const char* name, const SDefinition& d,
                                     const CVector& at);
    static CWorldObject* PointLight(CNode* parent, const char* name, const CVector& at, float r, float g,
                                    float b, float range);
    static CWorldObject* SpotLight(CNode* parent, const char* name, const CVector& at, float r, float g,
                                   float b);
    SDefinition Define(const char* name, CNode* folder,
                       const std::vector<std::pair<const char*, SModel>>& states);

    // Wall pieces around the holes: along x at depth z (front and back walls),
    // or along z at x (side walls).
    static void WallX(CMeshBuilder& b, int m, float x0, float x1, float z0, float z1, float y0, float y1,
                      std::vector<SHole> holes);
    static void WallZ(CMeshBuilder& b, int m, float z0, float z1, float x0, float x1, float y0, float y1,
                      std::vector<SHole> holes);

    void MakeStreetModels();
    void MakeHouseModels();
    void MakeFurniture();
    void MakeDoorsAndWindows();
    // A jointed figure about 0.45 high (1.8 m) in the given clothes.
    SModel MakeFigure(const char* name, const SLook& jacket, const SLook& trousers, CNode* folder);
    void MakeHero();
    // The neighbour who talks with the hero when the hero speaks to him (the "talk" variant).
    void MakeNeighbour();
    // The car dealer who offers the gang the cars it has not got when the hero speaks to him, and
    // the van he has for sale (the "trade" variant).
    void MakeDealer();
    // The burglary's things: locker, loot, picklock, getaway car, guard, walkers, accomplice,
    // the phone that leads to the plans and the marker that holds the burglary target.
    void MakeBurglaryObjects();
    void BuildStreet();
    // The ground floor's front door and inside group are kept for the burglary.
    void BuildHouse(const char* name, const CVector& origin, int turns, bool brick);
    // The burglary of Haus_C; `alert` puts the guard's patrol across the gang's way.
    void BuildBurglary(bool alert);
    // The street's small scenes away from the burglary: birds on the pavement, a radio, a lamp
    // and its switch, the neighbour's chat and the gang's hideout with its flags.
    void BuildScene();
    static std::string HouseModelName(const char* part, bool brick, int turns);

    SContext& c_;
    std::map<std::string, SModel> models_;
    std::map<std::string, SDefinition> defs_;
    CWorldObject* street_ = nullptr;
    CWorldObject* pavements_[2] = {};
    // Of the house built last: its front door, a front window and its ground floor's inside group.
    CWorldObject* lastDoor_ = nullptr;
    CWorldObject* lastWindow_ = nullptr;
    CWorldObject* lastInside_ = nullptr;
    // The burglary's house (Haus_C): its door, a window and its ground floor inside; the door the
    // watchman tries on his round (Haus_A's).
    CWorldObject* targetDoor_ = nullptr;
    CWorldObject* targetWindow_ = nullptr;
    CWorldObject* targetInside_ = nullptr;
    CWorldObject* watchedDoor_ = nullptr;
    // Where the street block being built lies.
    CVector offset_{0, 0, 0};
    CRandom* rnd_ = nullptr;
};

} // namespace sample
