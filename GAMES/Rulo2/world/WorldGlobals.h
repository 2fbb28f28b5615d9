#pragma once
// The global roots of the world model, the tables that turn the numbers stored
// in files into pointers, and the folder-tree sections of the world file.
#include <cstdint>
#include <string>
#include <vector>

#include "GAMES/Rulo2/world/ChunkFile.h"
#include "LIBS/System/CBox.h"
#include "LIBS/System/CVector.h"

class CNode;
class CWorldObject;
class CModelEntry;
class CObjectNode;
class CMacro;
class CRootNode;
class CTreeControl;
class CObjectLogic;
struct ObjectInstance;
struct SVisibleEntry;

// What goes away tells the editor first, so that none of its windows and dialogs keeps
// pointing at it; the editor fills the slots from its install function.
struct SForgetHooks
{
    // A world object, definition or model entry that is destroyed.
    void (*node)(const CNode* node) = nullptr;
    // The replaced world, model list or object list takes the current entry along.
    void (*currentEntry)() = nullptr;
    // An object's task lists are released, or destroyed with its logic (`logicGoes`).
    void (*taskLists)(const CObjectLogic* logic, bool logicGoes) = nullptr;
};
extern SForgetHooks ForgetHooks;

extern CWorldObject* WorldRoot;
// The editor's paste buffer: a spare world root whose children are the copies
// that Cut and Copy made; emptied with the world, since its nodes refer to models.
extern CWorldObject* PasteRoot;
// The editor's placement preview: what the Model List's current entry would place.
extern CWorldObject* PreviewRoot;
// The World Tree's control; null while no such window exists (the game, the tools).
extern CTreeControl* WorldTreeControl;
extern CModelEntry* ModelListRoot;
extern CObjectNode* ObjectList; // first definition; null when empty
extern CMacro* MacroListRoot;
extern CNode* ModelsTree;  // "Models"
extern CNode* ObjectsTree; // "Objects"
extern CRootNode* EmptyModel;

extern std::vector<CWorldObject*> NodeTable;
extern std::vector<CModelEntry*> ModelTable;
extern std::vector<CObjectNode*> ObjectTable;
extern std::vector<CWorldObject*> LightNodes;
// The floor node the character in view stands on (its location value), kept by the house
// floors; the dynamic lights keep to it when inside and sameLocation are both set.
extern CWorldObject* CurrentLocationFloor;
// The placed cars (object kind 9): kept as they are placed and removed; navigation and the
// screens walk it.
extern std::vector<CWorldObject*> CarList;

// The box around the world's model and object nodes; empty without any.
extern CBox WorldBounds;

// Grows whenever any tree changes shape (a link made or undone, a node
// destroyed): whoever keeps a tree's layout between calls compares it to know
// the layout may be stale.
extern uint64_t NodeTreeChanges;
// The next object id to hand out; ids above 100000 are illegal.
extern uint32_t ObjectIdCounter;
// The object nodes by logic number (the recorder id); slot 0 stays null.
extern std::vector<CWorldObject*> ObjectLogicTable;

// The visible-object list of the frame (HouseFloors.h).
extern std::vector<SVisibleEntry> VisibleObjects;
extern int32_t VisibleGroupCount;  // groups taken by the collection this frame
extern int32_t VisibleObjectCount; // objects taken by the collection this frame
// House state, written by the game step from the character in view.
extern CWorldObject* CurrentHouse;
extern int32_t CurrentFloor;
extern uint32_t FloorMask;
extern uint8_t HideStairs;
extern std::vector<CWorldObject*> VisibleInteriors;

// The studio's model project folder and whether it was reachable when last tested.
extern std::string ModelProjectFolder;
extern bool ModelProjectReachable;

// The variant names the model list's variant searches collected.
extern std::vector<std::string> VariantNames;
// The index table: slot i holds the entry whose index is i; slot 0 is null.
// It is the game's model table (ModelTable) that the world readers use.
extern std::vector<CModelEntry*>& ModelIndexTable;
// The animation-info table, by animIndex; slots from kMaxAnimSlot on are refused.
extern std::vector<CModelEntry*> AnimInfoTable;

// The object instance table (ObjectInstances.h).
extern std::vector<ObjectInstance> ObjectInstances;
// The world objects spawned as instances, in spawn order; one that left the world is null.
extern std::vector<CWorldObject*> SpawnedObjects;
extern int32_t NextInstanceId;

// The path of the current world file (set by a load in mode 0).
extern std::string CurrentWorldFile;
// The same file as a full path: saves go back to it whatever folder a model import made current
// since (empty for a world loaded from memory).
extern std::string CurrentWorldPath;
// Set by the texture code when a texture of the world could not be loaded; a
// load clears it and, in the editor, says so at its end.
extern bool WorldTextureLoadFailed;
// The texture names (not on a texture page) of the models that could not be read since the last
// world load began; the editor names them at its end.
extern std::vector<std::string> ModelTexturesNotLoaded;
// Whether the last load got as far as changing the world: a failed load that did holds part
// of its file (and, but for mode 0, the world before it).
extern bool LastLoadChangedWorld;
// Whether the file of the last load began as a world file does ("WRLD"), read or not.
extern bool LastLoadWasWorldFile;
// Whether the last load refused a damaged world file to keep the world that was open.
extern bool LastLoadKeptWorld;
// Whether the last load could not open its file at all (missing, unreadable, no file).
extern bool LastLoadCannotOpen;
// Whether the last load read its file up to "EOF " but skipped damaged parts on its way
// (LoadLosses names them).
extern bool LastLoadHadLosses;
// The kept texture-page section bytes of the default hooks (tag to "END ").
extern std::vector<uint8_t> KeptTexturePages;
// Where those bytes lay in their file, so that a fault found in them names its place there.
extern size_t KeptTexturePagesAt;
// Computes it again from the world tree (group centres and sizes on the way).
void RecomputeWorldBounds();

// The roots of one world's trees and lists: those the globals above point at, or another
// world's held beside them (a world read in update mode, the editor's second world).
struct SWorldRoots
{
    CWorldObject* world = nullptr;
    CModelEntry* models = nullptr;
    CObjectNode* objects = nullptr; // first definition of the list
    CMacro* macros = nullptr;
    CNode* modelsTree = nullptr;
    CNode* objectsTree = nullptr;

    // The roots the globals point at now; pointing the globals at these.
    static SWorldRoots Current();
    void Install() const;
    // Deletes the roots with everything below them and the definitions; the globals that
    // pointed at them are null afterwards.
    void Release();
};

// Creates the roots (once); the world is empty afterwards.
void CreateWorldRoots();
// Destroys everything the roots hold and the roots themselves.
void DestroyWorldRoots();
// Empties the world: world tree, model list, object list, macros, folders, texture pages.
void ClearWorld();

// The model table: entry n is the model entry whose index is n (0 unused).
void BuildModelTable();

// "GROU" / "OBGR": one "ENTR" chunk per folder below the root, in pre-order.
bool WriteFolderSection(CNode* root, CChunkWriter& writer, uint32_t sectionId);
// Reads "ENTR" chunks up to "END " (the section tag already read). A folder whose
// parent number names no earlier folder is skipped with a log line.
bool ReadFolderSection(CChunkReader& data, CNode* root, std::string* error = nullptr);
