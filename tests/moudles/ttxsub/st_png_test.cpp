// The PNG writer and the indexed-to-RGBA export: the bytes it writes, read back by libpng.

#include <gtest/gtest.h>

#include <zlib.h>

#include <array>
#include <string>
#include <thread>
#include <vector>

#include "png_reader.h"
#include "st_frame.h"
#include "st_png.h"

namespace {

using Bytes = std::vector<u8>;

// Entry i has i as its first byte, so a decoded pixel's first byte alone tells which code it came
// from; the concurrent test relies on this. Entry 5 is (5, 250, 35, 254). Only entry 0 is fully
// transparent; the others have alpha 252 to 255.
std::array<u8, 1024> testPalette() {
    std::array<u8, 1024> palette{};
    for (int i = 0; i < 256; ++i) {
        palette[i * 4 + 0] = static_cast<u8>(i);
        palette[i * 4 + 1] = static_cast<u8>(255 - i);
        palette[i * 4 + 2] = static_cast<u8>(i * 7);
        palette[i * 4 + 3] = static_cast<u8>(i == 0 ? 0 : 255 - (i & 3));
    }
    return palette;
}

// Runs the export and takes the block it hands out; empty when it refused.
Bytes exportPng(const ST_PngRequest_T &request) {
    u8 *image = nullptr;
    u64 size = 0;
    if (module_exchangeDataToPngPic(&request, &image, &size) != 0) return {};
    Bytes out(image, image + size);
    // The caller owns the block after a successful export, so it is released here, once its bytes
    // have been copied.
    module_MemoryFree(image);
    return out;
}

// Each byte is widened to u32 before its shift, so a top byte of 0x80 or more does not reach the
// sign bit of an int.
u32 be32(const u8 *p) { return u32{p[0]} << 24 | u32{p[1]} << 16 | u32{p[2]} << 8 | p[3]; }

class StPng : public ::testing::Test {
protected:
    void SetUp() override { ST_RegisterOsDrivers(); }
};

TEST_F(StPng, OnePixelHasTheStoredBlockLayoutAndValidChecksums) {
    const u8 rgba[4] = {0x11, 0x22, 0x33, 0x44};
    std::array<u8, 128> out{};
    const u64 size = module_reversePngData(out.data(), out.size(), 1, 1, rgba, 1);
    ASSERT_EQ(size, module_PngSize(1, 1, 1));
    const Bytes signature{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 8), signature);
    EXPECT_EQ(be32(&out[8]), 13u);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&out[12]), 4), "IHDR");
    EXPECT_EQ(out[24], 8) << "bit depth";
    EXPECT_EQ(out[25], 6) << "RGBA";
    // The signature takes 8 bytes and the IHDR chunk 25 (length 4, type 4, data 13, CRC 4), which
    // puts the IDAT length field at 33.
    const u8 *idat = &out[33];
    // 16 bytes of data: 2 of zlib header, 5 of stored block header, 5 of filtered row and 4 of
    // Adler-32.
    ASSERT_EQ(be32(idat), 16u);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(idat + 4), 4), "IDAT");
    const Bytes data(idat + 8, idat + 8 + 16);
    const u8 filtered[5] = {0x00, 0x11, 0x22, 0x33, 0x44};
    // The Adler-32 covers the uncompressed bytes, so the row's leading filter byte 0 counts as
    // well as the four pixel bytes.
    const u32 adler = static_cast<u32>(adler32(adler32(0, nullptr, 0), filtered, 5));
    // After the zlib header 78 01 comes 01 for a final stored block, then the length 5 and its
    // complement 0xFFFA, both low byte first. The checksum that ends the stream is high byte
    // first.
    const Bytes expected{0x78, 0x01, 0x01, 0x05, 0x00, 0xFA, 0xFF, 0x00, 0x11, 0x22, 0x33, 0x44,
                         static_cast<u8>(adler >> 24), static_cast<u8>(adler >> 16), static_cast<u8>(adler >> 8),
                         static_cast<u8>(adler)};
    EXPECT_EQ(data, expected);
    EXPECT_EQ(be32(idat + 24), static_cast<u32>(crc32(0, idat + 4, 20))) << "CRC over type and data";
    const Bytes iend(out.begin() + static_cast<long>(size) - 12, out.begin() + static_cast<long>(size));
    EXPECT_EQ(iend, (Bytes{0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82}));
}

TEST_F(StPng, RgbWithoutAlphaAndTooSmallOutputs) {
    const Bytes rgb{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    Bytes out(module_PngSize(2, 2, 0));
    ASSERT_EQ(module_reversePngData(out.data(), out.size(), 2, 2, rgb.data(), 0), out.size());
    const zeb::test::RgbaPicture picture = zeb::test::decodePng(out.data(), out.size());
    ASSERT_TRUE(picture.ok);
    EXPECT_EQ(picture.rgba, (Bytes{1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255}));
    EXPECT_EQ(module_reversePngData(out.data(), out.size() - 1, 2, 2, rgb.data(), 0), 0u) << "does not fit";
    EXPECT_EQ(module_reversePngData(out.data(), out.size(), 0, 2, rgb.data(), 0), 0u);
    // 16384 RGBA pixels and the filter byte make 65537 bytes, over the 65535 that a stored block's
    // 16-bit length can hold.
    EXPECT_EQ(module_PngSize(16384, 1, 1), 0u) << "a row above one stored block";
}

// Packed codes of every depth, read on over the whole picture, come back through libpng as the
// palette's colours.
TEST_F(StPng, EveryDepthRoundTripsThroughLibpng) {
    const auto palette = testPalette();
    struct Case {
        u32 width, height, depth;
    };
    // Rows are not padded to whole bytes: at 3x3 and depth 2 the second row starts at bit 6 of the
    // first byte, and the 18 bits take 3 bytes.
    for (const Case c : {Case{8, 2, 2}, Case{3, 3, 2}, Case{5, 3, 4}, Case{7, 1, 1}, Case{720, 100, 8},
                         Case{1920, 1080, 8}, Case{33, 17, 16}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "@" + std::to_string(c.depth));
        // A depth of 16 is still fed one byte per pixel, so the export must treat it as 8.
        const u32 depth = c.depth > 8 ? 8 : c.depth;
        const size_t count = static_cast<size_t>(c.width) * c.height;
        std::vector<u8> codes(count);
        Bytes packed((count * depth + 7) / 8);
        for (size_t i = 0; i < count; ++i) {
            codes[i] = static_cast<u8>((i * 37 + i / 5) & ((1u << depth) - 1));
            const size_t bit = i * depth;
            // The first code goes into the highest bits. At depth 2, code 5 starts at bit 10, so
            // it lands in byte 1 shifted left by 4. The depths used all divide 8, so no code
            // straddles two bytes.
            packed[bit / 8] |= static_cast<u8>(codes[i] << (8 - depth - bit % 8));
        }
        const Bytes png = exportPng({c.width, c.height, c.depth, packed.data(), palette.data()});
        ASSERT_FALSE(png.empty());
        const zeb::test::RgbaPicture picture = zeb::test::decodePng(png.data(), png.size());
        ASSERT_TRUE(picture.ok);
        ASSERT_EQ(picture.width, c.width);
        ASSERT_EQ(picture.height, c.height);
        for (size_t i = 0; i < count; ++i) {
            ASSERT_EQ(Bytes(picture.rgba.begin() + 4 * i, picture.rgba.begin() + 4 * i + 4),
                      Bytes(palette.begin() + 4 * codes[i], palette.begin() + 4 * codes[i] + 4))
                << "pixel " << i;
        }
    }
}

TEST_F(StPng, RefusesWhatTheFrameCannotHold) {
    const auto palette = testPalette();
    // Longer than any case below needs, so a refusal cannot be put down to a short buffer.
    const Bytes pixels(1921 * 2, 1);
    struct Case {
        const char *what;
        ST_PngRequest_T request;
    };
    const Case cases[] = {
        {"wider than 1920", {1921, 1, 8, pixels.data(), palette.data()}},
        {"taller than 1080", {1, 1081, 8, pixels.data(), palette.data()}},
        {"empty", {0, 5, 8, pixels.data(), palette.data()}},
        {"no pixels", {1, 1, 8, nullptr, palette.data()}},
        {"no palette", {1, 1, 8, pixels.data(), nullptr}},
        {"depth 3", {1, 1, 3, pixels.data(), palette.data()}},
    };
    for (const Case &c : cases) EXPECT_TRUE(exportPng(c.request).empty()) << c.what;
    u64 size = 0;
    const ST_PngRequest_T ok{1, 1, 8, pixels.data(), palette.data()};
    // The request itself is valid here; only the missing image pointer makes the call fail.
    EXPECT_EQ(module_exchangeDataToPngPic(&ok, nullptr, &size), -1);
}

// The segment task and the teletext OSD task export at the same time through the one RGBA frame:
// each picture still comes out whole in its own colours.
TEST_F(StPng, ConcurrentExportsKeepTheirOwnPictures) {
    const auto palette = testPalette();
    // Each thread counts into its own int, which is read only after the join, so the counters need
    // no lock.
    auto exporter = [&palette](u8 code, int *wrong) {
        const Bytes pixels(200 * 50, code);
        for (int i = 0; i < 40; ++i) {
            const Bytes png = exportPng({200, 50, 8, pixels.data(), palette.data()});
            const zeb::test::RgbaPicture picture = zeb::test::decodePng(png.data(), png.size());
            for (size_t p = 0; p < picture.rgba.size(); p += 4) {
                // A pixel from the other thread's picture would show 20 instead of 10, or the
                // reverse. The break counts a picture once, however many of its pixels differ.
                if (!picture.ok || picture.rgba[p] != code) {
                    ++*wrong;
                    break;
                }
            }
        }
    };
    int wrongA = 0;
    int wrongB = 0;
    std::thread a(exporter, u8{10}, &wrongA);
    std::thread b(exporter, u8{20}, &wrongB);
    a.join();
    b.join();
    EXPECT_EQ(wrongA, 0);
    EXPECT_EQ(wrongB, 0);
}

}  // namespace
