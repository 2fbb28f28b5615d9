/*
 * Forwards the tasks' requests to the tutorial and the selection list. The trade functions only
 * append to SelectMenu's entries, so ClearTradeList has to come first. OpenTradeList then sets the
 * sell mode and builds the list from whatever was added.
 */
#include "GAMES/Rulo2/interface/ScreenRequests.h"

#include "GAMES/Rulo2/interface/CSelectMenu.h"
#include "GAMES/Rulo2/interface/CTutorial.h"
#include "GAMES/Rulo2/interface/InfoTexts.h"
#include "GAMES/Rulo2/interface/InterfaceGlobals.h"

void TutorialNextPage(int32_t page)
{
    Tutorial.NextPage(page);
}

bool TutorialAt(int32_t page, int32_t progress)
{
    return Tutorial.active && Tutorial.page == page && Tutorial.progress == progress;
}

void ClearTradeList()
{
    SelectMenu.RemoveAllElements();
    SelectMenu.ClearEntries();
}

void AddTradeCar(CObjectNode* car, CRootNode* model, CObjectLogic* carData, int32_t price)
{
    // BuildCarInfo may append nothing for a car without data; comparing counts keeps the car and
    // price off the previous entry.
    const size_t before = SelectMenu.entries.size();
    BuildCarInfo(&SelectMenu, model, carData);
    if (SelectMenu.entries.size() == before)
        return;
    MenuSlot& slot = SelectMenu.entries.back();
    slot.car = car;
    slot.price = price;
}

void AddTradeItem(CObjectNode* instance, CWorldObject* worldObject, CObjectLogic* data,
                  CRootNode* previewModel, int32_t price)
{
    MenuSlot slot;
    slot.instance = instance;
    slot.worldObject = worldObject;
    slot.gameData = data;
    slot.previewModel = previewModel;
    BuildItemInfo(data, slot.text);
    slot.price = price;
    SelectMenu.entries.push_back(slot);
}

bool TradeListEmpty()
{
    return SelectMenu.entries.empty();
}

void OpenTradeList(int32_t state)
{
    SellMode = state;
    SelectMenu.Build(MenuClock(), 0, 0);
}
