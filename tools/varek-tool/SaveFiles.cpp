/*
 * Checks the behaviour chunks of a parsed saved game or plan by running the game's own readers
 * over them and reports the first one that fails. ParseCheckedSaveFile parses the file first, then
 * passes each chunk to CheckBehaviour, which looks at the chunk's body type. For a head chunk it
 * decodes each instance's kind data and then that instance's conditions against the decoded kind.
 * For an object state chunk it decodes the optional conditions against the stored type, and for a
 * plan head it decodes each member's optional task list. Decoded objects are thrown away; only
 * success or the reason matters.
 */
#include "tools/varek-tool/SaveFiles.h"

#include "GAMES/Rulo2/app/GameFlow.h"
#include "GAMES/Rulo2/app/SaveGame.h"
#include "GAMES/Rulo2/behaviour/CKindData.h"
#include "GAMES/Rulo2/behaviour/CKindState.h"
#include "GAMES/Rulo2/behaviour/CTaskList.h"
#include "GAMES/Rulo2/world/ChunkFile.h"

namespace {

// Every behaviour chunk of a parsed chunk read by its reader, so that a damaged
// one is found where it lies.
bool CheckBehaviour(const SSaveChunk& chunk, std::string& error)
{
    // Builds the two-level message with the outer chunk and the inner raw chunk and their offsets,
    // and returns false so that each failure can end with `return fail(...)`.
    const auto fail = [&](const SRawChunk& raw, const std::string& why) {
        error = "chunk '" + ChunkIdText(chunk.id) + "' at offset " + std::to_string(chunk.offset) + ": \"" +
                ChunkIdText(raw.id) + "\" at offset " + std::to_string(raw.offset) + ": " + why;
        return false;
    };
    std::string why;
    if (const auto* head = std::get_if<SGameHeadChunk>(&chunk.body)) {
        for (const SInstanceRecord& r : head->instances) {
            // The conditions below are created by kind, so the kind must first come out of the
            // instance's decoded kind data.
            const std::unique_ptr<CKindData> data = DecodeKindData(r.opts, why);
            if (!data)
                return fail(r.opts, why);
            if (!DecodeConditions(r.cond, data->kind, why))
                return fail(r.cond, why);
        }
    } else if (const auto* state = std::get_if<SObjectStateChunk>(&chunk.body)) {
        // Conditions are optional here, and the stored type serves as their kind.
        if (state->cond && !DecodeConditions(*state->cond, int32_t(state->type), why))
            return fail(*state->cond, why);
    } else if (const auto* plan = std::get_if<SPlanHeadChunk>(&chunk.body)) {
        for (const SPlanMemberRecord& m : plan->members) {
            // A fresh list for each member, because one member's entries must not carry over into
            // the next.
            CTaskList list;
            if (m.taskList && !DecodeTaskList(*m.taskList, list, why))
                return fail(*m.taskList, why);
        }
    }
    return true;
}

} // namespace

std::unique_ptr<CKindData> DecodeKindData(const SRawChunk& opts, std::string& error)
{
    // A throwaway reader skips a u32 and a padded string to reach the kind, because the object
    // must be created before its body can be read.
    CChunkReader peek = opts.Reader();
    peek.ReadU32();
    peek.ReadPaddedString();
    const int32_t kind = peek.ReadI32();
    if (!peek.Ok()) {
        error = "the kind data ends before its kind";
        return nullptr;
    }
    std::unique_ptr<CKindData> data = CKindData::Create(kind);
    if (!data) {
        error = "kind " + std::to_string(kind) + " is not known";
        return nullptr;
    }
    // A second reader from opts.Reader() hands the whole body to ReadOptsChunk.
    CChunkReader body = opts.Reader();
    // Both results count: a reader that ran short reports it through Ok() even when ReadOptsChunk
    // returned true.
    if (!ReadOptsChunk(*data, body) || !body.Ok()) {
        error = "the kind data is damaged";
        return nullptr;
    }
    return data;
}

std::unique_ptr<CKindState> DecodeConditions(const SRawChunk& cond, int32_t kind, std::string& error)
{
    std::unique_ptr<CKindState> state = CKindState::Create(kind);
    if (!state) {
        error = "no conditions for kind " + std::to_string(kind);
        return nullptr;
    }
    CChunkReader body = cond.Reader();
    if (!ReadCondChunk(*state, body) || !body.Ok()) {
        error = "the conditions of kind " + std::to_string(kind) + " are damaged";
        return nullptr;
    }
    return state;
}

bool DecodeTaskList(const SRawChunk& tali, CTaskList& list, std::string& error)
{
    CChunkReader body = tali.Reader();
    if (list.Read(body) && body.Ok())
        return true;
    error = "the task list is damaged";
    return false;
}

bool ParseCheckedSaveFile(const uint8_t* data, size_t size, uint32_t magic, SSaveFile& file,
                          std::string& error)
{
    if (!ParseSaveFile(data, size, magic, file, error))
        return false;
    // Stops at the first damaged chunk, and its message stays in `error`.
    for (const SSaveChunk& chunk : file.chunks)
        if (!CheckBehaviour(chunk, error))
            return false;
    return true;
}
