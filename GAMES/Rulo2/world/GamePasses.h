#pragma once
// The passes that starting, resetting and saving a game run over the world
// tree, light colours, draw statistics and the editor's snapping searches.
// Each pass covers the node, its children, then its next sibling.
#include <cstdint>
#include <vector>

#include "LIBS/System/CVector.h"

class CChunkWriter;
class CWorldObject;

// The behaviour's share of the trim pass: a walking step of a character while a
// plan is replayed, and putting an always-active object on the active list.
// `planRunsOn` tells a replay that lets the plan's tasks run on as a recording
// (its objects act and must be activated as in one) from a replay of events.
struct SObjectPassHooks
{
    void (*stepWalk)(CWorldObject* object) = nullptr;
    void (*activate)(CWorldObject* object) = nullptr;
    bool (*planRunsOn)() = nullptr;
    int32_t gameSpeed = 100;
    uint8_t burglaryFlag = 0;
};
extern SObjectPassHooks ObjectPassHooks;

void SaveStartTransforms(CWorldObject* first);
void RestoreTransforms(CWorldObject* first);
// Clears flag bits 1 and 3 (reset).
void ClearRuntimeFlags(CWorldObject* first);
void CreateObjectLogic(CWorldObject* first);
void CreateMissingObjectLogic(CWorldObject* first);
// Next task, first walking step and, for "Process Always" kinds, activation.
void ActivateObjectLogic(CWorldObject* first);
// Objects whose current task is BurglaryTarget go on to their next task.
void SkipStartTasks(CWorldObject* first);
// Alarm systems and dependency targets learn which objects refer to them.
void UpdateIdLists(CWorldObject* first);
// Restarts every object's tasks under CONTINUE, which the first start turns into RECORD.
void SyncObjectLogicForRecording(CWorldObject* first);
// False as soon as one object's task list names a task type the table lacks; over the nodes with
// logic that a load gathers in its one walk.
bool AllObjectLogicValid(const std::vector<CWorldObject*>& nodes);
void FlagAllObjectLogic(CWorldObject* first);
void HideByBurglaryLevel(CWorldObject* first);
// Stores the level and hides what it rules out.
void SetBurglaryLevel(int32_t level);
void ReleaseObjectLogicRuntime(CWorldObject* first);
void DeleteAttachedObjects(CWorldObject* first);
void MaxObjectLogicNumber(CWorldObject* first, int32_t& maximum);
// Gives every object a recorder id: a stored id from 1 to kMaxObjectId stays unless an object
// before it in tree order holds it; the others take the next numbers after the highest kept id
// in tree order. Object nodes whose logic the game creates later take their place too. The
// table by id is filled when one is given.
void NumberObjectLogic(CWorldObject* first, std::vector<CWorldObject*>* table);
// The nodes from `first` on (and below) that take a recorder id; a saved game keeps the state of
// those numbered up to kMaxObjectId only.
size_t CountObjectsTakingIds(CWorldObject* first);
// The same over the nodes that may take an id (those with object logic and the object nodes),
// in tree order: a load gathers them in the one walk it makes.
void NumberObjectLogicOf(const std::vector<CWorldObject*>& nodes, std::vector<CWorldObject*>* table);
// Numbers the objects and rebuilds ObjectLogicTable.
void RegisterObjectLogicNumbers(CWorldObject* first);
// Before a world save: the numbers that loading the saved file will give.
void NumberObjectLogicForSaving(CWorldObject* first);
// The same over the nodes that may take an id, gathered by PrepareWorldForSaving.
void NumberObjectLogicForSaving(const std::vector<CWorldObject*>& nodes);
// The one walk over the world that a save makes before writing it: the planned task lists go,
// every node is numbered in tree order, the next recorder id follows the highest stored one. Returns the
// nodes that may take a recorder id, in tree order.
std::vector<CWorldObject*> PrepareWorldForSaving(CWorldObject* first);
// While it lives, a save writes the world without the logic that the editor's save gives each
// placed object whose definition has logic: RecorderIdWithoutLogic then gives such an object,
// still without logic, the number NumberObjectLogicForSaving put it at in ObjectLogicTable, the
// number it would have held in that logic. 0 for every other node, and outside such a save.
class CSaveWithoutLogic
{
public:
    CSaveWithoutLogic();
    ~CSaveWithoutLogic();
    CSaveWithoutLogic(const CSaveWithoutLogic&) = delete;
    CSaveWithoutLogic& operator=(const CSaveWithoutLogic&) = delete;
};
int32_t RecorderIdWithoutLogic(const CWorldObject* node);

// The light nodes of the world (kind 3 with a light).
void CollectLights(CWorldObject* first);
// lightColour of every model or object node: 0x00RRGGBB of its nearest listed
// light closer than 0.5 units, else -1.
void ComputeLightColours(CWorldObject* first);

// Over visible nodes, descending only into them.
void GatherDrawStatistics(CWorldObject* first, uint32_t& first32, uint32_t& second, uint32_t& third,
                          uint32_t& fourth);
// Over the frame's visible-object list: the nearest cached point of a node that
// is not selected to any of the given points; best and delta are updated.
void FindNearestSnapDelta(const CVector* points, int32_t n, float& best, CVector& delta);

// Value and weight of the loot in the listed houses (a listed object in no house
// counts with what it holds); in the editor also the
// loot objects (first list) and the houses' other objects that are not in the
// second list (third list). The second list, the objects that secure a house,
// is filled by the behaviour code from their task lists.
void CollectHouseStatistics(CWorldObject* first, float& totalValue, float& totalWeight,
                            std::vector<CWorldObject*>* loot, std::vector<CWorldObject*>* secured,
                            std::vector<CWorldObject*>* others, const std::vector<CWorldObject*>& houses);

// "TREE", the world tree chunks, "END "; false at the first failed write.
bool WriteTreeSection(CWorldObject* root, CChunkWriter& writer);
