// Reordering the channel list panel's rows with real drags on the X display (xvfb-run): a QDrag
// runs its own loop, so each drag's pointer path is sent from a timer inside that loop.

#include <QDrag>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <functional>

#include "ComponentPart.h"
#include "playlist.h"
#include "playlist_entries.h"
#include "playlistdatabase.h"
#include "settings.h"
#include "zeb_uitest.h"
#include "zebplayermanager.h"

// Drives the panel from outside through pointer events and judges each drag by three views of the
// order: the row labels, the current list and the custom list. init() gives every case the same
// five channels A to E in a panel that is already on screen. drag() plays one complete press, move
// and release, and rowNames() and listNames() turn the outcome into a short string such as
// "ACDBE". The signal spies have to be created before drag() is called, as the whole drag is over
// when it returns.
class TestPlayListDrag : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void dragMovesRowAndLists_data();
    void dragMovesRowAndLists();
    void allServicesListStartsNoDrag();
    void foreignDragChangesNothing();
    void rebuildDuringDragChangesNothing();

private:
    // The half of the row under the pointer decides whether the dragged row lands before (Upper)
    // or after (Lower) it. The data rows carry the value as an int and the test casts it back.
    enum Spot { Upper, Lower, Below };
    // The point of the list's viewport for (row, spot); Below: under the last row.
    QPoint spotAt(int row, Spot spot) const;
    // Presses the left button on `from` of `source` (a viewport), drags to `to` on the panel's
    // viewport, calling `during` half way, and releases there.
    void drag(QWidget *source, QPoint from, QPoint to, const std::function<void()> &during = {});
    // The channel names are single letters, so the joined string shows the order directly and its
    // length is the number of rows.
    QByteArray rowNames() const;
    static QByteArray listNames(PlayListDataBase *list);

    // Made in init() and deleted in cleanup() for each case. list_ is obtained from the panel and
    // not deleted on its own, so it must not be used after the panel is gone.
    PlayList *panel_ = nullptr;
    PlayListView *list_ = nullptr;
};

void TestPlayListDrag::initTestCase() { ZebPlayerManager::GetInstance()->Init(); }

void TestPlayListDrag::cleanupTestCase() {
    ZebPlayerManager::DestroyInstance();
    PlayListDataBase::DestroyPlayLists();
    Settings::Close();
}

void TestPlayListDrag::init() {
    u16 sid = 1;
    // Service ids 1 to 5 keep the entries apart; the other fields stay at the defaults of
    // EntrySpec.
    for (const char *name : {"A", "B", "C", "D", "E"}) {
        zeb::uitest::EntrySpec spec;
        spec.name = name;
        spec.serviceId = sid++;
        PlaylistItemInfo *entry = zeb::uitest::makeEntry(spec);
        // Both lists get the same pointer, not two entries, so a release through both would free
        // each entry twice.
        PlayListDataBase::GetCustomPlayList()->AddNode(entry);
        PlayListDataBase::GetCurrentPlayList()->AddNode(entry);
    }
    panel_ = new PlayList;
    list_ = panel_->ListView();
    panel_->SetPlayListType(1);
    panel_->Refresh();
    // The cases that move rows rely on list type 1 with dragging on; allServicesListStartsNoDrag()
    // sets both the other way.
    list_->SetDragMoveEnabled(true);
    // Tall enough to hold the five rows and leave free space for the Below spot, 40 pixels under
    // the last one.
    panel_->resize(460, 600);
    panel_->move(40, 40);
    panel_->show();
    // drag() sends its events to windowHandle(), which is null until the native window exists.
    QVERIFY(QTest::qWaitForWindowExposed(panel_));
}

void TestPlayListDrag::cleanup() {
    // The panel goes before the entries its rows were built from.
    delete panel_;
    panel_ = nullptr;
    // Only empties the current list. The shared entries are then released once, through the custom
    // list.
    PlayListDataBase::GetCurrentPlayList()->ClearNode();
    zeb::uitest::releaseAll(PlayListDataBase::GetCustomPlayList());
}

QPoint TestPlayListDrag::spotAt(int row, Spot spot) const {
    if (spot == Below) {
        // Needs at least one row, as the last item is looked up by count() - 1; the row argument
        // is not used for Below.
        const QRect last = list_->visualItemRect(list_->item(list_->count() - 1));
        return QPoint(last.center().x(), last.bottom() + 40);
    }
    const QRect rect = list_->visualItemRect(list_->item(row));
    // A quarter of the height from either edge keeps the point clearly inside one half. A row with
    // top 0 and height 40 has bottom 39, which gives y = 10 for Upper and y = 29 for Lower.
    return QPoint(rect.center().x(), spot == Upper ? rect.top() + rect.height() / 4 : rect.bottom() - rect.height() / 4);
}

void TestPlayListDrag::drag(QWidget *source, QPoint from, QPoint to, const std::function<void()> &during) {
    QWindow *sourceWindow = source->window()->windowHandle();
    QWindow *targetWindow = list_->window()->windowHandle();
    // The events go to windows rather than widgets, so both points are converted from viewport to
    // window coordinates.
    const QPoint start = source->mapTo(source->window(), from);
    const QPoint end = list_->viewport()->mapTo(list_->window(), to);
    bool ran = false;
    // Runs inside the drag's loop, which starts with the first move past the start distance.
    QTimer::singleShot(100, [&] {
        ran = true;
        const QPoint mid = (start + end) / 2;
        QTest::mouseMove(targetWindow, mid);
        QTest::qWait(50);
        // The drag is under way and the pointer is over the panel here, with the final moves and
        // the release still to come.
        if (during) during();
        // Stops one pixel short and then steps onto the end point, so a real move arrives there
        // and is handled before the release.
        QTest::mouseMove(targetWindow, end + QPoint(0, 1));
        QTest::qWait(50);
        QTest::mouseMove(targetWindow, end);
        QTest::qWait(50);
        QTest::mouseRelease(targetWindow, Qt::LeftButton, {}, end);
    });
    QTest::mousePress(sourceWindow, Qt::LeftButton, {}, start);
    // Three times the start distance clears the threshold in one step: 30 pixels when the distance
    // is 10. When this starts a drag, the call returns only after the drag's loop has ended, which
    // is why the timer is armed before it.
    QTest::mouseMove(sourceWindow, start + QPoint(0, 3 * QApplication::startDragDistance()));
    // Also covers a press that started no drag: the timer then fires in this wait, while the
    // locals its lambda refers to still exist.
    QTRY_VERIFY(ran);
    QTest::qWait(50);
}

QByteArray TestPlayListDrag::rowNames() const {
    QByteArray names;
    for (int i = 0; i < list_->count(); ++i) {
        // Reads what the row's widget shows, not what the model holds, so a row whose widget did
        // not follow its move is noticed.
        names += list_->itemWidget(list_->item(i))->findChild<QLabel *>(QStringLiteral("LogoLabel"))->text().toUtf8();
    }
    return names;
}

QByteArray TestPlayListDrag::listNames(PlayListDataBase *list) {
    QByteArray names;
    for (int i = 0; i < list->GetCount(); ++i) names += list->GetItemInfo(i)->pChannelsItem->channelsName;
    return names;
}

// "end" is the row's index after the move, counted without the row at its old place. Row 1 dropped
// below D aims at the gap before index 4, and taking row 1 out shifts that to 3. Row 3 dropped
// below B aims at gap 2 and stays 2, since the removed row lay behind it. On its own row the gaps
// 2 and 3 both end at 2.
void TestPlayListDrag::dragMovesRowAndLists_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("onto");
    QTest::addColumn<int>("spot");
    QTest::addColumn<int>("end");
    QTest::addColumn<QByteArray>("order");
    QTest::newRow("row 1 below D") << 1 << 3 << int(Lower) << 3 << QByteArray("ACDBE");
    QTest::newRow("row 3 onto B's lower half") << 3 << 1 << int(Lower) << 2 << QByteArray("ABDCE");
    QTest::newRow("row 3 onto B's upper half") << 3 << 1 << int(Upper) << 1 << QByteArray("ADBCE");
    QTest::newRow("row 2 onto its own upper half") << 2 << 2 << int(Upper) << 2 << QByteArray("ABCDE");
    QTest::newRow("row 2 onto its own lower half") << 2 << 2 << int(Lower) << 2 << QByteArray("ABCDE");
    QTest::newRow("row 1 below the last row") << 1 << 4 << int(Below) << 4 << QByteArray("ACDEB");
}

void TestPlayListDrag::dragMovesRowAndLists() {
    QFETCH(int, from);
    QFETCH(int, onto);
    QFETCH(int, spot);
    QFETCH(int, end);
    QFETCH(QByteArray, order);
    // Watches the model through the whole drag and fails the test on inconsistent row signals or
    // indexes, even if the final order is right.
    QAbstractItemModelTester tester(list_->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy moves(list_, &PlayListView::ChannelsItemMoveSig);
    QSignalSpy moved(panel_, &PlayList::ItemHaveMoved);
    drag(list_->viewport(), spotAt(from, Upper), spotAt(onto, Spot(spot)));
    // Exactly one signal is expected even when the row is dropped on itself; from and end are then
    // equal.
    QCOMPARE(moves.count(), 1);
    QCOMPARE(moves.at(0).at(0).toInt(), from);
    QCOMPARE(moves.at(0).at(1).toInt(), end);
    QCOMPARE(moved.count(), 1);
    QCOMPARE(rowNames(), order);
    QCOMPARE(listNames(PlayListDataBase::GetCurrentPlayList()), order);
    QCOMPARE(listNames(PlayListDataBase::GetCustomPlayList()), order);

    // Each row still changes to its own service.
    QSignalSpy clicked(panel_, &PlayList::ItemClickedSig);
    for (int row = 0; row < list_->count(); ++row) {
        QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, spotAt(row, Upper));
        QCOMPARE(clicked.count(), row + 1);
        const int index = clicked.last().at(0).toInt();
        QCOMPARE(index, row);
        // order.mid(row, 1) is the letter expected in that row, so a click that reports the right
        // index but reaches another service fails.
        QCOMPARE(QByteArray(panel_->GetServiceInfo(unsigned(index))->m_pbServiceName), order.mid(row, 1));
    }
}

void TestPlayListDrag::allServicesListStartsNoDrag() {
    panel_->SetPlayListType(0);
    list_->SetDragMoveEnabled(false);
    QSignalSpy moves(list_, &PlayListView::ChannelsItemMoveSig);
    QSignalSpy clicked(panel_, &PlayList::ItemClickedSig);
    // Plain widget events without a timer are enough, because no drag loop is expected to take
    // over.
    QTest::mousePress(list_->viewport(), Qt::LeftButton, {}, spotAt(1, Upper));
    QTest::mouseMove(list_->viewport(), spotAt(3, Lower));
    QTest::mouseRelease(list_->viewport(), Qt::LeftButton, {}, spotAt(3, Lower));
    QCOMPARE(moves.count(), 0);
    QCOMPARE(rowNames(), QByteArray("ABCDE"));
    // The unfinished drag gesture must leave no state behind that swallows the next ordinary
    // click.
    QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, spotAt(2, Upper));
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.last().at(0).toInt(), 2);
}

void TestPlayListDrag::foreignDragChangesNothing() {
    QListWidget other;
    other.addItems({QStringLiteral("X"), QStringLiteral("Y")});
    QSignalSpy moves(list_, &PlayListView::ChannelsItemMoveSig);
    QWindow *window = list_->window()->windowHandle();
    const QPoint end = list_->viewport()->mapTo(list_->window(), spotAt(2, Lower));
    bool ran = false;
    QTimer::singleShot(100, [&] {
        ran = true;
        // The test starts this drag by calling exec() itself, without a press on the other list,
        // so the press is sent from inside the loop.
        QTest::mousePress(window, Qt::LeftButton, {}, end - QPoint(0, 30));
        for (const QPoint &at : {end - QPoint(0, 20), end - QPoint(0, 1), end}) {
            QTest::mouseMove(window, at);
            QTest::qWait(50);
        }
        QTest::mouseRelease(window, Qt::LeftButton, {}, end);
    });
    // The other list's own item drag, with its rows as payload, as a move.
    auto *itemDrag = new QDrag(&other);
    // The drag object takes ownership of the mime data, and Qt deletes the drag object itself, so
    // neither is deleted here.
    itemDrag->setMimeData(other.model()->mimeData({other.model()->index(0, 0)}));
    // Blocks until the release sent by the timer. A panel that accepted the payload would show it
    // in the row count or the names.
    itemDrag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    QVERIFY(ran);
    QCOMPARE(moves.count(), 0);
    QCOMPARE(list_->count(), 5);
    QCOMPARE(rowNames(), QByteArray("ABCDE"));
}

void TestPlayListDrag::rebuildDuringDragChangesNothing() {
    QSignalSpy moves(list_, &PlayListView::ChannelsItemMoveSig);
    QSignalSpy moved(panel_, &PlayList::ItemHaveMoved);
    // B is picked up at row 1, but after the rebuild row 1 holds A. A drop that still used the
    // remembered index would move the wrong channel, so the drop has to be ignored.
    drag(list_->viewport(), spotAt(1, Upper), spotAt(3, Lower), [this] {
        // As the window rebuilds the shown list on a channel-list update: a new order, new rows.
        std::lock_guard<PlayListMutex> locker(g_PlayListMutex);
        // Moves E to the front of both lists. The lock is held until the rows are rebuilt as well,
        // so lists and rows change together.
        PlayListDataBase::GetCurrentPlayList()->MoveNode(4, 0);
        PlayListDataBase::GetCustomPlayList()->MoveNode(4, 0);
        panel_->Refresh();
        int current = 1;
        panel_->SetCurrentIndex(current);
    });
    QCOMPARE(moves.count(), 0);
    QCOMPARE(moved.count(), 0);
    QCOMPARE(rowNames(), QByteArray("EABCD"));
    QCOMPARE(listNames(PlayListDataBase::GetCurrentPlayList()), QByteArray("EABCD"));
    QCOMPARE(listNames(PlayListDataBase::GetCustomPlayList()), QByteArray("EABCD"));
}

ZEB_QTEST_MAIN(TestPlayListDrag)
#include "tst_playlist_drag.moc"
