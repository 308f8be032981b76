/*
 * Checks that a forced tune looks up a service in the original list and raises event 27 with the
 * stored key, or raises nothing when the lookup fails. The fixture registers a recorder on the
 * event bus; tests call CHANNEL_ForceTune and then wait on the recorder, because delivery may come
 * later than the call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include "channel_fixture.h"
#include "mw_event.h"
#include "trace_capture.h"

using namespace channel_test;

namespace {

// What the user interface would receive: the event ids in order, and the payload of event 27.
class UiEvents {
public:
    static void callback(u32, u32 event, void *user, const void *data, u32 length) {
        auto *self = static_cast<UiEvents *>(user);
        std::lock_guard<std::mutex> guard(self->lock_);
        self->events_.push_back(event);
        // The payload is copied under the same lock that records the event, so once waitFor() has
        // seen event 27, tuned() returns its key. A payload of another size leaves the key zeroed.
        if (event == EVENT_FORCE_TUNE && data && length == sizeof(dvb_service_t)) {
            std::memcpy(&self->tuned_, data, sizeof(dvb_service_t));
        }
        self->changed_.notify_all();
    }
    // Waits until the event bus has delivered the given event.
    bool waitFor(u32 event) {
        std::unique_lock<std::mutex> guard(lock_);
        // The predicate searches all events so far, so one that arrived before the wait still
        // counts. After five seconds without it the result is false.
        return changed_.wait_for(guard, std::chrono::seconds(5), [&] {
            return std::find(events_.begin(), events_.end(), event) != events_.end();
        });
    }
    std::vector<u32> events() {
        std::lock_guard<std::mutex> guard(lock_);
        return events_;
    }
    dvb_service_t tuned() {
        std::lock_guard<std::mutex> guard(lock_);
        return tuned_;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<u32> events_;
    dvb_service_t tuned_{};
};

class ForceTune : public ChannelTest {
protected:
    void SetUp() override {
        ChannelTest::SetUp();
        ASSERT_EQ(EVENT_Init(), 0);
        for (u32 event : {EVENT_FORCE_TUNE, EVENT_CURRENT_TIME}) {
            ASSERT_EQ(EVENT_RegisterNotifyCallback(&UiEvents::callback, &ui_, EVENT_MODULE_UI, event), 0);
        }
    }
    // Events are delivered in posting order: once this marker arrives, everything before it has.
    void drain() {
        const u64 now = 0;
        ASSERT_EQ(EVENT_SendEvent(EVENT_CURRENT_TIME, &now, sizeof(now)), 1);
        ASSERT_TRUE(ui_.waitFor(EVENT_CURRENT_TIME));
    }
    UiEvents ui_;
};

TEST_F(ForceTune, FindsTheServiceByItsIdsAndRaisesEvent27WithTheStoredKey) {
    service_info_t stored = service(0x0102, 530000, 0x0304, 0x20FA);
    stored.m_stService.m_dwModulation = 7;
    addAll({service(1), stored});
    // The first argument matches nothing stored, so the lookup must not depend on it. Frequency
    // and modulation are not passed and can only come from the list.
    CHANNEL_ForceTune(0x9999, 0x20FA, 0x0304, 0x0102);
    ASSERT_TRUE(ui_.waitFor(EVENT_FORCE_TUNE));
    const dvb_service_t tuned = ui_.tuned();
    EXPECT_EQ(std::memcmp(&tuned, &stored.m_stService, sizeof(tuned)), 0) << "stored frequency included";
}

TEST_F(ForceTune, UnknownServiceRaisesNothing) {
    add(service(1));
    zeb::test::TraceCapture trace;
    // The first call misses by service id, the second by network id alone.
    CHANNEL_ForceTune(0, 0x20FA, 1, 2);
    CHANNEL_ForceTune(0, 0x20FB, 1, 1);
    drain();
    EXPECT_EQ(ui_.events(), std::vector<u32>{EVENT_CURRENT_TIME});
    EXPECT_EQ(trace.count("CHANNEL_ForceTune()- Get frequece failed. \r\n"), 2u);
}

}  // namespace
