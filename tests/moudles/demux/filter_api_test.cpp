// Filter slots and handles, and the section CRC.

#include <gtest/gtest.h>

#include <cstring>

#include "filter_test_support.h"

namespace {

using namespace demuxtest;
using zeb::test::counting;
using zeb::test::psiSection;
using zeb::test::TsWriter;

constexpr u16 kPid = 0x0012;

class FilterSlots : public ::testing::Test {
protected:
    // The tests count on slot 0 being the first one handed out, so each has to begin with every
    // slot free.
    void SetUp() override { Filter_Initialize(); }
};

TEST_F(FilterSlots, HandleNamesPidAndSlot) {
    u32 first = 0;
    u32 second = 0;
    ASSERT_EQ(Filter_AllocSectionFilter(&first, kPid), 0);
    ASSERT_EQ(Filter_AllocPesFilter(&second, kPid), 0);
    // Section and PES filters draw from the same slots of a PID, so the second gets slot 1
    // although it is of the other kind. With PID 0x0012 the handles are 0x00120000 and 0x00120001.
    EXPECT_EQ(first, (u32{kPid} << 16) | 0u);
    EXPECT_EQ(second, (u32{kPid} << 16) | 1u);
    // Serves as a probe in these tests: 0 for an allocated section slot, -1 for anything else.
    EXPECT_EQ(FreeDemuxParser(first), 0);
    EXPECT_EQ(FreeDemuxParser(second), -1) << "a PES slot is no section parser";
}

TEST_F(FilterSlots, NinthFilterOfAPidFails) {
    u32 handle = 0;
    for (int i = 0; i < FILTER_SLOTS_PER_PID; ++i) ASSERT_EQ(Filter_AllocSectionFilter(&handle, kPid), 0);
    EXPECT_EQ(Filter_AllocSectionFilter(&handle, kPid), -1);
    // A failed allocation also overwrites the handle, so the caller is not left with the one from
    // the last successful call.
    EXPECT_EQ(handle, FILTER_INVALID_HANDLE);
    EXPECT_EQ(Filter_AllocPesFilter(&handle, kPid), -1);
    EXPECT_EQ(Filter_AllocSectionFilter(&handle, kPid + 1), 0) << "other PIDs have their own slots";
    EXPECT_EQ(Filter_AllocSectionFilter(&handle, FILTER_MAX_PID + 1), -1);
    EXPECT_EQ(Filter_AllocSectionFilter(nullptr, kPid + 1), -1);
}

TEST_F(FilterSlots, BadHandlesFailWithoutChangingAnything) {
    u32 section = 0;
    ASSERT_EQ(Filter_AllocSectionFilter(&section, kPid), 0);
    // A slot number within range that no filter holds at this point; only slot 0 is allocated.
    const u32 freed = FILTER_HANDLE(kPid, 1);
    // In order: the invalid handle, two slot numbers past the last slot 7, a PID beyond 13 bits, a
    // PID without filters, and the free slot.
    const u32 handles[] = {FILTER_INVALID_HANDLE, FILTER_HANDLE(kPid, 8), FILTER_HANDLE(kPid, 9),
                           FILTER_HANDLE(0x2000, 0), FILTER_HANDLE(kPid + 1, 0), freed};
    const u8 mask[FILTER_MASK_BYTES] = {};
    for (u32 h : handles) {
        EXPECT_EQ(Filter_EnableSectionFilter(h), -1) << std::hex << h;
        EXPECT_EQ(Filter_SetSectionMask(h, mask, mask, 1), -1) << std::hex << h;
        EXPECT_EQ(Filter_SetCrcCheck(h, 1), -1) << std::hex << h;
        EXPECT_EQ(Filter_SetSectionNotify(h, &Deliveries::record, nullptr), -1) << std::hex << h;
        EXPECT_EQ(Filter_FreeSectionFilter(h), -1) << std::hex << h;
        EXPECT_EQ(FreeDemuxParser(h), -1) << std::hex << h;
    }
    // Wrong kind.
    EXPECT_EQ(Filter_EnablePesFilter(section), -1);
    EXPECT_EQ(Filter_SetPesNotify(section, &Deliveries::record, nullptr), -1);
    EXPECT_EQ(Filter_StopPesFilter(section), -1);
    EXPECT_EQ(FreeDemuxParser(section), 0) << "the slot is still allocated";
    EXPECT_EQ(Filter_SetSectionMask(section, mask, mask, FILTER_MASK_BYTES + 1), -1);
    EXPECT_EQ(Filter_SetSectionMask(section, nullptr, mask, 1), -1);
}

TEST_F(FilterSlots, FreeingTheLastFilterOfAPidForgetsItsAssembly) {
    const u32 first = openSectionFilter(kPid, {}, false);
    // Over 300 bytes do not fit into one 188-byte packet, so the first packet carries only the
    // start of the section.
    const Bytes section = psiSection(0x4E, 0x0001, counting(300));
    TsWriter ts;
    ts.sections(kPid, {section});
    feed({ts.packets()[0]});
    // This was the only filter of the PID, so its entry goes, and the partly assembled section
    // with it.
    ASSERT_EQ(Filter_StopSectionFilter(first), 0);
    EXPECT_EQ(FreeDemuxParser(first), -1);
    const u32 second = openSectionFilter(kPid, {}, false);
    EXPECT_EQ(second, first) << "the PID starts over with slot 0";
    // Had the old assembly survived, this packet would complete it and the new filter would get a
    // section that began before it was opened.
    feed({ts.packets()[1]});
    EXPECT_TRUE(Deliveries::all().empty()) << "the half-assembled section went with the entry";
    TsWriter again;
    again.sections(kPid, {section});
    feed(again.packets());
    EXPECT_EQ(Deliveries::of(second), std::vector<Bytes>{section});
}

TEST_F(FilterSlots, StartRefusesMorePairsThanTheMaskHolds) {
    // Two bytes per pair, value and mask. The array really holds the one pair too many, so the
    // refusal is due to the count and not to a short buffer.
    u8 pairs[2 * (FILTER_MASK_BYTES + 1)] = {};
    Filter_SectionParam_t param{};
    param.pid = kPid;
    param.pairCount = FILTER_MASK_BYTES + 1;
    param.pairs = pairs;
    param.callback = &Deliveries::record;
    // 0 would be a valid handle, PID 0 with slot 0, so a failed start has to write
    // FILTER_INVALID_HANDLE.
    u32 handle = 0;
    EXPECT_EQ(Filter_StartSectionFilter(&param, &handle), -1);
    EXPECT_EQ(handle, FILTER_INVALID_HANDLE);
    EXPECT_EQ(Filter_StartSectionFilter(nullptr, &handle), -1);
    // Null pairs are an error only together with a count above 0; a filter without pairs is
    // allowed and matches any section.
    param.pairCount = 1;
    param.pairs = nullptr;
    EXPECT_EQ(Filter_StartSectionFilter(&param, &handle), -1);
}

TEST(FilterCrc, MpegCrc32) {
    const char *check = "123456789";
    // 0x0376E6E7 is the standard check value of CRC-32/MPEG-2 for these nine digits. The register
    // starts at 0xFFFFFFFF and is not inverted at the end, so no input, or a null pointer, returns
    // that start value.
    EXPECT_EQ(Filter_GetCRC32(reinterpret_cast<const u8 *>(check), 9), 0x0376E6E7u);
    EXPECT_EQ(Filter_GetCRC32(reinterpret_cast<const u8 *>(check), 0), 0xFFFFFFFFu);
    EXPECT_EQ(Filter_GetCRC32(nullptr, 4), 0xFFFFFFFFu);
    const Bytes section = psiSection(0x00, 0x0001, counting(8));
    EXPECT_EQ(Filter_GetCRC32(section.data(), static_cast<i32>(section.size())), 0u);
}

// Needs a process in which Filter_Initialize has not run yet, which is why it does without the
// fixture. After an initialisation, the first allocation would succeed and the test would fail.
TEST(FilterUninitialised, EveryCallFailsQuietly) {
    u32 handle = 0;
    EXPECT_EQ(Filter_AllocSectionFilter(&handle, kPid), -1);
    EXPECT_EQ(Filter_EnableSectionFilter(FILTER_HANDLE(kPid, 0)), -1);
    TsWriter ts;
    ts.sections(kPid, {psiSection(0x00, 0x0001, counting(8))});
    // Nothing is compared here: packets that arrive before the initialisation just have to be
    // ignored without a crash.
    feed(ts.packets());
}

}  // namespace
