/*
 * Collects geometry per material, one material for each distinct look, each holding its own vertex
 * and index lists, then flattens them all into one mesh node. Quad splits a face into tile-sized
 * cells because each cell maps the whole texture from 0 to 1; Box and Roof are built from Quad and
 * Triangle. The turns, and any shift, are applied only when BuildMesh runs. Centre measures the
 * turned bounds so that BuildModel can move the mesh onto its origin. Texture coordinates are
 * moved into each texture's page entry after the vertices are handed to the mesh.
 */
#include "tools/make-sample-data/MeshBuilder.h"

#include <algorithm>
#include <cmath>

#include "GAMES/Rulo2/world/CRootNode.h"
#include "tools/make-sample-data/SampleData.h"

namespace sample {

namespace {

CVector Cross(const CVector& a, const CVector& b)
{
    return CVector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

CVector Normalised(const CVector& v)
{
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero-length vector yields straight up instead of dividing by zero.
    return l > 0 ? CVector(v.x / l, v.y / l, v.z / l) : CVector(0, 1, 0);
}

float Length(const CVector& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

MeshVertex Vertex(const CVector& p, const CVector& n, float u, float v)
{
    // u and v go in twice, so one pair can be moved into the page entry while the other keeps the
    // texture's own coordinates.
    return MeshVertex{p.x, p.y, p.z, n.x, n.y, n.z, u, v, u, v};
}

bool SameLook(const SLook& a, const SLook& b)
{
    return a.texture == b.texture && a.r == b.r && a.g == b.g && a.b == b.b && a.glow == b.glow &&
           a.tile == b.tile;
}

} // namespace

CVector Turn(const CVector& v, int quarterTurns)
{
    CVector r = v;
    // The count is brought into 0..3, so -1 gives three steps. Each step maps (x, y, z) to (-z, y,
    // x), e.g. (0, 0, -1) to (1, 0, 0).
    for (int i = 0; i < ((quarterTurns % 4) + 4) % 4; ++i)
        r = CVector(-r.z, r.y, r.x);
    return r;
}

int CMeshBuilder::Material(const SLook& look)
{
    // A linear search with exact float comparison, so looks that differ by any amount get separate
    // materials.
    for (size_t i = 0; i < materials.size(); ++i)
        if (SameLook(materials[i].look, look))
            return int(i);
    materials.push_back(SMaterial{look, {}, {}});
    return int(materials.size() - 1);
}

void CMeshBuilder::Cell(SMaterial& m, const CVector& corner, const CVector& right, const CVector& up,
                        const CVector& normal)
{
    // Indices count from the material's own first vertex and are 16-bit, so one material's
    // vertices must stay within uint16_t range.
    const auto base = uint16_t(m.vertices.size());
    // Lower left, upper left, upper right, lower right: clockwise from the front.
    m.vertices.push_back(Vertex(corner, normal, 0, 1));
    m.vertices.push_back(Vertex(corner + up, normal, 0, 0));
    m.vertices.push_back(Vertex(corner + up + right, normal, 1, 0));
    m.vertices.push_back(Vertex(corner + right, normal, 1, 1));
    // Two triangles share the diagonal from vertex 0 to vertex 2.
    for (uint16_t i : {0, 1, 2, 0, 2, 3})
        m.indices.push_back(uint16_t(base + i));
}

void CMeshBuilder::Quad(int material, const CVector& corner, const CVector& right, const CVector& up)
{
    SMaterial& m = materials[size_t(material)];
    // The normal is the negated cross product: right (1,0,0) and up (0,1,0) give (0,0,1), negated
    // to (0,0,-1), facing a viewer at -z.
    const CVector normal = Normalised(Cross(right, up) * -1.0f);
    // A tile size of zero or less falls back to 1.
    const float tile = m.look.tile > 0 ? m.look.tile : 1.0f;
    // Cell counts round each edge to whole tiles, at least one, and the cells stretch to fit. For
    // example, length 1.2 with tile 0.5 gives 2.4, which rounds to 2 cells of 0.6.
    const int nu = std::max(1, int(std::lround(Length(right) / tile)));
    const int nv = std::max(1, int(std::lround(Length(up) / tile)));
    const CVector du = right * (1.0f / float(nu)), dv = up * (1.0f / float(nv));
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i)
            Cell(m, corner + du * float(i) + dv * float(j), du, dv, normal);
}

void CMeshBuilder::Triangle(int material, const CVector& a, const CVector& b, const CVector& c)
{
    SMaterial& m = materials[size_t(material)];
    const CVector normal = Normalised(Cross(b - a, c - a) * -1.0f);
    const auto base = uint16_t(m.vertices.size());
    m.vertices.push_back(Vertex(a, normal, 0, 1));
    // The apex takes the top middle of the texture.
    m.vertices.push_back(Vertex(b, normal, 0.5f, 0));
    m.vertices.push_back(Vertex(c, normal, 1, 1));
    for (uint16_t i : {0, 1, 2})
        m.indices.push_back(uint16_t(base + i));
}

void CMeshBuilder::Box(int material, const CVector& lo, const CVector& hi, unsigned faces)
{
    const float dx = hi.x - lo.x, dy = hi.y - lo.y, dz = hi.z - lo.z;
    // Each face's corner and edge order make the negated cross product point outward. For example,
    // bit 32 uses right (-dx,0,0) and up (0,0,dz), giving -y.
    if (faces & 1)
        Quad(material, CVector(lo.x, lo.y, lo.z), CVector(dx, 0, 0), CVector(0, dy, 0));
    if (faces & 2)
        Quad(material, CVector(hi.x, lo.y, hi.z), CVector(-dx, 0, 0), CVector(0, dy, 0));
    if (faces & 4)
        Quad(material, CVector(lo.x, lo.y, hi.z), CVector(0, 0, -dz), CVector(0, dy, 0));
    if (faces & 8)
        Quad(material, CVector(hi.x, lo.y, lo.z), CVector(0, 0, dz), CVector(0, dy, 0));
    if (faces & 16)
        Quad(material, CVector(lo.x, hi.y, lo.z), CVector(dx, 0, 0), CVector(0, 0, dz));
    if (faces & 32)
        Quad(material, CVector(hi.x, lo.y, lo.z), CVector(-dx, 0, 0), CVector(0, 0, dz));
}

void CMeshBuilder::Roof(int material, int gableMaterial, const CVector& lo, const CVector& hi, float overhang)
{
    const float x0 = lo.x - overhang, x1 = hi.x + overhang;
    const float z0 = lo.z - overhang, z1 = hi.z + overhang, zm = (lo.z + hi.z) / 2;
    // The eaves drop along the roof slope, which is the rise over half the depth. For lo.y 2, hi.y
    // 3, depth 4 and overhang 0.2, the slope is 0.5, so y0 is 2 - 0.1 = 1.9.
    const float y0 = lo.y - overhang * (hi.y - lo.y) / ((hi.z - lo.z) / 2), y1 = hi.y;
    // The two slopes run from the eaves, widened by the overhang in x and z, up to the ridge at
    // zm, height y1.
    Quad(material, CVector(x0, y0, z0), CVector(x1 - x0, 0, 0), CVector(0, y1 - y0, zm - z0));
    Quad(material, CVector(x1, y0, z1), CVector(x0 - x1, 0, 0), CVector(0, y1 - y0, zm - z1));
    // Gable ends flush with the walls below.
    Triangle(gableMaterial, CVector(lo.x, lo.y, hi.z), CVector(lo.x, hi.y, zm), CVector(lo.x, lo.y, lo.z));
    Triangle(gableMaterial, CVector(hi.x, lo.y, lo.z), CVector(hi.x, hi.y, zm), CVector(hi.x, lo.y, hi.z));
}

bool CMeshBuilder::Empty() const
{
    for (const SMaterial& m : materials)
        if (!m.indices.empty())
            return false;
    return true;
}

CVector CMeshBuilder::Centre() const
{
    // These are sentinel bounds. If there are no vertices, lo.x stays above hi.x and the origin is
    // returned.
    CVector lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
    for (const SMaterial& m : materials)
        for (const MeshVertex& mv : m.vertices) {
            // Bounds are measured after the turn, so the centre matches where BuildMesh puts the
            // vertices.
            const CVector v = Turn(CVector(mv.x, mv.y, mv.z), turns);
            lo = CVector(std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z));
            hi = CVector(std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z));
        }
    return lo.x <= hi.x ? (lo + hi) * 0.5f : CVector(0, 0, 0);
}

CMeshNode* CMeshBuilder::BuildMesh(const char* name, const CVector& shift) const
{
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
    std::vector<const SMaterial*> used;
    // Materials without indices are dropped, so mesh material k need not be builder material k.
    for (const SMaterial& m : materials)
        if (!m.indices.empty())
            used.push_back(&m);
    if (used.empty())
        return nullptr;
    auto* mesh = new CMeshNode(name);
    mesh->SetMaterialCount(int32_t(used.size()));
    for (size_t k = 0; k < used.size(); ++k) {
        const SMaterial& m = *used[k];
        CMeshMaterial& out = mesh->materials[k];
        // Each material records its own slice of the combined vertex and index arrays.
        out.firstVertex = int32_t(vertices.size());
        out.vertexCount = int32_t(m.vertices.size());
        out.firstIndex = int32_t(indices.size());
        out.indexCount = int32_t(m.indices.size());
        for (MeshVertex v : m.vertices) {
            const CVector p = Turn(CVector(v.x, v.y, v.z), turns) + shift;
            const CVector n = Turn(CVector(v.nx, v.ny, v.nz), turns);
            v.x = p.x;
            v.y = p.y;
            v.z = p.z;
            v.nx = n.x;
            v.ny = n.y;
            v.nz = n.z;
            vertices.push_back(v);
        }
        // Indices count from the material's first vertex.
        indices.insert(indices.end(), m.indices.begin(), m.indices.end());
        // The existing comments mark offsets 0, 4 and 12 as diffuse, ambient and emissive; offsets
        // 3 and 7 get an alpha of 1.
        float* colour = out.surface->colour;
        const float rgb[3] = {m.look.r, m.look.g, m.look.b};
        for (int i = 0; i < 3; ++i) {
            colour[i] = rgb[i];                    // diffuse
            colour[4 + i] = rgb[i];                // ambient
            colour[12 + i] = rgb[i] * m.look.glow; // emissive
        }
        colour[3] = colour[7] = 1.0f;
        if (m.look.texture) {
            out.textureName = m.look.texture->path;
            out.pageNumber = m.look.texture->pageNumber;
            out.pageEntry = m.look.texture->pageEntry;
            out.entryRect[0] = out.entryRect[1] = 0;
            out.entryRect[2] = out.entryRect[3] = 256;
        }
    }
    // The remap below edits mesh->vertices in place, so it must come after SetVertices.
    mesh->SetVertices(vertices.data(), int32_t(vertices.size()));
    // The drawn coordinates lie inside the page entry, as the editor fits them;
    // the file keeps the texture's own coordinates beside them.
    for (size_t k = 0; k < used.size(); ++k) {
        const SSampleTexture* t = used[k]->look.texture;
        // Untextured materials, and textures without a page size, keep their 0..1 coordinates.
        if (!t || t->pageWidth <= 0 || t->pageHeight <= 0)
            continue;
        const CMeshMaterial& m = mesh->materials[k];
        const float w = float(t->pageWidth), h = float(t->pageHeight);
        for (int32_t i = m.firstVertex; i < m.firstVertex + m.vertexCount; ++i) {
            MeshVertex& v = mesh->vertices[i];
            // The right and bottom edges are exclusive, hence the -1. With pageRect left 0, right
            // 65 and width 256, u = 1 becomes 64/256 = 0.25.
            v.u = v.u * float(t->pageRect[2] - t->pageRect[0] - 1) / w + float(t->pageRect[0]) / w;
            v.v = v.v * float(t->pageRect[3] - t->pageRect[1] - 1) / h + float(t->pageRect[1]) / h;
        }
    }
    mesh->SetIndices(indices.data(), int32_t(indices.size()));
    // Every three indices form one triangle.
    mesh->triangleCount = int32_t(indices.size() / 3);
    if (!outline.empty()) {
        std::vector<CVector> points;
        for (const CVector& p : outline)
            points.push_back(Turn(p, turns) + shift);
        mesh->SetShape(points.data(), int32_t(points.size()), outlineEdges.data(),
                       int32_t(outlineEdges.size()));
    }
    return mesh;
}

void CMeshBuilder::Outline(const std::vector<CVector>& points, const std::vector<int32_t>& edges)
{
    outline = points;
    outlineEdges = edges;
}

void CMeshBuilder::ClosedOutline(const std::vector<CVector>& points)
{
    std::vector<int32_t> edges;
    for (size_t i = 0; i < points.size(); ++i) {
        edges.push_back(int32_t(i));
        // The last point joins the first: four points give the pairs 0-1, 1-2, 2-3 and 3-0.
        edges.push_back(int32_t((i + 1) % points.size()));
    }
    Outline(points, edges);
}

CRootNode* CMeshBuilder::BuildModel(const char* name, CVector* centre) const
{
    const CVector c = Centre();
    // Shifting by minus the centre puts the mesh around the origin; the centre is handed back so
    // the caller can place it.
    CMeshNode* mesh = BuildMesh(name, -c);
    // When nothing was added, the result is null and `centre` is left untouched.
    if (!mesh)
        return nullptr;
    auto* root = new CRootNode();
    root->SetName(name);
    root->AddChild(mesh);
    root->Prepare();
    if (centre)
        *centre = c;
    return root;
}

} // namespace sample
