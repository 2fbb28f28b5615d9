// A world in which a great many objects lead to one: the game starts on it in seconds. Each
// path needs its way back, which the start adds; looking each one up in the list that grows
// with them, and taking them apart one by one as the program ends, cost the square of their
// number (300,000 paths did not start within minutes).
#include "tests/sample/SampleTestUtil.h"

#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/GamePasses.h"
#include "GAMES/Rulo2/world/ObjectPaths.h"
#include "GAMES/Rulo2/world/WorldFile.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldTreeWalk.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace {

using namespace sampletest;

constexpr int kPaths = 300'000;

// The sample with a square of `count` places beside the street, each leading to the square's
// middle (with `lamp` a lamp, which the editor's World Tree lets a designer pick); the middle
// leads nowhere yet.
void AddASquareOfPlaces(const fs::path& dir, int count = kPaths, bool lamp = false)
{
    ASSERT_TRUE(LoadWorld((dir / "Varek.wld").string().c_str(), LOADWORLD_OPEN));
    auto* square = new CWorldObject("Platz");
    square->objectKind = CWorldObject::KIND_GROUP;
    WorldRoot->AddChild(square);
    auto* middle = new CWorldObject("Mitte");
    middle->position = CVector(20.0f, 0.0f, 20.0f);
    if (lamp)
        middle->MakeLight();
    square->AddChild(middle);
    for (int i = 0; i < count; ++i) {
        auto* place = new CWorldObject;
        place->position = CVector(20.0f + float(i % 500) * 0.01f, 0.0f, 20.0f + float(i / 500) * 0.01f);
        square->AddChild(place);
        place->AddConnection(middle, false);
    }
    std::string error;
    ASSERT_TRUE(SaveWorld((dir / "Varek.wld").string().c_str(), &error)) << error;
    ClearWorld();
}

TEST(ManyPathsRun, TheGameStartsAndEndsInSecondsOnAWorldWhereThousandsOfPlacesLeadToOne)
{
    const fs::path dir = TempFolder("ManyPaths");
    std::string output;
    ASSERT_TRUE(MakeSample(dir, &output)) << output;
    {
        testsupport::KeepWorkingFolder keep;
        AddASquareOfPlaces(dir);
    }
    ASSERT_FALSE(HasFailure());
    std::error_code ec;
    ASSERT_TRUE(JoinInstallation(dir, VAREK_PROGRAM, "Varek", ec)) << ec.message();

    // Killed after three minutes: before, the start alone took longer.
    const auto began = std::chrono::steady_clock::now();
    const int rc = RunCommand("cd " + Quote(dir) + " && env XDG_CONFIG_HOME=" + Quote(dir / "config") +
                              " LSAN_OPTIONS=detect_leaks=0 VAREK_EXIT_AFTER_FRAMES=3"
                              " timeout -s KILL 180 ./Varek -window -logging > output.txt 2>&1");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << "after " << seconds << " s\n" << ReadText(dir / "output.txt");

    // Every place got its way back from the middle, one line each, and the game went on.
    const size_t loaded = log.find("World loaded successfuly");
    ASSERT_NE(loaded, std::string::npos) << ReadText(dir / "output.txt");
    const std::string repaired = "Missing connection (repaired)\n";
    int lines = 0;
    for (size_t at = log.find(repaired, loaded); at != std::string::npos; at = log.find(repaired, at + 1))
        ++lines;
    EXPECT_EQ(lines, kPaths);
    EXPECT_NE(log.find("Calculating anti-ground connections...", loaded), std::string::npos);
    if (!HasFailure())
        fs::remove_all(dir);
}

// The editor on a world where 200,000 places lead to the lamp in the square's middle: the load
// gives the lamp its ways back, more paths than one record of a world file can hold for the load
// to read it (1,000,000 bytes, 8 a path). Save World refuses, naming the lamp and the reason, and
// keeps the file: before, it wrote a world that no program could open again. The lamp deleted
// from the World Tree goes within its frame (each of its paths searched and shifted its own
// lists: 8 s for the frame before, 0.07 s now), and Save World then writes a file that loads back
// without it.
TEST(ManyPathsRun, TheEditorKeepsTheFileOfAHubTooLargeToReadBackAndDeletesTheHubInAMoment)
{
    constexpr int kHubPaths = 200'000;
    const fs::path dir = TempFolder("HubInEditor");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    {
        testsupport::KeepWorkingFolder keep;
        AddASquareOfPlaces(dir, kHubPaths, true);
    }
    ASSERT_FALSE(HasFailure());
    const std::vector<uint8_t> stored = ReadBytes(dir / "Varek.wld");
    std::ofstream(dir / "script.txt") << "3 command 32825          # Save World: refused\n"
                                         "4 command 32837          # View World-Tree\n"
                                         "5 tree 198 select World\\Platz\\Light\n"
                                         "6 command 32818          # Delete\n"
                                         "8 command 32825          # Save World\n"
                                         "9 command 32771          # Exit\n";
    // The heartbeat, read while the editor runs, times the frame of the delete: from the end of
    // frame 5 (the lamp selected) to the end of frame 6.
    const auto began = std::chrono::steady_clock::now();
    std::atomic<bool> ended{false};
    int rc = -1;
    std::thread run([&] {
        rc = RunCommand("cd " + Quote(dir) + " && env XDG_CONFIG_HOME=" + Quote(dir / "config") +
                        " LSAN_OPTIONS=detect_leaks=0 VAREK_NONINTERACTIVE=1 VAREK_FIXED_STEP=1"
                        " VAREK_EXIT_AFTER_FRAMES=12 VAREK_INPUT_SCRIPT=script.txt VAREK_HEARTBEAT=beat.txt"
                        " timeout -s KILL 180 ./VarekEdit -window -logging Varek.wld > output.txt 2>&1");
        ended = true;
    });
    std::optional<std::chrono::steady_clock::time_point> selected, deleted;
    while (!ended) {
        const std::string beat = ReadText(dir / "beat.txt");
        const int frame = beat.empty() ? -1 : std::atoi(beat.c_str());
        const auto now = std::chrono::steady_clock::now();
        if (frame >= 5 && !selected)
            selected = now;
        if (frame >= 6 && !deleted)
            deleted = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const std::string output = ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << "after " << seconds << " s\n" << output << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    ASSERT_TRUE(selected && deleted) << "the heartbeat was not seen";
    const double deleting = std::chrono::duration<double>(*deleted - *selected).count();
    EXPECT_LT(deleting, 2.0) << "seconds for the frame of the delete";

    // The first save told which object and why, and wrote nothing; the second one, without the
    // middle, went through and kept the untouched file as its backup.
    const std::string refused = "Save world failed!\n\n" + (dir / "Varek.wld").string() +
                                ": not saved, the file stays as it was: the object '\\Platz\\Light' with " +
                                std::to_string(kHubPaths) + " paths: its record would take ";
    EXPECT_NE(output.find(refused), std::string::npos) << output;
    EXPECT_NE(output.find("more than the 1000000 that a record of the file may hold to be read back -> OK"),
              std::string::npos)
        << output;
    size_t failures = 0;
    for (size_t at = output.find("Save world failed!"); at != std::string::npos;
         at = output.find("Save world failed!", at + 1))
        ++failures;
    EXPECT_EQ(failures, 1u) << output;
    EXPECT_TRUE(ReadBytes(dir / "Varek.bak") == stored) << "the file the refused save kept";
    {
        testsupport::KeepWorkingFolder keep;
        std::string error;
        ASSERT_TRUE(LoadWorld((dir / "Varek.wld").string().c_str(), LOADWORLD_OPEN, &error)) << error;
        const CWorldObject* square = FindWorldObject(WorldRoot, "\\Platz");
        ASSERT_NE(square, nullptr);
        int places = 0, lamps = 0;
        for (const CWorldObject* n = square->FirstObject(); n; n = n->NextObject())
            ++(n->objectKind == CWorldObject::KIND_LIGHT ? lamps : places);
        EXPECT_EQ(places, kHubPaths);
        EXPECT_EQ(lamps, 0) << "deleted";
        ClearWorld();
    }
    if (!HasFailure())
        fs::remove_all(dir);
}

// Deleting many objects at once: each object that went used to search the whole world for the
// tasks naming it, and the node list and its siblings for itself, so a delete cost the objects
// deleted times the world's size (a group of 64,000 trees froze the editor for half a minute).
// Two woods of 16,000 trees beside the sample's street: the first goes by the World Tree's Delete
// Group, the rest of the world by Select All and Delete; each within a frame of a moment.
TEST(ManyPathsRun, TheEditorDeletesAWoodOfThousandsOfTreesInAMoment)
{
    constexpr int kTrees = 16'000;
    const fs::path dir = TempFolder("WoodInEditor");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    {
        testsupport::KeepWorkingFolder keep;
        ASSERT_TRUE(LoadWorld((dir / "Varek.wld").string().c_str(), LOADWORLD_OPEN));
        const CWorldObject* trees = FindWorldObject(WorldRoot, "\\Strasse\\Baeume");
        ASSERT_TRUE(trees && trees->FirstObject());
        const CWorldObject* tree = trees->FirstObject();
        for (const char* name : {"Wald", "Forst"}) {
            auto* wood = new CWorldObject(name);
            wood->objectKind = CWorldObject::KIND_GROUP;
            WorldRoot->AddChild(wood);
            for (int i = 0; i < kTrees; ++i) {
                auto* t = new CWorldObject("Baum");
                t->objectKind = tree->objectKind;
                t->reference = tree->reference;
                t->position = CVector(30.0f + float(i % 200) * 0.3f, tree->position.y, float(i / 200) * 0.3f);
                wood->AddChild(t);
            }
        }
        std::string error;
        ASSERT_TRUE(SaveWorld((dir / "Varek.wld").string().c_str(), &error)) << error;
        ClearWorld();
    }
    // The second wood made a macro, which the Model List's preview then shows: choosing a light
    // empties the preview, and Delete Makro takes the macro's 16,000 trees.
    std::ofstream(dir / "script.txt") << "3 command 32837          # View World-Tree\n"
                                         "4 tree 198 select World\\Forst\n"
                                         "5 dialog 373 wait\n"
                                         "5 command 32821          # Add Macro...\n"
                                         "6 clickcontrol 373 1178  # its name\n"
                                         "7 char Forst\n"
                                         "8 key RETURN press\n"
                                         "10 command 32784         # View Model-List\n"
                                         "11 tree 190 select Macros\\Forst\n"
                                         "14 tree 190 select Lights\\Point\n"
                                         "16 tree 190 rclick Macros\\Forst\n"
                                         "18 command 32877         # Delete Makro\n"
                                         "20 tree 198 rclick World\\Wald\n"
                                         "21 answer ok\n"
                                         "21 command 32898         # Delete Group\n"
                                         "24 key CONTROL down\n"
                                         "24 key A press           # Select All\n"
                                         "24 key CONTROL up\n"
                                         "25 key DELETE press\n"
                                         "27 command 32825         # Save World\n"
                                         "28 command 32771         # Exit\n";
    // The heartbeat, read while the editor runs, times the frames of the deletes: frame F from the
    // end of frame F - 1.
    std::atomic<bool> ended{false};
    int rc = -1;
    std::thread run([&] {
        rc = RunCommand("cd " + Quote(dir) + " && env XDG_CONFIG_HOME=" + Quote(dir / "config") +
                        " LSAN_OPTIONS=detect_leaks=0 VAREK_NONINTERACTIVE=1 VAREK_FIXED_STEP=1"
                        " VAREK_EXIT_AFTER_FRAMES=30 VAREK_INPUT_SCRIPT=script.txt VAREK_HEARTBEAT=beat.txt"
                        " timeout -s KILL 180 ./VarekEdit -window -logging Varek.wld > output.txt 2>&1");
        ended = true;
    });
    std::optional<std::chrono::steady_clock::time_point> ends[30];
    while (!ended) {
        const std::string beat = ReadText(dir / "beat.txt");
        const int frame = beat.empty() ? -1 : std::atoi(beat.c_str());
        const auto now = std::chrono::steady_clock::now();
        for (int f = 0; f < 30; ++f)
            if (frame >= f && !ends[f])
                ends[f] = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.join();
    const std::string output = ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << output << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    const auto took = [&ends](int frame) {
        return ends[frame - 1] && ends[frame]
                   ? std::chrono::duration<double>(*ends[frame] - *ends[frame - 1]).count()
                   : -1.0;
    };
    for (const auto& [frame, what] :
         std::initializer_list<std::pair<int, const char*>>{{14, "the preview of the macro emptied"},
                                                            {18, "Delete Makro"},
                                                            {21, "Delete Group"},
                                                            {25, "Select All's Delete"}}) {
        const double seconds = took(frame);
        EXPECT_GE(seconds, 0.0) << "the heartbeat of frame " << frame << " was not seen";
        EXPECT_LT(seconds, 1.0) << "seconds for the frame of " << what;
    }

    // The first wood went whole, then everything Select All took: the second wood, the street.
    const std::string dump = (dir / "dump.txt").string();
    ASSERT_EQ(RunCommand(std::string("'") + VAREK_TOOL_PATH + "' world dump " + Quote(dir / "Varek.wld") +
                         " >" + Quote(dump) + " 2>&1"),
              0);
    const std::string world = ReadText(dump).substr(ReadText(dump).find("World tree:"));
    EXPECT_EQ(world.find("\"Wald\""), std::string::npos) << world.substr(0, 2000);
    EXPECT_EQ(world.find("\"Baum\""), std::string::npos) << world.substr(0, 2000);
    EXPECT_NE(world.find("group \"Forst\""), std::string::npos) << world.substr(0, 2000);
    if (!HasFailure())
        fs::remove_all(dir);
}

// A saved game keeps the state of a bounded number of objects: a world the editor fills to 10
// short of it (the sample's objects and copies of one of them, 20 in a group of their own)
// refuses a paste and a macro's place of those 20 with one box each, where each object past the
// bound had a box of its own.
TEST(ManyPathsRun, APasteOrAMacroThatWouldTakeTheWorldPastTheObjectsASavedGameKeepsIsRefusedWithOneBox)
{
    constexpr size_t kCrates = 20;
    const fs::path dir = TempFolder("ObjectBound");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    std::string name;
    {
        testsupport::KeepWorkingFolder keep;
        ASSERT_TRUE(LoadWorld((dir / "Varek.wld").string().c_str(), LOADWORLD_OPEN));
        const CWorldObject* model = nullptr;
        WalkWorldTree(WorldRoot->FirstObject(), [&model](CWorldObject* n) {
            if (!model && n->Definition() && n->Definition()->objectLogic)
                model = n;
        });
        ASSERT_TRUE(model);
        name = model->Definition()->GetName();
        const size_t sample = CountObjectsTakingIds(WorldRoot->FirstObject());
        for (const auto& [group, count] :
             {std::pair<const char*, size_t>{"Lager", kMaxObjectId - 10 - sample - kCrates},
              {"Kisten", kCrates}}) {
            auto* store = new CWorldObject(group);
            store->objectKind = CWorldObject::KIND_GROUP;
            WorldRoot->AddChild(store);
            for (size_t i = 0; i < count; ++i) {
                auto* o = new CWorldObject(name.c_str());
                o->objectKind = model->objectKind;
                o->reference = model->reference;
                o->position =
                    CVector(30.0f + float(i % 300) * 0.3f, model->position.y, float(i / 300) * 0.3f);
                store->AddChild(o);
            }
        }
        std::string error;
        ASSERT_TRUE(SaveWorld((dir / "Varek.wld").string().c_str(), &error)) << error;
        ClearWorld();
    }
    // The objects of the World tree (the dump lists the macros' before it).
    const auto placed = [&dir] {
        const std::string dump = DumpAfterFirstLine(dir, "Varek.wld");
        const size_t tree = dump.find("World tree:");
        return tree == std::string::npos ? size_t(0) : Occurrences(dump.substr(tree), "object #");
    };
    const size_t objects = placed();
    ASSERT_EQ(objects, kMaxObjectId - 10);
    std::ofstream(dir / "script.txt") << "3 command 32837          # View World-Tree\n"
                                         "4 tree 198 select World\\Kisten\n"
                                         "5 dialog 373 wait\n"
                                         "5 command 32821          # Add Macro...\n"
                                         "6 clickcontrol 373 1178  # its name\n"
                                         "7 char Kisten\n"
                                         "8 key RETURN press\n"
                                         "10 tree 198 select World\\Kisten\n"
                                         "11 command 32816         # Copy\n"
                                         "12 click left 320 300    # the paste: refused\n"
                                         "13 key ESCAPE press      # the buffer emptied\n"
                                         "14 command 32784         # View Model-List\n"
                                         "15 tree 190 select Macros\\Kisten\n"
                                         "16 move 300 350\n"
                                         "17 click left 320 360    # the macro's place: refused\n"
                                         "24 command 32825         # Save World\n"
                                         "25 command 32771         # Exit\n";
    const auto start = std::chrono::steady_clock::now();
    const int rc =
        RunCommand("cd " + Quote(dir) + " && env XDG_CONFIG_HOME=" + Quote(dir / "config") +
                   " LSAN_OPTIONS=detect_leaks=0 VAREK_NONINTERACTIVE=1 VAREK_FIXED_STEP=1"
                   " VAREK_EXIT_AFTER_FRAMES=30 VAREK_INPUT_SCRIPT=script.txt"
                   " timeout -s KILL 180 ./VarekEdit -window -logging Varek.wld > output.txt 2>&1");
    std::printf("the editor's run: %.1f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    const std::string bound = std::to_string(kMaxObjectId);
    const std::string holds = "MessageBox [Varek] The world holds " + std::to_string(kMaxObjectId - 10) +
                              " objects; these " + std::to_string(kCrates) + " would take it past " + bound;
    EXPECT_EQ(Occurrences(log, "MessageBox [Varek] "), 2u)
        << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
    EXPECT_EQ(Occurrences(log, holds), 2u) << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
    EXPECT_NE(log.find("Nothing was pasted."), std::string::npos);
    EXPECT_NE(log.find("Nothing was placed."), std::string::npos);
    EXPECT_EQ(log.find("Illegal object-id"), std::string::npos);

    // Saved as it was: neither the paste nor the macro added an object.
    EXPECT_EQ(placed(), objects);
    if (!HasFailure())
        fs::remove_all(dir);
}

} // namespace
