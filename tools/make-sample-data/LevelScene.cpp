// The street's small scenes away from the burglary. Haus_A's back yard, out of the street's view:
// the caretaker's evening round at the fuse box (which works the yard lamp and the shed by wire),
// his radio, his smoke over the newspaper and the workshop in the shed; the hero's stand-in for the
// second burglary waits there unseen. Nothing here walks or changes its look for long, so what a
// street camera sees stays as it was; the round is heard, not seen.
#include "GAMES/Rulo2/behaviour/CActionEntry.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "tools/make-sample-data/LevelBuilder.h"

namespace sample {

namespace {

// Haus_A's back yard, behind its west wall.
const CVector kYard(-3.05f, 0.0f, -2.4f);
// The radio's flag while its music plays, the fuse box's once the round is done.
constexpr int32_t kFlagPlaying = 0, kFlagChecked = 1;
// The verb a switch sends to a music source: play your track.
constexpr int32_t kVerbSwitch = 15;
constexpr int32_t kMusicTrack = 3;
// The verb of using a thing.
constexpr int32_t kVerbUse = 0;
// How long the caretaker reads before he goes to the fuse box, in ms: his round there is done by
// then.
constexpr int32_t kReading = 1600;
// How long he walks before he stops for a puff, in ms: from .. to.
constexpr int32_t kPuffEvery[2] = {4000, 6000};
constexpr int32_t kNextRound = 60'000;
// The caretaker's word for the hero (he was at home all evening) halves the police's record of him.
constexpr int32_t kAlibiPercent = 50;

} // namespace

void CLevel::BuildScene()
{
    CNode* folder = ModelFolder("Hinterhof");
    CNode* objects = ObjectsTree->AddChild(new CNode("Hinterhof"));
    // A fixed thing of one look whose logic runs wherever the camera is: its round is timed.
    auto fixture = [&](const char* name, const CMeshBuilder& b) {
        Define(name, objects, {{"STAND", AddModel(name, b, folder)}});
        CObjectLogic* logic = GiveLogic(defs[name], KIND_FIXED, "DoNothing");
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
        b.Box(b.Material(Plain(0.85f, 0.85f, 0.8f, 0.2f)), CVector(-0.03f, 0, -0.02f),
              CVector(0.03f, 0.004f, 0.02f));
        fixture("Zeitung", b);
    }
    {
        CMeshBuilder b;
        b.Box(b.Material(Plain(0.15f, 0.15f, 0.15f)), CVector(-0.01f, 0, -0.01f),
              CVector(0.01f, 0.4f, 0.01f));
        b.Box(b.Material(Plain(0.9f, 0.85f, 0.6f, 0.5f)), CVector(-0.03f, 0.4f, -0.03f),
              CVector(0.03f, 0.45f, 0.03f));
        fixture("Hoflampe", b);
    }

    // The caretaker in his grey coat: his smoke and the reach for a switch are his figure's own
    // actions. The stand-in wears the hero's clothes.
    const SModel caretaker =
        MakeFigure("Hausmeister", Plain(0.35f, 0.36f, 0.38f), Plain(0.18f, 0.18f, 0.2f), folder);
    Define("Hausmeister", objects, {{"STAND", caretaker}, {"IDLE_SMOKE", caretaker}, {"REACH", caretaker}});
    GiveLogic(defs["Hausmeister"], KIND_CHARACTER_B, "DoNothing");
    Define("Doppelgaenger", objects, {{"STAND", models["Hero"]}});
    GiveLogic(defs["Doppelgaenger"], KIND_CHARACTER_B, "InitFakeHero");

    // The yard's pigeons: every look of a bird's day is the one small model.
    {
        CMeshBuilder b;
        const int grey = b.Material(Plain(0.45f, 0.45f, 0.5f, 0.2f));
        b.Box(grey, CVector(-0.012f, 0.006f, -0.02f), CVector(0.012f, 0.03f, 0.02f));
        b.Box(grey, CVector(-0.008f, 0.02f, 0.02f), CVector(0.008f, 0.036f, 0.034f));
        const SModel pigeon = AddModel("Taube", b, folder);
        std::vector<std::pair<const char*, SModel>> looks;
        for (const char* look : {"STAND", "GETUP", "WALK", "LIFT", "FLY", "LAND", "SIT"})
            looks.emplace_back(look, pigeon);
        Define("Taube", objects, looks);
        GiveLogic(defs["Taube"], KIND_CHARACTER_C, "DoNothing");
    }

    // The yard's paving in two halves, walled all round: who stands in the yard stands on it.
    SModel paving;
    {
        CMeshBuilder b;
        b.Box(b.Material(Look("paving", 0.2f, 0.8f)), CVector(-0.4f, 0, -0.425f),
              CVector(0.35f, 0.006f, 0.425f), 16);
        // Open where the halves meet.
        b.Outline({{-0.4f, 0.006f, -0.425f},
                   {0.35f, 0.006f, -0.425f},
                   {0.35f, 0.006f, 0.425f},
                   {-0.4f, 0.006f, 0.425f}},
                  {0, 1, 1, 2, 3, 0});
        paving = AddModel("Hofpflaster", b, folder);
    }

    CWorldObject* yard = Group(WorldRoot, "Hinterhof");
    // Ground is what leads somewhere: the halves lead into each other. The yard is closed to the
    // street (its gate is locked), so the street's own paths stay as they were.
    CWorldObject* south = Place(yard, "Hofpflaster", paving, kYard + CVector(0, 0, -0.425f));
    CWorldObject* north = Place(yard, "Hofpflaster", paving, kYard + CVector(0, 0, 0.425f));
    north->angle = 3.1415927f;
    south->AddConnection(north, false);
    north->AddConnection(south, false);
    CWorldObject* radio = PlaceObject(yard, "Radio", defs["Radio"], kYard + CVector(0.1f, 0, -0.3f));
    CWorldObject* fuses =
        PlaceObject(yard, "Sicherungskasten", defs["Sicherungskasten"], kYard + CVector(0.2f, 0, 0.3f));
    CWorldObject* shed = PlaceObject(yard, "Schuppen", defs["Schuppen"], kYard + CVector(-0.2f, 0, -0.6f));
    CWorldObject* lamp = PlaceObject(yard, "Hoflampe", defs["Hoflampe"], kYard + CVector(0.0f, 0, 0.55f));
    CWorldObject* paper = PlaceObject(yard, "Zeitung", defs["Zeitung"], kYard + CVector(-0.25f, 0, 0.2f));
    CWorldObject* man =
        PlaceObject(yard, "Hausmeister", defs["Hausmeister"], kYard + CVector(-0.1f, 0, 0.1f));
    // Hidden until the second burglary, in which he plays the hero.
    PlaceObject(yard, "Doppelgaenger", defs["Doppelgaenger"], kYard + CVector(-0.35f, 0, -0.2f));

    // Two pigeons peck at the crumbs under the bench and fly off when one of the gang comes near;
    // a third flies between the shed's roof, the lamp and the yard's wall.
    for (const CVector& at : {CVector(-0.3f, 0, 0.35f), CVector(-0.15f, 0, 0.45f)}) {
        CWorldObject* pigeon = PlaceObject(yard, "Taube", defs["Taube"], kYard + at);
        CTaskItem* eat = AddItem(OwnTaskList(pigeon), "BirdEating");
        SetPosition(eat, 0, kYard + at);
        SetRadius(eat, 1, 0.3f);
    }
    {
        const CVector spots[] = {shed->position + CVector(0, 0.45f, 0), lamp->position + CVector(0, 0.45f, 0),
                                 kYard + CVector(0.3f, 0.5f, -0.1f)};
        CWorldObject* pigeon = PlaceObject(yard, "Taube", defs["Taube"], spots[0]);
        CTaskItem* fly = AddItem(OwnTaskList(pigeon), "BirdFlying");
        for (size_t i = 0; i < std::size(spots); ++i)
            SetPosition(fly, i, spots[i]);
    }

    // Someone works in the shed: heard by whoever comes near it.
    {
        CTaskItem* work = AddItem(OwnTaskList(shed), "Environment Sound");
        SetRadius(work, 0, 0.8f);
        static_cast<CTextParam*>(work->parameters[1].get())->text = "HAMMERING";
        SetRadius(work, 2, 0.5f);
    }

    // The caretaker lights a cigarette and takes the newspaper off the bench to read; he puts it
    // back, gives the hero his word (he was at home all evening), walks to the fuse box and uses it.
    {
        CTaskList& list = OwnTaskList(man);
        static_cast<CTextParam*>(AddItem(list, "PlayAction")->parameters[0].get())->text = "IDLE_SMOKE";
        SetObject(AddItem(list, "Hide"), 0, paper);
        SetNumber(AddItem(list, "Wait"), 0, kReading);
        SetObject(AddItem(list, "Show"), 0, paper);
        SetNumber(AddItem(list, "Reduce Crimerate"), 0, kAlibiPercent);
        // He walks over to the box, stopping for a puff now and then.
        CTaskItem* walk = AddItem(list, "Action Walk");
        SetPosition(walk, 0, kYard + CVector(0.05f, 0.006f, 0.3f));
        static_cast<CTextParam*>(walk->parameters[1].get())->text = "IDLE_SMOKE";
        SetNumber(walk, 4, kPuffEvery[0]);
        SetNumber(walk, 5, kPuffEvery[1]);
        CActionEntry& use =
            static_cast<CActionParam*>(AddItem(list, "GenerateActionCode")->parameters[0].get())->action;
        use.action = kVerbUse;
        use.target = fuses;
    }

    // The radio clicks on and plays its track to whoever comes within a unit of it.
    {
        CTaskList& list = OwnTaskList(radio);
        CTaskItem* click = AddItem(list, "PlaySound");
        static_cast<CTextParam*>(click->parameters[0].get())->text = "RADIO_ON";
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
        // Till his next round.
        SetNumber(AddItem(list, "Wait"), 0, kNextRound);
        // Whoever uses the box reaches up to its switches.
        static_cast<CTextParam*>(AddItem(OnAction(list, kVerbUse), "PlayActionSender")->parameters[0].get())
            ->text = "REACH";
    }
}

} // namespace sample
