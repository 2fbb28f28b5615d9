// The headless harness's inputs as the game reads them at start: the first line is the
// snapshot list (VAREK_SNAPSHOTS), the rest the input script file, with the game's verbs.
// A script that reads is whole; one that does not names a line and keeps nothing.
#include "GAMES/Rulo2/app/ScriptedRun.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace {

struct ScriptFuzzFile
{
    std::filesystem::path folder;
    std::string file;
    ScriptFuzzFile()
    {
        char name[] = "/tmp/varek-script-fuzz-XXXXXX";
        if (mkdtemp(name))
            folder = name;
        file = (folder / "script.txt").string();
        setenv("VAREK_INPUT_SCRIPT", file.c_str(), 1);
    }
    ~ScriptFuzzFile()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const ScriptFuzzFile script;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const size_t cut = text.find('\n');
    const std::string snapshots(text.substr(0, cut == std::string_view::npos ? 0 : cut));
    if (snapshots.find('\0') != std::string::npos)
        return 0; // an environment value holds no NUL
    setenv("VAREK_SNAPSHOTS", snapshots.c_str(), 1);
    {
        std::ofstream out(script.file, std::ios::binary | std::ios::trunc);
        const std::string_view rest = cut == std::string_view::npos ? text : text.substr(cut + 1);
        out.write(rest.data(), std::streamsize(rest.size()));
    }
    std::string error;
    const bool ok = ReadScriptedRun(error);
    if (ok != error.empty())
        __builtin_trap();
    if (!ok && ScriptedRun.script.Size() != 0)
        __builtin_trap();
    if (ok && (ScriptedRun.script.Size() == 0) != (ScriptedRun.script.LastFrame() == -1))
        __builtin_trap();
    return 0;
}
