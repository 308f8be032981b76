// The TV guide's time-slot strip on the offscreen platform, read from grabbed pictures: the
// background and the two end bands, the highlighted cell and how it survives new cells, titles
// left-aligned as they are, "No data" centred for a blank cell, and which cell holds an x.

#include <QtTest>

#include "tvguidescheduletimeslotview.h"
#include "zeb_uitest.h"

namespace {

const QRgb kStrip = qRgb(0x21, 0x31, 0x4d);
const QRgb kSelected = qRgb(0x90, 0x98, 0xa6);
constexpr int kWidth = 800;
constexpr int kHeight = 40;
// Antialiased text has a few pixels of the highlight's grey; a highlighted cell has thousands.
constexpr int kStrayPixels = 60;

TimeSlotCell cell(int x, const QString &title, int width = 230) { return TimeSlotCell{x, 0, width, kHeight, title}; }

// Cells as a day page makes them for columns starting at the viewport's 0, 260 and 520.
QList<TimeSlotCell> threeCells() {
    return {cell(86, QStringLiteral("20:15 Tatort")), cell(346, QStringLiteral("   ")),
            cell(606, QStringLiteral("NOW Tagesschau"))};
}

// Pixels that are neither of the strip's two fills: the drawn text.
QRect inkBox(const QImage &image, const QRect &within) {
    QRect box;
    for (int y = within.top(); y <= within.bottom(); ++y) {
        for (int x = within.left(); x <= within.right(); ++x) {
            const QRgb p = image.pixel(x, y) | 0xff000000u;
            if (qRed(p) > 0xc0 && qGreen(p) > 0xc0 && qBlue(p) > 0xc0) box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

int countOf(const QImage &image, QRgb colour, const QRect &within) {
    int n = 0;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x) n += (image.pixel(x, y) & 0xffffffu) == (colour & 0xffffffu);
    return n;
}

}  // namespace

class TestTvGuideScheduleTimeSlotView : public QObject {
    Q_OBJECT

private slots:
    void form();
    void emptyStripIsBackgroundOnly();
    void titlesAndNoData();
    void selectionSurvivesNewCells();
    void gapKeepsTheSelection();
    void nowCellIsTheFirstHoldingCell_data();
    void nowCellIsTheFirstHoldingCell();
    void bandsCoverTheCellsEnds();

private:
    QImage paint(TvGuideScheduleTimeSlotView &strip) {
        strip.resize(kWidth, kHeight);
        return strip.grab().toImage();
    }
};

void TestTvGuideScheduleTimeSlotView::form() {
    TvGuideScheduleTimeSlotView strip;
    QCOMPARE(strip.objectName(), QStringLiteral("TvGuideScheduleTimeSlotView"));
    QCOMPARE(strip.size(), QSize(400, 300));
    QVERIFY(strip.hasMouseTracking());
    QCOMPARE(strip.focusPolicy(), Qt::StrongFocus);
    QVERIFY(strip.testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(strip.testAttribute(Qt::WA_TransparentForMouseEvents));
    QVERIFY(strip.testAttribute(Qt::WA_Hover));
    QCOMPARE(strip.SelectedIndex(), -1);
}

void TestTvGuideScheduleTimeSlotView::emptyStripIsBackgroundOnly() {
    TvGuideScheduleTimeSlotView strip;
    const QImage image = paint(strip);
    QCOMPARE(countOf(image, kStrip, image.rect()), kWidth * kHeight);
}

void TestTvGuideScheduleTimeSlotView::titlesAndNoData() {
    TvGuideScheduleTimeSlotView strip;
    strip.SetCells({cell(100, QStringLiteral("  x")), cell(400, QStringLiteral("   "))});
    const QImage image = paint(strip);
    // "  x": drawn as it is, so the x stands one or two blanks right of the cell's left edge.
    const QRect x = inkBox(image, QRect(100, 0, 230, kHeight));
    QVERIFY(!x.isEmpty());
    QVERIFY2(x.left() > 100 + 2 && x.left() < 100 + 30, qPrintable(QString::number(x.left())));
    QVERIFY(x.width() < 20);
    // A blank cell: "No data", centred in the cell.
    const QRect noData = inkBox(image, QRect(400, 0, 230, kHeight));
    QVERIFY(noData.width() > 40);
    QVERIFY2(qAbs(noData.center().x() - (400 + 115)) <= 3, qPrintable(QString::number(noData.center().x())));
    QVERIFY(qAbs(noData.center().y() - kHeight / 2) <= 3);
    // Outside the cells only the strip's fill.
    QCOMPARE(countOf(image, kStrip, QRect(0, 0, 100, kHeight)), 100 * kHeight);
    QVERIFY(countOf(image, kSelected, image.rect()) < kStrayPixels);
}

void TestTvGuideScheduleTimeSlotView::selectionSurvivesNewCells() {
    TvGuideScheduleTimeSlotView strip;
    strip.SetCells(threeCells());
    QCOMPARE(strip.SelectedIndex(), -1);
    QVERIFY(countOf(paint(strip), kSelected, QRect(0, 0, kWidth, kHeight)) < kStrayPixels);

    strip.SelectCellAt(346 + 229);
    QCOMPARE(strip.SelectedIndex(), 1);
    QImage image = paint(strip);
    QVERIFY(countOf(image, kSelected, QRect(346, 0, 230, kHeight)) > 230 * kHeight / 2);
    QVERIFY(countOf(image, kSelected, QRect(0, 0, 346, kHeight)) < kStrayPixels);

    // One cell only: the index stays, and nothing is highlighted past the list.
    strip.SetCells({cell(86, QStringLiteral("20:15 Tatort"))});
    QCOMPARE(strip.SelectedIndex(), 1);
    QVERIFY(countOf(paint(strip), kSelected, QRect(0, 0, kWidth, kHeight)) < kStrayPixels);

    // Cells again: the cell at that index is the highlighted one.
    QList<TimeSlotCell> moved = threeCells();
    for (TimeSlotCell &c : moved) c.x -= 40;
    strip.SetCells(moved);
    image = paint(strip);
    QVERIFY(countOf(image, kSelected, QRect(306, 0, 230, kHeight)) > 230 * kHeight / 2);
    QVERIFY(countOf(image, kSelected, QRect(536, 0, kWidth - 536 - 50, kHeight)) < kStrayPixels);
}

void TestTvGuideScheduleTimeSlotView::gapKeepsTheSelection() {
    TvGuideScheduleTimeSlotView strip;
    strip.SetCells(threeCells());
    // Before any hit: a gap selects nothing.
    strip.SelectCellAt(86 + 230 + 10);
    QCOMPARE(strip.SelectedIndex(), -1);
    strip.SelectCellAt(86);
    QCOMPARE(strip.SelectedIndex(), 0);
    for (int x : {86 + 230, 86 + 230 + 29, 10, 2000, -5}) {
        strip.SelectCellAt(x);
        QCOMPARE(strip.SelectedIndex(), 0);
    }
    strip.SelectCellAt(606);
    QCOMPARE(strip.SelectedIndex(), 2);
}

void TestTvGuideScheduleTimeSlotView::nowCellIsTheFirstHoldingCell_data() {
    QTest::addColumn<int>("x");
    QTest::addColumn<bool>("now");
    QTest::newRow("scheduled cell") << 100 << false;
    QTest::newRow("overlap: the first cell decides") << 200 << false;
    QTest::newRow("running cell beyond the overlap") << 300 << true;
    QTest::newRow("blank cell") << 500 << false;
    QTest::newRow("no cell") << 700 << false;
    QTest::newRow("title merely containing NOW") << 900 << false;
}

void TestTvGuideScheduleTimeSlotView::nowCellIsTheFirstHoldingCell() {
    QFETCH(int, x);
    QFETCH(bool, now);
    TvGuideScheduleTimeSlotView strip;
    strip.SetCells({cell(50, QStringLiteral("20:15 Tatort"), 200), cell(150, QStringLiteral("NOW Tagesschau"), 200),
                    cell(400, QStringLiteral("   "), 200), cell(850, QStringLiteral("21:00 KNOW NOW"), 200)});
    QCOMPARE(strip.IsNowCellAt(x), now);
}

void TestTvGuideScheduleTimeSlotView::bandsCoverTheCellsEnds() {
    TvGuideScheduleTimeSlotView strip;
    // A highlighted cell reaching into the left 70 px, another into the right 50 px.
    strip.SetCells({cell(30, QStringLiteral("   ")), cell(kWidth - 120, QStringLiteral("   "))});
    strip.SelectCellAt(40);
    QImage image = paint(strip);
    QCOMPARE(countOf(image, kStrip, QRect(0, 0, 70, kHeight)), 70 * kHeight);
    QVERIFY(countOf(image, kSelected, QRect(70, 0, 190, kHeight)) > 150 * kHeight / 2);
    strip.SelectCellAt(kWidth - 100);
    image = paint(strip);
    QCOMPARE(countOf(image, kStrip, QRect(kWidth - 50, 0, 50, kHeight)), 50 * kHeight);
    QVERIFY(countOf(image, kSelected, QRect(kWidth - 120, 0, 70, kHeight)) > 70 * kHeight / 2);
}

ZEB_QTEST_MAIN(TestTvGuideScheduleTimeSlotView)
#include "tst_tvguidescheduletimeslotview.moc"
