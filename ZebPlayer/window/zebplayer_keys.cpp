// The main window's keys, window states, closing and the playback preferences.

#include "zebplayer.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "channelsbt.h"
#include "initialview.h"
#include "layer.h"
#include "mainmenubutton.h"
#include "messagebox.h"
#include "nosignallayer.h"
#include "play.h"
#include "playlist.h"
#include "playlistnoitemview.h"
#include "renderview.h"
#include "ui_zebplayer.h"
#include "viocecontralbt.h"
#include "zapper.h"
#include "zebcontroller.h"
#include "zebupmediaview.h"

namespace {

constexpr int kControlShowMs = 5000;
constexpr u32 kServiceKeyBytes = sizeof(dvb_service_t);
// The play task's audio language codes.
constexpr u32 kAudioGerman = 8;
constexpr u32 kAudioEnglish = 1;

}  // namespace

// ---- Keys ----

bool ZebPlayer::FocusTakesText() const {
    QWidget *focus = QApplication::focusWidget();
    return qobject_cast<QLineEdit *>(focus) || qobject_cast<QTextEdit *>(focus) ||
           qobject_cast<QPlainTextEdit *>(focus) || qobject_cast<QAbstractSpinBox *>(focus);
}

void ZebPlayer::keyPressEvent(QKeyEvent *event) {
    // A text entry takes no Esc: full screen still ends with it while an entry has the focus.
    if (event->key() == Qt::Key_Escape) {
        if (m_bFullScreen) ZebPlayerShownor();
        return;
    }
    // Other keys a text entry leaves alone still reach the window; they are the entry's, not ours.
    if (FocusTakesText()) return;
    const bool free = !m_overlays.AnyShown(TakesArrowKeys);
    const bool channelsBtShown = OverlayShown(m_pChannelsBt);
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        if (!m_bPlayStarted || !free || channelsBtShown) break;
        // No wrap-around: on the first and the last row the key only shows the programme bar.
        const int step = event->key() == Qt::Key_Left ? -1 : 1;
        const int next = m_nCurrentIndex + step;
        if (next >= 0 && next < m_pCurrentList->GetCount()) {
            m_nCurrentIndex = next;
            ChanageChannel();
            m_pPlayList->SetCurrentIndex(m_nCurrentIndex);
        }
        if (!OverlayShown(m_pMainMenuButton)) ShowProgressAfterChannelKey();
        break;
    }
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (free && m_pVioceContralBt) {
            const int v = m_pVioceContralBt->GetVolume();
            const int next = event->key() == Qt::Key_Up ? (v > 98 ? 100 : v + 1) : (v <= 0 ? 0 : v - 1);
            m_pVioceContralBt->SetVolume(next);
            Showviocecontral();
            HideVolume.start(kControlShowMs);
        }
        break;
    default: break;
    }
}

// ---- Window states ----

void ZebPlayer::changeEvent(QEvent *event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        SetToolTips();
        RetranslateWindowTexts();
        return;
    }
    if (event->type() != QEvent::WindowStateChange) return;
    // The full-screen bit decides, whatever else the window manager set with it.
    m_bFullScreen = windowState().testFlag(Qt::WindowFullScreen);
}

void ZebPlayer::ZebPlayerShowmin() { showMinimized(); }

void ZebPlayer::ZebPlayerShowmax() {
    m_bMaximized = true;
    ui->MaxNorSatcke->setCurrentIndex(1);
    m_normalGeometry = geometry();
    showMaximized();
}

void ZebPlayer::ZebPlayerShownor() {
    if (m_bSelfFullScreen) {
        showNormal();
        m_bMaximized = false;
        m_bFullScreen = false;
        m_bSelfFullScreen = false;
    }
    if (HideCursor.isActive()) HideCursor.stop();
}

void ZebPlayer::ZebPlayerHideCursor() {
    // Override cursors stack: a second push would outlive the one restore a move makes.
    if (m_bCursorHidden) return;
    if (m_overlays.AnyShown(KeepsCursor)) return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
    m_bCursorHidden = true;
}

void ZebPlayer::SetStackingFlags(Qt::WindowFlags hint) {
    const Qt::WindowFlags flags = (windowFlags() & ~(Qt::WindowStaysOnTopHint | Qt::WindowStaysOnBottomHint)) | hint;
    // Changing the flags hides a shown window: it comes back; one not shown yet stays so.
    const bool shown = isVisible();
    if (flags != windowFlags()) setWindowFlags(flags);
    move(qMax(0, x()), qMax(0, y()));
    if (shown) show();
}

void ZebPlayer::ZebPlayerShowOnWindowTopOn() { SetStackingFlags(Qt::WindowStaysOnTopHint); }

// Off is the usual stacking, not a window kept under every other one.
void ZebPlayer::ZebPlayerShowOnWindowTopOff() { SetStackingFlags(Qt::WindowFlags()); }

void ZebPlayer::ZebPlayerClose() {
    PlayListRefresh->stop();
    if (m_pController) {
        delete m_pController;
        m_pController = nullptr;
    }
    m_overlays.CloseViews();
    for (QWidget *box : {NoStickBox, ServiceNotExistBox, NoSignalBox, DeviceNotReadyBox, InfoMessageBox}) {
        if (box) box->close();
    }
    close();
}

void ZebPlayer::closeEvent(QCloseEvent *event) {
    QMainWindow::closeEvent(event);
    SaveCurrentPlayListIndex();
    RetryFailedSaves();
    ZebPlayerClose();
}

// ---- Play ----

void ZebPlayer::RememberCurrentService() {
    if (const service_info_t *service = m_pPlayList->GetServiceInfo(static_cast<unsigned>(m_nCurrentIndex))) {
        ZAPPER_SendMsg(ZAPPER_CMD_SWITCH, &service->m_stService, kServiceKeyBytes);
    }
}

// ---- Preferences ----

namespace {

void setAspectRatio(QWidget *videoArea, int mode) {
    if (auto *view = videoArea->findChild<RenderView *>()) view->SetAspectRatioMode(mode);
}

}  // namespace

void ZebPlayer::ProgramAspectRatioDefaultBttoggledSlot() { setAspectRatio(ui->VideoView, 0); }
void ZebPlayer::ProgramAspectRatioFullscreenBttoggledSlot() { setAspectRatio(ui->VideoView, 1); }
void ZebPlayer::ProgramAspectRatio21_9BttoggledSlot() { setAspectRatio(ui->VideoView, 2); }
void ZebPlayer::ProgramAspectRatio16_9BttoggledSlot() { setAspectRatio(ui->VideoView, 3); }
void ZebPlayer::ProgramAspectRatio4_3BttoggledSlot() { setAspectRatio(ui->VideoView, 4); }

void ZebPlayer::ZoomActiveBttoggledSlot() { m_bZoomActive = true; }
void ZebPlayer::ZoomInactiveBttoggledSlot() { m_bZoomActive = false; }

void ZebPlayer::AudioDeutschBttoggledSlot() {
    SetDefaultAudioLanguage(kAudioGerman);
    SetAudioPreference(true);
}
void ZebPlayer::AudioEnglishBttoggledSlot() {
    SetDefaultAudioLanguage(kAudioEnglish);
    SetAudioPreference(false);
}

