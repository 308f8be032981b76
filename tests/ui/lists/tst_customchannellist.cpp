// The channel sorting editor's two columns on the offscreen platform: row texts, the drag payload,
// the custom column's drag-out tracking through the application's release hook, and its release
// after the column is gone. Real drags, which need a window system, are in tst_channelsorting_drag.

#include <QAbstractItemModelTester>
#include <QDragLeaveEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include "customchannellist.h"
#include "globalapplication.h"
#include "originalchannellist.h"
#include "playlist_entries.h"
#include "playlistdatabase.h"
#include "settings.h"
#include "zeb_uitest.h"
#include "zebplayermanager.h"

using zeb::uitest::EntrySpec;
using zeb::uitest::makeEntry;

namespace {

// Without a window system no drag runs, and the application delivers no drag-leave of its own:
// the leave is handed to the column's handler directly.
class ProbeList : public CustomChannelList {
public:
    // Opens the protected handler to the tests, which call it between the press and the release to
    // stand for the pointer leaving the column.
    void Leave() {
        QDragLeaveEvent leave;
        dragLeaveEvent(&leave);
    }
};

}  // namespace

// Checks both columns through their public calls, their models and their signals. The custom
// column's drag-out spans three steps: a press on a row, a drag-leave, then a release that the
// application passes on to the registered column, whichever widget receives it. The tests replay
// these with fill(), rowCentre(), ProbeList::Leave() and releaseElsewhere(), in that order.
// Registration is state shared through GlobalApplication: building a custom column takes it over,
// so a test must not build a second one while it depends on the first.
class TestCustomChannelList : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void forms();
    void rowTexts_data();
    void rowTexts();
    void editsKeepTheModelSound();
    void payload_data();
    void payload();
    void dragOutReportsSelectedRows_data();
    void dragOutReportsSelectedRows();
    void clickEmitsNothing();
    void refillForgetsTheDragOut();
    void registrationEndsWithTheList();

private:
    // A list of `count` rows named "S0"… and shown on screen.
    static void fill(QListWidget &list, int count);
    // Gives viewport coordinates, so presses go to list.viewport(). The row must exist and the
    // list must be laid out, which fill() sees to.
    static QPoint rowCentre(QListWidget &list, int row) {
        return list.visualItemRect(list.item(row)).center();
    }
    // A release delivered through the application, anywhere but the list.
    static void releaseElsewhere();
};

void TestCustomChannelList::initTestCase() { ZebPlayerManager::GetInstance()->Init(); }

void TestCustomChannelList::cleanupTestCase() {
    ZebPlayerManager::DestroyInstance();
    PlayListDataBase::DestroyPlayLists();
    Settings::Close();
}

void TestCustomChannelList::fill(QListWidget &list, int count) {
    for (int i = 0; i < count; ++i) list.addItem(QStringLiteral("S%1").arg(i));
    // Leaves 40 pixels a row and 40 spare, so six rows get a height of 280 and the presses fall
    // inside the viewport.
    list.resize(300, 40 * count + 40);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
}

// The receiver is an unrelated widget, so the list can learn of the release only through the
// application's own event delivery. The button is given as the one that changed, with none left
// held, as Qt describes a real release.
void TestCustomChannelList::releaseElsewhere() {
    QWidget elsewhere;
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(3, 3), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&elsewhere, &release);
}

void TestCustomChannelList::forms() {
    OriginalChannelList original;
    QCOMPARE(original.dragDropMode(), QAbstractItemView::DragOnly);
    QVERIFY(original.dragEnabled());
    QVERIFY(!original.acceptDrops());
    QCOMPARE(original.selectionMode(), QAbstractItemView::ExtendedSelection);
    CustomChannelList custom;
    QVERIFY(custom.dragEnabled());
    QVERIFY(custom.acceptDrops());
    QCOMPARE(custom.selectionMode(), QAbstractItemView::ExtendedSelection);
    // The last one built is the one the application hands its releases to.
    QCOMPARE(GlobalApplication::Instance()->RegisteredCustomChannelList(), &custom);
}

void TestCustomChannelList::rowTexts_data() {
    QTest::addColumn<int>("lcn");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("text");
    // With number 0 the prefix is left out altogether, spaces included.
    QTest::newRow("LCN 0: the name alone") << 0 << QByteArray("Zeb Eins") << QStringLiteral("Zeb Eins");
    QTest::newRow("LCN 5") << 5 << QByteArray("Zeb Drei") << QStringLiteral("0005   Zeb Drei");
    // Four digits are a minimum width: 5 is padded to "0005", while 12345 keeps all five.
    QTest::newRow("LCN 12345 is not cut") << 12345 << QByteArray("Zeb Info") << QStringLiteral("12345   Zeb Info");
    // ISO 8859-1 by its three-byte selector, whose second byte is NUL.
    QTest::newRow("0x10 0x00 0x01 name") << 7 << QByteArray("\x10\x00\x01Zeb Radio S\xFC" "d", 16)
                                         << QStringLiteral("0007   Zeb Radio S\u00FCd");
    // The name fills its field to the last byte, so reading it has to stop at the field's size and
    // not at a NUL.
    QTest::newRow("full field, no terminator") << 12 << QByteArray(SERVICE_NAME_MAX, 'N')
                                               << QStringLiteral("0012   ") + QString(SERVICE_NAME_MAX, QLatin1Char('N'));
}

void TestCustomChannelList::rowTexts() {
    QFETCH(int, lcn);
    QFETCH(QByteArray, name);
    QFETCH(QString, text);
    EntrySpec spec;
    spec.name = name;
    spec.lcn = static_cast<u16>(lcn);
    PlaylistItemInfo *entry = makeEntry(spec);
    OriginalChannelList original;
    CustomChannelList custom;
    original.AddItem(entry->pChannelsItem, entry->pServiceInfo);
    custom.AddItem(entry->pChannelsItem, entry->pServiceInfo);
    // Inserting at 0 pushes the added row down, so row 0 checks InsertItem() and row 1 checks
    // AddItem().
    custom.InsertItem(0, entry->pChannelsItem, entry->pServiceInfo);
    QCOMPARE(original.item(0)->text(), text);
    QCOMPARE(custom.item(0)->text(), text);
    QCOMPARE(custom.item(1)->text(), text);
    PlayListDataBase::FreeNode(entry);
}

void TestCustomChannelList::editsKeepTheModelSound() {
    OriginalChannelList original;
    CustomChannelList custom;
    // The testers follow the models' signals and turn any inconsistent insert or removal into a
    // test failure, so the edits below are checked as they happen and not just by the final
    // counts.
    QAbstractItemModelTester originalTester(original.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester customTester(custom.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    PlaylistItemInfo *entry = makeEntry(EntrySpec{"A"});
    for (int i = 0; i < 5; ++i) {
        original.AddItem(entry->pChannelsItem);
        custom.AddItem(entry->pChannelsItem);
    }
    custom.InsertItem(2, entry->pChannelsItem);
    // A position past the end still adds the row, whereas removing row 99 does nothing. For the
    // custom column that makes 5 + 2 - 1 = 6.
    custom.InsertItem(99, entry->pChannelsItem);
    custom.RemoveItem(0);
    custom.RemoveItem(99);
    original.RemoveItem(4);
    QCOMPARE(custom.count(), 6);
    QCOMPARE(original.count(), 4);
    custom.ClearItems();
    original.ClearItems();
    QCOMPARE(custom.count(), 0);
    QCOMPARE(original.count(), 0);
    PlayListDataBase::FreeNode(entry);
}

void TestCustomChannelList::payload_data() {
    QTest::addColumn<bool>("original");
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QByteArray>("bytes");
    // The left column sorts its rows, so 4, 2, 9 becomes "2|4|9|"; the right one keeps the order
    // it is given. Every row number is followed by a bar, the last one included.
    QTest::newRow("left column: ascending") << true << QList<int>{4, 2, 9} << QByteArray("2|4|9|");
    QTest::newRow("left column: 5, 1, 3") << true << QList<int>{5, 1, 3} << QByteArray("1|3|5|");
    QTest::newRow("right column: as handed over") << false << QList<int>{4, 2, 9} << QByteArray("4|2|9|");
    QTest::newRow("one row") << true << QList<int>{0} << QByteArray("0|");
}

void TestCustomChannelList::payload() {
    QFETCH(bool, original);
    QFETCH(QList<int>, rows);
    QFETCH(QByteArray, bytes);
    // The cast gives both branches a common type. Both columns can then be driven through the base
    // class, which also deletes them correctly.
    std::unique_ptr<QListWidget> list(original ? static_cast<QListWidget *>(new OriginalChannelList)
                                               : new CustomChannelList);
    for (int i = 0; i < 10; ++i) list->addItem(QString::number(i));
    QModelIndexList indexes;
    for (int row : rows) indexes << list->model()->index(row, 0);
    // Asks the model, as a view does when it starts a drag. The caller owns the returned data.
    std::unique_ptr<QMimeData> data(list->model()->mimeData(indexes));
    QCOMPARE(data->data(QLatin1String(OriginalChannelList::kRowsMimeType)), bytes);
    // The list's own item format rides along.
    QVERIFY(data->hasFormat(QStringLiteral("application/x-qabstractitemmodeldatalist")));
}

void TestCustomChannelList::dragOutReportsSelectedRows_data() {
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("pressed");
    QTest::addColumn<QString>("text");
    // The selection order {4, 1} is reversed on purpose: the report is ascending, and unlike the
    // drag payload it has no bar at the end.
    QTest::newRow("rows 1 and 4") << QList<int>{4, 1} << 1 << QStringLiteral("1|4");
    QTest::newRow("row 0") << QList<int>{0} << 0 << QStringLiteral("0");
    QTest::newRow("rows 2, 3 and 5") << QList<int>{5, 2, 3} << 3 << QStringLiteral("2|3|5");
}

void TestCustomChannelList::dragOutReportsSelectedRows() {
    QFETCH(QList<int>, selected);
    QFETCH(int, pressed);
    QFETCH(QString, text);
    ProbeList list;
    fill(list, 6);
    QSignalSpy out(&list, &CustomChannelList::CustomItemsDragOutSig);
    for (int row : selected) list.item(row)->setSelected(true);
    // A press on a selected row keeps the selection for the drag.
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, rowCentre(list, pressed));
    // The leave has to fall between press and release; clickEmitsNothing() shows that a press and
    // release without it report nothing.
    list.Leave();
    releaseElsewhere();
    QCOMPARE(out.count(), 1);
    QCOMPARE(out.first().first().toString(), text);
    // Reported once: the release closed the press.
    releaseElsewhere();
    QCOMPARE(out.count(), 1);
}

void TestCustomChannelList::clickEmitsNothing() {
    CustomChannelList list;
    fill(list, 4);
    QSignalSpy out(&list, &CustomChannelList::CustomItemsDragOutSig);
    QSignalSpy moved(&list, &CustomChannelList::CustomItemsMoveSig);
    QSignalSpy dropped(&list, &CustomChannelList::DropItemFromOriSig);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rowCentre(list, 2));
    releaseElsewhere();
    // Counts cannot be negative, so a sum of 0 means that none of the three signals was sent.
    QCOMPARE(out.count() + moved.count() + dropped.count(), 0);
    // Shows that the click really landed on row 2, so the silence above is not that of a missed
    // row.
    QCOMPARE(list.currentRow(), 2);
}

void TestCustomChannelList::refillForgetsTheDragOut() {
    ProbeList list;
    fill(list, 4);
    QSignalSpy out(&list, &CustomChannelList::CustomItemsDragOutSig);
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, rowCentre(list, 1));
    list.Leave();
    // As the editor refills the column on a channel-list update during the drag.
    list.ClearItems();
    // As many rows as before, so a remembered row 1 would still be a valid index; only forgetting
    // the press keeps the release silent.
    for (int i = 0; i < 4; ++i) list.addItem(QStringLiteral("T%1").arg(i));
    releaseElsewhere();
    QCOMPARE(out.count(), 0);
}

void TestCustomChannelList::registrationEndsWithTheList() {
    auto *list = new CustomChannelList;
    QCOMPARE(GlobalApplication::Instance()->RegisteredCustomChannelList(), list);
    // With this attribute close() merely schedules the deletion. No event loop runs here, so the
    // deferred delete is delivered by hand below before the registration is checked.
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->show();
    list->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(GlobalApplication::Instance()->RegisteredCustomChannelList(), nullptr);
    // Under ASan a release reaching a freed list would be reported here.
    releaseElsewhere();
    // A list that is not the registered one leaves the registration alone when it goes.
    CustomChannelList registered;
    // The new list takes the registration over from the one above and clears it when deleted. It
    // does not fall back to the earlier list, although that one is still alive.
    delete new CustomChannelList;
    QCOMPARE(GlobalApplication::Instance()->RegisteredCustomChannelList(), nullptr);
    CustomChannelList last;
    {
        // Being built later, this list takes the registration, which is then handed back to
        // "last". Its destructor at the end of the block must notice that it is no longer the
        // registered one and leave the pointer alone.
        CustomChannelList earlier;
        GlobalApplication::Instance()->SetCustomChannelList(&last);
    }
    QCOMPARE(GlobalApplication::Instance()->RegisteredCustomChannelList(), &last);
}

// Written out because the tests need a GlobalApplication, whose hook and registration they check.
// The environment is prepared first, since Qt chooses its platform plugin while the application
// object is constructed.
int main(int argc, char **argv) {
    zeb::uitest::prepareEnvironment();
    GlobalApplication application(argc, argv);
    TestCustomChannelList test;
    return zeb::uitest::run(&test, argc, argv);
}

#include "tst_customchannellist.moc"
