// varek-tool tasks dump on task lists the test writes.
#include "tests/tools/ToolTestRig.h"

#include "GAMES/Rulo2/behaviour/CTaskList.h"
#include "GAMES/Rulo2/world/ChunkFile.h"

namespace {

class TasksToolTest : public ToolTest
{
protected:
    TasksToolTest() : ToolTest("tasks") {}
};

} // namespace

TEST_F(TasksToolTest, DumpShowsTasksParametersAndNestedDependencies)
{
    CTaskList list;
    auto walk = std::make_unique<CTaskItem>(5400000, 8);
    walk->SyncParameters(nullptr);
    static_cast<CPositionParam&>(*walk->parameters[0]).x = 1.5f;
    list.AddTask(std::move(walk));
    auto timer = std::make_unique<CDependency>();
    timer->useTimer = 1;
    timer->timer = 45296700;
    auto wait = std::make_unique<CTaskItem>(0, 33);
    wait->SyncParameters(nullptr);
    timer->childList->AddTask(std::move(wait));
    list.AddDependency(std::move(timer));
    CChunkWriter w;
    ASSERT_TRUE(list.Write(w));
    write("list.tali", w.Data());

    ToolRun run = tool("tasks dump list.tali");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("task 8 \"Walk\" start 5400000"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Position = 1.50/0.00/0.00"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("dependency 1: Timer 12:34.56,7"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("  task 33 \"Wait\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Random Delay = 0"), std::string::npos) << run.out;

    // A parameter type the program does not know breaks the list where it stands.
    Bytes bad = w.Data();
    for (size_t i = 0; i + 4 <= bad.size(); i += 4)
        if (bad[i] == PARAM_POSITION && bad[i + 1] == 0 && bad[i + 2] == 0 && bad[i + 3] == 0) {
            bad[i] = 40;
            break;
        }
    write("bad.tali", bad);
    run = tool("tasks dump bad.tali");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("Unknown parameter type 40 in task record at offset"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("bad.tali"), std::string::npos) << run.err;

    // A dependency linking to a task its list does not have: the rest is shown, the link is a loss.
    CTaskList linked;
    linked.AddTask(std::make_unique<CTaskItem>(0, 33));
    auto door = std::make_unique<CDependency>();
    door->linkedTasks.push_back(linked.tasks[0].get());
    linked.AddDependency(std::move(door));
    CChunkWriter lw;
    ASSERT_TRUE(linked.Write(lw));
    Bytes damaged = lw.Data();
    // The link count 1 and index 0 are the last non-zero bytes before the list's end marker.
    size_t count = damaged.size() - 9;
    while (count > 0 && damaged[count] == 0)
        --count;
    ASSERT_EQ(damaged[count], 1);
    damaged[count + 4] = 7;
    write("linked.tali", damaged);
    run = tool("tasks dump linked.tali");
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.out.find("task 33"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("linked task 7 of 1 at offset"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("linked.tali: loaded with losses (1 skipped)"), std::string::npos) << run.err;

    write("other.bin", Bytes{'W', 'R', 'L', 'D', 0, 0, 0, 0});
    run = tool("tasks dump other.bin");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("no task list"), std::string::npos) << run.err;
}

TEST_F(TasksToolTest, DependenciesNestedWithoutEndAreRefusedWithAMessageNotACrash)
{
    // One level as the program writes it: a list with one dependency whose own list is empty.
    CChunkWriter emptyWriter, oneWriter;
    ASSERT_TRUE(CTaskList().Write(emptyWriter));
    CTaskList one;
    one.AddDependency(std::make_unique<CDependency>());
    ASSERT_TRUE(one.Write(oneWriter));
    const Bytes& empty = emptyWriter.Data();
    const Bytes& level = oneWriter.Data();
    // The inner list is the last "TALI" of the level; the rest is the level's head and tail.
    size_t at = level.size() - empty.size();
    while (at > 0 && !std::equal(empty.begin(), empty.end(), level.begin() + std::ptrdiff_t(at)))
        --at;
    ASSERT_GT(at, 0u);
    const Bytes head(level.begin(), level.begin() + std::ptrdiff_t(at));
    const Bytes tail(level.begin() + std::ptrdiff_t(at + empty.size()), level.end());
    // The head's two chunk lengths (the list's and the dependency's) grow with what they hold.
    std::vector<size_t> lengths;
    for (size_t i = 0; i + 8 <= head.size(); i += 4)
        if (std::equal(head.begin() + std::ptrdiff_t(i), head.begin() + std::ptrdiff_t(i + 4), "TALI") ||
            std::equal(head.begin() + std::ptrdiff_t(i), head.begin() + std::ptrdiff_t(i + 4), "DPND"))
            lengths.push_back(i + 4);
    ASSERT_EQ(lengths.size(), 2u);

    // A file nesting the levels 20,000 deep (about 2 MB), made without recursion.
    const auto nested = [&](size_t depth) {
        Bytes out;
        out.reserve(depth * (head.size() + tail.size()) + empty.size());
        for (size_t k = 0; k < depth; ++k) {
            const uint32_t grow = uint32_t((depth - 1 - k) * (head.size() + tail.size()));
            const size_t from = out.size();
            out.insert(out.end(), head.begin(), head.end());
            for (size_t l : lengths) {
                // Chunk lengths are stored high byte first.
                uint32_t v = uint32_t(out[from + l]) << 24 | uint32_t(out[from + l + 1]) << 16 |
                             uint32_t(out[from + l + 2]) << 8 | uint32_t(out[from + l + 3]);
                v += grow;
                for (int b = 0; b < 4; ++b)
                    out[from + l + size_t(b)] = uint8_t(v >> (24 - 8 * b));
            }
        }
        out.insert(out.end(), empty.begin(), empty.end());
        for (size_t k = 0; k < depth; ++k)
            out.insert(out.end(), tail.begin(), tail.end());
        return out;
    };

    // A few levels read as written, the endless nesting is refused where it goes too deep.
    write("three.tali", nested(3));
    ToolRun run = tool("tasks dump three.tali");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    write("deep.tali", nested(20000));
    run = tool("tasks dump deep.tali");
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("sub-task lists nested deeper than 128"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("deep.tali"), std::string::npos) << run.err;
}
