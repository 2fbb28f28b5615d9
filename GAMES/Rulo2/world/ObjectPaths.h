#pragma once
// World objects named by a path, as scripts and tools name them.

class CWorldObject;

// The world object a path names below `root`: components separated by '\', each the name of a
// node anywhere below the one before or, for an object placed without a name, its definition's
// name; the first node in tree order that the whole path leads to (a node named as a component
// whose own nodes do not go on as the path does is passed over). Null when there is none.
CWorldObject* FindWorldObject(CWorldObject* root, const char* path);
