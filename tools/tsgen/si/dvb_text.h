#pragma once
// SI strings (EN 300 468 annex A): UTF-8 in, the broadcast form out, with the selector bytes of the
// chosen character table in front.

#include "bytes.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace zeb::tsgen {

enum class CharTable {
    Default,  // no selector: the Latin table of annex A (ISO/IEC 6937 with its non-spacing diacritics)
    Iso8859,  // 0x10 0x00 0x0N: ISO/IEC 8859 part N
    Utf8,     // 0x15
};

struct TextCoding {
    CharTable table = CharTable::Default;
    int iso8859Part = 1;  // 1 to 15 (not 12), for CharTable::Iso8859
};

// Throws std::invalid_argument when the text is not valid UTF-8 or holds a character the table lacks.
Bytes encodeDvbText(std::string_view utf8, const TextCoding &coding = {});

// The text in pieces of at most maxBytes bytes each, each piece a string of its own with the
// selector bytes, cut between characters (for the continued texts of extended event descriptors).
std::vector<Bytes> encodeDvbTextPieces(std::string_view utf8, const TextCoding &coding, size_t maxBytes);

// The selector bytes alone (empty for the default table).
Bytes charTableSelector(const TextCoding &coding);

// "default", "utf-8" or "iso-8859-N"; throws std::invalid_argument for anything else.
TextCoding parseTextCoding(std::string_view name);

}  // namespace zeb::tsgen
