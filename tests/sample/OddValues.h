#pragma once
// Single values of the sample world set to what no editor writes (a number that is none, a
// range run backwards, a place far outside the town), at the offsets the world's readers take
// them from: every chunk still reads, only the running game meets the value.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/sample/DamagedWorld.h"

namespace sampletest {

inline uint32_t WordAt(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

inline void PutFloatAt(std::vector<uint8_t>& b, size_t at, float value)
{
    const uint32_t u = std::bit_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(u >> (8 * i));
}

// Where the field after a stored name begins: the name, its NUL, padded to four bytes.
inline size_t PastStoredName(const std::vector<uint8_t>& b, size_t at)
{
    size_t nul = at;
    while (nul < b.size() && b[nul])
        ++nul;
    return at + (nul - at) / 4 * 4 + 4;
}

// The chunks of the world's section `section` of the id `id`: where each begins.
inline std::vector<size_t> SectionChunks(const std::vector<uint8_t>& world, const std::string& section,
                                         const std::string& id)
{
    std::vector<size_t> found;
    bool inside = false;
    for (size_t at = 8; at + 8 <= world.size(); at += 8 + ChunkLength(world, at)) {
        const std::string name(world.begin() + ptrdiff_t(at), world.begin() + ptrdiff_t(at) + 4);
        if (name == section)
            inside = true;
        else if (inside && name == id)
            found.push_back(at);
        else if (inside && ChunkLength(world, at) == 0)
            inside = false; // the next section's head
    }
    return found;
}

// A node of the world tree as the reader takes it (nodes of the current version): where its
// place (x, y, z, then its angle) stands, its kind and what it places (a definition's number).
struct SPlacedNode
{
    size_t place = 0;
    uint32_t kind = 0, reference = 0;
};

inline std::vector<SPlacedNode> PlacedNodes(const std::vector<uint8_t>& world)
{
    std::vector<SPlacedNode> nodes;
    for (size_t at : SectionChunks(world, "TREE", "NODE")) {
        // The body: version, number, name; then x, y, z, angle, angle, scale, colour and kind.
        const size_t place = PastStoredName(world, at + 16);
        if (place + 36 > world.size())
            continue;
        nodes.push_back({place, WordAt(world, place + 28), WordAt(world, place + 32)});
    }
    return nodes;
}

// The chunk of the object definition `object` in the world's object list; 0 when there is none.
inline size_t DefinitionChunk(const std::vector<uint8_t>& world, const std::string& object)
{
    for (size_t at : SectionChunks(world, "OBJS", "OBJ ")) {
        const std::string name(reinterpret_cast<const char*>(world.data() + at + 12));
        if (name == object)
            return at;
    }
    return 0;
}

// Where the record of the state `state` of the definition `object` begins (its model number,
// then its first and last frame, speed, action point, two flags and its sound events); 0 when
// there is none.
inline size_t StateRecord(const std::vector<uint8_t>& world, const std::string& object,
                          const std::string& state)
{
    const size_t at = DefinitionChunk(world, object);
    if (!at)
        return 0;
    // Version, name, the folder's number, the count of states.
    size_t p = PastStoredName(world, at + 12) + 4;
    const uint32_t count = WordAt(world, p);
    p += 4;
    for (uint32_t i = 0; i < count && p < world.size(); ++i) {
        const std::string name(reinterpret_cast<const char*>(world.data() + p));
        const size_t record = PastStoredName(world, p);
        if (name == state)
            return record;
        const uint32_t events = WordAt(world, record + 28);
        p = record + 32;
        for (uint32_t e = 0; e < events; ++e)
            p = PastStoredName(world, p) + 4;
    }
    return 0;
}

// Where the distance parameter (kind 3) of the value `value` stands in the task list of the
// definition `object`; 0 when there is none.
inline size_t DistanceParameter(const std::vector<uint8_t>& world, const std::string& object, float value)
{
    const size_t at = DefinitionChunk(world, object);
    if (!at)
        return 0;
    const size_t end = at + 8 + ChunkLength(world, at);
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    for (size_t p = at + 8; p + 8 <= end; p += 4)
        if (WordAt(world, p) == 3 && WordAt(world, p + 4) == bits)
            return p + 4;
    return 0;
}

// Where the logic record ("INFO") of each world tree node that has one begins: its version, the
// kind, then the recorder id.
inline std::vector<size_t> NodeLogicRecords(const std::vector<uint8_t>& world)
{
    std::vector<size_t> found;
    for (size_t at : SectionChunks(world, "TREE", "NODE")) {
        const size_t end = at + 8 + ChunkLength(world, at);
        for (size_t p = at + 8; p + 8 <= end; p += 4)
            if (std::string(world.begin() + ptrdiff_t(p), world.begin() + ptrdiff_t(p) + 4) == "INFO" &&
                p + 8 + ChunkLength(world, p) <= end) {
                found.push_back(p + 8);
                break;
            }
    }
    return found;
}

} // namespace sampletest
