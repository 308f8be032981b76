/*
 * Feeds byte runs to the accumulator and checks how much input each call takes, what stays unread,
 * and that consuming part of it loses nothing after it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "avc_nal_accumulator.h"

namespace {

// Start codes split over calls are still found; each unit ends with its successor's start code.
TEST(AvcNalAccumulator, FindsStartCodesAcrossCalls) {
    AvcNalAccumulator nal;
    const std::vector<u8> a = {0x00, 0x00, 0x01, 0x67, 0x42, 0x00};
    const std::vector<u8> b = {0x00, 0x01, 0x68};
    bool found = false;
    EXPECT_EQ(nal.appendUntilStartCode(a.data(), a.size(), &found), 3u);
    EXPECT_TRUE(found);
    // Drops the leading start code, so the unread bytes next begin at 0x67.
    nal.consume(nal.unreadLength());
    EXPECT_EQ(nal.appendUntilStartCode(a.data() + 3, 3, &found), 3u);
    EXPECT_FALSE(found);
    // The 0x00 held from the previous call plus 0x00 0x01 here completes the code; 0x68 is not
    // taken and stays with the caller.
    EXPECT_EQ(nal.appendUntilStartCode(b.data(), b.size(), &found), 2u);
    EXPECT_TRUE(found);
    EXPECT_EQ(nal.unreadLength(), 5u);
    const std::vector<u8> unit(nal.unread(), nal.unread() + nal.unreadLength());
    EXPECT_EQ(unit, (std::vector<u8>{0x67, 0x42, 0x00, 0x00, 0x01}));
}

TEST(AvcNalAccumulator, CompactsAndGrowsWithoutLosingBytes) {
    AvcNalAccumulator nal;
    std::vector<u8> data(100000, 0x55);
    bool found = false;
    for (int round = 0; round < 5; ++round) {
        EXPECT_EQ(nal.appendUntilStartCode(data.data(), data.size(), &found), data.size());
        nal.consume(50000);
    }
    // Each round adds 100000 and consumes 50000, so five leave 5 * 50000.
    EXPECT_EQ(nal.unreadLength(), 250000u);
    EXPECT_EQ(nal.unread()[249999], 0x55);
    nal.clear();
    EXPECT_EQ(nal.unreadLength(), 0u);
}

}  // namespace
