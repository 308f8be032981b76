// The TV guide's channel columns with their time-slot strip, and the NOW tiles, on the X display,
// compared with small goldens: ten columns of a day like the demo set's, padded as an open day
// page pads them, the strip at row 6 and the pointer over column 2; fifty tiles of the NOW list.
// The colours are the test's own, the guide's rules those of the skin.

#include <QFile>
#include <QHoverEvent>
#include <QtTest>

#include "ComponentPart.h"
#include "guide_test_events.h"
#include "playlist_entries.h"
#include "tst_zebplayer_support.h"
#include "tvguideschedulelistitem.h"
#include "tvguidescheduletimeslotview.h"
#include "zeb_uitest.h"

using zeb::uitest::EventHolder;
using zeb::uitest::guideRules;

namespace {

constexpr int kColumns = 10;
constexpr int kColumnWidth = 260;
constexpr int kRowHeight = 40;
constexpr int kTopRows = 6;
constexpr int kBottomRows = 5;
constexpr int kPageWidth = 1338;
// Distance from a column's left edge to its cell in the strip: column 2 starts at 520 in the
// viewport, so its cell runs from 606 to 836.
constexpr int kCellOffset = 86;
constexpr int kCellWidth = 230;

// Fixed colours for everything the skin's generic rules would colour, so that only the guide's
// own rules of the skin shape the picture.
const char kTestColours[] =
    "QWidget { background-color: rgb(20,20,20); color: white; font-family: \"Open Sans\"; font-size: 13px; }"
    "QScrollBar:vertical { background: rgb(50,50,50); width: 10px; margin: 0px; }"
    "QScrollBar::handle:vertical { background: rgb(150,150,150); min-height: 20px; }"
    "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }"
    "QProgressBar { background: rgb(60,60,60); border: none; }";

const char *const kTitles[] = {"Tagesschau",     "Wetter",         "Tatort",        "Sportschau",
                               "Die Sendung mit der Maus", "Heute-Journal", "Markt",  "Länderspiegel",
                               "Kulturzeit",     "Nachtmagazin",   "Quarks",        "Weltspiegel"};
// Multiples of five minutes, so programme boundaries stay on whole five minutes, which the chosen
// clock time relies on.
const int kMinutes[] = {15, 30, 45, 90, 60, 30, 20, 105};

// A day of channel c from 05:00, its programmes at the rhythm of the demo set.
TvGuideScheduleIconList::EventList dayOf(EventHolder &events, int c, qint64 morning) {
    // Each channel starts 300 s later than the one before and enters the lengths at another place.
    // Channel 2 begins at 05:10 with 45 minutes and goes on with 90. The last programme starts
    // before 24:00 but may run past it.
    TvGuideScheduleIconList::EventList day;
    qint64 start = morning + c * 300;
    for (int i = 0; start < morning + 19 * 3600; ++i) {
        const int minutes = kMinutes[(i + c) % 8];
        // The byte 0x15 marks DVB text as UTF-8, which the umlaut in one title needs. Steps of 5
        // through 12 titles use each title once before any repeats; channel 2 begins with "Tatort"
        // and "Länderspiegel".
        day << events.make(QByteArray("\x15") + kTitles[(i * 5 + c) % 12], start, minutes * 60);
        start += minutes * 60;
    }
    return day;
}

}  // namespace

class TestTvGuideGoldens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void columnsWithStrip();
    void nowTiles();
};

void TestTvGuideGoldens::initTestCase() {
    QVERIFY(zeb::uitest::installBuiltBundle());
    ZebPlayerManager::GetInstance()->Init();
    const QString rules = guideRules();
    // Makes sure the guide's rules were really found in the skin; without them the picture would
    // show only the test's colours.
    QVERIFY(rules.contains(QStringLiteral("ScheduleListWidget")));
    // The skin's rules come last, so they win over the test's colours where both are equally
    // specific.
    qApp->setStyleSheet(QString::fromLatin1(kTestColours) + rules);
}

void TestTvGuideGoldens::cleanupTestCase() {
    qApp->setStyleSheet(QString());
    ZebPlayerManager::DestroyInstance();
    Settings::Close();
}

void TestTvGuideGoldens::columnsWithStrip() {
    // Between two programme boundaries (they fall on whole five minutes): every column has one running.
    const qint64 now = zeb::uitest::setGuideClock(7, 30);
    // Puts the day's start at 05:00 when the clock stands at 20:07:30, which is 15 hours and 450
    // seconds later.
    const qint64 morning = now - 15 * 3600 - 450;
    EventHolder events;
    QWidget page;
    // Twelve and a half rows of 40 pixels, 500 in height; the golden is half of that each way, 669
    // by 250.
    page.setFixedSize(kPageWidth, (kTopRows + 1 + kBottomRows) * kRowHeight + kRowHeight / 2);
    auto *list = new TvGuideScheduleIconList(&page);
    list->setObjectName(QStringLiteral("listWidget"));
    // The selector goes by object name, so the name set above is needed for the padding. The 70
    // pixels on the left come back in the pointer position below.
    list->setStyleSheet(QStringLiteral("QListView#listWidget { padding:0px 50px 0px 70px; }"));
    list->setFrameShape(QFrame::NoFrame);
    list->setFlow(QListView::LeftToRight);
    list->setWrapping(false);
    list->setResizeMode(QListView::Adjust);
    list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setGeometry(page.rect());
    for (int c = 0; c < kColumns; ++c) {
        list->AddChannel(dayOf(events, c, morning));
        // Six blank rows above let even the first programme stand at the strip's row, and five
        // below let the last one reach it.
        list->InsertBlankRows(c, kTopRows);
        list->AppendBlankRows(c, kBottomRows);
    }
    auto *strip = new TvGuideScheduleTimeSlotView(&page);
    strip->setFixedSize(kPageWidth, kRowHeight);
    strip->move(0, kTopRows * kRowHeight);
    page.move(0, 0);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // Done after the page is exposed, when the columns have their size, and before the titles are
    // read, since those must be of the running programmes.
    for (int c = 0; c < kColumns; ++c) list->Column(c)->ScrollToNow(kTopRows);

    QList<TimeSlotCell> cells;
    for (int c = 0; c < kColumns; ++c) {
        const QRect rect = list->visualItemRect(list->item(c));
        // The viewport is 1338 less 120 of padding, 1218 wide. Columns start every 260 pixels, so
        // the one at 1040 still gets a cell and the one at 1300 ends the loop, which leaves five.
        if (rect.left() > list->viewport()->width()) break;
        const int middle = kTopRows * kRowHeight + kRowHeight / 2;
        // Reads the row at the middle of the strip's place, y 260, so the cell's title is what the
        // column shows there after scrolling.
        const QString title = list->Column(c)->GetRowTextAt(list->viewport()->mapToGlobal(QPoint(rect.left(), middle)));
        cells << TimeSlotCell{rect.left() + kCellOffset, 0, kCellWidth, kRowHeight, title};
    }
    QCOMPARE(cells.size(), 5);
    for (const TimeSlotCell &cell : cells) {
        QVERIFY2(cell.title.startsWith(QStringLiteral("NOW ")), qPrintable(cell.title));
    }
    strip->SetCells(cells);
    // x is 650 in the list's coordinates: 70 of padding, two columns and 60 more, which is inside
    // column 2 and above the strip.
    const QPoint pointer(70 + 2 * kColumnWidth + 60, 100);
    // Sent to the list directly, so the picture does not depend on where the display's real
    // pointer is.
    QHoverEvent hover(QEvent::HoverMove, pointer, pointer);
    QCoreApplication::sendEvent(list, &hover);
    QVERIFY(list->Column(2)->ScrollBarShown());
    // Position 656 lies inside the cell of column 2, the column under the pointer.
    strip->SelectCellAt(2 * kColumnWidth + kCellOffset + 50);
    strip->show();
    QTest::qWait(50);
    QCoreApplication::processEvents();

    const QString difference = zeb::uitest::compareWithGolden(page.grab().toImage(), QStringLiteral("tvguide_columns"),
                                                              16, 0.01, QSize(669, 250));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestTvGuideGoldens::nowTiles() {
    QList<ChannelsItem *> channels;
    for (int i = 0; i < 50; ++i) {
        auto *channel = new ChannelsItem{};
        channel->logPicData = zeb::uitest::mallocCopy("DefaultLogo.png");
        channel->channelsName = zeb::uitest::mallocCopy("Kanal " + QByteArray::number(i + 1));
        channel->eventName = zeb::uitest::mallocCopy(QByteArray("\x15") + kTitles[i % 12]);
        // The times and the progress only vary the picture and do not depend on each other: tile
        // 13 shows 20:05 to 21:31 with a progress of 68.
        const QString start = QString::asprintf("%02d:%02d", 19 + i % 2, (i * 5) % 60);
        const QString end = QString::asprintf("%02d:%02d", 20 + i % 2, (i * 7) % 60);
        channel->startTimeChr = zeb::uitest::mallocCopy(start.toLatin1());
        channel->endTimeChr = zeb::uitest::mallocCopy(end.toLatin1());
        channel->progress = (i * 13) % 101;
        channels << channel;
    }
    TvGuideIconList tiles;
    tiles.setLineWidth(0);
    tiles.setFlow(QListView::LeftToRight);
    tiles.setWrapping(true);
    tiles.setResizeMode(QListView::Adjust);
    tiles.setMovement(QListView::Static);
    tiles.setWordWrap(true);
    for (ChannelsItem *channel : channels) tiles.AddTile(channel);
    // The records and their texts are freed before the tiles are first shown, so a tile must not
    // need its record after AddTile() returns.
    for (ChannelsItem *channel : channels) {
        for (char *text : {channel->logPicData, channel->channelsName, channel->eventName, channel->startTimeChr,
                           channel->endTimeChr}) {
            KS_Free(text);
        }
        delete channel;
    }
    tiles.resize(kPageWidth, 700);
    tiles.move(0, 0);
    tiles.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tiles));
    QTest::qWait(50);
    const QString difference =
        zeb::uitest::compareWithGolden(tiles.grab().toImage(), QStringLiteral("tvguide_now_tiles"), 16, 0.01, QSize(669, 350));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

ZEB_QTEST_MAIN(TestTvGuideGoldens)
#include "tst_tvguide_goldens.moc"
