// The editor menu: its states when a pop-up opens, "New World"'s question, the
// View toggles and the snapping marks.
#include "GAMES/Rulo2/Texture.h"
#include "GAMES/Rulo2/app/CMainWindow.h"
#include "GAMES/Rulo2/app/CameraViews.h"
#include "GAMES/Rulo2/app/EditorMenus.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/app/ShellGlobals.h"
#include "GAMES/Rulo2/editor/EditorCurrent.h"
#include "GAMES/Rulo2/editor/EditorDialogs.h"
#include "GAMES/Rulo2/editor/EditorEditing.h"
#include "GAMES/Rulo2/editor/EditorGlobals.h"
#include "GAMES/Rulo2/editor/ToolWindows.h"
#include "GAMES/Rulo2/render/RenderStates.h"
#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "LIBS/Image/imgImage.h"
#include "LIBS/System/LogPrintf.h"
#include "platform/win/MessageBox.h"
#include "tests/app/ShellWorld.h"
#include "tests/platform/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using platform::ui::Menu;

class EditorMenus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Points XDG_CONFIG_HOME at this test's temporary folder, so any configuration the editor
        // writes during the test lands there instead of in the user's own config folder.
        setenv("XDG_CONFIG_HOME", (dir.path / "config").c_str(), 1);
        setenv("VAREK_NONINTERACTIVE", "1", 1);
        // The world is emptied and left without a file name before each test, because the File
        // pop-up's save items and NewWorld's question both depend on whether the world has content
        // or a name.
        CreateWorldRoots();
        ClearWorld();
        CurrentWorldFile.clear();
        // Resource 1202 is the editor's menu bar; the first test checks it holds File, Edit, View
        // and Help. Because the check is an ASSERT in SetUp, a missing resource stops the test
        // before its body runs.
        menu = LoadMenuResource(1202);
        ASSERT_TRUE(menu);
    }
    void TearDown() override
    {
        // Tests that call CreateToolWindows leave windows behind, and several tests switch the
        // view. TearDown destroys those windows and returns to Perspective View so the next test
        // starts the same way.
        DestroyToolWindows();
        // An answer left in the queue would be taken by the next message box, even one in a later
        // test.
        platform::ClearMessageBoxAnswers();
        SelectView(VIEW_PERSPECTIVE);
        CurrentWorldFile.clear();
    }

    // The enabled items of a pop-up among `ids`, after WM_INITMENUPOPUP's handling.
    std::vector<uint32_t> Enabled(int position, const std::vector<uint32_t>& ids)
    {
        // position is the pop-up's index in the bar, such as POPUP_EDIT, and must name an existing
        // pop-up because the pointer is dereferenced without a check.
        Menu& popup = *menu->GetSubMenu(position);
        // Runs the same handler that WM_INITMENUPOPUP reaches, which sets each item's enabled and
        // checked state. Callers that pass an empty id list use it only to refresh the check
        // marks.
        OnEditorInitMenuPopup(popup, position);
        std::vector<uint32_t> on;
        // The result keeps the order of ids, so an expected list must be written in that same
        // order. An id that the pop-up does not hold is skipped rather than reported.
        for (uint32_t id : ids)
            if (popup.FindItem(id) && popup.FindItem(id)->enabled)
                on.push_back(id);
        return on;
    }

    TempDir dir;
    std::unique_ptr<Menu> menu;
};

TEST_F(EditorMenus, TheResourcesHoldTheirPopupsAndCaptions)
{
    const char* popups[] = {"File", "Edit", "View", "Help"};
    // Item i of the bar must be the pop-up popups[i], and its caption carries the '&' that marks
    // the mnemonic.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(menu->ItemAt(i)->caption, std::string("&") + popups[i]);
    EXPECT_EQ(menu->FindItem(ID_VIEW_WORLD_TREE)->caption, "View World-Tree");
    EXPECT_EQ(menu->FindItem(ID_FILE_SAVE_WORLD_AS)->caption, "Save World As...");
    EXPECT_EQ(menu->FindItem(ID_APP_EXIT)->caption, "Exit");
    auto context = LoadMenuResource(186);
    ASSERT_TRUE(context && context->FindSubMenu("World"));
    EXPECT_TRUE(context->FindSubMenu("World")->FindItem(ID_WORLD_LIGHT_PROPERTIES));
    EXPECT_TRUE(LoadMenuResource(197));
    // An id with no menu resource yields an empty pointer rather than an error.
    EXPECT_FALSE(LoadMenuResource(4242));
}

TEST_F(EditorMenus, EditItemsFollowTheView)
{
    const std::vector<uint32_t> selection = {ID_EDIT_CUT,
                                             ID_EDIT_COPY,
                                             ID_EDIT_DELETE,
                                             ID_EDIT_ADD_MACRO,
                                             ID_EDIT_SELECT_ALL,
                                             ID_EDIT_INVERSE_SELECTION,
                                             ID_EDIT_HIDE_SELECTION,
                                             ID_EDIT_SHOW_ALL,
                                             ID_EDIT_NO_SNAPPING};
    // Each case pairs a view with exactly the items of `selection` that must be enabled in it. For
    // example, World Ground View allows only Delete, Hide Selection and Show All.
    struct Case
    {
        ViewIndex view;
        std::vector<uint32_t> enabled;
    } cases[] = {
        {VIEW_PERSPECTIVE, selection},
        {VIEW_WORLD_GROUND, {ID_EDIT_DELETE, ID_EDIT_HIDE_SELECTION, ID_EDIT_SHOW_ALL}},
        {VIEW_MODEL_GROUND, {ID_EDIT_DELETE}},
        {VIEW_OBJECT_EDITOR, {}},
    };
    for (const Case& c : cases) {
        SelectView(c.view);
        // Streaming int(c.view) labels a failure with the view that caused it.
        EXPECT_EQ(Enabled(POPUP_EDIT, selection), c.enabled) << int(c.view);
    }
    SelectView(VIEW_PERSPECTIVE);
    // With SnappingMode 2, opening the Edit pop-up checks Snap Grid Level. After No Snapping the
    // mode is 0, and the check mark moves to No Snapping.
    SnappingMode = 2;
    Enabled(POPUP_EDIT, {});
    EXPECT_TRUE(menu->FindItem(ID_EDIT_SNAP_GRID_LEVEL)->checked);
    EXPECT_TRUE(OnEditorCommand(ID_EDIT_NO_SNAPPING));
    EXPECT_EQ(SnappingMode, 0);
    Enabled(POPUP_EDIT, {});
    EXPECT_FALSE(menu->FindItem(ID_EDIT_SNAP_GRID_LEVEL)->checked);
    EXPECT_TRUE(menu->FindItem(ID_EDIT_NO_SNAPPING)->checked);
    // SnappingMode is a global that the fixture does not reset, so the test sets it to 1 before it
    // ends.
    SnappingMode = 1;
}

TEST_F(EditorMenus, SavingNeedsANameAndTheViewTogglesCarryTheirWindowsState)
{
    const std::vector<uint32_t> named = {ID_FILE_SAVE_WORLD, ID_FILE_IMPORT_WORLD,
                                         ID_FILE_IMPORT_UPDATED_WORLD};
    // SetUp cleared the file name, so none of the three items is enabled; setting any name enables
    // all three.
    EXPECT_TRUE(Enabled(POPUP_FILE, named).empty());
    CurrentWorldFile = "Level.wld";
    EXPECT_EQ(Enabled(POPUP_FILE, named), named);

    // The View toggles act on tool windows, so these are created first (with no parent); TearDown
    // destroys them.
    CreateToolWindows(nullptr);
    SelectView(VIEW_PERSPECTIVE);
    EXPECT_TRUE(OnEditorCommand(ID_VIEW_WORLD_TREE));
    EXPECT_TRUE(WorldTreeDialog->IsWindowVisible());
    EXPECT_TRUE(ShowWorldTreeFlag);
    const std::vector<uint32_t> toggles = {
        ID_VIEW_WORLD_TREE,      ID_VIEW_MODEL_LIST,       ID_VIEW_MODEL_TREE,       ID_VIEW_TEXTURE_LIST,
        ID_VIEW_TEXTURE_MANAGER, ID_VIEW_MATERIAL_MANAGER, ID_VIEW_OBJECT_PROPERTIES};
    // In Perspective View only three of the seven toggles are enabled, and the World Tree item is
    // checked because its window is now visible.
    EXPECT_EQ(Enabled(POPUP_VIEW, toggles),
              (std::vector<uint32_t>{ID_VIEW_WORLD_TREE, ID_VIEW_MODEL_LIST, ID_VIEW_OBJECT_PROPERTIES}));
    EXPECT_TRUE(menu->FindItem(ID_VIEW_WORLD_TREE)->checked);
    EXPECT_TRUE(menu->FindItem(ID_VIEW_PERSPECTIVE)->checked);
    SelectView(VIEW_WORLD_GROUND);
    EXPECT_EQ(Enabled(POPUP_VIEW, toggles), (std::vector<uint32_t>{ID_VIEW_MODEL_LIST}));
    // Calling the handler directly bypasses the greyed item: in World Ground View the command
    // still hides the World Tree and clears its flag.
    EXPECT_TRUE(OnEditorCommand(ID_VIEW_WORLD_TREE));
    EXPECT_FALSE(WorldTreeDialog->IsWindowVisible());
    EXPECT_FALSE(ShowWorldTreeFlag);
    EXPECT_FALSE(OnEditorCommand(12345)); // not an editor command
}

TEST_F(EditorMenus, NewWorldAsksOnlyWhenThereIsSomethingToLose)
{
    // A question would take this Cancel and refuse.
    platform::QueueMessageBoxAnswer(platform::IDCANCEL);
    // An empty, unnamed world asks no question, so the queued Cancel is never taken and NewWorld
    // succeeds. The answer is then cleared so it cannot reach the next call.
    EXPECT_TRUE(NewWorld());
    platform::ClearMessageBoxAnswers();

    // A single placed instance gives the world content that NewWorld must ask about before
    // discarding it.
    shelltest::AddInstance(WorldRoot, shelltest::AddTileEntry(1.0f), CVector(0, 0, 0));
    EXPECT_FALSE(NewWorld()); // nobody answers: Cancel keeps the world
    EXPECT_TRUE(WorldRoot->firstChild);

    platform::QueueMessageBoxAnswer(platform::IDOK);
    // OK discards both the placed objects and the model list.
    EXPECT_TRUE(NewWorld());
    EXPECT_FALSE(WorldRoot->firstChild);
    EXPECT_FALSE(ModelListRoot->firstChild);

    CurrentWorldFile = "Level.wld"; // a name alone is worth the question
    // A name alone with no answer queued is refused, just as content is, and the name stays.
    EXPECT_FALSE(NewWorld());
    EXPECT_EQ(CurrentWorldFile, "Level.wld");
}

TEST_F(EditorMenus, TheWorldContextMenuOffersSixtyAlternativesAndSwitchToReachesTheLast)
{
    CreateToolWindows(nullptr);
    SelectView(VIEW_PERSPECTIVE);
    // Each entry is appended to the model list. The "Chair [vN]" names are what link the variants
    // to "Chair": the menu's caption shows 'v60' for the entry named "[v60]".
    auto entry = [](const std::string& name) {
        auto* e = new CModelEntry;
        e->SetName(name.c_str());
        ModelListRoot->AddChild(e);
        return e;
    };
    CModelEntry* plain = entry("Chair");
    std::vector<CModelEntry*> variants;
    // 61 variants, one more than the context menu offers.
    for (int i = 1; i <= 61; ++i)
        variants.push_back(entry("Chair [v" + std::to_string(i) + "]"));
    CWorldObject* chair = shelltest::AddInstance(WorldRoot, plain, CVector(0, 0, 0));

    // With nothing selected the context menu does not open and the call returns false.
    EXPECT_FALSE(OpenWorldContextMenu(10, 10)) << "no selection, no menu";
    chair->selected = 1;
    ASSERT_TRUE(OpenWorldContextMenu(10, 10));
    // TrackedMenu returns the pop-up that the last OpenWorldContextMenu call displayed.
    Menu* tracked = platform::ui::TrackedMenu();
    ASSERT_NE(tracked, nullptr);
    EXPECT_FALSE(tracked->FindItem(ID_WORLD_LIGHT_PROPERTIES)->enabled) << "no light selected";
    ASSERT_NE(tracked->FindItem(ID_WORLD_SWITCH_TO_LAST), nullptr);
    // The last offered variant is the sixtieth, so the sixty-first is dropped.
    EXPECT_EQ(tracked->FindItem(ID_WORLD_SWITCH_TO_LAST)->caption, "Switch To 'v60'");
    EXPECT_EQ(tracked->FindItem(ID_WORLD_SWITCH_TO_LAST + 1), nullptr) << "more are not offered";

    EXPECT_TRUE(OnEditorCommand(ID_WORLD_SWITCH_TO_LAST));
    // variants[59] is "Chair [v60]", the entry behind the last menu item.
    EXPECT_EQ(chair->reference, variants[59]);
    EXPECT_TRUE(OnEditorCommand(ID_WORLD_SWITCH_TO_ORIGINAL));
    EXPECT_EQ(chair->reference, plain);
    chair->selected = 0;
    // After deselecting the chair, a switch command leaves its reference unchanged.
    EXPECT_TRUE(OnEditorCommand(ID_WORLD_SWITCH_TO_FIRST));
    EXPECT_EQ(chair->reference, plain) << "only the selection switches";
}

TEST_F(EditorMenus, DisplayTogglesFlipTheirFlagAndCarryACheckMark)
{
    SelectView(VIEW_PERSPECTIVE);
    // Each entry pairs a View command with the byte-sized global flag it flips.
    struct Toggle
    {
        uint32_t id;
        uint8_t* flag;
    } toggles[] = {
        {ID_VIEW_BACKFACE_CULLING, &CullingFlag},
        {ID_VIEW_TEXTURES, &TexturesFlag},
        {ID_VIEW_LIGHTING, &LightingFlag},
        {ID_VIEW_SHADOW_MAPS, &ShadowDisplayFlag},
        {ID_VIEW_RENDER_INNER_GROUPS, &RenderInnerGroupsFlag},
        {ID_VIEW_LIGHTS, &EditorLightsFlag},
        {ID_VIEW_LIGHT_FLARES, &LightFlaresFlag},
        {ID_VIEW_LIGHT_OBJECTS, &LightObjectsFlag},
        {ID_VIEW_SUN, &SunLightFlag},
    };
    Menu& view = *menu->GetSubMenu(POPUP_VIEW);
    for (const Toggle& t : toggles) {
        // Each flag is flipped, its check mark is compared, and then it is flipped back, so every
        // global flag leaves the loop with the value it had on entry.
        const uint8_t before = *t.flag;
        EXPECT_TRUE(OnEditorCommand(t.id));
        EXPECT_NE(*t.flag, before) << t.id;
        OnEditorInitMenuPopup(view, POPUP_VIEW);
        EXPECT_EQ(view.FindItem(t.id)->checked, *t.flag != 0) << t.id;
        OnEditorCommand(t.id);
        EXPECT_EQ(*t.flag, before) << t.id;
    }
    // Fog: world views other than World Ground View only.
    EXPECT_TRUE(OnEditorCommand(ID_VIEW_FOG));
    EXPECT_TRUE(RenderCache.fog);
    SelectView(VIEW_WORLD_GROUND);
    // In World Ground View the Fog command leaves fog on; back in Perspective View it turns fog
    // off, which also restores the starting state.
    OnEditorCommand(ID_VIEW_FOG);
    EXPECT_TRUE(RenderCache.fog);
    SelectView(VIEW_PERSPECTIVE);
    OnEditorCommand(ID_VIEW_FOG);
    EXPECT_FALSE(RenderCache.fog);
}

// "Fog Properties..." takes finite distances only: infinity or NaN keeps the dialog
// open with the framework's message and the fog as it was.
TEST_F(EditorMenus, FogPropertiesRefuseDistancesThatAreNoFiniteNumbers)
{
    // The vector is static so the captureless lambda below can reach it; it is cleared first
    // because it outlives a single run of the test.
    static std::vector<std::string> boxes;
    boxes.clear();
    platform::SetMessageBoxLog([](const char* line) { boxes.emplace_back(line); });
    // Settings is global, so the fog distances are saved here and restored at the end.
    const float start = Settings.fogStart, end = Settings.fogEnd;
    Settings.fogStart = 10;
    Settings.fogEnd = 100;
    // Infinity, NaN, negative infinity and a number followed by text are all refused. After each
    // one, both distances must still be 10 and 100, and the message box log must hold the prompt.
    for (const auto& [control, typed] :
         {std::pair{SelectColorDlg::kStart, "inf"}, std::pair{SelectColorDlg::kEnd, "nan"},
          std::pair{SelectColorDlg::kEnd, "-INFINITY"}, std::pair{SelectColorDlg::kStart, "12 metres"}}) {
        SCOPED_TRACE(typed);
        boxes.clear();
        // The queued answer fills one field of the fog dialog and presses OK.
        platform::ui::QueueDialogAnswer({SelectColorDlg::IDD, {{control, typed}}, platform::ui::IDOK});
        EXPECT_TRUE(OnEditorCommand(ID_VIEW_FOG_PROPERTIES));
        EXPECT_EQ(Settings.fogStart, 10.0f);
        EXPECT_EQ(Settings.fogEnd, 100.0f);
        const bool said = std::any_of(boxes.begin(), boxes.end(), [](const std::string& b) {
            return b.find("Please enter a number.") != std::string::npos;
        });
        EXPECT_TRUE(said);
    }
    // Valid text is stored exactly as a float: 5 and 50.5.
    platform::ui::QueueDialogAnswer({SelectColorDlg::IDD,
                                     {{SelectColorDlg::kStart, "5"}, {SelectColorDlg::kEnd, "50.5"}},
                                     platform::ui::IDOK});
    EXPECT_TRUE(OnEditorCommand(ID_VIEW_FOG_PROPERTIES));
    EXPECT_EQ(Settings.fogStart, 5.0f);
    EXPECT_EQ(Settings.fogEnd, 50.5f);
    // Unhooks the log and drops any answers still queued, so they cannot reach later dialogs.
    platform::SetMessageBoxLog(nullptr);
    platform::ui::ClearDialogAnswers();
    Settings.fogStart = start;
    Settings.fogEnd = end;
}

TEST_F(EditorMenus, CopyNeedsAWorldViewAndDeleteInWorldGroundViewKeepsTheObjects)
{
    CModelEntry* tile = shelltest::AddTileEntry(1.0f);
    CWorldObject* a = shelltest::AddInstance(WorldRoot, tile, CVector(0, 0, 0));
    a->selected = 1;
    // In the Model View, Copy puts nothing into the buffer.
    SelectView(VIEW_MODEL);
    OnEditorCommand(ID_EDIT_COPY);
    EXPECT_TRUE(PasteBufferEmpty()) << "not in the model views";
    SelectView(VIEW_WORLD_GROUND);
    OnEditorCommand(ID_EDIT_COPY);
    EXPECT_TRUE(PasteBufferEmpty()) << "not in World Ground View";
    // In World Ground View, Delete leaves the selected object in the world.
    OnEditorCommand(ID_EDIT_DELETE);
    EXPECT_EQ(WorldRoot->FirstObject(), a);
    SelectView(VIEW_TOP);
    // In Top View, Cut fills the buffer and removes the object from the world.
    OnEditorCommand(ID_EDIT_CUT);
    EXPECT_FALSE(PasteBufferEmpty());
    EXPECT_EQ(WorldRoot->firstChild, nullptr);
    // A new world takes the buffer with it.
    platform::QueueMessageBoxAnswer(platform::IDOK);
    EXPECT_TRUE(NewWorld());
    EXPECT_TRUE(PasteBufferEmpty());
}

TEST_F(EditorMenus, CutDeleteAndEscapeKeepTheWorldTreeInStepWithTheWorld)
{
    CreateToolWindows(nullptr);
    SelectView(VIEW_PERSPECTIVE);
    CModelEntry* tile = shelltest::AddTileEntry(1.0f);
    CWorldObject* a = shelltest::AddInstance(WorldRoot, tile, CVector(0, 0, 0));
    CWorldObject* b = shelltest::AddInstance(WorldRoot, tile, CVector(2, 0, 0));
    // RefillWorldTree builds one tree item per object, and each object's id holds the handle of
    // its item.
    RefillWorldTree();
    CEditorTree& tree = WorldTreeDialog->tree;
    // The handles are kept in locals so they can still be checked after the objects leave the
    // world.
    const HTREEITEM itemA = a->id, itemB = b->id;
    ASSERT_TRUE(tree.ItemExists(itemA) && tree.ItemExists(itemB));

    a->selected = 1;
    OnEditorCommand(ID_EDIT_CUT);
    EXPECT_FALSE(tree.ItemExists(itemA)) << "the cut node has left the tree";
    ASSERT_TRUE(tree.ItemExists(b->id));
    b->selected = 1;
    OnEditorCommand(ID_EDIT_DELETE);
    // After Cut and Delete, only the item standing for the world itself is left.
    EXPECT_EQ(tree.GetCount(), 1u) << "only the world's own item is left";

    // Esc: the buffer emptied and the Model Tree's caret taken away.
    ModelTreeDialog->tree.InsertItemFirst("model", 0);
    ModelTreeDialog->tree.SelectItem(ModelTreeDialog->tree.GetRootItem());
    // The TreeCtrl:: qualification calls the base class's GetSelectedItem, not any version that
    // CEditorTree may declare.
    ASSERT_NE(ModelTreeDialog->tree.TreeCtrl::GetSelectedItem(), 0u);
    // The selection is cleared first, then the trees are refreshed; afterwards the buffer is empty
    // and the Model Tree has no selected item.
    ClearEditorSelection();
    RefreshTreesAfterEscape();
    EXPECT_TRUE(PasteBufferEmpty());
    EXPECT_EQ(ModelTreeDialog->tree.TreeCtrl::GetSelectedItem(), 0u);
}

TEST_F(EditorMenus, TheCameraCommandsRecordShowRangeAndDeleteTheCurrentModelsCamera)
{
    const std::vector<uint32_t> camera = {ID_EDIT_RECORD_CAMERA, ID_EDIT_SET_CAMERA_RANGE,
                                          ID_EDIT_SHOW_CAMERA, ID_EDIT_DELETE_CAMERA};
    CModelEntry* tile = shelltest::AddTileEntry(1.0f);
    SelectView(VIEW_MODEL);
    OnEditorCommand(ID_EDIT_RECORD_CAMERA);
    // With no current model, Record Camera has nothing to write into, and the entry's camera stays
    // null.
    EXPECT_EQ(tile->camera, nullptr) << "no current model: nothing to record into";
    // Without a camera only Record is enabled; Set Range, Show and Delete need a recorded camera.
    EXPECT_EQ(Enabled(POPUP_EDIT, camera), std::vector<uint32_t>{ID_EDIT_RECORD_CAMERA});

    CurrentModel = tile;
    CCameraView& view = *CurrentView;
    view.yaw = 1.0f;
    view.pitch = 0.5f;
    view.target[0] = 1, view.target[1] = 2, view.target[2] = 3;
    // The eye position is computed before recording so that Show Camera can later be checked
    // against it.
    const CVector eye = ViewEye(view);
    OnEditorCommand(ID_EDIT_RECORD_CAMERA);
    ASSERT_NE(tile->camera, nullptr);
    // The camera stores floats as raw bits. After recording, the two words read 0.3 and 0.5; the
    // range dialog later writes its inner and outer values into these same words.
    EXPECT_FLOAT_EQ(std::bit_cast<float>(tile->camera->word9), 0.3f);
    EXPECT_FLOAT_EQ(std::bit_cast<float>(tile->camera->word10), 0.5f);
    EXPECT_EQ(Enabled(POPUP_EDIT, camera), camera);
    SelectView(VIEW_PERSPECTIVE);
    // Outside Model View all four camera items are greyed, even with a recorded camera.
    EXPECT_TRUE(Enabled(POPUP_EDIT, camera).empty()) << "only in Model View";
    SelectView(VIEW_MODEL);

    // Show Camera puts the view's eye back where it was recorded, at the view's own zoom.
    view.yaw = view.pitch = 0;
    view.target[0] = view.target[1] = view.target[2] = 0;
    view.zoom = 6;
    // Yaw and pitch come back exactly. The target is moved so that, at zoom 6, the eye lands
    // within 1e-4 of where it was recorded.
    OnEditorCommand(ID_EDIT_SHOW_CAMERA);
    EXPECT_FLOAT_EQ(view.yaw, 1.0f);
    EXPECT_FLOAT_EQ(view.pitch, 0.5f);
    const CVector shown = ViewEye(view);
    EXPECT_NEAR(shown.x, eye.x, 1e-4f);
    EXPECT_NEAR(shown.y, eye.y, 1e-4f);
    EXPECT_NEAR(shown.z, eye.z, 1e-4f);

    // The range dialog refuses 1001 and stays open; the next answer is taken.
    platform::ui::QueueDialogAnswer({CameraRangeDlg::IDD,
                                     {{CameraRangeDlg::kInner, "2"}, {CameraRangeDlg::kOuter, "1001"}},
                                     platform::ui::IDOK});
    // Two answers are queued: the first has an outer value of 1001 and is refused, so the dialog
    // stays open and a single command takes the second answer (2 and 40).
    platform::ui::QueueDialogAnswer({CameraRangeDlg::IDD,
                                     {{CameraRangeDlg::kInner, "2"}, {CameraRangeDlg::kOuter, "40"}},
                                     platform::ui::IDOK});
    OnEditorCommand(ID_EDIT_SET_CAMERA_RANGE);
    EXPECT_FLOAT_EQ(std::bit_cast<float>(tile->camera->word9), 2.0f);
    EXPECT_FLOAT_EQ(std::bit_cast<float>(tile->camera->word10), 40.0f);

    OnEditorCommand(ID_EDIT_DELETE_CAMERA);
    // Deleting the camera greys the three camera-dependent items again.
    EXPECT_EQ(tile->camera, nullptr);
    EXPECT_EQ(Enabled(POPUP_EDIT, camera), std::vector<uint32_t>{ID_EDIT_RECORD_CAMERA});
    // CurrentModel is a global that the fixture does not reset.
    CurrentModel = nullptr;
}

TEST_F(EditorMenus, AccumulateTexturesCopiesEveryTextureFileAsRifBesideTheWorld)
{
    namespace fs = std::filesystem;
    imgImage image;
    // allocate and save report success as 1. The grey 4×4 image gives the copy a real source file
    // to read.
    ASSERT_EQ(1, image.allocate(4, 4, FMT_RGB_888));
    std::fill(image.pixels, image.pixels + image.imageSize, uint8_t(90));
    const fs::path source = dir.path / "art" / "Brick.tif";
    fs::create_directories(source.parent_path());
    ASSERT_EQ(1, image.save(source.string().c_str()));
    // Three textures: one whose source file exists, one whose source file is missing, and one with
    // no name at all.
    auto* brick = new CTexture("Brick");
    brick->sourcePath = source.string();
    auto* lost = new CTexture("Lost");
    lost->sourcePath = (dir.path / "art" / "Lost.tif").string();
    auto* unnamed = new CTexture;
    const uint8_t logging = 1;
    const fs::path logPath = dir.path / "log.txt";
    LogPrintfSetTarget(&logging, logPath.c_str());
    // Each call reads the whole log from the start, so earlier lines appear again in later reads.
    auto logLines = [&] {
        std::vector<std::string> lines;
        std::ifstream in(logPath);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    };

    // An unnamed world has no folder to copy into: nothing is copied, and the designer is told.
    OnEditorCommand(ID_FILE_ACCUMULATE_TEXTURES);
    {
        const std::vector<std::string> told = logLines();
        ASSERT_FALSE(told.empty());
        // rfind with position 0 returns 0 only when the first line starts with the given text.
        EXPECT_EQ(told[0].rfind("Accumulate Textures copied nothing: the world has no file yet", 0), 0u)
            << told[0];
        for (const std::string& line : told)
            EXPECT_EQ(line.find("Copying"), std::string::npos) << line;
    }
    // Once the world has a file, the command creates a Textures folder beside it and writes
    // Brick.rif there.
    CurrentWorldFile = (dir.path / "level" / "Town.wld").string();
    fs::create_directories(dir.path / "level");
    OnEditorCommand(ID_FILE_ACCUMULATE_TEXTURES);
    LogPrintfSetTarget(nullptr, nullptr);
    const std::vector<std::string> lines = logLines();

    imgImage copy;
    // The copy loads as an image that is 4 pixels wide, like its source.
    ASSERT_EQ(1, copy.load((dir.path / "level" / "Textures" / "Brick.rif").string().c_str()));
    EXPECT_EQ(copy.width, 4);
    const std::string expected = "Copying '" + source.string() + "' to '" +
                                 (dir.path / "level" / "Textures" / "Brick.rif").string() + "'";
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end());
    // The missing source is logged as failed and produces no file.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Copying '" + lost->sourcePath + "' failed"),
              lines.end());
    EXPECT_FALSE(fs::exists(dir.path / "level" / "Textures" / "Lost.rif"));
    // The test created these textures with new, so it deletes them itself.
    delete unnamed;
    delete lost;
    delete brick;
}

} // namespace
