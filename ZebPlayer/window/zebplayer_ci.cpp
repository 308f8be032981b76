// The main window's side of the CA module's dialogs: the CI menu the user opens (Back and Exit), the
// CI dialog that a menu arriving unasked opens (OK), the enquiry box, and the answers they send.
//
// All on the main thread. The bridge's CI signals carry a pointer into its copy, which the next
// menu or enquiry replaces: the slots read their own copies through the bridge's getters instead.
// The answers may wait up to a second for room in the CI stack's queue; an answer that does not
// get through is dropped by the stack and the dialog stays.

#include "zebplayer.h"

#include "ci_mmi.h"
#include "cimenu.h"
#include "dvbtext.h"
#include "enqinputmessagebox.h"
#include "initialview.h"
#include "settingview.h"
#include "solvanetvserviceview.h"
#include "zebcontroller.h"

namespace {

constexpr int kOkPage = 1;
constexpr int kBackAndExitPage = 2;
constexpr int kStickReady = 2;
constexpr int kAnswer = 1;
constexpr int kCancel = 0;
constexpr int kBack = 0;
// The enquiry's title: one blank.
const char kEnquiryTitle[] = " ";

}  // namespace

// ---- Creation and wiring ----

void ZebPlayer::CreateCiViews() {
    m_pCiMenu = new CiMenu(this);
    m_pCiMenu->setObjectName(QStringLiteral("CiMenu"));
    m_pCiMenu->hide();
    m_pCiListMenu = new CiMenu(this);
    m_pCiListMenu->setObjectName(QStringLiteral("CiListMenu"));
    m_pCiListMenu->hide();
    // Own windows, placed by their show slots; they block the window while they show.
    RegisterOverlay(m_pCiMenu, OverlayPlace::Floating, HidesNoSignal | KeepsCursor | ShowsCursor);
    RegisterOverlay(m_pCiListMenu, OverlayPlace::Floating, HidesNoSignal | KeepsCursor | ShowsCursor);
}

void ZebPlayer::CreateCiEnquiryBox() {
    m_pEnqInputMessageBox = new EnqInputMessageBox(m_pCiMenu);
    m_pEnqInputMessageBox->hide();
    RegisterOverlay(m_pEnqInputMessageBox, OverlayPlace::Floating, KeepsCursor | ShowsCursor);
}

void ZebPlayer::ConnectCiViews() {
    ZebController *c = m_pController;
    connect(c, &ZebController::CiMenuUpadtaSig, this, &ZebPlayer::CallBackCiMenuUpadtaProSlot);
    connect(c, &ZebController::MmiEnqInputSig, this, &ZebPlayer::EnqInputMessageBoxEnqInputSlot);
    connect(c, &ZebController::CloseMmiDisplaySig, this, &ZebPlayer::callBackCloseMmiDisplayProSlot);
    connect(m_pCiMenu, &MenuListView::MenuViewBackPushButtonClickedSig, this,
            &ZebPlayer::CiMenuBackPushButtonClickedSlot);
    // The settings menu's CI entry and the service page's CA Menu open the module's menu.
    connect(m_pSettingView, &SettingView::CIMenuBtClicked, this, &ZebPlayer::ShowCiMenu);
    connect(m_pSolvaneTVServiceView, &SolvaneTVServiceView::CIMenuBtClicked, this, &ZebPlayer::ShowCiMenu);
    connect(m_pCiMenu, &MenuListView::MenuViewExitPushButtonClickedSig, this,
            &ZebPlayer::CiMenuExitPushButtonClickedSlot);
    connect(m_pCiMenu, &MenuListView::MenuViewItemClickedSig, this, &ZebPlayer::CiMenuItemClickedSlot);
    connect(m_pCiListMenu, &MenuListView::MenuViewOkButtonClickedSig, this, &ZebPlayer::CiMenuOkButtonClickedSlot);
    connect(m_pCiListMenu, &MenuListView::MenuViewItemClickedSig, this, &ZebPlayer::CiMenuItemClickedSlot);
    connect(m_pEnqInputMessageBox, &EnqInputMessageBox::OKButtonClickedSig, this,
            &ZebPlayer::EnqInputMessageBoxOKButtonClickedSlot);
    connect(m_pEnqInputMessageBox, &EnqInputMessageBox::ExitPushButtonClickedSig, this,
            &ZebPlayer::EnqInputMessageBoxExitPushButtonClickedSlot);
}

// ---- Placing and showing ----

QPoint ZebPlayer::CentredOnWindow(const QSize &size) const {
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    return origin + QPoint((width() - size.width()) / 2, (height() - size.height()) / 2);
}

void ZebPlayer::ShowCiMenu() {
    if (!OverlayShown(m_pCiMenu)) {
        const QPoint at = CentredOnWindow(m_pCiMenu->size());
        enterDongleMainMenu();
        m_pCiMenu->SetButtonPage(kBackAndExitPage);
        m_pCiMenu->move(at);
        m_pCiMenu->show();
        HideMessageBox();
    }
    m_pCiMenu->raise();
}

void ZebPlayer::ShowCiDialog() {
    // The user's own CI menu, the scan pages and the wizard keep the screen.
    if (OverlayShown(m_pCiMenu) || OverlayShown(m_pInitialView)) return;
    m_pCiListMenu->SetButtonPage(kOkPage);
    // Both dialogs are one class of one size.
    m_pCiListMenu->move(CentredOnWindow(m_pCiMenu->size()));
    m_pCiListMenu->show();
    HideMessageBox();
}

void ZebPlayer::HideCiMenu() {
    if (OverlayShown(m_pCiMenu)) m_pCiMenu->hide();
}

void ZebPlayer::HideCiDialog() {
    if (OverlayShown(m_pCiListMenu)) m_pCiListMenu->hide();
}

void ZebPlayer::HideEnquiry() {
    m_pEnqInputMessageBox->hide();
    // What was typed (a PIN) does not wait in the box for the next question.
    m_pEnqInputMessageBox->ClearInput();
}

void ZebPlayer::HideCiViews() {
    HideCiDialog();
    HideCiMenu();
    HideEnquiry();
}

// ---- The module's menus ----

void ZebPlayer::CallBackCiMenuUpadtaProSlot(menu_t *) {
    // A menu queued before the window closed arrives after its bridge has gone.
    if (!m_pController) return;
    const ZebController::MenuCopy menu = m_pController->GetCiMenu();
    // The module's menu replaces its question: an answer typed now would reach no question.
    HideEnquiry();
    if (OverlayShown(m_pCiMenu)) {
        m_pCiMenu->UpdateMenu(menu.get());
        return;
    }
    ShowCiDialog();
    m_pCiListMenu->UpdateMenu(menu.get());
}

void ZebPlayer::callBackCloseMmiDisplayProSlot() {
    if (OverlayShown(m_pCiMenu)) m_pCiMenu->hide();
    else if (OverlayShown(m_pCiListMenu)) m_pCiListMenu->hide();
    // The module's question ends with its display.
    HideEnquiry();
}

void ZebPlayer::CiMenuItemClickedSlot(int index) {
    // The row's menu item, read from the dialog clicked before its rows and the CI menu's go: a
    // second click on the answered menu would answer the module's next one with this item.
    auto *dialog = qobject_cast<CiMenu *>(sender());
    if (!dialog) dialog = m_pCiMenu;
    const int item = dialog->ItemNumber(index);
    dialog->ClearMenu();
    m_pCiMenu->ClearMenu();
    if (item > 0) mmi_enter_choice(item);
}

void ZebPlayer::CiMenuBackPushButtonClickedSlot() {
    m_pCiMenu->ClearMenu();
    if (m_nStickState == kStickReady) mmi_enter_choice(kBack);
    else HideCiMenu();
}

void ZebPlayer::CiMenuExitPushButtonClickedSlot() { HideCiMenu(); }

void ZebPlayer::CiMenuOkButtonClickedSlot() {
    // With the stick there the dialog closes when the module's display does.
    if (m_nStickState == kStickReady) cimmi_close_session();
    else HideCiDialog();
}

// ---- The module's enquiry ----

void ZebPlayer::EnqInputMessageBoxEnqInputSlot(mmiEnq_t *) {
    if (!m_pController) return;
    const ZebController::MmiEnqCopy enquiry = m_pController->GetMmiEnq();
    // The question replaces the module's menu: a row clicked after it would answer no menu.
    m_pCiMenu->ClearMenu();
    m_pCiListMenu->ClearMenu();
    m_pEnqInputMessageBox->SetTitleText(QString::fromLatin1(kEnquiryTitle));
    m_pEnqInputMessageBox->SetInputMaxLength(enquiry.answerLength);
    m_pEnqInputMessageBox->SetInputEchoMode(enquiry.blindAnswer);
    // The prompt is DVB text, as the menus' texts are.
    m_pEnqInputMessageBox->SetHintText(enquiry.text.isEmpty() ? QString()
                                                              : DvbStringToQString(enquiry.text.constData(), enquiry.text.size()));
    m_pEnqInputMessageBox->ClearInput();
    m_pEnqInputMessageBox->move(CentredOnWindow(m_pEnqInputMessageBox->size()));
    m_pEnqInputMessageBox->show();
    m_pEnqInputMessageBox->raise();
}

void ZebPlayer::EnqInputMessageBoxOKButtonClickedSlot() {
    const QByteArray answer = m_pEnqInputMessageBox->GetInputText().toLatin1();
    mmi_enter_input(kAnswer, answer.constData(), static_cast<int>(qstrlen(answer.constData())));
    HideEnquiry();
}

void ZebPlayer::EnqInputMessageBoxExitPushButtonClickedSlot() {
    mmi_enter_input(kCancel, "", 0);
    HideEnquiry();
}
