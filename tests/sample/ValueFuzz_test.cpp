// The value fuzzer's worlds (`varek-tool world odd-value`): a seed makes the same world each
// time, so that a finding runs again from its seed, and the world differs from the sample in one
// word only, the field it names, which holds the value it names; over a few seeds the fields
// lie in the nodes, the object definitions and the models.
#include "tests/sample/OddValues.h"
#include "tests/sample/SampleTestUtil.h"

#include <cstdlib>
#include <set>

namespace valuefuzz {

using namespace sampletest;

class ValueFuzzWorlds : public SampleSuite<ValueFuzzWorlds>
{
protected:
    // The tool's odd world of `seed` in `out`: its exit code, and in `said` what it printed.
    static int Make(int seed, const fs::path& out, std::string& said)
    {
        const fs::path text = *dir / "odd-value.txt";
        const int rc = RunCommand("LSAN_OPTIONS=detect_leaks=0 '" VAREK_TOOL_PATH "' world odd-value " +
                                  Quote(*dir / "Varek.wld") + " " + Quote(out) + " " + std::to_string(seed) +
                                  " > " + Quote(text) + " 2>&1");
        said = ReadText(text);
        return rc;
    }
};

TEST_F(ValueFuzzWorlds, ASeedChangesOneFieldToTheValueItNamesTheSameEachTime)
{
    const std::vector<uint8_t> sample = ReadBytes(*dir / "Varek.wld");
    ASSERT_GT(sample.size(), 1000u);
    std::set<std::string> sections;
    for (int seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::string said, again;
        ASSERT_EQ(Make(seed, *dir / "odd.wld", said), 0) << said;
        const std::vector<uint8_t> odd = ReadBytes(*dir / "odd.wld");
        ASSERT_EQ(Make(seed, *dir / "again.wld", again), 0) << again;
        EXPECT_EQ(again, said);
        EXPECT_EQ(ReadBytes(*dir / "again.wld"), odd);
        // "field KIND#CHUNK "NAME" number N at offset O := VALUE (0xBITS; was ...)"
        ASSERT_EQ(said.rfind("field ", 0), 0u) << said;
        const size_t at = said.find(" at offset "), bits = said.find("(0x", at);
        ASSERT_NE(at, std::string::npos) << said;
        ASSERT_NE(bits, std::string::npos) << said;
        const size_t offset = std::strtoull(said.c_str() + at + 11, nullptr, 10);
        const uint32_t value = uint32_t(std::strtoul(said.c_str() + bits + 3, nullptr, 16));
        sections.insert(said.substr(6, 4));
        ASSERT_EQ(odd.size(), sample.size());
        ASSERT_EQ(offset % 4, 0u);
        ASSERT_GT(offset, 8u) << "the file's head is no field";
        ASSERT_LE(offset + 4, odd.size());
        EXPECT_EQ(WordAt(odd, offset), value) << said;
        EXPECT_NE(WordAt(sample, offset), value) << "a field set to the value it held: " << said;
        for (size_t i = 0; i < odd.size(); ++i) {
            if (i < offset || i >= offset + 4) {
                ASSERT_EQ(odd[i], sample[i]) << "byte " << i << " changed as well: " << said;
            }
        }
    }
    for (const char* section : {"TREE", "OBJS", "LIST"})
        EXPECT_EQ(sections.count(section), 1u) << "no field of the section " << section;
}

} // namespace valuefuzz
