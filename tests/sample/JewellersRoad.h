#pragma once
// The jeweller's (burglary 2) as the road's runs record and carry it out once the hero stands in
// the street before the shop with the drill in his backpack: his part of the recording, the plan
// saved and carried out. Frames fall as in a run whose planning overview's OK comes at frame 1910
// and whose recording starts at 1980; a run that gets there later moves them with `Shifted`.
#include "tests/sample/BurglaryLevel.h"

#include <sstream>
#include <string>

namespace sampletest {

// The input script with every line's frame moved on by `by`.
inline std::string Shifted(const std::string& script, int by)
{
    std::istringstream in(script);
    std::string line, out;
    while (std::getline(in, line)) {
        size_t digits = 0;
        while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9')
            ++digits;
        out += digits ? std::to_string(std::stoi(line.substr(0, digits)) + by) + line.substr(digits) : line;
        out += "\n";
    }
    return out;
}

// The hero's way into the shop (from frame 2330 to 2680): a walk to the shop's door; the view
// turned to the door, its leaf opened with the bubble's hand, the view turned into the shop, the
// drill taken from the backpack (it stays in the hand) and a walk into the shop, a click on its
// floor at `intoX`, `intoY`. `atTheOpenDoor` comes in once the door stands open (from frame 2505
// on), and what follows it `took` frames later.
inline std::string JewellersHeroIntoTheShop(int intoX, int intoY, const std::string& atTheOpenDoor = "",
                                            int took = 0)
{
    return "2330 click left 500 200    # to the shop's door\n"
           "2400 down right 320 240    # the view turned to the door\n"
           "2402 move 280 240\n"
           "2403 move 240 240\n"
           "2404 move 200 240\n"
           "2405 move 160 240\n"
           "2406 up right 160 240\n" +
           ClickAt(2410, 216, 437, "record") +
           "2420 move 262 160          # the door's leaf\n"
           "2421 down left\n"
           "2438 bubble middle\n"
           "2440 up left\n"
           "2500 snapshot road_door.bmp\n" +
           atTheOpenDoor +
           Shifted("2510 down right 400 240    # the view turned into the shop\n"
                   "2512 move 360 240\n"
                   "2513 move 320 240\n"
                   "2514 move 280 240\n"
                   "2515 move 240 240\n"
                   "2516 move 200 240\n"
                   "2517 move 160 240\n"
                   "2518 up right 160 240\n" +
                       ClickAt(2525, 216, 437, "record") + ClickAt(2540, 597, 435, "the backpack") +
                       ClickAt(2570, 62, 72, "the drill") + ClickAt(2596, intoX, intoY, "into the shop") +
                       "2680 where Hero\n"
                       "2680 snapshot road_cabinet.bmp\n",
                   took);
}

// A drag with the right button held from `fromX`, `fromY` to `toX`, `toY` in six steps, the
// button pressed at `frame`: the view turns around the hero (sideways) and tilts (up and down).
// The pointer is put at the start two frames before, so that its way there turns nothing.
inline std::string RightDrag(int frame, int fromX, int fromY, int toX, int toY, const char* what)
{
    std::string lines = std::to_string(frame - 2) + " move " + std::to_string(fromX) + " " +
                        std::to_string(fromY) + "\n" + std::to_string(frame) + " down right " +
                        std::to_string(fromX) + " " + std::to_string(fromY) + "  # " + what + "\n";
    for (int i = 1; i <= 6; ++i)
        lines += std::to_string(frame + i) + " move " + std::to_string(fromX + (toX - fromX) * i / 6) + " " +
                 std::to_string(fromY + (toY - fromY) * i / 6) + "\n";
    return lines + std::to_string(frame + 7) + " up right " + std::to_string(toX) + " " +
           std::to_string(toY) + "\n";
}

// Where the shop's clicks land depends on how the view stands when the hero is in the shop, which
// depends on the run's way there: each run aims its own. Frames as in `JewellersCabinetAndOut`.
struct SShopAim
{
    int north[2];          // the floor north of the door (frame 2700)
    int south[2];          // the floor by the door's south side (frame 3020)
    std::string toCabinet; // frames 3100 to 3119, after the zoom out: the cabinet and its gold in view
    int afterDrilling;     // frames waited from 3410 on, until the hero stands after drilling
    std::string toDoor;    // frames 3596 to 3639, after the zoom out: the shop's door in view
    std::string toCar;     // frames 3760 to 3789: the gang's car in view
    int car[2];            // a pixel of the gang's car (frame 3800)
};

// The road's own run: the view it has in the shop after the gang's car was sent to the shop.
inline SShopAim RoadShopAim()
{
    return {{545, 350},
            {105, 180},
            "3102 down right 320 240    # the view turned to the cabinet\n"
            "3103 move 360 240\n"
            "3104 move 400 240\n"
            "3105 move 440 240\n"
            "3106 move 480 240\n"
            "3107 up right 480 240\n",
            0,
            "3615 down right 160 240   # the view turned to the shop's door\n"
            "3617 move 173 240\n"
            "3618 move 186 240\n"
            "3619 move 200 240\n"
            "3620 move 213 240\n"
            "3621 move 226 240\n"
            "3622 move 240 240\n"
            "3623 up right 240 240\n",
            "",
            {120, 260}};
}

// Recorded on from the hero in the shop (frame 2690): record again and a walk north of the door,
// where the watchman coming back from the cabinet to his chair does not see him; record again, and
// once the watchman has checked the cabinet and sits in his chair (from about 25 s of game time) a
// walk back to the door's south side, record again, the view zoomed out and turned to the cabinet,
// and the drill from the backpack onto it: the hero walks to it and drills it open. Record again
// once he stands; the cabinet opened and the gold taken with the bubble's hand, record again once
// he has it, the view zoomed out and turned to the shop's door, whose click walks the hero to it;
// the view turned to the gang's car, record, and a held press on the car (it shows beyond the
// shop's front wall): the hero walks out to it and gets in. The plan saved into the save list's
// empty slot `slot` (0 the first) and carried out from the same slot of the plan list: the
// burglary ends as the hero gets into the car. The clicks in the shop land where `aim` says; from
// frame 3410 on, frames come `aim.afterDrilling` later. The held press on the gold starts at
// `goldAt` + 1 (the cabinet stands open from about frame 3455 on). The pointer comes to the
// cabinet and to the gold `pointLead` frames before each of the two presses: with 1 the press acts
// on what lay under the pointer's old place, with 2 on what the pointer shows.
inline std::string JewellersCabinetAndOut(int slot = 0, const SShopAim& aim = RoadShopAim(),
                                          int goldAt = 3510, int pointLead = 1)
{
    const std::string drilled =
        ClickAt(3410, 216, 437, "record") + std::to_string(3421 - pointLead) +
        " point \\Haus_E\\Stockwerk_1\\innen\\Geldschrank\n"
        "3421 down left\n"
        "3438 bubble middle\n"
        "3440 up left\n" +
        std::to_string(goldAt + 1 - pointLead) + " point Gold\n" + std::to_string(goldAt + 1) +
        " down left\n" + std::to_string(goldAt + 18) + " bubble middle\n" + std::to_string(goldAt + 20) +
        " up left\n" + ClickAt(3580, 216, 437, "record again: the recording waits once the gold is taken") +
        "3590 snapshot road_gold.bmp\n"
        "3595 wheel -16\n" +
        aim.toDoor + "3640 clickobject \\Haus_E\\Stockwerk_1\\aussen\\Door_Right\n" + aim.toCar +
        ClickAt(3790, 216, 437, "record") + "3800 move " + std::to_string(aim.car[0]) + " " +
        std::to_string(aim.car[1]) +
        "          # the gang's car\n"
        "3801 down left\n"
        "3818 bubble middle\n"
        "3820 up left\n"
        "3940 where Hero\n"
        "3940 snapshot road_car.bmp\n" +
        SaveThePlan(3950, slot) + ClickAt(4108, kCarryOutAPlan[0], kCarryOutAPlan[1], "carry out a plan") +
        ClickAt(4150, kFirstSlot[0] + slot * kSlotStep, kFirstSlot[1], "the saved plan") +
        "4840 snapshot road_replay.bmp\n";
    return ClickAt(2690, 216, 437, "record") +
           ClickAt(2700, aim.north[0], aim.north[1], "north of the door, out of the chair's sight") +
           ClickAt(2770, 216, 437, "record") +
           ClickAt(3020, aim.south[0], aim.south[1], "back by the door's south side, the watchman seated") +
           ClickAt(3090, 216, 437, "record") + "3100 wheel -5\n" + aim.toCabinet +
           ClickAt(3120, 597, 435, "the backpack") + ClickAt(3150, 62, 72, "the drill") +
           "3180 clickobject \\Haus_E\\Stockwerk_1\\innen\\Geldschrank\n"
           "3290 snapshot road_drilling.bmp\n" +
           Shifted(drilled, aim.afterDrilling);
}

} // namespace sampletest
