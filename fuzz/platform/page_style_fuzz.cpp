// Style sheets of tutorial pages: any bytes as the sheet a page links (which may import
// itself), laid out and painted with a page of the usual parts at a narrow and a wide size.
// Deep sheets come from short inputs (see DepthInput.h).
#include "fuzz/DepthInput.h"
#include "platform/browser/Browser.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct StylePageFolder
{
    std::filesystem::path folder;
    StylePageFolder()
    {
        char name[] = "/tmp/varek-page-style-fuzz-XXXXXX";
        if (mkdtemp(name))
            folder = name;
        std::ofstream(folder / "page.htm")
            << "<HTML><HEAD><LINK REL=\"stylesheet\" HREF=\"s.css\"></HEAD>"
               "<BODY BGCOLOR=\"#1C2A3A\" TEXT=\"#E8E4D8\" LINK=\"#F0B040\" CLASS=\"page\">"
               "<CENTER><H2 ID=\"top\"><FONT COLOR=\"#F0B040\">Step 1 of 8</FONT><BR>Welcome</H2></CENTER>"
               "<P CLASS=\"intro\"><FONT SIZE=3>Walk your crook to the <B>hideout</B>.</FONT></P>"
               "<UL><LI>one<LI CLASS=\"b\">two</UL><OL><LI>first</OL>"
               "<TABLE BORDER=1 CELLPADDING=4 WIDTH=\"90%\"><TR><TD BGCOLOR=\"#304860\">Left click</TD>"
               "<TD>walk there</TD></TR></TABLE><DIV CLASS=\"box\"><SPAN>inline</SPAN> text</DIV>"
               "<P ALIGN=RIGHT><A HREF=\"next.htm\">Next step &gt;&gt;</A></P></BODY></HTML>";
    }
    ~StylePageFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const StylePageFolder pages;
    {
        const std::string sheet = ExpandDepth(data, size);
        std::ofstream out(pages.folder / "s.css", std::ios::binary | std::ios::trunc);
        out.write(sheet.data(), std::streamsize(sheet.size()));
    }
    platform::Browser browser([](const std::string&) {});
    browser.Navigate((pages.folder / "page.htm").string());
    for (int width : {37, 300}) {
        browser.SetControlRect({0, 0, width, 200});
        browser.Update();
    }
    return 0;
}
