#pragma once
// Recursive walkers over the world tree for the editor's selection commands and
// the few that the game uses. Unless noted, a walker covers the node it is called
// on, its children (recursively), then its next sibling and so on (pre-order).
// Walkers with `onlySelected` handle every eligible node when it is false.
#include <cstdint>
#include <utility>
#include <vector>

#include "LIBS/System/CVector.h"

class CModelEntry;
class CObjectNode;
class CWorldObject;
struct SWorldLight;

namespace WorldWalk {

void SelectAll(CWorldObject* first);
void InvertSelection(CWorldObject* first);
void ClearSelection(CWorldObject* first);
bool HasSelection(const CWorldObject* first);
CWorldObject* FindSelected(CWorldObject* first);
void HideSelected(CWorldObject* first, bool onlySelected);
void UnhideAll(CWorldObject* first);
// Removes selected children and selected next siblings with what they hold (what moves with the
// selection); the node itself stays.
void DeleteSelected(CWorldObject* first);

// Whether a move or turn of the selection takes the node: it is no group and it is selected or
// inside a selected node that is no group (what stands on or in an object goes with it).
bool MovesWithSelection(const CWorldObject* node);
// The transforms that a move or turn of the same nodes starts from: the nodes it handles
// (no groups; with `onlySelected` those that move with the selection), which alone keep them.
// Move, MoveSelectionTo and RotateSelection with `onlySelected` take the same nodes.
void StoreTransforms(CWorldObject* first, bool onlySelected);
void Move(CWorldObject* first, float dx, float dy, float dz, bool onlySelected);
void MoveSelectionTo(CWorldObject* first, const CVector& offset, bool onlySelected);
void RotateSelection(CWorldObject* first, float yaw, float pitch, const CVector& centre, bool onlySelected);
void RandomRotate(CWorldObject* first, bool onlySelected);
void SumPositions(CWorldObject* first, CVector& sum, int32_t& count, bool onlySelected);
int32_t CountNodes(const CWorldObject* first, bool onlySelected);

CWorldObject* FindByModel(CWorldObject* first, const CModelEntry* entry);
CWorldObject* FindUserOfObject(CWorldObject* first, const CObjectNode* definition);
// Adds 1 to the use counter of the model entry of every model instance.
void CountModelUses(CWorldObject* first);

// Copies of the handled nodes (kind other than 0) and of the contents of selected ones as last
// children of `targetParent`, without the groups; content stays in its container's copy. Lights
// get lights of their own. `copies`, when given, receives each copied node with its copy.
void DuplicateSelected(CWorldObject* first, CWorldObject* targetParent, bool deselect, bool onlySelected,
                       std::vector<std::pair<CWorldObject*, CWorldObject*>>* copies = nullptr);
// Copies into another tree (macros) under the copy of the nearest copied ancestor or
// the same group path, with name and pre-order index; the connections among the copied
// nodes are linked to their copies, those to nodes not copied are left out.
void CopyTree(CWorldObject* first, CWorldObject* destinationRoot, bool deselect, bool onlySelected);

// Moves every selected node (kind other than 0) with its contents under `group`, or
// under a new "New Group" appended to the world root when none is given; a node that
// `group` lies inside stays where it is. Returns the group. `moved` (optional) hears of each move with the
// text the editor's tree shows for the node.
CWorldObject* GroupSelected(CWorldObject* worldRoot, CWorldObject* group,
                            void (*moved)(CWorldObject* node, const char* text) = nullptr);
// The tree text of a node: its model's name, its object's current state (its
// definition's name while it has none), "Light", or its own name ("unnamed"
// without one).
const char* TreeText(const CWorldObject* node);
// The same with an object's definition name in place of its state: what a node
// is known by whatever it is doing (the places of a world import, messages).
const char* PlaceText(const CWorldObject* node);

// Group spheres: a group keeps its centre in position, half its box diagonal in
// angle and half its largest edge in angle2 (the collection's radius).
void ComputeBounds(CWorldObject* first, CVector& min, CVector& max);

} // namespace WorldWalk
