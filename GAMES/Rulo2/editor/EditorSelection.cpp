#include "GAMES/Rulo2/editor/EditorSelection.h"

#include "GAMES/Rulo2/editor/EditorCurrent.h"
#include "GAMES/Rulo2/editor/EditorEditing.h"
#include "GAMES/Rulo2/editor/ToolWindows.h"

#include "GAMES/Rulo2/editor/EditorGlobals.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/GamePasses.h"
#include "GAMES/Rulo2/world/SnapPoints.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldWalkers.h"

#include <algorithm>
#include <cmath>
#include <vector>

int32_t SnappingMode = 1;
float GridLevels[3] = {0, 0, 0};

int DepthAxis(ViewIndex view)
{
    return view == VIEW_FRONT ? 2 : view == VIEW_SIDE ? 0 : 1;
}

CVector ComputeSnapOffset(const CVector* points, int32_t count, ViewIndex view)
{
    if (SnappingMode != 1 && SnappingMode != 2)
        return CVector(0, 0, 0);
    const int depth = DepthAxis(view);
    const int planeA = depth == 0 ? 1 : 0;
    const int planeB = depth == 2 ? 1 : 2;
    float best = 100000.0f;
    CVector offset(0, 0, 0);
    auto consider = [&](const CVector& candidate, const CVector& point) {
        const CVector move = candidate - point;
        const float distance = move.length();
        // A later candidate wins only when strictly nearer.
        if (distance < best) {
            best = distance;
            offset = move;
        }
    };
    for (int32_t p = 0; p < count; ++p) {
        CVector onLevel = points[p];
        onLevel[depth] = GridLevels[depth];
        if (SnappingMode == 2) {
            consider(onLevel, points[p]);
            continue;
        }
        // Truncation toward zero: -0.1 gets 0 and 0.25, not -0.25.
        const float a = std::trunc(points[p][planeA] / SnapGrid);
        const float b = std::trunc(points[p][planeB] / SnapGrid);
        for (float da : {0.0f, 1.0f})
            for (float db : {0.0f, 1.0f}) {
                CVector candidate = onLevel;
                candidate[planeA] = (a + da) * SnapGrid;
                candidate[planeB] = (b + db) * SnapGrid;
                consider(candidate, points[p]);
            }
    }
    if (SnappingMode == 1)
        FindNearestSnapDelta(points, count, best, offset);
    return best < SnapDistance ? offset : CVector(0, 0, 0);
}

CVector ComputeSnapOffset(const CVector* points, int32_t count)
{
    return ComputeSnapOffset(points, count, CurrentViewIndex());
}

std::vector<CVector> OfferedSnapPoints(CWorldObject* first, bool all)
{
    UpdateSnapPointsTree(first, !all);
    int32_t count = 0;
    CountSnapPoints(first, count, all);
    if (count == 0)
        return PositionsOf(first, !all);
    std::vector<CVector> points(static_cast<size_t>(count));
    int32_t index = 0;
    CollectSnapPoints(first, points.data(), index, all);
    points.resize(size_t(index));
    return points;
}

void SnapSelection(const CVector& cursorPoint)
{
    CWorldObject* first = PreviewRoot ? PreviewRoot->FirstObject() : nullptr;
    if (!first)
        return;
    // The preview root's own position is where its origin stands now.
    CVector move = cursorPoint - PreviewRoot->position;
    WorldWalk::Move(first, move.x, move.y, move.z, false);
    // Snapped where the objects stand, not at their centres: in the views that look down
    // the lowest of them stands on the cursor's point of the level plane. The objects inside
    // a macro's groups count, not the groups' own points (a group has no foot of its own).
    const std::vector<CVector> feet = PositionsOf(first, false);
    CVector lift(0, 0, 0);
    if (DepthAxis(CurrentViewIndex()) == 1 && !feet.empty()) {
        float lowest = feet.front().y;
        for (const CVector& p : feet)
            lowest = std::min(lowest, p.y);
        lift.y = cursorPoint.y - lowest;
    }
    // What snaps is what the preview offers: its snapper locators, else its feet.
    std::vector<CVector> points = OfferedSnapPoints(first, true);
    for (CVector& p : points)
        p.y += lift.y;
    const CVector snap = lift + ComputeSnapOffset(points.data(), int32_t(points.size()));
    WorldWalk::Move(first, snap.x, snap.y, snap.z, false);
    PreviewRoot->position = cursorPoint + snap;
}

bool PlaceNewObject()
{
    if (!PreviewRoot || !PreviewRoot->firstChild || !WorldRoot)
        return false;
    // Refused, the click is still spent on the preview, which stays.
    if (!RoomForObjects(PreviewRoot->FirstObject(), "placed"))
        return true;
    WorldWalk::ClearSelection(WorldRoot);
    std::vector<CWorldObject*> placed;
    for (CWorldObject* n = PreviewRoot->FirstObject(); n; n = n->NextObject())
        placed.push_back(n);
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
        (*it)->selected = 1;
        (*it)->MoveTo(WorldRoot);
    }
    PreviewRoot->position = CVector(0, 0, 0);
    WorldRoot->FirstObject()->ResolveObjectIds();
    // What was placed offers its locators to snapping where it stands.
    for (CWorldObject* n : placed)
        if (CWorldObject* c = n->FirstObject())
            UpdateSnapPointsTree(c, false);
    for (CWorldObject* n : placed)
        UpdateSnapPoints(n);
    RecomputeWorldBounds();
    RefillWorldTree();
    if (WorldTreeDialog && placed.front()->id)
        WorldTreeDialog->tree.EnsureVisible(placed.front()->id);
    BindSelectionToObjectProperties(WorldWalk::FindSelected(WorldRoot));
    return true;
}
