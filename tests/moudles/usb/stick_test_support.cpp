/*
 * Builds stick folders and stream packets for tests, and records what the middleware does on its
 * own threads: the stick events it raises and the bulk writes it makes. Both recorders append
 * under a mutex and then notify a condition variable, so a test thread can block until a sequence
 * or a count is reached. The linker routes usb_bulk_write to __wrap_usb_bulk_write, which calls
 * the real function and stores the outcome. Neither record empties itself between tests, so a
 * caller takes a mark or clears the spy first.
 */
#include "stick_test_support.h"

#include <usb.h>

#include <fstream>
#include <thread>

#include "ks_task.h"
#include "mw_event.h"
#include "usb_link.h"
#include "vstick_control.h"

extern "C" int __real_usb_bulk_write(usb_dev_handle *dev, int ep, char *bytes, int size, int timeout);

namespace zeb::test {

namespace {

std::mutex g_spyLock;
std::condition_variable g_spyChanged;
std::vector<BulkWrite> g_writes;
int g_writeLimit = 0;

}  // namespace

TunerBaseParam_t tuning(unsigned khz) {
    TunerBaseParam_t t{};
    t.m_dwFrqn = khz;
    t.m_dwPlpWord = TUNER_PLP_NONE;
    t.m_bBandwidth = 8;
    t.m_bTunerType = TUNER_TYPE_DVBT2;
    return t;
}

Bytes tsPackets(size_t count) {
    Bytes out;
    out.reserve(count * 188);
    for (size_t i = 0; i < count; ++i) {
        out.push_back(0x47);
        out.push_back(0x01);
        out.push_back(0x00);
        // 0x10 says payload only; the low four bits are the continuity counter, so packet 17
        // carries 0x11.
        out.push_back(static_cast<u8>(0x10 | (i & 0x0F)));
        for (int b = 4; b < 188; ++b) out.push_back(static_cast<u8>(i + b));
    }
    return out;
}

StickFolder::StickFolder(const std::string &extraIni, const std::string &pacing) {
    std::ofstream ini(dir_.file("stick.ini"));
    // extraIni is written before the [stream] heading, so its lines belong to [stick].
    ini << "[stick]\nreset_absence_ms = 200\n" << extraIni << "\n[stream]\npacing = " << pacing << "\n";
}

void StickFolder::addMultiplex(unsigned khz, size_t packets) {
    const Bytes ts = tsPackets(packets);
    std::ofstream out(dir_.file(std::to_string(khz) + ".ts"), std::ios::binary);
    out.write(reinterpret_cast<const char *>(ts.data()), static_cast<std::streamsize>(ts.size()));
}

// A failed ASSERT returns from this function only; the calling test goes on.
void StickFolder::configure() { ASSERT_EQ(vstick_configure(dir_.path().c_str()), 0); }

StickEventLog &StickEventLog::instance() {
    static StickEventLog *log = [] {
        KS_OSInitialise();
        EVENT_Init();
        // The bus must be running before the constructor registers with it, hence the order of
        // these three steps.
        return new StickEventLog();
    }();
    return *log;
}

StickEventLog::StickEventLog() {
    for (u32 event : {EVENT_STICK_INSERT, EVENT_STICK_REMOVE, EVENT_STICK_READY})
        EVENT_RegisterNotifyCallback(&StickEventLog::record, this, EVENT_MODULE_UI, event);
}

void StickEventLog::record(u32, u32 event, void *user, const void *, u32) {
    auto *self = static_cast<StickEventLog *>(user);
    std::lock_guard<std::mutex> guard(self->lock_);
    self->entries_.push_back({event, std::chrono::steady_clock::now()});
    self->changed_.notify_all();
}

size_t StickEventLog::mark() {
    std::lock_guard<std::mutex> guard(lock_);
    return entries_.size();
}

// Compares by position and does not search: an unexpected event at from + i can never go away, so
// the wait then runs to its timeout.
bool StickEventLog::waitFor(size_t from, const std::vector<u32> &expected, int timeoutMs) {
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] {
        if (entries_.size() < from + expected.size()) return false;
        for (size_t i = 0; i < expected.size(); ++i) {
            if (entries_[from + i].event != expected[i]) return false;
        }
        return true;
    });
}

std::vector<u32> StickEventLog::events(size_t from) {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<u32> out;
    for (size_t i = from; i < entries_.size(); ++i) out.push_back(entries_[i].event);
    return out;
}

StickEventLog::Entry StickEventLog::at(size_t index) {
    std::lock_guard<std::mutex> guard(lock_);
    return entries_.at(index);
}

namespace BulkWriteSpy {

void clear() {
    std::lock_guard<std::mutex> guard(g_spyLock);
    g_writes.clear();
}

std::vector<BulkWrite> writes() {
    std::lock_guard<std::mutex> guard(g_spyLock);
    return g_writes;
}

// The limit stays until it is set back to 0; clear() empties the record only.
void limitWrites(int bytes) {
    std::lock_guard<std::mutex> guard(g_spyLock);
    g_writeLimit = bytes;
}

bool waitForCommandWrites(size_t count, int timeoutMs) {
    std::unique_lock<std::mutex> guard(g_spyLock);
    return g_spyChanged.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] {
        size_t seen = 0;
        // A zero-length packet has result 0 and counts too, so a frame followed by one counts as
        // two writes.
        for (const BulkWrite &w : g_writes) seen += (w.endpoint == UCAM_EP_CMD_OUT && w.result >= 0);
        return seen >= count;
    });
}

}  // namespace BulkWriteSpy

Bytes commandBytes(const std::vector<BulkWrite> &writes) {
    Bytes out;
    for (const BulkWrite &w : writes) {
        // Only the accepted part is joined: a 250-byte write cut to 100 adds 100 bytes, and the
        // rest comes from the writes that follow it.
        if (w.endpoint == UCAM_EP_CMD_OUT && w.result > 0) out.insert(out.end(), w.bytes.begin(), w.bytes.begin() + w.result);
    }
    return out;
}

}  // namespace zeb::test

extern "C" int __wrap_usb_bulk_write(usb_dev_handle *dev, int ep, char *bytes, int size, int timeout) {
    using namespace zeb::test;
    int limit;
    {
        std::lock_guard<std::mutex> guard(g_spyLock);
        limit = g_writeLimit;
    }
    // The lock is not held during the transfer, so a blocking write holds up no other thread; the
    // record is therefore in order of completion.
    const int result = __real_usb_bulk_write(dev, ep, bytes, limit > 0 && size > limit ? limit : size, timeout);
    {
        std::lock_guard<std::mutex> guard(g_spyLock);
        // Keeps the bytes that were asked for, even when the limit let fewer through; result tells
        // how many went out.
        g_writes.push_back({ep, Bytes(bytes, bytes + size), result});
        g_spyChanged.notify_all();
    }
    // A slow bus: gives other writers every chance to come in between the pieces.
    if (limit > 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    return result;
}
