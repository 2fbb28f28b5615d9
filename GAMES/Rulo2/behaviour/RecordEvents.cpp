/*
 * Keeps the plan's recording: a list of events stamped with the game clock, and a cursor that
 * divides the events already applied from those still ahead. The recording calls and world setters
 * append an event and then change the world, keeping both the new and the old value. Events of one
 * chain also keep the index of the chain's previous event in words[2]. Write serialises each
 * event: a common header, then fields that depend on its kind. ReplayEvents moves the cursor with
 * the sign of the game speed, applying events going forward and undoing them going back. It stops
 * the clock on an end marker going forward and on a start marker going back.
 */
#include "GAMES/Rulo2/behaviour/RecordEvents.h"

#include <algorithm>
#include <cstring>

#include "GAMES/Rulo2/app/GameClock.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/behaviour/ActionCode.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/CTaskList.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/ChunkFile.h"
#include "GAMES/Rulo2/world/ObjectInstances.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"

// Events in the order they were appended; those before the cursor have been applied to the world.
CRecordingList RecordingList;
// Doors and windows now open, each with its floor, that floor's inside group, the character who
// opened it and the time of opening.
std::vector<SOpenPassage> OpenPassages;

// The event takes the clock of the moment it is built; a caller that needs another time, such as
// AppendEndMarker, overwrites it.
CRecordEvent::CRecordEvent(int32_t k, CObjectLogic* o) : kind(k), object(o), time(GameClock.gameClock) {}

// Append always pushes at the end and advances the cursor, so while recording the cursor stays
// equal to the count. With 5 events and cursor 5, the new event gets index 5 and the cursor
// becomes 6; that index is what a later event of the same chain stores as its previous link.
int32_t CRecordingList::Append(std::unique_ptr<CRecordEvent> event)
{
    events.push_back(std::move(event));
    ++cursor;
    return count() - 1;
}

namespace {

int32_t Append(std::unique_ptr<CRecordEvent> event)
{
    return RecordingList.Append(std::move(event));
}

std::unique_ptr<CRecordEvent> Make(int32_t kind, CObjectLogic* object)
{
    return std::make_unique<CRecordEvent>(kind, object);
}

// 0 stands for an event with no object, or an object with no world node.
int32_t RecorderId(const CObjectLogic* logic)
{
    return logic && logic->worldNode ? RecorderIdOf(logic->worldNode) : 0;
}

// The path code of a list within the object's main task list; -1 when none.
int32_t PathCode(const CObjectLogic* logic, const CTaskList* list)
{
    // The main list is the object's own task list, or else its template's; 0 names the main list
    // itself, and FindPathCode supplies the code of a nested list.
    if (!logic || !list)
        return -1;
    const CTaskList* main = logic->ownTaskList
                                ? logic->ownTaskList.get()
                                : (logic->Template() ? logic->Template()->ownTaskList.get() : nullptr);
    if (!main)
        return -1;
    if (main == list)
        return 0;
    uint32_t code = 0;
    return main->FindPathCode(code, list) ? int32_t(code) : -1;
}

} // namespace

// The header is kind, recorder id and time, then the payload for that kind; the chained && stops
// at the first failed write and returns false. Kinds with no case, such as activate and
// deactivate, write only the header.
bool CRecordEvent::Write(CChunkWriter& w) const
{
    if (!w.WriteI32(kind) || !w.WriteI32(RecorderId(object)) || !w.WriteI32(time))
        return false;
    switch (kind) {
    case EVENT_START:
    case EVENT_END:
    case EVENT_RAMP_END:
        return w.WriteI32(words[0]);
    case EVENT_ANIMATION:
        return w.WriteString(animation ? animation->GetName() : nullptr) && w.WriteI32(words[2]);
    case EVENT_WALK_START: {
        bool ok = w.WriteI32(words[0]) && w.WriteI32(int32_t(points.size()));
        for (const CVector& p : points)
            ok = ok && w.WriteVector(p);
        return ok;
    }
    case EVENT_WALK_STOP:
        return w.WriteI32(words[2]) && w.WriteF32(position[0]) && w.WriteF32(position[1]) &&
               w.WriteF32(position[2]);
    case EVENT_JUMP:
        return w.WriteFloats(position, 6);
    case EVENT_FLOAT:
    case EVENT_FLAGS:
    case EVENT_DISPLAY_FLAGS:
        return w.WriteI32(words[0]) && w.WriteI32(words[1]);
    case EVENT_PASSAGE_ADDED:
    case EVENT_PASSAGE_REMOVED:
        return w.WriteI32(RecorderIdOf(node));
    case EVENT_TASK_LIST: {
        if (!w.WriteI32(PathCode(object, list)) || !w.WriteI32(words[2]))
            return false;
        // Without an entry, or with action -1, a single 0 takes the place of the ACOD block with
        // its four fields.
        if (!entry || entry->action == -1)
            return w.WriteU32(0);
        return w.WriteId(ChunkId("ACOD")) && w.WriteI32(entry->action) &&
               w.WriteI32(RecorderIdOf(entry->target)) && w.WriteI32(RecorderIdOf(entry->source)) &&
               w.WriteI32(entry->slotCode);
    }
    case EVENT_TASK_ITEM:
        // The item is written as its index within the list, or -1 when list or item is missing.
        return w.WriteI32(PathCode(object, list)) && w.WriteI32(list && item ? list->IndexOf(item) : -1) &&
               w.WriteI32(words[2]);
    case EVENT_OPEN:
    case EVENT_LOCKED:
    case EVENT_BROKEN:
    case EVENT_ACTIVE:
    case EVENT_ALARM:
    case EVENT_STATE_BYTE:
    case EVENT_CHARACTER_FLAG:
        // For every state kind, only whether the new value (words[0]) and the old value (words[1])
        // are nonzero is kept.
        return w.WriteBool(words[0] != 0) && w.WriteBool(words[1] != 0);
    case EVENT_CHOICES: {
        bool ok = w.WriteI32(words[2]) && w.WriteI32(int32_t(choices.size()));
        for (int32_t c : choices)
            ok = ok && w.WriteI32(c);
        return ok;
    }
    case EVENT_RAMP_START:
        // The ramp start's words are written in the order 0, 2, 1, not in storage order.
        return w.WriteI32(words[0]) && w.WriteI32(words[2]) && w.WriteI32(words[1]);
    case EVENT_TOOL_VALUE:
        return w.WriteI32(words[0]) && w.WriteI32(words[1]) && w.WriteI32(words[2]);
    case EVENT_ITEM_ADDED:
        return w.WriteI32(RecorderIdOf(node)) && w.WriteI32(words[0]) && w.WriteI32(words[1]);
    case EVENT_ITEM_REMOVED:
        return w.WriteI32(RecorderIdOf(node)) && w.WriteI32(words[0]) && w.WriteI32(words[1]) &&
               w.WriteBool(words[2] != 0);
    default:
        return true;
    }
}

// ---------------------------------------------------------------- appenders

int32_t AppendStartMarker()
{
    return Append(Make(EVENT_START, nullptr));
}

int32_t RecordSimple(CObjectLogic* object, int32_t kind)
{
    return Append(Make(kind, object));
}

// words[0] holds the new value and words[1] the old one; replay picks one or the other by
// direction.
int32_t RecordByteChange(CObjectLogic* object, int32_t kind, uint8_t now, uint8_t old)
{
    auto e = Make(kind, object);
    e->words[0] = now;
    e->words[1] = old;
    return Append(std::move(e));
}

int32_t RecordWordChange(CObjectLogic* object, int32_t kind, uint32_t now, uint32_t old)
{
    auto e = Make(kind, object);
    e->words[0] = int32_t(now);
    e->words[1] = int32_t(old);
    return Append(std::move(e));
}

// previous is the index of the object's earlier animation event, the back-link that UndoChained
// follows.
int32_t RecordAnimation(CObjectLogic* object, CObjectState* animation, int32_t previous)
{
    auto e = Make(EVENT_ANIMATION, object);
    e->animation = animation;
    e->words[2] = previous;
    return Append(std::move(e));
}

int32_t RecordTaskItem(CObjectLogic* object, CTaskItem* item, CTaskList* list, int32_t previous)
{
    auto e = Make(EVENT_TASK_ITEM, object);
    e->item = item;
    e->list = list;
    e->words[2] = previous;
    return Append(std::move(e));
}

int32_t RecordTaskList(CObjectLogic* object, CTaskList* list, const CActionEntry* entry, int32_t previous)
{
    auto e = Make(EVENT_TASK_LIST, object);
    e->list = list;
    e->words[2] = previous;
    // A given entry is copied, so the event owns its own. With no entry but a list, an empty entry
    // is stored; with neither, the event has no list, and replay pops a task list.
    if (entry) {
        e->entry = std::make_unique<CActionEntry>(*entry);
        // The recording names the gang member's slot rather than the carried copy.
        if (e->entry->slotCode == -1 && e->entry->item)
            ActionCode::FindByTarget(*e->entry, e->entry->item);
    } else if (list) {
        e->entry = std::make_unique<CActionEntry>();
    }
    return Append(std::move(e));
}

int32_t RecordChoices(CObjectLogic* object, const std::vector<int32_t>& choices, int32_t previous)
{
    auto e = Make(EVENT_CHOICES, object);
    e->choices = choices;
    e->words[2] = previous;
    return Append(std::move(e));
}

// For item events, words[0] holds the instance id and words[1] its type; for a removal, words[2]
// is nonzero when the item was held.
int32_t RecordItemEvent(int32_t kind, CObjectLogic* object, CWorldObject* node, CObjectNode* instance,
                        const int32_t (&words)[3])
{
    auto e = Make(kind, object);
    e->node = node;
    e->instance = instance;
    std::copy(std::begin(words), std::end(words), e->words);
    return Append(std::move(e));
}

// ---------------------------------------------------------------- world setters

namespace {

// Only objects whose logic records get events; the setters below still change the world for every
// other object.
bool RecordsFor(const CWorldObject* object)
{
    return object && object->objectLogic && object->objectLogic->Records();
}

} // namespace

// FloatBits copies the bits with memcpy, so a float travels unchanged in an int word; BitsFloat
// undoes it.
int32_t FloatBits(float f)
{
    int32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

float BitsFloat(int32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The value is stored in the object's angle. An unchanged value appends no event; otherwise the
// new and old bits are recorded before the write.
void SetRecordedFloat(CWorldObject* object, float value)
{
    if (!object || object->angle == value)
        return;
    if (RecordsFor(object)) {
        auto e = Make(EVENT_FLOAT, object->objectLogic);
        e->words[0] = FloatBits(value);
        e->words[1] = FloatBits(object->angle);
        Append(std::move(e));
    }
    object->angle = value;
}

void SetDisplayFlags(CWorldObject* object, bool hidden, bool taken)
{
    if (!object)
        return;
    const uint8_t old = object->flags;
    // Bit 0x02 marks hidden and 0x08 marks taken. Only these two bits (mask 0x0A) go into the
    // event, and replay restores only them.
    uint8_t now = uint8_t(hidden ? old | 0x02 : old & ~0x02);
    now = uint8_t(taken ? now | 0x08 : now & ~0x08);
    // This variant records no display-flag event for characters; SetDisplayFlag below records for
    // them too.
    if (RecordsFor(object) && !object->objectLogic->IsCharacter())
        RecordByteChange(object->objectLogic, EVENT_DISPLAY_FLAGS, now & 0x0A, old & 0x0A);
    object->flags = now;
}

void SetDisplayFlag(CWorldObject* object, bool hidden)
{
    if (!object)
        return;
    const uint8_t old = object->flags;
    const uint8_t now = uint8_t(hidden ? old | 0x02 : old & ~0x02);
    if (RecordsFor(object))
        RecordByteChange(object->objectLogic, EVENT_DISPLAY_FLAGS, now & 0x0A, old & 0x0A);
    object->flags = now;
}

namespace {

void InsertPassage(CWorldObject* object, CWorldObject* opener)
{
    CWorldObject* floor = nullptr;
    // The walk has no break, so the floor is the highest ancestor whose name starts with
    // Stockwerk. Without such an ancestor, nothing is listed.
    for (CNode* p = object->parent; p; p = p->parent)
        if (p->name && strncasecmp(p->name, "Stockwerk", 9) == 0 && strncasecmp(p->name, "Haus", 4) != 0)
            floor = static_cast<CWorldObject*>(p);
    if (!floor)
        return;
    SOpenPassage entry;
    entry.object = object;
    entry.floor = floor;
    // The floor number is the character at index 10 read as a digit: a name like Stockwerk_2 gives
    // 2, and a name of 10 characters or fewer gives 0.
    entry.floorNumber = std::strlen(floor->name) > 10 ? floor->name[10] - '0' : 0;
    entry.time = GameClock.gameClock;
    // The inside of the floor the door or window leads into; it shows through the opening. The
    // floor's own: an inside group nested further down is another room's.
    entry.inside = nullptr;
    // Only the floor's direct children are searched, and the first group named innen wins.
    for (CNode* c = floor->firstChild; c && !entry.inside; c = c->next)
        if (c->name && std::strcmp(c->name, "innen") == 0)
            entry.inside = static_cast<CWorldObject*>(c);
    entry.opener = opener;
    OpenPassages.push_back(entry);
}

// Only the first entry for the object is removed.
void ErasePassage(CWorldObject* object)
{
    auto it = std::find_if(OpenPassages.begin(), OpenPassages.end(),
                           [object](const SOpenPassage& p) { return p.object == object; });
    if (it != OpenPassages.end())
        OpenPassages.erase(it);
}

} // namespace

void AddOpenPassage(CWorldObject* object, CWorldObject* opener)
{
    if (!object)
        return;
    // The opener goes into the event's node, so a forward replay lists the passage again with the
    // same opener.
    if (RecordsFor(object)) {
        auto e = Make(EVENT_PASSAGE_ADDED, object->objectLogic);
        e->node = opener;
        Append(std::move(e));
    }
    InsertPassage(object, opener);
}

void RemoveOpenPassage(CWorldObject* object)
{
    auto it = std::find_if(OpenPassages.begin(), OpenPassages.end(),
                           [object](const SOpenPassage& p) { return p.object == object; });
    // A passage that is not open records nothing.
    if (it == OpenPassages.end())
        return;
    if (RecordsFor(object)) {
        auto e = Make(EVENT_PASSAGE_REMOVED, object->objectLogic);
        // The opener is kept so that a backward replay of this removal can list the passage again
        // as it was.
        e->node = it->opener;
        Append(std::move(e));
    }
    OpenPassages.erase(it);
}

// ---------------------------------------------------------------- list

void ClearRecordingList()
{
    RecordingList.events.clear();
    // shrink_to_fit gives back the memory of a long recording; the cursor returns to 0 with the
    // list empty.
    RecordingList.events.shrink_to_fit();
    RecordingList.cursor = 0;
}

// Drops every event at or after the cursor, the ones not yet replayed, so that new recording
// continues from the current point. The cursor is clamped to 0..count first.
void TruncateRecording()
{
    auto& events = RecordingList.events;
    const size_t keep = size_t(std::clamp(RecordingList.cursor, 0, RecordingList.count()));
    while (events.size() > keep)
        events.pop_back();
}

bool HasStepEvent(CWorldObject* object)
{
    if (!object || !object->objectLogic)
        return false;
    // The events of this tick lie side by side at the cursor, behind it after a step forward and
    // ahead of it after a step back: all of them are looked at, however many share the tick.
    const int32_t clock = GameClock.gameClock;
    // A step is a task-item event of this object at exactly the current clock.
    const auto step = [object, clock](const CRecordEvent* e) {
        return e->kind == EVENT_TASK_ITEM && e->object == object->objectLogic && e->time == clock;
    };
    const int32_t cursor = std::clamp(RecordingList.cursor, 0, RecordingList.count());
    // The search goes back from the cursor while times are at or after the clock, then forward
    // while they are at or before it. With the clock at 1500 and events at 1500 on both sides of
    // the cursor, both runs reach them.
    for (int32_t i = cursor - 1; i >= 0 && RecordingList.at(i)->time >= clock; --i)
        if (step(RecordingList.at(i)))
            return true;
    for (int32_t i = cursor; i < RecordingList.count() && RecordingList.at(i)->time <= clock; ++i)
        if (step(RecordingList.at(i)))
            return true;
    return false;
}

// A linear scan over the whole recording, not only up to the cursor.
bool RecordingNamesTaskItem(const CTaskItem* item)
{
    return item &&
           std::any_of(RecordingList.events.begin(), RecordingList.events.end(),
                       [item](const auto& e) { return e->kind == EVENT_TASK_ITEM && e->item == item; });
}

// Events that named the copy keep their place but lose the pointer. With a null object, replay
// passes over them, except a tool event whose slot holds a tool.
void ForgetCarriedCopy(const CObjectNode* copy)
{
    if (!copy)
        return;
    for (const auto& e : RecordingList.events) {
        if (copy->objectLogic && e->object == copy->objectLogic)
            e->object = nullptr;
        if (e->instance == copy)
            e->instance = nullptr;
    }
}

// ---------------------------------------------------------------- replay

namespace {

CRecordEvent* EventAt(int32_t index)
{
    // Out-of-range indices, such as a previous link of -1, give null.
    return index >= 0 && index < RecordingList.count() ? RecordingList.at(index) : nullptr;
}

// The clock is set to the marker's time and the speed to 0, so the replay rests exactly on the
// marker.
void Stop(const CRecordEvent& e)
{
    GameClock.gameSpeed = 0;
    GameClock.gameClock = e.time;
}

void ReplayWalk(CObjectLogic& logic, const CRecordEvent& walk)
{
    // The recorded path starts at the event time in seconds: 12500 ms gives 12.5.
    if (PATHFINDER* path = logic.GetPathfinder())
        path->SetRecordedPath(float(walk.time) * 0.001f, walk.points.data(), int32_t(walk.points.size()));
}

void PlaceAt(CObjectLogic& logic, const float* p)
{
    if (PATHFINDER* path = logic.GetPathfinder())
        path->PlaceAt(CVector(p[0], p[1], p[2]));
}

CWorldObject* Owner(const CRecordEvent& e)
{
    return e.object ? e.object->worldNode : nullptr;
}

void RemoveItem(const CRecordEvent& e)
{
    // The instance is found by id and type and then deleted.
    DeleteObjectInstance(FindInstanceByIdAndType(e.words[0], e.words[1]));
}

// The new instance takes the old one's place in the event and in every other item event that
// names the old one, so that passing over them again finds and removes it (a fresh copy at every
// pass otherwise).
void RecreateItem(CRecordEvent& e)
{
    // Nothing is cloned when the instance still exists or the event has no template node, so
    // passing over the event twice makes no second copy.
    if (FindInstanceByIdAndType(e.words[0], e.words[1]) >= 0 || !e.node)
        return;
    const int32_t id = CloneObjectInstance(e.node, Owner(e));
    // Only an id above 0 counts as a clone made; the new instance is then looked up by that id and
    // the old type.
    const int32_t index = id > 0 ? FindInstanceByIdAndType(id, e.words[1]) : -1;
    if (index < 0)
        return;
    const int32_t old = e.words[0], type = e.words[1];
    for (int32_t i = 0; i < RecordingList.count(); ++i) {
        CRecordEvent& other = *RecordingList.at(i);
        if ((other.kind == EVENT_ITEM_ADDED || other.kind == EVENT_ITEM_REMOVED) && other.words[0] == old &&
            other.words[1] == type) {
            other.words[0] = id;
            // Every item event that named the old id now carries the new id and the new instance
            // pointer, this event included.
            other.instance = ObjectInstances[size_t(index)].object;
        }
    }
}

// An item that was in a hand when it was given away stays listed, marked.
void MarkItem(const CRecordEvent& e, uint8_t held)
{
    const int32_t index = FindInstanceByIdAndType(e.words[0], e.words[1]);
    if (index < 0)
        return;
    // The held mark changes and the carried load is worked out again.
    ObjectInstances[size_t(index)].held = held;
    UpdateCarriedLoad();
}

// Forward over an event that keeps a back-link or a path: what it started.
void ApplyChained(CObjectLogic& logic, CRecordEvent& e, int32_t index)
{
    // Going forward, each chained kind first points the matching chainIds slot at this event's
    // index, then applies what the event started.
    switch (e.kind) {
    case EVENT_ANIMATION:
        logic.chainIds[CHAIN_ANIMATION] = index;
        logic.RestoreAnimation(e.animation, e.time);
        break;
    case EVENT_WALK_START:
        logic.chainIds[CHAIN_WALK] = index;
        ReplayWalk(logic, e);
        break;
    case EVENT_WALK_STOP:
        logic.chainIds[CHAIN_WALK] = -1;
        PlaceAt(logic, e.position);
        break;
    case EVENT_JUMP:
        PlaceAt(logic, e.position);
        break;
    case EVENT_TASK_LIST:
        logic.chainIds[CHAIN_TASK_LIST] = index;
        // A task-list event with no list stands for a popped list.
        if (!e.list)
            logic.PopTaskList();
        else
            logic.RestoreTaskList(e.list, e.entry ? *e.entry : CActionEntry(), e.time);
        break;
    case EVENT_TASK_ITEM:
        logic.chainIds[CHAIN_TASK_ITEM] = index;
        logic.SetCurrentTask(e.item);
        break;
    case EVENT_CHOICES:
        logic.chainIds[CHAIN_CHOICES] = index;
        logic.SetRecordedChoices(e.choices);
        break;
    case EVENT_RAMP_START:
        logic.chainIds[CHAIN_RAMP] = index;
        logic.StartProgressRamp(e.words[0], BitsFloat(e.words[1]), e.words[2]);
        break;
    case EVENT_RAMP_END:
        logic.chainIds[CHAIN_RAMP] = -1;
        logic.StopProgressRamp();
        break;
    default:
        break;
    }
}

// Backward over the same kinds: back to what the previous event of the chain left.
void UndoChained(CObjectLogic& logic, CRecordEvent& e)
{
    // words[2] is the index of the chain's previous event; when it is -1 or out of range, p is
    // null and the chain is left empty.
    const int32_t previous = e.words[2];
    const CRecordEvent* p = EventAt(previous);
    switch (e.kind) {
    case EVENT_ANIMATION:
        logic.chainIds[CHAIN_ANIMATION] = previous;
        if (p)
            logic.RestoreAnimation(p->animation, p->time);
        break;
    case EVENT_WALK_START:
        logic.chainIds[CHAIN_WALK] = -1;
        // An undone walk start puts the character back on the first point of its path.
        if (!e.points.empty())
            PlaceAt(logic, &e.points.front().x);
        break;
    case EVENT_WALK_STOP:
        PlaceAt(logic, e.position);
        logic.chainIds[CHAIN_WALK] = previous;
        if (p)
            ReplayWalk(logic, *p);
        break;
    case EVENT_JUMP:
        // A jump keeps six floats: forward places the character at the first three, backward at
        // the last three.
        PlaceAt(logic, e.position + 3);
        break;
    case EVENT_TASK_LIST: {
        logic.chainIds[CHAIN_TASK_LIST] = previous;
        // All task lists are popped and the previous list restored. The current item is kept only
        // if the event just after this one, already undone, is a task item of this object; that
        // undo has already set the item, so keeping it avoids losing it.
        CTaskItem* keep = logic.currentItem;
        while (logic.PopTaskList()) {
        }
        if (p && p->list) {
            const CRecordEvent* atCursor = EventAt(RecordingList.cursor);
            const bool keepItem = atCursor && atCursor->kind == EVENT_TASK_ITEM && atCursor->object == &logic;
            logic.RestoreTaskList(p->list, p->entry ? *p->entry : CActionEntry(), p->time);
            logic.currentItem = keepItem ? keep : nullptr;
        }
        break;
    }
    case EVENT_TASK_ITEM:
        logic.chainIds[CHAIN_TASK_ITEM] = previous;
        logic.SetCurrentTask(p ? p->item : nullptr);
        break;
    case EVENT_CHOICES:
        logic.chainIds[CHAIN_CHOICES] = previous;
        logic.SetRecordedChoices(p ? p->choices : std::vector<int32_t>());
        break;
    case EVENT_RAMP_START:
        logic.chainIds[CHAIN_RAMP] = -1;
        logic.StopProgressRamp();
        break;
    case EVENT_RAMP_END: {
        // A ramp end keeps its start's index in words[0]; undoing it restarts the ramp with that
        // start's parameters.
        logic.chainIds[CHAIN_RAMP] = e.words[0];
        logic.StopProgressRamp();
        if (const CRecordEvent* start = EventAt(e.words[0]))
            logic.StartProgressRamp(start->words[0], BitsFloat(start->words[1]), start->words[2]);
        break;
    }
    default:
        break;
    }
}

// One event forward or backward; true when the replay stops here. Value
// events set their new value forward and their old one backward; of a pair of
// opposite kinds (added/removed, activated/deactivated) backward does the other.
bool ReplayEvent(CRecordEvent& e, int32_t index, bool forward)
{
    // The stop returns before the cursor moves, so the marker stays where the next pass in the
    // same direction meets it again.
    if (e.kind == (forward ? EVENT_END : EVENT_START)) {
        Stop(e);
        return true;
    }
    // Item events are handled before the object lookup because they need no object: forward adds
    // and backward removes, and the reverse for a plain removal.
    if (e.kind == EVENT_ITEM_ADDED) {
        if (forward)
            RecreateItem(e);
        else
            RemoveItem(e);
        return false;
    }
    if (e.kind == EVENT_ITEM_REMOVED) {
        // An item that was held when given away is only marked: 1 going forward, 0 going back.
        if (e.words[2])
            MarkItem(e, forward ? 1 : 0);
        else if (forward)
            RemoveItem(e);
        else
            RecreateItem(e);
        return false;
    }
    CObjectLogic* logic = e.object;
    // A worn tool is the one in the gang slot it was worn in, as long as the slot holds one.
    if (e.kind == EVENT_TOOL_VALUE && e.words[2] != -1)
        if (CObjectNode* tool = ActionCode::SlotItem(e.words[2]); tool && tool->objectLogic)
            logic = tool->objectLogic;
    if (!logic)
        return false;
    // The new value forward, the old one backward.
    const int32_t value = forward ? e.words[0] : e.words[1];
    CWorldObject* node = logic->worldNode;
    switch (e.kind) {
    case EVENT_FLOAT:
        // An old angle that was never set is not restored.
        if (node && (forward || BitsFloat(value) != kUnsetAngle))
            node->angle = BitsFloat(value);
        break;
    case EVENT_DISPLAY_FLAGS:
        if (node)
            node->flags = uint8_t((node->flags & ~0x0A) | (value & 0x0A));
        break;
    case EVENT_PASSAGE_ADDED:
    case EVENT_PASSAGE_REMOVED:
        if ((e.kind == EVENT_PASSAGE_ADDED) == forward)
            InsertPassage(node, e.node);
        else
            ErasePassage(node);
        break;
    case EVENT_OPEN:
    case EVENT_LOCKED:
    case EVENT_BROKEN:
    case EVENT_ACTIVE:
    case EVENT_ALARM:
        // The state index is the kind minus EVENT_OPEN.
        logic->SetState(e.kind - EVENT_OPEN, value != 0);
        break;
    case EVENT_STATE_BYTE:
        logic->SetStateByte(uint8_t(value));
        break;
    case EVENT_CHARACTER_FLAG:
        logic->SetCharacterFlag(uint8_t(value));
        break;
    case EVENT_ACTIVATE:
    case EVENT_DEACTIVATE:
        if ((e.kind == EVENT_ACTIVATE) == forward)
            logic->Activate();
        else
            logic->Deactivate();
        break;
    case EVENT_TOOL_VALUE:
        logic->SetKindValue(BitsFloat(value));
        break;
    case EVENT_FLAGS:
        logic->SetFlagWord(uint32_t(value));
        break;
    default:
        if (forward)
            ApplyChained(*logic, e, index);
        else
            UndoChained(*logic, e);
        break;
    }
    return false;
}

} // namespace

// Returns true only when a marker stopped the replay. At speed 0 the cursor does not move, nothing
// is updated, and the result is false.
bool ReplayEvents(bool beforeTheClock)
{
    CRecordingList& list = RecordingList;
    const int32_t speed = GameClock.gameSpeed;
    if (speed < 0) {
        // Going back, events are undone from cursor-1 down while their time is at or after the
        // clock; an event earlier than the clock ends the walk.
        while (list.cursor > 0 && list.cursor <= list.count()) {
            CRecordEvent& e = *list.at(list.cursor - 1);
            if (e.time < GameClock.gameClock)
                break;
            if (ReplayEvent(e, list.cursor - 1, false))
                return true;
            --list.cursor;
        }
        // A leading start marker is put back behind the cursor.
        if (list.cursor == 0 && list.count() > 0 && list.at(0)->kind == EVENT_START)
            list.cursor = 1;
    } else if (speed > 0) {
        while (list.cursor < list.count()) {
            CRecordEvent& e = *list.at(list.cursor);
            // Going forward, events at or before the clock are applied. With beforeTheClock,
            // events at exactly the clock stay ahead: at clock 2000, an event at 2000 is not
            // applied.
            if (e.time > GameClock.gameClock || (beforeTheClock && e.time == GameClock.gameClock))
                break;
            if (ReplayEvent(e, list.cursor, true))
                return true;
            ++list.cursor;
        }
        // A trailing end marker is left ahead of the cursor, so the next forward pass meets it and
        // stops.
        if (list.count() > 0 && list.cursor == list.count() && list.at(list.count() - 1)->kind == EVENT_END)
            list.cursor = list.count() - 1;
    }
    // After the cursor has moved either way, the ramps of active objects and the recorded paths of
    // characters catch up with the clock. The loop runs over a copy of ActiveObjectList, so
    // changes to the list during the updates do not disturb it.
    if (speed != 0) {
        for (CWorldObject* o : std::vector<CWorldObject*>(ActiveObjectList))
            if (o->objectLogic)
                o->objectLogic->UpdateProgressRamp();
        for (CWorldObject* c : ActiveCharacters)
            if (c->objectLogic)
                if (PATHFINDER* path = c->objectLogic->GetPathfinder())
                    path->FollowRecordedPath();
    }
    return false;
}
