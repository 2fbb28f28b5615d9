/*
 * Tests the GDI-like drawing layer: DibSection as an 8-bit paletted bitmap, MemoryDC drawing into
 * it with the selected pen, brush and fill mode, and TextFont blending glyphs into 32-bit pixel
 * buffers. Raster sets up the shared bitmap and context. Its Picture method turns the bitmap into
 * rows of '#' for a nonzero palette index and '.' for zero, so expected shapes can be written as
 * text. The polygon tests cover the two fill rules, clipping and coordinates near int's limits.
 * Further tests cover row order, palette matching, row padding, and text width and blending.
 */
#include "platform/gdi/Gdi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

// The ground-map set-up: 16 x 16 top-down, black with entry 1 white, white pen and brush.
struct Raster
{
    DibSection dib;
    MemoryDC dc;
    // A negative height gives a top-down bitmap, whose row 0 comes first in memory; a positive
    // height, as in the Dib test, gives a bottom-up one.
    explicit Raster(int height = -16)
    {
        std::vector<RGBQUAD> colors(256);
        // The other 255 entries stay zero, which is black, so index 1 is the only white and
        // nearest-colour lookups choose between black and white.
        colors[1] = RGBQUAD{255, 255, 255, 0};
        EXPECT_TRUE(dib.Create(16, height, colors));
        dc.SelectBitmap(&dib);
        dc.SelectPen(Pen{PS_SOLID, 1, RGB(255, 255, 255)});
        dc.SelectBrush(Brush{false, RGB(255, 255, 255)});
        // WINDING is set here as the default; tests that want even-odd filling switch to ALTERNATE
        // on their own Raster.
        dc.SetPolyFillMode(WINDING);
    }
    std::vector<std::string> Picture()
    {
        std::vector<std::string> rows;
        for (int y = 0; y < 16; ++y) {
            std::string row;
            for (int x = 0; x < 16; ++x)
                row += *dib.PixelAt(x, y) ? '#' : '.';
            rows.push_back(row);
        }
        return rows;
    }
};

TEST(Polygon, FilledTriangleWithItsOutline)
{
    Raster r;
    GdiPoint tri[] = {{2, 2}, {12, 2}, {2, 12}};
    ASSERT_TRUE(r.dc.Polygon(tri, 3));
    // Every cell with x >= 2, y >= 2 and x + y <= 14: the fill up to the diagonal,
    // the pen on the diagonal itself.
    const std::vector<std::string> expected = {
        "................", "................", "..###########...", "..##########....",
        "..#########.....", "..########......", "..#######.......", "..######........",
        "..#####.........", "..####..........", "..###...........", "..##............",
        "..#.............", "................", "................", "................",
    };
    EXPECT_EQ(r.Picture(), expected);
    // GetPixel maps the stored index back through the palette: (3,3) is filled and comes back
    // white, while (13,13) is past the diagonal and comes back black.
    EXPECT_EQ(r.dc.GetPixel(3, 3), RGB(255, 255, 255));
    EXPECT_EQ(r.dc.GetPixel(13, 13), RGB(0, 0, 0));
}

// One outline that goes round the middle twice: the inner square has winding 2.
const GdiPoint loopTwice[] = {{2, 4}, {11, 4}, {11, 11}, {4, 11}, {4, 2}, {13, 2}, {13, 13}, {2, 13}};

TEST(Polygon, SelfIntersectingOutlineFillsByTheNonZeroRule)
{
    Raster winding;
    ASSERT_TRUE(winding.dc.Polygon(loopTwice, 8));
    const std::vector<std::string> nonZero = {
        "................", "................", "....##########..", "....##########..",
        "..############..", "..############..", "..############..", "..############..",
        "..############..", "..############..", "..############..", "..############..",
        "..############..", "..############..", "................", "................",
    };
    EXPECT_EQ(winding.Picture(), nonZero);

    // ALTERNATE fills by crossing parity, so the inner square, whose winding is 2, becomes a hole
    // covering columns 5 to 10 of rows 5 to 10, while its outline still draws.
    Raster alternate;
    alternate.dc.SetPolyFillMode(ALTERNATE);
    ASSERT_TRUE(alternate.dc.Polygon(loopTwice, 8));
    const std::vector<std::string> evenOdd = {
        "................", "................", "....##########..", "....##########..",
        "..############..", "..###......###..", "..###......###..", "..###......###..",
        "..###......###..", "..###......###..", "..###......###..", "..############..",
        "..############..", "..############..", "................", "................",
    };
    EXPECT_EQ(alternate.Picture(), evenOdd);
}

TEST(Polygon, FivePointedStarKeepsItsCentre)
{
    // Joining each point to the point two places further round draws a pentagram whose edges
    // cross, enclosing the centre twice.
    GdiPoint star[] = {{8, 1}, {12, 14}, {1, 6}, {15, 6}, {4, 14}};
    Raster winding;
    ASSERT_TRUE(winding.dc.Polygon(star, 5));
    Raster alternate;
    alternate.dc.SetPolyFillMode(ALTERNATE);
    ASSERT_TRUE(alternate.dc.Polygon(star, 5));
    // The centre pentagon is inside twice.
    EXPECT_EQ(*winding.dib.PixelAt(8, 8), 1);
    EXPECT_EQ(*alternate.dib.PixelAt(8, 8), 0);
    // The points are inside once, under both rules; between two points is outside.
    for (GdiPoint p : {GdiPoint{8, 3}, GdiPoint{3, 7}, GdiPoint{13, 7}, GdiPoint{11, 12}, GdiPoint{5, 12}}) {
        EXPECT_EQ(*winding.dib.PixelAt(p.x, p.y), 1) << p.x << "," << p.y;
        EXPECT_EQ(*alternate.dib.PixelAt(p.x, p.y), 1) << p.x << "," << p.y;
    }
    // (8,14) lies between the two lower points, and (2,2) lies beyond the upper left, so both stay
    // outside under the winding rule too.
    EXPECT_EQ(*winding.dib.PixelAt(8, 14), 0);
    EXPECT_EQ(*winding.dib.PixelAt(2, 2), 0);
}

TEST(Polygon, ClippedAtTheBitmapEdges)
{
    Raster r;
    // The square reaches past the top and left edges; clipping keeps only the visible part, with
    // the pen's edge at x = 8 and y = 8 included, hence the "<= 8".
    GdiPoint partly[] = {{-10, -10}, {8, -10}, {8, 8}, {-10, 8}};
    ASSERT_TRUE(r.dc.Polygon(partly, 4));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(*r.dib.PixelAt(x, y), (x <= 8 && y <= 8) ? 1 : 0) << x << "," << y;

    Raster huge;
    // The coordinates fit in int, but their differences (4e9) do not. The fill must still cover
    // the whole bitmap without any row going wrong.
    GdiPoint far[] = {{-2000000000, -2000000000},
                      {2000000000, -2000000000},
                      {2000000000, 2000000000},
                      {-2000000000, 2000000000}};
    ASSERT_TRUE(huge.dc.Polygon(far, 4));
    for (const std::string& row : huge.Picture())
        EXPECT_EQ(row, std::string(16, '#'));

    Raster outside;
    GdiPoint away[] = {{100, 100}, {200, 100}, {150, 300}};
    ASSERT_TRUE(outside.dc.Polygon(away, 3));
    for (const std::string& row : outside.Picture())
        EXPECT_EQ(row, std::string(16, '.'));
    // The fully outside triangle still returns true, so true means the call was accepted, not that
    // anything was drawn; a single point is rejected.
    EXPECT_FALSE(outside.dc.Polygon(away, 1));
}

TEST(Dib, SetPixelLayoutAndPalette)
{
    Raster bottomUp(16);
    EXPECT_FALSE(bottomUp.dib.TopDown());
    // SetPixel returns the colour actually stored, the nearest palette entry, which here is white.
    EXPECT_EQ(bottomUp.dc.SetPixel(3, 0, RGB(250, 240, 255)), RGB(255, 255, 255)) << "nearest entry: white";
    // Row 0 of a bottom-up bitmap is the last in memory.
    EXPECT_EQ(bottomUp.dib.Bits()[15 * bottomUp.dib.Pitch() + 3], 1);
    // x = 16 is one past the width and y = -1 is above the top; both are refused with CLR_INVALID
    // and nothing is written.
    EXPECT_EQ(bottomUp.dc.SetPixel(16, 0, RGB(255, 255, 255)), CLR_INVALID);
    EXPECT_EQ(bottomUp.dc.SetPixel(0, -1, RGB(255, 255, 255)), CLR_INVALID);
    EXPECT_EQ(bottomUp.dc.SetPixel(5, 5, RGB(20, 20, 20)), RGB(0, 0, 0));

    DibSection odd;
    ASSERT_TRUE(odd.Create(5, -3, {}));
    // Five one-byte pixels round up to 8 bytes per row. An empty palette is accepted, and a zero
    // width is not.
    EXPECT_EQ(odd.Pitch(), 8) << "rows are padded to 4 bytes";
    EXPECT_FALSE(odd.Create(0, 10, {}));
}

TEST(Text, DrawsBlendedGlyphsInsideTheirBox)
{
    TextFont font;
    ASSERT_TRUE(font.Create(16));
    EXPECT_GT(font.LineHeight(), 10);
    EXPECT_GT(font.TextWidth("WWWW"), font.TextWidth("iiii"));
    EXPECT_EQ(font.TextWidth(""), 0);

    const int w = 64, h = 24;
    // Every pixel starts as opaque black, so any pixel that changed shows a glyph was blended
    // there, and the top byte can be checked to stay 0xFF.
    std::vector<uint32_t> pixels(w * h, 0xFF000000u);
    // The colour packs red 0xFF, green 0x80, blue 0; blending it onto black leaves blue at 0. A
    // fully covered pixel equals the colour with the kept top byte, 0xFFFF8000.
    font.DrawText(pixels.data(), w, h, w * 4, 2, 2, "Hi\xE4", 0x00FF8000);
    int touched = 0, full = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t p = pixels[y * w + x];
            EXPECT_EQ(p & 0xFF000000u, 0xFF000000u) << "the fourth byte is kept";
            if (p != 0xFF000000u) {
                ++touched;
                EXPECT_GE(x, 2);
                // The extra 2 pixels allow for glyphs that reach slightly past their advance
                // width.
                EXPECT_LT(x, 2 + font.TextWidth("Hi\xE4") + 2);
                EXPECT_EQ(p & 0xFF, 0u) << "blue stays 0 for an orange text";
            }
            if (p == 0xFFFF8000u)
                ++full;
        }
    EXPECT_GT(touched, 20);
    EXPECT_GT(full, 5) << "the stems of H are fully covered";

    // Partly outside: clipped, nothing written beyond the surface (checked by the sanitizers).
    font.DrawText(pixels.data(), w, h, w * 4, -5, -8, "Clipped text that runs far past the right edge",
                  0xFFFFFF);
    TextFont missing;
    // A font file that cannot be loaded makes Create fail; DrawText is still called on that font
    // afterwards.
    EXPECT_FALSE(missing.Create(16, "/nonexistent/font.ttf"));
    missing.DrawText(pixels.data(), w, h, w * 4, 0, 0, "x", 0);
}

TEST(Text, Utf8TextAndStyledCutsDrawTheSameLetters)
{
    TextFont regular, bold, italic;
    ASSERT_TRUE(regular.Create(16));
    ASSERT_TRUE(bold.CreateStyled(16, true, false));
    ASSERT_TRUE(italic.CreateStyled(16, false, true));
    // The same text measured from its UTF-8 spelling and from its single-byte spelling must give
    // the same width.
    EXPECT_EQ(regular.TextWidthUtf8("Hi\xC3\xA4"), regular.TextWidth("Hi\xE4"));
    EXPECT_GT(bold.TextWidth("Heist"), regular.TextWidth("Heist")) << "the bold cut is wider";
    EXPECT_GT(regular.Ascent(), 0);
    EXPECT_GT(regular.Descent(), 0);

    const int w = 64, h = 24;
    std::vector<uint32_t> a(w * h, 0), b(w * h, 0), c(w * h, 0);
    // The buffers start at zero, so the comparisons below see only what each call drew.
    regular.DrawText(a.data(), w, h, w * 4, 2, 2, "Hi\xE4\x80", 0xFFFFFF);
    regular.DrawTextUtf8(b.data(), w, h, w * 4, 2, 2, "Hi\xC3\xA4\xE2\x82\xAC", 0xFFFFFF);
    italic.DrawText(c.data(), w, h, w * 4, 2, 2, "Hi\xE4\x80", 0xFFFFFF);
    EXPECT_EQ(a, b) << "the euro sign and a-umlaut are the same glyphs either way";
    EXPECT_NE(a, c) << "the oblique cut slants";
}

} // namespace
