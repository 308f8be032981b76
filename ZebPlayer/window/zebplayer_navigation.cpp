// The main window's side of the playback views and the channel list panel: their creation and
// wiring, the show and hide slots, the resize layout, the hover zones, the mouse and the event filter.

#include "zebplayer.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QResizeEvent>

#include "ComponentPart.h"
#include "channelsbt.h"
#include "messagebox.h"
#include "nosignallayer.h"
#include "playlist.h"
#include "playlistnoitemview.h"
#include "refreshepgdatethread.h"
#include "ui_channelsbt.h"
#include "ui_zebplayer.h"
#include "viocecontralbt.h"
#include "zebcontroller.h"
#include "zebplayermanager.h"
#include "zebupmediaview.h"

namespace {

constexpr int kHoverOpenMs = 500;
constexpr int kCursorHideMs = 5000;

}  // namespace

// ---- Creation and wiring ----

void ZebPlayer::CreateViews() {
    m_pNoSignalLayer = new NoSignalLayer(this);
    m_pNoSignalLayer->hide();
    m_pNoSignalLayer->installEventFilter(this);
    m_pChannelsBt = new ChannelsBt(this);
    m_pChannelsBt->hide();
    m_pVioceContralBt = new VioceContralBt(this);
    m_pVioceContralBt->hide();
    m_pVioceContralBt->installEventFilter(this);
    m_pPlayList = new PlayList(this);
    m_pPlayList->hide();
    m_pPlayListNoitemView = new PlayListNoitemView(this);
    m_pPlayListNoitemView->hide();
}

void ZebPlayer::CreateSubtitleOverlay() {
    m_pZebUpMediaView = new ZebUpMediaView(ui->ViedeoWidget);
    m_pZebUpMediaView->installEventFilter(this);
}

void ZebPlayer::ConnectViews() {
    connect(m_pChannelsBt->ui->pushButton, SIGNAL(HoverEnterSignal()), this, SLOT(ChannelsBtHoverEnter()));
    connect(m_pChannelsBt->ui->pushButton, SIGNAL(HoverLeaveSignal()), this, SLOT(ChannelsBtHoverLeave()));
    connect(m_pPlayList, SIGNAL(ItemClickedSig(int)), this, SLOT(PlaylistItemClicked(int)));
    connect(m_pPlayList, SIGNAL(ItemDoubleClickedSig(int)), this, SLOT(PlaylistItemDoubleClicked(int)));
    connect(m_pPlayList, SIGNAL(ItemHaveMoved()), this, SLOT(PlayListHaveChanage()));

    // The overlay's slots guard their own data: they run on the engine's threads.
    ZebController *c = m_pController;
    connect(c, SIGNAL(DrawSubtitleBitmap(ushort,ushort,ushort,ushort,Bitmap_T*)), m_pZebUpMediaView,
            SLOT(DrawBitmapSlot(ushort,ushort,ushort,ushort,Bitmap_T*)), Qt::DirectConnection);
    connect(c, SIGNAL(DrawSubtitleBmp(ushort,ushort,ushort,ushort,qlonglong,void*)), m_pZebUpMediaView,
            SLOT(DrawBitmapSlot(ushort,ushort,ushort,ushort,qlonglong,void*)), Qt::DirectConnection);
    connect(c, SIGNAL(TransparentBoxSig(Rect_T*)), m_pZebUpMediaView, SLOT(DrawTransparentBox(Rect_T*)),
            Qt::DirectConnection);

    connect(&HideCursor, SIGNAL(timeout()), this, SLOT(ZebPlayerHideCursor()));
    connect(&HideVolume, SIGNAL(timeout()), this, SLOT(HideViocecontral()));
    connect(&ChannelsBtClick, SIGNAL(timeout()), this, SLOT(ChannelsBtClicked()));
    HideCursor.setSingleShot(true);
    HideVolume.setSingleShot(true);
}

// ---- Channel list panel ----

void ZebPlayer::ChannelsBtHoverEnter() { ChannelsBtClick.start(kHoverOpenMs); }

void ZebPlayer::ChannelsBtHoverLeave() {
    if (ChannelsBtClick.isActive()) ChannelsBtClick.stop();
}

void ZebPlayer::ChannelsBtClicked() {
    if (ui->stackedWidget->currentWidget() == ui->startPage) return;
    // The main-menu button stands left of the panel once it exists; until then it is 0 wide.
    ShowPlayerListView();
    HideChannelsBt();
}

void ZebPlayer::ShowPlayerListView() {
    // The panel stands right of the main-menu button, which is 0 wide until it exists.
    const int h = height();
    if (m_pPlayList->IsEmpty()) {
        m_pPlayListNoitemView->setMinimumHeight(h);
        m_pPlayListNoitemView->setMaximumHeight(h);
        m_pPlayListNoitemView->move(0, 0);
        m_pPlayListNoitemView->show();
    } else {
        // The rows show the last pass's programmes, which may be old while the panel was hidden.
        m_pPlayList->UpdateItems();
        m_pPlayList->setMinimumHeight(h);
        m_pPlayList->setMaximumHeight(h);
        m_pPlayList->move(0, 0);
        m_pPlayList->show();
        m_pPlayList->ListView()->setFocus(Qt::OtherFocusReason);
        {
            std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
            if (HasCurrentService()) {
                const int found = m_pCurrentList->GetNodeIndex(m_pCurrentItem);
                if (found >= 0) m_nCurrentIndex = found;
            }
        }
        m_pPlayList->SetCurrentIndex(m_nCurrentIndex);
    }
    m_bPlayListShown = true;
}

void ZebPlayer::HidePlayerListView() {
    m_pPlayList->hide();
    m_pPlayListNoitemView->hide();
    m_bPlayListShown = false;
    setFocus(Qt::OtherFocusReason);
    if (!m_bPlayListChanged) return;
    m_bPlayListChanged = false;
    {
        // The refresher replaces the entries' texts under this mutex while the save reads them.
        std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
        ZebPlayerManager::GetInstance()->SaveCustomPlayList();
    }
    ZebPlayerManager::GetInstance()->SetPlayListChanged(false);
}

void ZebPlayer::PlaylistItemClicked(int index) {
    m_nCurrentIndex = index;
    ChanageChannel();
}

void ZebPlayer::PlaylistItemDoubleClicked(int) {}

void ZebPlayer::HideChildrenWindow() {
    // The main menu, its button, its children and the media panel join here once they exist.
    HidePlayerListView();
}

void ZebPlayer::ShowSubtitleView() { m_pZebUpMediaView->ShowSubtitle(); }

// ---- Floating controls ----

void ZebPlayer::ShowChannelsBt() {
    m_bChannelsBtShown = true;
    m_pChannelsBt->move(0, (height() - m_pChannelsBt->height()) / 2);
    m_pChannelsBt->show();
}

void ZebPlayer::HideChannelsBt() {
    m_bChannelsBtShown = false;
    m_pChannelsBt->hide();
    if (ChannelsBtClick.isActive()) ChannelsBtClick.stop();
}

void ZebPlayer::Showviocecontral() {
    if (!m_pVioceContralBt) return;
    m_bVolumeShown = true;
    m_pVioceContralBt->move(width() - m_pVioceContralBt->width(), (height() - m_pVioceContralBt->height()) / 2);
    m_pVioceContralBt->show();
}

void ZebPlayer::HideViocecontral() {
    m_bVolumeShown = false;
    if (m_pVioceContralBt) m_pVioceContralBt->hide();
}

void ZebPlayer::ShowNoSignalLayer() {
    if (m_bNoSignalLayerShown) return;
    m_pNoSignalLayer->setMinimumSize(width(), height());
    m_pNoSignalLayer->setMaximumSize(width(), height());
    m_pNoSignalLayer->move(0, 0);
    m_pNoSignalLayer->show();
    m_bNoSignalLayerShown = true;
}

void ZebPlayer::UpdateNoSignalLayer(const tuner_status_t &status) {
    const bool watching = ui->stackedWidget->currentWidget() == ui->ViedeoWidget;
    if (status.lockState != 1 && !m_bAutoSearchViewShown && !m_bManualSearchShown && !m_bCiMenuShown &&
        !m_bCiListMenuShown && m_pCurrentList->GetCount() > 0 && watching) {
        ShowNoSignalLayer();
        return;
    }
    m_pNoSignalLayer->hide();
    m_bNoSignalLayerShown = false;
}

void ZebPlayer::ShowZebupMediaview() {
    if (m_pZebUpMediaView) {
        m_pZebUpMediaView->setMinimumSize(width(), height());
        m_pZebUpMediaView->move(0, 0);
        m_pZebUpMediaView->show();
        m_bSubtitleOverlayShown = true;
    }
    // Added, not set: a state the window manager gave before the first paint (full screen,
    // maximised) stays.
    setWindowState(windowState() | Qt::WindowActive);
}

// ---- Layout ----

void ZebPlayer::LayOutViews(int w, int h) {
    if (m_pVioceContralBt) m_nVolumeTop = (h - m_pVioceContralBt->height()) / 2;
    if (m_pZebUpMediaView && !m_pZebUpMediaView->isHidden()) {
        m_pZebUpMediaView->setFixedSize(w, h);
        m_pZebUpMediaView->move(0, 0);
    }
    if (m_bPlayListShown) {
        for (QWidget *panel : {static_cast<QWidget *>(m_pPlayList), static_cast<QWidget *>(m_pPlayListNoitemView)}) {
            panel->setMinimumHeight(h);
            panel->setMaximumHeight(h);
            panel->move(0, 0);
        }
    }
    if (m_bNoSignalLayerShown) {
        m_pNoSignalLayer->setFixedSize(w, h);
        m_pNoSignalLayer->move(0, 0);
    }
    m_pNoSignalLayer->SetScale(qMin(w / 1920.0, h / 1080.0));
}

// ---- Pointer ----

void ZebPlayer::mouseMoveEvent(QMouseEvent *event) {
    if (HideCursor.isActive()) HideCursor.stop();
    if (m_bFullScreen) HideCursor.start(kCursorHideMs);
    if (m_bCursorHidden) {
        QGuiApplication::restoreOverrideCursor();
        m_bCursorHidden = false;
    }
    const int x = qRound(event->localPos().x());
    const int y = qRound(event->localPos().y());
    const int right = width() - 1;
    const int bottom = height() - 1;
    m_bInLeftZone = x >= 1 && x <= 199 && y >= 101 && y <= bottom - 201;
    m_bInBottomZone = x >= 201 && right - x > 200 && y >= bottom - 174 && y < bottom;
    m_bInRightZone = x >= right - 199 && x < right && y > m_nVolumeTop && bottom - y > m_nVolumeTop;

    if (!m_bMousePressed) {
        // The main menu, its button and the teletext view join these once they exist.
        const bool covered = m_bManualSearchShown || m_bAutoSearchViewShown ||
                             ui->stackedWidget->currentWidget() == ui->initialPage;
        if (m_bInRightZone && !m_bVolumeShown && !covered) Showviocecontral();
        else if (m_bInLeftZone && !m_bChannelsBtShown && !covered) ShowChannelsBt();
        // The bottom zone brings up the programme progress once it exists.
    }
    if (!m_bInLeftZone && m_bChannelsBtShown) HideChannelsBt();
    if (!m_bInRightZone && m_bVolumeShown) HideViocecontral();
    QMainWindow::mouseMoveEvent(event);
}

void ZebPlayer::mousePressEvent(QMouseEvent *event) {
    m_bMousePressed = true;
    if (event->button() == Qt::LeftButton) {
        HideChildrenWindow();
        if (ServiceNotExistBox->isVisible()) ServiceNotExistBox->hide();
        return;
    }
    if (event->button() == Qt::RightButton) return;
    QMainWindow::mousePressEvent(event);
}

void ZebPlayer::mouseReleaseEvent(QMouseEvent *) {
    // The frame-edge drag of a frameless window is not used: no grab to release.
    m_bMousePressed = false;
    if (!m_bInLeftZone && m_bChannelsBtShown) HideChannelsBt();
    if (!m_bInRightZone && m_bVolumeShown) HideViocecontral();
}

void ZebPlayer::mouseDoubleClickEvent(QMouseEvent *) {
    if (m_bVolumeShown || m_bChannelsBtShown || m_bProgressViewShown ||
        ui->stackedWidget->currentWidget() == ui->startPage) {
        return;
    }
    if (m_bFullScreen) {
        ZebPlayerShownor();
        return;
    }
    m_bFullScreen = true;
    m_bSelfFullScreen = true;
    showFullScreen();
    HideCursor.start(kCursorHideMs);
}

void ZebPlayer::ForwardMouse(QWidget *child, QMouseEvent *event) {
    const QPointF inWindow = QPointF(child->mapTo(this, QPoint(0, 0))) + event->localPos();
    QMouseEvent mapped(event->type(), inWindow, event->windowPos(), event->screenPos(), event->button(),
                       event->buttons(), event->modifiers(), event->source());
    switch (event->type()) {
    case QEvent::MouseButtonPress: mousePressEvent(&mapped); break;
    case QEvent::MouseButtonRelease: mouseReleaseEvent(&mapped); break;
    case QEvent::MouseMove: mouseMoveEvent(&mapped); break;
    default: break;
    }
}

bool ZebPlayer::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    const bool move = type == QEvent::MouseMove;
    const bool button = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease;
    const bool key = type == QEvent::KeyPress || type == QEvent::KeyRelease;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget) return false;
    if (move && (watched == ui->startPage || watched == ui->TitleWidget || watched == ui->mediaView)) {
        ForwardMouse(widget, static_cast<QMouseEvent *>(event));
    }
    if ((move || button) && (watched == ui->SolvaneLogoView || watched == m_pNoSignalLayer)) {
        ForwardMouse(widget, static_cast<QMouseEvent *>(event));
    }
    if (move && watched == m_pZebUpMediaView) ForwardMouse(widget, static_cast<QMouseEvent *>(event));
    if (key && (watched == m_pZebUpMediaView || watched == m_pVioceContralBt || watched == m_pNoSignalLayer)) {
        if (type == QEvent::KeyPress) keyPressEvent(static_cast<QKeyEvent *>(event));
        else QMainWindow::keyReleaseEvent(static_cast<QKeyEvent *>(event));
    }
    return false;
}

void ZebPlayer::paintEvent(QPaintEvent *event) {
    QMainWindow::paintEvent(event);
    if (!m_bSubtitleOverlayShown) ShowZebupMediaview();
}
