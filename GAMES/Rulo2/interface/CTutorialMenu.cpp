/*
 * Runs the tutorial frame as a CMenu. Build creates its quads and two zoom bars and keeps their
 * element indices; after that, Render is called every frame. Each Render first moves a frame that
 * is being dragged and lays out the quads for the small or maximised mode. It then publishes the
 * cutout and frame rects in pixels, handles the mouse, renders the menu, and finally sizes and
 * moves the browser host over the page area. The flags that HandleInput sets for dragging, panning
 * and maximising are read by PlaceElements and PlacePage. FitScale caches its result for each
 * frame size and page load.
 */
#include "GAMES/Rulo2/interface/CTutorialMenu.h"

#include <algorithm>
#include <cmath>

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/app/CGameSoundManager.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/editor/WebBrowserDlg.h"
#include "GAMES/Rulo2/interface/CMenuContainer.h"
#include "GAMES/Rulo2/interface/CMenuQuad.h"
#include "GAMES/Rulo2/render/GameResources.h"
#include "GAMES/Rulo2/render/ViewRects.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "LIBS/System/ConstInit.h"

VAREK_CONSTINIT CTutorialMenu TutorialMenu;

namespace {

// Pictures of the three buttons: close and maximise.
constexpr uint16_t kCloseImage = 585, kResizeImage = 592;
constexpr int32_t kTutorialFadeMs = 300;
constexpr float kTutorialButtonSize = 0.08f;
constexpr float kBorder = 0.01f;

CMenuQuad* Quad(CMenu& menu, int32_t index)
{
    return static_cast<CMenuQuad*>(menu.Element(index));
}

int32_t AddQuad(CMenu& menu, CTexture* texture, bool selectable)
{
    auto* quad = new CMenuQuad(&menu);
    quad->key.texture = texture;
    quad->selectable = selectable ? 1 : 0;
    const int32_t index = menu.AddElement(quad, 0);
    // The creating reference is released after AddElement; the caller keeps only the returned
    // index.
    quad->Release();
    return index;
}

SViewRect ToPixels(float left, float top, float right, float bottom)
{
    const float w = float(DX.screenWidth), h = float(DX.screenHeight);
    // Maps -1..1 screen units to rounded pixels: on an 800-pixel width, -0.95 gives 20 and 0 gives
    // 400.
    return SViewRect{int32_t(std::lround((left + 1) * w / 2)), int32_t(std::lround((top + 1) * h / 2)),
                     int32_t(std::lround((right + 1) * w / 2)), int32_t(std::lround((bottom + 1) * h / 2))};
}

} // namespace

void CTutorialMenu::Build(int32_t now)
{
    RemoveAllElements();
    time = now;
    buildTime = now;
    // Creation order is hover order. UpdateHover keeps the last hit, so the buttons win over the
    // title bar, and both win over the page panels.
    panels[0] = AddQuad(*this, nullptr, true);
    panels[1] = AddQuad(*this, nullptr, true);
    for (int32_t& side : frameElements)
        side = AddQuad(*this, nullptr, false);
    titleBar = AddQuad(*this, nullptr, true);
    closeSmall = AddQuad(*this, GameResourceTexture(kCloseImage), true);
    closeMax = AddQuad(*this, GameResourceTexture(kCloseImage), true);
    resize = AddQuad(*this, GameResourceTexture(kResizeImage), true);
    scrolls[0] =
        AddContainer({frameLeft, frameBottom}, {frameRight, frameBottom + 0.04f}, 0.0f, 1.0f, 100, 0, 0);
    scrolls[1] = AddContainer({maxLeft, maxBottom}, {maxRight, maxBottom + 0.04f}, 0.0f, 1.0f, 100, 0, 0);
    elementCount = ElementCount();
    for (int32_t i : {closeSmall, closeMax, resize, scrolls[0], scrolls[1]})
        if (CMenuElement* e = Element(i))
            e->PlayTrack("default");
    // The zoom bars take the mouse: their knob is dragged and their bar clicked.
    for (int32_t i : scrolls)
        if (CMenuElement* e = Element(i))
            e->selectable = 1;
    closeChosen = cancelChosen = 0;
    panning = draggingFrame = 0;
    panStart = 0.0f; // the page opens at its top
    introRunning = 1;
    started = 1;
}

void CTutorialMenu::PlaceElements(bool max)
{
    // Everything fades in together over the panel's fade time.
    const float fade =
        introRunning ? std::clamp(float(time - buildTime) / float(kTutorialFadeMs), 0.0f, 1.0f) : 1.0f;
    const float left = max ? maxLeft : frameLeft, top = max ? maxTop : frameTop;
    const float right = max ? maxRight : frameRight, bottom = max ? maxBottom : frameBottom;
    const int32_t shownPanel = max ? panels[1] : panels[0];
    // Both panels are placed every frame but only the current mode's one is shown, so switching
    // modes needs no rebuild.
    for (int k = 0; k < 2; ++k)
        if (CMenuQuad* p = Quad(*this, panels[k])) {
            p->SetState(panels[k] == shownPanel);
            p->SetGeometry({left, top}, {right, bottom}, {0.1f, 0.1f, 0.1f, 0.5f * fade});
            // Vertices 2 and 3 get a lighter, bluer and more opaque colour than the dark base,
            // which shades the panel across.
            for (int v : {2, 3}) {
                MenuVertex corner = p->key.vertices[v];
                corner.r = corner.g = 0.3f;
                corner.b = 0.4f;
                corner.a = 0.6f * fade;
                p->SetVertex(v, corner);
            }
        }
    const CMenuQuad::Colour rim{0.7f, 0.72f, 0.78f, fade};
    // The sides are top, bottom, left and right. They reach 0.1 above the page area to enclose the
    // title bar and buttons, and kBorder is the rim's width.
    const CMenuQuad::Corner sides[4][2] = {
        {{left - kBorder, top - 0.1f}, {right + kBorder, top - 0.1f + kBorder}},
        {{left - kBorder, bottom}, {right + kBorder, bottom + kBorder}},
        {{left - kBorder, top - 0.1f}, {left, bottom}},
        {{right, top - 0.1f}, {right + kBorder, bottom}}};
    for (int k = 0; k < 4; ++k)
        if (CMenuQuad* q = Quad(*this, frameElements[k]))
            q->SetGeometry(sides[k][0], sides[k][1], rim);
    if (CMenuQuad* bar = Quad(*this, titleBar)) {
        bar->SetState(!max);
        bar->SetGeometry({left + 0.02f, top - 0.07f}, {right - 0.02f, top - 0.03f},
                         {0.3f, 0.3f, 0.4f, 0.9f * fade});
    }
    auto button = [&](int32_t index, float x, float y, bool show) {
        if (CMenuQuad* b = Quad(*this, index)) {
            b->SetState(show);
            const float half = kTutorialButtonSize / 2;
            b->SetGeometry({x - half, y - half}, {x + half, y + half}, {1, 1, 1, fade});
        }
    };
    button(closeSmall, right - 0.04f, top - 0.05f, !max);
    button(closeMax, right - 0.04f, top - 0.05f, max);
    button(resize, left + 0.04f, top - 0.05f, pageMode != 1);
    for (int k = 0; k < 2; ++k)
        if (auto* s = static_cast<CMenuContainer*>(Element(scrolls[k]))) {
            // Zoom bar 0 belongs to the small frame and bar 1 to the maximised one. In page mode 1
            // neither bar shows.
            const bool mine = (k == 1) == max;
            s->SetState(mine && pageMode != 1);
            // The small bar follows the frame as it is dragged, sitting 0.005 below its page area.
            if (!max && k == 0)
                s->SetRect({frameLeft, frameBottom + 0.005f}, {frameRight, frameBottom + 0.045f});
        }
}

void CTutorialMenu::PlacePage(bool max)
{
    float v = 0.444f;
    if (pageMode != 1)
        if (auto* s = static_cast<CMenuContainer*>(Element(scrolls[max ? 1 : 0])))
            v = s->value;
    // The bar's 0..1 maps to zoom 200..912. At 0 the scale is exactly FitScale; at 0.5 (zoom 556)
    // it is 2.78 times that.
    const int32_t zoom = int32_t(712.0f * v + 200.0f);
    pageZoom[0] = pageZoom[1] = zoom;
    const SViewRect area = max ? ToPixels(maxLeft, maxTop, maxRight, maxBottom)
                               : ToPixels(frameLeft, frameTop, frameRight, frameBottom);
    const int32_t areaWidth = area.right - area.left, areaHeight = area.bottom - area.top;
    CWebBrowser2* control = BrowserDialog ? BrowserDialog->Browser() : nullptr;
    int32_t pageWidth = zoom, pageHeight = zoom;
    float scale = 1.0f;
    if (pageMode == 1) {
        pageOffset[0] = -0.523926f;
        pageOffset[1] = 3.307922f;
    } else {
        // The pages are text: each is laid out at the frame's width, so that its lines fit the
        // frame, and the bar enlarges it from its natural size (at the bar's start) on; what
        // does not fit the frame's height is panned to with the mouse.
        scale = FitScale(control, areaWidth, areaHeight) * float(zoom) / 200.0f;
        // Rounded as the page view rounds its own size, so that it lays the page out once.
        const int32_t layoutWidth = std::max(1, int32_t(float(areaWidth) / scale + 0.5f));
        const int32_t contentHeight = control ? control->page.ContentHeight(layoutWidth) : 0;
        pageWidth = areaWidth;
        // Content shorter than the area still fills it, which makes both clamp limits 0 and stops
        // any panning.
        pageHeight = std::max(areaHeight, int32_t(std::ceil(float(contentHeight) * scale)));
        float pan = panStart;
        // The drag distance in menu units becomes pixels: on a 600-pixel-high screen, a move of
        // 0.1 pans 30 pixels.
        if (panning)
            pan += (mouse.y - grab.y) * float(DX.screenHeight) / 2.0f;
        pageOffset[0] = 0.0f;
        // The offset runs from 0, with the page top at the area top, down to area height minus
        // page height, with the page bottom at the area bottom.
        pageOffset[1] = std::clamp(pan, float(areaHeight - pageHeight), 0.0f);
    }
    if (!BrowserDialog)
        return;
    // The main window's client area is the screen the page is drawn on.
    BrowserDialog->SetWindowPos(area.left, area.top, areaWidth, areaHeight);
    if (control) {
        control->page.SetZoom(scale);
        // The control moves inside the host window, so a negative y brings lower parts of the page
        // into view.
        control->SetWindowPos(int32_t(pageOffset[0]), int32_t(pageOffset[1]), pageWidth, pageHeight);
    }
}

int32_t CTutorialMenu::Render(int32_t now)
{
    lastTime = now;
    time = now;
    // With an application window open nothing is drawn and -1 is returned, so the frame still
    // counts as open.
    if (AppWindowListCount != 0) {
        ClearTutorialRects();
        return -1;
    }
    const bool max = Maximised();
    TutorialCutout = max ? SViewRect{0, 0, DX.screenWidth, DX.screenHeight}
                         : ToPixels(frameLeft, frameTop, frameRight, frameBottom);
    mouse = MenuCursor();
    // The cursor's distance from the grab point is added to the frame position saved at the grab.
    // SetFramePos's clamps therefore act on the total move each frame.
    if (!max && draggingFrame)
        SetFramePos(grabFramePos.x + (mouse.x - grab.x), grabFramePos.y + (mouse.y - grab.y));
    PlaceElements(max);
    if (!max)
        TutorialCutout = ToPixels(frameLeft, frameTop, frameRight, frameBottom);
    // The frame takes every press on it: none reaches an object drawn behind it.
    {
        const float left = max ? maxLeft : frameLeft, top = max ? maxTop : frameTop;
        const float right = max ? maxRight : frameRight, bottom = max ? maxBottom : frameBottom;
        // The rect covers the rim, the 0.1 title strip above the page and the zoom bar strip down
        // to 0.045 below, matching the small bar's rect.
        TutorialFrameRect = ToPixels(left - kBorder, top - 0.1f, right + kBorder, bottom + 0.045f);
    }
    BeforeInput();
    HandleInput();
    if (introRunning && now - buildTime > kTutorialFadeMs)
        introRunning = 0;
    CMenu::Render(now);
    // Maximised is read again because HandleInput may have toggled it.
    PlacePage(Maximised());
    // Cancel is tested before close, so when both are set the result is 0.
    if (cancelChosen) {
        ClearTutorialRects();
        return 0;
    }
    if (closeChosen) {
        ClearTutorialRects();
        return 1;
    }
    return -1;
}

void CTutorialMenu::HandleInput()
{
    CMenu::HandleInput();
    // Esc closes the page as its close button does.
    if (Input.menuKey == 8) {
        Input.menuKey = 0;
        closeChosen = 1;
        cancelChosen = 0;
    }
    UpdateHover(&mouse);
    const bool max = Maximised();
    // Right-button panning starts only on the panel of the shown mode; in page mode 1 panel 0 does
    // not count.
    const bool onPagePanel = inputHover == panels[1] || (pageMode != 1 && inputHover == panels[0]);
    // Buttons act on release. A frame drag or a pan that ends over a button does not trigger it.
    if (leftReleased) {
        if (draggingFrame) {
            draggingFrame = 0;
        } else if (!panning) {
            if (inputHover == closeSmall || inputHover == closeMax) {
                closeChosen = 1;
                cancelChosen = 0;
            } else if (inputHover == resize && pageMode != 1) {
                maximised = maximised ? 0 : 1;
            }
        }
        EndPanning();
    }
    if (rightReleased)
        EndPanning();
    // A press cut without its release (the focus went) ends the drag where the frame stands.
    if (!leftHeld && !rightHeld) {
        draggingFrame = 0;
        EndPanning();
    }
    if (rightPressed && onPagePanel) {
        panning = 1;
        grab = mouse;
    }
    if (leftPressed) {
        if (SoundManager)
            SoundManager->play("MENUCLICK", nullptr, 0, 0, 0, 5.0f, 1.0f, 1.0f, 0);
        // A press on the title bar stores the cursor and the frame position that Render's drag
        // reads from.
        if (!max && inputHover == titleBar) {
            draggingFrame = 1;
            grab = mouse;
            grabFramePos = MenuPoint{frameX, frameY};
        } else if (inputHover == panels[0] || inputHover == panels[1]) {
            // The test is in menu units, so a press on the panel's edge outside the page area
            // starts no pan.
            const bool inside =
                max ? (mouse.x >= maxLeft && mouse.x <= maxRight && mouse.y >= maxTop && mouse.y <= maxBottom)
                    : (mouse.x >= frameLeft && mouse.x <= frameRight && mouse.y >= frameTop &&
                       mouse.y <= frameBottom);
            if (inside) {
                panning = 1;
                grab = mouse;
            }
        }
    }
}

float CTutorialMenu::FitScale(CWebBrowser2* control, int32_t width, int32_t height)
{
    if (!control || width <= 0 || height <= 0)
        return 1.0f;
    // The cache is keyed on the area size and the page's load count, so a newly loaded page forces
    // a new search.
    const uint32_t page = control->page.Loads();
    if (width == fitWidth && height == fitHeight && page == fitPage)
        return fitScale;
    fitWidth = width;
    fitHeight = height;
    fitPage = page;
    // The largest scale (at most 1) at which the page, laid out at the frame's width divided by
    // it, is as high as the frame. Below half the size no page reads any more: the rest is panned.
    auto fits = [&](float s) {
        return float(control->page.ContentHeight(int32_t(float(width) / s))) * s <= float(height);
    };
    // This is a binary search over 0.5..1. Six halvings narrow it to 1/128, and low always holds a
    // scale that fits or the 0.5 floor. For example, a 400-pixel frame whose page is 600 high at
    // scale 1 first tries 0.75, laid out at width/0.75.
    float low = 0.5f, high = 1.0f;
    if (fits(high)) {
        low = high;
    } else {
        for (int step = 0; step < 6; ++step) {
            const float mid = (low + high) / 2;
            (fits(mid) ? low : high) = mid;
        }
    }
    fitScale = low;
    return fitScale;
}

void CTutorialMenu::EndPanning()
{
    // The page stays where it was panned to.
    if (panning && pageMode != 1)
        panStart = pageOffset[1];
    panning = 0;
}

void CTutorialMenu::UpdateHover(const MenuPoint* point)
{
    // Both values are reset first, so with an application window open or no point nothing is
    // hovered.
    hovered = -1;
    inputHover = -1;
    if (AppWindowListCount != 0 || !point)
        return;
    // The last element in list order that the point hits wins.
    WalkHover(
        point, [](int32_t, CMenuElement* e) { return e->shown != 0; },
        [&](int32_t i, CMenuElement*, bool hit) {
            if (hit)
                inputHover = i;
            return false;
        });
    // Page panels take input hover but are never drawn hovered.
    hovered = inputHover == panels[0] || inputHover == panels[1] ? -1 : inputHover;
    // Only the three buttons change track: mouseover for the one under the cursor, default for the
    // others.
    for (int32_t b : {closeSmall, closeMax, resize})
        if (CMenuElement* e = Element(b))
            e->PlayTrack(b == hovered ? "mouseover" : "default");
}
