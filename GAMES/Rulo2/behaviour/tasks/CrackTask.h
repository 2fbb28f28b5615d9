#pragma once
// Working on a lock, safe or alarm system with a tool: the checks that refuse
// an attempt, the time the work takes from skill, tool and material, the work
// animations, sounds and noise, the progress that survives an interruption,
// and the unlocking when the time is up.
#include <cstdint>

#include "GAMES/Rulo2/behaviour/CTask.h"
#include "LIBS/System/CVector.h"

class CObjectNode;
class CWorldObject;

class CCrackTask : public CTask
{
public:
    ~CCrackTask() override;
    void Start(CObjectLogic& logic, TaskParamList& parameters) override;
    bool Update(CObjectLogic& logic) override;

private:
    enum EPhase : int32_t
    {
        NONE = -1,
        STARTING = 0,
        WORKING = 1,
        INTERRUPTED = 2,
        STOPPING = 3,
    };
    bool Accept(CObjectLogic& logic);
    void Begin(CObjectLogic& logic, bool replayed);
    void Record(CObjectLogic& logic);
    void CloseRamp();
    void StopSound();
    void Play(const char* const (&names)[3], bool busy);
    bool CrackerMoved();

    int32_t action = 0;
    int32_t phase = NONE;
    CObjectLogic* object = nullptr;
    int32_t start = 0, end = 0;
    float progressAtStart = 0.0f;
    bool done = false;
    CVector objectPosition{0, 0, 0};
    bool breaks = false;
    CWorldObject* cracker_ = nullptr;
    CObjectNode* tool_ = nullptr;
    CVector crackerPosition{0, 0, 0};
    int32_t volume = 0;
    bool safe = false, lock = false, alarm = false;
    int32_t inside = 0;
    int32_t sound_ = -1;
    bool listed = false; // the noise source and the cracking entry are ours to remove
};
