#pragma once
// The inside of the page view: the default style sheet, the rewrite of old
// presentational markup into style, the page's images and the renderer's
// drawing container.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <litehtml/litehtml.h>

#include "platform/gdi/Gdi.h"

namespace platform::browser {

const char* MasterStyleSheet();

// Old attributes (bgcolor, align, font color and size, table widths and padding,
// image spacing) become the equal inline style, ahead of the tag's own style so
// that an author's style still wins. Everything else is copied unchanged, but for a style
// element's sheet too complex to read (see TooComplexStyle), which is cut and counted in
// `cutSheets`.
std::string ConvertLegacyMarkup(std::string_view html, int* cutSheets = nullptr);

// Where a page must be cut so that no element lies more than `maxDepth` deep (the renderer
// walks its tree by recursion, and its work grows with the depth), or npos.
size_t TooDeepElement(std::string_view html, int maxDepth);

// Where a page must be cut so that it holds no more than `maxElements` start tags (the
// renderer makes, styles and lays out each in turn: half a million took ten seconds), or npos.
size_t TooManyElements(std::string_view html, int maxElements);

// Where a page must be cut so that the layout's work stays within `budget`: every byte and start
// tag weighs `growth` times more for each table around it (the renderer measures a table's cells
// again for each table it lies in), or npos. The cut is at a tag or a character's start.
size_t TooMuchTableWork(std::string_view html, uint64_t budget, int growth);

// The most columns and rows a cell may span, as other page views read them: the layout makes a
// grid place for each column a cell spans, so 200 cells of colspan 100000 held the game half a minute.
constexpr int kMaxColumnSpan = 1000;
constexpr int kMaxRowSpan = 65534;
// The page is parsed with the spans set aside under these names, measured with them (bounded),
// cut, and the spans are given back before the grids are made (see PageContainer::gridsHeldBack).
constexpr const char* kColumnSpanAside = "data-aside-colspan";
constexpr const char* kRowSpanAside = "data-aside-rowspan";
// Renames each colspan and rowspan to its name aside, a value more than its bound rewritten to the
// bound (on any element: a style can make any element a cell). The count of values rewritten.
int SetCellSpansAside(std::string& html);

// Nesting of blocks and brackets, and the compound parts of one selector, that a style sheet
// may have: the renderer reads both by recursion, in time growing with their square, and
// matches a selector against the page in time that grows steeply with its parts.
constexpr int kMaxStyleNesting = 8;
constexpr int kMaxStyleParts = 8;
// A sheet is read up to this size: tens of thousands of rules would hold the layout for long and
// take gigabytes; a real sheet stays far below.
constexpr size_t kMaxStyleText = 128 << 10;
// Where a style sheet must be cut (at the start of the rule that passes a limit above), or npos.
size_t TooComplexStyle(std::string_view css);
// A closing brace with no block open is read as a blank, as a browser passes over it: the
// renderer takes the rest of the sheet after one as a selector again and again, in time and
// memory growing with the square of the sheet. The count blanked.
int BlankStrayBraces(std::string& css);

// An image decoded to 32-bit pixels 0xAARRGGBB, rows top first.
struct PageImage
{
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    // For a picture that could not be had: what the page shows in its place ("Step1.bmp cannot be
    // read: No such file or directory").
    std::string missing;
};
// PNG and JPEG through stb_image, the rest through the image library; false when
// the file is missing or cannot be decoded, with the reason in `why` when given.
bool LoadPageImage(const std::filesystem::path& file, PageImage& out, std::string* why = nullptr);

// The file a link or image source on a page names: relative to the page's folder,
// matched case-insensitively; "file:" prefixes are accepted. Empty for anything
// that is not a local file (a web address, "javascript:", an empty source).
std::filesystem::path ResolvePageLink(const std::filesystem::path& pageFolder, std::string_view link);

// 32-bit pixels with a stack of clip rectangles.
struct Canvas
{
    uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    std::vector<litehtml::position> clips;
    // The drawable area: the canvas cut by the innermost clip.
    litehtml::position Bounds() const;
    void FillRect(const litehtml::position& rect, litehtml::web_color color);
};

class PageContainer : public litehtml::document_container
{
public:
    PageContainer();
    ~PageContainer();

    void SetPageFolder(const std::filesystem::path& folder) { folder_ = folder; }
    void SetViewSize(int width, int height)
    {
        viewWidth = width;
        viewHeight = height;
    }
    // Called for a click on a link to a local file.
    std::function<void(const std::filesystem::path&)> onLink;
    // Told of a link, picture or style sheet refused because it leads outside the file roots.
    std::function<void(const std::string&)> log;

    litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight,
                                   litehtml::font_style italic, unsigned int decoration,
                                   litehtml::font_metrics* fm) override;
    void delete_font(litehtml::uint_ptr hFont) override;
    int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) override;
    void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
                   litehtml::web_color color, const litehtml::position& pos) override;
    int pt_to_px(int pt) const override;
    int get_default_font_size() const override;
    const litehtml::tchar_t* get_default_font_name() const override;
    void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override;
    void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl,
                    bool redraw_on_ready) override;
    void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl,
                        litehtml::size& sz) override;
    void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override;
    void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders,
                      const litehtml::position& draw_pos, bool root) override;
    void set_caption(const litehtml::tchar_t* caption) override;
    void set_base_url(const litehtml::tchar_t* base_url) override;
    void link(const std::shared_ptr<litehtml::document>& doc, const litehtml::element::ptr& el) override;
    void on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr& el) override;
    void set_cursor(const litehtml::tchar_t* cursor) override;
    void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override;
    void import_css(litehtml::tstring& text, const litehtml::tstring& url,
                    litehtml::tstring& baseurl) override;
    void set_clip(const litehtml::position& pos, const litehtml::border_radiuses& bdr_radius, bool valid_x,
                  bool valid_y) override;
    void del_clip() override;
    void get_client_rect(litehtml::position& client) const override;
    std::shared_ptr<litehtml::element>
    create_element(const litehtml::tchar_t* tag_name, const litehtml::string_map& attributes,
                   const std::shared_ptr<litehtml::document>& doc) override;
    void get_media_features(litehtml::media_features& media) const override;
    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override;

    // While set, a page parsed makes no table grid (each place of a grid is made before the page
    // can be measured: a row of thousands of cells over thousands of rows took half a gigabyte);
    // its root's next set-up makes them.
    bool gridsHeldBack = false;

    // The canvas the next draw paints on (litehtml hands it back as its device handle).
    void SetCanvas(Canvas* canvas) { canvas_ = canvas; }

private:
    // A link of the page as a local file inside the file roots; empty otherwise.
    std::filesystem::path Resolve(std::string_view link);

    struct Font
    {
        platform::TextFont face;
        unsigned decoration = 0;
    };
    const PageImage* Image(const litehtml::tchar_t* src);
    // The image of `src` as loaded or found missing; null for no source.
    const PageImage* ImageEntry(const litehtml::tchar_t* src);
    // A missing picture's place: its name and the reason in a framed box.
    void DrawMissing(Canvas& c, const litehtml::position& box, const std::string& text);
    const platform::TextFont* MissingFont();

    std::filesystem::path folder_;
    int viewWidth = 0, viewHeight = 0;
    Canvas* canvas_ = nullptr;
    std::map<std::string, PageImage> images;
    std::unique_ptr<platform::TextFont> missingFont_;
};

} // namespace platform::browser
