// The main window's updates. Tables of the rules (the update bar, the three-month rule); the
// window's operations built without the middleware (a child process each): the player notice
// before and after the first-run state, the at-start holds and their end, the stick model that
// waits for a description, connections that never double, leaving the update state. Then the
// whole program on the virtual stick with a test server over HTTPS: after "Get started" the update
// view offers player and stick, its button fills the status layer's bar, the stick takes the served
// image, a recording opener gets the installer and the program ends normally; a tampered image
// stops at the failure page with nothing sent and nothing opened.

#include <QCryptographicHash>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTcpServer>
#include <QtTest>

#include <atomic>
#include <memory>
#include <set>

#include "initialview.h"
#include "layer.h"
#include "programstart.h"
#include "swupdatesview.h"
#include "tst_zebplayer_support.h"
#include "update_test_server.h"
#include "vstick_control.h"
#include "zeb_uitest.h"
#include "zebnetworkmanager.h"
#include "zebplayer.h"
#include "zebplayermanager.h"
#include "zebupdatemanager.h"

namespace {

using zeb::uitest::waitFor;

constexpr const char *kCaseVariable = "ZEB_UPDATE_CASE";
constexpr int kChildTimeoutMs = 300000;
constexpr int kFlowWaitMs = 120000;
// The firmware image: the smallest the stick takes and a few blocks more, with the virtual stick's
// trailer ("VSFW", the version it brings, the CRC-32 of everything before the CRC).
constexpr int kImageBody = 409600 + 3 * 4096;
const char kImageVersion[] = "2.0.1";
// The installer is served slowly enough for the bar to be seen moving.
constexpr int kInstallerBytes = 6 << 20;
constexpr int kInstallerRate = 2 << 20;

QString dataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Brivo Vidlet Player/");
}

quint32 crc32(const QByteArray &bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (char byte : bytes) {
        crc ^= static_cast<quint8>(byte);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray firmwareImage() {
    QByteArray image(kImageBody, Qt::Uninitialized);
    for (int i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 31 + (i >> 9));
    QByteArray version(kImageVersion);
    version.resize(32);
    image += "VSFW" + version;
    const quint32 crc = crc32(image);
    for (int shift = 24; shift >= 0; shift -= 8) image += static_cast<char>((crc >> shift) & 0xFF);
    return image;
}

QByteArray sha256Hex(const QByteArray &bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(); }

// The virtual stick's load-sequence key of its default chip id 12345678: (0x12345678 mod 10) + 1.
const char kStickKey[] = "7";

QByteArray description(const zeb::uitest::UpdateTestServer &server, const QByteArray &installer, const QByteArray &image,
                       bool tamperedImage) {
    const QByteArray imageDigest = tamperedImage ? QByteArray(64, '0') : sha256Hex(image);
    return "<update><osx><Player><e product=\"Brivo Vidlet Player\" date=\"2026/01/02\" version=\"0.2.0\">"
           "<f url=\"" + server.url(QStringLiteral("paced/%1/installer.pkg").arg(kInstallerRate)).toUtf8() +
           "\" sha256=\"" + sha256Hex(installer) + "\" size=\"" + QByteArray::number(installer.size()) + "\"/></e></Player>"
           "<Stick><s product=\"Dongle\" date=\"2026/02/03\"><v hardware_version=\"1\" hardware_model=\"2\" url=\"" +
           server.url(QStringLiteral("files/firmware.bin")).toUtf8() + "\" software_model=\"3\" OUI=\"4\" load_sequence=\"" +
           kStickKey + "\" version=\"2.0.1\" sha256=\"" + imageDigest + "\" size=\"" + QByteArray::number(image.size()) +
           "\"/></s></Stick></osx></update>";
}

// The demo set's multiplexes with a stick that checks its images and accepts every update check.
QString stickFolder() {
    const QString folder = zeb::uitest::homePath() + QStringLiteral("/stick");
    QDir().mkpath(folder);
    for (const QFileInfo &entry : QDir(QStringLiteral(ZEB_DEMO_FOLDER)).entryInfoList({QStringLiteral("*.ts")}, QDir::Files)) {
        QFile::link(entry.absoluteFilePath(), folder + '/' + entry.fileName());
    }
    const QByteArray ini = "[stick]\nfirmware_check = yes\nupgrade_accept = always\nreset_absence_ms = 300\n\n" +
                           zeb::uitest::readFile(QStringLiteral(ZEB_DEMO_FOLDER "/stick.ini"));
    zeb::uitest::writeFile(folder + QStringLiteral("/stick.ini"), ini);
    return folder;
}

// The red of the bar's filled part along the middle row of a screenshot of the bar.
int filledWidth(const QImage &bar) {
    const int y = bar.height() / 2;
    int width = 0;
    for (int x = 0; x < bar.width(); ++x) {
        const QColor c = bar.pixelColor(x, y);
        if (c.red() > 150 && c.green() < 80 && c.blue() < 80) ++width;
    }
    return width;
}

}  // namespace

class TestZebPlayerUpdate : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void barValues_data();
    void barValues();
    void dateDue_data();
    void dateDue();
    void windowCases_data();
    void windowCases();
    void childWindowCase();
    void wholeFlow_data();
    void wholeFlow();
    void childWholeFlow();

private:
    [[noreturn]] static void endChild() { ProgramExit(QTest::currentTestFailed() ? 1 : 0); }
    static void stopReports(ZebPlayer *w) {
        w->networkCheckThread->Stop();
        w->networkCheckThread->wait();
        QCoreApplication::removePostedEvents(w, QEvent::MetaCall);
    }
};

void TestZebPlayerUpdate::initTestCase() {
    zeb::uitest::closeModuleMenusAsShown();
    if (zeb::uitest::isChild()) return;
    QVERIFY(zeb::uitest::installBuiltBundle());
    const QString tmp = zeb::uitest::homePath() + QStringLiteral("/tmp");
    QDir().mkpath(tmp);
    qputenv("TMPDIR", QFile::encodeName(tmp));
}

void TestZebPlayerUpdate::barValues_data() {
    QTest::addColumn<bool>("player");
    QTest::addColumn<bool>("stick");
    QTest::addColumn<double>("playerPercent");
    QTest::addColumn<double>("stickPercent");
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("value");
    QTest::newRow("both: player 50, stick 100") << true << true << 50.0 << 100.0 << 100 << 52;
    QTest::newRow("player 94") << true << false << 94.0 << 0.0 << 94 << 188;
    QTest::newRow("player 95") << true << false << 95.0 << 0.0 << 95 << 190;
    QTest::newRow("player 100") << true << false << 100.0 << 0.0 << 100 << 200;
    QTest::newRow("stick 100") << false << true << 0.0 << 100.0 << 100 << 150;
    QTest::newRow("stick 33") << false << true << 0.0 << 33.0 << 33 << 49;
}

void TestZebPlayerUpdate::barValues() {
    QFETCH(bool, player);
    QFETCH(bool, stick);
    QFETCH(double, playerPercent);
    QFETCH(double, stickPercent);
    QFETCH(int, percent);
    QFETCH(int, value);
    QCOMPARE(ZebPlayer::UpdateBarValue(player, stick, playerPercent, stickPercent, percent), value);
}

void TestZebPlayerUpdate::dateDue_data() {
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("due");
    QTest::newRow("2017/04/01 after 2017/01/31") << QDate(2017, 4, 1) << QDate(2017, 1, 31) << true;
    QTest::newRow("2017/02/20 after 2016/11/15") << QDate(2017, 2, 20) << QDate(2016, 11, 15) << false;
    QTest::newRow("2018/01/01 after 2016/12/31") << QDate(2018, 1, 1) << QDate(2016, 12, 31) << true;
    QTest::newRow("2017/03/01 after 2016/11/30") << QDate(2017, 3, 1) << QDate(2016, 11, 30) << true;
    QTest::newRow("two months in one year") << QDate(2017, 3, 31) << QDate(2017, 1, 1) << false;
    QTest::newRow("a date to come") << QDate(2017, 3, 31) << QDate(2018, 1, 1) << false;
}

void TestZebPlayerUpdate::dateDue() {
    QFETCH(QDate, today);
    QFETCH(QDate, date);
    QFETCH(bool, due);
    QCOMPARE(ZebPlayer::IsUpdateDateDue(today, date), due);
}

void TestZebPlayerUpdate::windowCases_data() {
    QTest::addColumn<QString>("name");
    for (const char *name : {"player notice waits for the end of the first run", "player update at start holds",
                             "stick update at start holds", "at-start hold ends with a failed fetch",
                             "at-start player update downloads", "at-start player update no longer offered",
                             "a stick model of zeros waits", "connections never double", "leaving the update state",
                             "a failed stick upgrade", "a download failure shows its retry",
                             "a stick report leaves a postponed update running"}) {
        QTest::newRow(name) << QString::fromLatin1(name);
    }
}

void TestZebPlayerUpdate::windowCases() {
    QFETCH(QString, name);
    qputenv(kCaseVariable, name.toUtf8());
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childWindowCase"), 60000), 0);
}

void TestZebPlayerUpdate::childWindowCase() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    const QString name = qEnvironmentVariable(kCaseVariable);
    ZebPlayerManager *manager = ZebPlayerManager::GetInstance();
    // Nothing is fetched from anywhere: the description's address names a closed port.
    manager->SetTestServer(QStringLiteral("http://127.0.0.1:9/"));
    {
        // A postponed update as an earlier run leaves it, before the window reads it.
        QSettings preferences(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                                  QStringLiteral("/com.Brivo Vidlet Player.config.plist"),
                              QSettings::NativeFormat);
        preferences.setValue(QStringLiteral("PLAYERUPDATEATSTART_Software"),
                             name.startsWith(QLatin1String("player update at start")) || name.startsWith(QLatin1String("at-start")));
        preferences.setValue(QStringLiteral("STICKUPDATEATSTART_Device"), name.startsWith(QLatin1String("stick update at start")));
    }
    std::unique_ptr<ZebPlayer> window = zeb::uitest::buildWindow();
    ZebPlayer *w = window.get();
    stopReports(w);
    QVERIFY(waitFor([&] { return !w->m_pUpdateManager->IsDownloading(); }, 10000));
    QCoreApplication::processEvents();
    w->show();
    InitialView *wizard = w->m_pInitialView;
    Layer *layer = w->m_pLayer;
    QSignalSpy playerNotices(w, &ZebPlayer::PlayerHaveUpdateSig);
    QSignalSpy stickNotices(w, &ZebPlayer::StickHaveUpdateSig);
    const auto settle = [] { QTest::qWait(50); };
    // The failed first fetch ended any hold and chose a page: back to the loading page. A fetch
    // started from here on goes to a local server that takes the connection and never answers, so
    // that only the case ends the fetch.
    QTcpServer silent;
    const auto restart = [&] {
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        manager->SetTestServer(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort()));
        wizard->ShowPage(InitialView::kLoadingPage);
        w->m_bAtStartHoldEnded = false;
    };

    if (name == QLatin1String("player notice waits for the end of the first run")) {
        w->ZebPlayerCheckUpdate(true);
        QVERIFY(w->m_bPlayerHaveUpdate);
        QCOMPARE(playerNotices.count(), 0);
        w->m_bSetupFinished = true;
        w->ZebPlayerCheckUpdate(true);
        QCOMPARE(playerNotices.count(), 1);
        QCOMPARE(playerNotices.first().at(0).toString(), manager->GetAppVersion());
        QCOMPARE(playerNotices.first().at(3).toBool(), true);
        QCOMPARE(w->m_pSWUpdatesView->CurrentPage(), int(SWUpdatesView::PlayerHaveNewVersion));
    } else if (name == QLatin1String("player update at start holds") || name == QLatin1String("stick update at start holds")) {
        restart();
        w->m_bPlayerUpdateAtStart = name.startsWith(QLatin1String("player"));
        w->m_bStickUpdateAtStart = !w->m_bPlayerUpdateAtStart;
        for (bool connected : {true, false, true}) {
            w->ZebPlayerConnectInternet(connected);
            settle();
            QCOMPARE(wizard->GetCurrentPage(), int(InitialView::kLoadingPage));
        }
        w->m_bRestoreInitialView = true;
        w->ZebPlayerConnectInternet(true);
        QVERIFY(!w->m_bRestoreInitialView);
        // The fetch's end ends the hold: the page choice runs.
        w->m_bPlayerHaveUpdate = false;
        w->DownLoadConfigSucceed();
        settle();
        QCOMPARE(wizard->GetCurrentPage(), int(InitialView::kWelcomePage));
        QVERIFY(!w->m_bPlayerUpdateAtStart && !w->m_bStickUpdateAtStart);
        // The player preference is forgotten with a player update that is no longer offered; the
        // stick's stays.
        QCOMPARE(manager->GetPlayerUpdateAtStart(), false);
        QCOMPARE(manager->GetStickUpdateAtStart(), name.startsWith(QLatin1String("stick")));
    } else if (name == QLatin1String("at-start hold ends with a failed fetch")) {
        // The window's first fetch to the closed port failed: hold ended, the preference kept.
        QVERIFY(w->m_bAtStartHoldEnded);
        QVERIFY(!w->m_bPlayerUpdateAtStart);
        QCOMPARE(manager->GetPlayerUpdateAtStart(), true);
        settle();
        QCOMPARE(wizard->GetCurrentPage(), int(InitialView::kWelcomePage));
    } else if (name == QLatin1String("at-start player update downloads")) {
        restart();
        w->m_bPlayerUpdateAtStart = true;
        w->m_bPlayerHaveUpdate = true;
        w->DownLoadConfigSucceed();
        // Before the event loop runs: the download's refusal of the empty address comes from it.
        QCOMPARE(layer->GetCurrentPage(), int(Layer::Updating));
        QVERIFY(w->m_bLayerShown);
        QCOMPARE(w->m_nDownloadCount, 1);
        QVERIFY(!w->m_bForceUpdatePending);
        // Still held while the update runs.
        w->ZebPlayerConnectInternet(true);
        QCOMPARE(wizard->GetCurrentPage(), int(InitialView::kLoadingPage));
        // The player's address is empty: the download fails with the retry button.
        QVERIFY(waitFor([&] { return layer->GetCurrentPage() == Layer::UpdateFail; }, 5000));
    } else if (name == QLatin1String("at-start player update no longer offered")) {
        restart();
        w->m_bPlayerUpdateAtStart = true;
        w->m_bPlayerHaveUpdate = false;
        w->DownLoadConfigSucceed();
        settle();
        QCOMPARE(manager->GetPlayerUpdateAtStart(), false);
        QCOMPARE(wizard->GetCurrentPage(), int(InitialView::kWelcomePage));
        QVERIFY(!w->m_bLayerShown);
    } else if (name == QLatin1String("a stick model of zeros waits")) {
        w->m_nStickState = 2;
        w->SendDongleUpdateRequest();
        QVERIFY(w->m_bStickModelWaiting);
        QCOMPARE(stickNotices.count(), 1);
        QCOMPARE(stickNotices.first().at(3).toBool(), false);
        // A description with a model sends it then.
        w->m_pUpdateManager->m_oui = 4;
        w->DownLoadConfigSucceed();
        QVERIFY(!w->m_bStickModelWaiting);
        QCOMPARE(w->m_stStickModel.oui, 4u);
    } else if (name == QLatin1String("connections never double")) {
        w->m_bPlayerHaveUpdate = w->m_bStickHaveUpdate = true;
        w->DownLoadfiles();
        w->DownLoadfiles();
        w->RestoreSetup();
        w->ConnectDownloader(w->playerDownloader);
        w->ConnectDownloader(w->stickDownloader);
        w->DownLoadfiles();
        QTest::qWait(100);
        w->m_nDownloadCount = 2;
        w->m_bPlayerHaveUpdate = w->m_bStickHaveUpdate = false;
        emit w->playerDownloader->DownLoadSucceed();
        QCOMPARE(w->m_nDownloadCount, 1);
        emit w->stickDownloader->DownLoadSucceed();
        QCOMPARE(w->m_nDownloadCount, 0);
        emit w->stickDownloader->DownLoadSucceed();
        QCOMPARE(w->m_nDownloadCount, -1);
        w->m_bPlayerHaveUpdate = true;
        w->m_bStickHaveUpdate = false;
        layer->ResetUpdateProgress();
        emit w->playerDownloader->DownLoadProgress(94);
        QCOMPARE(layer->updateProgress->value(), 188);
        emit w->playerDownloader->DownLoadProgress(95);
        QCOMPARE(layer->updateProgress->value(), 188);
        emit w->playerDownloader->DownLoadProgress(100);
        QCOMPARE(layer->updateProgress->value(), 200);
    } else if (name == QLatin1String("leaving the update state")) {
        for (int found : {0, 3}) {
            w->m_nFoundChannels = found;
            wizard->ShowPage(InitialView::kSearchingPage);
            layer->ShowPage(Layer::Updating);
            w->ShowlayerView();
            w->StickUpdating.start();
            w->m_nStickUpgradeProgress = 150;
            w->RestoreSetup();
            settle();
            QCOMPARE(wizard->GetCurrentPage(), int(found ? InitialView::kSearchSucceedPage : InitialView::kSearchFailedPage));
            QVERIFY(!layer->isVisible() && !w->m_bLayerShown);
            QVERIFY(!w->StickUpdating.isActive());
            QCOMPARE(w->m_nStickUpgradeProgress, 100);
        }
        wizard->ShowPage(InitialView::kUpdatePage);
        w->RestoreSetup();
        QVERIFY(w->m_bRestoreInitialView);
        QCOMPARE(stickNotices.count(), 3);
        QCOMPARE(stickNotices.last().at(1).toString(), QString());
        // The stick's loader keeps the layer.
        w->m_bStickRunLoader = true;
        w->ShowlayerView();
        w->RestoreSetup();
        QVERIFY(w->m_bLayerShown);
    } else if (name == QLatin1String("a failed stick upgrade")) {
        layer->ShowPage(Layer::Updating);
        w->ShowlayerView();
        w->StickUpdating.start();
        w->StickUpgradeFinished(false);
        settle();
        QCOMPARE(layer->GetCurrentPage(), int(Layer::UpdateFail));
        QVERIFY(layer->updateButton->isHidden());
    } else if (name == QLatin1String("a download failure shows its retry")) {
        layer->HideUpdateButton();
        w->StickUpdating.start();
        w->DownLoadErrorSlot(QStringLiteral("Internet abnormal"));
        w->DownLoadErrorSlot(QStringLiteral("Internet abnormal"));
        settle();
        QCOMPARE(layer->GetCurrentPage(), int(Layer::UpdateFail));
        QVERIFY(!layer->updateButton->isHidden());
        QVERIFY(!w->StickUpdating.isActive());
    } else if (name == QLatin1String("a stick report leaves a postponed update running")) {
        restart();
        // The installer's server takes the connection and never answers: the download runs on.
        w->m_pUpdateManager->m_playerUrl = QStringLiteral("http://127.0.0.1:%1/installer.pkg").arg(silent.serverPort());
        w->m_bPlayerUpdateAtStart = true;
        w->m_bPlayerHaveUpdate = true;
        w->DownLoadConfigSucceed();
        QVERIFY(waitFor([&] { return w->playerDownloader->IsDownloading(); }, 5000));
        w->m_nStickState = 2;
        w->SendDongleUpdateRequest();
        settle();
        QVERIFY(w->playerDownloader->IsDownloading());
        QCOMPARE(layer->GetCurrentPage(), int(Layer::Updating));
        QVERIFY(w->m_bLayerShown);
        QCOMPARE(wizard->GetCurrentPage(), int(InitialView::kLoadingPage));
        // Its end still reaches the window: a failure shows the retry.
        w->playerDownloader->timeOutSlot();
        QVERIFY(waitFor([&] { return layer->GetCurrentPage() == Layer::UpdateFail; }, 5000));
        // Without the postponed update, the report ends a download as before.
        w->m_bPlayerUpdateAtStart = false;
        w->DownLoadfiles();
        QVERIFY(waitFor([&] { return w->playerDownloader->IsDownloading(); }, 5000));
        w->SendDongleUpdateRequest();
        QVERIFY(!w->playerDownloader->IsDownloading());
        QVERIFY(!w->m_bLayerShown);
    } else {
        QFAIL(qPrintable(QStringLiteral("no case ") + name));
    }
    endChild();
}

// ---- the whole program on the virtual stick ----

void TestZebPlayerUpdate::wholeFlow_data() {
    QTest::addColumn<bool>("tampered");
    QTest::newRow("player and stick") << false;
    QTest::newRow("a tampered image") << true;
}

void TestZebPlayerUpdate::wholeFlow() {
    QFETCH(bool, tampered);
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    qputenv(kCaseVariable, tampered ? "tampered" : "");
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childWholeFlow"), kChildTimeoutMs), 0);
}

void TestZebPlayerUpdate::childWholeFlow() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    const bool tampered = qEnvironmentVariable(kCaseVariable) == QLatin1String("tampered");
    const QString home = zeb::uitest::homePath();
    const QString certificates = home + QStringLiteral("/certificates");
    QVERIFY(zeb::uitest::makeTestCertificates(certificates));
    qputenv("ZEB_UPDATE_CA_FILE", QFile::encodeName(certificates + QStringLiteral("/ca.pem")));
    zeb::uitest::UpdateTestServer server(home + QStringLiteral("/served"), certificates);
    QVERIFY(server.ok());
    QByteArray installer(kInstallerBytes, Qt::Uninitialized);
    for (int i = 0; i < installer.size(); ++i) installer[i] = static_cast<char>(i ^ (i >> 11));
    const QByteArray image = firmwareImage();
    QVERIFY(server.put(QStringLiteral("installer.pkg"), installer));
    QVERIFY(server.put(QStringLiteral("firmware.bin"), image));
    QVERIFY(server.put(QStringLiteral("updateTVPlayer.xml"), description(server, installer, image, tampered)));
    // The opener writes what it gets into a file.
    const QString record = home + QStringLiteral("/opened.txt");
    // The cases share the home folder: an earlier case's record must not count.
    QFile::remove(record);
    const QString opener = home + QStringLiteral("/opener.sh");
    QVERIFY(zeb::uitest::writeFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + record.toUtf8() + "'\n"));
    QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("ZEB_INSTALLER_OPENER", QFile::encodeName(opener));

    // Offline at first; online after "Get started", which fetches the description again.
    static std::atomic<bool> online{false};
    ZebPlayer::SetReachabilityLookup([](const std::string &) { return online.load(); });
    QVERIFY(vstick_configure(qPrintable(stickFolder())) == 0);
    vstick_set_pacing(VSTICK_PACE_FIXED, 40000000);
    const QByteArray serverArgument = server.url(QStringLiteral("files/")).toUtf8();
    char name[] = "tst_zebplayer_update";
    char option[] = "-korvel_test_server";
    char *argv[] = {name, option, const_cast<char *>(serverArgument.constData()), nullptr};
    std::unique_ptr<ZebPlayer> window;
    QVERIFY(ProgramStart(3, argv, window) == 0);
    ZebPlayer *w = window.get();
    InitialView *wizard = w->m_pInitialView;

    // The stick's own offer: its model record went out and it answered yes.
    QVERIFY(waitFor([&] { return w->m_bStickHaveUpdate; }, kFlowWaitMs));
    QVERIFY(vstick_upgrade_request_count() >= 1);
    QVERIFY(waitFor([&] { return wizard->GetCurrentPage() == InitialView::kWelcomePage; }, kFlowWaitMs));
    QVERIFY(w->m_bPlayerHaveUpdate);
    w->GetStartPro();
    online = true;
    QVERIFY(waitFor([&] { return w->m_pSWUpdatesView->CurrentPage() == SWUpdatesView::PlayerStickHaveNew; }, kFlowWaitMs));
    w->ShowSWUpdatesView();
    QVERIFY(waitFor([&] { return w->m_pSWUpdatesView->isVisible(); }, 5000));
    QCOMPARE(w->m_pSWUpdatesView->findChild<QStackedWidget *>("stackedWidget")->currentWidget()->objectName(),
             QStringLiteral("PlayerStickHaveNew"));

    w->m_pSWUpdatesView->findChild<QPushButton *>("UpdateBt_3")->click();
    QVERIFY(waitFor([&] { return w->m_pLayer->GetCurrentPage() == Layer::Updating && w->m_pLayer->isVisible(); }, 5000));
    QProgressBar *bar = w->m_pLayer->updateProgress;
    std::set<int> widths;
    QScreen *screen = w->windowHandle()->screen();
    while (w->m_nDownloadCount > 0 && w->m_pLayer->GetCurrentPage() == Layer::Updating) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        const QPoint at = bar->mapToGlobal(QPoint(0, 0));
        widths.insert(filledWidth(screen->grabWindow(0, at.x(), at.y(), bar->width(), bar->height()).toImage()));
        QTest::qWait(150);
    }
    if (tampered) {
        QVERIFY(waitFor([&] { return w->m_pLayer->GetCurrentPage() == Layer::UpdateFail; }, kFlowWaitMs));
        QTest::qWait(3000);
        QCOMPARE(vstick_firmware_block_count(), size_t(0));
        QVERIFY(!QFileInfo::exists(record));
        QVERIFY(!w->m_pLayer->updateButton->isHidden());
        QVERIFY(QDir(ZebNetWorkManager::DownloadFolder()).entryList({QStringLiteral("*.part")}).isEmpty());
        QVERIFY(w->isVisible());
        QTimer::singleShot(0, w, &QWidget::close);
        qApp->exec();
    } else {
        QVERIFY2(widths.size() >= 3, qPrintable(QStringLiteral("%1 bar widths").arg(widths.size())));
        // The stick takes the image, then the installer goes to the opener and the window closes.
        QVERIFY(waitFor([&] { return !w->isVisible(); }, kFlowWaitMs));
        QByteArray last(image.size() + 16, '\0');
        QCOMPARE(vstick_firmware_image(last.data(), static_cast<size_t>(last.size())), long(image.size()));
        last.resize(image.size());
        QVERIFY(last == image);
        QVERIFY(waitFor([&] { return QFileInfo::exists(record); }, 10000));
        QTest::qWait(500);
        QCOMPARE(zeb::uitest::readFile(record), (ZebNetWorkManager::DownloadFolder() + QStringLiteral("installer.pkg\n")).toUtf8());
        QCOMPARE(ZebPlayerManager::GetInstance()->GetPlayerUpdateAtStart(), false);
    }
    ProgramStop(window);
    // The normal end wrote the list names.
    QVERIFY(QFileInfo::exists(dataFolder() + QStringLiteral("Configure/ChannelListName.json")));
    endChild();
}

ZEB_QTEST_MAIN(TestZebPlayerUpdate)
#include "tst_zebplayer_update.moc"
