// Pictures on tutorial pages: any bytes as the PNG or JPEG file (the first byte picks
// which) that a page shows as an image, scaled, and as a background, laid out and
// painted at a narrow and a wide size.
#include "platform/browser/Browser.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct ImagePageFolder
{
    std::filesystem::path folder;
    ImagePageFolder()
    {
        char name[] = "/tmp/varek-page-image-fuzz-XXXXXX";
        if (mkdtemp(name))
            folder = name;
        for (const char* ext : {"png", "jpg"}) {
            std::ofstream(folder / (std::string("page_") + ext + ".htm"))
                << "<HTML><BODY BGCOLOR=\"#1C2A3A\"><IMG SRC=\"p." << ext << "\" ALIGN=RIGHT HSPACE=8>"
                << "<P>Text beside the picture.</P><IMG SRC=\"p." << ext << "\" WIDTH=96 HEIGHT=17>"
                << "<DIV STYLE=\"background-image:url(p." << ext << ");width:60px;height:30px\"></DIV>"
                << "<TABLE><TR><TD BACKGROUND=\"p." << ext << "\">cell</TD></TR></TABLE></BODY></HTML>";
        }
    }
    ~ImagePageFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const ImagePageFolder pages;
    if (size < 1)
        return 0;
    const char* ext = (data[0] & 1) ? "jpg" : "png";
    {
        std::ofstream out(pages.folder / (std::string("p.") + ext), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
    }
    platform::Browser browser([](const std::string&) {});
    browser.Navigate((pages.folder / (std::string("page_") + ext + ".htm")).string());
    for (int width : {37, 300}) {
        browser.SetControlRect({0, 0, width, 200});
        browser.Update();
    }
    return 0;
}
