// The sample burglary's things weighed by the game's own rules: the gang takes the picklock and
// the jewellery within its bag and its car, and the HUD shows what the hero then carries.
#include "tests/sample/BurglaryLevel.h"

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/GameClock.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CActionEntry.h"
#include "GAMES/Rulo2/behaviour/CKindData.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/CTaskParam.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/behaviour/RecordControl.h"
#include "GAMES/Rulo2/behaviour/tasks/InventoryTasks.h"
#include "GAMES/Rulo2/interface/CHudBarMenu.h"
#include "GAMES/Rulo2/interface/CMenu.h"
#include "GAMES/Rulo2/interface/CTextTree.h"
#include "GAMES/Rulo2/interface/DialogTexts.h"
#include "GAMES/Rulo2/interface/HudState.h"
#include "GAMES/Rulo2/interface/InfoTexts.h"
#include "GAMES/Rulo2/interface/InterfaceGlobals.h"
#include "GAMES/Rulo2/interface/TextBubbles.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/GamePasses.h"
#include "GAMES/Rulo2/world/ObjectInstances.h"
#include "GAMES/Rulo2/world/WorldFile.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldTreeWalk.h"

#include <cstring>
#include <string>

namespace {

using namespace sampletest;

std::string BubbleOn(const CNode* owner)
{
    for (const STextBubble& b : TextBubbleList)
        if (b.owner == owner)
            return b.text;
    return "";
}

class BurglaryWeights : public BurglaryLevel
{
protected:
    void SetUp() override
    {
        Load("sample");
        CreateObjectLogic(WorldRoot);
        CObjectNode::InitAllObjectLogic();
    }
    void TearDown() override
    {
        SetPlanMode(PHASE_REALTIME);
        PlanActivity = 0;
        HudBarMode = 0;
        HudSelectedCharacter = nullptr;
        PlanMemberArray.clear();
        PlanCarCapacity = 0;
        RequestQueue.clear();
        TextBubbleList.clear();
        BurglaryLevel::TearDown();
    }

    // The hero asks to take the object; the object's own take task answers.
    bool Take(CWorldObject* hero, CWorldObject* object)
    {
        TaskParamList parameters;
        for (int32_t value : {0, 0}) {
            parameters.push_back(CreateTaskParam(PARAM_NUMBER));
            static_cast<CIntParam*>(parameters.back().get())->value = value;
        }
        CInventoryObjectTask task;
        task.Start(*object->objectLogic, parameters);
        RequestQueue.clear();
        CActionEntry use;
        use.action = 0;
        use.source = hero;
        use.target = object;
        PushRequest(use);
        for (int i = 0; i < 3; ++i)
            task.Update(*object->objectLogic);
        for (const ObjectInstance& r : ObjectInstances)
            if (r.owner == hero && r.sourceNode == object)
                return true;
        return false;
    }
};

} // namespace

TEST_F(BurglaryWeights, TheHeroTakesThePicklockAndTheJewelleryAndTheHudShowsHisLoadInPounds)
{
    // Every thing of the sample the gang can take names itself in the look bubble from the
    // dialog texts, and shows the weight its bag check counts: the jewellery is "Jewellery
    // (loot)" of 4 lbs.
    std::string error;
    ASSERT_TRUE(LoadDialogTextsFrom((Made("sample") / "data" / "dialogs_eng_demo.txt").string(), TextTree,
                                    false, &error))
        << error;
    int items = 0;
    for (CObjectNode* d = ObjectList; d; d = d->NextDefinition()) {
        const int32_t kind = d->objectLogic ? d->objectLogic->Kind() : -1;
        if (kind < KIND_ITEM || kind > KIND_TOOL)
            continue;
        ++items;
        std::string text;
        BuildItemInfo(d->objectLogic, text);
        EXPECT_EQ(text.find("text not found"), std::string::npos) << d->GetName() << "\n" << text;
        EXPECT_NE(text.find("." + FormatWeight(CarriedWeight(d), true) + "\n"), std::string::npos)
            << d->GetName() << "\n"
            << text;
    }
    EXPECT_GE(items, 2);
    const CWorldObject* casket = Placed("Schmuck");
    ASSERT_TRUE(casket && casket->objectLogic);
    std::string look;
    BuildItemInfo(casket->objectLogic, look);
    TextTree.Clear();
    EXPECT_EQ(look.rfind("Jewellery (loot)\n", 0), 0u) << look;
    EXPECT_NE(look.find(".4lbs\n"), std::string::npos) << look;

    CWorldObject* hero = Placed("Hero");
    CWorldObject* picklock = Placed("Dietrich");
    CWorldObject* jewellery = Placed("Schmuck");
    ASSERT_TRUE(hero && picklock && jewellery);
    ASSERT_TRUE(hero->objectLogic && picklock->objectLogic && jewellery->objectLogic);
    const CObjectNode* carDefinition = nullptr;
    for (CObjectNode* d = ObjectList; d; d = d->NextDefinition())
        if (std::strcmp(d->GetName(), "*hero_car") == 0)
            carDefinition = d;
    ASSERT_NE(carDefinition, nullptr);

    // Planning with the hero alone in the gang and the getaway car chosen, as the planning
    // screen leaves them.
    SetPlanMode(PHASE_PLANNING);
    PlanMemberArray.clear();
    PlanMemberArray.at(PlanMemberArray.add(1))->member = hero;
    // The car's first value is its transport space.
    PlanCarCapacity = 100.0f * WordAsFloat(carDefinition->objectLogic->ownKindData->Values()[0]);
    EXPECT_TRUE(Take(hero, picklock)) << BubbleOn(hero);
    EXPECT_TRUE(Take(hero, jewellery)) << BubbleOn(hero);
    EXPECT_EQ(BubbleOn(hero), "");

    // The picklock (weight value 0.2: 40 lbs) and 4 lbs of jewellery of the hero's 50 lbs.
    DX.screenWidth = 640;
    DX.screenHeight = 480;
    PlanActivity = 2;
    HudBarMode = 3;
    HudSelectedCharacter = hero;
    CHudBarMenu bar;
    bar.Build(1000);
    bar.Render(1040);
    EXPECT_EQ(bar.loadText, "44/50lbs");
    bar.RemoveAllElements();
}
