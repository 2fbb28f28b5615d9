// The level designer brings models from other programs into the editor: a Maya ASCII scene
// with a joint, a locator, shading groups and key frames, and a text .x file with frames,
// materials and an animation set, each through "Import Model...", then saves the world.
#include "tests/sample/SampleTestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace sampletest;

const char kMayaScene[] =
    "//Maya ASCII 3.0 scene\n"
    "requires maya \"3.0\";\n"
    "currentUnit -linear centimeter -angle degree -time film;\n"
    "createNode transform -name \"quad\";\n"
    "\tsetAttr \".translate\" -type \"double3\" 0 10 0 ;\n"
    "createNode mesh -name \"quadShape\" -parent \"quad\";\n"
    "\tsetAttr \".instObjGroups[0].objectGroups[0].objectGrpCompList\" -type "
    "\"componentList\" 1 \"f[0]\";\n"
    "\tsetAttr \".instObjGroups[0].objectGroups[1].objectGrpCompList\" -type "
    "\"componentList\" 1 \"f[1]\";\n"
    "\tsetAttr -size 4 \".vrts[0:3]\" 0 0 0 50 0 0 50 50 0 0 50 0;\n"
    "\tsetAttr -size 5 \".edge[0:4]\" 0 1 0 1 2 0 2 0 0 2 3 0 3 0 0;\n"
    "\tsetAttr -size 4 \".uvpt[0:3]\" 0 0 1 0 1 1 0 1;\n"
    "\tsetAttr -size 2 \".face[0:1]\" -type \"polyFaces\" f 3 0 1 2 mf 3 0 1 2 "
    "f 3 -3 3 4 mf 3 3 2 3;\n"
    "createNode blinn -name \"blue\";\n"
    "\tsetAttr \".color\" -type \"float3\" 0 0 1 ;\n"
    "createNode shadingEngine -name \"blueSG\";\n"
    "connectAttr \"blue.outColor\" \"blueSG.surfaceShader\";\n"
    "connectAttr \"quadShape.instObjGroups[0].objectGroups[1]\" \"blueSG.dagSetMembers\";\n"
    "createNode joint -name \"hip\";\n"
    "\tsetAttr \".jointOrient\" -type \"double3\" 0 90 0 ;\n"
    "createNode locator -name \"snapper1\" -parent \"hip\";\n"
    "\tsetAttr \".localPosition\" -type \"double3\" 0 0 0 ;\n"
    "createNode animCurveTA -name \"hip_rotateY\";\n"
    "\tsetAttr -size 2 \".keyTimeValue[0:1]\" 0 0 24 180;\n"
    "createNode animCurveTL -name \"quad_translateX\";\n"
    "\tsetAttr -size 2 \".keyTimeValue[0:1]\" 0 0 12 20;\n";

const char kXFile[] = "xof 0302txt 0032\n"
                      "Material Red {\n 1.0;0.0;0.0;1.0;;\n 10.0;\n 0.2;0.3;0.4;;\n 0.05;0.06;0.07;;\n}\n"
                      "Frame Box {\n"
                      " FrameTransformMatrix {\n"
                      "  1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.5,0.0,0.5,1.0;;\n"
                      " }\n"
                      " Mesh BoxMesh {\n"
                      "  4;\n"
                      "  0.0;0.0;0.0;, 0.3;0.0;0.0;, 0.3;0.3;0.0;, 0.0;0.3;0.0;;\n"
                      "  2;\n"
                      "  3;0,1,2;, 3;0,2,3;;\n"
                      "  MeshNormals { 1; 0.0;0.0;-1.0;; 2; 3;0,0,0;, 3;0,0,0;; }\n"
                      "  MeshTextureCoords { 4; 0.0;0.0;, 1.0;0.0;, 1.0;1.0;, 0.0;1.0;; }\n"
                      "  MeshMaterialList { 1; 2; 0, 0;; { Red } }\n"
                      " }\n"
                      "}\n"
                      "AnimationSet { Animation { { Box } AnimationKey { 2; 2; 0; 3; 0.5,0.0,0.5;;, "
                      "10; 3; 0.5,0.2,0.5;;; } } }\n";

TEST(EditorImportRun, MayaAndXModelsImportedThroughTheMenuAreSavedWithTheWorld)
{
    const fs::path dir = TempFolder("editor_import");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    std::ofstream(dir / "lamp.ma", std::ios::binary) << kMayaScene;
    // A name with a letter beyond ASCII: the file system's is UTF-8, the model's in the world the code
    // page's, as the street pieces name their models (it kept the file name's UTF-8 bytes before).
    std::ofstream(dir / "Kistegroß.x", std::ios::binary) << kXFile;
    // Each file's name typed into Import Model's file dialog.
    std::ofstream(dir / "script.txt")
        << TypedFileName(3, 1536, "command 32777   # Import Model...", "lamp.ma") +
               TypedFileName(8, 1536, "command 32777", "Kistegroß.x") +
               "13 command 32825                # Save World\n"
               "13 command 32784                # View Model-List\n"
               "14 tree 190 select Models\\lamp\n"
               "15 command 32809                # Model View: the lamp's quad slides\n"
               "16 snapshot playing1.bmp\n"
               "19 snapshot playing2.bmp\n"
               "20 key PAUSE press\n"
               "22 snapshot paused1.bmp\n"
               "25 snapshot paused2.bmp\n"
               "26 command 32771                # Exit\n";
    const int rc = RunEditor(dir);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Importing"), std::string::npos) << log;
    EXPECT_EQ(log.find("Cannot import"), std::string::npos) << log;
    // The Model View plays the model's animation at the game clock, and Pause holds it still.
    const auto shot = [&dir](const char* name) { return ReadBytes(dir / name); };
    const std::vector<uint8_t> playing1 = shot("playing1.bmp"), playing2 = shot("playing2.bmp");
    const std::vector<uint8_t> paused1 = shot("paused1.bmp"), paused2 = shot("paused2.bmp");
    ASSERT_FALSE(playing1.empty() || playing2.empty() || paused1.empty() || paused2.empty()) << log;
    EXPECT_GT(DifferingPixels(playing1, playing2, 0, 0, 640, 480), 50) << "the model stood still";
    EXPECT_EQ(DifferingPixels(paused1, paused2, 0, 0, 640, 480), 0) << "Pause did not hold it";
    const std::string dump = DumpAfterFirstLine(dir, "Varek.wld");
    EXPECT_NE(dump.find("\"lamp\""), std::string::npos) << dump;
    // The dump shows the world's names as the terminal reads them.
    EXPECT_NE(dump.find("\"Kistegroß\""), std::string::npos) << dump;
    const fs::path lampDump = dir / "models.txt";
    const int models = RunCommand("cd " + Quote(dir) + " && '" + VAREK_TOOL_PATH +
                                  "' model import lamp.ma lamp.tmf > import.txt 2>&1 && '" + VAREK_TOOL_PATH +
                                  "' model dump lamp.tmf > " + Quote(lampDump) + " 2>&1");
    EXPECT_EQ(models, 0) << ReadText(dir / "import.txt") << ReadText(lampDump);
    const std::string lamp = ReadText(lampDump);
    EXPECT_NE(lamp.find("hip"), std::string::npos) << lamp;
    EXPECT_NE(lamp.find("snapper1"), std::string::npos) << lamp;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

} // namespace
