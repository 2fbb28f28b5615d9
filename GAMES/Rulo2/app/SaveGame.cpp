#include "GAMES/Rulo2/app/SaveGame.h"

#include "GAMES/Rulo2/Texture.h"
#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/CCdAudio.h"
#include "GAMES/Rulo2/app/GameClock.h"
#include "GAMES/Rulo2/app/GameFlow.h"
#include "GAMES/Rulo2/behaviour/ActionCode.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CKindData.h"
#include "GAMES/Rulo2/behaviour/CKindState.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/Feedback.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/behaviour/ObjectIds.h"
#include "GAMES/Rulo2/interface/CTextTree.h"
#include "GAMES/Rulo2/render/CGameCamera.h"
#include "GAMES/Rulo2/render/GameResources.h"
#include "GAMES/Rulo2/render/UiSurfaces.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/ChunkFile.h"
#include "GAMES/Rulo2/world/GamePasses.h"
#include "GAMES/Rulo2/world/ObjectInstances.h"
#include "GAMES/Rulo2/world/ObjectStates.h"
#include "GAMES/Rulo2/world/SaveChunks.h"
#include "GAMES/Rulo2/world/WaitCursor.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "LIBS/Image/imgFormats.h"
#include "LIBS/Image/imgImage.h"
#include "LIBS/System/ConstInit.h"
#include "LIBS/System/LogPrintf.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/Files.h"
#include "platform/files/WinPath.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <ctime>
#include <memory>

VAREK_CONSTINIT CSaveManager SaveManager;
std::vector<CWorldObject*> KnownPeople;
std::vector<CObjectNode*>& Possessions = GangCars;
uint8_t OptionsFirstStart = 1;

namespace {

constexpr uint32_t kHeadVersion = kHeadWithWholeInstances;

// What the last save that failed said: the file and the system's reason, for the player.
VAREK_CONSTINIT std::string SaveFailureText;
// What the last load found changed in the world since the game was saved.
VAREK_CONSTINIT std::string GameWorldChangeText;

} // namespace

bool SaveFailed(const std::string& text)
{
    LogPrintf("%s", text.c_str());
    SaveFailureText = text;
    return false;
}

namespace {

bool EndsFile(CChunkWriter& w)
{
    return w.WriteId(savefile::kEof) && w.WriteU32(0);
}

bool WriteAtomically(const std::string& path, const std::vector<uint8_t>& bytes)
{
    const platform::AtomicWriteResult r =
        platform::WriteFileAtomically(platform::ResolvePath(path), bytes.data(), bytes.size());
    if (!r)
        return SaveFailed("Writing '" + path + "' failed: " + r.error.message());
    return true;
}

// The preview picture from the chosen surface: 256 x 256 intensity bytes with the
// save-preview frame (image 569, intensity and alpha) blended over it.
bool TakePreview(std::vector<uint8_t>& out)
{
    IDirectDrawSurface7* surface =
        SaveManager.usePreviewSurface ? SaveManager.previewSurface : UiSlots[CurrentUiSlot & 1];
    if (!surface)
        return false;
    DDSURFACEDESC2 desc;
    if (surface->GetSurfaceDesc(&desc) != DD_OK)
        return false;
    const DDPIXELFORMAT& pf = desc.ddpfPixelFormat;
    const int32_t format = SurfaceFormatToImageFormat(int32_t(pf.dwRGBBitCount), pf.dwRBitMask, pf.dwGBitMask,
                                                      pf.dwBBitMask, pf.dwRGBAlphaBitMask);
    if (!format || desc.dwWidth == 0 || desc.dwHeight == 0)
        return false;
    imgImage image(int(desc.dwWidth), int(desc.dwHeight), format);
    if (image.empty())
        return false;
    DDSURFACEDESC2 locked;
    if (surface->Lock(nullptr, &locked, DDLOCK_WAIT | DDLOCK_READONLY, nullptr) != DD_OK)
        return false;
    const size_t rowBytes = size_t(desc.dwWidth) * (pf.dwRGBBitCount / 8);
    for (uint32_t y = 0; y < desc.dwHeight; ++y)
        std::memcpy(image.pixels + y * rowBytes,
                    static_cast<const uint8_t*>(locked.lpSurface) + ptrdiff_t(y) * locked.lPitch, rowBytes);
    surface->Unlock(nullptr);

    image.resize(kPreviewSize, kPreviewSize, 1);
    image.convertTo(FMT_I_8, 7);
    image.flipX();
    image.flipY();
    if (image.empty() || image.width != kPreviewSize || image.height != kPreviewSize)
        return false;
    out.assign(image.pixels, image.pixels + kPreviewSize * kPreviewSize);
    if (const imgImage* frame = GameResourceImage())
        if (frame->width == kPreviewSize && frame->height == kPreviewSize && frame->pixels)
            for (size_t i = 0; i < out.size(); ++i) {
                const float a = float(frame->pixels[2 * i + 1]) / 255.0f;
                out[i] = uint8_t((1.0f - a) * float(out[i]) + float(frame->pixels[2 * i]) * a);
            }
    return true;
}

// Before version 5 an instance's first word held its member factor where the record was simply
// taken (read as a float, 0 to 0xFFFF are no share a record can have: zero or denormals), and its
// taken and held bytes otherwise, so that a share was lost once the results had counted the loot.
// Version 5 keeps the flags there and the share in a word of its own. Every record read back is
// active: it weighs.
constexpr uint32_t kLastFlagsWord = kLastInstanceFlagsWord;

uint32_t InstanceFlags(const ObjectInstance& r)
{
    return uint32_t(r.taken) | uint32_t(r.held) << 8;
}

void ApplyInstanceWords(ObjectInstance& r, const SInstanceRecord& record, uint32_t version)
{
    r.active = 1;
    const uint32_t word = record.wordA;
    if (version >= kHeadWithWholeInstances || word <= kLastFlagsWord) {
        r.taken = uint8_t(word & 0xFF);
        r.held = uint8_t((word >> 8) & 0xFF);
        if (version >= kHeadWithWholeInstances)
            r.memberFactor = std::bit_cast<float>(record.share);
        return;
    }
    r.taken = 1;
    r.held = 0;
    r.memberFactor = std::bit_cast<float>(word);
}

// The record of an instance, its kind data and conditions written by their own writers.
bool MakeInstanceRecord(const ObjectInstance& r, SInstanceRecord& record)
{
    CObjectLogic* logic = r.object ? r.object->objectLogic : nullptr;
    const CKindData* data = logic ? logic->EffectiveKindData() : nullptr;
    if (!data)
        return false;
    std::unique_ptr<CKindState> fallback;
    const CKindState* conditions = logic->EffectiveConditions();
    if (!conditions) {
        fallback = CKindState::Create(data->kind);
        conditions = fallback.get();
    }
    if (!conditions)
        return false;
    record.owner = r.id;
    record.definition = InstanceObjectType(r.object);
    CChunkWriter opts, cond;
    if (!WriteOptsChunk(*data, opts) || !WriteCondChunk(*conditions, cond) || !opts.Ok() || !cond.Ok())
        return false;
    record.opts = RawChunkOf(opts);
    record.cond = RawChunkOf(cond);
    // The conditions the thing came with: a tool's uses when new, which its price is reckoned by.
    const CObjectLogic* from = logic->Template();
    const CKindState* first = logic->ownConditions          ? logic->ownConditions.get()
                              : from && from->ownConditions ? from->ownConditions.get()
                                                            : conditions;
    CChunkWriter firstCond;
    if (!WriteCondChunk(*first, firstCond) || !firstCond.Ok())
        return false;
    record.firstCond = RawChunkOf(firstCond);
    record.wordA = InstanceFlags(r);
    record.share = std::bit_cast<uint32_t>(r.memberFactor);
    for (int i = 0; i < 3; ++i) {
        record.slotWords[i] = std::bit_cast<uint32_t>(r.otherFactors[i]);
        record.linked[i] = r.otherMembers[i] ? RecorderIdOf(r.otherMembers[i]) : 0;
    }
    return true;
}

bool RestoreInstance(const SInstanceRecord& record, uint32_t version)
{
    CObjectNode* definition = ItemFromTableIndex(record.definition);
    if (!definition) {
        LogPrintf("Saved game: an instance names no object definition");
        return false;
    }
    CreateObjectInstance(definition, nullptr);
    ObjectInstance& r = ObjectInstances.back();
    CObjectLogic* logic = r.object ? r.object->objectLogic : nullptr;
    if (!logic)
        return false;
    if (!logic->ownKindData) {
        const CKindData* shared = logic->EffectiveKindData();
        if (!shared || !(logic->ownKindData = CKindData::Create(shared->kind)))
            return false;
    }
    CChunkReader opts = record.opts.Reader();
    if (!ReadOptsChunk(*logic->ownKindData, opts, logic))
        return false;
    if (!logic->ownConditions)
        logic->ownConditions = CKindState::Create(logic->ownKindData->kind);
    // Older files keep only the conditions as they were: they stand for the first ones too.
    const bool whole = version >= kHeadWithWholeInstances;
    CChunkReader first = (whole ? record.firstCond : record.cond).Reader();
    if (!logic->ownConditions || !ReadCondChunk(*logic->ownConditions, first))
        return false;
    logic->instance = 1;
    logic->Init(nullptr);
    CChunkReader cond = record.cond.Reader();
    if (whole && (!logic->conditions || !ReadCondChunk(*logic->conditions, cond)))
        return false;
    r.id = record.owner;
    // The file keeps no member per item: what the gang carries is its leader's, as when the hero
    // takes it in the street, so that his load and the planning inventory count it.
    r.owner = Hero;
    ApplyInstanceWords(r, record, version);
    for (int i = 0; i < 3; ++i) {
        r.otherFactors[i] = std::bit_cast<float>(record.slotWords[i]);
        r.otherMembers[i] = ObjectOfRecorderId(record.linked[i]);
    }
    return true;
}

// Loads a whole file into memory; false (and a log line, and the reason in `why`) when it cannot
// be read.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string* why = nullptr)
{
    std::error_code error;
    if (platform::ReadFile(path, bytes, &error))
        return true;
    LogPrintf("Reading '%s' failed: %s", path.c_str(), error.message().c_str());
    if (why)
        *why = error.message();
    return false;
}

std::string PlansFolderOf(const std::string& file)
{
    std::string name = file;
    const size_t slash = name.find_last_of('\\');
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    const size_t dot = name.find('.');
    if (dot != std::string::npos)
        name = name.substr(0, dot);
    return SaveManager.savegameFolder + "\\" + name + "_plans";
}

// A fresh folder beside `target` holding copies of the plans in `source` (none
// when source is empty or missing); empty on failure, nothing left behind.
std::filesystem::path CopyPlansBeside(const std::string& source, const std::string& target)
{
    namespace fs = std::filesystem;
    fs::path fresh = platform::ResolvePath(target);
    fresh += ".new";
    std::error_code ec;
    fs::remove_all(fresh, ec);
    // A folder left by an earlier save that stays (not this user's to remove) is named as such.
    if (std::error_code there; ec && fs::exists(fresh, there)) {
        SaveFailed("Removing '" + fresh.string() + "' failed: " + ec.message());
        return {};
    }
    if (!fs::create_directories(fresh, ec)) {
        SaveFailed("Creating '" + fresh.string() +
                   "' failed: " + (ec ? ec.message() : std::string("it is there and cannot be removed")));
        return {};
    }
    if (!source.empty() && !CopyPlanFiles(source, fresh.string())) {
        fs::remove_all(fresh, ec);
        return {};
    }
    return fresh;
}

bool SwapInFolder(const std::filesystem::path& fresh, const std::string& target)
{
    std::error_code ec;
    if (platform::ReplaceFolder(fresh, platform::ResolvePath(target), ec))
        return true;
    SaveFailed("Replacing '" + target + "' failed: " + ec.message());
    std::filesystem::remove_all(fresh, ec);
    return false;
}

} // namespace

CWorldObject* ObjectOfRecorderId(int32_t id)
{
    if (uint32_t(id) == kSpecialObjectId)
        return SpecialObject;
    return ObjectFromTableIndex(id);
}

void CreateSaveFolders(const char* base)
{
    SaveManager.savegameFolder = std::string(base ? base : "") + "\\Savegame";
    SaveManager.plansFolder = SaveManager.savegameFolder + "\\CurrentPlans";
    // What a save killed on its way left is completed or removed before the folders are used.
    if (platform::Access(SaveManager.savegameFolder, 0) == 0)
        RecoverSaveFolders();
    for (const std::string* folder : {&SaveManager.savegameFolder, &SaveManager.plansFolder})
        if (platform::Access(*folder, 0) != 0)
            platform::CreateDirectory(*folder);
    SaveManager.usePreviewSurface = 0;
}

std::string FormatSaveCaption(const std::string& title, int day, int month, int year, int hour, int minute)
{
    const std::string shown = title.empty() ? std::string(GetDisplayText("MENU_OP_NOTITLE")) : title;
    char date[64];
    std::snprintf(date, sizeof date, "\n(%02d/%02d/%4d  %02d:%02d)", day, month, year, hour, minute);
    return shown + date;
}

std::string FormatSaveCaptionNow(const std::string& title)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return FormatSaveCaption(title, local.tm_mday, local.tm_mon + 1, local.tm_year + 1900, local.tm_hour,
                             local.tm_min);
}

std::string SavePath(const std::string& file)
{
    if (file.find('\\') != std::string::npos)
        return file;
    return SaveManager.savegameFolder + "\\" + file;
}

bool SaveGameWithTitle(const std::string& file, const std::string& title, bool usePreviewSurface)
{
    SaveManager.usePreviewSurface = usePreviewSurface ? 1 : 0;
    SaveFailureText.clear();
    const std::string path = SavePath(file);
    const std::string caption = FormatSaveCaptionNow(title);
    LogPrintf("Saving Game...");
    std::vector<uint8_t> bytes;
    std::string why;
    if (!BuildGameFile(caption, bytes, &why))
        return SaveFailed("Saving '" + path +
                          "' failed: " + (why.empty() ? "a chunk could not be written" : why));
    if (!StoreGameWithPlans(path, bytes))
        return false;
    LogPrintf("finished.");
    return true;
}

bool StoreGameWithPlans(const std::string& path, const std::vector<uint8_t>& bytes)
{
    namespace fs = std::filesystem;
    // The game file and its plans are one unit. The fresh plans folder gets the new game file
    // last (its presence says the folder is whole), takes the old folder's place in one step,
    // and only then does the game file move out over the old one. A kill before the swap
    // leaves the old pair, one after it the new folder holding the new game file, which the
    // next start moves out (RecoverSaveFolders).
    const std::string plans = PlansFolderOf(path);
    const fs::path fresh = CopyPlansBeside(SaveManager.plansFolder, plans);
    if (fresh.empty())
        return false;
    const fs::path target = platform::ResolvePath(path);
    const fs::path pending = fresh / target.filename();
    if (!WriteAtomically(pending.string(), bytes)) {
        std::error_code ec;
        fs::remove_all(fresh, ec);
        return false;
    }
    if (!SwapInFolder(fresh, plans))
        return false;
    std::error_code ec;
    fs::rename(platform::ResolvePath(plans) / target.filename(), target, ec);
    if (ec)
        return SaveFailed("Writing '" + path + "' failed: " + ec.message());
    return true;
}

void RecoverSaveFolders()
{
    namespace fs = std::filesystem;
    const fs::path folder = platform::ResolvePath(SaveManager.savegameFolder);
    std::error_code ec;
    std::vector<fs::path> targets{folder / "CurrentPlans"};
    std::vector<fs::path> games;
    auto addTarget = [&](const fs::path& t) {
        if (std::find(targets.begin(), targets.end(), t) == targets.end())
            targets.push_back(t);
    };
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        auto endsWith = [&](const char* tail) {
            const size_t n = std::strlen(tail);
            return name.size() > n && name.compare(name.size() - n, n, tail) == 0;
        };
        if (endsWith("_plans"))
            addTarget(it->path());
        else if (endsWith("_plans.new") || endsWith("_plans.old") || endsWith("CurrentPlans.new") ||
                 endsWith("CurrentPlans.old"))
            addTarget(folder / name.substr(0, name.size() - 4));
        else if (endsWith(".gam") || endsWith(".gam.tmp"))
            games.push_back(folder / (endsWith(".tmp") ? name.substr(0, name.size() - 4) : name));
    }
    auto log = [](const std::string& text) {
        if (!text.empty())
            LogPrintf("%s", text.c_str());
    };
    for (const fs::path& target : targets) {
        fs::path fresh = target;
        fresh += ".new";
        fs::path old = target;
        old += ".old";
        // A fresh folder holding its game file is a whole unit even with no old folder beside it
        // (the first save of a slot, cut off before its swap).
        bool whole = false;
        for (fs::directory_iterator it(fresh, ec), end; !ec && it != end; it.increment(ec))
            whole = whole || it->path().extension() == ".gam";
        ec.clear();
        if (!fs::exists(target, ec) && !whole && !fs::exists(old, ec) && fs::exists(fresh, ec)) {
            // The first save of a slot, cut off before its game file was written: copies only.
            fs::remove_all(fresh, ec);
            log(ec ? "'" + fresh.string() +
                         "', left by a save cut off before it was whole, cannot be removed: " + ec.message()
                   : "Removed '" + fresh.string() + "', left by a save cut off before it was whole");
            ec.clear();
        } else if (!fs::exists(target, ec) && whole && !fs::exists(old, ec)) {
            fs::rename(fresh, target, ec);
            log("'" + target.string() + "' " +
                (ec ? "cannot be restored: " + ec.message() : "restored from '" + fresh.string() + "'"));
            ec.clear();
        }
        log(platform::RecoverReplacedFolder(fresh, target));
        // A game file still in its plans folder: the pair was in place, the game file not yet.
        std::vector<fs::path> moving;
        for (fs::directory_iterator it(target, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().extension() == ".gam")
                moving.push_back(it->path());
        ec.clear();
        for (const fs::path& game : moving) {
            fs::rename(game, folder / game.filename(), ec);
            log("'" + (folder / game.filename()).string() + "' " +
                (ec ? "cannot be completed: " + ec.message() : "completed from '" + game.string() + "'"));
            games.push_back(folder / game.filename());
        }
        // Copies of plans whose save was cut off, and the temporary files of plan saves killed.
        std::vector<fs::path> strayOf;
        for (fs::directory_iterator it(target, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->path().extension() == ".tmp")
                log(platform::RecoverInterruptedWrite(it->path().parent_path() / it->path().stem()));
            else if (it->path().stem().extension() == ".pln")
                strayOf.push_back(it->path().parent_path() / it->path().stem());
        }
        for (const fs::path& plan : strayOf)
            if (const int stray = platform::RemoveStrayTemporaryFiles(plan))
                log("Removed " + std::to_string(stray) + " temporary file(s) of '" + plan.string() +
                    "' left by a save that did not finish");
        ec.clear();
    }
    for (const fs::path& game : games)
        log(platform::RecoverInterruptedWrite(game));
}

bool BuildGameFile(const std::string& caption, std::vector<uint8_t>& bytes, std::string* why)
{
    CChunkWriter w;
    w.Reserve(size_t(1) << 16);
    // A chunk the load would give up on must not go into the file.
    w.LimitBodies(kMaxSaveChunk);
    bool ok = w.WriteId(savefile::kGame) && w.WriteU32(0) && WriteSaveInfo(w, caption) && WriteGameHead(w);
    ok = ok && WriteObjectStates(WorldRoot, w);
    ok = ok && WriteCameraChunk(w) && EndsFile(w) && w.Ok();
    if (ok)
        bytes = w.Data();
    else if (why)
        *why = w.TooLongText();
    return ok;
}

bool SaveGame(const std::string& path, const std::string& caption)
{
    SWaitCursor wait;
    SaveFailureText.clear();
    LogPrintf("Saving Game...");
    std::vector<uint8_t> bytes;
    std::string why;
    if (!BuildGameFile(caption, bytes, &why))
        return SaveFailed("Saving '" + path +
                          "' failed: " + (why.empty() ? "a chunk could not be written" : why));
    if (!WriteAtomically(path, bytes))
        return false;
    LogPrintf("finished.");
    return true;
}

bool LoadGameWithPlans(const std::string& path)
{
    if (!LoadGame(path, false))
        return false;
    return RestorePlansFromSave(path);
}

bool LoadGame(const std::string& path, bool headOnly)
{
    SWaitCursor wait;
    // The game's own items replace those carried now, which must not keep their old places
    // hidden through the reset (a reset keeps what the gang carries out of the world).
    if (!headOnly)
        ClearObjectInstances();
    ResetGame();
    LogPrintf("Loading Game...");
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes))
        return false;
    if (!LoadGameFromMemory(bytes.data(), bytes.size(), headOnly)) {
        LogPrintf("Loading '%s' failed", path.c_str());
        return false;
    }
    return true;
}

std::string LastGameWorldChange()
{
    return GameWorldChangeText;
}

bool LoadGameFromMemory(const uint8_t* data, size_t size, bool headOnly)
{
    GameWorldChangeText.clear();
    CChunkReader file(data, size);
    if (file.ReadId() != savefile::kGame || !file.Ok()) {
        LogPrintf("Saved game: the file does not begin with \"GAME\"");
        return false;
    }
    file.ReadU32();
    // The records' ids are read the way the file wrote them: games saved before they were
    // recorder ids named objects by the ids handed out in pre-order.
    // A damaged chunk id fails the load before anything of the file is taken: passed over, it
    // would leave its objects as the fresh world has them, and the game would go on as loaded.
    std::vector<CChunkReader> records;
    CSaveChunkOrder order(savefile::kGame);
    for (CChunkReader scan = file;;) {
        SChunkHeader header;
        CChunkReader body;
        if (scan.NextChunk(header, body, kMaxSaveChunk) != CHUNK_OK)
            break;
        std::string why = order.Check(header, scan.Remaining());
        if (why.empty() && header.id == savefile::kObj) {
            SSaveChunk record;
            CChunkReader fields = body;
            ReadSaveChunk(savefile::kGame, header, fields, record, why);
        }
        if (!why.empty()) {
            LogPrintf("Saved game: %s", why.c_str());
            return false;
        }
        if (header.id == savefile::kEof)
            break;
        if (header.id == savefile::kObj)
            records.push_back(body);
    }
    const EObjectKeys keys = ObjectKeysOf(records);
    for (;;) {
        SChunkHeader header;
        CChunkReader body;
        const EChunkResult r = file.NextChunk(header, body, kMaxSaveChunk);
        if (r == CHUNK_OK && header.id == savefile::kEof)
            break;
        if (r != CHUNK_OK) {
            LogPrintf("Saved game: %s at offset %zu", ChunkResultText(r), file.Offset());
            return false;
        }
        bool ok = true;
        bool worldChanged = false;
        if (header.id == savefile::kHead) {
            ok = ReadGameHead(body, headOnly);
        } else if (header.id == savefile::kObj) {
            ok = RestoreObjectState(body, keys, &worldChanged);
        } else if (header.id == savefile::kCam) {
            ReadCameraChunk(body);
        }
        if (!ok && worldChanged) {
            // The file is whole: the world it was saved on had an object this one lacks.
            GameWorldChangeText = "The saved game does not fit this world: the world was changed after the "
                                  "game was saved (chunk \"" +
                                  ChunkIdText(header.id) + "\" at offset " + std::to_string(header.offset) +
                                  " holds an object this world has not, or has as another kind).";
            LogPrintf("Saved game: %s", GameWorldChangeText.c_str());
            return false;
        }
        if (!ok) {
            LogPrintf("Saved game: chunk \"%s\" at offset %zu is damaged", ChunkIdText(header.id).c_str(),
                      header.offset);
            return false;
        }
    }
    LogPrintf("finished.");
    CdMusic.Stop();
    OptionsFirstStart = 0;
    return true;
}

bool ReadSaveInfo(const std::string& path, std::string& caption, CTexture** preview, std::string* unreadable)
{
    LogPrintf("Reading Info...");
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes, unreadable))
        return false;
    CChunkReader file(bytes.data(), bytes.size());
    file.Skip(8);
    for (;;) {
        SChunkHeader header;
        CChunkReader body;
        if (file.NextChunk(header, body, kMaxSaveChunk) != CHUNK_OK)
            return false;
        if (header.id == savefile::kEof)
            break;
        if (header.id != savefile::kInfo)
            continue;
        std::vector<uint8_t> picture;
        if (!ParseSaveInfo(body, caption, preview ? &picture : nullptr))
            return false;
        if (preview && !picture.empty()) {
            imgImage image(kPreviewSize, kPreviewSize, FMT_I_8);
            if (!image.empty()) {
                std::memcpy(image.pixels, picture.data(), picture.size());
                auto* texture = new CTexture();
                if (texture->CreateFromImage(image, false))
                    *preview = texture;
                else
                    delete texture;
            }
        }
    }
    LogPrintf("finished.");
    return true;
}

bool HasSavedGames()
{
    return !platform::FindFiles(SaveManager.savegameFolder + "\\game*.gam").empty();
}

bool RestorePlansFromSave(const std::string& path)
{
    const std::string kept = PlansFolderOf(path);
    const bool haveKept = platform::Access(kept, 0) == 0;
    const std::filesystem::path fresh =
        CopyPlansBeside(haveKept ? kept : std::string(), SaveManager.plansFolder);
    return !fresh.empty() && SwapInFolder(fresh, SaveManager.plansFolder);
}

namespace {

// The plan files of a folder. A folder named like one is no plan: it is passed over, with a line
// in the log, instead of failing every save that copies the plans.
std::vector<std::string> PlanFilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    platform::FindData found;
    platform::FindHandle search = platform::FindFirstFile(folder + "\\*.pln", found);
    for (bool more = search != platform::INVALID_FIND_HANDLE; more;
         more = platform::FindNextFile(search, found)) {
        if (found.dwFileAttributes & platform::FILE_ATTRIBUTE_DIRECTORY)
            LogPrintf("'%s\\%s' is a folder, not a plan: passed over", folder.c_str(),
                      found.cFileName.c_str());
        else
            names.push_back(found.cFileName);
    }
    platform::FindClose(search);
    return names;
}

} // namespace

bool CopyPlanFiles(const std::string& from, const std::string& to)
{
    // One plan that cannot be read (another owner's, a link to nothing) costs that plan, not the
    // save of the game's progress: it is passed over and named in the log.
    for (const std::string& name : PlanFilesIn(from)) {
        std::error_code why;
        if (!platform::CopyFile(from + "\\" + name, to + "\\" + name, false, &why))
            LogPrintf("Copying '%s\\%s' failed: %s; the plan is left out", from.c_str(), name.c_str(),
                      why.message().c_str());
    }
    return true;
}

bool DeletePlanFiles(const std::string& folder)
{
    bool ok = true;
    for (const std::string& name : PlanFilesIn(folder))
        ok = platform::DeleteFile(folder + "\\" + name) && ok;
    return ok;
}

bool DeleteCurrentPlans()
{
    return DeletePlanFiles(SaveManager.plansFolder);
}

std::string LastSaveFailure()
{
    return SaveFailureText;
}

bool WriteSaveInfo(CChunkWriter& w, const std::string& caption)
{
    SSaveInfoChunk info;
    info.version = 1;
    info.caption = caption;
    if (TakePreview(info.preview))
        info.marker = savefile::kPrev;
    else
        info.preview.clear();
    return WriteSaveChunk(w, SSaveChunk{savefile::kInfo, 0, std::move(info), {}});
}

bool ParseSaveInfo(CChunkReader& body, std::string& caption, std::vector<uint8_t>* preview)
{
    SSaveChunk chunk;
    std::string error;
    if (!ReadSaveChunk(savefile::kGame, ChunkHeaderOf(body, savefile::kInfo), body, chunk, error)) {
        LogPrintf("Saved game: the caption has no end");
        return false;
    }
    SSaveInfoChunk& info = std::get<SSaveInfoChunk>(chunk.body);
    caption = info.caption;
    if (preview && info.marker == savefile::kPrev && !info.preview.empty())
        *preview = std::move(info.preview);
    return true;
}

bool WriteGameHead(CChunkWriter& w)
{
    SGameHeadChunk head;
    head.version = kHeadVersion;
    head.clock = GameClock.gameClock;
    head.cash = Cash;
    head.level = BurglaryLevel;
    for (int32_t i = 0; i < LevelCount; ++i)
        head.burgled.push_back(LevelFlags[i] != 0 ? 0xFFFFFFFFu : 0u);
    for (CWorldObject* person : KnownPeople)
        head.knownPeople.push_back(RecorderIdOf(person));
    for (CObjectNode* car : Possessions)
        head.possessions.push_back(car ? int32_t(car->index) : 0);
    head.nextOwner = NextInstanceId;
    head.instances.resize(ObjectInstances.size());
    for (size_t i = 0; i < ObjectInstances.size(); ++i)
        if (!MakeInstanceRecord(ObjectInstances[i], head.instances[i]))
            return false;
    if (!WriteSaveChunk(w, SSaveChunk{savefile::kHead, 0, std::move(head), {}})) {
        w.NameTooLong("the game's head (the gang's people, cars and items)");
        return false;
    }
    return true;
}

bool ReadGameHead(CChunkReader& body, bool headOnly)
{
    // The gang's part is taken over before the instances are read: a damaged instance list
    // leaves the clock, the people and the possessions loaded, as it always did.
    const SChunkHeader header = ChunkHeaderOf(body, savefile::kHead);
    CChunkReader instancesBody = body;
    SSaveChunk chunk;
    std::string error;
    if (!ReadSaveChunk(savefile::kGame, header, body, chunk, error, true)) {
        LogPrintf("Saved game: %s", error.c_str());
        return false;
    }
    const SGameHeadChunk& head = std::get<SGameHeadChunk>(chunk.body);
    GameClock.gameClock = head.clock;
    Cash = head.cash;
    // The word holds one value below what the cash may be (a file edited by hand, or damaged).
    if (Cash < -kCashLimit) {
        LogPrintf("Cash held at %d: the saved game holds %d", -kCashLimit, Cash);
        Cash = -kCashLimit;
    }
    SetBurglaryLevel(head.level);
    for (size_t i = 0; i < head.burgled.size() && i < size_t(LevelCount); ++i)
        LevelFlags[i] = head.burgled[i] != 0 ? 1 : 0;

    KnownPeople.clear();
    for (int32_t id : head.knownPeople) {
        CWorldObject* person = ObjectOfRecorderId(id);
        if (!person) {
            LogPrintf("Saved game: a known person names no object");
            return false;
        }
        KnownPeople.push_back(person);
    }

    Possessions.clear();
    for (int32_t number : head.possessions) {
        CObjectNode* definition = ItemFromTableIndex(number);
        if (!definition) {
            LogPrintf("Saved game: a possession names no object definition");
            return false;
        }
        Possessions.push_back(definition);
    }
    if (headOnly)
        return true;

    ClearObjectInstances();
    if (!ReadSaveChunk(savefile::kGame, header, instancesBody, chunk, error)) {
        LogPrintf("Saved game: %s", error.c_str());
        return false;
    }
    const SGameHeadChunk& whole = std::get<SGameHeadChunk>(chunk.body);
    for (const SInstanceRecord& record : whole.instances)
        if (!RestoreInstance(record, whole.version))
            return false;
    NextInstanceId = whole.nextOwner;
    return true;
}

bool WriteCameraChunk(CChunkWriter& w)
{
    const CGameCamera& c = GameCamera;
    SCameraChunk camera;
    camera.version = 1;
    const CVector vectors[4] = {c.actualEye, c.lookAt, c.lookAt - c.actualEye, c.actualEye - c.lookAt};
    for (int v = 0; v < 4; ++v) {
        camera.words[3 * v] = std::bit_cast<uint32_t>(vectors[v].x);
        camera.words[3 * v + 1] = std::bit_cast<uint32_t>(vectors[v].y);
        camera.words[3 * v + 2] = std::bit_cast<uint32_t>(vectors[v].z);
    }
    camera.words[12] = std::bit_cast<uint32_t>(c.distance);
    return WriteSaveChunk(w, SSaveChunk{savefile::kCam, 0, camera, {}});
}

bool ReadCameraChunk(CChunkReader& body)
{
    SSaveChunk chunk;
    std::string error;
    if (!ReadSaveChunk(savefile::kGame, ChunkHeaderOf(body, savefile::kCam), body, chunk, error))
        return false;
    const auto* camera = std::get_if<SCameraChunk>(&chunk.body);
    if (!camera)
        return false;
    auto vector = [&](int v) {
        return CVector(std::bit_cast<float>(camera->words[3 * v]),
                       std::bit_cast<float>(camera->words[3 * v + 1]),
                       std::bit_cast<float>(camera->words[3 * v + 2]));
    };
    CGameCamera& c = GameCamera;
    c.eye = c.actualEye = c.desiredEye = vector(0);
    c.lookAt = vector(1);
    c.direction = vector(2);
    c.orbitOffset = vector(3);
    c.distance = std::bit_cast<float>(camera->words[12]);
    return true;
}

int32_t SurfaceFormatToImageFormat(int32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    if (bits == 16) {
        if (r == 0xF800 && g == 0x07E0 && b == 0x001F && a == 0)
            return FMT_RGB_565;
        if (r == 0x7C00 && g == 0x03E0 && b == 0x001F && (a == 0 || a == 0x8000))
            return FMT_ARGB_1555;
        if (r == 0x0F00 && g == 0x00F0 && b == 0x000F && a == 0xF000)
            return FMT_ARGB_4444;
    } else if (bits == 32) {
        if (r == 0xFF0000 && g == 0xFF00 && b == 0xFF && (a == 0 || a == 0xFF000000u))
            return FMT_ARGB_8888;
        if (r == 0xFF && g == 0xFF00 && b == 0xFF0000 && a == 0)
            return FMT_BGRA_8888;
        if (r == 0xFF00 && g == 0xFF0000 && b == 0xFF000000u && a == 0xFF)
            return FMT_BGRA_8888;
    }
    return 0;
}
