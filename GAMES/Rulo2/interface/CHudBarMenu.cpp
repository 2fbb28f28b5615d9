/*
 * Builds and runs the game's bottom bar: textured quads for the background, side panels, cash
 * plate, clock, the six tape buttons and the speed knob, plus the map and inventory buttons. Build
 * adds each element once and keeps its index. From then on the elements are moved, retextured,
 * recoloured, shown or hidden through those indices each frame. Render works in a fixed order:
 * input first (hover, clicks, the knob drag), then the clock digits and hands from
 * GameClock.gameClock, the knob, visibility and the tape row, the elements, and last the money and
 * load texts and the tooltip. State is shared through globals such as HudRecordByte, HudBarMode,
 * GameClock.gameSpeed, the recorder and the view rectangle table.
 */
#include "GAMES/Rulo2/interface/CHudBarMenu.h"
#include "GAMES/Rulo2/navigation/Perception.h"

#include <algorithm>
#include <cmath>

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/Enumerate.h"
#include "GAMES/Rulo2/Texture.h"
#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/CGameSoundManager.h"
#include "GAMES/Rulo2/app/GameClock.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CKindData.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/Feedback.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/behaviour/RecordControl.h"
#include "GAMES/Rulo2/interface/CMenuQuad.h"
#include "GAMES/Rulo2/interface/CSelectMenu.h"
#include "GAMES/Rulo2/interface/CTextTree.h"
#include "GAMES/Rulo2/interface/HudState.h"
#include "GAMES/Rulo2/interface/InfoTexts.h"
#include "GAMES/Rulo2/interface/InterfaceGlobals.h"
#include "GAMES/Rulo2/interface/OpenScreens.h"
#include "GAMES/Rulo2/interface/ScreenQuads.h"
#include "GAMES/Rulo2/interface/ScreenRequests.h"
#include "GAMES/Rulo2/interface/ScreenTracks.h"
#include "GAMES/Rulo2/render/CScreenFade.h"
#include "GAMES/Rulo2/render/EditorHelpers.h"
#include "GAMES/Rulo2/render/GameResources.h"
#include "GAMES/Rulo2/render/RenderStates.h"
#include "GAMES/Rulo2/render/UiSurfaces.h"
#include "GAMES/Rulo2/render/ViewRects.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/ObjectInstances.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "LIBS/System/ConstInit.h"
#include "platform/crt/Crt.h"

namespace {

// The speed track's rectangle. Its centre x, (-0.61 + -0.11) / 2 = -0.36, is where the knob rests
// at speed 0.
constexpr float kLeft = -0.61f, kTop = 0.765f, kRight = -0.11f, kBottom = 0.865f;
// Above the bar's highest parts (the cash plate, the side panels and the overlay's buttons).
constexpr float kBarTop = 0.62f;
// The six tape slots divide the span between these inner edges, each (-0.13 - (-0.59)) / 6 ≈
// 0.0767 wide, which HudBarArea stores as slotWidth.
constexpr float kInnerLeft = kLeft + 0.02f, kInnerRight = kRight - 0.02f;

// The bar's images by role.
enum : uint16_t
{
    IMG_BACKGROUND = 488,
    IMG_SIDE_PANEL = 552,
    IMG_CASH_PLATE = 537,
    IMG_DIGITS = 489,
    IMG_TRACK = 571,
    IMG_KNOB = 600,
    IMG_FRAME = 573,
    IMG_END_ARROW = 574,
    IMG_STEP_ARROW = 609,
    IMG_PLAY = 575,
    IMG_PAUSE = 592,
    IMG_RECORD = 576,
    IMG_RECORD_LATCHED = 577,
    IMG_RECORDING = 591,
    IMG_CLOCK_FACE = 471,
    IMG_CLOCK_HAND = 570,
    IMG_CLOCK_GLASS = 482,
    IMG_MAP = 567,
    IMG_INVENTORY = 430,
    IMG_LEFT_CAP = 587,
    IMG_RIGHT_CAP = 586,
};

constexpr float kWhite[4] = {1, 1, 1, 1};
constexpr float kBlack[4] = {0, 0, 0, 1};
constexpr float kRed[4] = {1, 0, 0, 1};
constexpr float kGrey[4] = {0.5f, 0.5f, 0.5f, 1};
constexpr float kGlyphSize[2] = {0.032f, 0.05f};
constexpr float kGlyphSpacing[2] = {0.022f, 0.02f};

// The map and inventory buttons' rectangles (x0, x1, y0, y1).
constexpr float kMapRect[4] = {-0.948f, -0.852f, 0.742f, 0.878f};
// While hovered the map button wobbles about a wider box.
constexpr float kMapHoverRect[4] = {-0.948f, -0.792f, 0.702f, 0.918f};
constexpr float kInventoryRect[4] = {0.77f, 0.96f, 0.69f, 0.92f};

// One tape icon: its image, its horizontal extent, and whether its u coordinates are swapped so
// the picture is drawn mirrored left to right.
struct SIcon
{
    uint16_t image;
    float x0, x1;
    bool mirrored;
};
// The order matches controlSlots. The same end and step arrows serve both directions, with the
// left two mirrored.
constexpr SIcon kIcons[6] = {
    {IMG_END_ARROW, -0.562f, -0.5423f, true},    {IMG_STEP_ARROW, -0.4923f, -0.4587f, true},
    {IMG_PLAY, -0.4087f, -0.389f, false},        {IMG_RECORD, -0.332f, -0.3123f, false},
    {IMG_STEP_ARROW, -0.2623f, -0.2287f, false}, {IMG_END_ARROW, -0.1787f, -0.159f, false},
};

// True in the planning phase while PlanActivity is 2. Only then is the tape row clickable and
// updated by UpdateButtonRow, the jump to start allowed, and the map button hidden.
bool StageTwo()
{
    return GamePhase == PHASE_PLANNING && PlanActivity == 2;
}

// The model shown for an object: the root of its running animation when its logic has one,
// otherwise the root of its first state. Null for a null object or when neither exists.
CRootNode* CurrentModelRoot(const CObjectNode* object)
{
    if (!object)
        return nullptr;
    if (object->objectLogic && object->objectLogic->animation)
        return object->objectLogic->animation->GetModelRoot();
    return object->firstState ? object->firstState->GetModelRoot() : nullptr;
}

// The object's kind from its logic, or -1 when the object or its logic is missing, so such objects
// never match KIND_LOOT.
int32_t KindOf(const CObjectNode* object)
{
    const CObjectLogic* logic = object ? object->objectLogic : nullptr;
    return logic ? logic->Kind() : -1;
}

// One inventory entry of the selection list for a carried item.
void AppendInventoryEntry(CObjectNode* object)
{
    // The entry keeps the object, its current model for the preview, and its logic, whose item
    // info fills the entry's text.
    MenuSlot slot;
    slot.instance = object;
    slot.previewModel = CurrentModelRoot(object);
    slot.gameData = object->objectLogic;
    BuildItemInfo(slot.gameData, slot.text);
    SelectMenu.entries.push_back(slot);
}

// Looks the object up in the instance table; an object with no instance counts as not held.
bool InstanceHeld(const CObjectNode* object)
{
    const int32_t i = FindInstanceByObject(object);
    return i >= 0 && ObjectInstances[size_t(i)].held;
}

// Writes one entry of the shared view rectangle table in pixels. Render writes entries 0 to 2, and
// HandleInput writes entries 3 and 6.
void SetRect(int32_t index, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    ViewRectTable[index] = SViewRect{left, top, right, bottom};
}

// The load stands under the bar, on the world: on a dark box, as the name labels are, or the
// yellow is lost on a lit pavement.
void DrawHudLoadText(const std::string& text, const float colour[3])
{
    // The box is sized from the measured text plus a 0.02 margin and spans -width/2 to width/2,
    // matching the text drawn at x = 0 with alignment 2. Depth testing is off for both and
    // switched back on after.
    constexpr float kTop = 0.93f, kMargin = 0.02f;
    float size[2];
    LabelTextSize(text, kGlyphSize, kGlyphSpacing, size);
    const float boxTop[4] = {0.0f, 0.0f, 0.0f, 0.6f}, boxBottom[4] = {0.2f, 0.2f, 0.3f, 0.6f};
    SetZEnable(false);
    DrawShadedBox(-size[0] / 2 - kMargin, kTop - kMargin, boxTop, size[0] / 2 + kMargin,
                  kTop + size[1] + kMargin, boxBottom, MenuClock());
    DrawText2D(text.c_str(), {0, kTop}, 2, kGlyphSize, kGlyphSpacing, colour);
    SetZEnable(true);
}

} // namespace

// slotWidth is one sixth of the inner span. Build and UpdateButtonRow step by it to place the tape
// slots.
const SHudBarArea HudBarArea = {
    kLeft, kTop, kRight, kBottom, kInnerLeft, kInnerRight, (kInnerRight - kInnerLeft) / 6};

VAREK_CONSTINIT CHudBarMenu HudBarMenu;

// A linear search of the plan's member array for a character's record. Returns null for a null
// character or one outside the gang. The inventory list and the load text both depend on it.
SPlanMember* FindGangRecord(const CWorldObject* character)
{
    if (!character)
        return nullptr;
    for (SPlanMember& record : PlanMemberArray)
        if (record.member == character)
            return &record;
    return nullptr;
}

// Adds one quad element and returns its index. Corners go 0 top-left, 1 top-right, 2 bottom-right,
// 3 bottom-left (y grows downwards), all in one colour. A uLeft greater than uRight mirrors the
// picture, as the left panel and the left tape arrows use.
int32_t CHudBarMenu::AddQuad(CTexture* texture, float x0, float x1, float y0, float y1, float uLeft,
                             float uRight, float vTop, float vBottom, const float colour[4], float z,
                             int32_t blend, uint8_t selectable)
{
    auto* quad = new CMenuQuad(this);
    quad->key.texture = texture;
    quad->z = z;
    quad->blendMode = blend;
    const float c[4] = {colour[0], colour[1], colour[2], colour[3]};
    quad->SetVertex(0, MenuVertex{x0, y0, uLeft, vTop, c[0], c[1], c[2], c[3]});
    quad->SetVertex(1, MenuVertex{x1, y0, uRight, vTop, c[0], c[1], c[2], c[3]});
    quad->SetVertex(2, MenuVertex{x1, y1, uRight, vBottom, c[0], c[1], c[2], c[3]});
    quad->SetVertex(3, MenuVertex{x0, y1, uLeft, vBottom, c[0], c[1], c[2], c[3]});
    // One "default" track, made from the first quad, is shared by all; the PlayAll of the
    // build's end replaces it with no track, so each quad keeps its own corners.
    if (!defaultTrack) {
        defaultTrack = new CQuadTrack(this);
        defaultTrack->name = "default";
        defaultTrack->AddKey(0, quad->key, 0);
    }
    quad->AddTrack(defaultTrack);
    quad->PlayTrack("default");
    quad->selectable = selectable;
    // The returned index is how every later helper finds this quad. This function's own reference
    // is dropped right after AddElement.
    const int32_t index = AddElement(quad, 0);
    quad->Release();
    return index;
}

// Adds every element in a fixed order and keeps each index in a member. Render and the helpers
// address the elements only through these indices, so Build must run before them.
void CHudBarMenu::Build(int32_t now)
{
    time = now;
    lastTime = now;
    // A track left from an earlier build is dropped, so the first quad added below seeds a fresh
    // default track.
    if (defaultTrack)
        defaultTrack->Release();
    defaultTrack = nullptr;
    auto tex = [](uint16_t id) { return GameResourceTexture(id); };

    background = AddQuad(tex(IMG_BACKGROUND), -0.9f, 0.9f, 0.73f, 0.9f, 0, 1, 0, 1, kWhite, 0.6f, 4, 0);
    rightPanel =
        AddQuad(tex(IMG_SIDE_PANEL), 0.75f, 0.99f, 0.658f, 0.965f, 0.01f, 1, 0, 1, kWhite, 0.59f, 4, 0);
    leftPanel =
        AddQuad(tex(IMG_SIDE_PANEL), -0.99f, -0.75f, 0.658f, 0.965f, 1, 0.01f, 0, 1, kWhite, 0.59f, 4, 0);
    cashPlate = AddQuad(tex(IMG_CASH_PLATE), -0.15f, 0.15f, 0.63f, 0.95f, 0, 1, 0, 1, kWhite, 0.29f, 4, 0);
    // Seven equal cells across 0.16 units, from -0.08 to 0.08. The u range 0..0.5 picks the left
    // half of the digit image. Render hides these every frame and draws the value as text instead.
    const float cashCell = 0.16f / 7.0f;
    for (int32_t i = 0; i < 7; ++i)
        cashDigits[i] =
            AddQuad(tex(IMG_DIGITS), -0.08f + float(i) * cashCell, -0.08f + float(i + 1) * cashCell, 0.785f,
                    0.83f, 0, 0.5f, 0.01f, 0.09f, kWhite, 0.28f, 0, 0);
    speedTrack = AddQuad(tex(IMG_TRACK), kLeft, kRight, kTop, kBottom, 0, 1, 0, 1, kWhite, 0.59f, 4, 0);
    // Each frame spans one slot width less 0.001, so neighbouring frames never share an edge. Only
    // the frames are made selectable, and the hover and click code matches controlSlots, not the
    // icons.
    for (int32_t i = 0; i < 6; ++i) {
        const float x0 = kInnerLeft + float(i) * HudBarArea.slotWidth;
        controlSlots[i] = AddQuad(tex(IMG_FRAME), x0, x0 + HudBarArea.slotWidth - 0.001f, kTop + 0.02f,
                                  kBottom, 0, 1, 0, 1, kWhite, 0.58f, 4, 1);
    }
    for (int32_t i = 0; i < 6; ++i) {
        const SIcon& icon = kIcons[i];
        // Each icon starts with the frame texture in black and then takes its own image. The
        // swapped u range draws the mirrored arrows.
        controlIcons[i] = AddQuad(tex(IMG_FRAME), icon.x0, icon.x1, 0.81f, 0.84f, icon.mirrored ? 1.0f : 0.0f,
                                  icon.mirrored ? 0.0f : 1.0f, 0, 1, kBlack, 0.57f, 4, 0);
        SetTexture(controlIcons[i], icon.image);
    }
    speedKnob = AddQuad(tex(IMG_KNOB), kLeft, kRight, kTop, kBottom, 0, 1, 0, 1, kWhite, 0.59f, 4, 1);
    clockFace = AddQuad(tex(IMG_CLOCK_FACE), -0.99f, -0.6f, 0.648f, 0.968f, 0, 1, 0, 1, kWhite, 0.59f, 4, 0);
    secondHand = AddQuad(tex(IMG_CLOCK_HAND), -0.99f, -0.6f, 0.648f, 0.968f, 0, 1, 0, 1, kWhite, 0.58f, 4, 0);
    minuteHand = AddQuad(tex(IMG_CLOCK_HAND), -0.99f, -0.6f, 0.648f, 0.968f, 0, 1, 0, 1, kWhite, 0.58f, 4, 0);
    hourHand = AddQuad(tex(IMG_CLOCK_HAND), -0.99f, -0.6f, 0.648f, 0.968f, 0, 1, 0, 1, kWhite, 0.58f, 4, 0);
    clockGlass = AddQuad(tex(IMG_CLOCK_GLASS), -0.9f, -0.83f, 0.73f, 0.88f, 0, 1, 0, 1, kWhite, 0.57f, 2, 0);

    // Two figures that Render keeps hidden; they hold their places in the list.
    const float angles[3] = {-kPi / 2, 0, 0};
    rewindFigure = AddFigure(nullptr, {-0.905f, -0.48f}, angles, 0.05f, false);
    recordFigure = AddFigure(nullptr, {-0.748f, -0.48f}, angles, 0.05f, false);
    SetSelectable(rewindFigure, true);
    SetSelectable(recordFigure, true);

    mapButton = AddQuad(tex(IMG_MAP), kMapRect[0], kMapRect[1], kMapRect[2], kMapRect[3], 0, 1, 0, 1, kWhite,
                        0.58f, 4, 1);
    inventoryButton = AddQuad(tex(IMG_INVENTORY), kInventoryRect[0], kInventoryRect[1], kInventoryRect[2],
                              kInventoryRect[3], 0, 1, 0, 1, kWhite, 0.58f, 4, 1);
    const float x0 = -0.785f, x1 = -0.625f;
    // Ten cells over -0.785..-0.625, each 0.016 wide. Cells 2, 5 and 8 take the right half of the
    // digit image, and Render never rewrites them (their glyph is -1). The other cells take the
    // left half and get their digit row from ShowDigit.
    for (int32_t i = 0; i < 10; ++i) {
        const bool separator = i == 2 || i == 5 || i == 8;
        clockDigits[i] = AddQuad(tex(IMG_DIGITS), x0 + float(i) * (x1 - x0) / 10,
                                 x0 + float(i + 1) * (x1 - x0) / 10, 0.79f, 0.84f, separator ? 0.5f : 0.0f,
                                 separator ? 1.0f : 0.5f, 0.01f, 0.09f, kWhite, 0.1f, 0, 0);
    }
    leftCap = AddQuad(tex(IMG_LEFT_CAP), -0.96f, -0.77f, 0.69f, 0.92f, 1, 0, 0, 1, kWhite, 0.58f, 4, 0);
    rightCap = AddQuad(tex(IMG_RIGHT_CAP), 0.77f, 0.96f, 0.69f, 0.92f, 0, 1, 0, 1, kWhite, 0.58f, 4, 0);

    PlayAll();
    for (int32_t index : {background, inventoryButton, clockFace, clockGlass, rewindFigure, recordFigure,
                          speedKnob, hourHand, secondHand, minuteHand})
        Show(index, true);
    barHovered = -1;
    HudRecordByte = 0;
    // Released after PlayAll, so the next Build starts a new default track instead of reusing this
    // one.
    defaultTrack->Release();
    defaultTrack = nullptr;
}

void CHudBarMenu::Show(int32_t index, bool on)
{
    if (CMenuElement* e = Element(index))
        e->SetState(on ? 1 : 0);
}

void CHudBarMenu::SetSelectable(int32_t index, bool on)
{
    if (CMenuElement* e = Element(index))
        e->selectable = on ? 1 : 0;
}

// Does nothing when the index does not name a quad, as with SetTexture, PlaceQuad, ShowDigit and
// PlaceHand.
void CHudBarMenu::SetColour(int32_t index, const float colour[4])
{
    if (auto* quad = dynamic_cast<CMenuQuad*>(Element(index)))
        quad->SetColor(CMenuQuad::Colour{colour[0], colour[1], colour[2], colour[3]});
}

void CHudBarMenu::SetTexture(int32_t index, uint16_t image)
{
    if (auto* quad = dynamic_cast<CMenuQuad*>(Element(index)))
        quad->key.texture = GameResourceTexture(image);
}

// Moves only the corner positions. Texture coordinates and colours stay, so a resized button keeps
// its picture stretched over the new box.
void CHudBarMenu::PlaceQuad(int32_t index, float x0, float x1, float y0, float y1)
{
    auto* quad = dynamic_cast<CMenuQuad*>(Element(index));
    if (!quad)
        return;
    MenuVertex* v = quad->key.vertices;
    v[0].x = v[3].x = x0;
    v[1].x = v[2].x = x1;
    v[0].y = v[1].y = y0;
    v[2].y = v[3].y = y1;
}

// Selects one row of the digit image by rewriting only the v coordinates. u is kept, so the half
// chosen in Build stays.
void CHudBarMenu::ShowDigit(int32_t index, int32_t digit)
{
    auto* quad = dynamic_cast<CMenuQuad*>(Element(index));
    if (!quad)
        return;
    QuadKey block = quad->key;
    // Rows are a tenth of the image tall. Digit 7 uses v 0.72 to 0.79, leaving out the top 0.02
    // and the bottom 0.01 of its row.
    const float top = float(digit) / 10.0f + 0.02f, bottom = float(digit) / 10.0f + 0.09f;
    block.vertices[0].v = block.vertices[1].v = top;
    block.vertices[2].v = block.vertices[3].v = bottom;
    quad->key = block;
}

// Lays a hand as a thin quad rotated about the clock pivot at (-0.876, 0.8). At angle 0 it is
// 0.012 wide and reaches 0.07 above the pivot and 0.01 below it.
void CHudBarMenu::PlaceHand(int32_t index, float angle, const float colour[4])
{
    auto* quad = dynamic_cast<CMenuQuad*>(Element(index));
    if (!quad)
        return;
    const float offsets[4][2] = {{-0.006f, -0.07f}, {0.006f, -0.07f}, {0.006f, 0.01f}, {-0.006f, 0.01f}};
    const float uv[4][2] = {{0, 0}, {1.01f, 0}, {1.01f, 1}, {0, 1}};
    for (int32_t i = 0; i < 4; ++i) {
        float turned[2];
        Rotate2D(turned, offsets[i], angle);
        quad->SetVertex(i, MenuVertex{turned[0] - 0.876f, turned[1] + 0.8f, uv[i][0], uv[i][1], colour[0],
                                      colour[1], colour[2], colour[3]});
    }
}

// Under a full-screen screen the bar is only a picture: its buttons would open screens over it.
static bool BarTakesNoInput()
{
    return ModalMenuFlag || OpenScreenWord != 0;
}

// While a screen or modal menu is open, the old hover values are left as they are; HandleInput
// clears them once a screen is open.
void CHudBarMenu::UpdateHover(const MenuPoint* point)
{
    if (BarTakesNoInput())
        return;
    // Everything is reset before the lookup, so a pointer that is missing or over nothing leaves
    // no hover and no tooltip request.
    barHovered = -1;
    hovered = -1;
    tooltipRequested = 0;
    if (!point)
        return;
    const int32_t i = ElementUnder(point);
    if (i < 0)
        return;
    // The tape buttons, left to right: to the plan's start, a step back, play, record, a step
    // forward, to the plan's end. Play and record together record the next order, and after each
    // order the recording waits for record again: their tips say so.
    static const char* const kTapeTips[6] = {"TTIP_BAR_START",  "TTIP_BAR_BACK",    "TTIP_BAR_PLAY",
                                             "TTIP_BAR_RECORD", "TTIP_BAR_FORWARD", "TTIP_BAR_END"};
    const char* key = i == mapButton         ? "TTIP_BAR_MAP"
                      : i == speedKnob       ? "TTIP_BAR_WIN"
                      : i == inventoryButton ? "TTIP_BAR_INV"
                                             : nullptr;
    // The recording overlay's buttons lie beside the tape row, drawn after the bar: a tape tip
    // stands above the bar, where nothing covers it.
    tooltipBottom = 1.0f;
    // Only the frames are matched, not their icons. A frame's tip replaces any key chosen above
    // and lifts the tooltip's bottom edge to kBarTop.
    for (int32_t k = 0; k < 6; ++k)
        if (i == controlSlots[k]) {
            key = kTapeTips[k];
            tooltipBottom = kBarTop;
        }
    // An element that matches none of the keys still becomes the hover but sets no tooltip.
    if (key)
        SetTooltip(GetDisplayText(key), -1);
    barHovered = hovered = i;
}

// Opens the item list for the character the HUD refers to. Nothing happens while a screen is
// already open or when no character is selected.
void CHudBarMenu::OpenInventory()
{
    CWorldObject* selected = HudReferenceCharacter();
    if (OpenScreenWord != 0 || !selected)
        return;
    const int32_t now = int32_t(GameClock.frameTime);
    GetUiSurface(0);
    // In real time the select menu gathers the items itself. Elsewhere the list is filled here
    // from the gang record, and a character outside the gang opens nothing.
    if (GamePhase == PHASE_REALTIME) {
        OpenSelectMenu(now, 1, 0, selected);
    } else {
        const SPlanMember* record = FindGangRecord(selected);
        if (!record)
            return;
        // The list is emptied first, so entries from an earlier opening do not remain.
        SelectMenu.RemoveAllElements();
        SelectMenu.ClearEntries();
        for (const SItemSlot& slot : record->hands)
            if (slot.item && !InstanceHeld(slot.item))
                AppendInventoryEntry(slot.item);
        for (const SItemSlot& slot : record->bag)
            if (slot.item && !InstanceHeld(slot.item))
                AppendInventoryEntry(slot.item);
        // Hand and bag items are listed only when not held. Taken loot owned by this character is
        // listed without that check.
        for (const ObjectInstance& instance : ObjectInstances)
            if (instance.owner == selected && instance.taken && instance.object &&
                KindOf(instance.object) == KIND_LOOT)
                AppendInventoryEntry(instance.object);
        SelectMenu.Build(now, 1, 0);
    }
    // Clearing HudBarMode hides both bar groups at the next UpdateVisibility. A non-zero
    // OpenScreenWord makes the bar ignore input until the screen closes.
    HudBarMode = 0;
    ItemChoiceOpen = 2;
    OpenScreenWord = 2;
    ClearViewRequest();
}

// Turns this frame's pointer events into bar actions. Releases trigger the buttons, and a press on
// the knob starts the speed drag that UpdateSpeed follows.
void CHudBarMenu::HandleInput()
{
    if (BarTakesNoInput()) {
        // What was under the pointer when the screen opened is not there when it closes.
        if (OpenScreenWord != 0)
            barHovered = hovered = -1;
        return;
    }
    CMenu::HandleInput();
    // The knob's drag ends when its press does, let go or cut (the focus went, a screen opened).
    if (leftEnded && draggingKnob) {
        // Ending the drag returns the knob to the centre and stops the clock; outside the
        // planning, UpdateSpeed then raises the stopped speed to 100. View rectangle 6 and the
        // drag rectangle, which spanned the screen, are emptied.
        speedValue = 0;
        draggingKnob = 0;
        GameClock.gameSpeed = 0;
        SetRect(6, 0, 0, 0, 0);
        MenuDragRect = SDragRect{};
    } else if (leftReleased) {
        if (barHovered >= 0 && barHovered == mapButton) {
            OpenMapMenu(int32_t(GameClock.frameTime));
            // OpenMapMenu runs on every release while MapMenuOpen toggles. On closing, view
            // rectangle 3 is emptied.
            MapMenuOpen = MapMenuOpen ? 0 : 1;
            if (!MapMenuOpen)
                SetRect(3, 0, 0, 0, 0);
        } else if (barHovered >= 0 && barHovered == inventoryButton) {
            OpenInventory();
        } else if (barHovered >= 0 && barHovered == controlSlots[0]) {
            // The jump to the plan's start happens only in StageTwo; play is switched off in any
            // case.
            CameraInputWord = 0;
            if (StageTwo())
                recorder.backToStart();
            HudRecordByte = 0;
        } else if (barHovered >= 0 && barHovered == controlSlots[1]) {
            CameraInputWord = 0;
            recorder.backToMark();
        } else if (barHovered >= 0 && barHovered == controlSlots[2]) {
            // Play toggles HudRecordByte, and switching it off pauses an active recording. Either
            // way the game speed drops to 0 and recordOn is cleared.
            if (HudRecordByte && recorder.isRecordingActive())
                recorder.pause();
            HudRecordByte = HudRecordByte ? 0 : 1;
            GameClock.gameSpeed = 0;
            recordOn = 0;
        } else if (barHovered >= 0 && barHovered == controlSlots[3]) {
            // Record has two states kept in recordOn. Unlatched: with play on and no recording
            // running, it sets the record state to 1; otherwise it clears the recording and runs
            // at 100. Latched: it pauses an active recording while play is on, otherwise it stops
            // the clock, and then it unlatches.
            if (!recordOn) {
                if (HudRecordByte && !recorder.isRecordingActive()) {
                    recorder.setRecordState(1);
                } else {
                    recorder.clearRecording();
                    GameClock.gameSpeed = 100;
                }
                recordOn = 1;
            } else {
                if (HudRecordByte && recorder.isRecordingActive())
                    recorder.pause();
                else
                    GameClock.gameSpeed = 0;
                recordOn = 0;
            }
        } else if (barHovered >= 0 && barHovered == controlSlots[4]) {
            CameraInputWord = 0;
            recorder.forwardToMark();
        } else if (barHovered >= 0 && barHovered == controlSlots[5]) {
            CameraInputWord = 0;
            // The jump to the end is refused while play is on; UpdateButtonRow also makes the end
            // frame unselectable then.
            if (!HudRecordByte)
                recorder.forwardToEnd();
        }
    }
    // Any single press over a bar element plays the click; a double click does not.
    if (leftPressed && barHovered != -1 && !doubleClick) {
        PlayMenuClick();
        // Starting the knob drag: in the planning an idle recording is cleared and the speed left
        // as it is, while elsewhere the game runs at 100. Rectangle 6 and the drag rectangle cover
        // the whole screen until the release branch above empties them.
        if (barHovered == speedKnob && !draggingKnob) {
            ClearViewRequest();
            if (GamePhase == PHASE_PLANNING) {
                if (!recorder.isRecordingActive())
                    recorder.clearRecording();
            } else {
                GameClock.gameSpeed = 100;
            }
            speedValue = 0;
            draggingKnob = 1;
            SetRect(6, 0, 0, DX.screenWidth, DX.screenHeight);
            MenuDragRect = SDragRect{0, 0, DX.screenWidth, DX.screenHeight};
        }
    }
}

// Maps the knob to GameClock.gameSpeed while it is dragged, then clamps both and places the knob
// quad. Render calls it after input, so a drag started this frame acts at once.
void CHudBarMenu::UpdateSpeed()
{
    const float centre = (kLeft + kRight) / 2;
    int32_t& speed = GameClock.gameSpeed;
    if (draggingKnob) {
        CameraInputWord = 0;
        if (SoundManager)
            SoundManager->enabled = 0;
        // Only the planning allows a negative knob value, that is, running backwards.
        const float low = GamePhase == PHASE_PLANNING ? -1.0f : 0.0f;
        // Nine times the cursor's offset from the track centre: a cursor at -0.30 gives 0.06 * 9 =
        // 0.54, and the limit of 1 is reached 1/9 ≈ 0.111 from the centre.
        speedValue = std::clamp((MenuCursor().x - centre) * 9.0f, low, 1.0f);
        const double base = double(4.322f);
        // Exponential in the knob value with an offset of 30: a value of 1 gives 30 + 2000 * 4.322
        // = 8674, and 0.5 gives 30 + int(2000 * 2.0789) = 4187. Negative values mirror this.
        if (speedValue > 0)
            speed = 30 + int32_t(2000.0 * std::pow(base, double(speedValue)));
        else if (speedValue < 0)
            speed = -30 - int32_t(2000.0 * std::pow(base, double(-speedValue)));
        else
            speed = 0;
        // While play is on, the drag never goes below 100.
        if (HudRecordByte && speed < 100)
            speed = 100;
    } else if (SoundManager) {
        SoundManager->enabled = 1;
    }
    // Only a stopped plan may be run backwards; anywhere else the knob stays right of the
    // centre, and outside the planning a stopped game runs on at normal speed.
    if (!(GamePhase == PHASE_PLANNING && RecordState != RECORD_RECORD && !HudRecordByte)) {
        speedValue = std::max(speedValue, 0.0f);
        speed = std::max(speed, 0);
        // Adds 100 rather than setting it: 0 becomes 100 and 40 becomes 140.
        if (GamePhase != PHASE_PLANNING && speed < 100)
            speed += 100;
    }
    // The knob's offset is the value divided by 6.5, so it travels at most ±0.154 from the centre.
    // The quad is 0.128 wide and runs from 0.042 above kTop to 0.029 below it.
    const float knobX = centre + speedValue / 6.5f;
    PlaceQuad(speedKnob, knobX - 0.064f, knobX + 0.064f, kTop - 0.042f, kTop + 0.029f);
}

// Decides each frame which parts show and which take clicks, from HudBarMode, the game phase and
// StageTwo.
void CHudBarMenu::UpdateVisibility()
{
    // Bit 0 of HudBarMode stands for the time controls and bit 1 for the side parts. A mode of 0,
    // as OpenInventory sets, hides both groups and leaves only the caps.
    const bool timeControls = (HudBarMode & 1) != 0, sideParts = (HudBarMode & 2) != 0;
    const bool realtime = GamePhase == PHASE_REALTIME;
    Show(mapButton, timeControls && GamePhase != PHASE_BURGLARY && !StageTwo());
    // The clock group appears only with bit 0 set and outside real time.
    const bool clocks = timeControls && !realtime;
    for (int32_t index : {clockFace, clockGlass, speedKnob, speedTrack, secondHand, minuteHand, hourHand})
        Show(index, clocks);
    for (int32_t i = 0; i < 6; ++i) {
        Show(controlSlots[i], clocks);
        Show(controlIcons[i], clocks);
    }
    for (int32_t index : clockDigits)
        Show(index, clocks);
    Show(rewindFigure, false);
    Show(recordFigure, false);
    Show(inventoryButton, sideParts);
    Show(rightPanel, sideParts);
    Show(leftPanel, sideParts && realtime);
    const auto shown = [this](int32_t index) { return Element(index) && Element(index)->GetState() != 0; };
    // The caps are decided after the panels and clock face have been set this frame. A cap fills
    // its end only when its panel, and on the left also the clock face, is hidden.
    Show(leftCap, !shown(leftPanel) && !shown(clockFace));
    Show(rightCap, !shown(rightPanel));

    const bool rowWorks = StageTwo();
    // Frames take clicks only in StageTwo, and each icon's active flag is set to the opposite.
    for (int32_t i = 0; i < 6; ++i) {
        SetSelectable(controlSlots[i], rowWorks);
        if (CMenuElement* e = Element(controlIcons[i]))
            e->active = rowWorks ? 0 : 1;
    }
    // Map and inventory take clicks in real time or the planning, unless BurglaryLevel equals
    // NumberOfLevels + 1.
    const bool pictures = (realtime || GamePhase == PHASE_PLANNING) && BurglaryLevel != NumberOfLevels + 1;
    SetSelectable(inventoryButton, pictures);
    SetSelectable(mapButton, pictures);
}

// Runs only in StageTwo. Play greys and locks the start and end buttons. The record icon takes one
// of three looks: recording, latched or idle.
void CHudBarMenu::UpdateButtonRow()
{
    const bool playing = HudRecordByte != 0;
    SetSelectable(controlSlots[0], !playing);
    SetSelectable(controlSlots[5], !playing);
    SetColour(controlIcons[0], playing ? kGrey : kBlack);
    SetColour(controlIcons[5], playing ? kGrey : kBlack);
    // A stopped clock clears the latch before the look is chosen, so a speed of 0 always shows the
    // idle look.
    if (GameClock.gameSpeed == 0)
        recordOn = 0;
    // The fourth slot's box runs from about -0.36 to -0.284. The recording and latched looks inset
    // the icon by 0.021 on each side, and the idle look by 0.028.
    const float left = kInnerLeft + 3 * HudBarArea.slotWidth;
    const float right = kInnerLeft + 4 * HudBarArea.slotWidth - 0.001f;
    const float top = kTop + 0.045f, bottom = kBottom - 0.025f;
    const int32_t icon = controlIcons[3];
    // Play with the clock running sets the latch itself, so the next release of this frame goes
    // through the latched branch of HandleInput.
    if (playing && GameClock.gameSpeed >= 1) {
        recordOn = 1;
        SetTexture(icon, IMG_RECORDING);
        SetColour(icon, kRed);
        PlaceQuad(icon, left + 0.021f, right - 0.021f, top, bottom);
        SetSelectable(controlSlots[3], true);
    } else if (recordOn) {
        SetTexture(icon, IMG_RECORD_LATCHED);
        SetColour(icon, kBlack);
        PlaceQuad(icon, left + 0.021f, right - 0.021f, top, bottom);
        SetSelectable(controlSlots[3], true);
    } else {
        SetTexture(icon, IMG_RECORD);
        PlaceQuad(icon, left + 0.028f, right - 0.028f, top, bottom);
        // Idle: black, or red while play is on, as long as the clock is below kMaxRecordingClock.
        if (GameClock.gameClock < kMaxRecordingClock || playing) {
            SetColour(icon, playing ? kRed : kBlack);
        } else {
            // The recording time is used up: the button no longer starts one.
            SetColour(icon, kGrey);
            SetSelectable(controlSlots[3], false);
            SetSelectable(icon, false);
        }
    }
}

// Draws the bar's texts straight to the screen after the elements: either the loot value with the
// selected character's load, or the player's cash. valueText and loadText keep this frame's
// strings.
void CHudBarMenu::DrawTexts()
{
    const float yellow[3] = {1, 1, 0};
    // Loot is shown in the burglary, and in the planning except while PlanActivity is 1.
    const bool showsLoot = GamePhase == PHASE_BURGLARY || (GamePhase == PHASE_PLANNING && PlanActivity != 1);
    valueText.clear();
    loadText.clear();
    if (showsLoot) {
        lootTotal = 0;
        // Sums the whole price of every instance that is taken, no longer held and of kind loot.
        // lootTotal is reset first, so the sum covers only this frame.
        for (const ObjectInstance& instance : ObjectInstances)
            if (instance.taken && !instance.held && KindOf(instance.object) == KIND_LOOT)
                if (const CKindData* kind = instance.object->objectLogic->EffectiveKindData())
                    lootTotal += kind->WholePrice();
        // Summed wide: many dear things held at the cash's limit, not turned below nought.
        valueText = crt::Format("$%d", WholeDollars(double(lootTotal)));
        const float green[3] = {0, 1, 0}, red[3] = {1, 0, 0};
        DrawText2D(valueText.c_str(), {0, 0.785f}, 2, kGlyphSize, kGlyphSpacing,
                   double(lootTotal) >= double(TargetLootValue * RequiredLootShare) ? green : red);
        CWorldObject* selected = HudReferenceCharacter();
        if (const SPlanMember* record = FindGangRecord(selected)) {
            // A character without logic gets a capacity of 0. Both numbers are rounded up before
            // formatting, so 12.2 of 20 shows as 13 of 20.
            const float capacity = selected->objectLogic ? selected->objectLogic->CarryingCapacity() : 0.0f;
            // Both weights in the unit of FormatWeight, as the tools page and the info texts show them.
            loadText = FormatWeight(std::ceil(record->carriedLoad), false) + "/" +
                       FormatWeight(std::ceil(capacity), true);
            DrawHudLoadText(loadText, yellow);
        }
    } else {
        // Cash up to 99999 is printed in dollars; above that, for example 123456, the DISPLAY_RICH
        // text is shown instead.
        valueText = Cash <= 99999 ? crt::Format("$%d", Cash) : std::string(GetDisplayText("DISPLAY_RICH"));
        DrawText2D(valueText.c_str(), {0, 0.785f}, 2, kGlyphSize, kGlyphSpacing, yellow);
    }
}

// Tells whether a screen pixel lies on the cash plate as last drawn. Outside plateDrawn it does
// not. Inside, a texture without alpha covers it; a texture with alpha covers it where the texel's
// alpha is above 0 or the texel cannot be read.
bool CHudBarMenu::PlateCovers(int32_t x, int32_t y)
{
    const float* r = plateDrawn;
    // The pixel's centre is tested against the half-open rectangle. With plateDrawn all zero, as
    // Render leaves it when the plate is not shown, no pixel passes.
    const float px = float(x) + 0.5f, py = float(y) + 0.5f;
    if (!(r[0] <= px && px < r[2] && r[1] <= py && py < r[3]))
        return false;
    auto* quad = dynamic_cast<CMenuQuad*>(Element(cashPlate));
    CTexture* texture = quad ? quad->key.texture : nullptr;
    if (!texture || !texture->format || !texture->format->hasAlpha)
        return true;
    // The texel under the pixel, as the quad's corners lay the picture over it.
    const MenuVertex* v = quad->key.vertices;
    // The pixel's fraction across the rectangle is interpolated between the corners' texture
    // coordinates: u along the top edge (corners 0 to 1), v along the left edge (corners 0 to 3).
    // On a texture 64 wide, u = 0.5 gives column 32, clamped into 0..63.
    const float s = (px - r[0]) / (r[2] - r[0]), t = (py - r[1]) / (r[3] - r[1]);
    const float u = v[0].u + s * (v[1].u - v[0].u), w = v[0].v + t * (v[3].v - v[0].v);
    const int32_t tx = std::clamp(int32_t(u * float(texture->width)), 0, texture->width - 1);
    const int32_t ty = std::clamp(int32_t(w * float(texture->height)), 0, texture->height - 1);
    int32_t red = 0, green = 0, blue = 0, alpha = 0;
    return !texture->GetPixel(tx, ty, &red, &green, &blue, &alpha) || alpha > 0;
}

// Lays out and draws the bar for one frame and always returns -1. The pixel rectangles are written
// before input, the layout after it, and the texts after the elements.
int32_t CHudBarMenu::Render(int32_t now)
{
    // Cleared before the hidden check, so a hidden bar leaves PlateCovers reporting nothing.
    std::fill(std::begin(plateDrawn), std::end(plateDrawn), 0.0f);
    if (HudHiddenFlag)
        return -1;
    const int32_t w = DX.screenWidth / 2, h = DX.screenHeight / 2;
    const auto px = [](double f, int32_t half) { return int32_t(f * half); };
    // Fractions of half the screen: on an 800×600 screen w = 400 and h = 300, so rectangle 0 is
    // 40, 519, 760, 570.
    SetRect(0, px(0.1, w), px(1.73, h), px(1.9, w), px(1.9, h));
    SetRect(1, px(0.01, w), px(1.65, h), px(0.22, w), px(1.99, h));
    SetRect(2, px(1.78, w), px(1.65, h), px(1.99, w), px(1.99, h));

    BeforeInput();
    HandleInput();
    lastTime = now;

    for (int32_t index : cashDigits)
        Show(index, false);

    // Clock glyphs from milliseconds as hh:mm:ss:t, with -1 marking the fixed separators. For
    // example, t = 3,725,400 shows 01:02:05:4.
    const int32_t t = GameClock.gameClock;
    const int32_t hours = (t / 3'600'000) % 24;
    const int32_t glyphs[10] = {
        hours / 10,       hours % 10,      -1, (t / 600'000) % 6, (t / 60'000) % 10, -1,
        (t / 10'000) % 6, (t / 1000) % 10, -1, (t / 100) % 10};
    for (int32_t i = 0; i < 10; ++i)
        if (glyphs[i] >= 0)
            ShowDigit(clockDigits[i], glyphs[i]);

    UpdateSpeed();

    // The hands move in whole units of t. The hour hand divides by 12, so 15 h gives the same
    // angle as 3 h.
    PlaceHand(secondHand, -2 * kPi * float((t / 1000) % 60) / 60, kRed);
    PlaceHand(minuteHand, -2 * kPi * float((t / 60'000) % 60) / 60, kGrey);
    PlaceHand(hourHand, -2 * kPi * float((t / 3'600'000) % 24) / 12, kBlack);

    const bool playing = HudRecordByte != 0;
    // While play is on, the play icon shows the pause image in black; otherwise it shows the play
    // image in red.
    SetTexture(controlIcons[2], playing ? IMG_PAUSE : IMG_PLAY);
    SetColour(controlIcons[2], playing ? kBlack : kRed);

    const int32_t clock = int32_t(GameClock.frameTime);
    // Returns 0.01 * sin over a 1000 ms period, counted from the first hovered frame. The on flag
    // is cleared when the hover leaves, so each new hover starts again from 0. After 250 ms the
    // box has grown by 0.01 on each side.
    const auto wobble = [clock](uint8_t& on, int32_t& start) {
        if (!on) {
            on = 1;
            start = clock;
        }
        return 0.01f * std::sin(2 * kPi * float((clock - start) % 1000) / 1000.0f);
    };
    if (barHovered >= 0 && barHovered == inventoryButton) {
        const float s = wobble(inventoryPulseOn, inventoryPulseStart);
        PlaceQuad(inventoryButton, kInventoryRect[0] - s, kInventoryRect[1] + s, kInventoryRect[2] - s,
                  kInventoryRect[3] + s);
    } else {
        inventoryPulseOn = 0;
        PlaceQuad(inventoryButton, kInventoryRect[0], kInventoryRect[1], kInventoryRect[2],
                  kInventoryRect[3]);
    }
    if (barHovered >= 0 && barHovered == mapButton) {
        const float s = wobble(mapPulseOn, mapPulseStart);
        PlaceQuad(mapButton, kMapHoverRect[0] - s, kMapHoverRect[1] + s, kMapHoverRect[2] - s,
                  kMapHoverRect[3] + s);
    } else {
        mapPulseOn = 0;
        PlaceQuad(mapButton, kMapRect[0], kMapRect[1], kMapRect[2], kMapRect[3]);
    }

    // Visibility runs after the placements, and the tape row only in StageTwo, both before the
    // elements are drawn.
    UpdateVisibility();
    if (StageTwo())
        UpdateButtonRow();

    // The plate's drawn box in pixels, for PlateCovers: x from -1..1 maps to 0..2w, so x = -0.15
    // on an 800-wide screen gives 340.
    if (auto* plate = dynamic_cast<CMenuQuad*>(Element(cashPlate)); plate && plate->GetState()) {
        const MenuVertex* v = plate->key.vertices;
        plateDrawn[0] = (std::min(v[0].x, v[2].x) + 1.0f) * float(w);
        plateDrawn[1] = (std::min(v[0].y, v[2].y) + 1.0f) * float(h);
        plateDrawn[2] = (std::max(v[0].x, v[2].x) + 1.0f) * float(w);
        plateDrawn[3] = (std::max(v[0].y, v[2].y) + 1.0f) * float(h);
    }
    // Depth testing is off while the elements and texts draw; depth testing and depth writes are
    // switched on again after.
    SetZEnable(false);
    CMenu::Render(now);
    // The texts go over the cash plate that the elements just drew; drawn first, the plate and
    // the background would hide them.
    DrawTexts();
    SetZEnable(true);
    SetZWrite(true);

    // The tooltip is drawn only when no screen or modal menu is open and the screen fade has
    // finished.
    if (!BarTakesNoInput() && ScreenFade.IsFinished())
        DrawTooltip();
    return -1;
}
