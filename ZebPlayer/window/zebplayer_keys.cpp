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
#include <QVariant>

#include "channelsbt.h"
#include "initialview.h"
#include "layer.h"
#include "messagebox.h"
#include "nosignallayer.h"
#include "play.h"
#include "playlist.h"
#include "playlistnoitemview.h"
#include "renderview.h"
#include "settings.h"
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
        if (m_bPlayStarted && free && !channelsBtShown && m_nCurrentIndex > 0) {
            --m_nCurrentIndex;
            ChanageChannel();
            m_pPlayList->SetCurrentIndex(m_nCurrentIndex);
        }
        break;
    case Qt::Key_Right:
        if (m_bPlayStarted && free && !channelsBtShown && m_nCurrentIndex < m_pCurrentList->GetCount() - 1) {
            ++m_nCurrentIndex;
            ChanageChannel();
            m_pPlayList->SetCurrentIndex(m_nCurrentIndex);
        }
        break;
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

// The media panel's audio preference follows here once it exists.
void ZebPlayer::AudioDeutschBttoggledSlot() { SetDefaultAudioLanguage(kAudioGerman); }
void ZebPlayer::AudioEnglishBttoggledSlot() { SetDefaultAudioLanguage(kAudioEnglish); }

void ZebPlayer::RestorePlaybackPreferences() {
    // Until the settings pages exist, each choice goes straight to the slot its button would reach.
    auto read = [](const char *group, const char *key) {
        Settings::BeginGroup(QLatin1String(group));
        const QVariant value = Settings::Value(QLatin1String(key));
        Settings::EndGroup();
        return value;
    };
    const QVariant german = read("AudioLanguageSetting", "AudioDeutschChecked");
    if (!german.isValid() || german.toBool()) AudioDeutschBttoggledSlot();
    else AudioEnglishBttoggledSlot();

    if (read("ZoomSetting", "ZoomInactiveChecked").toBool()) ZoomInactiveBttoggledSlot();
    else ZoomActiveBttoggledSlot();

    static const char *const kAspectKeys[] = {"AspectRatioFullscreenChecked", "AspectRatio21:9Checked",
                                              "AspectRatio16:9Checked", "AspectRatio4:3Checked"};
    bool aspect[4];
    for (int i = 0; i < 4; ++i) aspect[i] = read("AspectRatioSettingNew", kAspectKeys[i]).toBool();
    if (aspect[0]) ProgramAspectRatioFullscreenBttoggledSlot();
    else if (aspect[1]) ProgramAspectRatio21_9BttoggledSlot();
    else if (aspect[2]) ProgramAspectRatio16_9BttoggledSlot();
    else if (aspect[3]) ProgramAspectRatio4_3BttoggledSlot();
    else ProgramAspectRatioDefaultBttoggledSlot();

    if (read("ForgrounSetting", "ForgrounOn").toBool()) ZebPlayerShowOnWindowTopOn();
    else ZebPlayerShowOnWindowTopOff();
}
