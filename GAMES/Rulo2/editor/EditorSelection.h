#pragma once
// The editor's selection state that the 3-D view and the tool windows share:
// the snapping mode, the grid levels and the snap of moved points to the grid,
// the grid levels and the locator points of the world.

#include "GAMES/Rulo2/app/CameraViews.h"
#include "LIBS/System/CVector.h"

#include <cstdint>
#include <vector>

class CWorldObject;

constexpr float SnapDistance = 0.3f;
// Plane coordinates snap to this grid in mode 1.
constexpr float SnapGrid = 0.25f;

// The view's depth axis: z in the front view, x in the side view, y in the others.
int DepthAxis(ViewIndex view);

// The move that snaps the nearest of `points` (world coordinates) to a grid
// candidate or, nearer still, a locator point of a world node that is not
// selected; (0, 0, 0) when nothing lies within SnapDistance or snapping is off.
CVector ComputeSnapOffset(const CVector* points, int32_t count, ViewIndex view);
CVector ComputeSnapOffset(const CVector* points, int32_t count);

// The points a set of moved objects offers to snapping, where they stand now: the
// snapper locators of their models (all = false: of the selected nodes of the tree
// below `first` only); objects that have none between them offer their feet, so that
// they still snap to the grid.
std::vector<CVector> OfferedSnapPoints(CWorldObject* first, bool all);

// Follow the mouse: the placement preview (PreviewRoot's children) moves so that
// its origin lies at `cursorPoint`, then snaps as a whole.
void SnapSelection(const CVector& cursorPoint);
// Places the preview's world objects into the world, selected, with their object
// logic; the preview is empty afterwards. False when it held nothing.
bool PlaceNewObject();
