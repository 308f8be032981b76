#pragma once
// Section framing (ISO/IEC 13818-1, EN 300 468): headers, lengths and CRC_32.

#include "bytes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zeb::tsgen {

// Largest whole section: 1024 bytes for PSI and most SI tables, 4096 for the EIT.
constexpr size_t kMaxSection = 1024;
constexpr size_t kMaxEitSection = 4096;

struct LongSectionHeader {
    uint8_t tableId;
    uint16_t tableIdExtension;
    uint8_t version = 0;
    bool currentNext = true;
    bool psi = false;  // PAT and PMT carry '0' after section_syntax_indicator, the SI tables '1'
};

// A section with section_syntax_indicator 1: header, body, CRC_32.
Bytes longSection(const LongSectionHeader &header, uint8_t sectionNumber, uint8_t lastSectionNumber, const Bytes &body);

// A section with section_syntax_indicator 0 (TDT, TOT); the TOT carries a CRC_32.
Bytes shortSection(uint8_t tableId, const Bytes &body, bool withCrc);

// Groups loop entries into the fewest section bodies whose size, with `fixedSize` bytes of header,
// fixed fields and CRC, stays within maxSection. An entry too large for any section throws.
std::vector<std::vector<Bytes>> groupIntoSections(const std::vector<Bytes> &entries, size_t fixedSize, size_t maxSection);

}  // namespace zeb::tsgen
