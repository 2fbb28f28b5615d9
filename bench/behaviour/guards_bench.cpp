// Guards standing watch (40, 400 and 4,000: the argument) and ten alarm systems
// guarding five doors each, ticked in the burglary phase inside a house with
// walls, beside the same town whose guards do not look or listen (perception
// off), in one run. Every guard shares the house with all the others, so a
// sight test that cost more with every guard would show as a growing
// "us_per_guard_tick".
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "GAMES/Rulo2/app/GameClock.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/CTaskList.h"
#include "GAMES/Rulo2/behaviour/CTaskParam.h"
#include "GAMES/Rulo2/behaviour/Feedback.h"
#include "GAMES/Rulo2/behaviour/TaskTypeTable.h"
#include "GAMES/Rulo2/behaviour/WatchLists.h"
#include "GAMES/Rulo2/interface/HudState.h"
#include "GAMES/Rulo2/interface/InterfaceGlobals.h"
#include "GAMES/Rulo2/navigation/NavigationGlobals.h"
#include "GAMES/Rulo2/navigation/PathFinder.h"
#include "GAMES/Rulo2/navigation/Perception.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"

namespace {

// Each system's task takes its five doors in object parameters 4 to 8.
constexpr int kSystems = 10;
constexpr int kDoorsPerSystem = 5;
constexpr int kWalls = 30;

// One town, built untimed before each iteration and destroyed untimed after it; it also fills
// global lists that its destructor empties.
struct Town
{
    // Owns the whole tree; the destructor deletes the children, and the root goes with the
    // unique_ptr.
    std::unique_ptr<CWorldObject> root = std::make_unique<CWorldObject>("root");
    CWorldObject* ground = nullptr;
    // Only guards and systems are ticked; the members are only initialised and entered into
    // GangMemberList.
    std::vector<CWorldObject*> guards, systems, members;
    // One definition per door, owned here, so each door's reference stays valid as long as the
    // town does.
    std::vector<std::unique_ptr<CObjectNode>> definitions;

    CWorldObject* Add(CWorldObject* parent, const char* name, int32_t kind)
    {
        auto* o = new CWorldObject(name);
        o->objectKind = kind;
        parent->AddChild(o);
        return o;
    }
    // The object kind is always KIND_OBJECT; `kind` only chooses the kind data of its new logic,
    // which starts with an empty task list.
    CWorldObject* Logic(CWorldObject* parent, const char* name, int32_t kind, const CVector& at)
    {
        CWorldObject* o = Add(parent, name, CWorldObject::KIND_OBJECT);
        o->position = at;
        o->objectLogic = new CObjectLogic;
        o->objectLogic->ownKindData = CKindData::Create(kind);
        o->objectLogic->ownTaskList = std::make_unique<CTaskList>();
        return o;
    }
    // Appends a task of `type` with one parameter per entry of its type row; a type with no row
    // gets no parameters.
    static CTaskItem& Item(CWorldObject* o, int32_t type)
    {
        o->objectLogic->ownTaskList->AddTask(std::make_unique<CTaskItem>(0, type));
        CTaskItem& item = *o->objectLogic->ownTaskList->tasks.back();
        if (const STaskTypeRow* row = TaskTypeRow(type))
            for (uint32_t i = 0; i < row->paramCount; ++i)
                item.AddParameter(row->params[i].type);
        return item;
    }
    // Parameter i must exist and be a CIntParam, since the cast is not checked.
    static void Set(CTaskItem& item, size_t i, int32_t value)
    {
        static_cast<CIntParam*>(item.parameters[i].get())->value = value;
    }

    Town(bool perception, int guardCount)
    {
        // House, floor and "innen" group; the ground, walls, characters, systems and doors all
        // hang under "innen".
        CWorldObject* house = Add(root.get(), "Haus_1", CWorldObject::KIND_GROUP);
        CWorldObject* floor = Add(house, "Stockwerk_1", CWorldObject::KIND_GROUP);
        CWorldObject* inside = Add(floor, "innen", CWorldObject::KIND_GROUP);
        ground = Add(inside, "Boden", CWorldObject::KIND_MODEL);
        for (int i = 0; i < kWalls; ++i) {
            CWorldObject* wall = Add(inside, "W_Wand", CWorldObject::KIND_MODEL);
            wall->MakeExtras().boundsBMin = CVector(float(i) - 0.05f, 0, 3.0f);
            wall->MakeExtras().boundsBMax = CVector(float(i) + 0.05f, 0.5f, 3.2f);
        }
        for (int i = 0; i < 4; ++i) {
            // Four gang members at x = 0, 2, 4, 6 and z = 1, also added to the global
            // GangMemberList.
            CWorldObject* m = Logic(inside, "Held", KIND_CHARACTER_A, {float(i) * 2.0f, 0, 1.0f});
            members.push_back(m);
            GangMemberList.push_back({m, 0, 0});
        }
        for (int i = 0; i < guardCount; ++i) {
            CWorldObject* g =
                Logic(inside, "Waechter", KIND_CHARACTER_B, {float(i % 10), 0, float(i / 10) * 0.7f});
            g->angle = float(i) * 0.3f;
            // With perception off, guards get TASK_DO_NOTHING, so they are still ticked and the
            // difference from the other run is what the guarding task costs.
            CTaskItem& item = Item(g, perception ? TaskTypeByName("WaitGuard") : TASK_DO_NOTHING);
            if (perception)
                Set(item, 1, 80'000'000);
            guards.push_back(g);
        }
        for (int s = 0; s < kSystems; ++s) {
            CWorldObject* system = Logic(inside, "Alarmanlage", KIND_FIXED, {float(s), 1.0f, 4.0f});
            CTaskItem& item = Item(system, TASK_ALARMANLAGE);
            // Parameter 0 takes the values 0, 1, 2 in turn across the ten systems.
            Set(item, 0, s % 3);
            Set(item, 1, 10'000);
            for (int d = 0; d < kDoorsPerSystem; ++d) {
                CWorldObject* door = Logic(inside, "Tuer", KIND_DOOR, {float(s), 0, 5.0f + float(d)});
                definitions.push_back(std::make_unique<CObjectNode>("Tuer"));
                definitions.back()->AddState("CLOSED");
                door->reference = definitions.back().get();
                // Init runs only after the door's reference points at its "CLOSED" definition.
                door->objectLogic->Init(door);
                // Door d goes into parameter 4 + d, which must be a CObjectRefParam.
                static_cast<CObjectRefParam*>(item.parameters[4 + size_t(d)].get())->Set(door);
            }
            systems.push_back(system);
        }
        // Guards, members and systems are initialised only after every object, doors included, is
        // in the tree.
        for (CWorldObject* o : guards)
            Prepare(o);
        for (CWorldObject* o : members)
            Prepare(o);
        for (CWorldObject* o : systems) {
            Prepare(o);
            // Systems are made active and locked after their Init.
            o->objectLogic->SetState(STATE_ACTIVE, true);
            o->objectLogic->SetLockedState(true);
        }
        // One noise source near the guards, removed again by the destructor.
        NoiseSources.push_back({3.0f, 0, 2.0f, 12, 1});
    }
    void Prepare(CWorldObject* o)
    {
        o->objectLogic->Init(o);
        // Objects with a pathfinder get this town's ground model as their ground node.
        if (PATHFINDER* path = o->objectLogic->GetPathfinder())
            path->groundNode = ground;
    }
    // Empties the global lists this town filled, so the next town starts with none, then deletes
    // the tree.
    ~Town()
    {
        GangMemberList.clear();
        NoiseSources.clear();
        ViewConeList.clear();
        root->DeleteChildren();
    }

    void Tick()
    {
        // Each tick moves the game clock on by 50, then ticks every guard and then every system.
        GameClock.gameClock += 50;
        for (CWorldObject* g : guards)
            g->objectLogic->Tick();
        for (CWorldObject* s : systems)
            s->objectLogic->Tick();
    }
};

void RunTicks(benchmark::State& state, bool perception)
{
    const int guardCount = int(state.range(0));
    // About 40,000 guard ticks an iteration, at least ten ticks.
    const int ticks = std::max(10, 40'000 / guardCount);
    // Only the tick loop is summed here, so building and destroying towns never enter the
    // per-guard figure.
    double tickSeconds = 0;
    // Both globals hold for the whole benchmark and are put back at its end.
    GamePhase = PHASE_BURGLARY;
    // Alarms are raised once; later ticks of the run still look and listen.
    AlarmOverride = 1;
    for (auto _ : state) {
        state.PauseTiming();
        // Each town starts with the clock at 0, so every iteration sees the same times.
        GameClock.gameClock = 0;
        auto town = std::make_unique<Town>(perception, guardCount);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        for (int t = 0; t < ticks; ++t)
            town->Tick();
        tickSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        town.reset();
        state.ResumeTiming();
    }
    // A rate of ticks, inverted, is printed as seconds per tick, with the total being ticks times
    // iterations.
    state.counters["time_per_tick"] = benchmark::Counter(
        double(ticks) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
        benchmark::Counter::OneK::kIs1000);
    // E.g. 0.5 s over 1,000 ticks of 40 guards in one iteration gives 0.5e6 / 40,000 = 12.5 us.
    state.counters["us_per_guard_tick"] =
        tickSeconds * 1e6 / (double(ticks) * double(guardCount) * double(state.iterations()));
    AlarmOverride = 0;
    GamePhase = PHASE_REALTIME;
}

void BM_GuardsAndAlarmSystems(benchmark::State& state)
{
    RunTicks(state, true);
}

void BM_GuardsAndAlarmSystemsPerceptionOff(benchmark::State& state)
{
    RunTicks(state, false);
}

} // namespace

// Both variants are run with the same three guard counts.
BENCHMARK(BM_GuardsAndAlarmSystemsPerceptionOff)->Arg(40)->Arg(400)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GuardsAndAlarmSystems)->Arg(40)->Arg(400)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
