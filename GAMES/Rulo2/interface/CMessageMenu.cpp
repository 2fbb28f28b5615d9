#include "GAMES/Rulo2/interface/CMessageMenu.h"

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/interface/CMenuFigure.h"
#include "GAMES/Rulo2/interface/CMenuGlow.h"
#include "GAMES/Rulo2/interface/CTutorial.h"
#include "GAMES/Rulo2/interface/ScreenTracks.h"
#include "GAMES/Rulo2/render/GameResources.h"
#include "GAMES/Rulo2/render/ViewRects.h"
#include "LIBS/System/ConstInit.h"
#include "LIBS/System/LogPrintf.h"
#include "LIBS/System/sString.h"

#include <algorithm>
#include <cstring>

VAREK_CONSTINIT CMessageMenu MessageMenu;

namespace {
// The confirm button wears the go disc and the cancel button the stop disc, as on every other screen.
constexpr uint16_t kConfirmModel = 417, kMessageCancelModel = 414;
constexpr float kMessageButtonSize = 0.06f;
constexpr int32_t kWrapWidth = 25;
// Lines the panel holds with its buttons still on the screen; a longer text is shortened (the
// whole of it is in the log, where the opener wrote it).
constexpr int32_t kMaxLines = 14;
// A run without blanks longer than this (a path, a web address) keeps its head and tail.
constexpr size_t kLongestWord = 2 * kWrapWidth;
constexpr const char* kCut = "...";

// The text wrapped at kWrapWidth; its line count in `lines`, and the wrap's own count (the panel's
// height, which leaves out line feeds written in a short text or its last line) in `wrapCount`.
std::string Wrapped(const std::string& message, int32_t* lines, int32_t* wrapCount = nullptr)
{
    sString wrapped;
    wrapped = message.c_str();
    const int32_t counted = wrapped.wordWrap(kWrapWidth);
    if (wrapCount)
        *wrapCount = counted;
    std::string out(wrapped.text ? wrapped.text : "", size_t(wrapped.length));
    *lines = 1 + int32_t(std::count(out.begin(), out.end(), '\n'));
    return out;
}

// Each run without blanks longer than kLongestWord cut in its middle.
std::string LongWordsCut(const std::string& message)
{
    std::string out;
    size_t i = 0;
    while (i < message.size()) {
        const size_t end = std::min(message.find_first_of(" \n", i), message.size());
        if (end == i) {
            out += message[i++];
            continue;
        }
        if (end - i > kLongestWord) {
            const size_t keep = kLongestWord - std::strlen(kCut), head = keep / 3;
            out += message.substr(i, head) + kCut + message.substr(end - (keep - head), keep - head);
        } else {
            out += message.substr(i, end - i);
        }
        i = end;
    }
    return out;
}

// The text as the box shows it: wrapped, and when it has more lines than the panel holds, its
// long words cut and then its end, so that the buttons stay on the screen.
// `lines` is the count the panel is laid out for.
std::string FittedText(const char* message, int32_t* lines)
{
    const std::string whole = message ? message : "";
    int32_t shown = 0;
    std::string text = Wrapped(whole, &shown, lines);
    if (shown <= kMaxLines)
        return text;
    LogPrintf("Message box: the text has more lines than the box holds; it shows shortened");
    *lines = kMaxLines;
    text = Wrapped(LongWordsCut(whole), &shown);
    if (shown <= kMaxLines)
        return text;
    size_t end = 0;
    for (int32_t i = 0; i < kMaxLines; ++i)
        end = text.find('\n', end) + 1;
    text.resize(end - 1);
    const size_t lastLine = text.rfind('\n') + 1;
    if (text.size() - lastLine + std::strlen(kCut) > size_t(kWrapWidth))
        text.resize(lastLine + size_t(kWrapWidth) - std::strlen(kCut));
    *lines = kMaxLines;
    return text + kCut;
}
} // namespace

void CMessageMenu::Build(int32_t now, const char* message, int32_t twoButtons)
{
    int32_t lines = 1;
    text = FittedText(message, &lines);
    // A key pressed before the box opened was meant for the screen that opened it.
    Input.menuKey = 0;
    const float h = float(lines) * 0.08f;
    startTime = lastTime = now;
    time = now;

    auto* panel = new CMenuGlow(this);
    panel->Setup(CMenuQuad::Corner{-0.6f, -0.6f}, CMenuQuad::Colour{0.1f, 0.1f, 0.1f, 0.5f},
                 CMenuQuad::Corner{0.6f, h - 0.2f}, CMenuQuad::Colour{0.3f, 0.3f, 0.4f, 0.6f});
    panelIndex = AddElement(panel);
    panel->Release();

    const float flat[3] = {0, 0, 0};
    const float y = 0.35f - h;
    if (twoButtons == 1) {
        firstButtonIndex =
            AddButton(GameResourceModel(kConfirmModel), MenuPoint{-0.2f, y}, flat, kMessageButtonSize, false);
        secondButtonIndex = AddButton(GameResourceModel(kMessageCancelModel), MenuPoint{0.2f, y}, flat,
                                      kMessageButtonSize, false);
    } else {
        firstButtonIndex =
            AddButton(GameResourceModel(kConfirmModel), MenuPoint{0.0f, y}, flat, kMessageButtonSize, false);
        secondButtonIndex = -2;
    }
    lastButtonIndex = ElementCount() - 1;
    PlayAll();

    const float sizes[4] = {0.05f, 0.1f, 0.04f, 0.08f};
    textIndex = AddText(text.c_str(), MenuPoint{0.0f, -0.5f}, 2, sizes);
    Element(textIndex)->SetState(0);
    AddTextFadeTracks(*this, 500);
    confirmed = cancelled = 0;
    introRunning = 1;
    hoveredIndex = -1;
    keys.Reset(firstButtonIndex, true);
}

std::vector<int32_t> CMessageMenu::Buttons() const
{
    if (secondButtonIndex < 0)
        return {firstButtonIndex};
    return {firstButtonIndex, secondButtonIndex};
}

void CMessageMenu::Answer(int32_t button)
{
    confirmed = button == firstButtonIndex ? 1 : 0;
    cancelled = button == secondButtonIndex ? 1 : 0;
}

void CMessageMenu::UpdateHover(const MenuPoint* point)
{
    hoveredIndex = hovered = -1;
    if (Tutorial.hovered || !point)
        return;
    hoveredIndex = hovered = ElementUnder(point);
    const std::vector<int32_t> buttons = Buttons();
    const bool onButton = std::find(buttons.begin(), buttons.end(), hoveredIndex) != buttons.end();
    keys.FollowPointer(*point, onButton ? hoveredIndex : -1);
    keys.shown = 1;
    RestButtonFigures(*this, 0, ElementCount() - 1, onButton ? hoveredIndex : keys.index, kMessageButtonSize,
                      false);
}

void CMessageMenu::HandleInput()
{
    CMenu::HandleInput();
    // Return and Space answer with the lit button; Esc with the second, or with the only one; Tab,
    // Shift+Tab and the arrows move the light.
    const int32_t key = Input.menuKey;
    const std::vector<int32_t> buttons = Buttons();
    if (key == MENU_KEY_RETURN || key == MENU_KEY_SPACE || key == MENU_KEY_ESCAPE) {
        Input.menuKey = 0;
        keys.KeepWithin(buttons);
        Answer(key == MENU_KEY_ESCAPE ? buttons.back() : keys.index);
        return;
    }
    if (key > 0 && key <= MENU_KEY_SPACE && keys.Move(buttons, key)) {
        Input.menuKey = 0;
        keys.shown = 1;
        return;
    }
    if (leftReleased && hoveredIndex >= 0)
        Answer(hoveredIndex);
}

int32_t CMessageMenu::Render(int32_t now)
{
    time = now;
    BeforeInput();
    HandleInput();
    if (introRunning && TrackEnded(Element(panelIndex))) {
        introRunning = 0;
        if (CMenuElement* t = Element(textIndex)) {
            t->SetState(1);
            t->PlayTrack("start");
        }
    }
    lastTime = now;
    CMenu::Render(now);
    keys.DrawFrame(*this, now);
    SetScreenRect(0, 0, DX.screenWidth, DX.screenHeight);
    if (cancelled) {
        ClearScreenRect();
        return 0;
    }
    if (confirmed) {
        ClearScreenRect();
        return 1;
    }
    return -1;
}
