/*
 * Draws the 2-D layers over a rendered frame and presents it. Statistics text and the editor's
 * rubber band are written straight into the locked back surface, progress bars and the HUD's
 * action bubble are blitted from pictures, and name labels and speech bubbles are laid out as
 * boxes in interface units (-1..1 across the screen) so that they stay clear of one another. The
 * world counts and the hidden-character test both read this frame's VisibleObjects, so they must
 * run after the world pass. DrawLabelsAndBubbles places the names, then bubbles beside them, then
 * moves any name a bubble covers; the names' final boxes are kept for LastLabelBoxes.
 * UpdateViewRect puts the back surface on screen and recovers lost surfaces.
 */
#include "GAMES/Rulo2/render/Overlays.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/Texture.h"
#include "GAMES/Rulo2/TexturePage.h"
#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/behaviour/LogicQueries.h"
#include "GAMES/Rulo2/interface/CTextTree.h"
#include "GAMES/Rulo2/interface/InterfaceGlobals.h"
#include "GAMES/Rulo2/interface/ScreenQuads.h"
#include "GAMES/Rulo2/interface/ScreenRequests.h"
#include "GAMES/Rulo2/interface/TextBubbles.h"
#include "GAMES/Rulo2/render/DeviceHelpers.h"
#include "GAMES/Rulo2/render/EditorHelpers.h"
#include "GAMES/Rulo2/render/FramePasses.h"
#include "GAMES/Rulo2/render/RenderGlobals.h"
#include "GAMES/Rulo2/render/ViewRects.h"
#include "GAMES/Rulo2/world/CMeshNode.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/GamePasses.h"
#include "GAMES/Rulo2/world/HouseFloors.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldRays.h"
#include "LIBS/System/sString.h"
#include "platform/gdi/Gdi.h"

SWorldStatistics WorldStatistics;

// Fewer decimals as the rate grows: 0.5 gives "0.50", 5.34 gives "5.3", 60.4 gives "60".
std::string FormatFrameRate(float rate)
{
    char text[64];
    if (rate == 0.0f)
        std::snprintf(text, sizeof text, "Framerate: 0");
    else if (rate < 1.0f)
        std::snprintf(text, sizeof text, "Framerate: %.2f", double(rate));
    else if (rate < 10.0f)
        std::snprintf(text, sizeof text, "Framerate: %.1f", double(rate));
    else
        std::snprintf(text, sizeof text, "Framerate: %.0f", double(rate));
    return text;
}

// The three fields are hours, minutes and seconds, and the milliseconds are dropped. Example:
// 3725000 ms gives " 1:02.05".
std::string FormatGameClock(int32_t ms)
{
    char text[64];
    const int32_t seconds = ms / 1000;
    std::snprintf(text, sizeof text, "%2d:%02d.%02d", seconds / 3600, (seconds / 60) % 60, seconds % 60);
    return text;
}

const char* GamePhaseWord(int32_t phase)
{
    switch (phase) {
    case 0:
        return "REALTIME";
    case 1:
        return "PLANNING";
    case 2:
        return "BURGLARY";
    default:
        // Every phase value not listed gets this word.
        return "UNDEFINFED";
    }
}

const char* RecordStateWord(int32_t state)
{
    switch (state) {
    case 0:
        return "NORMAL";
    case 1:
        return "RECORD";
    case 2:
        return "REPLAY";
    case 3:
        return "CONTINUE";
    case 4:
        return "LOAD";
    default:
        return "UNDEFINFED";
    }
}

namespace {

// Bytes are bit depth times width times height of the described surface: 256x256 at 16 bits gives
// 131072. A null or unreadable surface counts 0.
uint32_t SurfaceBytes(const CTextureSurface* s)
{
    if (!s || !s->surface)
        return 0;
    DDSURFACEDESC2 d;
    if (FAILED(s->surface->GetSurfaceDesc(&d)))
        return 0;
    return d.ddpfPixelFormat.dwRGBBitCount * d.dwHeight * d.dwWidth / 8;
}

std::string ByteSize(uint32_t bytes)
{
    char text[32];
    FormatByteSize(bytes, text, int(sizeof text));
    return text;
}

} // namespace

void RecountWorldStatistics(int32_t gameClock)
{
    SWorldStatistics& s = WorldStatistics;
    // The figures are recounted at most once per 500 ms of game clock; a clock within 500 ms of
    // the last recount, earlier or later, keeps the old figures.
    if (std::abs(gameClock - s.lastRecount) <= 500)
        return;
    const int32_t last = gameClock;
    // All counts are zeroed by assigning a fresh struct, and then the recount time is written
    // back.
    s = SWorldStatistics();
    s.lastRecount = last;
    s.checkedGroups = VisibleGroupCount;
    s.checkedModels = VisibleObjectCount;
    // The set counts a texture shared by several batches once; a batch's page is counted instead
    // of its own texture when it has one.
    std::set<const CTextureSurface*> used;
    for (const SVisibleEntry& e : VisibleObjects) {
        const CWorldObject* n = e.node;
        // Groups are counted and then skipped; entries with no model count for nothing.
        if (n->objectKind == CWorldObject::KIND_GROUP) {
            ++s.visibleGroups;
            continue;
        }
        if (!e.model)
            continue;
        ++s.visibleModels;
        if (n->objectKind == CWorldObject::KIND_OBJECT)
            ++s.localObjects;
        s.triangles += int32_t(e.model->triangleCount);
        s.vertices += int32_t(e.model->vertexCount);
        ForEachMesh(e.model, [&](CMeshNode* mesh) {
            for (int32_t k = 0; k < mesh->materialCount; ++k) {
                const CMeshMaterial& m = mesh->materials[k];
                if (m.page)
                    used.insert(m.page);
                else if (m.texture)
                    used.insert(m.texture);
            }
        });
    }
    for (const CTextureSurface* t : used)
        s.textureMemory += SurfaceBytes(t);
    // The shadow textures of what is shown: the world's walk counts them (the game shows none).
    if (!GameModeFlag && WorldRoot) {
        uint32_t triangles = 0, vertices = 0, passed = 0, shadowBytes = 0;
        GatherDrawStatistics(WorldRoot->FirstObject(), triangles, vertices, passed, shadowBytes);
        s.shadowTextureMemory = shadowBytes;
    }
}

void CountModelStatistics(CModelNode* node, int32_t& triangles, int32_t& vertices)
{
    // Both outputs are zeroed first, so a null node yields 0 and 0.
    triangles = vertices = 0;
    if (!node)
        return;
    auto count = [&](CMeshNode* mesh) {
        triangles += mesh->triangleCount;
        vertices += mesh->vertexCount;
    };
    // The node itself counts only when it is a mesh; the meshes under it are walked from its first
    // model child.
    if (node->modelKind == CModelNode::KIND_MESH)
        count(static_cast<CMeshNode*>(node));
    if (CModelNode* child = node->FirstModelChild())
        WalkMeshTree(child, count);
}

uint32_t ModelTextureMemory(CRootNode* model, int32_t gameClock)
{
    // The statics are a one-entry cache shared by every caller: the same model asked again within
    // 500 ms of game clock gets the old total. The start value lies far in the past, so the first
    // call always counts.
    static uint32_t bytes = 0;
    static int32_t lastRecount = -1000000;
    static const CRootNode* counted = nullptr;
    if (model == counted && std::abs(gameClock - lastRecount) <= 500)
        return bytes;
    counted = model;
    lastRecount = gameClock;
    std::set<const CTextureSurface*> used;
    ForEachMesh(model, [&](CMeshNode* mesh) {
        for (int32_t k = 0; k < mesh->materialCount; ++k) {
            const CMeshMaterial& m = mesh->materials[k];
            if (m.page)
                used.insert(m.page);
            else if (m.texture)
                used.insert(m.texture);
        }
    });
    bytes = 0;
    for (const CTextureSurface* t : used)
        bytes += SurfaceBytes(t);
    return bytes;
}

void BuildStatisticsLines(const SStatisticsInput& in, std::vector<SOverlayLine>& lines)
{
    lines.clear();
    char text[128];
    const int width = DX.screenWidth;
    if (in.statisticsOn) {
        std::snprintf(text, sizeof text, "%dx%dx%d", DX.screenWidth, DX.screenHeight, DX.screenDepth);
        lines.push_back({2, 2, false, text});
        lines.push_back({2, 15, false, FormatFrameRate(in.frameRate)});
    }
    // The counts are the developer's reading, not the player's: over the HUD they come with the
    // statistics switch like the rest of the overlay (it starts off); the editor's views of the
    // world show them always.
    if ((in.hudIsCurrent && in.statisticsOn) || (!in.hudIsCurrent && in.worldView)) {
        const SWorldStatistics& s = WorldStatistics;
        auto line = [&](int y, const char* format, int value) {
            std::snprintf(text, sizeof text, format, value);
            lines.push_back({2, y, false, text});
        };
        line(28, "Triangles: %d", s.triangles);
        line(41, "Vertices: %d", s.vertices);
        line(54, "Checked Groups: %d", s.checkedGroups);
        line(67, "Visible Groups: %d", s.visibleGroups);
        line(80, "Checked Models: %d", s.checkedModels);
        line(93, "Visible Models: %d", s.visibleModels);
        // The two local-object counts are shown as one sum.
        line(106, "Local Objects: %d", s.localObjects + s.localObjects2);
        lines.push_back({2, 119, false, "Texture-Memory: " + ByteSize(s.textureMemory)});
        lines.push_back(
            {2, 132, false, "Shadow-Tex-Memory: " + ByteSize(GameModeFlag ? 0u : s.shadowTextureMemory)});
        int hx = 0, hy = 0, hz = 0;
        // Each coordinate is rounded to the nearest integer; with no hero the line reads 0/0/0.
        if (in.heroPosition) {
            hx = int(std::lround(in.heroPosition[0]));
            hy = int(std::lround(in.heroPosition[1]));
            hz = int(std::lround(in.heroPosition[2]));
        }
        std::snprintf(text, sizeof text, "Hero Position: %d/%d/%d", hx, hy, hz);
        lines.push_back({2, 145, false, text});
    }
    // Over the HUD: clock, speed, phase and record state in the right column, only with statistics
    // on. Elsewhere: the model's counts, the state panel and the view's name.
    if (in.hudIsCurrent) {
        if (in.statisticsOn) {
            lines.push_back({width - 2, 2, true, FormatGameClock(in.gameClock)});
            std::snprintf(text, sizeof text, "%d%%", in.gameSpeed);
            lines.push_back({width - 2, 15, true, text});
            lines.push_back({width - 2, 28, true, GamePhaseWord(in.gamePhase)});
            lines.push_back({width - 2, 41, true, RecordStateWord(in.recordState)});
            if (in.pathFinished)
                lines.push_back({width - 2, 54, true, "PATH FINISHED"});
        }
    } else {
        if (in.modelView) {
            auto line = [&](int y, const char* format, int value) {
                std::snprintf(text, sizeof text, format, value);
                lines.push_back({2, y, false, text});
            };
            line(28, "Triangles: %d", in.modelTriangles);
            line(41, "Vertices: %d", in.modelVertices);
            // The texture memory is shown only while no node is selected.
            if (!in.nodeSelected)
                lines.push_back({2, 54, false, "Texture-Memory: " + ByteSize(in.modelTextureMemory)});
        }
        if (const SStatisticsInput::StatePanel* p = in.statePanel) {
            // The panel stands at the picture's foot, which no menu bar hides: its last line
            // shows whole.
            int y = DX.screenHeight - 95 - in.top;
            auto add = [&](const std::string& t) {
                lines.push_back({2, y, false, t});
                y += 13;
            };
            std::snprintf(text, sizeof text, "'%s' (%s)", p->object, p->state);
            add(text);
            std::snprintf(text, sizeof text, "start: %.2fs (%.2fs)", double(p->start),
                          double(p->startLength));
            add(text);
            std::snprintf(text, sizeof text, "end: %.2fs (%.2fs)", double(p->end), double(p->endLength));
            add(text);
            std::snprintf(text, sizeof text, "speed: %d%%", p->speed);
            add(text);
            // A negative event time means none is set.
            if (p->event < 0.0f) {
                add("event: not set");
            } else {
                std::snprintf(text, sizeof text, "event: %.2fs", double(p->event));
                add(text);
            }
            if (p->sounds.empty()) {
                add("sounds: none set");
            } else {
                std::string t = "sounds:";
                for (const auto& [name, at] : p->sounds) {
                    std::snprintf(text, sizeof text, " (%.2fs)", double(at));
                    t += " " + name + text;
                }
                add(t);
            }
        }
        if (in.viewName)
            lines.push_back({width - 2, 2, true, in.viewName});
    }
    for (SOverlayLine& l : lines)
        l.y += in.top;
}

void DrawStatistics(const SStatisticsInput& input)
{
    // The world counts come from this frame's visible objects, so they are gathered here, after
    // the world pass and before its list is reset.
    if ((input.hudIsCurrent && input.statisticsOn) || (!input.hudIsCurrent && input.worldView))
        RecountWorldStatistics(input.gameClock);
    std::vector<SOverlayLine> lines;
    BuildStatisticsLines(input, lines);
    // With nothing to write and no band, the surface is not locked at all.
    if ((lines.empty() && !input.rubberBand) || !DX.backSurface)
        return;
    static platform::TextFont font;
    // The font is made once, at size 11, on first use; if that fails the overlay is skipped for
    // this frame and tried again on the next.
    if (!font.IsLoaded() && !font.Create(11))
        return;
    DDSURFACEDESC2 desc;
    if (FAILED(DX.backSurface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr)) || !desc.lpSurface)
        return;
    const int w = int(desc.dwWidth), h = int(desc.dwHeight);
    const int bytes = int(desc.ddpfPixelFormat.dwRGBBitCount / 8);
    auto* base = static_cast<uint8_t*>(desc.lpSurface);
    // Text is drawn on 32-bit pixels; other formats go through a converted copy.
    std::vector<uint32_t> copy;
    uint32_t* pixels = reinterpret_cast<uint32_t*>(base);
    int pitch = int(desc.lPitch);
    // Drawing goes straight to the surface only for 4-byte pixels with red in 0xFF0000; any other
    // format is read into a 32-bit copy, drawn on and written back pixel by pixel at the end.
    const bool direct = bytes == 4 && desc.ddpfPixelFormat.dwRBitMask == 0xFF0000;
    if (!direct) {
        copy.resize(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                copy[size_t(y) * size_t(w) + size_t(x)] = D3DReadARGB(
                    desc.ddpfPixelFormat, base + size_t(y) * size_t(desc.lPitch) + size_t(x * bytes));
        pixels = copy.data();
        pitch = w * 4;
    }
    for (const SOverlayLine& l : lines) {
        // A right-aligned line's x is its right edge, so the text's width is taken off it.
        const int x = l.rightAligned ? l.x - font.TextWidth(l.text) : l.x;
        font.DrawText(pixels, w, h, pitch, x, l.y, l.text, 0xFFFFFF);
    }
    // A white dotted frame, as a focus rectangle is drawn.
    auto dottedFrame = [&](int x0, int y0, int x1, int y1) {
        auto dot = [&](int x, int y) {
            // Only pixels inside the surface whose x + y is even are set, which gives the dotted
            // look; `pixels` is the copy or the surface itself.
            if (x >= 0 && y >= 0 && x < w && y < h && ((x + y) & 1) == 0)
                *reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) + size_t(y) * size_t(pitch) +
                                             size_t(x) * 4) = 0xFFFFFFFFu;
        };
        for (int x = x0; x <= x1; ++x) {
            dot(x, y0);
            dot(x, y1);
        }
        for (int y = y0; y <= y1; ++y) {
            dot(x0, y);
            dot(x1, y);
        }
    };
    if (!input.hudIsCurrent && input.rubberBand) {
        // From the drag start to the mouse.
        dottedFrame(
            std::min(input.bandStart[0], input.bandEnd[0]), std::min(input.bandStart[1], input.bandEnd[1]),
            std::max(input.bandStart[0], input.bandEnd[0]), std::max(input.bandStart[1], input.bandEnd[1]));
    }
    if (const SStatisticsInput::StatePanel* p = input.hudIsCurrent ? nullptr : input.statePanel;
        p && p->field >= 0) {
        // The object editor's field the keys act on: its line framed.
        const int y = DX.screenHeight - 95 + 13 * p->field;
        for (const SOverlayLine& l : lines)
            if (!l.rightAligned && l.x == 2 && l.y == y)
                dottedFrame(0, y - 1, 2 + font.TextWidth(l.text) + 1, y + 12);
    }
    // The copy goes back to the surface while it is still locked.
    if (!direct) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                D3DWriteARGB(desc.ddpfPixelFormat, base + size_t(y) * size_t(desc.lPitch) + size_t(x * bytes),
                             copy[size_t(y) * size_t(w) + size_t(x)]);
    }
    DX.backSurface->Unlock(nullptr);
}

int32_t ClientWidth = 0, ClientHeight = 0;
bool (*OverlayWindowVisible)() = nullptr;
bool (*RedrawGameFrame)() = nullptr;

namespace {
// The HRESULT on which the loop below tries the present again.
constexpr HRESULT kWasStillDrawing = MakeDDResult(540);
}

bool UpdateViewRect()
{
    // Returns false when there is nothing to present, no window or no readable client area; a
    // resized window returns what InitDirectX returns; every other path returns true.
    if (!DX.initialised || !DX.primary || !DX.backSurface)
        return false;
    for (;;) {
        HRESULT hr = DD_OK;
        if (WindowedFlag) {
            platform::Window* window = DX.mainWindow;
            if (!window)
                return false;
            // The window's position is recorded only when it is neither maximised nor minimised.
            if (!window->IsZoomed() && !window->IsIconic()) {
                platform::RECT frame;
                if (window->GetWindowRect(frame)) {
                    DX.windowX = frame.left;
                    DX.windowY = frame.top;
                }
            }
            platform::RECT client;
            if (!window->GetClientRect(client))
                return false;
            ClientWidth = client.right - client.left;
            ClientHeight = client.bottom - client.top;
            platform::POINT origin;
            window->ClientToScreen(origin);
            ::RECT dest{origin.x, origin.y, origin.x + ClientWidth, origin.y + ClientHeight};
            ::RECT source{0, 0, DX.screenWidth, DX.screenHeight};
            // The whole back surface is copied into the client area, stretched when the sizes
            // differ; a differing size then rebuilds DirectX so that later frames match the
            // window.
            hr = DX.primary->Blt(&dest, DX.backSurface, &source, DDBLT_WAIT, nullptr);
            if (SUCCEEDED(hr) && (DX.screenWidth != ClientWidth || DX.screenHeight != ClientHeight))
                return InitDirectX();
        } else if (OverlayWindowVisible && OverlayWindowVisible()) {
            // Full screen with the overlay window showing is copied rather than flipped.
            hr = DX.primary->Blt(nullptr, DX.backSurface, nullptr, DDBLT_WAIT, nullptr);
        } else {
            hr = DX.primary->Flip(nullptr, DDFLIP_WAIT);
        }
        // Lost surfaces are restored, or DirectX rebuilt if that fails, and the frame is drawn
        // again through the hook; the present itself is not repeated here.
        if (hr == DDERR_SURFACELOST) {
            if ((RestoreSurfaces() || InitDirectX()) && RedrawGameFrame)
                RedrawGameFrame();
            return true;
        }
        // Any other result ends the loop as presented.
        if (hr == kWasStillDrawing)
            continue;
        return true;
    }
}

SActionBubble ActionBubble;

void DrawActionBubble(bool hudIsCurrent, CWorldObject* target, int32_t now, int32_t mouseX, int32_t mouseY)
{
    SActionBubble& b = ActionBubble;
    // Only states 2 and 3 are drawn: state 2 plays the opening frames and turns into 3, and state
    // 3 shows the three slices with hover.
    if (!hudIsCurrent || (b.state != 2 && b.state != 3))
        return;
    const int32_t w = DX.screenWidth, h = DX.screenHeight;
    // The anchor goes above the target's head. Without a target, a figure index picks a cell of a
    // 5x3 grid about the centre, and with neither the last anchor stays. Example: on 800x600,
    // figure 7 gives (400, 252) and figure 0 gives (176, 132).
    if (target) {
        CRootNode* model = target->GetShapeRoot();
        const float top = model ? model->boundsMax.y * target->scale : 0.0f;
        int32_t screen[2];
        ProjectToScreen(target->position + CVector(0, top, 0), screen);
        b.anchor[0] = screen[0];
        b.anchor[1] = screen[1];
    } else if (b.figure >= 0) {
        const int32_t i = b.figure;
        b.anchor[0] = w / 2 - int32_t(float((i % 5) - 2) * float(w) * -0.14f);
        b.anchor[1] =
            int32_t(float(w) * -0.06f) - int32_t(float(((i / 5) % 3) - 1) * float(h) * -0.2f) + h / 2;
    }
    // The anchor stays 60 px from the sides and 30 from the top and bottom; the bubble's corner
    // lies 61 to its left and 30 above it.
    const int32_t x = std::clamp(b.anchor[0], 60, std::max(60, w - 60));
    const int32_t y = std::clamp(b.anchor[1], 30, std::max(30, h - 30));
    const int32_t left = x - 61, topY = y - 30;
    b.topLeft[0] = left;
    b.topLeft[1] = topY;
    if (b.state == 2) {
        // One frame every 50 ms: frame 10 comes at 500 ms, and from 550 ms it is held and the
        // state becomes 3. A start time still ahead of now gives frame 0.
        int32_t frame = (now - b.startTime) / 50;
        if (frame > 10) {
            frame = 10;
            b.state = 3;
        }
        b.frame = std::max(frame, 0);
        if (IDirectDrawSurface7* s = InterfaceBitmaps.table11[b.frame]) {
            DDSURFACEDESC2 d;
            s->GetSurfaceDesc(&d);
            BlitSurfaceRect(s, left, topY, 0, 0, int32_t(d.dwWidth), int32_t(d.dwHeight));
        }
        return;
    }
    // Three hot spots of radius 20 px: left is 1, middle 0, right 2. Where two meet, the later
    // test wins.
    auto near = [&](int32_t cx, int32_t cy) {
        const double dx = mouseX - cx, dy = mouseY - cy;
        return std::sqrt(dx * dx + dy * dy) < 20.0;
    };
    int32_t hovered = -1;
    if (near(left + 22, topY + 30))
        hovered = 1;
    if (near(left + 61, topY + 20))
        hovered = 0;
    if (near(left + 99, topY + 30))
        hovered = 2;
    // A change of hover restarts the clock, so the newly hovered slice plays from its first frame.
    if (hovered != b.hovered) {
        b.hovered = hovered;
        b.startTime = now;
    }
    // Twenty frames of 50 ms loop once a second; a negative result from an earlier start is raised
    // to 0 below.
    const int32_t animation = ((now - b.startTime) / 50) % 20;
    b.frame = animation;
    const struct
    {
        int32_t x, width, value;
    } slices[3] = {{0, 45, 1}, {45, 32, 0}, {77, 44, 2}};
    for (const auto& slice : slices) {
        const int32_t frame = slice.value == hovered ? std::max(animation, 0) : 0;
        if (IDirectDrawSurface7* s = InterfaceBitmaps.table20[frame]) {
            DDSURFACEDESC2 d;
            s->GetSurfaceDesc(&d);
            BlitSurfaceRect(s, left + slice.x, topY, slice.x, 0, slice.width, int32_t(d.dwHeight));
        }
    }
}

void DrawObjectOverlays(const std::vector<SCharacterProgress>& characters, IDirectDrawSurface7* background,
                        IDirectDrawSurface7* fill, float heightOffset)
{
    if (!background || !DX.device)
        return;
    DDSURFACEDESC2 bd;
    background->GetSurfaceDesc(&bd);
    // A wide picture is shrunk to an eighth of the screen's width: the bar belongs to one figure.
    const float shrink =
        std::min(1.0f, float(std::max(DX.screenWidth / 8, 1)) / float(std::max<uint32_t>(bd.dwWidth, 1)));
    const int32_t bw = std::max(int32_t(float(bd.dwWidth) * shrink), 1);
    // Shrunk, it keeps a height the eye finds.
    const int32_t bh = std::max(int32_t(float(bd.dwHeight) * shrink), std::min(int32_t(bd.dwHeight), 6));
    // The bar stands clear of the name label, a one-line box (under a fifteenth of the screen's
    // height) that stands on the same point.
    const int32_t gap = DX.screenHeight / 15;
    for (const SCharacterProgress& c : characters) {
        // A missing character or a negative progress draws no bar.
        if (!c.character || c.progress < 0.0f)
            continue;
        CRootNode* model = c.character->GetShapeRoot();
        // heightOffset is added before the scale, so it scales with the character.
        float top = (model ? model->boundsMax.y : 0.0f) + heightOffset;
        if (c.character->scale != 1.0f)
            top *= c.character->scale;
        int32_t screen[2];
        ProjectToScreen(c.character->position + CVector(0, top, 0), screen);
        // The bar is centred on the projected point and clamped to lie whole on the screen.
        const int32_t x = std::clamp(screen[0] - bw / 2, 0, std::max(0, DX.screenWidth - bw));
        const int32_t y = std::clamp(screen[1] - gap - bh, 0, std::max(0, DX.screenHeight - bh));
        StretchBlitRect(background, x, y, bw, bh, 0, 0, int32_t(bd.dwWidth), int32_t(bd.dwHeight));
        if (fill) {
            DDSURFACEDESC2 fd;
            fill->GetSurfaceDesc(&fd);
            // The fill is the bar's width times the progress, capped at 1: 0.4 on a 100-px bar
            // gives 40 px, with the whole fill picture squeezed into that width.
            const float f = std::min(c.progress, 1.0f);
            const int32_t width = int32_t(float(bw) * f);
            if (width > 0)
                StretchBlitRect(fill, x, y, width, bh, 0, 0, int32_t(fd.dwWidth), int32_t(fd.dwHeight));
        }
    }
}

namespace {

// The labels' text: small glyphs, at most this many characters per line.
constexpr float kLabelGlyph[2] = {0.03f, 0.05f};
constexpr float kLabelSpacing[2] = {0.025f, 0.045f};
constexpr int32_t kLabelWrap = 24;
// Inner margin on each side of a box's text, in interface units.
constexpr float kLabelMargin = 0.02f;
// Boxes under the HUD bar's panels would not be read.
constexpr float kAboveTheBar = 0.62f;

// The point just above a character's model, in interface units; false when
// the device cannot project it.
bool HeadPoint(const CWorldObject* object, float* x, float* y)
{
    // Screens under 2 pixels are refused, since the conversion below divides by half the size.
    if (!object || DX.screenWidth < 2 || DX.screenHeight < 2)
        return false;
    CRootNode* model = object->GetShapeRoot();
    float top = model ? model->boundsMax.y : 0.0f;
    if (object->scale != 1.0f)
        top *= object->scale;
    int32_t screen[2];
    ProjectToScreen(object->position + CVector(0, top, 0), screen);
    // (-1, -1) from ProjectToScreen is taken as a point it could not place. Otherwise x is pixel /
    // (width / 2) - 1: pixel 600 on an 800 screen gives 0.5.
    if (screen[0] == -1 && screen[1] == -1)
        return false;
    *x = float(screen[0]) / float(DX.screenWidth / 2) - 1.0f;
    *y = float(screen[1]) / float(DX.screenHeight / 2) - 1.0f;
    return true;
}

} // namespace

SLabelBox PlaceBoxBy(const SLabelBox& by, float width, float height, const std::vector<SLabelBox>& drawn,
                     const std::vector<SLabelBox>* firm)
{
    constexpr float kGap = 0.005f;
    auto meetsAny = [](const SLabelBox& b, const std::vector<SLabelBox>& boxes) {
        for (const SLabelBox& o : boxes)
            if (b.left < o.right && o.left < b.right && b.top < o.bottom && o.top < b.bottom)
                return true;
        return false;
    };
    // Twelve spots are tried in turn: above and then below `by` (centred, right-aligned,
    // left-aligned), then left and then right of it (centred, top-aligned, bottom-aligned), each
    // kGap away.
    const float middleX = (by.left + by.right) / 2, middleY = (by.top + by.bottom) / 2;
    std::vector<SLabelBox> places;
    for (float top : {by.top - kGap - height, by.bottom + kGap})
        for (float left : {middleX - width / 2, by.right - width, by.left})
            places.push_back({left, top, left + width, top + height});
    for (float left : {by.left - kGap - width, by.right + kGap})
        for (float top : {middleY - height / 2, by.top, by.bottom - height})
            places.push_back({left, top, left + width, top + height});
    const auto onScreen = [](const SLabelBox& b) {
        // On screen means within -1..1 sideways and from -1 down to kAboveTheBar.
        return b.left >= -1.0f && b.right <= 1.0f && b.top >= -1.0f && b.bottom <= kAboveTheBar;
    };
    for (const SLabelBox& b : places)
        if (onScreen(b) && !meetsAny(b, drawn))
            return b;
    // Every place by it is taken: boxes that can give way make room.
    if (firm)
        for (const SLabelBox& b : places)
            if (onScreen(b) && !meetsAny(b, *firm))
                return b;
    // The last resort stands over the middle of `by`'s top and is pushed clear of `drawn` up or
    // down, trying above first.
    return KeepLabelApart(PlaceLabelBox(middleX, by.top, width, height), drawn, true);
}

namespace {

// A box's text as drawn (wrapped) and the box's size.
struct STextLayout
{
    std::string shown;
    float width = 0, height = 0;
};

STextLayout MeasureTextBox(const char* text, bool wrap)
{
    sString wrapped(text);
    // Wrapping breaks the text at kLabelWrap characters; the box's size adds the margin on each
    // side.
    if (wrap)
        wrapped.wordWrap(kLabelWrap);
    STextLayout layout;
    layout.shown.assign(wrapped.c_str(), size_t(wrapped.length));
    float size[2];
    LabelTextSize(layout.shown, kLabelGlyph, kLabelSpacing, size);
    layout.width = size[0] + 2 * kLabelMargin;
    layout.height = size[1] + 2 * kLabelMargin;
    return layout;
}

void DrawBoxAt(const std::string& shown, const SLabelBox& box)
{
    const int32_t time = MenuClock();
    // Over the world whatever its depth; the box's own passes keep the text on top.
    SetZEnable(false);
    // A dark gradient at alpha 0.6, with the text inset by the margin. Depth testing is switched
    // back on afterwards whatever it was before.
    const float boxTop[4] = {0.0f, 0.0f, 0.0f, 0.6f}, boxBottom[4] = {0.2f, 0.2f, 0.3f, 0.6f};
    DrawShadedBox(box.left, box.top, boxTop, box.right, box.bottom, boxBottom, time);
    DrawLabelText(shown, kLabelGlyph, kLabelSpacing, box.left + kLabelMargin, box.top + kLabelMargin, time);
    SetZEnable(true);
}

} // namespace

SLabelBox DrawTextBox(const char* text, float headX, float headY, std::vector<SLabelBox>* drawn, bool wrap,
                      bool aboveFirst, const SLabelBox* by)
{
    const STextLayout layout = MeasureTextBox(text, wrap);
    // Without `drawn` the box stands at its head spot and may cover other boxes. With it the box
    // is placed beside `by` or pushed apart, and appended so that later boxes avoid it.
    SLabelBox box = PlaceLabelBox(headX, headY, layout.width, layout.height);
    if (drawn) {
        box = by ? PlaceBoxBy(*by, layout.width, layout.height, *drawn)
                 : KeepLabelApart(box, *drawn, aboveFirst);
        drawn->push_back(box);
    }
    DrawBoxAt(layout.shown, box);
    return box;
}

std::vector<CWorldObject*> VisibleCharacters()
{
    std::vector<CWorldObject*> out;
    for (const SVisibleEntry& e : VisibleObjects)
        if (e.node && LogicIsCharacter(e.node) && std::find(out.begin(), out.end(), e.node) == out.end())
            out.push_back(e.node);
    return out;
}

SLabelBox KeepLabelApart(SLabelBox box, const std::vector<SLabelBox>& drawn, bool aboveFirst)
{
    constexpr float kGap = 0.005f;
    const float height = box.bottom - box.top;
    auto meets = [](const SLabelBox& a, const SLabelBox& b) {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    };
    auto firstMet = [&](const SLabelBox& b) -> const SLabelBox* {
        for (const SLabelBox& other : drawn)
            if (meets(b, other))
                return &other;
        return nullptr;
    };
    // Each step moves past one box, so as many steps as boxes settle it; below first, then above
    // (or the other way round).
    for (int side = 0; side < 2; ++side) {
        // Below is tried first unless aboveFirst; only the vertical position ever changes.
        const bool below = (side == 0) != aboveFirst;
        SLabelBox b = box;
        for (size_t step = 0; step <= drawn.size(); ++step) {
            const SLabelBox* other = firstMet(b);
            if (!other)
                return b;
            // Example: a box 0.1 tall that meets a box ending at 0.3 moves to top 0.305. If moving
            // runs off the screen, the other side is tried from the original spot; if both fail,
            // the box comes back unchanged.
            b.top = below ? other->bottom + kGap : other->top - kGap - height;
            b.bottom = b.top + height;
            if (b.top < -1.0f || b.bottom > 1.0f)
                break;
        }
    }
    return box;
}

SLabelBox PlaceLabelBox(float headX, float headY, float width, float height)
{
    // The box is centred on the head point with its bottom 0.01 above it, then clamped into -1..1;
    // a box wider than 2 keeps left at -1. Example: head (0.9, -0.5), size 0.4 x 0.1 gives left
    // 0.6 and top -0.61.
    SLabelBox b{headX - width / 2, headY - height - 0.01f, 0, 0};
    b.left = std::clamp(b.left, -1.0f, std::max(-1.0f, 1.0f - width));
    b.top = std::clamp(b.top, -1.0f, std::max(-1.0f, 1.0f - height));
    b.right = b.left + width;
    b.bottom = b.top + height;
    return b;
}

namespace {

// The names' boxes from the last DrawPlacedLabels, read through LastLabelBoxes.
std::vector<SLabelBox> LabelsDrawn;

// The tutorial's emblem in the top right corner, as last drawn, in interface units: it is drawn
// over the world's boxes, so they keep clear of it.
void AddEmblemBox(std::vector<SLabelBox>& boxes)
{
    const SViewRect& e = TutorialEmblemRect;
    // An empty emblem rectangle or a tiny screen adds nothing; pixels turn into interface units as
    // in HeadPoint.
    if (e.IsEmpty() || DX.screenWidth < 2 || DX.screenHeight < 2)
        return;
    const float halfW = float(DX.screenWidth / 2), halfH = float(DX.screenHeight / 2);
    boxes.push_back({float(e.left) / halfW - 1.0f, float(e.top) / halfH - 1.0f, float(e.right) / halfW - 1.0f,
                     float(e.bottom) / halfH - 1.0f});
}

// A character shows when its head or its middle does.
bool CharacterHidden(const CWorldObject* c, const CRootNode* model)
{
    // Example: a model 2 high at scale 1 is tested at 1.8 and at 1.0 above its position.
    const float height = model->boundsMax.y * (c->scale != 1.0f ? c->scale : 1.0f);
    return HiddenFromEye(c->position + CVector(0, height * 0.9f, 0)) &&
           HiddenFromEye(c->position + CVector(0, height * 0.5f, 0));
}

} // namespace

bool HiddenFromEye(const CVector& point)
{
    const CVector v = point - EyePosition;
    const float length = v.length();
    // A point within 0.05 of the eye, or a NaN distance, counts as visible.
    if (!(length > 0.05f))
        return false;
    for (const SVisibleEntry& e : VisibleObjects) {
        CWorldObject* o = e.node;
        // Only models with a model entry and factor 1 can hide a point.
        if (!o || o->objectKind != CWorldObject::KIND_MODEL || !o->ModelEntry() || o->factor != 1.0f)
            continue;
        const CWorldObject::SExtras& extras = o->Extras();
        // Bounds whose minimum is not at or below the maximum, NaN included, are skipped.
        if (!(extras.boundsAMin.x <= extras.boundsAMax.x))
            continue;
        const CBox box{extras.boundsAMin, extras.boundsAMax};
        // The cheap box test comes first; the hit on the shape must then lie at least 0.02 nearer
        // than the point and pass DrawnAfterTheWallCut.
        if (box.intersectRay(EyePosition, v, nullptr, nullptr) == 0)
            continue;
        CVector hit;
        if (FindNearestHitOnShape(o, EyePosition, v, &hit) && (hit - EyePosition).length() < length - 0.02f &&
            DrawnAfterTheWallCut(o, hit))
            return true;
    }
    return false;
}

const std::vector<SLabelBox>& LastLabelBoxes()
{
    return LabelsDrawn;
}

void ForgetLabelBoxes()
{
    LabelsDrawn.clear();
}

namespace {

struct SPlacedLabel
{
    SLabelBox box;
    std::string shown;
};

std::vector<SPlacedLabel> LayOutLabels(const std::vector<CWorldObject*>& characters)
{
    // Two characters far up the street (or both pushed to the screen's edge) would put their
    // labels over one another: each keeps clear of those placed before it.
    std::vector<SPlacedLabel> placed;
    std::vector<SLabelBox> boxes;
    // The emblem's box goes in first, so that no name is placed under it.
    AddEmblemBox(boxes);
    for (CWorldObject* c : characters) {
        CRootNode* model = c ? c->GetShapeRoot() : nullptr;
        float x = 0, y = 0;
        if (!model || !HeadPoint(c, &x, &y))
            continue;
        // A name over a wall would name someone the player cannot see, or seem to name another;
        // the followed one's too.
        if (CharacterHidden(c, model))
            continue;
        // The displayed name is looked up under "CHR_" followed by the model's name.
        const std::string key = std::string("CHR_") + (model->GetName() ? model->GetName() : "");
        const STextLayout layout = MeasureTextBox(GetDisplayText(key.c_str()), true);
        SLabelBox box = KeepLabelApart(PlaceLabelBox(x, y, layout.width, layout.height), boxes);
        // The owner is written after placing, since KeepLabelApart returns a copy of the box;
        // bubbles later find their speaker's name by it.
        box.owner = c;
        boxes.push_back(box);
        placed.push_back({box, layout.shown});
    }
    return placed;
}

std::vector<SLabelBox> DrawPlacedLabels(const std::vector<SPlacedLabel>& placed)
{
    std::vector<SLabelBox> boxes;
    for (const SPlacedLabel& label : placed) {
        DrawBoxAt(label.shown, label.box);
        boxes.push_back(label.box);
    }
    // Replaces the boxes kept from the previous call.
    LabelsDrawn = boxes;
    return boxes;
}

} // namespace

namespace {

// A conversation's questions, each wrapped on its own, so that each begins on a line of its own:
// the text to draw and the number of lines each question ends after.
std::string WrapQuestions(const STextBubble& bubble, std::vector<int32_t>& lineEnds)
{
    const std::string text = bubble.text;
    std::string out;
    int32_t lines = 0;
    for (size_t i = 0; i < bubble.questionStarts.size(); ++i) {
        // Question i runs from its start to the next question's start, both clamped into the text.
        const size_t from = std::min<size_t>(bubble.questionStarts[i], text.size());
        size_t to = i + 1 < bubble.questionStarts.size() ? bubble.questionStarts[i + 1] : text.size();
        to = std::clamp(to, from, text.size());
        // The line feed between two questions belongs to neither.
        if (to > from && i + 1 < bubble.questionStarts.size() && text[to - 1] == '\n')
            --to;
        sString question(text.substr(from, to - from).c_str());
        question.wordWrap(kLabelWrap);
        const std::string wrapped(question.c_str(), size_t(question.length));
        if (i > 0)
            out += '\n';
        out += wrapped;
        // lineEnds holds running totals: questions of 2 and 3 wrapped lines give {2, 5}.
        lines += int32_t(std::count(wrapped.begin(), wrapped.end(), '\n')) + 1;
        lineEnds.push_back(lines);
    }
    return out;
}

// The hovered question lit up over its lines.
void DrawQuestionMark(const SLabelBox& box, float top, float bottom)
{
    const int32_t time = MenuClock();
    SetZEnable(false);
    // A translucent yellow band at alpha 0.25 over the question's lines.
    const float colour[4] = {0.9f, 0.8f, 0.3f, 0.25f};
    DrawShadedBox(box.left, top, colour, box.right, bottom, colour, time);
    SetZEnable(true);
}

} // namespace

namespace {

struct SPlacedBubble
{
    STextBubble* bubble;
    SLabelBox box;
    std::string shown;
    std::vector<int32_t> lineEnds;
};

// The bubble of a speaker who has no name in the picture (out of it, or behind a wall) at the
// picture's edge towards him: whole and readable, above the HUD bar and clear of the tutorial's
// emblem in the top right corner, which is drawn over it.
SLabelBox KeepInSight(SLabelBox box, const std::vector<SLabelBox>& drawn)
{
    const float height = box.bottom - box.top;
    // A box reaching below kAboveTheBar is lifted to end on it, its top never above -1.
    if (box.bottom > kAboveTheBar) {
        box.top = std::max(-1.0f, kAboveTheBar - height);
        box.bottom = box.top + height;
    }
    std::vector<SLabelBox> clear = drawn;
    AddEmblemBox(clear);
    // Then it is pushed apart from the other boxes and the emblem, trying above first when it sits
    // in the lower half.
    return KeepLabelApart(box, clear, box.top > 0.0f);
}

// Each bubble by its speaker's name (`labels`), clear of the bubbles placed before it; of the
// names too where there is room, else with `namesGiveWay` over names that then move off it.
std::vector<SPlacedBubble> LayOutBubbles(const std::vector<SLabelBox>& labels, bool namesGiveWay)
{
    std::vector<SPlacedBubble> placed;
    std::vector<SLabelBox> drawn = labels, bubbles;
    AddEmblemBox(drawn);
    for (STextBubble& bubble : TextBubbleList) {
        // Bubbles whose owner is not a world object, or whose head cannot be projected, are
        // skipped and keep their old rectangles.
        auto* owner = dynamic_cast<CWorldObject*>(bubble.owner);
        float x = 0, y = 0;
        if (!owner || !HeadPoint(owner, &x, &y))
            continue;
        SPlacedBubble p{&bubble, {}, {}, {}};
        const bool questions = !bubble.questionStarts.empty();
        // Question text is measured unwrapped, since WrapQuestions has already wrapped each
        // question.
        const STextLayout layout = questions
                                       ? MeasureTextBox(WrapQuestions(bubble, p.lineEnds).c_str(), false)
                                       : MeasureTextBox(bubble.text.c_str(), true);
        p.shown = layout.shown;
        const SLabelBox* name = nullptr;
        // When several names share the owner, the last one wins.
        for (const SLabelBox& label : labels)
            if (label.owner == owner)
                name = &label;
        if (name) {
            // The firm list holds the bubbles placed so far and this speaker's own name: on the
            // fallback other names may be covered, but not these.
            std::vector<SLabelBox> firm = bubbles;
            firm.push_back(*name);
            p.box = PlaceBoxBy(*name, layout.width, layout.height, drawn, namesGiveWay ? &firm : nullptr);
        } else {
            p.box = KeepInSight(PlaceLabelBox(x, y, layout.width, layout.height), drawn);
        }
        p.box.owner = owner;
        drawn.push_back(p.box);
        bubbles.push_back(p.box);
        placed.push_back(std::move(p));
    }
    return placed;
}

void DrawPlacedBubbles(std::vector<SPlacedBubble>& placed)
{
    const int32_t halfW = DX.screenWidth / 2, halfH = DX.screenHeight / 2;
    auto screenY = [halfH](float y) { return int32_t((y + 1.0f) * float(halfH)); };
    for (SPlacedBubble& p : placed) {
        STextBubble& bubble = *p.bubble;
        const SLabelBox& box = p.box;
        DrawBoxAt(p.shown, box);
        // The box in pixels, for the hit tests on the bubble.
        bubble.rect[0] = int32_t((box.left + 1.0f) * float(halfW));
        bubble.rect[1] = screenY(box.top);
        bubble.rect[2] = int32_t((box.right + 1.0f) * float(halfW));
        bubble.rect[3] = screenY(box.bottom);
        bubble.questionBottoms.clear();
        if (bubble.questionStarts.empty())
            continue;
        const std::vector<int32_t>& lineEnds = p.lineEnds;
        // Each question reaches down to the next one's first line; the last one to the bubble's end.
        const float textTop = box.top + kLabelMargin;
        // Each question's pixel bottom is textTop plus its running line count times the line
        // spacing. Example: lineEnds {2, 5} with textTop -0.5 puts the first at -0.41, which is
        // pixel 177 on a 600-high screen.
        for (size_t i = 0; i < lineEnds.size(); ++i)
            bubble.questionBottoms.push_back(i + 1 < lineEnds.size()
                                                 ? screenY(textTop + float(lineEnds[i]) * kLabelSpacing[1])
                                                 : bubble.rect[3]);
        const int32_t hovered = QuestionAt(bubble, Input.cursorX, Input.cursorY);
        if (hovered < 0)
            continue;
        // QuestionMarker counts from 1, so 0 is left for no hovered question.
        QuestionMarker = hovered + 1;
        // The band runs from the box's top for the first question, or from the previous question's
        // last line for the others, down to this question's end.
        const float top =
            hovered == 0 ? box.top : textTop + float(lineEnds[size_t(hovered) - 1]) * kLabelSpacing[1];
        const float bottom = size_t(hovered) + 1 < lineEnds.size()
                                 ? textTop + float(lineEnds[size_t(hovered)]) * kLabelSpacing[1]
                                 : box.bottom;
        DrawQuestionMark(box, top, bottom);
    }
}

} // namespace

void DrawLabelsAndBubbles(const std::vector<CWorldObject*>& characters, const CWorldObject*,
                          EOverlayPart part)
{
    std::vector<SPlacedLabel> labels = LayOutLabels(characters);
    std::vector<SLabelBox> boxes;
    for (const SPlacedLabel& l : labels)
        boxes.push_back(l.box);
    std::vector<SPlacedBubble> bubbles = LayOutBubbles(boxes, true);
    // A name that a bubble had to take the place of moves off it, past the other boxes.
    std::vector<SLabelBox> taken;
    for (const SPlacedBubble& b : bubbles)
        taken.push_back(b.box);
    // A covered name is pushed away from the bubbles, the emblem and every other name as they
    // stand; names already moved in this loop count in their new places.
    for (size_t i = 0; i < labels.size(); ++i) {
        SLabelBox& box = labels[i].box;
        bool covered = false;
        for (const SLabelBox& b : taken)
            covered = covered ||
                      (box.left < b.right && b.left < box.right && box.top < b.bottom && b.top < box.bottom);
        if (!covered)
            continue;
        std::vector<SLabelBox> others = taken;
        AddEmblemBox(others);
        for (size_t j = 0; j < labels.size(); ++j)
            if (j != i)
                others.push_back(labels[j].box);
        const CWorldObject* owner = box.owner;
        box = KeepLabelApart(box, others);
        box.owner = owner;
    }
    // Both layouts are always done in full, so labels and bubbles drawn in separate calls still
    // agree on their places.
    if (part != EOverlayPart::bubbles)
        DrawPlacedLabels(labels);
    if (part != EOverlayPart::labels)
        DrawPlacedBubbles(bubbles);
}
