/*
 * Draws the world's part of a frame in a fixed order: clear, camera, visibility collection, then
 * the world's passes inside one scene. RenderWorldFrame runs the same steps that the game step
 * calls one by one. Fog colour and range go to the device only when they differ from the copy kept
 * in SentFog, or when the render cache says they were not sent. A guard narrows the viewport to
 * the view rectangle and restores it when the guard goes out of scope. DrawWorldFrame keeps the
 * game view's view and projection in WorldCamera, so DrawFrameBubbles, called later over the
 * screens, places bubbles with the world's camera.
 */
#include "GAMES/Rulo2/render/WorldFrame.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/Texture.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/render/CD3DLight.h"
#include "GAMES/Rulo2/render/CScreenFade.h"
#include "GAMES/Rulo2/render/EditorHelpers.h"
#include "GAMES/Rulo2/render/FramePasses.h"
#include "GAMES/Rulo2/render/GameResources.h"
#include "GAMES/Rulo2/render/Markers.h"
#include "GAMES/Rulo2/render/Overlays.h"
#include "GAMES/Rulo2/render/RenderStates.h"
#include "GAMES/Rulo2/render/ViewRects.h"
#include "GAMES/Rulo2/render/WatcherMarks.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/HouseFloors.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"

SEditorViewHooks EditorViewHooks;

namespace {

// The interface model that marks where a click on the ground sends the character.
constexpr uint16_t kWalkTargetModel = 442;

// Device render states are 32-bit words, so a float state such as the fog's start or end is passed
// as its bit pattern; memcpy copies the bits without converting the value.
uint32_t FrameFloatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// While the view rectangle is set, the world is drawn into it alone; the whole screen is the
// viewport again afterwards, for the screens drawn over it.
class CViewRectViewport
{
public:
    CViewRectViewport()
    {
        IDirect3DDevice7* d = DX.device;
        // Without a device, with an empty view rectangle or when the current viewport can't be
        // read, `set` stays false and the destructor leaves the viewport alone.
        if (!d || WorldViewRect.IsEmpty() || FAILED(d->GetViewport(&full)))
            return;
        // The rectangle is clamped to the full viewport's far edges: for a 640 by 480 viewport at
        // 0,0, a rectangle from -10,20 to 700,500 becomes 0,20 to 640,480.
        const int32_t w = int32_t(full.dwX + full.dwWidth), h = int32_t(full.dwY + full.dwHeight);
        const int32_t left = std::clamp(WorldViewRect.left, 0, w), top = std::clamp(WorldViewRect.top, 0, h);
        const int32_t right = std::clamp(WorldViewRect.right, 0, w);
        const int32_t bottom = std::clamp(WorldViewRect.bottom, 0, h);
        // A rectangle that clamps to nothing keeps the full viewport.
        if (right <= left || bottom <= top)
            return;
        D3DVIEWPORT7 vp = full;
        vp.dwX = uint32_t(left);
        vp.dwY = uint32_t(top);
        vp.dwWidth = uint32_t(right - left);
        vp.dwHeight = uint32_t(bottom - top);
        // Only a viewport the device accepted is restored later.
        set = d->SetViewport(&vp) == D3D_OK;
    }
    ~CViewRectViewport()
    {
        if (set)
            DX.device->SetViewport(&full);
    }
    CViewRectViewport(const CViewRectViewport&) = delete;
    CViewRectViewport& operator=(const CViewRectViewport&) = delete;

private:
    D3DVIEWPORT7 full;
    bool set = false;
};

// The world's camera as the last game view was drawn with it.
struct SWorldCamera
{
    D3DMATRIX view, projection;
    // Set only when both matrices were read back; DrawFrameBubbles draws nothing while it is
    // false.
    bool kept = false;
};
SWorldCamera WorldCamera;

} // namespace

uint32_t FrameClearColour(bool gameView, bool editsWorld)
{
    // An editor view of the world takes the fog colour while its fog is on.
    if (!gameView && !(editsWorld && EditorFogFlag))
        return 0xFF000000u;
    // Each channel is clamped into 0..255 and the alpha is full: fog 300, -5, 128 gives
    // 0xFFFF0080.
    auto c = [](int16_t v) { return uint32_t(std::clamp<int>(v, 0, 255)); };
    return 0xFF000000u | (c(CurrentFogColor[0]) << 16) | (c(CurrentFogColor[1]) << 8) | c(CurrentFogColor[2]);
}

namespace {

uint32_t FogColourWord()
{
    // Each channel keeps only its low byte and the alpha stays zero; for channels in 0..255 the
    // colour matches FrameClearColour's apart from the alpha.
    return uint32_t(uint8_t(CurrentFogColor[0])) << 16 | uint32_t(uint8_t(CurrentFogColor[1])) << 8 |
           uint32_t(uint8_t(CurrentFogColor[2]));
}

// The colour and range last given to the device, so that a frame sends them only after a change
// (the phase's colour, a scene's fog, the options or the editor's dialog).
struct SSentFog
{
    // False until SetFogStates first runs, so the first fogged view always sends the states.
    bool valid = false;
    int16_t colour[3] = {};
    float start = 0, end = 0;
};
SSentFog SentFog;

} // namespace

void SetFogStates(const D3DDeviceInfo& info)
{
    if (!DX.device)
        return;
    DX.device->SetRenderState(D3DRENDERSTATE_FOGENABLE, RenderCache.fog);
    const uint32_t fogColour = FogColourWord();
    // Hardware table fog is preferred, then vertex fog with range fog as the device offers it; a
    // device with neither gets only the fog switch.
    if (info.hardware && info.tableFog) {
        DX.device->SetRenderState(D3DRENDERSTATE_FOGCOLOR, fogColour);
        DX.device->SetRenderState(D3DRENDERSTATE_FOGTABLEMODE, D3DFOG_LINEAR);
        DX.device->SetRenderState(D3DRENDERSTATE_FOGVERTEXMODE, D3DFOG_NONE);
        DX.device->SetRenderState(D3DRENDERSTATE_FOGSTART, FrameFloatBits(FogStartInUse()));
        DX.device->SetRenderState(D3DRENDERSTATE_FOGEND, FrameFloatBits(FogEndInUse()));
    } else if (info.vertexFog) {
        DX.device->SetRenderState(D3DRENDERSTATE_FOGCOLOR, fogColour);
        DX.device->SetRenderState(D3DRENDERSTATE_FOGVERTEXMODE, D3DFOG_LINEAR);
        DX.device->SetRenderState(D3DRENDERSTATE_FOGTABLEMODE, D3DFOG_NONE);
        DX.device->SetRenderState(D3DRENDERSTATE_FOGSTART, FrameFloatBits(FogStartInUse()));
        DX.device->SetRenderState(D3DRENDERSTATE_FOGEND, FrameFloatBits(FogEndInUse()));
        DX.device->SetRenderState(D3DRENDERSTATE_RANGEFOGENABLE, info.rangeFog);
    }
    // The copy is recorded even when no fog mode was set, so ApplyViewFog doesn't resend the same
    // values every frame.
    SentFog.valid = true;
    RenderCache.fogStatesSent = true;
    std::copy(CurrentFogColor, CurrentFogColor + 3, SentFog.colour);
    SentFog.start = FogStartInUse();
    SentFog.end = FogEndInUse();
}

bool FogInView(bool gameView)
{
    return gameView || EditorFogFlag != 0;
}

void ApplyViewFog(bool gameView)
{
    SetFog(FogInView(gameView));
    // SetFog runs first so that RenderCache.fog is this view's; with fog off, the colour and range
    // stay as they were last sent.
    if (!RenderCache.fog || !DX.deviceInfo)
        return;
    // Resent on first use, after the render cache cleared its sent flag, or when a colour channel,
    // the start or the end differs; the floats are compared exactly.
    if (!SentFog.valid || !RenderCache.fogStatesSent ||
        !std::equal(CurrentFogColor, CurrentFogColor + 3, SentFog.colour) ||
        SentFog.start != FogStartInUse() || SentFog.end != FogEndInUse())
        SetFogStates(*DX.deviceInfo);
}

void SetWorldLightingStates()
{
    if (!DX.device)
        return;
    SetCulling(CullingFlag != 0);
    SetLighting(LightingFlag != 0);
    DX.device->SetRenderState(D3DRENDERSTATE_AMBIENT, 0x606060);
}

void UpdateFrameView(SWorldFrame& frame)
{
    // An editor view has its own pose; the game view's record is left alone.
    if (!frame.gameView) {
        ApplyViewTransform(frame.eye, frame.target);
        return;
    }
    // A game view without a hero that was given a pose writes it into the view record before the
    // camera input step runs.
    if (!frame.camera.hero && frame.posed) {
        GameViewRecord.position = frame.target;
        GameViewRecord.eye = frame.eye;
    }
    UpdateCameraInput(frame.camera);
}

void CollectFrameVisibility(const SWorldFrame& frame)
{
    if (WorldRoot)
        CollectVisibleFrame(frame.modelView ? nullptr : WorldRoot, frame.gameView);
    if (!frame.editRoots)
        return;
    // The spare roots are drawn by the same passes; their positions are world positions.
    for (CWorldObject* root : {PreviewRoot, PasteRoot})
        if (root && root->firstChild)
            CollectVisible(root->FirstObject(), 0, false);
}

void DrawWorldFrame(const SWorldFrame& frame)
{
    // The name labels kept are this frame's: one that draws none leaves none naming a node of a
    // world that may have gone since.
    if (!WorldRoot || !frame.gameView)
        ForgetLabelBoxes();
    if (!WorldRoot)
        return;
    // The guard lives until the function returns, so every pass below, including those before the
    // editor view's early return, draws inside the view rectangle, and the full viewport comes
    // back afterwards.
    const CViewRectViewport viewport;
    // The passes read these globals rather than the frame, so they are set before any pass runs.
    PassClock = frame.clock;
    PassOptions.lighting = LightingFlag;
    PassOptions.culling = CullingFlag;
    PassOptions.textures = TexturesFlag;
    PassOptions.dynamicLights = Settings.dynamicLights != 0;
    ObjectPassHooks.gameSpeed = frame.gameSpeed;
    ObjectPassHooks.burglaryFlag = frame.burglaryFlag;
    UpdateVisibleObjects(frame.camera.hero);
    // Fog is applied after the visible objects are updated and before the opaque pass draws them.
    ApplyViewFog(frame.gameView);
    DrawVisibleObjects(false);
    if (frame.modelView && EditorViewHooks.drawModel)
        EditorViewHooks.drawModel();
    if (WalkTarget.flag)
        DrawTargetMarker(GameResourceModel(kWalkTargetModel),
                         CVector(WalkTarget.point[0], WalkTarget.point[1], WalkTarget.point[2]));
    if (!frame.gameView) {
        DrawEditorGrid();
        if (const CD3DLight* sun = GameResourceSun())
            DrawLightStar(CVector(sun->light.dvPosition.x, sun->light.dvPosition.y, sun->light.dvPosition.z));
        DrawConnections(frame.connectionFilter);
        if (EditorViewHooks.drawMarkers)
            EditorViewHooks.drawMarkers();
    }
    if (frame.lightObjects)
        for (const CWorldObject* light : LightList)
            if (const SWorldLight* l = light->Light(); l && l->deviceLight)
                DrawLightMarker(*l->deviceLight, light->selected != 0);
    if (ShadowDisplayFlag && DX.DeviceShadowFlag)
        DrawShadowMaps();
    // Transparent and faded objects come after all opaque geometry and markers, with the same fog
    // choice as the view.
    DrawTransparentAndFaded(FogInView(frame.gameView), FogColourWord(), frame.camera.frameTime);
    // A character's shadow falls on the ground it stands on and that ground's neighbours.
    if (CharacterLocation)
        for (CWorldObject* character : VisibleCharacters())
            if (CWorldObject* ground = CharacterLocation(character))
                DropShadow.Draw(character->position, ground);
    // Flares are drawn only with lighting on; a missing flare texture still draws them, with no
    // surface.
    if (PassOptions.lighting && LightFlaresFlag) {
        CTexture* flare = GameResourceTexture(393); // "Lightflare"
        for (SFlare& f : FlareList)
            DrawLightFlare(f.point, f.colour, flare ? flare->surface : nullptr);
    }
    if (PointedObject)
        DrawHighlight(PointedObject);
    if (frame.gameView)
        DrawWatcherMarks(ViewConeList);
    // An editor view stops after the locator circle: no labels, and WorldCamera keeps the last
    // game view's matrices.
    if (!frame.gameView) {
        if (ViewLocator.visible)
            DrawCircle3D(ViewLocator.position, kMarkerSelectedColour);
        return;
    }
    if (frame.labels)
        DrawLabelsAndBubbles(VisibleCharacters(), frame.camera.hero,
                             frame.bubblesApart ? EOverlayPart::labels : EOverlayPart::both);
    // The bubbles come after the screens, which set the interface's camera: they find the heads
    // with the world's.
    WorldCamera.kept =
        DX.device && DX.device->GetTransform(D3DTRANSFORMSTATE_VIEW, &WorldCamera.view) == D3D_OK &&
        DX.device->GetTransform(D3DTRANSFORMSTATE_PROJECTION, &WorldCamera.projection) == D3D_OK;
}

void DrawFrameBubbles(const SWorldFrame& frame)
{
    // Needs a camera kept by an earlier DrawWorldFrame of a game view; otherwise nothing is drawn.
    if (!WorldRoot || !frame.gameView || !WorldCamera.kept || !DX.device)
        return;
    // The matrices in use now are read first and put back at the end; if either can't be read,
    // nothing is drawn and nothing changes.
    D3DMATRIX view, projection;
    if (DX.device->GetTransform(D3DTRANSFORMSTATE_VIEW, &view) != D3D_OK ||
        DX.device->GetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection) != D3D_OK)
        return;
    DX.device->SetTransform(D3DTRANSFORMSTATE_VIEW, &WorldCamera.view);
    DX.device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &WorldCamera.projection);
    {
        // The inner block ends the viewport guard before the matrices are restored, so whatever is
        // drawn afterwards has the full viewport.
        const CViewRectViewport viewport;
        DrawLabelsAndBubbles(VisibleCharacters(), frame.camera.hero, EOverlayPart::bubbles);
    }
    DX.device->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
    DX.device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);
}

void DrawFrameOverlays(const SStatisticsInput& statistics)
{
    DrawStatistics(statistics);
}

void RenderWorldFrame(SWorldFrame& frame, SFrameTimes* times)
{
    if (!DX.device)
        return;
    using Clock = std::chrono::steady_clock;
    // The depth buffer is cleared to 1.0 only when the device has one; an editor view that edits
    // the world passes `editRoots` as the world flag of the clear colour.
    const uint32_t clearFlags = D3DCLEAR_TARGET | (DX.zBuffer ? D3DCLEAR_ZBUFFER : 0u);
    DX.device->Clear(0, nullptr, clearFlags, FrameClearColour(frame.gameView, frame.editRoots), 1.0f, 0);
    UpdateFrameView(frame);
    // The clear and camera step fall outside the timing; t0 to t1 is the collection, t1 to t2 the
    // scene including BeginScene and EndScene.
    const auto t0 = Clock::now();
    CollectFrameVisibility(frame);
    const auto t1 = Clock::now();
    // If the scene can't begin, nothing of the world is drawn and the cleared picture remains.
    if (DX.device->BeginScene() == D3D_OK) {
        DrawWorldFrame(frame);
        DX.device->EndScene();
    }
    const auto t2 = Clock::now();
    // The times are added to, not set, so a caller sums several frames or zeroes them first.
    if (times) {
        times->collectMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        times->drawMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
}
