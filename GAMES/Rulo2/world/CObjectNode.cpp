/*
 * Object definitions and their states. Each CObjectNode keeps a singly linked list of CObjectState
 * records, each naming a model entry and an animation range, plus a CObjectLogic that may hold
 * task lists. Definitions are not kept as a tree. They form one global chain, ObjectList, which
 * the constructor joins through the next links and the destructor leaves, and most lookups walk
 * that chain from a given definition. Saving writes one "OBJ " chunk per definition between "OBJS"
 * and "END " markers, with models and folders as index numbers; reading turns the numbers back
 * through the model list (ModelTable in the game) and the Objects tree, so both sides rely on the
 * same numbering. After loading, RebuildTaskLists fills the number tables and resolves task
 * references in definitions, world objects and macros.
 */
#include "GAMES/Rulo2/world/CObjectNode.h"

#include <cmath>
#include <cstring>

#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/CTaskList.h"
#include "GAMES/Rulo2/world/CMacro.h"
#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/CRootNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/GamePasses.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldTreeWalk.h"
#include "LIBS/System/LogPrintf.h"

// ---------------------------------------------------------------- states

CObjectState::CObjectState(const char* text)
{
    SetName(text);
}

CObjectState::~CObjectState()
{
    delete[] name;
}

void CObjectState::SetName(const char* text)
{
    delete[] name;
    name = nullptr;
    if (text && *text) {
        const size_t n = std::strlen(text);
        name = new char[n + 1];
        std::memcpy(name, text, n + 1);
    }
}

// Falls back to EmptyModel when the state has no entry or the entry holds no model.
CRootNode* CObjectState::GetModelRoot() const
{
    if (modelEntry && modelEntry->model)
        return modelEntry->model;
    return EmptyModel;
}

float CObjectState::GetAnimTime(int32_t timeMs) const
{
    // A zero-length range is a still frame; it also keeps fmod below from dividing by zero, which
    // would give NaN.
    if (animStart == animEnd)
        return animStart;
    // animSpeed is a percentage of real time, and the product is taken in 64 bits so large times
    // do not overflow. Example: start 1, end 3, speed 50 and 5000 ms give 2500 ms, 2.5 s, fmod
    // 0.5, so 1.5.
    const int64_t scaled = int64_t(timeMs) * animSpeed / 100;
    const float t = float(scaled) * 0.001f;
    return animStart + std::fmod(t, animEnd - animStart);
}

// ---------------------------------------------------------------- definitions

CObjectNode::CObjectNode(const char* text) : CNode(text)
{
    // The first definition made becomes ObjectList itself and later ones are appended at the tail,
    // so the list keeps creation order, which RenumberDefinitions turns into 1, 2, 3. Only next is
    // set; parent and previous stay null.
    if (!ObjectList) {
        ObjectList = this;
        return;
    }
    CNode* last = ObjectList;
    while (last->next)
        last = last->next;
    last->next = this;
}

CObjectNode::~CObjectNode()
{
    // Unlinks itself from ObjectList; when it is the head, the list starts at the next definition
    // instead.
    if (ObjectList == this) {
        ObjectList = NextDefinition();
    } else {
        for (CNode* n = ObjectList; n; n = n->next)
            if (n->next == this) {
                n->next = next;
                break;
            }
    }
    // The editor's windows and dialogs may show this definition's defaults or offer it
    // as an item; out of the list, it is no longer offered.
    if (ForgetHooks.node)
        ForgetHooks.node(this);
    // States are plain owned records, freed one by one along their own chain.
    while (firstState) {
        CObjectState* after = firstState->next;
        delete firstState;
        firstState = after;
    }
    delete objectLogic;
    objectLogic = nullptr;
    // The definition alone goes; its neighbours in the list stay.
    next = nullptr;
    firstChild = nullptr;
    lastChild = nullptr;
}

const char* CObjectNode::GetName() const
{
    // A non-empty kind-data name in the logic takes precedence over the stored name. The lookups
    // by name use this, while Write saves the stored name.
    if (objectLogic && objectLogic->ownKindData && !objectLogic->ownKindData->name.empty())
        return objectLogic->ownKindData->name.c_str();
    return name;
}

CObjectState* CObjectNode::AddState(const char* text)
{
    auto* state = new CObjectState(text);
    // Walking link pointers treats an empty list and a full one alike: the new state ends up last.
    CObjectState** link = &firstState;
    while (*link)
        link = &(*link)->next;
    *link = state;
    return state;
}

void CObjectNode::RemoveState(CObjectState* state)
{
    // A state not in this definition's list is left alone and not freed.
    for (CObjectState** link = &firstState; *link; link = &(*link)->next)
        if (*link == state) {
            *link = state->next;
            delete state;
            return;
        }
}

CObjectState* CObjectNode::FindState(const char* text) const
{
    if (!text)
        return nullptr;
    for (CObjectState* s = firstState; s; s = s->next)
        if (s->name && std::strcmp(s->name, text) == 0)
            return s;
    return nullptr;
}

CObjectNode* CObjectNode::FindByName(const char* text, CObjectState** stateOut)
{
    if (!text)
        return nullptr;
    // Each definition's own name is tried before its states, and states are searched only when
    // stateOut is given; a match by definition name leaves *stateOut untouched.
    for (CObjectNode* d = this; d; d = d->NextDefinition()) {
        const char* own = d->GetName();
        if (own && std::strcmp(own, text) == 0)
            return d;
        if (stateOut)
            if (CObjectState* s = d->FindState(text)) {
                *stateOut = s;
                return d;
            }
    }
    return nullptr;
}

CObjectNode* CObjectNode::FindByIdOrStateId(uint32_t value, CObjectState** stateOut)
{
    // Same order as FindByName: the definition id first, then its state ids when stateOut is
    // given.
    for (CObjectNode* d = this; d; d = d->NextDefinition()) {
        if (d->id == value)
            return d;
        if (stateOut)
            for (CObjectState* s = d->firstState; s; s = s->next)
                if (s->id == value) {
                    *stateOut = s;
                    return d;
                }
    }
    return nullptr;
}

bool CObjectNode::IsModelEntryUsed(const CModelEntry* entry) const
{
    // Scans definitions from this one on, so called on ObjectList it covers every definition's
    // states.
    for (const CObjectNode* d = this; d; d = d->NextDefinition())
        for (CObjectState* s = d->firstState; s; s = s->next)
            if (s->modelEntry == entry)
                return true;
    return false;
}

void CObjectNode::ClearModelEntryInStates(const CModelEntry* entry)
{
    ReplaceModelEntryInStates(entry, nullptr);
}

void CObjectNode::ReplaceModelEntryInStates(const CModelEntry* oldEntry, CModelEntry* newEntry)
{
    for (CObjectNode* d = this; d; d = d->NextDefinition())
        for (CObjectState* s = d->firstState; s; s = s->next)
            if (s->modelEntry == oldEntry)
                s->modelEntry = newEntry;
}

void CObjectNode::ClearReference(const CNode* groupNode)
{
    for (CObjectNode* d = this; d; d = d->NextDefinition())
        if (d->group == groupNode)
            d->group = nullptr;
}

CObjectNode* CObjectNode::FindByNameAndGroupPath(const char* text, const char* path,
                                                 const CNode* defaultGroup)
{
    if (!text || !path)
        return nullptr;
    for (CObjectNode* d = this; d; d = d->NextDefinition()) {
        const char* own = d->GetName();
        if (!own || std::strcmp(own, text) != 0)
            continue;
        // A definition with no folder is compared as if it lay in defaultGroup; its path is built
        // by GetPath, such as "\Objects\Doors".
        if (GetPath(d->group ? d->group : defaultGroup) == path)
            return d;
    }
    return nullptr;
}

static int MarkUsedNode(CWorldObject* node, void*)
{
    if (CObjectNode* def = node->Definition())
        def->unused = 0;
    return NODE_WALK_CONTINUE;
}

static void MarkUsedInMacros(CMacro* first)
{
    for (CMacro* m = first; m; m = m->NextMacro()) {
        if (m->content)
            m->content->ForEach(MarkUsedNode, nullptr);
        MarkUsedInMacros(m->FirstMacro());
    }
}

void CObjectNode::MarkUnused()
{
    // Every definition from this one on is first marked unused. Each one that a world object names
    // in the world, the paste buffer or any macro, nested macros included, is then marked used
    // again.
    for (CObjectNode* d = this; d; d = d->NextDefinition())
        d->unused = 1;
    if (WorldRoot)
        WorldRoot->ForEach(MarkUsedNode, nullptr);
    if (PasteRoot)
        PasteRoot->ForEach(MarkUsedNode, nullptr);
    if (MacroListRoot)
        MarkUsedInMacros(MacroListRoot->FirstMacro());
}

CObjectNode* CObjectNode::FindFirstUnused()
{
    // Definitions without a stored name are never returned, even when unused.
    for (CObjectNode* d = this; d; d = d->NextDefinition())
        if (d->name && d->unused)
            return d;
    return nullptr;
}

CObjectNode* CObjectNode::Clone()
{
    // The copy is made by writing this definition to a memory chunk and parsing it back. The new
    // definition joins ObjectList through its constructor and leaves it again if parsing fails.
    CChunkWriter w;
    if (!Write(w))
        return nullptr;
    CChunkReader file(w.Data().data(), w.Data().size());
    SChunkHeader header;
    CChunkReader body;
    if (file.NextChunk(header, body) != CHUNK_OK)
        return nullptr;
    auto* copy = new CObjectNode;
    if (!copy->Parse(body)) {
        delete copy;
        return nullptr;
    }
    // The folder pointer is copied as it is, not through its number.
    copy->group = group;
    // The models are taken over as they are, whatever the current numbering.
    CObjectState* mine = firstState;
    for (CObjectState* s = copy->firstState; s && mine; s = s->next, mine = mine->next)
        s->modelEntry = mine->modelEntry;
    return copy;
}

void CObjectNode::InitAllObjectLogic()
{
    for (CObjectNode* d = ObjectList; d; d = d->NextDefinition())
        if (d->objectLogic)
            d->objectLogic->objectNode = d;
}

void CObjectNode::ReleaseAllObjectLogic()
{
    for (CObjectNode* d = ObjectList; d; d = d->NextDefinition())
        if (d->objectLogic)
            d->objectLogic->ReleaseRuntime();
}

void CObjectNode::BuildIndexTable()
{
    // Slot 0 stays null, so a stored 0 names no definition.
    ObjectTable.assign(1, nullptr);
    size_t count = 0;
    for (CObjectNode* d = ObjectList; d; d = d->NextDefinition())
        ++count;
    for (CObjectNode* d = ObjectList; d; d = d->NextDefinition()) {
        // A number beyond the list's length names no definition.
        if (d->index == 0 || d->index > count)
            continue;
        // The table grows to the largest valid number, with gaps left null; of two definitions
        // sharing a number, the later one in the list wins. Example: indexes 1, 2 and 7 in a
        // three-definition list give slots 0 to 2, and the 7 is left out.
        if (ObjectTable.size() <= d->index)
            ObjectTable.resize(d->index + 1, nullptr);
        ObjectTable[d->index] = d;
    }
}

void CObjectNode::RenumberDefinitions()
{
    // Numbers follow list order from 1, so afterwards the table holds every definition in its own
    // slot.
    uint32_t number = 0;
    for (CObjectNode* d = ObjectList; d; d = d->NextDefinition())
        d->index = ++number;
    BuildIndexTable();
}

bool CObjectNode::RebuildTaskLists(const std::vector<CWorldObject*>& logicNodes)
{
    // Stored object numbers are recorder ids: the table must be filled first. Stored items are
    // definition numbers: their table is filled too, in the editor as well as in the game, or
    // an editor save would write an action's item (a dependency on a tool in hand) as none.
    NumberObjectLogicOf(logicNodes, &ObjectLogicTable);
    BuildIndexTable();
    // Each list is resolved before ok is combined, so one failure does not keep the later lists
    // from being resolved.
    bool ok = true;
    for (CObjectNode* d = ObjectList; d; d = d->NextDefinition())
        if (d->objectLogic && d->objectLogic->ownTaskList)
            ok = d->objectLogic->ownTaskList->ResolveReferences() && ok;
    for (CWorldObject* n : logicNodes)
        if (n->objectLogic && n->objectLogic->ownTaskList)
            ok = n->objectLogic->ownTaskList->ResolveReferences() && ok;
    // Macro references are resolved too, but their result does not count toward ok.
    ResolveMacroReferences(MacroListRoot ? MacroListRoot->FirstMacro() : nullptr);
    return ok;
}

void CObjectNode::ResolveImportedReferences(const std::vector<CWorldObject*>& imported)
{
    // The file's numbers name its own objects; in the world it joins, other objects hold them and
    // the imported ones are numbered anew. Numbered as that file's load numbers them, the imported
    // objects are what its tasks and macros named. What was linked before the import is no longer
    // pending, so only the file's references are touched.
    std::vector<CWorldObject*> fileTable;
    // A table of the imported objects alone, numbered as the file numbered them.
    NumberObjectLogicOf(imported, &fileTable);
    // The swap puts that table where task resolution reads it and keeps the world's table aside;
    // the second swap at the end puts the world's table back.
    std::swap(ObjectLogicTable, fileTable);
    BuildIndexTable();
    // Results are not checked, so an unresolved number in the file does not fail the import.
    for (CObjectNode* d = ObjectList; d; d = d->NextDefinition())
        if (d->objectLogic && d->objectLogic->ownTaskList)
            d->objectLogic->ownTaskList->ResolveReferences();
    for (CWorldObject* n : imported)
        if (n->objectLogic && n->objectLogic->ownTaskList)
            n->objectLogic->ownTaskList->ResolveReferences();
    ResolveMacroReferences(MacroListRoot ? MacroListRoot->FirstMacro() : nullptr);
    std::swap(ObjectLogicTable, fileTable);
}

void CObjectNode::ResolveMacroReferences(CMacro* first)
{
    // A macro's tasks name the world's objects by the numbers of the load. Kept as numbers, a
    // delete could not take them out and a later load would give them to other objects: linked
    // now, they follow their objects as the world's tasks do. A number the world lacks names
    // nothing; the macro is no part of the world, so the world does not count as damaged.
    for (CMacro* m = first; m; m = m->NextMacro()) {
        if (m->content) {
            // The loss list's length before this macro. Trimming back to it after the walk drops
            // what the macro's tasks added, and only the log line records them.
            const size_t losses = LoadLosses().size();
            WalkWorldTree(m->content, [m](CWorldObject* n) {
                if (n->objectLogic && n->objectLogic->ownTaskList &&
                    !n->objectLogic->ownTaskList->ResolveReferences())
                    LogPrintf(
                        "Macro \"%s\": a task of \"%s\" names an object the world lacks; it names none now",
                        m->GetName() ? m->GetName() : "", n->GetName() ? n->GetName() : "");
                return true;
            });
            LoadLosses().resize(losses);
        }
        if (m->GetFirstChild())
            ResolveMacroReferences(m->FirstMacro());
    }
}

std::string GetPath(const CNode* node)
{
    std::string path;
    // Each named node from the given one up to the root adds a backslash and its name in front,
    // unnamed nodes add nothing, and a null node gives an empty string. Example: an unnamed root,
    // then "Objects", then "Doors" gives "\Objects\Doors".
    for (const CNode* n = node; n; n = n->parent) {
        const char* text = n->GetName();
        if (text && *text)
            path = std::string("\\") + text + path;
    }
    return path;
}

// ---------------------------------------------------------------- "OBJ " chunks

static uint32_t FolderNumber(const CNode* group)
{
    // A definition without a folder is written with the Objects tree's number, or 1 when there is
    // no Objects tree.
    const CNode* folder = group ? group : ObjectsTree;
    return folder ? folder->index : 1;
}

bool CObjectNode::Write(CChunkWriter& w)
{
    // The ok chain skips every later write after the first failure; the field order here must
    // match what Parse reads for the current version.
    bool ok = w.BeginChunk(ChunkId("OBJ "), kObjVersion);
    ok = ok && w.WriteString(name) && w.WriteU32(FolderNumber(group));
    uint32_t count = 0;
    for (CObjectState* s = firstState; s; s = s->next)
        ++count;
    ok = ok && w.WriteU32(count);
    for (CObjectState* s = firstState; s; s = s->next) {
        // A state without a model, or whose entry is left out of the numbering, is written as 0,
        // which Parse reads back as no model.
        const uint32_t model =
            s->modelEntry && s->modelEntry->index != NODE_INDEX_EXCLUDED ? s->modelEntry->index : 0;
        ok = ok && w.WriteString(s->name) && w.WriteU32(model);
        ok = ok && w.WriteF32(s->animStart) && w.WriteF32(s->animEnd) && w.WriteI32(s->animSpeed);
        ok = ok && w.WriteF32(s->value) && w.WriteBool(s->flagA) && w.WriteBool(s->flagB);
        ok = ok && w.WriteU32(uint32_t(s->attachments.size()));
        for (const SStateAttachment& a : s->attachments)
            ok = ok && w.WriteString(a.name.c_str()) && w.WriteU32(a.value);
    }
    // Task lists are written only when the logic holds its own definition; otherwise a single zero
    // word is written, which Parse accepts as no task lists.
    if (objectLogic && objectLogic->ownDefinition)
        ok = ok && objectLogic->SaveTaskLists(w);
    else
        ok = ok && w.WriteU32(0);
    return ok && w.EndChunk();
}

static CModelEntry* StateModel(uint32_t number)
{
    // 0 means no model. In the game the number indexes ModelTable directly, with out-of-range
    // numbers giving none. In the editor the model list tree is searched for the entry with that
    // index, as NumberModelList set it.
    if (number == 0)
        return nullptr;
    if (GameModeFlag)
        return number < ModelTable.size() ? ModelTable[number] : nullptr;
    return ModelListRoot ? static_cast<CModelEntry*>(ModelListRoot->FindByIndex(number)) : nullptr;
}

bool CObjectNode::Parse(CChunkReader& r, std::string* error)
{
    auto fail = [&](const char* why) {
        if (error)
            *error = why;
        return false;
    };
    // The version word decides which fields follow; each field is read only for the versions that
    // wrote it.
    const uint32_t v = r.ReadU32();
    SetName(r.ReadPaddedString());
    if (v >= 5) {
        const uint32_t number = r.ReadU32();
        // The folder is looked up only in the editor; in the game, and for 0 or an unknown number,
        // group stays null.
        group = !GameModeFlag && ObjectsTree && number ? ObjectsTree->FindByIndex(number) : nullptr;
    }
    const uint32_t count = r.ReadU32();
    // The least a state record takes: a name of up to three characters (one word), the model
    // number and the three animation words, then what each version added.
    const size_t leastState = 20 + (v == 0 || v >= 2 ? 4 : 0) + (v >= 3 ? 8 : 0) + (v >= 6 ? 4 : 0);
    // The count is checked against the bytes left before any state is made, so a damaged count
    // cannot make the loop create a huge number of states. Example: version 6 with 100 bytes left
    // allows at most 100 / 36 = 2 states.
    if (!r.Ok() || count > r.Remaining() / leastState)
        return fail("state count runs past the chunk");
    for (uint32_t i = 0; i < count && r.Ok(); ++i) {
        // States read before a failure stay with the definition, since AddState links each one at
        // once.
        CObjectState* s = AddState(r.ReadPaddedString());
        const size_t modelOffset = r.FileOffset();
        const uint32_t model = r.ReadU32();
        // Version 0 has one more word after the model number, which is skipped.
        if (v == 0)
            r.ReadU32();
        s->modelEntry = StateModel(model);
        // The state would be saved without its model: the load is not whole, as for a world node.
        if (model && !s->modelEntry)
            NoteLoadLoss("Object '%s' at offset %zu: model number %u of state %u is unknown",
                         name ? name : "", modelOffset, model, i);
        s->animStart = r.ReadF32();
        s->animEnd = r.ReadF32();
        s->animSpeed = r.ReadI32();
        if (v >= 2)
            s->value = r.ReadF32();
        if (v >= 3) {
            s->flagA = r.ReadBool() ? 1 : 0;
            s->flagB = r.ReadBool() ? 1 : 0;
        }
        if (v >= 6) {
            const uint32_t attachments = r.ReadU32();
            // Each attachment takes at least 8 bytes, a one-word name and its value, which bounds
            // the count.
            if (!r.Ok() || attachments > r.Remaining() / 8)
                return fail("attachment count runs past the chunk");
            s->attachments.resize(attachments);
            for (SStateAttachment& a : s->attachments) {
                a.name = r.ReadPaddedString();
                a.value = r.ReadU32();
            }
        }
    }
    // From version 4 the body ends either in an INFO chunk holding the task lists or in the zero
    // word that Write puts there instead.
    if (v >= 4 && r.PeekId() == ChunkId("INFO")) {
        SChunkHeader header;
        CChunkReader info;
        if (r.NextChunk(header, info, r.Remaining()) != CHUNK_OK)
            return fail("INFO chunk runs past the chunk");
        objectLogic = new CObjectLogic;
        objectLogic->objectNode = this;
        // A damaged INFO chunk is noted as a load loss but does not fail the parse.
        if (!objectLogic->ReadDefinition(info))
            NoteLoadLoss("Object '%s': damaged INFO chunk at offset %zu", name ? name : "", header.offset);
    } else if (const size_t at = r.FileOffset(); v >= 4 && r.Remaining() >= 4 && r.ReadU32() != 0) {
        // Neither task lists nor the empty word: a damaged id, whose lists would be lost.
        NoteLoadLoss("Object '%s': damaged INFO chunk at offset %zu", name ? name : "", at);
    }
    if (!r.Ok())
        return fail("chunk body too short");
    // Every successfully parsed definition ends with a logic object, made here when the body had
    // no INFO chunk; CreateMissingParts gets the stored name.
    if (!objectLogic) {
        objectLogic = new CObjectLogic;
        objectLogic->objectNode = this;
    }
    objectLogic->CreateMissingParts(name);
    return true;
}

bool CObjectNode::ParseHeader(CChunkReader& r)
{
    // Reads only the name and the folder for an update. Unlike Parse, it looks the folder up in
    // the game too and falls back to the Objects tree root, whose path is kept in groupPath.
    const uint32_t v = r.ReadU32();
    SetName(r.ReadPaddedString());
    const uint32_t number = v >= 5 ? r.ReadU32() : 0;
    group = ObjectsTree && number ? ObjectsTree->FindByIndex(number) : nullptr;
    if (!group)
        group = ObjectsTree;
    groupPath = GetPath(group);
    return r.Ok();
}

bool ReadObjectSectionForUpdate(CChunkReader& data, std::string* error)
{
    return ReadSection(
        data,
        [&](const SChunkHeader& header, CChunkReader& body) {
            if (header.id != ChunkId("OBJ "))
                return UnknownChunkInList(header, error);
            // The definition joins ObjectList through its constructor, so it stays even when its
            // header is damaged.
            auto* def = new CObjectNode;
            if (!def->ParseHeader(body))
                NoteLoadLoss("Damaged OBJ chunk at offset %zu", header.offset);
            return SECTION_CONTINUE;
        },
        error);
}

bool WriteObjectSection(CObjectNode* list, CChunkWriter& w)
{
    // A failed chunk ends the loop and names the definition through NameTooLong; the "END " marker
    // is then not written.
    bool ok = w.WriteMarker(ChunkId("OBJS"));
    for (CObjectNode* d = list; d && ok; d = d->NextDefinition())
        if (!(ok = d->Write(w)))
            w.NameTooLong(std::string("the object definition '") + (d->GetName() ? d->GetName() : "") + "'");
    return ok && w.WriteMarker(ChunkId("END "));
}

bool ReadObjectSection(CChunkReader& data, std::string* error)
{
    return ReadSection(
        data,
        [&](const SChunkHeader& header, CChunkReader& body) {
            if (header.id != ChunkId("OBJ "))
                return UnknownChunkInList(header, error);
            auto* def = new CObjectNode;
            std::string why;
            if (!def->Parse(body, &why)) {
                // Kept as far as it was read, so that later definitions keep their numbers.
                NoteLoadLoss("Damaged OBJ chunk at offset %zu: %s", header.offset, why.c_str());
                // A parse that fails early returns before any logic object is made; a bare one is
                // added so the definition has one like every fully parsed definition.
                if (!def->objectLogic)
                    def->objectLogic = new CObjectLogic;
            }
            return SECTION_CONTINUE;
        },
        error);
}
