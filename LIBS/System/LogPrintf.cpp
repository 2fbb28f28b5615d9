#include "LIBS/System/LogPrintf.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <sys/stat.h>

namespace {

struct AppLogTarget
{
    const uint8_t* loggingSwitch = nullptr;
    std::string path;
    std::mutex mutex;
    // Kept open between lines; each line is flushed, so a crash loses none.
    std::FILE* file = nullptr;

    void close()
    {
        if (file)
            std::fclose(file);
        file = nullptr;
    }
};

AppLogTarget& target()
{
    static AppLogTarget t;
    return t;
}

} // namespace

void LogPrintfSetTarget(const uint8_t* loggingSwitch, const char* path)
{
    AppLogTarget& t = target();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.close();
    t.loggingSwitch = loggingSwitch;
    t.path = path ? path : "";
}

void LogPrintf(const char* fmt, ...)
{
    AppLogTarget& t = target();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (!t.loggingSwitch || *t.loggingSwitch == 0 || t.path.empty() || !fmt)
        return;
    char buffer[LogPrintfLineMax];
    va_list args;
    va_start(args, fmt);
    // vsnprintf cuts an over-long line instead of running past the buffer.
    std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    // A log deleted meanwhile (a new start of the log) is made again, as a file
    // opened per line would be.
    struct stat st
    {
    };
    if (t.file && (::fstat(fileno(t.file), &st) != 0 || st.st_nlink == 0))
        t.close();
    if (!t.file)
        t.file = std::fopen(t.path.c_str(), "a");
    if (!t.file)
        return;
    std::fprintf(t.file, "%s\n", buffer);
    std::fflush(t.file);
}
