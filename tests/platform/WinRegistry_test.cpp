/*
 * Tests the registry emulation that keeps HKEY_CURRENT_USER in user.reg and HKEY_LOCAL_MACHINE in
 * system.reg, REGEDIT4 text files in a varek folder under XDG_CONFIG_HOME, together with INI
 * reading, queued message-box answers and COM start-up. Before each test, the RegistryTest fixture
 * points XDG_CONFIG_HOME at a fresh temporary folder, so each test starts without files and may
 * write some by hand before its first registry call. Values are built with Text and Dword and
 * compared byte for byte. Slurp reads a file whole to show whether a call rewrote it.
 * RegDeferWrites is process-wide state, so each test that turns it on turns it off again, and that
 * is when the waiting writes reach the file.
 */
#include "platform/win/Com.h"
#include "platform/win/IniFile.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Registry.h"

#include "tests/platform/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/resource.h>

namespace fs = std::filesystem;
using namespace platform;

namespace {

// Reads the file's bytes unchanged; a missing file, or one that cannot be opened, gives an empty
// string.
std::string Slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A REG_SZ value holding exactly the string's bytes with no terminating zero added, so embedded
// zeros and line breaks are compared as they are.
RegValue Text(std::string_view s)
{
    RegValue v;
    v.type = REG_SZ;
    v.data.assign(s.begin(), s.end());
    return v;
}

// A REG_DWORD in little-endian byte order: 42 becomes 2a 00 00 00.
RegValue Dword(uint32_t d)
{
    RegValue v;
    v.type = REG_DWORD;
    v.data = {uint8_t(d), uint8_t(d >> 8), uint8_t(d >> 16), uint8_t(d >> 24)};
    return v;
}

class RegistryTest : public ::testing::Test
{
protected:
    // Set before the test body's first registry call, so the files land in this test's own folder.
    void SetUp() override { setenv("XDG_CONFIG_HOME", dir.path.c_str(), 1); }
    fs::path Folder() const { return dir.path / "varek"; }
    TempDir dir;
    const char* key = "Software\\TuvSoftware\\TheVarek! Demo\\Settings";
};

TEST_F(RegistryTest, ReadingNeverCreatesAKeyOrFile)
{
    RegValue v;
    // Queries, existence checks and deletes on a key that was never written all fail, and none of
    // them may create the folder.
    EXPECT_FALSE(RegQueryValue(HKEY_CURRENT_USER, key, "MainWnd-X", v));
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, key));
    EXPECT_FALSE(RegDeleteValue(HKEY_CURRENT_USER, key, "MainWnd-X"));
    EXPECT_FALSE(fs::exists(Folder()));

    ASSERT_TRUE(RegSetValue(HKEY_CURRENT_USER, key, "A", Dword(1)));
    // With a file present, a query of another key leaves its bytes as they were, and a write to
    // the user root makes no system.reg.
    std::string before = Slurp(RegistryFile(HKEY_CURRENT_USER));
    EXPECT_FALSE(RegQueryValue(HKEY_CURRENT_USER, "Software\\Other", "A", v));
    EXPECT_EQ(Slurp(RegistryFile(HKEY_CURRENT_USER)), before);
    EXPECT_FALSE(fs::exists(Folder() / "system.reg"));
}

TEST_F(RegistryTest, ValuesRoundTripThroughTheTextFile)
{
    // Backslashes, quotes and bytes above 0x7F all have to survive the text file's escaping.
    const std::string tricky = "C:\\Games\\\"Varek\" \xE4\xF6\xFC";
    // Fourteen bytes with a line break and an embedded zero; the length is given so the string
    // does not end at the zero.
    const std::string withBreak = std::string("line\r\nnext\0end", 14);
    RegValue bin;
    bin.type = REG_BINARY;
    bin.data = {0, 1, 0xFE, 0xFF};
    ASSERT_TRUE(RegSetValue(HKEY_CURRENT_USER, key, "Path", Text(tricky)));
    ASSERT_TRUE(RegSetValue(HKEY_CURRENT_USER, key, "Break", Text(withBreak)));
    ASSERT_TRUE(RegSetValue(HKEY_CURRENT_USER, key, "Empty", Text("")));
    ASSERT_TRUE(RegSetValue(HKEY_CURRENT_USER, key, "Flag", Dword(4294967295u)));
    ASSERT_TRUE(RegSetValue(HKEY_CURRENT_USER, key, "Bin", bin));
    ASSERT_TRUE(RegSetValue(HKEY_LOCAL_MACHINE, "Software\\TuvSoftware\\TheVarek! Demo", "CdPath",
                            Text("/media/cd")));

    struct Case
    {
        const char* name;
        RegValue expected;
    } cases[] = {{"path", Text(tricky)},
                 {"BREAK", Text(withBreak)},
                 {"Empty", Text("")},
                 {"flag", Dword(4294967295u)},
                 {"bin", bin}};
    // The names are given in a different case than they were stored with, so the lookup ignores
    // case; both the type and the bytes must match.
    for (const Case& c : cases) {
        RegValue got;
        ASSERT_TRUE(RegQueryValue(HKEY_CURRENT_USER, key, c.name, got)) << c.name;
        EXPECT_EQ(got.type, c.expected.type) << c.name;
        EXPECT_EQ(got.data, c.expected.data) << c.name;
    }
    RegValue cd;
    // Each root keeps its own file: the machine value is not found under the user root, while key
    // and value names match in any case.
    EXPECT_FALSE(RegQueryValue(HKEY_CURRENT_USER, "Software\\TuvSoftware\\TheVarek! Demo", "CdPath", cd));
    ASSERT_TRUE(RegQueryValue(HKEY_LOCAL_MACHINE, "software\\tuvsoftware\\thevarek! demo", "cdpath", cd));

    std::string text = Slurp(Folder() / "user.reg");
    // A file written from scratch starts with the REGEDIT4 header and uses plain \n line breaks.
    // Dwords are eight lowercase hex digits. Strings escape backslashes and quotes while high
    // bytes go in raw. Binary data is comma-separated hex.
    EXPECT_EQ(text.rfind("REGEDIT4\n", 0), 0u);
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\TuvSoftware\\TheVarek! Demo\\Settings]\n"),
              std::string::npos);
    EXPECT_NE(text.find("\"Flag\"=dword:ffffffff\n"), std::string::npos);
    EXPECT_NE(text.find("\"Path\"=\"C:\\\\Games\\\\\\\"Varek\\\" \xE4\xF6\xFC\"\n"), std::string::npos);
    EXPECT_NE(text.find("\"Bin\"=hex:00,01,fe,ff\n"), std::string::npos);
    EXPECT_NE(
        Slurp(Folder() / "system.reg").find("[HKEY_LOCAL_MACHINE\\Software\\TuvSoftware\\TheVarek! Demo]"),
        std::string::npos);
}

// The game writes all its settings back at every exit; values it found stored
// leave the file untouched (no rewrite, no flush), and a real change still saves.
TEST_F(RegistryTest, SettingAStoredValueAgainLeavesTheFileAlone)
{
    fs::create_directories(Folder());
    // A hand-written file with CRLF line breaks. Setting its values to what they already hold,
    // with key and value names in another case, must leave every byte as written.
    const std::string byHand = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\X]\r\n\"A\"=dword:0000002a\r\n"
                               "\"S\"=\"text\"\r\n";
    std::ofstream(Folder() / "user.reg", std::ios::binary) << byHand;
    ASSERT_TRUE(RegSetValue(HKEY_CURRENT_USER, "software\\x", "a", Dword(42)));
    ASSERT_TRUE(RegSetValue(HKEY_CURRENT_USER, "Software\\X", "S", Text("text")));
    EXPECT_EQ(Slurp(Folder() / "user.reg"), byHand);

    struct Case
    {
        const char* name;
        RegValue value;
    } changes[] = {{"S", Text("other")}, {"A", Text("42")}, {"New", Dword(42)}};
    for (const Case& c : changes) {
        ASSERT_TRUE(RegSetValue(HKEY_CURRENT_USER, "Software\\X", c.name, c.value)) << c.name;
        RegValue got;
        ASSERT_TRUE(RegQueryValue(HKEY_CURRENT_USER, "Software\\X", c.name, got)) << c.name;
        EXPECT_EQ(got.type, c.value.type) << c.name;
        EXPECT_EQ(got.data, c.value.data) << c.name;
    }
    EXPECT_NE(Slurp(Folder() / "user.reg"), byHand);
}

TEST_F(RegistryTest, ReadsFilesWrittenByHandAndReplacesValuesInPlace)
{
    fs::create_directories(Folder());
    // Hand-written input: CRLF lines, a hex value continued onto an indented next line after a
    // trailing backslash, and @ for the key's default value.
    std::ofstream(Folder() / "user.reg") << "REGEDIT4\r\n\r\n"
                                            "[HKEY_CURRENT_USER\\Software\\X]\r\n"
                                            "\"A\"=dword:0000002a\r\n"
                                            "\"Long\"=hex:01,02,\\\r\n  03,04\r\n"
                                            "@=\"default\"\r\n";
    RegValue v;
    ASSERT_TRUE(RegQueryValue(HKEY_CURRENT_USER, "Software\\X", "A", v));
    EXPECT_EQ(v.data, Dword(42).data);
    ASSERT_TRUE(RegQueryValue(HKEY_CURRENT_USER, "Software\\X", "Long", v));
    EXPECT_EQ(v.data, (std::vector<uint8_t>{1, 2, 3, 4}));
    // The default value is reached with an empty name.
    ASSERT_TRUE(RegQueryValue(HKEY_CURRENT_USER, "Software\\X", "", v));
    EXPECT_EQ(v.data, Text("default").data);

    // Replaces A in place, found by a name in another case.
    ASSERT_TRUE(RegSetValue(HKEY_CURRENT_USER, "Software\\X", "a", Dword(7)));
    ASSERT_TRUE(RegQueryValue(HKEY_CURRENT_USER, "Software\\X", "A", v));
    EXPECT_EQ(v.data, Dword(7).data);
    // Software exists only as the parent of X, and deleting it removes X and its values too.
    EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, "Software"));
    EXPECT_TRUE(RegDeleteKey(HKEY_CURRENT_USER, "Software"));
    EXPECT_FALSE(RegQueryValue(HKEY_CURRENT_USER, "Software\\X", "A", v));
}

TEST_F(RegistryTest, FailedWriteLeavesTheOldFileAlone)
{
    ASSERT_TRUE(RegSetValue(HKEY_CURRENT_USER, key, "Keep", Text("old")));
    const std::string before = Slurp(Folder() / "user.reg");
    // Checks that a failed write changed nothing: the same bytes, the old value still read, and
    // only user.reg left in the folder.
    auto unchanged = [&] {
        EXPECT_EQ(Slurp(Folder() / "user.reg"), before);
        RegValue v;
        ASSERT_TRUE(RegQueryValue(HKEY_CURRENT_USER, key, "Keep", v));
        EXPECT_EQ(v.data, Text("old").data);
        for (const auto& entry : fs::directory_iterator(Folder()))
            EXPECT_EQ(entry.path().filename(), "user.reg") << "no temporary file is left behind";
    };

    // A read-only folder (ignored when running with administrator rights).
    fs::permissions(Folder(), fs::perms::owner_read | fs::perms::owner_exec);
    // An administrator can write into a read-only folder, so this part runs only when writing is
    // really refused.
    if (::access(Folder().c_str(), W_OK) != 0) {
        EXPECT_FALSE(RegSetValue(HKEY_CURRENT_USER, key, "Keep", Text("new")));
        fs::permissions(Folder(), fs::perms::owner_all);
        unchanged();
    }
    // Restored also on the path where the check above was skipped, so the size test and the
    // removal of the temporary folder can write.
    fs::permissions(Folder(), fs::perms::owner_all);

    // A disk that fills up half-way through the new file.
    struct rlimit old
    {
    };
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // With SIGXFSZ ignored, passing the size limit makes the write fail with an error instead of
    // ending the process.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Half the old file's size: with a 120-byte file the limit is 60, which the new file passes
    // partway through.
    small.rlim_cur = before.size() / 2;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool written = RegSetValue(HKEY_CURRENT_USER, key, "Keep", Text("new"));
    // The limit and the handler go back before any check, so unchanged() and later tests write
    // normally.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    unchanged();
}

// A folder in the file's place: nothing is found, nothing is written, and the folder stays,
// deferred or not.
TEST_F(RegistryTest, AFolderInPlaceOfTheFileIsReadAsEmptyAndLeftAlone)
{
    // A folder named user.reg, with a file of its own inside.
    fs::create_directories(Folder() / "user.reg");
    std::ofstream(Folder() / "user.reg" / "mine.txt") << "mine";
    for (bool deferred : {false, true}) {
        // Both modes must refuse the write, and when deferring ends at RegDeferWrites(false) the
        // folder and its file must still be there.
        RegDeferWrites(deferred);
        RegValue v;
        EXPECT_FALSE(RegQueryValue(HKEY_CURRENT_USER, key, "MainWnd-X", v));
        EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, key));
        EXPECT_FALSE(RegSetValue(HKEY_CURRENT_USER, key, "MainWnd-X", Dword(7)));
        EXPECT_FALSE(RegDeleteKey(HKEY_CURRENT_USER, key));
        RegDeferWrites(false);
        EXPECT_TRUE(fs::is_directory(Folder() / "user.reg")) << deferred;
        EXPECT_EQ(Slurp(Folder() / "user.reg" / "mine.txt"), "mine");
    }
}

TEST_F(RegistryTest, DamagedFileIsKeptAsBackupWhenWrittenOver)
{
    fs::create_directories(Folder());
    // A bad dword and a garbage line, while the rest of the file must stay readable.
    const std::string damaged =
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\X]\n\"Good\"=dword:00000001\n\"Bad\"=dword:zz\ngarbage\n";
    std::ofstream(Folder() / "user.reg") << damaged;
    RegValue v;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(RegQueryValue(HKEY_CURRENT_USER, "Software\\X", "Good", v));
    EXPECT_FALSE(RegQueryValue(HKEY_CURRENT_USER, "Software\\X", "Bad", v));
    // Thirty more queries, after which the warning must still appear only once for the file.
    for (int i = 0; i < 30; ++i)
        RegQueryValue(HKEY_CURRENT_USER, "Software\\X", "Other", v);
    const std::string told = testing::internal::GetCapturedStderr();
    size_t times = 0;
    // Counts each match, starting the next search one past the last one found.
    for (size_t at = told.find("unreadable"); at != std::string::npos; at = told.find("unreadable", at + 1))
        ++times;
    EXPECT_EQ(times, 1u) << "told once per file, not once per value read:\n" << told;
    // The first write over a damaged file keeps the old bytes as user.reg.bak and keeps the values
    // that could be read.
    ASSERT_TRUE(RegSetValue(HKEY_CURRENT_USER, "Software\\X", "New", Dword(2)));
    EXPECT_EQ(Slurp(Folder() / "user.reg.bak"), damaged);
    EXPECT_TRUE(RegQueryValue(HKEY_CURRENT_USER, "Software\\X", "Good", v));
}

TEST(IniFile, ReadsIntegersAndStringsIgnoringCase)
{
    TempDir dir;
    // Section and key names differ in case from the lookups, the key has spaces around it, and the
    // value has quotes. The same key under [Other] must not answer for DemoSettings.
    dir.Write("VarekDemo.ini", "; demo\r\n[Other]\r\nAudioTrack=9\r\n[demosettings]\r\n  audiotrack = 5 "
                               "\r\nName=\"quoted\"\r\nBad=x1\r\n");
    // The upper-case name still finds the file written in mixed case.
    std::string file = (dir.path / "VAREKDEMO.INI").string();
    EXPECT_EQ(GetPrivateProfileInt("DemoSettings", "AudioTrack", 3, file), 5);
    // A key present with a non-numeric value gives 0, not the default; a missing key, section or
    // file gives the default.
    EXPECT_EQ(GetPrivateProfileInt("DemoSettings", "Bad", 3, file), 0);
    EXPECT_EQ(GetPrivateProfileInt("DemoSettings", "Missing", 3, file), 3);
    EXPECT_EQ(GetPrivateProfileInt("Nowhere", "AudioTrack", 3, file), 3);
    EXPECT_EQ(GetPrivateProfileInt("DemoSettings", "AudioTrack", 3, (dir.path / "none.ini").string()), 3);
    // Surrounding quotes are stripped from strings, and the key name matches in any case.
    EXPECT_EQ(GetPrivateProfileString("DemoSettings", "name", "", file), "quoted");
}

TEST(MessageBoxes, NonInteractiveAnswersAreQueuedOrSafe)
{
    // With this set, message boxes answer without showing. An OK box gets IDOK; other boxes get
    // the declining answer, IDCANCEL or IDNO, unless an answer was queued.
    setenv("VAREK_NONINTERACTIVE", "1", 1);
    // Static so that the lambda, which captures nothing, can reach it.
    static std::vector<std::string> logged;
    SetMessageBoxLog([](const char* line) { logged.push_back(line); });
    EXPECT_EQ(MessageBox(nullptr, "Saved.", "Varek", MB_OK | MB_ICONINFORMATION), IDOK);
    EXPECT_EQ(MessageBox(nullptr, "Proceed?", "Varek", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(MessageBox(nullptr, "Delete?", "Varek", MB_YESNO), IDNO);
    EXPECT_EQ(MessageBox(nullptr, "Save?", "Varek", MB_YESNOCANCEL), IDNO);
    // Queued answers are used in order, one per box, and the defaults come back once the queue is
    // empty.
    QueueMessageBoxAnswer(IDYES);
    QueueMessageBoxAnswer(IDCANCEL);
    EXPECT_EQ(MessageBox(nullptr, "Delete?", "Varek", MB_YESNO), IDYES);
    EXPECT_EQ(MessageBox(nullptr, "Save?", "Varek", MB_YESNOCANCEL), IDCANCEL);
    EXPECT_EQ(MessageBox(nullptr, "Again?", "Varek", MB_YESNO), IDNO) << "queue used up";
    // One log line per box, seven in all: the caption in brackets, the text, then the answer.
    ASSERT_EQ(logged.size(), 7u);
    EXPECT_EQ(logged[0], "MessageBox [Varek] Saved. -> OK");
    // Cleared so that later boxes in the process no longer log here.
    SetMessageBoxLog(nullptr);
}

TEST(Com, StartsAndReportsVersion7)
{
    // COM must start with S_OK, and the probe reports 0x700, the version 7 of the test name.
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    CoUninitialize();
    EXPECT_EQ(DirectXVersionProbe(), 0x700u);
}

} // namespace

// A settings file of many values is read once: every query used to parse the whole file again,
// each line scanning the values before it, so that 200,000 values never got through the start.
TEST_F(RegistryTest, ALargeFileIsReadOnceAndItsValuesFoundAtOnce)
{
    // Two hundred thousand values under one key; every 97th value is queried, 2062 queries in all.
    constexpr int kValues = 200000;
    // A parse of the whole file per query takes far longer; a read once, about a second in a
    // plain build and ten in the sanitizer build of a busy machine.
    constexpr double kSeconds = 60.0;
    fs::create_directories(Folder());
    {
        std::ofstream out(Folder() / "user.reg", std::ios::binary);
        // Each dword is written in hex without padding, as in "Value100"=dword:64, and std::dec
        // returns before the next name's number.
        out << "REGEDIT4\n\n[HKEY_CURRENT_USER\\" << key << "]\n";
        for (int i = 0; i < kValues; ++i)
            out << "\"Value" << i << "\"=dword:" << std::hex << i << std::dec << "\n";
    }
    const auto start = std::chrono::steady_clock::now();
    RegValue v;
    auto seconds = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    for (int i = 0; i < kValues; i += 97) {
        // The lower-case name finds the value stored as Value.
        ASSERT_TRUE(RegQueryValue(HKEY_CURRENT_USER, key, "value" + std::to_string(i), v)) << i;
        ASSERT_EQ(v.data, Dword(uint32_t(i)).data);
        // Checked after each query, so a slow read fails early and names the number of queries
        // done.
        ASSERT_LT(seconds(), kSeconds) << "after " << i / 97 << " queries";
    }
    EXPECT_FALSE(RegQueryValue(HKEY_CURRENT_USER, key, "Value" + std::to_string(kValues), v));
    // A write into the large file must be found by the next query, within the same time.
    ASSERT_TRUE(RegSetValue(HKEY_CURRENT_USER, key, "Value7", Dword(77)));
    ASSERT_TRUE(RegQueryValue(HKEY_CURRENT_USER, key, "Value7", v));
    EXPECT_EQ(v.data, Dword(77).data);
    EXPECT_LT(seconds(), kSeconds);
}

// While writes wait for the exit, the file is written once, whole, with what other programs
// stored meanwhile kept; the process's own queries see its changes at once.
TEST_F(RegistryTest, DeferredWritesGoToTheFileOnceWholeAndKeepOtherWriters)
{
    // Written before deferring, so the file starts out holding Kept.
    ASSERT_TRUE(RegSetValue(HKEY_CURRENT_USER, key, "Kept", Dword(1)));
    const std::string before = Slurp(Folder() / "user.reg");
    RegDeferWrites(true);
    for (int i = 0; i < 33; ++i)
        ASSERT_TRUE(RegSetValue(HKEY_CURRENT_USER, key, "Value" + std::to_string(i), Dword(uint32_t(i))));
    ASSERT_TRUE(RegDeleteValue(HKEY_CURRENT_USER, key, "Kept"));
    RegValue v;
    // The process's own queries see the waiting changes at once.
    ASSERT_TRUE(RegQueryValue(HKEY_CURRENT_USER, key, "Value32", v));
    EXPECT_EQ(v.data, Dword(32).data);
    EXPECT_FALSE(RegQueryValue(HKEY_CURRENT_USER, key, "Kept", v));
    EXPECT_EQ(Slurp(Folder() / "user.reg"), before) << "nothing written before the end";

    // Another program stores a value meanwhile.
    std::ofstream(Folder() / "user.reg.other", std::ios::binary)
        << "REGEDIT4\n\n[HKEY_CURRENT_USER\\" << key
        << "]\n\"Kept\"=dword:00000001\n\"Other\"=dword:00000005\n";
    // Another program replaces the file by rename. The next query reads the new file, while the
    // deletion of Kept made by this process still applies over it.
    fs::rename(Folder() / "user.reg.other", Folder() / "user.reg");
    ASSERT_TRUE(RegQueryValue(HKEY_CURRENT_USER, key, "Other", v));
    EXPECT_FALSE(RegQueryValue(HKEY_CURRENT_USER, key, "Kept", v)) << "the own deletion still holds";

    // Ending the deferral writes the merged result once: the 33 values, Other from the other
    // writer, and Kept gone.
    RegDeferWrites(false);
    const std::string after = Slurp(Folder() / "user.reg");
    for (int i = 0; i < 33; ++i)
        EXPECT_NE(after.find("\"Value" + std::to_string(i) + "\"="), std::string::npos) << i;
    EXPECT_NE(after.find("\"Other\"=dword:00000005"), std::string::npos);
    EXPECT_EQ(after.find("\"Kept\""), std::string::npos);
    // Writes go straight to the file again.
    ASSERT_TRUE(RegSetValue(HKEY_CURRENT_USER, key, "Later", Dword(9)));
    EXPECT_NE(Slurp(Folder() / "user.reg").find("\"Later\""), std::string::npos);
}
