/*
 * Drives the burglary planning screen: one menu whose panels, glow boxes, buttons and 3D figures
 * are created by Build in a fixed order and then addressed through the element indices kept in
 * members. Build reads the current plan from PlanMemberArray, PlanBurglaryNumber and PlanCar. Each
 * Render call then handles input, any open chooser, the page changes between the overview, tools
 * and info pages, figure animation, greying and locking, then draws and returns Finish's answer:
 * -1 while the screen stays, 0 when cancelled, 1 when the plan was accepted and written back into
 * the plan globals. Tools move by dragging: Press starts a drag and Release clicks the element
 * under the cursor, while the pool and slot records are kept parallel to their figures. Build must
 * run before Render, and several loops rely on elements having consecutive indices.
 */
#include "GAMES/Rulo2/interface/CGameMenu.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/GameClock.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CKindData.h"
#include "GAMES/Rulo2/behaviour/CKindState.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/Feedback.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/interface/CMenuFigure.h"
#include "GAMES/Rulo2/interface/CMenuGlow.h"
#include "GAMES/Rulo2/interface/CMenuQuad.h"
#include "GAMES/Rulo2/interface/CTextTree.h"
#include "GAMES/Rulo2/interface/CTutorial.h"
#include "GAMES/Rulo2/interface/HudState.h"
#include "GAMES/Rulo2/interface/InfoTexts.h"
#include "GAMES/Rulo2/interface/InterfaceGlobals.h"
#include "GAMES/Rulo2/interface/ScreenTracks.h"
#include "GAMES/Rulo2/navigation/PathFinder.h"
#include "GAMES/Rulo2/navigation/Perception.h"
#include "GAMES/Rulo2/render/CScreenFade.h"
#include "GAMES/Rulo2/render/GameResources.h"
#include "GAMES/Rulo2/render/ViewRects.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/ObjectInstances.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "LIBS/System/ConstInit.h"
#include "LIBS/System/sString.h"
#include "platform/crt/Crt.h"

VAREK_CONSTINIT CGameMenu PlanningScreen;

namespace {

// Gradient ends used by every glow box and by GlowBlock: kColourA is the darker, more transparent
// end.
constexpr CMenuQuad::Colour kColourA{0.1f, 0.1f, 0.1f, 0.5f};
constexpr CMenuQuad::Colour kColourB{0.3f, 0.3f, 0.4f, 0.6f};
// Aliases for the class's glyph and spacing tables, passed to every DrawText2D call here.
constexpr const float* kGlyph = CGameMenu::kTextGlyph;
constexpr const float* kSpacing = CGameMenu::kTextSpacing;
// The characters of the texts above that a 0.4-wide box holds inside its margins.
constexpr int32_t kBoxColumns = 17;
// Columns of text between a person box's left edge and the person's figure.
constexpr int32_t kShareColumns = 7;
constexpr float kWhiteText[3] = {1, 1, 1};
// Resource model numbers for the buttons; kTargetModel is looked up with a target index as its
// second argument.
constexpr uint16_t kOkModel = 417, kCancelModel = 414, kArrowModel = 427, kToolsModel = 419, kInfoModel = 566,
                   kTargetModel = 460;
// Groups: 1 drop targets, 2 what must not react during a drag, 8 the target and car choice and
// the remove buttons, 0x20 the accomplice buttons, 0x40 the panel, the hero and the figures.
enum : uint32_t
{
    // The values are single bits, so a mask such as GROUP_MEMBERS | GROUP_PEOPLE addresses several
    // groups at once in PlayGroup; Press and Release toggle GROUP_DROP and GROUP_DRAG against each
    // other.
    GROUP_DROP = 1,
    GROUP_DRAG = 2,
    GROUP_CHOICE = 8,
    GROUP_MEMBERS = 0x20,
    GROUP_PEOPLE = 0x40,
};

// The target model table: one model per target.
CRootNode* TargetModel(int32_t target)
{
    // Null for a target outside 0..LevelCount-1, including the -1 that means none chosen, so
    // callers can pass target unchecked and the figure then shows nothing.
    return target >= 0 && target < LevelCount ? GameResourceModel(kTargetModel, target) : nullptr;
}

// The type record's scalar: an item's weight, a car's capacity, a character's speed (x 100 each).
float TypeScalar(const CWorldObject* object)
{
    // Example: a percent of 150 gives 1.5. A null object gives 0, which makes a car's capacity 0
    // and so keeps carLoad at 0 in Render.
    return object ? GetTypeRatioPercent(object->objectLogic) / 100.0f : 0.0f;
}

float ItemWeight(const CObjectNode* item)
{
    // A null item weighs nothing, so PersonLoad and Finish can add hands whose item is missing.
    return item ? CarriedWeight(item) : 0.0f;
}

const CCharacterAState* Attributes(const CWorldObject* character)
{
    const CObjectLogic* logic = character ? character->objectLogic : nullptr;
    // The cast gives null when the effective conditions are not character attributes; every caller
    // treats that as a person without stats (no strength, no share weight, no car weight).
    return logic ? dynamic_cast<const CCharacterAState*>(logic->EffectiveConditions()) : nullptr;
}

std::string MenuTypeName(const CWorldObject* object)
{
    const CObjectLogic* logic = object ? object->objectLogic : nullptr;
    const CKindData* kind = logic ? logic->EffectiveKindData() : nullptr;
    // Empty when there is no kind data; FindSpecialCharacters skips such objects, and the text
    // keys built from it (CAR_, CHR_) then end with nothing after the prefix.
    return kind ? kind->name : std::string();
}

CRootNode* StateModel(const CWorldObject* object)
{
    if (!object)
        return nullptr;
    // An animated object gives its animation's model root, in preference to the static shape.
    if (object->objectLogic && object->objectLogic->animation)
        return object->objectLogic->animation->GetModelRoot();
    return object->GetShapeRoot();
}

CRootNode* StateModel(const CObjectNode* object)
{
    if (!object)
        return nullptr;
    if (object->objectLogic && object->objectLogic->animation)
        return object->objectLogic->animation->GetModelRoot();
    // A node without animation falls back to its first state's model, or null when it has no
    // state.
    return object->firstState ? object->firstState->GetModelRoot() : nullptr;
}

bool IsTool(const ObjectInstance& instance)
{
    // A pool tool is an instance nobody holds, with a first state to take a model from and logic
    // of KIND_TOOL.
    return !instance.held && instance.object && instance.object->firstState && instance.object->objectLogic &&
           instance.object->objectLogic->Kind() == KIND_TOOL;
}

bool CarriedByGang(const CObjectNode* item)
{
    // Checks every hand of every plan record, so a tool already planned for anyone stays out of
    // the filled part of the pool.
    for (const SPlanMember& record : PlanMemberArray)
        for (const SItemSlot& slot : record.hands)
            if (slot.item == item)
                return true;
    return false;
}

// The last instance record of the object (-1 none).
int32_t InstanceNumber(const CObjectNode* item)
{
    // Scans to the end, so the last record holding the item wins; a null item matches nothing and
    // gives -1.
    int32_t found = -1;
    for (size_t i = 0; i < ObjectInstances.size(); ++i)
        if (item && ObjectInstances[i].object == item)
            found = int32_t(i);
    return found;
}

HudItemRecord ToolRecord(CObjectNode* item, int32_t instance)
{
    HudItemRecord record;
    record.model = StateModel(item);
    record.item = item;
    record.instance = instance;
    // The tooltip name comes from the item's logic; a null item passes null logic.
    BuildItemInfo(item ? item->objectLogic : nullptr, record.name);
    return record;
}

float Size(const CRootNode* model)
{
    // A model without a positive bounds radius counts as radius 1, so the scale divisions in the
    // frame code never divide by zero.
    return model && model->boundsRadius > 0 ? model->boundsRadius : 1.0f;
}

QuadKey CornerBlock(float x0, float y0, float x1, float y1, const CMenuQuad::Colour colours[4])
{
    QuadKey key;
    // Corners run (x0,y0), (x1,y0), (x1,y1), (x0,y1), each with the matching texture corner and
    // its own colour from colours[0..3].
    const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
    const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i)
        key.vertices[i] =
            MenuVertex{xs[i], ys[i], us[i], vs[i], colours[i].r, colours[i].g, colours[i].b, colours[i].a};
    return key;
}

QuadKey GlowBlock(float x0, float y0, float x1, float y1, float alphaScale)
{
    QuadKey key;
    // Starts from the same corners and colours the glows are given in Setup, then sets plain
    // texture coordinates, scales the alpha (0 makes the block invisible) and drops the texture.
    CMenuGlow::MakeGradientKey(key, {x0, y0}, kColourA, {x1, y1}, kColourB);
    const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
        key.vertices[i].u = us[i];
        key.vertices[i].v = vs[i];
        key.vertices[i].a *= alphaScale;
    }
    key.keyHasTexture = 0;
    key.texture = nullptr;
    return key;
}

// "zoomin" from one block to the other and "zoomout" back, 300 ms each.
void AddZoomTracks(CMenuElement* element, const QuadKey& from, const QuadKey& to)
{
    // One set of blocks builds both tracks: zoomout is zoomin with its ends swapped, so the two
    // always meet at the same blocks.
    for (int zoomIn = 1; zoomIn >= 0; --zoomIn) {
        auto* track = new CQuadTrack(element->owner);
        track->name = zoomIn ? "zoomin" : "zoomout";
        track->AddKey(0, zoomIn ? from : to, 3);
        track->AddKey(300, zoomIn ? to : from, 3);
        element->AddTrack(track);
        track->Release();
    }
}

void AddFigureZoomTracks(CMenuFigure* figure, float x)
{
    for (int zoomIn = 1; zoomIn >= 0; --zoomIn) {
        auto* track = new CFigureTrack(figure->owner);
        track->name = zoomIn ? "zoomin" : "zoomout";
        FigureKey low, high;
        low.hasPosition = high.hasPosition = 1;
        // Only the height moves: the figure rises from -0.15, its overview place, to 0.6 on zoomin
        // and sinks back on zoomout, keeping its x.
        low.value.position[0] = high.value.position[0] = x;
        low.value.position[1] = -0.15f;
        high.value.position[1] = 0.6f;
        track->AddKey(0, zoomIn ? low : high, 3);
        track->AddKey(300, zoomIn ? high : low, 3);
        figure->AddTrack(track);
        track->Release();
    }
}

std::string Wrapped(const std::string& text, int32_t columns)
{
    sString s(text.c_str());
    // Wraps inside the sString, then copies exactly s.length characters back into a std::string.
    s.wordWrap(columns);
    return std::string(s.c_str(), size_t(s.length));
}

} // namespace

// --- element helpers ---

void CGameMenu::Show(int32_t index, bool on)
{
    // Each of these helpers ignores an index with no element, -1 included, so callers can pass
    // indices unchecked.
    if (CMenuElement* e = Element(index))
        e->SetState(on ? 1 : 0);
}

void CGameMenu::Selectable(int32_t index, bool on)
{
    if (CMenuElement* e = Element(index))
        e->selectable = on ? 1 : 0;
}

void CGameMenu::Play(int32_t index, const char* track)
{
    if (CMenuElement* e = Element(index))
        e->PlayTrack(track);
}

bool CGameMenu::Shown(int32_t index) const
{
    CMenuElement* e = Element(index);
    return e && e->GetState() != 0;
}

bool CGameMenu::TrackFinished(int32_t index) const
{
    const CMenuElement* e = Element(index);
    // False while no track is playing, so a transition waiting on an element without a current
    // track does not advance.
    return e && e->CurrentTrack() && e->CurrentTrack()->IsFinished();
}

void CGameMenu::ShowWithCompanions(int32_t index, bool on)
{
    // Covers index-1 and index+1 as well, the elements on either side of a button that the
    // comments call its plates; leaveInfoButton is only ever shown or hidden alone with Show.
    for (int32_t i = index - 1; i <= index + 1; ++i)
        Show(i, on);
}

void CGameMenu::PlayWithCompanions(int32_t index, const char* track)
{
    for (int32_t i = index - 1; i <= index + 1; ++i)
        Play(i, track);
}

// Back on the overview: target and car choices, their figures, the remove buttons and
// the row of OK, Cancel and the page button the overview was entered from.
void CGameMenu::ShowOverviewControls(int32_t pageButton)
{
    for (int32_t b : {targetButton, carButton}) {
        Play(b, "start");
        Selectable(b, true);
    }
    Play(targetFigure, "start");
    Show(targetFigure, true);
    Show(carFigure, true);
    for (int32_t b : removeButtons) {
        // The remove buttons themselves are left out: Render shows each one while the overview is
        // idle, following whether its person's figure is shown.
        Show(b - 1, true);
        Show(b + 1, true);
    }
    for (int32_t b : {okButton, cancelButton, pageButton}) {
        ShowWithCompanions(b, true);
        PlayWithCompanions(b, "start");
    }
}

CMenuFigure* CGameMenu::Figure(int32_t index) const
{
    CMenuElement* e = Element(index);
    // Null unless the element really is a figure, so the static_cast is guarded for callers
    // holding only an index.
    return e && e->type == CMenuElement::TYPE_FIGURE ? static_cast<CMenuFigure*>(e) : nullptr;
}

void CGameMenu::SetFigureModel(int32_t index, CRootNode* model)
{
    if (CMenuFigure* figure = Figure(index)) {
        figure->model = model;
        // Re-places the figure for its new model, with the figure's own noSnapper setting.
        figure->PlaceOnSnapper(figure->noSnapper);
    }
}

CWorldObject* CGameMenu::Person(int32_t p) const
{
    // Person 0 is the character in control, persons 1..3 the accomplice places; any other number
    // gives null.
    return p == 0 ? CurrentCharacter : (p >= 1 && p <= 3 ? members[p - 1] : nullptr);
}

int32_t CGameMenu::SlotOfFigure(int32_t index) const
{
    // -1 when the index is not a slot figure, which callers use to tell slot figures from pool
    // figures.
    for (int32_t s = 0; s < SLOT_COUNT; ++s)
        if (slotFigures[s] == index)
            return s;
    return -1;
}

int32_t CGameMenu::SlotOfFrame(int32_t index) const
{
    for (int32_t s = 0; s < SLOT_COUNT; ++s)
        if (slotFrames[s] == index)
            return s;
    return -1;
}

// --- build ---

void CGameMenu::BuildPanels()
{
    // Per-corner colours for CornerBlock: darkest and most transparent at the first corner, fully
    // opaque at the third.
    const CMenuQuad::Colour panelColours[4] = {{0.1f, 0.1f, 0.1f, 0.5f},
                                               {0.2f, 0.2f, 0.25f, 0.75f},
                                               {0.3f, 0.3f, 0.4f, 1.0f},
                                               {0.2f, 0.2f, 0.25f, 0.75f}};
    // Each panel spans the full width -0.95..0.95; only its top and bottom move between the start
    // block (y0, y1) and the zoomed block (y0In, y1In).
    auto panel = [&](float y0, float y1, float y0In, float y1In, uint32_t group) {
        auto* p = new CMenuPanel(this);
        p->Setup({-0.95f, y0}, {0.95f, y1});
        AddZoomTracks(p, CornerBlock(-0.95f, y0, 0.95f, y1, panelColours),
                      CornerBlock(-0.95f, y0In, 0.95f, y1In, panelColours));
        const int32_t index = AddElement(p, group);
        p->Release();
        return index;
    };
    // The main frame shrinks on zoomin from -0.9..0.7 to -0.9..0.2; AdvanceTransition waits on its
    // zoom track before laying out a new page.
    zoomFrame = panel(-0.9f, 0.7f, -0.9f, 0.2f, GROUP_PEOPLE);
    // The tool frame starts with no height (0.7 to 0.7) and opens to 0.25..0.7 on zoomin; as a
    // GROUP_DROP element it is also where a slot's tool is dropped back into the pool.
    toolFrame = panel(0.7f, 0.7f, 0.25f, 0.7f, GROUP_DROP);

    auto glow = [&](float x0, float y0, float x1, float y1, uint32_t group) {
        auto* g = new CMenuGlow(this);
        g->Setup({x0, y0}, kColourA, {x1, y1}, kColourB);
        // Glows start hidden; the opening step of AdvanceTransition shows the choices once the
        // opening zoom is done.
        g->SetState(0);
        const int32_t index = AddElement(g, group);
        g->Release();
        return index;
    };
    targetButton = glow(-0.9f, -0.8f, -0.4f, -0.2f, GROUP_CHOICE);
    carButton = glow(0.5f, -0.8f, 0.9f, -0.3f, GROUP_CHOICE);
    heroButton = glow(-0.9f, -0.1f, -0.5f, 0.4f, GROUP_PEOPLE);
    // On zoomin the hero glow moves down to -0.85..-0.35 and fades in from alpha 0, which is how
    // it appears on the info page.
    AddZoomTracks(Element(heroButton), GlowBlock(-0.9f, -0.1f, -0.5f, 0.4f, 0.0f),
                  GlowBlock(-0.9f, -0.85f, -0.5f, -0.35f, 1.0f));
    // Member glows are 0.4 wide with 0.03 gaps, accomplices 1..3 from left to right; they move
    // down like the hero glow but keep full alpha.
    const float memberX[3][2] = {{-0.36f, 0.04f}, {0.07f, 0.47f}, {0.5f, 0.9f}};
    for (int32_t k = 0; k < 3; ++k) {
        memberButtons[k] = glow(memberX[k][0], -0.1f, memberX[k][1], 0.4f, GROUP_MEMBERS);
        AddZoomTracks(Element(memberButtons[k]), GlowBlock(memberX[k][0], -0.1f, memberX[k][1], 0.4f, 1.0f),
                      GlowBlock(memberX[k][0], -0.85f, memberX[k][1], -0.35f, 1.0f));
    }
}

void CGameMenu::BuildButtons()
{
    // hoverScaleFirst..hoverScaleLast spans every element added from here up to the last remove
    // button; UpdateHover passes that range to RestButtonFigures.
    hoverScaleFirst = ElementCount();
    const float flat[3] = {0, 0, 0};
    // turned rotates the arrow by pi about its third axis, so one arrow model serves both scroll
    // directions.
    const float turned[3] = {0, 0, kPi};
    okButton = AddButton(GameResourceModel(kOkModel), {0.6f, -0.82f}, flat, 0.06f, true);
    cancelButton = AddButton(GameResourceModel(kCancelModel), {0.8f, -0.82f}, flat, 0.06f, true);
    scrollLeftButton = AddButton(GameResourceModel(kArrowModel), {-0.4f, -0.82f}, flat, 0.06f, true);
    scrollRightButton = AddButton(GameResourceModel(kArrowModel), {-0.2f, -0.82f}, turned, 0.06f, true);
    enterToolsButton = AddButton(GameResourceModel(kToolsModel), {-0.8f, -0.82f}, flat, 0.06f, true);
    enterInfoButton = AddButton(GameResourceModel(kInfoModel), {-0.6f, -0.82f}, flat, 0.06f, true);
    // On its plates, as the tools button it stands in for: without them the button under the
    // pointer, drawn lighter, hardly shows over the bar.
    leaveToolsButton = AddButton(GameResourceModel(kOkModel), {-0.8f, -0.82f}, flat, 0.08f, true);
    // Unlike the tools page's leave button, this one passes false and is only ever shown or hidden
    // by itself, never with its neighbours.
    leaveInfoButton = AddButton(GameResourceModel(kOkModel), {-0.6f, -0.82f}, flat, 0.08f, false);
    // Both leave buttons sit over their enter buttons and stay hidden until their page is entered.
    ShowWithCompanions(leaveToolsButton, false);
    Show(leaveInfoButton, false);
    const float removeX[3] = {-0.16f, 0.27f, 0.7f};
    for (int32_t k = 0; k < 3; ++k) {
        removeButtons[k] =
            AddButton(GameResourceModel(kCancelModel), {removeX[k], -0.445f}, flat, 0.08f, true);
        if (CMenuElement* e = Element(removeButtons[k]))
            e->group = GROUP_CHOICE;
        Show(removeButtons[k], false);
    }
    hoverScaleLast = ElementCount() - 1;
    Show(scrollLeftButton, false);
    Show(scrollRightButton, false);
}

void CGameMenu::BuildPersonFigures()
{
    // x centres of the hero and the three accomplice places, matching the centres of the hero and
    // member glows.
    const float centres[4] = {-0.7f, -0.16f, 0.27f, 0.7f};
    for (int32_t p = 0; p < 4; ++p) {
        CWorldObject* character = nullptr;
        // Record p of the loaded plan is taken as person p (Finish writes the hero's record
        // first); a record counts only when its member has a definition.
        if (p == 0) {
            character = CurrentCharacter;
        } else if (hasGang && PlanMemberArray.count() > p && PlanMemberArray[size_t(p)].member &&
                   PlanMemberArray[size_t(p)].member->Definition()) {
            character = PlanMemberArray[size_t(p)].member;
        }
        if (p > 0)
            members[p - 1] = character;
        auto* figure = new CMenuFigure(this);
        figure->Setup(StateModel(character), {centres[p], -0.15f}, 0.2f, 0, 0, true);
        AddFigureZoomTracks(figure, centres[p]);
        figure->walkName = figure->idleName = figure->lyingName = "WALK";
        // The person walks on the spot while the figure turns. The hero's figure shows whom the
        // player controls, and walks as the hero does even while that is another character.
        figure->objectLogic =
            p == 0 ? (Hero ? Hero->objectLogic : nullptr) : (character ? character->objectLogic : nullptr);
        figure->PlayAnimation(figure->walkName);
        figure->SetState(0);
        // Four consecutive elements: AnimateFigures walks from personFigures[0] to carFigure,
        // which relies on the target and car figures being added straight after these.
        personFigures[p] = AddElement(figure, GROUP_PEOPLE);
        figure->Release();
    }
}

void CGameMenu::BuildPool()
{
    pool.clear();
    // Pool figures start at the current element count, so pool[i] always belongs to element
    // poolFirst + i; with no tools at all poolLast ends at poolFirst - 1 and every pool loop runs
    // zero times.
    poolFirst = poolScroll = ElementCount();
    auto addFigure = [this](CRootNode* model) {
        auto* figure = new CMenuFigure(this);
        figure->Setup(model, {0, 0}, 1.0f, 0, 1, true);
        AddElement(figure, GROUP_DRAG);
        figure->Release();
    };
    int32_t assigned = 0;
    for (size_t i = 0; i < ObjectInstances.size(); ++i) {
        const ObjectInstance& instance = ObjectInstances[i];
        // Only tools that no plan record carries get a filled place.
        if (!IsTool(instance) || CarriedByGang(instance.object))
            continue;
        pool.push_back(ToolRecord(instance.object, int32_t(i)));
        addFigure(pool.back().model);
        ++assigned;
    }
    // Free places for the tools the gang hands back.
    for (size_t i = size_t(assigned); i < ObjectInstances.size(); ++i) {
        if (!IsTool(ObjectInstances[i]))
            continue;
        pool.push_back(HudItemRecord{});
        addFigure(nullptr);
    }
    poolLast = ElementCount() - 1;
}

void CGameMenu::BuildSlotFigures()
{
    for (int32_t i = 0; i < SLOT_COUNT; ++i) {
        // Slot i is hand j of person p: slot 7, for example, is person 2's second hand (7 / 3 = 2,
        // 7 % 3 = 1).
        const int32_t p = i / 3, j = i % 3;
        // Build adds the slot frames before calling this, and the cast relies on each frame being
        // a quad.
        const auto* frame = static_cast<CMenuQuad*>(Element(slotFrames[i]));
        // The frame's centre comes from its opposite corners 0 and 2; the figure takes y negated,
        // as figure positions run opposite to quad keys here and in Render's drag.
        const MenuPoint m{(frame->key.vertices[0].x + frame->key.vertices[2].x) / 2,
                          (frame->key.vertices[0].y + frame->key.vertices[2].y) / 2};
        CObjectNode* tool = p < PlanMemberArray.count() ? PlanMemberArray[size_t(p)].hands[j].item : nullptr;
        auto* figure = new CMenuFigure(this);
        if (tool) {
            slots[i] = ToolRecord(tool, InstanceNumber(tool));
            figure->Setup(slots[i].model, {m.x, -m.y}, 0.04f, 0, 1, true);
            // A frame holding a tool leaves the drop group and the pointer, so nothing can be
            // dropped onto it.
            Element(slotFrames[i])->group = 0;
            Selectable(slotFrames[i], false);
        } else {
            slots[i] = HudItemRecord{};
            figure->Setup(nullptr, {m.x, -m.y}, 0.04f, 0, 1, true);
        }
        figure->SetState(0);
        figure->selectable = 1;
        slotFigures[i] = AddElement(figure, GROUP_DRAG);
        figure->Release();
    }
}

void CGameMenu::FindSpecialCharacters()
{
    // Reset first, so a screen built without the special characters locks no place in
    // LockSpecialTargets.
    specialA = specialB = nullptr;
    // Over the objects spawned as instances: characters placed in the world never count.
    for (CWorldObject* c : SpawnedObjects) {
        if (!c)
            continue;
        const std::string name = MenuTypeName(c);
        if (name.empty())
            continue;
        // Compares only the first 10 and 12 characters, ignoring case, so longer kind names
        // starting with these also match; a later match replaces an earlier one.
        if (strncasecmp(name.c_str(), "TessaGrund", 10) == 0)
            specialA = c;
        if (strncasecmp(name.c_str(), "NimbleWeaver", 12) == 0)
            specialB = c;
    }
}

void CGameMenu::Build(int32_t now)
{
    // A gang exists as soon as the loaded plan has any record; only then are its target, car and
    // members taken over.
    hasGang = PlanMemberArray.count() >= 1 ? 1 : 0;
    // available marks what the player may still change: index 0 the target, 1 + k accomplice k
    // (2..4), 5 + s slot s; all start free and the loaded plan clears what it fixed further down.
    std::fill(std::begin(available), std::end(available), uint8_t(1));
    // dt in the first Render is measured from this now.
    time = lastTime = now;
    dragged = nullptr;
    dragSource = -1;
    pendingChoice = 0;

    BuildPanels();
    BuildButtons();
    BuildPersonFigures();

    auto* targetShape = new CMenuFigure(this);
    const int32_t chosen = PlanBurglaryNumber;
    CRootNode* targetModel = nullptr;
    if (hasGang && chosen >= 1) {
        available[0] = 0;
        // PlanBurglaryNumber is 1-based with 0 for none, target is 0-based with -1 for none:
        // chosen 3 gives target 2, and the loaded target is locked.
        target = chosen - 1;
        targetModel = TargetModel(target);
    } else {
        target = -1;
    }
    targetShape->Setup(targetModel, {-0.65f, 0.55f}, 0.2f, 0, 1, true);
    targetShape->figureFlag = 0;
    targetShape->SetState(0);
    targetFigure = AddElement(targetShape, GROUP_CHOICE);
    targetShape->Release();

    auto* carShape = new CMenuFigure(this);
    carShape->Setup(nullptr, {0.7f, 0.55f}, 0.2f, 0, 1, true);
    car = nullptr;
    carModel = nullptr;
    // car is the last CarList entry whose definition is PlanCar and stays null when none matches,
    // which keeps OK greyed.
    if (hasGang && PlanCar) {
        for (CWorldObject* candidate : CarList)
            if (candidate && candidate->Definition() == PlanCar)
                car = candidate;
        carModel = StateModel(PlanCar);
        carShape->model = carModel;
        carShape->PlaceOnSnapper(1);
    }
    carShape->SetState(0);
    carFigure = AddElement(carShape, GROUP_CHOICE);
    carShape->Release();

    // PlayAll runs before the buttons are hidden, so these stay hidden until the transitions or
    // Render show them.
    PlayAll();
    for (int32_t button : {okButton, cancelButton, scrollLeftButton, scrollRightButton, enterToolsButton})
        Show(button, false);
    for (int32_t button : removeButtons)
        Show(button, false);

    const float boxLeft[4] = {-0.9f, -0.36f, 0.07f, 0.5f};
    for (int32_t p = 0; p < 4; ++p)
        for (int32_t j = 0; j < 3; ++j) {
            auto* g = new CMenuGlow(this);
            // Each frame is 0.11333 wide and they start 0.14333 apart: for the hero box (left
            // -0.9), j = 0 spans -0.9..-0.78667 and j = 1 spans -0.75667..-0.64333, leaving 0.03
            // between frames.
            g->Setup({boxLeft[p] + float(j) * 0.1433333f, -0.2f}, kColourA,
                     {boxLeft[p] + float(j + 1) * 0.1333333f - 0.03f + float(j + 1) * 0.01f, 0.1f}, kColourB);
            g->SetState(0);
            // Frames are stored person by person, three per box, matching the s / 3, s % 3 split
            // used everywhere else.
            slotFrames[3 * p + j] = AddElement(g, GROUP_DROP);
            g->Release();
        }
    // Pool and slot figures come after the frames, since BuildSlotFigures reads each frame's
    // corners.
    BuildPool();
    BuildSlotFigures();

    // The leader is the first record flagged as one; its index is a person number, because records
    // were read as persons above.
    for (int32_t k = 0; k < PlanMemberArray.count(); ++k)
        if (PlanMemberArray[size_t(k)].leader) {
            leader = k;
            break;
        }
    // Titles and descriptions are kept per 1-based target in entry t - 1; targets past LevelCount
    // keep empty strings.
    for (int32_t t = 1; t <= MAX_TARGETS; ++t) {
        targetTitles[t - 1].clear();
        targetDescriptions[t - 1].clear();
        if (t > LevelCount)
            continue;
        const char* title = TextTree.Find(crt::Format("LEVEL_%d", t).c_str());
        const char* description = TextTree.Find(crt::Format("MENU_BURG_%d", t).c_str());
        targetTitles[t - 1] = title ? title : "";
        targetDescriptions[t - 1] = description ? description : "";
    }
    FindSpecialCharacters();

    // Only the first four records map to persons, and the hero's record (k = 0) never locks a
    // place; any tool already in a record's hands locks that slot.
    const int32_t n = std::min(PlanMemberArray.count(), 4);
    for (int32_t k = 0; k < n; ++k) {
        const SPlanMember& record = PlanMemberArray[size_t(k)];
        if (k >= 1 && record.member)
            available[1 + k] = 0;
        for (int32_t j = 0; j < 3; ++j)
            if (record.hands[j].item)
                available[5 + 3 * k + j] = 0;
    }
    // Both request flags are cleared so a new screen does not finish on its first frame.
    carLoad = 0;
    cancelRequested = okRequested = 0;
    // Transition 3 is the opening: AdvanceTransition shows the choices once the main frame's zoom
    // track has finished.
    transition = 3;
    mode = MODE_OVERVIEW;
    hover = -1;
}

// --- frame ---

void CGameMenu::TakeChoice(int32_t r)
{
    // A choice applies only to an entry; -2 (back) ends the choice and changes nothing.
    if (r >= 0 && r < chooser.EntryCount()) {
        // r indexes chooserLevels and chooserObjects directly because those hold one element per
        // entry the chooser received.
        const MenuSlot& entry = chooser.entries[size_t(r)];
        if (pendingChoice == 1 && r < int32_t(chooserLevels.size())) {
            target = chooserLevels[size_t(r)];
            SetFigureModel(targetFigure, TargetModel(target));
            Show(targetFigure, true);
        } else if (pendingChoice == 2 && r < int32_t(chooserObjects.size())) {
            car = chooserObjects[size_t(r)];
            carModel = StateModel(car);
            SetFigureModel(carFigure, carModel);
            Show(carFigure, true);
        } else if (pendingChoice >= 3 && pendingChoice <= 5 && entry.worldObject) {
            // pendingChoice 3..5 stands for accomplice places 1..3, so 4 fills place 2.
            const int32_t k = pendingChoice - 2;
            SetPerson(k, entry.worldObject);
        }
    }
    // A result of -1 leaves pendingChoice set, so Render keeps passing frames to the chooser; a
    // pick or -2 closes it.
    if (r != -1)
        pendingChoice = 0;
}

void CGameMenu::AdvanceTransition()
{
    // Page changes run as numbered steps, each waiting for a track: 1 then 2 between overview and
    // tools, 4 then 5 between overview and info, 3 for the opening; mode switches only at the last
    // step, so during a change it names the page being left.
    switch (transition) {
    case 0:
        return;
    case 1:
        // Entering tools waits for the target button's end track, started by Click, before zooming
        // the people and opening the tool frame.
        if (mode == MODE_OVERVIEW && TrackFinished(targetButton)) {
            PlayGroup("zoomin", GROUP_MEMBERS | GROUP_PEOPLE);
            Play(toolFrame, "zoomin");
            SetGroupSelectable(0, GROUP_MEMBERS);
            for (int32_t b : {okButton, cancelButton, enterToolsButton})
                ShowWithCompanions(b, false);
            Selectable(leaveToolsButton, true);
            for (int32_t f : personFigures)
                Selectable(f, false);
            transition = 2;
        } else if (mode == MODE_TOOLS && TrackFinished(slotFrames[0])) {
            for (int32_t e : {zoomFrame, toolFrame, heroButton})
                Play(e, "zoomout");
            for (int32_t b : memberButtons) {
                Play(b, "zoomout");
                Selectable(b, true);
            }
            for (int32_t f : personFigures)
                Play(f, "zoomout");
            Selectable(personFigures[0], false);
            for (int32_t b : {okButton, cancelButton})
                Play(b, "start");
            PlayWithCompanions(leaveToolsButton, "end");
            Selectable(leaveToolsButton, false);
            Play(enterToolsButton, "start");
            transition = 2;
        }
        return;
    case 2:
        // Both directions wait for the main frame's zoom to settle before the new page is laid
        // out.
        if (!TrackFinished(zoomFrame))
            return;
        if (mode == MODE_OVERVIEW) {
            for (int32_t s = 0; s < SLOT_COUNT; ++s) {
                CMenuElement* frame = Element(slotFrames[s]);
                Play(slotFrames[s], "start");
                Show(slotFrames[s], true);
                CMenuFigure* figure = Figure(slotFigures[s]);
                // Slots of an absent person are closed: no drop target and no figure.
                if (!Person(s / 3)) {
                    Selectable(slotFrames[s], false);
                    frame->group = 0;
                    SetFigureModel(slotFigures[s], nullptr);
                    Show(slotFigures[s], false);
                    continue;
                }
                Play(slotFigures[s], "start");
                const bool filled = figure && figure->model;
                // An empty slot of a present person becomes a drop target; a filled one is shown,
                // draggable and out of the drop group.
                frame->group = filled ? 0u : uint32_t(GROUP_DROP);
                Show(slotFigures[s], filled);
                Selectable(slotFigures[s], filled);
            }
            // Pool figures play their start track but stay unselectable here; ToolsPage makes the
            // visible page selectable each frame.
            for (int32_t i = poolFirst; i <= poolLast && i >= 0; ++i) {
                Play(i, "start");
                Selectable(i, false);
            }
            for (int32_t f : personFigures)
                Selectable(f, true);
            mode = MODE_TOOLS;
        } else {
            // Back on the overview the info button is the page button in the row.
            ShowOverviewControls(enterInfoButton);
            Selectable(enterInfoButton, true);
            // The tools button comes back with its plates, which the tools page hid with it.
            ShowWithCompanions(enterToolsButton, true);
            PlayWithCompanions(enterToolsButton, "start");
            Selectable(enterToolsButton, true);
            ShowWithCompanions(leaveToolsButton, false);
            Selectable(leaveToolsButton, false);
            mode = MODE_OVERVIEW;
        }
        transition = 0;
        return;
    case 3:
        if (!TrackFinished(zoomFrame))
            return;
        Show(heroButton, false);
        for (int32_t e :
             {targetButton, carButton, memberButtons[0], memberButtons[1], memberButtons[2], targetFigure,
              carFigure, okButton, cancelButton, enterToolsButton, enterInfoButton}) {
            Play(e, "start");
            Show(e, true);
        }
        // The choices take the pointer from now on, as on every later return to the overview;
        // what a loaded plan fixed is locked again each frame.
        for (int32_t e : {targetButton, carButton, memberButtons[0], memberButtons[1], memberButtons[2]})
            Selectable(e, true);
        // A person figure is shown only when it has a model, so empty accomplice places stay
        // blank.
        for (int32_t f : personFigures) {
            Play(f, "start");
            const CMenuFigure* figure = Figure(f);
            Show(f, figure && figure->model);
        }
        transition = 0;
        return;
    case 4:
        // Entering info waits for the main frame, then zooms the hero and member glows down with
        // the figures; an empty member place cannot be picked.
        if (mode == MODE_OVERVIEW && TrackFinished(zoomFrame)) {
            Play(heroButton, "zoomin");
            Show(heroButton, true);
            for (int32_t k = 0; k < 3; ++k) {
                Play(memberButtons[k], "zoomin");
                Show(memberButtons[k], true);
                Selectable(memberButtons[k], members[k] != nullptr);
            }
            for (int32_t f : personFigures) {
                Play(f, "zoomin");
                Show(f, Figure(f) && Figure(f)->model);
            }
            for (int32_t b : {okButton, cancelButton, removeButtons[0], removeButtons[1], removeButtons[2]})
                ShowWithCompanions(b, false);
            transition = 5;
        } else if (mode == MODE_INFO && TrackFinished(memberButtons[0])) {
            Show(heroButton, false);
            ShowOverviewControls(enterToolsButton);
            Selectable(enterToolsButton, true);
            Show(leaveInfoButton, false);
            Selectable(leaveInfoButton, false);
            for (int32_t b : memberButtons)
                Selectable(b, true);
            transition = 5;
        }
        return;
    case 5:
        if (mode == MODE_OVERVIEW) {
            // Overview to info switches page, with the hero glow marked pressed, only once the
            // member glows' zoom is over; info to overview switches at once.
            if (!TrackFinished(memberButtons[0]))
                return;
            mode = MODE_INFO;
            pressed = heroButton;
        } else {
            mode = MODE_OVERVIEW;
        }
        transition = 0;
        return;
    default:
        transition = 0;
    }
}

void CGameMenu::AnimateFigures(int32_t dt)
{
    const int32_t clock = int32_t(GameClock.frameTime);
    // Figures turn by pi per 2000 ms, a full turn every 4 seconds: dt 50 adds about 0.0785.
    const float spin = float(dt) * kPi / 2000.0f;
    if (CMenuFigure* f = Figure(targetFigure)) {
        // The target rocks instead of turning: a runs through 8 pi every 10478 ms of game time, so
        // rotation[0] swings pi/2 plus or minus 0.2 and rotation[1] plus or minus 0.05, two full
        // swings per period.
        const float a = float(clock % 10478) / 10478.0f * 8 * kPi;
        f->state.rotation[0] = std::sin(a / 2) / 5 + kPi / 2;
        f->state.rotation[1] = std::cos(a / 2) / 20;
        f->state.rotation[2] = 0;
    }
    for (int32_t p : personFigures)
        if (CMenuFigure* f = Figure(p)) {
            f->state.rotation[0] = f->state.rotation[2] = 0;
            f->state.rotation[1] += spin;
        }
    if (CMenuFigure* f = Figure(carFigure); f && car) {
        const float v = TypeScalar(car);
        f->state.rotation[0] = -0.4f;
        f->state.rotation[2] = 0;
        // Lower capacity spins faster: v = 0.75 gives 5/5 + 0.1 = 1.1 times the base spin, v =
        // 0.25 gives 5/2 + 0.1 = 2.6.
        f->state.rotation[1] += spin * (5.0f / ((v - 0.25f) * 6 + 2) + 0.1f);
    }
    // Walks the six consecutive figures from the first person to the car; each is scaled so its
    // bounds radius becomes 0.2 (0.3 for the target), e.g. radius 0.5 gives scale 0.4.
    for (int32_t i = personFigures[0]; i <= carFigure && i >= 0; ++i)
        if (CMenuFigure* f = Figure(i); f && f->model) {
            float s = 0.2f / Size(f->model);
            if (i == targetFigure)
                s *= 1.5f;
            f->state.scale[0] = f->state.scale[1] = f->state.scale[2] = s;
        }
    // Pool figures are hidden every frame; on the tools page ToolsPage, which Render calls after
    // this, shows the current page again.
    for (int32_t i = poolFirst; i <= poolLast && i >= 0; ++i)
        Show(i, false);
}

void CGameMenu::ToolsPage(int32_t dt)
{
    const float spin = float(dt) * kPi / 2000.0f;
    for (int32_t b : {scrollLeftButton, scrollRightButton})
        ShowWithCompanions(b, true);
    for (int32_t s = 0; s < SLOT_COUNT; ++s)
        if (CMenuFigure* f = Figure(slotFigures[s])) {
            if (f->model) {
                Show(slotFigures[s], true);
                // Slot figures are scaled to a bounds radius of 0.07 to fit the small frames.
                const float scale = 0.07f / Size(f->model);
                f->state.scale[0] = f->state.scale[1] = f->state.scale[2] = scale;
            } else {
                Show(slotFigures[s], false);
            }
            f->state.rotation[0] = -0.4f;
            f->state.rotation[2] = 0;
            f->state.rotation[1] += spin;
        }
    if (poolFirst < 0)
        return;
    auto modelsFrom = [this](int32_t first) {
        int32_t n = 0;
        for (int32_t i = first; i <= poolLast; ++i)
            if (const CMenuFigure* f = Figure(i); f && f->model)
                ++n;
        return n;
    };
    // Scroll is pulled back a page, or to the first figure, when it has run past the pool's end or
    // no models remain from it, as after tools leave the pool.
    if (poolScroll > poolLast || modelsFrom(poolScroll) == 0)
        poolScroll = poolScroll >= poolFirst + POOL_PAGE ? poolScroll - POOL_PAGE : poolFirst;
    if (CMenuElement* e = Element(scrollLeftButton))
        e->active = poolScroll <= poolFirst ? 1 : 0;
    if (CMenuElement* e = Element(scrollRightButton))
        e->active = modelsFrom(poolScroll) <= POOL_PAGE ? 1 : 0;
    // At most POOL_PAGE figures from poolScroll are shown, column i at x = 0.2125 i - 0.85 (i = 2
    // gives -0.425); empty places keep their column as a gap.
    for (int32_t i = 0; i < POOL_PAGE && poolScroll + i <= poolLast; ++i) {
        CMenuFigure* f = Figure(poolScroll + i);
        if (!f || !f->model)
            continue;
        Show(poolScroll + i, true);
        Selectable(poolScroll + i, true);
        // Scaled so the bounds diameter equals the 0.2125 column width.
        const float scale = 0.2125f / (2 * Size(f->model));
        f->state.scale[0] = f->state.scale[1] = f->state.scale[2] = scale;
        f->state.position[0] = float(i) * 0.2125f - 0.85f;
        f->state.position[1] = -0.475f;
        f->state.rotation[0] = -0.4f;
        f->state.rotation[2] = 0;
        f->state.rotation[1] += spin;
    }
}

void CGameMenu::SetPerson(int32_t k, CWorldObject* character)
{
    // k is 1..3; the figure takes the character's shape root, which LockSpecialTargets and
    // OpenAccompliceChooser compare shapes against.
    members[k - 1] = character;
    SetFigureModel(personFigures[k], character ? character->GetShapeRoot() : nullptr);
    // The figure walks as its new person does, not as the one who stood there before.
    if (CMenuFigure* figure = Figure(personFigures[k]))
        figure->objectLogic = character ? character->objectLogic : nullptr;
    // The figure's shown state also decides the remove button, which Render follows on the idle
    // overview.
    Show(personFigures[k], character != nullptr);
}

void CGameMenu::LockSpecialTargets()
{
    // lockAs puts the special character into place k, sending back the tools of whoever stood
    // there, and locks that place's slot frames, chooser and remove button; it runs every frame,
    // so the place stays locked.
    auto lockAs = [this](int32_t k, CWorldObject* special) {
        if (members[k - 1] != special) {
            ReturnMemberItems(k);
            SetPerson(k, special);
        }
        for (int32_t j = 0; j < 3; ++j) {
            Element(slotFrames[3 * k + j])->group = GROUP_DRAG;
            Selectable(slotFrames[3 * k + j], false);
        }
        Selectable(memberButtons[k - 1], false);
        Show(removeButtons[k - 1], false);
    };
    // Target 14 needs specialA in place 1; target 17 needs specialA and specialB in places 1 and 2
    // and empties place 3. Each applies only when those characters were found.
    if (target == 14 && specialA) {
        lockAs(1, specialA);
    } else if (target == 17 && specialA && specialB) {
        lockAs(1, specialA);
        lockAs(2, specialB);
        if (members[2]) {
            ReturnMemberItems(3);
            SetPerson(3, nullptr);
        }
    } else {
        // For any other target a specialA still standing in place 1 is taken out and the place
        // reopened.
        const CMenuFigure* first = Figure(personFigures[1]);
        if (specialA && first && first->model && first->model == specialA->GetShapeRoot()) {
            SetPerson(1, nullptr);
            Selectable(memberButtons[0], true);
        }
        for (int32_t k = 1; k <= 3; ++k)
            if (const CMenuFigure* f = Figure(personFigures[k]); !f || !f->model)
                Show(removeButtons[k - 1], false);
    }
}

void CGameMenu::LockPlanChoices()
{
    // Runs every frame after LockSpecialTargets: what the loaded plan fixed cannot change, but
    // fixed members stay pickable on the info page to show their stats.
    for (int32_t k = 1; k <= 3; ++k)
        if (!available[1 + k]) {
            Selectable(memberButtons[k - 1], mode == MODE_INFO);
            Show(removeButtons[k - 1], false);
        }
    if (!available[0])
        Selectable(targetButton, false);
    for (int32_t s = 0; s < SLOT_COUNT; ++s)
        if (!available[5 + s]) {
            Selectable(slotFrames[s], false);
            Selectable(slotFigures[s], false);
        }
}

float CGameMenu::PersonLoad(int32_t p) const
{
    float load = 0;
    for (int32_t j = 0; j < 3; ++j) {
        const HudItemRecord& r = slots[3 * p + j];
        // Only slots whose record came from an instance (instance not -1) count.
        if (r.item && r.instance != -1)
            load += ItemWeight(r.item);
    }
    return load;
}

bool CGameMenu::Overloaded(int32_t p) const
{
    if (!Person(p))
        return false;
    const CCharacterAState* a = Attributes(Person(p));
    const float strength = a ? a->strength : 0.0f;
    const float load = PersonLoad(p);
    // With strength 40 a load of 45 gives 45 / 40 > 1 and is overloaded; a person without strength
    // is overloaded by any load.
    return strength > 0 ? load / strength > 1.0f : load > 0;
}

float CGameMenu::UsedCarSpace() const
{
    float used = 0;
    for (int32_t p = 0; p < 4; ++p)
        if (const CCharacterAState* a = Person(p) ? Attributes(Person(p)) : nullptr)
            used += a->weight;
    for (int32_t p = 0; p < 4; ++p)
        used += PersonLoad(p);
    return used;
}

void CGameMenu::ComputeLootShares()
{
    std::fill(std::begin(lootShare), std::end(lootShare), 0.0f);
    std::fill(std::begin(shareWeight), std::end(shareWeight), 0.0f);
    shareTotal = 0;
    int32_t present = 0;
    for (int32_t p = 0; p < 4; ++p)
        if (const CCharacterAState* a = Person(p) ? Attributes(Person(p)) : nullptr) {
            // A person's weight is the sum of three skills: a hero with 0.5 + 0.3 + 0.2 = 1.0 and
            // one accomplice with 0.5 get 1.0 / 1.5 = 2/3 and 1/3 of the take.
            shareWeight[p] = a->pickLocks + a->pickSafes + a->alarmSystems;
            shareTotal += shareWeight[p];
            ++present;
        }
    // The shares always make up the whole take: a gang without any skill (a hero with none, alone)
    // splits it evenly, or the loot of its burglary would be nobody's and sell for nothing.
    for (int32_t p = 0; p < 4; ++p)
        if (shareTotal > 0)
            lootShare[p] = shareWeight[p] / shareTotal;
        else if (Person(p) && Attributes(Person(p)))
            lootShare[p] = 1.0f / float(present);
}

std::vector<CGameMenu::SPlanText> CGameMenu::OverviewTexts() const
{
    static constexpr float yellow[3] = {1, 1, 0};
    std::vector<SPlanText> texts;
    const auto add = [&texts](std::string text, float x, float y, const float* colour) {
        texts.push_back({std::move(text), {x, y}, colour});
    };
    // The gauge's label stands over the gauge, inside the car's box: under the gauge the third
    // accomplice's head would cover it.
    if (carLoad > 0)
        add(GetDisplayText(carLoad > 1.0f ? "MENU_PLAN_OVERLOADED" : "MENU_PLAN_CARSPACE"), 0.52f, -0.36f,
            kWhiteText);
    // Prompts and names are wrapped to the width of their boxes, so that neighbouring boxes keep
    // their own texts.
    if (target < 0) {
        // Without a target its prompt takes the place, in yellow like every prompt here.
        add(Wrapped(GetDisplayText("TTIP_PLAN_TARGET"), kBoxColumns), -0.88f, -0.75f, yellow);
    } else if (target < MAX_TARGETS) {
        // The title uses the box's 17 columns; the description skips its first line and gets 44
        // columns, and one without a newline shows nothing.
        add(Wrapped(targetTitles[target], 17), -0.35f, -0.78f, yellow);
        const std::string& d = targetDescriptions[target];
        const size_t br = d.find('\n');
        add(Wrapped(br == std::string::npos ? std::string() : d.substr(br + 1), 44), -0.35f, -0.68f,
            kWhiteText);
    }
    // The car's text key is CAR_ followed by its kind name.
    const std::string carText = car ? GetDisplayText(crt::Format("CAR_%s", MenuTypeName(car).c_str()).c_str())
                                    : GetDisplayText("TTIP_PLAN_CAR");
    add(Wrapped(carText, kBoxColumns), 0.52f, -0.75f, car ? kWhiteText : yellow);
    const float personX[4] = {-0.88f, -0.34f, 0.09f, 0.52f};
    const char* prompts[3] = {"TTIP_PLAN_SELAC1", "TTIP_PLAN_SELAC2", "TTIP_PLAN_SELAC3"};
    // Absent accomplices get their select prompt; present persons get their share, e.g. lootShare
    // 0.6667 shows as 67% over the wrapped label, then their CHR_ name near the bottom of the box.
    for (int32_t p = 0; p < 4; ++p) {
        CWorldObject* person = Person(p);
        if (!person) {
            if (p > 0)
                add(Wrapped(GetDisplayText(prompts[p - 1]), kBoxColumns), personX[p], -0.05f, yellow);
            continue;
        }
        // The share sits beside the person's figure: wrapped to the room left of it.
        add(crt::Format("%d%%\n%s", int32_t(std::lround(lootShare[p] * 100)),
                        Wrapped(GetDisplayText("LOOT_PERCENTAGE"), kShareColumns).c_str()),
            personX[p], -0.05f, kWhiteText);
        add(Wrapped(GetDisplayText(crt::Format("CHR_%s", MenuTypeName(person).c_str()).c_str()), kBoxColumns),
            personX[p], 0.33f, kWhiteText);
    }
    return texts;
}

void CGameMenu::DrawOverviewTexts()
{
    if (carLoad > 0) {
        const bool over = carLoad > 1.0f;
        const int32_t clock = int32_t(GameClock.frameTime);
        // Over capacity the bar blinks, full for 512 ms and empty for 512 ms; otherwise it shows
        // the load fraction, e.g. 0.6.
        const float fill = over ? ((clock % 1024) < 512 ? 1.0f : 0.0f) : carLoad;
        DrawBar({0.5f, -0.27f}, {0.9f, -0.2f}, fill, true, false);
    }
    for (const SPlanText& t : OverviewTexts())
        DrawText2D(t.text.c_str(), t.position, 0, kGlyph, kSpacing, t.colour);
}

void CGameMenu::DrawToolsTexts()
{
    const int32_t clock = int32_t(GameClock.frameTime);
    const bool blinkFull = (clock % 1024) < 512;
    const float boxLeft[4] = {-0.9f, -0.36f, 0.07f, 0.5f};
    bool anyOverloaded = false;
    for (int32_t p = 0; p < 4; ++p) {
        if (!Person(p))
            continue;
        // Every present person is checked for overload, but bar and weight line are drawn only for
        // those carrying something.
        anyOverloaded = anyOverloaded || Overloaded(p);
        const float load = PersonLoad(p);
        if (load <= 0)
            continue;
        const CCharacterAState* a = Attributes(Person(p));
        const float strength = a ? a->strength : 0.0f;
        const float fill =
            Overloaded(p) ? (blinkFull ? 1.0f : 0.0f) : (strength > 0 ? load / strength : 1.0f);
        DrawBar({boxLeft[p], 0.12f}, {boxLeft[p] + 0.4f, 0.18f}, fill, true, false);
        const std::string line =
            crt::Format("%s %s/%s", GetDisplayText("ATTR_WE"), FormatWeight(std::ceil(load), false).c_str(),
                        FormatWeight(std::ceil(strength), true).c_str());
        DrawText2D(line.c_str(), {boxLeft[p], 0.2f}, 0, kGlyph, kSpacing, kWhiteText);
    }
    if (CMenuElement* e = Element(leaveToolsButton))
        e->active = anyOverloaded ? 1 : 0;
    if (carLoad > 0) {
        // Capacity is the car's scalar times 100, the same figure Finish stores as
        // PlanCarCapacity.
        const float capacity = car ? TypeScalar(car) * 100.0f : 0.0f;
        const float used = UsedCarSpace();
        const std::string line = crt::Format(
            "%s   %s/%s", GetDisplayText(used > capacity ? "MENU_PLAN_OVERLOADED" : "MENU_PLAN_CARSPACE"),
            FormatWeight(std::ceil(used), false).c_str(), FormatWeight(std::ceil(capacity), true).c_str());
        DrawText2D(line.c_str(), {-0.9f, 0.28f}, 0, kGlyph, kSpacing, kWhiteText);
    }
}

void CGameMenu::DrawInfoTexts()
{
    if (!infoCharacter)
        return;
    // Without attributes every row is filled from a default-constructed set, so the page still
    // draws.
    const CCharacterAState none;
    const CCharacterAState* found = Attributes(infoCharacter);
    const CCharacterAState& a = found ? *found : none;
    const std::string name =
        GetDisplayText(crt::Format("CHR_%s", MenuTypeName(infoCharacter).c_str()).c_str());
    const float x = -0.85f, valueX = 0.1f;
    float y = -0.2f;
    DrawText2D(name.c_str(), {x, y}, 0, kGlyph, kSpacing, kWhiteText);
    auto row = [&](const char* key, const std::string& value) {
        y += 0.1f;
        DrawText2D(GetDisplayText(key), {x, y}, 0, kGlyph, kSpacing, kWhiteText);
        DrawText2D(value.c_str(), {valueX, y}, 0, kGlyph, kSpacing, kWhiteText);
    };
    row("ATTR_NA", name);
    row("ATTR_WE", FormatWeight(a.weight + 0.5f, true));
    row("ATTR_ST", FormatWeight(a.strength + 0.5f, true));
    // Speed is the type scalar as a percentage, with + 0.5 rounding to nearest: 1.234 gives 123%.
    row("ATTR_SP", crt::Format("%3d%%", int32_t(TypeScalar(infoCharacter) * 100 + 0.5f)));
    const std::pair<const char*, float> skills[4] = {{"ATTR_CR", a.crimeRecords},
                                                     {"ATTR_PL", a.pickLocks},
                                                     {"ATTR_PS", a.pickSafes},
                                                     {"ATTR_AS", a.alarmSystems}};
    for (const auto& [key, value] : skills) {
        // Skills round the same way: 0.746 gives 74.6 + 0.5, printed as 75%.
        row(key, crt::Format("%d%%", int32_t(value * 100 + 0.5f)));
        // The bar takes the skill clamped to 0..1, while the printed percentage is not clamped.
        DrawSmallBar({valueX - 0.35f, y}, std::clamp(value, 0.0f, 1.0f), false, false);
    }
}

int32_t CGameMenu::Finish()
{
    // Esc on the tools or the information page goes back to the overview, as the page's own
    // button does (and not while that button is greyed, an overloaded member on the tools page,
    // or a tool is held): it threw the whole plan's choices away.
    if (!cancelRequested && Input.menuKey == 8 && mode != MODE_OVERVIEW) {
        // The key is consumed either way, so neither the cancel check below nor the next frame
        // sees it.
        Input.menuKey = 0;
        const int32_t leave = mode == MODE_TOOLS ? leaveToolsButton : leaveInfoButton;
        const CMenuElement* button = Element(leave);
        if (button && !button->active && !dragged)
            Click(leave);
        // -1 keeps the screen open; only OK or cancel end it.
        return -1;
    }
    if (cancelRequested || Input.menuKey == 8) {
        Input.menuKey = 0;
        // Clearing view rect 3 undoes the full-screen rect Render sets each frame.
        ViewRectTable[3] = SViewRect{};
        return 0;
    }
    // -1 until OK or cancel was clicked.
    if (!okRequested)
        return -1;
    ComputeLootShares();
    PlanCar = car ? car->Definition() : nullptr;
    PlanCarCapacity = car ? TypeScalar(car) * 100.0f : 0.0f;
    ViewRectTable[3] = SViewRect{};
    // The plan is rebuilt from scratch in person order, so a present hero gets record 0 and the
    // leader flag follows the leader index.
    PlanMemberArray.clear();
    for (int32_t p = 0; p < 4; ++p) {
        CWorldObject* person = Person(p);
        if (!person)
            continue;
        // An accomplice the HUD does not offer gets no record.
        if (p > 0 &&
            std::find(HudGangCharacters.begin(), HudGangCharacters.end(), person) == HudGangCharacters.end())
            continue;
        SPlanMember& record = *PlanMemberArray.at(PlanMemberArray.add(1));
        record = SPlanMember();
        record.member = person;
        record.leader = leader == p ? 1 : 0;
        record.memberFactor = lootShare[p];
        for (int32_t j = 0; j < 3; ++j) {
            const HudItemRecord& slot = slots[3 * p + j];
            // Slots without an instance record, or with one past the list's end, leave that hand
            // empty.
            if (slot.instance == -1 || slot.instance >= int32_t(ObjectInstances.size()))
                continue;
            CObjectNode* item = ObjectInstances[size_t(slot.instance)].object;
            record.hands[j] = SItemSlot{item, 0};
            record.toolFlags[j] = item ? 1 : 0;
            // carriedLoad sums the hands' weights, the same weights PersonLoad used for the
            // overload check.
            record.carriedLoad += ItemWeight(item);
        }
    }
    // Back to 1-based: target 2 becomes 3, and no target (-1) becomes 0.
    PlanBurglaryNumber = target + 1;
    return 1;
}

int32_t CGameMenu::Render(int32_t now)
{
    // Full-screen view rect 3 while the screen runs; Finish clears it when the screen ends.
    ViewRectTable[3] = SViewRect{0, 0, DX.screenWidth, DX.screenHeight};
    HandleInput();

    // While a chooser is open it alone draws and takes input, and its result goes to TakeChoice
    // each frame.
    if (pendingChoice != 0) {
        TakeChoice(chooser.Render(now));
        return -1;
    }

    // dt is measured from the last frame that got this far, so it includes any time a chooser was
    // open.
    const int32_t dt = now - lastTime;
    lastTime = now;
    time = now;
    AdvanceTransition();
    AnimateFigures(dt);

    int32_t present = 0;
    for (CWorldObject* m : members)
        present += m ? 1 : 0;
    // free counts HUD gang characters not already in a place: 2 offered and 2 present gives 0,
    // which greys every empty member button.
    const int32_t free = int32_t(HudGangCharacters.size()) - present;
    for (int32_t k = 0; k < 3; ++k)
        if (CMenuElement* e = Element(memberButtons[k]))
            e->active = (!members[k] && free < 1) ? 1 : 0;

    if (mode == MODE_TOOLS) {
        ToolsPage(dt);
    } else {
        for (int32_t b : {scrollLeftButton, scrollRightButton})
            ShowWithCompanions(b, false);
        // Remove buttons follow their person figure, and only while no page change runs.
        if (mode == MODE_OVERVIEW && transition == 0)
            for (int32_t k = 0; k < 3; ++k)
                Show(removeButtons[k], Shown(personFigures[k + 1]));
    }
    if (dragged) {
        const MenuPoint m = MenuCursor();
        // The dragged figure follows the cursor, with y negated as for all figure positions.
        if (auto* f = dynamic_cast<CMenuFigure*>(dragged)) {
            f->state.position[0] = m.x;
            f->state.position[1] = -m.y;
        }
    }
    if (mode != MODE_INFO)
        pressed = -2;

    const float capacity = car ? TypeScalar(car) * 100.0f : 0.0f;
    // carLoad is the used share of capacity, e.g. 90 of 120 gives 0.75; anything over 1 is pinned
    // at 1.1, and no car or no capacity gives 0, which hides the car gauge and its text.
    carLoad = car && capacity > 0 ? UsedCarSpace() / capacity : 0.0f;
    if (carLoad > 1.0f)
        carLoad = 1.1f;
    bool overloaded = false;
    for (int32_t p = 0; p < 4; ++p)
        overloaded = overloaded || Overloaded(p);
    if (CMenuElement* ok = Element(okButton))
        ok->active = (target < 0 || !car || carLoad > 1.0f || overloaded) ? 1 : 0;

    // The locks run after the transitions and before drawing, so their changes show in this frame.
    LockSpecialTargets();
    LockPlanChoices();

    CMenu::Render(now);
    // Shares are recomputed after the menu draws and before the texts that print them.
    ComputeLootShares();

    // Page texts are drawn only when no page change runs, so they never show over a zoom.
    if (transition == 0) {
        if (mode == MODE_OVERVIEW)
            DrawOverviewTexts();
        else if (mode == MODE_TOOLS)
            DrawToolsTexts();
        else
            DrawInfoTexts();
    }
    if (!ModalMenuFlag && ScreenFade.IsFinished())
        DrawTooltip();
    // Finish comes last, after the clicks handled earlier this frame set its request flags.
    return Finish();
}

// --- input ---

void CGameMenu::OpenTargetChooser()
{
    chooser.RemoveAllElements();
    chooser.ClearEntries();
    chooserLevels.clear();
    for (int32_t level = 0; level < LevelCount; ++level) {
        const std::string text = GetDisplayText(crt::Format("MENU_BURG_%d", level + 1).c_str());
        const int32_t required = TargetMinimumLevel[level];
        // Targets more than one level beyond the burglary level are left out; required ==
        // BurglaryLevel marks the current one, lower or already flagged ones count as done.
        if (required > BurglaryLevel + 1)
            continue;
        bool current = required == BurglaryLevel;
        bool done = required < BurglaryLevel || LevelFlags[level];
        // In the tutorial only the first target is current and none is done.
        if (Tutorial.active) {
            current = level == 0;
            done = false;
        }
        const int32_t before = chooser.EntryCount();
        BuildBurglaryInfo(&chooser, TargetModel(level), text.c_str(), current, done);
        // The level is kept only if an entry was added, so entry r maps to chooserLevels[r] in
        // TakeChoice.
        if (chooser.EntryCount() > before)
            chooserLevels.push_back(level);
    }
    // It stands on the overview: a press there is its own.
    chooser.shownOn = INPUT_PLANNING_OVERVIEW;
    chooser.Build(time, 0, 1);
}

void CGameMenu::OpenCarChooser()
{
    chooser.RemoveAllElements();
    chooser.ClearEntries();
    chooserObjects.clear();
    for (CWorldObject* candidate : CarList) {
        // Only the gang's own cars: a plan with any other car (a taxi, the police, a car still
        // at the dealer's) is refused when it is loaded again.
        if (!candidate ||
            std::find(GangCars.begin(), GangCars.end(), candidate->Definition()) == GangCars.end())
            continue;
        const int32_t before = chooser.EntryCount();
        BuildCarInfo(&chooser, StateModel(candidate), candidate->objectLogic);
        // As for targets, entry r maps to chooserObjects[r] only because a candidate is kept
        // exactly when it added an entry.
        if (chooser.EntryCount() > before)
            chooserObjects.push_back(candidate);
    }
    // It stands on the overview: a press there is its own.
    chooser.shownOn = INPUT_PLANNING_OVERVIEW;
    chooser.Build(time, 0, 1);
}

void CGameMenu::OpenAccompliceChooser()
{
    chooser.RemoveAllElements();
    chooser.ClearEntries();
    for (size_t i = 0; i < HudGangCharacters.size(); ++i) {
        CWorldObject* candidate = HudGangCharacters[i];
        if (!candidate)
            continue;
        const CRootNode* shape = candidate->GetShapeRoot();
        // Characters sharing a shape with the special ones are never offered; LockSpecialTargets
        // places those itself.
        if ((specialA && shape == specialA->GetShapeRoot()) ||
            (specialB && shape == specialB->GetShapeRoot()))
            continue;
        bool taken = false;
        for (int32_t k = 0; k < 3; ++k)
            taken = taken || (members[k] == candidate && Shown(personFigures[k + 1]));
        if (taken)
            continue;
        const CObjectLogic* logic = candidate->objectLogic;
        const CKindData* kind = logic ? logic->EffectiveKindData() : nullptr;
        // Characters whose kind needs a higher burglary level are offered but marked not allowed;
        // no kind data means allowed.
        const bool allowed = !kind || kind->minBurglaryLevel <= BurglaryLevel;
        ShowCharacterInfo(&chooser, candidate, allowed ? 1 : 0, int32_t(i));
    }
    // It stands on the overview: a press there is its own.
    chooser.shownOn = INPUT_PLANNING_OVERVIEW;
    chooser.Build(time, 0, 1);
}

int32_t CGameMenu::FreePoolFigure() const
{
    // The first pool figure without a model, or -1 when all are filled or the pool is empty.
    for (int32_t i = poolFirst; i <= poolLast && i >= 0; ++i)
        if (const CMenuFigure* f = Figure(i); f && !f->model)
            return i;
    return -1;
}

void CGameMenu::EmptySlot(int32_t s, uint32_t group)
{
    // The frame takes the pointer again in the group given: GROUP_DROP after a tool was dragged
    // out, GROUP_DRAG when ReturnMemberItems clears it.
    if (CMenuElement* frame = Element(slotFrames[s])) {
        frame->selectable = 1;
        frame->group = group;
    }
    slots[s] = HudItemRecord{};
    SetFigureModel(slotFigures[s], nullptr);
    Selectable(slotFigures[s], false);
    Show(slotFigures[s], false);
}

void CGameMenu::RemovePoolItem(int32_t k)
{
    // count is the number of pool figures; k indexes pool and figures alike.
    const int32_t count = poolLast - poolFirst + 1;
    if (k < 0 || k >= count || k >= int32_t(pool.size()))
        return;
    // Later places move down one, record and figure together: with 5 places, removing k = 1 moves
    // places 2..4 to 1..3 and clears place 4, keeping the filled ones at the front.
    for (int32_t i = k; i + 1 < count && i + 1 < int32_t(pool.size()); ++i) {
        pool[size_t(i)] = pool[size_t(i) + 1];
        CMenuFigure* to = Figure(poolFirst + i);
        const CMenuFigure* from = Figure(poolFirst + i + 1);
        if (to && from) {
            to->model = from->model;
            to->PlaceOnSnapper(1);
            to->SetState(from->shown);
            to->selectable = from->selectable;
        }
    }
    SetFigureModel(poolLast, nullptr);
    Show(poolLast, false);
    pool.back() = HudItemRecord{};
}

void CGameMenu::ReturnMemberItems(int32_t k)
{
    for (int32_t j = 0; j < 3; ++j) {
        const int32_t s = 3 * k + j;
        const CMenuFigure* figure = Figure(slotFigures[s]);
        if (!figure || !figure->model)
            continue;
        if (CMenuElement* frame = Element(slotFrames[s])) {
            frame->selectable = 1;
            frame->group = GROUP_DRAG;
        }
        const int32_t free = FreePoolFigure();
        if (free >= 0) {
            // The record moves with the model, so the tool keeps its name and instance in the
            // pool.
            pool[size_t(free - poolFirst)] = slots[s];
            SetFigureModel(free, slots[s].model);
            Show(free, true);
        }
        EmptySlot(s, GROUP_DRAG);
        if (CMenuElement* f = Element(slotFigures[s]))
            f->group = GROUP_DRAG;
    }
}

void CGameMenu::Drop(int32_t s)
{
    CMenuElement* frame = Element(slotFrames[s]);
    CMenuFigure* slotFigure = Figure(slotFigures[s]);
    auto* source = dynamic_cast<CMenuFigure*>(dragged);
    if (!frame || !slotFigure || !source)
        return;
    // moved is copied before anything changes, because RemovePoolItem shifts the pool it came
    // from.
    HudItemRecord moved;
    if (IsPoolFigure(dragSource)) {
        moved = pool[size_t(dragSource - poolFirst)];
    } else if (const int32_t t = SlotOfFigure(dragSource); t >= 0) {
        moved = slots[t];
    } else {
        return;
    }
    frame->selectable = 0;
    frame->group = 0;
    // The slot figure takes the dragged model and the source is emptied and hidden; Release then
    // puts the source figure back at its place.
    SetFigureModel(slotFigures[s], source->model);
    source->model = nullptr;
    source->SetState(0);
    slotFigure->SetState(1);
    slotFigure->selectable = 1;
    slotFigure->PlayTrack("fullalpha");
    slots[s] = moved;
    if (IsPoolFigure(dragSource)) {
        RemovePoolItem(dragSource - poolFirst);
    } else {
        const int32_t t = SlotOfFigure(dragSource);
        // A slot-to-slot move reopens the old slot as a drop target.
        EmptySlot(t, GROUP_DROP);
    }
}

void CGameMenu::DropOnPool(int32_t t)
{
    const int32_t free = FreePoolFigure();
    // Every tool has a pool figure, so one is free whenever a slot holds a tool; should none
    // be, the tool stays in its slot.
    if (free < 0)
        return;
    pool[size_t(free - poolFirst)] = slots[t];
    SetFigureModel(free, slots[t].model);
    Show(free, true);
    EmptySlot(t, GROUP_DROP);
}

void CGameMenu::Click(int32_t h)
{
    // Page buttons act only when no page change is running.
    const bool idle = transition == 0;
    if (h < 0)
        return;
    // OK and cancel only set flags that Finish acts on at the end of the same Render; cancel sets
    // both, and Finish checks cancel first.
    if (h == okButton) {
        okRequested = 1;
        cancelRequested = 0;
    } else if (h == cancelButton) {
        okRequested = 1;
        cancelRequested = 1;
    } else if (h == enterToolsButton) {
        if (!idle)
            return;
        transition = 1;
        for (int32_t b : {targetButton, carButton, targetFigure}) {
            Play(b, "end");
            Selectable(b, false);
        }
        Show(targetFigure, false);
        Show(carFigure, false);
        for (int32_t b :
             {enterInfoButton, okButton, cancelButton, removeButtons[0], removeButtons[1], removeButtons[2]})
            ShowWithCompanions(b, false);
        ShowWithCompanions(leaveToolsButton, true);
        PlayWithCompanions(leaveToolsButton, "start");
        // The leave button is shown but stays unselectable until step 1 of AdvanceTransition turns
        // it on.
        Selectable(leaveToolsButton, false);
        Play(enterToolsButton, "end");
        Selectable(enterToolsButton, false);
        // The tooltip names for the tools page's person figures are built when the page is
        // entered.
        for (int32_t p = 0; p < 4; ++p)
            BuildCharacterInfo(personNames[p], Person(p));
    } else if (h == leaveToolsButton) {
        if (!idle)
            return;
        transition = 1;
        for (int32_t f : personFigures)
            Selectable(f, false);
        for (int32_t s = 0; s < SLOT_COUNT; ++s) {
            Play(slotFrames[s], "end");
            Selectable(slotFrames[s], false);
            Play(slotFigures[s], "end");
            const CMenuFigure* f = Figure(slotFigures[s]);
            Show(slotFigures[s], f && f->model);
            Selectable(slotFigures[s], false);
        }
        for (int32_t i = poolFirst; i <= poolLast && i >= 0; ++i) {
            Play(i, "end");
            Selectable(i, false);
        }
    } else if (h == enterInfoButton) {
        if (!idle)
            return;
        transition = 4;
        // The info page opens on the hero's stats.
        infoCharacter = CurrentCharacter;
        for (int32_t b : {targetButton, carButton}) {
            Play(b, "end");
            Selectable(b, false);
        }
        Play(targetFigure, "end");
        Show(targetFigure, false);
        Show(carFigure, false);
        Show(leaveInfoButton, true);
        Play(leaveInfoButton, "start");
        Selectable(leaveInfoButton, true);
        Play(enterInfoButton, "end");
        Selectable(enterInfoButton, false);
        for (int32_t b : {enterToolsButton, okButton, cancelButton})
            ShowWithCompanions(b, false);
        for (int32_t b : memberButtons) {
            Show(b, true);
            Selectable(b, true);
        }
    } else if (h == leaveInfoButton) {
        if (!idle)
            return;
        transition = 4;
        Play(heroButton, "zoomout");
        for (int32_t b : memberButtons) {
            Play(b, "zoomout");
            Selectable(b, true);
        }
        for (int32_t f : personFigures) {
            Play(f, "zoomout");
            Selectable(f, false);
        }
        Play(okButton, "start");
        Play(cancelButton, "start");
        Selectable(leaveInfoButton, false);
        Show(enterInfoButton, true);
        Play(enterInfoButton, "start");
        Selectable(enterInfoButton, true);
    } else if (h == targetButton) {
        OpenTargetChooser();
        // pendingChoice sends the next frames to the chooser and tells TakeChoice what the pick is
        // for.
        pendingChoice = 1;
    } else if (h == carButton) {
        OpenCarChooser();
        pendingChoice = 2;
    } else if (h == heroButton) {
        pressed = heroButton;
        infoCharacter = CurrentCharacter;
    } else if (const auto k = std::find(std::begin(memberButtons), std::end(memberButtons), h);
               k != std::end(memberButtons)) {
        const int32_t member = int32_t(k - std::begin(memberButtons)) + 1;
        if (mode == MODE_OVERVIEW) {
            OpenAccompliceChooser();
            // Accomplice places 1..3 become pendingChoice 3..5.
            pendingChoice = member + 2;
        } else if (mode == MODE_INFO) {
            pressed = h;
            infoCharacter = members[member - 1];
        }
    } else if (const auto r = std::find(std::begin(removeButtons), std::end(removeButtons), h);
               r != std::end(removeButtons)) {
        if (mode != MODE_OVERVIEW)
            return;
        const int32_t member = int32_t(r - std::begin(removeButtons)) + 1;
        SetPerson(member, nullptr);
        // Removing the leader makes the hero, person 0, the leader.
        if (leader == member)
            leader = 0;
        ReturnMemberItems(member);
    } else if (h == scrollRightButton) {
        // Scrolls right only while at least one place lies past the current page.
        if (poolScroll <= poolLast - POOL_PAGE)
            poolScroll += POOL_PAGE;
    } else if (h == scrollLeftButton) {
        if (poolFirst + POOL_PAGE <= poolScroll)
            poolScroll -= POOL_PAGE;
    } else if (const int32_t s = SlotOfFrame(h); s >= 0 && dragged) {
        Drop(s);
    } else if (h == toolFrame && dragged && SlotOfFigure(dragSource) >= 0) {
        DropOnPool(SlotOfFigure(dragSource));
    }
}

void CGameMenu::Release(int32_t element)
{
    // Click runs first, while dragged and dragSource still name the drag, so Drop and DropOnPool
    // can read them.
    Click(element);
    // Drop targets go back off and draggable figures back on, undoing Press.
    SetGroupSelectable(0, GROUP_DROP);
    SetGroupSelectable(1, GROUP_DRAG);
    if (auto* f = dynamic_cast<CMenuFigure*>(dragged)) {
        // The dragged figure returns to where Press found it; after a drop it is already emptied
        // and hidden there.
        f->state.position[0] = dragHome[0];
        f->state.position[1] = dragHome[1];
    }
    dragged = nullptr;
}

void CGameMenu::Press(int32_t element)
{
    if (element == -1)
        return;
    PlayMenuClick();
    // Only pool and slot figures start a drag; any other press just sounds and waits for its
    // release, which calls Click.
    if (!IsPoolFigure(element) && SlotOfFigure(element) < 0)
        return;
    SetGroupSelectable(1, GROUP_DROP);
    SetGroupSelectable(0, GROUP_DRAG);
    dragged = Element(element);
    if (const CMenuFigure* f = Figure(element)) {
        dragHome[0] = f->state.position[0];
        dragHome[1] = f->state.position[1];
    }
    dragSource = element;
}

void CGameMenu::HandleInput()
{
    if (ModalMenuFlag || pendingChoice != 0)
        return;
    CMenu::HandleInput();
    // A drag cut without its release (the focus went) ends where it stands, as its release would.
    if (leftReleased || (!leftHeld && dragged))
        Release(hover);
    // Double clicks start no drag.
    if (leftPressed && !doubleClick)
        Press(hover);
}

void CGameMenu::UpdateHover(const MenuPoint* point)
{
    // Cleared first, so while a chooser is open or input is blocked nothing is hovered and a
    // release clicks nothing.
    hover = -1;
    hovered = -1;
    if (ModalMenuFlag || pendingChoice != 0 || MenuInputBlocked || !point)
        return;
    tooltipVisible = 0;
    const char* key = nullptr;
    const std::string* text = nullptr;
    // The figure being dragged is under the cursor by its nature.
    const int32_t i = ElementUnder(point, [&](int32_t, CMenuElement* e) { return e != dragged; });
    // Both hover fields take the element under the cursor, -1 for none.
    hover = hovered = i;
    // On the tools page pool and slot figures show their tool's name as the tooltip.
    if (i >= 0 && mode == MODE_TOOLS && IsPoolFigure(i)) {
        text = &pool[size_t(i - poolFirst)].name;
    } else if (CMenuElement* e = Element(i)) {
        if (e->type == CMenuElement::TYPE_FIGURE)
            e->PlayTrack("mouseover");
        if (mode == MODE_TOOLS && SlotOfFigure(i) >= 0) {
            text = &slots[SlotOfFigure(i)].name;
        } else if (i == okButton) {
            key = "TTIP_PLAN_OK";
        } else if (i == cancelButton) {
            key = "TTIP_PLAN_CANCEL";
        } else if (i == enterToolsButton && mode == MODE_OVERVIEW) {
            key = "TTIP_PLAN_ENTERTOOL";
        } else if (i == leaveToolsButton && mode == MODE_TOOLS) {
            key = "TTIP_PLAN_LEAVETOOL";
        } else if (i == enterInfoButton && mode == MODE_OVERVIEW) {
            key = "TTIP_PLAN_ENTERINFO";
        } else if (i == leaveInfoButton && mode == MODE_INFO) {
            key = "TTIP_PLAN_LEAVEINFO";
        } else if (i == targetButton) {
            key = "TTIP_PLAN_TARGET";
        } else if (i == carButton) {
            key = "TTIP_PLAN_CAR";
        } else if (i == heroButton && mode == MODE_INFO) {
            key = "TTIP_PLAN_SHOWHERO";
        } else if (i == scrollLeftButton) {
            key = "TTIP_PLAN_LEFT";
        }
        for (int32_t k = 0; k < 3; ++k) {
            const char* select[3] = {"TTIP_PLAN_SELAC1", "TTIP_PLAN_SELAC2", "TTIP_PLAN_SELAC3"};
            const char* show[3] = {"TTIP_PLAN_SHOWAC1", "TTIP_PLAN_SHOWAC2", "TTIP_PLAN_SHOWAC3"};
            const char* remove[3] = {"TTIP_PLAN_RAC1", "TTIP_PLAN_RAC2", "TTIP_PLAN_RAC3"};
            // The first member glow keeps its select tooltip on the tools page too.
            if (i == memberButtons[k] && (mode == MODE_OVERVIEW || (k == 0 && mode == MODE_TOOLS)))
                key = select[k];
            else if (i == memberButtons[k] && mode == MODE_INFO)
                key = show[k];
            else if (i == removeButtons[k])
                key = remove[k];
        }
        for (int32_t p = 0; p < 4; ++p)
            if (i == personFigures[p] && mode == MODE_TOOLS)
                text = &personNames[p];
    }
    if (key)
        SetTooltip(GetDisplayText(key), -1);
    else if (text)
        SetTooltip(text->c_str(), -1);
    RestButtonFigures(*this, hoverScaleFirst, hoverScaleLast, hover, 0.06f, true);
}
