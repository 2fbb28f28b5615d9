/*
 * Keeps run-wide start and update counters per task type, turns them into the counts text and
 * reads such a text back. Each name read back is checked against the task type table.
 * CountTaskStart asks TaskTypeApplies first, so only a type's own task is counted, and the number
 * it returns is the index that later updates are counted under. ParseTaskCounts and
 * PlaceableTaskTypes both pass over rows that lack a name or a factory.
 */
#include "GAMES/Rulo2/behaviour/TaskCounts.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

STaskCounts TaskCounts;

namespace {

// Rows without a task of their own: nothing a world places runs them.
bool HasOwnTask(const STaskTypeRow& row)
{
    return row.name && row.factory;
}

bool ReadCount(const char*& p, uint64_t& value)
{
    // Requiring a digit first stops strtoull from taking a sign or leading blanks, where "-1"
    // would wrap to a huge count.
    if (*p < '0' || *p > '9')
        return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(p, &end, 10);
    // A space or tab must follow the number. "3 10 Walk" reads 3 and then 10, but "12x" fails, and
    // so does a line that ends right after its second number.
    if (errno == ERANGE || (*end != ' ' && *end != '\t'))
        return false;
    value = v;
    p = end;
    while (*p == ' ' || *p == '\t')
        ++p;
    return true;
}

} // namespace

int32_t CountTaskStart(int32_t taskType, int32_t kind)
{
    if (!TaskTypeApplies(taskType, kind))
        return -1;
    // taskType is in range here, since TaskTypeApplies goes through the bounds check of
    // TaskTypeRow.
    ++TaskCounts.started[taskType];
    return taskType;
}

std::string TaskCountsText()
{
    std::string text = "# task types started in the run: started updated name\n";
    for (int32_t i = 0; i < kTaskTypeRows; ++i) {
        // Rows where both counts are zero are left out. A row with a nonzero update count is still
        // written even when it was never started.
        if (!TaskCounts.started[i] && !TaskCounts.updated[i])
            continue;
        char line[64];
        std::snprintf(line, sizeof line, "%" PRIu64 " %" PRIu64 " ", TaskCounts.started[i],
                      TaskCounts.updated[i]);
        text += line;
        text += TaskTypeTable[i].name ? TaskTypeTable[i].name : "?";
        text += '\n';
    }
    return text;
}

bool ParseTaskCounts(const std::string& text, std::vector<STaskCount>& counts, int& errorLine,
                     std::string& error)
{
    size_t start = 0;
    for (int lineNo = 1; start < text.size(); ++lineNo) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // Trailing blanks and a '\r' are stripped, so CRLF text reads the same and the name that
        // runs to the end of the line has no trailing whitespace when it is compared.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        if (line.find('\0') != std::string::npos) {
            errorLine = lineNo;
            error = "not a text line";
            return false;
        }
        STaskCount count;
        const char* p = line.c_str() + first;
        // The check !*p turns down a line whose two numbers have no name after them.
        if (!ReadCount(p, count.started) || !ReadCount(p, count.updated) || !*p) {
            errorLine = lineNo;
            error =
                "'" + line + "' is no count line (STARTED UPDATED NAME, two numbers and a task type's name)";
            return false;
        }
        count.name = p;
        const int32_t type = TaskTypeByName(p);
        // The match is exact and case-sensitive. "None" and "EMPTY" are found by name but refused
        // because they have no factory.
        if (type < 0 || !HasOwnTask(TaskTypeTable[type])) {
            errorLine = lineNo;
            error = "'" + count.name + "' is no task type of the table";
            return false;
        }
        // Lines are appended to whatever counts already holds. Entries parsed before a failing
        // line stay in it.
        counts.push_back(count);
    }
    return true;
}

std::vector<int32_t> PlaceableTaskTypes()
{
    std::vector<int32_t> types;
    // The scan stops at the first unnamed row, which is the table's final row.
    for (int32_t i = 0; i < kTaskTypeRows && TaskTypeTable[i].name; ++i)
        if (HasOwnTask(TaskTypeTable[i]) && !(TaskTypeTable[i].kindMask & kHiddenTaskType))
            types.push_back(i);
    return types;
}
