// Texts as a current editor writes them and as long as a translator makes them: the game shows a
// message box of any length with its buttons and answers it by key, reads a dialog file saved as
// UTF-8 with its byte-order mark into its own code page, and reads on past a stray Ctrl-Z; the
// tool's dump of such a file holds every entry and says what it skipped.
#include "tests/sample/BurglaryLevel.h"
#include "tests/sample/SampleTestUtil.h"

#include <fstream>

namespace {

using namespace sampletest;

// The sample's dialog file as a current editor saves it: a byte-order mark, UTF-8 letters, and
// near its top a comment an old editor left with a Ctrl-Z in it. The quit question is a long one
// that names a file deep in the installation.
std::string EditedDialogFile(const fs::path& file)
{
    std::string text = ReadText(file);
    const size_t quit = text.find("REALLY_QUIT");
    EXPECT_NE(quit, std::string::npos);
    const size_t eol = text.find('\n', quit);
    std::string path = "C:\\Spiele";
    for (int i = 0; i < 20; ++i)
        path += "\\Ordner mit langem Namen " + std::to_string(i);
    text.replace(quit, eol - quit,
                 "REALLY_QUIT = Komplize J\xC3\xB6rg fragt: Willst du wirklich aufh\xC3\xB6ren? Der Plan "
                 "in " +
                     path +
                     "\\Savegame\\CurrentPlans\\plan000.pln ist noch nicht gespeichert, und "
                     "alles, was die Bande heute Nacht geplant hat, w\xC3\xA4re dann verloren.");
    const size_t second = text.find('\n') + 1;
    text.insert(second, "// saved by an old editor \x1a with its end mark\n");
    return "\xEF\xBB\xBF" + text;
}

// Alt+F4 asks whether to quit with the long question: its picture shows both answers' discs on
// the screen, and Esc answers No, which brings back the options. The question reads "Jörg" in the
// game's code page, and no text is missing.
TEST(TextsRun, ALongQuestionFromAnEditedDialogFileShowsItsAnswersAndEscAnswersNo)
{
    const fs::path dir = TempFolder("long_question");
    std::string output;
    ASSERT_TRUE(MakeSample(dir, &output)) << output;
    std::error_code ec;
    ASSERT_TRUE(JoinInstallation(dir, VAREK_PROGRAM, "Varek", ec)) << ec.message();
    const fs::path dialogs = dir / "data" / "dialogs_eng_demo.txt";
    const std::string edited = EditedDialogFile(dialogs);
    std::ofstream(dialogs, std::ios::binary) << edited;
    std::ofstream(dir / "script.txt") << "30 key MENU down\n"
                                         "31 key F4 press\n"
                                         "32 key MENU up\n"
                                         "58 snapshot question.bmp\n"
                                         "60 key ESCAPE press\n";
    const int rc = RunScriptedGame(dir, 80);
    const std::string log = ReadText(dir / "log.txt");
    ASSERT_EQ(rc, 0) << ReadText(dir / "output.txt") << log;
    EXPECT_EQ(log.find("text not found"), std::string::npos) << log;
    EXPECT_NE(log.find("Ctrl-Z"), std::string::npos) << "the log names the stray mark\n" << log;
    const size_t asked = log.find("Screen opened: message box\n");
    ASSERT_NE(asked, std::string::npos) << log;
    EXPECT_NE(log.find("Message: Komplize J\xF6rg fragt", asked), std::string::npos) << log;
    EXPECT_NE(log.find("Screen opened: options\n", asked), std::string::npos) << "Esc answers No\n" << log;
    fs::create_directories(fs::path(VAREK_ARTEFACT_DIR), ec);
    fs::copy_file(dir / "question.bmp", fs::path(VAREK_ARTEFACT_DIR) / "long_question.bmp",
                  fs::copy_options::overwrite_existing, ec);
    const std::vector<uint8_t> question = ReadBytes(dir / "question.bmp");
    const auto yellow = [](uint32_t c) {
        return (c >> 16) > 160 && ((c >> 8) & 0xFF) > 130 && (c & 0xFF) < 90;
    };
    const auto blue = [](uint32_t c) { return (c >> 16) < 120 && (c & 0xFF) > 180; };
    EXPECT_GT(CountPixels(question, 330, 240, 440, 480, yellow), 30) << "No's disc";
    EXPECT_GT(CountPixels(question, 200, 240, 310, 480, blue), 30) << "Yes's disc";
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// The tool's dump of the same file lists as many entries as the file it was made from, and says on
// its error output where the Ctrl-Z stood and that the file was read as UTF-8; so does the dump
// of what the tool's encoder packed from it.
TEST(TextsRun, TheToolsDumpOfAnEditedDialogFileHoldsEveryEntry)
{
    const fs::path dir = TempFolder("dialog_dump");
    std::string output;
    ASSERT_TRUE(MakeSample(dir, &output)) << output;
    const fs::path dialogs = dir / "data" / "dialogs_eng_demo.txt";
    const std::string edited = EditedDialogFile(dialogs);
    std::ofstream(dir / "edited.txt", std::ios::binary) << edited;
    const auto dump = [&](const char* file) {
        const int rc = RunCommand("cd " + Quote(dir) + " && '" + VAREK_TOOL_PATH + "' dialogs dump '" + file +
                                  "'" + " >dump.out 2>dump.err");
        EXPECT_EQ(rc, 0) << file << ReadText(dir / "dump.err");
        const std::string out = ReadText(dir / "dump.out");
        const size_t last = out.rfind('\n', out.size() - 2);
        return out.substr(last == std::string::npos ? 0 : last + 1);
    };
    const std::string original = dump("data\\dialogs_eng_demo.txt");
    EXPECT_EQ(dump("edited.txt"), original);
    const std::string said = ReadText(dir / "dump.err");
    EXPECT_NE(said.find("edited.txt:2:27: a Ctrl-Z"), std::string::npos) << said;
    EXPECT_NE(said.find("read as UTF-8"), std::string::npos) << said;
    // The encoder packs the edited file whole: its packed form holds every entry too.
    std::ofstream(dialogs, std::ios::binary) << edited;
    EXPECT_EQ(RunCommand("cd " + Quote(dir) + " && '" + VAREK_TOOL_PATH + "' encode-dialogs . >enc.out 2>&1"),
              0)
        << ReadText(dir / "enc.out");
    EXPECT_EQ(dump("data\\dialogs_eng_demo_encoded.txt"), original);
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// A dialog file in the game's code page, as the sample's are written: the tool's dump shows its
// letters on the terminal as they are, not as the file's raw bytes (before, "J\xF6rg" reached the
// terminal, which showed no letter for it).
TEST(TextsRun, TheToolsDumpShowsTheCodePagesLettersAsTheTerminalReadsThem)
{
    const fs::path dir = TempFolder("dialog_letters");
    std::ofstream(dir / "dialogs.txt", std::ios::binary) << "CHR_JOERG = Komplize J\xF6rg, Stra\xDF"
                                                            "e \x80 5\r\n";
    ASSERT_EQ(RunCommand("cd " + Quote(dir) + " && '" + VAREK_TOOL_PATH +
                         "' dialogs dump dialogs.txt >dump.out 2>dump.err"),
              0)
        << ReadText(dir / "dump.err");
    EXPECT_EQ(ReadText(dir / "dump.out"),
              "CHR_JOERG = Komplize J\u00F6rg, Stra\u00DFe \u20AC 5\n1 entries\n");
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// The sound check reads the list past its mark and names a sound and its file in the code page's
// letters as the terminal reads them (before, "T\xDCR" reached the terminal as its raw byte, which
// showed no letter). So do the rule file's names, a model's node names, and the page view's lines,
// whose paths the system already spells in UTF-8 and which are not converted again.
TEST(TextsRun, TheToolsSoundCheckShowsTheCodePagesLettersAsTheTerminalReadsThem)
{
    const fs::path dir = TempFolder("sound_letters");
    fs::create_directories(dir / "data");
    fs::create_directories(dir / "sounds");
    // Saved with UTF-8's mark by a current editor: the first name is the list's own, not the mark's.
    std::ofstream(dir / "data" / "sounds.txt", std::ios::binary)
        << "\xEF\xBB\xBFT\xDCR_AUF = t\xFCr.wav, SFX, , 2\r\n";
    const auto tool = [&](const std::string& arguments) {
        RunCommand("cd " + Quote(dir) + " && '" + VAREK_TOOL_PATH + "' " + arguments + " >tool.out 2>&1");
        return ReadText(dir / "tool.out");
    };
    EXPECT_NE(RunCommand("cd " + Quote(dir) + " && '" + VAREK_TOOL_PATH + "' sounds check >check.out 2>&1"),
              0);
    const std::string said = ReadText(dir / "check.out");
    EXPECT_EQ(said.find("T\xDCR"), std::string::npos) << said;
    EXPECT_EQ(said.rfind("T\u00DCR_AUF: ", 0), 0u) << said;
    EXPECT_NE(said.find("t\u00FCr.wav"), std::string::npos) << said;

    std::ofstream(dir / "rules.txt", std::ios::binary) << "family 0 w\xE4lder\r\nTEXTURERULE h\xFCgel\r\n"
                                                          " texture V0 1\r\nruleend\r\n";
    const std::string rules = tool("rules rules.txt");
    EXPECT_NE(rules.find("family 0 W\u00E4LDER"), std::string::npos) << rules;
    EXPECT_NE(rules.find("texture rule H\u00FCGEL density 1"), std::string::npos) << rules;
    EXPECT_EQ(rules.find("\xE4L"), std::string::npos) << rules;

    std::ofstream(dir / "door.obj", std::ios::binary) << "v 0 0 0\nv 1 0 0\nv 0 1 0\ng T\xFCr\nf 1 2 3\n";
    tool("model import door.obj door.tmf");
    const std::string model = tool("model dump door.tmf");
    EXPECT_NE(model.find("MESH 'T\u00FCr'"), std::string::npos) << model;

    fs::create_directories(dir / "H\xC3\xA4user");
    std::ofstream(dir / "H\xC3\xA4user" / "page.htm") << "<BODY><P>" << std::string(140000, 'a');
    const std::string page = tool("page render H\xC3\xA4user/page.htm page.bmp 100 100");
    EXPECT_NE(page.find("H\u00E4user/page.htm: larger than"), std::string::npos) << page;
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

// A tutorial page saved as UTF-8, declared in its head or marked at its start, shows as the same
// page in the game's code page does: no letter doubled, no mark drawn.
TEST(TextsRun, ATutorialPageSavedAsUtf8ShowsAsTheSamePageInTheCodePage)
{
    const fs::path dir = TempFolder("utf8_page");
    const std::string body = "<body><p>F%shre den Komplizen zur T%sr. Stra%se.</p></body></html>";
    const auto page = [&](const std::string& head, const char* ue, const char* sz) {
        char text[512];
        std::snprintf(text, sizeof text, body.c_str(), ue, ue, sz);
        return head + text;
    };
    std::ofstream(dir / "plain.htm", std::ios::binary) << page("<html><head></head>", "\xFC", "\xDF");
    std::ofstream(dir / "declared.htm", std::ios::binary)
        << page("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"></head>",
                "\xC3\xBC", "\xC3\x9F");
    std::ofstream(dir / "marked.htm", std::ios::binary)
        << page("\xEF\xBB\xBF<html><head></head>", "\xC3\xBC", "\xC3\x9F");
    std::vector<std::vector<uint8_t>> pictures;
    for (const char* name : {"plain", "declared", "marked"}) {
        const int rc = RunCommand("cd " + Quote(dir) + " && '" + VAREK_TOOL_PATH + "' page render " + name +
                                  ".htm " + name + ".bmp 300 100 2>&1");
        ASSERT_EQ(rc, 0) << name;
        pictures.push_back(ReadBytes(dir / (std::string(name) + ".bmp")));
    }
    EXPECT_EQ(DifferingPixels(pictures[0], pictures[1], 0, 0, 300, 100), 0) << "declared";
    EXPECT_EQ(DifferingPixels(pictures[0], pictures[2], 0, 0, 300, 100), 0) << "marked";
    if (!::testing::Test::HasFailure())
        fs::remove_all(dir);
}

} // namespace
