#pragma once
// Saved games (".gam") and plans (".pln") for the tool: the files as they stand
// (GAMES/Rulo2/world/SaveChunks.h), their behaviour chunks read by the game's own
// readers.
#include <memory>
#include <string>

#include "GAMES/Rulo2/world/SaveChunks.h"

class CKindData;
class CKindState;
class CTaskList;

// The behaviour chunks inside a save, read by the game's own readers: kind data
// (its kind is stored in it), conditions of a kind, a task list. Null or false
// (with the reason in `error`) for a body they refuse.
std::unique_ptr<CKindData> DecodeKindData(const SRawChunk& opts, std::string& error);
std::unique_ptr<CKindState> DecodeConditions(const SRawChunk& cond, int32_t kind, std::string& error);
bool DecodeTaskList(const SRawChunk& tali, CTaskList& list, std::string& error);

// ParseSaveFile, and every behaviour chunk read by its reader so that a damaged one
// is found where it lies ("chunk 'HEAD' at offset 24: \"OPTS\" at offset 80: ...").
bool ParseCheckedSaveFile(const uint8_t* data, size_t size, uint32_t magic, SSaveFile& file,
                          std::string& error);
