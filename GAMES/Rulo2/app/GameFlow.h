#pragma once
// The life stages of a game: a loaded world becomes a playable game (InitGame),
// a running game goes back to its start state (ResetGame), a new game starts on
// the running world (StartNewGame), and the game is saved into slot 0 and ended
// (AutoSave).
#include <string>
#include <vector>

#include "GAMES/Rulo2/app/GameState.h"
// The car catalogue (AvailableCars) and the gang's cars (GangCars) stand with the cash.
#include "GAMES/Rulo2/behaviour/Feedback.h"
// The hero (Hero) stands with the controlled character.
#include "GAMES/Rulo2/behaviour/GameLists.h"

class CObjectNode;
class CWorldObject;

void ResetGame();
void InitGame();
void StartNewGame();
// Saves slot 0 titled "AUTOSAVE" and ends the running game; a game that did not start on
// its world ends without the save.
void AutoSave();
// Ends the running game as AutoSave does, without its save: the world it runs on is about to
// go (another world is loaded in its place), and a save would keep a game of the world that
// went in place of the player's.
void EndGameWithoutSave();
// The world the game was to start on, or one let go over its window, could not be loaded (`why`
// names the file and the place):
// what was read of it goes, the player is told, and no autosave replaces a save with the empty
// game that runs instead.
void WorldNotLoaded(const std::string& why);

// The first available car named "*hero_ca..." (any case) joins the gang's cars.
void TakeHeroCar();
// The car definition TakeHeroCar gives the gang, found without a running game (the car a plan
// started from the editor takes).
CObjectNode* HeroCarDefinition();
// The first character placed under `first` (depth first); with `hero`, the first whose tasks
// make it the hero when a game starts. Needs no running game.
CWorldObject* FirstCharacter(CWorldObject* first, bool hero);
// What a designer does to give a world its hero, said where a world without one is played.
const char* HowToAddAHero();
// The world's grounds too large for a walk map, named with their sizes and the limit in one log
// line (after `where`) and a message box, `then` said last; nothing when every ground fits.
void TellGroundsTooLargeToWalk(const std::string& where, const std::string& then);

// The gang members' logic, the objects the stands and tasks listed, and the
// extra instance get the logable mark (PLANNING).
void MarkLogableObjects();
