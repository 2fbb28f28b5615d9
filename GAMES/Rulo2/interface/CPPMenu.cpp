/*
 * Builds and runs the overlay that stands over the world while a plan is recorded, replayed or
 * carried out. Build adds the member strip, the requester, the alarm display, the buttons and the
 * icon groups, and keeps each element's index in a member. Each frame, Render sets which groups
 * show from GamePhase, AlarmRaised and requesterShown, then calls HandleInput, draws the menu and
 * the noise meter, and reads the closed and cancelled flags HandleInput set. Noise readings arrive
 * during the frame through OverlayNoiseWindow into KeepNarrowestWindow. Render compares them with
 * the meter's reading and then clears them, so each frame's narrowest margin is gathered anew.
 */
#include "GAMES/Rulo2/interface/CPPMenu.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/app/GameClock.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/behaviour/RecordControl.h"
#include "GAMES/Rulo2/interface/CMenuFigure.h"
#include "GAMES/Rulo2/interface/CMenuGlow.h"
#include "GAMES/Rulo2/interface/CTextTree.h"
#include "GAMES/Rulo2/interface/HudState.h"
#include "GAMES/Rulo2/interface/InfoTexts.h"
#include "GAMES/Rulo2/interface/InterfaceGlobals.h"
#include "GAMES/Rulo2/interface/OpenScreens.h"
#include "GAMES/Rulo2/interface/ScreenTracks.h"
#include "GAMES/Rulo2/render/CScreenFade.h"
#include "GAMES/Rulo2/render/GameResources.h"
#include "GAMES/Rulo2/render/UiSurfaces.h"
#include "GAMES/Rulo2/render/ViewRects.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "LIBS/System/ConstInit.h"

VAREK_CONSTINIT CPPMenu PPMenu;

// The noise hook only forwards each evaluation to the one overlay, so readings are kept even while
// the overlay is not drawn.
void OverlayNoiseWindow(int32_t noise, int32_t threshold)
{
    PPMenu.KeepNarrowestWindow(noise, threshold);
}

namespace {

constexpr uint16_t kGoModel = 417, kStopModel = 414, kAlarmModel = 583;
// The buttons' size, passed both to AddButton and to RestButtonFigures so the two agree.
constexpr float kPPButtonSize = 0.06f;

// Adds a translucent panel shading from dark grey to blue-grey and writes its index into index.
// Its own reference is released once the menu has taken the element.
CMenuGlow* AddGlow(CMenu& menu, float left, float top, float right, float bottom, int32_t& index)
{
    auto* glow = new CMenuGlow(&menu);
    glow->Setup(CMenuQuad::Corner{left, top}, CMenuQuad::Colour{0.1f, 0.1f, 0.1f, 0.5f},
                CMenuQuad::Corner{right, bottom}, CMenuQuad::Colour{0.3f, 0.3f, 0.4f, 0.6f});
    index = menu.AddElement(glow);
    glow->Release();
    return glow;
}

// The part of its picture sheet a quad shows.
void SetSheetRect(CMenuQuad& quad, float u0, float v0, float u1, float v1)
{
    // The corners take the sheet coordinates in the order (u0,v0), (u1,v0), (u1,v1), (u0,v1).
    const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
    for (int i = 0; i < 4; ++i) {
        quad.key.vertices[i].u = us[i];
        quad.key.vertices[i].v = vs[i];
    }
}

// The icons' places on their sheets: u from the given left edge, v from 0.752, 0.116 square.
constexpr float kIconV = 0.752f, kIconSide = 0.116f, kTakeOverU = 0.142f, kSelectU = 0.442f;

// Adds an opaque white quad textured with the given resource picture and showing only the
// (u0,v0)-(u1,v1) part of it; returns the element's index.
int32_t AddImageQuad(CMenu& menu, uint16_t image, float left, float top, float right, float bottom, float u0,
                     float v0, float u1, float v1)
{
    auto* quad = new CMenuQuad(&menu);
    quad->SetGeometry(CMenuQuad::Corner{left, top}, CMenuQuad::Corner{right, bottom},
                      CMenuQuad::Colour{1, 1, 1, 1});
    SetSheetRect(*quad, u0, v0, u1, v1);
    quad->key.texture = GameResourceTexture(image);
    const int32_t index = menu.AddElement(quad);
    quad->Release();
    return index;
}

// A frame plate, the icon cut from its sheet and the plate's rim; the icon's index.
int32_t AddIconGroup(CMenu& menu, uint16_t image, MenuPoint centre, float u0)
{
    // The plate is 0.17 wide, so it reaches 0.085 to each side of the centre.
    const float half = 0.17f / 2.0f;
    // Quads and plates take y with the opposite sign of the centre given here, so {0.2, 0.82} is
    // placed at {0.2, -0.82}.
    const MenuPoint screen{centre.x, -centre.y};
    // The plate goes in before the icon and the rim after it, so the icon lies between them in
    // element order.
    menu.AddButtonPlate(screen, half);
    const int32_t icon = AddImageQuad(menu, image, screen.x - half, screen.y - half, screen.x + half,
                                      screen.y + half, u0, kIconV, u0 + kIconSide, kIconV + kIconSide);
    // Only the icon is selectable, so hover and clicks report the icon's index, which is what
    // callers keep.
    menu.Element(icon)->selectable = 1;
    menu.AddButtonPlateFront(screen, half);
    return icon;
}

} // namespace

// Shows or hides the element at middle together with its two neighbours. Only middle becomes
// selectable, and only while shown, so a hidden group takes neither hover nor click.
void CPPMenu::ShowGroup(int32_t middle, uint8_t on)
{
    for (int32_t i = middle - 1; i <= middle + 1; ++i)
        if (CMenuElement* e = Element(i))
            e->SetState(on);
    if (CMenuElement* e = Element(middle))
        e->selectable = on;
}

void CPPMenu::KeepNarrowestWindow(int32_t noise, int32_t threshold)
{
    // A (0, 0) reading means nothing was kept this frame, so the margin 100000 lets the first
    // reading in.
    const int32_t stored = frameNoise == 0 && frameThreshold == 0 ? 100000 : frameThreshold - frameNoise;
    // Smaller margins win. After (20, 50), a reading of (40, 45) with margin 5 replaces it, while
    // (10, 60) with margin 50 is ignored.
    if (threshold - noise >= stored)
        return;
    frameNoise = noise;
    frameThreshold = threshold;
    // A real reading sets the meter at once and clears fading, which stops a slide-out already
    // under way.
    if (noise > 0 || threshold > 0) {
        shownNoise = noise;
        shownThreshold = threshold;
        fading = 0;
    }
}

void CPPMenu::Build(int32_t now)
{
    time = lastTime = now;
    // At most kMaxMembers figures fit the strip, however many plan members there are.
    memberCount = std::min(PlanMemberArray.count(), kMaxMembers);
    // The strip gives each member 0.4 plus 0.05 at each end. With three members w is 1.2 and the
    // backdrop runs from -0.65 to 0.65.
    const float w = 0.4f * float(memberCount);
    AddGlow(*this, -w / 2 - 0.05f, -0.35f, w / 2 + 0.05f, 0.15f, stripBackdrop);
    // The strip stays hidden until the select icon shows it.
    Element(stripBackdrop)->SetState(0);
    // Every slot is reset first, so slots past memberCount hold -2 and match no element.
    for (int32_t i = 0; i < kMaxMembers; ++i) {
        memberFigures[i] = -2;
        memberTexts[i].clear();
    }
    for (int32_t i = 0; i < memberCount; ++i) {
        CWorldObject* member = PlanMemberArray[size_t(i)].member;
        // A member slot without a character keeps -2 and gets no figure.
        if (!member)
            continue;
        const float flat[3] = {0, 0, 0};
        memberFigures[i] =
            AddFigure(member->GetShapeRoot(),
                      MenuPoint{0.2f - 0.2f * float(memberCount) + 0.4f * float(i), 0.0f}, flat, 0.2f, false);
        auto* figure = static_cast<CMenuFigure*>(Element(memberFigures[i]));
        figure->PlaceOnSnapper(0);
        figure->selectable = 1;
        // The character info becomes the figure's tooltip in UpdateHover.
        BuildCharacterInfo(memberTexts[i], member);
    }

    AddGlow(*this, -0.5f, -0.2f, 0.5f, 0.25f, requesterBackdrop);
    const float sizes[4] = {0.05f, 0.08f, 0.04f, 0.07f};
    // Both requester texts share one place. Render shows the save text or the give-up text, never
    // both.
    requesterText = AddText(GetDisplayText("MENU_PP_REQUESTER"), MenuPoint{0.0f, -0.12f}, 2, sizes);
    Element(requesterText)->SetState(0);
    giveUpText = AddText(GetDisplayText("MENU_PP_GIVEUP"), MenuPoint{0.0f, -0.12f}, 2, sizes);
    Element(giveUpText)->SetState(0);

    // The alarm display stands at the right edge above the bar: the bar's clock and the inset
    // picture on the left would cover it.
    alarmQuadA = AddImageQuad(*this, 581, 0.55f, 0.4f, 0.95f, 0.6f, 0, 0, 1, 1);
    const float flat[3] = {0, 0, 0};
    alarmFigure = AddFigure(GameResourceModel(kAlarmModel), MenuPoint{0.75f, 0.0f}, flat, 0.8f * 0.1f, false);
    alarmQuadB = AddImageQuad(*this, 580, 0.55f, 0.2f, 0.95f, 0.4f, 0, 0, 1, 1);

    // firstButton to lastButton span the four buttons, handed to RestButtonFigures as one range.
    firstButton = ElementCount();
    // Proceed and cancel share one place; Render shows only one of them at a time.
    proceedButton =
        AddButton(GameResourceModel(kGoModel), MenuPoint{0.2f, -0.82f}, flat, kPPButtonSize, true);
    cancelButton =
        AddButton(GameResourceModel(kStopModel), MenuPoint{0.2f, -0.82f}, flat, kPPButtonSize, true);
    // Yes stands left and no right inside the requester panel.
    yesButton = AddButton(GameResourceModel(kGoModel), MenuPoint{-0.2f, -0.1f}, flat, kPPButtonSize, true);
    noButton = AddButton(GameResourceModel(kStopModel), MenuPoint{0.2f, -0.1f}, flat, kPPButtonSize, true);
    lastButton = ElementCount() - 1;

    takeOverButton = AddIconGroup(*this, 584, MenuPoint{0.2f, 0.82f}, kTakeOverU);
    selectButton = AddIconGroup(*this, 585, MenuPoint{0.5f, 0.82f}, kSelectU);

    PlayAll();
    AddTextFadeTracks(*this, 300);
    // Proceed shows and cancel is hidden at first. Render decides again every frame from the phase
    // and the alarm.
    ShowGroup(proceedButton, 1);
    ShowGroup(cancelButton, 0);
    // The flags are cleared here because Render leaves closed and cancelled set once it has
    // returned on them.
    closed = cancelled = 0;
    requesterShown = 0;
    askingGiveUp = 0;
    frameNoise = frameThreshold = shownNoise = shownThreshold = 0;
    fading = 0;
    underMouse = -1;
}

void CPPMenu::UpdateHover(const MenuPoint* point)
{
    if (MenuInputBlocked)
        return;
    // Hover is reset on every call, so with no element under the pointer nothing stays hovered and
    // no tooltip is asked for.
    tooltipRequested = 0;
    underMouse = hovered = -1;
    if (!point)
        return;
    // While the requester stands only its two buttons hover.
    if (const int32_t i = ElementUnder(point);
        i >= 0 && (!requesterShown || i == yesButton || i == noButton)) {
        const char* tip = nullptr;
        // Proceed's tooltip depends on the phase: planning and burglary have their own text, other
        // phases have none.
        if (i == proceedButton)
            tip = GamePhase == PHASE_PLANNING   ? GetDisplayText("TTIP_PP_SE")
                  : GamePhase == PHASE_BURGLARY ? GetDisplayText("TTIP_PP_PROCEED")
                                                : nullptr;
        else if (i == takeOverButton)
            tip = GetDisplayText("TTIP_PP_TAKEOVER");
        else if (i == selectButton)
            tip = GetDisplayText("TTIP_PP_SELECT");
        else if (i == cancelButton)
            tip = GetDisplayText("TTIP_PP_CANCEL");
        for (int32_t m = 0; m < kMaxMembers; ++m)
            if (i == memberFigures[m] && (m == 0 || memberCount > m))
                tip = memberTexts[m].c_str();
        if (tip)
            SetTooltip(tip, -1);
        underMouse = hovered = i;
    }
    RestButtonFigures(*this, firstButton, lastButton, underMouse, kPPButtonSize, true);
}

void CPPMenu::HandleInput()
{
    if (MenuInputBlocked || OpenScreenWord != 0)
        return;
    CMenu::HandleInput();
    const bool escape = Input.menuKey == 8;
    // Only a left release over an element, or escape (menuKey 8), goes on. Escape alone gives h =
    // -1.
    if (!(leftReleased && underMouse >= 0) && !escape)
        return;
    const int32_t h = leftReleased ? underMouse : -1;
    // Without the requester, proceed or escape has four outcomes. With the alarm raised it goes to
    // the results. In a burglary, escape asks whether to give up and proceed aborts. In planning
    // with PlanActivity 2 it shows the save requester. Otherwise nothing happens.
    if ((h == proceedButton || escape) && !requesterShown) {
        // The key is cleared so it is acted on only once.
        Input.menuKey = 0;
        if (AlarmRaised) {
            SetPlanMode(PHASE_REALTIME);
            RecordState = RECORD_NORMAL;
            PlanActivity = 0;
            // The results screen is the game step's screen of interface mode 0, as the plan
            // selection is; in the burglary's mode it would never be drawn.
            InterfaceMode = 0;
            OpenResultsMenu(MenuClock());
            ResultsMenuOpen = 1;
            closed = 1;
        } else if (GamePhase == PHASE_BURGLARY && escape) {
            // A key pressed by mistake would throw the whole run away: it asks first, the game
            // standing meanwhile.
            askingGiveUp = 1;
            requesterShown = 1;
        } else if (GamePhase == PHASE_BURGLARY) {
            cancelled = 1;
        } else if (GamePhase == PHASE_PLANNING && PlanActivity == 2) {
            // Surface 1 is released and got again before the requester is shown, and the clock
            // stops.
            ReleaseUiSurface(1);
            GetUiSurface(1);
            GameClock.gameSpeed = 0;
            requesterShown = 1;
        }
    } else if (requesterShown && (escape || (h != yesButton && h != noButton) || h == noButton)) {
        Input.menuKey = 0;
        requesterShown = 0;
        askingGiveUp = 0;
    } else if (h == cancelButton) {
        cancelled = 1;
    } else if (h == yesButton && askingGiveUp) {
        requesterShown = 0;
        askingGiveUp = 0;
        cancelled = 1;
    } else if (h == yesButton) {
        ShowPlanSlots(true);
        closed = 1;
    } else if (h == selectButton) {
        if (GamePhase == PHASE_PLANNING) {
            // The recording is cut here and the plan then replays from it.
            StopRecording();
            GameClock.gameSpeed = 0;
            RecordState = RECORD_REPLAY;
        }
        CMenuElement* strip = Element(stripBackdrop);
        // Select toggles the strip: shown it hides, hidden it shows, and the member figures follow
        // the backdrop.
        const uint8_t on = strip && !strip->shown ? 1 : 0;
        if (strip)
            strip->SetState(on);
        for (int32_t figure : memberFigures)
            if (CMenuElement* e = Element(figure))
                e->SetState(on);
    } else {
        // Clicking a member figure makes that member the HUD's selected character and hides the
        // strip again.
        for (int32_t m = 0; m < kMaxMembers; ++m)
            if (h >= 0 && h == memberFigures[m]) {
                HudSelectedCharacter = PlanMemberArray[size_t(m)].member;
                if (CMenuElement* strip = Element(stripBackdrop))
                    strip->SetState(0);
                for (int32_t figure : memberFigures)
                    if (CMenuElement* e = Element(figure))
                        e->SetState(0);
            }
    }
    // The click sound plays on a press over an element, but not for a double click.
    if (underMouse >= 0 && leftPressed && !doubleClick)
        PlayMenuClick();
}

void CPPMenu::DrawMeter(int32_t now)
{
    // (0, 0) means no meter; KeepNarrowestWindow sets it and Render clears it after the slide-out.
    if (shownNoise == 0 && shownThreshold == 0)
        return;
    // The fill maps noise minus threshold from -30 to 30 onto 0 to 1, with 0.5 at the threshold.
    // Noise 35 against threshold 50 gives v = -0.5 and f = 0.25, a quarter filled in green.
    const float v = std::clamp(float(shownNoise - shownThreshold) / 30.0f, -1.0f, 1.0f);
    const float f = v / 2.0f + 0.5f;
    float slide = 0.0f;
    // From 2000 ms after fading starts, the meter eases 0.6 down over 500 ms. At 2250 ms the slide
    // is 0.6 × (1 − cos(π/4)) ≈ 0.18. At 2500 ms Render clears the reading, so the meter is gone.
    if (fading && now - fadeStart > 2000)
        slide = 0.6f * (1.0f - std::cos(kPi / 2.0f * float(now - fadeStart - 2000) / 500.0f));
    // Between the inset picture above (down to -0.28) and the bar's clock below (from 0.648), its
    // caption too: the clock's white face covered the meter's foot and took the white caption.
    const float left = -0.95f, right = -0.91f, top = -0.17f + slide, bottom = 0.43f + slide;
    CMenuQuad quad(this);
    quad.SetGeometry(CMenuQuad::Corner{left - 0.01f, top - 0.01f},
                     CMenuQuad::Corner{right + 0.01f, bottom + 0.01f},
                     CMenuQuad::Colour{0.1f, 0.1f, 0.15f, 0.6f});
    quad.Draw(0.5f);
    // The fill rises from the bottom by f of the meter's height.
    const float fillTop = bottom - (bottom - top) * f;
    // Red once the noise is past the threshold, green at or below it.
    const CMenuQuad::Colour colour = f > 0.5f ? CMenuQuad::Colour{1, 0, 0, 1} : CMenuQuad::Colour{0, 1, 0, 1};
    if (f > 0.0f) {
        quad.SetGeometry(CMenuQuad::Corner{left, fillTop}, CMenuQuad::Corner{right, bottom}, colour);
        quad.Draw(0.4f);
    }
    // Four edges, each 0.005 thick, frame the meter.
    const float frame[4][4] = {{left, top, right, top + 0.005f},
                               {left, bottom - 0.005f, right, bottom},
                               {left, top, left + 0.005f, bottom},
                               {right - 0.005f, top, right, bottom}};
    for (const auto& r : frame) {
        quad.SetGeometry(CMenuQuad::Corner{r[0], r[1]}, CMenuQuad::Corner{r[2], r[3]},
                         CMenuQuad::Colour{1, 1, 1, 1});
        quad.Draw(0.3f);
    }
    const float glyph[2] = {0.025f, 0.05f}, spacing[2] = {0.02f, 0.045f}, white[3] = {1, 1, 1};
    // The white caption on a dark ground of its own, readable over a bright wall.
    const char* caption = GetDisplayText("MENU_PP_SOUNDSOURCE");
    const float captionTop = bottom + 0.03f;
    // The caption's backdrop is as wide as the caption's length times the advance, plus 0.01
    // margins on each side.
    quad.SetGeometry(CMenuQuad::Corner{left - 0.01f, captionTop - 0.01f},
                     CMenuQuad::Corner{left + spacing[0] * float(std::strlen(caption)) + 0.02f,
                                       captionTop + glyph[1] + 0.02f},
                     CMenuQuad::Colour{0.1f, 0.1f, 0.15f, 0.6f});
    quad.Draw(0.5f);
    DrawText2D(caption, MenuPoint{left, captionTop}, 0, glyph, spacing, white);
}

int32_t CPPMenu::Render(int32_t now)
{
    // A full-screen screen over the overlay has the input; the overlay waits unseen.
    if (OpenScreenWord != 0)
        return -1;
    // A hidden overlay returns before any flag, input or reading is touched.
    time = now;
    // The overlay takes the mouse; the frame clears the flag after its 3-D drawing.
    MenuActive = 1;
    // In a burglary, proceed shows only with the alarm raised and cancel only without it. Other
    // phases show proceed alone.
    if (GamePhase == PHASE_BURGLARY) {
        ShowGroup(proceedButton, AlarmRaised ? 1 : 0);
        ShowGroup(cancelButton, AlarmRaised ? 0 : 1);
    } else {
        ShowGroup(cancelButton, 0);
        ShowGroup(proceedButton, 1);
    }
    ShowGroup(takeOverButton, 0);
    // While the requester asks, its backdrop, the one text for what it asks, and yes and no show,
    // and proceed hides. This overrides the choice made above.
    const uint8_t asking = requesterShown ? 1 : 0;
    if (CMenuElement* e = Element(requesterBackdrop))
        e->SetState(asking);
    if (CMenuElement* e = Element(requesterText))
        e->SetState(asking && !askingGiveUp ? 1 : 0);
    if (CMenuElement* e = Element(giveUpText))
        e->SetState(asking && askingGiveUp ? 1 : 0);
    ShowGroup(yesButton, asking);
    ShowGroup(noButton, asking);
    if (asking)
        ShowGroup(proceedButton, 0);

    // Shown strip figures spin a little under one turn every 2 s, each 300 ms ahead of the one
    // before. At now = 0, figure 1 stands at 300/2000 × 2π = 0.3π.
    if (CMenuElement* strip = Element(stripBackdrop); strip && strip->shown)
        for (int32_t i = 0; i < kMaxMembers; ++i)
            if (auto* figure = static_cast<CMenuFigure*>(Element(memberFigures[i])))
                figure->state.rotation[1] = float((now + 300 * i) % 1999) / 2000.0f * 2.0f * kPi;

    for (int32_t index : {alarmQuadA, alarmQuadB, alarmFigure})
        if (CMenuElement* e = Element(index))
            e->SetState(AlarmRaised ? 1 : 0);

    // Input runs after the groups are set, so a group hidden this frame is already unselectable.
    HandleInput();
    lastTime = now;
    // The hovered icon breathes on its sheet, by up to 0.005 once a second; the others rest.
    const int32_t icons[2] = {takeOverButton, selectButton};
    const float sheetU[2] = {kTakeOverU, kSelectU};
    for (int32_t k = 0; k < 2; ++k) {
        auto* quad = dynamic_cast<CMenuQuad*>(Element(icons[k]));
        if (!quad)
            continue;
        float w = 0.0f;
        if (underMouse >= 0 && underMouse == icons[k]) {
            if (!wobbleOn[k]) {
                wobbleOn[k] = 1;
                wobbleStart[k] = now;
            }
            w = 0.005f * std::sin(2.0f * kPi * float((now - wobbleStart[k]) & 999) / 1000.0f);
        } else {
            // Leaving the icon resets the wobble, so the next hover starts from rest.
            wobbleOn[k] = 0;
        }
        // The sheet rect grows by w on every side. A positive w takes in more of the sheet so the
        // icon looks smaller, and a negative one enlarges it.
        SetSheetRect(*quad, sheetU[k] - w, kIconV - w, sheetU[k] + kIconSide + w, kIconV + kIconSide + w);
    }
    CMenu::Render(now);
    DrawMeter(now);

    // If a reading arrived this frame it equals the meter's, since KeepNarrowestWindow sets both.
    // If none arrived, the frame reads (0, 0), differs from the meter, and the slide-out starts.
    if (frameNoise != shownNoise || frameThreshold != shownThreshold) {
        if (!fading) {
            fading = 1;
            fadeStart = now;
        }
    }
    if (fading && now - fadeStart > 2500) {
        shownNoise = shownThreshold = 0;
        fading = 0;
    }
    // The frame's reading is cleared so the next frame gathers its own narrowest margin.
    frameNoise = frameThreshold = 0;

    // The tooltip is drawn only once the screen fade has finished and input is free.
    if (!MenuInputBlocked && ScreenFade.IsFinished())
        DrawTooltip();
    // While the requester asks, the game stands and no click reaches the world.
    OverlayClockHold = requesterShown && !cancelled && !closed ? 1 : 0;
    if (OverlayClockHold)
        SetSecondScreenRect(0, 0, DX.screenWidth, DX.screenHeight);
    else
        ClearSecondScreenRect();
    // Cancel is checked before closed, so if both are set the run is aborted (-2).
    if (cancelled) {
        ClearScreenRect();
        return -2;
    }
    if (closed) {
        ClearScreenRect();
        return 1;
    }
    // The member strip takes the whole screen; a button under the pointer takes the press, which
    // must not also order the hero or open an object's bubble behind it.
    if (CMenuElement* strip = Element(stripBackdrop); (strip && strip->shown) || underMouse >= 0)
        SetScreenRect(0, 0, DX.screenWidth, DX.screenHeight);
    else
        ClearScreenRect();
    return -1;
}
