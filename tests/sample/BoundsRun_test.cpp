// Waits and work whose length a file decides, met as a player and a designer meet them: a movie
// whose time stamps leap ahead, an action edited down to no length; and a ground larger than the
// path finder maps.
#include "tests/sample/BurglaryLevel.h"
#include "tests/sample/OddValues.h"
#include "tests/sample/SampleTestUtil.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace sampletest;

class BoundsRun : public GameInstallation
{
};

// Editor script lines from `frame`: the back yard's caretaker chosen in the World Tree (the
// Object Properties open), his Task List shown and the pauses of his walk to the fuse box typed over
// the values it holds, each in its parameter's window, a Back a frame. Returns the next free frame.
int TheCaretakersPausesTyped(std::string& lines, int frame, const std::string& from, const std::string& to,
                             const std::string& typed)
{
    auto at = [&](int f, const std::string& text) { lines += std::to_string(f) + " " + text + "\n"; };
    at(frame, "tree 198 select World\\Hinterhof\\Hausmeister");
    at(frame + 1, "clickcontrol 340 1110             # Show Main-Task-List");
    int f = frame + 4;
    for (const auto& [label, value] :
         {std::pair{"random from (ms) = ", from}, std::pair{"random to (ms) = ", to}}) {
        const std::string line = std::string("00:00.00,0  Action Walk\\") + label + value;
        at(f, "dialog 361 wait");
        at(f, "tree 339 select " + line);
        at(f, "tree 339 dblclick " + line);
        at(++f, "clickcontrol 361 1164");
        for (size_t back = 0; back < value.size(); ++back)
            at(++f, "key BACK press");
        at(++f, "char " + typed);
        at(++f, "clickcontrol 361 1                 # OK");
        f += 3;
    }
    return f;
}

// The caretaker's last place in the log is by the fuse box, where his walk ends.
bool AtTheFuseBox(const std::string& log)
{
    const std::vector<SPlace> places = HeroPlaces(log, "\\Hinterhof\\Hausmeister");
    float x = 0, y = 0, z = 0;
    return !places.empty() && std::sscanf(places.back().where.c_str(), "%f %f %f", &x, &y, &z) == 3 &&
           std::hypot(x - -3.0f, z - -2.1f) < 0.12f;
}

// The intro movie re-encoded with its time stamps ten minutes on from its sixth frame: its first
// frames show, the picture then waits for its time, and Esc pressed meanwhile skips the movie at
// once; the game goes on to its frames.
TEST_F(BoundsRun, EscSkipsAnIntroWhoseTimeStampsLeapTenMinutesAhead)
{
    const fs::path movie = dir / "movies" / "movie0.mpg";
    const std::string make = "ffmpeg -nostdin -y -loglevel error -i " + Quote(movie) +
                             " -vf \"setpts='if(gte(N,5),PTS+600/TB,PTS)'\" -fps_mode passthrough -an "
                             "-threads 1 -c:v mpeg1video -q:v 4 -f mpeg " +
                             Quote(dir / "leap.mpg") + " && mv " + Quote(dir / "leap.mpg") + " " +
                             Quote(movie);
    ASSERT_EQ(std::system(make.c_str()), 0);
    std::ofstream(dir / "script.txt") << "0 inmovie 30 key ESCAPE press   # a moment into the movie\n";
    const auto start = std::chrono::steady_clock::now();
    // Held for the leap, the run would last ten minutes: it is given far less.
    const int rc = RunCommand("cd " + Quote(dir) + " && env XDG_CONFIG_HOME=" + Quote(dir / "config") +
                              " LSAN_OPTIONS=detect_leaks=0 VAREK_EXIT_AFTER_FRAMES=3 VAREK_FIXED_STEP=1"
                              " VAREK_INPUT_SCRIPT=script.txt timeout -k 5 60 ./Varek -window -logging"
                              " > output.txt 2>&1");
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(rc, 0) << "after " << seconds << " s\n" << ReadText(dir / "output.txt");
    EXPECT_LT(seconds, 30);
    const std::string log = ReadText(dir / "log.txt");
    EXPECT_NE(log.find("Scripted run ended after 3 frames"), std::string::npos) << log;
    EXPECT_EQ(log.find("Screen opened: options"), std::string::npos) << log;
}

// A designer sets the end of the front door's opening at its start (the Object Editor: Down twice
// to the end, Home), takes its speed down as far as the keys go and saves the world; the speed
// stays above 0 (it went to 0, where a play-once action never moved); in the game the hero opens
// Haus_B's door with the bubble's hand. The opening takes no time: it is over at once, and the hero
// goes in when told.
// The same designer gives Haus_C's locked door a working time of a thousand million seconds (a
// lock nobody picks); planning the burglary, the hero sets the picklock to it and is still at work
// as the clock runs on: the crack takes half a day, with a word in the log. The end time wrapped
// and the door opened at once.
TEST_F(BoundsRun, AnOpeningOfNoLengthEndsAtOnceAndTheHeroTakesTheNextOrder)
{
    std::error_code ec;
    ASSERT_NO_FATAL_FAILURE(JoinTheEditorAt640(dir));
    // The caretaker's pauses typed in after the lock's time; the rest follows from frame `n`.
    std::string caretaker;
    const int n = TheCaretakersPausesTyped(caretaker, 13, "4000", "6000", "50000000");
    auto at = [n](int frame) { return std::to_string(n + frame - 13) + " "; };
    // Shift held, each Left takes the speed ten down.
    std::string tenDown;
    for (int frame = 27; frame <= 37; ++frame)
        tenDown += at(frame) + "key LEFT press\n";
    std::ofstream(dir / "script.txt")
        << "3 command 32837                      # View World-Tree\n"
           "4 tree 198 select World\\Haus_C\\Stockwerk_1\\aussen\\Door_Locked_Left\n"
           "5 command 32977                      # View Object-Properties\n"
           "8 clickcontrol 340 1247              # WorkingTime: 12\n"
           "9 key BACK press\n"
           "10 key BACK press\n"
           "11 char 1000000000\n"
           "12 key RETURN press\n"
        << caretaker << at(13) << "close 340\n"
        << at(14) << "close 198\n"
        << at(15) << "command 32784                     # View Model-List\n"
        << at(16) << "tree 190 dblclick Objects\\Doors and windows\\Door_Right\n"
        << at(18) << "tree 190 select Objects\\Doors and windows\\Door_Right\\OPENING\n"
        << at(19) << "command 32811                     # Object Editor\n"
        << at(21) << "click right 200 150               # the view takes the keys\n"
        << at(22) << "key DOWN press\n"
        << at(23) << "key DOWN press                    # the end\n"
        << at(24) << "key HOME press                    # at the start\n"
        << at(25) << "key DOWN press                    # the speed, 100 %\n"
        << at(26) << "key SHIFT down\n"
        << tenDown << at(38) << "key SHIFT up\n"
        << at(40) << "command 32825                     # Save World\n"
        << at(41) << "answer ok\n"
        << at(43) << "command 32771                     # Exit\n";
    ASSERT_EQ(RunEditor(dir, n + 33), 0) << ReadText(dir / "output.txt") << ReadText(dir / "log.txt");
    EXPECT_EQ(ReadText(dir / "log.txt").find("Script:"), std::string::npos) << ReadText(dir / "log.txt");
    const std::string dump = DumpAfterFirstLine(dir, "Varek.wld");
    const std::string door = LogicBlockOf(WorldLogic(dir), "Door_Locked_Left");
    EXPECT_NE(door.find("WorkingTime: 1e+09 "), std::string::npos) << door;
    // Eleven times ten down from 100 %, the speed stops above 0: at no speed the opening would
    // never move.
    const size_t opening = StateRecord(ReadBytes(dir / "Varek.wld"), "Door_Right", "OPENING");
    ASSERT_NE(opening, 0u);
    EXPECT_EQ(WordAt(ReadBytes(dir / "Varek.wld"), opening + 12), 1u) << "the speed typed down";

    std::ofstream(dir / "script.txt") << "5 wheel -6\n"
                                         "10 down right 320 240   # the view turned: the road at the top\n"
                                         "12 move 280 240\n"
                                         "14 move 240 240\n"
                                         "16 move 200 240\n"
                                         "18 move 160 240\n"
                                         "20 up right 160 240\n"
                                         "40 click left 550 50    # across the road\n"
                                         "122 click left 450 20   # Haus_B's garden path\n"
                                         "200 point \\Haus_B\\Door_Right\n"
                                         "201 down left\n"
                                         "218 bubble middle\n"
                                         "220 up left\n"
                                         "270 where Hero\n"
                                         "280 click left 300 140  # in, onto the floor\n"
                                         "370 where Hero\n"
                                         "370 where \\Hinterhof\\Hausmeister\n";
    ASSERT_EQ(RunScriptedGame(dir, 372), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    // The caretaker's walk to the fuse box, its pauses typed half a day and more apart: the
    // first comes after half a day, and he is at the box. The time wrapped: he stopped at once,
    // and again after each puff.
    EXPECT_NE(log.find("Action Walk of 'Hausmeister': a pause after 50000000 ms, more than half a day: "
                       "it comes after half a day"),
              std::string::npos)
        << log;
    EXPECT_TRUE(AtTheFuseBox(log)) << log.substr(log.rfind("Where "));
    for (const char* failure : {"not in the view", "no object by that name", "Bubble: not open"})
        EXPECT_EQ(log.find(failure), std::string::npos) << failure << "\n" << log;
    float x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
    const size_t first = log.find("Where Hero at ");
    ASSERT_TRUE(HeroPlaceAfter(log, 0, &x0, &y0, &z0)) << log;
    ASSERT_TRUE(HeroPlaceAfter(log, first + 1, &x1, &y1, &z1)) << log;
    EXPECT_GT(std::hypot(x1 - x0, z1 - z0), 0.3f)
        << "the hero went in: " << x0 << " " << z0 << " -> " << x1 << " " << z1 << "\n"
        << dump;

    // The burglary planned: the picklock taken, then set to Haus_C's front door.
    fs::remove_all(dir / "Savegame", ec);
    std::ofstream(dir / "script.txt") << kPlanAtThePhone << kPickTheFrontDoor
                                      << "990 where Hero\n"
                                         "1050 where Hero\n";
    ASSERT_EQ(RunScriptedGame(dir, 1052), 0) << ReadText(dir / "output.txt");
    const std::string crack = ReadText(dir / "log.txt");
    const size_t begun = crack.find("CRACK-ENDTIME: ");
    ASSERT_NE(begun, std::string::npos) << crack;
    EXPECT_NE(crack.find("more than half a day: it takes half a day"), std::string::npos) << crack;
    // The recording waits once the hero stands: while he works at the lock it runs on.
    EXPECT_EQ(crack.find("Recording paused at ", begun), std::string::npos) << crack.substr(begun);
    const std::vector<SPlace> places = HeroPlaces(crack.substr(begun));
    ASSERT_EQ(places.size(), size_t(2)) << crack;
    EXPECT_GT(places[1].clock - places[0].clock, 2000) << "the clock ran on while he worked\n"
                                                       << crack.substr(begun);

    // The same designer types no time between the caretaker's pauses: he pauses nowhere and is at
    // the box. He stopped every tick, and never got there.
    std::string zero = "3 command 32837                      # View World-Tree\n"
                       "5 command 32977                      # View Object-Properties\n";
    const int saved = TheCaretakersPausesTyped(zero, 6, "50000000", "50000000", "0");
    std::ofstream(dir / "script.txt") << zero << saved << " command 32825   # Save World\n"
                                      << saved + 1 << " answer ok\n"
                                      << saved + 3 << " command 32771   # Exit\n";
    ASSERT_EQ(RunEditor(dir, saved + 6), 0) << ReadText(dir / "output.txt") << ReadText(dir / "log.txt");
    EXPECT_EQ(ReadText(dir / "log.txt").find("Script:"), std::string::npos) << ReadText(dir / "log.txt");
    std::ofstream(dir / "script.txt") << "250 where \\Hinterhof\\Hausmeister\n";
    ASSERT_EQ(RunScriptedGame(dir, 252), 0) << ReadText(dir / "output.txt");
    const std::string still = ReadText(dir / "log.txt");
    EXPECT_EQ(still.find("more than half a day"), std::string::npos) << still;
    EXPECT_TRUE(AtTheFuseBox(still)) << still.substr(still.rfind("Where "));
}

// Haus_C's garden path stretched 2,500 times (500 x 2,250 units, sunk out of sight): no walk map
// holds it. The designer is told when the editor opens the world, naming the path, its size and
// the limit; the game tells the player once as it starts and goes on: the hero, sent to Haus_C's
// door along that path, stays on the pavement, and the path searches that meet it say nothing more.
TEST_F(BoundsRun, AGroundLargerThanAWalkMapIsNamedWhenTheWorldOpensAndWhenTheGameStarts)
{
    std::vector<uint8_t> world = ReadBytes(dir / "Varek.wld");
    int stretched = 0;
    for (const SPlacedNode& n : sampletest::PlacedNodes(world)) {
        const float* p = reinterpret_cast<const float*>(world.data() + n.place);
        if (n.kind == 1 && std::fabs(p[0] + 1.05f) + std::fabs(p[2] - 1.7f) < 1e-4f) {
            PutFloatAt(world, n.place + 4, -50.0f);
            PutFloatAt(world, n.place + 20, 2500.0f);
            ++stretched;
        }
    }
    ASSERT_EQ(stretched, 1);
    std::ofstream(dir / "Varek.wld", std::ios::binary)
        .write(reinterpret_cast<const char*>(world.data()), std::streamsize(world.size()));
    const std::string told =
        "The ground \"\\Strasse\\Gartenweg_lang\" covers 500 x 2250 units.\n"
        "A ground is walked on up to 409 x 409 units, and up to 1638 units along a side: "
        "no one walks on a larger one.\n\n";

    // Told, the designer keeps the world in order with "Remove Invalid Paths" and saves it: the
    // path's ways to the pavement and to the house are his work, not crossed-over paths, and stay.
    ASSERT_NO_FATAL_FAILURE(JoinTheEditorAt640(dir));
    std::ofstream(dir / "script.txt") << "3 command 32837                      # View World-Tree\n"
                                         "4 tree 198 rclick World\n"
                                         "5 command 32991                      # Remove Invalid Paths\n"
                                         "7 command 32825                      # Save World\n";
    ASSERT_EQ(RunEditor(dir, 9), 0) << ReadText(dir / "output.txt");
    const std::string edit = ReadText(dir / "log.txt");
    EXPECT_NE(edit.find("MessageBox [Varek] The world holds a ground too large to walk on.\n\n" + told +
                        "Split it into smaller grounds, or scale it down."),
              std::string::npos)
        << edit;
    EXPECT_NE(edit.find("Checking for crossed-over paths..."), std::string::npos) << edit;
    EXPECT_EQ(edit.find("Invalid path connection found (removed)"), std::string::npos) << edit;
    const std::string dump = DumpAfterFirstLine(dir, "Varek.wld");
    const size_t path = dump.find("model #62 \"Gartenweg_lang\" at (-1.05, -50, 1.7)");
    ASSERT_NE(path, std::string::npos) << dump;
    EXPECT_EQ(dump.substr(path, dump.find('\n', path) - path),
              "model #62 \"Gartenweg_lang\" at (-1.05, -50, 1.7) connections 12 110 blocked 110");

    std::ofstream(dir / "script.txt") << "16 clickobject \\Haus_C\\Stockwerk_1\\aussen\\Door_Locked_Left\n"
                                         "60 where Hero\n";
    ASSERT_EQ(RunScriptedGame(dir, 61), 0) << ReadText(dir / "output.txt");
    const std::string log = ReadText(dir / "log.txt");
    EXPECT_NE(log.find("MessageBox [Varek] The world holds a ground too large to walk on.\n\n" + told +
                       "The game goes on."),
              std::string::npos)
        << log;
    EXPECT_EQ(Occurrences(log, "covers 500 x 2250 units"), 2u) << "the log's line and the box, once each\n"
                                                               << log;
    EXPECT_EQ(log.find("more than a ground map holds"), std::string::npos) << log;
    EXPECT_EQ(log.find("not in the view"), std::string::npos) << log;
    float x = 0, y = 0, z = 0;
    ASSERT_TRUE(HeroPlaceAfter(log, 0, &x, &y, &z)) << log;
    EXPECT_GT(x, -0.95f) << "the hero left the pavement along a path no map holds";
    EXPECT_NE(log.find("Scripted run ended after 61 frames"), std::string::npos) << log;

    // The west pavement stretched to 1,661 units along the street, its far end at the hero: a map
    // of it fits in 64 MB, but a search's cells are 16-bit. It is named too, and the game, whose
    // first walk there once went past the search's cells and ended the program, goes on.
    int pavements = 0;
    for (const SPlacedNode& n : sampletest::PlacedNodes(world))
        if (n.kind == 1 && n.reference == 4) {
            PutFloatAt(world, n.place + 4, 0.02f - 0.0125f * 221.5f);
            PutFloatAt(world, n.place + 8, -829.0f);
            PutFloatAt(world, n.place + 20, 221.5f);
            ++pavements;
        }
    ASSERT_EQ(pavements, 1);
    std::ofstream(dir / "Varek.wld", std::ios::binary)
        .write(reinterpret_cast<const char*>(world.data()), std::streamsize(world.size()));
    std::ofstream(dir / "script.txt") << "";
    ASSERT_EQ(RunScriptedGame(dir, 20), 0) << ReadText(dir / "output.txt");
    const std::string along = ReadText(dir / "log.txt");
    EXPECT_NE(along.find("The ground \"\\Strasse\\Gehweg_West\" covers 100 x 1661 units."), std::string::npos)
        << along;
    EXPECT_NE(along.find("Scripted run ended after 20 frames"), std::string::npos) << along;
}

} // namespace
