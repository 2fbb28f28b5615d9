#pragma once
// The behaviour's globals: the game's lists and counters, the recording's state, the alarm,
// the gang's cash and cars and the watchers' lists; each is defined beside the code that keeps it.
#include <cstdint>
#include <string>
#include <vector>

#include "LIBS/System/CVector.h"

class CObjectNode;
class CWorldObject;
struct CActionEntry;
struct SCrackedObject;
struct SDroppedReference;
struct SIdEntry;
struct SLightBarrier;
struct SOpenPassage;
struct SProximity;
struct STriggerArea;

extern int32_t NextRecorderId;

// The request queue: the player's clicks and tasks append requests; the
// target's logic takes the first pending one in its tick.
extern std::vector<CActionEntry> RequestQueue;
extern uint8_t RequestPending;

// How many requests were ever appended: a pass over the objects tells by it which of the
// queued requests were there before it began.
extern uint32_t RequestsQueued;

// Sound events the animations fired (whether or not a sound manager played them).
extern int32_t AnimationSoundEventsFired;

extern std::string AlarmText;
extern int32_t AlarmSource;
extern int32_t AlarmSirenHandle;

extern int32_t Cash;
// The dealers' car catalogue: definitions of kind 9 whose name begins with "*", in
// definition-list order.
extern std::vector<CObjectNode*> AvailableCars;
// The cars the gang owns, as definitions: the hero's car from the start and those bought,
// less those sold. Saved with the game; a plan's car must be one of them.
extern std::vector<CObjectNode*> GangCars;
// The trade screens' selection state; 131 buys without handing the item over.
extern int32_t TradeSelectionState;

// Object ids of the characters chosen for the burglary.
extern std::vector<uint32_t> ChosenCharacterIds;
// Characters in play, filled at game start-up.
extern std::vector<CWorldObject*> ActiveCharacters;
// Objects whose logic runs every frame.
extern std::vector<CWorldObject*> ActiveObjectList;

// The burglary target: its total loot value, the share of it the gang must take (a fraction) and
// its par time in ms, set by the burglary target task; the loot gathered, summed by the results.
extern float TargetLootValue;
extern float RequiredLootShare;
extern int32_t BurglaryParTime;
extern float GatheredLoot;

// The burglary level, 1 to the number of levels; +1 finished, +2 while the closing movie runs.
extern int32_t BurglaryLevel;
// The character the player controls; null until the game sets one.
extern CWorldObject* CurrentCharacter;
// The hero: the character with the "Hero" task, found when the object logic is created. The
// player may control another character or a car for a while; the hero stays.
extern CWorldObject* Hero;
// How the hero travels: 0 on foot, 1 in a car (HeroCar), 2 and 3 taxi states.
extern int32_t HeroTravelMode;
extern CWorldObject* HeroCar;

// The special object (null until the game sets one).
extern CWorldObject* SpecialObject;

// While set (the whole world goes at once), nodes skip the task list scan.
extern bool WorldClearing;

extern std::vector<SDroppedReference> DroppedReferences;

// The latest clock reached while recording.
extern int32_t MaxRecordedTime;
// The game step stops this character's recorded walk at the stop time.
extern CWorldObject* PendingStopCharacter;
extern int32_t PendingStopTime;
// The byte SetRecordState keeps for the interface.
extern uint8_t RecordStateFlag;

extern std::vector<SProximity> ProximityList;

extern std::vector<STriggerArea> TriggerAreaList;

// The player's latest order for a character, taken over from the request
// queue by the object step; action -1 until there is one.
extern CActionEntry PlayerCommand;

extern std::vector<SOpenPassage> OpenPassages;

extern std::vector<SIdEntry> ViewConeList;

// The burglary set-up: its houses, the point the hero starts from and how far
// it may stray (1000.0 until the burglary target sets it), and where the hero
// is placed at a new start ((0, 0, 0): unset).
extern std::vector<CWorldObject*> BurglaryHouses;
extern CVector BurglaryStartPoint;
extern float BurglaryLeashRadius;
extern CVector HeroStartPosition;

// The characters the burglary target names (its report lists them).
extern std::vector<CWorldObject*> BurglaryCharacters;
// Set by the game reset while it starts the burglary target tasks: only then
// does a burglary target write the globals above.
extern uint8_t BurglaryTargetReset;

extern std::vector<SLightBarrier> LightBarrierList;

extern std::vector<SCrackedObject> CrackingList;

// The sound sensors of the burglary's houses, which a player command with
// action number 17 acts on.
extern std::vector<CWorldObject*> SoundSensorList;

// The 29 slots of the taxi's destination question, in order; null is a blank line.
extern const char* const TaxiDestinationSlots[29];
