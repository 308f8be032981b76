// The TDT and TOT of a real capture that crosses 2038-04-22/23, where the 16-bit MJD wraps to 0.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "byte_reader.h"
#include "crc32_mpeg.h"
#include "dt_clock.h"
#include "dvb_time.h"
#include "ts_packet.h"
#include "zeb_test.h"

namespace {

constexpr size_t kPacketSize = 188;
// The TDT and the TOT share this PID, so one pass returns both in broadcast order, and table_id
// tells them apart.
constexpr uint16_t kTimePid = 0x14;
constexpr uint8_t kTdt = 0x70;
constexpr uint8_t kTot = 0x73;

// Just enough of a section reader for one PID: payload unit start, pointer_field, adaptation field,
// sections that continue over packets. Sections are handed over whole, in order.
std::vector<std::vector<uint8_t>> readSections(const std::string &ts, uint16_t pid) {
    std::vector<std::vector<uint8_t>> sections;
    // The section being assembled; empty means that none is open.
    std::vector<uint8_t> pending;
    // Whole section size once the 3 header bytes are in.
    auto wanted = [&]() -> size_t { return pending.size() < 3 ? 3 : 3 + (((pending[1] & 0x0Fu) << 8) | pending[2]); };
    // Appends payload bytes to pending and hands over each section as it fills up. It first asks
    // for the 3 header bytes, then for the whole size: a section_length of 5 makes 8 bytes. What
    // is left over at the end of the payload stays in pending for the next packet.
    auto collect = [&](zeb::ByteReader &payload) {
        while (payload.ok() && !payload.atEnd()) {
            // 0xFF is stuffing only where a section would start; inside a section it is ordinary
            // data, hence the check for an empty pending.
            if (pending.empty() && payload.peek() == 0xFF) return;  // stuffing after the last section
            // Never 0, because a full section is cleared as soon as it is complete, so the loop
            // always moves on.
            const size_t take = std::min(wanted() - pending.size(), payload.remaining());
            const uint8_t *bytes = payload.bytes(take);
            pending.insert(pending.end(), bytes, bytes + take);
            if (pending.size() >= 3 && pending.size() == wanted()) {
                sections.push_back(pending);
                pending.clear();
            }
        }
    };
    for (size_t at = 0; at + kPacketSize <= ts.size(); at += kPacketSize) {
        const auto *bytes = reinterpret_cast<const uint8_t *>(ts.data() + at);
        const zeb::ts::TsPacketView view(bytes);
        // The offset check keeps the subtraction below from wrapping under zero; an offset of
        // exactly 188 gives an empty reader.
        if (!view.synced() || view.pid() != pid || !view.hasPayload() || view.payloadOffset() > kPacketSize) continue;
        zeb::ByteReader packet(bytes + view.payloadOffset(), kPacketSize - view.payloadOffset());
        if (view.payloadUnitStart()) {
            // The pointer_field counts the bytes that still belong to the previous section. They
            // complete pending if one is open and are skipped otherwise, as their start was not
            // seen. Whatever is still unfinished after them is dropped, since a new section starts
            // here.
            const uint8_t pointer = packet.u8();
            zeb::ByteReader tail = packet.sub(pointer);
            if (!pending.empty()) collect(tail);
            pending.clear();
        }
        if (!packet.ok()) continue;
        zeb::ByteReader payload = packet.sub(packet.remaining());
        collect(payload);
    }
    return sections;
}

// The first local_time_offset entry of a TOT's descriptors, in minutes.
bool totOffsetMinutes(const std::vector<uint8_t> &tot, int16_t &minutes) {
    // Leaves out the 4 CRC bytes. The section must have at least 4 bytes; the caller has already
    // checked for 8.
    zeb::ByteReader reader(tot.data(), tot.size() - 4);
    // 3 header bytes and the 5 bytes of UTC time; the 12-bit length of the descriptor loop
    // follows.
    reader.skip(8);
    zeb::ByteReader loop = reader.sub(reader.u16() & 0x0FFF);
    while (loop.ok() && !loop.atEnd()) {
        const uint8_t tag = loop.u8();
        // Taking the body as its own reader moves the loop past the whole descriptor, so continue
        // lands on the next tag.
        zeb::ByteReader body = loop.sub(loop.u8());
        // 0x58 is the local_time_offset_descriptor. One entry takes 13 bytes: country code 3,
        // region and polarity 1, offset 2, time of change 5, next offset 2.
        if (tag != 0x58 || body.remaining() < 13) continue;
        body.skip(3);
        // The lowest bit is the polarity, 1 for an offset behind UTC. With it set, the BCD bytes
        // 0x01 0x30 give -(1 * 60 + 30) = -90.
        const bool negative = body.u8() & 0x01;
        const uint8_t hours = body.u8();
        const uint8_t mins = body.u8();
        const int value = zeb::dvbtime::bcdValue(hours) * 60 + zeb::dvbtime::bcdValue(mins);
        minutes = static_cast<int16_t>(negative ? -value : value);
        return body.ok();
    }
    return false;
}

dt_DateTime_t dateOf(u64 seconds) {
    dt_DateTime_t t{};
    dt_TimestampToDateTime(seconds, &t);
    return t;
}

TEST(HostClockCapture, TimeTablesAcrossThe2038MjdWrapGiveTheRightDates) {
    ZEB_REQUIRE_STREAM(path, "tdt-tot-mjd-wrap-2038.ts");
    const std::vector<std::vector<uint8_t>> sections = readSections(zeb::test::readFile(path), kTimePid);

    std::map<uint8_t, int> counts;
    std::vector<u64> utc;
    // Until the first TOT, the clock may still hold an offset from an earlier test, so local time
    // is not compared before then.
    bool offsetKnown = false;
    for (const auto &section : sections) {
        // 3 header bytes and 5 time bytes, which keeps the read from data() + 3 below within the
        // section.
        ASSERT_GE(section.size(), 8u);
        const uint8_t tableId = section[0];
        ++counts[tableId];
        ASSERT_TRUE(tableId == kTdt || tableId == kTot) << int(tableId);
        ASSERT_EQ(dt_set_utc_time(section.data() + 3), 0);
        if (tableId == kTot) {
            // A CRC taken over a section including its own CRC field comes to 0. The TDT has no
            // such field, so only the TOT is checked.
            ASSERT_EQ(zeb::crc32Mpeg(section.data(), section.size()), 0u) << "TOT CRC";
            int16_t minutes = 0;
            ASSERT_TRUE(totOffsetMinutes(section, minutes));
            EXPECT_EQ(minutes, 60) << "GBR/IRL +01:00";
            dt_set_local_time_offset(minutes, 1);
            offsetKnown = true;
        }
        const u64 now = dt_get_current_time();
        if (offsetKnown) {
            const u64 local = dt_get_local_time();
            EXPECT_GE(local, now + 3600);
            // One second more than the offset, as the clock may tick between the two reads.
            EXPECT_LE(local, now + 3601);
        }
        if (!utc.empty()) {
            EXPECT_GE(now, utc.back()) << "time tables only move forward, also across the wrap";
            // One second for the step between tables and one for a tick before the read.
            EXPECT_LE(now, utc.back() + 2);
        }
        utc.push_back(now);
    }
    // From 23:59:00 to 00:02:00 is 180 seconds, so 181 TDTs amount to one a second with both ends
    // counted, and 91 TOTs to one every two seconds.
    EXPECT_EQ(counts[kTdt], 181);
    EXPECT_EQ(counts[kTot], 91) << "the first packet carries a TDT and a TOT";
    ASSERT_FALSE(utc.empty());

    // 2038-04-22 23:59:00 UTC, MJD 65535, is past the range of a signed 32-bit count of seconds.
    EXPECT_GE(utc.front(), 2155593540u);
    EXPECT_LE(utc.front(), 2155593541u);
    // 2038-04-23 00:02:00 UTC, MJD 0 after the wrap.
    EXPECT_GE(utc.back(), 2155593720u);
    EXPECT_LE(utc.back(), 2155593721u);

    int before = 0;
    int after = 0;
    for (const u64 seconds : utc) {
        const dt_DateTime_t t = dateOf(seconds);
        ASSERT_EQ(t.year, 2038);
        ASSERT_EQ(t.month, 4);
        if (t.day == 22) {
            EXPECT_EQ(t.hour, 23);
            ++before;
        } else {
            EXPECT_EQ(t.day, 23) << seconds;
            EXPECT_EQ(t.hour, 0);
            ++after;
        }
    }
    // At about three sections in two seconds, the minute before midnight gives some 90 and the two
    // minutes after it some 180. The lower limits leave room for reads that ticked over into the
    // next day.
    EXPECT_GT(before, 80);
    EXPECT_GT(after, 170);

    // The clock still runs from the last table, 00:02:00 UTC, and the offset of 60 minutes makes
    // that 01:02 local time.
    const dt_DateTime_t local = dateOf(dt_get_local_time());
    EXPECT_EQ(local.year, 2038);
    EXPECT_EQ(local.month, 4);
    EXPECT_EQ(local.day, 23);
    EXPECT_EQ(local.hour, 1);
    EXPECT_EQ(local.minute, 2);
}

}  // namespace
