/*
 * Draws fades, pixel-space quads, text labels and shaded boxes without a standing screen. Each
 * function builds a throwaway menu element on the stack, sets it up and draws or measures it at
 * once. Text and boxes also get a throwaway CMenu that only carries the time. Pixel rectangles are
 * mapped into the -1..1 space the elements' geometry uses, and nothing is kept between calls.
 */
#include "GAMES/Rulo2/interface/ScreenQuads.h"

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/Texture.h"
#include "GAMES/Rulo2/interface/CMenu.h"
#include "GAMES/Rulo2/interface/CMenuGlow.h"
#include "GAMES/Rulo2/interface/CMenuQuad.h"
#include "GAMES/Rulo2/interface/CMenuText.h"

void DrawScreenFadeQuad(const float colour[4], int32_t time)
{
    CMenuQuad quad(nullptr);
    // The corners (-1, -1) and (1, 1) span the whole screen in the elements' coordinates.
    quad.SetGeometry({-1, -1}, {1, 1}, {colour[0], colour[1], colour[2], colour[3]});
    quad.DrawNormal(time);
}

void DrawPixelRectQuad(float x0, float y0, float x1, float y1, CTexture* texture, float u1, float grey)
{
    // Pixels map to -1..1 by dividing by half the screen size and subtracting 1: on a 640-wide
    // screen x 320 gives 0, the middle, and x 640 gives 1.
    const float halfW = float(DX.screenWidth) / 2, halfH = float(DX.screenHeight) / 2;
    CMenuQuad quad(nullptr);
    quad.SetGeometry({x0 / halfW - 1, y0 / halfH - 1}, {x1 / halfW - 1, y1 / halfH - 1},
                     {grey, grey, grey, 1});
    // Vertices 1 and 2 take u1 as their u, so only the part of the texture up to u1 is stretched
    // over the quad.
    quad.key.vertices[1].u = quad.key.vertices[2].u = u1;
    // A texture without a surface is dropped, so the quad draws plain grey.
    quad.key.texture = texture && texture->surface ? texture : nullptr;
    quad.Draw(0.5f);
}

namespace {

void SetLabelText(CMenuText& label, const std::string& text, const float glyph[2], const float spacing[2])
{
    label.text = text;
    label.glyphWidth = glyph[0];
    label.glyphHeight = glyph[1];
    label.advance = spacing[0];
    label.lineHeight = spacing[1];
}

} // namespace

void LabelTextSize(const std::string& text, const float glyph[2], const float spacing[2], float size[2])
{
    // The label is given a local menu set to the interface clock, which is gone once the size is
    // read.
    CMenu menu;
    menu.time = MenuClock();
    CMenuText label(&menu);
    label.SetPosition({0, 0});
    SetLabelText(label, text, glyph, spacing);
    label.GetTextSize(size);
}

void DrawLabelText(const std::string& text, const float glyph[2], const float spacing[2], float left,
                   float top, int32_t time)
{
    CMenu menu;
    menu.time = time;
    CMenuText label(&menu);
    SetLabelText(label, text, glyph, spacing);
    label.SetPosition({left, top});
    label.DrawNormal(time);
}

void DrawShadedBox(float left, float top, const float topLeftColour[4], float right, float bottom,
                   const float bottomRightColour[4], int32_t time)
{
    CMenu menu;
    menu.time = time;
    CMenuGlow glow(&menu);
    glow.Setup({left, top}, {topLeftColour[0], topLeftColour[1], topLeftColour[2], topLeftColour[3]},
               {right, bottom},
               {bottomRightColour[0], bottomRightColour[1], bottomRightColour[2], bottomRightColour[3]});
    glow.PlayTrack("none");
    glow.DrawNormal(time);
}
