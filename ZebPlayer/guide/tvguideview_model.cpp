// The TV guide's programme model: copying the shown list's channels, loading their schedule from
// the programme database, and keeping it current one day at a time. GUI thread; the entries' texts
// are read under g_PlayListMutex, one entry at a time.

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "epg_time.h"
#include "ks_task.h"
#include "tvguidescheduledaypageview.h"
#include "tvguideschedulelistitem.h"
#include "tvguideview.h"

namespace {

constexpr qint64 kDaySeconds = 86400;
// Query results: rows, and none matched.
constexpr int kQueryRows = 0;
constexpr int kQueryNoRow = -2;
constexpr int kIdBytes = 32;
// Room for "20:15", five characters, and the terminator.
constexpr int kStartTextBytes = 6;
constexpr int kCountSqlBytes = 1024;
// A programme that began this long ago or less has just become the running one.
constexpr qint64 kJustBegunSeconds = 10;

bool JustBegun(const EpgProgramsListDataBase::EventList &events, qint64 now) {
    for (const EpgEventItem *event : events) {
        // The start counts and the end of the window does not: an event starting at 1000 matches
        // from 1000 to 1009.
        if (event->startTime <= now && now < event->startTime + kJustBegunSeconds) return true;
    }
    return false;
}

// Whether some event's running mark at `then` differs from its mark now: a programme began or
// ended in between, or the clock moved back over a start or an end.
bool RunningMarkMoved(const EpgProgramsListDataBase::EventList &events, qint64 then, qint64 now) {
    for (const EpgEventItem *event : events) {
        // Only the two moments are compared. A programme from 20:00 to 21:00 differs between
        // 19:59:30 and 20:00:30; one that both began and ended in between is unmarked at each of
        // them and needs no redraw.
        if (TvGuideScheduleListItem::IsRunning(event, then) != TvGuideScheduleListItem::IsRunning(event, now)) {
            return true;
        }
    }
    return false;
}

// A KS_Malloc copy of length bytes and a terminator; null when none is left.
char *CopyBytes(const char *bytes, size_t length) {
    auto *copy = static_cast<char *>(KS_Malloc(static_cast<int>(length + 1)));
    if (!copy) return nullptr;
    // Zeroing the extra byte as well terminates the text, and a length of 0 gives an empty string
    // rather than null.
    std::memset(copy, 0, length + 1);
    if (length > 0) std::memcpy(copy, bytes, length);
    return copy;
}

// A null text stays null in the copy, so a missing text and an empty one remain different.
char *CopyText(const char *text) { return text ? CopyBytes(text, std::strlen(text)) : nullptr; }

// The deep copy of an entry's channel data that the model keeps; null when none is left.
ChannelsItem *CopyChannelsItem(const ChannelsItem *from) {
    if (!from) return nullptr;
    auto *copy = static_cast<ChannelsItem *>(KS_Malloc(static_cast<int>(sizeof(ChannelsItem))));
    if (!copy) return nullptr;
    // Fields that are not copied below stay zero. A text that cannot be allocated is left null
    // while the rest of the item is still kept.
    std::memset(copy, 0, sizeof *copy);
    copy->logPicData = CopyText(from->logPicData);
    copy->channelsName = CopyText(from->channelsName);
    copy->eventName = CopyText(from->eventName);
    copy->startTimeChr = CopyText(from->startTimeChr);
    copy->endTimeChr = CopyText(from->endTimeChr);
    copy->lcnData = from->lcnData;
    copy->progress = from->progress;
    copy->eventStart = from->eventStart;
    copy->eventEnd = from->eventEnd;
    copy->duration = from->duration;
    return copy;
}

struct DateTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

DateTime Split(u64 t) {
    DateTime at;
    EPG_TransTimestampToDateTime(t, &at.year, &at.month, &at.day, &at.hour, &at.minute, &at.second);
    return at;
}

qint64 Midnight(int year, int month, int day) {
    // The lower bound of a day's rows; callers add kDaySeconds for the upper one.
    return static_cast<qint64>(EPG_TransDateTimeToTimeStamp(year, month, day, 0, 0, 0));
}

// The schedule query of one service: its short-event rows; the answer is released with the query.
class ScheduleQuery {
public:
    // Runs the query at once, so an object of this class already holds its answer. There is no
    // time limit in the condition: the whole schedule of the service comes back and the callers
    // pick their days from it.
    explicit ScheduleQuery(const dvb_service_t &service) {
        const unsigned ids[] = {service.m_dwNetId, service.m_dwTsId, service.m_dwServiceId};
        // These have to match the table's column names letter for letter; CountScheduleRows uses
        // the same three in its statement.
        const char *columns[] = {"original_network_id", "tansport_stream_id", "service_id"};
        for (int i = 0; i < 3; ++i) {
            std::snprintf(values_[i], kIdBytes, "%u", ids[i]);
            pairs_[i] = DB_ColumnValue_t{columns[i], values_[i]};
        }
        condition_.kind = EPG_QUERY_PAIRS;
        condition_.count = 3;
        // The request points to the condition, which points to the pairs, which are built on
        // values_. All of them are members so that they live as long as the query.
        condition_.pairs = pairs_;
        request_.family = EPG_FAMILY_SCHEDULE;
        request_.flags = EPG_REQ_SHORT_EVENT;
        request_.match = 0;
        request_.condition = &condition_;
        status_ = EPG_GetEventInfoEX(&request_, &result_);
    }
    ~ScheduleQuery() { EPG_FreeOutputEventInfo(&result_); }
    // A copy would release the same result a second time, and its request would still point into
    // the first object.
    ScheduleQuery(const ScheduleQuery &) = delete;
    ScheduleQuery &operator=(const ScheduleQuery &) = delete;

    // The database answered: with rows, or with none.
    bool Answered() const { return status_ == kQueryRows || status_ == kQueryNoRow; }

    // Calls fn for every short-event entry, in the database's order.
    template <typename Fn>
    void ForEachEntry(Fn &&fn) const {
        // After a failure or an answer without rows the callback is not called, so a caller that
        // has to tell the two apart asks Answered.
        if (status_ != kQueryRows) return;
        for (u64 l = 0; l < result_.count; ++l) {
            const EPG_ResultList_t &list = result_.lists[l];
            const auto *entries = static_cast<const EPG_ResultEntry_t *>(list.entries);
            for (u64 e = 0; entries && e < list.count; ++e) {
                // The type is tested before the cast below, since value points to a short event
                // only for entries of this type.
                if (entries[e].valueType != EPG_VALUE_SHORT_EVENT || !entries[e].value) continue;
                fn(entries[e], *static_cast<const EPG_ShortEvent_t *>(entries[e].value));
            }
        }
    }

private:
    char values_[3][kIdBytes] = {};
    DB_ColumnValue_t pairs_[3] = {};
    EPG_QueryCondition_t condition_{};
    EPG_InputEventInfo_t request_{};
    EPG_OutputEventInfo_t result_{};
    int status_ = -1;
};

// The event record of an entry, null when a part of it cannot be allocated.
EpgEventItem *MakeEvent(const EPG_ResultEntry_t &entry, const EPG_ShortEvent_t &shortEvent, const DateTime &at) {
    auto *event = static_cast<EpgEventItem *>(KS_Malloc(static_cast<int>(sizeof(EpgEventItem))));
    if (!event) return nullptr;
    std::memset(event, 0, sizeof *event);
    // The name is taken by its length, not up to a terminator. The length is capped at one less
    // than the record's name field, so a larger figure does not read past it.
    event->pEventName = CopyBytes(shortEvent.name, qMin<size_t>(shortEvent.nameLength, sizeof shortEvent.name - 1));
    event->pStartTime = static_cast<char *>(KS_Malloc(kStartTextBytes));
    // An event is made only with both texts; if either is missing, everything allocated so far is
    // given back.
    if (!event->pEventName || !event->pStartTime) {
        KS_Free(event->pEventName);
        KS_Free(event->pStartTime);
        KS_Free(event);
        return nullptr;
    }
    std::snprintf(event->pStartTime, kStartTextBytes, "%02d:%02d", at.hour, at.minute);
    event->startTime = static_cast<qint64>(entry.start_time);
    event->duration = static_cast<qint32>(entry.duration);
    // A start of 72000 with a duration of 2700 ends at 74700.
    event->endTime = event->startTime + entry.duration;
    return event;
}

// Files the event into the day: an equal event (same start, end and duration) takes its name and
// start text, otherwise it is appended.
void FileEvent(EpgProgramsListDataBase *model, EpgDayItem *day, EpgEventItem *event) {
    // The list is made with the day's first event; until then a new day has a null list, which the
    // refreshes skip.
    if (!day->pEventList) day->pEventList = new EpgProgramsListDataBase::EventList;
    const int existing = model->IndexOfEvent(day->pEventList, event);
    if (existing < 0) {
        model->AddEvent(day->pEventList, event);
        return;
    }
    EpgEventItem *kept = model->GetEvent(day->pEventList, existing);
    // The kept record's old texts go first, because the assignment below replaces the only
    // pointers to them.
    KS_Free(kept->pEventName);
    KS_Free(kept->pStartTime);
    *kept = *event;
    // Only the record is freed: its texts now belong to the kept event. After this function the
    // caller no longer owns the event, whichever way it went.
    KS_Free(event);
}

// The channel's day with the key, appended when it has none; null when none can be made.
EpgDayItem *DayOf(EpgProgramsListDataBase *model, EpgProgramsItem *channel, int year, int month, int day, int weekday) {
    // Serves as the search key and, if nothing is found, as the content of the new day, whose
    // event list is therefore null at first.
    EpgDayItem key{year, month, day, weekday, nullptr};
    const int index = model->IndexOfDay(channel->pDayList, &key);
    if (index >= 0) return model->GetDay(channel->pDayList, index);
    auto *made = static_cast<EpgDayItem *>(KS_Malloc(static_cast<int>(sizeof(EpgDayItem))));
    if (!made) return nullptr;
    *made = key;
    model->AddDay(channel->pDayList, made);
    return made;
}

// Days and events are added in the order the database gave them. Sorting after each load puts them
// in the model's order, on which the row numbers in the columns and the event indexes depend.
void SortChannel(EpgProgramsListDataBase *model, EpgProgramsItem *channel) {
    model->SortDayList(channel->pDayList);
    for (int d = 0; d < model->GetDayCount(channel->pDayList); ++d) {
        model->SortEventList(model->GetDay(channel->pDayList, d)->pEventList);
    }
}

}  // namespace

// ---- Building ----

void TvGuideView::RebuildEpgModel() {
    // Emptied first, as CopyChannelsToModel only adds channels and would otherwise list them
    // twice.
    m_model->ClearAll();
    CopyChannelsToModel();
    LoadAllChannelEpg();
}

void TvGuideView::CopyChannelsToModel() {
    for (int i = 0; i < m_playList->GetCount(); ++i) {
        const PlaylistItemInfo *entry = m_playList->GetItemInfo(i);
        // Entries without a service are left out because the schedule is looked up by service.
        // Model indexes can therefore be lower than play list indexes.
        if (!entry || !entry->pServiceInfo) continue;
        auto *channel = new EpgProgramsItem{};
        channel->stService = entry->pServiceInfo->m_stService;
        {
            // Held just while the texts are copied. The copy belongs to the model, so later reads
            // of the model need no lock.
            std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
            channel->pChannelsItem = CopyChannelsItem(entry->pChannelsItem);
        }
        // Given to every channel, even one that gets no schedule; the refreshes read the list
        // without a null test.
        channel->pDayList = new EpgProgramsListDataBase::DayList;
        m_model->AddChannel(channel);
    }
}

void TvGuideView::LoadAllChannelEpg() {
    for (int i = 0; i < m_model->GetChannelCount(); ++i) LoadChannelEpg(m_model->GetChannel(i));
}

// Fills all days of a channel from a single query. If that query fails the channel simply has no
// days yet, and AddArrivedDay adds them once rows can be read.
void TvGuideView::LoadChannelEpg(EpgProgramsItem *channel) {
    if (!channel || !channel->pDayList) return;
    const int thisYear = Split(EPG_GetCurrentTimeStamp()).year;
    const ScheduleQuery query(channel->stService);
    query.ForEachEntry([&](const EPG_ResultEntry_t &entry, const EPG_ShortEvent_t &shortEvent) {
        const DateTime at = Split(entry.start_time);
        // Only the year is compared, so past days of this year are kept. On 1 January a programme
        // that began at 23:30 the evening before is dropped.
        if (at.year < thisYear || at.month < 1 || at.month > 12) return;
        // The start decides the day: a programme from 23:30 to 00:30 is filed under the day it
        // begins on.
        EpgDayItem *day = DayOf(m_model, channel, at.year, at.month, at.day, DayOfWeek(at.year, at.month, at.day));
        if (!day) return;
        if (EpgEventItem *event = MakeEvent(entry, shortEvent, at)) FileEvent(m_model, day, event);
    });
    SortChannel(m_model, channel);
}

bool TvGuideView::ReloadChannelDay(EpgProgramsItem *channel, int year, int month, int day, int weekday) {
    if (!channel || !channel->pDayList) return false;
    // Asked first: a failed query (database busy or being replaced, EPG not started) keeps the day.
    const ScheduleQuery query(channel->stService);
    if (!query.Answered()) return false;
    EpgDayItem key{year, month, day, weekday, nullptr};
    EpgDayItem *target = m_model->GetDay(channel->pDayList, m_model->IndexOfDay(channel->pDayList, &key));
    // The day is created even when the answer holds no rows for it, so a successful reload always
    // leaves a day that FindDay can return if the caller's weekday fits the date.
    if (!target) target = DayOf(m_model, channel, year, month, day, DayOfWeek(year, month, day));
    if (!target) return false;
    // Emptied only now that the database has answered. An answer without rows is an answer too:
    // the day then ends up empty and true is returned.
    if (target->pEventList) m_model->ClearEventList(target->pEventList);
    else target->pEventList = new EpgProgramsListDataBase::EventList;
    query.ForEachEntry([&](const EPG_ResultEntry_t &entry, const EPG_ShortEvent_t &shortEvent) {
        const DateTime at = Split(entry.start_time);
        // The query returned the service's whole schedule, so entries of other days are passed
        // over.
        if (at.year != year || at.month != month || at.day != day) return;
        if (EpgEventItem *event = MakeEvent(entry, shortEvent, at)) FileEvent(m_model, target, event);
    });
    SortChannel(m_model, channel);
    return true;
}

int TvGuideView::CountScheduleRows(int originalNetworkId, int transportStreamId, int serviceId, qint64 from,
                                   qint64 to) {
    // The bounds are half open: a programme starting exactly at the next midnight is counted for
    // the next day, not for both.
    char sql[kCountSqlBytes] = {};
    std::snprintf(sql, sizeof sql,
                  "select start_time,duration from eit_Schedule_table where original_network_id = '%u' and "
                  "tansport_stream_id = '%u' and service_id = '%u' and start_time >= %lld and start_time < %lld ",
                  unsigned(u16(originalNetworkId)), unsigned(u16(transportStreamId)), unsigned(u16(serviceId)),
                  static_cast<long long>(from), static_cast<long long>(to));
    sqlite3 *db = nullptr;
    if (DB_Open(DB_FILE_NAME, &db) != 0) return kCountUnknown;
    // The connection waits for a busy database up to the EPG's busy time-out, then gives up.
    char **table = nullptr;
    int rows = 0;
    int columns = 0;
    const int rc = sqlite3_get_table(db, sql, &table, &rows, &columns, nullptr);
    // Released whatever the outcome; SQLite accepts a null table here. No error text was asked
    // for, so there is none to free.
    sqlite3_free_table(table);
    sqlite3_close_v2(db);
    // After a failure rows may still be 0, which would look like a day without programmes; the
    // separate value keeps the callers from emptying or skipping a day because of it.
    return rc == SQLITE_OK ? rows : kCountUnknown;
}

// ---- Keeping it current ----

void TvGuideView::CheckDay(EpgProgramsItem *channel, EpgDayItem *day) {
    const qint64 from = Midnight(day->year, day->month, day->day);
    // Only the numbers are compared: with 24 events in the model, 24 rows leave the day alone and
    // 25 reload it. That keeps the full query for days that did change.
    const int rows = CountScheduleRows(channel->stService.m_dwNetId, channel->stService.m_dwTsId,
                                       channel->stService.m_dwServiceId, from, from + kDaySeconds);
    // An unknown count is no change: the day stays until a count is read.
    if (rows == kCountUnknown || rows == m_model->GetEventCount(day->pEventList)) return;
    ReloadChannelDay(channel, day->year, day->month, day->day, day->weekday);
}

void TvGuideView::AddArrivedDay(int channelIndex, int year, int month, int day, int weekday) {
    EpgProgramsItem *channel = m_model->GetChannel(channelIndex);
    // A day the channel already has is left to CheckDay.
    if (!channel || FindDay(channelIndex, year, month, day, weekday)) return;
    const qint64 from = Midnight(year, month, day);
    const int rows = CountScheduleRows(channel->stService.m_dwNetId, channel->stService.m_dwTsId,
                                       channel->stService.m_dwServiceId, from, from + kDaySeconds);
    // With no rows nothing is made, so the model gains no empty day for a schedule that has not
    // come in yet.
    if (rows == kCountUnknown || rows == 0) return;
    if (!ReloadChannelDay(channel, year, month, day, weekday)) return;
    // Looked up again, since the reload may have added the day and sorted the list.
    if (const EpgDayItem *arrived = FindDay(channelIndex, year, month, day, weekday)) {
        ShowDayOnPage(channelIndex, arrived);
    }
}

// Goes through each channel's days: today is checked against the database, and a column of any day
// that does not fit the model is set again. Today's columns are also set again for their running
// marks.
void TvGuideView::RefreshTodayRows(bool force) {
    const qint64 now = static_cast<qint64>(EPG_GetCurrentTimeStamp());
    const DateTime today = Split(static_cast<u64>(now));
    const int weekday = DayOfWeek(today.year, today.month, today.day);
    for (int i = 0; i < m_model->GetChannelCount(); ++i) {
        EpgProgramsItem *channel = m_model->GetChannel(i);
        // Done before the days are copied, so that a day arriving now is part of this walk.
        AddArrivedDay(i, today.year, today.month, today.day, weekday);
        // A reload may add and sort days: the days are walked as they were.
        const EpgProgramsListDataBase::DayList days = *channel->pDayList;
        for (EpgDayItem *day : days) {
            if (!day->pEventList) continue;
            const bool isToday =
                day->year == today.year && day->month == today.month && day->day == today.day && day->weekday == weekday;
            if (isToday) CheckDay(channel, day);
            TvGuideScheduleDayPageView *page = FindDayPage(day->year, day->month, day->day, day->weekday);
            if (!page) continue;
            const EpgProgramsListDataBase::EventList &events = *day->pEventList;
            // Catches the reload just made by CheckDay as well as a day of another date whose
            // column does not match its number of events.
            if (!page->ChannelShowsEvents(i, events.size())) page->SetChannelEvents(i, events);
            if (!isToday || events.isEmpty()) continue;
            // Before the first build there is no earlier time to compare with, and only the force
            // flag or a programme that has just begun leads to a redraw.
            const bool markMoved = m_todayMarksAt && RunningMarkMoved(events, *m_todayMarksAt, now);
            if (force || markMoved || JustBegun(events, now)) page->SetChannelEvents(i, events);
        }
    }
    // The time from the start of the pass, not its end, so a programme that begins during the pass
    // is noticed by the next one.
    m_todayMarksAt = now;
}

void TvGuideView::CheckNextChannelEpg() {
    // Goes round the channels one per call: with 50 channels each has its turn once in 50 calls.
    // Testing before use also covers a model that has shrunk since the last call.
    if (m_nextChannelToCheck >= m_model->GetChannelCount()) m_nextChannelToCheck = 0;
    const int index = m_nextChannelToCheck++;
    EpgProgramsItem *channel = m_model->GetChannel(index);
    if (!channel) return;
    const DateTime today = Split(EPG_GetCurrentTimeStamp());
    const int weekday = DayOfWeek(today.year, today.month, today.day);
    const EpgProgramsListDataBase::DayList days = *channel->pDayList;
    for (EpgDayItem *day : days) {
        if (!day->pEventList) continue;
        // Today is left out because RefreshTodayRows looks after it.
        if (day->year == today.year && day->month == today.month && day->day == today.day && day->weekday == weekday) {
            continue;
        }
        CheckDay(channel, day);
        TvGuideScheduleDayPageView *page = FindDayPage(day->year, day->month, day->day, day->weekday);
        if (page && !page->ChannelShowsEvents(index, day->pEventList->size())) {
            page->SetChannelEvents(index, *day->pEventList);
        }
    }
    // The loop above sees only days the channel already has. This one goes through the pages and
    // tries to add the days that are missing.
    for (int p = 0; p < DayPageCount(); ++p) {
        const TvGuideScheduleDayPageView *page = DayPageAt(p);
        if (page->HasDate(today.year, today.month, today.day, weekday)) continue;
        AddArrivedDay(index, page->GetYear(), page->GetMonth(), page->GetDay(), page->GetWeek());
    }
}

int TvGuideView::ChannelOfService(u16 originalNetworkId, u16 transportStreamId, u16 serviceId) const {
    int found = -1;
    for (int i = 0; i < m_model->GetChannelCount(); ++i) {
        const dvb_service_t &service = m_model->GetChannel(i)->stService;
        if (service.m_dwNetId == originalNetworkId && service.m_dwTsId == transportStreamId &&
            service.m_dwServiceId == serviceId) {
            found = i;
        }
    }
    return found;
}

void TvGuideView::UpdateEpgEventInfo(EPG_EventChangeInfo_t info) {
    // Limits the count to the size of the dates array, whatever the notice says.
    const u32 dates = qMin<u32>(info.dateCount, EPG_CHANGE_MAX_DATES);
    for (u32 d = 0; d < dates; ++d) {
        const int index = ChannelOfService(info.original_network_id, info.transport_stream_id, info.service_id);
        // The service is the same for every date of the notice, so one that is not in the model
        // ends the whole update.
        if (index < 0) return;
        EpgProgramsItem *channel = m_model->GetChannel(index);
        const int year = static_cast<int>(info.dates[d].year);
        const int month = info.dates[d].month;
        const int day = info.dates[d].day;
        const int weekday = DayOfWeek(year, month, day);
        // The result is not needed: after a failed query the day is still there as it was, and the
        // column is set from those events.
        ReloadChannelDay(channel, year, month, day, weekday);
        const EpgDayItem *changed = FindDay(index, year, month, day, weekday);
        if (!changed || !changed->pEventList) continue;
        TvGuideScheduleDayPageView *page = FindDayPage(year, month, day, weekday);
        // Pages are added here only before the first build. Later a date outside the seven days
        // updates the model alone.
        if (!page && !m_pagesBuilt) {
            // The label needs a time stamp within the day: the first event's start, or midnight
            // when the day has no events.
            const qint64 first = changed->pEventList->isEmpty() ? Midnight(year, month, day)
                                                                : changed->pEventList->first()->startTime;
            page = AddDayPage(GetDayLabel(static_cast<qint64>(EPG_GetCurrentTimeStamp()), first), year, month, day,
                              weekday);
        }
        if (page) page->SetChannelEvents(index, *changed->pEventList);
    }
}
