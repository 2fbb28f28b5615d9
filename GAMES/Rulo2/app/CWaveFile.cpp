/*
 * Opens a WAV file that lies within the installation's folders, caches its format block, data size
 * and length in milliseconds, and then reads the data in chunks while tracking the bytes read.
 * Each failed open leaves its reason in lastError.
 */
#include "GAMES/Rulo2/app/CWaveFile.h"

#include "platform/files/WinPath.h"

bool CWaveFile::open(const char* path)
{
    // Closing first zeroes the previous file's fields, so a failed open leaves none behind.
    close();
    if (!path || !*path) {
        lastError = "no file name";
        return false;
    }
    const std::filesystem::path file = platform::ResolvePath(path);
    // A sound list may name any path; only the installation's files are opened.
    if (!platform::InsideFileRoots(file)) {
        lastError = "the path leads outside the installation folder";
        return false;
    }
    if (!reader.Open(file.string())) {
        lastError = reader.Error();
        return false;
    }
    formatBlock = reader.FormatBlock();
    avgBytesPerSec = reader.Format().nAvgBytesPerSec;
    dataSize = reader.DataSize();
    // The 64-bit product keeps dataSize × 1000 from overflowing above 4,294,967 bytes. For
    // example, 88,200 bytes at 44,100 bytes a second give 2,000 ms.
    durationMs = uint32_t(uint64_t(dataSize) * 1000 / avgBytesPerSec);
    bytesRead = 0;
    lastError.clear();
    return true;
}

bool CWaveFile::reset()
{
    bytesRead = 0;
    return reader.Reset();
}

uint32_t CWaveFile::read(void* buffer, uint32_t bytes)
{
    const uint32_t n = reader.Read(buffer, bytes);
    bytesRead = reader.BytesRead();
    return n;
}

void CWaveFile::close()
{
    reader.Close();
    formatBlock.clear();
    durationMs = avgBytesPerSec = dataSize = bytesRead = 0;
}

uint8_t CWaveFile::silenceByte() const
{
    // 8-bit PCM samples are unsigned with silence at 128, while wider samples are signed with
    // silence at 0.
    return reader.Format().wBitsPerSample == 8 ? 128 : 0;
}
