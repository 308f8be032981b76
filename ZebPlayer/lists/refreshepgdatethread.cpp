/*
 * Fills the name, clock texts and progress of play list entries from programme queries made on a
 * worker thread. Requests set a flag and collect service keys; run() polls for the flag, swaps the
 * keys out and makes one pass over the list. For each entry the pass either recomputes the
 * progress from the stored times or queries the service anew. Texts put into an entry are its own
 * heap copies, except the shared empty text, so replacing them goes through one helper. The
 * fallback text is translated beforehand, and the worker just copies it.
 */
#include "refreshepgdatethread.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "epg.h"
#include "epg_time.h"
#include "ks_task.h"

namespace {

constexpr std::chrono::milliseconds kPoll{1000};
constexpr unsigned long kEntryPauseMs = 1;

// Replaces a text the entry owns; the shared empty text and null are never released.
void ReplaceText(char *&field, char *text) {
    if (field && field != SharedEmptyText()) KS_Free(field);
    field = text;
}

// Returns a terminated copy from KS_Malloc, or null if the allocation fails. The length must not
// be negative; the source needs no terminator.
char *CopyText(const char *bytes, int length) {
    auto *text = static_cast<char *>(KS_Malloc(static_cast<u32>(length) + 1));
    if (!text) return nullptr;
    std::memcpy(text, bytes, static_cast<size_t>(length));
    text[length] = '\0';
    return text;
}

// "%02d:%02d" of the time stamp's hour and minute.
char *ClockText(qint64 timestamp) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    EPG_TransTimestampToDateTime(static_cast<u64>(timestamp), &year, &month, &day, &hour, &minute, &second);
    char buffer[16];
    const int length = std::snprintf(buffer, sizeof buffer, "%02d:%02d", hour, minute);
    // snprintf returns the length without the terminator, 5 for "20:15"; CopyText() adds its own.
    return CopyText(buffer, length);
}

// The check on duration also protects the division in the pass's progress formula. An entry
// holding the fallback text has zero times and fails here, so each pass queries it again.
bool IsRunning(const ChannelsItem *item, qint64 now) {
    return item->eventStart <= now && now <= item->eventEnd && item->duration > 0 && item->eventName &&
           item->eventName[0] != '\0';
}

}  // namespace

RefreshEpgDateThread::RefreshEpgDateThread(QObject *parent) : QThread(parent) { RetranslateTexts(); }

// Neither stops the thread nor waits for it, and Qt aborts when a running QThread is destroyed:
// the owner must call SetStop(true) and wait() first.
RefreshEpgDateThread::~RefreshEpgDateThread() = default;

// Packs the three ids into 48 bits: 1, 2, 3 gives 0x100020003. The cast to 16 bits keeps a
// negative or larger id from spilling into its neighbours.
quint64 RefreshEpgDateThread::ServiceKey(int original_network_id, int transport_stream_id, int service_id) {
    return (quint64(quint16(original_network_id)) << 32) | (quint64(quint16(transport_stream_id)) << 16) |
           quint64(quint16(service_id));
}

// Does not notify m_wake, so the request waits for the current poll to run out. Requests for the
// same service until then merge in the set.
void RefreshEpgDateThread::RequestUpdateEpgInfo(int original_network_id, int transport_stream_id, int service_id) {
    std::lock_guard<std::mutex> locker(m_lock);
    m_request = true;
    if (original_network_id || transport_stream_id || service_id) {
        m_services.insert(ServiceKey(original_network_id, transport_stream_id, service_id));
    }
}

// Drops a pending request too, while collected services stay for the next pass. After a stop,
// SetStop(false) must come before start(), or run() returns at once.
void RefreshEpgDateThread::SetStop(bool stop) {
    std::lock_guard<std::mutex> locker(m_lock);
    m_stop = stop;
    m_request = false;
    m_wake.notify_all();
}

void RefreshEpgDateThread::RetranslateTexts() {
    // Translated and converted before the lock is taken, which then covers the assignment alone.
    const std::string text = '\x15' + tr("no information").toStdString();
    std::lock_guard<std::mutex> locker(m_lock);
    m_noInformation = text;
}

std::string RefreshEpgDateThread::NoInformationText() {
    std::lock_guard<std::mutex> locker(m_lock);
    return m_noInformation;
}

// Takes m_lock, which is not recursive: run() reads m_stop directly wherever it already holds the
// lock.
bool RefreshEpgDateThread::Stopping() {
    std::lock_guard<std::mutex> locker(m_lock);
    return m_stop;
}

void RefreshEpgDateThread::run() {
    std::unique_lock<std::mutex> locker(m_lock);
    while (!m_stop) {
        if (m_request) {
            // Taken whole: requests of the pass's time go to the next poll, none is lost.
            QSet<quint64> services;
            services.swap(m_services);
            m_request = false;
            // The pass must run unlocked: Stopping() and NoInformationText() lock m_lock
            // themselves, and callers making requests would otherwise wait for the whole pass.
            locker.unlock();
            UpdateEpgInfo(services);
            // Follows every pass, also one cut short by a stop. It is emitted from this thread
            // with m_lock released, so a directly connected slot may request again.
            emit UpdateEpgInfoSucceed();
            locker.lock();
            if (m_stop) break;
        }
        // Requests do not wake it: passes stay one per poll. A stop does.
        m_wake.wait_for(locker, kPoll, [this] { return m_stop; });
    }
}

void RefreshEpgDateThread::UpdateEpgInfo(const QSet<quint64> &services) {
    const qint64 now = static_cast<qint64>(EPG_GetCurrentTimeStamp());
    // Without a valid time no event can be judged as running, so the entries keep what they show.
    if (now <= 0) return;
    // The list may change between entries (moves, rebuilds): count and entry are read anew each
    // time under the mutex, which is held for one entry only.
    for (int index = 0; !Stopping(); ++index) {
        {
            std::lock_guard<PlayListMutex> locker(g_PlayListMutex);
            PlayListDataBase *list = PlayListDataBase::GetCurrentPlayList();
            if (!list || index >= list->GetCount()) break;
            pPlaylistItemInfo_t entry = list->GetItemInfo(index);
            if (entry && entry->pServiceInfo && entry->pChannelsItem) {
                const dvb_service_t &key = entry->pServiceInfo->m_stService;
                ChannelsItem *item = entry->pChannelsItem;
                if (services.contains(ServiceKey(key.m_dwNetId, key.m_dwTsId, key.m_dwServiceId))) {
                    UpdateChannelEpgInfo(entry->pServiceInfo, item);
                } else if (IsRunning(item, now)) {
                    // A start of 1000, a duration of 400 and a time of 1100 give 25.
                    item->progress = (now - item->eventStart) * 100 / item->duration;
                } else {
                    UpdateChannelEpgInfo(entry->pServiceInfo, item);
                }
            }
        }
        // Paused after the mutex is released, so another thread can get at the list between two
        // entries.
        msleep(kEntryPauseMs);
    }
}

void RefreshEpgDateThread::UpdateChannelEpgInfo(const service_info_t *service, ChannelsItem *item) {
    // A 16-bit id fits: 65535 and its terminator take 6 of the 8 bytes.
    char onid[8], tsid[8], sid[8];
    std::snprintf(onid, sizeof onid, "%d", service->m_stService.m_dwNetId);
    std::snprintf(tsid, sizeof tsid, "%d", service->m_stService.m_dwTsId);
    std::snprintf(sid, sizeof sid, "%d", service->m_stService.m_dwServiceId);
    // The condition points at these locals, so they must stay in scope until the query returns.
    DB_ColumnValue_t pairs[3] = {{"original_network_id", onid}, {"tansport_stream_id", tsid}, {"service_id", sid}};
    EPG_QueryCondition_t condition{};
    condition.kind = EPG_QUERY_PAIRS;
    condition.count = 3;
    condition.pairs = pairs;
    const EPG_InputEventInfo_t request{EPG_FAMILY_PF, EPG_REQ_SHORT_EVENT, 0, 0, &condition};
    EPG_OutputEventInfo_t result{};
    EPG_GetEventInfoEX(&request, &result);

    // Read again after the query: this moment, not the start of the pass, picks the event.
    const qint64 now = static_cast<qint64>(EPG_GetCurrentTimeStamp());
    bool found = false;
    qint64 start = 0;
    qint32 duration = 0;
    char *name = nullptr;
    for (u64 l = 0; !found && result.lists && l < result.count; ++l) {
        const EPG_ResultList_t &list = result.lists[l];
        const auto *entries = static_cast<const EPG_ResultEntry_t *>(list.entries);
        for (u64 e = 0; !found && entries && e < list.count; ++e) {
            const EPG_ResultEntry_t &entry = entries[e];
            const qint64 begin = static_cast<qint64>(entry.start_time);
            const qint32 length = static_cast<qint32>(entry.duration);
            // Both bounds are strict: a start of 1000 and a length of 400 accept 1001 to 1399. A
            // match therefore has a positive length, which the progress division below relies on.
            if (!(begin < now && now < begin + length) || entry.valueType != EPG_VALUE_SHORT_EVENT || !entry.value) {
                continue;
            }
            const auto *shortEvent = static_cast<const EPG_ShortEvent_t *>(entry.value);
            found = true;
            start = begin;
            duration = length;
            // Copied now because the result is released after the loops; the length is capped at
            // the size of the name array.
            name = CopyText(shortEvent->name, qMin<int>(shortEvent->nameLength, int(sizeof shortEvent->name)));
        }
    }
    EPG_FreeOutputEventInfo(&result);

    if (found) {
        char *startText = ClockText(start);
        char *endText = ClockText(start + duration);
        // A text that cannot be had leaves the entry as it was: its fields describe one event.
        if (!name || !startText || !endText) {
            KS_Free(name);
            KS_Free(startText);
            KS_Free(endText);
            return;
        }
        ReplaceText(item->eventName, name);
        ReplaceText(item->startTimeChr, startText);
        ReplaceText(item->endTimeChr, endText);
        item->eventStart = start;
        item->duration = duration;
        item->eventEnd = start + duration;
        // The time lies strictly inside the event, so this yields 0 to 99: 399 of 400 gives 99.
        item->progress = (now - start) * 100 / duration;
        return;
    }
    // No running event was found. The zero times written below make IsRunning() fail, so the next
    // pass asks again.
    const std::string noInformation = NoInformationText();
    char *text = CopyText(noInformation.data(), static_cast<int>(noInformation.size()));
    if (!text) return;
    ReplaceText(item->eventName, text);
    ReplaceText(item->startTimeChr, SharedEmptyText());
    ReplaceText(item->endTimeChr, SharedEmptyText());
    item->progress = 0;
    item->eventStart = 0;
    item->eventEnd = 0;
    item->duration = 0;
}
