/*
 * Changes each gang member's values after a burglary, and can keep and restore those values across
 * a reload. A snapshot of the values is taken first. The known people's crime records may then
 * fade at random. Each plan member's lock, safe and alarm skills grow by that member's action
 * counters, and the growth is added to the crime record. Any person whose values differ from the
 * snapshot is logged.
 */
#include "GAMES/Rulo2/app/GangValues.h"

#include <algorithm>

#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/behaviour/CKindState.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "LIBS/System/LogPrintf.h"
#include "platform/crt/Crt.h"

namespace {

// The values of a kind-4 character that the drift changes: its run-time
// conditions, else its own.
CCharacterAState* PersonValues(CWorldObject* person)
{
    if (!person || !person->objectLogic)
        return nullptr;
    CObjectLogic& logic = *person->objectLogic;
    // The run-time conditions take precedence over the person's own; a state that is not a
    // CCharacterAState yields null, and the person is then skipped.
    CKindState* state = logic.conditions ? logic.conditions.get() : logic.ownConditions.get();
    return dynamic_cast<CCharacterAState*>(state);
}

float Draw()
{
    // A uniform value from 0 to 1, both ends included.
    return float(crt::rand()) / float(crt::RandMax);
}

// Raises the skill once per count by (1 - v) x rate, capped at 1.0; returns the increase.
float Grow(float& skill, int32_t count, float rate)
{
    const float before = skill;
    // Each step closes part of the gap to 1: skill 0.5, count 2, rate 0.1 gives 0.55, then 0.595,
    // and the function returns 0.095. A count of 0 or less leaves the skill unchanged.
    for (int32_t i = 0; i < count; ++i)
        skill = std::min(1.0f, skill + (1.0f - skill) * rate);
    return skill - before;
}

// The people the drift reaches: the known people, then the plan's members, each once.
std::vector<CWorldObject*> DriftedPeople()
{
    // Plan members already among the known people are not added a second time.
    std::vector<CWorldObject*> people(KnownPeople.begin(), KnownPeople.end());
    for (const SPlanMember& member : PlanMemberArray)
        if (std::find(people.begin(), people.end(), member.member) == people.end())
            people.push_back(member.member);
    return people;
}

} // namespace

std::vector<SGangValues> KeepGangValues()
{
    std::vector<SGangValues> kept;
    for (CWorldObject* person : DriftedPeople())
        if (const CCharacterAState* values = PersonValues(person))
            kept.push_back(
                {person, values->crimeRecords, values->pickLocks, values->pickSafes, values->alarmSystems});
    return kept;
}

void RestoreGangValues(const std::vector<SGangValues>& kept)
{
    for (const SGangValues& k : kept)
        if (CCharacterAState* values = PersonValues(k.person)) {
            values->crimeRecords = k.crimeRecords;
            values->pickLocks = k.pickLocks;
            values->pickSafes = k.pickSafes;
            values->alarmSystems = k.alarmSystems;
        }
}

void DriftGangValues()
{
    // Taken before any change, so that the final loop logs only the people who actually changed.
    const std::vector<SGangValues> before = KeepGangValues();
    for (CWorldObject* person : KnownPeople) {
        CCharacterAState* values = PersonValues(person);
        if (!values || values->crimeRecords < 0.5f)
            continue;
        // The first draw decides, with about even odds, whether the record fades. The second draw
        // sets the factor between 0.95 and 0.90.
        if (Draw() > 0.5f)
            values->crimeRecords *= 1.0f - (Draw() + 1.0f) * 0.05f;
    }
    for (SPlanMember& member : PlanMemberArray) {
        CCharacterAState* values = PersonValues(member.member);
        if (!values)
            continue;
        float s = Grow(values->pickLocks, member.pickedLocks, 0.02f);
        s += Grow(values->pickSafes, member.crackedSafes, 0.07f);
        s += Grow(values->alarmSystems, member.alarmsSwitchedOff, 0.05f);
        // Growth in any skill first raises the record by 10 percent and then adds s / 2.5.
        // Example: record 0.5 and s 0.1 give 0.55, then min(1, 0.55 + 0.04) = 0.59.
        if (s > 0.0f)
            values->crimeRecords *= 1.1f;
        values->crimeRecords = std::min(1.0f, values->crimeRecords + s / 2.5f);
    }
    // Only people who had values at the snapshot are compared; the name falls back to the
    // reference name and then to "?".
    for (const SGangValues& b : before) {
        const CCharacterAState* v = PersonValues(b.person);
        if (v && (v->crimeRecords != b.crimeRecords || v->pickLocks != b.pickLocks ||
                  v->pickSafes != b.pickSafes || v->alarmSystems != b.alarmSystems))
            LogPrintf("Gang values of %s after the burglary: CrimeRecords: %g PickLocks: %g PickSafes: %g "
                      "AlarmSystems: %g",
                      b.person->GetName() ? b.person->GetName()
                                          : (b.person->GetRefName() ? b.person->GetRefName() : "?"),
                      double(v->crimeRecords), double(v->pickLocks), double(v->pickSafes),
                      double(v->alarmSystems));
    }
}
