#include "GAMES/Rulo2/Rulo2.h"

#include "GAMES/Rulo2/app/EditorMenus.h"
#include "GAMES/Rulo2/app/ShellGlobals.h"
#include "GAMES/Rulo2/editor/EditorTree.h"
#include "GAMES/Rulo2/editor/ToolWindows.h"
#include "platform/d3d/D3DOverlay.h"

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/DirectXError.h"
#include "GAMES/Rulo2/Enumerate.h"
#include "GAMES/Rulo2/TexturePage.h"
#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/CCdAudio.h"
#include "GAMES/Rulo2/app/CGameSoundManager.h"
#include "GAMES/Rulo2/app/CMainWindow.h"
#include "GAMES/Rulo2/app/CMoviePlayer.h"
#include "GAMES/Rulo2/app/CameraViews.h"
#include "GAMES/Rulo2/app/GameClock.h"
#include "GAMES/Rulo2/app/GameFlow.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/app/GameStep.h"
#include "GAMES/Rulo2/app/ScriptedRun.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/editor/EditorGlobals.h"
#include "GAMES/Rulo2/interface/CTextTree.h"
#include "GAMES/Rulo2/interface/CTutorial.h"
#include "GAMES/Rulo2/interface/DialogTexts.h"
#include "GAMES/Rulo2/navigation/GroundMap.h"
#include "GAMES/Rulo2/navigation/Navigation.h"
#include "GAMES/Rulo2/render/CGameCamera.h"
#include "GAMES/Rulo2/render/GameResources.h"
#include "GAMES/Rulo2/render/LoadingPictures.h"
#include "GAMES/Rulo2/render/RenderStates.h"
#include "GAMES/Rulo2/render/Screenshot.h"
#include "GAMES/Rulo2/render/StartupImages.h"
#include "GAMES/Rulo2/render/UiSurfaces.h"
#include "GAMES/Rulo2/world/ModelImport.h"
#include "GAMES/Rulo2/world/ObjectInstances.h"
#include "GAMES/Rulo2/world/WorldFile.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "LIBS/System/LogPrintf.h"
#include "LIBS/System/sMemory.h"
#include "platform/crt/LargePages.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/Files.h"
#include "platform/files/WinPath.h"
#include "platform/input/Mouse.h"
#include "platform/sound/Sound.h"
#include "platform/win/Com.h"
#include "platform/win/Registry.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

SAppHooks AppHooks;
uint8_t StartupInitFlag = 0;

namespace {

// The heap the start fills (window system, GL driver, sound context, pictures, models,
// the world), made at once in large pages: on a virtual machine each 4 KB page's first
// touch costs tens of microseconds, a quarter of the start's processor time.
constexpr size_t kStartHeapRoom = size_t(64) << 20;

// Two frames of a black screen while the rest of start-up runs.
void DrawLoadingFrames()
{
    for (int frame = 0; frame < 2; ++frame) {
        // Clearing needs no drawing pipeline of the GL driver yet.
        if (DX.device && DX.device->BeginScene() == D3D_OK) {
            DX.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
            DX.device->EndScene();
        }
        PresentLoadingFrame();
    }
}

void ReleaseMouseDevice()
{
    if (!MouseInputDevice)
        return;
    MouseInputDevice->Unacquire();
    MouseInputDevice->Release();
    delete MouseInputDevice;
    MouseInputDevice = nullptr;
}

// While a movie plays in a window, the settings keep the window's placement.
void KeepMovieWindowPlacement()
{
    platform::RECT r;
    if (!MainWindow->IsZoomed() && !MainWindow->IsIconic() && MainWindow->GetWindowRect(r)) {
        Settings.mainWndX = r.left;
        Settings.mainWndY = r.top;
    }
    if (MainWindow->GetClientRect(r)) {
        Settings.mainWndW = r.right - r.left;
        Settings.mainWndH = r.bottom - r.top;
    }
}

} // namespace

void RunGameFrame()
{
    GameFrame();
}

CGameApp::CGameApp(int argc, const char* const* argv) : argc_(argc), argv_(argv)
{
    // A bad value is refused by the start-up, which can say so.
    std::string ignored;
    ReadExitAfterFrames(exitAfterFrames, ignored);
}

bool CGameApp::InitDirectInput()
{
    auto fail = [](platform::HRESULT hr, int line) {
        ReportDXError("GAMES/Rulo2/Rulo2", line, hr);
        ReleaseMouseDevice();
        return false;
    };
    ReleaseMouseDevice();
    MouseInputDevice = new platform::MouseDevice();
    platform::HRESULT hr = MouseInputDevice->Create();
    if (hr != platform::DI_OK)
        return fail(hr, __LINE__);
    hr = MouseInputDevice->SetCooperativeLevel(mainWindow,
                                               platform::DISCL_NONEXCLUSIVE | platform::DISCL_FOREGROUND);
    if (hr != platform::DI_OK)
        return fail(hr, __LINE__);
    hr = MouseInputDevice->Acquire();
    // A window without the focus cannot take the mouse yet; the frame acquires it later.
    if (hr != platform::DI_OK && hr != platform::DIERR_NOTACQUIRED)
        return fail(hr, __LINE__);
    return true;
}

bool CGameApp::InitInstance()
{
    startFailed = !StartUp();
    return !startFailed;
}

bool CGameApp::StartUp()
{
    crt::PrepareStartHeap(kStartHeapRoom);
    CGameCommandLineInfo info;
    ParseCommandLine(info, argc_, argv_);
    InitAppLog();

    LogPrintf("Starting 'Der Rulo!2'...");
    // The game plays the installation's world whatever the command line names: a designer's
    // level given to it would otherwise be passed over without a word.
    if (GameModeFlag && !WorldFileName.empty()) {
        std::error_code ec;
        const std::filesystem::path named = platform::ResolvePath(WorldFileName);
        const std::filesystem::path own = platform::ResolvePath("Varek.wld");
        const bool same = std::filesystem::equivalent(named, own, ec) ||
                          (ec && std::filesystem::absolute(named, ec).lexically_normal() ==
                                     std::filesystem::absolute(own, ec).lexically_normal());
        if (!same)
            info.notUnderstood.push_back("'" + WorldFileName +
                                         "' not used (the game plays Varek.wld; the editor VarekEdit opens "
                                         "and plays other worlds); it is ignored");
    }
    for (const std::string& unused : info.notUnderstood) {
        LogPrintf("Command line: %s", unused.c_str());
        std::fprintf(stderr, "Command line: %s\n", unused.c_str());
    }
    BeginWaitCursor();
    struct WaitCursorEnd
    {
        CGameApp* app;
        ~WaitCursorEnd() { app->EndWaitCursor(); }
    } waitEnd{this};

    LogPrintf("Enabling ActiveX Containers...");

    LogPrintf("Initializing memory...");
    sMemory::init();
    CreateWorldRoots();
    StartNavigation();

    LogPrintf("Initializing registry...");
    // The settings go to their file once, whole, at the exit: a kill on the way leaves the
    // file of the last run as it was.
    platform::RegDeferWrites(true);
    // Writers of the settings that were killed left their temporary files behind.
    if (const int stray =
            platform::RemoveStrayTemporaryFiles(platform::RegistryFile(platform::HKEY_CURRENT_USER)))
        LogPrintf("Removed %d temporary settings file(s) left by a save that did not finish", stray);
    ReadWindowPlacementSettings();

    LogPrintf("Retrieving device-caps...");

    LogPrintf("Reading profile-settings...");
    ReadSettings();
    ApplyCameraSettings();
    ShowKeysFlag = 0;

    LogPrintf("Initializing game-paths...");
    InitGamePaths();
    // "c:\" in the game's paths is the folder the program started in.
    platform::SetProgramFolder(ProgramFolder);
    // Paths named in the game's files lead only into the installation (with its saves), the
    // settings and the folders it was installed from, in the editor as in the game. The files a
    // person names (a world on the command line, in a dialog, dropped) may lie anywhere.
    {
        std::vector<std::filesystem::path> roots{
            ProgramFolder,
            std::filesystem::path(platform::RegistryFile(platform::HKEY_CURRENT_USER)).parent_path()};
        for (const std::string* extra : {&CdPath, &InstallSourcePath})
            if (!extra->empty())
                roots.push_back(platform::ResolvePath(*extra));
        platform::SetFileRoots(std::move(roots));
    }

    LogPrintf("Initializing dib and dc for CGround...");
    CGround::CreateScratchBitmap();

    LogPrintf("Loading Text...");
    LoadDialogTexts();

    if (GetDXVersion() < 0x700) {
        MessageBoxWarning(GetDisplayText("ERROR_WRONGDXVERSION"));
        return false;
    }

    // A run driven from outside learns of a bad switch or script line before any window opens.
    std::string runError;
    if (!ReadScriptedRun(runError) || !ReadExitAfterFrames(exitAfterFrames, runError)) {
        LogPrintf("%s", runError.c_str());
        std::fprintf(stderr, "%s\n", runError.c_str());
        return false;
    }
    UseScriptedLoadingScreen();

    // The pictures the device set-up needs are decoded while the window is made.
    StartStartupImages();
    struct StartupImagesEnd
    {
        ~StartupImagesEnd() { EndStartupImages(); }
    } imagesEnd;

    MainWindow = new CMainWindow();
    if (!MainWindow->CreateMainWindow()) {
        LogPrintf("Creating the main window failed");
        delete MainWindow;
        MainWindow = nullptr;
        return false;
    }
    // The sound device takes a while to open: it opens while the device is set up
    // (not beside the window, whose GL driver the loader is busy with).
    platform::SetSoundSources(kSoundSources);
    if (!NoSoundFlag)
        platform::PrepareSoundDevice();
    mainWindow = MainWindow;
    DX.mainWindow = MainWindow;
    GameMenu = LoadMenuResource(197).release();
    EditorMenu = LoadMenuResource(1202).release();

    platform::CoInitialize(nullptr);
    EnumerateDrivers();
    bool ok = InitDirectX();
    ok = ok && InitDirectInput();
    ok = ok && LoadGameResources();
    EndStartupImages();
    if (!ok) {
        if (MainWindow->IsWindow())
            MainWindow->DestroyWindow();
        mainWindow = nullptr;
        return false;
    }

    // Pictures loaded only when their screen comes are looked for now, so that the box names them
    // too: the loading screen would lose its pictures, the editor's trees their images.
    if (GameModeFlag)
        CheckLoadingPictures();
    else
        EditorTreeImages();
    // An incomplete installation is named at start: without it, buttons, bars and letters would
    // just be missing from the screens.
    if (const std::vector<std::string>& problems = ResourceProblems(); !problems.empty()) {
        std::string text = "The installation is incomplete: parts of the screens will be missing.\n";
        size_t shown = 0;
        for (const std::string& line : problems) {
            LogPrintf("Incomplete installation: %s", line.c_str());
            if (++shown <= 8)
                text += "\n" + line;
        }
        if (problems.size() > 8)
            text += "\n... and " + std::to_string(problems.size() - 8) + " more";
        MessageBoxWarning(text.c_str());
    }

    // The tool windows and menus are drawn over the device's pictures.
    if (!GameModeFlag && !(AppHooks.attachUi && AppHooks.attachUi(MainWindow)))
        LogPrintf("The editor's windows cannot be drawn over the 3-D view");
    // A scripted editor run's pictures show what the designer sees: the tool windows and
    // the menu over the view.
    if (!GameModeFlag && ScriptedRunActive())
        D3DKeepWindowPictures(ScriptedRunPictureDue);

    DrawLoadingFrames();

    if (std::string why; DX.directDraw && !MoviePlayer.probe(DX.directDraw, &why))
        MessageBoxWarning(
            (GetDisplayText("ERROR_CANTPLAYBACKMOVIE") + (why.empty() ? "" : "\n\n" + why)).c_str());
    CdMusic.Open(InstallSourcePath.c_str());
    if (!NoSoundFlag) {
        CreateSoundManager();
        SetSoundVolumes(Settings.sfxVolume, Settings.speechVolume, Settings.musicVolume);
        // A sound list that cannot be read or names no sound leaves the game silent: an
        // incomplete installation, named where the person looks.
        const bool listRead = LoadSoundDefinitions();
        if (!listRead || SoundNames.empty()) {
            const std::string list = std::string(ProgramFolder) + "\\data\\sounds.txt";
            std::error_code why;
            const std::string reason = listRead                               ? "it names no sound"
                                       : !platform::IsRegularFile(list, &why) ? why.message()
                                                                              : "it cannot be read";
            MessageBoxWarning(("The installation is incomplete: the game plays no sounds.\n\n" +
                               platform::ResolvePath(list).string() + ": " + reason)
                                  .c_str());
        }
        CdMusic.SetVolume(Settings.musicVolume & 0xFF);
    }

    if (!GameModeFlag)
        CreateToolWindows(MainWindow);

    NewWorld();
    if (GameModeFlag)
        WorldFileName = "Varek.wld";
    if (!WorldFileName.empty()) {
        // A save of the world cut off on its way is completed from what it left.
        const std::filesystem::path world = platform::ResolvePath(WorldFileName);
        std::filesystem::path backup = world;
        backup.replace_extension(".bak");
        const std::string recovered = platform::RecoverInterruptedWrite(world, &backup);
        if (!recovered.empty())
            LogPrintf("%s", recovered.c_str());
        if (const int stray = platform::RemoveStrayTemporaryFiles(world))
            LogPrintf("Removed %d temporary world file(s) left by a save that did not finish", stray);
        std::string loadError;
        if (LoadWorldWhole(WorldFileName.c_str(), LOADWORLD_OPEN, &loadError)) {
            AfterWorldLoaded();
            NoteWorldLoad(WorldFileName, LOADWORLD_OPEN, true, loadError);
            NoteWorldAsSaved();
        } else if (LastLoadHadLosses) {
            // Read up to its end past damaged parts: the editor shows what was read, marked.
            if (GameModeFlag)
                WorldNotLoaded(loadError);
            else
                AfterWorldLoaded();
            NoteWorldLoad(WorldFileName, LOADWORLD_OPEN, false, loadError);
        } else {
            if (GameModeFlag)
                WorldNotLoaded(loadError);
            NoteWorldLoad(WorldFileName, LOADWORLD_OPEN, false, loadError);
            // Not a world: perhaps a model. A file that is neither (empty, or of another kind)
            // would otherwise leave an empty editor without a word.
            std::string why;
            if (!ImportModelFromProject(WorldFileName.c_str(), &why) && !GameModeFlag &&
                !LastLoadCannotOpen && !LastLoadChangedWorld && !LastLoadKeptWorld)
                MessageBoxWarning(("The file could not be opened: it is neither a world nor a model.\n\n" +
                                   loadError + "\nAs a model: " + why)
                                      .c_str());
        }
    }

    if (GameModeFlag) {
        StartupInitFlag = 1;
        if (AppHooks.initGame)
            AppHooks.initGame();
    } else {
        BringWorldViewsToWorld();
        SelectView(VIEW_PERSPECTIVE);
    }
    MainWindow->switchMode();

    if (ScriptedRun.fixedStep)
        FrameClockHooks.timeSource = FixedStepTime;
    // The intro plays before the first game frame; the tutorial starts with the game. A started
    // game is there to go back to, so the options offer "Resume game" and Esc closes them.
    CameraInputWord = 0;
    if (GameModeFlag) {
        OptionsFirstStart = 0;
        PlayMovie(0);
        Tutorial.Start();
    }
    // What the start freed (decoded pictures, the world file's window, the driver's
    // scratch) stays in the heap; its pages go back before the first frame sets the peak.
    crt::ReleaseFreeHeap();
    return true;
}

bool CGameApp::OnIdle(long count)
{
    // A script's input for the coming frame goes through the message queue first,
    // as a person's would.
    if (ScriptedRunBeforeFrame())
        return true;
    Input.mouseMoveHandled = 0;
    platform::Application::OnIdle(count);
    if (exitAfterFrames == 0 || ScriptedRun.quit) {
        exitAfterFrames = -1;
        ScriptedRun.quit = false;
        if (MainWindow && MainWindow->IsWindow())
            MainWindow->DestroyWindow();
        return false;
    }
    if (EditorFramePause) {
        D3DPresentAgain();
        // A tree drag holds the 3-D view still, not the run: a script's next input (the button
        // let go that ends the drag) and the frames of VAREK_EXIT_AFTER_FRAMES go on.
        if (ScriptedRunAfterFrame() && exitAfterFrames > 0)
            --exitAfterFrames;
        return true;
    }
    if (GameModeFlag && GameClock.movieState == MoviePlaying && WindowedFlag && MainWindow)
        KeepMovieWindowPlacement();
    const bool paused = GameClock.appPaused != 0;
    // A movie's frames are not the game's: a run of N frames sees N game frames.
    const bool movieFrame = GameModeFlag && GameClock.movieState == MoviePlaying;
    if (movieFrame && ScriptedRunMoviePass())
        return true;
    bool again = FrameClockIdle(GameClock, FrameClockHooks);
    // Script frames are game frames: the intro movie does not use them up. The program left in
    // the background holds the game, not the person's script: it goes on until they come back.
    const bool counted = (!paused || !AppActiveFlag) && !movieFrame ? ScriptedRunAfterFrame() : true;
    // Every pass of the loop counts, paused or not, so the run ends even when the
    // window never gets the focus; and it must not wait for messages meanwhile. A pass while a
    // script's `waitfor` holds it does not (the wait has a bound of its own).
    if (exitAfterFrames > 0 && !movieFrame && counted)
        --exitAfterFrames;
    return again || exitAfterFrames >= 0;
}

int CGameApp::ExitInstance()
{
    CdMusic.Stop();
    EndScriptedRun();
    D3DKeepWindowPictures(nullptr);
    if (IsGameView()) {
        GameModeFlag = 1;
        AutoSave();
        ReleaseUiSurfaces();
    }
    if (GameModeFlag) {
        // What the gang carries goes with the game, saved above: each thing is a copy of its
        // definition that only the instance table holds, and the exit destroys that table
        // without deleting the copies.
        ClearObjectInstances();
        platform::RegDeferWrites(false);
        platform::SetFileRoots({});
        if (!NoSoundFlag)
            DestroySoundManager();
        ReleaseMouseDevice();
        platform::CoUninitialize();
        // The interface's models and pictures go while the device is there; the world and
        // the game's state stay to the end of the process, where they are still reachable.
        FreeGameResources();
        ShutdownDirectDraw();
        FreeDriverList();
        CdMusic.Close();
        std::exit(startFailed ? 1 : 0);
    }
    if (!NoSoundFlag)
        DestroySoundManager();
    StopNavigation(WorldRoot);
    DestroyWorldRoots();
    // The world's name goes with the world: a later start of the application object in this
    // process opens unnamed, as the first did, and does not ask to discard a world it never had.
    CurrentWorldFile.clear();
    CurrentWorldPath.clear();
    ForgetTextureNamesFolder();
    platform::SetLevelFolder({});
    WorldIncomplete = false;
    FreeGameResources();
    ReleaseDirectX();
    DeleteAllTextures();
    ReleaseMouseDevice();
    platform::CoUninitialize();
    // The UI's GL objects go while the context is there; the windows stay objects.
    if (AppHooks.detachUi)
        AppHooks.detachUi();
    ShutdownDirectDraw();
    FreeDriverList();
    DestroyToolWindows();
    delete GameMenu;
    GameMenu = nullptr;
    delete EditorMenu;
    EditorMenu = nullptr;
    delete MainWindow;
    MainWindow = nullptr;
    DX.mainWindow = nullptr;
    CdMusic.Close();
    platform::RegDeferWrites(false);
    platform::SetFileRoots({});
    LogPrintf("Good bye");
    sMemory::shutdown();
    int code = platform::Application::ExitInstance();
    return startFailed && code == 0 ? 1 : code;
}

bool SaveSnapshot()
{
    return WriteSnapshot();
}
