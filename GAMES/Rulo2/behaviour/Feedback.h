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

// The most cash the gang can hold (the cash is a 32-bit word in the saved game), and the most a
// price or a sale can bring: a sum past it is held there.
constexpr int32_t kCashLimit = 2147483647;
// Money is counted in whole dollars: a value with cents is worth its whole part, everywhere it
// is listed, described, paid and summed. No number, or below nothing, is worth nothing; more than
// the cash can hold is held at kCashLimit.
int32_t WholeDollars(double value);
// What the player gets of `amount` for the item: of a loot item his share, the others' shares
// taken off; of anything else all of it. The sale screen shows it and a sale credits it.
int32_t PlayerPart(const CObjectNode* item, int32_t amount);
// The cash changed by `amount`, held within -kCashLimit to kCashLimit (with a line in the log).
void ChangeCash(int64_t amount);
void AddCash(const CObjectNode* item, int32_t amount);
void DiscardInstance(CWorldObject* object);
bool BuyItem(CWorldObject* object);
// The same for a car of the catalogue, which the trade lists hold as its definition.
void DiscardCar(CObjectNode* car);
bool BuyCar(CObjectNode* car);
