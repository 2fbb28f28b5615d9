#pragma once
// The level builder that Level.cpp and the files beside it share: the house measures, the task item
// helpers and the CLevel class whose methods build the sample street.
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "GAMES/Rulo2/behaviour/CKindData.h"
#include "GAMES/Rulo2/behaviour/CKindState.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/CTaskList.h"
#include "GAMES/Rulo2/behaviour/CTaskParam.h"
#include "GAMES/Rulo2/behaviour/TaskTypeTable.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "tools/make-sample-data/MeshBuilder.h"
#include "tools/make-sample-data/SampleData.h"

namespace sample {

// House measures, in house coordinates: x across the front, z from the front
// wall to the back, y up from the ground.
constexpr float kWallT = 0.04f;  // wall thickness
constexpr float kStorey = 0.72f; // floor to floor
constexpr float kSlab = 0.02f;   // floor slab
constexpr float kHouseW = 2.0f;
constexpr float kHouseD = 1.6f;
// The lamps burn in the night light phase (00:00) that lightmaps are made for by default.
constexpr uint32_t kNightPhase = 1;
constexpr float kDoorW = 0.26f, kDoorH = 0.56f;
constexpr float kWinW = 0.28f, kWinH = 0.26f, kWinSill = 0.24f;
// The street runs along z, from behind the game camera's start to where the
// fog closes the view.
constexpr float kStreetZ0 = -4.0f, kStreetZ1 = 3.5f;
// The road's street pieces (Windows-1252 name) and their length along the street.
constexpr const char* kRoadPiece = "street_Stra\xDF"
                                   "e_Gerade1";
constexpr int kRoadPieces = 8;
// The blocks along each of the large town's streets.
constexpr int kTownBlocks = 5;
// The passer-by's walk up the west pavement.
const CVector kWalkerStart(-0.66f, 0.02f, 0.7f);
const CVector kWalkerGoal(-0.66f, 0.02f, 1.3f);
// The fog change of the level's stage hand: when it starts (game time) and the colour it ends at.
constexpr int32_t kFogChangeStart = 1000;
constexpr int32_t kFogEndColour[3] = {16, 24, 96};
// Where the stage hand waits: on the upper floor of Haus_B, by its bed.
const CVector kStageHandAt(1.95f, 0.73f, -1.75f);
// The fog's end is also the far plane: with the camera zoomed all the way out (3 units behind
// the hero) the street still shows a unit and a half beyond him.
constexpr float kFogEndDistances[2] = {1.5f, 4.5f};
constexpr float kPieceLength = (kStreetZ1 - kStreetZ0) / float(kRoadPieces);
constexpr float kStairX0 = 0.06f, kStairX1 = 0.36f, kStairZ0 = 0.7f, kStairZ1 = 1.5f;
// Where the stairs come within a step of the upper floor.
constexpr float kStairExit = 1.3f;
// Materials and crack types of the kind data: what tool opens a thing, and how long it takes.
constexpr uint32_t kMaterialGlass = 0, kMaterialWood = 1, kMaterialSteel = 2;
constexpr uint32_t kCrackPicklocks = 1, kCrackSafes = 2;
constexpr float kDoorWorkingTime = 12.0f, kWindowWorkingTime = 8.0f, kLockerWorkingTime = 20.0f;
// The burglary of Haus_C: the car stops on the road in front of it (kCarAt), the gang gets out onto
// the west pavement; the picklock lies at the pavement's edge just behind the gang's place (seen
// from the camera behind the hero, in front of him, so he does not cover it), the phone box
// (kPhoneAt) beyond the target; all ahead of the game camera's start, so nothing stands between it
// and the hero.
const CVector kGangAt(-0.72f, 0.02f, 0.75f);
const CVector kPicklockAt(-0.86f, 0.02f, 0.6f);
// Where the watchman's round takes him: Haus_A's garden path; in the alert variant the road's near
// lane beyond the gang's car, which he comes down from the road's far end (kGuardAlertStart),
// facing the pavement the gang takes. The inset that shows him when he raises the alarm looks at
// him from one unit off towards the street's start and the west: from there it sees him in the
// street, where on the west pavement it would stand inside Haus_C.
const CVector kGuardPost(-0.72f, 0.02f, -1.55f);
const CVector kGuardAlertPost(-0.3f, 0.02f, 2.5f);
const CVector kGuardAlertStart(-0.3f, 0.02f, 3.1f);
constexpr int32_t kGuardSafeCheck = 240'000; // after the par time
constexpr int32_t kLootNeeded = 50;          // percent of the loot
constexpr int32_t kParTime = 120'000;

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
inline CTaskItem* AddItem(CTaskList& list, const char* type, int32_t startTime = 0)
{
    auto item = std::make_unique<CTaskItem>(startTime, TaskTypeByName(type));
    item->SyncParameters(nullptr);
    CTaskItem* raw = item.get();
    list.AddTask(std::move(item));
    return raw;
}

inline void SetNumber(CTaskItem* item, size_t i, int32_t value)
{
    static_cast<CIntParam*>(item->parameters[i].get())->value = value;
}

inline void SetRadius(CTaskItem* item, size_t i, float value)
{
    static_cast<CRadiusParam*>(item->parameters[i].get())->value = value;
}

inline void SetPosition(CTaskItem* item, size_t i, const CVector& at)
{
    auto* p = static_cast<CPositionParam*>(item->parameters[i].get());
    p->x = at.x;
    p->y = at.y;
    p->z = at.z;
}

inline void SetObject(CTaskItem* item, size_t i, CWorldObject* object)
{
    static_cast<CObjectRefParam*>(item->parameters[i].get())->Set(object);
}

// The list that the action `verb` on the owner (with `item` in hand, when given) starts.
inline CTaskList& OnAction(CTaskList& list, int32_t verb, CObjectNode* item = nullptr)
{
    auto d = std::make_unique<CDependency>();
    d->useAction = 1;
    d->action.action = verb;
    d->action.item = item;
    CTaskList& child = *d->childList;
    list.AddDependency(std::move(d));
    return child;
}

// A placed object's own logic, which the world file keeps with the node (its recorder id, and the
// task list when it has one of its own): a copy of its definition's, as the editor's Object
// Properties make it, so that the object keeps its kind, conditions and tasks.
inline CObjectLogic* OwnLogic(CWorldObject* node)
{
    if (node->objectLogic && node->objectLogic->ownDefinition)
        return node->objectLogic;
    auto* logic = new CObjectLogic;
    logic->worldNode = node;
    logic->ownDefinition = 1;
    const CObjectNode* definition = node->Definition();
    if (const CObjectLogic* defaults = definition ? definition->objectLogic : nullptr) {
        if (defaults->ownKindData) {
            logic->ownKindData = CKindData::Create(defaults->ownKindData->kind);
            logic->ownKindData->Copy(*defaults->ownKindData);
            // The copy leaves out when the object is processed: set here as for the definition.
            logic->ownKindData->processWhenVisible = defaults->ownKindData->processWhenVisible;
            logic->ownKindData->processAlways = defaults->ownKindData->processAlways;
        }
        if (defaults->ownConditions) {
            logic->ownConditions = CKindState::Create(defaults->ownConditions->kind);
            logic->ownConditions->CopyFrom(*defaults->ownConditions);
        }
        if (defaults->ownTaskList) {
            logic->ownTaskList = std::make_unique<CTaskList>();
            logic->ownTaskList->Copy(*defaults->ownTaskList);
        }
    }
    delete node->objectLogic;
    node->objectLogic = logic;
    return logic;
}

// A placed object's own task list in place of its definition's.
inline CTaskList& OwnTaskList(CWorldObject* node)
{
    CObjectLogic* logic = OwnLogic(node);
    logic->ownTaskList = std::make_unique<CTaskList>();
    return *logic->ownTaskList;
}

// Kind values stored as the rules read them.
template <size_t N>
inline void SetValues(CKindData* data, const float (&values)[N])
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
    bool BuildTown(uint32_t seed, const CVector& origin);

private:
    // Up to +-amount, or 0 for the sample itself, which never varies.
    float Jitter(float amount) { return rnd ? (rnd->Unit() * 2 - 1) * amount : 0.0f; }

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

    CNode* ModelFolder(const char* name) { return ModelsTree->AddChild(new CNode(name)); }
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

    // `blocks` 0: the one street's pavements, closed at their ends; more: the town's, one piece
    // along a street of that many blocks and on past the first to the town's edge, open at both ends.
    void MakeStreetModels(int blocks = 0);
    void MakeHouseModels();
    void MakeFurniture();
    void MakeDoorsAndWindows();
    // A jointed figure about 0.45 high (1.8 m) in the given clothes.
    // A gang member's figure carries a bag on its back in three sizes ("Bag1" to "Bag3"), of
    // which the game shows the one that fits the member's load.
    SModel MakeFigure(const char* name, const SLook& jacket, const SLook& trousers, CNode* folder,
                      bool carriesBag = false);
    void MakeHero();
    // The neighbour who talks with the hero when the hero speaks to him (the "talk" variant).
    void MakeNeighbour();
    // The car dealer who offers the gang the cars it has not got when the hero speaks to him, and
    // the van he has for sale (the "trade" variant).
    void MakeDealer();
    // The burglary's things: locker, loot, picklock, getaway car, guard, walkers, accomplice,
    // the phone that leads to the plans and the marker that holds the burglary target.
    void MakeBurglaryObjects();
    // `pavementsToo` false: the block's road joins the pavements placed last, which run on.
    void BuildStreet(bool pavementsToo = true);
    void MakeGardenPath(const char* name, float length, CNode* folder);
    // The ground floor's front door and inside group are kept for the burglary.
    void BuildHouse(const char* name, const CVector& origin, int turns, bool brick, bool frontWalk = false);
    // The burglary of Haus_C; `alert` puts the guard's patrol across the gang's way.
    void BuildBurglary(bool alert);
    // The target's alarm system (LevelPeople.cpp): the panel by the front door, the camera and
    // the light barrier at the foot of the stairs and the microphone on the landing, all wired to it.
    void MakeAlarmObjects();
    void BuildAlarmSystem(CWorldObject* safe);
    // A front door locked at night that its owner unlocks a few seconds into the game.
    void UnlockLater(CWorldObject* door);
    // The street's small scenes away from the burglary (LevelScene.cpp): birds, a radio, a lamp
    // and its fuse box, the caretaker in Haus_A's back yard.
    void BuildScene();
    // The bar down the street (LevelBar.cpp): barkeeper and guests, Ede who joins the gang, the
    // fence who buys loot and, but where he stands beside the hero (the trade variant), the dealer.
    void BuildBar();
    // The second burglary (LevelFlow.cpp): Haus_E, the jeweller's south of Haus_B, with its locked
    // cabinet, its gold, its watchman and its burglary target. Built last, its recorded objects
    // numbered on from `recorderId`.
    void BuildSecondBurglary(int32_t& recorderId);
    // The dealer's tools (LevelBar.cpp): a hand on him offers them, the drill the cabinet needs
    // among them, kept out of sight below him.
    void StockTheDealer();
    // The street's traffic (LevelStreet.cpp): a taxi to hail with its taxi stand, a waiting taxi, a
    // parked van and a police car that Haus_C's alarm system calls; in the "street" variant the taxi
    // and the police car set off at once, in the "police" variant a camera by Haus_C's door calls it.
    void BuildTraffic();
    // The "police" variant's alarm call: a camera on a post by Haus_C's door watched by an alarm
    // system that calls the police car waiting at the road's near end.
    void CallThePolice(CNode* objects, CNode* folder, CWorldObject* patrol);
    // Makes the alarm system whose list this is phone the police car once, when its alarm goes.
    void PhoneThePolice(CTaskList& alarmSystem, CWorldObject* patrol);
    // The "watch" variant's watchman: he paces the west pavement towards the hero, behind a
    // hoarding at first, and says so when he sees him.
    void WatchThePavement();
    // The "stairs" variant's watchman upstairs in Haus_B, who looks down its stairs.
    void GuardTheStairs();
    // Makes the guard whose list this is call out once when he sees the hero.
    void CallOutWhenSeen(CWorldObject* guard, CTaskList& round);
    // Recorder ids for the traffic, after every other object's.
    void NumberTraffic();
    // A car in the getaway car's shape, painted, with a sign on its roof when given.
    // A car of the getaway car's frames; a van has a tall load box behind a short cab.
    SModel MakeCar(const char* name, const SLook& paint, const SLook* roofSign, CNode* folder,
                   bool van = false);
    static std::string HouseModelName(const char* part, bool brick, int turns);

    SContext& c_;
    std::map<std::string, SModel> models;
    std::map<std::string, SDefinition> defs;
    CWorldObject* street_ = nullptr;
    CWorldObject* pavements[2] = {};
    // The road pieces of the street built last, in order along it.
    std::vector<CWorldObject*> road_;
    // Of the house built last: its front door, a front window and its ground floor's inside group.
    CWorldObject* lastDoor = nullptr;
    CWorldObject* lastWindow = nullptr;
    CWorldObject* lastInside = nullptr;
    // The burglary's house (Haus_C): its door, a window and its ground floor inside; the door the
    // watchman tries on his round (Haus_A's).
    CWorldObject* targetDoor = nullptr;
    CWorldObject* targetWindow = nullptr;
    CWorldObject* targetInside = nullptr;
    // The placed dealer.
    CWorldObject* dealer_ = nullptr;
    // What a hand laid on the bar's matchbooks starts.
    CTaskList* matchesTaken = nullptr;
    // The traffic's placed objects, numbered last.
    std::vector<CWorldObject*> traffic;
    CWorldObject* watchedDoor = nullptr;
    // Where the street block being built lies.
    CVector offset{0, 0, 0};
    CRandom* rnd = nullptr;
};

} // namespace sample
