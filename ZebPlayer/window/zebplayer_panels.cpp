// The main window's side of the programme bar, the media information panel and the antenna signal
// dialog: their creation, registration and wiring, the show and hide slots, their fills from the
// current play-list entry, the signal bars and the subtitle preference.
//
// The now-running refresher replaces the entries' texts on its own thread under g_PlayListMutex, so
// the panels are filled from a copy of the current entry taken under that mutex; the programme
// database is queried after it is released.

#include "zebplayer.h"

#include <QVariant>

#include "mainmenu.h"
#include "mainmenubutton.h"
#include "mediainfoview.h"
#include "playlist.h"
#include "playlistitemcopy.h"
#include "progressview.h"
#include "settings.h"
#include "ui_mainmenubutton.h"
#include "ui_progressview.h"
#include "ui_zebplayer.h"
#include "viocecontralbt.h"
#include "zebcontroller.h"
#include "zebsignaleinfo.h"
#include "zebteletextview.h"
#include "zebupmediaview.h"

namespace {

// The media panel's place in the window's resize order.
constexpr int kMediaInfoLayoutStep = 18;
constexpr int kHoverOpenMs = 500;
constexpr int kProgressShowMs = 5000;
// The media panel's gap right of the main-menu button, and its bottom row one pixel below the
// window's last one.
constexpr int kMediaInfoGap = 2;
constexpr int kMediaInfoDrop = 1;

enum SubtitlePreference { kSubtitleEnglish = 0, kSubtitleGerman = 1, kSubtitleNone = 2 };
enum AudioPreference { kAudioEnglish = 0, kAudioGerman = 1 };

// The main-menu button's inner button, which the media panel stands right of. The button may not
// have been shown yet, so its layout is settled first.
int mainButtonWidth(MainMenuButton *button) {
    button->layout()->activate();
    return button->ui->MainBt->width();
}

void PlaceMediaInfoView(QWidget *view, int mainButton, int w, int h) {
    const int width = w - mainButton - kMediaInfoGap;
    view->setMinimumWidth(width);
    view->setMaximumWidth(width);
    view->move(mainButton + kMediaInfoGap, h + kMediaInfoDrop - view->height());
}

}  // namespace

// ---- Creation and wiring ----

void ZebPlayer::CreatePanels() {
    m_pProgressView = new ProgressView(this);
    m_pProgressView->hide();
    m_pMediaInfoView = new MediaInfoView(this);
    m_pMediaInfoView->hide();
    m_pZebSignaleInfo = new ZebSignaleInfo(this);
    ProgressHide.setSingleShot(true);
}

void ZebPlayer::RegisterPanels() {
    // Both are the window's own children and take no key: their key presses reach the window's
    // handler by Qt's propagation, so a forward as well would change the channel twice.
    RegisterOverlay(m_pProgressView, OverlayPlace::Floating, KeepsCursor);
    OverlayHooks media;
    media.layoutStep = kMediaInfoLayoutStep;
    media.layout = [this](QWidget *view, int w, int h) {
        PlaceMediaInfoView(view, mainButtonWidth(m_pMainMenuButton), w, h);
    };
    media.hide = [this] { HideMediaInfoView(); };
    RegisterOverlay(m_pMediaInfoView, OverlayPlace::Custom, KeepsCursor | HidesWithChildren, media);
    // An own window: placed by its show slot, closed with the other views.
    RegisterOverlay(m_pZebSignaleInfo, OverlayPlace::Floating, 0);
}

void ZebPlayer::ConnectPanels() {
    ZebPushButton *moreInfo = m_pProgressView->ui->MoreInfo;
    connect(moreInfo, &ZebPushButton::HoverEnterSignal, this, &ZebPlayer::MoreInfoBtHoverEnter);
    connect(moreInfo, &ZebPushButton::HoverLeaveSignal, this, &ZebPlayer::MoreInfoBtHoverLeave);
    connect(&MoreInfoBtClick, &QTimer::timeout, this, &ZebPlayer::MoreInfoBtClicked);
    connect(&ProgressHide, &QTimer::timeout, this, &ZebPlayer::HideProgress);

    MediaInfoView *media = m_pMediaInfoView;
    connect(media, &MediaInfoView::TeleTextButtonClickedSignal, this, &ZebPlayer::ShowTeletextView);
    connect(media, &MediaInfoView::SubtitleButtonClickedSignal, this, &ZebPlayer::ShowSubtitleView);
    connect(media, &MediaInfoView::LogoLabelClickedSignal, this, &ZebPlayer::MediaInfoViewLogoLabelClickedSlot);
    connect(media, &MediaInfoView::SubtitleInActiveBtClickedSignal, m_pZebUpMediaView,
            &ZebUpMediaView::CloseTeleTextObject);
    // Emitted on the middleware's task: queued, the slot reads the bridge's snapshot.
    connect(m_pController, &ZebController::BackMoreEsInfoSig, media, &MediaInfoView::CallBackMoreEsInfoSlot);
    connect(m_pZebSignaleInfo, &ZebSignaleInfo::CloseButtonClickedSignal, this, &ZebPlayer::HideZebSignalInfoView);
}

// ---- The current entry ----

PlaylistItemCopy ZebPlayer::CurrentEntryCopy(bool refreshIndex) {
    // The list rebuild holds the mutex already and changes the channel from inside.
    std::unique_lock<PlayListMutex> lock(g_PlayListMutex, std::defer_lock);
    if (!m_bPlayListMutexHeld) lock.lock();
    if (refreshIndex && HasCurrentService()) m_nCurrentIndex = m_pCurrentList->GetNodeIndex(m_pCurrentItem);
    return PlaylistItemCopy(m_pCurrentList->GetItemInfo(m_nCurrentIndex));
}

void ZebPlayer::FillPanels() {
    const PlaylistItemCopy entry = CurrentEntryCopy(false);
    m_pProgressView->SetPlaylistItemInfo(entry.get());
    m_pMediaInfoView->SetPlaylistItemInfo(entry.get());
}

void ZebPlayer::ClearPanels() {
    m_pProgressView->SetPlaylistItemInfo(nullptr);
    m_pMediaInfoView->SetPlaylistItemInfo(nullptr);
}

void ZebPlayer::RefreshPanels() {
    const bool progressShown = OverlayShown(m_pProgressView);
    const bool mediaShown = OverlayShown(m_pMediaInfoView);
    if (!progressShown && !mediaShown) return;
    // A service that is not in the shown list has no entry: the panels keep what they show.
    const PlaylistItemCopy entry = CurrentEntryCopy(false);
    if (!entry || !entry.get()->pChannelsItem) return;
    if (progressShown) m_pProgressView->RefreshPlaylistItemInfo(entry.get());
    if (mediaShown) m_pMediaInfoView->RefreshPlaylistItemInfo(entry.get());
}

void ZebPlayer::FeedSignalDialog(const tuner_status_t &status) {
    m_pZebSignaleInfo->SetStrengthValue(status.strength);
    m_pZebSignaleInfo->SetQualityValue(status.quality);
}

// ---- Programme bar ----

void ZebPlayer::ShowProgress() {
    if (ui->stackedWidget->currentWidget() == ui->startPage) return;
    m_pProgressView->move((width() - m_pProgressView->width()) / 2, height() - m_pProgressView->height());
    m_pProgressView->show();
    if (ProgressHide.isActive()) ProgressHide.stop();
}

void ZebPlayer::HideProgress() { m_pProgressView->hide(); }

bool ZebPlayer::ProgressZoneOpens(bool covered) const {
    return m_bInBottomZone && !covered && !OverlayShown(m_pProgressView) && !OverlayShown(m_pVioceContralBt) &&
           !OverlayShown(m_pMediaInfoView);
}

void ZebPlayer::HideProgressOutsideZone() {
    if (!m_bInBottomZone && OverlayShown(m_pProgressView)) HideProgress();
}

// After Left or Right, also on the first and last row.
void ZebPlayer::ShowProgressAfterChannelKey() {
    ShowProgress();
    ProgressHide.start(kProgressShowMs);
}

// ---- Media information panel ----

void ZebPlayer::MoreInfoBtHoverEnter() { MoreInfoBtClick.start(kHoverOpenMs); }

void ZebPlayer::MoreInfoBtHoverLeave() {
    if (MoreInfoBtClick.isActive()) MoreInfoBtClick.stop();
}

void ZebPlayer::MoreInfoBtClicked() {
    ShowMainMenuBt();
    ShowMediaInfoView();
    m_pMainMenuButton->raise();
    HideProgress();
}

void ZebPlayer::ShowMediaInfoView() {
    PlaceMediaInfoView(m_pMediaInfoView, mainButtonWidth(m_pMainMenuButton), width(), height());
    const PlaylistItemCopy entry = CurrentEntryCopy(true);
    if (entry && entry.get()->pChannelsItem) m_pMediaInfoView->RefreshPlaylistItemInfo(entry.get());
    m_pMediaInfoView->show();
}

void ZebPlayer::HideMediaInfoView() { m_pMediaInfoView->hide(); }

void ZebPlayer::MediaInfoViewLogoLabelClickedSlot() {
    HideMediaInfoView();
    ShowPlayerListView();
}

// ---- Antenna signal dialog ----

void ZebPlayer::ShowZebSignalInfoView() {
    HideMainMenuChildView(KeepNone);
    const PlaylistItemCopy entry = CurrentEntryCopy(true);
    m_pZebSignaleInfo->SetChannelLogo(entry.get());
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    const QSize size = m_pZebSignaleInfo->size();
    const int menuWidth = m_pMainMenu->Width();
    m_pZebSignaleInfo->move(origin.x() + menuWidth + (width() - menuWidth - size.width()) / 2,
                            origin.y() + (height() - size.height()) / 2);
    m_pZebSignaleInfo->show();
}

void ZebPlayer::HideZebSignalInfoView() { m_pZebSignaleInfo->hide(); }

// ---- Language preferences ----

void ZebPlayer::SubtitleLanguageDeutschBttoggledSlot() { m_pMediaInfoView->SetSubtitleLanguagePreference(kSubtitleGerman); }
void ZebPlayer::SubtitleLanguageEnglishBttoggledSlot() {
    m_pMediaInfoView->SetSubtitleLanguagePreference(kSubtitleEnglish);
}
void ZebPlayer::SubtitleLanguageInactiveBttoggledSlot() { m_pMediaInfoView->SetSubtitleLanguagePreference(kSubtitleNone); }

void ZebPlayer::SetAudioPreference(bool german) {
    m_pMediaInfoView->SetAudioLanguagePreference(german ? kAudioGerman : kAudioEnglish);
}

