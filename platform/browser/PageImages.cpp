/*
 * Loads a picture a page shows and finds the local file a page link names. LoadPageImage first
 * checks that the path is a regular file, then picks a decoder by extension: PNG and JPEG bytes go
 * through PeekPageRgba and DecodePageRgba, and any other file goes through imgImage. Both paths
 * end in one 0xAARRGGBB pixel per place, top row first. ResolvePageLink turns the link text into a
 * path and hands it to ResolvePath.
 */
#include "platform/browser/PageParts.h"

#include "LIBS/Image/imgFormats.h"
#include "LIBS/Image/imgImage.h"
#include "platform/browser/PageDecoder.h"
#include "platform/files/WinPath.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace platform::browser {

namespace {

bool HasExtension(const std::filesystem::path& file, std::initializer_list<const char*> extensions)
{
    const std::string ext = file.extension().string();
    for (const char* e : extensions)
        if (EqualsNoCase(ext, e))
            return true;
    return false;
}

// Pages carry pictures far smaller than this; a larger one is a broken file.
constexpr int kMaxImageSide = 8192;

} // namespace

bool LoadPageImage(const std::filesystem::path& file, PageImage& out, std::string* why)
{
    // Reset first, so that a failed load leaves an empty image and not the last one.
    out = PageImage();
    const auto fail = [why](std::string reason) {
        if (why)
            *why = std::move(reason);
        return false;
    };
    std::error_code ec;
    // A folder opens as a stream whose first read throws: it is no picture.
    const std::filesystem::file_status status = std::filesystem::status(file, ec);
    if (ec)
        return fail(ec.message());
    if (!std::filesystem::is_regular_file(status))
        return fail("it is no file");
    if (HasExtension(file, {".png", ".jpg", ".jpeg"})) {
        std::ifstream in(file, std::ios::binary);
        if (!in)
            return fail(std::strerror(errno));
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.empty())
            return fail("the file is empty");
        // 1 GiB is the most read; it also stays below the INT_MAX that the decoder refuses above.
        if (bytes.size() > size_t(1) << 30)
            return fail("the file is too large");
        int w = 0, h = 0;
        // The size is peeked before decoding, so the RGBA buffer is never larger than 8192 × 8192
        // × 4 bytes (256 MiB).
        if (!PeekPageRgba(bytes, w, h) || w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide)
            return fail("damaged or of a size no page shows");
        std::vector<uint8_t> rgba;
        if (!DecodePageRgba(bytes, w, h, rgba))
            return fail("damaged");
        out.width = w;
        out.height = h;
        out.pixels.resize(size_t(w) * size_t(h));
        for (size_t i = 0; i < out.pixels.size(); ++i) {
            const uint8_t* p = rgba.data() + i * 4;
            // The decoder's R, G, B, A bytes become 0xAARRGGBB; opaque red (255, 0, 0, 255) gives
            // 0xFFFF0000.
            out.pixels[i] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        }
        return true;
    }
    imgImage image;
    if (image.load(file.string().c_str()) != 1 || image.empty() || image.width <= 0 || image.height <= 0 ||
        image.width > kMaxImageSide || image.height > kMaxImageSide)
        return fail("damaged, or no picture this page viewer reads");
    std::vector<uint32_t> pixels(size_t(image.width) * size_t(image.height));
    if (image.convertInto(pixels.data(), FMT_BGRA_8888, ORIGIN_TOP_LEFT, image.width * 4) != 1)
        return fail("damaged, or no picture this page viewer reads");
    // A format with no alpha channel gets its top byte set, so it is drawn fully opaque.
    if (!imgFormatHasAlpha(image.format))
        for (uint32_t& p : pixels)
            p |= 0xFF000000u;
    out.width = image.width;
    out.height = image.height;
    out.pixels = std::move(pixels);
    return true;
}

std::filesystem::path ResolvePageLink(const std::filesystem::path& pageFolder, std::string_view link)
{
    std::string s(link);
    // Anything from the first '#' or '?' on is dropped before trimming and decoding.
    const size_t cut = s.find_first_of("#?");
    if (cut != std::string::npos)
        s.erase(cut);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.pop_back();
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
        s.erase(s.begin());
    // A link's %XX escapes ("Schritt%202.htm") name the bytes of the file's name.
    for (size_t i = 0; i + 2 < s.size(); ++i)
        if (s[i] == '%' && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2])) && s.compare(i, 3, "%00") != 0)
            s.replace(i, 3, 1, char(std::stoi(s.substr(i + 1, 2), nullptr, 16)));
    if (s.empty())
        return {};
    if (s.size() > 5 && EqualsNoCase(s.substr(0, 5), "file:")) {
        s.erase(0, 5);
        // "file:///a/b" and "file://c:/x": the host part is empty or a drive.
        if (s.rfind("///", 0) == 0)
            s.erase(0, 2);
        else if (s.rfind("//", 0) == 0)
            s.erase(0, 2);
        if (s.size() > 3 && s[0] == '/' && s[2] == ':')
            s.erase(0, 1);
        return ResolvePath(s);
    }
    // Any other scheme ("http:", "mailto:", "javascript:") is not a local file; a
    // drive letter is.
    const size_t colon = s.find(':');
    if (colon != std::string::npos && colon > 1 && s.find_first_of("/\\") > colon)
        return {};
    // A drive letter ("c:x") or a leading slash is resolved as it stands; anything else is taken
    // as relative to the page's folder.
    if (colon == 1 || s[0] == '/' || s[0] == '\\')
        return ResolvePath(s);
    std::string joined = pageFolder.string();
    if (!joined.empty() && joined.back() != '/')
        joined += '/';
    return ResolvePath(joined + s);
}

} // namespace platform::browser
