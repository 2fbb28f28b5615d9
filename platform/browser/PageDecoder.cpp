#include "platform/browser/PageDecoder.h"

// PNG through a decoder compiled here, private to this file and with its internal checks
// off (the shared build of it stops the whole process on them); JPEG through the system's
// JPEG library, which refuses a damaged file where that decoder read past its tables. (The
// sanitizer build checks this file for memory faults only: the PNG decoder shifts negative
// numbers on purpose.)
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_ASSERT(x) ((void)0)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_image.h>
#pragma GCC diagnostic pop

#include <climits>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace platform::browser {

namespace {

bool IsJpeg(const std::vector<char>& bytes)
{
    return bytes.size() >= 3 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xD8 &&
           uint8_t(bytes[2]) == 0xFF;
}

// The JPEG library ends a failed decode through its error handler: back to the caller.
struct JpegFailure
{
    jpeg_error_mgr manager;
    std::jmp_buf back;
};

void JpegFail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegFailure*>(info->err)->back, 1);
}

void JpegQuiet(j_common_ptr) {}

// The size alone (no `rgba`) or the whole picture as R, G, B, A rows.
bool DecodeJpeg(const std::vector<char>& bytes, int& width, int& height, std::vector<uint8_t>* rgba)
{
    jpeg_decompress_struct info;
    JpegFailure failure;
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = JpegFail;
    failure.manager.output_message = JpegQuiet;
    jpeg_create_decompress(&info);
    if (setjmp(failure.back)) {
        jpeg_destroy_decompress(&info);
        if (rgba)
            rgba->clear();
        return false;
    }
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    width = int(info.image_width);
    height = int(info.image_height);
    if (rgba) {
        info.out_color_space = JCS_EXT_RGBA;
        jpeg_start_decompress(&info);
        width = int(info.output_width);
        height = int(info.output_height);
        rgba->assign(size_t(width) * size_t(height) * 4, 0);
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = rgba->data() + size_t(info.output_scanline) * size_t(width) * 4;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
    }
    jpeg_destroy_decompress(&info);
    return true;
}

const stbi_uc* Bytes(const std::vector<char>& bytes)
{
    return reinterpret_cast<const stbi_uc*>(bytes.data());
}

} // namespace

bool PeekPageRgba(const std::vector<char>& bytes, int& width, int& height)
{
    if (bytes.empty() || bytes.size() > size_t(INT_MAX))
        return false;
    if (IsJpeg(bytes))
        return DecodeJpeg(bytes, width, height, nullptr);
    int channels = 0;
    return stbi_info_from_memory(Bytes(bytes), int(bytes.size()), &width, &height, &channels);
}

bool DecodePageRgba(const std::vector<char>& bytes, int& width, int& height, std::vector<uint8_t>& rgba)
{
    rgba.clear();
    if (bytes.empty() || bytes.size() > size_t(INT_MAX))
        return false;
    if (IsJpeg(bytes))
        return DecodeJpeg(bytes, width, height, &rgba);
    int channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(Bytes(bytes), int(bytes.size()), &width, &height, &channels, 4);
    if (!pixels)
        return false;
    rgba.assign(pixels, pixels + size_t(width) * size_t(height) * 4);
    stbi_image_free(pixels);
    return true;
}

} // namespace platform::browser
