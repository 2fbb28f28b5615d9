/*
 * Reads and writes saved-game and plan files chunk by chunk. ParseSaveFile checks the magic word,
 * lets CSaveChunkOrder check each chunk's place, and passes every chunk to ReadSaveChunk, which
 * parses the known kinds into typed structs and keeps any other as raw bytes. The typed readers
 * check each count against the bytes left before resizing, check loot shares and places, and
 * report the first error with the chunk's id and offset through CSaveChunkParse. WriteSaveFile
 * writes the chunks back: SChunkBodyWriter opens a typed chunk and writes its fields, then
 * WriteSaveChunk appends the bytes the reader left unread and closes the chunk.
 */
#include "GAMES/Rulo2/world/SaveChunks.h"

#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/world/ObjectStates.h"

#include <bit>
#include <cstdio>

namespace {

// The smallest records a count stands for. An instance is its words and two chunks of
// at least a header and a version word each, rounded as the game always read them; a
// plan member its nine words, as older files keep no list for a member without a plan.
constexpr size_t kMinInstanceBytes = 4 * 2 + 16 * 2 + 4 * 7;
// With kMinInstanceBytes at 8 + 32 + 28 = 68, a count of 100 instances needs at least 6800 bytes
// left in the body, or CheckCount refuses it before anything is resized.
constexpr size_t kMinMemberBytes = 4 * 9;
// One run level is the eight words ReadRunLevel takes; a stack level adds its dependency word,
// hence the 32 + 4 that the depth check asks for.
constexpr size_t kRunLevelBytes = 4 * 8;
// The plan head's version this program writes.
constexpr uint32_t kPlanHeadLatest = 3;

// Where a parse stands: the chunk being read and the first error met in it.
class CSaveChunkParse
{
public:
    // Both members are references: the header and the caller's error string must outlive the
    // parse.
    CSaveChunkParse(const SChunkHeader& header, std::string& error) : header_(header), error_(error) {}

    // Only the first error is kept, since later failures are often knock-on effects of it. It
    // returns false so that callers can write `return p.Fail(...)`.
    bool Fail(const std::string& what)
    {
        if (error_.empty())
            error_ = "chunk '" + ChunkIdText(header_.id) + "' at offset " + std::to_string(header_.offset) +
                     ": " + what;
        return false;
    }
    // False (with the reason) once the body ran out under a field.
    bool Check(const CChunkReader& body, const char* field)
    {
        // A reader that ran out stays failed, so a single check after several reads covers all of
        // them.
        if (body.Ok())
            return true;
        return Fail(std::string(field) + " runs past the chunk's end (" + std::to_string(body.FileOffset()) +
                    ")");
    }
    // The count word has already been read when this runs, so FileOffset() - 4 is the offset of
    // the count itself.
    bool CheckCount(const CChunkReader& body, const char* what, uint32_t count, size_t recordBytes)
    {
        if (!Check(body, what))
            return false;
        // Dividing the bytes left, rather than multiplying the count, cannot overflow: with 20
        // bytes left and 4 bytes a record, counts up to 5 pass and 6 fails.
        if (size_t(count) <= body.Remaining() / recordBytes)
            return true;
        return Fail(std::string(what) + " " + std::to_string(count) +
                    " runs past the chunk's end (at offset " + std::to_string(body.FileOffset() - 4) + ")");
    }
    // An inner chunk of the given id, kept whole.
    bool Inner(CChunkReader& body, uint32_t id, SRawChunk& out)
    {
        const size_t at = body.FileOffset();
        // The id is only peeked; at least a header's 8 bytes must remain before NextChunk reads
        // one.
        if (body.PeekId() != id || body.Remaining() < 8)
            return Fail("no \"" + ChunkIdText(id) + "\" chunk at offset " + std::to_string(at));
        SChunkHeader inner;
        CChunkReader innerBody;
        const EChunkResult r = body.NextChunk(inner, innerBody, kMaxSaveChunk);
        if (r != CHUNK_OK)
            return Fail("\"" + ChunkIdText(id) + "\" at offset " + std::to_string(at) + ": " +
                        ChunkResultText(r));
        out.id = inner.id;
        out.offset = inner.offset;
        // Only the id, offset and body are kept; WriteRaw rebuilds the header from the id and the
        // body's size.
        out.body.assign(innerBody.Data(), innerBody.Data() + innerBody.Size());
        return true;
    }

private:
    const SChunkHeader& header_;
    std::string& error_;
};

// A word made of the characters of chunk ids: where a record's number stands, a chunk's
// damaged id. The numbers the records hold there are far smaller.
bool LooksLikeChunkId(uint32_t word)
{
    // Each of the four bytes is tested, lowest first. A small record number such as 2 holds zero
    // bytes, and a zero byte is none of the allowed characters, so it fails at once.
    for (int shift = 0; shift < 32; shift += 8) {
        const char c = char(word >> shift);
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' '))
            return false;
    }
    return true;
}

// A member's share of the loot, from none to the whole take. Any other (no number, below none,
// more than the whole) turns what a sale brings into nonsense: the float the cash is worked out
// in overflows the int it is kept in.
bool IsLootShare(uint32_t bits)
{
    // NaN fails both comparisons, so it is no share; negative zero compares equal to 0 and passes.
    const float share = std::bit_cast<float>(bits);
    return share >= 0.0f && share <= 1.0f;
}

std::string ShareText(uint32_t bits)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", double(std::bit_cast<float>(bits)));
    return text;
}

std::vector<uint8_t> RestOfBody(const CChunkReader& body)
{
    // The bytes from the reader's position to the body's end: what the typed reader did not
    // consume, written back after the fields.
    return std::vector<uint8_t>(body.Data() + body.Offset(), body.Data() + body.Size());
}

bool ReadInfoFields(CChunkReader& body, CSaveChunkParse& p, SSaveInfoChunk& info)
{
    info.version = body.ReadU32();
    const char* caption = body.ReadPaddedString();
    if (!p.Check(body, "the caption"))
        return false;
    info.caption = caption;
    // A body that ends after the caption has no marker; the marker keeps its default.
    if (body.Remaining() < 4)
        return true;
    info.marker = body.ReadId();
    // A picture cut short stays with the rest of the body.
    const size_t pictureBytes = size_t(kPreviewSize) * kPreviewSize;
    // Without the whole picture, the preview stays empty and its bytes remain in the rest;
    // ParseSaveFile then refuses the file.
    if (info.marker == savefile::kPrev && body.Remaining() >= pictureBytes) {
        const uint8_t* picture = body.Take(pictureBytes);
        info.preview.assign(picture, picture + pictureBytes);
    }
    return true;
}

bool ReadInstanceFields(CChunkReader& body, CSaveChunkParse& p, SInstanceRecord& r, uint32_t version)
{
    r.owner = body.ReadI32();
    r.definition = body.ReadI32();
    if (!p.Check(body, "an instance record") || !p.Inner(body, savefile::kOpts, r.opts) ||
        !p.Inner(body, savefile::kCond, r.cond))
        return false;
    // wordA and the three slot/link pairs are seven words, so FileOffset() - 4 * 7 below is the
    // offset of wordA.
    r.wordA = body.ReadU32();
    for (int i = 0; i < 3; ++i) {
        r.slotWords[i] = body.ReadU32();
        r.linked[i] = body.ReadI32();
    }
    if (!p.Check(body, "an instance record"))
        return false;
    // In these older heads wordA is either a flags word or the bits of a loot share: a value above
    // the last flags word must be a valid share.
    if (version < kHeadWithWholeInstances) {
        if (r.wordA > kLastInstanceFlagsWord && !IsLootShare(r.wordA))
            return p.Fail("an instance's share of the loot " + ShareText(r.wordA) + " at offset " +
                          std::to_string(body.FileOffset() - 4 * 7) + " is no share");
        return true;
    }
    // From kHeadWithWholeInstances on, wordA holds only flags; the share follows as its own word,
    // then a second "COND" chunk.
    if (r.wordA > kLastInstanceFlagsWord)
        return p.Fail("an instance's flags " + std::to_string(r.wordA) + " at offset " +
                      std::to_string(body.FileOffset() - 4 * 7) + " are no flags");
    r.share = body.ReadU32();
    if (!p.Check(body, "an instance record"))
        return false;
    if (!IsLootShare(r.share))
        return p.Fail("an instance's share of the loot " + ShareText(r.share) + " at offset " +
                      std::to_string(body.FileOffset() - 4) + " is no share");
    return p.Inner(body, savefile::kCond, r.firstCond);
}

bool ReadGameHeadFields(CChunkReader& body, CSaveChunkParse& p, SGameHeadChunk& head, bool headOnly)
{
    head.version = body.ReadU32();
    if (!p.Check(body, "the version"))
        return false;
    // Versions below 3 are refused outright rather than guessed at.
    if (head.version < 3)
        return p.Fail("version " + std::to_string(head.version) + " has no known layout");
    head.clock = body.ReadI32();
    head.cash = body.ReadI32();
    head.level = body.ReadI32();
    // From version 4 there is one burgled flag per level; earlier heads always hold four. The
    // writer writes as many as the vector holds, so the layout matches the version.
    head.burgled.resize(head.version >= 4 ? size_t(LevelCount) : 4);
    for (uint32_t& flag : head.burgled)
        flag = body.ReadU32();
    const uint32_t people = body.ReadU32();
    if (!p.CheckCount(body, "the known-people count", people, 4))
        return false;
    head.knownPeople.resize(people);
    for (int32_t& id : head.knownPeople)
        id = body.ReadI32();
    const uint32_t owned = body.ReadU32();
    if (!p.CheckCount(body, "the possessions count", owned, 4))
        return false;
    head.possessions.resize(owned);
    for (int32_t& number : head.possessions)
        number = body.ReadI32();
    // A head-only read stops after the possessions; the check confirms that they were all present.
    if (headOnly)
        return p.Check(body, "the possessions");
    const uint32_t instances = body.ReadU32();
    head.nextOwner = body.ReadI32();
    // The instance count is checked only after nextOwner has been read as well, with 68 bytes an
    // instance.
    if (!p.CheckCount(body, "the instance count", instances, kMinInstanceBytes))
        return false;
    head.instances.resize(instances);
    // The first bad instance ends the parse; the error names it.
    for (SInstanceRecord& r : head.instances)
        if (!ReadInstanceFields(body, p, r, head.version))
            return false;
    return true;
}

bool ReadObjectStateFields(CChunkReader& body, CSaveChunkParse& p, SObjectStateChunk& s)
{
    s.version = body.ReadU32();
    s.objectId = body.ReadU32();
    s.type = body.ReadU32();
    // The offset of the position's first word, used to name the place in the message.
    const size_t placeAt = body.FileOffset();
    // The floats stay raw words, so that a record is written back bit for bit; they are decoded
    // below only to be checked.
    for (uint32_t& word : s.position)
        word = body.ReadU32();
    s.angle = body.ReadU32();
    s.visibility = body.ReadU32();
    s.active = body.ReadU32();
    s.runtimeWord = body.ReadU32();
    const uint32_t depth = body.ReadU32();
    // Each level of the stack is a run level and a dependency word: 36 bytes.
    if (!p.CheckCount(body, "the run-state depth", depth, kRunLevelBytes + 4))
        return false;
    const float x = std::bit_cast<float>(s.position[0]), y = std::bit_cast<float>(s.position[1]),
                z = std::bit_cast<float>(s.position[2]), angle = std::bit_cast<float>(s.angle);
    if (!IsObjectPlaceSound(x, y, z, angle)) {
        char place[160];
        std::snprintf(place, sizeof place,
                      "the position (%g, %g, %g) or angle %g at offset %zu is no place in the world",
                      double(x), double(y), double(z), double(angle), placeAt);
        return p.Fail(place);
    }
    s.stack.resize(depth);
    for (auto& [level, dependency] : s.stack) {
        level = ReadRunLevel(body);
        dependency = body.ReadI32();
    }
    s.current = ReadRunLevel(body);
    if (!p.Check(body, "the run state"))
        return false;
    // The conditions chunk is optional here and is read only when its id and a full header are
    // present.
    if (body.PeekId() == savefile::kCond && body.Remaining() >= 8) {
        s.cond.emplace();
        if (!p.Inner(body, savefile::kCond, *s.cond))
            return false;
    }
    // The conditions end a record of version 1: more is a "COND" whose id was damaged.
    if (s.version <= 1 && body.Remaining() >= 4)
        return p.Fail(std::to_string(body.Remaining()) + " bytes after the run state at offset " +
                      std::to_string(body.FileOffset()));
    // For a type that has conditions, a record without a "COND" chunk is refused.
    if (!s.cond && IsTypeWithConditions(s.type))
        return p.Fail("no \"COND\" chunk at offset " + std::to_string(body.FileOffset()) +
                      ": the conditions of kind " + std::to_string(s.type) + " are missing");
    return true;
}

bool ReadCameraFields(CChunkReader& body, SCameraChunk& c)
{
    // False leaves the camera to ReadSaveChunk, which keeps it raw; the words must all fit (sizeof
    // c.words bytes).
    c.version = body.ReadU32();
    // A camera the game would not take stays a chunk as it stands.
    if (c.version < 1 || body.Remaining() < sizeof c.words)
        return false;
    for (uint32_t& word : c.words)
        word = body.ReadU32();
    return true;
}

bool ReadPlanHeadFields(CChunkReader& body, CSaveChunkParse& p, SPlanHeadChunk& head)
{
    head.version = body.ReadU32();
    head.burglary = body.ReadI32();
    // recordedEnd exists only from version 2, and the writer follows the same test.
    if (head.version >= 2)
        head.recordedEnd = body.ReadI32();
    head.car = body.ReadI32();
    const uint32_t members = body.ReadU32();
    if (!p.CheckCount(body, "the member count", members, kMinMemberBytes))
        return false;
    head.members.resize(members);
    for (SPlanMemberRecord& m : head.members) {
        m.person = body.ReadI32();
        m.flag = body.ReadU32();
        m.word = body.ReadU32();
        for (int i = 0; i < 3; ++i) {
            m.toolOwner[i] = body.ReadI32();
            m.toolDefinition[i] = body.ReadI32();
        }
        if (!p.Check(body, "a member record"))
            return false;
        // After the nine words, FileOffset() - 28 is the offset of the share word, the third of
        // the nine.
        if (!IsLootShare(m.word))
            return p.Fail("a member's share of the loot " + ShareText(m.word) + " at offset " +
                          std::to_string(body.FileOffset() - 4 * 7) + " is no share");
        // A task list is optional per member. Any other word is either the next member's person
        // number or, if it reads like a chunk id, a damaged "TALI".
        if (body.PeekId() == savefile::kTali) {
            m.taskList.emplace();
            if (!p.Inner(body, savefile::kTali, *m.taskList))
                return false;
        } else if (LooksLikeChunkId(body.PeekId())) {
            // Older files have no list for a member without a plan; a damaged "TALI" is no such.
            return p.Fail("no \"TALI\" chunk at offset " + std::to_string(body.FileOffset()) + " (\"" +
                          ChunkIdText(body.PeekId()) + "\" stands there)");
        }
    }
    // Version 3 adds two name lists, objects and then definitions, each a count followed by a
    // number and a padded string, at least 8 bytes an entry.
    if (head.version >= 3)
        for (auto* names : {&head.objects, &head.definitions}) {
            const uint32_t count = body.ReadU32();
            if (!p.CheckCount(body, "the count of names", count, 8))
                return false;
            names->resize(count);
            for (SPlanNamedNumber& n : *names) {
                n.number = body.ReadI32();
                const char* name = body.ReadPaddedString();
                if (!p.Check(body, "a name the plan keeps"))
                    return false;
                n.name = name;
            }
        }
    // The members end the head of the versions known: more is a record cut loose by damage.
    if (head.version <= kPlanHeadLatest && body.Remaining() >= 4)
        return p.Fail(std::to_string(body.Remaining()) + " bytes after the members at offset " +
                      std::to_string(body.FileOffset()));
    return true;
}

bool WriteRaw(CChunkWriter& w, const SRawChunk& raw)
{
    // Rewrites the 8-byte header that Inner stripped, followed by the kept body.
    return w.WriteId(raw.id) && w.WriteId(uint32_t(raw.body.size())) &&
           w.WriteBytes(raw.body.data(), raw.body.size());
}

// Each typed chunk opens its chunk and writes its fields; the caller closes it.
struct SChunkBodyWriter
{
    CChunkWriter& w;
    uint32_t id;

    // A raw chunk is written whole and leaves no chunk open, so WriteSaveChunk adds no rest and no
    // end for it.
    bool operator()(const SRawChunk& raw) const { return WriteRaw(w, raw); }
    bool operator()(const SSaveInfoChunk& info) const
    {
        // The marker is a tag: it goes back as it was read, big-endian.
        bool ok =
            w.BeginChunk(id, info.version) && w.WriteString(info.caption.c_str()) && w.WriteId(info.marker);
        // The picture is written only with the kPrev marker, as the reader takes it only then.
        if (ok && info.marker == savefile::kPrev)
            ok = w.WriteBytes(info.preview.data(), info.preview.size());
        return ok;
    }
    bool operator()(const SGameHeadChunk& head) const
    {
        bool ok = w.BeginChunk(id, head.version) && w.WriteI32(head.clock) && w.WriteI32(head.cash) &&
                  w.WriteI32(head.level);
        for (uint32_t flag : head.burgled)
            ok = ok && w.WriteU32(flag);
        ok = ok && w.WriteU32(uint32_t(head.knownPeople.size()));
        for (int32_t person : head.knownPeople)
            ok = ok && w.WriteI32(person);
        ok = ok && w.WriteU32(uint32_t(head.possessions.size()));
        for (int32_t number : head.possessions)
            ok = ok && w.WriteI32(number);
        // Counts come from the vector sizes, so records added to or removed from a parsed file
        // stay consistent with their counts.
        ok = ok && w.WriteU32(uint32_t(head.instances.size())) && w.WriteI32(head.nextOwner);
        for (const SInstanceRecord& r : head.instances) {
            ok = ok && w.WriteI32(r.owner) && w.WriteI32(r.definition) && WriteRaw(w, r.opts) &&
                 WriteRaw(w, r.cond) && w.WriteU32(r.wordA);
            for (int i = 0; i < 3; ++i)
                ok = ok && w.WriteU32(r.slotWords[i]) && w.WriteI32(r.linked[i]);
            // share and firstCond are written only for the versions whose reader took them.
            if (head.version >= kHeadWithWholeInstances)
                ok = ok && w.WriteU32(r.share) && WriteRaw(w, r.firstCond);
        }
        return ok;
    }
    bool operator()(const SObjectStateChunk& s) const
    {
        bool ok = w.BeginChunk(id, s.version) && w.WriteU32(s.objectId) && w.WriteU32(s.type);
        for (uint32_t word : s.position)
            ok = ok && w.WriteU32(word);
        ok = ok && w.WriteU32(s.angle) && w.WriteU32(s.visibility) && w.WriteU32(s.active) &&
             w.WriteU32(s.runtimeWord) && w.WriteU32(uint32_t(s.stack.size()));
        for (const auto& [level, dependency] : s.stack)
            ok = ok && WriteRunLevel(w, level) && w.WriteI32(dependency);
        ok = ok && WriteRunLevel(w, s.current);
        // The conditions go back only when the record had them.
        if (ok && s.cond)
            ok = WriteRaw(w, *s.cond);
        return ok;
    }
    bool operator()(const SCameraChunk& c) const
    {
        bool ok = w.BeginChunk(id, c.version);
        for (uint32_t word : c.words)
            ok = ok && w.WriteU32(word);
        return ok;
    }
    bool operator()(const SPlanHeadChunk& head) const
    {
        bool ok = w.BeginChunk(id, head.version) && w.WriteI32(head.burglary);
        if (head.version >= 2)
            ok = ok && w.WriteI32(head.recordedEnd);
        ok = ok && w.WriteI32(head.car) && w.WriteU32(uint32_t(head.members.size()));
        for (const SPlanMemberRecord& m : head.members) {
            ok = ok && w.WriteI32(m.person) && w.WriteU32(m.flag) && w.WriteU32(m.word);
            for (int i = 0; i < 3; ++i)
                ok = ok && w.WriteI32(m.toolOwner[i]) && w.WriteI32(m.toolDefinition[i]);
            if (ok && m.taskList)
                ok = WriteRaw(w, *m.taskList);
        }
        if (head.version >= 3)
            for (const auto* names : {&head.objects, &head.definitions}) {
                ok = ok && w.WriteU32(uint32_t(names->size()));
                for (const SPlanNamedNumber& n : *names)
                    ok = ok && w.WriteI32(n.number) && w.WriteString(n.name.c_str());
            }
        return ok;
    }
};

} // namespace

// Ranks the chunks INFO 0, HEAD 1, OBJ 2, CAM 3 and EOF 4; OBJ and CAM count only in saved games.
// Each chunk must rank above the one before it, but OBJ may repeat: INFO, HEAD, OBJ, OBJ, CAM, EOF
// passes, while HEAD followed by INFO fails.
std::string CSaveChunkOrder::Check(const SChunkHeader& header, size_t bytesAfter)
{
    const bool game = magic_ == savefile::kGame;
    int rank = -1;
    if (header.id == savefile::kInfo)
        rank = 0;
    else if (header.id == savefile::kHead)
        rank = 1;
    else if (game && header.id == savefile::kObj)
        rank = 2;
    else if (game && header.id == savefile::kCam)
        rank = 3;
    else if (header.id == savefile::kEof)
        rank = 4;
    const std::string where =
        "chunk '" + ChunkIdText(header.id) + "' at offset " + std::to_string(header.offset);
    if (rank < 0)
        return where + ": no chunk a " + (game ? "saved game" : "plan") + " holds (a damaged id)";
    const bool repeats = rank == last && header.id == savefile::kObj;
    if (rank <= last && !repeats)
        return where + ": out of its place (a damaged id)";
    last = rank;
    // head and records stay true once set, so the check at "EOF " covers the whole file.
    head = head || rank == 1;
    records = records || rank == 2;
    // Any bytes after "EOF " mean its id stands where another chunk's should.
    if (rank == 4 && bytesAfter)
        return where + ": " + std::to_string(bytesAfter) + " bytes follow it (a damaged id)";
    // The objects' states are saved with the game's head.
    if (rank == 4 && records && !head)
        return where + ": the saved game has object states but no \"HEAD\" chunk";
    return std::string();
}

// Turns a writer holding one finished chunk back into a raw chunk: the id from its first word, the
// body from everything after the 8-byte header. Shorter data leaves the body empty.
SRawChunk RawChunkOf(const CChunkWriter& writer)
{
    const std::vector<uint8_t>& data = writer.Data();
    SRawChunk raw;
    CChunkReader all(data.data(), data.size());
    raw.id = all.ReadId();
    all.ReadU32();
    if (all.Ok())
        raw.body.assign(data.begin() + 8, data.end());
    return raw;
}

// The field order must match WriteRunLevel word for word.
SRunLevel ReadRunLevel(CChunkReader& body)
{
    SRunLevel l;
    l.start = body.ReadI32();
    l.item = body.ReadI32();
    l.hold = body.ReadI32();
    l.action = body.ReadI32();
    l.target = body.ReadI32();
    l.source = body.ReadI32();
    l.itemOwner = body.ReadI32();
    l.itemDefinition = body.ReadI32();
    return l;
}

bool WriteRunLevel(CChunkWriter& w, const SRunLevel& l)
{
    return w.WriteI32(l.start) && w.WriteI32(l.item) && w.WriteI32(l.hold) && w.WriteI32(l.action) &&
           w.WriteI32(l.target) && w.WriteI32(l.source) && w.WriteI32(l.itemOwner) &&
           w.WriteI32(l.itemDefinition);
}

SChunkHeader ChunkHeaderOf(const CChunkReader& body, uint32_t id)
{
    SChunkHeader header;
    header.id = id;
    header.length = uint32_t(body.Size());
    // The body's first byte in the file, minus the 8-byte header, is the chunk's offset; a body
    // that starts earlier than 8 bytes in gives 0.
    const size_t start = body.FileOffset() - body.Offset();
    header.offset = start >= 8 ? start - 8 : 0;
    return header;
}

const SSaveInfoChunk* SSaveFile::Info() const
{
    // The first info chunk, or null when the file has none.
    for (const SSaveChunk& c : chunks)
        if (const auto* info = std::get_if<SSaveInfoChunk>(&c.body))
            return info;
    return nullptr;
}

bool ReadSaveChunk(uint32_t magic, const SChunkHeader& header, CChunkReader& body, SSaveChunk& chunk,
                   std::string& error, bool headOnly)
{
    CSaveChunkParse p(header, error);
    chunk.id = header.id;
    chunk.offset = header.offset;
    // Cleared because only a typed chunk that reads successfully gets a rest.
    chunk.rest.clear();
    bool ok = true;
    bool typed = true;
    if (header.id == savefile::kInfo) {
        ok = ReadInfoFields(body, p, chunk.body.emplace<SSaveInfoChunk>());
    } else if (header.id == savefile::kHead && magic == savefile::kGame) {
        ok = ReadGameHeadFields(body, p, chunk.body.emplace<SGameHeadChunk>(), headOnly);
    } else if (header.id == savefile::kHead && magic == savefile::kBurg) {
        ok = ReadPlanHeadFields(body, p, chunk.body.emplace<SPlanHeadChunk>());
    } else if (header.id == savefile::kObj && magic == savefile::kGame) {
        ok = ReadObjectStateFields(body, p, chunk.body.emplace<SObjectStateChunk>());
    } else if (header.id == savefile::kCam && magic == savefile::kGame) {
        // The camera is read from a copy, so that a refused camera leaves the body untouched and
        // keeps it whole as a raw chunk.
        CChunkReader copy = body;
        typed = ReadCameraFields(copy, chunk.body.emplace<SCameraChunk>());
        if (typed)
            body = copy;
    } else {
        typed = false;
    }
    // An unknown or refused chunk is never an error here: its bytes are kept whole and written
    // back as they were.
    if (!typed) {
        SRawChunk& raw = chunk.body.emplace<SRawChunk>();
        raw.id = header.id;
        raw.offset = header.offset;
        raw.body.assign(body.Data(), body.Data() + body.Size());
        return true;
    }
    // The unread bytes of a typed chunk are written back after its fields.
    if (ok)
        chunk.rest = RestOfBody(body);
    return ok;
}

bool WriteSaveChunk(CChunkWriter& w, const SSaveChunk& chunk)
{
    // Typed writers leave their chunk open and raw ones do not; comparing the count of open chunks
    // tells WriteSaveChunk whether to append the rest and close the chunk.
    const size_t open = w.OpenChunks();
    bool ok = std::visit(SChunkBodyWriter{w, chunk.id}, chunk.body);
    if (ok && w.OpenChunks() > open)
        ok = w.WriteBytes(chunk.rest.data(), chunk.rest.size()) && w.EndChunk();
    return ok;
}

bool ParseSaveFile(const uint8_t* data, size_t size, uint32_t magic, SSaveFile& file, std::string& error)
{
    CChunkReader all(data, size);
    file = SSaveFile{};
    file.magic = all.ReadId();
    // The word after the magic is kept as it stands and written back unchanged.
    file.second = all.ReadU32();
    if (!all.Ok() || file.magic != magic) {
        error = "the file does not begin with \"" + ChunkIdText(magic) + "\"";
        return false;
    }
    CSaveChunkOrder order(magic);
    for (;;) {
        SChunkHeader header;
        CChunkReader body;
        const size_t at = all.FileOffset();
        const EChunkResult r = all.NextChunk(header, body, kMaxSaveChunk);
        // The file ran out before "EOF ", so it is refused as cut short.
        if (r == CHUNK_NO_MORE) {
            error = "the file ends at offset " + std::to_string(at) + " before \"EOF \"";
            return false;
        }
        if (r != CHUNK_OK) {
            error = (r == CHUNK_SHORT_HEADER ? std::string("chunk header")
                                             : "chunk '" + ChunkIdText(header.id) + "'") +
                    " at offset " + std::to_string(at) + ": " + ChunkResultText(r);
            return false;
        }
        if (std::string why = order.Check(header, all.Remaining()); !why.empty()) {
            error = why;
            return false;
        }
        SSaveChunk& chunk = file.chunks.emplace_back();
        if (!ReadSaveChunk(magic, header, body, chunk, error))
            return false;
        // The game's loaders go without a picture cut short; a file checked whole has none.
        const auto* info = std::get_if<SSaveInfoChunk>(&chunk.body);
        if (info && info->marker == savefile::kPrev && info->preview.empty()) {
            CSaveChunkParse p(header, error);
            return p.Fail("the preview picture runs past the chunk's end (" +
                          std::to_string(header.offset + 8 + header.length) + ")");
        }
        // "EOF " ends the walk. Check has already refused any bytes after it.
        if (header.id == savefile::kEof)
            break;
    }
    file.tail.assign(data + all.Offset(), data + size);
    return true;
}

bool WriteSaveFile(const SSaveFile& file, std::vector<uint8_t>& bytes)
{
    CChunkWriter w;
    // Writing stops at the first chunk that fails; `bytes` is replaced only when the whole file
    // has been written.
    bool ok = w.WriteId(file.magic) && w.WriteU32(file.second);
    for (const SSaveChunk& c : file.chunks) {
        if (!ok)
            break;
        ok = WriteSaveChunk(w, c);
    }
    ok = ok && w.WriteBytes(file.tail.data(), file.tail.size()) && w.Ok();
    if (ok)
        bytes = w.Data();
    return ok;
}
