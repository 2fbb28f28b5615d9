// The floor-plan check passes on the project and fails on each kind of forbidden
// include or declaration (an include against the layers among them), naming the file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The outcome of one run of the floor-plan script. exitCode stays -1 when the pipe can't be opened
// or the shell did not exit normally; output holds stdout and stderr together.
struct CheckRun
{
    int exitCode = -1;
    std::string output;
};

// Runs the script under bash with `root` as its one argument; both paths are single-quoted so
// spaces in them survive, and 2>&1 puts the rule messages into `output` whichever stream the
// script uses.
CheckRun RunCheck(const fs::path& root)
{
    const std::string command = std::string("bash '") + VAREK_SOURCE_DIR + "/scripts/check-floor-plan.sh' '" +
                                root.string() + "' 2>&1";
    CheckRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[512];
    // fgets reads at most 511 characters at a time; a longer line arrives in pieces, and appending
    // them in order keeps it whole.
    while (std::fgets(buffer, sizeof buffer, pipe))
        run.output += buffer;
    // pclose waits for the shell and returns its wait status. A run ended by a signal gives -1,
    // which fails both the expected 0 and the expected 1.
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Parent directories are made first because ofstream does not create them. The temporary stream is
// closed at the end of the statement, so the file is complete before the script runs. An existing
// file is overwritten, which is how some cases replace a clean file.
void Write(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// A small tree that keeps every rule: a library, the shell and a subsystem.
fs::path CleanTree(const std::string& name)
{
    // The process id keeps parallel test processes apart, for example floor_plan_clean_1234.
    // remove_all clears anything left by an earlier run with the same name.
    const fs::path root = fs::temp_directory_path() / ("floor_plan_" + name + "_" + std::to_string(getpid()));
    fs::remove_all(root);
    Write(root / "LIBS/System/sList.h", "#pragma once\n#include \"LIBS/System/sMemory.h\"\n");
    // Rulo2.cpp and app/InstallApp.cpp include the application object's headers. The cases show
    // that the same includes from render/ or editor/ fail.
    Write(root / "GAMES/Rulo2/Rulo2.cpp",
          "#include \"GAMES/Rulo2/Rulo2.h\"\n#include \"GAMES/Rulo2/app/CMainWindow.h\"\n");
    Write(root / "GAMES/Rulo2/app/InstallApp.cpp",
          "#include \"GAMES/Rulo2/app/InstallApp.h\"\n#include \"GAMES/Rulo2/app/CMainWindow.h\"\n");
    // These cross-folder includes from render/ must be accepted: app's settings and clock,
    // interface's text tree and world's loading.
    Write(root / "GAMES/Rulo2/render/Frame.cpp",
          "#include \"GAMES/Rulo2/app/Settings.h\"\n#include \"GAMES/Rulo2/app/GameClock.h\"\n"
          "#include \"GAMES/Rulo2/interface/CTextTree.h\"\n#include \"GAMES/Rulo2/world/Load.h\"\n");
    // An include against the layers that the exceptions name.
    Write(root / "GAMES/Rulo2/world/CLocatorNode.cpp", "#include \"GAMES/Rulo2/render/Markers.h\"\n");
    // A class with its one instance declared beside it is accepted outside RenderGlobals.h.
    Write(root / "GAMES/Rulo2/render/Frame.h", "#pragma once\nclass CFrame\n{\n};\nextern CFrame Frame;\n");
    Write(root / "GAMES/Rulo2/render/RenderGlobals.h", "#pragma once\nextern int32_t PassClock;\n");
    // A subsystem's globals header, the one instance beside its class and a hook slot.
    Write(root / "GAMES/Rulo2/behaviour/BehaviourGlobals.h",
          "#pragma once\nextern bool Alarm,\n    Siren;\n");
    // A struct with its one instance, plus a function-pointer slot, is accepted outside the
    // subsystem's globals header.
    Write(root / "GAMES/Rulo2/behaviour/Lists.h",
          "#pragma once\nstruct SLists\n{\n};\nextern SLists Lists;\nextern void (*ListChanged)();\n");
    // Declared here, GetDisplayText passes; the case that writes the same line into
    // app/GameClock.h fails.
    Write(root / "GAMES/Rulo2/interface/CTextTree.h", "const char* GetDisplayText(const char* key);\n");
    // The hook table's name matches its struct SLoadHooks; a case with struct LoadingHooks fails.
    // The alias plus extern shows that a function-pointer hook is accepted, while a case with a
    // plain type alias fails outside WorldGlobals.h.
    Write(root / "GAMES/Rulo2/world/Load.h", "struct SLoadHooks\n{\n};\nextern SLoadHooks LoadHooks;\n"
                                             "using LoadProgressFn = void (*)(int32_t percent);\n"
                                             "extern LoadProgressFn LoadProgress;\n");
    Write(root / "GAMES/Rulo2/world/WorldGlobals.h",
          "#pragma once\nextern std::vector<CModelEntry*>& IndexTable;\n");
    // app/'s globals headers: the shared ones, the settings, the game's state and the shell's own.
    Write(root / "GAMES/Rulo2/app/AppGlobals.h", "#pragma once\nextern std::vector<CObjectNode*>& Cars;\n");
    Write(root / "GAMES/Rulo2/app/Settings.h", "#pragma once\nextern const char* const SettingsKey;\n");
    Write(root / "GAMES/Rulo2/app/GameState.h", "#pragma once\nextern int32_t GamePhase;\n");
    Write(root / "GAMES/Rulo2/app/ShellGlobals.h", "#pragma once\nextern uint8_t AppActiveFlag;\n");
    // Test files named in PascalCase or after the source they test; a g_ and an m_ only in a
    // text or a comment.
    Write(root / "tests/world/Load_test.cpp",
          "const char* kBad = \"extern int g_Bad;\";\nconst char* kChunk = \"m_pos\";\n");
    // g_ and m_ inside comments and string literals are accepted, unlike the cases that use them
    // in code.
    Write(root / "tests/System/sList_test.cpp", "// g_Bad and m_count are words of a comment only.\n");
    return root;
}

} // namespace

// Checks the real source tree. The script's output is printed only when it fails.
TEST(FloorPlan, TheProjectKeepsIt)
{
    const CheckRun run = RunCheck(VAREK_SOURCE_DIR);
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

TEST(FloorPlan, EachForbiddenIncludeOrDeclarationFailsTheCheck)
{
    struct Case
    {
        const char* file;
        const char* text;
        const char* rule; // a word of the rule's message
    };
    // Each case is written into its own fresh clean tree, so the file it adds or overwrites is the
    // tree's one fault. The last case overwrites CLocatorNode.cpp's exempted include with an
    // allowed one, and the check then reports that exception as unneeded.
    const Case cases[] = {
        {"LIBS/System/sBad.h", "#include \"GAMES/Rulo2/world/CNode.h\"\n", "must not include the game"},
        {"platform/win/Bad.cpp", "#  include \"GAMES/Rulo2/DirectX.h\"\n", "must not include the game"},
        {"launcher/Bad.cpp", "#include \"GAMES/Rulo2/app/Settings.h\"\n", "must not include the game"},
        {"GAMES/Rulo2/world/Bad.cpp", "#include \"GAMES/Rulo2/app/ScreenResults.h\"\n",
         "shared shell headers"},
        {"GAMES/Rulo2/DirectX.cpp", "#include \"GAMES/Rulo2/app/GameStep.h\"\n", "shared shell headers"},
        {"GAMES/Rulo2/render/Bad.cpp", "#include \"GAMES/Rulo2/Rulo2.h\"\n", "application object"},
        {"GAMES/Rulo2/editor/Bad.cpp", "#include \"GAMES/Rulo2/app/InstallApp.h\"\n", "application object"},
        {"GAMES/Rulo2/app/GameClock.h", "const char* GetDisplayText(const char* key);\n", "GetDisplayText"},
        {"GAMES/Rulo2/world/Bad.h", "extern SBadHooks g_BadHooks;\n", "hook table"},
        {"GAMES/Rulo2/world/Bad.h", "struct LoadingHooks\n{\n};\nextern LoadingHooks BadHooks;\n",
         "its struct S<Name>Hooks"},
        {"GAMES/Rulo2/world/Bad.cpp", "int32_t g_BadCount = 0;\n", "no g_ prefix"},
        {"tests/navigation/Bad.h", "inline int Bad() { return g_bad; }\n", "no g_ prefix"},
        {"GAMES/Rulo2/world/Bad.h", "class CBad\n{\n    int m_count = 0;\n};\n", "no m_ prefix"},
        {"platform/win/Bad.cpp", "void Bad(SBad& bad) { bad.m_count = 1; } // counted\n", "no m_ prefix"},
        {"tests/world/load_map_test.cpp", "// A test.\n", "PascalCase"},
        {"tests/world/loadMap_test.cpp", "// A test.\n", "PascalCase"},
        {"GAMES/Rulo2/render/Bad.h", "#pragma once\nclass CBad;\nextern CBad* Bad;\n", "RenderGlobals.h"},
        {"GAMES/Rulo2/behaviour/Bad.h", "extern const char* const kBadNames[4];\n", "BehaviourGlobals.h"},
        {"GAMES/Rulo2/interface/Bad.h", "extern std::vector<CBad*> BadList;\n", "InterfaceGlobals.h"},
        {"GAMES/Rulo2/navigation/Bad.h", "extern uint8_t BadA,\n    BadB;\n", "NavigationGlobals.h"},
        {"GAMES/Rulo2/editor/sub/Bad.h", "extern int32_t BadCount; // counted\n", "EditorGlobals.h"},
        {"GAMES/Rulo2/world/Bad.h", "extern std::vector<CModelEntry*>& BadTable;\n", "WorldGlobals.h"},
        {"GAMES/Rulo2/world/Bad.h", "using BadId = uint32_t;\nextern BadId NextBadId;\n", "WorldGlobals.h"},
        {"GAMES/Rulo2/app/Bad.h", "extern std::string BadFileName;\n", "ShellGlobals.h"},
        // A shared header of app/ holds a class's one instance, not another global.
        {"GAMES/Rulo2/app/SaveGame.h",
         "class CSaveManager\n{\n};\nextern CSaveManager SaveManager;\nextern float BadCapacity;\n",
         "AppGlobals.h"},
        {"GAMES/Rulo2/world/Bad.cpp", "#include \"GAMES/Rulo2/render/Frame.h\"\n", "against the layers"},
        {"GAMES/Rulo2/interface/CTextTree.h", "#include \"GAMES/Rulo2/world/Load.h\"\n",
         "against the layers"},
        {"GAMES/Rulo2/garden/Bad.cpp", "#include \"GAMES/Rulo2/world/Load.h\"\n", "in no layer"},
        {"GAMES/Rulo2/world/CLocatorNode.cpp", "#include \"GAMES/Rulo2/world/Load.h\"\n", "no longer needs"},
    };
    // The clean tree has to pass first. Without this, a broken fixture would make every case exit
    // 1 and look like a correct failure.
    const fs::path clean = CleanTree("clean");
    const CheckRun cleanRun = RunCheck(clean);
    ASSERT_EQ(cleanRun.exitCode, 0) << cleanRun.output;
    fs::remove_all(clean);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // A new tree each time, because a file left by one case would fail the next for the wrong
        // rule. CleanTree's remove_all clears the reused name.
        const fs::path root = CleanTree("bad");
        // Adds a new file or replaces one of the clean tree's files, such as GameClock.h or
        // CTextTree.h.
        Write(root / c.file, c.text);
        const CheckRun run = RunCheck(root);
        // Exactly 1, so a crash or a shell error (-1 or another code) does not count as the rule
        // firing.
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.output.find(c.rule), std::string::npos) << run.output;
        // The message must name the offending file as well as the rule.
        EXPECT_NE(run.output.find(c.file), std::string::npos) << run.output;
        fs::remove_all(root);
    }
}
