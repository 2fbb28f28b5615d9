#pragma once
// What the renderer asks of an object's logic: its kind, whether it is a character or open,
// whether it is processed when seen or clicked, the frame its animation stands at, and the
// objects its tasks name. Plain declarations, so that render needs none of the logic's classes.
#include <cstdint>
#include <vector>

#include "LIBS/System/CVector.h"

class CWorldObject;
struct SIdEntry;

enum EObjectKind : int32_t
{
    KIND_ITEM = 0,
    KIND_LOOT = 1,
    KIND_TOOL = 2,
    KIND_FIXED = 3,
    KIND_CHARACTER_A = 4,
    KIND_CHARACTER_B = 5,
    KIND_CHARACTER_C = 6,
    KIND_DOOR = 7,
    KIND_WINDOW = 8,
    KIND_CAR = 9,
};
constexpr int32_t kObjectKinds = 10;

// The kind of the object's logic; -1 without logic.
int32_t LogicKind(const CWorldObject* object);
// False without logic.
bool LogicIsCharacter(const CWorldObject* object);
bool LogicIsOpen(const CWorldObject* object);
// The options of the object's kind; false without logic or kind data.
bool ProcessedWhenVisible(const CWorldObject* object);
bool ClickableInWorld(const CWorldObject* object);
// The frame the logic's animation has advanced to; false when the logic runs none.
bool LogicAnimationFrame(const CWorldObject* object, float& frame);

// The objects a source previews: those named by the object parameters of its alarm-system and
// remote-switch tasks, over its whole tree of task lists, each once and only while shown.
// Characters preview nothing.
void CollectPreviewObjects(const CWorldObject* source, std::vector<CWorldObject*>& out);

// The three corners of a watcher's view cone (apex, then the two far corners);
// false when the entry is not drawn (no object, or a fixed object that is
// inactive, broken or in a house outside the burglary).
bool WatcherConeCorners(const SIdEntry& entry, CVector corners[3]);
