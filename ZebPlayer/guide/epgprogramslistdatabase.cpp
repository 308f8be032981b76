/*
 * Keeps the guide's tree of channels, days and events in nested lists of pointers and implements
 * its editing, searching, sorting and releasing. The list operations of the three levels run
 * through the same small templates, which check for null lists and bad indexes, while IsSame...
 * and Compare... supply what differs per record type. Taking a record out of a list and freeing it
 * are separate steps: Remove... only drops the pointer, and Free... releases the record without
 * touching the list that holds it. Clear... does both for a whole list, and ClearAll works down
 * from the channels through days and events to the texts. There is no lock around the shared
 * instance or the lists.
 */
#include "epgprogramslistdatabase.h"

#include <cstring>

#include "ks_task.h"

namespace {

// Null until the first GetInstance and again after DestroyInstance.
EpgProgramsListDataBase *g_epgPrograms = nullptr;

bool inside(int index, int count) { return index >= 0 && index < count; }

template <typename T>
void insertAt(QList<T *> &list, int index, T *item) {
    // The index is clamped rather than refused: in a list of three, -5 inserts at 0 and 10 inserts
    // at 3.
    list.insert(qBound(0, index, list.size()), item);
}

template <typename T>
void removeAt(QList<T *> *list, int index) {
    // Drops only the pointer. A caller who wants the record released fetches it first and frees it
    // afterwards, or nothing refers to it any more.
    if (list && inside(index, list->size())) list->removeAt(index);
}

template <typename T>
void moveWithin(QList<T *> *list, int from, int to) {
    if (list && inside(from, list->size()) && inside(to, list->size())) list->move(from, to);
}

template <typename T>
void swapWithin(QList<T *> *list, int i, int j) {
    if (list && inside(i, list->size()) && inside(j, list->size())) list->swapItemsAt(i, j);
}

template <typename T>
T *at(const QList<T *> *list, int index) {
    // The record still belongs to the list, so the pointer is good only until the record is freed.
    // A null entry in the list looks the same as a bad index.
    return list && inside(index, list->size()) ? list->at(index) : nullptr;
}

// Linear search for the first match. Entries and item may be null, so the comparison passed in has
// to cope with that; the IsSame... functions answer false.
template <typename T, typename Same>
int indexOf(const QList<T *> *list, const T *item, Same same) {
    if (!list) return -1;
    for (int i = 0; i < list->size(); ++i) {
        if (same(list->at(i), item)) return i;
    }
    return -1;
}

// Exchange sort in passes; equal records keep their order.
template <typename T, typename Compare>
void exchangeSort(QList<T *> &list, Compare compare) {
    const int n = list.size();
    for (int pass = 0; pass + 1 < n; ++pass) {
        // Each pass carries the largest remaining record to the end, so the next one can stop a
        // place earlier. Starts 30, 10, 20 become 10, 20, 30 in pass 0, and pass 1 compares only
        // the first pair.
        for (int j = 0; j + pass + 1 < n; ++j) {
            // Swaps only on a strictly greater result; swapping on equality would reverse records
            // with the same key.
            if (compare(list.at(j), list.at(j + 1)) > 0) list.swapItemsAt(j, j + 1);
        }
    }
}

// Takes the pointer by reference and nulls it, so a second call on the same field does nothing.
void freeText(char *&text) {
    if (text) KS_Free(text);
    text = nullptr;
}

// Compares instead of subtracting, because the difference of two 64-bit start times may not fit
// the int result.
template <typename T>
int compareValues(T a, T b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace

EpgProgramsListDataBase::EpgProgramsListDataBase(QObject *parent) : QObject(parent), m_channels(new ChannelList()) {}

EpgProgramsListDataBase::~EpgProgramsListDataBase() {
    // Must come before the delete: destroying a QList of pointers does not free what they point
    // to.
    ClearAll();
    delete m_channels;
}

EpgProgramsListDataBase *EpgProgramsListDataBase::GetInstance() {
    if (!g_epgPrograms) g_epgPrograms = new EpgProgramsListDataBase();
    return g_epgPrograms;
}

void EpgProgramsListDataBase::CreateInstance() { GetInstance(); }

// Pointers obtained from the old instance dangle afterwards. A later GetInstance starts with an
// empty model.
void EpgProgramsListDataBase::DestroyInstance() {
    delete g_epgPrograms;
    g_epgPrograms = nullptr;
}

// Frequency and tuner type count besides the three ids, so the same service received on another
// frequency is a different channel. Two nulls are not the same channel.
bool EpgProgramsListDataBase::IsSameChannel(const EpgProgramsItem *a, const EpgProgramsItem *b) {
    if (!a || !b) return false;
    const dvb_service_t &x = a->stService;
    const dvb_service_t &y = b->stService;
    return x.m_dwNetId == y.m_dwNetId && x.m_dwTsId == y.m_dwTsId && x.m_dwServiceId == y.m_dwServiceId &&
           x.m_dwFrqn == y.m_dwFrqn && x.m_bTunerType == y.m_bTunerType;
}

// The weekday has to match here, although CompareDay ignores it when sorting.
bool EpgProgramsListDataBase::IsSameDay(const EpgDayItem *a, const EpgDayItem *b) {
    return a && b && a->year == b->year && a->month == b->month && a->day == b->day && a->weekday == b->weekday;
}

// Only the times are compared; two events with equal times but different names count as the same.
bool EpgProgramsListDataBase::IsSameEvent(const EpgEventItem *a, const EpgEventItem *b) {
    return a && b && a->startTime == b->startTime && a->endTime == b->endTime && a->duration == b->duration;
}

int EpgProgramsListDataBase::CompareDay(const EpgDayItem *a, const EpgDayItem *b) {
    // Works on the two "is present" flags: null against a day compares 0 with 1 and gives -1, and
    // two nulls give 0.
    if (!a || !b) return compareValues(a != nullptr, b != nullptr);
    if (a->year != b->year) return compareValues(a->year, b->year);
    if (a->month != b->month) return compareValues(a->month, b->month);
    return compareValues(a->day, b->day);
}

int EpgProgramsListDataBase::CompareEventStart(const EpgEventItem *a, const EpgEventItem *b) {
    if (!a || !b) return compareValues(a != nullptr, b != nullptr);
    return compareValues(a->startTime, b->startTime);
}

void EpgProgramsListDataBase::AddChannel(EpgProgramsItem *item) {
    // From here on the model owns the record, and ClearAll will free it.
    if (m_channels) m_channels->append(item);
}

void EpgProgramsListDataBase::InsertChannel(int index, EpgProgramsItem *item) {
    if (m_channels) insertAt(*m_channels, index, item);
}

void EpgProgramsListDataBase::RemoveChannel(int index) { removeAt(m_channels, index); }

void EpgProgramsListDataBase::MoveChannel(int from, int to) { moveWithin(m_channels, from, to); }

void EpgProgramsListDataBase::SwapChannel(int i, int j) { swapWithin(m_channels, i, j); }

int EpgProgramsListDataBase::GetChannelCount() const { return m_channels ? m_channels->size() : 0; }

int EpgProgramsListDataBase::IndexOfChannel(const EpgProgramsItem *item) const {
    return indexOf(m_channels, item, IsSameChannel);
}

bool EpgProgramsListDataBase::IsChannelExist(const EpgProgramsItem *item) const {
    return item && IndexOfChannel(item) >= 0;
}

EpgProgramsItem *EpgProgramsListDataBase::GetChannel(int index) const { return at(m_channels, index); }

// The record must already be out of the channel list, or the list must be cleared right after, as
// ClearAll does; otherwise a dangling pointer stays behind and would be freed again.
void EpgProgramsListDataBase::FreeChannel(EpgProgramsItem *item) {
    if (!item) return;
    // Empties the day list but leaves the list object, which is deleted below. It accepts a
    // channel without one.
    ClearDayList(item->pDayList);
    if (ChannelsItem *copy = item->pChannelsItem) {
        freeText(copy->channelsName);
        freeText(copy->logPicData);
        freeText(copy->eventName);
        freeText(copy->startTimeChr);
        freeText(copy->endTimeChr);
        // The copy goes back through KS_Free and the list and channel through delete, matching how
        // each was allocated. The copy's texts have to go first, as their pointers live in it.
        KS_Free(copy);
    }
    delete item->pDayList;
    delete item;
}

void EpgProgramsListDataBase::ClearAll() {
    if (!m_channels) return;
    // FreeChannel does not alter m_channels, so the loop stays valid; the freed pointers are
    // dropped right after it.
    for (EpgProgramsItem *item : *m_channels) FreeChannel(item);
    m_channels->clear();
}

void EpgProgramsListDataBase::AddDay(DayList *list, EpgDayItem *day) {
    if (list) list->append(day);
}

void EpgProgramsListDataBase::InsertDay(DayList *list, int index, EpgDayItem *day) {
    // Unlike AddDay, a null record is refused here.
    if (list && day) insertAt(*list, index, day);
}

void EpgProgramsListDataBase::RemoveDay(DayList *list, int index) { removeAt(list, index); }

void EpgProgramsListDataBase::MoveDay(DayList *list, int from, int to) { moveWithin(list, from, to); }

void EpgProgramsListDataBase::SwapDay(DayList *list, int i, int j) { swapWithin(list, i, j); }

int EpgProgramsListDataBase::GetDayCount(const DayList *list) const { return list ? list->size() : 0; }

int EpgProgramsListDataBase::IndexOfDay(const DayList *list, const EpgDayItem *day) const {
    return indexOf(list, day, IsSameDay);
}

bool EpgProgramsListDataBase::IsDayExist(const DayList *list, const EpgDayItem *day) const {
    return list && day && IndexOfDay(list, day) >= 0;
}

EpgDayItem *EpgProgramsListDataBase::GetDay(const DayList *list, int index) const { return at(list, index); }

void EpgProgramsListDataBase::SortDayList(DayList *list) {
    // Sorts in place by date; days of the same date keep their order whatever their weekday.
    if (list) exchangeSort(*list, CompareDay);
}

void EpgProgramsListDataBase::FreeDay(EpgDayItem *day) {
    if (!day) return;
    // A day without events has no list yet.
    if (day->pEventList) {
        ClearEventList(day->pEventList);
        delete day->pEventList;
    }
    KS_Free(day);
}

// The list object itself survives and can be filled again; its owner deletes it.
void EpgProgramsListDataBase::ClearDayList(DayList *list) {
    if (!list) return;
    for (EpgDayItem *day : *list) FreeDay(day);
    list->clear();
}

void EpgProgramsListDataBase::AddEvent(EventList *list, EpgEventItem *event) {
    if (list) list->append(event);
}

void EpgProgramsListDataBase::InsertEvent(EventList *list, int index, EpgEventItem *event) {
    if (list && event) insertAt(*list, index, event);
}

void EpgProgramsListDataBase::RemoveEvent(EventList *list, int index) { removeAt(list, index); }

void EpgProgramsListDataBase::MoveEvent(EventList *list, int from, int to) { moveWithin(list, from, to); }

void EpgProgramsListDataBase::SwapEvent(EventList *list, int i, int j) { swapWithin(list, i, j); }

int EpgProgramsListDataBase::GetEventCount(const EventList *list) const { return list ? list->size() : 0; }

int EpgProgramsListDataBase::IndexOfEvent(const EventList *list, const EpgEventItem *event) const {
    // A null event answers -1 without a search, and so does a null list inside indexOf.
    return event ? indexOf(list, event, IsSameEvent) : -1;
}

bool EpgProgramsListDataBase::IsEventExist(const EventList *list, const EpgEventItem *event) const {
    return list && event && IndexOfEvent(list, event) >= 0;
}

EpgEventItem *EpgProgramsListDataBase::GetEvent(const EventList *list, int index) const { return at(list, index); }

void EpgProgramsListDataBase::SortEventList(EventList *list) {
    if (list) exchangeSort(*list, CompareEventStart);
}

void EpgProgramsListDataBase::FreeEvent(EpgEventItem *event) {
    if (!event) return;
    freeText(event->pEventName);
    freeText(event->pStartTime);
    // The texts have to be freed before this, since the wipe erases their pointers.
    std::memset(event, 0, sizeof *event);
    KS_Free(event);
}

void EpgProgramsListDataBase::ClearEventList(EventList *list) {
    if (!list) return;
    for (EpgEventItem *event : *list) FreeEvent(event);
    list->clear();
}

// Hands out the live list, not a copy: changes made through it change the model.
EpgProgramsListDataBase::ChannelList *EpgProgramsListDataBase::GetChannelList() const { return m_channels; }

EpgProgramsListDataBase::DayList *EpgProgramsListDataBase::GetDayList(int channelIndex) const {
    const EpgProgramsItem *item = GetChannel(channelIndex);
    // Null means either no such channel or a channel without a day list. The day functions accept
    // null, so the result can be passed on unchecked.
    return item ? item->pDayList : nullptr;
}

EpgProgramsListDataBase::EventList *EpgProgramsListDataBase::GetEventList(const DayList *list, int dayIndex) const {
    const EpgDayItem *day = GetDay(list, dayIndex);
    return day ? day->pEventList : nullptr;
}

// An unknown channel gives 0, because the null list counts as empty.
int EpgProgramsListDataBase::GetDayCountOfChannel(int channelIndex) const { return GetDayCount(GetDayList(channelIndex)); }
