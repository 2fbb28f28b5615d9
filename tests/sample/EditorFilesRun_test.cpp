// The editor's files as a level designer makes them: the world saved while the display holds
// the textures at half their size, the world's textures gathered beside it, models imported
// from OBJ files, wall models split into their two sides, and pictures converted by the tool.
#include "tests/sample/SampleTestUtil.h"

#include "LIBS/Image/imgImage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using namespace sampletest;

// The editor on the sample in `dir` with `script`, ending after `frames` frames; `arguments`
// come before the world's name, `world`.
int RunEditorWith(const fs::path& dir, const std::string& script, int frames,
                  const std::string& arguments = "", const std::string& world = "Varek.wld")
{
    std::ofstream(dir / "script.txt") << script;
    return RunCommand("cd " + Quote(dir) + " && env XDG_CONFIG_HOME=" + Quote(dir / "config") +
                      " LSAN_OPTIONS=detect_leaks=0 VAREK_NONINTERACTIVE=1 VAREK_FIXED_STEP=1"
                      " VAREK_EXIT_AFTER_FRAMES=" +
                      std::to_string(frames) +
                      " VAREK_INPUT_SCRIPT=script.txt timeout -k 10 300 ./VarekEdit -window -logging " +
                      arguments + " " + world + " > output.txt 2>&1");
}

// `varek-tool` with `arguments` in `dir`, its output in `out`; its exit code.
int RunTool(const fs::path& dir, const std::string& arguments, const char* out = "tool.txt")
{
    return RunCommand("cd " + Quote(dir) + " && '" + VAREK_TOOL_PATH + "' " + arguments + " > " + out +
                      " 2>&1");
}

size_t Occurs(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

uint32_t BigEndian(const std::string& b, size_t at)
{
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
           uint32_t(uint8_t(b[at + 2])) << 8 | uint32_t(uint8_t(b[at + 3]));
}

// The "PAGE" chunks of a world file's texture-page section, each whole (entries and pixels).
std::vector<std::string> Pages(const fs::path& world)
{
    const std::string b = ReadText(world);
    std::vector<std::string> pages;
    size_t at = b.find(std::string("TEXP\0\0\0\0", 8));
    if (at == std::string::npos)
        return pages;
    at += 8;
    while (at + 8 <= b.size() && b.compare(at, 4, "PAGE") == 0) {
        const size_t length = BigEndian(b, at + 4);
        if (at + 8 + length > b.size())
            break;
        pages.push_back(b.substr(at + 8, length));
        at += 8 + ((length + 3) & ~size_t(3));
    }
    return pages;
}

// How many bytes of two page lists differ (pages of unequal size count whole).
size_t DifferentBytes(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    size_t n = 0;
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const std::string none;
        const std::string& x = i < a.size() ? a[i] : none;
        const std::string& y = i < b.size() ? b[i] : none;
        if (x.size() != y.size()) {
            n += std::max(x.size(), y.size());
            continue;
        }
        for (size_t k = 0; k < x.size(); ++k)
            n += x[k] != y[k];
    }
    return n;
}

// Whatever halves the textures on the display, "Save World" writes every texture page at its own
// size as it was stored: the command-line switch, the options' "HighResTextures" off, and a page
// built anew after one of its textures was dragged in the Texture Manager.
TEST(EditorFilesRun, TexturePagesAreSavedWholeWhileTheDisplayHalvesThem)
{
    const fs::path dir = TempFolder("editor_halved_pages");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    const std::vector<std::string> original = Pages(dir / "Varek.wld");
    ASSERT_GE(original.size(), 4u);
    const std::string save = "3 command 32825                 # Save World\n"
                             "5 command 32771                 # Exit\n";

    int rc = RunEditorWith(dir, save, 8, "-shrinktextures");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << ReadText(dir / "log.txt");
    EXPECT_EQ(DifferentBytes(Pages(dir / "Varek.wld"), original), 0u) << "-shrinktextures";

    // The options' setting, as the game's options screen leaves it in the registry.
    const fs::path registry = dir / "config" / "varek" / "user.reg";
    std::string settings = ReadText(registry);
    const std::string on = "\"HighResTextures\"=dword:00000001";
    if (const size_t at = settings.find(on); at != std::string::npos)
        settings.replace(at, on.size(), "\"HighResTextures\"=dword:00000000");
    else
        settings += "\"HighResTextures\"=dword:00000000\n";
    std::ofstream(registry) << settings;
    rc = RunEditorWith(dir, save, 8);
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << ReadText(dir / "log.txt");
    EXPECT_EQ(DifferentBytes(Pages(dir / "Varek.wld"), original), 0u) << "HighResTextures off";

    // The last page's one texture dragged by (40, 20) pixels of the page, the page built again
    // from its textures: at full size, and with the textures halved, the saved pages are alike.
    const std::string drag = "2 command 32809                 # Model View\n"
                             "3 command 32838                 # View Texture-Manager\n"
                             "5 click left 556 452            # the scroll bar's end: the last page\n"
                             "7 down left 300 230             # on the texture\n"
                             "8 move 310 235\n"
                             "9 move 320 240\n"
                             "10 move 340 250\n"
                             "11 up left 340 250\n"
                             "12 command 32825                # Save World\n"
                             "14 command 32771                # Exit\n";
    const fs::path full = dir / "full";
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(full));
    rc = RunEditorWith(full, drag, 16);
    ASSERT_EQ(rc, 0) << ReadText(full / "output.txt") << ReadText(full / "log.txt");
    const std::vector<std::string> dragged = Pages(full / "Varek.wld");
    ASSERT_EQ(dragged.size(), original.size());
    EXPECT_NE(dragged.back(), original.back()) << "the entry was dragged";
    const fs::path halved = dir / "halved";
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(halved));
    rc = RunEditorWith(halved, drag, 16, "-shrinktextures");
    ASSERT_EQ(rc, 0) << ReadText(halved / "output.txt") << ReadText(halved / "log.txt");
    EXPECT_EQ(DifferentBytes(Pages(halved / "Varek.wld"), dragged), 0u);
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// The picture of a file as 24-bit rows from the top; empty when it does not load.
std::vector<uint8_t> Picture(const fs::path& file, int* width = nullptr, int* height = nullptr)
{
    imgImage image;
    if (image.load(file.string().c_str()) != 1 || image.convertTo(FMT_RGB_888, ORIGIN_TOP_LEFT) != 1)
        return {};
    if (width)
        *width = image.width;
    if (height)
        *height = image.height;
    std::vector<uint8_t> rows;
    for (int y = 0; y < image.height; ++y)
        rows.insert(rows.end(), image.pixels + size_t(y) * size_t(image.bytesPerLine),
                    image.pixels + size_t(y) * size_t(image.bytesPerLine) + size_t(image.width) * 3);
    return rows;
}

// A designer names the world by its full path, which starts like a switch: the editor opens it.
// A mistyped switch and a path that names no file are each named, and the run goes on.
TEST(EditorFilesRun, AWorldNamedByItsFullPathOpensAndWhatIsNotUnderstoodIsNamed)
{
    const fs::path dir = TempFolder("editor_full_path");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    const fs::path nowhere = dir / "nowhere" / "Other.wld";
    const int rc =
        RunEditorWith(dir, "", 3, "-windwo " + Quote(nowhere), Quote(fs::absolute(dir / "Varek.wld")));
    const std::string log = ReadText(dir / "log.txt"), output = ReadText(dir / "output.txt");
    ASSERT_EQ(rc, 0) << output << log;
    EXPECT_NE(log.find("World loaded successfuly"), std::string::npos) << log;
    for (const std::string& named :
         {std::string("Command line: '-windwo' not understood (no switch of that name); it is ignored"),
          "Command line: '" + nowhere.string() +
              "' not understood (no switch of that name and no such file); it is ignored"}) {
        EXPECT_EQ(Occurs(log, named), 1u) << log;
        EXPECT_EQ(Occurs(output, named), 1u) << output;
    }
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// Files that are no files, named as the world or let go over the editor: a FIFO, whose read would
// wait for a writer for ever, and a link to a device without end, which was read as a model until
// the memory ran out. Each is refused as a world and as a model with the reason, and the editor
// goes on: the world let go after them opens.
TEST(EditorFilesRun, AFifoOrADeviceInPlaceOfAWorldIsRefusedByNameAndTheEditorGoesOn)
{
    const fs::path dir = TempFolder("editor_no_files");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    ASSERT_EQ(::mkfifo((dir / "fifo.wld").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "zero.wld");
    const int rc = RunEditorWith(dir,
                                 "3 drop zero.wld\n"
                                 "5 drop fifo.wld\n"
                                 "7 drop Varek.wld\n",
                                 10, "", "fifo.wld");
    const std::string log = ReadText(dir / "log.txt"), output = ReadText(dir / "output.txt");
    ASSERT_EQ(rc, 0) << output << log;
    for (const std::string& name :
         {std::string("fifo.wld"), (dir / "zero.wld").string(), (dir / "fifo.wld").string()}) {
        SCOPED_TRACE(name);
        const size_t refused = log.find(name + ": cannot open the file: Not a regular file");
        ASSERT_NE(refused, std::string::npos) << log;
        EXPECT_NE(log.find("'" + name + "' cannot be read as a model: Not a regular file", refused),
                  std::string::npos)
            << log;
    }
    EXPECT_NE(log.find("World loaded successfuly", log.find("Dropped file '" + (dir / "Varek.wld").string())),
              std::string::npos)
        << log;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// A world whose texture file is gone opens with a box that names the file.
TEST(EditorFilesRun, TheBoxNamesTheTexturesThatCouldNotBeLoaded)
{
    const fs::path dir = TempFolder("editor_texture_missing");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    ASSERT_TRUE(fs::remove(dir / "textures" / "brick.bmp"));
    const int rc = RunEditorWith(dir, "", 3);
    const std::string log = ReadText(dir / "log.txt"), output = ReadText(dir / "output.txt");
    ASSERT_EQ(rc, 0) << output << log;
    const size_t box = output.find("Some textures could not be loaded");
    ASSERT_NE(box, std::string::npos) << output;
    EXPECT_NE(output.find("brick.bmp", box), std::string::npos) << output;
    EXPECT_EQ(output.find("plaster.bmp", box), std::string::npos) << "only the missing one: " << output;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// The editor reads the installation's sound list as the game does: a line that leads out of the
// installation is refused, not opened.
TEST(EditorFilesRun, SoundsOutsideTheInstallationAreRefused)
{
    const fs::path dir = TempFolder("editor_sound_outside");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    const fs::path outside = dir.string() + "_outside";
    fs::create_directories(outside);
    fs::copy_file(dir / "sounds" / "click.wav", outside / "x.wav", fs::copy_options::overwrite_existing);
    std::ofstream(dir / "data" / "sounds.txt", std::ios::app)
        << "OUTSIDE = ..\\..\\" << outside.filename().string() << "\\x.wav, SFX, , 1\n";
    const int rc = RunEditorWith(dir, "", 3);
    fs::remove_all(outside);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_NE(log.find("x.wav' cannot be loaded: the path leads outside the installation folder"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("click.wav' cannot be loaded"), std::string::npos)
        << "the installation's own sounds load";
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// "Accumulate Textures" copies every texture of the world, named in the world as
// "textures\brick.bmp", into the world's texture folder as a picture of the same pixels.
// A disk that takes no more than half a megabyte of a file (as a full one takes nothing): Save World
// fails, says which file it could not write and the system's reason, and the world file stays.
TEST(EditorFilesRun, AWorldTheDiskCannotHoldIsNotSavedAndTheMessageSaysWhy)
{
    const fs::path dir = TempFolder("editor_full_disk");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    const std::vector<uint8_t> world = ReadBytes(dir / "Varek.wld");
    ASSERT_GT(world.size(), 1u << 20);
    std::ofstream(dir / "script.txt") << "3 command 32825   # Save World\n";
    // Files grow to 512 KB at most; the write beyond fails (and signals nothing).
    const int rc =
        RunCommand("cd " + Quote(dir) +
                   " && ulimit -f 1024 && trap '' XFSZ && env XDG_CONFIG_HOME=" + Quote(dir / "config") +
                   " LSAN_OPTIONS=detect_leaks=0 VAREK_NONINTERACTIVE=1 VAREK_FIXED_STEP=1"
                   " VAREK_EXIT_AFTER_FRAMES=6 VAREK_INPUT_SCRIPT=script.txt"
                   " ./VarekEdit -window -logging Varek.wld > output.txt 2>&1");
    const std::string output = ReadText(dir / "output.txt");
    ASSERT_EQ(rc, 0) << output;
    EXPECT_NE(output.find("Save world failed!\n\n" + (dir / "Varek.wld").string() +
                          ": writing the new file beside it failed: File too large -> OK"),
              std::string::npos)
        << output;
    EXPECT_EQ(ReadBytes(dir / "Varek.wld"), world);
    // No temporary file stays behind, whatever its name.
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().rfind("Varek.wld.", 0), std::string::npos) << e.path();
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

TEST(EditorFilesRun, AccumulateTexturesCopiesEveryTextureOfTheWorld)
{
    const fs::path dir = TempFolder("editor_accumulate");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    const int rc = RunEditorWith(dir,
                                 "3 command 32942                 # Accumulate Textures\n"
                                 "4 command 32771                 # Exit\n",
                                 6);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("failed"), std::string::npos) << log;
    const size_t copied = Occurs(log, "Copying '");
    EXPECT_GE(copied, 10u) << log;
    size_t made = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir / "textures", ec))
        made += entry.path().extension() == ".rif";
    EXPECT_EQ(made, copied);
    int w = 0, h = 0;
    const std::vector<uint8_t> brick = Picture(dir / "textures" / "brick.bmp", &w, &h);
    ASSERT_FALSE(brick.empty());
    EXPECT_GT(w, 8);
    EXPECT_EQ(Picture(dir / "textures" / "brick.rif"), brick);
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// OBJ files as exporters write them, through `varek-tool model import`: a comment and the
// material statements before the first position, quads of position/texture corners without
// normals, and a triangle of plain positions. Each corner is one vertex of the model.
TEST(EditorFilesRun, TheToolImportsObjFilesOfEveryCornerForm)
{
    const fs::path dir = TempFolder("tool_obj_import");
    std::ofstream(dir / "moai.obj") << "# a statue, as the exporter wrote it\n"
                                       "mtllib moai.mtl\no moai\n"
                                       "v -0.5 0 -0.5\nv 0.5 0 -0.5\nv 0.5 2 -0.5\nv -0.5 2 -0.5\n"
                                       "v -0.5 0 0.5\nv 0.5 0 0.5\nv 0.5 2 0.5\nv -0.5 2 0.5\n"
                                       "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                                       "usemtl stone\ns 1\n"
                                       "f 1/1 2/2 3/3 4/4\nf 5/1 8/4 7/3 6/2\nf 1/1 5/2 6/3 2/4\n"
                                       "f 2/1 6/2 7/3 3/4\nf 3/1 7/2 8/3 4/4\nf 5/1 1/2 4/3 8/4\n";
    std::ofstream(dir / "tri.obj") << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    for (const char* name : {"moai", "tri"}) {
        SCOPED_TRACE(name);
        const std::string obj = std::string(name) + ".obj", tmf = std::string(name) + ".tmf";
        EXPECT_EQ(RunTool(dir, "model import " + obj + " " + tmf), 0) << ReadText(dir / "tool.txt");
        EXPECT_EQ(RunTool(dir, "model dump " + tmf), 0) << ReadText(dir / "tool.txt");
    }
    EXPECT_NE(ReadText(dir / "tool.txt").find(" vertices 3 faces 1"), std::string::npos)
        << ReadText(dir / "tool.txt");
    RunTool(dir, "model dump moai.tmf");
    EXPECT_NE(ReadText(dir / "tool.txt").find(" vertices 24 faces 12"), std::string::npos)
        << ReadText(dir / "tool.txt");
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// A 32-bit picture converted to TIFF and back by `varek-tool image convert` keeps every pixel,
// the colour of those whose alpha is low or 0 included.
TEST(EditorFilesRun, APictureConvertedToTiffAndBackKeepsItsColourWhereAlphaIsZero)
{
    const fs::path dir = TempFolder("tool_tiff_alpha");
    const uint32_t words[8] = {0x00FF8040u, 0x01FFFFFFu, 0x0480C0E0u, 0x7F123456u,
                               0x00000000u, 0xFF00FF00u, 0x80FEDCBAu, 0x0040A0F0u};
    imgImage picture;
    ASSERT_EQ(picture.allocate(4, 2, FMT_BGRA_8888, ORIGIN_TOP_LEFT), 1);
    for (int i = 0; i < 8; ++i)
        std::memcpy(picture.pixels + size_t(i / 4) * size_t(picture.bytesPerLine) + size_t(i % 4) * 4,
                    &words[i], 4);
    ASSERT_EQ(picture.save((dir / "mask.tga").string().c_str()), 1);
    ASSERT_EQ(RunTool(dir, "image convert mask.tga mask.tif"), 0) << ReadText(dir / "tool.txt");
    ASSERT_EQ(RunTool(dir, "image convert mask.tif back.tga"), 0) << ReadText(dir / "tool.txt");
    imgImage back;
    ASSERT_EQ(back.load((dir / "back.tga").string().c_str()), 1);
    ASSERT_EQ(back.convertTo(FMT_BGRA_8888, ORIGIN_TOP_LEFT), 1);
    ASSERT_EQ(back.width, 4);
    ASSERT_EQ(back.height, 2);
    for (int i = 0; i < 8; ++i) {
        uint32_t word = 0;
        std::memcpy(&word, back.pixels + size_t(i / 4) * size_t(back.bytesPerLine) + size_t(i % 4) * 4, 4);
        EXPECT_EQ(word, words[i]) << "pixel " << i;
    }
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// A wall of two sides as an OBJ file: its outer side (z -0.1) and its inner side (z +0.1), each
// a mesh right below the model's root, the corners position/texture as exporters write them.
void WriteWallObj(const fs::path& file)
{
    std::ofstream(file) << "# a wall, two sides\n"
                           "v 0 0 -0.1\nv 2 0 -0.1\nv 2 2 -0.1\nv 0 2 -0.1\n"
                           "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                           "g outer\nf 1/1 2/2 3/3 4/4\n"
                           "v 0 0 0.1\nv 2 0 0.1\nv 2 2 0.1\nv 0 2 0.1\n"
                           "g inner\nf 8/1 7/2 6/3 5/4\n";
}

// The lines of `varek-tool model dump` for the model file `file` of `dir` that name meshes.
std::vector<std::string> MeshLines(const fs::path& dir, const std::string& file)
{
    RunTool(dir, "model dump " + file, "mesh.txt");
    std::vector<std::string> meshes;
    std::istringstream lines(ReadText(dir / "mesh.txt"));
    for (std::string line; std::getline(lines, line);)
        if (line.find("MESH") != std::string::npos || line.find("mesh") != std::string::npos)
            meshes.push_back(line);
    return meshes;
}

// The Hero's model made skeleton #1 through the Model List's menu ("Set As Default Skeleton"),
// then the passer-by's model set to use it ("Use Skeleton") and made "Complex", not "Smooth" and
// smooth again through the same menu, and the world saved: the file keeps
// both, and a model with an animated node the skeleton lacks (an imported lamp whose joint "hip"
// turns) is refused with "Skeleton not compatible" and uses none.
TEST(EditorFilesRun, AModelUsesAnotherModelsSkeletonThroughTheModelListsMenu)
{
    const fs::path dir = TempFolder("editor_skeleton");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    std::ofstream(dir / "lamp.ma", std::ios::binary)
        << "//Maya ASCII 3.0 scene\n"
           "requires maya \"3.0\";\n"
           "createNode joint -name \"hip\";\n"
           "createNode locator -name \"tip\" -parent \"hip\";\n"
           "createNode animCurveTA -name \"hip_rotateY\";\n"
           "\tsetAttr -size 2 \".keyTimeValue[0:1]\" 0 0 24 180;\n";
    const std::string script = "2 dialog 1536 wait\n"
                               "2 command 32777                      # Import Model...\n"
                               "3 clickcontrol 1536 1152             # the file's name typed\n"
                               "4 char lamp.ma\n"
                               "5 key RETURN press\n"
                               "7 command 32784                      # View Model-List\n"
                               "8 tree 190 select Models\\Characters\\Hero\n"
                               "8 tree 190 rclick Models\\Characters\\Hero\n"
                               "9 command 33021                      # Set As Default Skeleton: Skeleton #1\n"
                               "10 tree 190 select Models\\Characters\\Passant\n"
                               "10 tree 190 rclick Models\\Characters\\Passant\n"
                               "11 command 33027                     # Use Skeleton: Skeleton #1\n"
                               "12 tree 190 rclick Models\\Characters\\Passant\n"
                               "12 menu\n"
                               "13 command 32924                     # Complex\n"
                               "14 tree 190 rclick Models\\Characters\\Passant\n"
                               "14 menu\n"
                               "15 command 32953                     # Smooth\n"
                               "16 tree 190 rclick Models\\Characters\\Passant\n"
                               "16 menu\n"
                               "17 command 32953                     # Smooth again\n"
                               "18 tree 190 rclick Models\\Characters\\Passant\n"
                               "18 menu\n"
                               "19 key ESCAPE press\n"
                               "20 tree 190 select Models\\lamp\n"
                               "20 tree 190 rclick Models\\lamp\n"
                               "21 answer ok\n"
                               "21 command 33027                     # Use Skeleton: Skeleton #1\n"
                               "23 command 32825                     # Save World\n"
                               "25 command 32771                     # Exit\n";
    const int rc = RunEditorWith(dir, script, 27);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_NE(ReadText(dir / "output.txt").find("Skeleton not compatible"), std::string::npos)
        << ReadText(dir / "output.txt");
    // "Complex" and "Smooth" switch the flags of all the model's meshes, as its menu shows the next
    // time it opens (the figure's meshes are smooth to begin with).
    std::vector<std::string> menus;
    for (size_t at = log.find("Menu: "); at != std::string::npos; at = log.find("Menu: ", at + 1))
        menus.push_back(log.substr(at, log.find('\n', at) - at));
    ASSERT_EQ(menus.size(), 4u) << log;
    const struct
    {
        bool complex, smooth;
    } shown[] = {{false, true}, {true, true}, {true, false}, {true, true}};
    for (size_t i = 0; i < menus.size(); ++i) {
        SCOPED_TRACE(menus[i]);
        EXPECT_EQ(menus[i].find("32924 \"Complex\" checked;") != std::string::npos, shown[i].complex);
        EXPECT_EQ(menus[i].find("32953 \"Smooth\" checked;") != std::string::npos, shown[i].smooth);
        EXPECT_NE(menus[i].find("\"Smooth\""), std::string::npos);
    }
    const std::string dump = DumpAfterFirstLine(dir, "Varek.wld");
    const auto entry = [&dump](const std::string& name) {
        const size_t at = dump.find("\"" + name + "\" folder ");
        return at == std::string::npos ? std::string() : dump.substr(at, dump.find('\n', at) - at);
    };
    EXPECT_EQ(entry("Hero"), "\"Hero\" folder \"\\Models\\Characters\" skeleton #1") << dump;
    EXPECT_EQ(entry("Passant"), "\"Passant\" folder \"\\Models\\Characters\" uses skeleton #1") << dump;
    EXPECT_EQ(entry("lamp"), "\"lamp\" folder \"\\Models\"") << dump;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// A wall imported from an OBJ file (a comment first, position/texture corners), its inner mesh
// flagged "Inside" in the Model Tree, placed and dragged into the outside group of a new floor
// that has no inside group, then "Splitup In/Outside": the wall keeps its outer mesh, its inner
// twin "wai_..." the inner one, and the twin stands beside the wall in the floor's own group, not
// in another floor's inside group, nor in an inside group of the same name nested in the outside
// one (a bay's own inside; before, the twin went in there).
TEST(EditorFilesRun, SplitupInOutsideSplitsAnImportedWallAndKeepsTheTwinOnItsFloor)
{
    const fs::path dir = TempFolder("editor_wall_split");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    WriteWallObj(dir / "wa_side.obj");
    const std::string script = "2 dialog 1536 wait\n"
                               "2 command 32777                      # Import Model...\n"
                               "3 clickcontrol 1536 1152             # the file's name typed\n"
                               "4 char wa_side.obj\n"
                               "5 key RETURN press\n"
                               "7 command 32784                      # View Model-List\n"
                               "7 command 32837                      # View World-Tree\n"
                               "8 tree 190 select Models\\Street\\Baum\n"
                               "8 tree 190 select Models\\wa_side\n"
                               "9 move 300 350\n"
                               "10 move 320 360\n"
                               "11 click left 320 360                # the wall placed\n"
                               "12 key F6 press                      # Model View\n"
                               "13 command 32778                     # View Model-Tree\n"
                               "14 tree 183 select wa_side\\inner\n"
                               "14 tree 183 rclick wa_side\\inner\n"
                               "15 command 32938                     # Inside\n"
                               "16 command 32807                     # Perspective View: back to the world\n"
                               "17 tree 198 rclick World\\Haus_A\n"
                               "18 dialog 370 wait\n"
                               "18 command 32894                     # New Group...\n"
                               "19 clickcontrol 370 1174             # its name typed\n"
                               "20 char Stockwerk_3\n"
                               "21 key RETURN press\n"
                               "23 tree 198 rclick World\\Haus_A\\Stockwerk_3\n"
                               "24 dialog 370 wait\n"
                               "24 command 32894                     # New Group...\n"
                               "25 clickcontrol 370 1174\n"
                               "26 char aussen\n"
                               "27 key RETURN press\n"
                               "29 tree 198 rclick World\\Haus_A\\Stockwerk_3\\aussen\n"
                               "30 dialog 370 wait\n"
                               "30 command 32894                     # New Group...\n"
                               "31 clickcontrol 370 1174\n"
                               "32 char innen\n"
                               "33 key RETURN press\n"
                               "35 tree 198 drag World\\wa_side -> World\\Haus_A\\Stockwerk_3\\aussen\n"
                               "37 tree 190 rclick Models\\wa_side\n"
                               "38 command 32920                     # Splitup In/Outside\n"
                               "39 tree 190 rclick Models\\wa_side\n"
                               "40 dialog 1537 wait\n"
                               "40 command 32782                     # Save Model...\n"
                               "41 clickcontrol 1537 1152\n"
                               "42 char outer.tmf\n"
                               "43 key RETURN press\n"
                               "45 tree 190 rclick Models\\wai_side\n"
                               "46 dialog 1537 wait\n"
                               "46 command 32782                     # Save Model...\n"
                               "47 clickcontrol 1537 1152\n"
                               "48 char inner.tmf\n"
                               "49 key RETURN press\n"
                               "51 command 32825                     # Save World\n"
                               "53 command 32771                     # Exit\n";
    const int rc = RunEditorWith(dir, script, 55);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    EXPECT_EQ(log.find("was not answered"), std::string::npos) << log;
    const std::vector<std::string> outer = MeshLines(dir, "outer.tmf"), inner = MeshLines(dir, "inner.tmf");
    ASSERT_EQ(outer.size(), 1u) << ReadText(dir / "mesh.txt");
    EXPECT_NE(outer[0].find("'outer'"), std::string::npos) << outer[0];
    ASSERT_EQ(inner.size(), 1u) << ReadText(dir / "mesh.txt");
    EXPECT_NE(inner[0].find("'inner'"), std::string::npos) << inner[0];
    const std::string dump = DumpAfterFirstLine(dir, "Varek.wld");
    const size_t floor = dump.find("group \"Stockwerk_3\"");
    ASSERT_NE(floor, std::string::npos) << dump;
    const size_t outside = dump.find("group \"aussen\"", floor);
    ASSERT_NE(outside, std::string::npos) << dump;
    const size_t next = dump.find("group \"Stockwerk_1\"", outside);
    ASSERT_NE(next, std::string::npos) << dump;
    const std::string own = dump.substr(outside, next - outside);
    EXPECT_NE(own.find("\"wa_side\""), std::string::npos) << own;
    EXPECT_NE(own.find("\"wai_side\""), std::string::npos) << own;
    EXPECT_EQ(Occurs(dump, "\"wai_side\" at"), 1u) << dump;
    // Beside the wall, as deep as it: not in the inside group nested in the outside one.
    auto depth = [&](const std::string& name) {
        const size_t at = own.find("\"" + name + "\" at");
        const size_t line = own.rfind('\n', at) + 1;
        return at == std::string::npos ? std::string::npos : own.find_first_not_of(' ', line) - line;
    };
    EXPECT_NE(own.find("group \"innen\""), std::string::npos) << own;
    EXPECT_EQ(depth("wai_side"), depth("wa_side")) << own;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// The place a dump gives the first node line naming `name` ("\"wa_side\" at (x, y, z)").
bool DumpedPlace(const std::string& dump, const std::string& name, float p[3])
{
    const size_t at = dump.find("\"" + name + "\" at (");
    return at != std::string::npos &&
           std::sscanf(dump.c_str() + at + name.size() + 2, " at (%f, %f, %f)", &p[0], &p[1], &p[2]) == 3;
}

// The same two-sided wall placed in the Perspective view and turned a quarter turn with Space
// (the outer face, at -0.1 across the wall, now runs along x), then split: each half stays
// where the view drew it, the outer half saved at x - 0.1 of the wall's place and its inner
// twin at x + 0.1.
TEST(EditorFilesRun, SplitupInOutsideKeepsTheHalvesOfATurnedWallWhereTheyWereDrawn)
{
    const fs::path dir = TempFolder("editor_wall_split_turned");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    // Standing upright, 2 long along the file's x (the model's z), its outer face at the file's
    // x -0.1 facing away from the inner one at +0.1.
    std::ofstream(dir / "wa_side.obj") << "v -0.1 0 0\nv -0.1 0 2\nv -0.1 2 2\nv -0.1 2 0\n"
                                          "g outer\nf 1 2 3 4\n"
                                          "v 0.1 0 0\nv 0.1 0 2\nv 0.1 2 2\nv 0.1 2 0\n"
                                          "g inner\nf 8 7 6 5\n";
    const std::string script = "2 dialog 1536 wait\n"
                               "2 command 32777                      # Import Model...\n"
                               "3 clickcontrol 1536 1152             # the file's name typed\n"
                               "4 char wa_side.obj\n"
                               "5 key RETURN press\n"
                               "7 command 32784                      # View Model-List\n"
                               "8 tree 190 select Models\\Street\\Baum\n"
                               "8 tree 190 select Models\\wa_side\n"
                               "9 move 450 200\n"
                               "9 wheel -6                           # the view zoomed out\n"
                               "10 move 460 210\n"
                               "11 click left 460 210                # the wall placed, selected\n"
                               "13 key SPACE press                   # and turned a quarter\n"
                               "16 key F6 press                      # Model View\n"
                               "17 command 32778                     # View Model-Tree\n"
                               "18 tree 183 select wa_side\\inner\n"
                               "18 tree 183 rclick wa_side\\inner\n"
                               "19 command 32938                     # Inside\n"
                               "20 command 32807                     # Perspective View: back to the world\n"
                               "21 tree 190 rclick Models\\wa_side\n"
                               "22 command 32920                     # Splitup In/Outside\n"
                               "25 command 32825                     # Save World\n"
                               "27 command 32771                     # Exit\n";
    const int rc = RunEditorWith(dir, script, 29);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    const std::string dump = DumpAfterFirstLine(dir, "Varek.wld");
    float outer[3], inner[3];
    ASSERT_TRUE(DumpedPlace(dump, "wa_side", outer)) << dump;
    ASSERT_TRUE(DumpedPlace(dump, "wai_side", inner)) << dump;
    // Both halves leave the wall's place by 0.1 across it, which the turn laid along x.
    const float x = (outer[0] + inner[0]) / 2;
    EXPECT_NEAR(outer[0], x - 0.1f, 0.002f) << dump;
    EXPECT_NEAR(inner[0], x + 0.1f, 0.002f) << dump;
    EXPECT_NEAR(outer[2], inner[2], 0.002f) << dump;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// The first row between y0 and y1 where most pixels of the columns x0 .. x1 show the tree's
// selection highlight (dark blue); -1 when there is none.
int HighlightTop(const std::vector<uint8_t>& bmp, int x0, int x1, int y0, int y1)
{
    int w = 0, h = 0;
    uint32_t rgb = 0;
    for (int y = y0; y < y1; ++y) {
        int n = 0;
        for (int x = x0; x < x1; ++x)
            n += BmpPixel(bmp, x, y, &w, &h, &rgb) && (rgb & 0xFF) > 80 && (rgb >> 16) < 60 &&
                 ((rgb >> 8) & 0xFF) < 90;
        if (2 * n > x1 - x0)
            return y;
    }
    return -1;
}

// How wide the dark text is in rows y0 .. y1 of the columns x0 .. x1 (0: none).
int TextWidth(const std::vector<uint8_t>& bmp, int x0, int x1, int y0, int y1)
{
    int w = 0, h = 0, left = x1, right = x0 - 1;
    uint32_t rgb = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (BmpPixel(bmp, x, y, &w, &h, &rgb) && (rgb >> 16) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF) < 200) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return right >= left ? right - left + 1 : 0;
}

// Variants imported before the model they vary ("Kiste[rot]", "Kiste[blau]", then "Kiste") stay
// in the Model List under it, sorted ("Kiste[blau]" shown first, right below "Kiste"), however
// often the list is filled again. A part named in UTF-8 in an imported file is saved with the
// world in the world's code page.
TEST(EditorFilesRun, VariantsListedBeforeTheirModelStayInTheModelListSorted)
{
    const fs::path dir = TempFolder("editor_variants");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    for (const char* name : {"Kiste[rot].obj", "Kiste[blau].obj", "Kiste.obj"})
        std::ofstream(dir / name) << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    // The barrel's lid is a group named in UTF-8, as today's exporters write.
    std::ofstream(dir / "Fass.obj") << "v 0 0 0\nv 1 0 0\nv 0 1 0\ng Fassdeckel_T\xC3\xBCr\nf 1 2 3\n";
    // Each file's name typed into Import Model's file dialog.
    const std::string script = "2 command 32784                      # View Model-List\n" +
                               TypedFileName(3, 1536, "command 32777   # Import Model...", "Kiste[rot].obj") +
                               TypedFileName(8, 1536, "command 32777", "Kiste[blau].obj") +
                               TypedFileName(13, 1536, "command 32777", "Kiste.obj") +
                               TypedFileName(18, 1536, "command 32777", "Fass.obj") +
                               "23 tree 190 select Models\\Kiste\\Kiste[rot]\n"
                               "23 tree 190 select Models\\Kiste\\Kiste[blau]\n"
                               "24 tree 190 select Models\\Kiste\n"
                               "25 snapshot list.bmp\n"
                               "26 command 32825                     # Save World\n"
                               "28 command 32771                     # Exit\n";
    const int rc = RunEditorWith(dir, script, 30);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    // The world holds the lid's name in its code page, as every name it has (before, the UTF-8
    // bytes, which the editor and the game showed as "TÃ¼r").
    const std::string world = ReadText(dir / "Varek.wld");
    EXPECT_NE(world.find(std::string("Fassdeckel_T\xFCr\0", 15)), std::string::npos);
    EXPECT_EQ(world.find("Fassdeckel_T\xC3\xBCr"), std::string::npos);
    // The Model List stands at 0, 250 (250 x 230, its scroll bar at the right 14 pixels); its rows
    // are 20 pixels high.
    const std::vector<uint8_t> list = ReadBytes(dir / "list.bmp");
    const int top = HighlightTop(list, 45, 90, 250, 480);
    ASSERT_GT(top, 250) << "the selected \"Kiste\"";
    const int first = TextWidth(list, 70, 236, top + 20, top + 40);
    const int second = TextWidth(list, 70, 236, top + 40, top + 60);
    EXPECT_GT(second, 0);
    EXPECT_GT(first, second) << "\"Kiste[blau]\" is wider than \"Kiste[rot]\"";
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// A terrain made in the editor, its name, width and depth (120 in place of the default 30) typed
// into their fields: a heightmap that rises from a flat middle to the edges, with a yellow family
// in the valley and a cyan one on the slopes. Saved, loaded again and looked at from a point typed
// into Position Camera near one of its corners, far from its middle: it is drawn there, as its
// group's bounds hold the whole terrain.
TEST(EditorFilesRun, ALargeTerrainIsDrawnWhereOnlyItsCornerIsInView)
{
    const fs::path dir = TempFolder("editor_terrain_corner");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    fs::create_directories(dir / "tex");
    fs::create_directories(dir / "gen");
    ASSERT_TRUE(SavePicture(dir / "map.tif", 16, 16, [](int x, int y) {
        const double d = std::hypot(x - 7.5, y - 7.5);
        const uint32_t v = uint32_t(std::clamp((d - 2.5) * 8.0, 0.0, 255.0));
        return v << 16 | v << 8 | v;
    }));
    ASSERT_TRUE(SavePicture(dir / "tex" / "LOW_V0.tif", 8, 8, [](int, int) { return 0xE6E614u; }));
    ASSERT_TRUE(SavePicture(dir / "tex" / "HIGH_V0.tif", 8, 8, [](int, int) { return 0x14E6E6u; }));
    std::ofstream(dir / "rules.txt") << "texturepath_standard " << (dir / "tex").string() << "\n"
                                     << "texturepath_generated " << (dir / "gen").string() << "\n"
                                     << "family 0 low\nfamily 1 high\n"
                                        "rule valley\nfamily 0\ntexture V0 1\nruleend\n"
                                        "rule slope\nfamily 1\nheightstart 0.3\ntexture V0 1\nruleend\n";
    const std::string make =
        NewTerrainNamedHill() + "11 tree 198 dblclick World\\Hill\\Hill\n" +
        TypedFileName(13, 1536, "clickcontrol 432 1324   # Browse... the heightmap", "map.tif", 3) +
        TypedFileName(20, 1536, "clickcontrol 432 1325   # Browse... the rule file", "rules.txt", 3) +
        "27 clickcontrol 432 1035             # Width: 30\n"
        "28 key BACK press\n"
        "29 key BACK press\n"
        "30 char 120\n"
        "31 clickcontrol 432 1036             # Height: 30\n"
        "32 key BACK press\n"
        "33 key BACK press\n"
        "34 char 120\n"
        "35 clickcontrol 432 1327             # Recalc\n"
        "38 command 32825                     # Save World\n"
        "40 command 32771                     # Exit\n";
    int rc = RunEditorWith(dir, make, 42);
    std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    ASSERT_NE(DumpAfterFirstLine(dir, "Varek.wld").find("terrain \"Hill\""), std::string::npos);

    // Looking along +z at a point 40 units out on both axes, 10 up: the valley near the corner
    // fills the lower part of the view, the terrain's middle lies behind the camera.
    const std::string look = "2 dialog 431 wait\n"
                             "2 key CONTROL down\n"
                             "2 key D press                        # Position Camera\n"
                             "2 key CONTROL up\n"
                             "3 clickcontrol 431 1189              # X: 0\n"
                             "4 key BACK press\n"
                             "5 char 40\n"
                             "6 clickcontrol 431 1190              # Y: 0\n"
                             "7 key BACK press\n"
                             "8 char 10\n"
                             "9 clickcontrol 431 1191              # Z: 0\n"
                             "10 key BACK press\n"
                             "11 char 40\n"
                             "12 key RETURN press\n"
                             "15 snapshot corner.bmp\n"
                             "16 command 32771                     # Exit\n";
    rc = RunEditorWith(dir, look, 18);
    log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    // Yellow in the valley, cyan on the slope, lit or not.
    const auto terrain = [](int r, int g, int b) {
        return (r > b + 80 && g > b + 80 && std::abs(r - g) < 40) ||
               (g > r + 80 && b > r + 80 && std::abs(g - b) < 40);
    };
    EXPECT_GT(CountFilePixels(dir / "corner.bmp", terrain, 260), 8000);
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// The chair's mesh in the Model Tree, the pointer held still on it: its tip opens after half a
// second of frames and shows the description in dark lines on the pale tip, one line each for
// the name, the counts, the material and its colour, the texture ("Tex: 'wood' (128x128, ...)")
// and the bounding sphere's centre and radius: seven lines.
TEST(EditorFilesRun, TheModelTreeTipDescribesAMeshWithItsTexture)
{
    const fs::path dir = TempFolder("editor_mesh_tip");
    ASSERT_NO_FATAL_FAILURE(MakeEditorInstallation(dir));
    const std::string script = "2 command 32784                      # View Model-List\n"
                               "3 tree 190 select Models\\Furniture\\Stuhl\n"
                               "4 command 32809                      # Model View\n"
                               "5 command 32778                      # View Model-Tree\n"
                               "6 tree 183 select Stuhl\\Stuhl\n"
                               "7 move 70 69\n"
                               "8 move 75 69                         # onto the mesh's line\n"
                               "24 snapshot tip.bmp\n"
                               "25 command 32771                     # Exit\n";
    const int rc = RunEditorWith(dir, script, 27);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("Script:"), std::string::npos) << log;
    // The tip: the rows below the pointer that are mostly of the tip's pale colour, and the
    // dark text pixels on them.
    const std::vector<uint8_t> bmp = ReadBytes(dir / "tip.bmp");
    int tipRows = 0, dark = 0;
    for (int y = 70; y < 300; ++y) {
        int pale = 0, text = 0;
        for (int x = 70; x < 400; ++x) {
            int w = 0, h = 0;
            uint32_t rgb = 0;
            if (!BmpPixel(bmp, x, y, &w, &h, &rgb))
                continue;
            const int r = int(rgb >> 16), g = int((rgb >> 8) & 0xFF), b = int(rgb & 0xFF);
            pale += r > 245 && g > 245 && b > 210 && b < 240;
            text += r < 90 && g < 90 && b < 90;
        }
        if (pale > 100) {
            ++tipRows;
            dark += text;
        }
    }
    // Seven lines of the 13-pixel font and the frame: six (no texture line) would be 82 rows.
    EXPECT_GE(tipRows, 7 * 13) << "rows of the tip";
    EXPECT_GT(dark, 7 * 60) << "dark text pixels on the tip";
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

} // namespace
