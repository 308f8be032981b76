// The TV guide's channel columns on the X display (run under xvfb-run): a day page's 1338 x 600
// columns list of 50 columns, 26 programmes each between 6 blank rows above and 5 below, with the
// time-slot strip across it. Each figure is a median, next to a bare widget doing the same job in
// the same run:
// - a page step: the list scrolled sideways by one column and the strip's cells made again as the
//   day page makes them, until painted; against a QTableView of the same texts scrolled by 260 px;
// - a row step: one column scrolled by one row, until painted; against the table scrolled by a row;
// - the NOW tiles: all 50 tiles given a new title, span and progress, until painted; against a
//   QListWidget in icon mode on the tiles' grid whose 50 items get the same texts.
// The program's style sheet applies throughout.

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QListWidget>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

#include <cstring>
#include <deque>
#include <vector>

#include "ComponentPart.h"
#include "bench_report.h"
#include "dt_clock.h"
#include "epg_time.h"
#include "epgprogramslistdatabase.h"
#include "ks_task.h"
#include "paint_timing.h"
#include "playlistdatabase.h"
#include "tvguideiconlistitem.h"
#include "tvguideschedulelistitem.h"
#include "tvguidescheduletimeslotview.h"
#include "zebplayermanager.h"

using zeb::bench::bouncingPositions;
using zeb::bench::median;
using zeb::bench::TreePaintCounter;
using zeb::bench::untilPainted;

namespace {

constexpr int kChannels = 50;
// 26 programmes of 55 minutes cover 23 h 50 min, so channel 0 stays within the day. Channel 49
// starts 49 minutes later and ends at 00:39 of the next.
constexpr int kEvents = 26;
constexpr int kTopRows = 6;
constexpr int kBottomRows = 5;
// 37 rows, which at 40 px make 1480 px against a height of 600, so there is room for the row
// steps.
constexpr int kRows = kTopRows + kEvents + kBottomRows;
constexpr int kColumnWidth = 260;
constexpr int kRowHeight = 40;
constexpr int kWidth = 1338;
constexpr int kHeight = 600;
constexpr int kPageSteps = 49;
constexpr int kRowSteps = 25;
constexpr int kTileRuns = 21;
constexpr int kTileWidth = 260;
constexpr int kTileHeight = 172;

// The four style sheets of the built program, as the program applies them.
QString programStyleSheet() {
    const QString contents = QStringLiteral(TVGUIDE_BENCH_BUNDLE "/Contents/");
    QString sheet;
    // The sheets are joined in this order, and in Qt a later rule wins over an earlier one of
    // equal specificity, so the order affects the look.
    for (const char *name : {"colorStyle.qss", "fontStyle.qss", "iconStyle.qss", "layoutStyle.qss"}) {
        QFile file(contents + QStringLiteral("Resources/skin/") + QLatin1String(name));
        // A sheet that cannot be opened is skipped without a message; the figures would then come
        // from widgets with less styling.
        if (file.open(QIODevice::ReadOnly)) sheet += QString::fromUtf8(file.readAll());
    }
    // The inserted path ends in a slash, so "%1Resources/a.png" becomes
    // ".../Contents/Resources/a.png".
    return sheet.replace(QStringLiteral("%1"), contents);
}

// The event number comes first in the text although it is the second argument: titleOf(3, 7) gives
// "Sendung 7 auf Kanal 3".
QString titleOf(int channel, int event) { return QStringLiteral("Sendung %1 auf Kanal %2").arg(event).arg(channel); }

// The day's programmes of every channel, 55 minutes apart from 00:00.
struct Day {
    explicit Day(qint64 midnight) {
        for (int c = 0; c < kChannels; ++c) {
            TvGuideScheduleIconList::EventList list;
            for (int e = 0; e < kEvents; ++e) {
                // Each channel is shifted by one minute against the one before. Channel 2, event 3
                // starts 9900 + 120 = 10020 s after midnight, at 02:47.
                const qint64 start = midnight + e * 3300 + c * 60;
                int year, month, day, hour, minute, second;
                EPG_TransTimestampToDateTime(static_cast<u64>(start), &year, &month, &day, &hour, &minute, &second);
                names.push_back("\x15" + titleOf(c, e).toUtf8());
                starts.push_back(QString::asprintf("%02d:%02d", hour, minute).toLatin1());
                // The event takes raw pointers into the byte arrays just stored, so names and
                // starts must not be altered afterwards.
                events.push_back(EpgEventItem{names.back().data(), starts.back().data(), start, start + 3300, 3300});
                list << &events.back();
            }
            channels.push_back(list);
        }
    }
    // Deques, because push_back leaves existing elements in place. With a vector, growing would
    // move the events and break the addresses already put into the lists.
    std::deque<QByteArray> names;
    std::deque<QByteArray> starts;
    std::deque<EpgEventItem> events;
    std::vector<TvGuideScheduleIconList::EventList> channels;
};

// The strip's cells as an open day page makes them: one per column reaching into the list.
void rebuildStrip(TvGuideScheduleIconList &list, TvGuideScheduleTimeSlotView &strip) {
    QList<TimeSlotCell> cells;
    // 6 * 40 + 20 = 260, the vertical middle of the strip, which measureColumns places at y = 240.
    const int middle = kTopRows * kRowHeight + kRowHeight / 2;
    for (int c = 0; c < list.count(); ++c) {
        const QRect rect = list.visualItemRect(list.item(c));
        // Columns wholly off the left edge are skipped. As the columns run from left to right, the
        // first one beyond the right edge ends the loop.
        if (rect.right() < 0) continue;
        if (rect.left() > list.viewport()->width()) break;
        // GetRowTextAt is given a global position. The point lies on the column's left edge, so
        // its x is negative in the viewport when the column is partly scrolled out.
        const QPoint probe = list.viewport()->mapToGlobal(QPoint(rect.left(), middle));
        // The cell starts 86 px into its column: a column at x = 70 gets its cell at x = 156.
        cells << TimeSlotCell{rect.left() + 86, 0, 230, kRowHeight, list.Column(c)->GetRowTextAt(probe)};
    }
    strip.SetCells(cells);
}

void configureColumns(TvGuideScheduleIconList &list) {
    // The name must match the #listWidget selector in the next line, otherwise the side padding is
    // not applied.
    list.setObjectName(QStringLiteral("listWidget"));
    list.setStyleSheet(QStringLiteral("QListView#listWidget { padding:0px 50px 0px 70px}"));
    list.setFrameShape(QFrame::NoFrame);
    list.setFlow(QListView::LeftToRight);
    list.setWrapping(false);
    list.setResizeMode(QListView::Adjust);
    // Per-pixel scrolling makes the scroll bar's values pixels, so a step of kColumnWidth is one
    // column. The hidden bars can still be moved from code.
    list.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void measureColumns(const Day &day) {
    QWidget page;
    page.setFixedSize(kWidth, kHeight);
    // Being declared after their parent, the list and the strip are destroyed before it and detach
    // themselves, so the page does not delete them a second time.
    TvGuideScheduleIconList list(&page);
    configureColumns(list);
    list.setGeometry(page.rect());
    for (int c = 0; c < kChannels; ++c) {
        list.AddChannel(day.channels[static_cast<size_t>(c)]);
        list.InsertBlankRows(c, kTopRows);
        list.AppendBlankRows(c, kBottomRows);
    }
    // Created after the list, the strip lies above it among the page's children.
    TvGuideScheduleTimeSlotView strip(&page);
    strip.setFixedSize(kWidth, kRowHeight);
    strip.move(0, kTopRows * kRowHeight);
    page.show();
    // The layout has to be finished before the cells are made, because rebuildStrip reads the
    // columns' positions, and the scroll range used below depends on it as well.
    zeb::bench::settle();
    rebuildStrip(list, strip);
    strip.show();
    TreePaintCounter paints(&page);

    // Every step moves a whole column: the steps turn at either end of the list.
    std::vector<double> pageSteps;
    for (int value : bouncingPositions(kColumnWidth, list.horizontalScrollBar()->maximum(), kPageSteps)) {
        pageSteps.push_back(untilPainted(paints, [&] {
            // Scrolling comes first, since the cells are computed from the columns' new positions.
            list.horizontalScrollBar()->setValue(value);
            rebuildStrip(list, strip);
        }));
    }
    // Back at the left end, column 1 is in view again; scrolling it out of sight would give
    // nothing to paint. The strip is not made again during the row steps.
    list.horizontalScrollBar()->setValue(0);
    std::vector<double> rowSteps;
    QScrollBar *rows = list.Column(1)->RowList()->verticalScrollBar();
    for (int row : bouncingPositions(1, rows->maximum(), kRowSteps)) {
        rowSteps.push_back(untilPainted(paints, [&] { list.Column(1)->ScrollToRow(row); }));
    }

    // The bare table: the same texts, 260-px columns and 40-px rows.
    QStandardItemModel model(kRows, kChannels);
    for (int c = 0; c < kChannels; ++c) {
        for (int r = 0; r < kRows; ++r) {
            // Rows 0 to 5 give a negative e and stay blank, row 6 holds event 0, row 31 event 25,
            // and rows 32 to 36 are blank again.
            const int e = r - kTopRows;
            model.setItem(r, c, new QStandardItem(e >= 0 && e < kEvents ? titleOf(c, e) : QStringLiteral("   ")));
        }
    }
    QTableView table;
    table.setModel(&model);
    table.horizontalHeader()->hide();
    table.verticalHeader()->hide();
    table.horizontalHeader()->setDefaultSectionSize(kColumnWidth);
    table.verticalHeader()->setDefaultSectionSize(kRowHeight);
    // Without per-pixel mode the bar could count whole columns or rows, and steps of 260 and 40
    // would no longer mean one column and one row.
    table.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table.resize(kWidth, kHeight);
    // The page is hidden first so that it does not paint along with the table.
    page.hide();
    table.show();
    zeb::bench::settle();
    TreePaintCounter tablePaints(&table);
    std::vector<double> barePageSteps;
    for (int value : bouncingPositions(kColumnWidth, table.horizontalScrollBar()->maximum(), kPageSteps)) {
        barePageSteps.push_back(untilPainted(tablePaints, [&] { table.horizontalScrollBar()->setValue(value); }));
    }
    table.horizontalScrollBar()->setValue(0);
    std::vector<double> bareRowSteps;
    for (int value : bouncingPositions(kRowHeight, table.verticalScrollBar()->maximum(), kRowSteps)) {
        bareRowSteps.push_back(untilPainted(tablePaints, [&] { table.verticalScrollBar()->setValue(value); }));
    }
    table.hide();

    zeb::bench::report("columns_page_step_ms", median(pageSteps), "ms");
    zeb::bench::report("bare_table_step_ms", median(barePageSteps), "ms");
    zeb::bench::report("columns_page_step_ratio", median(pageSteps) / median(barePageSteps), "x");
    zeb::bench::report("columns_row_step_ms", median(rowSteps), "ms");
    zeb::bench::report("bare_table_row_step_ms", median(bareRowSteps), "ms");
}

// The KS_Malloc buffer, terminator included, belongs to the caller; measureTiles gives it back
// with KS_Free.
char *textOf(const QByteArray &bytes) {
    auto *text = static_cast<char *>(KS_Malloc(bytes.size() + 1));
    std::memcpy(text, bytes.constData(), static_cast<size_t>(bytes.size()) + 1);
    return text;
}

void measureTiles() {
    // Sized once and never grown, so the item addresses handed to the tiles stay valid.
    std::vector<ChannelsItem> channels(kChannels);
    for (int c = 0; c < kChannels; ++c) {
        ChannelsItem &item = channels[static_cast<size_t>(c)];
        // Zeroing matters because program() frees the old event and time texts before it sets new
        // ones; on its first call these are the null pointers left here.
        std::memset(&item, 0, sizeof item);
        item.logPicData = textOf("DefaultLogo.png");
        item.channelsName = textOf("Kanal " + QByteArray::number(c));
    }
    // Gives all channels the texts and progress of one run; logo and channel name stay. The old
    // buffers are freed, so a text pointer read from an item before the call must not be used
    // after it.
    auto program = [&](int run) {
        for (int c = 0; c < kChannels; ++c) {
            ChannelsItem &item = channels[static_cast<size_t>(c)];
            for (char *text : {item.eventName, item.startTimeChr, item.endTimeChr}) KS_Free(text);
            item.eventName = textOf("\x15" + titleOf(c, run).toUtf8());
            item.startTimeChr = textOf(QString::asprintf("%02d:%02d", run % 24, c % 60).toLatin1());
            item.endTimeChr = textOf(QString::asprintf("%02d:%02d", (run + 1) % 24, c % 60).toLatin1());
            // Stays within 0 to 100: run 14, channel 5 gives 103 % 101 = 2. From one run to the
            // next the value moves by 7 modulo 101, so no tile keeps its progress.
            item.progress = (run * 7 + c) % 101;
        }
    };
    program(0);
    TvGuideIconList tiles;
    tiles.setFlow(QListView::LeftToRight);
    tiles.setWrapping(true);
    tiles.setResizeMode(QListView::Adjust);
    tiles.setMovement(QListView::Static);
    for (const ChannelsItem &item : channels) tiles.AddTile(&item);
    tiles.resize(kWidth, kHeight);
    tiles.show();
    zeb::bench::settle();
    TreePaintCounter paints(&tiles);
    std::vector<double> refresh;
    // Starting at 1 makes the first refresh differ from the texts of program(0) that the tiles
    // were created with.
    for (int run = 1; run <= kTileRuns; ++run) {
        // New texts are prepared before the clock starts, so only UpdateTile and the painting are
        // timed.
        program(run);
        refresh.push_back(untilPainted(paints, [&] {
            for (int c = 0; c < kChannels; ++c) tiles.UpdateTile(c, &channels[static_cast<size_t>(c)]);
        }));
    }
    tiles.hide();

    QListWidget bare;
    bare.setViewMode(QListView::IconMode);
    bare.setGridSize(QSize(kTileWidth, kTileHeight));
    bare.setResizeMode(QListView::Adjust);
    // Icon mode lets items be moved freely by default; Static keeps them on the grid.
    bare.setMovement(QListView::Static);
    for (int c = 0; c < kChannels; ++c) bare.addItem(QString());
    bare.resize(kWidth, kHeight);
    bare.show();
    zeb::bench::settle();
    TreePaintCounter barePaints(&bare);
    std::vector<double> bareRefresh;
    for (int run = 1; run <= kTileRuns; ++run) {
        program(run);
        bareRefresh.push_back(untilPainted(barePaints, [&] {
            // All 50 items are set, as with the tiles, though only about 5 columns by 4 rows of
            // the 260 x 172 grid fit into the window. Joining the title and times is part of the
            // timed work here.
            for (int c = 0; c < kChannels; ++c) {
                const ChannelsItem &item = channels[static_cast<size_t>(c)];
                bare.item(c)->setText(titleOf(c, run) + QLatin1Char('\n') + QString::fromLatin1(item.startTimeChr) +
                                      QStringLiteral(" - ") + QString::fromLatin1(item.endTimeChr));
            }
        }));
    }
    // The five texts of a channel are released only now, since both refresh loops read them. The
    // structs themselves go with the vector.
    for (ChannelsItem &item : channels) {
        for (char *text : {item.logPicData, item.channelsName, item.eventName, item.startTimeChr, item.endTimeChr}) {
            KS_Free(text);
        }
    }
    zeb::bench::report("now_tiles_refresh_ms", median(refresh), "ms");
    zeb::bench::report("bare_icons_refresh_ms", median(bareRefresh), "ms");
    zeb::bench::report("now_tiles_refresh_ratio", median(refresh) / median(bareRefresh), "x");
}

}  // namespace

int main(int argc, char **argv) {
    QTemporaryDir home;
    // The variables are set before the application and the player manager start, so paths derived
    // from them lead into the temporary directory. QTemporaryDir removes it when main returns.
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/config")));
    QApplication application(argc, argv);
    ZebPlayerManager::GetInstance()->Init();
    application.setStyleSheet(programStyleSheet());
    // The clock is set to noon before it is read back, so that 12 * 3600 s less is the midnight
    // Day counts from. Another hour here would need the same change in that subtraction.
    const KS_WallTime_t wall{2026, 12, 13, 0, 12, 0, 0};
    dt_set_local_time(&wall);
    const qint64 now = static_cast<qint64>(EPG_GetCurrentTimeStamp());
    const Day day(now - 12 * 3600);
    measureColumns(day);
    measureTiles();
    // By now both measuring functions have returned and their widgets are gone, so none outlives
    // the player manager.
    ZebPlayerManager::DestroyInstance();
    return 0;
}
