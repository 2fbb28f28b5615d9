// The page view on real pages written by the tests: colours where the markup
// puts them, Windows-1252 text, pages as other HTML tools write them, missing
// pages and pictures, links, and the texture the page is drawn from.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/browser/Browser.h"
#include "platform/browser/PageParts.h"
#include "platform/d3d/D3D.h"
#include "platform/files/WinPath.h"
#include "tests/platform/TempDir.h"
#include "tests/platform/d3d/D3DTestRig.h"

namespace {

using platform::Browser;
using platform::BrowserRect;

// A 24-bit bottom-up Windows bitmap of one colour.
std::string SolidBmp(int w, int h, uint8_t r, uint8_t g, uint8_t b)
{
    const int row = (w * 3 + 3) & ~3;
    const uint32_t size = 54 + uint32_t(row * h);
    std::string out(54, '\0');
    auto put32 = [&](size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k)
            out[at + k] = char(v >> (8 * k));
    };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, size);
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(w));
    put32(22, uint32_t(h));
    out[26] = 1;
    out[28] = 24;
    for (int y = 0; y < h; ++y) {
        std::string line(size_t(row), '\0');
        for (int x = 0; x < w; ++x) {
            line[size_t(x) * 3] = char(b);
            line[size_t(x) * 3 + 1] = char(g);
            line[size_t(x) * 3 + 2] = char(r);
        }
        out += line;
    }
    return out;
}

struct Shot
{
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    uint32_t at(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFFu; }
    // Pixels of exactly this colour inside a box.
    int count(uint32_t rgb, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) const
    {
        x1 = x1 < 0 ? w : x1;
        y1 = y1 < 0 ? h : y1;
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += at(x, y) == rgb;
        return n;
    }
};

struct BrowserTest : ::testing::Test
{
    TempDir dir;
    std::vector<std::string> log;
    Browser browser{[this](const std::string& line) { log.push_back(line); }};

    Shot Render(const std::string& name, const std::string& html, int w = 400, int h = 300)
    {
        dir.Write(name, html);
        EXPECT_TRUE(browser.Navigate((dir.path / name).string()));
        browser.SetControlRect({0, 0, w, h});
        browser.Update();
        return {browser.PageWidth(), browser.PageHeight(), browser.Pixels()};
    }

    // A page that passes a bound of the layout: its name, its text and what the log says of it.
    struct CutPage
    {
        const char* name;
        std::string page;
        std::vector<const char*> said;
    };
    // Each page is laid out within `seconds`, shows its background before the cut and is logged
    // with what it passed, in that order.
    void ExpectCutInTime(const std::vector<CutPage>& pages, double seconds)
    {
        for (const auto& c : pages) {
            SCOPED_TRACE(c.name);
            log.clear();
            const auto start = std::chrono::steady_clock::now();
            const Shot s = Render(std::string(c.name) + ".htm", c.page);
            EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                      seconds);
            ASSERT_EQ(s.w, 400);
            EXPECT_EQ(s.at(399, 299), 0x102030u) << "the page before the cut";
            ASSERT_EQ(log.size(), c.said.size()) << ::testing::PrintToString(log);
            for (size_t i = 0; i < log.size(); ++i)
                EXPECT_NE(log[i].find(std::string(c.name) + ".htm: " + c.said[i]), std::string::npos)
                    << log[i];
        }
    }
};

TEST_F(BrowserTest, OldMarkupPaintsItsColoursWhereItPutsThem)
{
    dir.Write("pics/Green.bmp", SolidBmp(40, 30, 0, 200, 0));
    const Shot s = Render("page.htm", R"(<html><body bgcolor="#336699" text="#FFFFFF">
<center><h1>HEIST</h1></center>
<img src="PICS\green.BMP" align=right width=40 height=30>
<p><font color="#FF0000" size=5>Red words here</font></p>
<table border=0 cellpadding=4><tr><td bgcolor="#FFFF00" width=120 height=40>&nbsp;</td>
<td bgcolor=00FFFF width=60>&nbsp;</td></tr></table>
</body></html>)");
    ASSERT_EQ(s.w, 400);
    EXPECT_EQ(s.at(2, 2), 0x336699u) << "body bgcolor fills the page";
    EXPECT_EQ(s.at(200, 295), 0x336699u);

    // The heading is centred: its white letters lie about the middle.
    int minX = s.w, maxX = 0;
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < s.w; ++x)
            if (s.at(x, y) == 0xFFFFFFu) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
    ASSERT_LT(minX, maxX) << "the heading draws in the body's text colour";
    EXPECT_NEAR((minX + maxX) / 2, 200, 8);

    // The picture sits at the right edge (inside the body margin), 40 x 30.
    int greenMin = s.w, greenMax = 0;
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x)
            if (s.at(x, y) == 0x00C800u) {
                greenMin = std::min(greenMin, x);
                greenMax = std::max(greenMax, x);
            }
    EXPECT_EQ(s.count(0x00C800u), 40 * 30);
    EXPECT_EQ(greenMax, 400 - 8 - 1);
    EXPECT_EQ(greenMin, 400 - 8 - 40);

    EXPECT_GT(s.count(0xFF0000u), 30) << "the font colour";
    EXPECT_GE(s.count(0xFFFF00u), 120 * 40) << "the first cell's bgcolor over its width and height";
    EXPECT_GT(s.count(0x00FFFFu), 60 * 20) << "a colour written without its hash";
}

TEST_F(BrowserTest, WindowsBytesRenderAsTheirLetters)
{
    const Shot byte = Render("a.htm", "<html><body><p>Gr\xFC\xDF"
                                      "e \x80</p></body></html>");
    const Shot entity = Render("b.htm", "<html><body><p>Gr&uuml;&szlig;e &euro;</p></body></html>");
    const Shot plain = Render("c.htm", "<html><body><p>Grusse E</p></body></html>");
    EXPECT_EQ(byte.px, entity.px) << "0xFC is \xC3\xBC, 0xDF \xC3\x9F and 0x80 the euro sign";
    EXPECT_NE(byte.px, plain.px);
}

TEST_F(BrowserTest, PagesAsOtherToolsWriteThemRenderReadably)
{
    const Shot s = Render(
        "tool.htm", "<HTML>\r\n<HEAD><TITLE>T</TITLE><STYLE>P.x { color: #0000FF }</STYLE></HEAD>\r\n"
                    "<BODY BGCOLOR=\"#00FF00\">\r<P STYLE=\"color:#FF0000;font-weight:bold\">Hello\r</P>\r\n"
                    "<P CLASS=x>Blue</P><DIV ALIGN=RIGHT><B>right</B></DIV><UNKNOWN>kept <BLINK>text</BLINK>"
                    "</BODY>\r\n</HTML>\r\n");
    EXPECT_EQ(s.at(1, 1), 0x00FF00u);
    EXPECT_GT(s.count(0xFF0000u), 20) << "inline style";
    EXPECT_GT(s.count(0x0000FFu), 20) << "a style sheet in the page";
    int rightMost = 0;
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x)
            if (s.at(x, y) == 0)
                rightMost = std::max(rightMost, x);
    EXPECT_GT(rightMost, 370) << "ALIGN=RIGHT in capitals";
}

// The body's LINK colour paints its links, a font inside the link still wins, and
// without it links keep the master sheet's blue.
TEST_F(BrowserTest, TheBodysLinkColourPaintsItsLinks)
{
    struct Case
    {
        const char* body;
        uint32_t linkColour;
        uint32_t absent;
    };
    const Case cases[] = {{"<body link=#00C000>", 0x00C000u, 0x0000CCu},
                          {"<BODY LINK=\"00C000\">", 0x00C000u, 0x0000CCu},
                          {"<body>", 0x0000CCu, 0x00C000u}};
    for (const Case& c : cases) {
        const Shot s = Render("l.htm", std::string(c.body) +
                                           "<p><a href='next.htm'><font size=5>Next page</font></a></p>"
                                           "<p><a href='x.htm'><font color=#FF0000 size=5>Red</font></a></p>"
                                           "<p><font size=5>Plain words</font></p></body>");
        EXPECT_GT(s.count(c.linkColour), 30) << c.body;
        EXPECT_EQ(s.count(c.absent), 0) << c.body;
        EXPECT_GT(s.count(0xFF0000u), 20) << c.body << ": a font colour inside the link";
    }
}

TEST_F(BrowserTest, AMissingPageLogsItsPathOnceAndNamesItInThePage)
{
    const std::string missing = (dir.path / "Tutorial" / "Tutorial9_1.htm").string();
    EXPECT_FALSE(browser.Navigate(missing));
    browser.SetControlRect({0, 0, 64, 48});
    EXPECT_TRUE(browser.Update());
    EXPECT_FALSE(browser.Update());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find(missing + ": page cannot be read: No such file or directory"), std::string::npos)
        << log[0];
    // The page shows letters that say so, not a blank.
    EXPECT_GT(std::count_if(browser.Pixels().begin(), browser.Pixels().end(),
                            [](uint32_t p) { return (p & 0xFF) < 0x80; }),
              20);

    // A missing picture is named in its place and in the log; a broken tag leaves that part out.
    const Shot s = Render("p.htm", "<body bgcolor=#102030><img src=nothere.png><p>ok<b</p><table><tr><td>x");
    EXPECT_EQ(s.at(2, 2), 0x102030u);
    EXPECT_GT(s.count(0xE0E0E0u), 200) << "the missing picture's box";
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[1].find("nothere.png: picture cannot be read: No such file or directory"),
              std::string::npos)
        << log[1];
}

TEST_F(BrowserTest, LaysOutAgainOnlyWhenTheSizeOrThePageChanges)
{
    Render("p.htm", "<body><p>Some text that wraps when the page is narrow enough to make it wrap.</p>");
    EXPECT_FALSE(browser.Update());
    const uint32_t paints = browser.Paints();
    browser.SetHostRect({100, 50, 600, 450});
    browser.SetControlRect({10, 10, 410, 310});
    EXPECT_FALSE(browser.Update()) << "moved, not resized";
    browser.SetControlRect({0, 0, 200, 300});
    EXPECT_TRUE(browser.Update());
    EXPECT_EQ(browser.PageWidth(), 200);
    EXPECT_EQ(browser.Paints(), paints + 1);
}

TEST_F(BrowserTest, ALocalLinkOpensItsPageAndOthersDoNothing)
{
    dir.Write("Next.htm", "<body bgcolor=#FF00FF>next</body>");
    Render("p.htm", "<body style='margin:0'><a href='next.htm'><img src='b.bmp' width=50 height=50></a><br>"
                    "<a href='http://example.invalid/'><img src='b.bmp' width=50 height=50></a>");
    dir.Write("b.bmp", SolidBmp(2, 2, 0, 0, 0));
    browser.SetHostRect({100, 100, 500, 400});
    browser.SetControlRect({0, 0, 400, 300});
    browser.Show(false);
    EXPECT_FALSE(browser.Click(110, 110)) << "hidden";
    browser.Show(true);
    EXPECT_TRUE(browser.IsMouseOver(110, 110));
    EXPECT_FALSE(browser.IsMouseOver(99, 110));
    EXPECT_FALSE(browser.Click(110, 170)) << "a web address is not followed";
    EXPECT_TRUE(browser.Click(110, 110));
    EXPECT_EQ(std::filesystem::path(browser.Location()).filename(), "Next.htm");
    browser.Update();
    EXPECT_EQ(browser.Pixels()[0] & 0xFFFFFFu, 0xFF00FFu);
}

TEST(BrowserImages, PngAndJpegThroughTheirDecoderOthersThroughTheImageLibrary)
{
    TempDir dir;
    const uint8_t rgba[4 * 4] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 255, 255, 255, 0};
    ASSERT_TRUE(stbi_write_png((dir.path / "p.png").c_str(), 2, 2, 4, rgba, 8));
    platform::browser::PageImage img;
    ASSERT_TRUE(platform::browser::LoadPageImage(dir.path / "p.png", img));
    EXPECT_EQ(img.pixels, (std::vector<uint32_t>{0xFFFF0000u, 0x8000FF00u, 0xFF0000FFu, 0x00FFFFFFu}));
    dir.Write("s.bmp", SolidBmp(3, 2, 10, 20, 30));
    ASSERT_TRUE(platform::browser::LoadPageImage(dir.path / "s.bmp", img));
    EXPECT_EQ(img.width, 3);
    EXPECT_EQ(img.pixels, std::vector<uint32_t>(6, 0xFF0A141Eu));
    // A JPEG: its size, and its colour within the rounding of the coding.
    std::vector<uint8_t> rgb(16 * 8 * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = 200;
        rgb[i + 1] = 40;
        rgb[i + 2] = 90;
    }
    ASSERT_TRUE(stbi_write_jpg((dir.path / "j.jpg").c_str(), 16, 8, 3, rgb.data(), 100));
    ASSERT_TRUE(platform::browser::LoadPageImage(dir.path / "j.jpg", img));
    ASSERT_EQ(img.width, 16);
    ASSERT_EQ(img.height, 8);
    ASSERT_EQ(img.pixels.size(), 16u * 8u);
    for (uint32_t p : img.pixels) {
        EXPECT_EQ(p >> 24, 0xFFu);
        EXPECT_NEAR(int(p >> 16 & 0xFF), 200, 3);
        EXPECT_NEAR(int(p >> 8 & 0xFF), 40, 3);
        EXPECT_NEAR(int(p & 0xFF), 90, 3);
    }
    std::ifstream whole(dir.path / "j.jpg", std::ios::binary);
    const std::string jpeg((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    dir.Write("cut.jpg", jpeg.substr(0, jpeg.size() / 2));
    EXPECT_FALSE(platform::browser::LoadPageImage(dir.path / "cut.jpg", img));
    dir.Write("broken.png", "\x89PNG\r\n\x1a\nrubbish");
    EXPECT_FALSE(platform::browser::LoadPageImage(dir.path / "broken.png", img));
    EXPECT_FALSE(platform::browser::LoadPageImage(dir.path / "none.jpg", img));
}

// A JPEG whose Huffman table counts more values than a table holds: refused before the
// decoder copies them past the table's end.
TEST(BrowserImages, AJpegTableWithMoreValuesThanItHoldsIsRefused)
{
    std::string jpeg = "\xFF\xD8\xFF\xC4";
    const int values = 300;
    const int length = 2 + 17 + values;
    jpeg += char(length >> 8);
    jpeg += char(length & 0xFF);
    jpeg += '\0'; // a DC table, number 0
    jpeg += std::string(14, '\0');
    jpeg += char(45);  // codes of 15 bits
    jpeg += char(255); // codes of 16 bits
    jpeg += std::string(values, '\x01');
    jpeg += "\xFF\xD9";
    TempDir dir;
    dir.Write("table.jpg", jpeg);
    platform::browser::PageImage img;
    EXPECT_FALSE(platform::browser::LoadPageImage(dir.path / "table.jpg", img));
    EXPECT_TRUE(img.pixels.empty());
}

TEST(BrowserLinks, ResolveAgainstThePageFolder)
{
    TempDir dir;
    dir.Write("Tutorial/Pics/A.BMP", "x");
    dir.Write("Tutorial/Schritt 2.htm", "x");
    const auto folder = dir.path / "Tutorial";
    EXPECT_EQ(platform::browser::ResolvePageLink(folder, "Schritt%202.htm"), folder / "Schritt 2.htm");
    EXPECT_EQ(platform::browser::ResolvePageLink(folder, "pics\\a.bmp"), folder / "Pics" / "A.BMP");
    EXPECT_EQ(platform::browser::ResolvePageLink(folder, "Pics/a.bmp#top"), folder / "Pics" / "A.BMP");
    EXPECT_EQ(platform::browser::ResolvePageLink(folder, "file://" + (folder / "pics/a.bmp").string()),
              folder / "Pics" / "A.BMP");
    for (const char* notLocal : {"http://x/y.htm", "mailto:a@b", "javascript:go()", "", "#top"})
        EXPECT_TRUE(platform::browser::ResolvePageLink(folder, notLocal).empty()) << notLocal;
}

TEST(BrowserMarkup, OldAttributesBecomeStyleAheadOfTheTagsOwn)
{
    using platform::browser::ConvertLegacyMarkup;
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"<BODY BGCOLOR=ff0000 TEXT=\"#00ff00\">", "<BODY bgcolor=\"ff0000\" text=\"#00ff00\" "
                                                   "style=\"background-color:#ff0000;color:#00ff00;\">"},
        {"<font color=red size=+2 style='color:blue'>", "<font color=\"red\" size=\"+2\" "
                                                        "style=\"color:red;font-size:24px;color:blue\">"},
        {"<img src=a.bmp align=right hspace=4>", "<img src=\"a.bmp\" align=\"right\" hspace=\"4\" "
                                                 "style=\"float:right;margin-left:4px;margin-right:4px;\">"},
        {"<table cellpadding=3><tr><td width=50%>", "<table cellpadding=3><tr><td width=\"50%\" "
                                                    "style=\"width:50%;padding:3px;\">"},
        {"<p>plain <b>text</b></p><!-- <td bgcolor=red> -->",
         "<p>plain <b>text</b></p><!-- <td bgcolor=red> -->"},
        {"<script>if (a<b) x='<td bgcolor=red>';</script>",
         "<script>if (a<b) x='<td bgcolor=red>';</script>"},
        // A value cannot end the attribute or the declaration it is copied into.
        {"<td bgcolor='\"><i>;x'>", "<td bgcolor=\"&quot;><i>;x\" style=\"background-color:ix;\">"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConvertLegacyMarkup(c.in), c.out) << c.in;
}

TEST(BrowserTexture, UploadsOnlyANewPaint)
{
    D3DTestRig rig;
    ASSERT_TRUE(rig.open(320, 240));
    TempDir dir;
    dir.Write("p.htm", "<body bgcolor=#204080></body>");
    Browser browser;
    ASSERT_TRUE(browser.Navigate((dir.path / "p.htm").string()));
    browser.SetControlRect({0, 0, 200, 200});
    platform::BrowserTexture texture;
    EXPECT_EQ(texture.Get(rig.dd, browser), nullptr) << "nothing painted yet";
    browser.Update();
    IDirectDrawSurface7* surface = texture.Get(rig.dd, browser);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(texture.Get(rig.dd, browser), surface);
    EXPECT_FALSE(browser.Update());
    EXPECT_EQ(texture.Get(rig.dd, browser), surface);
    EXPECT_EQ(texture.Uploads(), 1u) << "frames without a new paint draw the cached texture";
    DDSURFACEDESC2 desc;
    ASSERT_TRUE(SUCCEEDED(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr)));
    EXPECT_EQ(*static_cast<uint32_t*>(desc.lpSurface) & 0xFFFFFFu, 0x204080u);
    surface->Unlock(nullptr);
}

} // namespace

// Each level of nested tables doubled the layout's work: 24 levels in 400 bytes froze the game.
// The page is cut where its tables nest too deep, said in the log, and what comes before shows.
TEST_F(BrowserTest, TablesNestedTooDeepCutThePageQuickly)
{
    std::string html = "<body bgcolor=#102030><p>before</p>";
    for (int i = 0; i < 24; ++i)
        html += "<table><tr><td>";
    html += "deep";
    for (int i = 0; i < 24; ++i)
        html += "</td></tr></table>";
    const auto start = std::chrono::steady_clock::now();
    const Shot s = Render("deep.htm", html);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 2.0);
    EXPECT_EQ(s.at(5, 5), 0x102030u);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("deep.htm: tables nested deeper than 8 levels; the page is cut there"),
              std::string::npos)
        << log[0];

    // Eight levels are laid out whole.
    log.clear();
    std::string eight = "<body bgcolor=#102030>";
    for (int i = 0; i < 8; ++i)
        eight += "<table><tr><td>";
    eight += "x";
    Render("eight.htm", eight);
    EXPECT_TRUE(log.empty());
}

// The weight of a page's nested tables: each table around a byte weighs it `growth` times more.
// The cut falls where the budget ends, but never inside a tag or a character, and a page within
// the budget is not cut.
TEST(BrowserMarkup, TablesNestedAroundTextAreCutWhereTheirWeightPassesTheBudget)
{
    using platform::browser::TooMuchTableWork;
    const std::string deep = "<table><tr><td>" + std::string(100, 'a') + "</td></tr></table>";
    const std::string twoByte = "<table>" + std::string(20, 'x') + "\xC3\xA9\xC3\xA9\xC3\xA9";
    const struct
    {
        const char* what;
        std::string html;
        uint64_t budget;
        size_t cut;
    } cases[] = {
        {"within the budget", deep, 10000, std::string::npos},
        // 16 for <table>, then at weight 10 its 7 bytes, the tags <tr> and <td> (16 each) and the 4
        // bytes of <tr>: 446 by <td>, whose bytes and text take the 554 left up to byte 11 + 55.
        {"in the text", deep, 1000, 66},
        {"not inside the tag", deep, 40, 0},
        {"not inside a character", twoByte, 16 + 10 * 28, 27},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TooMuchTableWork(c.html, c.budget, 10), c.cut) << c.what;
}

// A page may link to any file: a link, a picture or a style sheet that leads out of the file roots
// is refused with a log line, and the page stays.
// A style sheet or picture a page names may be a folder: it is left out and the page shows.
TEST_F(BrowserTest, AStyleSheetOrPictureThatIsAFolderIsLeftOut)
{
    for (const char* folder : {"sheets", "pic.png", "pic.bmp"})
        std::filesystem::create_directories(dir.path / folder);
    const Shot s = Render("p.htm", "<link rel=stylesheet href='sheets'><style>@import 'sheets';</style>"
                                   "<body style='margin:0' bgcolor=#102030><img src='pic.png' width=20 "
                                   "height=20><img src='pic.bmp'><p>text</p>");
    ASSERT_EQ(s.w, 400);
    EXPECT_EQ(s.at(200, 200), 0x102030u);
}

TEST_F(BrowserTest, LinksPicturesAndStyleSheetsOutsideTheRootsAreRefused)
{
    TempDir outside;
    const std::string secret = (outside.path / "secret.htm").string();
    std::ofstream(secret) << "<body bgcolor=#FF00FF>secret</body>";
    std::ofstream(outside.path / "s.css") << "body { background-color: #00FF00 }";
    platform::SetFileRoots({dir.path});
    Render("p.htm", "<link rel=stylesheet href='" + (outside.path / "s.css").string() +
                        "'><body style='margin:0' bgcolor=#102030><a href='file://" + secret +
                        "'><img src='b.bmp' width=50 height=50></a>");
    dir.Write("b.bmp", SolidBmp(2, 2, 0, 0, 0));
    browser.SetHostRect({0, 0, 400, 300});
    browser.SetControlRect({0, 0, 400, 300});
    browser.Show(true);
    EXPECT_FALSE(browser.Click(10, 10));
    EXPECT_EQ(std::filesystem::path(browser.Location()).filename(), "p.htm");
    browser.Update();
    EXPECT_EQ(browser.Pixels()[size_t(200) * 400 + 200] & 0xFFFFFFu, 0x102030u) << "no outside style";
    platform::SetFileRoots({});
    int refused = 0;
    for (const std::string& line : log)
        refused += line.find("refused, it leads outside the installation folder") != std::string::npos;
    EXPECT_EQ(refused, 2) << ::testing::PrintToString(log);
}

// The renderer walks a page's tree and reads a style sheet's rules by recursion: 50,000 levels
// of any element overflowed the stack, and long selectors or deep blocks in a sheet took minutes.
// Each such page shows what comes before the cut, quickly, and says where it was cut.
TEST_F(BrowserTest, PagesAndStyleSheetsNestedTooDeepAreCutAndShowWhatComesBefore)
{
    const auto repeat = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += s;
        return out;
    };
    // Formatting tags the parser opens again by themselves after their block closed.
    const auto numbered = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += s + std::to_string(i) + ">";
        return out;
    };
    const std::string before = "<body style='margin:0' bgcolor=#102030><div style='height:20px;"
                               "background-color:#C04000'></div>";
    const std::string sheetBefore = "<style>body{margin:0;background-color:#102030}</style>";
    struct Case
    {
        const char* name;
        std::string page;
        const char* said;
    };
    const Case cases[] = {
        {"divs", before + repeat("<DIV>", 50000) + "deep", "elements nested deeper than 128 levels"},
        {"spans", before + repeat("<span>", 50000) + "deep", "elements nested deeper than 128 levels"},
        {"lists", before + repeat("<ul><li>", 30000) + "deep", "elements nested deeper than 128 levels"},
        {"fonts", before + repeat("<font size=2><b>", 30000) + "deep",
         "elements nested deeper than 128 levels"},
        // 100 levels of formatting opened again after their block, with 100 more inside.
        {"reopened", before + "<div>" + numbered("<b id=", 100) + "</div>x<div>" + repeat("<u>", 100) + "z",
         "elements nested deeper than 128 levels"},
        // Within the page's size bound, so that the sheet is read up to its rule.
        {"selector", sheetBefore + "<style>" + repeat("div ", 30000) + "{color:red}</style><p>x",
         "a style sheet nested deeper than 8 levels or with a selector of more than 8 parts"},
        {"media", sheetBefore + "<style>" + repeat("@media screen{", 50000) + "p{color:red}</style><p>x",
         "a style sheet nested deeper than 8 levels"},
        {"not", sheetBefore + "<style>p" + repeat(":not(", 50000) + "div{color:red}</style><p>x",
         "a style sheet nested deeper than 8 levels"},
    };
    for (const Case& c : cases) {
        log.clear();
        const auto start = std::chrono::steady_clock::now();
        const Shot s = Render(std::string(c.name) + ".htm", c.page);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, 10.0) << c.name;
        ASSERT_EQ(s.w, 400) << c.name;
        EXPECT_EQ(s.at(200, 200), 0x102030u) << c.name << ": the page before the cut";
        // Pages this large are cut at their size or breadth as well, first.
        ASSERT_FALSE(log.empty()) << c.name;
        EXPECT_NE(log.back().find(std::string(c.name) + ".htm: " + c.said), std::string::npos) << log.back();
        for (size_t i = 0; i + 1 < log.size(); ++i)
            EXPECT_TRUE(
                log[i].find(".htm: larger than 131072 bytes; the page is cut there") != std::string::npos ||
                log[i].find(".htm: more than 10000 elements; the page is cut there") != std::string::npos)
                << c.name << ::testing::PrintToString(log);
    }

    // A linked sheet is cut the same way, and named.
    log.clear();
    dir.Write("deep.css", "body{margin:0;background-color:#102030}" + repeat("div ", 30000) + "{color:red}");
    const Shot linked = Render("linked.htm", "<link rel=stylesheet href='deep.css'><p>x");
    EXPECT_EQ(linked.at(200, 200), 0x102030u);
    ASSERT_EQ(log.size(), 1u) << ::testing::PrintToString(log);
    EXPECT_NE(log[0].find("deep.css: a style sheet nested deeper than"), std::string::npos) << log[0];
    // A sheet of tens of thousands of rules is cut at its size, and named.
    log.clear();
    dir.Write("many.css", "body{margin:0;background-color:#102030}" + repeat("div{color:red}", 40000));
    const Shot many = Render("many.htm", "<link rel=stylesheet href='many.css'><p>x");
    EXPECT_EQ(many.at(200, 200), 0x102030u);
    ASSERT_EQ(log.size(), 1u) << ::testing::PrintToString(log);
    EXPECT_NE(log[0].find("many.css: larger than 131072 bytes; the sheet is cut there"), std::string::npos)
        << log[0];

    // What real pages have is read whole: 120 levels of elements, selectors of eight parts,
    // blocks and brackets a few deep, values of many.
    log.clear();
    const Shot whole = Render("whole.htm", sheetBefore + "<style>@media screen{p:not(.a){color:#E0E0E0}}" +
                                               "body " + repeat("div ", 6) + "p{margin:0 1px 2px 3px;" +
                                               "font-family:a b c d e f g h i j k l, sans-serif}</style>" +
                                               repeat("<div>", 120) + "<p>" + repeat("deep ", 400));
    EXPECT_TRUE(log.empty()) << ::testing::PrintToString(log);
    EXPECT_GT(whole.count(0xE0E0E0u), 100) << "the text inside 120 levels";
}

// A page too large or too broad to lay out in a moment held the game's start: 16 MB of text in one
// line took half a minute, a table of 700 x 700 cells 18 seconds, half a million spans ten. Each is
// cut, quickly, where it passes its bound, the log says so, and what comes before shows.
TEST_F(BrowserTest, PagesTooLargeOrTooBroadAreCutAndShowWhatComesBefore)
{
    const auto repeat = [](const std::string& s, int n) {
        std::string out;
        out.reserve(s.size() * size_t(n));
        for (int i = 0; i < n; ++i)
            out += s;
        return out;
    };
    const std::string before = "<body style='margin:0' bgcolor=#102030>";
    const char* const large = "larger than 131072 bytes; the page is cut there";
    const char* const broad = "more than 10000 elements; the page is cut there";
    const std::vector<CutPage> cases = {
        {"line", before + "<p>" + std::string((16 << 20) - 100, 'a'), {large}},
        {"table",
         before + "<table>" + repeat("<tr>" + repeat("<td>x</td>", 700) + "</tr>", 700),
         {large, broad}},
        {"spans", before + "<p>" + repeat("<span>x</span>", 500000), {large}},
        {"breaks", before + repeat("<br>", 30000), {broad}},
    };
    ExpectCutInTime(cases, 10.0);

    // A large page of what tutorial pages hold is read whole.
    log.clear();
    const Shot whole = Render("whole.htm", before + repeat("<p>Lorem <b>ipsum</b> dolor sit amet</p>", 3000));
    EXPECT_TRUE(log.empty()) << ::testing::PrintToString(log);
    EXPECT_EQ(whole.at(399, 299), 0x102030u);
}

// Tables are the boxes the styles lay out as tables, whatever the tags are called: twelve boxes of
// display:table around 500 words, their closing tags spelt in an attribute or a style sheet, took
// half a minute, and 200 cells spanning 100000 columns each as long and a gigabyte. The layout is
// bounded by the boxes and grid places it makes: the page is cut quickly and the log says why.
TEST_F(BrowserTest, TablesMadeByStylesAndWideSpansAreBoundedByWhatTheLayoutMakes)
{
    const auto repeat = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += s;
        return out;
    };
    std::string words;
    for (int i = 0; i < 500; ++i)
        words += "word" + std::to_string(i) + ' ';
    const std::string before = "<body style='margin:0' bgcolor=#102030><p>before</p>";
    const std::string styled = "<style>.t{display:table} i:after{content:'</table>'}</style>";
    const char* const deep = "tables nested deeper than 8 levels; the page is cut there";
    const char* const heavy = "too much inside nested tables to lay out in a moment; the page is cut there";
    const char* const wide =
        "a cell spans more than 1000 columns or 65534 rows; it is read as spanning that many";
    const std::vector<CutPage> cases = {
        {"styled", before + styled + repeat("<div class=t><i title='</table>'></i>", 12) + words, {deep}},
        {"inline", before + repeat("<span style='display:inline-table'>", 7) + words, {heavy}},
        {"columns", before + "<table>" + repeat("<tr><td colspan=100000>x</td></tr>", 200), {wide, heavy}},
        {"rows", before + "<table>" + repeat("<tr><td rowspan=&#x31;00000>x</td></tr>", 200), {wide}},
        {"cells",
         before + "<table><tr>" + repeat("<td>x</td>", 1000) + "</tr>" + repeat("<tr><td>y</td></tr>", 1000),
         {heavy}},
    };
    ExpectCutInTime(cases, 5.0);

    // Eight styled tables around a few words, and a cell spanning a thousand columns, are whole.
    log.clear();
    Render("eight.htm", before + styled + repeat("<div class=t>", 8) + "x" + repeat("</div>", 8) +
                            "<table><tr><td colspan=1000>x<tr><td>y</table>");
    EXPECT_TRUE(log.empty()) << ::testing::PrintToString(log);
}
