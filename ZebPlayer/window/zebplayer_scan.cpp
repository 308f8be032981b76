// The main window's side of the channel search chooser, the manual scan page and the automatic scan
// page: their creation, rows in the overlay register and wiring, the show and hide slots, the tuning
// of the manual page's frequency and its scan, what the stick, signal and scan reports change on the
// pages, and the folder that a search from the wizard scans into while a list is in use, so that
// the list in use changes only when the user saves. Everything here runs on the main thread.

#include "zebplayer.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTimer>

#include "autosearchview.h"
#include "dvbtext.h"
#include "manualsearchview.h"
#include "mw_event.h"
#include "playlist.h"
#include "search.h"
#include "searchchannelview.h"
#include "settings.h"
#include "settingview.h"
#include "tuner.h"
#include "zapper.h"
#include "zebplayermanager.h"

namespace {

// The resize order of the window's layout.
constexpr int kManualSearchStep = 1;
constexpr int kAutoSearchStep = 5;
constexpr int kChannelSearchStep = 13;

constexpr int kHideAfterFoundMs = 5000;
// The frequencies and bandwidths the manual page may tune.
constexpr quint32 kLowestKHz = 470000;
constexpr quint32 kHighestKHz = 862000;
constexpr int kNarrowestMHz = 5;
constexpr int kWidestMHz = 8;

// The scan task takes its next folder within a few messages; the scan folder goes once it has.
constexpr int kFolderCheckMs = 100;
constexpr int kFolderChecks = 300;

// A decimal number of digits only, no sign or blank; -1 for any other text.
qint64 digitsValue(const QString &text) {
    if (text.isEmpty() || text.size() > 9) return -1;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return -1;
    }
    return text.toLongLong();
}

bool scanTaskUses(const QString &folder) {
    char directory[4096];
    u32 length = sizeof directory;
    if (SEARCH_GetChannelListDirectory(directory, &length) != 0) return false;
    return QString::fromUtf8(directory, static_cast<int>(length)) == folder;
}

// Removes the folder once the scan task has moved off it, checking again for a while.
void removeWhenLeft(const QString &folder, int checksLeft) {
    if (scanTaskUses(folder)) {
        if (checksLeft > 0) QTimer::singleShot(kFolderCheckMs, [folder, checksLeft] { removeWhenLeft(folder, checksLeft - 1); });
        return;
    }
    if (!QDir(QDir::fromNativeSeparators(folder)).removeRecursively()) {
        qWarning("the scan folder %s could not be removed", qUtf8Printable(folder));
    }
}

}  // namespace

// ---- Creation and wiring ----

void ZebPlayer::CreateScanViews() {
    m_pSearchChannelView = new SearchChannelView(this);
    m_pSearchChannelView->hide();
    m_pManualSearchView = new ManualSearchView(this);
    m_pManualSearchView->hide();
    m_pAutoSearchView = new AutoSearchView(this);
    m_pAutoSearchView->hide();
}

void ZebPlayer::RegisterScanViews() {
    OverlayHooks chooser;
    chooser.layoutStep = kChannelSearchStep;
    chooser.layout = [this](QWidget *, int, int) { PlaceChannelSearchView(); };
    RegisterOverlay(m_pSearchChannelView, OverlayPlace::Custom, 0, chooser);
    const unsigned page = CoversPicture | TakesArrowKeys | KeepsCursor | HidesNoSignal | ForwardsMouseMove;
    OverlayHooks manual;
    manual.layoutStep = kManualSearchStep;
    RegisterOverlay(m_pManualSearchView, OverlayPlace::FillWindow, page, manual);
    OverlayHooks automatic;
    automatic.layoutStep = kAutoSearchStep;
    RegisterOverlay(m_pAutoSearchView, OverlayPlace::FillWindow, page, automatic);
}

void ZebPlayer::ConnectScanViews() {
    connect(m_pSettingView, &SettingView::ChannelSearchBtClicked, this, &ZebPlayer::ShowChannelSearchView);
    connect(m_pSearchChannelView, &SearchChannelView::ManualBtClicked, this, &ZebPlayer::ShowMannualSearchView);
    connect(m_pSearchChannelView, &SearchChannelView::AutomaticBtClicked, this, &ZebPlayer::MenuAoutSearchClickedPro);
    connect(m_pManualSearchView, &ManualSearchView::FrequencyChanged, this, &ZebPlayer::FrequencyChangedSlot);
    connect(m_pManualSearchView, &ManualSearchView::SearchBtClickedSignal, this, &ZebPlayer::ChannelSearchClicked);
    connect(m_pManualSearchView, &ManualSearchView::CancelBtClickedSignal, this, &ZebPlayer::ChannelCancelClicked);
    connect(m_pManualSearchView, &ManualSearchView::ExitBtClickedSignal, this, &ZebPlayer::ChannelExitClicked);
    HideManualSearch.setSingleShot(true);
    connect(&HideManualSearch, &QTimer::timeout, this, &ZebPlayer::HideMannualSearchView);
    connect(m_pAutoSearchView, &AutoSearchView::AutoSearchExit, this, &ZebPlayer::HideAutoSearchView);
    connect(m_pAutoSearchView, &AutoSearchView::SearchBtClickedSig, this, &ZebPlayer::AutoSearchSearchBtClicked);
    connect(m_pAutoSearchView, &AutoSearchView::CancelBtClickedSig, this, &ZebPlayer::AutoSearchCancelBtclicked);
    connect(m_pAutoSearchView, &AutoSearchView::ScanAgainBtClickedSig, this, &ZebPlayer::AutoSearchScanAgainBtClicked);
    connect(m_pAutoSearchView, &AutoSearchView::YesButtonClickedSig, this, &ZebPlayer::AutoSearchYesBtClicked);
    connect(m_pAutoSearchView, &AutoSearchView::NoButtonClickedSig, this, &ZebPlayer::AutoSearchNoBtclicked);
}

void ZebPlayer::RestoreManualSearchRow() {
    Settings::BeginGroup(QStringLiteral("ManualSearch"));
    const int row = Settings::Value(QStringLiteral("ComboBoxIndex")).toInt();
    Settings::EndGroup();
    m_pManualSearchView->RestoreComboBoxIndex(row);
}

// ---- The chooser beside the settings menu ----

void ZebPlayer::PlaceChannelSearchView() const {
    const int menuHeight = m_pSettingView->height();
    m_pSearchChannelView->setMinimumHeight(menuHeight);
    m_pSearchChannelView->setMaximumHeight(menuHeight);
    m_pSearchChannelView->move(m_pSettingView->x() + m_pSettingView->width() - SearchChannelView::kUnpaintedStrip,
                               m_pSettingView->y());
}

void ZebPlayer::ShowChannelSearchView() {
    HideSettingChildView();
    PlaceChannelSearchView();
    m_pSearchChannelView->show();
    m_pSettingView->raise();
}

void ZebPlayer::HideChannelSearchView() {
    m_pSearchChannelView->hide();
    m_pSearchChannelView->UncheckButtons();
}

// ---- The manual scan page ----

void ZebPlayer::ShowMannualSearchView() {
    m_pManualSearchView->setFixedSize(width(), height());
    m_pManualSearchView->move(0, 0);
    m_pManualSearchView->show();
    HideChildrenWindow();
    HideChannelsBt();
    HideViocecontral();
    HideMessageBox();
    if (m_nStickState == 2) m_pManualSearchView->ApplyCurrentFrequency();
}

void ZebPlayer::HideMannualSearchView() {
    if (!m_pManualSearchView || !OverlayShown(m_pManualSearchView)) return;
    HideManualSearch.stop();
    m_pManualSearchView->hide();
    m_pManualSearchView->SetSearchState(ManualSearchView::NoStick);
    m_pSearchChannelView->UncheckButtons();
    // A search of the wizard that began meanwhile has the tuner: it runs on.
    if (!WizardSearchRuns()) {
        EndScan(SEARCH_CMD_EXIT);
        ZAPPER_SendMsg(ZAPPER_CMD_RESET, nullptr, 0);
    }
    ChanageChannel();
    setFocus();
}

void ZebPlayer::FrequencyChangedSlot(QString Frequency, QString Bnadwidth) {
    if (HideManualSearch.isActive()) HideManualSearch.stop();
    m_bAutoSearchRunning = false;
    const qint64 kHz = digitsValue(Frequency);
    const qint64 mHz = digitsValue(Bnadwidth);
    // Only a band frequency and a channel width are tuned; the hint stays until one is entered.
    const bool tunable = kHz >= kLowestKHz && kHz <= kHighestKHz && mHz >= kNarrowestMHz && mHz <= kWidestMHz;
    m_pManualSearchView->SetFrequencyHint(!tunable);
    // A scan still running on the old frequency ends: the page no longer offers its Cancel.
    const bool scanEnds = m_pManualSearchView->SearchState() == ManualSearchView::Searching;
    if (!tunable) {
        if (scanEnds) EndScan(SEARCH_CMD_MANUAL_CANCEL);
        m_pManualSearchView->SetSearchState(ManualSearchView::NoStick);
        return;
    }
    TunerBaseParam_t tuning{};
    tuning.m_dwFrqn = static_cast<u32>(kHz);
    tuning.m_dwPlpWord = TUNER_PLP_NONE;
    tuning.m_bBandwidth = static_cast<u8>(mHz);
    tuning.m_bTunerType = TUNER_TYPE_DVBT2;
    m_pManualSearchView->SetSearchState(ManualSearchView::Ready);
    SEARCH_SendCmd(SEARCH_CMD_MANUAL_LOCK, &tuning, sizeof tuning);
    // The scan task leaves that scan for the new lock.
    if (scanEnds) m_bScanCancelled = true;
    m_dwManualTunedFrequency = tuning.m_dwFrqn;
}

void ZebPlayer::ChannelSearchClicked() {
    if (HideManualSearch.isActive()) HideManualSearch.stop();
    m_bAutoSearchRunning = false;
    // The found services join the list under the frequency tuned, whatever the field shows later.
    m_dwManualScanFrequency = m_dwManualTunedFrequency;
    m_pManualSearchView->SetSearchState(ManualSearchView::Searching);
    m_bScanCancelled = false;
    SEARCH_SendCmd(SEARCH_CMD_MANUAL_START, nullptr, 0);
}

void ZebPlayer::ChannelCancelClicked() { EndScan(SEARCH_CMD_MANUAL_CANCEL); }

void ZebPlayer::ChannelExitClicked() {
    EndScan(SEARCH_CMD_EXIT);
    ZAPPER_SendMsg(ZAPPER_CMD_RESET, nullptr, 0);
    HideMannualSearchView();
}

// ---- The automatic scan page ----

void ZebPlayer::ShowAutoSearchView() {
    m_pAutoSearchView->setFixedSize(width(), height());
    m_pAutoSearchView->move(0, 0);
    m_pAutoSearchView->show();
    HideChildrenWindow();
}

void ZebPlayer::HideAutoSearchView() {
    m_pAutoSearchView->hide();
    setFocus(Qt::OtherFocusReason);
    ChanageChannel();
    ChannelsBtClicked();
}

// ---- Reports ----

void ZebPlayer::EndScan(u32 command) {
    SEARCH_SendCmd(command, nullptr, 0);
    // Reports the scan task sent before it took the command belong to no search any more.
    m_bScanCancelled = true;
}

void ZebPlayer::ScanPagesFollowStick(uint status) {
    if (!m_pManualSearchView) return;
    if (status == EVENT_STICK_REMOVE) {
        m_pManualSearchView->SetSearchState(ManualSearchView::NoStick);
        return;
    }
    if (status != EVENT_STICK_READY) return;
    m_pManualSearchView->SetSearchState(ManualSearchView::Ready);
    m_pAutoSearchView->SetSearchState(AutoSearchView::ReadyToStart);
    if (OverlayShown(m_pManualSearchView)) m_pManualSearchView->ApplyCurrentFrequency();
}

void ZebPlayer::ScanPagesFollowSignal(const tuner_status_t &status) {
    if (!m_pManualSearchView) return;
    m_pManualSearchView->SetStrengthValue(status.strength);
    m_pManualSearchView->SetQualityValue(status.quality);
}

bool ZebPlayer::ManualScanEndReport() {
    // A manual scan that loses its lock ends with this report alone: the page stops searching and
    // the lists stay as they are.
    if (!m_pManualSearchView || m_bAutoSearchRunning || m_pManualSearchView->SearchState() != ManualSearchView::Searching) {
        return false;
    }
    m_pManualSearchView->SetSearchState(ManualSearchView::Cancelled);
    return true;
}

void ZebPlayer::AutoScanProgress(const SearchProgressInfo_t &info) {
    m_pAutoSearchView->SetSearchDTVCount(info.m_wTvCount);
    m_pAutoSearchView->SetSearchRadioCount(info.m_wRadioCount);
    m_pAutoSearchView->SetProgreeValue(info.m_bPercent);
    m_pAutoSearchView->SetCurrentChannel(m_pManualSearchView->FrequencyToChannelName(QString::number(info.m_dwFrqn)));
}

void ZebPlayer::AutoScanFinished(const SearchProgressInfo_t &info) {
    m_pAutoSearchView->SetSearchDTVCount(info.m_wTvCount);
    m_pAutoSearchView->SetSearchRadioCount(info.m_wRadioCount);
    CreateChannelList(2);
    m_pAutoSearchView->SetSearchState(AutoSearchView::Complete);
}

void ZebPlayer::ManualScanFinished(const SearchProgressInfo_t &info) {
    if (m_pManualSearchView) {
        m_pManualSearchView->SetSearchState(ManualSearchView::Finished);
        m_pManualSearchView->SetSearchDTVCount(info.m_wTvCount);
        m_pManualSearchView->SetSearchRadioCount(info.m_wRadioCount);
    }
    CreateChannelList(1);
    if (info.m_wTvCount != 0 || info.m_wRadioCount != 0) HideManualSearch.start(kHideAfterFoundMs);
}

// ---- The folder a search from the wizard scans into ----

bool ZebPlayer::ScanBesideListInUse() {
    // A cancelled search reloads its folder: the one before it must not have saved there.
    LeaveScanFolder();
    const QString inUse = CheckedChannelListFolder(ZebPlayerManager::GetInstance()->GetCurrentChannelList());
    if (inUse.isEmpty()) return true;
    // A folder of its own that no list names: the scan task saves what it finds there, and the
    // list in use stays as it is until the user saves.
    const QString base = ZebPlayerManager::GetInstance()->GetChannelListPath();
    QString folder;
    for (int attempt = 0; attempt < 100 && folder.isEmpty(); ++attempt) {
        const QString name = QLatin1String(ZebPlayerManager::kScanFolderPrefix) +
                             QString::number(QRandomGenerator::global()->generate(), 16);
        if (QDir(QDir::fromNativeSeparators(base)).mkdir(name)) folder = ConvertSeparator(base + name) + QDir::separator();
    }
    if (folder.isEmpty()) {
        qWarning("no scan folder could be made below %s: the search does not start", qUtf8Printable(base));
        return false;
    }
    m_strScanFolder = folder;
    const QByteArray bytes = folder.toUtf8();
    SEARCH_SendCmd(SEARCH_CMD_LOAD_CHANNEL_LIST, bytes.constData(), static_cast<u32>(bytes.size()));
    return true;
}

void ZebPlayer::ReloadListInUse() {
    ReadStoredLists();
    SendLoadChannelList(CheckedChannelListFolder(ZebPlayerManager::GetInstance()->GetCurrentChannelList()));
}

void ZebPlayer::LeaveScanFolder() {
    if (m_strScanFolder.isEmpty()) return;
    removeWhenLeft(m_strScanFolder, kFolderChecks);
    m_strScanFolder.clear();
}
