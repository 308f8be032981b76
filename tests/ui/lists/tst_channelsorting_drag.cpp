// The channel sorting editor under real drags on the X display (xvfb-run): a QDrag runs its own
// loop, so each drag's pointer path is sent from a timer inside that loop, as for the channel list
// panel. Each drag's result is checked in the right column's rows, the custom list and the shown
// list, which agree entry for entry.

#include <QDrag>
#include <QSignalSpy>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <functional>
#include <memory>

#include "channelsortingview.h"
#include "customchannellist.h"
#include "globalapplication.h"
#include "originalchannellist.h"
#include "playlist_entries.h"
#include "playlistdatabase.h"
#include "settings.h"
#include "zeb_uitest.h"
#include "zebplayermanager.h"

namespace {

// Sends presses, moves and releases to the window of a shown ChannelSortingView and checks what
// each gesture leaves behind. init() fills the process-wide lists and builds the editor; a test
// then takes viewport points from rowPoint() and hands them to drag(), which plays the whole
// gesture. The outcome is read from signal spies, from numbersOf() on the lists and from
// verifyInStep(). cleanup() must empty the lists again, since the next test or data row fills the
// same ones.
constexpr int kServices = 6;

// Each call makes a new entry, so two calls with the same number give two separate entries for one
// service. service(3) is named S3 and has service id 4.
PlaylistItemInfo *service(int n) {
    zeb::uitest::EntrySpec spec;
    spec.name = QByteArray("S") + QByteArray::number(n);
    spec.serviceId = static_cast<u16>(n + 1);
    return zeb::uitest::makeEntry(spec);
}

// Drops the first character of each stored name and reads the rest as a number, so S5 gives 5 and
// an expected order can be written as plain numbers.
QList<int> numbersOf(PlayListDataBase *list) {
    QList<int> numbers;
    for (int i = 0; i < list->GetCount(); ++i) {
        numbers << QByteArray(list->GetItemInfo(i)->pChannelsItem->channelsName).mid(1).toInt();
    }
    return numbers;
}

}  // namespace

// QtTest runs init() and cleanup() around every test function and every data row, so each gesture
// starts from the same lists and a new editor.
class TestChannelSortingDrag : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void leftToRight();
    void withinRight_data();
    void withinRight();
    void outOfRight_data();
    void outOfRight();
    void altDropChangesNothing();
    void lostReleaseThenOtherDragChangesNothing();
    void refillDuringDragChangesNothing_data();
    void refillDuringDragChangesNothing();

private:
    QPoint rowPoint(QListWidget *list, int row) const;
    // Presses on `from` of `source`'s viewport, drags to `to` of `target` (a widget of the
    // editor), calling `during` half way, and releases there with the modifiers.
    void drag(QListWidget *source, QPoint from, QWidget *target, QPoint to, const std::function<void()> &during = {},
              Qt::KeyboardModifiers modifiers = {});
    void verifyInStep() const;

    // The only owner of the editor; init() builds it and cleanup() destroys it.
    std::unique_ptr<ChannelSortingView> view_;
};

void TestChannelSortingDrag::initTestCase() { ZebPlayerManager::GetInstance()->Init(); }

void TestChannelSortingDrag::cleanupTestCase() {
    ZebPlayerManager::DestroyInstance();
    PlayListDataBase::DestroyPlayLists();
    Settings::Close();
}

void TestChannelSortingDrag::init() {
    for (int n = 0; n < kServices; ++n) {
        // The left column's entry is separate from the right column's, even where both stand for
        // the same service.
        PlayListDataBase::GetAllServicePlayList()->AddNode(service(n));
        // The right column starts without S2 and S4.
        if (n == 2 || n == 4) continue;
        PlaylistItemInfo *entry = service(n);
        PlayListDataBase::GetCustomPlayList()->AddNode(entry);
        // The same pointer goes into both lists, because verifyInStep() compares them by address.
        PlayListDataBase::GetCurrentPlayList()->AddNode(entry);
    }
    view_ = std::make_unique<ChannelSortingView>();
    // The view sets delete-on-close on itself; left on, a close would delete the object that view_
    // still owns.
    view_->setAttribute(Qt::WA_DeleteOnClose, false);
    {
        // One lock spans both refreshes, so the two columns are filled from the same state of the
        // lists. The block ends before show(), so the mutex is free while window events are
        // handled.
        std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
        view_->RefreshOriginalList();
        view_->RefreshCustomList();
    }
    view_->resize(667, 729);
    view_->move(40, 40);
    view_->show();
    // drag() sends its events to the native window, so that window has to be on the display before
    // a test starts.
    QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
}

void TestChannelSortingDrag::cleanup() {
    view_.reset();
    // The shown list holds the custom list's pointers. It is emptied before those entries are
    // released, so it never keeps pointers to released ones, and it is left out of the release
    // loop so no entry is released twice.
    PlayListDataBase::GetCurrentPlayList()->ClearNode();
    for (PlayListDataBase *list : {PlayListDataBase::GetCustomPlayList(), PlayListDataBase::GetAllServicePlayList(),
                                   PlayListDataBase::GetDeletePlayList()}) {
        zeb::uitest::releaseAll(list);
    }
}

// The result is in viewport coordinates, which is what drag() expects for its start. The row must
// exist.
QPoint TestChannelSortingDrag::rowPoint(QListWidget *list, int row) const {
    return list->visualItemRect(list->item(row)).center();
}

// The gesture has two halves: the code after the timer starts the drag, and the timer's callback
// finishes it. The second half can't simply follow the first, because the drag's own loop may hold
// up the call that started it until the drop. The modifiers apply to the release only; the press
// is made without them.
void TestChannelSortingDrag::drag(QListWidget *source, QPoint from, QWidget *target, QPoint to,
                                  const std::function<void()> &during, Qt::KeyboardModifiers modifiers) {
    QWindow *window = view_->windowHandle();
    // Both points are mapped to the view's coordinates, since the events go to its window and not
    // to the single widgets.
    const QPoint start = source->viewport()->mapTo(view_.get(), from);
    const QPoint end = target->mapTo(view_.get(), to);
    bool ran = false;
    // Runs inside the drag's loop once the list has started it (its QDrag is its child): a busy
    // machine may take longer for the press and moves than any fixed delay.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (ran || !source->findChild<QDrag *>()) return;
        // Set before the waits below, which process events themselves: the callback must not start
        // a second run from inside the first.
        ran = true;
        poll.stop();
        QTest::mouseMove(window, (start + end) / 2);
        QTest::qWait(50);
        // Called with the pointer between the two points and the button still down, so whatever it
        // changes happens before the drop.
        if (during) during();
        // Stopping one pixel short makes the next move a real change of position, so the target
        // sees a move to the exact drop point before the release.
        QTest::mouseMove(window, end + QPoint(0, 1));
        QTest::qWait(50);
        QTest::mouseMove(window, end);
        QTest::qWait(50);
        QTest::mouseRelease(window, Qt::LeftButton, modifiers, end);
    });
    poll.start();
    QTest::mousePress(window, Qt::LeftButton, {}, start);
    // The list's first move past the distance marks the drag, the next one starts it.
    const QPoint away = start + QPoint(0, 3 * QApplication::startDragDistance());
    QTest::mouseMove(window, away);
    QTest::mouseMove(window, away + QPoint(0, 2));
    // If no drag starts, this fails after QtTest's default timeout. The macro returns from this
    // helper only, so the calling test carries on, already marked as failed.
    QTRY_VERIFY(ran);
    QTest::qWait(50);
}

// The counts are compared first, so the loop's indexes are valid in all three places. Texts are
// compared by content, but the shown list must hold the very same entry objects as the custom
// list.
void TestChannelSortingDrag::verifyInStep() const {
    CustomChannelList *rows = view_->CustomList();
    PlayListDataBase *custom = PlayListDataBase::GetCustomPlayList();
    QCOMPARE(rows->count(), custom->GetCount());
    QCOMPARE(PlayListDataBase::GetCurrentPlayList()->GetCount(), custom->GetCount());
    for (int i = 0; i < rows->count(); ++i) {
        const PlaylistItemInfo *entry = custom->GetItemInfo(i);
        QCOMPARE(rows->item(i)->text(), OriginalChannelList::RowText(entry->pChannelsItem, entry->pServiceInfo));
        QCOMPARE(PlayListDataBase::GetCurrentPlayList()->GetItemInfo(i), entry);
    }
}

void TestChannelSortingDrag::leftToRight() {
    OriginalChannelList *left = view_->OriginalList();
    CustomChannelList *right = view_->CustomList();
    QSignalSpy dropped(right, &CustomChannelList::DropItemFromOriSig);
    // The left column shows all services in order, so its row 2 is S2. The right column starts as
    // S0, S1, S3, S5.
    QSignalSpy changed(view_.get(), &ChannelSortingView::ChannelSortingCustomHaveChanage);
    // S2 onto the right column's row 1 (S1).
    drag(left, rowPoint(left, 2), right->viewport(), rowPoint(right, 1));
    QCOMPARE(dropped.count(), 1);
    // The text is the dragged row, then the target row. The new entry goes in before the target:
    // S2 takes row 1 and S1 moves to row 2.
    QCOMPARE(dropped.first().first().toString(), QStringLiteral("2|1"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(numbersOf(PlayListDataBase::GetCustomPlayList()), (QList<int>{0, 2, 1, 3, 5}));
    // The left column keeps its rows.
    QCOMPARE(left->count(), kServices);
    verifyInStep();
    // S4 below the last row appends.
    const QRect last = right->visualItemRect(right->item(right->count() - 1));
    // Forty pixels under the last row there is no item. The target sent is then the row count, 5
    // after the first drop, and that appends.
    drag(left, rowPoint(left, 4), right->viewport(), QPoint(last.center().x(), last.bottom() + 40));
    QCOMPARE(dropped.last().first().toString(), QStringLiteral("4|5"));
    QCOMPARE(numbersOf(PlayListDataBase::GetCustomPlayList()), (QList<int>{0, 2, 1, 3, 5, 4}));
    verifyInStep();
}

void TestChannelSortingDrag::withinRight_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("onto");
    QTest::addColumn<QList<int>>("order");
    // From S0, S1, S3, S5, a row dragged down lands after the row it is dropped on, and a row
    // dragged up lands before it. Row 1 onto row 3 therefore puts S1 behind S5.
    QTest::newRow("row 1 onto row 3") << 1 << 3 << QList<int>{0, 3, 5, 1};
    QTest::newRow("row 3 onto row 0") << 3 << 0 << QList<int>{5, 0, 1, 3};
    QTest::newRow("row 2 onto itself") << 2 << 2 << QList<int>{0, 1, 3, 5};
}

void TestChannelSortingDrag::withinRight() {
    QFETCH(int, from);
    QFETCH(int, onto);
    QFETCH(QList<int>, order);
    CustomChannelList *right = view_->CustomList();
    QSignalSpy moved(right, &CustomChannelList::CustomItemsMoveSig);
    QSignalSpy out(right, &CustomChannelList::CustomItemsDragOutSig);
    drag(right, rowPoint(right, from), right->viewport(), rowPoint(right, onto));
    // The signal is expected for the drop of a row onto itself as well, where the order stays as
    // it was.
    QCOMPARE(moved.count(), 1);
    QCOMPARE(out.count(), 0);
    QCOMPARE(numbersOf(PlayListDataBase::GetCustomPlayList()), order);
    verifyInStep();
}

void TestChannelSortingDrag::outOfRight_data() {
    QTest::addColumn<bool>("ontoLeft");
    QTest::newRow("onto the left column") << true;
    QTest::newRow("onto the page beside the columns") << false;
}

void TestChannelSortingDrag::outOfRight() {
    QFETCH(bool, ontoLeft);
    CustomChannelList *right = view_->CustomList();
    OriginalChannelList *left = view_->OriginalList();
    QSignalSpy out(right, &CustomChannelList::CustomItemsDragOutSig);
    QWidget *target = ontoLeft ? left->viewport() : static_cast<QWidget *>(view_.get());
    // The left viewport and the bare page are both targets outside the right column, and both must
    // count as a drag-out.
    const QPoint to = ontoLeft ? rowPoint(left, 1) : QPoint(10, 10);
    drag(right, rowPoint(right, 1), target, to);
    QCOMPARE(out.count(), 1);
    // The text holds a row and not a service number; here row 1 happens to be S1.
    QCOMPARE(out.first().first().toString(), QStringLiteral("1"));
    QCOMPARE(numbersOf(PlayListDataBase::GetCustomPlayList()), (QList<int>{0, 3, 5}));
    QCOMPARE(numbersOf(PlayListDataBase::GetDeletePlayList()), (QList<int>{1}));
    QCOMPARE(left->count(), kServices);
    verifyInStep();
}

void TestChannelSortingDrag::altDropChangesNothing() {
    CustomChannelList *right = view_->CustomList();
    QSignalSpy moved(right, &CustomChannelList::CustomItemsMoveSig);
    QSignalSpy changed(view_.get(), &ChannelSortingView::ChannelSortingCustomHaveChanage);
    // Without Alt this drop of S0 onto S3 would give 1, 3, 0, 5.
    drag(right, rowPoint(right, 0), right->viewport(), rowPoint(right, 2), {}, Qt::AltModifier);
    QCOMPARE(moved.count(), 0);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(numbersOf(PlayListDataBase::GetCustomPlayList()), (QList<int>{0, 1, 3, 5}));
    verifyInStep();
}

// A press on a right row whose release went elsewhere (a popup took it), then a drag from the left
// column over the right one and out, dropped on the page: the right column's rows stay.
void TestChannelSortingDrag::lostReleaseThenOtherDragChangesNothing() {
    OriginalChannelList *left = view_->OriginalList();
    CustomChannelList *right = view_->CustomList();
    QSignalSpy out(right, &CustomChannelList::CustomItemsDragOutSig);
    QSignalSpy changed(view_.get(), &ChannelSortingView::ChannelSortingCustomHaveChanage);
    QMouseEvent press(QEvent::MouseButtonPress, rowPoint(right, 1), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // Sent straight to the viewport with no release after it, so the right column is left with a
    // press on its row 1 when the other drag begins.
    QApplication::sendEvent(right->viewport(), &press);
    QWindow *window = view_->windowHandle();
    const QPoint overRight = right->viewport()->mapTo(view_.get(), rowPoint(right, 2));
    // The pointer enters the right column half way and leaves it again before the drop. If the
    // column took the old press for its own drag, this would look like row 1 being dragged out.
    drag(left, rowPoint(left, 2), view_.get(), QPoint(10, 10), [&] {
        QTest::mouseMove(window, overRight);
        QTest::qWait(50);
    });
    QCOMPARE(out.count(), 0);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(numbersOf(PlayListDataBase::GetCustomPlayList()), (QList<int>{0, 1, 3, 5}));
    QCOMPARE(PlayListDataBase::GetDeletePlayList()->GetCount(), 0);
    verifyInStep();
}

void TestChannelSortingDrag::refillDuringDragChangesNothing_data() {
    QTest::addColumn<int>("gesture");
    QTest::newRow("left to right") << 0;
    QTest::newRow("within the right column") << 1;
    QTest::newRow("out of the right column") << 2;
}

// As the window does on a channel-list update during the drag: a new order, both columns refilled.
void TestChannelSortingDrag::refillDuringDragChangesNothing() {
    QFETCH(int, gesture);
    OriginalChannelList *left = view_->OriginalList();
    CustomChannelList *right = view_->CustomList();
    QSignalSpy changed(view_.get(), &ChannelSortingView::ChannelSortingCustomHaveChanage);
    // Moves S5 to the front everywhere, which gives 5, 0, 1, 3 on the right and 5, 0, 1, 2, 3, 4
    // on the left. A row number taken at the press now means another service: left row 2 was S2
    // and is S1. The lock ends with the lambda, before the drop is sent.
    const auto refill = [this] {
        std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
        PlayListDataBase::GetCustomPlayList()->MoveNode(3, 0);
        PlayListDataBase::GetCurrentPlayList()->MoveNode(3, 0);
        PlayListDataBase::GetAllServicePlayList()->MoveNode(5, 0);
        view_->RefreshOriginalList();
        view_->RefreshCustomList();
    };
    if (gesture == 0) drag(left, rowPoint(left, 2), right->viewport(), rowPoint(right, 1), refill);
    if (gesture == 1) drag(right, rowPoint(right, 1), right->viewport(), rowPoint(right, 3), refill);
    if (gesture == 2) drag(right, rowPoint(right, 1), left->viewport(), rowPoint(left, 1), refill);
    QCOMPARE(changed.count(), 0);
    // This is the order the refill made; the drop itself must add, move and remove nothing.
    QCOMPARE(numbersOf(PlayListDataBase::GetCustomPlayList()), (QList<int>{5, 0, 1, 3}));
    QCOMPARE(PlayListDataBase::GetDeletePlayList()->GetCount(), 0);
    verifyInStep();
}

int main(int argc, char **argv) {
    // Qt chooses its platform from the environment while the application object is built, so the
    // environment has to be prepared before that.
    zeb::uitest::prepareEnvironment();
    GlobalApplication application(argc, argv);
    TestChannelSortingDrag test;
    return zeb::uitest::run(&test, argc, argv);
}

#include "tst_channelsorting_drag.moc"
