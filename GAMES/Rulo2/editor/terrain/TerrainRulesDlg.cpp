/*
 * Lets a designer edit a terrain's generator rules: up to four texture families, numbered object
 * definitions, texture and object rules with height, slope and direction ranges, and the weighted
 * entries of each rule. Every handler changes the CTerrainRules it was given directly, then
 * rebuilds the text rows (families, objects, rules, entries) that DoDataExchange copies into the
 * list boxes. OnCommand runs each button through the same steps: read the controls with
 * UpdateData(true), store the two texture folders, call the handler, then write the controls back.
 * ShowRule decides which rule the lower half of the dialog edits and records it, so
 * RefreshShownRule can show it again after other lists change. OnOK writes the rules file, asking
 * for a path when there is none yet.
 */
#include "GAMES/Rulo2/editor/terrain/TerrainRulesDlg.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/editor/EditorGlobals.h"
#include "GAMES/Rulo2/editor/ToolWindows.h"
#include "GAMES/Rulo2/editor/terrain/CTerrainRules.h"
#include "GAMES/Rulo2/editor/terrain/TerrainText.h"
#include "GAMES/Rulo2/editor/terrain/TerrainTextures.h"
#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldTreeWalk.h"
#include "LIBS/Image/imgImage.h"
#include "LIBS/System/LogPrintf.h"
#include "platform/crt/Crt.h"
#include "platform/files/WinPath.h"
#include "platform/ui/Ui.h"
#include "platform/win/MessageBox.h"

using platform::ui::ControlKind;

namespace {

// Added after every angle shown in the rules list, and after object-rule heights.
constexpr const char* kDegree = "\xB0";

// Stored rule angles are radians; the dialog shows degrees. For example, 1.5708 radians becomes
// about 90.0.
float ToDegrees(float radians)
{
    // The factor is 180 / pi. DegreesToRadians undoes it when OnAddRule stores the values back.
    return radians * 57.295776f;
}

// A folder ends in a separator; one written with a closing '/' has it already.
std::string WithBackslash(const std::string& path)
{
    // Texture files are found by appending a file name to the folder ("tex" + "GRASS_V3.tif" would
    // run together). An empty folder stays empty, so a bare file name still works.
    return path.empty() || path.back() == '\\' || path.back() == '/' ? path : path + "\\";
}

// A folder that a rule file names by its full path inside the installation, kept relative as
// Browse keeps it, so that the level still finds its textures once its folder is moved.
std::string KeptRulesFolder(const std::string& folder)
{
    // Only a folder starting with '/' is converted. Drive paths and relative paths are returned
    // unchanged.
    if (folder.empty() || folder[0] != '/')
        return folder;
    const std::filesystem::path native = platform::ResolvePath(folder);
    const std::string kept = platform::InstallationPath(native);
    // If the installation-relative form equals the resolved native path, the folder lies outside
    // the installation and is kept as typed.
    return kept == native.string() ? folder : WithBackslash(kept);
}

// Uses the name of the loaded model when there is one, otherwise the name stored with the
// definition.
const char* ModelName(const CGeneratorObject& d)
{
    return d.model && d.model->name ? d.model->name : d.modelName.c_str();
}

// The variant number of a texture name: the digit after its last "_V", -1 without one.
int32_t VariantOf(const sString& key, const char* file)
{
    // A null file name is treated as an empty name, so only the key is tested.
    const std::string name = file ? file : "";
    // The search runs on an upper-cased copy, so "_v" matches as well. Offsets in the copy equal
    // those in the original, so atoi reads the original string.
    const size_t at = UpperAscii(name).rfind("_V");
    // "GRASS_V3.tif" gives at = 5, and atoi("3.tif") gives 3. A name that ends in "_V" has no
    // digit after it and falls through to the key.
    if (at != std::string::npos && at + 2 < name.size())
        return std::atoi(name.c_str() + at + 2);
    // With no usable "_V", a key such as "V12" gives 12. Any other name and key give -1.
    if (!key.isEmpty() && (key.c_str()[0] == 'V' || key.c_str()[0] == 'v'))
        return std::atoi(key.c_str() + 1);
    return -1;
}

// A number typed into one of the dialog's Number fields: digits only, 0 to `high`. "x" is no
// family 0, and 7 no family at all: the designer is told rather than another family changed.
bool TypedRuleNumber(const std::string& typed, int32_t high, const char* what, int32_t& n)
{
    // Surrounding blanks are allowed: " 2 " is read as 2.
    const std::string text = TrimBlanks(typed);
    // At most nine digits, so atoi can never exceed the int32 range before the check against
    // `high`.
    bool digits = !text.empty() && text.size() <= 9;
    for (char c : text)
        digits = digits && c >= '0' && c <= '9';
    // n is -1 whenever the text is rejected, including empty text.
    n = digits ? std::atoi(text.c_str()) : -1;
    // For families `high` is 3: "2" is accepted, while "7" or "x" shows the warning and leaves
    // every family as it was.
    if (digits && n <= high)
        return true;
    const std::string why =
        crt::Format("%s number '%s' is not one of 0 to %d; nothing was changed.", what, text.c_str(), high);
    LogPrintf("%s", why.c_str());
    MessageBoxWarning(why.c_str());
    return false;
}

} // namespace

// Without a terrain the dialog opens empty, and every handler returns at once.
bool TerrainRulesDlg::OnInitDialog()
{
    if (!terrain)
        return true;
    // The folder fields start from the terrain's folders. They go back to the terrain on every
    // command and again in OnOK.
    standardPath = terrain->standardPath;
    generatedPath = terrain->generatedPath;
    // The families come first, because ShowRule looks up family names in familyBox.
    FillFamilies();
    FillObjects();
    FillRules();
    // false copies the member values into the controls.
    UpdateData(false);
    return true;
}

// Builds both the four-row family list and the family combo box.
void TerrainRulesDlg::FillFamilies()
{
    families.clear();
    familyBox.clear();
    // The four slots are numbered 0 to 3, matching the 3 passed to TypedRuleNumber by the family
    // handlers.
    for (int32_t n = 0; n < 4; ++n) {
        const char* name = terrain->FamilyName(n);
        // Every slot gets a row, "NONE" included, so a row's position is also its family number.
        families.push_back({std::to_string(n), name});
        // Only named families can be picked for a texture entry.
        if (std::strcmp(name, "NONE") != 0)
            familyBox.push_back(name);
    }
}

// Column 0 holds the definition's number, not the row's position: definitions without a model name
// are skipped, so the two can differ. OnObjectsClick reads the number back from this column.
void TerrainRulesDlg::FillObjects()
{
    objects.clear();
    for (int32_t i = 0; i < terrain->objectDefinitions.count(); ++i) {
        const CGeneratorObject& d = terrain->objectDefinitions[i];
        if (!d.HasModelName())
            continue;
        // For example, scalePercent 50 is shown as " 50%", and a range of 0.5 to 2 as "0.50 -
        // 2.00".
        const std::string scale = d.scalePercentFlag
                                      ? crt::Format("%3.0f%%", double(d.scalePercent))
                                      : crt::Format("%2.2f - %2.2f", double(d.scaleFrom), double(d.scaleTo));
        const std::string rotate =
            d.rotatePercentFlag ? crt::Format("%3.0f%%", double(d.rotatePercent))
                                : crt::Format("%3.0f - %3.0f", double(d.rotateFrom), double(d.rotateTo));
        objects.push_back({std::to_string(i), ModelName(d), scale, rotate, std::to_string(d.amount)});
    }
}

// One list holds both kinds of rule: texture rules first, then object rules. Column 0 is the index
// within the rule's own list and column 2 names that list, which is how OnRulesClick and
// OnRemoveRule find the rule again.
void TerrainRulesDlg::FillRules()
{
    rules.clear();
    auto ranges = [](const CGeneratorRule& r, const char* heightUnit) {
        return std::vector<std::string>{
            crt::Format("%2.2f - %2.2f%s", double(r.heightStart), double(r.heightEnd), heightUnit),
            crt::Format("%2.2f%s - %2.2f%s", double(ToDegrees(r.slopeStart)), kDegree,
                        double(ToDegrees(r.slopeEnd)), kDegree),
            crt::Format("%2.2f%s - %2.2f%s", double(ToDegrees(r.directionStart)), kDegree,
                        double(ToDegrees(r.directionEnd)), kDegree)};
    };
    for (int32_t k = 0; k < terrain->textureRules.count(); ++k) {
        const CGeneratorRule& r = terrain->textureRules[k];
        // A texture rule's family column shows only the family of its first entry. A rule without
        // entries shows "NONE".
        const char* family =
            !r.entries.empty() && r.entries[0] ? terrain->FamilyName(r.entries[0]->family) : "NONE";
        std::vector<std::string> row{std::to_string(k), r.name.c_str(), "TEXRULE", family,
                                     crt::Format("%1.4f", double(r.density))};
        for (std::string& text : ranges(r, ""))
            row.push_back(text);
        rules.push_back(row);
    }
    for (int32_t k = 0; k < terrain->objectRules.count(); ++k) {
        const CGeneratorRule& r = terrain->objectRules[k];
        // Object rules have no family or density, so those two columns are left empty, keeping the
        // range columns in the same place as for texture rules.
        std::vector<std::string> row{std::to_string(k), r.name.c_str(), "OBJRULE", "", ""};
        for (std::string& text : ranges(r, kDegree))
            row.push_back(text);
        rules.push_back(row);
    }
}

// Fills the choices of the Index box for the current rule type. The selection is cleared, because
// positions in the box change.
void TerrainRulesDlg::FillIndexBox()
{
    indexBox.clear();
    indexSelected = -1;
    if (ruleType == "ObjectRule") {
        // An object entry is chosen by model name. OnAddEntry looks that name up again among the
        // definitions.
        for (const CGeneratorObject& d : terrain->objectDefinitions)
            if (d.HasModelName())
                indexBox.push_back(ModelName(d));
    } else {
        // V0 to V9 are always offered. Together with the family they form the texture file name in
        // OnAddEntry.
        for (int k = 0; k < 10; ++k)
            indexBox.push_back("V" + std::to_string(k));
        // A texture the rule file names otherwise ("V12", "GRASS") can be chosen too: its
        // weight changed or the entry removed.
        for (const std::vector<std::string>& row : entries)
            if (!row.empty() && !row[0].empty() &&
                std::find(indexBox.begin(), indexBox.end(), row[0]) == indexBox.end())
                indexBox.push_back(row[0]);
    }
}

// Copies the clicked family's number and name into the edit fields, so Add or Remove acts on that
// slot.
void TerrainRulesDlg::OnFamiliesClick(int32_t row)
{
    if (!terrain || row < 0 || row >= int32_t(families.size()))
        return;
    familiesSelected = row;
    familyNumber = families[size_t(row)][0];
    familyName = families[size_t(row)][1];
}

// Puts the typed name into the family slot with the typed number, replacing whatever name was
// there.
void TerrainRulesDlg::OnAddFamily()
{
    if (!terrain)
        return;
    const std::string name = TrimBlanks(familyName);
    // A blank name is ignored without a message.
    if (name.empty())
        return;
    int32_t n = 0;
    if (!TypedRuleNumber(familyNumber, 3, "The texture family", n))
        return;
    terrain->families[n] = name.c_str();
    // The family names appear in the rules list and in the shown rule's family box, so both are
    // rebuilt.
    FillFamilies();
    FillRules();
    RefreshShownRule();
}

// Frees a slot by naming it "NONE", which FillFamilies leaves out of the family box. The slot is
// chosen by the Number field; the name field only has to be non-blank.
void TerrainRulesDlg::OnRemoveFamily()
{
    if (!terrain || TrimBlanks(familyName).empty())
        return;
    int32_t n = 0;
    if (!TypedRuleNumber(familyNumber, 3, "The texture family", n))
        return;
    terrain->families[n] = "NONE";
    FillFamilies();
    FillRules();
    RefreshShownRule();
}

// Loads the clicked definition into the object fields. The number comes from column 0 of the row,
// not from the row's position.
void TerrainRulesDlg::OnObjectsClick(int32_t row)
{
    if (!terrain || row < 0 || row >= int32_t(objects.size()))
        return;
    objectsSelected = row;
    objectNumber = objects[size_t(row)][0];
    objectName = objects[size_t(row)][1];
    const int32_t n = std::atoi(objectNumber.c_str());
    if (n < 0 || n >= terrain->objectDefinitions.count())
        return;
    const CGeneratorObject& d = terrain->objectDefinitions[n];
    // Only the fields that match the flag are loaded. The other fields keep what was last typed.
    scalePercentFlag = d.scalePercentFlag != 0;
    if (scalePercentFlag)
        scalePercent = d.scalePercent;
    else {
        scaleFrom = d.scaleFrom;
        scaleTo = d.scaleTo;
    }
    rotatePercentFlag = d.rotatePercentFlag != 0;
    if (rotatePercentFlag)
        rotatePercent = d.rotatePercent;
    else {
        rotateFrom = d.rotateFrom;
        rotateTo = d.rotateTo;
    }
    // These set the enable flags that DoDataExchange applies to the percent and range edits when
    // the controls are next written.
    OnScalePercent();
    OnRotatePercent();
    amount = d.amount;
}

// Checking "Use Percentage" enables the single percent field and disables the from/to pair.
// Unchecking it does the opposite.
void TerrainRulesDlg::OnScalePercent()
{
    scalePercentEnabled = scalePercentFlag;
    scaleRangeEnabled = !scalePercentFlag;
}

void TerrainRulesDlg::OnRotatePercent()
{
    rotatePercentEnabled = rotatePercentFlag;
    rotateRangeEnabled = !rotatePercentFlag;
}

// Writes a whole definition at the typed number, replacing what was there. The model must be found
// by name in the model list.
void TerrainRulesDlg::OnAddObject()
{
    if (!terrain)
        return;
    int32_t n = 0;
    if (!TypedRuleNumber(objectNumber, kMaxObjectDefinition, "The object definition", n))
        return;
    CModelEntry* model = FindGeneratorModel(TrimBlanks(objectName));
    if (!model) {
        const std::string why =
            "No model of the Model List is named '" + TrimBlanks(objectName) + "': the object was not added.";
        LogPrintf("%s", why.c_str());
        MessageBoxWarning(why.c_str());
        return;
    }
    // Missing definitions up to n are added empty. With 2 definitions and n = 5, four empty ones
    // are appended, so the count becomes 6.
    while (terrain->objectDefinitions.count() < n + 1)
        terrain->objectDefinitions.append(CGeneratorObject());
    CGeneratorObject d;
    d.model = model;
    d.modelName = model->name;
    // The exchange took the numbers whole and within what the rule file takes.
    d.amount = amount;
    // As in OnObjectsClick, only the fields chosen by each flag are copied. The others keep the
    // defaults of a new CGeneratorObject.
    d.scalePercentFlag = scalePercentFlag ? 1 : 0;
    if (scalePercentFlag)
        d.scalePercent = scalePercent;
    else {
        d.scaleFrom = scaleFrom;
        d.scaleTo = scaleTo;
    }
    d.rotatePercentFlag = rotatePercentFlag ? 1 : 0;
    if (rotatePercentFlag)
        d.rotatePercent = rotatePercent;
    else {
        d.rotateFrom = rotateFrom;
        d.rotateTo = rotateTo;
    }
    terrain->objectDefinitions[n] = d;
    FillObjects();
    FillRules();
    RefreshShownRule();
}

// Clears a definition without shortening the list, so later definitions keep their numbers and the
// object indices stored in rules still point at them.
void TerrainRulesDlg::OnRemoveObject()
{
    if (!terrain)
        return;
    int32_t n = 0;
    if (!TypedRuleNumber(objectNumber, kMaxObjectDefinition, "The object definition", n))
        return;
    // Numbers up to kMaxObjectDefinition pass TypedRuleNumber, but only existing definitions can
    // be cleared.
    if (n >= terrain->objectDefinitions.count()) {
        const std::string why =
            crt::Format("Object definition number %d does not exist; nothing was removed.", n);
        LogPrintf("%s", why.c_str());
        MessageBoxWarning(why.c_str());
        return;
    }
    terrain->objectDefinitions[n] = CGeneratorObject();
    FillObjects();
    FillRules();
    RefreshShownRule();
}

// Returns the first rule in the chosen list whose name matches, ignoring case, or -1 if there is
// none.
int32_t TerrainRulesDlg::FindRule(bool objectRule, const std::string& name) const
{
    const sList<CGeneratorRule>& list = objectRule ? terrain->objectRules : terrain->textureRules;
    for (int32_t k = 0; k < list.count(); ++k)
        if (platform::EqualsNoCase(list[k].name.c_str(), name))
            return k;
    return -1;
}

bool TerrainRulesDlg::ObjectRuleChosen() const
{
    return ruleType == "ObjectRule";
}

// Loads one rule into the lower half of the dialog and remembers which rule it was. An index
// outside the list changes nothing.
void TerrainRulesDlg::ShowRule(bool objectRule, int32_t index)
{
    const sList<CGeneratorRule>& list = objectRule ? terrain->objectRules : terrain->textureRules;
    if (index < 0 || index >= list.count())
        return;
    shownObjectRule = objectRule;
    shownIndex = index;
    const CGeneratorRule& r = list[index];
    ruleName = r.name.c_str();
    ruleType = objectRule ? "ObjectRule" : "TextureRule";
    entries.clear();
    entriesSelected = -1;
    familyBoxEnabled = densityEnabled = !objectRule;
    if (!objectRule) {
        // Texture entries are listed by key. An entry without a key is shown as "V" plus the
        // variant of its image name.
        for (const CGeneratorEntry* entry : r.entries) {
            const char* file = entry->image ? entry->image->name.c_str() : nullptr;
            // Named as the rule file names it: "V-1" named no texture.
            entries.push_back({entry->key.isEmpty() ? "V" + std::to_string(VariantOf(entry->key, file))
                                                    : std::string(entry->key.c_str()),
                               crt::Format("%1.4f", double(entry->weight))});
            // Each entry whose family is in the box selects it, so the last such entry decides the
            // family shown.
            const std::string family = terrain->FamilyName(entry->family);
            for (size_t k = 0; k < familyBox.size(); ++k)
                if (familyBox[k] == family)
                    familyBoxSelected = int32_t(k);
        }
    } else {
        // Object entries whose definition number is out of range, or whose definition has no model
        // name, are not listed.
        for (const CGeneratorObjectEntry& entry : r.objects)
            if (entry.object >= 0 && entry.object < terrain->objectDefinitions.count() &&
                terrain->objectDefinitions[entry.object].HasModelName())
                entries.push_back({ModelName(terrain->objectDefinitions[entry.object]),
                                   crt::Format("%1.4f", double(entry.weight))});
    }
    heightStart = r.heightStart;
    heightEnd = r.heightEnd;
    // Stored as radians and shown in degrees, the same conversion FillRules uses.
    slopeStart = ToDegrees(r.slopeStart);
    slopeEnd = ToDegrees(r.slopeEnd);
    directionStart = ToDegrees(r.directionStart);
    directionEnd = ToDegrees(r.directionEnd);
    // Object rules keep no density, so the field shows 0.
    density = objectRule ? 0.0f : r.density;
    // This must come after the entries are filled, because texture keys from the entries are added
    // to the Index box.
    FillIndexBox();
}

// Re-reads the rule being shown after a list was rebuilt. Nothing happens while no rule is shown.
void TerrainRulesDlg::RefreshShownRule()
{
    if (shownIndex >= 0)
        ShowRule(shownObjectRule, shownIndex);
}

void TerrainRulesDlg::OnRulesClick(int32_t row)
{
    if (!terrain || row < 0 || row >= int32_t(rules.size()))
        return;
    rulesSelected = row;
    const std::string& type = rules[size_t(row)][2];
    // The type column reads "TEXRULE" or "OBJRULE". Any value starting with "OBJ" in any case
    // selects the object list.
    const bool objectRule = type.size() >= 3 && platform::EqualsNoCase(type.substr(0, 3), "OBJ");
    ShowRule(objectRule, std::atoi(rules[size_t(row)][0].c_str()));
}

// Switching the type starts a new, empty entry list. Family and density apply only to texture
// rules.
void TerrainRulesDlg::OnRuleTypeChange()
{
    if (!terrain)
        return;
    familyBoxEnabled = densityEnabled = !ObjectRuleChosen();
    entries.clear();
    FillIndexBox();
}

// Creates the named rule, or updates it if a rule of that name and type already exists. Entries of
// an existing rule are kept.
void TerrainRulesDlg::OnAddRule()
{
    if (!terrain)
        return;
    // A range left at 0 - 0 would match nothing, so it is widened: height to 0 - 1, direction to 0
    // - 360 degrees, slope to 0 - 90 degrees. The widened values are shown when the controls are
    // next written.
    if (heightStart == 0.0f && heightEnd == 0.0f)
        heightEnd = 1.0f;
    if (directionStart == 0.0f && directionEnd == 0.0f)
        directionEnd = 360.0f;
    if (slopeStart == 0.0f && slopeEnd == 0.0f)
        slopeEnd = 90.0f;
    // Names are stored in upper case, so typing "grass" updates an existing "GRASS" rule instead
    // of adding a second one.
    const std::string name = UpperAscii(TrimBlanks(ruleName));
    if (name.empty())
        return;
    const bool objectRule = ObjectRuleChosen();
    sList<CGeneratorRule>& list = objectRule ? terrain->objectRules : terrain->textureRules;
    int32_t index = FindRule(objectRule, name);
    if (index < 0) {
        CGeneratorRule fresh;
        fresh.name = name.c_str();
        // append gives the index that ShowRule needs below.
        index = list.append(fresh);
    }
    CGeneratorRule& r = list[index];
    r.heightStart = heightStart;
    r.heightEnd = heightEnd;
    r.slopeStart = DegreesToRadians(slopeStart);
    r.slopeEnd = DegreesToRadians(slopeEnd);
    r.directionStart = DegreesToRadians(directionStart);
    r.directionEnd = DegreesToRadians(directionEnd);
    if (!objectRule)
        r.density = density;
    FillRules();
    ShowRule(objectRule, index);
}

// Removes the rule selected in the rules list, not the one named in the Rulename field.
void TerrainRulesDlg::OnRemoveRule()
{
    if (!terrain || rulesSelected < 0 || rulesSelected >= int32_t(rules.size()))
        return;
    const std::vector<std::string>& row = rules[size_t(rulesSelected)];
    const bool objectRule = platform::EqualsNoCase(row[2].substr(0, 3), "OBJ");
    sList<CGeneratorRule>& list = objectRule ? terrain->objectRules : terrain->textureRules;
    // Later rules in the same list move down by one, so all row numbers are rebuilt by FillRules.
    list.removeRange(std::atoi(row[0].c_str()), 1);
    rulesSelected = -1;
    // The shown index may no longer point at the same rule, so the shown rule is dropped if it
    // came from this list.
    if (shownObjectRule == objectRule)
        shownIndex = -1;
    FillRules();
    RefreshShownRule();
}

// Copies the clicked entry's name and weight into the Index box and entry Density field, ready for
// Add (to change the weight) or Remove.
void TerrainRulesDlg::OnEntriesClick(int32_t row)
{
    if (!terrain || row < 0 || row >= int32_t(entries.size()))
        return;
    entriesSelected = row;
    // An entry the box does not hold chooses nothing: Remove took the one chosen before.
    indexSelected = -1;
    for (size_t k = 0; k < indexBox.size(); ++k)
        if (indexBox[k] == entries[size_t(row)][0])
            indexSelected = int32_t(k);
    // The weight is read back from the text "%1.4f" wrote, so its precision is limited to four
    // decimals.
    entryDensity = float(std::atof(entries[size_t(row)][1].c_str()));
}

// Entries can only be changed on a rule that already exists. The rule is found from the typed name
// and the chosen type, and the entry from the Index box selection. Without both, nothing is done.
bool TerrainRulesDlg::ChosenRuleAndKey(bool& objectRule, int32_t& index, std::string& key) const
{
    if (!terrain)
        return false;
    objectRule = ObjectRuleChosen();
    index = FindRule(objectRule, TrimBlanks(ruleName));
    if (index < 0 || indexSelected < 0 || indexSelected >= int32_t(indexBox.size()))
        return false;
    key = indexBox[size_t(indexSelected)];
    return true;
}

// Adds the chosen entry to the rule, or changes its weight when the rule already has it.
void TerrainRulesDlg::OnAddEntry()
{
    bool objectRule = false;
    int32_t index = -1;
    std::string key;
    if (!ChosenRuleAndKey(objectRule, index, key))
        return;
    if (!objectRule) {
        CGeneratorRule& r = terrain->textureRules[index];
        int32_t family = 0;
        // Family 0 is used when no named family is selected in the family box.
        if (familyBoxSelected >= 0 && familyBoxSelected < int32_t(familyBox.size()))
            for (int32_t n = 0; n < 4; ++n)
                if (familyBox[size_t(familyBoxSelected)] == terrain->FamilyName(n)) {
                    family = n;
                    break;
                }
        // For example, family "GRASS" with key "V3" gives "GRASS_V3.tif" in the standard folder.
        // That full path identifies the texture for both the rule's entries and the texture table.
        const std::string fileName = std::string(terrain->FamilyName(family)) + "_" + key + ".tif";
        const std::string file = terrain->standardPath + fileName;
        for (CGeneratorEntry* entry : r.entries)
            if (entry->image && platform::EqualsNoCase(entry->image->name.c_str(), file)) {
                entry->weight = entryDensity;
                ShowRule(false, index);
                FillRules();
                return;
            }
        // A new entry for this texture. It shares an image and texture already in the table, or
        // else loads them.
        auto* entry = sMemory::newObject<CGeneratorEntry>();
        entry->weight = entryDensity;
        entry->family = uint16_t(family);
        entry->key = key.c_str();
        for (int32_t k = 0; k < terrain->textureTable.count(); ++k) {
            const CGeneratorEntry* known = terrain->textureTable[k];
            if (known && known->image && platform::EqualsNoCase(known->image->name.c_str(), file)) {
                entry->texture = known->texture;
                entry->image = known->image;
                entry->tableIndex = uint16_t(k);
                break;
            }
        }
        if (!entry->image) {
            // Held only while the texture is loaded.
            const TextureListHidden hidden;
            entry->image = std::make_shared<imgImage>();
            terrain->LoadRuleTexture(*entry->image, fileName);
            entry->image->name.set(file.c_str());
            // A texture is made only when the image loaded. Either way the entry is added to the
            // table and the rule.
            if (!entry->image->empty())
                entry->texture = MakeGeneratedTexture(*entry->image, file.c_str());
            // The new entry goes at the end of the table, so its index is the count before append.
            // textureCount is kept equal to the table's size.
            entry->tableIndex = uint16_t(terrain->textureTable.count());
            terrain->textureTable.append(entry);
            terrain->textureCount = terrain->textureTable.count();
        }
        // weightSum grows by the new entry's weight.
        r.weightSum += entry->weight;
        r.entries.append(entry);
        ShowRule(false, index);
    } else {
        CGeneratorRule& r = terrain->objectRules[index];
        // A definition whose model name matches the key marks the entry as present, and only its
        // weight changes.
        for (CGeneratorObjectEntry& entry : r.objects)
            if (entry.object >= 0 && entry.object < terrain->objectDefinitions.count() &&
                platform::EqualsNoCase(ModelName(terrain->objectDefinitions[entry.object]), key)) {
                entry.weight = entryDensity;
                ShowRule(true, index);
                FillRules();
                return;
            }
        // The first definition with a matching model name is added. If no definition matches,
        // nothing is added.
        for (int32_t i = 0; i < terrain->objectDefinitions.count(); ++i)
            if (terrain->objectDefinitions[i].HasModelName() &&
                platform::EqualsNoCase(ModelName(terrain->objectDefinitions[i]), key)) {
                r.objects.push_back({i, entryDensity});
                break;
            }
        ShowRule(true, index);
    }
    FillRules();
}

// Removes the first entry of the rule that matches the chosen key (by texture key or model name,
// ignoring case), then redisplays the rule.
void TerrainRulesDlg::OnRemoveEntry()
{
    bool objectRule = false;
    int32_t index = -1;
    std::string key;
    if (!ChosenRuleAndKey(objectRule, index, key))
        return;
    if (!objectRule) {
        CGeneratorRule& r = terrain->textureRules[index];
        for (int32_t k = 0; k < r.entries.count(); ++k)
            if (platform::EqualsNoCase(r.entries[k]->key.c_str(), key)) {
                // The weight sum is reduced before the entry goes, keeping it the total of the
                // remaining entries.
                r.weightSum -= r.entries[k]->weight;
                r.entries.removeRange(k, 1);
                break;
            }
    } else {
        CGeneratorRule& r = terrain->objectRules[index];
        for (size_t k = 0; k < r.objects.size(); ++k) {
            const int32_t i = r.objects[k].object;
            if (i >= 0 && i < terrain->objectDefinitions.count() &&
                platform::EqualsNoCase(ModelName(terrain->objectDefinitions[i]), key)) {
                r.objects.erase(r.objects.begin() + std::ptrdiff_t(k));
                break;
            }
        }
    }
    ShowRule(objectRule, index);
    FillRules();
}

// Stores the standard texture folder with its closing separator, so OnAddEntry can append file
// names to it. "tex" becomes "tex\".
void TerrainRulesDlg::OnStandardPathKillFocus()
{
    if (!terrain)
        return;
    standardPath = WithBackslash(standardPath);
    terrain->standardPath = standardPath;
}

// The same rule for the folder of generated textures.
void TerrainRulesDlg::OnGeneratedPathKillFocus()
{
    if (!terrain)
        return;
    generatedPath = WithBackslash(generatedPath);
    terrain->generatedPath = generatedPath;
}

// Stores both folders and writes the rules file. Returns IDOK when the file was written or no path
// was given, and IDCANCEL with `why` filled when writing failed.
int32_t TerrainRulesDlg::OnOK(const std::function<std::string()>& askPath, std::string* why)
{
    if (!terrain)
        return IDOK;
    // Folders given as full '/' paths inside the installation are stored in the relative form
    // Browse uses.
    standardPath = KeptRulesFolder(standardPath);
    generatedPath = KeptRulesFolder(generatedPath);
    terrain->standardPath = standardPath;
    terrain->generatedPath = generatedPath;
    // The question is asked only for rules without a file yet, and only when a callback was given.
    // An empty answer means nothing is written and the result is still IDOK.
    const bool asked = terrain->rulesPath.empty() && askPath;
    if (asked)
        terrain->rulesPath = askPath();
    if (!terrain->rulesPath.empty() && !terrain->Write(terrain->rulesPath.c_str(), why)) {
        // The next OK asks again rather than trying the same place.
        if (asked)
            terrain->rulesPath.clear();
        return IDCANCEL;
    }
    return IDOK;
}

// ---------------------------------------------------------------- the window

namespace {

// One list row: its columns side by side.
std::string RowText(const std::vector<std::string>& row)
{
    // For example, {"0", "GRASS"} gives "0  |  GRASS".
    std::string text;
    for (size_t i = 0; i < row.size(); ++i)
        text += (i ? "  |  " : "") + row[i];
    return text;
}

// Copies one list or combo box in either direction. When saving, the control's selection is read
// into `selected`, or -1 if it is out of range. When loading, the items, selection and shown text
// are set. A missing control or an earlier failure leaves everything unchanged.
void ExchangeBox(platform::ui::DataExchange& dx, int id, const std::vector<std::string>& items,
                 int32_t& selected)
{
    platform::ui::Control* c = dx.Owner().GetDlgItem(id);
    if (!c || dx.Failed())
        return;
    if (dx.Saving()) {
        selected = c->selection >= 0 && c->selection < int(items.size()) ? c->selection : -1;
        return;
    }
    c->list = items;
    c->selection = selected >= 0 && selected < int32_t(items.size()) ? selected : -1;
    c->text = c->selection >= 0 ? items[size_t(c->selection)] : std::string();
}

// Turns each row into one line of text and exchanges it as a list box.
void ExchangeList(platform::ui::DataExchange& dx, int id, const TerrainRulesDlg::Rows& rows,
                  int32_t& selected)
{
    std::vector<std::string> texts;
    for (const auto& row : rows)
        texts.push_back(RowText(row));
    ExchangeBox(dx, id, texts, selected);
}

// Converts between the bool member and the check state that DDX_Check uses.
void ExchangeFlag(platform::ui::DataExchange& dx, int id, bool& flag)
{
    int check = flag ? platform::ui::BST_CHECKED : platform::ui::BST_UNCHECKED;
    platform::ui::DDX_Check(dx, id, check);
    flag = check == platform::ui::BST_CHECKED;
}

// Both ends of a range are checked separately, each from 0 to `high`.
void ExchangeRange(platform::ui::DataExchange& dx, int startId, int endId, float& start, float& end,
                   float high)
{
    platform::ui::DDX_Text(dx, startId, start);
    platform::ui::DDV_MinMaxFloat(dx, start, 0.0f, high);
    platform::ui::DDX_Text(dx, endId, end);
    platform::ui::DDV_MinMaxFloat(dx, end, 0.0f, high);
}

// A number of the rules that the file would take: what it reads back is what was typed.
void ExchangeRuleNumber(platform::ui::DataExchange& dx, int id, float& value)
{
    platform::ui::DDX_Text(dx, id, value);
    // The bounds are symmetric, so negative numbers within kMaxRuleNumber are accepted.
    platform::ui::DDV_MinMaxFloat(dx, value, -kMaxRuleNumber, kMaxRuleNumber);
}

// Index 0 and 1 are the Rule Type combo positions, and the strings match the ruleType values
// tested by ObjectRuleChosen and FillIndexBox.
const char* const kRuleTypes[2] = {"TextureRule", "ObjectRule"};

} // namespace

// Builds every control by code at fixed positions in a 640-wide scrollable dialog. The IDs used
// here are the same ones DoDataExchange and OnCommand use.
TerrainRulesDlg::TerrainRulesDlg(CTerrainRules* edited)
    : platform::ui::Dialog(IDD, "Dialog", 640, 648), terrain(edited)
{
    // Labels are moved down 3 so their text lines up with the 22-high edits beside them.
    auto label = [this](const char* text, int x, int y, int width = 90) {
        AddControl(ControlKind::Static, 0, text, x, y + 3, width, 20);
    };
    // Places the label at x and the edit right after it, so labelWidth also sets where the edit
    // starts.
    auto edit = [this, &label](const char* text, int id, int x, int y, int labelWidth = 90, int width = 80) {
        label(text, x, y, labelWidth);
        AddControl(ControlKind::Edit, id, "", x + labelWidth, y, width, 22);
    };
    auto button = [this](const char* text, int id, int x, int y, int width = 70) {
        AddControl(ControlKind::Button, id, text, x, y, width, 24);
    };
    // As wide as the game's 640 x 480 window leaves room for; a lower window scrolls it.
    edit("Texturepath Standard:", IDC_STANDARD_PATH, 10, 10, 160, 360);
    button("Browse...", IDC_BROWSE_STANDARD, 540, 10, 80);
    edit("Texturepath Generated:", IDC_GENERATED_PATH, 10, 36, 160, 360);
    button("Browse...", IDC_BROWSE_GENERATED, 540, 36, 80);

    label("Texture Families", 10, 66, 150);
    AddControl(ControlKind::ListBox, IDC_FAMILIES, "", 10, 88, 180, 90);
    edit("Number:", IDC_FAMILY_NUMBER, 10, 184, 115, 65);
    edit("Texture Family:", IDC_FAMILY_NAME, 10, 210, 115, 65);
    button("Add", IDC_ADD_FAMILY, 10, 236);
    button("Remove", IDC_REMOVE_FAMILY, 90, 236);

    label("Objects", 210, 66, 150);
    AddControl(ControlKind::ListBox, IDC_OBJECTS, "", 210, 88, 410, 90);
    edit("Number:", IDC_OBJECT_NUMBER, 210, 184, 60, 50);
    edit("Object:", IDC_OBJECT_NAME, 330, 184, 60, 100);
    button("Select Model...", IDC_SELECT_MODEL, 500, 184, 120);
    edit("Amount:", IDC_AMOUNT, 210, 210, 60, 50);
    button("Add", IDC_ADD_OBJECT, 330, 210);
    button("Remove", IDC_REMOVE_OBJECT, 410, 210);
    // The object's scale and rotation take the whole width below the families.
    label("Scale:", 10, 266, 60);
    AddControl(ControlKind::CheckBox, IDC_SCALE_PERCENT_FLAG, "Use Percentage", 70, 266, 130, 20);
    edit("Scale:", IDC_SCALE_PERCENT, 200, 264, 45, 60);
    edit("Scale From:", IDC_SCALE_FROM, 310, 264, 80, 50);
    edit("Scale To:", IDC_SCALE_TO, 440, 264, 70, 40);
    label("Rotate:", 10, 292, 60);
    AddControl(ControlKind::CheckBox, IDC_ROTATE_PERCENT_FLAG, "Use Percentage", 70, 292, 130, 20);
    edit("Rot:", IDC_ROTATE_PERCENT, 200, 290, 45, 60);
    edit("Rot From:", IDC_ROTATE_FROM, 310, 290, 80, 50);
    edit("Rot To:", IDC_ROTATE_TO, 440, 290, 70, 40);

    label("Rules", 10, 322, 150);
    AddControl(ControlKind::ListBox, IDC_RULES, "", 10, 344, 610, 90);
    edit("Rulename:", IDC_RULE_NAME, 10, 440, 70, 100);
    label("Ruletype:", 186, 440, 64);
    // The rule type combo lists the types in kRuleTypes order, matching the index used by
    // DoDataExchange.
    platform::ui::Control& type = AddControl(ControlKind::ComboBox, IDC_RULE_TYPE, "", 250, 440, 110, 22);
    type.list.assign(std::begin(kRuleTypes), std::end(kRuleTypes));
    label("Family:", 366, 440, 50);
    AddControl(ControlKind::ComboBox, IDC_FAMILY_BOX, "", 416, 440, 96, 22);
    edit("Density:", IDC_DENSITY, 518, 440, 58, 44);
    label("Height", 10, 468, 70);
    edit("Start:", IDC_HEIGHT_START, 80, 468, 45, 55);
    edit("End:", IDC_HEIGHT_END, 185, 468, 40, 55);
    label("Slope", 10, 494, 70);
    edit("Start:", IDC_SLOPE_START, 80, 494, 45, 55);
    edit("End:", IDC_SLOPE_END, 185, 494, 40, 55);
    label("Direction", 10, 520, 70);
    edit("Start:", IDC_DIRECTION_START, 80, 520, 45, 55);
    edit("End:", IDC_DIRECTION_END, 185, 520, 40, 55);
    button("Add", IDC_ADD_RULE, 10, 550);
    button("Remove", IDC_REMOVE_RULE, 90, 550);

    AddControl(ControlKind::ListBox, IDC_ENTRIES, "", 290, 468, 170, 100);
    label("Index:", 470, 468, 50);
    AddControl(ControlKind::ComboBox, IDC_INDEX_BOX, "", 520, 468, 100, 22);
    edit("Density:", IDC_ENTRY_DENSITY, 470, 494, 60, 70);
    button("Add", IDC_ADD_ENTRY, 470, 522);
    button("Remove", IDC_REMOVE_ENTRY, 550, 522);

    // Disabled in the resource and never enabled.
    button("Apply", IDC_APPLY, 390, 588);
    EnableDlgItem(IDC_APPLY, false);
    button("OK", IDOK, 470, 588);
    button("Cancel", IDCANCEL, 550, 588);
    // The controls reach y = 612 in a 648-high dialog, which the scrolling keeps reachable in a
    // smaller window.
    SetScrollable(true);
}

// One exchange for all controls, in both directions. The Saving() checks decide which members
// change. Range checks stop a save when a value is out of bounds.
void TerrainRulesDlg::DoDataExchange(platform::ui::DataExchange& dx)
{
    using namespace platform::ui;
    DDX_Text(dx, IDC_STANDARD_PATH, standardPath);
    DDX_Text(dx, IDC_GENERATED_PATH, generatedPath);
    ExchangeList(dx, IDC_FAMILIES, families, familiesSelected);
    DDX_Text(dx, IDC_FAMILY_NUMBER, familyNumber);
    DDX_Text(dx, IDC_FAMILY_NAME, familyName);
    ExchangeList(dx, IDC_OBJECTS, objects, objectsSelected);
    DDX_Text(dx, IDC_OBJECT_NUMBER, objectNumber);
    DDX_Text(dx, IDC_OBJECT_NAME, objectName);
    // The object's numbers as the rule file takes them: "1,5" or "zwei" stood as 1 or 0.
    ExchangeFlag(dx, IDC_SCALE_PERCENT_FLAG, scalePercentFlag);
    ExchangeRuleNumber(dx, IDC_SCALE_PERCENT, scalePercent);
    ExchangeRuleNumber(dx, IDC_SCALE_FROM, scaleFrom);
    ExchangeRuleNumber(dx, IDC_SCALE_TO, scaleTo);
    ExchangeFlag(dx, IDC_ROTATE_PERCENT_FLAG, rotatePercentFlag);
    ExchangeRuleNumber(dx, IDC_ROTATE_PERCENT, rotatePercent);
    ExchangeRuleNumber(dx, IDC_ROTATE_FROM, rotateFrom);
    ExchangeRuleNumber(dx, IDC_ROTATE_TO, rotateTo);
    DDX_Text(dx, IDC_AMOUNT, amount);
    DDV_MinMaxInt(dx, amount, 0, kMaxObjectAmount);
    ExchangeList(dx, IDC_RULES, rules, rulesSelected);
    DDX_Text(dx, IDC_RULE_NAME, ruleName);
    // The combo works with an index, and the member holds the type name. Any name other than
    // "ObjectRule" counts as a texture rule.
    int32_t type = ruleType == kRuleTypes[1] ? 1 : 0;
    ExchangeBox(dx, IDC_RULE_TYPE, {kRuleTypes[0], kRuleTypes[1]}, type);
    // The name is taken from the combo only on a successful save, so a failed check does not
    // change the type.
    if (dx.Saving() && !dx.Failed())
        ruleType = kRuleTypes[type == 1 ? 1 : 0];
    ExchangeBox(dx, IDC_FAMILY_BOX, familyBox, familyBoxSelected);
    DDX_Text(dx, IDC_DENSITY, density);
    // The bounds the rule file's reader keeps to: what it took, the dialog shows and takes back.
    DDV_MinMaxFloat(dx, density, 0.0f, kRuleDensityHigh);
    ExchangeRange(dx, IDC_HEIGHT_START, IDC_HEIGHT_END, heightStart, heightEnd, kRuleHeightHigh);
    ExchangeRange(dx, IDC_SLOPE_START, IDC_SLOPE_END, slopeStart, slopeEnd, kRuleSlopeHigh);
    ExchangeRange(dx, IDC_DIRECTION_START, IDC_DIRECTION_END, directionStart, directionEnd,
                  kRuleDirectionHigh);
    ExchangeList(dx, IDC_ENTRIES, entries, entriesSelected);
    ExchangeBox(dx, IDC_INDEX_BOX, indexBox, indexSelected);
    ExchangeRuleNumber(dx, IDC_ENTRY_DENSITY, entryDensity);
    // Enabling is done only when values are written to the controls, using the flags the handlers
    // set.
    if (dx.Saving() || dx.Failed())
        return;
    EnableDlgItem(IDC_SCALE_PERCENT, scalePercentEnabled);
    EnableDlgItem(IDC_SCALE_FROM, scaleRangeEnabled);
    EnableDlgItem(IDC_SCALE_TO, scaleRangeEnabled);
    EnableDlgItem(IDC_ROTATE_PERCENT, rotatePercentEnabled);
    EnableDlgItem(IDC_ROTATE_FROM, rotateRangeEnabled);
    EnableDlgItem(IDC_ROTATE_TO, rotateRangeEnabled);
    EnableDlgItem(IDC_FAMILY_BOX, familyBoxEnabled);
    EnableDlgItem(IDC_DENSITY, densityEnabled);
}

// For any other command, the controls are read first so the handler works on what is shown, and
// the results are written back to the controls afterwards.
bool TerrainRulesDlg::OnCommand(int id)
{
    // OK and Cancel go straight to the base dialog, which leads to OnOK or closes the dialog.
    if (id == IDOK || id == IDCANCEL)
        return platform::ui::Dialog::OnCommand(id);
    // A failed range check has shown its message; the dialog stays as it is.
    if (!UpdateData(true))
        return true;
    // Leaving a path edit for any control of the dialog ends its edit.
    OnStandardPathKillFocus();
    // Both folders are stored on every command, so OnAddEntry always builds file names from the
    // folder as typed.
    OnGeneratedPathKillFocus();
    switch (id) {
    case IDC_FAMILIES:
        OnFamiliesClick(familiesSelected);
        break;
    case IDC_ADD_FAMILY:
        OnAddFamily();
        break;
    case IDC_REMOVE_FAMILY:
        OnRemoveFamily();
        break;
    case IDC_OBJECTS:
        OnObjectsClick(objectsSelected);
        break;
    case IDC_SCALE_PERCENT_FLAG:
        OnScalePercent();
        break;
    case IDC_ROTATE_PERCENT_FLAG:
        OnRotatePercent();
        break;
    case IDC_SELECT_MODEL:
        OnSelectModel();
        break;
    case IDC_ADD_OBJECT:
        OnAddObject();
        break;
    case IDC_REMOVE_OBJECT:
        OnRemoveObject();
        break;
    case IDC_RULES:
        OnRulesClick(rulesSelected);
        break;
    case IDC_RULE_TYPE:
        OnRuleTypeChange();
        break;
    case IDC_ADD_RULE:
        OnAddRule();
        break;
    case IDC_REMOVE_RULE:
        OnRemoveRule();
        break;
    case IDC_ENTRIES:
        OnEntriesClick(entriesSelected);
        break;
    case IDC_ADD_ENTRY:
        OnAddEntry();
        break;
    case IDC_REMOVE_ENTRY:
        OnRemoveEntry();
        break;
    case IDC_BROWSE_STANDARD:
    case IDC_BROWSE_GENERATED: {
        platform::ui::FileDialog folder(false, "Folders|*|");
        folder.SetWindowText("Browse for Group");
        if (folder.DoModal(Owner()) != platform::ui::IDOK || !terrain)
            break;
        // Kept as the world keeps its other files, so that the rules still find their textures
        // when the level's folder is copied or moved.
        const std::string chosen = platform::InstallationPath(folder.GetPathName());
        (id == IDC_BROWSE_STANDARD ? standardPath : generatedPath) = WithBackslash(chosen);
        (id == IDC_BROWSE_STANDARD ? terrain->standardPath : terrain->generatedPath) = WithBackslash(chosen);
        break;
    }
    default:
        // Commands this dialog does not handle go to the base dialog and skip the write-back
        // below.
        return platform::ui::Dialog::OnCommand(id);
    }
    UpdateData(false);
    return true;
}

// Takes the model selected in the model list window as the object name. Only objectName changes,
// and OnCommand's write-back shows it. Cancel, a missing window or no selection leave it
// unchanged.
void TerrainRulesDlg::OnSelectModel()
{
    if (platform::MessageBox(Owner(), "Select a model in modellist-dialog", "", platform::MB_OKCANCEL) !=
        platform::IDOK)
        return;
    if (!ModelListDialog)
        return;
    const auto item = ModelListDialog->tree.GetSelectedItem();
    if (!item)
        return;
    // The tree item is matched against each model entry's id. The callback returns false at the
    // first match.
    WalkModelList(ModelListRoot, [&](CModelEntry* e) {
        if (e->id != item)
            return true;
        if (e->model && e->model->name)
            objectName = e->model->name;
        return false;
    });
}

// Reads the controls and stores the folders before saving. A failed read or write leaves the
// dialog open.
void TerrainRulesDlg::OnOK()
{
    if (!UpdateData(true))
        return;
    OnStandardPathKillFocus();
    OnGeneratedPathKillFocus();
    // The question opens over the dialog, as every other dialog of the editor does.
    std::string why;
    // The callback shows a file dialog and returns its path in installation-relative form, or an
    // empty string when the user cancels.
    const int32_t result = OnOK(
        [this]() -> std::string {
            platform::ui::FileDialog file(false, "All Files|*.*|");
            if (file.DoModal(Owner()) != platform::ui::IDOK)
                return std::string();
            return platform::InstallationPath(file.GetPathName());
        },
        &why);
    if (result != IDOK) {
        // `why` holds the reason set by Write.
        MessageBoxError(why.c_str());
        return;
    }
    EndDialog(IDOK);
}
