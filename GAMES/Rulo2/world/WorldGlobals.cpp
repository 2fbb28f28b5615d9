#include "GAMES/Rulo2/world/WorldGlobals.h"

#include <algorithm>
#include <utility>

#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/Feedback.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/behaviour/ObjectReferences.h"
#include "GAMES/Rulo2/world/CMacro.h"
#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/HouseFloors.h"
#include "GAMES/Rulo2/world/ModelListServices.h"
#include "GAMES/Rulo2/world/ObjectInstances.h"
#include "GAMES/Rulo2/world/ParentTable.h"
#include "GAMES/Rulo2/world/TreeControl.h"
#include "GAMES/Rulo2/world/WorldFile.h"
#include "GAMES/Rulo2/world/WorldTreeWalk.h"
#include "GAMES/Rulo2/world/WorldWalkers.h"
#include "LIBS/System/LogPrintf.h"

CWorldObject* WorldRoot = nullptr;
CWorldObject* PasteRoot = nullptr;
CWorldObject* PreviewRoot = nullptr;
CTreeControl* WorldTreeControl = nullptr;
CModelEntry* ModelListRoot = nullptr;
CObjectNode* ObjectList = nullptr;
CMacro* MacroListRoot = nullptr;
CNode* ModelsTree = nullptr;
CNode* ObjectsTree = nullptr;
CRootNode* EmptyModel = nullptr;

std::vector<CWorldObject*> NodeTable;
std::vector<CModelEntry*> ModelTable;
std::vector<CObjectNode*> ObjectTable;
std::vector<CWorldObject*> LightNodes;
std::vector<CWorldObject*> CarList;
CWorldObject* CurrentLocationFloor = nullptr;
SForgetHooks ForgetHooks;
CBox WorldBounds = CBox::Empty;

void RecomputeWorldBounds()
{
    WorldBounds = CBox::Empty;
    if (WorldRoot)
        WorldWalk::ComputeBounds(WorldRoot, WorldBounds.min, WorldBounds.max);
}

// An empty world's roots carry number 1, so that files without a folder
// section still find the root folders by that number.
static void NumberRoots(bool always)
{
    for (CNode* root : {static_cast<CNode*>(WorldRoot), static_cast<CNode*>(MacroListRoot),
                        static_cast<CNode*>(ModelListRoot), ModelsTree, ObjectsTree})
        if (root && (always || root->index == 0))
            root->index = 1;
}

void CreateWorldRoots()
{
    if (!WorldRoot)
        WorldRoot = new CWorldObject;
    if (!PasteRoot)
        PasteRoot = new CWorldObject;
    if (!PreviewRoot)
        PreviewRoot = new CWorldObject;
    if (!ModelListRoot)
        ModelListRoot = new CModelEntry;
    if (!MacroListRoot)
        MacroListRoot = new CMacro;
    if (!ModelsTree)
        ModelsTree = new CNode("Models");
    if (!ObjectsTree)
        ObjectsTree = new CNode("Objects");
    if (!EmptyModel)
        EmptyModel = new CRootNode;
    NumberRoots(false);
    WorldBounds = CBox::Empty;
}

static void DeleteDefinitions()
{
    // Each definition unlinks itself from the list as it goes.
    while (ObjectList)
        delete ObjectList;
}

// Whether a node lies in one of the trees that a clear empties (their roots stay).
static bool GoesWithTheWorld(const CWorldObject* node)
{
    for (const CWorldObject* root : {WorldRoot, PasteRoot, PreviewRoot})
        if (root && node->IsDescendantOf(root))
            return true;
    return false;
}

// The paths between the nodes that go are dropped at once, before the nodes: each node taking
// its own out of the lists of the others, one by one, costs the square of the paths when
// thousands lead to one node. Paths to or from a node that stays are left to the node's own
// unlinking.
static void DropPathsOfClearedTrees()
{
    for (CWorldObject* root : {WorldRoot, PasteRoot, PreviewRoot})
        WalkWorldSubtree(root, [](CWorldObject* node) {
            auto& out = node->connections;
            out.erase(
                std::remove_if(out.begin(), out.end(),
                               [](const SConnection& c) { return c.target && GoesWithTheWorld(c.target); }),
                out.end());
            auto& in = node->incoming;
            CWorldObject** kept = std::remove_if(in.begin(), in.end(), GoesWithTheWorld);
            while (in.end() != kept)
                in.pop_back();
        });
}

void ClearWorld()
{
    // The carried copies are copies of the world's definitions and name its nodes as owners and
    // sources: they go first, while what they name still exists.
    ClearObjectInstances();
    // The gang table and the text bubbles name world nodes: a cleared world leaves them no one to name.
    for (SPlanMember& m : PlanMemberArray)
        m.member = nullptr;
    // So do the people the gang knows, its cars, the cars on offer, the burglary's car and the
    // item in hand: a save or a screen after the world went would read them.
    KnownPeople.clear();
    GangCars.clear();
    AvailableCars.clear();
    PlanCar = nullptr;
    PlanCarCapacity = 0.0f;
    ActiveItem = nullptr;
    RemoveAllTextBubbles();
    // The game step ticks the listed cars and objects: none of them outlives the world.
    CarList.clear();
    ActiveObjectList.clear();
    ActiveCharacters.clear();
    SpawnedObjects.clear();
    RequestQueue.clear();
    // The list and the nodes' frame states (visibility, cut away, fading) go with the world: a node
    // of the next world made where one of this one stood would start with its states.
    ClearFrameData();
    // Every node goes: each still leaves the run-time lists, but none searches
    // the task lists of the others, which go with it. What earlier deletes
    // dropped belongs to the world that goes.
    WorldClearing = true;
    DroppedReferences.clear();
    // Emptied first: each node that goes looks itself up in these tables, which
    // with the whole tables still there costs the square of the world's size.
    NodeTable.clear();
    ObjectLogicTable.clear();
    // The editor's windows let go of what is about to go.
    if (ForgetHooks.currentEntry)
        ForgetHooks.currentEntry();
    if (WorldTreeControl)
        WorldTreeControl->DeleteAllItems();
    if (ModelListView.control)
        ModelListView.control->DeleteAllItems();
    DropPathsOfClearedTrees();
    // The world tree first: its nodes refer to models and definitions.
    if (WorldRoot)
        WorldRoot->DeleteChildren();
    for (CWorldObject* spare : {PasteRoot, PreviewRoot})
        if (spare) {
            spare->DeleteChildren();
            spare->position = CVector(0, 0, 0);
        }
    if (MacroListRoot)
        MacroListRoot->DeleteChildren();
    DeleteDefinitions();
    if (ModelListRoot)
        ModelListRoot->DeleteChildren();
    if (ModelsTree)
        ModelsTree->DeleteChildren();
    if (ObjectsTree)
        ObjectsTree->DeleteChildren();
    if (TexturePageHooks.clear)
        TexturePageHooks.clear();
    NumberRoots(true);
    // No placed object keeps an id now; ids start again, so that reloading
    // never runs the counter into the illegal range.
    ObjectIdCounter = 1;
    WorldClearing = false;
    ModelTable.clear();
    ObjectTable.clear();
    LightNodes.clear();
    WorldBounds = CBox::Empty;
}

SWorldRoots SWorldRoots::Current()
{
    return {WorldRoot, ModelListRoot, ObjectList, MacroListRoot, ModelsTree, ObjectsTree};
}

void SWorldRoots::Install() const
{
    WorldRoot = world;
    ModelListRoot = models;
    ObjectList = objects;
    MacroListRoot = macros;
    ModelsTree = modelsTree;
    ObjectsTree = objectsTree;
}

namespace {
template <class T>
void DeleteWorldRoot(T*& root, T*& global)
{
    const bool installed = root == global;
    delete std::exchange(root, nullptr);
    if (installed)
        global = nullptr;
}
} // namespace

void SWorldRoots::Release()
{
    // The whole world goes, its definitions with it: what its own tasks named of it is dropped by
    // nobody's save, and must not be told at the next save of the world the editor keeps (another
    // world read for Update Modellist... names its own objects).
    const bool clearing = std::exchange(WorldClearing, true);
    // The global lets go of the world's root first: each node that goes has the objects
    // walked from the installed root forget it, and the root must not be among them half gone.
    if (WorldRoot == world)
        WorldRoot = nullptr;
    delete std::exchange(world, nullptr);
    // Each definition unlinks itself from the installed list as it goes.
    for (CObjectNode* d = std::exchange(objects, nullptr); d;) {
        CObjectNode* after = d->NextDefinition();
        delete d;
        d = after;
    }
    DeleteWorldRoot(macros, MacroListRoot);
    DeleteWorldRoot(models, ModelListRoot);
    DeleteWorldRoot(modelsTree, ModelsTree);
    DeleteWorldRoot(objectsTree, ObjectsTree);
    WorldClearing = clearing;
}

void DestroyWorldRoots()
{
    ClearWorld();
    SWorldRoots::Current().Release();
    // The spare roots, empty now, as the world's: the global lets go first.
    delete std::exchange(PasteRoot, nullptr);
    delete std::exchange(PreviewRoot, nullptr);
    delete EmptyModel;
    EmptyModel = nullptr;
}

void BuildModelTable()
{
    // The numbers are the reader's running count over the section's chunks,
    // which macros of older files share, so they can pass the entry count.
    RegisterByIndex(ModelListRoot ? ModelListRoot->FirstEntry() : nullptr);
}

// ---------------------------------------------------------------- folder sections

static bool WriteFolders(CNode* first, CChunkWriter& w)
{
    for (CNode* n = first; n; n = n->next) {
        if (!w.BeginChunk(ChunkId("ENTR"), 0) || !w.WriteString(n->GetName()) ||
            !w.WriteU32(n->parent ? n->parent->index : 1) || !w.EndChunk())
            return false;
        if (n->firstChild && !WriteFolders(n->firstChild, w))
            return false;
    }
    return true;
}

bool WriteFolderSection(CNode* root, CChunkWriter& w, uint32_t sectionId)
{
    return w.WriteMarker(sectionId) && (!root || !root->firstChild || WriteFolders(root->firstChild, w)) &&
           w.WriteMarker(ChunkId("END "));
}

bool ReadFolderSection(CChunkReader& data, CNode* root, std::string* error)
{
    std::vector<CNode*> table{nullptr, root};
    CParentTable<CNode> parents(table);
    return ReadSection(
        data,
        [&](const SChunkHeader& header, CChunkReader& body) {
            if (header.id != ChunkId("ENTR"))
                return UnknownChunkInList(header, error);
            body.ReadU32();
            const char* text = body.ReadPaddedString();
            const uint32_t parentNumber = body.ReadU32();
            if (!body.Ok()) {
                NoteLoadLoss("ENTR chunk at offset %zu skipped: body too short", header.offset);
                parents.Skip();
                return SECTION_CONTINUE;
            }
            auto* folder = new CNode(text);
            const auto attached = parents.Attach(folder, parentNumber);
            if (attached != parents.ATTACHED) {
                NoteLoadLoss("ENTR chunk at offset %zu skipped: it %s (%u)", header.offset,
                             parents.Why(attached), parentNumber);
                delete folder;
            }
            return SECTION_CONTINUE;
        },
        error);
}
