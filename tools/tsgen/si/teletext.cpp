/*
 * Encodes teletext pages and wraps them for transport. encodeText and makeRow produce plain 7-bit
 * codes; headerPacket, rowPacket and linkPacket build 42-byte packets from such codes and page
 * numbers, with Hamming 8/4 on addresses and control data and odd parity on characters. dataUnit
 * then reverses the bits of each byte, and buildPes collects the units. Parity and reversal belong
 * to those later stages, so the earlier ones must hand over codes without them.
 */
#include "teletext.h"

#include "ts_packets.h"

#include <map>
#include <stdexcept>
#include <string>

namespace zeb::tsgen::teletext {

namespace {

// Characters of the national positions 0x23, 0x24, 0x40, 0x5B..0x60, 0x7B..0x7E (EN 300 706 table 36).
const char *const kNationalPositions[7][13] = {
    {"£", "$", "@", "←", "½", "→", "↑", "#", "―", "¼", "‖", "¾", "÷"},  // English
    {"#", "$", "§", "Ä", "Ö", "Ü", "^", "_", "°", "ä", "ö", "ü", "ß"},  // German
    {"#", "¤", "É", "Ä", "Ö", "Å", "Ü", "_", "é", "ä", "ö", "å", "ü"},  // Swedish/Finnish/Hungarian
    {"£", "$", "é", "°", "ç", "→", "↑", "#", "ù", "à", "ò", "è", "ì"},  // Italian
    {"é", "ï", "à", "ë", "ê", "ù", "î", "#", "è", "â", "ô", "û", "ç"},  // French
    {"ç", "$", "¡", "á", "é", "í", "ó", "ú", "¿", "ü", "ñ", "è", "à"},  // Portuguese/Spanish
    {"#", "ů", "č", "ť", "ž", "ý", "í", "ř", "é", "á", "ě", "ú", "š"},  // Czech/Slovak
};
// Entry i is the code for column i of kNationalPositions; reordering one without the other would
// swap characters.
const uint8_t kPositionCodes[13] = {0x23, 0x24, 0x40, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F, 0x60, 0x7B, 0x7C, 0x7D, 0x7E};

// Lets encodeText refuse ASCII characters whose code displays something else: '[' is 0x5B, an
// arrow in the English set.
bool isNationalPosition(uint8_t c) {
    for (uint8_t p : kPositionCodes)
        if (p == c) return true;
    return false;
}

uint8_t pageUnits(uint16_t page) { return page & 0x0F; }
uint8_t pageTens(uint16_t page) { return (page >> 4) & 0x0F; }
// Three bits carry the magazine, so magazine 8 becomes 0: 0x8FF gives 0, 0x123 gives 1.
uint8_t magazineBits(uint16_t page) { return (page >> 8) & 0x07; }

// The row's low bit shares the first nibble with the magazine and its other four bits fill the
// second: page 0x100, row 27 gives nibbles 9 and 13.
void putAddress(Packet &p, uint16_t page, int row) {
    if (page < 0x100 || page > 0x8FF || row < 0 || row > 31) throw std::invalid_argument("teletext address out of range");
    p[0] = hamming84(static_cast<uint8_t>(magazineBits(page) | (row & 1) << 3));
    p[1] = hamming84(static_cast<uint8_t>(row >> 1));
}

}  // namespace

// The mask drops higher bits, so they can't index past the table.
uint8_t hamming84(uint8_t nibble) {
    static const uint8_t kTable[16] = {0x15, 0x02, 0x49, 0x5E, 0x64, 0x73, 0x38, 0x2F,
                                       0xD0, 0xC7, 0x8C, 0x9B, 0xA1, 0xB6, 0xFD, 0xEA};
    return kTable[nibble & 0x0F];
}

// Bit 7 is set when the seven bits hold an even number of ones: 0x20 stays 0x20, 0x41 becomes
// 0xC1.
uint8_t oddParity(uint8_t character) {
    character &= 0x7F;
    return static_cast<uint8_t>(__builtin_parity(character) ? character : character | 0x80);
}

// Swaps nibbles, then bit pairs, then neighbouring bits: 0x27 becomes 0xE4.
uint8_t reverseBits(uint8_t b) {
    b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

std::vector<uint8_t> encodeText(std::string_view utf8, NationalOption option) {
    if (option > kCzech) throw std::invalid_argument("unknown national option");
    std::map<std::string, uint8_t> national;
    for (int i = 0; i < 13; ++i) national[kNationalPositions[option][i]] = kPositionCodes[i];
    std::vector<uint8_t> out;
    size_t pos = 0;
    while (pos < utf8.size()) {
        const uint8_t b = static_cast<uint8_t>(utf8[pos]);
        // The lead byte gives the sequence length. A stray continuation byte counts as 4 and a
        // cut-off sequence is shortened by substr; neither matches the table, so both end in the
        // throw.
        const size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
        const std::string ch(utf8.substr(pos, n));
        pos += n;
        // The national set is searched before plain ASCII because it may move a character: '#' is
        // 0x23 in German but 0x5F in English. Control codes below 0x20 are refused, so spacing
        // attributes have to be added to the returned codes.
        auto found = national.find(ch);
        if (found != national.end()) {
            out.push_back(found->second);
        } else if (n == 1 && b >= 0x20 && b < 0x7F && !isNationalPosition(b)) {
            out.push_back(b);
        } else {
            throw std::invalid_argument("'" + ch + "' is not in the teletext character set of this national option");
        }
    }
    return out;
}

Row makeRow(const std::vector<uint8_t> &codes) {
    Row row;
    row.fill(0x20);
    for (size_t i = 0; i < codes.size() && i < row.size(); ++i) row[i] = codes[i];
    return row;
}

// Ten coded bytes (address 2, page 2, subcode and control bits 6) leave 32 for text.
Packet headerPacket(uint16_t page, uint16_t subcode, const PageControl &c, const std::array<uint8_t, 32> &text) {
    Packet p;
    putAddress(p, page, 0);
    p[2] = hamming84(pageUnits(page));
    p[3] = hamming84(pageTens(page));
    p[4] = hamming84(subcode & 0x0F);
    // The second and fourth subcode digits have 3 and 2 bits, and control bits fill the rest of
    // their nibbles.
    p[5] = hamming84(static_cast<uint8_t>((subcode >> 4 & 0x07) | (c.erasePage ? 0x08 : 0)));
    p[6] = hamming84(subcode >> 8 & 0x0F);
    p[7] = hamming84(static_cast<uint8_t>((subcode >> 12 & 0x03) | (c.newsflash ? 0x04 : 0) | (c.subtitle ? 0x08 : 0)));
    p[8] = hamming84(static_cast<uint8_t>((c.suppressHeader ? 1 : 0) | (c.update ? 2 : 0) | (c.interruptedSequence ? 4 : 0) |
                                          (c.inhibitDisplay ? 8 : 0)));
    // C12 is the most significant bit of the national option number but the second bit of the nibble.
    const uint8_t n = c.national;
    // German (1) thus gives 8 and Czech (6) gives 6, plus 1 for magazineSerial.
    p[9] = hamming84(static_cast<uint8_t>((c.magazineSerial ? 1 : 0) | (n & 4 ? 2 : 0) | (n & 2 ? 4 : 0) | (n & 1 ? 8 : 0)));
    for (size_t i = 0; i < 32; ++i) p[10 + i] = oddParity(text[i]);
    return p;
}

// Row 0 is excluded because its packet has the header layout, built by headerPacket.
Packet rowPacket(uint16_t page, int row, const Row &text) {
    if (row < 1 || row > 25) throw std::invalid_argument("teletext row out of range");
    Packet p;
    putAddress(p, page, row);
    for (size_t i = 0; i < 40; ++i) p[2 + i] = oddParity(text[i]);
    return p;
}

Packet linkPacket(uint16_t page, const std::array<uint16_t, 6> &links, bool showRow24) {
    Packet p;
    p.fill(0);
    putAddress(p, page, 27);
    p[2] = hamming84(0);  // designation code 0: editorial links
    size_t at = 3;
    for (uint16_t link : links) {
        // Relative magazine: the link's magazine bits XOR the page's own.
        const uint8_t m = static_cast<uint8_t>(magazineBits(link) ^ magazineBits(page));
        const uint16_t subcode = 0x3F7F;  // any subpage
        p[at++] = hamming84(pageUnits(link));
        p[at++] = hamming84(pageTens(link));
        p[at++] = hamming84(subcode & 0x0F);
        // Bit 0 of the relative magazine sits here, the other two in the fourth subcode nibble.
        // From page 0x100, link 0x250 has m = 2 ^ 1 = 3, which adds 8 here and 4 there.
        p[at++] = hamming84(static_cast<uint8_t>((subcode >> 4 & 0x07) | (m & 1) << 3));
        p[at++] = hamming84(subcode >> 8 & 0x0F);
        p[at++] = hamming84(static_cast<uint8_t>((subcode >> 12 & 0x03) | (m >> 1) << 2));
    }
    p[at++] = hamming84(showRow24 ? 0x08 : 0x00);  // link control byte
    p[at++] = 0;                                    // page check word: not computed
    p[at++] = 0;
    return p;
}

Bytes dataUnit(uint8_t dataUnitId, bool firstField, uint8_t lineOffset, const Packet &packet) {
    if (lineOffset > 31) throw std::invalid_argument("line offset out of range");
    // 0x2C is the 44 bytes that follow it: field and line, framing code, and the 42-byte packet.
    // The framing code 0xE4 is already in transmission order, so it skips reverseBits.
    Bytes u{dataUnitId, 0x2C, static_cast<uint8_t>(0xC0 | (firstField ? 0x20 : 0) | lineOffset), 0xE4};
    for (uint8_t b : packet) u.push_back(reverseBits(b));
    return u;
}

Bytes buildPes(uint64_t pts, const std::vector<Bytes> &units) {
    Bytes payload{0x10};
    for (const Bytes &u : units) append(payload, u);
    // Header 45 bytes and payload must fill whole transport packets.
    while ((45 + payload.size()) % 184 != 0) {
        // One stuffing unit is 46 bytes, a quarter of 184. The 45-byte header plus the identifier
        // byte also make 46, so with 46-byte units at most three are added; units of another size
        // could keep the loop from ending.
        payload.push_back(0xFF);
        payload.push_back(0x2C);
        payload.insert(payload.end(), 44, 0xFF);
    }
    // 9 fixed header bytes, 5 for the PTS and 31 of stuffing make the 45 assumed above. The
    // qualified name is needed because this namespace's buildPes hides the outer one.
    return zeb::tsgen::buildPes({0xBD, pts, true, 36 - 5}, payload);
}

}  // namespace zeb::tsgen::teletext
