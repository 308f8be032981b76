// The main window's programme bar, media panel and antenna dialog on the X display: the bottom
// zone and the channel keys bring up the bar, resting on MORE INFO opens the panel along the
// bottom edge, the stream list reaches the panel through the bridge and TELETEXT opens the
// teletext view, the dialog follows the signal reports, and a stored subtitle preference opens
// the subtitle of a new list. Each case builds the window in a child process of its own.

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest>

#include <cstring>
#include <thread>

#include "ComponentPart.h"
#include "channellogo.h"
#include "dvbtext.h"
#include "globalapplication.h"
#include "mainmenu.h"
#include "mainmenubutton.h"
#include "mediainfoview.h"
#include "playlist_entries.h"
#include "programstart.h"
#include "refreshepgdatethread.h"
#include "progressview.h"
#include "settings.h"
#include "tst_zebplayer_support.h"
#include "settingview.h"
#include "ui_mainmenubutton.h"
#include "ui_mediainfoview.h"
#include "subtitlelanguageview.h"
#include "ui_progressview.h"
#include "ui_subtitlelanguageview.h"
#include "ui_zebplayer.h"
#include "ui_zebsignaleinfo.h"
#include "zeb_uitest.h"
#include "zebcontroller.h"
#include "zebsignaleinfo.h"
#include "zebteletextview.h"

class TestZebPlayerPanels : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void inChild_data();
    void inChild();

    void childBottomZoneAndMoreInfo();
    void childChannelKeysShowTheBar();
    void childRefreshUiFollowsTheCurrentEntry();
    void childStreamListAndTeletext();
    void childSignalDialog();
    void childStoredSubtitlePreference();
    void childRefreshUiAgainstTheLoopingRefresher();
    void childNamesHoldingZeroBytes();

private:
    std::unique_ptr<ZebPlayer> shownWindow();
    static void moveTo(ZebPlayer *w, QPoint p);
    // Three services with their running programme, shown as the list.
    static void fillList(ZebPlayer *w);
    static MoreInfo_t streams(std::initializer_list<MoreInfoEntry_t> entries);
    [[noreturn]] static void endChild();
};

namespace {

constexpr int kWidth = 1338;
constexpr int kHeight = 753;
// The main-menu button's inner button, as its form fixes it.
constexpr int kMainButtonWidth = 54;

char *copy(const QByteArray &text) { return zeb::uitest::mallocCopy(text); }

struct Sent {
    u32 command;
    u16 pid;
};
QList<Sent> g_sent;

}  // namespace

void TestZebPlayerPanels::initTestCase() {
    if (zeb::uitest::isChild()) return;
    QVERIFY(zeb::uitest::installBuiltBundle());
    const QString tmp = zeb::uitest::homePath() + QStringLiteral("/tmp");
    QDir().mkpath(tmp);
    qputenv("TMPDIR", QFile::encodeName(tmp));
}

void TestZebPlayerPanels::inChild_data() {
    QTest::addColumn<QString>("function");
    for (const char *name : {"childBottomZoneAndMoreInfo", "childChannelKeysShowTheBar",
                             "childRefreshUiFollowsTheCurrentEntry", "childStreamListAndTeletext",
                             "childSignalDialog", "childStoredSubtitlePreference",
                             "childRefreshUiAgainstTheLoopingRefresher", "childNamesHoldingZeroBytes"}) {
        QTest::newRow(name) << QString::fromLatin1(name);
    }
}

void TestZebPlayerPanels::inChild() {
    if (zeb::uitest::isChild()) QSKIP("the parent's case");
    QFETCH(QString, function);
    QCOMPARE(zeb::uitest::runOnOwnDisplay(function, QStringLiteral("1920x1080"), 240000), 0);
}

void TestZebPlayerPanels::endChild() { ProgramExit(QTest::currentTestFailed() ? 1 : 0); }

std::unique_ptr<ZebPlayer> TestZebPlayerPanels::shownWindow() {
    MediaInfoView::SetPlayCommandSink([](u32 command, const void *entry, u32) {
        g_sent.append({command, entry ? static_cast<const MoreInfoEntry_t *>(entry)->pid : u16(0)});
        return 1;
    });
    std::unique_ptr<ZebPlayer> window = zeb::uitest::buildWindow();
    zeb::uitest::leaveFirstRun(window.get());
    window->move(0, 0);
    window->resize(kWidth, kHeight);
    window->ui->stackedWidget->setCurrentWidget(window->ui->ViedeoWidget);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) return nullptr;
    QTest::qWait(100);
    return window;
}

void TestZebPlayerPanels::moveTo(ZebPlayer *w, QPoint p) {
    QWidget *target = w->childAt(p);
    if (!target) target = w;
    QMouseEvent move(QEvent::MouseMove, target->mapFrom(w, p), w->mapToGlobal(p), Qt::NoButton,
                     QGuiApplication::mouseButtons(), Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QTest::qWait(20);
}

void TestZebPlayerPanels::fillList(ZebPlayer *w) {
    PlayListDataBase *custom = PlayListDataBase::GetCustomPlayList();
    const char *const names[] = {"Zeb Eins", "Zeb Zwei", "Zeb HD"};
    for (int i = 0; i < 3; ++i) {
        service_info_t service{};
        service.m_stService.m_dwServiceId = static_cast<u16>(0x100 + i);
        service.m_stService.m_dwNetId = 0x2000;
        service.m_stService.m_dwFrqn = 474000;
        std::memcpy(service.m_pbServiceName, names[i], std::strlen(names[i]));
        PlaylistItemInfo *entry = w->NewEntry(service);
        entry->pChannelsItem->eventName = copy(QByteArray("Programme ") + char('A' + i));
        entry->pChannelsItem->startTimeChr = copy("20:15");
        entry->pChannelsItem->endTimeChr = copy("21:45");
        entry->pChannelsItem->progress = 30 + i;
        custom->AddNode(entry);
    }
    std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
    w->ZebPlayerCreatePlayList(1);
}

MoreInfo_t TestZebPlayerPanels::streams(std::initializer_list<MoreInfoEntry_t> entries) {
    MoreInfo_t list{};
    for (const MoreInfoEntry_t &entry : entries) list.entries[list.count++] = entry;
    return list;
}

void TestZebPlayerPanels::childBottomZoneAndMoreInfo() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    fillList(w);
    ProgressView *bar = w->m_pProgressView;
    MediaInfoView *panel = w->m_pMediaInfoView;
    QCOMPARE(bar->ui->MedaiaTitle->GetLabelText(), QStringLiteral("Programme A"));

    moveTo(w, QPoint(kWidth / 2, kHeight - 40));
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->pos(), QPoint((kWidth - bar->width()) / 2, kHeight - bar->height()));
    moveTo(w, QPoint(kWidth / 2, 300));
    QVERIFY(!bar->isVisible());
    moveTo(w, QPoint(kWidth / 2, kHeight - 40));
    QVERIFY(bar->isVisible());

    // Leaving MORE INFO before 500 ms opens nothing; resting there does.
    emit bar->ui->MoreInfo->HoverEnterSignal();
    QTest::qWait(200);
    emit bar->ui->MoreInfo->HoverLeaveSignal();
    QTest::qWait(500);
    QVERIFY(!panel->isVisible());
    emit bar->ui->MoreInfo->HoverEnterSignal();
    QVERIFY(zeb::uitest::waitFor([panel] { return panel->isVisible(); }, 5000));
    QVERIFY(!bar->isVisible());
    // The main-menu button comes with it at the left edge, raised above it; the panel stands right
    // of its inner button.
    MainMenuButton *button = w->m_pMainMenuButton;
    QVERIFY(button->isVisible());
    QCOMPARE(button->geometry(), QRect(0, 0, button->width(), kHeight));
    QCOMPARE(button->ui->MainBt->width(), kMainButtonWidth);
    QCOMPARE(panel->x(), kMainButtonWidth + 2);
    QCOMPARE(panel->width(), kWidth - kMainButtonWidth - 2);
    QCOMPARE(panel->geometry().bottom(), kHeight);
    QVERIFY(w->children().indexOf(button) > w->children().indexOf(panel));
    QCOMPARE(panel->ui->TitleLabel->GetLabelText(), QStringLiteral("Programme A"));
    QCOMPARE(panel->ui->CurrTimeLabel->text(), QStringLiteral("20:15 - 21:45"));
    // The bar comes up neither over the panel nor over the volume control.
    moveTo(w, QPoint(kWidth / 2, kHeight - 230));
    QVERIFY(!bar->isVisible());

    // The panel follows resizes along the bottom edge.
    w->resize(1200, 700);
    QVERIFY(zeb::uitest::waitFor(
        [panel, w] { return panel->width() == w->width() - kMainButtonWidth - 2 && w->width() != kWidth; }, 5000));
    QCOMPARE(panel->x(), kMainButtonWidth + 2);
    QCOMPARE(panel->geometry().bottom(), w->height());
    QCOMPARE(button->height(), w->height());
    // The main-menu button opens the menu in their place.
    button->ui->MainBt->click();
    QVERIFY(w->m_pMainMenu->isVisible());
    QVERIFY(!panel->isVisible());
    QVERIFY(!button->isVisible());
    w->MoreInfoBtClicked();
    QVERIFY(panel->isVisible());
    QVERIFY(button->isVisible());
    // A click on the picture hides it with the other children; the logo opens the channel list.
    w->HideChildrenWindow();
    QVERIFY(!panel->isVisible());
    QVERIFY(!button->isVisible());
    w->ShowMediaInfoView();
    QTest::mouseClick(panel->ui->LogoLabel, Qt::LeftButton);
    QVERIFY(!panel->isVisible());
    QVERIFY(w->PlayListShown());
    endChild();
}

void TestZebPlayerPanels::childChannelKeysShowTheBar() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    fillList(w);
    w->m_bPlayStarted = true;
    w->m_nCurrentIndex = 0;
    ProgressView *bar = w->m_pProgressView;
    QTest::keyClick(w, Qt::Key_Right);
    QCOMPARE(w->CurrentIndex(), 1);
    QVERIFY(bar->isVisible());
    QVERIFY(w->ProgressHide.isActive());
    QCOMPARE(bar->ui->MedaiaTitle->GetLabelText(), QStringLiteral("Programme B"));
    QCOMPARE(bar->ui->progressBar->value(), 31);
    w->HideProgress();
    // No wrap-around: on the first row Left only shows the bar.
    QTest::keyClick(w, Qt::Key_Left);
    QTest::keyClick(w, Qt::Key_Left);
    QCOMPARE(w->CurrentIndex(), 0);
    QVERIFY(bar->isVisible());
    // Keys pressed on the bar and on the media panel's buttons reach the window, once.
    QTest::keyClick(bar, Qt::Key_Right);
    QCOMPARE(w->CurrentIndex(), 1);
    w->ShowMediaInfoView();
    QTest::keyClick(w->m_pMediaInfoView->ui->audioBt, Qt::Key_Right);
    QCOMPARE(w->CurrentIndex(), 2);
    w->HideMediaInfoView();
    // The hide timer ends it.
    QVERIFY(zeb::uitest::waitFor([bar] { return !bar->isVisible(); }, 10000));
    endChild();
}

// The panels are filled from a copy of the current entry taken under the mutex; a service that is
// not in the shown list leaves them as they are.
void TestZebPlayerPanels::childRefreshUiFollowsTheCurrentEntry() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    fillList(w);
    w->ShowProgress();
    w->ShowMediaInfoView();
    PlaylistItemInfo *entry = PlayListDataBase::GetCurrentPlayList()->GetItemInfo(w->CurrentIndex());
    QVERIFY(entry);
    {
        std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
        KS_Free(entry->pChannelsItem->eventName);
        entry->pChannelsItem->eventName = copy("Weather");
        entry->pChannelsItem->progress = 77;
        entry->pChannelsItem->eventStart = 1700000000;
        entry->pChannelsItem->eventEnd = 1700000600;
        entry->pChannelsItem->duration = 600;
    }
    w->RefreshUI();
    QCOMPARE(w->m_pProgressView->ui->MedaiaTitle->GetLabelText(), QStringLiteral("Weather"));
    QCOMPARE(w->m_pProgressView->ui->progressBar->value(), 77);
    QCOMPARE(w->m_pMediaInfoView->ui->TitleLabel->GetLabelText(), QStringLiteral("Weather"));

    // The current service leaves the shown list: index -1, nothing changes.
    std::memset(w->m_pCurrentItem->pServiceInfo, 0, sizeof(service_info_t));
    w->m_pCurrentItem->pServiceInfo->m_stService.m_dwServiceId = 0x7777;
    w->RefreshUI();
    QCOMPARE(w->CurrentIndex(), -1);
    QCOMPARE(w->m_pProgressView->ui->MedaiaTitle->GetLabelText(), QStringLiteral("Weather"));

    // Emptying the lists empties both panels.
    w->ClearAllPlayLists();
    QVERIFY(w->m_pProgressView->ui->MedaiaTitle->GetLabelText().isEmpty());
    QVERIFY(w->m_pMediaInfoView->ui->TitleLabel->GetLabelText().isEmpty() ||
            w->m_pMediaInfoView->ui->TitleLabel->text().isEmpty());
    endChild();
}

void TestZebPlayerPanels::childStreamListAndTeletext() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    fillList(w);
    MediaInfoView *panel = w->m_pMediaInfoView;
    w->ShowMediaInfoView();
    g_sent.clear();
    const MoreInfo_t list = streams({{MORE_INFO_AUDIO, PLAY_LANG_GERMAN, 0x111, 3, 0},
                                     {MORE_INFO_AUDIO, PLAY_LANG_ENGLISH, 0x113, 3, 0},
                                     {MORE_INFO_TELETEXT, PLAY_LANG_GERMAN, 0x120, 6, 0},
                                     {MORE_INFO_TELETEXT_SUBTITLE, PLAY_LANG_GERMAN, 0x120, 6, 0}});
    // From a task of the middleware, as event 12 arrives.
    std::thread([&list, w] { ZebController::CallBackMoreEsInfo(0, 12, w->Controller(), &list, sizeof list); }).join();
    QVERIFY(zeb::uitest::waitFor([panel] { return panel->ui->TeleteTextBt->isEnabled(); }, 5000));
    QVERIFY(panel->ui->audioBt->isEnabled());
    QVERIFY(panel->ui->SubtitleBt->isEnabled());

    panel->ui->TeleteTextBt->click();
    QVERIFY(w->m_pTeletextView->isVisible());
    QVERIFY(!panel->isVisible());
    QCOMPARE(g_sent.size(), 1);
    QCOMPARE(g_sent.at(0).command, u32(PLAY_CMD_TELETEXT_OPEN));
    QCOMPARE(g_sent.at(0).pid, u16(0x120));

    // A subtitle chosen before teletext comes back when it closes.
    g_sent.clear();
    QList<QRadioButton *> rows = panel->SubtitlePopup()->findChildren<QRadioButton *>();
    rows.removeAll(panel->SubtitlePopup()->ui->SubtitleInActiveBt);
    QCOMPARE(rows.size(), 1);
    rows.at(0)->click();
    w->HideTeletextView();
    QVERIFY(!w->m_pTeletextView->isVisible());
    QCOMPARE(g_sent.size(), 2);
    QCOMPARE(g_sent.at(1).command, u32(PLAY_CMD_SUBTITLE_OPEN));

    // Stopping play closes the open subtitle and disables the buttons.
    g_sent.clear();
    w->StopPlay();
    QVERIFY(!panel->ui->TeleteTextBt->isEnabled());
    QCOMPARE(g_sent.size(), 1);
    QCOMPARE(g_sent.at(0).command, u32(PLAY_CMD_SUBTITLE_CLOSE));
    endChild();
}

void TestZebPlayerPanels::childSignalDialog() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    g_FrequencyChannelHash.insert(QStringLiteral("474000"), QStringLiteral("21"));
    w->m_nCurrentIndex = 0;
    fillList(w);
    ZebSignaleInfo *dialog = w->m_pZebSignaleInfo;
    w->SetOSDLanguage(1);
    tuner_status_t status{};
    status.lockState = 1;
    status.strength = 64;
    status.quality = 90;
    std::thread([&status, w] { ZebController::CallBackSignalQualityStrength(&status, sizeof status, w->Controller()); })
        .join();
    QVERIFY(zeb::uitest::waitFor([dialog] { return dialog->ui->StrengtPprogressBar->value() == 64; }, 2000));
    QCOMPARE(dialog->ui->QualityProgressBar->value(), 90);

    // The main menu's signal entry opens it; the menu's child views close.
    w->ShowMainMenu();
    w->ShowSettingView();
    QVERIFY(w->m_pSettingView->isVisible());
    emit w->m_pMainMenu->SignalInfoClickedSignal();
    QVERIFY(dialog->isVisible());
    QVERIFY(!w->m_pSettingView->isVisible());
    QCOMPARE(dialog->ui->channelNumberLabel->text(), QStringLiteral("Channel          21"));
    QCOMPARE(dialog->ui->frequencyValueLabel->text(), QStringLiteral("Frequency          474MHZ"));
    QCOMPARE(dialog->ui->ChannelLogo->text(), QStringLiteral("Zeb Eins"));
    const QPoint origin = w->mapToGlobal(QPoint(0, 0));
    // Centred over the part right of the main menu column.
    const int menuWidth = w->m_pMainMenu->Width();
    QVERIFY(menuWidth > 0);
    QCOMPARE(dialog->pos(), QPoint(origin.x() + menuWidth + (kWidth - menuWidth - dialog->width()) / 2,
                                   origin.y() + (kHeight - dialog->height()) / 2));
    // The stick pulled out while the dialog is open: no tuner is left to measure, so the bars do not
    // keep the last report.
    w->StickPullOutOrInSlot(EVENT_STICK_REMOVE);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->ui->StrengtPprogressBar->value(), 0);
    QCOMPARE(dialog->ui->QualityProgressBar->value(), 0);
    dialog->ui->CloseButton->click();
    QVERIFY(!dialog->isVisible());
    endChild();
}

void TestZebPlayerPanels::childStoredSubtitlePreference() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    ZebPlayerManager::GetInstance()->Init();
    Settings::BeginGroup(QStringLiteral("SubtitleLanguageSetting"));
    Settings::SetValue(QStringLiteral("SubtitleDeutschChecked"), true);
    Settings::EndGroup();
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    g_sent.clear();
    const MoreInfo_t list = streams({{MORE_INFO_AUDIO, PLAY_LANG_GERMAN, 0x111, 3, 0},
                                     {MORE_INFO_SUBTITLE, PLAY_LANG_ENGLISH, 0x131, 6, 0},
                                     {MORE_INFO_SUBTITLE, PLAY_LANG_GERMAN, 0x132, 6, 0}});
    std::thread([&list, w] { ZebController::CallBackMoreEsInfo(0, 12, w->Controller(), &list, sizeof list); }).join();
    QVERIFY(zeb::uitest::waitFor([] { return !g_sent.isEmpty(); }, 5000));
    QTest::qWait(100);
    // German audio is preferred when nothing is stored: its row is checked without a command.
    QCOMPARE(g_sent.size(), 1);
    QCOMPARE(g_sent.at(0).command, u32(PLAY_CMD_SUBTITLE_OPEN));
    QCOMPARE(g_sent.at(0).pid, u16(0x132));
    // The audio preference follows its button too: English now, for the next list.
    w->AudioEnglishBttoggledSlot();
    w->SubtitleLanguageInactiveBttoggledSlot();
    g_sent.clear();
    std::thread([&list, w] { ZebController::CallBackMoreEsInfo(0, 12, w->Controller(), &list, sizeof list); }).join();
    QVERIFY(zeb::uitest::waitFor([] { return !g_sent.isEmpty(); }, 5000));
    QTest::qWait(100);
    // The subtitle open before is closed by the reset; nothing new opens; German audio by fallback.
    QCOMPARE(g_sent.size(), 2);
    QCOMPARE(g_sent.at(0).command, u32(PLAY_CMD_SUBTITLE_CLOSE));
    QCOMPARE(g_sent.at(1).command, u32(PLAY_CMD_AUDIO));
    QCOMPARE(g_sent.at(1).pid, u16(0x111));
    endChild();
}

// The refresher replaces every entry's texts on its thread while the panels are filled 200 times:
// the copy under the mutex keeps their reads apart from it (run under ThreadSanitizer too).
void TestZebPlayerPanels::childRefreshUiAgainstTheLoopingRefresher() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    fillList(w);
    w->ShowProgress();
    w->ShowMediaInfoView();
    QTimer requests;
    QObject::connect(&requests, &QTimer::timeout, [w] { w->m_pRefreshEpgDateThread->RequestUpdateEpgInfo(0, 0, 0); });
    requests.start(5);
    for (int fill = 0; fill < 200; ++fill) {
        w->RefreshUI();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    requests.stop();
    QVERIFY(w->m_pProgressView->isVisible());
    QVERIFY(w->m_pMediaInfoView->isVisible());
    endChild();
}

// Names in the forms whose bytes hold zeros (ISO 8859-2 as 0x10 0x00 0x02, and the two-byte table)
// show in the logo's place, find their logo and default place, and come back from the custom
// list's files.
void TestZebPlayerPanels::childNamesHoldingZeroBytes() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    ZebPlayerManager *manager = ZebPlayerManager::GetInstance();
    const QString czech = QString::fromUtf16(u"Nova \u010C\u00EDnema");
    const QList<QPair<QByteArray, QString>> names = {
        {QByteArray("\x10\x00\x02Nova \xC8\xEDnema", 14), czech},
        {QByteArray("\x11\x00Z\x00" "D\x00" "F\x00 \x00H\x00" "D", 13), QStringLiteral("ZDF HD")}};
    PlayListDataBase *custom = PlayListDataBase::GetCustomPlayList();
    QCOMPARE(custom->GetCount(), 0);
    QList<PlaylistItemInfo *> made;
    for (int i = 0; i < names.size(); ++i) {
        service_info_t service{};
        service.m_stService.m_dwServiceId = static_cast<u16>(0x100 + i);
        service.m_stService.m_dwNetId = 0x2000;
        service.m_stService.m_dwFrqn = 474000;
        const QByteArray &name = names.at(i).first;
        std::memcpy(service.m_pbServiceName, name.constData(), static_cast<size_t>(name.size()));
        service.m_bSerNameLen = static_cast<u8>(name.size());
        PlaylistItemInfo *entry = w->NewEntry(service);
        const QByteArray shown = names.at(i).second.toUtf8();
        QCOMPARE(ChannelLogo::ChannelName(*entry->pChannelsItem), names.at(i).second);
        QCOMPARE(QString::fromUtf8(entry->pChannelsItem->logPicData), manager->GetChannelLogo(shown.constData()));
        QCOMPARE(manager->GetChannelDefaultOrder(entry->pChannelsItem->channelsName),
                 manager->GetChannelDefaultOrder(shown.constData()));
        made.append(entry);
        custom->AddNode(entry);
    }
    QCOMPARE(manager->GetChannelDefaultOrder("ZDF HD"), 1);
    {
        std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
        w->ZebPlayerCreatePlayList(1);
    }
    // The Czech channel has no logo picture: its name stands in the bar.
    w->m_pProgressView->SetPlaylistItemInfo(made.first());
    QCOMPARE(w->m_pProgressView->ui->MediaLogo->text(), czech);
    const QString listFolder = zeb::uitest::homePath() + QStringLiteral("/names-list/");
    QVERIFY(QDir().mkpath(listFolder));
    manager->SetCurrentChannelList(listFolder);
    PlayListDataBase *restored = zeb::uitest::saveAndReadBack(*manager, true);
    QCOMPARE(restored->GetCount(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        QCOMPARE(ChannelLogo::ChannelName(*restored->GetItemInfo(i)->pChannelsItem), names.at(i).second);
    }
    endChild();
}

int main(int argc, char **argv) {
    ::zeb::uitest::prepareEnvironment();
    GlobalApplication application(argc, argv);
    TestZebPlayerPanels test;
    return ::zeb::uitest::run(&test, argc, argv);
}

#include "tst_zebplayer_panels.moc"
