#pragma once
// The node of the world tree: every placed thing of a level (a group, a model
// instance, an object with states, a light, a terrain) is one CWorldObject
// below the world root.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <vector>

#include "GAMES/Rulo2/Texture.h"
#include "GAMES/Rulo2/world/CNode.h"
#include "GAMES/Rulo2/world/InlineList.h"
#include "LIBS/System/CVector.h"
#include "platform/d3d/D3DTypes.h"

class IDirectDrawSurface7;

class CD3DLight;
class CModelEntry;
class CObjectNode;
class CObjectLogic;
class CRootNode;
class CTerrainRules;
class CWorldObject;

// A light placed in the world: the Direct3D light block and the word kept after
// it, bound to a device light of its own.
struct SWorldLight
{
    D3DLIGHT7 light;
    uint32_t lightWord = 0;
    CD3DLight* deviceLight = nullptr; // owned; goes with the light
};

// A node's shadow texture as the world file stores it (16-bit pixels, rows
// packed) and the texture surface made from it (released with it).
struct SShadowTexture
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint16_t> pixels;
    CTextureSurface texture;
};

// One path connection. A world holds one or two for each of its nodes: the target's number,
// which only a connection not yet linked to its target needs, shares its word with the
// distance, which only a linked one has.
struct SConnection
{
    CWorldObject* target = nullptr;
    union
    {
        uint32_t targetNumber = 0; // without a target: its pre-order number (a file read, a copy)
        int32_t distance;          // with a target: the straight-line distance x 1000, truncated
    };
    uint8_t flag = 0;
};
static_assert(std::is_trivially_copyable_v<SConnection>, "connection lists move their entries as bytes");
static_assert(sizeof(SConnection) == 16, "two connections of a node fill a quarter of a cache line");

// A node's path connections: reads and changes like a vector of them, in two words. Lists
// of up to four entries (nearly every path node's) come from blocks that the world keeps for
// them; code that keeps a node's list aside for a while moves it to a vector and back.
class CConnectionList
{
public:
    CConnectionList() = default;
    CConnectionList(const CConnectionList&) = delete;
    CConnectionList& operator=(const CConnectionList&) = delete;
    ~CConnectionList() { Release(); }

    CConnectionList& operator=(std::initializer_list<SConnection> entries)
    {
        Assign(entries.begin(), entries.size());
        return *this;
    }
    CConnectionList& operator=(const std::vector<SConnection>& entries)
    {
        Assign(entries.data(), entries.size());
        return *this;
    }
    // Moving out leaves the list empty.
    operator std::vector<SConnection>() &&
    {
        std::vector<SConnection> out(begin(), end());
        Release();
        return out;
    }

    SConnection* begin() { return data; }
    SConnection* end() { return data + size_; }
    const SConnection* begin() const { return data; }
    const SConnection* end() const { return data + size_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    SConnection& operator[](size_t i) { return data[i]; }
    const SConnection& operator[](size_t i) const { return data[i]; }
    SConnection& back() { return data[size_ - 1]; }
    const SConnection& back() const { return data[size_ - 1]; }

    void reserve(size_t capacity)
    {
        if (capacity > capacity_)
            Move(capacity);
    }
    void push_back(const SConnection& c)
    {
        const SConnection copy = c; // `c` may lie in the block that is about to move
        emplace_back() = copy;
    }
    SConnection& emplace_back()
    {
        if (size_ == capacity_)
            Move(capacity_ ? size_t(capacity_) * 2 : 1);
        data[size_] = SConnection{};
        return data[size_++];
    }
    void pop_back() { --size_; }
    SConnection* erase(SConnection* at) { return erase(at, at + 1); }
    SConnection* erase(SConnection* first, SConnection* last)
    {
        std::copy(last, end(), first);
        size_ -= uint32_t(last - first);
        return first;
    }
    void clear() { size_ = 0; }

private:
    void Assign(const SConnection* entries, size_t count);
    // Into a block of at least `capacity` entries (the entries kept).
    void Move(size_t capacity);
    void Release();

    SConnection* data = nullptr;
    uint32_t size_ = 0;
    uint32_t capacity_ = 0;
};

class CWorldObject : public CNode
{
public:
    enum
    {
        KIND_GROUP = 0,
        KIND_MODEL = 1,
        KIND_OBJECT = 2,
        KIND_LIGHT = 3,
        KIND_GENERATOR = 4,
    };

    explicit CWorldObject(const char* name = nullptr);
    ~CWorldObject() override;

    // Nodes come from slabs of their own (see the .cpp).
    static void* operator new(size_t size);
    static void operator delete(void* block, size_t size) noexcept;

    CWorldObject* FindByPath(const char* path) override;
    using CNode::ForEach;
    bool ForEach(int (*callback)(CWorldObject*, void*), void* argument);

    CRootNode* GetShapeRoot() const;
    const char* GetRefName() const;
    const char* GetStateName() const;
    void MarkGroupsDirty(bool selectedOnly);
    void FreeGroundMaps();
    // Whether the model this node walks on has a ground map (shape outlines): an object's
    // current state's model (objects with logic only), an instance's model.
    bool HasGroundMap() const;

    CModelEntry* ModelEntry() const
    {
        return objectKind == KIND_MODEL ? static_cast<CModelEntry*>(reference) : nullptr;
    }
    CObjectNode* Definition() const
    {
        return objectKind == KIND_OBJECT ? static_cast<CObjectNode*>(reference) : nullptr;
    }
    SWorldLight* Light() const
    {
        return objectKind == KIND_LIGHT ? static_cast<SWorldLight*>(reference) : nullptr;
    }
    CTerrainRules* Terrain() const
    {
        return objectKind == KIND_GENERATOR ? static_cast<CTerrainRules*>(reference) : nullptr;
    }
    // The box around the terrain's grid, relative to the node's position: the sphere stored
    // with its last build as a cube, or before one its extent. False for other nodes.
    bool TerrainBox(CVector& min, CVector& max) const;
    CWorldObject* FirstObject() const { return static_cast<CWorldObject*>(firstChild); }
    CWorldObject* NextObject() const { return static_cast<CWorldObject*>(next); }

    // Path network (the navigation library implements these).
    // Points a connection read from a file (target still null) at its target: its distance,
    // and this node on the target's list of nodes leading to it.
    void LinkConnection(SConnection& c, CWorldObject* target);
    void RemoveConnection(CWorldObject* other);
    // Removes every connection leading from or to this node, each from both its ends, in
    // time of the lists it touches (a hub of many thousand paths goes in one step). With
    // `count`, returns how many paths went, one that led both ways counting once.
    size_t RemoveAllConnections(bool count = false);
    void AddConnection(CWorldObject* target, bool flag);
    // Makes every connection two-way and drops those leaving the tree.
    static void RepairConnections(CWorldObject* root);
    // Removes the connections that the path finder cannot walk.
    static void CheckConnections(CWorldObject* root);
    static void UpdateConnectionDistances(CWorldObject* first);

    // Ground nodes (navigation implements these).
    // Moves `value` to the nearest position along `axis` (0 x, 1 y, 2 z) of a
    // model or object node below `root` that lies above it (direction 1) or below
    // it (direction 0); unchanged when there is none. False when it stayed.
    static bool ScanObjectPositions(const CWorldObject* root, int axis, float& value, int direction);
    static void CalculateBoundingBoxes(CWorldObject* first);
    static void CalculateAntiGroundConnections();
    bool CreateGroundMap();

    // Attack points in world coordinates (navigation implements these).
    bool FindAttackPointOnPath(CVector* point, CWorldObject* const* nodes, int32_t count);
    bool FindNearestAttackPoint(const CVector& from, CVector* groundPoint, CWorldObject** groundNode,
                                CWorldObject* required);
    bool FindFarthestAttackPoint(const CVector& from, CVector* groundPoint, CWorldObject** groundNode,
                                 CWorldObject* required);
    bool FindAttackPointCell(float height, int32_t* cellX, int32_t* cellZ, int32_t minX, int32_t minZ);
    bool IsCharacterAtAttackPoint(CWorldObject* character);
    bool IsAtAttackPoint(CWorldObject* character) { return IsCharacterAtAttackPoint(character); }
    bool AreAttackPointsOverGround(CWorldObject* node);
    bool AreAttackPointsOverGrounds(CWorldObject* a, CWorldObject* b);

    // The World Tree's items (WorldTreeControl; nothing without it), each kept
    // in its node's id. InsertIntoTree rebuilds the whole tree from this root;
    // InsertChainIntoTree puts this node, its children and its following
    // siblings under `parentItem` (the first of them as the item's first child
    // when `asFirst`); RemoveFromTree deletes the items of that chain.
    void InsertIntoTree(uint32_t parentItem);
    void InsertChainIntoTree(uint32_t parentItem, bool asFirst = false);
    void RemoveFromTree();
    // The item of this node alone (its children follow with InsertChainIntoTree).
    uint32_t InsertOwnItem(uint32_t parentItem, bool asFirst);

    // Gives object logic and object ids to the placed objects of the subtree.
    void ResolveObjectIds();

    // The light block of a light node; creates the light when the node has none.
    SWorldLight* MakeLight();
    // Makes this node a terrain with a record of its own, made from `source`'s record as
    // the world file keeps it, and takes the name that record carries.
    void CopyTerrainOf(const CWorldObject& source);

    // What only some nodes fill: the boxes and ground data navigation gives the placed models
    // and objects when a game starts, the transforms kept while something moves them, the
    // editor's snap points. Read through Extras() (the defaults when the node has none),
    // written through MakeExtras(), which gives the node its block.
    struct SExtras
    {
        CVector boundsAMin{3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
        CVector boundsAMax{-3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
        CVector boundsBMin{3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
        CVector boundsBMax{-3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
        void* groundMap = nullptr; // malloc'd block whose first word points to the cells
        // Obstacles and stairs standing on a ground node, and its doors: only ground
        // nodes have any, so each list is a word while empty.
        CSparseList<CWorldObject*> antiGround;
        CSparseList<CWorldObject*> doorList;
        // Snap-point cache: the shown model's locator points in world space, the
        // snapper points at the front. Valid while capacity and count equal the
        // model's locator and snapper counts.
        CSparseList<CVector> snapPoints;
        int32_t snapCapacity = 0;
        int32_t snapCount = 0;
        CVector savedPosition{0, 0, 0};
        float savedAngle = 0.0f;
        float savedAngle2 = 0.0f;
    };
    const SExtras& Extras() const { return extras ? *extras : kNoExtras; }
    SExtras& MakeExtras() { return extras ? *extras : MakeExtrasBlock(); }
    bool HasExtras() const { return extras != nullptr; }

    // The fields that loads and tree walks read of every node come first, next to the
    // links: a walk then touches a node's first lines only. A large world's memory is
    // mostly its nodes: what few nodes use lies in the extras.
    int32_t objectKind = KIND_GROUP;
    int32_t lightColour = -1; // here: it fills the word beside the kind
    void* reference = nullptr;
    CObjectLogic* objectLogic = nullptr;
    CVector position{0, 0, 0};
    float angle = 0.0f;
    float angle2 = 0.0f;
    float scale = 1.0f;
    CConnectionList connections;
    // Nodes whose connections point here, so that none is left pointing at a
    // destroyed node (connections need not be mutual). A path node has two or three.
    CInlineList<CWorldObject*, 3> incoming;
    SShadowTexture* shadowTexture = nullptr;
    uint8_t selected = 0;
    uint8_t flags = 0;
    bool groupFlag = false;
    float factor = 1.0f;

private:
    SExtras& MakeExtrasBlock();
    static const SExtras kNoExtras;
    SExtras* extras = nullptr;
};

constexpr uint32_t kMaxObjectId = 100000;

// Frees a ground-map block (the cells its first word points to, then the block).
void FreeGroundMap(void* block);
