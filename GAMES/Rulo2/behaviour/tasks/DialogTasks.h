#pragma once
// Conversations: a character offers the questions of its conversation entries
// to the partner who addressed it, answers the one the player picks, and each
// answer can switch entries on or off, set a flag bit and send a follow-up
// request. Two small tasks switch one entry on or off.
#include <cstdint>
#include <string>
#include <vector>

#include "GAMES/Rulo2/behaviour/CActionEntry.h"
#include "GAMES/Rulo2/behaviour/CTask.h"
#include "LIBS/System/CVector.h"

class CWorldObject;
struct CDialogEntry;

class CDialogTask : public CTask
{
public:
    void Start(CObjectLogic& logic, TaskParamList& parameters) override;
    bool Update(CObjectLogic& logic) override;

private:
    bool Offer();
    bool Answer();
    bool Offered(const CDialogEntry& entry) const;
    // Offered with a question text: it has a line of its own among the questions shown.
    bool Shown(const CDialogEntry& entry) const;
    void SitOrStand();

    CWorldObject* partner = nullptr;
    CVector partnerPosition{0, 0, 0};
    CObjectLogic* object = nullptr;
    int32_t nextLine = -1;
    int32_t chosen_ = -1;
    CActionEntry followUp;
    // The number of the hero's order this conversation has seen at the queue's front.
    uint32_t heardOrder = uint32_t(-1);
};

// "Activate Dialog" (true) and "Deactivate Dialog" (false): one entry by its 0-based number.
template <bool Active>
class CActivateDialogTask : public CTask
{
public:
    void Start(CObjectLogic& logic, TaskParamList& parameters) override;
};

extern template class CActivateDialogTask<true>;
extern template class CActivateDialogTask<false>;

// The 1-based entry numbers of a blank-separated list that name one of `count`
// entries; anything else in the list is passed over.
std::vector<int32_t> EntryNumbers(const std::string& list, int32_t count);
