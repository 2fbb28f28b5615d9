#pragma once
// Birds: one pecks about inside a circle and flutters up when a gang member
// comes close; the other flies in arcs between landing spots and sits a while
// on each. Both move their world object directly and never end.
#include <cstdint>

#include "GAMES/Rulo2/behaviour/CTask.h"
#include "LIBS/System/CVector.h"

class CWorldObject;

// Turns the heading towards the target by at most `step` (the difference
// wrapped to [-pi, pi]); true when it reached the target. The heading is then
// kept within (-2 pi, 2 pi).
bool TurnHeading(float& heading, float target, float step);
// The duration in ms of the named animation of the object's definition; 0 without it.
int32_t BirdAnimationMs(const CWorldObject* bird, const char* name);

class CBirdEatingTask : public CTask
{
public:
    void Start(CObjectLogic& logic, TaskParamList& parameters) override;
    bool Update(CObjectLogic& logic) override;

    int32_t state = 0;

private:
    void ChooseHop();
    bool Scared() const;

    CVector centre{0, 0, 0};
    CVector position{0, 0, 0};
    CVector hopStart{0, 0, 0};
    CVector hopTarget{0, 0, 0};
    float radius = 0.0f;
    CWorldObject* object = nullptr;
    float heading = 0.0f, targetHeading = 0.0f;
    int32_t lastUpdate = 0;
    int32_t hopStartTime = 0;
    int32_t restEnd = 0;
    uint8_t scared = 0;
    int32_t lift = 0, land = 0, liftAndLand = 0;
};

class CBirdFlyingTask : public CTask
{
public:
    void Start(CObjectLogic& logic, TaskParamList& parameters) override;
    bool Update(CObjectLogic& logic) override;

    int32_t state = 0;
    const CVector& Position() const { return position; }

private:
    void ChooseTarget();

    CVector spots[10];
    int32_t spotCount = 0;
    CVector position{0, 0, 0};
    CVector hopStart{0, 0, 0};
    CVector hopTarget{0, 0, 0};
    CWorldObject* object = nullptr;
    float heading = 0.0f, targetHeading = 0.0f;
    int32_t lastUpdate = 0;
    int32_t hopStartTime = 0;
    int32_t restEnd = 0;
    int32_t lift = 0, land = 0, liftAndLand = 0;
    float arc = 0.0f, arcFactor = 0.0f, baseHeight = 0.0f, climbRate = 0.0f;
};
