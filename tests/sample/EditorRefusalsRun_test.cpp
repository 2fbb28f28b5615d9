// What the editor refuses or cannot do, told to the designer who asked for it: a world to exchange
// models with that cannot be read (or only in part), values typed that a field cannot hold,
// files that cannot be read, written or copied. Nothing is lost without a word.
#include "tests/sample/DamagedWorld.h"
#include "tests/sample/SampleTestUtil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace sampletest;

// Update Modellist against a world whose world tree's section id is damaged: the designer is
// told that it was read only in part; an export into it is not written over its file when the
// dialog closes unless the designer agrees (here he does not). A file that is no world and one
// cut short open no exchange: a message names the file and the reason.
TEST(EditorRefusalsRun, AWorldToExchangeWithReadOnlyInPartIsNamedAndNotWrittenBack)
{
    const fs::path dir = TempFolder("editor_refusals_exchange");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    std::vector<uint8_t> world = ReadBytes(dir / "Varek.wld");
    const size_t tree = TopLevelChunk(world, "TREE");
    ASSERT_NE(tree, 0u);
    world[tree + 2] = 'F'; // "TRFE"
    std::ofstream(dir / "other.wld", std::ios::binary)
        .write(reinterpret_cast<const char*>(world.data()), std::streamsize(world.size()));
    std::ofstream(dir / "notaworld.wld") << "Just a text, no world.\n";
    {
        const std::vector<uint8_t> whole = ReadBytes(dir / "Varek.wld");
        std::ofstream(dir / "cut.wld", std::ios::binary)
            .write(reinterpret_cast<const char*>(whole.data()), 1200);
    }
    std::ofstream(dir / "script.txt")
        << "3 dialog 330 wait\n" +
               TypedFileName(3, 1536, "command 32916   # Update Modellist...", "other.wld") +
               "9 clickcontrol 330 1077 \"...\\Doors and windows\\Door_Left\"\n"
               "11 answer yes\n"
               "11 clickcontrol 330 1076             # Export -->\n"
               "14 key RETURN press                  # the dialog closed\n" +
               TypedFileName(16, 1536, "command 32916   # Update Modellist...", "notaworld.wld") +
               TypedFileName(21, 1536, "command 32916   # Update Modellist...", "cut.wld") +
               "27 command 32771                     # Exit\n";
    const int rc = RunEditor(dir, 29);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_EQ(log.find("was not answered"), std::string::npos) << log;
    // Read in part: told when the lists open, asked before the file is written.
    const size_t told = log.find("The world to exchange with could not be read whole.");
    ASSERT_NE(told, std::string::npos) << log;
    EXPECT_NE(log.find("other.wld: the world file is damaged", told), std::string::npos) << log;
    EXPECT_NE(log.find("'" + (dir / "other.wld").string() + "' was read only in part", told),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Write it anyway? -> No", told), std::string::npos) << log;
    EXPECT_EQ(ReadBytes(dir / "other.wld"), world) << "the damaged world was written over";
    EXPECT_FALSE(fs::exists(dir / "other.bak"));
    // No world at all: no exchange opens, and the designer learns which file and why.
    for (const char* file : {"notaworld.wld", "cut.wld"}) {
        const size_t at =
            log.find("The world to exchange with could not be read.\n\n" + (dir / file).string() + ": ");
        EXPECT_NE(at, std::string::npos) << file << "\n" << log;
    }
    // The world being edited is as it was.
    const std::string dump = DumpAfterFirstLine(dir, "Varek.wld");
    EXPECT_NE(dump.find("World tree:"), std::string::npos) << dump;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// The y of each "Laterne" the world dump names, in the dump's order.
std::vector<float> LampHeights(const std::string& dump)
{
    std::vector<float> heights;
    const std::string lamp = "model #8 \"Laterne\" at (";
    for (size_t at = dump.find(lamp); at != std::string::npos; at = dump.find(lamp, at + 1)) {
        float x = 0, y = 0;
        if (std::sscanf(dump.c_str() + at + lamp.size(), "%f, %f", &x, &y) == 2)
            heights.push_back(y);
    }
    return heights;
}

// A street lamp copied and pasted twice in the Perspective view, near and far, stands where the
// lamp placed from the Model List stands: on the ground, as the original does, not on the plane
// through the view's target (above the pavement or sunk into it).
TEST(EditorRefusalsRun, APasteInThePerspectiveViewStandsOnTheGroundAsAPlacedModelDoes)
{
    const fs::path dir = TempFolder("editor_refusals_paste");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    std::ofstream(dir / "script.txt") << "3 command 32837                      # View World-Tree\n"
                                         "4 tree 198 select World\\Strasse\\Laternen\\Laterne\n"
                                         "5 command 32816                      # Copy\n"
                                         "6 move 450 300\n"
                                         "7 click left 450 300                 # pasted near the target\n"
                                         "9 move 520 430\n"
                                         "10 click left 520 430                # and nearer the eye\n"
                                         "11 key ESCAPE press                  # the paste buffer emptied\n"
                                         "12 command 32784                     # View Model-List\n"
                                         "13 tree 190 select Models\\Street\\Baum\n"
                                         "14 tree 190 select Models\\Street\\Laterne # the lamp is chosen\n"
                                         "15 move 380 400\n"
                                         "16 move 400 410\n"
                                         "17 click left 400 410                # placed\n"
                                         "19 command 32825                     # Save World\n"
                                         "21 command 32771                     # Exit\n";
    const int rc = RunEditor(dir, 23);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    const std::string dump = DumpAfterFirstLine(dir, "Varek.wld");
    const std::vector<float> heights = LampHeights(dump);
    ASSERT_EQ(heights.size(), 6u) << dump;
    // The one placed (placed first in the world), the three lamps of the street, the two pasted.
    const float placed = heights[0];
    for (size_t i = 4; i < 6; ++i)
        EXPECT_NEAR(heights[i], placed, 0.005f) << "paste " << i - 3 << "\n" << dump;
    EXPECT_NEAR(placed, heights[1], 0.025f) << dump;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// Script lines from `frame` on: a click into field `field` of window `window`, its text selected
// with Ctrl+A and `text` typed over it (nothing: the field emptied), then Return unless `leave`
// is false. The frame after the last line.
int TypeOver(std::string& script, int frame, int window, int field, const std::string& text,
             bool leave = true)
{
    const auto line = [&](const std::string& what) { script += std::to_string(frame++) + " " + what + "\n"; };
    line("clickcontrol " + std::to_string(window) + " " + std::to_string(field));
    line("key CTRL down");
    line("key A press");
    line("key CTRL up");
    line(text.empty() ? "key BACK press" : "char " + text);
    if (leave)
        line("key RETURN press");
    return frame + 1;
}

// Values the Material Manager and Fog Properties cannot hold are refused with a message: the
// chair's red typed as letters, its blue emptied, its green far above 1 and a stretch below 0;
// the Material Manager then shows again what the material keeps, and the chair looks as before.
// The fog's red of 88200 and -40, its green of 300 and an end of -5 keep Fog Properties open with
// a word; the colour then typed within 0 to 255 is the view's. Clipping planes the view cannot show
// anything between keep Adjust Clipping Plane open.
TEST(EditorRefusalsRun, ColoursAndStretchesAFieldCannotHoldAreRefusedAndTheKeptValuesShown)
{
    const fs::path dir = TempFolder("editor_refusals_values");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    std::string script = "3 command 32784                      # View Model-List\n"
                         "4 tree 190 select Models\\Furniture\\Stuhl\n"
                         "5 command 32809                      # Model View\n"
                         "6 command 32778                      # View Model-Tree\n"
                         "7 tree 183 select Stuhl\\Stuhl\n"
                         "8 command 32885                      # View Material-Manager\n"
                         "9 move 450 240\n"
                         "11 snapshot kept.bmp\n";
    int frame = 12;
    frame = TypeOver(script, frame, 205, 1056, "abc");   // Red: 0.8
    frame = TypeOver(script, frame, 205, 1058, "");      // Blue: 0.8
    frame = TypeOver(script, frame, 205, 1057, "88200"); // Green: 0.8
    frame = TypeOver(script, frame, 205, 1046, "-2");    // the vertical stretch: 1
    script +=
        std::to_string(frame + 1) + " move 450 240\n" + std::to_string(frame + 2) + " snapshot refused.bmp\n";
    frame += 3;
    script += std::to_string(frame) + " command 32807                     # Perspective View\n" +
              std::to_string(frame + 1) + " move 320 240\n" + std::to_string(frame + 2) +
              " wheel -10                        # the fog above the town\n" + std::to_string(frame + 4) +
              " command 32983                     # Fog\n" + std::to_string(frame + 6) +
              " dialog 433 wait\n" + std::to_string(frame + 6) +
              " command 33016                     # Fog Properties...\n";
    frame += 8;
    const auto ok = [&] {
        script += std::to_string(frame) + " clickcontrol 433 1                # OK\n";
        frame += 3;
    };
    frame = TypeOver(script, frame, 433, 1088, "88200", false); // Red: 88
    ok();
    frame = TypeOver(script, frame, 433, 1088, "-40", false);
    ok();
    frame = TypeOver(script, frame, 433, 1088, "200", false);
    frame = TypeOver(script, frame, 433, 1089, "300", false); // Green: 88
    ok();
    frame = TypeOver(script, frame, 433, 1089, "40", false);
    frame = TypeOver(script, frame, 433, 1090, "40", false); // Blue: 80
    frame = TypeOver(script, frame, 433, 1055, "-5", false); // End: 5
    ok();
    frame = TypeOver(script, frame, 433, 1055, "5", false);
    ok();
    script += std::to_string(frame) + " snapshot fog.bmp\n";
    // The fog off, the clipping planes are the view's: a far plane too large for a number and
    // planes with nothing between them are refused; then a far plane of 30 shows the town.
    script += std::to_string(frame + 1) + " command 32983                     # Fog\n" +
              std::to_string(frame + 3) + " dialog 394 wait\n" + std::to_string(frame + 3) +
              " command 32992                     # Adjust Clipping Plane...\n";
    frame += 5;
    const auto okClip = [&] {
        script += std::to_string(frame) + " clickcontrol 394 1                # OK\n";
        frame += 3;
    };
    frame = TypeOver(script, frame, 394, 1191, "1e39", false); // Far: 12
    okClip();
    frame = TypeOver(script, frame, 394, 1191, "30", false);
    frame = TypeOver(script, frame, 394, 1189, "40", false); // Near: 0.1
    okClip();
    frame = TypeOver(script, frame, 394, 1189, "0.1", false);
    okClip();
    script += std::to_string(frame) + " snapshot clipped.bmp\n" + std::to_string(frame + 1) +
              " command 32771                     # Exit\n";
    std::ofstream(dir / "script.txt") << script;
    const int rc = RunEditor(dir, frame + 3);
    const std::string log = ReadText(dir / "log.txt"), output = ReadText(dir / "output.txt");
    ASSERT_EQ(rc, 0) << output << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_EQ(log.find("was not answered"), std::string::npos) << log;
    EXPECT_EQ(Occurrences(output, "] Please enter a number between 0 and 1. -> OK"), 3u) << output;
    EXPECT_EQ(Occurrences(output, "] Please enter a number greater than 0. -> OK"), 1u) << output;
    EXPECT_EQ(Occurrences(output, "] Please enter an integer between 0 and 255. -> OK"), 3u) << output;
    EXPECT_EQ(Occurrences(output, "] Please enter a number. -> OK"), 1u) << output;
    // A fog end behind the eye was taken and written into the settings at exit, which the next
    // start refused ("Stored settings out of range (FogEnd -5)"). The editor keeps the settings'
    // own range.
    EXPECT_EQ(Occurrences(output,
                          "] Please enter a fog start from 0 and an end from 0.2 to 10000, the start not "
                          "beyond the end. -> OK"),
              1u)
        << output;
    const std::string settings = ReadText(dir / "config" / "varek" / "user.reg");
    EXPECT_NE(settings.find("\"FogEnd\"=\"5.000000\""), std::string::npos) << settings;
    EXPECT_EQ(Occurrences(output, "] Please enter a near plane above 0 and a far plane beyond it. -> OK"), 1u)
        << output;
    // The Material Manager shows what it showed before the typing, and the chair is as it was.
    const std::vector<uint8_t> kept = ReadBytes(dir / "kept.bmp"), refused = ReadBytes(dir / "refused.bmp");
    EXPECT_EQ(DifferingPixels(kept, refused, 0, 20, 640, 480), 0);
    // The view clears to the fog's colour as typed at last, (200, 40, 40).
    const std::vector<uint8_t> fog = ReadBytes(dir / "fog.bmp");
    int w = 0, h = 0;
    uint32_t rgb = 0;
    ASSERT_TRUE(BmpPixel(fog, 320, 30, &w, &h, &rgb));
    EXPECT_NEAR(int(rgb >> 16), 200, 8);
    EXPECT_NEAR(int((rgb >> 8) & 0xFF), 40, 8);
    EXPECT_NEAR(int(rgb & 0xFF), 40, 8);
    // The town between the planes typed last: houses, road and grass, not an empty view.
    const SRegion clipped = Mean(ReadBytes(dir / "clipped.bmp"), 200, 200, 440, 460);
    EXPECT_GT(clipped.distinct, 32);
    EXPECT_GT(clipped.r + clipped.g + clipped.b, 90);
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// What the editor could not do with a file, told in a message that names the file and the
// reason: a heightmap too large for the terrain's grid (and what to change) and one that is no
// picture, both given to Terrain Properties before Recalc; Import Texture of a file that is no
// picture; Encode Dialogs.txt with one of its four text files gone; Accumulate Textures, which
// ends with what was copied and what was not.
TEST(EditorRefusalsRun, FilesTheEditorCannotUseAreNamedWithTheReason)
{
    const fs::path dir = TempFolder("editor_refusals_files");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    ASSERT_TRUE(SavePicture(dir / "big.tif", 600, 600,
                            [](int x, int y) { return uint32_t((x + y) % 256) * 0x010101u; }));
    std::ofstream(dir / "broken.tif") << "no picture\n";
    std::ofstream(dir / "broken.bmp") << "no picture either\n";
    {
        // A tiled picture of 2 x 2 grey pixels whose container's size ends after its header:
        // its tile lies past it.
        std::ofstream iff(dir / "short.iff", std::ios::binary);
        auto be = [&iff](uint32_t v) {
            for (int i = 3; i >= 0; --i)
                iff.put(char(v >> (8 * i)));
        };
        iff << "FOR4";
        be(4 + 8 + 24);
        iff << "CIMGTBHD";
        be(24);
        for (uint32_t w : {2u, 2u, 0x00010001u, 1u, 1u, 0u})
            be(w);
        iff << "FOR4";
        be(4 + 8 + 20);
        iff << "TBMPRGBA";
        be(20);
        be(0);
        be(0x00010001u);
        for (int i = 0; i < 12; ++i)
            iff.put(char(0x80));
    }
    fs::remove(dir / "data" / "dialogs_eng_demo.txt");
    fs::remove(dir / "textures" / "fabric.bmp");
    std::ofstream(dir / "script.txt")
        << NewTerrainNamedHill() + "11 tree 198 dblclick World\\Hill\\Hill\n" +
               TypedFileName(13, 1536, "clickcontrol 432 1324   # Browse... the heightmap", "big.tif", 3) +
               "21 control 432 1327                  # Recalc\n" +
               TypedFileName(23, 1536, "clickcontrol 432 1324   # Browse... the heightmap", "broken.tif", 3) +
               "31 control 432 1327                  # Recalc\n"
               "32 key ESCAPE press\n" +
               TypedFileName(34, 1536, "command 32797   # Import Texture...", "broken.bmp") +
               TypedFileName(39, 1536, "command 32797   # Import Texture...", "short.iff") +
               "45 command 33032                     # Encode Dialogs.txt\n"
               "47 command 32942                     # Accumulate Textures\n"
               "49 command 32771                     # Exit\n";
    const int rc = RunEditor(dir, 50);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_EQ(log.find("was not answered"), std::string::npos) << log;
    const auto told = [&](const std::string& what, const std::string& detail) {
        const size_t at = log.find(what);
        EXPECT_NE(at, std::string::npos) << what << "\n" << log;
        EXPECT_NE(at == std::string::npos ? at : log.find(detail, at), std::string::npos) << detail << "\n"
                                                                                          << log;
    };
    told("The terrain could not be built.\n\n", "big.tif: a heightmap of 600 x 600 pixels");
    told("big.tif: a heightmap of 600 x 600 pixels", "Lower TexResX and TexResY (to 0.42 or less)");
    told("The terrain could not be built.\n\n", "broken.tif: not a picture the editor can read -> ");
    told("Importing the texture failed.\n\n", "broken.bmp: not a picture the editor can read -> OK");
    // A picture whose container ends before its tiles was taken as all black before.
    told("Importing the texture failed.\n\n", "short.iff: not a picture the editor can read -> OK");
    told("Encoding the dialog texts failed",
         "dialogs_eng_demo.txt: cannot be opened: No such file or directory -> OK");
    // Every texture of the world's list was copied; the sample's fabric, whose file went before
    // the world was read, could not be: the log and the summary name it.
    told("Accumulate Textures copied 12 textures into '",
         "textures'.\n\n1 could not be copied (named in the log): fabric -> OK");
    EXPECT_NE(log.find("Copying 'textures\\fabric.bmp' failed"), std::string::npos) << log;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// "Highlight Messy Models" and "Highlight Damaged Models" have no test to run: the Model List's
// menu offers them greyed, and choosing one does nothing.
TEST(EditorRefusalsRun, TheHighlightCommandsWithoutATestAreGreyed)
{
    const fs::path dir = TempFolder("editor_refusals_highlight");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    std::ofstream(dir / "script.txt") << "3 command 32784                      # View Model-List\n"
                                         "4 tree 190 rclick Models\\Furniture\\Stuhl\n"
                                         "5 menu\n"
                                         "6 command 32952                      # Highlight Messy Models\n"
                                         "8 command 32771                      # Exit\n";
    const int rc = RunEditor(dir, 10);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_NE(log.find("32952 \"Highlight Messy Models\" greyed"), std::string::npos) << log;
    EXPECT_NE(log.find("33007 \"Highlight Damaged Models\" greyed"), std::string::npos) << log;
    EXPECT_EQ(log.find("not available yet"), std::string::npos) << log;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// The safe chosen in the Model List as an object: Model Ground View opens its model, as Model
// View does ("View Model-Tree" then shows it); its OPENING action chosen, the Object Editor shows
// the model that action edits beside the action's values.
TEST(EditorRefusalsRun, TheModelViewsAndTheObjectEditorShowTheModelOfTheChosenObject)
{
    const fs::path dir = TempFolder("editor_refusals_object_model");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    std::ofstream(dir / "script.txt") << "3 command 32784                      # View Model-List\n"
                                         "4 tree 190 select Objects\\Burglary\\Tresor\n"
                                         "5 command 32810                      # Model Ground View\n"
                                         "8 command 32778                      # View Model-Tree\n"
                                         "10 tree 183 select Tresor_zu\\Tresor_zu\n"
                                         "11 tree 190 select Objects\\Burglary\\Tresor\\OPENING\n"
                                         "12 command 32811                     # Object Editor\n"
                                         "14 snapshot object.bmp\n"
                                         "15 command 32771                     # Exit\n";
    const int rc = RunEditor(dir, 17);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << "the Model Tree lacks the safe\n" << log;
    // The safe's pale blue-grey stands in the middle of the Object Editor, where the view's back
    // is black and its grid grey.
    const std::vector<uint8_t> object = ReadBytes(dir / "object.bmp");
    int w = 0, h = 0, safe = 0;
    uint32_t rgb = 0;
    for (int y = 150; y < 320; ++y)
        for (int x = 260; x < 380; ++x)
            if (BmpPixel(object, x, y, &w, &h, &rgb)) {
                const int r = int(rgb >> 16), b = int(rgb & 0xFF);
                safe += r > 100 && b > r + 15;
            }
    EXPECT_GT(safe, 2000) << "the Object Editor shows no model";
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// A world made after New World has no file yet: Ctrl+S and Accumulate Textures, which need
// one, say so rather than doing nothing, and nothing is written.
TEST(EditorRefusalsRun, SavingOrAccumulatingAWorldWithoutAFileSaysSo)
{
    const fs::path dir = TempFolder("editor_refusals_unnamed");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    const std::vector<uint8_t> before = ReadBytes(dir / "Varek.wld");
    std::ofstream(dir / "script.txt") << "3 answer ok\n"
                                         "3 command 32835                      # New World\n"
                                         "5 key CONTROL down\n"
                                         "5 key S press                        # Save World\n"
                                         "5 key CONTROL up\n"
                                         "7 command 32942                      # Accumulate Textures\n"
                                         "9 command 32771                      # Exit\n";
    const int rc = RunEditor(dir, 11);
    const std::string log = ReadText(dir / "log.txt"), output = ReadText(dir / "output.txt");
    ASSERT_EQ(rc, 0) << output << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_NE(
        output.find("] The world has no file yet: nothing was saved. Use Save World As... to name it. -> OK"),
        std::string::npos)
        << output;
    EXPECT_NE(output.find("] Accumulate Textures copied nothing: the world has no file yet"),
              std::string::npos)
        << output;
    EXPECT_EQ(ReadBytes(dir / "Varek.wld"), before);
    EXPECT_FALSE(fs::exists(dir / "Varek.bak"));
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// Save Model... into a folder that does not exist: the message names the file and the reason.
TEST(EditorRefusalsRun, AModelThatCannotBeSavedIsNamedWithTheReason)
{
    const fs::path dir = TempFolder("editor_refusals_save_model");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    std::ofstream(dir / "script.txt")
        << "3 command 32784                      # View Model-List\n"
           "4 tree 190 rclick Models\\Furniture\\Stuhl\n" +
               TypedFileName(5, 1537, "command 32782   # Save Model...", "no folder/chair.tmf") +
               "10 command 32771                     # Exit\n";
    const int rc = RunEditor(dir, 12);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_EQ(log.find("was not answered"), std::string::npos) << log;
    const size_t told = log.find("Saving model failed.\n\n");
    ASSERT_NE(told, std::string::npos) << log;
    EXPECT_NE(log.find("chair.tmf: ", told), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(dir / "no folder"));
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// A terrain's rule file that is a folder: Recalc says that the terrain was built without its
// rules, and Edit... says that the file cannot be edited rather than opening the placement
// rules dialog, whose OK would write over it.
TEST(EditorRefusalsRun, ARuleFileThatCannotBeReadIsNamedByRecalcAndEdit)
{
    const fs::path dir = TempFolder("editor_refusals_rules");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    ASSERT_TRUE(
        SavePicture(dir / "map.tif", 16, 16, [](int x, int) { return uint32_t(x * 16) * 0x010101u; }));
    fs::create_directories(dir / "rules.txt");
    std::ofstream(dir / "script.txt")
        << NewTerrainNamedHill() + "11 tree 198 dblclick World\\Hill\\Hill\n" +
               TypedFileName(13, 1536, "clickcontrol 432 1324   # Browse... the heightmap", "map.tif", 3) +
               "20 clickcontrol 432 1190             # TexRules:\n"
               "21 char rules.txt\n"
               "22 clickcontrol 432 1327             # Recalc\n"
               "25 clickcontrol 432 1326             # Edit...\n"
               "28 command 32771                     # Exit\n";
    const int rc = RunEditor(dir, 30);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_EQ(log.find("Dialog 484"), std::string::npos) << "the placement rules dialog opened\n" << log;
    for (const char* told :
         {"] The terrain was built without its rules: it has no textures or objects of them.\n\n"
          "rules.txt: ",
          "] The rule file cannot be edited.\n\nrules.txt: "})
        EXPECT_NE(log.find(told), std::string::npos) << told << "\n" << log;
    EXPECT_TRUE(fs::is_directory(dir / "rules.txt"));
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

} // namespace
