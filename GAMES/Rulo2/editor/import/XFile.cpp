/*
 * Parses DirectX .x files, in text or binary form and with 32- or 64-bit floats, into a flat list
 * of objects that keep their nesting and their references to other objects by name. Parse checks
 * the 16-byte header and chooses the text or binary tokenizer, which Next then calls for every
 * token. Parse skips templates and hands each top-level name to ParseObject, which recurses into
 * children and gathers numbers and strings. ResolveReferences then links reference names to
 * objects. Every error goes through Fail, which keeps only the first message, placed by Where.
 */
#include "GAMES/Rulo2/editor/import/XFile.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "GAMES/Rulo2/editor/import/ImportText.h"

namespace xfile {

namespace {

// Binary token codes of the format.
enum : uint16_t
{
    // Only the codes the reader must tell apart are named; NextBinary takes 12 to 20 and 40 to 53
    // as punctuation and type words and refuses every other code.
    TOKEN_NAME = 1,
    TOKEN_STRING = 2,
    TOKEN_INTEGER = 3,
    TOKEN_GUID = 5,
    TOKEN_INTEGER_LIST = 6,
    TOKEN_FLOAT_LIST = 7,
    TOKEN_OBRACE = 10,
    TOKEN_CBRACE = 11,
    TOKEN_TEMPLATE = 31,
};

// Frames nest; a deeper file is refused rather than read into a deep recursion.
constexpr int kMaxDepth = 256;

} // namespace

// One token of either form: a text number gives one value in `numbers`, a binary list gives many;
// `offset` is where the token begins, which Fail reports.
struct XFile::Token
{
    enum Kind
    {
        END,
        NAME,
        STRING,
        NUMBERS, // one number or a list of them, in `numbers`
        GUID,
        OBRACE,
        CBRACE,
        TEMPLATE,
        SEPARATOR, // binary punctuation and type words: carry nothing for data
    } kind = END;
    size_t offset = 0;
    std::string text;
    std::vector<double> numbers;
};

std::string XFile::Where(size_t offset) const
{
    if (binary)
        return std::string(source_) + ": offset " + std::to_string(offset);
    int line = 1, column = 1;
    for (size_t i = 0; i < offset && i < data.size(); ++i) {
        if (data[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return std::string(source_) + ":" + std::to_string(line) + ":" + std::to_string(column);
}

// Only the first error is kept, so the later failures of callers unwinding do not overwrite the
// cause; it always returns false, so callers can return it directly.
bool XFile::Fail(size_t offset, const std::string& what)
{
    if (error.empty())
        error = Where(offset) + ": " + what;
    return false;
}

// ---------------------------------------------------------------- text tokens

bool XFile::NextText(Token& t)
{
    // Commas and semicolons only separate values here, so they are skipped like blanks; '#' and
    // "//" comments run to the end of the line.
    const std::string_view d = data;
    for (;;) {
        while (pos < d.size() &&
               (importtext::IsBlank(d[pos]) || d[pos] == '\n' || d[pos] == ',' || d[pos] == ';'))
            ++pos;
        if (pos < d.size() && (d[pos] == '#' || d.substr(pos, 2) == "//")) {
            while (pos < d.size() && d[pos] != '\n')
                ++pos;
            continue;
        }
        break;
    }
    // The offset is taken after blanks and comments, so errors point at the token itself.
    t.offset = pos;
    t.text.clear();
    t.numbers.clear();
    if (pos >= d.size()) {
        t.kind = Token::END;
        return true;
    }
    const char c = d[pos];
    if (c == '{' || c == '}') {
        t.kind = c == '{' ? Token::OBRACE : Token::CBRACE;
        ++pos;
        return true;
    }
    // The whole "<...>" is skipped; the identifier's content is never kept.
    if (c == '<') {
        const size_t end = d.find('>', pos);
        if (end == std::string_view::npos)
            return Fail(pos, "identifier without its closing '>'");
        t.kind = Token::GUID;
        pos = end + 1;
        return true;
    }
    // There are no escapes: the next quote ends the string.
    if (c == '"') {
        const size_t end = d.find('"', pos + 1);
        if (end == std::string_view::npos)
            return Fail(pos, "string without its closing quote");
        t.kind = Token::STRING;
        t.text = std::string(d.substr(pos + 1, end - pos - 1));
        pos = end + 1;
        return true;
    }
    const size_t start = pos;
    while (pos < d.size() && !std::strchr(" \t\r\n,;{}<>\"", d[pos]) && d[pos] != '\0')
        ++pos;
    // Reached at a character that begins no token, such as a NUL byte or a lone '>'.
    if (pos == start) {
        // A character that is no token of the format.
        return Fail(start, "unexpected character");
    }
    const std::string_view word = d.substr(start, pos - start);
    double value = 0;
    const char first = word[0];
    // Only the first character decides whether a word is a number; a word like "1abc" is then
    // refused as a whole rather than read as 1.
    const bool numeric = (first >= '0' && first <= '9') || first == '-' || first == '+' || first == '.';
    // A number is read whole: "1.#QNAN0" is not 1, nor "1e39" an infinite vertex. The comma
    // parts the format's values, so no word holds one.
    if (numeric) {
        const importtext::NumberWord kind = importtext::ReadNumberWord(word, value, false);
        if (kind != importtext::NumberWord::NUMBER)
            return Fail(start, importtext::NumberWordProblem(kind, word));
        t.kind = Token::NUMBERS;
        t.numbers.push_back(value);
        return true;
    }
    // Any other word is a NAME, including "nan" or "inf"; ParseObject refuses those where an
    // object name would stand.
    t.kind = word == "template" ? Token::TEMPLATE : Token::NAME;
    t.text = std::string(word);
    return true;
}

// ---------------------------------------------------------------- binary tokens

bool XFile::NextBinary(Token& t)
{
    const std::string_view d = data;
    // Little-endian readers; each caller checks first that enough bytes remain.
    auto u16 = [&](size_t at) { return uint16_t(uint8_t(d[at]) | uint8_t(d[at + 1]) << 8); };
    auto u32 = [&](size_t at) {
        return uint32_t(uint8_t(d[at])) | uint32_t(uint8_t(d[at + 1])) << 8 |
               uint32_t(uint8_t(d[at + 2])) << 16 | uint32_t(uint8_t(d[at + 3])) << 24;
    };
    auto left = [&] { return d.size() - pos; };
    t.offset = pos;
    t.text.clear();
    t.numbers.clear();
    if (pos >= d.size()) {
        t.kind = Token::END;
        return true;
    }
    if (left() < 2)
        return Fail(pos, "token cut off by the end of the file");
    const uint16_t code = u16(pos);
    pos += 2;
    switch (code) {
    case TOKEN_NAME:
    case TOKEN_STRING: {
        if (left() < 4)
            return Fail(t.offset, "name cut off by the end of the file");
        const uint32_t n = u32(pos);
        pos += 4;
        // `n` is compared with what is left after the length field, so the substr below stays
        // inside the data.
        if (n > left())
            return Fail(t.offset, "name of " + std::to_string(n) + " bytes runs past the end of the file");
        t.text = std::string(d.substr(pos, n));
        pos += n;
        if (code == TOKEN_STRING) {
            // A string ends with the token of its separator.
            if (left() < 2)
                return Fail(t.offset, "string cut off by the end of the file");
            // The separator's two bytes are skipped without being read.
            pos += 2;
        }
        t.kind = code == TOKEN_NAME ? Token::NAME : Token::STRING;
        return true;
    }
    case TOKEN_INTEGER:
        if (left() < 4)
            return Fail(t.offset, "integer cut off by the end of the file");
        t.numbers.push_back(u32(pos));
        pos += 4;
        t.kind = Token::NUMBERS;
        return true;
    case TOKEN_GUID:
        if (left() < 16)
            return Fail(t.offset, "identifier cut off by the end of the file");
        pos += 16;
        t.kind = Token::GUID;
        return true;
    case TOKEN_INTEGER_LIST:
    case TOKEN_FLOAT_LIST: {
        if (left() < 4)
            return Fail(t.offset, "list cut off by the end of the file");
        const uint32_t n = u32(pos);
        pos += 4;
        // Only float lists of a 64-bit file use 8 bytes per value; integer lists always use 4.
        const size_t size = code == TOKEN_FLOAT_LIST && doubles ? 8 : 4;
        // Dividing instead of multiplying cannot overflow: with n = 3, size 8 and 20 bytes left,
        // 20 / 8 = 2 is less than 3, so the list is refused.
        if (n > left() / size)
            return Fail(t.offset, "list of " + std::to_string(n) + " numbers runs past the end of the file");
        t.numbers.resize(n);
        for (uint32_t i = 0; i < n; ++i, pos += size) {
            if (code == TOKEN_INTEGER_LIST) {
                t.numbers[i] = u32(pos);
            } else if (size == 4) {
                const uint32_t bits = u32(pos);
                float f;
                std::memcpy(&f, &bits, 4);
                t.numbers[i] = f;
            } else {
                const uint64_t bits = uint64_t(u32(pos)) | uint64_t(u32(pos + 4)) << 32;
                double v;
                std::memcpy(&v, &bits, 8);
                t.numbers[i] = v;
            }
            // A NaN or infinity read as 0 would put a vertex at the origin without a word.
            if (code == TOKEN_FLOAT_LIST &&
                !(std::fabs(t.numbers[i]) <= double(std::numeric_limits<float>::max())))
                return Fail(pos, "a number of the list is no finite float (NaN, an infinity or larger "
                                 "than a float holds)");
        }
        t.kind = Token::NUMBERS;
        return true;
    }
    case TOKEN_OBRACE:
        t.kind = Token::OBRACE;
        return true;
    case TOKEN_CBRACE:
        t.kind = Token::CBRACE;
        return true;
    case TOKEN_TEMPLATE:
        t.kind = Token::TEMPLATE;
        return true;
    default:
        // Brackets, separators and the type words of templates.
        if ((code >= 12 && code <= 20) || (code >= 40 && code <= 53)) {
            t.kind = Token::SEPARATOR;
            return true;
        }
        return Fail(t.offset, "unknown token " + std::to_string(code));
    }
}

bool XFile::Next(Token& t)
{
    return binary ? NextBinary(t) : NextText(t);
}

// ---------------------------------------------------------------- objects

bool XFile::SkipTemplate()
{
    Token t;
    int depth = 0;
    do {
        if (!Next(t))
            return false;
        if (t.kind == Token::END)
            return Fail(t.offset, "template without its closing '}'");
        if (t.kind == Token::OBRACE)
            ++depth;
        else if (t.kind == Token::CBRACE)
            --depth;
    } while (depth > 0 || t.kind != Token::CBRACE);
    return true;
}

// `t` holds the object's type name; on return the object's closing brace has
// been read.
bool XFile::ParseObject(Token& t, XObject*& out, int depth)
{
    // A recursion limit: each child object is one level deeper.
    if (depth > kMaxDepth)
        return Fail(t.offset, "objects nested deeper than " + std::to_string(kMaxDepth));
    // Every object is stored in the flat `objects` list; `out` lets the caller link this object as
    // a child or a top-level object.
    XObject& o = objects.emplace_back();
    out = &o;
    o.type = t.text;
    o.offset = t.offset;
    if (!Next(t))
        return false;
    // The name and the GUID are both optional; after them, a '{' must follow.
    if (t.kind == Token::NAME) {
        o.name = t.text;
        if (!Next(t))
            return false;
    }
    if (t.kind == Token::GUID && !Next(t))
        return false;
    if (t.kind != Token::OBRACE)
        return Fail(t.offset, "'{' expected after '" + o.type + "'");
    for (;;) {
        if (!Next(t))
            return false;
        switch (t.kind) {
        case Token::END:
            return Fail(o.offset, "'" + o.type + "' without its closing '}'");
        case Token::CBRACE:
            return true;
        case Token::NUMBERS:
            // The numbers of all tokens are appended in order, so one list can hold an object's
            // counts and its values together.
            o.numbers.insert(o.numbers.end(), t.numbers.begin(), t.numbers.end());
            break;
        case Token::STRING:
            o.strings.push_back(std::move(t.text));
            break;
        // Any other word opens a nested object whose type is that word; the same `t` goes on into
        // the recursion.
        case Token::NAME: {
            // An exporter's "nan" or "inf" among the values, not an object's template.
            if (importtext::IsNonFiniteWord(t.text))
                return Fail(t.offset,
                            importtext::NumberWordProblem(importtext::NumberWord::NOT_FINITE, t.text));
            XObject* child = nullptr;
            if (!ParseObject(t, child, depth + 1))
                return false;
            // Children keep the order they appear in, whether inline objects (with no reference
            // name) or references (with no object until they are resolved).
            o.children.push_back({child, {}});
            break;
        }
        case Token::OBRACE: {
            // A reference: "{ Name }", "{ Name <guid> }" or "{ <guid> }".
            std::string name;
            // Only the first name is kept; a second name, or any token other than a GUID or '}',
            // refuses the file.
            for (;;) {
                if (!Next(t))
                    return false;
                if (t.kind == Token::NAME && name.empty())
                    name = t.text;
                else if (t.kind == Token::CBRACE)
                    break;
                else if (t.kind != Token::GUID)
                    return Fail(t.offset, "reference of '" + o.type + "' not closed by '}'");
            }
            // A reference made of only a GUID is dropped, since references are resolved by name.
            if (!name.empty())
                o.children.push_back({nullptr, name});
            break;
        }
        case Token::TEMPLATE:
            return Fail(t.offset, "template inside '" + o.type + "'");
        case Token::GUID:
        case Token::SEPARATOR:
            break;
        }
    }
}

// emplace keeps the first object of a repeated name; a name that matches no object leaves the
// child's object null.
void XFile::ResolveReferences()
{
    std::unordered_map<std::string, XObject*> byName;
    for (XObject& o : objects)
        if (!o.name.empty())
            byName.emplace(o.name, &o);
    for (XObject& o : objects)
        for (XObject::Child& c : o.children)
            if (!c.reference.empty()) {
                auto it = byName.find(c.reference);
                c.object = it == byName.end() ? nullptr : it->second;
            }
}

// All state is reset first, so one XFile can parse several inputs one after another.
XFile::Result XFile::Parse(std::string_view bytes, const char* source)
{
    data = bytes;
    source_ = source ? source : "";
    error.clear();
    objects.clear();
    top.clear();
    // "xof " version(4) format(4) float size(4).
    if (bytes.size() < 16 || bytes.substr(0, 4) != "xof ")
        return Result::NOT_X;
    const std::string_view format = bytes.substr(8, 4);
    const std::string_view floatSize = bytes.substr(12, 4);
    // Compressed files get a result of their own, apart from files that are not .x files at all.
    if (format == "tzip" || format == "bzip")
        return Result::COMPRESSED;
    if ((format != "txt " && format != "bin ") || (floatSize != "0032" && floatSize != "0064"))
        return Result::NOT_X;
    binary = format == "bin ";
    doubles = floatSize == "0064";
    pos = 16;
    Token t;
    for (;;) {
        if (!Next(t))
            return Result::DAMAGED;
        if (t.kind == Token::END)
            break;
        // At the top level, templates are skipped, names are parsed as objects and recorded in
        // `top`, and binary separators are passed over; any other token refuses the file.
        if (t.kind == Token::TEMPLATE) {
            if (!SkipTemplate())
                return Result::DAMAGED;
        } else if (t.kind == Token::NAME) {
            XObject* o = nullptr;
            if (!ParseObject(t, o, 0))
                return Result::DAMAGED;
            top.push_back(o);
        } else if (t.kind != Token::SEPARATOR) {
            Fail(t.offset, "data object expected");
            return Result::DAMAGED;
        }
    }
    // References are resolved only after every object has been read, so a reference may name an
    // object that comes later in the file.
    ResolveReferences();
    return Result::OK;
}

} // namespace xfile
