#include "platform/crt/LargePages.h"

#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VAREK_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VAREK_OWN_ALLOCATOR 1
#endif
#endif
#ifndef VAREK_OWN_ALLOCATOR
#define VAREK_OWN_ALLOCATOR 0
#endif

namespace crt {

namespace {
constexpr std::size_t kLargePage = std::size_t(2) << 20;
} // namespace

void AdviseLargePages(void* data, std::size_t bytes)
{
    // Below a few large pages the advice buys nothing and splits the mapping.
    if (!data || bytes < 2 * kLargePage)
        return;
    const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const auto start = (std::uintptr_t(data) + page - 1) & ~(page - 1);
    const auto end = (std::uintptr_t(data) + bytes) & ~(page - 1);
    if (end > start)
        ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

bool PrepareStartHeap(std::size_t room)
{
    if (VAREK_OWN_ALLOCATOR || room < 2 * kLargePage)
        return false;
    // The first call's outcome stands: the heap is set up once.
    static int prepared = -1;
    if (prepared >= 0)
        return prepared != 0;
    prepared = 0;
    // The heap is not cut back at every free at its top, which would give the room back,
    // and once the room is used, blocks up to 32 MB still come from the heap instead of
    // mappings of their own. The values are those of the world load's own room.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    // A thread's first block would otherwise open an arena of its own, faulted in by
    // 4 KB pages outside the room: the sound device's context is 7.7 MB of them.
    mallopt(M_ARENA_MAX, 1);
    // The heap grows by `room` at its next growth, which the block below forces.
    mallopt(M_TOP_PAD, int(room < (std::size_t(1) << 30) ? room : std::size_t(1) << 30));
    {
        // Volatile: the compiler would drop a block that is freed unused.
        void* volatile block = std::malloc(mallinfo2().keepcost + 65536);
        std::free(block);
    }
    mallopt(M_TOP_PAD, 128 * 1024);
    const auto end = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    const std::size_t topFree = mallinfo2().keepcost;
    if (end == std::uintptr_t(-1) || topFree < kLargePage)
        return false;
    const std::uintptr_t from = (end - topFree + kLargePage - 1) & ~(kLargePage - 1);
    prepared = from < end && ::madvise(reinterpret_cast<void*>(from), end - from, MADV_HUGEPAGE) == 0;
    return prepared != 0;
}

void ReleaseFreeHeap()
{
    if (!VAREK_OWN_ALLOCATOR)
        malloc_trim(0);
}

} // namespace crt
