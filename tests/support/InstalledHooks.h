#pragma once
// Every hook the subsystems' install functions fill, as it was, put back at the end of a scope.
// A test that installs the program's hooks (or puts in its own) keeps one of these, so that the
// tests after it in the same process see the hooks they saw before it.

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/Rulo2.h"
#include "GAMES/Rulo2/app/CMainWindow.h"
#include "GAMES/Rulo2/app/GameClock.h"
#include "GAMES/Rulo2/app/GameStep.h"
#include "GAMES/Rulo2/app/ScreenHooks.h"
#include "GAMES/Rulo2/navigation/Perception.h"
#include "GAMES/Rulo2/render/CGameCamera.h"
#include "GAMES/Rulo2/render/FramePasses.h"
#include "GAMES/Rulo2/render/Overlays.h"
#include "GAMES/Rulo2/render/WorldFrame.h"
#include "GAMES/Rulo2/world/GamePasses.h"
#include "GAMES/Rulo2/world/HouseFloors.h"
#include "GAMES/Rulo2/world/LoadingScreen.h"
#include "GAMES/Rulo2/world/MeshShape.h"
#include "GAMES/Rulo2/world/ModelImport.h"
#include "GAMES/Rulo2/world/WorldFile.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"

namespace testsupport {

class KeepInstalledHooks
{
public:
    KeepInstalledHooks() = default;
    ~KeepInstalledHooks()
    {
        ScreenRenderHooks = screens_;
        AppHooks = app_;
        StepHooks = step_;
        FrameClockHooks = frame_;
        DroppedFileHooks = drop_;
        TexturePageHooks = pages_;
        LoadingScreenHooks = loading_;
        WorldLoadHooks = load_;
        ForgetHooks = forget_;
        EditorViewHooks = editorView_;
        ObjectPassHooks = objectPass_;
        DXHooks = device_;
        ModelImporters = importers_;
        ShapeEditCtrlDown = shapeEditCtrlDown_;
        ImportUpdatedWorldHook = importUpdatedWorld_;
        DiscardWorldHook = discardWorld_;
        CharacterLocation = characterLocation_;
        CameraListener = cameraListener_;
        OverlayWindowVisible = overlayWindowVisible_;
        RedrawGameFrame = redrawGameFrame_;
        SphereVisibility = sphereVisibility_;
        KeepNarrowestWindow = keepNarrowestWindow_;
    }
    KeepInstalledHooks(const KeepInstalledHooks&) = delete;
    KeepInstalledHooks& operator=(const KeepInstalledHooks&) = delete;

private:
    SScreenRenderHooks screens_ = ScreenRenderHooks;
    SAppHooks app_ = AppHooks;
    SStepHooks step_ = StepHooks;
    SFrameClockHooks frame_ = FrameClockHooks;
    SDroppedFileHooks drop_ = DroppedFileHooks;
    STexturePageHooks pages_ = TexturePageHooks;
    SLoadingScreenHooks loading_ = LoadingScreenHooks;
    SWorldLoadHooks load_ = WorldLoadHooks;
    SForgetHooks forget_ = ForgetHooks;
    SEditorViewHooks editorView_ = EditorViewHooks;
    SObjectPassHooks objectPass_ = ObjectPassHooks;
    SDXHooks device_ = DXHooks;
    SModelImporters importers_ = ModelImporters;
    decltype(ShapeEditCtrlDown) shapeEditCtrlDown_ = ShapeEditCtrlDown;
    decltype(ImportUpdatedWorldHook) importUpdatedWorld_ = ImportUpdatedWorldHook;
    decltype(DiscardWorldHook) discardWorld_ = DiscardWorldHook;
    decltype(CharacterLocation) characterLocation_ = CharacterLocation;
    decltype(CameraListener) cameraListener_ = CameraListener;
    decltype(OverlayWindowVisible) overlayWindowVisible_ = OverlayWindowVisible;
    decltype(RedrawGameFrame) redrawGameFrame_ = RedrawGameFrame;
    decltype(SphereVisibility) sphereVisibility_ = SphereVisibility;
    decltype(KeepNarrowestWindow) keepNarrowestWindow_ = KeepNarrowestWindow;
};

} // namespace testsupport
