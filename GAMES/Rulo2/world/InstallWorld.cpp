#include "GAMES/Rulo2/world/InstallWorld.h"

#include "GAMES/Rulo2/render/FramePasses.h"
#include "GAMES/Rulo2/world/HouseFloors.h"
#include "GAMES/Rulo2/world/WorldFile.h"
#include "GAMES/Rulo2/world/WorldImport.h"

void InstallWorld()
{
    g_ImportUpdatedWorldHook = ImportUpdatedGroups;
    // The floor or room a character stands in, which the visible-object pass hides it with.
    CharacterLocation = [](CWorldObject* character) {
        CWorldObject *house = nullptr, *floor = nullptr;
        int32_t number = 0;
        uint8_t inside = 0;
        GetLocation(character, &house, &floor, &number, &inside);
        return floor;
    };
}
