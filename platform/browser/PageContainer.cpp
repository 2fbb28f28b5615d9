/*
 * Implements the litehtml document container: fonts, text, backgrounds, borders, list markers,
 * clipping, images, links and imported style sheets. Drawing goes to a Canvas, a row-major 32-bit
 * pixel buffer with a stack of clip rectangles, which litehtml passes back as its hdc handle.
 * Fonts are heap objects handed out as handles and freed in delete_font. Images are loaded on
 * first request and cached per source string, failures included; a failure is kept as a message
 * and drawn as a grey box naming it. Every link, image and imported sheet is resolved through
 * Resolve, which refuses paths outside the file roots.
 */
#include "platform/browser/PageParts.h"
#include "platform/files/WinPath.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <strings.h>

namespace platform::browser {

namespace {

// When the rectangles do not overlap, width or height is 0 rather than negative, so loops over the
// result do nothing.
litehtml::position Intersect(const litehtml::position& a, const litehtml::position& b)
{
    const int l = std::max(a.left(), b.left()), t = std::max(a.top(), b.top());
    const int r = std::min(a.right(), b.right()), btm = std::min(a.bottom(), b.bottom());
    return litehtml::position(l, t, std::max(0, r - l), std::max(0, btm - t));
}

// Mixes each channel by alpha with rounding and always returns an opaque pixel; 255 over a black
// pixel at alpha 128 gives (255*128+127)/255 = 128.
uint32_t Blend(uint32_t dst, uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    if (a >= 255)
        return 0xFF000000u | r << 16 | g << 8 | b;
    const uint32_t dr = (dst >> 16) & 0xFF, dg = (dst >> 8) & 0xFF, db = dst & 0xFF;
    return 0xFF000000u | ((r * a + dr * (255 - a) + 127) / 255) << 16 |
           ((g * a + dg * (255 - a) + 127) / 255) << 8 | ((b * a + db * (255 - a) + 127) / 255);
}

// hdc is the Canvas pointer that the drawing code gave litehtml.
Canvas* CanvasOf(litehtml::uint_ptr hdc)
{
    return reinterpret_cast<Canvas*>(hdc);
}

} // namespace

litehtml::position Canvas::Bounds() const
{
    litehtml::position all(0, 0, width, height);
    // Each pusher intersects its clip with the current bounds, so the top entry alone is the full
    // clip.
    return clips.empty() ? all : Intersect(all, clips.back());
}

void Canvas::FillRect(const litehtml::position& rect, litehtml::web_color color)
{
    if (!pixels || color.alpha == 0)
        return;
    // Clipping to Bounds keeps every write inside the buffer; one row is `width` pixels.
    const litehtml::position r = Intersect(rect, Bounds());
    for (int y = r.top(); y < r.bottom(); ++y) {
        uint32_t* line = pixels + size_t(y) * size_t(width);
        for (int x = r.left(); x < r.right(); ++x)
            line[x] = Blend(line[x], color.red, color.green, color.blue, color.alpha);
    }
}

PageContainer::PageContainer() = default;
PageContainer::~PageContainer() = default;

litehtml::uint_ptr PageContainer::create_font(const litehtml::tchar_t* /*faceName*/, int size, int weight,
                                              litehtml::font_style italic, unsigned int decoration,
                                              litehtml::font_metrics* fm)
{
    // One family for every face the pages name: the game ships DejaVu Sans only.
    auto font = std::make_unique<Font>();
    // Sizes are clamped, so 300 becomes 200 and 2 becomes 4.
    size = std::clamp(size, 4, 200);
    // Weights from 600 up are drawn bold; a face that fails to load yields the null handle 0.
    if (!font->face.CreateStyled(size, weight >= 600, italic == litehtml::fontStyleItalic))
        return 0;
    font->decoration = decoration;
    if (fm) {
        fm->ascent = font->face.Ascent();
        fm->descent = font->face.Descent();
        fm->height = font->face.LineHeight();
        fm->x_height = font->face.TextWidthUtf8("x");
        // draw_spaces is set whenever any decoration is requested.
        fm->draw_spaces = decoration != 0;
    }
    // Ownership passes to litehtml until delete_font returns the handle.
    return reinterpret_cast<litehtml::uint_ptr>(font.release());
}

void PageContainer::delete_font(litehtml::uint_ptr hFont)
{
    delete reinterpret_cast<Font*>(hFont);
}

int PageContainer::text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont)
{
    const Font* font = reinterpret_cast<const Font*>(hFont);
    // Null font or text measures as 0.
    return font && text ? font->face.TextWidthUtf8(text) : 0;
}

void PageContainer::draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
                              litehtml::web_color color, const litehtml::position& pos)
{
    Canvas* c = CanvasOf(hdc);
    const Font* font = reinterpret_cast<const Font*>(hFont);
    if (!c || !c->pixels || !font || !text)
        return;
    const litehtml::position b = c->Bounds();
    if (b.width <= 0 || b.height <= 0)
        return;
    // The text is drawn into the clip area as its own smaller picture.
    uint32_t* origin = c->pixels + size_t(b.top()) * size_t(c->width) + size_t(b.left());
    // With pos.bottom() 100, ascent 12 and descent 4, the glyph box starts at 84 and the baseline
    // is at 96.
    const int top = pos.bottom() - font->face.Descent() - font->face.Ascent();
    const uint32_t rgb = uint32_t(color.red) << 16 | uint32_t(color.green) << 8 | color.blue;
    font->face.DrawTextUtf8(origin, b.width, b.height, c->width * 4, pos.left() - b.left(), top - b.top(),
                            text, rgb);
    if (font->decoration & (litehtml::font_decoration_underline | litehtml::font_decoration_linethrough)) {
        const int w = font->face.TextWidthUtf8(text);
        const int baseline = top + font->face.Ascent();
        if (font->decoration & litehtml::font_decoration_underline)
            c->FillRect(litehtml::position(pos.left(), baseline + 1, w, 1), color);
        if (font->decoration & litehtml::font_decoration_linethrough)
            c->FillRect(litehtml::position(pos.left(), baseline - font->face.Ascent() / 3, w, 1), color);
    }
}

int PageContainer::pt_to_px(int pt) const
{
    // 96 pixels per inch against 72 points per inch: 12pt gives 16px; integer division truncates,
    // so 10pt gives 13px.
    return pt * 96 / 72;
}

int PageContainer::get_default_font_size() const
{
    return 16;
}

const litehtml::tchar_t* PageContainer::get_default_font_name() const
{
    return "DejaVu Sans";
}

void PageContainer::draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker)
{
    Canvas* c = CanvasOf(hdc);
    if (!c)
        return;
    // An image marker is painted as a single unrepeated background at the marker box; if the image
    // cannot be used, Image returns null and a shape is drawn instead.
    if (!marker.image.empty()) {
        if (const PageImage* img = Image(marker.image.c_str())) {
            litehtml::background_paint bg;
            bg.image = marker.image;
            bg.clip_box = bg.origin_box = bg.border_box = marker.pos;
            bg.image_size.width = img->width;
            bg.image_size.height = img->height;
            bg.position_x = marker.pos.x;
            bg.position_y = marker.pos.y;
            bg.repeat = litehtml::background_repeat_no_repeat;
            bg.color = litehtml::web_color(0, 0, 0, 0);
            draw_background(hdc, bg);
            return;
        }
    }
    // Numbered markers come as text from the renderer; the rest are small shapes.
    litehtml::position p = marker.pos;
    // A circle is drawn as a one-pixel outline; every other type except none is a filled box.
    if (marker.marker_type == litehtml::list_style_type_circle) {
        c->FillRect(litehtml::position(p.x, p.y, p.width, 1), marker.color);
        c->FillRect(litehtml::position(p.x, p.bottom() - 1, p.width, 1), marker.color);
        c->FillRect(litehtml::position(p.x, p.y, 1, p.height), marker.color);
        c->FillRect(litehtml::position(p.right() - 1, p.y, 1, p.height), marker.color);
    } else if (marker.marker_type != litehtml::list_style_type_none) {
        c->FillRect(p, marker.color);
    }
}

std::filesystem::path PageContainer::Resolve(std::string_view link)
{
    std::filesystem::path file = ResolvePageLink(folder_, link);
    // An empty path is returned as it is; any other must lie inside the file roots, and a refused
    // link is logged and becomes empty.
    if (file.empty() || InsideFileRoots(file))
        return file;
    if (log)
        log(std::string(link) + ": refused, it leads outside the installation folder");
    return {};
}

const PageImage* PageContainer::ImageEntry(const litehtml::tchar_t* src)
{
    if (!src || !*src)
        return nullptr;
    // Keyed by the source string, with failures stored too, so each source is loaded and logged
    // once.
    auto it = images.find(src);
    if (it == images.end()) {
        PageImage image;
        const std::filesystem::path file = Resolve(src);
        // This reason stands when Resolve refused the link; LoadPageImage can replace it with its
        // own.
        std::string why = "it leads outside the installation folder";
        // A missing picture is named in its place and in the log; the rest of the page still shows.
        if (file.empty() || !LoadPageImage(file, image, &why)) {
            const std::string name = file.empty() ? std::string(src) : file.filename().string();
            image.missing = name + " cannot be read: " + why;
            // Refused links were already logged by Resolve, so only load failures are logged here.
            if (log && !file.empty())
                log(file.string() + ": picture cannot be read: " + why);
        }
        it = images.emplace(src, std::move(image)).first;
    }
    return &it->second;
}

const PageImage* PageContainer::Image(const litehtml::tchar_t* src)
{
    const PageImage* image = ImageEntry(src);
    // Entries without pixels, including missing ones, come back as null; ImageEntry still returns
    // them.
    return image && !image->pixels.empty() ? image : nullptr;
}

const platform::TextFont* PageContainer::MissingFont()
{
    // Created once on first use; a face that failed to load is not retried, and null is returned
    // each time.
    if (!missingFont_) {
        missingFont_ = std::make_unique<platform::TextFont>();
        missingFont_->CreateStyled(12, false, false);
    }
    return missingFont_->IsLoaded() ? missingFont_.get() : nullptr;
}

void PageContainer::DrawMissing(Canvas& c, const litehtml::position& box, const std::string& text)
{
    // The clip keeps the frame and text inside the box; it is popped at the end.
    c.clips.push_back(Intersect(c.Bounds(), box));
    const litehtml::web_color frame(96, 96, 96), face(224, 224, 224);
    c.FillRect(box, frame);
    // The face drawn one pixel inside the frame leaves a one-pixel border.
    c.FillRect(litehtml::position(box.x + 1, box.y + 1, box.width - 2, box.height - 2), face);
    const platform::TextFont* font = MissingFont();
    const litehtml::position b = c.Bounds();
    if (font && b.width > 0 && b.height > 0) {
        // The words wrapped to the box, a line at a time.
        uint32_t* origin = c.pixels + size_t(b.top()) * size_t(c.width) + size_t(b.left());
        // Leaves 3 pixels on each side.
        const int inner = std::max(1, box.width - 6);
        int y = box.y + 3;
        std::string line;
        size_t at = 0;
        // Greedy word wrap: `at <= text.size()` also takes the empty word after a trailing space,
        // and the loop stops once `at` passes the end or the lines pass the box; a word wider than
        // the box gets its own clipped line.
        while (at <= text.size() && y < box.bottom()) {
            size_t end = text.find(' ', at);
            if (end == std::string::npos)
                end = text.size();
            const std::string word = text.substr(at, end - at);
            const std::string longer = line.empty() ? word : line + " " + word;
            if (!line.empty() && font->TextWidthUtf8(longer) > inner) {
                font->DrawTextUtf8(origin, b.width, b.height, c.width * 4, box.x + 3 - b.left(), y - b.top(),
                                   line, 0x202020u);
                y += font->LineHeight();
                line = word;
            } else {
                line = longer;
            }
            at = end + 1;
        }
        // The last collected line is drawn here.
        if (!line.empty() && y < box.bottom())
            font->DrawTextUtf8(origin, b.width, b.height, c.width * 4, box.x + 3 - b.left(), y - b.top(),
                               line, 0x202020u);
    }
    c.clips.pop_back();
}

void PageContainer::load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* /*baseurl*/,
                               bool /*redraw_on_ready*/)
{
    // Loads the image into the cache at once; the redraw flag is not needed because loading
    // happens here.
    Image(src);
}

void PageContainer::get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* /*baseurl*/,
                                   litehtml::size& sz)
{
    const PageImage* img = ImageEntry(src);
    if (img && img->pixels.empty() && !img->missing.empty()) {
        // Room for the name and the reason where the page gives the picture no size of its own.
        const platform::TextFont* font = MissingFont();
        // A missing image gets room for its message plus 8 pixels, capped at 240 wide and at three
        // lines or 96 tall, or 96 by 48 without a font; an empty source gives 0 by 0.
        sz.width = font ? std::min(font->TextWidthUtf8(img->missing) + 8, 240) : 96;
        sz.height = font ? std::min(3 * font->LineHeight() + 8, 96) : 48;
        return;
    }
    sz.width = img ? img->width : 0;
    sz.height = img ? img->height : 0;
}

void PageContainer::draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg)
{
    Canvas* c = CanvasOf(hdc);
    if (!c || !c->pixels)
        return;
    // Pushed clip is popped at the end; the colour is filled first and the image drawn over it.
    c->clips.push_back(Intersect(c->Bounds(), bg.clip_box));
    c->FillRect(bg.clip_box, bg.color);
    const PageImage* entry = bg.image.empty() ? nullptr : ImageEntry(bg.image.c_str());
    const PageImage* img = entry && !entry->pixels.empty() ? entry : nullptr;
    // A missing picture is drawn at the image's position and size.
    if (entry && !img && !entry->missing.empty() && bg.image_size.width > 0 && bg.image_size.height > 0)
        DrawMissing(
            *c, litehtml::position(bg.position_x, bg.position_y, bg.image_size.width, bg.image_size.height),
            entry->missing);
    if (img && bg.image_size.width > 0 && bg.image_size.height > 0) {
        const int w = bg.image_size.width, h = bg.image_size.height;
        const litehtml::position area = c->Bounds();
        int x0 = bg.position_x, y0 = bg.position_y;
        int x1 = x0 + w, y1 = y0 + h;
        const bool repeatX = bg.repeat == litehtml::background_repeat_repeat ||
                             bg.repeat == litehtml::background_repeat_repeat_x;
        const bool repeatY = bg.repeat == litehtml::background_repeat_repeat ||
                             bg.repeat == litehtml::background_repeat_repeat_y;
        // A repeating axis covers the whole clip instead of one tile.
        if (repeatX) {
            x0 = area.left();
            x1 = area.right();
        }
        if (repeatY) {
            y0 = area.top();
            y1 = area.bottom();
        }
        const litehtml::position r = Intersect(area, litehtml::position(x0, y0, x1 - x0, y1 - y0));
        for (int y = r.top(); y < r.bottom(); ++y) {
            int iy = y - bg.position_y;
            // Positive modulo maps pixels left of or above the origin into the tile: ix -3 with w
            // 10 gives 7.
            iy = ((iy % h) + h) % h;
            // Nearest-neighbour scaling from the drawn size to the image: a 20-pixel-wide image
            // drawn 10 wide maps ix 7 to sx 14.
            const int sy = int(int64_t(iy) * img->height / h);
            uint32_t* line = c->pixels + size_t(y) * size_t(c->width);
            for (int x = r.left(); x < r.right(); ++x) {
                int ix = x - bg.position_x;
                ix = ((ix % w) + w) % w;
                const int sx = int(int64_t(ix) * img->width / w);
                const uint32_t s = img->pixels[size_t(sy) * size_t(img->width) + size_t(sx)];
                // The source pixel's top byte is used as its alpha.
                line[x] = Blend(line[x], (s >> 16) & 0xFF, (s >> 8) & 0xFF, s & 0xFF, s >> 24);
            }
        }
    }
    c->clips.pop_back();
}

void PageContainer::draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders,
                                 const litehtml::position& p, bool /*root*/)
{
    Canvas* c = CanvasOf(hdc);
    if (!c)
        return;
    // A width of 0 or less, or the none or hidden style, draws nothing.
    auto visible = [](const litehtml::border& b) {
        return b.width > 0 && b.style != litehtml::border_style_none &&
               b.style != litehtml::border_style_hidden;
    };
    // Inset and outset borders shade their sides, as old pages expect of tables.
    auto shade = [](const litehtml::border& b, bool topLeft) {
        // Halves each channel, so 200 becomes 100; inset darkens top and left, outset bottom and
        // right, and other styles draw solid.
        litehtml::web_color col = b.color;
        const bool darker = (b.style == litehtml::border_style_inset && topLeft) ||
                            (b.style == litehtml::border_style_outset && !topLeft);
        if (darker) {
            col.red = litehtml::byte(col.red / 2);
            col.green = litehtml::byte(col.green / 2);
            col.blue = litehtml::byte(col.blue / 2);
        }
        return col;
    };
    // Top and bottom span the full width and the sides the full height, so the sides overdraw the
    // corners.
    if (visible(borders.top))
        c->FillRect(litehtml::position(p.x, p.y, p.width, borders.top.width), shade(borders.top, true));
    if (visible(borders.bottom))
        c->FillRect(litehtml::position(p.x, p.bottom() - borders.bottom.width, p.width, borders.bottom.width),
                    shade(borders.bottom, false));
    if (visible(borders.left))
        c->FillRect(litehtml::position(p.x, p.y, borders.left.width, p.height), shade(borders.left, true));
    if (visible(borders.right))
        c->FillRect(litehtml::position(p.right() - borders.right.width, p.y, borders.right.width, p.height),
                    shade(borders.right, false));
}

void PageContainer::set_caption(const litehtml::tchar_t* /*caption*/) {}

void PageContainer::set_base_url(const litehtml::tchar_t* /*base_url*/) {}

void PageContainer::link(const std::shared_ptr<litehtml::document>& /*doc*/,
                         const litehtml::element::ptr& /*el*/)
{
}

void PageContainer::on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr& /*el*/)
{
    if (!url)
        return;
    // Unresolved or refused links do nothing.
    const std::filesystem::path file = Resolve(url);
    if (!file.empty() && onLink)
        onLink(file);
}

void PageContainer::set_cursor(const litehtml::tchar_t* /*cursor*/) {}

void PageContainer::transform_text(litehtml::tstring& text, litehtml::text_transform tt)
{
    // ASCII letters only; the pages are Western European text.
    if (tt == litehtml::text_transform_uppercase) {
        for (char& ch : text)
            if (ch >= 'a' && ch <= 'z')
                ch = char(ch - 'a' + 'A');
    } else if (tt == litehtml::text_transform_lowercase) {
        for (char& ch : text)
            if (ch >= 'A' && ch <= 'Z')
                ch = char(ch - 'A' + 'a');
    } else if (tt == litehtml::text_transform_capitalize && !text.empty() && text[0] >= 'a' &&
               text[0] <= 'z') {
        // Capitalize changes only the first character of the string litehtml passes.
        text[0] = char(text[0] - 'a' + 'A');
    }
}

void PageContainer::import_css(litehtml::tstring& text, const litehtml::tstring& url,
                               litehtml::tstring& /*baseurl*/)
{
    // Cleared first so every early return leaves an empty sheet.
    text.clear();
    const std::filesystem::path file = Resolve(url);
    std::error_code ec;
    // A folder opens as a stream whose first read throws: it is no style sheet.
    if (file.empty() || !std::filesystem::is_regular_file(file, ec))
        return;
    std::ifstream in(file, std::ios::binary);
    if (in) {
        // One byte past the limit is read, so a count above kMaxStyleText shows the file is
        // larger.
        text.resize(kMaxStyleText + 1);
        in.read(text.data(), std::streamsize(text.size()));
        text.resize(size_t(std::max<std::streamsize>(in.gcount(), 0)));
    }
    if (text.size() > kMaxStyleText) {
        text.resize(kMaxStyleText);
        if (log)
            log(file.string() + ": larger than " + std::to_string(kMaxStyleText) +
                " bytes; the sheet is cut there");
    }
    // npos keeps the sheet; otherwise it is cut at the returned offset.
    const size_t cut = TooComplexStyle(text);
    if (cut != std::string::npos) {
        text.resize(cut);
        if (log)
            log(file.string() + ": a style sheet nested deeper than " + std::to_string(kMaxStyleNesting) +
                " levels or with a selector of more than " + std::to_string(kMaxStyleParts) +
                " parts; the sheet is cut there");
    }
    // The same step runs on inline style bodies in ConvertLegacyMarkup.
    BlankStrayBraces(text);
}

void PageContainer::set_clip(const litehtml::position& pos, const litehtml::border_radiuses& /*bdr_radius*/,
                             bool valid_x, bool valid_y)
{
    if (!canvas_)
        return;
    litehtml::position clip = pos;
    const litehtml::position current = canvas_->Bounds();
    // An axis marked invalid keeps the current clip's extent on that axis.
    if (!valid_x) {
        clip.x = current.x;
        clip.width = current.width;
    }
    if (!valid_y) {
        clip.y = current.y;
        clip.height = current.height;
    }
    // Intersected with the current clip, so nested clips only shrink; del_clip pops one, and extra
    // pops on an empty stack are ignored.
    canvas_->clips.push_back(Intersect(current, clip));
}

void PageContainer::del_clip()
{
    if (canvas_ && !canvas_->clips.empty())
        canvas_->clips.pop_back();
}

void PageContainer::get_client_rect(litehtml::position& client) const
{
    client = litehtml::position(0, 0, viewWidth, viewHeight);
}

std::shared_ptr<litehtml::element>
PageContainer::create_element(const litehtml::tchar_t* tag_name, const litehtml::string_map& /*attributes*/,
                              const std::shared_ptr<litehtml::document>& doc)
{
    // The page's root makes the table grids when it is first set up, as the page is parsed; while
    // the grids are held back it leaves that to the next time, once the page is measured and cut.
    struct Root : litehtml::html_tag
    {
        // Holds a reference to gridsHeldBack, so the container must outlive the element, and each
        // later init sees the flag's value at that time.
        Root(const std::shared_ptr<litehtml::document>& d, const bool& held)
            : litehtml::html_tag(d), held(held)
        {
        }
        void init() override
        {
            if (!held)
                litehtml::html_tag::init();
        }
        const bool& held;
    };
    // Only the html element is replaced; every other tag gets nullptr, leaving the element to
    // litehtml.
    if (tag_name && strcasecmp(tag_name, "html") == 0)
        return std::make_shared<Root>(doc, gridsHeldBack);
    return nullptr;
}

void PageContainer::get_media_features(litehtml::media_features& media) const
{
    media.type = litehtml::media_type_screen;
    media.width = media.device_width = viewWidth;
    media.height = media.device_height = viewHeight;
    // Reports 8 bits per colour, 256 palette entries and 96 dots per inch, with the view's size as
    // both screen and device size.
    media.color = 8;
    media.monochrome = 0;
    media.color_index = 256;
    media.resolution = 96;
}

void PageContainer::get_language(litehtml::tstring& language, litehtml::tstring& culture) const
{
    // English, with no culture.
    language = "en";
    culture.clear();
}

} // namespace platform::browser
