#pragma once
// The editor's globals: its tool windows and their switches, the current entries, the
// editing and snapping state and the lightmap renderer's settings; each is defined beside the code
// that keeps it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "LIBS/System/CVector.h"

class AttackPointsDlg;
class CMacro;
class CModelEntry;
class CObjectNode;
class CObjectState;
class CShadowMapRenderer;
class CWorldObject;
class DependencyListDlg;
class MaterialManagerDlg;
class ModelListDlg;
class ModelTreeDlg;
class ObjectPropertiesDlg;
class TaskListDlg;
class TextureListDlg;
class TextureManagerDlg;
class WorldTreeDlg;
namespace platform::ui {
class Dialog;
}

// The point the view shows as selected (-1: none); it keeps its value after the dialog closed.
extern int32_t SelectedAttackPoint;
// Set while the dialog is open (the view's attack-point mode), the second with it.
extern bool AttackPointMode, AttackPointModeView;

// The one dialog (null: never opened); it stays after closing until the next opens.
extern std::unique_ptr<AttackPointsDlg> AttackPointsDialog;

// The "Code:" names of action codes 0 to 7.
extern const char* const kActionCodeNames[8];

// The modeless dialog open now (a parameter dialog or Edit Dependency); null: none.
extern platform::ui::Dialog* OpenElementEditor;

extern CModelEntry* CurrentModel;
extern CObjectNode* CurrentObject;
extern CObjectState* CurrentState;
extern CMacro* CurrentMacro;
extern int32_t CurrentLight; // 1 spot, 2 point, 0 none
// The parameter-edit flag: while set, selections leave the Object Properties
// window bound to what it shows.
extern bool ObjectPropertiesLock;

// Point placing: while a point is set, a left click in a world view either
// consumes the one-shot skip flag or drags that point (mode 8).
extern CVector* EditorDraggedPoint;
extern bool EditorPointSkip;

// The path connection that Enter and Space edit in World Ground View; -1 none.
extern int32_t ConnectionIndex;

extern int32_t SnappingMode; // 0 none, 1 grid and locators (start), 2 grid level
extern float GridLevels[3];  // the plane positions along x, y and z

// Set while a tree drag runs: the frame loop shows the last picture with the tool
// windows but does not step the 3-D view.
extern bool EditorFramePause;

// The file types a model is loaded from.
extern const char* const kModelFileFilter;

// The field the arrow keys change: 0 action, 1 start, 2 end, 3 count, 4 position,
// 5 event list.
extern int32_t ObjectEditorField;
// The current event of the action's event list (-1: none).
extern int32_t ObjectEditorEvent;
// The game clock when the action was last chosen (the view plays it from there).
extern int32_t ObjectEditorTime;

// One pointer per window: set at start-up in editor mode, null in game mode.
extern ModelTreeDlg* ModelTreeDialog;
extern WorldTreeDlg* WorldTreeDialog;
extern ModelListDlg* ModelListDialog;
extern TextureListDlg* TextureListDialog;
extern TextureManagerDlg* TextureManagerDialog;
extern MaterialManagerDlg* MaterialManagerDialog;
extern ObjectPropertiesDlg* ObjectPropertiesDialog;
extern TaskListDlg* TaskListDialog;
extern DependencyListDlg* DependencyListDialog;

// Whether the user wants each window visible (independent of its visibility now).
// The task list's flag also makes the task and dependency lists companions of the
// object properties window.
extern bool ShowModelTreeFlag, ShowWorldTreeFlag, ShowModelListFlag, ShowTextureListFlag,
    ShowTextureManagerFlag, ShowMaterialManagerFlag, ShowObjectPropertiesFlag, ShowTaskListFlag;

// The objects that the last "Show Objects Using That Group" listed.
extern std::vector<CWorldObject*> ObjectsUsingGroup;

// The editor's ambient colour, 0..1 a channel (64, 64, 70 of 255 at start).
extern float ShadowAmbient[3];

// The renderer whose worker runs; null when none does.
extern std::atomic<CShadowMapRenderer*> RunningShadowMapRenderer;
