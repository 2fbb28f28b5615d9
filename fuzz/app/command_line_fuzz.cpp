// The game's command line: any bytes as its parameters (split at NUL bytes), read as
// start-up reads them, and the harness's frame count (the first parameter, as its value).
#include "GAMES/Rulo2/app/ScriptedRun.h"
#include "GAMES/Rulo2/app/Settings.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> words{"Varek"};
    std::string word;
    for (size_t i = 0; i < size && words.size() < 40; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += char(data[i]);
        }
    }
    if (words.size() < 40)
        words.push_back(word);
    std::vector<const char*> argv;
    for (const std::string& w : words)
        argv.push_back(w.c_str());
    argv.push_back(nullptr);

    WorldFileName.clear();
    CGameCommandLineInfo info;
    ParseCommandLine(info, int(words.size()), argv.data());
    // The last word, unless a switch, names the world.
    const std::string& last = words.back();
    if (words.size() > 1 && last[0] != '/' && last[0] != '-' && last != WorldFileName)
        __builtin_trap();

    setenv("VAREK_EXIT_AFTER_FRAMES", words.size() > 1 ? words[1].c_str() : "", 1);
    int32_t frames = -1;
    std::string error;
    const bool ok = ReadExitAfterFrames(frames, error);
    if (ok == !error.empty() || (ok && words[1].size() && frames < 0))
        __builtin_trap();
    return 0;
}
