// WAV files as the sound engine loads them: from a file through the game's wave file,
// into a static buffer and into a streamed ring on OpenAL Soft's null output. The
// first byte picks the options (stream, 3-D modes, software buffers, channels).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include "GAMES/Rulo2/app/CGameSoundManager.h"
#include "GAMES/Rulo2/app/CWaveFile.h"
#include "platform/win/Window.h"

namespace {

struct WaveFuzzEngine
{
    std::filesystem::path folder;
    std::string file;
    platform::Window window; // the cooperative-level window; never opened
    CGameSoundManager manager;
    bool ready = false;

    WaveFuzzEngine()
    {
        setenv("ALSOFT_DRIVERS", "null", 0);
        char name[] = "/tmp/varek-wave-fuzz-XXXXXX";
        if (mkdtemp(name))
            folder = name;
        file = (folder / "s.wav").string();
        ready = manager.init(&window);
    }
    ~WaveFuzzEngine()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static WaveFuzzEngine engine;
    if (size < 1 || !engine.ready)
        return 0;
    {
        std::ofstream out(engine.file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
    }
    // The wave file alone: what it reports holds together with what it reads.
    CWaveFile wave;
    if (wave.open(engine.file.c_str())) {
        if (wave.avgBytesPerSec == 0 || wave.dataSize > size - 1)
            __builtin_trap();
        uint8_t buffer[1000];
        uint64_t total = 0;
        while (uint32_t n = wave.read(buffer, sizeof buffer))
            total += n;
        if (total != wave.dataSize || !wave.reset() || wave.read(buffer, 1) != (wave.dataSize ? 1u : 0u))
            __builtin_trap();
    }

    const uint8_t options = data[0] & 0x1F;
    CSound sound(&engine.manager);
    if (sound.setup("FUZZ", engine.file.c_str(), 1, options, 1 + (data[0] >> 5)) &&
        (options & SOUND_STREAM)) {
        std::lock_guard<platform::CriticalSection> guard(engine.manager.lock);
        for (int i = 0; i < 3; ++i)
            sound.refill();
    }
    return 0;
}
