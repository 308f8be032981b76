#pragma once
// Teletext (EN 300 706) packets and their transport in PES data units (EN 300 472).

#include "bytes.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zeb::tsgen::teletext {

// Hamming 8/4 code of a nibble and odd parity of a 7-bit character, in the bit order of
// EN 300 706 (the first bit sent is the least significant).
uint8_t hamming84(uint8_t nibble);
uint8_t oddParity(uint8_t character);
uint8_t reverseBits(uint8_t b);

// Spacing attributes and other codes below 0x20 (EN 300 706 table 26).
namespace code {
constexpr uint8_t kAlphaBlack = 0x00, kAlphaRed = 0x01, kAlphaGreen = 0x02, kAlphaYellow = 0x03, kAlphaBlue = 0x04,
                  kAlphaMagenta = 0x05, kAlphaCyan = 0x06, kAlphaWhite = 0x07, kFlash = 0x08, kSteady = 0x09,
                  kEndBox = 0x0A, kStartBox = 0x0B, kNormalSize = 0x0C, kDoubleHeight = 0x0D, kDoubleWidth = 0x0E,
                  kDoubleSize = 0x0F, kMosaicBlack = 0x10, kMosaicRed = 0x11, kMosaicGreen = 0x12, kMosaicYellow = 0x13,
                  kMosaicBlue = 0x14, kMosaicMagenta = 0x15, kMosaicCyan = 0x16, kMosaicWhite = 0x17, kConceal = 0x18,
                  kContiguousMosaic = 0x19, kSeparatedMosaic = 0x1A, kBlackBackground = 0x1C, kNewBackground = 0x1D,
                  kHoldMosaic = 0x1E, kReleaseMosaic = 0x1F;
}

// Latin G0 national option subsets (C12 C13 C14 read with C12 as the most significant bit).
enum NationalOption : uint8_t {
    kEnglish = 0, kGerman = 1, kSwedish = 2, kItalian = 3, kFrench = 4, kPortuguese = 5, kCzech = 6,
};

// UTF-8 text as 7-bit codes of the Latin G0 set with the given national option; characters the
// set lacks throw std::invalid_argument.
std::vector<uint8_t> encodeText(std::string_view utf8, NationalOption option);

// A packet as sent on a VBI line after the framing code: two address bytes and 40 data bytes, in
// the order and bit order of EN 300 706.
using Packet = std::array<uint8_t, 42>;
using Row = std::array<uint8_t, 40>;  // 7-bit codes; parity is added when the packet is built

// A row of spaces with `codes` from the start (cut at 40).
Row makeRow(const std::vector<uint8_t> &codes);

struct PageControl {
    bool erasePage = false;          // C4
    bool newsflash = false;          // C5
    bool subtitle = false;           // C6
    bool suppressHeader = false;     // C7
    bool update = false;             // C8
    bool interruptedSequence = false;  // C9
    bool inhibitDisplay = false;     // C10
    bool magazineSerial = false;     // C11
    NationalOption national = kEnglish;  // C12 to C14
};

// Page numbers are three hex digits with the magazine first: 0x100 to 0x8FF (8 for magazine 8);
// 0xFF in the low byte is the time-filling header.
Packet headerPacket(uint16_t page, uint16_t subcode, const PageControl &control, const std::array<uint8_t, 32> &text);
Packet rowPacket(uint16_t page, int row, const Row &text);

// Packet X/27/0: the six editorial links of FLOF (red, green, yellow, cyan, index, and a sixth),
// 0x8FF for none, and whether row 24 is shown.
Packet linkPacket(uint16_t page, const std::array<uint16_t, 6> &links, bool showRow24);

// One 46-byte data unit of EN 300 472: data_unit_id 0x02 (teletext) or 0x03 (teletext subtitles).
Bytes dataUnit(uint8_t dataUnitId, bool firstField, uint8_t lineOffset, const Packet &packet);

// The PES (stream_id 0xBD, 45-byte header with the PTS, data_identifier 0x10) with the units,
// padded with stuffing units so that the whole packet fills a multiple of 184 bytes.
Bytes buildPes(uint64_t pts, const std::vector<Bytes> &units);

// How many units fill a PES of `tsPackets` transport packets.
constexpr size_t unitsPerPes(size_t tsPackets) { return (tsPackets * 184 - 46) / 46; }

}  // namespace zeb::tsgen::teletext
