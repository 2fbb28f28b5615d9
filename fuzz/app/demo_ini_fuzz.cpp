// The installation's values as the game reads them at start: the machine's registry file
// (the CD and installation source folders) and the demo ini file in the source folder.
// The first byte picks which of the two is the input; the other is the installer's.
#include "GAMES/Rulo2/app/Settings.h"
#include "platform/files/WinPath.h"
#include "platform/win/Registry.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct DemoIniFolder
{
    std::filesystem::path folder;
    std::string registry; // the installer's machine registry file
    std::string ini;      // the installer's demo ini file
    DemoIniFolder()
    {
        char name[] = "/tmp/varek-demo-ini-fuzz-XXXXXX";
        if (mkdtemp(name))
            folder = name;
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        std::filesystem::create_directories(folder / "config" / "varek");
        std::filesystem::create_directories(folder / "source");
        registry = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\TuvSoftware\\TheVarek! Demo]\n"
                   "\"CdPath\"=\"" +
                   (folder / "cd").string() +
                   "\"\n"
                   "\"InstallSourcePath\"=\"" +
                   (folder / "source").string() + "\"\n";
        ini = "[DemoSettings]\r\nAudioTrack=3\r\n";
    }
    ~DemoIniFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    void Write(const std::filesystem::path& file, const void* data, size_t size) const
    {
        // A new file each time, as another program's write makes it.
        const std::filesystem::path next = file.string() + ".next";
        {
            std::ofstream out(next, std::ios::binary | std::ios::trunc);
            out.write(static_cast<const char*>(data), std::streamsize(size));
        }
        std::error_code ec;
        std::filesystem::rename(next, file, ec);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const DemoIniFolder install;
    if (size < 1)
        return 0;
    const bool registryInput = data[0] & 1;
    const std::filesystem::path registryFile = platform::RegistryFile(platform::HKEY_LOCAL_MACHINE);
    if (registryInput) {
        install.Write(registryFile, data + 1, size - 1);
        install.Write(install.folder / "source" / "VarekDemo.ini", install.ini.data(), install.ini.size());
    } else {
        install.Write(registryFile, install.registry.data(), install.registry.size());
        install.Write(install.folder / "source" / "VarekDemo.ini", data + 1, size - 1);
    }
    // The game starts in its folder and makes its save folders there; the fuzzer's own files
    // stay where it started.
    static const std::filesystem::path start = std::filesystem::current_path();
    std::filesystem::current_path(install.folder);
    InitGamePaths();
    std::filesystem::current_path(start);
    // Both are paths the game resolves and logs: neither holds a zero byte inside it.
    if (CdPath.find('\0') != std::string::npos || InstallSourcePath.find('\0') != std::string::npos)
        __builtin_trap();
    for (const std::string* path : {&CdPath, &InstallSourcePath})
        if (!path->empty())
            platform::ResolvePath(path->c_str());
    return 0;
}
