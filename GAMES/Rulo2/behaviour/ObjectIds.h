#pragma once
// Looking up placed objects by their object id.
#include <cstdint>

class CWorldObject;

// The id the lookup keeps for the special object.
constexpr uint32_t kSpecialObjectId = 12345678;

// The placed world object with logic at that id (its recorder id: the object table's index),
// the special object for kSpecialObjectId, or null.
CWorldObject* FindObjectById(uint32_t id);
// The id a saved game keys an object's record by: its index in the object table; 0 when the
// object has no logic or no place there.
uint32_t SavedGameIdOf(const CWorldObject* node);
