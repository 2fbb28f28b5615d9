#pragma once
// How often each task type was started and updated in a run: a test instrument, off unless a run
// asks for it (VAREK_TASK_COUNTS), so that tests can tell which behaviour the run went through.
// Only the items of the objects' task lists count, and only when they run the type's own task: not
// the plain task that stands in where an object's kind may not run the type, nor the tasks the game
// starts of itself (the wait for a timed item, the recording hero's task).
#include "GAMES/Rulo2/behaviour/TaskTypeTable.h"

#include <cstdint>
#include <string>
#include <vector>

struct STaskCounts
{
    bool on = false;
    uint64_t started[kTaskTypeRows] = {};
    uint64_t updated[kTaskTypeRows] = {};
};
extern STaskCounts TaskCounts;

// A task of `taskType` was created and started on an object of `kind`: counted when it is the
// type's own task. Returns the type to count its updates under, -1 for a plain stand-in.
int32_t CountTaskStart(int32_t taskType, int32_t kind);
inline void CountTaskUpdate(int32_t countedType)
{
    if (countedType >= 0 && countedType < kTaskTypeRows)
        ++TaskCounts.updated[countedType];
}

// The counts file: a comment line, then one line per type started at least once,
// "STARTED UPDATED NAME" (the name runs to the end of the line, as the table writes it).
std::string TaskCountsText();

struct STaskCount
{
    std::string name;
    uint64_t started = 0, updated = 0;
};
// Reads such a text. False with the reason in `error` and its line number (from 1) in `line` at the
// first line that is neither blank, a comment nor a count line naming a type of the table.
bool ParseTaskCounts(const std::string& text, std::vector<STaskCount>& counts, int& line, std::string& error);

// The task types a level designer can place: every named row but "None", "EMPTY" and the hidden ones.
std::vector<int32_t> PlaceableTaskTypes();
