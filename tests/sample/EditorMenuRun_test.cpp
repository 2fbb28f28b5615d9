// The editor's menu commands that a designer gives now and then, each once on the sample town:
// the camera record of the chair's model (recorded in Model View, shown again after the view
// was turned, its range typed, saved, deleted), the selection commands, the light, fog, clipping and sun
// settings, the About box, Update Modellist against the world itself, the dialog text encoding and the light
// properties of a selected group. Every dialog is left with OK; the world saved at the end
// still reads back whole. Then Delete with a context menu open closes the menu, and a model
// deleted from the Model List leaves the Model Tree.
#include "tests/sample/SampleTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace sampletest;

TEST(EditorMenuRun, TheOccasionalMenuCommandsRunAndTheWorldStillSavesWhole)
{
    const fs::path dir = TempFolder("editor_menus");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    std::ofstream(dir / "script.txt")
        << "2 command 32784                 # View Model-List\n"
           "3 tree 190 select Models\\Furniture\\Stuhl\n"
           "4 command 32809                 # Model View\n"
           "5 command 32947                 # Record Camera\n"
           "6 snapshot recorded.bmp\n"
           "7 down right 450 240            # the view turned\n"
           "8 move 520 200\n"
           "9 up right 520 200\n"
           "10 wheel 3                      # and zoomed\n"
           "11 snapshot turned.bmp\n"
           "12 command 32949                # Show Camera\n"
           "13 snapshot shown.bmp\n"
           "14 dialog 338 wait\n"
           "14 command 32948                # Set Camera Range: 0.3 and 0.5\n"
           "16 clickcontrol 338 1105\n"
           "17 key BACK press\n"
           "18 char 25\n"
           "19 clickcontrol 338 1106\n"
           "20 key BACK press\n"
           "21 char 75\n"
           "22 key RETURN press\n"
           "24 command 32825                # Save World\n"
           "25 command 32950                # Delete Camera\n"
           "26 command 32807                # Perspective View\n"
           "27 command 32837                # View World-Tree\n"
           "28 tree 198 select World\\Haus_A\n"
           "29 command 32889                # Select All\n"
           "30 command 32946                # Inverse Selection\n"
           "31 command 32819                # Hide Selection\n"
           "32 command 32820                # Show All\n"
           "33 dialog 332 ok\n"
           "33 command 32971                # Sun Properties...\n"
           "34 command 32972                # Ambient Properties...\n"
           "35 dialog 394 ok\n"
           "35 command 32992                # Adjust Clipping Plane...\n"
           "36 dialog 433 ok\n"
           "36 command 33016                # Fog Properties...\n"
           "37 dialog 103 ok\n"
           "37 command 32772                # About\n"
           "38 dialog 330 ok\n" +
               // The world's file names typed into the file dialogs.
               TypedFileName(38, 1536, "command 32916   # Update Modellist...", "Varek.wld") +
               "43 command 33032                # Encode Dialogs.txt\n"
               "45 command 32909                # Select Group\n"
               "46 dialog 332 ok\n"
               "46 command 32923                # Light Properties...\n"
               "48 command 32996                # Edit AttackPoints...\n" +
               TypedFileName(49, 1537, "command 32793   # Save World As...", "final.wld") +
               // A street lamp's light deleted while the view's World menu is open over it; then the
               // chair's mesh deleted in Model View while the Model Tree's Mesh menu is open over
               // it, and the sofa's model deleted from the Model List while the Model Tree lists it.
               "55 tree 198 select World\\Strasse\\Laternen\\Light\n"
               "56 click right 450 300          # the World menu\n"
               "57 key DELETE press             # the light deleted\n"
               "58 menu\n"
               "59 command 32923                # Light Properties...\n"
               "60 tree 190 select Models\\Furniture\\Stuhl\n"
               "61 command 32809                # Model View\n"
               "62 command 32778                # View Model-Tree\n"
               "63 tree 183 select Stuhl\\Stuhl\n"
               "63 tree 183 rclick Stuhl\\Stuhl  # the Mesh menu\n"
               "64 key DELETE press             # the mesh deleted\n"
               "65 menu\n"
               "66 tree 190 select Models\\Furniture\\Sofa\n"
               "67 tree 190 rclick Models\\Furniture\\Sofa\n"
               "67 answer ok                    # Model is still in use. Delete it anyway?\n"
               "67 command 32794                # Delete Model\n"
               "69 tree 183 select Sofa         # the deleted model's line\n"
               "71 command 32771                # Exit\n";
    const int rc = RunEditor(dir, 73);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    // The one line the script could not carry out: the Model Tree no longer lists the deleted
    // model. Each menu went with what it was opened for.
    EXPECT_EQ(Occurrences(log, "Script:"), 1u) << log;
    EXPECT_NE(log.find("Script: no tree item 'Sofa' in window 183"), std::string::npos) << log;
    EXPECT_EQ(Occurrences(log, "Menu: none open"), 2u) << log;
    EXPECT_EQ(log.find("was not answered"), std::string::npos) << log;
    EXPECT_EQ(log.find("Save world failed!"), std::string::npos) << log;
    // Show Camera puts the turned and zoomed view back where it was recorded: the same picture
    // right of the Model List.
    const std::vector<uint8_t> recorded = ReadBytes(dir / "recorded.bmp"),
                               turned = ReadBytes(dir / "turned.bmp"), shown = ReadBytes(dir / "shown.bmp");
    EXPECT_GT(DifferingPixels(recorded, turned, 262, 24, 640, 480), 1000);
    EXPECT_EQ(DifferingPixels(recorded, shown, 262, 24, 640, 480), 0);
    // The chair's record as saved: the eye, pitch and yaw as the view had them when it was
    // recorded, and the typed range; Delete Camera took it out before the last save.
    const std::string withCamera = DumpAfterFirstLine(dir, "Varek.wld");
    const size_t chair = withCamera.find("\"Stuhl\" folder");
    ASSERT_NE(chair, std::string::npos) << withCamera;
    const std::string line = withCamera.substr(chair, withCamera.find('\n', chair) - chair);
    float eye[3], direction[3], pitch = 0, yaw = 0, inner = 0, outer = 0;
    const size_t camera = line.find(" camera ");
    ASSERT_NE(camera, std::string::npos) << line;
    ASSERT_EQ(std::sscanf(line.c_str() + camera,
                          " camera eye (%f, %f, %f) direction (%f, %f, %f) pitch %f yaw %f range (%f, %f)",
                          &eye[0], &eye[1], &eye[2], &direction[0], &direction[1], &direction[2], &pitch,
                          &yaw, &inner, &outer),
              10)
        << line;
    // The eye looks at the model's origin, down at 45 degrees along +z.
    const float reach = std::sqrt(eye[0] * eye[0] + eye[1] * eye[1] + eye[2] * eye[2]),
                half = std::sqrt(0.5f);
    EXPECT_GT(reach, 1.0f);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(eye[i] + direction[i] * reach, 0.0f, 1e-3f) << i;
    EXPECT_NEAR(direction[1], -half, 1e-4f);
    EXPECT_NEAR(direction[2], half, 1e-4f);
    EXPECT_NEAR(pitch, 0.785398f, 1e-4f);
    EXPECT_NEAR(yaw, 3.14159f, 1e-4f);
    EXPECT_FLOAT_EQ(inner, 0.25f);
    EXPECT_FLOAT_EQ(outer, 0.75f);
    const std::string final = DumpAfterFirstLine(dir, "final.wld");
    EXPECT_EQ(final.find(" camera "), std::string::npos) << final;
    const int trip = RunCommand("cd " + Quote(dir) + " && '" + VAREK_TOOL_PATH +
                                "' world roundtrip final.wld trip.wld > trip.txt 2>&1");
    EXPECT_EQ(trip, 0) << ReadText(dir / "trip.txt");
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

} // namespace
