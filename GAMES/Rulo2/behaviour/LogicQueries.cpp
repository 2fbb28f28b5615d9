/*
 * Answers the renderer's questions about an object's logic; an object without logic gives -1 or
 * false. Preview collection walks a source's tree of task lists and gathers the objects named by
 * the object parameters of preview tasks. Watcher cone corners build a triangle from the watcher
 * node's position and heading, sized by the entry's key. Fixed watchers are dropped by their state
 * and house.
 */
#include "GAMES/Rulo2/behaviour/LogicQueries.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

#include "GAMES/Rulo2/behaviour/CKindData.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/CTaskList.h"
#include "GAMES/Rulo2/behaviour/CTaskParam.h"
#include "GAMES/Rulo2/behaviour/WatchLists.h"
#include "GAMES/Rulo2/world/CWorldObject.h"

int32_t LogicKind(const CWorldObject* object)
{
    return object->objectLogic ? object->objectLogic->Kind() : -1;
}

bool LogicIsCharacter(const CWorldObject* object)
{
    const CObjectLogic* logic = object->objectLogic;
    return logic && logic->IsCharacter();
}

bool LogicIsOpen(const CWorldObject* object)
{
    return object->objectLogic && object->objectLogic->IsOpen();
}

bool ProcessedWhenVisible(const CWorldObject* object)
{
    const CKindData* data = object->objectLogic ? object->objectLogic->EffectiveKindData() : nullptr;
    return data && data->processWhenVisible;
}

bool ClickableInWorld(const CWorldObject* object)
{
    const CKindData* data = object->objectLogic ? object->objectLogic->EffectiveKindData() : nullptr;
    return data && data->clickable;
}

bool LogicAnimationFrame(const CWorldObject* object, float& frame)
{
    if (!object->objectLogic || !object->objectLogic->animation)
        return false;
    frame = object->objectLogic->animationFrame;
    return true;
}

namespace {

bool IsPreviewTask(int32_t type)
{
    // Preview tasks are type 14 and types 64 to 68, with both ends included.
    return type == 14 || (type >= 64 && type <= 68);
}

} // namespace

void CollectPreviewObjects(const CWorldObject* source, std::vector<CWorldObject*>& out)
{
    if (!source || !source->objectLogic || source->objectLogic->IsCharacter())
        return;
    const CTaskList* root = source->objectLogic->MainTaskList();
    if (!root)
        return;
    // Depth first with the first child list visited first.
    std::vector<const CTaskList*> stack{root};
    // Child lists are pushed in reverse, so the first dependency's list is popped next. Tasks and
    // parameters are read last to first, so a later task's objects land in out before an earlier
    // one's.
    while (!stack.empty()) {
        const CTaskList* list = stack.back();
        stack.pop_back();
        for (auto d = list->dependencies.rbegin(); d != list->dependencies.rend(); ++d)
            if ((*d)->childList)
                stack.push_back((*d)->childList.get());
        for (auto t = list->tasks.rbegin(); t != list->tasks.rend(); ++t) {
            if (!IsPreviewTask((*t)->taskType))
                continue;
            for (auto p = (*t)->parameters.rbegin(); p != (*t)->parameters.rend(); ++p) {
                if ((*p)->typeId != PARAM_OBJECT)
                    continue;
                CWorldObject* o = static_cast<const CObjectRefParam&>(**p).object;
                // Objects with flag bit 2 set are left out. An object already in out, including
                // one the caller put there, is not added again.
                if (o && !(o->flags & 2) && std::find(out.begin(), out.end(), o) == out.end())
                    out.push_back(o);
            }
        }
    }
}

namespace {

// The type name of an object: its definition's template kind data, else its own.
bool HasGrannyType(const CObjectLogic& logic)
{
    const CObjectLogic* named = logic.Template() ? logic.Template() : &logic;
    const CKindData* data = named->EffectiveKindData();
    // Only the first six characters are compared, ignoring case, so a longer name such as
    // GrannyTall also matches.
    return data && strncasecmp(data->name.c_str(), "granny", 6) == 0;
}

} // namespace

bool WatcherConeCorners(const SIdEntry& entry, CVector corners[3])
{
    const CObjectLogic* logic = entry.object;
    if (!logic || !logic->worldNode)
        return false;
    const CWorldObject& node = *logic->worldNode;
    const bool fixed = logic->Kind() == KIND_FIXED;
    // A fixed watcher whose entry value is nonzero is drawn only while that value is a burglary
    // house.
    if (fixed && (!logic->IsActive() || logic->IsBroken() || (entry.value && !IsBurglaryHouse(entry.value))))
        return false;
    // A non-fixed object's heading is turned back a quarter turn before the cone is built.
    const float h = fixed ? node.angle : node.angle - kHalfPi;
    float r = 0.02f, lift = 0.21f, drop = 0.1f;
    if (fixed) {
        lift = 0.0f;
        drop = 0.3f;
    } else if (HasGrannyType(*logic)) {
        r = 0.06f;
        lift = 0.135f;
    }
    const float L = entry.key;
    const CVector& p = node.position;
    // Example: a non-fixed, non-granny watcher with h 0 at the origin and key 1 gives the apex (0,
    // 0.21, 0.02) and the far corners (0.707, 0.11, 0.707) and (-0.707, 0.11, 0.707), a 90-degree
    // cone.
    corners[0] = CVector(p.x + r * std::sin(h), p.y + lift, p.z + r * std::cos(h));
    corners[1] =
        CVector(p.x + L * std::sin(h + kQuarterPi), p.y + lift - drop, p.z + L * std::cos(h + kQuarterPi));
    corners[2] =
        CVector(p.x + L * std::sin(h - kQuarterPi), p.y + lift - drop, p.z + L * std::cos(h - kQuarterPi));
    return true;
}
