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

namespace Ui {
class ZebPlayerClass;
}

class InitialView;
class Layer;
class RenderView;
class ChannelsBt;
class NoSignalLayer;
class PlayList;
class PlayListNoitemView;
class PowerNotifier;
class RefreshEpgDateThread;
class VioceContralBt;
class ZebUpMediaView;
class ZebTeletextView;
class UIMessageBox;
class ZebController;
class ZebNetWorkCheckThread;
// The CI dialogs (zebplayer_ci.cpp).
class CiMenu;
class EnqInputMessageBox;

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
    friend class TestZebPlayerLook;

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
    void ReleaseEntry(PlaylistItemInfo *entry) const;
    void ClearAllPlayLists();
    void SavePlayListsIfChanged();
    void LoadCurrentChannelList();
    void PrepareVideoView();
    void ShowWizardForReport();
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
    void RestoreTeletextMode();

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
    // Run time on a monotonic clock: the wall clock's low 32 bits would wrap, and it can jump.
    QElapsedTimer m_runTime;
    qint64 m_nLastTimeMs = 0;

    bool m_bZoomActive = true;
    bool m_bPlayStarted = false;
    bool m_bSetupFinished = false;
    bool m_bRestoreInitialView = false;
    bool m_bChannelLocked = false;
    bool m_bCustomListPending = false;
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
    // The CI dialogs (zebplayer_ci.cpp): own windows, children of the window (the enquiry box of
    // the CI menu).
    CiMenu *m_pCiMenu = nullptr;
    CiMenu *m_pCiListMenu = nullptr;
    EnqInputMessageBox *m_pEnqInputMessageBox = nullptr;
};
