// The wizard's pages on the X display, against small golden pictures.

#include <QFile>
#include <QLabel>
#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "initialview.h"
#include "search.h"
#include "zeb_uitest.h"
#include "zebplayermanager.h"

// Each data row of pages() builds a fresh wizard, fills it with fixed texts and channels, and
// compares a grab of it with a stored picture. The last test needs no stored picture: it compares
// pixels of one grab with each other.
class TestInitialViewGoldens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void pages_data();
    void pages();
    void skinnedPagesShowNoBands();

private:
    // Runs the event loop for about 100 ms in four turns, so that layouts and repaints caused by
    // one turn are handled in the next.
    static void settle() {
        for (int i = 0; i < 4; ++i) QTest::qWait(25);
    }
};

void TestInitialViewGoldens::initTestCase() { ZebPlayerManager::GetInstance()->Init(); }

void TestInitialViewGoldens::pages_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("tiles");
    // Pages 0 to 8 make nine rows without tiles; the two rows below add pages filled with channels
    // at half the size.
    for (int page = 0; page <= 8; ++page)
        QTest::addRow("page %d, 1920x1080", page) << page << QSize(1920, 1080) << 0;
    QTest::newRow("page 5, ten tiles, 960x540") << 5 << QSize(960, 540) << 10;
    QTest::newRow("page 6, ten tiles, 960x540") << 6 << QSize(960, 540) << 10;
}

void TestInitialViewGoldens::pages() {
    QFETCH(int, page);
    QFETCH(QSize, size);
    QFETCH(int, tiles);
    InitialView view;
    view.resize(size);
    // The smaller ratio is used, so the content fits both ways: 960x540 gives 0.5 for each side.
    view.SetScale(std::min(size.width() / 1920.0, size.height() / 1080.0));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Fixed identifiers and versions keep the picture the same on each machine.
    view.SetStickId(QStringLiteral("12345678901"));
    view.SetSoftwareVersion(QStringLiteral("1.0.0"));
    view.SetFirmwareVersion(QStringLiteral("0427"));
    if (tiles > 0) {
        view.on_ChannelsearchButton_clicked();
        settle();
        auto info = std::make_unique<SearchProgressInfo_t>();
        // Fields and names not set below are zero or empty.
        std::memset(info.get(), 0, sizeof *info);
        info->m_bKind = 1;
        info->m_bPercent = 60;
        info->m_wTvCount = static_cast<u16>(tiles);
        for (int i = 0; i < tiles; ++i) std::snprintf(info->m_pbTvNames[i], SEARCH_NAME_SIZE, "Kanal %d", i);
        view.SetSearchCount(tiles);
        view.SetSearchProgress(60);
        view.AddSearchChannelNodes(info.get());
    }
    // Comes after the tiles are added, so the requested page is the one grabbed whatever the
    // search calls have shown.
    view.ShowPage(page);
    settle();
    // Set after the page has settled; the next settle() lets it be painted before the grab.
    if (page == 0) view.SetStartWaitingPixmap(12);
    settle();
    // An empty string means a match, otherwise it is the message to print. The name holds page and
    // size, as in "initialview_page5_960x540".
    const QString failure = zeb::uitest::compareWithGolden(
        view.grab().toImage(), QStringLiteral("initialview_page%1_%2x%3").arg(page).arg(size.width()).arg(size.height()));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

// Under the program's colours, whose window colour applies to every widget, the labels and plain
// containers of a page must let the page's own background through.
void TestInitialViewGoldens::skinnedPagesShowNoBands() {
    QFile colours(QStringLiteral(ZEB_BUNDLE_DIR "/Contents/Resources/skin/colorStyle.qss"));
    QVERIFY(colours.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(colours.readAll()));
    InitialView view;
    view.resize(1920, 1080);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.ShowPage(1);
    settle();
    const QImage image = view.grab().toImage();
    // The sheet applies to the whole application, so it is taken off as soon as the picture
    // exists, before a check below can return early.
    qApp->setStyleSheet(QString());
    // Column 48 of a picture 1920 wide, near the left edge.
    const int x = image.width() / 40;
    for (const char *name : {"welcomeTitle", "welcomeSubtitle", "serachTitle"}) {
        const auto *label = view.findChild<QLabel *>(QLatin1String(name));
        QVERIFY(label && label->isVisible());
        // The label's position is relative to its parent and has to be mapped to the wizard, whose
        // pixels the grab holds.
        const QRect area(label->mapTo(&view, QPoint(0, 0)), label->size());
        const QColor inside = image.pixelColor(x, area.center().y());
        const QColor above = image.pixelColor(x, area.top() - 4);
        // The largest difference of the three colour channels counts: a red differing by 6 passes,
        // one by 7 fails.
        const int difference = std::max({std::abs(inside.red() - above.red()), std::abs(inside.green() - above.green()),
                                         std::abs(inside.blue() - above.blue())});
        QVERIFY2(difference <= 6, qPrintable(QStringLiteral("%1: %2 beside the label, %3 above it")
                                                 .arg(QLatin1String(name), inside.name(), above.name())));
    }
}

ZEB_QTEST_MAIN(TestInitialViewGoldens)
#include "tst_initialview_goldens.moc"
