// The main window's keys, full screen, blank cursor, stacking choice and closing on the X display
// (no window manager: only the window's state changes). Each case builds the window in a child
// process of its own.

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QStandardPaths>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QSettings>
#include <QStackedWidget>
#include <QtTest>

#include <cstdlib>
#include <functional>
#include <vector>
#include <cstring>

#include <xcb/xcb.h>

#include "ComponentPart.h"
#include "cimenu.h"
#include "enqinputmessagebox.h"
#include "mailmessagelist.h"
#include "mailmessageview.h"
#include "globalapplication.h"
#include "layer.h"
#include "messagebox.h"
#include "nosignallayer.h"
#include "play.h"
#include "playlist.h"
#include "programstart.h"
#include "settings.h"
#include "tst_zebplayer_demo.h"
#include "tst_zebplayer_support.h"
#include "vstick_control.h"
#include "ui_zebplayer.h"
#include "viocecontralbt.h"
#include "zeb_uitest.h"

class TestZebPlayerInput : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void inChild_data();
    void inChild();

    void childVolumeKeys();
    void childKeysLeaveTextEntries();
    void childChannelKeys();
    void childFullScreen();
    void childFullScreenFromOutside();
    void childCursorPushedOnce();
    void childCursorOverDialogs();
    void childStacking();
    void childClose();
    void childWindowSystemClose();
    void childCloseThroughTheSlot();
    void childRestoredPreferences();
    void childDefaultPreferences();
    void childDemoLeftKey();
    void childMessageBoxes();
    void childDemoPreferencesAudioAndAspect();
    void childDemoDefaultPreferences();

private:
    std::unique_ptr<ZebPlayer> shownWindow();
    // The program on the virtual stick serving the demo set, scanned, handed over to watching.
    static bool scannedDemo(std::unique_ptr<ZebPlayer> &window);
    static int rowOf(unsigned serviceId);
    // Closes the window through ZebPlayerClose (the close button's slot) or as the window system
    // does, and checks what the close leaves.
    void closeAndCheck(bool throughTheSlot);
    // Tunes the row as a channel change does; the decoder start for its service.
    static bool play(ZebPlayer *w, int row, DecoderEsInfo_t *started);
    static void key(ZebPlayer *w, Qt::Key k) { QTest::keyClick(w, k); }
    // A double click on the picture, as the user enters full screen.
    static bool enterFullScreen(ZebPlayer *w) {
        QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(600, 376));
        return zeb::uitest::waitFor([w] { return w->m_bFullScreen; }, 20000);
    }
    // 4:3, on top and English audio in the settings file, before the window reads them; with
    // `zoomOff` also the zoom's off choice.
    static void storePreferences(bool zoomOff);
    // The first and last columns of the video view holding a lit pixel, from a screenshot.
    static void litColumns(ZebPlayer *w, int *first, int *last);
    [[noreturn]] static void endChild();
};

void TestZebPlayerInput::initTestCase() {
    zeb::uitest::closeModuleMenusAsShown();
    if (zeb::uitest::isChild()) return;
    QVERIFY(zeb::uitest::installBuiltBundle());
}

void TestZebPlayerInput::inChild_data() {
    QTest::addColumn<QString>("function");
    for (const char *name : {"childVolumeKeys", "childKeysLeaveTextEntries", "childChannelKeys", "childFullScreen",
                             "childFullScreenFromOutside", "childCursorPushedOnce", "childCursorOverDialogs", "childStacking", "childClose",
                             "childWindowSystemClose", "childCloseThroughTheSlot", "childRestoredPreferences",
                             "childDefaultPreferences", "childDemoLeftKey", "childDemoPreferencesAudioAndAspect",
                             "childDemoDefaultPreferences", "childMessageBoxes"}) {
        QTest::newRow(name) << QString::fromLatin1(name);
    }
}

void TestZebPlayerInput::inChild() {
    if (zeb::uitest::isChild()) QSKIP("the parent's case");
    QFETCH(QString, function);
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    QCOMPARE(zeb::uitest::runOnOwnDisplay(function, QStringLiteral("1920x1080"), 240000), 0);
}

void TestZebPlayerInput::endChild() { ProgramExit(QTest::currentTestFailed() ? 1 : 0); }

std::unique_ptr<ZebPlayer> TestZebPlayerInput::shownWindow() {
    std::unique_ptr<ZebPlayer> window = zeb::uitest::buildWindow();
    // These cases are about the window after the first run: the wizard leaves.
    zeb::uitest::leaveFirstRun(window.get());
    window->move(0, 0);
    window->resize(1338, 753);
    window->ui->stackedWidget->setCurrentWidget(window->ui->ViedeoWidget);
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowExposed(window.get())) return nullptr;
    window->setFocus();
    QTest::qWait(100);
    return window;
}

void TestZebPlayerInput::childVolumeKeys() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    VioceContralBt *volume = w->m_pVioceContralBt;
    struct Step {
        int from;
        Qt::Key key;
        int to;
    };
    for (const Step &step : {Step{99, Qt::Key_Up, 100}, Step{100, Qt::Key_Up, 100}, Step{1, Qt::Key_Down, 0},
                             Step{0, Qt::Key_Down, 0}, Step{40, Qt::Key_Up, 41}}) {
        volume->SetVolume(step.from);
        key(w, step.key);
        QCOMPARE(volume->GetVolume(), step.to);
        QVERIFY(volume->isVisible());
        QCOMPARE(volume->pos(), QPoint(1338 - volume->width(), (753 - volume->height()) / 2));
    }
    // A click on the mute button leaves the arrows with the window.
    auto *mute = volume->findChild<QPushButton *>(QStringLiteral("volumeup"));
    QVERIFY(mute);
    QTest::mouseClick(mute, Qt::LeftButton);
    QTest::mouseClick(mute, Qt::LeftButton);
    const int before = volume->GetVolume();
    // Through the display's window, so the focus widget gets it first.
    QTest::keyClick(w->windowHandle(), Qt::Key_Up);
    QCOMPARE(volume->GetVolume(), before + 1);
    // Shown for 5 s after the last key.
    QTest::qWait(4000);
    QVERIFY(volume->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!volume->isVisible(), 2000);
    // With the channel list open the keys are the list's.
    w->ShowPlayerListView();
    volume->SetVolume(50);
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(w, &up);
    QCOMPARE(volume->GetVolume(), 50);
    endChild();
}

void TestZebPlayerInput::childKeysLeaveTextEntries() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    auto *entry = new QLineEdit(w);
    entry->setGeometry(400, 300, 300, 30);
    entry->show();
    entry->setFocus();
    QTRY_VERIFY(entry->hasFocus());
    w->m_pVioceContralBt->SetVolume(50);
    QTest::keyClick(entry, Qt::Key_Up);
    QTest::keyClick(entry, Qt::Key_Down);
    QTest::keyClick(entry, Qt::Key_Down);
    QCOMPARE(w->m_pVioceContralBt->GetVolume(), 50);
    QVERIFY(!w->m_pVioceContralBt->isVisible());
    endChild();
}

void TestZebPlayerInput::childChannelKeys() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    PlayListDataBase *custom = PlayListDataBase::GetCustomPlayList();
    for (int i = 0; i < 4; ++i) {
        service_info_t service{};
        service.m_stService.m_dwServiceId = static_cast<u16>(0x200 + i);
        service.m_stService.m_dwNetId = 0x2000;
        service.m_stService.m_dwFrqn = 506000;
        custom->AddNode(w->NewEntry(service));
    }
    {
        std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
        w->ZebPlayerCreatePlayList(1);
    }
    // Before the first-run flow hands over nothing moves.
    w->m_nCurrentIndex = 3;
    key(w, Qt::Key_Left);
    QCOMPARE(w->m_nCurrentIndex, 3);
    w->m_bPlayStarted = true;
    key(w, Qt::Key_Left);
    QCOMPARE(w->m_nCurrentIndex, 2);
    QCOMPARE(w->CurrentItem()->pServiceInfo->m_stService.m_dwServiceId, 0x202);
    QCOMPARE(static_cast<QListWidget *>(w->m_pPlayList->ListView())->currentRow(), 2);
    key(w, Qt::Key_Right);
    QCOMPARE(w->m_nCurrentIndex, 3);
    key(w, Qt::Key_Right);
    QCOMPARE(w->m_nCurrentIndex, 3);
    w->m_nCurrentIndex = 0;
    key(w, Qt::Key_Left);
    QCOMPARE(w->m_nCurrentIndex, 0);
    // Not with the panel open (it selects the watched row, 3).
    w->ShowPlayerListView();
    QCOMPARE(w->m_nCurrentIndex, 3);
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QApplication::sendEvent(w, &left);
    QCOMPARE(w->m_nCurrentIndex, 3);
    // The watched channel's row moved to the top in the panel: the keys step from its new row.
    w->HidePlayerListView();
    w->m_pPlayList->ItemMove(3, 0);
    key(w, Qt::Key_Right);
    QCOMPARE(w->CurrentItem()->pServiceInfo->m_stService.m_dwServiceId, 0x200);
    endChild();
}

void TestZebPlayerInput::childFullScreen() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    // Esc outside full screen: nothing.
    key(w, Qt::Key_Escape);
    QVERIFY(!(w->windowState() & Qt::WindowFullScreen));
    // Nothing with the volume control up or on the start page.
    w->Showviocecontral();
    QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(600, 376));
    QVERIFY(!w->m_bFullScreen);
    w->HideViocecontral();
    w->ui->stackedWidget->setCurrentWidget(w->ui->startPage);
    QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(600, 376));
    QVERIFY(!w->m_bFullScreen);
    w->ui->stackedWidget->setCurrentWidget(w->ui->ViedeoWidget);

    QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(600, 376));
    QTRY_VERIFY(w->windowState() & Qt::WindowFullScreen);
    QVERIFY(w->m_bFullScreen);
    QVERIFY(w->m_bSelfFullScreen);
    // 5 s still: blank; a move brings it back.
    QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::overrideCursor() != nullptr, 7000);
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
    QTest::mouseMove(w, QPoint(700, 400));
    QTRY_VERIFY(QGuiApplication::overrideCursor() == nullptr);
    key(w, Qt::Key_Escape);
    QTRY_VERIFY(!(w->windowState() & Qt::WindowFullScreen));
    QVERIFY(!w->m_bFullScreen);
    QVERIFY(!w->m_bSelfFullScreen);

    // With the panel open the cursor stays.
    QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(600, 376));
    QTRY_VERIFY(w->m_bFullScreen);
    w->ShowPlayerListView();
    QTest::qWait(5600);
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
    w->HidePlayerListView();
    QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(600, 376));
    QTRY_VERIFY(!(w->windowState() & Qt::WindowFullScreen));
    endChild();
}

void TestZebPlayerInput::childFullScreenFromOutside() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    w->setWindowState(Qt::WindowFullScreen);
    QTRY_VERIFY(w->m_bFullScreen);
    QVERIFY(!w->m_bSelfFullScreen);
    key(w, Qt::Key_Escape);
    QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(600, 376));
    QTest::qWait(100);
    QVERIFY(w->windowState() & Qt::WindowFullScreen);
    QVERIFY(!w->HideCursor.isActive());
    // Left for maximised through the window manager: the flag follows.
    w->setWindowState(Qt::WindowMaximized);
    QTRY_VERIFY(!w->m_bFullScreen);
    QTest::mouseMove(w, QPoint(500, 300));
    QVERIFY(!w->HideCursor.isActive());
    endChild();
}

void TestZebPlayerInput::childCursorPushedOnce() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    QVERIFY(enterFullScreen(w));
    w->ZebPlayerHideCursor();
    QVERIFY(QGuiApplication::overrideCursor());
    // Out and in again without a move: the timer runs out once more.
    QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(600, 376));
    QTRY_VERIFY(!w->m_bFullScreen);
    QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(600, 376));
    QTRY_VERIFY(w->m_bFullScreen);
    w->ZebPlayerHideCursor();
    QTest::mouseMove(w, QPoint(650, 380));
    QTRY_VERIFY(QGuiApplication::overrideCursor() == nullptr);
    endChild();
}

// The CA module's dialogs and the operator's messages block the window, which then sees no pointer
// move: the pointer does not go while one shows, and one that comes up after it went brings it back.
void TestZebPlayerInput::childCursorOverDialogs() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    QVERIFY(enterFullScreen(w));
    struct Dialog {
        const char *name;
        QWidget *view;
        std::function<void()> show;
        std::function<void()> hide;
    };
    const std::vector<Dialog> dialogs = {
        {"CI dialog", w->m_pCiListMenu, [w] { w->ShowCiDialog(); }, [w] { w->HideCiDialog(); }},
        {"CI menu", w->m_pCiMenu, [w] { w->ShowCiMenu(); }, [w] { w->HideCiMenu(); }},
        {"enquiry", w->m_pEnqInputMessageBox, [w] { w->EnqInputMessageBoxEnqInputSlot(nullptr); },
         [w] { w->HideEnquiry(); }},
        {"operator message", w->m_pMailMessageView,
         [w] {
             const IrdMsgInfo_t message{};
             w->ShowMailMessageView(&message);
         },
         [w] { w->HideMailMessageView(); }},
        {"operator message list", w->m_pMailMessageList, [w] { w->ShowMailMessageList(); },
         [w] { w->HideMailMessageList(); }},
    };
    for (const Dialog &dialog : dialogs) {
        dialog.show();
        QVERIFY2(dialog.view->isVisible(), dialog.name);
        w->ZebPlayerHideCursor();
        QVERIFY2(!QGuiApplication::overrideCursor(), dialog.name);
        dialog.hide();

        w->ZebPlayerHideCursor();
        QVERIFY2(QGuiApplication::overrideCursor(), dialog.name);
        dialog.show();
        QTest::mouseMove(dialog.view, dialog.view->rect().center());
        QVERIFY2(!QGuiApplication::overrideCursor(), dialog.name);
        dialog.hide();
    }
    endChild();
}

void TestZebPlayerInput::childStacking() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    const Qt::WindowFlags both = Qt::WindowStaysOnTopHint | Qt::WindowStaysOnBottomHint;
    w->move(-50, -20);
    w->ZebPlayerShowOnWindowTopOn();
    QCOMPARE(w->windowFlags() & both, Qt::WindowFlags(Qt::WindowStaysOnTopHint));
    QVERIFY(w->isVisible());
    QCOMPARE(w->pos(), QPoint(0, 0));
    w->ZebPlayerShowOnWindowTopOff();
    QCOMPARE(w->windowFlags() & both, Qt::WindowFlags());
    QVERIFY(w->isVisible());
    endChild();
}

void TestZebPlayerInput::childClose() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    w->m_nCurrentIndex = 4;
    QPointer<VioceContralBt> volume = w->m_pVioceContralBt.data();
    QVERIFY(volume);
    QVERIFY(w->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!w->isVisible());
    QVERIFY(w->Controller() == nullptr);
    // The volume control deletes itself on close and stores its group.
    QTRY_VERIFY(volume.isNull());
    Settings::Sync();
    QSettings *settings = Settings::Get();
    QVERIFY(settings);
    QCOMPARE(settings->value(QStringLiteral("ZebPlayer/CurrentPlayListIndex")).toInt(), 4);
    QVERIFY(settings->contains(QStringLiteral("VioceContral/VolumeValue")));
    // A second close of the closed window changes nothing.
    w->ZebPlayerClose();
    endChild();
}

void TestZebPlayerInput::storePreferences(bool zoomOff) {
    QSettings preset(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                         QStringLiteral("/Brivo Vidlet Player/Configure/Config.ini"),
                     QSettings::IniFormat);
    preset.setValue(QStringLiteral("AspectRatioSettingNew/AspectRatio4:3Checked"), true);
    preset.setValue(QStringLiteral("ForgrounSetting/ForgrounOn"), true);
    preset.setValue(QStringLiteral("AudioLanguageSetting/AudioDeutschChecked"), false);
    if (zoomOff) preset.setValue(QStringLiteral("ZoomSetting/ZoomInactiveChecked"), true);
}

void TestZebPlayerInput::childRestoredPreferences() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    storePreferences(true);
    std::unique_ptr<ZebPlayer> window = zeb::uitest::buildWindow();
    ZebPlayer *w = window.get();
    QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!(w->windowFlags() & Qt::WindowStaysOnBottomHint));
    QVERIFY(!w->m_bZoomActive);
    // The restore does not show the window: the program does.
    QVERIFY(!w->isVisible());
    endChild();
}

void TestZebPlayerInput::childDefaultPreferences() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = zeb::uitest::buildWindow();
    ZebPlayer *w = window.get();
    QCOMPARE(w->windowFlags() & (Qt::WindowStaysOnTopHint | Qt::WindowStaysOnBottomHint), Qt::WindowFlags());
    QVERIFY(w->m_bZoomActive);
    QVERIFY(!w->isVisible());
    endChild();
}

namespace {

// Counts the close events a widget receives, and whether the window system sent them.
class CloseCounter : public QObject {
public:
    int closes = 0;
    int spontaneous = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Close) {
            ++closes;
            if (event->spontaneous()) ++spontaneous;
        }
        return false;
    }
};

// The window manager's close: WM_DELETE_WINDOW to the window, over a connection of our own.
bool sendDeleteWindow(WId window) {
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (!connection || xcb_connection_has_error(connection)) return false;
    const auto atom = [connection](const char *name) {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    };
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window);
    message.type = atom("WM_PROTOCOLS");
    message.data.data32[0] = atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, message.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
    // A round trip before the disconnect: a busy server can drop what a closing client sent last.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);
    return message.type != xcb_atom_t(XCB_ATOM_NONE);
}

}  // namespace

void TestZebPlayerInput::closeAndCheck(bool throughTheSlot) {
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    QVERIFY(w->Controller());
    w->m_nCurrentIndex = 4;
    // Each run of ZebPlayerClose closes the no-signal layer; the window's own close event saves the row.
    CloseCounter runs;
    CloseCounter windowCloses;
    w->m_pNoSignalLayer->installEventFilter(&runs);
    w->installEventFilter(&windowCloses);
    QPointer<VioceContralBt> volume = w->m_pVioceContralBt.data();
    bool timedOut = false;
    QTimer::singleShot(10000, qApp, [&] {
        timedOut = true;
        qApp->quit();
    });
    if (throughTheSlot) {
        QTimer::singleShot(0, w, &ZebPlayer::ZebPlayerClose);
    } else {
        QVERIFY(sendDeleteWindow(w->winId()));
    }
    // The event loop ends with the last window closed.
    qApp->exec();
    QString open;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->isVisible()) open += top->metaObject()->className() + QLatin1Char(' ');
    }
    QVERIFY2(!timedOut, qPrintable(QStringLiteral("closes %1, runs %2, open: %3").arg(windowCloses.closes).arg(runs.closes).arg(open)));
    QVERIFY(!w->isVisible());
    QCOMPARE(windowCloses.closes, 1);
    QCOMPARE(windowCloses.spontaneous, throughTheSlot ? 0 : 1);
    // The slot closes the window, whose close event runs it once more; a close from the window
    // system starts at the close event, and Qt closes no window twice.
    QCOMPARE(runs.closes, throughTheSlot ? 2 : 1);
    QVERIFY(w->Controller() == nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(volume.isNull());
    Settings::Sync();
    QSettings *settings = Settings::Get();
    QCOMPARE(settings->value(QStringLiteral("ZebPlayer/CurrentPlayListIndex")).toInt(), 4);
    QVERIFY(settings->contains(QStringLiteral("VioceContral/VolumeValue")));
    // The middleware's reports reach nothing any more.
    QCOMPARE(EVENT_SendEvent(EVENT_STICK_REMOVE, nullptr, 0), 1);
    QTest::qWait(300);
    QVERIFY(!w->OverlayShown(w->m_pLoadLayer));
}

void TestZebPlayerInput::childWindowSystemClose() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    closeAndCheck(false);
    endChild();
}

void TestZebPlayerInput::childCloseThroughTheSlot() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    closeAndCheck(true);
    endChild();
}

void TestZebPlayerInput::childMessageBoxes() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    UIMessageBox *const spared[] = {w->InfoMessageBox, w->NoStickBox};
    UIMessageBox *const hidden[] = {w->NoSignalBox, w->ServiceNotExistBox, w->DeviceNotReadyBox};
    for (UIMessageBox *box : spared) box->show();
    for (UIMessageBox *box : hidden) box->show();
    w->HideMessageBox();
    for (UIMessageBox *box : spared) QVERIFY(box->isVisible());
    for (UIMessageBox *box : hidden) QVERIFY(!box->isVisible());
    endChild();
}

bool TestZebPlayerInput::scannedDemo(std::unique_ptr<ZebPlayer> &window) {
    using zeb::uitest::waitFor;
    if (vstick_configure(ZEB_DEMO_FOLDER) != 0) return false;
    vstick_set_reset_absence_ms(100);
    vstick_set_pacing(VSTICK_PACE_FIXED, 40000000);
    char name[] = "tst_zebplayer_input";
    char *argv[] = {name, nullptr};
    if (ProgramStart(1, argv, window) != 0) return false;
    zeb::uitest::MiddlewareReports::attach();
    ZebPlayer *w = window.get();
    if (!waitFor([&] { return w->StickState() == 2; }, 20000)) return false;
    zeb::uitest::leaveFirstRun(w);
    w->AutoSearchSearchBtClicked();
    PlayListDataBase *shown = PlayListDataBase::GetCurrentPlayList();
    if (!waitFor([&] { return shown->GetCount() > 3; }, 120000)) return false;
    // What the first-run flow does when it hands over to watching.
    w->m_bPlayStarted = true;
    w->move(0, 0);
    w->resize(1338, 753);
    w->activateWindow();
    w->setFocus();
    return waitFor([&] { return w->size() == QSize(1338, 753); }, 2000);
}

int TestZebPlayerInput::rowOf(unsigned serviceId) {
    PlayListDataBase *shown = PlayListDataBase::GetCurrentPlayList();
    for (int row = 0; row < shown->GetCount(); ++row) {
        if (shown->GetItemInfo(row)->pServiceInfo->m_stService.m_dwServiceId == serviceId) return row;
    }
    return -1;
}

bool TestZebPlayerInput::play(ZebPlayer *w, int row, DecoderEsInfo_t *started) {
    const size_t before = zeb::uitest::MiddlewareReports::decoderStarts().size();
    w->m_nCurrentIndex = row;
    w->ChanageChannel();
    const unsigned id = PlayListDataBase::GetCurrentPlayList()->GetItemInfo(row)->pServiceInfo->m_stService.m_dwServiceId;
    return zeb::uitest::MiddlewareReports::waitForStart(id, before, 20000, started);
}

void TestZebPlayerInput::childDemoLeftKey() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window;
    QVERIFY(scannedDemo(window));
    ZebPlayer *w = window.get();
    DecoderEsInfo_t started{};
    QVERIFY(play(w, 3, &started));
    const dvb_service_t row2 = PlayListDataBase::GetCurrentPlayList()->GetItemInfo(2)->pServiceInfo->m_stService;
    const size_t before = zeb::uitest::MiddlewareReports::decoderStarts().size();
    key(w, Qt::Key_Left);
    QCOMPARE(w->CurrentIndex(), 2);
    QCOMPARE(static_cast<QListWidget *>(w->m_pPlayList->ListView())->currentRow(), 2);
    unsigned tuned = 0;
    int plp = 0;
    QVERIFY(zeb::uitest::waitFor([&] { return vstick_current_tune(&tuned, &plp) == 1 && tuned == row2.m_dwFrqn; }, 20000));
    QVERIFY(zeb::uitest::MiddlewareReports::waitForStart(row2.m_dwServiceId, before, 20000, &started));
    const QList<zeb::uitest::DemoService> demo = zeb::uitest::demoServices(QStringLiteral(ZEB_DEMO_INI));
    const zeb::uitest::DemoService *service = zeb::uitest::demoService(demo, row2.m_dwServiceId);
    QVERIFY(service);
    QList<unsigned> expected;
    if (service->videoPid) expected << service->videoPid;
    expected << service->audioPids.value(0);
    QCOMPARE(zeb::uitest::MiddlewareReports::pids(started).mid(0, expected.size()), expected);
    // A new automatic scan stops playing: the logo page, the zapper reset (the decoder stops).
    const int stopsBefore = zeb::uitest::MiddlewareReports::decoderStops();
    w->AutoSearchSearchBtClicked();
    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->mediaView);
    QVERIFY(zeb::uitest::waitFor([&] { return zeb::uitest::MiddlewareReports::decoderStops() > stopsBefore; }, 10000));
    QTimer::singleShot(0, w, &QWidget::close);
    qApp->exec();
    ProgramStop(window);
    endChild();
}

void TestZebPlayerInput::childDemoPreferencesAudioAndAspect() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    storePreferences(false);
    std::unique_ptr<ZebPlayer> window;
    QVERIFY(scannedDemo(window));
    ZebPlayer *w = window.get();
    QCOMPARE(w->windowFlags() & (Qt::WindowStaysOnTopHint | Qt::WindowStaysOnBottomHint),
             Qt::WindowFlags(Qt::WindowStaysOnTopHint));
    const int eins = rowOf(0x0101);
    const int zwei = rowOf(0x0102);
    QVERIFY(eins >= 0 && zwei >= 0);

    // English at start.
    DecoderEsInfo_t started{};
    QVERIFY(play(w, eins, &started));
    QCOMPARE(zeb::uitest::MiddlewareReports::pids(started).value(1), 0x0113u);

    // Mode 4 on the 16:9 picture at 1338 x 753: a 1004-pixel 4:3 picture between black bars.
    QCOMPARE(w->ui->VideoView->size(), QSize(1338, 753));
    int first = -1;
    int last = -1;
    QVERIFY(zeb::uitest::waitFor(
        [&] {
            litColumns(w, &first, &last);
            return first >= 0 && std::abs(first - 167) <= 1 && std::abs(last - 1170) <= 1;
        },
        15000));

    // German, then Zeb Eins again: its German audio; English once more: the English one.
    w->AudioDeutschBttoggledSlot();
    QVERIFY(play(w, zwei, &started));
    QVERIFY(play(w, eins, &started));
    QCOMPARE(zeb::uitest::MiddlewareReports::pids(started).value(1), 0x0112u);
    w->AudioEnglishBttoggledSlot();
    QVERIFY(play(w, zwei, &started));
    QVERIFY(play(w, eins, &started));
    QCOMPARE(zeb::uitest::MiddlewareReports::pids(started).value(1), 0x0113u);

    QTimer::singleShot(0, w, &QWidget::close);
    qApp->exec();
    ProgramStop(window);
    endChild();
}

void TestZebPlayerInput::litColumns(ZebPlayer *w, int *first, int *last) {
    const QImage shot = w->screen()->grabWindow(w->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint origin = w->ui->VideoView->mapTo(w, QPoint(0, 0));
    const QSize view = w->ui->VideoView->size();
    *first = -1;
    *last = -1;
    for (int x = 0; x < view.width(); ++x) {
        for (int y = 0; y < view.height(); y += 3) {
            if (qGray(shot.pixel(origin.x() + x, origin.y() + y)) > 24) {
                if (*first < 0) *first = x;
                *last = x;
                break;
            }
        }
    }
}

// No settings file: the picture's own aspect, neither stacking hint, zoom on and German audio,
// whatever the middleware held before.
void TestZebPlayerInput::childDemoDefaultPreferences() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    QVERIFY(!QFile::exists(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                           QStringLiteral("/Brivo Vidlet Player/Configure/Config.ini")));
    SetDefaultAudioLanguage(PLAY_LANG_ENGLISH);
    std::unique_ptr<ZebPlayer> window;
    QVERIFY(scannedDemo(window));
    ZebPlayer *w = window.get();
    QCOMPARE(w->windowFlags() & (Qt::WindowStaysOnTopHint | Qt::WindowStaysOnBottomHint), Qt::WindowFlags());
    QVERIFY(w->m_bZoomActive);
    const int eins = rowOf(0x0101);
    QVERIFY(eins >= 0);
    DecoderEsInfo_t started{};
    QVERIFY(play(w, eins, &started));
    QCOMPARE(zeb::uitest::MiddlewareReports::pids(started).value(1), 0x0112u);
    // Mode 0: the 16:9 picture fills the 1338 x 753 view, no side bars.
    QCOMPARE(w->ui->VideoView->size(), QSize(1338, 753));
    int first = -1;
    int last = -1;
    QVERIFY2(zeb::uitest::waitFor(
                 [&] {
                     litColumns(w, &first, &last);
                     return first >= 0 && first <= 1 && last >= 1336;
                 },
                 15000),
             qPrintable(QStringLiteral("lit columns %1 to %2").arg(first).arg(last)));
    QTimer::singleShot(0, w, &QWidget::close);
    qApp->exec();
    ProgramStop(window);
    endChild();
}

int main(int argc, char **argv) {
    ::zeb::uitest::prepareEnvironment();
    // As the program: the video view's shaders need the program's surface format.
    SetProgramSurfaceFormat();
    GlobalApplication application(argc, argv);
    TestZebPlayerInput test;
    return ::zeb::uitest::run(&test, argc, argv);
}

#include "tst_zebplayer_input.moc"
