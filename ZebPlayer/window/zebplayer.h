#pragma once
// The program's one main window. It owns the form, the message boxes, the timers and the bridge to
// the middleware, keeps the play lists in step with the middleware's service list, turns the
// current row into zapper commands and follows the middleware's events.
//
// Views that other classes provide are created in InitWindow, in their place of the window's
// construction order; until a view exists, the window leaves out its construction, wiring and calls.

#include <QElapsedTimer>
#include <QMainWindow>
#include <QMovie>
#include <QMutex>
#include <QDate>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

#include "channel.h"
#include "epg.h"
#include "playlistdatabase.h"
#include "search.h"
#include "signal_monitor.h"
#include "cimmirecords.h"
#include "overlayregister.h"
#include "sas_upgrade.h"
#include "updatedescription.h"

namespace Ui {
class ZebPlayerClass;
}

class InitialView;
class MediaInfoView;
class PlaylistItemCopy;
class ProgressView;
class Layer;
class RenderView;
class ChannelsBt;
class NoSignalLayer;
class PlayList;
class PlayListNoitemView;
class PowerNotifier;
class RefreshEpgDateThread;
class TvGuideView;
class VioceContralBt;
class ZebUpMediaView;
class ZebTeletextView;
class UIMessageBox;
class ZebController;
class ZebNetWorkCheckThread;
class MainMenu;
class MainMenuButton;
class SettingView;
class CommonSettingView;
class AudioAndVideoSettingView;
class MailMessageView;
class MailMessageNotifyView;
class MailMessageList;
class ZebFAQAndSupportView;
class ZebManualView;
class SolvaneTVServiceView;
class ZebSignaleInfo;
class SWUpdatesView;
class ZebNetWorkManager;
class ZebUpdateManager;
// The CI dialogs (zebplayer_ci.cpp).
class CiMenu;
class EnqInputMessageBox;
// The channel sorting editor (zebplayer_sorting.cpp).
class ChannelSortingView;
// The channel search chooser and the scan pages (zebplayer_scan.cpp).
class SearchChannelView;
class ManualSearchView;
class AutoSearchView;
// The search page and the programme details (zebplayer_search.cpp).
class SearchView;
class ChannelDetailedInfoView;

class ZebPlayer : public QMainWindow {
    Q_OBJECT

public:
    // The window's place on a screen: 1338 x 753 plus the title bar, or the minimum size in a
    // dimension where the screen is not larger; centred, remainders dropped.
    static QRect InitialGeometry(const QRect &screen, int titleBarHeight);

    explicit ZebPlayer(QWidget *parent = nullptr);
    ~ZebPlayer() override;

    void SetToolTips();
    // 0 German, 1 English, 2 Czech, 3 Slovak.
    void SetOSDLanguage(int language);
    void ChanageChannel();
    void ZebPlayerCreatePlayList(int type);
    void SaveCurrentPlayListIndex();
    void StopPlay();
    void HideMessageBox();

    // A stored channel-list folder that may be used: its canonical path lies directly below the
    // channel-list folder. Empty for any other (logged once per folder).
    static QString CheckedChannelListFolder(const QString &folder);
    // For tests, before the window is built: the reachability check's look-up (the resolver when
    // unset).
    static void SetReachabilityLookup(std::function<bool(const std::string &host)> lookup);

    int CurrentIndex() const { return m_nCurrentIndex; }
    int PlayListType() const { return m_ePlayListType; }
    int StickState() const { return m_nStickState; }
    bool ChannelLocked() const { return m_bChannelLocked; }
    const PlaylistItemInfo *CurrentItem() const { return m_pCurrentItem; }
    ZebController *Controller() const { return m_pController; }

    // Puts a child view under the window's rules: its place on a resize, its input, the cursor,
    // the no-signal notice and "hide all children" (see OverlayRegister).
    void RegisterOverlay(QWidget *view, OverlayPlace place, unsigned traits, OverlayHooks hooks = {});
    // Whether a child view is shown, as the window's rules count it.
    bool OverlayShown(const QWidget *view) const { return m_overlays.IsShown(view); }

    // Updates (zebplayer_update.cpp): the overlay's update bar for the percents of the downloads
    // offered, 0.95 player and 0.05 stick when both run, twice the player's alone, one and a half
    // times the stick's alone.
    static int UpdateBarValue(bool player, bool stick, double playerPercent, double stickPercent, int percent);

signals:
    void MailMessageNeedShowSig();
    void StickHaveUpdateSig(QString currVersion, QString NetVersion, QString versionDate, bool isHave);
    void PlayerHaveUpdateSig(QString currVersion, QString NetVersion, QString versionDate, bool isHave);
    void UpdateTvguidViewSig();

public slots:
    void ShowInitialView();
    void SaveRunTime();
    void RefreshUI();

    // Play lists and channel change.
    void CreateChannelList(int type);
    void PlayListRefreshTimerTimeOutSlot();
    void HideStickNotReadyMessageBox();

    // Middleware events.
    void StickPullOutOrInSlot(uint status);
    void SearchProgressChangedSlot(SearchProgressInfo_t *info);
    void SignalQualityStrengthChangedSlot(tuner_status_t *status);
    void StickUpdateAvailableSlot(bool IsAvailable);
    void StickRunLoaderSlot(bool IsRunloader);
    void StickStoredSlot(bool IsStored);
    void StickUpgradeStatusSlot(bool IsUpgradeOK, const char *erorCode);
    void NoUpgradeSwSlot();
    void StickTriggerStatusSlot(bool IsTriggered);
    void StickCamInfoSlot(dongle_info *info);
    void ServiceNotInListSlot();
    void ServiceNotInTsSlot();
    void StickNoTsInputSlot();
    void ResetFilterGraphSlot();
    void ChannelNeedUpdate();
    void ChannelUpdateSlot(int flag);
    void ChannelForceSacnSlot();
    void EpgEventInfoChangeSlot(EPG_EventChangeInfo_t *eventChangeInfo, int type);
    void EpgDateTimeChangeSlot();
    void TvGuideViewNeedUpdate();
    void ForceTuneSlot(dvb_service_t *ser);

    // Automatic scan page and on-screen language page.
    void AutoSearchSearchBtClicked();
    void AutoSearchCancelBtclicked();
    void AutoSearchScanAgainBtClicked();
    void AutoSearchYesBtClicked();
    void AutoSearchNoBtclicked();
    void OSDDeutschBtClicked();
    void OSDEnglishBtClicked();
    void OSDCzechBtClicked();
    void OSDSlovakiaBtClicked();

    // Edited-list flags.
    void ChannelSortingCustomHaveChanageItem();
    void PlayListHaveChanage();

    void ShowNoStickMessage();
    void HideNoStickMessage();

    // First-run flow: the page choice, the wizard's and the status layer's requests.
    void ZebPlayerConnectInternet(bool connected);
    void StartAutoSearchPro();
    void CancelAutoSearchPro();
    void GetStartPro();
    void SaveChannelListPro();
    void WelcomeGetStartPro();
    void CancelBackToNoSignalViewPro();
    void CancelBackToMenuAutoSearchPro();
    void MenuAoutSearchClickedPro();
    void LayerChannelSearchPro();
    void LoadPlayListChannelListPro(const QString &name);
    void LoadPlayListChannelListStatePro();
    void LoadSucceedClosePro();
    void HidelayerView();
    void ShowlayerView();
    void LoadChannelListTimeoutPro();
    // Child views, floating controls and the subtitle overlay (zebplayer_navigation.cpp).
    void ChannelsBtHoverEnter();
    void ChannelsBtHoverLeave();
    void ChannelsBtClicked();
    void ShowPlayerListView();
    void HidePlayerListView();
    void PlaylistItemClicked(int index);
    void PlaylistItemDoubleClicked(int index);
    void HideChildrenWindow();
    void ShowSubtitleView();
    void ShowChannelsBt();
    void HideChannelsBt();
    void Showviocecontral();
    void HideViocecontral();
    void ShowZebupMediaview();
    void ShowNoSignalLayer();

    // Window states and preferences (zebplayer_keys.cpp).
    void ZebPlayerShowmin();
    void ZebPlayerShowmax();
    void ZebPlayerShownor();
    void ZebPlayerClose();
    void ZebPlayerHideCursor();
    void ZebPlayerShowOnWindowTopOn();
    void ZebPlayerShowOnWindowTopOff();
    void ProgramAspectRatioDefaultBttoggledSlot();
    void ProgramAspectRatioFullscreenBttoggledSlot();
    void ProgramAspectRatio21_9BttoggledSlot();
    void ProgramAspectRatio16_9BttoggledSlot();
    void ProgramAspectRatio4_3BttoggledSlot();
    void ZoomActiveBttoggledSlot();
    void ZoomInactiveBttoggledSlot();
    void AudioDeutschBttoggledSlot();
    void AudioEnglishBttoggledSlot();

    // The TV guide (zebplayer_guide.cpp).
    void ShowTvGuideView();
    void HideTvGuideView();
    void TvGuideProgramslistTimeSlotChangedSlot(int channelIndex, int year, int month, int day, int week,
                                                int eventIndex);
    // The CA module's menu, list and enquiry dialogs (zebplayer_ci.cpp).
    void ShowCiMenu();
    void ShowCiDialog();
    void HideCiMenu();
    void HideCiDialog();
    void CallBackCiMenuUpadtaProSlot(menu_t *pMenu);
    void callBackCloseMmiDisplayProSlot();
    void CiMenuItemClickedSlot(int index);
    void CiMenuBackPushButtonClickedSlot();
    void CiMenuExitPushButtonClickedSlot();
    void CiMenuOkButtonClickedSlot();
    void EnqInputMessageBoxEnqInputSlot(mmiEnq_t *pEnq);
    void EnqInputMessageBoxOKButtonClickedSlot();
    void EnqInputMessageBoxExitPushButtonClickedSlot();

    // The teletext view over the picture (zebplayer_teletext.cpp).
    void ShowTeletextView();
    void HideTeletextView();
    // Updates: the description, the downloads, the stick's firmware and the player installer
    // (zebplayer_update.cpp).
    void ZebPlayerCheckUpdate(bool isNeed);
    void DownLoadConfigFileError(QString strError);
    void DownLoadConfigSucceed();
    void LayerUpdatePro();
    void WelcomeUpdatePro();
    void DownLoadfiles();
    void DownLoadSucceed();
    void DownLoadErrorSlot(QString strError);
    void DownLoadProgressSlot(int m_nValue);
    void UpdatePlayer(QString filename);
    void UpdateStick(QString filename);
    void StickUpdatingPro();
    void RestoreSetup();
    void ShowSWUpdatesView();
    void HideSWUpdatesView();
    void ForceUpdateDevice();
    void ForceUpdateplayer();

    // The main menu and the settings pages (zebplayer_menus.cpp).
    void MainButtonClicked();
    void ShowMainMenu();
    void HideMainMenu();
    void ShowMainMenuBt();
    void HideMainMenuBt();
    void ShowSettingView();
    void HideSettingView();
    // Hides the main menu's child views but the one to keep (MainMenuChild); other values nothing.
    void HideMainMenuChildView(int keep);
    void MainMenuWidthChange();
    void ShowTeleTextSetting();
    void ShowOSDLanguageSettingView();
    void ShowAudioVideoSettingView();
    void ShowAudioStreamSettingView();
    void ShowSubtitleLanguageSettingView();
    void ShowZoomSettingView();
    void ShowAspectRatioSettingView();
    void ShowForgrounSettingView();
    void ShowHardwareAccelerationView();
    void HideSettingChildView();
    void HideAudioVideoSettingView();
    void HideAudioVideoSettingChildView();
    void HideTeleTextSetting();
    void HideOSDLanguageSettingView();
    void HideAudioStreamSettingView();
    void HideSubtitleLanguageSettingView();
    void HideZoomSettingView();
    void HideAspectRatioSettingView();
    void HideForgrounSettingView();
    // Raises the settings menu over the 17 pixels its child views overlap.
    void ReLayer();
    // Operator messages, the help pages and the stick's service page (zebplayer_service.cpp).
    void MailMessageArrivedSlot(IrdMsgInfo_t *message);
    void CheckPendingMail();
    void MailMessageNeedShowSlot();
    void ShowMailMessageView(const IrdMsgInfo_t *IrdMsgInfo);
    void HideMailMessageView();
    void MailMessageViewOkButtonClickedSlot();
    void MailMessageDurationTimerExpireSlot();
    void ShowMailMessageList();
    void HideMailMessageList();
    void MailMessageListItemClickedSlot(int index);
    void MailMessageListOkButtonClickedSlot();
    void ShowMailMessageNotifyView(int MessageType);
    void HideMailMessageNotifyView();
    void MailMessagePushButtonClickedSlot();
    void ShowZebFAQAndSupportView();
    void HideZebFAQAndSupportView();
    void ShowZebManualView();
    void HideZebManualView();
    void ShowSolvaneTVServiceView();
    void HideSolvaneTVServiceView();
    // The programme bar, the media panel and the antenna dialog (zebplayer_panels.cpp).
    void ShowProgress();
    void HideProgress();
    void MoreInfoBtHoverEnter();
    void MoreInfoBtHoverLeave();
    void MoreInfoBtClicked();
    void ShowMediaInfoView();
    void HideMediaInfoView();
    void MediaInfoViewLogoLabelClickedSlot();
    void ShowZebSignalInfoView();
    void HideZebSignalInfoView();
    void SubtitleLanguageDeutschBttoggledSlot();
    void SubtitleLanguageEnglishBttoggledSlot();
    void SubtitleLanguageInactiveBttoggledSlot();
    // The channel sorting editor and the sorting switch (zebplayer_sorting.cpp).
    void ShowChannelSortingView();
    void HideChannelSortingView();
    void ChannelSortingNoRadioButtonToggledSlot(bool checked);
    void ChannelSortingYesRadioButtonToggledSlot(bool checked);
    // The channel search chooser and the scan pages (zebplayer_scan.cpp).
    void ShowChannelSearchView();
    void HideChannelSearchView();
    void ShowMannualSearchView();
    void HideMannualSearchView();
    void FrequencyChangedSlot(QString Frequency, QString Bnadwidth);
    void ChannelSearchClicked();
    void ChannelCancelClicked();
    void ChannelExitClicked();
    void ShowAutoSearchView();
    void HideAutoSearchView();
    // The search page and the programme details (zebplayer_search.cpp).
    void ShowSearchView();
    void HideSearchView();
    void ShowChannelDetailedInfoView();
    void HideChannelDetailedInfoView();
    void TvGuideNowIconlistItemClickedSlot(int index);
    void TvGuideProgramslistItemClickedSlot(int channelIndex, int year, int month, int day, int week, int eventIndex);
    void SearchViewChannelsListItemClickedSlot(short on_id, short ts_id, short service_id);
    void SearchViewTvShowsItemClickedSlot(dvb_service_t *ServiceInfo, ChannelsItem *ProgramInfo);
    void ChannelDetailedInfoViewBackBtClickedSlot();
    void ChannelDetailedInfoViewWatchBtClickedSlot();
    void ChannelDetailedInfoViewWatchBtClickedSlotPro(uint m_nNetId, uint m_nTsId, uint m_nServiceId);
    // The rest of the window's navigation (zebplayer_navigation.cpp, zebplayer_menus.cpp, zebplayer.cpp).
    void HideZebupMediaView();
    void ShowStickNotReadyMessageBox();
    void HardwareAccelerationActiveSlot();
    void HardwareAccelerationInactiveSlot();

protected:
    // The one place where the overlay views follow the window's size.
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    friend class TestZebPlayer;
    friend class TestZebPlayerFirstRun;

    // The wizard's get-started page gives way to watching after this long.
    static constexpr int kWelcomeGetStartMs = 30000;
    friend class TestZebPlayerNavigation;
    friend class TestZebPlayerInput;
    friend class TestZebPlayerProgrammes;
    friend class TestZebPlayerWizard;
    friend class TestZebPlayerStoredLists;
    friend class TestZebPlayerLook;
    friend class TestZebPlayerPanels;
    friend class TestZebPlayerPanelsDemo;
    friend class TestZebPlayerUpdate;
    friend class TestZebPlayerViews;

    void InitMembers();
    void InitWindow();
    void ConnectSignals();
    void RestoreSettings();
    void StartNetworkCheck();
    void MacEventRegister();
    void SystemWoke();
    void SetSetupQuality(int strength);

    PlaylistItemInfo *NewEntry(const service_info_t &service) const;
    void CopyServiceInto(PlaylistItemInfo *target, const service_info_t &service) const;
    void BuildCustomPlayList(int mode);
    void SyncCustomPlayList(PlayListDataBase *custom, const QList<PlaylistItemInfo *> &entries, u32 frequency);
    // The entry's channel item takes the service's name, logo and LCN.
    void TakeChannelName(PlaylistItemInfo *entry, const service_info_t &fresh) const;
    // The stored lists against damage (zebplayer_storedlists.cpp): the read before a load, the
    // service list file written again from them when it lost services, the custom list completed
    // from the service list when its file was missing or damaged, and saves that fail told on
    // screen and tried again at close.
    void ReadStoredLists();
    // True when it wrote the file and sent the load again.
    bool RestoreServiceListFile();
    void CompleteCustomPlayList();
    void OfferScanWhenNothingLoaded();
    bool SaveStoredLists();
    bool SaveServiceListAndNames();
    void ReportSaveFailure();
    void SetSaveFailedTexts();
    void RetryFailedSaves();
    void ReleaseEntry(PlaylistItemInfo *entry) const;
    void ClearAllPlayLists();
    void SavePlayListsIfChanged();
    void LoadCurrentChannelList();
    void PrepareVideoView();
    void ShowWizardForReport();
    // The wizard is shown and its search runs: the stick is the search's.
    bool WizardSearchRuns() const;
    // Sends the load of the list stored in the folder (command 14; no bytes for an empty folder).
    void SendLoadChannelList(const QString &folder);
    bool HasCurrentService() const;
    int ClampToShownList(int index);
    // The views' share of the window (zebplayer_navigation.cpp).
    void CreateViews();
    void CreateSubtitleOverlay();
    void ConnectViews();
    void RegisterViews();
    void ApplyScale(int w, int h);
    bool PlayListShown() const;
    void UpdateNoSignalLayer(const tuner_status_t &status);
    void RememberCurrentService();
    // Forwards a child's mouse event as the window's own, its position mapped into the window.
    void ForwardMouse(QWidget *child, QMouseEvent *event);
    bool FocusTakesText() const;
    // Takes back the blank pointer of full screen.
    void RestoreCursor();
    void SetStackingFlags(Qt::WindowFlags hint);
    void RetranslateWindowTexts();
    void RestorePlaybackPreferences();
    // The CI dialogs (zebplayer_ci.cpp).
    friend class TestZebPlayerCi;
    void CreateCiViews();
    void CreateCiEnquiryBox();
    void ConnectCiViews();
    // The stick is gone: no dialog of its module stays.
    void HideCiViews();
    void HideEnquiry();
    // Where a window of that size stands centred on this one, in screen coordinates.
    QPoint CentredOnWindow(const QSize &size) const;

    // The teletext view (zebplayer_teletext.cpp).
    void CreateTeletextView();
    void ConnectTeletextView();
    // The main menu and the settings pages (zebplayer_menus.cpp).
    friend class TestZebPlayerMenus;
    friend class TestZebPlayerMenusEffects;
    enum MainMenuChild { KeepSearchView = 0, KeepSettingView = 1, KeepTvGuide = 2, KeepNone = 3 };
    void CreateMenuViews();
    void RegisterMenuViews();
    void ConnectMenuViews();
    // Selects the settings pages' radios by the settings file, which applies each choice.
    void RestoreSettingPages();
    void SetMainMenuLogos(int language);
    // The menus' share of a stick report: the stick-bound entries and the signal picture.
    void MenusFollowStick(uint status);
    void SetStickEntriesEnabled(bool enabled);
    // The channel list panel's place: right of the main-menu button's inner button, as tall as it.
    void PlaceBesideMainMenuButton(QWidget *panel) const;
    void PlaceSettingView() const;
    void PlaceAudioVideoSettingView() const;
    // Beside the settings menu for the teletext and language pages, else beside the audio and video
    // menu; to the window's right edge.
    void PlaceCommonSettingView() const;
    void ShowSettingPage(QWidget *page);
    void ShowAudioVideoPage(QWidget *page);
    // Unchecks and hides the column and its button, as a view over the whole picture opens.
    void CloseMainMenuColumn();
    // The programme bar, the media panel and the antenna dialog (zebplayer_panels.cpp).
    void CreatePanels();
    void RegisterPanels();
    void ConnectPanels();
    // A copy of the shown list's entry at the current index (empty when there is none), taken under
    // g_PlayListMutex; refreshIndex first finds the current service's row again.
    PlaylistItemCopy CurrentEntryCopy(bool refreshIndex);
    void FillPanels();
    void ClearPanels();
    void RefreshPanels();
    void FeedSignalDialog(const tuner_status_t &status);
    bool ProgressZoneOpens(bool covered) const;
    void HideProgressOutsideZone();
    void ShowProgressAfterChannelKey();
    void SetAudioPreference(bool german);
    void RestoreTeletextMode();
    // Updates (zebplayer_update.cpp).
    void CreateUpdateViews();
    void StartUpdateManager();
    void ConnectUpdates();
    void FetchDescriptionOnConnect(bool connected);
    bool UpdateHoldsWizard() const;
    void EndAtStartHold(bool fetched);
    bool AtStartPlayerUpdateRuns() const;
    // RestoreSetup's part that ends downloads, the stick upgrade's bar and the updating page.
    void LeaveUpdateState();
    void SendDongleUpdateRequest();
    void SendStickModel();
    void OfferStickUpdate(bool available);
    void StickUpgradeFinished(bool ok);
    void ShowUpdatingPage();
    void ConnectDownloader(ZebNetWorkManager *downloader);
    void DownloadAgain(ZebNetWorkManager *downloader, const QString &url, QString &file,
                       const UpdateFileCheck &check, qint64 limit);
    bool OpenInstaller(const QString &path);
    void SavePlayerUpdateAtStart(bool atStart);
    void SaveStickUpdateAtStart(bool atStart);
    void CountPlayerUpdateRejected();
    void CountStickUpdateRejected();
    void ResetPlayerUpdateRejects();
    void ResetStickUpdateRejects();
    int GetRejectUpdateTimes(int *stickTimes, int *playerTimes) const;
    bool IsForceUpdate() const;
    // The three-month rule: a date more than two months before today's month is due.
    static bool IsUpdateDateDue(const QDate &today, const QDate &date);

    // Members by value, constructed before the form.
    QTimer HideCursor;
    QTimer HideManualSearch;
    QTimer ProgressHide;
    QTimer HideVolume;
    QTimer ChannelsBtClick;
    QTimer MoreInfoBtClick;
    QTimer SaveRunTimeTimer;
    QTimer WelcomeGetStart;
    QTimer HideLayer;
    QTimer StickUpdating;
    // A list load chosen in the status layer that no rebuilt list follows ends here.
    QTimer LoadChannelListTimeout;
    QMovie m_updateMovie;
    QSize m_preferredSize;
    QRect m_normalGeometry;
    QString m_strUpdateMoviePath;
    QStringList m_signalIconPaths;
    QString m_strSetupQualityStyle;

    std::unique_ptr<Ui::ZebPlayerClass> ui;
    OverlayRegister m_overlays;

    PlayListDataBase *m_pAllServiceList = nullptr;
    PlayListDataBase *m_pCurrentList = nullptr;
    PlayListDataBase *m_pCustomList = nullptr;
    PlayListDataBase *m_pDeleteList = nullptr;
    PlaylistItemInfo *m_pCurrentItem = nullptr;

    // Children of the window (Qt deletes them).
    UIMessageBox *ServiceNotExistBox = nullptr;
    UIMessageBox *NoSignalBox = nullptr;
    UIMessageBox *InfoMessageBox = nullptr;
    UIMessageBox *DeviceNotReadyBox = nullptr;
    UIMessageBox *NoStickBox = nullptr;
    // Made at the first save that fails.
    UIMessageBox *SaveFailedBox = nullptr;
    ZebController *m_pController = nullptr;
    QTimer *PlayListRefresh = nullptr;
    PowerNotifier *m_pPower = nullptr;
    InitialView *m_pInitialView = nullptr;
    Layer *m_pLayer = nullptr;
    Layer *m_pLoadLayer = nullptr;
    RenderView *m_pRenderView = nullptr;
    // Deletes itself once its run ends.
    QPointer<ZebNetWorkCheckThread> networkCheckThread;
    RefreshEpgDateThread *m_pRefreshEpgDateThread = nullptr;
    NoSignalLayer *m_pNoSignalLayer = nullptr;
    ChannelsBt *m_pChannelsBt = nullptr;
    // Deletes itself on close.
    QPointer<VioceContralBt> m_pVioceContralBt;
    PlayList *m_pPlayList = nullptr;
    PlayListNoitemView *m_pPlayListNoitemView = nullptr;
    ZebUpMediaView *m_pZebUpMediaView = nullptr;
    // The teletext view (zebplayer_teletext.cpp).
    ZebTeletextView *m_pTeletextView = nullptr;

    int m_nCurrentIndex = 0;
    int m_ePlayListType = 1;
    int m_nStickState = 0;
    int m_nStickUpgradeProgress = 100;
    int m_nTitleBarHeight = 0;
    int m_nVolumeTop = 0;
    qint64 m_nFoundChannels = 0;
    // The user cancelled the automatic or the manual scan, or left the manual one: what it sent
    // before taking that is dropped until a scan starts again.
    bool m_bScanCancelled = false;
    // Run time on a monotonic clock: the wall clock's low 32 bits would wrap, and it can jump.
    QElapsedTimer m_runTime;
    qint64 m_nLastTimeMs = 0;

    bool m_bZoomActive = true;
    bool m_bPlayStarted = false;
    bool m_bSetupFinished = false;
    bool m_bRestoreInitialView = false;
    bool m_bChannelLocked = false;
    bool m_bCustomListPending = false;
    // The custom and deleted lists in memory are those of the list in use: until emptied, and again
    // once read from its folder or replaced by a scan's result. Only then are they saved there; a
    // search empties them while the list in use stays on disk as it is.
    bool m_bStoredListsInMemory = true;
    // Set by a read of the stored lists that found the custom list missing or damaged, or its
    // names lost; the load that follows completes it from the service list.
    bool m_bCompleteCustomList = false;
    bool m_bAddMissingServices = false;
    bool m_bTakeNamesFromServices = false;
    // The service list file was written again from the stored lists for this load.
    bool m_bServiceListRestored = false;
    // A save failed; it is tried again at close.
    bool m_bSavePending = false;
    bool m_bAutoSearchRunning = false;
    // The status layer counts as shown after the layer's own search hid it, until a hide slot runs.
    bool m_bLayerShown = false;
    bool m_bSignalReturned = false;
    bool m_bTvGuideNeedUpdate = false;
    bool m_bCursorHidden = false;
    // Set by the first paint's showing of the subtitle overlay; a hide that bypasses the hide slot
    // leaves it set, and the overlay hidden.
    bool m_bSubtitleOverlayShown = false;
    bool m_bFullScreen = false;
    bool m_bSelfFullScreen = false;
    bool m_bMaximized = false;
    bool m_bMousePressed = false;
    bool m_bInLeftZone = false;
    bool m_bInRightZone = false;
    // Kept for the programme progress panel's zone.
    bool m_bInBottomZone = false;
    bool m_bPlayListChanged = false;
    bool m_bCustomListChanged = false;
    bool m_bPlayerUpdateAtStart = false;
    bool m_bChannelListsExist = false;
    bool m_bStickHaveUpdate = false;
    bool m_bStickRunLoader = false;
    bool m_bPlayerHaveUpdate = false;
    bool m_bStickUpdateAtStart = false;
    bool m_bInternetConnected = false;
    QString m_strStickVersion;
    QString m_strStickSwVersion;
    QString m_strStickDeviceId;
    QString m_strStickLoadSequence;
    QString m_strStickFailureCode;

    // The main menu and the settings pages (zebplayer_menus.cpp); children of the window.
    MainMenu *m_pMainMenu = nullptr;
    MainMenuButton *m_pMainMenuButton = nullptr;
    SettingView *m_pSettingView = nullptr;
    CommonSettingView *m_pCommonSettingView = nullptr;
    AudioAndVideoSettingView *m_pAudioAndVideoSettingView = nullptr;
    // Operator messages, the help pages and the stick's service page (zebplayer_service.cpp).
    friend class TestZebPlayerService;
    void CreateServiceViews();
    void ConnectServiceViews();
    void RegisterServiceViews();
    void LoadHelpPages(int language);
    void ShowStickOnServicePage(const dongle_info &info);
    void CentreOverWindow(QWidget *dialog) const;
    // Marks the shown message read where the store holds it now.
    void MarkMailRead(const IrdMsgInfo_t &shown);
    void CloseMailMessageView();
    // Placement beside the settings menu, to the window's right edge.
    void PlaceBesideSettingsMenu(QWidget *view, int w, int h) const;
    void HideServicePages();
    MailMessageView *m_pMailMessageView = nullptr;
    MailMessageNotifyView *m_pMailMessageNotifyView = nullptr;
    MailMessageList *m_pMailMessageList = nullptr;
    ZebFAQAndSupportView *m_pZebFAQAndSupportView = nullptr;
    ZebManualView *m_pZebManualView = nullptr;
    SolvaneTVServiceView *m_pSolvaneTVServiceView = nullptr;
    // The popup's size at its first show: the size of normal messages.
    QSize m_mailMessageViewSize;
    // Set while a message is up, also while its blink holds the popup hidden.
    bool m_bMailMessageViewShown = false;
    // The store held new forced messages at the last look-up.
    bool m_bMailPending = false;
    // The programme bar, the media panel and the antenna dialog (zebplayer_panels.cpp).
    ProgressView *m_pProgressView = nullptr;
    MediaInfoView *m_pMediaInfoView = nullptr;
    ZebSignaleInfo *m_pZebSignaleInfo = nullptr;
    // Set while ZebPlayerCreatePlayList runs: its callers hold g_PlayListMutex on this thread.
    bool m_bPlayListMutexHeld = false;
    // The TV guide (zebplayer_guide.cpp).
    friend class TestZebPlayerGuide;
    void CreateTvGuide();
    void ConnectTvGuide();
    void RegisterTvGuide();
    void PlaceTvGuideView();
    // The guide's share of a refresher pass: every fifth pass while it shows refreshes its page,
    // the others check one more channel.
    void RefreshTvGuide();
    void TvGuideDateChanged();
    void TvGuideEpgChanged(const EPG_EventChangeInfo_t &notice);
    // Before the play lists are cleared, without their mutex.
    void ClearTvGuide();
    // A rebuild marked while the guide shows runs once the caller (which may hold the play-list
    // mutex) has returned.
    void UpdateShownTvGuideLater();
    void UpdatePendingTvGuide();
    TvGuideView *m_pTvGuideView = nullptr;
    int m_nTvGuideRefreshCount = 0;
    // Updates (zebplayer_update.cpp).
    ZebUpdateManager *m_pUpdateManager = nullptr;
    SWUpdatesView *m_pSWUpdatesView = nullptr;
    ZebNetWorkManager *playerDownloader = nullptr;
    ZebNetWorkManager *stickDownloader = nullptr;
    QString m_strPlayerUrl;
    QString m_strStickUrl;
    QString m_strPlayerFile;
    QString m_strStickFile;
    // What the two files must be, taken with their addresses.
    UpdateFileCheck m_playerCheck;
    UpdateFileCheck m_stickCheck;
    int m_nDownloadCount = 0;
    QMutex m_DownloadMutex;
    double m_dPlayerProgress = 0;
    double m_dStickProgress = 0;
    bool m_bForceUpdatePending = false;
    // The first fetch of the description has ended: the at-start hold is over.
    bool m_bAtStartHoldEnded = false;
    // The stick reported its information before a description gave its model: asked later.
    bool m_bStickModelWaiting = false;
    QString m_strStickUpgradeParam;
    sas_upgrade_request_t m_stStickModel{};
    // The CI dialogs (zebplayer_ci.cpp): own windows, children of the window (the enquiry box of
    // the CI menu).
    CiMenu *m_pCiMenu = nullptr;
    CiMenu *m_pCiListMenu = nullptr;
    EnqInputMessageBox *m_pEnqInputMessageBox = nullptr;
    // The channel sorting editor (zebplayer_sorting.cpp); it deletes itself when the window's
    // views close.
    friend class TestZebPlayerSorting;
    friend class TestZebPlayerSortingDemo;
    void CreateSortingView();
    void ConnectSortingView();
    // The list type the editor restored from the settings file.
    int RestoredPlayListType() const;
    // With g_PlayListMutex held by the caller.
    void RefreshSortingOriginalColumn();
    void RefreshSortingCustomColumn();
    void ClearSortingColumns();
    // The shown list rebuilt from all services (0) or the custom list (1) by the switch.
    void SwitchSorting(int type);
    QPointer<ChannelSortingView> m_pChannelSortingView;
    // The channel search chooser and the scan pages (zebplayer_scan.cpp).
    friend class TestZebPlayerScan;
    friend class TestZebPlayerWizardSearch;
    void CreateScanViews();
    void RegisterScanViews();
    void ConnectScanViews();
    void RestoreManualSearchRow();
    void PlaceChannelSearchView() const;
    void ScanPagesFollowStick(uint status);
    void ScanPagesFollowSignal(const tuner_status_t &status);
    // Sends a command that ends the running scan (a cancel, or leaving the manual scan).
    void EndScan(u32 command);
    // The end report of a manual scan that lost its lock; false when it is not the manual page's.
    bool ManualScanEndReport();
    void AutoScanProgress(const SearchProgressInfo_t &info);
    void AutoScanFinished(const SearchProgressInfo_t &info);
    void ManualScanFinished(const SearchProgressInfo_t &info);
    // Before a search of the wizard while a list is in use: the scan task moves to a folder of its
    // own, kept for the wizard's later searches; false when none could be made.
    bool ScanBesideListInUse();
    // The scan task has been sent to another folder: the scan folder goes once it has left it.
    void LeaveScanFolder();
    void ReloadListInUse();
    SearchChannelView *m_pSearchChannelView = nullptr;
    // Deletes itself on close.
    QPointer<ManualSearchView> m_pManualSearchView;
    AutoSearchView *m_pAutoSearchView = nullptr;
    // The frequency the manual page tuned last, and the one its running scan merges.
    u32 m_dwManualTunedFrequency = 0;
    u32 m_dwManualScanFrequency = 0;
    QString m_strScanFolder;
    // The search page and the programme details (zebplayer_search.cpp).
    friend class TestZebPlayerSearch;
    void CreateSearchViews();
    void ConnectSearchViews();
    void RegisterSearchViews();
    QPoint MainMenuPlace() const;
    int MainMenuHeight() const;
    void PlaceSearchView();
    void PlaceChannelDetailedInfoView();
    // The shown list's row of the service: preferred when it holds it, else the last that does; -1.
    int ShownRowOfService(const dvb_service_t &service, int preferred) const;
    // The details' WATCH row set, WATCH hidden when no row holds the service, the page shown.
    void FinishDetails(int row);
    void TuneShownRow(int row);
    // Every row of the service in turn, the last staying current.
    void TuneEveryRowOf(u16 originalNetworkId, u16 transportStreamId, u16 serviceId);
    SearchView *m_pSearchView = nullptr;
    ChannelDetailedInfoView *m_pChannelDetailedInfoView = nullptr;
};
