#include "platform/crt/LargePages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizerAllocator = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitizerAllocator = true;
#else
constexpr bool kSanitizerAllocator = false;
#endif
#else
constexpr bool kSanitizerAllocator = false;
#endif

// The VmFlags of the mapping that holds `p` ("" when none does).
std::string MappingFlags(const void* p)
{
    std::ifstream smaps("/proc/self/smaps");
    const auto at = std::uintptr_t(p);
    bool inside = false;
    std::string line;
    while (std::getline(smaps, line)) {
        unsigned long from = 0, to = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &from, &to) == 2 && line.find(':') > line.find(' '))
            inside = at >= from && at < to;
        else if (inside && line.rfind("VmFlags:", 0) == 0)
            return line;
    }
    return "";
}

// How many of the whole pages inside [at, at + bytes) are in memory.
size_t ResidentPages(std::uintptr_t at, size_t bytes)
{
    const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const auto from = (at + page - 1) & ~(page - 1);
    const auto to = (at + bytes) & ~(page - 1);
    std::vector<unsigned char> in((to - from) / page);
    if (::mincore(reinterpret_cast<void*>(from), to - from, in.data()) != 0)
        return 0;
    size_t n = 0;
    for (unsigned char c : in)
        n += c & 1;
    return n;
}

// Runs in a process of its own (the heap's set-up is once per process): each failed
// check is printed and makes the exit code 1.
int CheckStartHeap()
{
    int failures = 0;
    auto check = [&](bool ok, const char* what) {
        if (!ok) {
            std::fprintf(stderr, "failed: %s\n", what);
            ++failures;
        }
    };
    check(crt::PrepareStartHeap(size_t(64) << 20), "the room is made");
    check(crt::PrepareStartHeap(size_t(64) << 20), "a second call keeps the room");

    // Blocks of the sound context's size and beyond come from the advised room, on the
    // program's thread and on any other. The room's first large page may begin up to 2 MB
    // into such a block: its end is what lies in the room.
    const size_t sizes[] = {4 << 20, 12 << 20};
    for (size_t bytes : sizes) {
        char* block = static_cast<char*>(std::malloc(bytes));
        std::memset(block, 1, bytes);
        check(MappingFlags(block + bytes - 1).find(" hg") != std::string::npos,
              "a block of the thread in large pages");
        std::free(block);
        std::string flags;
        std::thread([&] {
            char* other = static_cast<char*>(std::malloc(bytes));
            std::memset(other, 2, bytes);
            flags = MappingFlags(other + bytes - 1);
            std::free(other);
        }).join();
        check(flags.find(" hg") != std::string::npos, "a block of another thread in large pages");
    }

    // A free at the heap's top does not give the room back.
    const void* end = ::sbrk(0);
    void* top = std::malloc(size_t(8) << 20);
    std::memset(top, 4, size_t(8) << 20);
    std::free(top);
    check(::sbrk(0) == end, "the room stays after a free at the heap's top");

    // A freed block stays in the heap, in memory, until its pages are given back. A block
    // after it keeps it from being the heap's top.
    const size_t bytes = size_t(16) << 20;
    void* block = std::malloc(bytes);
    void* after = std::malloc(4096);
    std::memset(block, 3, bytes);
    const auto freed = std::uintptr_t(block);
    const size_t pages = bytes / size_t(::sysconf(_SC_PAGESIZE));
    std::free(block);
    check(ResidentPages(freed, bytes) > pages / 2, "a freed block is still in memory");
    crt::ReleaseFreeHeap();
    check(ResidentPages(freed, bytes) < pages / 8, "the freed block's pages are given back");
    std::free(after);
    return failures ? 1 : 0;
}

TEST(StartHeap, BlocksOfEveryThreadComeFromLargePagesAndFreedPagesGoBack)
{
    if (kSanitizerAllocator)
        GTEST_SKIP() << "the sanitizer's allocator keeps its own heap";
    // The child runs this test alone in a new process, so that the heap is fresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(CheckStartHeap()), ::testing::ExitedWithCode(0), "");
}

} // namespace
