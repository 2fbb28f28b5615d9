#include "platform/browser/Browser.h"

#include "platform/browser/PageParts.h"
#include "platform/files/Cp1252.h"
#include "platform/files/Files.h"
#include "platform/files/WinPath.h"

#include <litehtml/el_text.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace platform {

struct Browser::Page
{
    litehtml::context context;
    browser::PageContainer container;
    litehtml::document::ptr document;
};

namespace {

// Pages larger than this are not tutorial pages; they are refused like unreadable ones.
constexpr size_t kMaxPageBytes = 16 << 20;

// What of a page is laid out at most, so that no page holds the game for more than a moment: a
// tutorial page has a few kilobytes and a few hundred elements; 16 MB of text in one line took
// half a minute, a table of 700 x 700 cells 18 seconds.
constexpr size_t kMaxPageText = 128 << 10;
constexpr int kMaxPageElements = 10000;

// The layout measures a table's cells more than once for each table around it: its work
// doubles with every level (20 levels took over a minute). Tutorial pages need few.
constexpr int kMaxTableDepth = 8;

// Within the depth, the work still multiplies: eight one-cell tables around 120 KB of text took a
// minute, three cells a row seven deep half a minute. Each byte weighs kTableWorkGrowth times more
// for each table around it, and a page is laid out up to this weight, about a tenth of a second:
// the tutorial frame lays a page out up to seven times to fit it, so more held the game for
// seconds. A page's whole 128 KB still fits two tables deep.
constexpr uint64_t kMaxTableWork = 3 << 19;
constexpr int kTableWorkGrowth = 3;

// Where a table tag would open deeper than the limit, or npos: a cheap first look at the text, before
// the parser runs. The bound itself is kept on the boxes the parsed page makes (MeasureLayout).
size_t TooDeepTable(const std::string& html)
{
    int depth = 0;
    for (size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
        const bool closing = at + 1 < html.size() && html[at + 1] == '/';
        const size_t name = at + (closing ? 2 : 1);
        if (html.size() - name < 5 || strncasecmp(html.c_str() + name, "table", 5) != 0)
            continue;
        const char after = name + 5 < html.size() ? html[name + 5] : '>';
        if (std::isalnum(static_cast<unsigned char>(after)))
            continue;
        if (closing) {
            depth = std::max(0, depth - 1);
        } else if (++depth > kMaxTableDepth) {
            return at;
        }
    }
    return std::string::npos;
}

// True when the page says it is UTF-8: a byte-order mark, or "charset=utf-8" in its head (a meta
// tag's http-equiv content or its charset attribute). Other pages are Windows-1252.
bool DeclaresUtf8(std::string_view bytes)
{
    if (bytes.substr(0, 3) == std::string_view(kUtf8Mark))
        return true;
    std::string head(bytes.substr(0, 4096));
    for (char& c : head)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    const size_t body = head.find("<body");
    if (body != std::string::npos)
        head.resize(body);
    for (size_t at = head.find("charset"); at != std::string::npos; at = head.find("charset", at + 1)) {
        size_t v = head.find_first_not_of(" \t\r\n", at + 7);
        if (v == std::string::npos || head[v] != '=')
            continue;
        v = head.find_first_not_of(" \t\r\n\"'", v + 1);
        if (v != std::string::npos && (head.compare(v, 5, "utf-8") == 0 || head.compare(v, 4, "utf8") == 0))
            return true;
    }
    return false;
}

// The renderer lays out, styles and paints its tree by recursion: a page nested deeper than
// this is cut where it passes it (a tutorial page needs a few dozen levels).
constexpr int kMaxPageDepth = 128;

bool IsTableBox(litehtml::style_display display)
{
    return display == litehtml::display_table || display == litehtml::display_inline_table;
}

// The places of a table box's grid: its rows times its widest row's columns, as the layout sizes
// every place of it.
uint64_t GridPlaces(const litehtml::element::ptr& table)
{
    uint64_t rows = 0, columns = 0;
    std::vector<litehtml::element::ptr> pending{table};
    while (!pending.empty()) {
        const litehtml::element::ptr box = pending.back();
        pending.pop_back();
        for (size_t i = 0; i < box->get_children_count(); ++i) {
            const litehtml::element::ptr child = box->get_child(int(i));
            switch (child->get_display()) {
            case litehtml::display_table_row_group:
            case litehtml::display_table_header_group:
            case litehtml::display_table_footer_group:
                pending.push_back(child);
                break;
            case litehtml::display_table_row: {
                ++rows;
                uint64_t width = 0;
                for (size_t c = 0; c < child->get_children_count(); ++c) {
                    const litehtml::element::ptr cell = child->get_child(int(c));
                    if (cell->get_display() == litehtml::display_table_cell)
                        width +=
                            uint64_t(std::clamp(std::atoi(cell->get_attr(browser::kColumnSpanAside, "1")), 1,
                                                browser::kMaxColumnSpan));
                }
                columns = std::max(columns, width);
                break;
            }
            default:
                break;
            }
        }
    }
    return rows * columns;
}

struct LayoutExcess
{
    litehtml::element::ptr at; // the first box past a bound, null when none
    bool tooDeep = false;      // a table box deeper than kMaxTableDepth; otherwise too much work
};

// The boxes the layout makes, as the parser and the styles made them (a table is any box the
// styles lay out as one): where tables nest too deep, or where the work of the boxes, their text
// and the grids' places, each weighing kTableWorkGrowth times more for every table around it,
// passes kMaxTableWork.
LayoutExcess MeasureLayout(const litehtml::element::ptr& root)
{
    // A box or a grid's place costs as much as this many bytes of text: an empty cell is still laid out.
    constexpr uint64_t kBoxWeight = 16;
    struct Pending
    {
        litehtml::element::ptr box;
        int depth;
        uint64_t weight;
    };
    std::vector<Pending> pending{{root, 0, 1}};
    uint64_t work = 0;
    litehtml::tstring text;
    while (!pending.empty()) {
        auto [box, depth, weight] = pending.back();
        pending.pop_back();
        const litehtml::style_display display = box->get_display();
        if (display == litehtml::display_none)
            continue;
        if (IsTableBox(display)) {
            if (++depth > kMaxTableDepth)
                return {box, true};
            weight = std::min<uint64_t>(weight * uint64_t(kTableWorkGrowth), kMaxTableWork + 1);
            work += std::min<uint64_t>(GridPlaces(box), kMaxTableWork + 1) * kBoxWeight * weight;
        }
        const size_t children = box->get_children_count();
        if (dynamic_cast<const litehtml::el_text*>(box.get())) {
            text.clear();
            box->get_text(text);
            work += std::min<uint64_t>(text.size(), kMaxTableWork + 1) * weight;
        } else {
            work += kBoxWeight * weight;
        }
        if (work > kMaxTableWork)
            return {box, false};
        for (size_t i = children; i-- > 0;)
            pending.push_back({box->get_child(int(i)), depth, weight});
    }
    return {};
}

// The spans set aside while the page was measured, given back to the cells that are left.
void GiveCellSpansBack(const litehtml::element::ptr& root)
{
    std::vector<litehtml::element::ptr> pending{root};
    while (!pending.empty()) {
        const litehtml::element::ptr box = pending.back();
        pending.pop_back();
        if (const char* span = box->get_attr(browser::kColumnSpanAside))
            box->set_attr("colspan", span);
        if (const char* span = box->get_attr(browser::kRowSpanAside))
            box->set_attr("rowspan", span);
        for (size_t i = 0; i < box->get_children_count(); ++i)
            pending.push_back(box->get_child(int(i)));
    }
}

// Removes a box and everything after it in the page's order.
void CutFrom(const litehtml::element::ptr& box)
{
    litehtml::element::ptr node = box;
    bool withNode = true;
    for (litehtml::element::ptr parent = node->parent(); parent; node = parent, parent = node->parent()) {
        std::vector<litehtml::element::ptr> after;
        bool past = false;
        for (size_t i = 0; i < parent->get_children_count(); ++i) {
            const litehtml::element::ptr child = parent->get_child(int(i));
            if (child == node)
                past = true;
            if (past && (child != node || withNode))
                after.push_back(child);
        }
        for (const litehtml::element::ptr& child : after)
            parent->removeChild(child);
        withNode = false;
    }
}

} // namespace

Browser::Browser(LogFn log) : page_(std::make_unique<Page>()), log_(std::move(log))
{
    if (!log_)
        log_ = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    page_->context.load_master_stylesheet(browser::MasterStyleSheet());
    page_->container.onLink = [this](const std::filesystem::path& file) { pendingLink = file.string(); };
    page_->container.log = [this](const std::string& line) { log_(line); };
}

Browser::~Browser()
{
    // The document's fonts go back to the container, which must still exist.
    page_->document.reset();
}

bool Browser::Navigate(std::string_view path)
{
    const std::filesystem::path file = ResolvePath(path);
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    location = (ec ? file : absolute).string();
    std::vector<uint8_t> read;
    std::error_code error;
    if (!ReadFile(file.string(), read, &error, kMaxPageBytes)) {
        const std::string why = error ? error.message() : std::string("too large");
        // The path holds the link's code-page letters where no file answered it, and the
        // installation's folder as the system spells it: the page is UTF-8.
        const std::string shown = TextWithNamesToUtf8(location);
        log_(shown + ": page cannot be read: " + why);
        // The reader sees which page is missing and why, not a blank frame.
        std::string named;
        for (char c : shown)
            named += c == '<' ? std::string("&lt;") : c == '&' ? std::string("&amp;") : std::string(1, c);
        Load("<P>The page " + named + " cannot be read: " + why + ".</P>", std::string());
        return false;
    }
    std::string bytes(read.begin(), read.end());
    if (bytes.size() > kMaxPageText) {
        bytes.resize(kMaxPageText);
        log_(location + ": larger than " + std::to_string(kMaxPageText) + " bytes; the page is cut there");
    }
    std::string utf8;
    if (DeclaresUtf8(bytes)) {
        const bool marked = bytes.compare(0, 3, kUtf8Mark) == 0;
        // Bytes that are no UTF-8 show as the replacement character.
        for (uint32_t cp : Utf8ToCodePoints(std::string_view(bytes).substr(marked ? 3 : 0))) {
            if (cp < 0x80) {
                utf8 += char(cp);
            } else if (cp < 0x800) {
                utf8 += char(0xC0 | cp >> 6);
                utf8 += char(0x80 | (cp & 0x3F));
            } else if (cp < 0x10000) {
                utf8 += char(0xE0 | cp >> 12);
                utf8 += char(0x80 | (cp >> 6 & 0x3F));
                utf8 += char(0x80 | (cp & 0x3F));
            } else {
                utf8 += char(0xF0 | cp >> 18);
                utf8 += char(0x80 | (cp >> 12 & 0x3F));
                utf8 += char(0x80 | (cp >> 6 & 0x3F));
                utf8 += char(0x80 | (cp & 0x3F));
            }
        }
    } else {
        utf8 = Cp1252ToUtf8(bytes);
    }
    Load(utf8, (ec ? file : absolute).parent_path().string());
    return true;
}

void Browser::Load(const std::string& utf8, const std::string& folder)
{
    page_->document.reset();
    page_->container.SetPageFolder(folder);
    if (!utf8.empty()) {
        int cutSheets = 0;
        std::string html = browser::ConvertLegacyMarkup(utf8, &cutSheets);
        if (cutSheets > 0)
            log_(location + ": a style sheet nested deeper than " +
                 std::to_string(browser::kMaxStyleNesting) + " levels or with a selector of more than " +
                 std::to_string(browser::kMaxStyleParts) + " parts; the sheet is cut there");
        const size_t many = browser::TooManyElements(html, kMaxPageElements);
        if (many != std::string::npos) {
            html.resize(many);
            log_(location + ": more than " + std::to_string(kMaxPageElements) +
                 " elements; the page is cut there");
        }
        const size_t cut = TooDeepTable(html);
        if (cut != std::string::npos) {
            // The page is shown up to the table too deep to lay out.
            html.resize(cut);
            log_(location + ": tables nested deeper than " + std::to_string(kMaxTableDepth) +
                 " levels; the page is cut there");
        }
        const char* const tooMuch =
            ": too much inside nested tables to lay out in a moment; the page is cut there";
        const size_t heavy = browser::TooMuchTableWork(html, kMaxTableWork, kTableWorkGrowth);
        if (heavy != std::string::npos) {
            html.resize(heavy);
            log_(location + tooMuch);
        }
        const size_t deep = browser::TooDeepElement(html, kMaxPageDepth);
        if (deep != std::string::npos) {
            html.resize(deep);
            log_(location + ": elements nested deeper than " + std::to_string(kMaxPageDepth) +
                 " levels; the page is cut there");
        }
        if (browser::SetCellSpansAside(html) > 0)
            log_(location + ": a cell spans more than " + std::to_string(browser::kMaxColumnSpan) +
                 " columns or " + std::to_string(browser::kMaxRowSpan) +
                 " rows; it is read as spanning that many");
        page_->container.gridsHeldBack = true;
        page_->document =
            litehtml::document::createFromUTF8(html.c_str(), &page_->container, &page_->context);
        page_->container.gridsHeldBack = false;
        if (const litehtml::element::ptr root = page_->document ? page_->document->root() : nullptr) {
            // Measured before any grid is made, every cell taking one place, its spans set aside.
            const LayoutExcess excess = MeasureLayout(root);
            if (excess.at)
                // The page is shown up to the box the layout could not finish in a moment.
                CutFrom(excess.at);
            // The grids are made again with the spans, without what was cut.
            GiveCellSpansBack(root);
            root->init();
            if (excess.at) {
                // The first look at the text may have said so already.
                if (excess.tooDeep)
                    log_(location + ": tables nested deeper than " + std::to_string(kMaxTableDepth) +
                         " levels; the page is cut there");
                else if (heavy == std::string::npos)
                    log_(location + tooMuch);
            }
        }
    }
    // A new page is laid out afresh, whatever width the last one had.
    laidOutWidth = -1;
    ++loads;
    dirty = true;
}

void Browser::SetControlRect(const BrowserRect& rect)
{
    if (rect.Width() != control.Width() || rect.Height() != control.Height())
        dirty = true;
    control = rect;
}

void Browser::SetZoom(float zoom)
{
    // A page drawn at no size, or one page pixel spread over a whole screen, reads no better.
    zoom = std::clamp(zoom, 0.125f, 16.0f);
    if (zoom != zoom_)
        dirty = true;
    zoom_ = zoom;
}

int Browser::ContentHeight(int layoutWidth)
{
    if (!page_->document || layoutWidth <= 0)
        return 0;
    if (laidOutWidth != layoutWidth) {
        page_->container.SetViewSize(layoutWidth, std::max(height, 1));
        page_->document->render(layoutWidth);
        laidOutWidth = layoutWidth;
    }
    return page_->document->height();
}

BrowserRect Browser::PageScreenRect() const
{
    return {host.left + control.left, host.top + control.top, host.left + control.right,
            host.top + control.bottom};
}

bool Browser::IsMouseOver(int x, int y) const
{
    return shown_ && host.Contains(x, y);
}

bool Browser::Click(int x, int y)
{
    if (!IsMouseOver(x, y) || !page_->document)
        return false;
    const BrowserRect page = PageScreenRect();
    const int px = int((x - page.left) / zoom_), py = int((y - page.top) / zoom_);
    litehtml::position::vector boxes;
    pendingLink.clear();
    page_->document->on_mouse_over(px, py, px, py, boxes);
    page_->document->on_lbutton_down(px, py, px, py, boxes);
    page_->document->on_lbutton_up(px, py, px, py, boxes);
    page_->document->on_mouse_leave(boxes);
    if (pendingLink.empty())
        return false;
    const std::string link = pendingLink;
    pendingLink.clear();
    Navigate(link);
    return true;
}

bool Browser::Update()
{
    // The page's own pixels: the control's size at the zoom.
    const int w = std::max(0, int(float(control.Width()) / zoom_ + 0.5f));
    const int h = std::max(0, int(float(control.Height()) / zoom_ + 0.5f));
    if (!dirty && w == width && h == height)
        return false;
    width = w;
    height = h;
    pixels.assign(size_t(w) * size_t(h), 0xFFFFFFFFu);
    if (page_->document && w > 0 && h > 0) {
        page_->container.SetViewSize(w, h);
        if (dirty || laidOutWidth != w)
            page_->document->render(w);
        laidOutWidth = w;
        browser::Canvas canvas;
        canvas.pixels = pixels.data();
        canvas.width = w;
        canvas.height = h;
        page_->container.SetCanvas(&canvas);
        const litehtml::position clip(0, 0, w, h);
        page_->document->draw(reinterpret_cast<litehtml::uint_ptr>(&canvas), 0, 0, &clip);
        page_->container.SetCanvas(nullptr);
    }
    dirty = false;
    ++paints;
    return true;
}

} // namespace platform
