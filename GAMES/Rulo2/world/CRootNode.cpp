/*
 * Runs a model's root through its whole life: naming it from a file path, building and releasing
 * the shared vertex buffer, counting and bounding its contents, preparing it and saving it.
 * Prepare bakes and poses the tree, measures it, then re-centres the root on its bounding centre
 * and keeps the matrix it had before in fileMatrix. WriteOwnChunk puts that kept matrix back for
 * the length of the write, so a saved file holds the matrix from before the re-centring. Save
 * builds the whole file in memory through SaveToMemory and then writes it as one atomic
 * replacement.
 */
#include "GAMES/Rulo2/world/CRootNode.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/Texture.h"
#include "GAMES/Rulo2/TexturePage.h"
#include "GAMES/Rulo2/render/DeviceHelpers.h"
#include "GAMES/Rulo2/world/CMeshDrawing.h"
#include "GAMES/Rulo2/world/CMeshNode.h"
#include "GAMES/Rulo2/world/UsageScan.h"
#include "GAMES/Rulo2/world/WorldFile.h"
#include "GAMES/Rulo2/world/WorldTreeWalk.h"
#include "LIBS/System/LogPrintf.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/WinPath.h"

CRootNode::CRootNode(const char* path) : CFrameNode(nullptr)
{
    modelKind = KIND_ROOT;
    if (path && *path) {
        const std::filesystem::path p = platform::ResolvePath(path);
        SetName(p.stem().string().c_str());
        // Errors are caught in `ec` and ignored: a folder that cannot be entered leaves the
        // working folder as it was.
        std::error_code ec;
        if (!p.parent_path().empty())
            std::filesystem::current_path(p.parent_path(), ec);
    }
}

CRootNode::~CRootNode()
{
    ReleaseVertexBuffer();
    std::free(auxiliaryBlock);
    auxiliaryBlock = nullptr;
}

void CRootNode::ReleaseVertexBuffer()
{
    if (vertexBuffer)
        vertexBuffer->Release();
    vertexBuffer = nullptr;
}

void CRootNode::CreateVertexBuffer()
{
    // The old buffer goes first, so a model that has since become animated or empty is left with
    // no buffer at all.
    ReleaseVertexBuffer();
    if (animated || vertexCount == 0 || !DX.device)
        return;
    vertexBuffer = ::CreateVertexBuffer(int32_t(vertexCount), FVF_MESH);
    if (!vertexBuffer)
        return;
    int32_t firstVertex = 0;
    FillVertexBuffer(vertexBuffer, firstVertex);
    vertexBuffer->Optimize(DX.device, 0);
}

bool CRootNode::Refresh()
{
    // Whatever the engine does, a mesh that would be drawn out of bounds is reported.
    bool ok = WalkMeshTree(this, [](CMeshNode* mesh) { return mesh->IndicesValid(); });
    ResolveTextureReferences();
    if (!BuildDrawList(*this))
        ok = false;
    return ok;
}

void CRootNode::CountContents()
{
    vertexCount = triangleCount = 0;
    if (CModelNode* c = FirstModelChild())
        c->CountGeometry(triangleCount, vertexCount);
    if (CModelNode* n = NextModel())
        n->CountGeometry(triangleCount, vertexCount);
    locatorCount = snapperCount = 0;
    CountLocators(locatorCount, snapperCount);
    hasShape = HasShape() ? 1 : 0;
}

void CRootNode::Remeasure()
{
    CountContents();
    // The bounds of the prepared model in its own place: no second re-centring, so the
    // instances stay where they stand.
    ComputeBounds();
    if (!Refresh())
        LogPrintf("ILLEGAL INDICES IN MESH '%s'!", name ? name : "unnamed");
}

void CRootNode::OnUpdateWorldMatrix(const CMatrix& parentWorld, float time)
{
    CFrameNode::OnUpdateWorldMatrix(parentWorld, time);
    // Flags that every world matrix below the root has now been posed.
    worldMatricesValid = 1;
}

void CRootNode::ComputeBounds()
{
    // Seeded inside out so that the first extent replaces them; if nothing extends them, min.x >
    // max.x stays true and the check below zeroes the sizes.
    constexpr float kNone = std::numeric_limits<float>::infinity();
    boundsMin = CVector(kNone, kNone, kNone);
    boundsMax = CVector(-kNone, -kNone, -kNone);
    if (CModelNode* c = FirstModelChild()) {
        CMatrix local;
        evaluateAnimation(local, kRestTime);
        c->ExtendBounds(local, boundsMin, boundsMax);
    }
    if (CModelNode* n = NextModel())
        n->ExtendBounds(CMatrix::Identity, boundsMin, boundsMax);
    if (!(boundsMin.x <= boundsMax.x)) {
        boundsRadius = 0.0f;
        boundsHalfExtent = 0.0f;
        return;
    }
    // For d = (2, 4, 6): radius = sqrt(56) / 2 ≈ 3.74, half extent = 6 / 2 = 3, centre = min + (1,
    // 2, 3).
    const CVector d = boundsMax - boundsMin;
    boundsRadius = d.length() / 2.0f;
    boundsCentre = boundsMin + d * 0.5f;
    boundsHalfExtent = std::max({d.x, d.y, d.z}) / 2.0f;
}

void CRootNode::Prepare()
{
    DeleteMarkedChildren();
    PruneEmptyBranches();
    BakeStaticAnimation();
    UpdateWorldMatrix(CMatrix::Identity, kRestTime);
    // On a second Prepare, localMatrix already holds the centred matrix, so the fileMatrix kept
    // the first time is reused rather than centred once more.
    const CMatrix kept = prepared ? fileMatrix : localMatrix;
    fileMatrix = kept;
    prepared = 1;
    // Identity while measuring, so the counts and bounds are in the model's own space.
    localMatrix = CMatrix::Identity;
    CountContents();
    ComputeBounds();
    // If neither call moves them, end - start stays -200000 and the model counts as still.
    float start = 100000.0f, end = -100000.0f;
    GetAnimationStart(start);
    GetAnimationEnd(end);
    if (end - start > 0.0f) {
        animationStart = start;
        animationEnd = end;
        animated = 1;
    } else {
        animated = 0;
    }
    if (!Refresh())
        LogPrintf("ILLEGAL INDICES IN MESH '%s'!", name ? name : "unnamed");
    // Re-centre: the model's bounding centre moves to the origin of the
    // matrix the root had before.
    localMatrix.multiply(MatrixTranslation(-boundsCentre), kept);
    originalCentre = boundsCentre;
    boundsCentre.transform(localMatrix);
    boundsMin.transform(localMatrix);
    boundsMax.transform(localMatrix);
    // A matrix that rotates or mirrors can turn min and max around on an axis, so each axis is put
    // back in order.
    for (int a = 0; a < 3; ++a)
        if (boundsMin[a] > boundsMax[a])
            std::swap(boundsMin[a], boundsMax[a]);
    // The world matrices were taken before the re-centring: pose the model
    // again, or it would be drawn, hit and snapped away from its bounds until
    // something else happened to pose it.
    UpdateWorldMatrix(CMatrix::Identity, kRestTime);
}

bool CRootNode::WriteOwnChunk(CChunkWriter& writer)
{
    if (!prepared)
        return CFrameNode::WriteOwnChunk(writer);
    // The centred matrix is restored after the write, whether the write succeeded or not.
    const CMatrix centred = localMatrix;
    localMatrix = fileMatrix;
    const bool ok = CFrameNode::WriteOwnChunk(writer);
    localMatrix = centred;
    return ok;
}

bool CRootNode::SaveToMemory(CChunkWriter& w)
{
    // The header "TMF " and its zero word, then the tree, then "END "; the && chain stops at the
    // first write that fails.
    NumberNodes();
    return w.WriteId(ChunkId("TMF ")) && w.WriteU32(0) && WriteChunk(w) && w.WriteMarker(ChunkId("END "));
}

bool CRootNode::Save(const char* path, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!path || !*path)
        return fail("no file name");
    LogPrintf("Saving '%s'", path);
    // Its texture names as the model file's folder reads them again.
    const CTexturePathsSavedFor texturePaths(platform::ResolvePath(path));
    CChunkWriter w;
    if (!SaveToMemory(w))
        return fail("cannot write the model");
    const std::string target = platform::ResolvePath(path).string();
    const auto& data = w.Data();
    const auto r = platform::WriteFileAtomically(target, data.data(), data.size());
    // Each failed step of the atomic write gets its own message; a create failure names the
    // temporary file.
    switch (r.step) {
    case platform::AtomicWriteResult::Done:
        return true;
    case platform::AtomicWriteResult::Create:
        return fail("cannot create " + target + ".tmp");
    case platform::AtomicWriteResult::Write:
        return fail("write failed");
    default:
        return fail("cannot replace the file");
    }
}

void FormatByteSize(uint64_t bytes, char* text, size_t size)
{
    if (!text || size == 0)
        return;
    static const char* units[] = {"KB", "MB", "GB", "TB"};
    if (bytes < 1024) {
        // Capped at 33 bytes, so the text is at most 32 characters even in a larger buffer.
        std::snprintf(text, std::min<size_t>(size, 33), "%llu bytes", static_cast<unsigned long long>(bytes));
        return;
    }
    double value = double(bytes) / 1024.0;
    int unit = 0;
    // Stops at TB, so `unit` never passes the end of `units`.
    while (value >= 1024.0 && unit < 3) {
        value /= 1024.0;
        ++unit;
    }
    // Three significant digits, cut rather than rounded.
    const char* format = value < 10 ? "%.2f %s" : value < 100 ? "%.1f %s" : "%.0f %s";
    const double scale = value < 10 ? 100 : value < 100 ? 10 : 1;
    // For 1500 bytes: 1500 / 1024 ≈ 1.4648, below 10, so the scale is 100, giving 146 and then
    // "1.46 KB".
    value = double(uint64_t(value * scale)) / scale;
    std::snprintf(text, std::min<size_t>(size, 33), format, value, units[unit]);
}

size_t CRootNode::Describe(char* text, size_t size)
{
    if (!text || size == 0)
        return 0;
    text[0] = '\0';
    // Used flags are cleared before the two passes. The text then shows the first total and, in
    // brackets, what the second pass counted beyond it.
    ClearUsedFlags(CTexture::First());
    ClearUsedFlags(CTexturePage::First());
    uint32_t first = 0, second = 0;
    AccumulateSize(first);
    AccumulateSize(second);
    char total[33], difference[33];
    FormatByteSize(uint64_t(first), total, sizeof total);
    FormatByteSize(uint64_t(second - first), difference, sizeof difference);
    size_t used = AppendText(text, size, 0, "ROOT '%s'", name ? name : "unnamed");
    used = AppendText(text, size, used, "\nNumber of triangles: %d", int(triangleCount));
    used = AppendText(text, size, used, "\nNumber of vertices: %d", int(vertexCount));
    used = AppendText(text, size, used, "\nSize: %s (%s)", total, difference);
    return DescribeTransform(text, size, used);
}
