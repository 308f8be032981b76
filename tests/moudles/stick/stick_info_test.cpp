// Stick information (tag 18, event 13), the CDSN, the operator service information (tag 82) and
// its reader, and the "GCIN" exchange with the virtual stick.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ks_task.h"
#include "middleware_start.h"
#include "mw_event.h"
#include "mw_timer.h"
#include "stick_info.h"
#include "stick_test_support.h"
#include "ui_event_log.h"
#include "vstick_control.h"
#include "zeb_test.h"

namespace {

using zeb::test::UiEventLog;
using Strings = std::array<std::string, DONGLE_INFO_FIELDS>;

Strings fieldsOf(const std::vector<u8> &payload) {
    Strings out;
    if (payload.size() != sizeof(dongle_info)) return out;
    dongle_info info;
    std::memcpy(&info, payload.data(), sizeof info);
    for (int i = 0; i < DONGLE_INFO_FIELDS; ++i) out[i] = std::string(info.field[i], strnlen(info.field[i], DONGLE_INFO_FIELD_SIZE));
    return out;
}

// Independent Luhn check over all 11 digits.
bool luhnValid(const std::string &digits) {
    int sum = 0;
    for (size_t i = 0; i < digits.size(); ++i) {
        int d = digits[digits.size() - 1 - i] - '0';
        if (i % 2 == 1) d = d * 2 > 9 ? d * 2 - 9 : d * 2;
        sum += d;
    }
    return sum % 10 == 0;
}

TEST(StickInfo, CdsnFromChipId) {
    struct Case {
        u32 chip;
        const char *cdsn;
    };
    for (const Case &c : {Case{0, "42949672960"}, Case{0x12345678, "46003871921"}, Case{0xFFFFFFFF, nullptr},
                          Case{1, nullptr}, Case{0x80000000, nullptr}}) {
        char out[12] = {};
        ASSERT_EQ(SAS_GetCDSNString(out, 11, c.chip), 0);
        const std::string cdsn(out, 11);
        if (c.cdsn) {
            EXPECT_EQ(cdsn, c.cdsn);
        }
        EXPECT_EQ(std::stoull(cdsn.substr(0, 10)), c.chip + (1ULL << 32));
        EXPECT_TRUE(luhnValid(cdsn)) << cdsn;
    }
    char small[10];
    EXPECT_EQ(SAS_GetCDSNString(small, 10, 0), -1);
    EXPECT_EQ(SAS_GetCDSNString(nullptr, 50, 0), -1);
}

// Each text goes in with exactly its own bytes (no terminator), so reading past it is caught.
TEST(StickInfo, TextGivesTheFiveStrings) {
    KS_OSInitialise();
    UiEventLog &log = UiEventLog::instance();
    const std::string sixty(60, 'S');
    struct Case {
        std::string text;
        Strings expected;
    };
    const Case cases[] = {
        {"A1#V2.0#0B00#12345678", {"A1", "V2.0", "0B00", "12345678", "46003871921"}},
        {"A1#V2.0", {"A1", "", "", "00000000", "42949672960"}},
        {"##", {"", "", "", "00000000", "42949672960"}},
        {sixty + "#" + sixty + "#" + sixty + "#ffffffff99",
         {std::string(49, 'S'), std::string(49, 'S'), std::string(49, 'S'), "FFFFFFFF", "85899345913"}},
        {std::string("A1#V2.0#0B00#0000000\0" "1#X#", 26), {"A1", "V2.0", "0B00", "00000000", "42949672960"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const size_t from = log.mark();
        const std::vector<u8> bytes(c.text.begin(), c.text.end());
        ASSERT_EQ(SAS_Dongle_SaveDongleInfo(bytes.data(), static_cast<u32>(bytes.size())), 0);
        ASSERT_TRUE(log.waitFor(EVENT_STICK_INFO, 1, from));
        const std::vector<std::vector<u8>> payloads = log.payloads(EVENT_STICK_INFO, from);
        EXPECT_EQ(fieldsOf(payloads.at(0)), c.expected);
        EXPECT_TRUE(luhnValid(fieldsOf(payloads.at(0))[4]));
    }
    const size_t from = log.mark();
    EXPECT_EQ(SAS_Dongle_SaveDongleInfo(nullptr, 5), -1);
    const u8 one = 'A';
    EXPECT_EQ(SAS_Dongle_SaveDongleInfo(&one, 0), -1);
    ASSERT_EQ(SAS_Dongle_SaveDongleInfo(&one, 1), 0);
    ASSERT_TRUE(log.waitFor(EVENT_STICK_INFO, 1, from));
    EXPECT_EQ(log.count(EVENT_STICK_INFO, from), 1u) << "refused texts raise nothing";
}

// The command channel's thread and task "sas" both hand the stick's text over: each event 13 holds
// one text's record whole.
TEST(StickInfo, TextsFromTwoThreadsGiveWholeRecords) {
    KS_OSInitialise();
    UiEventLog &log = UiEventLog::instance();
    const std::string texts[] = {"AAAA#AA#A#11111111", "BB#BBBB#BBB#22222222"};
    const Strings records[] = {{"AAAA", "AA", "A", "11111111", "45812984495"},
                               {"BB", "BBBB", "BBB", "22222222", "48676296022"}};
    constexpr size_t kRounds = 200;
    const size_t from = log.mark();
    std::vector<std::thread> senders;
    for (const std::string &text : texts) {
        senders.emplace_back([&text] {
            const std::vector<u8> bytes(text.begin(), text.end());
            for (size_t i = 0; i < kRounds; ++i) SAS_Dongle_SaveDongleInfo(bytes.data(), static_cast<u32>(bytes.size()));
        });
    }
    for (std::thread &sender : senders) sender.join();
    ASSERT_TRUE(log.waitFor(EVENT_STICK_INFO, 2 * kRounds, from));
    size_t torn = 0;
    for (const std::vector<u8> &payload : log.payloads(EVENT_STICK_INFO, from)) {
        const Strings fields = fieldsOf(payload);
        torn += fields == records[0] || fields == records[1] ? 0 : 1;
    }
    EXPECT_EQ(torn, 0u);
}

using Solvane = std::array<std::string, SOLVANE_INFO_FIELDS>;

// The record as solvane_MenuEnter hands it over after the text arrives on another thread. The
// caller's buffer is larger than the record: only the record's 200 bytes may come.
Solvane readCustomise(const std::string &text) {
    std::vector<u8> buffer(300, 0xEE);
    std::thread reader([&] { solvane_MenuEnter(buffer.data(), static_cast<u32>(buffer.size())); });
    const std::vector<u8> bytes(text.begin(), text.end());
    // The reader must be waiting when the text arrives; it waits up to 3 s.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(SAS_Dongle_SaveCustomiseInfo(bytes.data(), static_cast<u32>(bytes.size())), 0);
    reader.join();
    for (size_t i = SOLVANE_INFO_SIZE; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0) << i;
    Solvane out;
    for (int i = 0; i < SOLVANE_INFO_FIELDS; ++i) {
        const char *field = reinterpret_cast<const char *>(buffer.data()) + i * SOLVANE_INFO_FIELD_SIZE;
        out[i] = std::string(field, strnlen(field, SOLVANE_INFO_FIELD_SIZE));
    }
    return out;
}

TEST(StickInfo, OperatorServiceInformation) {
    KS_OSInitialise();
    TIMER_Init();
    Stick_Info_Init();
    const std::string long20(25, 'L');
    struct Case {
        std::string text;
        Solvane expected;
    };
    const Case cases[] = {
        {"42##X", {"00000000042", "", "0000000000", "", "TARNOVA", "USB TV-Stick", "", "", "", "DONE"}},
        {"12345", {"00000012345", "", "", "", "TARNOVA", "USB TV-Stick", "", "", "", "DONE"}},
        {"99999999999##one##77##three##four##five##six##seven##eight",
         {"99999999999", "one", "0000000077", "three", "TARNOVA", "USB TV-Stick", "six", "seven", "eight", "DONE"}},
        {"1##" + long20 + "##2##" + long20 + "##a##b##c##d##" + long20 + "##tail",
         {"00000000001", std::string(19, 'L'), "0000000002", std::string(19, 'L'), "TARNOVA", "USB TV-Stick", "c", "d",
          std::string(19, 'L'), "DONE"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(readCustomise(c.text), c.expected);
    }
    EXPECT_EQ(SAS_Dongle_SaveCustomiseInfo(nullptr, 3), -1);
}

// The middleware over the virtual stick: the stick's answer to "GCIN" comes as event 13, again after
// a replug; operator information sent by the stick reaches the reader.
TEST(StickInfo, StickAnswersGcinAtEveryArrival) {
    zeb::test::StickFolder folder("serial = A1\nversion = V2.0\nca_id = 0B00\nchip_id = 12345678\n");
    folder.configure();
    UiEventLog &log = UiEventLog::instance();
    zeb::test::TempDir data;
    static std::string directory;
    directory = data.withSlash();
    ASSERT_TRUE(zeb::test::startMiddleware(directory.c_str(), nullptr));
    const Strings expected{"A1", "V2.0", "0B00", "12345678", "46003871921"};
    ASSERT_TRUE(log.waitFor(EVENT_STICK_INFO, 1, 0, std::chrono::seconds(10)));
    EXPECT_EQ(fieldsOf(log.payloads(EVENT_STICK_INFO).back()), expected);

    // The upgrade task asks "GCIN" too, after the type reply: an answer may come at any time, so the
    // one that counts is the first after the new arrival's event 7.
    const size_t from = log.mark();
    vstick_unplug();
    ASSERT_TRUE(log.waitFor(EVENT_STICK_REMOVE, 1, from));
    vstick_plug();
    const long ready = log.waitForEvent(from, EVENT_STICK_READY, 10000);
    ASSERT_GE(ready, 0);
    const long info = log.waitForEvent(static_cast<size_t>(ready), EVENT_STICK_INFO, 10000);
    ASSERT_GE(info, 0) << "GCIN goes after the stick is ready";
    EXPECT_EQ(fieldsOf(log.entries(static_cast<size_t>(info)).front().payload), expected);

    std::vector<u8> buffer(SOLVANE_INFO_SIZE);
    std::thread reader([&] { solvane_MenuEnter(buffer.data(), static_cast<u32>(buffer.size())); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(vstick_send_operator_info("42##X"), 0);
    reader.join();
    EXPECT_STREQ(reinterpret_cast<const char *>(buffer.data()), "00000000042");
    EXPECT_STREQ(reinterpret_cast<const char *>(buffer.data()) + 9 * SOLVANE_INFO_FIELD_SIZE, "DONE");
    // The USB threads stop before the process's globals go.
    UcamTask_Cancel();
}

}  // namespace
