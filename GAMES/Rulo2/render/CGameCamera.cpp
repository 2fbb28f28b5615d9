/*
 * Each frame UpdateCameraInput hands the hero, mouse, wheel and screen size to GameCamera and runs
 * Update. Update eases the look-at point after the hero, turns the offset away from a nearby wall
 * or orbits it by mouse, tests the eye against obstacles, and eases actualEye toward the result.
 * The look-at point and actualEye go into GameViewRecord, which ApplyViewTransform writes to the
 * device before the billboard matrix and the cursor ray are rebuilt from it. A thumbnail framing
 * replaces the view for one Update, and the next Update restores it from savedView.
 */
#include "GAMES/Rulo2/render/CGameCamera.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/behaviour/LogicQueries.h"
#include "GAMES/Rulo2/render/FramePasses.h"
#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/HouseFloors.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldHelpers.h"
#include "GAMES/Rulo2/world/WorldRays.h"
#include "LIBS/System/CMatrix.h"

constinit CGameCamera GameCamera;
SCameraSettings CameraSettings;

void ApplyCameraSettings()
{
    CameraSettings.fixedCamera = Settings.fixedCamera ? 1 : 0;
    CameraSettings.cameraIntersection = Settings.cameraIntersection ? 1 : 0;
    CameraSettings.invertMouse = Settings.invertMouse ? 1 : 0;
}
// Written by ApplyViewTransform whenever a view is set; UpdateCursorRay takes EyePosition as the
// picking ray's origin, so the view must be applied before the ray is rebuilt.
CVector EyePosition{0, 0, 0};
CVector ViewDirection{0, 0, 1};
SViewRecord GameViewRecord;
// Rebuilt from the device's view transform in RefreshViewHelpers after each camera step.
CMatrix BillboardMatrix = CMatrix::Identity;
void (*CameraListener)(const CVector& position, const CVector& eye) = nullptr;

namespace {

float Length(const CVector& v)
{
    return v.length();
}

// Scales v to length `len`; a zero vector stays as it is.
CVector WithLength(const CVector& v, float len)
{
    const float l = Length(v);
    // Written as a negated comparison so that a NaN length also returns v unchanged instead of
    // dividing by it.
    if (!(l > 0.0f))
        return v;
    return v * (len / l);
}

// Angle about the vertical axis, measured from +z toward +x: (0,0,1) gives 0 and (1,0,0) gives
// pi/2.
float Heading(const CVector& v)
{
    return std::atan2(v.x, v.z);
}

CVector TurnY(const CVector& v, float a)
{
    // Turning about the vertical axis so that the heading atan2(x, z) grows by a.
    const float c = std::cos(a), s = std::sin(a);
    // Example: (0,0,1) turned by pi/2 gives (1,0,0), so its heading goes from 0 to pi/2.
    return CVector(v.x * c + v.z * s, v.y, -v.x * s + v.z * c);
}

// A box under 0.1 deep along at least two axes, a rod or a line; FindObstacles skips such boxes. A
// 5 x 0.05 x 0.05 box is thin, a 5 x 5 x 0.05 wall is not.
bool IsThin(const CBox& b)
{
    int thin = 0;
    for (int a = 0; a < 3; ++a)
        if (b.max[a] - b.min[a] < 0.1f)
            ++thin;
    return thin >= 2;
}

// Compares at most `levels` ancestors, starting with the direct parent; the node itself is never
// compared. With 3: parent, grandparent, great-grandparent.
bool HasAncestorWithin(const CWorldObject* node, const CWorldObject* ancestor, int levels)
{
    const CNode* p = node->parent;
    for (int i = 0; i < levels && p; ++i, p = p->parent)
        if (p == ancestor)
            return true;
    return false;
}

// Whether the node belongs to a floor of `house` at or above the current floor: on the stairs, the
// floor he climbs to, drawn while he stands below it.
bool FloorAboveTheHero(const CWorldObject* node, const CWorldObject* house)
{
    CWorldObject *inHouse = nullptr, *floor = nullptr;
    int32_t number = 0;
    GetHouseAndFloor(node, &inHouse, &floor, &number);
    // A node in no floor of the house (null floor) does not count.
    return inHouse == house && floor && number >= CurrentFloor;
}

// Where the eye will stand when nothing is in its way: on the offset's line at the zoom's distance,
// which may lie well beyond the offset's end when zoomed out. In first person the eye stays at the
// look-at point and the test keeps the offset's end.
CVector StandingEye(const CGameCamera& cam)
{
    return cam.firstPerson ? cam.desiredEye
                           : cam.lookAt + WithLength(cam.desiredEye - cam.lookAt, cam.distance);
}

} // namespace

void CGameCamera::Reset()
{
    // Last game's obstacle group is dropped so that FindObstacles does not start by testing a
    // group from another world.
    ForgetObstacles();
    followMode = 0;
    offset = CVector(0, 1.0f, -1.2f);
    speed = 0.005f;
    maxSpeed = 0.5f;
    distance = 1.2f;
}

void CGameCamera::ForgetObstacles()
{
    for (CWorldObject*& g : obstacleGroup)
        g = nullptr;
}

void CGameCamera::SetShot(const int32_t shotWords[10], int32_t word)
{
    // While a request is pending (Update clears it), a second call keeps the first shot's words
    // and drops its own.
    if (shotRequest >= 1) {
        shotRequest = 1;
        return;
    }
    // Row 0 takes the ten words, with `word` as its eleventh; rows 1 to 3 are not touched here.
    std::memcpy(shot[0], shotWords, 10 * sizeof(int32_t));
    shot[0][10] = word;
    shotRequest = 1;
}

CVector CGameCamera::SmoothMove(const CVector& from, const CVector& to, float factor) const
{
    const CVector d = to - from;
    // The last of an easing approach, far below a pixel, is closed at once: else the view would
    // stall a rounding error short, at a place that depends on where it came from.
    if (Length(d) < 1e-5f)
        return to;
    // The move is a fraction step*speed of the gap. With Reset's speed 0.005 and step 1.6, v is
    // 0.008 of the gap, capped at maxStep (1.6 * 0.5 = 0.8), then times factor 20: 16% of the gap.
    CVector v = d * (step * speed);
    if (Length(v) > maxStep)
        v = WithLength(v, maxStep);
    // The factor comes after the cap, so with factor 20 the move can reach 20 times maxStep.
    v = v * factor;
    // A step that reaches the target lands on it, not a rescaled rounding error short.
    if (Length(v) >= Length(d))
        return to;
    return from + v;
}

void CGameCamera::MouseLook(bool on)
{
    // The cursor is hidden while the mouse turns the view and comes back where
    // it was pressed; without a main window there is no cursor to move.
    // Only a change starts or ends it; the input step asks every frame.
    if (uint8_t(on) == mouseLook)
        return;
    platform::Window* window = DX.mainWindow;
    if (on) {
        platform::POINT p;
        if (window && platform::GetCursorPos(p) && window->ScreenToClient(p)) {
            savedCursor[0] = float(p.x);
            savedCursor[1] = float(p.y);
        }
        if (window)
            ShowMouseCursor(false);
    } else {
        if (window) {
            platform::POINT p;
            p.x = int32_t(savedCursor[0]);
            p.y = int32_t(savedCursor[1]);
            if (window->ClientToScreen(p))
                platform::SetCursorPos(p.x, p.y);
            ShowMouseCursor(true);
        }
    }
    // The orbit starts from the eye's side of the look-at point (direction runs from eye to
    // look-at), and yaw and pitch changes restart from zero against it.
    orbitOffset = -direction;
    mouseLook = on ? 1 : 0;
    // pitchBase is the offset's angle down from straight up: a level offset gives pi/2, one 45
    // degrees above the look-at point gives pi/4. A vertical offset (h 0) keeps the previous base
    // rather than divide by zero.
    const float h = std::sqrt(orbitOffset.x * orbitOffset.x + orbitOffset.z * orbitOffset.z);
    if (h != 0.0f)
        pitchBase = kPi / 2 - std::atan(orbitOffset.y / h);
    pitchDelta = yawDelta = 0;
}

void CGameCamera::SetMode(bool firstPersonOn)
{
    if (uint8_t(firstPersonOn) == firstPerson)
        return;
    if (firstPersonOn) {
        // A focus object with flag bit 2 refuses first person; the mode stays as it was.
        if (focusObject && (focusObject->flags & 2))
            return;
        // Kept so that leaving first person puts the eye back on this side (restoreOffset in
        // Update).
        savedOffset = lookAt - actualEye;
        const float a = (focusObject ? focusObject->angle : 0.0f) + kPi / 2;
        // Example: angle 0 gives a = pi/2 and a direction of (-1, 0, 0).
        direction = CVector(-std::sin(a), 0, -std::cos(a));
        MouseLook(true);
        // Entering sets flags to 16 as a whole value; leaving clears only that bit.
        if (focusObject)
            focusObject->flags = 16;
        firstPerson = 1;
    } else {
        MouseLook(false);
        restoreOffset = 1;
        if (focusObject)
            focusObject->flags &= uint8_t(~16u);
        firstPerson = 0;
    }
}

void CGameCamera::FrameThumbnail()
{
    CWorldObject* object = thumbnailObject;
    // The six view vectors are saved so that RestoreThumbnailView can put the player's view back
    // on the next Update.
    savedView[0] = lookAt;
    savedView[1] = eye;
    savedView[2] = desiredEye;
    savedView[3] = desiredEye2;
    savedView[4] = direction;
    savedView[5] = actualEye;
    lookAt = object->position;
    eye = lookAt - CVector(0.1f, 0, 0.1f);
    const CModelEntry* entry = nullptr;
    if (object->objectKind == CWorldObject::KIND_OBJECT && object->Definition()) {
        // The object's "OPEN" state is preferred, else its first state; the points of its model
        // entry are candidate viewpoints.
        const CObjectState* state = object->Definition()->FindState("OPEN");
        if (!state)
            state = object->Definition()->firstState;
        entry = state ? state->modelEntry : nullptr;
    }
    if (entry && !entry->points.empty()) {
        // Each point, turned by the object's angle, is tried as the eye. The first with ground
        // under it is kept (for a door or window, only ground outside a building), else the loop
        // ends on the last point.
        for (size_t i = 0; i < entry->points.size(); ++i) {
            float p[3];
            std::memcpy(p, entry->points[i].words, sizeof(p));
            eye = lookAt + TurnY(CVector(p[0], p[1], p[2]), object->angle);
            CVector hit;
            CWorldObject* hitNode = nullptr;
            // The ray starts 0.15 above the point and runs straight down.
            const bool ground = WorldRoot && IntersectRayWithNode(WorldRoot, eye + CVector(0, 0.15f, 0),
                                                                  CVector(0, -1, 0), &hit, &hitNode, false);
            // Doors and windows must be seen from outside.
            const int32_t kind = LogicKind(object);
            const bool doorOrWindow = kind == KIND_DOOR || kind == KIND_WINDOW;
            if (ground && !(doorOrWindow && hitNode && hitNode->IsInsideBuilding()))
                break;
        }
    }
    // The chosen point only gives the heading: the eye is put one unit out horizontally and 0.45
    // up. From look-at (0,0,0) and the default eye, d becomes (0.707, -0.45, 0.707) and the eye
    // (-0.707, 0.45, -0.707).
    CVector d = lookAt - eye;
    d.y = 0;
    d = WithLength(d, 1.0f);
    d.y = -0.45f;
    eye = lookAt - d;
    desiredEye = desiredEye2 = actualEye = eye;
    direction = lookAt - eye;
    // State 1 makes the next Update restore the saved view first.
    thumbnailState = 1;
}

void CGameCamera::RestoreThumbnailView()
{
    lookAt = savedView[0];
    eye = savedView[1];
    desiredEye = savedView[2];
    desiredEye2 = savedView[3];
    direction = savedView[4];
    actualEye = savedView[5];
    thumbnailState = 0;
}

void CGameCamera::ApplyMouseLook(int32_t time)
{
    const CVector target = followedPoint + CVector(0, 0.05f, 0);
    lookAt = firstPerson ? target : SmoothMove(lookAt, target, 20.0f);
    yawDelta += mouseDX / float(std::max(viewWidth, 1)) * 2 * kPi;
    const float dy = mouseDY / float(std::max(viewHeight, 1)) * 2 * kPi;
    pitchDelta += CameraSettings.invertMouse ? dy : -dy;
    const float low = 0.17453294f, high = firstPerson ? 2.9670596f : 1.134464f;
    const float pitch = pitchBase + pitchDelta;
    if (pitch < low)
        pitchDelta = low - pitchBase;
    if (pitch > high)
        pitchDelta = high - pitchBase;
    // Turn the start offset into the x-y plane, tilt it, turn it back plus the yaw.
    const float heading = Heading(orbitOffset);
    CVector local = TurnY(orbitOffset, -heading);
    const float tilt = pitchDelta;
    const float c = std::cos(tilt), s = std::sin(tilt);
    local = CVector(local.x, local.y * c - local.z * s, local.y * s + local.z * c);
    offset = TurnY(local, heading + yawDelta);
    eye = desiredEye = desiredEye2 = lookAt + offset;
    CVector clipped;
    eyeBlocked = ClipEye(StandingEye(*this), lookAt, 0.2f, &clipped) ? 1 : 0;
    if (eyeBlocked)
        eye = clipped;
    lastTime = time;
}

void CGameCamera::Update(int32_t time)
{
    // A framing lasts one Update: state 2 frames and returns, the next Update (state 1) restores
    // the saved view and goes on as usual.
    if (thumbnailState == 1) {
        RestoreThumbnailView();
    } else if (thumbnailState == 2 && thumbnailObject) {
        FrameThumbnail();
        return;
    }

    // A clock that went back only resyncs lastTime; nothing moves this frame.
    if (time < lastTime) {
        lastTime = time;
        return;
    }
    // step is the elapsed time over ten, so 16 units give 1.6; maxStep scales it by maxSpeed.
    step = float(time - lastTime) * 0.1f;
    maxStep = step * maxSpeed;
    // With no time passed nothing moves, and shotRequest and lastTime stay as they are.
    if (step == 0.0f)
        return;
    // A staged frame shows the scene task's eye and look-at point; the follow resumes from them.
    if (staged) {
        staged = 0;
        desiredEye = desiredEye2 = actualEye = eye;
        direction = lookAt - eye;
        shotRequest = 0;
        lastTime = time;
        return;
    }

    // Bounded before the eye test, which measures to where the zoom puts the eye.
    distance = std::min(distance, 3.0f);
    // The nearest zoom is 0.65 indoors, 0.3 outdoors; the farthest is 3 in both.
    distance = std::max(distance, indoors ? 0.65f : 0.3f);

    CVector clippedEye = eye;
    if (!mouseLook) {
        const CVector target = followedPoint + CVector(0, 0.05f, 0);
        lookAt = SmoothMove(lookAt, target, 20.0f);
        turnFromWall = 0;
        // Mode 2 (the camera is not fixed) looks for a wall near the look-at point. wallEye stands
        // r out from the wall horizontally and 1.1 above the look-at point.
        if (followMode == 2) {
            CVector wall;
            if (FindWallPoint(lookAt, &wall)) {
                const float r = indoors ? wallRadiusIn : wallRadiusOut;
                CVector away = lookAt - wall;
                away.y = 0;
                wallEye = lookAt + WithLength(away, r);
                wallEye.y = lookAt.y + 1.1f;
                turnFromWall = 1;
            }
        }
        if (followMode != 0 && turnFromWall) {
            const float a = Heading(offset);
            const float b = Heading(wallEye - lookAt);
            const float diff = AngleDiff(a, b);
            // The turn is the heading gap times speed and step, clamped to maxStep, then times
            // 0.6. With a gap of 1 radian, speed 0.005 and step 1.6 that is 0.0048 radians this
            // frame.
            float turn = diff * speed * step;
            turn = std::clamp(turn, -maxStep, maxStep) * 0.6f;
            // The turn never passes the wanted heading.
            if (std::fabs(turn) > std::fabs(diff))
                turn = diff;
            offset = TurnY(offset, turn);
        }
        eye = desiredEye = desiredEye2 = lookAt + offset;
        // The test measures to StandingEye, the zoom's eye, not to the offset's end set above.
        eyeBlocked = ClipEye(StandingEye(*this), lookAt, 0.2f, &clippedEye) ? 1 : 0;
    } else {
        ApplyMouseLook(time);
        // ApplyMouseLook left the clipped eye in eye; it moves to clippedEye, and eye goes back to
        // the unclipped desiredEye so that direction below keeps the full orbit line.
        clippedEye = eye;
        eye = desiredEye;
    }

    if (restoreOffset) {
        // On the Update after leaving first person, the eye jumps back to the offset saved on
        // entering, and offset follows it.
        eye = desiredEye = desiredEye2 = actualEye = lookAt - savedOffset;
        offset = eye - lookAt;
    }

    direction = lookAt - eye;

    if (!firstPerson) {
        if (restoreOffset) {
            // That frame, actualEye eases toward the restored eye without the zoom's distance, and
            // the flag is cleared.
            actualEye = SmoothMove(actualEye, eye, 20.0f);
            direction = lookAt - actualEye;
            restoreOffset = 0;
        } else if (!eyeBlocked) {
            // The eye's place lies on the line at the zoom's distance from the look-at point.
            direction = WithLength(direction, distance);
            actualEye = SmoothMove(actualEye, lookAt - direction, 20.0f);
        } else {
            // The obstacle only bounds the zoom: the eye comes no farther than it, but nearer
            // when the wheel asks for less distance, so that zooming in works beside a wall too.
            const float reach = std::min(distance, Length(clippedEye - lookAt));
            actualEye = SmoothMove(actualEye, lookAt - WithLength(direction, reach), 20.0f);
        }
    } else {
        // In first person the eye sits 0.01 behind the look-at point, only so that the view has a
        // direction.
        direction = WithLength(direction, 0.01f);
        actualEye = lookAt - direction;
        restoreOffset = 0;
    }
    shotRequest = 0;
    lastTime = time;
}

bool CGameCamera::ClipEye(const CVector& eyePoint, const CVector& lookAtPoint, float minimum,
                          CVector* clipped)
{
    // With camera intersection off, the eye stays as given and no block is reported.
    if (!CameraSettings.cameraIntersection) {
        *clipped = eyePoint;
        return false;
    }
    const float len = Length(eyePoint - lookAtPoint);
    const float t = FindObstacles(eyePoint, lookAtPoint);
    // f is the share of the eye's distance that is kept. With len 2 and t 0.95, f is 0.05, or 0.1
    // units, below the minimum 0.2, so f becomes 0.1 and the eye stands 0.2 from the look-at
    // point.
    float f = 1.0f - t;
    if (len > 0.0f && f * len < minimum)
        f = minimum / len;
    *clipped = lookAtPoint + (eyePoint - lookAtPoint) * f;
    // A clear eye nearer than the minimum is still pushed out to it, yet false is returned.
    return t > 0.0f;
}

float CGameCamera::FindObstacles(const CVector& eyePoint, const CVector& lookAtPoint)
{
    // Skipped: the focus object, the targets of its connections and their targets in turn.
    ignore.clear();
    if (focusObject) {
        ignore.push_back(focusObject);
        for (const SConnection& c : focusObject->connections) {
            if (!c.target)
                continue;
            ignore.push_back(c.target);
            for (const SConnection& c2 : c.target->connections)
                if (c2.target)
                    ignore.push_back(c2.target);
        }
    }
    const CVector v = lookAtPoint - eyePoint;
    const float total = Length(v);
    // The volume the segment sweeps, kept for display.
    {
        // The box spans 0.015 around the eye and 0.15 around a point 0.15 short of the look-at
        // point (at least 0.1 from the eye).
        CVector forward = v;
        const float l = std::max(total - 0.15f, 0.1f);
        forward = WithLength(forward, 1.0f);
        const CVector far = eyePoint + forward * l;
        testBox = CBox::Empty;
        for (const CVector& p : {eyePoint, far}) {
            const float r = (&p == &eyePoint) ? 0.015f : 0.15f;
            testBox.extend(p - CVector(r, r, r));
            testBox.extend(p + CVector(r, r, r));
        }
    }
    float result = 0.0f;
    // A zero or NaN length finds nothing, after the box is set.
    if (!(total > 0.0f))
        return 0.0f;

    auto test = [&](CWorldObject* object) {
        if (object->objectKind != CWorldObject::KIND_MODEL || !object->ModelEntry())
            return;
        const CWorldObject::SExtras& extras = object->Extras();
        // Bounds whose minimum x is not at or below the maximum (empty or NaN) are not tested.
        if (!(extras.boundsAMin.x <= extras.boundsAMax.x) || object->ModelEntry()->noCameraCheck)
            return;
        if (std::find(ignore.begin(), ignore.end(), object) != ignore.end())
            return;
        const CBox box{extras.boundsAMin, extras.boundsAMax};
        if (IsThin(box))
            return;
        CVector entry, exit;
        const int r = box.intersectRay(eyePoint, v, &entry, &exit);
        if (r == 0 || r == 9)
            return;
        // Both crossings become fractions from the eye; one at or past the look-at point counts as
        // 0. With total 2, entry 0.5 and exit 1.5 from the eye give 0.25 and 0.75. ClipEye then
        // keeps 0.25 of the distance, putting the eye at the exit face.
        float fe = Length(entry - eyePoint) / total;
        float fx = Length(exit - eyePoint) / total;
        if (fe >= 1.0f)
            fe = 0.0f;
        if (fx >= 1.0f)
            fx = 0.0f;
        // The obstacle's parent is kept as the group that is tested first next frame.
        CWorldObject* group = object->parent ? static_cast<CWorldObject*>(object->parent) : object;
        if (fe >= result && fe > 0.0f) {
            result = fe;
            obstacleGroup[0] = group;
        }
        if (fx > result) {
            result = fx;
            obstacleGroup[0] = group;
        }
    };

    // What is drawn of the floor the stairs lead up to, while the hero is still on them: its
    // walls and ceiling stand above him, and his look-at point lies within their boxes, so the
    // eye comes in front of the first of their faces seen from him.
    auto testDrawnAbove = [&](CWorldObject* object) {
        if (object->objectKind != CWorldObject::KIND_MODEL && object->objectKind != CWorldObject::KIND_OBJECT)
            return;
        if (object->objectKind == CWorldObject::KIND_MODEL &&
            (!object->ModelEntry() || object->ModelEntry()->noCameraCheck))
            return;
        if (std::find(ignore.begin(), ignore.end(), object) != ignore.end())
            return;
        CVector hit;
        if (!FindNearestHitOnShape(object, lookAtPoint, eyePoint - lookAtPoint, &hit))
            return;
        // The ray runs from the look-at point toward the eye. With total 2, a hit 0.5 from the
        // hero gives t 0.75.
        const float fromHero = Length(hit - lookAtPoint);
        if (fromHero >= total)
            return;
        const float t = 1.0f - fromHero / total;
        if (t > result) {
            result = t;
            obstacleGroup[0] = object->parent ? static_cast<CWorldObject*>(object->parent) : object;
        }
    };

    CWorldObject* house = CurrentHouse;
    // Each child of last frame's obstacle group is tested besides the visible list, unless the
    // group is the current house or within three levels below it.
    if (CWorldObject* group = obstacleGroup[0]) {
        if (house && house != group && !HasAncestorWithin(group, house, 3))
            for (CWorldObject* c = group->FirstObject(); c; c = c->NextObject())
                test(c);
    }
    for (const SVisibleEntry& e : VisibleObjects) {
        // The house he is in is cut open above his floor and does not hide him: it is left out,
        // but for the floor above that the stairs give him before he stands on it.
        if (house && (e.node == house || HasAncestorWithin(e.node, house, 3))) {
            if (HideStairs && e.node != house && FloorAboveTheHero(e.node, house))
                testDrawnAbove(e.node);
            continue;
        }
        test(e.node);
    }
    return result;
}

bool CGameCamera::FindWallPoint(const CVector& point, CVector* wall)
{
    // Cleared first, so any return leaves atWall 0 unless a wall is found.
    atWall = 0;
    if (!focusObject)
        return false;
    const char* floorName = nullptr;
    bool filter = false;
    // On a floor whose grandparent is named "Stock...", walls whose grandparent has another name
    // (case ignored) are left out; walls with no grandparent name still count.
    if (focusObject->parent && focusObject->parent->parent) {
        const CNode* gp = focusObject->parent->parent;
        if (NameStartsWith(gp->GetName(), "Stock")) {
            filter = true;
            floorName = gp->GetName();
        }
    }
    struct Candidate
    {
        CVector p;
        float d;
    } best[2] = {};
    int found = 0;
    for (const SVisibleEntry& e : VisibleObjects) {
        CWorldObject* w = e.node;
        if (w->objectKind != CWorldObject::KIND_MODEL || !w->ModelEntry())
            continue;
        const CModelEntry* entry = w->ModelEntry();
        const char* name = entry->GetName();
        // Only models marked influencesCamera or named "W_..." count as walls.
        if (!entry->influencesCamera && !(name && std::strncmp(name, "W_", 2) == 0))
            continue;
        if (filter) {
            const CNode* gp = w->parent ? w->parent->parent : nullptr;
            const char* gpName = gp ? gp->GetName() : nullptr;
            if (gpName && strcasecmp(gpName, floorName) != 0)
                continue;
        }
        const CBox box{w->Extras().boundsAMin, w->Extras().boundsAMax};
        if (box.isEmpty())
            continue;
        const bool inside = point.x >= box.min.x && point.x <= box.max.x && point.y >= box.min.y &&
                            point.y <= box.max.y && point.z >= box.min.z && point.z <= box.max.z;
        // A box holding the point, or lying more than 0.5 above or below it, is skipped.
        if (inside || point.y < box.min.y - 0.5f || point.y > box.max.y + 0.5f)
            continue;
        // The box's nearest point at the point's own height; walls more than 0.8 away are skipped.
        const CVector near(std::clamp(point.x, box.min.x, box.max.x), point.y,
                           std::clamp(point.z, box.min.z, box.max.z));
        const float d = Length(near - point);
        if (d > 0.8f)
            continue;
        // best[0] and best[1] hold the two nearest walls, nearest first; found counts them up to
        // two.
        if (found == 0 || d < best[0].d) {
            best[1] = best[0];
            best[0] = {near, d};
            found = std::min(found + 1, 2);
        } else if (found == 1 || d < best[1].d) {
            best[1] = {near, d};
            found = 2;
        }
    }
    if (found == 0)
        return false;
    if (found == 1) {
        *wall = best[0].p;
    } else {
        *wall = point + WithLength(best[0].p - point, 1.0f) * best[1].d +
                WithLength(best[1].p - point, 1.0f) * best[0].d;
    }
    CVector h = best[0].p - point;
    h.y = 0;
    // Only the nearest wall's horizontal gap decides atWall, under 0.1.
    atWall = Length(h) < 0.1f ? 1 : 0;
    return true;
}

void ApplyViewTransform(const CVector& eyePoint, const CVector& position)
{
    // The globals change even when no matrix can be built, as when the eye and the look-at point
    // coincide; the device then keeps its last view.
    EyePosition = eyePoint;
    CVector d = position - eyePoint;
    d.normalize();
    ViewDirection = d;
    CMatrix view;
    if (!view.lookAt(eyePoint, position, CVector(0, 1, 0)))
        return;
    if (DX.device) {
        D3DMATRIX m;
        std::memcpy(m.m, view.m, sizeof(m.m));
        DX.device->SetTransform(D3DTRANSFORMSTATE_VIEW, &m);
    }
}

void UpdateCursorRay(int32_t x, int32_t y)
{
    // Cleared first, so every early return leaves no ray.
    CursorRay.valid = false;
    if (!DX.device || x < 0 || y < 0 || DX.screenWidth <= 0 || DX.screenHeight <= 0)
        return;
    D3DMATRIX view, proj;
    DX.device->GetTransform(D3DTRANSFORMSTATE_VIEW, &view);
    DX.device->GetTransform(D3DTRANSFORMSTATE_PROJECTION, &proj);
    if (proj.m[0][0] == 0.0f || proj.m[1][1] == 0.0f)
        return;
    // The pixel's direction in view space, then turned back into the world.
    const float vx = (2.0f * float(x) / float(DX.screenWidth) - 1.0f) / proj.m[0][0];
    const float vy = (1.0f - 2.0f * float(y) / float(DX.screenHeight)) / proj.m[1][1];
    // The view's rotation rows are orthonormal: its transpose turns back.
    CVector d(vx * view.m[0][0] + vy * view.m[0][1] + view.m[0][2],
              vx * view.m[1][0] + vy * view.m[1][1] + view.m[1][2],
              vx * view.m[2][0] + vy * view.m[2][1] + view.m[2][2]);
    d.normalize();
    // The origin is EyePosition, so ApplyViewTransform must have run for this frame.
    CursorRay.origin = EyePosition;
    CursorRay.direction = d;
    // The near plane stands at depth -m32/m22; the pixel's ray, of depth 1 per (vx, vy, 1),
    // crosses it that many lengths of that vector out.
    CursorRay.nearest = proj.m[2][2] != 0.0f ? std::max(0.0f, -proj.m[3][2] / proj.m[2][2]) *
                                                   std::sqrt(vx * vx + vy * vy + 1.0f)
                                             : 0.0f;
    CursorRay.valid = true;
}

namespace {
void RefreshViewHelpers(const SCameraInput& input)
{
    if (DX.device) {
        D3DMATRIX view;
        DX.device->GetTransform(D3DTRANSFORMSTATE_VIEW, &view);
        CMatrix v;
        std::memcpy(v.m, view.m, sizeof view.m);
        BillboardMatrix.billboard(v);
    }
    UpdateCursorRay(input.cursorX, input.cursorY);
}
} // namespace

void UpdateCameraInput(SCameraInput& input)
{
    CGameCamera& cam = GameCamera;
    // With no hero the record is applied as it stands, and the camera is not stepped.
    if (!input.hero) {
        ApplyViewTransform(GameViewRecord.eye, GameViewRecord.position);
        RefreshViewHelpers(input);
        return;
    }
    // A ride places the view from the ride record; with cameraLock the record stays as it was. The
    // camera is not stepped in either case.
    if (input.ridePosition && input.rideOffset) {
        GameViewRecord.position = *input.ridePosition + *input.rideOffset;
        GameViewRecord.eye = *input.ridePosition;
    } else if (!input.cameraLock) {
        // A fixed camera means mode 0: no turning away from walls.
        cam.followMode = CameraSettings.fixedCamera ? 0 : 2;
        if (!input.inputBlocked) {
            if (!cam.firstPerson)
                cam.MouseLook(input.rightButton && !input.leftButton);
            input.viewDrag = input.rightButton;
            if (input.rightButton && input.leftButton && input.zoomAccumulator)
                *input.zoomAccumulator += int32_t(input.mouseDX * -4.0f);
        }
        if (input.zoomAccumulator) {
            // A thousand accumulated units move the eye one unit: 120 gives 0.12.
            cam.distance += float(*input.zoomAccumulator) / 1000.0f;
            *input.zoomAccumulator = 0;
        }
        if (input.focus)
            cam.focusObject = input.focus;
        // With Update's 0.05 more, the look-at point settles 0.25 above the hero's position.
        cam.followedPoint = input.hero->position + CVector(0, 0.2f, 0);
        cam.followedHeading = input.hero->angle;
        CWorldObject *house = nullptr, *floor = nullptr;
        int32_t number = 0;
        uint8_t inside = 0;
        GetLocation(input.hero, &house, &floor, &number, &inside);
        cam.indoors = inside;
        cam.mouseDX = input.mouseDX;
        cam.mouseDY = input.mouseDY;
        cam.viewWidth = DX.screenWidth;
        cam.viewHeight = DX.screenHeight;
        cam.Update(input.frameTime);
        GameViewRecord.position = cam.lookAt;
        GameViewRecord.eye = cam.actualEye;
    }
    // The transform comes first: RefreshViewHelpers reads the device view and EyePosition it
    // writes.
    ApplyViewTransform(GameViewRecord.eye, GameViewRecord.position);
    if (CameraListener)
        CameraListener(GameViewRecord.position, GameViewRecord.eye);
    RefreshViewHelpers(input);
}

CVector UpdateOrbitCamera(CCameraView& view, int32_t gameClock)
{
    if (view.glideStartTime != 0) {
        const CVector from(view.glideFrom[0], view.glideFrom[1], view.glideFrom[2]);
        const CVector to(view.glideTo[0], view.glideTo[1], view.glideTo[2]);
        // glideStartTime 0 means no glide is running.
        const float travelled = float(gameClock - view.glideStartTime) * 0.003f;
        const CVector path = to - from;
        const float length = Length(path);
        CVector at = to;
        // Once the path is covered, or has no length, the glide ends with the target on its end.
        if (length <= 0.0f || length <= travelled) {
            view.glideStartTime = 0;
        } else {
            // s is (1 - cos(pi u)) / 2 of the share u travelled: u 0.25 gives about 0.146, u 0.5
            // gives 0.5.
            const float s = (1.0f + std::sin(kPi * travelled / length - kPi / 2)) / 2.0f;
            at = from + path * s;
        }
        view.target[0] = at.x;
        view.target[1] = at.y;
        view.target[2] = at.z;
    }
    const CVector eyePoint = ViewEye(view);
    ApplyViewTransform(eyePoint, CVector(view.target[0], view.target[1], view.target[2]));
    return eyePoint;
}
