/*
 * Tests the event bus from registration to delivery: EVENT_SendEvent queues an event, and the
 * callbacks run on the bus's own thread, where they store what they were given in the global
 * g_recorder. The test thread blocks in waitFor until enough calls are in, then checks a snapshot
 * of them. Recorder, gate and bus are process-wide and nothing here resets them, while the fixture
 * expects EVENT_Init to return 0, which a second call does not, so each test needs a fresh
 * process.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "ks_task.h"
#include "mw_event.h"
#include "trace_capture.h"

namespace {

using namespace std::chrono_literals;

// The bytes are copied out while the callback runs, because the payload is only valid that long.
// The data pointer is kept for comparing addresses and must not be dereferenced afterwards.
struct Call {
    u32 module;
    u32 event;
    void *user;
    bool hadData;
    const void *data;
    std::string bytes;
};

// Everything the callbacks saw, in order; the test thread waits for a number of calls.
class Recorder {
public:
    void add(Call call) {
        std::lock_guard<std::mutex> guard(lock_);
        calls_.push_back(std::move(call));
        changed_.notify_all();
    }
    // Returns false after 5 s without enough calls. The predicate checks the stored count, so
    // calls that arrived before the wait count too. Success proves only a minimum; a test that
    // cares about extra calls checks the size afterwards.
    bool waitFor(size_t count) {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, 5s, [&] { return calls_.size() >= count; });
    }
    std::vector<Call> calls() {
        std::lock_guard<std::mutex> guard(lock_);
        return calls_;
    }
    size_t size() {
        std::lock_guard<std::mutex> guard(lock_);
        return calls_.size();
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Call> calls_;
};

Recorder g_recorder;

void record(u32 module, u32 event, void *user, const void *data, u32 length) {
    const char *bytes = static_cast<const char *>(data);
    // Null data gives empty bytes whatever the length is, since a string must not be built from a
    // null pointer.
    g_recorder.add(Call{module, event, user, data != nullptr, data, bytes ? std::string(bytes, length) : std::string()});
}

void recordOther(u32 module, u32 event, void *, const void *data, u32 length) {
    // The marker replaces the registered user pointer, so a call through a callback that should
    // have been replaced or refused is recognisable in the record.
    record(module, event, reinterpret_cast<void *>(0xBAD), data, length);
}

// A gate that the first delivered event waits on, so the test can pile up events behind it.
std::promise<void> g_gateOpen;
std::shared_future<void> g_gate = g_gateOpen.get_future().share();

// Records before blocking, so waitFor(1) tells the test that the bus thread is held here. Once the
// gate is opened the shared future stays ready and later calls pass straight through.
void recordThenWaitAtGate(u32 module, u32 event, void *user, const void *data, u32 length) {
    record(module, event, user, data, length);
    g_gate.wait();
}

std::vector<u32> modulesOf(const std::vector<Call> &calls) {
    std::vector<u32> modules;
    for (const Call &call : calls) modules.push_back(call.module);
    return modules;
}

class EventBus : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(EVENT_Init(), 0); }
};

TEST_F(EventBus, CallsEveryModuleOfAnEventInAscendingOrderWithItsOwnUserPointer) {
    int users[4];
    // Registered unsorted: modules 0, 2, 5 and 63 sit at indices 3, 1, 0 and 2, which gives the
    // order of user pointers expected below.
    const u32 modules[] = {5, EVENT_MODULE_UI, EVENT_MAX_MODULES - 1, 0};
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(EVENT_RegisterNotifyCallback(record, &users[i], modules[i], EVENT_MORE_ES_INFO), 0);
    }
    ASSERT_EQ(EVENT_RegisterNotifyCallback(recordOther, nullptr, EVENT_MODULE_MIDDLEWARE, EVENT_STICK_INFO), 0);

    std::string payload(EVENT_MORE_ES_INFO_SIZE, '\0');
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 7);
    ASSERT_EQ(EVENT_SendEvent(EVENT_MORE_ES_INFO, payload.data(), static_cast<u32>(payload.size())), 1);
    ASSERT_TRUE(g_recorder.waitFor(4));

    const std::vector<Call> calls = g_recorder.calls();
    ASSERT_EQ(calls.size(), 4u) << "a module registered for another event is not called";
    EXPECT_EQ(modulesOf(calls), (std::vector<u32>{0, 2, 5, 63}));
    EXPECT_EQ(calls[0].user, &users[3]);
    EXPECT_EQ(calls[1].user, &users[1]);
    EXPECT_EQ(calls[2].user, &users[0]);
    EXPECT_EQ(calls[3].user, &users[2]);
    for (const Call &call : calls) {
        EXPECT_EQ(call.event, static_cast<u32>(EVENT_MORE_ES_INFO));
        EXPECT_EQ(call.bytes, payload) << "the payload copy is valid during the call";
        EXPECT_NE(call.data, payload.data()) << "callbacks see the bus's copy, not the sender's buffer";
        EXPECT_EQ(call.data, calls[0].data) << "one copy serves every callback of the event";
    }
}

TEST_F(EventBus, PayloadIsCopiedOnlyWhenDataAndLengthAreGiven) {
    ASSERT_EQ(EVENT_RegisterNotifyCallback(record, nullptr, EVENT_MODULE_UI, EVENT_CURRENT_TIME), 0);
    const u64 seconds = 1700000000;
    struct Case {
        const void *data;
        u32 length;
        bool delivered;
    };
    // Every row leads to a call, but only the first carries a payload. Results are matched to rows
    // by index, which relies on delivery in post order.
    const Case cases[] = {
        {&seconds, EVENT_CURRENT_TIME_SIZE, true},
        {&seconds, 0, false},
        {nullptr, EVENT_CURRENT_TIME_SIZE, false},
        {nullptr, 0, false},
    };
    for (const Case &c : cases) ASSERT_EQ(EVENT_SendEvent(EVENT_CURRENT_TIME, c.data, c.length), 1);
    ASSERT_TRUE(g_recorder.waitFor(4));
    const std::vector<Call> calls = g_recorder.calls();
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i].hadData, cases[i].delivered);
        EXPECT_EQ(calls[i].bytes.size(), cases[i].delivered ? sizeof seconds : 0u);
    }
    EXPECT_EQ(std::memcmp(calls[0].bytes.data(), &seconds, sizeof seconds), 0);
}

TEST_F(EventBus, SecondRegistrationOfACellReplacesTheFirst) {
    // If this registration survived, it would show up as a second call or as user 0xBAD.
    ASSERT_EQ(EVENT_RegisterNotifyCallback(recordOther, nullptr, EVENT_MODULE_UI, EVENT_SERVICE_NOT_IN_TS), 0);
    int user = 0;
    ASSERT_EQ(EVENT_RegisterNotifyCallback(record, &user, EVENT_MODULE_UI, EVENT_SERVICE_NOT_IN_TS), 0);
    ASSERT_EQ(EVENT_SendEvent(EVENT_SERVICE_NOT_IN_TS, nullptr, 0), 1);
    ASSERT_TRUE(g_recorder.waitFor(1));
    const std::vector<Call> calls = g_recorder.calls();
    ASSERT_EQ(calls.size(), 1u) << "only the second callback of the cell is called";
    EXPECT_EQ(calls[0].user, &user);
}

TEST_F(EventBus, EventsArriveInPostOrderAndSendersWaitWhileFortyNineArePending) {
    ASSERT_EQ(EVENT_RegisterNotifyCallback(recordThenWaitAtGate, nullptr, EVENT_MODULE_UI, EVENT_SEARCH_PROGRESS), 0);
    ASSERT_EQ(EVENT_RegisterNotifyCallback(record, nullptr, EVENT_MODULE_UI, EVENT_CHANNEL_UPDATE_RESULT), 0);

    // Unregistered events are received and dropped with their payload (the sanitizer sees a leak).
    const std::string unwanted(EVENT_FORCE_TUNE_SIZE, 'x');
    ASSERT_EQ(EVENT_SendEvent(EVENT_FORCE_TUNE, unwanted.data(), EVENT_FORCE_TUNE_SIZE), 1);

    ASSERT_EQ(EVENT_SendEvent(EVENT_SEARCH_PROGRESS, nullptr, 0), 1);
    // The bus must be inside the gated callback before the loop starts. Otherwise this event could
    // still be pending itself and take one of the 49 places.
    ASSERT_TRUE(g_recorder.waitFor(1));
    for (u8 i = 0; i < 49; ++i) {
        // The loop variable changes right after the send, so receiving the bytes 0 to 48 depends
        // on the bus copying the payload before it returns.
        ASSERT_EQ(EVENT_SendEvent(EVENT_CHANNEL_UPDATE_RESULT, &i, 1), 1) << "room for 49 pending events";
    }
    const u8 last = 49;
    // Sent from a second thread because the call blocks while the queue is full, and the test
    // thread is the one that has to open the gate.
    std::future<int> blocked = std::async(std::launch::async, [&] {
        return EVENT_SendEvent(EVENT_CHANNEL_UPDATE_RESULT, &last, 1);
    });
    EXPECT_EQ(blocked.wait_for(200ms), std::future_status::timeout) << "the 50th pending event waits";
    // An early return here would destroy the future, whose destructor waits for the blocked send
    // while the gate is still closed; hence an expectation, not an assertion.
    EXPECT_EQ(g_recorder.size(), 1u) << "no event is delivered while a callback of the previous one runs";

    g_gateOpen.set_value();
    EXPECT_EQ(blocked.get(), 1);
    ASSERT_TRUE(g_recorder.waitFor(51));
    const std::vector<Call> calls = g_recorder.calls();
    ASSERT_EQ(calls.size(), 51u);
    EXPECT_EQ(calls[0].event, static_cast<u32>(EVENT_SEARCH_PROGRESS));
    // Call 0 is the gated event, so payload i is found at i + 1: 1 + 49 + 1 gives the 51 calls.
    for (u8 i = 0; i < 50; ++i) {
        ASSERT_EQ(calls[i + 1].bytes, std::string(1, static_cast<char>(i))) << "post order is kept";
    }
}

TEST_F(EventBus, CellsOutsideTheTableAndNullCallbacksAreRefused) {
    zeb::test::TraceCapture trace;
    struct Case {
        EVENT_NotifyCallback_t callback;
        u32 module;
        u32 event;
    };
    const Case refused[] = {
        {nullptr, EVENT_MODULE_UI, EVENT_SEARCH_END},
        {recordOther, EVENT_MAX_MODULES, EVENT_SEARCH_END},
        {recordOther, EVENT_MODULE_UI, EVENT_MAX_EVENTS},
        {recordOther, 0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    // A valid callback occupies the cell first, because the null row below names the same cell.
    // Had that row been stored, the later EVENT_SEARCH_END would not reach the recorder.
    ASSERT_EQ(EVENT_RegisterNotifyCallback(record, nullptr, EVENT_MODULE_UI, EVENT_SEARCH_END), 0);
    for (const Case &c : refused) EXPECT_EQ(EVENT_RegisterNotifyCallback(c.callback, nullptr, c.module, c.event), -1);
    EXPECT_EQ(trace.count("EVENT_RegisterNotifyCallback()- invalid parameters. callBack is NULL.\r\n"), 1u);
    // The shorter text is also part of the null-callback message, so 4 means one trace for each
    // refused row.
    EXPECT_EQ(trace.count("EVENT_RegisterNotifyCallback()- invalid parameters."), 4u);

    const char data[] = "abc";
    EXPECT_EQ(EVENT_SendEvent(EVENT_MAX_EVENTS, data, 3), -1);
    EXPECT_EQ(EVENT_SendEvent(0xFFFFFFFFu, nullptr, 0), -1);
    EXPECT_EQ(trace.count("EVENT_SendEvent()- invalid parameters."), 2u);

    // The last cell of the table is in range.
    ASSERT_EQ(EVENT_RegisterNotifyCallback(record, nullptr, EVENT_MAX_MODULES - 1, EVENT_MAX_EVENTS - 1), 0);
    ASSERT_EQ(EVENT_SendEvent(EVENT_MAX_EVENTS - 1, nullptr, 0), 1);
    ASSERT_EQ(EVENT_SendEvent(EVENT_SEARCH_END, nullptr, 0), 1);
    ASSERT_TRUE(g_recorder.waitFor(2));
    const std::vector<Call> calls = g_recorder.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].module, 63u);
    EXPECT_EQ(calls[0].event, 127u);
    EXPECT_EQ(calls[1].user, nullptr) << "refused registrations left the cell as it was";
}

TEST_F(EventBus, SecondInitStartsNothingAndKeepsRegistrations) {
    zeb::test::TraceCapture trace;
    // Registered before the repeated init, so an init that cleared the table would lose this
    // callback and the wait below would time out.
    ASSERT_EQ(EVENT_RegisterNotifyCallback(record, nullptr, EVENT_MODULE_MIDDLEWARE, EVENT_STICK_REMOVE), 0);
    EXPECT_EQ(EVENT_Init(), 1);
    EXPECT_EQ(trace.count("EVENT_Init() have run\r\n"), 1u);
    EXPECT_EQ(trace.count("KS_CreateTask()"), 0u);
    ASSERT_EQ(EVENT_SendEvent(EVENT_STICK_REMOVE, nullptr, 0), 1);
    ASSERT_TRUE(g_recorder.waitFor(1));
    EXPECT_EQ(g_recorder.calls()[0].module, static_cast<u32>(EVENT_MODULE_MIDDLEWARE));
}

// Uses no fixture, because SetUp would start the bus. The result 0 differs from the -1 for a bad
// event number and the 1 for a queued event.
TEST(EventBusBeforeInit, SendFailsAndFreesTheCopy) {
    const char data[] = "stick";
    EXPECT_EQ(EVENT_SendEvent(EVENT_STICK_INSERT, data, sizeof data), 0);
}

}  // namespace
