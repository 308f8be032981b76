/*
 * Starts the middleware on a virtual stick and gives the end-to-end tests their means to command
 * and observe it. A test first calls start(), which sets up the stick, the data folders and the
 * event log before the middleware runs, and then sends search or channel commands. Results come
 * back in two ways: events are read from the log from a position marked before the command, and
 * tuner states are collected by a callback in a list guarded by a mutex. Free functions read
 * service records and the data the CI module received, and build demo folders with their own CI
 * settings.
 */
#include "e2e_fixture.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <sstream>

#include "epg_db.h"
#include "middleware_start.h"
#include "mw_event.h"
#include "stick_test_support.h"
#include "usb_link.h"
#include "vstick_control.h"
#include "zapper.h"

namespace e2e {
namespace {

constexpr u16 kTunePrivateTag = 3;
// A cell of the event table no module of the program uses.
constexpr u32 kObserverModule = EVENT_MAX_MODULES - 1;

// Guards g_signals, which the callback appends to and waitForSignal searches; the condition
// variable wakes that search after each new report.
std::mutex g_signalLock;
std::condition_variable g_signalChanged;
std::vector<SignalReport> g_signals;

// The user interface's signal callback: the stick's tuning in the status record, with its lock state.
void signalCallback(const tuner_status_t *status, u32 length, void *) {
    vstick_status_tuning_t tuning{};
    // The length is checked before the record is read, and a record without readable tuning data
    // is dropped.
    if (!status || length < TUNER_STATUS_SIZE || vstick_read_status_tuning(status, length, &tuning) != 0) return;
    const SignalReport report{tuning.khz, tuning.plp_id, status->lockState};
    std::lock_guard<std::mutex> guard(g_signalLock);
    g_signals.push_back(report);
    g_signalChanged.notify_all();
}

// A payload of another size gives an all-zero record, so it reads as 0 percent and can never look
// like a finished scan. Copying avoids any demand on the payload's alignment.
SearchProgressInfo_t progressOf(const UiEventLog::Entry &e) {
    SearchProgressInfo_t info{};
    if (e.payload.size() == sizeof info) std::memcpy(&info, e.payload.data(), sizeof info);
    return info;
}

}  // namespace

void MiddlewareTest::start(const std::string &folder, bool paced, const zeb::test::EngineStart *engine) {
    // The stick gets its folder, absence time and pacing before the middleware starts, so they
    // already apply when it first finds the stick.
    ASSERT_EQ(vstick_configure(folder.c_str()), 0) << folder;
    vstick_set_reset_absence_ms(100);
    vstick_set_pacing(paced ? VSTICK_PACE_PCR : VSTICK_PACE_FIXED, kFastRate);
    // The middleware keeps the texts for the process: its tasks may still write after the test, and
    // a repeated test leaves the texts of its earlier runs reachable (no leak is reported).
    static auto *const s_directories = new std::deque<std::string>();
    // A deque doesn't move its elements when it grows at the end, so the c_str() pointers handed
    // out earlier stay valid.
    s_directories->push_back(data_.withSlash());
    dataDirectory_ = s_directories->back().c_str();
    // The program hands the middleware its data folder's "SqliteDateBase/" for the programme database.
    const std::string database = data_.withSlash() + "SqliteDateBase/";
    // mkdir also fails if the directory exists, so start() can run only once per data folder.
    ASSERT_EQ(::mkdir(database.c_str(), 0700), 0) << database;
    s_directories->push_back(database);
    databaseDirectory_ = s_directories->back().c_str();
    DB_SetDatabaseFilePath(databaseDirectory_);

    // MW_Init gives the decoder events to the playback bridge (module 4): watch them beside it.
    log_.observeAt(kObserverModule, EVENT_SET_DECODER_PLAY_START);
    // Marked before the start, so that a ready event that arrives during startup is not missed.
    const size_t from = log_.mark();
    ASSERT_TRUE(zeb::test::startMiddleware(dataDirectory_, &signalCallback, engine));
    ASSERT_GE(log_.waitForEvent(from, EVENT_STICK_READY, kStickWaitMs), 0) << "the stick is ready";
}

void MiddlewareTest::TearDown() { UcamTask_Cancel(); }

// An empty payload is sent as a null pointer with length 0. The assertion only covers that the
// command was accepted; its effect has to be awaited separately.
void MiddlewareTest::searchCmd(u32 cmd, const Bytes &payload) {
    ASSERT_EQ(SEARCH_SendCmd(cmd, payload.empty() ? nullptr : payload.data(), static_cast<u32>(payload.size())), 1);
}

void MiddlewareTest::zapperCmd(u32 cmd, const Bytes &payload) {
    ASSERT_EQ(ZAPPER_SendMsg(cmd, payload.empty() ? nullptr : payload.data(), static_cast<u32>(payload.size())), 1);
}

void MiddlewareTest::manualLock(u32 khz) {
    const TunerBaseParam_t typed = zeb::test::tuning(khz);
    const auto *raw = reinterpret_cast<const u8 *>(&typed);
    searchCmd(SEARCH_CMD_MANUAL_LOCK, Bytes(raw, raw + sizeof typed));
}

// A scan is over at the end event or at a progress report of 100 percent, whichever comes first
// after from. Callers treat a negative result as a timeout and any other as the log index of that
// event.
long MiddlewareTest::waitForScanEnd(size_t from, int timeoutMs) {
    return log_.waitUntil(from, [](const UiEventLog::Entry &e) {
        return e.event == EVENT_SEARCH_END || (e.event == EVENT_SEARCH_PROGRESS && progressOf(e).m_bPercent == 100);
    }, timeoutMs);
}

std::vector<SearchProgressInfo_t> MiddlewareTest::progressReports(size_t from) {
    std::vector<SearchProgressInfo_t> out;
    for (const auto &e : log_.entries(from)) {
        if (e.event == EVENT_SEARCH_PROGRESS) out.push_back(progressOf(e));
    }
    return out;
}

// A negative plpId matches any PLP. The whole list is searched, so a matching report from before
// the call satisfies it at once.
bool MiddlewareTest::waitForSignal(u32 khz, int plpId, u8 lock, int timeoutMs) {
    std::unique_lock<std::mutex> guard(g_signalLock);
    return g_signalChanged.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] {
        for (const SignalReport &r : g_signals) {
            if (r.khz == khz && (plpId < 0 || r.plpId == plpId) && r.lock == lock) return true;
        }
        return false;
    });
}

// True only if the scan ended with the 100 percent report; a timeout or EVENT_SEARCH_END gives
// false. The log is marked before the command so that a quick end is still seen.
bool MiddlewareTest::scanAll() {
    const size_t from = log_.mark();
    searchCmd(SEARCH_CMD_AUTO_LOCK);
    const long end = waitForScanEnd(from);
    return end >= 0 && log_.entries(static_cast<size_t>(end))[0].event == EVENT_SEARCH_PROGRESS;
}

// Sends an event of its own and waits until the log shows it, so the test goes on only after that
// event has been delivered.
void MiddlewareTest::settleEvents() {
    const size_t from = log_.mark();
    ASSERT_EQ(EVENT_SendEvent(EVENT_SERVICE_NOT_IN_TS, nullptr, 0), 1);
    ASSERT_GE(log_.waitForEvent(from, EVENT_SERVICE_NOT_IN_TS, kStickWaitMs), 0);
}

// Looks for the tune command at every byte offset of the joined writes, as commands have no known
// alignment there. Each match needs 16 bytes, so a shorter remainder is never read.
size_t MiddlewareTest::tunesSent() {
    const Bytes sent = zeb::test::commandBytes(zeb::test::BulkWriteSpy::writes());
    size_t count = 0;
    for (size_t at = 0; at + 16 <= sent.size(); ++at) {
        count += sent[at] == 0x2F && sent[at + 1] == 0x63 && sent[at + 2] == 0xFE && sent[at + 14] == 0 &&
                 sent[at + 15] == kTunePrivateTag;
    }
    return count;
}

// The list is sized from the service count first and then filled by index.
std::vector<service_info_t> MiddlewareTest::originalList() {
    std::vector<service_info_t> out(CHANNEL_GetServiceCount(SERVICE_LIST_ORIGINAL));
    for (size_t i = 0; i < out.size(); ++i) CHANNEL_GetServiceInfoFromListByIndex(&out[i], static_cast<u16>(i));
    return out;
}

// A failed lookup is recorded as a test failure but doesn't stop the test; the caller still gets
// the record, which started out zeroed.
service_info_t recordOf(u16 onid, u16 tsid, u16 sid) {
    dvb_service_t key{};
    key.m_dwNetId = onid;
    key.m_dwTsId = tsid;
    key.m_dwServiceId = sid;
    service_info_t out{};
    EXPECT_EQ(CHANNEL_ServiceInfoGet(&key, &out, SERVICE_LIST_ORIGINAL), 0) << "service 0x" << std::hex << sid;
    return out;
}

// Joins the first three bytes, highest first: 9F 80 32 gives 0x9F8032. Anything shorter than a tag
// gives 0.
u32 tagOf(const Bytes &apdu) { return apdu.size() >= 3 ? (u32{apdu[0]} << 16 | u32{apdu[1]} << 8 | apdu[2]) : 0; }

// Entries that cannot be read are skipped, so an index in the result may differ from the stick's
// own. Each buffer is cut to the length actually received.
std::vector<ModuleApdu> moduleReceived(u32 resource) {
    std::vector<ModuleApdu> out;
    const size_t count = vstick_ci_received_count(resource);
    for (size_t i = 0; i < count; ++i) {
        Bytes buf(4096);
        unsigned long long ms = 0;
        const long n = vstick_ci_received(resource, i, buf.data(), buf.size(), &ms);
        if (n < 0) continue;
        buf.resize(static_cast<size_t>(n));
        out.push_back(ModuleApdu{ms, buf});
    }
    return out;
}

std::vector<ModuleApdu> moduleReceivedTag(u32 resource, u32 tag) {
    std::vector<ModuleApdu> out;
    for (ModuleApdu &a : moduleReceived(resource)) {
        if (tagOf(a.apdu) == tag) out.push_back(a);
    }
    return out;
}

// Links the demo's .ts files instead of copying them, and writes a new stick.ini so that the
// demo's own stays untouched. It returns nothing because ASSERT_NE needs a void function.
void demoFolderWithCi(const zeb::test::TempDir &folder, const std::string &demo, const std::string &ciLines) {
    DIR *listing = ::opendir(demo.c_str());
    ASSERT_NE(listing, nullptr) << demo;
    while (const dirent *entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name.size() < 4 || name.compare(name.size() - 3, 3, ".ts") != 0) continue;
        const std::string from = demo + "/" + name;
        EXPECT_EQ(::symlink(from.c_str(), folder.file(name).c_str()), 0) << name;
    }
    ::closedir(listing);
    // The demo's own CA module gives way to the test's.
    std::istringstream demoIni(zeb::test::readFile(demo + "/stick.ini"));
    std::ofstream ini(folder.file("stick.ini"));
    bool inCi = false;
    for (std::string line; std::getline(demoIni, line);) {
        // Each section header decides anew whether lines are dropped: "[ci]" starts the gap and
        // the next header ends it.
        if (!line.empty() && line[0] == '[') inCi = line.rfind("[ci]", 0) == 0;
        if (!inCi) ini << line << "\n";
    }
    ini << "\n[ci]\n" << ciLines;
}

}  // namespace e2e
