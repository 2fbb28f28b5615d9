#pragma once
// Loading model files of any supported kind into the model list.

#include <string>

class CRootNode;
class CModelEntry;

// The editor's importers; each returns null for a file that is not its kind.
struct SModelImporters
{
    CRootNode* (*loadX)(const char* path) = nullptr;
    CRootNode* (*importMayaAscii)(const char* path) = nullptr;
    CRootNode* (*importObj)(const char* path) = nullptr;
    // Shows a new entry in the editor's model list.
    void (*showEntry)(CModelEntry* entry) = nullptr;
};
extern SModelImporters ModelImporters;

// Tests again whether the model project folder (ModelProjectFolder) is reachable.
void RefreshModelProjectReachable();

// Tries the ".x" importer, the Maya ASCII importer, the model file (tmf) and
// the OBJ importer in this order; null when none takes the file or the path is empty.
CRootNode* ImportModelFile(const char* path);
// Why what an import gave (`model`, null when no importer took the file) is no model to keep:
// "cannot be read", "no importer takes it (.x, Maya ASCII, model file, OBJ)", or "holds no node
// the importer could read" (a scene of a joint only, a file cut short before its first node).
// Empty for a model to keep.
std::string ImportRefusal(const char* path, const CRootNode* model);
// A new model entry named after the file, appended to the model list; false
// (and nothing added) when the file gives no model to keep, its reason in `why`.
bool ImportModelFromProject(const char* path);
bool ImportModelFromProject(const char* path, std::string* why);
