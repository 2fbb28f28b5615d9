#pragma once
// A whole file seen in memory at the lowest cost: a large file is mapped (the
// pages of the system's file cache, read-only), so that no buffer of its size
// has to be made and filled; a small one is read in one call into a buffer of
// its own, which costs less than mapping and unmapping each of its pages.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <system_error>

namespace platform {

class CMappedFile
{
public:
    CMappedFile() = default;
    ~CMappedFile();
    CMappedFile(const CMappedFile&) = delete;
    CMappedFile& operator=(const CMappedFile&) = delete;

    // Opens the file at a Windows-style or native path; false with the reason.
    // An empty file opens with no bytes. Files of `mapFrom` bytes or more are
    // mapped: a short run that reads a file once saves the fresh buffer by
    // mapping files of any size.
    bool Open(std::string_view path, std::error_code* error = nullptr, size_t mapFrom = kMapFrom);
    void Close();

    const uint8_t* Data() const { return data; }
    size_t Size() const { return size_; }
    bool Mapped() const { return mapped; }

    // Files of at least this many bytes are mapped, smaller ones read.
    static constexpr size_t kMapFrom = size_t(8) << 20;

private:
    const uint8_t* data = nullptr;
    size_t size_ = 0;
    bool mapped = false;
    std::unique_ptr<uint8_t[]> read;
};

} // namespace platform
