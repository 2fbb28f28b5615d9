#pragma once
// The chunks of saved games (".gam") and plans (".pln") as their files hold them,
// read and written without a world: every field as stored, the behaviour chunks
// inside ("OPTS", "COND", "TALI") kept whole so that writing a parsed chunk gives
// its bytes back. The game's savers fill these records from the world and its
// loaders resolve them against it (app/SaveGame.h); the tools read and write
// whole files through them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "GAMES/Rulo2/app/SaveGame.h"
#include "GAMES/Rulo2/world/ChunkFile.h"

namespace savefile {
constexpr uint32_t kGame = ChunkId("GAME");
constexpr uint32_t kBurg = ChunkId("BURG");
constexpr uint32_t kInfo = ChunkId("INFO");
constexpr uint32_t kHead = ChunkId("HEAD");
constexpr uint32_t kObj = ChunkId("OBJ ");
constexpr uint32_t kCam = ChunkId("CAM ");
constexpr uint32_t kEof = ChunkId("EOF ");
constexpr uint32_t kPrev = ChunkId("PREV");
constexpr uint32_t kOpts = ChunkId("OPTS");
constexpr uint32_t kCond = ChunkId("COND");
constexpr uint32_t kTali = ChunkId("TALI");
} // namespace savefile

// A chunk kept as it stands: its id and whole body (version word included).
struct SRawChunk
{
    uint32_t id = 0;
    size_t offset = 0;
    std::vector<uint8_t> body;

    // A reader over the body that names the body's place in its file.
    CChunkReader Reader() const { return CChunkReader(body.data(), body.size(), offset + 8); }
};

// The one chunk a memory writer holds from its start, kept whole.
SRawChunk RawChunkOf(const CChunkWriter& writer);

struct SSaveInfoChunk
{
    uint32_t version = 0;
    std::string caption;
    // "PREV" or the word 0 (or whatever else a file put there).
    uint32_t marker = 0;
    // The picture when the chunk holds all of it.
    std::vector<uint8_t> preview;
};

// The largest first word of an instance record that holds flags; above it the word is the
// member's share of the loot, a float (heads before version 5, where the word held either).
constexpr uint32_t kLastInstanceFlagsWord = 0xFFFF;
// The first head whose instance records keep their flags, the member's share and the conditions
// the thing came with (a tool's full uses) each in a field of its own.
constexpr uint32_t kHeadWithWholeInstances = 5;

struct SInstanceRecord
{
    int32_t owner = 0;
    int32_t definition = 0;
    SRawChunk opts, cond;
    uint32_t wordA = 0;
    uint32_t slotWords[3] = {};
    int32_t linked[3] = {};
    // From version 5: the share (a float's bits, 1.0 the whole) and the first conditions.
    uint32_t share = 0x3F800000u;
    SRawChunk firstCond;
};

struct SGameHeadChunk
{
    uint32_t version = 0;
    int32_t clock = 0, cash = 0, level = 0;
    std::vector<uint32_t> burgled;
    std::vector<int32_t> knownPeople;
    std::vector<int32_t> possessions;
    int32_t nextOwner = 0;
    std::vector<SInstanceRecord> instances;
};

// One level of an object's run state: where its list started, its current and
// hold items (indices, -1 for none) and its action.
struct SRunLevel
{
    int32_t start = 0, item = -1, hold = -1;
    int32_t action = 0, target = 0, source = 0, itemOwner = 0, itemDefinition = 0;
};

// One level as the object state records and the game's run state keep it: eight words.
SRunLevel ReadRunLevel(CChunkReader& body);
bool WriteRunLevel(CChunkWriter& writer, const SRunLevel& level);

struct SObjectStateChunk
{
    uint32_t version = 0;
    uint32_t objectId = 0, type = 0;
    uint32_t position[3] = {}; // floats, bit for bit
    uint32_t angle = 0;
    uint32_t visibility = 0;
    uint32_t active = 0;
    uint32_t runtimeWord = 0;
    // The levels below the current one, each with the dependency it went into.
    std::vector<std::pair<SRunLevel, int32_t>> stack;
    SRunLevel current;
    std::optional<SRawChunk> cond;
};

struct SCameraChunk
{
    uint32_t version = 0;
    uint32_t words[13] = {}; // eye, look-at, view vector, eye offset, zoom
};

struct SPlanMemberRecord
{
    int32_t person = 0;
    uint32_t flag = 0;
    uint32_t word = 0;
    int32_t toolOwner[3] = {};
    int32_t toolDefinition[3] = {};
    // Older files carry no list for a member without a plan.
    std::optional<SRawChunk> taskList;
};

// A number the plan names and what it stood for when the plan was saved: an object's place in
// the world tree ("Haus_B\\Stockwerk_1\\aussen\\Window_Right"), a definition's name.
struct SPlanNamedNumber
{
    int32_t number = 0;
    std::string name;
};

struct SPlanHeadChunk
{
    uint32_t version = 0;
    int32_t burglary = 0;
    int32_t recordedEnd = 0;
    int32_t car = 0;
    std::vector<SPlanMemberRecord> members;
    // From version 3: the objects and definitions the numbers above stood for.
    std::vector<SPlanNamedNumber> objects;
    std::vector<SPlanNamedNumber> definitions;
};

// A chunk of the file in its place; fields after the known ones stay in `rest`.
struct SSaveChunk
{
    uint32_t id = 0;
    size_t offset = 0;
    std::variant<SRawChunk, SSaveInfoChunk, SGameHeadChunk, SObjectStateChunk, SCameraChunk, SPlanHeadChunk>
        body;
    std::vector<uint8_t> rest;
};

// A game ("GAME") or plan ("BURG") file: magic, the second word, the chunks
// up to and including "EOF ", and whatever bytes follow it.
struct SSaveFile
{
    uint32_t magic = 0;
    uint32_t second = 0;
    std::vector<SSaveChunk> chunks;
    std::vector<uint8_t> tail;

    const SSaveInfoChunk* Info() const;
};

// The header of the chunk a body reader was handed out for by CChunkReader::NextChunk.
SChunkHeader ChunkHeaderOf(const CChunkReader& body, uint32_t id);

// One chunk of a file of the given magic read into its fields; unknown ids and
// cameras the game would skip stay raw. `headOnly` stops a game's head after the
// gang's possessions. On failure `error` names the chunk and the offset
// ("chunk 'HEAD' at offset 24: ...").
bool ReadSaveChunk(uint32_t magic, const SChunkHeader& header, CChunkReader& body, SSaveChunk& chunk,
                   std::string& error, bool headOnly = false);
// The chunk's bytes, its `rest` included.
bool WriteSaveChunk(CChunkWriter& writer, const SSaveChunk& chunk);

// The chunks a file of its kind holds, in the order its writer puts them: "INFO", "HEAD", in a
// saved game the "OBJ " records and "CAM ", then "EOF " at the file's end. Any other id, one out
// of its place or bytes after "EOF " are a damaged id (one flipped bit, or a chunk's id made into
// another's), which a reader that passed over it would lose part of the file to.
class CSaveChunkOrder
{
public:
    explicit CSaveChunkOrder(uint32_t magic) : magic_(magic) {}
    // Empty when the chunk may stand where it does, else why not ("chunk 'XXXX' at offset N: ...").
    // `bytesAfter`: how many bytes of the file follow the chunk.
    std::string Check(const SChunkHeader& header, size_t bytesAfter);

private:
    uint32_t magic_;
    int last = -1;
    bool head = false;
    bool records = false;
};

// Parses a whole file of the given magic ("GAME" or "BURG"); a preview cut short
// fails it here, where the game's loaders only go without the picture.
bool ParseSaveFile(const uint8_t* data, size_t size, uint32_t magic, SSaveFile& file, std::string& error);
// The bytes of a parsed file, through the chunk writer.
bool WriteSaveFile(const SSaveFile& file, std::vector<uint8_t>& bytes);
