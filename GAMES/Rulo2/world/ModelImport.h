#pragma once
// Loading model files of any supported kind into the model list.

#include <string>

class CRootNode;
class CModelEntry;

// The editor's importers; each returns null for a file that is not its kind, and for one of
// its kind that it refuses, with what it found and where in `why` (when given).
struct SModelImporters
{
    CRootNode* (*loadX)(const char* path, std::string* why) = nullptr;
    CRootNode* (*importMayaAscii)(const char* path, std::string* why) = nullptr;
    CRootNode* (*importObj)(const char* path, std::string* why) = nullptr;
    // Shows a new entry in the editor's model list.
    void (*showEntry)(CModelEntry* entry) = nullptr;
};
extern SModelImporters ModelImporters;

// Tests again whether the model project folder (ModelProjectFolder) is reachable.
void RefreshModelProjectReachable();

// Tries the ".x" importer, the Maya ASCII importer, the model file (tmf) and
// the OBJ importer in this order; null when none takes the file or the path is empty.
// `why`: what the importer that knew the file as its kind found against it, and where.
CRootNode* ImportModelFile(const char* path, std::string* why = nullptr);
// Why what an import gave (`model`, null when no importer took the file) is no model to keep:
// "cannot be read", what the importer of its kind found (`found`, from ImportModelFile), "no
// importer takes it (.x, Maya ASCII, model file, OBJ)", "holds no node the importer could read"
// (a scene of a joint only, a file cut short before its first node), or a model larger than a
// world file keeps or than 16-bit indices reach (named with its mesh and the limit).
// Empty for a model to keep.
std::string ImportRefusal(const char* path, CRootNode* model, const std::string& found = {});
// A new model entry named after the file, appended to the model list; false
// (and nothing added) when the file gives no model to keep, its reason in `why`.
bool ImportModelFromProject(const char* path);
bool ImportModelFromProject(const char* path, std::string* why);
