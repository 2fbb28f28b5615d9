/*
 * The attack point editor for one model entry: a dialog lists the entry's points and adds,
 * removes, copies and mirrors them, while free functions let the 3D view pick, drag, turn and draw
 * them. Opening the dialog disables the model list and tree windows and sets the mode flags; its
 * destruction restores both. SelectedAttackPoint is the shared selection, and every view-side
 * access goes through SelectedAttackPointData, which checks the mode, the open dialog and the
 * index range. A drag must start with BeginAttackPointDrag or BeginModelNodeDrag, which record the
 * start values; each later move is applied to those start values, not added to the last move.
 */
#include "GAMES/Rulo2/editor/AttackPointsDlg.h"
#include "GAMES/Rulo2/editor/ModelTreeDlg.h"

#include "GAMES/Rulo2/editor/EditorGlobals.h"
#include "GAMES/Rulo2/editor/ToolWindows.h"
#include "GAMES/Rulo2/render/Markers.h"
#include "GAMES/Rulo2/world/CFrameNode.h"
#include "GAMES/Rulo2/world/CMeshNode.h"
#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "platform/crt/Crt.h"

#include <cmath>
#include <cstdio>
#include <cstring>

using platform::ui::ControlKind;

// -1 means no point is selected; otherwise it indexes the edited model's points.
int32_t SelectedAttackPoint = -1;
bool AttackPointMode = false;
bool AttackPointModeView = false;
std::unique_ptr<AttackPointsDlg> AttackPointsDialog;

namespace {

// The place and angle of the dragged point when its drag began.
float dragStart[4] = {0, 0, 0, 0};
// Drag 6: the node and its translation when the drag began.
CFrameNode* draggedNode = nullptr;
CVector nodeStart{0, 0, 0};

// The four floats are x, y, z and the angle, in that order, as DrawAttackPointMarkers reads them.
void ReadPoint(const SModelPoint& p, float out[4])
{
    std::memcpy(out, p.words, sizeof p.words);
}

void WritePoint(SModelPoint& p, const float in[4])
{
    std::memcpy(p.words, in, sizeof p.words);
}

void EnableModelWindows(bool enable)
{
    if (ModelListDialog)
        ModelListDialog->EnableWindow(enable);
    if (ModelTreeDialog)
        ModelTreeDialog->EnableWindow(enable);
}

} // namespace

// This is a half turn about the vertical axis: for example (1, 0, 2, angle 0) becomes (-1, 0, -2,
// angle π), the point on the opposite side facing the other way.
void MirrorAttackPoint(float point[4])
{
    point[3] += kPi;
    point[0] = -point[0];
    point[2] = -point[2];
}

AttackPointsDlg::AttackPointsDlg(CModelEntry* model)
    : Dialog(IDD, "Edit AttackPoints", 230, 200), model_(model)
{
    AddControl(ControlKind::ListBox, kList, "", 8, 8, 130, 160);
    AddControl(ControlKind::Button, kAdd, "Add", 146, 8, 74, 24);
    AddControl(ControlKind::Button, kRemove, "Remove", 146, 38, 74, 24);
    AddControl(ControlKind::Button, kCopy, "Copy", 146, 68, 74, 24);
    AddControl(ControlKind::Button, kMirror, "Mirror", 146, 98, 74, 24);
}

void AttackPointsDlg::Open(platform::HWND parent)
{
    Create(parent);
    platform::RECT area{0, 0, 640, 480};
    // Without a parent, the dialog is centred in a 640 by 480 area.
    if (parent)
        parent->GetClientRect(area);
    const platform::RECT own = GetWindowRect();
    const int w = own.right - own.left, h = own.bottom - own.top;
    SetWindowPos((area.right - area.left - w) / 2, (area.bottom - area.top - h) / 2, 0, 0,
                 platform::ui::SWP_NOSIZE | platform::ui::SWP_NOZORDER);
    ShowWindow(platform::SW_SHOWNA);
    EnableModelWindows(false);
    AttackPointMode = true;
    AttackPointModeView = true;
    SelectedAttackPoint = -1;
    Refill();
}

void AttackPointsDlg::Refill()
{
    platform::ui::Control* list = GetDlgItem(kList);
    // The list is rebuilt from scratch and its highlight cleared; the labels number the points
    // from 1.
    list->list.clear();
    list->selection = -1;
    for (size_t i = 0; model_ && i < model_->points.size(); ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "AttackPoint #%d", int(i + 1));
        list->list.push_back(text);
    }
}

bool AttackPointsDlg::OnCommand(int id)
{
    if (!model_)
        return Dialog::OnCommand(id);
    auto& points = model_->points;
    const int selection = GetDlgItem(kList)->selection;
    switch (id) {
    case kList:
        // A list selection outside the points' range leaves no point selected.
        SelectedAttackPoint = selection >= 0 && selection < int(points.size()) ? selection : -1;
        return true;
    case kAdd:
        // The new point has default values and becomes the selection at once.
        points.push_back(SModelPoint{});
        SelectedAttackPoint = int32_t(points.size()) - 1;
        Refill();
        return true;
    case kRemove:
        if (SelectedAttackPoint >= 0 && SelectedAttackPoint < int32_t(points.size())) {
            points.erase(points.begin() + SelectedAttackPoint);
            // Erasing shifts the later indices down, so the selection is cleared rather than left
            // pointing at another point.
            SelectedAttackPoint = -1;
            Refill();
        }
        return true;
    case kCopy:
        // Copy works from the list's highlight, not from SelectedAttackPoint.
        if (selection >= 0 && selection < int(points.size())) {
            const SModelPoint copy = points[size_t(selection)];
            points.push_back(copy);
            SelectedAttackPoint = int32_t(points.size()) - 1;
            Refill();
        }
        return true;
    case kMirror:
        if (SelectedAttackPoint >= 0 && SelectedAttackPoint < int32_t(points.size())) {
            float p[4];
            ReadPoint(points[size_t(SelectedAttackPoint)], p);
            MirrorAttackPoint(p);
            WritePoint(points[size_t(SelectedAttackPoint)], p);
        }
        return true;
    default:
        return Dialog::OnCommand(id);
    }
}

void AttackPointsDlg::OnDestroy()
{
    // A node drag cannot outlive the dialog, because the node belongs to the model being edited.
    draggedNode = nullptr;
    EnableModelWindows(true);
    AttackPointMode = false;
    AttackPointModeView = false;
}

bool OpenAttackPointsDialog(CModelEntry* model, platform::HWND parent)
{
    // Only one editor exists at a time; a second open while one shows fails.
    if (!model || AttackPointDialogOpen())
        return false;
    AttackPointsDialog = std::make_unique<AttackPointsDlg>(model);
    AttackPointsDialog->Open(parent);
    return true;
}

bool AttackPointDialogOpen()
{
    // After ForgetModel, Model() is null, so a dialog whose model was forgotten counts as closed.
    return AttackPointsDialog && AttackPointsDialog->IsWindow() && AttackPointsDialog->Model();
}

void AttackPointsForget(const CNode* entry)
{
    if (!entry || !AttackPointsDialog || AttackPointsDialog->Model() != entry)
        return;
    // The model is forgotten before the window is destroyed, so nothing that runs during
    // destruction still reaches the entry that is going away.
    AttackPointsDialog->ForgetModel();
    if (AttackPointsDialog->IsWindow())
        AttackPointsDialog->DestroyWindow();
}

SModelPoint* SelectedAttackPointData()
{
    if (!AttackPointMode || !AttackPointDialogOpen())
        return nullptr;
    auto& points = AttackPointsDialog->Model()->points;
    if (SelectedAttackPoint < 0 || SelectedAttackPoint >= int32_t(points.size()))
        return nullptr;
    return &points[size_t(SelectedAttackPoint)];
}

bool TurnAttackPointRandomly()
{
    SModelPoint* point = SelectedAttackPointData();
    if (!point)
        return false;
    float p[4];
    ReadPoint(*point, p);
    // The angle becomes a whole number of quarter turns: for example, rand() returning 6 gives 7 %
    // 4 = 3, which is 3π/2.
    p[3] = float((crt::rand() + 1) % 4) * (kPi / 2);
    WritePoint(*point, p);
    return true;
}

bool BeginAttackPointDrag()
{
    const SModelPoint* point = SelectedAttackPointData();
    if (!point)
        return false;
    // Both MoveAttackPointBy and TurnAttackPointBy work from this recorded start.
    ReadPoint(*point, dragStart);
    return true;
}

void MoveAttackPointBy(const CVector& offset)
{
    if (SModelPoint* point = SelectedAttackPointData()) {
        // The offset counts from the drag's start: a point that started at x = 1 ends at 1.5 after
        // an offset of 0.5, however many moves came before.
        const float p[4] = {dragStart[0] + offset.x, dragStart[1] + offset.y, dragStart[2] + offset.z,
                            dragStart[3]};
        WritePoint(*point, p);
    }
}

void TurnAttackPointBy(float angle)
{
    if (SModelPoint* point = SelectedAttackPointData()) {
        float p[4];
        ReadPoint(*point, p);
        // The position is kept as it is, and only the angle is set from the start angle.
        p[3] = dragStart[3] + angle;
        WritePoint(*point, p);
    }
}

namespace {

// The vector v whose image under the linear part of `frame` is `offset` (row vectors), false when
// the frame flattens space.
bool SolveInFrame(const CMatrix& frame, const CVector& offset, CVector* v)
{
    // These nine elements form the matrix's 3×3 linear part. Cramer's rule solves v·M = offset,
    // and a determinant below 1e-12 counts as flattening space.
    const double a = frame[0], b = frame[1], c = frame[2], d = frame[4], e = frame[5], f = frame[6],
                 g = frame[8], h = frame[9], i = frame[10];
    const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    if (std::fabs(det) < 1e-12)
        return false;
    const double x = offset.x, y = offset.y, z = offset.z;
    v->x = float((x * (e * i - f * h) - y * (d * i - f * g) + z * (d * h - e * g)) / det);
    v->y = float((-x * (b * i - c * h) + y * (a * i - c * g) - z * (a * h - b * g)) / det);
    v->z = float((x * (b * f - c * e) - y * (a * f - c * d) + z * (a * e - b * d)) / det);
    return true;
}

} // namespace

bool BeginModelNodeDrag(int x, int y)
{
    draggedNode = nullptr;
    // A mesh drag starts only when no attack point is selected, so dragging a selected point never
    // moves the model as well.
    if (!AttackPointDialogOpen() || SelectedAttackPointData() || !AttackPointsDialog->Model()->model)
        return false;
    uint32_t item = 0;
    CMeshNode* mesh = nullptr;
    if (!PickMeshAt(*AttackPointsDialog->Model()->model, x, y, item, &mesh) || !mesh)
        return false;
    // The mesh's own frame or joint is what places it.
    for (CNode* n = mesh->parent; n; n = n->parent) {
        auto* node = dynamic_cast<CModelNode*>(n);
        if (!node || node->modelKind == CModelNode::KIND_ROOT)
            break;
        // The nearest frame or joint above the mesh is the node that gets moved; reaching the
        // root, or a node that is not a model node, ends the search without a drag.
        if (node->modelKind == CModelNode::KIND_FRAME || node->modelKind == CModelNode::KIND_JOINT) {
            draggedNode = static_cast<CFrameNode*>(node);
            nodeStart = draggedNode->translation;
            return true;
        }
    }
    return false;
}

void MoveModelNodeBy(const CVector& offset)
{
    if (!draggedNode || !AttackPointDialogOpen())
        return;
    // The offset is the model's, as the view draws it; the node's translation lies in its
    // parent's frame, which the frames above may turn or scale.
    CMatrix above = CMatrix::Identity, local;
    // The rest-time matrices are composed from the parent upward, through the root, which maps the
    // node's local space into model space for row vectors.
    for (CNode* n = draggedNode->parent; n; n = n->parent) {
        auto* frame = dynamic_cast<CFrameNode*>(n);
        if (!frame)
            continue;
        above.multiply(above, frame->evaluateAnimation(local, kRestTime));
        if (frame->modelKind == CModelNode::KIND_ROOT)
            break;
    }
    CVector moved = offset;
    // When the frames above flatten space, no local offset can be found, and the node stays where
    // it is.
    if (!SolveInFrame(above, offset, &moved))
        return;
    const CVector to(nodeStart.x + moved.x, nodeStart.y + moved.y, nodeStart.z + moved.z);
    // The matrix is what draws and saves an unanimated node; the translation is its rest value.
    CMatrix& m = draggedNode->localMatrix;
    // Only the matrix's translation row changes, by the difference from the old translation, which
    // must be read before it is overwritten; the rotation and scale in the matrix stay as they
    // were.
    m[12] += to.x - draggedNode->translation.x;
    m[13] += to.y - draggedNode->translation.y;
    m[14] += to.z - draggedNode->translation.z;
    draggedNode->translation = to;
}

const CFrameNode* DraggedModelNode()
{
    return draggedNode;
}

void EndModelNodeDrag()
{
    draggedNode = nullptr;
}

void DrawAttackPointMarkers()
{
    if (!AttackPointMode || !AttackPointDialogOpen())
        return;
    const auto& points = AttackPointsDialog->Model()->points;
    for (size_t i = 0; i < points.size(); ++i) {
        SAttackPoint p;
        float v[4];
        ReadPoint(points[i], v);
        p.x = v[0];
        p.y = v[1];
        p.z = v[2];
        p.angle = v[3];
        // The selected point is drawn in its own colour, and all the other points in the common
        // marker colour.
        DrawAttackPoint(p, int32_t(i) == SelectedAttackPoint ? kMarkerSelectedColour : kMarkerColour);
    }
}
