#pragma once
// Staging scenes from task lists: the game camera and the fog eased to new
// values, a jukebox whose CD track the player can switch on, looping and
// one-shot sounds, passers-by that walk the streets with idle pauses, and a
// character that walks to a place with a pause for an action on the way.
#include <cstdint>
#include <string>

#include "GAMES/Rulo2/behaviour/CTask.h"
#include "LIBS/System/CVector.h"

class CWorldObject;

// The weight of an easing mode at the elapsed fraction t (0 to 1): 0 slow
// start, 1 slow end, 2 linear, 3 slow start and end, 4 at once; a negative
// value for modes above 4, which leave the values unchanged.
float EaseWeight(int32_t mode, float t);
// The elapsed fraction of a timed change: 1 once the duration is over or not positive.
float ElapsedFraction(int32_t start, int32_t duration, int32_t now);

class CCameraTask : public CTask
{
public:
    explicit CCameraTask(bool direct = false) : direct_(direct) {}
    void Start(CObjectLogic& logic, TaskParamList& parameters) override;
    bool Update(CObjectLogic& logic) override;

private:
    bool direct_;
    CVector startEye{0, 0, 0}, startTarget{0, 0, 0};
    CVector endEye{0, 0, 0}, endTarget{0, 0, 0};
    int32_t duration = 0;
    int32_t mode = 0;
    int32_t start = 0;
};

class CDirectCameraTask : public CCameraTask
{
public:
    CDirectCameraTask() : CCameraTask(true) {}
};

class CFogTask : public CTask
{
public:
    void Start(CObjectLogic& logic, TaskParamList& parameters) override;
    bool Update(CObjectLogic& logic) override;

private:
    float from[5] = {}; // fog start, fog end, red, green, blue
    float to[5] = {};
    int32_t duration = 0;
    int32_t mode = 0;
    int32_t start = 0;
};

class CMusicTask : public CTask
{
public:
    ~CMusicTask() override;
    void Start(CObjectLogic& logic, TaskParamList& parameters) override;
    bool Update(CObjectLogic& logic) override;

private:
    int32_t track = 0;
    float radius = 0.0f;
    int32_t fadeStart = 0; // interface clock; 0 while no fade runs
    CWorldObject* object = nullptr;
};

class CEnvironmentSoundTask : public CTask
{
public:
    ~CEnvironmentSoundTask() override;
    void Start(CObjectLogic& logic, TaskParamList& parameters) override;
    bool Update(CObjectLogic& logic) override;

private:
    float radius = 0.0f;
    std::string sound;
    CWorldObject* object = nullptr;
    CVector position{0, 0, 0};
    int32_t handle = -1;
};

class CPlaySoundTask : public CTask
{
public:
    void Start(CObjectLogic& logic, TaskParamList& parameters) override;
    bool Update(CObjectLogic&) override { return false; }

private:
    std::string sound;
};

class CCharacterCWalkTask : public CTask
{
public:
    void Start(CObjectLogic& logic, TaskParamList& parameters) override;
    bool Update(CObjectLogic& logic) override;

private:
    void BeginIdle(CObjectLogic& logic);

    bool idling = false;
    int32_t idleStart = 0;
    int32_t idleDuration = 0;
};

class CActionWalkTask : public CTask
{
public:
    void Start(CObjectLogic& logic, TaskParamList& parameters) override;
    bool Update(CObjectLogic& logic) override;

private:
    CVector target{0, 0, 0};
    std::string actions[3];
    int32_t from = 0, to = 0;
    int32_t pause = 0;
    bool walking = false;
    bool pausing = false; // a pause falls due at `pause`
};
