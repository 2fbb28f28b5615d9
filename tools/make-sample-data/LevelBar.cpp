// The bar down the street: a terrace south of Haus_A, on the hero's side of the road (south of
// Haus_B stands the second burglary's shop) and behind the game camera's start, so that the
// street's pictures stay as they were. The barkeeper keeps the places of three tables and three
// spots to dance on; his guests move between them and talk. Ede stands at the counter: he asks the
// hero for a light, and the gang may take him on, when he hands over his last take (a gold watch)
// and keeps the bar's matchbook the hero took from the counter. Fritz by the steps buys loot; the
// dealer beside the counter sells tools, the drill among them, and cars.
#include <algorithm>
#include <cstring>

#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldTreeWalk.h"
#include "tools/make-sample-data/LevelBuilder.h"

namespace sample {

namespace {

// The terrace: from the counter to the west pavement's edge, south of Haus_A's side wall.
constexpr float kBarX0 = -2.6f, kBarX1 = -0.95f, kBarZ0 = -3.75f, kBarZ1 = -2.5f;
constexpr float kBarFloor = 0.02f;
// The verbs: lay a hand on a thing, talk to a person; the request a conversation's answer sends;
// the word a matchbook taken from the counter sends Ede.
constexpr int32_t kBarVerbHand = 0, kBarVerbTalk = 1, kBarVerbAnswered = 7, kBarVerbMatchesTaken = 21;
// Ede's flags: his answer to the gang's offer is on its way; the hero has taken a matchbook.
constexpr int32_t kEdeJoinFlag = 0, kEdeMatchesFlag = 1;
// Ede's conversation entries (0-based, as the dialog tasks count them): who he is, the offer to
// join, and where to sell his watch, which he tells once he is in.
constexpr int32_t kEdeAskLight = 0, kEdeOffer = 1, kEdeWhereToSell = 2;
// The fence's cut of what he buys, percent.
constexpr int32_t kFenceUsury = 40;
// The dealer at the terrace's north end, beside the counter, facing the tables.
const CVector kDealerAt(-2.45f, kBarFloor, -2.62f);

// Where one who talks to a person stands: in front of him, on the ground he stands on.
void BarTalkPoint(const SModel& figure)
{
    const float point[4] = {-figure.centre.x, 0.0f, 0.2f - figure.centre.z, 0.0f};
    SModelPoint at;
    std::memcpy(at.words, point, sizeof point);
    figure.entry->points.push_back(at);
}

} // namespace

void CLevel::BuildBar()
{
    CNode* folder = ModelFolder("Kneipe");
    CNode* objects = ObjectsTree->AddChild(new CNode("Kneipe"));

    // The terrace's boards, walled but on the street side; the counter along its west edge and
    // three small tables, each between its two places.
    SModel floor;
    {
        CMeshBuilder b;
        b.Box(b.Material(Look("wood", 0.2f, 0.8f)), CVector(kBarX0, 0, kBarZ0),
              CVector(kBarX1, kBarFloor, kBarZ1), 16);
        b.Outline({{kBarX1, kBarFloor, kBarZ1},
                   {kBarX0, kBarFloor, kBarZ1},
                   {kBarX0, kBarFloor, kBarZ0},
                   {kBarX1, kBarFloor, kBarZ0}},
                  {0, 1, 1, 2, 2, 3});
        floor = AddModel("Kneipenboden", b, folder);
    }
    SModel counter;
    {
        CMeshBuilder b;
        b.Box(b.Material(Look("wood", 0.3f, 0.5f)), CVector(-0.07f, 0, -0.35f), CVector(0.07f, 0.22f, 0.35f));
        b.Box(b.Material(Plain(0.5f, 0.3f, 0.15f, 0.2f)), CVector(-0.08f, 0.22f, -0.36f),
              CVector(0.08f, 0.235f, 0.36f));
        b.ClosedOutline({{-0.07f, 0, -0.35f}, {0.07f, 0, -0.35f}, {0.07f, 0, 0.35f}, {-0.07f, 0, 0.35f}});
        counter = AddModel("Theke", b, folder);
        counter.entry->antiGround = true;
    }
    SModel table;
    {
        CMeshBuilder b;
        b.Box(b.Material(Look("wood", 0.3f, 0.6f)), CVector(-0.01f, 0, -0.01f), CVector(0.01f, 0.18f, 0.01f));
        b.Box(b.Material(Look("wood", 0.3f, 0.6f)), CVector(-0.05f, 0.18f, -0.05f),
              CVector(0.05f, 0.19f, 0.05f));
        table = AddModel("Stehtisch", b, folder);
    }

    // The bar's matchbooks in a pile on the counter: the hero takes one, the pile stays.
    {
        CMeshBuilder b;
        b.Box(b.Material(Plain(0.75f, 0.1f, 0.1f, 0.3f)), CVector(-0.02f, 0, -0.015f),
              CVector(0.02f, 0.012f, 0.015f));
        const SModel matches = AddModel("Streichhoelzer", b, folder);
        // Taken from in front of the counter, on the terrace's side.
        AddAttackPoints(matches, {CVector(0.22f, -0.235f, 0)});
        Define("Streichhoelzer", objects, {{"STAND", matches}});
        CObjectLogic* logic = GiveLogic(defs["Streichhoelzer"], KIND_ITEM, "DoNothing");
        SetValues(logic->ownKindData.get(), {0.001f});
        matchesTaken = &OnAction(*logic->ownTaskList, kBarVerbHand);
        AddItem(*matchesTaken, "Pick");
    }
    // Ede's last take, which he brings along: a gold watch, worth 500.
    {
        CMeshBuilder b;
        b.Box(b.Material(Plain(0.95f, 0.8f, 0.25f, 0.5f)), CVector(-0.015f, 0, -0.015f),
              CVector(0.015f, 0.006f, 0.015f));
        Define("Taschenuhr", objects, {{"STAND", AddModel("Taschenuhr", b, folder)}});
        CObjectLogic* logic = GiveLogic(defs["Taschenuhr"], KIND_LOOT, "Inventory Object");
        SetValues(logic->ownKindData.get(), {0.002f, 500.0f});
    }

    // The people: barkeeper and guests talk and dance, Ede and the fence wait for the hero.
    const SModel keeper = MakeFigure("Wirt", Plain(0.9f, 0.9f, 0.85f), Plain(0.15f, 0.15f, 0.15f), folder);
    Define("Wirt", objects, {{"STAND", keeper}});
    GiveLogic(defs["Wirt"], KIND_CHARACTER_B, "Bar Server")->ownKindData->clickable = 0;
    const SModel guest = MakeFigure("Gast", Plain(0.3f, 0.45f, 0.3f), Plain(0.25f, 0.22f, 0.2f), folder);
    Define("Gast", objects, {{"STAND", guest}, {"TALK", guest}, {"SMURF", guest}});
    GiveLogic(defs["Gast"], KIND_CHARACTER_C, "Bar Client");

    const SModel ede = MakeFigure("Ede", Plain(0.45f, 0.3f, 0.5f), Plain(0.2f, 0.2f, 0.22f), folder);
    BarTalkPoint(ede);
    Define("Ede", objects, {{"STAND", ede}});
    CObjectLogic* edeLogic = GiveLogic(defs["Ede"], KIND_CHARACTER_A, "DoNothing");
    AddItem(OnAction(*edeLogic->ownTaskList, kBarVerbTalk), "Dialog");
    {
        auto attributes = std::make_unique<CCharacterAState>();
        attributes->age = 41;
        attributes->skillfulness = 0.5f;
        attributes->pickLocks = 0.4f;
        attributes->pickSafes = 0.7f;
        attributes->alarmSystems = 0.3f;
        attributes->weight = 70.0f;
        attributes->fighting = 0.2f;
        attributes->strength = 30.0f;
        attributes->coolness = 0.6f;
        // Asked for a light, the offer to join (its answer sends his yes), and, once he is in,
        // where his watch is sold (off until then).
        const struct
        {
            const char *question, *answer;
            uint8_t active;
            int32_t event;
        } lines[] = {{"DLG_EDE_FRAGE_1", "DLG_EDE_ANTWORT_1", 1, 0},
                     {"DLG_EDE_FRAGE_2", "DLG_EDE_ANTWORT_2", 1, kEdeJoinFlag + 1},
                     {"DLG_EDE_FRAGE_3", "DLG_EDE_ANTWORT_3", 0, 0}};
        for (const auto& line : lines) {
            auto e = std::make_unique<CDialogEntry>();
            e->active = line.active;
            e->question = line.question;
            e->answer = line.answer;
            e->dialogEvent = line.event;
            attributes->entries.push_back(std::move(e));
        }
        edeLogic->ownConditions = std::move(attributes);
    }

    const SModel fence = MakeFigure("Hehler", Plain(0.25f, 0.25f, 0.2f), Plain(0.1f, 0.1f, 0.1f), folder);
    BarTalkPoint(fence);
    Define("Hehler", objects, {{"STAND", fence}});
    CObjectLogic* fenceLogic = GiveLogic(defs["Hehler"], KIND_CHARACTER_B, "DoNothing");
    {
        CTaskItem* sell = AddItem(OnAction(*fenceLogic->ownTaskList, kBarVerbTalk), "Sell");
        SetNumber(sell, 0, 4); // loot only
        SetNumber(sell, 1, kFenceUsury);
        const char* const texts[] = {"FENCE_NOTHING", "FENCE_WORTHLESS", "FENCE_BOUGHT"};
        for (size_t i = 0; i < 3; ++i)
            static_cast<CTextParam*>(sell->parameters[2 + i].get())->text = texts[i];
    }

    // The places, in world coordinates. Barkeeper first in the tree: his places exist before the
    // guests look for one.
    CWorldObject* bar = Group(WorldRoot, "Kneipe");
    CWorldObject* boards = Place(bar, "Kneipenboden", floor, CVector(0, 0, 0));
    boards->AddConnection(pavements[0], false);
    pavements[0]->AddConnection(boards, false);
    Place(bar, "Theke", counter, CVector(-2.35f, kBarFloor, -3.15f));
    const CVector seats[6] = {{-1.3f, kBarFloor, -3.55f},  {-1.6f, kBarFloor, -3.55f},
                              {-1.45f, kBarFloor, -2.75f}, {-1.75f, kBarFloor, -2.75f},
                              {-1.85f, kBarFloor, -3.65f}, {-2.15f, kBarFloor, -3.65f}};
    for (int t = 0; t < 3; ++t)
        Place(bar, "Stehtisch", table, (seats[2 * t] + seats[2 * t + 1]) * 0.5f);
    const CVector shakes[3] = {
        {-1.85f, kBarFloor, -3.1f}, {-1.5f, kBarFloor, -3.1f}, {-1.2f, kBarFloor, -3.3f}};
    CWorldObject* keeperNode = PlaceObject(bar, "Wirt", defs["Wirt"], CVector(-2.5f, kBarFloor, -3.15f));
    keeperNode->angle = 1.5707964f;
    {
        CTaskItem* server = AddItem(OwnTaskList(keeperNode), "Bar Server");
        for (size_t i = 0; i < 6; ++i)
            SetPosition(server, i, seats[i]);
        for (size_t i = 0; i < 3; ++i)
            SetPosition(server, 6 + i, shakes[i]);
    }
    for (const CVector& at : {CVector(-1.2f, kBarFloor, -3.2f), CVector(-1.7f, kBarFloor, -3.2f),
                              CVector(-1.5f, kBarFloor, -2.9f)}) {
        CWorldObject* g = PlaceObject(bar, "Gast", defs["Gast"], at);
        SetObject(AddItem(OwnTaskList(g), "Bar Client"), 0, keeperNode);
    }
    PlaceObject(bar, "Streichhoelzer", defs["Streichhoelzer"], CVector(-2.3f, kBarFloor + 0.235f, -2.9f));
    CWorldObject* edeNode = PlaceObject(bar, "Ede", defs["Ede"], CVector(-2.1f, kBarFloor, -3.3f));
    edeNode->angle = 1.5707964f;
    // A matchbook taken from the counter tells Ede so: he marks that the hero has a light for him.
    {
        CActionEntry& told =
            static_cast<CActionParam*>(AddItem(*matchesTaken, "GenerateActionCode")->parameters[0].get())
                ->action;
        told.action = kBarVerbMatchesTaken;
        told.target = edeNode;
        SetNumber(AddItem(OnAction(*OwnLogic(edeNode)->ownTaskList, kBarVerbMatchesTaken), "SetFlag"), 0,
                  kEdeMatchesFlag);
    }
    // His yes (his own list, which names him as the speaker): he joins the gang, hands over the watch, keeps
    // the matchbook for his cigarette when the hero took one (else he asks for a light), and from now on
    // tells where the watch is sold instead of being asked again.
    for (const bool matches : {true, false}) {
        auto yes = std::make_unique<CDependency>();
        yes->useAction = 1;
        yes->action.action = kBarVerbAnswered;
        yes->useFlags = 1;
        yes->flagMask = 1u << kEdeJoinFlag | 1u << kEdeMatchesFlag;
        yes->flagValues = 1u << kEdeJoinFlag | (matches ? 1u << kEdeMatchesFlag : 0u);
        CTaskList& join = *yes->childList;
        AddItem(join, "AddToKnownPeople");
        static_cast<CInvItemParam*>(AddItem(join, "AddInventoryItem")->parameters[0].get())
            ->Set(defs["Taschenuhr"].definition);
        if (matches)
            static_cast<CInvItemParam*>(AddItem(join, "RemoveInventoryItem")->parameters[0].get())
                ->Set(defs["Streichhoelzer"].definition);
        CTaskItem* say = AddItem(join, "Say");
        SetObject(say, 0, edeNode);
        static_cast<CTextParam*>(say->parameters[1].get())->text =
            matches ? "EDE_JOINED" : "EDE_JOINED_NO_LIGHT";
        SetNumber(AddItem(join, "Deactivate Dialog"), 0, kEdeOffer);
        SetNumber(AddItem(join, "Deactivate Dialog"), 0, kEdeAskLight);
        SetNumber(AddItem(join, "Activate Dialog"), 0, kEdeWhereToSell);
        OwnLogic(edeNode)->ownTaskList->AddDependency(std::move(yes));
    }
    CWorldObject* fenceNode = PlaceObject(bar, "Hehler", defs["Hehler"], CVector(-1.1f, kBarFloor, -2.6f));
    fenceNode->angle = 1.5707964f;

    // Plans, saved games and the known people name characters by recorder id: Ede gets the next
    // free one, after every id the street's objects have.
    int32_t last = 0;
    WalkWorldTree(WorldRoot, [&](CWorldObject* node) {
        if (node->objectLogic && node->objectLogic->ownDefinition)
            last = std::max(last, node->objectLogic->recorderId);
    });
    OwnLogic(edeNode)->recorderId = last + 1;

    // Numbered as the world is saved, after every object above: their ids stay as they were.
    if (!dealer_) {
        MakeDealer();
        dealer_ = PlaceObject(bar, "Haendler", defs["Haendler"], kDealerAt);
        dealer_->angle = 1.5707964f;
    }
}

void CLevel::StockTheDealer()
{
    CTaskItem* tools =
        AddItem(OnAction(*defs["Haendler"].definition->objectLogic->ownTaskList, kBarVerbHand), "Buy");
    SetNumber(tools, 0, 1);
    SetNumber(tools, 1, 0);
    SetNumber(tools, 2, 3);
    const char* const texts[] = {"TRADE_NOTHING", "TRADE_TOO_EXPENSIVE", "TRADE_TOOL_BOUGHT"};
    for (size_t i = 0; i < 3; ++i)
        static_cast<CTextParam*>(tools->parameters[3 + i].get())->text = texts[i];

    // What he sells stands below him, where his Buy looks for it, at his feet and hidden from the
    // start: a hand laid on it would take for nothing what he sells.
    CWorldObject* drill =
        PlaceObject(dealer_, "Bohrer", defs["Bohrer"], dealer_->position - defs["Haendler"].centre);
    // Its own logic, so that it is numbered with the dealer, before the traffic.
    OwnLogic(drill);
    auto hide = std::make_unique<CTaskItem>(0, TaskTypeByName("Hide"));
    hide->SyncParameters(nullptr);
    SetObject(hide.get(), 0, drill);
    OwnLogic(dealer_)->ownTaskList->InsertTaskAfter(std::move(hide), nullptr);
}

} // namespace sample
