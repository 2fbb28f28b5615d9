// After every subsystem's install function, the hook slots still empty are exactly
// those the checked-in list names, each waiting for a named later subsystem.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "GAMES/Rulo2/DirectX.h"
#include "GAMES/Rulo2/Model.h"
#include "GAMES/Rulo2/Rulo2.h"
#include "GAMES/Rulo2/app/CMainWindow.h"
#include "GAMES/Rulo2/app/GameClock.h"
#include "GAMES/Rulo2/app/GameStep.h"
#include "GAMES/Rulo2/app/InstallApp.h"
#include "GAMES/Rulo2/app/ScreenResults.h"
#include "GAMES/Rulo2/navigation/PathFinder.h"
#include "GAMES/Rulo2/navigation/Perception.h"
#include "GAMES/Rulo2/render/CGameCamera.h"
#include "GAMES/Rulo2/render/FramePasses.h"
#include "GAMES/Rulo2/render/Overlays.h"
#include "GAMES/Rulo2/render/UiSurfaces.h"
#include "GAMES/Rulo2/render/WorldFrame.h"
#include "GAMES/Rulo2/world/HouseFloors.h"
#include "GAMES/Rulo2/world/LoadingScreen.h"
#include "GAMES/Rulo2/world/MeshShape.h"
#include "GAMES/Rulo2/world/ModelImport.h"
#include "GAMES/Rulo2/world/WorldFile.h"
#include "GAMES/Rulo2/world/WorldGlobals.h"

namespace {

// One hook slot as the comparison sees it: the name the checked-in list must use for it, and
// whether it held a function when AllSlots ran.
struct Slot
{
    // "Table.slot" for a table member, the bare variable name for a LOOSE pointer,
    // "ScreenRenderHooks.render[SCREEN_X]" for a screen; it must match the list's first word
    // exactly.
    std::string name;
    // Read when AllSlots builds its vector, so a slot filled afterwards still counts as empty in
    // that vector.
    bool filled;
};

// Stringizes both arguments: SLOT(AppHooks, initGame) gives the name "AppHooks.initGame", filled
// when AppHooks.initGame != nullptr.
#define SLOT(table, slot)                                                                                    \
    Slot                                                                                                     \
    {                                                                                                        \
#table "." #slot, table.slot != nullptr                                                              \
    }
// For a hook held in its own pointer variable rather than in a table; the name is the variable's
// own.
#define LOOSE(pointer)                                                                                       \
    Slot                                                                                                     \
    {                                                                                                        \
#pointer, pointer != nullptr                                                                         \
    }

// A table whose size differs from its listed slots got a slot this list lacks.
#define TABLE_SLOTS(type, count, extra)                                                                      \
    static_assert(sizeof(type) == (count) * sizeof(void*) + (extra), "list every slot of " #type " below")
// Worked size: with 8-byte pointers SStepHooks must be 11 * 8 + 0 = 88 bytes, so a twelfth member
// stops the build. The assertion checks only the size, so these counts and the SLOT lines in
// AllSlots are kept in step by hand.
TABLE_SLOTS(SAppHooks, 3, 0);
TABLE_SLOTS(SStepHooks, 11, 0);
TABLE_SLOTS(SFrameClockHooks, 9, 0);
TABLE_SLOTS(SDroppedFileHooks, 4, 0);
TABLE_SLOTS(STexturePageHooks, 8, 0);
TABLE_SLOTS(SLoadingScreenHooks, 5, 0);
TABLE_SLOTS(SWorldLoadHooks, 4, 0);
TABLE_SLOTS(SForgetHooks, 3, 0);
TABLE_SLOTS(SEditorViewHooks, 2, 0);
// 3 slots plus one pointer's width of other fields: 32 bytes with 8-byte pointers.
TABLE_SLOTS(SObjectPassHooks, 3, sizeof(void*)); // and the game speed and burglary flag
TABLE_SLOTS(SDXHooks, 2, 0);
TABLE_SLOTS(SModelImporters, 4, 0);
// One render slot per screen plus listChoice, slotText and slotFile, all listed in AllSlots.
TABLE_SLOTS(SScreenRenderHooks, SCREEN_COUNT + 3, 0);

// The screens' renders, one slot per screen, named after the screen.
#define SCREEN(screen)                                                                                       \
    Slot                                                                                                     \
    {                                                                                                        \
        "ScreenRenderHooks.render[" #screen "]", ScreenRenderHooks.render[screen] != nullptr                 \
    }

std::vector<Slot> AllSlots()
{
    // Ties the SCREEN lines below to the screen count, so adding a screen breaks the build until
    // it is listed here.
    static_assert(SCREEN_COUNT == 11, "list every screen below");
    // The order is free: Differences finds each slot in the list by its name.
    return {
        SCREEN(SCREEN_HUD_BAR),
        SCREEN(SCREEN_PP),
        SCREEN(SCREEN_MAP),
        SCREEN(SCREEN_GAME),
        SCREEN(SCREEN_PLAN_SELECT),
        SCREEN(SCREEN_RESULTS),
        SCREEN(SCREEN_OPTIONS),
        SCREEN(SCREEN_SELECT),
        SCREEN(SCREEN_LIST),
        SCREEN(SCREEN_MESSAGE),
        SCREEN(SCREEN_PICTURE),
        SLOT(ScreenRenderHooks, listChoice),
        SLOT(ScreenRenderHooks, slotText),
        SLOT(ScreenRenderHooks, slotFile),
        SLOT(AppHooks, initGame),
        SLOT(AppHooks, attachUi),
        SLOT(AppHooks, detachUi),
        SLOT(StepHooks, readMouse),
        SLOT(StepHooks, pauseSounds),
        SLOT(StepHooks, updateSounds),
        SLOT(StepHooks, updateEditorCamera),
        SLOT(StepHooks, drawScreens),
        SLOT(StepHooks, drawModalScreens),
        SLOT(StepHooks, interfaceModal),
        SLOT(StepHooks, updateTutorialAndFade),
        SLOT(StepHooks, runFadeCommand),
        SLOT(StepHooks, drawObjectOverlays),
        SLOT(StepHooks, presentFrame),
        SLOT(FrameClockHooks, timeSource),
        SLOT(FrameClockHooks, clockHeld),
        SLOT(FrameClockHooks, alarmActive),
        SLOT(FrameClockHooks, gameFrame),
        SLOT(FrameClockHooks, saveSnapshot),
        SLOT(FrameClockHooks, drawMovieFrame),
        SLOT(FrameClockHooks, movieEnded),
        SLOT(FrameClockHooks, playMovie),
        SLOT(FrameClockHooks, destroyMainWindow),
        SLOT(DroppedFileHooks, loadWorld),
        SLOT(DroppedFileHooks, importModel),
        SLOT(DroppedFileHooks, loadTexture),
        SLOT(DroppedFileHooks, refreshEditor),
        SLOT(TexturePageHooks, read),
        SLOT(TexturePageHooks, write),
        SLOT(TexturePageHooks, number),
        SLOT(TexturePageHooks, excludeAll),
        SLOT(TexturePageHooks, deviceCanHoldPages),
        SLOT(TexturePageHooks, clear),
        SLOT(TexturePageHooks, afterLoad),
        SLOT(TexturePageHooks, texturesMissing),
        SLOT(LoadingScreenHooks, pumpMessage),
        SLOT(LoadingScreenHooks, draw),
        SLOT(LoadingScreenHooks, load),
        SLOT(LoadingScreenHooks, release),
        SLOT(LoadingScreenHooks, clock),
        SLOT(WorldLoadHooks, buildStreets),
        SLOT(WorldLoadHooks, createVertexBuffers),
        SLOT(WorldLoadHooks, refillToolWindows),
        SLOT(WorldLoadHooks, clearLights),
        SLOT(ForgetHooks, node),
        SLOT(ForgetHooks, currentEntry),
        SLOT(ForgetHooks, taskLists),
        SLOT(EditorViewHooks, drawModel),
        SLOT(EditorViewHooks, drawMarkers),
        SLOT(ObjectPassHooks, stepWalk),
        SLOT(ObjectPassHooks, activate),
        SLOT(ObjectPassHooks, planRunsOn),
        SLOT(DXHooks, setMenuForMode),
        SLOT(DXHooks, editorCameraActive),
        SLOT(ModelImporters, loadX),
        SLOT(ModelImporters, importMayaAscii),
        SLOT(ModelImporters, importObj),
        SLOT(ModelImporters, showEntry),
        LOOSE(ShapeEditCtrlDown),
        LOOSE(ImportUpdatedWorldHook),
        LOOSE(DiscardWorldHook),
        LOOSE(CharacterLocation),
        LOOSE(CameraListener),
        LOOSE(OverlayWindowVisible),
        LOOSE(RedrawGameFrame),
        LOOSE(SphereVisibility),
        LOOSE(KeepNarrowestWindow),
    };
}

// The list: "Table.slot   waiting for <subsystem>: what", or "empty by default: why" for a
// slot whose emptiness is one of two real implementations; '#' starts a comment.
std::map<std::string, std::string> ReadWaitingList(std::istream& in)
{
    // Keyed by slot name; a name given twice keeps the reason of its last line.
    std::map<std::string, std::string> waiting;
    std::string line;
    while (std::getline(in, line)) {
        // Only a '#' in the first column starts a comment; a '#' later in a line stays part of the
        // reason.
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string slot, reason;
        // The first whitespace-separated word is the slot; the rest, leading blanks dropped, is
        // the reason. "StepHooks.readMouse   waiting for sound: mixer" gives slot
        // "StepHooks.readMouse" and reason "waiting for sound: mixer". A line with only a name
        // gets an empty reason, which Differences reports as naming no subsystem.
        words >> slot;
        std::getline(words >> std::ws, reason);
        waiting[slot] = reason;
    }
    return waiting;
}

// Every difference between the empty slots and the list, one line each.
std::vector<std::string> Differences(const std::vector<Slot>& slots,
                                     const std::map<std::string, std::string>& list)
{
    std::vector<std::string> out;
    // Every slot name, so that a list entry matching none of them can be reported.
    std::set<std::string> known;
    for (const Slot& s : slots) {
        known.insert(s.name);
        const bool listed = list.count(s.name) != 0;
        // An empty slot must be explained on the list.
        if (!s.filled && !listed)
            out.push_back(s.name + " is empty after the installs and not on the list");
        // A listed slot that is now filled makes its entry stale.
        if (s.filled && listed)
            out.push_back(s.name + " is filled now: take it off the list");
    }
    // The subsystems whose install function InstallSubsystems() calls: a slot waiting for one
    // of them waits for nothing, since that function is where it is filled.
    const std::set<std::string> installed = {"world",     "render",     "editor",   "app",
                                             "behaviour", "navigation", "interface"};
    // The list is a std::map, so these lines come out in slot-name order.
    for (const auto& [name, reason] : list) {
        if (!known.count(name)) {
            out.push_back(name + " is on the list but is no slot");
        } else if (reason.rfind("waiting for ", 0) != 0 && reason.rfind("empty by default: ", 0) != 0) {
            out.push_back(name + " does not say which subsystem it waits for");
        } else if (reason.rfind("waiting for ", 0) == 0) {
            // 12 is the length of "waiting for ". Worked: "waiting for editor: its window" leaves
            // rest "editor: its window"; find_first_of stops at ':' (index 6), giving "editor",
            // which is in installed and so is reported. With no ':' or space the whole rest
            // becomes the subsystem.
            const std::string rest = reason.substr(12);
            const std::string subsystem = rest.substr(0, rest.find_first_of(": "));
            if (installed.count(subsystem))
                out.push_back(name + " waits for " + subsystem +
                              ", which has an install function: fill it there");
        }
    }
    return out;
}

std::map<std::string, std::string> CheckedInList()
{
    std::ifstream in(VAREK_EMPTY_SLOT_LIST);
    // EXPECT rather than ASSERT: an unopened file yields an empty list, so the test goes on and
    // also reports every empty slot.
    EXPECT_TRUE(in) << VAREK_EMPTY_SLOT_LIST;
    return ReadWaitingList(in);
}

} // namespace

// Compares the slots as the installs leave them with the checked-in list and fails with one line
// per difference.
TEST(HookWiring, EverySlotLeftEmptyWaitsForANamedSubsystem)
{
    // Must come before AllSlots, whose filled flags are read when it builds the vector.
    InstallSubsystems();
    const std::vector<std::string> differences = Differences(AllSlots(), CheckedInList());
    std::string text;
    for (const std::string& d : differences)
        text += d + "\n";
    // The message gives every difference on its own line, so one run shows them all.
    EXPECT_TRUE(differences.empty()) << text;
}

TEST(HookWiring, ANewEmptySlotOrAFilledListedOneFailsTheComparison)
{
    InstallSubsystems();
    std::vector<Slot> slots = AllSlots();
    std::map<std::string, std::string> list = CheckedInList();
    // The real slots and list must agree first, so each case below can produce only the one
    // difference it adds.
    ASSERT_TRUE(Differences(slots, list).empty());

    struct Case
    {
        const char* fault;
        std::vector<Slot> extraSlots;
        std::map<std::string, std::string> extraList;
        const char* message;
    };
    const std::string listed = list.begin()->first;
    // Each case adds invented slots and/or list entries that break exactly one rule of
    // Differences; message is a fragment of the line that rule writes.
    const Case cases[] = {
        {"a new slot nothing fills", {{"NewHooks.newSlot", false}}, {}, "not on the list"},
        {"a listed slot now filled",
         {{"FilledHooks.slot", true}},
         {{"FilledHooks.slot", "waiting for x"}},
         "take it off"},
        {"a name that is no slot", {}, {{"GoneHooks.slot", "waiting for x"}}, "is no slot"},
        {"waiting for a subsystem that has its install function",
         {{"WaitingHooks.slot", false}},
         {{"WaitingHooks.slot", "waiting for editor: its window"}},
         "has an install function"},
        {"no subsystem named",
         {{"LooseHooks.slot", false}},
         {{"LooseHooks.slot", "someday"}},
         "which subsystem"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // Fresh copies for each case, so one case's additions never reach the next.
        std::vector<Slot> s = slots;
        s.insert(s.end(), c.extraSlots.begin(), c.extraSlots.end());
        std::map<std::string, std::string> l = list;
        // std::map::insert leaves the reason of a key that is already present unchanged.
        l.insert(c.extraList.begin(), c.extraList.end());
        const std::vector<std::string> d = Differences(s, l);
        // Exactly one: a rule that stays silent, or one that also fires on something else, fails
        // here.
        ASSERT_EQ(d.size(), 1u);
        // Matched as a substring, so the rest of the line's wording can change without breaking
        // the test.
        EXPECT_NE(d[0].find(c.message), std::string::npos) << d[0];
    }
}
