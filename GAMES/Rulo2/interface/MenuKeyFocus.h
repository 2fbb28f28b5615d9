#pragma once
// The keyboard's highlight on a menu screen: the control Return and Space press, which the arrows,
// Tab and Shift+Tab move through the screen's controls. It shows once a key moved it, or from the
// opening where the screen has a default control; the pointer moved over a control takes it there
// unseen, and moved at all hides it.
#include <cstdint>
#include <vector>

#include "GAMES/Rulo2/interface/CMenu.h"

struct MenuKeyFocus
{
    int32_t index = -1; // the element, -1 none yet
    uint8_t shown = 0;
    MenuPoint lastPointer{0, 0};

    // On `at` (shown or not), the pointer taken where it stands now.
    void Reset(int32_t at, bool show);
    // The pointer of this frame: moved, it hides the highlight and takes it to `hovered` (>= 0).
    void FollowPointer(const MenuPoint& point, int32_t hovered);
    // The element drawn lit for the keys, else -1.
    int32_t Lit() const { return shown ? index : -1; }
    // Puts the highlight on `fallback` (else the first control) when it is on none of `order`.
    void KeepWithin(const std::vector<int32_t>& order, int32_t fallback = -1);
    // Moves it by a menu key through `order`: Down, Tab and Right to the next (round), Up, Shift+Tab
    // and Left to the one before, Home and End to the ends. Returns false for any other key.
    bool Move(const std::vector<int32_t>& order, int32_t key);
    // A frame around the lit element, so that one with no lit look (a slider) shows it too.
    void DrawFrame(const CMenu& menu, int32_t now) const;
};
