#include "GAMES/Rulo2/interface/HudState.h"

#include "GAMES/Rulo2/app/GameClock.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/behaviour/RecordControl.h"
#include "GAMES/Rulo2/interface/InterfaceGlobals.h"

CWorldObject* HudSelectedCharacter = nullptr;
std::vector<CWorldObject*> HudGangCharacters;
CWorldObject* HudExemptObject = nullptr;
int32_t HudFeedbackId = -1;
int32_t HudFeedbackTime = 0;
uint8_t HudRecordByte = 0;
uint8_t HudAbortFlag = 0;
uint8_t HudAbortBlockFlag = 0;
int32_t HudViewMode = 0;
CWorldObject* HudFocusObject = nullptr;

CWorldObject* HudReferenceCharacter()
{
    return HudSelectedCharacter ? HudSelectedCharacter : CurrentCharacter;
}

void RefreshRecordHighlight(int32_t feedbackId)
{
    if (feedbackId != -1 && feedbackId == HudFeedbackId) {
        HudFeedbackTime = GameClock.gameClock;
        // The led character has done what it was last told: once it stands, the recording waits
        // for the next order instead of filling the plan with idle time.
        SetRecordHighlight(HudReferenceCharacter());
    }
}

int32_t VehicleMode = 0;
CWorldObject* StoredCharacter = nullptr;
const CVector* HidingPoint = nullptr;
CWorldObject* HidingLocker = nullptr;
uint8_t LookInfoSwitch = 0;
CWorldObject* CurrentInteractionObject = nullptr;
std::vector<SGangMember> GangMemberList;
