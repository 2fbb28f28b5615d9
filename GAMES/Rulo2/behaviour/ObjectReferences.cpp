#include "GAMES/Rulo2/behaviour/ObjectReferences.h"

#include <algorithm>
#include <functional>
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
    std::erase(NodeTable, node);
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
    for (CWorldObject*& entry : ObjectLogicTable)
        Null(entry, node);
    RemoveTextBubble(node);
    for (CWorldObject** single :
         {&CurrentCharacter, &Hero, &HeroCar, &PendingStopCharacter, &SpecialObject, &CurrentHouse,
          &HudSelectedCharacter, &HudExemptObject, &HudFocusObject, &StoredCharacter, &HidingLocker,
          &CurrentInteractionObject, &HeldObject, &PickedObject, &PointedObject, &CurrentLocationFloor,
          &GameCamera.focusObject, &GameCamera.thumbnailObject})
        Null(*single, node);
}

// Takes the node out of one task list and the lists below it; every reference
// taken out is recorded under `owner`.
bool ScrubTaskList(CTaskList* list, const CWorldObject* node, const std::string& owner,
                   const std::string& name)
{
    if (!list)
        return false;
    bool found = false;
    auto drop = [&](const std::string& task) {
        DroppedReferences.push_back({owner, task, name});
        found = true;
    };
    for (const auto& item : list->tasks) {
        const STaskTypeRow* row = TaskTypeRow(item->taskType);
        const std::string task = std::string("task \"") + (row && row->name ? row->name : "") + "\"";
        for (const auto& p : item->parameters) {
            if (!p)
                continue;
            if (auto* ref = dynamic_cast<CObjectRefParam*>(p.get()); ref && ref->object == node) {
                ref->object = nullptr;
                drop(task);
            } else if (auto* recorded = dynamic_cast<CRecordedObjectParam*>(p.get());
                       recorded && recorded->object == node) {
                recorded->object = nullptr;
                drop(task);
            } else if (auto* action = dynamic_cast<CActionParam*>(p.get());
                       action && NamesNode(action->action, node)) {
                Null(action->action.source, node);
                Null(action->action.target, node);
                Null(action->action.walkTarget, node);
                drop(task);
            }
        }
    }
    for (const auto& d : list->dependencies) {
        if (NamesNode(d->action, node)) {
            Null(d->action.source, node);
            Null(d->action.target, node);
            Null(d->action.walkTarget, node);
            drop("a dependency");
        }
        found = ScrubTaskList(d->childList.get(), node, owner, name) || found;
    }
    return found;
}

// The logic of another object: its task lists, and the run-time state that
// may name the node. A running task that might hold the node ends, so that
// the object starts its task again without it.
void ScrubLogic(CObjectLogic* logic, const CWorldObject* node, const std::string& owner,
                const std::string& name)
{
    if (!logic)
        return;
    bool found = ScrubTaskList(logic->ownTaskList.get(), node, owner, name);
    // A running list that is neither its own nor its definition's (those are scanned with the definitions).
    const CObjectLogic* definition = logic->Template();
    if (logic->taskList && logic->taskList != logic->ownTaskList.get() &&
        (!definition || logic->taskList != definition->ownTaskList.get()))
        found = ScrubTaskList(logic->taskList, node, owner, name) || found;
    std::erase(logic->referrers, node);
    std::erase(logic->attachedObjects, node);
    bool running = NamesNode(logic->action, node);
    Null(logic->action.source, node);
    Null(logic->action.target, node);
    Null(logic->action.walkTarget, node);
    for (CActionEntry& a : logic->actionStack) {
        running = running || NamesNode(a, node);
        Null(a.source, node);
        Null(a.target, node);
        Null(a.walkTarget, node);
    }
    // A character that goes may be any task's partner, user or occupant.
    const bool character = node->objectLogic && node->objectLogic->IsCharacter();
    if (logic->task && (found || running || character))
        logic->DeleteCurrentTask();
}

// The references of every other object, placed, waiting in the paste buffer or
// the preview, or a definition's template.
void ForgetInTaskLists(CWorldObject* node)
{
    const std::string name = ObjectDisplayName(node);
    for (CWorldObject* root : {WorldRoot, PasteRoot, PreviewRoot})
        if (root)
            WalkWorldTree(root, [&](CWorldObject* n) {
                if (n != node && n->objectLogic)
                    ScrubLogic(n->objectLogic, node, ObjectDisplayName(n), name);
            });
    for (CObjectNode* d = ObjectList; d; d = d->NextDefinition())
        if (d->objectLogic)
            ScrubLogic(d->objectLogic, node, d->GetName() ? d->GetName() : "", name);
    // A macro's tasks name the world's objects too: placed later, they would act on whatever
    // took the gone object's place.
    std::function<void(CMacro*)> macros = [&](CMacro* first) {
        for (CMacro* m = first; m; m = m->NextMacro()) {
            if (m->content)
                WalkWorldTree(m->content, [&](CWorldObject* n) {
                    if (n != node && n->objectLogic)
                        ScrubLogic(n->objectLogic, node,
                                   "macro \"" + std::string(m->GetName() ? m->GetName() : "") +
                                       "\": " + ObjectDisplayName(n),
                                   name);
                });
            if (m->GetFirstChild())
                macros(m->FirstMacro());
        }
    };
    if (MacroListRoot && MacroListRoot->GetFirstChild())
        macros(MacroListRoot->FirstMacro());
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
    if (!WorldClearing)
        ForgetInTaskLists(node);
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
