/*
 * Loads a .x model into a CRootNode. LoadXFile finds the bytes, either a "Model" resource or the
 * named file, and checks the "xof " head before reading the rest. LoadXFileBytes parses them with
 * XFile and hands each top-level Frame and Mesh to XReadFrame or XReadMesh. XReadFrame builds
 * CFrameNode subtrees recursively, and XReadMesh turns Mesh data and its normal, texture
 * coordinate and material children into a CMeshNode. One XReader is shared by the whole walk: it
 * counts nodes and vertices against the limits and tracks open frames and depth. Malformed parts
 * are logged and left out, and the load as a whole still succeeds.
 */
#include "GAMES/Rulo2/editor/import/XImport.h"

#include <cmath>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "GAMES/Rulo2/editor/import/ImportText.h"
#include "GAMES/Rulo2/editor/import/XFile.h"
#include "GAMES/Rulo2/world/CFrameNode.h"
#include "GAMES/Rulo2/world/CMeshNode.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/ParentTable.h"
#include "LIBS/System/LogPrintf.h"
#include "platform/files/Files.h"
#include "platform/resources/Resources.h"

using xfile::XFile;
using xfile::XObject;

namespace {

// References let one object appear many times; these bound what a small
// file can make the reader build.
constexpr int kMaxNodes = 100000;
// At most 16777216 vertices, summed over every mesh the file makes, including meshes repeated by
// reference.
constexpr size_t kMaxVertices = size_t(1) << 24;
// Caps the material count a list may declare before blocks.assign allocates that many.
constexpr uint32_t kMaxMaterials = 65536;

// The state of one load walk, passed by reference through every frame and mesh read.
struct XReader
{
    const XFile& file;
    int nodes = 0;
    size_t vertices = 0;
    // Frames open on the current path, compared against kMaxTreeDepth.
    uint32_t depth = 0;
    // Frames being read: a reference back to one of them would never end.
    std::unordered_set<const XObject*> open;

    std::string Where(const XObject& o) const { return file.Where(o.offset); }
};

// Reads an object's data in order, by the template's fields.
class XData
{
public:
    explicit XData(const XObject& o) : o_(o) {}

    // Numbers not yet read. Never negative, because pos only advances after a bounds check.
    size_t Left() const { return o_.numbers.size() - pos; }
    // A count or index: a whole number that fits 32 bits unsigned.
    bool Dword(uint32_t& v)
    {
        if (pos >= o_.numbers.size())
            return false;
        const double d = o_.numbers[pos];
        // The negated form also rejects NaN, for which both comparisons are false. For example,
        // 7.0 gives 7, while 3.5, -1 and 4294967296 are refused and pos stays put.
        if (!(d >= 0 && d <= 4294967295.0) || std::floor(d) != d)
            return false;
        v = uint32_t(d);
        ++pos;
        return true;
    }
    bool Float(float& v)
    {
        if (pos >= o_.numbers.size())
            return false;
        v = float(o_.numbers[pos++]);
        return true;
    }
    bool Floats(float* v, int n)
    {
        // Reads all n or none: with 2 numbers left and n of 3, it returns false and pos is
        // unchanged.
        if (Left() < size_t(n))
            return false;
        for (int i = 0; i < n; ++i)
            v[i] = float(o_.numbers[pos++]);
        return true;
    }

private:
    const XObject& o_;
    size_t pos = 0;
};

// The children of an object with references resolved; unresolved ones drop out.
std::vector<const XObject*> Children(const XObject& o)
{
    // References that Parse could not resolve have a null object and are skipped without a log
    // line.
    std::vector<const XObject*> out;
    for (const XObject::Child& c : o.children)
        if (c.object)
            out.push_back(c.object);
    return out;
}

// The 11 numbers fill colour slots 0-3 and 4-7 (face RGBA, both), 16 (power), 8-10 (specular) and
// 12-14 (emissive). With fewer numbers, the block keeps its default values.
void XReadMaterialData(CSurfaceMaterial& block, const XObject& material, const XReader& r)
{
    // Face colour RGBA, power, specular RGB, emissive RGB.
    float v[11];
    XData data(material);
    if (!data.Floats(v, 11)) {
        LogPrintf("%s: material '%s' has %zu of its 11 numbers: left grey", r.Where(material).c_str(),
                  material.name.c_str(), material.numbers.size());
        return;
    }
    for (int i = 0; i < 4; ++i)
        block.colour[i] = block.colour[4 + i] = v[i];
    block.colour[16] = v[4];
    for (int i = 0; i < 3; ++i) {
        block.colour[8 + i] = v[5 + i];
        block.colour[12 + i] = v[8 + i];
    }
}

// Material children fill the blocks in file order. Any beyond the declared count are ignored, and
// blocks with no Material stay default.
void XReadMaterial(const XObject& list, std::vector<CSurfaceMaterial>& blocks, const XReader& r)
{
    size_t next = 0;
    for (const XObject* c : Children(list))
        if (c->type == "Material" && next < blocks.size())
            XReadMaterialData(blocks[next++], *c, r);
}

// Material count, face count and one material number per face; null (with
// a log line) when the list cannot be used.
bool ReadMaterialList(const XObject& list, uint32_t faceCount, std::vector<int32_t>& table,
                      std::vector<CSurfaceMaterial>& blocks, const XReader& r, const std::string& mesh)
{
    XData data(list);
    uint32_t materials = 0, faces = 0;
    // Checking faces against Left() bounds the loop below before any table entry is pushed.
    if (!data.Dword(materials) || !data.Dword(faces) || faces > data.Left() || materials > kMaxMaterials) {
        LogPrintf("%s: material list of mesh '%s' has counts its data do not hold: left out",
                  r.Where(list).c_str(), mesh.c_str());
        return false;
    }
    if (faces != faceCount) {
        LogPrintf("%s: material list of mesh '%s' is for %u faces, the mesh has %u: left out",
                  r.Where(list).c_str(), mesh.c_str(), faces, faceCount);
        return false;
    }
    // The table starts with the material count and a 0, then one material per face. For example, 2
    // materials and 3 faces give {2, 0, m0, m1, m2}.
    table.assign({int32_t(materials), 0});
    for (uint32_t i = 0; i < faces; ++i) {
        uint32_t m = 0;
        if (!data.Dword(m) || m >= materials) {
            LogPrintf("%s: material list of mesh '%s': face %u has material %u of %u: left out",
                      r.Where(list).c_str(), mesh.c_str(), i, m, materials);
            return false;
        }
        table.push_back(int32_t(m));
    }
    // Blocks are made only once every face's material number has passed its check.
    blocks.assign(materials, CSurfaceMaterial());
    XReadMaterial(list, blocks, r);
    return true;
}

// Vertex count, then x y z per vertex, then face count, then for each face its corner count and
// indices. Faces are stored flat as n followed by n indices, e.g. {3, 0, 1, 2, 4, 2, 3, 4, 5} for
// a triangle and a quad.
bool XReadMesh(CModelNode& parent, const XObject& o, XReader& r)
{
    XData data(o);
    uint32_t vertexCount = 0, faceCount = 0;
    // The divide by 3 ensures every vertex's Floats call below succeeds. For example, 10 numbers
    // left allow at most 3 vertices.
    bool ok = data.Dword(vertexCount) && vertexCount <= data.Left() / 3;
    std::vector<MeshVertex> vertices;
    if (ok) {
        vertices.resize(vertexCount);
        for (MeshVertex& v : vertices) {
            v = MeshVertex{};
            data.Floats(&v.x, 3);
        }
        ok = data.Dword(faceCount) && faceCount <= data.Left();
    }
    std::vector<int32_t> faces;
    for (uint32_t f = 0; ok && f < faceCount; ++f) {
        uint32_t n = 0;
        // A corner count larger than the numbers left cannot be filled, so it fails the mesh
        // instead of running past the data.
        ok = data.Dword(n) && n <= data.Left();
        faces.push_back(int32_t(ok ? n : 0));
        for (uint32_t c = 0; ok && c < n; ++c) {
            uint32_t index = 0;
            // A number that is no vertex index leaves the polygon to the mesh's check.
            faces.push_back(data.Dword(index) && index < vertexCount ? int32_t(index) : -1);
        }
    }
    if (!ok) {
        LogPrintf("%s: mesh '%s' has counts its data do not hold: left out", r.Where(o).c_str(),
                  o.name.c_str());
        return false;
    }
    // Limits are checked after the data is known to be whole and before anything is counted, so a
    // refused mesh adds nothing to the totals.
    if (r.vertices + vertexCount > kMaxVertices || r.nodes >= kMaxNodes) {
        LogPrintf("%s: mesh '%s' left out: the file makes too many vertices", r.Where(o).c_str(),
                  o.name.c_str());
        return false;
    }
    r.vertices += vertexCount;
    ++r.nodes;

    bool normals = false;
    std::vector<int32_t> table;
    std::vector<CSurfaceMaterial> blocks;
    for (const XObject* c : Children(o)) {
        if (c->type == "MeshMaterialList") {
            // A later material list replaces an earlier one; a list that fails leaves the mesh
            // with none.
            table.clear();
            blocks.clear();
            if (!ReadMaterialList(*c, faceCount, table, blocks, r, o.name)) {
                table.clear();
                blocks.clear();
            }
        } else if (c->type == "MeshNormals") {
            XData n(*c);
            uint32_t count = 0;
            // Normal i belongs to vertex i; the face normals are not used.
            if (n.Dword(count) && count == vertexCount && count <= n.Left() / 3) {
                // Both the count and Left()/3 were checked, so each call reads a full normal.
                for (MeshVertex& v : vertices)
                    n.Floats(&v.nx, 3);
                normals = true;
            } else {
                LogPrintf("%s: normals of mesh '%s' do not match its %u vertices: computed instead",
                          r.Where(*c).c_str(), o.name.c_str(), vertexCount);
            }
        } else if (c->type == "MeshTextureCoords") {
            XData t(*c);
            uint32_t count = 0;
            if (t.Dword(count) && count == vertexCount && count <= t.Left() / 2) {
                for (MeshVertex& v : vertices)
                    t.Floats(&v.u, 2);
            } else {
                LogPrintf("%s: texture coordinates of mesh '%s' do not match its %u vertices: left out",
                          r.Where(*c).c_str(), o.name.c_str(), vertexCount);
            }
        }
    }
    // Without an accepted material list, null is passed for both material arguments.
    auto* mesh = new CMeshNode(o.name.c_str(), int32_t(vertexCount), vertices.data(), int32_t(faceCount),
                               faces.data(), blocks.empty() ? nullptr : blocks.data(),
                               table.empty() ? nullptr : table.data(), nullptr);
    // Normals are computed only when no MeshNormals child matched the vertex count.
    if (!normals)
        mesh->ComputeNormals();
    parent.AddChild(mesh);
    return true;
}

bool XReadFrame(CModelNode& parent, const XObject& o, XReader& r)
{
    // The open set holds the frames on the current path, so a reference back to an ancestor stops
    // here instead of recursing forever.
    if (r.open.count(&o)) {
        LogPrintf("%s: frame '%s' refers to itself: left out", r.Where(o).c_str(), o.name.c_str());
        return false;
    }
    // References can chain frames deeper than the file nests them; the meshes
    // of a frame must stay within what a model file holds.
    if (r.nodes >= kMaxNodes || r.depth + 1 >= kMaxTreeDepth) {
        LogPrintf("%s: frame '%s' left out: the file makes too many nodes or nests them too deep",
                  r.Where(o).c_str(), o.name.c_str());
        return false;
    }
    // Counted before the children are read, so nested frames and meshes see this frame in the
    // totals and depth.
    ++r.nodes;
    ++r.depth;
    r.open.insert(&o);
    // Held by unique_ptr until given to the parent, so a frame left out for a bad matrix is
    // destroyed rather than attached.
    auto frame = std::make_unique<CFrameNode>(o.name.c_str());
    frame->scaling = CVector(1, 1, 1);
    for (const XObject* c : Children(o)) {
        if (c->type == "Frame") {
            XReadFrame(*frame, *c, r);
        } else if (c->type == "Mesh") {
            XReadMesh(*frame, *c, r);
        } else if (c->type == "FrameTransformMatrix") {
            // Taken as it stands: row vectors, translation in the last row. Without a whole
            // matrix the frame's children would stand anywhere: the frame goes with them.
            if (c->numbers.size() != 16) {
                LogPrintf("%s: matrix of frame '%s' has %zu numbers, not 16: frame left out",
                          r.Where(*c).c_str(), o.name.c_str(), c->numbers.size());
                // The early return must undo the open mark and the depth; otherwise later
                // references to this frame would be reported as self-references, and depth would
                // stay too high.
                r.open.erase(&o);
                --r.depth;
                return false;
            }
            // With several matrix children, the last one read stands.
            for (int i = 0; i < 16; ++i)
                frame->localMatrix[i] = float(c->numbers[size_t(i)]);
        }
    }
    r.open.erase(&o);
    --r.depth;
    parent.AddChild(frame.release());
    return true;
}

} // namespace

bool LoadXFileBytes(std::string_view bytes, CRootNode& root, const char* source, std::string* why)
{
    XFile file;
    std::string refusal;
    switch (file.Parse(bytes, source)) {
    case XFile::Result::OK:
        break;
    case XFile::Result::COMPRESSED:
        refusal = std::string(source) + ": compressed .x files are not supported";
        break;
    case XFile::Result::NOT_X:
        // Bytes that are not .x give false with no log line and no reason in why.
        return false;
    case XFile::Result::DAMAGED:
        refusal = file.Error();
        break;
    }
    if (!refusal.empty()) {
        LogPrintf("%s", refusal.c_str());
        if (why)
            *why = refusal;
        return false;
    }
    // A fresh reader per load, so the limits apply to each file on its own.
    XReader reader{file, 0, 0, 0, {}};
    for (const XObject* o : file.TopLevel()) {
        if (o->type == "Frame")
            XReadFrame(root, *o, reader);
        else if (o->type == "Mesh")
            XReadMesh(root, *o, reader);
    }
    // Prepared even when no frame or mesh was read.
    root.Prepare();
    return true;
}

CRootNode* LoadXFile(const char* name, std::string* why)
{
    if (!name || !*name)
        return nullptr;
    const std::filesystem::path resource = platform::FindResource("Model", name);
    const std::string path = resource.empty() ? std::string(name) : resource.string();
    std::string bytes;
    // Only 4 bytes are read first; the whole file is read into the same string only once they are
    // "xof ".
    if (!importtext::ReadFileHead(path.c_str(), 4, bytes) || bytes != "xof " ||
        !platform::ReadFile(path, bytes))
        return nullptr;
    auto root = std::make_unique<CRootNode>(name);
    if (!LoadXFileBytes(bytes, *root, name, why))
        return nullptr;
    // The caller owns the returned root.
    return root.release();
}
