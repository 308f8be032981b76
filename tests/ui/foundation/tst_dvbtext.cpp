// DVB text decoding, the ISO/IEC 6937 converter and the path helper, checked against glibc's iconv
// where the broadcast tables agree with it.

#include <iconv.h>

#include <QDir>
#include <QtTest>

#include <optional>
#include <vector>

#include "dvbtext.h"
#include "zeb_uitest.h"

namespace {

// iconv's decoding of `bytes` from `charset`; nothing when iconv refuses any byte of it.
std::optional<QString> iconvDecode(const char *charset, const QByteArray &bytes) {
    // iconv_open takes the target charset first and the source second. A charset iconv doesn't
    // know gives the same empty result as a refused byte, so callers have to tell a skipped check
    // from a passed one.
    iconv_t cd = iconv_open("UTF-8", charset);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    // iconv wants a writable input pointer, so it works on a copy and the caller's bytes stay
    // untouched.
    QByteArray in = bytes;
    // Four output bytes per input byte leave room for the longest UTF-8 form. A buffer that ran
    // out would make iconv return its error value and look like a refused byte.
    std::vector<char> out(static_cast<size_t>(bytes.size()) * 4 + 4);
    char *inPtr = in.data();
    size_t inLeft = static_cast<size_t>(in.size());
    char *outPtr = out.data();
    size_t outLeft = out.size();
    const size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (result == static_cast<size_t>(-1) || inLeft != 0) return std::nullopt;
    // iconv moves outPtr forward as it writes, so the distance from the start is the length of the
    // result; the rest of the buffer is unused.
    return QString::fromUtf8(out.data(), static_cast<int>(outPtr - out.data()));
}

// Takes ints so that values above 0x7F need no cast at each call. Zero bytes are stored like
// others and count towards the size.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray result;
    for (int v : values) result.append(static_cast<char>(v));
    return result;
}

// Passes no length, so the decoder sees the text only up to its first zero byte. Texts with a zero
// inside need the overload that takes a length.
QString dvb(const QByteArray &text) { return DvbStringToQString(text.constData()); }

// The diacritic bytes and the letters the decoder combines them with.
const std::pair<int, const char *> kDiacriticLetters[] = {
    {0xC1, "AEIOUaeiou"},
    {0xC2, " ACEILNORSUYZacegilnorsuyz"},
    {0xC3, "ACEGHIJOSUWYaceghijosuwy"},
    {0xC4, "AINOUainou"},
    {0xC5, "AEIOUaeiou"},
    {0xC6, " AGUagu"},
    {0xC7, "CEGIZcegz"},
    {0xC8, " AEIOUYaeiouy"},
    {0xCA, " AUau"},
    {0xCB, " CGKLNRSTcklnrst"},
    {0xCD, "OUou"},
    {0xCE, " AEIUaeiu"},
    {0xCF, " CDELNRSTZcdelnrstz"},
};

}  // namespace

// Checks the decoder in three ways: against results written out in the rows, against iconv for
// whole byte ranges, and by encoding decoded text and decoding it again. Qt Test calls each
// function ending in _data before the test of the same name and then runs that test once per row.
// The tests share no state, so a new row or test can go anywhere, but a new test needs its slot
// declared here.
class TestDvbText : public QObject {
    Q_OBJECT

private slots:
    void nulTerminated_data();
    void nulTerminated();
    void withLength_data();
    void withLength();
    void terminatedServiceName_data();
    void terminatedServiceName();
    void defaultTableMatchesIconv();
    void defaultTableWhereBroadcastDiffers_data();
    void defaultTableWhereBroadcastDiffers();
    void selectorsMatchIconv_data();
    void selectorsMatchIconv();
    void twoByteSelectorsMatchIconv_data();
    void twoByteSelectorsMatchIconv();
    void isoPartSelectorMatchesIconv();
    void converterOutputBounds_data();
    void converterOutputBounds();
    void encodesEveryDecodedCharacter();
    void encodesWholeCharacters_data();
    void encodesWholeCharacters();
    void separators();
};

void TestDvbText::nulTerminated_data() {
    // The column names and types must match the QFETCH lines of the test, which look them up at
    // run time.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("expected");
    // An empty text reads as one blank, whereas a text of just a selector, as in the next row,
    // reads as an empty string.
    QTest::newRow("empty") << QByteArray() << QStringLiteral(" ");
    QTest::newRow("only selector 0x05") << bytes({0x05}) << QString();
    QTest::newRow("DVB line break") << bytes({0x05, 'A', 0x8A, 'B'}) << QStringLiteral("A\nB");
    QTest::newRow("0x85 line break") << bytes({0x05, 'A', 0x85, 'B'}) << QStringLiteral("A\nB");
    QTest::newRow("0x88 tab") << bytes({0x05, 'A', 0x88, 'B'}) << QStringLiteral("A\tB");
    QTest::newRow("other control code") << bytes({0x05, 'A', 0x86, 'B'}) << QStringLiteral("A B");
    // The leading 0x05 is consumed as the selector. Of the pair further in, one byte is dropped
    // and the other stays as U+0005.
    QTest::newRow("two selectors in a row") << bytes({0x05, 'A', 0x05, 0x05, 'B'})
                                            << QString::fromUtf16(u"A\u0005B");
    // The literal is split before the last letter because \x takes as many hex digits as follow,
    // and "e" is one. The same holds for "\x10" before "Caf" below.
    QTest::newRow("0x15 UTF-8") << QByteArray("\x15Stra\xc3\x9f" "e") << QString::fromUtf16(u"Stra\u00DFe");
    // Control codes in UTF-8: C1 characters left from converted single-byte texts, and U+E080 to U+E09F.
    QTest::newRow("0x15 U+E08A line break") << bytes({0x15, 'A', 0xEE, 0x82, 0x8A, 'B'}) << QStringLiteral("A\nB");
    QTest::newRow("0x15 U+008A and U+0085 line breaks") << bytes({0x15, 'A', 0xC2, 0x8A, 'B', 0xC2, 0x85, 'C'})
                                                        << QStringLiteral("A\nB\nC");
    QTest::newRow("0x15 U+0088 and U+E088 tabs") << bytes({0x15, 'A', 0xC2, 0x88, 'B', 0xEE, 0x82, 0x88, 'C'})
                                                 << QStringLiteral("A\tB\tC");
    QTest::newRow("0x15 U+0086 blank") << bytes({0x15, 'A', 0xC2, 0x86, 'B'}) << QStringLiteral("A B");
    QTest::newRow("0x15 emphasis on and off") << bytes({0x15, 'A', 0xEE, 0x82, 0x86, 'B', 0xEE, 0x82, 0x87, 'C'})
                                              << QStringLiteral("A B C");
    // The first and last codes that turn into blanks, 0x81 in the C1 form and 0x9E in the U+E0xx
    // form. The row after next keeps 0x80 and 0x9F, just outside that range.
    QTest::newRow("0x15 U+0081 and U+E09E blanks") << bytes({0x15, 'A', 0xC2, 0x81, 'B', 0xEE, 0x82, 0x9E, 'C'})
                                                   << QStringLiteral("A B C");
    QTest::newRow("0x15 neighbours of the control codes kept")
        << bytes({0x15, 0xC2, 0x80, 0xC2, 0x9F, 0xC2, 0xA0, 0xEE, 0x82, 0x80, 0xEE, 0x82, 0x9F, 0xEE, 0x82, 0xA0})
        << QString::fromUtf16(u"\u0080\u009F\u00A0\uE080\uE09F\uE0A0");
    QTest::newRow("0x04 Hebrew with line break") << bytes({0x04, 0xF9, 0xEC, 0xE5, 0xED, 0x8A, 'B'})
                                                 << QString::fromUtf16(u"\u05E9\u05DC\u05D5\u05DD\nB");
    QTest::newRow("0x10 Latin-1 directly after") << QByteArray("\x10" "Caf\xe9") << QString::fromUtf16(u"Caf\u00E9");
    // The second byte is zero, so without a length the text ends before the part number and
    // nothing is decoded. The same form is read with a length in withLength_data.
    QTest::newRow("0x10 three-byte form without length") << bytes({0x10, 0x00, 0x02, 'A'}) << QString();
    // The diacritic comes before its letter, and the two bytes become one character: 0xC2 and "e"
    // give U+00E9.
    QTest::newRow("Cafe acute") << bytes({'C', 'a', 'f', 0xC2, 'e'}) << QString::fromUtf16(u"Caf\u00E9");
    QTest::newRow("diaeresis a") << bytes({0xC8, 'a'}) << QString::fromUtf16(u"\u00E4");
    // A pair without a combined letter vanishes whole. Dropping only the diacritic would give
    // "xxy".
    QTest::newRow("no such combination") << bytes({'x', 0xC1, 'x', 'y'}) << QStringLiteral("xy");
    // A diacritic with no letter behind it stands for the Latin-1 character of its own value; the
    // terminator must not be taken as its letter.
    QTest::newRow("diacritic at the end") << bytes({'a', 0xC8}) << QString::fromUtf16(u"a\u00C8");
    // Without a selector, valid UTF-8 is recognised as such. By the default table 0xC3 would be a
    // diacritic byte.
    QTest::newRow("ASCII then UTF-8") << QByteArray("Kan\xc3\xa4l") << QString::fromUtf16(u"Kan\u00E4l");
    QTest::newRow("0xA6 ends the text") << bytes({'A', 'B', 0xA6, 'C', 'D'}) << QStringLiteral("AB");
    QTest::newRow("Strasse whole") << bytes({'S', 't', 'r', 'a', 0xFB, 'e'}) << QString::fromUtf16(u"Stra\u00DFe");
    // Each of these bytes takes three in UTF-8, so 5 input bytes become 15. A conversion buffer
    // sized by the input length would cut the text.
    QTest::newRow("only three-byte letters") << bytes({0xAC, 0xAD, 0xAE, 0xAF, 0xA4})
                                             << QString::fromUtf16(u"\u2190\u2191\u2192\u2193\u20AC");
    QTest::newRow("C1 control") << bytes({'a', 0x8A, 'b'}) << QStringLiteral("a\nb");
}

void TestDvbText::nulTerminated() {
    QFETCH(QByteArray, text);
    QFETCH(QString, expected);
    QCOMPARE(dvb(text), expected);
    // A null pointer has to read like an empty text; the check runs only in the row with the empty
    // text.
    if (text.isEmpty()) QCOMPARE(DvbStringToQString(nullptr), QStringLiteral(" "));
}

void TestDvbText::withLength_data() {
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("expected");
    QTest::newRow("null length") << QByteArray("abc") << 0 << QStringLiteral(" ");
    // The length counts the selector too: three bytes for 0x10 0x00 0x02 and seven for the text.
    // 0xB9 is U+0161 in ISO 8859-2.
    QTest::newRow("Czech 0x10 0x00 0x02") << bytes({0x10, 0x00, 0x02, 'P', 'r', 'a', 'h', 'a', ' ', 0xB9})
                                          << 10 << QString::fromUtf16(u"Praha \u0161");
    QTest::newRow("Thai 0x10 0x00 0x0B") << bytes({0x10, 0x00, 0x0B, 0xA1}) << 4 << QString::fromUtf16(u"\u0E01");
    QTest::newRow("three-byte form with control codes")
        << bytes({0x10, 0x00, 0x02, 'A', 0x8A, 'B'}) << 6 << QStringLiteral("A\nB");
    QTest::newRow("unknown part decodes as Latin-1") << bytes({0x10, 0x00, 0x0C, 0xE9}) << 4
                                                     << QString::fromUtf16(u"\u00E9");
    // 0x11: two bytes a character, high byte first; a zero byte is half a letter, not the end.
    QTest::newRow("0x11 Latin letters") << bytes({0x11, 0x00, 'Z', 0x00, 'D', 0x00, 'F'}) << 7 << QStringLiteral("ZDF");
    QTest::newRow("0x11 Cyrillic and euro") << bytes({0x11, 0x04, 0x16, 0x20, 0xAC}) << 5
                                            << QString::fromUtf16(u"\u0416\u20AC");
    // Control codes take two bytes here as well: 0xE0 0x8A is a line break, 0xE0 0x86 a blank and
    // 0x00 0x88 a tab.
    QTest::newRow("0x11 line break, emphasis and C1 tab")
        << bytes({0x11, 0x00, 'A', 0xE0, 0x8A, 0x00, 'B', 0xE0, 0x86, 0x00, 'C', 0x00, 0x88, 0x00, 'D'}) << 15
        << QStringLiteral("A\nB C\tD");
    QTest::newRow("0x11 odd byte count drops the half letter") << bytes({0x11, 0x00, 'A', 0x00}) << 4
                                                              << QStringLiteral("A");
    // Only a whole character of zero ends the text. The zero high byte of "A" doesn't, and the "x"
    // behind the end is never decoded.
    QTest::newRow("0x11 ends at a zero character") << bytes({0x11, 0x00, 'A', 0x00, 0x00, 0x00, 'x'}) << 7
                                                   << QStringLiteral("A");
    QTest::newRow("length cuts the text") << QByteArray("ZDF HD") << 3 << QStringLiteral("ZDF");
    // The explicit size keeps the bytes behind the zero, which the constructor would otherwise
    // leave out.
    QTest::newRow("NUL inside the length") << QByteArray("ZDF\0xx", 6) << 6 << QStringLiteral("ZDF");
    QTest::newRow("0x10 followed by text") << QByteArray("\x10" "Caf\xe9") << 5 << QString::fromUtf16(u"Caf\u00E9");
    QTest::newRow("default table") << bytes({'S', 't', 'r', 'a', 0xFB, 'e'}) << 6 << QString::fromUtf16(u"Stra\u00DFe");
    QByteArray full(128, 'x');
    // The selector takes one of the 128 bytes, so 127 letters are expected.
    full[0] = 0x05;
    QTest::newRow("full field without terminator") << full << 128 << QString(127, QLatin1Char('x'));
}

void TestDvbText::withLength() {
    QFETCH(QByteArray, field);
    QFETCH(int, length);
    QFETCH(QString, expected);
    // The field is copied so the decoder cannot lean on a terminator behind it.
    std::vector<char> copy(field.begin(), field.begin() + length);
    QCOMPARE(DvbStringToQString(copy.data(), length), expected);
    // Play-list entries keep the name as a terminated text: it must read as the same name.
    const QByteArray name = TerminatedServiceName(copy.data(), length);
    QVERIFY(!name.contains('\0'));
    // Holds for each row, also where the name was converted to UTF-8 on the way, and for the empty
    // name, which reads as one blank both times.
    QCOMPARE(DvbStringToQString(name.constData()), expected);
}

void TestDvbText::terminatedServiceName_data() {
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QByteArray>("expected");
    // The zero in the selector would end a terminated text, so the name is written anew as UTF-8
    // behind 0x15. 0xC8 in ISO 8859-2 is U+010C, which gives C4 8C, and the padding zeros are
    // dropped.
    QTest::newRow("Czech 0x10 0x00 0x02 becomes UTF-8")
        << bytes({0x10, 0x00, 0x02, 'N', 'o', 'v', 'a', ' ', 0xC8, 0xED, 'n', 'e', 'm', 'a', 0x00, 0x00})
        << QByteArray("\x15Nova \xC4\x8C\xC3\xADnema");
    QTest::newRow("0x11 becomes UTF-8") << bytes({0x11, 0x00, 'Z', 0x04, 0x16, 0x00, 0x00}) << QByteArray("\x15Z\xD0\x96");
    QTest::newRow("bare 0x10 0x00") << bytes({0x10, 0x00}) << QByteArray("\x15");
    // A text without a zero in its selector or letters keeps its bytes and its encoding, cut at
    // the first zero.
    QTest::newRow("default table kept") << bytes({'S', 't', 'r', 'a', 0xFB, 'e', 0x00, 'x'})
                                        << bytes({'S', 't', 'r', 'a', 0xFB, 'e'});
    QTest::newRow("0x05 kept") << bytes({0x05, 'A', 0xDD, 0x00}) << bytes({0x05, 'A', 0xDD});
    QTest::newRow("0x10 followed by text kept") << QByteArray("\x10" "Caf\xe9") << QByteArray("\x10" "Caf\xe9");
    QTest::newRow("UTF-8 kept") << QByteArray("\x15\xC4\x8C") << QByteArray("\x15\xC4\x8C");
    // The result has all 128 bytes; QByteArray adds the terminator behind them without counting
    // it.
    QTest::newRow("full field without terminator") << QByteArray(128, 'x') << QByteArray(128, 'x');
}

void TestDvbText::terminatedServiceName() {
    QFETCH(QByteArray, field);
    QFETCH(QByteArray, expected);
    std::vector<char> copy(field.begin(), field.end());
    QCOMPARE(TerminatedServiceName(copy.data(), static_cast<int>(copy.size())), expected);
}

void TestDvbText::defaultTableMatchesIconv() {
    // Where the broadcast table differs from glibc's ISO_6937 (its own cases below).
    const QSet<int> differs = {0xA4, 0xA6, 0xD0, 0xD8, 0xD9, 0xDA, 0xDB, 0xE2, 0xE5};
    for (int b = 0xA0; b <= 0xFF; ++b) {
        // 0xC0 to 0xCF are left out because the diacritics among them need a letter behind them;
        // the second loop checks those pairs.
        if ((b >= 0xC0 && b <= 0xCF) || differs.contains(b)) continue;
        const QByteArray text = bytes({'x', b});
        const std::optional<QString> expected = iconvDecode("ISO_6937", text);
        // Stops before the dereference below if iconv refuses the byte, so a byte that only the
        // broadcast table knows must be listed in the set above.
        QVERIFY2(expected, qPrintable(QString::number(b, 16)));
        QCOMPARE(dvb(text), *expected);
    }
    for (const auto &[diacritic, letters] : kDiacriticLetters) {
        for (const char *letter = letters; *letter; ++letter) {
            // The broadcast table gives U+01F5 for acute "g", which has its own row in
            // defaultTableWhereBroadcastDiffers_data.
            if (diacritic == 0xC2 && *letter == 'g') continue;
            const QByteArray text = bytes({'x', diacritic, *letter});
            const std::optional<QString> expected = iconvDecode("ISO_6937", text);
            QVERIFY2(expected, qPrintable(QString::number(diacritic, 16) + QLatin1Char(*letter)));
            QCOMPARE(dvb(text), *expected);
        }
    }
}

void TestDvbText::encodesEveryDecodedCharacter() {
    // Every letter the default table decodes comes back from its encoding.
    QList<QByteArray> texts;
    for (int b = 0x20; b <= 0xFF; ++b) {
        // Leaves out bytes that give no letter by themselves: control codes, diacritics, and 0xA6,
        // which ends the text.
        if ((b >= 0x80 && b < 0xA0) || (b >= 0xC0 && b <= 0xCF) || b == 0xA6 || b == 0x7F) continue;
        texts << bytes({'x', b});
    }
    for (const auto &[diacritic, letters] : kDiacriticLetters) {
        for (const char *letter = letters; *letter; ++letter) texts << bytes({'x', diacritic, *letter});
    }
    for (const QByteArray &text : texts) {
        const QString decoded = dvb(text);
        // The longest text here is three characters of at most two bytes each, so the limit of 16
        // never cuts and an empty result means a character has no encoding.
        const QByteArray encoded = ConvertToIso6937(decoded, 16);
        QVERIFY2(!encoded.isEmpty(), qPrintable(text.toHex()));
        // Compares the decoded texts and not the bytes, since one character can have two
        // encodings: 0xD9 and 0xC1 with "U" both decode to U+00D9.
        QCOMPARE(dvb(encoded), decoded);
    }
}

void TestDvbText::encodesWholeCharacters_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("ASCII") << QStringLiteral("Zeb 1") << 31 << QByteArray("Zeb 1");
    QTest::newRow("umlaut as diacritic and letter") << QString::fromUtf16(u"K\u00E4se") << 31 << bytes({'K', 0xC8, 'a', 's', 'e'});
    // "K" and "a" take two bytes and the umlaut needs two more, one above the limit of 3. The pair
    // is left out whole, as a lone diacritic would read as another character.
    QTest::newRow("cut before a pair") << QString::fromUtf16(u"Ka\u00E4") << 3 << QByteArray("Ka");
    QTest::newRow("cut at the limit") << QStringLiteral("abcdef") << 4 << QByteArray("abcd");
    QTest::newRow("euro and sharp s") << QString::fromUtf16(u"\u20AC\u00DF") << 31 << bytes({0xA4, 0xFB});
    // U+00C0 has the same value as a byte in the diacritic row, so it must be written as grave and
    // "A" instead of being copied.
    QTest::newRow("A grave not the diacritic row") << QString::fromUtf16(u"\u00C0") << 31 << bytes({0xC1, 'A'});
    // One character without a form empties the whole result; the "Zeb " before it isn't returned
    // either.
    QTest::newRow("Cyrillic has no form") << QString::fromUtf16(u"Zeb \u0416") << 31 << QByteArray();
}

void TestDvbText::encodesWholeCharacters() {
    QFETCH(QString, text);
    QFETCH(int, maxBytes);
    QFETCH(QByteArray, expected);
    QCOMPARE(ConvertToIso6937(text, maxBytes), expected);
}

void TestDvbText::defaultTableWhereBroadcastDiffers_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("0xA4 euro") << bytes({'x', 0xA4}) << QString::fromUtf16(u"x\u20AC");
    QTest::newRow("0xD0 horizontal bar") << bytes({'x', 0xD0}) << QString::fromUtf16(u"x\u2015");
    // 0xD2, 0xD4, 0xDD and 0xDE are also compared with iconv in defaultTableMatchesIconv; these
    // rows fix their values independently of it.
    QTest::newRow("0xD2 registered") << bytes({'x', 0xD2}) << QString::fromUtf16(u"x\u00AE");
    QTest::newRow("0xD4 trade mark") << bytes({'x', 0xD4}) << QString::fromUtf16(u"x\u2122");
    QTest::newRow("0xD8 to 0xDB") << bytes({0xD8, 0xD9, 0xDA, 0xDB}) << QString::fromUtf16(u"\u00D8\u00D9\u00DA\u00DB");
    QTest::newRow("0xDD three eighths") << bytes({'x', 0xDD}) << QString::fromUtf16(u"x\u215C");
    QTest::newRow("0xDE five eighths") << bytes({'x', 0xDE}) << QString::fromUtf16(u"x\u215D");
    QTest::newRow("0xE2 D with stroke") << bytes({'x', 0xE2}) << QString::fromUtf16(u"x\u0110");
    QTest::newRow("0xE5 a with ring") << bytes({'x', 0xE5}) << QString::fromUtf16(u"x\u00E5");
    QTest::newRow("acute g") << bytes({'x', 0xC2, 'g'}) << QString::fromUtf16(u"x\u01F5");
}

void TestDvbText::defaultTableWhereBroadcastDiffers() {
    QFETCH(QByteArray, text);
    QFETCH(QString, expected);
    QCOMPARE(dvb(text), expected);
}

void TestDvbText::selectorsMatchIconv_data() {
    QTest::addColumn<int>("selector");
    QTest::addColumn<QString>("charset");
    QTest::newRow("0x01") << 0x01 << "ISO-8859-5";
    QTest::newRow("0x02") << 0x02 << "ISO-8859-6";
    QTest::newRow("0x03") << 0x03 << "ISO-8859-7";
    QTest::newRow("0x04") << 0x04 << "ISO-8859-8";
    QTest::newRow("0x05") << 0x05 << "ISO-8859-9";
    QTest::newRow("0x06") << 0x06 << "ISO-8859-10";
    // Thai is compared by its TIS-620 name, as in isoPartSelectorMatchesIconv for part 11.
    QTest::newRow("0x07") << 0x07 << "TIS-620";
    QTest::newRow("0x09") << 0x09 << "ISO-8859-13";
    QTest::newRow("0x0A") << 0x0A << "ISO-8859-14";
    QTest::newRow("0x0B") << 0x0B << "ISO-8859-15";
    QTest::newRow("0x10") << 0x10 << "ISO-8859-1";
}

void TestDvbText::selectorsMatchIconv() {
    QFETCH(int, selector);
    QFETCH(QString, charset);
    int checked = 0;
    for (int b = 0xA0; b <= 0xFF; ++b) {
        const std::optional<QString> expected = iconvDecode(qPrintable(charset), bytes({'A', b}));
        // Bytes the charset leaves undefined have no reference to compare with, so they are passed
        // over.
        if (!expected) continue;
        ++checked;
        QCOMPARE(dvb(bytes({selector, 'A', b})), *expected);
    }
    // Without this, a charset iconv doesn't know would skip all 96 bytes and the test would pass
    // having compared nothing.
    QVERIFY(checked > 40);
}

void TestDvbText::twoByteSelectorsMatchIconv_data() {
    QTest::addColumn<int>("selector");
    QTest::addColumn<QString>("charset");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("0x12 Korean") << 0x12 << "EUC-KR" << bytes({0xC7, 0xD1, 0xB1, 0xB9});
    QTest::newRow("0x13 simplified Chinese") << 0x13 << "GB2312" << bytes({0xD6, 0xD0, 0xCE, 0xC4});
    QTest::newRow("0x14 traditional Chinese") << 0x14 << "BIG5" << bytes({0xA4, 0xA4, 0xA4, 0xE5});
    QTest::newRow("0x14 between Latin letters") << 0x14 << "BIG5" << bytes({'H', 'D', ' ', 0xA4, 0xA4, 'x'});
    // Extended letters whose bytes, taken one by one, would be control codes.
    QTest::newRow("0x12 letter of code page 949") << 0x12 << "CP949" << bytes({0x81, 0x85});
    QTest::newRow("0x13 letter of GBK") << 0x13 << "GBK" << bytes({0x81, 0x8A, 0x88, 0x86});
}

void TestDvbText::twoByteSelectorsMatchIconv() {
    QFETCH(int, selector);
    QFETCH(QString, charset);
    QFETCH(QByteArray, text);
    const std::optional<QString> expected = iconvDecode(qPrintable(charset), text);
    QVERIFY(expected);
    // If iconv gave a replacement character, a decoder failing in the same way would still match.
    QVERIFY(!expected->contains(QChar::ReplacementCharacter));
    QCOMPARE(dvb(static_cast<char>(selector) + text), *expected);
}

void TestDvbText::isoPartSelectorMatchesIconv() {
    for (int part = 1; part <= 16; ++part) {
        // There is no ISO 8859-12 to compare with; withLength_data has a row for that part number,
        // which decodes as Latin-1.
        if (part == 12) continue;
        const QByteArray charset = part == 11 ? QByteArray("TIS-620") : "ISO-8859-" + QByteArray::number(part);
        for (int b = 0xA0; b <= 0xFF; ++b) {
            const std::optional<QString> expected = iconvDecode(charset.constData(), bytes({'A', b}));
            if (!expected) continue;
            const QByteArray text = bytes({0x10, 0x00, part, 'A', b});
            // The second byte is zero, so the length has to be passed; the terminated form would
            // end there.
            QCOMPARE(DvbStringToQString(text.constData(), text.size()), *expected);
        }
    }
}

void TestDvbText::converterOutputBounds_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("output");
    // "a", then U+00E4 (two bytes), then U+2190 (three bytes); `output` is every byte written.
    QTest::newRow("size 0") << 0 << 0 << QByteArray();
    QTest::newRow("size 1 writes nothing") << 1 << 0 << QByteArray();
    // The letter is written but the terminator no longer fits, and the result is 0. A caller can
    // therefore rely on a terminated buffer only when the result is above 0.
    QTest::newRow("size 2: only ASCII fitted") << 2 << 0 << QByteArray("a");
    QTest::newRow("size 3 skips what does not fit") << 3 << 1 << QByteArray("a\0", 2);
    // One byte for "a", two for the umlaut and one for the terminator fill the buffer exactly. The
    // result, 3, doesn't count the terminator.
    QTest::newRow("size 4") << 4 << 3 << QByteArray("a\xc3\xa4\0", 4);
    // The arrow would bring the text to six bytes and the terminator to seven, so it is still left
    // out here and first appears at size 7.
    QTest::newRow("size 6") << 6 << 3 << QByteArray("a\xc3\xa4\0", 4);
    QTest::newRow("size 7") << 7 << 6 << QByteArray("a\xc3\xa4\xe2\x86\x90\0", 7);
}

void TestDvbText::converterOutputBounds() {
    QFETCH(int, size);
    QFETCH(int, result);
    QFETCH(QByteArray, output);
    const unsigned char input[] = {'a', 0xC8, 'a', 0xAC, 0};
    // The buffer is larger than any size the rows pass, and its filler 0xEE occurs in no expected
    // output, so a byte written too far is seen.
    std::vector<unsigned char> buffer(16, 0xEE);
    QCOMPARE(ConvertIso6937ToUtf8(input, buffer.data(), size), result);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(buffer.data()), output.size()), output);
    // Everything behind the expected bytes must still be filler, including the part of the allowed
    // size that was not needed.
    for (size_t i = static_cast<size_t>(output.size()); i < buffer.size(); ++i) QCOMPARE(buffer[i], 0xEE);
}

void TestDvbText::separators() {
    QCOMPARE(ConvertSeparator(QStringLiteral("Resources\\skin\\")), QStringLiteral("Resources/skin/"));
    // Slashes already in the path stay as they are, so mixed paths come out uniform.
    QCOMPARE(ConvertSeparator(QStringLiteral("a/b\\c")), QStringLiteral("a/b/c"));
}

ZEB_QTEST_MAIN(TestDvbText)
#include "tst_dvbtext.moc"
