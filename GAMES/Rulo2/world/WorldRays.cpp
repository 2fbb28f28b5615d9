/*
 * Tests rays against world geometry and returns hits in world coordinates. The shape tests first
 * check a sphere around each object's position. Only then are the model's shape polygons, taken
 * from each mesh's first material, moved by the mesh matrix combined with ObjectWorldMatrix and
 * intersected; the triangle searches instead walk every material's index list. The choice of the
 * nearest hit goes through HitIsBetter, so a caller that stores a hit in *hit only gets points
 * that beat it. NodeChain recurses into groups and carries one shared state, so the first hit of a
 * whole search is taken whatever *hit held.
 */
#include "GAMES/Rulo2/world/WorldRays.h"

#include <cmath>
#include <vector>

#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/HouseFloors.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"

// Solves |w + t·direction|² = radius² for t and accepts a non-negative discriminant, so a tangent
// ray counts: origin (0,0,0), direction (1,0,0), centre (5,1,0) and radius 1 give 25 − (26 − 1)·1
// = 0.
bool RayHitsSphere(const CVector& origin, const CVector& direction, const CVector& centre, float radius)
{
    const CVector w = origin - centre;
    const double wd = CVector::dot(w, direction);
    const double ww = CVector::dot(w, w);
    const double dd = CVector::dot(direction, direction);
    return wd * wd - (ww - double(radius) * radius) * dd >= 0.0;
}

bool IntersectRayWithConvexPolygon(const CVector& origin, const CVector& direction, const CVector* points,
                                   int count, CVector* hit)
{
    // Fewer than three points define no plane.
    if (count < 3)
        return false;
    // The plane comes from the first three points only; the later points are not checked against
    // it.
    CVector n = CVector::cross(points[1] - points[0], points[2] - points[0]);
    n.normalize();
    const float dist = CVector::dot(n, points[0]);
    const float den = CVector::dot(n, direction);
    // A ray almost parallel to the plane is treated as missing it.
    if (den > -0.00001f && den < 0.00001f)
        return false;
    const float t = (dist - CVector::dot(n, origin)) / den;
    // Hits at or behind the origin, within a small tolerance, are rejected.
    if (t <= 0.00001f)
        return false;
    // The plane point is written to *hit before the inside test, so the caller sees it changed
    // even when the result is false.
    const CVector h = origin + direction * t;
    *hit = h;
    bool first = true, side0 = false;
    // Inside test: m lies in the plane at right angles to each edge, and the point must be on the
    // same side of every edge as of the first, which accepts either winding; a value of exactly
    // zero is grouped with the negative side.
    for (int i = 0; i < count; ++i) {
        const CVector edge = (i == 0 ? points[count - 1] : points[i - 1]) - points[i];
        CVector m = CVector::cross(n, edge);
        m.normalize();
        const bool side = (CVector::dot(m, h) - CVector::dot(m, points[i])) > 0.0f;
        if (first) {
            side0 = side;
            first = false;
        } else if (side != side0) {
            return false;
        }
    }
    return true;
}

bool IntersectRayWithPolygon(const CVector& origin, const CVector& direction, const CVector* points,
                             int count, CVector* hit, const CMatrix& matrix)
{
    if (count < 3)
        return false;
    // The transform works on a copy; the caller's points stay unchanged.
    std::vector<CVector> p(points, points + count);
    for (CVector& v : p)
        v.transform(matrix);
    // Flatness is judged on the untransformed points: all of them share point 0's y.
    bool flat = true;
    for (int i = 1; i < count; ++i)
        if (points[i].y != points[0].y)
            flat = false;
    // Triangles and flat polygons take the single convex test. The others are split into a fan
    // from point 0, so five points give triangles (0,1,2), (0,2,3) and (0,3,4).
    if (count < 4 || flat)
        return IntersectRayWithConvexPolygon(origin, direction, p.data(), count, hit);
    for (int k = 1; k <= count - 2; ++k) {
        const CVector tri[3] = {p[0], p[k], p[k + 1]};
        // The first fan triangle that is hit wins, not the nearest one.
        if (IntersectRayWithConvexPolygon(origin, direction, tri, 3, hit))
            return true;
    }
    return false;
}

CMatrix ObjectMatrix(const CWorldObject* object)
{
    // Indices 12 to 14 hold the translation, the same layout the homogeneous transform in
    // IntersectRayWithNodeList reads.
    CMatrix m;
    m.identity();
    const float c = std::cos(object->angle), s = std::sin(object->angle);
    m[0] = c;
    m[2] = -s;
    m[8] = s;
    m[10] = c;
    m[12] = object->position.x;
    m[13] = object->position.y;
    m[14] = object->position.z;
    return m;
}

void ScaleMatrixRows(CMatrix& matrix, float s)
{
    // A scale of 1 leaves the matrix as it is.
    if (s == 1.0f)
        return;
    // Skips indices 3, 7 and 11 and stops before 12, so only the nine rotation entries are scaled
    // and the translation stays put.
    for (int i = 0; i < 12; ++i)
        if (i % 4 != 3)
            matrix[i] *= s;
}

CMatrix ObjectWorldMatrix(const CWorldObject* object)
{
    CMatrix m = ObjectMatrix(object);
    ScaleMatrixRows(m, object->scale);
    return m;
}

bool HitIsBetter(const CVector& origin, const CVector& direction, const CVector& candidate,
                 const CVector& stored)
{
    // Only a direction whose y is exactly −1 counts as straight down; then the smaller drop from
    // the origin, that is the higher point, wins.
    if (direction.y == -1.0f)
        return (origin.y - candidate.y) < (origin.y - stored.y);
    return (candidate - origin).lengthSquared() < (stored - origin).lengthSquared();
}

namespace {

CRootNode* ShapeModel(CWorldObject* object)
{
    // An object without a model entry, or an entry without a model, yields null.
    CModelEntry* entry = object->ModelEntry();
    return entry ? entry->model : nullptr;
}

// The model's sphere at the size the object is drawn.
float ScaledRadius(const CWorldObject* object, const CRootNode* root)
{
    // fabs keeps the radius positive for a negative scale.
    return root->boundsRadius * std::fabs(object->scale);
}

// A part takes part in the shape tests through its first material, and only
// when that material starts at vertex 0 (each mesh once).
bool IsShapePart(const CMeshNode* mesh)
{
    return mesh->materialCount > 0 && mesh->materials[0].firstVertex == 0 && mesh->shapePointCount > 2;
}

// A model instance the characters stand on: one in the path graph, or a ground model of its own (not
// "Anti Ground", not stairs) that no path joins yet, such as the first pavement of a new world.
bool IsGroundForRays(const CWorldObject* object)
{
    if (object->objectKind != CWorldObject::KIND_MODEL)
        return false;
    // Any connection makes the object ground, even an Anti Ground or stairs model, or one whose
    // model has no shape.
    if (!object->connections.empty())
        return true;
    const CModelEntry* entry = object->ModelEntry();
    return entry && entry->model && entry->model->hasShape && !entry->antiGround &&
           !IsStairsName(entry->GetName());
}

bool ShapeCandidate(CWorldObject* object, const CVector& origin, const CVector& direction, CRootNode** root)
{
    if (!IsGroundForRays(object))
        return false;
    *root = ShapeModel(object);
    // *root is set before this check, so it can come back null when the result is false.
    if (!*root)
        return false;
    // The sphere is centred on the object's position.
    return RayHitsSphere(origin, direction, object->position, ScaledRadius(object, *root));
}

// Hands `onHit` the point where the ray meets each shape part of `root` placed by
// `objectMatrix`, until it returns true.
template <typename F>
void ForEachShapeHit(CRootNode* root, const CMatrix& objectMatrix, const CVector& origin,
                     const CVector& direction, F&& onHit)
{
    // ForEachMesh cannot be broken off, so once onHit returns true this flag makes the remaining
    // meshes return at once.
    bool stop = false;
    ForEachMesh(root, [&](CMeshNode* mesh) {
        if (stop || !IsShapePart(mesh))
            return;
        CMatrix full;
        // Combining the mesh's world matrix with the object matrix brings the shape points into
        // the world space of the ray.
        CMatrix::multiply(full, mesh->worldMatrix, objectMatrix);
        CVector h;
        if (IntersectRayWithPolygon(origin, direction, mesh->shapePoints, mesh->shapePointCount, &h, full))
            stop = onHit(h);
    });
}

// Tests every triangle of every part, transformed by `partMatrix(mesh)`.
template <typename M>
bool NearestTriangleHit(CRootNode* root, const CVector& origin, const CVector& direction, CVector* hit,
                        M&& transform)
{
    // Stays false unless some triangle beats the hit that the caller put in *hit.
    bool any = false;
    ForEachMesh(root, [&](CMeshNode* mesh) {
        if (!mesh->vertices || !mesh->indices)
            return;
        for (int m = 0; m < mesh->materialCount; ++m) {
            const CMeshMaterial& mat = mesh->materials[m];
            // Each material's indices are read in threes, and one or two leftover indices are
            // ignored, so an indexCount of 8 yields triangles at k = 0 and k = 3.
            for (int k = 0; k + 2 < mat.indexCount; k += 3) {
                CVector tri[3];
                bool valid = true;
                for (int c = 0; c < 3; ++c) {
                    // An index or vertex number outside the mesh arrays drops only that triangle.
                    const int idx = mat.firstIndex + k + c;
                    if (idx < 0 || idx >= mesh->indexCount) {
                        valid = false;
                        break;
                    }
                    const int v = mat.firstVertex + mesh->indices[idx];
                    if (v < 0 || v >= mesh->vertexCount) {
                        valid = false;
                        break;
                    }
                    const MeshVertex& mv = mesh->vertices[v];
                    tri[c] = transform(mesh, CVector(mv.x, mv.y, mv.z));
                }
                CVector h;
                // *hit must be preset. For a straight-down ray from y 100, the preset point 1000
                // below lies at y −900; a hit at y 0 drops 100, which is less than 1000, so it
                // replaces the preset.
                if (valid && IntersectRayWithConvexPolygon(origin, direction, tri, 3, &h) &&
                    HitIsBetter(origin, direction, h, *hit)) {
                    *hit = h;
                    any = true;
                }
            }
        }
    });
    return any;
}

struct NodeHitState
{
    // Shared by the whole recursive walk, so the first hit of the search is accepted whatever *hit
    // held.
    bool any = false;
};

void NodeChain(CWorldObject* first, const CVector& origin, const CVector& direction, CVector* hit,
               CWorldObject** hitObject, bool solidOnly, NodeHitState& state)
{
    for (CWorldObject* object = first; object; object = object->NextObject()) {
        // With solidOnly, hidden objects and any factor other than exactly 1 are skipped, and a
        // skipped group takes everything below it along.
        if (solidOnly && (GetVisibility(object) == VIS_HIDDEN || object->factor != 1.0f))
            continue;
        // Objects that are neither ground models nor groups with children take no part.
        if (IsGroundForRays(object)) {
            CRootNode* root = ShapeModel(object);
            if (!root || !RayHitsSphere(origin, direction, object->position, ScaledRadius(object, root)))
                continue;
            ForEachShapeHit(root, ObjectWorldMatrix(object), origin, direction, [&](const CVector& h) {
                if (!state.any || HitIsBetter(origin, direction, h, *hit)) {
                    state.any = true;
                    *hit = h;
                    if (hitObject)
                        *hitObject = object;
                }
                // Returning false keeps the walk going, so every part of the object can offer a
                // better hit.
                return false;
            });
        } else if (object->objectKind == CWorldObject::KIND_GROUP && object->firstChild) {
            // Children are searched only when the ray meets the sphere at the group's position
            // whose radius is the group's angle field.
            if (RayHitsSphere(origin, direction, object->position, object->angle))
                NodeChain(object->FirstObject(), origin, direction, hit, hitObject, solidOnly, state);
        }
    }
}

} // namespace

bool IntersectRayWithObjectShape(CWorldObject* object, const CVector& origin, const CVector& direction)
{
    CRootNode* root = nullptr;
    if (!ShapeCandidate(object, origin, direction, &root))
        return false;
    bool found = false;
    // The lambda returns true on the first part that is hit, which ends the walk; no hit point is
    // kept.
    ForEachShapeHit(root, ObjectWorldMatrix(object), origin, direction,
                    [&](const CVector&) { return found = true; });
    return found;
}

bool IntersectSegmentWithObjectShape(CWorldObject* object, const CVector& origin, const CVector& direction,
                                     CVector* hit)
{
    CRootNode* root = nullptr;
    if (!ShapeCandidate(object, origin, direction, &root))
        return false;
    bool found = false;
    // *hit must already hold a stored point. The walk stops at the first part hit that beats it,
    // which need not be the nearest of all the parts.
    ForEachShapeHit(root, ObjectWorldMatrix(object), origin, direction, [&](const CVector& h) {
        if (HitIsBetter(origin, direction, h, *hit)) {
            *hit = h;
            found = true;
        }
        return found;
    });
    return found;
}

bool FindNearestHitOnShape(CWorldObject* object, const CVector& origin, const CVector& direction,
                           CVector* hit)
{
    *hit = origin + direction * 1000.0f;
    // The far point, 1000 direction lengths out, bounds the search and stays in *hit when there is
    // no model. Unlike the shape tests, no ground or sphere check is made, and the triangles of
    // every material count.
    CRootNode* root = ShapeModel(object);
    if (!root)
        return false;
    const CMatrix objectMatrix = ObjectWorldMatrix(object);
    return NearestTriangleHit(root, origin, direction, hit, [&](CMeshNode* mesh, CVector p) {
        CMatrix full;
        CMatrix::multiply(full, mesh->worldMatrix, objectMatrix);
        return p.transform(full);
    });
}

bool IntersectRayWithNodeList(CWorldObject* object, const CVector& origin, const CVector& direction,
                              CVector* hit, const CMatrix& matrix)
{
    *hit = origin + direction * 1000.0f;
    // Uses the same far-point preset as FindNearestHitOnShape, with the caller's matrix in place
    // of ObjectWorldMatrix.
    CRootNode* root = ShapeModel(object);
    if (!root)
        return false;
    return NearestTriangleHit(root, origin, direction, hit, [&](CMeshNode* mesh, CVector p) {
        CMatrix full;
        CMatrix::multiply(full, mesh->worldMatrix, matrix);
        const double x = p.x * full[0] + p.y * full[4] + p.z * full[8] + full[12];
        const double y = p.x * full[1] + p.y * full[5] + p.z * full[9] + full[13];
        const double z = p.x * full[2] + p.y * full[6] + p.z * full[10] + full[14];
        double w = p.x * full[3] + p.y * full[7] + p.z * full[11] + full[15];
        // A w of 0 is replaced by 1, so the homogeneous divide never divides by zero.
        if (w == 0.0)
            w = 1.0;
        return CVector(float(x / w), float(y / w), float(z / w));
    });
}

bool IntersectRayWithNode(CWorldObject* first, const CVector& origin, const CVector& direction, CVector* hit,
                          CWorldObject** hitObject, bool solidOnly)
{
    NodeHitState state;
    // When nothing is hit, *hit and *hitObject keep what the caller put in them.
    NodeChain(first, origin, direction, hit, hitObject, solidOnly, state);
    return state.any;
}

bool PickGroundPoint(const CVector& origin, const CVector& direction, CVector* hit)
{
    CWorldObject* node = nullptr;
    // solidOnly is set. The hit object is collected but not returned, and without a world root the
    // result is false.
    return WorldRoot && IntersectRayWithNode(WorldRoot->FirstObject(), origin, direction, hit, &node, true);
}
