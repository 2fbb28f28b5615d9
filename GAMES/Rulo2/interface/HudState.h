#pragma once
// What the behaviour code asks of the HUD: the character it refers to, the refresh of the
// highlighted request and the record of a gang member. The HUD state itself (who is selected,
// which object the burglary level never hides, the flags that abort the HUD bar's stepping loops)
// is in InterfaceGlobals.h; the hero is CurrentCharacter (behaviour/BehaviourGlobals.h).
#include <cstdint>
#include <vector>

#include "LIBS/System/CVector.h"

class CWorldObject;

// The selected character, else the hero.
CWorldObject* HudReferenceCharacter();
// Feedback for a request: refreshes the highlight when the id is the highlighted one, which asks
// the recording to pause once the led character no longer walks.
void RefreshRecordHighlight(int32_t feedbackId);

// The player's gang in the burglary; members that escaped are no longer watched for.
struct SGangMember
{
    CWorldObject* object = nullptr;
    uint8_t escaped = 0;
    uint8_t caught = 0;
};
