#pragma once
// The guide's programme model: channels, each with its days, each with its events. The guide
// builds the records; the model holds, finds, orders and releases them and owns everything
// reachable from its channel list. Channel records, day lists and event lists are `new`ed; the
// ChannelsItem copy, day and event records and every text are KS_Malloc buffers. Main thread only.

#include <QList>
#include <QObject>

#include "channel.h"
#include "playlistdatabase.h"

struct EpgEventItem {
    char *pEventName;   // DVB text
    char *pStartTime;   // "%02d:%02d"
    qint64 startTime;   // seconds of the programme database
    qint64 endTime;
    qint32 duration;
};
static_assert(sizeof(EpgEventItem) == 40, "guide event record");

struct EpgDayItem {
    qint32 year;
    qint32 month;
    qint32 day;
    qint32 weekday;
    QList<EpgEventItem *> *pEventList;  // null until the first event
};
static_assert(sizeof(EpgDayItem) == 24, "guide day record");

struct EpgProgramsItem {
    dvb_service_t stService;
    ChannelsItem *pChannelsItem;  // deep copy, every text its own buffer
    QList<EpgDayItem *> *pDayList;
};

class EpgProgramsListDataBase : public QObject {
    Q_OBJECT

public:
    using ChannelList = QList<EpgProgramsItem *>;
    using DayList = QList<EpgDayItem *>;
    using EventList = QList<EpgEventItem *>;

    explicit EpgProgramsListDataBase(QObject *parent = nullptr);
    // Releases everything, as ClearAll does.
    ~EpgProgramsListDataBase() override;

    static EpgProgramsListDataBase *GetInstance();
    static void CreateInstance();
    static void DestroyInstance();

    static bool IsSameChannel(const EpgProgramsItem *a, const EpgProgramsItem *b);
    static bool IsSameDay(const EpgDayItem *a, const EpgDayItem *b);
    static bool IsSameEvent(const EpgEventItem *a, const EpgEventItem *b);
    // -1, 0 or 1 by date; null is lower than any day.
    static int CompareDay(const EpgDayItem *a, const EpgDayItem *b);
    static int CompareEventStart(const EpgEventItem *a, const EpgEventItem *b);

    // Index rules for all three levels: the getters answer null for a null list or an index outside
    // it; remove, move and swap do nothing for an index outside the list; insert at 0 or less puts
    // the record first and at or past the count appends.
    void AddChannel(EpgProgramsItem *item);
    void InsertChannel(int index, EpgProgramsItem *item);
    void RemoveChannel(int index);
    void MoveChannel(int from, int to);
    void SwapChannel(int i, int j);
    int GetChannelCount() const;
    int IndexOfChannel(const EpgProgramsItem *item) const;
    bool IsChannelExist(const EpgProgramsItem *item) const;
    EpgProgramsItem *GetChannel(int index) const;
    void FreeChannel(EpgProgramsItem *item);
    void ClearAll();

    void AddDay(DayList *list, EpgDayItem *day);
    void InsertDay(DayList *list, int index, EpgDayItem *day);
    void RemoveDay(DayList *list, int index);
    void MoveDay(DayList *list, int from, int to);
    void SwapDay(DayList *list, int i, int j);
    int GetDayCount(const DayList *list) const;
    int IndexOfDay(const DayList *list, const EpgDayItem *day) const;
    bool IsDayExist(const DayList *list, const EpgDayItem *day) const;
    EpgDayItem *GetDay(const DayList *list, int index) const;
    void SortDayList(DayList *list);
    void FreeDay(EpgDayItem *day);
    void ClearDayList(DayList *list);

    void AddEvent(EventList *list, EpgEventItem *event);
    void InsertEvent(EventList *list, int index, EpgEventItem *event);
    void RemoveEvent(EventList *list, int index);
    void MoveEvent(EventList *list, int from, int to);
    void SwapEvent(EventList *list, int i, int j);
    int GetEventCount(const EventList *list) const;
    int IndexOfEvent(const EventList *list, const EpgEventItem *event) const;
    bool IsEventExist(const EventList *list, const EpgEventItem *event) const;
    EpgEventItem *GetEvent(const EventList *list, int index) const;
    void SortEventList(EventList *list);
    void FreeEvent(EpgEventItem *event);
    void ClearEventList(EventList *list);

    ChannelList *GetChannelList() const;
    DayList *GetDayList(int channelIndex) const;
    EventList *GetEventList(const DayList *list, int dayIndex) const;
    int GetDayCountOfChannel(int channelIndex) const;

private:
    ChannelList *m_channels;
};
