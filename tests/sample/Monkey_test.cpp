// The monkey's own tests: `varek-tool monkey` writes the same script for the same seed, and
// scripts the program's parser takes, made of the ids the programs have; scripts/monkey.sh
// finds faults planted in a stand-in program (tests/sample/monkey/plant.sh, never shipped):
// a crash that takes two lines of the script, shrunk to just those two, a hang, whose stack
// it keeps, a log line naming an internal error, files left behind that do not read back whole and,
// in the editor, a world that steps which are no edit changed or a drag that moved what it did not hold.
#include "tests/sample/SampleTestUtil.h"

#include "GAMES/Rulo2/app/ScriptedRun.h"

#include <cstdlib>
#include <map>

namespace {

using namespace sampletest;

class MonkeyRun : public SampleSuite<MonkeyRun>
{
protected:
    // The generator's script for PROGRAM SEED with `length` events; empty when it failed.
    static std::string Generate(const std::string& program, int seed, int length, int frames = 0)
    {
        const fs::path out = *dir / ("monkey_" + program + "_" + std::to_string(seed) + ".txt");
        const int rc = RunCommand(
            "LSAN_OPTIONS=detect_leaks=0 '" + std::string(VAREK_TOOL_PATH) + "' monkey " + program + " " +
            std::to_string(seed) + " " + std::to_string(length) + " --world " + Quote(*dir / "Varek.wld") +
            (frames ? " --frames " + std::to_string(frames) : "") + " >" + Quote(out) + " 2>&1");
        const std::string text = ReadText(out);
        EXPECT_EQ(rc, 0) << text;
        return rc == 0 ? text : std::string();
    }
    // The runner on `script` for the game's place, the plant standing in for the game.
    static int Replay(const fs::path& work, const std::string& script, const std::string& options,
                      std::string& output, const std::string& program = "game")
    {
        std::ofstream(work / "script.txt") << script;
        const fs::path build = fs::path(VAREK_PROGRAM).parent_path().parent_path().parent_path();
        const int rc =
            RunCommand("cd " + Quote(work) + " && bash '" VAREK_SOURCE_DIR "/scripts/monkey.sh' --build " +
                       Quote(build) + " --out " + Quote(work / "out") + " --sample " + Quote(*dir) +
                       " --program-path '" VAREK_SOURCE_DIR "/tests/sample/monkey/plant.sh' " + options +
                       " --replay " + program + " script.txt > monkey.txt 2>&1");
        output = ReadText(work / "monkey.txt");
        return rc;
    }
};

// The script as the runner gives it to the program.
std::string WithoutStarts(const std::string& script)
{
    std::string kept;
    std::istringstream in(script);
    for (std::string line; std::getline(in, line);)
        if (line.find(" start ") == std::string::npos || !std::isdigit(static_cast<unsigned char>(line[0])))
            kept += line + "\n";
    return kept;
}

size_t EventLines(const std::string& script)
{
    size_t n = 0;
    std::istringstream in(script);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])))
            ++n;
    return n;
}

TEST_F(MonkeyRun, TheSameSeedGivesTheSameScriptMadeOfTheProgramsIdsAndTheParserTakesIt)
{
    // What each program's scripts must hold across two seeds: the editor's commands, tool
    // windows, trees and dialogs, the game's held presses on the world's objects, the
    // launcher's buttons.
    const std::map<std::string, std::vector<std::string>> expected = {
        {"game", {"clickobject ", "point ", "bubble ", "wheel ", "key ESCAPE press", "char ", "drop "}},
        {"editor",
         {"command 32837", "control 202 ", "tree 198 ", "tree 190 ", "dialog 1536 ", "dialog 370 ", "answer ",
          "drop "}},
        {"launcher", {"control 111 210", "click left ", "drop "}},
    };
    std::map<std::string, std::string> scripts;
    for (const auto& [program, words] : expected) {
        const std::string first = Generate(program, 7, 400);
        ASSERT_FALSE(first.empty()) << program;
        EXPECT_EQ(Generate(program, 7, 400), first) << program << ": the same seed, another script";
        const std::string second = Generate(program, 8, 400);
        EXPECT_NE(second, first) << program;
        for (const std::string& word : words)
            EXPECT_NE((first + second).find(word), std::string::npos) << program << " lacks '" << word << "'";
        // The program's own parser (the game's verbs are a superset of the launcher's) takes
        // every line but the runner's own "start" lines, which the runner leaves out.
        for (const std::string* script : {&first, &second}) {
            const fs::path file = *dir / ("parse_" + program + ".txt");
            std::ofstream(file) << WithoutStarts(*script);
            ::setenv("VAREK_INPUT_SCRIPT", file.c_str(), 1);
            std::string error;
            EXPECT_TRUE(ReadScriptedRun(error)) << program << ": " << error;
            EXPECT_EQ(ScriptedRun.script.Size(), EventLines(WithoutStarts(*script))) << program;
            ::unsetenv("VAREK_INPUT_SCRIPT");
        }
        // Every file a drop makes comes from a file of the installation, cut or overwritten
        // within it: the runner can make each.
        size_t made = 0;
        std::istringstream in(first + second);
        for (std::string line; std::getline(in, line);) {
            const size_t at = line.find(" # make ");
            if ((line.find(" drop ") == std::string::npos && line.find(" start ") == std::string::npos) ||
                at == std::string::npos)
                continue;
            std::istringstream recipe(line.substr(at + 8));
            std::string how, source;
            recipe >> how >> source;
            ++made;
            if (how == "empty" || how == "folder")
                continue;
            std::error_code ec;
            const uintmax_t size = fs::file_size(*dir / source, ec);
            ASSERT_FALSE(ec) << line;
            ASSERT_TRUE(how == "cut" || how == "flip" || how == "copy") << line;
            int pairs = 0;
            for (std::string word; recipe >> word; ++pairs) {
                const uintmax_t byte = std::stoull(word.substr(0, word.find('=')));
                EXPECT_LT(byte, size) << line;
                EXPECT_EQ(how == "flip", word.find('=') != std::string::npos) << line;
            }
            EXPECT_EQ(pairs > 0, how != "copy") << line;
        }
        EXPECT_GT(made, 0u) << program;
        scripts[program] = first + second;
    }
    ScriptedRun = SScriptedRun();

    // Worlds damaged where their chunks still run up to "EOF ": bytes inside a section, or a
    // section's tag made FF FF FF FF (the tag is followed by its zero length); and in the
    // editor, a world played with F11 a few frames after its drop.
    const std::vector<uint8_t> world = ReadBytes(*dir / "Varek.wld");
    size_t inside = 0, tags = 0, played = 0;
    for (const std::string program : {"game", "editor"}) {
        std::vector<int> drops;
        std::istringstream in(scripts[program]);
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0])))
                continue;
            const int frame = std::stoi(line);
            if (line.find(" drop ") != std::string::npos && line.find(".wld") != std::string::npos)
                drops.push_back(frame);
            if (line.find(" key F11 press") != std::string::npos &&
                std::any_of(drops.begin(), drops.end(),
                            [&](int at) { return frame - at >= 2 && frame - at <= 8; }))
                ++played;
            const size_t at = line.find("-inside.wld # make flip Varek.wld ");
            if (at == std::string::npos)
                continue;
            const std::string pairs = line.substr(line.find("Varek.wld ", at) + 10);
            const size_t tag = std::stoull(pairs);
            if (pairs == std::to_string(tag) + "=ff " + std::to_string(tag + 1) + "=ff " +
                             std::to_string(tag + 2) + "=ff " + std::to_string(tag + 3) + "=ff") {
                ++tags;
                ASSERT_LT(tag + 8, world.size()) << line;
                EXPECT_EQ(std::vector<uint8_t>(world.begin() + ptrdiff_t(tag) + 4,
                                               world.begin() + ptrdiff_t(tag) + 8),
                          std::vector<uint8_t>(4, 0))
                    << line;
            } else {
                ++inside;
            }
        }
    }
    EXPECT_GT(inside, 0u);
    EXPECT_GT(tags, 0u);
    EXPECT_GT(played, 0u);

    // Damage where the chunks' own words lie, dropped (worlds and models) and in place before a
    // start: four bytes where an id was, made "EOF ", "END " or another id, or with a bit flipped;
    // or a value of a body made NaN, infinite, -1 or huge. Seeds enough to see each kind.
    std::string many;
    for (int seed = 20; seed < 32; ++seed)
        many += Generate(seed % 2 ? "game" : "editor", seed, 400);
    std::map<std::string, size_t> seen;
    std::istringstream lines(many);
    for (std::string line; std::getline(lines, line);) {
        const bool start = line.rfind("0 start ", 0) == 0;
        const size_t at = line.find(" # make flip ");
        if (at == std::string::npos || (!start && line.find("-chunk.") == std::string::npos))
            continue;
        std::istringstream recipe(line.substr(at + 13));
        std::string source, word;
        recipe >> source;
        if (start) {
            EXPECT_EQ(line.substr(8, at - 8), source) << "damaged in its own place: " << line;
        }
        const std::vector<uint8_t> bytes = ReadBytes(*dir / source);
        std::vector<uint8_t> now = bytes;
        uintmax_t first = 0;
        int pairs = 0;
        for (; recipe >> word; ++pairs) {
            const uintmax_t byte = std::stoull(word.substr(0, word.find('=')));
            if (pairs == 0)
                first = byte;
            ASSERT_LT(byte, now.size()) << line;
            EXPECT_EQ(byte, first + uintmax_t(pairs)) << line;
            now[byte] = uint8_t(std::stoul(word.substr(word.find('=') + 1), nullptr, 16));
        }
        ASSERT_EQ(pairs, 4) << line;
        EXPECT_EQ(first % 4, 0u) << line;
        const std::string before(bytes.begin() + ptrdiff_t(first), bytes.begin() + ptrdiff_t(first) + 4),
            after(now.begin() + ptrdiff_t(first), now.begin() + ptrdiff_t(first) + 4);
        const bool wasId = std::all_of(before.begin(), before.end(), [](char c) {
            return std::isalnum((unsigned char)c) || c == ' ' || c == '_';
        });
        int bits = 0;
        for (size_t i = 0; i < 4; ++i)
            bits += __builtin_popcount(unsigned(uint8_t(before[i] ^ after[i])));
        const char* kind = after == "EOF "      ? "eof"
                           : after == "END "    ? "end"
                           : wasId && bits == 1 ? "bit"
                           : wasId              ? "id"
                                                : "value";
        ++seen[std::string("damage ") + kind];
        if (start)
            ++seen[std::string("start ") + (std::string(kind) == "value" ? "value" : "id")];
        ++seen[source.substr(source.rfind('.'))];
    }
    for (const char* kind : {"damage eof", "damage end", "damage bit", "damage id", "damage value",
                             "start id", "start value", ".wld", ".tmf"})
        EXPECT_GT(seen[kind], 0u) << kind;

    // A long run goes on to the frame asked for.
    const std::string script = Generate("game", 3, 20, 1500);
    int last = 0;
    std::istringstream in(script);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])))
            last = std::max(last, std::stoi(line));
    EXPECT_GE(last, 1500) << script;
}

TEST_F(MonkeyRun, FindsPlantedFaultsAndShrinksACrashToTheTwoLinesThatMakeIt)
{
    const fs::path work = TempFolder("monkey_plant");
    // Noise around the two lines that crash the plant together.
    std::string script = "# a planted crash\n";
    for (int frame = 1; frame <= 6; ++frame) {
        script += std::to_string(frame) + (frame % 3 ? " click left 100 100\n" : " key A press\n");
        if (frame == 3)
            script += "3 key F7 press\n";
        if (frame == 6)
            script += "6 wheel 3\n";
    }
    std::string output;
    EXPECT_EQ(Replay(work, script, "--shrink", output), 1) << output;
    EXPECT_NE(output.find("finding: crash: signal 11"), std::string::npos) << output;
    const std::string shrunk = ReadText(work / "out" / "runs" / "replay" / "shrunk.txt");
    EXPECT_NE(shrunk.find("\n3 key F7 press\n6 wheel 3\n"), std::string::npos) << shrunk;
    EXPECT_EQ(EventLines(shrunk), 2u) << shrunk;

    // A damaged world made from a drop line's recipe (the plant crashes on a file of a few
    // bytes): the shrunk script keeps that line with its recipe, and its runs make the file.
    const std::string dropping = "1 drop Varek.wld\n"
                                 "2 click left 5 5\n"
                                 "3 drop monkey-drops/3-flip.wld # make flip Varek.wld 7=41\n"
                                 "4 key A press\n"
                                 "5 drop monkey-drops/5-cut.wld # make cut Varek.wld 40\n"
                                 "6 drop monkey-drops/6-folder.wld # make folder\n"
                                 "7 wheel 1\n";
    EXPECT_EQ(Replay(work, dropping, "--shrink", output), 1) << output;
    EXPECT_NE(output.find("finding: crash: signal 11"), std::string::npos) << output;
    const std::string shrunkDrop = ReadText(work / "out" / "runs" / "replay" / "shrunk.txt");
    EXPECT_NE(shrunkDrop.find("\n5 drop monkey-drops/5-cut.wld # make cut Varek.wld 40\n"), std::string::npos)
        << shrunkDrop;
    EXPECT_EQ(EventLines(shrunkDrop), 1u) << shrunkDrop;

    // Each of the other kinds, judged alike; the hung plant's stack is kept.
    const struct
    {
        const char* script;
        const char* options;
        const char* finding;
    } kinds[] = {
        {"3 key F3 press\n", "--hang-seconds 2", "finding: hang"},
        {"2 char Oops\n", "", "finding: internal: Internal error: the plant's planted fault"},
        // Files left behind are read back by the tool: a world or an autosave it does not read
        // whole is a finding; a whole world the run wrote is none.
        {"2 char Left\n", "", "finding: left: left.wld does not read back whole"},
        {"2 char Game\n", "", "finding: left: Savegame/game000.gam does not read back whole"},
        {"2 char Kept\n", "", "no finding"},
        {"2 key F7 press\n", "", "no finding"},
        // After a start of the game the runner looks at the windows: one of the editor's shown
        // over the game is a finding, over the editor's own view none.
        {"2 key F12 press\n2 char Over\n", "", "finding: over the game: Window 400 \"Edit AttackPoints\""},
        {"2 key F12 press\n2 char Under\n", "", "no finding"},
        // The runner makes a dropped file from the recipe the line carries: overwritten bytes
        // where it says; a recipe it cannot follow, or one outside the installation, is a
        // finding of its own.
        {"2 drop monkey-drops/2-flip.wld # make flip Varek.wld 0=00 9=ff\n", "", "finding: crash: signal 11"},
        {"2 drop monkey-drops/2-flip.wld # make flip Varek.wld 1=00\n", "", "no finding"},
        {"2 drop monkey-drops/2-cut.wld # make cut Varek.wld ten\n", "", "finding: exit: the installation"},
        // Damaged for the run and left behind: a world the tool refuses is told, and no finding;
        // as is one damaged in place before the start, whose line the program never sees.
        {"2 drop monkey-drops/2-chunk.wld # make flip Varek.wld 8=45 9=4f 10=46 11=20\n", "", "no finding"},
        {"0 start Varek.wld # make flip Varek.wld 8=45 9=4e 10=44 11=20\n", "", "no finding"},

        {"2 drop monkey-drops/2-cut.wld # make cut Missing.wld 10\n", "", "finding: exit: the installation"},
        {"2 drop ../2-cut.wld # make empty\n", "", "finding: exit: the installation"},
    };
    for (const auto& kind : kinds) {
        EXPECT_EQ(Replay(work, kind.script, kind.options, output),
                  std::string(kind.finding) == "no finding" ? 0 : 1)
            << output;
        EXPECT_NE(output.find(kind.finding), std::string::npos) << output;
        if (std::string(kind.finding) == "finding: hang") {
            EXPECT_NE(ReadText(work / "out" / "runs" / "replay" / "stack.txt").find("no frame for"),
                      std::string::npos);
        }
        if (std::string(kind.script).rfind("0 start ", 0) == 0) {
            const fs::path run = work / "out" / "runs" / "replay";
            EXPECT_EQ(ReadText(run / "script.txt").find("start"), std::string::npos)
                << ReadText(run / "script.txt");
            const std::vector<uint8_t> world = ReadBytes(run / "Varek.wld");
            ASSERT_GT(world.size(), 12u);
            EXPECT_EQ(std::string(world.begin() + 8, world.begin() + 12), "END ");
        }
    }

    // The editor's witnesses of its world (the runner's keepworld lines): around each stretch of
    // steps that are no edit (a window closed, a view shown, the pointer moved) the world before
    // and after; an object those steps moved is a finding, an edit (Delete) is left out. The
    // world as the editor read it is the file it opened.
    EXPECT_EQ(Replay(work,
                     "2 char Moves\n3 click left 5 5\n5 close 198\n6 command 32804\n8 key DELETE press\n"
                     "9 move 4 4\n",
                     "", output, "editor"),
              1)
        << output;
    EXPECT_NE(
        output.find("finding: unasked edit over frames 5 to 6: dump: object #38 \"Bohrer\" at (-2.43, 0.04, "
                    "-2.62) | object #38 \"Bohrer\" at ("),
        std::string::npos)
        << output;
    const std::string witnessed = ReadText(work / "out" / "runs" / "replay" / "script.txt");
    for (const char* line :
         {"0 keepworld monkey-checks/start.wld\n", "4 keepworld monkey-checks/5-6-before.wld\n",
          "7 keepworld monkey-checks/5-6-after.wld\n8 key DELETE press\n8 keepworld "
          "monkey-checks/9-9-before.wld\n9 move 4 4\n10 keepworld monkey-checks/9-9-after.wld\n"})
        EXPECT_NE(witnessed.find(line), std::string::npos) << line << " in\n" << witnessed;
    // A dialog opened by its command, typed into and cancelled is no edit either: a world it
    // changed is a finding, once its probe the frame after the command shows the dialog open; a
    // dialog that did not open (its probe written) leaves its stretch uncompared.
    const std::string cancelled = "3 click left 5 5\n4 dialog 370 wait\n4 command 32894\n"
                                  "6 clickcontrol 370 1174\n7 char Test\n9 clickcontrol 370 2\n12 move 4 4\n";
    EXPECT_EQ(Replay(work, "2 char Cancels\n" + cancelled, "", output, "editor"), 1) << output;
    EXPECT_NE(output.find("finding: unasked edit over frames 4 to 12: dump: object #38 \"Bohrer\""),
              std::string::npos)
        << output;
    const std::string probed = ReadText(work / "out" / "runs" / "replay" / "script.txt");
    for (const char* line :
         {"3 keepworld monkey-checks/4-12-before.wld\n", "5 keepworld monkey-checks/4-12-open-4-370.wld\n",
          "13 keepworld monkey-checks/4-12-after.wld\n"})
        EXPECT_NE(probed.find(line), std::string::npos) << line << " in\n" << probed;
    EXPECT_EQ(Replay(work, "2 char Unopened\n" + cancelled, "", output, "editor"), 0) << output;
    EXPECT_EQ(Replay(work, "2 char Reads\n", "", output, "editor"), 1) << output;
    EXPECT_NE(
        output.find("finding: read back: Varek.wld as the editor wrote it: dump: object #38 \"Bohrer\""),
        std::string::npos)
        << output;
    // A drag of the left button: the places before its press, the selection once pressed and the
    // places after its release; a node that was not selected moved with it is a finding.
    EXPECT_EQ(Replay(work,
                     "2 char Drags\n3 click left 5 5\n4 move 10 10\n4 down left\n5 move 20 20\n6 up left\n",
                     "", output, "editor"),
              1)
        << output;
    EXPECT_NE(
        output.find("finding: drag over frames 4 to 6: moved Stuhl, which was not selected when it began"),
        std::string::npos)
        << output;
    if (!HasFailure())
        fs::remove_all(work);
}

} // namespace

namespace {

using namespace sampletest;

// The monkey's findings, each with its shrunk script.

// editor seed 1015, a hang: a drag begun in the World Tree paused the editor's frames, and the
// paused frames counted for nothing, so the script never came to the button's release and
// VAREK_EXIT_AFTER_FRAMES never ended the run. The run now goes on with the drag held.
TEST(MonkeyFinding, ADragHeldInTheWorldTreeLetsTheScriptedRunGoOnAndEnd)
{
    const fs::path dir = TempFolder("monkey_tree_drag");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    std::ofstream(dir / "script.txt") << "3 command 32837   # View World-Tree\n"
                                         "6 move 40 45\n"
                                         "7 down left       # on an item of the tree\n"
                                         "9 move 45 120     # the drag begins\n";
    // Bounded, as the fault hung the run.
    const int rc =
        RunCommand("cd " + Quote(dir) + " && env XDG_CONFIG_HOME=" + Quote(dir / "config") +
                   " LSAN_OPTIONS=detect_leaks=0 VAREK_NONINTERACTIVE=1 VAREK_FIXED_STEP=1"
                   " VAREK_EXIT_AFTER_FRAMES=16 VAREK_INPUT_SCRIPT=script.txt VAREK_HEARTBEAT=beat.txt"
                   " timeout -s KILL 240 ./VarekEdit -window -logging Varek.wld > output.txt 2>&1");
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_NE(log.find("Scripted run ended after 16 frames"), std::string::npos) << log;
    EXPECT_EQ(ReadText(dir / "beat.txt"), "        15\n");
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

} // namespace
