/*
 * Runs a chooser over caller-filled entries, each shown as a 3D preview figure. The entries sit
 * either in a three-figure carousel or in a six-column grid of up to thirty cells, and the zoom
 * button swaps between the two through tracks on two background panels. Build adds the panels,
 * buttons and one figure per entry. Render then handles input, completes zoom transitions, lays
 * out and draws the entries with the description, sale and heading texts, and returns the chosen
 * entry's index, -2 on cancel, or -1 while open. SellMode decides what acting on an entry does: 0
 * chooses it, 1 toggles it for sale, 2 buys it at once. Thumbnails are loaded for entries in view
 * and dropped again once they leave it.
 */
#include "GAMES/Rulo2/interface/CSelectMenu.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/Texture.h"
#include "GAMES/Rulo2/app/CGameSoundManager.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/app/SaveGame.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/Feedback.h"
#include "GAMES/Rulo2/interface/CMenuFigure.h"
#include "GAMES/Rulo2/interface/CMenuGlow.h"
#include "GAMES/Rulo2/interface/CMenuQuad.h"
#include "GAMES/Rulo2/interface/CTextTree.h"
#include "GAMES/Rulo2/interface/CTutorial.h"
#include "GAMES/Rulo2/interface/InterfaceGlobals.h"
#include "GAMES/Rulo2/interface/ScreenTracks.h"
#include "GAMES/Rulo2/navigation/Navigation.h"
#include "GAMES/Rulo2/render/GameResources.h"
#include "GAMES/Rulo2/render/ViewRects.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/ObjectInstances.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldTreeWalk.h"
#include "LIBS/System/ConstInit.h"
#include "LIBS/System/LogPrintf.h"
#include "LIBS/System/sString.h"
#include "platform/crt/Crt.h"

// Selects what ActOnEntry does: 0 chooses, 1 toggles an entry for sale, and 2 buys it.
int32_t SellMode = 0;
VAREK_CONSTINIT CSelectMenu SelectMenu;

namespace {

// The interface models of the buttons: OK is the go disc and CANCEL the stop disc, as on the
// planning screen, the title entry and the recording overlay.
constexpr uint16_t kSelectOkModel = 417, kSelectCancelModel = 414, kSelectArrowModel = 427,
                   kSelectZoomModel = 421;
// Six columns by thirty cells gives five rows in the grid.
constexpr int32_t kGridColumns = 6, kGridCells = 30;
// A carousel swing lasts 200 ms; LayOutEntries ends it once that much time has passed since
// ScrollBy.
constexpr int32_t kSwingTime = 200;

float RadiusOf(const CRootNode* model)
{
    // Falls back to 1 for a null model or a non-positive radius, so the scale divisions never
    // divide by zero.
    return model && model->boundsRadius > 0.0f ? model->boundsRadius : 1.0f;
}

// The panel's rectangle and colours as one track key; alpha scales the whole panel.
QuadKey PanelKey(float left, float top, float right, float bottom, float alpha)
{
    QuadKey key;
    // Both corners are scaled by the same alpha, so a key with alpha 0 is fully transparent and
    // one with alpha 1 reaches 0.85.
    CMenuGlow::MakeGradientKey(
        key, CMenuQuad::Corner{left, top}, CMenuQuad::Colour{0.05f, 0.07f, 0.12f, 0.85f * alpha},
        CMenuQuad::Corner{right, bottom}, CMenuQuad::Colour{0.16f, 0.2f, 0.28f, 0.85f * alpha});
    return key;
}

struct SPanelRect
{
    float left, top, right, bottom;
};
// Panel A lies behind the description in the carousel and behind all cells in the grid; panel B
// behind the carousel's previews, folded away in the grid.
constexpr SPanelRect kCarouselA{0.22f, -0.92f, 0.98f, 0.7f}, kGridA{-0.98f, -0.92f, 0.98f, 0.7f};
// kGridB has zero width at the left edge, which folds panel B away in the grid.
constexpr SPanelRect kCarouselB{-0.98f, -0.92f, 0.18f, 0.7f}, kGridB{-0.98f, -0.92f, -0.98f, 0.7f};

void AddPanelTrack(CMenuQuad* panel, const char* name,
                   std::initializer_list<std::pair<int32_t, QuadKey>> keys)
{
    // Each key pairs a time in milliseconds with a panel shape and colours; the track is played by
    // its name.
    auto* track = new CQuadTrack(panel->owner);
    track->name = name;
    for (const auto& k : keys)
        track->AddKey(k.first, k.second, 0);
    panel->AddTrack(track);
    track->Release();
}

QuadKey KeyOf(const SPanelRect& r, float alpha)
{
    return PanelKey(r.left, r.top, r.right, r.bottom, alpha);
}

// The object kind of the entry's data, -1 without.
int32_t KindOf(const MenuSlot& slot)
{
    return slot.gameData ? slot.gameData->Kind() : -1;
}

// How hard the preview is to turn: heavier things spin slower.
float SpinWeight(const MenuSlot& slot)
{
    // Without effective kind data the weight is 1.
    const CKindData* data = slot.gameData ? slot.gameData->EffectiveKindData() : nullptr;
    if (!data)
        return 1.0f;
    switch (data->kind) {
    case KIND_TOOL:
        // The weight the bag counts, as the item's text shows it.
        return 100.0f * data->Weight();
    case KIND_CHARACTER_A:
        if (auto* state = dynamic_cast<const CCharacterAState*>(slot.gameData->EffectiveConditions()))
            return std::max(state->weight * 0.1f, 5.0f);
        return 5.0f;
    case KIND_CAR:
        // The first value word is read as a float: 1.25 gives (1.25 - 0.25) × 6 = 6.
        return (WordAsFloat(data->Values()[0]) - 0.25f) * 6.0f;
    default:
        return 1.0f;
    }
}

// Removes leading blanks, tabs and line feeds.
std::string TrimLeading(const std::string& text)
{
    // A text made only of blanks becomes empty.
    const size_t first = text.find_first_not_of(" \t\n\r");
    return first == std::string::npos ? std::string() : text.substr(first);
}

std::string SelectWrapped(const std::string& text, int32_t width)
{
    sString s;
    s = text.c_str();
    s.wordWrap(width);
    // Exactly s.length characters are copied, and a null buffer yields an empty string.
    return std::string(s.text ? s.text : "", size_t(s.length));
}

void DrawLine(const std::string& text, float x, float y, int32_t layout, float width, float height,
              const float colour[3])
{
    const float glyph[2] = {width, height};
    // The advance is 0.83 of the glyph width and the line height is 0.9 of its height.
    const float spacing[2] = {width * 0.83f, height * 0.9f};
    // The description's small glyphs shrink a font cell to a fraction of its texels: one sample
    // per pixel misses the thin strokes (an i or an l drops out, a U loses its left side). As
    // the glyphs add up, four draws half a pixel apart, each a quarter as bright, sample every
    // stroke and keep the brightness. Glyphs at half the cell's size or more need none.
    const float halfW = float(std::max(DX.screenWidth, 1)) / 2,
                halfH = float(std::max(DX.screenHeight, 1)) / 2;
    constexpr float kFontCellTexels = 28.0f;
    // On a 1920×1080 screen halfW is 960, so a 0.02 glyph spans 19.2 pixels, at least 14, and is
    // drawn once. On 1280×720 the same glyph spans 12.8 pixels and takes the four-draw path.
    if (width * halfW >= kFontCellTexels / 2 && height * halfH >= kFontCellTexels / 2) {
        DrawText2D(text.c_str(), MenuPoint{x, y}, layout, glyph, spacing, colour);
        return;
    }
    const float quarter[3] = {colour[0] / 4, colour[1] / 4, colour[2] / 4};
    for (int k = 0; k < 4; ++k) {
        // k = 0..3 gives the offsets (-,-), (+,-), (-,+) and (+,+), each a quarter pixel converted
        // into menu units.
        const float dx = (k % 2 == 0 ? -0.25f : 0.25f) / halfW, dy = (k < 2 ? -0.25f : 0.25f) / halfH;
        DrawText2D(text.c_str(), MenuPoint{x + dx, y + dy}, layout, glyph, spacing, quarter);
    }
}

// The slow sway of the description and selling lines.
float Sway(int32_t now, int32_t k)
{
    // The sway repeats every 8000 ms with an amplitude of 1/800; each k shifts the phase by 1000
    // ms so the lines do not move together.
    return std::sin(2.0f * kPi * float((now + 1000 * k) % 8000) / 8000.0f) / 800.0f;
}

bool IsCashKind(const char* name)
{
    // The kind's name is compared case-insensitively against this fixed list.
    static const char* const kinds[] = {"handkassa", "Geldb\xFCndel", "Sparstrumpf", "M\xFCnzstapel",
                                        "M\xFCnzstapel_3"};
    for (const char* k : kinds)
        if (strcasecmp(name, k) == 0)
            return true;
    return false;
}

} // namespace

CSelectMenu::~CSelectMenu()
{
    ClearEntries();
}

void CSelectMenu::ClearEntries()
{
    // Only thumbnails the slot owns are deleted; the shared default texture is left alone.
    for (MenuSlot& slot : entries)
        if (slot.ownsThumbnail)
            delete slot.thumbnail;
    entries.clear();
    spinAngles.clear();
    heading.clear();
    hint.clear();
}

MenuSlot* CSelectMenu::EntryOf(int32_t element)
{
    // Returns null for elements outside the entry range or beyond the entries vector.
    return IsEntry(element) && element - firstEntry < EntryCount() ? &entries[size_t(element - firstEntry)]
                                                                   : nullptr;
}

bool CSelectMenu::EntryChoosable(int32_t element) const
{
    const CMenuElement* e = Element(element);
    // An entry can be chosen only if its element exists, is not active and is not marked.
    return IsEntry(element) && e && !e->active && !entries[size_t(element - firstEntry)].marked;
}

void CSelectMenu::Build(int32_t now, uint8_t startInGrid, uint8_t withOk)
{
    time = now;
    okMode = withOk;

    // Panel A starts transparent. Its "start" track fades it in over 300 ms on the carousel
    // rectangle, and "startzoomed" does the same on the grid rectangle.
    auto* a = new CMenuQuad(this);
    a->SetGeometry(CMenuQuad::Corner{kCarouselA.left, kCarouselA.top},
                   CMenuQuad::Corner{kCarouselA.right, kCarouselA.bottom}, CMenuQuad::Colour{0, 0, 0, 0});
    AddPanelTrack(a, "start", {{0, KeyOf(kCarouselA, 0.0f)}, {300, KeyOf(kCarouselA, 1.0f)}});
    AddPanelTrack(a, "startzoomed",
                  {{0, KeyOf(kGridA, 0.0f)}, {150, KeyOf(kGridA, 0.5f)}, {300, KeyOf(kGridA, 1.0f)}});
    AddPanelTrack(a, "zoomin", {{0, KeyOf(kCarouselA, 1.0f)}, {300, KeyOf(kGridA, 1.0f)}});
    AddPanelTrack(a, "zoomout", {{0, KeyOf(kGridA, 1.0f)}, {300, KeyOf(kCarouselA, 1.0f)}});
    panelA = AddElement(a);
    a->Release();

    auto* b = new CMenuQuad(this);
    b->SetGeometry(CMenuQuad::Corner{kCarouselB.left, kCarouselB.top},
                   CMenuQuad::Corner{kCarouselB.right, kCarouselB.bottom}, CMenuQuad::Colour{0, 0, 0, 0});
    AddPanelTrack(b, "startzoomed", {{0, KeyOf(kGridB, 0.0f)}});
    AddPanelTrack(b, "zoomin", {{0, KeyOf(kCarouselB, 0.6f)}, {300, KeyOf(kGridB, 0.0f)}});
    AddPanelTrack(b, "zoomout", {{0, KeyOf(kGridB, 0.0f)}, {300, KeyOf(kCarouselB, 0.6f)}});
    // Without a "start" track of its own it shows its resting look at once.
    b->key = KeyOf(kCarouselB, 0.6f);
    panelB = AddElement(b);
    b->Release();

    const float flat[3] = {0, 0, 0}, up[3] = {0, 0, -kPi / 2}, down[3] = {0, 0, kPi / 2};
    // Without OK the index is -1, which never equals a found element, since HandleInput tests h >=
    // 0 first.
    okButton = withOk
                   ? AddButton(GameResourceModel(kSelectOkModel), MenuPoint{0.6f, -0.82f}, flat, 0.05f, false)
                   : -1;
    cancelButton =
        AddButton(GameResourceModel(kSelectCancelModel), MenuPoint{0.8f, -0.82f}, flat, 0.05f, false);
    upButton = AddButton(GameResourceModel(kSelectArrowModel), MenuPoint{-0.2f, -0.82f}, up, 0.05f, false);
    downButton =
        AddButton(GameResourceModel(kSelectArrowModel), MenuPoint{-0.4f, -0.82f}, down, 0.05f, false);
    zoomButton = AddButton(GameResourceModel(kSelectZoomModel), MenuPoint{-0.8f, -0.82f}, flat, 0.05f, false);

    PlayAll();
    // The buttons stay hidden until panel A's first track ends, when Render (zoomState 3) shows
    // them.
    for (int32_t button : {okButton, cancelButton, upButton, downButton, zoomButton})
        if (CMenuElement* e = Element(button))
            e->SetState(0);

    // The entry figures take consecutive element indexes in entries order, so element - firstEntry
    // is always the entry index.
    firstEntry = ElementCount();
    spinAngles.assign(entries.size(), 0.0f);
    for (MenuSlot& slot : entries) {
        auto* figure = new CMenuFigure(this);
        figure->model = slot.previewModel;
        figure->PlaceOnSnapper(slot.snapper);
        figure->selectable = 1;
        // The scale 0.1 / radius gives every preview a similar size: a radius of 2 gives 0.05.
        const float s = 0.1f / RadiusOf(slot.previewModel);
        figure->state.scale[0] = figure->state.scale[1] = figure->state.scale[2] = s;
        // "start" and "default" set alpha 1 and "end" sets alpha 0; a zoom plays "end" to fade the
        // entries out.
        for (const char* name : {"start", "end", "default"}) {
            auto* track = new CFigureTrack(this);
            track->name = name;
            track->AddKey(0, AlphaKey(std::strcmp(name, "end") == 0 ? 0.0f : 1.0f), 0);
            figure->AddTrack(track);
            track->Release();
        }
        figure->PlayTrack("default");
        figure->SetState(0);
        // Entries that cannot be chosen are marked and tinted grey at 0.5. EntryChoosable then
        // refuses them, and DrawElement draws them as a tinted overlay.
        if (!slot.selectable) {
            slot.marked = 1;
            slot.colour[0] = slot.colour[1] = slot.colour[2] = slot.colour[3] = 0.5f;
        }
        AddElement(figure);
        figure->Release();
    }
    lastEntry = ElementCount() - 1;

    // The carousel's centre is top + 1, so top starts one before the first entry and then steps
    // past unchoosable entries. With entries 10..14, where 10 and 11 cannot be chosen, top becomes
    // 11 and entry 12 is centred. If none can be chosen, top goes back to firstEntry - 1.
    top = firstEntry - 1;
    while (top + 1 <= lastEntry && !EntryChoosable(top + 1))
        ++top;
    if (top >= lastEntry)
        top = firstEntry - 1;

    if (!startInGrid) {
        grid = 0;
        if (EntryCount() < 2)
            top = firstEntry - 1;
    } else {
        // In the grid top is the first cell, so it moves from the element before the centre onto
        // the centre entry itself.
        ++top;
        if (CMenuElement* e = Element(panelA))
            e->PlayTrack("startzoomed");
        if (CMenuElement* e = Element(panelB))
            e->PlayTrack("startzoomed");
        grid = 1;
    }

    // zoomState 3 waits for the panels' first tracks, 1 waits for a zoom transition, and 0 is
    // idle; Render acts on each when panel A's track ends.
    zoomState = 3;
    lastTime = now;
    finished = cancelled = 0;
    selected = firstEntry;
    hoverElement = -1;
    thumbnails = 0;
    pressedHere = 0;
}

void CSelectMenu::UpdateHover(const MenuPoint* point)
{
    // The hover is cleared first, so nothing stays hovered while the tutorial's element is hovered
    // or there is no point.
    hoverElement = -1;
    hovered = -1;
    if (Tutorial.hovered || !point)
        return;
    tooltipRequested = 0;
    // The figures before the one hit go back to rest.
    const int32_t found = WalkHover(
        point, [](int32_t, CMenuElement*) { return true; },
        [&](int32_t i, CMenuElement* e, bool hit) {
            // Entry figures are skipped here because LayOutEntries sets their scale every frame.
            // Only non-entry figures, the buttons, are reset to 0.05 / radius.
            if (hit || IsEntry(i) || e->type != CMenuElement::TYPE_FIGURE)
                return hit;
            auto* figure = static_cast<CMenuFigure*>(e);
            const float s = 0.05f / RadiusOf(figure->model);
            figure->state.scale[0] = figure->state.scale[1] = figure->state.scale[2] = s;
            figure->PlayTrack("default");
            return false;
        });
    if (found >= 0 && IsEntry(found)) {
        // Entry tooltips appear only in the grid, since the carousel draws the centre entry's
        // description instead.
        if (grid)
            SetTooltip(entries[size_t(found - firstEntry)].text.c_str(), -1);
    } else if (found >= 0) {
        const char* key = found == okButton       ? "TTIP_SEL_OK"
                          : found == cancelButton ? "TTIP_SEL_CANCEL"
                          : found == zoomButton   ? "TTIP_SEL_ZOOM"
                          : found == upButton     ? "TTIP_SEL_UP"
                          : found == downButton   ? "TTIP_SEL_DOWN"
                                                  : nullptr;
        if (key)
            SetTooltip(GetDisplayText(key), -1);
    }
    if (found >= 0) {
        hoverElement = hovered = found;
        // Any hovered figure, entry or button, plays its "mouseover" track.
        if (CMenuElement* e = Element(found); e && e->type == CMenuElement::TYPE_FIGURE)
            e->PlayTrack("mouseover");
    }
}

void CSelectMenu::ScrollBy(int32_t direction)
{
    // The swing starts at the current time and LayOutEntries clears scrolling once kSwingTime has
    // elapsed.
    scrolling = 1;
    scrollDir = direction;
    scrollStart = time;
}

void CSelectMenu::ToggleForSale(MenuSlot& slot)
{
    // Entries priced at zero or less cannot be marked for sale.
    if (slot.price <= 0)
        return;
    if (!slot.marked) {
        slot.marked = 1;
        const float red[4] = {1, 0, 0, 1};
        std::copy(red, red + 4, slot.colour);
        // What is credited is measured as the actual rise in Cash, so unmarking takes back exactly
        // what marking added, even when that is less than the price.
        const int32_t before = Cash;
        AddCash(slot.instance, slot.price);
        slot.credited = Cash - before;
        return;
    }
    slot.marked = 0;
    std::fill(slot.colour, slot.colour + 4, 1.0f);
    // What marking credited (loot shares taken off, the cash's limit kept) is taken back.
    ChangeCash(-int64_t(slot.credited));
    slot.credited = 0;
}

void CSelectMenu::ActOnEntry(int32_t element)
{
    MenuSlot* slot = EntryOf(element);
    if (!slot)
        return;
    // In SellMode 0 acting closes the menu with the entry. In mode 1 it toggles the sale. In mode
    // 2 it buys and closes whether or not the purchase succeeds.
    if (SellMode == 0) {
        finished = 1;
        cancelled = 0;
    } else if (SellMode == 1) {
        ToggleForSale(*slot);
    } else if (SellMode == 2) {
        // Bought at once: the entry stands for the dealer's object in the world or for a car of
        // the catalogue. Either way the screen closes with the choice and the dealer answers it.
        const bool bought = slot->car ? BuyCar(slot->car) : BuyItem(slot->worldObject);
        // TradeListOpen carries the purchase's outcome either way, so the dealer can answer a
        // failed purchase too.
        TradeListOpen = bought ? kTradeBought : kTradeTooExpensive;
        finished = 1;
        cancelled = 0;
        if (!bought)
            return;
        // The guide's page on buying tools is done: its last page sends the player to the phone.
        Tutorial.NextPage(7);
        if (SoundManager)
            SoundManager->play("CASHREGISTER_CLING", nullptr, 0, 0, 0, 5.0f, 1.0f, 1.0f, 1);
    }
}

void CSelectMenu::LoadThumbnail(MenuSlot& slot)
{
    // The shown flag keeps this thumbnail alive in Render's cleanup for the current frame.
    slot.shown = 1;
    if (slot.thumbnail)
        return;
    if (!slot.fileExists) {
        // The empty slot, or a save without a picture: the shared texture, never owned.
        slot.thumbnail = DefaultTexture();
        slot.ownsThumbnail = 0;
        return;
    }
    std::string scratch;
    CTexture* picture = nullptr;
    // Only a successful read that yields a picture makes the slot own its thumbnail; otherwise the
    // default texture is used.
    if (ReadSaveInfo(slot.fileName, scratch, &picture) && picture) {
        slot.thumbnail = picture;
        slot.ownsThumbnail = 1;
        return;
    }
    // A picture handed back by a failed read is freed before falling back.
    delete picture;
    // Read once: a save without a picture is not read again every frame.
    slot.fileExists = 0;
    slot.thumbnail = DefaultTexture();
    slot.ownsThumbnail = 0;
}

void CSelectMenu::HandleInput()
{
    CMenu::HandleInput();
    // A press cut without its release clicks nothing when a later one is let go.
    if (leftEnded && !leftReleased)
        pressedHere = 0;
    // A release acts only when the press that preceded it was armed at the end of an earlier call,
    // over some element.
    if (leftReleased && pressedHere) {
        pressedHere = 0;
        const int32_t h = hoverElement;
        if (h >= 0 && h == okButton) {
            finished = 1;
            // OK with nothing selected counts as a cancel.
            if (selected == -1)
                cancelled = 1;
        } else if (h >= 0 && h == cancelButton) {
            finished = cancelled = 1;
        } else if (h >= 0 && h == zoomButton) {
            // The zoom starts only when the menu is idle. The panels play their zoom track and
            // every entry fades out; Render flips grid when panel A's track ends.
            if (zoomState == 0) {
                zoomState = 1;
                for (int32_t panel : {panelA, panelB})
                    if (CMenuElement* e = Element(panel))
                        e->PlayTrack(grid ? "zoomout" : "zoomin");
                for (int32_t i = firstEntry; i <= lastEntry; ++i)
                    if (CMenuElement* e = Element(i))
                        e->PlayTrack("end");
            }
        } else if (h >= 0 && h == downButton) {
            if (!scrolling) {
                if (!grid) {
                    const int32_t old = top;
                    // The carousel's top stops at lastEntry - 1, so the last entry can be the
                    // centre, and a swing starts only if top actually moved.
                    top = std::min(top + 1, lastEntry - 1);
                    if (top != old)
                        ScrollBy(+1);
                } else if (top <= lastEntry - kGridColumns) {
                    top += kGridColumns;
                } else {
                    top = std::max(lastEntry - 5, firstEntry);
                }
            }
        } else if (h >= 0 && h == upButton) {
            if (!scrolling) {
                if (!grid) {
                    const int32_t old = top;
                    // The carousel's top stops at firstEntry - 1, which puts the first entry at
                    // the centre.
                    top = std::max(top - 1, firstEntry - 1);
                    if (top != old)
                        ScrollBy(-1);
                } else if (top >= firstEntry + kGridColumns) {
                    top -= kGridColumns;
                } else {
                    top = firstEntry;
                }
            }
        } else if (IsEntry(h)) {
            const MenuSlot& slot = entries[size_t(h - firstEntry)];
            // In SellMode 0 marked entries, including those that cannot be chosen, ignore clicks.
            if (!(SellMode == 0 && slot.marked)) {
                // In the grid a click selects the entry; without an OK button it also acts at
                // once.
                if (grid) {
                    selected = hovered = h;
                    if (!okMode)
                        ActOnEntry(h);
                } else if (h == top && !scrolling) {
                    top = std::max(top - 1, firstEntry - 1);
                    ScrollBy(-1);
                } else if (h == top + 2 && !scrolling) {
                    top = std::min(top + 1, lastEntry - 1);
                    ScrollBy(+1);
                } else if (h == top + 1) {
                    ActOnEntry(h);
                }
            }
        }
    }

    // Double clicks finish only in SellMode 0. In the grid the second click on the already
    // selected cell finishes; in the carousel a double click on the centre entry finishes
    // directly.
    if (doubleClick && SellMode == 0 && IsEntry(hoverElement)) {
        const int32_t h = hoverElement;
        CMenuElement* e = Element(h);
        if (e && !e->active && e->shown && !entries[size_t(h - firstEntry)].marked) {
            if (grid) {
                if (h == selected) {
                    finished = 1;
                    cancelled = 0;
                }
                selected = hovered = h;
            } else if (h == top && !scrolling) {
                top = std::max(top - 1, firstEntry - 1);
                ScrollBy(-1);
            } else if (h == top + 2 && !scrolling) {
                top = std::min(top + 1, lastEntry - 1);
                ScrollBy(+1);
            } else if (h == top + 1 && !scrolling) {
                finished = 1;
                cancelled = 0;
            }
        }
    }

    // The press is armed last, after the release handling above, so it is the following release
    // that can act on it.
    if (leftPressed && hoverElement >= 0) {
        pressedHere = 1;
        PlayMenuClick();
    }
}

void CSelectMenu::LayOutEntries(int32_t dt)
{
    // Every entry is hidden and marked not shown first; place then reveals only the entries laid
    // out this frame.
    for (int32_t i = firstEntry; i <= lastEntry; ++i) {
        if (CMenuElement* e = Element(i))
            e->SetState(0);
        entries[size_t(i - firstEntry)].shown = 0;
    }

    auto place = [&](int32_t element, float x, float y, float size) {
        auto* figure = static_cast<CMenuFigure*>(Element(element));
        if (!figure || !IsEntry(element))
            return;
        MenuSlot& slot = entries[size_t(element - firstEntry)];
        // Thumbnails load only while the thumbnails flag is set; Build clears it.
        if (thumbnails)
            LoadThumbnail(slot);
        // An entry without a model stays hidden.
        if (!figure->model)
            return;
        figure->SetState(1);
        figure->state.position[0] = x;
        figure->state.position[1] = y;
        if (KindOf(slot) == KIND_CHARACTER_A)
            if (const CKindData* data = slot.gameData->EffectiveKindData();
                data && data->SpeedFactor() > 0.0f)
                figure->animationSpeed = data->SpeedFactor();
        const bool isHovered = element == hoverElement;
        float scale = size / RadiusOf(figure->model);
        float rx = slot.rotation[0] - 0.4f, ry = slot.rotation[1];
        // The spin angle accumulates per entry from frame to frame and is reset only by Build.
        float& spun = spinAngles[size_t(element - firstEntry)];
        // Previews that do not spin wobble only when hovered and not marked. Over 8192 ms the x
        // sway runs four cycles and the y sway two.
        if (!slot.spin || !slot.gameData) {
            if (isHovered && !slot.marked) {
                const float p = float(time % 8192) / 8192.0f * 8.0f * kPi;
                rx += std::sin(p) / 5.0f;
                ry += std::cos(p / 2.0f) / 10.0f;
                scale *= 1.2f;
            }
        } else {
            // The spin rate is π/2 rad/s times (5 / (weight + 2) + 0.1). Weight 1 gives about 2.8
            // rad/s and weight 48 about 0.31 rad/s.
            spun += float(dt) * kPi / 2000.0f * (5.0f / (SpinWeight(slot) + 2.0f) + 0.1f);
            ry += spun;
            if (isHovered)
                scale *= 1.2f;
        }
        figure->state.rotation[0] = rx;
        figure->state.rotation[1] = ry;
        figure->state.rotation[2] = slot.rotation[2];
        figure->state.scale[0] = figure->state.scale[1] = figure->state.scale[2] = scale;
    };

    if (!grid) {
        // In the carousel the centre entry is always the selected one.
        selected = top + 1;
        const int32_t e = std::abs(scrollStart - time);
        if (scrolling && e >= kSwingTime)
            scrolling = 0;
        if (!scrolling) {
            // At rest the previous entry sits small at the top, the centre large in the middle,
            // and the next entry small at the bottom.
            place(top, -0.84f, 0.76f, 0.1f);
            place(top + 1, -0.4f, 0.1f, 0.4f);
            place(top + 2, -0.84f, -0.56f, 0.1f);
        } else {
            // a reaches π/2 at 200 ms. Scrolling forward, top swings from the centre (angle 0: x
            // -0.4, y 0.1, size 0.4) to the top slot (π/2: x -0.84, y 0.76, size 0.1). At the same
            // time top + 1 swings from the bottom slot (-π/2) to the centre.
            const float a = float(e) * kPi / 400.0f;
            auto swing = [&](int32_t element, float angle, float ySign) {
                place(element, -0.4f - (1.0f - std::cos(angle)) * 0.44f,
                      0.1f + ySign * std::sin(angle) * 0.66f, 0.4f - (1.0f - std::cos(angle)) * 0.3f);
            };
            if (scrollDir > 0) {
                swing(top, a, 1.0f);
                swing(top + 1, a - kPi / 2, 1.0f);
            } else {
                swing(top + 1, a - kPi / 2, -1.0f);
                swing(top + 2, a, -1.0f);
            }
        }
    } else {
        // Cell n sits in column n % 6 and row n / 6: n = 7 lands at x -0.5 and y 0.4.
        for (int32_t n = 0; n < kGridCells && top + n <= lastEntry; ++n)
            place(top + n, float(n % kGridColumns) * 0.3f - 0.8f, 0.7f - float(n / kGridColumns) * 0.3f,
                  0.15f);
    }
}

void CSelectMenu::DrawDescription()
{
    MenuSlot* slot = EntryOf(top + 1);
    // No description is drawn in the grid, during a zoom transition, or without a centre entry.
    if (grid || zoomState == 1 || !slot)
        return;
    std::string title, body;
    // With a line feed the first line is the title and the body wraps at 32 columns; without one
    // the whole text is the body, wrapped at 24.
    const size_t lf = slot->text.find('\n');
    if (lf == std::string::npos) {
        body = TrimLeading(slot->text);
    } else {
        title = TrimLeading(slot->text.substr(0, lf));
        body = TrimLeading(slot->text.substr(lf + 1));
    }
    // Logged once as it changes, its lines joined by " | ", for a run to read what the panel says.
    const std::string shown = title + "\n" + body;
    // The log is written only when the text changes, not every frame.
    if (shown != descriptionShown) {
        descriptionShown = shown;
        std::string joined;
        for (char c : shown)
            joined += c == '\n' ? std::string(" | ") : std::string(1, c);
        LogPrintf("Description shows: %s", joined.c_str());
    }
    const float b = Sway(time, 0);
    const float titleColour[3] = {1.0f, 0.85f, 0.5f}, bodyColour[3] = {0.9f, 0.9f, 0.9f};
    if (!title.empty())
        DrawLine(SelectWrapped(title, 24), 0.6f, -0.75f + 15.0f * b, 2, 0.024f, 0.062f, titleColour);
    // textAlign 0 draws left-laid at 0.285, 1 uses layout 1 at 0.85, and any other value centres
    // the text at 0.6.
    const float x = slot->textAlign == 0 ? 0.285f : slot->textAlign == 1 ? 0.85f : 0.6f;
    const int32_t layout = slot->textAlign == 0 ? 0 : slot->textAlign == 1 ? 1 : 2;
    // The body's line height sways with the same offset as its position.
    DrawLine(SelectWrapped(body, lf == std::string::npos ? 24 : 32), x, -0.5f + 15.0f * b, layout, 0.02f,
             0.06f + 0.8f * b, bodyColour);
}

void CSelectMenu::DrawHeading()
{
    // Between the zoom and scroll buttons on the left and OK and cancel on the right.
    const float headingColour[3] = {1.0f, 0.85f, 0.5f}, hintColour[3] = {0.9f, 0.9f, 0.9f};
    if (!heading.empty())
        DrawLine(heading, 0.2f, -0.86f, 2, 0.03f, 0.07f, headingColour);
    if (!hint.empty())
        DrawLine(SelectWrapped(hint, 72), 0.2f, -0.77f, 2, 0.016f, 0.045f, hintColour);
}

void CSelectMenu::DrawSellTexts()
{
    MenuSlot* slot = EntryOf(top + 1);
    // Sale texts appear only in the carousel and only in SellMode 1 or 2.
    if (grid || !slot || (SellMode != 1 && SellMode != 2))
        return;
    // p runs 0..2π every 16384 ms; the x wobble runs 20 cycles in that time, y 10, and the size
    // pulses ±5% around 0.08.
    const float p = float(time % 16384) / 16384.0f * 2.0f * kPi;
    const float dx = std::sin(20.0f * p) * 0.02f, dy = std::cos(10.0f * p) * 0.02f;
    const float pulse = 0.08f * (1.0f + 0.05f * std::sin(p * 4.0f));
    const float white[3] = {1, 1, 1}, amber[3] = {1.0f, 0.85f, 0.4f};
    std::string main, second;
    // Buying shows the price. A marked entry shows laundered for cash kinds and sold otherwise. A
    // zero price shows not to be sold; any other entry shows the shares.
    if (SellMode == 2) {
        main = crt::Format("%d$", slot->price);
    } else if (slot->marked) {
        const CKindData* data = slot->gameData ? slot->gameData->EffectiveKindData() : nullptr;
        main = GetDisplayText(data && IsCashKind(data->name.c_str()) ? "SELL_LAUNDERED" : "SELL_SOLD");
    } else if (slot->price == 0) {
        main = GetDisplayText("SELL_NOTTOBESOLD");
    } else {
        // The gang members' shares of a loot item: one line each. The big figure is what a sale
        // credits the player, reckoned as the sale reckons it; the full price stands under it.
        const int32_t index = slot->instance ? FindInstanceByObject(slot->instance) : -1;
        if (index >= 0 && InstanceObjectKind(slot->instance) == KIND_LOOT) {
            const ObjectInstance& record = ObjectInstances[size_t(index)];
            for (int32_t k = 0; k < 3; ++k) {
                CWorldObject* member = record.otherMembers[k];
                // A saved game's word that is no share (no number, more than the whole) shows none.
                if (!member || !(record.otherFactors[k] > 0.0f && record.otherFactors[k] <= 1.0f))
                    continue;
                const CKindData* data =
                    member->objectLogic ? member->objectLogic->EffectiveKindData() : nullptr;
                const std::string key = "CHR_" + (data ? data->name : std::string());
                const std::string line = crt::Format("%s: %d%%", GetDisplayText(key.c_str()),
                                                     int32_t(std::lround(record.otherFactors[k] * 100.0f)));
                DrawLine(line, 0.15f, -0.4f + 0.05f * float(k) + 5.0f * Sway(time, k), 1, 0.03f, 0.05f,
                         white);
            }
        }
        // The big figure is the player's part of the price. When it differs, a second, smaller
        // line shows the full price after the OF text.
        const int32_t part = PlayerPart(slot->instance, slot->price);
        main = crt::Format("%d$", part);
        if (part != slot->price)
            second = crt::Format("%s %d$", GetDisplayText("OF"), slot->price);
    }
    const std::string shown = second.empty() ? main : main + " | " + second;
    if (shown != saleShown) {
        saleShown = shown;
        LogPrintf("Sale screen shows: %s", shown.c_str());
    }
    DrawLine(main, -0.15f - dx, 0.05f - dy, 2, pulse, pulse, amber);
    if (!second.empty())
        DrawLine(second, -0.15f - dx, 0.15f - dy, 2, pulse / 2, pulse / 2, white);
}

int32_t CSelectMenu::Render(int32_t now)
{
    // dt is the time in milliseconds since the last Render and drives the spin in LayOutEntries.
    const int32_t dt = now - lastTime;
    lastTime = now;
    time = now;
    SetScreenRect(0, 0, DX.screenWidth, DX.screenHeight);
    BeforeInput();
    HandleInput();

    // In the sell modes the cancel button takes the OK model, placed on snapper 1.
    if (SellMode > 0)
        if (auto* cancel = dynamic_cast<CMenuFigure*>(Element(cancelButton))) {
            cancel->model = GameResourceModel(kSelectOkModel);
            cancel->PlaceOnSnapper(1);
        }

    // Zoom transitions and the opening both finish when panel A's current track ends.
    const bool panelDone = TrackEnded(Element(panelA));
    if (zoomState != 0 && panelDone) {
        if (zoomState == 1) {
            zoomState = 2;
            // Entering the grid keeps the selection hovered and moves top back one row when it
            // lies more than a row past firstEntry: firstEntry 10 and top 20 give 14. Leaving the
            // grid puts top at selected - 1 so that the selection is centred.
            grid = grid ? 0 : 1;
            if (grid) {
                hovered = selected;
                top = firstEntry + kGridColumns < top ? top - kGridColumns : firstEntry;
            } else {
                top = selected - 1;
                if (top == lastEntry)
                    top = lastEntry - 1;
            }
            for (int32_t i = firstEntry; i <= lastEntry; ++i)
                if (CMenuElement* e = Element(i))
                    e->PlayTrack("start");
        } else if (zoomState == 3) {
            for (int32_t i = firstEntry; i <= lastEntry; ++i)
                if (CMenuElement* e = Element(i))
                    e->PlayTrack("start");
            for (int32_t button : {okButton, cancelButton, upButton, downButton, zoomButton})
                if (CMenuElement* e = Element(button)) {
                    e->SetState(1);
                    e->PlayTrack("start");
                }
        }
        zoomState = 0;
    }

    CMenuElement* upE = Element(upButton);
    CMenuElement* downE = Element(downButton);
    // active is set to 1 at the end of each range to block the arrow. In the grid, down stays open
    // while at least 24 entries lie past top, which is four more rows.
    if (!grid) {
        if (downE)
            downE->active = top < lastEntry - 1 ? 0 : 1;
        if (upE)
            upE->active = top > firstEntry - 1 ? 0 : 1;
    } else {
        if (downE)
            downE->active = lastEntry - top >= 24 ? 0 : 1;
        if (upE)
            upE->active = top > firstEntry ? 0 : 1;
    }

    LayOutEntries(dt);

    // With an OK button and no entries, OK is blocked and hidden.
    if (okMode && entries.empty())
        if (CMenuElement* ok = Element(okButton)) {
            ok->active = 1;
            ok->SetState(0);
        }

    // Drawing, with the mouse converted to the menu's units and the hover found anew.
    CMenu::Render(now);

    // Entries not laid out this frame lose their thumbnail, which is deleted if the slot owns it,
    // so only visible entries hold pictures.
    for (MenuSlot& slot : entries)
        if (!slot.shown && slot.thumbnail) {
            if (slot.ownsThumbnail)
                delete slot.thumbnail;
            slot.thumbnail = nullptr;
            slot.ownsThumbnail = 0;
        }

    DrawDescription();
    DrawSellTexts();
    DrawHeading();
    DrawTooltip();

    // Menu key 8 or a cancel closes the menu with -2.
    if (Input.menuKey == 8 || cancelled) {
        Input.menuKey = 0;
        ClearScreenRect();
        return -2;
    }
    // Finishing with no entries returns -2. Otherwise it returns the selected entry's index if
    // that entry can be chosen, or clears the flags and stays open.
    if (finished) {
        if (entries.empty())
            return -2;
        result = selected - firstEntry;
        if (EntryChoosable(selected)) {
            ClearScreenRect();
            return result;
        }
        finished = cancelled = 0;
    }
    return -1;
}

void CSelectMenu::DrawElement(int32_t index, int32_t now)
{
    CMenuElement* e = Element(index);
    MenuSlot* slot = EntryOf(index);
    // Marked, inactive figures that are not hovered are drawn as an overlay in the slot's colour:
    // grey for entries that cannot be chosen, red for those marked for sale.
    if (e && slot && slot->marked && !e->active && index != hovered && e->type == CMenuElement::TYPE_FIGURE) {
        static_cast<CMenuFigure*>(e)->DrawOverlay(now, slot->colour);
        return;
    }
    if (e && slot && slot->thumbnail && e->type == CMenuElement::TYPE_FIGURE) {
        // The slot's picture on every material of the preview, for this drawing only.
        auto* model = static_cast<CMenuFigure*>(e)->model;
        // Each material's texture and page are saved and restored right after drawing, so the
        // shared model keeps its own textures.
        std::vector<std::pair<CMeshMaterial*, std::pair<CTexture*, CTexturePage*>>> saved;
        if (model)
            WalkModelTree(static_cast<CModelNode*>(model->firstChild), [&](CModelNode* node) {
                if (auto* mesh = dynamic_cast<CMeshNode*>(node))
                    for (int32_t m = 0; m < mesh->materialCount; ++m) {
                        CMeshMaterial& material = mesh->materials[m];
                        saved.push_back({&material, {material.texture, material.page}});
                        material.texture = slot->thumbnail;
                        material.page = nullptr;
                    }
            });
        CMenu::DrawElement(index, now);
        for (auto& [material, binding] : saved) {
            material->texture = binding.first;
            material->page = binding.second;
        }
        return;
    }
    CMenu::DrawElement(index, now);
}
