// The main of every test program: the environment the tests need is set here,
// so a test behaves the same under ctest, in a debugger or run by hand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

// gcc names the address sanitizer with a macro, clang with a feature test.
#if defined(__SANITIZE_ADDRESS__)
#define VAREK_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VAREK_TEST_ASAN 1
#endif
#endif

// Leaks inside system libraries that window, GL and sound tests cannot avoid: the programs' own list
// (the GL driver kept loaded to the end, so that the list can name it).
#include "platform/crt/LibraryLeaks.h"

// OpenAL Soft is not built for ThreadSanitizer: its mixer thread takes the updates the main thread
// hands it through atomics the sanitizer cannot see, so its own copies look like races.
extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:libopenal.so\n";
}

extern "C" const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

namespace {

// Most test programs run all their tests in one process: a test that leaves another working
// folder current (or removes the one it made current) breaks the tests after it, far from the
// cause. Such a test is named as the one at fault, and the folder is put back for the rest.
class WorkingFolderGuard : public testing::EmptyTestEventListener
{
public:
    void OnTestStart(const testing::TestInfo&) override { start = Current(); }
    void OnTestEnd(const testing::TestInfo& test) override
    {
        const std::string now = Current();
        if (now == start)
            return;
        ADD_FAILURE() << test.test_suite_name() << "." << test.name() << " left the working folder at \""
                      << (now.empty() ? "(a removed folder)" : now) << "\" instead of \"" << start << "\"";
        if (!start.empty() && chdir(start.c_str()) != 0)
            ADD_FAILURE() << "cannot go back to \"" << start << "\"";
    }

private:
    static std::string Current()
    {
        char buffer[4096];
        return getcwd(buffer, sizeof buffer) ? buffer : "";
    }
    std::string start;
};

} // namespace

int main(int argc, char** argv)
{
    // Nobody at the screen, no sound card: message boxes answer by themselves.
    setenv("VAREK_NONINTERACTIVE", "1", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
#if defined(VAREK_TEST_ASAN)
    // The software GL driver draws on the calling thread: fewer threads at exit for the leak
    // checker to walk, whose walk crashed at the exit of GL tests on a busy machine.
    setenv("LP_NUM_THREADS", "0", 0);
#endif
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new WorkingFolderGuard);
    return RUN_ALL_TESTS();
}
