#include "GAMES/Rulo2/behaviour/ObjectReferences.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/CTaskList.h"
#include "GAMES/Rulo2/behaviour/CTaskParam.h"
#include "GAMES/Rulo2/behaviour/Feedback.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/behaviour/ObjectIds.h"
#include "GAMES/Rulo2/behaviour/RecordControl.h"
#include "GAMES/Rulo2/behaviour/RecordEvents.h"
#include "GAMES/Rulo2/behaviour/TaskTypeTable.h"
#include "GAMES/Rulo2/behaviour/WatchLists.h"
#include "GAMES/Rulo2/interface/HudState.h"
#include "GAMES/Rulo2/interface/InterfaceGlobals.h"
#include "GAMES/Rulo2/navigation/DynamicCharacters.h"
#include "GAMES/Rulo2/navigation/NavigationGlobals.h"
#include "GAMES/Rulo2/navigation/PathFinder.h"
#include "GAMES/Rulo2/navigation/Perception.h"
#include "GAMES/Rulo2/render/CDynamicLights.h"
#include "GAMES/Rulo2/render/CGameCamera.h"
#include "GAMES/Rulo2/render/RenderGlobals.h"
#include "GAMES/Rulo2/world/CMacro.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/HouseFloors.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldTreeWalk.h"
#include "LIBS/System/ConstInit.h"
#include "LIBS/System/LogPrintf.h"

bool WorldClearing = false;
std::vector<SDroppedReference> DroppedReferences;

std::string ObjectDisplayName(const CWorldObject* node)
{
    if (!node)
        return "";
    if (const char* name = node->GetName(); name && *name)
        return name;
    if (const CObjectNode* definition = node->Definition())
        if (const char* name = definition->GetName(); name && *name)
            return name;
    return "unnamed";
}

namespace {

template <class T>
void Null(T*& pointer, const CWorldObject* node)
{
    if (pointer == node)
        pointer = nullptr;
}

// Entries of a list of records whose `field` names the node go.
template <class List, class Field>
void EraseWhere(List& list, Field field, const CWorldObject* node)
{
    std::erase_if(list, [&](const auto& entry) { return entry.*field == node; });
}

bool NamesNode(const CActionEntry& a, const CWorldObject* node)
{
    return a.source == node || a.target == node || a.walkTarget == node;
}

void ForgetInRunTimeLists(CWorldObject* node)
{
    std::erase(ActiveObjectList, node);
    std::erase(ActiveCharacters, node);
    DynamicCharacters.Forget(node);
    std::erase(CarList, node);
    std::replace(SpawnedObjects.begin(), SpawnedObjects.end(), node, static_cast<CWorldObject*>(nullptr));
    std::erase(BurglaryHouses, node);
    std::erase(BurglaryCharacters, node);
    std::erase(SoundSensorList, node);
    std::erase(VisibleInteriors, node);
    std::erase(HudGangCharacters, node);
    std::erase(LightList, node);
    if (node->objectKind == CWorldObject::KIND_LIGHT)
        DynamicLights.Forget(node);
    std::erase(FadedObjects, node);
    std::erase_if(RequestQueue, [node](const CActionEntry& a) { return NamesNode(a, node); });
    EraseWhere(VisibleObjects, &SVisibleEntry::node, node);
    EraseWhere(TriggerAreaList, &STriggerArea::area, node);
    EraseWhere(ProximityList, &SProximity::object, node);
    EraseWhere(LightBarrierList, &SLightBarrier::node, node);
    EraseWhere(CrackingList, &SCrackedObject::node, node);
    EraseWhere(CrackingList, &SCrackedObject::cracker, node);
    EraseWhere(GangMemberList, &SGangMember::object, node);
    EraseWhere(TransparentBatches, &STransparentBatch::object, node);
    EraseWhere(OpenPassages, &SOpenPassage::object, node);
    for (SOccluder& o : Occluders)
        Null(o.object, node);
    for (SOpenPassage& p : OpenPassages)
        Null(p.floor, node);
    for (SPlanMember& m : PlanMemberArray)
        Null(m.member, node);
    RemoveTextBubble(node);
    for (CWorldObject** single :
         {&CurrentCharacter, &Hero, &HeroCar, &PendingStopCharacter, &SpecialObject, &CurrentHouse,
          &HudSelectedCharacter, &HudExemptObject, &HudFocusObject, &StoredCharacter, &HidingLocker,
          &CurrentInteractionObject, &HeldObject, &PickedObject, &PointedObject, &CurrentLocationFloor,
          &GameCamera.focusObject, &GameCamera.thumbnailObject})
        Null(*single, node);
}

// The objects gone since the world's lists were last searched for them, with what the search
// needs of each once it is freed: its name, whether it was a character, and whether the task
// lists are to be searched (not while the whole world is cleared).
struct SGone
{
    static constexpr size_t kNone = size_t(-1);
    struct SObject
    {
        std::string name;
        bool character = false;
    };
    std::unordered_map<const CWorldObject*, size_t> index;
    std::vector<SObject> objects;
    bool anyCharacter = false;
    bool scrubTasks = false;

    void Add(const CWorldObject* node, bool scrub)
    {
        if (!index.emplace(node, objects.size()).second)
            return;
        const bool character = node->objectLogic && node->objectLogic->IsCharacter();
        objects.push_back({ObjectDisplayName(node), character});
        anyCharacter = anyCharacter || (character && scrub);
        scrubTasks = scrubTasks || scrub;
    }
    size_t Find(const CWorldObject* node) const
    {
        if (!node || index.empty())
            return kNone;
        const auto at = index.find(node);
        return at == index.end() ? kNone : at->second;
    }
    bool Holds(const CWorldObject* node) const { return Find(node) != kNone; }
};

// What a search dropped, numbered by the gone object it named: sorted by that number, the
// drops come in the order the objects went, as they did when each object was searched for alone.
using SDrops = std::vector<std::pair<size_t, SDroppedReference>>;

// The action's names of gone objects are cleared; each distinct one is recorded as dropped.
bool DropGoneInAction(CActionEntry& a, const SGone& gone, const std::string& owner, const std::string& task,
                      SDrops& drops)
{
    bool found = false;
    size_t seen[3] = {SGone::kNone, SGone::kNone, SGone::kNone};
    int count = 0;
    for (CWorldObject** field : {&a.source, &a.target, &a.walkTarget}) {
        const size_t at = gone.Find(*field);
        if (at == SGone::kNone)
            continue;
        *field = nullptr;
        found = true;
        if (std::find(seen, seen + count, at) == seen + count) {
            seen[count++] = at;
            drops.push_back({at, {owner, task, gone.objects[at].name}});
        }
    }
    return found;
}

// Takes the gone objects out of one task list and the lists below it; every reference
// taken out is recorded under `owner`.
bool ScrubTaskList(CTaskList* list, const SGone& gone, const std::string& owner, SDrops& drops)
{
    if (!list)
        return false;
    bool found = false;
    for (const auto& item : list->tasks) {
        const STaskTypeRow* row = TaskTypeRow(item->taskType);
        const std::string task = std::string("task \"") + (row && row->name ? row->name : "") + "\"";
        for (const auto& p : item->parameters) {
            if (!p)
                continue;
            CWorldObject** object = nullptr;
            if (auto* ref = dynamic_cast<CObjectRefParam*>(p.get()))
                object = &ref->object;
            else if (auto* recorded = dynamic_cast<CRecordedObjectParam*>(p.get()))
                object = &recorded->object;
            else if (auto* action = dynamic_cast<CActionParam*>(p.get()))
                found = DropGoneInAction(action->action, gone, owner, task, drops) || found;
            if (const size_t at = object ? gone.Find(*object) : SGone::kNone; at != SGone::kNone) {
                *object = nullptr;
                drops.push_back({at, {owner, task, gone.objects[at].name}});
                found = true;
            }
        }
    }
    for (const auto& d : list->dependencies) {
        found = DropGoneInAction(d->action, gone, owner, "a dependency", drops) || found;
        found = ScrubTaskList(d->childList.get(), gone, owner, drops) || found;
    }
    return found;
}

// The logic of another object: its task lists, and the run-time state that
// may name the gone objects. A running task that might hold one ends, so that
// the object starts its task again without it.
void ScrubLogic(CObjectLogic* logic, const SGone& gone, const std::string& owner, SDrops& drops)
{
    if (!logic)
        return;
    bool found = ScrubTaskList(logic->ownTaskList.get(), gone, owner, drops);
    // A running list that is neither its own nor its definition's (those are scanned with the definitions).
    const CObjectLogic* definition = logic->Template();
    if (logic->taskList && logic->taskList != logic->ownTaskList.get() &&
        (!definition || logic->taskList != definition->ownTaskList.get()))
        found = ScrubTaskList(logic->taskList, gone, owner, drops) || found;
    std::erase_if(logic->referrers, [&](const CWorldObject* n) { return gone.Holds(n); });
    std::erase_if(logic->attachedObjects, [&](const CWorldObject* n) { return gone.Holds(n); });
    bool running = false;
    for (CWorldObject** field : {&logic->action.source, &logic->action.target, &logic->action.walkTarget})
        if (gone.Holds(*field)) {
            *field = nullptr;
            running = true;
        }
    for (CActionEntry& a : logic->actionStack)
        for (CWorldObject** field : {&a.source, &a.target, &a.walkTarget})
            if (gone.Holds(*field)) {
                *field = nullptr;
                running = true;
            }
    // A character that goes may be any task's partner, user or occupant.
    if (logic->task && (found || running || gone.anyCharacter))
        logic->DeleteCurrentTask();
}

// The references of every other object, placed, waiting in the paste buffer or
// the preview, or a definition's template: one walk for all the objects gone.
void ForgetInTaskLists(const SGone& gone)
{
    SDrops drops;
    for (CWorldObject* root : {WorldRoot, PasteRoot, PreviewRoot})
        if (root)
            WalkWorldTree(root, [&](CWorldObject* n) {
                if (n->objectLogic && !gone.Holds(n))
                    ScrubLogic(n->objectLogic, gone, ObjectDisplayName(n), drops);
            });
    for (CObjectNode* d = ObjectList; d; d = d->NextDefinition())
        if (d->objectLogic)
            ScrubLogic(d->objectLogic, gone, d->GetName() ? d->GetName() : "", drops);
    // A macro's tasks name the world's objects too: placed later, they would act on whatever
    // took the gone object's place.
    std::function<void(CMacro*)> macros = [&](CMacro* first) {
        for (CMacro* m = first; m; m = m->NextMacro()) {
            if (m->content)
                WalkWorldTree(m->content, [&](CWorldObject* n) {
                    if (n->objectLogic && !gone.Holds(n))
                        ScrubLogic(n->objectLogic, gone,
                                   "macro \"" + std::string(m->GetName() ? m->GetName() : "") +
                                       "\": " + ObjectDisplayName(n),
                                   drops);
                });
            if (m->GetFirstChild())
                macros(m->FirstMacro());
        }
    };
    if (MacroListRoot && MacroListRoot->GetFirstChild())
        macros(MacroListRoot->FirstMacro());
    std::stable_sort(drops.begin(), drops.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [at, drop] : drops)
        DroppedReferences.push_back(std::move(drop));
}

VAREK_CONSTINIT int s_togetherDepth = 0;
// Made by the first object that goes while deletes go together.
VAREK_CONSTINIT SGone* s_gone = nullptr;

// The searches of the lists as long as the world: the node list, the logic numbers' table and
// every task list.
void ForgetGone()
{
    const std::unique_ptr<const SGone> taken(s_gone);
    s_gone = nullptr;
    if (!taken)
        return;
    const SGone& gone = *taken;
    std::erase_if(NodeTable, [&](const CWorldObject* n) { return gone.Holds(n); });
    for (CWorldObject*& entry : ObjectLogicTable)
        if (gone.Holds(entry))
            entry = nullptr;
    if (gone.scrubTasks)
        ForgetInTaskLists(gone);
}

// The save under way: the objects it writes, whose tasks are being written. They are gathered
// when the first reference is checked, as a sorted list: most worlds' task lists name no
// object, and a set of every node of a large world was a good part of its save's memory.
struct SReferenceCheck
{
    bool active = false;
    bool gathered = false;
    CWorldObject* root = nullptr;
    std::vector<const CWorldObject*> saved;
    std::string owner;
    std::string task;

    void Gather()
    {
        gathered = true;
        if (root)
            WalkWorldTree(root, [this](CWorldObject* n) { saved.push_back(n); });
        if (SpecialObject)
            saved.push_back(SpecialObject);
        std::sort(saved.begin(), saved.end());
    }
    bool Holds(const CWorldObject* object)
    {
        if (!gathered)
            Gather();
        return std::binary_search(saved.begin(), saved.end(), object);
    }
    void Forget(const CWorldObject* object)
    {
        if (object == root)
            root = nullptr;
        const auto at = std::lower_bound(saved.begin(), saved.end(), object);
        if (at != saved.end() && *at == object)
            saved.erase(at);
    }
};
VAREK_CONSTINIT SReferenceCheck s_check;

} // namespace

void ForgetWorldObject(CWorldObject* node)
{
    if (!node)
        return;
    ForgetInRunTimeLists(node);
    s_check.Forget(node);
    if (s_togetherDepth == 0) {
        std::erase(NodeTable, node);
        for (CWorldObject*& entry : ObjectLogicTable)
            Null(entry, node);
        if (!WorldClearing) {
            SGone gone;
            gone.Add(node, true);
            ForgetInTaskLists(gone);
        }
        return;
    }
    // Its name and kind are kept: the lists as long as the world are searched once the
    // deletes that go together have ended, and by then the node is freed.
    if (!s_gone)
        s_gone = new SGone;
    s_gone->Add(node, !WorldClearing);
}

CForgetTogether::CForgetTogether()
{
    ++s_togetherDepth;
}

CForgetTogether::~CForgetTogether()
{
    if (--s_togetherDepth == 0)
        ForgetGone();
}

void BeginReferenceCheck(CWorldObject* worldRoot)
{
    s_check = SReferenceCheck();
    s_check.active = true;
    s_check.root = worldRoot;
    // What earlier deletes took out is said with the save that leaves it out.
    for (const SDroppedReference& r : DroppedReferences)
        LogPrintf("Save: %s of \"%s\" referred to the deleted object \"%s\"; the reference was dropped",
                  r.task.c_str(), r.owner.c_str(), r.object.c_str());
    DroppedReferences.clear();
}

void EndReferenceCheck()
{
    s_check = SReferenceCheck();
}

void SetReferenceOwner(const std::string& owner)
{
    s_check.owner = owner;
}

void SetReferenceTask(const CTaskItem* item)
{
    const STaskTypeRow* row = item ? TaskTypeRow(item->taskType) : nullptr;
    s_check.task =
        item ? std::string("task \"") + (row && row->name ? row->name : "") + "\"" : "a dependency";
}

bool SavedWorldHolds(const CWorldObject* object)
{
    if (!object || !s_check.active || s_check.Holds(object))
        return true;
    // A cut object waits in the paste buffer: the task names it again once it is pasted.
    const CWorldObject* cut = nullptr;
    if (PasteRoot)
        WalkWorldTree(PasteRoot, [&](CWorldObject* n) {
            if (n == object)
                cut = n;
        });
    if (cut) {
        LogPrintf("Save: %s of \"%s\" names \"%s\", which was cut and is not pasted yet; the world file "
                  "leaves the reference out",
                  s_check.task.c_str(), s_check.owner.c_str(), ObjectDisplayName(cut).c_str());
        return false;
    }
    // Not dereferenced: the object is not in the world written, whatever became of it.
    LogPrintf("Save: %s of \"%s\" refers to an object that is not in the world; the reference was dropped",
              s_check.task.c_str(), s_check.owner.c_str());
    return false;
}

namespace {

std::string TaskText(const CTaskItem& item)
{
    const STaskTypeRow* row = TaskTypeRow(item.taskType);
    return std::string("task \"") + (row && row->name ? row->name : "") + "\"";
}

void AddAction(STaskReferences& r, CActionEntry& action)
{
    r.objects = {&action.source, &action.target, &action.walkTarget};
    // A slot code names the item through the gang's slots, not by its definition.
    if (action.slotCode == -1)
        r.items = {&action.item};
}

void WalkMacros(CMacro* first,
                const std::function<void(CTaskList*, const std::string&, CWorldObject*)>& visit)
{
    for (CMacro* m = first; m; m = m->NextMacro()) {
        if (m->content)
            WalkWorldTree(m->content, [&](CWorldObject* n) {
                if (n->objectLogic && n->objectLogic->ownTaskList)
                    visit(n->objectLogic->ownTaskList.get(), ObjectDisplayName(n), n);
            });
        if (m->GetFirstChild())
            WalkMacros(m->FirstMacro(), visit);
    }
}

} // namespace

void ForEachTaskReference(CTaskList* list, const std::function<void(STaskReferences&)>& visit)
{
    if (!list)
        return;
    for (const auto& item : list->tasks)
        for (const auto& p : item->parameters) {
            if (!p)
                continue;
            STaskReferences r;
            r.task = TaskText(*item);
            if (auto* ref = dynamic_cast<CObjectRefParam*>(p.get())) {
                r.objects = {&ref->object};
                r.pending = &ref->pending;
            } else if (auto* inv = dynamic_cast<CInvItemParam*>(p.get())) {
                r.items = {&inv->item};
                r.pending = &inv->pending;
            } else if (auto* recorded = dynamic_cast<CRecordedObjectParam*>(p.get())) {
                r.objects = {&recorded->object};
            } else if (auto* code = dynamic_cast<CActionCodeParam*>(p.get())) {
                AddAction(r, code->action);
                r.pending = &code->pending;
            } else if (auto* action = dynamic_cast<CActionParam*>(p.get())) {
                AddAction(r, action->action);
            } else {
                continue;
            }
            visit(r);
        }
    for (const auto& d : list->dependencies) {
        STaskReferences r;
        r.task = "a dependency";
        AddAction(r, d->action);
        r.pending = &d->actionPending;
        visit(r);
        ForEachTaskReference(d->childList.get(), visit);
    }
}

void ForEachOwnTaskList(
    const std::function<void(CTaskList*, const std::string& owner, CWorldObject* node)>& visit)
{
    for (CWorldObject* root : {WorldRoot, PasteRoot, PreviewRoot})
        if (root)
            WalkWorldTree(root, [&](CWorldObject* n) {
                if (n->objectLogic && n->objectLogic->ownTaskList)
                    visit(n->objectLogic->ownTaskList.get(), ObjectDisplayName(n), n);
            });
    if (MacroListRoot && MacroListRoot->GetFirstChild())
        WalkMacros(MacroListRoot->FirstMacro(), visit);
    for (CObjectNode* d = ObjectList; d; d = d->NextDefinition())
        if (d->objectLogic && d->objectLogic->ownTaskList)
            visit(d->objectLogic->ownTaskList.get(), d->GetName() ? d->GetName() : "", nullptr);
}

void MoveTaskReferences(const std::unordered_map<const CWorldObject*, CWorldObject*>& moved,
                        const CWorldObject* keepBelow)
{
    if (moved.empty())
        return;
    ForEachOwnTaskList([&](CTaskList* list, const std::string&, CWorldObject* node) {
        if (keepBelow && node && node->IsDescendantOf(keepBelow))
            return;
        ForEachTaskReference(list, [&](STaskReferences& r) {
            for (CWorldObject** o : r.objects)
                if (const auto it = *o ? moved.find(*o) : moved.end(); it != moved.end())
                    *o = it->second;
        });
    });
}
