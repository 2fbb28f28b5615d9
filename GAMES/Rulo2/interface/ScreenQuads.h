#pragma once
// What the renderer draws with the screens' elements: the fade and the loading pictures as
// plain quads, and the labels and speech bubbles over the world as text on a shaded box.
// Declared apart from the screens' classes so that render needs none.
#include <cstdint>
#include <string>

class CTexture;

// The whole screen in one colour (red, green, blue, alpha), as a screen's quad draws at `time`.
void DrawScreenFadeQuad(const float colour[4], int32_t time);
// A grey-tinted quad over the pixel rectangle [x0, x1) x [y0, y1), its texture (none: plain)
// stretched from u 0 to `u1`.
void DrawPixelRectQuad(float x0, float y0, float x1, float y1, CTexture* texture, float u1, float grey);

// A text as a screen's text element sets it, with glyphs of `glyph` (width, height) set
// `spacing` (advance, line height) apart: its size, and the text drawn from its top left corner
// at `time`.
void LabelTextSize(const std::string& text, const float glyph[2], const float spacing[2], float size[2]);
void DrawLabelText(const std::string& text, const float glyph[2], const float spacing[2], float left,
                   float top, int32_t time);
// A box shaded from the colour of its top left corner to that of its bottom right one.
void DrawShadedBox(float left, float top, const float topLeftColour[4], float right, float bottom,
                   const float bottomRightColour[4], int32_t time);
