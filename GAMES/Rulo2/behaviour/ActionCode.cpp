/*
 * Converts an action entry's item between a direct pointer and a gang-table slot code, matches
 * entries against requests, builds the German editor text for each verb, and writes and reads the
 * "ACOD" chunk. A slot code is member index times 256 plus a slot: 0-2 for the hands, 64-73 for
 * the bag. For example, member 2, bag slot 3 gives 2*256+64+3 = 579, and 579>>8 = 2, 579&0xFF = 67
 * gives bag[3] back. The table lookups at the end turn stored numbers back into pointers. While
 * NumberedReferences is set, each number handed out also notes the object or definition behind it.
 */
#include "GAMES/Rulo2/behaviour/ActionCode.h"

#include <cstdio>

#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/behaviour/ObjectIds.h"
#include "GAMES/Rulo2/behaviour/ObjectReferences.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/ChunkFile.h"
#include "GAMES/Rulo2/world/GamePasses.h"
#include "GAMES/Rulo2/world/ObjectInstances.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"

namespace {

constexpr int32_t kToolSlots = 3;
constexpr int32_t kLootSlots = 10;
constexpr int32_t kLootSlotBit = 64;

// The item word of a slot; null when the code names no slot of the table.
CObjectNode** SlotWord(int32_t slotCode)
{
    // Every negative code names no slot, including -1, which means the entry holds its item
    // directly.
    if (slotCode < 0)
        return nullptr;
    const int32_t member = slotCode >> 8;
    const int32_t slot = slotCode & 0xFF;
    // Only the member index is checked against the table. The low byte is checked by the two
    // ranges below.
    if (member >= int32_t(PlanMemberArray.size()))
        return nullptr;
    SPlanMember& record = PlanMemberArray[size_t(member)];
    if (slot < kToolSlots)
        return &record.hands[slot].item;
    if (slot >= kLootSlotBit && slot < kLootSlotBit + kLootSlots)
        return &record.bag[slot - kLootSlotBit].item;
    // Slots 3-63 and 74-255 name nothing.
    return nullptr;
}

// A placed object without a name of its own goes by its definition's, as the editor's lists
// name it: an empty name would leave the designer guessing whom the code is about.
std::string ObjectName(const CWorldObject* object)
{
    return ObjectDisplayName(object);
}

const char* ItemName(const CObjectNode* item)
{
    const char* name = item ? item->GetName() : nullptr;
    // A missing item or name gives an empty string, so Format never receives a null argument.
    return name ? name : "";
}

// Both arguments are always passed. A format with a single %s ignores `b`, and text longer than
// 511 characters is cut off.
std::string Format(const char* format, const char* a, const char* b = "")
{
    char text[512];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

} // namespace

namespace ActionCode {

CObjectNode* SlotItem(int32_t slotCode)
{
    CObjectNode** word = SlotWord(slotCode);
    return word ? *word : nullptr;
}

CObjectNode* GetTarget(const CActionEntry& entry)
{
    return entry.slotCode == -1 ? entry.item : SlotItem(entry.slotCode);
}

void FindByTarget(CActionEntry& entry, CObjectNode* item)
{
    // Both fields are cleared first: an item found in no slot leaves the code -1 and no item. A
    // found one is then reached only through its slot.
    entry.slotCode = -1;
    entry.item = nullptr;
    if (!item)
        return;
    for (size_t m = 0; m < PlanMemberArray.size(); ++m) {
        const SPlanMember& record = PlanMemberArray[m];
        const int32_t base = int32_t(m) * 256;
        // There is no break, so a later match overwrites an earlier one. The last member wins, and
        // within a member a bag slot wins over a hand.
        for (int32_t s = 0; s < kToolSlots; ++s)
            if (record.hands[s].item == item)
                entry.slotCode = base + s;
        for (int32_t s = 0; s < kLootSlots; ++s)
            if (record.bag[s].item == item)
                entry.slotCode = base + kLootSlotBit + s;
    }
}

bool Matches(const CActionEntry& entry, const SActionRequest& request, CWorldObject* defaultTarget)
{
    // A request without a target of its own is matched against `defaultTarget`.
    CWorldObject* target = request.target ? request.target : defaultTarget;
    if (entry.target != target || entry.action != request.action)
        return false;
    if (request.itemType == 0)
        return true;
    const CObjectNode* item = GetTarget(entry);
    // An entry without an item fails every non-zero item type.
    return item && InstanceObjectType(item) == request.itemType;
}

std::string Describe(const CActionEntry& entry)
{
    const CWorldObject* target = entry.target;
    const CObjectNode* item = GetTarget(entry);
    // With no item the kind is -1, so cases 4-6 fall back to the text without the item.
    const int32_t itemKind = item ? InstanceObjectKind(item) : -1;
    const std::string name = ObjectName(target);
    // A missing target is the speaker itself ("Mich", or "Mir" for cases 1 and 3).
    const char* me = target ? name.c_str() : "Mich";
    switch (entry.action) {
    case 0:
        return Format("Hand auf '%s'", me);
    case 1:
        return Format("Sprechen mit '%s'", target ? name.c_str() : "Mir");
    case 2:
        return Format("Schauen auf '%s'", me);
    case 3:
        return Format("Telefonieren mit '%s'", target ? name.c_str() : "Mir");
    case 4:
        if (itemKind == 2)
            return Format("'%s' aufbrechen mit '%s'", me, ItemName(item));
        return Format("'%s' aufbrechen", me);
    case 5:
        if (itemKind == 1)
            return Format("'%s' verkaufen an '%s'", ItemName(item), me);
        return Format("Beutestueck verkaufen an '%s'", me);
    case 6:
        if (itemKind == 0)
            return Format("'%s' benutzen auf '%s'", ItemName(item), me);
        return Format("Item benutzen auf '%s'", me);
    case 7:
        return "DialogEvent";
    default:
        return "";
    }
}

bool Write(const CActionEntry& entry, CChunkWriter& writer)
{
    // A target the saved world does not hold is written as 0, which ObjectFromTableIndex reads
    // back as null.
    return writer.BeginChunk(ChunkId("ACOD"), 0) && writer.WriteI32(entry.action) &&
           writer.WriteI32(SavedWorldHolds(entry.target) ? ObjectTableIndex(entry.target) : 0) &&
           writer.WriteI32(ItemTableIndex(entry.item)) && writer.EndChunk();
}

bool WriteRecorded(const CActionEntry& entry, CChunkWriter& writer)
{
    // The slot code is stored instead of the item, so the item is found again through the gang
    // table when the plan is replayed.
    return writer.BeginChunk(ChunkId("ACOD"), 0) && writer.WriteI32(entry.action) &&
           writer.WriteI32(SavedWorldHolds(entry.target) ? RecorderIdOf(entry.target) : 0) &&
           writer.WriteI32(entry.slotCode) && writer.EndChunk();
}

bool ReadBody(CChunkReader& body, SStoredAction& out)
{
    // The version word is read and not checked; only version 0 is written.
    body.ReadU32(); // version
    out.action = body.ReadI32();
    out.target = body.ReadI32();
    out.item = body.ReadI32();
    return body.Ok();
}

} // namespace ActionCode

CWorldObject* ObjectFromTableIndex(int32_t index)
{
    // Number 0 means none, so both lookups start at 1.
    if (index < 1 || size_t(index) >= ObjectLogicTable.size())
        return nullptr;
    return ObjectLogicTable[size_t(index)];
}

CObjectNode* ItemFromTableIndex(int32_t index)
{
    if (index < 1 || size_t(index) >= ObjectTable.size())
        return nullptr;
    return ObjectTable[size_t(index)];
}

// Null by default, so nothing is noted.
SNumberedReferences* NumberedReferences = nullptr;

namespace {

void NoteNumbered(const CWorldObject* object)
{
    if (NumberedReferences && object)
        NumberedReferences->objects.push_back(object);
}

} // namespace

int32_t ObjectTableIndex(const CWorldObject* object)
{
    if (!object)
        return 0;
    NoteNumbered(object);
    // The number comes from the object's logic, or from RecorderIdWithoutLogic when it has none.
    return object->objectLogic ? object->objectLogic->recorderId : RecorderIdWithoutLogic(object);
}

int32_t ItemTableIndex(const CObjectNode* item)
{
    // Each call notes the definition again, so a definition numbered twice appears twice.
    if (NumberedReferences && item)
        NumberedReferences->definitions.push_back(item);
    return item ? int32_t(item->index) : 0;
}

int32_t RecorderIdOf(const CWorldObject* object)
{
    if (!object)
        return 0;
    NoteNumbered(object);
    // This is the only difference from ObjectTableIndex: the special object always gets the fixed
    // id.
    if (object == SpecialObject)
        return int32_t(kSpecialObjectId);
    return object->objectLogic ? object->objectLogic->recorderId : RecorderIdWithoutLogic(object);
}
