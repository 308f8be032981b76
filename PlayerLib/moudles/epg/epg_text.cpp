#include "epg_text.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <map>

namespace zeb::epg {

namespace {

constexpr u8 kUtf8Selector = 0x15;
constexpr u8 kThreeByteSelector = 0x10;
constexpr u8 kUcs2Selector = 0x11;

// One converter per character set and thread: iconv_t is not shared between threads.
class Converters {
public:
    ~Converters() {
        for (auto &entry : open_) {
            if (entry.second != invalid()) iconv_close(entry.second);
        }
    }
    iconv_t get(const std::string &charset) {
        auto found = open_.find(charset);
        if (found != open_.end()) return found->second;
        iconv_t cd = iconv_open("UTF-8", charset.c_str());
        open_.emplace(charset, cd);
        return cd;
    }
    static iconv_t invalid() { return reinterpret_cast<iconv_t>(-1); }

private:
    std::map<std::string, iconv_t> open_;
};

thread_local Converters t_converters;

// The charset of a text that is stored converted, with the bytes after its selector; empty when
// the text stays as broadcast.
struct Selected {
    bool convert = false;
    std::string charset;  // empty: no known table, the text is left out
    size_t skip = 0;      // selector bytes
    size_t unit = 1;      // input bytes passed over after an invalid one
};

Selected selectorOf(const u8 *bytes, size_t length) {
    Selected s;
    if (length == 0) return s;
    if (bytes[0] == kThreeByteSelector) {
        s.convert = true;
        s.skip = 3;
        if (length < 3 || bytes[1] != 0x00) return s;
        const unsigned table = bytes[2];
        // ISO 8859-12 does not exist.
        if (table >= 1 && table <= 15 && table != 12) s.charset = "ISO-8859-" + std::to_string(table);
    } else if (bytes[0] == kUcs2Selector) {
        s.convert = true;
        s.skip = 1;
        s.unit = 2;
        s.charset = "UCS-2BE";
    }
    return s;
}

// UTF-8 of the text after its selector, up to its first zero character.
std::string toUtf8(const Selected &s, const u8 *bytes, size_t length) {
    std::string out;
    if (s.charset.empty() || length <= s.skip) return out;
    iconv_t cd = t_converters.get(s.charset);
    if (cd == Converters::invalid()) return out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char *in = const_cast<char *>(reinterpret_cast<const char *>(bytes + s.skip));
    size_t inLeft = length - s.skip;
    char buffer[1024];
    while (inLeft > 0) {
        char *outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<size_t>(outPtr - buffer));
        if (rc != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) continue;
        // An invalid or cut character is passed over.
        const size_t step = std::min(inLeft, s.unit);
        in += step;
        inLeft -= step;
    }
    const size_t zero = out.find('\0');
    if (zero != std::string::npos) out.resize(zero);
    return out;
}

// Cuts UTF-8 to at most limit bytes without splitting a character.
void cutUtf8(std::string &text, size_t limit) {
    if (text.size() <= limit) return;
    size_t end = limit;
    while (end > 0 && (static_cast<u8>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
}

// Korean, simplified and traditional Chinese: a byte from 0x81 on leads a two-byte character.
bool isTwoByteTable(u8 selector) { return selector >= 0x12 && selector <= 0x14; }

// Cuts a stored two-byte-table text to at most limit bytes without splitting a character.
void cutTwoByte(std::string &text, size_t limit) {
    if (text.size() <= limit) return;
    size_t end = 1;
    while (end < limit) {
        const size_t step = static_cast<u8>(text[end]) >= 0x81 ? 2 : 1;
        if (end + step > limit) break;
        end += step;
    }
    text.resize(end);
}

std::string rawUpToZero(const u8 *bytes, size_t length) {
    const void *zero = std::memchr(bytes, 0, length);
    const size_t n = zero ? static_cast<size_t>(static_cast<const u8 *>(zero) - bytes) : length;
    return std::string(reinterpret_cast<const char *>(bytes), n);
}

}  // namespace

std::string storedText(const u8 *bytes, size_t length, size_t limit) {
    if (!bytes || length == 0 || limit == 0) return {};
    const Selected s = selectorOf(bytes, length);
    if (!s.convert) {
        std::string raw = rawUpToZero(bytes, length);
        if (raw.size() > limit) raw.resize(limit);
        return raw;
    }
    const std::string utf8 = toUtf8(s, bytes, length);
    if (utf8.empty()) return {};
    std::string out(1, static_cast<char>(kUtf8Selector));
    out += utf8;
    cutUtf8(out, limit);
    return out.size() > 1 ? out : std::string();
}

void appendStoredText(std::string &stored, const u8 *bytes, size_t length, size_t limit) {
    if (!bytes || length == 0 || stored.size() >= limit) return;
    if (stored.empty()) {
        stored = storedText(bytes, length, limit);
        return;
    }
    const auto selector = static_cast<u8>(stored[0]);
    if (isTwoByteTable(selector)) {
        // A piece repeats the table byte, which no display cleans out of these tables' text.
        const size_t skip = bytes[0] == selector ? 1 : 0;
        stored += rawUpToZero(bytes + skip, length - skip);
        cutTwoByte(stored, limit);
        return;
    }
    if (selector != kUtf8Selector) {
        const std::string raw = rawUpToZero(bytes, length);
        stored.append(raw, 0, std::min(raw.size(), limit - stored.size()));
        return;
    }
    const Selected s = selectorOf(bytes, length);
    std::string piece;
    if (s.convert) {
        piece = toUtf8(s, bytes, length);
    } else if (bytes[0] == kUtf8Selector) {
        piece = rawUpToZero(bytes + 1, length - 1);
    } else {
        piece = rawUpToZero(bytes, length);
    }
    stored += piece;
    cutUtf8(stored, limit);
}

}  // namespace zeb::epg
