/*
 * Plays one of ten numbered movie files onto the DirectDraw back buffer, taking the file from the
 * installation's movies folder or else from the CD. PlayMovie opens the file, pauses sounds, hides
 * the cursor and starts the stream. InstallMovieHooks puts DrawMovieFrame and MovieEnded into the
 * frame clock's slots: the first decodes and shows frames, and the second closes the player,
 * starts a white fade and brings back sound and cursor. After each state change SyncClockState
 * copies the player's Closed, Stopped or Playing value into the game clock.
 */
#include "GAMES/Rulo2/app/CMoviePlayer.h"

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/CGameSoundManager.h"
#include "GAMES/Rulo2/app/CMainWindow.h"
#include "GAMES/Rulo2/app/GameClock.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/app/ShellGlobals.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/render/CScreenFade.h"
#include "LIBS/System/LogPrintf.h"
#include "platform/files/WinPath.h"

#include <cstdio>
#include <filesystem>

constinit CMoviePlayer MoviePlayer;
const char* const MovieFiles[10] = {"movie0.mpg", "movie1.mpg", "movie2.mpg", "movie3.mpg", "movie4.mpg",
                                    "movie5.mpg", "movie6.mpg", "movie7.mpg", "movie8.mpg", "movie9.mpg"};

namespace {

// The follow-up command of the fade after a movie: greet a new game.
constexpr int32_t FadeGreetNewGame = 4;

// Called after each change of the player's state, so the clock reads the same value as
// MoviePlayer.
void SyncClockState()
{
    GameClock.movieState = MoviePlayer.state;
}

// In windowed mode the back surface is copied onto the primary with a blit, and full screen flips
// instead. Returns false when either surface is missing or the call fails.
bool Present()
{
    if (!DX.primary || !DX.backSurface)
        return false;
    if (WindowedFlag)
        return DX.primary->Blt(nullptr, DX.backSurface, nullptr, DDBLT_WAIT, nullptr) == DD_OK;
    return DX.primary->Flip(nullptr, DDFLIP_WAIT) == DD_OK;
}

void StartWhiteFade(const float from[4], const float to[4])
{
    ScreenFade.Start(from, to, -1, false, 1);
    // Set after Start, so it replaces whatever follow-up Start left in the shared ScreenFade.
    ScreenFade.followUp = FadeGreetNewGame;
}

// The movie's file in the installation, else on the CD; empty when neither has it.
std::filesystem::path MovieFile(int32_t index)
{
    std::filesystem::path file = platform::ResolvePath(ProgramFolder + "\\movies\\" + MovieFiles[index]);
    std::error_code ec;
    // Falls back to the CD only when the installed copy is missing and a CD path is known. The
    // error_code overloads keep exists from throwing on access errors: they count as missing.
    if (!std::filesystem::exists(file, ec) && !CdPath.empty())
        file = platform::ResolvePath(CdPath + "\\movies\\" + MovieFiles[index]);
    return std::filesystem::exists(file, ec) ? file : std::filesystem::path();
}

} // namespace

CMoviePlayer::~CMoviePlayer()
{
    close();
}

bool CMoviePlayer::probe(IDirectDraw7* directDraw, std::string* why)
{
    // With no intro movie it returns true because there is nothing to test. The test stream is
    // closed when it goes out of scope.
    if (!directDraw)
        return false;
    const std::filesystem::path file = MovieFile(0);
    if (file.empty())
        return true;
    platform::MovieStream test;
    if (!test.Open(file.string())) {
        LogPrintf("Movie: %s", test.Error().c_str());
        // The person learns which file, not only that movies fail.
        if (why)
            *why = file.string() + ": " + (test.Error().empty() ? "cannot be played" : test.Error());
        return false;
    }
    return true;
}

bool CMoviePlayer::open(const char* file, IDirectDraw7* directDraw, IDirectDrawSurface7* targetSurface)
{
    // Closing first releases a previous sample surface. When the open fails, the state stays
    // Closed as close left it.
    close();
    if (!directDraw || !targetSurface || !stream.Open(file)) {
        if (!stream.Error().empty())
            LogPrintf("Movie: %s", stream.Error().c_str());
        return false;
    }
    state = Stopped;
    // The frame surface is a 32-bit RGB offscreen surface in system memory, sized to the movie,
    // which CopyFrame fills before each blit.
    DDSURFACEDESC2 d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    d.dwWidth = uint32_t(stream.Width());
    d.dwHeight = uint32_t(stream.Height());
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    d.ddpfPixelFormat = D3DMakeRGBFormat(32, 0xFF0000, 0x00FF00, 0x0000FF, 0);
    if (FAILED(directDraw->CreateSurface(&d, &sample, nullptr)))
        sample = nullptr;
    // The source rectangle is the whole frame, so the blit stretches it to whatever destination
    // renderFrame gets.
    sourceRect = RECT{0, 0, stream.Width(), stream.Height()};
    target = targetSurface;
    return true;
}

void CMoviePlayer::play()
{
    // Both play and stop leave a closed player alone, so neither acts without an open stream.
    if (state == Closed)
        return;
    stream.Play();
    state = Playing;
}

void CMoviePlayer::stop()
{
    if (state == Closed)
        return;
    stream.Stop();
    state = Stopped;
}

void CMoviePlayer::rewind()
{
    if (state != Closed)
        stream.Rewind();
}

bool CMoviePlayer::renderFrame(const RECT& destination, bool* drawn)
{
    if (state != Playing)
        return false;
    // When Update fails the stream has ended: the state drops to Stopped and false tells the
    // caller the movie is over.
    if (!stream.Update()) {
        state = Stopped;
        return false;
    }
    if (drawn)
        *drawn = stream.NewFrame();
    // This path still returns true while no new frame has come or no surfaces exist, and so does a
    // failed lock below: the movie goes on without drawing.
    if (!stream.NewFrame() || !sample || !target)
        return true;
    DDSURFACEDESC2 d;
    if (FAILED(sample->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr)))
        return true;
    // Passing the locked pitch and bit depth lets CopyFrame write rows at the surface's real
    // stride.
    stream.CopyFrame(d.lpSurface, d.lPitch, int(d.ddpfPixelFormat.dwRGBBitCount));
    sample->Unlock(nullptr);
    RECT dest = destination;
    target->Blt(&dest, sample, &sourceRect, DDBLT_WAIT, nullptr);
    return true;
}

void CMoviePlayer::close()
{
    if (sample)
        sample->Release();
    sample = nullptr;
    // The target is only forgotten, not released: open received it from the caller.
    target = nullptr;
    stream.Close();
    state = Closed;
}

bool PlayMovie(int32_t index)
{
    // The range matches the ten MovieFiles entries. Outside game mode nothing plays.
    if (index < 0 || index > 9)
        return false;
    if (!GameModeFlag)
        return false;
    const std::filesystem::path file = MovieFile(index);
    if (file.empty()) {
        LogPrintf("Movie '%s\\movies\\%s' is missing: it is not played", ProgramFolder.c_str(),
                  MovieFiles[index]);
        return false;
    }
    if (!MoviePlayer.open(file.string().c_str(), DX.directDraw, DX.backSurface))
        return false;
    // Sounds are paused and the cursor hidden here; MovieEnded undoes both.
    PauseAllSounds();
    MoviePlayer.rewind();
    MoviePlayer.play();
    SyncClockState();
    platform::ShowCursor(false);
    return true;
}

void StopMovie()
{
    // Each acts only in game mode and on the matching state, so a closed player is never
    // restarted.
    if (GameModeFlag && MoviePlayer.state == CMoviePlayer::Playing) {
        MoviePlayer.stop();
        SyncClockState();
    }
}

void ResumeMovie()
{
    if (GameModeFlag && MoviePlayer.state == CMoviePlayer::Stopped) {
        MoviePlayer.play();
        SyncClockState();
    }
}

bool DrawMovieFrame()
{
    // The whole back buffer shows the movie, then the frame is presented.
    const RECT whole{0, 0, DX.screenWidth, DX.screenHeight};
    bool drawn = false;
    const bool goesOn = MoviePlayer.renderFrame(whole, &drawn);
    // The frame is presented only when a new frame was drawn, so between frames the screen keeps
    // the last one.
    if (drawn)
        Present();
    SyncClockState();
    return goesOn;
}

void MovieEnded()
{
    static const float white[4] = {1, 1, 1, 1};
    static const float clear[4] = {1, 1, 1, 0};
    // Fades from these values to `clear`.
    StartWhiteFade(white, clear);
    MoviePlayer.close();
    SyncClockState();
    ResumeAllSounds();
    platform::ShowCursor(true);
}

void SkipMovie()
{
    // The end of the movie, then the closing sequence, then a second fade.
    MovieEnded();
    // A skip at level FinalLevel + 1 moves the level to FinalLevel + 2 and plays movie 9. Skipping
    // that movie then finds the level above FinalLevel + 1 and destroys the main window.
    if (BurglaryLevel == FinalLevel + 1) {
        BurglaryLevel = FinalLevel + 2;
        PlayMovie(9);
    } else if (BurglaryLevel > FinalLevel + 1) {
        if (MainWindow && MainWindow->IsWindow())
            MainWindow->DestroyWindow();
    }
    static const float second[4] = {1, 1, 0, 0};
    static const float clear[4] = {1, 1, 1, 0};
    // ScreenFade is a single object, so this fade replaces the one MovieEnded just started.
    StartWhiteFade(second, clear);
    Input.menuKey = 0;
    MovieSequenceFlag = 0;
}

void InstallMovieHooks()
{
    FrameClockHooks.drawMovieFrame = DrawMovieFrame;
    FrameClockHooks.movieEnded = MovieEnded;
    // The slot takes no result, so the lambda drops PlayMovie's bool.
    FrameClockHooks.playMovie = [](int32_t number) { PlayMovie(number); };
}
