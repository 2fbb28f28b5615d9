#pragma once
// The keys of the Object Editor view: the current object's actions (its states)
// with their animation start, end, count and position, and each action's list of
// sound events.
#include <cstdint>

// One key in the Object Editor with the current object and action (nothing
// otherwise); true when the key was one of its keys. Enter in the event list asks
// for a sound definition and appends an event at the action's start.
bool ObjectEditorKey(int key, bool ctrl, bool shift);
