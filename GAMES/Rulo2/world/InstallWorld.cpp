/*
 * InstallWorld points the updated-world import hook at ImportUpdatedGroups.
 */
#include "GAMES/Rulo2/world/InstallWorld.h"

#include "GAMES/Rulo2/world/WorldFile.h"
#include "GAMES/Rulo2/world/WorldImport.h"

void InstallWorld()
{
    ImportUpdatedWorldHook = ImportUpdatedGroups;
}
