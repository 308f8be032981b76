#pragma once
// What the demultiplexer's tests share: a recorder of filter deliveries and feeding helpers.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

#include "filter.h"
#include "ts_builder.h"

namespace demuxtest {

using zeb::test::Bytes;

struct Delivery {
    u32 handle;
    Bytes data;
};

// Collects what the filters deliver; the callbacks may run on "Demux_Task".
class Deliveries {
public:
    static int record(u32 handle, const u8 *data, u32 length) {
        Deliveries &d = instance();
        {
            std::lock_guard<std::mutex> guard(d.lock_);
            d.items_.push_back({handle, Bytes(data, data + length)});
        }
        d.changed_.notify_all();
        return 0;
    }
    static std::vector<Delivery> all() {
        Deliveries &d = instance();
        std::lock_guard<std::mutex> guard(d.lock_);
        return d.items_;
    }
    static std::vector<Bytes> of(u32 handle) {
        std::vector<Bytes> out;
        for (const Delivery &item : all()) {
            if (item.handle == handle) out.push_back(item.data);
        }
        return out;
    }
    static void clear() {
        Deliveries &d = instance();
        std::lock_guard<std::mutex> guard(d.lock_);
        d.items_.clear();
    }
    // Waits until at least n deliveries arrived; false after the time-out.
    static bool waitFor(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        Deliveries &d = instance();
        std::unique_lock<std::mutex> guard(d.lock_);
        return d.changed_.wait_for(guard, timeout, [&] { return d.items_.size() >= n; });
    }

private:
    static Deliveries &instance() {
        // Never destroyed: "Demux_Task" may still deliver while the test program exits.
        static Deliveries *d = new Deliveries();
        return *d;
    }
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Delivery> items_;
};

inline void feed(const Bytes &stream) {
    for (size_t pos = 0; pos + zeb::test::kTsPacketSize <= stream.size(); pos += zeb::test::kTsPacketSize) {
        TSPacketCallbackDataGet(static_cast<u32>(zeb::test::kTsPacketSize), stream.data() + pos);
    }
}

inline void feed(const std::vector<Bytes> &packets) {
    for (const Bytes &p : packets) TSPacketCallbackDataGet(static_cast<u32>(p.size()), p.data());
}

// A section filter with (value, mask) pairs for the first section bytes, recording its sections.
inline u32 openSectionFilter(u16 pid, const std::vector<std::pair<u8, u8>> &pairs, bool crcCheck) {
    Bytes flat;
    for (const auto &pair : pairs) {
        flat.push_back(pair.first);
        flat.push_back(pair.second);
    }
    Filter_SectionParam_t param{};
    param.pid = pid;
    param.pairCount = static_cast<u8>(pairs.size());
    param.crcCheck = crcCheck ? 1 : 0;
    param.pairs = flat.data();
    param.callback = &Deliveries::record;
    u32 handle = FILTER_INVALID_HANDLE;
    return Filter_StartSectionFilter(&param, &handle) == 0 ? handle : FILTER_INVALID_HANDLE;
}

inline u32 openPesFilter(u16 pid) {
    Filter_PesParam_t param{};
    param.pid = pid;
    param.callback = &Deliveries::record;
    u32 handle = FILTER_INVALID_HANDLE;
    return Filter_StartPesFilter(&param, &handle) == 0 ? handle : FILTER_INVALID_HANDLE;
}

}  // namespace demuxtest
