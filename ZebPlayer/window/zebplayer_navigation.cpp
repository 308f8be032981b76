// The main window's side of the playback views and the channel list panel: their creation and
// wiring, the show and hide slots, the resize layout, the hover zones, the mouse and the event filter.

#include "zebplayer.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QResizeEvent>

#include "ComponentPart.h"
#include "initialview.h"
#include "layer.h"
#include "mainmenubutton.h"
#include "channelsbt.h"
#include "messagebox.h"
#include "nosignallayer.h"
#include "playlist.h"
#include "playlistnoitemview.h"
#include "progressview.h"
#include "refreshepgdatethread.h"
#include "ui_channelsbt.h"
#include "ui_zebplayer.h"
#include "viocecontralbt.h"
#include "zebcontroller.h"
#include "zebplayermanager.h"
#include "zebupmediaview.h"

namespace {

constexpr int kHoverOpenMs = 500;
// A full-screen window hides the pointer after this much rest; mouseMoveEvent restarts the count
// on each move and entering full screen starts it.
constexpr int kCursorHideMs = 5000;

}  // namespace

// ---- Creation and wiring ----

void ZebPlayer::CreateViews() {
    // The explicit hide after each construction keeps Qt from showing the child together with the
    // window. All of these must exist before RegisterViews and ConnectViews, which take the
    // pointers as they are at that moment.
    m_pNoSignalLayer = new NoSignalLayer(this);
    m_pNoSignalLayer->hide();
    m_pChannelsBt = new ChannelsBt(this);
    m_pChannelsBt->hide();
    m_pVioceContralBt = new VioceContralBt(this);
    m_pVioceContralBt->hide();
    m_pPlayList = new PlayList(this);
    m_pPlayList->hide();
    m_pPlayListNoitemView = new PlayListNoitemView(this);
    m_pPlayListNoitemView->hide();
}

// Built on the video widget rather than on the window, and needed before RegisterViews and
// ConnectViews, which use the pointer.
void ZebPlayer::CreateSubtitleOverlay() { m_pZebUpMediaView = new ZebUpMediaView(ui->ViedeoWidget); }

// The rows of the overlay register. A row's layout step is its place in the resize order: the
// subtitle overlay 6, the channel list 9, the full-window pages 20; the views of the menus, the
// guide and the scan pages take the steps between.
namespace {

OverlayHooks atStep(int step) {
    OverlayHooks hooks;
    hooks.layoutStep = step;
    return hooks;
}

}  // namespace

void ZebPlayer::RegisterViews() {
    const unsigned pointer = ForwardsMouseMove | ForwardsMouseButtons;
    RegisterOverlay(ui->startPage, OverlayPlace::Form, ForwardsMouseMove);
    RegisterOverlay(ui->TitleWidget, OverlayPlace::Form, ForwardsMouseMove);
    RegisterOverlay(ui->mediaView, OverlayPlace::Form, ForwardsMouseMove);
    RegisterOverlay(ui->SolvaneLogoView, OverlayPlace::Form, pointer);

    RegisterOverlay(m_pZebUpMediaView, OverlayPlace::FillWindow, ForwardsMouseMove | ForwardsKeys, atStep(6));
    // The panel stands beside the main-menu button.
    OverlayHooks list = atStep(9);
    // The size arguments go unused, because the place follows from the main-menu button and not
    // from the window size alone.
    list.layout = [this](QWidget *panel, int, int) { PlaceBesideMainMenuButton(panel); };
    // Copied before the hide hook is set below, so the empty-list view shares the step and the
    // layout but carries no hide hook. Swapping these two lines would give it one as well.
    OverlayHooks empty = list;
    // Closing goes through the slot and not a plain hide, since the slot also gives the focus back
    // to the window and saves a changed list.
    list.hide = [this] { HidePlayerListView(); };
    RegisterOverlay(m_pPlayList, OverlayPlace::Custom, TakesArrowKeys | KeepsCursor | HidesWithChildren, list);
    RegisterOverlay(m_pPlayListNoitemView, OverlayPlace::Custom, TakesArrowKeys | KeepsCursor, empty);
    RegisterTvGuide();
    RegisterSearchViews();
    RegisterOverlay(m_pInitialView, OverlayPlace::FillWindow, KeepsCursor, atStep(20));
    OverlayHooks layer = atStep(20);
    // Marked shown, the layer is still hidden 200 ms after a search from it has begun.
    layer.shown = [this] { return m_bLayerShown && !m_pLayer->isHidden(); };
    RegisterOverlay(m_pLayer, OverlayPlace::FillWindow, KeepsCursor, layer);
    RegisterOverlay(m_pLoadLayer, OverlayPlace::FillWindow, KeepsCursor, atStep(20));
    RegisterOverlay(m_pNoSignalLayer, OverlayPlace::FillWindow, pointer | ForwardsKeys | KeepsCursor, atStep(20));
    RegisterOverlay(m_pChannelsBt, OverlayPlace::Floating, KeepsCursor);
    RegisterOverlay(m_pVioceContralBt, OverlayPlace::Floating, ForwardsKeys | KeepsCursor);
    RegisterServiceViews();
}

bool ZebPlayer::PlayListShown() const {
    return OverlayShown(m_pPlayList) || OverlayShown(m_pPlayListNoitemView);
}

void ZebPlayer::ConnectViews() {
    connect(m_pChannelsBt->ui->pushButton, &ZebPushButton::HoverEnterSignal, this, &ZebPlayer::ChannelsBtHoverEnter);
    connect(m_pChannelsBt->ui->pushButton, &ZebPushButton::HoverLeaveSignal, this, &ZebPlayer::ChannelsBtHoverLeave);
    connect(m_pPlayList, &PlayList::ItemClickedSig, this, &ZebPlayer::PlaylistItemClicked);
    connect(m_pPlayList, &PlayList::ItemDoubleClickedSig, this, &ZebPlayer::PlaylistItemDoubleClicked);
    connect(m_pPlayList, &PlayList::ItemHaveMoved, this, &ZebPlayer::PlayListHaveChanage);

    // The overlay's slots guard their own data: they run on the engine's threads.
    ZebController *c = m_pController;
    // Direct delivery runs the slot inside the emit, while the bitmap pointer still belongs to the
    // emitting call; a queued one would hand it over after that call had moved on. qOverload picks
    // between the two slots of the same name.
    connect(c, &ZebController::DrawSubtitleBitmap, m_pZebUpMediaView,
            qOverload<ushort, ushort, ushort, ushort, Bitmap_T *>(&ZebUpMediaView::DrawBitmapSlot),
            Qt::DirectConnection);
    connect(c, &ZebController::DrawSubtitleBmp, m_pZebUpMediaView,
            qOverload<ushort, ushort, ushort, ushort, qlonglong, void *>(&ZebUpMediaView::DrawBitmapSlot),
            Qt::DirectConnection);
    connect(c, &ZebController::TransparentBoxSig, m_pZebUpMediaView, &ZebUpMediaView::DrawTransparentBox,
            Qt::DirectConnection);

    connect(&HideCursor, &QTimer::timeout, this, &ZebPlayer::ZebPlayerHideCursor);
    connect(&HideVolume, &QTimer::timeout, this, &ZebPlayer::HideViocecontral);
    connect(&ChannelsBtClick, &QTimer::timeout, this, &ZebPlayer::ChannelsBtClicked);
    // ChannelsBtClick is not made single shot here: it repeats until HideChannelsBt or the hover
    // leave stops it.
    HideCursor.setSingleShot(true);
    HideVolume.setSingleShot(true);
}

// ---- Channel list panel ----

void ZebPlayer::ChannelsBtHoverEnter() { ChannelsBtClick.start(kHoverOpenMs); }

// Leaving early cancels the opening: a pointer that rests on the button for 300 ms and moves off
// never reaches the 500 ms timeout.
void ZebPlayer::ChannelsBtHoverLeave() {
    if (ChannelsBtClick.isActive()) ChannelsBtClick.stop();
}

void ZebPlayer::ChannelsBtClicked() {
    if (ui->stackedWidget->currentWidget() == ui->startPage) return;
    // The order matters: the panel is placed relative to the main-menu button, so the button comes
    // first, and it is raised afterwards to stay above the panel. Hiding the channels button last
    // also stops the repeating timer, which would otherwise open the panel again.
    ShowMainMenuBt();
    ShowPlayerListView();
    m_pMainMenuButton->raise();
    HideChannelsBt();
}

void ZebPlayer::ShowPlayerListView() {
    if (m_pPlayList->IsEmpty()) {
        PlaceBesideMainMenuButton(m_pPlayListNoitemView);
        m_pPlayListNoitemView->show();
    } else {
        // The rows show the last pass's programmes, which may be old while the panel was hidden.
        m_pPlayList->UpdateItems();
        PlaceBesideMainMenuButton(m_pPlayList);
        m_pPlayList->show();
        // The focus goes to the inner list so that the arrow keys move through its rows;
        // HidePlayerListView returns it to the window.
        m_pPlayList->ListView()->setFocus(Qt::OtherFocusReason);
        {
            // The lock covers just the lookup in the list and is released before the row is
            // selected.
            std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
            if (HasCurrentService()) {
                const int found = m_pCurrentList->GetNodeIndex(m_pCurrentItem);
                // The current service may have changed rows or be absent from this list. With
                // index 3 stored, a find at 7 selects row 7, while a negative result keeps 3.
                if (found >= 0) m_nCurrentIndex = found;
            }
        }
        m_pPlayList->SetCurrentIndex(m_nCurrentIndex);
    }
}

void ZebPlayer::HidePlayerListView() {
    m_pPlayList->hide();
    m_pPlayListNoitemView->hide();
    setFocus(Qt::OtherFocusReason);
    // An unchanged list costs no write. The window's own flag is cleared before the save, so
    // closing the panel again does not repeat it; the manager's flag is cleared on success only.
    if (!m_bPlayListChanged) return;
    m_bPlayListChanged = false;
    ZebPlayerManager *manager = ZebPlayerManager::GetInstance();
    // Declared outside the block so that a failure is reported after the mutex is released.
    bool saved = true;
    {
        // The refresher replaces the entries' texts under this mutex while the save reads them.
        std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
        // With an empty current channel list there is nothing to write, which counts as saved; the
        // short circuit then skips SaveCustomPlayList.
        saved = manager->GetCurrentChannelList().isEmpty() || manager->SaveCustomPlayList();
    }
    // A move that could not be written stays marked for the save at close.
    if (saved) manager->SetPlayListChanged(false);
    else ReportSaveFailure();
}

void ZebPlayer::PlaylistItemClicked(int index) {
    // ChanageChannel takes no row, so the clicked one has to be stored before the call.
    m_nCurrentIndex = index;
    ChanageChannel();
}

void ZebPlayer::PlaylistItemDoubleClicked(int) {}

void ZebPlayer::HideChildrenWindow() { m_overlays.HideChildren(); }

void ZebPlayer::ShowSubtitleView() { m_pZebUpMediaView->ShowSubtitle(); }

// The window's next paint shows the overlay again.
void ZebPlayer::HideZebupMediaView() {
    m_pZebUpMediaView->hide();
    m_bSubtitleOverlayShown = false;
}

// ---- Floating controls ----

void ZebPlayer::ShowChannelsBt() {
    // Flush with the left edge and centred vertically: a window 900 high and a button 100 high
    // give y = 400.
    m_pChannelsBt->move(0, (height() - m_pChannelsBt->height()) / 2);
    m_pChannelsBt->show();
}

void ZebPlayer::HideChannelsBt() {
    m_pChannelsBt->hide();
    // A hover that was still counting must not open the panel once its button is gone.
    if (ChannelsBtClick.isActive()) ChannelsBtClick.stop();
}

void ZebPlayer::Showviocecontral() {
    if (!m_pVioceContralBt) return;
    m_pVioceContralBt->move(width() - m_pVioceContralBt->width(), (height() - m_pVioceContralBt->height()) / 2);
    m_pVioceContralBt->show();
}

void ZebPlayer::HideViocecontral() {
    if (m_pVioceContralBt) m_pVioceContralBt->hide();
}

void ZebPlayer::ShowNoSignalLayer() {
    // A layer already on screen is left alone, so repeated status reports do not lay it out again;
    // later window sizes reach it through its FillWindow row.
    if (OverlayShown(m_pNoSignalLayer)) return;
    m_pNoSignalLayer->setMinimumSize(width(), height());
    m_pNoSignalLayer->setMaximumSize(width(), height());
    m_pNoSignalLayer->move(0, 0);
    m_pNoSignalLayer->show();
}

void ZebPlayer::UpdateNoSignalLayer(const tuner_status_t &status) {
    const bool watching = ui->stackedWidget->currentWidget() == ui->ViedeoWidget;
    // The layer needs all four conditions: no lock, no shown view that suppresses it, a list with
    // entries and the video page in front. With lockState 0 and an empty list it stays hidden. Any
    // report that fails one of them also takes down a layer that is showing.
    if (status.lockState != 1 && !m_overlays.AnyShown(HidesNoSignal) && m_pCurrentList->GetCount() > 0 &&
        watching) {
        ShowNoSignalLayer();
        return;
    }
    m_pNoSignalLayer->hide();
}

void ZebPlayer::ShowZebupMediaview() {
    // Without an overlay the flag stays false, so the next paint tries again.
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

// ---- Pointer ----

void ZebPlayer::RestoreCursor() {
    // Qt keeps override cursors on a stack. Restoring without having hidden the pointer could pop
    // a cursor that other code had set.
    if (!m_bCursorHidden) return;
    QGuiApplication::restoreOverrideCursor();
    m_bCursorHidden = false;
}

void ZebPlayer::mouseMoveEvent(QMouseEvent *event) {
    // Stopped in either mode, so a count begun in full screen cannot hide the pointer after the
    // window has returned to normal size.
    if (HideCursor.isActive()) HideCursor.stop();
    if (m_bFullScreen) HideCursor.start(kCursorHideMs);
    RestoreCursor();
    // No button held: the release went elsewhere (a dialog that blocked the window took it).
    if (event->buttons() == Qt::NoButton) m_bMousePressed = false;
    const int x = qRound(event->localPos().x());
    const int y = qRound(event->localPos().y());
    const int right = width() - 1;
    const int bottom = height() - 1;
    // For a window of 1000 by 700, right is 999 and bottom 699: the left zone is x 1 to 199 and y
    // 101 to 498, the bottom zone x 201 to 798 and y 525 to 698, the right zone x 800 to 998. The
    // volume margin bounds the right zone above and below. The three flags keep their values until
    // the next move.
    m_bInLeftZone = x >= 1 && x <= 199 && y >= 101 && y <= bottom - 201;
    m_bInBottomZone = x >= 201 && right - x > 200 && y >= bottom - 174 && y < bottom;
    m_bInRightZone = x >= right - 199 && x < right && y > m_nVolumeTop && bottom - y > m_nVolumeTop;

    const bool volumeShown = OverlayShown(m_pVioceContralBt);
    const bool channelsBtShown = OverlayShown(m_pChannelsBt);
    // A held button blocks opening, but the hiding further down still takes place.
    if (!m_bMousePressed) {
        const bool covered =
            m_overlays.AnyShown(CoversPicture) || ui->stackedWidget->currentWidget() == ui->initialPage;
        // One move opens at most one control. In a window too narrow to keep the side zones apart,
        // the right one is tried first.
        if (m_bInRightZone && !volumeShown && !covered) Showviocecontral();
        else if (m_bInLeftZone && !channelsBtShown && !covered) ShowChannelsBt();
        else if (ProgressZoneOpens(covered)) ShowProgress();
    }
    if (!m_bInLeftZone && channelsBtShown) HideChannelsBt();
    HideProgressOutsideZone();
    if (!m_bInRightZone && volumeShown) HideViocecontral();
    QMainWindow::mouseMoveEvent(event);
}

void ZebPlayer::mousePressEvent(QMouseEvent *event) {
    m_bMousePressed = true;
    if (event->button() == Qt::LeftButton) {
        // A left press closes the open child views; a right press leaves them as they are.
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
    // A release carries no new zone test: the flags are those of the last move.
    if (!m_bInLeftZone && OverlayShown(m_pChannelsBt)) HideChannelsBt();
    HideProgressOutsideZone();
    if (!m_bInRightZone && OverlayShown(m_pVioceContralBt)) HideViocecontral();
}

void ZebPlayer::mouseDoubleClickEvent(QMouseEvent *) {
    // Quick clicks on a floating control would otherwise arrive as a double click and switch the
    // screen mode.
    if (OverlayShown(m_pVioceContralBt) || OverlayShown(m_pChannelsBt) || OverlayShown(m_pProgressView) ||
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
    // No move need follow the double click, so the count starts here for a mouse that stays still.
    HideCursor.start(kCursorHideMs);
}

void ZebPlayer::ForwardMouse(QWidget *child, QMouseEvent *event) {
    // The handlers compare against window coordinates: a child at (300, 200) with a local position
    // of (10, 5) gives (310, 205). The handlers work on a copy, so accepting or ignoring it leaves
    // the child's own event untouched.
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
    const unsigned traits = m_overlays.Traits(watched);
    // A release passes even without traits, because the register is told of it for any watched
    // object; the trait tests below then forward nothing.
    if (!traits && event->type() != QEvent::MouseButtonRelease) return false;
    auto *widget = static_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        m_overlays.Released(watched);
        if (traits & ForwardsMouseButtons) ForwardMouse(widget, static_cast<QMouseEvent *>(event));
        break;
    case QEvent::MouseButtonPress:
        if (traits & ForwardsMouseButtons) ForwardMouse(widget, static_cast<QMouseEvent *>(event));
        break;
    case QEvent::MouseMove:
        if (traits & (ForwardsMouseMove | ForwardsMouseButtons)) ForwardMouse(widget, static_cast<QMouseEvent *>(event));
        break;
    // A key that a view inside the window leaves alone comes up to the window by itself: forwarded
    // as well, one press would change the channel or the volume twice.
    case QEvent::KeyPress:
        // isAncestorOf is false across window borders, so a view that is a window of its own gets
        // its keys forwarded even when this window is its parent.
        if (traits & ForwardsKeys && !isAncestorOf(widget)) keyPressEvent(static_cast<QKeyEvent *>(event));
        break;
    case QEvent::KeyRelease:
        if (traits & ForwardsKeys && !isAncestorOf(widget)) QMainWindow::keyReleaseEvent(static_cast<QKeyEvent *>(event));
        break;
    case QEvent::Show:
        if (traits & ShowsCursor) RestoreCursor();
        break;
    default: break;
    }
    // Nothing is swallowed: the view still handles the event itself after the window has seen it.
    return false;
}

void ZebPlayer::paintEvent(QPaintEvent *event) {
    QMainWindow::paintEvent(event);
    // The flag limits this to the first paint and to the one after HideZebupMediaView; without it
    // every paint would show the overlay and set the window state again.
    if (!m_bSubtitleOverlayShown) ShowZebupMediaview();
}
