#pragma once
// SI texts as the programme database keeps them: the broadcast bytes with their leading
// character-table byte, up to the first zero byte. Texts in a table that needs a three-byte
// selector (0x10 0x00 0x0N, ISO 8859-N) or in UCS-2 (0x11) would then keep only their first byte,
// so they are stored as 0x15 and their UTF-8 instead.

#include <cstddef>
#include <string>

#include "ks_types.h"

namespace zeb::epg {

// The stored form of one text, at most `limit` bytes (UTF-8 is cut between characters).
std::string storedText(const u8 *bytes, size_t length, size_t limit);

// Appends a further piece of a text that is stored in pieces (the extended event text): a stored
// UTF-8 text takes the piece's characters under its one 0x15; others take the piece's bytes.
void appendStoredText(std::string &stored, const u8 *bytes, size_t length, size_t limit);

}  // namespace zeb::epg
