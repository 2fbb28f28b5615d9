#pragma once
// The permanent behaviour of doors and windows: opening on a character's use
// (after its reach for the handle), closing once the opener has walked away,
// refusing gang members at locked doors and, while planning, houses outside
// the plan; windows also let characters look and climb through.
#include <cstdint>

#include "GAMES/Rulo2/behaviour/CTask.h"
#include "LIBS/System/CVector.h"

class CWorldObject;

class CDoorTask : public CTask
{
public:
    void Start(CObjectLogic& logic, TaskParamList& parameters) override;
    bool Update(CObjectLogic& logic) override;
    bool Query() override { return true; }

private:
    void Record(CObjectLogic& logic);
    // The swing begun, or its end at once for a door without one; the end of each swing.
    void Open(CObjectLogic& logic);
    void Opened(CObjectLogic& logic);
    void Shut(CObjectLogic& logic);
    void Closed(CObjectLogic& logic);

    int32_t lastCheck = 0;
    bool waiting = false;
    int32_t feedbackId_ = 0;
    CWorldObject* house = nullptr;
    CWorldObject* floor = nullptr;
    int32_t floorNumber = 0;
    CWorldObject* opener = nullptr;
};

class CWindowTask : public CTask
{
public:
    ~CWindowTask() override;
    void Start(CObjectLogic& logic, TaskParamList& parameters) override;
    bool Update(CObjectLogic& logic) override;
    bool Query() override { return true; }

private:
    void Record(CObjectLogic& logic);
    bool OpenerInPlace() const;
    void StoreOpener(CWorldObject* character);
    // Whether the climb can land at the point: free in the local map of the
    // window's attack point on that side.
    bool LandingFree(const CVector& point, CWorldObject* groundNode) const;
    void FinishClimb(CObjectLogic& logic);
    void Look(CObjectLogic& logic, CWorldObject* requester, int32_t feedbackId);
    // Step 6; true when the window's opening ends at once: a climb through the open window, or a
    // window without a swing opened.
    bool Use(CObjectLogic& logic, CWorldObject* requester, int32_t feedbackId);
    void AnimationEnded(CObjectLogic& logic);
    // The end of each swing, or of its stand-in for a window without one.
    void Opened(CObjectLogic& logic);
    void Closed(CObjectLogic& logic);
    void Signal() const;

    int32_t lastCheck = 0;
    bool waiting = false;
    bool climbing = false;
    bool looking = false;
    int32_t feedbackId_ = 0;
    CWorldObject* house = nullptr;
    CWorldObject* floor = nullptr;
    int32_t floorNumber = 0;
    CWorldObject* opener = nullptr;
    CVector openerPosition{0, 0, 0};
    float openerAngle = 0.0f;
    CObjectLogic* window = nullptr;
};
