// Hand-made EIT sections (tsgen's SI builders) through EPG_SendCmd and the EIT tasks into the
// programme database, checked with SQL straight on the file.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "dt_clock.h"
#include "epg.h"
#include "epg_db_fixture.h"
#include "epg_internal.h"
#include "epg_time.h"
#include "si/descriptors.h"
#include "si/dvb_text.h"
#include "si/tables.h"

namespace {

using zeb::tsgen::Bytes;
using zeb::tsgen::EitEvent;
using zeb::tsgen::EitService;
namespace desc = zeb::tsgen::desc;

// The database returns these as decimal text, so the expected rows below read 257 for 0x101, 17
// for 0x11 and 8564 for 0x2174.
constexpr u16 kSid = 0x101, kTsid = 0x11, kOnid = 0x2174;
// Has to agree with the 60 minutes that SetUp gives to dt_set_local_time_offset: utc() takes these
// 3600 seconds off a start, and the stored rows are expected to have them back.
constexpr i64 kOffset = 3600;  // the TOT's +01:00

struct Change {
    int type;
    EPG_EventChangeInfo_t info;
};

// Notices arrive through record() from the EIT tasks while the test reads them from its own
// thread, so both sides go through the lock.
struct Changes {
    std::mutex lock;
    std::vector<Change> seen;
    // Swapping empties the list under the lock, so a call returns just the notices since the
    // previous one. Tests use it both to check notices and to throw away those of a preparing
    // step.
    std::vector<Change> take() {
        std::lock_guard<std::mutex> guard(lock);
        std::vector<Change> out;
        out.swap(seen);
        return out;
    }
};

// The user pointer has to be the Changes object passed at registration, as the cast cannot check
// it. The info is stored by value, so it can be read after the callback has returned.
void record(void *user, int type, EPG_EventChangeInfo_t info) {
    auto *changes = static_cast<Changes *>(user);
    std::lock_guard<std::mutex> guard(changes->lock);
    changes->seen.push_back({type, info});
}

class EitCollection : public zeb::test::EpgDbTest {
protected:
    // Clock and offset are set before EPG_Init and before anything is sent, because the seven-day
    // window depends on today and sections are dropped without an offset. Today is 10 March 2024,
    // noon, in each test of this fixture.
    void SetUp() override {
        EpgDbTest::SetUp();
        const KS_WallTime_t noon{2024, 3, 10, 0, 12, 0, 0};
        dt_set_local_time(&noon);
        dt_set_local_time_offset(60, 1);
        ASSERT_EQ(EPG_Init(), 0);
        midnight_ = EPG_TransDateTimeToTimeStamp(2024, 3, 10, 0, 0, 0);
        // 604800 is 7 × 86400, so the horizon is local midnight on 17 March.
        horizon_ = midnight_ + 604800;
        EPG_RegisterEventInfoChangeExCallback(&changes_, record);
    }
    // The callback holds a pointer to changes_, which goes with the fixture. Left registered, it
    // would be called with a dangling pointer by the next section stored in this process.
    void TearDown() override { EPG_RegisterEventInfoChangeExCallback(nullptr, nullptr); }

    // The UTC start that is stored as this local time.
    static zeb::tsgen::UtcSeconds utc(u64 local) { return static_cast<zeb::tsgen::UtcSeconds>(local) - kOffset; }

    // Takes the start in local time and puts UTC in the event, as a broadcast would. The constants
    // become running_status 4 and free_CA_mode 0 in the rows, and the title "Film" brings the text
    // "Text Film". Descriptors in `more` follow the short event in the loop.
    static EitEvent event(u16 id, u64 localStart, u32 duration, const std::string &title,
                          std::vector<Bytes> more = {}) {
        EitEvent e{id, utc(localStart), duration, 4, false, {desc::shortEvent("deu", title, "Text " + title)}};
        for (Bytes &d : more) e.descriptors.push_back(std::move(d));
        return e;
    }

    // Queues all the sections first and then waits for the tasks to become idle, so the SQL checks
    // and take() that follow see the finished result. A failed ASSERT leaves only this function;
    // the calling test goes on.
    static void send(u32 kind, const std::vector<Bytes> &sections) {
        for (const Bytes &s : sections) ASSERT_EQ(EPG_SendCmd(0, kind, s.data(), static_cast<u32>(s.size())), 1);
        ASSERT_TRUE(zeb::epg::waitUntilIdle(20000));
    }
    // The version decides whether a section is taken: a repeated version for the same service
    // writes nothing, so a test that wants a change has to raise it. `actual` goes both into the
    // command kind and into the section, which keeps the two in step.
    static void sendPf(u8 version, const std::optional<EitEvent> &present, const std::optional<EitEvent> &following,
                       bool actual = true) {
        send(actual ? EPG_EIT_PF_ACTUAL : EPG_EIT_PF_OTHER,
             zeb::tsgen::buildEitPresentFollowing({kSid, kTsid, kOnid, version, actual}, present, following));
    }
    void sendSchedule(u8 version, const std::vector<EitEvent> &events, u16 sid = kSid) {
        // Segments count from the UTC midnight before the local one.
        for (const auto &table : zeb::tsgen::buildEitSchedule({sid, kTsid, kOnid, version, true},
                                                              utc(midnight_) - 86400, events)) {
            // Each sub-table is finished before the next one is sent, because send() waits for the
            // tasks.
            send(EPG_EIT_SCHEDULE_ACTUAL, table);
        }
    }

    // start_time is a text column, and text order would put "1000" before "999". The cast sorts by
    // value, so expected lists can be written in the order of time.
    std::vector<std::string> rows(const std::string &table, const std::string &columns = "start_time") const {
        return rawRows("SELECT " + columns + " FROM " + table + " ORDER BY CAST(start_time AS INTEGER)");
    }
    std::string count(const std::string &table) const { return rawValue("SELECT COUNT(*) FROM " + table); }

    Changes changes_;
    u64 midnight_ = 0;
    u64 horizon_ = 0;
};

std::string str(u64 v) { return std::to_string(v); }

// A section that comes before the offset is known must not be remembered as seen. The second
// section has the same version 1 and is still expected to be written, which would fail if the
// dropped one had left its version behind. Its start goes out as 09:00 UTC and is stored as 10:00
// local time.
TEST_F(EitCollection, SectionsWaitForTheTimeOffsetAndCarryIt) {
    dt_set_local_time_offset(0, 0);
    sendPf(1, event(1, midnight_ + 36000, 1800, "Vor dem TOT"), std::nullopt);
    EXPECT_EQ(count("eit_pf_table"), "0") << "no offset yet: dropped";
    dt_set_local_time_offset(60, 1);
    sendPf(1, event(1, midnight_ + 36000, 1800, "Nach dem TOT"), std::nullopt);
    EXPECT_EQ(rows("eit_pf_table", "tansport_stream_id,original_network_id,service_id,version_number,event_id,"
                                   "start_time,duration,running_status,free_CA_mode"),
              (std::vector<std::string>{"17|8564|257|1|1|" + str(midnight_ + 36000) + "|1800|4|0"}));
    EXPECT_EQ(rows("eit_pf_short_event_table", "ISO_639_language_code,event_name,short_event_text_description"),
              (std::vector<std::string>{"deu|Nach dem TOT|Text Nach dem TOT"}));
    // One notice in all: the dropped section gave none, and the single event of the second one
    // gives a single date.
    const std::vector<Change> seen = changes_.take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].type, EPG_CHANGE_PF);
    EXPECT_EQ(seen[0].info.service_id, kSid);
    EXPECT_EQ(seen[0].info.transport_stream_id, kTsid);
    EXPECT_EQ(seen[0].info.original_network_id, kOnid);
    ASSERT_EQ(seen[0].info.dateCount, 1u);
    EXPECT_EQ(seen[0].info.dates[0].year, 2024u);
    EXPECT_EQ(seen[0].info.dates[0].month, 3);
    EXPECT_EQ(seen[0].info.dates[0].day, 10);
}

// Both edges of the window at once. Event 1 ends exactly at midnight and is left out, event 2
// starts there and is kept, event 3 starts exactly on the horizon and is kept, event 4 lies behind
// it. Event 4 starts at horizon + 3601, one second after event 3 ends, so it is the window that
// removes it and not an overlap.
TEST_F(EitCollection, TheScheduleKeepsToTheSevenDayWindow) {
    sendSchedule(1, {event(1, midnight_ - 3600, 3600, "Endet um Mitternacht"),
                     event(2, midnight_, 3600, "Beginnt um Mitternacht"),
                     event(3, horizon_, 3600, "Beginnt am Horizont"),
                     event(4, horizon_ + 3601, 3600, "Nach dem Horizont")});
    EXPECT_EQ(rows("eit_Schedule_table"), (std::vector<std::string>{str(midnight_), str(horizon_)}));
    // One language per event, so two kept events mean two short event rows.
    EXPECT_EQ(count("eit_Schedule_short_event_table"), "2");
}

TEST_F(EitCollection, PresentFollowingRepeatsWriteOnceAndANewVersionReplacesEveryTable) {
    const u64 t = midnight_ + 40000;
    // Gives the event a row in each of the four tables checked below. The extended text is short
    // enough for one descriptor, so the first piece, [0], is all of it.
    auto present = [&](const std::string &title, u8 nibbles) {
        return event(7, t, 3600, title, {desc::content({{nibbles, 0}}), desc::extendedEvent("deu", "Lang " + title)[0]});
    };
    sendPf(3, present("Alt", 0x43), std::nullopt);
    ASSERT_EQ(changes_.take().size(), 1u);
    sendPf(3, present("Alt", 0x43), std::nullopt);
    // take() above emptied the list, so a second write of version 3 would show up here as a new
    // notice.
    EXPECT_TRUE(changes_.take().empty()) << "same version: nothing written";
    EXPECT_EQ(count("eit_pf_table"), "1");

    sendPf(4, present("Neu", 0x21), std::nullopt);
    EXPECT_EQ(rows("eit_pf_table", "version_number"), (std::vector<std::string>{"4"}));
    EXPECT_EQ(rows("eit_pf_short_event_table", "event_name"), (std::vector<std::string>{"Neu"}));
    // Without items the two item columns hold a single space each, hence the expected " | |"
    // before the text.
    EXPECT_EQ(rows("eit_pf_extented_event_table", "item_description_char,item_char,extended_event_text_char"),
              (std::vector<std::string>{" | |Lang Neu"}));
    // 0x21 is split into its nibbles 2 and 1; the second byte of the pair is 0 and gives the user
    // nibbles 0 and 0.
    EXPECT_EQ(rows("eit_pf_content_table", "content_nibble_level_1,content_nibble_level_2,user_nibble_1,user_nibble_2"),
              (std::vector<std::string>{"2|1|0|0"}));
    const std::vector<Change> seen = changes_.take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].type, EPG_CHANGE_PF);
}

// A sub-table sent ahead (current_next_indicator 0) is not yet valid: taking it would show the next
// programme now, and the current version sent after it would be written again.
TEST_F(EitCollection, ASectionSentAheadIsNotTaken) {
    const u64 t = midnight_ + 45000;
    sendPf(1, event(7, t, 3600, "Jetzt"), std::nullopt);
    Bytes ahead = zeb::tsgen::buildEitPresentFollowing({kSid, kTsid, kOnid, 2, true}, event(8, t, 3600, "Bald"),
                                                       std::nullopt)[0];
    // Bit 0 of byte 5 is current_next_indicator; the version number sits in the bits above it and
    // stays 2. The CRC is left as built. That does not decide the outcome, since other tests here
    // have changed sections with an outdated CRC taken.
    ahead[5] = static_cast<u8>(ahead[5] & ~0x01);
    // Drops the notice of the first section, so that the empty list at the end speaks for the one
    // sent ahead.
    changes_.take();
    send(EPG_EIT_PF_ACTUAL, {ahead});
    EXPECT_EQ(rows("eit_pf_short_event_table", "event_name"), (std::vector<std::string>{"Jetzt"}));
    EXPECT_TRUE(changes_.take().empty());
}

// Neither new start equals an old one, so replacing rows by start time alone would leave four. The
// new present event runs from t + 300 to t + 4500 and overlaps both old rows, t to t + 3600 and t
// + 3600 to t + 5400.
TEST_F(EitCollection, AMovedPresentEventLeavesOneRow) {
    const u64 t = midnight_ + 50000;
    sendPf(1, event(9, t, 3600, "Film"), event(10, t + 3600, 1800, "Danach"));
    EXPECT_EQ(rows("eit_pf_table"), (std::vector<std::string>{str(t), str(t + 3600)}));
    // Five minutes later, ten minutes longer: the old present and following rows go.
    sendPf(2, event(9, t + 300, 4200, "Film"), event(10, t + 4500, 1800, "Danach"));
    EXPECT_EQ(rows("eit_pf_table", "start_time,event_id"),
              (std::vector<std::string>{str(t + 300) + "|9", str(t + 4500) + "|10"}));
    EXPECT_EQ(count("eit_pf_short_event_table"), "2");
}

// Three ways in which a new version displaces rows: a different start that overlaps, the same
// start, and the same start with a longer duration. After each step the event, short event and
// content tables have to agree, so that no text or genre is left behind without its event.
TEST_F(EitCollection, ScheduleOverlapsAndNewVersionsReplaceRowsInEveryTable) {
    const u64 t = midnight_ + 86400;
    sendSchedule(1, {event(1, t, 1800, "Eins", {desc::content({{0x10, 0}})}), event(2, t + 1800, 1800, "Zwei"),
                     event(3, t + 3600, 1800, "Drei")});
    EXPECT_EQ(count("eit_Schedule_table"), "3");
    changes_.take();
    // One event over the first two (another start): both go.
    sendSchedule(2, {event(4, t - 600, 3000, "Lang")});
    // Event 4 runs from t - 600 to t + 2400. It covers event 1 and cuts into event 2, which starts
    // at t + 1800; event 3 starts at t + 3600 and stays, although version 2 no longer lists it.
    EXPECT_EQ(rows("eit_Schedule_table", "event_id"), (std::vector<std::string>{"4", "3"}));
    EXPECT_EQ(rows("eit_Schedule_short_event_table", "event_name"), (std::vector<std::string>{"Lang", "Drei"}));
    EXPECT_EQ(count("eit_Schedule_content_table"), "0");
    std::vector<Change> seen = changes_.take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].type, EPG_CHANGE_SCHEDULE);

    // The same start in a new version replaces its rows.
    sendSchedule(3, {event(3, t + 3600, 1800, "Drei neu", {desc::content({{0x40, 0x12}})})});
    // Event 4 keeps version 2, since the new section does not touch its time; only the row with
    // the same start changes to 3.
    EXPECT_EQ(rows("eit_Schedule_table", "event_id,version_number"), (std::vector<std::string>{"4|2", "3|3"}));
    EXPECT_EQ(rows("eit_Schedule_short_event_table", "event_name"), (std::vector<std::string>{"Lang", "Drei neu"}));
    // 0x40 gives the first level 4, and the user byte 0x12 is split into 1 and 2.
    EXPECT_EQ(rows("eit_Schedule_content_table", "content_nibble_level_1,user_nibble_1,user_nibble_2"),
              (std::vector<std::string>{"4|1|2"}));

    // The same start in a new version, now running over the next event: that one goes too.
    sendSchedule(4, {event(4, t - 600, 6000, "Sehr lang")});
    // From t - 600, 6000 seconds reach to t + 5400, exactly the end of event 3, which is therefore
    // covered and goes with its genre row.
    EXPECT_EQ(rows("eit_Schedule_table", "event_id,version_number"), (std::vector<std::string>{"4|4"}));
    EXPECT_EQ(rows("eit_Schedule_short_event_table", "event_name"), (std::vector<std::string>{"Sehr lang"}));
    EXPECT_EQ(count("eit_Schedule_content_table"), "0");
}

TEST_F(EitCollection, OneNoticePerSectionListsEachDayOnce) {
    const u64 t = midnight_ + 3600;
    // Events b and c both start on 11 March, at 01:00 and 01:30. Four events thus fall on three
    // days, and the notice should name the 11th once.
    EitEvent a = event(1, t, 1800, "A"), b = event(2, t + 86400, 1800, "B"), c = event(3, t + 86400 + 1800, 1800, "C"),
             d = event(4, t + 2 * 86400, 1800, "D");
    EitService id{kSid, kTsid, kOnid, 1, true};
    // One hand-made section with all four events (the builder would cut them into segments).
    const std::vector<Bytes> pf = zeb::tsgen::buildEitPresentFollowing(id, a, std::nullopt);
    Bytes section = pf[0];
    // The last four bytes are the CRC; they have to go before more events can be appended.
    section.resize(section.size() - 4);
    for (const EitEvent *e : {&b, &c, &d}) {
        const Bytes one = zeb::tsgen::buildEitPresentFollowing(id, *e, std::nullopt)[0];
        // The event loop starts at byte 14, behind the EIT header, and ends before the CRC, so
        // this copies one event with its descriptors and nothing else.
        section.insert(section.end(), one.begin() + 14, one.end() - 4);
    }
    // Four zero bytes take the place of the CRC, so that the length is right. The test relies on
    // the EIT tasks taking such a section.
    section.resize(section.size() + 4, 0);
    // Table 0x50 is the first schedule table of the actual transport stream. The present/following
    // header has the same layout, so apart from this byte only the length needs changing.
    section[0] = 0x50;
    // section_length counts the bytes after its own field, which ends at byte 2. Its upper four
    // bits share byte 1 with the flags, set here by 0xF0.
    const size_t length = section.size() - 3;
    section[1] = static_cast<u8>(0xF0 | length >> 8);
    section[2] = static_cast<u8>(length);
    send(EPG_EIT_SCHEDULE_ACTUAL, {section});
    const std::vector<Change> seen = changes_.take();
    ASSERT_EQ(seen.size(), 1u);
    ASSERT_EQ(seen[0].info.dateCount, 3u);
    EXPECT_EQ(seen[0].info.dates[0].day, 10);
    EXPECT_EQ(seen[0].info.dates[1].day, 11);
    EXPECT_EQ(seen[0].info.dates[2].day, 12);
    // Entries past dateCount are expected to be zero.
    EXPECT_EQ(seen[0].info.dates[3].day, 0);

    // Without a callback the rows are still written.
    EPG_RegisterEventInfoChangeExCallback(nullptr, nullptr);
    sendPf(1, event(5, t, 600, "Ohne Rückruf"), std::nullopt);
    EXPECT_EQ(count("eit_pf_table"), "1");
}

// Descriptors built byte by byte.
Bytes descriptorOf(u8 tag, const Bytes &body) {
    Bytes d(2 + body.size());
    d[0] = tag;
    // The length field is one byte, so a body may have 255 bytes at most. Callers keep to this.
    d[1] = static_cast<u8>(body.size());
    std::copy(body.begin(), body.end(), d.begin() + 2);
    return d;
}

std::string text(const Bytes &b) { return std::string(b.begin(), b.end()); }

// Puts the text bytes in as they are, without choosing a character table, so a test can set the
// table byte itself or leave it out. Both lengths are single bytes and the language must have
// three characters.
Bytes shortEventBytes(const std::string &language, const Bytes &name, const Bytes &eventText) {
    const std::string body = language + char(name.size()) + text(name) + char(eventText.size()) + text(eventText);
    return descriptorOf(0x4D, Bytes(body.begin(), body.end()));
}

// The first byte holds the descriptor's number in the upper nibble and the last number in the
// lower one: 1 of 1 gives 0x11. The zero after the language is the length of the item list. With 6
// bytes besides the text, 249 is the longest text that fits a body of 255.
Bytes extendedBytes(u8 number, u8 last, const std::string &language, const Bytes &extendedText) {
    const std::string body = char(number << 4 | last) + language + char(0) + char(extendedText.size()) + text(extendedText);
    return descriptorOf(0x4E, Bytes(body.begin(), body.end()));
}

Bytes bytes(const std::string &s) { return Bytes(s.begin(), s.end()); }

// "DEU" and "deu" count as one language, stored in lower case, and the first descriptor wins. With
// German first, nine of the ten languages in the list still fit, up to "por"; "fin" would be the
// eleventh and is left out. The two German extended pieces of 200 bytes join to 400, while the
// five English ones make 1245 bytes and are cut to 1023.
TEST_F(EitCollection, DescriptorRules) {
    std::vector<Bytes> descriptors{shortEventBytes("DEU", bytes("Erster"), bytes("bleibt")),
                                   shortEventBytes("deu", bytes("Zweiter"), bytes("fällt weg"))};
    const char *languages[] = {"eng", "fra", "ita", "ces", "slk", "pol", "nld", "spa", "por", "fin"};
    for (const char *l : languages) descriptors.push_back(shortEventBytes(l, bytes(l), {}));
    // A text that reaches the end of the descriptor is taken with the name.
    descriptors.push_back(extendedBytes(0, 1, "deu", Bytes(200, 'a')));
    descriptors.push_back(extendedBytes(1, 1, "deu", Bytes(200, 'b')));
    for (int i = 0; i < 5; ++i) descriptors.push_back(extendedBytes(static_cast<u8>(i), 4, "eng", Bytes(249, 'x')));
    EitEvent e{1, utc(midnight_ + 7200), 600, 4, true, descriptors};
    sendPf(1, e, std::nullopt);
    EXPECT_EQ(rows("eit_pf_table", "free_CA_mode"), (std::vector<std::string>{"1"}));
    const std::vector<std::string> shorts =
        rawRows("SELECT ISO_639_language_code,event_name,short_event_text_description FROM eit_pf_short_event_table");
    ASSERT_EQ(shorts.size(), 10u) << "ten languages at most, the first per language";
    EXPECT_EQ(shorts[0], "deu|Erster|bleibt");
    EXPECT_EQ(shorts[9], "por|por|");
    EXPECT_EQ(rawValue("SELECT length(extended_event_text_char) FROM eit_pf_extented_event_table WHERE "
                       "ISO_639_language_code = 'deu'"),
              "400");
    EXPECT_EQ(rawValue("SELECT length(extended_event_text_char) FROM eit_pf_extented_event_table WHERE "
                       "ISO_639_language_code = 'eng'"),
              "1023");
}

// Texts in three-byte and UCS-2 tables are kept as 0x15 and UTF-8; others byte for byte.
TEST_F(EitCollection, TextsInThreeByteAndUcs2TablesAreStoredAsUtf8) {
    // Part 2 of ISO 8859 is announced by three bytes in front of the text, which is why the stored
    // form differs from the one sent.
    const zeb::tsgen::TextCoding czech{zeb::tsgen::CharTable::Iso8859, 2};
    // 0x11 announces two-byte characters, high byte first: 0x01 0x60 is U+0160, the "Š".
    const Bytes ucs2{0x11, 0x01, 0x60, 0x00, 'k', 0x00, 'o', 0x00, 'l', 0x00, 'a'};  // "Škola"
    const Bytes latin{0x05, 'T', 0xFC, 'r', 'k'};  // ISO 8859-9, one byte
    std::vector<Bytes> descriptors{desc::shortEvent("ces", "Zprávy z domova", "Počasí", czech),
                                   shortEventBytes("slk", ucs2, ucs2), shortEventBytes("tur", latin, latin)};
    // Extended text in pieces: one 0x15, cut between characters at 1023 bytes.
    std::string longText;
    // Each "ř" takes one byte in ISO 8859-2 but two in UTF-8. The 700 characters would become 1401
    // bytes with the table byte, so the limit has to be applied to the converted text.
    for (int i = 0; i < 700; ++i) longText += "ř";
    for (Bytes &d : desc::extendedEvent("ces", longText, czech)) descriptors.push_back(std::move(d));
    sendPf(1, EitEvent{1, utc(midnight_ + 7200), 600, 4, false, descriptors}, std::nullopt);

    auto value = [&](const std::string &sql) {
        const std::string v = rawValue(sql);
        return v;
    };
    EXPECT_EQ(value("SELECT event_name FROM eit_pf_short_event_table WHERE ISO_639_language_code = 'ces'"),
              "\x15Zprávy z domova");
    EXPECT_EQ(value("SELECT short_event_text_description FROM eit_pf_short_event_table WHERE "
                    "ISO_639_language_code = 'ces'"),
              "\x15Počasí");
    EXPECT_EQ(value("SELECT event_name FROM eit_pf_short_event_table WHERE ISO_639_language_code = 'slk'"),
              "\x15Škola");
    // The one-byte table 0x05 is not converted: its table byte and the 0xFC for "ü" come back
    // unchanged.
    EXPECT_EQ(value("SELECT event_name FROM eit_pf_short_event_table WHERE ISO_639_language_code = 'tur'"),
              std::string(latin.begin(), latin.end()));
    const std::string extended =
        value("SELECT extended_event_text_char FROM eit_pf_extented_event_table WHERE ISO_639_language_code = 'ces'");
    std::string expected = "\x15";
    for (int i = 0; i < 511; ++i) expected += "ř";
    EXPECT_EQ(extended, expected) << "1 + 511 × 2 bytes: the next character would pass 1023";
}

// Extended texts in the two-byte tables come in pieces that each repeat the table byte; the stored
// text keeps one, and its cut at 1023 bytes falls between characters.
TEST_F(EitCollection, ExtendedTextsInTwoByteTablesKeepOneTableByteAndWholeCharacters) {
    struct Table {
        const char *language;
        u8 selector;
        Bytes character;
    };
    // For each of these tables, one character of two bytes that both have the top bit set. A cut
    // or a table byte in the middle of a pair would shift all that follows and show in the
    // comparison.
    const Table tables[] = {{"kor", 0x12, {0xB0, 0xA1}}, {"chi", 0x13, {0xD6, 0xD0}}, {"zho", 0x14, {0xA4, 0xA4}}};
    std::vector<Bytes> descriptors;
    for (const Table &t : tables) {
        for (u8 number = 0; number < 5; ++number) {
            // 249 bytes a piece; the first starts with a one-byte letter, so character pairs sit at odd offsets.
            Bytes piece{t.selector};
            if (number == 0) piece.push_back('A');
            while (piece.size() + 2 <= 249) piece.insert(piece.end(), t.character.begin(), t.character.end());
            descriptors.push_back(extendedBytes(number, 4, t.language, piece));
        }
    }
    sendPf(1, EitEvent{1, utc(midnight_ + 7200), 600, 4, false, descriptors}, std::nullopt);
    for (const Table &t : tables) {
        SCOPED_TRACE(t.language);
        // Braces make a string of exactly these two characters, the one table byte that is kept
        // and the letter.
        std::string expected{char(t.selector), 'A'};
        for (int i = 0; i < 510; ++i) expected += text(t.character);
        EXPECT_EQ(rawValue(std::string("SELECT extended_event_text_char FROM eit_pf_extented_event_table WHERE "
                                       "ISO_639_language_code = '") + t.language + "'"),
                  expected)
            << "2 + 510 x 2 bytes: the next character would pass 1023";
    }
}

// The dropped sections and the accepted one share version 1. That the last is still taken shows
// that a refused section does not count as seen.
TEST_F(EitCollection, BrokenSectionsAreDroppedWhole) {
    const u64 t = midnight_ + 7200;
    Bytes good = zeb::tsgen::buildEitPresentFollowing({kSid, kTsid, kOnid, 1, true}, event(1, t, 600, "Gut"),
                                                      std::nullopt)[0];
    Bytes longer = good;
    longer[2] = static_cast<u8>(longer[2] + 1);  // section_length one past the bytes received
    Bytes otherTable = good;
    otherTable[0] = 0x4A;
    Bytes lyingEvent = good;
    // The first event starts at byte 14, and byte 11 of its fixed 12-byte part is the low byte of
    // descriptors_loop_length. The section length stays correct, so only the descriptors are in
    // doubt, not the event.
    lyingEvent[14 + 11] = 0xFF;  // descriptors_loop_length past the section
    send(EPG_EIT_PF_ACTUAL, {longer, otherTable, Bytes(good.begin(), good.begin() + 17)});
    EXPECT_EQ(count("eit_pf_table"), "0");
    send(EPG_EIT_PF_ACTUAL, {lyingEvent});
    EXPECT_EQ(count("eit_pf_table"), "1") << "the event is taken without its descriptors";
    EXPECT_EQ(count("eit_pf_short_event_table"), "0");
    // A command kind of 5 and a null pointer are turned down at the call, with 0 in place of the 1
    // that send() expects.
    EXPECT_EQ(EPG_SendCmd(0, 5, good.data(), static_cast<u32>(good.size())), 0);
    EXPECT_EQ(EPG_SendCmd(0, 1, nullptr, 10), 0);
}

// A section counts as seen only once it has been written. Version 1 is sent twice: the first time
// no write can succeed, and the second time it must not be taken for a repetition.
TEST_F(EitCollection, ASectionWrittenWhileTheFileIsLockedIsWholeAfterItsNextRepetition) {
    const u64 t = midnight_ + 86400;
    const std::vector<EitEvent> events{event(1, t, 1800, "Eins"), event(2, t + 1800, 1800, "Zwei")};
    ASSERT_EQ(initSqliteDB(), 0);
    sqlite3 *holder = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath().c_str(), &holder), SQLITE_OK);
    // An exclusive transaction keeps other connections from writing until it is committed. It
    // stays open across sendSchedule, which returns only after the tasks have given the sections
    // up.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
    sendSchedule(1, events);
    // The lock has to be gone before the counts below, which read through a connection of their
    // own.
    sqlite3_exec(holder, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    EXPECT_EQ(count("eit_Schedule_table"), "0");
    EXPECT_TRUE(changes_.take().empty());

    sendSchedule(1, events);
    EXPECT_EQ(count("eit_Schedule_table"), "2");
    EXPECT_EQ(count("eit_Schedule_short_event_table"), "2");
}

// The event row and its short event belong together. With the second table missing, the first
// insert has to be undone as well, and the task has to become idle instead of trying for ever.
TEST_F(EitCollection, AMissingTableGivesTheSectionUpWholeWithoutSpinning) {
    const u64 t = midnight_ + 7200;
    const EitEvent e = event(1, t, 600, "Ohne Tabelle");
    sendPf(1, e, std::nullopt);
    ASSERT_EQ(count("eit_pf_table"), "1");
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(dbPath().c_str(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 5000);
        // The old event row is deleted too, so that a count of 0 afterwards can only mean that the
        // new row was taken back.
        ASSERT_EQ(sqlite3_exec(db, "DELETE FROM eit_pf_table; DROP TABLE eit_pf_short_event_table;", nullptr, nullptr,
                               nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    sendPf(2, event(1, t, 600, "Ohne Tabelle"), std::nullopt);
    EXPECT_EQ(count("eit_pf_table"), "0") << "the event row went back with the failed short event";
    // Creates the dropped table again. Version 2 is then sent a second time and accepted, since
    // its first attempt failed.
    ASSERT_EQ(initSqliteDB(), 0);
    sendPf(2, event(1, t, 600, "Wieder da"), std::nullopt);
    EXPECT_EQ(rows("eit_pf_short_event_table", "event_name"), (std::vector<std::string>{"Wieder da"}));
    EXPECT_EQ(count("eit_pf_table"), "1");
}

}  // namespace
