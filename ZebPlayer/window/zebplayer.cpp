/*
 * Runs the player's main window: it builds the views, wires them to the middleware controller and
 * keeps the play lists, the watched channel and the stick state in step. Controller signals arrive
 * in the slots, which take the report from the controller's snapshot or queue getters rather than
 * through the signal's pointer. A list change goes through CreateChannelList, BuildCustomPlayList
 * and ZebPlayerCreatePlayList, and ends in ChanageChannel, which messages the zapper. The shown
 * list borrows its entries from the all-service or custom list, so rebuilding or emptying them
 * happens under g_PlayListMutex, which the EPG refresher thread also relies on. m_pCurrentItem is
 * the window's own copy of the watched service and survives rebuilds, while m_nCurrentIndex is
 * only its row and is looked up again after them.
 */
#include "zebplayer.h"

#include <QDebug>
#include <QDir>
#include <QHBoxLayout>
#include <QIcon>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QThread>
#include <QWindow>

#include <climits>
#include <cstring>

#include "ComponentPart.h"
#include "designscale.h"
#include "dvbtext.h"
#include "epgprogramslistdatabase.h"
#include "chnanellistdatabase.h"
#include "initialview.h"
#include "autosearchview.h"
#include "ks_task.h"
#include "mediainfoview.h"
#include "layer.h"
#include "mainmenu.h"
#include "messagebox.h"
#include "nosignallayer.h"
#include "playlist.h"
#include "playlistnoitemview.h"
#include "power_notifier.h"
#include "psisi_monitor.h"
#include "renderview.h"
#include "refreshepgdatethread.h"
#include "settings.h"
#include "swupdatesview.h"
#include "ui_zebplayer.h"
#include "usb_link.h"
#include "zapper.h"
#include "zebcontroller.h"
#include "zebnetworkcheckthread.h"
#include "zebplayermanager.h"
#include "zebteletextview.h"
#include "zebupmediaview.h"
#include "channelsbt.h"
#include "viocecontralbt.h"

namespace {

// Sizes of the content without the title bar; InitialGeometry picks the preferred or the minimum
// value for width and height independently.
constexpr int kPreferredWidth = 1338;
constexpr int kPreferredHeight = 753;
constexpr int kMinimumWidth = 1195;
constexpr int kMinimumHeight = 708;
constexpr int kPlayListRefreshMs = 5000;
constexpr int kDeviceNotReadyMs = 3000;
// Five minutes between two writes of the run time, so a session that ends abruptly loses at most
// about that much of its count.
constexpr int kRunTimeMs = 300000;
// After a wake the stick needs time before it is reset, and the reset before it is looked for.
constexpr unsigned long kWakeSettleMs = 3000;
// Channel messages to the zapper carry only the dvb_service_t key, not the whole service_info_t,
// so the length must be that of the key.
constexpr u32 kServiceKeyBytes = sizeof(dvb_service_t);

// Custom-list update modes.
enum { kCustomKeep = 0, kCustomReplaceAndTakeFirst = 1, kCustomMergeScanned = 2, kCustomMergeCurrent = 3,
       kCustomReplace = 4, kCustomComplete = 5 };

// The middleware's service name carries no terminator when it fills all 128 bytes, and some of its
// forms hold zero bytes: entries keep a terminated text that reads as the same name.
QByteArray boundedName(const service_info_t &service) {
    return TerminatedServiceName(service.m_pbServiceName, SERVICE_NAME_MAX);
}

// The copy comes from KS_Malloc and belongs to the caller, who frees it with KS_Free. The length
// is taken from the byte array, so zero bytes inside the text are kept, and one more byte holds
// the terminator. A failed allocation gives null, which the entry then stores as its text.
char *mallocText(const QByteArray &text) {
    auto *copy = static_cast<char *>(KS_Malloc(static_cast<u32>(text.size() + 1)));
    if (!copy) return nullptr;
    std::memcpy(copy, text.constData(), static_cast<size_t>(text.size()));
    copy[text.size()] = '\0';
    return copy;
}

char *mallocServiceName(const service_info_t &service) { return mallocText(boundedName(service)); }

// An empty text of its own is freed too: only the shared one stays.
void freeOwnText(char *&text) {
    // SharedEmptyText is one buffer that many entries point to, so freeing it through one of them
    // would break the others. Setting the pointer to null afterwards makes a second call harmless.
    if (text && text != SharedEmptyText()) KS_Free(text);
    text = nullptr;
}

// A stick text is at most its 50-byte field, terminated or not.
QString stickText(const char (&field)[DONGLE_INFO_TEXT_SIZE]) {
    // qstrnlen stops at the field's end when there is no terminator; a plain strlen would run on
    // into the next field.
    return QString::fromUtf8(field, static_cast<int>(qstrnlen(field, DONGLE_INFO_TEXT_SIZE)));
}

}  // namespace

// Centres the content on the screen and then adds the title bar to the height. On a 1440 x 900
// screen at the origin with a 22-pixel title bar, 1440 exceeds 1338 and 900 exceeds 775, so the
// preferred size stays: left is (1440 - 1338) / 2 = 51, top is (900 - 753) / 2 = 73, and the
// result is 1338 x 775.
QRect ZebPlayer::InitialGeometry(const QRect &screen, int titleBarHeight) {
    int width = kPreferredWidth;
    int height = kPreferredHeight;
    if (screen.width() <= width) width = kMinimumWidth;
    if (screen.height() <= height + titleBarHeight) height = kMinimumHeight;
    const int left = screen.left() + (screen.width() - width) / 2;
    const int top = screen.top() + (screen.height() - height) / 2;
    return QRect(left, top, width, height + titleBarHeight);
}

// The steps depend on each other: InitMembers fetches the lists and icon paths, InitWindow creates
// the views and the controller, and ConnectSignals needs all of those objects to exist. The
// settings are restored before the first page is shown.
ZebPlayer::ZebPlayer(QWidget *parent)
    : QMainWindow(parent),
      m_preferredSize(kPreferredWidth, kPreferredHeight),
      ui(std::make_unique<Ui::ZebPlayerClass>()),
      m_overlays(this) {
    ui->setupUi(this);
    setWindowIcon(QIcon(QStringLiteral(":/Resources/player logo.icns")));
    InitMembers();
    InitWindow();
    SetToolTips();
    ConnectSignals();
    RestoreSettings();
    ShowInitialView();
}

ZebPlayer::~ZebPlayer() {
    // The refresher reads the lists: it ends before they go.
    m_pRefreshEpgDateThread->SetStop(true);
    // SetStop only asks the thread to end; the wait is what guarantees that it no longer touches
    // an entry when the deletions below begin.
    m_pRefreshEpgDateThread->wait();
    // Deleting from the last row down keeps the remaining indices valid while the list shrinks.
    // The all-service and custom lists own separate entries, so each frees its own; the shown list
    // only borrows and is not freed by content.
    for (int i = m_pAllServiceList->GetCount() - 1; i >= 0; --i) m_pAllServiceList->DeleteNodeAndContent(i);
    m_pAllServiceList->ClearNode();
    {
        std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
        for (int i = m_pCustomList->GetCount() - 1; i >= 0; --i) m_pCustomList->DeleteNodeAndContent(i);
        m_pCustomList->ClearNode();
        PlayListDataBase::DestroyPlayLists();
    }
    EpgProgramsListDataBase::DestroyInstance();
    if (networkCheckThread) {
        // As with the refresher, the thread is told to stop and then waited for, so it does not
        // outlive the window it works for.
        networkCheckThread->Stop();
        networkCheckThread->wait();
    }
    // The watched service is a private copy that is in no list, so it has to be freed separately.
    PlayListDataBase::FreeNode(m_pCurrentItem);
}

void ZebPlayer::InitMembers() {
    m_normalGeometry = QRect();
    m_pAllServiceList = PlayListDataBase::GetAllServicePlayList();
    m_pCurrentList = PlayListDataBase::GetCurrentPlayList();
    m_pCustomList = PlayListDataBase::GetCustomPlayList();
    m_pDeleteList = PlayListDataBase::GetDeletePlayList();
    // A value-initialised record has all its ids at zero, which HasCurrentService reads as no
    // channel watched yet.
    m_pCurrentItem = new PlaylistItemInfo{new service_info_t{}, new ChannelsItem{}};
    m_runTime.start();
    const QString skin = ZebPlayerManager::GetInstance()->GetSkinPath();
    m_strUpdateMoviePath = ConvertSeparator(skin + QStringLiteral("image\\install\\PROCESSING.gif"));
    // The five paths are indexed by the picture number 0 to 4 that SetSetupQuality computes, so
    // their order and count must match that method.
    for (int i = 0; i < 5; ++i) {
        m_signalIconPaths << QDir::fromNativeSeparators(
            ConvertSeparator(skin + QStringLiteral("image\\install\\signal-%1.png").arg(i)));
    }
    connect(&SaveRunTimeTimer, &QTimer::timeout, this, &ZebPlayer::SaveRunTime);
    SaveRunTimeTimer.setInterval(kRunTimeMs);
    SaveRunTimeTimer.start();
}

// Creates everything that ConnectSignals later connects. Order matters throughout: the creation
// order of child widgets sets their default stacking, each view has to exist before the Register
// calls hand it to the overlays, and the callbacks are registered only once the controller exists.
void ZebPlayer::InitWindow() {
    m_nTitleBarHeight = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    setMouseTracking(true);
    ui->gridLayout_2->setContentsMargins(0, 0, 0, 0);

    m_pPower = new PowerNotifier(this);
    m_pPower->SetNoDisplaySleep(true);

    // The window opens on the screen that holds the mouse pointer, or on the primary one when the
    // pointer lies on none.
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    // With no screen at all, a rectangle twice the preferred size stands in. It is large enough
    // for InitialGeometry to keep the preferred size: 2676 x 1506 gives left 669 and top 376.
    const QRect screenRect = screen ? screen->geometry() : QRect(0, 0, kPreferredWidth * 2, kPreferredHeight * 2);
    setGeometry(InitialGeometry(screenRect, m_nTitleBarHeight));
    setMaximumSize(screenRect.size());

    const QString title =
        QStringLiteral("Brivo Vidlet Player (v%1)").arg(ZebPlayerManager::GetInstance()->GetAppVersion());
    setWindowTitle(title);
    ui->WindowsTitle->setText(title);

    StartNetworkCheck();
    m_pRefreshEpgDateThread = new RefreshEpgDateThread(this);
    // Connected before the thread starts, so that not even its first result is missed. A signal
    // emitted on the worker thread is queued to the window's thread, where RefreshUI may touch
    // widgets.
    connect(m_pRefreshEpgDateThread, &RefreshEpgDateThread::UpdateEpgInfoSucceed, this, &ZebPlayer::RefreshUI);
    m_pRefreshEpgDateThread->start(QThread::InheritPriority);

    ui->MaxNorSatcke->setCurrentIndex(0);
    ui->stackedWidget->setCurrentWidget(ui->mediaView);
    ui->startPage->setMouseTracking(true);
    ui->TitleWidget->setMouseTracking(true);
    ui->mediaView->setMouseTracking(true);
    m_overlays.SetVideoArea(ui->VideoView);
    MacEventRegister();

    m_pInitialView = new InitialView(this);
    m_pInitialView->hide();
    m_pLayer = new Layer(this);
    m_pLayer->hide();
    // The views of the table come here in their order: no-signal layer, channels button, progress,
    // volume, play list, empty-list notice, media panel, main menu and its button, EPG search,
    // settings menu, scan chooser, manual scan, teletext, settings pages, the operator message views
    // and the CI dialogs; then the controller.
    CreateViews();
    CreateMenuViews();
    CreateScanViews();
    CreateSearchViews();
    CreatePanels();
    CreateTeletextView();
    CreateServiceViews();
    CreateCiViews();
    CreateSortingView();
    m_pController = new ZebController(this);
    // Then the TV guide, the audio and video menu and the software updates view.
    CreateTvGuide();
    CreateUpdateViews();
    ServiceNotExistBox = new UIMessageBox(this);
    NoSignalBox = new UIMessageBox(this);
    InfoMessageBox = new UIMessageBox(this);
    // Then the automatic scan and the antenna dialog (the help and service pages came with the
    // operator message views).
    for (UIMessageBox *box : {ServiceNotExistBox, NoSignalBox, InfoMessageBox}) {
        // The boxes are non-modal so that the player stays usable while a warning is up.
        box->setWindowModality(Qt::NonModal);
        box->SetButtonPage(0);
    }
    ServiceNotExistBox->SetTitle(tr("Warning"));
    ServiceNotExistBox->SetContent(tr("Service Not Exist!"));
    NoSignalBox->SetTitle(tr("Warning"));
    NoSignalBox->SetContent(tr("No signal!"));
    DeviceNotReadyBox = new UIMessageBox(this);
    DeviceNotReadyBox->setWindowModality(Qt::NonModal);
    DeviceNotReadyBox->SetButtonPage(0);
    DeviceNotReadyBox->SetTitle(tr("Warning"));
    DeviceNotReadyBox->SetContent(tr("Device Not Ready!"));
    InfoMessageBox->SetTitle(tr("info Message"));
    for (UIMessageBox *box : {ServiceNotExistBox, NoSignalBox, InfoMessageBox, DeviceNotReadyBox}) {
        // The flags are set before any of these boxes is shown, because Qt hides a visible window
        // when its flags change.
        box->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    }
    NoStickBox = new UIMessageBox(this);
    NoStickBox->hide();
    CreateCiEnquiryBox();
    // Then the channel sorting editor and the programme details.

    m_pController->RegisterCallbacks();
    PlayListRefresh = new QTimer(this);
    CreateSubtitleOverlay();
    ui->TitleWidget->hide();
    auto *videoLayout = new QHBoxLayout;
    m_pRenderView = new RenderView(ui->VideoView);
    // The render view sits in a layout without margins, so it follows every size change of the
    // video area by itself.
    videoLayout->addWidget(m_pRenderView);
    videoLayout->setContentsMargins(0, 0, 0, 0);
    ui->VideoView->setLayout(videoLayout);
    m_pLoadLayer = new Layer(this);
    m_pLoadLayer->hide();
    RegisterViews();
    RegisterMenuViews();
    RegisterPanels();
    RegisterScanViews();
    m_updateMovie.setFileName(m_strUpdateMoviePath);
    // These timers each stand for one delayed action; without single shot they would repeat it
    // until somebody stopped them.
    ChannelsBtClick.setSingleShot(true);
    MoreInfoBtClick.setSingleShot(true);
    WelcomeGetStart.setSingleShot(true);
    HideLayer.setSingleShot(true);
    LoadChannelListTimeout.setSingleShot(true);
    // Starts with the icon for no signal until the first tuner report arrives. It needs the icon
    // paths that InitMembers collected.
    SetSetupQuality(0);
}

// Qt holds back the resize event of a hidden window until it is shown, so the setGeometry call in
// InitWindow does not lead here before the views exist.
void ZebPlayer::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    const int w = width();
    const int h = height();
    // Centres the volume button vertically: a window 753 high and a button 53 high give a top of
    // 350. The test covers the time before the button has been created.
    if (m_pVioceContralBt) m_nVolumeTop = (h - m_pVioceContralBt->height()) / 2;
    m_overlays.LayOut(w, h);
    ApplyScale(w, h);
}

void ZebPlayer::ApplyScale(int w, int h) {
    // The full-window pages scale their fonts, shown or not.
    const double scale = design::ScaleFor(w, h);
    m_pInitialView->SetScale(scale);
    m_pLayer->SetScale(scale);
    m_pLoadLayer->SetScale(scale);
    m_pNoSignalLayer->SetScale(scale);
}

void ZebPlayer::RegisterOverlay(QWidget *view, OverlayPlace place, unsigned traits, OverlayHooks hooks) {
    m_overlays.Add(view, place, traits, std::move(hooks));
}

void ZebPlayer::SetToolTips() {
    ui->minBt->setToolTip(tr("Minimize"));
    ui->maxBt->setToolTip(tr("Maxmize"));
    ui->norBt->setToolTip(tr("Normal"));
    ui->closeBt->setToolTip(tr("Close"));
}

// Runs once, after InitWindow, as every sender has to exist by then. The connections are of Qt's
// automatic type: a signal emitted on a middleware task is queued and its slot runs later on the
// window's thread, when the buffer behind the signal's pointer may already hold a newer report.
void ZebPlayer::ConnectSignals() {
    ZebController *c = m_pController;
    connect(c, &ZebController::StickPullOutSig, this, &ZebPlayer::StickPullOutOrInSlot);
    connect(c, &ZebController::SearchProgressChangedSig, this, &ZebPlayer::SearchProgressChangedSlot);
    connect(c, &ZebController::SignalQualityStrengthChangedSig, this, &ZebPlayer::SignalQualityStrengthChangedSlot);
    connect(c, &ZebController::GetService, this, &ZebPlayer::CreateChannelList);
    connect(c, &ZebController::ChannelUppdateSig, this, &ZebPlayer::ChannelUpdateSlot);
    connect(c, &ZebController::StickNoTsInputSig, this, &ZebPlayer::StickNoTsInputSlot);
    connect(c, &ZebController::StickUpdateAvailableSig, this, &ZebPlayer::StickUpdateAvailableSlot);
    connect(c, &ZebController::StickRunLoaderSig, this, &ZebPlayer::StickRunLoaderSlot);
    connect(c, &ZebController::StickStoredSig, this, &ZebPlayer::StickStoredSlot);
    connect(c, &ZebController::StickUpgradeStatusSig, this, &ZebPlayer::StickUpgradeStatusSlot);
    connect(c, &ZebController::NoUpgradeSwSig, this, &ZebPlayer::NoUpgradeSwSlot);
    connect(c, &ZebController::StickTriggerStatusSig, this, &ZebPlayer::StickTriggerStatusSlot);
    connect(c, &ZebController::StickCamInfoSig, this, &ZebPlayer::StickCamInfoSlot);
    connect(c, &ZebController::ServiceNotInListSig, this, &ZebPlayer::ServiceNotInListSlot);
    connect(c, &ZebController::ServiceNotInTsSig, this, &ZebPlayer::ServiceNotInTsSlot);
    connect(c, &ZebController::EpgEventInfoChangeSig, this, &ZebPlayer::EpgEventInfoChangeSlot);
    connect(c, &ZebController::EpgDateTimeChangeSig, this, &ZebPlayer::EpgDateTimeChangeSlot);
    connect(c, &ZebController::ChannelNeedUpdateSig, this, &ZebPlayer::ChannelNeedUpdate);
    connect(c, &ZebController::ChannelForceSacnSig, this, &ZebPlayer::ChannelForceSacnSlot);
    connect(c, &ZebController::ForceTuneSig, this, &ZebPlayer::ForceTuneSlot);
    connect(c, &ZebController::ResetFilterGraphSig, this, &ZebPlayer::ResetFilterGraphSlot);

    connect(m_pInitialView, &InitialView::StartSearchSignal, this, &ZebPlayer::StartAutoSearchPro);
    connect(m_pInitialView, &InitialView::CancelSearchSignal, this, &ZebPlayer::CancelAutoSearchPro);
    connect(m_pInitialView, &InitialView::GetStartSignal, this, &ZebPlayer::GetStartPro);
    connect(m_pInitialView, &InitialView::SaveChannelListSignale, this, &ZebPlayer::SaveChannelListPro);
    connect(m_pInitialView, &InitialView::WelcomeGetStartSignal, this, &ZebPlayer::WelcomeGetStartPro);
    connect(m_pInitialView, &InitialView::CancelBackToNoSignalView, this, &ZebPlayer::CancelBackToNoSignalViewPro);
    connect(m_pInitialView, &InitialView::CancelBackToMenuAutoSearch, this, &ZebPlayer::CancelBackToMenuAutoSearchPro);
    connect(m_pLayer, &Layer::ChannelSearchSignal, this, &ZebPlayer::LayerChannelSearchPro);
    connect(m_pLayer, &Layer::LoadingChannelListSignal, this, &ZebPlayer::LoadPlayListChannelListPro);
    connect(m_pLayer, &Layer::LoadSucceedCloseSignal, this, &ZebPlayer::LoadSucceedClosePro);

    connect(this, &ZebPlayer::UpdateTvguidViewSig, this, &ZebPlayer::TvGuideViewNeedUpdate);
    connect(&WelcomeGetStart, &QTimer::timeout, this, &ZebPlayer::WelcomeGetStartPro);
    connect(&HideLayer, &QTimer::timeout, this, &ZebPlayer::HidelayerView);
    connect(&LoadChannelListTimeout, &QTimer::timeout, this, &ZebPlayer::LoadChannelListTimeoutPro);
    connect(PlayListRefresh, &QTimer::timeout, this, &ZebPlayer::PlayListRefreshTimerTimeOutSlot);
    ConnectTvGuide();
    ConnectUpdates();
    ConnectViews();
    ConnectMenuViews();
    ConnectTeletextView();
    ConnectServiceViews();
    ConnectPanels();
    ConnectCiViews();
    ConnectSortingView();
    ConnectScanViews();
    ConnectSearchViews();
}

void ZebPlayer::RestoreSettings() {
    QSettings *settings = Settings::Get();
    auto read = [settings](const char *group, const char *key) {
        // Without a settings store each read gives an invalid QVariant, whose toInt is 0, so the
        // first row is taken. Closing the group after each read keeps the next one from nesting
        // inside it.
        if (!settings) return QVariant();
        settings->beginGroup(QLatin1String(group));
        const QVariant value = settings->value(QLatin1String(key));
        settings->endGroup();
        return value;
    };
    // The stored row is taken as it is, since the lists may not be loaded yet;
    // ZebPlayerCreatePlayList brings it into range once they are.
    m_nCurrentIndex = read("ZebPlayer", "CurrentPlayListIndex").toInt();
    m_bPlayerUpdateAtStart = ZebPlayerManager::GetInstance()->GetPlayerUpdateAtStart();
    if (ChnanelListDataBase::GetInstance() && ChnanelListDataBase::GetInstance()->GetCount() > 0) {
        m_bChannelListsExist = true;
    }
    m_ePlayListType = RestoredPlayListType();

    // The sorting editor restored its own switch at its construction.
    RestoreSettingPages();
    RestoreManualSearchRow();
}

void ZebPlayer::ShowInitialView() {
    // The page is a child of the window and not laid out by it, so it gets the window's size and
    // the top left corner explicitly.
    m_pInitialView->setFixedSize(width(), height());
    m_pInitialView->move(0, 0);
    m_pInitialView->show();
    HideChildrenWindow();
    HideChannelsBt();
    HideViocecontral();
    HideMessageBox();
}

void ZebPlayer::SetOSDLanguage(int language) {
    // Installing the translator sends every widget a language change: the window and each view set
    // their texts again in their changeEvent, delivered here so that all have done so on return.
    ZebPlayerManager::GetInstance()->SetOSDLanguage(language);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    SetMainMenuLogos(language);
    // The refresher is a thread and not a widget, so no language change event reaches it and it
    // has to be told directly.
    m_pRefreshEpgDateThread->RetranslateTexts();
    LoadHelpPages(language);
}

void ZebPlayer::RetranslateWindowTexts() {
    NoStickBox->SetTitle(tr("Warning"));
    NoStickBox->SetContent(tr("Please insert USB Stick!"));
    ServiceNotExistBox->SetTitle(tr("Warning"));
    ServiceNotExistBox->SetContent(tr("Service Not Exist!"));
    NoSignalBox->SetTitle(tr("Warning"));
    NoSignalBox->SetContent(tr("No signal!"));
    DeviceNotReadyBox->SetTitle(tr("Warning"));
    DeviceNotReadyBox->SetContent(tr("Device Not Ready!"));
    // This box may not have been created yet, unlike the others, which InitWindow always makes.
    if (SaveFailedBox) SetSaveFailedTexts();
    // Only the title is set again; the content of this box is filled at run time and not known
    // here.
    InfoMessageBox->SetTitle(tr("info Message"));
}

// Overwrites the file with the seconds since this window was created, so it holds the latest count
// of the present session and not a total over sessions. After 300000 ms the text reads 300
// seconds. If the file cannot be opened, nothing changes and the timer tries again at its next
// tick.
void ZebPlayer::SaveRunTime() {
    QFile file(ZebPlayerManager::GetInstance()->GetDataPath() + QStringLiteral("RunTime.txt"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qDebug() << "file not open!";
        return;
    }
    m_nLastTimeMs = m_runTime.elapsed();
    file.write(QByteArrayLiteral("App run time: ") + QByteArray::number(m_nLastTimeMs / 1000) +
               QByteArrayLiteral(" seconds\t\n"));
}

// Runs after the refresher has updated programme data in the entries. The row of the watched
// channel is looked up again under the list mutex, and the lock is released before the panels and
// the guide refresh.
void ZebPlayer::RefreshUI() {
    if (PlayListShown()) m_pPlayList->UpdateItems();
    {
        std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
        if (HasCurrentService()) m_nCurrentIndex = m_pCurrentList->GetNodeIndex(m_pCurrentItem);
    }
    RefreshPanels();
    // The guide takes the mutex itself.
    RefreshTvGuide();
}

void ZebPlayer::MacEventRegister() {
    connect(m_pPower, &PowerNotifier::SystemWoke, this, &ZebPlayer::SystemWoke);
    m_pPower->VetoIdleSleep();
}

void ZebPlayer::SystemWoke() {
    // The window does not react during these six seconds, as the stick comes back.
    QThread::msleep(kWakeSettleMs);
    Ucam_Reset();
    QThread::msleep(kWakeSettleMs);
    UsbStick_NotifyStatus();
}

// Maps a strength to one of five icons: 1 to 33 gives 1, 34 to 66 gives 2, 67 to 99 gives 3 and
// exactly 100 gives 4. Zero and anything outside 0 to 100 keep icon 0. A strength of 66, for
// example, selects signal-2.png.
void ZebPlayer::SetSetupQuality(int strength) {
    int picture = 0;
    if (strength >= 1 && strength <= 33) picture = 1;
    else if (strength >= 34 && strength <= 66) picture = 2;
    else if (strength >= 67 && strength <= 99) picture = 3;
    else if (strength == 100) picture = 4;
    m_strSetupQualityStyle = QStringLiteral("QPushButton{image: url(%1);}").arg(m_signalIconPaths.value(picture));
}

// ---- Play lists and channel change ----

bool ZebPlayer::HasCurrentService() const {
    const dvb_service_t &s = m_pCurrentItem->pServiceInfo->m_stService;
    return s.m_dwServiceId != 0 || s.m_dwNetId != 0 || s.m_dwFrqn != 0;
}

// Brings a row into the range of the shown list. With 10 rows, 12 becomes 9 and -1 becomes 0. The
// lower bound is tested last so that an empty list gives 0 and not -1; that row then has no entry,
// which is why callers test the result of GetItemInfo.
int ZebPlayer::ClampToShownList(int index) {
    const int count = m_pCurrentList->GetCount();
    if (index >= count) index = count - 1;
    if (index < 0) index = 0;
    return index;
}

// Tunes to the row in m_nCurrentIndex, which the caller sets first. Before playback has started it
// only sends the plain switch command and shows the not-ready box for three seconds. Once playing,
// it switches and decodes, refreshes the panels and takes over the service as the watched one,
// unless a channel update holds the lock or the wizard is searching.
void ZebPlayer::ChanageChannel() {
    if (!m_bPlayStarted) {
        // Before playback, a tune request counts only on the media page and with the start-up
        // wizard out of the way.
        if (ui->stackedWidget->currentWidget() != ui->mediaView || OverlayShown(m_pInitialView)) return;
        if (PlaylistItemInfo *entry = m_pCurrentList->GetItemInfo(m_nCurrentIndex)) {
            ZAPPER_SendMsg(ZAPPER_CMD_SWITCH, &entry->pServiceInfo->m_stService, kServiceKeyBytes);
        }
        ShowStickNotReadyMessageBox();
        QTimer::singleShot(kDeviceNotReadyMs, this, &ZebPlayer::HideStickNotReadyMessageBox);
        return;
    }
    // The lock is set by ChannelNeedUpdate and lifted by ChannelUpdateSlot or by a rebuild of the
    // shown list, so no channel change falls between the two.
    if (m_bChannelLocked) return;
    // The tuner is the wizard's search's until it ends.
    if (WizardSearchRuns()) return;
    ui->stackedWidget->setCurrentWidget(ui->ViedeoWidget);
    PlaylistItemInfo *entry = m_pCurrentList->GetItemInfo(m_nCurrentIndex);
    if (entry) {
        ZAPPER_SendMsg(ZAPPER_CMD_SWITCH_AND_DECODE, &entry->pServiceInfo->m_stService, kServiceKeyBytes);
        qDebug() << "chanage to channel: " << boundedName(*entry->pServiceInfo).constData();
        const dvb_service_t &now = m_pCurrentItem->pServiceInfo->m_stService;
        const dvb_service_t &next = entry->pServiceInfo->m_stService;
        // Audio and subtitle buttons and teletext belong to the old service, so they are reset
        // only when the service really differs. Tuning again to the same one, as after a list
        // rebuild, leaves them alone. The comparison must come before the memcpy below, which
        // makes both records equal.
        if (HasCurrentService() && (now.m_dwServiceId != next.m_dwServiceId || now.m_dwNetId != next.m_dwNetId ||
                                    now.m_dwFrqn != next.m_dwFrqn)) {
            m_pMediaInfoView->ResetEsButtons();
            m_pTeletextView->ClearViewPort();
            m_pZebUpMediaView->CloseTeleTextObject();
        }
        FillPanels();
        std::memcpy(m_pCurrentItem->pServiceInfo, entry->pServiceInfo, sizeof(service_info_t));
    }
    // With an empty list, playing stops here; the message boxes hide here.
    SaveCurrentPlayListIndex();
}

// Shown once, centred on the window; a visible box stays where it is.
void ZebPlayer::ShowStickNotReadyMessageBox() {
    if (DeviceNotReadyBox->isVisible()) return;
    DeviceNotReadyBox->show();
    // The box is placed after show because showing it can still settle its size, which the
    // centring uses.
    DeviceNotReadyBox->move(CentredOnWindow(DeviceNotReadyBox->size()));
}

void ZebPlayer::HideStickNotReadyMessageBox() {
    // Several requests within three seconds each start a timer; a later one may find the box
    // already hidden.
    if (DeviceNotReadyBox->isVisible()) DeviceNotReadyBox->hide();
}

void ZebPlayer::SaveCurrentPlayListIndex() {
    Settings::BeginGroup(QStringLiteral("ZebPlayer"));
    // The same group and key are read back by RestoreSettings at the next start.
    Settings::SetValue(QStringLiteral("CurrentPlayListIndex"), m_nCurrentIndex);
    Settings::EndGroup();
}

// Refills the shown list from the custom list for type 1 and from the all-service list otherwise,
// then restores the selection, tunes if the stick is ready and saves the lists. The caller must
// already hold g_PlayListMutex.
void ZebPlayer::ZebPlayerCreatePlayList(int type) {
    // Its callers rebuild the lists under g_PlayListMutex; the panels' fills here take no second lock.
    const QScopedValueRollback<bool> listsHeld(m_bPlayListMutexHeld, true);
    m_ePlayListType = type;
    m_pPlayList->SetPlayListType(type);
    PlayListDataBase *source = type == 1 ? m_pCustomList : m_pAllServiceList;
    m_pCurrentList->ClearNode();
    // Only the pointers are added, so both lists share the entries. Whoever deletes an entry of
    // the source list has to rebuild or empty the shown list before the mutex is released.
    for (int i = 0; i < source->GetCount(); ++i) m_pCurrentList->AddNode(source->GetItemInfo(i));
    m_pPlayList->Refresh();
    // Only the custom list has an order of the user's own, so rows can be dragged there alone.
    m_pPlayList->ListView()->SetDragMoveEnabled(type == 1);
    if (HasCurrentService()) {
        // The watched channel keeps its selection although its row may have moved. If it is not in
        // the new list, the old row number stays and is clamped below.
        const int found = m_pCurrentList->GetNodeIndex(m_pCurrentItem);
        if (found >= 0) m_nCurrentIndex = found;
    }
    // Also the row restored at start, which may lie outside the list now.
    m_nCurrentIndex = ClampToShownList(m_nCurrentIndex);
    emit UpdateTvguidViewSig();
    m_pPlayList->SetCurrentIndex(m_nCurrentIndex);
    FillPanels();
    if (PlaylistItemInfo *entry = m_pCurrentList->GetItemInfo(m_nCurrentIndex)) {
        // When the watched service is missing from the list, the entry at the clamped row takes
        // its place, so row and watched service agree again.
        std::memcpy(m_pCurrentItem->pServiceInfo, entry->pServiceInfo, sizeof(service_info_t));
    }
    // Must come before the tuning below, since ChanageChannel returns at once while the lock is
    // set.
    m_bChannelLocked = false;
    qDebug() << "change channel unlock!";
    if (m_nStickState == 2) ChanageChannel();
    SaveStoredLists();
}

// Builds an entry that owns copies of the record, the name and the logo path. The three event
// texts start as the shared empty text and are never to be freed as such; the refresher fills in
// programme data later. The entry belongs to the list it is added to, or else to the caller, who
// gives it to ReleaseEntry.
PlaylistItemInfo *ZebPlayer::NewEntry(const service_info_t &service) const {
    auto *channel = new ChannelsItem{};
    channel->lcnData = service.m_dwLcn;
    const QByteArray name = boundedName(service);
    channel->logPicData = mallocText(
        ZebPlayerManager::GetInstance()->GetChannelLogo(name.constData(), name.size()).toUtf8());
    channel->channelsName = mallocServiceName(service);
    channel->eventName = SharedEmptyText();
    channel->startTimeChr = SharedEmptyText();
    channel->endTimeChr = SharedEmptyText();
    return new PlaylistItemInfo{new service_info_t(service), channel};
}

void ZebPlayer::ReleaseEntry(PlaylistItemInfo *entry) const { PlayListDataBase::FreeNode(entry); }

// Rebuilds all lists from the middleware's service list. The type names the occasion: 0 is a
// loaded list, 1 a finished manual scan, 2 an accepted automatic scan and 3 a change on the
// watched frequency. It takes the mutex itself and holds it over the whole rebuild, because the
// shown list keeps pointing at deleted entries until ZebPlayerCreatePlayList refills it.
void ZebPlayer::CreateChannelList(int type) {
    // A loaded service list that lost services of the stored lists is written again and reloaded.
    if (type == 0 && RestoreServiceListFile()) return;
    QList<PlaylistItemInfo *> replaced;
    {
        std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
        // The periodic refresh rests during the rebuild and is started again once the mutex is
        // released.
        PlayListRefresh->stop();
        for (int i = m_pAllServiceList->GetCount() - 1; i >= 0; --i) m_pAllServiceList->DeleteNodeAndContent(i);
        m_pAllServiceList->ClearNode();
        const u32 count = CHANNEL_GetServiceCount(SERVICE_LIST_ORIGINAL);
        for (u32 i = 0; i < count; ++i) {
            service_info_t service{};
            // A service that cannot be read is skipped, so the list may end up shorter than the
            // count.
            if (CHANNEL_GetServiceInfoFromListByIndex(&service, static_cast<u16>(i)) != 0) continue;
            m_pAllServiceList->AddNode(NewEntry(service));
        }
        m_pAllServiceList->SortNodes(1);
        RefreshSortingOriginalColumn();
        int mode = kCustomKeep;
        switch (type) {
        case 0:
            // If nothing was loaded and the custom list is empty too, the pending flag is
            // remembered. The next call with type 1 then fills the custom list with everything
            // found and selects the first service, where it would otherwise merge only the scanned
            // frequency.
            if (m_bCompleteCustomList) mode = kCustomComplete;
            else if (count == 0 && m_pCustomList->GetCount() == 0) m_bCustomListPending = true;
            m_bCompleteCustomList = false;
            break;
        case 1:
            mode = m_bCustomListPending ? kCustomReplaceAndTakeFirst : kCustomMergeScanned;
            m_bCustomListPending = false;
            break;
        case 2:
            mode = kCustomReplace;
            // The old row refers to a list that no longer exists. ZebPlayerCreatePlayList moves on
            // from row 0 if it finds the watched service in the new list.
            m_nCurrentIndex = 0;
            m_bStoredListsInMemory = true;
            break;
        case 3: mode = kCustomMergeCurrent; break;
        default: break;
        }
        // A replace takes the old custom entries out; the shown list holds them until its rebuild.
        if (mode == kCustomReplace || mode == kCustomReplaceAndTakeFirst) replaced = *m_pCustomList->GetNodeList();
        BuildCustomPlayList(mode);
        RefreshSortingCustomColumn();
        ZebPlayerCreatePlayList(m_ePlayListType);
        for (PlaylistItemInfo *entry : replaced) ReleaseEntry(entry);
    }
    PlayListRefresh->start(kPlayListRefreshMs);
    // New entries have empty programme texts, so an update is requested at once instead of waiting
    // for the timer's first tick in five seconds.
    m_pRefreshEpgDateThread->RequestUpdateEpgInfo(0, 0, 0);
    LoadPlayListChannelListStatePro();
    if (type == 0) OfferScanWhenNothingLoaded();
}

// Brings the custom list in line with the rebuilt all-service list, as the mode says. The replace
// modes copy everything; the merge modes handle one frequency, adding what is new, updating what
// is known and dropping what has gone. The caller holds the mutex, and releases the old entries
// itself after a replace.
void ZebPlayer::BuildCustomPlayList(int mode) {
    if (mode == kCustomKeep) return;
    if (mode == kCustomComplete) {
        CompleteCustomPlayList();
        return;
    }
    if (mode == kCustomReplace || mode == kCustomReplaceAndTakeFirst) {
        m_pCustomList->ClearNode();
        for (int i = 0; i < m_pAllServiceList->GetCount(); ++i) {
            // The custom list gets entries of its own rather than the pointers of the all-service
            // list, since each of the two lists frees its content.
            m_pCustomList->AddNode(NewEntry(*m_pAllServiceList->GetItemInfo(i)->pServiceInfo));
        }
        if (mode == kCustomReplaceAndTakeFirst && m_pAllServiceList->GetCount() > 0) {
            // Set before the shown list is rebuilt, so that the rebuild finds this service and
            // selects its row.
            std::memcpy(m_pCurrentItem->pServiceInfo, m_pAllServiceList->GetItemInfo(0)->pServiceInfo,
                        sizeof(service_info_t));
        }
        return;
    }
    u32 frequency = 0;
    if (mode == kCustomMergeCurrent) {
        if (!HasCurrentService()) return;
        frequency = m_pCurrentItem->pServiceInfo->m_stService.m_dwFrqn;
    } else {
        // A manual scan covers one frequency, so only the services on that one are merged and the
        // rest of the custom list stays untouched.
        frequency = m_dwManualScanFrequency;
    }
    QList<PlaylistItemInfo *> found;
    const u32 count = CHANNEL_GetServiceCountByFrequence(frequency, SERVICE_LIST_ORIGINAL);
    for (u32 j = 0; j < count; ++j) {
        service_info_t service{};
        if (CHANNEL_GetServiceInfoFromListByFreqAndIndex(&service, frequency, static_cast<u16>(j)) != 0) continue;
        found << NewEntry(service);
    }
    QList<PlaylistItemInfo *> sorted;
    PlayListDataBase::SortNodesByDefaultOrder(found, sorted);
    QList<int> marked;
    for (int k = 0; k < sorted.size(); ++k) {
        // Services that the user deleted must not come back, and those already listed must not
        // appear twice. Both are only marked here, because the synchronising step below still
        // needs them to recognise the services that exist on this frequency.
        if (m_pDeleteList->IsNodeExist(sorted[k]) || m_pCustomList->IsNodeExist(sorted[k])) marked << k;
        else m_pCustomList->AddNode(sorted[k]);
    }
    SyncCustomPlayList(m_pCustomList, sorted, frequency);
    if (mode == kCustomMergeScanned && !sorted.isEmpty()) {
        // The first service may be one of the marked entries, so its record is copied before those
        // are released.
        std::memcpy(m_pCurrentItem->pServiceInfo, sorted.first()->pServiceInfo, sizeof(service_info_t));
    }
    // From the highest mark down, so that each removal leaves the lower positions valid. With
    // marks 1 and 3, taking 3 first leaves 1 where it was. Unmarked entries now belong to the
    // custom list and must not be released here.
    for (int m = marked.size() - 1; m >= 0; --m) ReleaseEntry(sorted.takeAt(marked[m]));
}

// Compares the custom entries on one frequency with the services found there: an entry without a
// counterpart is removed, the others take over name, number and tuning data. Entries on other
// frequencies are passed over. It walks backwards, so a removal does not shift the rows still to
// be visited.
void ZebPlayer::SyncCustomPlayList(PlayListDataBase *custom, const QList<PlaylistItemInfo *> &entries,
                                   u32 frequency) {
    if (!custom || custom->GetCount() == 0) return;
    for (int i = custom->GetCount() - 1; i >= 0; --i) {
        PlaylistItemInfo *entry = custom->GetItemInfo(i);
        service_info_t &record = *entry->pServiceInfo;
        if (record.m_stService.m_dwFrqn != frequency) continue;
        const PlaylistItemInfo *match = nullptr;
        for (int n = entries.size() - 1; n >= 0 && !match; --n) {
            const dvb_service_t &key = entries[n]->pServiceInfo->m_stService;
            // Service id and network id identify the service; the transport stream id is left out
            // because it is among the values that may have changed and are updated below.
            if (key.m_dwServiceId == record.m_stService.m_dwServiceId && key.m_dwNetId == record.m_stService.m_dwNetId) {
                match = entries[n];
            }
        }
        if (!match) {
            m_pCurrentList->DeleteNode(i);
            custom->DeleteNodeAndContent(i);
            if (m_nCurrentIndex > 0 && m_nCurrentIndex >= i) --m_nCurrentIndex;
            continue;
        }
        // An entry that the merge has just added is its own counterpart. It is up to date already,
        // and TakeChannelName would only free and rebuild the same texts.
        if (match == entry) continue;
        const service_info_t &fresh = *match->pServiceInfo;
        TakeChannelName(entry, fresh);
        record.m_dwLcn = fresh.m_dwLcn;
        record.m_stService.m_dwTsId = fresh.m_stService.m_dwTsId;
        record.m_stService.m_dwFrqn = fresh.m_stService.m_dwFrqn;
        record.m_stService.m_bTunerType = fresh.m_stService.m_bTunerType;
        record.m_stService.m_bBandwidth = fresh.m_stService.m_bBandwidth;
        record.m_stService.m_dwModulation = fresh.m_stService.m_dwModulation;
        record.m_stService.m_dwSymbolRate = fresh.m_stService.m_dwSymbolRate;
    }
}

// Replaces the name and the logo together, because the logo is looked up by name. The old texts
// are freed first unless they are the shared one. The programme texts are left as they are.
void ZebPlayer::TakeChannelName(PlaylistItemInfo *entry, const service_info_t &fresh) const {
    ChannelsItem *channel = entry->pChannelsItem;
    if (!channel) return;
    freeOwnText(channel->channelsName);
    freeOwnText(channel->logPicData);
    channel->channelsName = mallocServiceName(fresh);
    const QByteArray name = boundedName(fresh);
    channel->logPicData =
        mallocText(ZebPlayerManager::GetInstance()->GetChannelLogo(name.constData(), name.size()).toUtf8());
    channel->lcnData = fresh.m_dwLcn;
}

void ZebPlayer::PlayListRefreshTimerTimeOutSlot() { m_pRefreshEpgDateThread->RequestUpdateEpgInfo(0, 0, 0); }

// Empties every list together with the pages that display them, ahead of a scan. Changes worth
// keeping must be saved beforehand through SavePlayListsIfChanged, because the flag it tests is
// reset here.
void ZebPlayer::ClearAllPlayLists() {
    PlayListRefresh->stop();
    ClearTvGuide();
    // The shown list points into the others and the refresher edits their entries: it is emptied
    // first, and the mutex held until no list holds a released entry.
    std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
    // What is emptied here is never written back, neither by a rebuild nor at close.
    m_bStoredListsInMemory = false;
    m_bPlayListChanged = false;
    ZebPlayerManager::GetInstance()->SetPlayListChanged(false);
    m_pCurrentList->ClearNode();
    for (PlayListDataBase *list : {m_pCustomList, m_pAllServiceList, m_pDeleteList}) {
        for (int i = list->GetCount() - 1; i >= 0; --i) list->DeleteNodeAndContent(i);
        list->ClearNode();
    }
    m_pPlayList->Clear();
    ClearSortingColumns();
    ClearPanels();
}

void ZebPlayer::SavePlayListsIfChanged() {
    // A save that failed was kept for the close, which the lists emptied after this never reach.
    if (!m_bPlayListChanged && !m_bSavePending) return;
    std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
    SaveStoredLists();
}

// ---- Middleware events ----

void ZebPlayer::StickPullOutOrInSlot(uint status) {
    MenusFollowStick(status);
    ScanPagesFollowStick(status);
    switch (status) {
    case EVENT_STICK_INSERT:
        m_nStickState = 1;
        HideNoStickMessage();
        NoStickBox->hide();
        break;
    case EVENT_STICK_READY:
        m_nStickState = 2;
        // Before the start-up flow has handed over, the current row is only tuned (zapper 7).
        if (m_bPlayStarted) ChanageChannel();
        else RememberCurrentService();
        break;
    case EVENT_STICK_REMOVE:
        ShowNoStickMessage();
        // From here on a list rebuild no longer tunes, until a ready event sets the state back to
        // 2.
        m_nStickState = 0;
        // No tuner is left to measure: the antenna dialog must not keep the last report.
        FeedSignalDialog(tuner_status_t{});
        HideCiViews();
        InfoMessageBox->SetContent(QString());
        InfoMessageBox->hide();
        break;
    default: break;
    }
}

void ZebPlayer::ShowNoStickMessage() {
    // Equal minimum and maximum sizes pin the page to the window's present size, so it covers
    // everything.
    m_pLoadLayer->setMinimumSize(width(), height());
    m_pLoadLayer->setMaximumSize(width(), height());
    m_pLoadLayer->move(0, 0);
    m_pLoadLayer->ShowPage(Layer::NoStick);
    m_pLoadLayer->show();
    RestoreCursor();
    HideChildrenWindow();
    HideChannelsBt();
    HideViocecontral();
    // Neither the programme bar nor a warning box (an own window, above the page) outlives the stick.
    HideProgress();
    HideMessageBox();
}

void ZebPlayer::HideNoStickMessage() { m_pLoadLayer->hide(); }

// Sorts one progress report to whichever scan is running: the start-up wizard, the automatic scan
// or the manual one. Kind 1 is progress and kind 2 the end of a scan. The wizard is asked first,
// so while it is visible it gets the report whatever the other flags say.
void ZebPlayer::SearchProgressChangedSlot(SearchProgressInfo_t *) {
    // Taken before any early return, since each signal stands for one queued report; leaving one
    // behind would make every later signal read the report before its own.
    const SearchProgressInfo_t info = ZebController::TakeSearchProgress();
    // Sent before the scan task took the user's Cancel: no search's report any more.
    if (m_bScanCancelled) return;
    // A scan that ends without its 100 % report (stick pulled, a frequency that cannot be tuned)
    // would leave the wizard searching for good.
    if (info.m_bKind == 2 && OverlayShown(m_pInitialView)) {
        m_pInitialView->SearchEndReport(static_cast<int>(qMin<qint64>(m_nFoundChannels, INT_MAX)));
        return;
    }
    // When the manual scan does not claim an end report, the test below drops it, as its kind is
    // not 1.
    if (info.m_bKind == 2 && ManualScanEndReport()) return;
    if (info.m_bKind != 1 || info.m_bPercent > 100) return;
    if (OverlayShown(m_pInitialView)) {
        // Each report brings only its own count, so the total is built up here. Reports of 3, 0
        // and 5 services show 3, 3 and 8.
        m_nFoundChannels += info.m_wTvCount;
        m_pInitialView->SetSearchCount(static_cast<int>(qMin<qint64>(m_nFoundChannels, INT_MAX)));
        m_pInitialView->SetSearchProgress(info.m_bPercent);
        m_pInitialView->AddSearchChannelNodes(&info);
    } else if (m_bAutoSearchRunning) {
        AutoScanProgress(info);
    }
    // A report of 100 first goes through the progress handling above, so its services are counted
    // before the end is announced.
    if (info.m_bPercent != 100) return;
    if (OverlayShown(m_pInitialView)) {
        m_pInitialView->SearchEndReport(static_cast<int>(qMin<qint64>(m_nFoundChannels, INT_MAX)));
        return;
    }
    if (m_bAutoSearchRunning) {
        AutoScanFinished(info);
        return;
    }
    ManualScanFinished(info);
}

// Spreads one tuner report to the menu icon, the scan pages and the antenna dialog. Once the
// wizard is gone, the no-signal layer handles the rest. While the wizard shows its get-started
// page, this slot itself puts up the no-signal page and takes it down when the tuner locks.
void ZebPlayer::SignalQualityStrengthChangedSlot(tuner_status_t *) {
    const tuner_status_t status = ZebController::GetTunerStatus();
    m_pMainMenu->SetSignalIcon(status.strength);
    ScanPagesFollowSignal(status);
    SetSetupQuality(status.strength);
    FeedSignalDialog(status);
    if (!OverlayShown(m_pInitialView)) {
        UpdateNoSignalLayer(status);
        return;
    }
    const bool locked = status.lockState == 1;
    const bool onGetStartPage = m_pInitialView->GetCurrentPage() == InitialView::kGetStartPage;
    if (!locked) {
        if (ui->stackedWidget->currentWidget() == ui->ViedeoWidget && !m_bLayerShown && onGetStartPage &&
            !m_bSignalReturned) {
            m_pLayer->ShowPage(Layer::NoTVSignal);
            ShowlayerView();
            // Without a signal the wizard must not move on by itself, so its pending start is
            // stopped.
            WelcomeGetStart.stop();
        }
        return;
    }
    m_pInitialView->SetWelcomeStartEnabled(true);
    if (m_pLayer->GetCurrentPage() == Layer::NoTVSignal && m_bLayerShown && onGetStartPage && !m_bSignalReturned) {
        if (!WelcomeGetStart.isActive()) WelcomeGetStart.start(kWelcomeGetStartMs);
        // From now on a brief loss of lock no longer brings the no-signal page back over the
        // get-started page, and this branch does not run a second time.
        m_bSignalReturned = true;
        m_pLayer->hide();
        m_bLayerShown = false;
        ChanageChannel();
    }
}

// Splits the software text at its last two hyphens. For A-B-C the last hyphen is at 3, the part
// before it is A-B, and j becomes 2; the firmware is then B and the stick version B-C. Without a
// hyphen j is 0 and both are the whole text.
void ZebPlayer::StickCamInfoSlot(dongle_info *) {
    const dongle_info info = ZebController::GetDongleInfo();
    const QString software = stickText(info.softwareVersion);
    m_strStickSwVersion = software;
    const int i = software.lastIndexOf(QLatin1Char('-'));
    const QString before = i >= 0 ? software.left(i) : software;
    const int j = before.lastIndexOf(QLatin1Char('-')) + 1;
    const QString firmware = before.mid(j);
    m_strStickVersion = software.mid(j);
    m_strStickDeviceId = stickText(info.displaySerial);
    bool ok = false;
    // The chip id is read as hexadecimal. An unreadable text gives 0, so the result is 1.
    const qulonglong chip = stickText(info.chipId).toULongLong(&ok, 16);
    // Maps the chip id to a number from 1 to 10, written in base 16. Chip 1F is 31, 31 % 10 + 1 is
    // 2, and the text is 2; a remainder of 9 gives the letter a.
    m_strStickLoadSequence = QString::number(chip % 10 + 1, 16);
    m_pSWUpdatesView->SetCurrentStickVersion(m_strStickVersion);
    // A postponed stick update holds the wizard only until the first fetch of the description ends.
    m_bStickUpdateAtStart = !m_bAtStartHoldEnded && ZebPlayerManager::GetInstance()->GetStickUpdateAtStart();
    m_pInitialView->SetStickId(m_strStickDeviceId);
    m_pInitialView->SetSoftwareVersion(ZebPlayerManager::GetInstance()->GetAppVersion());
    m_pInitialView->SetFirmwareVersion(firmware);
    ShowStickOnServicePage(info);
    // Sent last, when the version, device id and load sequence of this stick have been stored. A
    // stored report repeats the request through StickStoredSlot.
    SendDongleUpdateRequest();
}

void ZebPlayer::StickUpdateAvailableSlot(bool IsAvailable) {
    m_bStickHaveUpdate = IsAvailable;
    OfferStickUpdate(IsAvailable);
}

void ZebPlayer::StickRunLoaderSlot(bool IsRunloader) {
    m_bStickRunLoader = IsRunloader;
    // Only the start of the loader acts here; a false report leaves the entries as they are.
    if (IsRunloader) SetStickEntriesEnabled(false);
}

void ZebPlayer::StickStoredSlot(bool) { SendDongleUpdateRequest(); }

// Byte 0 of the status is the success flag. After a failure, bytes 1 to 4 form the error code with
// the highest byte first: 00 00 01 2C becomes 0x12c. The length test ends the loop early on a
// shorter status.
void ZebPlayer::StickUpgradeStatusSlot(bool, const char *) {
    const QByteArray status = ZebController::GetUpgradeStatus();
    const bool ok = !status.isEmpty() && status.at(0) != 0;
    // Stopped on either outcome, before the result is shown.
    StickUpdating.stop();
    if (ok) {
        m_bStickHaveUpdate = false;
        StickUpgradeFinished(true);
        return;
    }
    m_bStickHaveUpdate = true;
    quint32 code = 0;
    for (int k = 1; k <= 4 && k < status.size(); ++k) code = code << 8 | static_cast<quint8>(status.at(k));
    m_strStickFailureCode = QStringLiteral(" 0x%1").arg(code, 0, 16);
    StickUpgradeFinished(false);
}

void ZebPlayer::NoUpgradeSwSlot() {}
void ZebPlayer::StickTriggerStatusSlot(bool) {}
void ZebPlayer::ServiceNotInListSlot() {}
void ZebPlayer::ServiceNotInTsSlot() {}
void ZebPlayer::StickNoTsInputSlot() {}
void ZebPlayer::ResetFilterGraphSlot() {}

// Blocks channel changes while the middleware updates its list. ChannelUpdateSlot ends the block:
// a non-zero flag rebuilds the lists, which unlocks on the way, and a zero flag means no rebuild,
// so it unlocks directly.
void ZebPlayer::ChannelNeedUpdate() {
    m_bChannelLocked = true;
    qDebug() << "change channel lock!";
    const u8 merge = 1;
    MONITOR_PsisiSendCmd(6, &merge, 1);
}

void ZebPlayer::ChannelUpdateSlot(int flag) {
    if (flag != 0) CreateChannelList(3);
    else m_bChannelLocked = false;
}

void ZebPlayer::ChannelForceSacnSlot() { MenuAoutSearchClickedPro(); }

void ZebPlayer::EpgEventInfoChangeSlot(EPG_EventChangeInfo_t *, int type) {
    // Each signal takes its own notice, whatever its type: the notices stay in step with the signals.
    const EPG_EventChangeInfo_t notice = ZebController::TakeEpgChangeInfo();
    if (type == EPG_CHANGE_SCHEDULE) TvGuideEpgChanged(notice);
    // Schedule changes end with the guide; only present and following changes also ask the
    // refresher, and then for the one service named in the notice.
    if (type != EPG_CHANGE_PF) return;
    m_pRefreshEpgDateThread->RequestUpdateEpgInfo(notice.original_network_id, notice.transport_stream_id,
                                                  notice.service_id);
}

void ZebPlayer::EpgDateTimeChangeSlot() {
    m_pRefreshEpgDateThread->RequestUpdateEpgInfo(0, 0, 0);
    TvGuideDateChanged();
}

void ZebPlayer::TvGuideViewNeedUpdate() {
    m_bTvGuideNeedUpdate = true;
    UpdateShownTvGuideLater();
}

// The middleware has already chosen the service, so this only makes the window follow and sends no
// zapper message.
void ZebPlayer::ForceTuneSlot(dvb_service_t *) {
    const dvb_service_t service = ZebController::GetForceTuneService();
    // The report holds just the service key. Clearing the record first keeps the name and number
    // of the previous channel from standing beside the new ids.
    std::memset(m_pCurrentItem->pServiceInfo, 0, sizeof(service_info_t));
    m_pCurrentItem->pServiceInfo->m_stService = service;
    const int found = m_pCurrentList->GetNodeIndex(m_pCurrentItem);
    if (found >= 0) m_nCurrentIndex = found;
    m_nCurrentIndex = ClampToShownList(m_nCurrentIndex);
    m_pPlayList->SetCurrentIndex(m_nCurrentIndex);
}

// Starts the automatic scan. Clearing m_bScanCancelled lets SearchProgressChangedSlot accept
// reports again, and the running flag sends them to the automatic scan's handling.
void ZebPlayer::AutoSearchSearchBtClicked() {
    SEARCH_SendCmd(SEARCH_CMD_AUTO_LOCK, nullptr, 0);
    m_bScanCancelled = false;
    m_bAutoSearchRunning = true;
    // Changes not yet saved are saved before the scan empties the lists.
    SavePlayListsIfChanged();
    ClearAllPlayLists();
    StopPlay();
}

void ZebPlayer::AutoSearchCancelBtclicked() {
    SEARCH_SendCmd(SEARCH_CMD_AUTO_CANCEL, nullptr, 0);
    ZAPPER_SendMsg(ZAPPER_CMD_RESET, nullptr, 0);
}

// Starts another scan from the scan page. As in the first start, pending changes are saved before
// ClearAllPlayLists resets the flag that marks them.
void ZebPlayer::AutoSearchScanAgainBtClicked() {
    SEARCH_SendCmd(SEARCH_CMD_AUTO_LOCK, nullptr, 0);
    m_bScanCancelled = false;
    m_pAutoSearchView->SetSearchState(AutoSearchView::Scanning);
    SavePlayListsIfChanged();
    ClearAllPlayLists();
}

// Accepts what the scan has found so far: type 2 replaces the custom list with it and selects from
// the top.
void ZebPlayer::AutoSearchYesBtClicked() {
    CreateChannelList(2);
    m_pAutoSearchView->SetSearchState(AutoSearchView::Stopped);
}

void ZebPlayer::AutoSearchNoBtclicked() {
    SEARCH_SendCmd(SEARCH_CMD_CONTINUE, nullptr, 0);
    m_pAutoSearchView->SetSearchState(AutoSearchView::Scanning);
}

// The numbers are the language codes passed on to the translator, the menu logos and the help
// pages, so they must stay the same in all of these.
void ZebPlayer::OSDDeutschBtClicked() { SetOSDLanguage(0); }
void ZebPlayer::OSDEnglishBtClicked() { SetOSDLanguage(1); }
void ZebPlayer::OSDCzechBtClicked() { SetOSDLanguage(2); }
void ZebPlayer::OSDSlovakiaBtClicked() { SetOSDLanguage(3); }

void ZebPlayer::ChannelSortingCustomHaveChanageItem() {
    m_bCustomListChanged = true;
    ZebPlayerManager::GetInstance()->SetPlayListChanged(true);
}

void ZebPlayer::PlayListHaveChanage() {
    m_bPlayListChanged = true;
    ZebPlayerManager::GetInstance()->SetPlayListChanged(true);
    // The channel keys step from the watched channel's row, which the move may have shifted.
    std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
    if (!HasCurrentService()) return;
    // If the watched service is not in the shown list, the old row is kept rather than set to -1.
    const int found = m_pCurrentList->GetNodeIndex(m_pCurrentItem);
    if (found >= 0) m_nCurrentIndex = found;
}
