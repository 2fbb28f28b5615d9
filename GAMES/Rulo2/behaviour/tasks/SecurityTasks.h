#pragma once
// Security devices on fixed objects: an alarm system that watches up to five
// objects and raises the global alarm after its delay, and the sound and video
// sensors that set their own alarm state for an alarm system to watch.
#include <cstdint>
#include <vector>

#include "GAMES/Rulo2/behaviour/CTask.h"

class CWorldObject;

class CAlarmanlageTask : public CTask
{
public:
    void Start(CObjectLogic& logic, TaskParamList& parameters) override;
    bool Update(CObjectLogic& logic) override;

private:
    bool Fires(const CObjectLogic& object) const;

    std::vector<CObjectLogic*> monitored;
    int32_t reference = 0;
    int32_t delay = 0;
    int32_t mode_ = -1; // 0 opened, 1 broken, 2 taken; -1 an invalid configuration
    uint8_t failsafe = 0;
    int32_t failsafeDelay = 0;
    bool countdown = false;
    int32_t countdownStart = 0;
};

class CSoundSensorTask : public CTask
{
public:
    ~CSoundSensorTask() override;
    void Start(CObjectLogic& logic, TaskParamList& parameters) override;
    bool Update(CObjectLogic& logic) override;

private:
    CWorldObject* object = nullptr;
    int32_t reference = 0;
    int32_t sensitivity = 0;
    CWorldObject* location = nullptr;
    uint8_t enabled = 0;
    CWorldObject* floor = nullptr; // for the noise level; null outside
};

class CVideoSensorTask : public CTask
{
public:
    ~CVideoSensorTask() override;
    void Start(CObjectLogic& logic, TaskParamList& parameters) override;
    bool Update(CObjectLogic& logic) override;

private:
    void Watch(CObjectLogic& logic);

    CWorldObject* object = nullptr;
    CObjectLogic* logic_ = nullptr;
    uint8_t commandDone = 0;
    int32_t reference = 0;
    float viewAngle = 0.0f;
    CWorldObject* location = nullptr;
    uint8_t enabled = 0;
};
