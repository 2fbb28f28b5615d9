/*
 * Tests the platform layer that turns Windows-style paths from the game's files into host paths
 * and offers Win32- and CRT-like file calls over them. Each FilesTest case makes a fresh temporary
 * folder both the working directory and the program folder, so relative, drive-letter and
 * leading-backslash paths all land inside it, and puts the old working directory back afterwards.
 * Most tests are tables of a Windows spelling and the expected host path or result, with the
 * spelling streamed on failure. They cover case-insensitive resolution, wildcards and directory
 * search, copying and deleting, refused reads, text-mode filtering, whole-file reads, and the
 * checks that keep paths inside the allowed roots.
 */
#include "platform/files/Files.h"
#include "platform/files/MappedFile.h"
#include "platform/files/WinPath.h"

#include "tests/platform/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>

#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace platform;

namespace {

// Runs each test inside a fresh folder that also serves as the program folder.
class FilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Saved before the switch so TearDown can restore it; otherwise later tests in the process
        // would run inside a folder that TempDir has already removed.
        oldCwd = fs::current_path();
        fs::current_path(dir.path);
        // The program folder is set to the same folder so that the "c:\\..." and "\\..." spellings
        // below resolve into it and come back as absolute paths under dir.path.
        SetProgramFolder(dir.path);
    }
    // Gtest destroys the fixture, and with it dir, only after TearDown, so the working directory
    // has already left the folder by the time it is removed.
    void TearDown() override { fs::current_path(oldCwd); }

    TempDir dir;
    fs::path oldCwd;
};

TEST_F(FilesTest, ResolvesBackslashesAndCaseOfEveryComponent)
{
    dir.Write("data/sounds.txt", "x");
    dir.Write("Savegame/game001.gam", "g");
    fs::create_directories(dir.path / "movies");
    // One name spelled in UTF-8 on disk, one in the code page's bytes.
    dir.Write("sounds/T\xC3\xBCr.wav", "u");
    // This name is written with a single byte that is not valid UTF-8, while the name above uses
    // the multi-byte UTF-8 spelling; the lookups below must bridge both ways.
    dir.Write("sounds/gr\xFCn.wav", "c");

    struct Case
    {
        std::string win;
        fs::path expected;
    } cases[] = {
        {"data\\Sounds.TXT", fs::path("data") / "sounds.txt"},
        {"DATA/sounds.txt", fs::path("data") / "sounds.txt"},
        {"c:\\SAVEGAME\\Game001.GAM", dir.path / "Savegame" / "game001.gam"},
        {"\\savegame\\game001.gam", dir.path / "Savegame" / "game001.gam"},
        // A missing file keeps the name as written, inside the matched folder.
        {"Movies\\Movie0.mpg", fs::path("movies") / "Movie0.mpg"},
        {"nothing\\Here.txt", fs::path("nothing") / "Here.txt"},
        {dir.path.string() + "\\DATA\\sounds.TXT", dir.path / "data" / "sounds.txt"},
        // A name from a file in the code page finds the system's UTF-8 spelling, and back.
        {"sounds\\t\xFCr.wav", fs::path("sounds") / "T\xC3\xBCr.wav"},
        {"sounds\\GR\xC3\xBCN.wav", fs::path("sounds") / "gr\xFCn.wav"},
        {"sounds\\t\xC3\xBCr.wav", fs::path("sounds") / "T\xC3\xBCr.wav"},
    };
    // Relative inputs come back relative because the working directory is dir.path, while
    // drive-letter and root-relative inputs come back absolute under the program folder.
    for (const Case& c : cases)
        EXPECT_EQ(ResolvePath(c.win), c.expected) << c.win;
}

TEST_F(FilesTest, ExactNameWinsOverCaseVariant)
{
    dir.Write("Plan.txt", "upper");
    dir.Write("plan.txt", "lower");
    // When two names differ only in case, an exact spelling is taken as it is, and no
    // case-insensitive match is searched for.
    EXPECT_EQ(ResolvePath("plan.txt"), fs::path("plan.txt"));
    EXPECT_EQ(ResolvePath("Plan.txt"), fs::path("Plan.txt"));
    // Neither spelling exists: the choice is stable (sorted).
    EXPECT_EQ(ResolvePath("PLAN.TXT"), fs::path("Plan.txt"));
}

TEST(Wildcard, MatchesLikeWindows)
{
    struct Case
    {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"Plan*.pln", "plan001.pln", true},
        {"plan???.pln", "PLAN123.PLN", true},
        {"plan???.pln", "plan12.pln", false},
        {"*.pln", "plan001.pln.bak", false},
        {"*.*", "README", true},
        {"*", ".hidden", true},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
        {"game*.gam", "game.gam", true},
        {"x.*", "x", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchWildcard(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
}

// FindFiles returns bare names, not paths. A folder whose name fits the pattern (plan_sub.pln) is
// listed like a file. The pattern's folder part is resolved with case folding like any other path.
TEST_F(FilesTest, FindFilesWithPatternInFolders)
{
    dir.Write("CurrentPlans/plan001.pln", "1");
    dir.Write("CurrentPlans/Plan002.PLN", "22");
    dir.Write("CurrentPlans/notes.txt", "n");
    fs::create_directories(dir.path / "CurrentPlans" / "plan_sub.pln");
    dir.Write("plan001.pln", "root");

    // A leading backslash means the program folder's top level, so only the top-level plan001.pln
    // matches; the CurrentPlans folder itself does not fit "Plan*.pln".
    EXPECT_EQ(FindFiles("\\Plan*.pln"), std::vector<std::string>({"plan001.pln"}));
    // The expected order matches a case-insensitive sort: plan001, Plan002, plan_sub, since '0'
    // sorts before '_'.
    EXPECT_EQ(FindFiles("currentplans\\PLAN*.pln"),
              std::vector<std::string>({"plan001.pln", "Plan002.PLN", "plan_sub.pln"}));
    EXPECT_TRUE(FindFiles("currentplans\\*.gam").empty());
    EXPECT_TRUE(FindFiles("missing\\*.*").empty());

    FindData d;
    // FindFirstFile and FindNextFile walk the same three entries. The sizes 1 and 2 come from the
    // contents "1" and "22". The third entry is the plan_sub.pln folder. FindNextFile returns
    // false after the last entry, and the handle still has to be closed.
    FindHandle h = FindFirstFile("c:\\CurrentPlans\\*.pln", d);
    ASSERT_NE(h, INVALID_FIND_HANDLE);
    EXPECT_EQ(d.cFileName, "plan001.pln");
    EXPECT_EQ(d.nFileSize, 1u);
    ASSERT_TRUE(FindNextFile(h, d));
    EXPECT_EQ(d.nFileSize, 2u);
    ASSERT_TRUE(FindNextFile(h, d));
    EXPECT_EQ(d.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_FALSE(FindNextFile(h, d));
    FindClose(h);
    // No match gives INVALID_FIND_HANDLE rather than a handle with no entries, so FindClose is not
    // needed there.
    EXPECT_EQ(FindFirstFile("nothing*.x", d), INVALID_FIND_HANDLE);
}

TEST_F(FilesTest, CopyDeleteAndFolders)
{
    // An embedded NUL, with the length given explicitly, checks that the copy moves bytes and does
    // not stop at a terminator.
    dir.Write("data/a.bin", std::string("a\0b", 3));
    EXPECT_TRUE(CreateDirectory("Backup"));
    // The existing "Backup" counts as "backup", so a second create fails instead of making a case
    // twin.
    EXPECT_FALSE(CreateDirectory("backup")) << "exists already (case-insensitively)";
    // CreateDirectory makes only the last component; a missing parent fails instead of being
    // created.
    EXPECT_FALSE(CreateDirectory("no\\such\\parent"));

    EXPECT_TRUE(CopyFile("DATA\\A.BIN", "backup\\b.bin", true));
    std::string bytes;
    ASSERT_TRUE(ReadFile("Backup\\B.bin", bytes));
    EXPECT_EQ(bytes, std::string("a\0b", 3));

    dir.Write("Backup/b.bin", "changed");
    EXPECT_FALSE(CopyFile("data\\a.bin", "backup\\b.bin", true));
    ASSERT_TRUE(ReadFile("backup\\b.bin", bytes));
    EXPECT_EQ(bytes, "changed") << "failIfExists leaves the target alone";
    EXPECT_TRUE(CopyFile("data\\a.bin", "backup\\b.bin", false));
    EXPECT_FALSE(CopyFile("data\\missing.bin", "backup\\c.bin", false));

    // A failed copy says why, in the system's words: the save that copies names the reason.
    dir.Write("data/plan1.pln/inside.txt", "a folder named like a file");
    // Each row gives a copy that must fail and the std::errc it must report through the optional
    // error_code argument, compared with make_error_code so the generic category matches.
    const struct
    {
        const char* from;
        const char* to;
        bool failIfExists;
        std::errc why;
    } refused[] = {
        {"data\\missing.bin", "backup\\c.bin", false, std::errc::no_such_file_or_directory},
        {"data\\plan1.pln", "backup\\plan1.pln", false, std::errc::is_a_directory},
        {"data\\a.bin", "no\\such\\folder\\a.bin", false, std::errc::no_such_file_or_directory},
        {"data\\a.bin", "backup\\b.bin", true, std::errc::file_exists},
    };
    for (const auto& c : refused) {
        std::error_code why;
        EXPECT_FALSE(CopyFile(c.from, c.to, c.failIfExists, &why)) << c.from;
        EXPECT_EQ(why, std::make_error_code(c.why)) << c.from << " -> " << c.to << ": " << why.message();
    }

    // Mode 0 asks only whether the file exists: 0 for yes, -1 for no.
    EXPECT_EQ(Access("BACKUP\\B.BIN", 0), 0);
    EXPECT_TRUE(DeleteFile("BACKUP\\B.BIN"));
    EXPECT_EQ(Access("backup\\b.bin", 0), -1);
    EXPECT_FALSE(DeleteFile("backup\\b.bin"));
    // DeleteFile refuses a folder, so RemoveDirectory is still needed, and it resolves case too.
    EXPECT_FALSE(DeleteFile("backup")) << "a folder is not a file";
    EXPECT_TRUE(RemoveDirectory("BACKUP"));
}

// Only regular files are read, and not beyond a bound: a FIFO would hold the reader until some
// writer came, a device or a file beyond the bound would be read until the memory ran out. Each
// is refused at once with its reason, by the whole-file reads and the stream opens alike.
TEST_F(FilesTest, OnlyRegularFilesAreReadAndNotBeyondTheBound)
{
    // Eight bytes, so a limit of 7 is one byte short and is refused, while the limit of 8 used
    // further down is accepted.
    dir.Write("small.bin", "12345678");
    // Relative names land in dir.path, because it is the working directory.
    ASSERT_EQ(::mkfifo("pipe.reg", 0600), 0);
    // The link points to a character device, so NotRegular here shows that the check looks at the
    // target, not at the link itself.
    fs::create_symlink("/dev/zero", "zero.reg");
    fs::create_directory("folder.reg");
    const struct
    {
        const char* name;
        size_t limit;
        std::error_code why;
    } refused[] = {
        {"pipe.reg", kReadFileLimit, FileRefusal::NotRegular},
        {"zero.reg", kReadFileLimit, FileRefusal::NotRegular},
        {"folder.reg", kReadFileLimit, std::make_error_code(std::errc::is_a_directory)},
        {"small.bin", 7, FileRefusal::TooLarge},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes;
        std::error_code why;
        EXPECT_FALSE(ReadFile(c.name, bytes, &why, c.limit));
        EXPECT_EQ(why, c.why) << why.message();
        // OpenFile and IsRegularFile take no size limit, so only the rows using the default bound
        // are checked against them.
        if (c.limit == kReadFileLimit) {
            EXPECT_EQ(OpenFile(c.name, "rb"), nullptr);
            EXPECT_FALSE(IsRegularFile(c.name, &why));
            EXPECT_EQ(why, c.why) << why.message();
        }
    }
    // FileRefusal values convert to std::error_code with their own category, whose message() gives
    // readable text.
    EXPECT_EQ(std::error_code(FileRefusal::NotRegular).message(), "Not a regular file");
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(ReadFile("small.bin", bytes, nullptr, 8));
    EXPECT_EQ(bytes.size(), 8u);
    // The stream open resolves case like the other calls, and a regular file yields a usable
    // FILE*.
    std::FILE* f = OpenFile("SMALL.BIN", "rb");
    ASSERT_NE(f, nullptr);
    char head[4] = {};
    EXPECT_EQ(std::fread(head, 1, 4, f), 4u);
    std::fclose(f);
    EXPECT_TRUE(IsRegularFile("small.bin"));
}

TEST_F(FilesTest, CurrentFolder)
{
    fs::create_directories(dir.path / "Sub");
    EXPECT_EQ(fs::path(GetCurrentDirectory()), fs::current_path());
    EXPECT_TRUE(SetCurrentDirectory("sub"));
    EXPECT_EQ(fs::path(GetCurrentDirectory()), dir.path / "Sub");
    // A folder that does not exist leaves the current folder unchanged and returns false.
    EXPECT_FALSE(SetCurrentDirectory("none"));
}

// The drive is the "c:" prefix. The folder part runs up to and including the last separator of
// either kind. The extension starts at the last dot, so "house.v2.tmf" splits into "house.v2" and
// ".tmf". A null pointer skips that part.
TEST(SplitPathTest, Parts)
{
    std::string drive, folder, name, ext;
    SplitPath("c:\\Games\\Varek\\plan001.pln", &drive, &folder, &name, &ext);
    EXPECT_EQ(drive, "c:");
    EXPECT_EQ(folder, "\\Games\\Varek\\");
    EXPECT_EQ(name, "plan001");
    EXPECT_EQ(ext, ".pln");
    SplitPath("models/house.v2.tmf", &drive, &folder, &name, &ext);
    EXPECT_EQ(drive, "");
    EXPECT_EQ(folder, "models/");
    EXPECT_EQ(name, "house.v2");
    EXPECT_EQ(ext, ".tmf");
    SplitPath("README", nullptr, &folder, &name, &ext);
    EXPECT_EQ(folder, "");
    EXPECT_EQ(name, "README");
    EXPECT_EQ(ext, "");
}

// A CR is dropped only before an LF. A Ctrl-Z followed by nothing but line ends ends the text. A
// Ctrl-Z with text after it is dropped and reading goes on, as "abc\x1a" "def" shows.
TEST_F(FilesTest, TextModeDropsCrBeforeLfAndAnEndingCtrlZAndReadsOnPastAStrayOne)
{
    struct Case
    {
        std::string raw, text;
    } cases[] = {
        {"a\r\nb\r\n", "a\nb\n"},
        {"a\rb\r\r\n", "a\rb\r\n"}, // a lone CR stays
        {"abc\x1a"
         "def",
         "abcdef"},
        {"\x1a", ""},
        {"abc\r\n\x1a\r\n", "abc\n"},
        {"end\r", "end\r"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextModeFilter(c.raw), c.text);

    // The optional out value gets the offset of a stray Ctrl-Z, one with text after it, or npos
    // when there is none; an ending Ctrl-Z is not stray.
    size_t stray = 0;
    EXPECT_EQ(TextModeFilter("end\x1a\n", &stray), "end");
    EXPECT_EQ(stray, std::string::npos);
    // Worked example: the 3-byte UTF-8 byte order mark, then "KEY\tText\r\n" (10 bytes), then "//
    // " (3 bytes), puts the stray Ctrl-Z at offset 16. The mark itself is left out of the returned
    // text.
    dir.Write("data/Dialogs.txt", "\xEF\xBB\xBFKEY\tText\r\n// \x1a\r\nNEXT\tMore\r\n\x1a");
    std::string text;
    ASSERT_TRUE(ReadTextFile("data\\dialogs.TXT", text, &stray));
    EXPECT_EQ(text, "KEY\tText\n// \nNEXT\tMore\n");
    EXPECT_EQ(stray, 3u + 10u + 3u) << "the offset in the file, its mark counted";
    EXPECT_FALSE(ReadTextFile("data\\missing.txt", text));
}

// Small files are read, large ones mapped: both give the file's bytes exactly, by
// a Windows-style path, and an empty or missing file is told apart.
TEST_F(FilesTest, WholeFileInMemoryReadOrMapped)
{
    // Sizes are chosen on both sides of kMapFrom. The size kMapFrom - 3 must be read into memory
    // and kMapFrom + 5 must be mapped, and the byte pattern is not constant, so a zeroed copy
    // would fail the memcmp.
    for (const size_t size : {size_t(5), CMappedFile::kMapFrom - 3, CMappedFile::kMapFrom + 5}) {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i)
            bytes[i] = char(i * 131 + i / 4099);
        dir.Write("Levels/World.wld", bytes);
        CMappedFile file;
        ASSERT_TRUE(file.Open("levels\\WORLD.WLD")) << size;
        EXPECT_EQ(file.Mapped(), size >= CMappedFile::kMapFrom);
        ASSERT_EQ(file.Size(), size);
        EXPECT_EQ(std::memcmp(file.Data(), bytes.data(), size), 0) << size;
        // Close releases the memory or mapping and resets Data to null and Size to 0, so the same
        // object can be opened again in the next round.
        file.Close();
        EXPECT_EQ(file.Data(), nullptr);
        EXPECT_EQ(file.Size(), 0u);
    }
    dir.Write("empty.wld", "");
    CMappedFile file;
    // An empty file opens and reports size 0, which tells it apart from a missing file; that one
    // fails with an error code.
    EXPECT_TRUE(file.Open("empty.wld"));
    EXPECT_EQ(file.Size(), 0u);
    std::error_code error;
    EXPECT_FALSE(file.Open("missing.wld", &error));
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
    EXPECT_FALSE(file.Open("Levels", &error));
    EXPECT_EQ(error, std::errc::is_a_directory);
}

} // namespace

// Paths taken from the game's files may lead only into the folders given as roots; "..", a
// symbolic link or an absolute path out of them is caught. Without roots every path is allowed.
TEST(FileRoots, OnlyPathsInsideTheRootsAreAllowed)
{
    TempDir install, settings, outside;
    std::filesystem::create_directories(install.path / "sounds");
    std::filesystem::create_symlink(outside.path, install.path / "link");
    EXPECT_TRUE(platform::InsideFileRoots("/etc/passwd")) << "no roots yet";
    // The trailing separator from settings.path / "" must not change the answer; the settings
    // cases still count as inside.
    platform::SetFileRoots({install.path, settings.path / ""});
    struct Case
    {
        std::filesystem::path path;
        bool inside;
    } cases[] = {
        {install.path / "sounds" / "x.wav", true},
        {install.path / "sounds" / ".." / "data" / "new.txt", true},
        {settings.path / "user.reg", true},
        {install.path, true},
        {install.path / "sounds" / ".." / ".." / "x.wav", false},
        {install.path / "link" / "x.wav", false},
        {"/etc/passwd", false},
        {install.path.string() + "-other/x.wav", false},
    };
    // ".." is folded before the check, even through a folder that does not exist (data). The
    // symbolic link is followed to where it really leads. A sibling whose name only begins with
    // the root's text is outside, so the match is by whole components.
    for (const Case& c : cases) {
        EXPECT_EQ(platform::InsideFileRoots(c.path), c.inside) << c.path;
        // The same answer for folders given with the question, whatever roots are set.
        EXPECT_EQ(platform::InsideFolders(c.path, {install.path, settings.path / ""}), c.inside) << c.path;
    }
    // A level kept in a folder of its own reads from there too; what climbs out of both does not.
    TempDir level;
    // The level folder adds one more allowed folder on top of the roots, and SetLevelFolder with
    // an empty path takes it away again.
    platform::SetLevelFolder(level.path);
    EXPECT_TRUE(platform::InsideFileRoots(level.path / "holz.bmp"));
    EXPECT_TRUE(platform::InsideFileRoots(install.path / "sounds" / "x.wav"));
    EXPECT_FALSE(platform::InsideFileRoots(level.path / ".." / "x.wav"));
    EXPECT_FALSE(platform::InsideFileRoots("/etc/passwd"));
    platform::SetLevelFolder({});
    EXPECT_FALSE(platform::InsideFileRoots(level.path / "holz.bmp"));
    platform::SetFileRoots({});
    platform::SetLevelFolder(level.path);
    // With no roots set, nothing is restricted, whether or not a level folder is set.
    EXPECT_TRUE(platform::InsideFileRoots("/etc/passwd")) << "no roots: a level folder restricts nothing";
    platform::SetLevelFolder({});
    EXPECT_TRUE(platform::InsideFileRoots("/etc/passwd"));
    // Unlike InsideFileRoots with no roots, InsideFolders with an empty list allows nothing, and
    // an empty path in the list does not match everything.
    EXPECT_FALSE(platform::InsideFolders("/etc/passwd", {}));
    EXPECT_FALSE(platform::InsideFolders("/etc/passwd", {std::filesystem::path()}));
}
