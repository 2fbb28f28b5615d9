#include "GAMES/Rulo2/app/CameraViews.h"

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/app/GameFlow.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/app/ShellGlobals.h"
#include "GAMES/Rulo2/render/CGameCamera.h"
#include "GAMES/Rulo2/render/WorldFrame.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/HouseFloors.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldWalkers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr CCameraView MakeView(float yaw, float pitch, bool ortho, bool world)
{
    CCameraView v;
    v.yaw = yaw;
    v.pitch = pitch;
    v.orthographic = ortho ? 1 : 0;
    v.worldView = world ? 1 : 0;
    return v;
}

} // namespace

constinit CCameraView CameraViews[VIEW_COUNT] = {
    MakeView(kPi, kPi / 4, false, true),   // game view
    MakeView(kPi, 0, true, true),          // Front View
    MakeView(kPi / 2, 0, true, true),      // Side View
    MakeView(kPi, 1.5706964f, true, true), // Top View
    MakeView(kPi, kPi / 4, false, true),   // Perspective View
    MakeView(kPi, kPi / 4, false, true),   // World Ground View
    MakeView(kPi, kPi / 4, false, false),  // Model View
    MakeView(kPi, kPi / 4, false, false),  // Model Ground View
    MakeView(kPi, kPi / 4, false, false),  // Object Editor
};

CCameraView* CurrentView = &CameraViews[VIEW_GAME];

ViewIndex CurrentViewIndex()
{
    return ViewIndex(CurrentView - CameraViews);
}

void SelectView(ViewIndex view)
{
    ViewIndex from = CurrentViewIndex();
    if (from == VIEW_PERSPECTIVE && view != VIEW_PERSPECTIVE)
        CameraViews[VIEW_WORLD_GROUND] = CameraViews[VIEW_PERSPECTIVE];
    else if (from == VIEW_WORLD_GROUND && view != VIEW_WORLD_GROUND)
        CameraViews[VIEW_PERSPECTIVE] = CameraViews[VIEW_WORLD_GROUND];
    CCameraView& v = CameraViews[view];
    if (view == VIEW_MODEL || view == VIEW_MODEL_GROUND || view == VIEW_OBJECT_EDITOR) {
        v.zoom = 2.5f;
        v.yaw = kPi;
        v.pitch = kPi / 4;
        v.target[0] = v.target[1] = v.target[2] = 0;
    }
    CurrentView = &v;
}

float EyeDistance(const CCameraView& v)
{
    return std::pow(1.3f, v.zoom);
}

float ZoomForDistance(float distance)
{
    return distance > 0.0f ? std::log(distance) / std::log(1.3f) : 0.0f;
}

CVector ViewEye(const CCameraView& v)
{
    const float c = std::cos(v.pitch);
    return CVector(v.target[0], v.target[1], v.target[2]) +
           CVector(std::sin(v.yaw) * c, std::sin(v.pitch), std::cos(v.yaw) * c) * EyeDistance(v);
}

namespace {

// Set while the fog's range is the one a world without a hero was placed in.
bool FogMovedForWorld = false;

} // namespace

void PlaceGameViewAtStart(CWorldObject* hero)
{
    if (FogMovedForWorld) {
        FogMovedForWorld = false;
        SceneFogSet = 0;
    }
    if (hero) {
        UpdateHouseState(hero);
        GameCamera.lookAt = hero->position;
        GameCamera.actualEye = hero->position + GameCamera.offset;
        return;
    }
    CurrentHouse = nullptr;
    constexpr float kNone = std::numeric_limits<float>::infinity();
    CVector min(kNone, kNone, kNone), max(-kNone, -kNone, -kNone);
    if (WorldRoot)
        WorldWalk::ComputeBounds(WorldRoot, min, max);
    const bool any = min.x <= max.x;
    const CVector centre = any ? (min + max) * 0.5f : CVector(0, 0, 0);
    // The game view keeps its angles; it stands back 0.8 of the world's size, so that a larger
    // world shows whole, but near enough that a large world's middle lies within the far distance.
    CCameraView& v = CameraViews[VIEW_GAME];
    if (any) {
        const float distance =
            std::min(std::max(EyeDistance(v), 0.8f * (max - min).length()), 0.55f * DefaultFarDistance);
        v.zoom = ZoomForDistance(distance);
        // A world that reaches beyond the fog's end from there would lie in the fog whole: the fog
        // then begins at the world's middle and ends at its far side, so that it shows.
        const float farSide = distance + 0.5f * (max - min).length();
        if (farSide > FogEndInUse()) {
            SceneFogStart = std::max(FogStartInUse(), distance);
            SceneFogEnd = farSide;
            SceneFogSet = 1;
            FogMovedForWorld = true;
        }
    }
    v.target[0] = centre.x;
    v.target[1] = centre.y;
    v.target[2] = centre.z;
    GameViewRecord.position = centre;
    GameViewRecord.eye = ViewEye(v);
}

void BringWorldViewsToWorld()
{
    const CBox& world = WorldBounds;
    if (!WorldRoot || world.isEmpty())
        return;
    const auto finite = [](const CVector& p) {
        return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    };
    const CWorldObject* hero = FirstCharacter(WorldRoot->FirstObject(), true);
    // A place that is no number (a damaged file) would leave the view with nothing at all.
    const CVector goal = hero && finite(hero->position) ? hero->position : (world.min + world.max) * 0.5f;
    if (!finite(goal))
        return;
    for (ViewIndex view : {VIEW_FRONT, VIEW_SIDE, VIEW_TOP, VIEW_PERSPECTIVE, VIEW_WORLD_GROUND}) {
        CCameraView& v = CameraViews[view];
        // All a view shows lies within its far plane of its eye; an orthographic view's box
        // reaches its zoom to either side as well.
        const float farPlane = v.orthographic     ? EditorFarPlane + 2.0f * v.zoom
                               : FogInView(false) ? FogEndInUse()
                                                  : EditorFarPlane;
        const CVector eye = ViewEye(v);
        const CVector nearest(std::clamp(eye.x, world.min.x, world.max.x),
                              std::clamp(eye.y, world.min.y, world.max.y),
                              std::clamp(eye.z, world.min.z, world.max.z));
        if ((nearest - eye).length() <= farPlane)
            continue;
        v.glideStartTime = 0;
        v.target[0] = goal.x;
        v.target[1] = goal.y;
        v.target[2] = goal.z;
    }
}
