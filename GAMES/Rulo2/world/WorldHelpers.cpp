/*
 * Keeps a local shown/hidden flag so that a request for the state already in effect skips the
 * platform call.
 */
#include "GAMES/Rulo2/world/WorldHelpers.h"

#include "platform/win/Window.h"

void ReleaseTextList(sList<sString>& list)
{
    list.release();
}

static bool s_cursorShown = true;

int ShowMouseCursor(bool show)
{
    if (show == s_cursorShown)
        return s_cursorShown ? 1 : 0;
    s_cursorShown = show;
    return platform::ShowCursor(show);
}

bool IsMouseCursorShown()
{
    return s_cursorShown;
}
