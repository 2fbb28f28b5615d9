// The two passes that dress a built grid from its rules: objects scattered on
// the cells, then a texture per cell with blended transitions between texture
// families. Both draw from the seeded run-time generator in a fixed order, so
// a seed, heightmap and rule file always give the same terrain.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "GAMES/Rulo2/Texture.h"
#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/editor/terrain/CTerrainRules.h"
#include "GAMES/Rulo2/editor/terrain/TerrainTextures.h"
#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldRays.h"
#include "LIBS/Image/imgImage.h"
#include "LIBS/System/CVector.h"
#include "LIBS/System/LogPrintf.h"
#include "platform/crt/Crt.h"
#include "platform/files/Files.h"
#include "platform/files/WinPath.h"

namespace {

// Each call draws one number from the seeded run-time generator. Dividing by 32767 turns a draw of
// 0 to 32767 into 0 to 1. Every caller's draws, taken in a fixed order, are what lets a seed
// repeat a terrain.
float R()
{
    return float(crt::rand()) / 32767.0f;
}

CVector At(const STerrainGridVertex& v)
{
    return CVector(v.x, v.y, v.z);
}

// Four draws give a point on one of the cell's two triangles: K-M-L or M-N-L, with corners K (i,
// j), M (i+1, j), L (i, j+1) and N (i+1, j+1). One point is taken on the edge from the triangle's
// first corner toward its second (u), another on the edge toward L (v), and w lies between them.
// With u = 0.5 and w = 0, K-M-L gives the middle of K-M.
CVector RandomPointOnQuad(const CVector& K, const CVector& M, const CVector& N, const CVector& L)
{
    // A first draw of 0.51 or more truncates to 1 and picks the second triangle.
    const bool second = int32_t(R() + 0.49f) != 0;
    const CVector& origin = second ? M : K;
    const CVector& toA = second ? N : M;
    const float u = R();
    const float v = R();
    const float w = R();
    const CVector a = origin + (toA - origin) * u;
    const CVector b = origin + (L - origin) * v;
    return a + (b - a) * w;
}

// The size that a range-form scale is measured against: the model's height.
float ReferenceSize(const CRootNode* model)
{
    // A model with no height, or with inverted bounds, counts as 1 high, so a range scale is never
    // divided by zero.
    const float height = model->boundsMax.y - model->boundsMin.y;
    return height > 0.0f ? height : 1.0f;
}

} // namespace

// While the object lives, the texture list is seen as empty: the first entry is set to null. The
// destructor puts back the saved first and last entries.
TextureListHidden::TextureListHidden() : first(CTexture::First()), last(CTexture::Last())
{
    CTexture::SetFirst(nullptr);
}

TextureListHidden::~TextureListHidden()
{
    CTexture::SetFirst(first);
    CTexture::SetLast(last);
}

// Returns true only when the path lies inside an allowed folder and the image's save reports 1. A
// refusal and a failure each log one line.
bool SaveGeneratedImage(imgImage& image, const std::string& path)
{
    // The folder comes from a rule file or a world, which may name any path: the editor
    // writes only into the installation and the edited world's folder.
    const std::filesystem::path file = platform::ResolvePath(path);
    std::vector<std::filesystem::path> folders{platform::ProgramFolder()};
    if (!CurrentWorldPath.empty())
        folders.push_back(std::filesystem::path(CurrentWorldPath).parent_path());
    if (!platform::InsideFolders(file, folders)) {
        LogPrintf(
            "Transition texture '%s' not saved: it leads outside the installation and the world's folder",
            path.c_str());
        return false;
    }
    if (image.save(file.string().c_str()) != 1) {
        LogPrintf("Transition texture '%s' could not be saved", path.c_str());
        return false;
    }
    return true;
}

// `why` is filled only when the path is refused or the file is not a readable regular file. It
// takes the filesystem error if there is one, otherwise errno's text. A failing load returns false
// with `why` left as it was.
bool LoadTerrainImage(imgImage& image, const std::string& path, std::string* why)
{
    const std::filesystem::path resolved = platform::ResolvePath(path);
    // A rule file or world may name any path; only the installation's files are read.
    if (!platform::InsideFileRoots(resolved)) {
        LogPrintf("Terrain image '%s' refused: it leads outside the installation folder", path.c_str());
        if (why)
            *why = "it leads outside the installation folder";
        return false;
    }
    const std::string file = resolved.string();
    std::error_code refusal;
    if (!platform::IsRegularFile(file, &refusal) || platform::Access(file, 4) != 0) {
        if (why)
            *why = refusal ? refusal.message() : std::strerror(errno);
        return false;
    }
    return image.load(file.c_str()) == 1;
}

// The texture is built from a copy of the image. When the copy fails, the texture is still
// returned, with only its name.
std::shared_ptr<CTexture> MakeGeneratedTexture(const imgImage& image, const char* name)
{
    auto texture = std::make_shared<CTexture>(name);
    imgImage copy;
    if (copy.copy(image) == 1)
        texture->CreateFromImage(copy, false);
    return texture;
}

// Cell s lies in column s % (nx - 1) and row s / (nx - 1). Only the first triangle, K-L-M, is
// measured. Slope and direction are in radians. A normal pointing straight up gives slope 0; a
// horizontal one gives half pi.
void CTerrainRules::CellShape(int32_t cell, float& height, float& slope, float& direction) const
{
    const int32_t nx = gridColumns;
    const int32_t i = cell % (nx - 1), j = cell / (nx - 1);
    const STerrainGridVertex& K = gridVertices[size_t(j) * size_t(nx) + size_t(i)];
    const STerrainGridVertex& L = gridVertices[size_t(j + 1) * size_t(nx) + size_t(i)];
    const STerrainGridVertex& M = gridVertices[size_t(j) * size_t(nx) + size_t(i + 1)];
    // The mean height over maxHeight: corner heights 2, 4 and 6 with maxHeight 10 give 0.4. A
    // maxHeight of 0 gives 0.
    height = maxHeight != 0.0f ? (K.y + L.y + M.y) / 3.0f / maxHeight : 0.0f;
    float x = K.nx + L.nx + M.nx, y = K.ny + L.ny + M.ny, z = K.nz + L.nz + M.nz;
    const float length = std::sqrt(x * x + y * y + z * z);
    if (length > 0.0f) {
        x /= length;
        y /= length;
        z /= length;
    }
    slope = std::acos(std::clamp(y, -1.0f, 1.0f));
    const float horizontal = x * x + z * z;
    // A horizontal part no larger than float epsilon means the cell is flat or nearly flat. It has
    // no compass direction and is given half pi.
    if (horizontal <= 1.1920929e-7f) {
        direction = kHalfPi;
        return;
    }
    if (horizontal != 1.0f) {
        const float h = std::sqrt(horizontal);
        x /= h;
        z /= h;
    }
    // The angle is measured from +z. A negative x mirrors it, so (x, z) = (-1, 0) gives 2 pi -
    // pi/2 = 3 pi/2.
    direction = std::acos(std::clamp(z, -1.0f, 1.0f));
    if (x < 0.0f)
        direction = kTwoPi - direction;
    // The grid is drawn turned with its owner: a rule's direction is the world's.
    if (owner && owner->angle != 0.0f) {
        direction = std::fmod(direction + owner->angle, kTwoPi);
        if (direction < 0.0f)
            direction += kTwoPi;
    }
}

// All three ranges include both of their ends.
static bool Matches(const CGeneratorRule& rule, float slope, float direction, float height)
{
    return rule.heightStart <= height && height <= rule.heightEnd && rule.slopeStart <= slope &&
           slope <= rule.slopeEnd && rule.directionStart <= direction && direction <= rule.directionEnd;
}

// Rule 0 is the fallback. It is returned without a draw when there are fewer than two rules or
// none of rules 1 on matches. Otherwise its density joins the total, and one draw picks among the
// matching rules by density. Example: rule 0 (density 1) and rule 1 (density 3) both match, so the
// total is 4. A draw up to 1 gives 0; above that, it gives 1.
int32_t CTerrainRules::PickTextureRule(float slope, float direction, float height)
{
    const int32_t n = textureRules.count();
    if (n < 2)
        return 0;
    float total = 0.0f;
    for (int32_t k = 1; k < n; ++k)
        if (Matches(textureRules[k], slope, direction, height))
            total += textureRules[k].density;
    if (total == 0.0f)
        return 0;
    total += textureRules[0].density;
    const float x = R() * total;
    float sum = 0.0f;
    for (int32_t k = 0; k < n; ++k) {
        if (!Matches(textureRules[k], slope, direction, height))
            continue;
        sum += textureRules[k].density;
        if (x <= sum)
            return k;
    }
    // Reached only when float rounding or a non-matching rule 0 leaves the draw above every
    // partial sum.
    return n - 1;
}

// Returns a texture-table index, not a position in the rule. An unknown or empty rule gives 0
// without a draw. Weights 1 and 3 with weightSum 4: a draw times 4 up to 1 picks the first entry,
// otherwise the second.
int32_t CTerrainRules::PickTexture(int32_t rule)
{
    if (rule < 0 || rule >= textureRules.count() || textureRules[rule].entries.empty())
        return 0;
    const CGeneratorRule& r = textureRules[rule];
    const float x = R() * r.weightSum;
    float sum = 0.0f;
    for (const CGeneratorEntry* entry : r.entries) {
        sum += entry->weight;
        if (sum >= x)
            return entry->tableIndex;
    }
    return r.entries[r.entries.count() - 1]->tableIndex;
}

// Every object rule competes by density, with no fallback rule. The result is -1, with no draw,
// when there are no rules or none match. Densities 2 and 6 of two matching rules give the first
// one a quarter of the draws.
int32_t CTerrainRules::PickObjectRule(float slope, float direction, float height)
{
    const int32_t n = objectRules.count();
    if (n == 0)
        return -1;
    float total = 0.0f;
    for (const CGeneratorRule& rule : objectRules)
        if (Matches(rule, slope, direction, height))
            total += rule.density;
    if (total == 0.0f)
        return -1;
    const float x = R() * total;
    float sum = 0.0f;
    for (int32_t k = 0; k < n; ++k) {
        if (!Matches(objectRules[k], slope, direction, height))
            continue;
        sum += objectRules[k].density;
        if (sum >= x)
            return k;
    }
    return n - 1;
}

CGeneratorObject* CTerrainRules::PickObject(int32_t rule)
{
    if (rule < 0 || rule >= objectRules.count() || objectRules[rule].objects.empty())
        return nullptr;
    const float x = R();
    float sum = 0.0f;
    for (const CGeneratorObjectEntry& entry : objectRules[rule].objects) {
        if (entry.object < 0 || entry.object >= objectDefinitions.count())
            continue;
        CGeneratorObject& definition = objectDefinitions[entry.object];
        // Entries of definitions whose model is missing are only kept for writing.
        if (!definition.model)
            continue;
        sum += entry.weight;
        if (sum >= x)
            return &definition;
    }
    return nullptr;
}

// For each cell in row order, the draws are: one for the rule (if any matches), one for the
// object, one for the count, and then per copy one for rotation, one for scale (unless unscaled)
// and four for the position. Objects are made only when a generated group exists, but the draws
// are taken either way.
void CTerrainRules::ScatterObjects()
{
    if (!valid || gridColumns < 2 || gridRows < 2 || gridVertices.empty())
        return;
    // While a world is read the owner is not linked yet and its objects come
    // from the file: the pass then only draws its numbers, so that the texture
    // pass after it draws the same ones as in the editor.
    CWorldObject* parent = owner ? static_cast<CWorldObject*>(owner->parent) : nullptr;
    CWorldObject* generated = nullptr;
    if (parent) {
        generated = GeneratedGroup();
        if (!generated) {
            generated = new CWorldObject(GeneratedGroupName().c_str());
            parent->AddChild(generated);
            // Shown in the World Tree after the parent's last item (a world being read has no items yet).
            if (parent->id)
                generated->InsertOwnItem(parent->id, false);
        }
    }
    // The objects stand where the grid is drawn: placed and turned with the owner.
    CMatrix placement = CMatrix::Identity;
    if (owner)
        placement = ObjectMatrix(owner);
    const float turn = owner ? owner->angle : 0.0f;
    const int32_t nx = gridColumns;
    const int32_t cellCount = (gridColumns - 1) * (gridRows - 1);
    for (int32_t cell = 0; cell < cellCount; ++cell) {
        float height, slope, direction;
        CellShape(cell, height, slope, direction);
        const int32_t rule = PickObjectRule(slope, direction, height);
        if (rule < 0)
            continue;
        CGeneratorObject* definition = PickObject(rule);
        if (!definition)
            continue;
        // The dialog's Amount field takes any number: at most the largest a rule file may hold.
        const int32_t amount = std::clamp(definition->amount, 0, kMaxObjectAmount);
        // Adding 0.49 before truncating rounds the draw times the amount, and a result of 0 is
        // raised to 1. So every picked definition places at least one copy. With amount 3, a draw
        // of 0.5 gives 1 and a draw of 1 gives 3.
        int32_t count = int32_t(R() * float(amount) + 0.49f);
        if (count == 0)
            count = 1;
        const int32_t i = cell % (nx - 1), j = cell / (nx - 1);
        const CVector K = At(gridVertices[size_t(j) * size_t(nx) + size_t(i)]);
        const CVector L = At(gridVertices[size_t(j + 1) * size_t(nx) + size_t(i)]);
        const CVector M = At(gridVertices[size_t(j) * size_t(nx) + size_t(i + 1)]);
        const CVector N = At(gridVertices[size_t(j + 1) * size_t(nx) + size_t(i + 1)]);
        for (int32_t k = 0; k < count; ++k) {
            CModelEntry* model = definition->model;
            if (!model)
                continue;
            CWorldObject* object = nullptr;
            if (generated) {
                object = new CWorldObject(model->name && *model->name ? model->name : "object");
                object->objectKind = CWorldObject::KIND_MODEL;
                object->reference = model;
                generated->AddChild(object);
                if (generated->id)
                    object->InsertOwnItem(generated->id, false);
            }
            float angle;
            // Percent form: up to that share of a full turn, so 50 gives 0 to pi. Range form:
            // degrees from rotateFrom to rotateTo, turned into radians.
            if (definition->rotatePercentFlag)
                angle = R() * (definition->rotatePercent / 100.0f * kTwoPi);
            else
                angle = (R() * (definition->rotateTo - definition->rotateFrom) + definition->rotateFrom) *
                        0.017453292f;
            float scale = 1.0f;
            bool scaled = true;
            // Percent form: 1 plus or minus scalePercent / 100, so 20 gives 0.8 to 1.2. Range
            // form: a size measured against the model's height, so 2 to 4 on a model 2 high gives
            // 1 to 2. Without a loaded model there is no scale draw and the object keeps its
            // scale.
            if (definition->scalePercentFlag)
                scale = R() * (definition->scalePercent / 50.0f) - definition->scalePercent / 100.0f + 1.0f;
            else if (model->model)
                scale = (R() * (definition->scaleTo - definition->scaleFrom) + definition->scaleFrom) /
                        ReferenceSize(model->model);
            else
                scaled = false;
            // The point is in grid space. The owner's placement moves it to where the grid is
            // drawn, and the owner's turn is added to the angle.
            CVector position = RandomPointOnQuad(K, M, N, L);
            if (object) {
                object->angle = angle + turn;
                if (scaled)
                    object->scale = scale;
                object->position = position.transform(placement);
            }
        }
    }
}

// Each cell starts plain, with both its table index and its chosen texture set to the pick.
// BuildTransitions reads `chosen` to find the families, and BuildTextureGroups reads what that
// leaves. Without a grid, the cells stay empty and both still run.
void CTerrainRules::GenerateTextures()
{
    if (!valid)
        return;
    cells.clear();
    if (gridColumns >= 2 && gridRows >= 2 && !gridVertices.empty()) {
        const int32_t cellCount = (gridColumns - 1) * (gridRows - 1);
        cells.reserve(size_t(cellCount));
        for (int32_t cell = 0; cell < cellCount; ++cell) {
            float height, slope, direction;
            CellShape(cell, height, slope, direction);
            const int32_t rule = PickTextureRule(slope, direction, height);
            const auto t = uint16_t(PickTexture(rule));
            cells.push_back({kPlainCell, t, t});
        }
    }
    BuildTransitions();
    BuildTextureGroups();
}

// The generated folders are searched before the standard ones. Within the file's name, "_V0" is
// looked for before "_v0". Digits are tried from 9 down, so the highest numbered variant that is
// readable wins: "a_b_a_b_V0.tif" is tried as "_V9" first. Names without the mark are skipped.
std::string CTerrainRules::FindTransitionFile(const char* name) const
{
    for (const std::string* written : {&generatedPath, &standardPath})
        for (const std::string& folder : TextureFolders(*written)) {
            std::string path = folder + name;
            // Only the file's own name is numbered, never a folder that holds "V0".
            const size_t nameStart =
                path.find_last_of("\\/") == std::string::npos ? 0 : path.find_last_of("\\/") + 1;
            size_t at = path.rfind("_V0");
            if (at == std::string::npos || at < nameStart)
                at = path.rfind("_v0");
            if (at == std::string::npos || at < nameStart)
                continue;
            for (char digit = '9'; digit >= '0'; --digit) {
                path[at + 2] = digit;
                if (platform::Access(path, 4) == 0)
                    return path;
            }
        }
    return std::string();
}

// The output takes the bottom-right image's size and format and starts zeroed. If any corner image
// differs in size or is empty, the output stays zeroed. Only as many bytes per pixel as the image
// with the fewest has are blended; the rest stay 0.
void BlendCornerImages(const imgImage& topLeft, const imgImage& topRight, const imgImage& bottomLeft,
                       const imgImage& bottomRight, imgImage& out)
{
    const int32_t width = bottomRight.width, height = bottomRight.height;
    if (width <= 0 || height <= 0 || out.allocate(width, height, bottomRight.format) != 1 || out.empty()) {
        LogPrintf("Transition image of %d x %d pixels cannot be made", width, height);
        out.release();
        return;
    }
    std::memset(out.pixels, 0, size_t(out.imageSize));
    const imgImage* images[4] = {&topLeft, &topRight, &bottomLeft, &bottomRight};
    int32_t bytes = imgFormatBits(out.format) / 8;
    for (const imgImage* image : images) {
        if (image->width != width || image->height != height || image->empty()) {
            LogPrintf("Transition of images of different sizes (%d x %d and %d x %d) left black",
                      image->width, image->height, width, height);
            return;
        }
        bytes = std::min(bytes, imgFormatBits(image->format) / 8);
    }
    int32_t step[4];
    for (int k = 0; k < 4; ++k)
        step[k] = imgFormatBits(images[k]->format) / 8;
    const int32_t outStep = imgFormatBits(out.format) / 8;
    float fy = 0.0f;
    // fx and fy run from 0 up to one step short of 1: a width of 4 gives 0, 0.25, 0.5 and 0.75.
    // Row 0 is the bottom pair's blend, and column 0 is the left images'. Values 0 and 200 at fx
    // 0.5 give 100.
    for (int32_t y = 0; y < height; ++y, fy += 1.0f / float(height)) {
        const uint8_t* tl = topLeft.pixels + size_t(y) * size_t(topLeft.bytesPerLine);
        const uint8_t* tr = topRight.pixels + size_t(y) * size_t(topRight.bytesPerLine);
        const uint8_t* bl = bottomLeft.pixels + size_t(y) * size_t(bottomLeft.bytesPerLine);
        const uint8_t* br = bottomRight.pixels + size_t(y) * size_t(bottomRight.bytesPerLine);
        uint8_t* o = out.pixels + size_t(y) * size_t(out.bytesPerLine);
        float fx = 0.0f;
        for (int32_t x = 0; x < width; ++x, fx += 1.0f / float(width)) {
            for (int32_t b = 0; b < bytes; ++b) {
                const float top = fx * float(tr[b]) + (1.0f - fx) * float(tl[b]);
                const float bottom = fx * float(br[b]) + (1.0f - fx) * float(bl[b]);
                o[b] = uint8_t(fy * top + (1.0f - fy) * bottom);
            }
            // Each image advances by its own pixel size, so corner images of different formats
            // still stay on the same pixel.
            tl += step[0];
            tr += step[1];
            bl += step[2];
            br += step[3];
            o += outStep;
        }
    }
}

// For cell s at column q and row r, p is the cell up and to the left, qq the one above, and rr the
// one to the left. In the first row both p and rr are the left cell; in the first column both p
// and qq are the cell above. Cell 0 compares only with itself. Cells whose four families are equal
// stay plain. Any other cell takes a transition entry named from the four families in one of four
// corner orders, each a quarter turn of the last. The cell's orientation records which order
// matched.
void CTerrainRules::BuildTransitions()
{
    const TextureListHidden hidden;
    const int32_t columns = gridColumns - 1;
    if (columns < 1)
        return;
    // The family of a cell's chosen texture. An index past the table, or an empty slot, counts as
    // family 0.
    auto familyOf = [&](int32_t cell) -> int32_t {
        const int32_t chosen = cells[size_t(cell)].chosen;
        if (chosen >= textureTable.count() || !textureTable[chosen])
            return 0;
        return textureTable[chosen]->family;
    };
    // The family number is read as a position in the texture table, and that entry's image stands
    // for the family. Without one, the empty image is used. An empty bottom-right image makes
    // BlendCornerImages produce no image at all.
    auto imageOf = [&](int32_t family) -> const imgImage& {
        static const imgImage none;
        const CGeneratorEntry* entry = family < textureTable.count() ? textureTable[family] : nullptr;
        return entry && entry->image ? *entry->image : none;
    };
    for (int32_t s = 0; s < int32_t(cells.size()); ++s) {
        const int32_t q = s % columns, r = s / columns;
        int32_t p = s, qq = s, rr = s;
        if (r > 0 && q > 0) {
            p = s - columns - 1;
            qq = s - columns;
            rr = s - 1;
        } else if (r == 0 && q > 0) {
            rr = s - 1;
            p = rr;
        } else if (q == 0 && r > 0) {
            qq = s - columns;
            p = qq;
        }
        const int32_t FP = familyOf(p), FQ = familyOf(qq), FR = familyOf(rr), FS = familyOf(s);
        STerrainCell& cell = cells[size_t(s)];
        if (FP == FQ && FQ == FR && FR == FS) {
            cell.orientation = kPlainCell;
            cell.tableIndex = cell.chosen;
            continue;
        }
        const int32_t order[4][4] = {{FP, FQ, FR, FS}, {FR, FP, FS, FQ}, {FS, FR, FQ, FP}, {FQ, FS, FP, FR}};
        std::string names[4];
        for (int k = 0; k < 4; ++k)
            names[k] = std::string(FamilyName(order[k][0])) + "_" + FamilyName(order[k][1]) + "_" +
                       FamilyName(order[k][2]) + "_" + FamilyName(order[k][3]) + "_V0.tif";
        bool found = false;
        // Entries appended for earlier cells are found here by their image names, compared without
        // case. So a set of four families is loaded or blended only once while its name holds.
        for (int32_t e = 0; e < textureTable.count() && !found; ++e) {
            const CGeneratorEntry* entry = textureTable[e];
            if (!entry || !entry->image)
                continue;
            for (int k = 0; k < 4; ++k)
                if (platform::EqualsNoCase(entry->image->name.c_str(), names[k])) {
                    cell.orientation = uint16_t(k);
                    cell.tableIndex = uint16_t(e);
                    found = true;
                    break;
                }
        }
        if (found)
            continue;
        // The new entry's table index is the position it takes when appended below.
        auto* entry = sMemory::newObject<CGeneratorEntry>();
        entry->image = std::make_shared<imgImage>();
        entry->tableIndex = uint16_t(textureTable.count());
        // The first orientation whose numbered file exists is used, even if its image fails to
        // load; a failed image is left empty and unnamed.
        for (int k = 0; k < 4 && !found; ++k) {
            const std::string file = FindTransitionFile(names[k].c_str());
            if (file.empty())
                continue;
            LoadTerrainImage(*entry->image, file);
            if (!entry->image->empty()) {
                entry->image->name.set(names[k].c_str());
                entry->texture = MakeGeneratedTexture(*entry->image, names[k].c_str());
            } else {
                entry->image->name.set("");
            }
            cell.orientation = uint16_t(k);
            found = true;
        }
        // With no file for any orientation, the four families' images are blended, and the cell
        // takes orientation 0.
        if (!found) {
            BlendCornerImages(imageOf(FP), imageOf(FQ), imageOf(FR), imageOf(FS), *entry->image);
            entry->image->name.set(names[0].c_str());
            if (!entry->image->empty()) {
                // The editor keeps what it blends for the game; the game blends what the editor
                // did not leave and writes nothing when it loads a world.
                const std::string file = generatedPath + names[0];
                // Only the editor writes the blended image; in game mode it is kept only in
                // memory.
                if (!GameModeFlag)
                    SaveGeneratedImage(*entry->image, file);
                entry->texture = MakeGeneratedTexture(*entry->image, names[0].c_str());
            }
            cell.orientation = 0;
        }
        cell.tableIndex = entry->tableIndex;
        textureTable.append(entry);
        ++textureCount;
    }
}

// There is one group per texture-table entry, and each cell goes to the group of its table index.
// Plain cells of a group share vertices through a map from grid vertex to group vertex (-1 while
// unset). Transition cells get four vertices of their own. Both kinds are drawn as the triangles
// K-L-M and M-L-N, in the corner order K, L, M, N.
void CTerrainRules::BuildTextureGroups()
{
    const int32_t nx = gridColumns;
    const size_t groups = size_t(std::max<int32_t>(textureTable.count(), 0));
    groupVertices.assign(groups, {});
    groupIndices.assign(groups, {});
    std::vector<std::vector<int32_t>> slots(groups);
    // e is 1/128 and f is 127/128, so transition coordinates stay 1/128 inside the image's edges.
    constexpr float e = 0.0078125f, f = 0.9921875f;
    // One row per orientation. Each row gives the corners K, L, M, N their coordinates, turned a
    // quarter further than the row before.
    static const float uv[4][4][2] = {
        {{e, e}, {e, f}, {f, e}, {f, f}},
        {{f, e}, {e, e}, {f, f}, {e, f}},
        {{f, f}, {f, e}, {e, f}, {e, e}},
        {{e, f}, {f, f}, {e, e}, {f, e}},
    };
    std::vector<bool> warned(groups, false);
    // Both coordinate sets start as the vertex's grid column and row. Transition cells then
    // replace only the first set.
    auto copyOf = [](const STerrainGridVertex& g) {
        return STerrainVertex{g.x, g.y, g.z, g.nx, g.ny, g.nz, g.column, g.row, g.column, g.row};
    };
    for (size_t s = 0; s < cells.size(); ++s) {
        const STerrainCell& cell = cells[s];
        const size_t group = cell.tableIndex;
        if (group >= groups)
            continue;
        const int32_t i = int32_t(s) % (nx - 1), j = int32_t(s) / (nx - 1);
        const int32_t corner[4] = {j * nx + i, (j + 1) * nx + i, j * nx + i + 1, (j + 1) * nx + i + 1};
        std::vector<STerrainVertex>& vertices = groupVertices[group];
        std::vector<uint16_t>& indices = groupIndices[group];
        // A group's indices are 16-bit: a cell that would need more vertices is left out.
        if (vertices.size() + 4 > size_t(kMaxTerrainVertices)) {
            if (!warned[group])
                LogPrintf("Terrain texture group %zu has more than 65536 vertices; cells left out", group);
            warned[group] = true;
            continue;
        }
        if (cell.orientation == kPlainCell) {
            std::vector<int32_t>& slot = slots[group];
            // The map is made only for groups that have plain cells, and it has one slot for each
            // grid vertex.
            if (slot.empty())
                slot.assign(gridVertices.size(), -1);
            uint16_t mapped[4];
            for (int k = 0; k < 4; ++k) {
                int32_t& index = slot[size_t(corner[k])];
                if (index < 0) {
                    index = int32_t(vertices.size());
                    vertices.push_back(copyOf(gridVertices[size_t(corner[k])]));
                }
                mapped[k] = uint16_t(index);
            }
            indices.insert(indices.end(), {mapped[0], mapped[1], mapped[2], mapped[2], mapped[1], mapped[3]});
        } else {
            const auto base = uint16_t(vertices.size());
            for (int k = 0; k < 4; ++k) {
                STerrainVertex v = copyOf(gridVertices[size_t(corner[k])]);
                v.u1 = uv[cell.orientation & 3][k][0];
                v.v1 = uv[cell.orientation & 3][k][1];
                vertices.push_back(v);
            }
            indices.insert(indices.end(), {base, uint16_t(base + 1), uint16_t(base + 2), uint16_t(base + 1),
                                           uint16_t(base + 3), uint16_t(base + 2)});
        }
    }
    // A vertex shared by plain cells of one group counts once. Vertices at the borders between
    // groups count once in each group.
    vertexCount = 0;
    for (const auto& vertices : groupVertices)
        vertexCount += int32_t(vertices.size());
}
