/*
 * Turns raw bytes from the stick and the user interface into numbers, and judges whether one
 * software record is newer than another. The text readers work on bounded views: scanInt consumes
 * what it read from the front, so its caller can walk on from there. Binary loader requests go
 * through a ByteReader whose ok() is checked before their fields are stored. The only state
 * carried between calls is the LoaderState the caller passes in.
 */
#include "sas_upgrade_parse.h"

#include <algorithm>
#include <string_view>

#include "byte_reader.h"
#include "ks_trace.h"

namespace zeb::upgrade {

namespace {

constexpr u32 kTraceModule = KS_TRACE_MOD_UPGRADE;
// A record with this or 0 as its sequence has no version to compare, so CompareStickSWVersion
// answers 0 for it.
constexpr u16 kNoSequence = 0xFFFF;
// A newer version is at most this many load sequences ahead.
constexpr u32 kSequenceWindow = 100;

// The stick's texts end at their first zero byte or after the data, whichever comes first.
std::string_view textOf(const u8 *text, u32 length) {
    if (!text) return {};
    const char *begin = reinterpret_cast<const char *>(text);
    return std::string_view(begin, static_cast<size_t>(std::find(begin, begin + length, '\0') - begin));
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A fixed-width hexadecimal field as "%0Nx" reads it from that field alone; 0 when unreadable.
u32 hexField(std::string_view field) {
    size_t i = 0;
    while (i < field.size() && isBlank(field[i])) ++i;
    u32 value = 0;
    // Stops at the first character that is no hex digit and keeps what it has: "0041" gives 0x41,
    // "4G12" gives 4.
    for (; i < field.size() && hexDigit(field[i]) >= 0; ++i) value = value << 4 | static_cast<u32>(hexDigit(field[i]));
    return value;
}

// A decimal number as "%<width>d" reads it (width 0: no limit) from the front of text, which moves
// behind it. False when no digit could be read.
bool scanInt(std::string_view &text, size_t width, int &out) {
    size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    // The width counts the sign and the digits but not leading blanks: with width 3, " 1234"
    // yields 123 and leaves "4".
    const size_t end = width ? std::min(text.size(), i + width) : text.size();
    bool negative = false;
    if (i < end && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    const size_t digits = i;
    long long value = 0;
    // The clamp at 2^32 keeps a long run of digits from overflowing; a clamped value then narrows
    // to 0.
    for (; i < end && text[i] >= '0' && text[i] <= '9'; ++i) value = std::min(value * 10 + (text[i] - '0'), 1LL << 32);
    if (i == digits) return false;
    text.remove_prefix(i);
    out = static_cast<int>(static_cast<u32>(negative ? -value : value));
    return true;
}

}  // namespace

bool parseTypeReply(const u8 *data, u32 length, TypeReply &out) {
    // Cleared first, so a rejected reply leaves zeros and not the values of an earlier one.
    out = TypeReply{};
    if (!data || length < kTypeReplyMinSize) return false;
    const std::string_view text(reinterpret_cast<const char *>(data), length);
    out.type = static_cast<u16>(hexField(text.substr(0, 4)));
    out.a = static_cast<u16>(hexField(text.substr(4, 4)));
    out.b = static_cast<u16>(hexField(text.substr(8, 4)));
    out.c = static_cast<u16>(hexField(text.substr(12, 4)));
    out.flag = static_cast<u8>(hexField(text.substr(16, 2)));
    if (length >= kTypeReplyWithDSize && out.flag == 1) out.d = static_cast<u16>(hexField(text.substr(18, 4)));
    return true;
}

bool parseSoftwareSequence(const u8 *text, u32 length, u16 &sequence) {
    std::string_view all = textOf(text, length);
    const size_t separator = all.find("##");
    if (separator == std::string_view::npos) return false;
    all.remove_prefix(separator + 2);
    // "x##AB-12-345#y" has the token "AB-12-345" and yields 345. Without a closing '#' the token
    // runs to the end of the text.
    const std::string_view token = all.substr(0, all.find('#'));
    const size_t dash = token.rfind('-');
    if (dash == std::string_view::npos) return false;
    std::string_view number = token.substr(dash + 1);
    int value = 0;
    if (!scanInt(number, 3, value)) return false;
    sequence = static_cast<u16>(value);
    return true;
}

std::array<int, 5> parseNewSoftwareParam(const u8 *text, u32 length) {
    std::array<int, 5> numbers{};
    std::string_view rest = textOf(text, length);
    // The first gap ends the reading, so later numbers never shift forward: "7#8##9" gives 7, 8,
    // 0, 0, 0.
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0) {
            if (rest.empty() || rest.front() != '#') break;
            rest.remove_prefix(1);
        }
        if (!scanInt(rest, 0, numbers[i])) break;
    }
    return numbers;
}

int ParseUpgradeReqData(const u8 *data, u32 length, LoaderState &state) {
    if (!data || length == 0) {
        diag_printf_error(kTraceModule, "ParseUpgradeReqData()- invalid parameters \r\n");
        return -1;
    }
    ByteReader in(data, length);
    const u8 form = in.u8();
    if (form == 0) {
        // Index of the byte where the confirming 11 is expected, just behind the bytes read so
        // far. A request that names no command is judged by the one remembered in state.
        size_t p = 2;
        u8 command = state.command;
        if (in.u8() == 0) {
            p = 3;
            if (in.u8() == 2) {
                command = in.u8();
                p = 4;
            }
        }
        if (!in.ok()) {
            diag_printf_error(kTraceModule, "ParseUpgradeReqData()- request of %u bytes too short\r\n", length);
            return -1;
        }
        // Bytes 0, 0, 2, 1, 11 and any sixth confirm command 1. The length test also keeps data[p]
        // inside the request, as p is at most 4.
        if (command == kLoaderCmdEnter && length >= 6 && data[p] == kLoaderCmdError) {
            state.command = command;
            return 0;
        }
        // Everything else forgets the remembered command, but only an unconfirmed command 1 counts
        // as a failure.
        state.command = 0;
        return command == kLoaderCmdEnter ? -1 : 0;
    }
    if (form != 2) return 0;
    const u8 command = in.u8();
    if (!in.ok()) {
        diag_printf_error(kTraceModule, "ParseUpgradeReqData()- request of %u bytes too short\r\n", length);
        return -1;
    }
    switch (command) {
    case kLoaderCmdEnter:
        if (length < 4 || data[2] != kLoaderCmdError) {
            state.command = 0;
            return -1;
        }
        break;
    case kLoaderCmdError: {
        const u32 code = in.u32();
        if (!in.ok()) return -1;
        state.errorCode = code;
        break;
    }
    case kLoaderCmdData: {
        // Read into locals first: a request under 8 bytes returns with state unchanged, its
        // command included.
        const u16 dataLength = in.u16le();
        const u32 offset = in.u32le();
        if (!in.ok()) return -1;
        state.dataLength = dataLength;
        state.dataOffset = offset;
        break;
    }
    default:
        break;
    }
    state.command = command;
    return 0;
}

u8 CompareStickSWVersion(const SoftwareRecord &newSW, const SoftwareRecord &stickSW) {
    const u32 e = newSW[3];
    const u32 f = stickSW[3];
    if (e == 0 || e == kNoSequence || f == 0 || f == kNoSequence) return 0;
    // The new B must equal both of the stick's copies, words 2 and 4.
    if (newSW[0] != stickSW[0] || newSW[1] != stickSW[1] || newSW[2] != stickSW[2] || newSW[2] != stickSW[4]) return 0;
    if (e > f) return e - f < kSequenceWindow ? 1 : 0;
    // The wrap counts 65535 steps, not 65536: the stick's firmware counts so.
    if (e < f) return e + 65535 - f < kSequenceWindow ? 1 : 0;
    return 0;
}

}  // namespace zeb::upgrade
