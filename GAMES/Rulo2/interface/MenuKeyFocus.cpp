/*
 * Tracks which menu element keyboard focus rests on and draws a white frame around it. Reset seeds
 * the focus and remembers the pointer position. FollowPointer hands focus to the hovered element
 * and hides the frame once the pointer actually moves. KeepWithin and Move work on a
 * caller-supplied list of element indices in tab order. DrawFrame reads the focused element's
 * on-screen box from the element's own type.
 */
#include "GAMES/Rulo2/interface/MenuKeyFocus.h"

#include <algorithm>

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/interface/CMenuCheckBox.h"
#include "GAMES/Rulo2/interface/CMenuContainer.h"
#include "GAMES/Rulo2/interface/CMenuFigure.h"
#include "GAMES/Rulo2/interface/CMenuText.h"
#include "GAMES/Rulo2/interface/ScreenQuads.h"

// Storing the current cursor here keeps FollowPointer from hiding the frame until the pointer
// really moves.
void MenuKeyFocus::Reset(int32_t at, bool show)
{
    index = at;
    shown = show ? 1 : 0;
    lastPointer = MenuCursor();
}

// Any pointer movement hides the frame. A negative hovered index keeps the current focus.
void MenuKeyFocus::FollowPointer(const MenuPoint& point, int32_t hovered)
{
    if (point.x == lastPointer.x && point.y == lastPointer.y)
        return;
    lastPointer = point;
    shown = 0;
    if (hovered >= 0)
        index = hovered;
}

// A focus outside the order moves to the fallback when the order holds it, otherwise to the
// order's first entry. An empty order leaves the focus as it is.
void MenuKeyFocus::KeepWithin(const std::vector<int32_t>& order, int32_t fallback)
{
    if (order.empty() || std::find(order.begin(), order.end(), index) != order.end())
        return;
    const bool back = std::find(order.begin(), order.end(), fallback) != order.end();
    index = back ? fallback : order.front();
}

bool MenuKeyFocus::Move(const std::vector<int32_t>& order, int32_t key)
{
    if (order.empty())
        return false;
    const int32_t count = int32_t(order.size());
    // Example: order {3, 5, 9} with focus 5 gives at 1. Down moves to 9, and Up from 3 wraps to (0
    // + 3 - 1) % 3 = 2, which is 9.
    const int32_t at = int32_t(std::find(order.begin(), order.end(), index) - order.begin());
    switch (key) {
    case MENU_KEY_DOWN:
    case MENU_KEY_TAB:
    case MENU_KEY_RIGHT:
        index = order[size_t((at + 1) % count)];
        return true;
    case MENU_KEY_UP:
    case MENU_KEY_BACK_TAB:
    case MENU_KEY_LEFT:
        index = order[size_t((at + count - 1) % count)];
        return true;
    case MENU_KEY_HOME:
        index = order.front();
        return true;
    case MENU_KEY_END:
        index = order.back();
        return true;
    default:
        return false;
    }
}

// No frame is drawn while it is hidden, for an element that is hidden, unselectable or active, or
// for an element type with no box.
void MenuKeyFocus::DrawFrame(const CMenu& menu, int32_t now) const
{
    const CMenuElement* e = menu.Element(index);
    if (!shown || !e || !e->shown || !e->selectable || e->active)
        return;
    float box[4] = {0, 0, 0, 0};
    if (e->type == CMenuElement::TYPE_TEXT) {
        const auto* text = static_cast<const CMenuText*>(e);
        box[0] = text->drawnMinX, box[1] = text->drawnMinY, box[2] = text->drawnMaxX,
        box[3] = text->drawnMaxY;
    } else if (e->type == CMenuElement::TYPE_CHECKBOX) {
        const auto* check = static_cast<const CMenuCheckBox*>(e);
        box[0] = check->topLeft.x, box[1] = check->topLeft.y;
        box[2] = check->bottomRight.x, box[3] = check->bottomRight.y;
    } else if (e->type == CMenuElement::TYPE_SLIDER) {
        const auto* slider = static_cast<const CMenuContainer*>(e);
        box[0] = slider->left, box[1] = slider->top, box[2] = slider->right, box[3] = slider->bottom;
    } else if (e->type == CMenuElement::TYPE_FIGURE) {
        const auto* figure = static_cast<const CMenuFigure*>(e);
        // A figure's box comes from its model's projected extent, shifted by the figure's screen
        // point. The y offset is subtracted, not added.
        if (!figure->model || !InterfaceModelScreenBox(figure->model, figure->Transform(), box))
            return;
        const MenuPoint at = figure->ScreenPoint();
        box[0] += at.x, box[2] += at.x, box[1] -= at.y, box[3] -= at.y;
    } else {
        return;
    }
    // Boxes that are inverted on either axis are skipped.
    if (!(box[0] <= box[2] && box[1] <= box[3]))
        return;
    // Each edge is 4 pixels thick as a fraction of the screen, for example 4 / 800 = 0.005 on an
    // 800-pixel-wide screen. The max guards against a zero size.
    const float lineX = 4.0f / float(std::max(DX.screenWidth, 1)),
                lineY = 4.0f / float(std::max(DX.screenHeight, 1));
    const float left = box[0] - 0.02f, right = box[2] + 0.02f, top = box[1] - 0.025f,
                bottom = box[3] + 0.025f;
    const float colour[4] = {1.0f, 1.0f, 1.0f, 0.9f};
    // Four thin shaded boxes form the top, bottom, left and right edges.
    DrawShadedBox(left, top, colour, right, top + lineY, colour, now);
    DrawShadedBox(left, bottom - lineY, colour, right, bottom, colour, now);
    DrawShadedBox(left, top, colour, left + lineX, bottom, colour, now);
    DrawShadedBox(right - lineX, top, colour, right, bottom, colour, now);
}
