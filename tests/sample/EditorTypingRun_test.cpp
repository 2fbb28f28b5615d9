// The editor's tool windows and dialogs take values as a level designer gives them: a click
// into a field, typed characters and Return (or the dialog's OK button). What is typed is
// what the saved world holds.
#include "tests/sample/SampleTestUtil.h"

#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace sampletest;
using sampletest::RunEditor;

// The front door's Story and the jewellery's weight and value, each typed into the Object
// Properties window character by character after a click into its field, the old text taken
// back with Backspace and the value given with Return, are what the saved world holds. So are
// two group names edited in the World Tree: one given up with Escape, one given with Return.
// The click puts the cursor behind the field's text, also behind a name longer than a few
// characters; a click on the door's Locked box ticks it. Values the fields cannot hold are
// refused with a word, and the fields show again what is kept. An object given its
// definition's data again keeps the definition's "Process When Visible" and "Process Always".
TEST(EditorTypingRun, ValuesTypedIntoTheObjectPropertiesGoIntoTheSavedWorld)
{
    const fs::path dir = TempFolder("editor_typing_run");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    std::string script = "3 command 32837                      # View World-Tree\n"
                         "4 tree 198 select World\\Haus_A\\Stockwerk_1\\aussen\\Door_Left\n"
                         "5 command 32977                      # View Object-Properties\n"
                         // A group's rename given up with Escape: the old name stays, and the keys go
                         // where the designer clicks next.
                         "6 tree 198 rclick World\\Haus_C\n"
                         "7 command 32897                      # Rename Group\n"
                         "9 char Villa\n"
                         "10 key ESCAPE press\n"
                         "11 clickcontrol 340 1264             # Locked\n"
                         "13 clickcontrol 340 1133             # into the Story field, behind its 0\n"
                         "14 key BACK press\n"
                         "15 char 4\n"
                         "16 char 2\n"
                         "17 key RETURN press\n"
                         "18 clickcontrol 340 1247             # WorkingTime: 12\n"
                         "19 key BACK press\n"
                         "20 key BACK press\n"
                         "21 char 0.1234567\n"
                         "22 key RETURN press\n"
                         "24 tree 198 select World\\Haus_C\\Stockwerk_1\\innen\\Tresor\\Schmuck\n"
                         "25 snapshot kept.bmp\n";
    // Typed after a click into the field and as many Backspaces, then Return.
    int frame = 26;
    auto type = [&](int field, int backs, const std::string& text) {
        script += std::to_string(frame++) + " clickcontrol 340 " + std::to_string(field) + "\n";
        for (int i = 0; i < backs; ++i)
            script += std::to_string(frame++) + " key BACK press\n";
        script += std::to_string(frame++) + " char " + text + "\n";
        script += std::to_string(frame++) + " key RETURN press\n";
    };
    type(1149, 4, "atz");         // ID: Schmuck becomes Schatz
    type(1193, 4, "abc");         // Weight: 0.02
    type(1195, 4, "-1e30");       // Value: 5000
    type(1133, 1, "99999999999"); // Story: 0
    script += std::to_string(++frame) + " snapshot refused.bmp\n";
    frame += 2;
    type(1193, 1, "35");
    script += std::to_string(frame++) + " clickcontrol 340 1195\n";
    for (int i = 0; i < 4; ++i)
        script += std::to_string(frame++) + " key BACK press\n";
    script += std::to_string(frame) + " char 7\n" + std::to_string(frame + 1) + " char 250\n" +
              std::to_string(frame + 2) + " key RETURN press\n";
    frame += 3;
    // The alarm system given its definition's data again, then a Story of its own: it keeps
    // working out of view, as its definition does.
    script += std::to_string(frame + 1) +
              " tree 198 select World\\Haus_C\\Stockwerk_1\\innen\\Alarmanlage\n" +
              std::to_string(frame + 3) + " clickcontrol 340 1111             # Reset To Default\n";
    frame += 6;
    type(1133, 1, "3");
    // The door again: its WorkingTime's last digit typed anew leaves the number it shows.
    script += std::to_string(frame + 1) + " tree 198 select World\\Haus_A\\Stockwerk_1\\aussen\\Door_Left\n";
    frame += 3;
    type(1247, 1, "7");
    ++frame;
    script +=
        std::to_string(frame) + " tree 198 rclick World\\Haus_D\n" + // another rename, given with Return
        std::to_string(frame + 1) + " command 32897                     # Rename Group\n" +
        std::to_string(frame + 3) + " char Villa\n" + std::to_string(frame + 4) + " key RETURN press\n" +
        std::to_string(frame + 6) + " command 32825                     # Save World\n" +
        std::to_string(frame + 8) + " command 32771                     # Exit\n";
    std::ofstream(dir / "script.txt") << script;
    const int rc = RunEditor(dir, frame + 10);
    const std::string log = ReadText(dir / "log.txt"), output = ReadText(dir / "output.txt");
    ASSERT_EQ(rc, 0) << output << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_EQ(log.find("outside the window"), std::string::npos) << log;
    EXPECT_NE(log.find("Click on control 1133 of window 340 at "), std::string::npos) << log;
    // Saved just before: Exit has nothing to ask.
    EXPECT_EQ(log.find("changes that are not saved"), std::string::npos) << log;
    const std::string dump = DumpAfterFirstLine(dir, "Varek.wld");
    EXPECT_NE(dump.find("\n  group \"Haus_C\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("\n  group \"Villa\""), std::string::npos) << dump;
    EXPECT_EQ(dump.find("\n  group \"Haus_D\""), std::string::npos) << dump;
    EXPECT_EQ(dump.find("group \"Villa\""), dump.rfind("group \"Villa\"")) << dump;

    for (const char* refusal : {"Please enter a number.", "Please enter a number between 0 and 1000000000.",
                                "Please enter an integer between 0 and 100."})
        EXPECT_NE(output.find(std::string("MessageBox [] ") + refusal + " -> OK"), std::string::npos)
            << refusal << "\n"
            << output;
    // Refused, Weight, Value and Story show what they showed before the typing.
    const std::vector<uint8_t> kept = ReadBytes(dir / "kept.bmp"), refused = ReadBytes(dir / "refused.bmp");
    EXPECT_EQ(DifferingPixels(kept, refused, 450, 45, 640, 92), 0) << "Weight and Value";
    EXPECT_EQ(DifferingPixels(kept, refused, 345, 121, 450, 142), 0) << "Story";

    const std::string logic = WorldLogic(dir);
    const std::string door = LogicBlockOf(logic, "Door_Left");
    EXPECT_NE(door.find("\"Door_Left\" level 42 "), std::string::npos) << door;
    EXPECT_NE(door.find("conditions of kind 7: open 0 locked 1 "), std::string::npos) << door;
    EXPECT_NE(door.find("WorkingTime: 0.123457 (0x3dfcd6de)"), std::string::npos) << "0.1234567\n" << door;
    const std::string alarm = LogicBlockOf(logic, "Alarmanlage");
    EXPECT_NE(
        alarm.find("\"Alarmanlage\" level 3 Clickable 1 \"Process When Visible\" 1 \"Process Always\" 1"),
        std::string::npos)
        << alarm;
    const std::string loot = LogicBlockOf(logic, "Schmuck");
    EXPECT_NE(loot.find("kind 1 \"Schatz\" level 0 "), std::string::npos) << loot;
    EXPECT_NE(loot.find("Weight: 0.035 "), std::string::npos) << loot;
    EXPECT_NE(loot.find("Value: 7250 "), std::string::npos) << loot;
    // A task parameter naming a placed object without a name of its own shows the name the
    // editor's trees give it: its definition's.
    EXPECT_NE(logic.find("        Object = Tresor\n"), std::string::npos) << logic;
    EXPECT_EQ(logic.find("Object = \n"), std::string::npos) << logic;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// The door's new dependency gets its timer typed into Edit Dependency, which opens beside the
// Dependency List at the right edge of the editor's window and stays whole within it, its
// timer fields reachable; the saved world holds the time typed, and its "+/- (Sec)" within a day. The Texture
// Manager's status line lies inside its window.
TEST(EditorTypingRun, TheTimerTypedIntoEditDependencyGoesIntoTheSavedWorld)
{
    const fs::path dir = TempFolder("editor_typing_dependency");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    // Values the timer's fields cannot hold, each typed over the field's 0 and given with Return:
    // refused with the field's range, and the field shows its 0 again, so that what is typed next
    // is not refused once more.
    const struct
    {
        int field;
        const char* text;
        const char* refusal;
    } refused[] = {{1136, "1e12", "Please enter an integer between 0 and 23."},
                   {1134, "-5", "Please enter an integer between 0 and 59."},
                   {1137, "-3", "Please enter a number between 0 and 59.9999."},
                   {1133, "99999999999", "Please enter an integer between 0 and 99."}};
    std::string refusing;
    int at = 21;
    for (const auto& r : refused) {
        refusing += std::to_string(at) + " clickcontrol 347 " + std::to_string(r.field) + "\n" +
                    std::to_string(at + 1) + " key BACK press\n" + std::to_string(at + 2) + " char " +
                    r.text + "\n" + std::to_string(at + 3) + " key RETURN press\n";
        at += 5;
    }
    // The lines of the valid values come after them.
    const int shift = at - 21;
    auto f = [&](int frame) { return std::to_string(frame + shift); };
    std::ofstream(dir / "script.txt")
        << "3 command 32837                      # View World-Tree\n"
           "4 tree 198 select World\\Haus_A\\Stockwerk_1\\aussen\\Door_Left\n"
           "5 command 32977                      # View Object-Properties\n"
           "6 control 340 1110                   # Show Main-Task-List\n"
           "7 tree 339 rclick\n"
           "7 dialog 344 wait\n"
           "7 command 32958                      # Add Task...\n"
        // A Door task, chosen from the Tactic list.
        << ChosenFromList(8, 344, 1119, "Door")
        << "13 clickcontrol 344 1                 # OK\n"
           "16 tree 343 rclick\n"
           "17 command 32962                     # Add Dependency...\n"
           "19 clickcontrol 347 1294             # Timer on\n"
        << refusing << f(21) << " clickcontrol 347 1136             # Hour: 0\n"
        << f(22) << " key BACK press\n"
        << f(23) << " char 1\n"
        << f(24) << " clickcontrol 347 1134             # Min: 0\n"
        << f(25) << " key BACK press\n"
        << f(26) << " char 2\n"
        << f(27) << " clickcontrol 347 1137             # Sec: 0\n"
        << f(28) << " key BACK press\n"
        << f(29) << " char 3.4\n"
        << f(30) << " clickcontrol 347 1143             # +/- (Sec): 0\n"
        << f(31) << " key BACK press\n"
        << f(32) << " char 3000000\n"
        << f(33) << " key RETURN press                  # refused: more than a day\n"
        << f(36) << " clickcontrol 347 1143             # behind the 0 it shows again\n"
        << f(37) << " key BACK press\n"
        << f(44) << " char 90\n"
        << f(45) << " key RETURN press                  # the time given: the dialog ends as with OK\n"
        << f(50) << " command 32825                     # Save World\n"
        << f(51) << " command 32809                     # Model View\n"
        << f(51) << " command 32838                     # View Texture-Manager\n"
        << f(53) << " clickcontrol 202 1032             # its status line\n"
        << f(55) << " command 32771                     # Exit\n";
    const int rc = RunEditor(dir, 56 + shift);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_EQ(log.find("outside the window"), std::string::npos) << log;
    EXPECT_NE(log.find("Click on control 1032 of window 202 at "), std::string::npos) << log;

    // Its "+/- (Sec)" goes into the world in milliseconds: three million seconds were multiplied
    // past the word's range and kept as -1294967296 ms without a word. More than a day is
    // refused, and what the designer types then is kept.
    EXPECT_EQ(
        Occurrences(ReadText(dir / "output.txt"), "] Please enter an integer between 0 and 86400. -> OK"), 1u)
        << ReadText(dir / "output.txt");
    for (const auto& r : refused)
        EXPECT_EQ(Occurrences(ReadText(dir / "output.txt"), std::string("] ") + r.refusal + " -> OK"), 1u)
            << r.text << "\n"
            << ReadText(dir / "output.txt");
    const std::string door = LogicBlockOf(WorldLogic(dir), "Door_Left");
    EXPECT_NE(door.find("dependency 2: Timer 01:02.03,4 (0 linked tasks) tolerance 90000 ms"),
              std::string::npos)
        << door;
    // The door's panel values as the Object Properties show them.
    EXPECT_NE(door.find("Material: 1 Wood "), std::string::npos) << door;
    EXPECT_NE(door.find("CrackType: 1 PickLocks "), std::string::npos) << door;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// The World Tree takes the keys once the designer has clicked in it: a group renamed through
// its menu shows the name being typed dark on white; the down arrow moves to the next group,
// F2 edits that one's name, the right arrow opens it and F5 fills the tree afresh (closed
// again). The saved world holds both names. A name with the code page's dashes, quotes and euro
// sign shows them, not the '?' of a letter the font lacks: the row beside it, named with '?' in
// their places, looks otherwise. A group named in UTF-8 in the world file shows as the same name
// typed into the tree does.
TEST(EditorTypingRun, TheWorldTreeTakesItsKeysAndShowsTheNameBeingTyped)
{
    const fs::path dir = TempFolder("editor_typing_tree_keys");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    // Haus_E named "Hütte" in UTF-8, as an older import or another tool left a name in the
    // world file (the same length, so the file stays whole).
    std::string world = ReadText(dir / "Varek.wld");
    const size_t house = world.find(std::string("Haus_E\0", 7));
    ASSERT_NE(house, std::string::npos);
    world.replace(house, 6, "H\xC3\xBCtte");
    std::ofstream(dir / "Varek.wld", std::ios::binary) << world;
    std::ofstream(dir / "script.txt") << "3 command 32837                      # View World-Tree\n"
                                         "4 tree 198 rclick World\\Haus_A\n"
                                         "5 command 32897                      # Rename Group\n"
                                         "7 char Villa\n"
                                         "8 snapshot typing.bmp\n"
                                         "9 key RETURN press\n"
                                         "11 key DOWN press                    # onto Haus_B\n"
                                         "13 key F2 press\n"
                                         "15 char Laube\n"
                                         "16 key RETURN press\n"
                                         "18 key RIGHT press                   # Laube opened\n"
                                         "20 snapshot opened.bmp\n"
                                         "21 key F5 press\n"
                                         "23 snapshot filled.bmp\n"
                                         "24 tree 198 rclick World\\Haus_C\n"
                                         "25 command 32897                     # Rename Group\n"
                                         "27 char \"Ede\u2019s \u201eKiste\u201c \u2013 5 \u20ac\"\n"
                                         "28 key RETURN press\n"
                                         "30 tree 198 rclick World\\Haus_D\n"
                                         "31 command 32897                     # Rename Group\n"
                                         "33 char \"Ede?s ?Kiste? ? 5 ?\"\n"
                                         "34 key RETURN press\n"
                                         "35 tree 198 select World\\Strasse\n"
                                         "37 snapshot letters.bmp\n"
                                         "38 tree 198 rclick World\\Hinterhof\n"
                                         "39 command 32897                     # Rename Group\n"
                                         "41 char H\xC3\xBCtte\n"
                                         "42 key RETURN press\n"
                                         "44 tree 198 select World\\H\xC3\xBCtte   # the one of the file\n"
                                         "45 tree 198 select World\\Regie\n"
                                         "47 snapshot names.bmp\n"
                                         "48 command 32825                     # Save World\n"
                                         "50 command 32771                     # Exit\n";
    const int rc = RunEditor(dir, 52);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    const std::string dump = DumpAfterFirstLine(dir, "Varek.wld");
    EXPECT_NE(dump.find("\n  group \"Villa\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("\n  group \"Laube\""), std::string::npos) << dump;
    EXPECT_EQ(dump.find("\n  group \"Haus_A\""), std::string::npos) << dump;
    EXPECT_EQ(dump.find("\n  group \"Haus_B\""), std::string::npos) << dump;

    // The name field over Haus_A's row (the third): a white back with dark letters.
    const std::vector<uint8_t> typing = ReadBytes(dir / "typing.bmp");
    const SRegion field = Mean(typing, 62, 84, 140, 96);
    EXPECT_GT(field.r + field.g + field.b, 3 * 200.0);
    int dark = 0;
    for (int y = 84; y < 96; ++y)
        for (int x = 62; x < 140; ++x) {
            int w = 0, h = 0;
            uint32_t rgb = 0;
            if (BmpPixel(typing, x, y, &w, &h, &rgb) && (rgb >> 16) < 90 && ((rgb >> 8) & 0xFF) < 90 &&
                (rgb & 0xFF) < 90)
                ++dark;
        }
    EXPECT_GT(dark, 30) << "the typed name is not readable in its field";
    // Opened, Laube's floors take the rows below it; filled afresh, the tree shows the groups
    // closed again, as before.
    const std::vector<uint8_t> opened = ReadBytes(dir / "opened.bmp"), filled = ReadBytes(dir / "filled.bmp");
    EXPECT_GT(DifferingPixels(typing, opened, 20, 122, 240, 178), 200);
    EXPECT_LT(DifferingPixels(typing, filled, 20, 122, 240, 178), 20);
    // Haus_C's and Haus_D's rows, the fifth and the sixth: the dark pixels of their names.
    const std::vector<uint8_t> letters = ReadBytes(dir / "letters.bmp");
    const auto ink = [&](int x, int y) {
        int w = 0, h = 0;
        uint32_t rgb = 0;
        return BmpPixel(letters, x, y, &w, &h, &rgb) &&
               ((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF) < 3 * 128;
    };
    int inked = 0, unlike = 0;
    for (int y = 120; y < 140; ++y)
        for (int x = 40; x < 240; ++x) {
            inked += ink(x, y);
            unlike += ink(x, y) != ink(x, y + 20);
        }
    EXPECT_GT(inked, 60) << "no name in the fifth row";
    EXPECT_GT(unlike, 40) << "the dashes, quotes and euro sign are drawn as '?'";
    EXPECT_NE(dump.find("\n  group \"Ede\u2019s \u201eKiste\u201c \u2013 5 \u20ac\""), std::string::npos)
        << dump;
    // Hinterhof, named "Hütte" by typing, and the UTF-8 name of the file below it: the two rows
    // look alike (before, the file's name showed doubled, "HÃ¼tte").
    const std::vector<uint8_t> names = ReadBytes(dir / "names.bmp");
    const auto nameInk = [&](int x, int y) {
        int w = 0, h = 0;
        uint32_t rgb = 0;
        return BmpPixel(names, x, y, &w, &h, &rgb) &&
               ((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF) < 3 * 128;
    };
    int typedInk = 0, differing = 0;
    for (int y = 199; y < 219; ++y)
        for (int x = 40; x < 240; ++x) {
            typedInk += nameInk(x, y);
            differing += nameInk(x, y) != nameInk(x, y + 20);
        }
    EXPECT_GT(typedInk, 60) << "no typed name in its row";
    EXPECT_LT(differing, 5) << "the file's UTF-8 name is drawn otherwise than the typed one";
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

} // namespace
