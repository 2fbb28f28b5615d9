// The Model List window: filled into its own tree, copy names, the in-use
// question, the removal of unused models, model copies through temporary
// files that never touch a file the program did not make, saving and replacing
// models, default skeletons, and the merge and folder drags.
#include "GAMES/Rulo2/Model.h"
#include "GAMES/Rulo2/app/EditorMenus.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/editor/EditorGlobals.h"
#include "GAMES/Rulo2/editor/ModelListDlg.h"
#include "GAMES/Rulo2/world/CFrameNode.h"
#include "GAMES/Rulo2/world/CMacro.h"
#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/ModelListServices.h"
#include "GAMES/Rulo2/world/WallSplit.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "platform/crt/Crt.h"
#include "platform/files/WinPath.h"
#include "platform/ui/Ui.h"
#include "tests/editor/EditorWindowsFixture.h"
#include "tests/world/ServicesFixture.h"

#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;

namespace {

using editortest::Boxes;

// Runs each test with the program folder moved into the fixture's directory. The temporary files
// the Model List makes, and the ones the tests plant, then sit where the tests can count them.
class ModelList : public editortest::EditorWindowsTest
{
protected:
    void SetUp() override
    {
        EditorWindowsTest::SetUp();
        before = platform::ProgramFolder();
        fs::create_directories(dir.path / "program");
        platform::SetProgramFolder(dir.path / "program");
    }
    void TearDown() override
    {
        // Puts back the folder saved in SetUp before the base fixture is torn down.
        platform::SetProgramFolder(before);
        EditorWindowsTest::TearDown();
    }
    // Makes a model entry in the Models group with a tile model of size 1 and hangs it under
    // ModelListRoot.
    CModelEntry* Entry(const char* name)
    {
        auto* e = new CModelEntry;
        e->SetName(name);
        e->group = ModelsTree;
        e->model = shelltest::MakeTileModel(1.0f);
        ModelListRoot->AddChild(e);
        return e;
    }
    // The Model List window held by the editor globals.
    static ModelListDlg& Window() { return *ModelListDialog; }
    // Temporary names run from ~temp0.tmp to ~temp255.tmp in the program folder; every loop below
    // uses the same 256.
    static fs::path Temp(int n) { return platform::ProgramFolder() / ("~temp" + std::to_string(n) + ".tmp"); }
    // Reads the whole file as bytes; a missing file reads as empty.
    static std::string Read(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The temporary files that exist now.
    static int TempFiles()
    {
        int n = 0;
        // Counts the names 0 to 255 that exist, so 0 after a copy means its temporary file is
        // gone.
        for (int i = 0; i < 256; ++i)
            n += fs::exists(Temp(i)) ? 1 : 0;
        return n;
    }

    // The program folder before SetUp, put back by TearDown.
    fs::path before;
};

// The cases run in order on one list, so each name depends on the copies before it. The first copy
// of Chair is number 2, a suffix after " - " stays after the bracket, and copying a copy gives the
// family's next number.
TEST_F(ModelList, CopiesAreNamedAfterTheFamilyWithTheSuffixKept)
{
    struct Case
    {
        const char* source;
        const char* copy;
    } cases[] = {
        {"Chair", "Chair [Copy 2]"},
        {"Wall - aussen", "Wall [Copy 2] - aussen"},
        {"Chair", "Chair [Copy 3]"}, // the first copy is of the family now
        {"Chair [Copy 2]", "Chair [Copy 4]"},
    };
    Entry("Chair");
    Entry("Wall - aussen");
    Window().Refill();
    for (const Case& k : cases) {
        // The source is looked up by name, since earlier cases added copies to the list.
        auto* source = static_cast<CModelEntry*>(ModelListRoot->FindByName(k.source));
        ASSERT_TRUE(source) << k.source;
        // CopyModel works on the selected model.
        EditorSelectModel(source, false);
        CModelEntry* copy = Window().CopyModel();
        ASSERT_TRUE(copy);
        EXPECT_STREQ(copy->GetName(), k.copy);
        ASSERT_TRUE(copy->model) << "the model is copied";
        // The copy has its own model object; it is made current, listed with a tree item and
        // selected there.
        EXPECT_NE(copy->model, source->model);
        EXPECT_EQ(CurrentModel, copy);
        EXPECT_NE(copy->id, 0u) << "the copy is listed";
        // The qualified call asks TreeCtrl itself which item is selected.
        EXPECT_EQ(Window().tree.TreeCtrl::GetSelectedItem(), copy->id);
    }
    // Each copy went through a temporary file and left none behind.
    EXPECT_EQ(TempFiles(), 0);
}

// The pointer over a model of the list brings up the model's description as its tip.
TEST_F(ModelList, AModelsTipIsItsDescription)
{
    // The chair's entry is the model whose tip is checked.
    CModelEntry* chair = Entry("Chair");
    Window().Refill();
    platform::ui::TreeCtrl& tree = Window().tree;
    ASSERT_NE(chair->id, 0u);
    // EnsureVisible scrolls the entry into view, so its row lies at or below the top visible row.
    tree.EnsureVisible(chair->id);
    // y is the middle of the entry's row counted from the top visible row; row 3 with top row 0
    // gives 3 × kRowHeight + kRowHeight / 2. x lies 2 pixels into the label, past one indent per
    // depth level plus one, and past the image if the tree has an image list.
    const int y = (tree.RowOf(chair->id) - tree.TopRow()) * platform::ui::TreeCtrl::kRowHeight +
                  platform::ui::TreeCtrl::kRowHeight / 2;
    const int x = (tree.Depth(chair->id) + 1) * platform::ui::TreeCtrl::kIndent +
                  (tree.ImageList() ? platform::ui::TreeCtrl::kImageSize : 0) + 2;
    tree.MouseMove(x, y);
    CIntelliTip* tip = Window().tree.tipWindow();
    ASSERT_TRUE(tip);
    // Describe fills a zeroed 2048-byte buffer. The text must not be empty, and the tip must show
    // the same text.
    char text[2048] = {};
    chair->model->Describe(text, sizeof text);
    EXPECT_FALSE(std::string(text).empty());
    EXPECT_EQ(tip->text(), text);
}

TEST_F(ModelList, CopiesNeverTouchATemporaryFileTheProgramDidNotMake)
{
    // Every name taken but one; then every name taken.
    for (int free : {5, -1}) {
        // free = 5 leaves one name for the copy and free = -1 leaves none. Files from the first
        // pass stay for the second, which writes every name. Each planted file holds its own
        // index, so any overwrite shows.
        for (int i = 0; i < 256; ++i)
            if (i != free)
                std::ofstream(Temp(i)) << "keep " << i;
        // Each pass adds a new Lamp entry and copies it.
        CModelEntry* source = Entry("Lamp");
        EditorSelectModel(source, false);
        CModelEntry* copy = Window().CopyModel();
        ASSERT_TRUE(copy);
        // An entry is made in both passes, but it has a model only when a name was free.
        EXPECT_EQ(copy->model != nullptr, free >= 0) << "free " << free;
        for (int i = 0; i < 256; ++i) {
            if (i != free) {
                // ASSERT stops at the first planted file whose text changed.
                ASSERT_EQ(Read(Temp(i)), "keep " + std::to_string(i));
            }
        }
        // The copy removed the temporary file it made on the free name.
        EXPECT_FALSE(free >= 0 && fs::exists(Temp(free)));
    }
}

TEST_F(ModelList, TheWallSplitLeavesAForeignTemporaryFileAlone)
{
    // A file the program did not make, on name 5.
    std::ofstream(Temp(5)) << "keep";
    // The wall's model: a frame holding the mesh named outside, and a second mesh with inside set
    // to 1.
    auto* model = new CRootNode();
    auto* frame = new CFrameNode("outer");
    frame->AddChild(TriangleMesh("outside", -1.1f, 0, 0, 0.2f));
    model->AddChild(frame);
    CMeshNode* inside = TriangleMesh("inside", 0.9f, 0, 0, 0.2f);
    inside->inside = 1;
    model->AddChild(inside);
    model->Prepare();
    auto* wall = new CModelEntry;
    wall->SetName("wa_front");
    wall->model = model;
    ModelListRoot->AddChild(wall);
    // A seed whose first number is the foreign file's.
    unsigned seed = 0;
    // Finds the first seed whose first rand() % 256 is 5: each round seeds, draws once, and moves
    // on to the next seed on a miss.
    for (crt::srand(seed); crt::rand() % 256 != 5; crt::srand(++seed)) {
    }
    // Seeding again with that seed makes the next number drawn 5 again, the foreign file's name.
    crt::srand(seed);
    Window().OnCommand(ModelListDlg::ID_SPLITUP);
    // The split files the inner part as a new entry, wa_front becoming wai_front.
    auto* inner = static_cast<CModelEntry*>(ModelListRoot->FindByName("wai_front"));
    ASSERT_TRUE(inner);
    EXPECT_TRUE(inner->model);
    EXPECT_EQ(Read(Temp(5)), "keep");
    // Only the foreign file is left afterwards.
    EXPECT_EQ(TempFiles(), 1);
}

TEST_F(ModelList, DeletingAModelInUseAsksFirst)
{
    // Bench is in use because a macro's content holds an object that refers to it.
    CModelEntry* used = Entry("Bench");
    auto* macro = new CMacro;
    macro->SetName("Benches");
    macro->content = new CWorldObject;
    Tile(macro->content)->reference = used;
    MacroListRoot->AddChild(macro);
    EditorSelectModel(used, false);
    // Cancel keeps it; OK deletes it and the macro's use of it.
    for (int answer : {platform::IDCANCEL, platform::IDOK}) {
        Boxes().clear();
        // The queued answer is what the next message box returns; each pass shows exactly one box.
        platform::QueueMessageBoxAnswer(answer);
        Window().OnCommand(ModelListDlg::ID_DELETE_MODEL);
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_NE(Boxes()[0].find("Model is still in use. Delete it anyway?"), std::string::npos);
        // Cancel leaves Bench listed; OK removes it.
        EXPECT_EQ(ModelListRoot->FindByName("Bench") != nullptr, answer == platform::IDCANCEL);
    }
    // Deleting took the macro's object with it and cleared the current model.
    EXPECT_EQ(macro->content->firstChild, nullptr);
    EXPECT_EQ(CurrentModel, nullptr);
    // A model nobody uses goes without a question.
    CModelEntry* loose = Entry("Loose");
    EditorSelectModel(loose, false);
    Boxes().clear();
    Window().OnCommand(ModelListDlg::ID_DELETE_MODEL);
    // An entry nothing refers to is removed without a box.
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(ModelListRoot->FindByName("Loose"), nullptr);
}

TEST_F(ModelList, DeleteUnusedModelsReportsHowManyWent)
{
    // The fixture's tile model is placed in the world, so it counts as used and nothing is
    // removed.
    Tile(WorldRoot);
    Boxes().clear();
    // DeleteUnusedModels returns the count and also reports it in a box, even when it is 0.
    EXPECT_EQ(Window().DeleteUnusedModels(), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("Removed 0 models"), std::string::npos);
    Entry("Spare");
    Entry("Other");
    Boxes().clear();
    // Through the menu command the two new entries go and the used Tile stays.
    Window().OnCommand(ModelListDlg::ID_DELETE_UNUSED_MODELS);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("Removed 2 models"), std::string::npos);
    EXPECT_TRUE(ModelListRoot->FindByName("Tile"));
}

TEST_F(ModelList, FillingTheListLeavesTheModelTreeAlone)
{
    // The Model Tree window is filled from the tile's model first, so its item count can be
    // compared after the list is filled.
    tile->model->InsertIntoTree(0, nullptr);
    const size_t modelItems = ModelTreeDialog->tree.GetCount();
    ASSERT_GT(modelItems, 0u);
    Window().Refill();
    EXPECT_EQ(ModelTreeDialog->tree.GetCount(), modelItems);
    EXPECT_NE(tile->id, 0u);
    EXPECT_TRUE(Window().tree.ItemExists(tile->id));
    EXPECT_EQ(Window().tree.GetItemText(tile->id), "Tile");
    // Its items stand for the lights, the models and the macros.
    EXPECT_TRUE(EditorSelectById(ModelListView.pointItem, false));
    EXPECT_EQ(CurrentLight, 2);
    EXPECT_TRUE(EditorSelectById(tile->id, false));
    EXPECT_EQ(CurrentModel, tile);
}

TEST_F(ModelList, SaveAndReplaceModelGoThroughTheFileDialogs)
{
    using platform::ui::QueueDialogAnswer;
    // Crate becomes the model the save command acts on.
    CModelEntry* crate = Entry("Crate");
    EditorSelectModel(crate, false);
    // The chosen name gets the model file's extension after its own, never in its place.
    QueueDialogAnswer(
        {platform::ui::kFileSaveDialog, {{platform::ui::kFileNameEdit, (dir.path / "box.obj").string()}}});
    // "box.obj" is written as box.obj.tmf; next, "box" alone becomes box.tmf, the file replaced
    // below.
    Window().OnCommand(ModelListDlg::ID_SAVE_MODEL);
    EXPECT_TRUE(fs::exists(dir.path / "box.obj.tmf"));
    EXPECT_FALSE(fs::exists(dir.path / "box.obj"));
    QueueDialogAnswer(
        {platform::ui::kFileSaveDialog, {{platform::ui::kFileNameEdit, (dir.path / "box").string()}}});
    Window().OnCommand(ModelListDlg::ID_SAVE_MODEL);
    ASSERT_TRUE(fs::exists(dir.path / "box.tmf"));
    // A file that cannot be written is reported.
    Boxes().clear();
    QueueDialogAnswer(
        {platform::ui::kFileSaveDialog, {{platform::ui::kFileNameEdit, (dir.path / "no" / "box").string()}}});
    // A path through a folder that does not exist cannot be written and brings up one box.
    Window().OnCommand(ModelListDlg::ID_SAVE_MODEL);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("Saving model failed"), std::string::npos);

    // Replace: the saved file takes the place of another entry's model.
    CModelEntry* other = Entry("Other");
    // A link index of 2 shows the reset to -1 that a replace does.
    other->linkIndex = 2;
    EditorSelectModel(other, false);
    CRootNode* old = other->model;
    QueueDialogAnswer(
        {platform::ui::kFileOpenDialog, {{platform::ui::kFileNameEdit, (dir.path / "box.tmf").string()}}});
    // Replace loads box.tmf into Other's entry. It gets a new model, its link is cleared, the
    // folder is remembered in Settings.modelPath, Other is made current and the skeleton table is
    // sized to its slots.
    Window().OnCommand(ModelListDlg::ID_REPLACE_MODEL);
    ASSERT_NE(other->model, old);
    EXPECT_EQ(other->linkIndex, -1);
    EXPECT_EQ(fs::path(Settings.modelPath), dir.path);
    EXPECT_EQ(CurrentModel, other);
    EXPECT_EQ(AnimInfoTable.size(), size_t(ModelListDlg::kSkeletonSlots));
    // A damaged file leaves the model as it was.
    std::ofstream(dir.path / "bad.tmf") << "not a model";
    // The file holds text that is no model; loading it leaves the same model object in place.
    CRootNode* kept = other->model;
    QueueDialogAnswer(
        {platform::ui::kFileOpenDialog, {{platform::ui::kFileNameEdit, (dir.path / "bad.tmf").string()}}});
    Window().OnCommand(ModelListDlg::ID_REPLACE_MODEL);
    EXPECT_EQ(other->model, kept);
    // Answers left in the queue are dropped so they cannot reach a later test.
    platform::ui::ClearDialogAnswers();
}

namespace {

// A frame named `name` with an animation of one channel (null: none), under `parent`.
CFrameAnimation* AnimatedFrame(CNode* parent, const char* name, bool animated)
{
    // The frame is added under parent. When animated, its animation gets two keys on channel 0
    // (value 0 at time 0, value 1 at time 2) and is returned.
    auto* frame = new CFrameNode(name);
    parent->AddChild(frame);
    if (!animated)
        return nullptr;
    frame->animation = new CFrameAnimation;
    const float times[] = {0.0f, 2.0f}, values[] = {0.0f, 1.0f};
    frame->animation->SetKeys(0, 2, times, values);
    return frame->animation;
}

} // namespace

TEST_F(ModelList, DefaultSkeletonsLendTheirAnimationsToCompatibleModels)
{
    // The skeleton table is global; it starts with every slot empty and is cleared at the end.
    AnimInfoTable.assign(ModelListDlg::kSkeletonSlots, nullptr);
    CModelEntry* skeleton = Entry("Skeleton");
    CFrameAnimation* arm = AnimatedFrame(skeleton->model, "Arm", true);
    CModelEntry* other = Entry("Other");
    EditorSelectModel(skeleton, false);
    // ID_SET_DEFAULT_SKELETON_1 + 1 addresses slot 1. The entry records the slot in animIndex and
    // the table names the entry.
    Window().OnCommand(ModelListDlg::ID_SET_DEFAULT_SKELETON_1 + 1);
    EXPECT_EQ(skeleton->animIndex, 1);
    EXPECT_EQ(AnimInfoTable[1], skeleton);
    // A second entry in that slot takes it over; each slot names one entry.
    EditorSelectModel(other, false);
    // Other takes slot 1 and Skeleton's animIndex returns to -1; then Skeleton takes the slot back
    // the same way.
    Window().OnCommand(ModelListDlg::ID_SET_DEFAULT_SKELETON_1 + 1);
    EXPECT_EQ(skeleton->animIndex, -1);
    EditorSelectModel(skeleton, false);
    Window().OnCommand(ModelListDlg::ID_SET_DEFAULT_SKELETON_1 + 1);
    EXPECT_EQ(other->animIndex, -1);

    // A model without animations takes the skeleton's for its namesakes.
    CModelEntry* man = Entry("Man");
    // Man's Arm frame has no animation and matches Skeleton's animated Arm by name.
    AnimatedFrame(man->model, "Arm", false);
    EditorSelectModel(man, false);
    Boxes().clear();
    // Using slot 1 links Man to it without a box. His Arm points at the skeleton's own animation,
    // marked as borrowed, and the model's animation end becomes 2, the last key time.
    Window().OnCommand(ModelListDlg::ID_USE_SKELETON_1 + 1);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(man->linkIndex, 1);
    auto* manArm = static_cast<CFrameNode*>(man->model->FindByName("Arm"));
    EXPECT_EQ(manArm->animation, arm);
    EXPECT_TRUE(manArm->animationBorrowed);
    EXPECT_EQ(man->model->animated, 1);
    EXPECT_EQ(man->model->animationEnd, 2.0f);

    // An animated frame without an animated namesake in the skeleton is refused.
    CModelEntry* dog = Entry("Dog");
    // Dog's Tail has its own animation and there is no Tail in the skeleton. That brings up the
    // compatibility box and leaves the link at -1.
    AnimatedFrame(dog->model, "Tail", true);
    EditorSelectModel(dog, false);
    Window().OnCommand(ModelListDlg::ID_USE_SKELETON_1 + 1);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("Skeleton not compatible"), std::string::npos);
    EXPECT_EQ(dog->linkIndex, -1);
    // The table is global, so it is emptied for later tests.
    AnimInfoTable.clear();
}

TEST_F(ModelList, DragsMergeModelsAndObjectsOrMoveThemIntoFolders)
{
    // Furniture is a model folder and Doors an object folder. Stool is used by an object placed in
    // the world, and Door is an object definition in the objects root.
    auto* furniture = new CNode("Furniture");
    ModelsTree->AddChild(furniture);
    auto* doors = new CNode("Doors");
    ObjectsTree->AddChild(doors);
    CModelEntry* chair = Entry("Chair");
    CModelEntry* stool = Entry("Stool");
    CWorldObject* placed = Tile(WorldRoot);
    placed->reference = stool;
    CObjectNode* door = Definition("Door", 1);
    door->group = ObjectsTree;
    Window().Refill();
    ASSERT_NE(doors->id, 0u) << "the object folders are listed";
    auto& t = Window().tree;
    // Sets the tree's selection to the given items, starts a drag on item and returns whether one
    // began.
    auto drag = [&](HTREEITEM item, std::initializer_list<HTREEITEM> selection) {
        t.clearSelectionIds();
        for (HTREEITEM s : selection)
            t.addSelectionId(s);
        return Window().BeginDrag(item);
    };
    // EditorShiftHeld is the hook the window asks about the Shift key; here it answers no.
    EditorShiftHeld = [] { return false; };
    // Without Shift: into a folder of the item's own kind only.
    ASSERT_TRUE(drag(chair->id, {chair->id}));
    // Without Shift a model cannot go into an object folder or onto another model; only Furniture
    // takes it.
    EXPECT_FALSE(Window().CanDrop(chair->id, doors->id));
    EXPECT_FALSE(Window().CanDrop(chair->id, stool->id));
    ASSERT_TRUE(Window().CanDrop(chair->id, furniture->id));
    Window().Drop(chair->id, furniture->id);
    EXPECT_EQ(chair->group, furniture);
    // The tree item moved under the folder as well.
    EXPECT_EQ(t.GetParentItem(chair->id), furniture->id);
    ASSERT_TRUE(drag(door->id, {door->id}));
    ASSERT_TRUE(Window().CanDrop(door->id, doors->id));
    Window().Drop(door->id, doors->id);
    EXPECT_EQ(door->group, doors);
    EXPECT_EQ(t.GetParentItem(door->id), doors->id);
    // A folder cannot start a drag.
    EXPECT_FALSE(drag(doors->id, {doors->id})) << "a folder is not dragged";

    // With Shift: a merge, never onto a dragged item.
    EditorShiftHeld = [] { return true; };
    // The drag carries Stool and Tile. Neither of them, nor a folder, can take the drop; Chair
    // can.
    ASSERT_TRUE(drag(stool->id, {stool->id, tile->id}));
    EXPECT_FALSE(Window().CanDrop(stool->id, stool->id));
    EXPECT_FALSE(Window().CanDrop(stool->id, tile->id));
    EXPECT_FALSE(Window().CanDrop(stool->id, furniture->id));
    ASSERT_TRUE(Window().CanDrop(stool->id, chair->id));
    // Cancel changes nothing.
    Boxes().clear();
    platform::QueueMessageBoxAnswer(platform::IDCANCEL);
    // The question counts the 2 dragged models, and Cancel leaves the placed object on Stool.
    Window().Drop(stool->id, chair->id);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("Are you sure you want replace 2 models with model 'Chair'?"),
              std::string::npos);
    EXPECT_EQ(placed->reference, stool);
    // OK: the dragged models give way to the chair.
    ASSERT_TRUE(drag(stool->id, {stool->id}));
    // Only Stool is dragged now. The placed object turns to Chair, Stool leaves the list and
    // log.txt records the merge.
    platform::QueueMessageBoxAnswer(platform::IDOK);
    Window().Drop(stool->id, chair->id);
    EXPECT_EQ(placed->reference, chair);
    EXPECT_EQ(ModelListRoot->FindByName("Stool"), nullptr);
    EXPECT_NE(Read(dir.path / "log.txt").find("Merging 'Stool' with 'Chair'"), std::string::npos);
    // Onto an object: the model's nodes become placed doors.
    ASSERT_TRUE(drag(chair->id, {chair->id}));
    ASSERT_TRUE(Window().CanDrop(chair->id, door->id));
    Boxes().clear();
    platform::QueueMessageBoxAnswer(platform::IDOK);
    // Dropping Chair on the Door object asks once and turns the placed object, by now showing
    // Chair, into a placed Door.
    Window().Drop(chair->id, door->id);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("Are you sure you want replace 1 models/objects with object 'Door'?"),
              std::string::npos);
    EXPECT_EQ(placed->Definition(), door);
    EXPECT_TRUE(ModelListRoot->FindByName("Chair")) << "the model stays in the list";
}

} // namespace

namespace {

using platform::ui::DialogAnswer;
using platform::ui::QueueDialogAnswer;

// The object and model folders, their entries, objects with actions, and macros.
class ModelListCommands : public ModelList
{
protected:
    // Builds two levels of model folders (Chairs inside Furniture), a Walls folder and an object
    // folder Doors. Chair gets an animation range of 1 to 3, which the object test reads. Door's
    // two actions show Chair (OPEN) and Stool (CLOSED).
    void SetUp() override
    {
        ModelList::SetUp();
        furniture = Folder(ModelsTree, "Furniture");
        chairs = Folder(furniture, "Chairs");
        walls = Folder(ModelsTree, "Walls");
        doors = Folder(ObjectsTree, "Doors");
        chair = Entry("Chair");
        chair->group = furniture;
        chair->model->animationStart = 1.0f;
        chair->model->animationEnd = 3.0f;
        stool = Entry("Stool");
        stool->group = chairs;
        wall = Entry("Wall");
        wall->group = walls;
        door = Definition("Door", 1);
        door->group = doors;
        open = door->AddState("OPEN");
        open->modelEntry = chair;
        closed = door->AddState("CLOSED");
        closed->modelEntry = stool;
    }
    // Adds a folder node under parent.
    static CNode* Folder(CNode* parent, const char* name)
    {
        auto* f = new CNode(name);
        parent->AddChild(f);
        return f;
    }
    // Makes a macro whose content holds one instance of shown at the origin, and adds it to the
    // macro list.
    static CMacro* Macro(const char* name, CModelEntry* shown)
    {
        auto* macro = new CMacro;
        macro->SetName(name);
        macro->content = new CWorldObject;
        shelltest::AddInstance(macro->content, shown, CVector(0, 0, 0));
        MacroListRoot->AddChild(macro);
        return macro;
    }
    // The item as a person clicks it, with the list filled first.
    static void Pick(uint32_t item)
    {
        // ByMouse makes the selection count as a click, so the window handles it as it would a
        // person's, such as remembering the object folder last picked.
        Window().tree.platform::ui::TreeCtrl::SelectItem(item, platform::ui::TreeAction::ByMouse);
    }
    // A command on the node's item; the list is filled first, so the item is the new one.
    template <class Node>
    static void Command(Node* node, int id)
    {
        // Refill gives the items new ids, so node->id is read only after it.
        Window().Refill();
        Pick(node->id);
        Window().OnCommand(id);
    }
    static void CommandOnMacros(int id)
    {
        // The macros folder has no node of its own; its item is read from ModelListView after the
        // refill.
        Window().Refill();
        Pick(ModelListView.macrosItem);
        Window().OnCommand(id);
    }
    // The item's id after the list was filled again.
    template <class Node>
    static uint32_t Shown(Node* node)
    {
        Window().Refill();
        return node->id;
    }

    // These are set in SetUp and hang in the global trees and lists.
    CNode *furniture = nullptr, *chairs = nullptr, *walls = nullptr, *doors = nullptr;
    CModelEntry *chair = nullptr, *stool = nullptr, *wall = nullptr;
    CObjectNode* door = nullptr;
    CObjectState *open = nullptr, *closed = nullptr;
};

// Each case clicks an item's label and expects two things: the submenu of the window's context
// menu with that name, and the item selected. Models, objects, actions, macros, the macros folder,
// object folders and model folders each have their own menu.
TEST_F(ModelListCommands, EachItemOpensItsOwnContextMenuWhoseCommandsActOnIt)
{
    CMacro* macro = Macro("Benches", chair);
    Window().Refill();
    struct Case
    {
        uint32_t item;
        const char* menu;
    } cases[] = {
        {chair->id, "ModelListModel"},
        {door->id, "ModelListObjects-Object"},
        {open->id, "ModelListObjects-Action"},
        {macro->id, "ModelListMakro"},
        {ModelListView.macrosItem, "ModelListMakroFolder"},
        {doors->id, "ModelListObjectFolder"},
        {ObjectsTree->id, "ModelListObjectFolder"},
        {walls->id, "ModelListModelFolder"},
        {ModelsTree->id, "ModelListModelFolder"},
    };
    // After the loop, the tracked menu is the last case's: the model folders' menu on the Models
    // root.
    auto& t = Window().tree;
    for (const Case& k : cases) {
        int x = 0, y = 0;
        LabelPoint(t, k.item, x, y);
        // A press and release of button 1 at the label point brings up the menu.
        t.MouseDown(1, x, y);
        t.MouseUp(1, x, y);
        platform::ui::Menu* menu = platform::ui::TrackedMenu();
        ASSERT_TRUE(menu) << k.menu;
        // The menu brought up is the named submenu of the window's context menu.
        EXPECT_EQ(menu, Window().contextMenu->FindSubMenu(k.menu)) << k.menu;
        EXPECT_EQ(t.TreeCtrl::GetSelectedItem(), k.item) << k.menu;
    }
    // The folder roots are neither renamed nor deleted; an action shows whether it is the default.
    EXPECT_FALSE(platform::ui::TrackedMenu()->FindItem(ModelListDlg::ID_DELETE_MODEL_FOLDER)->enabled);
    // Setting flagB marks OPEN as the default action, and its menu shows the item checked.
    open->flagB = 1;
    int x = 0, y = 0;
    LabelPoint(t, open->id, x, y);
    t.MouseDown(1, x, y);
    t.MouseUp(1, x, y);
    EXPECT_TRUE(platform::ui::TrackedMenu()->FindItem(ModelListDlg::ID_DEFAULT_ACTION)->checked);
    // The menu's command works on the item clicked: the action loses its default mark.
    ASSERT_TRUE(platform::ui::ChooseTrackedItem(ModelListDlg::ID_DEFAULT_ACTION));
    // Choosing the checked item on the clicked action toggles its flagB back to 0.
    EXPECT_EQ(open->flagB, 0);
}

TEST_F(ModelListCommands, MakeObjectFromModelFilesADummyActionShowingTheModel)
{
    // The object folder last picked takes the new object; without one the folder root does.
    for (CNode* folder : {doors, static_cast<CNode*>(nullptr)}) {
        // The first pass picks Doors; the second clears the remembered folder, which sends the
        // object to the objects root.
        if (folder)
            Pick(Shown(folder));
        else
            Window().objectFolder = nullptr;
        // The command makes an object from the current model, Chair.
        EditorSelectModel(chair, false);
        Window().OnCommand(ModelListDlg::ID_MAKE_OBJECT);
        CObjectNode* made = CurrentObject;
        ASSERT_TRUE(made);
        ASSERT_NE(made, door);
        EXPECT_STREQ(made->GetName(), "Chair");
        EXPECT_EQ(made->group, folder ? folder : ObjectsTree);
        // The new object gets its own logic, with kind data named after it and an empty task list.
        ASSERT_TRUE(made->objectLogic && made->objectLogic->ownKindData && made->objectLogic->ownTaskList);
        EXPECT_EQ(made->objectLogic->ownKindData->name, "Chair");
        EXPECT_TRUE(made->objectLogic->ownTaskList->tasks.empty());
        ASSERT_TRUE(made->firstState);
        EXPECT_EQ(made->firstState->next, nullptr);
        EXPECT_STREQ(made->firstState->name, "DUMMY");
        EXPECT_EQ(made->firstState->modelEntry, chair);
        // The DUMMY action copies Chair's animation range of 1 to 3 and plays at speed 100.
        EXPECT_EQ(made->firstState->animStart, 1.0f);
        EXPECT_EQ(made->firstState->animEnd, 3.0f);
        EXPECT_EQ(made->firstState->animSpeed, 100);
        EXPECT_EQ(Window().tree.TreeCtrl::GetSelectedItem(), made->id) << "listed and selected";
        EXPECT_EQ(Window().tree.GetParentItem(made->id), (folder ? folder : ObjectsTree)->id);
    }
}

TEST_F(ModelListCommands, RemoveAllObjectsExceptSelectionKeepsTheSelectedFolderAndItsSubfolders)
{
    // Loose has no folder, and Empty sits in Walls without a model.
    CModelEntry* loose = Entry("Loose");
    loose->group = nullptr;
    CModelEntry* empty = Entry("Empty");
    empty->group = walls;
    delete empty->model;
    empty->model = nullptr;
    // A Wall object is placed in the world with a Chair object below it, and another Wall object
    // sits in the paste buffer.
    CWorldObject* placed = Tile(WorldRoot);
    placed->reference = wall;
    CWorldObject* below = Tile(placed);
    below->reference = chair;
    CWorldObject* pasted = Tile(PasteRoot);
    pasted->reference = wall;
    // The current model lies in Furniture, so Furniture and its subfolder Chairs are kept.
    EditorSelectModel(chair, false);
    Boxes().clear();
    Window().OnCommand(ModelListDlg::ID_REMOVE_ALL_EXCEPT_SELECTION);
    EXPECT_TRUE(Boxes().empty()) << "no question";
    // Empty stays although Walls is not kept; Loose, with no folder, goes like Wall and the
    // fixture's Tile.
    for (const char* kept : {"Chair", "Stool", "Empty"})
        EXPECT_TRUE(ModelListRoot->FindByName(kept)) << kept;
    for (const char* gone : {"Wall", "Loose", "Tile"})
        EXPECT_FALSE(ModelListRoot->FindByName(gone)) << gone;
    // The wall's node went and its child moved up; the paste buffer lost its copy too.
    EXPECT_EQ(WorldRoot->FirstObject(), below);
    EXPECT_EQ(PasteRoot->FirstObject(), nullptr);
    // The action showing Chair is untouched.
    EXPECT_EQ(open->modelEntry, chair);
}

TEST_F(ModelListCommands, MacrosAreDeletedOneOrAllAtOnce)
{
    // Two macros: Benches showing Chair, and Walls showing Wall.
    CMacro* benches = Macro("Benches", chair);
    Macro("Walls", wall);
    EditorSelectMacro(benches, false);
    // Deleting the current macro clears CurrentMacro and leaves Walls alone in the list.
    Command(benches, ModelListDlg::ID_DELETE_MAKRO);
    EXPECT_EQ(CurrentMacro, nullptr);
    ASSERT_TRUE(MacroListRoot->FirstMacro());
    EXPECT_STREQ(MacroListRoot->FirstMacro()->GetName(), "Walls");
    EXPECT_EQ(MacroListRoot->FirstMacro()->NextMacro(), nullptr);
    // On anything but a macro it does nothing.
    Command(chair, ModelListDlg::ID_DELETE_MAKRO);
    EXPECT_TRUE(MacroListRoot->FirstMacro());
    // On the macros folder item, deleting all empties the list and leaves the item without
    // children.
    CommandOnMacros(ModelListDlg::ID_DELETE_ALL_MAKROS);
    EXPECT_EQ(MacroListRoot->FirstMacro(), nullptr);
    EXPECT_EQ(Window().tree.GetChildItem(ModelListView.macrosItem), 0u);
}

// "Add Macro..." of the Edit menu files the selection as a macro, and the list shows it at once.
TEST_F(ModelListCommands, AMacroMadeFromTheSelectionAppearsInTheList)
{
    // A selected instance of Chair in the world is what the macro is made from.
    CWorldObject* bench = shelltest::AddInstance(WorldRoot, chair, CVector(1, 0, 2));
    bench->selected = 1;
    Window().Refill();
    // The queued answer types Benches into the dialog the Edit command opens.
    QueueDialogAnswer({373, {{1178, "Benches"}}});
    EXPECT_TRUE(OnEditorCommand(ID_EDIT_ADD_MACRO));
    platform::ui::ClearDialogAnswers();
    CMacro* macro = MacroListRoot->FirstMacro();
    ASSERT_NE(macro, nullptr);
    EXPECT_STREQ(macro->GetName(), "Benches");
    // The macros folder's first child is the new macro's item, named Benches.
    const uint32_t item = Window().tree.GetChildItem(ModelListView.macrosItem);
    ASSERT_NE(item, 0u) << "the list was filled again";
    EXPECT_EQ(item, macro->id);
    EXPECT_EQ(Window().tree.GetItemText(item), "Benches");
}

TEST_F(ModelListCommands, NamingCommandsCreateOnlyOnOkWithAName)
{
    // Each case gives a command, the item it runs on, the dialog and edit control the queued
    // answer fills, and a check for an Extra where the command should put it.
    struct Case
    {
        const char* what;
        int command;
        CNode* item;
        int dialog, edit;
        std::function<bool()> made; // whether "Extra" exists where the command puts it
    } cases[] = {
        {"New Object", ModelListDlg::ID_NEW_OBJECT, doors, 371, 1175,
         [&] {
             // Looks through every object definition for one named Extra. It must sit in Doors and
             // have its own logic, kind data named Extra and a task list.
             for (CObjectNode* d = ObjectList; d; d = d->NextDefinition())
                 if (d->GetName() && std::string(d->GetName()) == "Extra")
                     return d->group == doors && d->objectLogic && d->objectLogic->ownKindData &&
                            d->objectLogic->ownKindData->name == "Extra" && d->objectLogic->ownTaskList;
             return false;
         }},
        {"New Folder (objects)", ModelListDlg::ID_NEW_OBJECT_FOLDER, doors, 369, 1173,
         [&] { return doors->lastChild && std::string(doors->lastChild->name) == "Extra"; }},
        {"New Folder (models)", ModelListDlg::ID_NEW_MODEL_FOLDER, ModelsTree, 369, 1173,
         [&] { return ModelsTree->lastChild && std::string(ModelsTree->lastChild->name) == "Extra"; }},
        {"Add Action", ModelListDlg::ID_ADD_ACTION, door, 372, 1176,
         [&] { return door->FindState("Extra") != nullptr; }},
    };
    // Per case: Cancel with a name typed, then OK with the field empty, each leaving nothing made;
    // then OK with Extra must create it.
    for (const Case& k : cases) {
        // Cancel after typing, then OK with nothing typed: nothing is made.
        for (DialogAnswer answer : {DialogAnswer{k.dialog, {{k.edit, "Extra"}}, platform::IDCANCEL},
                                    DialogAnswer{k.dialog, {{k.edit, ""}}, platform::IDOK}}) {
            QueueDialogAnswer(answer);
            // Command fills the list again first, so each run acts on the item's current id.
            Command(k.item, k.command);
            EXPECT_FALSE(k.made()) << k.what;
        }
        QueueDialogAnswer({k.dialog, {{k.edit, "Extra"}}});
        Command(k.item, k.command);
        EXPECT_TRUE(k.made()) << k.what;
    }
    // Left-over answers are cleared for later tests.
    platform::ui::ClearDialogAnswers();
}

TEST_F(ModelListCommands, DeletingAFolderAsksAndFilesItsContentAtTheRoot)
{
    // The same steps run for the object folder Doors, then for the model folder Furniture.
    for (bool objects : {true, false}) {
        CNode* folder = objects ? doors : furniture;
        CNode* root = objects ? ObjectsTree : ModelsTree;
        const int command =
            objects ? ModelListDlg::ID_DELETE_OBJECT_FOLDER : ModelListDlg::ID_DELETE_MODEL_FOLDER;
        // A subfolder Inner, holding the object Gate on the objects pass, shows that content of
        // folders further down is moved too.
        CNode* inner = Folder(folder, "Inner");
        if (objects)
            Definition("Gate", 1)->group = inner;
        // The root is never deleted and nothing is asked.
        Boxes().clear();
        // On the root of its tree the command deletes nothing and shows no box.
        Command(root, command);
        EXPECT_TRUE(Boxes().empty());
        for (int answer : {platform::IDCANCEL, platform::IDOK}) {
            Boxes().clear();
            platform::QueueMessageBoxAnswer(answer);
            Command(folder, command);
            ASSERT_EQ(Boxes().size(), 1u);
            EXPECT_NE(Boxes()[0].find("Are you sure you want to delete this folder?"), std::string::npos);
            // Cancel keeps the folder as the root's first child; OK removes it.
            EXPECT_EQ(root->firstChild == folder, answer == platform::IDCANCEL);
        }
        if (objects) {
            // Door and every other object end up without a folder, Gate from Inner included.
            EXPECT_EQ(door->group, nullptr);
            for (CObjectNode* d = ObjectList; d; d = d->NextDefinition())
                EXPECT_EQ(d->group, nullptr) << d->GetName();
        } else {
            EXPECT_EQ(chair->group, nullptr);
            EXPECT_EQ(stool->group, nullptr) << "an entry of a folder below goes to the root too";
            // Wall, in Walls outside the deleted folder, keeps its folder.
            EXPECT_EQ(wall->group, walls);
        }
        // Door's item has a text again after the list was filled anew.
        EXPECT_NE(Window().tree.GetItemText(door->id), "") << "the list is filled again";
    }
}

TEST_F(ModelListCommands, DeletingAnObjectInUseAsksAndTakesItsPlacedNodesAlong)
{
    // Door is placed in the world with a child below it, and placed again in a macro's content
    // beside that macro's Chair instance.
    CWorldObject* placed = Placed(WorldRoot, door);
    CWorldObject* child = Tile(placed);
    CMacro* macro = Macro("Doors", chair);
    Placed(macro->content, door);
    // The world is shown so the world tree has items for the placed nodes.
    ShowWorld();
    // The Object Properties window shows the definition's defaults.
    Pick(Shown(door));
    // Cancel leaves Door heading the object list; OK removes it.
    for (int answer : {platform::IDCANCEL, platform::IDOK}) {
        Boxes().clear();
        platform::QueueMessageBoxAnswer(answer);
        Command(door, ModelListDlg::ID_DELETE_OBJECT);
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_NE(Boxes()[0].find("Object is still in use. Delete it anyway?"), std::string::npos);
        EXPECT_EQ(ObjectList == door, answer == platform::IDCANCEL);
    }
    // After OK no object is left or current. The placed door's child heads the world, the macro
    // keeps only its Chair instance, and the child's item is still in the world tree.
    EXPECT_EQ(ObjectList, nullptr);
    EXPECT_EQ(CurrentObject, nullptr);
    EXPECT_EQ(WorldRoot->FirstObject(), child) << "the placed door went, its child moved up";
    EXPECT_EQ(macro->content->FirstObject()->NextObject(), nullptr);
    EXPECT_TRUE(WorldTree().ItemExists(child->id));
    // An object nobody uses goes without a question.
    CObjectNode* spare = Definition("Spare", 1);
    Boxes().clear();
    // Spare is used nowhere, so it goes without a box and the list is empty again.
    Command(spare, ModelListDlg::ID_DELETE_OBJECT);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(ObjectList, nullptr);
}

TEST_F(ModelListCommands, ActionFlagsAndDeletedActions)
{
    // The cases run in order on the fixture's door, each checking OPEN's flagA and both flagB
    // values after its command.
    struct Case
    {
        CObjectState* action;
        int command;
        uint8_t oneShot, openDefault, closedDefault;
    } cases[] = {
        {open, ModelListDlg::ID_ONE_SHOT_ANIM, 1, 0, 0},    {open, ModelListDlg::ID_DEFAULT_ACTION, 1, 1, 0},
        {closed, ModelListDlg::ID_DEFAULT_ACTION, 1, 0, 1}, // the default moves
        {closed, ModelListDlg::ID_DEFAULT_ACTION, 1, 0, 0}, // and toggles off
        {open, ModelListDlg::ID_LOOPING_ANIM, 0, 0, 0},
    };
    // flagA follows one-shot (1) and looping (0). flagB marks the default: setting it on CLOSED
    // clears OPEN's, and setting it on CLOSED again clears it there.
    for (const Case& k : cases) {
        Command(k.action, k.command);
        EXPECT_EQ(open->flagA, k.oneShot) << k.command;
        EXPECT_EQ(open->flagB, k.openDefault) << k.command;
        EXPECT_EQ(closed->flagB, k.closedDefault) << k.command;
    }
    // A placed door showing the action that goes lets go of it.
    CWorldObject* placed = Placed(WorldRoot, door);
    // The placed door's own logic is showing CLOSED, which is also made the current action.
    placed->objectLogic = new CObjectLogic;
    placed->objectLogic->animation = closed;
    EditorSelectObject(door, closed, false);
    // Deleting CLOSED leaves OPEN as the only action and clears both the placed door's animation
    // and the current action.
    Command(closed, ModelListDlg::ID_DELETE_ACTION);
    EXPECT_EQ(door->firstState, open);
    EXPECT_EQ(open->next, nullptr);
    EXPECT_EQ(placed->objectLogic->animation, nullptr);
    EXPECT_EQ(CurrentState, nullptr);
}

TEST_F(ModelListCommands, ApplyActionsCopiesTheActionsToObjectsHavingTheNamedOne)
{
    // OPEN gets a range, a speed, a value and both flags, so each copied field can be checked.
    open->animStart = 0.5f;
    open->animEnd = 2.0f;
    open->animSpeed = 50;
    open->value = 1.0f;
    open->flagA = 1;
    open->flagB = 1;
    // Gate has its own OPEN showing Wall; Box has only SHUT.
    CObjectNode* gate = Definition("Gate", 1);
    CObjectState* gateOpen = gate->AddState("OPEN");
    gateOpen->modelEntry = wall;
    CObjectNode* box = Definition("Box", 1);
    box->AddState("SHUT")->modelEntry = stool;
    // The queued answer names the action OPEN in the dialog ApplyActions opens.
    QueueDialogAnswer({390, {{1176, "OPEN"}}});
    Window().Refill();
    Pick(door->id);
    // Gate is the only other object with an OPEN, so the count is 1.
    EXPECT_EQ(Window().ApplyActions(), 1);
    // Gate's OPEN stays its first action and takes Door's range, speed and one-shot flag.
    EXPECT_EQ(gate->firstState, gateOpen);
    EXPECT_EQ(gateOpen->animStart, 0.5f);
    EXPECT_EQ(gateOpen->animEnd, 2.0f);
    EXPECT_EQ(gateOpen->animSpeed, 50);
    EXPECT_EQ(gateOpen->flagA, 1);
    EXPECT_EQ(gateOpen->flagB, 0) << "the default stays with the door";
    CObjectState* gateClosed = gate->FindState("CLOSED");
    ASSERT_TRUE(gateClosed) << "a missing action is added";
    // Every copied action shows the model of the gate's own OPEN.
    EXPECT_EQ(gateOpen->modelEntry, wall);
    EXPECT_EQ(gateClosed->modelEntry, wall);
    EXPECT_EQ(box->FindState("OPEN"), nullptr) << "an object without that action is left alone";
    EXPECT_EQ(open->modelEntry, chair) << "the door keeps its own";
    // The added action is listed under Gate.
    EXPECT_EQ(Window().tree.GetItemText(gateClosed->id), "CLOSED");
}

TEST_F(ModelListCommands, LabelsOfObjectsActionsMacrosAndFoldersAreEdited)
{
    // Each case ends a label edit on its item with Renamed, then reads the name back from the node
    // and from the tree.
    CMacro* macro = Macro("Benches", chair);
    Window().Refill();
    struct Case
    {
        uint32_t item;
        std::function<std::string()> name;
    } cases[] = {
        {door->id, [&] { return std::string(door->GetName()); }},
        {open->id, [&] { return std::string(open->name); }},
        {macro->id, [&] { return std::string(macro->GetName()); }},
        {doors->id, [&] { return std::string(doors->name); }},
        {walls->id, [&] { return std::string(walls->name); }},
    };
    for (const Case& k : cases) {
        platform::ui::TreeNotify n;
        n.code = platform::ui::TreeCode::EndLabelEdit;
        n.item = k.item;
        n.text = "Renamed";
        // The notification is handled as the tree sends it when an edit ends.
        Window().OnTreeNotify(n);
        EXPECT_EQ(k.name(), "Renamed");
        EXPECT_EQ(Window().tree.GetItemText(k.item), "Renamed");
    }
    // Renaming the object also renames its logic's kind data.
    EXPECT_EQ(door->objectLogic->ownKindData->name, "Renamed") << "the name the list shows";
    // The folder roots keep theirs.
    platform::ui::TreeNotify n;
    n.code = platform::ui::TreeCode::EndLabelEdit;
    n.item = ModelsTree->id;
    n.text = "Renamed";
    // Ending an edit on the Models root leaves its name unchanged.
    Window().OnTreeNotify(n);
    EXPECT_STREQ(ModelsTree->name, "Models");
}

} // namespace
