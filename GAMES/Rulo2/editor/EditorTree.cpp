/*
 * Wraps the platform tree control for the editor's tool windows, adding a multi-selection kept as
 * a list of item handles beside the control's single caret item, its row colours, drag and drop
 * with auto-scroll, label-edit keys and tooltips. With multiSelect set, OnNotify routes clicks and
 * selection changes to Click, RightClick and SelChanged, which keep selection_ in step with the
 * caret; CaretKeepingSelection moves the caret while keepSelection stops SelChanged from resetting
 * the list. A drag starts in BeginDrag once the beginDrag callback agrees, follows mouse moves and
 * the drag timer through canDrop, and ends in OnLButtonUpMsg, which calls drop and empties the
 * list. EditorFramePause stays set for the whole drag.
 */
#include "GAMES/Rulo2/editor/EditorTree.h"

#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/editor/EditorGlobals.h"
#include "platform/win/CursorShape.h"
#include "platform/win/Window.h"

#include <algorithm>

using platform::ui::TreeAction;
using platform::ui::TreeCode;
using platform::ui::TreeNotify;

namespace {

// Bit 0x8000 of the key state is set while the key is held down.
bool PlatformCtrl()
{
    return (platform::GetKeyState(platform::VK_CONTROL) & 0x8000) != 0;
}

bool PlatformShift()
{
    return (platform::GetKeyState(platform::VK_SHIFT) & 0x8000) != 0;
}

} // namespace

// Non-const pointers: whatever is assigned later is what every caller through them reads.
bool (*EditorCtrlHeld)() = PlatformCtrl;
bool (*EditorShiftHeld)() = PlatformShift;
bool EditorFramePause = false;

CEditorTree::CEditorTree() = default;

CEditorTree::~CEditorTree()
{
    // A tree destroyed mid-drag would otherwise leave EditorFramePause set, and the frame loop
    // would stop stepping the 3-D view.
    if (dragging_)
        EditorFramePause = false;
    tipWindow_.reset();
    clearSelectionIds();
}

// The list and the anchor are dropped too, as their handles would name deleted items.
void CEditorTree::deleteAllItems(bool noRedraw)
{
    (void)noRedraw; // nothing is drawn between the deletions of a retained tree
    TreeCtrl::DeleteAllItems();
    clearSelectionIds();
    anchor_ = 0;
}

bool CEditorTree::isSelected(HTREEITEM item) const
{
    // Without multiSelect the caret item is the selection; with it only selection_ counts, so the
    // caret item can be unselected after a Ctrl-click removed it.
    if (!multiSelect)
        return item == TreeCtrl::GetSelectedItem();
    return std::find(selection_.begin(), selection_.end(), item) != selection_.end();
}

void CEditorTree::addSelectionId(HTREEITEM item)
{
    // Handles stay unique, so size() counts distinct items, which TrackDropTarget and Click rely
    // on.
    if (std::find(selection_.begin(), selection_.end(), item) == selection_.end())
        selection_.push_back(item);
}

void CEditorTree::removeSelectionId(HTREEITEM item)
{
    selection_.erase(std::remove(selection_.begin(), selection_.end(), item), selection_.end());
}

void CEditorTree::clearSelectionIds()
{
    selection_.clear();
    selection_.shrink_to_fit();
}

uint32_t CEditorTree::InsertItem(const char* text, uint32_t parent)
{
    // A null text becomes an empty label.
    return TreeCtrl::InsertItem(text ? text : "", parent);
}

void CEditorTree::SetItemImage(uint32_t item, int image, int selectedImage)
{
    TreeCtrl::SetItemImage(item, image, selectedImage);
}

void CEditorTree::Expand(uint32_t item)
{
    TreeCtrl::Expand(item, platform::ui::TVE_EXPAND);
}

void CEditorTree::EnsureVisible(uint32_t item)
{
    TreeCtrl::EnsureVisible(item);
}

void CEditorTree::DeleteAllItems()
{
    deleteAllItems(false);
}

void CEditorTree::SelectItem(uint32_t item)
{
    TreeCtrl::SelectItem(item, TreeAction::Unknown);
}

void CEditorTree::AddToSelection(uint32_t item)
{
    addSelectionId(item);
}

uint32_t CEditorTree::GetSelectedItem()
{
    return TreeCtrl::GetSelectedItem();
}

uint32_t CEditorTree::InsertItemFirst(const char* text, uint32_t parent)
{
    return TreeCtrl::InsertItem(text ? text : "", parent, platform::ui::TVI_FIRST);
}

void CEditorTree::DeleteItem(uint32_t item)
{
    // Taken out of the list first, so no stale handle remains once the item is gone.
    removeSelectionId(item);
    TreeCtrl::DeleteItem(item);
}

void CEditorTree::SetItemText(uint32_t item, const char* text)
{
    TreeCtrl::SetItemText(item, text ? text : "");
}

// Returns true for keys the tree takes during a label edit so the tool window around it does not
// act on them; outside an edit nothing is taken.
bool CEditorTree::PreTranslateKey(int virtualKey)
{
    if (!EditingItem())
        return false;
    // Enter ends the edit, Esc cancels it and Delete deletes text: none of them
    // may act on the tool window around the tree.
    if (virtualKey == platform::VK_RETURN) {
        // False keeps the edited text as the new label; true, for Esc, discards it.
        EndEditLabelNow(false);
        return true;
    }
    if (virtualKey == platform::VK_ESCAPE) {
        EndEditLabelNow(true);
        return true;
    }
    if (virtualKey == platform::VK_DELETE)
        return true; // the edit field deletes the character itself
    // Any other key is taken only with Ctrl held, keeping Ctrl shortcuts away from the window
    // during an edit.
    return EditorCtrlHeld();
}

void CEditorTree::CaretKeepingSelection(HTREEITEM item)
{
    // A SelChanged notice raised by this call is skipped in OnNotify, so selection_ keeps the
    // group; the flag is reset at once for later notices.
    keepSelection = true;
    TreeCtrl::SelectItem(item, TreeAction::Unknown);
    keepSelection = false;
}

bool CEditorTree::OnNotify(TreeNotify& n)
{
    switch (n.code) {
    case TreeCode::BeginDrag:
        BeginDrag(n.item);
        return false;
    case TreeCode::Click:
        if (multiSelect)
            Click(n);
        return false;
    case TreeCode::RClick:
        if (multiSelect)
            RightClick(n);
        return false;
    case TreeCode::SelChanged:
        if (multiSelect && !keepSelection)
            SelChanged(n);
        return false;
    case TreeCode::ItemExpanded: {
        int image = 0, selectedImage = 0;
        // Only items that show a folder image switch between the closed and open folder; other
        // icons stay.
        if (TreeCtrl::GetItemImage(n.item, image, selectedImage) &&
            (image == kClosedFolderImage || image == kOpenFolderImage)) {
            const int now = n.expanded ? kOpenFolderImage : kClosedFolderImage;
            TreeCtrl::SetItemImage(n.item, now, now);
        }
        return false;
    }
    default:
        return false;
    }
}

void CEditorTree::BeginDrag(HTREEITEM item)
{
    dragged = item;
    dropTarget_ = 0;
    // A dragged item outside the selection replaces it: selecting 0 first makes SelChanged clear
    // the list, then selecting the item adds it. An item inside it only gets the caret.
    if (isSelected(item)) {
        if (item != TreeCtrl::GetSelectedItem())
            CaretKeepingSelection(item);
    } else {
        TreeCtrl::SelectItem(0, TreeAction::Unknown);
        TreeCtrl::SelectItem(item, TreeAction::Unknown);
    }
    RedrawWindow();
    // When beginDrag is missing or refuses, the selection has already changed but no drag runs.
    if (!beginDrag || !beginDrag(item))
        return;
    // Outside this band, from 0 to the client height, OnTimer scrolls.
    dragTop = 0;
    dragBottom = ClientHeight();
    SetTimer(kDragTimer, kDragTimerMs);
    // Capture sends the moves and the button release to the tree even outside it, so
    // OnLButtonUpMsg ends the drag.
    SetCapture();
    ShowDragCursor(IDC_NO);
    dragging_ = true;
    EditorFramePause = true;
}

void CEditorTree::ShowDragCursor(int id)
{
    cursor_ = id;
    platform::SetCursorShape(id);
}

void CEditorTree::TrackDropTarget(HTREEITEM item)
{
    if (canDrop && canDrop(dragged, item)) {
        // The many-items cursor when two or more items are selected. A refused item clears
        // dropTarget_, so a release there drops nothing.
        ShowDragCursor(selection_.size() >= 2 ? IDC_DRAG_MANY : IDC_DRAG_ONE);
        dropTarget_ = item;
    } else {
        ShowDragCursor(IDC_NO);
        dropTarget_ = 0;
    }
    SelectDropTarget(dropTarget_);
}

void CEditorTree::OnMouseMoveMsg(int x, int y)
{
    uint32_t flags = 0;
    const HTREEITEM hit = HitTest(x, y, &flags);
    if (dragging_ && hit)
        TrackDropTarget(hit);
    // Tips only over an item itself; the tip window is hidden when setPosition returns true and
    // the tip callback is missing or returns false.
    if (hit && (flags & platform::ui::TVHT_ONITEM)) {
        if (!tipWindow_)
            tipWindow_ = std::make_unique<CIntelliTip>();
        if (tipWindow_->setPosition(ScreenOriginX() + x, ScreenOriginY() + y) &&
            (!tip || !tip(*tipWindow_, hit)))
            tipWindow_->hide();
    }
}

bool CEditorTree::OnLButtonUpMsg(int /*x*/, int /*y*/)
{
    // Returns false outside a drag, so the release is handled as usual.
    if (!dragging_)
        return false;
    KillTimer(kDragTimer);
    SelectDropTarget(0);
    ShowDragCursor(IDC_ARROW);
    ReleaseCapture();
    EditorFramePause = false;
    dragging_ = false;
    // The drag state is reset before drop runs, and the list is emptied after every drag, dropped
    // or not.
    if (dropTarget_ && drop)
        drop(dragged, dropTarget_);
    dropTarget_ = 0;
    clearSelectionIds();
    return true;
}

void CEditorTree::OnTimer(uint32_t id)
{
    if (id != kDragTimer || !dragging_)
        return;
    const int y = MouseY();
    HTREEITEM candidate = 0;
    // Above the band it scrolls up 4 lines and targets the first visible item; below, it scrolls
    // down and walks up to GetVisibleCount items on, stopping at the list's end.
    if (y < dragTop) {
        ScrollLines(-4);
        candidate = GetFirstVisibleItem();
    } else if (y > dragBottom) {
        ScrollLines(4);
        candidate = GetFirstVisibleItem();
        for (int i = 0; candidate && i < GetVisibleCount(); ++i)
            if (const HTREEITEM next = GetNextVisibleItem(candidate))
                candidate = next;
            else
                break;
    }
    if (candidate)
        TrackDropTarget(candidate);
}

platform::ui::TreeRowColours CEditorTree::RowColours(HTREEITEM item) const
{
    using platform::ui::GetSysColour;
    using platform::ui::SysColour;
    platform::ui::TreeRowColours c;
    // Without multiSelect the owner's callback colours rows; with it, listed rows get highlight
    // colours, or an inactive-border background when highlight is off.
    if (!multiSelect)
        return ownerColours ? ownerColours(item) : c;
    if (std::find(selection_.begin(), selection_.end(), item) != selection_.end()) {
        c.custom = true;
        c.text = GetSysColour(highlight ? SysColour::HighlightText : SysColour::WindowText);
        c.back = GetSysColour(highlight ? SysColour::Highlight : SysColour::InactiveBorder);
    } else if (!dragging_) {
        c.custom = true;
        c.text = GetSysColour(SysColour::WindowText);
        c.back = GetSysColour(SysColour::Window);
    }
    return c;
}

void CEditorTree::Click(const TreeNotify& n)
{
    uint32_t flags = 0;
    const HTREEITEM hit = HitTest(n.x, n.y, &flags);
    // Acts only on a click on the caret item itself. Example: with A and B listed and the caret on
    // B, a plain click on B leaves only B, a Ctrl-click drops B, and a click on an unlisted caret
    // item adds it.
    if (!hit || !(flags & platform::ui::TVHT_ONITEM) || hit != TreeCtrl::GetSelectedItem())
        return;
    const bool inSelection = std::find(selection_.begin(), selection_.end(), hit) != selection_.end();
    if (!inSelection)
        addSelectionId(hit);
    else if (EditorCtrlHeld())
        removeSelectionId(hit);
    else if (selection_.size() >= 2) {
        clearSelectionIds();
        addSelectionId(hit);
    }
    RedrawWindow();
}

void CEditorTree::RightClick(const TreeNotify& n)
{
    const HTREEITEM hit = HitTest(n.x, n.y);
    // Empty space clears the list; an unselected item becomes the only one through the 0-then-item
    // pair; a selected item only gets the caret.
    if (!hit) {
        clearSelectionIds();
    } else if (!isSelected(hit)) {
        TreeCtrl::SelectItem(0, TreeAction::Unknown);
        TreeCtrl::SelectItem(hit, TreeAction::Unknown);
    } else if (hit != TreeCtrl::GetSelectedItem()) {
        CaretKeepingSelection(hit);
    }
    RedrawWindow();
}

void CEditorTree::SelChanged(const TreeNotify& n)
{
    if (!n.item) {
        clearSelectionIds();
        return;
    }
    // Ctrl with a mouse or keyboard change toggles the item and leaves the anchor; any other
    // change makes the item the only one and the anchor.
    if (EditorCtrlHeld() && (n.action == TreeAction::ByMouse || n.action == TreeAction::ByKeyboard)) {
        if (std::find(selection_.begin(), selection_.end(), n.item) != selection_.end())
            removeSelectionId(n.item);
        else
            addSelectionId(n.item);
        return;
    }
    const bool many = selection_.size() >= 2;
    clearSelectionIds();
    addSelectionId(n.item);
    anchor_ = n.item;
    // Redrawn only when two or more items were listed, so their highlights are repainted.
    if (many)
        RedrawWindow();
}
