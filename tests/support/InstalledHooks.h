/*
 * A KeepInstalledHooks object saves the program's hook tables and single hook variables when it is
 * constructed, and writes them back when it is destroyed. Each private field copies its global
 * through a default member initialiser, so the snapshot is taken where the object is declared,
 * before the test changes anything. The destructor assigns each copy back to its global. Hooks
 * installed between those two points are lost at scope end.
 */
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

// Declare it at the top of the test body, before any install call; an object declared after the
// install would save the installed hooks and put those back instead.
class KeepInstalledHooks
{
public:
    // Nothing to do here: the field initialisers below already took the snapshot.
    KeepInstalledHooks() = default;
    // Every field is assigned back to the global it was copied from. A hook table added to the
    // program but missing here and from the fields below keeps whatever the test left in it.
    ~KeepInstalledHooks()
    {
        ScreenRenderHooks = screens;
        AppHooks = app;
        StepHooks = step;
        FrameClockHooks = frame;
        DroppedFileHooks = drop;
        TexturePageHooks = pages;
        LoadingScreenHooks = loading;
        WorldLoadHooks = load;
        ForgetHooks = forget;
        EditorViewHooks = editorView;
        ObjectPassHooks = objectPass;
        DXHooks = device;
        ModelImporters = importers;
        ShapeEditCtrlDown = shapeEditCtrlDown;
        ImportUpdatedWorldHook = importUpdatedWorld;
        DiscardWorldHook = discardWorld;
        CharacterLocation = characterLocation;
        CameraListener = cameraListener;
        OverlayWindowVisible = overlayWindowVisible;
        RedrawGameFrame = redrawGameFrame;
        SphereVisibility = sphereVisibility;
        KeepNarrowestWindow = keepNarrowestWindow;
    }
    // Copying is deleted so that no second object restores the same snapshot later, over hooks a
    // later scope set.
    KeepInstalledHooks(const KeepInstalledHooks&) = delete;
    KeepInstalledHooks& operator=(const KeepInstalledHooks&) = delete;

private:
    // Whole hook structs are held by value, so the test can replace single members of the globals
    // without touching these saved copies.
    SScreenRenderHooks screens = ScreenRenderHooks;
    SAppHooks app = AppHooks;
    SStepHooks step = StepHooks;
    SFrameClockHooks frame = FrameClockHooks;
    SDroppedFileHooks drop = DroppedFileHooks;
    STexturePageHooks pages = TexturePageHooks;
    SLoadingScreenHooks loading = LoadingScreenHooks;
    SWorldLoadHooks load = WorldLoadHooks;
    SForgetHooks forget = ForgetHooks;
    SEditorViewHooks editorView = EditorViewHooks;
    SObjectPassHooks objectPass = ObjectPassHooks;
    SDXHooks device = DXHooks;
    SModelImporters importers = ModelImporters;
    // decltype keeps each field the exact type of its global, whether a function pointer or
    // something else, so the assignment back needs no conversion.
    decltype(ShapeEditCtrlDown) shapeEditCtrlDown = ShapeEditCtrlDown;
    decltype(ImportUpdatedWorldHook) importUpdatedWorld = ImportUpdatedWorldHook;
    decltype(DiscardWorldHook) discardWorld = DiscardWorldHook;
    decltype(CharacterLocation) characterLocation = CharacterLocation;
    decltype(CameraListener) cameraListener = CameraListener;
    decltype(OverlayWindowVisible) overlayWindowVisible = OverlayWindowVisible;
    decltype(RedrawGameFrame) redrawGameFrame = RedrawGameFrame;
    decltype(SphereVisibility) sphereVisibility = SphereVisibility;
    decltype(KeepNarrowestWindow) keepNarrowestWindow = KeepNarrowestWindow;
};

} // namespace testsupport
