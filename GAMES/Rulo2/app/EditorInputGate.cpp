#include "GAMES/Rulo2/app/EditorInputGate.h"

#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/CMainWindow.h"
#include "GAMES/Rulo2/app/EditorMenus.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/app/ShellGlobals.h"
#include "GAMES/Rulo2/editor/AttackPointsDlg.h"
#include "GAMES/Rulo2/editor/EditorGlobals.h"
#include "GAMES/Rulo2/editor/ToolWindows.h"
#include "GAMES/Rulo2/world/CFrameNode.h"
#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "LIBS/System/LogPrintf.h"
#include "platform/ui/Ui.h"

#include <string>
#include <vector>

namespace {

// What the drag held when it began. Pointers are only compared, never followed: a node deleted
// under the drag is found missing, not read.
struct SDragHold
{
    int32_t mode = DRAG_NONE;
    const CWorldObject* root = nullptr;
    std::vector<const CWorldObject*> selected;
    const CModelEntry* pointsOf = nullptr;
    int32_t point = -1;
    size_t pointCount = 0;
    const CRootNode* model = nullptr;
    const CFrameNode* node = nullptr;
    const CVector* place = nullptr;
};
SDragHold DragHold;

bool HoldsSelection(int32_t mode)
{
    return mode == DRAG_MOVE_SELECTION || mode == DRAG_ROTATE_SELECTION;
}

// A rubber band selects what it spans at its release, in place of the selection it began over:
// one changed meanwhile (Ctrl+A, a World Tree click) is the person's newer word.
bool WatchesSelection(int32_t mode)
{
    return HoldsSelection(mode) || mode == DRAG_RUBBER_BAND;
}

bool HoldsAttackPoint(int32_t mode)
{
    return mode == DRAG_MOVE_ATTACK_POINT || mode == DRAG_TURN_ATTACK_POINT;
}

// The drags that move or turn something of the world or of a model: a command may change what
// they hold, so it ends them first. The view's own drags (pan, orbit, zoom) and the rubber band
// go on.
bool DragEdits(int32_t mode)
{
    return HoldsSelection(mode) || HoldsAttackPoint(mode) || mode == DRAG_MOVE_MODEL_NODE ||
           mode == DRAG_MOVE_POINT;
}

std::vector<const CWorldObject*> SelectedNodes()
{
    std::vector<const CWorldObject*> selected;
    std::vector<const CWorldObject*> stack;
    if (WorldRoot)
        stack.push_back(WorldRoot);
    while (!stack.empty()) {
        const CWorldObject* n = stack.back();
        stack.pop_back();
        if (n->selected)
            selected.push_back(n);
        // Children pushed last first, so that the list comes in the tree's order.
        std::vector<const CWorldObject*> children;
        for (const CWorldObject* c = n->FirstObject(); c; c = c->NextObject())
            children.push_back(c);
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return selected;
}

const CModelEntry* AttackPointsEntry()
{
    return AttackPointDialogOpen() ? AttackPointsDialog->Model() : nullptr;
}

// Whether `node` is one of the live nodes of `model`'s tree.
bool InModel(const CNode* model, const CNode* node)
{
    std::vector<const CNode*> stack;
    if (model)
        stack.push_back(model);
    while (!stack.empty()) {
        const CNode* n = stack.back();
        stack.pop_back();
        if (n == node)
            return true;
        for (const CNode* c = n->GetFirstChild(); c; c = c->GetNext())
            stack.push_back(c);
    }
    return false;
}

bool StillHeld()
{
    const SDragHold& h = DragHold;
    if (h.mode != EditorDrag.mode)
        return true;
    if (WatchesSelection(h.mode))
        return WorldRoot == h.root && SelectedNodes() == h.selected;
    if (HoldsAttackPoint(h.mode)) {
        const CModelEntry* entry = AttackPointsEntry();
        return entry && entry == h.pointsOf && SelectedAttackPoint == h.point &&
               entry->points.size() == h.pointCount;
    }
    if (h.mode == DRAG_MOVE_MODEL_NODE) {
        const CModelEntry* entry = AttackPointsEntry();
        return entry && entry->model == h.model && DraggedModelNode() == h.node && InModel(h.model, h.node);
    }
    if (h.mode == DRAG_MOVE_POINT)
        return EditorDraggedPoint == h.place;
    return true;
}

// The window whose lists and fields have the keyboard now, if one of the editor's windows has it.
const platform::ui::Dialog* KeyboardWindow()
{
    for (const platform::ui::Dialog* d : platform::ui::Dialogs())
        if (d->IsWindowVisible() && d->HasFocus() && !d->Modal() && !d->Popup())
            return d;
    return nullptr;
}

// Whether the editor menu shows the command greyed in the view as it is now (as when its pop-up
// opens). A command of no pop-up is never greyed.
bool CommandGreyed(uint32_t id)
{
    if (!EditorMenu)
        return false;
    for (int position = 0; position < EditorMenu->GetItemCount(); ++position) {
        platform::ui::Menu* popup = EditorMenu->GetSubMenu(position);
        platform::ui::Menu::Item* item = popup ? popup->FindItem(id) : nullptr;
        if (!item)
            continue;
        OnEditorInitMenuPopup(*popup, position);
        return !item->enabled;
    }
    return false;
}

std::string CommandCaption(uint32_t id)
{
    const platform::ui::Menu::Item* item = EditorMenu ? EditorMenu->FindItem(id) : nullptr;
    if (!item)
        return std::to_string(id);
    const std::string caption = item->caption.substr(0, item->caption.find('\t'));
    return "\"" + caption + "\"";
}

void EndHeldDrag(bool bandSelects)
{
    if (MainWindow && EditorDrag.mode != DRAG_NONE)
        MainWindow->endDrag(bandSelects);
}

} // namespace

void EditorDragBegan()
{
    SDragHold h;
    h.mode = EditorDrag.mode;
    if (WatchesSelection(h.mode)) {
        h.root = WorldRoot;
        h.selected = SelectedNodes();
    } else if (HoldsAttackPoint(h.mode)) {
        h.pointsOf = AttackPointsEntry();
        h.point = SelectedAttackPoint;
        h.pointCount = h.pointsOf ? h.pointsOf->points.size() : 0;
    } else if (h.mode == DRAG_MOVE_MODEL_NODE) {
        const CModelEntry* entry = AttackPointsEntry();
        h.model = entry ? entry->model : nullptr;
        h.node = DraggedModelNode();
    } else if (h.mode == DRAG_MOVE_POINT) {
        h.place = EditorDraggedPoint;
    }
    DragHold = std::move(h);
}

bool EditorDragHolds()
{
    if (EditorDrag.mode == DRAG_NONE || StillHeld())
        return true;
    LogPrintf("The drag ended: what it held changed under it");
    // Its own node is gone or no longer the dragged one: the end touches none of it.
    if (EditorDrag.mode == DRAG_MOVE_MODEL_NODE)
        EndModelNodeDrag();
    // A band selects nothing then: the selection made meanwhile stands.
    EndHeldDrag(EditorDrag.mode != DRAG_RUBBER_BAND);
    return false;
}

EditorVerdict DecideEditorKey(int key, bool ctrl)
{
    EditorDragHolds();
    const platform::ui::Dialog* window = KeyboardWindow();
    // The World Tree's selection is the world's: Delete or Space there acts on the nodes it shows
    // selected.
    if (!window || window == WorldTreeDialog)
        return EditorVerdict::Act;
    if (key == platform::VK_SHIFT || key == platform::VK_CONTROL || key == platform::VK_MENU)
        return EditorVerdict::Act;
    const bool shortcut =
        (key >= platform::VK_F1 && key <= platform::VK_F12) || (ctrl && key >= 'A' && key <= 'Z');
    if (shortcut)
        return EditorVerdict::Act;
    LogPrintf("Key %d kept from the view: window %d \"%s\" has the keyboard", key, window->ResourceId(),
              window->Caption().c_str());
    return EditorVerdict::Refuse;
}

void EditorDragGoesOnFromHere()
{
    if (EditorDrag.mode == DRAG_NONE || !MainWindow)
        return;
    MainWindow->goOnDragFromHere();
    EditorDragBegan();
}

EditorVerdict DecideEditorCommand(uint32_t id, bool byKey)
{
    // The code that opened a modal dialog goes on with the world it held once the dialog's call
    // returns (a shadow-map run hands its maps over): a command given in between, after the
    // dialog ended, would act under it (a new world frees the one the run renders). A person's
    // menu and keys reach nothing then; a script's line, run before the loop sees the end, is
    // refused.
    if (const platform::ui::Dialog* open = platform::ui::UnreturnedModal()) {
        LogPrintf("Command %u refused: dialog %d \"%s\" has not returned yet", unsigned(id),
                  open->ResourceId(), open->Caption().c_str());
        return EditorVerdict::Refuse;
    }
    // A key stands for its menu item: what the menu greys here, the key does not do either.
    if (byKey && CommandGreyed(id)) {
        LogPrintf("Command %s refused: the menu greys it in this view", CommandCaption(id).c_str());
        return EditorVerdict::Refuse;
    }
    if (EditorDragHolds() && DragEdits(EditorDrag.mode)) {
        LogPrintf("Command %s ends the drag first, as its release would", CommandCaption(id).c_str());
        EndHeldDrag(true);
    }
    return EditorVerdict::Act;
}

EditorVerdict DecideWorldReplace(const char* what)
{
    if (const platform::ui::Dialog* open = platform::ui::UnreturnedModal()) {
        LogPrintf("%s refused: dialog %d \"%s\" has not returned yet", what, open->ResourceId(),
                  open->Caption().c_str());
        MessageBoxWarning((std::string(what) + " was refused: the dialog \"" + open->Caption() +
                           "\" is still open, and what it works on would go.\n\nEnd the dialog first.")
                              .c_str());
        return EditorVerdict::Refuse;
    }
    // The drag's nodes go with the world: it ends before, where it stands.
    EndHeldDrag(false);
    return EditorVerdict::Act;
}

void EditorWindowsLeaveForGame()
{
    if (GameModeFlag)
        return;
    // A task's parameter window edits a task of the world the game now plays: it ends unapplied.
    if (OpenElementEditor)
        OpenElementEditor->OnCancel();
    if (AttackPointsDialog && AttackPointsDialog->IsWindow())
        AttackPointsDialog->DestroyWindow();
    const std::vector<platform::ui::Dialog*> shown = platform::ui::Dialogs();
    for (platform::ui::Dialog* d : shown) {
        if (!d->IsWindowVisible() || d->Modal())
            continue;
        LogPrintf("Window %d \"%s\" hidden: the game takes the screen", d->ResourceId(),
                  d->Caption().c_str());
        d->ShowWindow(platform::SW_HIDE);
    }
}
