// The street's small scenes away from the burglary. Haus_A's back yard, out of the street's view:
// the caretaker's evening round at the fuse box (which works the yard lamp and the shed by wire),
// his radio and his smoke. Nothing here moves or changes its look, so what a street camera sees
// stays as it was; the round is heard, not seen.
#include "GAMES/Rulo2/behaviour/CActionEntry.h"
#include "tools/make-sample-data/Level.h"

namespace sample {

namespace {

// Haus_A's back yard, behind its west wall.
const CVector kYard(-3.05f, 0.0f, -2.4f);
// The radio's flag while its music plays, the fuse box's once the round is done.
constexpr int32_t kFlagPlaying = 0, kFlagChecked = 1;
// The verb a switch sends to a music source: play your track.
constexpr int32_t kVerbSwitch = 15;
constexpr int32_t kMusicTrack = 3;

} // namespace

void CLevel::BuildScene()
{
    CNode* folder = ModelFolder("Hinterhof");
    CNode* objects = g_ObjectsTree->AddChild(new CNode("Hinterhof"));
    // A fixed thing of one look whose logic runs wherever the camera is: its round is timed.
    auto fixture = [&](const char* name, const CMeshBuilder& b) {
        Define(name, objects, {{"STAND", AddModel(name, b, folder)}});
        CObjectLogic* logic = GiveLogic(defs_[name], KIND_FIXED, "DoNothing");
        logic->ownKindData->processWhenVisible = 0;
        logic->ownKindData->processAlways = 1;
    };
    {
        CMeshBuilder b;
        b.Box(b.Material(Plain(0.3f, 0.22f, 0.14f)), CVector(-0.05f, 0, -0.03f),
              CVector(0.05f, 0.06f, 0.03f));
        b.Box(b.Material(Plain(0.8f, 0.75f, 0.6f, 0.3f)), CVector(-0.04f, 0.02f, 0.03f),
              CVector(0.0f, 0.05f, 0.032f));
        fixture("Radio", b);
    }
    {
        CMeshBuilder b;
        b.Box(b.Material(Plain(0.5f, 0.5f, 0.52f)), CVector(-0.06f, 0.2f, -0.02f),
              CVector(0.06f, 0.36f, 0.02f));
        fixture("Sicherungskasten", b);
    }
    {
        CMeshBuilder b;
        b.Box(b.Material(Look("wood", 1.0f, 0.7f)), CVector(-0.25f, 0, -0.2f), CVector(0.25f, 0.45f, 0.2f));
        fixture("Schuppen", b);
    }
    {
        CMeshBuilder b;
        b.Box(b.Material(Plain(0.15f, 0.15f, 0.15f)), CVector(-0.01f, 0, -0.01f),
              CVector(0.01f, 0.4f, 0.01f));
        b.Box(b.Material(Plain(0.9f, 0.85f, 0.6f, 0.5f)), CVector(-0.03f, 0.4f, -0.03f),
              CVector(0.03f, 0.45f, 0.03f));
        fixture("Hoflampe", b);
    }

    CWorldObject* yard = Group(g_WorldRoot, "Hinterhof");
    CWorldObject* radio = PlaceObject(yard, "Radio", defs_["Radio"], kYard + CVector(0.1f, 0, -0.3f));
    CWorldObject* fuses =
        PlaceObject(yard, "Sicherungskasten", defs_["Sicherungskasten"], kYard + CVector(0.2f, 0, 0.3f));
    CWorldObject* shed = PlaceObject(yard, "Schuppen", defs_["Schuppen"], kYard + CVector(-0.2f, 0, -0.6f));
    CWorldObject* lamp = PlaceObject(yard, "Hoflampe", defs_["Hoflampe"], kYard + CVector(0.0f, 0, 0.55f));

    // The radio clicks on and plays its track to whoever comes within a unit of it.
    {
        CTaskList& list = OwnTaskList(radio);
        CTaskItem* click = AddItem(list, "PlaySound");
        static_cast<CTextParam*>(click->parameters[0].get())->text = "CLICK";
        SetRadius(click, 1, 0.5f);
        SetNumber(click, 2, 1);
        SetNumber(AddItem(list, "SetFlag"), 0, kFlagPlaying);
        CTaskItem* music = AddItem(list, "Music");
        SetNumber(music, 0, kMusicTrack);
        SetRadius(music, 1, 1.0f);
    }

    // The caretaker's round at the fuse box: he unlocks and opens it and tests its alarm contact; a
    // fuse has blown, so he switches the power off, changes the fuse, switches the power on again,
    // closes and locks the box.
    // The box works the yard by wire: the lamp burns while the power is on, the shed's door
    // (locked, shut, its contact quiet, mended) follows the box. Last he switches the radio, which
    // plays its track again, and marks the round done.
    {
        CTaskList& list = OwnTaskList(fuses);
        SetNumber(AddItem(list, "ClearFlag"), 0, kFlagChecked);
        for (const char* step : {"Clear Locked State", "Set Open State", "Set Alarm State",
                                 "Clear Alarm State", "Set Broken State", "Clear Active State"})
            AddItem(list, step);
        SetNumber(AddItem(list, "Wait"), 0, 600);
        for (const char* step :
             {"Clear Broken State", "Set Active State", "Clear Open State", "Set Locked State"})
            AddItem(list, step);
        const struct
        {
            const char* type;
            CWorldObject* target;
            int32_t set; // 1 sets the state, 0 clears it
        } wired[] = {{"SetRemoteActiveState", lamp, 1},
                     {"SetRemoteLockedState", shed, 1},
                     {"SetRemoteOpenState", shed, 0},
                     {"SetRemoteAlarmState", shed, 0},
                     {"SetRemoteBrokenState", shed, 0}};
        for (const auto& w : wired) {
            CTaskItem* wire = AddItem(list, w.type);
            SetNumber(wire, 0, w.set);
            SetObject(wire, 1, w.target);
        }
        CTaskItem* code = AddItem(list, "GenerateActionCode");
        CActionEntry& request = static_cast<CActionParam*>(code->parameters[0].get())->action;
        request.action = kVerbSwitch;
        request.target = radio;
        SetNumber(AddItem(list, "SetFlag"), 0, kFlagChecked);
    }
}

} // namespace sample
