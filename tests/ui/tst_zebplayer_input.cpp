// The main window's keys, full screen, blank cursor, stacking choice and closing on the X display
// (no window manager: only the window's state changes). Each case builds the window in a child
// process of its own.

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QStandardPaths>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QtTest>

#include <cstring>

#include "ComponentPart.h"
#include "globalapplication.h"
#include "playlist.h"
#include "programstart.h"
#include "settings.h"
#include "tst_zebplayer_support.h"
#include "ui_zebplayer.h"
#include "viocecontralbt.h"
#include "zeb_uitest.h"

// Plays two parts with one set of slots. In the parent, inChild takes a slot name from each row,
// clears the application data and has that slot run on a display of its own; the child* slots skip
// there. In the child, the named slot builds a window through shownWindow or buildWindow, drives
// it and leaves through endChild. The exit code carries the result back, so a row passes on 0. The
// slot names are repeated as strings in inChild_data, and both must stay the same.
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
    void childStacking();
    void childClose();
    void childRestoredPreferences();
    void childDefaultPreferences();

private:
    std::unique_ptr<ZebPlayer> shownWindow();
    static void key(ZebPlayer *w, Qt::Key k) { QTest::keyClick(w, k); }
    [[noreturn]] static void endChild();
};

void TestZebPlayerInput::initTestCase() {
    // Qt Test calls initTestCase in a child too, even when a single slot is asked for. The guard
    // leaves the installing to the parent, once, before the first row starts a child.
    if (!zeb::uitest::isChild()) QVERIFY(zeb::uitest::installBuiltBundle());
}

void TestZebPlayerInput::inChild_data() {
    QTest::addColumn<QString>("function");
    // The row text doubles as the slot to run. A child slot missing here would skip in the parent
    // and so count as no failure without ever being run.
    for (const char *name : {"childVolumeKeys", "childKeysLeaveTextEntries", "childChannelKeys", "childFullScreen",
                             "childFullScreenFromOutside", "childCursorPushedOnce", "childStacking", "childClose",
                             "childRestoredPreferences", "childDefaultPreferences"}) {
        QTest::newRow(name) << QString::fromLatin1(name);
    }
}

void TestZebPlayerInput::inChild() {
    if (zeb::uitest::isChild()) QSKIP("the parent's case");
    QFETCH(QString, function);
    // Settings kept by one child would reach the next: childRestoredPreferences writes a
    // Config.ini below this folder, and childDefaultPreferences, the row after it, expects a
    // window built without one.
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    QCOMPARE(zeb::uitest::runOnOwnDisplay(function, QStringLiteral("1920x1080"), 240000), 0);
}

// Reached when the checks let a slot run to its end; a failed QVERIFY or QCOMPARE returns from the
// slot earlier, and the process then ends with the failure count main returns. Since this call
// does not come back, the caller's unique_ptr does not destroy the window on this path.
void TestZebPlayerInput::endChild() { ProgramExit(QTest::currentTestFailed() ? 1 : 0); }

// Gives the window in the state the cases start from, or null when it is not exposed in time, so a
// caller checks the pointer before use. The caller owns the window.
std::unique_ptr<ZebPlayer> TestZebPlayerInput::shownWindow() {
    std::unique_ptr<ZebPlayer> window = zeb::uitest::buildWindow();
    // These cases are about the window after the first run: the wizard leaves.
    zeb::uitest::leaveFirstRun(window.get());
    window->move(0, 0);
    // childVolumeKeys works out the place of the volume control from these two numbers, so they
    // change together.
    window->resize(1338, 753);
    // A double click on the start page does not enter full screen, as childFullScreen checks; the
    // cases that need full screen depend on this page being current.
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
    // Start volume, key and expected volume. Four rows sit at the ends of the range: 99 goes up to
    // 100 and 100 stays, 1 goes down to 0 and 0 stays; 40 to 41 shows that a step is 1.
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
        // At the right edge, centred in height with whole-number division: a control 60 wide and
        // 300 high would sit at x = 1278 and y = 453 / 2 = 226.
        QCOMPARE(volume->pos(), QPoint(1338 - volume->width(), (753 - volume->height()) / 2));
    }
    // A click on the mute button leaves the arrows with the window.
    auto *mute = volume->findChild<QPushButton *>(QStringLiteral("volumeup"));
    QVERIFY(mute);
    QTest::mouseClick(mute, Qt::LeftButton);
    QTest::mouseClick(mute, Qt::LeftButton);
    // Read after the two clicks, so the check below holds for whatever level they leave, as long
    // as it is under 100.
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
    // Sent straight to the window, past any focus, so it is the window's own handling that must
    // leave the volume at 50 while the list is open.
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
    // One up and two downs do not cancel out: were the window to take them as well, the volume
    // would end at 49 and not at 50.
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
    // Ids 0x200 to 0x203 for indexes 0 to 3, so an index and its entry can be checked against each
    // other: index 2 is 0x202.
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
    // 3 is the last index: Right stops there, and further down Left stops at 0, with no wrap to
    // the other end.
    QCOMPARE(w->m_nCurrentIndex, 3);
    w->m_nCurrentIndex = 0;
    key(w, Qt::Key_Left);
    QCOMPARE(w->m_nCurrentIndex, 0);
    // Not with the panel open (it selects the watched row, 3).
    w->ShowPlayerListView();
    QCOMPARE(w->m_nCurrentIndex, 3);
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    // Opening the panel has taken the index from 0 to 3, so a Left that got through would be seen
    // as 2.
    QApplication::sendEvent(w, &left);
    QCOMPARE(w->m_nCurrentIndex, 3);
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
    // With this flag set Esc leads out below; in childFullScreenFromOutside it is false, and
    // neither Esc nor a double click does.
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
    // Longer than the 5 s after which a still cursor goes blank, so a blank cursor would be there
    // by now.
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
    // Sets the state without the window's own double-click handling, so m_bFullScreen follows but
    // m_bSelfFullScreen stays false.
    w->setWindowState(Qt::WindowFullScreen);
    QTRY_VERIFY(w->m_bFullScreen);
    QVERIFY(!w->m_bSelfFullScreen);
    key(w, Qt::Key_Escape);
    QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(600, 376));
    // A fixed wait, since QTRY_VERIFY would succeed at once on a state that has not changed yet.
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
    QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(600, 376));
    QTRY_VERIFY(w->m_bFullScreen);
    w->ZebPlayerHideCursor();
    QVERIFY(QGuiApplication::overrideCursor());
    // Out and in again without a move: the timer runs out once more.
    QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(600, 376));
    QTRY_VERIFY(!w->m_bFullScreen);
    QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(600, 376));
    QTRY_VERIFY(w->m_bFullScreen);
    w->ZebPlayerHideCursor();
    // Qt keeps override cursors on a stack. Had the second call pushed another blank one, the
    // depth would be 2, this move would take off one, and overrideCursor() would not become null.
    QTest::mouseMove(w, QPoint(650, 380));
    QTRY_VERIFY(QGuiApplication::overrideCursor() == nullptr);
    endChild();
}

void TestZebPlayerInput::childStacking() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    const Qt::WindowFlags both = Qt::WindowStaysOnTopHint | Qt::WindowStaysOnBottomHint;
    // A place partly off the screen: switching to on top brings the window back to (0, 0) as well.
    w->move(-50, -20);
    w->ZebPlayerShowOnWindowTopOn();
    QCOMPARE(w->windowFlags() & both, Qt::WindowFlags(Qt::WindowStaysOnTopHint));
    // Qt hides a window whose flags are changed, so this holds only if the window is shown again
    // afterwards.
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
    // Objects marked with deleteLater() wait for the event loop; this delivers their deletion now,
    // before the checks.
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
    // No comparison follows the second close: getting this far is the check.
    endChild();
}

void TestZebPlayerInput::childRestoredPreferences() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    {
        // The braces matter: QSettings writes its file at the latest when destroyed, so Config.ini
        // is complete before buildWindow creates the window that restores from it.
        QSettings preset(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                             QStringLiteral("/Brivo Vidlet Player/Configure/Config.ini"),
                         QSettings::IniFormat);
        preset.setValue(QStringLiteral("AspectRatioSettingNew/AspectRatio4:3Checked"), true);
        preset.setValue(QStringLiteral("ForgrounSetting/ForgrounOn"), true);
        preset.setValue(QStringLiteral("AudioLanguageSetting/AudioDeutschChecked"), false);
        preset.setValue(QStringLiteral("ZoomSetting/ZoomInactiveChecked"), true);
    }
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

int main(int argc, char **argv) {
    ::zeb::uitest::prepareEnvironment();
    // A main written out, because this program runs on GlobalApplication where ZEB_QTEST_MAIN
    // creates a plain QApplication. It has no branch for children: a passing child leaves through
    // endChild before run returns.
    GlobalApplication application(argc, argv);
    TestZebPlayerInput test;
    return ::zeb::uitest::run(&test, argc, argv);
}

#include "tst_zebplayer_input.moc"
