// The game frame's world drawing lays its light flares with the start-up
// resources' flare picture.
#include "tests/render/DeviceFixture.h"
#include "tests/render/FollowingFrame.h"
#include "tests/render/TextureTestRig.h"
#include "tests/support/InstalledHooks.h"

#include "GAMES/Rulo2/app/CameraViews.h"
#include "GAMES/Rulo2/app/GameStep.h"
#include "GAMES/Rulo2/app/InstallApp.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/render/CGameCamera.h"
#include "GAMES/Rulo2/render/FramePasses.h"
#include "GAMES/Rulo2/render/GameResources.h"
#include "GAMES/Rulo2/render/WorldFrame.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "platform/resources/Resources.h"

namespace {

// Saves the globals the test changes and points resources at the fixture's own folder, which holds
// only the pictures the test writes; TearDown puts each saved value back so later tests see the
// state they had before.
class FlareTexture : public DeviceFixture
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        // Saved before anything is changed, because the test writes the resource folder, the step
        // hooks, the current view and both flags, and all of them are shared with other tests.
        savedResources = platform::ResourceFolder();
        savedStep = StepHooks;
        savedView = CurrentView;
        savedLighting = LightingFlag;
        savedFlares = LightFlaresFlag;
        platform::SetResourceFolder(folder / "resources");
        std::filesystem::create_directories(folder / "resources" / "IMAGES");
        // The world roots must exist before the frame is drawn; TearDown's ClearWorld removes them
        // again.
        CreateWorldRoots();
    }
    void TearDown() override
    {
        // Empties the flares the test pushed, then frees the loaded resources while the device is
        // still open.
        FlareList.clear();
        FreeGameResources();
        ClearWorld();
        StepHooks = savedStep;
        CurrentView = savedView;
        LightingFlag = savedLighting;
        LightFlaresFlag = savedFlares;
        // The folder is restored only after the resources loaded from it are freed.
        platform::SetResourceFolder(savedResources);
        DeviceFixture::TearDown();
    }

    std::filesystem::path savedResources;
    SStepHooks savedStep;
    CCameraView* savedView = nullptr;
    uint8_t savedLighting = 0, savedFlares = 0;
    // The test installs the program's hooks.
    testsupport::KeepInstalledHooks keepHooks;
};

} // namespace

TEST_F(FlareTexture, GameStepDrawsFlaresWithTheStartUpFlarePicture)
{
    // A red flare picture: a flare drawn without it would come out white.
    ASSERT_TRUE(WritePicture(folder / "resources" / "IMAGES" / "393.bmp", 16, 16,
                             std::vector<uint32_t>(16 * 16, 0xFFFF0000u)));
    // Loads from the fixture's resources folder, so the red picture written above is the only
    // flare picture that can be found.
    ASSERT_TRUE(LoadGameResources());
    ASSERT_NE(GameResourceTexture(393), nullptr);
    // Checks the texture and its surface exist first, so a failure further down points at the
    // drawing and not at the load.
    ASSERT_NE(GameResourceTexture(393)->surface, nullptr);
    InstallSubsystems();
    CurrentView = &CameraViews[VIEW_GAME];
    LightingFlag = 1;
    // The game view, lighting and light flares are switched on so that DrawWorldFrame draws the
    // flare list.
    LightFlaresFlag = 1;
    // Nearer than the fog's start, so that the game view's fog leaves the flare's colour alone.
    GameViewRecord.eye = CVector(0, 0, -2);
    // The eye at z -2 looks at the origin, where the flare is placed, so the flare lands at the
    // screen centre.
    GameViewRecord.position = CVector(0, 0, 0);
    // With a null hero the view record is kept as set above; frame time and clock are both 1000.
    RenderFollowingFrame(nullptr, 1000); // places the camera

    // Opaque black, so any red at the centre can only come from the flare.
    DX.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    DX.device->BeginScene();
    FlareList.clear();
    // A white flare colour leaves the picture's colour as it is, so the drawn colour is the
    // picture's red.
    FlareList.push_back({CVector(0, 0, 0), 0xFFFFFFFFu});
    SWorldFrame frame;
    DrawWorldFrame(frame);
    DX.device->EndScene();
    uint32_t c = 0;
    // The centre pixel is where the flare at the origin projects.
    ASSERT_TRUE(DX.backSurface->ReadPixel(DX.screenWidth / 2, DX.screenHeight / 2, &c));
    // Red above 0x80 with green and blue below 0x20: a white flare would fail the two lower
    // bounds.
    EXPECT_GT(int((c >> 16) & 0xFF), 0x80) << std::hex << c;
    EXPECT_LT(int((c >> 8) & 0xFF), 0x20) << std::hex << c;
    EXPECT_LT(int(c & 0xFF), 0x20) << std::hex << c;
}
