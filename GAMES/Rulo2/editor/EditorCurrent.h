#pragma once
// The editor's current entry, picked in the Model List or mirrored from a
// selection in the 3-D view or the World Tree: a light item, a model, an object
// definition (with a state) or a macro. Selecting one selects its item in the
// Model List and shows a model in the Model Tree.
#include <cstdint>

class CMacro;
class CNode;
class CObjectLogic;
class CModelEntry;
class CObjectNode;
class CObjectState;
class CWorldObject;

bool EditorSelectLight(int32_t index, bool place);
bool EditorSelectModel(CModelEntry* entry, bool place);
bool EditorSelectObject(CObjectNode* definition, CObjectState* state, bool place);
bool EditorSelectMacro(CMacro* macro, bool place);
// What a Model List item stands for; false when it stands for nothing.
bool EditorSelectById(uint32_t item, bool place);
// A model instance selects its model, an object with states its definition.
bool EditorSelectWorldEntry(CWorldObject* node, bool place);
// The replaced world, model list or object list takes the current entry along.
void ForgetCurrentEntry();
// The model of the edited object: its edited state's, or its first state's; null without one.
CModelEntry* EditedObjectsModel();

// Unless the lock is set: an object with states that has a definition gets its
// logic (made when missing) and is bound to the Object Properties window; any
// other node unbinds the window.
void BindSelectionToObjectProperties(CWorldObject* node);
// The Object Properties window unbound when it shows `group` or a node below it.
void UnbindObjectPropertiesInside(CWorldObject* group);
// A world object, definition or model entry that is destroyed: every editor window
// and open dialog that holds it lets go of it first (the Object Properties window
// unbinds, an element editor drops its pick, the attack points dialog of a model
// entry closes). Nothing in game mode.
void EditorForgetNode(const CNode* node);
// An object's task lists are released, or destroyed with its logic (`logicGoes`):
// a dialog that edits a task, a parameter or a dependency of them is cancelled,
// and the Task List stops showing them (Object Properties unbinds a logic that goes).
void EditorForgetTaskLists(const CObjectLogic* logic, bool logicGoes);
