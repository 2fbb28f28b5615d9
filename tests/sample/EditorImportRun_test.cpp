// The level designer brings models from other programs into the editor: a Maya ASCII scene
// with a joint, a locator, shading groups and key frames, and a text .x file with frames,
// materials and an animation set, each through "Import Model...", then saves the world. Models
// past what a world file or 16-bit indices hold, and files with numbers no float holds, are
// refused at the door with a box that says what the importer found, and where.
#include "tests/sample/SampleTestUtil.h"
#include "tests/support/HandMadePictures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

// Triangles as exporters write them, every corner a point of its own: `count` triangles apart
// from each other (no corner welds with another's) in rows of 200.
std::string ObjTriangles(int count, const char* group)
{
    std::string text = std::string("# made by the test\ng ") + group + "\n";
    for (int i = 0; i < count; ++i) {
        const std::string x = std::to_string(2 * (i % 200)), y = std::to_string(2 * (i / 200));
        const std::string x1 = std::to_string(2 * (i % 200) + 1), y1 = std::to_string(2 * (i / 200) + 1);
        text += "v " + x + " " + y + " 0\nv " + x1 + " " + y + " 0\nv " + x + " " + y1 + " 0\n";
    }
    for (int i = 0; i < count; ++i)
        text += "f " + std::to_string(3 * i + 1) + " " + std::to_string(3 * i + 2) + " " +
                std::to_string(3 * i + 3) + "\n";
    return text;
}

// A .x grid of `side` x `side` points and its quads.
std::string XGrid(int side)
{
    std::string text = "xof 0302txt 0032\nMesh Netz {\n " + std::to_string(side * side) + ";\n";
    for (int i = 0; i < side * side; ++i)
        text += " " + std::to_string(i % side) + ".0;" + std::to_string(i / side) + ".0;0.0;" +
                (i + 1 < side * side ? "," : ";") + "\n";
    const int quads = (side - 1) * (side - 1);
    text += " " + std::to_string(quads) + ";\n";
    for (int q = 0; q < quads; ++q) {
        const int a = q / (side - 1) * side + q % (side - 1);
        text += " 4;" + std::to_string(a) + "," + std::to_string(a + 1) + "," + std::to_string(a + side + 1) +
                "," + std::to_string(a + side) + ";" + (q + 1 < quads ? "," : ";") + "\n";
    }
    return text + "}\n";
}

// A Maya mesh of `count` separate triangles, each with edges of its own.
std::string MayaTriangles(int count)
{
    std::string text = "//Maya ASCII 3.0 scene\nrequires maya \"3.0\";\n"
                       "currentUnit -linear centimeter -angle degree -time film;\n"
                       "createNode mesh -name \"BlechShape\";\n";
    const std::string points = std::to_string(3 * count);
    text += "\tsetAttr -size " + points + " \".vrts[0:" + std::to_string(3 * count - 1) + "]\"";
    for (int i = 0; i < count; ++i) {
        const std::string x = std::to_string(i % 200), y = std::to_string(i / 200);
        text += " " + x + " " + y + " 0 " + x + ".5 " + y + " 0 " + x + " " + y + ".5 0 \n\t\t";
    }
    text += ";\n\tsetAttr -size " + points + " \".edge[0:" + std::to_string(3 * count - 1) + "]\"";
    for (int i = 0; i < count; ++i) {
        const std::string a = std::to_string(3 * i), b = std::to_string(3 * i + 1),
                          c = std::to_string(3 * i + 2);
        text += " " + a + " " + b + " 0 " + b + " " + c + " 0 " + c + " " + a + " 0 \n\t\t";
    }
    text += ";\n\tsetAttr -size " + std::to_string(count) + " \".face[0:" + std::to_string(count - 1) +
            "]\" -type \"polyFaces\"";
    for (int i = 0; i < count; ++i)
        text += " f 3 " + std::to_string(3 * i) + " " + std::to_string(3 * i + 1) + " " +
                std::to_string(3 * i + 2) + " \n\t\t";
    return text + ";\n";
}

// Files a designer brings that no model of the world can hold, or whose numbers no float
// holds, and what the refusal's box says of each: the model and the limit, or the line and
// column of the value. "1,5" (a decimal comma) is read, not refused.
struct SBroughtFile
{
    const char* name;
    std::string text;
    const char* box; // empty: imported
};

std::vector<SBroughtFile> BroughtFiles()
{
    const char* const triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    return {
        {"gitter.obj", ObjTriangles(30000, "Gitter"),
         "the mesh 'Gitter' has more than the 65,536 vertices a mesh's 16-bit indices reach"},
        {"mittel.obj", ObjTriangles(8192, "Mittel"),
         "more than the 1,000,000 a model may take in a world file"},
        {"netz.x", XGrid(260), "the mesh 'Netz' has more than the 65,536 vertices"},
        {"blech.ma", MayaTriangles(22000), "the mesh 'BlechShape' has more than the 65,536 vertices"},
        {"meter.ma", "//Maya ASCII 3.0 scene\ncurrentUnit -linear meter -angle degree -time film;\n",
         "line 2: units other than centimeter, degree and film are not supported"},
        {"qnan.x",
         "xof 0302txt 0032\nMesh M {\n 3;\n 0.0;1.#QNAN0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;;\n 1;\n "
         "3;0,1,2;;\n}\n",
         "line 4, column 6: '1.#QNAN0' is no finite number"},
        {"gross.x",
         "xof 0302txt 0032\nMesh M {\n 3;\n 1e39;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;;\n 1;\n 3;0,1,2;;\n}\n",
         "line 4, column 2: '1e39' is larger than a float holds"},
        {"nan.x",
         "xof 0302txt 0032\nMesh M {\n 3;\n nan;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;;\n 1;\n 3;0,1,2;;\n}\n",
         "line 4, column 2: 'nan' is no finite number"},
        {"ind.obj", std::string("v 0 0 0\nv 1 -1.#IND00 0\n") + triangle,
         "line 2, column 5: '-1.#IND00' is no finite number"},
        {"inf.obj", std::string("v 0 0 inf\n") + triangle, "line 1, column 7: 'inf' is no finite number"},
        {"gross.obj", std::string("v 0 1e39 0\n") + triangle,
         "line 1, column 5: '1e39' is larger than a float holds"},
        {"komma.obj", "v 0 0 0\nv 1,5 0 0\nv 0 1,5 0\nf 1 2 3\n", ""},
        // Whole numbers are read whole too: "3abc" is no index (it was taken as 3).
        {"index.obj", std::string("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3abc\n"),
         "line 4, column 7: '3abc' is no number"},
        {"index.ma",
         "//Maya ASCII 3.0 scene\ncurrentUnit -linear centimeter -angle degree -time film;\n"
         "createNode mesh -name \"zahlShape\";\n"
         "\tsetAttr -size 3 \".vrts[0:2]\" 0 0 0 50 0 0 0 50 0;\n"
         "\tsetAttr -size 3 \".edge[0:2]\" 0 1 0 1 2 0 2 0 0;\n"
         "\tsetAttr -size 1 \".face[0]\" -type \"polyFaces\" f 3 0 1 2x;\n",
         "line 6, column 55: '2x' is no number"},
        // So are the indices in brackets: "2x" was taken as 2, and the scene imported without a word.
        {"klammer.ma",
         "//Maya ASCII 3.0 scene\ncurrentUnit -linear centimeter -angle degree -time film;\n"
         "createNode mesh -name \"klammerShape\";\n"
         "\tsetAttr -size 3 \".vrts[0:2x]\" 0 0 0 50 0 0 0 50 0;\n"
         "\tsetAttr -size 3 \".edge[0:2]\" 0 1 0 1 2 0 2 0 0;\n"
         "\tsetAttr -size 1 \".face[0]\" -type \"polyFaces\" f 3 0 1 2;\n",
         "line 4, column 27: the index of '.vrts[0:2x]': '2x' is no number"},
        // A transform named like its file, its mesh below it (the mesh went to the model's root).
        {"lampe.ma",
         "//Maya ASCII 3.0 scene\ncurrentUnit -linear centimeter -angle degree -time film;\n"
         "createNode transform -name \"lampe\";\n\tsetAttr \".translate\" -type \"double3\" 0 10 0 ;\n"
         "createNode mesh -name \"lampeShape\" -parent \"lampe\";\n"
         "\tsetAttr -size 3 \".vrts[0:2]\" 0 0 0 50 0 0 0 50 0;\n"
         "\tsetAttr -size 3 \".edge[0:2]\" 0 1 0 1 2 0 2 0 0;\n"
         "\tsetAttr -size 1 \".face[0]\" -type \"polyFaces\" f 3 0 1 2;\n",
         ""},
        // Each part's group before its positions; its meshes are named so in the Model Tree.
        {"teile.obj",
         "g Deckel\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\ng Boden\nv 0 0 5\nv 1 0 5\nv 0 1 5\nf 4 5 6\n", ""},
        {"gross.ma",
         "//Maya ASCII 3.0 scene\ncreateNode transform -name \"gross\";\n\tsetAttr \".translate\" -type "
         "\"double3\" 0 "
         "1e39 0 ;\n",
         "line 3, column 41: '1e39' is larger than a float holds"},
        // A number with a tail is no number: "3.1+e2" stood as 3.1, "2x" as 2.
        {"schwanz.obj", std::string("v 0 0 0\nv 1 3.1+e2 0\n") + triangle,
         "line 2, column 5: '3.1+e2' is no number"},
        {"zwei.ma",
         "//Maya ASCII 3.0 scene\ncurrentUnit -linear centimeter -angle degree -time film;\n"
         "createNode mesh -name \"zweiShape\";\n"
         "\tsetAttr -size 3 \".vrts[0:2]\" 0 0 0 50 2x 0 0 50 0;\n"
         "\tsetAttr -size 3 \".edge[0:2]\" 0 1 0 1 2 0 2 0 0;\n"
         "\tsetAttr -size 1 \".face[0]\" -type \"polyFaces\" f 3 0 1 2;\n",
         "line 4, column 40: '2x' is no number"},
    };
}

TEST(EditorImportRun, MayaAndXModelsImportedThroughTheMenuAreSavedWithTheWorld)
{
    const fs::path dir = TempFolder("editor_import");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    std::ofstream(dir / "lamp.ma", std::ios::binary) << kMayaScene;
    // A name with a letter beyond ASCII: the file system's is UTF-8, the model's in the world the code
    // page's, as the street pieces name their models (it kept the file name's UTF-8 bytes before).
    std::ofstream(dir / "Kistegroß.x", std::ios::binary) << kXFile;
    const std::vector<SBroughtFile> brought = BroughtFiles();
    // Each file's name typed into Import Model's file dialog; a refusal's box ends by itself.
    std::string imports;
    int frame = 13;
    for (const SBroughtFile& f : brought) {
        std::ofstream(dir / f.name, std::ios::binary) << f.text;
        imports += TypedFileName(frame, 1536, "command 32777", f.name);
        frame += 5;
    }
    // A model from a folder of its own: its reading moves into that folder, and a world then
    // saved under a bare name went there too, not beside the world.
    fs::create_directories(dir / "brought");
    std::ofstream(dir / "brought" / "Kiste.x", std::ios::binary) << kXFile;
    const auto at = [frame](int offset) { return std::to_string(frame + offset) + " "; };
    std::ofstream(dir / "script.txt")
        << TypedFileName(3, 1536, "command 32777   # Import Model...", "lamp.ma") +
               TypedFileName(8, 1536, "command 32777", "Kistegroß.x") + imports + at(0) +
               "command 32825                # Save World\n" + at(0) +
               "command 32784                # View Model-List\n" + at(1) + "tree 190 select Models\\lamp\n" +
               at(2) + "command 32809                # Model View: the lamp's quad slides\n" + at(3) +
               "snapshot playing1.bmp\n" + at(6) + "snapshot playing2.bmp\n" + at(7) +
               "click left 600 200            # the keys go to the view (a refusal's box left them "
               "elsewhere)\n" +
               at(7) + "key PAUSE press\n" + at(9) + "snapshot paused1.bmp\n" + at(12) +
               "snapshot paused2.bmp\n" + at(13) + "tree 190 select Models\\teile\n" + at(14) +
               "command 32778                # View Model-Tree\n" + at(16) +
               "tree 183 select teile\\Deckel\n" + at(17) + "tree 183 select teile\\Boden\n" + at(18) +
               "tree 190 select Models\\lampe\n" + at(20) + "tree 183 select lampe\\lampe\n" +
               TypedFileName(frame + 21, 1536, "command 32777", "brought/Kiste.x") +
               TypedFileName(frame + 26, 1537, "command 32793   # Save World As...", "Stadt") + at(31) +
               "command 32771                # Exit\n";
    const int rc = RunEditor(dir, frame + 38);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos)
        << log.substr(log.size() > 6000 ? log.size() - 6000 : 0);
    for (const char* good :
         {"lamp.ma", "Kistegroß.x", "komma.obj", "teile.obj", "lampe.ma", "brought/Kiste.x"})
        EXPECT_EQ(log.find(std::string("Importing '") + (dir / good).string() + "' failed"),
                  std::string::npos)
            << good << log;
    // An OBJ names no axis: the one the import took is said.
    EXPECT_NE(log.find((dir / "teile.obj").string() +
                       ": read with z up, each (x, y, z) as (y, z, x); a model "
                       "written with y up lies on its side"),
              std::string::npos)
        << log;
    // Each refusal's box names the file and what its importer found there.
    for (const SBroughtFile& f : brought) {
        if (!*f.box)
            continue;
        const std::string box =
            "MessageBox [Varek] Importing the model failed.\n\n" + (dir / f.name).string() + ": ";
        const size_t shown = log.find(box);
        EXPECT_NE(shown, std::string::npos) << f.name << ": no box";
        if (shown == std::string::npos)
            continue;
        const std::string said = log.substr(shown, log.find(" -> ", shown) - shown);
        EXPECT_NE(said.find(f.box), std::string::npos) << said;
    }
    // The models no world holds stay out: the world saves, and none of their polygons was lost unsaid.
    EXPECT_EQ(log.find("Save world failed!"), std::string::npos)
        << log.substr(log.size() > 6000 ? log.size() - 6000 : 0);
    // The Model View plays the model's animation at the game clock, and Pause holds it still.
    const auto shot = [&dir](const char* name) { return ReadBytes(dir / name); };
    const std::vector<uint8_t> playing1 = shot("playing1.bmp"), playing2 = shot("playing2.bmp");
    const std::vector<uint8_t> paused1 = shot("paused1.bmp"), paused2 = shot("paused2.bmp");
    ASSERT_FALSE(playing1.empty() || playing2.empty() || paused1.empty() || paused2.empty()) << log;
    EXPECT_GT(DifferingPixels(playing1, playing2, 0, 0, 640, 480), 50) << "the model stood still";
    EXPECT_EQ(DifferingPixels(paused1, paused2, 0, 0, 640, 480), 0) << "Pause did not hold it";
    EXPECT_TRUE(fs::exists(dir / "Stadt.wld")) << "saved beside the world it was";
    EXPECT_NE(DumpAfterFirstLine(dir, "Stadt.wld").find("\"Kiste\""), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "brought" / "Stadt.wld"))
        << "saved in the folder of the model imported last";
    const std::string dump = DumpAfterFirstLine(dir, "Varek.wld");
    EXPECT_NE(dump.find("\"lamp\""), std::string::npos) << dump;
    // The dump shows the world's names as the terminal reads them.
    EXPECT_NE(dump.find("\"Kistegroß\""), std::string::npos) << dump;
    // "1,5" is one and a half: the triangle's side.
    EXPECT_NE(dump.find("\"komma\""), std::string::npos) << dump;
    for (const char* refused : {"\"gitter\"", "\"mittel\"", "\"netz\"", "\"blech\"", "\"qnan\"", "\"gross\"",
                                "\"klammer\"", "\"schwanz\"", "\"zwei\""})
        EXPECT_EQ(dump.find(refused), std::string::npos) << refused;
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

namespace {

std::string MayaBoard(const char* texture);

// A designer's level in a folder of its own, with a texture of its own beside it: the level
// opened, the texture imported from its folder and given to the chair's mesh (Model List, Model
// Tree, Material Manager, a double click in the Texture List), the world saved. The file names the texture by
// its place in the level's folder, so that the level moved to another folder still shows it (the full path
// was stored, and the moved level found no texture: "Couldn't load", a box). The save names the
// texture as on no texture page, which the game would never draw.
// Before, a board was made in a workshop level of its own, with its picture beside it, and that
// level is imported into this one (Import World): the board's texture is stored by where it lies
// (it was stored as the workshop named it, "eiche.bmp", which the moved level looked for beside
// itself). The chair saved as a model file into the level's "modelle" folder names its texture from
// there ("..\\holz.bmp"), so that the model file imported into the moved level finds it (the level's
// old full path was stored).
TEST(EditorImportRun, ATextureFromTheLevelsFolderGoesWithTheLevelWhenItMoves)
{
    const fs::path dir = TempFolder("editor_level_texture");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    fs::create_directories(dir / "Laden" / "modelle");
    fs::copy_file(dir / "Varek.wld", dir / "Laden" / "Laden.wld");
    // The town's textures stay in the installation's "textures", which the level's world names
    // beside itself ("textures\\brick.bmp", as the installation's world does): they are found there
    // (the level found none, said so in a box, and kept its texture pages as stored).
    ASSERT_TRUE(SavePicture(dir / "Laden" / "holz.bmp", 16, 16,
                            [](int x, int y) { return (x / 4 + y / 4) % 2 ? 0xC08040u : 0x603010u; }));
    fs::create_directories(dir / "Werkstatt");
    std::ofstream(dir / "Werkstatt" / "brett.ma", std::ios::binary) << MayaBoard("eiche.bmp");
    ASSERT_TRUE(SavePicture(dir / "Werkstatt" / "eiche.bmp", 16, 16, [](int, int) { return 0x00E000u; }));
    std::ofstream(dir / "Werkstatt" / "nuss.ma", std::ios::binary) << MayaBoard("nuss.bmp");
    ASSERT_TRUE(SavePicture(dir / "Werkstatt" / "nuss.bmp", 16, 16, [](int, int) { return 0x0000E0u; }));
    const std::string workshop = (dir / "Werkstatt" / "Werkstatt.wld").string();
    std::ofstream(dir / "script.txt")
        << "3 answer ok                         # the current world goes\n"
           "3 command 32835                     # New World: the workshop's level\n" +
               TypedFileName(5, 1536, "command 32777   # Import Model...: a board and its picture",
                             (dir / "Werkstatt" / "brett.ma").string()) +
               TypedFileName(11, 1536, "command 32777   # and one whose picture will be gone",
                             (dir / "Werkstatt" / "nuss.ma").string()) +
               TypedFileName(17, 1537, "command 32793   # Save World As... in the workshop", workshop) +
               "23 answer ok\n" +
               TypedFileName(23, 1536, "command 32792   # Load World...",
                             (dir / "Laden" / "Laden.wld").string()) +
               TypedFileName(29, 1536, "command 32939   # Import World...: the workshop's board", workshop) +
               TypedFileName(35, 1536, "command 32797   # Import Texture...",
                             (dir / "Laden" / "holz.bmp").string()) +
               "41 command 32784                   # View Model-List\n"
               "42 tree 190 select Models\\Furniture\\Stuhl\n"
               "43 command 32809                   # Model View\n"
               "44 command 32778                   # View Model-Tree\n"
               "45 tree 183 select Stuhl\\Stuhl\n"
               "46 command 32885                   # View Material Manager\n"
               "47 command 32796                   # View Texture-List\n"
               "48 tree 193 select holz            # the list scrolled to it\n"
               "50 tree 193 dblclick holz\n"
               "52 command 32825                   # Save World\n"
               "54 tree 190 rclick Models\\Furniture\\Stuhl\n" +
               TypedFileName(55, 1537, "command 32782   # Save Model... into the level's models",
                             (dir / "Laden" / "modelle" / "Stuhl.tmf").string()) +
               "61 command 32771                   # Exit\n";
    int rc = RunEditor(dir, 64);
    std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_EQ(log.find("failed"), std::string::npos) << log;
    fs::copy_file(dir / "log.txt", dir / "saved-log.txt");
    // The game draws page textures only: the save tells the designer that the chair's texture is
    // on no page, and where to put it (nothing was said, and the chair came grey in the game).
    const size_t box =
        log.find("MessageBox [Varek] The world was saved, but the game shows only textures on a "
                 "texture page.",
                 log.find("Saving '" + (dir / "Laden" / "Laden.wld").string()));
    ASSERT_NE(box, std::string::npos) << log;
    const std::string said = log.substr(box, log.find("Texture Manager", box) - box);
    EXPECT_NE(said.find("\nholz (Stuhl)\n"), std::string::npos) << said;
    EXPECT_EQ(said.find("brick"), std::string::npos) << "only the textures on no page are named: " << said;
    const std::string saved = ReadText(dir / "Laden" / "Laden.wld");
    EXPECT_NE(saved.find("TEXTholz.bmp"), std::string::npos) << "the texture given to the chair";
    EXPECT_EQ(saved.find((dir / "Laden").string()), std::string::npos)
        << "the level's folder by its full path";
    EXPECT_NE(saved.find("TEXT\\Werkstatt\\eiche.bmp"), std::string::npos)
        << "the workshop's board's texture";
    EXPECT_NE(ReadText(dir / "Laden" / "modelle" / "Stuhl.tmf").find("TEXT..\\holz.bmp"), std::string::npos);

    // The level moved, and opened from its new folder: the chair's texture is found there, the
    // board's in the workshop, and the chair's model file imported from the moved level finds its own.
    fs::rename(dir / "Laden", dir / "Umzug");
    // The workshop's other picture is gone: the level names it, in a box, where it was a line of
    // the log only.
    fs::remove(dir / "Werkstatt" / "nuss.bmp");
    // Then a copy goes into a sibling folder, the textures staying where they are, and is opened
    // from there (it named the chair's texture "holz.bmp", beside the copy, where there is none).
    fs::create_directories(dir / "Kopie");
    std::ofstream(dir / "script.txt")
        << TypedFileName(3, 1536, "command 32777   # Import Model...",
                         (dir / "Umzug" / "modelle" / "Stuhl.tmf").string()) +
               TypedFileName(9, 1537, "command 32793   # Save World As... beside the level",
                             (dir / "Kopie" / "Laden.wld").string()) +
               "15 answer ok\n" +
               TypedFileName(15, 1536, "command 32792   # Load World...: the copy",
                             (dir / "Kopie" / "Laden.wld").string()) +
               "21 command 32771                   # Exit\n";
    rc = RunEditor(dir, 24, (dir / "Umzug" / "Laden.wld").string());
    log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_NE(log.find("World loaded successfuly"), std::string::npos) << log;
    EXPECT_NE(log.find("' for 'holz.bmp'\n"), std::string::npos) << log;
    EXPECT_NE(log.find("' for '\\Werkstatt\\eiche.bmp'\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Couldn't load '\\Werkstatt\\nuss.bmp'"), std::string::npos) << log;
    EXPECT_EQ(Occurrences(log, "Couldn't load"), Occurrences(log, "Couldn't load '\\Werkstatt\\nuss.bmp'"))
        << log;
    EXPECT_EQ(log.find("could not be loaded"), std::string::npos) << log;
    const size_t gone =
        log.find("MessageBox [Varek] Some textures of the models could not be read; the models show without "
                 "them:\n\n\\Werkstatt\\nuss.bmp\n\n");
    EXPECT_NE(gone, std::string::npos) << log;
    EXPECT_EQ(log.find("refused"), std::string::npos) << log;
    const std::string copy = ReadText(dir / "Kopie" / "Laden.wld");
    EXPECT_EQ(copy.find("TEXTholz.bmp"), std::string::npos) << "the chair's texture beside the copy";
    EXPECT_NE(copy.find("TEXT\\Umzug\\holz.bmp"), std::string::npos) << "the chair's texture where it is";
    const size_t copySaved = log.find("Saving '" + (dir / "Kopie" / "Laden.wld").string());
    ASSERT_NE(copySaved, std::string::npos) << log;
    EXPECT_NE(log.find("World loaded successfuly", copySaved), std::string::npos) << log;
    EXPECT_EQ(log.find("MessageBox [Varek] Some textures of the models could not be read; the models show "
                       "without them:\n\n\\Werkstatt\\nuss.bmp\n\n",
                       copySaved),
              log.find("MessageBox [Varek] Some textures", copySaved))
        << log.substr(copySaved);
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// A Maya board (a quad with texture coordinates) whose one material takes the picture `texture`,
// named as the modelling program wrote it: beside the scene.
std::string MayaBoard(const char* texture)
{
    return std::string("//Maya ASCII 3.0 scene\nrequires maya \"3.0\";\n"
                       "currentUnit -linear centimeter -angle degree -time film;\n"
                       "createNode transform -name \"brett\";\n"
                       "createNode mesh -name \"brettShape\" -parent \"brett\";\n"
                       "\tsetAttr -size 4 \".vrts[0:3]\" 0 0 0 50 0 0 50 50 0 0 50 0;\n"
                       "\tsetAttr -size 5 \".edge[0:4]\" 0 1 0 1 2 0 2 0 0 2 3 0 3 0 0;\n"
                       "\tsetAttr -size 4 \".uvpt[0:3]\" 0 0 1 0 1 1 0 1;\n"
                       "\tsetAttr -size 2 \".face[0:1]\" -type \"polyFaces\" f 3 0 1 2 mf 3 0 1 2 "
                       "f 3 -3 3 4 mf 3 3 2 3;\n"
                       "createNode lambert -name \"brettMat\";\n"
                       "createNode file -name \"brettFile\";\n"
                       "\tsetAttr \".fileTextureName\" -type \"string\" \"") +
           texture +
           "\";\n"
           "createNode shadingEngine -name \"brettSG\";\n"
           "connectAttr \"brettFile.outColor\" \"brettMat.color\";\n"
           "connectAttr \"brettMat.outColor\" \"brettSG.surfaceShader\";\n"
           "connectAttr \"brettShape.instObjGroups\" \"brettSG.dagSetMembers\";\n";
}

// Two models from two folders, each with its own "holz.bmp" (red in one, green in the other), and a
// third with the designer's own "brick.bmp" (blue) beside it where the installation has a brick
// texture too: each model is drawn with its own picture (the second holz was drawn with the first's,
// the designer's brick with the installation's, never read). The saved world names each by its
// place; Accumulate Textures copies one holz and says why not the other (the second copy went over
// the first, both counted).
TEST(EditorImportRun, SameNamedTexturesFromTwoFoldersStayTwoPictures)
{
    const fs::path dir = TempFolder("editor_texture_names");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    struct SBoard
    {
        const char* folder;
        const char* model;
        const char* texture;
        uint32_t colour;
    };
    const SBoard boards[] = {{"Rot", "rot", "holz.bmp", 0xE00000u},
                             {"Gruen", "gruen", "holz.bmp", 0x00E000u},
                             {"Gruen", "mauer", "brick.bmp", 0x0000E0u}};
    std::string script;
    int frame = 3;
    for (const SBoard& b : boards) {
        fs::create_directories(dir / b.folder);
        std::ofstream(dir / b.folder / (std::string(b.model) + ".ma"), std::ios::binary)
            << MayaBoard(b.texture);
        const uint32_t colour = b.colour;
        ASSERT_TRUE(SavePicture(dir / b.folder / b.texture, 16, 16, [colour](int, int) { return colour; }));
        script += TypedFileName(frame, 1536, "command 32777   # Import Model...",
                                (dir / b.folder / (std::string(b.model) + ".ma")).string());
        frame += 5;
    }
    const auto at = [&frame](int offset) { return std::to_string(frame + offset) + " "; };
    script += at(0) + "command 32784                # View Model-List\n";
    for (int i = 0; i < 3; ++i) {
        script += at(1 + 4 * i) + "tree 190 select Models\\" + boards[i].model + "\n" + at(2 + 4 * i) +
                  "command 32809                # Model View\n" + at(4 + 4 * i) + "snapshot " +
                  boards[i].model + ".bmp\n";
    }
    script += at(14) + "command 32825                # Save World\n" + at(16) +
              "command 32942                # Accumulate Textures\n" + at(18) +
              "command 32771                # Exit\n";
    std::ofstream(dir / "script.txt") << script;
    const int rc = RunEditor(dir, frame + 21);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    // Each board's middle shows its own picture.
    for (const SBoard& b : boards) {
        const std::vector<uint8_t> shot = ReadBytes(dir / (std::string(b.model) + ".bmp"));
        ASSERT_FALSE(shot.empty()) << b.model;
        int width = 0, height = 0;
        uint32_t rgb = 0;
        BmpPixel(shot, 0, 0, &width, &height, &rgb);
        // The board fills the view, lit darker than its picture: the channel that stands out.
        int counts[3] = {0, 0, 0};
        for (int y = height / 4; y < 3 * height / 4; y += 2)
            for (int x = width / 4; x < 3 * width / 4; x += 2)
                if (BmpPixel(shot, x, y, &width, &height, &rgb)) {
                    const int c[3] = {int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)};
                    for (int k = 0; k < 3; ++k)
                        counts[k] += c[k] > 50 && 3 * c[(k + 1) % 3] < c[k] && 3 * c[(k + 2) % 3] < c[k];
                }
        const int wanted = b.colour & 0xFF0000u ? 0 : b.colour & 0xFF00u ? 1 : 2;
        EXPECT_GT(counts[wanted], 200)
            << b.model << ": red " << counts[0] << " green " << counts[1] << " blue " << counts[2];
        for (int k = 0; k < 3; ++k) {
            if (k != wanted) {
                EXPECT_LT(counts[k], 20)
                    << b.model << ": red " << counts[0] << " green " << counts[1] << " blue " << counts[2];
            }
        }
    }
    // The saved world names each texture by its place beside the world.
    const std::string saved = ReadText(dir / "Varek.wld");
    EXPECT_NE(saved.find("TEXTRot\\holz.bmp"), std::string::npos);
    EXPECT_NE(saved.find("TEXTGruen\\holz.bmp"), std::string::npos);
    EXPECT_NE(saved.find("TEXTGruen\\brick.bmp"), std::string::npos);
    // One holz is copied, the other named as not copied, and why.
    const size_t box = log.find("MessageBox [Varek] Accumulate Textures copied ");
    ASSERT_NE(box, std::string::npos) << log;
    const std::string said = log.substr(box, log.find(" -> ", box) - box);
    EXPECT_NE(said.find("holz"), std::string::npos) << said;
    EXPECT_NE(said.find("another texture's picture of the same name"), std::string::npos) << said;
    // The first holz (the red one), not the second over it.
    imgImage copied;
    ASSERT_EQ(copied.load((dir / "textures" / "holz.rif").string().c_str()), 1);
    ASSERT_EQ(copied.convertTo(FMT_RGB_888, ORIGIN_TOP_LEFT), 1);
    EXPECT_GT(copied.pixels[0], 200);
    EXPECT_LT(copied.pixels[1], 60);
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

} // namespace

namespace {

// Pictures as other programs write them, each on a board of its own in the Model View: a TIFF stored
// turned (orientation 6) and a TGA stored bottom line first come in as the same picture as a BMP
// (the TIFF came in unturned). A grey TIFF gets an opaque texture format (it got the 1-5-5-5 alpha
// one), and a valid 12,000 x 12,000 TIFF is refused with its size and the limit (the box said only
// "not a picture the editor can read").
TEST(EditorImportRun, PicturesOtherProgramsWriteComeInAsDrawn)
{
    const fs::path dir = TempFolder("editor_pictures");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    fs::create_directories(dir / "Bilder");
    // Four quarters of four colours: any turn or mirror shows another colour in the view.
    const int side = 16;
    std::vector<uint32_t> picture;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            picture.push_back(y < side / 2 ? (x < side / 2 ? 0xE00000u : 0x00E000u)
                                           : (x < side / 2 ? 0x0000E0u : 0xE0E0E0u));
    ASSERT_TRUE(SavePicture(dir / "Bilder" / "ref.bmp", side, side,
                            [&picture](int x, int y) { return picture[size_t(y * side + x)]; }));
    const auto write = [&dir](const char* name, const std::vector<uint8_t>& bytes) {
        std::ofstream(dir / "Bilder" / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    write("turned.tif", handmade::TiffOriented(side, side, picture, 6));
    write("unten.tga", handmade::Tga(side, side, picture, false));
    write("grau.tif", handmade::TiffOpaqueKind("grey", side, side, picture));
    write("riesig.tif", handmade::TiffLargeGrey(12000, 90));
    const char* const boards[] = {"ref", "turned", "unten"};
    const char* const textures[] = {"ref.bmp", "turned.tif", "unten.tga"};
    std::string script;
    int frame = 3;
    for (int i = 0; i < 3; ++i) {
        std::ofstream(dir / "Bilder" / (std::string(boards[i]) + ".ma"), std::ios::binary)
            << MayaBoard(textures[i]);
        script += TypedFileName(frame, 1536, "command 32777   # Import Model...",
                                (dir / "Bilder" / (std::string(boards[i]) + ".ma")).string());
        frame += 5;
    }
    for (const char* picture : {"grau.tif", "riesig.tif"}) {
        script += TypedFileName(frame, 1536, "command 32797   # Import Texture...",
                                (dir / "Bilder" / picture).string());
        frame += 5;
    }
    const auto at = [&frame](int offset) { return std::to_string(frame + offset) + " "; };
    script += at(0) + "command 32784                # View Model-List\n";
    for (int i = 0; i < 3; ++i)
        script += at(1 + 4 * i) + "tree 190 select Models\\" + boards[i] + "\n" + at(2 + 4 * i) +
                  "command 32809                # Model View\n" + at(4 + 4 * i) + "snapshot " + boards[i] +
                  ".bmp\n";
    script += at(14) + "command 32771                # Exit\n";
    std::ofstream(dir / "script.txt") << script;
    const int rc = RunEditor(dir, frame + 17);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    const std::vector<uint8_t> ref = ReadBytes(dir / "ref.bmp");
    ASSERT_FALSE(ref.empty()) << log;
    for (const char* board : {"turned", "unten"}) {
        const std::vector<uint8_t> shot = ReadBytes(dir / (std::string(board) + ".bmp"));
        ASSERT_FALSE(shot.empty()) << board;
        // The 3-D view only (the Model List covers the lower left).
        EXPECT_LT(DifferingPixels(ref, shot, 260, 40, 640, 480), 200)
            << board << " is not drawn as the BMP is";
    }
    // The grey picture is opaque: a format without alpha, as the BMP's.
    const std::string grey = "' for '" + (dir / "Bilder" / "grau.tif").string() + "'";
    const size_t used = log.find(grey);
    ASSERT_NE(used, std::string::npos) << log;
    const std::string line = log.substr(log.rfind('\n', used) + 1, used - log.rfind('\n', used) - 1);
    EXPECT_NE(line.find("0565 RGB"), std::string::npos) << line;
    // The large picture's box names its size and the limit.
    const size_t box = log.find("MessageBox [Varek] Importing the texture failed.");
    ASSERT_NE(box, std::string::npos) << log;
    const std::string said = log.substr(box, log.find(" -> ", box) - box);
    EXPECT_NE(said.find("riesig.tif"), std::string::npos) << said;
    EXPECT_NE(said.find("too large: 12000 x 12000 pixels"), std::string::npos) << said;
    EXPECT_NE(said.find("512 MiB"), std::string::npos) << said;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

} // namespace
