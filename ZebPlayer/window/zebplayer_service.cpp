// The main window's side of the operator messages (the popup, the list and the notification
// button), the help pages and the stick's service page: their creation, wiring, placement, show
// and hide slots, and the forced-message chain.
//
// Main thread only. The store ("ccamsg.bin") takes its own lock; a message the window shows is
// marked read or erased by its CRC, since the "ccamsg" task may have moved it meanwhile.

#include "zebplayer.h"

#include "mailmessagelist.h"
#include "mailmessagenotifyview.h"
#include "mailmessageview.h"
#include "solvanetvserviceview.h"
#include "settingview.h"
#include "zebcontroller.h"
#include "zebfaqandsupportview.h"
#include "zebmanualview.h"

namespace {

// Resize step of the help and service pages, after the settings menu and its other pages.
constexpr int kServicePagesStep = 19;
// A settings page covers the settings menu's unpainted right strip.
constexpr int kSettingsOverlap = 17;
constexpr int kPercent = 100;
// The store's notice that new normal messages wait at start.
constexpr u32 kStartNotice = 1;

bool isForced(u32 kind) { return kind == 1 || kind == 3 || kind == 5; }

// Kind 5 carries its own display: page, blink, size and time.
constexpr u32 kDisplayKind = 5;

}  // namespace

// ---- Creation and wiring ----

void ZebPlayer::CreateServiceViews() {
    m_pMailMessageView = new MailMessageView(this);
    m_pMailMessageView->hide();
    m_pMailMessageNotifyView = new MailMessageNotifyView(this);
    m_pMailMessageNotifyView->hide();
    m_pMailMessageList = new MailMessageList(this);
    m_pMailMessageList->hide();
    m_pZebFAQAndSupportView = new ZebFAQAndSupportView(this);
    m_pZebFAQAndSupportView->hide();
    m_pZebManualView = new ZebManualView(this);
    m_pZebManualView->hide();
    m_pSolvaneTVServiceView = new SolvaneTVServiceView(this);
    m_pSolvaneTVServiceView->hide();
}

void ZebPlayer::ConnectServiceViews() {
    // Queued also when the store's notice comes on this thread (a mark read): the slot never runs
    // inside the store call of another slot.
    connect(m_pController, &ZebController::MailMessageSig, this, &ZebPlayer::MailMessageArrivedSlot,
            Qt::QueuedConnection);
    connect(this, &ZebPlayer::MailMessageNeedShowSig, this, &ZebPlayer::MailMessageNeedShowSlot);
    connect(m_pMailMessageView, &MailMessageView::OkButtonClickedSig, this,
            &ZebPlayer::MailMessageViewOkButtonClickedSlot);
    connect(m_pMailMessageView, &MailMessageView::DurationTimerExpireSig, this,
            &ZebPlayer::MailMessageDurationTimerExpireSlot);
    connect(m_pMailMessageList, &MenuListView::MenuViewItemClickedSig, this, &ZebPlayer::MailMessageListItemClickedSlot);
    connect(m_pMailMessageList, &MenuListView::MenuViewOkButtonClickedSig, this,
            &ZebPlayer::MailMessageListOkButtonClickedSlot);
    connect(m_pMailMessageNotifyView, &MailMessageNotifyView::MailMessagePushButtonClickedSig, this,
            &ZebPlayer::MailMessagePushButtonClickedSlot);
}

void ZebPlayer::RegisterServiceViews() {
    OverlayHooks popup;
    popup.shown = [this] { return m_bMailMessageViewShown; };
    // Both block the window while they show.
    RegisterOverlay(m_pMailMessageView, OverlayPlace::Floating, KeepsCursor | ShowsCursor, popup);
    RegisterOverlay(m_pMailMessageList, OverlayPlace::Floating, KeepsCursor | ShowsCursor);
    OverlayHooks notice;
    notice.layout = [](QWidget *view, int w, int) { view->move(w - view->width(), 0); };
    RegisterOverlay(m_pMailMessageNotifyView, OverlayPlace::Custom, 0, notice);

    const auto page = [this](std::function<void()> hide) {
        OverlayHooks hooks;
        hooks.layoutStep = kServicePagesStep;
        hooks.layout = [this](QWidget *view, int w, int h) { PlaceBesideSettingsMenu(view, w, h); };
        hooks.hide = std::move(hide);
        return hooks;
    };
    RegisterOverlay(m_pZebFAQAndSupportView, OverlayPlace::Custom, HidesWithChildren,
                    page([this] { HideZebFAQAndSupportView(); }));
    RegisterOverlay(m_pZebManualView, OverlayPlace::Custom, HidesWithChildren, page([this] { HideZebManualView(); }));
    RegisterOverlay(m_pSolvaneTVServiceView, OverlayPlace::Custom, HidesWithChildren,
                    page([this] { HideSolvaneTVServiceView(); }));
}

void ZebPlayer::LoadHelpPages(int language) {
    m_pZebFAQAndSupportView->LoadLanguagePage(language);
    m_pZebManualView->LoadLanguagePage(language);
}

void ZebPlayer::ShowStickOnServicePage(const dongle_info &info) { m_pSolvaneTVServiceView->SetDongleInfo(&info); }

// ---- Messages from the store ----

void ZebPlayer::MailMessageArrivedSlot(IrdMsgInfo_t *) {
    IrdMsgInfo_t message;
    if (!ZebController::TakeMailMessage(&message)) return;
    const bool isNew = message.m_bStatus == CCAMSG_STATUS_NEW;
    if (isNew && isForced(message.m_wMsgType)) {
        // The shown message's OK looks the new one up next.
        if (m_bMailMessageViewShown) m_bMailPending = true;
        else CheckPendingMail();
        return;
    }
    if (isNew || message.m_MotionType == kStartNotice) {
        ShowMailMessageNotifyView(static_cast<int>(message.m_wMsgType));
        return;
    }
    // The all-zero notice: no new normal message is left.
    HideMailMessageNotifyView();
}

void ZebPlayer::CheckPendingMail() {
    u32 count = 0;
    CCAMsg_File_Option(MSG_OPT_GET_MSG_CNT_FORCED_NOT_READ, &count);
    m_bMailPending = count > 0;
    if (m_bMailPending) emit MailMessageNeedShowSig();
}

void ZebPlayer::MailMessageNeedShowSlot() {
    u32 count = 0;
    CCAMsg_File_Option(MSG_OPT_GET_MSG_CNT_FORCED_NOT_READ, &count);
    if (count == 0) return;
    IrdMsgInfo_t record;
    CCAMsg_GetNextMessage(CCAMSG_CLASS_FORCED, &record);
    ShowMailMessageView(&record);
}

void ZebPlayer::MarkMailRead(const IrdMsgInfo_t &shown) {
    // An empty record stands for no message: there is nothing to mark.
    if (shown.m_bStatus == CCAMSG_STATUS_EMPTY) return;
    CCAMsg_File_OptionByCrc(MSG_OPT_SET_MSG_READ, shown.m_wCrcValue);
}

// ---- The popup ----

void ZebPlayer::CentreOverWindow(QWidget *dialog) const {
    const QRect window = geometry();
    dialog->move(window.x() + (window.width() - dialog->width()) / 2,
                 window.y() + (window.height() - dialog->height()) / 2);
}

void ZebPlayer::ShowMailMessageView(const IrdMsgInfo_t *IrdMsgInfo) {
    if (!m_mailMessageViewSize.isValid()) m_mailMessageViewSize = m_pMailMessageView->size();
    CentreOverWindow(m_pMailMessageView);
    if (!IrdMsgInfo) return;
    // A copy: the record may be a row of the list, which closing the shown message refreshes.
    const IrdMsgInfo_t message = *IrdMsgInfo;
    if (m_bMailMessageViewShown && isForced(message.m_wMsgType)) MailMessageViewOkButtonClickedSlot();
    if (message.m_wMsgType == kDisplayKind) {
        m_pMailMessageView->SetContentPage(message.m_bBanner ? MailMessageView::kTitlePage : MailMessageView::kNoTitlePage);
        if (message.m_bFlashing == 0) m_pMailMessageView->StartFlashingTimer();
        const int p = message.m_bCoverage;
        if (p >= 1 && p <= kPercent) {
            // The popup is window-modal: smaller than its title, a line and the OK row, it could
            // not be closed. Its texts are empty here (a shown message was closed first), so this
            // least size does not grow with the text.
            const QSize asked(width() * p / kPercent, height() * p / kPercent);
            m_pMailMessageView->setFixedSize(asked.expandedTo(m_pMailMessageView->minimumSizeHint()));
            CentreOverWindow(m_pMailMessageView);
        }
        if (message.m_wDuration != 0) m_pMailMessageView->StartDurationTimer(message.m_wDuration);
    } else if (isForced(message.m_wMsgType)) {
        m_pMailMessageView->SetContentPage(MailMessageView::kTitlePage);
    } else {
        m_pMailMessageView->setFixedSize(m_mailMessageViewSize);
        CentreOverWindow(m_pMailMessageView);
        m_pMailMessageView->SetContentPage(MailMessageView::kTitlePage);
    }
    m_pMailMessageView->SetButtonPage(MailMessageView::kOkPage);
    m_pMailMessageView->SetMessageInfo(&message);
    m_pMailMessageView->SetContentText(OperatorMessageText(message));
    m_pMailMessageView->show();
    m_bMailMessageViewShown = true;
}

void ZebPlayer::CloseMailMessageView() {
    const IrdMsgInfo_t shown = m_pMailMessageView->MessageInfo();
    m_pMailMessageView->ResetView();
    m_pMailMessageView->hide();
    m_bMailMessageViewShown = false;
    MarkMailRead(shown);
}

void ZebPlayer::HideMailMessageView() {
    m_pMailMessageView->ResetView();
    m_pMailMessageView->hide();
    m_bMailMessageViewShown = false;
}

void ZebPlayer::MailMessageViewOkButtonClickedSlot() {
    const int kind = m_pMailMessageView->GetMessageType();
    CloseMailMessageView();
    if (OverlayShown(m_pMailMessageList)) m_pMailMessageList->RefreshList();
    else if (m_bMailPending && isForced(static_cast<u32>(kind))) CheckPendingMail();
}

void ZebPlayer::MailMessageDurationTimerExpireSlot() { CloseMailMessageView(); }

// ---- The list ----

void ZebPlayer::ShowMailMessageList() {
    CentreOverWindow(m_pMailMessageList);
    m_pMailMessageList->show();
}

void ZebPlayer::HideMailMessageList() {
    m_pMailMessageList->ClearMenu();
    m_pMailMessageList->hide();
}

void ZebPlayer::MailMessageListItemClickedSlot(int index) {
    if (m_bMailMessageViewShown) {
        m_pMailMessageView->raise();
        return;
    }
    m_pMailMessageList->SetCurrentIndex(index);
    ShowMailMessageView(m_pMailMessageList->GetMessage(index));
}

void ZebPlayer::MailMessageListOkButtonClickedSlot() {
    HideMailMessageList();
    CheckPendingMail();
}

// ---- The notification button ----

void ZebPlayer::ShowMailMessageNotifyView(int MessageType) {
    m_pMailMessageNotifyView->move(width() - m_pMailMessageNotifyView->width(), 0);
    if (MessageType == 0 || MessageType == 4) m_pMailMessageNotifyView->SetCurrentPage(MailMessageNotifyView::kPageM);
    else if (MessageType == 2) m_pMailMessageNotifyView->SetCurrentPage(MailMessageNotifyView::kPageA);
    m_pMailMessageNotifyView->show();
}

void ZebPlayer::HideMailMessageNotifyView() { m_pMailMessageNotifyView->hide(); }

void ZebPlayer::MailMessagePushButtonClickedSlot() {
    // The main menu's check joins this one once the menu exists.
    if (m_bMailMessageViewShown) return;
    m_pMailMessageList->RefreshList();
    if (OverlayShown(m_pMailMessageList)) m_pMailMessageList->raise();
    else ShowMailMessageList();
}

// ---- The help pages and the service page ----

// S is the settings menu at the left edge with no width until the menu exists, and MW (the main
// menu's width) 0: the page spans the window, its left 17 pixels where the menu's strip would be.
void ZebPlayer::PlaceBesideSettingsMenu(QWidget *view, int w, int) const {
    const int x = m_pSettingView->x() + m_pSettingView->width() - kSettingsOverlap;
    view->setFixedSize(w - x, m_pSettingView->height());
    view->move(x, m_pSettingView->y());
}

// Part of the settings menu's hide of its child views.
void ZebPlayer::HideServicePages() {
    HideZebFAQAndSupportView();
    HideZebManualView();
    HideSolvaneTVServiceView();
}

void ZebPlayer::ShowZebFAQAndSupportView() {
    HideSettingChildView();
    PlaceBesideSettingsMenu(m_pZebFAQAndSupportView, width(), height());
    m_pZebFAQAndSupportView->show();
    ReLayer();
}

void ZebPlayer::HideZebFAQAndSupportView() {
    if (OverlayShown(m_pZebFAQAndSupportView)) m_pZebFAQAndSupportView->hide();
}

void ZebPlayer::ShowZebManualView() {
    HideSettingChildView();
    PlaceBesideSettingsMenu(m_pZebManualView, width(), height());
    m_pZebManualView->show();
    ReLayer();
}

void ZebPlayer::HideZebManualView() {
    if (OverlayShown(m_pZebManualView)) m_pZebManualView->hide();
}

void ZebPlayer::ShowSolvaneTVServiceView() {
    if (!OverlayShown(m_pSolvaneTVServiceView)) {
        HideSettingChildView();
        PlaceBesideSettingsMenu(m_pSolvaneTVServiceView, width(), height());
        m_pSolvaneTVServiceView->show();
    }
    ReLayer();
}

void ZebPlayer::HideSolvaneTVServiceView() {
    if (!OverlayShown(m_pSolvaneTVServiceView)) return;
    m_pSolvaneTVServiceView->OnHide();
    m_pSolvaneTVServiceView->hide();
}
