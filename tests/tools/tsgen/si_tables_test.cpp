// Tables of the SI builders, decoded by libdvbpsi: what was built is what an independent decoder reads.

#include "si/descriptors.h"
#include "si/sections.h"
#include "si/tables.h"
#include "si/ts_packets.h"
#include "si_collector.h"

#include <dvbpsi/dr_40.h>
#include <dvbpsi/dr_41.h>
#include <dvbpsi/dr_48.h>
#include <dvbpsi/dr_4d.h>
#include <dvbpsi/dr_54.h>
#include <dvbpsi/dr_56.h>
#include <dvbpsi/dr_58.h>
#include <dvbpsi/dr_59.h>
#include <dvbpsi/dr_5a.h>
#include <dvbpsi/dr_83.h>

#include <gtest/gtest.h>

#include <array>

namespace zeb::tsgen {
namespace {

using test::RawDescriptor;
using test::SiCollector;

// Sections are sent twice, as a carousel would: libdvbpsi hands an EIT over only once its sections
// come round again.
SiCollector &collect(SiCollector &si, uint16_t pid, const std::vector<Bytes> &sections) {
    // One packetizer serves both rounds, so any count it keeps from packet to packet runs on. A
    // decoder checks the continuity counter per PID and would see a jump if it restarted.
    TsPacketizer p(pid);
    for (int round = 0; round < 2; ++round)
        for (const TsPacket &packet : p.sections(sections)) si.push(packet.data());
    // The caller's collector comes back with its earlier tables still in it, so tables from
    // several PIDs can be gathered by repeated calls.
    return si;
}

// Decoded text fields are byte arrays with a length and no terminator, and may hold a NUL inside a
// character table prefix, so the length decides.
std::string str(const uint8_t *p, size_t n) { return std::string(reinterpret_cast<const char *>(p), n); }

// Builds one DVB-T and one DVB-T2 stream in a single NIT and reads the fields back, through
// libdvbpsi decoders where they exist.
TEST(SiTables, NitCarriesNameServicesDeliveryAndChannelNumbers) {
    desc::TerrestrialDelivery t;
    t.centreFrequencyHz = 474000000;
    desc::T2Delivery t2;
    t2.plpId = 1;
    t2.t2SystemId = 0x8001;
    t2.bandwidth = desc::bandwidthCode(8, true);
    // One cell with one frequency and no subcells, which fixes the length of the descriptor
    // checked at the end.
    t2.cells.push_back({0x0007, {482000000}});
    const std::vector<NitTransportStream> streams{
        {1, 0xFF10, {desc::serviceList({{0x101, 0x01}, {0x102, 0x02}}), desc::terrestrialDelivery(t),
                     desc::logicalChannels({{0x101, true, 1}, {0x102, false, 1000}})}},
        {3, 0xFF10, {desc::t2Delivery(t2)}},
    };
    SiCollector si;
    collect(si, kNitPid, buildNit(true, 0xFF10, 5, {desc::networkName("Zeb Netz")}, streams));
    // Decoder errors come first, because a refused section would otherwise show up merely as a
    // missing table.
    ASSERT_TRUE(si.errors.empty()) << si.errors.front();
    // The table was sent in two rounds but counts once: a repeat with the same version is not
    // handed over again.
    ASSERT_EQ(si.nits.size(), 1u);
    const test::DecodedNit &nit = si.nits[0];
    // 0x40 is the NIT of the actual network, chosen by the first argument of buildNit.
    EXPECT_EQ(nit.tableId, 0x40);
    EXPECT_EQ(nit.networkId, 0xFF10);
    EXPECT_EQ(nit.version, 5);
    // at(0) throws if the descriptor is missing, which fails the test instead of reading past the
    // end.
    auto name = test::decodeDescriptor(nit.descriptors.at(0), dvbpsi_DecodeNetworkNameDr);
    ASSERT_TRUE(name);
    EXPECT_EQ(str(name->i_name_byte, name->i_name_length), "Zeb Netz");
    ASSERT_EQ(nit.streams.size(), 2u);

    const auto &first = nit.streams[0];
    EXPECT_EQ(first.transportStreamId, 1);
    auto list = test::decodeDescriptor(*test::withTag(first.descriptors, 0x41).at(0), dvbpsi_DecodeServiceListDr);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->i_service_count, 2);
    EXPECT_EQ(list->i_service[1].i_service_id, 0x102);
    EXPECT_EQ(list->i_service[1].i_service_type, 0x02);
    auto terr = test::decodeDescriptor(*test::withTag(first.descriptors, 0x5A).at(0), dvbpsi_DecodeTerrDelivSysDr);
    ASSERT_TRUE(terr);
    EXPECT_EQ(terr->i_centre_frequency, 47400000u);  // units of 10 Hz
    EXPECT_EQ(terr->i_bandwidth, 0);                 // 8 MHz
    // The test sets just the centre frequency, so these two values come from the defaults: 2 is
    // 64-QAM and 1 is the 8k mode.
    EXPECT_EQ(terr->i_constellation, 2);
    EXPECT_EQ(terr->i_transmission_mode, 1);
    auto lcn = test::decodeDescriptor(*test::withTag(first.descriptors, 0x83).at(0), dvbpsi_DecodeLCNDr);
    ASSERT_TRUE(lcn);
    ASSERT_EQ(lcn->i_number_of_entries, 2);
    EXPECT_EQ(lcn->p_entries[0].i_logical_channel_number, 1);
    EXPECT_TRUE(lcn->p_entries[0].b_visible_service_flag);
    // 1000 needs the full ten bits of the field, so its upper two bits, which share a byte with
    // the visible flag, are covered too.
    EXPECT_EQ(lcn->p_entries[1].i_logical_channel_number, 1000);
    EXPECT_FALSE(lcn->p_entries[1].b_visible_service_flag);
    // Reserved bits are sent as ones, as broadcasts do.
    EXPECT_EQ(test::withTag(first.descriptors, 0x83).at(0)->body[2] & 0x7C, 0x7C);

    // libdvbpsi has no decoder for the T2 delivery descriptor: its fields by hand.
    const std::vector<uint8_t> &body = test::withTag(nit.streams[1].descriptors, 0x7F).at(0)->body;
    // 1 byte of extension tag, 1 of PLP id, 2 of system id, 2 of flags, 2 of cell id, 4 of
    // frequency and 1 of subcell length make 13. The check also guards the indexing below.
    ASSERT_EQ(body.size(), 13u);
    EXPECT_EQ(body[0], 0x04);  // descriptor_tag_extension
    EXPECT_EQ(body[1], 1);     // plp_id
    EXPECT_EQ(body[2] << 8 | body[3], 0x8001);
    EXPECT_EQ(body[4] >> 2 & 0x0F, 0);  // bandwidth 8 MHz
    EXPECT_EQ(body[5] & 1, 0);          // no TFS
    EXPECT_EQ(body[6] << 8 | body[7], 0x0007);
    // The frequency is in units of 10 Hz: 482000000 / 10 = 48200000.
    EXPECT_EQ(static_cast<uint32_t>(body[8] << 24 | body[9] << 16 | body[10] << 8 | body[11]), 48200000u);
    EXPECT_EQ(body[12], 0);  // no subcells
}

// Each stream takes a 6-byte header and a service list of 2 + 30 * 3 = 92 bytes, so 40 streams
// need 3920 bytes. A NIT section may have at most 1024, hence at least four sections.
TEST(SiTables, LongNitSpreadsOverSectionsAndStaysWhole) {
    std::vector<NitTransportStream> streams;
    for (uint16_t i = 0; i < 40; ++i) {
        std::vector<desc::ServiceListEntry> services;
        for (uint16_t s = 0; s < 30; ++s) services.push_back({static_cast<uint16_t>(i * 100 + s), 1});
        streams.push_back({static_cast<uint16_t>(i + 1), 1, {desc::serviceList(services)}});
    }
    const std::vector<Bytes> sections = buildNit(true, 7, 0, {desc::networkName("Netz")}, streams);
    ASSERT_GE(sections.size(), 4u);
    for (const Bytes &s : sections) EXPECT_LE(s.size(), kMaxSection);
    SiCollector si;
    collect(si, kNitPid, sections);
    ASSERT_TRUE(si.errors.empty());
    // The decoder joins the sections into one table, so a wrong section number or last section
    // number would show here.
    ASSERT_EQ(si.nits.size(), 1u);
    ASSERT_EQ(si.nits[0].streams.size(), 40u);
    // Streams keep their order across section borders: the one built with i = 39 has id 40.
    EXPECT_EQ(si.nits[0].streams[39].transportStreamId, 40);
    // The network name must arrive once in the joined table, not once per section.
    EXPECT_EQ(si.nits[0].descriptors.size(), 1u);
}

// The three services use the default table, ISO 8859-1 and UTF-8, and also vary the EIT flags and
// the running status, so that swapped flags would be noticed.
TEST(SiTables, SdtNamesKeepTheirCharacterTables) {
    const std::vector<SdtService> services{
        {0x101, true, true, 4, false, {desc::service(0x01, "Zeb Hörfunk", "Zeb Eins")}},
        {0x102, false, true, 1, false, {desc::service(0x02, "Zeb", "Radio Süd", parseTextCoding("iso-8859-1"))}},
        {0x103, true, false, 4, true, {desc::service(0x1F, "Zeb", "Größe", parseTextCoding("utf-8"))}},
    };
    SiCollector si;
    collect(si, kSdtPid, buildSdt(true, 0x0002, 0xFF10, 3, services));
    ASSERT_TRUE(si.errors.empty());
    ASSERT_EQ(si.sdts.size(), 1u);
    const test::DecodedSdt &sdt = si.sdts[0];
    EXPECT_EQ(sdt.tableId, 0x42);
    EXPECT_EQ(sdt.transportStreamId, 2);
    EXPECT_EQ(sdt.originalNetworkId, 0xFF10);
    ASSERT_EQ(sdt.services.size(), 3u);
    // The default table puts the diaeresis, 0xC8, before its letter. The prefix 0x10 0x00 0x01
    // selects ISO 8859-1 and 0x15 selects UTF-8. Literals are split after some escapes because a
    // hex escape swallows following hex digits: without the split, the d of "Süd" would join \xFC.
    struct Expected {
        uint8_t type;
        std::string provider, name;
        bool schedule, pf;
        uint8_t running;
    } const expected[] = {
        {0x01, "Zeb H\xC8o" "rfunk", "Zeb Eins", true, true, 4},
        {0x02, "\x10\x00\x01Zeb", std::string("\x10\x00\x01Radio S\xFC" "d", 12), false, true, 1},
        {0x1F, "\x15Zeb", "\x15Gr\xC3\xB6\xC3\x9F" "e", true, false, 4},
    };
    for (size_t i = 0; i < 3; ++i) {
        auto d = test::decodeDescriptor(sdt.services[i].descriptors.at(0), dvbpsi_DecodeServiceDr);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->i_service_type, expected[i].type);
        // The provider of row 1 has a NUL as its second byte, and a string made from a bare
        // literal stops there. Its 6 bytes are therefore given with an explicit length.
        EXPECT_EQ(str(d->i_service_provider_name, d->i_service_provider_name_length),
                  i == 1 ? std::string("\x10\x00\x01Zeb", 6) : expected[i].provider);
        EXPECT_EQ(str(d->i_service_name, d->i_service_name_length), expected[i].name);
        EXPECT_EQ(sdt.services[i].eitSchedule, expected[i].schedule);
        EXPECT_EQ(sdt.services[i].eitPresentFollowing, expected[i].pf);
        EXPECT_EQ(sdt.services[i].runningStatus, expected[i].running);
    }
}

// Leaves the running status at 0; a test that needs another value sets it on the returned event.
EitEvent event(uint16_t id, const char *start, uint32_t duration, std::vector<Bytes> descriptors) {
    return EitEvent{id, parseUtcTime(start), duration, 0, false, std::move(descriptors)};
}

TEST(SiTables, EitPresentFollowingCarriesTextsInSeveralLanguages) {
    std::string details;
    // In the default table each copy takes 35 bytes, 33 characters with two bytes for each ü, so
    // twelve make 420. An extended event descriptor has room for 249 bytes of text, which gives
    // the two descriptors expected below.
    for (int i = 0; i < 12; ++i) details += "Mit Anna Müller und Jürgen Weiß. ";
    std::vector<Bytes> present{desc::shortEvent("deu", "Tagesschau", "Nachrichten für Köln"), desc::shortEvent("eng", "News", "")};
    for (Bytes &d : desc::extendedEvent("deu", details)) present.push_back(d);
    present.push_back(desc::content({{0x21, 0x00}}));
    EitEvent now = event(0x10, "2026-03-29T00:15:00Z", 30 * 60, present);
    now.runningStatus = 4;
    const EitService service{0x101, 1, 0xFF10, 2, true};
    SiCollector si;
    // The present event runs from 00:15 for 30 minutes, so the following one starts at 00:45
    // without a gap.
    collect(si, kEitPid, buildEitPresentFollowing(service, now, event(0x11, "2026-03-29T00:45:00Z", 90 * 60, {})));
    ASSERT_TRUE(si.errors.empty());
    ASSERT_EQ(si.eits.size(), 1u);
    const test::DecodedEit &eit = si.eits[0];
    // 0x4E is present/following for the actual transport stream. It is a single table, so the last
    // table id is the same.
    EXPECT_EQ(eit.tableId, 0x4E);
    EXPECT_EQ(eit.serviceId, 0x101);
    EXPECT_EQ(eit.transportStreamId, 1);
    EXPECT_EQ(eit.lastTableId, 0x4E);
    ASSERT_EQ(eit.events.size(), 2u);
    const test::DecodedEvent &e = eit.events[0];
    EXPECT_EQ(e.eventId, 0x10);
    EXPECT_EQ(test::formatMjdTime(e.start), "2026-03-29T00:15:00Z");
    EXPECT_EQ(test::bcdDurationSeconds(e.duration), 1800u);
    EXPECT_EQ(e.runningStatus, 4);
    EXPECT_EQ(test::formatMjdTime(eit.events[1].start), "2026-03-29T00:45:00Z");

    const auto shorts = test::withTag(e.descriptors, 0x4D);
    ASSERT_EQ(shorts.size(), 2u);
    auto deu = test::decodeDescriptor(*shorts[0], dvbpsi_DecodeShortEventDr);
    ASSERT_TRUE(deu);
    EXPECT_EQ(str(deu->i_iso_639_code, 3), "deu");
    EXPECT_EQ(str(deu->i_event_name, deu->i_event_name_length), "Tagesschau");
    EXPECT_EQ(str(deu->i_text, deu->i_text_length), "Nachrichten f\xC8ur K\xC8oln");
    auto eng = test::decodeDescriptor(*shorts[1], dvbpsi_DecodeShortEventDr);
    ASSERT_TRUE(eng);
    EXPECT_EQ(str(eng->i_iso_639_code, 3), "eng");
    // An empty text must stay at length 0, without a character table prefix.
    EXPECT_EQ(eng->i_text_length, 0);

    // The extended text comes back whole from its numbered descriptors.
    const auto extended = test::withTag(e.descriptors, 0x4E);
    ASSERT_EQ(extended.size(), 2u);
    std::vector<uint8_t> text;
    for (size_t i = 0; i < extended.size(); ++i) {
        auto x = test::decodeExtendedEvent(*extended[i]);
        ASSERT_TRUE(x);
        // Numbering starts at 0, and the last number is an index, not a count: two descriptors
        // carry 0 and 1, both with last = 1.
        EXPECT_EQ(x->number, static_cast<int>(i));
        EXPECT_EQ(x->last, 1);
        EXPECT_EQ(x->language, "deu");
        text.insert(text.end(), x->text.begin(), x->text.end());
    }
    // Joined in order, the parts must equal the text encoded in one go, so the split may neither
    // drop nor repeat a byte.
    EXPECT_EQ(text, encodeDvbText(details));
    auto content = test::decodeDescriptor(*test::withTag(e.descriptors, 0x54).at(0), dvbpsi_DecodeContentDr);
    ASSERT_TRUE(content);
    ASSERT_EQ(content->i_contents_number, 1);
    EXPECT_EQ(content->p_content[0].i_type, 0x21);
}

// Section header fields of a raw EIT section.
struct EitHeader {
    uint8_t tableId, section, last, segmentLast, lastTable;
};
// The offsets are those of an EIT section, whose own fields push segment_last_section_number to
// byte 12 and last_table_id to byte 13. Nothing checks the length, so the section must have at
// least 14 bytes.
EitHeader header(const Bytes &s) { return {s[0], s[6], s[7], s[12], s[13]}; }

// A schedule table covers four days in 32 segments of three hours, with 8 section numbers reserved
// for each segment. Segment n therefore starts at section n * 8.
TEST(SiTables, EitScheduleFollowsTheSegmentRules) {
    // With this text an event takes 263 bytes, 12 of header and 251 of descriptor. A section of at
    // most 4096 bytes holds 15 of them, so twenty need two. They start within 100 minutes and so
    // stay in segment 0.
    const std::string filler(240, 'x');
    std::vector<EitEvent> events;
    // Segment 0: twenty large events, more than one section holds.
    for (int i = 0; i < 20; ++i)
        events.push_back(EitEvent{static_cast<uint16_t>(i), parseUtcTime("2026-03-29T00:00:00Z") + i * 300, 300, 0, false,
                                  {desc::shortEvent("deu", "Film", filler)}});
    events.push_back(event(100, "2026-03-29T07:00:00Z", 3600, {}));  // segment 2
    // 3 April is five days after 29 March, so 01:00 is hour 121, and 121 / 3 gives segment 40. The
    // first table holds 32, which leaves segment 8 of the second.
    events.push_back(event(101, "2026-04-03T01:00:00Z", 3600, {}));  // day 5: table 0x51, segment 8
    events.push_back(event(102, "2026-03-28T23:00:00Z", 3600, {}));  // before the first day: left out
    const EitService service{0x202, 2, 0xFF10, 0, true};
    // The reference time is 00:30, but segments count from midnight of that day, so the events
    // starting at 00:00 stay in.
    const auto tables = buildEitSchedule(service, parseUtcTime("2026-03-29T00:30:00Z"), events);
    ASSERT_EQ(tables.size(), 2u);

    // Table 0x50: segment 0 in two sections, segment 1 empty, segment 2, and as a later table
    // follows, its empty segments 3 to 31.
    std::vector<std::array<int, 5>> first;
    for (const Bytes &s : tables[0]) {
        const EitHeader h = header(s);
        first.push_back({h.tableId, h.section, h.last, h.segmentLast, h.lastTable});
        EXPECT_LE(s.size(), kMaxEitSection);
    }
    // Two sections for segment 0 and one for each of segments 1 to 31 make 33.
    ASSERT_EQ(first.size(), 33u);
    // The last section number is 31 * 8 = 248. Section numbers jump from 1 to 8 because each
    // segment starts at a multiple of 8, and the segment's last section tells a receiver not to
    // wait for the numbers in between.
    const std::vector<std::array<int, 5>> expectedStart{
        {0x50, 0, 248, 1, 0x51}, {0x50, 1, 248, 1, 0x51}, {0x50, 8, 248, 8, 0x51}, {0x50, 16, 248, 16, 0x51}, {0x50, 24, 248, 24, 0x51}};
    using Headers = std::vector<std::array<int, 5>>;
    EXPECT_EQ(Headers(first.begin(), first.begin() + 5), expectedStart);
    EXPECT_EQ(first.back(), (std::array<int, 5>{0x50, 248, 248, 248, 0x51}));
    // Table 0x51 sends segments 0 to 8, all but the last empty.
    ASSERT_EQ(tables[1].size(), 9u);
    // Segment 8 starts at section 8 * 8 = 64, which is also the last section of this table.
    EXPECT_EQ(header(tables[1].back()).section, 64);
    EXPECT_EQ(header(tables[1].back()).last, 64);

    SiCollector si;
    std::vector<Bytes> all = tables[0];
    all.insert(all.end(), tables[1].begin(), tables[1].end());
    collect(si, kEitPid, all);
    EXPECT_TRUE(si.errors.empty());
    size_t decoded = 0;
    // Events are summed over whatever tables were decoded, so the check does not depend on how the
    // decoder divides the schedule.
    for (const test::DecodedEit &eit : si.eits) decoded += eit.events.size();
    // Twenty events in segment 0 and one each in the two later segments; the event before the
    // first day is not among them.
    EXPECT_EQ(decoded, 22u);
}

TEST(SiTables, TdtAndTotCarryTheTimeAndLocalOffsets) {
    const UtcSeconds now = parseUtcTime("2026-03-29T00:59:58Z");
    // Offsets are in minutes, with the present one before the time of change and the next one
    // after it. The Canadian entry has a region id and negative offsets.
    const std::vector<Bytes> offsets{desc::localTimeOffset({{"DEU", 0, 60, parseUtcTime("2026-03-29T01:00:00Z"), 120},
                                                            {"CAN", 3, -300, parseUtcTime("2026-11-01T06:00:00Z"), -360}})};
    SiCollector si;
    // TDT and TOT share one PID and are told apart by table id, so each round yields 0x70 and then
    // 0x73.
    collect(si, kTdtPid, {buildTdt(now), buildTot(now, offsets)});
    ASSERT_TRUE(si.errors.empty());
    // These tables have no version number, so the repeat is reported again, unlike that of a NIT
    // or SDT.
    ASSERT_EQ(si.times.size(), 4u);  // both rounds
    EXPECT_EQ(si.times[0].tableId, 0x70);
    EXPECT_EQ(test::formatMjdTime(si.times[0].utc), "2026-03-29T00:59:58Z");
    EXPECT_EQ(si.times[1].tableId, 0x73);
    EXPECT_EQ(test::formatMjdTime(si.times[1].utc), "2026-03-29T00:59:58Z");
    auto lto = test::decodeDescriptor(si.times[1].descriptors.at(0), dvbpsi_DecodeLocalTimeOffsetDr);
    ASSERT_TRUE(lto);
    ASSERT_EQ(lto->i_local_time_offsets_number, 2);
    const dvbpsi_local_time_offset_t &de = lto->p_local_time_offset[0];
    EXPECT_EQ(str(de.i_country_code, 3), "DEU");
    EXPECT_EQ(de.i_local_time_offset_polarity, 0);
    EXPECT_EQ(de.i_local_time_offset, 0x0100);  // BCD hh mm
    EXPECT_EQ(test::formatMjdTime(de.i_time_of_change), "2026-03-29T01:00:00Z");
    EXPECT_EQ(de.i_next_time_offset, 0x0200);
    const dvbpsi_local_time_offset_t &ca = lto->p_local_time_offset[1];
    EXPECT_EQ(ca.i_country_region_id, 3);
    EXPECT_EQ(ca.i_local_time_offset_polarity, 1);
    // The sign is in the polarity bit and the field holds the magnitude: -300 minutes becomes
    // polarity 1 and 05:00, in BCD 0x0500. One polarity bit serves both offsets.
    EXPECT_EQ(ca.i_local_time_offset, 0x0500);
    EXPECT_EQ(ca.i_next_time_offset, 0x0600);
}

TEST(SiTables, PatAndPmtListProgramsAndStreamDescriptors) {
    // Stream type 0x06 means private data, so AC-3, teletext and subtitles are recognised by their
    // descriptors alone.
    const std::vector<PmtStream> streams{
        {0x02, 0x111, {}},
        {0x06, 0x113, {desc::iso639Language({{"eng", 0}}), desc::ac3()}},
        {0x06, 0x114, {desc::teletext({{"deu", 1, 1, 0x00}, {"deu", 2, 8, 0x88}})}},
        {0x06, 0x115, {desc::subtitling({{"deu", 0x14, 1, 1}})}},
    };
    SiCollector si;
    // Program 0 points to the NIT instead of a PMT. Service 0x101 is announced on PID 0x100, where
    // the PMT is sent next.
    collect(si, kPatPid, buildPat(1, 0, {{0, kNitPid}, {0x101, 0x100}}));
    collect(si, 0x100, {buildPmt(0x101, 0, 0x111, {}, streams)});
    ASSERT_TRUE(si.errors.empty());
    ASSERT_EQ(si.pats.size(), 1u);
    EXPECT_EQ(si.pats[0].programs, (std::vector<std::pair<uint16_t, uint16_t>>{{0, 0x10}, {0x101, 0x100}}));
    ASSERT_EQ(si.pmts.size(), 1u);
    const test::DecodedPmt &pmt = si.pmts[0];
    EXPECT_EQ(pmt.pcrPid, 0x111);
    ASSERT_EQ(pmt.streams.size(), 4u);
    // The language descriptor was given first, so the AC-3 descriptor, tag 0x6A, must be second:
    // order is kept.
    EXPECT_EQ(pmt.streams[1].descriptors.at(1).tag, 0x6A);
    auto ttx = test::decodeDescriptor(pmt.streams[2].descriptors.at(0), dvbpsi_DecodeTeletextDr);
    ASSERT_TRUE(ttx);
    ASSERT_EQ(ttx->i_pages_number, 2);
    EXPECT_EQ(ttx->p_pages[1].i_teletext_type, 2);
    // The magazine field has three bits, so 8 is sent as 0. With the BCD page number 0x88 this is
    // page 888.
    EXPECT_EQ(ttx->p_pages[1].i_teletext_magazine_number, 0);  // magazine 8
    EXPECT_EQ(ttx->p_pages[1].i_teletext_page_number, 0x88);
    auto sub = test::decodeDescriptor(pmt.streams[3].descriptors.at(0), dvbpsi_DecodeSubtitlingDr);
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->p_subtitle[0].i_subtitling_type, 0x14);
    EXPECT_EQ(sub->p_subtitle[0].i_composition_page_id, 1);
}

TEST(SiTables, BrokenCrcIsRefusedByTheDecoder) {
    std::vector<Bytes> sections = buildSdt(true, 1, 1, 0, {{0x101, true, true, 4, false, {desc::service(1, "P", "N")}}});
    // Byte 12 is the low byte of the first service id. Changed after the CRC was computed, it
    // leaves the header and length intact, so the checksum is what gives the damage away.
    sections[0][12] ^= 0x01;
    SiCollector si;
    collect(si, kSdtPid, sections);
    EXPECT_TRUE(si.sdts.empty());
    EXPECT_FALSE(si.errors.empty());
}

TEST(SiTables, BuildersRefuseFieldsOutOfRange) {
    // The length field of a descriptor has 8 bits, so 255 bytes is the most a body can have.
    EXPECT_THROW(desc::make(0x48, Bytes(256)), std::invalid_argument);
    // Channel numbers have ten bits, so 1023 is the highest.
    EXPECT_THROW(desc::logicalChannels({{1, true, 1024}}), std::invalid_argument);
    EXPECT_THROW(desc::iso639Language({{"de", 0}}), std::invalid_argument);
    // 10 MHz exists for DVB-T2 but not for DVB-T, which the false asks for.
    EXPECT_THROW(desc::bandwidthCode(10, false), std::invalid_argument);
    // The version has five bits, so 32 is the first value that does not fit.
    EXPECT_THROW(longSection({0x42, 1, 32}, 0, 0, {}), std::invalid_argument);
    // The version is valid here, so the size alone causes the refusal: 1100 bytes do not fit a
    // section of at most 1024.
    EXPECT_THROW(longSection({0x42, 1, 0}, 0, 0, Bytes(1100)), std::invalid_argument);
}

}  // namespace
}  // namespace zeb::tsgen
