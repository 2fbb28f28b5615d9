/*
 * Fills the hook tables of the world, render and import code with the editor's functions: model
 * importers, the Ctrl query used by shape editing, the tool-window refill after a load, the forget
 * hooks and the model-view drawing.
 */
#include "GAMES/Rulo2/editor/EditorInstall.h"

#include "GAMES/Rulo2/editor/AttackPointsDlg.h"
#include "GAMES/Rulo2/editor/EditorCurrent.h"
#include "GAMES/Rulo2/editor/ModelListDlg.h"
#include "GAMES/Rulo2/editor/ModelTreeDlg.h"
#include "GAMES/Rulo2/editor/ToolWindows.h"
#include "GAMES/Rulo2/editor/import/MayaImport.h"
#include "GAMES/Rulo2/editor/import/ObjImport.h"
#include "GAMES/Rulo2/editor/import/XImport.h"
#include "GAMES/Rulo2/render/WorldFrame.h"
#include "GAMES/Rulo2/world/MeshShape.h"
#include "GAMES/Rulo2/world/ModelImport.h"
#include "GAMES/Rulo2/world/WorldFile.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"

void InstallEditor()
{
    ModelImporters.loadX = LoadXFile;
    ModelImporters.importMayaAscii = ImportMayaAscii;
    ModelImporters.importObj = ImportObj;
    ModelImporters.showEntry = ShowNewEntry;
    // A lambda rather than the pointer's value, so each call reads EditorCtrlHeld anew and a later
    // reassignment of that pointer still takes effect.
    ShapeEditCtrlDown = [] { return EditorCtrlHeld(); };
    WorldLoadHooks.refillToolWindows = RefillToolWindowsAfterLoad;
    ForgetHooks.node = EditorForgetNode;
    ForgetHooks.currentEntry = ForgetCurrentEntry;
    ForgetHooks.taskLists = EditorForgetTaskLists;
    EditorViewHooks.drawModel = DrawModelOfModelView;
    // One hook draws both, the attack-point markers first, then the selected mesh's shape.
    EditorViewHooks.drawMarkers = [] {
        DrawAttackPointMarkers();
        DrawShapeOfSelectedMesh();
    };
}
