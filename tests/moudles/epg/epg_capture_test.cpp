// Real captures through the demultiplexer with the EIT filters open: every event libdvbpsi decodes
// is in its family's tables with the same times, status and texts (compared as UTF-8, both sides
// decoded by their character table).

#include <gtest/gtest.h>

#include <iconv.h>
#include <sqlite3.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "channel.h"
#include "dt_clock.h"
#include "epg.h"
#include "epg_db_fixture.h"
#include "epg_internal.h"
#include "epg_time.h"
#include "filter.h"
#include "psisi.h"
#include "si_collector.h"

namespace {

// UTF-8 of an SI text by its selector (none: ISO 6937), up to its first zero character; a
// compressed text (0x1F) as its bytes up to the first zero.
std::string utf8(const std::string &text) {
    // An empty text has no selector byte to look at, so it returns before the first byte is read.
    if (text.empty()) return text;
    const auto b = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    std::string charset = "ISO_6937";
    size_t skip = 0;
    // Compressed text is not decoded: both sides pass through this function, so comparing the raw
    // bytes up to the first zero is enough.
    if (b(0) == 0x1F) return text.substr(0, text.find('\0'));
    if (b(0) == 0x15) return text.substr(1);
    if (b(0) == 0x11) {
        charset = "UCS-2BE";
        skip = 1;
    } else if (b(0) == 0x10 && text.size() >= 3) {
        // The third byte holds the part number, so 10 00 02 gives ISO-8859-2 and the text starts
        // after three bytes.
        charset = "ISO-8859-" + std::to_string(b(2));
        skip = 3;
    } else if (b(0) >= 0x01 && b(0) <= 0x0B) {
        // A single selector byte is four below its part number: 0x01 gives ISO-8859-5 and 0x0B
        // gives ISO-8859-15.
        charset = "ISO-8859-" + std::to_string(b(0) + 4);
        skip = 1;
    } else if (b(0) < 0x20) {
        // Other control bytes are dropped as selectors while the character table stays ISO 6937.
        skip = 1;
    }
    iconv_t cd = iconv_open("UTF-8", charset.c_str());
    // Without a converter the bytes come back as they are, selector included. Both sides of a
    // comparison then stay undecoded, and equal bytes still compare equal.
    if (cd == reinterpret_cast<iconv_t>(-1)) return text;
    std::string in = text.substr(skip);
    // Four output bytes per input byte are enough for any UTF-8 character, so an error from iconv
    // below means a bad input byte and not a full buffer.
    std::string out(in.size() * 4 + 4, '\0');
    char *inPtr = in.data();
    size_t inLeft = in.size();
    char *outPtr = out.data();
    size_t outLeft = out.size();
    // iconv leaves inPtr at the byte it could not convert. The loop steps over that byte and goes
    // on from there, and it ends on success or when the input is used up.
    while (inLeft > 0 && iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) {
        ++inPtr;  // an undefined byte is passed over, as by the EPG
        --inLeft;
    }
    iconv_close(cd);
    // outLeft counts the unused room, so the difference is the length actually written.
    out.resize(out.size() - outLeft);
    return out.substr(0, out.find('\0'));
}

// The caller must have checked that from + n lies within the vector; nothing is checked here.
std::string bytesOf(const std::vector<uint8_t> &bytes, size_t from, size_t n) {
    return std::string(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(from + n));
}

// The name and text keep their broadcast bytes with the selector and are decoded at the
// comparison. The extended text is already UTF-8, because its parts are decoded before they are
// joined.
struct Texts {
    std::string name, text, extended;
};

// The texts of an event per language, as broadcast: the first short event descriptor of a language,
// the extended event descriptors of a language joined.
std::map<std::string, Texts> textsOf(const zeb::test::DecodedEvent &e) {
    std::map<std::string, Texts> out;
    std::map<std::string, bool> shortSeen;
    for (const auto &d : e.descriptors) {
        const auto &body = d.body;
        // Five bytes are the least a short event body can have: three for the language, one for
        // the name length and one for the text length.
        if (d.tag == 0x4D && body.size() >= 5) {
            std::string language(body.begin(), body.begin() + 3);
            // The language is later compared exactly with the stored code in the SQL condition, so
            // it is brought to lower case here.
            for (char &c : language) c = static_cast<char>(std::tolower(c));
            // The mark is set before the length checks, so a first descriptor that is cut short
            // still uses up its language.
            if (shortSeen[language]) continue;
            shortSeen[language] = true;
            const size_t n = body[3];
            // The name and the text length byte behind it must both fit. With a name of 5 bytes
            // the body needs 4 + 5 + 1 = 10, and the text length is then at index 9.
            if (4 + n + 1 > body.size()) continue;
            out[language].name = n ? std::string(body.begin() + 4, body.begin() + 4 + static_cast<long>(n)) : "";
            const size_t t = body[4 + n];
            // A text that runs past the body is left empty while the name is kept.
            if (5 + n + t <= body.size()) out[language].text = bytesOf(body, 5 + n, t);
        } else if (d.tag == 0x4E && body.size() >= 6) {
            std::string language(body.begin() + 1, body.begin() + 4);
            for (char &c : language) c = static_cast<char>(std::tolower(c));
            // The body starts with a number byte, three language bytes and the length of the item
            // list. Skipping 5 bytes plus that list lands on the text length.
            const size_t at = 5 + body[4];
            if (at + 1 > body.size()) continue;
            const size_t t = body[at];
            if (at + 1 + t > body.size()) continue;
            // Every part may bring its own selector, so it is decoded alone; joining the raw bytes
            // first would leave selectors in the middle of the text.
            out[language].extended += utf8(bytesOf(body, at + 1, t));
        }
    }
    return out;
}

// Runs one capture through two decoders, libdvbpsi by way of SiCollector and the EPG module by way
// of the packet callback, and compares the module's tables with the collected events.
class EitCapture : public zeb::test::EpgDbTest {
protected:
    void SetUp() override {
        // The base class sets the database directory, which has to happen before the modules
        // start.
        EpgDbTest::SetUp();
        Filter_Initialize();
        CHANNEL_Init();
        ASSERT_EQ(PSISI_Init(), 0);
        ASSERT_EQ(EPG_Init(), 0);
    }
    static void feedFile(const std::string &content) {
        // Packets are cut at fixed steps of 188 bytes from the start of the file, without a search
        // for the sync byte. An incomplete packet at the end is not fed.
        for (size_t pos = 0; pos + 188 <= content.size(); pos += 188) {
            TSPacketCallbackDataGet(188, reinterpret_cast<const u8 *>(content.data()) + pos);
        }
    }
    // Until the tables stop growing and the EIT tasks are idle.
    void settle() const {
        std::string last;
        // Five quiet rounds in a row are needed, and any growth or busy task starts the count
        // again. The first round compares with an empty string, so the earliest normal end is
        // after six rounds, about 1.2 seconds.
        for (int quiet = 0; quiet < 5;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const std::string now = rawValue("SELECT (SELECT COUNT(*) FROM eit_pf_short_event_table) || '/' || "
                                             "(SELECT COUNT(*) FROM eit_Schedule_short_event_table)");
            quiet = now == last && zeb::epg::waitUntilIdle(0) ? quiet + 1 : 0;
            last = now;
        }
    }

    // minimumEvents: how many events libdvbpsi must decode for the comparison to mean something.
    void compare(const char *name, size_t minimumEvents) {
        const std::string path = zeb::test::streamPath(name);
        // The skip returns from this function, which is why the tests call it as their last step.
        if (path.empty()) GTEST_SKIP() << name << " not present";
        const std::string content = zeb::test::readFile(path);
        // Twice: libdvbpsi hands a table over when its first section comes round again.
        zeb::test::SiCollector si;
        const std::vector<uint8_t> bytes(content.begin(), content.end());
        si.pushAll(bytes);
        si.pushAll(bytes);

        // The clock on the capture's day; the offset as its TOT gives it, else none.
        PSISI_SetTdtTableFilter();
        PSISI_SetTotTableFilter();
        // The first pass is for the clock alone. The stored start times are local and the schedule
        // window follows the current day, so both must be set before the EIT filters open.
        feedFile(content);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        i16 minutes = 0;
        i32 known = 0;
        dt_get_local_time_offset(&minutes, &known);
        if (!known) {
            // No TOT: the day of the first event, +01:00.
            uint64_t utc = si.times.empty() ? 0 : si.times.front().utc;
            for (const auto &eit : si.eits) {
                if (utc == 0 && !eit.events.empty()) utc = eit.events.front().start;
            }
            // The start is a 40-bit value, sent highest byte first: two bytes of date, then hours,
            // minutes and seconds in BCD.
            const u8 bytes[5] = {static_cast<u8>(utc >> 32), static_cast<u8>(utc >> 24), static_cast<u8>(utc >> 16),
                                 static_cast<u8>(utc >> 8), static_cast<u8>(utc)};
            dt_set_utc_time(bytes);
            dt_set_local_time_offset(60, 1);
        }
        // Read again, so that the offset is right whether it came from the capture or from the
        // fallback. 60 minutes become 3600 seconds.
        dt_get_local_time_offset(&minutes, &known);
        const i64 offset = minutes * 60;
        EPG_StartAllEitTableFilter();
        feedFile(content);
        settle();
        u64 midnight = 0, horizon = 0;
        EPG_GetTodayWindow(&midnight, &horizon);

        size_t compared = 0;
        for (const zeb::test::DecodedEit &eit : si.eits) {
            const bool pf = eit.tableId == 0x4E || eit.tableId == 0x4F;
            const std::string family = pf ? "eit_pf" : "eit_Schedule";
            for (const zeb::test::DecodedEvent &e : eit.events) {
                const u64 start = static_cast<u64>(zeb::test::mjdTimeSeconds(e.start) + offset);
                const u32 duration = zeb::test::bcdDurationSeconds(e.duration);
                // Schedule events that ended by midnight or start after the horizon are not
                // expected in the tables. One that starts at 23:30 and lasts an hour reaches into
                // the day and is compared; present and following events always are.
                if (!pf && (start + duration <= midnight || start > horizon)) continue;
                // Events are looked up by service and start time, not by event_id, so the id is
                // itself one of the checked values. The numbers are quoted because the columns are
                // TEXT.
                const std::string key = " WHERE service_id = '" + std::to_string(eit.serviceId) +
                                        "' AND tansport_stream_id = '" + std::to_string(eit.transportStreamId) +
                                        "' AND original_network_id = '" + std::to_string(eit.originalNetworkId) +
                                        "' AND start_time = '" + std::to_string(start) + "'";
                SCOPED_TRACE(family + key);
                // The expected list has exactly one row, so a missing event and a duplicate both
                // fail.
                EXPECT_EQ(rawRows("SELECT event_id, duration, running_status, free_CA_mode FROM " + family + "_table" + key),
                          (std::vector<std::string>{std::to_string(e.eventId) + "|" + std::to_string(duration) + "|" +
                                                    std::to_string(e.runningStatus) + "|" + (e.freeCa ? "1" : "0")}));
                std::vector<std::string> nibbles;
                for (const auto &d : e.descriptors) {
                    if (d.tag != 0x54) continue;
                    // Clearing at every content descriptor means the last one counts. A byte 0x43
                    // becomes "4|3", the user byte after it is skipped, and at most 16 pairs are
                    // taken.
                    nibbles.clear();
                    for (size_t i = 0; i + 1 < d.body.size() && nibbles.size() < 16; i += 2) {
                        nibbles.push_back(std::to_string(d.body[i] >> 4) + "|" + std::to_string(d.body[i] & 15));
                    }
                }
                EXPECT_EQ(rawRows("SELECT content_nibble_level_1, content_nibble_level_2 FROM " + family +
                                  "_content_table" + key),
                          nibbles);
                for (const auto &[language, t] : textsOf(e)) {
                    const std::string lang = " AND ISO_639_language_code = '" + language + "'";
                    if (!t.name.empty()) {
                        const auto stored =
                            rawRows("SELECT event_name, short_event_text_description FROM " + family + "_short_event_table" + key + lang);
                        // This must stop the comparison, since the row is read directly below.
                        ASSERT_EQ(stored.size(), 1u) << language;
                        const std::string &row = stored[0];
                        // The first bar separates the columns, so the description may contain
                        // further bars but the name may not.
                        const size_t bar = row.find('|');
                        EXPECT_EQ(utf8(row.substr(0, bar)), utf8(t.name)) << language;
                        EXPECT_EQ(utf8(row.substr(bar + 1)), utf8(t.text)) << language;
                    }
                    if (!t.extended.empty()) {
                        const std::string stored =
                            rawValue("SELECT extended_event_text_char FROM " + family + "_extented_event_table" + key + lang);
                        const std::string got = utf8(stored);
                        EXPECT_FALSE(got.empty()) << language;
                        // The module may store a shortened text, so the stored one has to be a
                        // beginning of the joined one. Below 900 bytes of UTF-8 nothing may be
                        // missing.
                        EXPECT_EQ(t.extended.substr(0, got.size()), got) << language << ": a cut of the joined text";
                        if (t.extended.size() < 900) {
                            EXPECT_EQ(got, t.extended) << language;
                        }
                    }
                }
                ++compared;
            }
        }
        // Guards against a pass in which no event was compared at all.
        EXPECT_GE(compared, minimumEvents);
        std::printf("%s: %zu events compared\n", name, compared);
    }
};

TEST_F(EitCapture, TheFrenchScheduleAndPresentFollowing) { compare("fr-dvbt-eac3-eit-schedule.ts", 1); }

// A minimum of 0 accepts a capture that yields no complete event; the events that are decoded must
// still match.
TEST_F(EitCapture, TheUkCaptureWithLostSync) { compare("uk-eit-syncloss.ts", 0); }

}  // namespace
