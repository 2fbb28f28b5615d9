// varek-tool's saved-game and plan commands on files the game's own writers make
// here: byte-identical round trips, dumps that show every text the file stores,
// and damaged files refused with the chunk and the offset.
#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/GameClock.h"
#include "GAMES/Rulo2/app/GameFlow.h"
#include "GAMES/Rulo2/app/SaveGame.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CKindState.h"
#include "GAMES/Rulo2/behaviour/CTaskList.h"
#include "GAMES/Rulo2/behaviour/CTaskParam.h"
#include "GAMES/Rulo2/behaviour/Feedback.h"
#include "GAMES/Rulo2/behaviour/TaskTypeTable.h"
#include "GAMES/Rulo2/world/ObjectInstances.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "platform/d3d/D3D.h"
#include "tests/behaviour/BehaviourFixture.h"
#include "tests/tools/ToolTestRig.h"

#include <functional>
#include <memory>
#include <set>

namespace fs = std::filesystem;

namespace {

// Each test gets its own folder in the temp directory, named after the process id and the test,
// and TearDown resets every global that SetUp or the tests set, so tests do not see one another's
// world or files.
class SaveToolTest : public BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        // The folder is removed before it is created, so files left by an earlier run under the
        // same process id and test name cannot mix with the ones this test writes.
        folder =
            fs::temp_directory_path() / ("varek_savetool_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        CreateSaveFolders(folder.string().c_str());
        GamePhase = PHASE_REALTIME;
        RecordState = RECORD_NORMAL;
        // The fixture keeps its own pointer to the hero, so tests can reach it directly; the
        // global Hero names the same object.
        hero = Person("Hero", 1);
        Hero = hero;
    }
    void TearDown() override
    {
        KnownPeople.clear();
        Possessions.clear();
        ClearObjectInstances();
        PlanMemberArray.clear();
        // The save manager lets go of the preview before it is released, so nothing is left
        // pointing at a released surface.
        SaveManager.previewSurface = nullptr;
        SaveManager.usePreviewSurface = 0;
        if (preview)
            preview->Release();
        SpecialObject = nullptr;
        PlanCar = nullptr;
        Hero = nullptr;
        // On failure the folder stays, so the written files can be inspected.
        if (!HasFailure())
            fs::remove_all(folder);
        BehaviourTest::TearDown();
    }

    CWorldObject* Person(const char* name, int32_t number)
    {
        // Every person carries a CCharacterAState as its own conditions; the guard's dialog
        // entries are later added to a state of this type.
        CWorldObject* person = Object(name, number, KIND_CHARACTER_A);
        person->objectLogic->ownConditions = std::make_unique<CCharacterAState>();
        return person;
    }

    // A grey ramp the preview is taken from.
    void UsePreview()
    {
        // A 64 x 64 surface with 32 bits per pixel and a pitch of 256 bytes; byte i gets i / 256,
        // so each row has one grey value: byte 300 lies in row 1 and holds 1, and the rows go from
        // 0 up to 63.
        preview = new IDirectDrawSurface7;
        preview->desc.dwWidth = preview->desc.dwHeight = 64;
        preview->desc.lPitch = 64 * 4;
        preview->desc.ddpfPixelFormat = D3DMakeRGBFormat(32, 0xFF0000, 0xFF00, 0xFF, 0);
        preview->pixels.resize(64 * 64 * 4);
        for (size_t i = 0; i < preview->pixels.size(); ++i)
            preview->pixels[i] = uint8_t(i / 256);
        SaveManager.previewSurface = preview;
        SaveManager.usePreviewSurface = 1;
    }

    // A guard in the middle of a nested list: two levels down, with conversation entries.
    void GuardDeepInItsLists()
    {
        CWorldObject* guard = Person("Guard", 2);
        CObjectLogic& logic = *guard->objectLogic;
        logic.ownKindData->name = "Night guard";
        logic.ownTaskList = std::make_unique<CTaskList>();
        // Only the top level is known at first; each pass of the loop gives a level two tasks at
        // 1000 * level and 1000 * level + 500 (2000 and 2500 on level 2), and levels 0 and 1 also
        // get a dependency whose child list becomes the next level.
        CTaskList* lists[3] = {logic.ownTaskList.get()};
        for (int level = 0; level < 3; ++level) {
            lists[level]->AddTask(std::make_unique<CTaskItem>(1000 * level, TASK_DO_NOTHING));
            lists[level]->AddTask(std::make_unique<CTaskItem>(1000 * level + 500, TASK_WALK_TO));
            if (level < 2) {
                lists[level]->AddDependency(std::make_unique<CDependency>());
                lists[level + 1] = lists[level]->dependencies.back()->childList.get();
            }
        }
        logic.objectId = 7;
        // The entries go into the conditions that Init left on the logic; a reference dynamic_cast
        // throws std::bad_cast if they are not a CCharacterAState.
        logic.Init(guard);
        auto& state = dynamic_cast<CCharacterAState&>(*logic.conditions);
        for (const char* key : {"DLG_GUARD_ASK_TIME", "DLG_GUARD_ASK_WAY"}) {
            auto entry = std::make_unique<CDialogEntry>();
            entry->question = key;
            // The answer key is the question's key with "_ANSWER" added, e.g.
            // "DLG_GUARD_ASK_WAY_ANSWER", which the dump test looks for.
            entry->answer = std::string(key) + "_ANSWER";
            state.entries.push_back(std::move(entry));
        }
        // All five stacks get one entry on each pass, so they stay the same length: two saved
        // levels, each at its list's second task, with list starts 100 and 101.
        for (int level = 0; level < 2; ++level) {
            logic.listStack.push_back(lists[level]);
            logic.itemStack.push_back(lists[level]->tasks[1].get());
            logic.holdStack.push_back(nullptr);
            logic.actionStack.emplace_back();
            logic.listStartStack.push_back(100 + level);
        }
        // The guard is running inside the deepest list, at its second task (the one at 2500), with
        // a list start of 4321.
        logic.taskList = lists[2];
        logic.currentItem = lists[2]->tasks[1].get();
        logic.listStart = 4321;
    }

    // A task list holding every parameter type the task rows use, text ones filled.
    static void PlanEveryParameterType(CTaskList& list)
    {
        std::set<int32_t> seen;
        // A type is planned only if its row brings a parameter type not seen before; a missing row
        // adds nothing. If types 3 and 5 each bring a new type, the tasks are 60003 and 60005.
        for (int32_t type = 0; type < kTaskTypeRows; ++type) {
            const STaskTypeRow* row = TaskTypeRow(type);
            bool adds = false;
            for (uint32_t i = 0; row && i < row->paramCount; ++i)
                adds |= seen.insert(row->params[i].type).second;
            if (!adds)
                continue;
            auto item = std::make_unique<CTaskItem>(60000 + type, type);
            item->SyncParameters(nullptr);
            for (auto& p : item->parameters)
                if (auto* text = dynamic_cast<CTextParam*>(p.get()))
                    text->text = "TXT_PARAM_" + std::to_string(type);
            list.AddTask(std::move(item));
        }
        // At least ten distinct parameter types must have been planned.
        ASSERT_GE(seen.size(), 10u);
    }

    std::string Saved(const std::string& name, const std::function<bool(const std::string&)>& save)
    {
        const std::string file = (folder / name).string();
        // EXPECT rather than ASSERT: the name is returned even when the save fails, and the game's
        // log is shown with the failure.
        EXPECT_TRUE(save(file)) << Log();
        return file;
    }

    // Arguments name files by their bare names in the test folder, the same names Read looks up
    // there.
    ToolRun Tool(const std::string& args) const { return RunTool(folder, args); }
    std::vector<uint8_t> Read(const std::string& name) const
    {
        std::ifstream in(folder / name, std::ios::binary);
        // A file that does not exist reads as an empty vector.
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    CWorldObject* hero = nullptr;
    IDirectDrawSurface7* preview = nullptr;
    fs::path folder;
};

// Each file the game writes comes back byte for byte from a file-level round trip, and
// its dump shows every text it stores.
TEST_F(SaveToolTest, RoundTripsGiveTheGameFilesBackAndDumpsShowTheirTexts)
{
    CWorldObject* second = Person("Second", 3);
    CObjectNode* crowbar = Item("Crowbar", 7, KIND_TOOL);
    crowbar->objectLogic->ownKindData->name = "Rusty crowbar";
    KnownPeople = {second};
    Possessions = {Item("*van", 8, KIND_CAR)};
    CreateObjectInstance(crowbar, nullptr);
    // The crowbar's instance names the second person in one of its other members.
    ObjectInstances[0].otherMembers[2] = second;
    // 3'723'004 ms is 1 h, 2 min, 3.004 s, which the dump shows as 01:02:03.004.
    GameClock.gameClock = 3'723'004;

    // The cases run in order on one world, so what one case arranges stays for the later ones: the
    // second case takes the first case's preview away, and the guard of the third case is still
    // there in the plans.
    struct Case
    {
        const char* what;
        const char* group;
        std::function<void()> arrange;
        const char* caption;
        std::vector<std::string> shown;
    } cases[] = {
        {"a game with a preview",
         "game",
         [&] { UsePreview(); },
         "Bank job\n(31/12/1999  23:59)",
         {"Bank job\n(31/12/1999  23:59)", "preview 256 x 256", "game clock 3723004 (01:02:03.004)",
          "\"Rusty crowbar\"", "recorder id 3"}},
        {"a game without a preview",
         "game",
         [] {
             SaveManager.previewSurface = nullptr;
             SaveManager.usePreviewSurface = 0;
         },
         "Plain",
         {"caption \"Plain\"", "no preview"}},
        {"a game with a deep run state",
         "game",
         [&] { GuardDeepInItsLists(); },
         "Deep",
         {"run state depth 2", "list start 4321", "into dependency 1", "DLG_GUARD_ASK_TIME",
          "DLG_GUARD_ASK_WAY_ANSWER"}},
        {"a plan with two members and every parameter type",
         "plan",
         [&] {
             // The plan members are made anew, the hero and the second person; the second plans
             // every parameter type and the hero one record task at 5000.
             PlanMemberArray.clear();
             for (CWorldObject* person : {hero, second})
                 PlanMemberArray.at(PlanMemberArray.add(1))->member = person;
             PlanEveryParameterType(*second->objectLogic->ResetPlannedTaskList());
             hero->objectLogic->ResetPlannedTaskList()->AddTask(
                 std::make_unique<CTaskItem>(5000, TASK_HERO_RECORD));
         },
         "Two of us",
         {"caption \"Two of us\"", "member 2: person 3", "TXT_PARAM_", "task 62"}},
        {"a plan with an empty task list",
         "plan",
         [&] {
             PlanMemberArray.clear();
             PlanMemberArray.at(PlanMemberArray.add(1))->member = hero;
             CTaskList* planned = hero->objectLogic->ResetPlannedTaskList();
             // Tasks are removed from the back until the planned list is empty, whatever
             // ResetPlannedTaskList left in it.
             while (!planned->tasks.empty())
                 planned->RemoveTask(planned->tasks.back().get());
         },
         "Alone",
         {"caption \"Alone\"", "task list: 0 tasks, 0 dependencies"}},
    };
    // The counter numbers the files across the cases: game1.bin, game2.bin, game3.bin, plan4.bin,
    // plan5.bin.
    int n = 0;
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        const std::string in = std::string(c.group) + std::to_string(++n) + ".bin";
        Saved(in, [&](const std::string& file) {
            return std::string(c.group) == "game" ? SaveGame(file, c.caption) : SavePlan(file, c.caption);
        });
        // again.bin is overwritten by each case's round trip and must equal that case's file byte
        // for byte.
        ToolRun run = Tool(std::string(c.group) + " roundtrip " + in + " again.bin");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(Read("again.bin"), Read(in));
        run = Tool(std::string(c.group) + " dump " + in);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // Each expected text need only appear somewhere in the dump's standard output.
        for (const std::string& text : c.shown)
            EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n" << run.out;
    }
    // The dump of a game names the plan group's files as what they are not.
    EXPECT_EQ(Tool("game dump plan4.bin").exitCode, 1);
}

// Damaged files: exit 1 with the file, the chunk and the offset, and no file written.
TEST_F(SaveToolTest, DamagedFilesAreRefusedWithTheChunkAndTheOffset)
{
    KnownPeople = {Person("Second", 3)};
    CreateObjectInstance(Item("Crowbar", 7, KIND_TOOL), nullptr);
    std::vector<uint8_t> good;
    ASSERT_TRUE(BuildGameFile("caption", good));
    // The head follows "GAME", 0 and an "INFO" chunk of a short caption and the word 0.
    const size_t head = 8 + 8 + 4 + 8 + 4;
    ASSERT_EQ(std::string(good.begin() + head, good.begin() + head + 4), "HEAD");
    // The known-people count follows the head's 8 bytes of id and size, four 4-byte words and one
    // 4-byte word per level.
    const size_t known = head + 8 + 4 * 4 + 4 * LevelCount;
    ASSERT_EQ(good[known], 1) << "one known person";

    // Each damage starts from a fresh copy of the good file, so the cases do not add up.
    auto with = [&](const std::function<void(std::vector<uint8_t>&)>& damage) {
        std::vector<uint8_t> bytes = good;
        damage(bytes);
        return bytes;
    };
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string error;
    } cases[] = {
        {"cut inside the head", with([&](auto& b) { b.resize(head + 20); }),
         "chunk 'HEAD' at offset " + std::to_string(head) + ": chunk body runs past"},
        {"a people count past the chunk's end", with([&](auto& b) { b[known + 3] = 0x40; }),
         "chunk 'HEAD' at offset " + std::to_string(head) +
             ": the known-people count 1073741825 runs past the "
             "chunk's end (at offset " +
             std::to_string(known) + ")"},
        {"an instance without its kind data", with([&](auto& b) { b[known + 4 * 7] = 'X'; }),
         "no \"OPTS\" chunk at offset " + std::to_string(known + 4 * 7)},
        {"no end", with([&](auto& b) { b.resize(b.size() - 8); }), "before \"EOF \""},
        {"another kind of file", with([&](auto& b) { b[0] = 'B'; }), "does not begin with \"GAME\""},
    };
    // Both commands must refuse each damaged file with exit 1 and an error that names the file and
    // the chunk and offset.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(folder / "bad.gam", std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
        for (const char* command : {"dump bad.gam", "roundtrip bad.gam out.gam"}) {
            const ToolRun run = Tool(std::string("game ") + command);
            EXPECT_EQ(run.exitCode, 1) << run.err;
            EXPECT_NE(run.err.find("varek-tool game: bad.gam: "), std::string::npos) << run.err;
            EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        }
        // The failed round trip must not have left an output file.
        EXPECT_FALSE(fs::exists(folder / "out.gam"));
    }
}

} // namespace

namespace {

// Where each chunk id of interest stands in `bytes`: the first and the last place of each, found
// by its text (ids inside bodies included).
std::vector<std::pair<std::string, size_t>> PlacesOfIds(const std::vector<uint8_t>& bytes,
                                                        const std::vector<std::string>& ids)
{
    std::vector<std::pair<std::string, size_t>> places;
    for (const std::string& id : ids) {
        std::vector<size_t> at;
        // The search restarts one byte after each hit, so overlapping places are found too.
        for (auto it = std::search(bytes.begin(), bytes.end(), id.begin(), id.end()); it != bytes.end();
             it = std::search(it + 1, bytes.end(), id.begin(), id.end()))
            at.push_back(size_t(it - bytes.begin()));
        if (at.empty())
            continue;
        places.emplace_back(id, at.front());
        // An id found once gives one place; found more often, its first and last places. "TASK" at
        // 100, 200 and 300 gives 100 and 300.
        if (at.back() != at.front())
            places.emplace_back(id, at.back());
    }
    return places;
}

} // namespace

// Every chunk id of a saved game and of a plan (the file's own chunks, the behaviour chunks in the
// game's head and records, the task lists of the plan's members and their records), each made
// "EOF ", "END ", another id of the file or flipped by one bit: the round trip never exits as for
// a whole copy.
TEST_F(SaveToolTest, NoDamagedIdOfASavedGameOrAPlanGivesAWholeCopy)
{
    CWorldObject* second = Person("Second", 3);
    CObjectNode* crowbar = Item("Crowbar", 7, KIND_TOOL);
    KnownPeople = {second};
    Possessions = {Item("*van", 8, KIND_CAR)};
    CreateObjectInstance(crowbar, nullptr);
    // One world holds both the game's and the plan's contents: the guard deep in its lists, a hero
    // with its own id and logic, a preview, and two plan members, the hero's list holding a task
    // and a dependency.
    GuardDeepInItsLists();
    hero->objectLogic->objectId = 5;
    hero->objectLogic->Init(hero);
    UsePreview();
    PlanMemberArray.clear();
    for (CWorldObject* person : {hero, second})
        PlanMemberArray.at(PlanMemberArray.add(1))->member = person;
    PlanEveryParameterType(*second->objectLogic->ResetPlannedTaskList());
    CTaskList* heroPlan = hero->objectLogic->ResetPlannedTaskList();
    heroPlan->AddTask(std::make_unique<CTaskItem>(5000, TASK_HERO_RECORD));
    heroPlan->AddDependency(std::make_unique<CDependency>());

    const std::vector<std::string> ids = {"INFO", "HEAD", "OBJ ", "CAM ", "EOF ", "OPTS",
                                          "COND", "TALI", "TASK", "DPND", "END "};
    struct Kind
    {
        const char* group;
        std::function<bool(const std::string&)> save;
        // The least number of places each kind must yield, so that the damage loop has enough
        // places to work on.
        size_t least;
    } kinds[] = {
        {"game", [](const std::string& file) { return SaveGame(file, "Damaged"); }, 8},
        {"plan", [](const std::string& file) { return SavePlan(file, "Damaged"); }, 6},
    };
    for (const Kind& kind : kinds) {
        const std::string in = std::string(kind.group) + ".bin";
        Saved(in, kind.save);
        const std::vector<uint8_t> good = Read(in);
        // The undamaged file must round trip first, so that a refusal below comes from the damage.
        ASSERT_EQ(Tool(std::string(kind.group) + " roundtrip " + in + " again.bin").exitCode, 0);
        const auto places = PlacesOfIds(good, ids);
        EXPECT_GE(places.size(), kind.least) << kind.group;
        for (const auto& [id, at] : places) {
            for (const std::string& into : ids) {
                // An id is never written over with itself; the only exception is "EOF ", whose
                // first byte gets one bit flipped instead.
                if (into == id && into != "EOF ")
                    continue;
                std::vector<uint8_t> bad = good;
                if (into == id)
                    bad[at] ^= 0x08; // one bit flipped
                else
                    std::copy(into.begin(), into.end(), bad.begin() + ptrdiff_t(at));
                SCOPED_TRACE(std::string(kind.group) + ": \"" + id + "\" at offset " + std::to_string(at) +
                             (into == id ? " flipped" : " made \"" + into + "\""));
                std::ofstream(folder / "bad.bin", std::ios::binary)
                    .write(reinterpret_cast<const char*>(bad.data()), std::streamsize(bad.size()));
                // A stale out.bin from the previous case is removed; a missing file reads as empty
                // and so never equals the good file.
                fs::remove(folder / "out.bin");
                const ToolRun run = Tool(std::string(kind.group) + " roundtrip bad.bin out.bin");
                // The damage passes if the tool refuses it, or if it exits 0 and writes the
                // undamaged file back; an exit 0 with any other output fails.
                EXPECT_TRUE(run.exitCode == 1 || (run.exitCode == 0 && Read("out.bin") == good))
                    << "exit " << run.exitCode << "\n"
                    << run.err;
            }
        }
    }
}
