#pragma once
// Plan files ("BURG" files in the current plans folder): the caption, the plan's head with
// the gang members and their planned task lists. Each is built in memory and written in one
// atomic step, as the saved games are (SaveGame.h).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CChunkReader;
class CChunkWriter;

// What a plan's load could not take over, as bits.
enum : int32_t
{
    PLAN_FILE_ERROR = 1,
    PLAN_UNKNOWN_ERROR = 2,
    PLAN_UNKNOWN_PERSON = 4,
    PLAN_UNKNOWN_TOOL = 8,
    PLAN_UNKNOWN_CAR = 16,
    PLAN_PERSON_UNDERCOVER = 32,
    // The objects or definitions its numbers name are others in this world than when it was made.
    PLAN_WORLD_CHANGED = 64,
    // The file could not be read at all (a folder in its place, a file of another owner): it may
    // well be whole.
    PLAN_FILE_UNREADABLE = 128,
};
bool SavePlan(const std::string& path, const std::string& caption);
struct SPlanHeadChunk;
// Empty when every object and definition the plan's head names is, in the current world, the one
// it was made on; else what changed, for the log. A head without the names is not checked.
std::string PlanWorldChange(const SPlanHeadChunk& head);
// False when a chunk could not be written (`why` then gets the chunk too long to be read back,
// when that was the cause).
bool BuildPlanFile(const std::string& caption, std::vector<uint8_t>& bytes, std::string* why = nullptr);
// `unreadable` gets why a file that cannot be read was not (PLAN_FILE_UNREADABLE).
int32_t LoadPlan(const std::string& path, std::string* unreadable = nullptr);
int32_t LoadPlanFromMemory(const uint8_t* data, size_t size);
bool HasPlans();
bool WritePlanHead(CChunkWriter& writer);
// 0, or why the plan is refused: a head that cannot be read is a damaged file.
int32_t ReadPlanHead(CChunkReader& body);
// The text of "ERROR_LOADING_PLAN", "\n\n" and, for exactly one reason bit, the reason's text
// (for a file that cannot be read, with `unreadable`, why).
std::string PlanLoadMessage(int32_t reasons, const std::string& unreadable = std::string());
