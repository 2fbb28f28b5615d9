/*
 * The description entry screen: Build lays out a backdrop glow, OK and CANCEL figures, a prompt
 * text and one edit field, and starts their fade tracks with the prompt and field held at state 0
 * until the backdrop's track has ended. UpdateHover records the element under the pointer and sets
 * the button tooltips, and HandleInput turns a left release over a button into the clicked and
 * cancelled flags. Render drives both each frame, reveals the prompt and field once the intro
 * ends, and on closing clears the typed-ahead keys, the screen rect and the text entry flag before
 * returning 0 or 1.
 */
#include "GAMES/Rulo2/interface/CListMenu.h"

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/interface/CMenuCheckBox.h"
#include "GAMES/Rulo2/interface/CMenuFigure.h"
#include "GAMES/Rulo2/interface/CMenuGlow.h"
#include "GAMES/Rulo2/interface/CTextTree.h"
#include "GAMES/Rulo2/interface/ScreenTracks.h"
#include "GAMES/Rulo2/render/CScreenFade.h"
#include "GAMES/Rulo2/render/GameResources.h"
#include "GAMES/Rulo2/render/ViewRects.h"
#include "LIBS/System/ConstInit.h"

VAREK_CONSTINIT CListMenu ListMenu;

namespace {
constexpr uint16_t kListOkModel = 417, kListCancelModel = 414;
constexpr float kButtonSize = 0.06f;
} // namespace

void CListMenu::Build(int32_t now, const char* prompt, const char* initialText)
{
    // Both clocks start at the build time; Render moves time on every frame.
    time = lastTime = now;
    auto* backdrop = new CMenuGlow(this);
    backdrop->Setup(CMenuQuad::Corner{-0.85f, -0.65f}, CMenuQuad::Colour{0.1f, 0.1f, 0.1f, 0.5f},
                    CMenuQuad::Corner{0.85f, 0.2f}, CMenuQuad::Colour{0.3f, 0.3f, 0.4f, 0.6f});
    backdrop->selectable = 0;
    // Render polls this element's track to tell when the intro is over.
    backdropIndex = AddElement(backdrop);
    backdrop->Release();

    const float flat[3] = {0, 0, 0};
    // The pair brackets every element the two AddButton calls append, by taking the element count
    // before and after them.
    firstButton = ElementCount();
    okButton = AddButton(GameResourceModel(kListOkModel), MenuPoint{-0.3f, 0.0f}, flat, kButtonSize, true);
    cancelButton =
        AddButton(GameResourceModel(kListCancelModel), MenuPoint{0.3f, 0.0f}, flat, kButtonSize, true);
    lastButton = ElementCount() - 1;
    PlayAll();

    const float sizes[4] = {0.07f, 0.09f, 0.05f, 0.01f};
    // A null prompt becomes an empty text; state 0 keeps it hidden until the intro ends.
    promptIndex = AddText(prompt ? prompt : "", MenuPoint{0.0f, -0.5f}, 2, sizes);
    Element(promptIndex)->SetState(0);

    auto* edit = new CMenuEditField(this);
    const MenuPoint fieldTop{-0.75f, -0.19f}, fieldBottom{0.75f, -0.11f};
    edit->Setup(fieldTop, fieldBottom);
    edit->glyphWidth = sizes[0];
    edit->glyphHeight = sizes[1];
    // The field's own margin is made for its small default glyphs: with the prompt's glyphs the
    // title would hang below the field onto the buttons. Their cells sit centred on the field.
    edit->marginY = (fieldBottom.y - fieldTop.y - sizes[1]) / 2;
    edit->SetText(initialText);
    edit->SetState(0);
    fieldIndex = AddElement(edit);
    field = edit;
    edit->Release();
    // The screen's one field has the keys wherever the pointer is: it is drawn as pressed.
    pressed = fieldIndex;
    // Clearing the typed-ahead queue keeps keys pressed before the screen opened out of the field.
    Input.typedAhead.clear();

    AddTextFadeTracks(*this, 300);
    AddTextFadeTracks(field, 300);
    // ListMenu is one global reused for every entry, so the result flags of the last use are reset
    // here.
    clicked = cancelled = 0;
    introRunning = 1;
    underMouse = -1;
}

const char* CListMenu::GetChoice() const
{
    // Empty while no field is built; the pointer follows the field's string and holds only until
    // that text changes.
    return field ? field->text.c_str() : "";
}

void CListMenu::UpdateHover(const MenuPoint* point)
{
    if (MenuInputBlocked)
        return;
    tooltipRequested = 0;
    // underMouse is assigned before the null check, so a null point still updates both hover
    // indices.
    underMouse = hovered = ElementUnder(point);
    if (!point)
        return;
    if (underMouse == okButton)
        SetTooltip(GetDisplayText("OK"), -1);
    else if (underMouse == cancelButton)
        SetTooltip(GetDisplayText("CANCEL"), -1);
    // Every element from 0 to the last is passed, so the button figures left by the pointer go
    // back to rest.
    RestButtonFigures(*this, 0, ElementCount() - 1, underMouse, kButtonSize, false);
}

void CListMenu::HandleInput()
{
    CMenu::HandleInput();
    // Only the release counts and only where it lands: pressing on OK and letting go over CANCEL
    // cancels.
    if (!leftReleased || underMouse < 0)
        return;
    if (underMouse == okButton) {
        clicked = 1;
        cancelled = 0;
    } else if (underMouse == cancelButton) {
        // CANCEL sets both flags; Render tests cancelled first, so it still returns 0.
        clicked = cancelled = 1;
    }
}

int32_t CListMenu::Render(int32_t now)
{
    time = now;
    TextEntryActive = 1;
    BeforeInput();
    HandleInput();
    // The reveal runs once: introRunning is cleared, then prompt and field go to state 1 and the
    // field plays its start track.
    if (introRunning && TrackEnded(Element(backdropIndex))) {
        introRunning = 0;
        for (int32_t index : {promptIndex, fieldIndex})
            if (CMenuElement* e = Element(index))
                e->SetState(1);
        if (field)
            field->PlayTrack("start");
    }
    lastTime = now;
    CMenu::Render(now);
    if (!MenuInputBlocked && ScreenFade.IsFinished())
        DrawTooltip();
    SetScreenRect(0, 0, DX.screenWidth, DX.screenHeight);
    // Cancel wins over any confirmation arriving in the same frame.
    if (cancelled) {
        TextEntryActive = 0;
        Input.typedAhead.clear();
        ClearScreenRect();
        return 0;
    }
    // The field's confirmed flag is read and cleared each frame, so one Return yields one
    // confirmation.
    const bool confirmedInField = field && field->confirmed;
    if (field)
        field->confirmed = 0;
    if (confirmedInField || clicked) {
        TextEntryActive = 0;
        Input.typedAhead.clear();
        ClearScreenRect();
        return 1;
    }
    return -1;
}
