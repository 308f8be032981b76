/*
 * Turns one search text into a list of channels with their programmes by running a chain of EPG
 * queries. Search borrows the caller's list, DispatchSearch empties it and picks either the time
 * path or the name, genre and title path, and FillServiceEvents then completes the channel
 * records. The paths meet in EntryFor, which keeps one entry per service key, and in AddProgramme,
 * which keeps one programme per time slot, so overlapping finds merge. Every query goes through
 * Attempt, which retries failures and turns a raised stop flag into an early return.
 */
#include "searchthread.h"

#include <QThread>

#include <algorithm>

#include <cstdio>
#include <cstring>

#include "dvbtext.h"
#include "epg_time.h"
#include "epgconditions.h"
#include "ks_task.h"
#include "playlistdatabase.h"
#include "zebplayermanager.h"

namespace {

// The query answers that end the attempts: rows, or no row.
constexpr int kRows = 0;
constexpr int kNoRow = -2;
constexpr int kLastHour = 23;
constexpr int kLastMinute = 59;
constexpr u32 kServiceRecords = 0x02;
constexpr u32 kExact = 0;
constexpr int kTimeMinLength = 3;
constexpr int kTimeMaxLength = 5;

// Holds no date, so two times on different days compare as equal when their clocks agree; the time
// search and the duplicate check both rest on this.
struct Clock {
    int hour = 0;
    int minute = 0;
};

Clock ClockOf(qint64 t) {
    int year = 0, month = 0, day = 0, second = 0;
    Clock clock;
    EPG_TransTimestampToDateTime(static_cast<u64>(t), &year, &month, &day, &clock.hour, &clock.minute, &second);
    return clock;
}

char *ClockText(qint64 t) {
    const Clock clock = ClockOf(t);
    char text[8];
    const int length = std::snprintf(text, sizeof text, "%02d:%02d", clock.hour, clock.minute);
    // A failed snprintf gives a negative length, for which CopyText returns null. "20:15" needs
    // six of the eight bytes.
    return search::CopyText(text, length);
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// ASCII digits only: QChar's own digit test also accepts other scripts, which sscanf's %u would
// not read.
bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Frees the old text before copying, so bytes must not point into it. If the copy fails, the field
// ends up null.
void ReplaceText(char *&field, const char *bytes, int length) {
    KS_Free(field);
    field = search::CopyText(bytes, length);
}

EPG_InputEventInfo_t EventRequest(u32 family, u32 flags, u32 match, EpgConditions &conditions) {
    return EPG_InputEventInfo_t{family, flags, match, 0, conditions.Condition()};
}

// value is untyped, so the cast is made only after valueType has named a short event; other rows
// and empty values give null.
const EPG_ShortEvent_t *ShortEventOf(const EPG_ResultEntry_t &entry) {
    if (entry.valueType != EPG_VALUE_SHORT_EVENT || !entry.value) return nullptr;
    return static_cast<const EPG_ShortEvent_t *>(entry.value);
}

}  // namespace

namespace search {

QByteArray Utf8Cut(const QString &text, int maxBytes) {
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= maxBytes) return bytes;
    // The byte at cut is the first one dropped. While it is a continuation byte (10xxxxxx) the cut
    // would split a character, so it moves back: with maxBytes 31 and a two-byte letter at bytes
    // 30 and 31, it settles at 30.
    int cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(bytes.at(cut)) & 0xC0) == 0x80) --cut;
    bytes.truncate(cut);
    return bytes;
}

// Plain ASCII text is the same in UTF-8 and Latin-1, so the second is dropped as a duplicate and
// costs no extra query, while "é" is sent as C3 A9 and also as E9.
QList<QByteArray> StoredForms(const QString &text, int maxBytes) {
    QList<QByteArray> forms{Utf8Cut(text, maxBytes)};
    const auto add = [&forms](const QByteArray &form) {
        if (!form.isEmpty() && !forms.contains(form)) forms.append(form);
    };
    add(ConvertToIso6937(text, maxBytes));
    const bool latin1 = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 0xFF; });
    if (latin1) add(text.toLatin1().left(maxBytes));
    return forms;
}

// Tries the needle at every start that leaves room for it, so a needle longer than length fails
// without a read. "news" is found in "The News" at start 4. The bytes need no closing NUL, and
// letters outside ASCII have to match exactly.
bool HoldsText(const char *bytes, int length, const QByteArray &needle) {
    if (needle.isEmpty()) return true;
    if (!bytes) return false;
    for (int start = 0; start + needle.size() <= length; ++start) {
        int i = 0;
        while (i < needle.size() && AsciiLower(bytes[start + i]) == AsciiLower(needle.at(i))) ++i;
        if (i == needle.size()) return true;
    }
    return false;
}

// Wants a digit first, digits or colons in the next two places and digits after that. "20:15"
// passes with its colon third, "8:5" with it second; "8:" is too short and "News" fails on its
// first character. Passing does not make it a valid time: the range check is in
// SearchEventsByTime.
bool LooksLikeTime(const QString &text) {
    const int length = text.size();
    if (length < kTimeMinLength || length > kTimeMaxLength || !IsDigit(text.at(0))) return false;
    for (int i = 1; i < kTimeMinLength; ++i) {
        if (!IsDigit(text.at(i)) && text.at(i) != QLatin1Char(':')) return false;
    }
    for (int i = kTimeMinLength; i < length; ++i) {
        if (!IsDigit(text.at(i))) return false;
    }
    return true;
}

// A length of 0 gives an allocated empty string, unlike the null for a null source or a negative
// length. The source needs no NUL of its own, as the extra zeroed byte closes the copy.
char *CopyText(const char *bytes, int length) {
    if (!bytes || length < 0) return nullptr;
    auto *text = static_cast<char *>(KS_Malloc(length + 1));
    if (!text) return nullptr;
    std::memset(text, 0, static_cast<size_t>(length) + 1);
    std::memcpy(text, bytes, static_cast<size_t>(length));
    return text;
}

ChannelsItem *NewRecord() {
    auto *record = static_cast<ChannelsItem *>(KS_Malloc(sizeof(ChannelsItem)));
    // FreeRecord may meet a record with only some texts set, and relies on the others being null.
    if (record) std::memset(record, 0, sizeof(ChannelsItem));
    return record;
}

void FreeRecord(ChannelsItem *record) {
    if (!record) return;
    for (char *text : {record->channelsName, record->endTimeChr, record->startTimeChr, record->eventName,
                       record->logPicData}) {
        if (text && text != SharedEmptyText()) KS_Free(text);
    }
    KS_Free(record);
}

void FreeEntry(pSearchListItemInfo_t entry) {
    if (!entry) return;
    FreeRecord(entry->channel);
    if (entry->programmes) {
        for (ChannelsItem *programme : *entry->programmes) FreeRecord(programme);
        delete entry->programmes;
    }
    delete entry;
}

void ClearResultList(SearchResultList *list) {
    if (!list) return;
    for (pSearchListItemInfo_t entry : *list) FreeEntry(entry);
    list->clear();
}

}  // namespace search

SearchThread::SearchThread(Stop stop) : QObject(nullptr), m_stop(std::move(stop)) {
    // The list travels between the page's and the worker's threads as a queued argument.
    qRegisterMetaType<SearchResultList *>("SearchResultList*");
}

SearchThread::~SearchThread() = default;

// Emits the finished signal on each path, also for an empty text, a null list or a stopped search,
// so the caller gets an answer to wait on. m_resultList is reset before the signal, since the list
// is the page's again from then on.
void SearchThread::Search(QString str, SearchResultList *ResultList) {
    if (ResultList && !str.isEmpty()) {
        m_resultList = ResultList;
        DispatchSearch(str);
        m_resultList = nullptr;
    }
    emit SearchFinishedSig(str);
}

// The channel search goes first because it passes over services already listed: an entry made
// earlier by a programme hit would get no channel record from it. After a stop the remaining steps
// are still called, but each ends no later than its first Attempt.
void SearchThread::DispatchSearch(const QString &text) {
    if (text.isEmpty()) return;
    ClearResults();
    if (search::LooksLikeTime(text)) {
        SearchEventsByTime(text);
    } else {
        SearchServicesByName(text);
        SearchEventsByGenre(text);
        SearchEventsByName(text);
    }
    FillServiceEvents();
}

void SearchThread::ClearResults() { search::ClearResultList(m_resultList); }

bool SearchThread::Sleep(int ms) const {
    // A wait of 1000 ms is cut into 50 steps of 20 ms, so a stop is noticed within about one step.
    for (int waited = 0; waited < ms; waited += kStopPollMs) {
        if (Stopped()) return false;
        QThread::msleep(kStopPollMs);
    }
    return !Stopped();
}

// The result tells about the stop flag only, not about rows: three failed attempts also give true,
// and the caller goes on with what the last one left in its output. With waitAfterFailure, each
// failed attempt is followed by a polled wait of kRetryWaitMs.
bool SearchThread::Attempt(const std::function<int()> &query, bool waitAfterFailure) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (Stopped()) return false;
        const int rc = query();
        if (rc == kRows || rc == kNoRow) return true;
        if (waitAfterFailure && !Sleep(kRetryWaitMs)) return false;
    }
    return !Stopped();
}

int SearchThread::FindEntry(const SearchResultList *list, u16 originalNetworkId, u16 transportStreamId,
                            u16 serviceId) const {
    if (!list) return -1;
    for (int i = 0; i < list->size(); ++i) {
        const dvb_service_t &key = list->at(i)->service;
        if (key.m_dwNetId == originalNetworkId && key.m_dwServiceId == serviceId && key.m_dwTsId == transportStreamId) {
            return i;
        }
    }
    return -1;
}

int SearchThread::EntryFor(u16 originalNetworkId, u16 transportStreamId, u16 serviceId) {
    const int found = FindEntry(m_resultList, originalNetworkId, transportStreamId, serviceId);
    if (found >= 0) return found;
    // The braces null channel and programmes, which later code tests to see what the entry still
    // lacks.
    auto *entry = new SearchListItemInfo{};
    entry->service.m_dwNetId = originalNetworkId;
    entry->service.m_dwTsId = transportStreamId;
    entry->service.m_dwServiceId = serviceId;
    m_resultList->append(entry);
    return m_resultList->size() - 1;
}

// Compares clocks to the minute and not dates, so a programme shown daily from 20:00 to 20:15 is
// listed once per channel, as the first one added.
int SearchThread::IsProgramListed(int entryIndex, const ChannelsItem *programme) const {
    const QList<ChannelsItem *> *programmes = m_resultList->at(entryIndex)->programmes;
    if (!programmes) return -1;
    const Clock start = ClockOf(programme->eventStart);
    const Clock end = ClockOf(programme->eventEnd);
    for (int i = 0; i < programmes->size(); ++i) {
        const Clock listedStart = ClockOf(programmes->at(i)->eventStart);
        const Clock listedEnd = ClockOf(programmes->at(i)->eventEnd);
        if (listedStart.hour == start.hour && listedStart.minute == start.minute && listedEnd.hour == end.hour &&
            listedEnd.minute == end.minute) {
            return i;
        }
    }
    return -1;
}

// Start and end have to be set before the duplicate check, which reads both. Returns true only for
// a programme really added, and SearchEventsByGenre counts on that. A null title leaves eventName
// null for a later look-up.
bool SearchThread::AddProgramme(int entryIndex, qint64 start, qint32 duration, const char *title, int titleLength) {
    if (entryIndex < 0) return false;
    SearchListItemInfo *entry = m_resultList->at(entryIndex);
    if (!entry->programmes) entry->programmes = new QList<ChannelsItem *>;
    ChannelsItem *programme = search::NewRecord();
    if (!programme) return false;
    programme->eventStart = start;
    programme->duration = duration;
    programme->eventEnd = start + duration;
    if (IsProgramListed(entryIndex, programme) >= 0) {
        search::FreeRecord(programme);
        return false;
    }
    if (title) programme->eventName = search::CopyText(title, titleLength);
    programme->startTimeChr = ClockText(programme->eventStart);
    programme->endTimeChr = ClockText(programme->eventEnd);
    entry->programmes->append(programme);
    return true;
}

// The member keeps the bytes alive after the return, and the pointer lasts until the next call.
// With no logo the result is "" and not null, so SetChannelLogo can read its first byte.
const char *SearchThread::LogoFileForName(const char *name) {
    m_logoBuffer = ZebPlayerManager::GetInstance()->GetChannelLogo(name).toUtf8();
    return m_logoBuffer.constData();
}

void SearchThread::SetChannelLogo(ChannelsItem *channel) {
    const char *logo = LogoFileForName(channel->channelsName);
    if (*logo) ReplaceText(channel->logPicData, logo, static_cast<int>(std::strlen(logo)));
}

void SearchThread::SearchServicesByName(const QString &text) {
    // Sent in each form the store keeps names in: UTF-8 after their table byte, or broadcast bytes.
    for (const QByteArray &value : search::StoredForms(text, search::kNameBytes)) {
        if (!SearchServicesByName(value)) return;
    }
}

bool SearchThread::SearchServicesByName(const QByteArray &value) {
    EpgConditions conditions;
    conditions.Add("service_name", value);
    const EPG_InputServiceInfo_t request{kServiceRecords, EPG_MATCH_SUBSTRING, conditions.Condition()};
    EpgServiceOutput result;
    if (!Attempt([&] { result.Reset(); return EPG_GetServiceInfoEX(&request, &result.output); }, false)) return false;
    ForEachEpgEntry<EPG_ServiceEntry_t>(result.output, [&](const EPG_ServiceEntry_t &service) {
        const auto *record = static_cast<const EPG_ServiceRecord_t *>(service.record);
        // The LIKE takes '%' and '_' as wildcards: only names holding the text as typed count.
        if (!record || !search::HoldsText(record->serviceName, record->serviceNameLength, value)) return true;
        if (FindEntry(m_resultList, service.original_network_id, service.transport_stream_id, service.service_id) >= 0) {
            return true;
        }
        ChannelsItem *channel = search::NewRecord();
        if (!channel) return true;
        if (record->serviceNameLength) channel->channelsName = search::CopyText(record->serviceName, record->serviceNameLength);
        SetChannelLogo(channel);
        const int index = EntryFor(service.original_network_id, service.transport_stream_id, service.service_id);
        // EntryFor has just made this entry, as FindEntry found none, so no older channel record
        // is overwritten.
        m_resultList->at(index)->channel = channel;
        return true;
    });
    return true;
}

// Works in three stages: descriptions that hold the text give genre bytes, each genre byte gives
// programmes without titles, and a query per untitled programme fetches its title.
void SearchThread::SearchEventsByGenre(const QString &text) {
    if (text.isEmpty()) return;
    const QByteArray value = search::Utf8Cut(text, search::kTextBytes);
    QList<u8> genres;
    {
        EpgConditions conditions;
        conditions.Add("content_nibble_description", value);
        const EPG_InputEventInfo_t request = EventRequest(EPG_FAMILY_SCHEDULE, EPG_REQ_GENRE, EPG_MATCH_SUBSTRING, conditions);
        EpgEventOutput result;
        if (!Attempt([&] { result.Reset(); return EPG_GetEventInfoEX(&request, &result.output); }, false)) return;
        ForEachEpgEntry<EPG_ResultEntry_t>(result.output, [&](const EPG_ResultEntry_t &entry) {
            if (entry.valueType != EPG_VALUE_GENRE || !entry.value) return true;
            const auto *genre = static_cast<const EPG_GenreRecord_t *>(entry.value);
            // A genre met twice is queried twice, but the second round adds nothing, as
            // AddProgramme turns down listed slots.
            if (search::HoldsText(genre->description, genre->descriptionLength, value)) genres.append(genre->nibbles);
            return true;
        });
    }
    int added = 0;
    for (u8 genre : genres) {
        for (u32 family : {u32{EPG_FAMILY_PF}, u32{EPG_FAMILY_SCHEDULE}}) {
            EpgConditions conditions;
            // The byte holds both levels: 0x14 asks for level 1 = 1 and level 2 = 4.
            conditions.AddNumber("content_nibble_level_1", genre >> 4);
            conditions.AddNumber("content_nibble_level_2", genre & 0x0F);
            const EPG_InputEventInfo_t request = EventRequest(family, EPG_REQ_CONTENT, kExact, conditions);
            EpgEventOutput result;
            if (!Attempt([&] { result.Reset(); return EPG_GetEventInfoEX(&request, &result.output); }, false)) return;
            ForEachEpgEntry<EPG_ResultEntry_t>(result.output, [&](const EPG_ResultEntry_t &entry) {
                const int index = EntryFor(entry.original_network_id, entry.transport_stream_id, entry.service_id);
                if (AddProgramme(index, static_cast<qint64>(entry.start_time), static_cast<qint32>(entry.duration),
                                 nullptr, 0)) {
                    ++added;
                }
                return true;
            });
        }
    }
    if (added == 0) return;
    for (SearchListItemInfo *entry : *m_resultList) {
        if (!entry->programmes) continue;
        for (ChannelsItem *programme : *entry->programmes) {
            if (programme->eventName && *programme->eventName) continue;
            EpgConditions conditions;
            conditions.AddService(entry->service.m_dwNetId, entry->service.m_dwTsId, entry->service.m_dwServiceId);
            conditions.AddNumber("start_time", programme->eventStart);
            const EPG_InputEventInfo_t request = EventRequest(EPG_FAMILY_SCHEDULE, EPG_REQ_SHORT_EVENT, kExact, conditions);
            EpgEventOutput result;
            if (!Attempt([&] { result.Reset(); return EPG_GetEventInfoEX(&request, &result.output); }, false)) return;
            ForEachEpgEntry<EPG_ResultEntry_t>(result.output, [&](const EPG_ResultEntry_t &row) {
                const EPG_ShortEvent_t *shortEvent = ShortEventOf(row);
                if (!shortEvent) return true;
                ReplaceText(programme->eventName, shortEvent->name, shortEvent->nameLength);
                // The first short event is enough; false ends the walk over the rows.
                return false;
            });
        }
    }
}

// A title found under two forms is added once, since its slot is listed by then. False means
// stopped, so the other forms are skipped.
void SearchThread::SearchEventsByName(const QString &text) {
    for (const QByteArray &value : search::StoredForms(text, search::kTextBytes)) {
        if (!SearchEventsByName(value)) return;
    }
}

bool SearchThread::SearchEventsByName(const QByteArray &value) {
    EpgConditions conditions;
    conditions.Add("event_name", value);
    const EPG_InputEventInfo_t request = EventRequest(EPG_FAMILY_SCHEDULE, EPG_REQ_SHORT_EVENT, EPG_MATCH_SUBSTRING, conditions);
    EpgEventOutput result;
    if (!Attempt([&] { result.Reset(); return EPG_GetEventInfoEX(&request, &result.output); }, false)) return false;
    ForEachEpgEntry<EPG_ResultEntry_t>(result.output, [&](const EPG_ResultEntry_t &entry) {
        const EPG_ShortEvent_t *shortEvent = ShortEventOf(entry);
        // The LIKE takes '%' and '_' as wildcards: only titles holding the text as typed count.
        if (!shortEvent || !search::HoldsText(shortEvent->name, shortEvent->nameLength, value)) return true;
        const int index = EntryFor(entry.original_network_id, entry.transport_stream_id, entry.service_id);
        AddProgramme(index, static_cast<qint64>(entry.start_time), static_cast<qint32>(entry.duration), shortEvent->name,
                     shortEvent->nameLength);
        return true;
    });
    return true;
}

// Collects the services first, then reads each one's events and compares clocks here, since the
// event query selects by service and not by clock. A text without a colon leaves minute at 0:
// "007" means 07:00, "8:5" means 08:05, and "123" gives hour 123 and is turned down.
void SearchThread::SearchEventsByTime(const QString &text) {
    unsigned hour = 0;
    unsigned minute = 0;
    std::sscanf(text.toUtf8().constData(), "%u:%u", &hour, &minute);
    if (hour > kLastHour || minute > kLastMinute) return;

    QList<dvb_service_t> services;
    {
        EpgConditions conditions;
        conditions.Add("*", "*");
        const EPG_InputServiceInfo_t request{kServiceRecords, kExact, conditions.Condition()};
        EpgServiceOutput result;
        if (!Attempt([&] { result.Reset(); return EPG_GetServiceInfoEX(&request, &result.output); }, false)) return;
        ForEachEpgEntry<EPG_ServiceEntry_t>(result.output, [&](const EPG_ServiceEntry_t &row) {
            dvb_service_t key{};
            key.m_dwNetId = row.original_network_id;
            key.m_dwTsId = row.transport_stream_id;
            key.m_dwServiceId = row.service_id;
            const bool known = std::any_of(services.cbegin(), services.cend(), [&](const dvb_service_t &s) {
                return s.m_dwNetId == key.m_dwNetId && s.m_dwTsId == key.m_dwTsId && s.m_dwServiceId == key.m_dwServiceId;
            });
            if (!known) services.append(key);
            return true;
        });
    }
    const auto matches = [&](qint64 t) {
        const Clock clock = ClockOf(t);
        return clock.hour == static_cast<int>(hour) && clock.minute == static_cast<int>(minute);
    };
    for (const dvb_service_t &service : services) {
        // PF rows come first, so where both families hold the same slot the PF one is kept.
        for (u32 family : {u32{EPG_FAMILY_PF}, u32{EPG_FAMILY_SCHEDULE}}) {
            EpgConditions conditions;
            conditions.AddService(service.m_dwNetId, service.m_dwTsId, service.m_dwServiceId);
            const EPG_InputEventInfo_t request = EventRequest(family, EPG_REQ_SHORT_EVENT, kExact, conditions);
            EpgEventOutput result;
            if (!Attempt([&] { result.Reset(); return EPG_GetEventInfoEX(&request, &result.output); }, true)) return;
            ForEachEpgEntry<EPG_ResultEntry_t>(result.output, [&](const EPG_ResultEntry_t &entry) {
                const EPG_ShortEvent_t *shortEvent = ShortEventOf(entry);
                const auto start = static_cast<qint64>(entry.start_time);
                // Start or end may match: 20:15 finds both 19:30 to 20:15 and 20:15 to 21:00, on
                // any day.
                if (!shortEvent || !(matches(start) || matches(start + entry.duration))) return true;
                const int index = EntryFor(entry.original_network_id, entry.transport_stream_id, entry.service_id);
                AddProgramme(index, start, static_cast<qint32>(entry.duration), shortEvent->name, shortEvent->nameLength);
                return true;
            });
        }
    }
}

// Gives a channel record to entries that came from programme hits alone, and refreshes the name in
// the others. An entry without schedule rows is passed over and keeps what it has, so its channel
// may stay null.
void SearchThread::FillServiceEvents() {
    for (SearchListItemInfo *entry : *m_resultList) {
        EpgConditions conditions;
        conditions.AddService(entry->service.m_dwNetId, entry->service.m_dwTsId, entry->service.m_dwServiceId);
        const EPG_InputEventInfo_t request = EventRequest(EPG_FAMILY_SCHEDULE, EPG_REQ_SHORT_EVENT, kExact, conditions);
        EpgEventOutput result;
        // Attempt's answer does not tell rows from no row or repeated failure, so the query's own
        // code is kept here.
        int rc = kNoRow;
        if (!Attempt([&] { result.Reset(); return rc = EPG_GetEventInfoEX(&request, &result.output); }, false)) return;
        bool hasRows = false;
        ForEachEpgEntry<EPG_ResultEntry_t>(result.output, [&](const EPG_ResultEntry_t &) { return !(hasRows = true); });
        if (rc != kRows || !hasRows) continue;
        if (!entry->channel) entry->channel = search::NewRecord();
        if (!entry->channel) continue;
        FillChannelName(entry);
        // Has to follow FillChannelName, because the logo is looked up by the name.
        if (!entry->channel->logPicData) SetChannelLogo(entry->channel);
    }
}

// Asks for the one service by its full key and reads the first row only. An empty name in the
// store leaves the earlier name in place.
void SearchThread::FillChannelName(pSearchListItemInfo_t entry) {
    if (!entry->channel) return;
    EpgConditions conditions;
    conditions.AddService(entry->service.m_dwNetId, entry->service.m_dwTsId, entry->service.m_dwServiceId);
    const EPG_InputServiceInfo_t request{kServiceRecords, kExact, conditions.Condition()};
    EpgServiceOutput result;
    if (!Attempt([&] { result.Reset(); return EPG_GetServiceInfoEX(&request, &result.output); }, false)) return;
    ForEachEpgEntry<EPG_ServiceEntry_t>(result.output, [&](const EPG_ServiceEntry_t &service) {
        const auto *record = static_cast<const EPG_ServiceRecord_t *>(service.record);
        if (record && record->serviceNameLength) {
            ReplaceText(entry->channel->channelsName, record->serviceName, record->serviceNameLength);
        }
        return false;
    });
}
