#include "platform/browser/PageParts.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <strings.h>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <gumbo.h>

namespace platform::browser {

namespace {

bool IsVoidTag(std::string_view name)
{
    static const char* const kVoid[] = {"area",  "base",  "basefont", "bgsound", "br",      "col",    "embed",
                                        "frame", "hr",    "img",      "input",   "isindex", "keygen", "link",
                                        "meta",  "param", "source",   "track",   "wbr"};
    for (const char* v : kVoid)
        if (name.size() == std::strlen(v) && strncasecmp(name.data(), v, name.size()) == 0)
            return true;
    return false;
}

// The offset of the first '<' outside comments for which `stop` (given that offset, with a
// character after it) says so, or npos: the one walk over a page's tags.
template <typename F>
size_t FindTagStart(std::string_view html, F&& stop)
{
    for (size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at + 1)) {
        if (html.compare(at, 4, "<!--") == 0) {
            const size_t close = html.find("-->", at + 4);
            if (close == std::string_view::npos)
                break;
            at = close + 2;
            continue;
        }
        if (at + 1 >= html.size())
            break;
        if (stop(at))
            return at;
    }
    return std::string_view::npos;
}

bool NameIs(std::string_view name, std::initializer_list<std::string_view> names)
{
    for (std::string_view n : names)
        if (name.size() == n.size() && strncasecmp(name.data(), n.data(), n.size()) == 0)
            return true;
    return false;
}

// A cheap first look: start tags counted up, end tags down. A page whose count passes `limit` is
// cut there before the parser proper sees it (its work grows with the depth for every tag); a real
// page stays far below. A start tag that closes an open one of its kind without its end tag (a row
// or cell of a table, a paragraph, a list item, an option) closes it here only where it is the
// innermost open one, as the parser surely does too, so that the count does not fall below the
// parser's depth: a long table of unclosed rows and cells is no nesting.
size_t RoughlyTooDeep(std::string_view html, int limit)
{
    std::vector<std::string> open;
    std::unordered_map<std::string, int> opened; // how many of each name are open
    std::string name;
    const auto topIs = [&](std::initializer_list<std::string_view> names) {
        return !open.empty() && NameIs(open.back(), names);
    };
    const auto pop = [&] {
        --opened[open.back()];
        open.pop_back();
    };
    return FindTagStart(html, [&](size_t at) {
        const bool closing = html[at + 1] == '/';
        size_t end = at + (closing ? 2 : 1);
        if (end >= html.size() || !std::isalpha(static_cast<unsigned char>(html[end])))
            return false;
        name.clear();
        for (; end < html.size() && std::isalnum(static_cast<unsigned char>(html[end])); ++end)
            name += char(std::tolower(static_cast<unsigned char>(html[end])));
        if (closing) {
            // An end tag of something open closes it, with what it implies closed inside it (a few
            // levels looked at); one of nothing open closes nothing.
            const auto found = opened.find(name);
            if (found == opened.end() || found->second <= 0)
                return false;
            const bool tablePart = NameIs(name, {"table", "tbody", "thead", "tfoot", "tr"});
            size_t below = open.size();
            for (int looked = 0; looked < 8 && below > 0 && open[below - 1] != name; ++looked, --below)
                if (!NameIs(open[below - 1], {"p", "li", "dt", "dd", "option", "optgroup"}) &&
                    !(tablePart && NameIs(open[below - 1], {"td", "th", "tr", "tbody", "thead", "tfoot"})))
                    break;
            if (below > 0 && open[below - 1] == name)
                while (open.size() >= below)
                    pop();
            else
                pop();
            return false;
        }
        if (IsVoidTag(name))
            return false;
        if (NameIs(name, {"p", "li", "dt", "dd"}) && topIs({"p"}))
            pop();
        if ((NameIs(name, {"li"}) && topIs({"li"})) || (NameIs(name, {"dt", "dd"}) && topIs({"dt", "dd"})) ||
            (NameIs(name, {"option"}) && topIs({"option"})))
            pop();
        if (NameIs(name, {"td", "th", "tr"})) {
            while (topIs({"p", "li", "dt", "dd", "option", "optgroup"}))
                pop();
            if (topIs({"td", "th"}))
                pop();
            if (name == "tr" && topIs({"tr"}))
                pop();
        }
        open.push_back(name);
        ++opened[name];
        return int(open.size()) > limit;
    });
}

// The parser's memory, kept track of so that its tree is freed without the parser's own
// release, which walks the tree by recursion.
struct ParserMemory
{
    std::unordered_set<void*> blocks;
    ~ParserMemory()
    {
        for (void* block : blocks)
            std::free(block);
    }
    static void* Allocate(void* self, size_t size)
    {
        void* block = std::malloc(size ? size : 1);
        if (block)
            static_cast<ParserMemory*>(self)->blocks.insert(block);
        return block;
    }
    static void Release(void* self, void* block)
    {
        if (block && static_cast<ParserMemory*>(self)->blocks.erase(block))
            std::free(block);
    }
};

const GumboVector* ChildrenOf(const GumboNode* node)
{
    switch (node->type) {
    case GUMBO_NODE_DOCUMENT:
        return &node->v.document.children;
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE:
        return &node->v.element.children;
    default:
        return nullptr;
    }
}

} // namespace

// The page parsed with its memory counted in `memory`; null when the parser gave up.
static const GumboOutput* ParseInto(ParserMemory& memory, std::string_view html)
{
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = &ParserMemory::Allocate;
    options.deallocator = &ParserMemory::Release;
    options.userdata = &memory;
    options.max_errors = 0;
    return gumbo_parse_with_options(&options, html.data(), html.size());
}

size_t TooDeepElement(std::string_view html, int maxDepth)
{
    const size_t rough = RoughlyTooDeep(html, maxDepth * 32);
    if (rough != std::string_view::npos)
        html = html.substr(0, rough);
    ParserMemory memory;
    const GumboOutput* output = ParseInto(memory, html);
    if (!output)
        return rough;
    // The tree walked without recursion; an element deeper than the limit cuts the page at the
    // earliest start tag of any such (one the parser copied carries its first tag's place).
    size_t cut = rough;
    std::vector<std::pair<const GumboNode*, int>> pending{{output->document, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        if (depth > maxDepth) {
            cut = std::min(cut, size_t(node->v.element.start_pos.offset));
            continue;
        }
        if (const GumboVector* children = ChildrenOf(node))
            for (unsigned i = 0; i < children->length; ++i) {
                const auto* child = static_cast<const GumboNode*>(children->data[i]);
                if (ChildrenOf(child))
                    pending.emplace_back(child, depth + 1);
            }
    }
    return cut;
}

int SetCellSpansAside(std::string& html)
{
    ParserMemory memory;
    const GumboOutput* output = ParseInto(memory, html);
    if (!output)
        return 0;
    // Where each name and each value too large lies in the text, with what it is rewritten to
    // (an element the parser copied names the same places: each is rewritten once).
    std::map<size_t, std::pair<size_t, std::string>> edits;
    int bounded = 0;
    const auto inText = [&](const GumboStringPiece& piece) {
        return piece.data >= html.data() && piece.data + piece.length <= html.data() + html.size();
    };
    std::vector<const GumboNode*> pending{output->document};
    while (!pending.empty()) {
        const GumboNode* node = pending.back();
        pending.pop_back();
        if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) {
            const GumboVector& attributes = node->v.element.attributes;
            for (unsigned i = 0; i < attributes.length; ++i) {
                const auto* attribute = static_cast<const GumboAttribute*>(attributes.data[i]);
                const bool column = strcasecmp(attribute->name, "colspan") == 0;
                if (!column && strcasecmp(attribute->name, "rowspan") != 0)
                    continue;
                if (!inText(attribute->original_name))
                    continue;
                edits[size_t(attribute->original_name.data - html.data())] = {
                    attribute->original_name.length, column ? kColumnSpanAside : kRowSpanAside};
                const int bound = column ? kMaxColumnSpan : kMaxRowSpan;
                // The layout reads the leading digits of the value the parser decoded.
                if (std::strtoll(attribute->value, nullptr, 10) <= bound ||
                    !inText(attribute->original_value))
                    continue;
                const size_t at = size_t(attribute->original_value.data - html.data());
                if (edits.count(at) == 0)
                    ++bounded;
                edits[at] = {attribute->original_value.length, "\"" + std::to_string(bound) + "\""};
            }
        }
        if (const GumboVector* children = ChildrenOf(node))
            for (unsigned i = 0; i < children->length; ++i)
                pending.push_back(static_cast<const GumboNode*>(children->data[i]));
    }
    // From the end, so that each place is still where the parser found it.
    for (auto it = edits.rbegin(); it != edits.rend(); ++it)
        html.replace(it->first, it->second.first, it->second.second);
    return bounded;
}

size_t TooManyElements(std::string_view html, int maxElements)
{
    int count = 0;
    return FindTagStart(html, [&](size_t at) {
        return std::isalpha(static_cast<unsigned char>(html[at + 1])) && ++count > maxElements;
    });
}

size_t TooMuchTableWork(std::string_view html, uint64_t budget, int growth)
{
    // A start tag costs as much as this many bytes of text: an empty cell is still laid out.
    constexpr uint64_t kTagWeight = 16;
    uint64_t work = 0, weight = 1;
    std::vector<uint64_t> outer; // the weights outside each open table
    size_t textFrom = 0;         // where the bytes not yet weighed begin (a tag's '<' but at first)
    // Where the budget left ends in the bytes from `textFrom` on: never inside the tag there, nor
    // inside a character.
    const auto cutIn = [&] {
        size_t cut = textFrom + size_t((budget - work) / weight);
        const size_t tagEnd = html[textFrom] == '<' ? html.find('>', textFrom) : std::string_view::npos;
        if (tagEnd != std::string_view::npos && cut <= tagEnd)
            return textFrom;
        while (cut > textFrom && (static_cast<unsigned char>(html[cut]) & 0xC0) == 0x80)
            --cut;
        return cut;
    };
    const auto isTable = [&](size_t name) {
        return html.size() - name >= 5 && strncasecmp(html.data() + name, "table", 5) == 0 &&
               (name + 5 == html.size() || !std::isalnum(static_cast<unsigned char>(html[name + 5])));
    };
    size_t cut = std::string_view::npos;
    FindTagStart(html, [&](size_t at) {
        const uint64_t bytes = at - textFrom;
        if (work + bytes * weight > budget) {
            cut = cutIn();
            return true;
        }
        work += bytes * weight;
        const bool closing = html[at + 1] == '/';
        const size_t name = at + (closing ? 2 : 1);
        if (!closing && std::isalpha(static_cast<unsigned char>(html[name])) &&
            (work += kTagWeight * weight) > budget) {
            cut = at;
            return true;
        }
        if (isTable(name)) {
            if (!closing) {
                outer.push_back(weight);
                weight = std::min<uint64_t>(weight * uint64_t(growth), budget + 1);
            } else if (!outer.empty()) {
                weight = outer.back();
                outer.pop_back();
            }
        }
        textFrom = at;
        return false;
    });
    if (cut == std::string_view::npos && work + (html.size() - textFrom) * weight > budget)
        cut = cutIn();
    return cut;
}

// Where a comment or quoted string that starts at `at` of a sheet ends (the offset after it), npos
// for a comment never closed, `at` itself when none starts there.
static size_t PastCommentOrString(std::string_view css, size_t at)
{
    const char c = css[at];
    if (c == '/' && at + 1 < css.size() && css[at + 1] == '*') {
        const size_t close = css.find("*/", at + 2);
        return close == std::string_view::npos ? close : close + 2;
    }
    if (c != '"' && c != '\'')
        return at;
    size_t close = at + 1;
    while (close < css.size() && css[close] != c && css[close] != '\n')
        close += css[close] == '\\' ? 2 : 1;
    return std::min(close, css.size()) + 1;
}

size_t TooComplexStyle(std::string_view css)
{
    int blocks = 0, brackets = 0, parts = 0;
    bool inPart = false, atRule = false;
    size_t ruleStart = 0;
    for (size_t at = 0; at < css.size(); ++at) {
        const char c = css[at];
        if (const size_t end = PastCommentOrString(css, at); end != at) {
            if (end == std::string_view::npos)
                break;
            inPart = inPart || c != '/';
            at = end - 1;
            continue;
        }
        if (c == '{' || c == '}' || ((c == ';' || c == ',') && brackets == 0)) {
            // The parts count where they end a selector, not in a declaration's value.
            if (c == '{' && ((!atRule && parts > kMaxStyleParts) || ++blocks > kMaxStyleNesting))
                return ruleStart;
            if (c == '}')
                blocks = std::max(0, blocks - 1);
            if (c != ',')
                ruleStart = at + 1;
            parts = 0;
            inPart = atRule = false;
        } else if (c == '(') {
            if (++brackets > kMaxStyleNesting)
                return ruleStart;
            inPart = true;
        } else if (c == ')') {
            brackets = std::max(0, brackets - 1);
        } else if (std::isspace(static_cast<unsigned char>(c)) || c == '>' || c == '+' || c == '~') {
            inPart = false;
        } else if (!inPart) {
            inPart = true;
            if (brackets == 0 && parts++ == 0)
                atRule = c == '@';
        }
    }
    return std::string_view::npos;
}

int BlankStrayBraces(std::string& css)
{
    int blocks = 0, blanked = 0;
    for (size_t at = 0; at < css.size(); ++at) {
        const char c = css[at];
        if (const size_t end = PastCommentOrString(css, at); end != at) {
            if (end == std::string_view::npos)
                break;
            at = end - 1;
        } else if (c == '{') {
            ++blocks;
        } else if (c == '}' && blocks > 0) {
            --blocks;
        } else if (c == '}') {
            css[at] = ' ';
            ++blanked;
        }
    }
    return blanked;
}

} // namespace platform::browser
