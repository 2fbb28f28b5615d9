/*
 * Builds and runs the rating screen shown after a burglary. Build lays out a backdrop, an intro
 * panel, the statistics panels, one panel per member, a single button, the level figure and up to
 * four member figures. It also snapshots each member's four attributes, sums the gathered loot,
 * may drift the gang's values on a clean success, and settles the failure flag. Each frame Render
 * reveals the hidden panels once the intro panel's track ends, runs HandleInput, draws the
 * elements and the lines from Texts, and reports the choice only after the fade that HandleInput
 * started has finished. Texts rebuilds every line each frame, so the member lines compare live
 * attributes with the Build snapshots.
 */
#include "GAMES/Rulo2/interface/CResultsMenu.h"

#include <algorithm>
#include <cmath>

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/CCdAudio.h"
#include "GAMES/Rulo2/app/CGameSoundManager.h"
#include "GAMES/Rulo2/app/GameClock.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/app/GangValues.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CKindData.h"
#include "GAMES/Rulo2/behaviour/CKindState.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/Feedback.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/interface/CMenuFigure.h"
#include "GAMES/Rulo2/interface/CMenuGlow.h"
#include "GAMES/Rulo2/interface/CTextTree.h"
#include "GAMES/Rulo2/interface/CTutorial.h"
#include "GAMES/Rulo2/interface/ScreenTracks.h"
#include "GAMES/Rulo2/render/CScreenFade.h"
#include "GAMES/Rulo2/render/GameResources.h"
#include "GAMES/Rulo2/render/ViewRects.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/ObjectInstances.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "LIBS/System/ConstInit.h"
#include "LIBS/System/sString.h"
#include "platform/crt/Crt.h"

VAREK_CONSTINIT CResultsMenu ResultsMenu;

namespace {

constexpr uint16_t kButtonModel = 417, kLevelModel = 460;
// Build clamps BurglaryLevel - 1 into 0..2 to pick one of these variants of the level model.
constexpr int32_t kLevelModelCopies = 3;
constexpr float kResultsButtonSize = 0.06f;
constexpr CMenuQuad::Colour kResultsDark{0.1f, 0.1f, 0.1f, 0.5f}, kResultsLight{0.3f, 0.3f, 0.4f, 0.6f};
// The backdrop hides the frozen game behind it, so the figures and lines read on a calm ground.
constexpr CMenuQuad::Colour kBackdropDark{0.04f, 0.04f, 0.06f, 0.9f},
    kBackdropLight{0.12f, 0.12f, 0.18f, 0.92f};
// Glyph, advance and line height of the texts: the statistics' values ("%10.0f$", eleven
// columns from x -0.1) end inside their panel; the member lines (30 columns at most) inside
// theirs.
constexpr float kResultsGlyph[2] = {0.026f, 0.045f}, kResultsSpacing[2] = {0.022f, 0.045f};
constexpr float kMemberGlyph[2] = {0.022f, 0.04f}, kMemberSpacing[2] = {0.019f, 0.04f};
constexpr float kMemberTextX = 0.36f, kMemberFigureX = 0.29f;
const char* const kAttributeKeys[4] = {"ATTR_CR", "ATTR_PL", "ATTR_PS", "ATTR_AS"};

// Returns null when the member is null, has no logic, or its effective conditions are not a
// CCharacterAState, which the dynamic_cast checks.
const CCharacterAState* ResultsAttributes(const CWorldObject* member)
{
    const CObjectLogic* logic = member ? member->objectLogic : nullptr;
    return logic ? dynamic_cast<const CCharacterAState*>(logic->EffectiveConditions()) : nullptr;
}

// The four shown values in line order: crime records, pick locks, pick safes, alarm systems.
void CurrentValues(const CWorldObject* member, float out[4])
{
    // Without an attribute state all four values are 0, so a missing member shows 0% on every
    // line.
    const CCharacterAState* a = ResultsAttributes(member);
    out[0] = a ? a->crimeRecords : 0.0f;
    out[1] = a ? a->pickLocks : 0.0f;
    out[2] = a ? a->pickSafes : 0.0f;
    out[3] = a ? a->alarmSystems : 0.0f;
}

int32_t Percent(float value)
{
    // Rounds to the nearest whole percent for non-negative values: 0.456 gives 45.6 + 0.5 = 46.1,
    // which truncates to 46.
    return int32_t(value * 100.0f + 0.5f);
}

std::string Wrapped(const char* text, int32_t columns)
{
    // A null text becomes an empty one. Exactly s.length characters are copied, and a null buffer
    // yields an empty string.
    sString s;
    s = text ? text : "";
    s.wordWrap(columns);
    return std::string(s.text ? s.text : "", size_t(s.length));
}

CResultsMenu::SText Line(const std::string& text, float x, float y, int32_t layout, const float colour[3],
                         const float glyph[2] = kResultsGlyph, const float spacing[2] = kResultsSpacing)
{
    // The colour starts zeroed through the empty initializer, and its three components are then
    // copied from the caller's array.
    CResultsMenu::SText t{text, MenuPoint{x, y}, layout, {glyph[0], glyph[1]}, {spacing[0], spacing[1]}, {}};
    std::copy(colour, colour + 3, t.colour);
    return t;
}

CMenuGlow* AddPanel(CMenu& menu, float left, float top, float right, float bottom, int32_t& index,
                    CMenuQuad::Colour dark = kResultsDark, CMenuQuad::Colour light = kResultsLight)
{
    // Each panel is marked not selectable. Its element index is written through the reference
    // parameter so the caller can find it again.
    auto* glow = new CMenuGlow(&menu);
    glow->Setup(CMenuQuad::Corner{left, top}, dark, CMenuQuad::Corner{right, bottom}, light);
    glow->selectable = 0;
    index = menu.AddElement(glow);
    glow->Release();
    return glow;
}

} // namespace

float SumGatheredLoot()
{
    float sum = 0.0f;
    // Counts only records that were taken, are no longer held, and have an object of KIND_LOOT.
    // Records without effective kind data add nothing. For example, two such items priced 500 and
    // 1200 sum to 1700.
    for (const ObjectInstance& record : ObjectInstances) {
        if (!record.taken || record.held || !record.object || InstanceObjectKind(record.object) != KIND_LOOT)
            continue;
        const CObjectLogic* logic = record.object->objectLogic;
        const CKindData* kind = logic ? logic->EffectiveKindData() : nullptr;
        if (kind)
            sum += float(kind->WholePrice());
    }
    return sum;
}

void CResultsMenu::Build(int32_t now)
{
    CdMusic.StopPlayback();
    // The game clock is kept in milliseconds, as TimeText divides it by 60000 and by 1000.
    burglaryTime = int32_t(GameClock.gameClock);
    openTime = now;
    time = now;

    int32_t backdrop = -2;
    // The backdrop's index stays local and is never used again; the backdrop only hides the frozen
    // game.
    AddPanel(*this, -0.97f, -0.97f, 0.97f, 0.97f, backdrop, kBackdropDark, kBackdropLight);
    introIndex = -1;
    AddPanel(*this, kIntroPanel.left, kIntroPanel.top, kIntroPanel.right, kIntroPanel.bottom, introIndex);
    for (int32_t i = 0; i < 3; ++i) {
        const SBox& b = kStatisticsPanels[i];
        AddPanel(*this, b.left, b.top, b.right, b.bottom, statisticsIndexes[i]);
    }
    for (int32_t i = 0; i < kMaxMembers; ++i) {
        // Clear of the tutorial's emblem in the top right corner, which is drawn over the screen
        // and reaches down to about a ninth of its height.
        panelHeights[i] = -0.7f + float(i) / 3.0f;
        AddPanel(*this, kMemberLeft, panelHeights[i], kMemberRight, panelHeights[i] + kMemberPanelHeight,
                 memberPanels[i]);
    }

    const float flat[3] = {0, 0, 0};
    // firstButton..lastButton bracket the button's elements so that UpdateHover can pass the range
    // to RestButtonFigures.
    firstButton = ElementCount();
    button =
        AddButton(GameResourceModel(kButtonModel), MenuPoint{0.2f, -0.82f}, flat, kResultsButtonSize, true);
    lastButton = ElementCount() - 1;

    // BurglaryLevel 1 picks variant 0, level 5 picks variant 2, and level 0 or below picks variant
    // 0.
    const int32_t copy = std::clamp(BurglaryLevel - 1, 0, kLevelModelCopies - 1);
    // Upright to face the viewer, as the burglary choice shows the same models.
    const float turned[3] = {kPi / 2, kPi, 0};
    levelFigure =
        AddFigure(GameResourceModel(kLevelModel, copy), MenuPoint{-0.45f, 0.62f}, turned, 0.3f, false);

    // The member count is capped at four. Slots past it keep present 0 and index -2, so
    // MemberLines and Texts skip them.
    const int32_t members = std::min(PlanMemberArray.count(), kMaxMembers);
    for (int32_t i = 0; i < kMaxMembers; ++i) {
        memberFigures[i] = MemberFigure{};
        CWorldObject* member = i < members ? PlanMemberArray[size_t(i)].member : nullptr;
        if (!member)
            continue;
        memberFigures[i].present = 1;
        memberFigures[i].index = AddFigure(
            member->GetShapeRoot(), MenuPoint{kMemberFigureX, -panelHeights[i] - 0.15f}, flat, 0.12f, false);
        auto* figure = static_cast<CMenuFigure*>(Element(memberFigures[i].index));
        figure->PlaceOnSnapper(0);
        // All three animation names are set to RELAX, so whichever state the figure enters it
        // keeps relaxing.
        figure->walkName = figure->idleName = figure->lyingName = "RELAX";
        figure->objectLogic = member->objectLogic;
        figure->PlayAnimation(figure->idleName);
        figure->SetState(1);
    }

    PlayAll();
    // PlayAll starts every element's tracks. The statistics panels, level figure and member panels
    // are then hidden with SetState(0) until Render sees the intro track end.
    for (int32_t index : statisticsIndexes)
        if (CMenuElement* e = Element(index))
            e->SetState(0);
    // The statistics, the level figure and the member panels come when the intro has played.
    if (CMenuElement* e = Element(levelFigure))
        e->SetState(0);
    for (int32_t index : memberPanels)
        if (CMenuElement* e = Element(index))
            e->SetState(0);

    GatheredLoot = SumGatheredLoot();
    targetValue = TargetLootValue;
    // A target of 0 counts as 100%. For example, 3000 gathered of a 4000 target gives 75; with
    // RequiredLootShare 0.6 the test is 60 <= 75, so enoughLoot is 1.
    lootPercentage = targetValue > 0.0f ? GatheredLoot / targetValue * 100.0f : 100.0f;
    enoughLoot = RequiredLootShare * 100.0f <= lootPercentage ? 1 : 0;

    // The snapshots are taken before DriftGangValues, so the "(+d)" in each member line shows
    // exactly the drift.
    for (int32_t i = 0; i < kMaxMembers; ++i) {
        std::fill(snapshots[i], snapshots[i] + 4, 0.0f);
        if (i < members)
            CurrentValues(PlanMemberArray[size_t(i)].member, snapshots[i]);
    }
    // A clean success drifts the gang's values now, so the member lines show the change against
    // the snapshots.
    if (!AlarmRaised && ResultsSwitch && enoughLoot)
        DriftGangValues();

    float first[4] = {0, 0, 0, 0};
    // With no members the first crime record stays 0 and adds no failure; a value of 1.0 or more
    // counts as the first member being captured.
    if (members > 0)
        CurrentValues(PlanMemberArray[0].member, first);
    firstCrimeRecords = first[0];
    // Only the alarm's text is kept, wrapped at 30 columns; every other reason is looked up
    // through ReasonKey when drawn.
    reasonText = AlarmRaised ? Wrapped(AlarmText.c_str(), 30) : std::string();
    // Any one of four conditions fails the burglary: an alarm, too little loot, ResultsSwitch
    // being zero, or a first crime record of 1.0 or more. ReasonKey tests the same conditions in
    // this order.
    failure = (AlarmRaised || !enoughLoot || !ResultsSwitch || firstCrimeRecords >= 1.0f) ? 1 : 0;

    // The burglary is over: its siren and whatever else of the street looped (a car's engine)
    // stop under the results.
    if (SoundManager)
        SoundManager->stopAll();
    if (SoundManager)
        SoundManager->play(failure ? "BURGLARY_FAILURE" : "BURGLARY_SUCCESS", nullptr, 0, 0, 0, 5.0f, 2.0f,
                           1.0f, 1);

    // The choice, close and intro state are reset so that a rebuilt menu starts open with the
    // intro running and nothing hovered.
    okChosen = tryAgainChosen = 0;
    closePending = 0;
    closeKind = 0;
    introRunning = 1;
    underMouse = -1;
}

float CResultsMenu::ShownCrimeRecords(int32_t slot) const
{
    // After a failure every slot shows its crime records as 1.0, which is 100%, whatever the
    // attribute holds.
    if (failure)
        return 1.0f;
    float values[4];
    CurrentValues(slot < PlanMemberArray.count() ? PlanMemberArray[size_t(slot)].member : nullptr, values);
    return values[0];
}

std::string CResultsMenu::MemberLines(int32_t slot) const
{
    // Returns an empty string for out-of-range or absent slots, so Texts adds nothing for them.
    if (slot < 0 || slot >= kMaxMembers || !memberFigures[slot].present)
        return std::string();
    float values[4];
    CurrentValues(slot < PlanMemberArray.count() ? PlanMemberArray[size_t(slot)].member : nullptr, values);
    // The crime record shown is replaced by ShownCrimeRecords, while the change is still measured
    // against the snapshot: a snapshot of 0.3 after a failure reads "100% (+70)".
    values[0] = ShownCrimeRecords(slot);
    std::string lines;
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t v = Percent(values[i]);
        lines += std::string(GetDisplayText(kAttributeKeys[i])) + " " +
                 crt::Format("%d%% (%+d)", v, v - Percent(snapshots[slot][i])) + "\n";
    }
    const float shown = values[0];
    // The first member gets the police line only between 0.5 and just under 1.0. The others get
    // the hiding line from 0.5 up. After a failure (shown 1.0) the first member gets neither and
    // the others hide.
    if (slot == 0 && shown >= 0.5f && shown < 1.0f)
        lines += Wrapped(GetDisplayText("MENU_RS_POLICE_KNOWS_ME"), 30) + "\n";
    else if (slot != 0 && shown >= 0.5f)
        lines += std::string(GetDisplayText("MENU_RS_HIDING")) + "\n";
    return lines;
}

std::string CResultsMenu::TimeText() const
{
    if (failure)
        return "-:--";
    // Whole minutes, as the par time below it shows them: a burglary over an hour keeps its hours.
    return crt::Format("%d:%02d", burglaryTime / 60000, (burglaryTime / 1000) % 60);
}

std::string CResultsMenu::ParTimeText() const
{
    return crt::Format("%d:%02d", BurglaryParTime / 60000, (BurglaryParTime / 1000) % 60);
}

const char* CResultsMenu::ReasonKey() const
{
    // Returns an empty key after a success or an alarm. Otherwise the first condition that holds
    // wins: too little loot, then special assignment, then captured, the last being the
    // crime-record case.
    if (!failure || AlarmRaised)
        return "";
    if (!enoughLoot)
        return "MENU_RS_NOTENOUGHLOOT";
    if (!ResultsSwitch)
        return "MENU_RS_SPECIALASSIGNMENT";
    return "MENU_RS_CAPTURED";
}

std::vector<CResultsMenu::SText> CResultsMenu::Texts() const
{
    std::vector<SText> texts;
    // Nothing is drawn while the intro runs, so the texts appear together with the panels that
    // carry them.
    if (introRunning)
        return texts;
    const float white[3] = {1, 1, 1}, green[3] = {0, 1, 0}, red[3] = {1, 0, 0};
    for (int32_t i = 0; i < kMaxMembers; ++i)
        if (memberFigures[i].present)
            texts.push_back(Line(MemberLines(i), kMemberTextX, panelHeights[i] + 0.04f, 0, white,
                                 kMemberGlyph, kMemberSpacing));
    texts.push_back(Line(GetDisplayText("MENU_RS_BURSTAT"), -0.82f, 0.2f, 0, white));
    // The needed value is the share times the target, for example 0.6 × 4000 = 2400, printed
    // right-aligned in ten columns before the dollar sign.
    const float needed = RequiredLootShare * targetValue;
    struct Row
    {
        float y;
        const char* key;
        std::string value;
        const float* colour;
    };
    const Row rows[] = {
        {0.25f, "MENU_RS_NEEDED", crt::Format("%10.0f$", double(needed)), white},
        {0.3f, "MENU_RS_LOOTVAL", crt::Format("%10.0f$", double(targetValue)), white},
        {0.35f, "MENU_RS_GATLOOT", crt::Format("%10.0f$", double(GatheredLoot)), enoughLoot ? green : red},
        {0.45f, "MENU_RS_TIME", TimeText(), white},
        {0.5f, "MENU_RS_PARTIME", ParTimeText(), white},
    };
    for (const Row& row : rows) {
        texts.push_back(Line(GetDisplayText(row.key), -0.82f, row.y, 0, white));
        texts.push_back(Line(row.value, -0.1f, row.y, 0, row.colour));
    }
    // The outcome in its own panel beside the button, centred.
    const SBox& box = kStatisticsPanels[1];
    // The outcome is centred on statistics panel 1, at (-0.92 + 0.04) / 2 = -0.44.
    const float centre = (box.left + box.right) / 2;
    if (failure) {
        texts.push_back(Line(Wrapped(GetDisplayText("MENU_RS_FAILED"), 20), centre, box.top + 0.03f, 2, red));
        // An alarm shows its own wrapped text; every other failure shows the display text of
        // ReasonKey.
        const std::string reason = AlarmRaised ? reasonText : std::string(GetDisplayText(ReasonKey()));
        texts.push_back(Line(std::string(GetDisplayText("MENU_RS_REASON")) + "\n" + reason, centre,
                             box.top + 0.13f, 2, white));
    } else {
        texts.push_back(Line(GetDisplayText("MENU_RS_SUCCESS"), centre, box.top + 0.11f, 2, green));
    }
    return texts;
}

void CResultsMenu::UpdateHover(const MenuPoint* point)
{
    // Hover is frozen while input is blocked or the closing fade runs, so the tooltip and button
    // rest state stay put.
    if (MenuInputBlocked || closePending)
        return;
    tooltipRequested = 0;
    underMouse = hovered = -1;
    // When the tutorial's element is hovered, the menu treats the mouse as over nothing.
    if (!point || Tutorial.hovered)
        return;
    underMouse = hovered = ElementUnder(point);
    if (underMouse == button)
        SetTooltip(GetDisplayText(failure ? "TTIP_RS_TRYAGAIN" : "TTIP_RS_OK"), -1);
    // The button figures other than the one under the mouse are returned to rest at the screen's
    // button size.
    RestButtonFigures(*this, firstButton, lastButton, underMouse, kResultsButtonSize, true);
}

void CResultsMenu::HandleInput()
{
    if (MenuInputBlocked || closePending)
        return;
    CMenu::HandleInput();
    // A click sound plays on any press over an element, except the second press of a double click.
    if (leftPressed && !doubleClick && underMouse >= 0)
        PlayMenuClick();
    // The menu acts only on a release over the button or on menu key 8. The key is cleared so it
    // is handled once.
    if (!((leftReleased && underMouse == button && button >= 0) || Input.menuKey == 8))
        return;
    Input.menuKey = 0;
    const float clear[4] = {0, 0, 0, 0};
    // A failure fades to black and a success to white, the success first advancing the tutorial to
    // page 5. closePending then blocks all further hover and input until Render sees the fade end.
    if (failure) {
        const float black[4] = {0, 0, 0, 1};
        ScreenFade.Start(clear, black, -1, false, 0);
        closeKind = CLOSE_TRY_AGAIN;
    } else {
        Tutorial.NextPage(5);
        const float white[4] = {1, 1, 1, 1};
        const float clearWhite[4] = {1, 1, 1, 0};
        ScreenFade.Start(clearWhite, white, -1, false, 0);
        closeKind = CLOSE_OK;
    }
    closePending = 1;
}

int32_t CResultsMenu::Render(int32_t now)
{
    time = now;
    SetScreenRect(0, 0, DX.screenWidth, DX.screenHeight);
    // The result flag is raised only once the fade has finished, so the screen never closes
    // mid-fade.
    if (closePending && ScreenFade.IsFinished()) {
        if (closeKind == CLOSE_TRY_AGAIN)
            tryAgainChosen = 1;
        else
            okChosen = 1;
    }
    // When the intro panel's track ends, the statistics, level figure and member panels appear and
    // play their "start" tracks, and Texts begins returning lines.
    if (introRunning && TrackEnded(Element(introIndex))) {
        introRunning = 0;
        for (int32_t index : statisticsIndexes)
            if (CMenuElement* e = Element(index)) {
                e->SetState(1);
                e->PlayTrack("start");
            }
        if (CMenuElement* e = Element(levelFigure)) {
            e->SetState(1);
            e->PlayTrack("start");
        }
        for (int32_t index : memberPanels)
            if (CMenuElement* e = Element(index)) {
                e->SetState(1);
                e->PlayTrack("start");
            }
    }
    // Input is handled from inside Render each frame, after the intro check and before drawing.
    HandleInput();
    CMenu::Render(now);

    for (const SText& t : Texts())
        DrawText2D(t.text.c_str(), t.position, t.layout, t.glyph, t.spacing, t.colour);
    // The tooltip is left out while input is blocked or a fade is still running.
    if (!MenuInputBlocked && ScreenFade.IsFinished())
        DrawTooltip();
    // Returns 1 for OK after a success and 0 for try again, clearing the screen rectangle;
    // otherwise it returns -1 while the menu stays open.
    if (tryAgainChosen || okChosen) {
        ClearScreenRect();
        return okChosen ? 1 : 0;
    }
    return -1;
}
