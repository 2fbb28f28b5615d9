/*
 * Holds the screen rectangles the interface claims and tests points against them. Each setter
 * stores the four edges as given, and each clear stores an empty rectangle, which claims nothing.
 */
#include "GAMES/Rulo2/render/ViewRects.h"

#include <initializer_list>

SViewRect ViewRectTable[ViewRectCount];
SViewRect TutorialCutout;
SViewRect TutorialEmblemRect;
SViewRect TutorialFrameRect;

void ClearTutorialRects()
{
    // TutorialEmblemRect is left as it is and keeps the area it was last drawn at.
    TutorialCutout = SViewRect{};
    TutorialFrameRect = SViewRect{};
}

void ClearViewRects()
{
    for (SViewRect& r : ViewRectTable)
        r = SViewRect{};
}

SViewRect WorldViewRect;

void SetViewRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    WorldViewRect = SViewRect{left, top, right, bottom};
}

void ClearViewRect()
{
    WorldViewRect = SViewRect{};
}

SViewRect ScreenRect;

void SetScreenRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    ScreenRect = SViewRect{left, top, right, bottom};
}

void ClearScreenRect()
{
    ScreenRect = SViewRect{};
}

SViewRect SecondScreenRect;

void SetSecondScreenRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    SecondScreenRect = SViewRect{left, top, right, bottom};
}

void ClearSecondScreenRect()
{
    SecondScreenRect = SViewRect{};
}

bool InScreenRects(int32_t x, int32_t y)
{
    for (const SViewRect& r : ViewRectTable)
        if (!r.IsEmpty() && r.Contains(x, y))
            return true;
    // WorldViewRect, TutorialCutout and TutorialEmblemRect are not tested: only these three,
    // beside the table, block a click.
    for (const SViewRect* r : {&ScreenRect, &SecondScreenRect, &TutorialFrameRect})
        if (!r->IsEmpty() && r->Contains(x, y))
            return true;
    return false;
}
