// The guide's programme model: its three levels, their index rules, orders and release.

#include <QtTest>

#include <cstring>

#include "epgprogramslistdatabase.h"
#include "ks_task.h"
#include "playlist_entries.h"
#include "zeb_uitest.h"

using zeb::uitest::mallocCopy;

namespace {

// The record comes from KS_Malloc, and its pEventList starts null, so a day has no event list
// until a test attaches one.
EpgDayItem *makeDay(int year, int month, int day, int weekday) {
    auto *record = static_cast<EpgDayItem *>(KS_Malloc(sizeof(EpgDayItem)));
    *record = EpgDayItem{year, month, day, weekday, nullptr};
    return record;
}

// The end time is worked out once from start and duration: 1000 and 60 give 1060. A test that
// changes the duration afterwards leaves the end at 1060.
EpgEventItem *makeEvent(qint64 start, qint32 duration, const QByteArray &name = "News") {
    auto *event = static_cast<EpgEventItem *>(KS_Malloc(sizeof(EpgEventItem)));
    *event = EpgEventItem{mallocCopy(name), mallocCopy("20:15"), start, start + duration, duration};
    return event;
}

// As the guide builds a channel: a deep copy of the entry's display data, every text its own.
EpgProgramsItem *makeChannel(u16 serviceId) {
    // Two kinds of allocation meet in one channel: the item and its day list come from new, the
    // display record from KS_Malloc. The release has to match each kind.
    auto *item = new EpgProgramsItem{};
    item->stService.m_dwNetId = 8468;
    item->stService.m_dwServiceId = serviceId;
    item->stService.m_dwFrqn = 474000;
    auto *copy = static_cast<ChannelsItem *>(KS_Malloc(sizeof(ChannelsItem)));
    // Clears the pointers that are not set below, which KS_Malloc would leave indeterminate.
    std::memset(copy, 0, sizeof *copy);
    copy->channelsName = mallocCopy("ZDF HD");
    copy->logPicData = mallocCopy("ZDF_HD.png");
    copy->eventName = mallocCopy("");
    copy->startTimeChr = mallocCopy("");
    copy->endTimeChr = mallocCopy("");
    item->pChannelsItem = copy;
    item->pDayList = new QList<EpgDayItem *>();
    return item;
}

// Reduces a list to its start times so that one comparison checks the order. Events with equal
// starts look alike here and need a check by name.
QList<qint64> startsOf(const QList<EpgEventItem *> &events) {
    QList<qint64> starts;
    for (const EpgEventItem *event : events) starts << event->startTime;
    return starts;
}

}  // namespace

class TestEpgProgramsListDataBase : public QObject {
    Q_OBJECT

private slots:
    void sortEvents();
    void sortDays();
    void identity();
    void indexRules();
    void buildAndRelease();
    void instance();
};

void TestEpgProgramsListDataBase::sortEvents() {
    EpgProgramsListDataBase model;
    // Two events share the start 72900, with durations 100 and 50. The expected order keeps
    // "first" ahead of "second", so ties stay in insertion order and the shorter duration does not
    // move forward.
    QList<EpgEventItem *> events{makeEvent(72900, 100, "first"), makeEvent(64800, 100), makeEvent(72900, 50, "second")};
    model.SortEventList(&events);
    QCOMPARE(startsOf(events), (QList<qint64>{64800, 72900, 72900}));
    QCOMPARE(QByteArray(events.at(1)->pEventName), QByteArray("first"));
    QCOMPARE(QByteArray(events.at(2)->pEventName), QByteArray("second"));
    model.SortEventList(nullptr);
    // The list object is on the stack, so the call may empty it but must not delete it.
    model.ClearEventList(&events);
    QVERIFY(events.isEmpty());
}

void TestEpgProgramsListDataBase::sortDays() {
    EpgProgramsListDataBase model;
    // The dates cross a year boundary. The expected day numbers 31, 1, 2 come out only if the year
    // is compared first; going by month or day would put 31 December last.
    QList<EpgDayItem *> days{makeDay(2027, 1, 2, 6), makeDay(2026, 12, 31, 4), makeDay(2027, 1, 1, 5)};
    model.SortDayList(&days);
    QCOMPARE(days.at(0)->day, 31);
    QCOMPARE(days.at(1)->day, 1);
    QCOMPARE(days.at(2)->day, 2);
    model.SortDayList(nullptr);
    // A null record sorts before a real one, and two nulls are equal.
    QCOMPARE(EpgProgramsListDataBase::CompareDay(nullptr, days.at(0)), -1);
    QCOMPARE(EpgProgramsListDataBase::CompareDay(days.at(0), nullptr), 1);
    QCOMPARE(EpgProgramsListDataBase::CompareDay(nullptr, nullptr), 0);
    model.ClearDayList(&days);
}

void TestEpgProgramsListDataBase::identity() {
    EpgProgramsListDataBase model;
    QList<EpgDayItem *> days{makeDay(2027, 1, 2, 6)};
    // The weekday belongs to a day's identity: the same date with weekday 5 is not found, and with
    // 6 it is. The match goes by values, since this record itself is not in the list.
    EpgDayItem *otherWeekday = makeDay(2027, 1, 2, 5);
    QVERIFY(!model.IsDayExist(&days, otherWeekday));
    QCOMPARE(model.IndexOfDay(&days, otherWeekday), -1);
    otherWeekday->weekday = 6;
    QVERIFY(model.IsDayExist(&days, otherWeekday));
    QVERIFY(!model.IsDayExist(nullptr, otherWeekday));
    QVERIFY(!model.IsDayExist(&days, nullptr));
    model.FreeDay(otherWeekday);

    QList<EpgEventItem *> events{makeEvent(1000, 60)};
    EpgEventItem *otherDuration = makeEvent(1000, 60);
    // Start and end stay at 1000 and 1060, so the duration alone makes the difference.
    otherDuration->duration = 30;
    QVERIFY(!model.IsEventExist(&events, otherDuration));
    otherDuration->duration = 60;
    QCOMPARE(model.IndexOfEvent(&events, otherDuration), 0);
    QCOMPARE(model.IndexOfEvent(&events, nullptr), -1);
    model.FreeEvent(otherDuration);

    EpgProgramsItem *a = makeChannel(1);
    EpgProgramsItem *b = makeChannel(1);
    QVERIFY(EpgProgramsListDataBase::IsSameChannel(a, b));
    // Network, service id and frequency still agree; a different tuner type is enough to make it
    // another channel.
    b->stService.m_bTunerType = 3;
    QVERIFY(!EpgProgramsListDataBase::IsSameChannel(a, b));
    QVERIFY(!model.IsChannelExist(nullptr));
    model.FreeChannel(a);
    model.FreeChannel(b);
    model.ClearDayList(&days);
    model.ClearEventList(&events);
}

void TestEpgProgramsListDataBase::indexRules() {
    EpgProgramsListDataBase model;
    QList<EpgDayItem *> days{makeDay(2027, 1, 1, 5), makeDay(2027, 1, 2, 6)};
    // An index equal to the size is the first one past the end and gives null, as a negative one
    // does.
    QCOMPARE(model.GetDay(&days, days.size()), nullptr);
    QCOMPARE(model.GetDay(&days, -1), nullptr);
    QCOMPARE(model.GetDay(nullptr, 0), nullptr);
    QCOMPARE(model.GetDayCount(nullptr), 0);
    EpgDayItem *orphan = makeDay(2027, 1, 3, 0);
    // With no list to add to, the record stays with the caller, which is why it can be inserted
    // further down.
    model.AddDay(nullptr, orphan);
    model.InsertDay(&days, -4, nullptr);
    QCOMPARE(days.size(), 2);
    // An index past the end appends, so the list now holds three days with the orphan at index 2.
    model.InsertDay(&days, 99, orphan);
    QCOMPARE(days.last(), orphan);
    // Valid indexes are 0 to 2, so the targets 5, -1 and 3 must each leave the list as it is.
    model.MoveDay(&days, 0, 5);
    model.SwapDay(&days, -1, 0);
    model.RemoveDay(&days, 3);
    QCOMPARE(days.first()->day, 1);
    model.SwapDay(&days, 0, 2);
    QCOMPARE(days.first(), orphan);
    // Removing takes the pointer out of the list without freeing the record, so the test frees it
    // itself.
    model.RemoveDay(&days, 0);
    QCOMPARE(days.size(), 2);
    model.FreeDay(orphan);
    model.ClearDayList(&days);

    QCOMPARE(model.GetChannel(0), nullptr);
    QCOMPARE(model.GetDayList(0), nullptr);
    QCOMPARE(model.GetEventList(nullptr, 0), nullptr);
    QCOMPARE(model.GetDayCountOfChannel(0), 0);
}

void TestEpgProgramsListDataBase::buildAndRelease() {
    EpgProgramsListDataBase model;
    model.ClearAll();
    QCOMPARE(model.GetChannelCount(), 0);
    for (u16 service : {1, 2}) {
        EpgProgramsItem *channel = makeChannel(service);
        EpgDayItem *day = makeDay(2027, 1, 1, 5);
        day->pEventList = new QList<EpgEventItem *>();
        model.AddEvent(day->pEventList, makeEvent(1000, 60));
        model.AddEvent(day->pEventList, makeEvent(2000, 60, ""));
        model.AddDay(channel->pDayList, day);
        // This second day keeps its null event list, which GetEventList must hand back as null and
        // not as an empty list.
        model.AddDay(channel->pDayList, makeDay(2027, 1, 2, 6));
        model.AddChannel(channel);
    }
    QCOMPARE(model.GetChannelCount(), 2);
    QCOMPARE(model.IndexOfChannel(model.GetChannel(1)), 1);
    QCOMPARE(model.GetDayCountOfChannel(0), 2);
    QCOMPARE(model.GetEventCount(model.GetEventList(model.GetDayList(0), 0)), 2);
    QCOMPARE(model.GetEventList(model.GetDayList(0), 1), nullptr);
    model.SwapChannel(0, 1);
    QCOMPARE(model.GetChannel(0)->stService.m_dwServiceId, u16(2));
    // Under the sanitizers a record or text left over fails the run.
    model.ClearAll();
    QCOMPARE(model.GetChannelCount(), 0);
    // The model can be filled again after ClearAll. This channel stays in it at the end of the
    // test, so its release rests on the destructor.
    model.AddChannel(makeChannel(3));
    QCOMPARE(model.GetChannelCount(), 1);
}

void TestEpgProgramsListDataBase::instance() {
    EpgProgramsListDataBase::CreateInstance();
    EpgProgramsListDataBase *model = EpgProgramsListDataBase::GetInstance();
    // A second create must keep the existing instance, and a second destroy must cope with there
    // being none left.
    EpgProgramsListDataBase::CreateInstance();
    QCOMPARE(EpgProgramsListDataBase::GetInstance(), model);
    model->AddChannel(makeChannel(1));
    EpgProgramsListDataBase::DestroyInstance();
    EpgProgramsListDataBase::DestroyInstance();
}

ZEB_QTEST_MAIN(TestEpgProgramsListDataBase)
#include "tst_epgprogramslistdatabase.moc"
