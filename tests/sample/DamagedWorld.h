#pragma once
// The sample world damaged as a disk or a broken copy damages it: every chunk still runs up to
// "EOF ", so only the reading of the damaged part shows it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sampletest {

inline uint32_t ChunkLength(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at + 4]) << 24 | uint32_t(b[at + 5]) << 16 | uint32_t(b[at + 6]) << 8 | b[at + 7];
}

// Where the top-level chunk `id` of the world file begins; 0 when there is none.
inline size_t TopLevelChunk(const std::vector<uint8_t>& world, const std::string& id)
{
    for (size_t at = 8; at + 8 <= world.size(); at += 8 + ChunkLength(world, at))
        if (std::string(world.begin() + ptrdiff_t(at), world.begin() + ptrdiff_t(at) + 4) == id)
            return at;
    return 0;
}

// The world file with one bit flipped in the id of the `nth` chunk of its `section` (counted from 0):
// every chunk still runs up to "EOF ", but the section cannot be read past that chunk.
inline std::vector<uint8_t> WithDamagedChunk(std::vector<uint8_t> world, const std::string& section,
                                             size_t nth)
{
    for (size_t at = 8, inSection = 0, count = 0; at + 8 <= world.size(); at += 8 + ChunkLength(world, at)) {
        const std::string id(world.begin() + ptrdiff_t(at), world.begin() + ptrdiff_t(at) + 4);
        if (id == section) {
            inSection = 1;
        } else if (inSection && count++ == nth) {
            world[at] ^= 0x08;
            return world;
        }
    }
    return {};
}

// The world file whose `nth` world tree node (counted from 0) names parent FF FF FF FF, a node
// that never comes before it: the chunk still reads, but the node has nowhere to go.
inline std::vector<uint8_t> WithNodeParentDamaged(std::vector<uint8_t> world, size_t nth)
{
    for (size_t at = 8, inTree = 0, count = 0; at + 8 <= world.size(); at += 8 + ChunkLength(world, at)) {
        const std::string id(world.begin() + ptrdiff_t(at), world.begin() + ptrdiff_t(at) + 4);
        if (id == "TREE") {
            inTree = 1;
        } else if (inTree && id == "NODE" && count++ == nth) {
            // The body begins with the node's version, then the number of its parent.
            std::fill(world.begin() + ptrdiff_t(at + 12), world.begin() + ptrdiff_t(at + 16), uint8_t(0xFF));
            return world;
        }
    }
    return {};
}

// The world file with the id of its section `section` made FF FF FF FF: a section no reader can name.
inline std::vector<uint8_t> WithSectionIdDamaged(std::vector<uint8_t> world, const std::string& section)
{
    const size_t at = TopLevelChunk(world, section);
    if (!at)
        return {};
    std::fill_n(world.begin() + ptrdiff_t(at), 4, uint8_t(0xFF));
    return world;
}

// The world file with 30 bytes at the start of the body of `model`'s first "MESH" chunk made FF:
// the chunk runs as before, but no mesh can be made of it.
inline std::vector<uint8_t> WithModelMeshDamaged(std::vector<uint8_t> world, const std::string& model)
{
    const auto name = std::search(world.begin(), world.end(), model.begin(), model.end());
    const std::string id = "MESH";
    const auto mesh = std::search(name, world.end(), id.begin(), id.end());
    if (mesh == world.end() || world.end() - mesh < 8 + 30)
        return {};
    std::fill_n(mesh + 8, 30, uint8_t(0xFF));
    return world;
}

// The world file whose `model` has a "MESH" chunk claiming to run far past the model's end: the
// model's own chunks cannot be read up to their "END ".
inline std::vector<uint8_t> WithModelMeshOverlong(std::vector<uint8_t> world, const std::string& model)
{
    const auto name = std::search(world.begin(), world.end(), model.begin(), model.end());
    const std::string id = "MESH";
    const auto mesh = std::search(name, world.end(), id.begin(), id.end());
    if (mesh == world.end() || world.end() - mesh < 8)
        return {};
    std::fill_n(mesh + 4, 4, uint8_t(0x7F));
    return world;
}

// The world file with the kind named inside the options ("OPTS") of its first object definition
// changed to one no object has: the record still reads, but names another kind than its own.
inline std::vector<uint8_t> WithOptionsKindDamaged(std::vector<uint8_t> world)
{
    const std::string id = "OPTS";
    const auto opts = std::search(world.begin() + ptrdiff_t(TopLevelChunk(world, "OBJS")), world.end(),
                                  id.begin(), id.end());
    if (world.end() - opts < 16)
        return {};
    // Behind the header and the version: the name with its NUL, padded to four, then the kind.
    const auto text = opts + 12;
    const auto nul = std::find(text, world.end(), uint8_t(0));
    if (world.end() - nul < 8)
        return {};
    const auto kind = text + (nul - text) / 4 * 4 + 4;
    const uint8_t damaged[4] = {0x08, 0x00, 0x00, 0x94};
    std::copy(damaged, damaged + 4, kind);
    return world;
}

// The world file whose first object definition names model 9999, one the file lacks, for its
// first state: the record still reads, but the state would be saved without its model.
inline std::vector<uint8_t> WithStateModelDamaged(std::vector<uint8_t> world)
{
    const size_t objs = TopLevelChunk(world, "OBJS");
    // A text padded to four from its start (the body's fields all start at a multiple of four).
    const auto pastText = [&](size_t at) {
        const auto nul = std::find(world.begin() + ptrdiff_t(at), world.end(), uint8_t(0));
        return at + size_t(nul - (world.begin() + ptrdiff_t(at))) / 4 * 4 + 4;
    };
    // Behind the section's tag, the definition's header and version: its name, its folder and
    // its state count, then the state's name and its model.
    const size_t model = pastText(pastText(objs + 8 + 8 + 4) + 8);
    if (!objs || model + 4 > world.size())
        return {};
    const uint8_t damaged[4] = {0x0F, 0x27, 0x00, 0x00};
    std::copy(damaged, damaged + 4, world.begin() + ptrdiff_t(model));
    return world;
}

// The world file with the first `id` behind the top-level tag `section` made `made` (an object's
// task lists "INFO" made "INFN", one bit flipped), its offset in `at`: the chunk still runs, but
// names another.
inline std::vector<uint8_t> WithInnerIdMade(std::vector<uint8_t> world, const std::string& section,
                                            const std::string& id, const std::string& made, size_t* at)
{
    const auto found = std::search(world.begin() + ptrdiff_t(TopLevelChunk(world, section)), world.end(),
                                   id.begin(), id.end());
    if (found == world.end() || made.size() != id.size())
        return {};
    std::copy(made.begin(), made.end(), found);
    *at = size_t(found - world.begin());
    return world;
}

} // namespace sampletest
