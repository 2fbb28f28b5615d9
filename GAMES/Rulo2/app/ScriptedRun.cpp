#include "GAMES/Rulo2/app/ScriptedRun.h"

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/CMainWindow.h"
#include "GAMES/Rulo2/app/CameraViews.h"
#include "GAMES/Rulo2/app/GameClock.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/TaskCounts.h"
#include "GAMES/Rulo2/interface/CMenu.h"
#include "GAMES/Rulo2/interface/InterfaceGlobals.h"
#include "GAMES/Rulo2/interface/TextBubbles.h"
#include "GAMES/Rulo2/render/CGameCamera.h"
#include "GAMES/Rulo2/render/DeviceHelpers.h"
#include "GAMES/Rulo2/render/FramePasses.h"
#include "GAMES/Rulo2/render/Overlays.h"
#include "GAMES/Rulo2/render/Screenshot.h"
#include "GAMES/Rulo2/render/ViewRects.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/HouseFloors.h"
#include "GAMES/Rulo2/world/LoadingScreen.h"
#include "GAMES/Rulo2/world/ObjectPaths.h"
#include "GAMES/Rulo2/world/WorldFile.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldRays.h"
#include "GAMES/Rulo2/world/WorldTreeWalk.h"
#include "GAMES/Rulo2/world/WorldWalkers.h"
#include "LIBS/System/ConstInit.h"
#include "LIBS/System/LogPrintf.h"
#include "platform/files/WinPath.h"
#include "platform/ui/Ui.h"
#include "platform/win/Window.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <strings.h>

VAREK_CONSTINIT SScriptedRun ScriptedRun;

namespace {

bool Switch(const char* name)
{
    const char* v = std::getenv(name);
    return v && *v && std::strcmp(v, "0") != 0;
}

bool ReadSnapshotFrames(const char* value, std::string& error)
{
    ScriptedRun.snapshotAll = false;
    ScriptedRun.fakeRecordingSnapshots = false;
    ScriptedRun.snapshotFrames.clear();
    ScriptedRun.loadingSnapshotFrames.clear();
    if (!value || !*value)
        return true;
    if (std::strcmp(value, "all") == 0) {
        ScriptedRun.snapshotAll = true;
        return true;
    }
    const char* p = value;
    while (*p) {
        if (std::strncmp(p, "fake", 4) == 0 && (p[4] == ',' || !p[4])) {
            ScriptedRun.fakeRecordingSnapshots = true;
            p += p[4] ? 5 : 4;
            continue;
        }
        const bool loading = *p == 'L';
        if (loading)
            ++p;
        char* end = nullptr;
        const long n = std::strtol(p, &end, 10);
        if (end == p || n < 0 || n > INT32_MAX || *p == '-' || *p == '+' || *p == ' ' ||
            (*end && *end != ',')) {
            error =
                std::string("VAREK_SNAPSHOTS: '") + value +
                "' is neither \"all\" nor a list of frame numbers such as 7,20 (L3: loading-screen frame 3, "
                "fake: the fake recording's pictures)";
            return false;
        }
        (loading ? ScriptedRun.loadingSnapshotFrames : ScriptedRun.snapshotFrames).push_back(int32_t(n));
        p = *end ? end + 1 : end;
    }
    return true;
}

uint32_t s_loadingTime = 0;
size_t s_loadingBytesSeen = 0;
void (*s_drawLoadingScreen)(int picture, int placement, float fraction) = nullptr;

uint32_t FixedLoadingClock()
{
    return s_loadingTime;
}

void FixedLoadingStep()
{
    // A step's time for every 4 KB read, not for every chunk: a world of many small nodes would
    // otherwise keep a fixed-step run drawing the loading screen for every third node.
    constexpr size_t kBytesAStep = 4096;
    const size_t read = LoadingScreenBytesRead();
    if (read < s_loadingBytesSeen)
        s_loadingBytesSeen = 0; // a new load
    s_loadingTime += uint32_t(FakeRecordingStepMs * (read / kBytesAStep - s_loadingBytesSeen / kBytesAStep));
    s_loadingBytesSeen = read;
    platform::PumpOneMessage();
    // A long load is progress too: the watcher sees the last frame again.
    platform::NoteFrameDone(ScriptedRun.frame - 1);
}

void DrawAndSaveLoadingScreen(int picture, int placement, float fraction)
{
    if (s_drawLoadingScreen)
        s_drawLoadingScreen(picture, placement, fraction);
    const int32_t frame = ScriptedRun.loadingFrame++;
    const auto& frames = ScriptedRun.loadingSnapshotFrames;
    if (ScriptedRun.snapshotAll || std::find(frames.begin(), frames.end(), frame) != frames.end()) {
        char name[32];
        std::snprintf(name, sizeof name, "c:\\loading%05d.bmp", int(frame));
        WriteBmpFile(platform::ResolvePath(name).string().c_str());
    }
}

// Whether a press on the pixel, in the view drawn last, takes the object (the pointer's own ray is
// kept).
bool PressTakes(CWorldObject* object, const int32_t pixel[2])
{
    const SCursorRay kept = CursorRay;
    UpdateCursorRay(pixel[0], pixel[1]);
    const bool takes =
        CursorRay.valid && !InScreenRects(pixel[0], pixel[1]) &&
        ObjectAlongRay(CursorRay.origin, CursorRay.direction, CursorRay.nearest, Hero) == object;
    CursorRay = kept;
    return takes;
}

// The pixel nearest to `near` where a press takes the object, on a grid over the picture of its
// drawn model's box; false when none does.
bool PixelTaking(CWorldObject* object, const int32_t near[2], int32_t found[2])
{
    const CRootNode* drawn = DrawModelOf(object, true);
    if (!drawn)
        return false;
    const CMatrix placed = ObjectWorldMatrix(object);
    int32_t lo[2] = {DX.screenWidth, DX.screenHeight}, hi[2] = {-1, -1};
    for (int corner = 0; corner < 8; ++corner) {
        CVector c((corner & 1) ? drawn->boundsMax.x : drawn->boundsMin.x,
                  (corner & 2) ? drawn->boundsMax.y : drawn->boundsMin.y,
                  (corner & 4) ? drawn->boundsMax.z : drawn->boundsMin.z);
        c.transform(placed);
        int32_t p[2];
        ProjectToScreen(c, p);
        for (int i = 0; i < 2; ++i) {
            lo[i] = std::min(lo[i], p[i]);
            hi[i] = std::max(hi[i], p[i]);
        }
    }
    constexpr int kSteps = 16;
    bool any = false;
    int64_t best = 0;
    for (int i = 0; i <= kSteps; ++i)
        for (int j = 0; j <= kSteps; ++j) {
            const int32_t p[2] = {lo[0] + (hi[0] - lo[0]) * i / kSteps, lo[1] + (hi[1] - lo[1]) * j / kSteps};
            if (p[0] < 0 || p[1] < 0 || p[0] >= DX.screenWidth || p[1] >= DX.screenHeight)
                continue;
            const int64_t dx = p[0] - near[0], dy = p[1] - near[1], d = dx * dx + dy * dy;
            if ((!any || d < best) && PressTakes(object, p)) {
                any = true;
                best = d;
                found[0] = p[0];
                found[1] = p[1];
            }
        }
    return any;
}

// Where the view drawn last shows the world object a path names (see FindWorldObject): its
// origin, or with `middle` the middle of its model's height, where a click picks the object
// itself rather than the ground it stands on. False, logged under `verb`, when no object goes by
// that path or it is not in view.
bool ObjectOnScreen(const std::string& path, bool middle, const char* verb, int32_t screen[2])
{
    CWorldObject* object = FindWorldObject(WorldRoot, path.c_str());
    screen[0] = screen[1] = -1;
    if (!object) {
        // Told apart from "not in the view": the object may stand in plain sight under another
        // name (a placed object goes by its definition's name).
        LogPrintf("%s %s: no object by that name", verb, path.c_str());
        return false;
    }
    const CRootNode* shape = object->GetShapeRoot();
    const float low = shape ? shape->boundsMin.y * object->scale : 0.0f;
    const float high = shape ? shape->boundsMax.y * object->scale : 0.0f;
    const float up = shape && middle ? (low + high) * 0.5f : 0.0f;
    // A point beside the picture is no place to point at: a press there never reaches the object.
    // Nor is one that a screen covers (the small map, the bar): the press would be the screen's.
    // Then another height of the object that shows is taken, if one does. Where something else is
    // drawn over that point (a figure in front, the ground between a figure's legs), the nearest
    // point where a press takes the object is taken instead, if there is one.
    bool inView = false;
    for (float at : {up, low + (high - low) * 0.25f, low + (high - low) * 0.5f, low + (high - low) * 0.75f}) {
        int32_t p[2];
        ProjectToScreen(object->position + CVector(0, at, 0), p);
        if (p[0] < 0 || p[1] < 0 || p[0] >= DX.screenWidth || p[1] >= DX.screenHeight)
            continue;
        inView = true;
        if (InScreenRects(p[0], p[1]))
            continue;
        screen[0] = p[0];
        screen[1] = p[1];
        int32_t taking[2];
        if (!PressTakes(object, p) && PixelTaking(object, p, taking)) {
            screen[0] = taking[0];
            screen[1] = taking[1];
        }
        return true;
    }
    LogPrintf(inView ? "%s %s: under a screen" : "%s %s: not in the view", verb, path.c_str());
    return false;
}

// The game picks what the pointer's pixel shows two frames after the pointer came there (see
// `clickobject`); then another object picked there than the one named is logged.
void CheckPickLater(const std::string& path, bool click)
{
    ScriptedRun.pickPath = path;
    ScriptedRun.pickCheckFrame = ScriptedRun.frame + 2;
    ScriptedRun.pickByClick = click;
}

void CheckPick()
{
    if (ScriptedRun.pickCheckFrame != ScriptedRun.frame)
        return;
    ScriptedRun.pickCheckFrame = -1;
    const CWorldObject* named = FindWorldObject(WorldRoot, ScriptedRun.pickPath.c_str());
    const CWorldObject* picked = PixelPickedObject;
    if (!picked || picked == named)
        return;
    const char* name = picked->GetName() ? picked->GetName() : "";
    if (!*name && picked->Definition() && picked->Definition()->GetName())
        name = picked->Definition()->GetName();
    LogPrintf("%s %s: the pointer's pixel picks %s instead", ScriptedRun.pickByClick ? "Click on" : "Point",
              ScriptedRun.pickPath.c_str(), *name ? name : "an unnamed object");
}

// The game's own verbs: a picture of a frame, and the end of the run.
void AddGameVerbs()
{
    platform::ui::RegisterScriptVerbs();
    platform::RegisterScriptVerb("snapshot", [](const platform::ScriptArgs& a, platform::ScriptStep& step) {
        if (a.text.empty())
            return std::string("snapshot FILE expected");
        // Relative to the folder the run started in, whatever the game makes current later.
        std::error_code ec;
        const std::string path = std::filesystem::absolute(a.text, ec).string();
        if (ec)
            return "'" + a.text + "' is no usable file name";
        step.afterFrame = true;
        step.run = [path] { WriteBmpFile(path.c_str()); };
        return std::string();
    });
    // Where a click on a pixel would order a walk to: the pick ray through it in the view drawn
    // last, met with the ground as a walk order meets it, written to the log.
    platform::RegisterScriptVerb("probe", [](const platform::ScriptArgs& a, platform::ScriptStep& step) {
        int xy[2] = {0, 0};
        for (size_t i = 0; i < 2; ++i) {
            char* end = nullptr;
            const long v = a.words.size() == 2 ? std::strtol(a.words[i].c_str(), &end, 10) : 0;
            if (a.words.size() != 2 || !end || *end || a.words[i].empty() || v < 0 || v > 32767)
                return std::string("probe X Y expected: client pixels");
            xy[i] = int(v);
        }
        step.run = [x = xy[0], y = xy[1]] {
            UpdateCursorRay(x, y);
            CVector hit;
            if (CursorRay.valid && PickGroundPoint(CursorRay.origin, CursorRay.direction, &hit))
                LogPrintf("Probe %d %d: ground %.4f %.4f %.4f", x, y, hit.x, hit.y, hit.z);
            else
                LogPrintf("Probe %d %d: no ground", x, y);
        };
        return std::string();
    });
    // The pointer onto a world object (a path such as \Haus_C\Door_Left): its position
    // as the view drawn last shows it, where picking finds it unless a nearer object covers it.
    platform::RegisterScriptVerb("point", [](const platform::ScriptArgs& a, platform::ScriptStep& step) {
        if (a.text.empty())
            return std::string("point PATH expected: a world object's path such as \\Haus_C\\Door_Left");
        step.run = [path = a.text] {
            int32_t screen[2];
            if (!ObjectOnScreen(path, false, "Point", screen))
                return;
            platform::QueueMouseMove(nullptr, screen[0], screen[1]);
            CheckPickLater(path, false);
        };
        return std::string();
    });
    // A left click on a world object named as `point` names it, at the middle of its height:
    // the pointer comes there now, the press and release once the game has picked the object.
    platform::RegisterScriptVerb(
        "clickobject", [](const platform::ScriptArgs& a, platform::ScriptStep& step) {
            if (a.text.empty())
                return std::string("clickobject PATH expected: a world object's path such as Dietrich");
            step.run = [path = a.text] {
                int32_t screen[2];
                if (!ObjectOnScreen(path, true, "Click on", screen))
                    return;
                LogPrintf("Click on %s at %d %d", path.c_str(), int(screen[0]), int(screen[1]));
                platform::QueueMouseMove(nullptr, screen[0], screen[1]);
                // The game picks what the frame drawn under the pointer shows only in the frame
                // after, and a press acts on the object picked before it: pressed sooner, the
                // click would act on what lay under the pointer's old place.
                ScriptedRun.objectPress[0] = ScriptedRun.frame + 2;
                CheckPickLater(path, true);
                ScriptedRun.objectPress[1] = screen[0];
                ScriptedRun.objectPress[2] = screen[1];
            };
            return std::string();
        });
    // The pointer onto a slice of the action bubble as it was drawn last (the bubble opens over an
    // object while the left button is held on it): left, middle or right.
    platform::RegisterScriptVerb("bubble", [](const platform::ScriptArgs& a, platform::ScriptStep& step) {
        static const struct
        {
            const char* name;
            int32_t x, y; // the slice's centre from the bubble's top left
        } slices[] = {{"left", 22, 30}, {"middle", 61, 20}, {"right", 99, 30}};
        for (const auto& slice : slices)
            if (a.words.size() == 1 && strcasecmp(a.words[0].c_str(), slice.name) == 0) {
                step.run = [name = slice.name, x = slice.x, y = slice.y] {
                    if (ActionBubble.state != 3) {
                        LogPrintf("Bubble: not open");
                        return;
                    }
                    const int32_t px = ActionBubble.topLeft[0] + x, py = ActionBubble.topLeft[1] + y;
                    LogPrintf("Bubble %s at %d %d", name, px, py);
                    platform::QueueMouseMove(nullptr, px, py);
                };
                return std::string();
            }
        return std::string("bubble left|middle|right expected");
    });
    // The pointer onto a question of the conversation's question bubble as it was drawn last: 1
    // for the first.
    platform::RegisterScriptVerb("question", [](const platform::ScriptArgs& a, platform::ScriptStep& step) {
        char* end = nullptr;
        const long n = a.words.size() == 1 ? std::strtol(a.words[0].c_str(), &end, 10) : 0;
        if (a.words.size() != 1 || !end || *end || n < 1 || n > 99)
            return std::string("question N expected: 1 for the first question");
        step.run = [n] {
            int x = 0, y = 0;
            if (!QuestionPoint(int32_t(n - 1), &x, &y)) {
                LogPrintf("Question %ld: not shown", n);
                return;
            }
            LogPrintf("Question %ld at %d %d", n, x, y);
            platform::QueueMouseMove(nullptr, x, y);
        };
        return std::string();
    });
    // A press while a movie plays: movie pictures are no game frames, so the rest of the line
    // ("inmovie 10 key ESCAPE press") waits for that many more passes of the movie's loop.
    platform::RegisterScriptVerb("inmovie", [](const platform::ScriptArgs& a, platform::ScriptStep& step) {
        char* end = nullptr;
        const long n = a.words.size() >= 2 ? std::strtol(a.words[0].c_str(), &end, 10) : 0;
        if (a.words.size() < 2 || !end || *end || n < 1 || n > 100000)
            return std::string("inmovie N VERB ... expected: N passes of the movie, then the verb");
        auto inner = std::make_shared<platform::InputScript>();
        std::string error;
        if (!inner->Parse("0 " + a.text.substr(a.text.find(a.words[1])), "inmovie", error))
            return error;
        step.run = [n, inner] {
            ScriptedRun.movieStep = inner;
            ScriptedRun.movieStepPasses = int32_t(n);
        };
        return std::string();
    });
    // Every speech bubble once the frame has been drawn: whose it is and what it says.
    platform::RegisterScriptVerb("bubbles", [](const platform::ScriptArgs& a, platform::ScriptStep& step) {
        if (!a.words.empty())
            return std::string("bubbles takes no arguments");
        step.afterFrame = true;
        step.run = [] {
            if (TextBubbleList.empty())
                LogPrintf("Bubbles: none");
            for (const STextBubble& b : TextBubbleList) {
                const char* owner = b.owner && b.owner->GetName() ? b.owner->GetName() : "";
                if (auto* o = dynamic_cast<const CWorldObject*>(b.owner); o && !*owner && o->Definition())
                    owner = o->Definition()->GetName();
                std::string text = b.text;
                std::replace(text.begin(), text.end(), '\n', '|');
                LogPrintf("Bubble over %s%s: %s", owner, b.questionStarts.empty() ? "" : " (questions)",
                          text.c_str());
            }
        };
        return std::string();
    });
    // Where the frame just drawn put the characters' name labels and the speech bubbles, in
    // pixels: whose each box is, so that a run tells which bubble stands by which name.
    platform::RegisterScriptVerb("labels", [](const platform::ScriptArgs& a, platform::ScriptStep& step) {
        if (!a.words.empty())
            return std::string("labels takes no arguments");
        step.afterFrame = true;
        step.run = [] {
            auto nameOf = [](const CNode* node) {
                const char* name = node && node->GetName() ? node->GetName() : "";
                if (auto* o = dynamic_cast<const CWorldObject*>(node); o && !*name && o->Definition())
                    name = o->Definition()->GetName();
                return name;
            };
            const float halfW = float(DX.screenWidth / 2), halfH = float(DX.screenHeight / 2);
            for (const SLabelBox& b : LastLabelBoxes())
                LogPrintf("Label %s at %d %d %d %d", nameOf(b.owner), int((b.left + 1.0f) * halfW),
                          int((b.top + 1.0f) * halfH), int((b.right + 1.0f) * halfW),
                          int((b.bottom + 1.0f) * halfH));
            for (const STextBubble& b : TextBubbleList)
                LogPrintf("Bubble over %s at %d %d %d %d", nameOf(b.owner), int(b.rect[0]), int(b.rect[1]),
                          int(b.rect[2]), int(b.rect[3]));
            // The tutorial's emblem is drawn over what lies under it.
            if (const SViewRect& e = TutorialEmblemRect; !e.IsEmpty())
                LogPrintf("Emblem at %d %d %d %d", int(e.left), int(e.top), int(e.right), int(e.bottom));
        };
        return std::string();
    });
    // The tooltips the frame just drawn shows: each one's text on one line and its box in pixels.
    platform::RegisterScriptVerb("tips", [](const platform::ScriptArgs& a, platform::ScriptStep& step) {
        if (!a.words.empty())
            return std::string("tips takes no arguments");
        step.afterFrame = true;
        step.run = [] {
            const std::vector<SDrawnTooltip> tips = TooltipsDrawnThisFrame();
            if (tips.empty())
                LogPrintf("Tips: none");
            const float halfW = float(DX.screenWidth / 2), halfH = float(DX.screenHeight / 2);
            for (const SDrawnTooltip& tip : tips) {
                std::string text = tip.text;
                std::replace(text.begin(), text.end(), '\n', ' ');
                LogPrintf("Tip at %d %d %d %d: %s", int((tip.box[0] + 1.0f) * halfW),
                          int((tip.box[1] + 1.0f) * halfH), int((tip.box[2] + 1.0f) * halfW),
                          int((tip.box[3] + 1.0f) * halfH), text.c_str());
            }
        };
        return std::string();
    });
    // Where a world object named as `point` names it stands once the frame has been drawn, with
    // the game clock: runs are compared at the same game times, whatever frame reached them.
    platform::RegisterScriptVerb("where", [](const platform::ScriptArgs& a, platform::ScriptStep& step) {
        if (a.text.empty())
            return std::string("where PATH expected: a world object's path such as Hero");
        step.afterFrame = true;
        step.run = [path = a.text] {
            const CWorldObject* object = FindWorldObject(WorldRoot, path.c_str());
            if (!object) {
                LogPrintf("Where %s: not found", path.c_str());
                return;
            }
            const CVector& p = object->position;
            LogPrintf("Where %s at %d ms: %.6f %.6f %.6f", path.c_str(), int(GameClock.gameClock),
                      double(p.x), double(p.y), double(p.z));
        };
        return std::string();
    });
    // Every car of the world once the frame has been drawn, in the world's order: its name (a
    // placed car's definition's), where it stands and the way it faces, so that a run sees cars
    // it cannot name apart, such as the burglary's car beside the placed one it was made from.
    platform::RegisterScriptVerb("cars", [](const platform::ScriptArgs& a, platform::ScriptStep& step) {
        if (!a.words.empty())
            return std::string("cars takes no arguments");
        step.afterFrame = true;
        step.run = [] {
            for (const CWorldObject* car : CarList) {
                if (!car)
                    continue;
                const char* name = car->name && *car->name ? car->name : "";
                if (!*name && car->Definition() && car->Definition()->GetName())
                    name = car->Definition()->GetName();
                const CVector& p = car->position;
                LogPrintf("Car %s at %d ms: %.6f %.6f %.6f angle %.4f", name, int(GameClock.gameClock),
                          double(p.x), double(p.y), double(p.z), double(car->angle));
            }
        };
        return std::string();
    });
    // The speech bubble over a world object named as `point` names it, once the frame has been
    // drawn: its text on one line, the line breaks shown as " | ".
    platform::RegisterScriptVerb("says", [](const platform::ScriptArgs& a, platform::ScriptStep& step) {
        if (a.text.empty())
            return std::string("says PATH expected: a world object's path such as Hero");
        step.afterFrame = true;
        step.run = [path = a.text] {
            const CWorldObject* object = FindWorldObject(WorldRoot, path.c_str());
            const STextBubble* bubble = nullptr;
            for (const STextBubble& b : TextBubbleList)
                if (object && b.owner == object)
                    bubble = &b;
            if (!bubble || bubble->text.empty()) {
                LogPrintf("Says %s: nothing", path.c_str());
                return;
            }
            std::string text;
            for (const char c : bubble->text)
                text += c == '\n' ? std::string(" | ") : std::string(1, c);
            LogPrintf("Says %s: %s", path.c_str(), text.c_str());
        };
        return std::string();
    });
    // The monkey's witness of the edited world (the editor's views only): once the frame is drawn,
    // the world written to FILE as Save World writes it, but the world keeps its own file name and
    // nothing else changes. Not while the game runs, a dialog's call has not returned or a drag is
    // held: the world is in the middle of something then ("Keep world FILE: not now, ...").
    // A FILE ending in ".places" holds, also during a drag, a line for each node of the world tree
    // in its order: its depth, whether it is selected, whether it is a group, its place and its
    // tree text.
    platform::RegisterScriptVerb("keepworld", [](const platform::ScriptArgs& a, platform::ScriptStep& step) {
        if (a.text.empty())
            return std::string("keepworld FILE expected");
        std::error_code ec;
        const std::filesystem::path path = std::filesystem::absolute(a.text, ec);
        if (ec)
            return "'" + a.text + "' is no usable file name";
        step.afterFrame = true;
        step.run = [path, name = a.text] {
            if (path.extension() == ".places" && !GameModeFlag && !IsGameView() && WorldRoot) {
                std::error_code made;
                std::filesystem::create_directories(path.parent_path(), made);
                FILE* out = std::fopen(path.string().c_str(), "w");
                if (!out) {
                    LogPrintf("Keep world %s: cannot be written", name.c_str());
                    return;
                }
                std::vector<const CWorldObject*> above;
                WalkWorldTree(WorldRoot->FirstObject(), [&](CWorldObject* n) {
                    while (!above.empty() && above.back() != n->parent)
                        above.pop_back();
                    std::fprintf(out, "%zu %d %d %.6g %.6g %.6g %s\n", above.size(), n->selected ? 1 : 0,
                                 n->objectKind == CWorldObject::KIND_GROUP ? 1 : 0, double(n->position.x),
                                 double(n->position.y), double(n->position.z), WorldWalk::TreeText(n));
                    above.push_back(n);
                    return true;
                });
                std::fclose(out);
                return;
            }
            // Which dialog is open is named: the monkey learns so that the dialog it meant came.
            const platform::ui::Dialog* open = platform::ui::UnreturnedModal();
            const std::string dialog = open ? "the dialog " + std::to_string(open->ResourceId()) + " \"" +
                                                  open->Caption() + "\" is open"
                                            : std::string();
            const char* busy = GameModeFlag || IsGameView()   ? "the game runs"
                               : open                         ? dialog.c_str()
                               : EditorDrag.mode != DRAG_NONE ? "a drag is held"
                               : !WorldRoot                   ? "there is no world"
                                                              : nullptr;
            if (busy) {
                LogPrintf("Keep world %s: not now, %s", name.c_str(), busy);
                return;
            }
            std::error_code made;
            std::filesystem::create_directories(path.parent_path(), made);
            std::string error;
            if (!SaveWorld(path.string().c_str(), &error))
                LogPrintf("Keep world %s: %s", name.c_str(), error.c_str());
        };
        return std::string();
    });
    platform::RegisterScriptVerb("quit", [](const platform::ScriptArgs& a, platform::ScriptStep& step) {
        if (!a.words.empty())
            return std::string("quit takes no arguments");
        step.run = [] { ScriptedRun.quit = true; };
        return std::string();
    });
}

} // namespace

bool ReadScriptedRun(std::string& error)
{
    ScriptedRun = SScriptedRun();
    ScriptedRun.fixedStep = Switch("VAREK_FIXED_STEP");
    if (!ReadSnapshotFrames(std::getenv("VAREK_SNAPSHOTS"), error))
        return false;
    TaskCounts = STaskCounts();
    if (const char* counts = std::getenv("VAREK_TASK_COUNTS"); counts && *counts) {
        // Relative to the folder the run started in, whatever the game makes current later.
        std::error_code ec;
        ScriptedRun.taskCountsFile = std::filesystem::absolute(counts, ec).string();
        if (ec) {
            error = std::string("VAREK_TASK_COUNTS: '") + counts + "' is no usable file name";
            return false;
        }
        TaskCounts.on = true;
    }
    const char* script = std::getenv("VAREK_INPUT_SCRIPT");
    if (script && *script) {
        AddGameVerbs();
        if (!ScriptedRun.script.Load(script, error))
            return false;
    }
    // The hover picking follows the pointer: a scripted or fixed-step run sees only its own moves.
    platform::SetScriptOwnsPointer(ScriptedRun.fixedStep || ScriptedRun.script.Size() > 0);
    if (ScriptedRun.fixedStep) {
        LogPrintf("Fixed step: %u ms a frame", unsigned(FakeRecordingStepMs));
        // The tool windows' timers (a tip's delay, a drag's scrolling) count frames too.
        platform::ui::SetTimerClock([] { return uint32_t(ScriptedRun.frame) * FakeRecordingStepMs; });
    }
    if (script && *script)
        LogPrintf("Input script '%s': %u events", script, unsigned(ScriptedRun.script.Size()));
    return true;
}

bool ReadExitAfterFrames(int32_t& frames, std::string& error)
{
    const char* value = std::getenv("VAREK_EXIT_AFTER_FRAMES");
    if (!value || !*value)
        return true;
    // A count that is not one would leave a run that never ends.
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(value, &end, 10);
    if (end == value || *end || errno == ERANGE || n < 0 || n > INT32_MAX || *value == '-' || *value == '+' ||
        *value == ' ') {
        error = std::string("VAREK_EXIT_AFTER_FRAMES: '") + value + "' is no number of frames (0 or more)";
        return false;
    }
    frames = int32_t(n);
    return true;
}

bool ScriptedRunActive()
{
    return ScriptedRun.fixedStep || ScriptedRun.snapshotAll || !ScriptedRun.snapshotFrames.empty() ||
           !ScriptedRun.loadingSnapshotFrames.empty() || ScriptedRun.script.Size() > 0;
}

bool ScriptedRunBeforeFrame()
{
    if (ScriptedRun.queuedFrame >= ScriptedRun.frame)
        return false;
    // A `waitfor` line holds the script: the frames go on being drawn, its count stands still.
    ScriptedRun.held = platform::ScriptHolds();
    if (ScriptedRun.held)
        return false;
    ScriptedRun.queuedFrame = ScriptedRun.frame;
    CheckPick();
    bool queued = false;
    if (int32_t* press = ScriptedRun.objectPress; press[0] == ScriptedRun.frame) {
        platform::QueueMouseButton(nullptr, platform::MouseButton::Left, true, 1, press[1], press[2]);
        platform::QueueMouseButton(nullptr, platform::MouseButton::Left, false, 1, press[1], press[2]);
        press[0] = -1;
        queued = true;
    }
    return ScriptedRun.script.RunBeforeFrame(ScriptedRun.frame) || queued;
}

bool ScriptedRunMoviePass()
{
    if (!ScriptedRun.movieStep || --ScriptedRun.movieStepPasses > 0)
        return false;
    const std::shared_ptr<platform::InputScript> inner = std::move(ScriptedRun.movieStep);
    ScriptedRun.movieStep.reset();
    return inner->RunBeforeFrame(0);
}

bool ScriptedModalFrameBefore()
{
    ScriptedRunBeforeFrame();
    return !ScriptedRun.quit && ScriptedRun.frame <= ScriptedRun.script.LastFrame();
}

bool ScriptedRunAfterFrame()
{
    if (ScriptedRun.held) {
        ScriptedRun.held = false;
        return false;
    }
    const int32_t frame = ScriptedRun.frame++;
    if (GameClock.fakeRecording)
        ++ScriptedRun.fakeRecordingFrames;
    const auto& frames = ScriptedRun.snapshotFrames;
    if (ScriptedRun.snapshotAll || std::find(frames.begin(), frames.end(), frame) != frames.end())
        WriteSnapshot(frame);
    ScriptedRun.script.RunAfterFrame(frame);
    platform::NoteFrameDone(frame);
    return true;
}

bool ScriptedRunPictureDue()
{
    const auto listed = [](const std::vector<int32_t>& frames, int32_t frame) {
        return std::find(frames.begin(), frames.end(), frame) != frames.end();
    };
    return ScriptedRun.snapshotAll || ScriptedRun.fakeRecordingSnapshots ||
           listed(ScriptedRun.snapshotFrames, ScriptedRun.frame) ||
           listed(ScriptedRun.loadingSnapshotFrames, ScriptedRun.loadingFrame) ||
           ScriptedRun.script.HasAfterFrameSteps(ScriptedRun.frame);
}

void EndScriptedRun()
{
    platform::SetScriptOwnsPointer(false);
    if (TaskCounts.on) {
        TaskCounts.on = false;
        const std::string text = TaskCountsText();
        const std::string& file = ScriptedRun.taskCountsFile;
        FILE* f = std::fopen(file.c_str(), "wb");
        const bool written = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
        if ((f && std::fclose(f) != 0) || !written) {
            LogPrintf("VAREK_TASK_COUNTS: cannot write '%s'", file.c_str());
            std::fprintf(stderr, "VAREK_TASK_COUNTS: cannot write '%s'\n", file.c_str());
        }
    }
    if (!ScriptedRunActive())
        return;
    LogPrintf("Scripted run ended after %d frames; fake recording was on in %d", int(ScriptedRun.frame),
              int(ScriptedRun.fakeRecordingFrames));
}

void UseScriptedLoadingScreen()
{
    if (ScriptedRun.fixedStep) {
        LoadingScreenHooks.clock = [] { return int64_t(FixedLoadingClock()); };
        LoadingScreenHooks.pumpMessage = FixedLoadingStep;
    }
    const bool saving = ScriptedRun.snapshotAll || !ScriptedRun.loadingSnapshotFrames.empty();
    if (saving && LoadingScreenHooks.draw && LoadingScreenHooks.draw != DrawAndSaveLoadingScreen) {
        s_drawLoadingScreen = LoadingScreenHooks.draw;
        LoadingScreenHooks.draw = DrawAndSaveLoadingScreen;
    }
}

uint32_t FixedStepTime()
{
    ScriptedRun.stepTime += FakeRecordingStepMs;
    return ScriptedRun.stepTime;
}
