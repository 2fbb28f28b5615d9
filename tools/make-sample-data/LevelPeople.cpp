// The people and the security of the sample street beside the burglary itself: Haus_C's alarm
// system with its camera, light barrier and microphone, and Haus_D's door that its owner unlocks.
#include <memory>

#include "GAMES/Rulo2/behaviour/CKindData.h"
#include "GAMES/Rulo2/behaviour/CKindState.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/ObjectPaths.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "tools/make-sample-data/LevelBuilder.h"

namespace sample {

namespace {

// Haus_C stands on the west side (turned a quarter): its front wall's inside face runs along
// x = -1.19, its side wall by the stairs along z = 0.44; the stairs climb from x = -1.85 to the back.
constexpr float kFrontInside = -1.19f;
// How long the alarm system waits between a sensor's alarm and calling the alarm, so that a gang
// that trips it still has a few seconds.
constexpr int32_t kAlarmDelay = 10'000;
// The microphone hears only a break-in's noise, not footsteps.
constexpr int32_t kMicrophoneSensitivity = 30;
// The camera's field of view in degrees.
constexpr int32_t kCameraView = 60;
// When Haus_D's owner, home late, unlocks his front door (game time).
constexpr int32_t kUnlockAt = 5'000;

// A device's fixed state: switched on, and (for the alarm system) armed.
std::unique_ptr<CFixedState> Switched(bool armed)
{
    auto state = std::make_unique<CFixedState>();
    state->active = 1;
    state->locked = armed ? 1 : 0;
    return state;
}

} // namespace

void CLevel::MakeAlarmObjects()
{
    CNode* folder = ModelFolder("Alarm");
    CNode* objects = ObjectsTree->AddChild(new CNode("Alarm"));
    const SLook casing = Plain(0.85f, 0.85f, 0.8f, 0.2f), black = Plain(0.08f, 0.08f, 0.1f);

    // The panel by the front door: a white box on the wall whose lamp turns red when it calls
    // the alarm. It hangs on a wall facing +x.
    auto panel = [&](const char* name, const SLook& lamp) {
        CMeshBuilder b;
        b.Box(b.Material(casing), CVector(-0.005f, 0, -0.03f), CVector(0.005f, 0.08f, 0.03f));
        b.Box(b.Material(lamp), CVector(0.005f, 0.055f, -0.01f), CVector(0.008f, 0.07f, 0.01f));
        return AddModel(name, b, folder);
    };
    Define("Alarmanlage", objects,
           {{"STAND", panel("Alarmzentrale", Plain(0.1f, 0.5f, 0.1f, 0.6f))},
            {"ACTIVE", panel("Alarmzentrale_an", Plain(1.0f, 0.1f, 0.05f, 1.0f))}});
    CObjectLogic* logic = GiveLogic(defs["Alarmanlage"], KIND_FIXED, "Alarmanlage");
    // The system watches the house whether or not anyone looks at it.
    logic->ownKindData->processAlways = 1;
    logic->ownConditions = Switched(true);

    // The camera on the side wall (facing +z), looking into the room; the microphone, a small
    // grille on the upper landing's wall.
    {
        CMeshBuilder b;
        b.Box(b.Material(casing), CVector(-0.015f, 0, -0.005f), CVector(0.015f, 0.02f, 0.04f));
        b.Box(b.Material(black), CVector(-0.008f, 0.004f, 0.04f), CVector(0.008f, 0.016f, 0.045f));
        Define("Videosensor", objects, {{"STAND", AddModel("Kamera", b, folder)}});
        CObjectLogic* camera = GiveLogic(defs["Videosensor"], KIND_FIXED, "Video Sensor");
        SetNumber(camera->ownTaskList->tasks.front().get(), 0, kCameraView);
        camera->ownKindData->processAlways = 1;
        camera->ownConditions = Switched(false);
    }
    {
        CMeshBuilder b;
        b.Box(b.Material(black), CVector(-0.015f, 0, -0.002f), CVector(0.015f, 0.03f, 0.004f));
        Define("Schallsensor", objects, {{"STAND", AddModel("Mikrofon", b, folder)}});
        CObjectLogic* microphone = GiveLogic(defs["Schallsensor"], KIND_FIXED, "Sound Sensor");
        SetNumber(microphone->ownTaskList->tasks.front().get(), 0, kMicrophoneSensitivity);
        microphone->ownKindData->processAlways = 1;
        microphone->ownConditions = Switched(false);
    }

    // The light barrier: two posts a stair's width apart along z with a red beam between them
    // while it is on. Its bounds are the box a character's step crosses.
    auto barrier = [&](const char* name, bool on) {
        CMeshBuilder b;
        const int post = b.Material(casing);
        b.Box(post, CVector(-0.01f, 0, -0.15f), CVector(0.01f, 0.16f, -0.13f));
        b.Box(post, CVector(-0.01f, 0, 0.13f), CVector(0.01f, 0.16f, 0.15f));
        b.Box(b.Material(on ? Plain(1.0f, 0.1f, 0.05f, 1.0f) : black), CVector(-0.002f, 0.1f, -0.13f),
              CVector(0.002f, 0.104f, 0.13f));
        return AddModel(name, b, folder);
    };
    Define("Lichtschranke", objects,
           {{"ON", barrier("Lichtschranke_an", true)}, {"OFF", barrier("Lichtschranke_aus", false)}});
    CObjectLogic* beam = GiveLogic(defs["Lichtschranke"], KIND_FIXED, "Lichtschranke");
    beam->ownKindData->processAlways = 1;
    beam->ownConditions = Switched(false);
}

void CLevel::BuildAlarmSystem(CWorldObject* safe)
{
    CWorldObject* house = static_cast<CWorldObject*>(targetInside->parent->parent);
    CWorldObject* upstairs = FindWorldObject(house, "Stockwerk_2\\innen");
    // Inside beside the front door, at hand height.
    CWorldObject* panel = PlaceObject(targetInside, "Alarmanlage", defs["Alarmanlage"],
                                      CVector(kFrontInside - 0.01f, 0.3f, 1.65f));
    // High on the side wall by the stairs, away from the way from the door to the safe: it sees who
    // goes upstairs.
    CWorldObject* camera =
        PlaceObject(targetInside, "Videosensor", defs["Videosensor"], CVector(-1.65f, 0.6f, 0.445f));
    // Across the foot of the stairs.
    CWorldObject* barrier =
        PlaceObject(targetInside, "Lichtschranke", defs["Lichtschranke"], CVector(-1.82f, kSlab, 0.61f));
    // On the landing's side wall upstairs, where the bedroom is.
    CWorldObject* microphone = PlaceObject(upstairs ? upstairs : targetInside, "Schallsensor",
                                           defs["Schallsensor"], CVector(-2.15f, kStorey + 0.4f, 0.445f));

    // Mode "Crack": a broken window, or any of the watched things in alarm (the safe, which the
    // window's contact puts into alarm, and the three sensors), calls the alarm after the delay.
    CTaskItem* system = AddItem(OwnTaskList(panel), "Alarmanlage");
    SetNumber(system, 0, 0);
    SetNumber(system, 1, kAlarmDelay);
    CWorldObject* watched[] = {targetWindow, safe, camera, barrier, microphone};
    for (size_t i = 0; i < std::size(watched); ++i)
        SetObject(system, 4 + i, watched[i]);
}

void CLevel::UnlockLater(CWorldObject* door)
{
    door->reference = defs["Door_Locked_Right"].definition;
    CObjectLogic* logic = OwnLogic(door);
    // Watched whether seen or not: the key turns also while the camera looks elsewhere.
    logic->ownKindData->processAlways = 1;
    // The door's own task hands over to the unlocking, which takes a second, and then takes over
    // again, so that the door opens as every door does.
    AddItem(*logic->ownTaskList, "Aufsperren", kUnlockAt);
    AddItem(*logic->ownTaskList, "Door", kUnlockAt + 2'000);
}

} // namespace sample
