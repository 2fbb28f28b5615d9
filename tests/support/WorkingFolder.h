#pragma once
// The working folder and the program's folder as they were, put back at the end of a scope.
// The game's loaders make the folder of what they load current, and the tests of a program
// share one process: a test that loads (or moves the program's folder) keeps one of these so
// that the next test starts where it did.

#include "platform/files/WinPath.h"

#include <filesystem>
#include <system_error>

namespace testsupport {

class KeepWorkingFolder
{
public:
    KeepWorkingFolder() : saved(std::filesystem::current_path()) {}
    ~KeepWorkingFolder()
    {
        std::error_code ec;
        std::filesystem::current_path(saved, ec);
    }
    KeepWorkingFolder(const KeepWorkingFolder&) = delete;
    KeepWorkingFolder& operator=(const KeepWorkingFolder&) = delete;

private:
    std::filesystem::path saved;
};

class KeepProgramFolder
{
public:
    KeepProgramFolder() : saved(platform::ProgramFolder()) {}
    ~KeepProgramFolder() { platform::SetProgramFolder(saved); }
    KeepProgramFolder(const KeepProgramFolder&) = delete;
    KeepProgramFolder& operator=(const KeepProgramFolder&) = delete;

private:
    std::filesystem::path saved;
};

} // namespace testsupport
