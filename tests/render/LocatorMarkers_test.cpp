// The editor's markers of a model's locators, drawn through the device with the
// model's other editor drawing.
#include <gtest/gtest.h>

#include <set>

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/render/CGameCamera.h"
#include "GAMES/Rulo2/render/OffscreenView.h"
#include "GAMES/Rulo2/world/CFrameNode.h"
#include "GAMES/Rulo2/world/CLocatorNode.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "tests/render/ScreenPoint.h"
#include "tests/support/SelectedTree.h"

namespace {

// Shared with the fixture's SelectedTree through its address; the cases set it to a locator's id
// (11 or 12) to select that locator, and 0 matches neither of them.
uint32_t SelectedMarker = 0;

class LocatorMarkers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed open stops the test here, before any global below has been changed.
        ASSERT_TRUE(OpenOffscreenView(320, 240));
        // GameModeFlag is global and the cases switch it, so it is saved here and put back in
        // TearDown.
        savedGameMode = GameModeFlag;
        // Points the global tree view at the fixture's tree, so that selection is read through
        // SelectedMarker; TearDown resets the whole view.
        ModelTreeView.control = &tree;
        // A snap point on the left, another locator on the right, each under a frame.
        auto* left = new CFrameNode("LeftFoot");
        // The frames shift their locators to world x = -0.3 and x = 0.3, the two points that
        // ColoursAround samples in the test.
        left->localMatrix = MatrixTranslation(CVector(-0.3f, 0, 0));
        snapper = new CLocatorNode("SNAPPERfoot");
        left->AddChild(snapper);
        auto* right = new CFrameNode("RightHand");
        right->localMatrix = MatrixTranslation(CVector(0.3f, 0, 0));
        other = new CLocatorNode("Hand");
        right->AddChild(other);
        root.AddChild(left);
        root.AddChild(right);
        // World matrices are worked out once from the root so the locators have world positions
        // before anything is drawn.
        root.UpdateWorldMatrix(CMatrix::Identity, kRestTime);
        // These ids are the values the cases put in SelectedMarker to select one locator.
        snapper->id = 11;
        other->id = 12;
        ApplyViewTransform(CVector(0, 0, -1), CVector(0, 0, 0));
    }
    void TearDown() override
    {
        GameModeFlag = savedGameMode;
        ModelTreeView = SModelTreeView{};
        // Cleared so that a later test starts with nothing selected.
        SelectedMarker = 0;
        CloseOffscreenView();
    }

    void Draw()
    {
        // The target is cleared to black, and ColoursAround skips pixels whose RGB is 0, so only
        // drawn marker pixels are counted.
        DX.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        DX.device->BeginScene();
        root.DrawEditorMarkers();
        DX.device->EndScene();
    }

    // The colours drawn within 12 pixels of where a world point lands.
    std::set<uint32_t> ColoursAround(const CVector& p)
    {
        int cx, cy;
        ScreenOf(p, cx, cy);
        std::set<uint32_t> colours;
        // A 25 by 25 window centred on the projected point; pixels for which ReadPixel fails are
        // skipped.
        for (int y = cy - 12; y <= cy + 12; ++y)
            for (int x = cx - 12; x <= cx + 12; ++x) {
                uint32_t c = 0;
                // Alpha is masked off, so the sets hold RGB only and can be compared with the case
                // tables.
                if (DX.backSurface->ReadPixel(x, y, &c) && (c & 0xFFFFFF) != 0)
                    colours.insert(c & 0xFFFFFF);
            }
        return colours;
    }

    CRootNode root;
    CLocatorNode* snapper = nullptr;
    CLocatorNode* other = nullptr;
    uint8_t savedGameMode = 1;
    SelectedTree tree{&SelectedMarker};
};

} // namespace

TEST_F(LocatorMarkers, DrawnInTheEditorByKindAndSelectionWhileTheDisplayShowsThem)
{
    struct Case
    {
        const char* what;
        uint8_t gameMode, display, viewHides;
        uint32_t selected;
        std::set<uint32_t> left, right;
    };
    // The left locator is the snap point: 0xD09090 unselected, the plain locator 0xC0C0C0, and
    // 0x80FF99 for whichever is selected. Display off, a hiding model view or game mode each leave
    // both windows empty.
    const Case cases[] = {
        {"snap point and plain locator", 0, 1, 0, 0, {0xD09090}, {0xC0C0C0}},
        {"selected snap point", 0, 1, 0, 11, {0x80FF99}, {0xC0C0C0}},
        {"selected plain locator", 0, 1, 0, 12, {0xD09090}, {0x80FF99}},
        {"locator display off", 0, 0, 0, 0, {}, {}},
        {"model view hides them", 0, 1, 1, 0, {}, {}},
        {"in the game", 1, 1, 0, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case sets all four inputs, so nothing carries over from the case before it.
        GameModeFlag = c.gameMode;
        ModelTreeView.locatorDisplay = c.display;
        ModelTreeView.viewHidesLocators = c.viewHides;
        SelectedMarker = c.selected;
        Draw();
        EXPECT_EQ(ColoursAround(CVector(-0.3f, 0, 0)), c.left);
        EXPECT_EQ(ColoursAround(CVector(0.3f, 0, 0)), c.right);
    }
}
