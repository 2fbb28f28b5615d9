// The library's own RIF format and its run-length coder.
#include "LIBS/Image/ImageLoader.h"
#include "LIBS/Image/imgImage.h"
#include "tests/Image/ImageTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The expected header is four tag bytes, then width 2 and height 2 as little-endian 16-bit words,
// two more bytes, and a little-endian data size of 12 (2 x 2 pixels x 3 bytes); the 14-byte header
// is followed by the pixel bytes.
TEST(ImageRif, HeaderOfSmallBgrImage)
{
    TempDir dir;
    imgImage img(2, 2, FMT_BGR_888);
    // Filling with 0, 1, 2 … 11 makes any reordering of bytes in the file show up in the memcmp
    // below.
    for (uint32_t i = 0; i < img.imageSize; ++i)
        img.pixels[i] = uint8_t(i);
    // With no coding argument the data is stored raw, which is why the bytes after the header must
    // equal the pixel buffer exactly.
    ASSERT_EQ(img.save(dir.file("a.rif").c_str()), 1);
    const auto bytes = readFile(dir.file("a.rif"));
    const std::vector<uint8_t> head = {0x52, 0x49, 0x46, 0x31, 2, 0, 2, 0, 3, 0x71, 12, 0, 0, 0};
    ASSERT_EQ(bytes.size(), 14u + 12);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 14), head);
    EXPECT_EQ(std::memcmp(bytes.data() + 14, img.pixels, 12), 0);
}

// Every format round trips with its origin, raw and coded, palettes included.
TEST(ImageRif, RoundTripsEveryFormatRawAndCoded)
{
    TempDir dir;
    const int w = 9, h = 4;
    auto words = testPicture(w, h, true);
    for (int i = 0; i < 5; ++i)
        words[i] = words[0]; // a run for the coder
    const int formats[] = {FMT_RGB_332,        FMT_P_8,       FMT_A_8,       FMT_I_8,
                           FMT_AI_44,          FMT_YIQ_422,   FMT_RGB_565,   FMT_ARGB_1555,
                           FMT_RGBA_5551,      FMT_ARGB_4444, FMT_ARGB_8332, FMT_AYIQ_8422,
                           FMT_AP_88,          FMT_AI_88,     FMT_RGB_888,   FMT_BGR_888,
                           FMT_BGR_888_PADDED, FMT_BGRA_8888, FMT_ARGB_8888};
    for (int f : formats)
        for (int coded : {0, 1}) {
            SCOPED_TRACE(std::string(imgFormatName(f)) + (coded ? " coded" : " raw"));
            imgImage img;
            fillBGRA(img, words, w, h);
            // Converting to a bottom-right origin checks that the origin is stored and restored as
            // it is, not turned back to top-left on save or load.
            ASSERT_EQ(img.convertTo(f, ORIGIN_BOTTOM_RIGHT), 1);
            // Palettes get a known pattern so that the comparison after loading checks real
            // palette data; 1024 bytes are 256 entries of 4 bytes.
            if (img.palette)
                for (int i = 0; i < 256; ++i)
                    img.palette[i] = uint32_t(i) << 16 | uint32_t(i * 3 & 0xFF) << 8 | uint32_t(255 - i);
            const std::string path = dir.file("r.rif");
            ASSERT_EQ(img.save(path.c_str(), coded), 1);
            imgImage back;
            ASSERT_EQ(back.load(path.c_str()), 1);
            EXPECT_EQ(back.format, f);
            EXPECT_EQ(back.origin, ORIGIN_BOTTOM_RIGHT);
            ASSERT_EQ(back.imageSize, img.imageSize);
            EXPECT_EQ(std::memcmp(back.pixels, img.pixels, img.imageSize), 0);
            if (img.palette) {
                ASSERT_NE(back.palette, nullptr);
                EXPECT_EQ(std::memcmp(back.palette, img.palette, 1024), 0);
                // The top bit of header byte 9 records whether the data after the header is coded.
                EXPECT_EQ(readFile(path)[9] & 0x80, coded ? 0x80 : 0);
            }
        }
}

TEST(ImageRif, RunLengthCoder)
{
    // There are 200 equal three-byte pixels. A run header holds the count minus one in its low
    // seven bits, so the data codes as 127 + 73 pixels: two packets of one header and one 3-byte
    // pixel, 8 bytes in all. The second header sits at out[4].
    std::vector<uint8_t> equal(200 * 3, 7), out(2 * 600 + 3);
    ASSERT_EQ(imgRunLengthCode(equal.data(), equal.size(), 3, out.data()), 8u);
    EXPECT_EQ(out[0], 0x80 | 126);
    EXPECT_EQ(out[4], 0x80 | 72);

    const std::vector<uint8_t> mixed = {1, 2, 3, 3, 3, 4, 5, 5, 6};
    std::vector<uint8_t> coded(mixed.size() * 2 + 1), back(mixed.size());
    // The unit size is 1 here, so every byte is a pixel of its own.
    const size_t n = imgRunLengthCode(mixed.data(), mixed.size(), 1, coded.data());
    EXPECT_EQ(imgRunLengthDecode(coded.data(), n, 1, back.data(), back.size()), mixed.size());
    EXPECT_EQ(back, mixed);
    // Decoding stops at the end of the target even when packets go on.
    std::vector<uint8_t> small(4);
    // With 3-byte units, a 4-byte target takes only one whole pixel, so 3 bytes are written
    // although the first run holds 127 pixels.
    EXPECT_EQ(imgRunLengthDecode(out.data(), 8, 3, small.data(), small.size()), 3u);
}

// The stored grouping: a run is two or more equal pixels at the packet's start, otherwise a
// literal goes on while each pixel differs from the one before it. RIF, TGA and RAW share it.
TEST(ImageRif, RunLengthGroupingInEveryWriter)
{
    struct Row
    {
        const char* name;
        std::vector<uint8_t> pixels, coded;
    };
    std::vector<Row> rows = {
        {"all literals", {1, 2, 3, 4}, {0x03, 1, 2, 3, 4}},
        {"all repeats", {5, 5, 5, 5}, {0x83, 5}},
        {"runs of two", {1, 1, 2, 2}, {0x81, 1, 0x81, 2}},
        {"literal then run", {1, 2, 3, 3, 3}, {0x02, 1, 2, 3, 0x81, 3}},
        {"pair inside literals", {1, 2, 2, 3}, {0x01, 1, 2, 0x01, 2, 3}},
        {"single pixel", {9}, {0x00, 9}},
        {"128 equal", std::vector<uint8_t>(128, 7), {0xFE, 7, 0x00, 7}},
        {"129 equal", std::vector<uint8_t>(129, 7), {0xFE, 7, 0x81, 7}},
    };
    // 127 distinct bytes are expected as a 126-pixel literal (header 0x7D), then a one-pixel
    // literal for the last value, not as a single packet.
    Row literals{"127 different", {}, {0x7D}};
    for (int i = 0; i < 127; ++i)
        literals.pixels.push_back(uint8_t(i));
    for (int i = 0; i < 126; ++i)
        literals.coded.push_back(uint8_t(i));
    literals.coded.insert(literals.coded.end(), {0x00, 126});
    rows.push_back(literals);

    TempDir dir;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int w = int(row.pixels.size());
        std::vector<uint8_t> out(row.pixels.size() * 2 + 1);
        // The coder returns the number of bytes it wrote, which trims the buffer to the coded
        // length.
        out.resize(imgRunLengthCode(row.pixels.data(), row.pixels.size(), 1, out.data()));
        EXPECT_EQ(out, row.coded);

        // A_8 and P_8 both use one byte per pixel, so the coded data of either image must equal
        // the expected row.
        imgImage alpha(w, 1, FMT_A_8), indexed(w, 1, FMT_P_8);
        std::memcpy(alpha.pixels, row.pixels.data(), row.pixels.size());
        std::memcpy(indexed.pixels, row.pixels.data(), row.pixels.size());
        ASSERT_EQ(alpha.save(dir.file("row.rif").c_str(), 1), 1);
        // The file name's extension selects the writer: the indexed image goes to TGA, and the
        // alpha image goes to RIF and then to RAW.
        ASSERT_EQ(indexed.save(dir.file("row.tga").c_str(), 1), 1);
        ASSERT_EQ(alpha.save(dir.file("row.raw").c_str(), 1), 1);
        const auto rif = readFile(dir.file("row.rif"));
        const auto tga = readFile(dir.file("row.tga"));
        EXPECT_EQ(std::vector<uint8_t>(rif.begin() + 14, rif.end()), row.coded);
        // Header bytes 10 and 11 hold the low 16 bits of the coded data length.
        EXPECT_EQ(rif[10] | rif[11] << 8, int(row.coded.size()));
        // In the TGA file the coded data follows 18 header bytes and 768 palette bytes.
        EXPECT_EQ(std::vector<uint8_t>(tga.begin() + 18 + 768, tga.end()), row.coded);
        // The RAW file holds the coded data alone, with no header.
        EXPECT_EQ(readFile(dir.file("row.raw")), row.coded);
        // 24-bit pixels group the same way, three bytes to the unit.
        std::vector<uint8_t> wide;
        for (uint8_t p : row.pixels)
            wide.insert(wide.end(), {p, uint8_t(p + 1), 0x40});
        std::vector<uint8_t> wideOut(wide.size() * 2 + 3);
        wideOut.resize(imgRunLengthCode(wide.data(), wide.size(), 3, wideOut.data()));
        size_t headers = 0;
        // This loop counts packet headers: a run header is followed by one unit and a literal by
        // count + 1 units. For "literal then run", 0x02 skips three bytes and 0x81 skips one,
        // which gives 2 headers. The wide form is then expected to take 2 + 4 x 3 = 14 bytes.
        for (size_t i = 0; i < row.coded.size(); ++i, ++headers)
            i += (row.coded[i] & 0x80) ? 1 : (row.coded[i] & 0x7F) + 1;
        EXPECT_EQ(wideOut.size(), headers + (row.coded.size() - headers) * 3);

        imgImage rifBack, tgaBack;
        ASSERT_EQ(rifBack.load(dir.file("row.rif").c_str()), 1);
        ASSERT_EQ(tgaBack.load(dir.file("row.tga").c_str()), 1);
        EXPECT_EQ(std::memcmp(rifBack.pixels, row.pixels.data(), row.pixels.size()), 0);
        EXPECT_EQ(std::memcmp(tgaBack.pixels, row.pixels.data(), row.pixels.size()), 0);
    }
}

// Files coded with the tighter grouping (a literal ending before a pair) still read.
TEST(ImageRif, EarlierGroupingStillLoads)
{
    TempDir dir;
    const std::vector<uint8_t> pixels = {1, 2, 3, 3, 3}, older = {0x01, 1, 2, 0x82, 3};
    // The images are saved only to get valid RIF and TGA headers; their data is replaced below.
    imgImage alpha(5, 1, FMT_A_8), indexed(5, 1, FMT_P_8);
    ASSERT_EQ(alpha.save(dir.file("old.rif").c_str(), 1), 1);
    ASSERT_EQ(indexed.save(dir.file("old.tga").c_str(), 1), 1);
    auto rif = readFile(dir.file("old.rif"));
    auto tga = readFile(dir.file("old.tga"));
    // The 14-byte header is kept and the data is swapped for packets in the older grouping: a
    // two-pixel literal, then a three-pixel run.
    rif.resize(14);
    rif.insert(rif.end(), older.begin(), older.end());
    // Only the low byte of the size field is updated, which is enough for 5 bytes.
    rif[10] = uint8_t(older.size());
    // The TGA data starts after the 18-byte header and the 768-byte palette, so both are kept.
    tga.resize(18 + 768);
    tga.insert(tga.end(), older.begin(), older.end());
    for (auto* bytes : {&rif, &tga}) {
        imgImage back;
        // loadMemory is given no file type, so it must recognise each format from its bytes.
        ASSERT_EQ(back.loadMemory(bytes->data(), bytes->size()), 1);
        ASSERT_EQ(back.imageSize, 5u);
        EXPECT_EQ(std::vector<uint8_t>(back.pixels, back.pixels + 5), pixels);
    }
}

TEST(ImageRif, ProbeAndDamagedFiles)
{
    TempDir dir;
    imgImage img(4, 4, FMT_BGRA_8888);
    std::memset(img.pixels, 0x5A, img.imageSize);
    const std::string path = dir.file("x.rif");
    ASSERT_EQ(img.save(path.c_str(), 1), 1);
    auto bytes = readFile(path);

    // Only "RIF" is compared.
    bytes[3] = '2';
    imgImage a;
    EXPECT_EQ(a.loadMemory(bytes.data(), bytes.size()), 1);
    EXPECT_EQ(a.format, FMT_BGRA_8888);

    // The capture collects every message logged from here on, for the counts at the end of the
    // test.
    LogCapture log;
    auto bad = bytes;
    // The top three bits, the coded flag among them, are kept, and the low five bits of byte 9 are
    // replaced with format 20, which is refused as unknown.
    bad[9] = uint8_t((bad[9] & 0xE0) | 20);
    imgHeader header;
    imgSource src{nullptr, 0, bad.data(), bad.size()};
    // The probe alone, working from memory, already rejects the header before any load is tried.
    EXPECT_EQ(ImageLoader::probe(src, IMG_TYPE_RIF, header), IMG_PROBE_REJECT);
    imgImage b;
    EXPECT_EQ(b.loadMemory(bad.data(), bad.size()), 0);

    // Cut short, raw or coded, and a lying data size: refused, never read past the end.
    for (size_t cut : {size_t(10), size_t(14), bytes.size() - 1}) {
        imgImage c;
        EXPECT_EQ(c.loadMemory(bytes.data(), cut), 0) << cut;
    }
    imgImage raw(4, 4, FMT_BGRA_8888);
    std::memset(raw.pixels, 1, raw.imageSize);
    raw.save(path.c_str(), 0);
    auto rawBytes = readFile(path);
    // An overstated size field in bytes 10 and 11 does not stop a raw file that still holds all
    // its pixel bytes; once five bytes are cut off, it is refused.
    rawBytes[10] = 0xFF;
    rawBytes[11] = 0xFF;
    imgImage d;
    EXPECT_EQ(d.loadMemory(rawBytes.data(), rawBytes.size()), 1);
    rawBytes.resize(rawBytes.size() - 5);
    EXPECT_EQ(d.loadMemory(rawBytes.data(), rawBytes.size()), 0);
    EXPECT_EQ(log.count("IMAGE NOT LOADED."), 3);
    EXPECT_GE(log.count("unknown imageformat!"), 2);
}

} // namespace
