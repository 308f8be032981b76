// The whole window under the program's skin, as a user meets it: the wizard's welcome, scanning and
// found pages, playing with the channel panel, the volume, the no-signal notice and the no-stick
// page, in German and English, at 1920 x 1080 and at the smallest window. Each screen is compared
// with a golden; with no golden, each label must paint nothing but its text over its card, the
// search bar at 50 % fills half its groove in the accent colour and the volume's fill lies on its
// track. Each size and language runs in a child on an X server of its own.

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QSlider>
#include <QStackedWidget>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <memory>

#include "ComponentPart.h"
#include "initialview.h"
#include "layer.h"
#include "nosignallayer.h"
#include "playlist.h"
#include "programstart.h"
#include "globalapplication.h"
#include "search.h"
#include "tst_zebplayer_support.h"
#include "ui_zebplayer.h"
#include "viocecontralbt.h"
#include "zeb_uitest.h"
#include "zebplayermanager.h"

namespace {

// Red is nearly equal in the two colours, C7 against CA, so green and blue tell fill from track:
// 0x12 against 0xCE is a difference of 188, far beyond both tolerances used below.
const QColor kAccent(0xC7, 0x12, 0x22);
const QColor kTrack(0xCA, 0xCE, 0xD9);
// A long German programme title: the channel rows have a fixed width.
const char kLongTitle[] = "T\xc3\xb6" "dliche Gr\xc3\xbc\xc3\x9f" "e aus K\xc3\xb6" "ln: Der Fall des verschwundenen Domschatzes";

// The distance is the largest difference in a single channel, not a sum, and alpha is left out.
int channelDistance(const QColor &a, const QColor &b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

bool near(const QColor &a, const QColor &b, int tolerance = 24) { return channelDistance(a, b) <= tolerance; }

// Runs the event loop for about 150 ms, so that posted layouts, repaints and short timers are done
// before a grab.
void settle() {
    for (int i = 0; i < 6; ++i) QTest::qWait(25);
}

}  // namespace

// The same binary plays two roles. In the parent, screens() starts one child for each data row; in
// the child, childScreens() builds the window and walks through the screens. Each role skips the
// other's case.
class TestZebPlayerLook : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void screens_data();
    void screens();
    void childScreens();

private:
    // The screens of one size and language, each against its golden and the band rule.
    void shoot(ZebPlayer *w, const QString &screen);
    // Every shown label of the window paints only its text: with the label hidden (its place kept)
    // no row of its rectangle turns into another colour.
    static QString bandsUnderLabels(QWidget *window);
    // Like the other two checks, this returns an empty string when all is well and otherwise a
    // sentence for the failure list.
    static QString progressHalfFilled(QProgressBar *bar);
    static QString volumeFillOnTrack(QSlider *slider);
    static void feedScan(InitialView *view, int tiles, int percent);
    static void fillList(ZebPlayer *w);
    [[noreturn]] static void endChild();

    // Size and language are filled only in the child, from the environment, and shoot() builds the
    // golden's name and size from them.
    QSize m_size;
    QString m_language;
    // Findings are collected instead of asserted at once, so one bad screen does not hide the
    // later ones; childScreens() asserts on the list at its end.
    QStringList m_failures;
};

void TestZebPlayerLook::initTestCase() {
    // Qt Test calls this in the child too, where the parent has already installed the bundle and
    // set TMPDIR.
    if (zeb::uitest::isChild()) return;
    QVERIFY(zeb::uitest::installBuiltBundle());
    const QString tmp = zeb::uitest::homePath() + QStringLiteral("/tmp");
    QDir().mkpath(tmp);
    qputenv("TMPDIR", QFile::encodeName(tmp));
}

void TestZebPlayerLook::screens_data() {
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("language");
    // Two sizes by two languages give four rows, tagged like "1195x708 de".
    for (const char *size : {"1920x1080", "1195x708"}) {
        for (const char *language : {"de", "en"}) QTest::addRow("%s %s", size, language) << size << language;
    }
}

void TestZebPlayerLook::screens() {
    // Keeps a child from starting children of its own.
    if (zeb::uitest::isChild()) QSKIP("the parent's case");
    QFETCH(QString, size);
    QFETCH(QString, language);
    // The child is given only the name of its test function, so size and language travel in
    // environment variables, which must be set before it starts.
    qputenv("ZEB_LOOK_SIZE", size.toLatin1());
    qputenv("ZEB_LOOK_LANGUAGE", language.toLatin1());
    // The X screen is 1920x1080 for the small window as well. The expected 0 is the exit code
    // endChild() gives when no check has failed.
    QCOMPARE(zeb::uitest::runOnOwnDisplay(QStringLiteral("childScreens"), QStringLiteral("1920x1080"), 240000), 0);
}

void TestZebPlayerLook::endChild() { ProgramExit(QTest::currentTestFailed() ? 1 : 0); }

void TestZebPlayerLook::feedScan(InitialView *view, int tiles, int percent) {
    // A fresh search on the searching page, then one report of the tiles.
    view->ClearSearchingList();
    // The second scan follows one with three tiles, so both lists are emptied before new tiles are
    // reported.
    view->ClearSucceedList();
    view->ShowPage(InitialView::kSearchingPage);
    settle();
    auto info = std::make_unique<SearchProgressInfo_t>();
    // Names beyond the given tiles stay empty and fields not set below stay 0.
    std::memset(info.get(), 0, sizeof *info);
    info->m_bKind = 1;
    info->m_bPercent = static_cast<u8>(percent);
    info->m_wTvCount = static_cast<u16>(tiles);
    static const char *const names[] = {"Zeb Eins",   "Zeb Zwei", "Zeb HD",        "Zeb Sport HD", "Zeb Kino",
                                        "Zeb Kinder", "Zeb Drei", "Zeb Nachrichten", "Zeb Musik"};
    // Names repeat after nine. snprintf cuts a long one and still terminates it, but tiles must
    // not exceed the rows of m_pbTvNames.
    for (int i = 0; i < tiles; ++i) std::snprintf(info->m_pbTvNames[i], SEARCH_NAME_SIZE, "%s", names[i % 9]);
    view->SetSearchCount(tiles);
    view->SetSearchProgress(percent);
    view->AddSearchChannelNodes(info.get());
}

void TestZebPlayerLook::fillList(ZebPlayer *w) {
    PlayListDataBase *custom = PlayListDataBase::GetCustomPlayList();
    static const char *const names[] = {"Zeb Eins", "Zeb Zwei", "Zeb Radio S\xc3\xbc" "d", "Zeb HD", "Zeb Sport HD",
                                        "Zeb Kino 10 Bit"};
    for (int i = 0; i < 6; ++i) {
        // The entries share network and frequency and differ in service id, 0x100 to 0x105, and in
        // name.
        service_info_t service{};
        service.m_stService.m_dwServiceId = static_cast<u16>(0x100 + i);
        service.m_stService.m_dwNetId = 0x2000;
        service.m_stService.m_dwFrqn = 474000;
        // A leading 0x15 marks UTF-8 text.
        const QByteArray name = QByteArray("\x15") + names[i];
        // The name is copied without its terminator because its length goes into m_bSerNameLen.
        // The longest, "Zeb Kino 10 Bit" with its marker, takes 16 bytes, which the field must
        // hold.
        std::memcpy(service.m_pbServiceName, name.constData(), static_cast<size_t>(name.size()));
        service.m_bSerNameLen = static_cast<u8>(name.size());
        PlaylistItemInfo *entry = w->NewEntry(service);
        // The entry keeps a raw pointer, so the text needs a heap block that outlives this
        // function. QByteArray data ends in a zero byte, and the extra byte in the size copies it
        // along.
        const auto copy = [](const QByteArray &text) {
            auto *bytes = static_cast<char *>(KS_Malloc(text.size() + 1));
            std::memcpy(bytes, text.constData(), static_cast<size_t>(text.size()) + 1);
            return bytes;
        };
        // Only the second row gets the long title, so the panel shows a title too wide for its row
        // beside short ones.
        entry->pChannelsItem->eventName = copy(i == 1 ? QByteArray("\x15") + kLongTitle : QByteArray("Nachrichten"));
        entry->pChannelsItem->startTimeChr = copy("20:15");
        entry->pChannelsItem->endTimeChr = copy("21:45");
        custom->AddNode(entry);
    }
    std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
    w->ZebPlayerCreatePlayList(1);
}

// Grabs each label's rectangle twice, with the label shown and hidden, and compares the two
// pictures row by row. What differs is what the label itself painted.
QString TestZebPlayerLook::bandsUnderLabels(QWidget *window) {
    QStringList bands;
    for (QLabel *label : window->findChildren<QLabel *>()) {
        // isVisible() is also false when a parent is hidden, which leaves out labels on pages not
        // shown.
        if (!label->isVisible() || label->width() < 4 || label->height() < 4) continue;
        // Picture labels show their picture by design.
        if (!label->pixmap(Qt::ReturnByValue).isNull() || label->movie() ||
            label->styleSheet().contains(QLatin1String("image")))
            continue;
        const QRect area = QRect(label->mapTo(window, QPoint(0, 0)), label->size()).intersected(window->rect());
        const QImage with = window->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
        QSizePolicy policy = label->sizePolicy();
        const bool retained = policy.retainSizeWhenHidden();
        // Without this the layout would give the hidden label's place to its neighbours, and their
        // movement would count as changed pixels. The old setting is put back after the second
        // grab.
        policy.setRetainSizeWhenHidden(true);
        label->setSizePolicy(policy);
        label->hide();
        const QImage without = window->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
        label->show();
        policy.setRetainSizeWhenHidden(retained);
        label->setSizePolicy(policy);
        for (int y = 0; y < with.height(); ++y) {
            int changed = 0;
            for (int x = 0; x < with.width(); ++x) {
                if (channelDistance(with.pixelColor(x, y), without.pixelColor(x, y)) > 8) ++changed;
            }
            // Text covers part of a row; a band covers all of it.
            if (changed * 10 >= with.width() * 9) {
                bands << QStringLiteral("%1 (\"%2\") paints row %3 over the card: %4 under it, %5 without it")
                             .arg(label->objectName(), label->text().left(30))
                             .arg(area.top() + y)
                             .arg(with.pixelColor(with.width() / 2, y).name(),
                                  without.pixelColor(with.width() / 2, y).name());
                // One row is enough to report the label; further rows would repeat the finding.
                break;
            }
        }
    }
    return bands.join(QLatin1String("; "));
}

// Reads only the middle row and expects a bar standing at 50 %.
QString TestZebPlayerLook::progressHalfFilled(QProgressBar *bar) {
    const QImage image = bar->grab().toImage();
    const int y = image.height() / 2;
    int accent = 0;
    int lastAccent = -1;
    for (int x = 0; x < image.width(); ++x) {
        if (near(image.pixelColor(x, y), kAccent)) {
            ++accent;
            lastAccent = x;
        }
    }
    const int half = image.width() / 2;
    // The count shows how much is filled, the last column where the fill ends; both must be near
    // half, so a fill of the right length in the wrong place fails too. For 400 pixels the margin
    // is 400 / 50 + 2 = 10, so 190 to 210 accent pixels pass. With no accent at all the count of 0
    // fails here.
    if (std::abs(accent - half) > image.width() / 50 + 2 || std::abs(lastAccent + 1 - half) > image.width() / 50 + 2)
        return QStringLiteral("the bar at %1 % shows %2 accent pixels up to x %3 of %4 on its middle row")
            .arg(bar->value())
            .arg(accent)
            .arg(lastAccent)
            .arg(image.width());
    // Three quarters along lies well inside the empty half, away from the edge of the fill.
    if (!near(image.pixelColor(image.width() * 3 / 4, y), kTrack))
        return QStringLiteral("the bar's empty part is %1").arg(image.pixelColor(image.width() * 3 / 4, y).name());
    return QString();
}

// Made for a vertical slider, where fill and track lie above each other: every row of one kind
// must span the same columns, and the two spans must be equal.
QString TestZebPlayerLook::volumeFillOnTrack(QSlider *slider) {
    const QImage image = slider->grab().toImage();
    // The columns of a colour on one row: first and last.
    const auto columns = [&image](int y, const QColor &colour) {
        int first = -1;
        int last = -1;
        for (int x = 0; x < image.width(); ++x) {
            if (near(image.pixelColor(x, y), colour, 10)) {
                if (first < 0) first = x;
                last = x;
            }
        }
        return qMakePair(first, last);
    };
    QPair<int, int> track(-1, -1);
    QPair<int, int> fill(-1, -1);
    int trackRows = 0;
    int fillRows = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto t = columns(y, kTrack);
        const auto f = columns(y, kAccent);
        // A row holding both colours counts as a fill row only. The first row of each kind sets
        // the span the later ones are held to.
        if (t.first >= 0 && f.first < 0) {
            if (trackRows++ == 0) track = t;
            if (t != track) return QStringLiteral("the track moves on row %1").arg(y);
        }
        if (f.first >= 0) {
            if (fillRows++ == 0) fill = f;
            if (f != fill) return QStringLiteral("the fill moves on row %1").arg(y);
        }
    }
    // Both parts must be visible, so the slider has to stand between its ends when it is grabbed.
    if (trackRows == 0 || fillRows == 0)
        return QStringLiteral("at %1 the slider shows %2 track rows and %3 fill rows")
            .arg(slider->value())
            .arg(trackRows)
            .arg(fillRows);
    if (fill != track)
        return QStringLiteral("the fill takes columns %1-%2, the track %3-%4")
            .arg(fill.first)
            .arg(fill.second)
            .arg(track.first)
            .arg(track.second);
    return QString();
}

// Expects the screen to be set up already. Findings go to m_failures under a name like
// look_welcome_de_1920x1080.
void TestZebPlayerLook::shoot(ZebPlayer *w, const QString &screen) {
    settle();
    const QString name = QStringLiteral("look_%1_%2_%3x%4")
                             .arg(screen, m_language)
                             .arg(m_size.width())
                             .arg(m_size.height());
    // Goldens are 480 wide and keep the window's shape in whole pixels: 1920x1080 gives 480x270,
    // 1195x708 gives 480x284.
    const QSize golden(480, 480 * m_size.height() / m_size.width());
    // Taken before the band check, which hides and shows labels in the live window.
    const QImage shot = w->grab().toImage();
    // For a look at the screens at full size while the skin is worked on.
    const QString dump = qEnvironmentVariable("ZEB_LOOK_DUMP");
    // The folder must exist, since QImage::save() does not create it.
    if (!dump.isEmpty()) shot.save(dump + QLatin1Char('/') + name + QStringLiteral(".png"));
    const QString differs = zeb::uitest::compareWithGolden(shot, name, 12, 0.005, golden);
    if (!differs.isEmpty()) m_failures << name + QStringLiteral(": ") + differs;
    // Runs on every screen, whatever the comparison with the golden returned.
    const QString bands = bandsUnderLabels(w);
    if (!bands.isEmpty()) m_failures << name + QStringLiteral(": ") + bands;
}

void TestZebPlayerLook::childScreens() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    const QList<QByteArray> size = qgetenv("ZEB_LOOK_SIZE").split('x');
    // Guards the two index accesses below against a missing or malformed size.
    QCOMPARE(size.size(), 2);
    m_size = QSize(size[0].toInt(), size[1].toInt());
    m_language = QString::fromLatin1(qgetenv("ZEB_LOOK_LANGUAGE"));
    std::unique_ptr<ZebPlayer> window = zeb::uitest::buildWindow();
    ZebPlayer *w = window.get();
    zeb::uitest::leaveFirstRun(w);
    // 0 selects German; any language value other than "de" gives 1.
    w->SetOSDLanguage(m_language == QLatin1String("de") ? 0 : 1);
    // Lifts any upper limit on the window's size, which could otherwise stop the resize short of
    // m_size.
    w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    w->move(0, 0);
    w->resize(m_size);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // Resizing under X is asynchronous, so the size is polled. Grabbing earlier could give a
    // picture that does not fit its golden.
    QTRY_COMPARE(w->size(), m_size);

    // The wizard.
    InitialView *wizard = w->m_pInitialView;
    w->ShowInitialView();
    wizard->ShowPage(InitialView::kWelcomePage);
    shoot(w, QStringLiteral("welcome"));
    feedScan(wizard, 3, 50);
    shoot(w, QStringLiteral("scanning"));
    auto *bar = wizard->findChild<QProgressBar *>(QStringLiteral("SearchProgress"));
    QVERIFY(bar);
    // Separates a wrong value from wrong painting: progressHalfFilled() means something only at
    // 50.
    QCOMPARE(bar->value(), 50);
    const QString half = progressHalfFilled(bar);
    if (!half.isEmpty()) m_failures << QStringLiteral("scanning: ") + half;
    wizard->SetSearchProgress(100);
    wizard->ShowPage(InitialView::kSearchSucceedPage);
    shoot(w, QStringLiteral("found3"));
    // The page of found channels is shot again with nine tiles instead of three, to cover a fuller
    // layout.
    feedScan(wizard, 9, 60);
    wizard->SetSearchProgress(100);
    wizard->ShowPage(InitialView::kSearchSucceedPage);
    shoot(w, QStringLiteral("found9"));
    wizard->hide();

    // Watching.
    w->ui->stackedWidget->setCurrentWidget(w->ui->ViedeoWidget);
    fillList(w);
    // Set by hand, since the test starts no playback itself.
    w->m_bPlayStarted = true;
    w->ShowPlayerListView();
    QVERIFY(w->m_pPlayList->isVisible());
    shoot(w, QStringLiteral("channels"));
    // Each panel is hidden before the next one is shown, so that every shot holds only its own.
    w->HidePlayerListView();
    w->Showviocecontral();
    QVERIFY(w->m_pVioceContralBt->isVisible());
    auto *volume = w->m_pVioceContralBt->findChild<QSlider *>(QStringLiteral("vioceSlider"));
    QVERIFY(volume);
    // Half volume leaves both fill and bare track to measure.
    volume->setValue(50);
    shoot(w, QStringLiteral("volume"));
    const QString fill = volumeFillOnTrack(volume);
    if (!fill.isEmpty()) m_failures << QStringLiteral("volume: ") + fill;
    w->HideViocecontral();
    w->ShowNoSignalLayer();
    QVERIFY(w->m_pNoSignalLayer->isVisible());
    shoot(w, QStringLiteral("nosignal"));
    w->m_pNoSignalLayer->hide();
    w->ShowNoStickMessage();
    QVERIFY(w->m_pLoadLayer->isVisible());
    shoot(w, QStringLiteral("nostick"));

    // Reports all findings together, one per line. On failure it returns from here, so endChild()
    // is reached only with an empty list.
    QVERIFY2(m_failures.isEmpty(), qPrintable(m_failures.join(QLatin1String("\n"))));
    endChild();
}

int main(int argc, char **argv) {
    ::zeb::uitest::prepareEnvironment();
    // Built after the environment is prepared, because Qt reads variables such as QT_QPA_PLATFORM
    // while the application object is constructed.
    GlobalApplication application(argc, argv);
    TestZebPlayerLook test;
    return ::zeb::uitest::run(&test, argc, argv);
}

#include "tst_zebplayer_look.moc"
