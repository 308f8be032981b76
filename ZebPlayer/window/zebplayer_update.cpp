// The main window's updates: the update description's fetch and what it offers, the stick's own
// offer and its model record, the two downloads with the status layer's update bar, the firmware
// handed to the stick, and the player installer handed to the desktop's opener before the program
// closes normally. A file is used only when its size and digest still match the description.
// Everything here runs on the main thread.

#include "zebplayer.h"

#include <QDebug>
#include <QFileInfo>
#include <QMutexLocker>
#include <QProcess>

#include "initialview.h"
#include "layer.h"
#include "settingview.h"
#include "swupdatesview.h"
#include "ui_zebplayer.h"
#include "zebnetworkmanager.h"
#include "zebplayermanager.h"
#include "zebupdatemanager.h"

namespace {

constexpr int kStickUpgradeTickMs = 5000;
constexpr int kUpdatesViewStep = 17;

// Beside the settings menu, over the strip it leaves unpainted, at most up to the window's right
// edge: the view keeps its own width where that fits.
void placeUpdatesView(QWidget *view, const QWidget *menu, int windowWidth) {
    const int x = menu->x() + menu->width() - SettingView::kUnpaintedStrip;
    view->setFixedHeight(menu->height());
    view->setMaximumWidth(windowWidth - x);
    view->move(x, menu->y());
}
constexpr int kStickUpgradeStart = 100;
constexpr int kStickUpgradeStep = 3;
constexpr int kStickUpgradeLast = 193;
constexpr int kBarDone = 200;
constexpr int kResetRejects = 2;
constexpr int kDueAfterMonths = 3;
constexpr int kMonthsPerYear = 12;
// The largest installer taken; the firmware's bound is what the stick's block count can number.
constexpr qint64 kPlayerSizeLimit = qint64(512) << 20;
constexpr qint64 kFirmwareSizeLimit = qint64(SAS_SDL_MAX_FILE_SIZE);
const char kOpenerVariable[] = "ZEB_INSTALLER_OPENER";

QString installerOpener() { return qEnvironmentVariable(kOpenerVariable, QStringLiteral(ZEB_INSTALLER_OPENER)); }

}  // namespace

// ---- set-up ----

void ZebPlayer::CreateUpdateViews() {
    m_pSWUpdatesView = new SWUpdatesView(this);
    m_pSWUpdatesView->hide();
    playerDownloader = new ZebNetWorkManager(this);
    stickDownloader = new ZebNetWorkManager(this);
    StickUpdating.setInterval(kStickUpgradeTickMs);
    OverlayHooks place;
    place.layoutStep = kUpdatesViewStep;
    place.layout = [this](QWidget *view, int w, int) { placeUpdatesView(view, m_pSettingView, w); };
    place.hide = [this] { HideSWUpdatesView(); };
    RegisterOverlay(m_pSWUpdatesView, OverlayPlace::Custom, HidesWithChildren, place);
}

void ZebPlayer::StartUpdateManager() {
    m_pUpdateManager = new ZebUpdateManager(this);
    connect(m_pUpdateManager, &ZebUpdateManager::UpdateIsNeed, this, &ZebPlayer::ZebPlayerCheckUpdate);
    connect(m_pUpdateManager, &ZebUpdateManager::DownloadConfigFileErrorSig, this, &ZebPlayer::DownLoadConfigFileError);
    connect(m_pUpdateManager, &ZebUpdateManager::DownloadConfigFileSucceedSig, this, &ZebPlayer::DownLoadConfigSucceed);
    m_pUpdateManager->DownloadConfigFile();
}

void ZebPlayer::ConnectUpdates() {
    connect(m_pInitialView, &InitialView::UpdateSinal, this, &ZebPlayer::WelcomeUpdatePro);
    connect(m_pLayer, &Layer::UpdateSignal, this, &ZebPlayer::LayerUpdatePro);
    connect(m_pSWUpdatesView, &SWUpdatesView::UpdateNowSig, this, &ZebPlayer::LayerUpdatePro);
    connect(this, &ZebPlayer::PlayerHaveUpdateSig, m_pSWUpdatesView, &SWUpdatesView::PlayerHaveUpdate);
    connect(this, &ZebPlayer::StickHaveUpdateSig, m_pSWUpdatesView, &SWUpdatesView::StickHaveUpdate);
    for (ZebNetWorkManager *downloader : {playerDownloader, stickDownloader}) ConnectDownloader(downloader);
    connect(&StickUpdating, &QTimer::timeout, this, &ZebPlayer::StickUpdatingPro);
}

void ZebPlayer::ConnectDownloader(ZebNetWorkManager *downloader) {
    connect(downloader, &ZebNetWorkManager::DownLoadSucceed, this, &ZebPlayer::DownLoadSucceed);
    connect(downloader, &ZebNetWorkManager::DownLoadError, this, &ZebPlayer::DownLoadErrorSlot);
    connect(downloader, &ZebNetWorkManager::DownLoadProgress, this, &ZebPlayer::DownLoadProgressSlot);
}

// ---- the description and the page choice ----

void ZebPlayer::FetchDescriptionOnConnect(bool connected) {
    if (connected && !m_bInternetConnected && m_pUpdateManager && !m_pUpdateManager->IsDownloading()) {
        m_pUpdateManager->DownloadConfigFile();
    }
}

bool ZebPlayer::UpdateHoldsWizard() const { return m_bStickRunLoader || m_bStickUpdateAtStart || m_bPlayerUpdateAtStart; }

void ZebPlayer::ZebPlayerCheckUpdate(bool isNeed) {
    m_bPlayerHaveUpdate = isNeed;
    if (m_bSetupFinished) {
        emit PlayerHaveUpdateSig(ZebPlayerManager::GetInstance()->GetAppVersion(), m_pUpdateManager->GetNewPlayerVersion(),
                                 m_pUpdateManager->GetPlayerDate(), isNeed);
    }
}

// A postponed update holds the wizard on its loading page until the first fetch has ended: then a
// postponed player update is downloaded when it is still offered (or forgotten when not), and the
// stick's, for which the description gives no parameters, ends here for this run; the
// preferences stay. A failed fetch ends both holds.
void ZebPlayer::EndAtStartHold(bool fetched) {
    if (m_bAtStartHoldEnded) return;
    m_bAtStartHoldEnded = true;
    m_bStickUpdateAtStart = false;
    if (!fetched) {
        m_bPlayerUpdateAtStart = false;
        return;
    }
    if (m_bPlayerUpdateAtStart) m_bForceUpdatePending = true;
}

void ZebPlayer::DownLoadConfigSucceed() {
    SendStickModel();
    const bool first = !m_bAtStartHoldEnded;
    EndAtStartHold(true);
    if ((m_bStickUpdateAtStart || m_bStickRunLoader) && m_bForceUpdatePending) {
        // The description carries no parameter texts for the stick: nothing to send.
        m_bForceUpdatePending = false;
    } else if (m_bPlayerUpdateAtStart && m_bForceUpdatePending) {
        if (m_bPlayerHaveUpdate) {
            if (first) ShowUpdatingPage();
            DownLoadfiles();
        } else {
            m_bPlayerUpdateAtStart = false;
            ZebPlayerManager::GetInstance()->SetPlayerUpdateAtStart(false);
            RestoreSetup();
        }
        m_bForceUpdatePending = false;
    }
    if (first) ZebPlayerConnectInternet(m_bInternetConnected);
}

void ZebPlayer::DownLoadConfigFileError(QString) {
    if (UpdateHoldsWizard() && m_bForceUpdatePending) m_bForceUpdatePending = false;
    if (m_bAtStartHoldEnded) return;
    EndAtStartHold(false);
    ZebPlayerConnectInternet(m_bInternetConnected);
}

// ---- the stick ----

void ZebPlayer::SendDongleUpdateRequest() {
    RestoreSetup();
    m_bStickModelWaiting = true;
    SendStickModel();
    ZebPlayerConnectInternet(m_bInternetConnected);
}

// The model record goes to a ready stick once both its report and a description's model are in.
void ZebPlayer::SendStickModel() {
    if (!m_bStickModelWaiting || m_nStickState != 2 || !m_pUpdateManager) return;
    int oui = 0, hardwareVersion = 0, hardwareModel = 0, softwareModel = 0, loadSequence = 0;
    m_pUpdateManager->GetStickModelInfo(&oui, &hardwareVersion, &hardwareModel, &softwareModel, &loadSequence);
    m_stStickModel.oui = static_cast<u32>(oui);
    m_stStickModel.hardwareVersion = static_cast<u16>(hardwareVersion);
    m_stStickModel.hardwareModel = static_cast<u16>(hardwareModel);
    m_stStickModel.softwareModel = static_cast<u16>(softwareModel);
    m_stStickModel.loadSequence = static_cast<u16>(loadSequence);
    if (m_stStickModel.oui == 0 && m_stStickModel.hardwareVersion == 0 && m_stStickModel.hardwareModel == 0 &&
        m_stStickModel.softwareModel == 0 && m_stStickModel.loadSequence == 0) {
        return;
    }
    m_bStickModelWaiting = false;
    SAS_UPGRADE_SendMsg(SAS_UPGRADE_CMD_DONGLE_UPDATE_REQ, &m_stStickModel, sizeof m_stStickModel);
}

void ZebPlayer::OfferStickUpdate(bool available) {
    if (available && m_pUpdateManager) {
        emit StickHaveUpdateSig(m_strStickVersion, m_pUpdateManager->GetNewStickVersion(), m_pUpdateManager->GetStickDate(),
                                true);
    }
    ZebPlayerConnectInternet(m_bInternetConnected);
}

void ZebPlayer::StickUpgradeFinished(bool ok) {
    if (!ok) {
        m_pLayer->ShowPage(Layer::UpdateFail);
        // The page shows all its controls as it appears: the retry button goes after that.
        QTimer::singleShot(0, m_pLayer, &Layer::HideUpdateButton);
        return;
    }
    const QString version = m_pUpdateManager ? m_pUpdateManager->GetNewStickVersion() : QString();
    emit StickHaveUpdateSig(version, version, m_pUpdateManager ? m_pUpdateManager->GetStickDate() : QString(), false);
    SaveStickUpdateAtStart(false);
    ResetStickUpdateRejects();
    if (m_bPlayerHaveUpdate) {
        UpdatePlayer(m_strPlayerFile);
        return;
    }
    m_pLayer->SetUpdateProgress(kBarDone);
    m_pLayer->ShowPage(Layer::UpdateOK);
}

void ZebPlayer::StickUpdatingPro() {
    if (m_nStickUpgradeProgress <= kStickUpgradeLast) m_nStickUpgradeProgress += kStickUpgradeStep;
    m_pLayer->SetUpdateProgress(m_nStickUpgradeProgress);
}

// ---- the downloads ----

void ZebPlayer::ShowUpdatingPage() {
    HideChildrenWindow();
    HideChannelsBt();
    HideViocecontral();
    m_pLayer->ResetUpdateProgress();
    m_pLayer->ShowPage(Layer::Updating);
    ShowlayerView();
}

void ZebPlayer::LayerUpdatePro() {
    // The main menu and its other child views are closed here once they exist; the update view
    // would cover the updating page.
    HideSWUpdatesView();
    m_pLayer->ResetUpdateProgress();
    m_pLayer->ShowPage(Layer::Updating);
    ShowlayerView();
    DownLoadfiles();
}

void ZebPlayer::WelcomeUpdatePro() {
    m_pLayer->ResetUpdateProgress();
    m_pLayer->ShowPage(Layer::Updating);
    ShowlayerView();
    DownLoadfiles();
}

void ZebPlayer::DownLoadfiles() {
    m_strPlayerUrl = m_pUpdateManager->GetPlayerUrl();
    m_strStickUrl = m_pUpdateManager->GetStickUrlByLoadSequence(m_strStickLoadSequence);
    m_playerCheck = m_pUpdateManager->GetPlayerCheck();
    m_stickCheck = m_pUpdateManager->GetStickCheckByLoadSequence(m_strStickLoadSequence);
    for (ZebNetWorkManager *downloader : {playerDownloader, stickDownloader}) {
        disconnect(downloader, nullptr, this, nullptr);
        if (downloader->IsDownloading()) downloader->timeOutSlot();
        ConnectDownloader(downloader);
    }
    // The two files lie side by side in one folder: one name for both would lose one of them.
    if (m_bPlayerHaveUpdate && m_bStickHaveUpdate) {
        const QString name = ZebNetWorkManager::FileNameFor(m_strPlayerUrl);
        if (!name.isEmpty() && name == ZebNetWorkManager::FileNameFor(m_strStickUrl)) {
            qWarning("update download: the installer and the firmware are both named %s", qUtf8Printable(name));
            m_nDownloadCount = 0;
            DownLoadErrorSlot(QString());
            return;
        }
    }
    if (m_bStickHaveUpdate) {
        stickDownloader->downloadFile(m_strStickUrl, m_strStickFile, m_stickCheck, kFirmwareSizeLimit);
    }
    if (m_bPlayerHaveUpdate) {
        playerDownloader->downloadFile(m_strPlayerUrl, m_strPlayerFile, m_playerCheck, kPlayerSizeLimit);
    }
    m_nDownloadCount = (m_bPlayerHaveUpdate ? 1 : 0) + (m_bStickHaveUpdate ? 1 : 0);
}

int ZebPlayer::UpdateBarValue(bool player, bool stick, double playerPercent, double stickPercent, int percent) {
    if (player && stick) return static_cast<int>(0.95 * playerPercent + 0.05 * stickPercent);
    if (player) return 2 * percent;
    return static_cast<int>(1.5 * percent);
}

void ZebPlayer::DownLoadProgressSlot(int m_nValue) {
    if (sender() == playerDownloader) m_dPlayerProgress = m_nValue;
    else if (sender() == stickDownloader) m_dStickProgress = m_nValue;
    m_pLayer->SetUpdateProgress(
        UpdateBarValue(m_bPlayerHaveUpdate, m_bStickHaveUpdate, m_dPlayerProgress, m_dStickProgress, m_nValue));
}

void ZebPlayer::DownLoadSucceed() {
    bool stick = false;
    bool player = false;
    {
        QMutexLocker lock(&m_DownloadMutex);
        if (--m_nDownloadCount == 0) {
            stick = m_bStickHaveUpdate;
            player = !stick && m_bPlayerHaveUpdate;
        }
    }
    if (stick) UpdateStick(m_strStickFile);
    else if (player) UpdatePlayer(m_strPlayerFile);
}

void ZebPlayer::DownLoadErrorSlot(QString) {
    StickUpdating.stop();
    m_pLayer->ShowPage(Layer::UpdateFail);
    m_pLayer->ShowUpdateButton();
    for (ZebNetWorkManager *downloader : {playerDownloader, stickDownloader}) {
        if (downloader->IsDownloading()) downloader->timeOutSlot();
    }
}

void ZebPlayer::DownloadAgain(ZebNetWorkManager *downloader, const QString &url, QString &file,
                              const UpdateFileCheck &check, qint64 limit) {
    if (ui->stackedWidget->currentWidget() != ui->startPage) {
        ui->stackedWidget->setCurrentWidget(ui->startPage);
        HideChildrenWindow();
        HideChannelsBt();
        HideViocecontral();
    }
    m_updateMovie.start();
    downloader->downloadFile(url, file, check, limit);
    m_nDownloadCount = 1;
}

void ZebPlayer::UpdateStick(QString filename) {
    if (!QFileInfo::exists(filename)) {
        DownloadAgain(stickDownloader, m_strStickUrl, m_strStickFile, m_stickCheck, kFirmwareSizeLimit);
        m_bStickHaveUpdate = true;
        return;
    }
    const QString changed = ZebNetWorkManager::VerifyFile(filename, m_stickCheck, kFirmwareSizeLimit);
    if (!changed.isEmpty()) {
        qWarning("update: firmware %s not sent to the stick: %s", qUtf8Printable(filename), qUtf8Printable(changed));
        DownLoadErrorSlot(QString());
        return;
    }
    const QByteArray path = filename.toUtf8();
    SAS_UPGRADE_SendMsg(SAS_UPGRADE_CMD_UPDATE_DONGLE, path.constData(), static_cast<u32>(path.size()));
    StickUpdating.start(kStickUpgradeTickMs);
}

void ZebPlayer::UpdatePlayer(QString filename) {
    if (!QFileInfo::exists(filename)) {
        DownloadAgain(playerDownloader, m_strPlayerUrl, m_strPlayerFile, m_playerCheck, kPlayerSizeLimit);
        m_bPlayerHaveUpdate = true;
        return;
    }
    const QString changed = ZebNetWorkManager::VerifyFile(filename, m_playerCheck, kPlayerSizeLimit);
    if (!changed.isEmpty()) {
        qWarning("update: installer %s not opened: %s", qUtf8Printable(filename), qUtf8Printable(changed));
        DownLoadErrorSlot(QString());
        return;
    }
    if (!OpenInstaller(filename)) {
        DownLoadErrorSlot(QString());
        return;
    }
    SavePlayerUpdateAtStart(false);
    ResetPlayerUpdateRejects();
    // The normal close: the lists, the settings and the stick's standby are saved on the way out.
    ZebPlayerClose();
}

// The opener gets the checked path as its one argument, without a shell; the file keeps its mode.
bool ZebPlayer::OpenInstaller(const QString &path) {
    const QString opener = installerOpener();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (!QProcess::startDetached(opener, {absolute})) {
        qWarning("update: the opener %s did not start for %s", qUtf8Printable(opener), qUtf8Printable(absolute));
        return false;
    }
    return true;
}

// A postponed player update that the first fetch started runs on through the stick's reports: cut
// without a word, it would leave the wizard held on its loading page for good.
bool ZebPlayer::AtStartPlayerUpdateRuns() const {
    return m_bPlayerUpdateAtStart && m_bAtStartHoldEnded && playerDownloader && playerDownloader->IsDownloading();
}

void ZebPlayer::RestoreSetup() {
    if (!AtStartPlayerUpdateRuns()) LeaveUpdateState();
    emit StickHaveUpdateSig(m_strStickVersion, QString(), QString(), false);
    if (!OverlayShown(m_pInitialView)) return;
    const int page = m_pInitialView->GetCurrentPage();
    // A search page left without its search's end goes on to the result; a running search keeps it.
    if (page == InitialView::kSearchingPage && !m_pInitialView->SearchRunning()) {
        m_pInitialView->ShowPage(m_nFoundChannels != 0 ? InitialView::kSearchSucceedPage : InitialView::kSearchFailedPage);
    } else if (page == InitialView::kFirstUpdatePage || page == InitialView::kUpdatePage) {
        m_bRestoreInitialView = true;
    }
}

void ZebPlayer::LeaveUpdateState() {
    if (ui->stackedWidget->currentWidget() == ui->startPage) ui->stackedWidget->setCurrentWidget(ui->mediaView);
    if (!m_bStickRunLoader) HidelayerView();
    m_nStickUpgradeProgress = kStickUpgradeStart;
    StickUpdating.stop();
    m_pLayer->ResetUpdateProgress();
    for (ZebNetWorkManager *downloader : {playerDownloader, stickDownloader}) {
        disconnect(downloader, nullptr, this, nullptr);
        if (downloader->IsDownloading()) downloader->timeOutSlot();
    }
    m_dPlayerProgress = m_dStickProgress = 0;
}

// ---- forced updates ----

void ZebPlayer::ForceUpdateDevice() { ForceUpdateplayer(); }

void ZebPlayer::ForceUpdateplayer() {
    ShowUpdatingPage();
    m_bForceUpdatePending = true;
    m_pUpdateManager->timeOutSlot();
    m_pUpdateManager->DownloadConfigFile();
}

// ---- the update view ----

void ZebPlayer::ShowSWUpdatesView() {
    HideSettingChildView();
    placeUpdatesView(m_pSWUpdatesView, m_pSettingView, width());
    m_pSWUpdatesView->show();
    ReLayer();
}

void ZebPlayer::HideSWUpdatesView() { m_pSWUpdatesView->hide(); }

// ---- postponing and rejecting ----

void ZebPlayer::SavePlayerUpdateAtStart(bool atStart) { ZebPlayerManager::GetInstance()->SetPlayerUpdateAtStart(atStart); }

void ZebPlayer::SaveStickUpdateAtStart(bool atStart) { ZebPlayerManager::GetInstance()->SetStickUpdateAtStart(atStart); }

void ZebPlayer::CountPlayerUpdateRejected() {
    ZebPlayerManager *manager = ZebPlayerManager::GetInstance();
    manager->SetPlayerRegectUpdate(manager->GetPlayerRegectUpdate() - 1);
}

void ZebPlayer::CountStickUpdateRejected() {
    ZebPlayerManager *manager = ZebPlayerManager::GetInstance();
    manager->SetDeviceRegectUpdate(m_strStickDeviceId, manager->GetDeviceRegectUpdate(m_strStickDeviceId) - 1);
}

void ZebPlayer::ResetPlayerUpdateRejects() { ZebPlayerManager::GetInstance()->SetPlayerRegectUpdate(kResetRejects); }

void ZebPlayer::ResetStickUpdateRejects() {
    ZebPlayerManager::GetInstance()->SetDeviceRegectUpdate(m_strStickDeviceId, kResetRejects);
}

int ZebPlayer::GetRejectUpdateTimes(int *stickTimes, int *playerTimes) const {
    const ZebPlayerManager *manager = ZebPlayerManager::GetInstance();
    const int stick = manager->GetDeviceRegectUpdate(m_strStickDeviceId);
    const int player = manager->GetPlayerRegectUpdate();
    if (stickTimes) *stickTimes = stick;
    if (playerTimes) *playerTimes = player;
    return qMin(stick, player);
}

bool ZebPlayer::IsUpdateDateDue(const QDate &today, const QDate &date) {
    if (today.year() > date.year() + 1) return true;
    if (today.year() == date.year() + 1) return today.month() + kMonthsPerYear - date.month() > kDueAfterMonths;
    if (today.year() == date.year()) return today.month() - date.month() >= kDueAfterMonths;
    return false;
}

bool ZebPlayer::IsForceUpdate() const {
    if (!m_pUpdateManager) return false;
    const QDate today = QDate::currentDate();
    const QString format = QStringLiteral("yyyy/MM/dd");
    const QString playerDate = m_pUpdateManager->GetPlayerDate();
    if (!playerDate.isEmpty()) {
        const QDate date = QDate::fromString(playerDate, format);
        return today.year() < date.year() || (IsUpdateDateDue(today, date) && m_bPlayerHaveUpdate);
    }
    const QString stickDate = m_pUpdateManager->GetStickDate();
    if (!stickDate.isEmpty()) {
        const QDate date = QDate::fromString(stickDate, format);
        return today.year() < date.year() || (IsUpdateDateDue(today, date) && m_bStickHaveUpdate);
    }
    return false;
}
