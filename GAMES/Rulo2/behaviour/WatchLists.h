#pragma once
// The lists the watching tasks keep: the id entries of the view cones that the
// frame draws, the sound sensors of the burglary's houses, and the globals the
// burglary target sets up for the tasks (its houses, the start point and the
// leash around it).
#include <cstdint>
#include <vector>

#include "LIBS/System/CVector.h"

class CObjectLogic;
class CWorldObject;

// One watcher: the cone length (guards 2.0, video sensors 0.5), its object
// logic and, for a fixed object, the house it stands in (else null).
struct SIdEntry
{
    float key = 0.0f;
    CObjectLogic* object = nullptr;
    CWorldObject* value = nullptr;
};
using CIdEntryList = std::vector<SIdEntry>;

// Adds {key, object, house} at the end unless the object has an entry.
void AddIdEntry(CIdEntryList& list, CObjectLogic* object, float key);
// Removes the object's entry; returns the index it had, or the old count when none.
int32_t RemoveIdEntry(CIdEntryList& list, CObjectLogic* object);

constexpr float kDefaultLeashRadius = 1000.0f;
bool IsBurglaryHouse(const CWorldObject* house);
// The gang of the plan, escaped and caught cleared: one record per plan member.
void RebuildGangMemberList();

// The light barriers that a walking character can cross: one record per
// running light barrier task.
struct SLightBarrier
{
    CWorldObject* node = nullptr;
    int32_t words[2] = {0, 1};
};
// The objects that characters are cracking right now.
struct SCrackedObject
{
    CWorldObject* node = nullptr;
    CObjectLogic* logic = nullptr;
    CWorldObject* cracker = nullptr; // the character at work, whose progress bar shows it
};

// The known people, each at most once (saved with the game).
bool AddKnownPerson(CWorldObject* person);
