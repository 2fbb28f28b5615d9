// The second burglary, Haus_E (the jeweller's south of Haus_B): its target, cabinet, gold,
// watchman and the dealer's drill as the tool writes them, and a program run that plans it. A new
// game without the tutorial (which offers only the first burglary) goes to the phone box, chooses
// the second burglary in the planning overview and records: the hero walks away from the car, the
// watchman hears it (the view cuts to the shop's door and pulls back, he goes to check the
// cabinet), and back beside the car the story's last job is done. The camera moves showed before
// only as a jolt: the camera's own follow glided the view back behind the hero at once.
#include "tests/sample/BurglaryLevel.h"
#include "tests/sample/SampleTestUtil.h"

#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CKindState.h"
#include "GAMES/Rulo2/world/ObjectPaths.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace sampletest;

// The BurglaryTarget item of a placed marker, or null.
const CTaskItem* SecondTargetItem(const CWorldObject* marker)
{
    const CObjectLogic* logic = marker ? marker->objectLogic : nullptr;
    if (!logic || !logic->ownTaskList)
        return nullptr;
    for (const auto& item : logic->ownTaskList->tasks)
        if (TaskName(*item) == "BurglaryTarget")
            return item.get();
    return nullptr;
}

// The house group (a direct child of the world root) an object stands in.
std::string HouseOfSecond(const CNode* node)
{
    while (node && node->parent && node->parent != WorldRoot)
        node = node->parent;
    return node && node->GetName() ? node->GetName() : "";
}

// Burglary 2's target names the shop's door and window, its cabinet, the gold in the cabinet and
// its watchman, needs 60 % of the loot in its par time, and starts the gang on the pavement
// before the shop. The cabinet is locked and a safe's crack; the drill (a tool that opens steel
// and no lock) makes it crack.
void ExpectTheJewellersCabinetThatOnlyTheDrillOpens()
{
    const CNode* group = WorldRoot->FindByName("Einbruch_2");
    ASSERT_NE(group, nullptr);
    const CTaskItem* target = SecondTargetItem(static_cast<const CWorldObject*>(group->firstChild));
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(ParamAt<CIntParam>(*target, 0)->value, 2);
    EXPECT_EQ(ParamAt<CIntParam>(*target, 19)->value, 60);
    EXPECT_EQ(ParamAt<CIntParam>(*target, 20)->value, 150'000);
    std::vector<std::string> parts;
    for (size_t i = 9; i < 14; ++i) {
        const auto* part = ParamAt<CObjectRefParam>(*target, i);
        ASSERT_NE(part, nullptr);
        ASSERT_NE(part->object, nullptr) << i;
        parts.push_back(part->object->Definition()->GetName());
        EXPECT_EQ(HouseOfSecond(part->object), "Haus_E") << parts.back();
    }
    EXPECT_EQ(parts,
              (std::vector<std::string>{"Door_Right", "Window_Right", "Geldschrank", "Gold", "Wachmann"}));
    const CWorldObject* cabinet = ParamAt<CObjectRefParam>(*target, 11)->object;
    const auto* locked = dynamic_cast<const CFixedState*>(DefinitionLogic(cabinet)->ownConditions.get());
    ASSERT_NE(locked, nullptr);
    EXPECT_EQ(locked->locked, 1);
    EXPECT_EQ(DefinitionLogic(cabinet)->ownKindData->Values()[2], 2u) << "a safe's crack";
    const CObjectLogic* cabinetLogic = DefinitionLogic(cabinet);
    ASSERT_EQ(cabinetLogic->ownTaskList->dependencies.size(), 1u);
    const CDependency& drilled = *cabinetLogic->ownTaskList->dependencies.front();
    ASSERT_NE(drilled.action.item, nullptr);
    EXPECT_STREQ(drilled.action.item->GetName(), "Bohrer");
    EXPECT_EQ(drilled.action.action, 4);
    const CWorldObject* gold = ParamAt<CObjectRefParam>(*target, 12)->object;
    EXPECT_EQ(gold->parent, cabinet) << "the gold lies in the cabinet";
}

// A new game without the tutorial (the options' "New game", yes), then up the pavement to the phone
// box and a new plan of the second burglary (the overview's next burglary), its car and OK; play
// and record. The hero walks up the pavement away from the car and, once the recording waits,
// back beside it.
const std::string kPlanTheSecondBurglary =
    kNewGameWithoutTheTutorial +
    "65 wheel -6\n"
    "91 click left 300 95    # up the pavement\n"
    "240 move 318 45         # the phone box\n"
    "241 down left\n"
    "260 bubble middle\n"
    "262 up left\n"
    "380 move 320 60         # new plan\n"
    "382 down left\n"
    "385 up left\n"
    "422 move 110 120        # the burglary\n"
    "424 down left\n"
    "426 up left\n"
    "452 move 192 437        # the next burglary\n"
    "454 down left\n"
    "456 up left\n"
    "482 move 192 145        # the second burglary\n"
    "484 down left\n"
    "486 up left\n"
    "522 move 545 110        # the car\n"
    "524 down left\n"
    "526 up left\n"
    "556 move 192 210        # the gang's car\n"
    "558 down left\n"
    "560 up left\n"
    "592 move 510 435        # OK\n"
    "594 down left\n"
    "596 up left\n"
    "650 move 193 437        # play\n"
    "652 down left\n"
    "654 up left\n"
    "660 move 216 437        # record\n"
    "662 down left\n"
    "664 up left\n"
    "666 wheel -6\n"
    "672 click left 330 100  # up the pavement, away from the car\n"
    "680 snapshot shop.bmp\n"
    "756 snapshot cut.bmp\n"
    "800 move 216 437        # record again\n"
    "802 down left\n"
    "804 up left\n"
    "811 click left 400 370  # back beside the car, seen as the pull-back shows it\n";
TEST_F(BurglaryLevel, TheSecondBurglaryPlannedTheWatchmanHearsTheGangAndItsEndComesBackAtTheCar)
{
    Load("sample");
    ExpectTheJewellersCabinetThatOnlyTheDrillOpens();
    ClearWorld();
    ASSERT_FALSE(HasFailure());

    const fs::path dir = TempFolder("burglary_second");
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::copy(Made("sample"), dir, fs::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << ec.message();
    for (const char* left : {"Savegame", "config", "log.txt", "Varek"})
        fs::remove_all(dir / left, ec);
    ASSERT_TRUE(JoinInstallation(dir, VAREK_PROGRAM, "Varek", ec)) << ec.message();
    std::ofstream(dir / "script.txt") << kPlanTheSecondBurglary << "700 cars\n";
    const int rc = RunScriptedGame(dir, 900);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    for (const char* failure : {"not in the view", "no object by that name", "Bubble: not open",
                                "text not found", "Warning: task skipped"})
        EXPECT_EQ(log.find(failure), std::string::npos) << failure << "\n" << log;
    EXPECT_NE(log.find("Screen opened: recording overlay"), std::string::npos) << log;

    // The gang's car stops by the shop at the east kerb, its body clear of the lane in the road's
    // middle that the traffic takes (a car there is 0.3 wide): it stood half in the lane.
    const size_t carsLine = log.find("\nCar ");
    ASSERT_NE(carsLine, std::string::npos) << log;
    const int carsAt = std::atoi(log.c_str() + log.find(" at ", carsLine) + 4);
    const std::vector<SCarPlace> cars = CarsAt(log, carsAt);
    const auto shopCar = std::find_if(
        cars.begin(), cars.end(), [](const SCarPlace& c) { return c.name == "*hero_car" && c.z < -3.0f; });
    ASSERT_NE(shopCar, cars.end()) << CarLines(cars);
    EXPECT_GE(std::abs(shopCar->x) - 0.15f, 0.15f - 0.005f) << "the gang's car by the shop\n"
                                                            << CarLines(cars);
    ExpectNoCarsInsideEachOther(cars, "planning the jeweller's");

    // The camera shots and the locker check come from the watchman, the success and the outro
    // from the marker: only the second burglary's way reaches them.
    ExpectTaskTypesRan(dir, {"Direct Camera", "Camera", "Check Lockers", "Enable Burglary Success",
                             "InitOutro", "GenerateActionCode", "Environment Sound"});

    const fs::path kept = fs::path(VAREK_ARTEFACT_DIR) / "burglary";
    fs::create_directories(kept, ec);
    for (const char* shot : {"shop.bmp", "cut.bmp"}) {
        int w = 0, h = 0;
        uint32_t rgb = 0;
        EXPECT_TRUE(BmpPixel(ReadBytes(dir / shot), 0, 0, &w, &h, &rgb)) << shot;
        fs::copy_file(dir / shot, kept / (std::string("second_") + shot),
                      fs::copy_options::overwrite_existing, ec);
    }
    // The cut shows the shop's door from the street, filling the middle of the view: its dark
    // brown leaf, which the view behind the hero on the pavement does not show there.
    auto doorShare = [](const std::vector<uint8_t>& bmp) {
        const int x0 = 290, y0 = 130, x1 = 360, y1 = 340;
        const int brown = CountPixels(bmp, x0, y0, x1, y1, [](uint32_t rgb) {
            const int r = int(rgb >> 16) & 0xFF, g = int(rgb >> 8) & 0xFF, b = int(rgb) & 0xFF;
            return r >= 40 && r <= 100 && g * 100 > r * 55 && b < 40 && b * 10 < g * 6;
        });
        return double(brown) / double((x1 - x0) * (y1 - y0));
    };
    EXPECT_GT(doorShare(ReadBytes(dir / "cut.bmp")), 0.5);
    EXPECT_LT(doorShare(ReadBytes(dir / "shop.bmp")), 0.1);
    if (!HasFailure())
        fs::remove_all(dir, ec);
}

// A plan of the first burglary saved, then opened for editing and left with the overview's cancel:
// back at the plan selection a new plan chooses afresh. Its burglary box offers the chooser, the
// second burglary and the gang's car are chosen, and OK starts the plan at the jeweller's. The
// edited plan's burglary and car stayed chosen before: the new plan's overview showed them, its
// burglary box opened no chooser, and OK planned the first burglary again.
TEST_F(BurglaryLevel, ANewPlanAfterAnEditedOneChoosesItsBurglaryAndCarAfresh)
{
    const fs::path dir = TempFolder("burglary_afresh");
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::copy(Made("sample"), dir, fs::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << ec.message();
    for (const char* left : {"Savegame", "config", "log.txt", "Varek"})
        fs::remove_all(dir / left, ec);
    ASSERT_TRUE(JoinInstallation(dir, VAREK_PROGRAM, "Varek", ec)) << ec.message();
    const std::string phone = kPlanTheSecondBurglary.substr(0, kPlanTheSecondBurglary.find("380 move"));
    std::ofstream(dir / "script.txt")
        << phone << ClickAt(380, 320, 60, "new plan") << ClickAt(422, 110, 120, "the burglary")
        << ClickAt(452, 192, 145, "the first burglary") << ClickAt(492, 545, 110, "the car")
        << ClickAt(526, 192, 210, "the gang's car") << ClickAt(562, 510, 435, "OK") << SaveThePlan(600)
        << ClickAt(760, kEditAPlan[0], kEditAPlan[1], "edit a plan")
        << ClickAt(802, kFirstSlot[0], kFirstSlot[1], "the saved plan") << ClickAt(870, 575, 435, "cancel")
        << ClickAt(910, 320, 60, "new plan") << ClickAt(952, 110, 120, "the burglary")
        << ClickAt(982, 192, 437, "the next burglary") << ClickAt(1012, 192, 145, "the second burglary")
        << ClickAt(1052, 545, 110, "the car") << ClickAt(1086, 192, 210, "the gang's car")
        << ClickAt(1120, 510, 435, "OK") << "1180 where Hero\n";
    ASSERT_EQ(RunScriptedGame(dir, 1182), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    const size_t edited = log.find("Loading Plan...\nfinished.");
    ASSERT_NE(edited, std::string::npos) << log;
    const size_t again = log.find("Screen opened: plan selection\n", edited);
    ASSERT_NE(again, std::string::npos) << "the cancel went back to the plan selection\n" << log;
    EXPECT_NE(log.find("Screen opened: recording overlay\n", again), std::string::npos) << log;
    // The second burglary's gang starts on the pavement before the jeweller's; the first's by the
    // phone box.
    float x = 0, y = 0, z = 0;
    ASSERT_TRUE(HeroPlaceAfter(log, again, &x, &y, &z)) << log;
    EXPECT_NEAR(x, 0.6f, 0.05f);
    EXPECT_NEAR(z, -3.9f, 0.05f) << "the new plan's burglary is the jeweller's";
    if (!HasFailure())
        fs::remove_all(dir, ec);
}

} // namespace
