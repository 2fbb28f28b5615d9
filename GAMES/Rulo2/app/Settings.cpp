#include "GAMES/Rulo2/app/Settings.h"

#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/SaveGame.h"
#include "GAMES/Rulo2/interface/CTextTree.h"
#include "LIBS/System/ConstInit.h"
#include "LIBS/System/LogPrintf.h"
#include "platform/crt/Crt.h"
#include "platform/files/Files.h"
#include "platform/files/WinPath.h"
#include "platform/win/IniFile.h"
#include "platform/win/MessageBox.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>
#include <tuple>

const char* const SettingsKey = "Software\\TuvSoftware\\TheVarek! Demo\\Settings";
const char* const MachineKey = "Software\\TuvSoftware\\TheVarek! Demo";
const char* const VersionText = "V2.0d - Demo";

VAREK_CONSTINIT GameSettings Settings;

int16_t CurrentFogColor[3] = {88, 88, 80};
uint8_t SceneFogSet = 0;
float SceneFogStart = 0.0f, SceneFogEnd = 0.0f;

float FogStartInUse()
{
    return SceneFogSet ? SceneFogStart : Settings.fogStart;
}

float FogEndInUse()
{
    return SceneFogSet ? SceneFogEnd : Settings.fogEnd;
}
uint8_t ShadowDisplayFlag = 1;
uint8_t NoShadowsFlag = 0;
int32_t Language = 1;
VAREK_CONSTINIT std::string GameVersionText;
uint8_t CullingFlag = 0;
uint8_t LightingFlag = 1;
uint8_t TexturesFlag = 1;
uint8_t LightFlaresFlag = 0;
uint8_t EditorFogFlag = 0;
uint8_t UseVertexBuffersFlag = 1;
uint8_t FarViewFlag = 0;
uint8_t HeroPointableFlag = 0;
uint8_t AnimationStopFlag = 0;
uint8_t StatisticsFlag = 0;
uint8_t SunLightFlag = 1;

uint8_t WindowedFlag = 0;
uint8_t PrimaryOnlyFlag = 0;
uint8_t NoTnLFlag = 1;
uint8_t ShrinkTexturesFlag = 0;
uint8_t NoSoundFlag = 0;
uint8_t NoShadowsSwitch = 0;
uint8_t ListenerSwitch = ListenerFromSettings;
VAREK_CONSTINIT std::string WorldFileName;

VAREK_CONSTINIT std::string ProgramFolder;
std::string CdPath;
std::string InstallSourcePath;
VAREK_CONSTINIT std::string DemoIniFile;
int32_t AudioTrack = 3;
VAREK_CONSTINIT std::string TempGameFile;

// ---------------------------------------------------------------------------
// Command line

void CGameCommandLineInfo::ParseParam(const char* param, bool flag, bool last)
{
    understood = param != nullptr;
    if (!param)
        return;
    if (!flag) {
        understood = last;
        if (last)
            WorldFileName = FromStartFolder(param);
        return;
    }
    auto is = [param](const char* word) { return platform::EqualsNoCase(param, word); };
    if (is("FULLSCREEN"))
        WindowedFlag = 0;
    else if (is("WINDOW"))
        WindowedFlag = 1;
    else if (is("PRIMARYONLY"))
        PrimaryOnlyFlag = 1;
    else if (is("NOTNL"))
        NoTnLFlag = 1;
    else if (is("TNL"))
        NoTnLFlag = 0;
    else if (is("NOSHADOWS"))
        NoShadowsSwitch = 1;
    else if (is("SHRINKTEXTURES"))
        ShrinkTexturesFlag = 1;
    else if (is("LOGGING"))
        LoggingSwitch = 1;
    else if (is("NOSOUND"))
        NoSoundFlag = 1;
    else if (is("HEROISLISTENER"))
        ListenerSwitch = ListenerHero;
    else if (is("CAMERAISLISTENER"))
        ListenerSwitch = ListenerCamera;
    else
        understood = false;
}

void ParseCommandLine(CGameCommandLineInfo& info, int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i) {
        const char* p = argv[i];
        if (!p)
            continue;
        bool flag = p[0] == '/' || p[0] == '-';
        const bool last = i == argc - 1;
        info.ParseParam(flag ? p + 1 : p, flag, last);
        // A full path starts like a switch: when no switch has its name and it names a file,
        // it is the file.
        std::error_code ec;
        const bool file = p[0] == '/' && std::filesystem::is_regular_file(p, ec);
        if (flag && !info.understood && file)
            info.ParseParam(p, false, last);
        if (info.understood)
            continue;
        std::string why;
        if (!flag || file)
            why = "only the last argument names a world file";
        else if (p[0] == '/' && std::filesystem::is_directory(p, ec))
            why = "no switch of that name, and a folder is no world file";
        else if (p[0] == '/')
            why = "no switch of that name and no such file";
        else
            why = "no switch of that name";
        info.notUnderstood.push_back("'" + std::string(p) + "' not understood (" + why + "); it is ignored");
    }
}

// ---------------------------------------------------------------------------
// Registry helpers

uint32_t RegReadDword(HKEY root, const char* subKey, const char* name, uint32_t defaultValue)
{
    platform::RegValue v;
    if (!subKey || !name || !platform::RegQueryValue(root, subKey, name, v) || v.data.size() != 4)
        return defaultValue;
    return uint32_t(v.data[0]) | uint32_t(v.data[1]) << 8 | uint32_t(v.data[2]) << 16 |
           uint32_t(v.data[3]) << 24;
}

std::string RegReadString(HKEY root, const char* subKey, const char* name, const char* defaultText)
{
    std::string text = defaultText ? defaultText : "";
    platform::RegValue v;
    if (!subKey || !name || !platform::RegQueryValue(root, subKey, name, v) || v.data.size() > 2000)
        return text;
    text.assign(v.data.begin(), v.data.end());
    // A value stored with its terminator reads as the same text.
    size_t zero = text.find('\0');
    if (zero != std::string::npos)
        text.resize(zero);
    return text;
}

bool RegWriteString(HKEY root, const char* subKey, const char* name, const char* text)
{
    if (!subKey || !name)
        return false;
    platform::RegValue v;
    v.type = platform::REG_SZ;
    if (text)
        v.data.assign(text, text + std::strlen(text));
    return platform::RegSetValue(root, subKey, name, v);
}

bool RegWriteDword(HKEY root, const char* subKey, const char* name, uint32_t value)
{
    if (!subKey || !name)
        return false;
    platform::RegValue v;
    v.type = platform::REG_DWORD;
    v.data = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    return platform::RegSetValue(root, subKey, name, v);
}

bool RegReadMachineValue(const char* subKey, const char* name, char* buffer, uint32_t* size)
{
    if (!subKey || !name || !buffer || !size || *size == 0)
        return false;
    platform::RegValue v;
    if (!platform::RegQueryValue(HKEY_LOCAL_MACHINE, subKey, name, v))
        return false;
    bool text = v.type == platform::REG_SZ;
    // Texts need room for their terminator so that the buffer can be used as a path.
    if (v.data.size() + (text ? 1 : 0) > *size)
        return false;
    if (!v.data.empty())
        std::memcpy(buffer, v.data.data(), v.data.size());
    uint32_t count = uint32_t(v.data.size());
    if (text)
        buffer[count++] = '\0';
    *size = count;
    return true;
}

// ---------------------------------------------------------------------------
// Settings

namespace {

// The listener choice as stored, written back when a switch chose the listener for
// this run only.
uint8_t storedHeroIsListener = 1;

// The editor's own names for the window's place and size (the game's are "MainWnd-X" to "-H").
const char* const EditorWindowKeys[4] = {"EditorWnd-X", "EditorWnd-Y", "EditorWnd-W", "EditorWnd-H"};

bool HasSetting(const char* name)
{
    platform::RegValue v;
    return platform::RegQueryValue(HKEY_CURRENT_USER, SettingsKey, name, v);
}

int32_t ReadInt(const char* name, int32_t def)
{
    return int32_t(RegReadDword(HKEY_CURRENT_USER, SettingsKey, name, uint32_t(def)));
}

// Stored DWORDs count as on when, taken as signed, they are greater than 0.
uint8_t ReadFlag(const char* name, int32_t def)
{
    return ReadInt(name, def) > 0 ? 1 : 0;
}

// A distance is stored as a text; one that is no number (or a word of another type in its place)
// reads as NaN, which the range check refuses with a word.
float ReadFloat(const char* name, float def)
{
    platform::RegValue v;
    if (!platform::RegQueryValue(HKEY_CURRENT_USER, SettingsKey, name, v))
        return def;
    std::string text(v.data.begin(), v.data.end());
    text.resize(std::min(text.size(), text.find('\0')));
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    while (end && std::isspace(static_cast<unsigned char>(*end)))
        ++end;
    if (v.type != platform::REG_SZ || text.empty() || end == text.c_str() || *end)
        return std::numeric_limits<float>::quiet_NaN();
    return value;
}

const char* walkNames[3] = {"WalkFogColorRed", "WalkFogColorGreen", "WalkFogColorBlue"};
const char* planNames[3] = {"PlanFogColorRed", "PlanFogColorGreen", "PlanFogColorBlue"};
const char* playNames[3] = {"PlayFogColorRed", "PlayFogColorGreen", "PlayFogColorBlue"};

void WriteInt(const char* name, int32_t value)
{
    RegWriteDword(HKEY_CURRENT_USER, SettingsKey, name, uint32_t(value));
}

void WriteFloat(const char* name, float value)
{
    char text[64];
    crt::snprintf(text, sizeof text, "%f", double(value));
    RegWriteString(HKEY_CURRENT_USER, SettingsKey, name, text);
}

void AppendLog(const char* line)
{
    LogPrintf("%s", line);
}

int ShowBox(const char* text, uint32_t type)
{
    platform::SetMessageBoxLog(&AppendLog);
    platform::Application* app = platform::GetApp();
    platform::HWND owner = app ? app->mainWindow : nullptr;
    return platform::MessageBox(owner, text ? text : "", GetDisplayText("RULO2"), type);
}

} // namespace

void ReadWindowPlacementSettings()
{
    GameSettings defaults;
    if (!GameModeFlag) {
        defaults.mainWndW = EditorDefaultWindowW;
        defaults.mainWndH = EditorDefaultWindowH;
    }
    struct Entry
    {
        const char* name;
        const char* editorName;
        int32_t GameSettings::*field;
        int32_t low, high;
    };
    // A size or position no window can have (a damaged or hand-edited file) would end every
    // start or give a picture of one line; the default replaces it, so the next write-back
    // mends the file.
    const Entry entries[] = {
        {"MainWnd-X", EditorWindowKeys[0], &GameSettings::mainWndX, -MaxWindowPosition, MaxWindowPosition},
        {"MainWnd-Y", EditorWindowKeys[1], &GameSettings::mainWndY, -MaxWindowPosition, MaxWindowPosition},
        {"MainWnd-W", EditorWindowKeys[2], &GameSettings::mainWndW, MinWindowSize, MaxWindowSize},
        {"MainWnd-H", EditorWindowKeys[3], &GameSettings::mainWndH, MinWindowSize, MaxWindowSize},
    };
    std::string rejected;
    for (const Entry& e : entries) {
        // The editor keeps its window under names of its own, so that the game does not open at
        // the editor's size; settings stored before it had them still give its window.
        const char* name = !GameModeFlag && HasSetting(e.editorName) ? e.editorName : e.name;
        const int32_t v = ReadInt(name, defaults.*e.field);
        if (v >= e.low && v <= e.high) {
            Settings.*e.field = v;
            continue;
        }
        Settings.*e.field = defaults.*e.field;
        char part[64];
        crt::snprintf(part, sizeof part, "%s%s %d", rejected.empty() ? "" : ", ", name, v);
        rejected += part;
    }
    if (!rejected.empty())
        LogPrintf("Stored window placement out of range (%s); using the defaults", rejected.c_str());
}

void ReadSettings()
{
    const GameSettings d;
    GameSettings& s = Settings;
    s.modelPath = RegReadString(HKEY_CURRENT_USER, SettingsKey, "ModelPath", "");
    s.texturePath = RegReadString(HKEY_CURRENT_USER, SettingsKey, "TexturePath", "");
    s.worldPath = RegReadString(HKEY_CURRENT_USER, SettingsKey, "WorldPath", "");
    s.fixedCamera = ReadFlag("FixedCamera", d.fixedCamera);
    s.shadowmaps = ReadFlag("Shadowmaps", d.shadowmaps);
    // A value out of its range (a damaged or hand-edited file: a fog end of -inf or 1e38 blanks
    // the view) is replaced by its default, so that the write-back at exit mends the file.
    std::string rejected;
    auto reject = [&](const char* name, double value) {
        char part[96];
        crt::snprintf(part, sizeof part, "%s%s %g", rejected.empty() ? "" : ", ", name, value);
        rejected += part;
    };
    auto floatIn = [&](const char* name, float def, float low, float high) {
        const float v = ReadFloat(name, def);
        if (std::isfinite(v) && v >= low && v <= high)
            return v;
        reject(name, double(v));
        return def;
    };
    auto intIn = [&](const char* name, int32_t def, int32_t low, int32_t high) {
        const int32_t v = ReadInt(name, def);
        if (v >= low && v <= high)
            return v;
        reject(name, double(v));
        return def;
    };
    s.fogStart = floatIn("FogStart", d.fogStart, 0.0f, MaxFogDistance);
    s.fogEnd = floatIn("FogEnd", d.fogEnd, MinFogEnd, MaxFogDistance);
    if (s.fogStart > s.fogEnd) {
        reject("FogStart", double(s.fogStart));
        s.fogStart = std::min(d.fogStart, s.fogEnd / 2.0f);
    }
    s.fov = floatIn("FOV", d.fov, 0.01f, 3.14f);
    s.sfxVolume = intIn("SFXVolume", d.sfxVolume, 0, 100);
    s.musicVolume = intIn("MusicVolume", d.musicVolume, 0, 100);
    s.speechVolume = intIn("SpeechVolume", d.speechVolume, 0, 100);
    // A colour's channel is a byte: 70000 was cut to 4464 and 300 kept, the fog drawn in another.
    for (const auto& [names, color, defaults] : {std::tuple{walkNames, s.walkFogColor, d.walkFogColor},
                                                 std::tuple{planNames, s.planFogColor, d.planFogColor},
                                                 std::tuple{playNames, s.playFogColor, d.playFogColor}})
        for (int i = 0; i < 3; ++i)
            color[i] = int16_t(intIn(names[i], defaults[i], 0, MaxFogColorChannel));
    s.toolTipDelay = intIn("ToolTipDelay", d.toolTipDelay, 0, MaxToolTipDelay);
    // Switches no page shows, 0 off and 1 on: another word (a hand-edited file) was taken as it
    // stood, on or off by its own rule, and written back so.
    s.cameraIntersection = uint32_t(intIn("CameraIntersection", int32_t(d.cameraIntersection), 0, 1));
    s.dynamicCharacters = uint32_t(intIn("DynamicCharacters", int32_t(d.dynamicCharacters), 0, 1));
    s.dynamicLights = uint32_t(intIn("DynamicLights", int32_t(d.dynamicLights), 0, 1));
    if (!rejected.empty())
        LogPrintf("Stored settings out of range (%s); using the defaults", rejected.c_str());
    s.invertMouse = ReadFlag("InvertMouse", d.invertMouse);
    s.heroIsListener = ReadFlag("HeroIsListener", d.heroIsListener);
    storedHeroIsListener = s.heroIsListener;
    s.playIntro = ReadFlag("PlayIntro", d.playIntro);
    s.mipMap = ReadFlag("MipMap", d.mipMap);
    s.highResTextures = ReadFlag("HighResTextures", d.highResTextures);

    for (int i = 0; i < 3; ++i)
        CurrentFogColor[i] = s.walkFogColor[i];
    GameVersionText = VersionText;
    ShadowDisplayFlag = s.shadowmaps;
    NoShadowsFlag = s.shadowmaps ? 0 : 1;
    Language = 1;
    ShowKeysFlag = 0;
    // Off unless the settings ask for it, so that no key pressed by chance covers the view.
    StatisticsFlag = ReadFlag("Statistics", 0);

    // Switches that override the stored values for this run only: what is written
    // back at exit is the stored choice.
    if (NoShadowsSwitch) {
        ShadowDisplayFlag = 0;
        NoShadowsFlag = 1;
    }
    if (ListenerSwitch == ListenerHero)
        s.heroIsListener = 1;
    else if (ListenerSwitch == ListenerCamera)
        s.heroIsListener = 0;
}

namespace {

// The editor's remembered folders that lie outside this installation, as read: written back
// unless this run chose another.
std::string ForeignModelPath, ForeignTexturePath, ForeignWorldPath;

// The settings are the person's, shared by every installation: a folder another installation's
// editor remembered is no place where a name typed here should read or write. The file dialogs
// start in this installation instead (or beside the world now loaded); the folder stays stored.
void SetAsideForeignFolders()
{
    const std::filesystem::path installation = ProgramFolder;
    for (auto [remembered, aside, name] :
         {std::tuple{&Settings.modelPath, &ForeignModelPath, "ModelPath"},
          std::tuple{&Settings.texturePath, &ForeignTexturePath, "TexturePath"},
          std::tuple{&Settings.worldPath, &ForeignWorldPath, "WorldPath"}}) {
        aside->clear();
        if (remembered->empty() || installation.empty() ||
            platform::InsideFolders(std::filesystem::path(*remembered), {installation}))
            continue;
        LogPrintf("The remembered %s '%s' lies outside this installation: the file dialogs start in '%s'",
                  name, remembered->c_str(), ProgramFolder.c_str());
        *aside = std::move(*remembered);
        remembered->clear();
    }
}

} // namespace

void InitGamePaths()
{
    ProgramFolder = platform::GetCurrentDirectory();

    // Both name folders, of any length: a value that is not text is no path (its bytes carry
    // no end); a text ends at its first zero byte.
    auto readFolder = [](const char* name) {
        platform::RegValue v;
        if (!platform::RegQueryValue(HKEY_LOCAL_MACHINE, MachineKey, name, v) || v.type != platform::REG_SZ)
            return std::string();
        std::string text(v.data.size() + 1, '\0');
        uint32_t size = uint32_t(text.size());
        if (!RegReadMachineValue(MachineKey, name, text.data(), &size))
            return std::string();
        return std::string(text.c_str());
    };
    CdPath = readFolder("CdPath");
    InstallSourcePath = readFolder("InstallSourcePath");

    DemoIniFile = InstallSourcePath + "\\" + "VarekDemo.ini";
    // An ini that is there but gives nothing (a folder, unreadable, empty) would leave the music on
    // track 3 without a word; one that is not there is the plain default.
    std::vector<uint8_t> ini;
    std::error_code iniError;
    const bool iniRead = platform::ReadFile(DemoIniFile, ini, &iniError);
    const std::string iniPath = platform::ResolvePath(DemoIniFile).string();
    if (!iniRead && iniError != std::errc::no_such_file_or_directory)
        LogPrintf("VarekDemo.ini: '%s' cannot be read: %s: track 3 plays", iniPath.c_str(),
                  iniError.message().c_str());
    else if (iniRead && ini.empty())
        LogPrintf("VarekDemo.ini: '%s' is empty: track 3 plays", iniPath.c_str());
    AudioTrack = platform::GetPrivateProfileInt("DemoSettings", "AudioTrack", 3, DemoIniFile);
    // The music folder names its tracks "track01" to "track99"; any other number (-1 is the
    // player's "no track") played nothing without a word.
    if (AudioTrack < 1 || AudioTrack > 99) {
        LogPrintf("VarekDemo.ini: AudioTrack %d is no track from 1 to 99: track 3 plays", AudioTrack);
        AudioTrack = 3;
    }

    TempGameFile = ProgramFolder + "\\data\\~TempGame.tmp";
    CreateSaveFolders(ProgramFolder.c_str());
    SetAsideForeignFolders();
}

void WriteSettings()
{
    const GameSettings& s = Settings;
    WriteInt(GameModeFlag ? "MainWnd-X" : EditorWindowKeys[0], s.mainWndX);
    WriteInt(GameModeFlag ? "MainWnd-Y" : EditorWindowKeys[1], s.mainWndY);
    WriteInt(GameModeFlag ? "MainWnd-W" : EditorWindowKeys[2], s.mainWndW);
    WriteInt(GameModeFlag ? "MainWnd-H" : EditorWindowKeys[3], s.mainWndH);
    // A folder set aside at start is kept for the installation that chose it.
    RegWriteString(HKEY_CURRENT_USER, SettingsKey, "ModelPath",
                   (s.modelPath.empty() ? ForeignModelPath : s.modelPath).c_str());
    RegWriteString(HKEY_CURRENT_USER, SettingsKey, "TexturePath",
                   (s.texturePath.empty() ? ForeignTexturePath : s.texturePath).c_str());
    RegWriteString(HKEY_CURRENT_USER, SettingsKey, "WorldPath",
                   (s.worldPath.empty() ? ForeignWorldPath : s.worldPath).c_str());
    WriteInt("FixedCamera", s.fixedCamera ? 1 : 0);
    WriteInt("Shadowmaps", s.shadowmaps ? 1 : 0);
    WriteInt("MipMap", s.mipMap ? 1 : 0);
    WriteInt("HighResTextures", s.highResTextures ? 1 : 0);
    WriteFloat("FogStart", s.fogStart);
    WriteFloat("FogEnd", s.fogEnd);
    WriteFloat("FOV", s.fov);
    WriteInt("SFXVolume", s.sfxVolume);
    WriteInt("MusicVolume", s.musicVolume);
    WriteInt("SpeechVolume", s.speechVolume);
    for (int i = 0; i < 3; ++i)
        WriteInt(walkNames[i], s.walkFogColor[i]);
    for (int i = 0; i < 3; ++i)
        WriteInt(planNames[i], s.planFogColor[i]);
    for (int i = 0; i < 3; ++i)
        WriteInt(playNames[i], s.playFogColor[i]);
    WriteInt("ToolTipDelay", s.toolTipDelay);
    WriteInt("CameraIntersection", int32_t(s.cameraIntersection));
    WriteInt("DynamicCharacters", int32_t(s.dynamicCharacters));
    WriteInt("DynamicLights", int32_t(s.dynamicLights));
    WriteInt("InvertMouse", s.invertMouse ? 1 : 0);
    WriteInt("Statistics", StatisticsFlag ? 1 : 0);
    uint8_t listener = ListenerSwitch == ListenerFromSettings ? s.heroIsListener : storedHeroIsListener;
    WriteInt("HeroIsListener", listener ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Message boxes

bool MessageBoxConfirm(const char* text)
{
    return ShowBox(text, platform::MB_OKCANCEL | platform::MB_ICONQUESTION) == platform::IDOK;
}

bool MessageBoxYesNo(const char* text)
{
    return ShowBox(text, platform::MB_YESNO | platform::MB_ICONQUESTION) == platform::IDYES;
}

int MessageBoxYesNoCancel(const char* text)
{
    return ShowBox(text, platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION);
}

int MessageBoxInfo(const char* text)
{
    return ShowBox(text, platform::MB_OK | platform::MB_ICONINFORMATION);
}

int MessageBoxWarning(const char* text)
{
    return ShowBox(text, platform::MB_OK | platform::MB_ICONEXCLAMATION);
}

int MessageBoxError(const char* text)
{
    return ShowBox(text, platform::MB_OK | platform::MB_ICONHAND);
}

int MessageBoxFileFailure(const std::string& what, const std::string& file, const std::string& reason)
{
    LogPrintf("%s %s: %s", what.c_str(), file.c_str(), reason.c_str());
    return MessageBoxError((what + "\n\n" + file + ": " + reason).c_str());
}

std::string FileReadRefusal(const std::string& path, const std::string& otherwise)
{
    std::error_code why;
    if (!platform::IsRegularFile(path, &why))
        return why.message();
    if (!platform::InsideFileRoots(platform::ResolvePath(path)))
        return "it leads outside the installation folder";
    if (platform::Access(path, 4) != 0)
        return std::strerror(errno);
    return otherwise;
}
