#pragma once
// Large buffers that are about to be filled: asking for large pages makes the
// kernel map them 2 MB at a time instead of faulting in every 4 KB page, which
// costs more than the filling itself on a buffer of many megabytes.

#include <cstddef>

namespace crt {

// Advises the whole pages inside [data, data + bytes) to be backed by large pages.
// Small ranges and systems without the advice are left as they are; nothing about
// the memory's contents or ownership changes.
void AdviseLargePages(void* data, std::size_t bytes);

// A program's start fills tens of megabytes of fresh heap (window system, GL driver,
// sound context, pictures, world), a fault per 4 KB page. This makes `room` bytes at the
// top of the heap at once and advises them to large pages, and has every thread and
// every block below 32 MB allocate from that heap. Once per process, before the start's
// allocations and threads; sanitizer builds keep their own allocator. Returns whether the
// room was made.
bool PrepareStartHeap(std::size_t room);

// Gives the free pages inside the heap back to the system (the start's temporary blocks),
// so that the program's peak is what it holds, not what it once held.
void ReleaseFreeHeap();

} // namespace crt
