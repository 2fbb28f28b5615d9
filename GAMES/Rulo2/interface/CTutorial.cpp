/*
 * Drives the tutorial. Update runs once per frame: it animates an emblem made of two interface
 * models at the right edge, and slides its panel through panelState 0, 1, 3 on opening or 3, 2, 0
 * on closing. It also stores the emblem's pixel box in TutorialEmblemRect, which UpdateHover and
 * TakeClick test on the next frame. When the slide reaches state 3 the frame menu opens; while
 * TutorialBrowserOpen is set, Update renders that menu and draws the page into it, and in every
 * other case it hides the browser. Start and NextPage load page files into the browser.
 */
#include "GAMES/Rulo2/interface/CTutorial.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/editor/WebBrowserDlg.h"
#include "GAMES/Rulo2/interface/CMenu.h"
#include "GAMES/Rulo2/interface/CMenuFigure.h"
#include "GAMES/Rulo2/interface/CTutorialMenu.h"
#include "GAMES/Rulo2/interface/OpenScreens.h"
#include "GAMES/Rulo2/render/GameResources.h"
#include "GAMES/Rulo2/render/Markers.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "LIBS/System/CMatrix.h"
#include "LIBS/System/LogPrintf.h"

CTutorial Tutorial;
STutorialEmblem TutorialEmblem;

namespace {

// A missing model, or one whose bounds radius is not positive, counts as size 1, so EmblemMatrix
// never divides by zero.
float SizeOf(const CRootNode* model)
{
    return model && model->boundsRadius > 0.0f ? model->boundsRadius : 1.0f;
}

// Scale, a fixed turn of -pi/2 about x, the given turn about y, then the place.
CMatrix EmblemMatrix(const CRootNode* model, float turn, float x, float y)
{
    CMatrix scale, fixed, spin, m;
    // Every model is scaled to a bounding radius of 0.1 whatever its own size: a radius of 2 gives
    // s = 0.05.
    const float s = 0.1f / SizeOf(model);
    scale.diagonal(s, s, s);
    fixed.rotationX(-kPi / 2);
    spin.rotationY(turn);
    m.multiply(scale, fixed);
    m.multiply(m, spin);
    m[12] = x;
    m[13] = y;
    m[14] = 0.0f;
    return m;
}

// The model's box on the screen in pixels, as the interface camera shows it.
void GrowArea(SViewRect& area, bool& any, const CRootNode* model, const CMatrix& world)
{
    float box[4];
    if (!DX.device || !InterfaceModelScreenBox(model, world, box))
        return;
    // box is in -1..1 screen units. On an 800-pixel width, box[0] = -1 gives 0 and box[2] = 1
    // gives 801; the +1 makes right and bottom reach past the last covered pixel.
    const float halfW = float(DX.screenWidth) / 2, halfH = float(DX.screenHeight) / 2;
    const SViewRect r{int32_t((box[0] + 1) * halfW), int32_t((box[1] + 1) * halfH),
                      int32_t((box[2] + 1) * halfW) + 1, int32_t((box[3] + 1) * halfH) + 1};
    // The first box found is taken as it is; a later one widens the area to the union of both.
    if (!any) {
        area = r;
        any = true;
        return;
    }
    area.left = std::min(area.left, r.left);
    area.top = std::min(area.top, r.top);
    area.right = std::max(area.right, r.right);
    area.bottom = std::max(area.bottom, r.bottom);
}

void DrawEmblemModel(CRootNode* model, const CMatrix& world, bool hovered)
{
    if (!model)
        return;
    DrawInterfaceModel(model, world, false, 1.0f, 0.0f, true, CVector4(0, 0, 0, 0));
    // A hovered emblem gets a second pass with the highlight flag and a warm tint over the plain
    // one.
    if (hovered)
        DrawInterfaceModel(model, world, true, 1.0f, 0.0f, true, CVector4(0.5f, 0.4f, 0.1f, 1.0f));
}

} // namespace

void CTutorial::HideBrowser()
{
    // Clears the flag and the rects even when there is no dialog, so clicks and hovers stop
    // finding a frame.
    TutorialBrowserOpen = 0;
    ClearTutorialRects();
    if (BrowserDialog)
        BrowserDialog->ShowWindow(false);
}

void CTutorial::OpenFrame()
{
    OpenTutorialMenu(MenuClock());
    TutorialBrowserOpen = 1;
    // Full-screen mode needs no flip to a GDI surface: the page is drawn into the frame.
}

void CTutorial::Start()
{
    panelState = 0;
    // startTime drives the emblem's eight-second descent in Update.
    startTime = MenuClock();
    active = 1;
    page = 1;
    HideBrowser();
    ShowPage(page);
}

void CTutorial::Stop()
{
    active = 0;
    TutorialEmblemRect = SViewRect{};
    HideBrowser();
}

void CTutorial::NextPage(int32_t wanted)
{
    // Only an event that names the current page advances it, so a repeated event for a page
    // already passed does nothing.
    if (!active || page != wanted)
        return;
    ++page;
    progress = 0;
    HideBrowser();
    ShowPage(page);
    // An open or opening panel starts closing from its open position. A closed panel stays closed,
    // with the new page loaded but hidden.
    if (panelState != 0) {
        panelState = 2;
        stateTime = MenuClock();
    }
}

void CTutorial::ShowPage(int32_t number)
{
    // The whole path, however long the start folder is (a cut path would open another file).
    std::string path = ProgramFolder;
    // A separator is added only when the folder lacks one. Page 3 then gives the folder, one
    // backslash, and Tutorial\Tutorial3_1.htm.
    if (!path.empty() && path.back() != '\\' && path.back() != '/')
        path += '\\';
    char name[64];
    std::snprintf(name, sizeof name, "Tutorial\\Tutorial%d_1.htm", int(number));
    path += name;
    LogPrintf("Tutorial page %d", int(number));
    if (BrowserDialog && BrowserDialog->Browser())
        BrowserDialog->Browser()->Navigate(path.c_str(), nullptr, nullptr, nullptr, nullptr);
}

void CTutorial::Show()
{
    // Any state other than open restarts the opening slide from the closed position at the current
    // clock. An open panel only opens the frame again.
    if (panelState != 3) {
        panelState = 1;
        stateTime = MenuClock();
        return;
    }
    OpenFrame();
}

bool CTutorial::TakeClick(int32_t x, int32_t y)
{
    if (!active)
        return false;
    // While the page shows, every click is taken, including one that only reopens the frame.
    if (TutorialBrowserOpen) {
        // A click on the page itself is the page's (its links), one on the frame round it the
        // frame's (its buttons and zoom bar, which opening the frame again would put back);
        // any other goes to the tutorial.
        if (!(BrowserDialog && BrowserDialog->Click(x, y)) && !TutorialFrameRect.Contains(x, y))
            Show();
        return true;
    }
    if (hovered) {
        Show();
        return true;
    }
    return false;
}

void CTutorial::UpdateHover(int32_t x, int32_t y)
{
    hovered = active && TutorialEmblemRect.Contains(x, y) ? 1 : 0;
}

void CTutorial::Update()
{
    if (!active) {
        TutorialEmblemRect = SViewRect{};
        return;
    }
    const int32_t now = MenuClock();
    // t stops at 8000 ms, where sin(pi/2) = 1. The emblem therefore falls from height 5.7 at the
    // start to 0.7 and stays there.
    const float t = float(std::min(now - startTime, 8000));
    emblemHeight = (1.0f - std::sin(t * kPi / 16000.0f)) * 5.0f + 0.7f;

    const float pc = TutorialEmblem.closedPosition, po = TutorialEmblem.openPosition;
    float p = pc;
    switch (panelState) {
    case 1:
        // The panel moves 0.001 per millisecond, so with positions 0 and 1 a full slide takes one
        // second.
        p = pc + 0.001f * float(now - stateTime);
        if (p >= po) {
            p = po;
            panelState = 3;
            OpenFrame();
        }
        break;
    case 2:
        p = po - 0.001f * float(now - stateTime);
        if (p < pc) {
            p = pc;
            panelState = 0;
            HideBrowser();
        }
        break;
    case 3:
        p = po;
        break;
    default:
        p = pc;
        break;
    }
    panelPosition = p;

    CRootNode* panelModel = GameResourceModel(STutorialEmblem::kPanelModel);
    CRootNode* badgeModel = GameResourceModel(STutorialEmblem::kBadgeModel);
    // With the default positions, the panel sways by 0.3 rad about 0.5 rad and moves from x 0.9 to
    // 1.0 as it opens. The badge turns one radian every 600 ms.
    const CMatrix first = EmblemMatrix(panelModel, std::sin(float(now) / 500.0f) * 0.3f + 0.5f,
                                       (p - pc) * 0.1f + 0.9f, emblemHeight);
    const CMatrix second = EmblemMatrix(badgeModel, float(now) / 600.0f, 0.9f, emblemHeight);
    DrawEmblemModel(panelModel, first, hovered != 0);
    DrawEmblemModel(badgeModel, second, hovered != 0);
    SViewRect area;
    bool any = false;
    GrowArea(area, any, panelModel, first);
    GrowArea(area, any, badgeModel, second);
    TutorialEmblemRect = any ? area : SViewRect{};

    // An open application window hides the page and clears the flag, so the frame stays away until
    // Show is called again.
    if (TutorialBrowserOpen && AppWindowListCount == 0) {
        if (BrowserDialog)
            BrowserDialog->ShowWindow(true);
        // -1 means the frame is still open. A close or cancel result falls through to the hiding
        // step but leaves panelState at 3, so the next Show reopens the frame at once.
        if (TutorialMenu.Render(now) == -1) {
            if (BrowserDialog)
                BrowserDialog->Draw();
            return;
        }
    }
    HideBrowser();
}
