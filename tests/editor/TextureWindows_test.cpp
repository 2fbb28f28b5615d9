// The Texture Manager, Material Manager and Texture List windows, and the Model
// Tree's selection that they follow, driven by command ids as the menus give them.
#include "GAMES/Rulo2/Model.h"
#include "GAMES/Rulo2/Texture.h"
#include "GAMES/Rulo2/TexturePage.h"
#include "GAMES/Rulo2/app/CameraViews.h"
#include "GAMES/Rulo2/editor/EditorGlobals.h"
#include "GAMES/Rulo2/world/CFrameNode.h"
#include "GAMES/Rulo2/world/CMeshNode.h"
#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "platform/ui/Ui.h"
#include "tests/editor/EditorWindowsFixture.h"
#include "tests/render/TextureTestRig.h"
#include "tests/world/ServicesFixture.h"

#include <cmath>

namespace {

using editortest::Boxes;
using TM = TextureManagerDlg;
using MM = MaterialManagerDlg;

// Fixture that builds textures, texture pages and a one-mesh model for the Texture Manager,
// Material Manager and Texture List windows, then takes the view, the current entry, the world,
// the pages and its own textures down again in TearDown.
class TextureWindows : public editortest::EditorWindowsTest
{
protected:
    void SetUp() override
    {
        EditorWindowsTest::SetUp();
        // Pages are cleared before each test, so counts such as "1 of 2 texture-pages" see only
        // the pages the test itself makes.
        CTexturePage::DeleteAll();
    }
    void TearDown() override
    {
        // Several tests switch to VIEW_MODEL, so the view is put back before the current entry is
        // forgotten and the world cleared.
        SelectView(VIEW_PERSPECTIVE);
        ForgetCurrentEntry();
        ClearWorld();
        CTexturePage::DeleteAll();
        // Where the world's texture hook is installed (as the program installs it), the clear
        // took the textures along: only those still listed are the test's to delete.
        for (CTexture* t : textures)
            for (CTexture* listed = CTexture::First(); listed; listed = listed->next)
                if (listed == t) {
                    delete t;
                    // A texture occurs at most once in the list, so the search stops at the first
                    // match.
                    break;
                }
        EditorWindowsTest::TearDown();
    }

    // Makes a square texture of side `size` and records it for TearDown; `name` may be nullptr,
    // which the tests use for an unnamed texture.
    CTexture* Texture(const char* name, int size = 64)
    {
        auto* t = new CTexture(name);
        // Both sides take `size`, which is what ID_ORIGINAL_SIZE later restores, for example 48 x
        // 48.
        t->width = t->height = size;
        textures.push_back(t);
        return t;
    }
    // A page with one entry per rectangle, each showing `texture`.
    static CTexturePage* Page(CTexture* texture, std::initializer_list<RECT> rects)
    {
        // The page is never added anywhere here, yet the manager counts it; DeleteAll in SetUp and
        // TearDown reclaims it.
        auto* page = new CTexturePage();
        for (const RECT& r : rects) {
            CTexturePageEntry e;
            e.texture = texture;
            e.pageRect = r;
            // Each entry's texture rectangle is 256 x 256 whatever the texture's size, so it need
            // not match `pageRect`; the freehand test's factor of 4 comes from this against a
            // 64-wide page rectangle.
            e.textureRect = RECT{0, 0, 256, 256};
            page->entries.push_back(e);
        }
        return page;
    }
    // A model "Gate" of a frame "Transform" over a mesh with texture
    // coordinates up to `reach`, current and shown in the Model Tree.
    CMeshNode* Model(float reach = 1.0f)
    {
        auto* model = new CRootNode();
        frame = new CFrameNode("Transform");
        mesh = TriangleMesh("TransformShape");
        // Vertex 1 carries the largest u. A `reach` of 1.5 makes texture assignment ask about
        // invalid coordinates, and a reach of 0 leaves the u side without coordinates.
        mesh->vertices[1].u = reach;
        mesh->vertices[2].v = 1.0f;
        // The edited vertices go back through SetVertices from a copy of the first three.
        mesh->SetVertices(std::vector<MeshVertex>(mesh->vertices, mesh->vertices + 3).data(), 3);
        // The Material Manager's colour fields write to `surface->colour`, so material 0 gets a
        // surface if it has none.
        if (!mesh->materials[0].surface)
            mesh->materials[0].surface = new CSurfaceMaterial();
        frame->AddChild(mesh);
        model->AddChild(frame);
        entry = new CModelEntry;
        entry->SetName("Gate");
        entry->model = model;
        ModelListRoot->AddChild(entry);
        // The entry becomes the current model before the tree is rebuilt. The rebuild gives the
        // frame and mesh the tree items that SelectInModelTree reaches through their `id`.
        EditorSelectModel(entry, false);
        ModelTreeDialog->Rebuild();
        return mesh;
    }
    static void SelectInModelTree(HTREEITEM item)
    {
        // The base TreeCtrl selection is called with TreeAction::ByMouse, as a click would select,
        // and the other windows follow that selection.
        ModelTreeDialog->tree.platform::ui::TreeCtrl::SelectItem(item, platform::ui::TreeAction::ByMouse);
    }
    static TM& Manager() { return *TextureManagerDialog; }
    static MM& Materials() { return *MaterialManagerDialog; }
    static std::string Status() { return Manager().GetDlgItemText(TM::IDC_STATUS); }
    // Reads the control's `enabled` flag, not whether it is shown.
    static bool Enabled(platform::ui::Dialog& d, int id) { return d.GetDlgItem(id)->enabled; }

    // Everything Texture() creates. TearDown deletes only those still listed.
    std::vector<CTexture*> textures;
    // Set by Model() and null until it runs.
    CModelEntry* entry = nullptr;
    CFrameNode* frame = nullptr;
    CMeshNode* mesh = nullptr;
};

TEST_F(TextureWindows, ManagerCountsWhatExistsAndScrollsWithinIt)
{
    // With no textures and no pages the manager shows nothing, has an empty status and disables
    // the scroll bar.
    Manager().Refresh();
    EXPECT_EQ(Manager().showMode, TM::SHOW_NOTHING);
    EXPECT_EQ(Status(), "");
    EXPECT_FALSE(Enabled(Manager(), TM::IDC_SCROLL));

    CTexture* brick = Texture("Brick");
    Texture("Alpha");
    // The unnamed texture is left out of the texture count below, which reads "of 2" for three
    // textures.
    Texture(nullptr);
    Page(brick, {});
    // Two pages, even empty ones, make Refresh choose the page view.
    Page(brick, {});
    Manager().Refresh();
    EXPECT_EQ(Manager().showMode, TM::SHOW_PAGES);
    EXPECT_EQ(Status(), "1 of 2 texture-pages");
    EXPECT_TRUE(Enabled(Manager(), TM::IDC_SCROLL));
    // Two pages give scroll positions 0 and 1.
    EXPECT_EQ(Manager().GetDlgItem(TM::IDC_SCROLL)->rangeHigh, 1);
    // Past the last page the index stays there.
    Manager().Scroll(TM::IDC_SCROLL, platform::ui::SB_LINERIGHT);
    // From index 0, one line right reaches 1 and a page right cannot pass it, so the status reads
    // "2 of 2".
    Manager().Scroll(TM::IDC_SCROLL, platform::ui::SB_PAGERIGHT);
    EXPECT_EQ(Status(), "2 of 2 texture-pages");
    Manager().Scroll(TM::IDC_SCROLL, platform::ui::SB_LEFT);
    EXPECT_EQ(Manager().pageIndex, 0);

    // Textures are listed in creation order, Brick then Alpha, with the status naming the shown
    // one.
    Manager().OnCommand(TM::ID_SHOW_TEXTURES);
    EXPECT_EQ(Status(), "1 of 2 ('Brick')");
    // A thumb position of 5 is past the last index, 1, and lands on it.
    Manager().Scroll(TM::IDC_SCROLL, platform::ui::SB_THUMBTRACK, 5);
    EXPECT_EQ(Status(), "2 of 2 ('Alpha')");
    EXPECT_EQ(Manager().ShownTexture()->name, "Alpha");

    // "New Texture-Page" shows the new last page.
    Manager().OnCommand(TM::ID_NEW_PAGE);
    EXPECT_EQ(Status(), "3 of 3 texture-pages");
    // The menu follows the view.
    platform::ui::Menu menu;
    menu.AddItem(TM::ID_ADD_TEXTURE, "Add");
    menu.AddItem(TM::ID_DELETE_PAGE, "Delete");
    menu.AddItem(TM::ID_SHOW_USED_PAGES, "Used");
    // In the page view, adding a texture is disabled and deleting a page enabled; the used-pages
    // view is disabled here.
    Manager().OnInitMenuPopup(menu);
    EXPECT_FALSE(menu.FindItem(TM::ID_ADD_TEXTURE)->enabled);
    EXPECT_TRUE(menu.FindItem(TM::ID_DELETE_PAGE)->enabled);
    EXPECT_FALSE(menu.FindItem(TM::ID_SHOW_USED_PAGES)->enabled);
}

TEST_F(TextureWindows, PageSizeDialogOffersOnlySidesThatHoldTheEntries)
{
    CTexture* brick = Texture("Brick");
    // The single entry is 40 wide and 16 high, so a side must be at least 40.
    CTexturePage* page = Page(brick, {RECT{0, 0, 40, 16}});
    CTexturePageSizeDlg dialog(*page);
    dialog.OnInitDialog();
    // Sides 16 and 32 are too small for the 40-wide entry, and 64 is the first that fits.
    EXPECT_FALSE(dialog.GetDlgItem(CTexturePageSizeDlg::IDC_16)->enabled);
    EXPECT_FALSE(dialog.GetDlgItem(CTexturePageSizeDlg::IDC_32)->enabled);
    EXPECT_TRUE(dialog.GetDlgItem(CTexturePageSizeDlg::IDC_64)->enabled);
    // The dialog opens with 256 checked for a page whose size the test never set.
    EXPECT_EQ(dialog.GetDlgItem(CTexturePageSizeDlg::IDC_256)->check, platform::ui::BST_CHECKED);

    // Through the menu: 64 x 64 chosen.
    Manager().Refresh(TM::SHOW_PAGES, 0);
    // The queued answer fills the next IDD dialog with IDC_64 checked, so ID_RESIZE_PAGE runs
    // without a user.
    platform::ui::QueueDialogAnswer({CTexturePageSizeDlg::IDD, {{CTexturePageSizeDlg::IDC_64, "1"}}});
    Manager().OnCommand(TM::ID_RESIZE_PAGE);
    EXPECT_EQ(page->width, 64);
    EXPECT_EQ(page->height, 64);
    // Cleared so that no queued answer reaches a later test.
    platform::ui::ClearDialogAnswers();
}

TEST_F(TextureWindows, HandlesPickTheEdgesADragMoves)
{
    // On a 64 x 64 rectangle, handles run clockwise from the top-left corner: 1 at (1,1), 2 at the
    // top middle, 5 at the bottom-right, 8 at the left middle, and 0 inside away from all of them.
    EXPECT_EQ(TM::HandleAt(RECT{0, 0, 64, 64}, 60, 60), 5);
    EXPECT_EQ(TM::HandleAt(RECT{0, 0, 64, 64}, 1, 1), 1);
    EXPECT_EQ(TM::HandleAt(RECT{0, 0, 64, 64}, 31, 2), 2);
    EXPECT_EQ(TM::HandleAt(RECT{0, 0, 64, 64}, 2, 31), 8);
    EXPECT_EQ(TM::HandleAt(RECT{0, 0, 64, 64}, 20, 20), 0);
    // One bit per edge, as the values show: left 1, top 2, right 4, bottom 8. Handle 1 takes 3
    // (left and top), handle 5 takes 12, and the interior, handle 0, moves all four edges, 15.
    const uint32_t stretch[] = {15, 3, 2, 6, 4, 12, 8, 9, 1};
    for (int handle = 0; handle <= 8; ++handle) {
        EXPECT_EQ(TM::EdgeMask(handle, TM::EDIT_STRETCH), stretch[handle]) << handle;
        // Resize mode adds 16 to every handle's edges but leaves the interior at 15.
        EXPECT_EQ(TM::EdgeMask(handle, TM::EDIT_RESIZE), handle ? stretch[handle] | 16u : 15u) << handle;
    }

    CTexture* brick = Texture("Brick");
    CTexturePage* page = Page(brick, {RECT{0, 0, 64, 64}});
    Manager().Refresh(TM::SHOW_PAGES, 0);
    Manager().OnCommand(TM::ID_RESIZE_MODE);
    // (60,60) is handle 5 of entry 0, so resize mode gives 12 | 16 = 28.
    Manager().OnLButtonDown(60, 60);
    EXPECT_EQ(Manager().entry, 0);
    EXPECT_EQ(Manager().dragEdges, 28u);
    Manager().OnLButtonUp(60, 60);

    Manager().OnCommand(TM::ID_STRETCH_MODE);
    Manager().OnLButtonDown(60, 60);
    EXPECT_EQ(Manager().dragEdges, 12u);
    // The first two moves are a plain click's jitter.
    Manager().OnMouseMove(70, 70);
    Manager().OnMouseMove(70, 70);
    EXPECT_EQ(page->entries[0].pageRect.right, 64);
    // Only this third move applies. From the press at (60,60) it is (10,8), so right becomes 64 +
    // 10 = 74 and bottom 64 + 8 = 72, while left stays because mask 12 holds no left bit.
    Manager().OnMouseMove(70, 68);
    Manager().OnLButtonUp(70, 68);
    EXPECT_EQ(page->entries[0].pageRect.right, 74);
    EXPECT_EQ(page->entries[0].pageRect.bottom, 72);
    EXPECT_EQ(page->entries[0].pageRect.left, 0);
}

// With the render engine halving textures a surface holds a quarter of the pixels; the views
// still draw the texture at its own size, each texel read standing for two per halved side.
TEST_F(TextureWindows, ViewsDrawHalvedTexturesAtTheirOwnSize)
{
    TextureDeviceRig rig;
    // Both sides are halved, so the device surface holds 16 x 16 texels for this 32 x 32 image.
    DX.halveTextureWidths = DX.halveTextureHeights = true;
    // Red on the left, blue on the right, green in the bottom-right quarter.
    std::vector<uint32_t> words;
    // Row-major ARGB words: x below 16 is red; otherwise y below 16 is blue and the rest green.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            words.push_back(x < 16 ? 0xFFFF0000u : y < 16 ? 0xFF0000FFu : 0xFF00FF00u);
    imgImage img;
    FillImage(img, 32, 32, words);
    auto* t = new CTexture("Halved");
    ASSERT_TRUE(t->CreateFromImage(img, false));
    // The texture keeps its own width even though its surface is halved.
    ASSERT_EQ(t->width, 32);
    Manager().ShowWindow(platform::SW_SHOW);
    // The window is shown before Refresh draws into the IDC_VIEW picture that the checks read.
    Manager().Refresh(TM::SHOW_TEXTURES, 0);
    auto picture = Manager().GetDlgItem(TM::IDC_VIEW)->picture;
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->width, 32);
    ASSERT_EQ(picture->height, 32);
    // Row-major lookup with alpha masked off; (28,4) reads index 4 * 32 + 28 = 156.
    auto at = [&](int x, int y) {
        return picture->pixels[size_t(y) * size_t(picture->width) + size_t(x)] & 0xFFFFFFu;
    };
    EXPECT_EQ(at(4, 4), 0xFF0000u);
    EXPECT_EQ(at(28, 4), 0x0000FFu) << "the right half comes from the halved surface, not black";
    EXPECT_EQ(at(28, 28), 0x00FF00u);

    // A page entry showing the whole texture reads it the same way.
    Page(t, {RECT{0, 0, 32, 32}});
    Manager().Refresh(TM::SHOW_PAGES, 0);
    picture = Manager().GetDlgItem(TM::IDC_VIEW)->picture;
    ASSERT_TRUE(picture);
    EXPECT_EQ(at(28, 28), 0x00FF00u);
    // Hidden again so later tests start from a hidden manager.
    Manager().ShowWindow(platform::SW_HIDE);
}

// The current entry of a page carries its eight handles as filled white 6 x 6 squares where a
// click grabs them, in stretch and resize modes; freehand mode, which has no handles, shows none.
TEST_F(TextureWindows, TheCurrentEntryShowsItsEightHandlesWhereAClickGrabsThem)
{
    CTexture* brick = Texture("Brick", 48);
    // A 32 x 32 entry at (8,8) on a 64 x 64 page, so every handle square lies inside the picture.
    CTexturePage* page = Page(brick, {RECT{8, 8, 40, 40}});
    page->width = page->height = 64;
    const RECT& r = page->entries[0].pageRect;
    Manager().ShowWindow(platform::SW_SHOW);
    for (const int mode : {int(TM::EDIT_STRETCH), int(TM::EDIT_RESIZE), int(TM::EDIT_FREEHAND)}) {
        SCOPED_TRACE(mode);
        // `editMode` is set directly and the following Refresh redraws in that mode.
        Manager().editMode = mode;
        Manager().Refresh(TM::SHOW_PAGES, 0, 0);
        auto picture = Manager().GetDlgItem(TM::IDC_VIEW)->picture;
        ASSERT_TRUE(picture);
        ASSERT_EQ(picture->width, 64);
        auto white = [&](int x, int y) {
            return (picture->pixels[size_t(y) * size_t(picture->width) + size_t(x)] & 0xFFFFFFu) == 0xFFFFFFu;
        };
        for (int h = 1; h <= 8; ++h) {
            int left = 0, top = 0;
            // HandleSquare gives the top-left corner of handle h's 6 x 6 square, so adding 3 to
            // each coordinate is its middle.
            TM::HandleSquare(r, h, left, top);
            // The square's middle, off the dotted frame, is white exactly where the click finds handle h.
            const int x = left + 3, y = top + 3;
            EXPECT_EQ(TM::HandleAt(r, x, y), h);
            EXPECT_EQ(white(x, y), mode != TM::EDIT_FREEHAND) << "handle " << h;
        }
        // (24,20) is inside the entry, clear of every handle square.
        EXPECT_FALSE(white(24, 20)) << "inside the entry, away from its handles";
    }
    Manager().editMode = TM::EDIT_STRETCH;
    Manager().ShowWindow(platform::SW_HIDE);
}

TEST_F(TextureWindows, SizeCommandsGrowAndShrinkTheCurrentEntryWhereItFits)
{
    CTexture* brick = Texture("Brick", 48);
    // The second entry begins at x = 128, which limits how far the first may widen.
    CTexturePage* page = Page(brick, {RECT{0, 0, 32, 32}, RECT{128, 0, 160, 32}});
    Manager().Refresh(TM::SHOW_PAGES, 0, 0);
    const RECT& r = page->entries[0].pageRect;
    struct Case
    {
        int id;
        int width, height;
    } cases[] = {{TM::ID_DOUBLE, 64, 64},
                 {TM::ID_HALVE_HORIZONTAL, 32, 64},
                 {TM::ID_DOUBLE_HORIZONTAL, 64, 64},
                 {TM::ID_DOUBLE_HORIZONTAL, 128, 64},
                 {TM::ID_DOUBLE_HORIZONTAL, 128, 64}, // would cover the second entry
                 {TM::ID_HALVE, 64, 32},
                 {TM::ID_ORIGINAL_SIZE, 48, 48}};
    for (const Case& c : cases) {
        // Cleared before each case, so no message-box answer from one command carries into the
        // next.
        platform::ClearMessageBoxAnswers();
        Manager().OnCommand(c.id);
        EXPECT_EQ(r.right - r.left, c.width) << c.id;
        EXPECT_EQ(r.bottom - r.top, c.height) << c.id;
    }
    platform::ui::QueueDialogAnswer(
        {CTextureSizeDlg::IDD, {{CTextureSizeDlg::IDC_WIDTH, "20"}, {CTextureSizeDlg::IDC_HEIGHT, "100"}}});
    Manager().OnCommand(TM::ID_SIZE);
    EXPECT_EQ(r.right - r.left, 20);
    EXPECT_EQ(r.bottom - r.top, 100);
    platform::ui::ClearDialogAnswers();
}

TEST_F(TextureWindows, DeletingPagesAsksAboutPagesInUse)
{
    CTexture* brick = Texture("Brick");
    CTexturePage* used = Page(brick, {RECT{0, 0, 32, 32}});
    Model();
    mesh->materials[0].texture = brick;
    mesh->materials[0].page = used;
    // Material 0 uses entry 0 of `used`, which marks that page as in use.
    mesh->materials[0].pageEntry = 0;

    Boxes().clear();
    // The only page is in use, so none is deleted and the box still reports the count, 0.
    Manager().OnCommand(TM::ID_DELETE_UNUSED_PAGES);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("0 unused texture-pages have been deleted"), std::string::npos);
    EXPECT_EQ(CTexturePage::First(), used);

    Page(brick, {});
    Page(brick, {});
    Boxes().clear();
    // The two empty pages are unused: both go, and `used` is left alone in the list.
    Manager().OnCommand(TM::ID_DELETE_UNUSED_PAGES);
    EXPECT_NE(Boxes()[0].find("2 unused texture-pages have been deleted"), std::string::npos);
    EXPECT_EQ(CTexturePage::First(), used);
    EXPECT_EQ(used->next, nullptr);

    // The model's page is shown first; deleting it asks, Cancel keeps it.
    Manager().Refresh();
    EXPECT_EQ(Manager().showMode, TM::SHOW_USED_PAGES);
    EXPECT_EQ(Status(), "1 of 1 used texture-pages");
    // The queued answer replies to the "still in use" question, so Cancel leaves the page.
    platform::QueueMessageBoxAnswer(platform::IDCANCEL);
    Boxes().clear();
    Manager().OnCommand(TM::ID_DELETE_PAGE);
    EXPECT_NE(Boxes()[0].find("Texture-page is still in use. Delete it anyway?"), std::string::npos);
    EXPECT_EQ(CTexturePage::First(), used);
    platform::QueueMessageBoxAnswer(platform::IDOK);
    Manager().OnCommand(TM::ID_DELETE_PAGE);
    EXPECT_EQ(CTexturePage::First(), nullptr);
    // Deleting the page anyway clears the material's page. The material still has its texture, so
    // the view moves to used textures.
    EXPECT_EQ(mesh->materials[0].page, nullptr);
    EXPECT_EQ(Manager().showMode, TM::SHOW_USED_TEXTURES);
}

TEST_F(TextureWindows, StretchSliderMapsBothWays)
{
    struct Case
    {
        int slider;
        float stretch;
    } cases[] = {{-3, 0.25f}, {-1, 0.5f}, {0, 1.0f}, {3, 4.0f}, {-19, 0.05f}, {19, 20.0f}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(MM::StretchFromSlider(c.slider), c.stretch) << c.slider;
        EXPECT_EQ(MM::SliderFromStretch(c.stretch), c.slider) << c.stretch;
    }
}

TEST_F(TextureWindows, MaterialManagerEditsTheMeshSelectedInTheModelTree)
{
    Model();
    // The transform shows through its mesh's item: the mesh is the selection.
    SelectInModelTree(mesh->id);
    ASSERT_EQ(Materials().Mesh(), mesh);
    EXPECT_TRUE(Enabled(Materials(), MM::IDC_RED));
    EXPECT_TRUE(Enabled(Materials(), MM::IDC_STRETCH_H));
    // The mesh's single material is listed by number.
    EXPECT_EQ(Materials().GetDlgItem(MM::IDC_MATERIAL)->list, std::vector<std::string>{"Material #1"});

    // Slider -3 gives a stretch of 0.25, which also rescales vertex 1's u from 1.0 to 0.25.
    Materials().Scroll(MM::IDC_STRETCH_H, platform::ui::SB_THUMBTRACK, -3);
    EXPECT_FLOAT_EQ(mesh->materials[0].scaleU, 0.25f);
    EXPECT_FLOAT_EQ(mesh->vertices[1].u, 0.25f);
    Materials().SetDlgItemText(MM::IDC_STRETCH_V_EDIT, "0.5");
    Materials().LeaveEdit(MM::IDC_STRETCH_V_EDIT);
    EXPECT_FLOAT_EQ(mesh->materials[0].scaleV, 0.5f);
    // The slider follows the typed stretch through the inverse mapping: 0.5 gives -1.
    EXPECT_EQ(Materials().GetDlgItem(MM::IDC_STRETCH_V)->position, -1);
    // A text that is no stretch is refused: the material keeps its stretch and the field shows it.
    Materials().SetDlgItemText(MM::IDC_STRETCH_V_EDIT, "soft");
    Materials().LeaveEdit(MM::IDC_STRETCH_V_EDIT);
    EXPECT_FLOAT_EQ(mesh->materials[0].scaleV, 0.5f);
    EXPECT_EQ(Materials().GetDlgItemText(MM::IDC_STRETCH_V_EDIT), "0.5");

    for (int turn = 1; turn <= 4; ++turn) {
        Materials().Click(MM::IDC_ROTATE);
        // Each click adds a quarter turn and the fourth wraps to 0.
        EXPECT_EQ(mesh->materials[0].rotations, turn % 4);
    }
    EXPECT_EQ(Materials().GetDlgItemText(MM::IDC_ROTATE), "Rotate 90 Degrees (0 Degrees)");
    Materials().Click(MM::IDC_FLIP_H);
    EXPECT_EQ(mesh->materials[0].flipU, 1);
    Materials().Click(MM::IDC_RESET);
    // Reset clears the flip and the stretch together.
    EXPECT_EQ(mesh->materials[0].flipU, 0);
    EXPECT_FLOAT_EQ(mesh->materials[0].scaleU, 1.0f);

    Materials().SetDlgItemText(MM::IDC_GREEN, "0.5");
    Materials().LeaveEdit(MM::IDC_GREEN);
    // One green edit writes both index 1 and index 5 of the surface colour.
    EXPECT_FLOAT_EQ(mesh->materials[0].surface->colour[1], 0.5f);
    EXPECT_FLOAT_EQ(mesh->materials[0].surface->colour[5], 0.5f);
    // Alpha stays disabled until a blend selection gives the material a transparency.
    EXPECT_FALSE(Enabled(Materials(), MM::IDC_ALPHA));
    Materials().GetDlgItem(MM::IDC_BLEND)->selection = 1;
    Materials().Click(MM::IDC_BLEND);
    EXPECT_EQ(mesh->materials[0].transparency, 1);
    EXPECT_TRUE(Enabled(Materials(), MM::IDC_ALPHA));

    // A frame node is no mesh: nothing to edit.
    ModelTreeDialog->OnCommand(ModelTreeDlg::ID_SHOW_ALL_NODES);
    SelectInModelTree(frame->id);
    EXPECT_EQ(Materials().Mesh(), nullptr);
    for (int id : {MM::IDC_RED, MM::IDC_MATERIAL, MM::IDC_STRETCH_H, MM::IDC_ROTATE, MM::IDC_REMOVE_TEXTURE})
        EXPECT_FALSE(Enabled(Materials(), id)) << id;
    // Sent a second time to undo the first.
    ModelTreeDialog->OnCommand(ModelTreeDlg::ID_SHOW_ALL_NODES);
}

TEST_F(TextureWindows, MaterialWithoutCoordinatesHasItsMappingReset)
{
    Model(0.0f);
    // All three vertices lose their coordinates, including v of vertex 2, which Model() set to 1.
    for (int i = 0; i < 3; ++i)
        mesh->vertices[i].u = mesh->vertices[i].v = 0.0f;
    mesh->SetVertices(std::vector<MeshVertex>(mesh->vertices, mesh->vertices + 3).data(), 3);
    mesh->materials[0].scaleU = 2.0f;
    mesh->materials[0].rotations = 3;
    SelectInModelTree(mesh->id);
    // Selecting a mesh without coordinates resets the stretch and rotation that were set
    // beforehand; stretch editing is disabled while colour editing stays enabled.
    EXPECT_FLOAT_EQ(mesh->materials[0].scaleU, 1.0f);
    EXPECT_EQ(mesh->materials[0].rotations, 0);
    EXPECT_FALSE(Enabled(Materials(), MM::IDC_STRETCH_H));
    EXPECT_TRUE(Enabled(Materials(), MM::IDC_RED));
}

TEST_F(TextureWindows, TextureListFillsSortedAndAssignsByDoubleClick)
{
    CTexture* wood = Texture("wood");
    CTexture* brick = Texture("Brick");
    CTexture* unnamed = Texture(nullptr);
    // Fills the Texture List and selects `wood`. The unnamed texture gets no item, so two items
    // result, with Brick first.
    CTexture::FillEditorTree(wood);
    CEditorTree& tree = TextureListDialog->tree;
    ASSERT_EQ(tree.GetCount(), 2u);
    EXPECT_EQ(tree.GetItemText(tree.GetChildItem(platform::ui::TVI_ROOT)), "Brick");
    EXPECT_EQ(unnamed->treeItem, kNoTextureItem);
    EXPECT_EQ(TextureListDialog->TextureOf(), wood);
    // Filling again rebuilds instead of adding, so the count stays 2.
    CTexture::FillEditorTree(nullptr);
    EXPECT_EQ(tree.GetCount(), 2u);

    // The coordinates reach 1.5, which makes the double-click ask before it assigns.
    Model(1.5f);
    SelectView(VIEW_MODEL);
    tree.platform::ui::TreeCtrl::SelectItem(HTREEITEM(brick->treeItem), platform::ui::TreeAction::ByMouse);
    // The same double-click notification is reused for every attempt below.
    platform::ui::TreeNotify dbl;
    dbl.code = platform::ui::TreeCode::DblClk;

    // A frame node selected: nothing happens, nothing is asked.
    ModelTreeDialog->OnCommand(ModelTreeDlg::ID_SHOW_ALL_NODES);
    // A selected frame is no mesh, so the double-click neither asks nor assigns.
    SelectInModelTree(frame->id);
    Boxes().clear();
    TextureListDialog->OnTreeNotify(dbl);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(mesh->materials[0].texture, nullptr);
    ModelTreeDialog->OnCommand(ModelTreeDlg::ID_SHOW_ALL_NODES);

    // Coordinates reaching 1.5: the question first; Cancel keeps the material.
    SelectInModelTree(mesh->id);
    platform::QueueMessageBoxAnswer(platform::IDCANCEL);
    TextureListDialog->OnTreeNotify(dbl);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("Mesh has no valid texture-coordinates. Proceed anyway?"), std::string::npos);
    EXPECT_EQ(mesh->materials[0].texture, nullptr);
    // The count is read before assignment so that the change can be checked against it.
    const int32_t uses = brick->useCount;
    platform::QueueMessageBoxAnswer(platform::IDOK);
    TextureListDialog->OnTreeNotify(dbl);
    EXPECT_EQ(mesh->materials[0].texture, brick);
    // A texture assigned from the list leaves the material without a page entry, -1.
    EXPECT_EQ(mesh->materials[0].pageEntry, -1);
    EXPECT_EQ(brick->useCount, uses + 1);
    EXPECT_EQ(Materials().GetDlgItemText(MM::IDC_REMOVE_TEXTURE), "Remove Texture ('Brick')");
    // The same texture again changes no count.
    platform::QueueMessageBoxAnswer(platform::IDOK);
    TextureListDialog->OnTreeNotify(dbl);
    EXPECT_EQ(brick->useCount, uses + 1);

    // Removing the texture gives back the use that the assignment added and disables the button.
    Materials().Click(MM::IDC_REMOVE_TEXTURE);
    EXPECT_EQ(mesh->materials[0].texture, nullptr);
    EXPECT_EQ(brick->useCount, uses);
    EXPECT_EQ(Materials().GetDlgItemText(MM::IDC_REMOVE_TEXTURE), "Remove Texture");
    EXPECT_FALSE(Enabled(Materials(), MM::IDC_REMOVE_TEXTURE));
}

TEST_F(TextureWindows, ModelTreeSelectionShowsTheMaterialsPageInTheTextureManager)
{
    CTexture* brick = Texture("Brick");
    // An empty first page, so the material's page is the second one.
    Page(brick, {});
    CTexturePage* page = Page(brick, {RECT{0, 0, 32, 32}, RECT{32, 0, 64, 32}});
    // Fills the Texture List so that `brick` has an item to select.
    CTexture::FillEditorTree(nullptr);
    Model();
    mesh->materials[0].texture = brick;
    mesh->materials[0].page = page;
    mesh->materials[0].pageEntry = 1;
    SelectView(VIEW_MODEL);
    // Selecting the mesh shows its material's page and entry in the manager and selects its
    // texture in the list.
    SelectInModelTree(mesh->id);
    EXPECT_EQ(Manager().showMode, TM::SHOW_PAGES);
    EXPECT_EQ(Manager().ShownPage(), page);
    EXPECT_EQ(Manager().entry, 1);
    EXPECT_EQ(TextureListDialog->TextureOf(), brick);
}

TEST_F(TextureWindows, FreehandDragMapsTheMaterialIntoTheRectangle)
{
    CTexture* brick = Texture("Brick");
    CTexturePage* page = Page(brick, {RECT{0, 0, 64, 64}});
    Model(1.5f);
    SelectView(VIEW_MODEL);
    SelectInModelTree(mesh->id);
    Manager().Refresh(TM::SHOW_PAGES, 0);
    Manager().OnCommand(TM::ID_FREEHAND_MODE);
    // Entry 0 covers the page origin. The drag runs from (16,16) to (48,40), and the first two
    // moves are a click's jitter.
    Manager().OnLButtonDown(16, 16);
    for (int i = 0; i < 3; ++i)
        Manager().OnMouseMove(48, 40);
    platform::QueueMessageBoxAnswer(platform::IDOK);
    Boxes().clear();
    // The release asks about the 1.5 coordinates, and the queued OK lets the mapping proceed.
    Manager().OnLButtonUp(48, 40);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("Mesh has no valid texture-coordinates. Proceed anyway?"), std::string::npos);
    const CMeshMaterial& m = mesh->materials[0];
    EXPECT_EQ(m.page, page);
    EXPECT_EQ(m.pageEntry, 0);
    EXPECT_EQ(m.texture, brick);
    // The drag's corners scaled by 4, the entry's 256-wide texture rectangle over its 64-wide page
    // rectangle: 16 becomes 64, 48 becomes 192 and 40 becomes 160.
    EXPECT_EQ(m.entryRect[0], 64);
    EXPECT_EQ(m.entryRect[1], 64);
    EXPECT_EQ(m.entryRect[2], 192);
    EXPECT_EQ(m.entryRect[3], 160);
}

} // namespace
