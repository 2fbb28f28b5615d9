// The launcher's registry values: any bytes as the machine's registry file, read when the
// dialog opens (the installation folder) and when "Uninstall" is pressed (the uninstall
// command). What it would start is caught, never started.
#include "launcher/Launcher.h"
#include "platform/win/Registry.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct LauncherFuzzConfig
{
    std::filesystem::path folder;
    LauncherFuzzConfig()
    {
        char name[] = "/tmp/varek-launcher-fuzz-XXXXXX";
        if (mkdtemp(name))
            folder = name;
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        std::filesystem::create_directories(folder / "varek");
    }
    ~LauncherFuzzConfig()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

// The uninstall command gives two words at most, each without blanks; play opens the game
// in the installation folder.
void CheckOpened(int id, const std::string& file, const std::string& params, const std::string& folder)
{
    if (id == launcher::IDC_INSTALL &&
        (file.find(' ') != std::string::npos || params.find(' ') != std::string::npos))
        __builtin_trap();
    if (id == launcher::IDC_PLAY && file != folder + "\\Varek.exe")
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const LauncherFuzzConfig config;
    const std::filesystem::path file = platform::RegistryFile(platform::HKEY_LOCAL_MACHINE);
    {
        // A new file (a new inode) each time, as another program's write makes it.
        const std::filesystem::path next = file.string() + ".next";
        std::ofstream out(next, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        out.close();
        std::error_code ec;
        std::filesystem::rename(next, file, ec);
    }
    for (int id : {launcher::IDC_PLAY, launcher::IDC_INSTALL}) {
        launcher::CLauncherDialog dialog;
        int opened = 0;
        dialog.shellOpen = [&](const std::string& f, const std::string& params, const std::string&) {
            ++opened;
            if (!dialog.notInstalled)
                CheckOpened(id, f, params, dialog.installFolder);
            return std::string(); // started
        };
        dialog.InitDialog();
        dialog.Command(id);
        if (opened > 1)
            __builtin_trap();
    }
    return 0;
}
