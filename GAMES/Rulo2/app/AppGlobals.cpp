/*
 * Sets up the shell's global switches and start-up folder handling. EnterProgramFolder makes the
 * program's folder current and keeps the start folder, which FromStartFolder then uses to rebase
 * relative names. InitAppLog puts the log in whichever folder is current when it runs.
 */
#include "GAMES/Rulo2/app/AppGlobals.h"

#include "LIBS/System/ConstInit.h"
#include "LIBS/System/LogPrintf.h"
#include "platform/files/WinPath.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>

uint8_t GameModeFlag = 1;
uint8_t LoggingSwitch = 0;
VAREK_CONSTINIT std::string LogFilePath;

VAREK_CONSTINIT std::string StartFolder;

void EnterProgramFolder()
{
    std::error_code ec;
    const std::filesystem::path start = std::filesystem::current_path(ec);
    const std::filesystem::path program = platform::ProgramFolder();
    // StartFolder stays empty when the current folder cannot be read, the program folder is
    // unknown, or both are one folder, so FromStartFolder returns names unchanged.
    if (ec || program.empty() || std::filesystem::equivalent(start, program, ec))
        return;
    std::filesystem::current_path(program, ec);
    if (ec) {
        std::fprintf(stderr, "The program's folder '%s' cannot be entered: %s\n", program.c_str(),
                     ec.message().c_str());
        return;
    }
    // Kept only once the switch has worked. On failure the start folder is still current, so
    // relative names keep their meaning.
    StartFolder = start.string();
}

std::string FromStartFolder(const std::string& name)
{
    // A drive or a leading backslash means the program's folder, a '/' is already whole.
    const bool whole =
        name.empty() || name[0] == '/' || name[0] == '\\' ||
        (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])));
    // With StartFolder "C:\work", the name "maps\a.wld" becomes "C:\work/maps\a.wld", while
    // "D:\a.wld" and "/a.wld" come back as given.
    if (whole || StartFolder.empty())
        return name;
    return StartFolder + "/" + name;
}

void InitAppLog()
{
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::current_path(ec);
    // Falls back to a bare "log.txt", relative to the current folder, when that folder cannot be
    // read.
    LogFilePath = (ec ? std::filesystem::path("log.txt") : folder / "log.txt").string();
    if (LoggingSwitch)
        std::filesystem::remove(LogFilePath, ec);
    LogPrintfSetTarget(&LoggingSwitch, LogFilePath.c_str());
}
