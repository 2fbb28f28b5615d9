#pragma once
// The burglary alarm, the speech bubbles over objects and characters, the
// player's cash, and the "FT_" speech keys of interaction feedback.
#include <cstdint>
#include <string>
#include <vector>

#include "GAMES/Rulo2/behaviour/CActionEntry.h"

class CNode;
class CObjectLogic;
class CObjectNode;
class CObjectState;
class CWorldObject;

// The animation of that name (exact case) among the definition's states; null when none.
CObjectState* FindAnimationByName(const CObjectNode* node, const char* name);
// The feedback key for a request on the target with the variant n (1-3); empty for no feedback.
std::string InteractionTextKey(const CObjectLogic& target, const CActionEntry& request, int32_t n);

// Raised at most once per game: the first text and source stay.
void TriggerAlarm(const char* text, int32_t source);
void ResetAlarm();

// Returns the shown time in ms (also for a permanent bubble).
int32_t ShowTextBubble(CNode* owner, const char* text, bool permanent);
// The owner's bubble offers the questions of a conversation, beginning at those places of its
// text: a click on one picks it.
void SetTextBubbleQuestions(CNode* owner, std::vector<uint32_t> starts);
void RemoveTextBubble(CNode* owner);
void RemoveTextBubbleAt(int32_t index);
// Line count of a permanent bubble, 0 for a timed one, -1 without a bubble.
int32_t GetTextBubbleLines(CNode* owner);
void RemoveAllTextBubbles();
// Removes the bubbles whose expiry on the bubbles' clock has passed.
void DropExpiredTextBubbles(uint32_t now);

void AddCash(const CObjectNode* item, int32_t amount);
void DiscardInstance(CWorldObject* object);
bool BuyItem(CWorldObject* object);
// The same for a car of the catalogue, which the trade lists hold as its definition.
void DiscardCar(CObjectNode* car);
bool BuyCar(CObjectNode* car);
