#pragma once
// The working folder as it was, put back at the end of a scope. The game's loaders make the
// folder of what they load current, and the tests of a program share one process: a test
// that loads keeps one of these so that the next test starts where it did.

#include <filesystem>
#include <system_error>

namespace testsupport {

class KeepWorkingFolder
{
public:
    KeepWorkingFolder() : saved_(std::filesystem::current_path()) {}
    ~KeepWorkingFolder()
    {
        std::error_code ec;
        std::filesystem::current_path(saved_, ec);
    }
    KeepWorkingFolder(const KeepWorkingFolder&) = delete;
    KeepWorkingFolder& operator=(const KeepWorkingFolder&) = delete;

private:
    std::filesystem::path saved_;
};

} // namespace testsupport
