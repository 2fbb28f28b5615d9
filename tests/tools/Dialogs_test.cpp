// varek-tool encode-dialogs and dialogs dump: the editor's encoder over a folder,
// and the dictionary the game builds from a plain or an encoded file.
#include <gtest/gtest.h>

#include <string>

#include "tests/tools/ToolTestRig.h"

namespace {

// Each test writes its inputs under dir, runs the tool through tool(), and checks its exit code
// and the out and err text it returns.
class DialogsTool : public ToolTest
{
protected:
    DialogsTool() : ToolTest("dialogs") {}

    void WriteText(const std::string& name, const std::string& text) const
    {
        // Makes the folders first, so that a nested name such as inst/data/dialogs_eng.txt has
        // somewhere to go before write puts the bytes there.
        std::filesystem::create_directories((dir / name).parent_path());
        write(name, Bytes(text.begin(), text.end()));
    }
};

// The encoder needs all four names under inst/data: the second test leaves out dialogs_ger_demo,
// and the whole run then exits 1 and names it.
const char* const kPlainFiles[] = {"dialogs_ger", "dialogs_eng", "dialogs_ger_demo", "dialogs_eng_demo"};

TEST_F(DialogsTool, EncodesTheFourFilesAndTheDumpsOfBothFormsAgree)
{
    // ZEBRA is written before ALPHA, with CRLF endings and a comment line, so the dump's sorting
    // and its handling of comments both show.
    for (const char* name : kPlainFiles)
        WriteText(std::string("inst/data/") + name + ".txt",
                  std::string("ZEBRA = last of ") + name + "\r\nALPHA = first\r\n// a comment\r\n");
    const ToolRun enc = tool("encode-dialogs inst");
    ASSERT_EQ(enc.exitCode, 0) << enc.out << enc.err;
    for (const char* name : kPlainFiles) {
        const std::string encoded = std::string("inst/data/") + name + "_encoded.txt";
        const Bytes bytes = read(encoded);
        // The size check keeps the four-byte slice below in range.
        ASSERT_GE(bytes.size(), 8u) << encoded;
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{0x00, 0x00, 0x07, 0x00})) << encoded;

        const ToolRun plain = tool(std::string("dialogs dump inst/data/") + name + ".txt");
        const ToolRun packed = tool("dialogs dump " + encoded);
        EXPECT_EQ(plain.exitCode, 0) << plain.err;
        EXPECT_EQ(packed.exitCode, 0) << packed.err;
        // The dump of the encoded file must match the dump of the plain text exactly.
        EXPECT_EQ(plain.out, packed.out);
        // Key order, not file order.
        EXPECT_LT(plain.out.find("ALPHA = first"), plain.out.find(std::string("ZEBRA = last of ") + name))
            << plain.out;
    }
}

TEST_F(DialogsTool, AMissingOrDamagedFileEndsWithItsName)
{
    for (const char* name : {"dialogs_ger", "dialogs_eng", "dialogs_eng_demo"})
        WriteText(std::string("inst/data/") + name + ".txt", "A = b\n");
    const ToolRun enc = tool("encode-dialogs inst");
    EXPECT_EQ(enc.exitCode, 1);
    EXPECT_NE(enc.err.find("dialogs_ger_demo.txt"), std::string::npos) << enc.err;

    // An empty or a binary file is no dialog text to encode.
    WriteText("inst/data/dialogs_ger_demo.txt", "");
    ToolRun refused = tool("encode-dialogs inst");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("dialogs_ger_demo.txt: the file is empty: nothing to encode"),
              std::string::npos)
        << refused.err;
    // The length of 9 is needed because the literal holds a zero byte. "A = b\n" is 6 bytes long,
    // so the zero falls at offset 6, as the message expects.
    WriteText("inst/data/dialogs_ger_demo.txt", std::string("A = b\n\0\x01\x02", 9));
    refused = tool("encode-dialogs inst");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("dialogs_ger_demo.txt: a zero byte at offset 6: not a text file"),
              std::string::npos)
        << refused.err;
    // A refused file leaves no encoded output behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "inst/data/dialogs_ger_demo_encoded.txt"));

    const ToolRun missing = tool("dialogs dump nothing.txt");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("nothing.txt"), std::string::npos) << missing.err;

    // An encoded header over a stream that is cut short.
    write("cut.txt", Bytes{0x00, 0x00, 0x07, 0x00, 0x40, 0x00, 0x00, 0x00, 0x01});
    // A valid header followed by too few bytes must fail, and the error must name the file.
    const ToolRun cut = tool("dialogs dump cut.txt");
    EXPECT_EQ(cut.exitCode, 1);
    EXPECT_NE(cut.err.find("cut.txt"), std::string::npos) << cut.err;
    // A missing folder argument and an unknown subcommand both exit 1.
    EXPECT_TRUE(tool("encode-dialogs").exitCode == 1 && tool("dialogs list x").exitCode == 1);
}

TEST_F(DialogsTool, TheSampleInstallationsPlainAndEncodedFilesHoldTheSameEntries)
{
    const std::string data = std::string(VAREK_SAMPLE_DIR) + "/data/";
    // The single quotes keep a sample path that contains spaces as one argument.
    const ToolRun plain = tool("dialogs dump '" + data + "dialogs_eng_demo.txt'");
    const ToolRun packed = tool("dialogs dump '" + data + "dialogs_eng_demo_encoded.txt'");
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
    EXPECT_EQ(plain.out, packed.out);
    // Requiring a known key means two empty dumps cannot pass the equality check above.
    EXPECT_NE(plain.out.find("RULO2 = "), std::string::npos) << plain.out;
}

} // namespace
