#pragma once
// The saved-game records of placed objects: one "OBJ " chunk of version 1 per
// placed object with logic in the object table, keyed by its recorder id.
#include <vector>

#include "GAMES/Rulo2/world/ChunkFile.h"

class CWorldObject;

constexpr uint32_t kObjectStateVersion = 1;

// The records of the chain starting at `first` and its subtrees, in pre-order;
// false at the first failed write.
bool WriteObjectStates(CWorldObject* first, CChunkWriter& writer);
// What the records' ids are: recorder ids, or the pre-order ids that games saved
// before named objects by.
enum EObjectKeys
{
    OBJECT_KEYS_RECORDER,
    OBJECT_KEYS_FORMER,
};
// The keys of a file's records (their bodies): former ids only when recorder ids
// do not name an object of each record's type and former ids do.
EObjectKeys ObjectKeysOf(const std::vector<CChunkReader>& records);
// Applies one record body to the object it names; false when the id names no
// object, the object's type changed or the body is damaged (nothing applied).
// `worldChanged`, when given, says whether a refusal was the world's: no object of the record's
// id, or one of another kind (the world was edited after the save), rather than a damaged record.
bool RestoreObjectState(CChunkReader& body, EObjectKeys keys = OBJECT_KEYS_RECORDER,
                        bool* worldChanged = nullptr);
// The farthest a place or angle may lie from 0 in a saved game, and so in a saved world.
inline constexpr float kFarthestPlace = 1e6f;
// Whether a record's place can be where an object stands: finite numbers within a million
// units (an angle within a million radians). Any other is damage: the object, and the view
// that follows it, would be nowhere.
bool IsObjectPlaceSound(float x, float y, float z, float angle);
// Whether a record of the type number `type` ends with the object's conditions: every kind of
// object has conditions, and its record keeps them.
bool IsTypeWithConditions(uint32_t type);
