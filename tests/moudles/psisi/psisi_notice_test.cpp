// The PSI/SI notices as their receivers read them: whole, or not at all.

#include <gtest/gtest.h>

#include "psisi_notice.h"

namespace {

using namespace zeb::psisi;
using Bytes = std::vector<u8>;

// Pins the byte layout of each notice by comparing the writers' output with literal bytes, then
// hands the same bytes to the readers, often with a shortened length. Numbers are big-endian, and
// apart from the zapper's bare PID a notice opens with a two-byte PID and a two-byte table id. A
// reader returns an empty optional when the length cannot hold what it needs, so callers must test
// the result before using it.
TEST(PsisiNotice, HeadsAreReadFromFourBytesAndTheirFieldsOnlyWhenPresent) {
    const Bytes sdt = writeScanSdtNotice(0x4800);
    EXPECT_EQ(sdt, (Bytes{0x00, 0x11, 0x00, 0x42, 0x48, 0x00}));
    const struct {
        u32 length;
        bool head;
        bool tsid;
    } cases[] = {{0, false, false}, {3, false, false}, {4, true, false}, {5, true, false}, {6, true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.length);
        const std::optional<NoticeHead> head = readNoticeHead(sdt.data(), c.length);
        ASSERT_EQ(head.has_value(), c.head);
        if (head) {
            EXPECT_EQ(head->tableId, 0x42);
        }
        EXPECT_EQ(readScanSdtTsid(sdt.data(), c.length), c.tsid ? std::optional<u16>(0x4800) : std::nullopt);
    }
    EXPECT_FALSE(readNoticeHead(nullptr, 4));
    EXPECT_EQ(writeHeadNotice(0x0101, 0x02), (Bytes{0x01, 0x01, 0x00, 0x02}));
}

TEST(PsisiNotice, AVersionNoticeCarriesThePmtSectionAfterItsVersion) {
    const u8 section[3] = {0x02, 0xB0, 0x00};
    // The version sits at offset 4 and the section starts at offset 5.
    const Bytes notice = writeVersionNotice(0x0100, 0x02, 7, section, sizeof section);
    EXPECT_EQ(notice, (Bytes{0x01, 0x00, 0x00, 0x02, 7, 0x02, 0xB0, 0x00}));
    const std::optional<VersionNotice> read = readVersionNotice(notice.data(), static_cast<u32>(notice.size()));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->version, 7);
    ASSERT_EQ(read->sectionLength, 3u);
    EXPECT_EQ(Bytes(read->section, read->section + 3), Bytes(section, section + 3));
    // Five bytes are the minimum: a version with an empty section. At four the version itself is
    // gone.
    const std::optional<VersionNotice> bare = readVersionNotice(notice.data(), 5);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->sectionLength, 0u);
    EXPECT_FALSE(readVersionNotice(notice.data(), 4));
}

TEST(PsisiNotice, APatNoticeListsItsProgramsInTheWholeListOrNothing) {
    // Without programs the notice stops after the version; with them it takes the full fixed size,
    // however few there are.
    EXPECT_EQ(writePatNotice(5, {}), (Bytes{0, 0, 0, 0, 5}));
    EXPECT_FALSE(patNoticeHasPrograms(5));
    const Bytes notice = writePatNotice(5, {{0x0D49, 0x0102}, {0x0D4A, 0x0101}});
    ASSERT_EQ(notice.size(), size_t{PSISI_PAT_NOTICE_SIZE});
    // Seven bytes up to the end of the count, then four per program: 7 + 2 * 4 = 15.
    EXPECT_EQ(Bytes(notice.begin(), notice.begin() + 15),
              (Bytes{0, 0, 0, 0, 5, 0, 2, 0x0D, 0x49, 0x01, 0x02, 0x0D, 0x4A, 0x01, 0x01}));
    const auto programs = readPatNoticePrograms(notice.data(), static_cast<u32>(notice.size()));
    ASSERT_TRUE(programs);
    ASSERT_EQ(programs->size(), 2u);
    EXPECT_EQ((*programs)[1].programNumber, 0x0D4A);
    EXPECT_EQ((*programs)[1].pmtPid, 0x0101);
    // The second entry occupies offsets 11 to 14, so length 14 loses its last byte, and the first
    // entry is not returned either.
    EXPECT_FALSE(readPatNoticePrograms(notice.data(), 14)) << "the second entry runs past the notice";
    EXPECT_FALSE(readPatNoticePrograms(notice.data(), 6)) << "no program count";

    // Zeroed because the comparison below covers the unused tail as well.
    u8 list[PSISI_PAT_NOTICE_SIZE] = {};
    putPatNoticeEntry(list, 0, {0x0D49, 0x0102});
    putPatNoticeEntry(list, 1, {0x0D4A, 0x0101});
    putPatNoticeHead(list, 5, 2);
    EXPECT_EQ(Bytes(list, list + sizeof list), notice) << "the list kept in place is the same notice";
}

TEST(PsisiNotice, TheZappersPatNoticeIsExactlyThePmtPid) {
    const Bytes notice = writeZapperPatNotice(0x0120);
    EXPECT_EQ(notice, (Bytes{0x01, 0x20}));
    EXPECT_EQ(readZapperPatNotice(notice.data(), 2), std::optional<u16>(0x0120));
    const u8 pmtSection[5] = {0x02, 0xB0, 0x12, 0x00, 0x01};
    // Only a length of exactly two is accepted; otherwise the start of this PMT section would read
    // as PID 0x02B0.
    for (u32 length : {1u, 3u, 5u}) EXPECT_FALSE(readZapperPatNotice(pmtSection, length)) << length;
}

}  // namespace
