/*
 * A tree control kept wholly in memory. Items live in a map keyed by handle, and each item links
 * to its parent, its two siblings and its first and last child; the roots form their own chain
 * through firstRoot and lastRoot. Rows() flattens the expanded branches into a cached display
 * order, and RowsChanged is called after each change to structure or expansion. Hit testing,
 * scrolling and arrow keys all work on row indices from that list. Mouse, key and edit events
 * become TreeNotify records, which go to OnNotify and then to the notify callback.
 */
#include "platform/ui/Tree.h"

#include "platform/ui/UiInternal.h"

#include <algorithm>

namespace platform::ui {

namespace {

// Holds every TreeCtrl from its constructor to its destructor, for Trees(); the pointers are not
// owned.
std::vector<TreeCtrl*> liveTrees;
// One counter for every tree: a handle names one item for the whole run.
HTREEITEM lastHandle = 0;

// The pointer moves this far from the press before it counts as a drag.
constexpr int kDragDistance = 4;

} // namespace

// Fixed constants, not read from the system; a value outside the listed cases gives 0.
uint32_t GetSysColour(SysColour colour)
{
    switch (colour) {
    case SysColour::Window:
        return 0xFFFFFF;
    case SysColour::WindowText:
        return 0x000000;
    case SysColour::Highlight:
        return 0x0A246A;
    case SysColour::HighlightText:
        return 0xFFFFFF;
    case SysColour::InactiveBorder:
        return 0xD4D0C8;
    case SysColour::InfoBk:
        return 0xFFFFE1;
    }
    return 0;
}

const std::vector<TreeCtrl*>& Trees()
{
    return liveTrees;
}

TreeCtrl::TreeCtrl()
{
    liveTrees.push_back(this);
}

TreeCtrl::~TreeCtrl()
{
    // Erase-remove drops every copy of this pointer, so a tree is never left dangling in the list.
    liveTrees.erase(std::remove(liveTrees.begin(), liveTrees.end(), this), liveTrees.end());
}

HTREEITEM TreeCtrl::InsertItem(std::string text, HTREEITEM parent, HTREEITEM after)
{
    return InsertItem(std::move(text), 0, 0, parent, after);
}

// Returns 0, and inserts nothing, when the parent is neither TVI_ROOT nor a live item. With
// siblings A and B and after = A, prev is A and next is B, so the new item goes between them.
// TVI_FIRST puts it at the front. TVI_LAST, an unknown handle, or an item under another parent all
// put it at the end.
HTREEITEM TreeCtrl::InsertItem(std::string text, int image, int selectedImage, HTREEITEM parent,
                               HTREEITEM after)
{
    if (parent != TVI_ROOT && !ItemExists(parent))
        return 0;
    const HTREEITEM h = ++lastHandle;
    Item item;
    item.text = std::move(text);
    item.image = image;
    item.selectedImage = selectedImage;
    item.parent = parent;
    // These references let the same splice code update either the parent's child chain or the root
    // chain.
    HTREEITEM& first = parent ? items[parent].firstChild : firstRoot;
    HTREEITEM& last = parent ? items[parent].lastChild : lastRoot;
    HTREEITEM prev = 0;
    if (after == TVI_FIRST)
        prev = 0;
    else if (after == TVI_LAST || !ItemExists(after) || items[after].parent != parent)
        prev = last;
    else
        prev = after;
    const HTREEITEM next = prev ? items[prev].next : first;
    item.prev = prev;
    item.next = next;
    items.emplace(h, std::move(item));
    if (prev)
        items[prev].next = h;
    else
        first = h;
    if (next)
        items[next].prev = h;
    else
        last = h;
    RowsChanged();
    return h;
}

// Takes the item out of its sibling chain only; its own links and its children stay as they were.
// DeleteItem calls this before DeleteBranch so the neighbours are relinked while the entry can
// still be read.
void TreeCtrl::Unlink(HTREEITEM h)
{
    Item& it = items[h];
    HTREEITEM& first = it.parent ? items[it.parent].firstChild : firstRoot;
    HTREEITEM& last = it.parent ? items[it.parent].lastChild : lastRoot;
    if (it.prev)
        items[it.prev].next = it.next;
    else
        first = it.next;
    if (it.next)
        items[it.next].prev = it.prev;
    else
        last = it.prev;
}

void TreeCtrl::DeleteBranch(HTREEITEM h)
{
    // The next sibling is read before recursing, because the recursive call erases c.
    for (HTREEITEM c = items[h].firstChild; c;) {
        const HTREEITEM next = items[c].next;
        DeleteBranch(c);
        c = next;
    }
    // Any state that names a removed item is reset to 0 so no stale handle survives. Clearing the
    // caret here sends no SelChanged.
    if (caret == h)
        caret = 0;
    if (dropTarget == h)
        dropTarget = 0;
    if (editing == h)
        editing = 0;
    if (pressed_ == h)
        pressed_ = 0;
    items.erase(h);
}

bool TreeCtrl::DeleteItem(HTREEITEM item)
{
    if (item == TVI_ROOT)
        return DeleteAllItems();
    if (!ItemExists(item))
        return false;
    Unlink(item);
    DeleteBranch(item);
    RowsChanged();
    ClampTop();
    return true;
}

// Resets every piece of per-item state together, because every handle it refers to is now gone.
bool TreeCtrl::DeleteAllItems()
{
    items.clear();
    firstRoot = lastRoot = 0;
    caret = dropTarget = editing = pressed_ = 0;
    topRow = 0;
    RowsChanged();
    return true;
}

HTREEITEM TreeCtrl::GetParentItem(HTREEITEM item) const
{
    auto it = items.find(item);
    return it == items.end() ? 0 : it->second.parent;
}

HTREEITEM TreeCtrl::GetChildItem(HTREEITEM item) const
{
    if (item == TVI_ROOT)
        return firstRoot;
    auto it = items.find(item);
    return it == items.end() ? 0 : it->second.firstChild;
}

HTREEITEM TreeCtrl::GetNextSiblingItem(HTREEITEM item) const
{
    auto it = items.find(item);
    return it == items.end() ? 0 : it->second.next;
}

HTREEITEM TreeCtrl::GetPrevSiblingItem(HTREEITEM item) const
{
    auto it = items.find(item);
    return it == items.end() ? 0 : it->second.prev;
}

std::string TreeCtrl::GetItemText(HTREEITEM item) const
{
    auto it = items.find(item);
    return it == items.end() ? std::string() : it->second.text;
}

bool TreeCtrl::SetItemText(HTREEITEM item, std::string text)
{
    auto it = items.find(item);
    if (it == items.end())
        return false;
    it->second.text = std::move(text);
    return true;
}

bool TreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const
{
    auto it = items.find(item);
    if (it == items.end())
        return false;
    image = it->second.image;
    selectedImage = it->second.selectedImage;
    return true;
}

bool TreeCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage)
{
    auto it = items.find(item);
    if (it == items.end())
        return false;
    it->second.image = image;
    it->second.selectedImage = selectedImage;
    return true;
}

uintptr_t TreeCtrl::GetItemData(HTREEITEM item) const
{
    auto it = items.find(item);
    return it == items.end() ? 0 : it->second.data;
}

bool TreeCtrl::SetItemData(HTREEITEM item, uintptr_t data)
{
    auto it = items.find(item);
    if (it == items.end())
        return false;
    it->second.data = data;
    return true;
}

bool TreeCtrl::Expand(HTREEITEM item, int code)
{
    auto it = items.find(item);
    if (it == items.end())
        return false;
    const bool was = it->second.expanded;
    // Any code other than TVE_EXPAND or TVE_COLLAPSE toggles. When nothing changes the call
    // succeeds without notifying.
    const bool now = code == TVE_EXPAND ? true : code == TVE_COLLAPSE ? false : !was;
    if (now == was)
        return true;
    it->second.expanded = now;
    RowsChanged();
    // A collapsed branch takes the caret up to the item itself.
    if (!now && caret)
        for (HTREEITEM p = GetParentItem(caret); p; p = GetParentItem(p))
            if (p == item) {
                SelectItem(item, TreeAction::Unknown);
                break;
            }
    ClampTop();
    TreeNotify n;
    n.code = TreeCode::ItemExpanded;
    n.item = item;
    n.expanded = now;
    Notify(std::move(n));
    return true;
}

bool TreeCtrl::IsExpanded(HTREEITEM item) const
{
    auto it = items.find(item);
    return it != items.end() && it->second.expanded;
}

// Item 0 is allowed and clears the selection. Reselecting the caret returns true without a
// notification. The last mouse position travels with the notification.
bool TreeCtrl::SelectItem(HTREEITEM item, TreeAction action)
{
    if (item && !ItemExists(item))
        return false;
    if (item == caret)
        return true;
    const HTREEITEM old = caret;
    caret = item;
    TreeNotify n;
    n.code = TreeCode::SelChanged;
    n.item = item;
    n.oldItem = old;
    n.action = action;
    n.x = mouseX;
    n.y = mouseY;
    Notify(std::move(n));
    return true;
}

// Only records the handle: no notification and no row change.
bool TreeCtrl::SelectDropTarget(HTREEITEM item)
{
    if (item && !ItemExists(item))
        return false;
    dropTarget = item;
    return true;
}

bool TreeCtrl::EnsureVisible(HTREEITEM item)
{
    if (!ItemExists(item))
        return false;
    // Collapsed ancestors are opened directly, so no ItemExpanded notification is sent for them.
    for (HTREEITEM p = GetParentItem(item); p; p = GetParentItem(p))
        if (!items[p].expanded) {
            items[p].expanded = true;
            RowsChanged();
        }
    // Scrolls as little as possible. With topRow 10, 5 visible rows and the item at row 17, topRow
    // becomes 13, making row 17 the last one shown.
    const int row = RowOf(item);
    if (row < topRow)
        SetTopRow(row);
    else if (row >= topRow + std::max(GetVisibleCount(), 1))
        SetTopRow(row - std::max(GetVisibleCount(), 1) + 1);
    return true;
}

const std::vector<HTREEITEM>& TreeCtrl::Rows() const
{
    if (rowsValid)
        return rows_;
    rows_.clear();
    // Depth first without recursion: a deep tree must not exhaust the stack.
    std::vector<HTREEITEM> stack;
    if (firstRoot)
        stack.push_back(firstRoot);
    // The next sibling is pushed before the first child, so a branch comes out before its later
    // siblings. With root A expanded over A1 and A2, then root B, the stack runs [A], then [B,
    // A1], then [B, A2], then [B], giving rows A, A1, A2, B.
    while (!stack.empty()) {
        const HTREEITEM h = stack.back();
        stack.pop_back();
        const Item& it = items.at(h);
        rows_.push_back(h);
        if (it.next)
            stack.push_back(it.next);
        if (it.expanded && it.firstChild)
            stack.push_back(it.firstChild);
    }
    rowsValid = true;
    return rows_;
}

// A linear search over the rows. It gives -1 for an item hidden in a collapsed branch or for an
// unknown handle.
int TreeCtrl::RowOf(HTREEITEM item) const
{
    const auto& rows = Rows();
    auto it = std::find(rows.begin(), rows.end(), item);
    return it == rows.end() ? -1 : int(it - rows.begin());
}

int TreeCtrl::Depth(HTREEITEM item) const
{
    int depth = 0;
    for (HTREEITEM p = GetParentItem(item); p; p = GetParentItem(p))
        ++depth;
    return depth;
}

// With 12 rows and 5 visible, maxTop is 7. The visible count is taken as at least 1, so an empty
// client area still lets the last row sit at the top.
void TreeCtrl::ClampTop()
{
    const int rows = int(Rows().size());
    const int maxTop = std::max(0, rows - std::max(GetVisibleCount(), 1));
    topRow = std::clamp(topRow, 0, maxTop);
}

void TreeCtrl::SetTopRow(int row)
{
    topRow = row;
    ClampTop();
}

void TreeCtrl::ScrollLines(int lines)
{
    SetTopRow(topRow + lines);
}

HTREEITEM TreeCtrl::GetFirstVisibleItem() const
{
    const auto& rows = Rows();
    return topRow < int(rows.size()) ? rows[size_t(topRow)] : 0;
}

HTREEITEM TreeCtrl::GetNextVisibleItem(HTREEITEM item) const
{
    const int row = RowOf(item);
    const auto& rows = Rows();
    return row >= 0 && row + 1 < int(rows.size()) ? rows[size_t(row + 1)] : 0;
}

HTREEITEM TreeCtrl::GetPrevVisibleItem(HTREEITEM item) const
{
    const int row = RowOf(item);
    return row > 0 ? Rows()[size_t(row - 1)] : 0;
}

void TreeCtrl::SetClientSize(int width, int height)
{
    clientWidth = std::max(width, 0);
    clientHeight = std::max(height, 0);
    ClampTop();
}

int TreeCtrl::LabelWidth(HTREEITEM item) const
{
    // The 4 pixels pad the text so a click just past its end still lands on the label.
    return TextExtent(GetItemText(item)).cx + 4;
}

// Across a row, the layout is an indent of depth times kIndent, then one kIndent for the button,
// then the image if an image list is set, then the label. The row is topRow + y / kRowHeight. A
// point outside the client area, or below the last row, gives 0 and TVHT_NOWHERE.
HTREEITEM TreeCtrl::HitTest(int x, int y, uint32_t* flags) const
{
    uint32_t f = TVHT_NOWHERE;
    HTREEITEM hit = 0;
    const auto& rows = Rows();
    if (y >= 0 && x >= 0 && x < clientWidth && y < clientHeight) {
        const int row = topRow + y / kRowHeight;
        if (row < int(rows.size())) {
            hit = rows[size_t(row)];
            const int indent = Depth(hit) * kIndent;
            const int icon = indent + kIndent;
            const int label = icon + (images ? kImageSize : 0);
            if (x < indent)
                f = TVHT_ONITEMINDENT;
            else if (x < icon)
                f = ItemHasChildren(hit) ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
            else if (x < label)
                f = TVHT_ONITEMICON;
            else if (x < label + LabelWidth(hit))
                f = TVHT_ONITEMLABEL;
            else
                f = TVHT_ONITEMRIGHT;
        }
    }
    if (flags)
        *flags = f;
    return hit;
}

// Starts an edit on a copy of the item's text in editText. No notification is sent at the start.
bool TreeCtrl::EditLabel(HTREEITEM item)
{
    if (!ItemExists(item))
        return false;
    editing = item;
    editText = GetItemText(item);
    return true;
}

void TreeCtrl::EndEditLabelNow(bool cancel)
{
    if (!editing)
        return;
    TreeNotify n;
    n.code = TreeCode::EndLabelEdit;
    n.item = editing;
    n.cancelled = cancel;
    n.text = cancel ? std::string() : editText;
    // Editing is cleared before notifying, so the handler sees the edit as over and can start
    // another. A cancelled edit carries empty text.
    editing = 0;
    editText.clear();
    Notify(std::move(n));
}

void TreeCtrl::MouseDown(int button, int x, int y)
{
    // Only the left (0) and right (1) buttons are tracked. A press commits any label edit in
    // progress.
    if (button < 0 || button > 1)
        return;
    mouseX = x;
    mouseY = y;
    if (editing)
        EndEditLabelNow(false);
    uint32_t flags = 0;
    const HTREEITEM hit = HitTest(x, y, &flags);
    held[button] = true;
    if (button == 0 && hit && (flags & TVHT_ONITEMBUTTON)) {
        // The plus/minus box opens or closes the branch at once, without a click.
        held[0] = false;
        Expand(hit, TVE_TOGGLE);
        return;
    }
    pressed_ = hit;
    pressX = x;
    pressY = y;
    dragStarted = false;
}

void TreeCtrl::MouseMove(int x, int y)
{
    mouseX = x;
    mouseY = y;
    // BeginDrag fires once per press, after a move of more than kDragDistance on either axis, and
    // reports the press point rather than the current one.
    if (held[0] && pressed_ && !dragStarted &&
        (std::abs(x - pressX) > kDragDistance || std::abs(y - pressY) > kDragDistance)) {
        dragStarted = true;
        TreeNotify n;
        n.code = TreeCode::BeginDrag;
        n.item = pressed_;
        n.x = pressX;
        n.y = pressY;
        Notify(std::move(n));
    }
    OnMouseMoveMsg(x, y);
}

void TreeCtrl::MouseUp(int button, int x, int y)
{
    if (button < 0 || button > 1)
        return;
    mouseX = x;
    mouseY = y;
    const bool wasHeld = held[button];
    held[button] = false;
    // When OnLButtonUpMsg takes the release, no click is reported and the press is forgotten.
    if (button == 0 && OnLButtonUpMsg(x, y)) {
        pressed_ = 0;
        return;
    }
    if (!wasHeld)
        return;
    const bool dragged = button == 0 && dragStarted;
    dragStarted = false;
    const HTREEITEM pressed = pressed_;
    pressed_ = 0;
    // A drag ends without a click.
    if (dragged)
        return;
    TreeNotify n;
    n.code = button == 0 ? TreeCode::Click : TreeCode::RClick;
    n.x = x;
    n.y = y;
    uint32_t flags = 0;
    n.item = HitTest(x, y, &flags);
    Notify(n);
    // The system's control moves the caret after the click notification, so a
    // click handler sees the caret as it was.
    if (button == 0 && pressed && pressed == n.item && (flags & TVHT_ONITEM) && ItemExists(pressed))
        SelectItem(pressed, TreeAction::ByMouse);
}

// Imitates a right click at the selected item's label. With no selection it clicks half a row
// below the last visible row.
void TreeCtrl::ContextMenuKey()
{
    const HTREEITEM item = GetSelectedItem();
    int x = kIndent, y = 0;
    if (item && ItemExists(item) && EnsureVisible(item) && RowOf(item) >= 0) {
        y = (RowOf(item) - TopRow()) * kRowHeight + kRowHeight / 2;
        x = (Depth(item) + 1) * kIndent + (ImageList() ? kImageSize : 0) + 2;
    } else {
        int rows = 0;
        for (HTREEITEM h = GetRootItem(); h; h = GetNextVisibleItem(h))
            ++rows;
        y = (rows - TopRow()) * kRowHeight + kRowHeight / 2;
    }
    MouseDown(1, x, y);
    MouseUp(1, x, y);
}

void TreeCtrl::DoubleClick(int x, int y)
{
    mouseX = x;
    mouseY = y;
    uint32_t flags = 0;
    TreeNotify n;
    n.code = TreeCode::DblClk;
    n.item = HitTest(x, y, &flags);
    n.x = x;
    n.y = y;
    Notify(n);
    // The DblClk notification goes out before an item with children is toggled.
    if (n.item && (flags & TVHT_ONITEM) && ItemHasChildren(n.item))
        Expand(n.item, TVE_TOGGLE);
}

bool TreeCtrl::TakesKey(int virtualKey) const
{
    // While a label is being edited every key belongs to the control. Otherwise only the arrows
    // and any keys in takenKeys do.
    if (editing)
        return true;
    switch (virtualKey) {
    case VK_UP:
    case VK_DOWN:
    case VK_LEFT:
    case VK_RIGHT:
        return true;
    default:
        return std::find(takenKeys.begin(), takenKeys.end(), virtualKey) != takenKeys.end();
    }
}

bool TreeCtrl::KeyDown(int virtualKey)
{
    if (editing)
        return false;
    TreeNotify n;
    n.code = TreeCode::KeyDown;
    n.key = virtualKey;
    // The KeyDown notification is sent for every key, before the row list is read and before any
    // move.
    Notify(n);
    const auto& rows = Rows();
    // With no caret the row is -1, so Up lands on the first row, because row > 0 fails. Down also
    // lands on the first row, because row + 1 is 0. Up on the first row and Down on the last row
    // both stay put.
    const int row = caret ? RowOf(caret) : -1;
    HTREEITEM to = 0;
    switch (virtualKey) {
    case VK_UP:
        to = row > 0 ? rows[size_t(row - 1)] : (rows.empty() ? 0 : rows.front());
        break;
    case VK_DOWN:
        to = row + 1 < int(rows.size()) ? rows[size_t(row + 1)] : (rows.empty() ? 0 : rows.back());
        break;
    case VK_LEFT:
        // Left first collapses an open caret and only otherwise moves to the parent. Right first
        // expands a closed caret that has children, and otherwise moves to the first child.
        if (caret && IsExpanded(caret))
            return Expand(caret, TVE_COLLAPSE);
        to = caret ? GetParentItem(caret) : 0;
        break;
    case VK_RIGHT:
        if (caret && ItemHasChildren(caret) && !IsExpanded(caret))
            return Expand(caret, TVE_EXPAND);
        to = caret ? GetChildItem(caret) : 0;
        break;
    default:
        return false;
    }
    if (to) {
        SelectItem(to, TreeAction::ByKeyboard);
        EnsureVisible(to);
    }
    return true;
}

void TreeCtrl::SetTimer(uint32_t id, uint32_t elapseMs)
{
    // Timers are kept in this control's own list through the helpers that Dialog uses.
    SetTimerIn(timers, id, elapseMs);
}

void TreeCtrl::KillTimer(uint32_t id)
{
    KillTimerIn(timers, id);
}

bool TreeCtrl::HasTimer(uint32_t id) const
{
    return std::any_of(timers.begin(), timers.end(), [id](const Dialog::Timer& t) { return t.id == id; });
}

void TreeCtrl::Notify(TreeNotify n)
{
    // If OnNotify returns true it has consumed the event, and the notify callback is not called.
    if (OnNotify(n))
        return;
    if (notify)
        notify(n);
}

} // namespace platform::ui
