/*
 * Turns INI text into a list of sections in one pass, line by line, and refuses malformed input
 * with the line number in the message. Views into the text carry each line until its parts are
 * copied into the result, which therefore outlives the text. An entry joins the section opened
 * last, so a header must come before it.
 */
#include "ini_file.h"

#include "byte_reader.h"

#include <stdexcept>

namespace zeb::tsgen {

namespace {

// The result is a view into s; '\r' counts as blank, so CRLF text parses like LF text.
std::string_view trim(std::string_view s) {
    const size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const size_t last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

[[noreturn]] void fail(int line, const std::string &what) {
    throw std::invalid_argument("line " + std::to_string(line) + ": " + what);
}

}  // namespace

std::vector<IniSection> parseIni(std::string_view text) {
    std::vector<IniSection> sections;
    ByteReader in(text.data(), text.size());
    int lineNo = 0;
    while (!in.atEnd()) {
        ++lineNo;
        const size_t start = in.position();
        while (!in.atEnd() && in.peek() != '\n') {
            if (in.u8() == 0) fail(lineNo, "NUL byte");
        }
        const std::string_view line = trim(text.substr(start, in.position() - start));
        if (!in.atEnd()) in.skip(1);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line[0] == '[') {
            // A lone "[" fails here, so size() - 2 below cannot wrap.
            if (line.back() != ']') fail(lineNo, "section header without ']'");
            const std::string_view inner = trim(line.substr(1, line.size() - 2));
            const size_t space = inner.find_first_of(" \t");
            IniSection section;
            section.kind = std::string(inner.substr(0, space));
            section.name = space == std::string_view::npos ? std::string() : std::string(trim(inner.substr(space)));
            section.line = lineNo;
            if (section.kind.empty()) fail(lineNo, "empty section header");
            sections.push_back(std::move(section));
            continue;
        }
        // The first '=' splits: "a = b = c" has the key "a" and the value "b = c". An empty value
        // is accepted.
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) fail(lineNo, "expected 'key = value'");
        if (sections.empty()) fail(lineNo, "entry before the first section");
        const std::string_view key = trim(line.substr(0, eq));
        if (key.empty()) fail(lineNo, "entry without a key");
        sections.back().entries.push_back({std::string(key), std::string(trim(line.substr(eq + 1))), lineNo});
    }
    return sections;
}

}  // namespace zeb::tsgen
