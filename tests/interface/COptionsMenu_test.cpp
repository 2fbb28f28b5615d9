// The options screen: the main page's results, the video page's texts and what OK applies, the
// resolution list (also empty) and Cancel on the audio page.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/Enumerate.h"
#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/GameClock.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/interface/CMenuContainer.h"
#include "GAMES/Rulo2/interface/CMenuText.h"
#include "GAMES/Rulo2/interface/CMessageMenu.h"
#include "GAMES/Rulo2/interface/COptionsMenu.h"
#include "GAMES/Rulo2/render/ViewRects.h"
#include "tests/support/ScreenPresses.h"

namespace {

// The mouse is put over an element by index (the buttons' models are not loaded here).
class PointedOptions : public COptionsMenu
{
public:
    // Ignores the point and makes the element at index pointAt both hovered and clicked, so a test
    // picks its target by index; -1 puts nothing under the mouse.
    void UpdateHover(const MenuPoint*) override { clicked = hovered = pointAt; }
    int32_t pointAt = -1;
};

// Each test builds the page, lets its fades play with Settle, then clicks elements by index;
// globals a test changes are put back in TearDown so nothing leaks into the next test.
class Options : public ::testing::Test
{
protected:
    // The flags of the screens on top come back as they were.
    testsupport::ScreenOnTop onTop;
    // Settings and OptionsFirstStart are saved before any test touches them, and the display
    // driver is pointed at the fixture's own driver so the resolution list is built from the modes
    // AddMode puts there.
    void SetUp() override
    {
        Input = InputState();
        GameClock = GameClockState();
        DX.screenWidth = 800;
        DX.screenHeight = 600;
        saved = Settings;
        savedFirstStart = OptionsFirstStart;
        ShowKeysFlag = 1;
        DX.displayDriver = &driver;
    }
    // The driver's mode list holds raw pointers the fixture allocated, so each is deleted before
    // the count is zeroed; MessageMenuOpen and the screen rect are reset because a click may have
    // opened a message box or left a screen rectangle set.
    void TearDown() override
    {
        Settings = saved;
        OptionsFirstStart = savedFirstStart;
        ShowKeysFlag = 0;
        DX.displayDriver = nullptr;
        DX.screenWidth = 640;
        DX.screenHeight = 480;
        MessageMenuOpen = 0;
        ClearScreenRect();
        for (DisplayModeInfo* m : driver.modes)
            delete m;
        driver.modes.count = 0;
    }
    // The new mode belongs to the fixture until TearDown, or a test that clears the list, deletes
    // it.
    void AddMode(uint16_t w, uint16_t h, uint16_t bits)
    {
        auto* mode = new DisplayModeInfo();
        mode->width = w;
        mode->height = h;
        mode->bitsPerPixel = bits;
        driver.modes.add(mode);
    }
    // Three frames 40 ms apart: hover set, button held on the menu's input screen, button let go;
    // only the release frame's Render result is returned.
    int32_t Click(int32_t element)
    {
        menu.pointAt = element;
        menu.Render(now += 40);
        testsupport::ScreenOnTop::Press(menu.InputScreen());
        menu.Render(now += 40);
        testsupport::ScreenOnTop::LetGo();
        return menu.Render(now += 40);
    }
    // Renders until the page's fades have played.
    void Settle()
    {
        // Nothing is hovered during the 20 frames (800 ms of menu time), so no element reacts
        // while the fades play.
        menu.pointAt = -1;
        for (int32_t i = 0; i < 20; ++i)
            menu.Render(now += 40);
    }
    // The cast is unchecked: index must name a CMenuText, as Slider's must name a CMenuContainer.
    const std::string& Text(int32_t index) { return static_cast<CMenuText*>(menu.Element(index))->text; }
    CMenuContainer& Slider(int32_t index) { return *static_cast<CMenuContainer*>(menu.Element(index)); }
    GameSettings saved;
    uint8_t savedFirstStart = 0;
    DDDriverInfo driver;
    PointedOptions menu;
    // Menu time only grows, 40 ms per frame, as the fades and click edges need.
    int32_t now = 1000;
};

} // namespace

TEST_F(Options, MainPageEntriesGiveTheirResults)
{
    // With first start cleared Resume has a game to return to; the next test shows it gives -1
    // otherwise.
    OptionsFirstStart = 0;
    struct Case
    {
        int32_t entry;
        int32_t result;
        int32_t purpose; // of the message box the entry opens; -1 none
    };
    // Resume gives 1 and Quit -3; the two entries that open a message box give -2, and the box's
    // purpose is checked as well.
    const Case cases[] = {
        {COptionsMenu::ENTRY_RESUME, 1, -1},
        {COptionsMenu::ENTRY_QUIT, -3, -1},
        {COptionsMenu::ENTRY_NEWGAME, -2, 7},
        {COptionsMenu::ENTRY_TUTORIAL, -2, 10},
        // Inactive in this build: nothing happens.
        {COptionsMenu::ENTRY_SAVEGAME, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // Rebuilt from empty each time, so the page a previous click left does not carry over.
        menu.RemoveAllElements();
        menu.Build(now);
        Settle();
        // Reset so the checks see only the box this click opens.
        MessageMenuOpen = 0;
        MessagePurpose = -1;
        EXPECT_EQ(Click(menu.entries[c.entry]), c.result);
        EXPECT_EQ(MessageMenuOpen, c.purpose >= 0 ? 1 : 0);
        EXPECT_EQ(MessagePurpose, c.purpose);
    }
}

TEST_F(Options, ResumeWaitsForAGameAndEscapeResumesOne)
{
    OptionsFirstStart = 1;
    menu.Build(now);
    Settle();
    EXPECT_EQ(Click(menu.entries[COptionsMenu::ENTRY_RESUME]), -1);
    // Escape arrives while there is still no game: the frame gives -1 and the key stays pending
    // until a frame can resume.
    Input.menuKey = 8;
    EXPECT_EQ(menu.Render(now += 40), -1);
    OptionsFirstStart = 0;
    // Once a game exists, that pending Escape resumes: 1 comes back, the key is consumed and the
    // screen rectangle is cleared.
    EXPECT_EQ(menu.Render(now += 40), 1);
    EXPECT_EQ(Input.menuKey, 0);
    EXPECT_TRUE(ScreenRect.IsEmpty());
}

TEST_F(Options, VideoPageShowsTheTooltipDelayAndOkKeepsItOnOrOff)
{
    struct Case
    {
        int32_t stored;
        float slider;
        const char* text;
        int32_t afterOk;
    };
    // The slider ends at 4900: a stored 4999 or 6000 shows as 4.90s but survives OK untouched,
    // while only 10000 reads as off and stays off.
    const Case cases[] = {
        {10000, 5000.0f, "MENU_OP_TTOFF", 10000},
        // Past the slider's last delay, it shows that: only a delay that is off reads "off", and
        // one the player left alone is kept.
        {4999, 4900.0f, "4.90s", 4999},
        {6000, 4900.0f, "4.90s", 6000},
        {500, 500.0f, "0.50s", 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Settings.toolTipDelay = c.stored;
        menu.RemoveAllElements();
        menu.Build(now);
        Settle();
        Click(menu.entries[COptionsMenu::ENTRY_VIDEOOPTIONS]);
        EXPECT_EQ(menu.page, COptionsMenu::PAGE_VIDEO);
        EXPECT_FLOAT_EQ(Slider(menu.tooltipSlider).value, c.slider);
        EXPECT_EQ(Text(menu.tooltipText), c.text);
        Settle();
        Click(menu.okButton);
        EXPECT_EQ(menu.page, COptionsMenu::PAGE_MAIN);
        EXPECT_EQ(Settings.toolTipDelay, c.afterOk);
    }
    // The slider position 5000, one step past its last delay, reads as off.
    EXPECT_EQ(TooltipDelayText(5000.0f), "MENU_OP_TTOFF");
}

TEST_F(Options, ViewDistanceSetsFogEndAndAFogStartOfHalfAtMostThree)
{
    // Half the end, capped at 3: 9 gives 4.5 capped to 3, 5 gives 2.5, 3.5 gives 1.75.
    for (const auto& [fogEnd, fogStart] : {std::pair{9.0f, 3.0f}, {5.0f, 2.5f}, {3.5f, 1.75f}})
        EXPECT_FLOAT_EQ(FogStartFor(fogEnd), fogStart) << fogEnd;
    for (const auto& [value, key] : {std::pair{1.0f, "MENU_OP_NEAREST"},
                                     {1.01f, "MENU_OP_NEAR"},
                                     {2.5f, "MENU_OP_NEAR"},
                                     {4.0f, "MENU_OP_FAR"},
                                     {4.5f, "MENU_OP_FARTHEST"}})
        EXPECT_STREQ(ViewDistanceKey(value), key) << value;

    Settings.fogEnd = 9.0f;
    menu.Build(now);
    Settle();
    Click(menu.entries[COptionsMenu::ENTRY_VIDEOOPTIONS]);
    // Both checks in this test fit slider = fogEnd - 3.5: a stored 9 shows 5.5, and 6.5 later
    // stores 10.
    EXPECT_FLOAT_EQ(Slider(menu.distanceSlider).value, 5.5f);
    EXPECT_EQ(Text(menu.distanceNumber), "17");
    Settle();
    // Left alone, the distance is kept as stored, its start too.
    Settings.fogStart = 2.5f;
    Click(menu.okButton);
    EXPECT_FLOAT_EQ(Settings.fogEnd, 9.0f);
    EXPECT_FLOAT_EQ(Settings.fogStart, 2.5f);
    // Moved, the fog ends where the slider says and begins at half of it, at most 3 away.
    Settle();
    Click(menu.entries[COptionsMenu::ENTRY_VIDEOOPTIONS]);
    // Set directly, as a drag would leave it.
    Slider(menu.distanceSlider).value = 6.5f;
    Settle();
    Click(menu.okButton);
    EXPECT_FLOAT_EQ(Settings.fogEnd, 10.0f);
    // min(10 / 2, 3) = 3.
    EXPECT_FLOAT_EQ(Settings.fogStart, 3.0f);
}

TEST_F(Options, ResolutionListTakesSixteenBitModesAndOkWithoutOneKeepsTheDisplay)
{
    struct Case
    {
        const char* name;
        std::vector<std::array<uint16_t, 3>> modes;
        float slider;
        const char* text;
    };
    // Only 16-bit modes are listed. Exact size: 800x600 is the second 16-bit entry, so index 1.
    // Nearest product: 800*600 = 480000 is 172800 from 640x480's 307200 and 306432 from 1024x768's
    // 786432, so index 0 is chosen.
    const Case cases[] = {
        {"exact size", {{640, 480, 16}, {800, 600, 32}, {800, 600, 16}}, 1.0f, "800x600"},
        {"nearest product", {{640, 480, 16}, {1024, 768, 16}}, 0.0f, "640x480"},
        {"one entry: a slider of range 0", {{1024, 768, 16}}, 0.0f, "1024x768"},
        {"only 32-bit modes: the list is empty and shows the current size",
         {{800, 600, 32}},
         0.0f,
         "800x600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty list it owns.
        for (DisplayModeInfo* m : driver.modes)
            delete m;
        driver.modes.count = 0;
        for (const auto& m : c.modes)
            AddMode(m[0], m[1], m[2]);
        // The stored window size is what the list is matched against.
        Settings.mainWndW = 800;
        Settings.mainWndH = 600;
        menu.RemoveAllElements();
        menu.Build(now);
        Settle();
        Click(menu.entries[COptionsMenu::ENTRY_VIDEOOPTIONS]);
        EXPECT_FLOAT_EQ(Slider(menu.resolutionSlider).value, c.slider);
        EXPECT_EQ(Text(menu.resolutionText), c.text);
        // Even a one-entry list, whose slider has no range, must give a finite knob position.
        EXPECT_TRUE(std::isfinite(Slider(menu.resolutionSlider).KnobPosition()));
        Settle();
        // Cancel returns to the main page without applying the choice, so the next case starts
        // clean.
        Click(menu.cancelButton);
        EXPECT_EQ(menu.page, COptionsMenu::PAGE_MAIN);
    }
    // OK on an empty list: the display and its stored size stay.
    for (DisplayModeInfo* m : driver.modes)
        delete m;
    driver.modes.count = 0;
    menu.RemoveAllElements();
    menu.Build(now);
    // No 16-bit mode means an empty list, yet the page must still build and accept OK.
    EXPECT_TRUE(menu.modes.empty());
    Settle();
    Click(menu.entries[COptionsMenu::ENTRY_VIDEOOPTIONS]);
    Settle();
    Click(menu.okButton);
    EXPECT_EQ(Settings.mainWndW, 800);
    EXPECT_EQ(Settings.mainWndH, 600);
    // OK with nothing to choose keeps both the stored size and the live screen width.
    EXPECT_EQ(DX.screenWidth, 800);
}

TEST_F(Options, AudioCancelPutsTheStoredVolumesBackAndOkTakesTheSliders)
{
    // Cancel in the first pass leaves these stored values in place for the second pass.
    Settings.sfxVolume = 40;
    Settings.musicVolume = 30;
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        menu.RemoveAllElements();
        menu.Build(now);
        Settle();
        Click(menu.entries[COptionsMenu::ENTRY_AUDIOOPTIONS]);
        EXPECT_EQ(Text(menu.soundText), "40%");
        Slider(menu.soundSlider).value = 90.0f;
        Slider(menu.musicSlider).value = 10.0f;
        // One frame is enough for the percentage text to follow the slider, before any OK.
        menu.Render(now += 40);
        EXPECT_EQ(Text(menu.soundText), "90%");
        Settle();
        Click(ok ? menu.okButton : menu.cancelButton);
        EXPECT_EQ(Settings.sfxVolume, ok ? 90 : 40);
        EXPECT_EQ(Settings.musicVolume, ok ? 10 : 30);
    }
}
