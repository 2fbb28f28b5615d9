#include "GAMES/Rulo2/world/GamePasses.h"

#include <algorithm>
#include <cmath>

#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/CTaskList.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/behaviour/ObjectIds.h"
#include "GAMES/Rulo2/behaviour/RecordControl.h"
#include "GAMES/Rulo2/behaviour/TaskTypeTable.h"
#include "GAMES/Rulo2/editor/terrain/CTerrainRules.h"
#include "GAMES/Rulo2/interface/HudState.h"
#include "GAMES/Rulo2/interface/InterfaceGlobals.h"
#include "GAMES/Rulo2/render/CGameCamera.h"
#include "GAMES/Rulo2/render/FramePasses.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/ChunkFile.h"
#include "GAMES/Rulo2/world/HouseFloors.h"
#include "GAMES/Rulo2/world/ObjectInstances.h"
#include "GAMES/Rulo2/world/SnapPoints.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldTree.h"
#include "GAMES/Rulo2/world/WorldTreeWalk.h"
#include "GAMES/Rulo2/world/WorldWalkers.h"
#include "LIBS/System/LogPrintf.h"
#include "platform/d3d/D3D.h"

std::vector<CWorldObject*> ObjectLogicTable;
SObjectPassHooks ObjectPassHooks;

namespace {

bool IsObjectNode(const CWorldObject* n)
{
    return n->objectKind == CWorldObject::KIND_OBJECT && n->Definition();
}

} // namespace

void SaveStartTransforms(CWorldObject* first)
{
    WalkWorldTree(first, [](CWorldObject* n) {
        CWorldObject::SExtras& extras = n->MakeExtras();
        extras.savedPosition = n->position;
        extras.savedAngle = n->angle;
    });
}

void RestoreTransforms(CWorldObject* first)
{
    WalkWorldTree(first, [](CWorldObject* n) {
        const CWorldObject::SExtras& extras = n->Extras();
        n->position = extras.savedPosition;
        n->angle = extras.savedAngle;
    });
}

void ClearRuntimeFlags(CWorldObject* first)
{
    WalkWorldTree(first, [](CWorldObject* n) { n->flags &= uint8_t(~0x0A); });
}

namespace {

bool PassIsGangMember(const CWorldObject* n)
{
    return std::any_of(PlanMemberArray.begin(), PlanMemberArray.end(),
                       [n](const SPlanMember& m) { return m.member == n; });
}

} // namespace

void CreateObjectLogic(CWorldObject* first)
{
    WalkWorldTree(first, [](CWorldObject* n) {
        n->factor = 1.0f;
        SetVisibility(n, VIS_HIDDEN);
        if (!IsObjectNode(n))
            return;
        CObjectNode* def = n->Definition();
        if (!n->objectLogic && def->objectLogic && def->objectLogic->ownKindData)
            n->objectLogic = new CObjectLogic;
        CObjectLogic* logic = n->objectLogic;
        if (!logic)
            return;
        logic->Init(n);
        // The hero's own task makes it what the camera follows.
        const CTaskItem* first = logic->taskList ? logic->taskList->FirstTask() : nullptr;
        const CTaskItem* current = logic->currentItem ? logic->currentItem : first;
        if (current && current->taskType == TASK_HERO && GameCamera.focusObject != n) {
            GameCamera.focusObject = n;
            GameCamera.lookAt = n->position;
            GameCamera.eye = n->position + CVector(0.3f, 1.0f, 0.0f);
        }
        if (!CurrentCharacter)
            CurrentCharacter = n;
        // In the burglary a gang member carries out what the plan recorded for it.
        if (GamePhase == PHASE_BURGLARY && PassIsGangMember(n))
            if (CTaskList* plan = logic->GetPlannedTaskList()) {
                logic->taskList = plan;
                logic->currentItem = plan->FirstTask();
            }
    });
}

void CreateMissingObjectLogic(CWorldObject* first)
{
    WalkWorldTree(first, [](CWorldObject* n) {
        if (!IsObjectNode(n))
            return;
        CObjectNode* def = n->Definition();
        if (!n->objectLogic && def->objectLogic && def->objectLogic->ownKindData)
            n->objectLogic = new CObjectLogic;
        if (n->objectLogic)
            n->objectLogic->recorderId = 0;
    });
}

void ActivateObjectLogic(CWorldObject* first)
{
    WalkWorldTree(first, [](CWorldObject* n) {
        CObjectLogic* logic = IsObjectNode(n) ? n->objectLogic : nullptr;
        if (!logic || !logic->taskList)
            return;
        logic->NextTask();
        if (ObjectPassHooks.stepWalk)
            ObjectPassHooks.stepWalk(n);
        const CKindData* data = logic->EffectiveKindData();
        if (data && data->processAlways)
            logic->Activate();
    });
}

void SkipStartTasks(CWorldObject* first)
{
    WalkWorldTree(first, [](CWorldObject* n) {
        CObjectLogic* logic = IsObjectNode(n) ? n->objectLogic : nullptr;
        CTaskList* list = logic ? logic->taskList : nullptr;
        if (!list || list->tasks.empty() || list->tasks.front()->taskType != TASK_BURGLARY_TARGET)
            return;
        // Every burglary target at the head of the list runs once (each ends in its first
        // update); the object then waits at its first other task for the activation.
        size_t i = 0;
        for (; i < list->tasks.size() && list->tasks[i]->taskType == TASK_BURGLARY_TARGET; ++i) {
            logic->currentItem = list->tasks[i].get();
            logic->NextTask();
        }
        logic->DeleteCurrentTask();
        logic->currentItem = i < list->tasks.size() ? list->tasks[i].get() : nullptr;
    });
}

namespace {

void AddReferrer(CWorldObject* target, CWorldObject* referrer)
{
    if (!target || !target->objectLogic || target == referrer)
        return;
    auto& list = target->objectLogic->referrers;
    if (std::find(list.begin(), list.end(), referrer) == list.end())
        list.push_back(referrer);
}

void CollectReferences(const CTaskList* list, CWorldObject* n)
{
    if (!list)
        return;
    for (const auto& item : list->tasks) {
        if (item->taskType != TASK_ALARMANLAGE)
            continue;
        for (const auto& p : item->parameters)
            if (p && p->typeId == PARAM_OBJECT)
                AddReferrer(static_cast<const CObjectRefParam*>(p.get())->object, n);
    }
    for (const auto& d : list->dependencies) {
        AddReferrer(d->action.target, n);
        CollectReferences(d->childList.get(), n);
    }
}

bool TaskListValid(const CTaskList* list)
{
    if (!list)
        return true;
    for (const auto& item : list->tasks) {
        const STaskTypeRow* row = TaskTypeRow(item->taskType);
        if (!row || !row->name)
            return false;
    }
    for (const auto& d : list->dependencies)
        if (!TaskListValid(d->childList.get()))
            return false;
    return true;
}

} // namespace

void UpdateIdLists(CWorldObject* first)
{
    WalkWorldTree(first, [](CWorldObject* n) {
        if (IsObjectNode(n) && n->objectLogic)
            CollectReferences(
                n->objectLogic->taskList ? n->objectLogic->taskList : n->objectLogic->ownTaskList.get(), n);
    });
}

void SyncObjectLogicForRecording(CWorldObject* first)
{
    static CTaskItem heroRecord(-1, TASK_HERO_RECORD);
    static CTaskItem idle(-1, TASK_DO_NOTHING);
    WalkWorldTree(first, [](CWorldObject* n) {
        CObjectLogic* logic = IsObjectNode(n) ? n->objectLogic : nullptr;
        if (!logic)
            return;
        RecordState = RECORD_CONTINUE;
        if (RecordingControl.skip) {
            logic->NextTask();
        } else if (n == RecordingControl.character) {
            // The recording hero takes the player's orders from its start list.
            if (logic->taskList) {
                logic->ResetTaskLists();
                logic->StartTask(&heroRecord, kNoTimeLimit);
            }
        } else if (PassIsGangMember(n) && (!logic->taskList || !logic->GetPlannedTaskList())) {
            logic->StartTask(&idle, kNoTimeLimit);
        } else {
            logic->NextTask();
        }
        RecordState = RECORD_RECORD;
    });
}

bool AllObjectLogicValid(const std::vector<CWorldObject*>& nodes)
{
    return std::all_of(nodes.begin(), nodes.end(), [](const CWorldObject* n) {
        const CObjectLogic* logic = n->objectLogic;
        return !logic || TaskListValid(logic->ownTaskList.get());
    });
}

void FlagAllObjectLogic(CWorldObject* first)
{
    WalkWorldTree(first, [](CWorldObject* n) {
        if (n->objectLogic)
            n->objectLogic->recordable = 1;
    });
}

void HideByBurglaryLevel(CWorldObject* first)
{
    WalkWorldTree(first, [](CWorldObject* n) {
        if (!IsObjectNode(n) || !n->objectLogic)
            return;
        const CObjectLogic& logic = *n->objectLogic;
        const CKindData* data = logic.EffectiveKindData();
        if (!data)
            return;
        bool hide = false;
        // The character the player leads always shows: a hero with a long record, or one whose
        // level has not come yet, would otherwise vanish under the player's hand.
        if (n == CurrentCharacter || n == HudExemptObject)
            hide = false;
        else if (data->minBurglaryLevel > BurglaryLevel)
            hide = true;
        else if (data->kind == KIND_CHARACTER_A)
            hide = logic.CrimeRecords() >= 0.5f;
        if (hide)
            n->flags |= 4;
        else
            n->flags &= uint8_t(~4);
    });
}

void SetBurglaryLevel(int32_t level)
{
    if (level < 1)
        LogPrintf("WARNING: illegale burglary-level");
    BurglaryLevel = level;
    HideByBurglaryLevel(WorldRoot);
}

void ReleaseObjectLogicRuntime(CWorldObject* first)
{
    WalkWorldTree(first, [](CWorldObject* n) {
        n->factor = 1.0f;
        SetVisibility(n, VIS_HIDDEN);
        if (IsObjectNode(n) && n->objectLogic) {
            n->objectLogic->ReleaseRuntime();
            n->objectLogic->ReleaseTaskLists();
        }
    });
}

void DeleteAttachedObjects(CWorldObject* first)
{
    WalkWorldTree(first, [](CWorldObject* n) {
        delete n->shadowTexture;
        n->shadowTexture = nullptr;
    });
}

void MaxObjectLogicNumber(CWorldObject* first, int32_t& maximum)
{
    WalkWorldTree(first, [&maximum](CWorldObject* n) {
        if (n->objectLogic)
            maximum = std::max(maximum, n->objectLogic->recorderId);
    });
}

namespace {

// Objects that the numbering counts: those with object logic and the object nodes, which get
// logic when the game starts or the world is saved.
bool TakesRecorderId(const CWorldObject* n)
{
    if (n->objectLogic)
        return n->objectLogic->recorderId != int32_t(kSpecialObjectId);
    return IsObjectNode(n);
}

} // namespace

void NumberObjectLogicOf(const std::vector<CWorldObject*>& nodes, std::vector<CWorldObject*>* table)
{
    // A stored id stays when it is in range and no object before it in tree order holds it.
    std::vector<CWorldObject*> byId(1, nullptr);
    int32_t highest = 0;
    for (CWorldObject* n : nodes) {
        if (!TakesRecorderId(n) || !n->objectLogic)
            continue;
        const int32_t id = n->objectLogic->recorderId;
        if (id < 1 || id > int32_t(kMaxObjectId))
            continue;
        if (byId.size() <= size_t(id))
            byId.resize(size_t(id) + 1, nullptr);
        if (byId[size_t(id)])
            continue;
        byId[size_t(id)] = n;
        highest = std::max(highest, id);
    }
    byId.resize(size_t(highest) + 1);
    size_t hole = 1;
    // The others follow in tree order; an object that has no logic yet still takes its place, so
    // the numbers stay the same once the game gives it one.
    for (CWorldObject* n : nodes) {
        if (!TakesRecorderId(n))
            continue;
        const int32_t stored = n->objectLogic ? n->objectLogic->recorderId : 0;
        if (stored >= 1 && stored <= highest && byId[size_t(stored)] == n)
            continue;
        size_t slot = byId.size();
        // Past the largest number a saved game keeps, a number freed by a deleted object is taken
        // first: an object numbered beyond it would lose its state in every saved game.
        if (slot > kMaxObjectId) {
            while (hole < byId.size() && byId[hole])
                ++hole;
            if (hole < byId.size())
                slot = hole;
        }
        if (slot == byId.size())
            byId.push_back(n);
        else
            byId[slot] = n;
        const int32_t id = int32_t(slot);
        if (n->objectLogic)
            n->objectLogic->recorderId = id;
    }
    NextRecorderId = int32_t(byId.size());
    if (table)
        *table = std::move(byId);
}

namespace {

// The nodes that may take a recorder id, in tree order: those with object logic and the object
// nodes.
std::vector<CWorldObject*> NodesTakingIds(CWorldObject* first)
{
    std::vector<CWorldObject*> nodes;
    WalkWorldTree(first, [&nodes](CWorldObject* n) {
        if (n->objectLogic || n->objectKind == CWorldObject::KIND_OBJECT)
            nodes.push_back(n);
    });
    return nodes;
}

} // namespace

size_t CountObjectsTakingIds(CWorldObject* first)
{
    size_t count = 0;
    WalkWorldTree(first, [&count](CWorldObject* n) { count += TakesRecorderId(n) ? 1 : 0; });
    return count;
}

void NumberObjectLogic(CWorldObject* first, std::vector<CWorldObject*>* table)
{
    NumberObjectLogicOf(NodesTakingIds(first), table);
}

void RegisterObjectLogicNumbers(CWorldObject* first)
{
    NumberObjectLogic(first, &ObjectLogicTable);
}

void NumberObjectLogicForSaving(CWorldObject* first)
{
    // One walk for the three passes over the same nodes.
    NumberObjectLogicForSaving(NodesTakingIds(first));
}

std::vector<CWorldObject*> PrepareWorldForSaving(CWorldObject* first)
{
    // A large world's nodes are not in the cache: each walk over them costs about as much as
    // writing them, and a save made four.
    std::vector<CWorldObject*> nodes;
    int32_t highest = 0;
    uint32_t counter = 1;
    WalkWorldTree(first, [&](CWorldObject* n) {
        if (n->objectLogic) {
            if (IsObjectNode(n))
                n->objectLogic->RemovePlannedTaskLists();
            highest = std::max(highest, n->objectLogic->recorderId);
        }
        n->index = counter++;
        if (n->objectLogic || n->objectKind == CWorldObject::KIND_OBJECT)
            nodes.push_back(n);
    });
    NextRecorderId = highest + 1;
    return nodes;
}

void NumberObjectLogicForSaving(const std::vector<CWorldObject*>& nodes)
{
    NumberObjectLogicOf(nodes, nullptr);
    // Only objects with their own definition store their id; the others are numbered after the
    // highest stored one on loading, and are numbered so now, so that what the file names them
    // by names them again.
    for (CWorldObject* n : nodes)
        if (n->objectLogic && !n->objectLogic->ownDefinition &&
            n->objectLogic->recorderId != int32_t(kSpecialObjectId))
            n->objectLogic->recorderId = 0;
    NumberObjectLogicOf(nodes, &ObjectLogicTable);
}

namespace {

// The numbers of the objects a save made no logic for, by node: gathered from the object table
// at the first look-up, which most saves never make (few task lists name placed objects).
struct SIdsWithoutLogic
{
    bool active = false;
    bool gathered = false;
    std::vector<std::pair<const CWorldObject*, int32_t>> ids;
};
SIdsWithoutLogic s_idsWithoutLogic;

} // namespace

CSaveWithoutLogic::CSaveWithoutLogic()
{
    s_idsWithoutLogic = SIdsWithoutLogic();
    s_idsWithoutLogic.active = true;
}

CSaveWithoutLogic::~CSaveWithoutLogic()
{
    s_idsWithoutLogic = SIdsWithoutLogic();
}

int32_t RecorderIdWithoutLogic(const CWorldObject* node)
{
    SIdsWithoutLogic& s = s_idsWithoutLogic;
    if (!s.active || !node || node->objectLogic)
        return 0;
    // Only the objects the editor's save gives logic: those whose definition has some.
    const CObjectNode* definition = node->Definition();
    if (!definition || !definition->objectLogic)
        return 0;
    if (!s.gathered) {
        s.gathered = true;
        for (size_t i = 1; i < ObjectLogicTable.size(); ++i)
            if (const CWorldObject* n = ObjectLogicTable[i]; n && !n->objectLogic)
                s.ids.emplace_back(n, int32_t(i));
        std::sort(s.ids.begin(), s.ids.end());
    }
    const auto at = std::lower_bound(s.ids.begin(), s.ids.end(), std::make_pair(node, int32_t(0)));
    return at != s.ids.end() && at->first == node ? at->second : 0;
}

void CollectLights(CWorldObject* first)
{
    WalkWorldTree(first, [](CWorldObject* n) {
        if (n->objectKind == CWorldObject::KIND_LIGHT && n->Light() &&
            std::find(LightNodes.begin(), LightNodes.end(), n) == LightNodes.end())
            LightNodes.push_back(n);
    });
}

namespace {

int32_t PackColour(const D3DCOLORVALUE& c)
{
    // A light may shine brighter than white (Light Properties takes any number): its channel
    // stays full rather than wrapping round to a dark one.
    auto byte = [](float v) { return uint32_t((v > 0.0f ? std::min(v, 1.0f) : 0.0f) * 255.0f); };
    return int32_t(byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b));
}

} // namespace

void ComputeLightColours(CWorldObject* first)
{
    WalkWorldTree(first, [](CWorldObject* n) {
        if (n->objectKind != CWorldObject::KIND_MODEL && n->objectKind != CWorldObject::KIND_OBJECT)
            return;
        n->lightColour = -1;
        float best = 0.5f;
        for (CWorldObject* lightNode : LightNodes) {
            const SWorldLight* light = lightNode->Light();
            if (!light)
                continue;
            const D3DVECTOR& p = light->light.dvPosition;
            const float d = (CVector(p.x, p.y, p.z) - n->position).length();
            if (d < best) {
                best = d;
                n->lightColour = PackColour(light->light.dcvDiffuse);
            }
        }
    });
}

void GatherDrawStatistics(CWorldObject* first, uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d)
{
    for (CWorldObject* n = first; n; n = n->NextObject()) {
        if (GetVisibility(n) == VIS_HIDDEN)
            continue;
        if (CRootNode* model = SnapModelOf(n)) {
            a += model->triangleCount;
            b += model->vertexCount;
            model->MarkUsedTextures();
        }
        if (const CTerrainRules* terrain = n->Terrain()) {
            a += uint32_t(terrain->doubleVertexCount);
            b += uint32_t(terrain->vertexCount);
        }
        if (n->shadowTexture)
            d += uint32_t(int32_t(n->shadowTexture->width * n->shadowTexture->height * 16) / 8);
        if (CWorldObject* child = n->FirstObject())
            GatherDrawStatistics(child, a, b, c, d);
    }
}

void FindNearestSnapDelta(const CVector* points, int32_t n, float& best, CVector& delta)
{
    for (const SVisibleEntry& e : VisibleObjects) {
        CWorldObject* node = e.node;
        // What moves with the selection offers no place to snap to.
        if (!node || WorldWalk::MovesWithSelection(node) ||
            (node->objectKind != CWorldObject::KIND_MODEL && node->objectKind != CWorldObject::KIND_OBJECT))
            continue;
        const CWorldObject::SExtras& extras = node->Extras();
        const int32_t count = std::min(extras.snapCapacity, int32_t(extras.snapPoints.size()));
        for (int32_t k = 0; k < count; ++k)
            for (int32_t i = 0; i < n; ++i) {
                const CVector diff = extras.snapPoints[size_t(k)] - points[i];
                const float distance = diff.length();
                if (distance < best) {
                    best = distance;
                    delta = diff;
                }
            }
    }
}

namespace {

CWorldObject* OutermostHouse(const CWorldObject* node)
{
    CWorldObject* house = nullptr;
    for (CNode* p = node->parent; p; p = p->parent)
        if (IsHouseName(p->name))
            house = static_cast<CWorldObject*>(p);
    return house;
}

// The burglary group a node counts in: its house when it lies in one of `groups`, else, for a node
// in no house, the object of `groups` that holds it or is it (a burglary's object in no house
// stands on its own with what it holds).
CWorldObject* GroupAmong(CWorldObject* node, const std::vector<CWorldObject*>& groups)
{
    auto among = [&groups](CWorldObject* o) {
        return std::find(groups.begin(), groups.end(), o) != groups.end();
    };
    if (CWorldObject* house = OutermostHouse(node))
        return among(house) ? house : nullptr;
    for (CNode* p = node; p; p = p->parent)
        if (among(static_cast<CWorldObject*>(p)))
            return static_cast<CWorldObject*>(p);
    return nullptr;
}

} // namespace

namespace {

bool IsSecuringTask(int32_t type)
{
    return type == 14 || type == 15 || type == 16 || (type >= 64 && type <= 68);
}

void AddOnce(std::vector<CWorldObject*>& list, CWorldObject* n)
{
    if (n && std::find(list.begin(), list.end(), n) == list.end())
        list.push_back(n);
}

// An alarm system, sensor or remote switch in the lists secures its owner and the objects it names.
void CollectSecuringObjects(const CTaskList* list, CWorldObject* owner, std::vector<CWorldObject*>& secured)
{
    if (!list)
        return;
    for (const auto& item : list->tasks) {
        if (!IsSecuringTask(item->taskType))
            continue;
        AddOnce(secured, owner);
        for (const auto& p : item->parameters)
            if (p && (p->typeId == PARAM_OBJECT || p->typeId == PARAM_WALKAREA))
                AddOnce(secured, static_cast<const CObjectRefParam*>(p.get())->object);
    }
    for (const auto& d : list->dependencies)
        CollectSecuringObjects(d->childList.get(), owner, secured);
}

} // namespace

void CollectHouseStatistics(CWorldObject* first, float& totalValue, float& totalWeight,
                            std::vector<CWorldObject*>* loot, std::vector<CWorldObject*>* secured,
                            std::vector<CWorldObject*>* others, const std::vector<CWorldObject*>& houses)
{
    if (!GameModeFlag && secured)
        WalkWorldTree(first, [&](CWorldObject* n) {
            CObjectLogic* logic = IsObjectNode(n) ? n->objectLogic : nullptr;
            if (!logic || logic->Kind() != KIND_FIXED)
                return;
            if (GroupAmong(n, houses))
                CollectSecuringObjects(logic->taskList ? logic->taskList : logic->ownTaskList.get(), n,
                                       *secured);
        });
    WalkWorldTree(first, [&](CWorldObject* n) {
        if (!IsObjectNode(n) || !n->objectLogic)
            return;
        if (!GroupAmong(n, houses))
            return;
        const CKindData* data = n->objectLogic->EffectiveKindData();
        const int32_t kind = data ? data->kind : -1;
        if (kind == KIND_LOOT) {
            totalValue += float(data->WholePrice());
            totalWeight += 100.0f * data->Weight();
            if (!GameModeFlag && loot)
                loot->push_back(n);
        } else if (!GameModeFlag && others &&
                   (!secured || std::find(secured->begin(), secured->end(), n) == secured->end())) {
            others->push_back(n);
        }
    });
}

bool WriteTreeSection(CWorldObject* root, CChunkWriter& writer)
{
    return writer.WriteMarker(ChunkId("TREE")) && (!root || WriteWorldNodes(root, writer, true)) &&
           writer.WriteMarker(ChunkId("END "));
}
