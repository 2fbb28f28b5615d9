/*
 * Checks how a type name and an id, numeric or text, find a resource file under the folder given
 * to SetResourceFolder. Each type is a subfolder and each resource is a file whose name stem is
 * its id, with any extension. The tests write files into a temporary folder and compare the bytes
 * LoadResource returns and the path FindResource returns. They cover matching that ignores case,
 * refusing names that look like paths, and lookups that follow files added, replaced, renamed or
 * removed after an earlier lookup.
 */
#include "platform/resources/Resources.h"

#include "tests/platform/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace platform;

namespace {

TEST(Resources, FoundByTypeAndIdBesideTheProgram)
{
    TempDir dir;
    // The folder is set before any file is written under it, yet the lookups below still find what
    // dir.Write creates afterwards.
    SetResourceFolder(dir.path / "resources");
    dir.Write("resources/IMAGES/602.bmp", "BMimage");
    dir.Write("resources/models/7.tmf", "model");
    // 70.tmf sits beside 7.tmf, so id 7 must match the whole name stem and not a prefix of it.
    dir.Write("resources/models/70.tmf", "other");
    dir.Write("resources/icon/128.ico", "icon");
    // Two files share the stem 128; FindResource must return 128.ico, which sorts before 128.png.
    dir.Write("resources/icon/128.png", "second");
    dir.Write("resources/DIALOG/StartPlanningModeDlg.txt", "named");

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(LoadResource("IMAGES", 602, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "BMimage");
    ASSERT_TRUE(LoadResource("MODELS", 7, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "model") << "type folder matched ignoring case";
    EXPECT_EQ(FindResource("ICON", 128).filename(), "128.ico") << "the first by name";
    // A text id is matched ignoring case, just as the type folder is.
    ASSERT_TRUE(LoadResource("dialog", "startplanningmodedlg", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "named");

    EXPECT_FALSE(LoadResource("IMAGES", 603, bytes));
    EXPECT_FALSE(LoadResource("SOUNDS", 1, bytes));
    // A ".." id or type, and a type made of backslash-separated parts, must all find nothing, even
    // though ".." names an existing folder on disk.
    EXPECT_TRUE(FindResource("MODELS", "..").empty());
    EXPECT_TRUE(FindResource("..", "resources").empty());
    EXPECT_TRUE(FindResource("IMAGES\\..\\MODELS", 7).empty());

    // After switching to a folder that does not exist, every lookup fails and nothing from the
    // previous folder is returned.
    SetResourceFolder(dir.path / "missing");
    EXPECT_FALSE(LoadResource("IMAGES", 602, bytes));
}

// Folder listings are kept between lookups: a resource added, replaced or removed
// after a lookup is still seen as it is now.
TEST(Resources, LookupsSeeTheFolderAsItIsNow)
{
    TempDir dir;
    SetResourceFolder(dir.path / "resources");
    dir.Write("resources/IMAGES/5.bmp", "five");
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(LoadResource("IMAGES", 5, bytes));
    EXPECT_FALSE(LoadResource("IMAGES", 6, bytes));

    dir.Write("resources/IMAGES/6.tga", "six");
    ASSERT_TRUE(LoadResource("IMAGES", 6, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "six");
    dir.Write("resources/IMAGES/5.bmp", "five again");
    ASSERT_TRUE(LoadResource("images", 5, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "five again");

    std::filesystem::remove(dir.path / "resources/IMAGES/6.tga");
    EXPECT_FALSE(LoadResource("IMAGES", 6, bytes));
    // The stem "05" does not match id 5, so ids are compared as text, not as numbers.
    std::filesystem::rename(dir.path / "resources/IMAGES/5.bmp", dir.path / "resources/IMAGES/05.bmp");
    EXPECT_TRUE(FindResource("IMAGES", 5).empty());
    // A directory whose name matches the id is skipped; only regular files count.
    std::filesystem::create_directory(dir.path / "resources/IMAGES/7");
    EXPECT_TRUE(FindResource("IMAGES", 7).empty()) << "a folder is no resource";
}

} // namespace
