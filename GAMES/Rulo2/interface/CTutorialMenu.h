#pragma once
// The frame the tutorial's page shows in: a window-like panel over the 3-D view
// with a title bar to drag it by, a close button, a button that switches between
// the small and the maximised frame, and a page area that the page's host window
// is moved over every frame. The page can be panned with the mouse.
#include <algorithm>
#include <cstdint>

#include "GAMES/Rulo2/interface/CMenu.h"

class CWebBrowser2;

class CTutorialMenu : public CMenu
{
public:
    constexpr CTutorialMenu() { SetFramePos(0.0f, -0.9f); }

    // Clamped so that the frame stays on the right half and its top edge is fixed.
    constexpr void SetFramePos(float x, float y)
    {
        frameX = std::clamp(x, -0.95f, 0.0f);
        frameY = std::clamp(y, -0.95f, -0.9499999f);
        frameLeft = frameX;
        frameTop = frameY + 0.09f;
        frameRight = frameX + 0.95f;
        frameBottom = frameY + 1.55f;
    }
    void Build(int32_t time);
    // -1 while open, 1 when the close button was clicked, 0 on the cancel choice.
    int32_t Render(int32_t time) override;
    void HandleInput() override;
    // The frame lies over every screen: a press on it is its own under whichever screen it began.
    int32_t InputScreen() const override { return INPUT_ANY_SCREEN; }
    void UpdateHover(const MenuPoint* point) override;

    // The page's size in pixels as the zoom bar sets it, and its offsets inside the host window.
    int32_t PageZoom() const { return pageZoom[0]; }
    float PageOffsetX() const { return pageOffset[0]; }
    float PageOffsetY() const { return pageOffset[1]; }

    // 1: fixed page offsets, no maximise toggle. The game never asks for it: the frame opens
    // small, over the page centred on the current character, and can be dragged, zoomed and
    // maximised.
    int32_t pageMode = 0;
    uint8_t closeChosen = 0, cancelChosen = 0, panning = 0, draggingFrame = 0;
    MenuPoint grab{0, 0};
    MenuPoint grabFramePos{0, 0};
    int32_t frameElements[4] = {-2, -2, -2, -2}; // the border's four sides
    int32_t panels[2] = {-2, -2};                // page area of the small and of the maximised frame
    int32_t closeSmall = -2, closeMax = -2, resize = -2;
    int32_t scrolls[2] = {-2, -2};
    int32_t titleBar = -2;
    int32_t elementCount = -2;
    int32_t introRunning = 0;
    float frameLeft = 0, frameTop = 0, frameRight = 0, frameBottom = 0;
    float maxLeft = -0.95f, maxTop = -0.9f, maxRight = 0.95f, maxBottom = 0.65f;
    float frameX = 0, frameY = 0;
    int32_t pageZoom[2] = {128, 128};
    float pageOffset[2] = {0, 0};
    uint8_t maximised = 0;
    int32_t lastTime = 0;

private:
    bool Maximised() const { return maximised || pageMode == 1; }
    void PlaceElements(bool max);
    void PlacePage(bool max);
    void EndPanning();
    // The scale at which the page laid out at the frame's width shows whole (at most 1),
    // worked out again only when the frame's size or the page changes.
    float FitScale(CWebBrowser2* control, int32_t width, int32_t height);
    int32_t fitWidth = 0, fitHeight = 0;
    float fitScale = 1.0f;
    uint32_t fitPage = 0;
    int32_t buildTime = 0;
    // How far the page was panned up (pixels, 0 or less) when the last pan ended.
    float panStart = 0.0f;
    // The element under the mouse for input; page panels are not drawn hovered.
    int32_t inputHover = -1;
};

extern CTutorialMenu TutorialMenu;
