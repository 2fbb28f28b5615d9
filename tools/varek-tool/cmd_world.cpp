// varek-tool world dump FILE | world logic FILE | world streets FILE | world roundtrip IN OUT |
// world odd-value IN OUT SEED
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "GAMES/Rulo2/TexturePage.h"
#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/editor/terrain/CTerrainRules.h"
#include "GAMES/Rulo2/navigation/StreetNet.h"
#include "GAMES/Rulo2/navigation/StreetPieces.h"
#include "GAMES/Rulo2/world/CMacro.h"
#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/ChunkFile.h"
#include "GAMES/Rulo2/world/WorldFile.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "tools/varek-tool/ToolFiles.h"

namespace {

int WorldUsage()
{
    std::fprintf(stderr, "usage: varek-tool world dump FILE | varek-tool world logic FILE | varek-tool world "
                         "streets FILE | varek-tool world "
                         "roundtrip IN OUT | varek-tool world odd-value IN OUT SEED | varek-tool world "
                         "odd-value IN --count\n");
    return 1;
}

int WorldFail(const std::string& text)
{
    std::fprintf(stderr, "varek-tool world: %s\n", text.c_str());
    return 1;
}

// The sections of the file as they lie: chunk ids with their counts and versions.
bool DumpSections(const std::vector<uint8_t>& data, std::string& error)
{
    CChunkReader file(data.data(), data.size());
    for (;;) {
        SChunkHeader header;
        CChunkReader body;
        const EChunkResult r = file.NextChunk(header, body);
        if (r == CHUNK_NO_MORE)
            return true;
        if (r != CHUNK_OK) {
            error = std::string(ChunkResultText(r)) + " at offset " + std::to_string(file.FileOffset());
            return false;
        }
        const std::string id = ChunkIdText(header.id);
        if (header.id == ChunkId("WRLD") || header.id == ChunkId("EOF ")) {
            std::printf("%s\n", id.c_str());
            if (header.id == ChunkId("EOF "))
                return true;
            continue;
        }
        std::map<std::string, std::pair<int, std::set<uint32_t>>> chunks;
        bool ended = false;
        for (;;) {
            SChunkHeader inner;
            CChunkReader innerBody;
            const EChunkResult ri = file.NextChunk(inner, innerBody);
            if (ri != CHUNK_OK) {
                error = "section \"" + id + "\": " + ChunkResultText(ri) + " at offset " +
                        std::to_string(file.FileOffset());
                return false;
            }
            if (inner.id == ChunkId("END ")) {
                ended = true;
                break;
            }
            auto& entry = chunks[ChunkIdText(inner.id)];
            ++entry.first;
            if (innerBody.Size() >= 4)
                entry.second.insert(innerBody.ReadU32());
        }
        std::printf("%s", id.c_str());
        for (const auto& [chunk, info] : chunks) {
            std::printf("  %d %s (version", info.first, chunk.c_str());
            for (uint32_t v : info.second)
                std::printf(" %u", v);
            std::printf(")");
        }
        std::printf("%s\n", ended ? "" : " (no END)");
    }
}

std::string Text(const char* s)
{
    return ShownText(s ? s : "");
}

void DumpFolders(const CNode* first, int depth)
{
    for (const CNode* n = first; n; n = n->next) {
        std::printf("%*s%s\n", depth * 2, "", n->GetName() ? Text(n->GetName()).c_str() : "(unnamed)");
        DumpFolders(n->firstChild, depth + 1);
    }
}

// The shadow texture's brightest texel (largest sum of its channels), 8 bits a channel, so
// that a lightmap that holds no more than its ambient colour shows as such.
void PrintBrightestTexel(const SShadowTexture& shadow)
{
    if (shadow.pixels.empty())
        return;
    int best[3] = {-1, 0, 0};
    for (uint16_t p : shadow.pixels) {
        int c[3];
        for (int i = 0; i < 3; ++i) {
            const int five = (p >> (10 - 5 * i)) & 31;
            c[i] = (five << 3) | (five >> 2);
        }
        if (best[0] < 0 || c[0] + c[1] + c[2] > best[0] + best[1] + best[2])
            std::copy(c, c + 3, best);
    }
    std::printf(" brightest (%d, %d, %d)", best[0], best[1], best[2]);
}

void DumpNodes(CWorldObject* first, int depth)
{
    for (CWorldObject* n = first; n; n = n->NextObject()) {
        std::printf("%*s", depth * 2, "");
        switch (n->objectKind) {
        case CWorldObject::KIND_GROUP:
            std::printf("group \"%s\"", Text(n->GetName()).c_str());
            break;
        case CWorldObject::KIND_MODEL:
            if (CModelEntry* e = n->ModelEntry())
                std::printf("model #%u \"%s\"", e->index, Text(e->GetName()).c_str());
            else
                std::printf("model (none)");
            break;
        case CWorldObject::KIND_OBJECT:
            if (CObjectNode* d = n->Definition())
                std::printf("object #%u \"%s\"", d->index, Text(d->name).c_str());
            else
                std::printf("object (none)");
            break;
        case CWorldObject::KIND_LIGHT: {
            const SWorldLight* l = n->Light();
            const int type = l ? l->light.dltType : 0;
            std::printf("light %s", type == 1   ? "point"
                                    : type == 2 ? "spot"
                                    : type == 3 ? "directional"
                                                : "?");
            break;
        }
        case CWorldObject::KIND_GENERATOR:
            std::printf("terrain \"%s\"", Text(n->GetName()).c_str());
            break;
        default:
            std::printf("kind %d", n->objectKind);
            break;
        }
        std::printf(" at (%g, %g, %g)", n->position.x, n->position.y, n->position.z);
        // A terrain's size as the designer gave it, which its next build takes.
        if (const CTerrainRules* terrain =
                n->objectKind == CWorldObject::KIND_GENERATOR ? n->Terrain() : nullptr)
            std::printf(" size %g x %g", double(terrain->width), double(terrain->depth));
        if (n->lightColour != -1)
            std::printf(" light colour %06X", unsigned(n->lightColour));
        if (const SShadowTexture* shadow = n->shadowTexture) {
            std::printf(" shadow %ux%u", shadow->width, shadow->height);
            PrintBrightestTexel(*shadow);
        }
        if (!n->connections.empty()) {
            std::printf(" connections");
            for (const SConnection& c : n->connections)
                std::printf(" %u", c.target ? c.target->index : 0);
            // The entries whose block flag is set (Return in World Ground View), after the
            // list, so that its numbers read as before.
            bool blocked = false;
            for (const SConnection& c : n->connections)
                if (c.flag) {
                    std::printf("%s %u", blocked ? "" : " blocked", c.target ? c.target->index : 0);
                    blocked = true;
                }
        }
        std::printf("\n");
        DumpNodes(n->FirstObject(), depth + 1);
    }
}

void DumpMacros(CMacro* first, int depth)
{
    for (CMacro* m = first; m; m = m->NextMacro()) {
        std::printf("%*s%s \"%s\"\n", depth * 2, "", m->content ? "macro" : "folder",
                    Text(m->GetName()).c_str());
        if (m->content)
            DumpNodes(m->content->FirstObject(), depth + 2);
        DumpMacros(m->FirstMacro(), depth + 1);
    }
}

// The whole file, refused with a reason when it cannot be read or is no world file.
bool ReadWorldFile(const char* path, std::vector<uint8_t>& data, std::string& error)
{
    if (!ReadWholeFile(path, data, error))
        return false;
    if (data.size() < 8 || std::memcmp(data.data(), "WRLD", 4) != 0) {
        error = "not a world file (it does not begin with \"WRLD\")";
        return false;
    }
    return true;
}

// The load keeps the texture pages' bytes unread; the programs read them and refuse a world whose
// pages are damaged. Empty when the pages read whole, else why they do not.
std::string DamagedPages()
{
    if (KeptTexturePages.empty())
        return {};
    CChunkReader pages(KeptTexturePages.data(), KeptTexturePages.size(), KeptTexturePagesAt);
    SChunkHeader header;
    CChunkReader body;
    std::string error;
    const bool read = pages.NextChunk(header, body) == CHUNK_OK && CTexturePage::LoadPages(pages, &error);
    CTexturePage::DeleteAll();
    return read ? std::string() : error.empty() ? std::string("damaged") : error;
}

// What the programs would say of a loaded world's pages, as the tool's failure.
int PagesFail(const char* path, const std::string& why)
{
    return WorldFail(std::string(path) + ": texture pages: " + why + "; the programs refuse this world");
}

int Dump(const char* path)
{
    std::vector<uint8_t> data;
    std::string error;
    if (!ReadWorldFile(path, data, error))
        return ToolFail("world", path, error);
    std::printf("file %s, %zu bytes\n", path, data.size());
    const bool sectionsOk = DumpSections(data, error);
    if (!sectionsOk)
        return ToolFail("world", path, error);
    GameModeFlag = 0;
    CreateWorldRoots();
    if (!LoadWorldFromMemory(data.data(), data.size(), LOADWORLD_OPEN, path, &error))
        return WorldFail(error);
    if (const std::string pages = DamagedPages(); !pages.empty())
        return PagesFail(path, pages);
    std::printf("Models folders:\n");
    DumpFolders(ModelsTree->firstChild, 1);
    std::printf("Objects folders:\n");
    DumpFolders(ObjectsTree->firstChild, 1);
    std::printf("Model list:\n");
    for (CModelEntry* e = ModelListRoot->FirstEntry(); e; e = e->NextEntry()) {
        std::printf("  #%u \"%s\" folder \"%s\"", e->index, Text(e->GetName()).c_str(),
                    Text(e->group ? GetPath(e->group).c_str() : nullptr).c_str());
        // The skeleton slot the entry fills and the one whose animation its model borrows, as the
        // Model List's menu counts them ("Skeleton #1" ...).
        if (e->animIndex >= 0)
            std::printf(" skeleton #%d", e->animIndex + 1);
        if (e->linkIndex >= 0)
            std::printf(" uses skeleton #%d", e->linkIndex + 1);
        // Each attack point as x, y, z and angle.
        for (const SModelPoint& p : e->points) {
            float v[4];
            std::memcpy(v, p.words, sizeof v);
            std::printf(" attack (%g, %g, %g, %g)", v[0], v[1], v[2], v[3]);
        }
        // The camera record the editor's Record Camera made: eye, view direction, turns and range.
        if (const SModelCamera* c = e->camera) {
            float turns[4];
            const uint32_t words[4] = {c->word7, c->word8, c->word9, c->word10};
            std::memcpy(turns, words, sizeof turns);
            std::printf(" camera eye (%g, %g, %g) direction (%g, %g, %g) pitch %g yaw %g range (%g, %g)",
                        c->vectorA[0], c->vectorA[1], c->vectorA[2], c->vectorB[0], c->vectorB[1],
                        c->vectorB[2], turns[0], turns[1], turns[2], turns[3]);
        }
        std::printf("\n");
    }
    std::printf("Object definitions:\n");
    for (CObjectNode* d = ObjectList; d; d = d->NextDefinition()) {
        std::printf("  #%u \"%s\" states", d->index, Text(d->name).c_str());
        for (CObjectState* s = d->firstState; s; s = s->next) {
            std::printf(" %s(model #%u", Text(s->name).c_str(), s->modelEntry ? s->modelEntry->index : 0);
            // The sound events of the action, each at its frame.
            for (const SStateAttachment& event : s->attachments) {
                float frame = 0;
                std::memcpy(&frame, &event.value, sizeof frame);
                std::printf(", sound \"%s\" at %g", Text(event.name.c_str()).c_str(), double(frame));
            }
            std::printf(")");
        }
        // The root folder is the one a definition without a folder of its own is in.
        std::printf(" folder \"%s\"\n", Text(GetPath(d->group ? d->group : ObjectsTree).c_str()).c_str());
    }
    std::printf("Macros:\n");
    DumpMacros(MacroListRoot->FirstMacro(), 1);
    std::printf("World tree:\n");
    DumpNodes(WorldRoot->FirstObject(), 1);
    DestroyWorldRoots();
    return 0;
}

// The editor's labels of the kind-specific values, in file order.
const std::vector<const char*>& KindLabels(int32_t kind)
{
    static const std::vector<const char*> labels[kObjectKinds] = {
        {"Weight:"},
        {"Weight:", "Value:"},
        // A tool's applicability, then its noise, each for glas, wood, steel and high-tech.
        {"Weight:", "Value:", "AlarmSystems:", "PickLocks:", "PickSafes:", "Strength:", "Volume:", "Damaging",
         "Applicability Glas:", "Applicability Wood:", "Applicability Steel:", "Applicability HighTech:",
         "Noise Glas:", "Noise Wood:", "Noise Steel:", "Noise HighTech:"},
        {"WorkingTime:", "Material:", "CrackType:"},
        {"Speed:"},
        {"Speed:"},
        {"Speed:"},
        {"WorkingTime:", "Material:", "CrackType:"},
        {"WorkingTime:", "Material:", "CrackType:"},
        {"Transp.Space:", "MaxSpeed:", "Acceleration:", "Value:", "Driving:"},
    };
    static const std::vector<const char*> none;
    return kind >= 0 && kind < kObjectKinds ? labels[kind] : none;
}

void DumpLogic(const CObjectLogic& logic)
{
    if (const CKindData* k = logic.ownKindData.get()) {
        DumpKindData(*k, 2);
    } else {
        std::printf("    kind %d (of the definition)\n", logic.Kind());
    }
    if (logic.ownConditions)
        DumpConditions(*logic.ownConditions, 2);
    if (logic.ownTaskList) {
        std::printf("    task list:\n");
        DumpTaskList(*logic.ownTaskList, 3, logic.ownTaskList.get());
    }
}

// Reads and loads a world as the editor does; a nonzero result is the exit code of a failure.
int LoadForTool(const char* path)
{
    std::vector<uint8_t> data;
    std::string error;
    if (!ReadWorldFile(path, data, error))
        return ToolFail("world", path, error);
    GameModeFlag = 0;
    CreateWorldRoots();
    if (!LoadWorldFromMemory(data.data(), data.size(), LOADWORLD_OPEN, path, &error))
        return WorldFail(error);
    if (const std::string pages = DamagedPages(); !pages.empty())
        return PagesFail(path, pages);
    return 0;
}

int Logic(const char* path)
{
    if (const int rc = LoadForTool(path))
        return rc;
    std::printf("Definitions:\n");
    for (CObjectNode* d = ObjectList; d; d = d->NextDefinition()) {
        if (!d->objectLogic)
            continue;
        std::printf("  #%u \"%s\" recorder id %d\n", d->index, Text(d->name).c_str(),
                    d->objectLogic->recorderId);
        DumpLogic(*d->objectLogic);
    }
    std::printf("Placed objects with their own definition:\n");
    auto visit = [](CWorldObject* n, auto& self) -> void {
        for (; n; n = n->NextObject()) {
            if (n->objectLogic && n->objectLogic->ownDefinition) {
                const CObjectNode* def = n->Definition();
                std::printf("  \"%s\" of \"%s\" recorder id %d\n", Text(n->name).c_str(),
                            Text(def ? def->name : nullptr).c_str(), n->objectLogic->recorderId);
                DumpLogic(*n->objectLogic);
            }
            self(n->FirstObject(), self);
        }
    };
    visit(WorldRoot->FirstObject(), visit);
    DestroyWorldRoots();
    return ToolLosses("world", path);
}

// The street network the load built, with each piece's links and its lanes
// placed in the world (point count, first and last point).
int Streets(const char* path)
{
    if (const int rc = LoadForTool(path))
        return rc;
    BuildStreetPieceLanes();
    std::printf("street network: %zu elements\n", StreetNet.elements.size());
    for (size_t i = 0; i < StreetNet.elements.size(); ++i) {
        const StreetElement& e = *StreetNet.elements[i];
        const int32_t kind = StreetPieceOf(e.node);
        std::printf("  [%zu] \"%s\" piece %d \"%s\" at (%.3f, %.3f, %.3f) yaw %.4f\n", i,
                    Text(e.node->name).c_str(), kind, Text(e.node->GetRefName()).c_str(), e.node->position.x,
                    e.node->position.y, e.node->position.z, e.node->angle);
        for (const StreetLink& link : e.links) {
            const auto it = std::find_if(StreetNet.elements.begin(), StreetNet.elements.end(),
                                         [&](const auto& other) { return other.get() == link.target; });
            std::printf("    link to [%td] distance %.0f\n", it - StreetNet.elements.begin(), link.distance);
        }
        if (kind < 0)
            continue;
        const StreetPiece& piece = StreetPieceTable[kind];
        for (size_t l = 0; l < piece.lanes.size(); ++l) {
            const CVector a = PlaceLanePoint(piece.lanes[l].front(), e.node);
            const CVector b = PlaceLanePoint(piece.lanes[l].back(), e.node);
            std::printf("    lane %zu: %zu points (%.3f, %.3f, %.3f) -> (%.3f, %.3f, %.3f) turn %.4f\n", l,
                        piece.lanes[l].size(), a.x, a.y, a.z, b.x, b.y, b.z, piece.laneTurn[l]);
        }
        for (size_t l = 0; l < piece.sideLines.size(); ++l)
            std::printf("    side line %zu: %zu points\n", l, piece.sideLines[l].size());
    }
    StreetNet.Clear();
    DestroyWorldRoots();
    return ToolLosses("world", path);
}

int Roundtrip(const char* in, const char* out)
{
    // Loading changes the current folder to the world's; both paths are fixed first.
    const std::string inPath = std::filesystem::absolute(in).string();
    const std::string outPath = std::filesystem::absolute(out).string();
    GameModeFlag = 0;
    CreateWorldRoots();
    std::string error;
    if (!LoadWorld(inPath.c_str(), LOADWORLD_OPEN, &error))
        return WorldFail(error);
    // A copy of a world the programs refuse is no whole world either.
    if (const std::string pages = DamagedPages(); !pages.empty())
        return WorldFail(std::string(in) + ": texture pages: " + pages +
                         "; the programs refuse this world, no copy written");
    // The load's stream gave its read window back: the save's buffers take its place in the heap.
    // What was read is saved even after losses; the exit code tells the copy is not whole. The
    // copy makes no object logic: nothing runs it here.
    if (!SaveWorld(outPath.c_str(), &error, false))
        return WorldFail(error);
    // The world goes with the process: taking a large one apart node by node cost a tenth of
    // the run and freed nothing anyone would use.
    ExitAtOnce(ToolLosses("world", in));
}

} // namespace

void DumpKindData(const CKindData& data, int depth)
{
    const std::string indent(size_t(depth) * 2, ' ');
    std::printf("%skind %d \"%s\" level %d Clickable %d \"Process When Visible\" %d \"Process Always\" %d\n",
                indent.c_str(), data.kind, ShownText(data.name).c_str(), data.minBurglaryLevel,
                data.clickable, data.processWhenVisible, data.processAlways);
    const auto& labels = KindLabels(data.kind);
    const uint32_t* values = data.Values();
    // Material and crack type are list choices and Volume a whole number, as the editor
    // shows them; the other values are numbers with a fraction.
    static const char* const materials[] = {"Glas", "Wood", "Steel", "HighTech"};
    static const char* const crackTypes[] = {"Undefined", "PickLocks", "PickSafes", "AlarmSystems"};
    for (int32_t i = 0; values && i < data.ValueCount(); ++i) {
        const char* label = i < int32_t(labels.size()) ? labels[size_t(i)] : "?";
        const bool material = std::strcmp(label, "Material:") == 0;
        const bool crack = std::strcmp(label, "CrackType:") == 0;
        if (material || crack) {
            const uint32_t v = values[i];
            const char* name = material ? (v < 4 ? materials[v] : "?") : (v < 4 ? crackTypes[v] : "?");
            std::printf("%s  %s %u %s (0x%08x)\n", indent.c_str(), label, v, name, v);
        } else if (std::strcmp(label, "Volume:") == 0) {
            std::printf("%s  %s %d (0x%08x)\n", indent.c_str(), label, int32_t(values[i]), values[i]);
        } else {
            std::printf("%s  %s %g (0x%08x)\n", indent.c_str(), label, WordAsFloat(values[i]), values[i]);
        }
    }
    if (auto* a = dynamic_cast<const CCharacterAKindData*>(&data))
        std::printf("%s  Occupation: \"%s\"\n", indent.c_str(), ShownText(a->occupation).c_str());
}

void DumpConditions(const CKindState& c, int depth)
{
    const std::string indent(size_t(depth) * 2, ' ');
    std::printf("%sconditions of kind %d:", indent.c_str(), c.kind);
    if (auto* t = dynamic_cast<const CToolState*>(&c))
        std::printf(" Condition: %g", t->condition);
    if (auto* f = dynamic_cast<const CFixedState*>(&c))
        std::printf(" open %d locked %d broken %d active %d alarm %d progress %g", f->open, f->locked,
                    f->broken, f->active, f->alarm, f->progress);
    if (auto* p = dynamic_cast<const CPassageState*>(&c))
        std::printf(" open %d locked %d broken %d progress %g", p->open, p->locked, p->broken, p->progress);
    if (auto* ch = dynamic_cast<const CCharacterState*>(&c))
        std::printf(" alarm %d flag %d, %zu conversation entries", ch->alarm, ch->characterFlag,
                    ch->entries.size());
    if (auto* a = dynamic_cast<const CCharacterAState*>(&c))
        std::printf(", Age: %d Skillfulness: %g AlarmSystems: %g Weight: %g PickLocks: %g PickSafes: %g "
                    "Fighting: %g Strength: %g CrimeRecords: %g Coolness: %g",
                    a->age, a->skillfulness, a->alarmSystems, a->weight, a->pickLocks, a->pickSafes,
                    a->fighting, a->strength, a->crimeRecords, a->coolness);
    std::printf("\n");
    // The entries' text keys as stored, so that a missing text can be found.
    if (auto* ch = dynamic_cast<const CCharacterState*>(&c))
        for (size_t i = 0; i < ch->entries.size(); ++i) {
            const CDialogEntry& e = *ch->entries[i];
            std::printf(
                "%s  entry %zu: question \"%s\" answer \"%s\" active %d story %d coolness %d event %d\n",
                indent.c_str(), i + 1, ShownText(e.question).c_str(), ShownText(e.answer).c_str(), e.active,
                e.story, e.coolness, e.dialogEvent);
        }
}

// In cmd_oddvalue.cpp.
int WorldOddValue(int argc, char** argv);

int cmd_world(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "dump") == 0)
        return Dump(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "logic") == 0)
        return Logic(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "streets") == 0)
        return Streets(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "roundtrip") == 0)
        return Roundtrip(argv[2], argv[3]);
    if (argc >= 2 && std::strcmp(argv[1], "odd-value") == 0)
        return WorldOddValue(argc - 2, argv + 2);
    return WorldUsage();
}
