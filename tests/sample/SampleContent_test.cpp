// The sample installation read back: the level through varek-tool and the world
// reader, the resources through the image and model readers, the dialog texts
// through the program's loader, the demo settings through the ini reader.
#include "tests/sample/SampleTestUtil.h"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <regex>
#include <sched.h>
#include <set>

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/Enumerate.h"
#include "GAMES/Rulo2/Model.h"
#include "GAMES/Rulo2/TexturePage.h"
#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/GameClock.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/interface/CTextTree.h"
#include "GAMES/Rulo2/interface/DialogTexts.h"
#include "GAMES/Rulo2/navigation/InstallNavigation.h"
#include "GAMES/Rulo2/navigation/Navigation.h"
#include "GAMES/Rulo2/navigation/PathFinder.h"
#include "GAMES/Rulo2/navigation/StreetNet.h"
#include "GAMES/Rulo2/render/InstallRender.h"
#include "GAMES/Rulo2/world/CFrameNode.h"
#include "GAMES/Rulo2/world/CMeshDrawing.h"
#include "GAMES/Rulo2/world/CMeshNode.h"
#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/HouseFloors.h"
#include "GAMES/Rulo2/world/ObjectPaths.h"
#include "GAMES/Rulo2/world/WorldFile.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "LIBS/Image/imgImage.h"
#include "platform/files/Files.h"
#include "platform/win/IniFile.h"
#include "tests/navigation/StreetWorld.h"

namespace {

using namespace sampletest;

// Fixture for tests that read the shared sample installation in the folder `dir` points to. Its
// one helper, Tool, runs varek-tool inside that folder so the tool's relative file names, such as
// "Varek.wld", resolve against the installation.
class SampleContent : public SampleSuite<SampleContent>
{
protected:
    // Builds the shell line "cd <dir> && '<tool>' <args> ><out> 2>/dev/null", stores its exit
    // status in *rc and returns only what the tool wrote to standard output. Standard error is
    // dropped, so on a failure the returned text may be empty. `args` goes in unquoted, so each
    // word must already be safe for the shell.
    std::string Tool(const std::string& args, int* rc)
    {
        // The capture file lies beside the installation folder, not in it: for "/tmp/x" it is
        // "/tmp/x.tool". A test that walks every file of the folder never sees it, even while it
        // exists.
        const fs::path out = dir->string() + ".tool";
        *rc = RunCommand(std::string("cd ") + Quote(*dir) + " && '" + VAREK_TOOL_PATH + "' " + args + " >" +
                         Quote(out) + " 2>/dev/null");
        std::string text = ReadText(out);
        // The capture is removed at once, so the next Tool call starts from a missing file and
        // never reads an older run's output.
        fs::remove(out);
        return text;
    }
};

// Counts occurrences of `needle`, overlaps included, because each search resumes one character
// after the last hit. Example: "aaa" holds "aa" twice, at 0 and 1. An empty needle matches at
// every position, so it counts text.size() + 1.
int Count(const std::string& text, const std::string& needle)
{
    int n = 0;
    for (size_t p = text.find(needle); p != std::string::npos; p = text.find(needle, p + 1))
        ++n;
    return n;
}

TEST_F(SampleContent, TheWorldDumpListsHousesFloorsStairsDoorsWindowsLightsAndTheHero)
{
    int rc = 0;
    // "world dump" prints the level as text. Every check below counts or finds fixed wording in
    // that text, such as `group "Name"` or `"Name" at`.
    const std::string dump = Tool("world dump Varek.wld", &rc);
    ASSERT_EQ(rc, 0) << dump;
    // Each needle must occur exactly this often, so adding a house, floor or window to the sample
    // means updating these numbers. Example: five houses with Stockwerk_1 to Stockwerk_3 each give
    // 5 of every floor group.
    const std::pair<std::string, int> expected[] = {
        {"TEXP  4 PAGE", 1},
        {"group \"Haus_A\"", 1},
        {"group \"Haus_B\"", 1},
        {"group \"Haus_C\"", 1},
        {"group \"Haus_D\"", 1},
        // The second burglary's jeweller's.
        {"group \"Haus_E\"", 1},
        {"group \"Stockwerk_1\"", 5},
        {"group \"Stockwerk_2\"", 5},
        // Each roof a floor of its own, over the upper floor, with an outside only.
        {"group \"Stockwerk_3\"", 5},
        {"group \"innen\"", 10},
        {"group \"aussen\"", 15},
        {"\"Treppe_Holz_L\" at", 2},
        {"\"Treppe_Holz_R\" at", 3},
        {"\"Door_Left\" at", 1},
        {"\"Door_Right\" at", 2},
        {"\"Window_Left\" at", 10},
        {"\"Window_Right\" at", 15},
        {"light spot", 2},
        {"\"Hero\" at", 1},
        {"\"Door_Locked_Left\" at", 1},
        {"\"Door_Locked_Right\" at", 1},
        {"\"Alarmanlage\" at", 1},
    };
    for (const auto& [needle, n] : expected)
        EXPECT_EQ(Count(dump, needle), n) << needle << "\n" << dump;
    // At least, not exactly: this count may grow without breaking the test.
    EXPECT_GE(Count(dump, "light point"), 11) << dump;
    // The road's eight street pieces, two pavements, five garden paths, per house two floors and
    // the stairs, the two halves of the back yard's paving, and the bar's terrace.
    EXPECT_EQ(Count(dump, " connections "), 33) << dump;
    // The hero and the passer-by stand on figures of their own: a character's label is the text of
    // its figure's name, and the passer-by is no hero.
    for (const std::string name : {"Hero", "Passant"}) {
        // A character's definition line reads `"Hero" states STAND(model #N)`. The number N is cut
        // from the end of that prefix up to the next ')'.
        const std::string states = "\"" + name + "\" states STAND(model #";
        const size_t at = dump.find(states);
        ASSERT_NE(at, std::string::npos) << states;
        // The length is the position of ')' minus the end of the prefix. If no ')' follows, find
        // gives npos and substr takes the rest of the dump.
        const std::string number = dump.substr(at + states.size(), dump.find(')', at) - at - states.size());
        // The model list prints each model as `  #N "Name" folder`. The figure the character
        // stands on must carry the character's own name, which is what its label text is keyed by.
        EXPECT_NE(dump.find("  #" + number + " \"" + name + "\" folder"), std::string::npos)
            << name << " stands on model #" << number;
    }
    // Doors and windows with the states their behaviour switches between.
    for (const char* definition : {"\"Door_Left\" states", "\"Door_Right\" states", "\"Window_Left\" states",
                                   "\"Window_Right\" states"}) {
        const size_t at = dump.find(definition);
        ASSERT_NE(at, std::string::npos) << definition;
        // Only the definition's own line is searched, so states named by a later line cannot
        // satisfy the check.
        const std::string line = dump.substr(at, dump.find('\n', at) - at);
        size_t from = 0;
        // Each state is searched from where the previous one was found, so the four must appear in
        // this order. " OPEN(" cannot match inside " OPENING(" because the bracket follows the
        // name directly.
        for (const char* state : {" CLOSED(", " OPENING(", " OPEN(", " CLOSING("}) {
            const size_t p = line.find(state, from);
            EXPECT_NE(p, std::string::npos) << line << ": " << state;
            // A missing state leaves `from` where it was, so the remaining states are still
            // checked and reported.
            from = p == std::string::npos ? from : p;
        }
    }
}

TEST_F(SampleContent, TheWorldLogicListsTheHeroTheDoorsAndTheWindows)
{
    int rc = 0;
    // "world logic" prints each placed object's behaviour: its recorder id, kind and tasks.
    const std::string logic = Tool("world logic Varek.wld", &rc);
    ASSERT_EQ(rc, 0) << logic;
    const struct
    {
        const char* definition;
        const char* kind;
        const char* task;
    } expected[] = {
        {"\"Hero\" recorder id", "kind 4 \"Hero\"", "\"Hero\" start 0"},
        {"\"Door_Left\" recorder id", "kind 7 \"Door_Left\"", "\"Door\" start 0"},
        {"\"Door_Right\" recorder id", "kind 7 \"Door_Right\"", "\"Door\" start 0"},
        {"\"Window_Left\" recorder id", "kind 8 \"Window_Left\"", "\"Window\" start 0"},
        {"\"Window_Right\" recorder id", "kind 8 \"Window_Right\"", "\"Window\" start 0"},
    };
    for (const auto& e : expected) {
        const size_t at = logic.find(e.definition);
        ASSERT_NE(at, std::string::npos) << e.definition << "\n" << logic;
        // An object's block runs up to the next line starting with "  #", or to the end of the
        // text for the last one.
        const size_t end = logic.find("\n  #", at + 1);
        const std::string block = logic.substr(at, end == std::string::npos ? std::string::npos : end - at);
        EXPECT_NE(block.find(e.kind), std::string::npos) << block;
        EXPECT_NE(block.find(e.task), std::string::npos) << block;
    }
    EXPECT_NE(logic.find("Strength: 25"), std::string::npos) << "the hero's carrying capacity\n" << logic;

    // The street's traffic came last: its recorder ids follow every other object's, so that plans
    // and saved games made before it still name the same objects. Haus_C's alarm system phones the
    // police car, which waits for the call.
    int highest = 0, lowestTraffic = 1 << 30;
    // Matches lines of the form `"" of "Name" recorder id N`. It captures the definition name and
    // the id of each such placed object.
    static const std::regex placed("\"\" of \"([^\"]+)\" recorder id ([0-9]+)");
    for (auto m = std::sregex_iterator(logic.begin(), logic.end(), placed); m != std::sregex_iterator();
         ++m) {
        const std::string name = (*m)[1].str();
        const int id = std::stoi((*m)[2].str());
        // These five names are the street traffic. Every other matched object counts toward
        // `highest`.
        if (name == "Taxistand" || name == "Taxi" || name == "Taxi_wartend" || name == "Lieferwagen" ||
            name == "Polizeiauto")
            lowestTraffic = std::min(lowestTraffic, id);
        else
            highest = std::max(highest, id);
    }
    // Every traffic id must exceed every other id. With no traffic matched, lowestTraffic stays at
    // 1 << 30 and the check passes. With no other object matched, highest stays 0.
    EXPECT_GT(lowestTraffic, highest) << logic;
    const size_t system = logic.find("\"\" of \"Alarmanlage\"");
    ASSERT_NE(system, std::string::npos) << logic;
    // This block ends at the next line starting with `  "`. If none follows, the npos length takes
    // the rest of the text.
    const std::string systemBlock = logic.substr(system, logic.find("\n  \"", system + 1) - system);
    EXPECT_NE(systemBlock.find("\"GenerateActionCode\""), std::string::npos) << systemBlock;
    const size_t police = logic.find("\"\" of \"Polizeiauto\"");
    ASSERT_NE(police, std::string::npos) << logic;
    const std::string policeBlock = logic.substr(police, logic.find("\n  \"", police + 1) - police);
    // The police car's block must name each of these tasks and the siren sound. That is how it
    // waits, then answers the alarm system's call.
    for (const char* task : {"\"DoNothing\"", "\"Wait\"", "\"PlaySound\"", "\"Polizeiauto\"", "POLICE_SIREN"})
        EXPECT_NE(policeBlock.find(task), std::string::npos) << task << "\n" << policeBlock;
}

// A tool's values go under the labels the Object Properties window gives them: the picklock
// applies to wood (1) better than to glass (0.3) and steel (0.5), and is loudest on steel and
// high-tech (0.1).
TEST_F(SampleContent, TheWorldLogicNamesAToolsValuesAsTheEditorDoes)
{
    int rc = 0;
    const std::string logic = Tool("world logic Varek.wld", &rc);
    ASSERT_EQ(rc, 0) << logic;
    // The picklock's definition, kind 2. Its block ends at the next "  #" line, or at the end of
    // the text.
    const size_t at = logic.find("kind 2 \"Dietrich\"");
    ASSERT_NE(at, std::string::npos) << logic;
    const std::string block = logic.substr(at, logic.find("\n  #", at) - at);
    // Each value ends with a space, so "Wood: 1 " cannot match a longer number such as "Wood:
    // 1.5".
    for (const char* value : {"Applicability Glas: 0.3 ", "Applicability Wood: 1 ",
                              "Applicability Steel: 0.5 ", "Applicability HighTech: 0 ", "Noise Glas: 0.05 ",
                              "Noise Wood: 0.05 ", "Noise Steel: 0.1 ", "Noise HighTech: 0.1 "})
        EXPECT_NE(block.find(value), std::string::npos) << value << "\n" << block;
}

TEST_F(SampleContent, TheWorldSurvivesAnEditorLoadAndSaveByteForByte)
{
    int rc = 0;
    // The tool reads Varek.wld and writes it back as again.wld, as the editor's load and save
    // would.
    Tool("world roundtrip Varek.wld again.wld", &rc);
    ASSERT_EQ(rc, 0);
    const std::vector<uint8_t> first = ReadBytes(*dir / "Varek.wld"), second = ReadBytes(*dir / "again.wld");
    // A size floor, so two empty or truncated files cannot pass the comparison as equal.
    EXPECT_GT(first.size(), 100000u);
    EXPECT_TRUE(first == second) << "sizes " << first.size() << " and " << second.size();
    // Both the copy and the backup the save leaves are removed. The shared folder then again holds
    // only what the sample maker wrote, which ASecondRunWritesTheSameBytes compares file by file.
    fs::remove(*dir / "again.wld");
    fs::remove(*dir / "again.bak");
}

// A device that keeps textures in memory only, so the editor reads the pages.
struct STextureDevice
{
    // Creates a DirectDraw object and a device description with hardware texturing at up to
    // 256×256. It offers two 16-bit texture formats, then installs both into the global DX state
    // the texture code reads.
    STextureDevice()
    {
        EXPECT_EQ(DirectDrawCreateEx(nullptr, &dd), DD_OK);
        info.texturing = true;
        info.hardware = true;
        info.maxTextureWidth = info.maxTextureHeight = 256;
        // Each format is allocated here and owned by `info.textureFormats`. The destructor deletes
        // them.
        auto format = [&](uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
            auto* f = new TextureFormatInfo();
            f->format = D3DMakeRGBFormat(bits, r, g, b, a);
            f->rgb = 1;
            f->hasAlpha = a != 0;
            f->bitsPerPixel = int32_t(bits);
            info.textureFormats.add(f);
        };
        // 16-bit formats: 5-6-5 red, green and blue with no alpha, then 1-5-5-5 whose top bit is
        // the alpha mask.
        format(16, 0xF800, 0x07E0, 0x001F, 0);
        format(16, 0x7C00, 0x03E0, 0x001F, 0x8000);
        // From here on the global DX points at this object's members, so this object must outlive
        // every texture the test creates.
        DX.directDraw = dd;
        DX.deviceInfo = &info;
    }
    // DX is restored before `info` goes away, so the global never points at freed formats. The
    // DirectDraw object is released last, and only if it was created.
    ~STextureDevice()
    {
        DX = saved;
        for (TextureFormatInfo* f : info.textureFormats)
            delete f;
        if (dd)
            dd->Release();
    }
    // Members are initialised before the constructor body runs, so this copies the DX state as it
    // was before the body replaced it.
    DirectXState saved = DX;
    IDirectDraw7* dd = nullptr;
    D3DDeviceInfo info;
};

// The level as the libraries read it, in the editor.
class SampleWorld : public SampleContent
{
protected:
    // Order matters. The base SetUp comes first, then the texture device, so pages loaded with the
    // world have a device to go to. The render and navigation hooks are installed before the load,
    // which builds the street network.
    void SetUp() override
    {
        SampleContent::SetUp();
        device = std::make_unique<STextureDevice>();
        // As the program has them: models bind their materials to the pages, and a load builds
        // the street network.
        InstallRender();
        InstallNavigation();
        // The mode flag and current folder are saved here and restored in TearDown, so changes
        // made for this fixture do not leak into later tests.
        savedMode = GameModeFlag;
        GameModeFlag = 0;
        savedFolder = platform::GetCurrentDirectory();
        CreateWorldRoots();
        std::string error;
        // A fatal failure here ends SetUp before Collect. Google Test then skips the test body but
        // still runs TearDown.
        ASSERT_TRUE(LoadWorld((*dir / "Varek.wld").string().c_str(), LOADWORLD_OPEN, &error)) << error;
        Collect(WorldRoot->FirstObject());
    }
    // Objects go first, then pages, then every texture, and only then the device. The DX state the
    // textures were made with is thus restored after nothing uses it. The folder and mode flag
    // come last.
    void TearDown() override
    {
        DestroyWorldRoots();
        CTexturePage::DeleteAll();
        // Each delete must unlink the texture from the list First() reads. The loop ends only when
        // that list is empty.
        while (CTexture::First())
            delete CTexture::First();
        device.reset();
        platform::SetCurrentDirectory(savedFolder);
        GameModeFlag = savedMode;
    }
    // Depth-first, parent before children: each object is appended, then its children are
    // collected before the next sibling. For a house with floors A and B, the order is house, A
    // and its contents, then B.
    void Collect(CWorldObject* first)
    {
        for (CWorldObject* n = first; n; n = n->NextObject()) {
            nodes.push_back(n);
            Collect(n->FirstObject());
        }
    }
    // Every collected object whose definition bears this name. Objects without a definition are
    // skipped.
    std::vector<CWorldObject*> ObjectsOf(const char* definition) const
    {
        std::vector<CWorldObject*> found;
        for (CWorldObject* n : nodes)
            if (n->Definition() && std::string(n->Definition()->GetName()) == definition)
                found.push_back(n);
        return found;
    }

    std::unique_ptr<STextureDevice> device;
    std::vector<CWorldObject*> nodes;
    // Overwritten in SetUp with the flag's value at that time; TearDown writes it back.
    uint8_t savedMode = 1;
    std::string savedFolder;
};

TEST_F(SampleWorld, StairsDoorsAndWindowsLieInTheirHousesAndFloors)
{
    int stairs = 0;
    for (CWorldObject* n : nodes) {
        // Only objects IsStairs accepts are located. The sample has one staircase per house, five
        // in all.
        if (!IsStairs(n))
            continue;
        ++stairs;
        CWorldObject *house = nullptr, *floor = nullptr;
        int32_t number = 0;
        uint8_t inside = 0;
        // GetLocation reports the house and floor an object lies in, the floor's number, and
        // whether it belongs to the inside part.
        GetLocation(n, &house, &floor, &number, &inside);
        ASSERT_NE(house, nullptr);
        EXPECT_EQ(number, 1) << "the stairs start on the ground floor";
        EXPECT_EQ(inside, 1) << "the cut-away hides the stairs with the inside";
    }
    EXPECT_EQ(stairs, 5);

    for (const char* name : {"Door_Left", "Door_Right", "Window_Left", "Window_Right"}) {
        const std::vector<CWorldObject*> objects = ObjectsOf(name);
        ASSERT_FALSE(objects.empty()) << name;
        for (CWorldObject* o : objects) {
            CWorldObject *house = nullptr, *floor = nullptr;
            int32_t number = 0;
            uint8_t inside = 0;
            GetLocation(o, &house, &floor, &number, &inside);
            EXPECT_NE(house, nullptr) << name << " outside a house";
            // Doors and windows sit on the ground floor or the upper floor, never on a roof, which
            // would be floor 3.
            EXPECT_TRUE(number == 1 || number == 2) << name;
            EXPECT_EQ(inside, 0) << name << " must stay visible from the street";
        }
        // The states are read from the first object's definition. Every object found shares its
        // name.
        CObjectNode* d = objects.front()->Definition();
        for (const char* state : {"CLOSED", "OPENING", "OPEN", "CLOSING"})
            ASSERT_NE(d->FindState(state), nullptr) << name << " " << state;
        // The node stands at the model's centre: open and closed must share it,
        // or the object would jump when it changes state.
        CRootNode* open = d->FindState("OPEN")->GetModelRoot();
        CRootNode* closed = d->FindState("CLOSED")->GetModelRoot();
        ASSERT_NE(open, nullptr);
        ASSERT_NE(closed, nullptr);
        EXPECT_NE(open, closed);
        // Each of the three axes is compared within 1e-5, for both the centre and the box's
        // extent. A different size would also shift how the object sits.
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(open->originalCentre[a], closed->originalCentre[a], 1e-5f) << name << " axis " << a;
            EXPECT_NEAR(open->boundsMax[a] - open->boundsMin[a], closed->boundsMax[a] - closed->boundsMin[a],
                        1e-5f);
        }
    }
}

TEST_F(SampleWorld, LightsAndTheJointedHeroAreThere)
{
    std::map<int, int> lights;
    // Counts the lights by their Direct3D type.
    for (CWorldObject* n : nodes)
        if (SWorldLight* l = n->Light()) {
            ++lights[l->light.dltType];
            EXPECT_GT(l->light.dvRange, 0.0f);
            // Lightmaps bake a light only in the phases its word names.
            EXPECT_NE(l->lightWord & 0xFu, 0u);
        }
    EXPECT_GE(lights[D3DLIGHT_POINT], 4);
    EXPECT_GE(lights[D3DLIGHT_SPOT], 1);

    const std::vector<CWorldObject*> heroes = ObjectsOf("Hero");
    ASSERT_EQ(heroes.size(), 1u);
    // The hero's figure is the model of his definition's first state.
    CRootNode* hero = heroes.front()->Definition()->firstState->GetModelRoot();
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->snapperCount, 1) << "the \"snapperShape\" locator";
    int joints = 0;
    // Breadth-first over the node tree. The queue holds the first child of each sibling list. The
    // inner loop walks those siblings and queues each one's own first child, so every node is
    // visited once.
    std::deque<CNode*> open = {hero->firstChild};
    while (!open.empty()) {
        CNode* n = open.front();
        open.pop_front();
        for (; n; n = n->next) {
            // Joint nodes are told apart from other nodes by their dynamic type.
            if (dynamic_cast<CJointNode*>(n))
                ++joints;
            if (n->firstChild)
                open.push_back(n->firstChild);
        }
    }
    EXPECT_GE(joints, 8);
    EXPECT_GT(hero->vertexCount, 0u);
}

// The game labels every character in the view with the text its model's name keys: a missing one
// shows "text not found" over the figure (the back yard's caretaker and pigeons did, seen from the
// bar).
TEST_F(SampleWorld, EveryCharacterHasALabelText)
{
    CTextTree texts;
    std::string error;
    // The English demo dialog file, the one the test's comment refers to.
    ASSERT_TRUE(LoadDialogTextsFrom((*dir / "data" / "dialogs_eng_demo.txt").string(), texts, false, &error))
        << error;
    // A set, so a key missing for many characters is reported once, in sorted order.
    std::set<std::string> missing;
    int characters = 0;
    for (CWorldObject* n : nodes) {
        // Only objects whose logic says they are characters and that have a named figure count.
        CRootNode* shape = n->objectLogic && n->objectLogic->IsCharacter() ? n->GetShapeRoot() : nullptr;
        if (!shape || !shape->GetName())
            continue;
        ++characters;
        // The label key is "CHR_" followed by the figure's name: a figure named "Haendler" is
        // looked up as "CHR_Haendler".
        const std::string key = std::string("CHR_") + shape->GetName();
        if (!texts.Find(key.c_str()))
            missing.insert(key);
    }
    // A floor on the count, so the check cannot pass by finding no characters.
    EXPECT_GE(characters, 10);
    std::string names;
    for (const std::string& key : missing)
        names += " " + key;
    EXPECT_TRUE(missing.empty()) << "no label text:" << names;
}

// Only the hero wears his figure, and so his label, where the player walks: the double who stands
// in for him in the outro waits in the back yard, the stage hand upstairs in a house (he stood on
// the pavement by the bar, a second "Hero" in the way to the fence).
TEST_F(SampleWorld, NoSecondHeroStandsOnTheStreet)
{
    const CWorldObject* hero = FindWorldObject(WorldRoot, "Hero");
    ASSERT_NE(hero, nullptr);
    const CRootNode* figure = hero->GetShapeRoot();
    ASSERT_NE(figure, nullptr);
    // Any object other than the hero that shares his figure, compared by pointer, has to be off
    // the street. Here "off the street" means west of x = -2.5 for the double, or above y = 0.5
    // for anyone else.
    for (CWorldObject* n : nodes) {
        if (n == hero || n->GetShapeRoot() != figure)
            continue;
        const std::string name =
            n->Definition() && n->Definition()->GetName() ? n->Definition()->GetName() : "";
        if (name == "Doppelgaenger")
            EXPECT_LT(n->position.x, -2.5f) << "the double stands in the back yard";
        else
            EXPECT_GT(n->position.y, 0.5f) << name << " wears the hero's figure at " << n->position.x << " "
                                           << n->position.y << " " << n->position.z;
    }
}

TEST_F(SampleWorld, PathConnectionsAreMutualAndJoinTheStreetToEveryFloor)
{
    CWorldObject* start = nullptr;
    for (CWorldObject* n : nodes) {
        // The walk starts from the model entry named "Gehweg_West". If several match, the last one
        // in collection order is used.
        if (n->ModelEntry() && std::string(n->ModelEntry()->GetName()) == "Gehweg_West")
            start = n;
        // Every connection must have a partner pointing back at this object, so a walk can return
        // the way it came.
        for (const SConnection& c : n->connections) {
            ASSERT_NE(c.target, nullptr);
            const auto& back = c.target->connections;
            EXPECT_TRUE(std::any_of(back.begin(), back.end(), [&](const SConnection& b) {
                return b.target == n;
            })) << "a one-way connection";
        }
    }
    ASSERT_NE(start, nullptr);
    // insert(...).second is true only the first time an object is reached. Each object is
    // therefore queued at most once, and cycles in the connections end.
    std::set<CWorldObject*> reached = {start};
    std::deque<CWorldObject*> queue = {start};
    while (!queue.empty()) {
        CWorldObject* n = queue.front();
        queue.pop_front();
        for (const SConnection& c : n->connections)
            if (reached.insert(c.target).second)
                queue.push_back(c.target);
    }
    int floors = 0;
    for (CWorldObject* n : nodes) {
        CWorldObject *house = nullptr, *floor = nullptr;
        int32_t number = 0;
        uint8_t inside = 0;
        GetLocation(n, &house, &floor, &number, &inside);
        // rfind(prefix, 0) == 0 tests whether the name starts with "Boden_". Only inside floor
        // pieces of a house count.
        if (house && inside && n->ModelEntry() &&
            std::string(n->ModelEntry()->GetName()).rfind("Boden_", 0) == 0) {
            ++floors;
            EXPECT_TRUE(reached.count(n))
                << "floor " << number << " of " << house->GetName() << " is cut off";
        }
    }
    // Five houses with two inside floors each.
    EXPECT_EQ(floors, 10);
}

TEST_F(SampleWorld, EveryTexturedMaterialNamesAnEntryOfTheStoredPages)
{
    int textured = 0;
    // Walks every model in the model list, not only those placed in the world.
    for (CModelEntry* e = ModelListRoot->FirstEntry(); e; e = e->NextEntry()) {
        std::deque<CNode*> open = {e->model};
        while (!open.empty()) {
            CNode* n = open.front();
            open.pop_front();
            for (; n; n = n->next) {
                if (auto* mesh = dynamic_cast<CMeshNode*>(n)) {
                    for (int32_t i = 0; i < mesh->materialCount; ++i) {
                        const CMeshMaterial& m = mesh->materials[i];
                        // A negative page number marks a material without a page. These are
                        // skipped and not counted as textured.
                        if (m.pageNumber < 0)
                            continue;
                        ++textured;
                        CTexturePage* page = CTexturePage::FindByNumber(m.pageNumber);
                        ASSERT_NE(page, nullptr) << e->GetName();
                        ASSERT_GE(m.pageEntry, 0);
                        // The entry index must lie in [0, count) before it is used to read the
                        // page's entries.
                        ASSERT_LT(m.pageEntry, page->count()) << e->GetName();
                        EXPECT_EQ(page->entries[size_t(m.pageEntry)].path, m.textureName) << e->GetName();
                        // The page must hold its pixels, since the game reads textures from the
                        // stored pages and not from the image files.
                        EXPECT_TRUE(page->storedPixels) << "the game takes its textures from the pages";
                    }
                    const char* reason = nullptr;
                    // IndicesValid writes why a mesh's indices fail into `reason`.
                    EXPECT_TRUE(mesh->IndicesValid(&reason)) << e->GetName() << ": " << reason;
                }
                if (n->firstChild)
                    open.push_back(n->firstChild);
            }
        }
    }
    EXPECT_GT(textured, 20);
    // The source images the pages were built from must exist as files under "textures".
    for (const char* name : {"brick", "plaster", "wood", "tiles", "asphalt", "grass"})
        EXPECT_TRUE(fs::is_regular_file(*dir / "textures" / (std::string(name) + ".bmp"))) << name;
}

TEST_F(SampleContent, EveryResourceReadsAsWhatItsTypeNeeds)
{
    std::map<std::string, int> counts;
    // Every file in the three resource folders must parse, whatever its name.
    for (const char* type : {"IMAGES", "BITMAP", "MODELS"})
        for (const auto& entry : fs::directory_iterator(*dir / "resources" / type)) {
            const std::vector<uint8_t> bytes = ReadBytes(entry.path());
            ++counts[type];
            if (std::string(type) == "MODELS") {
                CRootNode root;
                // Models are parsed from their chunks. Prepare runs before the vertex count is
                // read.
                ASSERT_TRUE(ParseTmfChunks(bytes.data(), bytes.size(), &root).ok) << entry.path();
                root.Prepare();
                EXPECT_GT(root.vertexCount, 0u) << entry.path();
            } else {
                imgImage image;
                // loadMemory returns 1 when the image was read.
                ASSERT_EQ(image.loadMemory(bytes.data(), bytes.size()), 1) << entry.path();
                EXPECT_GT(image.width, 0);
                EXPECT_FALSE(image.empty());
            }
        }
    // Start-up asks for 48 distinct interface images, the loading screen for 4
    // pictures; 37 bitmaps, the launcher's picture, the editor trees' images and 29
    // distinct interface models.
    EXPECT_EQ(counts["IMAGES"], 52);
    EXPECT_EQ(counts["BITMAP"], 39);
    imgImage launcher;
    // The launcher's picture: 388 by 193 pixels with 8-bit palette pixels.
    const std::vector<uint8_t> bytes = ReadBytes(*dir / "resources" / "BITMAP" / "113.bmp");
    ASSERT_EQ(launcher.loadMemory(bytes.data(), bytes.size()), 1);
    EXPECT_EQ(launcher.width, 388);
    EXPECT_EQ(launcher.height, 193);
    EXPECT_EQ(launcher.format, FMT_P_8);
    imgImage trees;
    // A strip of 20-pixel-high images side by side. Images 0 to 21 need a width of at least 22 ×
    // 20 = 440.
    const std::vector<uint8_t> strip = ReadBytes(*dir / "resources" / "BITMAP" / "184.bmp");
    ASSERT_EQ(trees.loadMemory(strip.data(), strip.size()), 1);
    EXPECT_EQ(trees.height, 20);
    EXPECT_GE(trees.width, 22 * 20) << "images 0 to 21";
    EXPECT_EQ(counts["MODELS"], 29);
}

// The tutorial's pages as its browser follows them: every link and picture of every page names a
// file of the folder (names are matched without regard to case, as the game's files are), the
// pictures read, and every page is reached from the first through links. The town's places each
// have a page.
TEST_F(SampleContent, EveryTutorialLinkAndPictureResolvesAndEveryPageIsReachedFromTheFirst)
{
    const fs::path folder = *dir / "Tutorial";
    // Keys are lower-cased file names, so links written in any case find their page. Only files
    // whose extension is exactly ".htm" become pages.
    std::map<std::string, std::string> pages; // lower-case name -> HTML
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char ch) { return std::tolower(ch); });
        if (entry.path().extension() == ".htm")
            pages[name] = ReadText(entry.path());
    }
    ASSERT_GE(pages.size(), 8u);
    // Captures the attribute name and the double-quoted value of each HREF or SRC. The attribute
    // name itself matches in any case.
    static const std::regex reference(R"re((HREF|SRC)="([^"]*)")re", std::regex::icase);
    std::set<std::string> reached;
    // Breadth-first from the first page. A page can be queued more than once, but it is checked
    // only on its first visit.
    std::deque<std::string> open = {"tutorial1_1.htm"};
    while (!open.empty()) {
        const std::string page = open.front();
        open.pop_front();
        if (!reached.insert(page).second)
            continue;
        ASSERT_TRUE(pages.count(page)) << page;
        const std::string& html = pages[page];
        int pictures = 0;
        for (auto m = std::sregex_iterator(html.begin(), html.end(), reference); m != std::sregex_iterator();
             ++m) {
            pictures += (*m)[1].str() == "SRC";
            std::string target = (*m)[2].str();
            // The target is checked on disk as written, under the tutorial folder. An access
            // result of 0 means the file is there.
            EXPECT_EQ(platform::Access((folder / target).string(), 0), 0) << page << " names " << target;
            std::transform(target.begin(), target.end(), target.begin(),
                           [](unsigned char ch) { return std::tolower(ch); });
            // A target that names a page is queued. Anything else must read as an image.
            if (pages.count(target)) {
                open.push_back(target);
            } else {
                imgImage picture;
                std::vector<uint8_t> bytes;
                // The picture is read by the name as written, not the lower-cased one.
                ASSERT_TRUE(platform::ReadFile((folder / (*m)[2].str()).string(), bytes)) << target;
                EXPECT_EQ(picture.loadMemory(bytes.data(), bytes.size()), 1) << target;
            }
        }
        EXPECT_GE(pictures, 1) << page << ": a picture of its own";
    }
    // Any page the walk never visited is reported.
    for (const auto& [name, html] : pages)
        EXPECT_TRUE(reached.count(name)) << name << " is reached from no other page";
    // Every step from 1 to 8 must have its first page, "tutorialN_1.htm".
    for (int step = 1; step <= 8; ++step)
        EXPECT_TRUE(pages.count("tutorial" + std::to_string(step) + "_1.htm")) << step;
    std::string titles;
    // Each page's text up to "</TITLE>", or the whole page if it has none, is collected to search
    // for the places.
    for (const auto& [name, html] : pages)
        titles += html.substr(0, html.find("</TITLE>")) + "\n";
    for (const char* place : {"bar", "fence", "dealer", "jeweller", "taxi", "police"})
        EXPECT_NE(titles.find(place), std::string::npos) << "no page on the " << place << "\n" << titles;
    // The pages send the player to places the town has: planning starts at the red phone box, and
    // the town has no hideout.
    EXPECT_NE(pages["tutorial1_1.htm"].find("phone box"), std::string::npos) << pages["tutorial1_1.htm"];
    for (const auto& [name, html] : pages) {
        std::string lower = html;
        // Lower-cased, so "Hideout" in any case is caught.
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char ch) { return std::tolower(ch); });
        EXPECT_EQ(lower.find("hideout"), std::string::npos) << name;
    }
}

TEST_F(SampleContent, DialogTextsReadTheSamePlainAndEncoded)
{
    CTextTree plain, encoded;
    std::string error;
    ASSERT_TRUE(LoadDialogTextsFrom((*dir / "data" / "dialogs_eng_demo.txt").string(), plain, false, &error))
        << error;
    ASSERT_TRUE(LoadDialogTextsFrom((*dir / "data" / "dialogs_eng_demo_encoded.txt").string(), encoded, false,
                                    &error))
        << error;
    // At least 8 bytes must be present, and the first 4 must equal the encoded file's header.
    const std::vector<uint8_t> head = ReadBytes(*dir / "data" / "dialogs_eng_demo_encoded.txt");
    ASSERT_GE(head.size(), 8u);
    EXPECT_TRUE(std::equal(head.begin(), head.begin() + 4, DialogTextEncodedHeader));
    EXPECT_GT(plain.Count(), 30);
    // Both files must give the same number of entries, and below, the same text under each key.
    EXPECT_EQ(plain.Count(), encoded.Count());
    std::istringstream lines(ReadText(*dir / "data" / "dialogs_eng_demo.txt"));
    int keys = 0;
    // A line holding " = " defines the key written before its first " = ". Other lines are
    // skipped.
    for (std::string line; std::getline(lines, line);) {
        const size_t eq = line.find(" = ");
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq);
        ++keys;
        ASSERT_NE(plain.Find(key.c_str()), nullptr) << key;
        ASSERT_NE(encoded.Find(key.c_str()), nullptr) << key;
        EXPECT_STREQ(plain.Find(key.c_str()), encoded.Find(key.c_str())) << key;
    }
    // Every key line must add a distinct entry, and the tree must hold no other entries.
    EXPECT_EQ(keys, plain.Count());
    EXPECT_STREQ(plain.Find("RULO2"), "Varek");
    for (const char* key : {"ERROR_WRONGDXVERSION", "ERROR_DXINIT_WINDOW", "ERROR_DXINIT_FAILED",
                            "REALLY_QUIT", "LEVEL_2", "MENU_BURG_2", "CHAR_DOORLOCKED", "CHAR_WINLOCKED"})
        EXPECT_NE(plain.Find(key), nullptr) << key;
}

// The dealer by the bar's counter sells tools as well as cars: his label said "Car dealer". The
// German files carry the English texts until they are translated.
TEST_F(SampleContent, TheDealersLabelNamesHimADealerInEveryDialogFile)
{
    // Every dialog file, plain and encoded, English and German, must carry the dealer's label.
    for (const char* file :
         {"dialogs_eng.txt", "dialogs_ger.txt", "dialogs_eng_demo.txt", "dialogs_ger_demo.txt",
          "dialogs_eng_encoded.txt", "dialogs_ger_demo_encoded.txt"}) {
        CTextTree texts;
        std::string error;
        ASSERT_TRUE(LoadDialogTextsFrom((*dir / "data" / file).string(), texts, false, &error))
            << file << error;
        EXPECT_STREQ(texts.Find("CHR_Haendler"), "Dealer") << file;
    }
}

TEST_F(SampleContent, TheDemoSettingsPlayTrackThree)
{
    // 0 is returned when the section or key is missing, so a missing setting fails the check.
    EXPECT_EQ(
        platform::GetPrivateProfileInt("DemoSettings", "AudioTrack", 0, (*dir / "VarekDemo.ini").string()),
        3);
}

// The second run sees one core where the first (the installation the tests share) saw all this
// test may use: what the tool writes must not follow the machine it runs on (the movies' bytes
// followed the encoder's number of threads).
TEST_F(SampleContent, ASecondRunWritesTheSameBytes)
{
    // The lowest core this process may run on. If the affinity cannot be read, `first` stays -1.
    cpu_set_t cores;
    CPU_ZERO(&cores);
    int first = -1;
    if (sched_getaffinity(0, sizeof cores, &cores) == 0)
        for (int i = 0; i < CPU_SETSIZE && first < 0; ++i)
            if (CPU_ISSET(i, &cores))
                first = i;
    // The second run is pinned to that one core only when more than one is allowed. Otherwise it
    // runs as the first did.
    const std::string oneCore =
        first >= 0 && CPU_COUNT(&cores) > 1 ? "taskset -c " + std::to_string(first) + " " : "";
    const fs::path again = TempFolder("again");
    const fs::path out = again.string() + ".out";
    // The sample maker writes a whole new installation into `again`. Its standard output and error
    // go to a file shown if the exit status is not 0.
    ASSERT_EQ(RunCommand(oneCore + "'" + MAKE_SAMPLE_DATA_PATH + "' " + Quote(again) + " > " + Quote(out) +
                         " 2>&1"),
              0)
        << ReadText(out);
    fs::remove(out);
    int files = 0;
    // Each regular file of the shared installation must have a byte-equal twin at the same
    // relative path. Files present only in the second run are not checked.
    for (const auto& entry : fs::recursive_directory_iterator(*dir)) {
        if (!entry.is_regular_file())
            continue;
        const fs::path relative = fs::relative(entry.path(), *dir);
        ++files;
        EXPECT_TRUE(ReadBytes(entry.path()) == ReadBytes(again / relative)) << relative;
    }
    // A floor, so an almost empty installation cannot pass.
    EXPECT_GT(files, 100);
    fs::remove_all(again);
}

// Every other world the tool writes: two runs write the same world, and the editor's load and
// save gives it back byte for byte (the default world's are checked above; the rest of an
// installation does not depend on the variant).
TEST(SampleVariants, EachVariantsWorldIsWrittenTheSameTwiceAndSurvivesALoadAndSave)
{
    for (const char* variant : {"large", "alert", "talk", "trade", "street", "police", "watch"}) {
        // Adds the variant's name to every failure reported inside this loop pass.
        SCOPED_TRACE(variant);
        const fs::path first = TempFolder(std::string("variant_") + variant),
                       second = TempFolder(std::string("variant_again_") + variant);
        // The first is the run the other tests' copies come from; in the second the movies (which
        // every variant encodes alike) are left out: a command that does nothing stands in for the
        // encoder.
        std::string made;
        ASSERT_TRUE(MakeSample(first, &made, variant)) << made;
        // Only the world files are compared, so the second run can leave the movies out.
        ASSERT_EQ(RunCommand("VAREK_FFMPEG=true '" + std::string(MAKE_SAMPLE_DATA_PATH) + "' --variant " +
                             variant + " " + Quote(second) + " > " + Quote(second / "made.txt") + " 2>&1"),
                  0)
            << ReadText(second / "made.txt");
        const std::vector<uint8_t> world = ReadBytes(first / "Varek.wld");
        EXPECT_GT(world.size(), 100000u);
        EXPECT_TRUE(world == ReadBytes(second / "Varek.wld")) << "two runs differ";
        const fs::path out = first / "roundtrip.txt";
        // The roundtrip runs in the first folder, writing again.wld beside the generated world.
        ASSERT_EQ(RunCommand(std::string("cd ") + Quote(first) + " && '" + VAREK_TOOL_PATH +
                             "' world roundtrip Varek.wld again.wld > " + Quote(out) + " 2>&1"),
                  0)
            << ReadText(out);
        const std::vector<uint8_t> again = ReadBytes(first / "again.wld");
        EXPECT_TRUE(world == again) << "sizes " << world.size() << " and " << again.size();
        // HasFailure covers the whole test so far, earlier variants included. After any failure,
        // every later variant's folders are kept as well.
        if (!::testing::Test::HasFailure()) {
            fs::remove_all(first);
            fs::remove_all(second);
        }
    }
}

TEST_F(SampleContent, BadCommandLinesAreRefusedWithAReason)
{
    const fs::path dir2 = TempFolder("bad");
    // A plain file where the tool is told to make its output folder.
    const fs::path file = dir2 / "taken";
    std::ofstream(file) << "a file, not a folder";
    const fs::path out = dir2 / "out.txt";
    struct Case
    {
        std::string args;
        std::string message;
    };
    // No operand, two operands, an unknown variant, and an output path that is a file. Each must
    // fail with the message shown.
    const Case cases[] = {
        {"", "usage: make-sample-data [--variant "
             "sample|large|far|alert|talk|trade|street|ring|police|pergola|watch|stairs] "
             "OUTDIR"},
        {"a b", "usage: make-sample-data [--variant "
                "sample|large|far|alert|talk|trade|street|ring|police|pergola|watch|stairs] OUTDIR"},
        {"--variant huge x",
         "usage: make-sample-data [--variant "
         "sample|large|far|alert|talk|trade|street|ring|police|pergola|watch|stairs] OUTDIR"},
        {Quote(file), file.string() + ": cannot create the folder"},
    };
    for (const Case& c : cases) {
        // Exit status 1 is expected. Standard error goes into the same file, since the messages
        // may be written there.
        EXPECT_EQ(RunCommand(std::string("'") + MAKE_SAMPLE_DATA_PATH + "' " + c.args + " >" + Quote(out) +
                             " 2>&1"),
                  1)
            << c.args;
        EXPECT_NE(ReadText(out).find(c.message), std::string::npos) << ReadText(out);
    }
    // The refused run must leave the existing file unchanged.
    EXPECT_EQ(ReadText(file), "a file, not a folder");
    fs::remove_all(dir2);
}

} // namespace

TEST_F(SampleWorld, AWalkFromTheStreetReachesARoomUpstairsInHausBThroughItsDoorAndStairs)
{
    // Bounds, ground nodes and the floor table are built in this order before any walking. The
    // path search reads all three.
    RecomputeWorldBounds();
    PrepareGroundNodes(WorldRoot);
    BuildFloorTable();
    // Every placed model with a reference needs a shape box that is not empty along x.
    for (CWorldObject* n : nodes)
        if (n->objectKind == CWorldObject::KIND_MODEL && n->reference) {
            EXPECT_LT(n->Extras().boundsAMin.x, n->Extras().boundsAMax.x)
                << n->GetName() << " has no shape box";
        }

    // Haus_B's floors, stairs and door.
    CWorldObject *ground = nullptr, *stairs = nullptr, *upstairs = nullptr, *door = nullptr, *hero = nullptr;
    for (CWorldObject* n : nodes) {
        CWorldObject *house = nullptr, *floor = nullptr;
        int32_t number = 0;
        // GetHouseAndFloor reports the house and floor number without the inside flag.
        GetHouseAndFloor(n, &house, &floor, &number);
        if (n->Definition() && std::string(n->Definition()->GetName()) == "Hero")
            hero = n;
        if (!house || std::string(house->GetName()) != "Haus_B")
            continue;
        const std::string name = n->GetRefName() ? n->GetRefName() : "";
        // Floor pieces are sorted by number: 1 is the ground floor, any other is upstairs. If
        // several stairs or doors match, the last one collected is kept.
        if (name.rfind("Boden_", 0) == 0)
            (number == 1 ? ground : upstairs) = n;
        else if (name.rfind("Treppe", 0) == 0)
            stairs = n;
        else if (name.rfind("Door_", 0) == 0)
            door = n;
    }
    ASSERT_TRUE(ground && stairs && upstairs && door && hero);
    EXPECT_FALSE(upstairs->Extras().antiGround.empty()) << "the furniture upstairs";

    // The search pool has to exist before the walker is set up. The clock starts at 0 so timed
    // steps begin from a known point.
    PATHFINDER::CreateSearchPool();
    GameClock.gameClock = 0;
    PATHFINDER walker;
    ASSERT_TRUE(walker.Init(hero));
    // The room beside the bed and the wardrobe.
    const CVector goal = upstairs->position;
    ASSERT_TRUE(walker.WalkTo(goal, nullptr));
    const auto& way = walker.globalWayPoints;
    // A node's index in the route, or the route's length if it is absent. An absent ground floor
    // or stairs therefore fails the order checks below.
    const auto at = [&](CWorldObject* n) { return std::find(way.begin(), way.end(), n) - way.begin(); };
    ASSERT_LT(at(upstairs), long(way.size()));
    EXPECT_LT(at(ground), at(stairs));
    EXPECT_LT(at(stairs), at(upstairs));

    // Walked on 10 ms frames: over the ground floor past the door, up the stairs.
    std::vector<CWorldObject*> walkedOn;
    float nearestToDoor = 1000.0f;
    // Stops when Update returns false, or after 120000 ms of game time: 12000 frames of 10 ms.
    while (walker.Update() && GameClock.gameClock < 120000) {
        GameClock.gameClock += 10;
        // A ground node is recorded only when it changes, so walkedOn lists each stretch once, in
        // order.
        if (walkedOn.empty() || walkedOn.back() != walker.groundNode)
            walkedOn.push_back(walker.groundNode);
        // Distance in the horizontal plane only, since the hero's height changes on the stairs.
        const float dx = hero->position.x - door->position.x, dz = hero->position.z - door->position.z;
        nearestToDoor = std::min(nearestToDoor, std::sqrt(dx * dx + dz * dz));
    }
    EXPECT_EQ(1, walker.arrived) << "stopped at " << hero->position.x << ", " << hero->position.y << ", "
                                 << hero->position.z;
    EXPECT_NEAR(goal.x, hero->position.x, 0.1f);
    EXPECT_NEAR(goal.z, hero->position.z, 0.1f);
    // The hero ends on the upper floor's top surface, within 3 cm.
    EXPECT_NEAR(upstairs->Extras().boundsAMax.y, hero->position.y, 0.03f);
    EXPECT_LT(nearestToDoor, 0.2f);
    const auto walked = [&](CWorldObject* n) {
        return std::find(walkedOn.begin(), walkedOn.end(), n) - walkedOn.begin();
    };
    EXPECT_LT(walked(ground), walked(stairs));
    EXPECT_LT(walked(stairs), walked(upstairs));
    EXPECT_EQ(upstairs, walkedOn.back());
    // The clock is set back to 0 so later tests do not start from this walk's time.
    GameClock.gameClock = 0;
}

// The load builds the road's street network; a car bound at the road's south
// end with the north end as its target drives the lane there and stops.
TEST_F(SampleWorld, ACarDrivesTheRoadsLaneFromOneEndToTheOther)
{
    // One street element per road piece: eight in all.
    ASSERT_EQ(StreetNet.elements.size(), 8u);
    std::vector<CWorldObject*> pieces;
    for (const auto& e : StreetNet.elements)
        pieces.push_back(e->node);
    // Sorted by z, so the front piece is the south end and the back piece the north end, the way
    // the car faces.
    std::sort(pieces.begin(), pieces.end(),
              [](const CWorldObject* a, const CWorldObject* b) { return a->position.z < b->position.z; });
    for (size_t i = 0; i < pieces.size(); ++i)
        EXPECT_EQ(StreetNet.Find(pieces[i])->links.size(), (i == 0 || i + 1 == pieces.size()) ? 2u : 4u);
    RecomputeWorldBounds();
    PrepareGroundNodes(WorldRoot);
    StartNavigation(); // the lanes and the search pool, as at start-up
    GameClock.gameClock = 0;

    // A one-state definition whose model comes from the navigation tests' car. The unique_ptr owns
    // the model until the end of the test.
    auto* definition = new CObjectNode("car");
    CObjectState* stand = definition->AddState("STAND");
    std::unique_ptr<CModelEntry> model(navtest::CarModel());
    stand->modelEntry = model.get();
    auto* car = new CWorldObject("car");
    car->objectKind = CWorldObject::KIND_OBJECT;
    car->reference = definition;
    car->position = pieces.front()->position;
    // π/2 radians.
    car->angle = 1.5707964f; // facing north (+z)
    WorldRoot->AddChild(car);
    auto* logic = new CObjectLogic;
    logic->ownKindData = CKindData::Create(KIND_CAR);
    // The values are stored as the bit patterns of the floats, through FloatAsWord.
    logic->ownKindData->Values()[1] = FloatAsWord(2.0f);
    logic->ownKindData->Values()[2] = FloatAsWord(1.0f);
    logic->conditions = CKindState::Create(KIND_CAR);
    logic->worldNode = car;
    car->objectLogic = logic;
    CCar* driver = logic->GetCar();
    ASSERT_TRUE(driver);
    // The car is bound with the north end as its target. A nonzero result means the route was set
    // up.
    ASSERT_NE(driver->BindModel(logic, pieces.back()->position, true), 0);
    ASSERT_EQ(driver->isDriving, 1);
    // The route runs over all eight street pieces.
    EXPECT_EQ(driver->pathNodes.size(), 8u);
    navtest::DriveToEnd(driver, 5000);
    // Arrival means every waypoint was used, the speed is 0, and the car stands on the last piece
    // within 5 cm.
    EXPECT_EQ(size_t(driver->wayPointIndex), driver->wayPoints.size());
    EXPECT_EQ(driver->speed, 0.0f);
    EXPECT_EQ(driver->currentPiece, pieces.back());
    EXPECT_NEAR(car->position.z, pieces.back()->position.z, 0.05f);
    EXPECT_NEAR(car->position.x, pieces.back()->position.x, 0.05f);
    // The car goes before the definition it references. The model is freed only after both, when
    // the unique_ptr leaves scope.
    car->Delete();
    delete definition;
    GameClock.gameClock = 0;
}
