/*
 * Builds and keeps a heightmap terrain: a grey image becomes a grid of jittered vertices with
 * area-weighted normals, one vertex group with a 16-bit index list, and a bounding sphere. Render
 * draws those groups under a Y rotation and translation taken from the object. Rebuild runs the
 * steps in a fixed order: reseed and delete the generated objects, load the heightmap, build the
 * mesh, parse the rules, scatter objects, generate textures, then free the work data. Reseeding
 * first makes the random stream repeat for the same seed. WriteRecord and Generate write and read
 * the same record layout, and Generate replaces unusable values through TakeSaneValues before
 * rebuilding.
 */
#include "GAMES/Rulo2/editor/terrain/CTerrainRules.h"
#include "GAMES/Rulo2/behaviour/ObjectReferences.h"
#include "GAMES/Rulo2/world/TreeControl.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/Texture.h"
#include "GAMES/Rulo2/editor/terrain/TerrainPropertiesDlg.h"
#include "GAMES/Rulo2/editor/terrain/TerrainTextures.h"
#include "GAMES/Rulo2/render/RenderStates.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/ChunkFile.h"
#include "GAMES/Rulo2/world/WorldFile.h"
#include "GAMES/Rulo2/world/WorldHelpers.h"
#include "LIBS/Image/imgImage.h"
#include "LIBS/System/LogPrintf.h"
#include "platform/crt/Crt.h"
#include "platform/files/WinPath.h"

// Two of the four extra words hold floats as their bit patterns, so they are written and read back
// as plain 32-bit words. The constructor also fills the four family slots with "NONE".
CTerrainRules::CTerrainRules() : extra{0, 5, std::bit_cast<uint32_t>(50.0f), std::bit_cast<uint32_t>(10.0f)}
{
    InitColorRecord();
    for (int i = 0; i < 4; ++i)
        families.append(sString("NONE"));
}

CTerrainRules::~CTerrainRules()
{
    TerrainPropertiesDlg::ForgetTerrain(this);
    ReleaseRecordList(textureRules);
    ReleaseRecordList(objectRules);
    ReleaseRecordList(objectDefinitions);
    ReleaseTextList(families);
    textureTable.release();
}

void CTerrainRules::InitColorRecord()
{
    colorRecord[0] = colorRecord[1] = colorRecord[2] = 0;
    colorRecord[3] = 0x80800000u;
}

// A family index outside the list reads as "NONE", the same name the constructor fills in.
const char* CTerrainRules::FamilyName(int32_t family) const
{
    if (family < 0 || family >= families.count())
        return "NONE";
    return families[family].c_str();
}

void CTerrainRules::SetHeightmap(const char* name)
{
    // An empty or null name clears the heightmap and marks the terrain invalid, without setting
    // any buildProblem.
    if (!name || !*name) {
        heightmapName.clear();
        heightmap.reset();
        valid = 0;
        return;
    }
    heightmapName = name;
    auto image = std::make_shared<imgImage>();
    std::string why;
    LoadTerrainImage(*image, name, &why);
    // The mesh reads one grey byte per pixel, row after row: a palette picture's bytes are its
    // palette's numbers, not its greys (a white-to-black ramp with white first came out flat).
    const bool palette = image->format == FMT_P_8;
    // Pictures that are not 8-bit are converted to 8-bit grey, and so are palette pictures, whose
    // bytes are palette indexes. Padded rows are then repacked so that bytesPerLine equals width,
    // because BuildMesh indexes pixels as j*width+i. Example: 101-pixel rows padded to 104 bytes
    // are copied 101 bytes each.
    if (!image->empty() &&
        (imgFormatBits(image->format) != 8 || palette || image->bytesPerLine != image->width)) {
        if (imgFormatBits(image->format) != 8 || palette)
            image->convertTo(FMT_I_8, ORIGIN_TOP_LEFT);
        if (!image->empty() && image->bytesPerLine != image->width) {
            imgImage packed;
            if (packed.allocate(image->width, image->height, image->format, image->origin) == 1) {
                for (int32_t y = 0; y < image->height; ++y)
                    std::memcpy(packed.pixels + size_t(y) * size_t(image->width),
                                image->pixels + size_t(y) * size_t(image->bytesPerLine),
                                size_t(image->width));
                image->take(packed);
            }
        }
    }
    heightmap = image;
    valid = image->empty() ? 0 : 1;
    if (!valid) {
        // The reason is the loader's own message when it gave one, else a general one.
        buildProblem = std::string(name) + ": " + (why.empty() ? "not a picture the editor can read" : why);
        LogPrintf("Terrain heightmap '%s' could not be read", name);
    }
}

void CTerrainRules::BuildMesh()
{
    // An invalid terrain keeps the groups it had; Rebuild clears them before calling.
    if (!valid)
        return;
    gridVertices.clear();
    groupVertices.clear();
    groupIndices.clear();
    if (!heightmap || heightmap->empty())
        return;
    // Grid vertices take their heights from the pixels one to one at most:
    // a finer grid would read past the end of the image rows.
    if (texResX > 1.0f || texResY > 1.0f) {
        LogPrintf("Terrain '%s': TexResX %g and TexResY %g may not exceed 1, no mesh built",
                  heightmapName.c_str(), double(texResX), double(texResY));
        gridColumns = gridRows = 0;
        vertexCount = doubleVertexCount = 0;
        return;
    }
    const imgImage& image = *heightmap;
    // The grid size is the pixel count times TexRes, truncated. Example: a 256x256 image at 0.5
    // gives 128x128 = 16384 vertices.
    const int32_t nx = int32_t(float(image.width) * texResX);
    const int32_t ny = int32_t(float(image.height) * texResY);
    // The indices are 16-bit, so the grid must stay within kMaxTerrainVertices. The suggested
    // value is the square root of limit over pixels, floored to hundredths. Example: with 65536
    // and a 1000x1000 image, sqrt(0.065536) = 0.256 gives 0.25.
    if (int64_t(nx) * int64_t(ny) > kMaxTerrainVertices) {
        LogPrintf("Terrain '%s': a grid of %d x %d vertices is more than 65536, no mesh built",
                  heightmapName.c_str(), nx, ny);
        // The largest TexRes, in hundredths, that keeps the grid within the limit.
        const double fits = std::floor(100.0 * std::sqrt(double(kMaxTerrainVertices) /
                                                         (double(image.width) * double(image.height)))) /
                            100.0;
        buildProblem =
            crt::Format("%s: a heightmap of %d x %d pixels at TexResX %g and TexResY %g gives a grid "
                        "of %d x %d vertices, more than the %d a terrain holds. Lower TexResX and "
                        "TexResY (to %g or less) or use a smaller heightmap.",
                        heightmapName.c_str(), image.width, image.height, double(texResX), double(texResY),
                        nx, ny, int(kMaxTerrainVertices), fits);
        gridColumns = gridRows = 0;
        vertexCount = doubleVertexCount = 0;
        valid = 0;
        return;
    }
    gridColumns = nx;
    gridRows = ny;
    doubleVertexCount = 2 * nx * ny;
    // A cell takes two vertices each way: a smaller grid is no terrain, and Recalc says why.
    if (nx < 2 || ny < 2)
        buildProblem = crt::Format("%s: a heightmap of %d x %d pixels at TexResX %g and TexResY %g gives a "
                                   "grid of %d x %d vertices, too few for a terrain (at least 2 x 2). Use a "
                                   "larger heightmap or raise TexResX and TexResY (to 1 at most).",
                                   heightmapName.c_str(), image.width, image.height, double(texResX),
                                   double(texResY), nx, ny);
    if (nx < 1 || ny < 1)
        return;
    gridVertices.resize(size_t(nx) * size_t(ny));
    const float w = float(int32_t(width));
    const float d = float(int32_t(depth));
    for (int32_t j = 0; j < ny; ++j)
        for (int32_t i = 0; i < nx; ++i) {
            // Each vertex is shifted randomly by up to randX times one cell's size; the random
            // number is scaled into a fraction by dividing by 32767. The stream repeats because
            // ClearGenerated reseeds first.
            const float jx = float(crt::rand()) / 32767.0f * (w * randX / float(nx));
            const float jz = float(crt::rand()) / 32767.0f * (d * randX / float(ny));
            const uint8_t pixel = image.pixels[size_t(j) * size_t(image.width) + size_t(i)];
            STerrainGridVertex& v = gridVertices[size_t(j) * size_t(nx) + size_t(i)];
            // Positions are centred on the origin. Example: w = 100, nx = 50 puts i = 0 at -50 and
            // i = 49 at 48, before jitter.
            v.x = float(i) / float(nx) * w - w / 2.0f + jx;
            // Heights scale linearly: pixel 255 gives maxHeight, and 0 gives 0.
            v.y = float(pixel) / 255.0f * maxHeight;
            v.z = float(j) / float(ny) * d - d / 2.0f + jz;
            v.column = float(i);
            v.row = float(j);
            v.nx = v.ny = v.nz = 0.0f;
        }
    auto at = [&](int32_t i, int32_t j) -> STerrainGridVertex& {
        return gridVertices[size_t(j) * size_t(nx) + size_t(i)];
    };
    // Adds the unnormalised cross product (a-o)x(b-o) to each corner, so larger triangles weigh
    // more in the averaged normal. Example on a flat grid: a-o = (0,0,dz) and b-o = (dx,0,0) give
    // (0, dz*dx, 0), pointing up.
    auto addCross = [](const STerrainGridVertex& a, const STerrainGridVertex& b, const STerrainGridVertex& o,
                       STerrainGridVertex* const(&targets)[3]) {
        const float ax = a.x - o.x, ay = a.y - o.y, az = a.z - o.z;
        const float bx = b.x - o.x, by = b.y - o.y, bz = b.z - o.z;
        const float cx = ay * bz - az * by, cy = az * bx - ax * bz, cz = ax * by - ay * bx;
        for (STerrainGridVertex* t : targets) {
            t->nx += cx;
            t->ny += cy;
            t->nz += cz;
        }
    };
    for (int32_t j = 0; j + 1 < ny; ++j)
        for (int32_t i = 0; i + 1 < nx; ++i) {
            STerrainGridVertex& K = at(i, j);
            STerrainGridVertex& L = at(i, j + 1);
            STerrainGridVertex& M = at(i + 1, j);
            STerrainGridVertex& N = at(i + 1, j + 1);
            // The two triangles of a cell, K L M and M L N, are the same two that the index loop
            // below emits.
            addCross(L, M, K, {&K, &L, &M});
            addCross(L, N, M, {&M, &L, &N});
        }
    for (STerrainGridVertex& v : gridVertices) {
        const float length = std::sqrt(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz);
        // A zero-length sum, which only a vertex with no area around it gets, is left as zero.
        if (length > 0.0f) {
            v.nx /= length;
            v.ny /= length;
            v.nz /= length;
        }
    }
    std::vector<STerrainVertex> group;
    group.reserve(gridVertices.size());
    for (const STerrainGridVertex& g : gridVertices)
        group.push_back({g.x, g.y, g.z, g.nx, g.ny, g.nz, g.column, g.row, g.column, g.row});
    std::vector<uint16_t> indices;
    indices.reserve(size_t(6) * size_t(nx - 1) * size_t(ny - 1));
    for (int32_t j = 0; j + 1 < ny; ++j)
        for (int32_t i = 0; i + 1 < nx; ++i) {
            // The indices fit 16 bits because the grid passed the vertex limit above.
            const auto K = uint16_t(j * nx + i), L = uint16_t((j + 1) * nx + i);
            const auto M = uint16_t(j * nx + i + 1), N = uint16_t((j + 1) * nx + i + 1);
            indices.insert(indices.end(), {K, L, M, M, L, N});
        }
    groupVertices.push_back(std::move(group));
    groupIndices.push_back(std::move(indices));

    // Box bounds start at plus and minus float max. The sphere is centred on the box centre, and
    // its radius is the distance to the farthest vertex, not the half-diagonal.
    float lo[3] = {3.4028235e38f, 3.4028235e38f, 3.4028235e38f};
    float hi[3] = {-3.4028235e38f, -3.4028235e38f, -3.4028235e38f};
    for (const STerrainGridVertex& v : gridVertices) {
        const float p[3] = {v.x, v.y, v.z};
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
    }
    float radius = 0.0f;
    for (int k = 0; k < 3; ++k)
        boundsCentre[k] = (lo[k] + hi[k]) * 0.5f;
    for (const STerrainGridVertex& v : gridVertices) {
        const float dx = v.x - boundsCentre[0], dy = v.y - boundsCentre[1], dz = v.z - boundsCentre[2];
        radius = std::max(radius, std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    boundsRadius = radius;
}

void CTerrainRules::Render(CWorldObject* object)
{
    // Nothing is drawn when vertexCount is zero. Rebuild sets it to 0 before building.
    if (!valid || vertexCount <= 0 || !object || !DX.device)
        return;
    D3DMATERIAL7 material{};
    material.diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
    material.ambient = {0.5f, 0.5f, 0.5f, 1.0f};
    SetMaterialCached(&material);
    SetCulling(true);
    // The object's angle turns the terrain about the Y axis, and its position goes in the fourth
    // row.
    const float c = std::cos(object->angle), s = std::sin(object->angle);
    D3DMATRIX world;
    world.m[0][0] = c;
    world.m[0][2] = -s;
    world.m[1][1] = 1.0f;
    world.m[2][0] = s;
    world.m[2][2] = c;
    world.m[3][0] = object->position.x;
    world.m[3][1] = object->position.y;
    world.m[3][2] = object->position.z;
    world.m[3][3] = 1.0f;
    DX.device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
    for (size_t k = 0; k < groupIndices.size() && k < groupVertices.size(); ++k) {
        const std::vector<uint16_t>& indices = groupIndices[k];
        if (indices.empty())
            continue;
        // Groups beyond textureCount or beyond the texture table are drawn without a
        // SetTextureCached call.
        if (int32_t(k) < textureCount && int32_t(k) < textureTable.count()) {
            CGeneratorEntry* entry = textureTable[int32_t(k)];
            CTexture* texture = entry ? entry->texture.get() : nullptr;
            // A terrain built before the device existed (a world read by a
            // tool) gets its surfaces when it is first drawn.
            if (texture && !texture->surface && !entry->surfaceTried && entry->image &&
                !entry->image->empty()) {
                // surfaceTried makes a failed creation a one-time attempt rather than one per
                // frame. The surface is made from a copy, so entry->image itself is not passed on.
                entry->surfaceTried = true;
                imgImage copy;
                if (copy.copy(*entry->image) == 1)
                    texture->CreateFromImage(copy, false);
            }
            SetTextureCached(texture ? texture->surface : nullptr, 0);
        }
        const std::vector<STerrainVertex>& vertices = groupVertices[k];
        DX.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX2,
                                        vertices.data(), uint32_t(vertices.size()), indices.data(),
                                        uint32_t(indices.size()), 0);
    }
}

void CTerrainRules::ClearGenerated()
{
    // Reseeding here, at the head of Rebuild, makes the jitter and anything later in the rebuild
    // that draws from crt::rand repeat for the same seed.
    crt::srand(seed);
    if (CNode* generated = GeneratedGroup()) {
        // Their World Tree items go with them.
        for (CNode* c = generated->firstChild; c; c = c->next)
            if (c->id && WorldTreeControl) {
                WorldTreeControl->DeleteItem(c->id);
                c->id = 0;
            }
        const CForgetTogether together;
        generated->DeleteChildren();
    }
}

// Counts the generator objects after the owner among its siblings. Zero after gives "generated",
// one gives "generated 2", and two give "generated 3".
std::string CTerrainRules::GeneratedGroupName() const
{
    // A new terrain comes first in its group: the one that was there keeps its group's name.
    int32_t after = 0;
    for (const CNode* n = owner ? owner->next : nullptr; n; n = n->next)
        after += static_cast<const CWorldObject*>(n)->objectKind == CWorldObject::KIND_GENERATOR;
    return after == 0 ? std::string("generated") : "generated " + std::to_string(after + 1);
}

CWorldObject* CTerrainRules::GeneratedGroup() const
{
    // Without a parent there are no siblings to search.
    if (!owner || !owner->parent)
        return nullptr;
    // Beside the owner only: a group of that name further down belongs to another terrain.
    const std::string name = GeneratedGroupName();
    for (CNode* n = owner->parent->firstChild; n; n = n->next)
        if (n != owner && n->GetName() && name == n->GetName())
            return static_cast<CWorldObject*>(n);
    return nullptr;
}

// After generation the rules, heightmap, grid and cells are released, and shrink_to_fit gives
// their memory back. Drawing needs only groupVertices and groupIndices, and a new build has to
// load the heightmap again.
void CTerrainRules::FreeWorkData()
{
    ReleaseRecordList(textureRules);
    heightmap.reset();
    gridVertices.clear();
    gridVertices.shrink_to_fit();
    cells.clear();
    cells.shrink_to_fit();
}

void CTerrainRules::Rebuild(const char* heightmapFile, const char* rules, bool loadHeightmap)
{
    buildProblem.clear();
    ClearGenerated();
    // Without a heightmap load the terrain is invalid, so BuildMesh returns at once.
    if (loadHeightmap) {
        SetHeightmap(heightmapFile);
    } else {
        heightmap.reset();
        valid = 0;
    }
    // A terrain that cannot be built keeps nothing of its last build to draw.
    groupVertices.clear();
    groupIndices.clear();
    vertexCount = 0;
    BuildMesh();
    Parse(rules);
    ScatterObjects();
    GenerateTextures();
    FreeWorkData();
}

bool CTerrainRules::WriteRecord(CChunkWriter& w, const char* name) const
{
    // The chain short-circuits: after the first failed write, the later ones are skipped and false
    // is returned. The order must match what Generate reads.
    bool ok = w.WriteU32(4) && w.WriteString(name) && w.WriteU32(seed);
    const float head[7] = {width, depth, devX, devY, texResX, texResY, maxHeight};
    ok = ok && w.WriteFloats(head, 7) && w.WriteU32(spare[0]) && w.WriteU32(spare[1]);
    for (uint32_t word : extra)
        ok = ok && w.WriteU32(word);
    ok = ok && w.WriteF32(randX) && w.WriteF32(randY);
    const bool hasHeightmap = !heightmapName.empty();
    ok = ok && w.WriteU32(hasHeightmap ? 1 : 0);
    // Named as the world being saved finds them, as its textures are: a copy saved elsewhere keeps
    // its heightmap and rules.
    if (hasHeightmap)
        ok = ok && w.WriteString(TexturePathForSaving(heightmapName).c_str());
    return ok && w.WriteString(TexturePathForSaving(rulesPath).c_str());
}

void CTerrainRules::TakeSaneValues(const char* name)
{
    // A damaged or foreign file's value would refuse every Recalc of the properties window (which
    // shows it) until it was typed again, and build no terrain meanwhile: a fresh terrain's value
    // is taken instead, and the load says which.
    const CTerrainRules fresh;
    std::string said;
    auto take = [&](float& value, float sane, const char* field, const char* why) {
        said += crt::Format("%s%s %g %s, %g taken", said.empty() ? "" : "; ", field, double(value), why,
                            double(sane));
        value = sane;
    };
    const struct
    {
        float* value;
        float sane;
        const char* field;
    } fields[] = {{&width, fresh.width, "Width"},
                  {&depth, fresh.depth, "Height"},
                  {&devX, fresh.devX, "DevX"},
                  {&devY, fresh.devY, "DevY"},
                  {&texResX, fresh.texResX, "TexResX"},
                  {&texResY, fresh.texResY, "TexResY"},
                  {&maxHeight, fresh.maxHeight, "Max Height"}};
    // The checks run in order, and a value replaced by one check is already sane for the later
    // ones. The negated comparisons below also reject NaN. Example: TexResX 1.5 is replaced with
    // the fresh value and reported as lying outside 0 to 1.
    for (const auto& f : fields)
        if (!std::isfinite(*f.value))
            take(*f.value, f.sane, f.field, "is not a finite number");
    // The grid is as wide and deep as the whole units of the extent, which a 32-bit count holds.
    for (const auto& f : {fields[0], fields[1]})
        if (!(std::fabs(*f.value) < 2147483648.0f))
            take(*f.value, f.sane, f.field, "is more than a terrain's extent holds (2147483647)");
    // Grid vertices per heightmap pixel: more than one would read past the picture's rows.
    for (const auto& f : {fields[4], fields[5]})
        if (!(*f.value >= 0.0f && *f.value <= 1.0f))
            take(*f.value, f.sane, f.field, "lies outside 0 to 1 (grid vertices per heightmap pixel)");
    // Nothing is reported when every value passed.
    if (!said.empty())
        NoteLoadLoss("Terrain \"%s\": %s", name, said.c_str());
}

bool CTerrainRules::Generate(CChunkReader& r, std::string* nameOut)
{
    if (nameOut)
        nameOut->clear();
    // Fields arrive by version: the name from 2, the seed from 4, and randX and randY from 3,
    // which are 0 before that. Before version 4 the seed keeps whatever value it had.
    version = r.ReadU32();
    std::string ownName;
    if (version >= 2) {
        ownName = r.ReadPaddedString();
        if (nameOut)
            *nameOut = ownName;
    }
    if (version >= 4)
        seed = r.ReadU32();
    float head[7];
    r.ReadFloats(head, 7);
    width = head[0];
    depth = head[1];
    devX = head[2];
    devY = head[3];
    texResX = head[4];
    texResY = head[5];
    maxHeight = head[6];
    spare[0] = r.ReadU32();
    spare[1] = r.ReadU32();
    for (uint32_t& word : extra)
        word = r.ReadU32();
    if (version >= 3) {
        randX = r.ReadF32();
        randY = r.ReadF32();
    } else {
        randX = randY = 0.0f;
    }
    std::string image;
    const bool hasHeightmap = r.ReadU32() != 0;
    if (hasHeightmap)
        image = r.ReadPaddedString();
    const std::string rules = r.ReadPaddedString();
    // Read errors are checked once, after every field, so a damaged record changes the read fields
    // but triggers no rebuild.
    if (!r.Ok())
        return false;
    TakeSaneValues(ownName.c_str());
    // Nothing of a damaged record is rebuilt; a whole one keeps its names even
    // when their files are gone, so that saving the world keeps them.
    Rebuild(image.c_str(), rules.c_str(), true);
    heightmapName = image;
    rulesPath = rules;
    return true;
}
