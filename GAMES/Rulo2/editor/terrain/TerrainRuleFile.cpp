// The generator's rule file: a lenient line reader (keywords anywhere in a
// line, any case) and a writer of the canonical form.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "GAMES/Rulo2/Texture.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/editor/import/ImportText.h"
#include "GAMES/Rulo2/editor/terrain/CTerrainRules.h"
#include "GAMES/Rulo2/editor/terrain/TerrainText.h"
#include "GAMES/Rulo2/editor/terrain/TerrainTextures.h"
#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldHelpers.h"
#include "GAMES/Rulo2/world/WorldTreeWalk.h"
#include "LIBS/Image/imgImage.h"
#include "LIBS/System/LogPrintf.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/Files.h"
#include "platform/files/WinPath.h"

namespace {

// Lines longer than this are refused whole rather than read in pieces.
constexpr size_t kMaxRuleLine = 4095;

// ASCII-only lowering: bytes outside 'A'..'Z', including any non-ASCII bytes of a path, pass
// through unchanged, so the length and positions of the text stay the same.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

// Makes a folder value ready to have a file name added to it. Tabs and newlines become blanks, the
// ends are trimmed, and a separator is added, so " tex\maps " becomes "tex\maps\". An empty value
// stays empty, so standardPath + name is then just the bare name.
std::string FolderValue(std::string value)
{
    for (char& c : value)
        if (c == '\t' || c == '\n')
            c = ' ';
    value = TrimBlanks(value);
    // A folder written with a closing '/' already ends in a separator.
    if (!value.empty() && value.back() != '\\' && value.back() != '/')
        value += '\\';
    return value;
}

// The inverse of the DegreesToRadians used by ParseLine, so that WriteText puts angles back in the
// file's degrees; for example, 1.5707964 comes out near 90.
float RadiansToDegrees(float radians)
{
    return radians * 180.0f / 3.1415927f;
}

// "KEY (value)": the text from the key up to its "(" and the value up to ")"
// leave the line; the value is returned. False when the key is absent.
bool TakeParenthesised(std::string& line, const char* key, std::string& value)
{
    // Only the first occurrence of the key counts, and a later duplicate stays in the line. For "3
    // TREE AMOUNT (10)" and key "AMOUNT", the value is "10" and the line is left as "3 TREE ".
    const size_t at = line.find(key);
    if (at == std::string::npos)
        return false;
    const size_t open = line.find('(', at);
    // With no "(" the rest of the line after the key is the value, and the line is cut at the key.
    if (open == std::string::npos) {
        value = line.substr(at + std::strlen(key));
        line.erase(at);
        return true;
    }
    const size_t close = line.find(')', open);
    // With no ")" the value runs to the end of the line, and everything from the key onward is
    // erased.
    value = line.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    line.erase(at, close == std::string::npos ? std::string::npos : close - at + 1);
    return true;
}

// A number the rules can take: one (not NaN) within a million either way. An infinite scale or
// density would put objects nowhere or everywhere, and a world saved with them could not be read.
bool IsSoundRuleNumber(float v)
{
    // NaN fails every comparison, so fabs(NaN) <= bound is false and NaN is refused here without a
    // separate test; infinities are refused the same way.
    return std::fabs(v) <= kMaxRuleNumber;
}

// A value of a rule line as a designer's program writes it, "0.3" or, with a decimal comma,
// "0,3"; NaN (refused with its line by IsSoundRuleNumber) for a word that is no number: "zwei"
// stood as 0 without a word.
float RuleNumber(const std::string& text)
{
    // Only the first word is read. The true argument lets ReadNumberWord take the decimal comma,
    // and anything that is not a NUMBER becomes NaN for the callers to refuse.
    size_t pos = 0;
    const std::string_view word = importtext::NextWord(text, pos);
    double value = 0;
    return importtext::ReadNumberWord(word, value, true) == importtext::NumberWord::NUMBER ? float(value)
                                                                                           : std::nanf("");
}

// A count or a number of a definition: a whole number the rules can take ("3abc" is none).
bool IsWholeRuleNumber(float v)
{
    // The trunc test refuses fractions: 2.5 is not whole. NaN has already failed the sound check
    // before it is tested.
    return IsSoundRuleNumber(v) && v == std::trunc(v);
}

// The scale and rotate parts: "n%" or "from, to".
void ReadRange(const std::string& value, uint8_t& flag, float& percent, float& from, float& to)
{
    // "50%" gives flag 1 and percent 50, and from/to are left as they were. Only the first '%' is
    // removed before the number is read.
    if (value.find('%') != std::string::npos) {
        std::string number = value;
        number.erase(number.find('%'), 1);
        flag = 1;
        percent = RuleNumber(number);
        return;
    }
    const size_t comma = value.find(',');
    // A value that starts with a comma, such as ", 5", is taken as 0% rather than as a range.
    if (comma == 0) {
        flag = 1;
        percent = 0.0f;
        return;
    }
    flag = 0;
    // A single number is a range from 0: "2" gives from 0 and to 2. The split at the first comma
    // happens before RuleNumber sees the text, so "1,5" gives from 1 and to 5.
    if (comma == std::string::npos) {
        from = 0.0f;
        to = RuleNumber(value);
    } else {
        from = RuleNumber(value.substr(0, comma));
        to = RuleNumber(value.substr(comma + 1));
    }
}

std::string Number(double value)
{
    // %g writes at most six significant digits and drops trailing zeros: 0.5 becomes "0.5" and 360
    // becomes "360".
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

} // namespace

CModelEntry* FindGeneratorModel(const std::string& name)
{
    // Walks the Model List and stops at the first entry that has a model whose own name or entry
    // name matches, ignoring case. Entries without a model are passed over, and nullptr means
    // nothing matched.
    CModelEntry* found = nullptr;
    WalkModelList(ModelListRoot, [&](CModelEntry* e) {
        const char* own = e->model ? e->model->GetName() : nullptr;
        if (e->model && ((own && platform::EqualsNoCase(own, name)) ||
                         (e->name && platform::EqualsNoCase(e->name, name)))) {
            found = e;
            return false;
        }
        return true;
    });
    return found;
}

// The state carried from one line to the next during a single ParseText. It holds the file name
// and the 1-based line number for Problem, the texture or object rule being built, and which of
// the two is open.
struct SRuleReader
{
    std::string file;
    int32_t line = 0;
    CGeneratorRule textureRule, objectRule;
    bool textureOpen = false, objectOpen = false;
    // Set by a FAMILY line inside a texture rule and never reset at RULEEND, so a later texture
    // rule with no FAMILY line uses the previous rule's family.
    int32_t family = 0;

    CGeneratorRule* OpenRule()
    {
        // A texture rule wins when both are open. A null result means the line is outside any
        // rule, and ParseLine then drops the parameter.
        if (textureOpen)
            return &textureRule;
        return objectOpen ? &objectRule : nullptr;
    }
};

void CTerrainRules::Problem(const SRuleReader& reader, const char* format, ...)
{
    // The message is cut at 511 characters and the prefixed line at 699, so a very long value
    // cannot overflow either buffer.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    char line[700];
    // Each problem is prefixed "file(line): ". The same line goes to the log and to ruleProblems,
    // which the properties window lists through RuleProblemsText.
    std::snprintf(line, sizeof line, "%s(%d): %s", reader.file.c_str(), reader.line, text);
    LogPrintf("%s", line);
    ruleProblems.push_back(line);
}

std::vector<std::string> CTerrainRules::TextureFolders(const std::string& written) const
{
    // The written folder is always the first candidate, even when it is empty or missing. The
    // other candidates follow in order: the rule file's folder, then the level's folder, each
    // tried first with the written folder's last name appended and then plain, and last the
    // program's textures folder.
    std::vector<std::string> folders{written};
    std::vector<std::filesystem::path> seen;
    std::error_code ec;
    // Candidates are compared by their absolute, weakly canonical form, so "tex\" and ".\tex\"
    // count as one folder and are tried only once.
    const auto same = [&](const std::string& folder) {
        const std::filesystem::path full = std::filesystem::weakly_canonical(
            std::filesystem::absolute(platform::ResolvePath(folder), ec), ec);
        if (std::find(seen.begin(), seen.end(), full) != seen.end())
            return true;
        seen.push_back(full);
        return false;
    };
    // The written folder is registered first, so a fallback that resolves to the same place is not
    // tried again.
    if (!written.empty())
        same(written);
    std::string trimmed = written;
    // Trailing separators are stripped so that find_last_of finds the folder's own name. For
    // "C:\game\tex\" the last name is "tex"; for "C:tex" the ':' makes it "tex" as well.
    while (!trimmed.empty() && (trimmed.back() == '\\' || trimmed.back() == '/'))
        trimmed.pop_back();
    const size_t cut = trimmed.find_last_of("\\/:");
    const std::string last = cut == std::string::npos ? trimmed : trimmed.substr(cut + 1);
    // Without a saved world, the current directory stands in as the level's folder.
    const std::filesystem::path level = CurrentWorldPath.empty()
                                            ? std::filesystem::current_path(ec)
                                            : std::filesystem::path(CurrentWorldPath).parent_path();
    const auto add = [&](const std::filesystem::path& folder) {
        if (folder.empty())
            return;
        // Appending "" gives the path a trailing separator, so a file name can be joined to it by
        // plain string addition.
        const std::string text = (folder / "").string();
        if (!same(text))
            folders.push_back(text);
    };
    for (const std::filesystem::path& base : {std::filesystem::path(ruleFolder), level}) {
        if (base.empty())
            continue;
        // "." and ".." are skipped, because base/".." would climb to the parent instead of naming
        // a subfolder.
        if (!last.empty() && last != "." && last != "..")
            add(base / last);
        add(base);
    }
    add(platform::ProgramFolder() / "textures");
    return folders;
}

std::string CTerrainRules::LoadRuleTexture(imgImage& image, const std::string& name)
{
    const std::vector<std::string> folders = TextureFolders(standardPath);
    // The first candidate that yields a non-empty image wins. A hit past index 0 is logged under
    // the written name, so the designer sees which file was taken instead.
    for (size_t k = 0; k < folders.size(); ++k) {
        const std::string file = folders[k] + name;
        if (!LoadTerrainImage(image, file) || image.empty())
            continue;
        if (k > 0)
            LogPrintf("Terrain texture '%s%s' is not there: '%s' taken", standardPath.c_str(), name.c_str(),
                      file.c_str());
        return file;
    }
    // The list is kept only when every candidate failed; Rebuild shows it as the "Looked in:"
    // list.
    texturesLookedIn = folders;
    return std::string();
}

CGeneratorEntry* CTerrainRules::LoadEntry(const std::string& name)
{
    // The image is named with the written folder even when it was found elsewhere. This is the
    // name ReadTextureEntry compares against to share an image that is already loaded.
    const std::string file = standardPath + name;
    auto* entry = sMemory::newObject<CGeneratorEntry>();
    entry->image = std::make_shared<imgImage>();
    LoadRuleTexture(*entry->image, name);
    entry->image->name.set(file.c_str());
    // A texture is made only from a loaded image. The entry is returned either way, with an empty
    // image, and the file is listed in missingTextures for Rebuild's warning.
    if (!entry->image->empty())
        entry->texture = MakeGeneratedTexture(*entry->image, file.c_str());
    else
        missingTextures.push_back(file);
    return entry;
}

void CTerrainRules::ReadFamilyEntry(int32_t family, const std::string& name)
{
    // Family pictures are "<name>_V0.tif", for example "ROCK_V0.tif" for a family named ROCK.
    CGeneratorEntry* entry = LoadEntry(name + "_V0.tif");
    entry->family = uint16_t(family);
    entry->weight = 0.0f;
    entry->tableIndex = uint16_t(family);
    entry->key = "V0";
    // Slots 0 to 3 start as the placeholder put there by ParseText. The new entry gets its
    // reference before the old one is released, and ParseLine has already limited family to 0..3.
    CGeneratorEntry* old = textureTable[family];
    sMemory::addRefObject(entry);
    textureTable[family] = entry;
    sMemory::releaseObject(old);
}

void CTerrainRules::ReadTextureEntry(SRuleReader& reader, const std::string& value)
{
    std::string name, weightText;
    // "GRASS 2.5" gives key GRASS and weight 2.5. A single word gives an empty key and uses the
    // word as the weight, so "texture 3" is an unnamed texture of weight 3.
    const size_t blank = value.find(' ');
    if (blank == std::string::npos) {
        weightText = value;
    } else {
        name = value.substr(0, blank);
        weightText = TrimBlanks(value.substr(blank + 1));
    }
    const float weight = weightText.empty() ? 0.0f : RuleNumber(weightText);
    if (!IsSoundRuleNumber(weight)) {
        Problem(reader, "texture %s's weight '%s' is no number the rules can take; the line is ignored",
                name.c_str(), weightText.c_str());
        return;
    }
    // The file is the family name, then "_", then the key, so family ROCK and key A give
    // "ROCK_A.tif".
    const std::string fileName = std::string(FamilyName(reader.family)) + "_" + name + ".tif";
    const std::string file = standardPath + fileName;
    CGeneratorEntry* entry = nullptr;
    // A picture already in the table, compared by full written name and ignoring case, is not
    // loaded again. The new entry shares its texture and image, points at the same table slot, and
    // does not grow the table.
    for (int32_t k = 0; k < textureTable.count(); ++k) {
        const CGeneratorEntry* known = textureTable[k];
        if (known && known->image && platform::EqualsNoCase(known->image->name.c_str(), file)) {
            entry = sMemory::newObject<CGeneratorEntry>();
            entry->texture = known->texture;
            entry->image = known->image;
            entry->tableIndex = uint16_t(k);
            break;
        }
    }
    // A new picture takes the next table slot. Slots 0 to 3 hold the families, so the first one
    // gets index 4.
    if (!entry) {
        entry = LoadEntry(fileName);
        entry->tableIndex = uint16_t(textureTable.count());
        entry->family = uint16_t(reader.family);
        entry->key = name.c_str();
        textureTable.append(entry);
    }
    // Set again for both paths, because a shared entry may belong to another family or key than
    // the one that first loaded the picture.
    entry->family = uint16_t(reader.family);
    entry->key = name.c_str();
    entry->weight = weight;
    // Called only while a texture rule is open. The weights add up to the rule's weightSum, which
    // is 0 if every weight is 0.
    reader.textureRule.weightSum += entry->weight;
    reader.textureRule.entries.append(entry);
}

void CTerrainRules::ReadObjectDefinition(SRuleReader& reader, std::string value)
{
    CGeneratorObject definition;
    std::string part;
    // The line is already upper-cased, so "amount (10)" matches. An AMOUNT that is not finite or
    // not whole keeps the definition's default amount.
    if (TakeParenthesised(value, "AMOUNT", part)) {
        const float read = RuleNumber(TrimBlanks(part));
        if (!std::isfinite(read) || read != std::trunc(read)) {
            Problem(reader, "AMOUNT(%s) holds no whole number the rules can take: the default kept",
                    TrimBlanks(part).c_str());
        } else {
            // An amount outside the range is clamped and reported: -5 becomes 0.
            definition.amount = int32_t(std::clamp(read, 0.0f, float(kMaxObjectAmount)));
            if (read != float(definition.amount))
                Problem(reader, "amount '%s' outside 0 to %d: %d taken", TrimBlanks(part).c_str(),
                        kMaxObjectAmount, definition.amount);
        }
    }
    // A range holding a number that is none keeps the default.
    const auto range = [&](const char* keyword, uint8_t& flag, float& percent, float& from, float& to) {
        if (!TakeParenthesised(value, keyword, part))
            return;
        // The fields are saved first because ReadRange writes into them. If any value comes out
        // unsound, all four are put back.
        const uint8_t keptFlag = flag;
        const float keptPercent = percent, keptFrom = from, keptTo = to;
        ReadRange(part, flag, percent, from, to);
        if (IsSoundRuleNumber(percent) && IsSoundRuleNumber(from) && IsSoundRuleNumber(to))
            return;
        Problem(reader, "%s(%s) holds no number the rules can take: the default kept", keyword,
                TrimBlanks(part).c_str());
        flag = keptFlag;
        percent = keptPercent;
        from = keptFrom;
        to = keptTo;
    };
    range("SCALE", definition.scalePercentFlag, definition.scalePercent, definition.scaleFrom,
          definition.scaleTo);
    // ROTATE defaults to 100 percent. This value is set before the ROTATE part is read, so a
    // definition without ROTATE, or with a refused one, keeps 100.
    definition.rotatePercent = 100.0f;
    range("ROTATE", definition.rotatePercentFlag, definition.rotatePercent, definition.rotateFrom,
          definition.rotateTo);
    value = TrimBlanks(value);
    const size_t blank = value.find(' ');
    // With the parts removed, what is left must be "<number> <name>". A single word stores
    // nothing, not even the amount that was just read, and gives no report.
    if (blank == std::string::npos)
        return;
    const float number = RuleNumber(value.substr(0, blank));
    if (!IsWholeRuleNumber(number)) {
        Problem(reader, "object definition number '%s' is no whole number: the line is ignored",
                value.substr(0, blank).c_str());
        return;
    }
    const int32_t index = int32_t(number);
    const std::string name = TrimBlanks(value.substr(blank + 1));
    if (index < 0 || index > kMaxObjectDefinition) {
        Problem(reader, "object definition number %d outside 0 to %d ignored", index, kMaxObjectDefinition);
        return;
    }
    definition.modelName = name.c_str();
    // The name is the upper-cased one from the line, which FindGeneratorModel matches ignoring
    // case. A missing model is only logged here; MissingModelsText names it later in the window.
    definition.model = FindGeneratorModel(name);
    // The generator places every copy itself; a rest position of the model's own would move
    // them all by it.
    if (definition.model && definition.model->model)
        definition.model->model->translation = CVector(0, 0, 0);
    if (!definition.model)
        LogPrintf("%s(%d): model '%s' of object definition %d not found", reader.file.c_str(), reader.line,
                  name.c_str(), index);
    // The list grows with default definitions up to the index. These gaps have no model name, so
    // WriteText skips them and ParseText drops object entries that point at them.
    while (objectDefinitions.count() < index + 1)
        objectDefinitions.append(CGeneratorObject());
    objectDefinitions[index] = definition;
}

void CTerrainRules::ParseLine(std::string line, SRuleReader& reader)
{
    // The folders keep their case: on this file system "tex" and "TEX" are not one folder.
    const std::string written = line;
    // Keywords are matched in upper case anywhere in the line. The comment is cut after
    // upper-casing, so "//" inside a folder name also ends the line.
    line = UpperAscii(line);
    const size_t comment = line.find("//");
    if (comment != std::string::npos)
        line.erase(comment);
    for (char& c : line)
        if (c == '\t' || c == '\n')
            c = ' ';

    // The value of a keyword: the line without it, trimmed.
    auto take = [&line](const char* keyword, std::string& value) {
        // The keyword is removed wherever it stands and the rest is trimmed: "  DENSITY 0.4" gives
        // "0.4".
        const size_t at = line.find(keyword);
        if (at == std::string::npos)
            return false;
        value = line;
        value.erase(at, std::strlen(keyword));
        value = TrimBlanks(value);
        return true;
    };
    // The same for a folder, its value as the file writes it.
    auto takeFolder = [&](const char* keyword, std::string& value) {
        const size_t at = line.find(keyword);
        if (at == std::string::npos)
            return false;
        // ASCII upper-casing keeps positions, so the written text cut to the length of the
        // comment-free line loses the same comment, and the keyword's offset lines up in both
        // strings.
        value = written.substr(0, line.size());
        value.erase(at, std::strlen(keyword));
        value = FolderValue(value);
        return true;
    };
    auto drop = [&line](const char* keyword) {
        // Used where a keyword is not allowed here. Its value stays in the line and ends up in the
        // final "no keyword" report, so "DENSITY 0.4" outside a rule is reported as '0.4'.
        const size_t at = line.find(keyword);
        if (at != std::string::npos)
            line.erase(at, std::strlen(keyword));
    };
    std::string value;

    // "OBJECTRULE " also contains "RULE ", so it is tested before the texture rule. Opening a rule
    // throws away any rule of the same kind that was not closed with RULEEND.
    if (take("OBJECTRULE ", value)) {
        reader.objectRule = CGeneratorRule();
        reader.objectRule.name = value.c_str();
        reader.objectOpen = true;
        return;
    }
    // "TEXTURERULE " holds "RULE ": it goes first so that the name stays whole.
    if (take("TEXTURERULE ", value) || take("RULE ", value)) {
        reader.textureRule = CGeneratorRule();
        reader.textureRule.name = value.c_str();
        reader.textureOpen = true;
        return;
    }
    if (line.find("RULEEND") != std::string::npos) {
        // The end of a rule that was skipped closes nothing.
        if (!reader.textureOpen && !reader.objectOpen)
            return;
        // When both kinds are open, only the texture rule is stored, but both are closed and
        // reset.
        if (reader.textureOpen)
            textureRules.append(reader.textureRule);
        else
            objectRules.append(reader.objectRule);
        reader.textureOpen = reader.objectOpen = false;
        reader.textureRule = CGeneratorRule();
        reader.objectRule = CGeneratorRule();
        return;
    }
    if (take("FAMILY ", value)) {
        // Read whole: "2x" stood as family 2, "zwei" as 0, without a word.
        const size_t blank = value.find(' ');
        long read = 0;
        std::string problem;
        const bool whole = importtext::ReadWholeNumberWord(value.substr(0, blank), read, problem);
        // There are four family slots, matching the four placeholder entries of textureTable, so
        // -1 marks any number outside 0..3.
        const int32_t family = whole && read >= 0 && read <= 3 ? int32_t(read) : -1;
        // Within a texture rule the family names its pictures: one it cannot take stands as 0.
        if (reader.textureOpen) {
            reader.family = family < 0 ? 0 : family;
            if (!whole)
                Problem(reader, "FAMILY %s: family 0 taken", problem.c_str());
            else if (family < 0)
                Problem(reader, "family number %ld outside 0 to 3: family 0 taken", read);
            return;
        }
        if (!whole) {
            Problem(reader, "FAMILY %s: the line is ignored", problem.c_str());
            return;
        }
        if (family < 0) {
            Problem(reader, "family number %ld outside 0 to 3 ignored", read);
            return;
        }
        const std::string name =
            blank == std::string::npos ? std::string() : TrimBlanks(value.substr(blank + 1));
        // "FAMILY 2" with no name stores an empty name and loads "_V0.tif".
        families[family] = name.c_str();
        // A family not in use, as the file is written: it names no picture ("NONE_V0.tif" was
        // said to be missing after every OK of the rules dialog).
        if (name != "NONE")
            ReadFamilyEntry(family, name);
        return;
    }
    if (takeFolder("TEXTUREPATH_STANDARD ", value)) {
        standardPath = value;
        return;
    }
    if (takeFolder("TEXTUREPATH_GENERATED ", value)) {
        generatedPath = value;
        return;
    }
    // The plain TEXTUREPATH keyword also sets the standard folder. "TEXTUREPATH " with its blank
    // does not occur inside the two longer keywords.
    if (takeFolder("TEXTUREPATH ", value)) {
        standardPath = value;
        return;
    }
    // Each parameter names its field by pointer to member, so one loop reads them all. An angle is
    // bounded in the file's degrees and then stored in radians.
    struct Parameter
    {
        const char* keyword;
        float CGeneratorRule::*field;
        bool degrees;
        float high;
    };
    static const Parameter parameters[] = {
        {"DENSITY ", &CGeneratorRule::density, false, kRuleDensityHigh},
        {"HEIGHTSTART ", &CGeneratorRule::heightStart, false, kRuleHeightHigh},
        {"HEIGHTEND ", &CGeneratorRule::heightEnd, false, kRuleHeightHigh},
        {"SLOPESTART ", &CGeneratorRule::slopeStart, true, kRuleSlopeHigh},
        {"SLOPEEND ", &CGeneratorRule::slopeEnd, true, kRuleSlopeHigh},
        {"DIRECTIONSTART ", &CGeneratorRule::directionStart, true, kRuleDirectionHigh},
        {"DIRECTIONEND ", &CGeneratorRule::directionEnd, true, kRuleDirectionHigh},
    };
    // The first keyword of the table found in the line decides the line. Outside a rule it is
    // dropped, and the loop goes on to the other keywords.
    for (const Parameter& p : parameters) {
        if (line.find(p.keyword) == std::string::npos)
            continue;
        CGeneratorRule* rule = reader.OpenRule();
        if (!rule) {
            drop(p.keyword);
            continue;
        }
        take(p.keyword, value);
        float number = RuleNumber(value);
        if (!IsSoundRuleNumber(number)) {
            Problem(reader, "%s'%s' is no number the rules can take; the line is ignored", p.keyword,
                    TrimBlanks(value).c_str());
            return;
        }
        // Past what a cell measures the bound matches the same cells; the rules dialog shows the
        // bound and takes it back (it refused the file's own number at every command).
        if (number < 0.0f || number > p.high) {
            // The bound is applied before conversion, so it is in the file's units. A density of
            // -2 is stored as 0 and reported.
            const float bounded = std::clamp(number, 0.0f, p.high);
            Problem(reader, "%s%s outside 0 to %.7g: %.7g taken", p.keyword, TrimBlanks(value).c_str(),
                    double(p.high), double(bounded));
            number = bounded;
        }
        rule->*p.field = p.degrees ? DegreesToRadians(number) : number;
        return;
    }
    // Outside a texture rule the keyword is dropped, and the line falls through to the OBJECT test
    // and then to the final report.
    if (line.find("TEXTURE ") != std::string::npos) {
        if (reader.textureOpen) {
            take("TEXTURE ", value);
            ReadTextureEntry(reader, value);
            return;
        }
        drop("TEXTURE ");
    }
    if (take("OBJECT ", value)) {
        // Outside an object rule, an OBJECT line is a definition; inside one, it is a weighted
        // entry of the rule.
        if (!reader.objectOpen) {
            ReadObjectDefinition(reader, value);
            return;
        }
        // "OBJECT 3 1.5" gives object 3 with weight 1.5. A single word is a weight for object 0,
        // so "OBJECT 2" gives object 0 with weight 2.
        const size_t blank = value.find(' ');
        int32_t index = 0;
        std::string weightText = value;
        if (blank != std::string::npos) {
            long read = 0;
            std::string problem;
            if (!importtext::ReadWholeNumberWord(value.substr(0, blank), read, problem)) {
                Problem(reader, "OBJECT %s: the line is ignored", problem.c_str());
                return;
            }
            index = read < 0 || read > kMaxObjectDefinition ? -1 : int32_t(read);
            if (index < 0) {
                Problem(reader, "object number %ld outside 0 to %d ignored", read, kMaxObjectDefinition);
                return;
            }
            weightText = TrimBlanks(value.substr(blank + 1));
        }
        if (index < 0 || index > kMaxObjectDefinition) {
            Problem(reader, "object number %d outside 0 to %d ignored", index, kMaxObjectDefinition);
            return;
        }
        // The definition may come further down the file: the entry is checked once all is read.
        CGeneratorObjectEntry entry;
        entry.object = index;
        if (!weightText.empty())
            entry.weight = RuleNumber(weightText);
        if (!IsSoundRuleNumber(entry.weight)) {
            Problem(reader, "object %d's weight '%s' is no number the rules can take; the line is ignored",
                    index, weightText.c_str());
            return;
        }
        reader.objectRule.objects.push_back(entry);
        return;
    }
    // A misspelt keyword ("texturepath_standrad") would otherwise lose its value without a word.
    const std::string rest = TrimBlanks(line);
    if (!rest.empty())
        Problem(reader, "'%s' holds no keyword the rule file knows here; the line is ignored", rest.c_str());
}

void CTerrainRules::Parse(const char* path)
{
    std::string text;
    // Cleared first, so a successful read leaves no earlier refusal behind for OnEdit or Rebuild
    // to show.
    rulesProblem.clear();
    // A world may name any rule file; only the installation's files are read.
    if (path && std::strlen(path) >= 2 && !platform::InsideFileRoots(platform::ResolvePath(path))) {
        LogPrintf("Rule file '%s' refused: it leads outside the installation folder", path);
        rulesProblem = std::string(path) + ": it leads outside the installation folder";
        valid = 0;
        return;
    }
    // On any refusal, ParseText is not run, so the previous rules, table and rulesPath stay as
    // they were; only valid drops to 0. A path shorter than two characters sets no rulesProblem.
    if (!path || std::strlen(path) < 2 || !platform::ReadTextFile(path, text)) {
        if (path && std::strlen(path) >= 2) {
            LogPrintf("Rule file '%s' could not be opened", path);
            rulesProblem = std::string(path) + ": " + FileReadRefusal(path, "cannot be read");
        }
        valid = 0;
        return;
    }
    rulesPath = path;
    ParseText(text, path);
}

void CTerrainRules::ParseText(const std::string& text, const char* fileName)
{
    ruleProblems.clear();
    missingTextures.clear();
    texturesLookedIn.clear();
    // A rule file from another machine names folders there: its own folder is looked in too.
    ruleFolder.clear();
    // This folder is used by TextureFolders. When absolute() fails it stays empty and is skipped
    // there.
    if (fileName && *fileName) {
        std::error_code ec;
        const std::filesystem::path file = std::filesystem::absolute(platform::ResolvePath(fileName), ec);
        if (!ec)
            ruleFolder = file.parent_path().string();
    }
    const TextureListHidden hidden;

    ReleaseRecordList(textureRules);
    ReleaseRecordList(objectRules);
    textureTable.release();
    // Families start as "NONE" so that slots never named in the file are written back as NONE and
    // skipped again when the file is read.
    for (int32_t k = 0; k < 4; ++k)
        families[k] = "NONE";
    // One 1x1 image with pixel 0 fills slots 0 to 3 until FAMILY lines replace them, so each
    // family index is valid even when the file names no families.
    auto* placeholder = sMemory::newObject<CGeneratorEntry>();
    placeholder->image = std::make_shared<imgImage>();
    placeholder->image->allocate(1, 1, FMT_I_8);
    if (!placeholder->image->empty())
        placeholder->image->pixels[0] = 0;
    for (int32_t k = 0; k < 4; ++k)
        textureTable.append(placeholder);

    SRuleReader reader;
    reader.file = fileName ? fileName : "";
    size_t start = 0;
    // The text is split at '\n' and lines are counted from 1 for Problem. A final newline adds no
    // empty line.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        const bool lastLine = end == std::string::npos;
        if (lastLine)
            end = text.size();
        ++reader.line;
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.size() > kMaxRuleLine) {
            Problem(reader, "line of %zu characters skipped (at most %zu)", line.size(), kMaxRuleLine);
            continue;
        }
        ParseLine(line, reader);
    }
    // The object rules' entries, now that every definition is read: one naming no definition is
    // dropped; one of a definition whose model is missing is kept for writing only.
    for (CGeneratorRule& rule : objectRules) {
        std::erase_if(rule.objects, [this](const CGeneratorObjectEntry& e) {
            return e.object >= objectDefinitions.count() || !objectDefinitions[e.object].HasModelName();
        });
        rule.weightSum = 0.0f;
        for (const CGeneratorObjectEntry& e : rule.objects)
            if (objectDefinitions[e.object].model)
                rule.weightSum += e.weight;
    }
    // The counts are refreshed from the rebuilt table and the current grid.
    textureCount = textureTable.count();
    vertexCount = int32_t(gridVertices.size());
}

std::string CTerrainRules::WriteText()
{
    const char* dashes = "// -------------------------------------------------------------------";
    std::string out;
    auto line = [&out](const std::string& text) {
        out += text;
        out += '\n';
    };
    // Ranges equal to the full defaults (height 0 to 1, slope 0 to pi/2, direction 0 to 2pi) are
    // left out. The 1e-20 tolerance makes this an exact match, and angles go back to degrees.
    auto ruleRanges = [&](const CGeneratorRule& rule) {
        if (!(rule.heightStart == 0.0f && rule.heightEnd == 1.0f)) {
            line("heightstart " + Number(rule.heightStart));
            line("heightend " + Number(rule.heightEnd));
        }
        if (!(std::fabs(rule.slopeStart) < 1e-20 && std::fabs(rule.slopeEnd - 1.5707964f) < 1e-20)) {
            line("slopestart " + Number(RadiansToDegrees(rule.slopeStart)));
            line("slopeend " + Number(RadiansToDegrees(rule.slopeEnd)));
        }
        if (!(std::fabs(rule.directionStart) < 1e-20 && std::fabs(rule.directionEnd - 6.2831855f) < 1e-20)) {
            line("directionstart " + Number(RadiansToDegrees(rule.directionStart)));
            line("directionend " + Number(RadiansToDegrees(rule.directionEnd)));
        }
    };
    auto ruleEnd = [&] {
        line("ruleend");
        line("");
        line(dashes);
        line("");
    };

    line("// -------------------------------------------------");
    line("// this is a generated file ");
    line("// -------------------------------------------------");
    line("");
    line("");
    // The record's own folders are changed to lower case here, not just the written copy, so they
    // stay lower-cased after a write.
    standardPath = Lower(standardPath);
    generatedPath = Lower(generatedPath);
    line("// texturepaths");
    line("texturepath_standard " + standardPath);
    line("texturepath_generated " + generatedPath);
    line("");
    line("");
    line(dashes);
    line("");
    line("// family definitions");
    // All four slots are written, "NONE" ones included, which the reader skips.
    for (int32_t n = 0; n < 4; ++n)
        line("family " + std::to_string(n) + " " + FamilyName(n));
    line("");
    line("");
    line(dashes);
    line("");
    line("// object definitions");
    for (int32_t i = 0; i < objectDefinitions.count(); ++i) {
        const CGeneratorObject& d = objectDefinitions[i];
        // Gap definitions are skipped, but each written definition keeps its own index.
        if (!d.HasModelName())
            continue;
        // The Model List entry's name is preferred when the model is found; otherwise the name as
        // read is written.
        const std::string name = d.model && d.model->name ? d.model->name : d.modelName.c_str();
        auto range = [](uint8_t flag, float percent, float from, float to) {
            // The flag chooses "50%" or "0, 360"; the reader splits the latter at its comma.
            return flag ? Number(percent) + "%" : Number(from) + ", " + Number(to);
        };
        line("object " + std::to_string(i) + " " + name + " scale (" +
             range(d.scalePercentFlag, d.scalePercent, d.scaleFrom, d.scaleTo) + ")" + " rotate (" +
             range(d.rotatePercentFlag, d.rotatePercent, d.rotateFrom, d.rotateTo) + ")" + " amount (" +
             std::to_string(d.amount) + ")");
    }
    line("");
    line("");
    line(dashes);
    line("");
    for (const CGeneratorRule& rule : textureRules) {
        line(std::string("rule ") + rule.name.c_str());
        // A texture rule's family comes from its first entry. A rule with no entries gets no
        // FAMILY line and, when read back, takes the family of the rule before it.
        if (!rule.entries.empty() && rule.entries[0])
            line("family " + std::to_string(rule.entries[0]->family));
        ruleRanges(rule);
        line("density " + Number(rule.density));
        for (const CGeneratorEntry* entry : rule.entries)
            if (entry)
                line(std::string("  texture ") + entry->key.c_str() + " " + Number(entry->weight));
        ruleEnd();
    }
    for (const CGeneratorRule& rule : objectRules) {
        line(std::string("objectrule ") + rule.name.c_str());
        ruleRanges(rule);
        // The number written is the first definition with the same model, or the same name when
        // the model is missing, so duplicates are written under the first index. A number out of
        // range is written as -1, which the reader refuses.
        for (const CGeneratorObjectEntry& entry : rule.objects) {
            int32_t index = -1;
            if (entry.object >= 0 && entry.object < objectDefinitions.count()) {
                const CGeneratorObject& named = objectDefinitions[entry.object];
                for (int32_t i = 0; i < objectDefinitions.count() && index < 0; ++i) {
                    const CGeneratorObject& d = objectDefinitions[i];
                    if (named.model ? d.model == named.model
                                    : !d.model && platform::EqualsNoCase(d.modelName.c_str(),
                                                                         named.modelName.c_str()))
                        index = i;
                }
            }
            line("  object " + std::to_string(index) + " " + Number(entry.weight));
        }
        ruleEnd();
    }
    return out;
}

bool CTerrainRules::Write(const char* path, std::string* why)
{
    // An empty or one-character name is refused before any text is built, and this refusal is not
    // logged.
    if (!path || std::strlen(path) < 2) {
        if (why)
            *why = std::string("Rule file '") + (path ? path : "") + "' could not be written: no file name";
        return false;
    }
    const std::string text = WriteText();
    // The text goes through WriteFileAtomically at the resolved path. A failure is logged and,
    // when why is given, handed back through it.
    const auto result = platform::WriteFileAtomically(platform::ResolvePath(path), text.data(), text.size());
    if (!result) {
        const std::string line =
            std::string("Rule file '") + path + "' could not be written: " + result.error.message();
        LogPrintf("%s", line.c_str());
        if (why)
            *why = line;
    }
    return bool(result);
}
