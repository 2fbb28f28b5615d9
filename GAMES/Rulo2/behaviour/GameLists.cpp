/*
 * Defines the run-time lists and the growth rule of the gang table, whose capacity_ rises in whole
 * steps of growStep.
 */
#include "GAMES/Rulo2/behaviour/GameLists.h"

#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"

CPlanMemberArray PlanMemberArray;
std::vector<uint32_t> ChosenCharacterIds;
std::vector<CWorldObject*> ActiveCharacters;
std::vector<CWorldObject*> ActiveObjectList;
int32_t BurglaryLevel = 1;
float TargetLootValue = 0.0f;
float RequiredLootShare = 0.0f;
int32_t BurglaryParTime = 0;
float GatheredLoot = 0.0f;
CWorldObject* CurrentCharacter = nullptr;
CWorldObject* Hero = nullptr;
int32_t HeroTravelMode = 0;
CWorldObject* HeroCar = nullptr;

int32_t CPlanMemberArray::add(int32_t n)
{
    const int32_t first = count();
    if (n <= 0)
        return first;
    // Rounds up to a whole step: count 3, n 2 and growStep 4 give (5+3)/4*4 = 8. A step of 0 or
    // less counts as 1.
    if (first + n > capacity_) {
        const int32_t step = growStep > 0 ? growStep : 1;
        capacity_ = (first + n + step - 1) / step * step;
        records.reserve(size_t(capacity_));
    }
    records.resize(size_t(first + n));
    return first;
}

void CPlanMemberArray::clear()
{
    records.clear();
    // Frees the memory and resets capacity_, so the next add grows again from nothing.
    records.shrink_to_fit();
    capacity_ = 0;
}
