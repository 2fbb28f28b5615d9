// The street's traffic: a taxi coming up the road that the hero can hail and ride to the taxi stand
// at the street's far end, a taxi waiting by the kerb that he can get into, a delivery van parked on
// the road, and a police car that an alarm system calls to the gang's car (in the "street" variant
// it drives to the burglary's target at once, as the taxi sets off at once).
#include <cstring>
#include <tuple>
#include <vector>

#include "GAMES/Rulo2/behaviour/CKindData.h"
#include "GAMES/Rulo2/behaviour/CKindState.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/CTaskList.h"
#include "GAMES/Rulo2/behaviour/CTaskParam.h"
#include "GAMES/Rulo2/behaviour/ObjectIds.h"
#include "GAMES/Rulo2/world/CFrameNode.h"
#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/GamePasses.h"
#include "GAMES/Rulo2/world/ObjectPaths.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "tools/make-sample-data/LevelBuilder.h"
#include "tools/make-sample-data/MeshBuilder.h"
#include "tools/make-sample-data/SampleData.h"

namespace sample {

namespace {

// How long the bell box's alarm system waits after phoning the police before it rings: long
// enough for the police car to come up the road to the gang's car.
constexpr int32_t kPoliceCallDelay = 5'000;
// The action that phones an object, and the bell box's flag bit for the police called.
constexpr int32_t kVerbPhone = 3, kFlagCalled = 0;
// When the taxi sets off up the road outside the "street" variant (game time), and how long the
// police car called by Haus_C's alarm system waits: until that system rings (its delay).
constexpr int32_t kTaxiComesAfter = 90'000, kPoliceSetsOff = 10'000;

} // namespace

SModel CLevel::MakeCar(const char* name, const SLook& paint, const SLook* roofSign, CNode* folder, bool van)
{
    // As the getaway car: the car code moves wheels, chassis and body by these frame names; the
    // car faces +z. It is 0.3 wide and 0.9 long: by the kerb of the 1.0 wide road it leaves the
    // lane in the road's middle to the traffic.
    auto* root = new CRootNode();
    root->SetName(name);
    auto frame = [&](const char* frameName, const CVector& at, const CMeshBuilder& b, const char* mesh) {
        auto* f = new CFrameNode(frameName);
        f->translation = at;
        f->scaling = CVector(1, 1, 1);
        f->localMatrix = MatrixTranslation(at);
        f->AddChild(b.BuildMesh(mesh));
        root->AddChild(f);
        return f;
    };
    CMeshBuilder chassis;
    chassis.Box(chassis.Material(paint), CVector(-0.15f, 0.05f, -0.45f), CVector(0.15f, 0.18f, 0.45f));
    std::vector<CFrameNode*> frames = {frame("ch", CVector(0, 0, 0), chassis, "Chassis")};
    CMeshBuilder body;
    const int glass = body.Material(Look("glass", 1.0f));
    if (van) {
        // The load box over the rear wheels, higher than the cab, and the cab's windscreen.
        body.Box(body.Material(paint), CVector(-0.15f, 0.18f, -0.45f), CVector(0.15f, 0.42f, 0.1f));
        body.Box(body.Material(paint), CVector(-0.14f, 0.18f, 0.1f), CVector(0.14f, 0.32f, 0.3f));
        body.Box(glass, CVector(-0.13f, 0.22f, 0.3f), CVector(0.13f, 0.31f, 0.32f));
    } else {
        body.Box(body.Material(paint), CVector(-0.13f, 0.18f, -0.22f), CVector(0.13f, 0.3f, 0.2f));
        body.Box(glass, CVector(-0.12f, 0.19f, 0.2f), CVector(0.12f, 0.29f, 0.22f));
        body.Box(glass, CVector(-0.12f, 0.19f, -0.24f), CVector(0.12f, 0.29f, -0.22f));
    }
    body.Box(body.Material(Plain(1.0f, 0.95f, 0.7f, 0.9f)), CVector(-0.12f, 0.1f, 0.45f),
             CVector(0.12f, 0.14f, 0.46f));
    // The taxi's sign and the police car's lamp on the roof.
    if (roofSign)
        body.Box(body.Material(*roofSign), CVector(-0.05f, 0.3f, -0.03f), CVector(0.05f, 0.35f, 0.03f));
    frames.push_back(frame("car", CVector(0, 0, 0), body, "Body"));
    CMeshBuilder tyre;
    tyre.Box(tyre.Material(Plain(0.05f, 0.05f, 0.05f)), CVector(-0.02f, -0.06f, -0.07f),
             CVector(0.02f, 0.06f, 0.07f));
    for (const auto& [wheel, x, z] : {std::tuple{"vrl", -0.13f, 0.28f}, std::tuple{"vrr", 0.13f, 0.28f},
                                      std::tuple{"hrl", -0.13f, -0.28f}, std::tuple{"hrr", 0.13f, -0.28f}})
        frames.push_back(frame(wheel, CVector(x, 0.06f, z), tyre, "Tyre"));
    root->Prepare();
    const CVector centre = root->originalCentre;
    for (CFrameNode* f : frames) {
        f->translation = f->translation - centre;
        f->localMatrix = MatrixTranslation(f->translation);
    }
    root->Prepare();
    const SModel car = AddModel(name, root, centre, folder);
    // Passengers get in on either side.
    AddAttackPoints(car, {CVector(-0.3f, 0, 0), CVector(0.3f, 0, 0)});
    return car;
}

void CLevel::BuildTraffic()
{
    CNode* folder = ModelFolder("Verkehr");
    CNode* objects = ObjectsTree->AddChild(new CNode("Verkehr"));
    // The taxis' orange: the editor's bright light turns a yellow taxi into its terrain's yellow.
    const SLook yellow = Plain(0.95f, 0.25f, 0.05f, 0.1f), sign = Plain(1.0f, 1.0f, 0.8f, 0.9f);
    const SLook blue = Plain(0.1f, 0.2f, 0.6f, 0.1f), lamp = Plain(0.3f, 0.5f, 1.0f, 0.9f);

    // A car kind with its car state; the traffic drives whether the camera sees it or not.
    auto defineCar = [&](const char* name, const SModel& model, const char* task, const float(&values)[5]) {
        Define(name, objects, {{"STAND", model}});
        CObjectLogic* logic = GiveLogic(defs[name], KIND_CAR, task);
        // Transport space, top speed, acceleration, value, driving.
        SetValues(logic->ownKindData.get(), values);
        logic->ownKindData->processAlways = 1;
        logic->ownConditions = std::make_unique<CCarState>();
        return logic;
    };
    const float fast[5] = {2.0f, 1.5f, 0.8f, 2000.0f, 4.0f};
    const SModel police = MakeCar("Polizeiauto", blue, &lamp, folder);
    const SModel taxi = MakeCar("Taxi", yellow, &sign, folder);
    const SModel van = MakeCar("Lieferwagen", Plain(0.25f, 0.45f, 0.3f, 0.1f), nullptr, folder);

    // The taxi stand on the east pavement at the street's far end: the one destination the
    // taxi offers, where it stops on the road beside the stand.
    const CVector standAt(0.8f, 0.02f, 2.9f), standTaxiAt(0.0f, 0.0f, 2.6f);
    {
        CMeshBuilder b;
        b.Box(b.Material(Plain(0.25f, 0.27f, 0.3f)), CVector(-0.01f, 0, -0.01f), CVector(0.01f, 0.5f, 0.01f));
        b.Box(b.Material(yellow), CVector(-0.08f, 0.5f, -0.01f), CVector(0.08f, 0.58f, 0.01f));
        Define("Taxistand", objects, {{"STAND", AddModel("Taxischild", b, folder)}});
        CObjectLogic* logic = GiveLogic(defs["Taxistand"], KIND_FIXED, "Map Area");
        logic->ownKindData->processAlways = 1;
        logic->ownKindData->clickable = 0;
        CTaskItem* area = logic->ownTaskList->tasks.front().get();
        SetPosition(area, 0, standAt);
        SetRadius(area, 1, 0.6f);
        SetPosition(area, 2, standTaxiAt);
        static_cast<CTextParam*>(area->parameters[3].get())->text = "CAB_01";
        // Registered once, the stand then stands still (a list that ends starts over).
        AddItem(*logic->ownTaskList, "DoNothing");
    }
    traffic.push_back(PlaceObject(street_, "Taxistand", defs["Taxistand"], standAt));

    // The taxi comes up the road from behind the camera and, unless hailed, drives on to the
    // street's end, braking there. In the "street" variant it sets off at once; elsewhere it first
    // waits behind the camera, so that the gang's first minute on the street is undisturbed.
    CTaskList& taxiTasks = *defineCar("Taxi", taxi, c_.street ? "Car Target" : "Wait", fast)->ownTaskList;
    if (!c_.street)
        SetNumber(taxiTasks.tasks.front().get(), 0, kTaxiComesAfter);
    CTaskItem* ride = c_.street ? taxiTasks.tasks.front().get() : AddItem(taxiTasks, "Car Target");
    SetPosition(ride, 0, CVector(0.0f, 0.0f, 3.3f));
    SetNumber(ride, 1, 3);
    // At the end of its ride the taxi waits where it stopped.
    AddItem(taxiTasks, "DoNothing");
    // Until then it waits by the east kerb, out of the lane: the police car behind it, phoned by
    // an alarm, drives past it instead of stopping behind it for good.
    // On the road round the block it pulls out from the east kerb, its nose turned out to the lane.
    const bool inLane = c_.street && !c_.ring;
    traffic.push_back(
        PlaceObject(street_, "Taxi", defs["Taxi"], CVector(inLane ? 0.0f : -kCarAt.x, 0.0f, -1.6f)));
    if (c_.ring)
        traffic.back()->angle = -0.05f;

    // A second taxi waits by the west kerb at the road's near end, behind the camera and clear of
    // where the gang's car stops for the jeweller's: the hero may get in and out. The cars parked
    // by the kerb stand as the gang's car does, clear of the lane, so that the traffic passes them.
    defineCar("Taxi_wartend", taxi, "Taxi", fast);
    traffic.push_back(
        PlaceObject(street_, "Taxi_wartend", defs["Taxi_wartend"], CVector(kCarAt.x, 0.0f, -3.5f)));

    // The van stands by the west kerb behind the hero: a car of the town that does nothing.
    const float slow[5] = {4.0f, 1.0f, 0.6f, 800.0f, 4.0f};
    defineCar("Lieferwagen", van, "Dynamic Car", slow);
    CWorldObject* parked =
        PlaceObject(street_, "Lieferwagen", defs["Lieferwagen"], CVector(kCarAt.x, 0.0f, -1.4f));
    parked->angle = 3.1415927f;
    traffic.push_back(parked);

    if (c_.street) {
        // The police car comes up the road behind the taxi (the road has one lane) to the
        // burglary's target, the manhole where the gang's car stops.
        defineCar("Polizeiauto", police, "Polizeiauto", fast);
        CWorldObject* patrol =
            PlaceObject(street_, "Polizeiauto", defs["Polizeiauto"], CVector(0.0f, 0.0f, -2.6f));
        SetObject(AddItem(OwnTaskList(patrol), "Polizeiauto"), 0, FindWorldObject(street_, "Einbruch"));
        traffic.push_back(patrol);
        return;
    }

    // The police car waits at the road's near end until an alarm system phones it; then it
    // drives up to the gang's car (should the gang drive off, catching it on the road raises the
    // alarm).
    defineCar("Polizeiauto", police, "DoNothing", fast);
    CWorldObject* patrol =
        PlaceObject(street_, "Polizeiauto", defs["Polizeiauto"], CVector(0.0f, 0.0f, -2.6f));
    traffic.push_back(patrol);
    CTaskList& waiting = OwnTaskList(patrol);
    AddItem(waiting, "DoNothing");
    CTaskList& called = OnAction(waiting, kVerbPhone);
    // It sets off with its siren on.
    auto siren = [&] {
        CTaskItem* sound = AddItem(called, "PlaySound");
        static_cast<CTextParam*>(sound->parameters[0].get())->text = "POLICE_SIREN";
        SetRadius(sound, 1, 0.8f);
        SetNumber(sound, 2, 1);
    };
    if (c_.police) {
        siren();
        SetObject(AddItem(called, "Polizeiauto"), 0, FindWorldObject(street_, "Fluchtwagen"));
        CallThePolice(objects, folder, patrol);
        return;
    }
    // Haus_C's own alarm system phones it as a sensor fires; it sets off when the alarm rings, so
    // that a gang that trips a sensor keeps its few seconds.
    SetNumber(AddItem(called, "Wait"), 0, kPoliceSetsOff);
    siren();
    SetObject(AddItem(called, "Polizeiauto"), 0, FindWorldObject(street_, "Fluchtwagen"));
    PhoneThePolice(*OwnLogic(FindWorldObject(targetInside, "Alarmanlage"))->ownTaskList, patrol);
}

void CLevel::PhoneThePolice(CTaskList& alarmSystem, CWorldObject* patrol)
{
    // Its alarm phones the police once (its flag says it has), then it goes on watching.
    auto call = std::make_unique<CDependency>();
    call->useStates = 1;
    call->AddStateCondition(STATE_ALARM, true);
    call->useFlags = 1;
    call->flagMask = 1u << kFlagCalled;
    call->flagValues = 0;
    SetNumber(AddItem(*call->childList, "SetFlag"), 0, kFlagCalled);
    CActionEntry& phone =
        static_cast<CActionParam*>(AddItem(*call->childList, "GenerateActionCode")->parameters[0].get())
            ->action;
    phone.action = kVerbPhone;
    phone.target = patrol;
    alarmSystem.AddDependency(std::move(call));
}

void CLevel::NumberTraffic()
{
    // After every id the other objects have or take as the world is saved, so that theirs stay as
    // older plans and saved games know them: the traffic is left out of that numbering.
    for (CWorldObject* node : traffic)
        OwnLogic(node)->recorderId = int32_t(kSpecialObjectId);
    std::vector<CWorldObject*> numbered;
    NumberObjectLogic(WorldRoot, &numbered);
    int32_t next = int32_t(numbered.size());
    for (CWorldObject* node : traffic)
        node->objectLogic->recorderId = next++;
}

void CLevel::CallThePolice(CNode* objects, CNode* folder, CWorldObject* patrol)
{
    // The hero waits a step short of the phone box, from where he calls for the plans.
    CWorldObject* hero = FindWorldObject(WorldRoot, "Held");
    hero->position = hero->position + CVector(0, 0, 2.1f);

    // A camera on a post at the pavement's edge by Haus_C's door, looking back down the pavement
    // at the place where the gang gets out of its car.
    {
        CMeshBuilder b;
        b.Box(b.Material(Plain(0.25f, 0.27f, 0.3f)), CVector(-0.01f, 0, -0.01f), CVector(0.01f, 0.5f, 0.01f));
        b.Box(b.Material(Plain(0.85f, 0.85f, 0.8f, 0.2f)), CVector(-0.015f, 0.5f, -0.045f),
              CVector(0.015f, 0.52f, 0.0f));
        b.Box(b.Material(Plain(0.08f, 0.08f, 0.1f)), CVector(-0.008f, 0.504f, -0.05f),
              CVector(0.008f, 0.516f, -0.045f));
        Define("Kameramast", objects, {{"STAND", AddModel("Kameramast", b, folder)}});
        CObjectLogic* logic = GiveLogic(defs["Kameramast"], KIND_FIXED, "Video Sensor");
        SetNumber(logic->ownTaskList->tasks.front().get(), 0, 60); // field of view, degrees
        logic->ownKindData->processAlways = 1;
        auto on = std::make_unique<CFixedState>();
        on->active = 1;
        logic->ownConditions = std::move(on);
    }
    CWorldObject* camera =
        PlaceObject(street_, "Kameramast", defs["Kameramast"], CVector(-0.85f, 0.02f, 1.15f));
    camera->angle = 3.1415927f;

    // The alarm system's bell box on Haus_C's front wall beside the door: it watches the camera;
    // the moment the camera sees someone it phones the police, and a while later it rings.
    CWorldObject* bell = PlaceObject(FindWorldObject(WorldRoot, "Haus_C\\Stockwerk_1\\aussen"), "Alarmglocke",
                                     defs["Alarmanlage"], CVector(-1.145f, 0.45f, 1.1f));
    CTaskList& watch = OwnTaskList(bell);
    CTaskItem* system = AddItem(watch, "Alarmanlage");
    SetNumber(system, 0, 0);
    SetNumber(system, 1, kPoliceCallDelay);
    SetObject(system, 4, camera);
    PhoneThePolice(watch, patrol);
    traffic.push_back(camera);
    traffic.push_back(bell);
}

} // namespace sample
