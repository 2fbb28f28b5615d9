#include "GAMES/Rulo2/navigation/InstallNavigation.h"

#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/navigation/PathFinder.h"
#include "GAMES/Rulo2/navigation/StreetNet.h"
#include "GAMES/Rulo2/render/FramePasses.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/WorldFile.h"

namespace {

// Where a character stands: the ground object its path finder last found under it. The frame's
// passes hide a character whose ground is not drawn (a cut-away floor).
CWorldObject* GroundOfCharacter(CWorldObject* character)
{
    CObjectLogic* logic = character ? character->objectLogic : nullptr;
    const PATHFINDER* finder = logic ? logic->GetPathfinder() : nullptr;
    return finder ? finder->groundNode : nullptr;
}

} // namespace

// The game step calls the passers-by directly; the frame's passes ask navigation where a
// character stands; every world load builds the street network.
void InstallNavigation()
{
    CharacterLocation = GroundOfCharacter;
    WorldLoadHooks.buildStreets = [](CWorldObject* root) { StreetNet.Build(root); };
}
