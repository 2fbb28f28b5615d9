#include "GAMES/Rulo2/behaviour/ObjectIds.h"

#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/CTaskParam.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"

CWorldObject* SpecialObject = nullptr;

CWorldObject* FindObjectById(uint32_t id)
{
    if (id == kSpecialObjectId)
        return SpecialObject;
    if (id == 0 || id > kMaxObjectId)
        return nullptr;
    // The id is the recorder id: the object table's index, filled from the world in tree order.
    CWorldObject* node = FindRecordedObject(int32_t(id));
    return node && node->objectLogic ? node : nullptr;
}

uint32_t SavedGameIdOf(const CWorldObject* node)
{
    if (!node || !node->objectLogic)
        return 0;
    const int32_t stored = node->objectLogic->recorderId;
    if (stored >= 1 && stored <= int32_t(kMaxObjectId) && FindRecordedObject(stored) == node)
        return uint32_t(stored);
    // An object that got its logic after the table was built holds its place there without the number.
    for (size_t i = 1; i < ObjectLogicTable.size(); ++i)
        if (ObjectLogicTable[i] == node)
            return uint32_t(i);
    return 0;
}
