// Dealers: the prices the gang is offered for its goods, what a dealer offers
// at a burglary level, and the bubbles that answer an empty list or a sale.
#include "GAMES/Rulo2/behaviour/tasks/TradeTasks.h"

#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/interface/CMenu.h"
#include "GAMES/Rulo2/interface/CSelectMenu.h"
#include "GAMES/Rulo2/interface/InterfaceGlobals.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/ObjectInstances.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "tests/behaviour/TaskWorld.h"

namespace {

class Trade : public TaskWorldTest
{
protected:
    void SetUp() override
    {
        TaskWorldTest::SetUp();
        GamePhase = PHASE_REALTIME;
        hero = Character("Held", {0, 0, 0});
        CurrentCharacter = hero;
        dealer = Character("Haendler", {1, 0, 0}, 5);
    }
    void TearDown() override
    {
        SelectMenu.RemoveAllElements();
        SelectMenu.ClearEntries();
        TradeListOpen = 0;
        SellMode = 0;
        AvailableCars.clear();
        GangCars.clear();
        Cash = 0;
        TaskWorldTest::TearDown();
    }
    static std::unique_ptr<CTaskParam> Text(const char* key)
    {
        auto p = CreateTaskParam(PARAM_TEXTID);
        static_cast<CTextParam*>(p.get())->text = key;
        return p;
    }
    // A carried item of the kind worth `value`; a tool with `condition` of the `full` uses it
    // came with left.
    static void Carry(int32_t kind, float value, float condition = 1.0f, float full = 1.0f)
    {
        auto* item = new CObjectNode(kind == KIND_TOOL ? "Werkzeug" : "Beute");
        item->AddState("OPEN");
        item->objectLogic = new CObjectLogic;
        item->objectLogic->ownKindData = CKindData::Create(kind);
        item->objectLogic->ownKindData->Values()[1] = FloatAsWord(value);
        item->objectLogic->ownConditions = CKindState::Create(kind);
        if (auto* first = dynamic_cast<CToolState*>(item->objectLogic->ownConditions.get()))
            first->condition = full;
        item->objectLogic->conditions = CKindState::Create(kind);
        item->objectLogic->SetKindValue(condition);
        ObjectInstance record;
        record.object = item;
        record.active = 1;
        ObjectInstances.push_back(record);
    }
    CSellTask* Sell(int32_t mask, int32_t usury)
    {
        return Start<CSellTask>(dealer, List(Number(PARAM_NUMBER, mask), Number(PARAM_NUMBER, usury),
                                             Text("SELL_EMPTY"), Text("SELL_NOVALUE"), Text("SELL_DONE")));
    }
    CBuyTask* Buy(int32_t mask, int32_t from, int32_t to)
    {
        return Start<CBuyTask>(dealer, List(Number(PARAM_NUMBER, mask), Number(PARAM_NUMBER, from),
                                            Number(PARAM_NUMBER, to), Text("BUY_EMPTY"),
                                            Text("BUY_EXPENSIVE"), Text("BUY_DONE")));
    }

    // A car of the catalogue worth `value`, due from the burglary level on.
    CObjectNode* CatalogueCar(const char* name, float value, int32_t level = 0)
    {
        // The model list's entry keeps the model.
        CObjectNode* car = AddDefinition(name, AddEntry(name, new CRootNode(name)), KIND_CAR);
        car->objectLogic->ownKindData->Values()[3] = FloatAsWord(value);
        car->objectLogic->ownKindData->minBurglaryLevel = level;
        AvailableCars.push_back(car);
        return car;
    }
    static std::vector<CObjectNode*> CarsOffered()
    {
        std::vector<CObjectNode*> cars;
        for (const MenuSlot& slot : SelectMenu.entries)
            cars.push_back(slot.car);
        return cars;
    }

    CWorldObject* hero = nullptr;
    CWorldObject* dealer = nullptr;
};

} // namespace

TEST(SalePrice, TakesTheUsuryAndTheToolsWearOffTheValue)
{
    struct Case
    {
        float value;
        int32_t usury;
        float current, full;
        int32_t price;
    } cases[] = {
        {1000.0f, 25, 1.0f, 1.0f, 750}, // loot
        {1000.0f, 25, 0.5f, 1.0f, 375}, // a half-worn tool
        {1000.0f, 100, 1.0f, 1.0f, 0},  // everything for nothing
        {999.9f, 0, 1.0f, 1.0f, 999},   // whole dollars, cut off
        {1000.0f, 25, 0.5f, 0.0f, 750}, // no full amount: no wear
        {1000.0f, 25, 3.0f, 2.0f, 750}, // more uses than it came with: still no more than new
    };
    for (const Case& c : cases)
        EXPECT_EQ(SalePrice(c.value, c.usury, c.current, c.full), c.price) << c.value << " " << c.usury;
}

TEST_F(Trade, TheSellListOffersLootAndToolsAtTheDealersPrice)
{
    Carry(KIND_LOOT, 1000.0f);
    Carry(KIND_TOOL, 1000.0f, 0.5f);
    Sell(1 | 4, 25);
    ASSERT_EQ(SelectMenu.entries.size(), 2u);
    EXPECT_EQ(SelectMenu.entries[0].price, 750);
    EXPECT_EQ(SelectMenu.entries[1].price, 375);
    EXPECT_EQ(TradeListOpen, 1);
    EXPECT_EQ(Bubble(hero), "");
}

// A tool's condition is its uses left over the uses it came with: unused it fetches its value less
// the usury whatever its count, one of three uses left a third of that.
TEST_F(Trade, AToolsPriceTakesItsUsesLeftOverTheUsesItCameWith)
{
    Carry(KIND_TOOL, 10.0f, 2.0f, 2.0f);
    Carry(KIND_TOOL, 150.0f, 3.0f, 3.0f);
    Carry(KIND_TOOL, 150.0f, 1.0f, 3.0f);
    Sell(1, 40);
    ASSERT_EQ(SelectMenu.entries.size(), 3u);
    EXPECT_EQ(SelectMenu.entries[0].price, 6);
    EXPECT_EQ(SelectMenu.entries[1].price, 90);
    EXPECT_EQ(SelectMenu.entries[2].price, 30);
}

// The buyer's answers are his own: nothing to buy, as a sale, is said over the dealer.
TEST_F(Trade, AnEmptySellListAndASaleAreAnsweredOnTheDealer)
{
    Carry(KIND_TOOL, 1000.0f);
    CSellTask* sell = Sell(4, 25); // loot only: the tool is not wanted
    EXPECT_EQ(Bubble(dealer), "SELL_EMPTY");
    EXPECT_EQ(Bubble(hero), "");
    EXPECT_EQ(TradeListOpen, 0);
    EXPECT_TRUE(sell->Update(*dealer->objectLogic));

    RemoveAllTextBubbles();
    Carry(KIND_LOOT, 10.0f);
    CSellTask* second = Sell(4, 0);
    ASSERT_EQ(TradeListOpen, 1);
    EXPECT_TRUE(second->Update(*dealer->objectLogic));
    TradeListOpen = 130; // the screen sold
    EXPECT_TRUE(second->Update(*dealer->objectLogic));
    EXPECT_EQ(Bubble(dealer), "SELL_DONE");
    EXPECT_EQ(TradeListOpen, 0);
}

TEST_F(Trade, ADealerOffersOnlyWhatItsStoryLevelsAllowAtThisLevel)
{
    CWorldObject* goods = Object("Dietrich", KIND_TOOL, {1, 0, 0}, {"OPEN"}, dealer);
    goods->objectLogic->ownKindData->Values()[1] = FloatAsWord(200.5f);
    goods->objectLogic->ownKindData->minBurglaryLevel = 2;
    // The dealer offers items of levels 2 to 3; none of them is due at level 1.
    BurglaryLevel = 1;
    Buy(1, 2, 3);
    EXPECT_TRUE(SelectMenu.entries.empty());
    EXPECT_EQ(Bubble(dealer), "BUY_EMPTY");

    RemoveAllTextBubbles();
    BurglaryLevel = 2;
    CBuyTask* buy = Buy(1, 2, 3);
    ASSERT_EQ(SelectMenu.entries.size(), 1u);
    EXPECT_EQ(SelectMenu.entries[0].price, 200);
    EXPECT_EQ(SelectMenu.entries[0].worldObject, goods);
    EXPECT_EQ(TradeListOpen, 2);
    TradeListOpen = 131;
    EXPECT_TRUE(buy->Update(*dealer->objectLogic));
    EXPECT_EQ(Bubble(dealer), "BUY_EXPENSIVE");
}

TEST_F(Trade, TheHerosNextOrderEndsTheAnswer)
{
    CSellTask* sell = Sell(4, 0);
    ASSERT_EQ(Bubble(dealer), "SELL_EMPTY");
    Request(0, hero, ground ? ground : Ground());
    EXPECT_FALSE(sell->Update(*dealer->objectLogic));
    EXPECT_TRUE(RequestQueue.empty());
    EXPECT_EQ(Bubble(dealer), "");
}

// A walk or an action the player gives the hero during the answer ends it and stays his to carry
// out; it was taken off the queue, and the click only ended the answer.
TEST_F(Trade, TheHerosWalkOrActionEndsTheAnswerAndIsHisToCarryOut)
{
    for (const int32_t order : {8, 9}) {
        RequestQueue.clear();
        CSellTask* sell = Sell(4, 0);
        ASSERT_EQ(Bubble(dealer), "SELL_EMPTY") << order;
        Request(order, hero, ground ? ground : Ground());
        EXPECT_FALSE(sell->Update(*dealer->objectLogic)) << order;
        ASSERT_EQ(RequestQueue.size(), 1u) << order;
        EXPECT_EQ(RequestQueue.front().action, order);
        EXPECT_EQ(RequestQueue.front().handled, 0) << order;
        EXPECT_EQ(Bubble(dealer), "") << order;
    }
}

TEST_F(Trade, ADealerSellsTheCatalogueCarsTheGangHasNotGotAndABoughtCarIsTheGangs)
{
    CObjectNode* heroCar = CatalogueCar("*hero_car", 2000.0f);
    CObjectNode* van = CatalogueCar("*van", 3000.7f, 1);
    CObjectNode* limousine = CatalogueCar("*limousine", 9000.0f, 2);
    CatalogueCar("*wreck", 0.0f);
    GangCars = {heroCar};
    // A taxi standing in the street is no dealer's goods.
    CWorldObject* taxi = Object("Taxi", KIND_CAR, {3, 0, 0}, {"OPEN"});
    taxi->objectLogic->ownKindData->Values()[3] = FloatAsWord(500.0f);
    CarList.push_back(taxi);
    BurglaryLevel = 1;

    Buy(2, 0, 3);
    EXPECT_EQ(CarsOffered(), std::vector<CObjectNode*>{van}) << "not owned, due, worth something";
    ASSERT_EQ(SelectMenu.entries.size(), 1u);
    EXPECT_EQ(SelectMenu.entries[0].price, 3000);
    EXPECT_EQ(SelectMenu.entries[0].worldObject, nullptr);
    ASSERT_EQ(TradeListOpen, 2);

    // The screen buys the entry's car: the gang owns it, as a saved game and a plan see it.
    Cash = 5000;
    ASSERT_TRUE(BuyCar(SelectMenu.entries[0].car));
    EXPECT_EQ(Cash, 2000);
    EXPECT_EQ(GangCars, (std::vector<CObjectNode*>{heroCar, van}));
    EXPECT_EQ(Possessions, GangCars);

    // Then it is offered no more; at level 2 the limousine is due.
    SelectMenu.RemoveAllElements();
    Buy(2, 0, 3);
    EXPECT_TRUE(SelectMenu.entries.empty());
    EXPECT_EQ(Bubble(dealer), "BUY_EMPTY");
    BurglaryLevel = 2;
    Buy(2, 0, 3);
    EXPECT_EQ(CarsOffered(), std::vector<CObjectNode*>{limousine});

    // The gang can sell what it owns, the hero's car among them.
    SelectMenu.RemoveAllElements();
    Sell(2, 50);
    EXPECT_EQ(CarsOffered(), (std::vector<CObjectNode*>{heroCar, van}));
    ASSERT_EQ(SelectMenu.entries.size(), 2u);
    EXPECT_EQ(SelectMenu.entries[1].price, 1500);
    DiscardCar(van);
    EXPECT_EQ(GangCars, std::vector<CObjectNode*>{heroCar});
}
