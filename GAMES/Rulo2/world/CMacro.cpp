/*
 * Writes and reads the macro tree as chunks: each macro is a "MAKR" chunk with two words and its
 * name and, when it has content, a "TREE" of world nodes, all inside a "MAKL" list ended by "END
 * ". Writing walks each sibling chain and writes a macro's children right after its own chunk, so
 * a parent always comes before its children in the file. Reading builds each macro and attaches it
 * by its parent number through a parent table, noting and dropping damaged or orphaned chunks
 * instead of failing. NumberMacroContents then numbers the nodes of every macro's content.
 */
#include "GAMES/Rulo2/world/CMacro.h"

#include <string>
#include <vector>

#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/ParentTable.h"
#include "GAMES/Rulo2/world/WorldTree.h"
#include "LIBS/System/LogPrintf.h"

CMacro::CMacro() : CNode(nullptr) {}

CMacro::~CMacro()
{
    delete content;
    content = nullptr;
}

bool CMacro::WriteTree(CChunkWriter& w)
{
    for (CMacro* m = this; m; m = m->NextMacro()) {
        // Folders are written too (without "TREE"), so that the macros inside
        // them find their parent again when the file is read.
        bool ok = BeginNodeChunk(w, *m, 0, ChunkId("MAKR"));
        if (m->content) {
            ok = ok && w.WriteMarker(ChunkId("TREE")) && WriteWorldNodes(m->content, w, true) &&
                 w.WriteMarker(ChunkId("END "));
        }
        // A chunk that couldn't be written is reported under the macro's name, and writing stops
        // at the first failure.
        if (!(ok && w.EndChunk())) {
            w.NameTooLong(std::string("the macro '") + (m->GetName() ? m->GetName() : "") + "'");
            return false;
        }
        // Children follow their parent's chunk, so the parent already exists when they are read.
        if (m->GetFirstChild() && !m->FirstMacro()->WriteTree(w))
            return false;
    }
    return true;
}

bool CMacro::ReadChunk(CChunkReader& r, std::string* error)
{
    // The first word is skipped; the second is kept in `index`, which ReadMacroSection uses as the
    // parent number.
    r.ReadU32();
    index = r.ReadU32();
    SetName(r.ReadPaddedString());
    if (!r.Ok()) {
        if (error)
            *error = "chunk body too short";
        return false;
    }
    // A folder ends with its name; a macro's content follows its "TREE". Any other word there
    // is a "TREE" whose id was damaged: read as a folder, the macro would lose its content.
    if (r.AtEnd())
        return true;
    if (r.PeekId() != ChunkId("TREE")) {
        if (error)
            *error = "no \"TREE\" at offset " + std::to_string(r.FileOffset()) + " (\"" +
                     ChunkIdText(r.PeekId()) + "\" stands there)";
        return false;
    }
    // The "TREE" id and the word after it are consumed before the nodes; any earlier content is
    // deleted and replaced.
    r.ReadId();
    r.ReadU32();
    delete content;
    content = new CWorldObject;
    return ReadMacroNodes(r, content, error);
}

bool ReadMacroNodes(CChunkReader& data, CWorldObject* contentRoot, std::string* error)
{
    std::vector<CWorldObject*> table;
    table.reserve(1000);
    // The root fills the first two table entries, so parent numbers 0 and 1 both attach to the
    // content root.
    table.push_back(contentRoot);
    table.push_back(contentRoot);
    return ReadNodeChunks(data, contentRoot, table, false, error);
}

bool WriteMacroSection(CMacro* root, CChunkWriter& w)
{
    return w.WriteMarker(ChunkId("MAKL")) &&
           (!root || !root->GetFirstChild() || root->FirstMacro()->WriteTree(w)) &&
           w.WriteMarker(ChunkId("END "));
}

bool ReadMacroSection(CChunkReader& data, CMacro* root, std::string* error)
{
    // Parent number 0 resolves to nothing and 1 to the root macro.
    std::vector<CMacro*> table{nullptr, root};
    CParentTable<CMacro> parents(table);
    return ReadSection(
        data,
        [&](const SChunkHeader& header, CChunkReader& body) {
            if (header.id != ChunkId("MAKR"))
                return UnknownChunkInList(header, error);
            auto* macro = new CMacro;
            std::string why;
            // A damaged chunk is noted and skipped, and the section goes on with the next chunk.
            if (!macro->ReadChunk(body, &why)) {
                NoteLoadLoss("Damaged MAKR chunk at offset %zu skipped: %s", header.offset, why.c_str());
                delete macro;
                parents.Skip();
                return SECTION_CONTINUE;
            }
            const uint32_t parentNumber = macro->index;
            const auto attached = parents.Attach(macro, parentNumber);
            // A macro whose parent number doesn't attach is deleted, with the table's reason in
            // the note.
            if (attached != parents.ATTACHED) {
                NoteLoadLoss("MAKR chunk at offset %zu %s (%u), skipped", header.offset,
                             parents.Why(attached), parentNumber);
                delete macro;
            }
            return SECTION_CONTINUE;
        },
        error);
}

static void NumberContents(CMacro* first)
{
    // Depth first over each sibling chain, so macros inside nested folders are numbered too.
    for (CMacro* m = first; m; m = m->NextMacro()) {
        if (m->content)
            m->content->NumberNodes();
        if (m->GetFirstChild())
            NumberContents(m->FirstMacro());
    }
}

void NumberMacroContents(CMacro* root)
{
    NumberContents(root);
}
