/*
 * Draws a progress bar over each active character while the game view is current. Each character
 * gets an entry whose progress comes from the logic of the object it is cracking, or -1 when it
 * cracks nothing. That list goes, with the bar's two pictures, to the overlay drawer.
 */
#include "GAMES/Rulo2/app/CharacterBars.h"

#include "GAMES/Rulo2/Texture.h"
#include "GAMES/Rulo2/app/CameraViews.h"
#include "GAMES/Rulo2/app/GameClock.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/behaviour/RecordControl.h"
#include "GAMES/Rulo2/behaviour/WatchLists.h"
#include "GAMES/Rulo2/render/GameResources.h"

namespace {

// The bar's pictures among the interface's images: the empty bar and its filling.
constexpr uint16_t kBarBackground = 539, kBarFill = 582;
// The bar stands at the model's top, where the name label is; the drawing lifts it clear of that.
constexpr float kBarHeightOffset = 0.0f;

// Null when the texture is not loaded, and that null is handed on to the overlay drawer.
IDirectDrawSurface7* Picture(uint16_t id)
{
    CTexture* texture = GameResourceTexture(id);
    return texture ? texture->surface : nullptr;
}

} // namespace

std::vector<SCharacterProgress> CharacterProgressList()
{
    std::vector<SCharacterProgress> list;
    list.reserve(ActiveCharacters.size());
    for (CWorldObject* character : ActiveCharacters) {
        SCharacterProgress entry{character, -1.0f};
        // Each matching entry overwrites the progress, so a character listed more than once takes
        // the last entry's value. An entry without logic leaves -1.
        for (const SCrackedObject& cracked : CrackingList)
            if (cracked.cracker == character && cracked.logic)
                entry.progress = cracked.logic->GetProgress();
        list.push_back(entry);
    }
    return list;
}

bool CharacterBarsShown(bool hudIsCurrent)
{
    // Either switch in CharacterBarsOff hides the bars.
    if (!hudIsCurrent || CharacterBarsOff[0] || CharacterBarsOff[1])
        return false;
    // Outside planning the bars always show. In planning they show only while recording with the
    // clock running, so a recording at speed 0 hides them.
    return GamePhase != PHASE_PLANNING || (RecordState == RECORD_RECORD && GameClock.gameSpeed != 0);
}

void DrawCharacterBars()
{
    if (!CharacterBarsShown(CurrentViewIndex() == VIEW_GAME))
        return;
    DrawObjectOverlays(CharacterProgressList(), Picture(kBarBackground), Picture(kBarFill), kBarHeightOffset);
}
