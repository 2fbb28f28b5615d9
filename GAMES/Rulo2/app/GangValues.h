#pragma once
#include <vector>

// The drift of the gang's per-person values after a burglary: crime records
// of known people fade, and the members' skills grow by what they did.

// Known people with a crime record of 0.5 or more lose 5-10 percent of it on
// about half of the calls; every plan member's three skills grow by its
// action counters and its crime record by the growth. Each person whose values changed is
// named in the log with them.
void DriftGangValues();

class CWorldObject;

// The values the drift changes, of one person.
struct SGangValues
{
    CWorldObject* person = nullptr;
    float crimeRecords = 0, pickLocks = 0, pickSafes = 0, alarmSystems = 0;
};

// The drifted values of the known people and the plan's members, kept across a reload of the
// game before the burglary, which would put the values of before back.
std::vector<SGangValues> KeepGangValues();
void RestoreGangValues(const std::vector<SGangValues>& kept);
