/*
 * Draws and drives two menu controls: a check box and a one-line text edit field. Both share the
 * rectangle test in SRectHit::Test, and each draw repeats that test against the last pointer
 * position before acting on input. The check box flips its state on a left release over it. The
 * edit field takes one key per highlighted draw from the global Input, edits its text and cursor,
 * then draws the glyphs and a pulsing cursor. Setup must run before drawing, because it creates
 * the child quads the draw methods use; all children of one control share a single "default"
 * track.
 */
#include "GAMES/Rulo2/interface/CMenuCheckBox.h"

#include <algorithm>
#include <cmath>

#include "GAMES/Rulo2/app/GameClock.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/interface/CMenuGlow.h"
#include "GAMES/Rulo2/interface/CMenuQuad.h"
#include "GAMES/Rulo2/interface/CMenuText.h"
#include "GAMES/Rulo2/render/GameResources.h"

namespace {

// Resource numbers handed to GameResourceTexture: the first textures the box quad (back), the
// second the tick quad (mark).
constexpr uint16_t kCheckBoxImage = 578, kCheckMarkImage = 579;

// The caller keeps the quad's creation reference. The shared track is attached and started, so the
// quad animates from the owner's current time.
CMenuQuad* MakeChild(CMenu* owner, CQuadTrack* track)
{
    auto* quad = new CMenuQuad(owner);
    quad->AddTrack(track);
    quad->PlayTrack("default");
    return quad;
}

} // namespace

// Sets over only when the element is shown, selectable and not active, and the point lies inside
// the rectangle with its edges included. For the rectangle (0.1, 0.1)-(0.3, 0.2), the point (0.3,
// 0.15) counts as a hit. A null point changes nothing and returns false.
bool SRectHit::Test(const CMenuElement& element, const CMenuElement::Point* point)
{
    if (!point)
        return false;
    // The point is stored before the state checks, so a later draw can repeat the test with the
    // last known pointer position.
    lastPoint = *point;
    over = 0;
    if (element.shown && element.selectable && !element.active && topLeft.x <= point->x &&
        point->x <= bottomRight.x && topLeft.y <= point->y && point->y <= bottomRight.y)
        over = 1;
    return over != 0;
}

CMenuCheckBox::CMenuCheckBox(CMenu* menu) : CMenuElement(menu)
{
    type = TYPE_CHECKBOX;
}

// Drops the references this box took in Setup; either quad may still be null if Setup never ran.
CMenuCheckBox::~CMenuCheckBox()
{
    if (mark)
        mark->Release();
    if (back)
        back->Release();
}

void CMenuCheckBox::Setup(MenuPoint from, MenuPoint to)
{
    topLeft = from;
    bottomRight = to;
    // The track starts with one reference, and each child adds its own through AddTrack. The
    // Release after the loop leaves the track owned only by the children.
    auto* track = new CQuadTrack(owner);
    track->name = "default";
    const uint16_t images[2] = {kCheckBoxImage, kCheckMarkImage};
    // Pointers to the members let one loop replace whichever quad already exists, so a second
    // Setup releases the old quads instead of leaking them.
    CMenuQuad** quads[2] = {&back, &mark};
    for (int i = 0; i < 2; ++i) {
        CMenuQuad* q = MakeChild(owner, track);
        // Both quads cover the whole rectangle, so the tick is drawn over the box at the same
        // size.
        q->SetGeometry({from.x, from.y}, {to.x, to.y}, {1, 1, 1, 1});
        q->key.texture = GameResourceTexture(images[i]);
        q->blendMode = 4;
        if (*quads[i])
            (*quads[i])->Release();
        *quads[i] = q;
    }
    track->Release();
}

bool CMenuCheckBox::HitTest(const Point* point)
{
    return Test(*this, point);
}

// Flips only while the owner reports a left release and the last hit test found the pointer over
// the box. 1 - checked turns 0 into 1 and 1 into 0.
void CMenuCheckBox::Toggle()
{
    if (owner && owner->leftReleased && over)
        checked = 1 - checked;
}

void CMenuCheckBox::EvaluateOwnTrack(int32_t time)
{
    if (CAnimTrack* track = CurrentTrack())
        track->Evaluate(time, &block);
}

void CMenuCheckBox::DrawNormal(int32_t time)
{
    if (!shown)
        return;
    // Refreshes over before Toggle reads it, so a click counts only if the box is still shown,
    // selectable and inactive this frame.
    HitTest(&lastPoint);
    Toggle();
    EvaluateOwnTrack(time);
    // The box takes its highlighted look whenever the pointer is over it, even when the menu draws
    // this element as normal.
    if (back) {
        if (over)
            back->DrawHighlighted(time);
        else
            back->DrawNormal(time);
    }
    if (checked && mark)
        mark->DrawNormal(time);
}

void CMenuCheckBox::DrawHighlighted(int32_t time)
{
    if (!shown)
        return;
    HitTest(&lastPoint);
    Toggle();
    EvaluateOwnTrack(time);
    if (back)
        back->DrawHighlighted(time);
    if (checked && mark)
        mark->DrawNormal(time);
}

// Runs no hit test and no Toggle, so an active check box cannot change state. The box quad is
// switched to the track with the same name as this element's current one; a null name clears it
// through the base PlayTrack.
void CMenuCheckBox::DrawActive(int32_t time)
{
    if (!shown)
        return;
    EvaluateOwnTrack(time);
    if (back) {
        CAnimTrack* own = CurrentTrack();
        back->PlayTrack(own ? own->name.c_str() : nullptr);
        back->DrawActive(time);
    }
    if (checked && mark)
        mark->DrawActive(time);
}

CMenuEditField::CMenuEditField(CMenu* menu) : CMenuElement(menu)
{
    type = TYPE_EDIT;
}

CMenuEditField::~CMenuEditField()
{
    if (frame)
        frame->Release();
    if (glyphQuad)
        glyphQuad->Release();
    if (cursorQuad)
        cursorQuad->Release();
}

// Creates the glow frame, a white quad reused for every glyph, and a grey cursor quad, all sharing
// one track. Any earlier children are released, and confirmed is reset.
void CMenuEditField::Setup(MenuPoint from, MenuPoint to)
{
    topLeft = from;
    bottomRight = to;
    auto* track = new CQuadTrack(owner);
    track->name = "default";
    auto* box = new CMenuGlow(owner);
    box->Setup({from.x, from.y}, {0.1f, 0.1f, 0.1f, 0.5f}, {to.x, to.y}, {0.3f, 0.3f, 0.4f, 0.6f});
    box->AddTrack(track);
    box->PlayTrack("default");
    if (frame)
        frame->Release();
    frame = box;
    CMenuQuad* glyphs = MakeChild(owner, track);
    glyphs->SetColor({1, 1, 1, 1});
    if (glyphQuad)
        glyphQuad->Release();
    glyphQuad = glyphs;
    CMenuQuad* mark = MakeChild(owner, track);
    mark->SetColor({0.5f, 0.5f, 0.5f, 1.0f});
    if (cursorQuad)
        cursorQuad->Release();
    cursorQuad = mark;
    track->Release();
    confirmed = 0;
}

// A null pointer gives empty text. The cursor goes to the end, so "abc" leaves it at 3.
void CMenuEditField::SetText(const char* newText)
{
    text = newText ? newText : "";
    cursor = int32_t(text.size());
}

// Handles at most one key per call. When no menu key is pending, the first buffered character
// becomes the key. Clearing menuKey at the end keeps the same key from being handled twice.
void CMenuEditField::ProcessKey()
{
    if (Input.menuKey == 0 && !Input.typedAhead.empty()) {
        Input.menuKey = uint8_t(Input.typedAhead.front());
        Input.typedAhead.erase(0, 1);
    }
    const int32_t code = Input.menuKey;
    if (code == 0)
        return;
    // Any key clears confirmed, so a confirmation from Enter lasts only until the next key
    // arrives.
    confirmed = 0;
    const int32_t length = int32_t(text.size());
    if (code >= 32) {
        // Spaces obey the maximum length too, so the text cannot grow without bound.
        if (length < maximumLength) {
            // The insert position is clamped into 0..length. With "ab", cursor 1 and 'x', the text
            // becomes "axb" and the cursor 2.
            text.insert(text.begin() + std::clamp(cursor, 0, length), char(code));
            ++cursor;
        }
    } else {
        switch (code) {
        case KEY_RIGHT:
            cursor = std::min(cursor + 1, length);
            break;
        case KEY_LEFT:
            cursor = std::max(cursor - 1, 0);
            break;
        case KEY_ENTER:
            confirmed = 1;
            break;
        case KEY_END:
            cursor = length;
            break;
        case KEY_HOME:
            cursor = 0;
            break;
        case KEY_BACKSPACE:
            // Removes the character before the cursor; at position 0 nothing happens. With "abc"
            // and cursor 2, the text becomes "ac" and the cursor 1.
            if (cursor >= 1 && cursor <= length) {
                text.erase(size_t(cursor - 1), 1);
                --cursor;
            }
            break;
        default:
            break;
        }
    }
    Input.menuKey = 0;
}

bool CMenuEditField::HitTest(const Point* point)
{
    return Test(*this, point);
}

// The number of whole glyph cells in the width after the margin, plus one. A width of 0.5, margin
// 0.02 and glyph width 0.04 give 0.48 / 0.04 + 1 = 13.
int32_t CMenuEditField::CellCount() const
{
    return int32_t((bottomRight.x - topLeft.x - marginX) / glyphWidth + 1.0f);
}

void CMenuEditField::DrawText()
{
    if (!glyphQuad)
        return;
    const int32_t n = CellCount();
    // Scrolls just far enough that the cursor stays in view: a cursor at 20 with 13 cells starts
    // drawing at character 7.
    firstVisible = cursor - n > 0 ? cursor - n : 0;
    glyphQuad->blendMode = 2;
    glyphQuad->z = glyphDepth;
    float penX = 0.0f, penY = 0.0f;
    // Draws up to n + 1 characters and stops early at the end of the text.
    for (int32_t i = firstVisible; i < firstVisible + n + 1 && i < int32_t(text.size()); ++i) {
        const uint8_t ch = uint8_t(text[size_t(i)]);
        // A newline returns the pen to the left and moves down one row; spaces move the pen on
        // without drawing.
        if (ch == '\n') {
            penX = 0.0f;
            penY += glyphHeight;
            continue;
        }
        if (ch == ' ') {
            penX += glyphWidth;
            continue;
        }
        // The single quad is reshaped for each character and drawn at once, so after the loop it
        // holds the last glyph's geometry.
        PlaceGlyph(*glyphQuad, ch, topLeft.x + marginX + penX, topLeft.y + marginY + penY, glyphWidth,
                   glyphHeight);
        glyphQuad->DrawNormal(0);
        penX += glyphWidth;
    }
}

// Pulses the cursor's size with the frame clock. The height factor s1 repeats every 2048 ticks,
// ranging from 0.5 to 1.5; at tick 512 it is 1.5. The width factor s2 repeats every 1000 ticks,
// ranging from 0.1 to about 0.77. The cursor is centred in the cell at cursor - firstVisible and
// vertically on the field's middle.
void CMenuEditField::DrawCursor()
{
    if (!cursorQuad)
        return;
    const double pi2 = 6.283185307179586;
    const uint32_t clock = GameClock.frameTime;
    const float s1 = float(1.0 + std::sin(pi2 * double(clock & 0x7FFu) / 2048.0) / 2.0);
    const float s2 = float((std::cos(pi2 * double(clock % 1000u) / 1000.0) + 1.3) / 3.0);
    const float w = s2 * glyphWidth;
    const float h = 1.3f * s1 * (bottomRight.y - topLeft.y);
    const float x0 = topLeft.x + float(cursor - firstVisible) * glyphWidth + (glyphWidth - w) / 2;
    const float cy = topLeft.y + (bottomRight.y - topLeft.y) / 2;
    cursorQuad->SetGeometry({x0, cy - h / 2}, {x0 + w, cy + h / 2}, {0.5f, 0.5f, 0.5f, 1.0f});
    cursorQuad->blendMode = 2;
    cursorQuad->z = 0.09f;
    cursorQuad->DrawNormal(0);
}

// Normal drawing reads no keys and shows no cursor; only the highlighted field takes input.
void CMenuEditField::DrawNormal(int32_t time)
{
    if (!shown)
        return;
    if (frame)
        frame->DrawNormal(time);
    DrawText();
}

void CMenuEditField::DrawHighlighted(int32_t time)
{
    if (!shown)
        return;
    // Keys are handled before drawing, so a typed character appears in the same frame.
    ProcessKey();
    if (frame)
        frame->DrawNormal(time);
    DrawText();
    DrawCursor();
}
