/*
 * Builds, prints, saves and loads the typed parameters of task items. CreateTaskParam makes an
 * empty parameter of the class that belongs to a type id, and LoadTaskParam then fills it from a
 * body. Object, walk-area, inventory-item and action-code parameters keep the stored numbers and
 * set pending instead of a pointer. While pending, their Write puts those numbers back unchanged.
 * Recorded actions and recorded objects are looked up at once through FindRecordedObject. Print
 * builds one "label = value" line and falls back on the type's name when no label is given.
 */
#include "GAMES/Rulo2/behaviour/CTaskParam.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/ObjectIds.h"
#include "GAMES/Rulo2/behaviour/ObjectReferences.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/ChunkFile.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"

namespace {

// Slot 0 is null so that a type id indexes the table directly; TaskParamTypeName keeps ids outside
// 1 to kParamTypeCount away from it.
const char* const kTypeNames[kParamTypeCount + 1] = {
    nullptr,      "Laufflaeche",        "Position",       "Radius", "Object",  "Flag",
    "ActionName", "ActionCode",         "Number",         "Time",   "InvItem", "Current ActionCode",
    "SoundId",    "RecordedActionCode", "RecordedObject", "Camera", "TextId",
};

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Output is built in a 512-byte buffer, so vsnprintf cuts off any longer text.
std::string Printf(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// A null name prints as "undefined", while an empty name prints as "label = " with nothing after
// it.
std::string PrintName(const char* label, const char* name)
{
    if (!name)
        return Printf("%s = undefined", label);
    return Printf("%s = %s", label, name);
}

// A missing node yields null, which prints as "undefined"; a node with no name of its own yields
// "" instead.
const char* NameOf(const CNode* node)
{
    if (!node)
        return nullptr;
    const char* name = node->GetName();
    return name ? name : "";
}

// An "ACOD" chunk behind a parameter's type id. A record that does not start
// with the id keeps the value and passes over that one word, as older files
// expect; a chunk that runs past the body fails.
enum EActionRead
{
    ACTION_READ,
    ACTION_ABSENT,
    ACTION_BAD,
};
EActionRead ReadActionChunk(CChunkReader& body, SStoredAction& out)
{
    // Fewer than four bytes hold neither the chunk id nor the plain word that replaces it.
    if (body.Remaining() < 4)
        return ACTION_BAD;
    if (body.PeekId() != ChunkId("ACOD")) {
        body.ReadU32();
        return ACTION_ABSENT;
    }
    SChunkHeader header;
    CChunkReader chunk;
    // The chunk may not reach past the end of the parameter's body.
    if (body.NextChunk(header, chunk, body.Size()) != CHUNK_OK)
        return ACTION_BAD;
    return ActionCode::ReadBody(chunk, out) ? ACTION_READ : ACTION_BAD;
}

} // namespace

const char* TaskParamTypeName(int32_t typeId)
{
    return typeId >= 1 && typeId <= kParamTypeCount ? kTypeNames[typeId] : nullptr;
}

// A caller's label wins; otherwise the type's name is used, and an unknown type gives "".
const char* CTaskParam::Label(const char* label) const
{
    if (label)
        return label;
    const char* name = TaskParamTypeName(typeId);
    return name ? name : "";
}

std::string CTaskParam::Print(const char*) const
{
    return "Unknown Parameter";
}

std::string CObjectRefParam::Print(const char* label) const
{
    // A placed object without a name of its own goes by its definition's, as in the editor.
    return object ? PrintName(Label(label), ObjectDisplayName(object).c_str())
                  : PrintName(Label(label), nullptr);
}

bool CObjectRefParam::Write(CChunkWriter& w) const
{
    // A pending reference writes back the very number it was loaded with; a resolved one writes
    // its table index, or 0 when SavedWorldHolds rejects the object.
    return w.WriteI32(typeId) && w.WriteI32(pending                   ? stored
                                            : SavedWorldHolds(object) ? ObjectTableIndex(object)
                                                                      : 0);
}

std::string CPositionParam::Print(const char* label) const
{
    return Printf("%s = %.2f/%.2f/%.2f", Label(label), double(x), double(y), double(z));
}

bool CPositionParam::Write(CChunkWriter& w) const
{
    return w.WriteI32(typeId) && w.WriteF32(x) && w.WriteF32(y) && w.WriteF32(z);
}

std::string CRadiusParam::Print(const char* label) const
{
    return Printf("%s = %.2f", Label(label), double(value));
}

bool CRadiusParam::Write(CChunkWriter& w) const
{
    return w.WriteI32(typeId) && w.WriteF32(value);
}

std::string CIntParam::Print(const char* label) const
{
    // Milliseconds of the day as hours and minutes: 27000000 gives 27000000/3600000 = 7 and 450 %
    // 60 = 30, so "07:30"; seconds are dropped.
    if (typeId == PARAM_TIME)
        return Printf("%s = %02d:%02d", Label(label), value / 3600000, (value / 60000) % 60);
    return Printf("%s = %d", Label(label), value);
}

bool CIntParam::Write(CChunkWriter& w) const
{
    return w.WriteI32(typeId) && w.WriteI32(value);
}

std::string CTextParam::Print(const char* label) const
{
    return PrintName(Label(label), text.empty() ? nullptr : text.c_str());
}

bool CTextParam::Write(CChunkWriter& w) const
{
    // An empty text is handed to WriteString as null, the same way Print shows it as undefined.
    return w.WriteI32(typeId) && w.WriteString(text.empty() ? nullptr : text.c_str());
}

std::string CActionParam::Print(const char* label) const
{
    return Printf("%s = %s", Label(label), ActionCode::Describe(action).c_str());
}

bool CActionCodeParam::Write(CChunkWriter& w) const
{
    // Once resolved, the entry is written by ActionCode::Write rather than from the stored
    // numbers.
    if (!pending)
        return w.WriteI32(typeId) && ActionCode::Write(action, w);
    // Not resolved yet: the numbers go back as they came.
    return w.WriteI32(typeId) && w.BeginChunk(ChunkId("ACOD"), 0) && w.WriteI32(stored.action) &&
           w.WriteI32(stored.target) && w.WriteI32(stored.item) && w.EndChunk();
}

std::string CCurrentActionParam::Print(const char*) const
{
    return "Current ActionCode";
}

bool CCurrentActionParam::Write(CChunkWriter& w) const
{
    return w.WriteI32(typeId);
}

bool CRecordedActionParam::Write(CChunkWriter& w) const
{
    // Recorded actions are never pending, because LoadTaskParam resolves them as it reads, so
    // WriteRecorded always gets a live entry.
    return w.WriteI32(typeId) && ActionCode::WriteRecorded(action, w);
}

std::string CInvItemParam::Print(const char* label) const
{
    return PrintName(Label(label), NameOf(item));
}

bool CInvItemParam::Write(CChunkWriter& w) const
{
    // Same rule as object references: the loaded number while pending, otherwise the item's table
    // index.
    return w.WriteI32(typeId) && w.WriteI32(pending ? stored : ItemTableIndex(item));
}

std::string CRecordedObjectParam::Print(const char* label) const
{
    return object ? PrintName(Label(label), ObjectDisplayName(object).c_str())
                  : PrintName(Label(label), nullptr);
}

bool CRecordedObjectParam::Write(CChunkWriter& w) const
{
    // Stored by recorder id, or 0 when SavedWorldHolds rejects the object; FindRecordedObject
    // turns 0 back into null.
    return w.WriteI32(typeId) && w.WriteI32(SavedWorldHolds(object) ? RecorderIdOf(object) : 0);
}

std::string CCameraParam::Print(const char* label) const
{
    // Only the position and the target decide "undefined"; the third vector is not checked.
    bool zero = true;
    for (int i = 0; i < 3; ++i)
        zero = zero && position[i] == 0.0f && target[i] == 0.0f;
    if (zero)
        return Printf("%s: undefinded", Label(label));
    return Printf("%s: pos(%.3f, %.3f, %.3f), target(%.3f, %.3f, %.3f)", Label(label), double(position[0]),
                  double(position[1]), double(position[2]), double(target[0]), double(target[1]),
                  double(target[2]));
}

bool CCameraParam::Write(CChunkWriter& w) const
{
    // The third vector is stored and read back, even though Print never shows it.
    return w.WriteI32(typeId) && w.WriteFloats(position, 3) && w.WriteFloats(target, 3) &&
           w.WriteFloats(third, 3);
}

// Returns null for any id without a case here; LoadTaskParam relies on each id getting exactly
// this class.
std::unique_ptr<CTaskParam> CreateTaskParam(int32_t typeId)
{
    switch (typeId) {
    case PARAM_WALKAREA:
        return std::make_unique<CWalkAreaParam>();
    case PARAM_POSITION:
        return std::make_unique<CPositionParam>();
    case PARAM_RADIUS:
        return std::make_unique<CRadiusParam>();
    case PARAM_OBJECT:
        return std::make_unique<CObjectParam>();
    case PARAM_FLAG:
        return std::make_unique<CFlagParam>();
    case PARAM_ACTIONNAME:
        return std::make_unique<CActionNameParam>();
    case PARAM_ACTIONCODE:
        return std::make_unique<CActionCodeParam>();
    case PARAM_NUMBER:
        return std::make_unique<CNumberParam>();
    case PARAM_TIME:
        return std::make_unique<CTimeParam>();
    case PARAM_INVITEM:
        return std::make_unique<CInvItemParam>();
    case PARAM_CURRENTACTION:
        return std::make_unique<CCurrentActionParam>();
    case PARAM_SOUNDID:
        return std::make_unique<CSoundIdParam>();
    case PARAM_RECORDEDACTION:
        return std::make_unique<CRecordedActionParam>();
    case PARAM_RECORDEDOBJECT:
        return std::make_unique<CRecordedObjectParam>();
    case PARAM_CAMERA:
        return std::make_unique<CCameraParam>();
    case PARAM_TEXTID:
        return std::make_unique<CTextIdParam>();
    default:
        return nullptr;
    }
}

// The typeId picks both the cast and the layout read, so the parameter must be the class
// CreateTaskParam makes for that id. Plain numbers are assigned before the check, and the final
// body.Ok() reports a short read.
bool LoadTaskParam(CTaskParam& parameter, CChunkReader& body)
{
    switch (parameter.typeId) {
    case PARAM_WALKAREA:
    // Walk areas and objects share the object-reference layout. Only the index is kept here;
    // ResolveReferences turns it into a pointer later.
    case PARAM_OBJECT: {
        auto& p = static_cast<CObjectRefParam&>(parameter);
        p.object = nullptr;
        p.stored = body.ReadI32();
        p.pending = true;
        break;
    }
    case PARAM_INVITEM: {
        auto& p = static_cast<CInvItemParam&>(parameter);
        p.item = nullptr;
        p.stored = body.ReadI32();
        p.pending = true;
        break;
    }
    case PARAM_RADIUS:
        static_cast<CRadiusParam&>(parameter).value = body.ReadF32();
        break;
    case PARAM_FLAG:
    case PARAM_NUMBER:
    case PARAM_TIME:
        static_cast<CIntParam&>(parameter).value = body.ReadI32();
        break;
    case PARAM_POSITION: {
        auto& p = static_cast<CPositionParam&>(parameter);
        p.x = body.ReadF32();
        p.y = body.ReadF32();
        p.z = body.ReadF32();
        break;
    }
    case PARAM_ACTIONNAME:
    case PARAM_SOUNDID:
    case PARAM_TEXTID: {
        const char* text = body.ReadPaddedString();
        // The text is checked before it is assigned, so a failed read leaves the old text in
        // place.
        if (!body.Ok())
            return false;
        static_cast<CTextParam&>(parameter).text = text;
        break;
    }
    case PARAM_ACTIONCODE: {
        auto& p = static_cast<CActionCodeParam&>(parameter);
        SStoredAction stored;
        const EActionRead r = ReadActionChunk(body, stored);
        if (r == ACTION_BAD)
            return false;
        // An absent chunk consumes one word and leaves the previous action and pending flag
        // untouched. A read one keeps only the action number in the entry until it is resolved.
        if (r == ACTION_READ) {
            p.action = CActionEntry();
            p.action.action = stored.action;
            p.stored = stored;
            p.pending = true;
        }
        break;
    }
    case PARAM_RECORDEDACTION: {
        auto& p = static_cast<CRecordedActionParam&>(parameter);
        SStoredAction stored;
        const EActionRead r = ReadActionChunk(body, stored);
        if (r == ACTION_BAD)
            return false;
        if (r == ACTION_READ) {
            CActionEntry fresh;
            // A target of 0 stands for no recorded action, so the entry stays default-constructed.
            if (stored.target != 0) {
                fresh.action = stored.action;
                fresh.target = FindRecordedObject(stored.target);
                fresh.slotCode = stored.item;
            }
            p.action = fresh;
        }
        break;
    }
    case PARAM_RECORDEDOBJECT:
        // Looked up at once, so a recorded object is never pending; an unknown id yields null.
        static_cast<CRecordedObjectParam&>(parameter).object = FindRecordedObject(body.ReadI32());
        break;
    case PARAM_CAMERA: {
        auto& p = static_cast<CCameraParam&>(parameter);
        body.ReadFloats(p.position, 3);
        body.ReadFloats(p.target, 3);
        body.ReadFloats(p.third, 3);
        break;
    }
    // Current-action parameters carry nothing beyond their id, and neither do unknown types.
    default:
        break;
    }
    return body.Ok();
}

CWorldObject* FindRecordedObject(int32_t recorderId)
{
    // The special id is checked before the range, so it maps to SpecialObject even though it lies
    // outside the table.
    if (recorderId == int32_t(kSpecialObjectId))
        return SpecialObject;
    // Id 0 is none: slot 0 of the table stays empty.
    if (recorderId < 1 || size_t(recorderId) >= ObjectLogicTable.size())
        return nullptr;
    return ObjectLogicTable[size_t(recorderId)];
}
