#include "GAMES/Rulo2/behaviour/tasks/TradeTasks.h"

#include <algorithm>

#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/CTaskParam.h"
#include "GAMES/Rulo2/behaviour/Feedback.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/behaviour/RecordControl.h"
#include "GAMES/Rulo2/behaviour/tasks/TaskHelpers.h"
#include "GAMES/Rulo2/interface/CTextTree.h"
#include "GAMES/Rulo2/interface/ScreenRequests.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/ObjectInstances.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"

using namespace tasks;

namespace {

constexpr int32_t kToolBit = 1, kCarBit = 2, kLootBit = 4;
// Selection screen states: open for selling or buying, and the results the screen reports.
constexpr int32_t kSelling = kTradeSelling, kBuying = kTradeBuying;
constexpr int32_t kNothingOfValue = kTradeNothingOfValue, kSold = kTradeSold,
                  kTooExpensive = kTradeTooExpensive, kBought = kTradeBought;

std::string TradeTextAt(TaskParamList& parameters, size_t i)
{
    auto* p = ParamAs<CTextParam>(parameters, i);
    return p ? p->text : std::string();
}

void EmptySelection()
{
    ClearTradeList();
}

void OpenSelection(int32_t state)
{
    TradeListOpen = uint8_t(state);
    OpenTradeList(state);
}

float CarValue(const CObjectNode* car)
{
    const CKindData* data = car && car->objectLogic ? car->objectLogic->EffectiveKindData() : nullptr;
    return data ? data->Price() : 0.0f;
}

// The car as the trade lists show it: the model of its open state (else its first).
CRootNode* CarModel(const CObjectNode* car)
{
    const CObjectState* state = car->FindState("OPEN");
    if (!state)
        state = car->firstState;
    return state ? state->GetModelRoot() : EmptyModel;
}

void AddCar(CObjectNode* car, int32_t price)
{
    AddTradeCar(car, CarModel(car), car->objectLogic, price);
}

bool GangOwnsCar(const CObjectNode* car)
{
    return std::find(GangCars.begin(), GangCars.end(), car) != GangCars.end();
}

void AddItem(CObjectNode* instance, CWorldObject* worldObject, CObjectLogic* data, int32_t price)
{
    CRootNode* previewModel = worldObject                        ? worldObject->GetShapeRoot()
                              : instance && instance->firstState ? instance->firstState->GetModelRoot()
                                                                 : nullptr;
    AddTradeItem(instance, worldObject, data, previewModel, price);
}

bool KindSelected(int32_t kind, int32_t mask)
{
    return (kind == KIND_TOOL && (mask & kToolBit)) || (kind == KIND_LOOT && (mask & kLootBit));
}

bool GangHas(const CObjectNode* definition)
{
    return std::any_of(ObjectInstances.begin(), ObjectInstances.end(), [&](const ObjectInstance& r) {
        return r.object && (r.object == definition || TemplateOf(r.object) == definition);
    });
}

// A tool's uses left, and the uses it came with: its own first conditions, else its template's.
float ToolUses(const CKindState* state)
{
    const auto* tool = dynamic_cast<const CToolState*>(state);
    return tool ? tool->condition : 0.0f;
}

float ToolFullUses(const CObjectLogic& logic)
{
    if (logic.ownConditions)
        return ToolUses(logic.ownConditions.get());
    const CObjectLogic* from = logic.Template();
    return from && from->ownConditions ? ToolUses(from->ownConditions.get()) : 0.0f;
}

bool InLevels(const CKindData& data, int32_t from, int32_t to)
{
    return data.minBurglaryLevel >= from && data.minBurglaryLevel <= to &&
           data.minBurglaryLevel <= BurglaryLevel;
}

} // namespace

int32_t SalePrice(float value, int32_t usuryPercent, float current, float full)
{
    // A tool is never worth more than new: a count above the one it came with is no bonus.
    const float ratio = full > 0.0f ? std::clamp(current / full, 0.0f, 1.0f) : 1.0f;
    // Reckoned wide and held within what the cash holds: a price past it (a usury below nought
    // on a dear thing) was the lowest number, and one below nought (a usury above a hundred) no
    // price; both are offered as what they come to, within 0 and the cash's limit.
    return WholeDollars((1.0 - double(usuryPercent) / 100.0) * double(value) * double(ratio));
}

// ---------------------------------------------------------------- shared answer

void CTradeTask::Answer(CWorldObject* owner, const std::string& key)
{
    bubbleOwner = owner;
    bubbleDuration = owner ? ShowTextBubble(owner, GetDisplayText(key.c_str()), false) : 1;
    bubbleStart = MenuClock();
    answerRequests = RequestsQueued;
}

bool CTradeTask::Wait(CObjectLogic& logic)
{
    if (MenuClock() - bubbleStart > bubbleDuration)
        return false;
    if (!RequestPending || RequestQueue.empty())
        return true;
    // Only an order given since the answer turns the player away from it: the talk that started
    // the trade may still wait at the front of the queue.
    if (RequestsQueued - uint32_t(RequestQueue.size()) < answerRequests)
        return true;
    CActionEntry& command = RequestQueue.front();
    const bool turnsAway = (command.action == 10 && (command.target == logic.worldNode ||
                                                     (command.target && IsHero(command.target)))) ||
                           IsHero(command.source);
    if (turnsAway) {
        if (bubbleOwner)
            RemoveTextBubble(bubbleOwner);
        RemoveTextBubble(logic.worldNode);
        // The hero's own walk or action ends the answer and is carried out as well: the player
        // who clicks away means to go there (a click on the bubble itself only takes it off).
        if (IsHero(command.source) && (command.action == 8 || command.action == 9))
            return false;
        command.handled = 1;
    }
    RequestQueue.erase(RequestQueue.begin());
    RequestPending = RequestQueue.empty() ? 0 : 1;
    if (RequestQueue.empty())
        PlayerCommand = CActionEntry();
    return !turnsAway;
}

// ---------------------------------------------------------------- Sell

void CSellTask::Start(CObjectLogic& logic, TaskParamList& parameters)
{
    typeMask = NumberAt(parameters, 0);
    usury = NumberAt(parameters, 1);
    textEmpty = TradeTextAt(parameters, 2);
    textNoValue = TradeTextAt(parameters, 3);
    textDone = TradeTextAt(parameters, 4);
    EmptySelection();
    if (typeMask & kCarBit)
        for (CObjectNode* car : GangCars)
            if (car)
                AddCar(car, SalePrice(CarValue(car), usury));
    for (const ObjectInstance& record : ObjectInstances) {
        CObjectNode* item = record.object;
        const CObjectLogic* data = item ? item->objectLogic : nullptr;
        const int32_t kind = item ? InstanceObjectKind(item) : -1;
        if (!data || !KindSelected(kind, typeMask))
            continue;
        const CKindData* kindData = data->EffectiveKindData();
        const float value = kindData ? kindData->Price() : 0.0f;
        const int32_t price =
            kind == KIND_TOOL
                ? SalePrice(value, usury, ToolUses(data->EffectiveConditions()), ToolFullUses(*data))
                : SalePrice(value, usury);
        AddItem(item, nullptr, item->objectLogic, price);
    }
    // The buyer says he has nothing to buy, as the dealer says he has nothing to sell: the text
    // is his ("Come back when you have something.").
    if (TradeListEmpty()) {
        Answer(logic.worldNode, textEmpty);
        return;
    }
    OpenSelection(kSelling);
    bubbleDuration = 0;
}

bool CSellTask::Update(CObjectLogic& logic)
{
    if (bubbleDuration != 0)
        return Wait(logic);
    switch (TradeListOpen) {
    case kSelling:
        return true;
    case kNothingOfValue:
        Answer(logic.worldNode, textNoValue);
        break;
    case kSold:
        Answer(logic.worldNode, textDone);
        if ((typeMask & kLootBit) && Cash >= 50)
            TutorialNextPage(6);
        break;
    default:
        return false;
    }
    TradeListOpen = 0;
    return true;
}

// ---------------------------------------------------------------- Buy

void CBuyTask::Start(CObjectLogic& logic, TaskParamList& parameters)
{
    typeMask = NumberAt(parameters, 0);
    levelFrom = NumberAt(parameters, 1);
    levelTo = NumberAt(parameters, 2);
    textEmpty = TradeTextAt(parameters, 3);
    textTooExpensive = TradeTextAt(parameters, 4);
    textDone = TradeTextAt(parameters, 5);
    EmptySelection();
    if (typeMask & kCarBit)
        for (CObjectNode* car : AvailableCars) {
            const CKindData* data = car && car->objectLogic ? car->objectLogic->EffectiveKindData() : nullptr;
            if (!data || data->kind != KIND_CAR || GangOwnsCar(car))
                continue;
            if (InLevels(*data, levelFrom, levelTo) && data->Price() >= 1e-20f)
                AddCar(car, data->WholePrice());
        }
    // The dealer's goods are the objects it keeps below itself.
    for (CNode* n = logic.worldNode ? logic.worldNode->GetFirstChild() : nullptr; n; n = n->GetNext()) {
        auto* item = dynamic_cast<CWorldObject*>(n);
        CObjectLogic* data = item ? item->objectLogic : nullptr;
        const CKindData* kindData = data ? data->EffectiveKindData() : nullptr;
        CObjectNode* definition = item ? item->Definition() : nullptr;
        if (!kindData || !definition || !KindSelected(kindData->kind, typeMask) || GangHas(definition) ||
            kindData->minBurglaryLevel > BurglaryLevel)
            continue;
        AddItem(nullptr, item, data, kindData->WholePrice());
    }
    if (TradeListEmpty()) {
        Answer(logic.worldNode, textEmpty);
        return;
    }
    OpenSelection(kBuying);
    bubbleDuration = 0;
}

bool CBuyTask::Update(CObjectLogic& logic)
{
    if (bubbleDuration != 0)
        return Wait(logic);
    switch (TradeListOpen) {
    case kBuying:
        return true;
    case kTooExpensive:
        Answer(logic.worldNode, textTooExpensive);
        break;
    case kBought:
        Answer(logic.worldNode, textDone);
        break;
    default:
        return false;
    }
    TradeListOpen = 0;
    return true;
}
