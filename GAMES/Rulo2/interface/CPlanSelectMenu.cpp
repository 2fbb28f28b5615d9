/*
 * Runs the plan-selection screen, with entries for new, edit, start and delete plan and back.
 * Build adds a panel and five hidden text items, notes whether any plan is stored, clears the
 * chosen flags and adds the extra gang members. Render shows the items once the panel's intro
 * track has ended and sets the three plan items' active flag from the stored plans. It then runs
 * input and returns -2 when the slot list was opened, 0 on escape or cancel, 1 on back and -1
 * otherwise. A new plan resets the plan state and opens the game menu from here.
 */
#include "GAMES/Rulo2/interface/CPlanSelectMenu.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/app/PlanFile.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/behaviour/RecordControl.h"
#include "GAMES/Rulo2/interface/CMenuGlow.h"
#include "GAMES/Rulo2/interface/CMenuText.h"
#include "GAMES/Rulo2/interface/CTextTree.h"
#include "GAMES/Rulo2/interface/CTutorial.h"
#include "GAMES/Rulo2/interface/HudState.h"
#include "GAMES/Rulo2/interface/InterfaceGlobals.h"
#include "GAMES/Rulo2/interface/OpenScreens.h"
#include "GAMES/Rulo2/interface/ScreenTracks.h"
#include "GAMES/Rulo2/render/ViewRects.h"
#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/WorldHelpers.h"
#include "LIBS/System/ConstInit.h"

VAREK_CONSTINIT CPlanSelectMenu PlanSelectMenu;

namespace {

constexpr float kItemSizes[4] = {0.07f, 0.09f, 0.05f, 0.07f};

// The name of the model a character shows now.
const char* CurrentModelName(const CWorldObject* node)
{
    // Returns null when the node, its logic, its animation or the model entry is missing.
    const CObjectLogic* logic = node ? node->objectLogic : nullptr;
    if (logic && logic->animation && logic->animation->modelEntry)
        return logic->animation->modelEntry->GetName();
    return nullptr;
}

// The people the gang may take along: those it got to know and the two characters who join it
// at certain levels.
void AddSpecialMembers()
{
    CWorldObject* first = nullptr;
    CWorldObject* second = nullptr;
    for (CWorldObject* c : ActiveCharacters) {
        const char* name = CurrentModelName(c);
        if (!name)
            continue;
        // Each compare runs over the whole name's length without case, so a model name with a
        // suffix matches too. The last matching character wins.
        if (strncasecmp(name, "TessaGrund", 10) == 0)
            first = c;
        if (strncasecmp(name, "NimbleWeaver", 12) == 0)
            second = c;
    }
    // Join skips null and anyone already in the gang, so repeated Builds add nobody twice.
    auto join = [](CWorldObject* c) {
        if (c && std::find(HudGangCharacters.begin(), HudGangCharacters.end(), c) == HudGangCharacters.end())
            HudGangCharacters.push_back(c);
    };
    // Whoever joined the gang on the way (the known people) may come along as an accomplice:
    // without them the planning screen's chooser stays empty and a plan naming one is refused.
    for (CWorldObject* person : KnownPeople)
        join(person);
    // Level 6 adds the first character alone. Level 9 adds both, and only when both were found.
    if (BurglaryLevel == 6)
        join(first);
    if (BurglaryLevel == 9 && first && second) {
        join(first);
        join(second);
    }
}

} // namespace

void CPlanSelectMenu::Build(int32_t now)
{
    time = now;
    auto* panel = new CMenuGlow(this);
    panel->Setup(CMenuQuad::Corner{-0.45f, -0.9f}, CMenuQuad::Colour{0.1f, 0.1f, 0.1f, 0.5f},
                 CMenuQuad::Corner{0.45f, 0.4f}, CMenuQuad::Colour{0.3f, 0.3f, 0.4f, 0.6f});
    panelIndex = AddElement(panel);
    panel->Release();

    // The four plan items run down from -0.8 in steps of 0.2, with back set apart at 0.2.
    const std::pair<const char*, float> items[] = {{"MENU_PS_NEWPLAN", -0.8f},
                                                   {"MENU_PS_EDITPLAN", -0.6f},
                                                   {"MENU_PS_STARTPLAN", -0.4f},
                                                   {"MENU_PS_DELETEPLAN", -0.2f},
                                                   {"MENU_BACK", 0.2f}};
    int32_t* indexes[] = {&newPlanIndex, &editPlanIndex, &startPlanIndex, &deletePlanIndex, &backIndex};
    for (size_t i = 0; i < 5; ++i)
        *indexes[i] =
            AddText(GetDisplayText(items[i].first), MenuPoint{0.0f, items[i].second}, 2, kItemSizes);

    PlayAll();
    AddTextFadeTracks(*this, 200);
    // Every item starts hidden on its default track; Render shows them when the intro ends.
    for (int32_t* index : indexes)
        if (CMenuElement* e = Element(*index)) {
            e->SetState(0);
            e->PlayTrack("default");
        }

    // Whether plans exist is read once per Build and then greys the plan items each frame.
    plansExist = HasPlans() ? 1 : 0;
    backChosen = cancelChosen = listOpened = 0;
    introRunning = 1;
    hoveredIndex = -1;
    HudRecordByte = 0;
    AddSpecialMembers();
}

void CPlanSelectMenu::UpdateHover(const MenuPoint* point)
{
    if (MenuInputBlocked)
        return;
    hoveredIndex = hovered = -1;
    if (Tutorial.hovered || !point)
        return;
    hoveredIndex = hovered = ElementUnder(point);
    // A sine with a 4096 ms period. The hovered text widens its glyphs by up to 0.014 and narrows
    // its advance by up to 0.002.
    const float s = std::sin(2.0f * kPi * float(time % 4096) / 4096.0f);
    // Every text is reset to the base sizes, so the item hovered last returns to rest.
    for (int32_t i = 0; i < ElementCount(); ++i) {
        CMenuElement* e = elements[size_t(i)];
        if (!e || e->type != CMenuElement::TYPE_TEXT)
            continue;
        auto* text = static_cast<CMenuText*>(e);
        const bool pulse = i == hoveredIndex;
        text->glyphWidth = kItemSizes[0] + (pulse ? 0.014f * s : 0.0f);
        text->glyphHeight = kItemSizes[1];
        text->advance = kItemSizes[2] - (pulse ? 0.002f * s : 0.0f);
        text->lineHeight = kItemSizes[3];
    }
    if (CMenuElement* e = Element(hoveredIndex); e && e->type == CMenuElement::TYPE_FIGURE)
        e->PlayTrack("mouseover");
}

void CPlanSelectMenu::HandleInput()
{
    if (MenuInputBlocked)
        return;
    CMenu::HandleInput();
    if (leftReleased && hoveredIndex >= 0) {
        const int32_t h = hoveredIndex;
        if (h == newPlanIndex) {
            SetPlanMode(PHASE_PLANNING);
            PlanActivity = 1;
            PlanCounters[0] = PlanCounters[1] = 0;
            // A new plan chooses its burglary and car afresh: the last plan's choice would lock
            // the overview's boxes on it.
            PlanBurglaryNumber = 0;
            PlanCar = nullptr;
            PlanCarCapacity = 0.0f;
            PlanMemberArray.clear();
            // The plan starts with one member. The current character becomes its leader, with the
            // first three tool flags set.
            SPlanMember& hero = *PlanMemberArray.at(PlanMemberArray.add(1));
            hero = SPlanMember();
            hero.member = CurrentCharacter;
            hero.leader = 1;
            std::fill(hero.toolFlags, hero.toolFlags + 3, uint8_t(1));
            Tutorial.NextPage(2);
            OpenGameMenu(MenuClock());
        } else if (h == editPlanIndex || h == startPlanIndex || h == deletePlanIndex) {
            // The slot list's purpose: edit is 1, start is 0 and delete is 2.
            PlanSlotPurpose = h == editPlanIndex ? 1 : h == startPlanIndex ? 0 : 2;
            ShowPlanSlots(false);
            listOpened = 1;
        } else if (h == backIndex) {
            backChosen = 1;
            cancelChosen = 0;
        }
    }
    // The click sound plays on a press over an item unless the right button is held.
    if (leftPressed && !rightHeld && hoveredIndex >= 0)
        PlayMenuClick();
}

int32_t CPlanSelectMenu::Render(int32_t now)
{
    time = now;
    ShowMouseCursor(true);
    // The screen takes the whole screen, so no click reaches the world behind it.
    SetScreenRect(0, 0, DX.screenWidth, DX.screenHeight);
    BeforeInput();
    HandleInput();

    CMenuElement* panel = Element(panelIndex);
    // The items appear only when the panel's intro track has ended, and then they become
    // selectable.
    if (introRunning && TrackEnded(panel)) {
        introRunning = 0;
        for (int32_t index : {newPlanIndex, editPlanIndex, startPlanIndex, deletePlanIndex, backIndex})
            if (CMenuElement* e = Element(index)) {
                // Shown, every item takes the pointer (a greyed one stays out of reach as active).
                e->SetState(1);
                e->selectable = 1;
                e->PlayTrack("start");
            }
    }
    for (int32_t index : {editPlanIndex, startPlanIndex, deletePlanIndex})
        if (CMenuElement* e = Element(index))
            e->active = plansExist ? 0 : 1;

    CMenu::Render(now);

    // An opened slot list wins over escape, and escape over back. Each clears the screen rect
    // before leaving.
    if (listOpened) {
        ClearScreenRect();
        return -2;
    }
    if (cancelChosen || Input.menuKey == 8) {
        Input.menuKey = 0;
        ClearScreenRect();
        return 0;
    }
    if (backChosen) {
        ClearScreenRect();
        return 1;
    }
    return -1;
}
