#pragma once
// What the objects' tasks ask of the screens: the interface clock, the screens a task opens, the
// named places of the map, the item texts, the tutorial's pages and the dealer's trade list. Plain
// declarations, so that behaviour reaches the screens without their classes.
#include <cstdint>
#include <string>
#include <vector>

class CObjectLogic;
class CObjectNode;
class CRootNode;
class CWorldObject;

// The application clock the interface reads (the frame time).
int32_t MenuClock();

void OpenResultsMenu(int32_t time);
// The text is already looked up; the purpose code says what the game step does with the answer.
void OpenMessageMenu(int32_t time, const char* text, int32_t purpose, uint8_t confirmStyle);

// One named place of the level.
struct MapSpot
{
    float position[3] = {0, 0, 0};
    float radius = 0.0f;
    float walkTarget[3] = {0, 0, 0};
    std::string name; // a text key
};
// Appends a copy unless a spot with the same seven floats and the same name is listed.
void RegisterMapSpot(const MapSpot& spot);

// Tools, loot and plain items; every other kind gives the empty text.
const std::string& BuildItemInfo(const CObjectLogic* itemData, std::string& text);

// Next tutorial page when the tutorial runs and shows `page`.
void TutorialNextPage(int32_t page);
// Whether the tutorial runs and stands at `page` with `progress`.
bool TutorialAt(int32_t page, int32_t progress);

// The dealer's trade list, filled by the trade tasks and then opened.
void ClearTradeList();
// A car with its preview model and price; nothing is listed for a car without data.
void AddTradeCar(CObjectNode* car, CRootNode* model, CObjectLogic* carData, int32_t price);
// An item: a carried object being sold or a dealer's goods, with its preview model and price.
void AddTradeItem(CObjectNode* instance, CWorldObject* worldObject, CObjectLogic* data,
                  CRootNode* previewModel, int32_t price);
bool TradeListEmpty();
// Opens the list for buying or marking loot to sell (`state` is the selection list's sell mode).
void OpenTradeList(int32_t state);
