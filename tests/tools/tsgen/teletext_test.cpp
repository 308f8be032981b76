// Teletext packets and their PES transport, read back by libzvbi.

#include "si/teletext.h"
#include "si/ts_packets.h"
#include "teletext_decoder.h"
#include "ts_reader.h"

#include <gtest/gtest.h>

namespace zeb::tsgen::teletext {
namespace {

// Covers all 16 nibbles and, for each, all eight single-bit errors, which the Hamming code has to
// correct.
TEST(Teletext, HammingAndParityAgreeWithLibzvbi) {
    for (uint8_t n = 0; n < 16; ++n) {
        const uint8_t coded = hamming84(n);
        EXPECT_EQ(vbi_unham8(coded), n);
        for (int bit = 0; bit < 8; ++bit) EXPECT_EQ(vbi_unham8(coded ^ (1u << bit)), n) << "single error in bit " << bit;
    }
    // vbi_unpar8 returns a negative value for wrong parity, so this one comparison checks both the
    // parity bit and the seven data bits.
    for (uint8_t c = 0; c < 128; ++c) EXPECT_EQ(vbi_unpar8(oddParity(c)), c);
    EXPECT_EQ(reverseBits(0x27), 0xE4);
    EXPECT_EQ(reverseBits(0x01), 0x80);
}

// The same code stands for different characters depending on the national option: 0x23 is £ in
// English and é in French. A character that the chosen option lacks must be refused, since sending
// its usual code would show another one.
TEST(Teletext, NationalOptionsMapTheirCharacters) {
    EXPECT_EQ(encodeText("Äöüß§", kGerman), (std::vector<uint8_t>{0x5B, 0x7C, 0x7D, 0x7E, 0x40}));
    EXPECT_EQ(encodeText("£#", kEnglish), (std::vector<uint8_t>{0x23, 0x5F}));
    EXPECT_EQ(encodeText("éç", kFrench), (std::vector<uint8_t>{0x23, 0x7E}));
    EXPECT_THROW(encodeText("é", kGerman), std::invalid_argument);
    EXPECT_THROW(encodeText("{", kGerman), std::invalid_argument);  // its code shows ä there
}

TEST(Teletext, PesFillsWholeTransportPacketsWithA45ByteHeader) {
    for (size_t units = 0; units < 20; ++units) {
        const Bytes pes = buildPes(1000, std::vector<Bytes>(units, dataUnit(0x02, true, 7, rowPacket(0x100, 1, makeRow({'a'})))));
        // 184 bytes are the payload of one transport packet. The 45-byte header and the
        // data_identifier make 46 bytes, as long as one data unit, so four such pieces fill a
        // packet. Counts that do not come out even need stuffing.
        EXPECT_EQ(pes.size() % 184, 0u) << units;
        EXPECT_EQ(pes[8], 0x24);  // PES_header_data_length
        EXPECT_EQ(pes[45], 0x10); // data_identifier
    }
    // Two packets hold 368 / 46 = 8 pieces, and the header takes one of them, which leaves 7
    // units.
    EXPECT_EQ(unitsPerPes(2), 7u);
}

// Packets fed to libzvbi seven per frame; libzvbi passes a frame's lines on when the lines of the
// next frame start, so a last frame holds a time-filling header of another magazine.
test::TeletextDecoder &decode(test::TeletextDecoder &decoder, const std::vector<Packet> &packets) {
    std::vector<Bytes> units;
    // Lines run from 7 to 13 and start again after seven units. The loop below must cut at the
    // same count, or a frame would hold line numbers that step backwards.
    for (const Packet &p : packets) units.push_back(dataUnit(0x02, true, static_cast<uint8_t>(7 + units.size() % 7), p));
    size_t frame = 0;
    for (size_t i = 0; i < units.size(); i += 7, ++frame) {
        const std::vector<Bytes> chunk(units.begin() + static_cast<long>(i), units.begin() + static_cast<long>(std::min(units.size(), i + 7)));
        decoder.feedPes(buildPes(3600 * frame, chunk));
    }
    // After the loop, frame is one past the last one sent. Eight packets fill frames 0 and 1, so
    // this header goes out with PTS 7200.
    decoder.feedPes(buildPes(3600 * frame, {dataUnit(0x02, true, 7, headerPacket(0x8FF, 0, {}, {}))}));
    return decoder;
}

// Always gives the 32 characters of a header row, padding short text with spaces and cutting
// longer text.
std::array<uint8_t, 32> header(const std::string &text) {
    std::array<uint8_t, 32> h;
    h.fill(' ');
    for (size_t i = 0; i < text.size() && i < 32; ++i) h[i] = static_cast<uint8_t>(text[i]);
    return h;
}

TEST(Teletext, PageWithAttributesAndLinksDecodes) {
    PageControl control;
    control.national = kGerman;
    // The closing header for page 0x101 matters: a page counts as complete only when another
    // header of its magazine arrives. Without it, page 0x100 would not be in the cache below.
    std::vector<Packet> packets{
        headerPacket(0x100, 0, control, header("ZebText 100 12:34:56")),
        linkPacket(0x100, {0x101, 0x102, 0x103, 0x888, 0x100, 0x8FF}, true),
        rowPacket(0x100, 1, makeRow(encodeText("Grüße aus Köln", kGerman))),
        rowPacket(0x100, 3, makeRow({code::kAlphaRed, 'R', 'o', 't'})),
        rowPacket(0x100, 5, makeRow({code::kAlphaYellow, code::kDoubleHeight, 'H', 'o', 'c', 'h'})),
        rowPacket(0x100, 8, makeRow({code::kMosaicGreen, 0x7F, 0x7F, code::kSeparatedMosaic, 0x7F})),
        rowPacket(0x100, 10, makeRow({code::kAlphaBlue, code::kNewBackground, code::kAlphaWhite, 'B', 'g'})),
        headerPacket(0x101, 0, control, header("ZebText 101 12:34:57")),
    };
    test::TeletextDecoder decoder;
    decode(decoder, packets);
    const auto page = decoder.page(0x100);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->row(1), "Grüße aus Köln");
    EXPECT_NE(page->row(0).find("12:34:56"), std::string::npos);
    const int expectedLinks[6] = {0x101, 0x102, 0x103, 0x888, 0x100, 0x8FF};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(page->links[i], expectedLinks[i]) << i;
    EXPECT_EQ(page->at(3, 1).foreground, VBI_RED);
    // Each control code takes up one cell, so after two of them the text starts at column 2.
    EXPECT_EQ(page->at(5, 2).size, VBI_DOUBLE_HEIGHT);
    EXPECT_EQ(page->at(5, 2).foreground, VBI_YELLOW);
    EXPECT_TRUE(vbi_is_gfx(page->at(8, 1).unicode));
    EXPECT_EQ(page->at(8, 1).foreground, VBI_GREEN);
    EXPECT_TRUE(vbi_is_gfx(page->at(8, 4).unicode));
    EXPECT_NE(page->at(8, 1).unicode, page->at(8, 4).unicode);  // contiguous and separated blocks differ
    // kNewBackground turns the current foreground, blue, into the background, and only then does
    // kAlphaWhite set the text colour. With three codes in front, the text starts at column 3.
    EXPECT_EQ(page->at(10, 3).background, VBI_BLUE);
    EXPECT_EQ(page->at(10, 3).foreground, VBI_WHITE);
}

TEST(Teletext, DataUnitCarriesTheFieldLineAndReversedBits) {
    const Packet p = rowPacket(0x123, 17, makeRow({'A'}));
    const Bytes unit = dataUnit(0x03, false, 21, p);
    ASSERT_EQ(unit.size(), 46u);
    EXPECT_EQ(unit[0], 0x03);
    // The length counts the bytes after this one: 46 - 2 = 44, or 0x2C.
    EXPECT_EQ(unit[1], 0x2C);
    EXPECT_EQ(unit[2], 0xC0 | 21);  // second field, line offset 21
    EXPECT_EQ(unit[3], 0xE4);
    // Address: magazine 1 with the low bit of row 17, then row 17 >> 1.
    EXPECT_EQ(vbi_unham8(reverseBits(unit[4])), 1 | 8);
    EXPECT_EQ(vbi_unham8(reverseBits(unit[5])), 8);
    EXPECT_EQ(vbi_unpar8(reverseBits(unit[6])), 'A');
}

}  // namespace
}  // namespace zeb::tsgen::teletext
