#pragma once
// The attack points of a model: the places around it from which a character works
// on the object, each {x, y, z, angle} in the model's own coordinates. The small
// modeless dialog lists, adds, removes, copies and mirrors them; the Model View
// places and turns the selected one while the dialog is open.
#include "LIBS/System/CVector.h"
#include "platform/ui/Ui.h"

#include <cstdint>
#include <memory>

class CModelEntry;
class CNode;
class CFrameNode;
struct SModelPoint;

class AttackPointsDlg : public platform::ui::Dialog
{
public:
    static constexpr int IDD = 400;
    static constexpr int kList = 1270, kAdd = 1271, kRemove = 1272, kMirror = 1273, kCopy = 1274;

    explicit AttackPointsDlg(CModelEntry* model);

    // Centred over the parent and shown without the focus; the Model List and Model
    // Tree are disabled, both flags set, no point selected, the list filled.
    void Open(platform::HWND parent);
    // "AttackPoint #%d" per point; the list keeps no selection.
    void Refill();
    // Null once the entry went.
    CModelEntry* Model() const { return model_; }
    void ForgetModel() { model_ = nullptr; }

    bool OnCommand(int id) override;
    // Enter, Esc and the close box end the dialog.
    void OnOK() override { DestroyWindow(); }
    void OnCancel() override { DestroyWindow(); }
    void OnDestroy() override;

private:
    CModelEntry* model_;
};

// "Edit AttackPoints...": the dialog for `model` unless one is open or there is no model.
bool OpenAttackPointsDialog(CModelEntry* model, platform::HWND parent);
// Whether the dialog is open now.
bool AttackPointDialogOpen();
// A model entry that is destroyed: the dialog open on its points closes (no point and
// no node of it is touched any more).
void AttackPointsForget(const CNode* entry);

// The selected point of the open dialog's model, null when there is none.
SModelPoint* SelectedAttackPointData();
// Space in attack-point mode: the selected point gets a random multiple of 90 degrees.
bool TurnAttackPointRandomly();
// Drags 9 and 10: the point's place and angle are kept at the start; false without a point.
bool BeginAttackPointDrag();
void MoveAttackPointBy(const CVector& offset);
void TurnAttackPointBy(float angle);
// Drag 6, with no point selected: the frame or joint that holds the mesh drawn at the
// view's pixel (x, y) of the open dialog's model, its translation kept at the start;
// false when no such node is there. Moves go along the model's own axes, as the
// points' do.
bool BeginModelNodeDrag(int x, int y);
void MoveModelNodeBy(const CVector& offset);
// The node drag 6 moves (null when none), for a comparison only; the drag ended, it moves none.
const CFrameNode* DraggedModelNode();
void EndModelNodeDrag();

// The open dialog's points in the editor view, the selected one highlighted.
void DrawAttackPointMarkers();

// Mirrors one point through the model's vertical axis: x and z negated, half a turn added.
void MirrorAttackPoint(float point[4]);
