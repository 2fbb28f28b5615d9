// Plan files as the plan screens read them: the caption the slot list shows, then the
// whole plan, against a small world where the hero owns one crowbar of two and the gang
// owns a van. A plan that loads is written again; that file must load and write the
// same bytes once more.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "GAMES/Rulo2/app/AppGlobals.h"
#include "GAMES/Rulo2/app/SaveGame.h"
#include "GAMES/Rulo2/app/ShellGlobals.h"
#include "GAMES/Rulo2/behaviour/BehaviourGlobals.h"
#include "GAMES/Rulo2/behaviour/CKindData.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/behaviour/GameLists.h"
#include "GAMES/Rulo2/behaviour/ObjectIds.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/GamePasses.h"
#include "GAMES/Rulo2/world/ObjectInstances.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"
#include "fuzz/app/GameFileWorld.h"

namespace {

CObjectNode* Crowbar = nullptr;
CWorldObject* Friend = nullptr;

void SetUpPlanWorld()
{
    CreateWorldRoots();
    Hero = FuzzPerson("Hero", 1);
    Friend = FuzzPerson("Friend", 2);
    FuzzPerson("Stranger", 3);
    Crowbar = FuzzDefinition("Crowbar", 1, KIND_TOOL);
    Possessions = {FuzzDefinition("*van", 2, KIND_CAR)};
    CObjectNode::BuildIndexTable();
}

std::string PlanTempFile()
{
    std::string name = (std::filesystem::temp_directory_path() / "varek-plan-fuzz-XXXXXX").string();
    const int fd = mkstemp(name.data());
    if (fd >= 0)
        close(fd);
    return name;
}

// Loads a plan from bytes; on success the plan written again. The world's state goes back
// to what SetUpPlanWorld left, so inputs do not depend on each other.
int32_t LoadAndWrite(const uint8_t* data, size_t size, std::vector<uint8_t>& again)
{
    ClearObjectInstances();
    KnownPeople = {Friend};
    CreateObjectInstance(Crowbar, Hero);
    CreateObjectInstance(Crowbar, Friend);
    again.clear();
    const int32_t result = LoadPlanFromMemory(data, size);
    if (result == 0 && !BuildPlanFile("again", again))
        __builtin_trap();
    PlanMemberArray.clear();
    if (ExtraInstance) {
        DeleteRuntimeWorldObject(ExtraInstance);
        ExtraInstance = nullptr;
    }
    SpecialObject = nullptr;
    PlanCar = nullptr;
    return result;
}

// The seed step: with VAREK_FUZZ_SEED_OUT set, the plan of this world (the hero leads with
// his crowbar, the friend follows with hers, the van drives) is written there, and nothing else runs.
void WritePlanSeed(const char* path)
{
    ClearObjectInstances();
    KnownPeople = {Friend};
    CWorldObject* members[2] = {Hero, Friend};
    for (int i = 0; i < 2; ++i) {
        SPlanMember& m = *PlanMemberArray.at(PlanMemberArray.add(1));
        m.member = members[i];
        m.leader = i == 0;
        m.memberFactor = 0.5f;
        CreateObjectInstance(Crowbar, members[i]);
        m.hands[0].item = ObjectInstances.back().object;
    }
    PlanCar = Possessions.front();
    std::vector<uint8_t> bytes;
    if (!BuildPlanFile("Two of us", bytes))
        std::abort();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::_Exit(0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        SetUpPlanWorld();
        if (const char* seed = std::getenv("VAREK_FUZZ_SEED_OUT"))
            WritePlanSeed(seed);
        return true;
    }();
    static const std::string file = PlanTempFile();
    (void)ready;
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    std::string caption;
    ReadSaveInfo(file, caption, nullptr);

    std::vector<uint8_t> first, second, third;
    if (LoadAndWrite(data, size, first) != 0)
        return 0;
    if (LoadAndWrite(first.data(), first.size(), second) != 0 ||
        LoadAndWrite(second.data(), second.size(), third) != 0 || second != third)
        __builtin_trap();
    return 0;
}
