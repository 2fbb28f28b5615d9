/*
 * Runs each world object's behaviour. A logic finds its kind data, conditions and task list either
 * in its own parts or in its definition's logic (Template). It then works through a stack of task
 * lists: the main list, plus sub-lists that dependencies start on a request, a change of state or
 * a timer. Tick runs each frame: it offers the front of the request queue, checks the state
 * dependencies, fires a due timer, and then updates the current task or moves on to the next item.
 * Save and ReadRunState store that stack level by level so a loaded game goes on in mid-list, and
 * ReadDefinition parses a definition's "INFO" chunk.
 */
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "GAMES/Rulo2/app/GameClock.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/behaviour/ActionCode.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CTaskParam.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/behaviour/ObjectIds.h"
#include "GAMES/Rulo2/behaviour/ObjectReferences.h"
#include "GAMES/Rulo2/behaviour/RecordEvents.h"
#include "GAMES/Rulo2/behaviour/TaskCounts.h"
#include "GAMES/Rulo2/behaviour/TaskTypeTable.h"
#include "GAMES/Rulo2/behaviour/WatchLists.h"
#include "GAMES/Rulo2/interface/HudState.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/ChunkFile.h"
#include "GAMES/Rulo2/world/GamePasses.h"
#include "GAMES/Rulo2/world/ObjectInstances.h"
#include "GAMES/Rulo2/world/SaveChunks.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldTreeWalk.h"
#include "LIBS/System/LogPrintf.h"
#include "platform/crt/Crt.h"

// CountWorldObjects sets this to one more than the highest recorder id in the world.
int32_t NextRecorderId = 1;
std::vector<CActionEntry> RequestQueue;
uint32_t RequestsQueued = 0;
uint8_t RequestPending = 0;

// Raising RequestPending makes the next Tick of every logic look at the front of the queue;
// RequestsQueued is only ever counted up.
void PushRequest(const CActionEntry& request)
{
    RequestQueue.push_back(request);
    ++RequestsQueued;
    RequestPending = 1;
}

// One shared do-nothing item that fills waits between items. It belongs to no list, so a saved
// level holds no index for it, and ReadRunState maps an index of -1 back to it.
CTaskItem* HoldTaskItem()
{
    static CTaskItem hold(-1, TASK_DO_NOTHING);
    return &hold;
}

namespace {

int32_t LogicClock()
{
    return GameClock.gameClock;
}

bool HasOpenLockedBroken(int32_t kind)
{
    return kind == KIND_FIXED || kind == KIND_DOOR || kind == KIND_WINDOW;
}

// Sets hasTimedDependencies, which lets ScheduleTimedDependency return at once for a list that has
// no timers.
bool DependenciesHaveTimer(const CTaskList* list)
{
    if (!list)
        return false;
    for (auto it = list->dependencies.rbegin(); it != list->dependencies.rend(); ++it)
        if ((*it)->useTimer)
            return true;
    return false;
}

} // namespace

CObjectLogic::CObjectLogic()
{
    // -1 means no recorded chain yet; each Record* call takes the chain's previous id and returns
    // the next one.
    std::fill(std::begin(chainIds), std::end(chainIds), -1);
    holdItem = HoldTaskItem();
}

CObjectLogic::~CObjectLogic()
{
    // An editor dialog may edit one of the task lists that go with the logic.
    if (ForgetHooks.taskLists)
        ForgetHooks.taskLists(this, true);
    task.reset();
    // A video sensor's view cone outlives its task, but never its object.
    RemoveIdEntry(ViewConeList, this);
    // The game step ticks the active list: a logic that goes leaves it.
    if (active && worldNode)
        std::erase(ActiveObjectList, worldNode);
}

// ------------------------------------------------------------------ accessors

CObjectLogic* CObjectLogic::Template() const
{
    // The definition's logic is never returned as the template of itself, so the fallbacks that
    // follow cannot loop back to this logic.
    CObjectNode* definition = objectNode;
    if (!definition && worldNode)
        definition = worldNode->Definition();
    CObjectLogic* logic = definition ? definition->objectLogic : nullptr;
    return logic == this ? nullptr : logic;
}

// Order of lookup: the runtime pointer set by Init, then this logic's own data, then the
// template's own data.
const CKindData* CObjectLogic::EffectiveKindData() const
{
    if (kindData)
        return kindData;
    if (ownKindData)
        return ownKindData.get();
    const CObjectLogic* t = Template();
    return t ? t->ownKindData.get() : nullptr;
}

int32_t CObjectLogic::Kind() const
{
    const CKindData* data = EffectiveKindData();
    return data ? data->kind : -1;
}

// The runtime copy comes first, then this logic's initial conditions, then the template's. Kind()
// gives -1 when none of them exists.
const CKindState* CObjectLogic::EffectiveConditions() const
{
    if (conditions)
        return conditions.get();
    if (ownConditions)
        return ownConditions.get();
    const CObjectLogic* t = Template();
    return t ? t->ownConditions.get() : nullptr;
}

// Only kind-4 conditions have a strength; any other kind, or none, gives 0.
float CObjectLogic::CarryingCapacity() const
{
    const auto* state = dynamic_cast<const CCharacterAState*>(EffectiveConditions());
    return state ? state->strength : 0.0f;
}

float CObjectLogic::CrimeRecords() const
{
    const auto* state = dynamic_cast<const CCharacterAState*>(EffectiveConditions());
    return state ? state->crimeRecords : 0.0f;
}

const CVector& CObjectLogic::GetPosition() const
{
    // A static origin keeps the returned reference valid for an object with no world node.
    static const CVector origin(0, 0, 0);
    return worldNode ? worldNode->position : origin;
}

// Only the runtime conditions are looked at, so this gives null before Init has made them.
PATHFINDER* CObjectLogic::GetPathfinder()
{
    if (!IsCharacter())
        return nullptr;
    auto* state = dynamic_cast<CCharacterState*>(conditions.get());
    return state ? &state->pathfinder : nullptr;
}

CCar* CObjectLogic::GetCar()
{
    // The car comes only from runtime conditions of kind 9; CCarState makes it on the first
    // request.
    auto* state = Kind() == KIND_CAR ? dynamic_cast<CCarState*>(conditions.get()) : nullptr;
    return state ? state->GetCar() : nullptr;
}

bool CObjectLogic::Records() const
{
    // Both the global recording state and this object's own flag must allow it.
    return RecordState == RECORD_RECORD && recordable;
}

// ---------------------------------------------------------------- definition

void CObjectLogic::CopyDefinition(const CObjectLogic& from)
{
    // Deep copy: each part is made again by its kind and filled from the source, so the two logics
    // share nothing. Runtime fields stay untouched.
    ownKindData.reset();
    if (from.ownKindData) {
        ownKindData = CKindData::Create(from.ownKindData->kind);
        if (ownKindData) {
            ownKindData->Copy(*from.ownKindData);
            ownKindData->name = from.ownKindData->name;
        }
    }
    ownConditions.reset();
    if (from.ownConditions) {
        ownConditions = CKindState::Create(from.ownConditions->kind);
        if (ownConditions)
            ownConditions->CopyFrom(*from.ownConditions);
    }
    ownTaskList.reset();
    if (from.ownTaskList) {
        ownTaskList = std::make_unique<CTaskList>();
        ownTaskList->Copy(*from.ownTaskList);
    }
    ownDefinition = from.ownDefinition;
    instance = from.instance;
}

// A definition with no options becomes a plain item named after the definition (empty for null).
// Conditions are left absent.
void CObjectLogic::CreateMissingParts(const char* definitionName)
{
    if (!ownKindData) {
        ownKindData = CKindData::Create(KIND_ITEM);
        ownKindData->name = definitionName ? definitionName : "";
    }
    if (!ownTaskList)
        ownTaskList = std::make_unique<CTaskList>();
}

// Writes the layout ReadDefinition reads: the "INFO" chunk with the kind and recorder id, then
// optional OPTS, COND and TALI records, closed by a bodiless "END ".
bool CObjectLogic::SaveTaskLists(CChunkWriter& w) const
{
    // Without own kind data the effective kind is written (-1 without any), so
    // a placed object with only its own task list saves.
    const CKindData* data = ownKindData ? ownKindData.get() : EffectiveKindData();
    SetReferenceOwner(worldNode                             ? ObjectDisplayName(worldNode)
                      : objectNode && objectNode->GetName() ? objectNode->GetName()
                                                            : "");
    bool ok = w.BeginChunk(ChunkId("INFO"), kInfoVersion);
    ok = ok && w.WriteI32(data ? data->kind : -1) && w.WriteI32(recorderId);
    if (ok && ownKindData)
        ok = WriteOptsChunk(*ownKindData, w);
    if (ok && ownConditions)
        ok = WriteCondChunk(*ownConditions, w);
    if (ok && ownTaskList)
        ok = ownTaskList->Write(w);
    return ok && w.WriteMarker(ChunkId("END ")) && w.EndChunk();
}

bool CObjectLogic::ReadDefinition(CChunkReader& body)
{
    // Version 0 carries neither kind nor id, versions 1-2 the kind only, and version 3 on both; a
    // missing id stays 0, which asks for a new one.
    const uint32_t version = body.ReadU32();
    int32_t kind = -1;
    if (version >= 1)
        kind = body.ReadI32();
    if (version >= 3)
        recorderId = body.ReadI32();
    if (!body.Ok()) {
        LogPrintf("INFO chunk ends early at offset %zu", body.FileOffset());
        return false;
    }
    // An id beyond those the numbering keeps (the special object's among them) is given a new
    // one, as a missing one is: counting on from it would run past the largest number.
    if (recorderId < 0 || recorderId > int32_t(kMaxObjectId) || recorderId == int32_t(kSpecialObjectId))
        recorderId = 0;
    // Marks the parts as read from a file; ReleaseTaskLists leaves such a logic's parts alone.
    ownDefinition = 1;
    // The options, the conditions and the task list are written once each: a second record of a
    // kind is another record whose id was damaged into it, and it would take the first's place.
    std::vector<uint32_t> seen;
    for (;;) {
        SChunkHeader header;
        CChunkReader record;
        const EChunkResult r = body.NextChunk(header, record, body.Size());
        if (r == CHUNK_NO_MORE)
            return true;
        if (r != CHUNK_OK) {
            LogPrintf("INFO: %s at offset %zu", ChunkResultText(r), body.FileOffset());
            return false;
        }
        if (header.id == ChunkId("END ")) {
            // The lists end with a bodiless "END " as the chunk's last word: one with a body or
            // with more behind it is a damaged id, and what follows would be lost.
            if (record.Size() == 0 && body.AtEnd())
                return true;
            LogPrintf("INFO: \"END \" before the chunk's end at offset %zu", header.offset);
            return false;
        }
        const bool once =
            header.id == ChunkId("COND") || header.id == ChunkId("OPTS") || header.id == ChunkId("TALI");
        if (once && std::find(seen.begin(), seen.end(), header.id) != seen.end()) {
            NoteLoadLoss("INFO: a second \"%s\" record at offset %zu skipped", ChunkIdText(header.id).c_str(),
                         header.offset);
            continue;
        }
        if (once)
            seen.push_back(header.id);
        // An OPTS read earlier may already have made the conditions (old kind-4 attributes); COND
        // then reads into that same object. Kind -1, from a version-0 record, or an unknown kind
        // gives null and the record is skipped.
        if (header.id == ChunkId("COND")) {
            if (!ownConditions) {
                ownConditions = CKindState::Create(kind);
                if (!ownConditions) {
                    NoteLoadLoss("INFO: conditions for kind %d at offset %zu skipped", kind, header.offset);
                    continue;
                }
            }
            if (!ReadCondChunk(*ownConditions, record))
                NoteLoadLoss("INFO: damaged COND at offset %zu", header.offset);
        } else if (header.id == ChunkId("OPTS")) {
            int32_t optsKind = kind;
            // A copy of the reader peeks at the third field, so the record itself is still read
            // from its start.
            if (version == 0) {
                // The oldest records keep the kind in the options: version, name, kind.
                CChunkReader peek = record;
                peek.ReadU32();
                peek.ReadPaddedString();
                optsKind = peek.ReadI32();
                if (!peek.Ok())
                    optsKind = -1;
            }
            // Any earlier options are replaced. A damaged read is only reported, and the data read
            // so far stays.
            ownKindData = CKindData::Create(optsKind);
            if (!ownKindData) {
                NoteLoadLoss("INFO: options of kind %d at offset %zu skipped", optsKind, header.offset);
                continue;
            }
            if (!ReadOptsChunk(*ownKindData, record, this))
                NoteLoadLoss("INFO: damaged OPTS at offset %zu", header.offset);
        } else if (header.id == ChunkId("TALI")) {
            // Unlike COND and OPTS, a damaged task list fails the whole definition.
            ownTaskList = std::make_unique<CTaskList>();
            if (!ownTaskList->Read(record)) {
                ownTaskList.reset();
                return false;
            }
        } else {
            // Every version writes only the records above: another id is a damaged one, and the
            // record behind it (a task list, the options) would be lost without a word.
            NoteLoadLoss("INFO: unknown record \"%s\" at offset %zu skipped", ChunkIdText(header.id).c_str(),
                         header.offset);
        }
    }
}

// ---------------------------------------------------------------- run state

namespace {

// -1 for a null list or null item.
int32_t ItemIndex(const CTaskList* list, const CTaskItem* item)
{
    return list && item ? list->IndexOf(item) : -1;
}

// The index of the dependency whose child list is `child`; -1 when there is none.
int32_t DependencyIndexOf(const CTaskList* list, const CTaskList* child)
{
    if (!list)
        return -1;
    for (size_t i = 0; i < list->dependencies.size(); ++i)
        if (list->dependencies[i]->childList.get() == child)
            return int32_t(i);
    return -1;
}

// The two values that find an action's item again in the instance table.
void ItemKey(const CObjectNode* item, int32_t& first, int32_t& second)
{
    // (0, 0) stands for no item; ItemFromKey turns it back into null.
    first = second = 0;
    const int32_t index = item ? FindInstanceByObject(item) : -1;
    if (index < 0)
        return;
    first = ObjectInstances[size_t(index)].id;
    second = InstanceObjectType(item);
}

CObjectNode* ItemFromKey(int32_t first, int32_t second)
{
    if (first == 0 && second == 0)
        return nullptr;
    const int32_t index = FindInstanceByIdAndType(first, second);
    return index < 0 ? nullptr : ObjectInstances[size_t(index)].object;
}

// References go into the file as recorder ids and the action's item as its instance key. Fields of
// the action that a level does not hold (position, follow-up and the like) are not saved.
bool WriteLevel(CChunkWriter& w, int32_t start, const CTaskList* list, const CTaskItem* item,
                const CTaskItem* hold, const CActionEntry& action)
{
    SRunLevel level;
    ItemKey(ActionCode::GetTarget(action), level.itemOwner, level.itemDefinition);
    level.start = start;
    level.item = ItemIndex(list, item);
    level.hold = ItemIndex(list, hold);
    level.action = action.action;
    level.target = RecorderIdOf(action.target);
    level.source = RecorderIdOf(action.source);
    return WriteRunLevel(w, level);
}

struct SLevel
{
    int32_t start = 0, item = -1, hold = -1;
    CActionEntry action;
};

// Fields a level does not hold keep the CActionEntry defaults; ids that match no object read back
// as null.
SLevel ReadLevel(CChunkReader& r)
{
    const SRunLevel stored = ReadRunLevel(r);
    SLevel level;
    level.start = stored.start;
    level.item = stored.item;
    level.hold = stored.hold;
    level.action.action = stored.action;
    level.action.target = FindRecordedObject(stored.target);
    level.action.source = FindRecordedObject(stored.source);
    level.action.item = ItemFromKey(stored.itemOwner, stored.itemDefinition);
    return level;
}

// Null for a null list, a negative index or one past the end.
CTaskItem* ItemAt(const CTaskList* list, int32_t index)
{
    if (!list || index < 0 || size_t(index) >= list->tasks.size())
        return nullptr;
    return list->tasks[size_t(index)].get();
}

} // namespace

CTaskList* CObjectLogic::MainTaskList() const
{
    const CObjectLogic* t = Template();
    return ownTaskList ? ownTaskList.get() : (t ? t->ownTaskList.get() : nullptr);
}

// Layout: the depth, then for each stacked level its data and the index of the dependency that
// leads to the next level down, then the current level. Example: depth 2 writes level 0, the index
// into level 0 that names listStack[1], level 1, the index that names taskList, and then the
// current level.
bool CObjectLogic::Save(CChunkWriter& w) const
{
    const size_t depth = listStack.size();
    CTaskList* start = MainTaskList();
    // A gang member carrying out its plan runs the planned list in place of its own, with nothing
    // below it. The load begins at the main list, so the plan is written as the main list's
    // dependency it is, or its item numbers would name the main list's items.
    const int32_t below = depth == 0 && start != taskList ? DependencyIndexOf(start, taskList) : -1;
    if (depth == 0 && start != taskList && below < 0)
        LogPrintf("WARNING: Start task-list is not equal to main task-list");
    // A plan running alone is written as depth 1: the main list with no item, hold item or action,
    // the plan's dependency index, and then the plan's own level.
    if (below >= 0)
        return w.WriteU32(1) && WriteLevel(w, listStart, start, nullptr, nullptr, CActionEntry()) &&
               w.WriteI32(below) && WriteLevel(w, listStart, taskList, currentItem, holdItem, action);
    bool ok = w.WriteU32(uint32_t(depth));
    for (size_t i = 0; i < depth && ok; ++i) {
        const CTaskList* level = listStack[i];
        const CTaskList* child = i + 1 < depth ? listStack[i + 1] : taskList;
        ok = WriteLevel(w, listStartStack[i], level, itemStack[i], holdStack[i], actionStack[i]) &&
             w.WriteI32(DependencyIndexOf(level, child));
    }
    return ok && WriteLevel(w, listStart, taskList, currentItem, holdItem, action);
}

// Expects taskList to be the main list, as Init leaves it. Each stacked level sets the item, hold
// item, start and action of the list that is active, then steps into the child through
// RestoreTaskList, which pushes those values. The last level fills in the innermost list.
bool CObjectLogic::ReadRunState(CChunkReader& r)
{
    const uint32_t depth = r.ReadU32();
    // A level takes nine words; a depth the body cannot hold is damage.
    if (!r.Ok() || depth > r.Remaining() / 36) {
        LogPrintf("Run state: bad stack depth at offset %zu", r.FileOffset());
        return false;
    }
    // Below a sub-list this world lacks (a plan not loaded) the levels number that list's items.
    bool lost = false;
    for (uint32_t i = 0; i < depth; ++i) {
        SLevel level = ReadLevel(r);
        const int32_t dependency = r.ReadI32();
        if (!r.Ok())
            return false;
        // Once a level is lost, the rest are still read so the reader stays in position, but they
        // are ignored. The logic is left on the deepest list that was found.
        if (lost)
            continue;
        // -1 names no item (the shared hold item); only an index outside the list is damage.
        if (CTaskItem* item = ItemAt(taskList, level.item))
            currentItem = item;
        else if (level.item != -1)
            LogPrintf("WARNING: Didn't find task for sub-task-list");
        if (CTaskItem* hold = ItemAt(taskList, level.hold))
            holdItem = hold;
        else if (level.hold != -1)
            LogPrintf("WARNING: Didn't find default-task for sub-task-list");
        else
            holdItem = HoldTaskItem();
        listStart = level.start;
        action = level.action;
        // The item comes back as `item`, so no gang-table slot may override it.
        action.slotCode = -1;
        // A dependency index outside the list, or a dependency without a child list, ends the
        // descent.
        if (!taskList || dependency < 0 || size_t(dependency) >= taskList->dependencies.size()) {
            LogPrintf("WARNING: Didn't find sub-task-list %d", dependency);
            lost = true;
            continue;
        }
        CTaskList* child = taskList->dependencies[size_t(dependency)]->childList.get();
        if (!child) {
            lost = true;
            continue;
        }
        // The start is left at 0 here; the next level read overwrites it.
        RestoreTaskList(child, CActionEntry(), 0);
    }
    SLevel level = ReadLevel(r);
    if (!r.Ok())
        return false;
    if (lost)
        return true;
    listStart = level.start;
    if (CTaskItem* item = ItemAt(taskList, level.item))
        currentItem = item;
    else if (level.item >= 0)
        LogPrintf("WARNING: Didn't find current task");
    if (CTaskItem* hold = ItemAt(taskList, level.hold))
        holdItem = hold;
    else
        holdItem = HoldTaskItem();
    action = level.action;
    action.slotCode = -1;
    return true;
}

// ---------------------------------------------------------------- running

void CObjectLogic::ResetRuntimeFields()
{
    // The hold item is the shared filler again and the chain ids go back to "no chain".
    listStart = 0;
    currentItem = nullptr;
    holdItem = HoldTaskItem();
    action = CActionEntry();
    std::fill(std::begin(chainIds), std::end(chainIds), -1);
    rampStart = rampEnd = 0;
    rampFrom = 0.0f;
    // What a task stored while an earlier plan recorded belongs to that recording: a task started
    // in the new game with it would take itself for a replay and skip its own start.
    recordedValues.clear();
    readPosition = 0;
}

// Binds the logic to its node and builds the runtime state from its own or its template's parts.
// Conditions of another kind are dropped and made again from the initial ones. Existing conditions
// of a non-character are refreshed from them. A character keeps the ones it has, with its path
// finder and conversation entries.
void CObjectLogic::Init(CWorldObject* node)
{
    worldNode = node;
    objectNode = node ? node->Definition() : nullptr;
    CObjectLogic* t = Template();
    taskList = MainTaskList();
    kindData = ownKindData ? ownKindData.get() : (t ? t->ownKindData.get() : nullptr);
    const int32_t kind = kindData ? kindData->kind : -1;
    const bool character = kind >= KIND_CHARACTER_A && kind <= KIND_CHARACTER_C;
    const CKindState* source = ownConditions ? ownConditions.get() : (t ? t->ownConditions.get() : nullptr);
    if (conditions && conditions->kind != kind)
        conditions.reset();
    if (!conditions) {
        conditions = CKindState::Create(kind);
        if (conditions && source && source->kind == kind)
            conditions->CopyFrom(*source);
    } else if (!character && source && source->kind == kind) {
        conditions->CopyFrom(*source);
    }
    ResetRuntimeFields();
    animation = nullptr;
    // The first state with flagB set is the starting animation; otherwise the first state is used.
    if (objectNode) {
        for (CObjectState* s = objectNode->firstState; s; s = s->next)
            if (s->flagB) {
                animation = s;
                break;
            }
        if (!animation)
            animation = objectNode->firstState;
    }
    animationStart = LogicClock();
    animationFrame = animation ? animation->animStart : 0.0f;
    animationMark = -1;
    lastLoopTime = 0.0f;
    if (character && conditions && worldNode) {
        auto* state = static_cast<CCharacterState*>(conditions.get());
        if (!state->pathfinder.Init(worldNode))
            LogPrintf("WARNING: Character could not be initialized correctly.");
        state->pathfinder.speedFactor = 1.0f;
        // The fourth position component of the original is the recorded angle here.
        worldNode->angle = kUnsetAngle;
        const auto* templateState =
            t ? dynamic_cast<const CCharacterState*>(t->ownConditions.get()) : nullptr;
        // Conversation entries are copied from the template only when the character has none yet,
        // so entries changed in play survive.
        if (state->entries.empty() && templateState)
            for (const auto& e : templateState->entries)
                state->entries.push_back(std::make_unique<CDialogEntry>(*e));
    }
    unnamedList.clear();
    actionStack.clear();
    itemStack.clear();
    holdStack.clear();
    listStack.clear();
    listStartStack.clear();
    attachedObjects.clear();
    flags = 0;
    actionPointReached = animationEnded = busy = conditionsChanged = active = activateRequest = 0;
    lastActivity = 0;
    // Clearing the task without a current item makes the first Tick start the list's first item,
    // or its hold item until that item's start time.
    hasTimedDependencies = DependenciesHaveTimer(taskList) ? 1 : 0;
    dependencyTime = 0;
    scheduledDependency = nullptr;
    task.reset();
}

std::unique_ptr<CTask> CObjectLogic::CreateTask(const CTaskItem& item) const
{
    // The task's class depends on both the task type and the kind; kind -1 is used when there is
    // no kind data.
    return CreateTaskForKind(item.taskType, kindData ? kindData->kind : -1);
}

void CObjectLogic::DeleteCurrentTask()
{
    task.reset();
}

void CObjectLogic::SetCurrentTask(CTaskItem* item)
{
    task.reset();
    currentItem = item;
}

// With no current item it first pops a sub-list. The item that was current when the sub-list began
// then starts again from scratch. With nothing to pop, the list starts over from its first item,
// so a list runs in rounds. The result is false for a missing or empty list with nothing to pop.
bool CObjectLogic::NextTask()
{
    task.reset();
    bool startedAgain = false;
    while (!currentItem) {
        const bool resumed = PopTaskList();
        if (!resumed && (!taskList || taskList->tasks.empty()))
            return false;
        if (currentItem)
            break;
        currentItem = taskList ? taskList->FirstTask() : nullptr;
        startedAgain = !resumed && currentItem;
        if (!currentItem && listStack.empty())
            return false;
    }
    // A round that starts again keeps its start times: they count from this new start, not from
    // the first round's, which would run every later round's tasks back to back.
    if (startedAgain)
        listStart = LogicClock();
    if (Records())
        chainIds[CHAIN_TASK_ITEM] = RecordTaskItem(this, currentItem, taskList, chainIds[CHAIN_TASK_ITEM]);
    const STaskTypeRow* row = TaskTypeRow(currentItem->taskType);
    const int32_t clock = LogicClock();
    // The hero's items are logged with the clock as h:mm:ss,cc. Example: 3,723,450 ms prints
    // 01:02:03,45.
    if (kindData && kindData->name == "Hero")
        LogPrintf("\"%s\" %02d:%02d.%02d,%02d: %s", kindData->name.c_str(), clock / 3600000,
                  clock / 60000 % 60, clock / 1000 % 60, clock / 10 % 100, row && row->name ? row->name : "");
    // For walk items, a nonzero first integer parameter and a second one give the latest start:
    // that time plus 500 ms, compared with the raw clock. Example: time 60000 is skipped from
    // clock 60500 on, and a bare CTask runs in its place.
    int32_t latest = kNoTimeLimit;
    if (currentItem->taskType == TASK_WALK_AND_DO || currentItem->taskType == TASK_WALK_TO) {
        auto* finish = currentItem->parameters.size() > 0
                           ? dynamic_cast<CIntParam*>(currentItem->parameters[0].get())
                           : nullptr;
        auto* time = currentItem->parameters.size() > 1
                         ? dynamic_cast<CIntParam*>(currentItem->parameters[1].get())
                         : nullptr;
        if (finish && finish->value && time)
            latest = time->value + 500;
    }
    if (clock >= latest) {
        task = std::make_unique<CTask>();
        LogPrintf("Warning: task skipped");
    } else {
        task = CreateTask(*currentItem);
    }
    // Cleared before Start so that the task can set either flag while it starts.
    timeLimited = 0;
    activateRequest = 0;
    taskStart = clock;
    if (TaskCounts.on)
        countedTaskType =
            clock >= latest ? -1 : CountTaskStart(currentItem->taskType, kindData ? kindData->kind : -1);
    task->Start(*this, currentItem->parameters);
    if (RecordState == RECORD_CONTINUE)
        RecordState = RECORD_RECORD;
    // The deadline is the start time of the next item whose start is not -1, or kNoTimeLimit when
    // there is none. Tick measures it against the time since the list started.
    if (timeLimited) {
        taskDeadline = kNoTimeLimit;
        const int32_t i = taskList ? taskList->IndexOf(currentItem) : -1;
        if (i >= 0)
            for (size_t k = size_t(i) + 1; k < taskList->tasks.size(); ++k)
                if (taskList->tasks[k]->startTime != -1) {
                    taskDeadline = taskList->tasks[k]->startTime;
                    break;
                }
    }
    if (activateRequest) {
        Activate();
        lastActivity = clock;
    }
    // Rescheduled after each new item, since a dependency's linked tasks may name the current
    // item.
    ScheduleTimedDependency();
    return true;
}

// Runs an item, or the hold item, without making it current and without recording it. Tick uses
// this to fill the time until the next item's start, passing that start as the deadline.
bool CObjectLogic::StartTask(CTaskItem* item, int32_t deadline)
{
    if (!item)
        item = holdItem ? holdItem : HoldTaskItem();
    task.reset();
    task = CreateTask(*item);
    timeLimited = 0;
    taskStart = LogicClock();
    // The game's own fillers (waiting, the recording hero) are no items of a list: not counted.
    countedTaskType = -1;
    task->Start(*this, item->parameters);
    if (timeLimited)
        taskDeadline = deadline;
    return true;
}

// Pushes the five stack entries that PopTaskList restores, then starts the first item. With a null
// list, NextTask finds no item and pops straight back.
void CObjectLogic::StartTaskList(CTaskList* list, const CActionEntry& entry)
{
    task.reset();
    listStack.push_back(taskList);
    listStartStack.push_back(listStart);
    itemStack.push_back(currentItem);
    holdStack.push_back(holdItem);
    actionStack.push_back(action);
    if (Records())
        chainIds[CHAIN_TASK_LIST] = RecordTaskList(this, list, &entry, chainIds[CHAIN_TASK_LIST]);
    taskList = list;
    listStart = LogicClock();
    action = entry;
    holdItem = HoldTaskItem();
    currentItem = list ? list->FirstTask() : nullptr;
    hasTimedDependencies = DependenciesHaveTimer(taskList) ? 1 : 0;
    dependencyTime = 0;
    scheduledDependency = nullptr;
    NextTask();
}

// Pushes like StartTaskList but records nothing, sets no current item and starts no task; the load
// uses it to rebuild the stack.
void CObjectLogic::RestoreTaskList(CTaskList* list, const CActionEntry& entry, int32_t startTime)
{
    task.reset();
    listStack.push_back(taskList);
    listStartStack.push_back(listStart);
    itemStack.push_back(currentItem);
    holdStack.push_back(holdItem);
    actionStack.push_back(action);
    taskList = list;
    listStart = startTime;
    action = entry;
    holdItem = HoldTaskItem();
    hasTimedDependencies = DependenciesHaveTimer(taskList) ? 1 : 0;
    dependencyTime = 0;
    scheduledDependency = nullptr;
}

bool CObjectLogic::PopTaskList()
{
    if (listStack.empty())
        return false;
    task.reset();
    if (Records())
        chainIds[CHAIN_TASK_LIST] = RecordTaskList(this, nullptr, nullptr, chainIds[CHAIN_TASK_LIST]);
    // Called with the ending list's feedback id, before the action is replaced.
    RefreshRecordHighlight(action.feedbackId);
    taskList = listStack.back();
    listStack.pop_back();
    listStart = listStartStack.back();
    listStartStack.pop_back();
    currentItem = itemStack.back();
    itemStack.pop_back();
    holdItem = holdStack.back();
    holdStack.pop_back();
    if (actionStack.empty()) {
        action = CActionEntry();
    } else {
        action = actionStack.back();
        actionStack.pop_back();
    }
    hasTimedDependencies = DependenciesHaveTimer(taskList) ? 1 : 0;
    dependencyTime = 0;
    scheduledDependency = nullptr;
    return true;
}

// Leaves the bottom list active with the item it had when the first sub-list began.
void CObjectLogic::ResetTaskLists()
{
    task.reset();
    while (PopTaskList()) {
    }
}

// Drops only the runtime state; the logic's own parts stay.
void CObjectLogic::ReleaseRuntime()
{
    task.reset();
    conditions.reset();
    kindData = nullptr;
    taskList = nullptr;
    currentItem = nullptr;
    listStack.clear();
    listStartStack.clear();
    itemStack.clear();
    holdStack.clear();
    actionStack.clear();
    scheduledDependency = nullptr;
}

void CObjectLogic::ReleaseTaskLists()
{
    // Parts read from a file stay. Otherwise the runtime pointers into the own parts are cleared
    // before the parts are destroyed.
    if (ownDefinition)
        return;
    if (ForgetHooks.taskLists)
        ForgetHooks.taskLists(this, false);
    if (kindData == ownKindData.get())
        kindData = nullptr;
    if (taskList == ownTaskList.get())
        taskList = nullptr;
    ownKindData.reset();
    ownConditions.reset();
    ownTaskList.reset();
}

void CObjectLogic::Tick()
{
    // A world node whose flag value 4 is set runs no logic at all.
    if (worldNode && (worldNode->flags & 4))
        return;
    // Every logic's Tick offers the same front request, and only a true result removes it. A
    // request that started a list but was not consumed stays at the front, marked handled.
    if (RequestPending && !RequestQueue.empty() && HandleRequest(RequestQueue.front())) {
        RequestQueue.erase(RequestQueue.begin());
        RequestPending = RequestQueue.empty() ? 0 : 1;
    }
    if (conditionsChanged) {
        CheckStateDependencies();
        conditionsChanged = 0;
    }
    const int32_t clock = LogicClock();
    // A recurring timer counts from when it was set, across midnight too; a single one's time is
    // the time of day.
    if (scheduledDependency && (scheduledDependency->reoccurring ? GameClockSince(clock, dependencyTime) > 0
                                                                 : clock > dependencyTime))
        StartTaskList(scheduledDependency->childList.get(), CActionEntry());
    // A busy object runs no task this tick: a request for it waits in the queue, unrefused.
    const bool waits = busy != 0;
    // While busy, only the animation runs; its end clears the busy byte.
    if (busy) {
        AdvanceAnimation();
        if (animationEnded)
            SetStateByte(0);
    } else if (taskList) {
        if (task) {
            if (TaskCounts.on)
                CountTaskUpdate(countedTaskType);
            bool running = true;
            // Example: with a list start at 100000 and a next timed item at 30000, the task stops
            // once the clock passes 130000.
            if (timeLimited) {
                // The deadline is the next timed item's start, counted from the list's start.
                if (GameClockSince(clock, taskStart) >= 0 && GameClockSince(clock, listStart) < taskDeadline)
                    running = task->Update(*this);
                else
                    running = false;
            } else {
                running = task->Update(*this);
            }
            if (!running)
                task.reset();
        }
        // With no task, the item after the current one (the first item if there is none) is looked
        // at. Example: list start 100000, clock 102000, next start 5000: 2000 < 5000, so the hold
        // item fills the time up to 105000 and the current item stays. At the list's end, next is
        // null and NextTask restarts or pops.
        if (!task && taskList) {
            const int32_t i = currentItem ? taskList->IndexOf(currentItem) : -1;
            CTaskItem* next =
                size_t(i + 1) < taskList->tasks.size() ? taskList->tasks[size_t(i + 1)].get() : nullptr;
            // The time since the list's start, across midnight too (a start read from a run state
            // may lie anywhere: it does not overflow).
            if (next && next->startTime > GameClockSince(clock, listStart)) {
                StartTask(nullptr, next->startTime);
            } else {
                currentItem = next;
                NextTask();
            }
        }
        AdvanceAnimation();
    }
    // The interaction text is said only for a request aimed at this object by the controlled
    // character, not yet handled and not sent by a walk.
    if (RequestPending && !RequestQueue.empty() && !waits) {
        const CActionEntry& pending = RequestQueue.front();
        if (worldNode && pending.target == worldNode && pending.source &&
            pending.source == CurrentCharacter && !pending.handled && !pending.fromWalk)
            SayInteractionText(pending);
    }
}

// Every condition must match and an empty list holds; a state code outside the five gives false.
bool CObjectLogic::StateConditionsHold(const CDependency& d) const
{
    const int32_t kind = Kind();
    for (const SStateCondition& c : d.stateConditions) {
        bool value = false;
        switch (c.state) {
        case STATE_OPEN:
            value = IsOpen();
            break;
        case STATE_LOCKED:
            value = IsLocked();
            break;
        case STATE_BROKEN:
            value = IsBroken();
            break;
        case STATE_ACTIVE:
            value = IsActive();
            break;
        case STATE_ALARM:
            value = IsAlarm();
            break;
        default:
            break;
        }
        (void)kind;
        if (value != (c.required != 0))
            return false;
    }
    return true;
}

bool CObjectLogic::DependencyApplies(const CDependency& d) const
{
    // Example: mask 0b110 with values 0b010 passes flags 0b011 (0b011 & 0b110 = 0b010). A story
    // above the burglary level, or linked tasks that do not include the current item, also rule a
    // dependency out.
    if (d.useFlags && (flags & d.flagMask) != d.flagValues)
        return false;
    if (d.story > BurglaryLevel)
        return false;
    if (!d.linkedTasks.empty() &&
        std::find(d.linkedTasks.begin(), d.linkedTasks.end(), currentItem) == d.linkedTasks.end())
        return false;
    return true;
}

namespace {

// No required item matches anything. Otherwise the same node, its template or the same instance
// object type matches.
bool SameDefinition(const CObjectNode* required, const CObjectNode* item)
{
    if (!required)
        return true;
    if (!item)
        return false;
    return item == required || TemplateOf(item) == required ||
           InstanceObjectType(item) == InstanceObjectType(required);
}

} // namespace

// Among action dependencies whose target (this node when none is named) and action match, the last
// one wins. Once the winner names an item, later ones cannot replace it. Example: matches A (no
// item), B (crowbar), C (no item) give B.
bool CObjectLogic::HandleRequest(CActionEntry& request)
{
    if (!taskList || taskList->dependencies.empty())
        return false;
    CDependency* winner = nullptr;
    for (auto& owned : taskList->dependencies) {
        CDependency& d = *owned;
        if (d.useTimer || !d.useAction)
            continue;
        CWorldObject* target = d.action.target ? d.action.target : worldNode;
        if (target != request.target || d.action.action != request.action)
            continue;
        if (!SameDefinition(ActionCode::GetTarget(d.action), ActionCode::GetTarget(request)))
            continue;
        if (!DependencyApplies(d) || (d.useStates && !StateConditionsHold(d)))
            continue;
        if (winner && ActionCode::GetTarget(winner->action))
            continue;
        winner = &d;
    }
    if (!winner)
        return false;
    // The result tells Tick whether to take the request off the queue. Action 7 is always taken
    // off, and it clears the winner's flag bits from this logic's flags.
    bool result = winner->suppressAction != 0;
    if (request.action == 7) {
        result = true;
        flags &= ~winner->flagMask;
    }
    // Starting the tasks may queue new requests and move the queue this request lies in.
    const CActionEntry started = request;
    // Marked before the list starts, so the text at the end of Tick is skipped for it.
    request.handled = 1;
    StartTaskList(winner->childList.get(), started);
    return result;
}

// Only dependencies with state conditions and neither timer nor action count, and the last
// applicable one wins. It starts again on each change of conditions for as long as they hold.
void CObjectLogic::CheckStateDependencies()
{
    if (!taskList)
        return;
    CDependency* winner = nullptr;
    for (auto& owned : taskList->dependencies) {
        CDependency& d = *owned;
        if (d.useTimer || d.useAction || d.stateConditions.empty())
            continue;
        if (DependencyApplies(d) && StateConditionsHold(d))
            winner = &d;
    }
    if (winner)
        StartTaskList(winner->childList.get(), CActionEntry());
}

// The last applicable timer dependency wins. If the same one is still scheduled, it keeps its time
// and the random part is not drawn again.
void CObjectLogic::ScheduleTimedDependency()
{
    if (!hasTimedDependencies || !taskList)
        return;
    CDependency* winner = nullptr;
    for (auto& owned : taskList->dependencies) {
        CDependency& d = *owned;
        if (!d.useTimer || d.useAction)
            continue;
        if (DependencyApplies(d) && StateConditionsHold(d))
            winner = &d;
    }
    if (!winner) {
        scheduledDependency = nullptr;
        return;
    }
    if (winner == scheduledDependency)
        return;
    // A world may hold any timer and tolerance: the sums are taken wide and kept in the clock's range.
    auto inRange = [](int64_t t) { return int32_t(std::clamp<int64_t>(t, INT32_MIN, INT32_MAX)); };
    // Example: timer 60000, tolerance 10000 and a random 512 give 60000 + 512 × 10000 / 1024 =
    // 65000 ms.
    const int64_t delay = int64_t(winner->timer) + int64_t(crt::rand() & 1023) * winner->tolerance / 1024;
    // A recurring timer counts from now. A single one's delay is a time of day and is scheduled
    // only if it still lies ahead.
    if (winner->reoccurring) {
        scheduledDependency = winner;
        dependencyTime = inRange(LogicClock() + delay);
    } else if (delay > LogicClock()) {
        scheduledDependency = winner;
        dependencyTime = inRange(delay);
    }
}

// ---------------------------------------------------------------- planned list

CTaskList* CObjectLogic::GetPlannedTaskList() const
{
    // Only this logic's own list is searched; the first dependency marked as planned is the plan.
    if (!ownTaskList)
        return nullptr;
    for (auto& d : ownTaskList->dependencies)
        if (d->planned)
            return d->childList.get();
    return nullptr;
}

void CObjectLogic::TakeOwnTaskList()
{
    if (ownTaskList)
        return;
    ownTaskList = std::make_unique<CTaskList>();
    const CObjectLogic* t = Template();
    const CTaskList* shared = t ? t->ownTaskList.get() : nullptr;
    if (!shared)
        return;
    // An object placed from its definition runs the definition's list: the plan goes below a copy
    // of it, or a hero placed so would lose his own tasks (the "Hero" task among them) to the plan.
    ownTaskList->Copy(*shared);
    CTaskList* own = ownTaskList.get();
    // The copy's items are new objects, so each pointer into the shared list moves to the copy's
    // item at the same index. Items outside it, such as the shared hold item, stay.
    auto mapped = [&](CTaskItem* item) {
        const int32_t index = item ? shared->IndexOf(item) : -1;
        return index >= 0 ? ItemAt(own, index) : item;
    };
    for (size_t i = 0; i < listStack.size(); ++i)
        if (listStack[i] == shared) {
            listStack[i] = own;
            if (i < itemStack.size())
                itemStack[i] = mapped(itemStack[i]);
            if (i < holdStack.size())
                holdStack[i] = mapped(holdStack[i]);
        }
    if (taskList == shared) {
        taskList = own;
        currentItem = mapped(currentItem);
        holdItem = mapped(holdItem);
    }
}

// Makes sure there is an own list and a plan dependency, then empties the plan.
CTaskList* CObjectLogic::ResetPlannedTaskList()
{
    TakeOwnTaskList();
    CTaskList* planned = GetPlannedTaskList();
    if (!planned) {
        auto d = std::make_unique<CDependency>();
        d->planned = 1;
        d->childList = std::make_unique<CTaskList>();
        planned = d->childList.get();
        ownTaskList->AddDependency(std::move(d));
    }
    while (!planned->tasks.empty())
        planned->RemoveTask(planned->tasks.back().get());
    // The plan is bracketed by do-nothing items at 0 and 86,399,000 ms, which is 23:59:59.
    planned->AddTask(std::make_unique<CTaskItem>(0, TASK_DO_NOTHING));
    planned->AddTask(std::make_unique<CTaskItem>(86'399'000, TASK_DO_NOTHING));
    return planned;
}

void CObjectLogic::ClearPlannedTasksFromNow()
{
    // Going backwards, removals do not shift the items still to visit. The do-nothing brackets and
    // items already past stay. A removed current item is cleared, so Tick starts again from the
    // list's first item.
    CTaskList* planned = GetPlannedTaskList();
    if (!planned)
        return;
    // An item given at this very time stays while the recording keeps the events that name it
    // (given before a pause); one whose events a step back left ahead of the cursor goes.
    for (size_t i = planned->tasks.size(); i-- > 0;) {
        CTaskItem* item = planned->tasks[i].get();
        if (item->taskType == TASK_DO_NOTHING || item->startTime < LogicClock() ||
            (item->startTime == LogicClock() && RecordingNamesTaskItem(item)))
            continue;
        if (currentItem == item)
            currentItem = nullptr;
        planned->RemoveTask(item);
    }
}

void CObjectLogic::RemovePlannedTaskLists()
{
    if (!ownTaskList)
        return;
    // A logic running a removed plan falls back to its own main list.
    std::erase_if(ownTaskList->dependencies, [this](const std::unique_ptr<CDependency>& d) {
        if (!d->planned)
            return false;
        if (taskList == d->childList.get())
            taskList = ownTaskList.get();
        return true;
    });
}

// ---------------------------------------------------------------- activity

void CObjectLogic::Activate()
{
    // The object is added to the active list only once, and only with a world node. The last
    // activity time is updated in every case.
    if (!active) {
        if (!worldNode) {
            LogPrintf("SACK");
        } else {
            ActiveObjectList.push_back(worldNode);
            active = 1;
            if (Records())
                RecordSimple(this, EVENT_ACTIVATE);
        }
    }
    lastActivity = LogicClock();
}

void CObjectLogic::Deactivate()
{
    // Removes every entry for this node.
    std::erase(ActiveObjectList, worldNode);
    active = 0;
}

// ---------------------------------------------------------------- conditions

namespace {

// The fallback takes the lambda's return type, so the same helper returns either bools or floats.
template <class F>
auto WithPassage(const CKindState* state, F f, decltype(f(std::declval<const CPassageState&>())) fallback)
{
    if (auto* p = dynamic_cast<const CPassageState*>(state))
        return f(*p);
    return fallback;
}

} // namespace

// Fixed objects and passages have this state; every other kind reads false, as in the two
// functions that follow.
bool CObjectLogic::IsOpen() const
{
    if (auto* f = dynamic_cast<const CFixedState*>(conditions.get()))
        return f->open;
    return WithPassage(
        conditions.get(), [](const CPassageState& p) { return p.open != 0; }, false);
}

bool CObjectLogic::IsLocked() const
{
    if (auto* f = dynamic_cast<const CFixedState*>(conditions.get()))
        return f->locked;
    return WithPassage(
        conditions.get(), [](const CPassageState& p) { return p.locked != 0; }, false);
}

bool CObjectLogic::IsBroken() const
{
    if (auto* f = dynamic_cast<const CFixedState*>(conditions.get()))
        return f->broken;
    return WithPassage(
        conditions.get(), [](const CPassageState& p) { return p.broken != 0; }, false);
}

bool CObjectLogic::IsActive() const
{
    auto* f = dynamic_cast<const CFixedState*>(conditions.get());
    return f && f->active;
}

// Fixed objects and characters have an alarm.
bool CObjectLogic::IsAlarm() const
{
    if (auto* f = dynamic_cast<const CFixedState*>(conditions.get()))
        return f->alarm;
    auto* c = dynamic_cast<const CCharacterState*>(conditions.get());
    return c && c->alarm;
}

// The field table is indexed by the state number in the order open, locked, broken, active, alarm.
// Passages have no active or alarm field, characters only an alarm, and any other kind ignores the
// call. The change is recorded even when the value stays the same. Replayed changes do not set
// conditionsChanged, so they fire no dependency a second time.
void CObjectLogic::SetState(int32_t state, bool value)
{
    if (state < STATE_OPEN || state > STATE_ALARM)
        return;
    uint8_t* field = nullptr;
    if (auto* f = dynamic_cast<CFixedState*>(conditions.get())) {
        uint8_t* fields[] = {&f->open, &f->locked, &f->broken, &f->active, &f->alarm};
        field = fields[state];
    } else if (auto* p = dynamic_cast<CPassageState*>(conditions.get())) {
        uint8_t* fields[] = {&p->open, &p->locked, &p->broken, nullptr, nullptr};
        field = fields[state];
    } else if (auto* c = dynamic_cast<CCharacterState*>(conditions.get())) {
        field = state == STATE_ALARM ? &c->alarm : nullptr;
    }
    if (!field)
        return;
    const uint8_t now = value ? 1 : 0;
    if (Records())
        RecordByteChange(this, EVENT_OPEN + state, now, *field);
    *field = now;
    if (RecordState != RECORD_REPLAY)
        conditionsChanged = 1;
}

void CObjectLogic::SetOpenState(bool value)
{
    SetState(STATE_OPEN, value);
}
void CObjectLogic::SetLockedState(bool value)
{
    SetState(STATE_LOCKED, value);
}
void CObjectLogic::SetBrokenState(bool value)
{
    SetState(STATE_BROKEN, value);
}
void CObjectLogic::SetAlarmState(bool value)
{
    SetState(STATE_ALARM, value);
}

void CObjectLogic::SetCharacterFlag(uint8_t value)
{
    // Recorded like the states, but it triggers no state dependency.
    auto* c = IsCharacter() ? dynamic_cast<CCharacterState*>(conditions.get()) : nullptr;
    if (!c)
        return;
    if (Records())
        RecordByteChange(this, EVENT_CHARACTER_FLAG, value, c->characterFlag);
    c->characterFlag = value;
}

void CObjectLogic::ChangeFlags(uint32_t value)
{
    // The recording keeps both the new word and the old one.
    const uint32_t old = flags;
    flags = value;
    if (Records())
        RecordWordChange(this, EVENT_FLAGS, flags, old);
}

void CObjectLogic::SetFlagBit(int32_t bit)
{
    // Bits outside 0-31 are ignored, as the shift would be undefined there.
    if (bit >= 0 && bit < 32)
        ChangeFlags(flags | 1u << bit);
}

void CObjectLogic::ClearFlagBit(int32_t bit)
{
    if (bit >= 0 && bit < 32)
        ChangeFlags(flags & ~(1u << bit));
}

void CObjectLogic::SetStateByte(uint8_t value)
{
    // An unchanged value is neither recorded nor set.
    if (value == busy)
        return;
    if (Records())
        RecordByteChange(this, EVENT_STATE_BYTE, value, busy);
    busy = value;
}

float CObjectLogic::GetProgress() const
{
    if (auto* f = dynamic_cast<const CFixedState*>(conditions.get()))
        return f->progress;
    return WithPassage(
        conditions.get(), [](const CPassageState& p) { return p.progress; }, 0.0f);
}

void CObjectLogic::SetProgress(float value)
{
    if (auto* f = dynamic_cast<CFixedState*>(conditions.get()))
        f->progress = value;
    else if (auto* p = dynamic_cast<CPassageState*>(conditions.get()))
        p->progress = value;
}

// UpdateProgressRamp moves progress linearly from `from` at `start` to 1 at `end`; an end of 0
// means no ramp.
void CObjectLogic::StartProgressRamp(int32_t start, float from, int32_t end)
{
    rampStart = start;
    rampFrom = from;
    rampEnd = end;
}

void CObjectLogic::UpdateProgressRamp()
{
    // Only fixed objects, doors and windows have a progress value. Example: start 1000, end 5000,
    // from 0.2, clock 3000 give 0.2 + 0.8 × 2000 / 4000 = 0.6.
    if (rampEnd == 0 || !HasOpenLockedBroken(Kind()))
        return;
    const int32_t clock = LogicClock();
    if (GameClockSince(clock, rampStart) <= 0)
        SetProgress(rampFrom);
    else if (GameClockSince(clock, rampEnd) < 0)
        SetProgress(rampFrom +
                    (1.0f - rampFrom) * float(GameClockSince(clock, rampStart)) / float(rampEnd - rampStart));
    else
        SetProgress(1.0f);
}

float CObjectLogic::GetKindValue() const
{
    // Only a tool has this value (its condition); any other kind gives 0.
    auto* t = dynamic_cast<const CToolState*>(conditions.get());
    return t ? t->condition : 0.0f;
}

void CObjectLogic::SetKindValue(float value)
{
    if (auto* t = dynamic_cast<CToolState*>(conditions.get()))
        t->condition = value;
}

// ---------------------------------------------------------------- recorded values

void CObjectLogic::RecordTaskEvent()
{
    // Records the stored values as a choices event, chained to the previous one.
    chainIds[CHAIN_CHOICES] = RecordChoices(this, recordedValues, chainIds[CHAIN_CHOICES]);
}

void CObjectLogic::SetRecordedChoices(const std::vector<int32_t>& list)
{
    // The read position goes back to 0, so a task reads the values from the first one.
    recordedValues = list;
    readPosition = 0;
}

// ---------------------------------------------------------------- world

int CountWorldObjects(CWorldObject* worldRoot)
{
    // Every node with logic counts towards the highest id, whatever its kind. Example: ids 3 and 7
    // give NextRecorderId 8, and a world without logic gives 1.
    int32_t highest = 0;
    int count = 0;
    WalkWorldTree(worldRoot, [&](CWorldObject* n) {
        if (n->objectKind == CWorldObject::KIND_OBJECT)
            ++count;
        if (n->objectLogic)
            highest = std::max(highest, n->objectLogic->recorderId);
    });
    NextRecorderId = highest + 1;
    return count;
}
