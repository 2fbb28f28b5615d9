/*
 * Keeps the progress of one world load in file-local statics, which BeginLoadingScreen sets and
 * EndLoadingScreen clears. UpdateLoadingScreen, called before each chunk, picks a picture by
 * elapsed time. It hands drawing, picture loading and message pumping to the replaceable hooks.
 * Pictures are swapped as soon as they are asked for, but redraws are throttled to one per 100 ms.
 */
#include "GAMES/Rulo2/world/LoadingScreen.h"

#include <ctime>

#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/world/ChunkFile.h"
#include "LIBS/System/LogPrintf.h"
#include "platform/win/Window.h"

static void DefaultPump()
{
    platform::PumpOneMessage();
}

// The coarse clock: read before every chunk of a load, where a precise reading
// costs more than parsing a small chunk, while pictures change by the second.
static int64_t DefaultClock()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Only pumpMessage and clock have defaults; draw, load and release stay null until set, and a null
// hook is skipped.
SLoadingScreenHooks LoadingScreenHooks{DefaultPump, nullptr, nullptr, nullptr, DefaultClock};

namespace {
const CChunkReader* s_file = nullptr;
size_t s_total = 0;
int64_t s_start = 0;
int64_t s_lastDraw = 0;
int s_shownPicture = 0;
bool s_drawnOnce = false;
int s_drawn = 0;
} // namespace

static int64_t LoadingClock()
{
    // A clock hook set back to null falls back to the coarse default.
    return LoadingScreenHooks.clock ? LoadingScreenHooks.clock() : DefaultClock();
}

void BeginLoadingScreen(const CChunkReader* file, size_t total)
{
    s_file = file;
    s_total = total;
    s_start = LoadingClock();
    s_lastDraw = 0;
    // With s_drawnOnce false, the first draw of a load goes through whatever s_lastDraw holds.
    s_drawnOnce = false;
    s_drawn = 0;
}

void EndLoadingScreen()
{
    // What the screen cost: a count that grows with the file's size, never with its chunks.
    if (s_drawn > 0)
        LogPrintf("Loading screen: %d pictures drawn for %zu bytes", s_drawn,
                  s_file ? s_file->FileOffset() : size_t(0));
    s_drawn = 0;
    if (LoadingScreenHooks.release)
        LoadingScreenHooks.release();
    s_shownPicture = 0;
    s_file = nullptr;
}

size_t LoadingScreenBytesRead()
{
    return s_file ? s_file->FileOffset() : 0;
}

int LoadingPictureFor(int64_t e)
{
    // Example: 1500 ms gives the first picture, 3500 ms none, 5000 ms the second, 6500 ms none,
    // 7500 ms the third.
    if (e > 7000)
        return kLoadingPictures[2];
    if (e > 6000)
        return 0;
    if (e > 4000)
        return kLoadingPictures[1];
    if (e > 3000)
        return 0;
    if (e > 1000)
        return kLoadingPictures[0];
    return 0;
}

void DrawLoadingScreen(int picture, int placement)
{
    const int64_t elapsed = LoadingClock() - s_start;
    // The picture is swapped at once, even on a call the throttle then cuts short.
    if (picture != s_shownPicture) {
        if (LoadingScreenHooks.release)
            LoadingScreenHooks.release();
        if (LoadingScreenHooks.load)
            LoadingScreenHooks.load(picture);
        s_shownPicture = picture;
    }
    if (s_drawnOnce && elapsed - s_lastDraw < 100)
        return;
    s_drawnOnce = true;
    s_lastDraw = elapsed;
    // Progress is the reader's offset over the total; without a file, or with a total of 0, the
    // bar stays empty.
    const float fraction = s_file && s_total ? float(double(s_file->FileOffset()) / double(s_total)) : 0.0f;
    if (LoadingScreenHooks.draw) {
        LoadingScreenHooks.draw(picture, placement, fraction);
        // Only pictures handed to the draw hook are counted for the end log.
        ++s_drawn;
    }
}

void UpdateLoadingScreen()
{
    // Pictures are drawn only in game mode, always at placement 20; the window is pumped in either
    // mode.
    if (GameModeFlag)
        DrawLoadingScreen(LoadingPictureFor(LoadingClock() - s_start), 20);
    if (LoadingScreenHooks.pumpMessage)
        LoadingScreenHooks.pumpMessage();
}
