#include "launcher/Launcher.h"

#include "platform/files/WinPath.h"
#include "platform/win/Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace launcher {

namespace {

bool EndsWithNoCase(const std::string& s, const char* tail)
{
    const size_t n = std::char_traits<char>::length(tail);
    return s.size() >= n && platform::EqualsNoCase(std::string_view(s).substr(s.size() - n), tail);
}

bool IsDocument(const std::string& file)
{
    return EndsWithNoCase(file, ".htm") || EndsWithNoCase(file, ".html") || file.rfind("http:", 0) == 0 ||
           file.rfind("https:", 0) == 0;
}

// "X.exe" is the program "X" here; the file itself wins when it exists.
std::filesystem::path ProgramFile(const std::string& file)
{
    std::filesystem::path p = platform::ResolvePath(file);
    std::error_code ec;
    if (std::filesystem::exists(p, ec) || !EndsWithNoCase(file, ".exe"))
        return p;
    return platform::ResolvePath(file.substr(0, file.size() - 4));
}

// The single-instance lock's descriptor (-1: none).
int lockFd = -1;

// Forks twice so that the started program is adopted by init and never left
// as a zombie of ours; the launcher does not wait for it. A pipe closed by the exec
// tells whether the program started: a failed step writes its errno into it.
std::string StartDetached(const std::vector<std::string>& argv, const std::string& dir)
{
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return std::string("no pipe: ") + std::strerror(errno);
    const pid_t child = fork();
    if (child < 0) {
        const int error = errno;
        close(report[0]);
        close(report[1]);
        return std::string("no new process: ") + std::strerror(error);
    }
    if (child == 0) {
        // A forked copy shares the lock until it closes its descriptor; close-on-exec
        // alone would leave it held until the exec, so a launcher ending meanwhile
        // (even killed) would still count as running. Closed here, before the
        // program's own fork, no descendant holds it once this returns.
        if (lockFd >= 0)
            close(lockFd);
        close(report[0]);
        if (fork() != 0)
            _exit(0);
        setsid();
        // What failed: 'd' the folder, 'x' the program; then its errno.
        auto fail = [&](char step) {
            const int error = errno;
            char word[1 + sizeof error];
            word[0] = step;
            std::memcpy(word + 1, &error, sizeof error);
            (void)!write(report[1], word, sizeof word);
            _exit(127);
        };
        if (!dir.empty() && chdir(dir.c_str()) != 0)
            fail('d');
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        fail('x');
    }
    close(report[1]);
    int status = 0;
    waitpid(child, &status, 0);
    char word[1 + sizeof(int)];
    ssize_t got = 0;
    for (ssize_t n;
         got < ssize_t(sizeof word) && (n = read(report[0], word + got, sizeof word - size_t(got))) != 0;)
        if (n > 0)
            got += n;
        else if (errno != EINTR)
            break;
    close(report[0]);
    if (got != ssize_t(sizeof word))
        return {};
    int error = 0;
    std::memcpy(&error, word + 1, sizeof error);
    if (word[0] == 'd')
        return "the folder '" + dir + "' cannot be entered: " + std::strerror(error);
    return "'" + argv[0] + "' cannot be started: " + std::strerror(error);
}

} // namespace

std::string LockFilePath()
{
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run)
        return std::string(run) + "/Varek.lock";
    return (std::filesystem::temp_directory_path() / ("Varek-" + std::to_string(getuid()) + ".lock"))
        .string();
}

bool IsAlreadyRunning()
{
    // The descriptor stays open until the process ends; close-on-exec keeps the
    // game started from the launcher from holding it.
    const int fd = open(LockFilePath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false; // no lock to be had: run rather than lock the player out
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return true;
    }
    lockFd = fd;
    return false;
}

bool ReadRegistryValue(const char* key, const char* name, std::string& value)
{
    if (!platform::RegKeyExists(platform::HKEY_LOCAL_MACHINE, key))
        return false;
    platform::RegValue v;
    if (!platform::RegQueryValue(platform::HKEY_LOCAL_MACHINE, key, name, v) || v.type != platform::REG_SZ)
        return false;
    std::string text(v.data.begin(), v.data.end());
    if (const size_t zero = text.find('\0'); zero != std::string::npos)
        text.resize(zero);
    value = text;
    return true;
}

bool WriteRegistryDword(const char* key, const char* name, uint32_t value)
{
    if (!platform::RegKeyExists(platform::HKEY_CURRENT_USER, key))
        return false;
    platform::RegValue v;
    v.type = platform::REG_DWORD;
    for (int i = 0; i < 4; ++i)
        v.data.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return platform::RegSetValue(platform::HKEY_CURRENT_USER, key, name, v);
}

void ResetSettings()
{
    // The place too: one stored on another screen (or off this one) is the reason to reset.
    WriteRegistryDword(kSettingsKey, "MainWnd-X", 180);
    WriteRegistryDword(kSettingsKey, "MainWnd-Y", 100);
    WriteRegistryDword(kSettingsKey, "MainWnd-W", 640);
    WriteRegistryDword(kSettingsKey, "MainWnd-H", 480);
    // The editor keeps its window under names of its own, at its own default size.
    WriteRegistryDword(kSettingsKey, "EditorWnd-X", 180);
    WriteRegistryDword(kSettingsKey, "EditorWnd-Y", 100);
    WriteRegistryDword(kSettingsKey, "EditorWnd-W", 1024);
    WriteRegistryDword(kSettingsKey, "EditorWnd-H", 768);
    WriteRegistryDword(kSettingsKey, "MipMap", 0);
    WriteRegistryDword(kSettingsKey, "Shadowmaps", 0);
    WriteRegistryDword(kSettingsKey, "HighResTextures", 1);
}

std::string ShellOpen(const std::string& file, const std::string& params, const std::string& dir)
{
    if (file.empty())
        return "no program is named";
    if (IsDocument(file)) {
        const bool address = file.rfind("http", 0) == 0;
        return StartDetached(
            {"xdg-open", address ? file : std::filesystem::absolute(platform::ResolvePath(file)).string()},
            dir);
    }
    std::vector<std::string> argv = {ProgramFile(file).string()};
    if (!params.empty())
        argv.push_back(params);
    std::string nativeDir = dir.empty() ? std::string() : platform::ResolvePath(dir).string();
    return StartDetached(argv, nativeDir);
}

std::string StartSetup(const std::string& file, long& child)
{
    child = 0;
    const std::string program = ProgramFile(file).string();
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return std::string("no pipe: ") + std::strerror(errno);
    const pid_t pid = fork();
    if (pid < 0) {
        const int error = errno;
        close(report[0]);
        close(report[1]);
        return std::string("no new process: ") + std::strerror(error);
    }
    if (pid == 0) {
        // Setup must not hold the launcher's lock (see StartDetached).
        if (lockFd >= 0)
            close(lockFd);
        close(report[0]);
        setsid();
        char* args[] = {const_cast<char*>(program.c_str()), nullptr};
        execvp(args[0], args);
        const int error = errno;
        (void)!write(report[1], &error, sizeof error);
        _exit(127);
    }
    close(report[1]);
    int error = 0;
    ssize_t got = 0;
    for (ssize_t n; got < ssize_t(sizeof error) && (n = read(report[0], reinterpret_cast<char*>(&error) + got,
                                                             sizeof error - size_t(got))) != 0;)
        if (n > 0)
            got += n;
        else if (errno != EINTR)
            break;
    close(report[0]);
    if (got == ssize_t(sizeof error)) {
        int status = 0;
        waitpid(pid, &status, 0);
        return "'" + program + "' cannot be started: " + std::strerror(error);
    }
    child = long(pid);
    return {};
}

bool CLauncherDialog::PollSetup()
{
    if (setupChild <= 0)
        return false;
    int status = 0;
    const pid_t done = waitpid(pid_t(setupChild), &status, WNOHANG);
    if (done == 0 || (done < 0 && errno == EINTR))
        return false;
    setupChild = 0;
    Find(IDC_INSTALL)->enabled = true;
    failure.clear();
    if (done < 0)
        failure = std::string("Install failed: setup's end cannot be told: ") + std::strerror(errno);
    else if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        Command(IDCANCEL);
    else if (WIFEXITED(status))
        failure = "Install failed: setup ended with exit code " + std::to_string(WEXITSTATUS(status)) +
                  " (it says why on the terminal)";
    else
        failure = "Install failed: setup was ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
                  strsignal(WTERMSIG(status)) + ")";
    // What setup did before it failed shows in the buttons.
    if (!failure.empty())
        ReadInstallState(*this);
    return true;
}

CLauncherDialog::CLauncherDialog()
{
    // The template's placeholders; InitDialog sets the real captions. The two component buttons
    // share their row so that each caption shows whole in the dialogs' font.
    buttons = {
        {IDC_PLAY, "Button1", 7, 128, 259},   {IDC_INSTALL, "Button2", 7, 144, 259},
        {IDC_RESET, "Button3", 7, 160, 259},  {IDC_DIRECTX, "Button4", 7, 176, 110},
        {IDC_DCOM, "Button5", 120, 176, 146}, {IDC_HOMEPAGE, "Button6", 7, 192, 259},
        {IDC_MANUAL, "Button7", 7, 208, 259}, {IDC_EXIT, "Button8", 7, 224, 259},
    };
    shellOpen = ShellOpen;
    startSetup = StartSetup;
    localYear = [] {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        return local.tm_year + 1900;
    };
}

Button* CLauncherDialog::Find(int id)
{
    for (Button& b : buttons)
        if (b.id == id)
            return &b;
    return nullptr;
}

const Button* CLauncherDialog::Find(int id) const
{
    return const_cast<CLauncherDialog*>(this)->Find(id);
}

std::string CLauncherDialog::Open(const std::string& file, const std::string& params,
                                  const std::string& dir) const
{
    return shellOpen ? shellOpen(file, params, dir) : std::string();
}

void CLauncherDialog::Started(const std::string& what, const std::string& failed)
{
    if (failed.empty()) {
        Command(IDCANCEL);
        return;
    }
    failure = what + " failed: " + failed;
}

void SetInstallButtons(CLauncherDialog& dialog, int installed)
{
    if (installed != 0 && installed != 1)
        return;
    dialog.Find(IDC_INSTALL)->caption = installed ? "Uninstall The Varek! Demo" : "Install The Varek! Demo";
    dialog.notInstalled = installed ? 0 : 1;
    dialog.Find(IDC_PLAY)->enabled = installed == 1;
    dialog.Find(IDC_RESET)->enabled = installed == 1;
}

void ReadInstallState(CLauncherDialog& dialog)
{
    std::string folder;
    if (!ReadRegistryValue(kProductKey, "InstallPath", folder)) {
        SetInstallButtons(dialog, 0);
        return;
    }
    SetInstallButtons(dialog, 1);
    dialog.installFolder = folder;
    // A folder ending in a separator gets a second one; paths take that.
    dialog.gamePath = folder + "\\" + "Varek.exe";
}

void CLauncherDialog::InitDialog()
{
    caption = kTitle;
    const std::pair<int, const char*> captions[] = {
        {IDC_PLAY, "Play The Varek! Demo"},
        {IDC_DIRECTX, "Install DirectX 8.0"},
        {IDC_DCOM, "Install DCOM95 for Windows 95"},
        {IDC_RESET, "Reset settings to default"},
        {IDC_HOMEPAGE, "Go to The Varek! homepage"},
        {IDC_MANUAL, "Manual and Information"},
        {IDC_EXIT, "Exit program"},
    };
    for (const auto& [id, text] : captions)
        Find(id)->caption = text;
    Find(IDC_DIRECTX)->enabled = false;
    Find(IDC_DCOM)->enabled = false;
    ReadInstallState(*this);
}

void CLauncherDialog::Command(int id)
{
    if (const Button* b = Find(id); b && !b->enabled)
        return;
    failure.clear();
    switch (id) {
    case IDC_PLAY:
        Started("Play", Open(gamePath, "", installFolder));
        break;
    case IDC_INSTALL:
        if (notInstalled) {
            if (setupChild > 0)
                break; // it runs already
            ResetSettings();
            // The launcher waits for setup's end (its window goes on) to say when it failed.
            long child = 0;
            const std::string failed = startSetup ? startSetup(launcherFolder + "Setup.exe", child)
                                                  : std::string("no way to start setup");
            if (!failed.empty())
                failure = "Install failed: " + failed;
            else if (child > 0) {
                setupChild = child;
                // Greyed while setup runs: a second press would do nothing.
                Find(IDC_INSTALL)->enabled = false;
            } else
                Command(IDCANCEL);
        } else {
            std::string command;
            if (!ReadRegistryValue(kProductKey, "UninstallCommand", command)) {
                failure = "Uninstall failed: the installation left no uninstall command";
                break;
            }
            // Runs of blanks separate words, but not inside double quotes (a folder named
            // "My Games"); only the first two count.
            std::vector<std::string> words;
            size_t at = 0;
            while (words.size() < 2) {
                at = command.find_first_not_of(' ', at);
                if (at == std::string::npos)
                    break;
                std::string word;
                bool quoted = false;
                for (; at < command.size() && (quoted || command[at] != ' '); ++at) {
                    if (command[at] == '"')
                        quoted = !quoted;
                    else
                        word += command[at];
                }
                words.push_back(word);
            }
            Started("Uninstall", Open(words.empty() ? std::string() : words[0],
                                      words.size() > 1 ? words[1] : std::string(), ""));
        }
        break;
    case IDC_RESET:
        ResetSettings();
        break;
    case IDC_MANUAL:
        if (const std::string failed = Open(kManualPage, "", ""); !failed.empty())
            failure = "Manual failed: " + failed;
        break;
    case IDC_HOMEPAGE:
        if (const std::string failed = Open(localYear() < 2003 ? kProductPage : kMakerPage, "", "");
            !failed.empty())
            failure = "Home page failed: " + failed;
        break;
    case IDC_EXIT:
    case IDCANCEL:
        ended = true;
        result = 1;
        break;
    default:
        break;
    }
}

} // namespace launcher
