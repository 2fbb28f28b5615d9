/*
 * Tests the settings layer of the game shell. The tests cover reading and writing GameSettings
 * through the registry wrappers, window placement kept apart for the game and the editor,
 * command-line switches parsed into globals, game paths taken from the machine key and the demo
 * ini, and message boxes that answer with no one present. The fixture gives each test a fresh
 * temporary folder as its current folder and as XDG_CONFIG_HOME. It resets Settings and the switch
 * globals to a known baseline and restores the old folder and variable in TearDown. Within a test
 * the order matters: Parse sets switches that a later ReadSettings applies,
 * ReadWindowPlacementSettings depends on GameModeFlag, and WriteSettings stores what the next read
 * returns.
 */
#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "LIBS/System/LogPrintf.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Registry.h"
#include "tests/app/InProcessRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Shared fixture: it isolates each test's stored settings and the process-wide switch globals, so
// that results do not depend on earlier tests or on the machine's own configuration.
class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the trailing XXXXXX in place, so the template is passed through data()
        // of a mutable string, and the result names the created folder.
        std::string tmpl = (fs::temp_directory_path() / "varek-settings-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        // The previous value is kept in an optional so TearDown can tell an unset variable from an
        // empty one and restore exactly that state.
        if (const char* config = std::getenv("XDG_CONFIG_HOME"))
            oldConfig = config;
        setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
        oldCwd = fs::current_path();
        // The current folder becomes the temporary one, so InitGamePaths sees it as the program
        // folder and relative files such as the install folder land inside it.
        fs::current_path(dir);
        // Baseline for every test: default settings and switches as at start-up. NoTnLFlag starts
        // at 1, so a test can show that /TNL clears it.
        Settings = GameSettings();
        WindowedFlag = 0;
        PrimaryOnlyFlag = 0;
        NoTnLFlag = 1;
        ShrinkTexturesFlag = 0;
        NoSoundFlag = 0;
        NoShadowsSwitch = 0;
        ListenerSwitch = ListenerFromSettings;
        LoggingSwitch = 0;
        WorldFileName.clear();
    }
    void TearDown() override
    {
        // The working folder is restored before remove_all, so the process does not sit inside the
        // folder being deleted.
        fs::current_path(oldCwd);
        fs::remove_all(dir);
        if (oldConfig)
            setenv("XDG_CONFIG_HOME", oldConfig->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
    // The arguments not used, as start-up tells them.
    std::vector<std::string> Parse(std::vector<const char*> args)
    {
        // ParseCommandLine takes a full argv, so a program name goes in front as argv[0] and the
        // test lists only real arguments.
        args.insert(args.begin(), "Varek.exe");
        CGameCommandLineInfo info;
        ParseCommandLine(info, int(args.size()), args.data());
        // These are the messages for ignored arguments, each in the form "'arg' not understood
        // (reason); it is ignored", as the full-path test checks.
        return info.notUnderstood;
    }

    fs::path dir, oldCwd;
    std::optional<std::string> oldConfig;
    // The tests set the switches and settings that every later test reads.
    shelltest::KeepSwitchesAndSettings keepSwitches;
};

TEST_F(SettingsTest, EmptyRegistryGivesTheDefaults)
{
    // Values that differ from the defaults are set first, so the assertions prove the reads
    // overwrote them rather than leaving them untouched.
    Settings.mainWndW = 1;
    Settings.fogEnd = 1;
    GameModeFlag = 1;
    ReadWindowPlacementSettings();
    ReadSettings();
    const GameSettings& s = Settings;
    EXPECT_EQ(s.mainWndX, 180);
    EXPECT_EQ(s.mainWndY, 100);
    EXPECT_EQ(s.mainWndW, 640);
    EXPECT_EQ(s.mainWndH, 480);
    // The editor's first window has room for its tool windows beside the view.
    GameModeFlag = 0;
    // With GameModeFlag 0 the defaults switch to the editor's larger 1024x768. The flag is
    // restored and placement read again, so later reads see game mode.
    ReadWindowPlacementSettings();
    GameModeFlag = 1;
    EXPECT_EQ(s.mainWndW, 1024);
    EXPECT_EQ(s.mainWndH, 768);
    ReadWindowPlacementSettings();
    EXPECT_FLOAT_EQ(s.fogStart, 2.5f);
    EXPECT_FLOAT_EQ(s.fogEnd, 5.0f);
    // 1.0471976 radians is pi/3, a 60 degree field of view.
    EXPECT_FLOAT_EQ(s.fov, 1.0471976f);
    EXPECT_EQ(s.modelPath, "");
    EXPECT_EQ(s.fixedCamera, 1);
    EXPECT_EQ(s.shadowmaps, 0);
    EXPECT_EQ(s.sfxVolume, 100);
    EXPECT_EQ(s.musicVolume, 50);
    EXPECT_EQ(s.speechVolume, 75);
    EXPECT_EQ(std::vector<int16_t>(s.walkFogColor, s.walkFogColor + 3), (std::vector<int16_t>{88, 88, 80}));
    EXPECT_EQ(std::vector<int16_t>(s.planFogColor, s.planFogColor + 3), (std::vector<int16_t>{48, 80, 120}));
    EXPECT_EQ(std::vector<int16_t>(s.playFogColor, s.playFogColor + 3), (std::vector<int16_t>{0, 16, 32}));
    EXPECT_EQ(s.toolTipDelay, 500);
    EXPECT_EQ(s.cameraIntersection, 1u);
    EXPECT_EQ(s.dynamicCharacters, 1u);
    EXPECT_EQ(s.dynamicLights, 1u);
    EXPECT_EQ(s.invertMouse, 0);
    EXPECT_EQ(s.heroIsListener, 1);
    EXPECT_EQ(s.playIntro, 1);
    EXPECT_EQ(s.mipMap, 0);
    EXPECT_EQ(s.highResTextures, 1);
    // With no stored settings, the current fog colour starts as the walk fog colour.
    EXPECT_EQ(std::vector<int16_t>(CurrentFogColor, CurrentFogColor + 3), (std::vector<int16_t>{88, 88, 80}));
    EXPECT_EQ(ShadowDisplayFlag, 0);
    // NoShadowsFlag is derived as the opposite of the shadowmaps setting (0 here), since no switch
    // overrides it.
    EXPECT_EQ(NoShadowsFlag, 1);
    EXPECT_EQ(Language, 1);
    EXPECT_EQ(GameVersionText, "V2.0d - Demo");
    EXPECT_FALSE(fs::exists(dir / "varek")) << "reading creates nothing";
}

TEST_F(SettingsTest, StoredValuesAndTheirConversions)
{
    // Each stored DWORD is read as a signed word, and only a value above zero gives 1. For example
    // 0x7FFFFFFF gives 1, while 0xFFFFFFFF (-1) and 0x80000000 (INT_MIN) give 0, as 0 does.
    struct Flag
    {
        uint32_t stored;
        uint8_t expected;
    } flags[] = {{4294967295u, 0}, {2, 1}, {0, 0}, {1, 1}, {0x7FFFFFFF, 1}, {0x80000000u, 0}};
    for (const Flag& f : flags) {
        // All five boolean settings get the same stored word, so one pass checks the conversion
        // for each of them.
        for (const char* name : {"FixedCamera", "Shadowmaps", "InvertMouse", "MipMap", "HighResTextures"})
            ASSERT_TRUE(RegWriteDword(HKEY_CURRENT_USER, SettingsKey, name, f.stored));
        ReadSettings();
        EXPECT_EQ(Settings.fixedCamera, f.expected) << f.stored;
        EXPECT_EQ(Settings.shadowmaps, f.expected) << f.stored;
        EXPECT_EQ(Settings.invertMouse, f.expected) << f.stored;
        EXPECT_EQ(Settings.mipMap, f.expected) << f.stored;
        EXPECT_EQ(Settings.highResTextures, f.expected) << f.stored;
    }

    // A switch that no page shows is 0 or 1: another word is refused, its default instead.
    RegWriteDword(HKEY_CURRENT_USER, SettingsKey, "DynamicLights", 4294967295u);
    // A colour's channel is a byte: more is refused (it was cut to 16 bits, 0x10005 read as 5).
    RegWriteDword(HKEY_CURRENT_USER, SettingsKey, "PlayFogColorRed", 0x10005);
    // 200 fits in a byte and is kept, while the red channel's 0x10005 alongside it falls back to
    // 0.
    RegWriteDword(HKEY_CURRENT_USER, SettingsKey, "PlayFogColorGreen", 200);
    RegWriteString(HKEY_CURRENT_USER, SettingsKey, "FogStart", "1.25");
    RegWriteString(HKEY_CURRENT_USER, SettingsKey, "FogEnd", "far");
    RegWriteString(HKEY_CURRENT_USER, SettingsKey, "FOV", "");
    // A value of the wrong type reads as its default.
    RegWriteString(HKEY_CURRENT_USER, SettingsKey, "ToolTipDelay", "250");
    ReadSettings();
    EXPECT_EQ(Settings.dynamicLights, 1u) << "the default";
    EXPECT_EQ(Settings.playFogColor[0], 0) << "the default";
    EXPECT_EQ(Settings.playFogColor[1], 200);
    EXPECT_FLOAT_EQ(Settings.fogStart, 1.25f);
    // A text that is not a number is refused: the default instead.
    EXPECT_FLOAT_EQ(Settings.fogEnd, 5.0f);
    // So is a fog start that is no number, or a word of another type in its place (a DWORD's bytes
    // read as text gave a start of 2 for 50).
    for (const bool dword : {false, true}) {
        // FogEnd is rewritten on each pass with a valid "8", so only FogStart is bad. This shows a
        // bad start falls back alone without dragging the end back to its default.
        RegWriteString(HKEY_CURRENT_USER, SettingsKey, "FogEnd", "8");
        if (dword)
            RegWriteDword(HKEY_CURRENT_USER, SettingsKey, "FogStart", 50);
        else
            RegWriteString(HKEY_CURRENT_USER, SettingsKey, "FogStart", "abc");
        ReadSettings();
        // The default is taken from a fresh GameSettings rather than written as a literal.
        EXPECT_FLOAT_EQ(Settings.fogStart, GameSettings().fogStart) << dword;
        EXPECT_FLOAT_EQ(Settings.fogEnd, 8.0f) << dword;
    }
    EXPECT_FLOAT_EQ(Settings.fov, 1.0471976f) << "empty gives the default";
    EXPECT_EQ(Settings.toolTipDelay, 500);
}

// Stored window sizes and positions that no window can have fall back to the defaults, with one
// log line for all of them, and what is written back afterwards holds the defaults.
TEST_F(SettingsTest, WindowPlacementOutOfRangeFallsBackToTheDefaults)
{
    // Stored words are unsigned, but the expected placement is signed. Each value out of range
    // falls back on its own: in the fourth case only the height of 0 becomes 480 while the width
    // of 1024 stays. The first two cases set the limits: x may be -300, and width 64 and height
    // 16384 are accepted. The last case shows 63 and 16385 are refused, as are x of INT_MIN and y
    // of INT_MAX.
    struct Case
    {
        uint32_t x, y, w, h;
        int32_t expected[4];
        bool logged;
    } cases[] = {
        {10, 20, 800, 600, {10, 20, 800, 600}, false},
        {uint32_t(-300), 0, 64, 16384, {-300, 0, 64, 16384}, false},
        {180, 100, 0x7FFFFFFF, uint32_t(-5), {180, 100, 640, 480}, true},
        {180, 100, 1024, 0, {180, 100, 1024, 480}, true},
        {0x80000000u, 0x7FFFFFFF, 63, 16385, {180, 100, 640, 480}, true},
    };
    // Logging goes to a file in the temporary folder. The flag is passed by address, so it must
    // outlive every logged call until the target is reset below.
    const fs::path log = dir / "log.txt";
    uint8_t logging = 1;
    LogPrintfSetTarget(&logging, log.c_str());
    for (const Case& c : cases) {
        // The log is removed before each case, so the newline count covers only that case's read.
        fs::remove(log);
        RegWriteDword(HKEY_CURRENT_USER, SettingsKey, "MainWnd-X", c.x);
        RegWriteDword(HKEY_CURRENT_USER, SettingsKey, "MainWnd-Y", c.y);
        RegWriteDword(HKEY_CURRENT_USER, SettingsKey, "MainWnd-W", c.w);
        RegWriteDword(HKEY_CURRENT_USER, SettingsKey, "MainWnd-H", c.h);
        ReadWindowPlacementSettings();
        const int32_t got[4] = {Settings.mainWndX, Settings.mainWndY, Settings.mainWndW, Settings.mainWndH};
        EXPECT_EQ(std::vector<int32_t>(got, got + 4), std::vector<int32_t>(c.expected, c.expected + 4))
            << c.w << "x" << c.h;
        std::ifstream in(log);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // One line per case means all refused values of a read are reported together, not one line
        // each.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), c.logged ? 1 : 0) << text;
        if (c.logged) {
            EXPECT_NE(text.find("out of range"), std::string::npos) << text;
        }
        // Writing straight after the read stores the fallback values, so a bad stored size does
        // not survive to the next run.
        WriteSettings();
        EXPECT_EQ(int32_t(RegReadDword(HKEY_CURRENT_USER, SettingsKey, "MainWnd-W", 0)), c.expected[2]);
        EXPECT_EQ(int32_t(RegReadDword(HKEY_CURRENT_USER, SettingsKey, "MainWnd-H", 0)), c.expected[3]);
    }
    // The target is detached before the local flag it points to goes out of scope.
    LogPrintfSetTarget(nullptr, "");
}

// The editor and the game keep their windows' sizes apart: the editor writes its own names and
// reads them, the game's stay as the game left them; without its own, the editor reads the
// game's, as settings stored before it had them hold.
TEST_F(SettingsTest, TheEditorKeepsItsWindowApartFromTheGames)
{
    // Only the game's names are stored here, so the editor's first read must fall back to them.
    RegWriteDword(HKEY_CURRENT_USER, SettingsKey, "MainWnd-W", 800);
    RegWriteDword(HKEY_CURRENT_USER, SettingsKey, "MainWnd-H", 600);
    GameModeFlag = 0;
    ReadWindowPlacementSettings();
    EXPECT_EQ(std::vector<int32_t>({Settings.mainWndW, Settings.mainWndH}), std::vector<int32_t>({800, 600}));
    Settings.mainWndW = 1000;
    Settings.mainWndH = 740;
    // In editor mode, writing stores EditorWnd-W/H; the MainWnd values written earlier stay
    // 800x600.
    WriteSettings();
    ReadWindowPlacementSettings();
    EXPECT_EQ(std::vector<int32_t>({Settings.mainWndW, Settings.mainWndH}),
              std::vector<int32_t>({1000, 740}));
    EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, SettingsKey, "EditorWnd-W", 0), 1000u);
    GameModeFlag = 1;
    ReadWindowPlacementSettings();
    // Back in game mode the game's own 800x600 return, which shows the editor's write did not
    // touch them.
    EXPECT_EQ(std::vector<int32_t>({Settings.mainWndW, Settings.mainWndH}), std::vector<int32_t>({800, 600}));
}

TEST_F(SettingsTest, StringsRoundTripWithoutTerminator)
{
    // The \xE4 byte checks that a non-ASCII byte passes through unchanged.
    const char* text = "C:\\Models\\H\xE4user";
    ASSERT_TRUE(RegWriteString(HKEY_CURRENT_USER, SettingsKey, "ModelPath", text));
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, SettingsKey, "ModelPath", "x"), text);
    platform::RegValue raw;
    ASSERT_TRUE(platform::RegQueryValue(HKEY_CURRENT_USER, SettingsKey, "ModelPath", raw));
    EXPECT_EQ(raw.type, platform::REG_SZ);
    // The stored REG_SZ data is exactly strlen bytes long: no terminating zero is written.
    EXPECT_EQ(raw.data.size(), strlen(text));

    // A null text is stored as an empty value, which then reads as "" rather than the caller's
    // default.
    ASSERT_TRUE(RegWriteString(HKEY_CURRENT_USER, SettingsKey, "TexturePath", nullptr));
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, SettingsKey, "TexturePath", "x"), "");
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, SettingsKey, "Missing", "dflt"), "dflt");
    EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, SettingsKey, "Missing", 77), 77u);
    // A key that does not exist gives the default, as a missing value does.
    EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, "Software\\Nothing", "X", 5), 5u);
    // 0xDEADBEEF uses all 32 bits, including the top one, so the round trip cannot lose a sign or
    // width.
    ASSERT_TRUE(RegWriteDword(HKEY_CURRENT_USER, SettingsKey, "D", 0xDEADBEEF));
    EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, SettingsKey, "D", 0), 0xDEADBEEFu);
}

TEST_F(SettingsTest, SettingsWrittenAtExitReadBackTheSame)
{
    Settings.mainWndX = -20;
    Settings.mainWndW = 1024;
    Settings.worldPath = "worlds";
    Settings.fogStart = 3.75f;
    Settings.walkFogColor[1] = 255;
    Settings.invertMouse = 1;
    Settings.heroIsListener = 0;
    // A copy taken before writing gives the expected value for fields the test never changed, such
    // as playIntro.
    GameSettings written = Settings;
    WriteSettings();
    // Floats are stored as text with six decimals, so 3.75f becomes "3.750000".
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, SettingsKey, "FogStart", ""), "3.750000");
    EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, SettingsKey, "WalkFogColorGreen", 0), 0xFFu);
    // Settings is reset to the defaults before reading back, so each later match must come from
    // the stored values.
    Settings = GameSettings();
    ReadWindowPlacementSettings();
    ReadSettings();
    EXPECT_EQ(Settings.mainWndX, -20);
    EXPECT_EQ(Settings.mainWndW, 1024);
    EXPECT_EQ(Settings.worldPath, "worlds");
    EXPECT_FLOAT_EQ(Settings.fogStart, 3.75f);
    EXPECT_EQ(Settings.walkFogColor[1], 255);
    EXPECT_EQ(Settings.invertMouse, 1);
    EXPECT_EQ(Settings.heroIsListener, 0);
    EXPECT_EQ(Settings.playIntro, written.playIntro);
}

TEST_F(SettingsTest, CommandLineSwitches)
{
    // Switch names ignore case and accept either '/' or '-' as the prefix.
    Parse({"/window"});
    EXPECT_EQ(WindowedFlag, 1);
    // The flag is cleared first, so the upper-case form must set it again by itself.
    WindowedFlag = 0;
    Parse({"-WINDOW"});
    EXPECT_EQ(WindowedFlag, 1);
    Parse({"-FullScreen"});
    EXPECT_EQ(WindowedFlag, 0);

    // The world file is taken only from the last argument; an earlier file name is not used.
    Parse({"my.wld", "/LOGGING"});
    EXPECT_EQ(WorldFileName, "") << "a file name that is not last is not taken";
    EXPECT_EQ(LoggingSwitch, 1);
    Parse({"/logging", "my.wld"});
    EXPECT_EQ(WorldFileName, "my.wld");

    // Unknown switches and bare prefixes are skipped without stopping the switches around them.
    Parse({"/TNL", "-primaryonly", "/shrinktextures", "/nosound", "/unknown", "/", "-"});
    EXPECT_EQ(NoTnLFlag, 0);
    EXPECT_EQ(PrimaryOnlyFlag, 1);
    EXPECT_EQ(ShrinkTexturesFlag, 1);
    EXPECT_EQ(NoSoundFlag, 1);
    Parse({"/NOTNL"});
    EXPECT_EQ(NoTnLFlag, 1);

    // A name as long as the system allows is taken whole.
    std::string longName(4000, 'w');
    Parse({longName.c_str()});
    EXPECT_EQ(WorldFileName, longName);
}

// A full path starts like a switch: it is the world file when it names a file and no switch has
// its name; every argument that is not used is named with the reason.
TEST_F(SettingsTest, FullPathsAreFilesAndUnusedArgumentsAreNamed)
{
    // The world file is really created, with a space in its name, so the file-existence check can
    // find it.
    const std::string world = (dir / "My World.wld").string();
    std::ofstream(world) << "world";
    const std::string folder = dir.string();
    // The reasons differ by prefix. "/windwo" could be a path, so no such file is reported too,
    // while "-windwo" is reported only as an unknown switch. An existing folder is refused as a
    // world file. With two bare names the last is the world file and the first is named.
    struct Case
    {
        std::vector<const char*> args;
        const char* file;
        std::vector<std::string> named;
    } cases[] = {
        {{"-window", world.c_str()}, world.c_str(), {}},
        {{world.c_str(), "-window"},
         "",
         {"'" + world + "' not understood (only the last argument names a world file)"}},
        {{"/windwo", "-logging"}, "", {"'/windwo' not understood (no switch of that name and no such file)"}},
        {{"-windwo"}, "", {"'-windwo' not understood (no switch of that name)"}},
        {{folder.c_str()},
         "",
         {"'" + folder + "' not understood (no switch of that name, and a folder is no world file)"}},
        {{"first.wld", "second.wld"},
         "second.wld",
         {"'first.wld' not understood (only the last argument names a world file)"}},
    };
    for (const Case& c : cases) {
        WorldFileName.clear();
        std::vector<std::string> expected;
        // Every message ends with the same suffix, so the table lists only the reasons.
        for (const std::string& n : c.named)
            expected.push_back(n + "; it is ignored");
        EXPECT_EQ(Parse(c.args), expected) << c.args[0];
        EXPECT_EQ(WorldFileName, c.file) << c.args[0];
    }
}

TEST_F(SettingsTest, SwitchesOverrideStoredSettings)
{
    // Stored shadow maps on and hero as listener, to check both the derived flags and the later
    // override.
    RegWriteDword(HKEY_CURRENT_USER, SettingsKey, "Shadowmaps", 1);
    RegWriteDword(HKEY_CURRENT_USER, SettingsKey, "HeroIsListener", 1);
    ReadSettings();
    EXPECT_EQ(ShadowDisplayFlag, 1);
    EXPECT_EQ(NoShadowsFlag, 0);

    // The switches apply to this run only: ReadSettings applies them over the stored choices
    // without changing the stored shadowmaps value.
    Parse({"/NOSHADOWS", "/CAMERAISLISTENER"});
    ReadSettings();
    EXPECT_EQ(ShadowDisplayFlag, 0);
    EXPECT_EQ(NoShadowsFlag, 1);
    EXPECT_EQ(Settings.heroIsListener, 0);
    EXPECT_EQ(Settings.shadowmaps, 1) << "the stored choice is kept for the next run";

    WriteSettings();
    EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, SettingsKey, "Shadowmaps", 7), 1u);
    // Default 7 would show if the value had been removed; reading 1 shows the stored choice
    // survived WriteSettings.
    EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, SettingsKey, "HeroIsListener", 7), 1u)
        << "a switch for one run is not stored";

    // The opposite direction: a stored 0 is overridden by /HEROISLISTENER.
    RegWriteDword(HKEY_CURRENT_USER, SettingsKey, "HeroIsListener", 0);
    Parse({"/HEROISLISTENER"});
    ReadSettings();
    EXPECT_EQ(Settings.heroIsListener, 1);
}

TEST_F(SettingsTest, GamePathsAndDemoIni)
{
    // With no machine values stored, every path derived from them is empty.
    InitGamePaths();
    EXPECT_EQ(fs::path(::ProgramFolder), fs::current_path());
    EXPECT_EQ(CdPath, "");
    EXPECT_EQ(InstallSourcePath, "");
    // DemoIniFile is InstallSourcePath followed by "\\VarekDemo.ini". An empty source therefore
    // leaves only the leading backslash.
    EXPECT_EQ(DemoIniFile, "\\VarekDemo.ini");
    EXPECT_EQ(AudioTrack, 3);
    EXPECT_EQ(TempGameFile, ::ProgramFolder + "\\data\\~TempGame.tmp");

    fs::create_directories(dir / "install");
    // The file on disk is lower case while DemoIniFile names VarekDemo.ini, yet AudioTrack 6 is
    // read from it, so the lookup finds it despite the case. It is found under "install" relative
    // to the current folder.
    std::ofstream(dir / "install" / "varekdemo.ini") << "[DemoSettings]\r\nAudioTrack=6\r\n";
    ASSERT_TRUE(
        platform::RegSetValue(HKEY_LOCAL_MACHINE, MachineKey, "InstallSourcePath",
                              platform::RegValue{platform::REG_SZ, {'i', 'n', 's', 't', 'a', 'l', 'l'}}));
    // A 600-byte CdPath checks that a long machine value is not cut short.
    std::string cd(600, 'c');
    ASSERT_TRUE(platform::RegSetValue(HKEY_LOCAL_MACHINE, MachineKey, "CdPath",
                                      platform::RegValue{platform::REG_SZ, {cd.begin(), cd.end()}}));
    InitGamePaths();
    EXPECT_EQ(InstallSourcePath, "install");
    EXPECT_EQ(DemoIniFile, "install\\VarekDemo.ini");
    EXPECT_EQ(AudioTrack, 6);
    EXPECT_EQ(CdPath, cd) << "a long value is read whole";

    // Eight bytes hold "install" (7) plus its terminator, and the size still reads 8 after a
    // successful read.
    char buf[8];
    uint32_t size = sizeof buf;
    EXPECT_FALSE(RegReadMachineValue(MachineKey, "Missing", buf, &size));
    size = 8;
    EXPECT_TRUE(RegReadMachineValue(MachineKey, "InstallSourcePath", buf, &size));
    EXPECT_STREQ(buf, "install");
    EXPECT_EQ(size, 8u);

    // Values that are not text fill the buffers without an end: they are not folders.
    const std::vector<uint8_t> full(512, 'A');
    ASSERT_TRUE(platform::RegSetValue(HKEY_LOCAL_MACHINE, MachineKey, "CdPath",
                                      platform::RegValue{platform::REG_BINARY, full}));
    ASSERT_TRUE(platform::RegSetValue(HKEY_LOCAL_MACHINE, MachineKey, "InstallSourcePath",
                                      platform::RegValue{platform::REG_DWORD, {'i', 'n', 's', 't'}}));
    InitGamePaths();
    EXPECT_EQ(CdPath, "");
    EXPECT_EQ(InstallSourcePath, "");
    EXPECT_EQ(DemoIniFile, "\\VarekDemo.ini");
}

TEST_F(SettingsTest, MessageBoxesAnswerWithoutAPerson)
{
    // When the variable is set, each box answers on its own: Confirm and YesNo give false,
    // YesNoCancel gives IDNO, and information, warning and error boxes give IDOK.
    setenv("VAREK_NONINTERACTIVE", "1", 1);
    EXPECT_FALSE(MessageBoxConfirm("Proceed?"));
    EXPECT_FALSE(MessageBoxYesNo("Really?"));
    EXPECT_EQ(MessageBoxYesNoCancel("Save?"), platform::IDNO);
    EXPECT_EQ(MessageBoxInfo("Info"), platform::IDOK);
    EXPECT_EQ(MessageBoxWarning("Warning"), platform::IDOK);
    EXPECT_EQ(MessageBoxError("Error"), platform::IDOK);
    // Queued answers are used in order: IDOK turns the next Confirm true and IDYES turns the next
    // YesNo true.
    platform::QueueMessageBoxAnswer(platform::IDOK);
    platform::QueueMessageBoxAnswer(platform::IDYES);
    EXPECT_TRUE(MessageBoxConfirm("Proceed?"));
    EXPECT_TRUE(MessageBoxYesNo("Really?"));
}

} // namespace
