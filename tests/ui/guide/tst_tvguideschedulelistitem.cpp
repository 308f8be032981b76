// The TV guide's channel columns on the offscreen platform, under the program's style sheet: the
// row texts and the running mark, the padding operations, ScrollToNow, the scroll bar of the column
// under the pointer and what it reports, clicks, positions, the row height, the language of the
// mark, and creating and removing many columns.

#include <QHoverEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTranslator>
#include <QWheelEvent>
#include <QtTest>

#include "ComponentPart.h"
#include "guide_test_events.h"
#include "tst_zebplayer_support.h"
#include "tvguideschedulelistitem.h"
#include "zeb_uitest.h"

using zeb::uitest::EventHolder;

namespace {

// Both numbers are expectations that the cases check against the real widgets. The row height
// depends on the program's style sheet being applied, which initTestCase does.
constexpr int kColumnWidth = 260;
constexpr int kRowHeight = 40;
// The day page's insets of its columns list.
const char kListPadding[] = "QListView#listWidget { padding:0px 50px 0px 70px; }";

// A shown columns list of `columns` columns, `rows` rows each (event i of column c starts at
// now + (i - running) hours, so row `running` runs now), in a window of the given height.
struct ShownColumns {
    explicit ShownColumns(int columns, int rows, int running, int height, qint64 now) {
        // The padding rule selects by this object name; with another name the insets would be
        // missing and every x that counts from 70 would be wrong.
        list.setObjectName(QStringLiteral("listWidget"));
        list.setStyleSheet(QString::fromLatin1(kListPadding));
        list.setFlow(QListView::LeftToRight);
        list.setWrapping(false);
        list.setResizeMode(QListView::Adjust);
        list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list.setFrameShape(QFrame::NoFrame);
        for (int c = 0; c < columns; ++c) {
            TvGuideScheduleIconList::EventList day;
            for (int i = 0; i < rows; ++i) {
                // The half hour taken off puts now in the middle of the running event. With
                // running = 3, row 3 lasts from now - 1800 to now + 1800 and row 4 begins at now +
                // 1800, so a clock that ticks on during the case does not change which row is
                // running.
                day << events.make("\x15Sendung " + QByteArray::number(c) + "." + QByteArray::number(i),
                                   now + (i - running) * 3600 - 1800, 3600);
            }
            list.AddChannel(day);
        }
        // Just wide enough for the columns plus both insets: three columns give 70 + 780 + 50 =
        // 900, which leaves a viewport of 780.
        list.resize(70 + columns * kColumnWidth + 50, height);
        list.show();
        // Waits until the list is on screen, so that the columns have their final size when a case
        // asks for rectangles or scroll positions.
        QVERIFY(QTest::qWaitForWindowExposed(&list));
    }
    TvGuideScheduleListItem *column(int c) const { return list.Column(c); }
    // A global point in column c at viewport y.
    QPoint at(int c, int y) const {
        // The rectangle is in viewport coordinates, so the viewport does the mapping. Ten pixels
        // in from the left edge keeps the point clearly inside the column.
        const QRect r = list.visualItemRect(list.item(c));
        return list.viewport()->mapToGlobal(QPoint(r.left() + 10, y));
    }
    // The rows scroll per item, so the bar's value is the number of the topmost row and not a
    // pixel offset.
    int topRow(int c) const { return column(c)->RowList()->verticalScrollBar()->value(); }

    // Declared before the list because members are destroyed in reverse order: the list and its
    // columns go first, and the events outlive them.
    EventHolder events;
    TvGuideScheduleIconList list;
};

// The event goes to the list itself and not to its viewport, so positions count from the list's
// edge and include the left inset of 70 pixels.
void hoverAt(TvGuideScheduleIconList &list, const QPoint &posInList) {
    QHoverEvent hover(QEvent::HoverMove, posInList, posInList);
    QCoreApplication::sendEvent(&list, &hover);
}

}  // namespace

// The cases share the manager and the application-wide style sheet set up in initTestCase, and
// otherwise build their own columns. Many of them set the guide clock first, because the running
// mark depends on it. The expected texts put that clock at 20:00: an event at now + 3600 reads
// 21:00.
class TestTvGuideScheduleListItem : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void form();
    void rowText_data();
    void rowText();
    void blankRowsAndPadding();
    void indexWithoutColumnChangesNothing();
    void scrollToNow_data();
    void scrollToNow();
    void rowsAre40PxHigh();
    void columnsFillTheListHeight();
    void hoverShowsOneScrollBar_data();
    void hoverShowsOneScrollBar();
    void scrollingIsReportedOnlyWithTheBarShown();
    void clickReportsRawRow();
    void positions();
    void wheelNeverMovesColumnsSideways();
    void nowMarkFollowsTheLanguage();
    void nowIsOneTextInBothContexts();
    void manyColumnsCreatedAndRemoved();
};

void TestTvGuideScheduleListItem::initTestCase() {
    QVERIFY(zeb::uitest::installBuiltBundle());
    ZebPlayerManager::GetInstance()->Init();
    zeb::uitest::applyProgramStyleSheet();
}

void TestTvGuideScheduleListItem::cleanupTestCase() {
    // The style sheet belongs to the application and not to one widget, so it is taken back
    // explicitly.
    qApp->setStyleSheet(QString());
    ZebPlayerManager::DestroyInstance();
    Settings::Close();
}

void TestTvGuideScheduleListItem::form() {
    TvGuideScheduleListItem column;
    QCOMPARE(column.objectName(), QStringLiteral("TvGuideScheduleListItem"));
    QCOMPARE(column.size(), QSize(260, 164));
    QCOMPARE(column.minimumWidth(), 260);
    QCOMPARE(column.maximumWidth(), 260);
    TvGuideScheduleIconItemList *rows = column.RowList();
    QCOMPARE(rows->objectName(), QStringLiteral("ScheduleListWidget"));
    QCOMPARE(rows->focusPolicy(), Qt::NoFocus);
    QVERIFY(rows->hasMouseTracking());
    QCOMPARE(rows->frameShape(), QFrame::NoFrame);
    QCOMPARE(rows->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(rows->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // ScrollToRow, ScrollToNow and the reported scroll values all count in rows, which holds only
    // in this mode.
    QCOMPARE(rows->verticalScrollMode(), QAbstractItemView::ScrollPerItem);
    QVERIFY(!rows->showDropIndicator());
    QVERIFY(!column.ScrollBarShown());

    TvGuideScheduleIconList list;
    QCOMPARE(list.focusPolicy(), Qt::NoFocus);
    QVERIFY(list.hasMouseTracking());
    // Qt creates hover events only for widgets with this attribute. The hover cases send their
    // events by hand and would not notice if it were missing, so it is checked here.
    QVERIFY(list.testAttribute(Qt::WA_Hover));
}

// The offsets are seconds relative to now. An event counts as running only strictly between its
// ends: one starting at this very second or ending at it is not marked, whereas -1 to +1 is.
void TestTvGuideScheduleListItem::rowText_data() {
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<int>("startOffset");
    QTest::addColumn<int>("endOffset");
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("shownTitle");

    QTest::newRow("starts exactly now") << QByteArray("News") << 0 << 900 << false << "News";
    QTest::newRow("ends exactly now") << QByteArray("News") << -900 << 0 << false << "News";
    QTest::newRow("running") << QByteArray("News") << -1 << 1 << true << "News";
    QTest::newRow("past") << QByteArray("News") << -7200 << -3600 << false << "News";
    QTest::newRow("later") << QByteArray("News") << 3600 << 7200 << false << "News";
    QTest::newRow("UTF-8 title") << QByteArray("\x15Tatort: Schöne Grüße") << -60 << 60 << true
                                 << QString::fromUtf8("Tatort: Schöne Grüße");
    // In ISO 6937 an accent comes before its letter, so C2 followed by e is é. The literal is
    // split in two because the escape would otherwise take the e as another hex digit.
    QTest::newRow("ISO 6937 title") << QByteArray("Caf\xC2" "e") << 60 << 120 << false << QString::fromUtf8("Café");
    QTest::newRow("markup stays text") << QByteArray("<b>x</b><img src=/tmp/x.png>") << -60 << 60 << true
                                       << "<b>x</b><img src=/tmp/x.png>";
}

void TestTvGuideScheduleListItem::rowText() {
    QFETCH(QByteArray, title);
    QFETCH(int, startOffset);
    QFETCH(int, endOffset);
    QFETCH(bool, running);
    QFETCH(QString, shownTitle);

    // The clock may tick a second while the row is made: then again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const qint64 now = zeb::uitest::setGuideClock();
        EventHolder events;
        EpgEventItem *event = events.make(title, now + startOffset, endOffset - startOffset);
        TvGuideScheduleListItem column;
        column.AddEvent(event);
        // Tested after the row exists: if the clock has moved on, the row may have been judged by
        // a later second than `now`, which would upset the rows that start or end exactly now. The
        // attempt is then dropped without comparing anything.
        if (static_cast<qint64>(EPG_GetCurrentTimeStamp()) != now) continue;
        QCOMPARE(column.RowCount(), 1);
        // The running row shows the mark in place of its start time; other rows show the start
        // text of the event itself.
        const QString expected = running ? QStringLiteral("NOW ") + shownTitle
                                         : QString::fromLatin1(event->pStartTime) + QLatin1Char(' ') + shownTitle;
        QCOMPARE(column.RowText(0), expected);
        return;
    }
    QFAIL("the clock ticked while every row was made");
}

// Follows one column through padding and reloading. A channel without events still gets one row of
// three spaces, so its column is not empty.
void TestTvGuideScheduleListItem::blankRowsAndPadding() {
    const qint64 now = zeb::uitest::setGuideClock();
    EventHolder events;
    TvGuideScheduleIconList list;
    list.AddChannel({});
    QCOMPARE(list.count(), 1);
    QCOMPARE(list.Column(0)->RowCount(), 1);
    QCOMPARE(list.Column(0)->RowText(0), QStringLiteral("   "));
    QCOMPARE(list.item(0)->sizeHint(), QSize(260, 164));

    TvGuideScheduleIconList::EventList day{events.make("A", now + 3600, 600), events.make("B", now + 7200, 600)};
    list.AddChannel(day);
    list.InsertBlankRows(1, 3);
    list.AppendBlankRows(1, 2);
    TvGuideScheduleListItem *column = list.Column(1);
    // Three blank rows on top, two events and two blank rows below make 7, which puts A in row 3
    // and B in row 4.
    QCOMPARE(column->RowCount(), 7);
    for (int row : {0, 1, 2, 5, 6}) QCOMPARE(column->RowText(row), QStringLiteral("   "));
    QCOMPARE(column->RowText(3), QStringLiteral("21:00 A"));
    QCOMPARE(column->RowText(4), QStringLiteral("22:00 B"));
    list.RemoveTopRows(1, 2);
    list.RemoveBottomRows(1, 1);
    // 7 - 2 - 1 = 4: one blank row, A, B and one blank row.
    QCOMPARE(column->RowCount(), 4);
    QCOMPARE(column->RowText(1), QStringLiteral("21:00 A"));
    // Reloading replaces everything, padding included, so only the two events remain. Whoever
    // needs the padding has to insert it again after a reload.
    list.ReloadChannel(1, day);
    QCOMPARE(column->RowCount(), 2);
    list.ReloadChannel(1, {});
    QCOMPARE(column->RowCount(), 1);
    QCOMPARE(column->RowText(0), QStringLiteral("   "));
    // More rows removed than there are: the column just ends empty.
    list.RemoveTopRows(1, 5);
    QCOMPARE(column->RowCount(), 0);
    // Removing from an empty column, whether by number or from the end, changes nothing.
    column->RemoveRow(3);
    column->RemoveLastRow();
    QCOMPARE(column->RowCount(), 0);
}

void TestTvGuideScheduleListItem::indexWithoutColumnChangesNothing() {
    const qint64 now = zeb::uitest::setGuideClock();
    EventHolder events;
    TvGuideScheduleIconList list;
    TvGuideScheduleIconList::EventList day{events.make("A", now + 3600, 600)};
    list.AddChannel(day);
    // One before the first column, one just past the last and one far beyond. Column() answers
    // null for these, and the other operations leave the single column as it is.
    for (int channel : {-1, 1, 7}) {
        list.InsertBlankRows(channel, 2);
        list.AppendBlankRows(channel, 2);
        list.RemoveTopRows(channel, 1);
        list.RemoveBottomRows(channel, 1);
        list.ReloadChannel(channel, day);
        list.RemoveChannel(channel);
        QVERIFY(!list.Column(channel));
    }
    QCOMPARE(list.count(), 1);
    QCOMPARE(list.Column(0)->RowCount(), 1);
    QCOMPARE(list.Column(0)->RowText(0), QStringLiteral("21:00 A"));
}

// ScrollToNow puts the running row `padding` rows below the top: 9 - 6 = 3. A running row that
// lies inside the padding, or none at all, leaves the column where it was. Running row 0 with
// padding 0 is the special case: the column goes to row 4, provided there is one, so five rows are
// enough and four are not.
void TestTvGuideScheduleListItem::scrollToNow_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("runningRow");  // -1: none runs
    QTest::addColumn<int>("padding");
    QTest::addColumn<int>("expectedTop");  // -1: the column stays where it was

    QTest::newRow("running row below the padding") << 30 << 9 << 6 << 3;
    QTest::newRow("running row right after the padding") << 30 << 6 << 6 << 0;
    QTest::newRow("running row inside the padding") << 30 << 2 << 6 << -1;
    QTest::newRow("no running row") << 30 << -1 << 6 << -1;
    QTest::newRow("running row 0 without padding") << 30 << 0 << 0 << 4;
    QTest::newRow("running row 0 of five rows") << 5 << 0 << 0 << 4;
    QTest::newRow("running row 0 of four rows") << 4 << 0 << 0 << -1;
}

void TestTvGuideScheduleListItem::scrollToNow() {
    QFETCH(int, rows);
    QFETCH(int, runningRow);
    QFETCH(int, padding);
    QFETCH(int, expectedTop);

    const qint64 now = zeb::uitest::setGuideClock();
    EventHolder events;
    TvGuideScheduleListItem column;
    for (int i = 0; i < rows; ++i) {
        // The running row began a minute ago. Without one, every event lies ahead, the first
        // starting in an hour.
        const qint64 start = runningRow >= 0 ? now + (i - runningRow) * 3600 - 60 : now + (i + 1) * 3600;
        column.AddEvent(events.make("P" + QByteArray::number(i), start, 3600));
    }
    // One row high: every row can come to the top.
    column.resize(260, kRowHeight);
    column.show();
    QVERIFY(QTest::qWaitForWindowExposed(&column));
    // Starts at row 1 and not 0, so that a column scrolled to 0 can be told from one that did not
    // move.
    const int before = rows > 2 ? 1 : 0;
    column.ScrollToRow(before);
    QCOMPARE(column.RowList()->verticalScrollBar()->value(), before);
    column.ScrollToNow(padding);
    QCOMPARE(column.RowList()->verticalScrollBar()->value(), expectedTop < 0 ? before : expectedTop);
}

void TestTvGuideScheduleListItem::rowsAre40PxHigh() {
    ShownColumns shown(2, 12, 3, 600, zeb::uitest::setGuideClock());
    for (int c = 0; c < 2; ++c) {
        TvGuideScheduleIconItemList *rows = shown.column(c)->RowList();
        for (int r : {0, 5, 11}) QCOMPARE(rows->visualItemRect(rows->item(r)).height(), kRowHeight);
        // The sixth row's top edge lies at 5 * 40 = 200, so there is no gap between rows either.
        QCOMPARE(rows->visualItemRect(rows->item(5)).top(), 5 * kRowHeight);
    }
}

// A column is created 164 pixels high but has to stretch to the full height of the list it sits
// in. Its width stays fixed.
void TestTvGuideScheduleListItem::columnsFillTheListHeight() {
    ShownColumns shown(3, 20, 3, 524, zeb::uitest::setGuideClock());
    for (int c = 0; c < 3; ++c) {
        QCOMPARE(shown.column(c)->width(), kColumnWidth);
        QCOMPARE(shown.column(c)->height(), shown.list.viewport()->height());
        QCOMPARE(shown.list.visualItemRect(shown.list.item(c)).left(), c * kColumnWidth);
    }
    // The padding moves the viewport and not the columns within it: column 0 is at 0 in viewport
    // coordinates and at 70 in those of the list.
    QCOMPARE(shown.list.viewport()->geometry().left(), 70);
}

// The x values include the 70 pixel inset. The last column ends at 70 + 780 = 850, so 849 is its
// last pixel and 870 already lies beside it.
void TestTvGuideScheduleListItem::hoverShowsOneScrollBar_data() {
    QTest::addColumn<int>("x");           // in the list's own coordinates
    QTest::addColumn<int>("hovered");     // -1: no column
    QTest::newRow("first column") << 70 + 5 << 0;
    QTest::newRow("second column") << 70 + 260 + 100 << 1;
    QTest::newRow("last column's right edge") << 70 + 3 * 260 - 1 << 2;
    QTest::newRow("left inset") << 30 << -1;
    QTest::newRow("right of the columns") << 70 + 3 * 260 + 20 << -1;
}

void TestTvGuideScheduleListItem::hoverShowsOneScrollBar() {
    QFETCH(int, x);
    QFETCH(int, hovered);

    ShownColumns shown(3, 20, 3, 400, zeb::uitest::setGuideClock());
    // Widens the viewport to 950 - 120 = 830 pixels. The point at 870 then falls at 800 in the
    // viewport, past the last column's end at 780, so the case tests empty viewport space and not
    // just the right inset.
    shown.list.resize(70 + 3 * 260 + 100, 400);
    // Every bar on first, so that the hover must switch the others off.
    for (int c = 0; c < 3; ++c) shown.column(c)->ShowScrollBar();
    QSignalSpy hover(&shown.list, &TvGuideScheduleIconList::IconListItemHoverSig);
    hoverAt(shown.list, QPoint(x, 200));
    for (int c = 0; c < 3; ++c) {
        QCOMPARE(shown.column(c)->ScrollBarShown(), c == hovered);
        QCOMPARE(shown.column(c)->RowList()->verticalScrollBarPolicy(),
                 c == hovered ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    }
    // Away from the columns the bars still go off, but there is no column to report.
    if (hovered < 0) {
        QCOMPARE(hover.count(), 0);
        return;
    }
    QCOMPARE(hover.count(), 1);
    QCOMPARE(hover.at(0).at(0).toInt(), hovered);
    // The second argument is the global position of the column's top left corner.
    QCOMPARE(hover.at(0).at(1).toPoint(), shown.list.mapToGlobal(QPoint(70 + hovered * 260, 0)));
}

// A column tells about scrolling only while its bar is shown, which is while the pointer is over
// it. Scrolling done by the program on a column without a bar moves the rows silently.
void TestTvGuideScheduleListItem::scrollingIsReportedOnlyWithTheBarShown() {
    ShownColumns shown(3, 30, 3, 400, zeb::uitest::setGuideClock());
    QSignalSpy reports(&shown.list, &TvGuideScheduleIconList::IconListItemScrollBarValueChangedSig);
    QSignalSpy columnReports(shown.column(1), &TvGuideScheduleListItem::onScrollBarValueChangedSig);
    shown.column(1)->ScrollToRow(5);
    QCOMPARE(shown.topRow(1), 5);
    QCOMPARE(reports.count(), 0);
    QCOMPARE(columnReports.count(), 0);

    hoverAt(shown.list, QPoint(70 + 260 + 30, 100));
    QVERIFY(shown.column(1)->ScrollBarShown());
    shown.column(1)->ScrollToRow(8);
    QCOMPARE(columnReports.count(), 1);
    QCOMPARE(reports.count(), 1);
    const QRect rect = shown.list.visualItemRect(shown.list.item(1));
    // The report carries the global point at the middle of the column's left edge. The viewport
    // starts at the top of the list, so the rectangle's vertical values can be used unchanged,
    // while the 70 has to be added to x.
    QCOMPARE(reports.at(0).at(0).toPoint(), shown.list.mapToGlobal(QPoint(70 + 260, rect.top() + rect.height() / 2)));
    QCOMPARE(reports.at(0).at(1).toInt(), 8);

    // The column the pointer left reports no more.
    hoverAt(shown.list, QPoint(70 + 10, 100));
    shown.column(1)->ScrollToRow(2);
    QCOMPARE(reports.count(), 1);
}

// The reported row counts the blank ones. With two inserted on top, row 1 is padding and is
// reported all the same, and row 4 is the event with index 2; a receiver has to subtract the
// padding itself.
void TestTvGuideScheduleListItem::clickReportsRawRow() {
    ShownColumns shown(3, 10, 3, 600, zeb::uitest::setGuideClock());
    shown.list.InsertBlankRows(2, 2);
    QSignalSpy clicks(&shown.list, &TvGuideScheduleIconList::IconListItemClickedSig);
    for (int row : {1, 4}) {
        TvGuideScheduleIconItemList *rows = shown.column(2)->RowList();
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(rows->item(row)).center());
    }
    QCOMPARE(clicks.count(), 2);
    QCOMPARE(clicks.at(0), (QList<QVariant>{2, 1}));
    QCOMPARE(clicks.at(1), (QList<QVariant>{2, 4}));
}

void TestTvGuideScheduleListItem::positions() {
    ShownColumns shown(2, 5, 1, 600, zeb::uitest::setGuideClock());
    TvGuideScheduleListItem *column = shown.column(1);
    // 2 * 40 + 5 = 85 pixels down is inside row 2, which spans 80 to 119.
    QCOMPARE(column->RowAt(shown.at(1, 2 * kRowHeight + 5)), 2);
    QCOMPARE(column->GetRowTextAt(shown.at(1, 2 * kRowHeight + 5)), column->RowText(2));
    QCOMPARE(column->RowText(1).left(4), QStringLiteral("NOW "));
    // Below the last row.
    QCOMPARE(column->RowAt(shown.at(1, 5 * kRowHeight + 10)), -1);
    // The text for a point below the rows is the same three spaces that a blank row has, so only
    // RowAt() with its -1 tells the two apart.
    QCOMPARE(column->GetRowTextAt(shown.at(1, 5 * kRowHeight + 10)), QStringLiteral("   "));
    QCOMPARE(shown.list.GetRowTextAt(shown.at(1, 3 * kRowHeight + 1)), column->RowText(3));
    // At x = 10 the point is in the left inset, where there is no column, and the list answers
    // with an empty string instead of three spaces.
    QCOMPARE(shown.list.GetRowTextAt(shown.list.mapToGlobal(QPoint(10, 50))), QString());
}

// Eight columns need 2080 pixels and the list has 800, so it could scroll sideways. The bar starts
// at 100 to let a movement in either direction show.
void TestTvGuideScheduleListItem::wheelNeverMovesColumnsSideways() {
    ShownColumns shown(8, 10, 3, 400, zeb::uitest::setGuideClock());
    shown.list.resize(800, 400);
    shown.list.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    shown.list.horizontalScrollBar()->setValue(100);
    for (const QPoint angle : {QPoint(0, -120), QPoint(-120, 0)}) {
        const QPointF pos(200, 10);
        QWheelEvent wheel(pos, shown.list.viewport()->mapToGlobal(pos.toPoint()), QPoint(), angle, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(shown.list.viewport(), &wheel);
        // An ignored wheel event would be passed on to the parent widget, which might then scroll;
        // accepting it stops that.
        QVERIFY(wheel.isAccepted());
    }
    QCOMPARE(shown.list.horizontalScrollBar()->value(), 100);
}

// Switches the application to German and back while a column exists: the mark has to change in
// place, without the rows being loaded again.
void TestTvGuideScheduleListItem::nowMarkFollowsTheLanguage() {
    ShownColumns shown(1, 30, 8, 600, zeb::uitest::setGuideClock());
    TvGuideScheduleListItem *column = shown.column(0);
    QVERIFY(column->RowText(8).startsWith(QStringLiteral("NOW ")));
    QTranslator german;
    QVERIFY(german.load(QCoreApplication::applicationDirPath() + QStringLiteral("/../Language/zebplayer_de.qm")));
    QCoreApplication::installTranslator(&german);
    // Changing the translator posts the language events to the widgets. No event loop runs here,
    // so they are delivered by hand before the texts are read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    // Takes the expected word from the program's translations instead of writing it here, so a
    // changed translation does not break the case.
    const QString mark = zeb::uitest::translations(QStringLiteral("de"), QStringLiteral("TvGuideScheduleListItem"))
                             .value(QStringLiteral("NOW"));
    QVERIFY(!mark.isEmpty());
    QCOMPARE(column->RowText(8), mark + QLatin1Char(' ') + QStringLiteral("Sendung 0.8"));
    // Row 7 starts 90 minutes before 20:00, and its text has no mark and so stays the same in
    // either language.
    QCOMPARE(column->RowText(7), QStringLiteral("18:30 Sendung 0.7"));
    column->ScrollToNow(6);
    // 8 - 6 = 2: the running row is still found although its text no longer begins with NOW, so
    // the search must not depend on the English word.
    QCOMPARE(shown.topRow(0), 2);
    QCoreApplication::removeTranslator(&german);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    QCOMPARE(column->RowText(8), QStringLiteral("NOW Sendung 0.8"));
}

// The mark is translated separately for the rows and for the time slot view, and both have to read
// the same in each language.
void TestTvGuideScheduleListItem::nowIsOneTextInBothContexts() {
    for (const char *language : {"de", "en", "cs", "sk"}) {
        const QString code = QLatin1String(language);
        const auto rows = zeb::uitest::translations(code, QStringLiteral("TvGuideScheduleListItem"));
        const auto strip = zeb::uitest::translations(code, QStringLiteral("TvGuideScheduleTimeSlotView"));
        // Checked first, because two missing entries would compare as equal below.
        QVERIFY2(!rows.value(QStringLiteral("NOW")).isEmpty(), language);
        QCOMPARE(strip.value(QStringLiteral("NOW")), rows.value(QStringLiteral("NOW")));
        QVERIFY2(!strip.value(QStringLiteral("No data")).isEmpty(), language);
    }
}

void TestTvGuideScheduleListItem::manyColumnsCreatedAndRemoved() {
    const qint64 now = zeb::uitest::setGuideClock();
    EventHolder events;
    TvGuideScheduleIconList::EventList day;
    for (int i = 0; i < 8; ++i) day << events.make("P" + QByteArray::number(i), now + (i - 2) * 3600, 3600);
    TvGuideScheduleIconList list;
    for (int round = 0; round < 100; ++round) {
        // Every fifth column, starting with 0, has no events. With two blank rows above and below,
        // the full columns have 8 + 4 = 12 rows and the others 1 + 4 = 5.
        for (int c = 0; c < 50; ++c) {
            list.AddChannel(c % 5 ? day : TvGuideScheduleIconList::EventList{});
            list.InsertBlankRows(c, 2);
            list.AppendBlankRows(c, 2);
        }
        QCOMPARE(list.count(), 50);
        if (round % 2) {
            list.RemoveAllChannels();
        } else {
            // From the last column down, so the numbers of those still to be removed stay valid.
            for (int c = 49; c >= 0; --c) list.RemoveChannel(c);
        }
        QCOMPARE(list.count(), 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

ZEB_QTEST_MAIN(TestTvGuideScheduleListItem)
#include "tst_tvguideschedulelistitem.moc"
