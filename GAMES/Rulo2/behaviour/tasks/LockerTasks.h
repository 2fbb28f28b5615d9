#pragma once
// Lockers and unlocking: a fixed object that characters open and close on the
// player's command, whose contents show while it is open and in which the
// hero can hide; and a door that unlocks itself after a moment.
#include <cstdint>

#include "GAMES/Rulo2/behaviour/CActionEntry.h"
#include "GAMES/Rulo2/behaviour/CTask.h"
#include "LIBS/System/CVector.h"

class CWorldObject;

class CAufsperrenTask : public CTask
{
public:
    void Start(CObjectLogic& logic, TaskParamList& parameters) override;
    bool Update(CObjectLogic& logic) override;

private:
    int32_t start = 0;
    int32_t delay = 0;
    CWorldObject* user = nullptr;
};

class CKasterlTask : public CTask
{
public:
    ~CKasterlTask() override;
    void Start(CObjectLogic& logic, TaskParamList& parameters) override;
    bool Update(CObjectLogic& logic) override;

    // The point the hero hides at, in world coordinates.
    const CVector& HidingPointOf() const { return hidingPoint; }

private:
    void Snapshot();
    // Hides every child, or shows those not marked taken.
    void ShowContents(bool show);
    void PlayPick();
    void Hide();
    void EndHiding();
    bool OwnsHiding() const;
    bool Command(CObjectLogic& logic, CActionEntry& command);
    void Opened(CObjectLogic& logic);
    void Closed(CObjectLogic& logic);
    void Phases(CObjectLogic& logic);

    CObjectLogic* logic_ = nullptr;
    int32_t pickAction = 0;
    int32_t itemTiming = 0;
    CWorldObject* user_ = nullptr;
    CVector stored{0, 0, 0};
    int32_t feedbackId = 0;
    uint8_t hiddenInside = 0;
    int32_t phase = 0; // 0 idle, 1 opening, 3 closing, 4 open and in use
    int32_t lastUpdate = 0;
    CVector hidingPoint{0, 0, 0};
    int32_t vehicleModeBefore = 0;
    CWorldObject* speaker = nullptr;
    CActionEntry useCode;
    CActionEntry lookCode;
};
