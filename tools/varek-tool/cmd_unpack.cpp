// Group "unpack": a packed file back to its bytes.

#include "LIBS/System/sPack.h"
#include "platform/files/AtomicFile.h"
#include "tools/varek-tool/ToolFiles.h"

#include <cstdio>
#include <vector>

int cmd_unpack(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: varek-tool unpack IN OUT\n");
        return 1;
    }
    platform::CMappedFile in;
    std::string error;
    if (!MapWholeFile(argv[1], in, error))
        return ToolFail("unpack", argv[1], error);
    // The bytes go to the file a window at a time as they are unpacked, so that
    // the unpacked data never sits in memory whole (as gzip does): the window is
    // small enough to stay in the processor's caches, and a short run does not
    // pay for the fresh memory a whole output buffer took. A damaged stream
    // leaves the old output file as it was.
    const char* reason = nullptr;
    bool streamFault = false;
    const auto r = platform::WriteFileAtomically(
        argv[2],
        [&](int fd) {
            static uint8_t window[sPack::kMinWindow + (size_t(64) << 10)];
            const auto sink = [](void* context, const uint8_t* data, size_t size) {
                return platform::WriteAll(*static_cast<int*>(context), data, size);
            };
            if (sPack::unpackTo(in.Data(), in.Size(), window, sizeof window, sink, &fd, &reason) >= 0)
                return true;
            streamFault = reason != sPack::kSinkFailed;
            return false;
        },
        nullptr, platform::TempName::Fixed, platform::Flush::No);
    if (streamFault)
        return ToolFail("unpack", argv[1], reason);
    if (!r) {
        ToolWriteError(r, error);
        return ToolFail("unpack", argv[2], error);
    }
    return 0;
}
