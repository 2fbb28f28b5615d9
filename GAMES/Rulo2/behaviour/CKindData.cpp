/*
 * Creates, copies, writes and reads the per-kind options of an object ("OPTS"). Create picks the
 * class for kinds 0-9. Write puts down a common head (name, kind, burglary level and three flags)
 * and then each raw value word. Read goes through ReadCommon and then reads the values the file's
 * version carries, keeping defaults for the fields older versions lack. Weight, Price and
 * SpeedFactor read chosen words back as floats, and WriteOptsChunk and ReadOptsChunk wrap the body
 * in its chunk and version word.
 */
#include "GAMES/Rulo2/behaviour/CKindData.h"

#include <algorithm>

#include "GAMES/Rulo2/behaviour/CKindState.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/Feedback.h"
#include "GAMES/Rulo2/world/ChunkFile.h"

namespace {

// Indexed by the kind number 0-9; KindName checks the range before reading it.
const char* const kKindNames[kObjectKinds] = {
    "Item",        "Item-Beute",  "Item-Tool",      "Immobilie",         "Character-A",
    "Character-B", "Character-C", "Durchgang-Tuer", "Durchgang-Fenster", "Car",
};

// Only the tool's value at index 7 is stored as a single bool. Write and Read both ask this, so
// the words after it stay in step.
bool IsFlagWord(int32_t kind, int32_t i)
{
    return kind == KIND_TOOL && i == CToolKindData::kDamaging;
}

} // namespace

const char* KindName(int32_t kind)
{
    return kind >= 0 && kind < kObjectKinds ? kKindNames[kind] : nullptr;
}

// Kinds 5 and 6 share one class, as do kinds 7 and 8; those classes keep the kind they are given.
// Any other kind gives null, which ReadDefinition reports as a skipped record.
std::unique_ptr<CKindData> CKindData::Create(int32_t kind)
{
    switch (kind) {
    case KIND_ITEM:
        return std::make_unique<CItemKindData>();
    case KIND_LOOT:
        return std::make_unique<CLootKindData>();
    case KIND_TOOL:
        return std::make_unique<CToolKindData>();
    case KIND_FIXED:
        return std::make_unique<CFixedKindData>();
    case KIND_CHARACTER_A:
        return std::make_unique<CCharacterAKindData>();
    case KIND_CHARACTER_B:
    case KIND_CHARACTER_C:
        return std::make_unique<CCharacterKindData>(kind);
    case KIND_DOOR:
    case KIND_WINDOW:
        return std::make_unique<CPassageKindData>(kind);
    case KIND_CAR:
        return std::make_unique<CCarKindData>();
    default:
        return nullptr;
    }
}

// The kind is copied too, so the copy takes the other's kind. Values are copied only up to the
// shorter of the two counts: copying from another class fills the overlapping first words and
// leaves the rest as they were.
void CKindData::Copy(const CKindData& other)
{
    kind = other.kind;
    name = other.name;
    minBurglaryLevel = other.minBurglaryLevel;
    clickable = other.clickable;
    // A copy is the same object: a door or watchman copied, pasted or placed from its
    // definition goes on working out of view as the original does.
    processWhenVisible = other.processWhenVisible;
    processAlways = other.processAlways;
    const int32_t n = std::min(ValueCount(), other.ValueCount());
    for (int32_t i = 0; i < n; ++i)
        Values()[i] = other.Values()[i];
}

// The order must match ReadCommon followed by the value loop of the current version. Example: a
// tool writes seven 32-bit words, one bool, then eight more words. The first failed write makes
// the result false.
bool CKindData::Write(CChunkWriter& w) const
{
    if (!w.WriteString(name.c_str()) || !w.WriteI32(kind) || !w.WriteI32(minBurglaryLevel) ||
        !w.WriteBool(clickable) || !w.WriteBool(processWhenVisible) || !w.WriteBool(processAlways))
        return false;
    for (int32_t i = 0; i < ValueCount(); ++i) {
        const bool ok = IsFlagWord(kind, i) ? w.WriteBool(Values()[i] != 0) : w.WriteU32(Values()[i]);
        if (!ok)
            return false;
    }
    return true;
}

// Version 7 or lower carries neither flag, version 8 only processWhenVisible, and version 9 both;
// a flag that is missing keeps its value. On a kind mismatch the fields already read stay in place
// and only the result is false.
bool CKindData::ReadCommon(CChunkReader& r, uint32_t v)
{
    name = r.ReadPaddedString();
    // The record was made for this kind: one naming another is damaged, and the kind stays (a
    // kind taken from it would be written where the next load refuses it).
    const int32_t named = r.ReadI32();
    minBurglaryLevel = r.ReadI32();
    clickable = r.ReadBool();
    if (v > 7)
        processWhenVisible = r.ReadBool();
    if (v > 8)
        processAlways = r.ReadBool();
    return r.Ok() && named == kind;
}

// Items, loot, tools and cars have values from version 1 on; kinds 5 and 6 have their speed from
// version 4 on. Fixed objects, doors and windows drop an extra leading word in versions 1-5 and
// set values[2] to 1. Example: version 4 skips that word, then reads values[0] and values[1];
// version 6 reads all three words.
bool CKindData::Read(CObjectLogic*, CChunkReader& r, uint32_t v)
{
    // The class decides the layout, whatever kind the record names.
    const int32_t layout = kind;
    const bool common = ReadCommon(r, v);
    uint32_t* values = Values();
    switch (layout) {
    case KIND_ITEM:
    case KIND_LOOT:
    case KIND_TOOL:
    case KIND_CAR:
        if (v > 0)
            for (int32_t i = 0; i < ValueCount(); ++i)
                values[i] = IsFlagWord(kind, i) ? uint32_t(r.ReadBool()) : r.ReadU32();
        break;
    case KIND_CHARACTER_B:
    case KIND_CHARACTER_C:
        if (v > 3)
            values[0] = r.ReadU32();
        break;
    case KIND_FIXED:
    case KIND_DOOR:
    case KIND_WINDOW:
        if (v > 0) {
            if (v < 6) {
                r.ReadU32(); // a word older files carry
                values[2] = 1;
            }
            values[0] = r.ReadU32();
            if (v > 2)
                values[1] = r.ReadU32();
            if (v > 5)
                values[2] = r.ReadU32();
        }
        break;
    default:
        break;
    }
    return common && r.Ok();
}

// Only kinds 0-2 have a weight, taken from the first word; every other kind gives 0.
float CKindData::Weight() const
{
    return kind >= KIND_ITEM && kind <= KIND_TOOL && ValueCount() > 0 ? WordAsFloat(Values()[0]) : 0.0f;
}

// Loot and tools keep the price in the second word and cars in the fourth; any other kind, plain
// items among them, gives 0.
float CKindData::Price() const
{
    if ((kind == KIND_LOOT || kind == KIND_TOOL) && ValueCount() > 1)
        return WordAsFloat(Values()[1]);
    if (kind == KIND_CAR && ValueCount() > 3)
        return WordAsFloat(Values()[3]);
    return 0.0f;
}

int32_t CKindData::WholePrice() const
{
    return WholeDollars(Price());
}

// Only kinds 4-6 have a speed factor; others give 0.
float CKindData::SpeedFactor() const
{
    return kind >= KIND_CHARACTER_A && kind <= KIND_CHARACTER_C && ValueCount() > 0 ? WordAsFloat(Values()[0])
                                                                                    : 0.0f;
}

// The base copies the speed as its single value. The occupation is taken only from another kind-4
// object, so copying from kinds 5 or 6 keeps this one's occupation.
void CCharacterAKindData::Copy(const CKindData& other)
{
    CKindData::Copy(other);
    if (other.kind == KIND_CHARACTER_A)
        occupation = static_cast<const CCharacterAKindData&>(other).occupation;
}

// The occupation follows the common head and the one speed value, which is the version-9 layout
// Read expects.
bool CCharacterAKindData::Write(CChunkWriter& w) const
{
    return CKindData::Write(w) && w.WriteString(occupation.c_str());
}

// The order of the read is: head, speed (version 4 on), occupation (version 1 on), then for
// versions below 7 the old attributes. Version 0 stops after the head. For version 4 or later the
// speed has already been read, so ReadAttributes gets null. Below version 4 the speed sits among
// the attributes, so a pointer to it is passed.
bool CCharacterAKindData::Read(CObjectLogic* owner, CChunkReader& r, uint32_t v)
{
    const bool common = ReadCommon(r, v);
    if (v > 3)
        speed = r.ReadU32();
    if (v < 1)
        return common && r.Ok();
    occupation = r.ReadPaddedString();
    if (v < 7) {
        // The character values that now belong to the conditions.
        std::unique_ptr<CKindState> scratch;
        CKindState* target = nullptr;
        // The attributes go into the owner's initial conditions, replaced first if they are
        // missing or of another kind. Without an owner they are read into a scratch state and
        // dropped, which only keeps the reader in position.
        if (owner) {
            if (!owner->ownConditions || owner->ownConditions->kind != KIND_CHARACTER_A)
                owner->ownConditions = CKindState::Create(KIND_CHARACTER_A);
            target = owner->ownConditions.get();
        } else {
            scratch = CKindState::Create(KIND_CHARACTER_A);
            target = scratch.get();
        }
        static_cast<CCharacterAState*>(target)->ReadAttributes(r, v < 4 ? &speed : nullptr);
    }
    return common && r.Ok();
}

// ReadOptsChunk expects the version word at the head of the body, then the fields that Write puts
// down.
bool WriteOptsChunk(const CKindData& data, CChunkWriter& writer)
{
    return writer.BeginChunk(ChunkId("OPTS"), kOptsVersion) && data.Write(writer) && writer.EndChunk();
}

// A version word that cannot be read stops the load before the kind's Read.
bool ReadOptsChunk(CKindData& data, CChunkReader& body, CObjectLogic* owner)
{
    const uint32_t version = body.ReadU32();
    return body.Ok() && data.Read(owner, body, version);
}
