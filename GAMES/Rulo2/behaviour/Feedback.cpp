/*
 * Holds the alarm state, the speech bubbles, the gang's cash and its trade actions. The alarm is
 * raised once and keeps its first text and source until ResetAlarm. Each owner has at most one
 * entry in TextBubbleList; timed bubbles expire against the bubbles' wrapping clock, and the list
 * is always walked from the back. All cash changes pass through ChangeCash, which clamps them to
 * ±kCashLimit. Buying first pays through PayFor, then adds the car to GangCars or clones the item
 * to the current character.
 */
#include "GAMES/Rulo2/behaviour/Feedback.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "GAMES/Rulo2/app/CGameSoundManager.h"
#include "GAMES/Rulo2/app/GameClock.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/interface/InterfaceGlobals.h"
#include "GAMES/Rulo2/interface/TextBubbles.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/ObjectInstances.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "LIBS/System/ConstInit.h"
#include "LIBS/System/LogPrintf.h"

VAREK_CONSTINIT std::string AlarmText;
int32_t AlarmSource = 0;
// Stays at -1 until a siren has been started.
int32_t AlarmSirenHandle = -1;
int32_t Cash = 0;
std::vector<CObjectNode*> AvailableCars;
std::vector<CObjectNode*> GangCars;
int32_t TradeSelectionState = 0;

void TriggerAlarm(const char* text, int32_t source)
{
    // AlarmOverride also suppresses the alarm. Without a SoundManager the alarm is still raised,
    // just silently.
    if (AlarmRaised || AlarmOverride)
        return;
    AlarmText = text ? text : "";
    AlarmSource = source;
    AlarmRaised = 1;
    // Which alarm ended the burglary, for whoever reads the log of a run.
    LogPrintf("Alarm: %s", AlarmText.c_str());
    if (SoundManager)
        AlarmSirenHandle = SoundManager->play("ALARM_SIREN", nullptr, 1, 0, 0, 5.0f, 1.0f, 1.0f, 1);
}

void ResetAlarm()
{
    // Only the flag and the text are cleared; AlarmSource and AlarmSirenHandle keep their values.
    AlarmRaised = 0;
    AlarmText.clear();
}

namespace {

int32_t FindBubble(CNode* owner)
{
    // Searching from the back finds the newest bubble of the owner.
    for (int32_t i = int32_t(TextBubbleList.size()); i-- > 0;)
        if (TextBubbleList[size_t(i)].owner == owner)
            return i;
    return -1;
}

} // namespace

int32_t ShowTextBubble(CNode* owner, const char* text, bool permanent)
{
    const size_t length = text ? std::strlen(text) : 0;
    // A second bubble for the same owner replaces the text of the first instead of adding an
    // entry.
    int32_t index = FindBubble(owner);
    if (index < 0) {
        TextBubbleList.push_back(STextBubble());
        index = int32_t(TextBubbleList.size()) - 1;
    }
    STextBubble& b = TextBubbleList[size_t(index)];
    b.text.assign(text ? text : "", length);
    // 100 ms per character with a 2 s minimum: 35 characters last 3500 ms, and 12 characters last
    // 2000 ms.
    const int32_t duration = std::max<int32_t>(2000, int32_t(100 * length));
    b.owner = owner;
    // The end is a point of the bubbles' wrapping millisecond clock; -1 is kept for a permanent bubble.
    const int32_t end = int32_t(GameClock.bubbleTime + uint32_t(duration));
    // A timed end that happens to land on -1 is moved to 0, so it is not taken for a permanent
    // bubble.
    b.time = permanent ? -1 : end == -1 ? 0 : end;
    std::fill(std::begin(b.rect), std::end(b.rect), 0);
    b.lines = permanent ? unsigned(std::count(text, text + length, '\n') + 1) : 0;
    b.questionStarts.clear();
    b.questionBottoms.clear();
    return duration;
}

void SetTextBubbleQuestions(CNode* owner, std::vector<uint32_t> starts)
{
    const int32_t index = FindBubble(owner);
    if (index < 0)
        return;
    STextBubble& b = TextBubbleList[size_t(index)];
    b.questionStarts = std::move(starts);
    b.questionBottoms.clear();
}

void RemoveTextBubbleAt(int32_t index)
{
    // An index of -1 from a failed FindBubble is ignored here.
    if (index < 0 || size_t(index) >= TextBubbleList.size())
        return;
    TextBubbleList.erase(TextBubbleList.begin() + index);
}

void RemoveTextBubble(CNode* owner)
{
    RemoveTextBubbleAt(FindBubble(owner));
}

int32_t GetTextBubbleLines(CNode* owner)
{
    const int32_t i = FindBubble(owner);
    return i < 0 ? -1 : int32_t(TextBubbleList[size_t(i)].lines);
}

void RemoveAllTextBubbles()
{
    // Going from the back keeps the remaining indices valid while entries are erased.
    for (int32_t i = int32_t(TextBubbleList.size()); i-- > 0;)
        RemoveTextBubbleAt(i);
}

void DropExpiredTextBubbles(uint32_t now)
{
    for (int32_t i = int32_t(TextBubbleList.size()); i-- > 0;) {
        const int32_t expiry = TextBubbleList[size_t(i)].time;
        // Compared as a difference, so that a bubble shown just before the clock's wrap lasts.
        if (expiry != -1 && int32_t(now - uint32_t(expiry)) >= 0)
            RemoveTextBubbleAt(i);
    }
}

int32_t WholeDollars(double value)
{
    // NaN fails this test too, so it is worth 0.
    if (!(value > 0.0))
        return 0;
    return value >= double(kCashLimit) ? kCashLimit : int32_t(value);
}

int32_t PlayerPart(const CObjectNode* item, int32_t amount)
{
    const int32_t index = item ? FindInstanceByObject(item) : -1;
    // An item with no instance, or one that is not loot, brings the whole amount.
    if (index < 0 || InstanceObjectKind(item) != KIND_LOOT)
        return amount;
    // A saved game's share that is none (no number, below none, more than the whole) counts
    // as the whole.
    const float share = ObjectInstances[size_t(index)].memberFactor;
    if (!(share >= 0.0f && share <= 1.0f) || amount <= 0)
        return amount;
    // To the cent first: a share kept as a float (5/12 as 0.41666666) must not cost the dollar
    // that the whole part of 1999.99995 would.
    return WholeDollars(std::round(double(amount) * double(share) * 100.0) / 100.0);
}

void ChangeCash(int64_t amount)
{
    const int64_t sum = int64_t(Cash) + amount;
    // Cash 2000000000 plus 500000000 is held at 2147483647 and logged.
    const int64_t held = std::clamp<int64_t>(sum, -int64_t(kCashLimit), kCashLimit);
    if (held != sum)
        LogPrintf("Cash held at %lld: %d and %lld would be %lld", static_cast<long long>(held), Cash,
                  static_cast<long long>(amount), static_cast<long long>(sum));
    Cash = int32_t(held);
}

void AddCash(const CObjectNode* item, int32_t amount)
{
    // Zero returns early, so there is no instance lookup and no log line.
    if (amount == 0)
        return;
    ChangeCash(PlayerPart(item, amount));
}

namespace {

// Takes the price of a car or an item off the cash; false when the cash does not reach it.
bool PayFor(const CObjectLogic* logic)
{
    const int32_t kind = logic ? logic->Kind() : -1;
    // Only loot, tools and cars cost anything; any other kind, or no logic at all, passes for
    // free.
    if (kind == KIND_LOOT || kind == KIND_TOOL || kind == KIND_CAR) {
        // The price as the dealer's list shows it: 120.7 is 120, and 500 leaves 380.
        const int32_t price = logic->EffectiveKindData()->WholePrice();
        if (Cash < price)
            return false;
        ChangeCash(-int64_t(price));
    }
    return true;
}

void OwnCar(CObjectNode* car)
{
    // A car already owned is not added a second time.
    if (car && std::find(GangCars.begin(), GangCars.end(), car) == GangCars.end())
        GangCars.push_back(car);
}

} // namespace

void DiscardInstance(CWorldObject* object)
{
    if (!object)
        return;
    // Cars are owned by their definition, so a car is discarded from GangCars rather than from the
    // instances.
    if (object->objectLogic && object->objectLogic->Kind() == KIND_CAR) {
        DiscardCar(object->Definition());
        return;
    }
    RemoveObjectInstance(object->Definition());
}

void DiscardCar(CObjectNode* car)
{
    // std::erase drops every entry of the car.
    std::erase(GangCars, car);
}

bool BuyItem(CWorldObject* object)
{
    const CObjectLogic* logic = object ? object->objectLogic : nullptr;
    if (!PayFor(logic))
        return false;
    // When TradeSelectionState is 131 the price is still paid, but nothing is added: cars go to
    // GangCars, other items are cloned to CurrentCharacter.
    if (TradeSelectionState != 131) {
        if (logic && logic->Kind() == KIND_CAR)
            OwnCar(object->Definition());
        else if (object)
            CloneObjectInstance(object, CurrentCharacter);
    }
    return true;
}

bool BuyCar(CObjectNode* car)
{
    // A null car fails before any payment is taken.
    if (!car || !PayFor(car->objectLogic))
        return false;
    if (TradeSelectionState != 131)
        OwnCar(car);
    return true;
}
