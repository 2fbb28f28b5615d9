/*
 * Draws strings in the bitmap font. Each code maps to a cell in one of four 8 x 8 pages, and
 * PlaceGlyph writes that cell and its rectangle into the text's single glyph quad. The quad is
 * drawn once for each visible character. Each draw state evaluates the alpha track into block,
 * colours the glyph quad and calls DrawGlyphs. DrawGlyphs lays out each line by the alignment and
 * records the covered box that HitTest checks. Nothing is drawn until SetPosition has created the
 * glyph quad.
 */
#include "GAMES/Rulo2/interface/CMenuText.h"

#include <algorithm>
#include <cmath>

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/Texture.h"
#include "GAMES/Rulo2/interface/CMenuQuad.h"
#include "GAMES/Rulo2/render/GameResources.h"

void CTextTrack::Interpolate(int32_t local, int32_t from, int32_t to, void* target)
{
    TextKey& out = *static_cast<TextKey*>(target);
    if (!HasKeys(from, to))
        return;
    if (from == to) {
        if (keys[size_t(from)].apply != 0.0f)
            out.alpha = keys[size_t(from)].alpha;
        return;
    }
    // A from-kind above 4 sets the factor to 0, so the from key's alpha holds until the next key.
    // Otherwise the value blends: alphas 0 and 1 at a factor of 0.5 give 0.5. Only a destination
    // key with a non-zero apply writes the alpha.
    const float f = kinds[size_t(from)] > 4 ? 0.0f : Factor(local, from, to);
    if (keys[size_t(to)].apply != 0.0f)
        out.alpha = keys[size_t(from)].alpha + (keys[size_t(to)].alpha - keys[size_t(from)].alpha) * f;
}

CTexture* FontPage(int32_t index, int32_t windowX, int32_t windowY)
{
    // Only the four page indexes 0..3 exist; they are consecutive resources.
    if (index < 0 || index > 3)
        return nullptr;
    // "characterFont1" .. "characterFont4", 8 x 8 cells each
    return GameResourceWidenedTexture(uint16_t(547 + index), windowX, windowY, 8);
}

namespace {

// The texels of a page one pixel of a glyph `pixels` wide (or high) stands for, when the glyph's
// cell part is `texels` of the page, rounded up: sampled once a pixel, a page whose texels are
// the brightest of a window that wide loses no stroke between two pixels. A bit over a whole
// number still counts as that number, so that the usual sizes keep their narrower window.
int32_t FontWindow(float texels, float pixels)
{
    // A glyph with no size on screen keeps the plain page.
    if (pixels <= 0.0f)
        return 1;
    // Example: 112 texels over 27.9 pixels gives 4.014, and after subtracting 0.03 the ceiling is
    // 4, not 5. Windows are clamped to 1..16.
    return std::clamp(int32_t(std::ceil(texels / pixels - 0.03f)), 1, 16);
}

} // namespace

GlyphCell GlyphCellOf(uint8_t code)
{
    // Example: code 65 gives g = 64, which is page 1, column 0, row 0. Codes above 256 cannot
    // occur, and the min keeps the page at 3 or below.
    const uint32_t g = uint32_t(code) - 1u; // code 0 wraps to the last cell of the last page
    GlyphCell c;
    c.page = int32_t(std::min(g / 64u, 3u));
    const uint32_t index = g % 64u;
    c.column = int32_t(index % 8u);
    c.row = int32_t(index / 8u);
    // Column 2 gives u0 = 0.265625 and u1 = 0.375: the first 0.015625 of the 0.125 cell is
    // skipped.
    c.u0 = float(c.column) * 0.125f + 0.015625f;
    c.u1 = float(c.column) * 0.125f + 0.125f;
    c.v0 = float(c.row) * 0.125f + 0.015625f;
    c.v1 = float(c.row) * 0.125f + 0.125f;
    return c;
}

void PlaceGlyph(CMenuQuad& quad, uint8_t code, float left, float top, float width, float height)
{
    const GlyphCell cell = GlyphCellOf(code);
    CTexture* page = FontPage(cell.page);
    if (page) {
        // Half the screen size turns the -1..1 width into pixels; a width of 0.03 on an 800-pixel
        // screen is 12 pixels. The max with 1 keeps a zero screen size from producing a division
        // by zero.
        const float halfW = float(std::max(DX.screenWidth, 1)) / 2,
                    halfH = float(std::max(DX.screenHeight, 1)) / 2;
        const int32_t windowX = FontWindow((cell.u1 - cell.u0) * float(page->width), std::abs(width) * halfW);
        const int32_t windowY =
            FontWindow((cell.v1 - cell.v0) * float(page->height), std::abs(height) * halfH);
        // A widened page is requested only when a window wider than 1 is needed. A missing page
        // leaves the texture null.
        if (windowX > 1 || windowY > 1)
            page = FontPage(cell.page, windowX, windowY);
    }
    quad.key.texture = page;
    // The corners follow the QuadKey order, and the corner colours are left as they are.
    const float right = left + width, bottom = top + height;
    const float xs[4] = {left, right, right, left}, ys[4] = {top, top, bottom, bottom};
    const float us[4] = {cell.u0, cell.u1, cell.u1, cell.u0}, vs[4] = {cell.v0, cell.v0, cell.v1, cell.v1};
    for (int c = 0; c < 4; ++c) {
        MenuVertex& v = quad.key.vertices[c];
        v.x = xs[c];
        v.y = ys[c];
        v.u = us[c];
        v.v = vs[c];
    }
}

CMenuText::CMenuText(CMenu* menu) : CMenuElement(menu)
{
    type = TYPE_TEXT;
}

CMenuText::~CMenuText()
{
    if (glyphQuad)
        glyphQuad->Release();
}

bool CMenuText::SetPosition(MenuPoint position)
{
    anchorX = position.x;
    anchorY = position.y;
    // Each call builds a new white, untextured quad that plays a keyless "default" track. Any
    // earlier quad is released only after the new one exists.
    auto* quad = new CMenuQuad(owner);
    auto* track = new CQuadTrack(owner);
    track->name = "default";
    quad->SetColor({1, 1, 1, 1});
    quad->key.keyHasTexture = 0;
    quad->key.texture = nullptr;
    quad->AddTrack(track);
    track->Release();
    quad->PlayTrack("default");
    if (glyphQuad)
        glyphQuad->Release();
    glyphQuad = quad; // the creation reference is the element's
    return true;
}

void CMenuText::DrawInColour(int32_t time, const float colour[3])
{
    // The alpha track is evaluated even without a glyph quad, so block stays current. The draw
    // colour's alpha comes from block.
    if (CAnimTrack* track = CurrentTrack())
        track->Evaluate(time, &block);
    if (!glyphQuad)
        return;
    glyphQuad->SetColor({colour[0], colour[1], colour[2], block.alpha});
    DrawGlyphs();
}

void CMenuText::DrawNormal(int32_t time)
{
    if (!shown)
        return;
    CMenuElement::DrawNormal(time);
    DrawInColour(time, normalColour);
}

void CMenuText::DrawHighlighted(int32_t time)
{
    if (!shown)
        return;
    CMenuElement::DrawHighlighted(time);
    DrawInColour(time, highlightColour);
}

void CMenuText::DrawActive(int32_t time)
{
    if (!shown)
        return;
    CMenuElement::DrawActive(time);
    DrawInColour(time, activeColour);
}

float CMenuText::LineWidth(size_t from) const
{
    size_t n = 0;
    while (from + n < text.size() && text[from + n] != '\n')
        ++n;
    // n glyphs span n - 1 advances plus one glyph width: with 3 characters, 0.025 * 2 + 0.03 =
    // 0.08. Spaces count as characters here.
    return n == 0 ? 0.0f : float(n - 1) * advance + glyphWidth;
}

namespace {

// Alignment 1 puts the line's end at the anchor, 2 centres the line on it, and any other value
// starts the line at it.
float LineStart(int32_t alignment, float anchor, float width)
{
    if (alignment == 1)
        return anchor - width;
    if (alignment == 2)
        return anchor - width / 2;
    return anchor;
}

} // namespace

void CMenuText::DrawGlyphs()
{
    if (!glyphQuad)
        return;
    glyphQuad->blendMode = 2;
    glyphQuad->z = depth;
    // The bounds are reset to empty, so only this draw's glyphs count. A text made only of spaces
    // or line feeds is never hit.
    drawnMinX = drawnMinY = 3.4028235e38f;
    drawnMaxX = drawnMaxY = -3.4028235e38f;
    float lineX = LineStart(alignment, anchorX, LineWidth(0));
    float lineOffset = 0.0f, column = 0.0f;
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t code = uint8_t(text[i]);
        if (code == '\n') {
            // Each new line is aligned by its own width.
            lineX = LineStart(alignment, anchorX, LineWidth(i + 1));
            lineOffset += lineHeight;
            column = 0.0f;
            continue;
        }
        // A space moves the column on without drawing and does not widen the bounds.
        if (code == ' ') {
            column += advance;
            continue;
        }
        const float left = lineX + column, top = anchorY + lineOffset;
        PlaceGlyph(*glyphQuad, code, left, top, glyphWidth, glyphHeight);
        drawnMinX = std::min(drawnMinX, left);
        drawnMaxX = std::max(drawnMaxX, left + glyphWidth);
        drawnMinY = std::min(drawnMinY, top);
        drawnMaxY = std::max(drawnMaxY, top + glyphHeight);
        // The glyph quad is drawn right after each placement, so the one quad serves every
        // character.
        glyphQuad->DrawNormal(0);
        column += advance;
    }
}

void CMenuText::GetTextSize(float size[2]) const
{
    size[0] = size[1] = 0.0f;
    if (text.empty())
        return;
    // The box starts at the anchor, and spaces and line feeds also stretch it. For "ab", the width
    // is 0.025 + 0.03 = 0.055 and the height is 0.05; a trailing line feed adds 0.045.
    float minX = anchorX, maxX = anchorX, minY = anchorY, maxY = anchorY;
    auto add = [&](float x, float y) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    };
    float lineOffset = 0.0f, column = 0.0f;
    for (const char ch : text) {
        if (ch == '\n') {
            column = 0.0f;
            lineOffset += lineHeight;
            add(anchorX, anchorY + lineOffset);
        } else if (ch == ' ') {
            column += advance;
            add(anchorX + column, anchorY + lineOffset);
        } else {
            const float left = anchorX + column, top = anchorY + lineOffset;
            add(left, top);
            add(left + glyphWidth, top + glyphHeight);
            column += advance;
        }
    }
    size[0] = maxX - minX;
    size[1] = maxY - minY;
}

bool CMenuText::HitTest(const Point* point)
{
    if (!point)
        return false;
    // Every non-null point is recorded, even when the text cannot be hit; hit is reset only once
    // the state checks pass.
    lastPoint = *point;
    if (!shown || !selectable || active)
        return false;
    hit = 0;
    // The bounds are inclusive and use the same units as the layout in DrawGlyphs.
    if (drawnMinX <= point->x && point->x <= drawnMaxX && drawnMinY <= point->y && point->y <= drawnMaxY) {
        hit = 1;
        return true;
    }
    return false;
}
