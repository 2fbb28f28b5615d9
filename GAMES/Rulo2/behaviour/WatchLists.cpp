/*
 * Holds the watch and burglary globals, plus small helpers over the lists. Id entries are kept one
 * per object, and a fixed object's entry also records its house. The gang list is rebuilt from the
 * plan members, and a known person is added at most once.
 */
#include "GAMES/Rulo2/behaviour/WatchLists.h"

#include <algorithm>

#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/interface/HudState.h"
#include "GAMES/Rulo2/interface/InterfaceGlobals.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/HouseFloors.h"

CIdEntryList ViewConeList;
std::vector<CWorldObject*> BurglaryHouses;
CVector BurglaryStartPoint{0, 0, 0};
float BurglaryLeashRadius = kDefaultLeashRadius;
CVector HeroStartPosition{0, 0, 0};
std::vector<CWorldObject*> SoundSensorList;
std::vector<CWorldObject*> BurglaryCharacters;
uint8_t BurglaryTargetReset = 0;
std::vector<SLightBarrier> LightBarrierList;
std::vector<SCrackedObject> CrackingList;

// Null objects and objects that already have an entry are ignored; the duplicate check is a linear
// scan. Only a fixed object with a world node gets its house, and the floor and floor number are
// dropped.
void AddIdEntry(CIdEntryList& list, CObjectLogic* object, float key)
{
    if (!object)
        return;
    for (const SIdEntry& e : list)
        if (e.object == object)
            return;
    CWorldObject* house = nullptr;
    if (object->Kind() == KIND_FIXED && object->worldNode) {
        CWorldObject* floor = nullptr;
        int32_t number = 0;
        GetHouseAndFloor(object->worldNode, &house, &floor, &number);
    }
    list.push_back({key, object, house});
}

// Example: with three entries and the object at index 1, it returns 1 and two entries remain. When
// the object is absent it returns 3 and the list is unchanged.
int32_t RemoveIdEntry(CIdEntryList& list, CObjectLogic* object)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].object == object) {
            list.erase(list.begin() + std::ptrdiff_t(i));
            return int32_t(i);
        }
    return int32_t(list.size());
}

bool IsBurglaryHouse(const CWorldObject* house)
{
    return house && std::find(BurglaryHouses.begin(), BurglaryHouses.end(), house) != BurglaryHouses.end();
}

// Plan members with a null member are skipped; the rest keep plan order, with both other fields
// zero.
void RebuildGangMemberList()
{
    GangMemberList.clear();
    for (const SPlanMember& m : PlanMemberArray)
        if (m.member)
            GangMemberList.push_back({m.member, 0, 0});
}

// Returns false for a null person or one already listed, so the list never holds duplicates.
bool AddKnownPerson(CWorldObject* person)
{
    if (!person || std::find(KnownPeople.begin(), KnownPeople.end(), person) != KnownPeople.end())
        return false;
    KnownPeople.push_back(person);
    return true;
}
