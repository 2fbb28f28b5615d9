/*
 * Keeps the runtime record of objects the gang carries or owns: each instance is a private copy of
 * an object definition, mapped back to its source in Templates and recorded in ObjectInstances
 * under an id from NextInstanceId. AddInstance makes the copy, puts it in the owner's bag during
 * planning or a burglary and records an event while recording. Removal and deletion clear every
 * slot pointing at a copy before freeing it. UpdateCarriedLoad sums each plan member's load, turns
 * it into a pathfinder speed and a bag variant through LoadEffects, and SelectBagVariant trims the
 * member's draw list to that bag mesh. Spawned world nodes are kept in SpawnedObjects until
 * DeleteRuntimeWorldObject takes them out of the runtime lists.
 */
#include "GAMES/Rulo2/world/ObjectInstances.h"

#include <algorithm>
#include <cstdlib>
#include <strings.h>
#include <unordered_map>

#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/Feedback.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/behaviour/RecordEvents.h"
#include "GAMES/Rulo2/interface/TextBubbles.h"
#include "GAMES/Rulo2/world/CMeshDrawing.h"
#include "GAMES/Rulo2/world/CMeshNode.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/HouseFloors.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "LIBS/System/ConstInit.h"

// Positions in this vector are the indices the Find functions return and DeleteObjectInstance
// takes; any erase shifts the later ones down.
std::vector<ObjectInstance> ObjectInstances;
// Nodes made by SpawnInstanceNode. DeleteRuntimeWorldObject nulls a node's slot instead of erasing
// it, so entries can be null.
std::vector<CWorldObject*> SpawnedObjects;
// Starts at 1, so the 0 that CreateObjectInstance and CloneObjectInstance return for a missing
// definition is never a real id; ClearObjectInstances resets it.
int32_t NextInstanceId = 1;

namespace {

// Copy -> the definition it was copied from.
constinit CMadeOnUse<std::unordered_map<const CObjectNode*, CObjectNode*>> Templates;

// The phases in which new instances go into bags, carried load slows members and item events are
// recorded.
bool PlanningOrBurglary()
{
    return GamePhase == PHASE_PLANNING || GamePhase == PHASE_BURGLARY;
}

void CopyLogic(CObjectLogic& to, const CObjectLogic& from)
{
    to.CopyDefinition(from);
}

// A copy of the definition that is not put on the object list.
CObjectNode* CopyDefinition(const CObjectNode* source)
{
    // ObjectList is set aside only while the constructor runs and is restored right after, which
    // keeps the copy off the list.
    CObjectNode* listed = ObjectList;
    ObjectList = nullptr;
    auto* copy = new CObjectNode(source->name);
    ObjectList = listed;
    copy->index = source->index;
    copy->id = source->id;
    copy->word = source->word;
    copy->group = source->group;
    copy->groupPath = source->groupPath;
    // Appending through the tail pointer keeps the copied states in the source's order.
    CObjectState** tail = &copy->firstState;
    for (const CObjectState* s = source->firstState; s; s = s->next) {
        auto* state = new CObjectState(s->name);
        state->id = s->id;
        state->modelEntry = s->modelEntry;
        state->value = s->value;
        state->animStart = s->animStart;
        state->animEnd = s->animEnd;
        state->animSpeed = s->animSpeed;
        state->attachments = s->attachments;
        state->flagA = s->flagA;
        state->flagB = s->flagB;
        *tail = state;
        tail = &state->next;
    }
    // The copy always gets a logic of its own, left default when the source has none.
    copy->objectLogic = new CObjectLogic;
    if (source->objectLogic)
        CopyLogic(*copy->objectLogic, *source->objectLogic);
    return copy;
}

void DeleteCopy(CObjectNode* copy)
{
    if (!copy)
        return;
    // The copy leaves Templates first, so TemplateOf returns null for it from here on.
    Templates->erase(copy);
    // Nothing may keep pointing at the deleted copy: not the gang's slots, not a recorded event
    // (a rewind over its pick-up deletes it while the events of its use stay), not the hand that
    // held it ready (the next click would use a thing the gang no longer has).
    ForgetCarriedCopy(copy);
    if (ActiveItem == copy)
        ActiveItem = nullptr;
    for (SPlanMember& m : PlanMemberArray) {
        for (SItemSlot& s : m.hands)
            if (s.item == copy)
                s = SItemSlot();
        for (SItemSlot& s : m.bag)
            if (s.item == copy)
                s = SItemSlot();
    }
    delete copy;
}

void AppendItemEvent(int32_t kind, CWorldObject* owner, const ObjectInstance& r, uint32_t last)
{
    // The event's words are the record id, the object type and a final value: 0 for an addition,
    // the held flag for a removal.
    const int32_t words[3] = {r.id, InstanceObjectType(r.object), int32_t(last)};
    RecordItemEvent(kind, owner ? owner->objectLogic : nullptr, r.sourceNode, r.object, words);
}

int32_t AddInstance(CObjectNode* source, CWorldObject* owner, CWorldObject* sourceNode,
                    const CObjectLogic* nodeLogic)
{
    CObjectNode* copy = CopyDefinition(source);
    (*Templates)[copy] = source;
    if (nodeLogic) {
        // The placed object's own parts go with the carried copy; the others stay the definition's.
        if (nodeLogic->ownKindData || nodeLogic->ownConditions || nodeLogic->ownTaskList) {
            CObjectLogic own;
            own.CopyDefinition(*nodeLogic);
            CObjectLogic& to = *copy->objectLogic;
            if (own.ownKindData)
                to.ownKindData = std::move(own.ownKindData);
            if (own.ownConditions)
                to.ownConditions = std::move(own.ownConditions);
            if (own.ownTaskList)
                to.ownTaskList = std::move(own.ownTaskList);
        }
        copy->objectLogic->instance = 1;
        // The copy has no world node, so its logic is initialised with null.
        copy->objectLogic->Init(nullptr);
    }
    ObjectInstance record;
    // Whatever the phase, the thing weighs in its owner's load. Only what is got in a plan or a
    // burglary is marked taken, for the loot its results count: what the gang gets in the street (a
    // gift, a purchase) is simply the gang's, as a burglary's take is after it.
    record.active = 1;
    record.taken = PlanningOrBurglary() ? 1 : 0;
    record.object = copy;
    record.id = NextInstanceId++;
    record.owner = owner;
    record.sourceNode = sourceNode;
    const int32_t kind = InstanceObjectKind(copy);
    // In a burglary a kind 1 thing stores the first member's factor and up to three others. With
    // five members, others = min(3, 4) = 3, so members 1 to 3 fill the slots and member 4 is left
    // out; with one member none are filled.
    if (GamePhase == PHASE_BURGLARY && kind == 1 && !PlanMemberArray.empty()) {
        record.memberFactor = PlanMemberArray[0].memberFactor;
        const size_t others = std::min<size_t>(3, PlanMemberArray.size() - 1);
        for (size_t i = 0; i < others; ++i) {
            record.otherFactors[i] = PlanMemberArray[i + 1].memberFactor;
            record.otherMembers[i] = PlanMemberArray[i + 1].member;
        }
    }
    ObjectInstances.push_back(record);
    if (owner && PlanningOrBurglary()) {
        // Kinds other than 1 go into the owner's first empty bag slot; with a full bag the record
        // still stands but no slot holds it.
        if (kind != 1)
            for (SPlanMember& m : PlanMemberArray) {
                if (m.member != owner)
                    continue;
                for (SItemSlot& slot : m.bag)
                    if (!slot.item) {
                        slot.item = copy;
                        break;
                    }
            }
        if (GamePhase == PHASE_PLANNING && RecordState == RECORD_RECORD)
            AppendItemEvent(EVENT_ITEM_ADDED, owner, record, 0);
    }
    UpdateCarriedLoad();
    // The id, not the index in ObjectInstances, is returned.
    return record.id;
}

CObjectLogic* LogicOf(const CWorldObject* node)
{
    return node ? node->objectLogic : nullptr;
}

} // namespace

CObjectNode* TemplateOf(const CObjectNode* copy)
{
    auto it = Templates->find(copy);
    // Null for anything that is not a live copy, a definition included.
    return it == Templates->end() ? nullptr : it->second;
}

int32_t InstanceObjectType(const CObjectNode* copy)
{
    return copy ? int32_t(copy->index) : -1;
}

int32_t InstanceObjectKind(const CObjectNode* copy)
{
    return copy && copy->objectLogic ? copy->objectLogic->Kind() : -1;
}

float CarriedWeight(const CObjectNode* object)
{
    const CKindData* data =
        object && object->objectLogic ? object->objectLogic->EffectiveKindData() : nullptr;
    // Weight is scaled by 100; a thing without kind data weighs 0.
    return data ? 100.0f * data->Weight() : 0.0f;
}

int32_t CreateObjectInstance(CObjectNode* definition, CWorldObject* owner)
{
    if (!definition)
        return 0;
    // When given a copy, its source is used instead, so a copy of a copy still maps straight to
    // the original definition.
    CObjectNode* source = TemplateOf(definition);
    return AddInstance(source ? source : definition, owner, nullptr, nullptr);
}

int32_t CloneObjectInstance(CWorldObject* node, CWorldObject* owner)
{
    CObjectNode* definition = node ? node->Definition() : nullptr;
    if (!definition)
        return 0;
    CObjectNode* source = TemplateOf(definition);
    // An empty logic stands in for a node without one, so a clone always gets the instance flag
    // and an Init; it has no own parts to move.
    static const CObjectLogic none;
    return AddInstance(source ? source : definition, owner, node,
                       node->objectLogic ? node->objectLogic : &none);
}

int32_t FindInstanceByObject(const CObjectNode* copy)
{
    for (size_t i = 0; i < ObjectInstances.size(); ++i)
        if (ObjectInstances[i].object == copy)
            return int32_t(i);
    return -1;
}

int32_t FindInstanceByIdAndType(int32_t id, int32_t objectType)
{
    for (size_t i = 0; i < ObjectInstances.size(); ++i)
        if (ObjectInstances[i].id == id && InstanceObjectType(ObjectInstances[i].object) == objectType)
            return int32_t(i);
    return -1;
}

int32_t FindBestInstanceOfType(int32_t objectType)
{
    int32_t best = -1;
    float bestValue = 0.0f;
    for (size_t i = 0; i < ObjectInstances.size(); ++i) {
        const CObjectNode* object = ObjectInstances[i].object;
        if (InstanceObjectType(object) != objectType)
            continue;
        const CObjectLogic* logic = object->objectLogic;
        const float value = logic ? logic->CrimeRecords() : 0.0f;
        // The first record of the type is taken whatever its value; after that only a strictly
        // higher CrimeRecords value wins, so ties keep the earliest record.
        if (best < 0 || value > bestValue) {
            best = int32_t(i);
            bestValue = value;
        }
    }
    return best;
}

void RemoveObjectInstance(const CObjectNode* object)
{
    if (!object)
        return;
    int32_t at = -1;
    // Searched from the end: passing a definition removes the most recent copy made from it.
    for (size_t i = ObjectInstances.size(); i-- > 0;) {
        const CObjectNode* copy = ObjectInstances[i].object;
        if (copy == object || (copy && TemplateOf(copy) == object)) {
            at = int32_t(i);
            break;
        }
    }
    if (at < 0)
        return;
    ObjectInstance& record = ObjectInstances[size_t(at)];
    CWorldObject* ownerFound = nullptr;
    // A copy found in a hand is only marked held and kept; one found in a bag loses its slot. The
    // owner is the last member found holding it.
    if (PlanningOrBurglary()) {
        for (SPlanMember& m : PlanMemberArray) {
            for (SItemSlot& s : m.hands)
                if (s.item == record.object) {
                    record.held = 1;
                    ownerFound = m.member;
                }
            for (SItemSlot& s : m.bag)
                if (s.item == record.object) {
                    s = SItemSlot();
                    ownerFound = m.member;
                }
        }
    }
    if (GamePhase == PHASE_PLANNING && RecordState == RECORD_RECORD && ownerFound)
        AppendItemEvent(EVENT_ITEM_REMOVED, ownerFound, record, record.held);
    // Held records stay in ObjectInstances until RemoveHeldInstances deletes them.
    if (!record.held) {
        CObjectNode* copy = record.object;
        ObjectInstances.erase(ObjectInstances.begin() + at);
        DeleteCopy(copy);
    }
    UpdateCarriedLoad();
}

void DeleteObjectInstance(int32_t index)
{
    // Out-of-range indices, including the -1 the Find functions return, do nothing.
    if (index < 0 || size_t(index) >= ObjectInstances.size())
        return;
    CObjectNode* copy = ObjectInstances[size_t(index)].object;
    ObjectInstances.erase(ObjectInstances.begin() + index);
    DeleteCopy(copy);
    UpdateCarriedLoad();
}

void ClearObjectInstances()
{
    std::vector<ObjectInstance> records;
    // ObjectInstances is already empty while the copies are deleted one by one.
    records.swap(ObjectInstances);
    for (ObjectInstance& r : records)
        DeleteCopy(r.object);
    Templates->clear();
    NextInstanceId = 1;
}

void RemoveHeldInstances()
{
    // Walking backwards lets each erase happen without skipping the record that moves into its
    // place.
    for (size_t i = ObjectInstances.size(); i-- > 0;) {
        if (!ObjectInstances[i].held)
            continue;
        CObjectNode* copy = ObjectInstances[i].object;
        ObjectInstances.erase(ObjectInstances.begin() + ptrdiff_t(i));
        DeleteCopy(copy);
    }
}

void LoadEffects(float load, float capacity, float* speedFactor, int32_t* bagVariant)
{
    float speed = 1.0f;
    int32_t variant = 0;
    if (capacity > 0.0f) {
        // Example: capacity 30, load 10 gives speed 1 - (10/30) * 0.2 ≈ 0.933 and, as 10 is not
        // below 10 but is below 20, variant 2. Speed reaches its 0.1 floor at 4.5 times capacity.
        // A capacity of 0 or less leaves speed 1 and variant 0.
        speed = std::max(0.1f, 1.0f - (load / capacity) * 0.2f);
        if (load == 0.0f)
            variant = 0;
        else if (load < capacity / 3.0f)
            variant = 1;
        else if (load < 2.0f * capacity / 3.0f)
            variant = 2;
        else
            variant = 3;
    }
    if (speedFactor)
        *speedFactor = speed;
    if (bagVariant)
        *bagVariant = variant;
}

void UpdateCarriedLoad()
{
    // Outside planning and burglary every member's pathfinder speed goes back to 1, and bag meshes
    // are left as they are.
    if (!PlanningOrBurglary()) {
        for (SPlanMember& m : PlanMemberArray)
            if (CObjectLogic* logic = LogicOf(m.member))
                if (PATHFINDER* p = logic->GetPathfinder())
                    p->speedFactor = 1.0f;
        return;
    }
    for (SPlanMember& m : PlanMemberArray) {
        float load = 0.0f;
        // An item adds its weight once for each unheld record of it; an item with no record adds
        // nothing.
        auto countItem = [&load](const CObjectNode* item) {
            for (const ObjectInstance& r : ObjectInstances)
                if (r.object == item && !r.held)
                    load += CarriedWeight(item);
        };
        for (const SItemSlot& s : m.hands)
            if (s.item)
                countItem(s.item);
        for (const SItemSlot& s : m.bag)
            if (s.item)
                countItem(s.item);
        // Every active, unheld record owned by the member also adds its weight, apart from kind 2,
        // whether or not it sits in a slot.
        for (const ObjectInstance& r : ObjectInstances)
            if (r.active && !r.held && r.owner && r.owner == m.member && InstanceObjectKind(r.object) != 2)
                load += CarriedWeight(r.object);
        CObjectLogic* logic = LogicOf(m.member);
        const float capacity = logic ? logic->CarryingCapacity() : 0.0f;
        float speed = 1.0f;
        int32_t variant = 0;
        LoadEffects(load, capacity, &speed, &variant);
        m.carriedLoad = load;
        if (logic)
            if (PATHFINDER* p = logic->GetPathfinder())
                p->speedFactor = speed;
        if (m.member)
            SelectBagVariant(m.member, variant);
    }
}

void SelectBagVariant(CWorldObject* node, int32_t variant)
{
    if (!node)
        return;
    CRootNode* root = nullptr;
    if (node->objectLogic && node->objectLogic->animation)
        root = node->objectLogic->animation->GetModelRoot();
    else
        root = node->GetShapeRoot();
    // Nothing is trimmed for a node without a root or a reference.
    if (!root || !node->reference)
        return;
    BuildDrawList(*root);
    int32_t count = 0;
    SDrawListEntry* entries = DrawListOf(*root, &count);
    // The draw list block starts with its entry count, where the list is shortened.
    auto* countWord = static_cast<int32_t*>(root->auxiliaryBlock);
    // Trimming goes on only when the block's count word matches the list just built.
    if (!entries || !countWord || *countWord != count)
        return;
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        const CMeshNode* mesh = entries[i].mesh;
        const char* name = mesh ? mesh->name : nullptr;
        // With variant 2, "Bag2" and "Box" are kept while "bag1" and "Bag3" are dropped. A mesh
        // named just "Bag" has '\0' as its fourth character, which never matches, so it is always
        // dropped.
        const bool otherBag = name && strncasecmp(name, "Bag", 3) == 0 && name[3] - '0' != variant;
        if (!otherBag)
            entries[kept++] = entries[i];
    }
    *countWord = kept;
}

CWorldObject* SpawnInstanceNode(CObjectNode* definition, bool withTaskLists)
{
    auto* node = new CWorldObject(nullptr);
    node->objectKind = CWorldObject::KIND_OBJECT;
    node->reference = definition;
    // Without a WorldRoot the node is made but not attached anywhere.
    if (WorldRoot)
        WorldRoot->AddChild(node);
    node->objectLogic = new CObjectLogic;
    // Task lists are copied from the definition only when asked for; otherwise the node starts
    // from a default logic.
    if (withTaskLists && definition && definition->objectLogic)
        CopyLogic(*node->objectLogic, *definition->objectLogic);
    node->objectLogic->Init(node);
    SpawnedObjects.push_back(node);
    const int32_t kind = node->objectLogic->Kind();
    // Kinds 4 to 6 join ActiveCharacters and kind 9 joins CarList, by the kind Init leaves.
    if (kind >= 4 && kind <= 6)
        ActiveCharacters.push_back(node);
    else if (kind == 9)
        CarList.push_back(node);
    return node;
}

namespace {

// Only the last matching element is erased, and at most one.
template <class T, class Match>
void EraseLastMatch(std::vector<T>& list, Match match)
{
    for (size_t i = list.size(); i-- > 0;)
        if (match(list[i])) {
            list.erase(list.begin() + ptrdiff_t(i));
            return;
        }
}

} // namespace

bool IsSpawnedObject(const CWorldObject* node)
{
    return node && std::find(SpawnedObjects.begin(), SpawnedObjects.end(), node) != SpawnedObjects.end();
}

void DeleteRuntimeWorldObject(CWorldObject* node)
{
    if (!node)
        return;
    // VisibleObjects loses only its last entry for the node; the lists below lose every
    // occurrence.
    EraseLastMatch(VisibleObjects, [node](const SVisibleEntry& e) { return e.node == node; });
    std::erase(ActiveObjectList, node);
    RemoveTextBubble(node);
    std::erase(ActiveCharacters, node);
    std::erase(CarList, node);
    // The slot is nulled rather than erased, so other entries keep their positions.
    std::replace(SpawnedObjects.begin(), SpawnedObjects.end(), node, static_cast<CWorldObject*>(nullptr));
    if (node == CurrentCharacter)
        CurrentCharacter = nullptr;
    // The runtime parts of the logic are released before the node itself is deleted.
    if (node->objectLogic)
        node->objectLogic->ReleaseRuntime();
    node->Delete();
}
