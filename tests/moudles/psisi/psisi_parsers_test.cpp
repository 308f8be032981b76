// Hand-made PAT, PMT, SDT, NIT, TDT and TOT sections through the demultiplexer, the psisi task and
// the parsers: the notices they send, the service records they leave and the host clock they set.

#include <gtest/gtest.h>

#include <iconv.h>

#include <atomic>
#include <cstring>
#include <string>

#include "psisi_fixture.h"

namespace {

using namespace psitest;
using zeb::test::psiSection;
using namespace std::string_literals;

// Drives hand-built sections through the psisi task and checks what comes out. A typical test sets
// the task status and tuning, opens a table filter, feeds sections on that PID, then waits with
// settle() or drain() before looking, since parsing runs on another thread. The status picks the
// receiver: scanning reports to Scan, monitoring to Monitor, zapping to Zapper. The current
// network, transport stream and tuning are shared state that the parsers copy into service
// records, so they are set before sections are fed. Tables build on one another's records: a PMT
// or NIT completes what a PAT or SDT began.
constexpr u16 kOnid = 0x20FA;
constexpr u16 kTsid = 0x0001;
// In kilohertz, the unit of the service records. Delivery descriptors in a NIT carry hertz, so
// 474000000 there has to come out as this value.
constexpr u32 kFrequency = 474000;

// The PAT notice to the scan or the monitor: the whole 8006-byte list.
Bytes patNotice(u8 version, const std::vector<std::pair<u16, u16>> &programs) {
    // Starts as zeros at full size, because a notice with few programs is still sent at its whole
    // length and the unused tail is compared too.
    Bytes notice(PSISI_PAT_NOTICE_SIZE, 0);
    notice[4] = version;
    // The count is big-endian: 2000 programs give 0x07D0, so byte 5 is 0x07 and byte 6 is 0xD0.
    notice[5] = static_cast<u8>(programs.size() >> 8);
    notice[6] = static_cast<u8>(programs.size());
    size_t at = PSISI_PAT_NOTICE_HEAD;
    for (const auto &[number, pid] : programs) {
        // Four bytes per program, number first and then PID, both big-endian: program 1 on PID
        // 0x100 becomes 00 01 01 00.
        const Bytes entry = cat({u16be(number), u16be(pid)});
        std::copy(entry.begin(), entry.end(), notice.begin() + static_cast<long>(at));
        at += 4;
    }
    return notice;
}

// Order matters: message i is compared with expectation i. The third member of Message is not
// compared. A failed ASSERT leaves this helper alone, not the calling test, so a caller that needs
// a certain number of messages for its own indexing should assert that itself.
void expectMessages(const std::vector<Message> &got, const std::vector<Message> &want, const char *note = "") {
    SCOPED_TRACE(note);
    ASSERT_EQ(got.size(), want.size()) << ::testing::PrintToString(got);
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].receiver, want[i].receiver) << i << ": " << got[i];
        EXPECT_EQ(got[i].command, want[i].command) << i << ": " << got[i];
        EXPECT_EQ(got[i].bytes, want[i].bytes) << i << ": " << got[i];
    }
}

// The command defaults to the "table finished" kind. Frequencies found in a NIT go to the same
// receiver under PSISI_SEARCH_CMD_FREQUENCY and are checked separately.
Message toScan(const Bytes &bytes, u32 command = PSISI_SEARCH_CMD_TABLE) { return {Receiver::Scan, command, 0, bytes}; }
Message toMonitor(const Bytes &bytes) { return {Receiver::Monitor, PSISI_MONITOR_CMD_TABLE, 0, bytes}; }
Message toZapper(const Bytes &bytes) { return {Receiver::Zapper, PSISI_ZAPPER_MSG_TABLE, 0, bytes}; }

// Builds the key under which a service is looked up in the lists. Members not set here, the
// bandwidth among them, stay zero. The key depends on kOnid and kTsid, so a test has to make these
// the current ids before its sections are parsed.
dvb_service_t keyOf(u16 sid, u32 frequency = kFrequency, u8 tunerType = 0) {
    dvb_service_t key{};
    key.m_dwNetId = kOnid;
    key.m_dwTsId = kTsid;
    key.m_dwServiceId = sid;
    key.m_bTunerType = tunerType;
    key.m_dwFrqn = frequency;
    return key;
}

// Base for the scan tests: notices go to Receiver::Scan and services land in
// SERVICE_LIST_ORIGINAL. The base SetUp runs first, then the status, tuning and ids are laid over
// it. A PAT carries no original network id, so without the explicit kOnid the records made from it
// could not be found through keyOf().
class Scanning : public PsisiTest {
protected:
    void SetUp() override {
        PsisiTest::SetUp();
        PSISI_SetPsisiTaskStatus(PSISI_STATUS_SCANNING);
        tune(kFrequency);
        PSISI_SetCurOrgNetId(kOnid);
        PSISI_SetCurTsId(kTsid);
    }
};

TEST_F(Scanning, AMultiSectionPatIsReportedOncePerCycleWithEveryProgram) {
    PSISI_SetPatTableFilter(0);
    // Version 4, section 0 of last section 1, so the table is complete after two different
    // sections. Program 0 is included to show that the network PID reaches neither the notice nor
    // the service list.
    const Bytes s0 = psiSection(0x00, kTsid, patBody({{0, 0x10}, {1, 0x100}, {2, 0x101}}), 4, 0, 1);
    const Bytes s1 = psiSection(0x00, kTsid, patBody({{3, 0x102}}), 4, 1, 1);
    const Bytes notice = patNotice(4, {{1, 0x100}, {2, 0x101}, {3, 0x102}});
    feedSections(0, {s0});
    // The same section twice: a repeat must not stand in for the missing section 1, nor put
    // programs 1 and 2 into the notice a second time.
    feedSections(0, {s0});
    EXPECT_TRUE(settle().empty()) << "section 1 is still missing";
    feedSections(0, {s1});
    expectMessages(settle(), {toScan(notice)});
    // Same version, same content: finishing a table starts a new collection, so a full second
    // cycle produces a second, identical notice without duplicated programs.
    feedSections(0, {s0, s1});
    expectMessages(settle(), {toScan(notice)}, "the next cycle is reported again");

    for (u16 sid : {1, 2, 3}) {
        const dvb_service_t key = keyOf(sid);
        EXPECT_EQ(CHANNEL_IsServiceInList(&key, SERVICE_LIST_ORIGINAL), 1) << sid;
    }
    const dvb_service_t network = keyOf(0);
    EXPECT_EQ(CHANNEL_IsServiceInList(&network, SERVICE_LIST_ORIGINAL), 0) << "program 0 is the network PID";
    EXPECT_EQ(CHANNEL_GetServiceCount(SERVICE_LIST_ORIGINAL), 0u) << "found by the PAT, not yet valid";
    EXPECT_EQ(PSISI_GetCurTsId(), kTsid);
}

// A PAT notice up to its last counted entry: the receivers read no further, and the bytes after
// it are left as an earlier, longer notice wrote them.
Bytes countedEntries(Bytes notice) {
    // A PAT without programs gives a notice of five bytes, shorter than the head, which has no
    // count to read and is left as it is. Otherwise the count in bytes 5 and 6 sets the length:
    // two programs keep the head and eight bytes.
    if (notice.size() >= PSISI_PAT_NOTICE_HEAD) notice.resize(PSISI_PAT_NOTICE_HEAD + 4u * (notice[5] << 8 | notice[6]));
    return notice;
}
// Applies the trimming to a whole list of messages, so that what settle() returns can be handed
// straight to expectMessages(). It fits PAT notices alone, since other notices do not hold a count
// in bytes 5 and 6.
std::vector<Message> countedEntries(std::vector<Message> messages) {
    for (Message &m : messages) m.bytes = countedEntries(std::move(m.bytes));
    return messages;
}

// A PAT closed before all its sections came (the scan's time-out, the monitor's restart): the
// programs of that unfinished cycle belong to no notice after the filter is opened again.
TEST_F(Scanning, APatFilterOpenedAgainForgetsTheProgramsOfAnUnfinishedCycle) {
    // Both sections carry version 0, as do those fed after reopening. A change of version
    // therefore cannot be what clears the collection: closing and reopening the filter has to do
    // it.
    const Bytes s0 = psiSection(0x00, kTsid, patBody({{1, 0x100}, {2, 0x101}}), 0, 0, 1);
    const Bytes s1 = psiSection(0x00, kTsid, patBody({{3, 0x102}}), 0, 1, 1);
    struct Case {
        const char *note;
        u16 tsid;
        std::vector<Bytes> sections;
        std::vector<std::pair<u16, u16>> programs;
    } cases[] = {
        {"another multiplex", 0x0002, {psiSection(0x00, 0x0002, patBody({{7, 0x200}}), 0)}, {{7, 0x200}}},
        {"the same PAT again", kTsid, {s0, s1}, {{1, 0x100}, {2, 0x101}, {3, 0x102}}},
    };
    for (const Case &c : cases) {
        PSISI_SetPatTableFilter(0);
        // Leaves programs 1 and 2 collected with the table unfinished. If they survived the
        // reopening, the first case would report them beside program 7, and the second would count
        // section 0 twice.
        feedSections(0, {s0});
        EXPECT_TRUE(settle().empty()) << c.note << ": section 1 is still missing";
        PSISI_CloseTableFilter(0, 0);
        PSISI_SetPatTableFilter(0);
        feedSections(0, c.sections);
        // Both sides are trimmed to their counted entries, since bytes beyond the count may come
        // from an earlier notice and say nothing about this one.
        expectMessages(countedEntries(settle()), {toScan(countedEntries(patNotice(0, c.programs)))}, c.note);
        PSISI_CloseTableFilter(0, 0);
    }
}

// The section as the next table, not yet applicable (current_next_indicator 0).
Bytes notYetApplicable(Bytes section) {
    // Byte 5 of a long section holds the version number in bits 1 to 5 and current_next_indicator
    // in bit 0. Clearing that bit leaves the version as it was.
    section[5] &= 0xFE;
    // The CRC_32 in the last four bytes covers the changed byte, so it is cut off and computed
    // anew. With the old one the section would be dropped for its checksum and the test would pass
    // without reaching the current/next check.
    section.resize(section.size() - 4);
    const u32 crc = zeb::crc32Mpeg(section.data(), section.size());
    const Bytes tail = u32be(crc);
    section.insert(section.end(), tail.begin(), tail.end());
    return section;
}

// Sections of the next version sent ahead, between those of the current one, neither count nor
// disturb the collection of the current table.
TEST_F(Scanning, SectionsOfTheNextTableLeaveTheCurrentCollectionAlone) {
    PSISI_SetPatTableFilter(0);
    const Bytes s0 = psiSection(0x00, kTsid, patBody({{1, 0x100}, {2, 0x101}}), 1, 0, 1);
    const Bytes s1 = psiSection(0x00, kTsid, patBody({{3, 0x102}}), 1, 1, 1);
    const Bytes n0 = psiSection(0x00, kTsid, patBody({{1, 0x200}}), 2, 0, 1);
    const Bytes n1 = psiSection(0x00, kTsid, patBody({{4, 0x201}}), 2, 1, 1);
    // The version 2 sections sit between the two of version 1. Were they treated as current, the
    // change of version would upset the collection, or programs on PIDs 0x200 and 0x201 would turn
    // up in the notice.
    feedSections(0, {s0, notYetApplicable(n0), s1, notYetApplicable(n1)});
    expectMessages(settle(), {toScan(patNotice(1, {{1, 0x100}, {2, 0x101}, {3, 0x102}}))});
    // The same content again, now with the indicator set: sections ignored earlier must not count
    // as already received.
    feedSections(0, {n0, n1});
    // Two programs after a notice of three: the tail may still hold the third entry, so the
    // comparison stops at the count.
    expectMessages(countedEntries(settle()), {toScan(countedEntries(patNotice(2, {{1, 0x200}, {4, 0x201}})))},
                   "the next table once it applies");
}

TEST_F(Scanning, APatWithoutProgramsAndOneOf2001Programs) {
    PSISI_SetPatTableFilter(0);
    // An empty body is a valid PAT. It still ends its cycle with a notice, but a short one of five
    // bytes that ends with the version, here 2, with no count and no padding.
    feedSections(0, {psiSection(0x00, kTsid, {}, 2)});
    expectMessages(settle(), {toScan({0, 0, 0, 0, 2})});
    EXPECT_EQ(trace_.count("ProcessPmtPidInfo()- invalid parameters."), 1u);

    // 2001 programs in nine sections: the notice keeps the first 2000.
    std::vector<Bytes> sections;
    // The expected content, gathered in broadcast order while the sections are built, so it stops
    // at the 2000th program whatever section that falls in.
    std::vector<std::pair<u16, u16>> kept;
    for (u16 section = 0, program = 1; section < 9; ++section) {
        std::vector<std::pair<u16, u16>> entries;
        // At most 250 programs per section: 250 entries of four bytes are 1000 bytes, which with
        // header and CRC stays inside the 1024-byte limit of a PAT section. Eight sections hold
        // 2000 programs and the ninth holds program 2001 alone.
        for (int i = 0; i < 250 && program <= 2001; ++i, ++program) {
            entries.push_back({program, static_cast<u16>(0x100 + program)});
            if (kept.size() < PSISI_PAT_MAX_PROGRAMS) kept.push_back(entries.back());
        }
        sections.push_back(psiSection(0x00, kTsid, patBody(entries), 3, static_cast<u8>(section), 8));
    }
    feedSections(0, sections);
    const std::vector<Message> got = settle();
    expectMessages(got, {toScan(patNotice(3, kept))});
    // Reads the notice back with the program's own reader, so writer and reader are held to the
    // same layout at the largest count.
    const auto programs = zeb::psisi::readPatNoticePrograms(got[0].bytes.data(), static_cast<u32>(got[0].bytes.size()));
    ASSERT_TRUE(programs);
    EXPECT_EQ(programs->size(), 2000u);
}

TEST_F(Scanning, AMultiSectionSdtFillsTheServiceRecordsAndIsReportedOncePerCycle) {
    // PLP 2 and profile 1 differ from zero, so the checks below show that they were copied from
    // the current tuning: an SDT does not carry them.
    tune(kFrequency, TUNER_TYPE_DVBT2, 2, 1);
    PSISI_SetSdtTableFilter(0);
    // The entries hold service id, EIT flags, running status, scrambling flag and descriptors. The
    // four services differ in service type: 0x01, 0x02, 0x19 and 0x0C are expected as the internal
    // types 1, 2, 3 and 4.
    const Bytes s0 = psiSection(0x42, kTsid, sdtBody(kOnid, {{1, 0x3, 4, false, serviceDescriptor(0x01, "ARD", "Das Erste")},
                                                            {2, 0x1, 1, true, serviceDescriptor(0x02, "ARD", "Bayern 3")}}),
                                9, 0, 1);
    const Bytes s1 = psiSection(0x42, kTsid, sdtBody(kOnid, {{3, 0x0, 4, false, serviceDescriptor(0x19, "ZDF", "ZDF HD")},
                                                            {4, 0x3, 4, false, serviceDescriptor(0x0C, "X", "Internet Radio")}}),
                                9, 1, 1);
    // Begins with the PID 0x0011 and the table id 0x42 as 16-bit big-endian words. A table notice
    // carries no service data: the receiver finds that in the service list.
    const Bytes notice = {0x00, 0x11, 0x00, 0x42, 0x00, 0x01};
    feedSections(0x11, {s0});
    EXPECT_TRUE(settle().empty());
    feedSections(0x11, {s1});
    expectMessages(settle(), {toScan(notice)});
    feedSections(0x11, {s0, s1});
    expectMessages(settle(), {toScan(notice)});

    const service_info_t first = recordOf(kOnid, kTsid, 1);
    EXPECT_EQ(first.m_bIsVaild, 1);
    EXPECT_EQ(first.m_bSerType, 1);
    EXPECT_EQ(nameOf(first), "Das Erste");
    EXPECT_EQ(providerOf(first), "ARD");
    // The flags are stored with the six reserved bits above them set: 0xFC | 3 is 0xFF here, and
    // 0xFC | 1 is 0xFD for service 2.
    EXPECT_EQ(first.m_bSdtEitFlags, 0xFF);
    // Running status shifted left by one, with the scrambling flag in bit 0: status 4 unscrambled
    // gives 8, and status 1 scrambled, as in service 2, gives 3.
    EXPECT_EQ(first.m_bSdtStatus, 4 << 1);
    EXPECT_EQ(first.m_stService.m_dwFrqn, kFrequency);
    EXPECT_EQ(first.m_stService.m_bTunerType, TUNER_TYPE_DVBT2);
    EXPECT_EQ(first.m_stService.m_bBandwidth, 8);
    EXPECT_EQ(first.m_bPlpId, 2);
    EXPECT_EQ(first.m_bProfileType, 1);
    const service_info_t radio = recordOf(kOnid, kTsid, 2);
    EXPECT_EQ(radio.m_bSerType, 2);
    EXPECT_EQ(radio.m_bSdtStatus, (1 << 1) | 1);
    EXPECT_EQ(radio.m_bSdtEitFlags, 0xFD);
    EXPECT_EQ(recordOf(kOnid, kTsid, 3).m_bSerType, 3);
    const service_info_t data = recordOf(kOnid, kTsid, 4);
    EXPECT_EQ(data.m_bSerType, 4);
    EXPECT_EQ(data.m_bIsVaild, 0) << "a name with \"Internet\" hides the service";
    // Types 1 and 3 both count as television, so services 1 and 3 make two. Service 4 is in the
    // list but not valid, and adds to neither count.
    EXPECT_EQ(CHANNEL_GetTVServiceCount(SERVICE_LIST_ORIGINAL), 2u);
    EXPECT_EQ(CHANNEL_GetAudioServiceCount(SERVICE_LIST_ORIGINAL), 1u);
    EXPECT_EQ(PSISI_GetCurOrgNetId(), kOnid);
}

TEST_F(Scanning, NamesOfFullLengthAreSearchedOnlyWithinTheirLength) {
    PSISI_SetSdtTableFilter(0);
    // The name field holds 128 bytes, so 140 letters fill it and leave no terminating zero. A
    // search that relied on a terminator would run on into the provider "Internet" and wrongly
    // hide the service.
    const std::string longName(140, 'A');
    // The opposite edge: 121 letters and the seven of "Connect" make exactly 128, so the hiding
    // word ends on the last byte of the field. A search that stopped one byte early would miss it.
    const std::string fullWithWord = std::string(121, 'B') + "Connect";
    ASSERT_EQ(fullWithWord.size(), 128u);
    feedSections(0x11, {psiSection(0x42, kTsid, sdtBody(kOnid, {{1, 0, 4, false, serviceDescriptor(0x01, "Internet", longName)},
                                                               {2, 0, 4, false, serviceDescriptor(0x01, "", fullWithWord)}}))});
    ASSERT_EQ(settle().size(), 1u);
    const service_info_t first = recordOf(kOnid, kTsid, 1);
    EXPECT_EQ(first.m_bSerNameLen, 128);
    EXPECT_EQ(nameOf(first), longName.substr(0, 128));
    EXPECT_EQ(first.m_bIsVaild, 1) << "the provider name right after the unterminated service name is not searched";
    EXPECT_EQ(recordOf(kOnid, kTsid, 2).m_bIsVaild, 0);
}

// What iconv reads in the bytes after a selector, as UTF-8.
std::string iconvReading(const char *charset, const std::string &bytes) {
    // The caller passes the text without its selector bytes, since these name the table and are
    // not part of the text.
    iconv_t cd = iconv_open("UTF-8", charset);
    // UTF-8 needs at most four bytes per character and a character takes at least one input byte,
    // so this buffer cannot run out.
    std::string out(bytes.size() * 4, '\0');
    // iconv takes a pointer to non-const char but does not write to the input, so the cast does no
    // harm.
    char *in = const_cast<char *>(bytes.data());
    size_t inLeft = bytes.size();
    char *outp = out.data();
    size_t outLeft = out.size();
    iconv(cd, &in, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    // iconv counts outLeft down as it writes, so the difference is the number of bytes produced.
    out.resize(out.size() - outLeft);
    return out;
}

TEST_F(Scanning, NamesWhoseSelectorHoldsAZeroByteAreStoredAsUtf8AndOthersAsBroadcast) {
    // The s suffix keeps the length: as a plain literal the string would end at the zero byte,
    // leaving 0x10 alone as the selector.
    const std::string iso2 = "\x10\x00\x02"s;
    // The literals are split because a hex escape takes in the hex digits after it: \xC8 followed
    // directly by e would be read as one longer escape.
    const std::string czech = "\xC8" "esk\xE1 televize \xA9" "koln\xED";  // Česká televize Školní
    const std::string radio = "\xC8" "esk\xFD rozhlas";                    // Český rozhlas
    const std::string longZ(130, '\xAE');                                      // Ž, two UTF-8 bytes each
    const std::string ucs2 = "\x11\x00\x41\x01\x0D"s;                          // 0x11, "Ač"
    const std::string iso6937 = "Pr\xC2" "ague";                               // combining acute, no selector
    const std::string utf8 = "\x15" "Dvojka \xC4\x8C" "T";
    PSISI_SetSdtTableFilter(0);
    feedSections(0x11, {psiSection(0x42, kTsid, sdtBody(kOnid, {{1, 0, 4, false, serviceDescriptor(1, iso2 + radio, iso2 + czech)},
                                                               {2, 0, 4, false, serviceDescriptor(1, ucs2, iso2 + longZ)},
                                                               {3, 0, 4, false, serviceDescriptor(1, utf8, iso6937)}}))});
    ASSERT_EQ(settle().size(), 1u);

    const service_info_t first = recordOf(kOnid, kTsid, 1);
    EXPECT_EQ(nameOf(first), "\x15" + iconvReading("ISO-8859-2", czech));
    EXPECT_EQ(providerOf(first), "\x15" + iconvReading("ISO-8859-2", radio));
    // strlen reaching the stored length shows that the selector's zero byte is gone. Code that
    // treats the field as a C string would otherwise see a name of one byte.
    EXPECT_EQ(std::strlen(first.m_pbServiceName), first.m_bSerNameLen) << "no zero byte inside the name";

    const service_info_t second = recordOf(kOnid, kTsid, 2);
    EXPECT_EQ(providerOf(second), "\x15" "A\xC4\x8D");
    // The selector 0x15 and 63 letters of two bytes make 127. A 64th letter would need 129 bytes
    // and the field has 128. The limit applies after conversion: the broadcast form had one byte
    // per letter.
    EXPECT_EQ(second.m_bSerNameLen, 127) << "cut after the last whole character that fits";
    EXPECT_EQ(nameOf(second), "\x15" + iconvReading("ISO-8859-2", longZ).substr(0, 126));

    const service_info_t third = recordOf(kOnid, kTsid, 3);
    // These two hold no zero byte, so they are stored byte for byte: the first without a selector,
    // the second with its own 0x15 in front.
    EXPECT_EQ(nameOf(third), iso6937);
    EXPECT_EQ(providerOf(third), utf8);
}

// A name longer than its field is cut after the last whole character of its table: a cut letter
// would show as a broken last character.
TEST_F(Scanning, LongNamesAreCutAtAWholeCharacter) {
    // One name per way of finding character boundaries, with the bytes expected in the record. The
    // position in the list decides the service id: row i is service i + 1.
    struct Row {
        const char *what;
        std::string name;
        std::string stored;
    };
    std::string utf8 = "\x15";
    // One selector byte and 70 letters of two bytes: 141 bytes. A plain cut at 128 would keep the
    // first half of the 64th letter, so 127 is right.
    for (int i = 0; i < 70; ++i) utf8 += "\xC5\xBD";  // Ž
    std::string gb2312 = "\x13";
    for (int i = 0; i < 70; ++i) gb2312 += "\xD6\xD0";  // 中
    // The single-byte A shifts the pairs by one: selector, A and 63 pairs are exactly 128 bytes,
    // and nothing more may be removed. Boundaries have to be found by walking from the start, not
    // from whether the length is odd or even.
    const std::string gb2312Mixed = "\x13" "A" + gb2312.substr(1);
    // In the default table the diacritic comes before its letter. Here 0xC2 is byte 128 and its
    // letter byte 129, so the diacritic has to go as well and 127 bytes remain.
    const std::string iso6937 = std::string(127, 'a') + "\xC2" "a" + std::string(10, 'b');  // á across the cut
    const std::vector<Row> rows{
        {"UTF-8", utf8, utf8.substr(0, 127)},
        {"two-byte table", gb2312, gb2312.substr(0, 127)},
        {"two-byte table after a one-byte letter", gb2312Mixed, gb2312Mixed.substr(0, 128)},
        {"default table, diacritic before its letter", iso6937, iso6937.substr(0, 127)},
        {"default table, whole letters", std::string(140, 'c'), std::string(128, 'c')},
    };
    std::vector<SdtEntry> services;
    for (size_t i = 0; i < rows.size(); ++i) {
        services.push_back({static_cast<u16>(i + 1), 0, 4, false, serviceDescriptor(1, "", rows[i].name)});
    }
    PSISI_SetSdtTableFilter(0);
    feedSections(0x11, {psiSection(0x42, kTsid, sdtBody(kOnid, services))});
    ASSERT_EQ(settle().size(), 1u);
    for (size_t i = 0; i < rows.size(); ++i) {
        const service_info_t record = recordOf(kOnid, kTsid, static_cast<u16>(i + 1));
        EXPECT_EQ(nameOf(record), rows[i].stored) << rows[i].what;
        EXPECT_EQ(record.m_bSerNameLen, rows[i].stored.size()) << rows[i].what;
    }
}

TEST_F(Scanning, ASectionThatDoesNotFitIsDroppedWholeAndCollectedAgain) {
    PSISI_SetSdtTableFilter(0);
    const Bytes good = serviceDescriptor(0x01, "P", "One");
    // The name length says 0x20, that is 32 bytes, but three follow. The descriptor's own length
    // is right, so the fault shows only when the inner lengths are checked.
    const Bytes broken = descriptor(0x48, {0x01, 0x01, 'P', 0x20, 'T', 'w', 'o'});  // name length past the descriptor
    // The sound service comes first, so a parser that stored services while still checking would
    // already have added service 1 when it met the broken one.
    feedSections(0x11, {psiSection(0x42, kTsid, sdtBody(kOnid, {{1, 0, 4, false, good}, {2, 0, 4, false, broken}}), 5)});
    EXPECT_TRUE(settle().empty());
    EXPECT_EQ(trace_.count("ProcessSdtTable()- invalid data"), 1u);
    dvb_service_t first = keyOf(1);
    EXPECT_EQ(CHANNEL_IsServiceInList(&first, SERVICE_LIST_ORIGINAL), 0) << "nothing of the section is applied";

    // Same version 5 and same section number as the broken copy. If that copy had been marked as
    // received, this one could be taken for a repeat and service 2 would have no name.
    feedSections(0x11, {psiSection(0x42, kTsid, sdtBody(kOnid, {{1, 0, 4, false, good}, {2, 0, 4, false, serviceDescriptor(1, "P", "Two")}}), 5)});
    expectMessages(settle(), {toScan({0x00, 0x11, 0x00, 0x42, 0x00, 0x01})}, "the broken copy did not count as received");
    EXPECT_EQ(nameOf(recordOf(kOnid, kTsid, 2)), "Two");
}

TEST_F(Scanning, NitSendsTheDeliveryFrequenciesInKilohertzAndSetsLogicalChannels) {
    PSISI_SetSdtTableFilter(0);
    // The SDT comes first so that services 1 and 2 already have valid, named records. Services 3
    // and 4 appear in the NIT alone, which shows what that table can do without an SDT.
    feedSections(0x11, {psiSection(0x42, kTsid, sdtBody(kOnid, {{1, 0, 4, false, serviceDescriptor(1, "P", "One")},
                                                               {2, 0, 4, false, serviceDescriptor(1, "P", "Two")}}))});
    ASSERT_EQ(settle().size(), 1u);

    PSISI_SetNitTableFilter(0, 0x40);
    const Bytes lists0 = lcnListBody(0, 1, "HD", {});
    // The first channel list is empty, so the parser has to step over it to reach number 20 for
    // service 2 in the second. That second list is told how many bytes stand before it.
    const Bytes lists = cat({lists0, lcnListBody(lists0.size(), 2, "Alle", {{2, true, 20}})});
    // Logical channels come from two descriptors: the plain one numbers services 1 and 3, the one
    // with tag 0x86 numbers service 2. The last descriptor, tag 0x41, lists service 4 with type 1.
    const Bytes transport = cat({terrestrialDelivery(474000000, 0),
                                 t2Delivery(0, 1, false, {{1, {538000000}, {}}}),
                                 lcnDescriptor({{1, true, 10}, {3, false, 30}}),
                                 descriptor(0x86, lists),
                                 descriptor(0x41, {0x00, 0x04, 0x01})});
    feedSections(0x10, {psiSection(0x40, 0x3001, nitBody(descriptor(0x40, text("Net")), {{kTsid, kOnid, transport}}), 6)});
    const std::vector<Message> got = settle();
    // Two frequencies in the order of their descriptors, then the notice that ends the table.
    // ASSERT is needed here because got[0] to got[2] are read below.
    ASSERT_EQ(got.size(), 3u) << ::testing::PrintToString(got);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(got[i].receiver, Receiver::Scan);
        EXPECT_EQ(got[i].command, static_cast<u32>(PSISI_SEARCH_CMD_FREQUENCY));
        ASSERT_EQ(got[i].bytes.size(), sizeof(TunerBaseParam_t));
    }
    TunerBaseParam_t t{};
    // The message is a plain byte vector, so the parameters are copied into a real object instead
    // of being read through a cast pointer, which could break alignment and aliasing rules.
    std::memcpy(&t, got[0].bytes.data(), sizeof t);
    EXPECT_EQ(t.m_dwFrqn, 474000u);
    EXPECT_EQ(t.m_bBandwidth, 8);
    EXPECT_EQ(t.m_bTunerType, 0);
    std::memcpy(&t, got[1].bytes.data(), sizeof t);
    EXPECT_EQ(t.m_dwFrqn, 538000u);
    EXPECT_EQ(t.m_bBandwidth, 7);
    EXPECT_EQ(t.m_bTunerType, TUNER_TYPE_DVBT2);
    expectMessages({got[2]}, {toScan({0x00, 0x10, 0x00, 0x40})});

    const service_info_t one = recordOf(kOnid, kTsid, 1);
    EXPECT_EQ(one.m_bIsLcnValid, 1);
    EXPECT_EQ(one.m_bIsVisible, 1);
    EXPECT_EQ(one.m_dwLcn, 10);
    EXPECT_EQ(nameOf(one), "One") << "only the LCN fields change";
    const service_info_t two = recordOf(kOnid, kTsid, 2);
    EXPECT_EQ(two.m_dwLcn, 20);
    EXPECT_EQ(two.m_bIsVisible, 1);
    const service_info_t three = recordOf(kOnid, kTsid, 3);
    EXPECT_EQ(three.m_dwLcn, 30);
    EXPECT_EQ(three.m_bIsVisible, 0);
    EXPECT_EQ(three.m_bIsVaild, 0) << "an LCN alone does not make a service";
    EXPECT_EQ(recordOf(kOnid, kTsid, 4).m_bIsVaild, 0) << "the service list descriptor adds what it names";
    EXPECT_EQ(CHANNEL_GetServiceCount(SERVICE_LIST_ORIGINAL), 2u);
}

// A descriptor that walks the entries of other services (logical channels, service list) acts
// on those services only: the record it was handed, and what later descriptors of the same loop
// copy from it, stay as they were.
TEST_F(Scanning, DescriptorsNamingOtherServicesLeaveTheirLoopsRecordAlone) {
    // Service 3 gets no number here, though the service list below names it. If 10 or 20 turns up
    // in its record, it leaked from an entry of another service.
    const Bytes lcn = lcnDescriptor({{1, true, 10}, {2, true, 20}});
    // Three bytes per entry, a 16-bit service id and a type: services 1 and 2 with type 1, service
    // 3 with type 0x0C.
    const Bytes serviceList = descriptor(0x41, {0x00, 0x01, 0x01, 0x00, 0x02, 0x01, 0x00, 0x03, 0x0C});
    const struct {
        const char *note;
        Bytes transport;
    } cases[] = {
        {"logical channels, then the service list", cat({lcn, serviceList})},
        {"the service list, then logical channels", cat({serviceList, lcn})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.note);
        // Emptied for each order of the descriptors, since records left by the first round would
        // hide a failure in the second.
        CHANNEL_FreeServiceInfoList(SERVICE_LIST_ORIGINAL);
        PSISI_SetNitTableFilter(0, 0x40);
        feedSections(0x10, {psiSection(0x40, 0x3001, nitBody({}, {{kTsid, kOnid, c.transport}}), 6)});
        ASSERT_EQ(settle().size(), 1u);
        PSISI_CloseTableFilter(0x10, 0x40);
        // The NIT created the records and the SDT now completes them. The numbers have to survive
        // this update, and the zero of service 3 must not be replaced by a neighbour's number.
        PSISI_SetSdtTableFilter(0);
        feedSections(0x11, {psiSection(0x42, kTsid, sdtBody(kOnid, {{1, 0, 4, false, serviceDescriptor(1, "P", "One")},
                                                                   {2, 0, 4, false, serviceDescriptor(1, "P", "Two")},
                                                                   {3, 0, 4, false, serviceDescriptor(1, "P", "Three")}}))});
        ASSERT_EQ(settle().size(), 1u);
        PSISI_CloseTableFilter(0x11, 0x42);
        EXPECT_EQ(recordOf(kOnid, kTsid, 1).m_dwLcn, 10);
        EXPECT_EQ(recordOf(kOnid, kTsid, 2).m_dwLcn, 20);
        const service_info_t three = recordOf(kOnid, kTsid, 3);
        EXPECT_EQ(three.m_bIsLcnValid, 0) << "no number was broadcast for service 3";
        EXPECT_EQ(three.m_dwLcn, 0);
        EXPECT_EQ(CHANNEL_GetServiceCount(SERVICE_LIST_ORIGINAL), 3u);
    }

    // The same descriptors misplaced in an SDT service loop: each service still gets its own record.
    CHANNEL_FreeServiceInfoList(SERVICE_LIST_ORIGINAL);
    PSISI_SetSdtTableFilter(0);
    // The misplaced descriptors name services 1 to 3 while the loop is working on 5 and 6. If they
    // changed the loop's own record, "Five" or "Six" would be filed under another service id.
    feedSections(0x11, {psiSection(0x42, kTsid, sdtBody(kOnid, {{5, 0, 4, false, cat({serviceDescriptor(1, "P", "Five"), lcn})},
                                                               {6, 0, 4, false, cat({serviceDescriptor(1, "P", "Six"), serviceList})}}), 7)});
    ASSERT_EQ(settle().size(), 1u);
    EXPECT_EQ(nameOf(recordOf(kOnid, kTsid, 5)), "Five");
    EXPECT_EQ(nameOf(recordOf(kOnid, kTsid, 6)), "Six");
    EXPECT_EQ(recordOf(kOnid, kTsid, 5).m_bIsVaild, 1);
    EXPECT_EQ(recordOf(kOnid, kTsid, 6).m_bIsVaild, 1);
}

// The scan may be closing the NIT (its time-out came) while the NIT's frequencies are posted to it:
// with its queue full, a post made while the parser holds the table would wait for the scan while
// the scan waits for the table. The posts leave once the parser has let go of it.
TEST_F(Scanning, AReceiverMayTakeTheTableWhileItsPostsLeave) {
    PSISI_SetNitTableFilter(0, 0x40);
    // Atomic because the closing thread, the thread that runs the observer and the test itself
    // share these flags without a lock.
    std::atomic<bool> closed{false};
    std::atomic<bool> closedInTime{false};
    std::thread closer;
    // The observer is called while a post is being made and holds that post up, playing the part
    // of a receiver whose queue is full.
    zeb::psisi::setObserver([&](Receiver, u32 command, u32, const u8 *, u32) {
        // Reacts to the first frequency only. The second delivery descriptor posts again, and
        // assigning a new thread to one that is still joinable would end the program.
        if (command != PSISI_SEARCH_CMD_FREQUENCY || closer.joinable()) return;
        closer = std::thread([&] {
            PSISI_CloseTableFilter(0x10, 0x40);
            closed = true;
        });
        // The wait is bounded so that a parser still holding the table fails the test and does not
        // hang it: after two seconds the post returns, the table is released and the close can
        // finish.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!closed && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        closedInTime = closed.load();
    });
    const Bytes transport = cat({terrestrialDelivery(474000000, 0), terrestrialDelivery(482000000, 0)});
    feedSections(0x10, {psiSection(0x40, 0x3001, nitBody({}, {{kTsid, kOnid, transport}}), 6)});
    drain();
    // Checked before join(), which throws on a thread that was not started.
    ASSERT_TRUE(closer.joinable()) << "a frequency was posted";
    closer.join();
    // Removed before the test returns, because the observer refers to local variables of this
    // function.
    zeb::psisi::setObserver(nullptr);
    EXPECT_TRUE(closedInTime) << "the close waited for the psisi task's post";
}

TEST_F(Scanning, PmtCompletesTheRecordOfItsService) {
    tune(kFrequency, TUNER_TYPE_DVBT2, 1, 0);
    // Set before the PMTs are fed: strength 77 and quality 66 are copied into the records from the
    // current signal, and differ so that a swap would show.
    PSISI_SetCurSignal(77, 66);
    PSISI_SetPatTableFilter(0);
    // The PAT creates the records of services 5 to 7, which the PMT parser then looks up and
    // completes. Without it the sections below would end like the one for service 9.
    feedSections(0, {psiSection(0x00, kTsid, patBody({{5, 0x105}, {6, 0x106}, {7, 0x107}}))});
    ASSERT_EQ(settle().size(), 1u);

    const Bytes language = descriptor(0x0A, cat({text("deu"), {0x00}}));
    const Bytes teletext = descriptor(0x56, cat({text("deu"), {0x09, 0x00}}));
    const Bytes subtitling = descriptor(0x59, cat({text("deu"), {0x10, 0x00, 0x01, 0x00, 0x02}}));
    const struct {
        u16 sid;
        std::vector<EsEntry> streams;
        u8 type;
    } cases[] = {
        {5, {{0x1B, 0x500, {}}, {0x03, 0x501, language}, {0x06, 0x502, teletext}, {0x06, 0x503, subtitling}}, 1},
        {6, {{0x11, 0x600, language}, {0x06, 0x601, teletext}}, 2},
        {7, {{0x0B, 0x700, {}}}, 4},
    };
    for (const auto &c : cases) {
        const u16 pid = static_cast<u16>(0x100 + c.sid);
        PSISI_SetPmtTableFilter(pid, c.sid);
        feedSections(pid, {psiSection(0x02, c.sid, pmtBody(0x500, {}, c.streams), 2)});
        expectMessages(settle(), {toScan(cat({u16be(pid), {0x00, 0x02}}))});
        const service_info_t record = recordOf(kOnid, kTsid, c.sid);
        EXPECT_EQ(record.m_bSerType, c.type) << c.sid;
        // The placeholder for a service that no SDT has named. The spelling is that of the stored
        // text and has to match it exactly.
        EXPECT_EQ(nameOf(record), "Unknow service name");
        EXPECT_EQ(record.m_bPlpId, 1);
        EXPECT_EQ(record.m_bSgnlStrength, 77);
        EXPECT_EQ(record.m_bSgnlQuality, 66);
    }
    // A PMT of a service outside the list still completes its table.
    PSISI_SetPmtTableFilter(0x109, 9);
    feedSections(0x109, {psiSection(0x02, 9, pmtBody(0x500, {}, {{0x02, 0x900, {}}}))});
    expectMessages(settle(), {toScan({0x01, 0x09, 0x00, 0x02})});
    EXPECT_EQ(trace_.count("ProcessPmtTable()- no valid sevice in the list."), 1u);
}

// Without an SDT the PAT makes the service's record: it keeps the whole tuning it was found on, so
// a switch from another multiplex asks the tuner for the right bandwidth.
TEST_F(Scanning, AServiceFoundByThePatKeepsTheBandwidthOfItsTuning) {
    // Two values, because with 8 alone a fixed default would pass as well. The bandwidth also
    // serves as the version of the sections, so the second round does not repeat the first one's
    // version.
    for (const u8 bandwidth : {u8{7}, u8{8}}) {
        SCOPED_TRACE(int(bandwidth));
        CHANNEL_FreeServiceInfoList(SERVICE_LIST_ORIGINAL);
        // Filled by hand so that the bandwidth can vary. It has to be current before the PAT is
        // fed, as that is when the record is made.
        TunerBaseParam_t tuning{};
        tuning.m_dwFrqn = kFrequency;
        tuning.m_bBandwidth = bandwidth;
        ASSERT_EQ(PSISI_SetCurTunerPara(&tuning), 0);
        PSISI_SetPatTableFilter(0);
        feedSections(0, {psiSection(0x00, kTsid, patBody({{5, 0x105}}), bandwidth)});
        ASSERT_EQ(settle().size(), 1u);
        PSISI_CloseTableFilter(0, 0);
        PSISI_SetPmtTableFilter(0x105, 5);
        feedSections(0x105, {psiSection(0x02, 5, pmtBody(0x500, {}, {{0x1B, 0x500, {}}}), bandwidth)});
        ASSERT_EQ(settle().size(), 1u);
        PSISI_CloseTableFilter(0x105, 0x02);
        const service_info_t record = recordOf(kOnid, kTsid, 5);
        EXPECT_EQ(record.m_stService.m_dwFrqn, kFrequency);
        EXPECT_EQ(record.m_stService.m_bBandwidth, bandwidth);
    }
}

TEST_F(PsisiTest, MonitoringPrunesTheMonitorListByThePatAndReportsPmtsWithTheirSection) {
    PSISI_SetPsisiTaskStatus(PSISI_STATUS_MONITORING);
    tune(kFrequency);
    PSISI_SetCurOrgNetId(kOnid);
    PSISI_SetCurTsId(kTsid);
    // Puts both services into the monitor list as valid. The PAT below lists service 2 alone, so
    // one entry has to go and the other has to stay.
    for (u16 sid : {1, 2}) {
        service_info_t gone{};
        gone.m_stService = keyOf(sid);
        gone.m_bIsVaild = 1;
        ASSERT_EQ(CHANNEL_UpdateServiceInfoToList(&gone, SERVICE_LIST_MONITOR), 0);
    }
    PSISI_SetPatTableFilter(kTsid);
    feedSections(0, {psiSection(0x00, kTsid, patBody({{2, 0x102}}), 7)});
    expectMessages(settle(), {toMonitor(patNotice(7, {{2, 0x102}}))});
    const dvb_service_t one = keyOf(1);
    const dvb_service_t two = keyOf(2);
    EXPECT_EQ(CHANNEL_IsServiceInList(&one, SERVICE_LIST_MONITOR), 0) << "no longer in the PAT";
    EXPECT_EQ(CHANNEL_IsServiceInList(&two, SERVICE_LIST_MONITOR), 1);

    PSISI_SetPmtTableFilter(0x102, 2);
    const Bytes pmt = psiSection(0x02, 2, pmtBody(0x200, {}, {{0x02, 0x200, {}}}), 12);
    feedSections(0x102, {pmt});
    // A monitor's PMT notice has a five-byte head, PID 0x0102, table 0x0002 and version 12,
    // followed by the complete section. The scan gets just the PID and the table id.
    expectMessages(settle(), {toMonitor(cat({{0x01, 0x02, 0x00, 0x02, 12}, pmt}))});
}

TEST_F(PsisiTest, ZappingFindsThePmtPidOfTheCurrentService) {
    PSISI_SetPsisiTaskStatus(PSISI_STATUS_ZAPPING);
    PSISI_SetCurTsId(kTsid);
    // The service id has to be set before the PAT comes: while zapping, the parser searches the
    // table for this one program.
    PSISI_SetCurServiceId(2);
    PSISI_SetPatTableFilter(kTsid);
    feedSections(0, {psiSection(0x00, kTsid, patBody({{1, 0x100}, {2, 0x101}}), 1)});
    // The zapper's notice is just the PID, 0x0101 as two bytes. It goes out as soon as the program
    // is found, so the switch need not wait for the rest of the table, and again when the table is
    // complete.
    expectMessages(settle(), {toZapper({0x01, 0x01}), toZapper({0x01, 0x01})}, "at once and at the end of the table");
    feedSections(0, {psiSection(0x00, kTsid, patBody({{1, 0x100}, {2, 0x101}}), 1)});
    expectMessages(settle(), {toZapper({0x01, 0x01})}, "the same PID again only at the end");
    // A new version moves service 2 to PID 0x111, so the early notice is sent again. It depends on
    // the PID differing from the one last reported.
    feedSections(0, {psiSection(0x00, kTsid, patBody({{1, 0x100}, {2, 0x111}}), 2)});
    expectMessages(settle(), {toZapper({0x01, 0x11}), toZapper({0x01, 0x11})});

    // Listed in the second section only: the first does not make it look missing.
    feedSections(0, {psiSection(0x00, kTsid, patBody({{1, 0x100}}), 3, 0, 1)});
    EXPECT_TRUE(settle().empty());
    feedSections(0, {psiSection(0x00, kTsid, patBody({{2, 0x121}}), 3, 1, 1)});
    expectMessages(settle(), {toZapper({0x01, 0x21}), toZapper({0x01, 0x21})});

    feedSections(0, {psiSection(0x00, kTsid, patBody({{1, 0x100}}), 4)});
    // PID 0x1FFF, which MPEG reserves for null packets, stands for "no PMT". It is sent once, at
    // the end of the table, as absence is certain only after the last section.
    expectMessages(settle(), {toZapper({0x1F, 0xFF})}, "the service is not in the PAT");
    EXPECT_EQ(CHANNEL_GetServiceCount(SERVICE_LIST_ORIGINAL), 0u) << "zapping touches no service list";

    PSISI_SetPmtTableFilter(0x101, 2);
    const Bytes pmt = psiSection(0x02, 2, pmtBody(0x200, {}, {{0x1B, 0x200, {}}, {0x03, 0x201, {}}}), 5);
    feedSections(0x101, {pmt});
    // The same section with the same version a second time. Unlike the table notices, it is passed
    // on raw and without a head, and repeats are not filtered out.
    feedSections(0x101, {pmt});
    expectMessages(settle(), {toZapper(pmt), toZapper(pmt)}, "every PMT section goes to the zapper");
}

TEST_F(PsisiTest, TimeTablesSetTheHostClock) {
    std::atomic<int> changes{0};
    // The callback is a lambda without captures and so cannot refer to a local variable. A static
    // pointer is reachable from it without capturing.
    static std::atomic<int> *counter = &changes;
    PSISI_RegisterDateTimeChangeCallback([] { ++*counter; });
    PSISI_SetTdtTableFilter();
    PSISI_SetTotTableFilter();
    // 1993-10-13 12:45:00
    feedSections(0x14, {tdtSection(0xC079, 0x124500)});
    drain();
    const u64 tdt = dt_get_current_time();
    EXPECT_GE(tdt, 750516300u);
    // The host clock runs on after it is set, so the checks allow a second or so and do not ask
    // for equality.
    EXPECT_LE(tdt, 750516301u);

    // A TOT with a bad CRC_32 is not taken.
    feedSections(0x14, {zeb::test::withBadCrc(totSection(0xC07A, 0x124500, {}))});
    drain();
    EXPECT_LE(dt_get_current_time(), 750516302u);
    EXPECT_EQ(changes, 0);

    // No "DEU" entry: the first entry's offset, known at once (a Czech TOT names only "CZE").
    feedSections(0x14, {totSection(0xC07A, 0x124500, descriptor(0x58, cat({localTimeOffset("CZE", false, 0x0100, 0xC07B, 0, 0x0200),
                                                                            localTimeOffset("SVK", false, 0x0300, 0xC07B, 0, 0x0300)})))});
    drain();
    EXPECT_GE(dt_get_current_time(), 750516300u + 86400);
    i16 offset = 0;
    i32 known = 0;
    dt_get_local_time_offset(&offset, &known);
    EXPECT_EQ(known, 1);
    EXPECT_EQ(offset, 60);
    EXPECT_EQ(changes, 1);

    // No offset descriptor at all: offset 0, still known.
    feedSections(0x14, {totSection(0xC07A, 0x124600, {})});
    // The offset of 60 from the previous TOT must not linger. "Known" with offset 0 differs from
    // "not known yet", and the callback has counted this TOT too.
    drain();
    dt_get_local_time_offset(&offset, &known);
    EXPECT_EQ(known, 1);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(dt_get_local_time_change(nullptr, nullptr, nullptr), 0) << "no change of offset";
    EXPECT_EQ(changes, 2);
}

// One TOT and the expected reading. The time fields are BCD hhmmss and the dates 16-bit MJD, as
// broadcast. The offset minutes are signed, and minutes equals beforeMinutes or afterMinutes,
// depending on whether the change lies ahead of the TOT or behind it.
struct OffsetCase {
    const char *name;
    const char *what;
    u16 mjd;
    u32 time;
    bool negative;
    u16 changeMjd;
    u32 changeTime;
    i16 minutes;
    u64 changeSeconds;  // the change of offset, UTC
    i16 beforeMinutes;
    i16 afterMinutes;
};

// Runs the test below once per OffsetCase, each with the set-up of PsisiTest.
class TotOffset : public PsisiTest, public ::testing::WithParamInterface<OffsetCase> {};

TEST_P(TotOffset, TheGermanEntryGivesTheLocalOffset) {
    const OffsetCase &c = GetParam();
    PSISI_SetTotTableFilter();
    // The order is deliberate: AUT comes first, so taking the first entry would give 180 minutes,
    // and a second DEU entry follows, so taking the last match would give 300. Both must lose to
    // the middle entry.
    const Bytes offsets = cat({localTimeOffset("AUT", false, 0x0300, 0, 0, 0x0300),
                               localTimeOffset("DEU", c.negative, 0x0100, c.changeMjd, c.changeTime, 0x0200),
                               localTimeOffset("DEU", false, 0x0500, 0, 0, 0x0500)});
    // An unrelated descriptor stands before the offsets, so the parser has to step over it by its
    // length.
    feedSections(0x14, {totSection(c.mjd, c.time, cat({descriptor(0x4A, {1, 2}), descriptor(0x58, offsets)}))});
    drain();
    i16 offset = 0;
    i32 known = 0;
    dt_get_local_time_offset(&offset, &known);
    EXPECT_EQ(known, 1) << c.what;
    EXPECT_EQ(offset, c.minutes) << c.what;
    u64 change = 0;
    i16 before = 0, after = 0;
    // The return value 1 says that a change of offset is known, whether it is past or still ahead.
    // All three outputs are reported in both situations.
    EXPECT_EQ(dt_get_local_time_change(&change, &before, &after), 1) << c.what;
    EXPECT_EQ(change, c.changeSeconds) << c.what;
    EXPECT_EQ(before, c.beforeMinutes) << c.what;
    EXPECT_EQ(after, c.afterMinutes) << c.what;
}

// The MJD field has 16 bits, so 0xFFFF is followed by 0x0000, meaning day 65536. In
// ChangeBeforeMjdWrap the change at 23:59 on day 65535 is two minutes before the TOT: (65535 -
// 40587) * 86400 + 86340 is 2155593540, and the next offset, 120, applies. Comparing the raw dates
// would put the change far ahead and give 60. ChangeAfterMjdWrap mirrors this. The short name is
// kept apart from the description because GoogleTest accepts no spaces or punctuation in parameter
// names.
INSTANTIATE_TEST_SUITE_P(
    Cases, TotOffset,
    ::testing::Values(OffsetCase{"ChangePast", "time_of_change past: next offset", 0xC079, 0x124500, false, 0xC079, 0x010000, 120, 750474000, 60, 120},
                      OffsetCase{"ChangeAhead", "time_of_change ahead: current offset", 0xC079, 0x124500, false, 0xC079, 0x130000, 60, 750517200, 60, 120},
                      OffsetCase{"Negative", "negative polarity", 0xC079, 0x124500, true, 0xC079, 0x010000, -120, 750474000, -60, -120},
                      OffsetCase{"ChangeBeforeMjdWrap", "change before the MJD wrap, TOT after it", 0x0000, 0x000100, false, 0xFFFF, 0x235900, 120, 2155593540, 60, 120},
                      OffsetCase{"ChangeAfterMjdWrap", "change after the MJD wrap, TOT before it", 0xFFFF, 0x235900, false, 0x0000, 0x000100, 60, 2155593660, 60, 120}),
    [](const ::testing::TestParamInfo<OffsetCase> &info) { return std::string(info.param.name); });

}  // namespace

