// The teletext view in the whole window on the X display, the virtual stick serving a folder: the
// scan, the channel, teletext opened as the media panel opens it (play task command 3 with the
// stream's entry), then the view as the window shows it and the keys and buttons a user presses.
//
// The Italian capture served alone: page 700 typed in; each cell of rows 1 to 23 of the picture
// the viewport received has libzvbi's colours and, as ink, the project font's glyph of libzvbi's
// character; on the screen each cell shows its background. The demo set: pages 100, 101 and back,
// a small golden of page 101, the picture through the transparent page, a channel change, Esc in
// full screen with the page entry focused. The middleware starts once per process: each case runs
// in a child on an X server of its own.

#include <libzvbi.h>

#include <QDir>
#include <QFile>
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <QtTest>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "dvbtext.h"
#include "play.h"
#include "playlistdatabase.h"
#include "programstart.h"
#include "settings.h"
#include "st_api.h"
#include "st_frame.h"
#include "st_teletext.h"
#include "ttx_captures.h"
#include "tst_zebplayer_demo.h"
#include "tst_zebplayer_support.h"
#include "vstick_control.h"
#include "zeb_uitest.h"
#include "zebplayer.h"
#include "zebplayermanager.h"
#include "zebteletextdrawpixmap.h"
#include "zebteletextview.h"
#include "zebteletextviewport.h"

namespace {

using zeb::uitest::waitFor;

constexpr int kStickWaitMs = 20000;
constexpr int kScanWaitMs = 180000;
constexpr int kZapWaitMs = 20000;
constexpr int kPageWaitMs = 5000;
constexpr int kCarouselWaitMs = 15000;
// The demo carousel goes round magazine 1 in under 3 s.
constexpr int kCarouselMs = 3500;
constexpr unsigned kFastRate = 40000000;
constexpr int kCellW = TTX_CELL_WIDTH;
constexpr int kCellH = TTX_LINE_HEIGHT;
constexpr int kW = ZebTeletextDrawPixmap::kPageWidth;

const char *const kCapture = "it-dvbt-mux-mpeg2-hevc-mp2-teletext.ts";
constexpr unsigned kCaptureKHz = 498000;
constexpr u16 kRai3TeletextPid = 0x242;
const QString kRai3 = QStringLiteral("Rai 3 TGR Emilia Romagna");
constexpr unsigned kZebEins = 0x0101;
constexpr unsigned kZebZwei = 0x0102;
constexpr u16 kZebEinsTeletextPid = 0x0114;

QString streamsDir() {
    const QByteArray dir = qgetenv("ZEB_STREAMS_DIR");
    return dir.isEmpty() ? QStringLiteral(ZEB_STREAMS_DIR) : QString::fromLocal8Bit(dir);
}

QRgb rgbOf(const u8 *palette, int index) {
    const u8 *c = palette + 4 * index;
    return qRgb(c[0], c[1], c[2]);
}

QString colourText(QRgb c) { return QStringLiteral("#%1").arg(c & 0xFFFFFF, 6, 16, QLatin1Char('0')); }

// The ink rows of a cell of the picture: pixels of the ink colour, leftmost in bit 15.
std::array<u16, kCellH> inkOf(const QImage &picture, int col, int row, QRgb ink) {
    std::array<u16, kCellH> rows{};
    for (int line = 0; line < kCellH; ++line) {
        for (int px = 0; px < kCellW; ++px) {
            if ((picture.pixel(col * kCellW + px, row * kCellH + line) & 0xFFFFFF) == (ink & 0xFFFFFF))
                rows[line] |= static_cast<u16>(0x8000u >> px);
        }
    }
    return rows;
}

// The text of header columns first to last as the project font reads them back ('?' for none).
QString headerText(const QImage &picture, int first, int last) {
    QString text;
    for (int col = first; col <= last; ++col) {
        const QRgb paper = picture.pixel(col * kCellW, 0);
        std::array<u16, kCellH> rows{};
        for (int line = 0; line < kCellH; ++line)
            for (int px = 0; px < kCellW; ++px)
                if (picture.pixel(col * kCellW + px, line) != paper) rows[line] |= static_cast<u16>(0x8000u >> px);
        QChar found = QLatin1Char('?');
        for (int g = 1; g < 256; ++g) {
            const u32 cp = module_teletextCodePointOf(static_cast<u8>(g));
            if (!cp) continue;
            const u16 *glyph = module_teletextGlyphRows(TTX_FONT_ALPHA, static_cast<u8>(g));
            if (std::equal(rows.begin(), rows.end(), glyph)) {
                found = QChar(cp);
                break;
            }
        }
        text += found;
    }
    return text;
}

// libzvbi's page of one PID of a capture, decoded from every data unit of the file.
class ZvbiPage {
public:
    ZvbiPage(const std::string &path, u16 pid, int bcdPage) {
        decoder_ = vbi_decoder_new();
        vbi_teletext_set_level(decoder_, VBI_WST_LEVEL_1);
        vbi_teletext_set_default_region(decoder_, 0);
        // libzvbi keeps the pages it completes only for a handler of their event.
        vbi_event_handler_register(decoder_, VBI_EVENT_TTX_PAGE, [](vbi_event *, void *) {}, nullptr);
        double time = 0;
        for (const auto &pes : ttxtest::capturePes(path, pid)) {
            if (pes.size() < 9 || pes[3] != 0xBD || pes.size() <= 9u + pes[8]) continue;
            for (size_t at = 9u + pes[8] + 1; at + 2 <= pes.size(); at += 2u + pes[at + 1]) {
                const u8 *unit = &pes[at];
                if ((unit[0] != 0x02 && unit[0] != 0x03) || unit[1] != 44 || at + TTX_UNIT_SIZE > pes.size()) continue;
                vbi_sliced sliced{};
                sliced.id = VBI_SLICED_TELETEXT_B;
                sliced.line = unit[2] & 0x1F;
                for (int i = 0; i < 42; ++i) sliced.data[i] = reverse(unit[4 + i]);
                time += 0.04;
                vbi_decode(decoder_, &sliced, 1, time);
            }
        }
        fetched_ = vbi_fetch_vt_page(decoder_, &page_, bcdPage, VBI_ANY_SUBNO, VBI_WST_LEVEL_1, 25, FALSE);
        if (fetched_) {
            pixels_.resize(static_cast<size_t>(page_.columns) * 12 * page_.rows * 10);
            vbi_draw_vt_page_region(&page_, VBI_PIXFMT_RGBA32_LE, pixels_.data(), page_.columns * 12 * 4, 0, 0,
                                    page_.columns, page_.rows, TRUE, TRUE);
        }
    }
    ~ZvbiPage() {
        if (fetched_) vbi_unref_page(&page_);
        vbi_decoder_delete(decoder_);
    }
    bool fetched() const { return fetched_; }

    // What differs in a cell of the viewport's picture (rows 1 to 23); empty when nothing does.
    QString compareCell(const QImage &picture, const u8 *palette, int row, int col) const {
        const vbi_char ac = page_.text[row * page_.columns + col];
        const QRgb paper = zvbiColour(ac.background);
        // A flashing character shows in the engine's flash entry of the colour pair.
        const QRgb ink = ac.flash ? rgbOf(palette, (40 + 8 * ac.background + ac.foreground) & 0xFF) : zvbiColour(ac.foreground);
        QString out;
        for (int line = 0; line < kCellH && out.isEmpty(); ++line) {
            for (int px = 0; px < kCellW; ++px) {
                const QRgb shown = picture.pixel(col * kCellW + px, row * kCellH + line) & 0xFFFFFF;
                if (shown != (paper & 0xFFFFFF) && shown != (ink & 0xFFFFFF)) {
                    out = QStringLiteral("%1 is neither paper %2 nor ink %3").arg(colourText(shown), colourText(paper), colourText(ink));
                    break;
                }
            }
        }
        if (!out.isEmpty() || (paper & 0xFFFFFF) == (ink & 0xFFFFFF)) return out;
        if (inkOf(picture, col, row, ink) != expectedInk(ac, row, col)) out = QStringLiteral("ink is not the glyph of U+%1").arg(ac.unicode, 4, 16, QLatin1Char('0'));
        return out;
    }

    // The paper colour of a cell.
    QRgb paperOf(int row, int col) const { return zvbiColour(page_.text[row * page_.columns + col].background); }

private:
    static u8 reverse(u8 b) {
        u8 r = 0;
        for (int i = 0; i < 8; ++i) r |= static_cast<u8>(((b >> i) & 1) << (7 - i));
        return r;
    }
    QRgb zvbiColour(int index) const {
        // Red in the low byte.
        const vbi_rgba c = page_.color_map[index];
        return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    }
    std::array<u16, kCellH> expectedInk(const vbi_char &ac, int row, int col) const {
        std::array<u16, kCellH> rows{};
        if (ac.unicode >= 0xEE00 && ac.unicode < 0xEF00) {
            // Mosaics: libzvbi's own 12 x 10 drawing of the cell, its lines doubled.
            const uint32_t fg = page_.color_map[ac.foreground];
            for (int line = 0; line < kCellH; ++line) {
                for (int px = 0; px < kCellW; ++px) {
                    const uint32_t p = pixels_[static_cast<size_t>(row * 10 + line / 2) * page_.columns * 12 + col * 12 + px];
                    if ((p & 0xFFFFFF) == (fg & 0xFFFFFF)) rows[line] |= static_cast<u16>(0x8000u >> px);
                }
            }
            return rows;
        }
        const u8 glyph = module_teletextGlyphOf(ac.unicode);
        if (!glyph) return rows;
        const u16 *font = module_teletextGlyphRows(TTX_FONT_ALPHA, glyph);
        for (int line = 0; line < kCellH; ++line) {
            switch (ac.size) {
            case VBI_DOUBLE_HEIGHT: rows[line] = font[line / 2]; break;
            case VBI_DOUBLE_HEIGHT2: rows[line] = font[kCellH / 2 + line / 2]; break;
            default: rows[line] = font[line]; break;
            }
        }
        return rows;
    }

    vbi_decoder *decoder_ = nullptr;
    vbi_page page_{};
    bool fetched_ = false;
    std::vector<uint32_t> pixels_;
};

}  // namespace

class TestZebTeletextViewEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void inChild_data();
    void inChild();
    void storedModeAtStart_data();
    void storedModeAtStart();

    void childItalianPage700();
    void childDemoPagesModesAndChannelChange();
    void childStoredModeAtStart();

private:
    // The window started on the stick serving `folder`, the folder scanned and the first channel
    // playing; null when a step failed.
    std::unique_ptr<ZebPlayer> startAndScan(const QString &folder, int minimumServices);
    // Plays the shown list's row of the service (by id, or by name when the id is 0) and opens its
    // teletext as the media panel does, then shows the view.
    bool playAndOpenTeletext(ZebPlayer *w, unsigned serviceId, const QString &name, u16 pid);
    static int rowOf(unsigned serviceId, const QString &name);
    [[noreturn]] static void endChild();
};

void TestZebTeletextViewEndToEnd::initTestCase() {
    zeb::uitest::closeModuleMenusAsShown();
    if (zeb::uitest::isChild()) return;
    QVERIFY(zeb::uitest::installBuiltBundle());
    const QString tmp = zeb::uitest::homePath() + QStringLiteral("/tmp");
    QDir().mkpath(tmp);
    qputenv("TMPDIR", QFile::encodeName(tmp));
}

void TestZebTeletextViewEndToEnd::inChild_data() {
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("needs");
    QTest::newRow("Italian page 700") << "childItalianPage700" << QString::fromLatin1(kCapture);
    QTest::newRow("demo pages, modes, channel change") << "childDemoPagesModesAndChannelChange" << QString();
}

void TestZebTeletextViewEndToEnd::inChild() {
    if (zeb::uitest::isChild()) QSKIP("the parent's case");
    QFETCH(QString, function);
    QFETCH(QString, needs);
    if (!needs.isEmpty() && !QFile::exists(streamsDir() + QLatin1Char('/') + needs))
        QSKIP(qPrintable(QStringLiteral("the capture %1 is not in %2").arg(needs, streamsDir())));
    QCOMPARE(zeb::uitest::runOnOwnDisplay(function, QStringLiteral("1920x1080"), 600000), 0);
}

// The window applies the stored teletext mode when it starts ("missing" leaves a key out).
void TestZebTeletextViewEndToEnd::storedModeAtStart_data() {
    QTest::addColumn<QString>("fullScreen");
    QTest::addColumn<QString>("transparent");
    QTest::addColumn<QString>("mode");
    QTest::newRow("nothing stored") << "missing" << "missing" << "full screen";
    QTest::newRow("full screen") << "true" << "false" << "full screen";
    QTest::newRow("transparent") << "false" << "true" << "transparent";
    QTest::newRow("transparent, full screen missing") << "missing" << "true" << "transparent";
    QTest::newRow("neither") << "false" << "false" << "neither";
}

void TestZebTeletextViewEndToEnd::storedModeAtStart() {
    QFETCH(QString, fullScreen);
    QFETCH(QString, transparent);
    QFETCH(QString, mode);
    qputenv("ZEB_TEST_TELETEXT_MODE", QStringLiteral("%1;%2;%3").arg(fullScreen, transparent, mode).toUtf8());
    QCOMPARE(zeb::uitest::runOnOwnDisplay(QStringLiteral("childStoredModeAtStart"), QStringLiteral("1920x1080"), 120000), 0);
}

void TestZebTeletextViewEndToEnd::childStoredModeAtStart() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    const QStringList row = qEnvironmentVariable("ZEB_TEST_TELETEXT_MODE").split(QLatin1Char(';'));
    QCOMPARE(row.size(), 3);
    ZebPlayerManager::GetInstance()->Init();
    QSettings *settings = Settings::Get();
    settings->beginGroup(QStringLiteral("TeleTextSetting"));
    const char *keys[] = {"FullScreenChecked", "TransParentChecked"};
    for (int i = 0; i < 2; ++i) {
        if (row.at(i) != QLatin1String("missing")) settings->setValue(QLatin1String(keys[i]), row.at(i) == QLatin1String("true"));
    }
    settings->endGroup();
    settings->sync();
    std::unique_ptr<ZebPlayer> window = zeb::uitest::buildWindow();
    auto *view = window->findChild<ZebTeletextView *>(QStringLiteral("ZebTeletextView"));
    QVERIFY(view);
    const QList<QAction *> modes = view->findChild<QMenu *>()->actions();
    const QString &mode = row.at(2);
    QCOMPARE(modes.at(0)->isChecked(), mode == QLatin1String("full screen"));
    QCOMPARE(modes.at(1)->isChecked(), mode == QLatin1String("transparent"));
    QCOMPARE(view->Viewport()->BackgroundAlpha(), mode == QLatin1String("transparent") ? 0 : 255);
    endChild();
}

void TestZebTeletextViewEndToEnd::endChild() { ProgramExit(QTest::currentTestFailed() ? 1 : 0); }

std::unique_ptr<ZebPlayer> TestZebTeletextViewEndToEnd::startAndScan(const QString &folder, int minimumServices) {
    if (vstick_configure(QFile::encodeName(folder).constData()) != 0) return nullptr;
    vstick_set_reset_absence_ms(100);
    vstick_set_pacing(VSTICK_PACE_FIXED, kFastRate);
    char name[] = "tst_zebteletextview_e2e";
    char *argv[] = {name, nullptr};
    std::unique_ptr<ZebPlayer> window;
    if (ProgramStart(1, argv, window) != 0) return nullptr;
    zeb::uitest::MiddlewareReports::attach();
    ZebPlayer *w = window.get();
    if (!waitFor([&] { return w->StickState() == 2; }, kStickWaitMs)) return nullptr;
    zeb::uitest::leaveFirstRun(w);
    w->move(0, 0);
    w->resize(1338, 753);
    w->AutoSearchSearchBtClicked();
    PlayListDataBase *shown = PlayListDataBase::GetCurrentPlayList();
    if (!waitFor([&] { return zeb::uitest::MiddlewareReports::scanOver() && shown->GetCount() >= minimumServices; },
                 kScanWaitMs))
        return nullptr;
    // Watching from here on, in real time.
    vstick_set_pacing(VSTICK_PACE_PCR, kFastRate);
    w->GetStartPro();
    // A list built before the hand-over to watching only tunes, with the "not ready" notice.
    w->HideMessageBox();
    w->activateWindow();
    if (!QTest::qWaitForWindowActive(w, 5000)) return nullptr;
    return window;
}

int TestZebTeletextViewEndToEnd::rowOf(unsigned serviceId, const QString &name) {
    PlayListDataBase *shown = PlayListDataBase::GetCurrentPlayList();
    for (int i = 0; i < shown->GetCount(); ++i) {
        const PlaylistItemInfo *entry = shown->GetItemInfo(i);
        if (serviceId && entry->pServiceInfo->m_stService.m_dwServiceId == serviceId) return i;
        if (!serviceId && entry->pChannelsItem && entry->pChannelsItem->channelsName &&
            DvbStringToQString(entry->pChannelsItem->channelsName,
                               static_cast<int>(qstrnlen(entry->pChannelsItem->channelsName, SERVICE_NAME_MAX))) == name)
            return i;
    }
    return -1;
}

bool TestZebTeletextViewEndToEnd::playAndOpenTeletext(ZebPlayer *w, unsigned serviceId, const QString &name, u16 pid) {
    const int row = rowOf(serviceId, name);
    if (row < 0) return false;
    const unsigned id = PlayListDataBase::GetCurrentPlayList()->GetItemInfo(row)->pServiceInfo->m_stService.m_dwServiceId;
    const size_t from = zeb::uitest::MiddlewareReports::decoderStarts().size();
    w->PlaylistItemClicked(row);
    DecoderEsInfo_t started{};
    if (!zeb::uitest::MiddlewareReports::waitForStart(id, from, kZapWaitMs, &started)) return false;
    MoreInfoEntry_t teletext{};
    teletext.kind = MORE_INFO_TELETEXT;
    teletext.pid = pid;
    teletext.streamType = 0x06;
    if (PLAY_SendMsg(PLAY_CMD_TELETEXT_OPEN, &teletext, sizeof teletext) != 1) return false;
    if (!waitFor([] { return module_GetObjectType() == TELECAPTION_MODE; }, kZapWaitMs)) return false;
    w->ShowTeletextView();
    return true;
}

void TestZebTeletextViewEndToEnd::childItalianPage700() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    const QString capture = streamsDir() + QLatin1Char('/') + QLatin1String(kCapture);
    const QString folder = zeb::uitest::homePath() + QStringLiteral("/italian");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::link(capture, folder + QStringLiteral("/%1.ts").arg(kCaptureKHz)));
    const ZvbiPage reference(capture.toStdString(), kRai3TeletextPid, 0x700);
    QVERIFY2(reference.fetched(), "libzvbi completes page 700 of PID 0x242");

    std::unique_ptr<ZebPlayer> window = startAndScan(folder, 5);
    QVERIFY(window);
    ZebPlayer *w = window.get();
    QVERIFY(playAndOpenTeletext(w, 0, kRai3, kRai3TeletextPid));
    auto *view = w->findChild<ZebTeletextView *>(QStringLiteral("ZebTeletextView"));
    QVERIFY(view && view->isVisible());
    QCOMPARE(view->geometry(), w->rect());
    auto *entry = view->findChild<QLineEdit *>(QStringLiteral("pageEdit"));
    QCOMPARE(QApplication::focusWidget(), entry);

    // Typed as a user types, into the window that has the keyboard.
    for (Qt::Key key : {Qt::Key_7, Qt::Key_0, Qt::Key_0, Qt::Key_Return}) QTest::keyClick(w->windowHandle(), key);
    QCOMPARE(entry->text(), QStringLiteral("700"));
    QCOMPARE(ST_teletextGetPage(), 700u);

    u8 *palette = nullptr;
    u8 bits = 0;
    ST_GetCurPalette(&palette, &bits);
    ZebTeletextViewport *viewport = view->Viewport();
    QStringList differences;
    const auto compare = [&] {
        differences.clear();
        const QImage picture = viewport->Picture();
        if (picture.size() != QSize(kW, ZebTeletextDrawPixmap::kPageHeight)) {
            differences << QStringLiteral("no picture");
            return false;
        }
        if (!headerText(picture, 8, 31).contains(QLatin1String("700"))) differences << QStringLiteral("header: ") + headerText(picture, 8, 39);
        for (int row = 1; row <= 23; ++row)
            for (int col = 0; col < 40; ++col) {
                const QString what = reference.compareCell(picture, palette, row, col);
                if (!what.isEmpty()) differences << QStringLiteral("row %1 col %2: %3").arg(row).arg(col).arg(what);
            }
        return differences.isEmpty();
    };
    QVERIFY2(waitFor(compare, kPageWaitMs), qPrintable(differences.mid(0, 40).join(QLatin1Char('\n'))));

    // On the screen: near each cell's centre, a pixel whose neighbours in the page are all paper.
    QTest::qWait(100);
    const QImage picture = viewport->Picture();
    const QImage shot = w->screen()->grabWindow(w->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint origin = viewport->mapTo(w, QPoint(0, 0));
    const double sx = double(viewport->width()) / kW;
    const double sy = double(viewport->height()) / ZebTeletextDrawPixmap::kPageHeight;
    QStringList onScreen;
    int checked = 0;
    for (int row = 1; row <= 23; ++row) {
        for (int col = 0; col < 40; ++col) {
            const QRgb paper = reference.paperOf(row, col) & 0xFFFFFF;
            QPoint found(-1, -1);
            for (int r = 0; r < 6 && found.x() < 0; ++r) {
                for (const QPoint d : {QPoint(0, 0), QPoint(r, 0), QPoint(-r, 0), QPoint(0, r), QPoint(0, -r), QPoint(r, r), QPoint(-r, -r)}) {
                    const QPoint p(col * kCellW + kCellW / 2 + d.x(), row * kCellH + kCellH / 2 + d.y());
                    bool allPaper = true;
                    for (int dy = -2; dy <= 2 && allPaper; ++dy)
                        for (int dx = -2; dx <= 2 && allPaper; ++dx)
                            allPaper = (picture.pixel(p.x() + dx, p.y() + dy) & 0xFFFFFF) == paper;
                    if (allPaper) {
                        found = p;
                        break;
                    }
                }
            }
            if (found.x() < 0) continue;
            ++checked;
            const QPoint at(origin.x() + int((found.x() + 0.5) * sx), origin.y() + int((found.y() + 0.5) * sy));
            const QRgb seen = shot.pixel(at);
            if (qAbs(qRed(seen) - qRed(paper)) > 8 || qAbs(qGreen(seen) - qGreen(paper)) > 8 || qAbs(qBlue(seen) - qBlue(paper)) > 8)
                onScreen << QStringLiteral("row %1 col %2: %3 on the screen, not %4").arg(row).arg(col).arg(colourText(seen), colourText(paper));
        }
    }
    QVERIFY2(checked > 400, qPrintable(QStringLiteral("%1 cells checked").arg(checked)));
    QVERIFY2(onScreen.isEmpty(), qPrintable(onScreen.mid(0, 40).join(QLatin1Char('\n'))));

    // Exit: the picture back, the view hidden, the keyboard the window's.
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(view->findChild<QPushButton *>(QStringLiteral("TeletextBt")), Qt::LeftButton);
    QVERIFY(waitFor([&] { return view->isHidden(); }, kPageWaitMs));
    qInfo("hidden %lld ms after Exit", static_cast<long long>(clock.elapsed()));
    QVERIFY(clock.elapsed() >= 400);
    QCOMPARE(module_GetObjectType(), u32(DAFAULT_MODE));
    QCOMPARE(w->focusWidget(), static_cast<QWidget *>(w));

    QTimer::singleShot(0, w, &QWidget::close);
    qApp->exec();
    ProgramStop(window);
    endChild();
}

void TestZebTeletextViewEndToEnd::childDemoPagesModesAndChannelChange() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = startAndScan(QStringLiteral(ZEB_DEMO_FOLDER), 4);
    QVERIFY(window);
    ZebPlayer *w = window.get();
    // The picture without teletext, for the transparent mode below.
    QVERIFY(playAndOpenTeletext(w, kZebEins, QString(), kZebEinsTeletextPid));
    auto *view = w->findChild<ZebTeletextView *>(QStringLiteral("ZebTeletextView"));
    ZebTeletextViewport *viewport = view->Viewport();
    auto *entry = view->findChild<QLineEdit *>(QStringLiteral("pageEdit"));
    const auto header = [&] { return viewport->Picture().isNull() ? QString() : headerText(viewport->Picture(), 8, 20); };

    // Page 100 as opened: the demo carousel's pages have no row 23, and the next header of their
    // magazine ends each.
    QCOMPARE(entry->text(), QStringLiteral("100"));
    QCOMPARE(ST_teletextGetPage(), 100u);
    QVERIFY2(waitFor([&] { return header() == QLatin1String("Zeb Eins  100"); }, kCarouselWaitMs), qPrintable(header()));
    // A round of the carousel, as a viewer reads the page; the picture behind is up by its end.
    QTest::qWait(kCarouselMs);
    // Next, then back to the page viewed before.
    QTest::mouseClick(view->findChild<QPushButton *>(QStringLiteral("nextBt")), Qt::LeftButton);
    QCOMPARE(entry->text(), QStringLiteral("101"));
    QVERIFY2(waitFor([&] { return header() == QLatin1String("Zeb Eins  101"); }, kPageWaitMs), qPrintable(header()));

    // Page 101 in full screen mode against its golden; the header's clock from column 17 on is not
    // compared.
    QTest::qWait(200);
    QImage shown = viewport->grab().toImage();
    {
        QPainter blank(&shown);
        const double sx = double(viewport->width()) / kW;
        const double sy = double(viewport->height()) / ZebTeletextDrawPixmap::kPageHeight;
        blank.fillRect(QRectF(17 * kCellW * sx, 0, viewport->width(), kCellH * sy + 1), Qt::black);
    }
    const QString differs = zeb::uitest::compareWithGolden(shown, QStringLiteral("zebteletextview_page101"), 12, 0.005,
                                                          QSize(246, 250));
    QVERIFY2(differs.isEmpty(), qPrintable(differs));

    QTest::mouseClick(view->findChild<QPushButton *>(QStringLiteral("backBt")), Qt::LeftButton);
    QCOMPARE(entry->text(), QStringLiteral("100"));
    QCOMPARE(ST_teletextGetPage(), 100u);
    QVERIFY2(waitFor([&] { return header() == QLatin1String("Zeb Eins  100"); }, kPageWaitMs), qPrintable(header()));

    // Esc ends full screen while the page entry has the keyboard.
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(200, 200));
    QVERIFY(waitFor([&] { return w->isFullScreen(); }, kPageWaitMs));
    QTest::mouseClick(entry, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), entry);
    QTest::keyClick(w->windowHandle(), Qt::Key_Escape);
    QVERIFY(waitFor([&] { return !w->isFullScreen(); }, kPageWaitMs));
    QCOMPARE(QApplication::focusWidget(), entry);

    // Transparent: between the characters the picture shows through. The mode shows from the next
    // picture on, which the header's clock brings within a second.
    view->TransparentActionSlot();
    QVERIFY(waitFor([&] { return !viewport->Picture().isNull() && qAlpha(viewport->Picture().pixel(2, 250)) < 255; },
                    kPageWaitMs));
    QTest::qWait(100);
    const QImage page = viewport->Picture();
    const QImage shot = w->screen()->grabWindow(w->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint origin = viewport->mapTo(w, QPoint(0, 0));
    const double sx = double(viewport->width()) / kW;
    const double sy = double(viewport->height()) / ZebTeletextDrawPixmap::kPageHeight;
    int between = 0, coloured = 0, ink = 0, inkExact = 0;
    for (int y = 22; y < ZebTeletextDrawPixmap::kPageHeight - 2; ++y) {
        for (int x = 2; x < kW - 2; ++x) {
            const QPoint at(origin.x() + int((x + 0.5) * sx), origin.y() + int((y + 0.5) * sy));
            const QRgb seen = shot.pixel(at);
            // Away from the edges of the characters, as the smooth stretch blends neighbours.
            bool near = true, inked = true;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const QRgb p = page.pixel(x + dx, y + dy);
                    near = near && qAlpha(p) != 255;
                    inked = inked && p == page.pixel(x, y) && qAlpha(p) == 255;
                }
            if (near) {
                ++between;
                // testsrc2's colour areas: a channel far from the others.
                if (qMax(qMax(qRed(seen), qGreen(seen)), qBlue(seen)) - qMin(qMin(qRed(seen), qGreen(seen)), qBlue(seen)) > 60) ++coloured;
            } else if (inked) {
                ++ink;
                const QRgb want = page.pixel(x, y);
                if (qAbs(qRed(seen) - qRed(want)) <= 8 && qAbs(qGreen(seen) - qGreen(want)) <= 8 && qAbs(qBlue(seen) - qBlue(want)) <= 8) ++inkExact;
            }
        }
    }
    qInfo("transparent page: %d of %d points between the characters in colour, %d of %d ink points exact", coloured,
          between, inkExact, ink);
    QVERIFY(between > 10000);
    QVERIFY2(coloured * 3 > between, "the picture's colours show between the characters");
    QVERIFY(ink >= 10);
    QVERIFY2(inkExact * 10 >= ink * 9, "the characters stay opaque");

    // A channel change blanks the view; the other channel's pages do not show in it.
    w->PlaylistItemClicked(rowOf(kZebZwei, QString()));
    QVERIFY(viewport->Picture().isNull());
    QTest::qWait(2000);
    QVERIFY(viewport->Picture().isNull());
    QVERIFY(view->isVisible());

    QTimer::singleShot(0, w, &QWidget::close);
    qApp->exec();
    ProgramStop(window);
    endChild();
}

// As the program's main: the video view's shaders need 4.1 core. The middleware's tasks never end:
// the process ends without the static destructors of what they may still use.
int main(int argc, char **argv) {
    zeb::uitest::prepareEnvironment();
    SetProgramSurfaceFormat();
    QApplication application(argc, argv);
    TestZebTeletextViewEndToEnd test;
    zeb::uitest::runAndExit(&test, argc, argv);
}

#include "tst_zebteletextview_e2e.moc"
