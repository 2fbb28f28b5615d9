/*
 * Turns ground polygons into byte grids of cell codes. Create allocates a map covering a rectangle
 * plus a one-cell border, with every cell set to 'O'. RasterizePolygon moves the polygon's points
 * into cell coordinates and draws them, tile by tile, on one shared 8-bit scratch bitmap through
 * its device context. It then copies each covered pixel into the map as the given code. The
 * scratch bitmap is made on first use and kept for all later maps.
 */
#include "GAMES/Rulo2/navigation/GroundMap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gdi/Gdi.h"

namespace {

// The bitmap is selected into the DC with a white pen and brush, so any covered pixel reads
// non-zero.
struct SScratch
{
    platform::DibSection bitmap;
    platform::MemoryDC dc;
};
std::unique_ptr<SScratch> Scratch;

// The palette index that drawing writes. Cleared pixels stay 0, so a non-zero pixel means covered.
constexpr uint8_t kWhiteIndex = 255;

} // namespace

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. Out-of-range values clamp to ±2e9,
// and NaN, which fails value > 0, gives -2e9.
int32_t RoundHalfAway(float value)
{
    // Bounded before the conversion: a vertex far out, or no number, in a damaged model.
    if (!(std::fabs(value) < 2.0e9f))
        return value > 0.0f ? 2'000'000'000 : -2'000'000'000;
    return int32_t(value > 0.0f ? value + 0.5f : value - 0.5f);
}

bool CGround::CreateScratchBitmap()
{
    if (Scratch)
        return true;
    auto scratch = std::make_unique<SScratch>();
    std::vector<platform::RGBQUAD> colours(256);
    colours[kWhiteIndex] = {255, 255, 255, 0};
    // On failure Scratch stays empty, so the next call tries again.
    if (!scratch->bitmap.Create(kScratchBitmapSize, -kScratchBitmapSize, colours))
        return false;
    scratch->dc.SelectBitmap(&scratch->bitmap);
    scratch->dc.SelectPen({platform::PS_SOLID, 1, platform::RGB(255, 255, 255)});
    scratch->dc.SelectBrush({false, platform::RGB(255, 255, 255)});
    Scratch = std::move(scratch);
    return true;
}

// Cells are stored row-major, Width() per row. Outside the map, or without cells, the result is
// null.
uint8_t* GroundMap::CellAt(int32_t cellX, int32_t cellZ)
{
    if (!cells || cellX < 0 || cellZ < 0 || cellX >= Width() || cellZ >= Height())
        return nullptr;
    return cells + size_t(cellZ) * size_t(Width()) + size_t(cellX);
}

bool GroundMap::Holds(const int32_t rect[4])
{
    // The extra 3 cells are the rectangle's inclusive span plus one border cell on each side. For
    // example, rect {0,0,9,4} needs 12 by 7, which is 84 cells.
    const int64_t width = int64_t(rect[2]) - rect[0] + 3;
    const int64_t height = int64_t(rect[3]) - rect[1] + 3;
    return width <= kMaxGroundMapSide && height <= kMaxGroundMapSide && width * height <= kMaxGroundMapCells;
}

GroundMap* GroundMap::Create(const int32_t rect[4])
{
    if (rect[0] > rect[2] || rect[1] > rect[3])
        return nullptr;
    // A larger ground (a model stretched over a landscape, a vertex far out in a damaged file)
    // would take gigabytes. The world's grounds are measured when it is opened and when a game
    // starts, and the designer is told there; each path search that meets one only fails.
    if (!Holds(rect))
        return nullptr;
    const int64_t width = int64_t(rect[2]) - rect[0] + 3;
    const int64_t height = int64_t(rect[3]) - rect[1] + 3;
    // calloc leaves every field not set below at zero.
    auto* map = static_cast<GroundMap*>(std::calloc(1, sizeof(GroundMap)));
    if (!map)
        return nullptr;
    // The bounds are widened by the one-cell border that Holds counted.
    map->minX = rect[0] - 1;
    map->minZ = rect[1] - 1;
    map->maxX = rect[2] + 1;
    map->maxZ = rect[3] + 1;
    map->cells = static_cast<uint8_t*>(std::malloc(size_t(width * height)));
    if (!map->cells) {
        std::free(map);
        return nullptr;
    }
    std::memset(map->cells, 'O', size_t(width * height));
    return map;
}

void GroundMap::RasterizePolygon(const CMatrix& transform, const CVector* points, int32_t count, uint8_t code)
{
    if (!cells || !points || count < 2 || !CGround::CreateScratchBitmap())
        return;
    platform::DibSection& bitmap = Scratch->bitmap;
    std::vector<platform::GdiPoint> corners(static_cast<size_t>(count));
    int64_t lo[2] = {INT64_MAX, INT64_MAX}, hi[2] = {INT64_MIN, INT64_MIN};
    for (int32_t i = 0; i < count; ++i) {
        CVector p = points[i];
        p.transform(transform);
        // World x and z scale by kCellsPerUnit and shift by the map's minimum, so the cell at minX
        // is column 0. Height is dropped.
        corners[size_t(i)].x = RoundHalfAway(p.x * kCellsPerUnit - float(minX));
        corners[size_t(i)].y = RoundHalfAway(p.z * kCellsPerUnit - float(minZ));
        lo[0] = std::min<int64_t>(lo[0], corners[size_t(i)].x);
        lo[1] = std::min<int64_t>(lo[1], corners[size_t(i)].y);
        hi[0] = std::max<int64_t>(hi[0], corners[size_t(i)].x);
        hi[1] = std::max<int64_t>(hi[1], corners[size_t(i)].y);
    }
    // The bitmap is laid over the map tile by tile, only where the polygon reaches, so that a
    // ground of any size is drawn whole.
    const int32_t x0 = int32_t(std::max<int64_t>(lo[0], 0)), z0 = int32_t(std::max<int64_t>(lo[1], 0));
    const int32_t x1 = int32_t(std::min<int64_t>(hi[0], Width() - 1));
    const int32_t z1 = int32_t(std::min<int64_t>(hi[1], Height() - 1));
    std::vector<platform::GdiPoint> shifted(corners.size());
    for (int32_t tileZ = z0; tileZ <= z1; tileZ += kScratchBitmapSize)
        for (int32_t tileX = x0; tileX <= x1; tileX += kScratchBitmapSize) {
            // The last tile in each direction may be smaller than the bitmap.
            const int32_t w = std::min(x1 - tileX + 1, kScratchBitmapSize);
            const int32_t h = std::min(z1 - tileZ + 1, kScratchBitmapSize);
            // Only the w by h area is cleared, since only that area is read back.
            for (int32_t z = 0; z < h; ++z)
                std::memset(bitmap.PixelAt(0, z), 0, size_t(w));
            for (size_t i = 0; i < corners.size(); ++i)
                shifted[i] = {corners[i].x - tileX, corners[i].y - tileZ};
            // The first corner's pixel is set by hand, when it falls inside the bitmap, so that it
            // counts as covered even where the drawn outline misses it.
            if (uint8_t* first = bitmap.PixelAt(shifted[0].x, shifted[0].y))
                *first = kWhiteIndex;
            Scratch->dc.Polygon(shifted.data(), count);
            for (int32_t z = 0; z < h; ++z) {
                const uint8_t* row = bitmap.PixelAt(0, z);
                uint8_t* cell = CellAt(tileX, tileZ + z);
                for (int32_t x = 0; x < w; ++x)
                    if (row[x] && cell[x] != 'I' && cell[x] != 'G')
                        cell[x] = code;
            }
        }
}
