/*
 * Tests the screen-opening functions through the game's global state: the message box, the
 * tutorial controller, the save and plan slot lists, and the street inventory. Each function under
 * test writes into shared globals such as MessageMenuOpen, SaveManager, the list-open flags and
 * SelectMenu.entries, and the tests read the result back from them. For that reason the fixtures
 * set these globals before each test and restore or clear them afterwards. SlotLists points
 * SaveManager at a folder it creates and fills with chunk files carrying a caption block, so that
 * ShowGameSlots and ShowPlanSlots list real files. StreetInventory builds carriers and items on
 * top of BehaviourTest and removes the object instances after each test.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "GAMES/Rulo2/app/SaveGame.h"
#include "GAMES/Rulo2/interface/CSelectMenu.h"
#include "GAMES/Rulo2/interface/CTextTree.h"
#include "GAMES/Rulo2/world/ChunkFile.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "LIBS/System/LogPrintf.h"

#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/interface/CTutorial.h"
#include "GAMES/Rulo2/interface/OpenScreens.h"
#include "GAMES/Rulo2/world/ObjectInstances.h"
#include "tests/behaviour/BehaviourFixture.h"

TEST(OpenScreens, MessageBoxKeepsTheLastPurposeAndRaisesItsFlag)
{
    // The flag is cleared first, so the expected 1 can only come from these calls and not from an
    // earlier test.
    MessageMenuOpen = 0;
    OpenMessageMenu(0, "first", 3, 0);
    // The purpose of the second call, 7, replaces the 3 from the first call, and only the last
    // purpose is checked.
    OpenMessageMenu(0, "second", 7, 1);
    EXPECT_EQ(MessagePurpose, 7);
    EXPECT_EQ(MessageMenuOpen, 1);
    // MessageMenuOpen is global, so it is cleared again to keep it out of later tests.
    MessageMenuOpen = 0;
}

TEST(Tutorial, InactiveControllerIgnoresPageEvents)
{
    // This controller is never started, so NextPage(2) must not move it from page 2 even though 2
    // matches the page, and Stop must leave its state as it is.
    CTutorial tutorial;
    tutorial.page = 2;
    tutorial.NextPage(2);
    tutorial.Stop();
    EXPECT_EQ(tutorial.page, 2);
    EXPECT_EQ(tutorial.panelState, 0);
    EXPECT_EQ(tutorial.active, 0);
    // The global Tutorial must also stay inactive, which shows that the calls on the local object
    // did not reach it.
    EXPECT_EQ(Tutorial.active, 0);
}

namespace {

// A save folder in the temporary folder with game files whose information block is readable.
class SlotLists : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder name includes the process id, so test processes running side by side each get
        // their own folder.
        folder = std::filesystem::temp_directory_path() / ("varek_slots_" + std::to_string(::getpid()));
        // Anything left from an earlier run with the same id is removed before the folders are
        // created.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "CurrentPlans");
        // The whole manager is copied here so TearDown can restore it, because the tests point its
        // folders at the temporary folder.
        saved = SaveManager;
        SaveManager.savegameFolder = folder.string();
        SaveManager.plansFolder = (folder / "CurrentPlans").string();
        GameSaveListOpen = GameLoadListOpen = PlanLoadListOpen = PlanSaveListOpen = 0;
    }
    void TearDown() override
    {
        SaveManager = saved;
        GameSaveListOpen = GameLoadListOpen = PlanLoadListOpen = PlanSaveListOpen = 0;
        // SelectMenu is global, so its elements and entries are emptied to stop the next test from
        // seeing this test's list.
        SelectMenu.RemoveAllElements();
        SelectMenu.ClearEntries();
        std::filesystem::remove_all(folder);
    }
    void Write(const char* name, const std::string& caption)
    {
        CChunkWriter w;
        // A game file is the "GAME" id, a 32-bit zero and the caption block from WriteSaveInfo. A
        // failing ASSERT here only leaves Write, so the file is missing and the later expectations
        // fail instead.
        ASSERT_TRUE(w.WriteId(ChunkId("GAME")) && w.WriteU32(0) && WriteSaveInfo(w, caption));
        ASSERT_TRUE(w.BeginChunk(ChunkId("EOF "), 1) && w.EndChunk());
        // The temporary stream is closed at the end of this statement, so the whole file is on
        // disk before any list is built.
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(w.Data().data()), std::streamsize(w.Data().size()));
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        // The captions are collected in menu order, so a test can compare the whole list at once.
        for (const MenuSlot& slot : SelectMenu.entries)
            texts.push_back(slot.text);
        return texts;
    }
    std::filesystem::path folder;
    CSaveManager saved;
};

} // namespace

TEST_F(SlotLists, SavingOffersUsedSlotsAndTheLowestFreeOne)
{
    Write("game000.gam", "autosave");
    Write("game001.gam", "first");
    Write("game002.gam", "second");
    ShowGameSlots(true);
    EXPECT_EQ(GameSaveListOpen, 1);
    // The save list leaves out game000 and shows the two used slots followed by one empty slot.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"first", "second", GetDisplayText("EMPTY_SLOT")}));
    // The free slot is game003, the lowest unused number, joined to the folder with a backslash.
    EXPECT_EQ(SelectMenu.entries[2].fileName, SaveManager.savegameFolder + "\\game003.gam");
    EXPECT_EQ(SelectMenu.entries[2].fileExists, 0);
    EXPECT_EQ(SelectMenu.entries[0].fileExists, 1);
    // The game slot list is expected to turn thumbnails on.
    EXPECT_EQ(SelectMenu.thumbnails, 1);

    // Loading lists the autosave too and offers no empty slot.
    ShowGameSlots(false);
    EXPECT_EQ(GameLoadListOpen, 1);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"autosave", "first", "second"}));

    // A file whose information cannot be read is neither listed nor free, and named in the log.
    std::ofstream(folder / "game003.gam") << "not a saved game";
    const uint8_t logging = 1;
    const std::string log = (folder / "log.txt").string();
    // Logging is switched on only while the damaged file is scanned. The target is reset straight
    // afterwards because TearDown deletes the folder that holds log.txt.
    LogPrintfSetTarget(&logging, log.c_str());
    ShowGameSlots(true);
    LogPrintfSetTarget(nullptr, "");
    std::ifstream logged(log);
    const std::string text((std::istreambuf_iterator<char>(logged)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("game003.gam' is damaged: its caption cannot be read; the slot is not listed"),
              std::string::npos)
        << text;
    // The damaged game003 is neither listed nor offered as free, so the empty slot moves on to
    // game004.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"first", "second", GetDisplayText("EMPTY_SLOT")}));
    EXPECT_EQ(SelectMenu.entries[2].fileName, SaveManager.savegameFolder + "\\game004.gam");
}

TEST_F(SlotLists, LoadingPlansWithoutFilesGivesAnEmptyList)
{
    // With no plan files, the load list is still marked open but has no entries.
    ShowPlanSlots(false);
    EXPECT_EQ(PlanLoadListOpen, 1);
    EXPECT_TRUE(SelectMenu.entries.empty());
    ShowPlanSlots(true);
    // The save list offers exactly one slot, plan000, because no plan files exist yet.
    ASSERT_EQ(SelectMenu.entries.size(), 1u);
    EXPECT_EQ(SelectMenu.entries[0].fileName, SaveManager.plansFolder + "\\plan000.pln");
}

namespace {

class StreetInventory : public BehaviourTest
{
protected:
    void TearDown() override
    {
        SelectMenu.RemoveAllElements();
        SelectMenu.ClearEntries();
        // The object instances are global, so they are removed here before the base fixture tears
        // down.
        ClearObjectInstances();
        BehaviourTest::TearDown();
    }
};

} // namespace

// The street inventory of a character lists what it carries and the gang's common things, not
// what another character carries.
TEST_F(StreetInventory, ListsTheCarriersThingsAndTheCommonOnesOnly)
{
    CWorldObject* hero = Object("Hero", 1, 4);
    CWorldObject* other = Object("Accomplice", 2, 4);
    CreateObjectInstance(Item("Picklock", 1, 2), hero);
    CreateObjectInstance(Item("Crowbar", 2, 2), other);
    // A null carrier makes the Torch common, not carried by any one character.
    CreateObjectInstance(Item("Torch", 3, 0), nullptr);
    ASSERT_EQ(ObjectInstances.size(), 3u);
    // Collects each entry's instance pointer in menu order, so the checks depend on both
    // membership and order.
    const auto listed = [] {
        std::vector<const CObjectNode*> objects;
        for (const MenuSlot& slot : SelectMenu.entries)
            objects.push_back(slot.instance);
        return objects;
    };
    OpenSelectMenu(0, 1, 0, hero);
    // For the hero, the list holds its Picklock (instance 0) and the common Torch (instance 2),
    // but not the other character's Crowbar.
    EXPECT_EQ(listed(),
              (std::vector<const CObjectNode*>{ObjectInstances[0].object, ObjectInstances[2].object}));
    OpenSelectMenu(0, 1, 0, other);
    EXPECT_EQ(listed(),
              (std::vector<const CObjectNode*>{ObjectInstances[1].object, ObjectInstances[2].object}));
    // Without a carrier, every carried thing.
    OpenSelectMenu(0, 1, 0);
    // With no carrier argument, all three instances are listed.
    EXPECT_EQ(listed().size(), 3u);
}
