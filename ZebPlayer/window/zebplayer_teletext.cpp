// The main window's side of the teletext view: its creation, its place in the overlay register,
// its wiring to the bridge, the display mode restored at start, and its show and hide slots.

#include "zebplayer.h"

#include <QVariant>

#include "settings.h"
#include "zebcontroller.h"
#include "zebteletextview.h"
#include "zebteletextviewport.h"
#include "zebupmediaview.h"

namespace {

// The teletext view's place in the window's resize order.
constexpr int kTeletextLayoutStep = 2;

}  // namespace

// Hidden until the media panel asks for it; it covers the whole window, the arrows are not the
// window's while it shows, and the pointer over the page reaches the window's zones and clicks.
void ZebPlayer::CreateTeletextView() {
    m_pTeletextView = new ZebTeletextView(this);
    m_pTeletextView->hide();
    OverlayHooks hooks;
    hooks.layoutStep = kTeletextLayoutStep;
    RegisterOverlay(m_pTeletextView, OverlayPlace::FillWindow, CoversPicture | TakesArrowKeys, hooks);
    RegisterOverlay(m_pTeletextView->Viewport(), OverlayPlace::Form, ForwardsMouseMove | ForwardsMouseButtons);
}

void ZebPlayer::ConnectTeletextView() {
    // Emitted on the engine's task: the slot runs queued and reads the bridge's snapshot.
    connect(m_pController, &ZebController::DrawBitmapSig, m_pTeletextView, &ZebTeletextView::DrawBitmapSlot);
    connect(m_pTeletextView, &ZebTeletextView::ExitBtClickedSig, this, &ZebPlayer::HideTeletextView);
}

// Until the settings pages exist, the stored mode goes straight to the slot their choice reaches.
void ZebPlayer::RestoreTeletextMode() {
    Settings::BeginGroup(QStringLiteral("TeleTextSetting"));
    const QVariant fullScreen = Settings::Value(QStringLiteral("FullScreenChecked"));
    const QVariant transparent = Settings::Value(QStringLiteral("TransParentChecked"));
    Settings::EndGroup();
    if (!fullScreen.isValid() || fullScreen.toBool()) m_pTeletextView->FullScreenActionSlot();
    if (transparent.toBool()) m_pTeletextView->TransparentActionSlot();
}

void ZebPlayer::ShowTeletextView() {
    if (!m_pTeletextView) return;
    m_pTeletextView->setFixedSize(width(), height());
    m_pTeletextView->move(0, 0);
    m_pTeletextView->show();
    m_pTeletextView->ResetPageEdit();
    m_pTeletextView->FocusPageEdit();
    // Teletext replaces the subtitle; the main menu and the media panel close here once they exist.
    m_pZebUpMediaView->CloseTeleTextObject();
}

void ZebPlayer::HideTeletextView() {
    m_pTeletextView->hide();
    // The subtitle chosen before teletext opened comes back here once the media panel exists.
    setFocus(Qt::OtherFocusReason);
}
