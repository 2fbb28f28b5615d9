/*
 * Mirrors the world's object hierarchy in a tree control and turns tree events into edits of the
 * world. Each tree item is mapped back to its object by looking up the item handle with
 * WorldRoot->FindById, so selection, colours, drag-and-drop, label edits and context-menu commands
 * all start from that lookup, and they do nothing when no world is loaded. Edits that change the
 * structure (drop, delete, new terrain) take the affected items out of the control, relink the
 * objects, build the items again, then recompute bounds and redraw. While the window lives its
 * tree is published in WorldTreeControl. The two globals hold results of the menu commands.
 */
#include "GAMES/Rulo2/editor/WorldTreeDlg.h"

#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/CameraViews.h"
#include "GAMES/Rulo2/app/GameClock.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/CTaskList.h"
#include "GAMES/Rulo2/behaviour/CTaskParam.h"
#include "GAMES/Rulo2/behaviour/ObjectReferences.h"
#include "GAMES/Rulo2/editor/ContextMenus.h"
#include "GAMES/Rulo2/editor/EditorCurrent.h"
#include "GAMES/Rulo2/editor/EditorDialogs.h"
#include "GAMES/Rulo2/editor/EditorGlobals.h"
#include "GAMES/Rulo2/editor/shadowmap/ShadowMapDialogs.h"
#include "GAMES/Rulo2/editor/terrain/CTerrainRules.h"
#include "GAMES/Rulo2/editor/terrain/TerrainPropertiesDlg.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/GamePasses.h"
#include "GAMES/Rulo2/world/WaitCursor.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldTreeWalk.h"
#include "GAMES/Rulo2/world/WorldWalkers.h"
#include "LIBS/System/LogPrintf.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>

using platform::ui::TreeAction;
using platform::ui::TreeCode;
using platform::ui::TreeNotify;

// Filled by the "objects using" command with each object whose task parameters name a member of
// the caret group, each object once; it keeps the last result.
std::vector<CWorldObject*> ObjectsUsingGroup;
// Set by the bounding-sphere command to the caret group's position and its angle2 radius.
SSphereMarker ViewSphereMarker;

namespace {

// Key codes the tree takes for itself (TakeKeys), so they arrive as KeyDown notifications: F2
// starts a label edit, F5 rebuilds the items.
constexpr int kWorldTreeKeyF2 = 0x71;
constexpr int kWorldTreeKeyF5 = 0x74;

// A null node counts as not a group, so callers can pass NodeOf's result without checking it.
bool IsGroup(const CWorldObject* node)
{
    return node && node->objectKind == CWorldObject::KIND_GROUP;
}

void RecomputeBounds()
{
    if (WorldRoot)
        RecomputeWorldBounds();
}

// Every object that a task parameter of the node's lists names.
void CollectTaskTargets(const CTaskList* list, std::vector<CWorldObject*>& out)
{
    // A null list, task or dependency is skipped. The linear find keeps each target once, even
    // when several parameters or nested dependency lists name it.
    if (!list)
        return;
    for (const auto& item : list->tasks) {
        if (!item)
            continue;
        for (const auto& p : item->parameters) {
            // The cast filters the parameters: kinds other than object references give null and
            // add nothing.
            const auto* ref = dynamic_cast<const CObjectRefParam*>(p.get());
            if (ref && ref->object && std::find(out.begin(), out.end(), ref->object) == out.end())
                out.push_back(ref->object);
        }
    }
    // Dependencies carry their own child lists, and those are searched the same way.
    for (const auto& d : list->dependencies)
        if (d)
            CollectTaskTargets(d->childList.get(), out);
}

} // namespace

WorldTreeDlg::WorldTreeDlg()
    : CToolWindow(IDD, "WorldTreeDlg", "World Tree", true, "ShowWorldTree", &ShowWorldTreeFlag, 150, 300)
{
    AddSizedTree(IDC_TREE, tree);
    tree.TakeKeys({kWorldTreeKeyF2, kWorldTreeKeyF5});
    // The destructor clears this pointer only while it still points at this tree.
    WorldTreeControl = &tree;
}

WorldTreeDlg::~WorldTreeDlg()
{
    // Leaves the pointer alone if another tree has been registered since.
    if (WorldTreeControl == &tree)
        WorldTreeControl = nullptr;
    // The items die with the window, so the objects drop the handles they hold.
    if (WorldRoot)
        WorldRoot->ClearTreeItems();
}

bool WorldTreeDlg::OnInitDialog()
{
    CToolWindow::OnInitDialog();
    // The Shift state at the start of a drag decides what CanDrop accepts for the rest of that
    // drag.
    tree.setBeginDragCallback([this](HTREEITEM) {
        shiftAtDragStart = EditorShiftHeld();
        return true;
    });
    tree.setCanDropCallback([this](HTREEITEM d, HTREEITEM t) { return CanDrop(d, t); });
    tree.setDropCallback([this](HTREEITEM d, HTREEITEM t) { Drop(d, t); });
    tree.ownerColours = [this](HTREEITEM item) { return ItemColours(item); };
    tree.notify = [this](const TreeNotify& n) { OnTreeNotify(n); };
    return true;
}

CWorldObject* WorldTreeDlg::NodeOf(HTREEITEM item) const
{
    if (!item || !WorldRoot)
        return nullptr;
    // The world stores each object's item handle as its id, so finding the id gives the object of
    // that row.
    return static_cast<CWorldObject*>(WorldRoot->FindById(item));
}

CWorldObject* WorldTreeDlg::CaretNode() const
{
    // The caret is the control's focused item. The multi-selection lives in the objects' selected
    // flags instead.
    return NodeOf(tree.TreeCtrl::GetSelectedItem());
}

void WorldTreeDlg::Redraw()
{
    if (WorldRoot) {
        // The first selected non-group object becomes the editor's current entry.
        CWorldObject* selected = WorldWalk::FindSelected(WorldRoot);
        if (selected && !IsGroup(selected))
            EditorSelectWorldEntry(selected, false);
    }
    tree.RedrawWindow();
}

platform::ui::TreeRowColours WorldTreeDlg::ItemColours(HTREEITEM item) const
{
    using platform::ui::GetSysColour;
    using platform::ui::SysColour;
    platform::ui::TreeRowColours c;
    const CWorldObject* node = NodeOf(item);
    // Selected objects are highlighted, in dimmer colours when the window is inactive. While
    // dragging, unselected rows keep the control's own colours so that its drop highlight shows.
    if (node && node->selected) {
        c.custom = true;
        c.text = GetSysColour(active ? SysColour::HighlightText : SysColour::WindowText);
        c.back = GetSysColour(active ? SysColour::Highlight : SysColour::InactiveBorder);
    } else if (!tree.dragging()) {
        c.custom = true;
        c.text = GetSysColour(SysColour::WindowText);
        c.back = GetSysColour(SysColour::Window);
    }
    return c;
}

void WorldTreeDlg::OnTreeNotify(const TreeNotify& n)
{
    switch (n.code) {
    case TreeCode::SelChanged:
        OnSelChanged(n);
        break;
    case TreeCode::RClick:
        OnRightClick(n);
        break;
    case TreeCode::DblClk:
        OnDoubleClick();
        break;
    case TreeCode::EndLabelEdit:
        if (!n.cancelled)
            if (CWorldObject* node = NodeOf(n.item)) {
                // The row is reset from the object's name, so the row shows whatever name SetName
                // actually kept.
                node->SetName(n.text.c_str());
                tree.SetItemText(n.item, node->GetName() ? node->GetName() : "");
            }
        break;
    case TreeCode::KeyDown:
        if (n.key == kWorldTreeKeyF2)
            EditCaretLabel();
        else if (n.key == kWorldTreeKeyF5 && WorldRoot)
            WorldRoot->InsertIntoTree(0);
        break;
    default:
        break;
    }
}

void WorldTreeDlg::OnSelChanged(const TreeNotify& n)
{
    // Only the user's changes count. The programmatic selects in OnRightClick and
    // ShowObjectsUsingGroup pass Unknown and leave the selection alone.
    if (n.action != TreeAction::ByMouse && n.action != TreeAction::ByKeyboard)
        return;
    CWorldObject* node = NodeOf(n.item);
    if (!node || !WorldRoot)
        return;
    // Without Ctrl the click replaces the selection: an object selects itself, and a group selects
    // everything below it. With Ctrl only objects toggle; a Ctrl-click on a group changes nothing
    // but the properties binding.
    if (!EditorCtrlHeld()) {
        WorldWalk::ClearSelection(WorldRoot);
        if (!IsGroup(node))
            node->selected = 1;
        else if (node->firstChild)
            WorldWalk::SelectAll(node->FirstObject());
        CWorldObject* first = WorldWalk::FindSelected(WorldRoot);
        if (first && !IsGroup(first))
            EditorSelectWorldEntry(first, false);
        tree.RedrawWindow();
    } else if (!IsGroup(node)) {
        node->selected = node->selected ? 0 : 1;
        EditorSelectWorldEntry(node, false);
        tree.RedrawWindow();
    }
    BindSelectionToObjectProperties(node);
}

void WorldTreeDlg::OnRightClick(const TreeNotify& n)
{
    uint32_t flags = 0;
    const HTREEITEM item = tree.HitTest(n.x, n.y, &flags);
    // Only a click on the item itself opens a menu, not a click on the row's blank space.
    if (!item || !(flags & platform::ui::TVHT_ONITEM))
        return;
    // The clicked item becomes the caret, because the menu commands act on CaretNode.
    tree.TreeCtrl::SelectItem(item, TreeAction::Unknown);
    CWorldObject* node = NodeOf(item);
    if (!IsGroup(node))
        return;
    contextMenu = LoadContextMenus();
    platform::ui::Menu* menu = contextMenu ? contextMenu->GetSubMenu(kContextMenu) : nullptr;
    if (!menu)
        return;
    // The root cannot be renamed or flagged; only the root offers removing invalid paths. For
    // other groups the check mark mirrors groupFlag.
    if (node == WorldRoot) {
        menu->EnableMenuItem(ID_RENAME_GROUP, false);
        menu->EnableMenuItem(ID_UPDATED, false);
    } else {
        menu->EnableMenuItem(ID_REMOVE_INVALID_PATHS, false);
        menu->CheckMenuItem(ID_UPDATED, node->groupFlag);
    }
    // A group keeps its sphere's radius in angle2.
    if (node->angle2 == 0.0f)
        menu->EnableMenuItem(ID_SHOW_BOUNDING_SPHERE, false);
    // The hit point is in client coordinates, so the tree's screen origin is added.
    platform::ui::TrackPopupMenu(*menu, tree.ScreenOriginX() + n.x, tree.ScreenOriginY() + n.y, *this);
}

void WorldTreeDlg::OnDoubleClick()
{
    CWorldObject* node = CaretNode();
    if (!node || !CurrentView)
        return;
    // Focusing needs something to show: a model or object with a reference, or a light with light
    // data.
    const bool focusable =
        ((node->objectKind == CWorldObject::KIND_MODEL || node->objectKind == CWorldObject::KIND_OBJECT) &&
         node->reference) ||
        (node->objectKind == CWorldObject::KIND_LIGHT && node->Light());
    const bool terrain = node->Terrain() != nullptr;
    if (!focusable && !terrain)
        return;
    // Objects keep their sphere's centre in position. With Shift or Ctrl the camera glides
    // there (the editor camera's step moves it), else it jumps.
    CCameraView& v = *CurrentView;
    // Terrain never glides; it always jumps and then opens its properties.
    if (!terrain && (EditorShiftHeld() || EditorCtrlHeld())) {
        std::copy(v.target, v.target + 3, v.glideFrom);
        v.glideTo[0] = node->position.x;
        v.glideTo[1] = node->position.y;
        v.glideTo[2] = node->position.z;
        // A start time of 0 means no glide.
        v.glideStartTime = std::max(GameClock.gameClock, 1);
        return;
    }
    v.glideStartTime = 0;
    v.target[0] = node->position.x;
    v.target[1] = node->position.y;
    v.target[2] = node->position.z;
    if (terrain)
        ShowTerrainProperties(node);
}

bool WorldTreeDlg::CanEditLabel(HTREEITEM item) const
{
    const CWorldObject* node = NodeOf(item);
    if (!node)
        return false;
    // The root group keeps its name; other groups and terrains can be renamed.
    return (IsGroup(node) && node != WorldRoot) || node->Terrain() != nullptr;
}

void WorldTreeDlg::EditCaretLabel()
{
    const HTREEITEM item = tree.TreeCtrl::GetSelectedItem();
    if (CanEditLabel(item))
        tree.EditLabel(item);
}

bool WorldTreeDlg::CanDrop(HTREEITEM dragged, HTREEITEM target) const
{
    // A Shift-drag drops onto an unselected non-group object; a plain drag drops only onto a
    // group.
    if (dragged == target)
        return false;
    const CWorldObject* d = NodeOf(dragged);
    const CWorldObject* t = NodeOf(target);
    // Nothing goes below itself or below what it holds.
    if (!d || !t || t->IsDescendantOf(d))
        return false;
    if (shiftAtDragStart)
        return !IsGroup(t) && !t->selected;
    return IsGroup(t);
}

void WorldTreeDlg::Drop(HTREEITEM dragged, HTREEITEM target)
{
    if (!CanDrop(dragged, target))
        return;
    CWorldObject* d = NodeOf(dragged);
    CWorldObject* t = NodeOf(target);
    // The group's subtree items are removed before its own item, and its id is zeroed so that
    // InsertOwnItem makes a fresh item under the target. The chain of its children is then rebuilt
    // under that new item.
    if (IsGroup(d)) {
        if (!d->MoveTo(t))
            return;
        if (d->firstChild)
            d->FirstObject()->RemoveFromTree();
        tree.DeleteItem(d->id);
        d->id = 0;
        d->InsertOwnItem(t->id, true);
        if (d->firstChild)
            d->FirstObject()->InsertChainIntoTree(d->id);
    } else {
        // The dragged line goes, and the world's selection with it when the line is part of it.
        if (d->selected)
            WorldWalk::GroupSelected(WorldRoot, t);
        else if (!d->MoveTo(t))
            return;
        // The items are rebuilt, and the target's branch shown.
        WorldRoot->InsertIntoTree(0);
        if (t->id)
            tree.EnsureVisible(t->id);
    }
    // Bounds and the editor's current entry are refreshed only after a drop that took place.
    RecomputeBounds();
    Redraw();
}

bool WorldTreeDlg::OnCommand(int id)
{
    // Every command acts on the caret read here, which is the right-clicked group when the command
    // comes from the menu.
    CWorldObject* node = CaretNode();
    switch (id) {
    case ID_NEW_GROUP:
        NewGroup();
        return true;
    case ID_DELETE_GROUP:
        DeleteGroup();
        return true;
    case ID_RENAME_GROUP:
        if (IsGroup(node))
            EditCaretLabel();
        return true;
    case ID_HIDE_GROUP:
    case ID_SHOW_GROUP:
        HideGroup(id == ID_HIDE_GROUP);
        return true;
    case ID_UPDATED:
        if (IsGroup(node))
            node->groupFlag = !node->groupFlag;
        return true;
    case ID_CALC_SHADOWMAPS:
        if (IsGroup(node) && node->firstChild)
            CalcGroupShadowMaps(node);
        return true;
    case ID_DELETE_SHADOWMAPS:
        // This command works on any caret node, not only on groups.
        if (node) {
            SWaitCursor wait;
            DeleteAttachedObjects(node);
        }
        return true;
    case ID_REMOVE_INVALID_PATHS:
        if (IsGroup(node) && WorldRoot) {
            SWaitCursor wait;
            // The check frees the ground maps around itself and repairs what it leaves.
            CWorldObject::CheckConnections(WorldRoot);
        }
        return true;
    case ID_RESET_OBJECT_IDS:
        if (IsGroup(node) && WorldRoot) {
            // Missing logic is made first so that it takes part in the count. Example: a highest
            // number of 41 sets the counter to 42, so the ids given next follow the existing
            // numbers.
            CreateMissingObjectLogic(WorldRoot);
            int32_t highest = 0;
            MaxObjectLogicNumber(WorldRoot, highest);
            ObjectIdCounter = uint32_t(highest) + 1;
            WorldRoot->ResolveObjectIds();
            RegisterObjectLogicNumbers(WorldRoot);
        }
        return true;
    case ID_UPDATE_BILLBOARD_COLORS:
        if (IsGroup(node) && WorldRoot) {
            SWaitCursor wait;
            // The array is the one the game's dynamic lights are sorted from: it is made again
            // from the world's lights and kept, so that a game started next still has them.
            LightNodes.clear();
            CollectLights(WorldRoot);
            ComputeLightColours(WorldRoot);
        }
        return true;
    case ID_SHOW_BOUNDING_SPHERE:
        if (IsGroup(node)) {
            ViewSphereMarker.centre[0] = node->position.x;
            ViewSphereMarker.centre[1] = node->position.y;
            ViewSphereMarker.centre[2] = node->position.z;
            ViewSphereMarker.radius = node->angle2;
        }
        return true;
    case ID_NEW_TERRAIN:
        NewTerrain();
        return true;
    case ID_SHOW_OBJECTS_USING:
        if (IsGroup(node))
            ShowObjectsUsingGroup();
        return true;
    default:
        return CToolWindow::OnCommand(id);
    }
}

void WorldTreeDlg::NewGroup()
{
    // The name is asked before the caret is checked; an empty name cancels.
    const std::string name = AskName(NameDlg::NewGroup);
    CWorldObject* group = CaretNode();
    if (name.empty() || !IsGroup(group))
        return;
    auto* added = new CWorldObject(name.c_str());
    // The new group becomes the caret's first child, and its item is made under the caret's item.
    group->InsertFirst(added);
    added->InsertOwnItem(group->id, true);
    RecomputeBounds();
}

void WorldTreeDlg::DeleteGroup()
{
    CWorldObject* group = CaretNode();
    if (!IsGroup(group) || !MessageBoxConfirm("Are you sure you want to delete this group?"))
        return;
    // Properties bound to anything inside are unbound before the objects go.
    UnbindObjectPropertiesInside(group);
    // The root itself stays: only its children are deleted, and then every item is rebuilt.
    if (group == WorldRoot) {
        {
            const CForgetTogether together;
            group->DeleteChildren();
        }
        WorldRoot->InsertIntoTree(0);
    } else {
        // Items are removed first, while the objects that hold their handles still exist.
        if (group->firstChild)
            group->FirstObject()->RemoveFromTree();
        tree.DeleteItem(group->id);
        group->id = 0;
        const CForgetTogether together;
        group->DeleteWithChildren();
    }
    RecomputeBounds();
    Redraw();
}

void WorldTreeDlg::HideGroup(bool hide)
{
    CWorldObject* group = CaretNode();
    if (!IsGroup(group) || !group->firstChild)
        return;
    if (hide) {
        // Bit 0 of flags marks a hidden group. Showing clears it on the group and on all its
        // ancestors, so a shown group never sits under a hidden one.
        group->flags |= 1;
        WorldWalk::HideSelected(group->FirstObject(), false);
    } else {
        for (CNode* p = group; p; p = p->parent)
            static_cast<CWorldObject*>(p)->flags &= uint8_t(~1u);
        WorldWalk::UnhideAll(group->FirstObject());
    }
    Redraw();
}

void WorldTreeDlg::NewTerrain()
{
    const std::string name = AskName(NameDlg::NewGroup);
    CWorldObject* caret = CaretNode();
    if (name.empty() || !IsGroup(caret))
        return;
    CWorldObject* group = nullptr;
    // A direct child of the caret with the same name (the case is ignored) is reused. If several
    // match, the last one wins.
    for (CWorldObject* c = caret->FirstObject(); c; c = c->NextObject())
        if (c->GetName() && strcasecmp(c->GetName(), name.c_str()) == 0)
            group = c;
    auto* terrainNode = new CWorldObject(name.c_str());
    // The terrain node is a generator whose reference is its rules, and the rules point back at
    // it.
    terrainNode->objectKind = CWorldObject::KIND_GENERATOR;
    auto* rules = new CTerrainRules;
    rules->owner = terrainNode;
    terrainNode->reference = rules;
    if (group) {
        // An existing group keeps its children; it is unlinked and put in front
        // once, and its items are made again, so nothing is linked or shown twice.
        if (group->firstChild)
            group->FirstObject()->RemoveFromTree();
        tree.DeleteItem(group->id);
        group->id = 0;
        group->MoveTo(caret);
    } else {
        group = new CWorldObject(name.c_str());
        caret->InsertFirst(group);
    }
    group->InsertFirst(terrainNode);
    // Bounds are recomputed once the links are final and before any item is made. The items are
    // then made in this order: the group, the children after the terrain node, the terrain node.
    RecomputeBounds();
    group->InsertOwnItem(caret->id, true);
    if (terrainNode->next)
        terrainNode->NextObject()->InsertChainIntoTree(group->id);
    terrainNode->InsertOwnItem(group->id, true);
}

void WorldTreeDlg::ShowObjectsUsingGroup()
{
    CWorldObject* group = CaretNode();
    if (!IsGroup(group) || !WorldRoot)
        return;
    ObjectsUsingGroup.clear();
    struct SReferrer
    {
        CWorldObject* node;
        std::vector<CWorldObject*> targets;
    };
    std::vector<SReferrer> referrers;
    // A single walk over the whole world gathers each object with logic and the targets of both
    // its own task list and the list it shares.
    WalkWorldTree(WorldRoot, [&](CWorldObject* n) {
        if (!n->objectLogic)
            return;
        SReferrer r{n, {}};
        CollectTaskTargets(n->objectLogic->ownTaskList.get(), r.targets);
        CollectTaskTargets(n->objectLogic->taskList, r.targets);
        if (!r.targets.empty())
            referrers.push_back(std::move(r));
    });
    // Each member of the group is then matched against every referrer. An object that refers to
    // several members is still listed once.
    WalkWorldTree(group, [&](CWorldObject* member) {
        for (const SReferrer& r : referrers)
            if (std::find(r.targets.begin(), r.targets.end(), member) != r.targets.end() &&
                std::find(ObjectsUsingGroup.begin(), ObjectsUsingGroup.end(), r.node) ==
                    ObjectsUsingGroup.end())
                ObjectsUsingGroup.push_back(r.node);
    });
    // Example: 5 listed objects, 2 of them inside the group, gives a report of 3 outside.
    int inside = 0;
    for (CWorldObject* o : ObjectsUsingGroup)
        if (o->IsDescendantOf(group))
            ++inside;
    const int listed = int(ObjectsUsingGroup.size());
    char text[256];
    std::snprintf(
        text, sizeof text,
        "%d objects referring to objects in this group\n%d objects are inside the group\n%d objects "
        "are outside this group",
        listed, inside, listed - inside);
    MessageBoxInfo(text);
    // The referrers replace the selection. Each one with an item is also made the caret in turn,
    // so the last of them ends as the caret.
    WorldWalk::ClearSelection(WorldRoot);
    for (CWorldObject* o : ObjectsUsingGroup) {
        o->selected = 1;
        if (o->id)
            tree.TreeCtrl::SelectItem(o->id, TreeAction::Unknown);
    }
    Redraw();
}
