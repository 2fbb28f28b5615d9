/*
 * Walks and edits the node trees of TMF models, fills the model tree view from them, and loads and
 * copies them. Each broadcast method runs a handler on a node and on every following sibling
 * through NextModel, and the default handlers pass the call on to the first child's chain, so one
 * call reaches the whole subtree depth first; ChildMatrix is where a node decides what matrix its
 * children receive. The tree view stores its item ids on the nodes, so a selection can be mapped
 * back to them. LoadTmf reads a file into memory and ParseTmfChunks rebuilds the tree by the
 * parent numbers in the chunks; CopyModelThroughTempFile copies a tree by saving and reloading it.
 */
#include "GAMES/Rulo2/Model.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "GAMES/Rulo2/world/CFrameNode.h"
#include "GAMES/Rulo2/world/CLocatorNode.h"
#include "GAMES/Rulo2/world/CMeshNode.h"
#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/ParentTable.h"
#include "GAMES/Rulo2/world/TreeControl.h"
#include "GAMES/Rulo2/world/WorldFile.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "LIBS/System/LogPrintf.h"
#include "platform/crt/Crt.h"
#include "platform/files/Files.h"
#include "platform/files/WinPath.h"

SModelTreeView ModelTreeView;

// Gives 0, which also means "nothing selected", when there is no tree control.
static uint32_t SelectedModelTreeItem()
{
    return ModelTreeView.control ? ModelTreeView.control->GetSelectedItem() : 0;
}

// Id 0 marks a node with no tree item of its own, so it never counts as selected, even when the
// control reports 0 for no selection.
bool IsSelectedInModelTree(const CNode* node)
{
    return node && node->id != 0 && node->id == SelectedModelTreeItem();
}

// Tries the 256 names ~temp0.tmp to ~temp255.tmp in the program folder, starting at a random one
// and wrapping: a start of 250 tries 250 to 255, then 0 to 249. The first name that can be created
// new is left as an empty file and its path is returned; when all fail, the result is empty.
std::string MakeTempFileName()
{
    const int start = crt::rand() % 256;
    for (int i = 0; i < 256; ++i) {
        const std::string name = "~temp" + std::to_string((start + i) % 256) + ".tmp";
        const std::string path = (platform::ProgramFolder() / name).string();
        // Exclusive: a file someone else made is never written or removed.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
    }
    return std::string();
}

// The copy is made of new nodes built by the file loader. The temporary file is removed whether
// the save or the load succeeded. A null source gives null and leaves error untouched.
CRootNode* CopyModelThroughTempFile(CRootNode* source, std::string* error)
{
    if (!source)
        return nullptr;
    const std::string path = MakeTempFileName();
    if (path.empty()) {
        if (error)
            *error = "no temporary file can be made in " + platform::ProgramFolder().string();
        return nullptr;
    }
    CRootNode* copy = nullptr;
    {
        // Reading a model moves to its folder; the temporary file's is not the world's, whose
        // textures are read after the copy.
        const platform::CurrentDirectoryScope keepFolder;
        // Loading is attempted only after a successful save, and error carries the reason of
        // whichever step failed.
        copy = source->Save(path.c_str(), error) ? LoadTmf(path.c_str(), error) : nullptr;
    }
    std::remove(path.c_str());
    return copy;
}

// Appends formatted text at text + used and returns the new length, never more than size - 1, so
// room for the terminator always stays. Null text, zero size or a full buffer returns used
// unchanged. Output that does not fit is cut: with size 10 and used 5, writing 8 characters stores
// 4 and returns 9.
size_t AppendText(char* text, size_t size, size_t used, const char* format, ...)
{
    if (!text || size == 0 || used >= size - 1)
        return used;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text + used, size - used, format, args);
    va_end(args);
    if (n < 0)
        return used;
    const size_t total = used + size_t(n);
    return total < size ? total : size - 1;
}

CModelNode::CModelNode(const char* text) : CNode(text) {}

CModelNode::~CModelNode() = default;

// Kinds 0 to 5 map to the six ids in array order, and any kind out of range gets the id of kind 0.
uint32_t CModelNode::ChunkIdForKind(int32_t kind)
{
    static const uint32_t ids[] = {ChunkId("NODE"), ChunkId("ROOT"), ChunkId("FRAM"),
                                   ChunkId("JOIN"), ChunkId("MESH"), ChunkId("LOCA")};
    return kind >= 0 && kind < 6 ? ids[kind] : ids[0];
}

// ---------------------------------------------------------------- broadcasts

void CModelNode::GetAnimationStart(float& t)
{
    // Each broadcast calls its handler on this node and on every following sibling; unless a
    // handler stops it, the call reaches every node below through the default handlers.
    for (CModelNode* n = this; n; n = n->NextModel())
        n->OnGetAnimationStart(t);
}

void CModelNode::GetAnimationEnd(float& t)
{
    for (CModelNode* n = this; n; n = n->NextModel())
        n->OnGetAnimationEnd(t);
}

void CModelNode::FreezeTransforms()
{
    for (CModelNode* n = this; n; n = n->NextModel())
        n->OnFreezeTransforms();
}

void CModelNode::UpdateWorldMatrix(const CMatrix& parentWorld, float time)
{
    for (CModelNode* n = this; n; n = n->NextModel())
        n->OnUpdateWorldMatrix(parentWorld, time);
}

void CModelNode::CountLocators(int32_t& all, int32_t& snappers)
{
    for (CModelNode* n = this; n; n = n->NextModel())
        n->OnCountLocators(all, snappers);
}

void CModelNode::CollectLocatorPoints(const CMatrix& world, float time, CVector* points, int32_t capacity,
                                      int32_t& back, int32_t& front)
{
    for (CModelNode* n = this; n; n = n->NextModel())
        n->OnCollectLocatorPoints(world, time, points, capacity, back, front);
}

void CModelNode::BakeStaticAnimation()
{
    for (CModelNode* n = this; n; n = n->NextModel())
        n->OnBakeStaticAnimation();
}

void CModelNode::ExtendBounds(const CMatrix& world, CVector& min, CVector& max)
{
    for (CModelNode* n = this; n; n = n->NextModel())
        n->OnExtendBounds(world, min, max);
}

void CModelNode::CountGeometry(uint32_t& triangles, uint32_t& vertices)
{
    for (CModelNode* n = this; n; n = n->NextModel())
        n->OnCountGeometry(triangles, vertices);
}

// Stops at the first node whose handler reports a shape.
bool CModelNode::HasShape()
{
    for (CModelNode* n = this; n; n = n->NextModel())
        if (n->OnHasShape())
            return true;
    return false;
}

// This one recurses into the children itself instead of through a handler, adding GetSize for
// every node in the chains; with the base GetSize a node named "box" adds 3 + 16 = 19.
void CModelNode::AccumulateSize(uint32_t& total)
{
    for (CModelNode* n = this; n; n = n->NextModel()) {
        total += n->GetSize();
        if (CModelNode* c = n->FirstModelChild())
            c->AccumulateSize(total);
    }
}

void CModelNode::RemoveAnimation()
{
    for (CModelNode* n = this; n; n = n->NextModel())
        n->OnRemoveAnimation();
}

// An index out of range or an empty table entry gives a null model, which is still handed to every
// handler. The result is true only when each node's handler agrees, and the first refusal stops
// the walk.
bool CModelNode::HasAnimationIn(int32_t tableIndex)
{
    CModelNode* model = nullptr;
    if (tableIndex >= 0 && size_t(tableIndex) < AnimInfoTable.size() && AnimInfoTable[size_t(tableIndex)])
        model = AnimInfoTable[size_t(tableIndex)]->model;
    for (CModelNode* n = this; n; n = n->NextModel())
        if (!n->OnHasAnimationIn(model))
            return false;
    return true;
}

void CModelNode::LendAnimationTo(CModelNode* otherTree)
{
    for (CModelNode* n = this; n; n = n->NextModel())
        n->OnLendAnimationTo(otherTree);
}

void CModelNode::FillVertexBuffer(MeshVertex* buffer, uint32_t capacity, uint32_t& offset)
{
    for (CModelNode* n = this; n; n = n->NextModel())
        n->OnFillVertexBuffer(buffer, capacity, offset);
}

// A null path finds nothing, and the first node that resolves the path ends the search.
bool CModelNode::GetPositionByPath(const char* path, CVector* out, const CMatrix& world, float time)
{
    if (!path)
        return false;
    for (CModelNode* n = this; n; n = n->NextModel())
        if (n->OnGetPositionByPath(path, out, world, time))
            return true;
    return false;
}

// Writes each node's chunk before those of its children, depth first, and stops at the first
// failed write.
bool CModelNode::WriteChunk(CChunkWriter& writer)
{
    for (CModelNode* n = this; n; n = n->NextModel()) {
        if (!n->WriteOwnChunk(writer))
            return false;
        if (CModelNode* c = n->FirstModelChild())
            if (!c->WriteChunk(writer))
                return false;
    }
    return true;
}

// ---------------------------------------------------------------- default shares

void CModelNode::ChildMatrix(CMatrix& out, const CMatrix& incoming, float)
{
    out = incoming;
}

void CModelNode::OnGetAnimationStart(float& t)
{
    if (CModelNode* c = FirstModelChild())
        c->GetAnimationStart(t);
}

void CModelNode::OnGetAnimationEnd(float& t)
{
    if (CModelNode* c = FirstModelChild())
        c->GetAnimationEnd(t);
}

void CModelNode::OnFreezeTransforms()
{
    if (CModelNode* c = FirstModelChild())
        c->FreezeTransforms();
}

// The child matrix is worked out only when there is a child to receive it.
void CModelNode::OnUpdateWorldMatrix(const CMatrix& parentWorld, float time)
{
    if (CModelNode* c = FirstModelChild()) {
        CMatrix m;
        ChildMatrix(m, parentWorld, time);
        c->UpdateWorldMatrix(m, time);
    }
}

void CModelNode::OnCountLocators(int32_t& all, int32_t& snappers)
{
    if (CModelNode* c = FirstModelChild())
        c->CountLocators(all, snappers);
}

void CModelNode::OnCollectLocatorPoints(const CMatrix& world, float time, CVector* points, int32_t capacity,
                                        int32_t& back, int32_t& front)
{
    if (CModelNode* c = FirstModelChild()) {
        CMatrix m;
        ChildMatrix(m, world, time);
        c->CollectLocatorPoints(m, time, points, capacity, back, front);
    }
}

void CModelNode::OnBakeStaticAnimation()
{
    if (CModelNode* c = FirstModelChild())
        c->BakeStaticAnimation();
}

void CModelNode::OnExtendBounds(const CMatrix& world, CVector& min, CVector& max)
{
    if (CModelNode* c = FirstModelChild()) {
        CMatrix m;
        // Bounds are taken at kRestTime rather than at any playback time.
        ChildMatrix(m, world, kRestTime);
        c->ExtendBounds(m, min, max);
    }
}

void CModelNode::OnCountGeometry(uint32_t& triangles, uint32_t& vertices)
{
    if (CModelNode* c = FirstModelChild())
        c->CountGeometry(triangles, vertices);
}

bool CModelNode::OnHasShape()
{
    CModelNode* c = FirstModelChild();
    return c && c->HasShape();
}

void CModelNode::OnRemoveAnimation()
{
    if (CModelNode* c = FirstModelChild())
        c->RemoveAnimation();
}

// Walks the child chain itself and calls each child's handler directly, which covers the same
// nodes as the broadcast, and stops at the first refusal.
bool CModelNode::OnHasAnimationIn(CModelNode* model)
{
    for (CModelNode* c = FirstModelChild(); c; c = c->NextModel())
        if (!c->OnHasAnimationIn(model))
            return false;
    return true;
}

void CModelNode::OnLendAnimationTo(CModelNode* otherTree)
{
    if (CModelNode* c = FirstModelChild())
        c->LendAnimationTo(otherTree);
}

void CModelNode::OnFillVertexBuffer(MeshVertex* buffer, uint32_t capacity, uint32_t& offset)
{
    if (CModelNode* c = FirstModelChild())
        c->FillVertexBuffer(buffer, capacity, offset);
}

static bool IsPathSeparator(char c)
{
    return c == '|' || c == '\\';
}

// A path with no leading separator must equal this node's name in full. A path that starts with a
// separator takes its first component, which only has to start the name; if nothing follows it,
// this node's translation is the answer, otherwise the rest is looked up among the children. In
// either case the whole path is then tried among the children, so a path may skip levels.
// "|Arm|Hand" matches a node named "ArmL", then looks for "|Hand" below it.
bool CModelNode::OnGetPositionByPath(const char* path, CVector* out, const CMatrix& world, float time)
{
    CModelNode* child = FirstModelChild();
    CMatrix childWorld;
    if (child)
        ChildMatrix(childWorld, world, time);
    if (!IsPathSeparator(path[0])) {
        if (name && std::strcmp(name, path) == 0) {
            // With a null out, only whether the path resolves is reported.
            if (out)
                *out = world.translation();
            return true;
        }
    } else {
        const char* component = path + 1;
        const size_t length = std::strcspn(component, "|\\");
        // The component only has to match the start of the name.
        if (name && std::strncmp(name, component, length) == 0) {
            if (component[length] == '\0') {
                if (out)
                    *out = world.translation();
                return true;
            }
            if (child && child->GetPositionByPath(component + length, out, childWorld, time))
                return true;
        }
    }
    // The children's matrix, worked out above, is used for this search as well.
    return child && child->GetPositionByPath(path, out, childWorld, time);
}

bool CModelNode::WriteOwnChunk(CChunkWriter& writer)
{
    // The base node writes only its node chunk with the id for its kind, and no data of its own.
    return BeginNodeChunk(writer, *this, 0, ChunkIdForKind(modelKind)) && writer.EndChunk();
}

// Reads the version, the index (the parent number that ParseTmfChunks attaches by) and the padded
// name; the name is set only when all three are read cleanly, though index is already overwritten.
bool CModelNode::ReadHead(CChunkReader& body, uint32_t& version)
{
    version = body.ReadU32();
    index = body.ReadU32();
    const char* text = body.ReadPaddedString();
    if (!body.Ok())
        return false;
    SetName(text);
    return true;
}

bool CModelNode::ReadChunk(CChunkReader& body)
{
    uint32_t version;
    return ReadHead(body, version);
}

uint32_t CModelNode::GetSize()
{
    // The name's length plus a fixed 16; a node without a name counts 16.
    return uint32_t(name ? std::strlen(name) : 0) + 16;
}

// ---------------------------------------------------------------- tree helpers

static bool IsMeshOrLocator(const CModelNode* n)
{
    return n->modelKind == CModelNode::KIND_MESH || n->modelKind == CModelNode::KIND_LOCATOR;
}

// Post-order: each child is pruned first and deleted with its subtree when nothing under it
// survives, and its next sibling is read before the deletion so the walk can go on. A node
// survives when it is a mesh or a locator or still has a child, so a frame whose only child is an
// empty frame loses that child and then reports itself empty.
bool CModelNode::PruneEmptyBranches()
{
    CModelNode* c = FirstModelChild();
    while (c) {
        CModelNode* after = c->NextModel();
        if (!c->PruneEmptyBranches())
            c->DeleteWithChildren();
        c = after;
    }
    return IsMeshOrLocator(this) || firstChild != nullptr;
}

// Deletes marked nodes while they are the first child or the next sibling of a node in the walk,
// repeating while the one that moves up is marked too, then goes on into the children. The node
// the call starts on is never deleted itself.
void CModelNode::DeleteMarkedChildren()
{
    for (CModelNode* n = this; n; n = n->NextModel()) {
        while (n->firstChild && static_cast<CModelNode*>(n->firstChild)->deleteMark)
            n->firstChild->DeleteWithChildren();
        while (n->next && static_cast<CModelNode*>(n->next)->deleteMark)
            n->next->DeleteWithChildren();
        if (CModelNode* c = n->FirstModelChild())
            c->DeleteMarkedChildren();
    }
}

// Depth first over the chain from first, stopping at the first mesh whose test returns true; the
// Set functions pass tests that always return false, so every mesh is visited.
template <class Test>
static bool AnyMesh(CModelNode* first, Test test)
{
    for (CModelNode* n = first; n; n = n->NextModel()) {
        if (n->modelKind == CModelNode::KIND_MESH && test(static_cast<CMeshNode*>(n)))
            return true;
        if (n->FirstModelChild() && AnyMesh(n->FirstModelChild(), test))
            return true;
    }
    return false;
}

bool CModelNode::AnyMeshWithFlagA()
{
    return AnyMesh(this, [](CMeshNode* m) { return m->complex != 0; });
}

bool CModelNode::AnyMeshWithFlagB()
{
    return AnyMesh(this, [](CMeshNode* m) { return m->smooth != 0; });
}

bool CModelNode::AnyMeshInside()
{
    return AnyMesh(this, [](CMeshNode* m) { return m->inside != 0; });
}

void CModelNode::SetMeshFlagA(bool value)
{
    AnyMesh(this, [value](CMeshNode* m) {
        m->complex = value;
        return false;
    });
}

void CModelNode::SetMeshFlagB(bool value)
{
    AnyMesh(this, [value](CMeshNode* m) {
        m->smooth = value;
        return false;
    });
}

// ---------------------------------------------------------------- model tree

void CModelNode::InsertIntoTree(uint32_t parentItem, const char* inheritedName)
{
    // Every change below goes through the tree control, so nothing happens without one.
    CTreeControl* tree = ModelTreeView.control;
    if (!tree)
        return;
    auto decorate = [tree](CModelNode* n) {
        const bool holed = n->modelKind == KIND_MESH && static_cast<CMeshNode*>(n)->hole;
        // Image is the kind minus 2, at least 0, plus 4 for a node with spareFlag or deleteMark
        // set or a mesh with a hole; kind 4 marked for deletion gives 6.
        const int image = std::max(n->modelKind - 2, 0) + (n->spareFlag || n->deleteMark || holed ? 4 : 0);
        tree->SetItemImage(n->id, image, image);
        tree->Expand(n->id);
    };
    // With parentItem 0 the view is rebuilt: all items go, this node becomes the one top item and
    // is selected, and its children follow below it.
    if (parentItem == 0) {
        tree->DeleteAllItems();
        id = tree->InsertItem(name ? name : "", 0);
        decorate(this);
        tree->SelectItem(id);
        if (CModelNode* c = FirstModelChild())
            c->InsertIntoTree(id, nullptr);
        return;
    }
    // Unless fullView is on, a node whose first child is a mesh or locator gets no item of its
    // own; that child is listed in its place under the node's name. Locators are listed only with
    // locatorDisplay on. A node without an item gets id 0, and its children hang under the nearest
    // listed ancestor.
    for (CModelNode* n = this; n; n = n->NextModel()) {
        // inheritedName applies only to the first node of the chain, the child listed in place of
        // its parent.
        const char* text = n == this && inheritedName ? inheritedName : n->name;
        CModelNode* c = n->FirstModelChild();
        const bool merge =
            !ModelTreeView.fullView && c && (c->modelKind == KIND_MESH || c->modelKind == KIND_LOCATOR);
        const bool listed = !merge && (n->modelKind != KIND_LOCATOR || ModelTreeView.locatorDisplay);
        n->id = listed ? tree->InsertItem(text ? text : "", parentItem) : 0;
        if (n->id)
            decorate(n);
        if (c)
            c->InsertIntoTree(n->id ? n->id : parentItem, merge ? text : nullptr);
    }
}

// Item 0 means the current selection. A listed node matches by its own id and reports no child. A
// node merged away (id 0, full view off) matches when its first child, a mesh or locator, holds
// the item; the node is returned and that child goes to *child. The first match in depth-first
// order is returned.
CModelNode* CModelNode::FindSelectedInTree(CModelNode** node, CModelNode** child, uint32_t item)
{
    if (item == 0)
        item = SelectedModelTreeItem();
    if (item == 0)
        return nullptr;
    for (CModelNode* n = this; n; n = n->NextModel()) {
        CModelNode* c = n->FirstModelChild();
        if (n->id == item) {
            if (node)
                *node = n;
            if (child)
                *child = nullptr;
            return n;
        }
        if (!ModelTreeView.fullView && n->id == 0 && c && c->id == item &&
            (c->modelKind == KIND_MESH || c->modelKind == KIND_LOCATOR)) {
            if (node)
                *node = n;
            if (child)
                *child = c;
            return n;
        }
        if (c)
            if (CModelNode* found = c->FindSelectedInTree(node, child, item))
                return found;
    }
    return nullptr;
}

// ---------------------------------------------------------------- model file

static bool IsTmfNodeId(uint32_t id)
{
    return id == ChunkId("ROOT") || id == ChunkId("FRAM") || id == ChunkId("JOIN") || id == ChunkId("MESH") ||
           id == ChunkId("LOCA");
}

// A node's reader takes its whole body but the padding: a body of another kind of node (a
// damaged id) or one whose counts were damaged leaves more.
static bool NodeBodyUsedUp(const CChunkReader& body)
{
    return body.Remaining() < 4;
}

// Reads chunks until an END chunk of length 0, which alone sets result.ok and records where the
// model ended. Each node chunk is attached by the parent number in its index field. ROOT fills the
// given root in place. Unknown ids, a second ROOT and damaged or unattachable nodes are logged and
// counted in skipped. root->Prepare runs whether or not END was reached.
STmfParseResult ParseTmfChunks(const void* data, size_t size, CRootNode* root, const char* source)
{
    STmfParseResult result;
    if (!source)
        source = "model";
    // Entry 0 stands for "no parent", entry 1 is the root. Damaged nodes keep
    // their place as null so that later parent numbers still line up.
    std::vector<CModelNode*> table{nullptr, root};
    CParentTable<CModelNode> parents(table);
    CChunkReader file(data, size);
    bool rootRead = false;
    for (;;) {
        SChunkHeader header;
        CChunkReader body;
        // Model chunks are bounded by the data only: a big mesh may pass the
        // section limit of the world file's own chunks.
        const EChunkResult r = file.NextChunk(header, body, SIZE_MAX);
        if (r != CHUNK_OK) {
            NoteLoadLoss("%s: %s at offset %zu, no END chunk", source, ChunkResultText(r), file.FileOffset());
            break;
        }
        const uint32_t id = header.id;
        if (id == ChunkId("END ") && header.length == 0) {
            result.ok = true;
            result.end = file.Offset();
            break;
        }
        // The file's magic leads it; the root comes once. Any other chunk is a node whose id
        // was damaged: it keeps its place, so that later parent numbers still line up.
        const bool magic = id == ChunkId("TMF ") && header.length == 0 && header.offset == 0;
        const bool secondRoot = id == ChunkId("ROOT") && rootRead;
        if (magic)
            continue;
        if (secondRoot || !IsTmfNodeId(id)) {
            NoteLoadLoss("%s: %s chunk at offset %zu skipped: %s", source, ChunkIdText(id).c_str(),
                         header.offset, secondRoot ? "the model has one root" : "no node of a model");
            // A marker holds no node (the damaged magic of a model file).
            if (header.length > 0)
                parents.Skip();
            ++result.skipped;
            continue;
        }
        if (id == ChunkId("ROOT")) {
            rootRead = true;
            // ReadChunk overwrites index, so the root's value from before the read is put back. A
            // damaged ROOT is logged but the root stays in the tree, with whatever was read into
            // it.
            const uint32_t keep = root->index;
            if (!root->ReadChunk(body) || !NodeBodyUsedUp(body))
                NoteLoadLoss("%s: damaged ROOT chunk at offset %zu", source, header.offset);
            root->index = keep;
            continue;
        }
        // The node is owned here until it is attached: a skipped node is deleted when the loop
        // moves on, and release hands an attached node to the tree.
        std::unique_ptr<CModelNode> node;
        if (id == ChunkId("FRAM"))
            node = std::make_unique<CFrameNode>();
        else if (id == ChunkId("JOIN"))
            node = std::make_unique<CJointNode>();
        else if (id == ChunkId("MESH"))
            node = std::make_unique<CMeshNode>();
        else
            node = std::make_unique<CLocatorNode>();
        if (!node->ReadChunk(body) || !NodeBodyUsedUp(body)) {
            NoteLoadLoss("%s: damaged %s chunk at offset %zu skipped", source, ChunkIdText(id).c_str(),
                         header.offset);
            parents.Skip();
            ++result.skipped;
            continue;
        }
        const uint32_t parentNumber = node->index;
        const auto attached = parents.Attach(node.get(), parentNumber);
        if (attached != parents.ATTACHED) {
            NoteLoadLoss("%s: %s chunk at offset %zu %s (%u), skipped", source, ChunkIdText(id).c_str(),
                         header.offset, parents.Why(attached), parentNumber);
            ++result.skipped;
            continue;
        }
        node.release();
    }
    root->Prepare();
    return result;
}

// Errors are logged with the path and also returned through error when it is not null. On success
// the caller receives a new root. The current folder is left as the model's folder;
// CopyModelThroughTempFile keeps its own folder with a scope.
CRootNode* LoadTmf(const char* path, std::string* error)
{
    auto fail = [&](const std::string& why) -> CRootNode* {
        LogPrintf("%s: %s", path ? path : "(no file)", why.c_str());
        if (error)
            *error = why;
        return nullptr;
    };
    if (!path)
        return fail("no file name");
    // Model paths come from game data in the Windows form.
    const std::filesystem::path native = platform::ResolvePath(path);
    FILE* f = platform::OpenFile(native.string(), "rb");
    if (!f)
        return fail("cannot open");
    std::vector<uint8_t> data;
    uint8_t head[8];
    std::string why;
    // Only the first four bytes of the 8-byte head are checked, and the head is not passed to the
    // parser, which starts at the data after it.
    if (std::fread(head, 1, 8, f) != 8 || std::memcmp(head, "TMF ", 4) != 0) {
        why = "not a model file";
    } else if (std::fseek(f, 0, SEEK_END) != 0) {
        why = "cannot read";
    } else {
        const long size = std::ftell(f);
        // A file of exactly 8 bytes gives empty data, and the parse then fails for lack of an END
        // chunk.
        if (size < 8 || std::fseek(f, 8, SEEK_SET) != 0) {
            why = "cannot read";
        } else {
            data.resize(size_t(size) - 8);
            if (!data.empty() && std::fread(data.data(), 1, data.size(), f) != data.size())
                why = "short read";
        }
    }
    std::fclose(f);
    if (!why.empty())
        return fail(why);
    // Texture names in the model are relative to its folder: read from there, and kept as the
    // whole paths of their files when that is not the level's.
    std::error_code ec;
    // Lives through the parse, so the texture paths read meanwhile are taken relative to the
    // model's file.
    const CTexturePathsReadFrom texturePaths(native);
    const auto folder = native.parent_path();
    if (!folder.empty())
        std::filesystem::current_path(folder, ec);
    // A root that fails to parse is deleted here; any other root goes to the caller.
    auto* root = new CRootNode(nullptr);
    const STmfParseResult r = ParseTmfChunks(data.data(), data.size(), root, path);
    if (!r.ok) {
        delete root;
        return fail("damaged: the model ends without its END chunk");
    }
    // A damaged id can make "END " of a node's: the nodes after it are lost.
    if (r.end < data.size())
        NoteLoadLoss("%s: %zu byte(s) after the END chunk at offset %zu lost", path, data.size() - r.end,
                     r.end);
    return root;
}
