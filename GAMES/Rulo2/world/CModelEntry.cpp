/*
 * Reads and writes the model list: one MODL chunk per model entry, holding node data, camera
 * flags, an optional camera block, a folder number, attack points and one embedded model file
 * (older versions hold several). ReadModelListSection adds entries to a root in chunk order,
 * numbering them from 2 and routing MAKR chunks to the macro list. WriteModelListSection writes
 * the entry tree depth first, skipping entries without a model. NumberModelList numbers entries in
 * the same walk, giving the entries it skips NODE_INDEX_EXCLUDED.
 */
#include "GAMES/Rulo2/world/CModelEntry.h"

#include <cstdio>

#include "GAMES/Rulo2/Model.h"
#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/world/CMacro.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/SnapPoints.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "LIBS/System/LogPrintf.h"

CModelEntry::CModelEntry() : CNode(nullptr) {}

CModelEntry::~CModelEntry()
{
    // The attack points dialog may edit this entry's points.
    if (ForgetHooks.node)
        ForgetHooks.node(this);
    delete camera;
    camera = nullptr;
    delete model;
    model = nullptr;
}

bool CModelEntry::WriteChunk(CChunkWriter& w)
{
    // The field order mirrors what ReadChunk reads for version 9 and later: flags, animation and
    // link numbers, the camera marker or zero, the folder number, the points, then the model.
    bool ok = BeginNodeChunk(w, *this, kModlVersion, ChunkId("MODL"));
    ok = ok && w.WriteBool(influencesCamera) && w.WriteBool(noCameraCheck) && w.WriteBool(antiGround);
    ok = ok && w.WriteI32(animIndex) && w.WriteI32(linkIndex);
    if (camera) {
        const SModelCamera& c = *camera;
        ok = ok && w.WriteU32(kCameraMarker) && w.WriteFloats(c.vectorA, 3) && w.WriteFloats(c.vectorB, 3);
        ok = ok && w.WriteU32(c.word8) && w.WriteU32(c.word7) && w.WriteU32(c.word9) && w.WriteU32(c.word10);
    } else {
        // ReadChunk builds a camera only when it reads kCameraMarker, so this zero means no camera
        // block follows.
        ok = ok && w.WriteU32(0);
    }
    // An entry without a folder writes the models tree's number. If there is no tree either, it
    // writes 1, the number NumberModelList gives the root.
    const CNode* folder = group ? group : ModelsTree;
    ok = ok && w.WriteU32(folder ? folder->index : 1);
    ok = ok && w.WriteU32(uint32_t(points.size()));
    for (const SModelPoint& p : points)
        for (uint32_t word : p.words)
            ok = ok && w.WriteU32(word);
    // WriteTree calls this only for entries that have a model.
    ok = ok && model->SaveToMemory(w);
    return ok && w.EndChunk();
}

bool CModelEntry::WriteTree(CChunkWriter& w)
{
    // This walks the siblings from this entry and descends into children. An entry without a model
    // writes no chunk itself, but its children are still written.
    for (CModelEntry* e = this; e; e = e->NextEntry()) {
        if (e->model && !e->WriteChunk(w))
            return false;
        if (e->GetFirstChild() && !e->FirstEntry()->WriteTree(w))
            return false;
    }
    return true;
}

// One embedded model file at the cursor; the cursor moves past its "END ".
static CRootNode* ReadModelFile(CChunkReader& r, const char* source)
{
    auto* root = new CRootNode;
    // The parse runs from the cursor to the end of the chunk. result.end is the count of bytes it
    // used, counted from the cursor.
    const STmfParseResult result = ParseTmfChunks(r.Data() + r.Offset(), r.Remaining(), root, source);
    if (!result.ok) {
        delete root;
        // Marking the reader as failed lets callers see the whole chunk as broken.
        r.Fail();
        return nullptr;
    }
    r.Skip(result.end);
    return root;
}

// The entry's last model ends its chunk: bytes after it are nodes that a damaged id cut off.
static void NoteBytesAfterModel(const CChunkReader& r, const char* source)
{
    // From version 4 the single model ends the chunk, so any bytes left here could not be read as
    // part of the entry.
    if (r.Remaining())
        NoteLoadLoss("%s: %zu byte(s) after its END chunk at offset %zu lost", source, r.Remaining(),
                     r.FileOffset());
}

bool CModelEntry::ReadChunk(CChunkReader& r, std::vector<CModelEntry*>* copies, std::string* error)
{
    // This records the reason only when the caller passed a string for it, and always yields
    // false.
    auto fail = [&](const char* why) {
        if (error)
            *error = why;
        return false;
    };
    // The version decides which fields exist. For example, version 6 reads both camera flags and
    // the camera marker, but not antiGround, the animation numbers or the points.
    const uint32_t v = r.ReadU32();
    index = r.ReadU32();
    SetName(r.ReadPaddedString());
    if (v >= 5) {
        influencesCamera = r.ReadBool();
        noCameraCheck = r.ReadBool();
    }
    if (v >= 7)
        antiGround = r.ReadBool();
    if (v >= 9) {
        animIndex = r.ReadI32();
        linkIndex = r.ReadI32();
    }
    if (v >= 6) {
        const uint32_t marker = r.ReadU32();
        // Any other marker value, such as the zero WriteChunk writes, means no camera block
        // follows.
        if (marker == kCameraMarker) {
            auto* c = new SModelCamera;
            r.ReadFloats(c->vectorA, 3);
            r.ReadFloats(c->vectorB, 3);
            c->word8 = r.ReadU32();
            c->word7 = r.ReadU32();
            c->word9 = r.ReadU32();
            c->word10 = r.ReadU32();
            // This replaces any camera left from an earlier read of this entry.
            delete camera;
            camera = c;
        }
    }
    const uint32_t groupNumber = r.ReadU32();
    group = nullptr;
    // The folder is left null in game mode, for group number 0, or when there is no models tree.
    if (v >= 2 && !GameModeFlag && ModelsTree && groupNumber)
        group = ModelsTree->FindByIndex(groupNumber);
    if (v >= 8) {
        const uint32_t count = r.ReadU32();
        // The count is rejected if its points, at 16 bytes each, could not fit in the rest of the
        // chunk. This check comes before resize allocates them.
        if (!r.Ok() || count > r.Remaining() / 16)
            return fail("point count runs past the chunk");
        points.resize(count);
        for (SModelPoint& p : points)
            for (uint32_t& word : p.words)
                word = r.ReadU32();
    }
    if (!r.Ok())
        return fail("chunk body too short");
    const std::string source = std::string("model '") + (GetName() ? GetName() : "") + "'";
    if (v >= 4) {
        model = ReadModelFile(r, source.c_str());
        if (!model)
            return fail("damaged model file");
        NoteBytesAfterModel(r, source.c_str());
        ClassifyModelEntry(this);
        return true;
    }
    // Old bodies: a copy count, from version 3 a replacing name, then the models.
    const uint32_t count = v >= 1 ? r.ReadU32() : 1;
    if (v >= 3) {
        const char* replacement = r.ReadPaddedString();
        if (*replacement)
            SetName(replacement);
    }
    // Every model past the first must find at least 16 bytes. For example, with 40 bytes
    // remaining, counts up to 3 pass.
    if (!r.Ok() || count == 0 || count > r.Remaining() / 16 + 1)
        return fail("bad copy count");
    model = ReadModelFile(r, source.c_str());
    if (!model)
        return fail("damaged model file");
    ClassifyModelEntry(this);
    const std::string base = GetName() ? GetName() : "";
    for (uint32_t n = 1; n < count; ++n) {
        std::string copyName;
        if (v >= 3)
            copyName = r.ReadPaddedString();
        // A copy is named "base [name]" when it has a name, else "base [Copy n]". For example, the
        // first unnamed copy of "Tree" becomes "Tree [Copy 1]".
        char text[600];
        if (!copyName.empty())
            std::snprintf(text, sizeof text, "%s [%s]", base.c_str(), copyName.c_str());
        else
            std::snprintf(text, sizeof text, "%s [Copy %u]", base.c_str(), n);
        CRootNode* copyModel = ReadModelFile(r, source.c_str());
        if (!copyModel)
            return fail("damaged model file of a copy");
        auto* copy = new CModelEntry;
        copy->SetName(text);
        copy->copyNumber = int32_t(n);
        copy->model = copyModel;
        copy->group = group;
        ClassifyModelEntry(copy);
        // Without a vector, each copy is still parsed so the cursor moves on, and is then dropped.
        if (copies)
            copies->push_back(copy);
        else
            delete copy;
    }
    NoteBytesAfterModel(r, source.c_str());
    return true;
}

bool CModelEntry::ReadChunkForUpdate(CChunkReader& r, std::string* error)
{
    std::vector<CModelEntry*> copies;
    // An update reads only the entry's own data, so copies from old bodies are discarded.
    const bool ok = ReadChunk(r, &copies, error);
    for (CModelEntry* c : copies)
        delete c;
    // An entry without a folder is put under the models tree before its path is taken.
    if (!group)
        group = ModelsTree;
    groupPath = GetPath(group);
    return ok;
}

bool ReadModelListSectionForUpdate(CChunkReader& data, CModelEntry* root, std::string* error)
{
    const bool ok = ReadSection(
        data,
        [&](const SChunkHeader& header, CChunkReader& body) {
            if (header.id != ChunkId("MODL"))
                return UnknownChunkInList(header, error);
            auto* entry = new CModelEntry;
            std::string why;
            if (!entry->ReadChunkForUpdate(body, &why)) {
                // A damaged chunk costs only its own entry; the section goes on with the next
                // chunk.
                NoteLoadLoss("Damaged MODL chunk at offset %zu skipped: %s", header.offset, why.c_str());
                delete entry;
                return SECTION_CONTINUE;
            }
            root->AddChild(entry);
            return SECTION_CONTINUE;
        },
        error);
    // Numbering runs once all chunks have been added.
    root->index = 1;
    root->NumberIncludedNodes();
    return ok;
}

bool WriteModelListSection(CModelEntry* root, CChunkWriter& w)
{
    return w.WriteMarker(ChunkId("LIST")) && (!root || root->WriteTree(w)) && w.WriteMarker(ChunkId("END "));
}

bool ReadModelListSection(CChunkReader& data, CModelEntry* root, std::string* error)
{
    // The root holds number 1. Each MODL chunk takes the next number before it is read, so one
    // damaged chunk does not shift the numbers of later entries. A MAKR chunk also uses up a
    // number.
    uint32_t counter = 2;
    return ReadSection(
        data,
        [&](const SChunkHeader& header, CChunkReader& body) {
            if (header.id == ChunkId("MODL")) {
                const uint32_t number = counter++;
                auto* entry = new CModelEntry;
                std::vector<CModelEntry*> copies;
                std::string why;
                if (!entry->ReadChunk(body, &copies, &why)) {
                    NoteLoadLoss("Damaged MODL chunk at offset %zu skipped: %s", header.offset, why.c_str());
                    delete entry;
                    for (CModelEntry* c : copies)
                        delete c;
                    return SECTION_CONTINUE;
                }
                entry->index = number;
                root->AddChild(entry);
                for (CModelEntry* c : copies) {
                    // Copies built from old bodies get index 0 rather than a number of their own.
                    c->index = 0;
                    root->AddChild(c);
                }
            } else if (header.id == ChunkId("MAKR")) {
                counter++;
                auto* macro = new CMacro;
                std::string why;
                // A macro is also dropped when there is no macro list root to hold it.
                if (!macro->ReadChunk(body, &why) || !MacroListRoot) {
                    NoteLoadLoss("Damaged MAKR chunk at offset %zu skipped: %s", header.offset, why.c_str());
                    delete macro;
                    return SECTION_CONTINUE;
                }
                macro->index = 0;
                MacroListRoot->AddChild(macro);
            } else {
                return UnknownChunkInList(header, error);
            }
            return SECTION_CONTINUE;
        },
        error);
}

static void NumberWritten(CModelEntry* first, uint32_t& counter)
{
    for (CModelEntry* e = first; e; e = e->NextEntry()) {
        // Only entries with a model take a number, matching what WriteTree writes. For example,
        // with children A (model), B (no model) and C (model), A gets 2, B is excluded and C gets
        // 3.
        e->index = e->model ? counter++ : NODE_INDEX_EXCLUDED;
        if (e->GetFirstChild())
            NumberWritten(e->FirstEntry(), counter);
    }
}

void NumberModelList(CModelEntry* root)
{
    if (!root)
        return;
    root->index = 1;
    uint32_t counter = 2;
    // The root is numbered 1, and its descendants are numbered from 2 in write order.
    if (root->GetFirstChild())
        NumberWritten(root->FirstEntry(), counter);
}
