/*
 * Reads, writes, copies and edits task lists: each list holds task items in run order plus
 * dependencies, and each dependency owns a child task list and links to tasks of its parent list
 * by position. A list's chunk holds "TASK" records first, then "DPND" records, then an "END "
 * marker; a dependency's links are stored as indices into the tasks already read. Object, item and
 * action references are read as table numbers and left pending, so ResolveReferences must run once
 * the world's tables exist. Until then, Write sends the pending numbers back unchanged.
 * CopyDefinition-style copies go through Copy, which rebuilds the links against the new list's own
 * tasks.
 */
#include "GAMES/Rulo2/behaviour/CTaskList.h"

#include <algorithm>
#include <cstdio>

#include "GAMES/Rulo2/behaviour/ObjectReferences.h"
#include "GAMES/Rulo2/behaviour/TaskTypeTable.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/ChunkFile.h"
#include "LIBS/System/LogPrintf.h"

namespace {

// Copies only the value fields chosen by from's type id, so to must already have that type;
// CTaskItem::Copy ensures this by creating each parameter with the source's type id. Stored
// numbers and the pending mark go along, so an unresolved reference stays unresolved in the copy.
// Unknown types copy nothing.
void CopyParameterValue(CTaskParam& to, const CTaskParam& from)
{
    switch (from.typeId) {
    case PARAM_WALKAREA:
    case PARAM_OBJECT: {
        auto& t = static_cast<CObjectRefParam&>(to);
        const auto& f = static_cast<const CObjectRefParam&>(from);
        t.object = f.object;
        t.stored = f.stored;
        t.pending = f.pending;
        break;
    }
    case PARAM_INVITEM: {
        auto& t = static_cast<CInvItemParam&>(to);
        const auto& f = static_cast<const CInvItemParam&>(from);
        t.item = f.item;
        t.stored = f.stored;
        t.pending = f.pending;
        break;
    }
    case PARAM_RECORDEDOBJECT:
        static_cast<CRecordedObjectParam&>(to).object = static_cast<const CRecordedObjectParam&>(from).object;
        break;
    case PARAM_RADIUS:
        static_cast<CRadiusParam&>(to).value = static_cast<const CRadiusParam&>(from).value;
        break;
    case PARAM_FLAG:
    case PARAM_NUMBER:
    case PARAM_TIME:
        static_cast<CIntParam&>(to).value = static_cast<const CIntParam&>(from).value;
        break;
    case PARAM_POSITION: {
        auto& t = static_cast<CPositionParam&>(to);
        const auto& f = static_cast<const CPositionParam&>(from);
        t.x = f.x;
        t.y = f.y;
        t.z = f.z;
        break;
    }
    case PARAM_ACTIONNAME:
    case PARAM_SOUNDID:
    case PARAM_TEXTID:
        static_cast<CTextParam&>(to).text = static_cast<const CTextParam&>(from).text;
        break;
    case PARAM_ACTIONCODE: {
        auto& t = static_cast<CActionCodeParam&>(to);
        const auto& f = static_cast<const CActionCodeParam&>(from);
        t.action = f.action;
        t.stored = f.stored;
        t.pending = f.pending;
        break;
    }
    case PARAM_RECORDEDACTION:
        static_cast<CActionParam&>(to).action = static_cast<const CActionParam&>(from).action;
        break;
    case PARAM_CAMERA: {
        // The third vector belongs to the camera tasks and is not copied.
        auto& t = static_cast<CCameraParam&>(to);
        const auto& f = static_cast<const CCameraParam&>(from);
        std::copy(f.position, f.position + 3, t.position);
        std::copy(f.target, f.target + 3, t.target);
        break;
    }
    default:
        break;
    }
}

// An action's stored numbers (and a slot code) become pointers.
void ResolveAction(CActionEntry& action, SStoredAction& stored, bool& pending)
{
    // A slot code is used once: the item comes from the slot and the code is cleared. When still
    // pending, only the target comes from the table, and pending is cleared so the table item
    // lookup below cannot replace the slot's item.
    if (action.slotCode != -1) {
        action.item = ActionCode::SlotItem(action.slotCode);
        action.slotCode = -1;
        if (pending) {
            action.target = ObjectFromTableIndex(stored.target);
            pending = false;
        }
    }
    // Nothing pending: target and item are already pointers.
    if (!pending)
        return;
    action.target = ObjectFromTableIndex(stored.target);
    action.item = ItemFromTableIndex(stored.item);
    pending = false;
}

// A resolved action is written by ActionCode; a pending one writes its raw "ACOD" numbers, so
// saving before ResolveReferences loses nothing.
bool WriteAction(CChunkWriter& w, const CActionEntry& action, const SStoredAction& stored, bool pending)
{
    if (!pending)
        return ActionCode::Write(action, w);
    // Not resolved yet: the numbers go back as they came.
    return w.BeginChunk(ChunkId("ACOD"), 0) && w.WriteI32(stored.action) && w.WriteI32(stored.target) &&
           w.WriteI32(stored.item) && w.EndChunk();
}

// Reverses the order of the hex digits, e.g. 0x123 becomes 0x321. A zero low digit would be
// dropped, but path digits run from 1 to 15, so none is lost.
uint32_t ReverseDigits(uint32_t code)
{
    uint32_t reversed = 0;
    for (; code; code >>= 4)
        reversed = (reversed << 4) | (code & 0xF);
    return reversed;
}

// Eight hex digits fill the 32-bit path code, which sets the deepest nesting a path can name.
constexpr int32_t kMaxPathDigits = 8;

// Sub-task lists nest through their dependencies; the reader recurses, so a file that nests them
// without end must be refused before the stack runs out. No list a designer makes nests this deep.
constexpr int kMaxTaskListNesting = 128;
// Per thread, so readers on separate threads count their own nesting.
thread_local int TaskListReadDepth = 0;

// Depth-first search that appends one digit per level, the dependency's index plus one, so at most
// 15 dependencies per list and 8 levels are searched. On a hit the digits are reversed so the
// top-level digit ends lowest. Example: target is the child of dependency 1 under dependency 0: c
// becomes 0x1, then 0x12, and the hit reverses it to 0x21. Deeper levels pass the finished code up
// unchanged.
bool FindPath(const CTaskList& list, uint32_t& code, const CTaskList* target, int32_t depth)
{
    if (depth < kMaxPathDigits) {
        const size_t count = std::min<size_t>(list.dependencies.size(), 15);
        for (size_t i = 0; i < count; ++i) {
            uint32_t c = (code << 4) | uint32_t(i + 1);
            const CTaskList* child = list.dependencies[i]->childList.get();
            if (child == target) {
                code = ReverseDigits(c);
                return true;
            }
            if (child && FindPath(*child, c, target, depth + 1)) {
                code = c;
                return true;
            }
        }
    }
    code >>= 4;
    return false;
}

} // namespace

// ---------------------------------------------------------------- CTaskItem

CTaskItem::~CTaskItem()
{
    DeleteParameters();
}

// Parameters whose type cannot be created are skipped, so the copy may hold fewer parameters than
// the source.
void CTaskItem::Copy(const CTaskItem& from)
{
    critical = from.critical;
    isDefault = from.isDefault;
    startTime = from.startTime;
    taskType = from.taskType;
    DeleteParameters();
    for (const auto& p : from.parameters) {
        if (!AddParameter(p->typeId))
            continue;
        CopyParameterValue(*parameters.back(), *p);
    }
}

// False when CreateTaskParam gives nothing for the type id; nothing is added then.
bool CTaskItem::AddParameter(int32_t typeId)
{
    std::unique_ptr<CTaskParam> p = CreateTaskParam(typeId);
    if (!p)
        return false;
    parameters.push_back(std::move(p));
    return true;
}

void CTaskItem::DeleteParameters()
{
    while (!parameters.empty())
        parameters.pop_back();
}

// Brings the parameters in line with the task type's row. Example: the row lists three types and
// the item holds two matching ones, so the third is added and the result is true. With four, the
// fourth is dropped. Any type mismatch in the shared prefix discards every value, rebuilds the
// full list from the row and returns false. New position parameters take positionSource's position
// when one is given.
bool CTaskItem::SyncParameters(const CWorldObject* positionSource)
{
    const STaskTypeRow* row = TaskTypeRow(taskType);
    if (!row)
        return true; // no row to compare with: the parameters stay as stored
    const size_t rowCount = row->paramCount;
    auto add = [&](size_t i) {
        AddParameter(row->params[i].type);
        if (row->params[i].type == PARAM_POSITION && positionSource && !parameters.empty()) {
            auto& p = static_cast<CPositionParam&>(*parameters.back());
            p.x = positionSource->position.x;
            p.y = positionSource->position.y;
            p.z = positionSource->position.z;
        }
    };
    const size_t common = std::min(rowCount, parameters.size());
    for (size_t i = 0; i < common; ++i) {
        if (parameters[i]->typeId != row->params[i].type) {
            DeleteParameters();
            for (size_t j = 0; j < rowCount; ++j)
                add(j);
            return false;
        }
    }
    for (size_t i = parameters.size(); i < rowCount; ++i)
        add(i);
    // Parameters beyond the row's count are dropped from the end.
    while (parameters.size() > rowCount)
        parameters.pop_back();
    return true;
}

// Written as version 0: start time, type, default and critical marks, count, then each parameter
// with this item set as the reference task for the parameter writers.
bool CTaskItem::Write(CChunkWriter& w) const
{
    if (!w.BeginChunk(ChunkId("TASK"), 0) || !w.WriteI32(startTime) || !w.WriteI32(taskType) ||
        !w.WriteBool(isDefault) || !w.WriteBool(critical) || !w.WriteU32(uint32_t(parameters.size())))
        return false;
    SetReferenceTask(this);
    for (const auto& p : parameters)
        if (!p->Write(w))
            return false;
    return w.EndChunk();
}

// Mirrors Write and ignores the version word. A truncated header, an unknown parameter type or a
// parameter that overruns the record fails the read. The parameters are then synced to the task
// type's row.
bool CTaskItem::Read(CChunkReader& body)
{
    body.ReadU32(); // version
    startTime = body.ReadI32();
    taskType = body.ReadI32();
    isDefault = body.ReadBool();
    critical = body.ReadBool();
    const uint32_t count = body.ReadU32();
    if (!body.Ok()) {
        LogPrintf("Task record ends early at offset %zu", body.FileOffset());
        return false;
    }
    DeleteParameters();
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = body.FileOffset();
        const int32_t typeId = body.ReadI32();
        if (!body.Ok()) {
            LogPrintf("Task record ends early at offset %zu", at);
            return false;
        }
        if (!AddParameter(typeId)) {
            LogPrintf("Unknown parameter type %d in task record at offset %zu", typeId, at);
            return false;
        }
        if (!LoadTaskParam(*parameters.back(), body)) {
            LogPrintf("Parameter of type %d runs past its task record at offset %zu", typeId, at);
            return false;
        }
    }
    // A mismatch rebuilds the parameters from the row and loses their values, but the item still
    // counts as read.
    if (!SyncParameters(nullptr))
        LogPrintf("WARNING: Parameters updated");
    return true;
}

// ---------------------------------------------------------------- CTaskList

CTaskList::~CTaskList()
{
    // Dependencies go first: their linkedTasks point at tasks of this list.
    while (!dependencies.empty())
        dependencies.pop_back();
    while (!tasks.empty())
        tasks.pop_back();
}

// Placed after every task whose start time is less than or equal to its own, so equal times keep
// insertion order. Example: times 0, 100, 100, 200 take a new 100 just before the 200.
void CTaskList::AddTask(std::unique_ptr<CTaskItem> item)
{
    if (!item)
        return;
    auto later = std::find_if(tasks.begin(), tasks.end(),
                              [&](const auto& t) { return t->startTime > item->startTime; });
    tasks.insert(later, std::move(item));
}

// A null or absent after puts the item at the front.
void CTaskList::InsertTaskAfter(std::unique_ptr<CTaskItem> item, const CTaskItem* after)
{
    if (!item)
        return;
    const int32_t i = IndexOf(after);
    tasks.insert(i < 0 ? tasks.begin() : tasks.begin() + i + 1, std::move(item));
}

// Every dependency's link to the item is removed first, even when the item is not in this list.
// Returns ownership of the item, or null when it is absent.
std::unique_ptr<CTaskItem> CTaskList::RemoveTask(const CTaskItem* item)
{
    for (auto& d : dependencies)
        std::erase(d->linkedTasks, item);
    const int32_t i = IndexOf(item);
    if (i < 0)
        return nullptr;
    std::unique_ptr<CTaskItem> taken = std::move(tasks[size_t(i)]);
    tasks.erase(tasks.begin() + i);
    return taken;
}

// Goes through RemoveTask so the dependencies' links are cleared along with the tasks.
void CTaskList::DeleteAllTasks()
{
    while (!tasks.empty())
        RemoveTask(tasks.back().get());
}

void CTaskList::AddDependency(std::unique_ptr<CDependency> dependency)
{
    if (dependency)
        dependencies.push_back(std::move(dependency));
}

CTaskItem* CTaskList::FirstTask() const
{
    return tasks.empty() ? nullptr : tasks.front().get();
}

// Null for the first task and for an item not in the list.
CTaskItem* CTaskList::PreviousTask(const CTaskItem* item) const
{
    const int32_t i = IndexOf(item);
    return i > 0 ? tasks[size_t(i - 1)].get() : nullptr;
}

CTaskItem* CTaskList::FindTaskByTreeItem(uint32_t treeItem) const
{
    for (const auto& t : tasks)
        if (t->treeItem == treeItem)
            return t.get();
    return nullptr;
}

CDependency* CTaskList::FindDependencyByTreeItem(uint32_t treeItem) const
{
    for (const auto& d : dependencies)
        if (d->treeItem == treeItem)
            return d.get();
    return nullptr;
}

int32_t CTaskList::IndexOf(const CTaskItem* item) const
{
    if (!item)
        return -1;
    for (size_t i = 0; i < tasks.size(); ++i)
        if (tasks[i].get() == item)
            return int32_t(i);
    return -1;
}

// Finds the code of the path from this list to target through the dependencies' child lists; see
// FindPath for the digit layout.
bool CTaskList::FindPathCode(uint32_t& code, const CTaskList* target) const
{
    return FindPath(*this, code, target, 0);
}

// Copying a list onto itself does nothing. Tasks are copied first so that each source link can be
// mapped by index to the new list's task at the same position.
void CTaskList::Copy(const CTaskList& from)
{
    if (&from == this)
        return;
    DeleteAllTasks();
    for (const auto& t : from.tasks) {
        auto item = std::make_unique<CTaskItem>();
        item->Copy(*t);
        // In the source's order, not by time: the designer's order of untimed tasks behind
        // timed ones is kept, and the links copied below by index find their own tasks.
        tasks.push_back(std::move(item));
    }
    while (!dependencies.empty())
        dependencies.pop_back();
    for (const auto& d : from.dependencies) {
        auto copy = std::make_unique<CDependency>();
        copy->Copy(*d);
        for (const CTaskItem* linked : d->linkedTasks) {
            const int32_t i = from.IndexOf(linked);
            // A link to a task outside the source list has no counterpart and is dropped.
            if (i < 0 || size_t(i) >= tasks.size())
                continue;
            CTaskItem* mine = tasks[size_t(i)].get();
            if (std::find(copy->linkedTasks.begin(), copy->linkedTasks.end(), mine) ==
                copy->linkedTasks.end())
                copy->linkedTasks.push_back(mine);
        }
        dependencies.push_back(std::move(copy));
    }
}

// Looks up only parameters still pending, reports every number that finds nothing and keeps going,
// so one bad reference does not stop the rest from resolving. Number 0 names nothing on purpose
// and is not reported. Dependencies' actions and child lists resolve recursively.
bool CTaskList::ResolveReferences()
{
    // A number that names nothing becomes no reference: the next save drops it, so the load notes it.
    bool ok = true;
    auto lost = [&ok](size_t task, const char* what, int32_t number) {
        NoteLoadLoss("Task %zu of a task list names %s %d, which the world lacks", task, what, number);
        ok = false;
    };
    for (size_t i = 0; i < tasks.size(); ++i) {
        for (auto& p : tasks[i]->parameters) {
            switch (p->typeId) {
            case PARAM_WALKAREA:
            case PARAM_OBJECT: {
                auto& r = static_cast<CObjectRefParam&>(*p);
                if (!r.pending)
                    break;
                const int32_t number = r.stored;
                r.Set(ObjectFromTableIndex(number));
                if (!r.object && number != 0)
                    lost(i, "object", number);
                break;
            }
            case PARAM_INVITEM: {
                auto& r = static_cast<CInvItemParam&>(*p);
                if (!r.pending)
                    break;
                const int32_t number = r.stored;
                r.Set(ItemFromTableIndex(number));
                if (!r.item && number != 0)
                    lost(i, "item", number);
                break;
            }
            case PARAM_ACTIONCODE: {
                auto& r = static_cast<CActionCodeParam&>(*p);
                const bool wasPending = r.pending;
                // A slot code names the item through the gang's slots, not the item table.
                const bool bySlot = r.action.slotCode != -1;
                const SStoredAction stored = r.stored;
                ResolveAction(r.action, r.stored, r.pending);
                // wasPending is taken beforehand because ResolveAction clears the pending mark.
                if (wasPending && !r.action.target && stored.target != 0)
                    lost(i, "object", stored.target);
                // With a slot code the item comes from the slots, so the item table number is not
                // checked.
                if (wasPending && !bySlot && !r.action.item && stored.item != 0)
                    lost(i, "item", stored.item);
                break;
            }
            default:
                break;
            }
        }
    }
    for (auto& d : dependencies)
        ok = d->ResolveReferences() && ok;
    return ok;
}

// Tasks are written before dependencies because Read turns the dependencies' link indices into
// tasks already read.
bool CTaskList::Write(CChunkWriter& w) const
{
    if (!w.BeginChunk(ChunkId("TALI"), 0))
        return false;
    for (const auto& t : tasks)
        if (!t->Write(w))
            return false;
    for (const auto& d : dependencies)
        if (!d->Write(w, *this))
            return false;
    return w.WriteMarker(ChunkId("END ")) && w.EndChunk();
}

bool CTaskList::Read(CChunkReader& body)
{
    // Counts this call's nesting level and undoes it on every return, including the early
    // failures.
    struct SDepth
    {
        SDepth() { ++TaskListReadDepth; }
        ~SDepth() { --TaskListReadDepth; }
    } depth;
    if (TaskListReadDepth > kMaxTaskListNesting) {
        LogPrintf("Task list at offset %zu: sub-task lists nested deeper than %d", body.FileOffset(),
                  kMaxTaskListNesting);
        return false;
    }
    body.ReadU32(); // version
    if (!body.Ok()) {
        LogPrintf("Task list ends early at offset %zu", body.FileOffset());
        return false;
    }
    // Records inside a list are bounded by the list's body, whatever its size.
    for (;;) {
        SChunkHeader header;
        CChunkReader record;
        // The list's own size bounds each record, so a record cannot reach past the list.
        const EChunkResult r = body.NextChunk(header, record, body.Size());
        if (r == CHUNK_NO_MORE)
            return true; // a list without its end record ends with its chunk
        if (r != CHUNK_OK) {
            LogPrintf("Task list: %s at offset %zu", ChunkResultText(r), body.FileOffset());
            return false;
        }
        // The end record ends the list's chunk: an "END " with a body, or with more of the list
        // after it, is a record whose id was damaged.
        if (header.id == ChunkId("END ") && header.length == 0 && body.AtEnd())
            return true;
        if (header.id == ChunkId("TASK")) {
            auto item = std::make_unique<CTaskItem>();
            // A task takes its whole record: more is a record of another kind under a damaged id.
            if (!item->Read(record) || record.Remaining() >= 4) {
                LogPrintf("Bad chunk 'TASK' at offset %zu", header.offset);
                return false;
            }
            // In the order written, which is the list's: sorting by time here would move an
            // untimed task the designer put behind a timed one, and the dependencies' links,
            // stored as indices into this order, would name other tasks.
            tasks.push_back(std::move(item));
        } else if (header.id == ChunkId("DPND")) {
            auto dependency = std::make_unique<CDependency>();
            if (!dependency->Read(record, *this) || record.Remaining() >= 4) {
                LogPrintf("Bad chunk 'DPND' at offset %zu", header.offset);
                return false;
            }
            dependencies.push_back(std::move(dependency));
        } else {
            // A list holds nothing else: passed over, a damaged id would lose a task unseen.
            LogPrintf("Task list: unknown chunk '%s' at offset %zu", ChunkIdText(header.id).c_str(),
                      header.offset);
            return false;
        }
    }
}

// ---------------------------------------------------------------- CDependency

CDependency::CDependency() : childList(std::make_unique<CTaskList>())
{
    // Every dependency owns a child list from construction on, which Copy, Write and
    // ResolveReferences rely on.
    action.init(0, nullptr, nullptr);
}

CDependency::~CDependency() = default;

// The child list is copied in full. Links are cleared because they would point at the source's
// tasks; CTaskList::Copy rebuilds them by index.
void CDependency::Copy(const CDependency& from)
{
    action = from.action;
    storedAction = from.storedAction;
    actionPending = from.actionPending;
    flagMask = from.flagMask;
    flagValues = from.flagValues;
    story = from.story;
    suppressAction = from.suppressAction;
    useAction = from.useAction;
    useFlags = from.useFlags;
    useTimer = from.useTimer;
    useStates = from.useStates;
    planned = from.planned;
    timer = from.timer;
    tolerance = from.tolerance;
    reoccurring = from.reoccurring;
    stateConditions.insert(stateConditions.end(), from.stateConditions.begin(), from.stateConditions.end());
    childList = std::make_unique<CTaskList>();
    childList->Copy(*from.childList);
    linkedTasks.clear();
}

// The latest condition for the state wins: 1 when it must be set, 0 when it must be cleared, 2
// when the state is not tested.
int32_t CDependency::GetStateCondition(int32_t state) const
{
    for (auto it = stateConditions.rbegin(); it != stateConditions.rend(); ++it)
        if (it->state == state)
            return it->required ? 1 : 0;
    return 2;
}

void CDependency::AddStateCondition(int32_t state, bool required)
{
    stateConditions.push_back({state, uint8_t(required ? 1 : 0)});
}

// The first mode that applies names the dependency: action, then timer, then states, then planned.
// The timer is in milliseconds; for example, 3723400 prints as "Timer 01:02.03,4".
std::string CDependency::Describe() const
{
    char text[128];
    if (useAction)
        return ActionCode::Describe(action);
    if (useTimer) {
        std::snprintf(text, sizeof text, "Timer %02d:%02d.%02d,%1d", timer / 3600000, (timer / 60000) % 60,
                      (timer / 1000) % 60, (timer / 100) % 10);
        return text;
    }
    if (useStates) {
        static const char* const kWords[] = {"Open ", "Locked ", "Broken ", "Active ", "Alarm "};
        std::string out = "States: ";
        for (size_t i = 0; i < stateConditions.size(); ++i) {
            const SStateCondition& c = stateConditions[i];
            if (i)
                out += " + ";
            // A state outside 0 to 4 gets no word, only its Set or Cleared.
            if (c.state >= 0 && c.state < 5)
                out += kWords[c.state];
            out += c.required ? "Set" : "Cleared";
        }
        return out;
    }
    if (planned)
        return "Planned Task-List";
    return "Undefined";
}

// Resolves its own action, then its child list's references recursively.
bool CDependency::ResolveReferences()
{
    ResolveAction(action, storedAction, actionPending);
    return childList->ResolveReferences();
}

// Layout: action code, flag mask and values, story, suppress mark, child list, link count and the
// linked tasks' indices in the parent (-1 for one not found there), then the mode marks, timer,
// tolerance, repeat mark and state conditions. No reference task is set for the dependency's data.
bool CDependency::Write(CChunkWriter& w, const CTaskList& parent) const
{
    SetReferenceTask(nullptr);
    if (!w.BeginChunk(ChunkId("DPND"), kDependencyVersion) ||
        !WriteAction(w, action, storedAction, actionPending) || !w.WriteU32(flagMask) ||
        !w.WriteU32(flagValues) || !w.WriteI32(story) || !w.WriteBool(suppressAction) ||
        !childList->Write(w) || !w.WriteU32(uint32_t(linkedTasks.size())))
        return false;
    for (const CTaskItem* t : linkedTasks)
        if (!w.WriteI32(parent.IndexOf(t)))
            return false;
    if (!w.WriteBool(useAction) || !w.WriteBool(useTimer) || !w.WriteBool(useStates) ||
        !w.WriteBool(useFlags) || !w.WriteBool(planned) || !w.WriteI32(timer) || !w.WriteI32(tolerance) ||
        !w.WriteBool(reoccurring) || !w.WriteU32(uint32_t(stateConditions.size())))
        return false;
    for (const SStateCondition& c : stateConditions)
        if (!w.WriteI32(c.state) || !w.WriteBool(c.required))
            return false;
    return w.EndChunk();
}

// Mirrors Write. The version gates the later fields: 1 adds the mode marks, timer, tolerance and
// state conditions, 2 the planned mark and 3 the repeat mark; older records keep the defaults.
// Only the action number is set here; target and item stay pending until ResolveReferences. Link
// indices need the parent's tasks read first.
bool CDependency::Read(CChunkReader& body, CTaskList& parent)
{
    const uint32_t version = body.ReadU32();
    SChunkHeader header;
    CChunkReader record;
    if (body.NextChunk(header, record, body.Size()) != CHUNK_OK || header.id != ChunkId("ACOD")) {
        LogPrintf("Dependency without its action code at offset %zu", body.FileOffset());
        return false;
    }
    SStoredAction stored;
    if (!ActionCode::ReadBody(record, stored)) {
        LogPrintf("Bad chunk 'ACOD' at offset %zu", header.offset);
        return false;
    }
    action = CActionEntry();
    action.action = stored.action;
    storedAction = stored;
    actionPending = true;
    flagMask = body.ReadU32();
    flagValues = body.ReadU32();
    story = body.ReadI32();
    suppressAction = body.ReadBool();
    if (!body.Ok() || body.NextChunk(header, record, body.Size()) != CHUNK_OK ||
        header.id != ChunkId("TALI")) {
        LogPrintf("Dependency without its task list at offset %zu", body.FileOffset());
        return false;
    }
    childList = std::make_unique<CTaskList>();
    if (!childList->Read(record))
        return false;
    const uint32_t linked = body.ReadU32();
    // A truncated link list stops here; the Ok check at the end fails the read.
    for (uint32_t i = 0; i < linked && body.Ok(); ++i) {
        const size_t at = body.FileOffset();
        const int32_t index = body.ReadI32();
        if (!body.Ok())
            break;
        // The writer stores -1 for a task it could not find; such entries name nothing.
        if (index == -1)
            continue;
        if (index < 0 || size_t(index) >= parent.tasks.size()) {
            NoteLoadLoss("linked task %d of %zu at offset %zu names no task of its list", index,
                         parent.tasks.size(), at);
            continue;
        }
        CTaskItem* task = parent.tasks[size_t(index)].get();
        if (std::find(linkedTasks.begin(), linkedTasks.end(), task) == linkedTasks.end())
            linkedTasks.push_back(task);
    }
    // A version-0 record ends after its links; the mode fields keep their defaults.
    if (version >= 1) {
        useAction = body.ReadBool();
        useTimer = body.ReadBool();
        useStates = body.ReadBool();
        useFlags = body.ReadBool();
        if (version >= 2)
            planned = body.ReadBool();
        timer = body.ReadI32();
        tolerance = body.ReadI32();
        if (version >= 3)
            reoccurring = body.ReadBool();
        const uint32_t count = body.ReadU32();
        for (uint32_t i = 0; i < count && body.Ok(); ++i) {
            const int32_t state = body.ReadI32();
            const bool required = body.ReadBool();
            if (body.Ok())
                AddStateCondition(state, required);
        }
    }
    if (!body.Ok()) {
        LogPrintf("Dependency record ends early at offset %zu", body.FileOffset());
        return false;
    }
    return true;
}
