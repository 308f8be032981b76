// The programme bar, the media panel and the antenna dialog in the whole program, playing the demo
// set on the virtual stick with its scan stored: the bar and the panel against the programme
// database as the sqlite3 program reads it, the audio and subtitle rows against what the play task
// and the screen then do, TELETEXT on the services that carry teletext, the stored subtitle choice
// on a zap, and the dialog against the stick's signal. Each case runs in a child process on an X
// server of its own; the pointer's moves and its entry onto MORE INFO are sent to the widgets under
// it (the end-to-end check moves the real pointer).

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSharedMemory>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <mutex>

#include "ComponentPart.h"
#include "decoder_es_info.h"
#include "dvbtext.h"
#include "epg_time.h"
#include "globalapplication.h"
#include "initialview.h"
#include "commonsettingview.h"
#include "ui_commonsettingview.h"
#include "cimenu.h"
#include "mainmenu.h"
#include "mainmenubutton.h"
#include "mediainfoview.h"
#include "mw_event.h"
#include "playlistdatabase.h"
#include "programme_database.h"
#include "programstart.h"
#include "progressview.h"
#include "renderview.h"
#include "subtitlelanguageview.h"
#include "tst_menus_support.h"
#include "tst_zebplayer_support.h"
#include "ui_mainmenubutton.h"
#include "ui_mediainfoview.h"
#include "ui_progressview.h"
#include "ui_subtitlelanguageview.h"
#include "ui_zebsignaleinfo.h"
#include "vstick_control.h"
#include "zeb_uitest.h"
#include "zebcontroller.h"
#include "zebplayer.h"
#include "zebsignaleinfo.h"

namespace {

using zeb::uitest::waitFor;
using zeb::uitest::programmes::Key;
using zeb::uitest::programmes::runningAt;
using zeb::uitest::programmes::StoredEvent;
using zeb::uitest::programmes::storedDescription;
using zeb::uitest::programmes::storedEvents;

constexpr int kWidth = 1338;
constexpr int kHeight = 753;
constexpr int kStickWaitMs = 20000;
constexpr int kLoadWaitMs = 60000;
constexpr int kListWaitMs = 15000;
constexpr int kGuideWaitMs = 60000;
constexpr int kChildTimeoutMs = 400000;
constexpr int kModuleMenuWaitMs = 30000;
// The limits the user sees: a subtitle within 5 s of its choice, gone within 1 s of INACTIVE, the
// dialog's bars within 2 s of the signal.
constexpr int kSubtitleShownMs = 5000;
// The demo file sends a subtitle cue once per loop (6 s, its folder in CMakeLists.txt): a choice
// made just after the cue went out shows with the next one.
constexpr int kDemoLoopMs = 6000;
constexpr int kNextCueShownMs = kDemoLoopMs + kSubtitleShownMs;
constexpr int kSubtitleGoneMs = 1000;
constexpr int kBarsFollowMs = 2000;
constexpr unsigned kZebEinsKhz = 474000;
constexpr u16 kZebEinsEnglishPid = 0x0113;

// Subtitle ink: the full white of their text in the lower third of the window, where the demo
// pictures have none. Over a few hundred pixels it shows; under a handful it is gone.
constexpr int kShownInk = 300;
constexpr int kNoInk = 20;

const StoredEvent *nextAfter(const QList<StoredEvent> &events, qint64 now) {
    const StoredEvent *next = nullptr;
    for (const StoredEvent &event : events) {
        if (now < event.start && (!next || event.start < next->start)) next = &event;
    }
    return next;
}

qint64 programClock() { return static_cast<qint64>(EPG_GetCurrentTimeStamp()); }

// The row of the service in the shown list, -1 when it is not there.
int rowOf(const QString &name) {
    std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
    PlayListDataBase *shown = PlayListDataBase::GetCurrentPlayList();
    for (int i = 0; i < shown->GetCount(); ++i) {
        const service_info_t *record = shown->GetItemInfo(i)->pServiceInfo;
        if (DvbStringToQString(record->m_pbServiceName, record->m_bSerNameLen) == name) return i;
    }
    return -1;
}

QStringList shownNames() {
    std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
    PlayListDataBase *shown = PlayListDataBase::GetCurrentPlayList();
    QStringList names;
    for (int i = 0; i < shown->GetCount(); ++i) {
        const service_info_t *record = shown->GetItemInfo(i)->pServiceInfo;
        names << DvbStringToQString(record->m_pbServiceName, record->m_bSerNameLen);
    }
    return names;
}

Key keyOf(int row) {
    std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
    const dvb_service_t &service = PlayListDataBase::GetCurrentPlayList()->GetItemInfo(row)->pServiceInfo->m_stService;
    return {service.m_dwNetId, service.m_dwTsId, service.m_dwServiceId};
}

// The title the refresher keeps in the row's entry.
QString refresherTitle(int row) {
    std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
    const PlaylistItemInfo *entry = PlayListDataBase::GetCurrentPlayList()->GetItemInfo(row);
    if (!entry || !entry->pChannelsItem || !entry->pChannelsItem->eventName) return {};
    return DvbStringToQString(entry->pChannelsItem->eventName, int(std::strlen(entry->pChannelsItem->eventName)));
}

// The audio updates the play task sends (event 22), seen from a cell no module of the program uses.
class AudioUpdates {
public:
    static void attach() {
        EVENT_RegisterNotifyCallback(&observe, nullptr, EVENT_MAX_MODULES - 1, EVENT_SET_DECODER_PLAY_UPDATE);
    }
    static QList<unsigned> pids() {
        std::lock_guard<std::mutex> hold(lock());
        return list();
    }

private:
    static std::mutex &lock() {
        static std::mutex m;
        return m;
    }
    static QList<unsigned> &list() {
        static QList<unsigned> l;
        return l;
    }
    static void observe(u32, u32, void *, const void *data, u32 length) {
        if (!data || length < sizeof(DecoderEsInfo_t)) return;
        DecoderEsInfo_t set;
        std::memcpy(&set, data, sizeof set);
        std::lock_guard<std::mutex> hold(lock());
        for (int i = 0; i < set.count && i < DECODER_ES_MAX; ++i) list() << unsigned(set.entries[i].pid);
    }
};

// Full-white pixels in the lower third of the window as its widgets draw it now. Not read back
// from the X server: that still holds a panel hidden a moment ago, and any popup over the window.
int subtitleInk(ZebPlayer *w) {
    const QImage shot = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int ink = 0;
    for (int y = shot.height() * 2 / 3; y < shot.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(shot.constScanLine(y));
        for (int x = 0; x < shot.width(); ++x) {
            if ((row[x] & 0xFFFFFF) == 0xFFFFFF) ++ink;
        }
    }
    return ink;
}

// The visible rows of a language popup, by their texts.
QRadioButton *popupRow(SubTitleLanguageView *popup, const QString &text) {
    for (QRadioButton *row : popup->findChildren<QRadioButton *>()) {
        if (row != popup->ui->SubtitleInActiveBt && !row->isHidden() && row->text() == text) return row;
    }
    return nullptr;
}

QStringList popupTexts(SubTitleLanguageView *popup) {
    QStringList texts;
    for (QRadioButton *row : popup->findChildren<QRadioButton *>()) {
        if (row != popup->ui->SubtitleInActiveBt && !row->isHidden()) texts << row->text();
    }
    return texts;
}

// A pointer move over the window as the widget under the point receives it.
void moveTo(ZebPlayer *w, QPoint p) {
    QWidget *target = w->childAt(p);
    if (!target) target = w;
    QMouseEvent move(QEvent::MouseMove, target->mapFrom(w, p), w->mapToGlobal(p), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(target, &move);
}

// A click where the control is once its window shows and its layout has run (a popup's rows are
// placed when it opens).
void click(QWidget *control) {
    QVERIFY(QTest::qWaitForWindowExposed(control->window()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, QPoint(8, control->height() / 2));
}

}  // namespace

class TestZebPlayerPanelsDemo : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void barPanelAndDialog();
    void childBarPanelAndDialog();
    void soundSubtitlesAndTeletext();
    void childSoundSubtitlesAndTeletext();
    void storedSubtitleOnZap();
    void childStoredSubtitleOnZap();

private:
    // The program on the virtual stick serving the demo set with its list stored, the wizard left,
    // playing, its window at the screen's corner in the given size.
    static bool startPlaying(std::unique_ptr<ZebPlayer> &window);
    // Plays the service and waits for its stream list to reach the panel.
    static bool zapTo(ZebPlayer *w, const QString &name);
    static void stop(std::unique_ptr<ZebPlayer> &window);
};

namespace {
// Stream lists that reached the window since the start.
std::atomic<int> g_lists{0};
}  // namespace

void TestZebPlayerPanelsDemo::initTestCase() {
    if (zeb::uitest::isChild()) return;
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {QStringLiteral("-version")});
    if (!sqlite.waitForFinished(5000) || sqlite.exitCode() != 0) QSKIP("no sqlite3 program (Debian package sqlite3)");
    QVERIFY(zeb::uitest::installBuiltBundle());
    const QString tmp = zeb::uitest::homePath() + QStringLiteral("/tmp");
    QDir().mkpath(tmp);
    qputenv("TMPDIR", QFile::encodeName(tmp));
}

void TestZebPlayerPanelsDemo::init() {
    if (zeb::uitest::isChild()) return;
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    QVERIFY(zeb::uitest::menus::storeDemoList(QStringLiteral(ZEB_E2E_CHANNELLIST "/channellist.txt")));
}

void TestZebPlayerPanelsDemo::cleanupTestCase() {
    if (zeb::uitest::isChild()) return;
    QSharedMemory left(QStringLiteral("JQFoundationSingleApplication_Solvane TV Player"));
    if (left.attach(QSharedMemory::ReadOnly)) left.detach();
}

bool TestZebPlayerPanelsDemo::startPlaying(std::unique_ptr<ZebPlayer> &window) {
    qputenv("ZEB_REACHABILITY_HOST", "127.0.0.1");
    if (vstick_configure(ZEB_DEMO_FOLDER) != 0) return false;
    vstick_set_reset_absence_ms(100);
    char name[] = "tst_zebplayer_panels_demo";
    char *argv[] = {name, nullptr};
    if (ProgramStart(1, argv, window) != 0) return false;
    AudioUpdates::attach();
    ZebPlayer *w = window.get();
    QObject::connect(w->Controller(), &ZebController::BackMoreEsInfoSig, w, [] { ++g_lists; });
    if (!waitFor([&] { return w->StickState() == 2 && w->m_bPlayStarted; }, kStickWaitMs)) return false;
    if (!waitFor([] { return PlayListDataBase::GetCurrentPlayList()->GetCount() > 0; }, kLoadWaitMs)) return false;
    w->WelcomeGetStartPro();
    if (!waitFor([&] { return !w->OverlayShown(w->m_pInitialView); }, 5000)) return false;
    w->showNormal();
    w->move(0, 0);
    w->resize(kWidth, kHeight);
    if (!waitFor([w] { return w->size() == QSize(kWidth, kHeight); }, 5000)) return false;
    // The demo's CA module opens its menu unasked on the first channel; closed with its OK, as a
    // user does before watching.
    QPushButton *ok = nullptr;
    const bool menu = waitFor(
        [&] {
            for (QWidget *view : {static_cast<QWidget *>(w->m_pCiMenu), static_cast<QWidget *>(w->m_pCiListMenu)}) {
                QPushButton *button = view->findChild<QPushButton *>(QStringLiteral("OkButton"));
                if (view->isVisible() && button && button->isVisible()) ok = button;
            }
            return ok != nullptr;
        },
        kModuleMenuWaitMs);
    if (!menu) return false;
    ok->click();
    return waitFor([w] { return !w->m_pCiMenu->isVisible() && !w->m_pCiListMenu->isVisible(); }, 5000);
}

bool TestZebPlayerPanelsDemo::zapTo(ZebPlayer *w, const QString &name) {
    const int row = rowOf(name);
    if (row < 0) return false;
    // A zap to the service that plays starts nothing new: another one first.
    if (w->CurrentIndex() == row && !zapTo(w, shownNames().value(row == 0 ? 1 : 0))) return false;
    const int before = g_lists;
    w->m_nCurrentIndex = row;
    w->ChanageChannel();
    // The panel's own connection was made first, so it has its list when the test's runs.
    return waitFor([before] { return g_lists > before; }, kListWaitMs);
}

void TestZebPlayerPanelsDemo::stop(std::unique_ptr<ZebPlayer> &window) {
    vstick_clear_signal(0);
    QTimer::singleShot(0, window.get(), &QWidget::close);
    qApp->exec();
    ProgramStop(window);
    ProgramExit(QTest::currentTestFailed() ? 1 : 0);
}

// ---- The bar, the panel and the dialog ----

void TestZebPlayerPanelsDemo::barPanelAndDialog() {
    if (zeb::uitest::isChild()) QSKIP("the parent's case");
    QCOMPARE(zeb::uitest::runOnOwnDisplay(QStringLiteral("childBarPanelAndDialog"), QStringLiteral("1920x1080"),
                                          kChildTimeoutMs),
             0);
}

void TestZebPlayerPanelsDemo::childBarPanelAndDialog() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window;
    QVERIFY(startPlaying(window));
    ZebPlayer *w = window.get();
    QVERIFY(zapTo(w, QStringLiteral("Zeb Eins")));
    const int row = rowOf(QStringLiteral("Zeb Eins"));
    const Key key = keyOf(row);
    // The collection has stored the present and following events, and the refresher has the
    // running one.
    QVERIFY2(waitFor([&] { return storedEvents(key).size() >= 2 && !refresherTitle(row).isEmpty(); }, kGuideWaitMs),
             "no present and following events stored, or no running title in the list");

    // The bottom zone brings up the bar, centred on the bottom edge, with the refresher's title.
    ProgressView *bar = w->m_pProgressView;
    moveTo(w, QPoint(kWidth / 2, kHeight - 20));
    QVERIFY2(waitFor([bar] { return bar->isVisible(); }, 5000), "the bottom zone brings up no bar");
    QCOMPARE(bar->pos(), QPoint((kWidth - bar->width()) / 2, kHeight - bar->height()));
    QVERIFY2(waitFor([&] { return bar->ui->MedaiaTitle->GetLabelText() == refresherTitle(row); }, 5000),
             qPrintable(bar->ui->MedaiaTitle->GetLabelText() + QStringLiteral(" / ") + refresherTitle(row)));

    // Resting on MORE INFO opens the panel right of the main-menu button.
    MediaInfoView *panel = w->m_pMediaInfoView;
    QWidget *moreInfo = bar->ui->MoreInfo;
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(moreInfo, &enter);
    QTest::qWait(250);
    QVERIFY(!panel->isVisible());
    QVERIFY2(waitFor([panel] { return panel->isVisible(); }, 5000), "resting on MORE INFO opens no panel");
    const int mainButton = w->m_pMainMenuButton->ui->MainBt->width();
    QVERIFY(mainButton > 0);
    QVERIFY(w->m_pMainMenuButton->isVisible());
    QCOMPARE(panel->x(), mainButton + 2);
    QCOMPARE(panel->width(), kWidth - mainButton - 2);
    QVERIFY(!bar->isVisible());

    // Now, next and the description as the database holds them at the program's clock.
    QString differs;
    const bool agree = waitFor(
        [&] {
            const QList<StoredEvent> events = storedEvents(key);
            const qint64 now = programClock();
            const StoredEvent *running = runningAt(events, now);
            const StoredEvent *next = nextAfter(events, now);
            if (!running || !next) {
                differs = QStringLiteral("nothing running or following at %1").arg(now);
                return false;
            }
            const QString description = storedDescription(key, running->start);
            const QString shown[] = {panel->ui->TitleLabel->GetLabelText(), panel->ui->NextTitleLabel->GetLabelText(),
                                     panel->ui->DescriptionLabel->toPlainText()};
            differs = QStringLiteral("shows '%1' / '%2' / '%3', stored '%4' / '%5' / '%6'")
                          .arg(shown[0], shown[1], shown[2], running->title, next->title, description);
            return shown[0] == running->title && shown[1] == next->title && shown[2] == description &&
                   !description.isEmpty();
        },
        kGuideWaitMs);
    QVERIFY2(agree, qPrintable(differs));

    // The main menu's signal entry: "Zeb Eins" is on 474 MHz, channel 21.
    w->HideChildrenWindow();
    w->ShowMainMenu();
    emit w->m_pMainMenu->SignalInfoClickedSignal();
    ZebSignaleInfo *dialog = w->m_pZebSignaleInfo;
    QVERIFY(dialog->isVisible());
    // The manual scan page, made with the window, fills the frequency-to-channel table.
    QCOMPARE(dialog->ui->channelNumberLabel->text(), QStringLiteral("Channel          21"));
    QCOMPARE(dialog->ui->frequencyValueLabel->text(), QStringLiteral("Frequency          474MHZ"));
    // Its bars follow the stick's signal.
    for (const auto &[strength, quality] : {std::pair<int, int>{37, 58}, {81, 24}}) {
        vstick_set_signal(kZebEinsKhz, 1, strength, quality);
        QVERIFY2(waitFor(
                     [&] {
                         return dialog->ui->StrengtPprogressBar->value() == strength &&
                                dialog->ui->QualityProgressBar->value() == quality;
                     },
                     kBarsFollowMs),
                 qPrintable(QStringLiteral("bars %1/%2 for the stick's %3/%4")
                                .arg(dialog->ui->StrengtPprogressBar->value())
                                .arg(dialog->ui->QualityProgressBar->value())
                                .arg(strength)
                                .arg(quality)));
    }
    dialog->ui->CloseButton->click();
    QVERIFY(!dialog->isVisible());
    stop(window);
}

// ---- Sound, subtitles and teletext ----

void TestZebPlayerPanelsDemo::soundSubtitlesAndTeletext() {
    if (zeb::uitest::isChild()) QSKIP("the parent's case");
    QCOMPARE(zeb::uitest::runOnOwnDisplay(QStringLiteral("childSoundSubtitlesAndTeletext"), QStringLiteral("1920x1080"),
                                          kChildTimeoutMs),
             0);
}

void TestZebPlayerPanelsDemo::childSoundSubtitlesAndTeletext() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window;
    QVERIFY(startPlaying(window));
    ZebPlayer *w = window.get();
    MediaInfoView *panel = w->m_pMediaInfoView;
    const auto uncovered = [w] {
        w->HideChildrenWindow();
        w->HideProgress();
    };
    const auto inkWithin = [w](int ms, bool shown) {
        int ink = 0;
        const bool seen = waitFor(
            [&] {
                ink = subtitleInk(w);
                return shown ? ink >= kShownInk : ink <= kNoInk;
            },
            ms);
        if (!seen) qWarning("subtitle ink: %d pixels", ink);
        return seen;
    };

    // "Zeb Eins": two audio rows; English goes to the play task, which updates the decoder.
    QVERIFY(zapTo(w, QStringLiteral("Zeb Eins")));
    w->MoreInfoBtClicked();
    QVERIFY(panel->ui->audioBt->isEnabled());
    click(panel->ui->audioBt);
    QVERIFY(panel->AudioPopup()->isVisible());
    QCOMPARE(popupTexts(panel->AudioPopup()), QStringList({"DE", "EN"}));
    const int updates = AudioUpdates::pids().size();
    click(popupRow(panel->AudioPopup(), QStringLiteral("EN")));
    QVERIFY2(waitFor([&] { return AudioUpdates::pids().mid(updates).contains(kZebEinsEnglishPid); }, 5000),
             "no decoder update with the English audio");

    // Its teletext subtitle, page 888, over the picture.
    uncovered();
    QVERIFY2(inkWithin(kSubtitleShownMs, false), "white in the lower third before any subtitle");
    w->MoreInfoBtClicked();
    QVERIFY(panel->ui->SubtitleBt->isEnabled());
    click(panel->ui->SubtitleBt);
    QCOMPARE(popupTexts(panel->SubtitlePopup()), QStringList({"DE(TXT)"}));
    click(popupRow(panel->SubtitlePopup(), QStringLiteral("DE(TXT)")));
    uncovered();
    QVERIFY2(inkWithin(kNextCueShownMs, true), "the teletext subtitle does not show");

    // "Zeb HD": its German DVB subtitle shows, INACTIVE takes it away.
    QVERIFY(zapTo(w, QStringLiteral("Zeb HD")));
    uncovered();
    QVERIFY2(inkWithin(kSubtitleShownMs, false), "the subtitle stays after the zap");
    w->MoreInfoBtClicked();
    click(panel->ui->SubtitleBt);
    QRadioButton *german = popupRow(panel->SubtitlePopup(), QStringLiteral("DE"));
    QVERIFY2(german, qPrintable(popupTexts(panel->SubtitlePopup()).join(QLatin1Char(','))));
    click(german);
    uncovered();
    QVERIFY2(inkWithin(kNextCueShownMs, true), "the DVB subtitle does not show");
    w->MoreInfoBtClicked();
    click(panel->ui->SubtitleBt);
    click(panel->SubtitlePopup()->ui->SubtitleInActiveBt);
    uncovered();
    QVERIFY2(inkWithin(kSubtitleGoneMs, false), "INACTIVE leaves the subtitle");

    // TELETEXT only where the service carries teletext.
    const QStringList withTeletext = {QStringLiteral("Zeb Eins"), QStringLiteral("Zeb Kinder")};
    QStringList wrong;
    for (const QString &name : shownNames()) {
        QVERIFY2(zapTo(w, name), qPrintable(name + QStringLiteral(": no stream list")));
        if (panel->ui->TeleteTextBt->isEnabled() != withTeletext.contains(name)) wrong << name;
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("TELETEXT wrong on ") + wrong.join(QStringLiteral(", "))));
    stop(window);
}

// ---- The stored subtitle choice ----

void TestZebPlayerPanelsDemo::storedSubtitleOnZap() {
    if (zeb::uitest::isChild()) QSKIP("the parent's case");
    QSettings settings(zeb::uitest::menus::configFile(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("SubtitleLanguageSetting/SubtitleDeutschChecked"), true);
    settings.sync();
    QCOMPARE(zeb::uitest::runOnOwnDisplay(QStringLiteral("childStoredSubtitleOnZap"), QStringLiteral("1920x1080"),
                                          kChildTimeoutMs),
             0);
}

void TestZebPlayerPanelsDemo::childStoredSubtitleOnZap() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window;
    QVERIFY(startPlaying(window));
    ZebPlayer *w = window.get();
    QVERIFY(w->m_pCommonSettingView->ui->SubtitleLanguageDeutschBt->isChecked());
    // A service without subtitles first, so nothing is on the screen before the zap.
    QVERIFY(zapTo(w, QStringLiteral("Zeb Drei")));
    QVERIFY(waitFor([w] { return subtitleInk(w) <= kNoInk; }, kSubtitleShownMs));
    QVERIFY(zapTo(w, QStringLiteral("Zeb Zwei")));
    // The panel opens the German subtitle of the new list unasked.
    QRadioButton *german = popupRow(w->m_pMediaInfoView->SubtitlePopup(), QStringLiteral("DE"));
    QVERIFY(german);
    QVERIFY(german->isChecked());
    int ink = 0;
    const bool shown = waitFor(
        [&] {
            ink = subtitleInk(w);
            return ink >= kShownInk;
        },
        kNextCueShownMs);
    QVERIFY2(shown, qPrintable(QStringLiteral("no subtitle on the screen (%1 white pixels)").arg(ink)));
    stop(window);
}

int main(int argc, char **argv) {
    ::zeb::uitest::prepareEnvironment();
    SetProgramSurfaceFormat();
    GlobalApplication application(argc, argv);
    TestZebPlayerPanelsDemo test;
    return ::zeb::uitest::run(&test, argc, argv);
}

#include "tst_zebplayer_panels_demo.moc"
