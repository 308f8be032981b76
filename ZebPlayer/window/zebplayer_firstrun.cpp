// The main window's first-run flow: which wizard page follows the loading page, the reload of the
// channel list in use, the wizard's and the status layer's requests while the user scans, saves or
// loads a list, and the hand-over to watching. Everything here runs on the main thread.

#include "zebplayer.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTimer>

#include "chnanellistdatabase.h"
#include "initialview.h"
#include "layer.h"
#include "mediainfoview.h"
#include "messagebox.h"
#include "nosignallayer.h"
#include "renderview.h"
#include "search.h"
#include "ui_zebplayer.h"
#include "zapper.h"
#include "zebnetworkcheckthread.h"
#include "zebplayermanager.h"
#include "zebteletextview.h"
#include "zebupmediaview.h"

namespace {

constexpr int kHideLayerMs = 15000;
// A list load that no rebuilt list follows (the middleware reports nothing when it cannot read the
// folder's list) gives up after this long.
constexpr int kLoadChannelListTimeoutMs = 15000;
constexpr int kLayerHideAfterSearchMs = 200;

ZebNetWorkCheckThread::Lookup &reachabilityLookup() {
    static ZebNetWorkCheckThread::Lookup lookup;
    return lookup;
}

}  // namespace

void ZebPlayer::SetReachabilityLookup(std::function<bool(const std::string &host)> lookup) {
    reachabilityLookup() = std::move(lookup);
}

QString ZebPlayer::CheckedChannelListFolder(const QString &folder) {
    if (folder.isEmpty()) return QString();
    const QString found = ZebPlayerManager::GetInstance()->FindChannelListFolder(folder);
    if (!found.isEmpty()) return found;
    // The same stored folder comes back with every report: say it once.
    static QSet<QString> logged;
    if (!logged.contains(folder)) {
        logged.insert(folder);
        qWarning("channel list folder %s is not below the channel list folder: taken as unknown",
                 qUtf8Printable(folder));
    }
    return QString();
}

void ZebPlayer::StartNetworkCheck() {
    const ZebNetWorkCheckThread::Lookup &lookup = reachabilityLookup();
    networkCheckThread = lookup ? new ZebNetWorkCheckThread(ZebNetWorkCheckThread::ReachabilityHost(), lookup, this)
                                : new ZebNetWorkCheckThread(this);
    connect(networkCheckThread, &QThread::finished, networkCheckThread, &QObject::deleteLater);
    connect(networkCheckThread, &ZebNetWorkCheckThread::NetworkConnect, this, &ZebPlayer::ZebPlayerConnectInternet);
    networkCheckThread->start(QThread::InheritPriority);
    StartUpdateManager();
}

// ---- page choice ----

void ZebPlayer::ZebPlayerConnectInternet(bool connected) {
    FetchDescriptionOnConnect(connected);
    m_bInternetConnected = connected;
    // The stick's loader, and a postponed update until the first fetch has ended, hold the wizard.
    if (UpdateHoldsWizard()) {
        if (connected) m_bRestoreInitialView = false;
        return;
    }
    // A report during the automatic page's scan leaves the wizard hidden: shown, it would take the
    // scan's result.
    if (m_bAutoSearchRunning && !OverlayShown(m_pInitialView)) {
        if (connected) m_bRestoreInitialView = false;
        return;
    }
    const int page = m_pInitialView->GetCurrentPage();
    const bool notWatching = !m_bPlayStarted && !OverlayShown(m_pInitialView);
    if (notWatching || page == InitialView::kLoadingPage || (connected && m_bRestoreInitialView)) {
        ShowWizardForReport();
    }
    if (connected) m_bRestoreInitialView = false;
}

void ZebPlayer::ShowWizardForReport() {
    // A stored list whose folder is unusable or holds no service list would load nothing: the user
    // is offered the scan instead, and what is stored stays as it is.
    bool loadable = false;
    if (m_bChannelListsExist) {
        const QString folder = CheckedChannelListFolder(ZebPlayerManager::GetInstance()->GetCurrentChannelList());
        // Either file rebuilds the other.
        const QDir dir(QDir::fromNativeSeparators(folder));
        loadable = !folder.isEmpty() && (QFileInfo::exists(dir.filePath(QStringLiteral("channellist.txt"))) ||
                                         QFileInfo::exists(dir.filePath(QStringLiteral("CustomPlayList.json"))));
    }
    if (loadable) {
        m_pInitialView->ShowPage(InitialView::kGetStartPage);
        ShowInitialView();
        LoadCurrentChannelList();
    } else {
        m_pInitialView->ShowPage(InitialView::kWelcomePage);
        ShowInitialView();
    }
}

bool ZebPlayer::WizardSearchRuns() const {
    return OverlayShown(m_pInitialView) && m_pInitialView->SearchRunning();
}

// ---- lists ----

void ZebPlayer::SendLoadChannelList(const QString &folder) {
    const QByteArray bytes = folder.toUtf8();
    SEARCH_SendCmd(SEARCH_CMD_LOAD_CHANNEL_LIST, bytes.isEmpty() ? nullptr : bytes.constData(),
                   static_cast<u32>(bytes.size()));
    LeaveScanFolder();
}

void ZebPlayer::LoadCurrentChannelList() {
    ClearAllPlayLists();
    m_bPlayListChanged = false;
    ZebPlayerManager *manager = ZebPlayerManager::GetInstance();
    manager->SetPlayListChanged(false);
    ReadStoredLists();
    const QString folder = CheckedChannelListFolder(manager->GetCurrentChannelList());
    m_bSetupFinished = m_bPlayStarted = true;
    SendLoadChannelList(folder);
    WelcomeGetStart.start(kWelcomeGetStartMs);
    // The channel plays as soon as the stick is ready; the video view is set up meanwhile, after
    // the pending paints.
    QTimer::singleShot(0, this, &ZebPlayer::PrepareVideoView);
}

// The video page's first show creates the view's OpenGL context and builds its shaders (about
// 110 ms on software OpenGL). Done here, while the stick still starts, that no longer stands
// between the stick's ready report and the tune. Only in a window on screen: the view's context
// must share with the window's.
void ZebPlayer::PrepareVideoView() {
    if (m_pRenderView->isValid() || !m_pRenderView->window()->windowHandle()) return;
    m_pRenderView->grabFramebuffer();
}

void ZebPlayer::LoadPlayListChannelListPro(const QString &name) {
    ChnanelListDataBase *lists = ChnanelListDataBase::GetInstance();
    const QString folder = CheckedChannelListFolder(lists ? lists->GetChannelListPath(name) : QString());
    ZebPlayerManager *manager = ZebPlayerManager::GetInstance();
    // An edit whose save failed belongs to the list in use until now: written there first.
    SavePlayListsIfChanged();
    manager->SetCurrentChannelList(folder);
    ClearAllPlayLists();
    m_bPlayListChanged = false;
    manager->SetPlayListChanged(false);
    ReadStoredLists();
    m_bSetupFinished = m_bPlayStarted = true;
    m_bSignalReturned = false;
    SendLoadChannelList(folder);
    LoadChannelListTimeout.start(kLoadChannelListTimeoutMs);
}

void ZebPlayer::LoadChannelListTimeoutPro() {
    if (m_bLayerShown && m_pLayer->GetCurrentPage() == Layer::LoadingList) m_pLayer->ShowPage(Layer::NoTVSignal);
}

void ZebPlayer::LoadPlayListChannelListStatePro() {
    if (!m_bLayerShown || m_pLayer->GetCurrentPage() != Layer::LoadingList) return;
    LoadChannelListTimeout.stop();
    m_pLayer->ShowPage(Layer::LoadOK);
    WelcomeGetStart.start(kWelcomeGetStartMs);
    HideLayer.start(kHideLayerMs);
    m_bSignalReturned = false;
}

void ZebPlayer::LoadSucceedClosePro() {
    HideLayer.stop();
    m_pLayer->hide();
    m_bLayerShown = false;
}

void ZebPlayer::HidelayerView() {
    m_pLayer->hide();
    m_bLayerShown = false;
}

void ZebPlayer::ShowlayerView() {
    m_pLayer->setMinimumSize(width(), height());
    m_pLayer->setMaximumSize(width(), height());
    m_pLayer->move(0, 0);
    m_pLayer->show();
    m_bLayerShown = true;
}

// ---- wizard requests ----

void ZebPlayer::StartAutoSearchPro() {
    if (!ScanBesideListInUse()) {
        m_pInitialView->SearchEndReport(0);
        return;
    }
    SEARCH_SendCmd(SEARCH_CMD_AUTO_LOCK, nullptr, 0);
    m_bScanCancelled = false;
    // The get-started page's timer, still running after a list load, would hide the search.
    WelcomeGetStart.stop();
    m_nFoundChannels = 0;
    // A row moved while the channel panel is still open is kept: a cancelled search reloads the
    // list in use from its files.
    SavePlayListsIfChanged();
    ClearAllPlayLists();
    StopPlay();
}

void ZebPlayer::CancelAutoSearchPro() {
    EndScan(SEARCH_CMD_AUTO_CANCEL);
    ZAPPER_SendMsg(ZAPPER_CMD_RESET, nullptr, 0);
}

void ZebPlayer::SaveChannelListPro() {
    ClearAllPlayLists();
    CreateChannelList(2);
    m_bChannelListsExist = true;
    LeaveScanFolder();
    // The custom and deleted lists are written above; the service list file and the names here
    // as well, so that the user learns now when the first save fails.
    if (!SaveServiceListAndNames()) ReportSaveFailure();
}

void ZebPlayer::GetStartPro() {
    m_bSetupFinished = m_bPlayStarted = true;
    WelcomeGetStart.stop();
    ui->stackedWidget->setCurrentWidget(ui->mediaView);
    m_pInitialView->ShowPage(InitialView::kSearchingPage);
    m_pInitialView->hide();
    ChanageChannel();
}

void ZebPlayer::WelcomeGetStartPro() {
    WelcomeGetStart.stop();
    m_pInitialView->ShowPage(InitialView::kSearchingPage);
    m_pInitialView->hide();
}

void ZebPlayer::CancelBackToNoSignalViewPro() {
    ReloadListInUse();
    m_pLayer->ShowPage(Layer::NoTVSignal);
    ShowlayerView();
    m_pInitialView->ShowPage(InitialView::kGetStartPage);
}

void ZebPlayer::CancelBackToMenuAutoSearchPro() {
    ZebPlayerManager *manager = ZebPlayerManager::GetInstance();
    ReadStoredLists();
    SendLoadChannelList(CheckedChannelListFolder(manager->GetCurrentChannelList()));
    m_pInitialView->ShowPage(InitialView::kSearchingPage);
    m_pInitialView->hide();
}

// ---- scans started outside the wizard ----

void ZebPlayer::MenuAoutSearchClickedPro() {
    // An operator's rescan during the wizard's search: that search runs on, started where it was.
    if (WizardSearchRuns()) return;
    m_pInitialView->StartMenuAutoSearch();
    ShowInitialView();
    m_pNoSignalLayer->hide();
    // An operator's rescan may come while the manual page is open: it would stay over the search.
    HideMannualSearchView();
}

void ZebPlayer::LayerChannelSearchPro() {
    // The layer stays a moment after the first click: a second one starts no second search.
    if (WizardSearchRuns()) return;
    m_pInitialView->StartLayerChannelSearch();
    QTimer::singleShot(kLayerHideAfterSearchMs, m_pLayer, [this] {
        // A search cancelled by then has brought the layer's no-signal page back: it stays.
        if (m_pInitialView->GetCurrentPage() != InitialView::kGetStartPage) m_pLayer->hide();
    });
}

// ---- play and message boxes ----

void ZebPlayer::StopPlay() {
    m_pMediaInfoView->ResetEsButtons();
    m_pTeletextView->ClearViewPort();
    m_pZebUpMediaView->CloseTeleTextObject();
    ui->stackedWidget->setCurrentWidget(ui->mediaView);
    ZAPPER_SendMsg(ZAPPER_CMD_RESET, nullptr, 0);
}

void ZebPlayer::HideMessageBox() {
    NoSignalBox->hide();
    if (ServiceNotExistBox->isVisible()) ServiceNotExistBox->hide();
    if (DeviceNotReadyBox->isVisible()) DeviceNotReadyBox->hide();
}
