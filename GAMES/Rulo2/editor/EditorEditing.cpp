#include "GAMES/Rulo2/editor/EditorEditing.h"

#include <algorithm>
#include <cstdint>

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/behaviour/ObjectReferences.h"
#include "GAMES/Rulo2/editor/EditorGlobals.h"
#include "GAMES/Rulo2/editor/EditorSelection.h"
#include "GAMES/Rulo2/render/EditorHelpers.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/GamePasses.h"
#include "GAMES/Rulo2/world/SnapPoints.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldTreeWalk.h"
#include "GAMES/Rulo2/world/WorldWalkers.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

CVector* EditorDraggedPoint = nullptr;
bool EditorPointSkip = false;
int32_t ConnectionIndex = -1;

namespace {

// The editor views' projections (see CMainWindow::switchMode): a perspective of
// pi/4 with aspect 0.75, or an orthographic box 2 x zoom wide and high.
constexpr float HalfFieldTan = 0.41421356f; // tan(pi / 8)
constexpr float PerspectiveAspect = 0.75f;

struct ViewAxes
{
    CVector right, up;
};

ViewAxes AxesOf(const CCameraView& v)
{
    // The eye looks at the target from (sin yaw cos pitch, sin pitch, cos yaw cos pitch).
    ViewAxes a;
    a.right = CVector(-std::cos(v.yaw), 0.0f, std::sin(v.yaw));
    a.up = CVector(-std::sin(v.pitch) * std::sin(v.yaw), std::cos(v.pitch),
                   -std::sin(v.pitch) * std::cos(v.yaw));
    return a;
}

// Half the width and height of the view at the target's distance.
void HalfExtents(const CCameraView& v, float& halfW, float& halfH)
{
    if (v.orthographic) {
        halfW = halfH = v.zoom;
        return;
    }
    halfH = EyeDistance(v) * HalfFieldTan;
    halfW = halfH / PerspectiveAspect;
}

CWorldObject* WorldFirst()
{
    return WorldRoot;
}

} // namespace

std::vector<CVector> PositionsOf(CWorldObject* first, bool onlySelected)
{
    std::vector<CVector> points;
    std::vector<CWorldObject*> stack;
    for (CWorldObject* n = first; n; n = n->NextObject())
        stack.push_back(n);
    while (!stack.empty()) {
        CWorldObject* n = stack.back();
        stack.pop_back();
        if (n->objectKind != CWorldObject::KIND_GROUP && (!onlySelected || n->selected))
            points.push_back(FootOf(n));
        for (CWorldObject* c = n->FirstObject(); c; c = c->NextObject())
            stack.push_back(c);
    }
    return points;
}

namespace {

bool SelectionCentre(CVector& centre)
{
    if (!WorldRoot)
        return false;
    CVector sum(0, 0, 0);
    int32_t count = 0;
    WorldWalk::SumPositions(WorldRoot, sum, count, true);
    if (count == 0)
        return false;
    centre = sum * (1.0f / float(count));
    return true;
}

CVector SnapOf(const std::vector<CVector>& points)
{
    return points.empty() ? CVector(0, 0, 0) : ComputeSnapOffset(points.data(), int32_t(points.size()));
}

CWorldObject* SelectedConnectionOwner()
{
    CWorldObject* node = WorldRoot ? WorldWalk::FindSelected(WorldRoot) : nullptr;
    if (!node || node->objectKind != CWorldObject::KIND_MODEL || !node->HasGroundMap())
        return nullptr;
    return node;
}

} // namespace

CVector CursorPointInView(const CCameraView& view, float x, float y, int width, int height)
{
    CVector point(view.target[0], view.target[1], view.target[2]);
    return point + CursorOffsetInView(view, x - float(width) / 2, y - float(height) / 2, width, height);
}

namespace {

// One of the views whose depth axis is y.
bool LooksDown(const CCameraView& view)
{
    return &view >= CameraViews && &view < CameraViews + VIEW_COUNT &&
           DepthAxis(ViewIndex(&view - CameraViews)) == 1;
}

} // namespace

CVector FootOf(const CWorldObject* node)
{
    CVector foot = node->position;
    const bool shaped =
        (node->objectKind == CWorldObject::KIND_MODEL || node->objectKind == CWorldObject::KIND_OBJECT) &&
        node->reference;
    if (CRootNode* root = shaped ? const_cast<CWorldObject*>(node)->GetShapeRoot() : nullptr)
        if (root->boundsMin.y <= root->boundsMax.y)
            foot.y += root->boundsMin.y * node->scale;
    return foot;
}

CVector LevelPointInView(const CCameraView& view, float x, float y, int width, int height, float level)
{
    CVector point = CursorPointInView(view, x, y, width, height);
    if (!LooksDown(view))
        return point;
    if (view.orthographic) {
        point.y = level;
        return point;
    }
    // The cursor's ray runs from the eye through the target plane's point.
    const CVector eye = ViewEye(view);
    const CVector ray = point - eye;
    if (ray.y >= -1e-6f)
        return point;
    const float t = (level - eye.y) / ray.y;
    return t > 0 ? eye + ray * t : point;
}

CVector DragOffsetInView(const CCameraView& view, float x0, float y0, float x1, float y1, int width,
                         int height, float level)
{
    if (width <= 0 || height <= 0)
        return CVector(0, 0, 0);
    if (!LooksDown(view))
        return CursorOffsetInView(view, x1 - x0, y1 - y0, width, height);
    CVector move = LevelPointInView(view, x1, y1, width, height, level) -
                   LevelPointInView(view, x0, y0, width, height, level);
    move.y = 0;
    return move;
}

CVector CursorOffsetInView(const CCameraView& view, float dx, float dy, int width, int height)
{
    if (width <= 0 || height <= 0)
        return CVector(0, 0, 0);
    float halfW = 0, halfH = 0;
    HalfExtents(view, halfW, halfH);
    const ViewAxes axes = AxesOf(view);
    return axes.right * (dx / (float(width) / 2) * halfW) - axes.up * (dy / (float(height) / 2) * halfH);
}

// ---------------------------------------------------------------- paste buffer

bool PasteBufferEmpty()
{
    return !PasteRoot || !PasteRoot->firstChild;
}

void EmptyPasteBuffer()
{
    const CForgetTogether together;
    if (PasteRoot)
        PasteRoot->DeleteChildren();
}

namespace {

bool CopySelectionInto(std::vector<std::pair<CWorldObject*, CWorldObject*>>* copies)
{
    CVector centre;
    if (!PasteRoot || !SelectionCentre(centre))
        return false;
    EmptyPasteBuffer();
    WorldWalk::DuplicateSelected(WorldRoot, PasteRoot, false, true, copies);
    // The contents too: their places are the world's, not their container's.
    WalkWorldTree(PasteRoot->FirstObject(), [&centre](CWorldObject* n) {
        n->selected = 0;
        n->position = n->position - centre;
        return true;
    });
    return true;
}

} // namespace

bool CopySelection()
{
    return CopySelectionInto(nullptr);
}

bool CutSelection()
{
    std::vector<std::pair<CWorldObject*, CWorldObject*>> copies;
    if (!CopySelectionInto(&copies))
        return false;
    // A cut and a paste move objects: the tasks that named them name their copies in the buffer,
    // and the paste hands those on to the pasted ones. Deleted, they would lose them.
    std::unordered_map<const CWorldObject*, CWorldObject*> moved;
    for (const auto& [original, copy] : copies)
        moved.emplace(original, copy);
    MoveTaskReferences(moved);
    // What the buffer took goes: a selected container's contents with it.
    {
        const CForgetTogether together;
        WorldWalk::DeleteSelected(WorldRoot);
    }
    RecomputeWorldBounds();
    return true;
}

bool RoomForObjects(CWorldObject* first, const char* done)
{
    const size_t adding = CountObjectsTakingIds(first);
    if (adding == 0 || !WorldRoot)
        return true;
    const size_t holding = CountObjectsTakingIds(WorldRoot->FirstObject());
    if (holding + adding <= kMaxObjectId)
        return true;
    // One box for the whole batch: a box per object past the bound would be thousands.
    const std::string text = "The world holds " + std::to_string(holding) + " objects; these " +
                             std::to_string(adding) + " would take it past " + std::to_string(kMaxObjectId) +
                             ", the most a saved game keeps the state of.\n\nNothing was " + done + ".";
    MessageBoxWarning(text.c_str());
    return false;
}

CWorldObject* PasteAt(const CVector& point)
{
    if (PasteBufferEmpty() || !WorldRoot)
        return nullptr;
    if (!RoomForObjects(PasteRoot->FirstObject(), "pasted"))
        return nullptr;
    WorldWalk::ClearSelection(WorldRoot);
    CWorldObject* last = WorldRoot->FirstObject();
    while (last && last->NextObject())
        last = last->NextObject();
    std::vector<std::pair<CWorldObject*, CWorldObject*>> copies;
    WorldWalk::DuplicateSelected(PasteRoot->FirstObject(), WorldRoot, false, false, &copies);
    CWorldObject* first = last ? last->NextObject() : WorldRoot->FirstObject();
    if (!first)
        return nullptr;
    // What named the cut objects names the pasted ones; the buffer's own copies keep naming each
    // other, for the next paste.
    std::unordered_map<const CWorldObject*, CWorldObject*> moved;
    for (const auto& [buffered, pasted] : copies)
        moved.emplace(buffered, pasted);
    MoveTaskReferences(moved, PasteRoot);
    for (CWorldObject* n = first; n; n = n->NextObject())
        n->selected = 1;
    const CVector origin = PasteOrigin(point);
    WorldWalk::Move(first, origin.x, origin.y, origin.z, true);
    first->ResolveObjectIds();
    // The copies offer their locators to snapping where they stand.
    UpdateSnapPointsTree(first, true);
    RecomputeWorldBounds();
    return first;
}

CVector PasteOrigin(const CVector& point)
{
    if (PasteBufferEmpty())
        return point;
    // The buffer holds flat copies (no groups). In the views that look down they stand as a
    // placed model does: the lowest foot on the point of the level plane, snapped by their feet.
    std::vector<CVector> points = PositionsOf(PasteRoot->FirstObject(), false);
    CVector origin = point;
    if (DepthAxis(CurrentViewIndex()) == 1 && !points.empty()) {
        float lowest = points.front().y;
        for (const CVector& p : points)
            lowest = std::min(lowest, p.y);
        origin.y = point.y - lowest;
    }
    for (CVector& p : points)
        p = p + origin;
    return origin + SnapOf(points);
}

CShownPasteBuffer::CShownPasteBuffer(const CVector& point)
{
    if (PasteBufferEmpty())
        return;
    const CVector origin = PasteOrigin(point);
    std::vector<CWorldObject*> stack{PasteRoot->FirstObject()};
    while (!stack.empty()) {
        CWorldObject* n = stack.back();
        stack.pop_back();
        saved.emplace_back(n, n->position);
        if (CWorldObject* next = n->NextObject())
            stack.push_back(next);
        if (CWorldObject* child = n->FirstObject())
            stack.push_back(child);
    }
    // Lights move with the walker, so that a copied light shines where it would go.
    WorldWalk::Move(PasteRoot->FirstObject(), origin.x, origin.y, origin.z, false);
}

CShownPasteBuffer::~CShownPasteBuffer()
{
    for (auto& [node, position] : saved)
        node->position = position;
}

int32_t DeleteSelection(ViewIndex view)
{
    if (!WorldRoot)
        return 0;
    if (view == VIEW_WORLD_GROUND) {
        CWorldObject* node = WorldWalk::FindSelected(WorldRoot);
        if (!node)
            return 0;
        const size_t removed = node->RemoveAllConnections(true);
        ConnectionIndex = -1;
        return int32_t(std::min<size_t>(removed, INT32_MAX));
    }
    const int32_t count = WorldWalk::CountNodes(WorldRoot, true);
    {
        const CForgetTogether together;
        WorldWalk::DeleteSelected(WorldRoot);
    }
    RecomputeWorldBounds();
    return count;
}

// ---------------------------------------------------------------- picking

namespace {
// The pick test draws: inside a scene of its own unless one is open.
void PickInScene(CWorldObject** result, const SPickRect& rect)
{
    const bool began = DX.device->BeginScene() == D3D_OK;
    PickInRect(WorldRoot, result, rect);
    if (began)
        DX.device->EndScene();
}
} // namespace

CWorldObject* EditorPickAtCursor(int x, int y)
{
    if (!WorldRoot || !DX.device)
        return nullptr;
    // The candidates meet each other's depth only, not the shown frame's: the
    // nearest one drawn at the pixel is the hit. The next frame draws all again.
    if (DX.zBuffer)
        DX.device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    CWorldObject* hit = nullptr;
    PickInScene(&hit, SPickRect{x, y, x, y});
    return hit;
}

void SelectInRect(int x0, int y0, int x1, int y1)
{
    if (!WorldRoot || !DX.device)
        return;
    const int w = DX.screenWidth > 0 ? DX.screenWidth : 1, h = DX.screenHeight > 0 ? DX.screenHeight : 1;
    SPickRect rect{std::clamp(std::min(x0, x1), 0, w - 1), std::clamp(std::min(y0, y1), 0, h - 1),
                   std::clamp(std::max(x0, x1), 0, w - 1), std::clamp(std::max(y0, y1), 0, h - 1)};
    // A band no larger than a point selects nothing.
    if (rect.IsPoint())
        return;
    PickInScene(nullptr, rect);
}

CWorldObject* SelectAtCursor(int x, int y, bool keep)
{
    if (!WorldRoot)
        return nullptr;
    if (!keep)
        WorldWalk::ClearSelection(WorldRoot);
    CWorldObject* hit = EditorPickAtCursor(x, y);
    if (!hit)
        return nullptr;
    hit->selected = 1;
    if (hit->objectKind == CWorldObject::KIND_OBJECT && !hit->objectLogic)
        hit->ResolveObjectIds();
    return hit;
}

// ---------------------------------------------------------------- drags

bool BeginSelectionDrag()
{
    if (!WorldRoot || !WorldWalk::HasSelection(WorldRoot))
        return false;
    WorldRoot->MarkGroupsDirty(true);
    WorldWalk::StoreTransforms(WorldRoot, true);
    return true;
}

void MoveSelectionBy(const CVector& offset)
{
    if (!WorldRoot)
        return;
    WorldWalk::MoveSelectionTo(WorldRoot, offset, true);
    const CVector snap = SnapOf(OfferedSnapPoints(WorldRoot, false));
    if (snap.x != 0 || snap.y != 0 || snap.z != 0)
        WorldWalk::MoveSelectionTo(WorldRoot, offset + snap, true);
}

void TurnSelectionBy(float yaw)
{
    if (!WorldRoot)
        return;
    // The centre of the drag's start: the turn works from the stored transforms.
    CVector sum(0, 0, 0);
    int32_t count = 0;
    std::vector<CWorldObject*> stack{WorldRoot};
    while (!stack.empty()) {
        CWorldObject* n = stack.back();
        stack.pop_back();
        if (n->objectKind != CWorldObject::KIND_GROUP && n->selected) {
            sum = sum + n->Extras().savedPosition;
            ++count;
        }
        for (CWorldObject* c = n->FirstObject(); c; c = c->NextObject())
            stack.push_back(c);
    }
    if (count == 0)
        return;
    WorldWalk::RotateSelection(WorldRoot, yaw, 0.0f, sum * (1.0f / float(count)), true);
}

void EndSelectionDrag()
{
    if (WorldRoot)
        UpdateSnapPointsTree(WorldRoot, true);
    RecomputeWorldBounds();
}

void MovePointTo(const CVector& point)
{
    if (EditorDraggedPoint)
        *EditorDraggedPoint = point;
}

void SnapDraggedNode()
{
    if (!EditorDraggedPoint)
        return;
    *EditorDraggedPoint = *EditorDraggedPoint + ComputeSnapOffset(EditorDraggedPoint, 1);
}

// ---------------------------------------------------------------- keys

bool StepGridLevel(ViewIndex view, bool pageUp)
{
    int axis = 1, direction = pageUp ? 1 : 0;
    switch (view) {
    case VIEW_FRONT:
        axis = 2;
        break;
    case VIEW_SIDE:
        axis = 0;
        direction = pageUp ? 0 : 1;
        break;
    case VIEW_TOP:
        direction = pageUp ? 0 : 1;
        break;
    case VIEW_PERSPECTIVE:
    case VIEW_WORLD_GROUND:
        break;
    default:
        // The model views scan down only.
        if (pageUp)
            return false;
        direction = 0;
        break;
    }
    return CWorldObject::ScanObjectPositions(WorldFirst(), axis, GridLevels[axis], direction);
}

bool NextConnection()
{
    CWorldObject* node = SelectedConnectionOwner();
    if (!node)
        return false;
    ++ConnectionIndex;
    if (ConnectionIndex >= int32_t(node->connections.size()))
        ConnectionIndex = 0;
    return true;
}

bool StepConnectionBlock()
{
    CWorldObject* node = SelectedConnectionOwner();
    if (!node || ConnectionIndex < 0 || ConnectionIndex >= int32_t(node->connections.size()))
        return false;
    SConnection& own = node->connections[size_t(ConnectionIndex)];
    SConnection* back = nullptr;
    if (own.target)
        for (SConnection& c : own.target->connections)
            if (c.target == node)
                back = &c;
    const uint8_t a = own.flag, b = back ? back->flag : 0;
    // (0, 0) -> (1, 0) -> (0, 1) -> (0, 0)
    const bool first = !a && !b;
    own.flag = first ? 1 : 0;
    if (back)
        back->flag = (a && !b) ? 1 : 0;
    return true;
}

void ClearEditorSelection()
{
    EmptyPasteBuffer();
    if (WorldRoot)
        WorldWalk::ClearSelection(WorldRoot);
}
