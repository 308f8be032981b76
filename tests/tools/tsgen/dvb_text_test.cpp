// SI strings and time fields against hand-computed bytes (EN 300 468 annexes A and C).

#include "si/dvb_text.h"
#include "si/dvb_time.h"

#include <gtest/gtest.h>

namespace zeb::tsgen {
namespace {

struct TextCase {
    const char *text;
    const char *coding;
    Bytes expected;
};

TEST(DvbText, EncodesEachTableWithItsSelector) {
    // The default table puts the accent before its letter, so ö is 0xC8 'o'. An ISO 8859 part is
    // named by 0x10 and two bytes, 0x00 0x0F for part 15, and UTF-8 by 0x15. A line break is 0x8A
    // in the default table but U+E08A in UTF-8, which gives EE 82 8A. An empty text still carries
    // its selector.
    const TextCase cases[] = {
        {"Größe", "default", {'G', 'r', 0xC8, 'o', 0xFB, 'e'}},
        {"Ärger", "default", {0xC8, 'A', 'r', 'g', 'e', 'r'}},
        {"Größe", "iso-8859-1", {0x10, 0x00, 0x01, 'G', 'r', 0xF6, 0xDF, 'e'}},
        {"Größe", "iso-8859-15", {0x10, 0x00, 0x0F, 'G', 'r', 0xF6, 0xDF, 'e'}},
        {"Žluť", "iso-8859-2", {0x10, 0x00, 0x02, 0xAE, 'l', 'u', 0xBB}},
        {"Öztürk", "iso-8859-9", {0x10, 0x00, 0x09, 0xD6, 'z', 't', 0xFC, 'r', 'k'}},
        {"Größe", "utf-8", {0x15, 'G', 'r', 0xC3, 0xB6, 0xC3, 0x9F, 'e'}},
        {"a\nb", "default", {'a', 0x8A, 'b'}},
        {"a\nb", "utf-8", {0x15, 'a', 0xEE, 0x82, 0x8A, 'b'}},
        {"", "iso-8859-1", {0x10, 0x00, 0x01}},
    };
    for (const TextCase &c : cases) EXPECT_EQ(encodeDvbText(c.text, parseTextCoding(c.coding)), c.expected) << c.text << " " << c.coding;
}

TEST(DvbText, RefusesWhatTheTableCannotCarry) {
    // Ž has no code in ISO 8859-1, so the encoder must throw rather than drop or replace it.
    EXPECT_THROW(encodeDvbText("Žluť", parseTextCoding("iso-8859-1")), std::invalid_argument);
    EXPECT_THROW(encodeDvbText("\xC3", {}), std::invalid_argument);       // cut UTF-8 sequence
    EXPECT_THROW(encodeDvbText("a\xC3(b", {}), std::invalid_argument);    // bad continuation byte
    EXPECT_THROW(parseTextCoding("iso-8859-12"), std::invalid_argument);  // no such part
    EXPECT_THROW(parseTextCoding("latin1"), std::invalid_argument);
}

TEST(DvbText, PiecesAreWholeStringsCutBetweenCharacters) {
    // The text has 60 times 6 characters, one byte each in this table, so 360 bytes. A piece of
    // 100 bytes spends 3 on the selector and holds 97, which makes four pieces.
    std::string text;
    for (int i = 0; i < 60; ++i) text += "Grüße ";
    const TextCoding coding = parseTextCoding("iso-8859-1");
    const std::vector<Bytes> pieces = encodeDvbTextPieces(text, coding, 100);
    ASSERT_EQ(pieces.size(), 4u);
    Bytes joined;
    for (const Bytes &p : pieces) {
        ASSERT_LE(p.size(), 100u);
        // A receiver reads a piece by itself, so each one repeats the selector; with the selectors
        // taken off, the pieces must join to the whole text.
        ASSERT_EQ(Bytes(p.begin(), p.begin() + 3), (Bytes{0x10, 0x00, 0x01}));
        joined.insert(joined.end(), p.begin() + 3, p.end());
    }
    const Bytes whole = encodeDvbText(text, coding);
    EXPECT_EQ(joined, Bytes(whole.begin() + 3, whole.end()));

    // A two-byte character of the default table is never split.
    const std::vector<Bytes> latin = encodeDvbTextPieces(std::string(7, 'a') + "ö", {}, 8);
    // Seven letters leave one byte of the eight free, but ö needs two, so accent and letter both
    // move to the second piece.
    ASSERT_EQ(latin.size(), 2u);
    EXPECT_EQ(latin[1], (Bytes{0xC8, 'o'}));
}

TEST(DvbTime, EncodesMjdAndBcdFields) {
    ByteWriter w;
    putUtcTime(w, parseUtcTime("1993-10-13T12:45:00Z"));  // the example of annex C
    // The date is the day number 49273, 0xC079, and the time follows as the decimal digits 12 45
    // 00.
    EXPECT_EQ(w.data(), (Bytes{0xC0, 0x79, 0x12, 0x45, 0x00}));
    ByteWriter d;
    putBcdDuration(d, 1 * 3600 + 45 * 60 + 30);
    // 150 minutes are 02:30, written in two bytes without seconds.
    putBcdHoursMinutes(d, 150);
    EXPECT_EQ(d.data(), (Bytes{0x01, 0x45, 0x30, 0x02, 0x30}));
    EXPECT_EQ(formatUtcTime(parseUtcTime("2026-03-29T00:30:00Z")), "2026-03-29T00:30:00Z");
    // A plain number is taken as seconds since 1970.
    EXPECT_EQ(parseUtcTime("86400"), 86400);
    EXPECT_EQ(utcMidnight(parseUtcTime("2026-03-29T23:59:59Z")), parseUtcTime("2026-03-29T00:00:00Z"));
    EXPECT_THROW(parseUtcTime("2026-13-01T00:00:00Z"), std::invalid_argument);
    EXPECT_THROW(parseUtcTime("yesterday"), std::invalid_argument);
    // 100 hours do not fit the two decimal digits of the hours field.
    EXPECT_THROW(putBcdDuration(d, 100 * 3600), std::invalid_argument);
}

TEST(DvbTime, CentralEuropeanOffsetChangesOnTheLastSundays) {
    // The rows lie one second before a change and exactly on it: the instant of the change already
    // has the new offset, and `change` then names the following one. The last row checks that the
    // search runs from January to the last Sunday in March.
    struct Case {
        const char *at;
        int offset;
        const char *change;
        int next;
    } const cases[] = {
        {"2026-03-29T00:59:59Z", 60, "2026-03-29T01:00:00Z", 120},
        {"2026-03-29T01:00:00Z", 120, "2026-10-25T01:00:00Z", 60},
        {"2026-10-25T00:59:59Z", 120, "2026-10-25T01:00:00Z", 60},
        {"2026-10-25T01:00:00Z", 60, "2027-03-28T01:00:00Z", 120},
        {"2027-01-10T12:00:00Z", 60, "2027-03-28T01:00:00Z", 120},
    };
    for (const Case &c : cases) {
        const CentralEuropeanOffset o = centralEuropeanOffset(parseUtcTime(c.at));
        EXPECT_EQ(o.offsetMinutes, c.offset) << c.at;
        EXPECT_EQ(formatUtcTime(o.nextChange), c.change) << c.at;
        EXPECT_EQ(o.nextOffsetMinutes, c.next) << c.at;
    }
}

}  // namespace
}  // namespace zeb::tsgen
