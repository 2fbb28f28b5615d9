#pragma once
// The sample world with a saved game over it, as a new game gives objects their logic and ids
// before the save is read: what the game left behind after a run, for the tests to look at.
#include "GAMES/Rulo2/app/SaveGame.h"
#include "GAMES/Rulo2/behaviour/CObjectLogic.h"
#include "GAMES/Rulo2/world/CObjectNode.h"
#include "GAMES/Rulo2/world/CWorldObject.h"
#include "GAMES/Rulo2/world/GamePasses.h"
#include "GAMES/Rulo2/world/WorldFile.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace sampletest {

// The installation's "Varek.wld" in `dir`, then the game `save` over it.
inline ::testing::AssertionResult LoadWorldAndSave(const std::filesystem::path& dir,
                                                   const std::filesystem::path& save)
{
    if (!LoadWorld((dir / "Varek.wld").string().c_str(), LOADWORLD_OPEN))
        return ::testing::AssertionFailure() << "the world did not load";
    CreateObjectLogic(WorldRoot);
    CObjectNode::InitAllObjectLogic();
    CountWorldObjects(WorldRoot);
    WorldRoot->ResolveObjectIds();
    CreateSaveFolders(dir.string().c_str());
    if (!LoadGame(save.string(), false))
        return ::testing::AssertionFailure() << save << " did not load";
    return ::testing::AssertionSuccess();
}

// A plan file as the game writes it: its caption ("INFO") and its head ("HEAD": version 2,
// burglary 1, no end time, no car, one member of the recorder number `member`).
inline std::vector<uint8_t> PlanFileBytes(const char* fileId, uint32_t member)
{
    std::vector<uint8_t> plan;
    plan.reserve(128); // also keeps g++ 12 from a false overflow warning on the first insert
    auto id = [&](const char* text) { plan.insert(plan.end(), text, text + 4); };
    auto word = [&](uint32_t v, bool bigEndian = false) {
        for (int i = 0; i < 4; ++i)
            plan.push_back(uint8_t(v >> (bigEndian ? 24 - 8 * i : 8 * i)));
    };
    id(fileId);
    word(0);
    id("INFO");
    word(16, true);
    word(1);
    id("Nemo");
    word(0);
    word(0);
    id("HEAD");
    word(4 * 14, true);
    for (uint32_t v : {2u, 1u, 0u, 0u, 1u, member, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u})
        word(v);
    id("EOF ");
    word(0);
    return plan;
}

} // namespace sampletest
