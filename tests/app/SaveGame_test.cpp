// Saved games and plan files on a world made in code: captions, round trips,
// the bounds of the readers, saves that fail part-way, and the reasons a plan
// cannot be used.
#include "GAMES/Rulo2/Rulo2.h"
#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/GameClock.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/app/SaveGame.h"
#include "GAMES/Rulo2/app/ShellGlobals.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CKindState.h"
#include "GAMES/Rulo2/behaviour/CTaskList.h"
#include "GAMES/Rulo2/behaviour/Feedback.h"
#include "GAMES/Rulo2/behaviour/ObjectIds.h"
#include "GAMES/Rulo2/behaviour/RecordControl.h"
#include "GAMES/Rulo2/behaviour/TaskTypeTable.h"
#include "GAMES/Rulo2/interface/CTextTree.h"
#include "GAMES/Rulo2/interface/CTutorial.h"
#include "GAMES/Rulo2/world/SaveChunks.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "tests/behaviour/BehaviourFixture.h"

#include <algorithm>
#include <bit>
#include <csignal>
#include <fstream>
#include <memory>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> FileBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class SaveGameTest : public BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        folder =
            fs::temp_directory_path() / ("varek_saves_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        CreateSaveFolders(folder.string().c_str());
        GamePhase = PHASE_REALTIME;
        RecordState = RECORD_NORMAL;
        StartupInitFlag = 0;
        hero = Person("Hero", 1, 0.9f);
        Hero = hero;
    }
    void TearDown() override
    {
        KnownPeople.clear();
        Possessions.clear();
        SpecialObject = nullptr;
        PlanCar = nullptr;
        Hero = nullptr;
        // The plan's car went with the world.
        ExtraInstance = nullptr;
        if (!HasFailure())
            fs::remove_all(folder);
        BehaviourTest::TearDown();
    }

    // A character listed in the object table with the given crime record.
    CWorldObject* Person(const char* name, int32_t number, float crimeRecords)
    {
        CWorldObject* person = Object(name, number, KIND_CHARACTER_A);
        auto state = std::make_unique<CCharacterAState>();
        state->crimeRecords = crimeRecords;
        person->objectLogic->ownConditions = std::move(state);
        return person;
    }
    SPlanMember& Member(CWorldObject* person)
    {
        SPlanMember& m = *PlanMemberArray.at(PlanMemberArray.add(1));
        m.member = person;
        return m;
    }
    fs::path Saves() const { return folder / "Savegame"; }
    fs::path Plans() const { return Saves() / "CurrentPlans"; }

    CWorldObject* hero = nullptr;
    fs::path folder;
};

TEST_F(SaveGameTest, ACaptionIsTheTitleOrTheNoTitleTextAndTheDateLine)
{
    EXPECT_EQ(FormatSaveCaption("", 7, 3, 2001, 9, 5),
              std::string(GetDisplayText("MENU_OP_NOTITLE")) + "\n(07/03/2001  09:05)");
    EXPECT_EQ(FormatSaveCaption("Bank job", 31, 12, 1999, 23, 59), "Bank job\n(31/12/1999  23:59)");
    EXPECT_EQ(SavePath("game003.gam"), SaveManager.savegameFolder + "\\game003.gam");
    EXPECT_EQ(SavePath("x\\game003.gam"), "x\\game003.gam");
    EXPECT_TRUE(fs::is_directory(Plans()));
}

TEST_F(SaveGameTest, ALoadRestoresClockCashLevelFlagsPeoplePossessionsAndInstances)
{
    CWorldObject* friendOfHero = Person("Friend", 2, 0.1f);
    CWorldObject* car = Object("BurglaryCar", 3, KIND_CAR);
    SpecialObject = car;
    CObjectNode* crowbar = Item("Crowbar", 7, KIND_TOOL);
    CObjectNode* van = Item("*van", 8, KIND_CAR);

    GameClock.gameClock = 4'000'000;
    Cash = 420;
    SetBurglaryLevel(1);
    LevelFlags[0] = 0;
    LevelFlags[1] = 1;
    KnownPeople = {friendOfHero, car};
    Possessions = {van};
    ClearObjectInstances();
    CreateObjectInstance(crowbar, nullptr);
    ObjectInstances[0].otherMembers[1] = friendOfHero;
    ObjectInstances[0].otherFactors[1] = 0.25f;
    const int32_t nextOwner = NextInstanceId;
    ASSERT_TRUE(SaveGame((Saves() / "game001.gam").string(), "caption\n(01/01/2001  00:00)"));

    KnownPeople.clear();
    Possessions.clear();
    Cash = 0;
    ClearObjectInstances();
    LevelFlags[1] = 0;
    ASSERT_TRUE(LoadGame((Saves() / "game001.gam").string(), false)) << Log();
    EXPECT_EQ(GameClock.gameClock, 4'000'000);
    EXPECT_EQ(Cash, 420);
    EXPECT_EQ(BurglaryLevel, 1);
    EXPECT_EQ(LevelFlags[1], 1);
    EXPECT_EQ(KnownPeople, (std::vector<CWorldObject*>{friendOfHero, car})) << "12345678 is the burglary car";
    EXPECT_EQ(Possessions, std::vector<CObjectNode*>{van});
    ASSERT_EQ(ObjectInstances.size(), 1u);
    EXPECT_EQ(InstanceObjectType(ObjectInstances[0].object), 7);
    EXPECT_EQ(ObjectInstances[0].otherMembers[1], friendOfHero);
    EXPECT_EQ(ObjectInstances[0].otherFactors[1], 0.25f);
    EXPECT_EQ(NextInstanceId, nextOwner);

    std::string caption;
    ASSERT_TRUE(ReadSaveInfo((Saves() / "game001.gam").string(), caption, nullptr));
    EXPECT_EQ(caption, "caption\n(01/01/2001  00:00)");

    // The head alone leaves the instance table as it is.
    ClearObjectInstances();
    ASSERT_TRUE(LoadGame((Saves() / "game001.gam").string(), true));
    EXPECT_TRUE(ObjectInstances.empty());
    EXPECT_EQ(Cash, 420);
}

// Where a saved game's records start: the "OBJ " ids (their offsets) and each instance's first
// word, as the file lays them out.
struct SSavedGameWords
{
    std::vector<size_t> objectIds;
    std::vector<size_t> instanceWordA;
    // From version 5: each record's share.
    std::vector<size_t> instanceShares;
};

SSavedGameWords SavedGameWordsOf(const std::vector<uint8_t>& bytes)
{
    SSavedGameWords words;
    CChunkReader file(bytes.data(), bytes.size());
    file.Skip(8);
    SChunkHeader header;
    CChunkReader body;
    while (file.NextChunk(header, body, 1'000'000) == CHUNK_OK && header.id != ChunkId("EOF ")) {
        if (header.id == ChunkId("OBJ ")) {
            words.objectIds.push_back(body.FileOffset() + 4);
        } else if (header.id == ChunkId("HEAD")) {
            const uint32_t version = body.ReadU32();
            body.Skip(4 * (3 + size_t(LevelCount)));
            body.Skip(4 * size_t(body.ReadU32()));
            body.Skip(4 * size_t(body.ReadU32()));
            const uint32_t count = body.ReadU32();
            body.ReadU32();
            for (uint32_t i = 0; i < count && body.Ok(); ++i) {
                body.Skip(8);
                SChunkHeader inner;
                CChunkReader skipped;
                body.NextChunk(inner, skipped, 1'000'000);
                body.NextChunk(inner, skipped, 1'000'000);
                words.instanceWordA.push_back(body.FileOffset());
                body.Skip(4 + 24);
                if (version >= 5) {
                    words.instanceShares.push_back(body.FileOffset());
                    body.Skip(4);
                    body.NextChunk(inner, skipped, 1'000'000);
                }
            }
        }
    }
    return words;
}

uint32_t WordAt(const std::vector<uint8_t>& bytes, size_t at)
{
    return uint32_t(bytes.at(at)) | uint32_t(bytes.at(at + 1)) << 8 | uint32_t(bytes.at(at + 2)) << 16 |
           uint32_t(bytes.at(at + 3)) << 24;
}

void PutWordAt(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.at(at + size_t(i)) = uint8_t(value >> (8 * i));
}

// Object records are keyed by recorder ids, which need not run 1 to n in tree order, and an
// instance keeps its member factor, its flags and a tool's uses, both those left and those it
// came with, which its price is reckoned by. Loot whose results are in kept no share: the word
// held the share only while the thing was taken, and a game read back (as each Back from the
// phone box's plan selection reads the game back) paid the whole price for it; a worn tool came
// back as new. Games saved before, keyed by the ids the world's load handed out in pre-order and
// holding the active and held bytes or the share in the first word, load as they did.
TEST_F(SaveGameTest, RecordsAreKeyedByRecorderIdsAndInstancesKeepTheirFactorFlagsAndUses)
{
    CWorldObject* lamp = Object("Lamp", 9);
    CWorldObject* box = Object("Box", 4);
    hero->objectLogic->objectId = 1;
    lamp->objectLogic->objectId = 2;
    box->objectLogic->objectId = 3;
    lamp->position = CVector(1, 2, 3);
    box->position = CVector(4, 5, 6);
    CObjectNode* crowbar = Item("Crowbar", 7, KIND_TOOL);
    crowbar->objectLogic->ownConditions = CKindState::Create(KIND_TOOL);
    static_cast<CToolState*>(crowbar->objectLogic->ownConditions.get())->condition = 3.0f;
    ClearObjectInstances();
    // Taken in a burglary, as the things with a gang member's factor are.
    const int32_t phase = GamePhase;
    GamePhase = PHASE_BURGLARY;
    for (int i = 0; i < 3; ++i)
        CreateObjectInstance(crowbar, nullptr);
    GamePhase = phase;
    ObjectInstances[0].memberFactor = 0.6f;
    ObjectInstances[1].memberFactor = 0.0f;
    // Loot whose results are in no longer counts as taken; it keeps its share.
    ObjectInstances[2].taken = 0;
    ObjectInstances[2].memberFactor = 0.25f;
    // One use of three worn.
    CObjectLogic& worn = *ObjectInstances[0].object->objectLogic;
    worn.conditions = CKindState::Create(KIND_TOOL);
    static_cast<CToolState*>(worn.conditions.get())->condition = 2.0f;
    const fs::path path = Saves() / "game002.gam";
    ASSERT_TRUE(SaveGame(path.string(), "ids"));
    const std::vector<uint8_t> bytes = FileBytes(path);
    const SSavedGameWords words = SavedGameWordsOf(bytes);
    std::vector<uint32_t> ids;
    for (size_t at : words.objectIds)
        ids.push_back(WordAt(bytes, at));
    EXPECT_EQ(ids, (std::vector<uint32_t>{1, 9, 4})) << "the recorder ids, in tree order";
    ASSERT_EQ(words.instanceWordA.size(), 3u);
    ASSERT_EQ(words.instanceShares.size(), 3u);
    EXPECT_EQ(WordAt(bytes, words.instanceWordA[0]), 0x0001u);
    EXPECT_EQ(WordAt(bytes, words.instanceShares[0]), std::bit_cast<uint32_t>(0.6f));

    auto loadsBack = [&](const std::vector<uint8_t>& file, const char* what) {
        lamp->position = CVector(0, 0, 0);
        box->position = CVector(0, 0, 0);
        ClearObjectInstances();
        ASSERT_TRUE(LoadGameFromMemory(file.data(), file.size(), false)) << what << Log();
        EXPECT_FLOAT_EQ(lamp->position.y, 2.0f) << what;
        EXPECT_FLOAT_EQ(box->position.y, 5.0f) << what;
        ASSERT_EQ(ObjectInstances.size(), 3u) << what;
    };
    const auto uses = [](const ObjectInstance& r, bool first) {
        const CObjectLogic& logic = *r.object->objectLogic;
        return static_cast<const CToolState*>(first ? logic.ownConditions.get() : logic.conditions.get())
            ->condition;
    };
    loadsBack(bytes, "recorder ids");
    const float factors[3] = {0.6f, 0.0f, 0.25f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ObjectInstances[size_t(i)].memberFactor, factors[i]) << i;
        EXPECT_EQ(ObjectInstances[size_t(i)].taken, i < 2 ? 1 : 0) << i;
        EXPECT_EQ(ObjectInstances[size_t(i)].active, 1) << i;
        EXPECT_EQ(ObjectInstances[size_t(i)].held, 0) << i;
        EXPECT_EQ(uses(ObjectInstances[size_t(i)], true), 3.0f) << i << ": the uses it came with";
        EXPECT_EQ(uses(ObjectInstances[size_t(i)], false), i == 0 ? 2.0f : 3.0f) << i << ": the uses left";
    }

    // As games saved before wrote it (a head of version 4): former ids, and taken (then called
    // active) and held in the first word, or the share of a record simply taken.
    std::vector<uint8_t> renumbered = bytes;
    for (size_t i = 0; i < words.objectIds.size(); ++i)
        PutWordAt(renumbered, words.objectIds[i], uint32_t(i + 1));
    const auto former = [&](const uint32_t(&wordA)[3]) {
        SSaveFile file;
        std::string error;
        EXPECT_TRUE(ParseSaveFile(renumbered.data(), renumbered.size(), savefile::kGame, file, error))
            << error;
        for (SSaveChunk& chunk : file.chunks)
            if (auto* head = std::get_if<SGameHeadChunk>(&chunk.body)) {
                head->version = 4;
                for (size_t i = 0; i < head->instances.size() && i < 3; ++i)
                    head->instances[i].wordA = wordA[i];
            }
        std::vector<uint8_t> out;
        EXPECT_TRUE(WriteSaveFile(file, out));
        return out;
    };
    loadsBack(former({std::bit_cast<uint32_t>(0.6f), 0x0000, 0x0000}), "former share");
    EXPECT_EQ(ObjectInstances[0].memberFactor, 0.6f);
    EXPECT_EQ(ObjectInstances[0].taken, 1);
    loadsBack(former({0x0001, 0x0101, 0x0000}), "former ids");
    const std::pair<int, int> takenHeld[] = {{1, 0}, {1, 1}, {0, 0}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ObjectInstances[size_t(i)].taken, takenHeld[i].first) << i;
        EXPECT_EQ(ObjectInstances[size_t(i)].held, takenHeld[i].second) << i;
        EXPECT_EQ(ObjectInstances[size_t(i)].active, 1) << i;
    }
    EXPECT_EQ(ObjectInstances[0].memberFactor, 1.0f) << "the factor a new record has";
    EXPECT_EQ(uses(ObjectInstances[0], true), 2.0f) << "the uses left stand for the first ones";

    // A record only a hand still holds keeps its held byte, and the others theirs.
    ASSERT_TRUE(SaveGame(path.string(), "held"));
    ClearObjectInstances();
    ASSERT_TRUE(LoadGame(path.string(), false)) << Log();
    ASSERT_EQ(ObjectInstances.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ObjectInstances[size_t(i)].taken, takenHeld[i].first) << i;
        EXPECT_EQ(ObjectInstances[size_t(i)].held, takenHeld[i].second) << i;
    }
}

// Readers stay inside what the file holds: a damaged head fails the load, nothing is read past a
// body, and the size limit of a chunk holds at exactly 1,000,000 bytes.
TEST_F(SaveGameTest, DamagedOrOversizedFilesFailTheLoad)
{
    auto file = [](const std::function<void(CChunkWriter&)>& chunks) {
        CChunkWriter w;
        w.WriteId(ChunkId("GAME"));
        w.WriteU32(0);
        chunks(w);
        w.WriteId(ChunkId("EOF "));
        w.WriteU32(0);
        return w.Data();
    };
    auto head = [](std::initializer_list<uint32_t> words) {
        return [words](CChunkWriter& w) {
            w.BeginChunk(ChunkId("HEAD"), 4);
            for (uint32_t v : words)
                w.WriteU32(v);
            w.EndChunk();
        };
    };
    // A camera chunk announcing `length` body bytes, which follow (zeros: a version 0 camera,
    // which the game passes over; an unknown id would be a damaged one).
    auto unknown = [](uint32_t length) {
        return [length](CChunkWriter& w) {
            w.WriteId(ChunkId("CAM "));
            w.WriteId(length);
            w.WriteBytes(std::vector<uint8_t>(length).data(), length);
        };
    };
    const int32_t tableCount = int32_t(ObjectLogicTable.size());
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool loads;
    } cases[] = {
        {"a chunk of 1,000,000 bytes", file(unknown(1'000'000)), true},
        {"a chunk of 1,000,001 bytes", file(unknown(1'000'001)), false},
        {"no GAME", {'G', 'A', 'M', 'X', 0, 0, 0, 0}, false},
        {"no EOF", {'G', 'A', 'M', 'E', 0, 0, 0, 0}, false},
        {"a good head", file(head({0, 15, 1, 0, 0, 1, 1, 0, 0, 1})), true},
        {"a person at the table's count", file(head({0, 15, 1, 0, 0, 1, uint32_t(tableCount), 0})), false},
        {"the burglary car while there is none", file(head({0, 15, 1, 0, 0, 1, 12345678, 0})), false},
        {"more people than the body holds", file(head({0, 15, 1, 0, 0, 0x40000000})), false},
        {"an unknown possession", file(head({0, 15, 1, 0, 0, 0, 1, 99})), false},
        {"an instance without OPTS",
         file(head({0, 15, 1, 0, 0, 0, 0, 1, 1, 1, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})),
         false},
        {"a version-2 head", file([](CChunkWriter& w) {
             w.BeginChunk(ChunkId("HEAD"), 2);
             w.EndChunk();
         }),
         false},
    };
    Item("Crowbar", 7, KIND_TOOL);
    for (const Case& c : cases) {
        SpecialObject = nullptr;
        EXPECT_EQ(LoadGameFromMemory(c.bytes.data(), c.bytes.size(), false), c.loads) << c.what;
    }
    EXPECT_EQ(KnownPeople.size(), 0u);
}

// The file and the plan copies change together or not at all.
TEST_F(SaveGameTest, ASaveThatFailsPartWayKeepsTheOldFileAndPlansAndASecondSaveReplacesThePlans)
{
    std::ofstream(Plans() / "plan001.pln") << "first plan";
    ASSERT_TRUE(SaveGameWithTitle("game005.gam", "first", false));
    const std::vector<uint8_t> before = FileBytes(Saves() / "game005.gam");
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(fs::exists(Saves() / "game005_plans" / "plan001.pln"));

    fs::remove(Plans() / "plan001.pln");
    std::ofstream(Plans() / "plan002.pln") << "second plan";
    Cash = 9999;
    {
        // Writes stop at byte 64: no file the save makes can be completed.
        auto old = std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit limit = saved;
        limit.rlim_cur = 64;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        const bool ok = SaveGameWithTitle("game005.gam", "second", false);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, old);
        EXPECT_FALSE(ok);
    }
    EXPECT_EQ(FileBytes(Saves() / "game005.gam"), before);
    EXPECT_TRUE(fs::exists(Saves() / "game005_plans" / "plan001.pln"));
    EXPECT_FALSE(fs::exists(Saves() / "game005_plans" / "plan002.pln"));
    for (const auto& entry : fs::directory_iterator(Saves()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();

    ASSERT_TRUE(SaveGameWithTitle("game005.gam", "second", false));
    EXPECT_NE(FileBytes(Saves() / "game005.gam"), before);
    EXPECT_FALSE(fs::exists(Saves() / "game005_plans" / "plan001.pln")) << "removed plans go from the copy";
    EXPECT_TRUE(fs::exists(Saves() / "game005_plans" / "plan002.pln"));

    // Loading brings the kept plans back in place of the current ones.
    fs::remove(Plans() / "plan002.pln");
    std::ofstream(Plans() / "plan009.pln") << "later plan";
    ASSERT_TRUE(LoadGameWithPlans(SavePath("game005.gam")));
    EXPECT_TRUE(fs::exists(Plans() / "plan002.pln"));
    EXPECT_FALSE(fs::exists(Plans() / "plan009.pln"));
    EXPECT_EQ(Cash, 9999);

    // Without kept plans the plans folder ends empty and the load still succeeds.
    fs::copy_file(Saves() / "game005.gam", Saves() / "game006.gam");
    ASSERT_TRUE(LoadGameWithPlans(SavePath("game006.gam")));
    EXPECT_TRUE(fs::is_empty(Plans()));
    EXPECT_TRUE(HasSavedGames());
}

// A game file and its plans are one unit: a save killed at any moment leaves the old pair or
// the new one, which the next start completes, and nothing else in the savegame folder.
TEST_F(SaveGameTest, ASaveKilledAnywhereLeavesTheGameFileWithItsOwnPlans)
{
    // What a save of earlier versions left when killed between the renames of its plans folder:
    // the game file was new, and so was the fresh folder.
    std::ofstream(Saves() / "game001.gam") << "new game";
    fs::create_directories(Saves() / "game001_plans.new");
    std::ofstream(Saves() / "game001_plans.new" / "plan001.pln") << "new plan";
    fs::create_directories(Saves() / "game001_plans.old");
    std::ofstream(Saves() / "game001_plans.old" / "plan001.pln") << "old plan";
    CreateSaveFolders(folder.string().c_str());
    const std::vector<uint8_t> restored = FileBytes(Saves() / "game001_plans" / "plan001.pln");
    EXPECT_EQ(std::string(restored.begin(), restored.end()), "new plan");
    EXPECT_FALSE(fs::exists(Saves() / "game001_plans.new"));
    EXPECT_FALSE(fs::exists(Saves() / "game001_plans.old"));
    fs::remove_all(Saves() / "game001_plans");
    fs::remove(Saves() / "game001.gam");

    std::mt19937 random(55);
    for (int kill = 0; kill < 30; ++kill) {
        SCOPED_TRACE(kill);
        const pid_t child = ::fork();
        if (child == 0) {
            for (int round = 0;; ++round) {
                // Each round's plan and game file carry the round's number.
                const std::string tag = std::to_string(kill * 100000 + round);
                std::ofstream(Plans() / "plan001.pln") << tag;
                std::vector<uint8_t> bytes(tag.begin(), tag.end());
                bytes.resize(64 * 1024 + size_t(round % 7) * 1000, uint8_t(' '));
                StoreGameWithPlans(SavePath("game000.gam"), bytes);
            }
        }
        ASSERT_GT(child, 0);
        ::usleep(useconds_t(random() % 20000));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);

        CreateSaveFolders(folder.string().c_str());
        const std::vector<uint8_t> game = FileBytes(Saves() / "game000.gam");
        if (!fs::exists(Saves() / "game000.gam")) {
            EXPECT_FALSE(fs::exists(Saves() / "game000_plans")) << "plans without their game";
        } else {
            const std::vector<uint8_t> plan = FileBytes(Saves() / "game000_plans" / "plan001.pln");
            std::string tag(game.begin(), std::find(game.begin(), game.end(), uint8_t(' ')));
            EXPECT_EQ(std::string(plan.begin(), plan.end()), tag);
            std::vector<std::string> inside;
            for (const auto& entry : fs::directory_iterator(Saves() / "game000_plans"))
                inside.push_back(entry.path().filename().string());
            EXPECT_EQ(inside, std::vector<std::string>{"plan001.pln"});
        }
        for (const auto& entry : fs::directory_iterator(Saves())) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "CurrentPlans" || name == "game000.gam" || name == "game000_plans") << name;
        }
    }
}

// Every member carries its task list chunk, so a member without a plan does not
// take the next member's list; older files without the chunk still read.
TEST_F(SaveGameTest, AMemberWithoutAPlanDoesNotSpoilTheNext)
{
    CWorldObject* second = Person("Second", 2, 0.2f);
    KnownPeople = {second};
    CObjectNode* van = Item("*van", 8, KIND_CAR);
    Possessions = {van};
    PlanCar = van;
    Member(hero);
    Member(second);
    CTaskList* planned = second->objectLogic->ResetPlannedTaskList();
    planned->AddTask(std::make_unique<CTaskItem>(7000, TASK_HERO_RECORD));
    const size_t tasks = planned->tasks.size();
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(BuildPlanFile("plan", bytes));

    second->objectLogic->ResetPlannedTaskList();
    EXPECT_EQ(LoadPlanFromMemory(bytes.data(), bytes.size()), 0) << Log();
    ASSERT_EQ(PlanMemberArray.size(), 2u);
    EXPECT_EQ(PlanMemberArray[1].member, second);
    ASSERT_NE(second->objectLogic->GetPlannedTaskList(), nullptr);
    EXPECT_EQ(second->objectLogic->GetPlannedTaskList()->tasks.size(), tasks);

    ASSERT_TRUE(SavePlan((Plans() / "plan001.pln").string(), "x"));
    EXPECT_EQ(LoadPlan((Plans() / "plan001.pln").string()), 0);
    EXPECT_TRUE(HasPlans());
}

// Another program saving the same plan at the same time has its temporary file beside it: a save
// here neither truncates nor takes that file, and the plan written is whole.
TEST_F(SaveGameTest, APlanIsWrittenThroughATemporaryFileOfItsOwn)
{
    Member(hero);
    const fs::path plan = Plans() / "plan000.pln";
    std::ofstream(plan.string() + ".tmp") << "another program's plan, half written";
    ASSERT_TRUE(SavePlan(plan.string(), "mine"));
    std::ifstream other(plan.string() + ".tmp");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(other), {}), "another program's plan, half written");
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(BuildPlanFile("mine", bytes));
    EXPECT_EQ(FileBytes(plan), bytes);
    // Nothing else is left beside it.
    size_t files = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(Plans()))
        files += e.path().filename().string().rfind("plan000.pln", 0) == 0;
    EXPECT_EQ(files, 2u);
}

// Older plan files keep no task list for a member without a plan, so that a member may be
// its nine words alone: a plan of one such member loads.
TEST_F(SaveGameTest, AnOlderPlanWhoseOnlyMemberHasNoListLoads)
{
    CObjectNode* van = Item("*van", 8, KIND_CAR);
    Possessions = {van};
    CChunkWriter w;
    w.WriteId(ChunkId("BURG"));
    w.WriteU32(0);
    w.BeginChunk(ChunkId("HEAD"), 2);
    for (int32_t word : {1, 0, int32_t(van->index), 1, RecorderIdOf(hero), -1, 0, 0, 0, 0, 0, 0, 0})
        w.WriteI32(word);
    w.EndChunk();
    w.WriteId(ChunkId("EOF "));
    w.WriteU32(0);
    const std::vector<uint8_t>& bytes = w.Data();
    EXPECT_EQ(LoadPlanFromMemory(bytes.data(), bytes.size()), 0) << Log();
    ASSERT_EQ(PlanMemberArray.size(), 1u);
    EXPECT_EQ(PlanMemberArray[0].member, hero);
    EXPECT_EQ(PlanCar, van);
}

// A new game's gang owns the hero car it starts with: a plan made with that car loads.
TEST_F(SaveGameTest, ThePlansCarMayBeTheCarTheGangStartsWith)
{
    CObjectNode* car = Item("*hero_car", 8, KIND_CAR);
    GangCars = {car};
    PlanCar = car;
    Member(hero);
    hero->objectLogic->ResetPlannedTaskList();
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(BuildPlanFile("plan", bytes));
    PlanCar = nullptr;
    EXPECT_EQ(LoadPlanFromMemory(bytes.data(), bytes.size()), 0) << Log();
    EXPECT_EQ(PlanCar, car);
}

// The saved plan keeps how far its recording went; loading it gives that end back to the recorder,
// so that the replay of an edited plan knows where the recording stopped.
TEST_F(SaveGameTest, APlanKeepsTheEndOfItsRecording)
{
    CObjectNode* van = Item("*van", 8, KIND_CAR);
    Possessions = {van};
    PlanCar = van;
    Member(hero);
    hero->objectLogic->ResetPlannedTaskList();
    PlanBurglaryNumber = 1;
    PlanRecordedEndTime = 0;
    MaxRecordedTime = 6450;
    ASSERT_TRUE(SavePlan((Plans() / "plan000.pln").string(), "x"));
    PlanBurglaryNumber = PlanRecordedEndTime = MaxRecordedTime = 0;
    EXPECT_EQ(LoadPlan((Plans() / "plan000.pln").string()), 0) << Log();
    EXPECT_EQ(PlanBurglaryNumber, 1);
    EXPECT_EQ(PlanRecordedEndTime, 6450);
    EXPECT_EQ(MaxRecordedTime, 6450);
    PlanBurglaryNumber = 0;
    MaxRecordedTime = 0;
}

// The tutorial's page on saving a plan (page 4) moves on once a plan has been saved; any other
// page stays, and so does page 4 when the plan could not be written.
TEST_F(SaveGameTest, SavingAPlanMovesTheTutorialOnFromItsSavingPage)
{
    PlanMemberArray.clear();
    Member(hero);
    PlanBurglaryNumber = 1;
    struct SCase
    {
        int32_t page;
        bool written;
        int32_t after;
    };
    for (const SCase c : {SCase{4, true, 5}, SCase{3, true, 3}, SCase{4, false, 4}}) {
        SCOPED_TRACE(testing::Message() << "page " << c.page << (c.written ? "" : ", not written"));
        Tutorial.Start();
        Tutorial.page = c.page;
        const fs::path file = c.written ? Plans() / "plan000.pln" : folder / "no such folder" / "plan000.pln";
        EXPECT_EQ(SavePlan(file.string(), "x"), c.written);
        EXPECT_EQ(Tutorial.page, c.after);
    }
    Tutorial.Stop();
    PlanBurglaryNumber = 0;
}

TEST_F(SaveGameTest, PlansThatCannotBeUsedGiveOneReason)
{
    CWorldObject* second = Person("Second", 2, 0.6f);
    CWorldObject* stranger = Person("Stranger", 3, 0.0f);
    CWorldObject* ghost = Person("Ghost", 4, 0.0f);
    // The plan's car comes into the world with the next free recorder id.
    CountWorldObjects(WorldRoot);
    CObjectNode* van = Item("*van", 8, KIND_CAR);
    CObjectNode* crowbar = Item("Crowbar", 7, KIND_TOOL);
    auto plan = [&](const std::function<void()>& arrange) {
        PlanMemberArray.clear();
        KnownPeople = {second};
        Possessions = {van};
        PlanCar = van;
        ClearObjectInstances();
        arrange();
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(BuildPlanFile("plan", bytes));
        return bytes;
    };
    auto withToolFor = [&](CWorldObject* a, CWorldObject* b) {
        CreateObjectInstance(crowbar, nullptr);
        Member(a).hands[0].item = ObjectInstances[0].object;
        Member(b).hands[0].item = ObjectInstances[0].object;
    };
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t reason;
    } cases[] = {
        {"a good plan", plan([&] { Member(hero); }), 0},
        {"bad magic", {'B', 'U', 'R', 'X', 0, 0, 0, 0}, PLAN_FILE_ERROR},
        {"no end", {'B', 'U', 'R', 'G', 0, 0, 0, 0}, PLAN_FILE_ERROR},
        {"a stranger", plan([&] { Member(stranger); }), PLAN_UNKNOWN_PERSON},
        {"one tool for two members", plan([&] { withToolFor(hero, hero); }), PLAN_UNKNOWN_TOOL},
        {"only BURG and EOF",
         {'B', 'U', 'R', 'G', 0, 0, 0, 0, 'E', 'O', 'F', ' ', 0, 0, 0, 0},
         PLAN_UNKNOWN_CAR},
        {"the second member's crime record 0.6", plan([&] {
             Member(hero);
             Member(second);
         }),
         PLAN_PERSON_UNDERCOVER},
    };
    for (Case& c : cases) {
        // A tool slot needs the gang's instance when the plan is read.
        if (std::string(c.what) == "one tool for two members") {
            ClearObjectInstances();
            CreateObjectInstance(crowbar, nullptr);
        }
        Possessions = {van};
        EXPECT_EQ(LoadPlanFromMemory(c.bytes.data(), c.bytes.size()), c.reason) << c.what << "\n" << Log();
    }

    // A person number beyond the table is refused: the person leaves the world's table, which the
    // reader rebuilds from the world (as the spawned car's id, it takes no place), and the plan,
    // which keeps whom its numbers named, says that the world is not the one it was made on.
    ghost->objectLogic->recorderId = int32_t(kMaxObjectId);
    std::vector<uint8_t> bytes = plan([&] { Member(ghost); });
    ghost->objectLogic->recorderId = int32_t(kSpecialObjectId);
    EXPECT_EQ(LoadPlanFromMemory(bytes.data(), bytes.size()), PLAN_WORLD_CHANGED);
    // So does a person numbered as the rebuilt table counts its entries, one past its last.
    const uint32_t tableCount = uint32_t(ObjectLogicTable.size());
    const uint8_t far[4] = {uint8_t(kMaxObjectId), uint8_t(kMaxObjectId >> 8), uint8_t(kMaxObjectId >> 16),
                            uint8_t(kMaxObjectId >> 24)};
    const auto person = std::search(bytes.begin(), bytes.end(), std::begin(far), std::end(far));
    ASSERT_NE(person, bytes.end());
    for (int i = 0; i < 4; ++i)
        person[i] = uint8_t(tableCount >> (8 * i));
    EXPECT_EQ(LoadPlanFromMemory(bytes.data(), bytes.size()), PLAN_WORLD_CHANGED) << "person " << tableCount;

    // The texts are looked up one at a time: the lookup keeps one buffer.
    const std::string failed = GetDisplayText("ERROR_LOADING_PLAN");
    const std::string noCar = GetDisplayText("ERROR_LOADING_PLAN_UNKNOWNCAR");
    EXPECT_EQ(PlanLoadMessage(PLAN_UNKNOWN_CAR), failed + "\n\n" + noCar);
    EXPECT_EQ(PlanLoadMessage(PLAN_UNKNOWN_CAR | PLAN_UNKNOWN_TOOL), failed + "\n\n");
}

} // namespace
