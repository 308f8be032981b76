/*
 * Turns UTF-8 text into SI strings. utf8Characters validates and splits the input, encodeCharacter
 * translates one character at a time, and the selector bytes go in front of the result. Working by
 * character lets encodeDvbTextPieces cut long texts without splitting one. Characters beyond ASCII
 * go through iconv unless the target is UTF-8, using converters that are opened on first use, kept
 * for the life of the process and shared between threads under locks.
 */
#include "dvb_text.h"

#include <iconv.h>

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

namespace zeb::tsgen {

namespace {

// Length of the UTF-8 sequence that starts with b; 0 for a byte that cannot start one.
size_t utf8Length(uint8_t b) {
    // The leading bits give the length: 0xC3, the first byte of "ü", matches 110xxxxx and means
    // two bytes. Continuation bytes (0x80 to 0xBF) match no pattern and give 0.
    if (b < 0x80) return 1;
    if ((b & 0xE0) == 0xC0) return 2;
    if ((b & 0xF0) == 0xE0) return 3;
    if ((b & 0xF8) == 0xF0) return 4;
    return 0;
}

// Splits into characters, checking the sequence structure.
std::vector<std::string_view> utf8Characters(std::string_view text) {
    // The views point into the caller's text and are valid only as long as it is.
    std::vector<std::string_view> out;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t n = utf8Length(static_cast<uint8_t>(text[pos]));
        // Rejecting 0 also keeps the loop moving forward, and the size check stops a truncated
        // last character from being read past the end.
        if (n == 0 || pos + n > text.size()) throw std::invalid_argument("text is not UTF-8: " + std::string(text));
        for (size_t i = 1; i < n; ++i)
            if ((static_cast<uint8_t>(text[pos + i]) & 0xC0) != 0x80)
                throw std::invalid_argument("text is not UTF-8: " + std::string(text));
        out.push_back(text.substr(pos, n));
        pos += n;
    }
    return out;
}

// One converter from UTF-8 to a single-byte table; iconv handles are not thread-safe, so each call
// takes the lock.
class Converter {
public:
    explicit Converter(const std::string &charset) : cd_(iconv_open(charset.c_str(), "UTF-8")) {
        // Throwing here leaves the object unconstructed, so the destructor never closes an invalid
        // handle.
        if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv lacks " + charset);
    }
    ~Converter() { iconv_close(cd_); }
    // A copy would close the same handle a second time.
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    Bytes convert(std::string_view ch) {
        std::lock_guard<std::mutex> hold(lock_);
        // Returns the handle to its initial state, so a conversion that failed earlier cannot
        // affect this one.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char out[8];
        // iconv wants a non-const pointer but does not change the input bytes.
        char *in = const_cast<char *>(ch.data());
        size_t inLeft = ch.size();
        char *outp = out;
        size_t outLeft = sizeof out;
        if (iconv(cd_, &in, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
            throw std::invalid_argument("character '" + std::string(ch) + "' is not in the chosen SI table");
        // Keeps just the bytes written. One character may give two: in ISO 6937 "ü" is the
        // diaeresis 0xC8 followed by "u".
        return Bytes(out, outp);
    }

private:
    iconv_t cd_;
    std::mutex lock_;
};

// The reference outlives the lock because converters sit behind unique_ptr and are never erased.
// The lock covers just the lookup; convert takes the converter's own. If opening fails, the slot
// stays empty and the next call tries again.
Converter &converterFor(const TextCoding &coding) {
    static std::mutex tableLock;
    static std::map<int, std::unique_ptr<Converter>> tables;  // 0: the default table, else the 8859 part
    // Key 0 cannot clash with an 8859 part, since checkCoding requires parts from 1 upwards and
    // both encoders run it first through charTableSelector.
    const int key = coding.table == CharTable::Default ? 0 : coding.iso8859Part;
    std::lock_guard<std::mutex> hold(tableLock);
    auto &slot = tables[key];
    if (!slot) slot = std::make_unique<Converter>(key == 0 ? std::string("ISO6937") : "ISO-8859-" + std::to_string(key));
    return *slot;
}

void checkCoding(const TextCoding &coding) {
    if (coding.table == CharTable::Iso8859 &&
        (coding.iso8859Part < 1 || coding.iso8859Part > 15 || coding.iso8859Part == 12))
        throw std::invalid_argument("no ISO/IEC 8859 part " + std::to_string(coding.iso8859Part));
}

// A line break is the control code CR/LF of the tables (0x8A; U+E08A in UTF-8).
Bytes encodeCharacter(std::string_view ch, const TextCoding &coding) {
    // Must come before the single-byte case below, which would pass the newline through as 0x0A.
    if (ch == "\n") return coding.table == CharTable::Utf8 ? Bytes{0xEE, 0x82, 0x8A} : Bytes{0x8A};
    if (coding.table == CharTable::Utf8) return Bytes(ch.begin(), ch.end());
    // ASCII is copied unchanged, without iconv or its locks.
    if (ch.size() == 1) return Bytes{static_cast<uint8_t>(ch[0])};
    return converterFor(coding).convert(ch);
}

}  // namespace

// Also validates the coding, so both encoders call it before they translate anything.
Bytes charTableSelector(const TextCoding &coding) {
    checkCoding(coding);
    switch (coding.table) {
        case CharTable::Default: return {};
        case CharTable::Iso8859: return {0x10, 0x00, static_cast<uint8_t>(coding.iso8859Part)};
        case CharTable::Utf8: return {0x15};
    }
    return {};
}

Bytes encodeDvbText(std::string_view utf8, const TextCoding &coding) {
    Bytes out = charTableSelector(coding);
    for (std::string_view ch : utf8Characters(utf8)) append(out, encodeCharacter(ch, coding));
    return out;
}

std::vector<Bytes> encodeDvbTextPieces(std::string_view utf8, const TextCoding &coding, size_t maxBytes) {
    const Bytes selector = charTableSelector(coding);
    // A UTF-8 character takes up to four bytes, so this leaves room for at least one after the
    // selector and every piece makes progress.
    if (maxBytes <= selector.size() + 4) throw std::invalid_argument("text pieces too small");
    std::vector<Bytes> pieces;
    Bytes piece = selector;
    for (std::string_view ch : utf8Characters(utf8)) {
        const Bytes enc = encodeCharacter(ch, coding);
        // Starts a new piece when the character does not fit whole. With UTF-8 and a limit of 249,
        // a piece of 248 bytes cannot take the two bytes of "ü", which then opens the next piece
        // behind a fresh selector.
        if (piece.size() + enc.size() > maxBytes) {
            pieces.push_back(std::move(piece));
            piece = selector;
        }
        append(piece, enc);
    }
    // An empty text still yields one piece holding just the selector; extendedEvent depends on
    // that.
    if (piece.size() > selector.size() || pieces.empty()) pieces.push_back(std::move(piece));
    return pieces;
}

TextCoding parseTextCoding(std::string_view name) {
    if (name == "default") return {};
    if (name == "utf-8") return {CharTable::Utf8, 1};
    const std::string_view prefix = "iso-8859-";
    if (name.substr(0, prefix.size()) == prefix) {
        const std::string digits(name.substr(prefix.size()));
        // Two digits at most keep stoi within range. Parts that do not exist, such as 0, 12 or 16,
        // are then refused by checkCoding.
        if (!digits.empty() && digits.size() <= 2 && digits.find_first_not_of("0123456789") == std::string::npos) {
            TextCoding coding{CharTable::Iso8859, std::stoi(digits)};
            checkCoding(coding);
            return coding;
        }
    }
    throw std::invalid_argument("unknown SI character table '" + std::string(name) + "'");
}

}  // namespace zeb::tsgen
