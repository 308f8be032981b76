#pragma once
// A small INI reader for network descriptions: "[kind name]" sections, "key = value" entries in
// file order (a key may repeat), comments from '#' or ';' at the start of a line.

#include <string>
#include <string_view>
#include <vector>

namespace zeb::tsgen {

struct IniEntry {
    std::string key;
    std::string value;
    int line;
};

struct IniSection {
    std::string kind;  // first word inside the brackets
    std::string name;  // the rest, trimmed; may be empty
    int line;
    std::vector<IniEntry> entries;
};

// Throws std::invalid_argument with "line N: ..." for text outside a section, a line that is
// neither a section, an entry nor a comment, or a NUL byte.
std::vector<IniSection> parseIni(std::string_view text);

}  // namespace zeb::tsgen
