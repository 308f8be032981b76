#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "dt_clock.h"
#include "epg_basic_info.h"
#include "epg_time.h"

namespace {

constexpr u16 kOnid = 8468, kTsid = 1, kSid = 100;

// A schedule task that still offers an event while the process ends: the middleware's tasks are
// never joined, so they run on through the exit-time destructors. This object is made before the
// library's objects (its file comes first in the link), so it is destroyed after them; its
// destructor lets the task offer once more and waits for the offer to return.
class LateTask {
public:
    ~LateTask() {
        if (!thread_.joinable()) return;
        phase_ = kOfferAgain;
        thread_.join();
    }
    void start(u64 start) {
        thread_ = std::thread([this, start] {
            while (phase_.load() != kOfferAgain) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            EPG_CheckAndUpdateBasicInfo(kOnid, kTsid, kSid, start + 1800, 1800, 1);
        });
    }

private:
    static constexpr int kOfferAgain = 1;
    std::atomic<int> phase_{0};
    std::thread thread_;
};
LateTask s_lateTask;

class BasicInfoCache : public ::testing::Test {
protected:
    void SetUp() override {
        setDay(10);
        EPG_ClearMemoryBasicInfo();
    }
    // The host clock at noon of that day of March 2024; midnight_ and horizon_ follow.
    void setDay(int day) {
        const KS_WallTime_t noon{2024, 3, day, 0, 12, 0, 0};
        dt_set_local_time(&noon);
        EPG_GetTodayWindow(&midnight_, &horizon_);
        ASSERT_EQ(midnight_, EPG_TransDateTimeToTimeStamp(2024, 3, day, 0, 0, 0));
    }
    static int offer(u64 start, u64 duration, u16 version, u16 sid = kSid) {
        return EPG_CheckAndUpdateBasicInfo(kOnid, kTsid, sid, start, duration, version);
    }
    static int lookup(u64 start, u16 version, u16 sid = kSid) {
        return EPG_CheckBasicInfoVersion(kOnid, kTsid, sid, start, version);
    }

    u64 midnight_ = 0;
    u64 horizon_ = 0;
};

TEST_F(BasicInfoCache, RepeatedEventsAreNotNewAgain) {
    const u64 t = midnight_ + 3600;
    EXPECT_EQ(lookup(t, 1), EPG_BASIC_INFO_EMPTY_CACHE);
    EXPECT_EQ(offer(t, 1800, 1), EPG_BASIC_INFO_FIRST_EVENT);
    EXPECT_EQ(offer(t, 1800, 1), EPG_BASIC_INFO_SAME);
    EXPECT_EQ(offer(t + 1800, 1800, 1), EPG_BASIC_INFO_NEW_EVENT);
    EXPECT_EQ(offer(t + 1800, 1800, 1), EPG_BASIC_INFO_SAME);
    EXPECT_EQ(lookup(t + 1800, 1), EPG_BASIC_INFO_SAME);
    EXPECT_EQ(lookup(t + 7200, 1), EPG_BASIC_INFO_NEW_EVENT);
    // Each identifier of the key tells services apart.
    EXPECT_EQ(lookup(t, 1, kSid + 1), EPG_BASIC_INFO_FIRST_EVENT);
    EXPECT_EQ(EPG_CheckAndUpdateBasicInfo(kOnid + 1, kTsid, kSid, t, 1800, 1), EPG_BASIC_INFO_FIRST_EVENT);
    EXPECT_EQ(EPG_CheckAndUpdateBasicInfo(kOnid, kTsid + 1, kSid, t, 1800, 1), EPG_BASIC_INFO_FIRST_EVENT);
    EXPECT_EQ(offer(t, 1800, 1, kSid + 1), EPG_BASIC_INFO_FIRST_EVENT);
    EXPECT_EQ(offer(t, 1800, 1), EPG_BASIC_INFO_SAME);
}

TEST_F(BasicInfoCache, NewVersionReplacesVersionAndDuration) {
    const u64 t = midnight_ + 3600;
    ASSERT_EQ(offer(t, 1800, 1), EPG_BASIC_INFO_FIRST_EVENT);
    EXPECT_EQ(offer(t, 7200, 2), EPG_BASIC_INFO_NEW_VERSION);
    EXPECT_EQ(lookup(t, 2), EPG_BASIC_INFO_SAME);
    EXPECT_EQ(lookup(t, 1), EPG_BASIC_INFO_NEW_VERSION);
    // With the new duration, an event one hour later overlaps and displaces it.
    EXPECT_EQ(offer(t + 3600, 600, 1), EPG_BASIC_INFO_FIRST_EVENT);
    EXPECT_EQ(lookup(t, 2), EPG_BASIC_INFO_NEW_EVENT);
}

TEST_F(BasicInfoCache, OverlappingEventDisplacesTheCachedOnes) {
    const u64 a = midnight_ + 36000, b = a + 3600, c = a + 7200;
    ASSERT_EQ(offer(a, 3600, 1), EPG_BASIC_INFO_FIRST_EVENT);
    ASSERT_EQ(offer(b, 3600, 1), EPG_BASIC_INFO_NEW_EVENT);
    ASSERT_EQ(offer(c, 3600, 1), EPG_BASIC_INFO_NEW_EVENT);
    // Starts inside a, runs into b; c only touches its end.
    EXPECT_EQ(offer(a + 1800, 3600, 1), EPG_BASIC_INFO_NEW_EVENT);
    EXPECT_EQ(lookup(a, 1), EPG_BASIC_INFO_NEW_EVENT);
    EXPECT_EQ(lookup(b, 1), EPG_BASIC_INFO_NEW_EVENT);
    EXPECT_EQ(lookup(c, 1), EPG_BASIC_INFO_SAME);
    EXPECT_EQ(lookup(a + 1800, 1), EPG_BASIC_INFO_SAME);
    // One long event over everything leaves it alone in the list: 2.
    EXPECT_EQ(offer(a - 60, 4 * 3600, 1), EPG_BASIC_INFO_FIRST_EVENT);
    EXPECT_EQ(lookup(c, 1), EPG_BASIC_INFO_NEW_EVENT);
}

TEST_F(BasicInfoCache, OnlyEventsInsideTheWindowEnter) {
    const struct {
        u64 start, duration;
        int answer;
    } cases[] = {
        {midnight_ - 7200, 3600, EPG_BASIC_INFO_SAME},             // ended yesterday
        {midnight_ - 3601, 3600, EPG_BASIC_INFO_SAME},             // ends a second before midnight
        {horizon_ + 1, 600, EPG_BASIC_INFO_SAME},                  // starts after the seventh day
        {midnight_ - 3600, 3600, EPG_BASIC_INFO_FIRST_EVENT},      // ends at midnight
        {horizon_, 600, EPG_BASIC_INFO_NEW_EVENT},                 // starts at the horizon
    };
    for (const auto &c : cases) {
        EXPECT_EQ(offer(c.start, c.duration, 1), c.answer) << c.start - midnight_;
    }
    EXPECT_EQ(lookup(midnight_ - 7200, 1), EPG_BASIC_INFO_NEW_EVENT) << "rejected events leave no trace";
}

TEST_F(BasicInfoCache, ClearingEmptiesAndPruningDropsWhatLeftTheWindow) {
    ASSERT_EQ(offer(midnight_ + 3600, 3600, 1), EPG_BASIC_INFO_FIRST_EVENT);           // today
    ASSERT_EQ(offer(midnight_ + 86400 + 3600, 3600, 1), EPG_BASIC_INFO_NEW_EVENT);     // tomorrow
    ASSERT_EQ(offer(midnight_ + 7200, 3600, 1, kSid + 1), EPG_BASIC_INFO_FIRST_EVENT); // today only

    setDay(11);
    EPG_ClearInvalidMemoryBasicInfo();
    EXPECT_EQ(lookup(midnight_ - 86400 + 3600, 1), EPG_BASIC_INFO_NEW_EVENT) << "yesterday's event went";
    EXPECT_EQ(lookup(midnight_ + 3600, 1), EPG_BASIC_INFO_SAME);
    EXPECT_EQ(lookup(midnight_ - 86400 + 7200, 1, kSid + 1), EPG_BASIC_INFO_FIRST_EVENT) << "its service went too";

    EPG_ClearMemoryBasicInfo();
    EXPECT_EQ(lookup(midnight_ + 3600, 1), EPG_BASIC_INFO_EMPTY_CACHE);
    EXPECT_EQ(offer(midnight_ + 3600, 3600, 1), EPG_BASIC_INFO_FIRST_EVENT) << "everything is new again";
}

TEST_F(BasicInfoCache, ATaskOffersWhileTheProcessEnds) {
    // Under ASan a cache freed by the exit-time destructors shows as a use after free.
    const u64 start = midnight_ + 3600;
    EXPECT_EXIT(
        {
            for (u16 sid = 0; sid < 64; ++sid) offer(start, 1800, 1, sid);
            offer(start, 1800, 1);
            s_lateTask.start(start);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(BasicInfoCache, ConcurrentUpdatesAndClearing) {
    std::vector<std::thread> threads;
    for (u16 sid = 0; sid < 3; ++sid) {
        threads.emplace_back([this, sid] {
            for (int round = 0; round < 3; ++round) {
                for (u64 i = 0; i < 300; ++i) offer(midnight_ + i * 1800, 1800, static_cast<u16>(round), sid);
            }
        });
    }
    threads.emplace_back([] {
        for (int i = 0; i < 50; ++i) {
            EPG_ClearInvalidMemoryBasicInfo();
            if (i % 10 == 0) EPG_ClearMemoryBasicInfo();
        }
    });
    for (auto &t : threads) t.join();
    // Each service's last offers carried version 2: a cached entry never holds an older one.
    for (u16 sid = 0; sid < 3; ++sid) {
        for (u64 i = 0; i < 300; ++i) ASSERT_NE(lookup(midnight_ + i * 1800, 2, sid), EPG_BASIC_INFO_NEW_VERSION);
    }
}

}  // namespace
