// varek-tool world odd-value IN OUT SEED | world odd-value IN --count: the world file with one of
// its numbers set to a value no editor writes (a number that is none, an infinity, -1, zero, a
// huge one, the ends of the whole numbers, the object's own number), for the value fuzzer
// (scripts/value-fuzz.sh). The file is walked as its readers walk it: the sections, their
// chunks, the chunks nested in them (a model's meshes and frames, a node's shadow), with each
// body's version word and stored names passed over; every other word is a field. The seed picks
// a kind of chunk (each kind as likely as another, so that the thousands of vertices of the
// models do not crowd out the few places and times of a node), a chunk of it, a word of it and
// a value.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "tools/varek-tool/ToolFiles.h"

namespace {

uint32_t BigWord(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

struct SOddField
{
    size_t offset = 0;
    // The number of the chunk's object, by which other objects name it.
    uint32_t self = 0;
    // The top-level chunk's stored name, for the report.
    std::string name;
};

// The fields of one kind of chunk ("TREE/NODE", "LIST/MODL/MESH"), chunk by chunk.
using OddKinds = std::map<std::string, std::vector<std::vector<SOddField>>>;

bool IsIdByte(uint8_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ';
}

// A nested chunk's head at `at`: an id of capitals (a space or digit allowed) and a length that
// ends inside the body.
bool IsChunkHead(const std::vector<uint8_t>& b, size_t at, size_t end)
{
    if (at + 8 > end)
        return false;
    int letters = 0;
    for (size_t i = 0; i < 4; ++i) {
        if (!IsIdByte(b[at + i]))
            return false;
        letters += b[at + i] >= 'A' && b[at + i] <= 'Z';
    }
    const uint32_t length = BigWord(b, at + 4);
    return letters >= 3 && length % 4 == 0 && length <= end - at - 8;
}

// A stored name at `at`: at least two characters and a NUL. Its words (with the NUL,
// padded to four) in `words`; one character alone reads as the small number it may be.
bool IsStoredName(const std::vector<uint8_t>& b, size_t at, size_t end, size_t& words)
{
    // Printable, the letters of the upper half too ("Straße"), and begun in the lower half.
    if (at >= end || b[at] < 0x20 || b[at] >= 0x7f)
        return false;
    size_t n = at;
    while (n < end && ((b[n] >= 0x20 && b[n] < 0x7f) || b[n] >= 0xa0))
        ++n;
    if (n >= end || b[n] || n - at < 2)
        return false;
    words = (n - at) / 4 + 1;
    return true;
}

// How many words of a chunk of this id are fields: the pictures' pixels are colours, which no
// value can make odd; their sizes are read before them.
size_t FieldWordLimit(const std::string& id)
{
    return id == "PAGE" || id == "SHAD" ? 8 : std::numeric_limits<size_t>::max();
}

void WalkBody(const std::vector<uint8_t>& b, size_t begin, size_t end, const std::string& kind, uint32_t self,
              std::string name, OddKinds& kinds)
{
    kinds[kind].emplace_back();
    const size_t chunkIndex = kinds[kind].size() - 1;
    const size_t limit = FieldWordLimit(kind.substr(kind.rfind('/') + 1));
    size_t fields = 0;
    // The version word is the reader's, not a value.
    for (size_t at = begin + 4; at + 4 <= end;) {
        size_t words = 0;
        if (IsChunkHead(b, at, end)) {
            const std::string id(b.begin() + ptrdiff_t(at), b.begin() + ptrdiff_t(at) + 4);
            const size_t length = BigWord(b, at + 4);
            if (length >= 4)
                WalkBody(b, at + 8, at + 8 + length, kind + "/" + id, self, name, kinds);
            at += 8 + length;
        } else if (IsStoredName(b, at, end, words)) {
            // The object's name stands after its version (and its number).
            if (name.empty() && (at == begin + 4 || at == begin + 8))
                name.assign(reinterpret_cast<const char*>(b.data() + at));
            at += words * 4;
        } else {
            if (fields++ < limit)
                kinds[kind][chunkIndex].push_back({at, self, name});
            at += 4;
        }
    }
}

// Every field of the world file, by kind of chunk.
bool WorldFields(const std::vector<uint8_t>& b, OddKinds& kinds, std::string& error)
{
    if (b.size() < 8 || std::memcmp(b.data(), "WRLD", 4) != 0) {
        error = "not a world file (it does not begin with \"WRLD\")";
        return false;
    }
    std::string section;
    uint32_t ordinal = 0;
    for (size_t at = 8; at + 8 <= b.size();) {
        const std::string id(b.begin() + ptrdiff_t(at), b.begin() + ptrdiff_t(at) + 4);
        const size_t length = BigWord(b, at + 4);
        if (length > b.size() - at - 8) {
            error = "the chunk \"" + id + "\" at offset " + std::to_string(at) + " runs past the end";
            return false;
        }
        if (id == "EOF ")
            break;
        if (length == 0) {
            // A section's head, or the END of one.
            if (id != "END ")
                section = id;
            ordinal = 0;
        } else if (length >= 4) {
            // The object's own number: the trees count 1 for their root, then their records in
            // order; the lists count from 1.
            const bool tree = section == "TREE" || section == "GROU" || section == "OBGR";
            const uint32_t self = ordinal + (tree ? 2 : 1);
            WalkBody(b, at + 8, at + 8 + length, section + "/" + id, self, "", kinds);
            ++ordinal;
        }
        at += 8 + length;
    }
    return true;
}

struct SOddValue
{
    const char* name;
    uint32_t bits;
};

const SOddValue kOddValues[] = {
    {"NaN", 0x7fc00000u},
    {"inf", 0x7f800000u},
    {"-inf", 0xff800000u},
    {"-1.0", std::bit_cast<uint32_t>(-1.0f)},
    {"0", 0u},
    {"1e30", std::bit_cast<uint32_t>(1e30f)},
    {"INT_MIN", 0x80000000u},
    {"INT_MAX", 0x7fffffffu},
    {"-1", 0xffffffffu},
    {"its own number", 0u},
};
constexpr size_t kOddValueCount = sizeof kOddValues / sizeof kOddValues[0];

uint64_t NextRandom(uint64_t& state)
{
    uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

int OddValueUsage()
{
    std::fprintf(stderr,
                 "usage: varek-tool world odd-value IN OUT SEED | varek-tool world odd-value IN --count\n");
    return 1;
}

} // namespace

int WorldOddValue(int argc, char** argv)
{
    if (argc != 2 && argc != 3)
        return OddValueUsage();
    std::vector<uint8_t> world;
    std::string error;
    if (!ReadWholeFile(argv[0], world, error))
        return ToolFail("world", argv[0], error);
    OddKinds kinds;
    if (!WorldFields(world, kinds, error))
        return ToolFail("world", argv[0], error);
    // Kinds without a field (a chunk of names only) cannot be picked.
    std::vector<std::string> picks;
    size_t total = 0;
    for (const auto& [kind, chunks] : kinds) {
        size_t fields = 0;
        for (const auto& chunk : chunks)
            fields += chunk.size();
        total += fields;
        if (fields)
            picks.push_back(kind);
        if (argc == 2)
            std::printf("%s: %zu chunks, %zu fields\n", kind.c_str(), chunks.size(), fields);
    }
    if (argc == 2) {
        if (std::strcmp(argv[1], "--count") != 0)
            return OddValueUsage();
        std::printf("%zu fields in %zu kinds of chunk, %zu values each\n", total, picks.size(),
                    kOddValueCount);
        return 0;
    }
    char* endOfSeed = nullptr;
    const unsigned long long seed = std::strtoull(argv[2], &endOfSeed, 10);
    if (!*argv[2] || *endOfSeed || picks.empty())
        return OddValueUsage();
    uint64_t state = seed;
    const std::string& kind = picks[NextRandom(state) % picks.size()];
    // A chunk of the kind first, so that one long chunk does not stand for the kind.
    const auto& chunks = kinds.at(kind);
    std::vector<size_t> withFields;
    for (size_t c = 0; c < chunks.size(); ++c)
        if (!chunks[c].empty())
            withFields.push_back(c);
    const size_t chunkNumber = withFields[NextRandom(state) % withFields.size()];
    const size_t field = NextRandom(state) % chunks[chunkNumber].size();
    const SOddField& f = chunks[chunkNumber][field];
    const uint32_t was = uint32_t(world[f.offset]) | uint32_t(world[f.offset + 1]) << 8 |
                         uint32_t(world[f.offset + 2]) << 16 | uint32_t(world[f.offset + 3]) << 24;
    // A value the field holds already is passed over for the next one.
    size_t valueIndex = NextRandom(state) % kOddValueCount;
    auto bitsOf = [&](size_t v) { return v == kOddValueCount - 1 ? f.self : kOddValues[v].bits; };
    for (size_t tries = 0; tries < kOddValueCount && bitsOf(valueIndex) == was; ++tries)
        valueIndex = (valueIndex + 1) % kOddValueCount;
    const SOddValue& value = kOddValues[valueIndex];
    const uint32_t bits = bitsOf(valueIndex);
    for (int i = 0; i < 4; ++i)
        world[f.offset + size_t(i)] = uint8_t(bits >> (8 * i));
    if (!WriteWholeFile(argv[1], world.data(), world.size(), error))
        return ToolFail("world", argv[1], error);
    std::printf("field %s#%zu \"%s\" number %zu at offset %zu := %s (0x%08x; was 0x%08x, %g or %d)\n",
                kind.c_str(), chunkNumber, f.name.c_str(), field, f.offset, value.name, bits, was,
                double(std::bit_cast<float>(was)), int32_t(was));
    return 0;
}
