#pragma once
// The world's share of one frame, as the game step draws it: the camera, the
// visibility collection, the world's passes and the overlays. The game step calls
// these steps in its recipe; tools, benchmarks and tests draw whole frames through
// RenderWorldFrame, which runs the same steps in the same order.
#include <cstdint>

#include "GAMES/Rulo2/render/CGameCamera.h"
#include "LIBS/System/CVector.h"

class CWorldObject;
struct D3DDeviceInfo;
struct SStatisticsInput;

// The editor's share of its views; the editor fills the slots from its install function.
struct SEditorViewHooks
{
    // The Model View's and the Object Editor's model, drawn in place of the world.
    void (*drawModel)() = nullptr;
    // The markers over the views: the attack points of the model entry being edited and the
    // shape of the selected mesh.
    void (*drawMarkers)() = nullptr;
};
extern SEditorViewHooks EditorViewHooks;

// The device states every world frame starts from, set once with the device: the walk
// fog (colour, range, table or vertex fog as the device offers it; switched on by the
// render cache's fog flag), then the shell's culling and lighting switches and the
// ambient light.
void SetFogStates(const D3DDeviceInfo& info);
// Whether a view draws the world in fog: the game view always (its far plane is the fog's end),
// an editor view while the editor's fog toggle is on.
bool FogInView(bool gameView);
// Fog on or off for the view's world passes, and the current colour and range given to the device
// when they changed since they were last sent.
void ApplyViewFog(bool gameView);
void SetWorldLightingStates();

struct SWorldFrame
{
    // The game view; otherwise an editor view (the grid instead of labels and bubbles).
    bool gameView = true;
    // The camera's input (the hero it follows, mouse, buttons, wheel, frame time).
    // An editor view is placed by `eye` and `target`; the game view without a hero
    // by them when `posed`, else by the view record as it is.
    SCameraInput camera;
    bool posed = false;
    CVector eye{0, 0, -1};
    CVector target{0, 0, 0};
    // The game clock in milliseconds, for animation.
    int32_t clock = 0;
    // The game speed and the burglary flag the object passes read.
    int32_t gameSpeed = 100;
    uint8_t burglaryFlag = 0;
    // An editor view that edits the world also draws the placement preview and the
    // paste buffer.
    bool editRoots = false;
    // An editor view of one model (Model View, Model Ground View, Object Editor): the
    // world is not drawn, the view shows its model.
    bool modelView = false;
    // The editor's "Light-Objects" display: a marker at every light in view.
    bool lightObjects = false;
    // The path connection being edited (its lines drawn as selected), or -1 for all of them.
    int32_t connectionFilter = -1;
    // The game's step draws the speech bubbles itself, over its screens (DrawFrameBubbles); and
    // no names into a picture it takes for a screen to stand on (`labels` off).
    bool bubblesApart = false;
    bool labels = true;
};

// The colour a frame starts from: the fog colour in the game view and in an editor view of
// the world (other than World Ground View) while its fog is on; else black.
uint32_t FrameClearColour(bool gameView, bool editsWorld);
// The camera step: the view transform of this frame.
void UpdateFrameView(SWorldFrame& frame);
// The visibility step from the world root (and the editor's preview and paste buffer).
void CollectFrameVisibility(const SWorldFrame& frame);
// The world's passes inside the scene: the options from the shell's toggles, visible
// objects, the walk-target marker, the editor's grid, sun, connections and attack points,
// light markers, shadow maps, transparent and faded objects, the characters' drop shadows,
// flares, the pointed object's highlight, then the characters' labels and speech bubbles.
void DrawWorldFrame(const SWorldFrame& frame);
// The speech bubbles of the game view last drawn by DrawWorldFrame (with `bubblesApart`), laid out
// with its camera and names, over whatever was drawn since.
void DrawFrameBubbles(const SWorldFrame& frame);
// What goes over the finished picture: the statistics.
void DrawFrameOverlays(const SStatisticsInput& statistics);

// A whole frame into the back surface: clear, camera, visibility, scene with the world.
struct SFrameTimes
{
    double collectMs = 0;
    double drawMs = 0;
};
void RenderWorldFrame(SWorldFrame& frame, SFrameTimes* times = nullptr);
