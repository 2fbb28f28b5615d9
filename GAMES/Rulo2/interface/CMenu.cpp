/*
 * Implements the shared base of the 2-D screens: a list of referenced elements, per-frame mouse
 * edge flags, hover, element drawing under a borrowed light and fixed camera, tooltips, bar gauges
 * and the element factories. Render swaps in the menu's light, ambient level and view matrix,
 * reads the cursor, updates hover and draws the elements in list order, then puts the saved device
 * state back. HandleInput must run once per frame, because it clears the edge flags. SetTooltip
 * and DrawTooltip pair up within one frame, since DrawTooltip drops the request. Each drawn
 * tooltip is recorded under the menu clock so TooltipsDrawnThisFrame can report it.
 */
#include "GAMES/Rulo2/interface/CMenu.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/app/GameClock.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/interface/CMenuCheckBox.h"
#include "GAMES/Rulo2/interface/CMenuContainer.h"
#include "GAMES/Rulo2/interface/CMenuFigure.h"
#include "GAMES/Rulo2/interface/CMenuGlow.h"
#include "GAMES/Rulo2/interface/CMenuQuad.h"
#include "GAMES/Rulo2/interface/CMenuText.h"
#include "GAMES/Rulo2/interface/CTutorial.h"
#include "GAMES/Rulo2/render/CD3DLight.h"
#include "GAMES/Rulo2/render/EditorHelpers.h"
#include "GAMES/Rulo2/render/GameResources.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "LIBS/System/sString.h"
#include "platform/crt/Crt.h"

namespace {

constexpr uint16_t kButtonBack = 530, kButtonFront = 531;
// The tooltip delay setting that means tooltips are off; SetTooltip cancels every request while
// the setting holds this value.
constexpr int32_t kTooltipsOff = 10000;

} // namespace

float MenuAspect()
{
    // For example, 800x600 gives 0.75 and 1280x720 gives 0.5625. A non-positive width falls back
    // to 0.75. SetQuadRect scales half widths by this value.
    return DX.screenWidth > 0 ? float(DX.screenHeight) / float(DX.screenWidth) : 0.75f;
}

int32_t MenuClock()
{
    return int32_t(GameClock.frameTime);
}

namespace {

// Holds only the tooltips noted under one menu clock value; the first note made under a new clock
// value empties the list.
struct SDrawnTooltips
{
    int32_t clock = -1;
    std::vector<SDrawnTooltip> list;
} DrawnTooltips;

void NoteDrawnTooltip(const std::string& text, const float box[4])
{
    // A new frame is detected by the clock value changing, so the previous frame's entries are
    // dropped before this one is added.
    if (DrawnTooltips.clock != MenuClock()) {
        DrawnTooltips.clock = MenuClock();
        DrawnTooltips.list.clear();
    }
    SDrawnTooltip drawn;
    drawn.text = text;
    std::copy(box, box + 4, drawn.box);
    DrawnTooltips.list.push_back(drawn);
}

} // namespace

std::vector<SDrawnTooltip> TooltipsDrawnThisFrame()
{
    // A list left over from an older clock value is never returned; a frame that drew no tooltip
    // yields an empty list.
    return DrawnTooltips.clock == MenuClock() ? DrawnTooltips.list : std::vector<SDrawnTooltip>();
}

CMenu::~CMenu()
{
    RemoveAllElements();
}

int32_t CMenu::AddElement(CMenuElement* element, uint32_t groupWord)
{
    // A null element still takes a slot, so the returned index always equals the slot's position.
    // A group word of 0 keeps the element's own group.
    if (element) {
        if (groupWord)
            element->group = groupWord;
        element->AddRef();
    }
    elements.push_back(element);
    return int32_t(elements.size()) - 1;
}

// Requests that start out of range, or have no count, do nothing. The count is cut at the end:
// with 10 elements, first 8 and count 5 release indices 9 and 8 only. Every later element's index
// drops by count.
void CMenu::RemoveElements(int32_t first, int32_t count)
{
    if (first < 0 || count <= 0 || first >= ElementCount())
        return;
    count = std::min(count, ElementCount() - first);
    // Each element is released from the last to the first before the slots are erased.
    for (int32_t i = first + count; i-- > first;)
        if (CMenuElement* e = elements[size_t(i)])
            e->Release();
    elements.erase(elements.begin() + first, elements.begin() + first + count);
}

void CMenu::PlayAll()
{
    started = 1;
    for (CMenuElement* e : elements)
        if (e)
            e->PlayTrack("start");
}

void CMenu::PlayGroup(const char* trackName, uint32_t mask)
{
    for (CMenuElement* e : elements)
        if (e && (e->group & mask))
            e->PlayTrack(trackName);
}

void CMenu::ShowGroup(uint8_t state, uint32_t mask)
{
    for (CMenuElement* e : elements)
        if (e && (e->group & mask))
            e->SetState(state);
}

void CMenu::SetGroupSelectable(uint8_t value, uint32_t mask)
{
    for (CMenuElement* e : elements)
        if (e && (e->group & mask))
            e->selectable = value;
}

void CMenu::HandleInput()
{
    // Pressed, released and ended last one frame each; the held flags and press numbers carry over
    // between calls.
    leftPressed = leftReleased = rightPressed = rightReleased = leftEnded = rightEnded = 0;
    doubleClick = InputDoubleClickOn(InputScreen()) ? 1 : 0;
    ButtonEdges(BUTTON_LEFT, leftHeld, leftPressed, leftReleased, leftEnded, leftPress);
    ButtonEdges(BUTTON_RIGHT, rightHeld, rightPressed, rightReleased, rightEnded, rightPress);
}

void CMenu::ButtonEdges(int32_t button, uint8_t& held, uint8_t& pressed, uint8_t& released, uint8_t& ended,
                        uint32_t& number)
{
    const bool down = InputHeldOn(button, InputScreen());
    // A screen closed under a press it held finds another press its own when it opens again.
    if (down && (!held || number != Input.press[button].number)) {
        pressed = held = 1;
        // The press number is kept so the later let-go check asks about this press and no other.
        number = Input.press[button].number;
    } else if (held && !down) {
        // A press cut by another screen or the focus going ends here without a release.
        released = InputLetGoOn(button, InputScreen(), number) ? 1 : 0;
        ended = 1;
        held = 0;
    }
}

void CMenu::UpdateHover(const MenuPoint* point)
{
    // A blocked frame leaves -1, not the constructor's -2, so no element draws highlighted.
    hovered = -1;
    // Over the tutorial's emblem no screen hovers anything.
    if (MenuInputBlocked || !point || Tutorial.hovered)
        return;
    hovered = ElementUnder(point);
}

MenuPoint MenuCursor()
{
    const int32_t halfW = DX.screenWidth / 2, halfH = DX.screenHeight / 2;
    if (halfW <= 0 || halfH <= 0)
        return MenuPoint{0, 0};
    // Pixels map to -1..1 around the centre: with a width of 800 and cursorX 600, x is
    // (600-400)/400 = 0.5. A zero-sized screen gives the centre.
    return MenuPoint{float(Input.cursorX - halfW) / float(halfW),
                     float(Input.cursorY - halfH) / float(halfH)};
}

int32_t CMenu::Render(int32_t now)
{
    // Elements and their tracks read the clock from this field.
    time = now;
    CD3DLight* sun = GameResourceSun();
    D3DVECTOR sunPosition{};
    uint32_t ambient = 0;
    // The menu's own light: from the upper right, in front of the figures.
    if (sun) {
        // The world light's position is saved here and restored after drawing, so the 3-D view
        // keeps its own light.
        sunPosition = sun->light.dvPosition;
        sun->light.dvPosition = D3DVECTOR{20.0f, 20.0f, -20.0f};
        if (DX.device && sun->slot >= 0)
            DX.device->SetLight(uint32_t(sun->slot), &sun->light);
        if (DX.device) {
            // The ambient level is saved before it is overwritten and restored only inside the
            // same sun check.
            DX.device->GetRenderState(D3DRENDERSTATE_AMBIENT, &ambient);
            DX.device->SetRenderState(D3DRENDERSTATE_AMBIENT, 0x787878);
        }
    }
    D3DMATRIX savedView{};
    if (DX.device) {
        // The world's view matrix is saved; the menu camera sits at z = -2 looking at the origin
        // with y up.
        DX.device->GetTransform(D3DTRANSFORMSTATE_VIEW, &savedView);
        CMatrix view;
        view.lookAt(CVector(0, 0, -2), CVector(0, 0, 0), CVector(0, 1, 0));
        D3DMATRIX v;
        std::memcpy(v.m, view.m, sizeof(v.m));
        DX.device->SetTransform(D3DTRANSFORMSTATE_VIEW, &v);
    }

    // When the screen size is unknown, the last mouse position is kept.
    if (DX.screenWidth / 2 > 0 && DX.screenHeight / 2 > 0)
        mouse = MenuCursor();
    UpdateHover(&mouse);

    // List order is draw order, so later elements cover earlier ones.
    for (int32_t i = 0; i < ElementCount(); ++i)
        DrawElement(i, now);

    if (DX.device)
        DX.device->SetTransform(D3DTRANSFORMSTATE_VIEW, &savedView);
    if (sun) {
        sun->light.dvPosition = sunPosition;
        if (DX.device && sun->slot >= 0)
            DX.device->SetLight(uint32_t(sun->slot), &sun->light);
        if (DX.device)
            DX.device->SetRenderState(D3DRENDERSTATE_AMBIENT, ambient);
    }
    return -1;
}

void CMenu::DrawElement(int32_t index, int32_t now)
{
    CMenuElement* e = Element(index);
    if (!e)
        return;
    // An active element always draws as active, even when it is hovered or pressed.
    if (e->active)
        e->DrawActive(now);
    else if (index == hovered || index == pressed)
        e->DrawHighlighted(now);
    else
        e->DrawNormal(now);
}

void CMenu::SetTooltip(const char* key, int32_t delay)
{
    const int32_t clock = MenuClock();
    tooltipRequested = 1;
    tooltipAnchor = MenuPoint{mouse.x + 0.05f, mouse.y + 0.05f};
    // The key is compared by pointer: the same text in another buffer counts as a new tooltip and
    // restarts the wait.
    if (key != tooltipKey) {
        tooltipKey = key;
        tooltipChangeTime = clock;
        tooltipVisible = 1;
    }
    tooltipText = key ? key : "";
    tooltipDelay = delay == -1 ? Settings.toolTipDelay : delay;
    // This overwrites the value set above, so only the delay decides visibility here.
    tooltipVisible = tooltipDelay == 0 ? 1 : 0;
    const bool moved = tooltipAnchor.x != tooltipLastAnchor.x || tooltipAnchor.y != tooltipLastAnchor.y;
    // With a positive delay, any cursor movement restarts the wait. Otherwise the tip shows once
    // more than the delay has passed: with a delay of 500 and a change at 1000, it shows from
    // 1501.
    if (moved && tooltipDelay > 0) {
        tooltipVisible = 0;
        tooltipChangeTime = clock;
    } else if (std::abs(int64_t(clock) - int64_t(tooltipChangeTime)) > int64_t(tooltipDelay)) {
        tooltipVisible = 1;
    }
    tooltipLastAnchor = tooltipAnchor;
    // The state above is still updated while tooltips are off; only the request is withdrawn.
    if (Settings.toolTipDelay == kTooltipsOff)
        tooltipRequested = 0;
}

void CMenu::DrawTooltip()
{
    if (tooltipRequested && tooltipVisible) {
        const int32_t clock = MenuClock();
        // The phase repeats every 8192 ms. The anchor sways by up to 10/300 in x and 5/500 in y at
        // twice the frequency.
        const float phase = float(clock & 0x1FFF) / 8192.0f * 6.2831855f;
        MenuPoint anchor{tooltipAnchor.x - 10.0f * std::cos(phase) / 300.0f,
                         tooltipAnchor.y - 5.0f * std::sin(2.0f * phase) / 500.0f};
        SetZEnable(false);

        sString wrapped(tooltipText.c_str());
        wrapped.wordWrap(45);
        CMenuText label(this);
        label.SetPosition({anchor.x + 0.035f, anchor.y + 0.035f});
        label.text.assign(wrapped.c_str(), size_t(wrapped.length));
        float extent[2];
        label.GetTextSize(extent);
        // The box is moved left just enough that its right edge, text plus a 0.05 margin, ends at
        // 1. With x at 0.8 and a text width of 0.3, the shift is -0.15.
        const float shiftX =
            anchor.x + extent[0] + 0.05f > 1.0f ? 1.0f - (anchor.x + extent[0] + 0.05f) : 0.0f;
        const float shiftY = anchor.y + extent[1] + 0.05f > tooltipBottom
                                 ? tooltipBottom - (anchor.y + extent[1] + 0.05f)
                                 : 0.0f;
        const MenuPoint at{anchor.x + shiftX, anchor.y + shiftY};

        // The box is stored as left, top, right, bottom; it is what TooltipsDrawnThisFrame
        // reports.
        tooltipBox[0] = at.x;
        tooltipBox[1] = at.y;
        tooltipBox[2] = at.x + extent[0] + 0.05f;
        tooltipBox[3] = at.y + extent[1] + 0.05f;
        // Dark enough that a screen's own text under the box does not read through it and mix
        // with the tip's lines (the tools page's "Room in the car" under a tool's description).
        CMenuGlow box(this);
        box.Setup({at.x, at.y}, {0, 0, 0, 0.9f}, {tooltipBox[2], tooltipBox[3]}, {0, 0, 0, 0.9f});
        box.PlayTrack("none");
        box.selectable = 0;
        box.DrawNormal(clock);

        // The label is moved to the shifted place, 0.025 inside the box.
        label.SetPosition({at.x + 0.025f, at.y + 0.025f});
        label.DrawNormal(clock);
        NoteDrawnTooltip(tooltipText, tooltipBox);
    }
    // A tooltip shows only in frames that ask for it.
    tooltipRequested = 0;
    // The depth test is switched back on whether or not a tooltip was drawn.
    SetZEnable(true);
}

void CMenu::DrawBar(MenuPoint topLeft, MenuPoint bottomRight, float f, bool reversed, bool vertical)
{
    const int32_t clock = MenuClock();
    // The fill runs from red at 0 to green at 1; f = 0.25 gives (0.75, 0.25, 0). Reversed swaps
    // the two channels.
    const CMenuQuad::Colour fill =
        reversed ? CMenuQuad::Colour{f, 1.0f - f, 0.0f, 1.0f} : CMenuQuad::Colour{1.0f - f, f, 0.0f, 1.0f};
    // The fill is inset 0.015 from each side of the frame.
    const float left = topLeft.x + 0.015f, right = bottomRight.x - 0.015f;
    const float top = topLeft.y + 0.015f, bottom = bottomRight.y - 0.015f;
    CMenuQuad bar(this);
    if (!vertical) {
        CMenuGlow box(this);
        box.Setup({topLeft.x, topLeft.y}, {0.1f, 0.1f, 0.1f, 0.5f}, {bottomRight.x, bottomRight.y},
                  {0.3f, 0.3f, 0.4f, 0.6f});
        box.PlayTrack("none");
        box.DrawNormal(clock);
        // A horizontal fill grows rightwards from the left inset.
        bar.SetGeometry({left, top}, {left + (right - left) * f, bottom}, fill);
    } else {
        CMenuQuad box(this);
        box.SetGeometry({topLeft.x, topLeft.y}, {bottomRight.x, bottomRight.y}, {0.3f, 0.3f, 0.4f, 0.6f});
        box.DrawNormal(clock);
        // A vertical fill grows upwards from the bottom: y grows downwards, so the fill's top
        // moves from bottom towards top as f rises.
        bar.SetGeometry({left, bottom + (top - bottom) * f}, {right, bottom}, fill);
    }
    bar.DrawNormal(clock);
}

void CMenu::DrawSmallBar(MenuPoint position, float fraction, bool reversed, bool vertical)
{
    // The small bar is 0.3 wide and 0.05 high from its top-left corner.
    DrawBar(position, {position.x + 0.3f, position.y + 0.05f}, fraction, reversed, vertical);
}

void SetQuadRect(CMenuQuad* quad, MenuPoint c, float s)
{
    if (!quad)
        return;
    // Only the half width is scaled by the aspect, so the plate stays square on screen. The
    // corners go top-left, top-right, bottom-right, bottom-left, each white with its texture
    // corner.
    const float sx = s * MenuAspect();
    quad->key.vertices[0] = MenuVertex{c.x - sx, c.y - s, 0, 0, 1, 1, 1, 1};
    quad->key.vertices[1] = MenuVertex{c.x + sx, c.y - s, 1, 0, 1, 1, 1, 1};
    quad->key.vertices[2] = MenuVertex{c.x + sx, c.y + s, 1, 1, 1, 1, 1, 1};
    quad->key.vertices[3] = MenuVertex{c.x - sx, c.y + s, 0, 1, 1, 1, 1, 1};
    // A plate's "default" track holds its corners too; left alone it would put the plate back
    // where it was built in the next frame.
    for (CAnimTrack* track : quad->tracks)
        if (auto* corners = dynamic_cast<CQuadTrack*>(track); corners && corners->name == "default")
            for (QuadKey& key : corners->keys)
                for (int32_t i = 0; i < 4; ++i)
                    key.vertices[i] = quad->key.vertices[i];
}

int32_t CMenu::AddPlate(MenuPoint centre, float halfSize, int32_t blendMode, uint16_t image)
{
    auto* quad = new CMenuQuad(this);
    quad->key.texture = GameResourceTexture(image);
    quad->blendMode = blendMode;
    SetQuadRect(quad, centre, halfSize);
    // The single key at time 0 holds the corners just set; SetQuadRect rewrites this track
    // whenever the plate moves.
    auto* track = new CQuadTrack(this);
    track->name = "default";
    track->AddKey(0, quad->key, 0);
    quad->AddTrack(track);
    track->Release();
    quad->PlayTrack("default");
    quad->selectable = 0;
    // The plate is registered as unselectable before it goes into the list; the menu takes its own
    // reference there.
    const int32_t index = AddElement(quad, 0);
    quad->Release();
    return index;
}

int32_t CMenu::AddButtonPlate(MenuPoint centre, float halfSize)
{
    return AddPlate(centre, halfSize, 4, kButtonBack);
}

int32_t CMenu::AddButtonPlateFront(MenuPoint centre, float halfSize)
{
    // The same plate laid over what it carries: added, it lights that up (the rim image belongs to
    // the 3-D buttons only).
    return AddPlate(centre, halfSize, 2, kButtonBack);
}

int32_t CMenu::AddButton(CRootNode* model, MenuPoint position, const float angles[3], float size,
                         bool withPlates)
{
    // The figure's y axis points up, the screen's down.
    const MenuPoint plateCentre{position.x, -position.y};
    const float half = 0.17f;
    if (withPlates)
        AddPlate(plateCentre, half, 4, kButtonBack);

    auto* figure = new CMenuFigure(this);
    figure->model = model;
    figure->PlaceOnSnapper(1);
    // A null model or a zero bounds radius counts as radius 1. Scaling by size/radius gives the
    // model a radius of size: size 0.1 with radius 2 scales by 0.05.
    const float radius = model && model->boundsRadius != 0.0f ? model->boundsRadius : 1.0f;
    const float s = size / radius;
    figure->state.scale[0] = figure->state.scale[1] = figure->state.scale[2] = s;
    auto add = [&](const char* trackName, std::initializer_list<std::pair<int32_t, FigureKey>> keys,
                   int32_t kind, int32_t loop) {
        auto* track = new CFigureTrack(this);
        track->name = trackName;
        track->loop = loop;
        for (const auto& k : keys)
            track->AddKey(k.first, k.second, kind);
        figure->AddTrack(track);
        track->Release();
    };
    auto pulse = [&](float scale) {
        FigureKey k = AlphaKey(1.0f);
        k.hasScale = 1;
        k.value.scale[0] = k.value.scale[1] = k.value.scale[2] = scale;
        return k;
    };
    // The figure fades in over 300 ms on start and out over 300 ms on end.
    add("start", {{0, AlphaKey(0.0f)}, {300, AlphaKey(1.0f)}}, 0, 0);
    add("end", {{0, AlphaKey(1.0f)}, {300, AlphaKey(0.0f)}}, 0, 0);
    // On hover the figure loops, swelling by 0.02/radius at 400 ms and back at 800 ms.
    add("mouseover", {{0, pulse(s)}, {400, pulse((size + 0.02f) / radius)}, {800, pulse(s)}}, 3, 1);
    add("default", {{0, AlphaKey(1.0f)}}, 0, 0);
    figure->PlayTrack("start");
    figure->state.position[0] = position.x;
    figure->state.position[1] = position.y;
    for (int i = 0; i < 3; ++i)
        figure->state.rotation[i] = angles ? angles[i] : 0.0f;
    figure->selectable = 1;
    // With plates, the back plate sits at index-1 and the front plate at index+1 of the returned
    // figure index.
    const int32_t index = AddElement(figure, 0);
    figure->Release();

    if (withPlates)
        AddPlate(plateCentre, half, 2, kButtonFront);
    return index;
}

int32_t CMenu::AddFigure(CRootNode* model, MenuPoint position, const float angles[3], float size,
                         bool startTrack)
{
    auto* figure = new CMenuFigure(this);
    figure->Setup(model, position, size, 0, 1, startTrack);
    figure->SetState(0);
    for (int i = 0; i < 3; ++i)
        figure->state.rotation[i] = angles ? angles[i] : 0.0f;
    const int32_t index = AddElement(figure, 0);
    figure->Release();
    return index;
}

int32_t CMenu::AddText(const char* text, MenuPoint position, int32_t layout, const float metrics[4])
{
    auto* element = new CMenuText(this);
    element->SetPosition(position);
    element->text = text ? text : "";
    element->SetState(1);
    element->alignment = layout;
    // Null metrics keep the text element's default glyph sizes and spacing.
    if (metrics) {
        element->glyphWidth = metrics[0];
        element->glyphHeight = metrics[1];
        element->advance = metrics[2];
        element->lineHeight = metrics[3];
    }
    const int32_t index = AddElement(element, 0);
    element->Release();
    return index;
}

int32_t CMenu::AddContainer(MenuPoint topLeft, MenuPoint bottomRight, float minimum, float maximum,
                            int32_t steps, uint8_t arrows, int32_t orientation)
{
    auto* slider = new CMenuContainer(this);
    slider->Build(topLeft, bottomRight, minimum, maximum, steps, arrows, orientation);
    const int32_t index = AddElement(slider, 0);
    slider->Release();
    return index;
}

int32_t CMenu::AddCheckBox(MenuPoint topLeft, MenuPoint bottomRight)
{
    auto* box = new CMenuCheckBox(this);
    box->Setup(topLeft, bottomRight);
    const int32_t index = AddElement(box, 0);
    box->Release();
    return index;
}

void DrawText2D(const char* text, MenuPoint position, int32_t layout, const float glyphSize[2],
                const float spacing[2], const float colour[3])
{
    // The menu and its element exist only for this call. The menu's time is set so the element
    // draws at the current clock.
    CMenu menu;
    menu.time = MenuClock();
    CMenuText element(&menu);
    element.SetPosition(position);
    element.text = text ? text : "";
    element.alignment = layout;
    element.glyphWidth = glyphSize[0];
    element.glyphHeight = glyphSize[1];
    element.advance = spacing[0];
    element.lineHeight = spacing[1];
    for (int i = 0; i < 3; ++i)
        element.normalColour[i] = colour[i];
    element.SetState(1);
    element.DrawNormal(menu.time);
}

std::string FormatWeight(float weight, bool withUnit)
{
    const double w = weight;
    // The weight is in units of two pounds. Exact halves print as whole pounds (1.5 gives "3lbs").
    // Smaller weights print in ounces at 32 per unit (0.25 gives "8oz"). Anything else prints one
    // decimal (0.8 gives "1.6lbs").
    if (std::fmod(w, 0.5) <= 0.00005)
        return crt::Format("%d%s", int(2 * w), withUnit ? "lbs" : "");
    if (w < 0.5)
        return crt::Format("%d%s", int(32 * w), withUnit ? "oz" : "");
    return crt::Format("%.1f%s", 2 * w, withUnit ? "lbs" : "");
}
