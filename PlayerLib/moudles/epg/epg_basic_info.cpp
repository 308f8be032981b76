/*
 * Keeps a list of services, each with its own list of events, behind one mutex, and answers
 * whether an event's start and version are already known. EPG_CheckAndUpdateBasicInfo answers and
 * records in one step, so news is normally reported once and the same event offered again is SAME.
 * A caller whose write then fails must withdraw the event with EPG_ForgetBasicInfo, or it stays
 * known here while the database lacks it. The plain look-up changes nothing, and the clearing
 * calls shrink the list by date or empty it.
 */
#include "epg_basic_info.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

#include "epg_time.h"

namespace {

// The end of an event is start + duration, so both must be in the same unit as the window limits.
// Within a service the start is the key: an equal start is updated in place and never added twice.
// Versions are compared for equality alone, so a version that wraps back to 0 is simply another
// version.
struct BasicEventInfo {
    u64 start;
    u64 duration;
    u16 version;
};

struct BasicInfo {
    u16 originalNetworkId;
    u16 transportStreamId;
    u16 serviceId;
    std::vector<BasicEventInfo> events;
};

// Guards g_BasicInfoList. Taken alone: the window is read from the host clock before it.
std::mutex g_basicInfoLock;
// Services in order of creation. The schedule tasks are never joined and go on while the process
// ends, so the list is never destroyed: an exit-time destructor would free it under them.
std::vector<BasicInfo> &g_BasicInfoList = *new std::vector<BasicInfo>();

// Both limits are inclusive, and an event running across midnight stays. With midnight at 1000, an
// event starting at 900 for 200 ends at 1100 and is kept; one ending at 999 is dropped.
bool outsideWindow(const BasicEventInfo &event, u64 midnight, u64 horizon) {
    return event.start > horizon || event.start + event.duration < midnight;
}

// The caller must hold g_basicInfoLock and may use the pointer only until g_BasicInfoList grows or
// shrinks, since the vector can move its entries.
BasicInfo *findService(u16 onid, u16 tsid, u16 sid) {
    for (BasicInfo &service : g_BasicInfoList) {
        if (service.originalNetworkId == onid && service.transportStreamId == tsid && service.serviceId == sid) {
            return &service;
        }
    }
    return nullptr;
}

}  // namespace

extern "C" {

int EPG_CheckAndUpdateBasicInfo(u16 original_network_id, u16 transport_stream_id, u16 service_id, u64 start,
                                u64 duration, u16 version) {
    u64 midnight = 0;
    u64 horizon = 0;
    EPG_GetTodayWindow(&midnight, &horizon);
    // The same limits as outsideWindow. The event is answered as SAME so that the caller does
    // nothing for it, and the cache is left as it was.
    if (start + duration < midnight || start > horizon) return EPG_BASIC_INFO_SAME;

    const BasicEventInfo fresh{start, duration, version};
    std::lock_guard<std::mutex> guard(g_basicInfoLock);
    BasicInfo *service = findService(original_network_id, transport_stream_id, service_id);
    if (!service) {
        // Out of memory the event is simply not cached; the caller still consults the database.
        try {
            g_BasicInfoList.push_back(BasicInfo{original_network_id, transport_stream_id, service_id, {fresh}});
        } catch (const std::bad_alloc &) {
        }
        return EPG_BASIC_INFO_FIRST_EVENT;
    }
    std::vector<BasicEventInfo> &events = service->events;
    // The index moves on only when nothing was erased, because an erase brings the next event into
    // position i.
    for (size_t i = 0; i < events.size();) {
        BasicEventInfo &event = events[i];
        if (event.start == start) {
            if (event.version == version) return EPG_BASIC_INFO_SAME;
            event.version = version;
            event.duration = duration;
            return EPG_BASIC_INFO_NEW_VERSION;
        }
        // The comparisons are strict, so events that follow each other directly do not overlap.
        // With a cached event at 100 for 50, a new one at 150 leaves it alone, while a new one at
        // 140 drops it.
        const bool overlaps = (start < event.start && event.start < start + duration) ||
                              (event.start < start && start < event.start + event.duration);
        if (overlaps || outsideWindow(event, midnight, horizon)) {
            events.erase(events.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    // Taken before the new event goes in. A service whose cached events were all dropped above
    // therefore answers as if it were new.
    const int answer = events.empty() ? EPG_BASIC_INFO_FIRST_EVENT : EPG_BASIC_INFO_NEW_EVENT;
    try {
        // If this fails for lack of memory the answer still stands, and the event counts as new
        // again the next time.
        events.push_back(fresh);
    } catch (const std::bad_alloc &) {
    }
    return answer;
}

int EPG_CheckBasicInfoVersion(u16 original_network_id, u16 transport_stream_id, u16 service_id, u64 start,
                              u16 version) {
    std::lock_guard<std::mutex> guard(g_basicInfoLock);
    // Looked at before the service, so that a cache just started or cleared can be told from an
    // unknown service.
    if (g_BasicInfoList.empty()) return EPG_BASIC_INFO_EMPTY_CACHE;
    const BasicInfo *service = findService(original_network_id, transport_stream_id, service_id);
    if (!service) return EPG_BASIC_INFO_FIRST_EVENT;
    for (const BasicEventInfo &event : service->events) {
        if (event.start == start) return event.version == version ? EPG_BASIC_INFO_SAME : EPG_BASIC_INFO_NEW_VERSION;
    }
    return service->events.empty() ? EPG_BASIC_INFO_FIRST_EVENT : EPG_BASIC_INFO_NEW_EVENT;
}

// The service itself stays even when this was its last event; the next event offered is then
// answered with FIRST_EVENT.
void EPG_ForgetBasicInfo(u16 original_network_id, u16 transport_stream_id, u16 service_id, u64 start) {
    std::lock_guard<std::mutex> guard(g_basicInfoLock);
    BasicInfo *service = findService(original_network_id, transport_stream_id, service_id);
    if (!service) return;
    auto &events = service->events;
    events.erase(std::remove_if(events.begin(), events.end(), [&](const BasicEventInfo &e) { return e.start == start; }),
                 events.end());
}

void EPG_ClearInvalidMemoryBasicInfo(void) {
    u64 midnight = 0;
    u64 horizon = 0;
    EPG_GetTodayWindow(&midnight, &horizon);
    std::lock_guard<std::mutex> guard(g_basicInfoLock);
    for (BasicInfo &service : g_BasicInfoList) {
        auto &events = service.events;
        events.erase(std::remove_if(events.begin(), events.end(),
                                    [&](const BasicEventInfo &e) { return outsideWindow(e, midnight, horizon); }),
                     events.end());
    }
    // Runs after the events were sorted out, so services emptied just now go as well.
    g_BasicInfoList.erase(std::remove_if(g_BasicInfoList.begin(), g_BasicInfoList.end(),
                                         [](const BasicInfo &s) { return s.events.empty(); }),
                          g_BasicInfoList.end());
}

void EPG_ClearMemoryBasicInfo(void) {
    std::lock_guard<std::mutex> guard(g_basicInfoLock);
    // Swapping releases the memory, which clear() would keep.
    std::vector<BasicInfo>().swap(g_BasicInfoList);
}

}  // extern "C"
