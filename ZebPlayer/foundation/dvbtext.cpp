#include "dvbtext.h"

#include <QDir>
#include <QTextCodec>

#include <vector>

QHash<QString, QString> g_FrequencyChannelHash;

namespace {

struct Combination {
    unsigned char base;
    unsigned short codePoint;
};

struct Diacritic {
    const Combination *pairs;
    int count;
};

// Non-spacing diacritics 0xC1 to 0xCF with the letters they combine with; a blank gives the
// spacing form of the diacritic.
const Combination kGrave[] = {{'A', 0x00C0}, {'E', 0x00C8}, {'I', 0x00CC}, {'O', 0x00D2}, {'U', 0x00D9},
                              {'a', 0x00E0}, {'e', 0x00E8}, {'i', 0x00EC}, {'o', 0x00F2}, {'u', 0x00F9}};
const Combination kAcute[] = {{' ', 0x00B4}, {'A', 0x00C1}, {'C', 0x0106}, {'E', 0x00C9}, {'I', 0x00CD},
                              {'L', 0x0139}, {'N', 0x0143}, {'O', 0x00D3}, {'R', 0x0154}, {'S', 0x015A},
                              {'U', 0x00DA}, {'Y', 0x00DD}, {'Z', 0x0179}, {'a', 0x00E1}, {'c', 0x0107},
                              {'e', 0x00E9}, {'g', 0x01F5}, {'i', 0x00ED}, {'l', 0x013A}, {'n', 0x0144},
                              {'o', 0x00F3}, {'r', 0x0155}, {'s', 0x015B}, {'u', 0x00FA}, {'y', 0x00FD},
                              {'z', 0x017A}};
const Combination kCircumflex[] = {{'A', 0x00C2}, {'C', 0x0108}, {'E', 0x00CA}, {'G', 0x011C}, {'H', 0x0124},
                                   {'I', 0x00CE}, {'J', 0x0134}, {'O', 0x00D4}, {'S', 0x015C}, {'U', 0x00DB},
                                   {'W', 0x0174}, {'Y', 0x0176}, {'a', 0x00E2}, {'c', 0x0109}, {'e', 0x00EA},
                                   {'g', 0x011D}, {'h', 0x0125}, {'i', 0x00EE}, {'j', 0x0135}, {'o', 0x00F4},
                                   {'s', 0x015D}, {'u', 0x00FB}, {'w', 0x0175}, {'y', 0x0177}};
const Combination kTilde[] = {{'A', 0x00C3}, {'I', 0x0128}, {'N', 0x00D1}, {'O', 0x00D5}, {'U', 0x0168},
                              {'a', 0x00E3}, {'i', 0x0129}, {'n', 0x00F1}, {'o', 0x00F5}, {'u', 0x0169}};
const Combination kMacron[] = {{'A', 0x0100}, {'E', 0x0112}, {'I', 0x012A}, {'O', 0x014C}, {'U', 0x016A},
                               {'a', 0x0101}, {'e', 0x0113}, {'i', 0x012B}, {'o', 0x014D}, {'u', 0x016B}};
const Combination kBreve[] = {{' ', 0x02D8}, {'A', 0x0102}, {'G', 0x011E}, {'U', 0x016C},
                              {'a', 0x0103}, {'g', 0x011F}, {'u', 0x016D}};
const Combination kDotAbove[] = {{'C', 0x010A}, {'E', 0x0116}, {'G', 0x0120}, {'I', 0x0130}, {'Z', 0x017B},
                                 {'c', 0x010B}, {'e', 0x0117}, {'g', 0x0121}, {'z', 0x017C}};
const Combination kDiaeresis[] = {{' ', 0x00A8}, {'A', 0x00C4}, {'E', 0x00CB}, {'I', 0x00CF}, {'O', 0x00D6},
                                  {'U', 0x00DC}, {'Y', 0x0178}, {'a', 0x00E4}, {'e', 0x00EB}, {'i', 0x00EF},
                                  {'o', 0x00F6}, {'u', 0x00FC}, {'y', 0x00FF}};
const Combination kRing[] = {{' ', 0x02DA}, {'A', 0x00C5}, {'U', 0x016E}, {'a', 0x00E5}, {'u', 0x016F}};
const Combination kCedilla[] = {{' ', 0x00B8}, {'C', 0x00C7}, {'G', 0x0122}, {'K', 0x0136}, {'L', 0x013B},
                                {'N', 0x0145}, {'R', 0x0156}, {'S', 0x015E}, {'T', 0x0162}, {'c', 0x00E7},
                                {'k', 0x0137}, {'l', 0x013C}, {'n', 0x0146}, {'r', 0x0157}, {'s', 0x015F},
                                {'t', 0x0163}};
const Combination kDoubleAcute[] = {{'O', 0x0150}, {'U', 0x0170}, {'o', 0x0151}, {'u', 0x0171}};
const Combination kOgonek[] = {{' ', 0x02DB}, {'A', 0x0104}, {'E', 0x0118}, {'I', 0x012E}, {'U', 0x0172},
                               {'a', 0x0105}, {'e', 0x0119}, {'i', 0x012F}, {'u', 0x0173}};
const Combination kCaron[] = {{' ', 0x02C7}, {'C', 0x010C}, {'D', 0x010E}, {'E', 0x011A}, {'L', 0x013D},
                              {'N', 0x0147}, {'R', 0x0158}, {'S', 0x0160}, {'T', 0x0164}, {'Z', 0x017D},
                              {'c', 0x010D}, {'d', 0x010F}, {'e', 0x011B}, {'l', 0x013E}, {'n', 0x0148},
                              {'r', 0x0159}, {'s', 0x0161}, {'t', 0x0165}, {'z', 0x017E}};

template <int N>
constexpr Diacritic diacritic(const Combination (&pairs)[N]) {
    return {pairs, N};
}

const Diacritic kDiacritics[16] = {
    {nullptr, 0},            diacritic(kGrave),  diacritic(kAcute),     diacritic(kCircumflex),
    diacritic(kTilde),       diacritic(kMacron), diacritic(kBreve),     diacritic(kDotAbove),
    diacritic(kDiaeresis),   {nullptr, 0},       diacritic(kRing),      diacritic(kCedilla),
    {nullptr, 0},            diacritic(kDoubleAcute), diacritic(kOgonek), diacritic(kCaron),
};

// 0xA0 to 0xFF. Table 00 of EN 300 468 where it differs from ISO/IEC 6937: euro sign at 0xA4,
// registered and trade mark signs at 0xD2 and 0xD4, three and five eighths at 0xDD and 0xDE.
// 0xA6 maps to 0, which ends the decoded text.
const unsigned short kSingleByte[96] = {
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x20AC, 0x00A5, 0x0000, 0x00A7, 0x00A4, 0x2018, 0x201C, 0x00AB,
    0x2190, 0x2191, 0x2192, 0x2193,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00D7, 0x00B5, 0x00B6, 0x00B7, 0x00F7, 0x2019, 0x201D, 0x00BB,
    0x00BC, 0x00BD, 0x00BE, 0x00BF,
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB,
    0x00CC, 0x00CD, 0x00CE, 0x00CF,
    0x2015, 0x00B9, 0x00AE, 0x00A9, 0x2122, 0x266A, 0x00AC, 0x00A6, 0x00D8, 0x00D9, 0x00DA, 0x00DB,
    0x215B, 0x215C, 0x215D, 0x215E,
    0x2126, 0x00C6, 0x0110, 0x00AA, 0x0126, 0x00E5, 0x0132, 0x013F, 0x0141, 0x00D8, 0x0152, 0x00BA,
    0x00DE, 0x0166, 0x014A, 0x0149,
    0x0138, 0x00E6, 0x0111, 0x00F0, 0x0127, 0x0131, 0x0133, 0x0140, 0x0142, 0x00F8, 0x0153, 0x00DF,
    0x00FE, 0x0167, 0x014B, 0x00AD,
};

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Whether the bytes at `p` (NUL-terminated) start a UTF-8 sequence of two to four bytes.
bool startsUtf8Sequence(const unsigned char *p) {
    if ((p[0] & 0xE0) == 0xC0) return isContinuation(p[1]);
    if ((p[0] & 0xF0) == 0xE0) return isContinuation(p[1]) && isContinuation(p[2]);
    if ((p[0] & 0xF8) == 0xF0) return isContinuation(p[1]) && isContinuation(p[2]) && isContinuation(p[3]);
    return false;
}

bool isTableSelector(unsigned char b) {
    switch (b) {
    case 0x01: case 0x02: case 0x03: case 0x04: case 0x05: case 0x06: case 0x07: case 0x09: case 0x0A:
    case 0x0B: case 0x10:
        return true;
    default:
        return false;
    }
}

// UTF-8 and the two-byte tables (Korean, simplified and traditional Chinese): their control codes are
// cleaned after decoding, since a byte cleaner would take parts of a letter for control codes.
bool isMultiByteSelector(unsigned char b) { return b >= 0x12 && b <= 0x15; }

// Qt on Debian has no "ISO8859-11"; TIS-620 holds the same Thai letters. Its "EUC-KR" and "GB2312"
// are their supersets (code page 949 and GBK), which also read the extended letters sent under them.
const char *codecNameFor(unsigned char selector) {
    switch (selector) {
    case 0x01: return "ISO8859-5";
    case 0x02: return "ISO8859-6";
    case 0x03: return "ISO8859-7";
    case 0x04: return "ISO8859-8";
    case 0x05: return "ISO8859-9";
    case 0x06: return "ISO8859-10";
    case 0x07: return "TIS-620";
    case 0x09: return "ISO8859-13";
    case 0x0A: return "ISO8859-14";
    case 0x0B: return "ISO8859-15";
    case 0x10: return "ISO8859-1";
    case 0x12: return "EUC-KR";
    case 0x13: return "GB2312";
    case 0x14: return "Big5";
    default: return "UTF-8";
    }
}

QTextCodec *codecOrLatin1(const QByteArray &name) {
    QTextCodec *codec = QTextCodec::codecForName(name);
    return codec ? codec : QTextCodec::codecForName("ISO-8859-1");
}

// From `from` on: a second table selector is dropped (the byte that moves into its place is kept
// as it is), DVB line breaks become line feeds, 0x88 a tab and the other control codes a blank.
void cleanControlCodes(QByteArray &bytes, int from) {
    for (int i = from; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (isTableSelector(b)) {
            bytes.remove(i, 1);
        } else if (b == 0x85 || b == 0x8A) {
            bytes[i] = '\n';
        } else if (b == 0x88) {
            bytes[i] = '\t';
        } else if (b >= 0x81 && b <= 0x9E) {
            bytes[i] = ' ';
        }
    }
}

// The same rules over decoded text, for the control codes as C1 characters (left by the conversion of
// single-byte texts to UTF-8) and as their private-use forms U+E080 to U+E09F.
void cleanControlCodePoints(QString &text) {
    for (QChar &c : text) {
        const ushort u = c.unicode();
        ushort code = 0;
        if (u >= 0x80 && u <= 0x9F) {
            code = u;
        } else if (u >= 0xE080 && u <= 0xE09F) {
            code = static_cast<ushort>(u - 0xE000);
        }
        if (code == 0x85 || code == 0x8A) {
            c = QLatin1Char('\n');
        } else if (code == 0x88) {
            c = QLatin1Char('\t');
        } else if (code >= 0x81 && code <= 0x9E) {
            c = QLatin1Char(' ');
        }
    }
}

QString decodeDefaultTable(const QByteArray &bytes) {
    // Three bytes of UTF-8 per input byte at most, and the terminator.
    std::vector<unsigned char> output(static_cast<size_t>(bytes.size()) * 3 + 1, 0);
    const int written = ConvertIso6937ToUtf8(reinterpret_cast<const unsigned char *>(bytes.constData()),
                                             output.data(), static_cast<int>(output.size()));
    if (written == 0) return QString::fromUtf8(bytes);
    return QString::fromUtf8(reinterpret_cast<const char *>(output.data()));
}

// `bytes` holds no NUL and is not empty.
QString decodeDvbText(QByteArray bytes) {
    const auto selector = static_cast<unsigned char>(bytes[0]);
    if (selector > 0x1F) return decodeDefaultTable(bytes);
    if (isTableSelector(selector) && bytes.size() >= 2) cleanControlCodes(bytes, 1);
    QString text = codecOrLatin1(codecNameFor(selector))->toUnicode(bytes.constData() + 1, bytes.size() - 1);
    if (isMultiByteSelector(selector)) cleanControlCodePoints(text);
    return text;
}

// The two-byte table 0x11 (high byte first), up to a zero character; a last odd byte is half a
// letter and dropped.
QString decodeTwoByteTable(const QByteArray &bytes) {
    QString text;
    for (int i = 1; i + 1 < bytes.size(); i += 2) {
        const auto unit = static_cast<ushort>((static_cast<unsigned char>(bytes[i]) << 8) |
                                              static_cast<unsigned char>(bytes[i + 1]));
        if (unit == 0) break;
        text.append(QChar(unit));
    }
    cleanControlCodePoints(text);
    return text;
}

// One character in the default table: a byte, or a diacritic byte and its letter; empty when none.
QByteArray iso6937Of(ushort u) {
    if (u < 0x80) return QByteArray(1, static_cast<char>(u));
    for (int d = 0; d < 16; ++d) {
        for (int i = 0; i < kDiacritics[d].count; ++i) {
            const Combination &pair = kDiacritics[d].pairs[i];
            if (pair.codePoint == u) {
                const char bytes[] = {static_cast<char>(0xC0 + d), static_cast<char>(pair.base)};
                return QByteArray(bytes, 2);
            }
        }
    }
    // The 0xC_ row stands only for a diacritic byte that ends a text.
    for (int i = 0; i < 96; ++i) {
        if (kSingleByte[i] == u && (i < 0x20 || i >= 0x30)) return QByteArray(1, static_cast<char>(0xA0 + i));
    }
    return {};
}

QByteArray upToNul(const QByteArray &bytes) {
    const int end = bytes.indexOf('\0');
    return end < 0 ? bytes : bytes.left(end);
}

}  // namespace

QString DvbStringToQString(const char *text) {
    if (!text || !*text) return QStringLiteral(" ");
    return decodeDvbText(QByteArray(text));
}

QString DvbStringToQString(const char *text, int length) {
    if (!text || length <= 0 || !*text) return QStringLiteral(" ");
    const QByteArray bytes(text, length);
    if (bytes.size() >= 3 && bytes[0] == 0x10 && bytes[1] == 0) {
        // 0x10 0x00 n: ISO 8859 part n, the text from the fourth byte on.
        QByteArray body = upToNul(bytes.mid(3));
        cleanControlCodes(body, 0);
        const int part = static_cast<unsigned char>(bytes[2]);
        const QByteArray name = part == 11 ? QByteArray("TIS-620") : "ISO-8859-" + QByteArray::number(part);
        return codecOrLatin1(name)->toUnicode(body);
    }
    if (bytes[0] == 0x11) return decodeTwoByteTable(bytes);
    return decodeDvbText(upToNul(bytes));
}

bool HoldsZeroBytes(const char *text, int length) {
    if (!text || length <= 0) return false;
    return text[0] == 0x11 || (length >= 2 && text[0] == 0x10 && text[1] == 0);
}

QByteArray TerminatedServiceName(const char *text, int length) {
    if (!text || length <= 0) return {};
    if (!HoldsZeroBytes(text, length)) return upToNul(QByteArray(text, length));
    return '\x15' + DvbStringToQString(text, length).toUtf8();
}

QByteArray ConvertToIso6937(const QString &text, int maxBytes) {
    QByteArray out;
    for (const QChar c : text) {
        const QByteArray bytes = iso6937Of(c.unicode());
        if (bytes.isEmpty()) return {};
        if (out.size() + bytes.size() > maxBytes) break;
        out += bytes;
    }
    return out;
}

void AppendUtf8CodePoint(unsigned char *&position, int &room, unsigned int codePoint) {
    if (codePoint < 0x80) {
        if (room < 1) return;
        *position++ = static_cast<unsigned char>(codePoint);
        room -= 1;
    } else if (codePoint < 0x800) {
        if (room < 2) return;
        *position++ = static_cast<unsigned char>(0xC0 | (codePoint >> 6));
        *position++ = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
        room -= 2;
    } else {
        if (room < 3) return;
        *position++ = static_cast<unsigned char>(0xE0 | ((codePoint >> 12) & 0x0F));
        *position++ = static_cast<unsigned char>(0x80 | ((codePoint >> 6) & 0x3F));
        *position++ = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
        room -= 3;
    }
}

int ConvertIso6937ToUtf8(const unsigned char *input, unsigned char *output, int size) {
    int room = size - 1;  // one byte stays for the terminator
    if (!input || !output || input[0] == 0 || room <= 0) return 0;
    unsigned char *position = output;
    bool converted = false;
    const unsigned char *p = input;
    while (*p != 0 && room > 0) {
        const unsigned char b = *p;
        if (b < 0x80) {
            *position++ = b;
            --room;
            ++p;
            continue;
        }
        if (!converted && startsUtf8Sequence(p)) return 0;
        if (b >= 0xC0 && b <= 0xCF && p[1] != 0) {
            const Diacritic &diacritic = kDiacritics[b - 0xC0];
            for (int i = 0; i < diacritic.count; ++i) {
                if (diacritic.pairs[i].base == p[1]) {
                    AppendUtf8CodePoint(position, room, diacritic.pairs[i].codePoint);
                    break;
                }
            }
            p += 2;
        } else {
            if (b < 0x90) {
                *position++ = b & 0x0F;
                --room;
            } else if (b < 0xA0) {
                *position++ = b & 0x1F;
                --room;
            } else {
                AppendUtf8CodePoint(position, room, kSingleByte[b - 0xA0]);
            }
            ++p;
        }
        converted = true;
    }
    if (!converted) return 0;
    *position = 0;
    return static_cast<int>(position - output);
}

QString ConvertSeparator(const QString &path) {
    QString converted = path;
    converted.replace(QLatin1Char('\\'), QDir::separator());
    return converted;
}
