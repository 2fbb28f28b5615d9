/*
 * Writes snapshots of the drawn frame as BMP files named by a running counter. WriteSnapshot
 * requires a 32-bit back buffer and hands a numbered path to WriteBmpFile. WriteBmpFile first
 * tries the picture the device kept of the window, written as 24-bit, and otherwise locks the back
 * surface and copies it, turning 5-6-5 pixels into 5-5-5. Both paths store rows bottom-up, pad
 * each row to four bytes, write the whole buffer in one atomic file write and log any failure.
 */
#include "GAMES/Rulo2/render/Screenshot.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "GAMES/Rulo2/DirectX.h"
#include "LIBS/Image/imgSave.h"
#include "LIBS/System/LogPrintf.h"
#include "platform/d3d/D3DOverlay.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/WinPath.h"

int32_t SnapshotCounter = 0;

namespace {

// Bits per pixel of the back surface, or 0 when there is no back surface or its description cannot
// be read; callers treat 0 as a depth they cannot save.
int32_t BackBufferDepth()
{
    DDSURFACEDESC2 desc;
    if (!DX.backSurface || DX.backSurface->GetSurfaceDesc(&desc) != DD_OK)
        return 0;
    return int32_t(desc.ddpfPixelFormat.dwRGBBitCount);
}

} // namespace

std::string SnapshotPath(int32_t number)
{
    char name[32];
    // %05d pads the number to five digits, so 7 gives "c:\snapshot00007.bmp", which then goes
    // through platform::ResolvePath.
    std::snprintf(name, sizeof name, "c:\\snapshot%05d.bmp", number);
    return platform::ResolvePath(name).string();
}

bool WriteSnapshot()
{
    if (BackBufferDepth() != 32)
        return false;
    // The counter's current value is used and then advanced, even when the write fails, so a
    // failed number is not tried again.
    return WriteSnapshot(SnapshotCounter++);
}

bool WriteSnapshot(int32_t number)
{
    // A caller that passes its own number meets the same 32-bit rule, although WriteBmpFile itself
    // would also take 16 bits.
    if (BackBufferDepth() != 32)
        return false;
    return WriteBmpFile(SnapshotPath(number).c_str());
}

namespace {

// The window as last shown, kept by the device when asked (the editor's scripted runs).
bool WriteWindowPicture(const char* name)
{
    std::vector<uint32_t> rgb;
    int width = 0, height = 0;
    if (!D3DLastWindowPicture(rgb, width, height))
        return false;
    // BMP rows are padded to a multiple of four bytes: width 5 gives 15 bytes, rounded up to 16.
    const size_t rowBytes = (size_t(width) * 3 + 3) & ~size_t(3);
    std::vector<uint8_t> out(imgBmpHeaderSize + rowBytes * size_t(height), 0);
    imgBmpHeader(out.data(), uint32_t(width), uint32_t(height), 24, 0);
    // Bottom-up: the last screen row comes first.
    for (int y = 0; y < height; ++y) {
        uint8_t* dest = out.data() + imgBmpHeaderSize + size_t(y) * rowBytes;
        const uint32_t* from = rgb.data() + size_t(height - 1 - y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            // The low byte of each packed pixel goes first and the next two follow, which is the
            // blue, green, red order a BMP stores.
            dest[size_t(x) * 3] = uint8_t(from[x]);
            dest[size_t(x) * 3 + 1] = uint8_t(from[x] >> 8);
            dest[size_t(x) * 3 + 2] = uint8_t(from[x] >> 16);
        }
    }
    const auto r = platform::WriteFileAtomically(name, out.data(), out.size());
    if (!r)
        LogPrintf("Snapshot '%s' cannot be written: %s", name, r.error.message().c_str());
    return bool(r);
}

} // namespace

bool WriteBmpFile(const char* name)
{
    // The kept window picture is used first; when there is none, or it could not be written, the
    // back buffer is read instead.
    if (name && WriteWindowPicture(name))
        return true;
    IDirectDrawSurface7* surface = DX.backSurface;
    const int32_t depth = BackBufferDepth();
    if (!name || (depth != 32 && depth != 16))
        return false;
    // A 32-bit source is saved as 24-bit by copying the first three of its four bytes; a 16-bit
    // source keeps both bytes.
    const int bytes = depth == 32 ? 3 : 2;
    DDSURFACEDESC2 desc;
    if (surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr) != DD_OK) {
        LogPrintf("Snapshot '%s': the back buffer cannot be read", name);
        return false;
    }
    const uint32_t width = desc.dwWidth, height = desc.dwHeight;
    const size_t rowBytes = (size_t(width) * size_t(bytes) + 3) & ~size_t(3);
    const size_t imageBytes = rowBytes * height;
    std::vector<uint8_t> out(imgBmpHeaderSize + imageBytes, 0);
    imgBmpHeader(out.data(), width, height, uint32_t(bytes * 8), 0);
    // Bytes per source pixel (4 or 2), the step through a source row, which differs from the bytes
    // written per pixel for 32-bit.
    const int source = depth / 8;
    // A plain 16-bit bitmap is 5-5-5: a 5-6-5 display's pixels are brought to it, or every reader
    // would take their green's top bit for red.
    const bool from565 = depth == 16 && desc.ddpfPixelFormat.dwGBitMask == 0x07E0u;
    const auto* pixels = static_cast<const uint8_t*>(desc.lpSurface);
    // Bottom-up: the last screen row comes first.
    for (uint32_t y = 0; y < height; ++y) {
        // Source rows are addressed by lPitch, which can be wider than the visible pixels of a
        // row.
        const uint8_t* row = pixels + size_t(height - 1 - y) * size_t(desc.lPitch);
        uint8_t* dest = out.data() + imgBmpHeaderSize + size_t(y) * rowBytes;
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* to = dest + size_t(x) * size_t(bytes);
            std::memcpy(to, row + size_t(x) * size_t(source), size_t(bytes));
            if (from565) {
                const uint16_t p = uint16_t(to[0] | to[1] << 8);
                // Red and green move down one bit and green's lowest bit is dropped, while blue's
                // five bits stay: pure red 0xF800 becomes 0x7C00, and white 0xFFFF becomes 0x7FFF.
                const uint16_t q = uint16_t(((p >> 1) & 0x7FE0u) | (p & 0x1Fu));
                to[0] = uint8_t(q);
                to[1] = uint8_t(q >> 8);
            }
        }
    }
    // The surface is unlocked before the file is written; from here on only the copy in out is
    // used.
    surface->Unlock(nullptr);

    const auto r = platform::WriteFileAtomically(name, out.data(), out.size());
    if (!r) {
        LogPrintf("Snapshot '%s' cannot be written: %s", name,
                  r.step == platform::AtomicWriteResult::Write ? "write failed" : r.error.message().c_str());
        return false;
    }
    return true;
}
