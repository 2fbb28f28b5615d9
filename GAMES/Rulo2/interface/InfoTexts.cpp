/*
 * Builds the info texts that selection menus show beside a preview model for burglaries, cars,
 * gang members and items. Each text is assembled by CInfoText: a title looked up in the text
 * dictionary, a blank line, then one labelled row per attribute, and its Done() yields the
 * finished string. The car, character and item builders read their figures from the object's
 * effective kind data and, for characters, from its condition state. The menu builders then fill a
 * MenuSlot and append it to the menu's entries.
 */
#include "GAMES/Rulo2/interface/InfoTexts.h"

#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/interface/CMenu.h"
#include "GAMES/Rulo2/interface/CSelectMenu.h"
#include "GAMES/Rulo2/interface/CTextTree.h"
#include "GAMES/Rulo2/interface/TextCells.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "platform/crt/Crt.h"

#include <string_view>

namespace {

// Tool values in file order: weight, value, alarm systems, pick locks, pick safes, strength,
// volume, the damaging byte, then the effectiveness and the noise per material (glass, wood,
// metal, alarm).
enum
{
    // Indices into a tool's value words. Effect and noise each start a run of four, one per
    // material in the order glass, wood, metal, alarm.
    INFO_TOOL_ALARM = 2,
    INFO_TOOL_LOCKS = 3,
    INFO_TOOL_SAFES = 4,
    INFO_TOOL_EFFECT = 8,
    INFO_TOOL_NOISE = 12,
};
// Car values: transport space, maximum speed, acceleration, value.
enum
{
    CAR_SPACE = 0,
    CAR_SPEED = 1,
    CAR_ACCELERATION = 2,
    CAR_VALUE = 3,
};

// Reads a kind value as a float. An index at or past the kind's value count yields 0, so short
// records still print a row.
float ValueOf(const CKindData& data, int32_t index)
{
    return index < data.ValueCount() ? WordAsFloat(data.Values()[index]) : 0.0f;
}

// A car drives its top speed in world units a second and gains its acceleration in units a second
// each second. The player reads miles an hour, a world unit being about four metres (a figure is
// under half a unit tall), and the seconds from standing to the top speed.
constexpr float kMetresPerWorldUnit = 4.0f;
// ShownMph example: a top speed of 10 units a second is 10 * 4 / 0.44704, about 89.5 mph.
constexpr float kMetresPerSecondPerMph = 0.44704f;

float ShownMph(float unitsPerSecond)
{
    return unitsPerSecond * kMetresPerWorldUnit / kMetresPerSecondPerMph;
}

// With a top speed of 10 and an acceleration of 5 this gives 2 seconds. A zero or negative figure
// gives 0 rather than dividing by it.
float SecondsToTopSpeed(float topSpeed, float acceleration)
{
    return acceleration > 0.0f && topSpeed > 0.0f ? topSpeed / acceleration : 0.0f;
}

// The text rows share one layout: title, blank line, labelled lines with leader dots.
class CInfoText
{
public:
    // The title is the row's first cell and is followed by one blank line. The row's newline
    // separator puts each later cell on its own line.
    explicit CInfoText(const std::string& title)
    {
        row.separator = "\n";
        auto* cell = new CPlainTextCell(sString(title.c_str()));
        row.Append(cell);
        cell->Release();
        row.AddBlank();
    }
    // A "%" unit goes through the number cell. Every other unit, including an empty one, is
    // printed after the value by a key-text cell, and both pad with '.' leaders.
    void Number(const char* key, float value, const char* unit)
    {
        if (std::string_view(unit) == "%")
            row.AddNumberCell(CNumberCell(key, value, '.'));
        else
            row.AddCell(CKeyTextCell(key, value, sString(unit), '.'));
    }
    void Text(const char* key, const std::string& value, const char* unit)
    {
        row.AddCell(CKeyTextCell(key, sString(value.c_str()), sString(unit), '.'));
    }
    // With ownUnit, FormatWeight chooses the unit itself and no unit is appended. Otherwise the
    // value is labelled "lbs".
    void Weight(const char* key, float weight, bool ownUnit)
    {
        Text(key, FormatWeight(weight, ownUnit), ownUnit ? "" : "lbs");
    }
    void Blank() { row.AddBlank(); }
    // The formatted row may have no buffer, which yields an empty string. Its length is taken from
    // the row, not from a terminating zero.
    std::string Done() const
    {
        const sString s = row.Format();
        return std::string(s.text ? s.text : "", size_t(s.length));
    }

private:
    CTextRow row;
};

// Example: format "CAR_%s" with kind name "Van" looks up the key "CAR_Van".
std::string Title(const char* format, const std::string& kindName)
{
    const std::string key = crt::Format(format, kindName.c_str());
    return GetDisplayText(key.c_str());
}

// A text made only of blanks becomes empty.
std::string InfoTrimLeading(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\n\r");
    return first == std::string::npos ? std::string() : text.substr(first);
}

} // namespace

void BuildBurglaryInfo(CSelectMenu* menu, CRootNode* previewModel, const char* text, bool isCurrent,
                       bool isPlayed)
{
    if (!menu || !previewModel)
        return;
    MenuSlot slot;
    slot.previewModel = previewModel;
    slot.snapper = 1;
    slot.rotation[0] = 1.9707963f;
    slot.spin = 0;
    slot.textAlign = 0;
    const std::string description = text ? text : "";
    // A burglary that is neither current nor played keeps only its first non-blank line, with the
    // generic unknown-description text below it. If the description has no newline, find gives
    // npos and the whole trimmed text is kept.
    if (!isCurrent && !isPlayed) {
        const std::string first = InfoTrimLeading(description);
        slot.text = first.substr(0, first.find('\n')) + "\n" + GetDisplayText("BURGLARY_UNKNOWN_DESCRIPTION");
        slot.marked = 1;
        const float darkRed[4] = {0.4f, 0, 0, 1};
        std::copy(darkRed, darkRed + 4, slot.colour);
        slot.textAlign = 2;
    } else {
        slot.text = description;
        // A current burglary that has not been played stays unmarked with its full text.
        if (isPlayed) {
            slot.marked = 1;
            const float darkGreen[4] = {0, 0.4f, 0, 1};
            std::copy(darkGreen, darkGreen + 4, slot.colour);
        }
    }
    menu->entries.push_back(slot);
}

void BuildCarInfo(CSelectMenu* menu, CRootNode* previewModel, CObjectLogic* carData)
{
    const CKindData* kind = carData ? carData->EffectiveKindData() : nullptr;
    if (!menu || !previewModel || !kind)
        return;
    CInfoText info(Title("CAR_%s", kind->name));
    info.Text("ATTR_VA", std::to_string(kind->WholePrice()), "$");
    // Transport space is scaled by 100 and shown as a weight in lbs.
    info.Weight("ATTR_TS", ValueOf(*kind, CAR_SPACE) * 100.0f, false);
    info.Number("ATTR_MS", ShownMph(ValueOf(*kind, CAR_SPEED)), "mph");
    info.Number("ATTR_AC", SecondsToTopSpeed(ValueOf(*kind, CAR_SPEED), ValueOf(*kind, CAR_ACCELERATION)),
                "s");
    MenuSlot slot;
    slot.previewModel = previewModel;
    slot.gameData = carData;
    slot.snapper = 1;
    slot.text = info.Done();
    menu->entries.push_back(slot);
}

// Returns the caller's string so the call can be used inline. It is cleared first, so a character
// without kind data yields an empty text.
const std::string& BuildCharacterInfo(std::string& text, const CWorldObject* character)
{
    text.clear();
    const CObjectLogic* data = character ? character->objectLogic : nullptr;
    const CKindData* kind = data ? data->EffectiveKindData() : nullptr;
    if (!kind)
        return text;
    // Conditions that are not a character state fall back to a default-constructed state, so the
    // rows still print.
    const auto* a = dynamic_cast<const CCharacterAState*>(data->EffectiveConditions());
    const CCharacterAState none;
    const CCharacterAState& s = a ? *a : none;
    CInfoText info(Title("CHR_%s", kind->name));
    info.Weight("ATTR_ST", s.strength, false);
    info.Number("ATTR_SP", kind->SpeedFactor() * 100.0f, "%");
    info.Weight("ATTR_WE", s.weight, false);
    info.Number("ATTR_CR", s.crimeRecords * 100.0f, "");
    info.Blank();
    info.Number("ATTR_PL", s.pickLocks * 100.0f, "");
    info.Number("ATTR_PS", s.pickSafes * 100.0f, "");
    info.Number("ATTR_AS", s.alarmSystems * 100.0f, "");
    text = info.Done();
    return text;
}

void ShowCharacterInfo(CSelectMenu* menu, CWorldObject* character, uint8_t selectable, int32_t price)
{
    if (!menu || !character)
        return;
    const CObjectLogic* data = character->objectLogic;
    const auto* state = data ? dynamic_cast<const CCharacterAState*>(data->EffectiveConditions()) : nullptr;
    // Only a character whose conditions carry crime records of 0.5 or more is left out. A
    // character without a state is still listed.
    if (state && state->crimeRecords >= 0.5f)
        return;
    MenuSlot slot;
    slot.instance = character->Definition();
    slot.previewModel = character->GetShapeRoot();
    slot.gameData = character->objectLogic;
    slot.worldObject = character;
    BuildCharacterInfo(slot.text, character);
    // The slot also records the price and whether it can be chosen, unlike the other builders.
    slot.snapper = 0;
    slot.selectable = selectable;
    slot.price = price;
    menu->entries.push_back(slot);
}

const std::string& BuildItemInfo(const CObjectLogic* itemData, std::string& text)
{
    text.clear();
    const CKindData* kind = itemData ? itemData->EffectiveKindData() : nullptr;
    // Only kinds from KIND_ITEM through KIND_TOOL get a text. Any other kind leaves the string
    // empty.
    if (!kind || kind->kind > KIND_TOOL || kind->kind < KIND_ITEM)
        return text;
    const char* kindKey = kind->kind == KIND_TOOL   ? "ATTR_TOOL"
                          : kind->kind == KIND_LOOT ? "ATTR_LOOT"
                                                    : "ATTR_ITEM";
    CInfoText info(Title("ITEM_%s", kind->name) + " (" + GetDisplayText(kindKey) + ")");
    // The kind record holds a hundredth of the weight, as the bag check counts it.
    info.Weight("ATTR_WE", 100.0f * kind->Weight(), true);
    if (kind->kind == KIND_TOOL) {
        info.Number("ATTR_CO", itemData->GetKindValue(), "x");
        info.Number("ATTR_PL", ValueOf(*kind, INFO_TOOL_LOCKS) * 100.0f, "%");
        info.Number("ATTR_PS", ValueOf(*kind, INFO_TOOL_SAFES) * 100.0f, "%");
        info.Number("ATTR_AS", ValueOf(*kind, INFO_TOOL_ALARM) * 100.0f, "%");
        // The damaging flag is value word 7 tested raw for nonzero, not converted to a float.
        const bool damaging = kind->ValueCount() > 7 && kind->Values()[7] != 0;
        info.Text("ATTR_DA", GetDisplayText(damaging ? "YES" : "NO"), "");
        info.Blank();
        const char* effect[4] = {"ATTR_EFF_GLAS", "ATTR_EFF_WOOD", "ATTR_EFF_METAL", "ATTR_EFF_ALARM"};
        // Effectiveness on glass and wood is shown in percent. On metal and alarm it is shown with
        // no unit.
        for (int32_t m = 0; m < 4; ++m)
            info.Number(effect[m], ValueOf(*kind, INFO_TOOL_EFFECT + m) * 100.0f, m < 2 ? "%" : "");
        info.Blank();
        const char* noise[4] = {"ATTR_NOI_GLAS", "ATTR_NOI_WOOD", "ATTR_NOI_METAL", "ATTR_NOI_ALARM"};
        for (int32_t m = 0; m < 4; ++m)
            info.Number(noise[m], ValueOf(*kind, INFO_TOOL_NOISE + m) * 100.0f, "");
        info.Blank();
    }
    // Whole dollars, as the lists price it and the cash pays it: 15.5 is 15.
    info.Text("ATTR_VA", std::to_string(kind->WholePrice()), "$");
    text = info.Done();
    return text;
}
