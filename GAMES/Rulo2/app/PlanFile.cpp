// Plan files: "BURG", the caption, the plan's head with the gang members and
// their planned task lists, "EOF ".
#include "GAMES/Rulo2/app/PlanFile.h"

#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/GameState.h"
#include "GAMES/Rulo2/app/SaveGame.h"
#include "GAMES/Rulo2/app/ShellGlobals.h"
#include "GAMES/Rulo2/behaviour/ActionCode.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/CTaskList.h"
#include "GAMES/Rulo2/behaviour/CTaskParam.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/behaviour/ObjectIds.h"
#include "GAMES/Rulo2/behaviour/ObjectReferences.h"
#include "GAMES/Rulo2/behaviour/RecordControl.h"
#include "GAMES/Rulo2/behaviour/RecordEvents.h"
#include "GAMES/Rulo2/interface/CTextTree.h"
#include "GAMES/Rulo2/interface/CTutorial.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/ChunkFile.h"
#include "GAMES/Rulo2/world/GamePasses.h"
#include "GAMES/Rulo2/world/ObjectInstances.h"
#include "GAMES/Rulo2/world/SaveChunks.h"
#include "GAMES/Rulo2/world/WaitCursor.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "LIBS/System/ConstInit.h"
#include "LIBS/System/LogPrintf.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/Files.h"
#include "platform/files/WinPath.h"

#include <algorithm>
#include <bit>

CObjectNode* PlanCar = nullptr;
float PlanCarCapacity = 0.0f;
int32_t PlanRecordedEndTime = 0;

namespace {

constexpr uint32_t kPlanHeadVersion = 3;

// What the last plan refused as made on another world found changed, for the player's box.
VAREK_CONSTINIT std::string PlanWorldChangeText;

// The instances the gang has of one definition, and how many slots took one.
struct SInstanceCount
{
    int32_t definition = 0;
    int32_t count = 0;
    int32_t used = 0;
};

// Where an object stands in the world tree, the world's root left out: its own name, else its
// definition's, after those of the groups it lies in.
std::string PlaceOf(const CWorldObject* object)
{
    std::string place;
    for (const CNode* n = object; n && n->parent; n = n->parent) {
        const std::string name = ObjectDisplayName(static_cast<const CWorldObject*>(n));
        place = place.empty() ? name : name + "\\" + place;
    }
    return place;
}

bool MakeMemberRecord(const SPlanMember& m, SPlanMemberRecord& record)
{
    record.person = RecorderIdOf(m.member);
    record.flag = m.leader != 0 ? 0xFFFFFFFFu : 0u;
    record.word = std::bit_cast<uint32_t>(m.memberFactor);
    for (int i = 0; i < 3; ++i) {
        const int32_t entry = FindInstanceByObject(m.hands[i].item);
        if (entry >= 0) {
            const ObjectInstance& r = ObjectInstances[size_t(entry)];
            record.toolOwner[i] = r.id;
            record.toolDefinition[i] = InstanceObjectType(r.object);
        }
    }
    // Every member carries a task list chunk, empty without a planned list, so
    // the reader always finds one.
    const CTaskList* planned =
        m.member && m.member->objectLogic ? m.member->objectLogic->GetPlannedTaskList() : nullptr;
    static const CTaskList empty;
    CChunkWriter list;
    if (!(planned ? planned : &empty)->Write(list) || !list.Ok())
        return false;
    record.taskList = RawChunkOf(list);
    return true;
}

void ResolveTools(const SPlanMemberRecord& record, SPlanMember& m, std::vector<SInstanceCount>& counts)
{
    for (int i = 0; i < 3; ++i) {
        const int32_t owner = record.toolOwner[i];
        const int32_t definition = record.toolDefinition[i];
        m.hands[i] = SItemSlot{};
        int32_t entry = FindInstanceByIdAndType(owner, definition);
        if (entry < 0)
            entry = FindBestInstanceOfType(definition);
        if (entry >= 0) {
            m.hands[i].item = ObjectInstances[size_t(entry)].object;
            m.toolFlags[i] = 1;
            for (SInstanceCount& c : counts)
                if (c.definition == definition && ++c.used > c.count)
                    m.toolFlags[i] = 0;
        } else if (CObjectNode* d = ItemFromTableIndex(definition)) {
            m.hands[i].item = d;
            m.toolFlags[i] = 0;
        } else {
            m.toolFlags[i] = 1;
        }
    }
}

bool RestoreMemberTaskList(const SPlanMemberRecord& record, SPlanMember& m)
{
    // Older files have no list for a member without a plan.
    if (!record.taskList)
        return true;
    CObjectLogic* logic = m.member ? m.member->objectLogic : nullptr;
    if (!logic)
        return true;
    CTaskList* planned = logic->ResetPlannedTaskList();
    while (!planned->tasks.empty())
        planned->RemoveTask(planned->tasks.back().get());
    CChunkReader list = record.taskList->Reader();
    if (!planned->Read(list))
        return false;
    // A planned task that names an object the world lacks loses that reference, not the plan.
    planned->ResolveReferences();
    return true;
}

bool KnownOrHero(const CWorldObject* person)
{
    return person &&
           (person == Hero || std::find(KnownPeople.begin(), KnownPeople.end(), person) != KnownPeople.end());
}

int32_t CheckMembers()
{
    for (size_t i = 0; i < PlanMemberArray.size(); ++i) {
        const SPlanMember& m = PlanMemberArray[i];
        if (!KnownOrHero(m.member))
            return PLAN_UNKNOWN_PERSON;
        if (!m.toolFlags[0] || !m.toolFlags[1] || !m.toolFlags[2])
            return PLAN_UNKNOWN_TOOL;
        if (i > 0 && m.member->objectLogic && m.member->objectLogic->CrimeRecords() > 0.5f)
            return PLAN_PERSON_UNDERCOVER;
    }
    return 0;
}

} // namespace

bool BuildPlanFile(const std::string& caption, std::vector<uint8_t>& bytes, std::string* why)
{
    CChunkWriter w;
    // A chunk the load would give up on must not go into the file.
    w.LimitBodies(kMaxSaveChunk);
    const bool ok = w.WriteId(savefile::kBurg) && w.WriteU32(0) && WriteSaveInfo(w, caption) &&
                    WritePlanHead(w) && w.WriteId(savefile::kEof) && w.WriteU32(0) && w.Ok();
    if (ok)
        bytes = w.Data();
    else if (why)
        *why = w.TooLongText();
    return ok;
}

bool SavePlan(const std::string& path, const std::string& caption)
{
    SWaitCursor wait;
    LogPrintf("Saving Plan...");
    StopRecording();
    // The head keeps how far the recording went, so that an edited plan's replay knows its end;
    // a plan recorded again from an earlier point ends where the new recording does.
    PlanRecordedEndTime = MaxRecordedTime;
    std::vector<uint8_t> bytes;
    std::string why;
    if (!BuildPlanFile(caption, bytes, &why))
        return SaveFailed("Saving '" + path +
                          "' failed: " + (why.empty() ? "a chunk could not be written" : why));
    // Another program saving the same plan writes through a name of its own.
    const platform::AtomicWriteResult r = platform::WriteFileAtomically(
        platform::ResolvePath(path), bytes.data(), bytes.size(), nullptr, platform::TempName::Unique);
    if (!r)
        return SaveFailed("Writing '" + path + "' failed: " + r.error.message());
    LogPrintf("finished.");
    // The tutorial's page on saving the plan is done.
    Tutorial.NextPage(4);
    return true;
}

bool WritePlanHead(CChunkWriter& w)
{
    SPlanHeadChunk head;
    head.version = kPlanHeadVersion;
    head.burglary = PlanBurglaryNumber;
    head.recordedEnd = PlanRecordedEndTime;
    head.car = PlanCar ? int32_t(PlanCar->index) : 0;
    head.members.resize(PlanMemberArray.size());
    // Every number the members' records and orders write is noted, so that the plan keeps what
    // each stood for: edits of the world renumber its objects and definitions.
    SNumberedReferences named;
    NumberedReferences = &named;
    bool made = true;
    for (size_t i = 0; made && i < PlanMemberArray.size(); ++i)
        made = MakeMemberRecord(PlanMemberArray[i], head.members[i]);
    NumberedReferences = nullptr;
    if (!made)
        return false;
    if (PlanCar)
        named.definitions.push_back(PlanCar);
    for (const SPlanMemberRecord& m : head.members)
        for (int32_t number : m.toolDefinition)
            if (const CObjectNode* d = number ? ItemFromTableIndex(number) : nullptr)
                named.definitions.push_back(d);
    for (const CWorldObject* o : named.objects) {
        const int32_t id = RecorderIdOf(o);
        // The burglary car is named by its reserved id, never by a place in the world.
        if (id <= 0 || uint32_t(id) == kSpecialObjectId ||
            std::any_of(head.objects.begin(), head.objects.end(),
                        [id](const SPlanNamedNumber& n) { return n.number == id; }))
            continue;
        head.objects.push_back({id, PlaceOf(o)});
    }
    for (const CObjectNode* d : named.definitions) {
        const int32_t number = int32_t(d->index);
        if (number > 0 && std::none_of(head.definitions.begin(), head.definitions.end(),
                                       [number](const SPlanNamedNumber& n) { return n.number == number; }))
            head.definitions.push_back({number, d->GetName() ? d->GetName() : ""});
    }
    if (!WriteSaveChunk(w, SSaveChunk{savefile::kHead, 0, std::move(head), {}})) {
        w.NameTooLong("the plan's head (the members' recorded orders)");
        return false;
    }
    return true;
}

int32_t ReadPlanHead(CChunkReader& body)
{
    static std::vector<SInstanceCount> counts;
    counts.clear();
    for (const ObjectInstance& r : ObjectInstances) {
        const int32_t definition = InstanceObjectType(r.object);
        auto it = std::find_if(counts.begin(), counts.end(),
                               [definition](const SInstanceCount& c) { return c.definition == definition; });
        if (it == counts.end())
            counts.push_back({definition, 1, 0});
        else
            ++it->count;
    }

    SSaveChunk chunk;
    std::string error;
    if (!ReadSaveChunk(savefile::kBurg, ChunkHeaderOf(body, savefile::kHead), body, chunk, error)) {
        LogPrintf("Plan: %s", error.c_str());
        return PLAN_FILE_ERROR;
    }
    const SPlanHeadChunk& head = std::get<SPlanHeadChunk>(chunk.body);
    // Carried out on the objects that now hold its numbers, the plan would act on others.
    if (const std::string change = PlanWorldChange(head); !change.empty()) {
        LogPrintf("Plan: the world changed since the plan was made: %s", change.c_str());
        PlanWorldChangeText = change;
        return PLAN_WORLD_CHANGED;
    }
    PlanBurglaryNumber = head.burglary;
    PlanRecordedEndTime = head.version >= 2 ? head.recordedEnd : 0;
    MaxRecordedTime = PlanRecordedEndTime;
    PlanCar = ItemFromTableIndex(head.car);
    if (PlanCar && std::find(Possessions.begin(), Possessions.end(), PlanCar) == Possessions.end())
        PlanCar = nullptr;
    if (PlanCar) {
        // The car of an earlier plan leaves the world with it, and so does the one its planning
        // placed: there is one burglary car.
        if (SpecialObject != ExtraInstance && IsSpawnedObject(SpecialObject))
            DeleteRuntimeWorldObject(SpecialObject);
        if (ExtraInstance)
            DeleteRuntimeWorldObject(ExtraInstance);
        ExtraInstance = SpecialObject = SpawnInstanceNode(PlanCar, true);
        // Named by the reserved id, as the planning's car is, never by a place in the object
        // table: a fresh world has no such place, and a game saved with it could not be read.
        if (SpecialObject->objectLogic)
            SpecialObject->objectLogic->recorderId = int32_t(kSpecialObjectId);
    }

    PlanMemberArray.clear();
    for (size_t i = 0; i < head.members.size(); ++i) {
        const SPlanMemberRecord& record = head.members[i];
        SPlanMember& m = *PlanMemberArray.at(PlanMemberArray.add(1));
        m.member = ObjectOfRecorderId(record.person);
        if (!m.member) {
            LogPrintf("Plan: member %zu names no person", i);
            return PLAN_UNKNOWN_ERROR;
        }
        m.leader = record.flag != 0 ? 1 : 0;
        std::fill(std::begin(m.words), std::end(m.words), 0u);
        m.memberFactor = std::bit_cast<float>(record.word);
        ResolveTools(record, m, counts);
        if (!RestoreMemberTaskList(record, m))
            return PLAN_UNKNOWN_ERROR;
    }
    return 0;
}

std::string PlanWorldChange(const SPlanHeadChunk& head)
{
    for (const SPlanNamedNumber& n : head.objects) {
        const CWorldObject* o = FindRecordedObject(n.number);
        if (!o)
            return "\"" + n.name + "\" (recorder id " + std::to_string(n.number) + ") is not in this world";
        if (const std::string place = PlaceOf(o); place != n.name)
            return "recorder id " + std::to_string(n.number) + " was \"" + n.name +
                   "\", in this world it is \"" + place + "\"";
    }
    for (const SPlanNamedNumber& n : head.definitions) {
        const CObjectNode* d = ItemFromTableIndex(n.number);
        if (!d)
            return "the definition \"" + n.name + "\" (number " + std::to_string(n.number) +
                   ") is not in this world";
        if (const std::string name = d->GetName() ? d->GetName() : ""; name != n.name)
            return "definition " + std::to_string(n.number) + " was \"" + n.name +
                   "\", in this world it is \"" + name + "\"";
    }
    return std::string();
}

int32_t LoadPlan(const std::string& path, std::string* unreadable)
{
    SWaitCursor wait;
    LogPrintf("Loading Plan...");
    std::vector<uint8_t> bytes;
    std::error_code error;
    if (!platform::ReadFile(path, bytes, &error)) {
        LogPrintf("Reading '%s' failed: %s", path.c_str(), error.message().c_str());
        if (unreadable)
            *unreadable = error.message();
        return PLAN_FILE_UNREADABLE;
    }
    return LoadPlanFromMemory(bytes.data(), bytes.size());
}

int32_t LoadPlanFromMemory(const uint8_t* data, size_t size)
{
    PlanWorldChangeText.clear();
    CChunkReader file(data, size);
    if (file.ReadId() != savefile::kBurg || !file.Ok())
        return PLAN_FILE_ERROR;
    file.ReadU32();
    // A plan without a head has no car.
    PlanCar = nullptr;
    RegisterObjectLogicNumbers(WorldRoot);
    CSaveChunkOrder order(savefile::kBurg);
    for (;;) {
        SChunkHeader header;
        CChunkReader body;
        const EChunkResult r = file.NextChunk(header, body, kMaxSaveChunk);
        if (r != CHUNK_OK) {
            LogPrintf("Plan: %s at offset %zu", ChunkResultText(r), file.Offset());
            return PLAN_FILE_ERROR;
        }
        // A damaged id would lose what its chunk holds: the file is damaged.
        if (const std::string why = order.Check(header, file.Remaining()); !why.empty()) {
            LogPrintf("Plan: %s", why.c_str());
            return PLAN_FILE_ERROR;
        }
        if (header.id == savefile::kEof)
            break;
        if (header.id != savefile::kHead)
            continue;
        if (const int32_t reason = ReadPlanHead(body))
            return reason;
        if (const int32_t reason = CheckMembers())
            return reason;
        ClearRecordingList();
    }
    RecordingList.cursor = 0;
    LogPrintf("finished.");
    return PlanCar ? 0 : PLAN_UNKNOWN_CAR;
}

bool HasPlans()
{
    return !platform::FindFiles(SaveManager.plansFolder + "\\Plan*.pln").empty();
}

std::string PlanLoadMessage(int32_t reasons, const std::string& unreadable)
{
    static const char* const keys[] = {
        "ERROR_LOADING_PLAN_FILEERROR",     "ERROR_LOADING_PLAN_UNKNOWNERROR",
        "ERROR_LOADING_PLAN_UNKNOWNPERSON", "ERROR_LOADING_PLAN_UNKNOWNTOOL",
        "ERROR_LOADING_PLAN_UNKNOWNCAR",    "ERROR_LOADING_PLAN_PERSONUNDERCOVER"};
    std::string text = std::string(GetDisplayText("ERROR_LOADING_PLAN")) + "\n\n";
    for (int bit = 0; bit < 6; ++bit)
        if (reasons == (1 << bit))
            text += GetDisplayText(keys[bit]);
    // Texts made before the world could change under a plan lack this one.
    if (reasons == PLAN_WORLD_CHANGED) {
        const char* key = "ERROR_LOADING_PLAN_WORLDCHANGED";
        const char* changed = TextTree.Find(key);
        text += ShowKeysFlag ? key
                : changed    ? changed
                             : "The plan does not fit this world: the town was changed after it was made.";
        // Which object or definition is not what it was: the car's, a member's, an order's.
        if (!ShowKeysFlag && !PlanWorldChangeText.empty())
            text += " (" + PlanWorldChangeText + ")";
    }
    // Not damaged: the file may be whole, only out of this player's reach.
    if (reasons == PLAN_FILE_UNREADABLE) {
        const char* key = "ERROR_LOADING_PLAN_UNREADABLE";
        const char* found = TextTree.Find(key);
        text += ShowKeysFlag ? key : found ? found : "The plan file cannot be read";
        if (!ShowKeysFlag)
            text += unreadable.empty() ? "." : ": " + unreadable + ".";
    }
    return text;
}
