// One dialog as the whole content of a window of its own, without the 3-D device:
// its own GL context, its own frame count for input scripts and snapshots.
#include "platform/ui/UiInternal.h"
#include "platform/ui/draw/UiDraw.h"

#include "platform/files/WinPath.h"
#include "platform/win/InputScript.h"
#include "platform/win/MessageBox.h"
#include "platform/win/NativeWindow.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform::ui {

namespace {

// Frames a click needs to reach its handler: pressed, released, then handled.
constexpr int kSettleFrames = 3;
// The most frames a scripted quit waits for the input given before it to be handled.
constexpr int kQuitFrames = 10;
// See HoldWindowLoop.
bool loopHeld = false;

// Routes the window's close request to the dialog's CloseBox and answers it itself, so closing the
// window ends the dialog as its close box does; every other message takes Window's default
// handling.
class HostWindow : public Window
{
public:
    explicit HostWindow(Dialog& dialog) : dialog_(dialog) {}
    LRESULT WindowProc(const Message& msg) override
    {
        if (msg.message == WM_CLOSE) {
            dialog_.CloseBox();
            return 0;
        }
        return Window::WindowProc(msg);
    }

private:
    Dialog& dialog_;
};

// State of the one running dialog window, shared with the script verbs and RunWindowLoop through
// `run`.
struct Run
{
    HostWindow* window = nullptr;
    SDL_Window* sdl = nullptr;
    std::filesystem::path startFolder;
    InputScript script;
    bool haveScript = false;
    bool snapshotAll = false;
    std::vector<int32_t> snapshots;
    bool quit = false;
    int32_t frame = 0;
};
// Points at RunDialogWindow's stack Run only while DoModal runs; null otherwise, which every user
// checks.
Run* run = nullptr;

// Null or empty means no snapshots, "all" means every frame, otherwise a comma list: "7,20" gives
// {7,20}.
bool ReadSnapshotList(const char* value, Run& r, std::string& error)
{
    if (!value || !*value)
        return true;
    if (std::strcmp(value, "all") == 0) {
        r.snapshotAll = true;
        return true;
    }
    const char* p = value;
    while (*p) {
        char* end = nullptr;
        const long n = std::strtol(p, &end, 10);
        // Rejects signs, an empty entry ("7,,8" leaves end at p), other trailing text, and values
        // above INT32_MAX.
        if (end == p || *p == '-' || *p == '+' || n < 0 || n > INT32_MAX || (*end && *end != ',')) {
            error = std::string("VAREK_SNAPSHOTS: '") + value +
                    "' is neither \"all\" nor a list of frame numbers such as 7,20";
            return false;
        }
        r.snapshots.push_back(int32_t(n));
        // Steps over the comma; at the string's end p stays on the terminator and the loop stops.
        p = *end ? end + 1 : end;
    }
    return true;
}

// The window's picture as drawn so far (before the swap).
bool SaveWindowPicture(const std::filesystem::path& file)
{
    if (!run || !run->sdl)
        return false;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(run->sdl, &w, &h);
    if (w <= 0 || h <= 0)
        return false;
    // glReadPixels gives rows bottom-up, so row y of top takes row h-1-y of raw: with h=3, top's
    // row 0 is raw's row 2.
    std::vector<uint32_t> raw(size_t(w) * size_t(h)), top(raw.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Reads the back buffer, so this must run before SDL_GL_SwapWindow, as RunWindowLoop calls it.
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, raw.data());
    for (int y = 0; y < h; ++y)
        std::copy_n(raw.data() + size_t(h - 1 - y) * size_t(w), size_t(w),
                    top.data() + size_t(y) * size_t(w));
    const bool ok = SaveBmp24(file, w, h, top);
    if (!ok)
        LogLine(("Writing the snapshot " + file.string() + " failed").c_str());
    return ok;
}

// The snapshot step runs after the frame is drawn, so the file holds that frame, named relative to
// startFolder. Quit only sets a flag; RunWindowLoop decides when to leave.
void RegisterWindowVerbs()
{
    RegisterScriptVerbs();
    RegisterScriptVerb("snapshot", [](const ScriptArgs& a, ScriptStep& step) -> std::string {
        if (a.text.empty())
            return "snapshot needs a file name";
        const std::string name = a.text;
        step.afterFrame = true;
        step.run = [name] {
            if (run)
                SaveWindowPicture(run->startFolder / name);
        };
        return {};
    });
    RegisterScriptVerb("quit", [](const ScriptArgs& a, ScriptStep& step) -> std::string {
        if (!a.words.empty())
            return "quit takes no arguments";
        step.run = [] {
            if (run)
                run->quit = true;
        };
        return {};
    });
}

} // namespace

// While held, a non-interactive loop does not end once the script and snapshots are done; it then
// waits 10 ms a frame.
void HoldWindowLoop(bool held)
{
    loopHeld = held;
}

void RunWindowLoop(Dialog& dialog)
{
    Run& r = *run;
    // -1 without a script, so only the snapshots and kSettleFrames bound a non-interactive run.
    const int32_t lastScriptFrame = r.haveScript ? r.script.LastFrame() : -1;
    int quitFrames = 0;
    while (!dialog.Ended()) {
        // A `waitfor` line holds the script: the frames go on being drawn, its count stands still.
        const bool held = r.haveScript && ScriptHolds();
        if (r.haveScript && !held)
            r.script.RunBeforeFrame(r.frame);
        // The window closed, as a person closes it: what was pressed before reaches the dialog
        // first (a button's release is handled a frame after its press), within a few frames.
        if (r.quit && (quitFrames++ >= kQuitFrames ||
                       !(InputWaiting() || HasDeferredWork() || SDL_HasEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL))))
            break;
        if (!PumpMessages())
            break;
        RunPending();
        // The window may be gone while messages were pumped; drawing into it then would fail.
        if (dialog.Ended() || !r.window->IsWindow())
            break;
        if (r.window->GetWindowText() != dialog.Caption())
            r.window->SetWindowText(dialog.Caption());
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(r.sdl, &w, &h);
        glViewport(0, 0, w, h);
        glClearColor(0.83f, 0.82f, 0.78f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        DrawFrame(w, h);
        // A held frame is shown but runs no after-frame step, takes no snapshot and does not
        // advance the frame count.
        if (held) {
            SDL_GL_SwapWindow(r.sdl);
            continue;
        }
        if (r.haveScript)
            r.script.RunAfterFrame(r.frame);
        if (r.snapshotAll ||
            std::find(r.snapshots.begin(), r.snapshots.end(), r.frame) != r.snapshots.end()) {
            char name[32];
            // Frame 7 gives snapshot00007.bmp, written before the swap below.
            std::snprintf(name, sizeof name, "snapshot%05d.bmp", int(r.frame));
            SaveWindowPicture(r.startFolder / name);
        }
        SDL_GL_SwapWindow(r.sdl);
        platform::NoteFrameDone(r.frame);
        ++r.frame;
        if (NonInteractive()) {
            // Nobody is there: once the script has run out (and its last click
            // has arrived), the dialog counts as unanswered.
            const int32_t lastSnapshot =
                r.snapshots.empty() ? -1 : *std::max_element(r.snapshots.begin(), r.snapshots.end());
            // Script last frame 20 and snapshots {7,30}: after frame 33 is drawn the count is 34,
            // which exceeds 33, so frames 0 to 33 are drawn. With neither, frames 0 to 2 are
            // drawn.
            if (!loopHeld && r.frame > std::max(lastScriptFrame, lastSnapshot) + kSettleFrames)
                break;
            if (loopHeld)
                SDL_Delay(10);
        } else {
            // About sixty frames a second for a person at the window.
            SDL_Delay(16);
        }
    }
}

// Returns -1 for a bad snapshot list, a script that fails to load, or no video, window or GL
// context; otherwise DoModal's result.
int RunDialogWindow(Dialog& dialog, const std::filesystem::path& startFolder)
{
    Run r;
    r.startFolder = startFolder;
    std::string error;
    if (!ReadSnapshotList(std::getenv("VAREK_SNAPSHOTS"), r, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return -1;
    }
    RegisterWindowVerbs();
    if (const char* script = std::getenv("VAREK_INPUT_SCRIPT"); script && *script) {
        std::filesystem::path path(script);
        // A relative script path is taken from startFolder, as the snapshots are.
        if (path.is_relative())
            path = startFolder / path;
        if (!r.script.Load(path.string(), error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return -1;
        }
        r.haveScript = true;
    }
    if (!InitVideo())
        return -1;
    // A double-buffered GL 2.1 context, the kind the OpenGL2 ImGui back end draws with.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    HostWindow window(dialog);
    WindowDesc desc;
    desc.title = dialog.Caption();
    desc.width = dialog.GetWindowRect().right - dialog.GetWindowRect().left;
    desc.height = dialog.GetWindowRect().bottom - dialog.GetWindowRect().top;
    desc.openGL = true;
    desc.resizable = false;
    if (!window.Create(desc))
        return -1;
    r.window = &window;
    r.sdl = NativeWindow(&window);
    SDL_GLContext gl = SDL_GL_CreateContext(r.sdl);
    if (!gl) {
        std::fprintf(stderr, "No OpenGL context for the dialog window: %s\n", SDL_GetError());
        window.DestroyWindow();
        return -1;
    }
    SDL_GL_MakeCurrent(r.sdl, gl);
    // run and the current context are set before EnsureContext, which starts ImGui with the
    // current context. A set full-window dialog makes DoModal's loop come to RunWindowLoop.
    run = &r;
    EnsureContext(r.sdl);
    SetFullWindowDialog(&dialog);
    SetScriptOwnsPointer(r.haveScript);
    const int result = dialog.DoModal(&window);
    // Teardown runs in reverse order, and run is cleared before the context is deleted.
    SetScriptOwnsPointer(false);
    SetFullWindowDialog(nullptr);
    DropContext();
    run = nullptr;
    SDL_GL_MakeCurrent(r.sdl, nullptr);
    SDL_GL_DeleteContext(gl);
    // The window may already have been destroyed while the dialog ran.
    if (window.IsWindow())
        window.DestroyWindow();
    return result;
}

} // namespace platform::ui
