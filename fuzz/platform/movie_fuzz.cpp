// Movie files as the game opens them: any bytes as the .mpg file, opened, decoded frame
// by frame (at most a few dozen) and copied out in both pixel depths the game uses, into a
// picture of the size the stream gave when it opened.
#include "platform/movie/Movie.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct MovieFuzzFile
{
    std::filesystem::path folder;
    std::string file;
    MovieFuzzFile()
    {
        setenv("ALSOFT_DRIVERS", "null", 0);
        char name[] = "/tmp/varek-movie-fuzz-XXXXXX";
        if (mkdtemp(name))
            folder = name;
        file = (folder / "movie0.mpg").string();
    }
    ~MovieFuzzFile()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const MovieFuzzFile movie;
    {
        std::ofstream out(movie.file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    platform::MovieStream stream;
    if (!stream.Open(movie.file))
        return 0;
    const int w = stream.Width(), h = stream.Height();
    // The game sizes its surface by these.
    if (w <= 0 || h <= 0 || w > 8192 || h > 8192)
        return 0;
    // The decoder library is not instrumented: a guard behind the picture shows its writes past it.
    constexpr uint32_t kGuard = 0xA5A5A5A5u;
    const size_t picture = size_t(w) * size_t(h);
    std::vector<uint32_t> pixels(picture + 4096, kGuard);
    for (int frame = 0; frame < 40 && stream.DecodeFrame(); ++frame) {
        stream.CopyFrame(pixels.data(), w * 4, 32);
        stream.CopyFrame(pixels.data(), w * 2, 16);
        for (size_t i = picture; i < pixels.size(); ++i)
            if (pixels[i] != kGuard)
                __builtin_trap();
    }
    stream.Rewind();
    stream.DecodeFrame();
    return 0;
}
