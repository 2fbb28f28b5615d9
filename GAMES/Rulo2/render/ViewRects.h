#pragma once
// The screen areas that the interface's screens claim from the 3-D view, in
// pixels: 0 to 2 the HUD bar, 3 the map and the planning screen, 6 the whole
// screen while the bar's speed knob is dragged, 7 the inset picture while it is
// shown. An empty entry claims nothing.
#include <cstdint>

struct SViewRect
{
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(int32_t x, int32_t y) const { return left <= x && x < right && top <= y && y < bottom; }
};

constexpr int32_t ViewRectCount = 8;
constexpr int32_t InsetViewRectIndex = 7;
// The map's (and the planning screen's) entry.
constexpr int32_t kMapViewRectIndex = 3;
extern SViewRect ViewRectTable[ViewRectCount];

void ClearViewRects();

// The part of the 3-D view the tutorial's page covers (empty while no page shows).
extern SViewRect TutorialCutout;
// The screen area the tutorial's emblem covered when drawn last: it is drawn over the world's
// boxes (empty while the tutorial does not run).
extern SViewRect TutorialEmblemRect;
// The whole tutorial frame round the page: title bar, border and zoom bar. A press there is the
// frame's, never the world's behind it (empty while no page shows).
extern SViewRect TutorialFrameRect;
// Both tutorial rectangles emptied: no page shows.
void ClearTutorialRects();

// The part of the screen the 3-D world is drawn into, in pixels: the framed window of the picture
// screen. Empty: the whole screen.
extern SViewRect WorldViewRect;
void SetViewRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
void ClearViewRect();

// The main window's screen rectangle, in pixels: the whole screen while a full-screen screen has
// the mouse, so that no click reaches the world under it. Empty: no screen claims the mouse.
extern SViewRect ScreenRect;
void SetScreenRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
void ClearScreenRect();
// The main window's second screen rectangle: the recording overlay's requester claims the
// screen with it, beside what the overlay itself claims in the first.
extern SViewRect SecondScreenRect;
void SetSecondScreenRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
void ClearSecondScreenRect();
// The point lies in one of the non-empty rectangles the screens claimed: the view-rectangle
// table, both screen rectangles and the tutorial's frame. No click there reaches the world.
bool InScreenRects(int32_t x, int32_t y);
