#include "GAMES/Rulo2/interface/DialogTexts.h"

#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/interface/CTextTree.h"
#include "LIBS/System/LogPrintf.h"
#include "LIBS/System/sPack.h"
#include "platform/files/Cp1252.h"
#include "platform/files/Files.h"

#include <cstdio>
#include <cstring>

namespace {

std::string_view TrimBlanks(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ')
        ++b;
    while (e > b && s[e - 1] == ' ')
        --e;
    return s.substr(b, e - b);
}

void Note(std::vector<DialogTextNote>* notes, int32_t line, size_t column, std::string message)
{
    if (notes)
        notes->push_back({line, static_cast<int32_t>(column), std::move(message)});
}

// Applies the grammar to one line; `lineNo` and `column0` place it in the file
// for the notes (column0 is the column of the line's first character).
void ParseLine(std::string_view raw, int32_t lineNo, size_t column0, CTextTree& tree,
               std::vector<DialogTextNote>* notes)
{
    std::string line(raw);
    for (char& c : line)
        if (c == '\t')
            c = ' ';

    size_t cut = line.find("//");
    if (cut == std::string::npos)
        cut = line.find('#');
    if (cut != std::string::npos)
        line.resize(cut);

    std::string unescaped;
    unescaped.reserve(line.size());
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == 'n') {
            unescaped += '\n';
            ++i;
        } else {
            unescaped += line[i];
        }
    }

    std::string_view content = TrimBlanks(unescaped);
    if (content.empty())
        return;
    size_t eq = content.find('=');
    if (eq == std::string_view::npos) {
        Note(notes, lineNo, column0, "line without '=' ignored");
        return;
    }
    std::string key(TrimBlanks(content.substr(0, eq)));
    std::string text(TrimBlanks(content.substr(eq + 1)));
    if (!tree.Insert(key.c_str(), text.c_str()))
        Note(notes, lineNo, column0, "key \"" + key + "\" defined before; its first text stays");
}

// The encoded form: header, decoded length, one packed block of inverted text.
bool DecodeEncoded(std::string_view bytes, std::string& text, std::string& error)
{
    if (bytes.size() < 8) {
        error = "encoded text ends inside its header";
        return false;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    uint32_t n = static_cast<uint32_t>(p[4]) | static_cast<uint32_t>(p[5]) << 8 |
                 static_cast<uint32_t>(p[6]) << 16 | static_cast<uint32_t>(p[7]) << 24;
    std::string_view block = bytes.substr(8);
    // No packed block expands by more than 8 times (at most 16 bytes per 17
    // bits of input), so a larger length is damage, not a reason to allocate.
    if (n > block.size() * 8 + 16) {
        error = "encoded text claims " + std::to_string(n) + " bytes, more than its " +
                std::to_string(block.size()) + "-byte packed block can hold";
        return false;
    }
    std::string out(n, '\0');
    const char* reason = nullptr;
    int64_t got = sPack::unpack(block.data(), block.size(), out.data(), out.size(), &reason);
    if (got < 0) {
        error = std::string("damaged packed block: ") + (reason ? reason : "cannot be unpacked");
        return false;
    }
    if (static_cast<uint64_t>(got) != n) {
        error = "packed block holds " + std::to_string(got) + " bytes, the header says " + std::to_string(n);
        return false;
    }
    for (char& c : out)
        c = static_cast<char>(~static_cast<unsigned char>(c));
    text = std::move(out);
    return true;
}

// Line and column (1-based) of an offset of the text.
std::string PlaceOf(std::string_view text, size_t at)
{
    size_t line = 1, start = 0;
    for (size_t i = 0; i < at && i < text.size(); ++i)
        if (text[i] == '\n') {
            ++line;
            start = i + 1;
        }
    return std::to_string(line) + ":" + std::to_string(at - start + 1);
}

// The length of the UTF-8 sequence at `at` and its code point; 0 when none starts there.
size_t Utf8Sequence(std::string_view s, size_t at, uint32_t* point)
{
    const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = b(at);
    size_t n = lead < 0x80             ? 1
               : (lead & 0xE0) == 0xC0 ? 2
               : (lead & 0xF0) == 0xE0 ? 3
               : (lead & 0xF8) == 0xF0 ? 4
                                       : 0;
    if (n == 0 || at + n > s.size())
        return 0;
    uint32_t cp = n == 1 ? lead : n == 2 ? lead & 0x1Fu : n == 3 ? lead & 0x0Fu : lead & 0x07u;
    for (size_t i = 1; i < n; ++i) {
        if ((b(at + i) & 0xC0) != 0x80)
            return 0;
        cp = cp << 6 | (b(at + i) & 0x3Fu);
    }
    static const uint32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    *point = cp;
    return n;
}

// True when the text holds letters beyond ASCII and every byte of it belongs to a whole
// UTF-8 sequence: a text of the game's own code page with its umlauts never is.
bool LooksLikeUtf8(std::string_view s)
{
    bool beyondAscii = false;
    for (size_t i = 0; i < s.size();) {
        uint32_t cp = 0;
        const size_t n = Utf8Sequence(s, i, &cp);
        if (n == 0)
            return false;
        beyondAscii = beyondAscii || n > 1;
        i += n;
    }
    return beyondAscii;
}

// UTF-8 text in the game's code page; each character it has no byte for becomes '?', named in
// `notes` with its place.
std::string Utf8InCodePage(std::string_view s, std::vector<std::string>* notes)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        uint32_t cp = 0;
        size_t n = Utf8Sequence(s, i, &cp);
        if (n == 0)
            n = 1;
        const std::string one = platform::Utf8ToCp1252(s.substr(i, n), '\0');
        if (one.size() == 1 && (one[0] != '\0' || s[i] == '\0')) {
            out += one;
        } else {
            out += '?';
            if (notes) {
                char name[16];
                std::snprintf(name, sizeof name, "U+%04X", unsigned(cp));
                notes->push_back(PlaceOf(s, i) + ": \"" + std::string(s.substr(i, n)) + "\" (" + name +
                                 ") has no character in the game's code page; it shows as '?'");
            }
        }
        i += n;
    }
    return out;
}

// Text mode as the readers take it, the Ctrl-Z that has text after it named.
std::string TextOfFile(std::string_view bytes, std::vector<std::string>* notes)
{
    size_t stray = std::string::npos;
    std::string text = platform::TextModeFilter(bytes, &stray);
    if (stray != std::string::npos && notes)
        notes->push_back(PlaceOf(bytes, stray) +
                         ": a Ctrl-Z (end-of-file mark) stands inside the text; it is skipped and the text "
                         "after it read on");
    return text;
}

} // namespace

void ParseDialogText(std::string_view text, CTextTree& tree, std::vector<DialogTextNote>* notes)
{
    size_t end = text.find('\0');
    int32_t lineNo = 1;
    size_t lineStart = 0; // offset of the current physical line, for columns
    if (end != std::string_view::npos) {
        if (end + 1 < text.size()) {
            int32_t l = 1;
            size_t ls = 0;
            for (size_t i = 0; i < end; ++i)
                if (text[i] == '\n') {
                    ++l;
                    ls = i + 1;
                }
            Note(notes, l, end - ls + 1,
                 "zero byte ends the text; the " + std::to_string(text.size() - end - 1) +
                     " bytes after it are ignored");
        }
        text = text.substr(0, end);
    }

    size_t pos = 0;
    while (pos < text.size()) {
        size_t lf = text.find('\n', pos);
        size_t lineEnd = lf == std::string_view::npos ? text.size() : lf;
        size_t len = lineEnd - pos;
        if (len > DialogTextLineMax) {
            // The first 1023 characters form a line, the next one is dropped.
            ParseLine(text.substr(pos, DialogTextLineMax), lineNo, pos - lineStart + 1, tree, notes);
            Note(notes, lineNo, pos - lineStart + DialogTextLineMax + 1,
                 "line longer than 1023 characters: this character is dropped and the rest read as "
                 "another line");
            pos += DialogTextLineMax + 1;
            continue;
        }
        ParseLine(text.substr(pos, len), lineNo, pos - lineStart + 1, tree, notes);
        if (lf == std::string_view::npos)
            break;
        pos = lf + 1;
        lineStart = pos;
        ++lineNo;
    }
}

bool DecodeDialogText(std::string_view bytes, std::string& text, std::string& error,
                      std::vector<std::string>* notes)
{
    if (bytes.empty()) {
        error = "file is empty";
        return false;
    }
    if (bytes[0] != 0) {
        text = TextOfFile(bytes, notes);
    } else if (bytes.size() >= 4 && std::memcmp(bytes.data(), DialogTextEncodedHeader, 4) == 0) {
        if (!DecodeEncoded(bytes, text, error))
            return false;
    } else {
        // Plain text cannot begin with a zero byte: it would hold no entry at all.
        error = "starts with a zero byte but lacks the encoded header 00 00 07 00";
        return false;
    }
    // A text written by a current editor is UTF-8, perhaps with its byte-order mark; the game
    // draws in its own code page.
    const std::string_view mark = platform::kUtf8Mark;
    const bool marked = text.compare(0, mark.size(), mark) == 0;
    if (marked)
        text.erase(0, mark.size());
    const size_t zero = text.find('\0');
    if (marked || LooksLikeUtf8(std::string_view(text).substr(0, zero))) {
        if (notes)
            notes->push_back(std::string(marked ? "starts with a UTF-8 byte-order mark" : "is UTF-8 text") +
                             ": read as UTF-8");
        text = Utf8InCodePage(text, notes);
    }
    return true;
}

std::string DialogTextPath(const std::string& folder, int32_t language)
{
    const char* name = language == 0 ? "data\\dialogs_ger_demo.txt" : "data\\dialogs_eng_demo.txt";
    if (folder.empty())
        return name;
    char last = folder.back();
    return folder + (last == '\\' || last == '/' ? "" : "\\") + name;
}

bool LoadDialogTextsFrom(const std::string& path, CTextTree& tree, bool showKeys, std::string* error,
                         std::vector<std::string>* warnings)
{
    std::string reason;
    auto fail = [&](const char* logLine) {
        if (logLine)
            LogPrintf("%s", logLine);
        std::string message = path + ": " + reason;
        LogPrintf("%s", message.c_str());
        std::fprintf(stderr, "%s\n", message.c_str());
        if (error)
            *error = message;
        return false;
    };

    LogPrintf("Checking FP...");
    LogPrintf("Creating foldername...");
    std::string bytes;
    if (!platform::ReadFile(path, bytes)) {
        reason = "cannot be opened";
        return fail("Opening file failed.");
    }
    LogPrintf("Checking file...");
    LogPrintf("Retrieving length...");
    if (bytes.empty()) {
        reason = "file is empty";
        return fail(nullptr);
    }
    LogPrintf("Reading file...");
    LogPrintf("Parsing header...");
    if (bytes[0] == 0 && bytes.size() >= 4 && std::memcmp(bytes.data(), DialogTextEncodedHeader, 4) == 0)
        LogPrintf("Decoding file...");
    std::string text;
    std::vector<std::string> read;
    if (!DecodeDialogText(bytes, text, reason, &read))
        return fail(nullptr);
    for (const std::string& line : read) {
        LogPrintf("%s:%s", path.c_str(), line.c_str());
        if (warnings)
            warnings->push_back(path + ":" + line);
    }

    // Only a readable file replaces what the dictionary holds.
    LogPrintf("Clearing text-tree...");
    tree.Clear();
    LogPrintf("Entering parse loop...");
    std::vector<DialogTextNote> notes;
    ParseDialogText(text, tree, &notes);
    for (const DialogTextNote& n : notes)
        LogPrintf("%s:%d:%d: %s", path.c_str(), n.line, n.column, n.message.c_str());
    LogPrintf("Leaving parse loop...");
    tree.LogStatistics();

    // The demo's second level shows under the texts of level 4.
    tree.SetText("LEVEL_2", showKeys ? "LEVEL_4" : tree.GetText("LEVEL_4"));
    tree.SetText("MENU_BURG_2", showKeys ? "MENU_BURG_4" : tree.GetText("MENU_BURG_4"));
    if (error)
        error->clear();
    return true;
}

bool LoadDialogTexts()
{
    // Before the paths are set up the start folder is still the current one.
    std::string folder = ProgramFolder[0] ? ProgramFolder : platform::GetCurrentDirectory();
    return LoadDialogTextsFrom(DialogTextPath(folder, Language), TextTree, ShowKeysFlag != 0);
}
