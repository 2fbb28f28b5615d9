#pragma once
// The interface's globals: the HUD state that the behaviour code reads and sets, the speech
// bubbles, the map's spots and the sale screen's mode; each is defined beside the code that keeps it.
#include <cstdint>
#include <vector>

#include "LIBS/System/CVector.h"

class CWorldObject;
struct MapSpot;
struct SGangMember;
struct STextBubble;

// 0 choose; 1 mark loot to sell; 2 sell on click. Values with bit 0x80 mark a finished sale.
extern int32_t SellMode;

// The character the HUD has selected; null: the hero.
extern CWorldObject* HudSelectedCharacter;
// The gang's characters that the HUD offers.
extern std::vector<CWorldObject*> HudGangCharacters;
// Shown whatever the burglary level says.
extern CWorldObject* HudExemptObject;
// The owner id of the highlighted request (-1 none) that feedback refreshes.
extern int32_t HudFeedbackId;
// Refreshed with the game clock when a request with the highlighted id gives feedback.
extern int32_t HudFeedbackTime;
// The play state the HUD bar's button row latches; cleared when a recording stops and by the
// replay steps.
extern uint8_t HudRecordByte;
// The stepping loops end while the first is set and the second clear.
extern uint8_t HudAbortFlag;
extern uint8_t HudAbortBlockFlag;
// 1: the house and floor follow HudFocusObject instead of the selected character.
extern int32_t HudViewMode;
extern CWorldObject* HudFocusObject;

// How the hero travels: 0 on foot, 1 in a taxi, 2 in the getaway car, 3 hidden in a locker.
extern int32_t VehicleMode;
// The character that got into the vehicle (hidden while inside); while the hero hides in a
// locker, the point it hides at and the locker's world object.
extern CWorldObject* StoredCharacter;
extern const CVector* HidingPoint;
extern CWorldObject* HidingLocker;
// In the burglary, item descriptions show and a look command hides the hero in a locker only
// while this is set.
extern uint8_t LookInfoSwitch;
// The object the interface offers its interaction on; a taxi's open question clears it.
extern CWorldObject* CurrentInteractionObject;

extern std::vector<SGangMember> GangMemberList;

// Emptied when a game is initialised, filled from the world's objects as the level starts.
extern std::vector<MapSpot> MapSpots;

extern std::vector<STextBubble> TextBubbleList;

// The question of a conversation under the pointer, 1 for the first, 0 for none. The bubbles'
// drawing and a click on a question set it; the conversation clears it at each of its steps.
extern int32_t QuestionMarker;
