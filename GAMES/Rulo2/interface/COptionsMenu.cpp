/*
 * Runs the options menu: a main page of entries inside a glowing frame, and three option pages
 * (video, audio, game) that reuse the frame enlarged. Build creates every element once and tags it
 * with a group bit, so pages are swapped by showing, hiding, enabling and animating whole groups.
 * Each frame, Render greys out unavailable entries, lets RunTransition finish any fade, takes
 * mouse and key input, refreshes the value texts, draws, and returns a code for the caller.
 * OpenPage copies Settings into a page's controls; ClosePage either writes them back through
 * ApplyPage or restores the saved volumes.
 */
#include "GAMES/Rulo2/interface/COptionsMenu.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/CCdAudio.h"
#include "GAMES/Rulo2/app/CGameSoundManager.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/interface/CMenuCheckBox.h"
#include "GAMES/Rulo2/interface/CMenuContainer.h"
#include "GAMES/Rulo2/interface/CMenuFigure.h"
#include "GAMES/Rulo2/interface/CMenuGlow.h"
#include "GAMES/Rulo2/interface/CMenuText.h"
#include "GAMES/Rulo2/interface/CTextTree.h"
#include "GAMES/Rulo2/interface/OpenScreens.h"
#include "GAMES/Rulo2/interface/ScreenQuads.h"
#include "GAMES/Rulo2/interface/ScreenTracks.h"
#include "GAMES/Rulo2/render/CGameCamera.h"
#include "GAMES/Rulo2/render/GameResources.h"
#include "GAMES/Rulo2/render/ViewRects.h"
#include "GAMES/Rulo2/render/WorldFrame.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "LIBS/System/CMatrix.h"
#include "LIBS/System/ConstInit.h"
#include "LIBS/System/LogPrintf.h"
#include "platform/crt/Crt.h"

VAREK_CONSTINIT COptionsMenu OptionsMenu;

namespace {

// OK wears the go disc and Cancel the stop disc, as on every other screen.
constexpr uint16_t kOptionsOkModel = 417, kOptionsCancelModel = 414;
constexpr float kOptionsButtonSize = 0.06f;
// Glyph width, height, advance and line height, in the order SetTextMetrics takes them;
// UpdateHover puts an unlit entry back to these.
constexpr float kEntrySizes[4] = {0.07f, 0.09f, 0.05f, 0.07f};
// The smaller metrics for the option pages' labels and value texts.
constexpr float kLabelSizes[4] = {0.035f, 0.05f, 0.028f, 0.05f};
// The tooltip slider runs from 0 to 5000 in steps of 100 (5000 / 50); its top place stands for the
// setting kTooltipOff. For example, 2500 shows as "2.50s" and 5000 shows the "off" text.
constexpr int32_t kTooltipOff = 10000, kTooltipMaximum = 5000, kTooltipStep = kTooltipMaximum / 50;
// The distance slider runs from 0 to 10 and the fog end is that value plus 3.5, so fog ends
// between 3.5 and 13.5.
constexpr float kFogEndOffset = 3.5f, kDistanceMaximum = 10.0f;

// The frame around the main page and, enlarged, around an option page.
constexpr CMenuQuad::Corner kMainTopLeft{-0.5f, -0.8f}, kMainBottomRight{0.5f, 0.72f};
constexpr CMenuQuad::Corner kPageTopLeft{-0.9f, -0.85f}, kPageBottomRight{0.9f, 0.62f};
constexpr CMenuQuad::Colour kFrameDark{0.1f, 0.1f, 0.1f, 0.5f}, kFrameLight{0.3f, 0.3f, 0.4f, 0.6f};

// Entry i takes key i and sits at y = -0.7 + 0.14 * i, so this order must match the ENTRY_
// indices.
const char* const kEntryKeys[COptionsMenu::ENTRY_COUNT] = {
    "MENU_OP_NEWGAME", "MENU_OP_TUTORIAL", "MENU_OP_LOADGAME", "MENU_OP_SAVEGAME",   "MENU_OP_DELETEGAME",
    "MENU_OP_GOPT",    "MENU_OP_VOPT",     "MENU_OP_AOPT",     "MENU_OP_RESUMEGAME", "MENU_OP_QUIT",
};

// Per page: its group and the transition states that open and close it.
struct PageInfo
{
    uint32_t group;
    int32_t opening, closing;
};
// Indexed by PAGE_ value, with the main page first. RunTransition compares transition against
// opening and closing; state 5 is the main frame's own fade-in.
constexpr PageInfo kPages[4] = {{COptionsMenu::GROUP_MAIN, 5, 5},
                                {COptionsMenu::GROUP_VIDEO, 1, 2},
                                {COptionsMenu::GROUP_AUDIO, 3, 4},
                                {COptionsMenu::GROUP_GAME, 6, 7}};

void SetTextMetrics(CMenuText* text, float w, float h, float advance, float line)
{
    text->glyphWidth = w;
    text->glyphHeight = h;
    text->advance = advance;
    text->lineHeight = line;
}

// Gives the frame a named track that goes from one frame key at time 0 to the other at 400.
// Release drops this function's reference once the frame holds the track.
void AddFrameTrack(CMenuGlow* frame, const char* name, const QuadKey& from, const QuadKey& to)
{
    auto* track = new CQuadTrack(frame->owner);
    track->name = name;
    track->AddKey(0, from, 3);
    track->AddKey(400, to, 3);
    frame->AddTrack(track);
    track->Release();
}

} // namespace

// A delay of 5000 or more reads as off. Any other delay is shown in seconds with two decimals, so
// 1200 gives "1.20s".
std::string TooltipDelayText(float delay)
{
    if (delay >= float(kTooltipMaximum))
        return GetDisplayText("MENU_OP_TTOFF");
    return crt::Format("%0.2fs", double(delay) / 1000.0);
}

// Maps the distance slider to a word: up to 1 is nearest, up to 2.5 is near, up to 4 is far, and
// anything above is farthest. For example, 3.0 gives far.
const char* ViewDistanceKey(float value)
{
    if (value <= 1.0f)
        return "MENU_OP_NEAREST";
    if (value <= 2.5f)
        return "MENU_OP_NEAR";
    if (value <= 4.0f)
        return "MENU_OP_FAR";
    return "MENU_OP_FARTHEST";
}

// Fog starts at half the fog end, but no later than 3. An end of 4.5 starts at 2.25; an end of
// 13.5 starts at 3.
float FogStartFor(float fogEnd)
{
    return std::min(fogEnd / 2.0f, 3.0f);
}

// Gives 0 when Element finds nothing at the index, as with an index still at -2.
float COptionsMenu::SliderValue(int32_t index) const
{
    const auto* slider = static_cast<const CMenuContainer*>(Element(index));
    return slider ? slider->value : 0.0f;
}

void COptionsMenu::SetSlider(int32_t index, float value)
{
    if (auto* slider = static_cast<CMenuContainer*>(Element(index))) {
        // The value is clamped to 0 through the slider's range, with a negative range treated as
        // 0, and the knob is then moved to match. For example, 6000 on the tooltip slider becomes
        // 5000.
        slider->value = std::clamp(value, 0.0f, std::max(slider->range, 0.0f));
        slider->PlaceKnob(slider->knob);
    }
}

bool COptionsMenu::BoxChecked(int32_t index) const
{
    const auto* box = static_cast<const CMenuCheckBox*>(Element(index));
    return box && box->checked != 0;
}

void COptionsMenu::SetBox(int32_t index, bool checked)
{
    if (auto* box = static_cast<CMenuCheckBox*>(Element(index)))
        box->checked = checked ? 1 : 0;
}

// Keeps the text in the menu's own field as well as on the label, if the label exists.
void COptionsMenu::SetLabel(int32_t index, std::string& store, const std::string& text)
{
    store = text;
    if (auto* label = static_cast<CMenuText*>(Element(index)))
        label->text = store;
}

void COptionsMenu::Build(int32_t now)
{
    time = now;
    // The mode list is rebuilt on every Build, and only 16-bit modes are offered; the resolution
    // slider's value is an index into this list.
    modes.clear();
    modeTexts.clear();
    if (DX.displayDriver)
        for (const DisplayModeInfo* mode : DX.displayDriver->modes)
            if (mode && mode->bitsPerPixel == 16) {
                modes.push_back(mode);
                modeTexts.push_back(crt::Format("%dx%d", int(mode->width), int(mode->height)));
            }
    // A window of a size no display mode has shows that size as chosen; otherwise the page's OK
    // would switch it to the nearest mode without the player having asked.
    const bool listed = std::any_of(modes.begin(), modes.end(), [](const DisplayModeInfo* mode) {
        return mode->width == DX.screenWidth && mode->height == DX.screenHeight;
    });
    if (WindowedFlag && !listed && DX.screenWidth > 0 && DX.screenHeight > 0) {
        windowMode = std::make_shared<DisplayModeInfo>();
        windowMode->width = uint16_t(DX.screenWidth);
        windowMode->height = uint16_t(DX.screenHeight);
        windowMode->bitsPerPixel = 16;
        // The window's own size is inserted by area, after every mode no larger. With modes
        // 640x480, 800x600 and 1024x768, a 900x650 window (585000) lands at index 2. windowMode
        // owns it, so the raw pointer in modes stays valid.
        const int64_t area = int64_t(DX.screenWidth) * DX.screenHeight;
        size_t at = 0;
        while (at < modes.size() && int64_t(modes[at]->width) * modes[at]->height <= area)
            ++at;
        modes.insert(modes.begin() + ptrdiff_t(at), windowMode.get());
        modeTexts.insert(modeTexts.begin() + ptrdiff_t(at),
                         crt::Format("%dx%d", DX.screenWidth, DX.screenHeight));
    }

    // The frame starts at the main page's size. Its enlarge and reduce tracks animate between the
    // main and page rectangles, and it never takes clicks.
    auto* frame = new CMenuGlow(this);
    frame->Setup(kMainTopLeft, kFrameDark, kMainBottomRight, kFrameLight);
    QuadKey small, large;
    CMenuGlow::MakeGradientKey(small, kMainTopLeft, kFrameDark, kMainBottomRight, kFrameLight);
    CMenuGlow::MakeGradientKey(large, kPageTopLeft, kFrameDark, kPageBottomRight, kFrameLight);
    AddFrameTrack(frame, "enlarge", small, large);
    AddFrameTrack(frame, "reduce", large, small);
    frameIndex = AddElement(frame);
    frame->Release();
    Element(frameIndex)->selectable = 0;

    // The entries are stacked 0.14 apart and belong to the main group.
    for (int32_t i = 0; i < ENTRY_COUNT; ++i) {
        entries[i] =
            AddText(GetDisplayText(kEntryKeys[i]), MenuPoint{0.0f, -0.7f + 0.14f * float(i)}, 2, kEntrySizes);
        Element(entries[i])->group = GROUP_MAIN;
        Element(entries[i])->selectable = 1;
    }
    firstFigure = lastFigure = -2;

    // Option pages: labels left, controls right.
    auto label = [&](const char* key, float y, uint32_t group) {
        const int32_t index = AddText(GetDisplayText(key), MenuPoint{-0.8f, y}, 0, kLabelSizes);
        Element(index)->group = group;
        return index;
    };
    auto value = [&](float x, float y, uint32_t group) {
        const int32_t index = AddText("", MenuPoint{x, y}, 0, kLabelSizes);
        Element(index)->group = group;
        return index;
    };
    auto slider = [&](float y, float maximum, int32_t positions, uint32_t group) {
        const int32_t index =
            AddContainer(MenuPoint{0.0f, y}, MenuPoint{0.55f, y + 0.05f}, 0.0f, maximum, positions, 0, 0);
        Element(index)->group = group;
        return index;
    };
    auto box = [&](float y, uint32_t group) {
        const int32_t index = AddCheckBox(MenuPoint{0.0f, y}, MenuPoint{0.06f, y + 0.07f});
        Element(index)->group = group;
        return index;
    };
    const char* const titleKeys[3] = {"MENU_OP_VIDEO_TITLE", "MENU_OP_AUDIO_TITLE", "MENU_OP_GAME_TITLE"};
    const uint32_t titleGroups[3] = {GROUP_VIDEO, GROUP_AUDIO, GROUP_GAME};
    for (int32_t i = 0; i < 3; ++i) {
        titles[i] = AddText(GetDisplayText(titleKeys[i]), MenuPoint{0.0f, -0.75f}, 2, kEntrySizes);
        Element(titles[i])->group = titleGroups[i];
    }

    // With n modes the slider runs from 0 to n - 1 in n places. With none it has a single place at
    // 0, and UpdateTexts then shows the current screen size.
    const float modeRange = modes.empty() ? 0.0f : float(modes.size() - 1);
    label("MENU_OP_RES", -0.5f, GROUP_VIDEO);
    resolutionSlider = slider(-0.5f, modeRange, std::max<int32_t>(int32_t(modes.size()), 1), GROUP_VIDEO);
    resolutionText = value(0.6f, -0.5f, GROUP_VIDEO);
    label("MENU_OP_VDET", -0.35f, GROUP_VIDEO);
    // 21 places over 0 to 10; UpdateTexts shows 6 + 2 * value, so the numbers run from 6 to 26.
    distanceSlider = slider(-0.35f, kDistanceMaximum, 21, GROUP_VIDEO);
    distanceNumber = value(0.6f, -0.35f, GROUP_VIDEO);
    distanceWord = value(0.68f, -0.35f, GROUP_VIDEO);
    label("MENU_OP_TTD", -0.2f, GROUP_VIDEO);
    // 51 places, kTooltipStep apart; the last place is the off setting.
    tooltipSlider = slider(-0.2f, float(kTooltipMaximum), 51, GROUP_VIDEO);
    tooltipText = value(0.6f, -0.2f, GROUP_VIDEO);
    label("MENU_OP_SHADOWMAPS", -0.05f, GROUP_VIDEO);
    shadowBox = box(-0.06f, GROUP_VIDEO);
    label("MENU_OP_MIPMAP", 0.1f, GROUP_VIDEO);
    mipMapBox = box(0.09f, GROUP_VIDEO);
    label("MENU_OP_HIGHRES", 0.25f, GROUP_VIDEO);
    highResBox = box(0.24f, GROUP_VIDEO);
    label("MENU_OP_SHADOWNOTE", 0.4f, GROUP_VIDEO);

    label("MENU_OP_MVOL", -0.45f, GROUP_AUDIO);
    musicSlider = slider(-0.45f, 100.0f, 101, GROUP_AUDIO);
    musicText = value(0.6f, -0.45f, GROUP_AUDIO);
    label("MENU_OP_SVOL", -0.25f, GROUP_AUDIO);
    soundSlider = slider(-0.25f, 100.0f, 101, GROUP_AUDIO);
    soundText = value(0.6f, -0.25f, GROUP_AUDIO);
    label("MENU_OP_HEROLISTEN", -0.05f, GROUP_AUDIO);
    listenerBox = box(-0.06f, GROUP_AUDIO);

    label("MENU_OP_AUTOCAM", -0.45f, GROUP_GAME);
    autoCameraBox = box(-0.46f, GROUP_GAME);
    label("MENU_OP_INVERTMOUSE", -0.25f, GROUP_GAME);
    invertMouseBox = box(-0.26f, GROUP_GAME);

    const float flat[3] = {0, 0, 0};
    // Elements added from here on are the two buttons, so only they get GROUP_BUTTONS.
    const int32_t firstButton = ElementCount();
    okButton = AddButton(GameResourceModel(kOptionsOkModel), MenuPoint{-0.2f, -0.72f}, flat,
                         kOptionsButtonSize, true);
    cancelButton = AddButton(GameResourceModel(kOptionsCancelModel), MenuPoint{0.2f, -0.72f}, flat,
                             kOptionsButtonSize, true);
    for (int32_t i = firstButton; i < ElementCount(); ++i)
        Element(i)->group = GROUP_BUTTONS;

    // Fade tracks go on the menu's texts and on every slider. The main entries and the frame then
    // play their start, while the option pages and the buttons stay hidden.
    AddTextFadeTracks(*this, 300);
    for (CMenuElement* e : elements)
        if (e && e->type == CMenuElement::TYPE_SLIDER)
            AddTextFadeTracks(e, 300);
    PlayGroup("start", GROUP_MAIN);
    Element(frameIndex)->PlayTrack("start");
    ShowGroup(0, GROUP_VIDEO | GROUP_AUDIO | GROUP_GAME | GROUP_BUTTONS);
    SetGroupSelectable(0, GROUP_VIDEO | GROUP_AUDIO | GROUP_GAME);
    // The main page takes clicks once the frame has faded in.
    SetGroupSelectable(0, GROUP_MAIN);
    page = PAGE_MAIN;
    transition = 5;
    clicked = -1;
    confirmationOpened = resume = quit = slotScreenOpened = 0;
    pageEntry = -1;
    // The key highlight starts hidden, with no element.
    keys.Reset(-1, false);
}

void COptionsMenu::OpenPage(int32_t newPage)
{
    // newPage must be one of the kPages indices. The main entries fade out and the page fades in,
    // but the main group stays shown until RunTransition sees the opening state end.
    const PageInfo& info = kPages[newPage];
    PlayGroup("end", GROUP_MAIN);
    PlayGroup("start", info.group);
    ShowGroup(1, info.group);
    SetGroupSelectable(0, GROUP_MAIN);
    ShowGroup(1, GROUP_BUTTONS);
    PlayGroup("default", GROUP_BUTTONS);
    if (CMenuElement* frame = Element(frameIndex))
        frame->PlayTrack("enlarge");
    page = newPage;
    transition = info.opening;
    // The page's first control takes the keys once it takes clicks.
    keys.index = -1;

    // Picks the mode that exactly matches the screen. Failing that, it picks the one whose area is
    // closest, with the earlier mode winning a tie. For example, a 1000x700 screen (700000) picks
    // 1024x768 (86432 away) over 800x600 (220000 away).
    if (newPage == PAGE_VIDEO) {
        int32_t chosen = 0;
        int64_t nearest = -1;
        const int64_t current = int64_t(DX.screenWidth) * DX.screenHeight;
        for (size_t i = 0; i < modes.size(); ++i) {
            const int64_t product = int64_t(modes[i]->width) * modes[i]->height;
            if (modes[i]->width == DX.screenWidth && modes[i]->height == DX.screenHeight) {
                chosen = int32_t(i);
                break;
            }
            const int64_t distance = std::llabs(product - current);
            if (nearest < 0 || distance < nearest) {
                nearest = distance;
                chosen = int32_t(i);
            }
        }
        SetSlider(resolutionSlider, float(chosen));
        // A delay the slider has no place for shows at the nearest it has: "off" only for off.
        const int32_t delay = Settings.toolTipDelay;
        // For example, a stored 7000 lands at 4900.
        SetSlider(
            tooltipSlider,
            float(delay == kTooltipOff ? kTooltipMaximum : std::min(delay, kTooltipMaximum - kTooltipStep)));
        SetBox(shadowBox, Settings.shadowmaps != 0);
        SetBox(mipMapBox, Settings.mipMap != 0);
        SetBox(highResBox, Settings.highResTextures != 0);
        // For example, a fog end of 8 puts the slider at 4.5.
        SetSlider(distanceSlider, std::clamp(Settings.fogEnd - kFogEndOffset, 0.0f, kDistanceMaximum));
        // ApplyPage writes tooltip and distance back only if they moved from these values, so a
        // delay shown at its nearest place is not stored as that place.
        openedTooltip = SliderValue(tooltipSlider);
        openedDistance = SliderValue(distanceSlider);
    } else if (newPage == PAGE_AUDIO) {
        SetSlider(soundSlider, float(Settings.sfxVolume));
        SetSlider(musicSlider, float(Settings.musicVolume));
        SetBox(listenerBox, Settings.heroIsListener != 0);
    } else if (newPage == PAGE_GAME) {
        SetBox(autoCameraBox, Settings.fixedCamera == 0);
        SetBox(invertMouseBox, Settings.invertMouse != 0);
    }
}

void COptionsMenu::ApplyPage()
{
    // Writes the open page's controls into Settings and applies them at once.
    if (page == PAGE_VIDEO) {
        const float delay = SliderValue(tooltipSlider);
        if (delay != openedTooltip)
            Settings.toolTipDelay = delay >= float(kTooltipMaximum) ? kTooltipOff : int32_t(delay);
        // Without a listed mode the display stays as it is.
        if (!modes.empty()) {
            // The slider value is truncated to an index and capped at the last mode.
            const size_t index =
                std::min(size_t(std::max(SliderValue(resolutionSlider), 0.0f)), modes.size() - 1);
            const DisplayModeInfo* mode = modes[index];
            // The display is reset only when the chosen size differs from the current one, after
            // Settings holds the new size.
            if (mode->width != DX.screenWidth || mode->height != DX.screenHeight) {
                Settings.mainWndW = mode->width;
                Settings.mainWndH = mode->height;
                LogPrintf("Switching the display to %s", modeTexts[index].c_str());
                InitDirectX();
            }
        }
        Settings.shadowmaps = BoxChecked(shadowBox) ? 1 : 0;
        // NoShadowsFlag is kept as the inverse of the shadow setting.
        NoShadowsFlag = Settings.shadowmaps ? 0 : 1;
        Settings.mipMap = BoxChecked(mipMapBox) ? 1 : 0;
        Settings.highResTextures = BoxChecked(highResBox) ? 1 : 0;
        if (SliderValue(distanceSlider) != openedDistance) {
            Settings.fogEnd = SliderValue(distanceSlider) + kFogEndOffset;
            Settings.fogStart = FogStartFor(Settings.fogEnd);
        }
        SceneFogSet = 0;
        // With a device, the projection is rebuilt with its far plane at the new fog end and the
        // fog states are set again. Without one, only the settings change.
        if (DX.device) {
            CMatrix projection;
            projection.perspective(kPi / 4.0f, 0.75f, 0.1f, Settings.fogEnd);
            D3DMATRIX m;
            std::memcpy(m.m, projection.m, sizeof m.m);
            DX.device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &m);
            if (DX.deviceInfo)
                SetFogStates(*DX.deviceInfo);
        }
    } else if (page == PAGE_AUDIO) {
        // Slider values are truncated to whole percentages.
        Settings.sfxVolume = int32_t(SliderValue(soundSlider));
        Settings.musicVolume = int32_t(SliderValue(musicSlider));
        Settings.heroIsListener = BoxChecked(listenerBox) ? 1 : 0;
    } else if (page == PAGE_GAME) {
        // The box reads "auto camera", so a ticked box stores fixedCamera as 0.
        Settings.fixedCamera = BoxChecked(autoCameraBox) ? 0 : 1;
        Settings.invertMouse = BoxChecked(invertMouseBox) ? 1 : 0;
        ApplyCameraSettings();
    }
}

// Puts sound and CD volume back to the saved settings, undoing the live preview HandleInput plays
// while the audio page is open.
void COptionsMenu::RestoreVolumes()
{
    SetSoundVolumes(Settings.sfxVolume, Settings.speechVolume, Settings.musicVolume);
    CdMusic.SetVolume(Settings.musicVolume);
}

void COptionsMenu::ClosePage(bool apply)
{
    // Does nothing on the main page. Otherwise the page either applies its controls or drops them,
    // and the animations of OpenPage run the other way round.
    if (page == PAGE_MAIN)
        return;
    const PageInfo& info = kPages[page];
    if (apply) {
        ApplyPage();
    } else {
        // The pending menu key is used up here.
        Input.menuKey = 0;
        RestoreVolumes();
    }
    PlayGroup("start", GROUP_MAIN);
    ShowGroup(1, GROUP_MAIN);
    if (CMenuElement* frame = Element(frameIndex))
        frame->PlayTrack("reduce");
    PlayGroup("end", info.group);
    SetGroupSelectable(0, info.group);
    ShowGroup(0, GROUP_BUTTONS);
    // Each checkbox of the closing page is given state 0.
    for (CMenuElement* e : elements)
        if (e && e->type == CMenuElement::TYPE_CHECKBOX && (e->group & info.group))
            e->SetState(0);
    // The page group stays shown until RunTransition sees this closing state end. Key focus
    // returns to the entry that opened the page.
    transition = info.closing;
    page = PAGE_MAIN;
    keys.index = pageEntry;
}

// Returns the element indices in key order, with OK and Cancel appended on an option page.
// Missing, hidden, unselectable or active elements are dropped; Render sets active on entries that
// cannot be chosen. During a fade the page is not yet selectable, so the list can be empty.
std::vector<int32_t> COptionsMenu::FocusOrder() const
{
    std::vector<int32_t> order;
    if (page == PAGE_MAIN)
        order.assign(std::begin(entries), std::end(entries));
    else if (page == PAGE_VIDEO)
        order = {resolutionSlider, distanceSlider, tooltipSlider, shadowBox, mipMapBox, highResBox};
    else if (page == PAGE_AUDIO)
        order = {musicSlider, soundSlider, listenerBox};
    else
        order = {autoCameraBox, invertMouseBox};
    if (page != PAGE_MAIN) {
        order.push_back(okButton);
        order.push_back(cancelButton);
    }
    std::erase_if(order, [this](int32_t index) {
        const CMenuElement* e = Element(index);
        return !e || !e->shown || !e->selectable || e->active;
    });
    return order;
}

// Finishes the step named by transition once its animation is over. Page steps are timed by the
// New Game entry's track, since that entry plays in every main-group start and end. The value of
// transition is kept, so the finishing calls repeat on later frames.
void COptionsMenu::RunTransition()
{
    const CMenuElement* newGame = Element(entries[ENTRY_NEWGAME]);
    for (int32_t p = PAGE_VIDEO; p <= PAGE_GAME; ++p) {
        const PageInfo& info = kPages[p];
        if (transition == info.opening && TrackEnded(newGame)) {
            ShowGroup(0, GROUP_MAIN);
            SetGroupSelectable(1, info.group);
            SetGroupSelectable(0, GROUP_FIGURES);
        } else if (transition == info.closing && TrackEnded(newGame)) {
            ShowGroup(0, info.group);
            SetGroupSelectable(1, GROUP_MAIN);
        }
    }
    if (transition == 5 && TrackEnded(Element(frameIndex))) {
        ShowGroup(1, GROUP_MAIN);
        SetGroupSelectable(1, GROUP_MAIN);
    }
}

void COptionsMenu::UpdateTexts()
{
    // Refreshes the value texts from the sliders on every frame, so they follow dragging as well
    // as key steps.
    if (page == PAGE_VIDEO) {
        const size_t index = size_t(std::max(SliderValue(resolutionSlider), 0.0f));
        // Without a listed mode the current size shows.
        const std::string resolution = index < modeTexts.size()
                                           ? modeTexts[index]
                                           : crt::Format("%dx%d", DX.screenWidth, DX.screenHeight);
        SetLabel(resolutionText, resolutionLabel, resolution);
        const float distance = SliderValue(distanceSlider);
        // For example, a distance of 4.5 shows 15, together with the word farthest.
        SetLabel(distanceNumber, distanceLabel, crt::Format("%d", 6 + int32_t(2.0f * distance)));
        if (auto* word = static_cast<CMenuText*>(Element(distanceWord)))
            word->text = GetDisplayText(ViewDistanceKey(distance));
        SetLabel(tooltipText, tooltipLabel, TooltipDelayText(SliderValue(tooltipSlider)));
    } else if (page == PAGE_AUDIO) {
        SetLabel(soundText, soundLabel, crt::Format("%d%%", int32_t(SliderValue(soundSlider))));
        SetLabel(musicText, musicLabel, crt::Format("%d%%", int32_t(SliderValue(musicSlider))));
    }
    if (page != PAGE_MAIN)
        if (auto* title = static_cast<CMenuText*>(Element(titles[page - 1]))) {
            // The page title pulses in width and advance by up to 1/150, over a 4096-tick period.
            const float p = std::sin(2.0f * kPi * float(time % 4096) / 4096.0f) / 150.0f;
            SetTextMetrics(title, 0.07f + p, 0.09f, 0.05f + p, 0.07f);
        }
}

void COptionsMenu::UpdateHover(const MenuPoint* point)
{
    // While input is blocked, nothing is hovered or clicked and the key highlight does not follow
    // the pointer.
    if (MenuInputBlocked)
        return;
    // The element under the pointer also becomes clicked, so the release in HandleInput presses
    // what is hovered at that moment.
    clicked = hovered = -1;
    if (!point)
        return;
    // Off the main page its texts are no entries.
    clicked = hovered = ElementUnder(point, [&](int32_t, CMenuElement* e) {
        return page == PAGE_MAIN || e->type != CMenuElement::TYPE_TEXT;
    });
    keys.FollowPointer(*point, hovered);
    const int32_t lit = keys.Lit();
    // The walk stops at the first element hit: a box further down the list would keep the point
    // it saw last and take the release of a click on another box for its own.
    for (int32_t i = hovered + 1; hovered >= 0 && i < ElementCount(); ++i)
        if (CMenuElement* e = elements[size_t(i)]; e && e->type == CMenuElement::TYPE_CHECKBOX)
            e->HitTest(point);
    const char* tip = nullptr;
    // Only the video and audio pages' OK and Cancel have tooltips.
    if (hovered == okButton)
        tip = page == PAGE_VIDEO ? "TTIP_VIDEO_OK" : page == PAGE_AUDIO ? "TTIP_AUDIO_OK" : nullptr;
    else if (hovered == cancelButton)
        tip = page == PAGE_VIDEO ? "TTIP_VIDEO_CANCEL" : page == PAGE_AUDIO ? "TTIP_AUDIO_CANCEL" : nullptr;
    if (tip)
        SetTooltip(GetDisplayText(tip), -1);
    // The hovered or key-lit entry throbs: its width grows by seven times q while its advance
    // shrinks by q, where q is at most 0.002.
    const float q = 0.002f * std::sin(2.0f * kPi * float(time % 4096) / 4096.0f);
    for (int32_t index : entries)
        if (auto* text = static_cast<CMenuText*>(Element(index)); text && text->selectable) {
            if (index == hovered || index == lit)
                SetTextMetrics(text, 0.07f + 7.0f * q, 0.09f, 0.05f - q, 0.07f);
            else
                SetTextMetrics(text, kEntrySizes[0], kEntrySizes[1], kEntrySizes[2], kEntrySizes[3]);
        }
    // A hovered or lit figure plays its mouseover. Other shown figures that are not in a start or
    // end track are scaled to 0.05 over their bounds radius, which gives each the same size, and
    // play default.
    for (int32_t i = 0; i < ElementCount(); ++i) {
        CMenuElement* e = elements[size_t(i)];
        if (!e || e->type != CMenuElement::TYPE_FIGURE)
            continue;
        if (i == hovered || i == lit) {
            e->PlayTrack("mouseover");
            continue;
        }
        const CAnimTrack* track = e->CurrentTrack();
        if (!e->shown || (track && (track->name == "start" || track->name == "end")))
            continue;
        auto* figure = static_cast<CMenuFigure*>(e);
        const float radius =
            figure->model && figure->model->boundsRadius > 0 ? figure->model->boundsRadius : 1.0f;
        figure->state.scale[0] = figure->state.scale[1] = figure->state.scale[2] = 0.05f / radius;
        e->PlayTrack("default");
    }
}

void COptionsMenu::HandleInput()
{
    // The flags are cleared each frame, so Render reports each event only once.
    CMenu::HandleInput();
    confirmationOpened = resume = quit = slotScreenOpened = 0;
    // The click sound plays on the press, and not on a double-click; the sound slider gets its own
    // sound.
    if (leftPressed && !doubleClick && clicked >= 0 && SoundManager) {
        const char* sound = clicked == soundSlider ? "CASHREGISTER_CLING" : "MENUCLICK";
        SoundManager->play(sound, nullptr, 0, 0, 0, 5.0f, 1.0f, 1.0f, 1);
    }
    if (page == PAGE_AUDIO) {
        // Heard before OK.
        // The music slider governs the CD's line and the sounds filed as music (the results' tunes).
        SetSoundVolumes(int32_t(SliderValue(soundSlider)), Settings.speechVolume,
                        int32_t(SliderValue(musicSlider)));
        CdMusic.SetVolume(int32_t(SliderValue(musicSlider)));
    }
    // Menu key 8 closes an open page without applying it. On the main page it resumes the game,
    // unless OptionsFirstStart is set.
    if (Input.menuKey == 8) {
        if (page != PAGE_MAIN) {
            ClosePage(false);
        } else if (!OptionsFirstStart) {
            Input.menuKey = 0;
            resume = 1;
        }
        return;
    }
    if (HandleKeys())
        return;
    // A click acts on its release, over the element hovered then.
    if (leftReleased && clicked >= 0)
        Press(clicked);
}

// The keys of a person without a mouse: the arrows, Tab and Shift+Tab (Home, End) move the
// highlight through the page's controls, Left and Right move a slider the highlight is on, Space
// presses the control or ticks the box, Return presses it on the main page and is the option
// page's OK there (its Cancel on Cancel). The first key only shows where the keys are; one that
// comes while the page fades in waits for it.
bool COptionsMenu::HandleKeys()
{
    const int32_t key = Input.menuKey;
    // Only codes from MENU_KEY_RIGHT through MENU_KEY_SPACE are handled, so this relies on the
    // order of those constants. Escape is passed over.
    if (key < MENU_KEY_RIGHT || key > MENU_KEY_SPACE || key == MENU_KEY_ESCAPE)
        return false;
    const std::vector<int32_t> order = FocusOrder();
    // An empty order leaves the key unconsumed, so it can act once the page takes input.
    if (order.empty())
        return false;
    Input.menuKey = 0;
    // On the main page, pageEntry is the entry the highlight comes back to after a page closes.
    keys.KeepWithin(order, page == PAGE_MAIN ? pageEntry : -1);
    if (!keys.shown) {
        keys.shown = 1;
        // Return on an option page acts at once as OK even when the highlight was hidden; any
        // other first key only shows the highlight.
        if (key != MENU_KEY_RETURN || page == PAGE_MAIN)
            return true;
    }
    CMenuElement* e = Element(keys.index);
    const bool slider = e && e->type == CMenuElement::TYPE_SLIDER;
    auto playClick = [this](int32_t element) {
        if (SoundManager)
            SoundManager->play(element == soundSlider ? "CASHREGISTER_CLING" : "MENUCLICK", nullptr, 0, 0, 0,
                               5.0f, 1.0f, 1.0f, 1);
    };
    // Left and Right step a highlighted slider by one place. Otherwise Move may use them to go
    // through the order.
    if (slider && (key == MENU_KEY_RIGHT || key == MENU_KEY_LEFT)) {
        static_cast<CMenuContainer*>(e)->Step(key == MENU_KEY_RIGHT ? 1 : -1);
        playClick(keys.index);
        return true;
    }
    if (keys.Move(order, key))
        return true;
    switch (key) {
    case MENU_KEY_SPACE:
        if (e && e->type == CMenuElement::TYPE_CHECKBOX) {
            SetBox(keys.index, !BoxChecked(keys.index));
            playClick(keys.index);
        } else if (!slider) {
            playClick(keys.index);
            Press(keys.index);
        }
        break;
    case MENU_KEY_RETURN: {
        // On an option page, Return presses OK unless the highlight is on Cancel.
        const int32_t pressed = page != PAGE_MAIN && keys.index != cancelButton ? okButton : keys.index;
        playClick(pressed);
        Press(pressed);
        break;
    }
    default:
        break;
    }
    return true;
}

// A control pressed, by a click's release or a key.
void COptionsMenu::Press(int32_t element)
{
    // On an option page only OK and Cancel do anything.
    if (page != PAGE_MAIN) {
        if (element == okButton)
            ClosePage(true);
        else if (element == cancelButton)
            ClosePage(false);
        return;
    }
    int32_t entry = -1;
    for (int32_t i = 0; i < ENTRY_COUNT; ++i)
        if (entries[i] == element)
            entry = i;
    // Anything that is not an entry, or an entry made active by Render, is ignored.
    if (entry < 0 || Element(element)->active)
        return;
    // The option entries are remembered so that ClosePage puts the highlight back on them.
    if (entry == ENTRY_GAMEOPTIONS || entry == ENTRY_VIDEOOPTIONS || entry == ENTRY_AUDIOOPTIONS)
        pageEntry = element;
    switch (entry) {
    case ENTRY_NEWGAME:
        OpenMessageMenu(MenuClock(), GetDisplayText("NEWGAME_CONFIRMATION"), 7, 1);
        confirmationOpened = 1;
        break;
    case ENTRY_TUTORIAL:
        OpenMessageMenu(MenuClock(), GetDisplayText("TUTORIAL_CONFIRMATION"), 10, 1);
        confirmationOpened = 1;
        break;
    case ENTRY_LOADGAME:
    case ENTRY_SAVEGAME:
    case ENTRY_DELETEGAME:
        // Load, save and delete share the slot screen: DeleteGameMode tells delete apart, and the
        // argument marks save.
        DeleteGameMode = entry == ENTRY_DELETEGAME ? 1 : 0;
        ShowGameSlots(entry == ENTRY_SAVEGAME);
        slotScreenOpened = 1;
        break;
    case ENTRY_GAMEOPTIONS:
        OpenPage(PAGE_GAME);
        break;
    case ENTRY_VIDEOOPTIONS:
        OpenPage(PAGE_VIDEO);
        break;
    case ENTRY_AUDIOOPTIONS:
        OpenPage(PAGE_AUDIO);
        break;
    case ENTRY_RESUME:
        Input.menuKey = 0;
        resume = 1;
        break;
    case ENTRY_QUIT:
        quit = 1;
        break;
    default:
        break;
    }
}

int32_t COptionsMenu::Render(int32_t now)
{
    time = now;
    SetScreenRect(0, 0, DX.screenWidth, DX.screenHeight);
    // This build offers no saved games from the main menu.
    for (int32_t entry : {ENTRY_SAVEGAME, ENTRY_LOADGAME, ENTRY_DELETEGAME})
        if (CMenuElement* e = Element(entries[entry]))
            e->active = 1;
    // Resume is unavailable while OptionsFirstStart is set.
    if (CMenuElement* e = Element(entries[ENTRY_RESUME]))
        e->active = OptionsFirstStart ? 1 : 0;
    // Transitions run before input, so a page that just became selectable takes this frame's
    // clicks and keys.
    RunTransition();
    HandleInput();
    UpdateTexts();
    CMenu::Render(now);
    keys.DrawFrame(*this, now);
    if (!MenuInputBlocked)
        DrawTooltip();

    // -1 keeps the menu open. Otherwise -2 means a confirmation box opened, 1 means resume, -3
    // means quit and -4 means the slot screen opened, checked in that order. The screen rect is
    // cleared whenever the menu hands over.
    int32_t result = -1;
    if (confirmationOpened)
        result = -2;
    else if (resume)
        result = 1;
    else if (quit)
        result = -3;
    else if (slotScreenOpened)
        result = -4;
    if (result != -1)
        ClearScreenRect();
    return result;
}

void COptionsMenu::DrawElement(int32_t index, int32_t now)
{
    CMenuElement* e = Element(index);
    // The key-lit element is drawn highlighted unless it is active.
    if (e && !e->active && index == keys.Lit())
        e->DrawHighlighted(now);
    else
        CMenu::DrawElement(index, now);
}
