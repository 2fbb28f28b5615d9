#include "GAMES/Rulo2/world/WorldFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <malloc.h>
#include <optional>
#include <set>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "GAMES/Rulo2/Texture.h"
#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/Settings.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/ObjectReferences.h"
#include "GAMES/Rulo2/world/CMacro.h"
#include "GAMES/Rulo2/world/CModelEntry.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/GamePasses.h"
#include "GAMES/Rulo2/world/LoadingScreen.h"
#include "GAMES/Rulo2/world/ModelListServices.h"
#include "GAMES/Rulo2/world/ObjectStates.h"
#include "GAMES/Rulo2/world/SnapPoints.h"
#include "GAMES/Rulo2/world/WaitCursor.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "GAMES/Rulo2/world/WorldTree.h"
#include "GAMES/Rulo2/world/WorldTreeWalk.h"
#include "GAMES/Rulo2/world/WorldWalkers.h"
#include "LIBS/System/ConstInit.h"
#include "LIBS/System/LogPrintf.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/Files.h"
#include "platform/files/WinPath.h"
#include "platform/win/Window.h"

VAREK_CONSTINIT std::string CurrentWorldFile;
VAREK_CONSTINIT std::string CurrentWorldPath;
bool WorldTextureLoadFailed = false;
std::vector<std::string> ModelTexturesNotLoaded;
bool LastLoadChangedWorld = false;
bool LastLoadWasWorldFile = false;
bool LastLoadKeptWorld = false;
bool LastLoadCannotOpen = false;
bool LastLoadHadLosses = false;
std::vector<uint8_t> KeptTexturePages;
size_t KeptTexturePagesAt = 0;

// ---------------------------------------------------------------- kept texture pages

static bool KeepTexturePages(CChunkReader& data, std::string* error)
{
    // The section's tag lies just before the cursor. The bytes are kept chunk by
    // chunk as they pass: a streamed reader holds only the chunk in hand.
    std::vector<uint8_t> kept;
    const size_t tag = std::min<size_t>(data.Offset(), 8);
    kept.assign(data.Data() + data.Offset() - tag, data.Data() + data.Offset());
    const size_t at = data.FileOffset() - tag;
    for (;;) {
        SChunkHeader header;
        CChunkReader body;
        if (data.NextChunk(header, body) != CHUNK_OK) {
            if (error)
                *error = "the section has no END";
            return false;
        }
        const bool end = header.id == ChunkId("END ") && header.length == 0;
        // The pages' reader takes nothing else: another id is a damaged one (or another
        // section's tag made "TEXP"), which the game would refuse.
        if (!end && header.id != ChunkId("PAGE"))
            return UnknownChunkInList(header, error) == SECTION_CONTINUE;
        kept.insert(kept.end(), body.Data() - 8, body.Data() + header.length);
        if (end)
            break;
    }
    // A merge keeps the pages already there.
    if (KeptTexturePages.empty()) {
        KeptTexturePages = std::move(kept);
        KeptTexturePagesAt = at;
    }
    return true;
}

static bool WriteKeptTexturePages(CChunkWriter& w)
{
    return w.WriteBytes(KeptTexturePages.data(), KeptTexturePages.size());
}

static void ClearKeptTexturePages()
{
    KeptTexturePages.clear();
}

STexturePageHooks TexturePageHooks{KeepTexturePages, WriteKeptTexturePages, nullptr, nullptr,
                                   nullptr,          ClearKeptTexturePages, nullptr};
SWorldLoadHooks WorldLoadHooks;

void AfterWorldLoaded()
{
    if (WorldLoadHooks.createVertexBuffers)
        WorldLoadHooks.createVertexBuffers();
    RecomputeWorldBounds();
    if (!GameModeFlag && WorldLoadHooks.refillToolWindows)
        WorldLoadHooks.refillToolWindows();
}

static bool DiscardWorld()
{
    ClearWorld();
    return true;
}

bool (*DiscardWorldHook)() = DiscardWorld;
void (*ImportUpdatedWorldHook)(SWorldRoots& fresh) = nullptr;

// ---------------------------------------------------------------- saving

// `world`: false when the caller numbers the world tree itself.
static void NumberAll(bool world = true)
{
    if (ModelsTree)
        ModelsTree->NumberNodes();
    if (ObjectsTree)
        ObjectsTree->NumberNodes();
    NumberModelList(ModelListRoot);
    if (MacroListRoot) {
        MacroListRoot->NumberNodes();
        NumberMacroContents(MacroListRoot);
    }
    if (WorldRoot && world)
        WorldRoot->NumberNodes();
    if (ObjectList)
        ObjectList->NumberNodes();
    if (TexturePageHooks.number)
        TexturePageHooks.number();
}

bool WriteWorld(CChunkWriter& w, bool makeObjectLogic)
{
    // A record the load would give up on must not go into the file.
    w.LimitBodies(kMaxChunkBody);
    const std::vector<CWorldObject*> takingIds = PrepareWorldForSaving(WorldRoot);
    NumberAll(false);
    std::optional<CSaveWithoutLogic> withoutLogic;
    if (!makeObjectLogic) {
        withoutLogic.emplace();
        NumberObjectLogicForSaving(takingIds);
    } else {
        // The logic made here gives more nodes a number: they are gathered again.
        if (WorldRoot)
            WorldRoot->ResolveObjectIds();
        NumberObjectLogicForSaving(WorldRoot);
    }
    // Task lists write numbers only for objects of this world.
    BeginReferenceCheck(WorldRoot);
    struct SEnd
    {
        ~SEnd() { EndReferenceCheck(); }
    } endCheck;
    bool ok = w.WriteMarker(ChunkId("WRLD"));
    if (ok && TexturePageHooks.write)
        ok = TexturePageHooks.write(w);
    ok = ok && WriteFolderSection(ModelsTree, w, ChunkId("GROU"));
    ok = ok && WriteFolderSection(ObjectsTree, w, ChunkId("OBGR"));
    ok = ok && WriteModelListSection(ModelListRoot, w);
    if (ok && ObjectList)
        ok = WriteObjectSection(ObjectList, w);
    ok = ok && WriteMacroSection(MacroListRoot, w);
    ok = ok && WriteTreeSection(WorldRoot, w);
    return ok && w.WriteMarker(ChunkId("EOF "));
}

// The folder of the file being saved; empty outside a save.
static std::filesystem::path SavingWorldFolder;
// The folder of a file being read whose texture names are relative to another folder than the
// level's; empty otherwise.
static std::filesystem::path ReadingTexturesFolder;
// The folder the level's own relative texture names lead from once Save World As moved the world
// file elsewhere; empty while that is the world file's folder.
static std::filesystem::path TextureNamesFolder;

namespace {

bool IsWholeTexturePath(const std::string& path)
{
    return (!path.empty() && (path[0] == '/' || path[0] == '\\')) ||
           (path.size() > 2 && path[1] == ':' && (path[2] == '\\' || path[2] == '/'));
}

std::filesystem::path FolderOf(const std::filesystem::path& file)
{
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::absolute(file, ec).lexically_normal().parent_path();
    return ec ? std::filesystem::path() : folder;
}

bool SameFolder(const std::filesystem::path& a, const std::filesystem::path& b)
{
    std::error_code ec;
    return std::filesystem::weakly_canonical(a, ec) == std::filesystem::weakly_canonical(b, ec);
}

// The folder the level's own relative texture names are relative to: its world file's.
std::filesystem::path LevelFolder()
{
    if (!TextureNamesFolder.empty())
        return TextureNamesFolder;
    std::error_code ec;
    return CurrentWorldPath.empty() ? std::filesystem::current_path(ec)
                                    : std::filesystem::path(CurrentWorldPath).parent_path();
}

// `file` below `folder` in the form the world's other paths have ("textures\\brick.bmp"); empty
// when it does not lie below it.
std::string StoredBelow(const std::filesystem::path& file, const std::filesystem::path& folder)
{
    const std::filesystem::path relative = file.lexically_relative(folder.lexically_normal());
    if (relative.empty() || *relative.begin() == ".." || relative.is_absolute())
        return std::string();
    std::string stored = relative.string();
    std::replace(stored.begin(), stored.end(), '/', '\\');
    return stored;
}

} // namespace

void KeepTextureNamesFolder()
{
    TextureNamesFolder = LevelFolder();
}

void ForgetTextureNamesFolder()
{
    TextureNamesFolder.clear();
}

CTexturePathsSavedFor::CTexturePathsSavedFor(const std::filesystem::path& file) : kept(SavingWorldFolder)
{
    SavingWorldFolder = FolderOf(file);
}

CTexturePathsSavedFor::~CTexturePathsSavedFor()
{
    SavingWorldFolder = kept;
}

CTexturePathsReadFrom::CTexturePathsReadFrom(const std::filesystem::path& file) : kept(ReadingTexturesFolder)
{
    const std::filesystem::path folder = FolderOf(file);
    ReadingTexturesFolder =
        folder.empty() || SameFolder(folder, LevelFolder()) ? std::filesystem::path() : folder;
}

CTexturePathsReadFrom::~CTexturePathsReadFrom()
{
    ReadingTexturesFolder = kept;
}

std::string TexturePathForSaving(const std::string& path)
{
    if (SavingWorldFolder.empty() || path.empty())
        return path;
    const bool whole = IsWholeTexturePath(path);
    const std::filesystem::path level = LevelFolder();
    // Without textures (the tools) there is no level whose files the names lead to.
    const bool editing = TextureDeviceInfo() != nullptr;
    if (!whole && (!editing || SameFolder(SavingWorldFolder, level)))
        return path;
    std::error_code ec;
    const std::filesystem::path file =
        std::filesystem::absolute(platform::ResolvePath(whole ? path : (level / "").string() + path), ec)
            .lexically_normal();
    if (ec)
        return path;
    if (std::string below = StoredBelow(file, SavingWorldFolder); !below.empty())
        return below;
    if (!editing)
        return path;
    // Both in the level's folder: they move together.
    if (!StoredBelow(file, level).empty() && !StoredBelow(SavingWorldFolder / "x", level).empty()) {
        std::string stored = file.lexically_relative(SavingWorldFolder).string();
        std::replace(stored.begin(), stored.end(), '/', '\\');
        return stored;
    }
    if (std::string below = StoredBelow(file, platform::ProgramFolder()); !below.empty())
        return "\\" + below;
    return whole ? path : file.string();
}

std::string TexturePathAsRead(const std::string& path)
{
    if (ReadingTexturesFolder.empty() || path.empty() || IsWholeTexturePath(path) || !TextureDeviceInfo())
        return path;
    // Searched from the file's folder, the current one while it is read.
    const std::string file = CTexture::FileOf(path);
    return file.empty() ? path : file;
}

std::string PlaceBeyondSavedGames()
{
    const CWorldObject* beyond = nullptr;
    if (WorldRoot)
        WalkWorldTree(WorldRoot->FirstObject(), [&beyond](CWorldObject* n) {
            // A group's place is the middle of what it holds, worked out again on every load.
            // A place that is no number is damage, which the writer names as such.
            if (n->objectKind == CWorldObject::KIND_GROUP ||
                IsObjectPlaceSound(n->position.x, n->position.y, n->position.z, n->angle) ||
                !std::isfinite(n->position.x) || !std::isfinite(n->position.y) ||
                !std::isfinite(n->position.z) || !std::isfinite(n->angle))
                return true;
            beyond = n;
            return false;
        });
    if (!beyond)
        return std::string();
    char place[256];
    std::snprintf(place, sizeof place,
                  "\"%s\" stands at (%g, %g, %g), farther than %.0f units from the origin",
                  WorldWalk::TreeText(beyond), double(beyond->position.x), double(beyond->position.y),
                  double(beyond->position.z), double(kFarthestPlace));
    return place;
}

bool SaveWorld(const char* path, std::string* error, bool makeObjectLogic)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        LogPrintf("%s", why.c_str());
        return false;
    };
    if (!path || !*path)
        return fail("Save world: no file name");
    LogPrintf("Saving '%s'", path);

    // A place a saved game cannot keep: the game would play the world but refuse its own saves.
    const std::string beyond = PlaceBeyondSavedGames();
    if (!beyond.empty())
        return fail(std::string(path) + ": not saved, the file stays as it was: " + beyond +
                    ", where a saved game keeps no place");

    namespace fs = std::filesystem;
    const fs::path target = platform::ResolvePath(path);
    const CTexturePathsSavedFor texturePaths(target);
    // The previous file becomes the backup only once the new one is complete.
    fs::path backup = target;
    backup.replace_extension(".bak");
    // Written out block by block as it is made: a large world never sits in
    // memory twice, and its pages are never all fresh.
    bool built = true;
    std::string tooLong;
    const auto r = platform::WriteFileAtomically(
        target,
        [&](int fd) {
            CChunkWriter w(fd);
            built = WriteWorld(w, makeObjectLogic) || !w.Ok();
            tooLong = w.TooLongText();
            return w.Flush() && built;
        },
        // Another program saving the same world writes through a name of its own.
        &backup, platform::TempName::Unique);
    switch (r.step) {
    case platform::AtomicWriteResult::Done:
        break;
    case platform::AtomicWriteResult::Write:
        if (!built && !tooLong.empty())
            return fail(std::string(path) + ": not saved, the file stays as it was: " + tooLong);
        if (!built)
            return fail(std::string(path) + ": cannot build the world file");
        // A full disk shows here: the system's reason says so.
        return fail(std::string(path) + ": writing the new file beside it failed" +
                    (r.error ? ": " + r.error.message() : std::string()));
    case platform::AtomicWriteResult::Create:
        return fail(std::string(path) + ": cannot create the new file beside it: " + r.error.message());
    case platform::AtomicWriteResult::Backup:
        return fail(std::string(path) + ": cannot keep the previous file as " + backup.string() +
                    (r.error ? ": " + r.error.message() : std::string()));
    case platform::AtomicWriteResult::Replace:
        return fail(std::string(path) + ": cannot move the new file into place: " + r.error.message());
    }
    return true;
}

// ---------------------------------------------------------------- loading

// Sections that a file holds once and whose records no other section refuses: the two folder
// trees hold the same records, and the texture pages are kept whole.
static const std::set<uint32_t> kOnceOnlySections = {ChunkId("TEXP"), ChunkId("GROU"), ChunkId("OBGR")};

namespace {
struct SLoad
{
    const char* name;
    std::string* error;
    bool Fail(const char* section, const std::string& why)
    {
        std::string text = std::string(name) + ": ";
        if (section)
            text += std::string("section \"") + section + "\": ";
        text += why;
        LogPrintf("%s", text.c_str());
        if (error)
            *error = text;
        return false;
    }
};

// Update mode: the current roots are kept aside while the file is read into
// fresh ones; whatever happens, the current world comes back.
struct SUpdateScope
{
    SWorldRoots kept;
    SWorldRoots fresh;
    bool active = false;

    void Begin()
    {
        kept = SWorldRoots::Current();
        // The macros stay the current world's.
        SWorldRoots read = kept;
        read.world = new CWorldObject;
        read.models = new CModelEntry;
        read.objects = nullptr;
        read.modelsTree = new CNode("Models");
        read.objectsTree = new CNode("Objects");
        for (CNode* root : {static_cast<CNode*>(read.world), static_cast<CNode*>(read.models),
                            read.modelsTree, read.objectsTree})
            root->index = 1;
        read.Install();
        active = true;
    }
    // Puts the current roots back; the read ones stay in `fresh`.
    void Restore()
    {
        if (!active)
            return;
        fresh = SWorldRoots::Current();
        fresh.macros = nullptr;
        kept.Install();
        active = false;
    }
    void DestroyFresh()
    {
        // Before the nodes go: each looks itself up in the table as it goes.
        NodeTable.clear();
        fresh.Release();
    }
    ~SUpdateScope()
    {
        if (active) {
            Restore();
            DestroyFresh();
        }
    }
};

// Restores the chunk-progress hook and closes the loading screen on every way out.
struct SProgressScope
{
    ChunkProgressFn saved;
    SProgressScope(const CChunkReader* file, size_t total) : saved(ChunkProgress)
    {
        BeginLoadingScreen(file, total);
        ChunkProgress = UpdateLoadingScreen;
    }
    ~SProgressScope()
    {
        ChunkProgress = saved;
        EndLoadingScreen();
    }
};

// A section read before a section whose numbers it names would find nothing under them: a
// model list before the folders, the object definitions before those or the model list, the
// macros before the models or the objects. Such a section is kept as it lies in the file and
// read as soon as those it names have been read. The world tree comes after every section that
// others name: once it (or the file's end) has come, a section not read yet never comes, and
// the sections kept are read before the tree.
class CWaitingSections
{
public:
    bool MustWait(uint32_t id) const
    {
        for (const uint32_t needed : Needs(id)) {
            if (!needed || Has(read, needed))
                continue;
            if (!closed)
                return true;
            for (const SKept& k : kept)
                if (k.id == needed)
                    return true;
        }
        return false;
    }

    // Takes the section out of `file` up to its "END ": `tag` and `tagBody` are its tag chunk.
    bool Keep(const SChunkHeader& tag, const CChunkReader& tagBody, CChunkReader& file, std::string& why)
    {
        SKept& k = kept.emplace_back();
        k.id = tag.id;
        k.offset = tag.offset;
        k.bytes.assign(tagBody.Data() - 8, tagBody.Data() + tag.length);
        // The section ends where every section reader ends it: an "END " with a body is a
        // damaged record and is kept with the rest.
        const bool whole = ReadSection(
            file,
            [&k](const SChunkHeader& header, const CChunkReader& body) {
                k.bytes.insert(k.bytes.end(), body.Data() - 8, body.Data() + header.length);
                return SECTION_CONTINUE;
            },
            &why);
        if (whole) {
            static constexpr uint8_t kEnd[8] = {'E', 'N', 'D', ' ', 0, 0, 0, 0};
            k.bytes.insert(k.bytes.end(), kEnd, kEnd + 8);
        }
        return whole;
    }

    // The next chunk: of a kept section that may be read now, else of the file (or the tag it
    // holds). `in` is the reader that the section's own chunks come from.
    EChunkResult NextChunk(CChunkReader& file, SChunkHeader& header, CChunkReader& body, CChunkReader*& in)
    {
        if (current && current->AtEnd())
            current.reset();
        for (size_t k = 0; !current && k < kept.size(); ++k)
            if (!MustWait(kept[k].id)) {
                currentBytes = std::move(kept[k].bytes);
                current.emplace(currentBytes.data(), currentBytes.size(), kept[k].offset);
                kept.erase(kept.begin() + ptrdiff_t(k));
            }
        if (current) {
            in = &*current;
            return current->NextChunk(header, body);
        }
        in = &file;
        if (holding) {
            holding = false;
            header = held;
            body = heldBody;
            return CHUNK_OK;
        }
        return file.NextChunk(header, body);
    }

    void Read(uint32_t id)
    {
        if (!Has(read, id))
            read.push_back(id);
    }

    // At the world tree's tag or the file's end: true while sections are kept; they are read
    // first, then the tag comes again.
    bool Hold(const SChunkHeader& header, const CChunkReader& body)
    {
        if (header.id != ChunkId("TREE") && header.id != ChunkId("EOF "))
            return false;
        closed = true;
        if (kept.empty())
            return false;
        holding = true;
        held = header;
        heldBody = body;
        return true;
    }

private:
    // The sections whose numbers a section's reader looks up as it reads.
    static std::array<uint32_t, 2> Needs(uint32_t id)
    {
        switch (id) {
        case ChunkId("LIST"):
            return {ChunkId("GROU"), 0};
        case ChunkId("OBJS"):
            return {ChunkId("OBGR"), ChunkId("LIST")};
        case ChunkId("MAKL"):
            return {ChunkId("LIST"), ChunkId("OBJS")};
        default:
            return {0, 0};
        }
    }
    static bool Has(const std::vector<uint32_t>& ids, uint32_t id)
    {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }

    struct SKept
    {
        uint32_t id = 0;
        size_t offset = 0;
        std::vector<uint8_t> bytes;
    };
    std::vector<SKept> kept;
    std::vector<uint8_t> currentBytes;
    std::optional<CChunkReader> current;
    std::vector<uint32_t> read;
    bool closed = false;
    bool holding = false;
    SChunkHeader held;
    CChunkReader heldBody;
};
} // namespace

// The one walk over the world at the end of a load: it numbers every node as NumberNodes does,
// sets the next recorder id from the highest stored one and gathers the nodes with object
// logic and the object nodes, the few that the later steps look at. A large world's nodes do
// not fit in the cache: each walk over all of them cost as much as reading their file.
static std::vector<CWorldObject*> NumberWorldAndGatherLogic()
{
    std::vector<CWorldObject*> logicNodes;
    int32_t highest = 0;
    uint32_t counter = 1;
    WalkWorldTree(WorldRoot, [&](CWorldObject* n) {
        n->index = counter++;
        if (n->objectLogic) {
            highest = std::max(highest, n->objectLogic->recorderId);
            logicNodes.push_back(n);
        } else if (n->objectKind == CWorldObject::KIND_OBJECT) {
            logicNodes.push_back(n);
        }
    });
    NextRecorderId = highest + 1;
    return logicNodes;
}

// The world's nodes before an Import World: the others came from the imported file.
static std::set<const CWorldObject*> NodesBeforeImport;

static void Finish(bool imported)
{
    LogPrintf("Resetting ids...");
    // Numbered and gathered as the nodes were read, when they came in the walk's order.
    SWorldReadOrder read;
    std::vector<CWorldObject*> logicNodes;
    if (TakeWorldReadOrder(read)) {
        NextRecorderId = read.highestRecorderId + 1;
        logicNodes = std::move(read.logicNodes);
    } else {
        logicNodes = NumberWorldAndGatherLogic();
    }
    if (imported && ObjectList) {
        std::vector<CWorldObject*> fromFile;
        for (CWorldObject* n : logicNodes)
            if (!NodesBeforeImport.count(n))
                fromFile.push_back(n);
        CObjectNode::ResolveImportedReferences(fromFile);
    }
    NodesBeforeImport.clear();
    NumberAll(false);
    if (GameModeFlag) {
        BuildModelTable();
        CObjectNode::BuildIndexTable();
    }
    LogPrintf("Recreate anim-infos...");
    // Five empty slots lead the table; entries register at their own slot.
    AnimInfoTable.assign(5, nullptr);
    CModelEntry* models = ModelListRoot ? ModelListRoot->FirstEntry() : nullptr;
    RegisterInTable(models);
    ResolveLinkedModels(models);
    LogPrintf("Recreate task-lists...");
    if (ObjectList && !CObjectNode::RebuildTaskLists(logicNodes))
        LogPrintf("Some task-lists name objects the world lacks");
    if (!AllObjectLogicValid(logicNodes))
        LogPrintf("WARNING: task-list with an unknown task type");
    std::string missingTextures = "Some textures could not be loaded!";
    if (!GameModeFlag) {
        LogPrintf("Updating Model-UVs...");
        const std::vector<std::string> missing = TexturePageHooks.texturesMissing
                                                     ? TexturePageHooks.texturesMissing()
                                                     : std::vector<std::string>();
        if (!missing.empty()) {
            // The fitting and the page checks would strip every entry whose
            // file is missing from the pages and the models; a save would then
            // lose them. The pages stay as stored and the warning says why.
            WorldTextureLoadFailed = true;
            // The box names the first few; the log names them all.
            missingTextures = "Some textures could not be loaded:\n";
            for (size_t i = 0; i < missing.size(); ++i) {
                LogPrintf("Texture not loaded: %s", missing[i].c_str());
                if (i < 5)
                    missingTextures += "\n" + missing[i];
            }
            if (missing.size() > 5)
                missingTextures += "\nand " + std::to_string(missing.size() - 5) + " more";
            LogPrintf("Texture-Pages kept as stored: some of their textures could not be loaded");
        } else if (TexturePageHooks.afterLoad) {
            // Its own log lines say what it checks; without the pages nothing is checked or said.
            RefitAllTexturesInModels(models);
            TexturePageHooks.afterLoad();
        }
        LogPrintf("Updating world locators...");
        UpdateSnapPointsTree(WorldRoot, false);
        LogPrintf("Checking for invalid connections...");
        CWorldObject::RepairConnections(WorldRoot);
    }
    if (WorldLoadHooks.buildStreets)
        WorldLoadHooks.buildStreets(WorldRoot);
    if (LoadLosses().empty())
        LogPrintf("World loaded successfuly");
    else
        LogPrintf("World loaded with losses: %zu damaged part(s) skipped", LoadLosses().size());
    // A model's own texture whose file is not where its name leads: the model comes grey, and only
    // the log said why.
    if (!GameModeFlag && !ModelTexturesNotLoaded.empty()) {
        std::string said = std::string(WorldTextureLoadFailed ? missingTextures + "\n\n" : "") +
                           "Some textures of the models could not be read; the models show without them:\n";
        for (size_t i = 0; i < ModelTexturesNotLoaded.size() && i < 5; ++i)
            said += "\n" + ModelTexturesNotLoaded[i];
        if (ModelTexturesNotLoaded.size() > 5)
            said += "\nand " + std::to_string(ModelTexturesNotLoaded.size() - 5) + " more";
        said += "\n\nA name is looked for from the world's folder, then by its file name in the \"textures\" "
                "folder beside the world and in the installation's; the log says why each was not read.";
        ModelTexturesNotLoaded.clear();
        LogPrintf("%s", said.c_str());
        MessageBoxWarning(said.c_str());
        return;
    }
    if (!GameModeFlag && WorldTextureLoadFailed)
        MessageBoxWarning(missingTextures.c_str());
}

// `whole` is a reader over the whole file in memory or a stream's reader;
// `size` is the file's length, for the loading screen. `native` is the file's own path
// as the system names it when it was opened from a file (the load works in its folder).
static bool LoadWorldData(CChunkReader& whole, size_t size, int mode, const char* name,
                          const std::filesystem::path* native, std::string* error)
{
    SLoad load{name ? name : "world", error};
    LastLoadChangedWorld = false;
    LastLoadWasWorldFile = false;
    LastLoadKeptWorld = false;
    LastLoadHadLosses = false;
    if (whole.Remaining() < 8 || whole.PeekId() != ChunkId("WRLD"))
        return load.Fail(nullptr, "not a world file (it does not begin with \"WRLD\")");
    LastLoadWasWorldFile = true;
    if (mode < LOADWORLD_OPEN || mode > LOADWORLD_ADD)
        return load.Fail(nullptr, "unknown load mode " + std::to_string(mode));
    CreateWorldRoots();
    ForgetWorldReadOrder();

    NodesBeforeImport.clear();
    if (mode == LOADWORLD_MERGE) {
        WalkWorldTree(WorldRoot, [](CWorldObject* n) { NodesBeforeImport.insert(n); });
        ModelsTree->ResetIndexes();
        ObjectsTree->ResetIndexes();
        ModelListRoot->ResetIndexes();
        // Copy numbers name the copies an old file's read makes: the entries held already are none.
        ResetCopyNumbers(ModelListRoot->FirstEntry());
        MacroListRoot->ResetIndexes();
        WorldRoot->ResetIndexes();
        if (ObjectList)
            ObjectList->ResetIndexes();
        if (TexturePageHooks.excludeAll)
            TexturePageHooks.excludeAll();
    }
    if (mode == LOADWORLD_OPEN) {
        if (DiscardWorldHook && !DiscardWorldHook())
            return load.Fail(nullptr, "the current world was kept");
        if (WorldLoadHooks.clearLights)
            WorldLoadHooks.clearLights();
        CurrentWorldFile = name ? name : "";
        std::error_code ec;
        CurrentWorldPath = native && name ? std::filesystem::absolute(*native, ec).string() : "";
        ForgetTextureNamesFolder();
    }
    // A world imported into the level names its textures from its own folder.
    std::optional<CTexturePathsReadFrom> texturePaths;
    if (native && mode != LOADWORLD_OPEN)
        texturePaths.emplace(*native);
    // From here on a failure leaves the world holding part of the file.
    LastLoadChangedWorld = true;
    SUpdateScope update;
    if (mode == LOADWORLD_UPDATE)
        update.Begin();
    // A world read into the open one (Import World, Import Updated World, Update Modellist) is read
    // in its own folder; the open world's folders are current again afterwards, so that a file
    // named later (a world saved under a bare name, the level's own textures) is where it was.
    struct SOpenWorldFolders
    {
        platform::CurrentDirectoryScope current;
        const std::filesystem::path level = platform::LevelFolder();
        ~SOpenWorldFolders() { platform::SetLevelFolder(level); }
    };
    std::optional<SOpenWorldFolders> openWorldFolders;
    if (mode != LOADWORLD_OPEN)
        openWorldFolders.emplace();
    // The path was resolved when the file was opened: each resolution looks at the disk.
    if (native && !native->parent_path().empty()) {
        std::error_code ec;
        std::filesystem::current_path(native->parent_path(), ec);
    }
    // The files the world names beside itself (textures, rule files) are read from there, also
    // when its folder lies outside the installation.
    if (native) {
        std::error_code ec;
        platform::SetLevelFolder(std::filesystem::absolute(*native, ec).parent_path());
    }

    SProgressScope progress(&whole, size);
    SWaitCursor waitCursor;
    WorldTextureLoadFailed = false;
    ModelTexturesNotLoaded.clear();
    LoadLosses().clear();
    SChunkHeader header;
    CChunkReader body;
    whole.NextChunk(header, body); // the "WRLD" tag
    std::set<uint32_t> sectionsRead;

    CWaitingSections waiting;
    for (;;) {
        UpdateLoadingScreen();
        CChunkReader* in = &whole;
        const EChunkResult r = waiting.NextChunk(whole, header, body, in);
        // The section's own chunks: from the file, or from where a section that waited was kept.
        CChunkReader& file = *in;
        if (r == CHUNK_NO_MORE)
            return load.Fail(nullptr, "the file ends before \"EOF \"");
        if (r != CHUNK_OK)
            return load.Fail(nullptr, std::string(ChunkResultText(r)) + " at offset " +
                                          std::to_string(file.FileOffset()));
        const std::string id = ChunkIdText(header.id);
        CLoadLossSection lossSection(header.id);
        // A second one is another's tag damaged into its own: read again, it would put its records
        // where the first one's are.
        if (header.length == 0 && kOnceOnlySections.count(header.id) &&
            !sectionsRead.insert(header.id).second)
            return load.Fail(id.c_str(), "the section comes a second time at offset " +
                                             std::to_string(header.offset) + " (a damaged id)");
        std::string why;
        bool ok = true;
        if (waiting.MustWait(header.id)) {
            if (!waiting.Keep(header, body, file, why))
                return load.Fail(id.c_str(), why);
            continue;
        }
        if (waiting.Hold(header, body))
            continue;
        switch (header.id) {
        case ChunkId("OBGR"):
        case ChunkId("GROU"): {
            const bool models = header.id == ChunkId("GROU");
            if (GameModeFlag) {
                ok = SkipSection(file);
                why = "the section has no END";
                break;
            }
            LogPrintf(models ? "Reading Model-List-Tree..." : "Reading Object-List-Tree...");
            CNode* root = models ? ModelsTree : ObjectsTree;
            ok = ReadFolderSection(file, root, &why);
            root->index = 1;
            root->NumberIncludedNodes();
            break;
        }
        case ChunkId("LIST"):
            LogPrintf("Reading Model-List...");
            if (mode == LOADWORLD_UPDATE)
                ok = ReadModelListSectionForUpdate(file, ModelListRoot, &why);
            else
                ok = ReadModelListSection(file, ModelListRoot, &why);
            if (GameModeFlag)
                BuildModelTable();
            break;
        case ChunkId("MAKL"):
            if (GameModeFlag || mode == LOADWORLD_UPDATE) {
                ok = SkipSection(file);
                why = "the section has no END";
                break;
            }
            LogPrintf("Reading Makro-List...");
            ok = ReadMacroSection(file, MacroListRoot, &why);
            break;
        case ChunkId("OBJS"):
            LogPrintf("Reading Object-List...");
            ok = mode == LOADWORLD_UPDATE ? ReadObjectSectionForUpdate(file, &why)
                                          : ReadObjectSection(file, &why);
            if (ObjectList)
                ObjectList->NumberIncludedNodes();
            if (GameModeFlag)
                CObjectNode::BuildIndexTable();
            break;
        case ChunkId("TEXP"):
            if (mode == LOADWORLD_UPDATE ||
                (TexturePageHooks.deviceCanHoldPages && !TexturePageHooks.deviceCanHoldPages())) {
                ok = SkipSection(file);
                why = "the section has no END";
                break;
            }
            LogPrintf("Reading Texture-Pages...");
            ok = TexturePageHooks.read ? TexturePageHooks.read(file, &why) : SkipSection(file);
            // The editor goes on past a damaged page, so that the designer sees the rest of the
            // world rather than an empty one; the game, which has no other picture of the
            // textures, refuses the world.
            if (!ok && !GameModeFlag && SkipSection(file)) {
                NoteLoadLoss("%s; the textures on it and on the pages after it are lost", why.c_str());
                ok = true;
            }
            break;
        case ChunkId("TREE"):
            LogPrintf("Reading World-Tree...");
            ok = ReadWorldNodes(file, WorldRoot, &why);
            break;
        case ChunkId("EOF "):
            // A damaged id can make "EOF " of any section's tag: what follows it is lost.
            if (file.FileOffset() < size)
                NoteLoadLoss("%zu byte(s) after \"EOF \" at offset %zu lost", size - file.FileOffset(),
                             header.offset);
            if (mode == LOADWORLD_UPDATE) {
                update.Restore();
                if (ImportUpdatedWorldHook)
                    ImportUpdatedWorldHook(update.fresh);
                update.DestroyFresh();
            }
            Finish(mode == LOADWORLD_MERGE);
            LastLoadHadLosses = !LoadLosses().empty();
            return true;
        case ChunkId("END "):
            // A section's end where none began: nothing is lost. One with a body is a record
            // whose id was damaged.
            if (header.length == 0)
                break;
            [[fallthrough]];
        default:
            // A section the reader cannot name (a damaged id) is lost with all it holds: its
            // chunks are passed over up to its "END ", and the loss is told.
            if (header.length == 0) {
                ok = SkipSection(file);
                why = "the section has no END";
            }
            if (ok)
                NoteLoadLoss("unknown %s at offset %zu skipped", header.length ? "chunk" : "section",
                             header.offset);
            break;
        }
        if (!ok)
            return load.Fail(id.c_str(), why.empty() ? "damaged section" : why);
        waiting.Read(header.id);
    }
}

bool LoadWorldFromMemory(const uint8_t* data, size_t size, int mode, const char* name, std::string* error)
{
    CChunkReader file(data, size);
    return LoadWorldData(file, size, mode, name, nullptr, error);
}

// ---------------------------------------------------------------- memory for a load

namespace {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VAREK_HEAP_ADVICE 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VAREK_HEAP_ADVICE 0
#endif
#endif
#ifndef VAREK_HEAP_ADVICE
#define VAREK_HEAP_ADVICE 1
#endif

constexpr size_t kHugePage = size_t(2) << 20;
// Below this a world's memory is a few hundred pages: not worth the advice.
constexpr size_t kAdviseFrom = size_t(1) << 20;
// The least room made: a few large pages.
constexpr size_t kLeastRoom = size_t(8) << 20;

// A loaded world is about twice its file in small blocks of the heap (nodes, connections,
// vertices), nearly all of them fresh pages. On a virtual machine every first touch of a
// 4 KB page is a fault costing tens of microseconds, which made a load of a large world
// spend more time in faults than in reading: a large world's load therefore makes room
// for it at the top of the heap beforehand and asks for that room in 2 MB pages, one
// fault each. The heap keeps what a cleared world gave back for the next one, as the
// node slabs do, instead of handing it out again page by page.
class CLoadHeap
{
public:
    explicit CLoadHeap(size_t fileBytes)
    {
        if (!VAREK_HEAP_ADVICE || fileBytes < kAdviseFrom)
            return;
        const size_t room = std::max(kLeastRoom, fileBytes * 5 / 2);
        static bool tuned = false;
        if (!tuned) {
            // Blocks up to 32 MB from the heap and a heap that is not cut back at every
            // free: the room made here stays where the next large block looks for it.
            mallopt(M_MMAP_THRESHOLD, 32 << 20);
            mallopt(M_TRIM_THRESHOLD, 256 << 20);
            tuned = true;
        }
        // The heap grows by `room` at its next growth, which the block below forces.
        mallopt(M_TOP_PAD, int(std::min<size_t>(room, 1u << 30)));
        padded = true;
        const size_t top = mallinfo2().keepcost;
        if (top < room && top + 65536 < (size_t(32) << 20)) {
            // Volatile: the compiler would drop a block that is freed unused.
            void* volatile block = std::malloc(top + 65536);
            std::free(block);
        }
        const auto end = reinterpret_cast<uintptr_t>(sbrk(0));
        const size_t topFree = mallinfo2().keepcost;
        if (end == uintptr_t(-1) || topFree < kHugePage)
            return;
        const uintptr_t from = (end - topFree + kHugePage - 1) & ~(kHugePage - 1);
        if (from < end)
            madvise(reinterpret_cast<void*>(from), end - from, MADV_HUGEPAGE);
    }
    ~CLoadHeap()
    {
        if (padded)
            mallopt(M_TOP_PAD, 128 * 1024);
    }
    CLoadHeap(const CLoadHeap&) = delete;
    CLoadHeap& operator=(const CLoadHeap&) = delete;

private:
    bool padded = false;
};
} // namespace

// Whether the world open now holds anything a replacing load would lose.
static bool WorldHasContent()
{
    return (WorldRoot && WorldRoot->firstChild) || (ModelListRoot && ModelListRoot->firstChild) ||
           (MacroListRoot && MacroListRoot->firstChild);
}

// Whether the world file at `fd` runs whole, chunk after chunk, up to its "EOF " (the
// descriptor is left at the start). A file that is no world file counts as whole: the
// load tells it apart.
static bool WorldFileIsWhole(int fd)
{
    bool whole = false;
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return true;
    {
        CChunkStream stream(fd);
        CChunkReader& r = stream.Reader();
        if (r.Remaining() < 8 || r.PeekId() != ChunkId("WRLD"))
            whole = true;
        SChunkHeader header;
        CChunkReader body;
        bool end = false;
        while (!end && r.NextChunk(header, body) == CHUNK_OK)
            end = header.id == ChunkId("EOF ");
        // An "EOF " that a damaged id made ends the chunks before the file does.
        whole = whole || (end && r.NextChunk(header, body) == CHUNK_NO_MORE);
    }
    ::lseek(fd, 0, SEEK_SET);
    return whole;
}

// The file is read a block at a time as the load goes (see CChunkStream).
bool LoadWorld(const char* path, int mode, std::string* error)
{
    LastLoadChangedWorld = false;
    LastLoadWasWorldFile = false;
    LastLoadKeptWorld = false;
    LastLoadCannotOpen = false;
    LastLoadHadLosses = false;
    if (!path || !*path) {
        if (error)
            *error = "Load world: no file name";
        return false;
    }
    const std::filesystem::path native = platform::ResolvePath(path);
    std::error_code why;
    const int fd = platform::OpenRegularFile(native.string(), &why);
    struct stat st
    {
    };
    if (fd >= 0 && ::fstat(fd, &st) != 0)
        why.assign(errno, std::generic_category());
    if (fd < 0 || why) {
        if (fd >= 0)
            ::close(fd);
        const std::string text = std::string(path) + ": cannot open the file: " + why.message();
        LogPrintf("%s", text.c_str());
        LastLoadCannotOpen = true;
        if (error)
            *error = text;
        return false;
    }
    // A world that would replace the open one is read only when it can be read whole: a
    // damaged file would leave part of itself in place of the designer's world, or end the
    // player's game for nothing.
    if (mode == LOADWORLD_OPEN && WorldHasContent() && !WorldFileIsWhole(fd)) {
        ::close(fd);
        LastLoadWasWorldFile = true;
        LastLoadKeptWorld = true;
        const std::string text = std::string(path) +
                                 ": the world file is damaged or cut short (its chunks do not run up to "
                                 "\"EOF \")";
        LogPrintf("%s; the open world was kept", text.c_str());
        if (error)
            *error = text;
        return false;
    }
    bool loaded;
    int readError;
    {
        const CLoadHeap heap(size_t(st.st_size));
        CChunkStream stream(fd);
        loaded = LoadWorldData(stream.Reader(), size_t(st.st_size), mode, path, &native, error);
        readError = stream.Error();
    }
    ::close(fd);
    // A read that failed midway shows as a file cut short; the cause is worth more.
    if (!loaded && readError && error)
        *error += std::string(" (") + std::strerror(readError) + ")";
    return loaded;
}

bool LoadWorldWhole(const char* path, int mode, std::string* error)
{
    if (!LoadWorld(path, mode, error))
        return false;
    if (!LastLoadHadLosses)
        return true;
    const std::vector<std::string>& losses = LoadLosses();
    std::string text = std::string(path) + ": the world file is damaged: " + losses.front();
    if (losses.size() > 1)
        text += " (" + std::to_string(losses.size()) + " damaged parts skipped in all, named in the log)";
    if (error)
        *error = text;
    return false;
}
