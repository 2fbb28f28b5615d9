// Saving through a temporary file: the old file survives every failed step.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/files/AtomicFile.h"
#include "tests/platform/TempDir.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

platform::AtomicWriteResult Write(const fs::path& p, const std::string& bytes,
                                  const fs::path* backup = nullptr,
                                  platform::Flush flush = platform::Flush::ToDisk)
{
    return platform::WriteFileAtomically(p, bytes.data(), bytes.size(), backup, platform::TempName::Fixed,
                                         flush);
}

} // namespace

TEST(AtomicFile, ReplacesTheFileAndLeavesNoTemporaryFile)
{
    // Flushed to disk or not, the file is replaced whole.
    for (const platform::Flush flush : {platform::Flush::ToDisk, platform::Flush::No}) {
        TempDir dir;
        const fs::path target = dir.Write("a.bin", "old content");
        const std::string bytes("new\0bytes", 9);
        const auto r = Write(target, bytes, nullptr, flush);
        EXPECT_TRUE(r);
        EXPECT_EQ(Read(target), bytes);
        EXPECT_FALSE(fs::exists(dir.path / "a.bin.tmp"));

        const fs::path empty = dir.path / "empty.bin";
        EXPECT_TRUE(Write(empty, "", nullptr, flush));
        EXPECT_TRUE(fs::exists(empty));
        EXPECT_EQ(fs::file_size(empty), 0u);
    }
}

TEST(AtomicFile, EachFailedStepKeepsTheOldFileAndSaysWhichStepFailed)
{
    TempDir dir;
    {
        // The temporary name is taken by a folder: nothing can be created.
        const fs::path target = dir.Write("blocked.bin", "old");
        fs::create_directory(dir.path / "blocked.bin.tmp");
        const auto r = Write(target, "new");
        EXPECT_EQ(r.step, platform::AtomicWriteResult::Create);
        EXPECT_TRUE(r.error);
        EXPECT_EQ(Read(target), "old");
    }
    {
        // The target is a folder with content: the rename cannot replace it.
        const fs::path target = dir.path / "folder";
        fs::create_directories(target / "inside");
        const auto r = Write(target, "new");
        EXPECT_EQ(r.step, platform::AtomicWriteResult::Replace);
        EXPECT_TRUE(r.error);
        EXPECT_TRUE(fs::is_directory(target / "inside"));
        EXPECT_FALSE(fs::exists(dir.path / "folder.tmp"));
    }
    {
        // No folder to write into.
        const auto r = Write(dir.path / "missing" / "x.bin", "new");
        EXPECT_EQ(r.step, platform::AtomicWriteResult::Create);
    }
}

TEST(AtomicFile, BackupTakesThePreviousFileOnlyWhenTheNewOneIsInPlace)
{
    TempDir dir;
    const fs::path target = dir.path / "w.wld";
    const fs::path backup = dir.path / "w.bak";

    // A first save has nothing to keep.
    ASSERT_TRUE(Write(target, "one", &backup));
    EXPECT_FALSE(fs::exists(backup));

    ASSERT_TRUE(Write(target, "two", &backup));
    EXPECT_EQ(Read(target), "two");
    EXPECT_EQ(Read(backup), "one");

    // A backup that cannot be made stops the save before the old file is touched.
    fs::remove(backup);
    fs::create_directories(backup / "inside");
    const auto r = Write(target, "three", &backup);
    EXPECT_EQ(r.step, platform::AtomicWriteResult::Backup);
    EXPECT_EQ(Read(target), "two");
    EXPECT_FALSE(fs::exists(dir.path / "w.wld.tmp"));
}

TEST(AtomicFile, UniqueTemporaryNamesLetTwoWritersSaveTheSameFileAtOnce)
{
    TempDir dir;
    const fs::path target = dir.path / "user.reg";
    // Large enough that a shared temporary file would mix the two contents.
    const std::string a(256 * 1024, 'a'), b(256 * 1024, 'b');
    auto writer = [&](const std::string& bytes) {
        for (int i = 0; i < 20; ++i)
            EXPECT_TRUE(platform::WriteFileAtomically(target, bytes.data(), bytes.size(), nullptr,
                                                      platform::TempName::Unique));
    };
    std::thread first(writer, std::cref(a)), second(writer, std::cref(b));
    first.join();
    second.join();
    const std::string now = Read(target);
    EXPECT_TRUE(now == a || now == b) << "a whole save of one writer";
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir.path))
        files += entry.path() != target;
    EXPECT_EQ(files, 0) << "no temporary file is left";
}

namespace {

// Runs `work` over and over in a child process and kills it after `micros`; the child's
// writes are cut wherever the kill lands.
void KillWhileWorking(int micros, const std::function<void(int)>& work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        for (int round = 0;; ++round)
            work(round);
    }
    ASSERT_GT(child, 0);
    ::usleep(useconds_t(micros));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
}

// The names in the folder.
std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// A save killed at any moment leaves the path naming a whole file, the old or the new one, and
// the next start removes what the kill left beside it. The world's save keeps a backup; the
// settings' save uses unique temporary names; a folder is replaced in one step.
TEST(AtomicFile, AKilledSaveLeavesTheOldOrTheNewFileWholeAndTheStartTidiesUp)
{
    std::mt19937 random(55);
    const std::string a(300 * 1024, 'a'), b(200 * 1024, 'b');
    for (int kill = 0; kill < 30; ++kill) {
        SCOPED_TRACE(kill);
        TempDir dir;
        const fs::path world = dir.Write("w.wld", a);
        const fs::path backup = dir.path / "w.bak";
        const fs::path settings = dir.Write("user.reg", a);
        const fs::path plans = dir.Write("plans/x.pln", a).parent_path();
        const int micros = int(random() % 6000);
        KillWhileWorking(micros, [&](int round) {
            const std::string& bytes = round % 2 ? a : b;
            platform::WriteFileAtomically(world, bytes.data(), bytes.size(), &backup);
            platform::WriteFileAtomically(settings, bytes.data(), bytes.size(), nullptr,
                                          platform::TempName::Unique);
            fs::path fresh = plans;
            fresh += ".new";
            fs::create_directories(fresh);
            std::ofstream(fresh / "x.pln", std::ios::binary) << bytes;
            std::error_code ec;
            platform::ReplaceFolder(fresh, plans, ec);
        });
        platform::RecoverInterruptedWrite(world, &backup);
        platform::RemoveStrayTemporaryFiles(settings);
        fs::path fresh = plans;
        fresh += ".new";
        platform::RecoverReplacedFolder(fresh, plans);
        for (const fs::path& file : {world, settings, plans / "x.pln"}) {
            const std::string now = Read(file);
            EXPECT_TRUE(now == a || now == b) << file << " holds " << now.size() << " bytes";
        }
        const std::vector<std::string> names = Names(dir.path);
        const std::vector<std::string> whole{"plans", "user.reg", "w.wld"};
        const std::vector<std::string> withBackup{"plans", "user.reg", "w.bak", "w.wld"};
        EXPECT_TRUE(names == whole || names == withBackup) << ::testing::PrintToString(names);
        EXPECT_EQ(Names(plans), std::vector<std::string>{"x.pln"});
    }
}

// What a writer of earlier versions, killed between its two renames, or a killed writer left:
// the start restores the file from the whole one beside it, or removes the leftover.
TEST(AtomicFile, TheStartRestoresAMissingFileFromItsWholeTemporaryFileOrBackup)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, const char*>> files; // name, content
        const char* restored;                                   // content of w.wld after, or null
        std::vector<std::string> after;
        bool logged;
    } cases[] = {
        {"cut between the renames",
         {{"w.bak", "old"}, {"w.wld.tmp", "new"}},
         "new",
         {"w.bak", "w.wld"},
         true},
        {"the backup alone", {{"w.bak", "old"}}, "old", {"w.bak", "w.wld"}, true},
        {"cut while writing", {{"w.wld", "old"}, {"w.wld.tmp", "ne"}}, "old", {"w.wld"}, true},
        {"a first save cut short", {{"w.wld.tmp", "ne"}}, nullptr, {"w.wld.tmp"}, false},
        {"nothing to do", {{"w.wld", "old"}, {"w.bak", "older"}}, "old", {"w.bak", "w.wld"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        for (const auto& [name, content] : c.files)
            dir.Write(name, content);
        const fs::path backup = dir.path / "w.bak";
        const std::string note = platform::RecoverInterruptedWrite(dir.path / "w.wld", &backup);
        EXPECT_EQ(!note.empty(), c.logged) << note;
        if (c.restored) {
            EXPECT_EQ(Read(dir.path / "w.wld"), c.restored);
        }
        EXPECT_EQ(Names(dir.path), c.after);
    }

    // A folder whose replacement was cut between its renames: the fresh one was whole.
    TempDir dir;
    dir.Write("p.new/x.pln", "new");
    dir.Write("p.old/x.pln", "old");
    EXPECT_NE(platform::RecoverReplacedFolder(dir.path / "p.new", dir.path / "p"), "");
    EXPECT_EQ(Read(dir.path / "p" / "x.pln"), "new");
    EXPECT_EQ(Names(dir.path), std::vector<std::string>{"p"});
}

// The unique temporary file of a writer still at work is locked and stays; that of a killed one goes.
TEST(AtomicFile, OnlyTheTemporaryFilesOfKilledWritersAreRemoved)
{
    TempDir dir;
    const fs::path target = dir.Write("user.reg", "whole");
    dir.Write("user.reg.Ab12Cd", "cut");
    dir.Write("user.reg.bak", "kept");
    const fs::path busy = dir.Write("user.reg.Zz99Yy", "busy");
    const int fd = ::open(busy.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    // The lock belongs to the open file: another process's, as the check is made through a
    // descriptor of its own.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(platform::RemoveStrayTemporaryFiles(target));
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(fd);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(Names(dir.path), (std::vector<std::string>{"user.reg", "user.reg.Zz99Yy", "user.reg.bak"}));
}

// A save keeps what the file was to others: its mode, and a link stays a link whose file gets the
// new bytes (the backup then holds that file's old bytes, not a second link).
TEST(AtomicFile, ASaveKeepsTheFilesModeAndWritesThroughALink)
{
    for (const platform::TempName name : {platform::TempName::Fixed, platform::TempName::Unique}) {
        SCOPED_TRACE(name == platform::TempName::Fixed ? "fixed temporary name" : "unique temporary name");
        TempDir dir;
        const fs::path real = dir.Write("levels/shared.wld", "old");
        fs::permissions(real, fs::perms(0644));
        const fs::path relative = dir.path / "relative.wld", absolute = dir.path / "absolute.wld";
        fs::create_symlink("levels/shared.wld", relative);
        fs::create_symlink(dir.path / "relative.wld", absolute);
        const fs::path backup = dir.path / "absolute.bak";
        const std::string bytes = "new";
        ASSERT_TRUE(platform::WriteFileAtomically(absolute, bytes.data(), bytes.size(), &backup, name));
        EXPECT_TRUE(fs::is_symlink(absolute));
        EXPECT_TRUE(fs::is_symlink(relative));
        EXPECT_EQ(Read(real), "new");
        EXPECT_EQ(fs::status(real).permissions(), fs::perms(0644));
        EXPECT_FALSE(fs::is_symlink(backup));
        EXPECT_EQ(Read(backup), "old");
        EXPECT_EQ(Names(dir.path),
                  (std::vector<std::string>{"absolute.bak", "absolute.wld", "levels", "relative.wld"}));
        EXPECT_EQ(Names(dir.path / "levels"), (std::vector<std::string>{"shared.wld"}));

        // Another mode stays as it was too, and a file saved anew is not the owner's alone.
        fs::permissions(real, fs::perms(0640));
        ASSERT_TRUE(platform::WriteFileAtomically(relative, bytes.data(), bytes.size(), nullptr, name));
        EXPECT_EQ(fs::status(real).permissions(), fs::perms(0640));
        const mode_t mask = ::umask(022);
        ::umask(mask);
        const fs::path fresh = dir.path / "fresh.wld";
        ASSERT_TRUE(platform::WriteFileAtomically(fresh, bytes.data(), bytes.size(), nullptr, name));
        EXPECT_EQ(fs::status(fresh).permissions(), fs::perms(0666 & ~mask));
    }
}
