// The main window's child views on the X display: the media panel beside the main-menu button, the
// settings pages at the window's right edge wherever the window stands, the manual scan's way out,
// one main-menu child and one settings child at a time under random show slots, every view the
// menus keep hidden opened through its show slot and closed by its own way back, the hover zones and
// the event filter's rows. Each case builds the window in a child process of its own.
//
// The middleware's command entries are wrapped at link time (--wrap): the cases count what the
// window sends.

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QScreen>
#include <QSet>
#include <QStackedWidget>
#include <QWebFrame>
#include <QWebView>
#include <QtTest>

#include <functional>
#include <mutex>
#include <vector>

#include "audioandvideosettingview.h"
#include "channeldetailedinfoview.h"
#include "channelsortingview.h"
#include "commonsettingview.h"
#include "globalapplication.h"
#include "mailmessagelist.h"
#include "mainmenu.h"
#include "mainmenubutton.h"
#include "manualsearchview.h"
#include "autosearchview.h"
#include "channelsbt.h"
#include "mediainfoview.h"
#include "messagebox.h"
#include "nosignallayer.h"
#include "playlist.h"
#include "programstart.h"
#include "progressview.h"
#include "search.h"
#include "searchchannelview.h"
#include "searchview.h"
#include "settingview.h"
#include "solvanetvserviceview.h"
#include "swupdatesview.h"
#include "tst_zebplayer_support.h"
#include "tvguideview.h"
#include "ui_commonsettingview.h"
#include "ui_manualsearchview.h"
#include "ui_mainmenubutton.h"
#include "ui_zebplayer.h"
#include "viocecontralbt.h"
#include "zapper.h"
#include "zeb_uitest.h"
#include "zebfaqandsupportview.h"
#include "zebmanualview.h"
#include "zebteletextview.h"
#include "zebteletextviewport.h"
#include "zebupmediaview.h"

// ---- The wrapped command entries ----

namespace {

// One recorded call into a wrapped entry. The payload isn't kept, so the cases can tell how often
// a command went out and through which entry, but not with what data.
struct SentCommand {
    bool scan;  // SEARCH_SendCmd, else ZAPPER_SendMsg
    u32 cmd;
};

// Guards g_sent. The wrappers run on whatever thread calls the middleware, while the case reads
// the record from its own thread.
std::mutex g_sentMutex;
std::vector<SentCommand> g_sent;

// Hands over the record and empties it in one step by swapping with an empty vector under the
// lock. The cases call it twice: once before the action to drop what the setup sent, and once
// after it to read what the action sent. A command recorded between the two calls belongs to the
// action.
std::vector<SentCommand> takeSent() {
    std::lock_guard<std::mutex> lock(g_sentMutex);
    std::vector<SentCommand> sent;
    sent.swap(g_sent);
    return sent;
}

// Adds one for an entry when both the route and the number match, so a zapper command with the
// same number as a scan command isn't counted with it. The comparison yields a bool, which adds 0
// or 1.
int countSent(const std::vector<SentCommand> &sent, bool scan, u32 cmd) {
    int n = 0;
    for (const SentCommand &c : sent) n += c.scan == scan && c.cmd == cmd;
    return n;
}

}  // namespace

extern "C" {
// With --wrap the linker sends calls of SEARCH_SendCmd to __wrap_SEARCH_SendCmd and resolves
// __real_SEARCH_SendCmd to the original function. The names must match these prefixes exactly,
// which is why the declarations stand in extern "C": C++ name mangling would break the link.
int __real_SEARCH_SendCmd(u32 cmd, const void *data, u32 length);
int __real_ZAPPER_SendMsg(u32 cmd, const void *data, u32 length);

// Records the command and then passes it on unchanged, returning the real entry's result, so the
// window sees the middleware's own answer. The record is made before the call and therefore holds
// the attempt, whatever the result.
int __wrap_SEARCH_SendCmd(u32 cmd, const void *data, u32 length) {
    {
        // The inner block releases the lock before the real entry runs. std::mutex isn't
        // recursive, so holding it across the call would deadlock if that call came back into a
        // wrapped entry on the same thread.
        std::lock_guard<std::mutex> lock(g_sentMutex);
        g_sent.push_back({true, cmd});
    }
    return __real_SEARCH_SendCmd(cmd, data, length);
}

// The same for the zapper's entry. The false in the record is what lets countSent keep the two
// routes apart.
int __wrap_ZAPPER_SendMsg(u32 cmd, const void *data, u32 length) {
    {
        std::lock_guard<std::mutex> lock(g_sentMutex);
        g_sent.push_back({false, cmd});
    }
    return __real_ZAPPER_SendMsg(cmd, data, length);
}
}

namespace {

// The window size that the zone rows and the filter's test points are worked out for. The literal
// coordinates in childZones hold for 1338 x 753 and must be worked out again if these change.
constexpr int kWidth = 1338;
constexpr int kHeight = 753;
// The upper limit for one wait, not a fixed delay: the waits poll a condition, so a large value
// costs time when a check is about to fail and not when it passes.
constexpr int kPaintWaitMs = 20000;
constexpr int kRandomShows = 200;

using zeb::uitest::waitFor;

// What a view shows as text: its visible labels, buttons, entries' hints and list rows.
QStringList visibleTexts(QWidget *view) {
    // Walks the whole tree below the view. The callers look for a text with QStringList::contains,
    // which compares whole entries, so a label must carry exactly the expected string and not
    // merely include it.
    QStringList texts;
    for (QWidget *child : view->findChildren<QWidget *>()) {
        // isVisible is false as well for a widget whose parent is hidden. This leaves out the
        // pages of a stacked widget that aren't current, so a text found here stands on the page
        // being shown.
        if (!child->isVisible()) continue;
        if (auto *label = qobject_cast<QLabel *>(child)) texts << label->text();
        if (auto *button = qobject_cast<QAbstractButton *>(child)) texts << button->text();
        // The placeholder is taken rather than the typed text, because an empty search field shows
        // its prompt that way.
        if (auto *edit = qobject_cast<QLineEdit *>(child)) texts << edit->placeholderText();
        if (auto *list = qobject_cast<QListWidget *>(child)) {
            for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
        }
        // A web page has no child labels to read, so its text comes from the main frame. It is
        // empty until the page has loaded, which is why the caller polls this function instead of
        // calling it once.
        if (auto *web = qobject_cast<QWebView *>(child)) texts << web->page()->mainFrame()->toPlainText();
    }
    return texts;
}

// The screen's pixels under a widget, clipped to the screen.
QImage shotOf(QWidget *view) {
    // Window 0 means the whole screen, so the shot holds what really shows at that place,
    // including anything lying on top of the view. The rectangle is cut to the screen first
    // because a view may reach past its edge.
    QScreen *screen = view->screen();
    const QRect onScreen = QRect(view->mapToGlobal(QPoint(0, 0)), view->size()) & screen->geometry();
    return screen->grabWindow(0, onScreen.x(), onScreen.y(), onScreen.width(), onScreen.height()).toImage();
}

// Looks at every second pixel in both directions, about a quarter of them, which is enough to tell
// a painted view from a flat area. A result of 1 means a single colour, and a null image gives 0
// because its width and height are 0.
int colourCount(const QImage &shot) {
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 2) {
        for (int x = 0; x < shot.width(); x += 2) colours.insert(shot.pixel(x, y));
    }
    return colours.size();
}

}  // namespace

// The same binary plays two parts. In the parent, inChild starts one process for each row and the
// child cases skip themselves; in a child process inChild skips and the named case does the work.
// A case therefore starts with the isChild check, builds its own window and finishes with
// endChild.
class TestZebPlayerViews : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void inChild_data();
    void inChild();

    void childMediaPanelBesideTheButton();
    void childPagesEndAtTheRightEdge();
    void childManualScanWayOut();
    void childEntriesDuringAManualScan();
    void childOneChildAtATime();
    void childHiddenViewsOpenAndClose();
    void childZones();
    void childFilterRows();
    void childBoxAndOverlay();
    void childOpenAndCloseLeavesNoObjects();

private:
    // A window of 1338 x 753 at (0, 0) shown on the video page.
    static std::unique_ptr<ZebPlayer> shownWindow();
    // Declared noreturn because the process ends inside it. Nothing placed after the call in a
    // case would run.
    [[noreturn]] static void endChild();
    static void sendMouse(QWidget *target, QEvent::Type type, QPoint inWindow, ZebPlayer *w);
};

// Runs in the parent and in each child. The menus setting is applied in both, while the bundle is
// installed by the parent before it starts the first child, and the children return early.
void TestZebPlayerViews::initTestCase() {
    zeb::uitest::closeModuleMenusAsShown();
    if (zeb::uitest::isChild()) return;
    QVERIFY(zeb::uitest::installBuiltBundle());
}

// A new child case must be named here as well as declared as a slot. Without a row it is only
// skipped in the parent's run and no process is started for it. The string must equal the slot's
// name.
void TestZebPlayerViews::inChild_data() {
    QTest::addColumn<QString>("function");
    for (const char *name : {"childMediaPanelBesideTheButton", "childPagesEndAtTheRightEdge", "childManualScanWayOut",
                             "childEntriesDuringAManualScan", "childOneChildAtATime", "childHiddenViewsOpenAndClose",
                             "childZones", "childFilterRows", "childBoxAndOverlay", "childOpenAndCloseLeavesNoObjects"}) {
        QTest::newRow(name) << QString::fromLatin1(name);
    }
}

void TestZebPlayerViews::inChild() {
    // Keeps a child from starting further children, should it reach this slot.
    if (zeb::uitest::isChild()) QSKIP("the parent's case");
    QFETCH(QString, function);
    // The child's exit code is the whole result: 0 passes. The display is larger than the biggest
    // window used by the cases, 1920 x 1040, so no size asked for exceeds the screen.
    QCOMPARE(zeb::uitest::runOnOwnDisplay(function, QStringLiteral("1920x1080"), 480000), 0);
}

// Turns the state of the running case into the exit code that inChild compares with 0. A failed
// QVERIFY or QCOMPARE returns from the case before reaching this call, and that failure then goes
// out through the return value of main.
void TestZebPlayerViews::endChild() { ProgramExit(QTest::currentTestFailed() ? 1 : 0); }

// Sets position, size and current page before show, so the first layout already has the final
// values. It returns null if the window isn't exposed in time, so each caller must check the
// pointer before using it.
std::unique_ptr<ZebPlayer> TestZebPlayerViews::shownWindow() {
    std::unique_ptr<ZebPlayer> window = zeb::uitest::buildWindow();
    zeb::uitest::leaveFirstRun(window.get());
    window->move(0, 0);
    window->resize(kWidth, kHeight);
    window->ui->stackedWidget->setCurrentWidget(window->ui->ViedeoWidget);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) return nullptr;
    // Lets the events queued by showing the window run before a case begins to measure.
    QCoreApplication::processEvents();
    return window;
}

// Takes the point in window coordinates and delivers the event straight to the target, without
// asking which widget lies under that point. A covered or hidden target gets it too, and event
// filters installed on the target see it first. The target must be the window itself or one of its
// descendants, since mapFrom walks up the parents to w.
void TestZebPlayerViews::sendMouse(QWidget *target, QEvent::Type type, QPoint inWindow, ZebPlayer *w) {
    const QPoint local = target->mapFrom(w, inWindow);
    // Follows Qt's convention: a move has no causing button, and a release no longer lists its
    // button among those held. A press has the left button in both values.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent event(type, local, w->mapToGlobal(inWindow), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// ---- The media panel ----

void TestZebPlayerViews::childMediaPanelBesideTheButton() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    QWidget *mainBt = w->m_pMainMenuButton->ui->MainBt;
    // Read before the loop, because setFixedWidth overwrites the minimum width. After the first
    // row the form's own value could no longer be read from the button.
    const int formB = mainBt->minimumWidth();
    struct Row {
        int b;  // 0: the form's own width
        QSize window;
        int width;
        int x;
    };
    // The panel fills what the button leaves, after a gap of two pixels. With a button of 40 in a
    // window of 1338 it starts at 40 + 2 = 42 and is 1338 - 42 = 1296 wide, so it ends at the
    // window's right edge. The rows with b = 0 use the same sum with the form's width.
    const Row rows[] = {{40, {1338, 753}, 1296, 42},
                        {40, {1600, 900}, 1558, 42},
                        {0, {1338, 753}, 1338 - formB - 2, formB + 2},
                        {0, {1920, 1040}, 1920 - formB - 2, formB + 2}};
    for (const Row &row : rows) {
        const QByteArray name = QByteArray::number(row.b) + " in " + QByteArray::number(row.window.width()) + 'x' +
                                QByteArray::number(row.window.height());
        // Set in each row, also for the form's own width, because the 40 of an earlier row would
        // otherwise stay.
        if (row.b) mainBt->setFixedWidth(row.b);
        else mainBt->setFixedWidth(formB);
        // Shown at the size, and laid out again by a resize to it from another size.
        for (bool byResize : {false, true}) {
            w->HideChildrenWindow();
            // The second pass opens the panel at 1250 x 720, which is none of the sizes in the
            // rows, so the later resize really changes the size and the layout has to follow with
            // the panel open.
            w->resize(byResize ? QSize(1250, 720) : row.window);
            // A resize of a top-level window on X takes effect after a round trip to the server,
            // so the size is waited for before the panel is opened or measured.
            QVERIFY(waitFor([&] { return w->size() == (byResize ? QSize(1250, 720) : row.window); }, kPaintWaitMs));
            w->MoreInfoBtClicked();
            if (byResize) {
                w->resize(row.window);
                QVERIFY(waitFor([&] { return w->size() == row.window; }, kPaintWaitMs));
            }
            QWidget *panel = w->m_pMediaInfoView;
            QVERIFY2(panel->isVisible(), name.constData());
            // Makes sure that the button has the width the row was worked out for. Otherwise a
            // wrong panel width could come from the button and not from the panel's layout.
            QCOMPARE(mainBt->width(), row.b ? row.b : formB);
            QCOMPARE(panel->width(), row.width);
            QCOMPARE(panel->x(), row.x);
            // Its bottom row one pixel below the window's last one.
            QCOMPARE(panel->y() + panel->height() - 1, row.window.height());
            // Opening the panel must leave the main-menu button flagged as shown and the progress
            // view flagged as hidden.
            QVERIFY(w->OverlayShown(w->m_pMainMenuButton));
            QVERIFY(!w->OverlayShown(w->m_pProgressView));
        }
    }
    endChild();
}

// ---- The settings pages' right edge ----

void TestZebPlayerViews::childPagesEndAtTheRightEdge() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    // One settings page: how to open it, the widget that shows it, and the menu it is attached to.
    // Several rows share m_pCommonSettingView, where the slot picks the page inside it.
    struct Page {
        const char *name;
        std::function<void()> show;
        QWidget *view;
        QWidget *menu;  // the menu whose unpainted strip it covers
    };
    const std::vector<Page> pages = {
        {"audio stream", [w] { w->ShowAudioStreamSettingView(); }, w->m_pCommonSettingView, w->m_pAudioAndVideoSettingView},
        {"subtitle", [w] { w->ShowSubtitleLanguageSettingView(); }, w->m_pCommonSettingView, w->m_pAudioAndVideoSettingView},
        {"zoom", [w] { w->ShowZoomSettingView(); }, w->m_pCommonSettingView, w->m_pAudioAndVideoSettingView},
        {"aspect ratio", [w] { w->ShowAspectRatioSettingView(); }, w->m_pCommonSettingView, w->m_pAudioAndVideoSettingView},
        {"hardware", [w] { w->ShowHardwareAccelerationView(); }, w->m_pCommonSettingView, w->m_pAudioAndVideoSettingView},
        {"foreground", [w] { w->ShowForgrounSettingView(); }, w->m_pCommonSettingView, w->m_pAudioAndVideoSettingView},
        {"teletext", [w] { w->ShowTeleTextSetting(); }, w->m_pCommonSettingView, w->m_pSettingView},
        {"language", [w] { w->ShowOSDLanguageSettingView(); }, w->m_pCommonSettingView, w->m_pSettingView},
        {"sorting", [w] { w->ShowChannelSortingView(); }, w->m_pChannelSortingView, w->m_pSettingView},
        {"faq", [w] { w->ShowZebFAQAndSupportView(); }, w->m_pZebFAQAndSupportView, w->m_pSettingView},
        {"manual", [w] { w->ShowZebManualView(); }, w->m_pZebManualView, w->m_pSettingView},
        {"service", [w] { w->ShowSolvaneTVServiceView(); }, w->m_pSolvaneTVServiceView, w->m_pSettingView},
    };
    // Positions away from the origin show up a mix of window and screen coordinates, which would
    // go unnoticed at (0, 0). The places leave room on the 1920 x 1080 display for the later
    // growth by 100 x 40: the last one reaches down to 300 + 730 + 40 = 1070.
    const QRect places[] = {{0, 0, 1338, 753}, {300, 200, 1338, 753}, {517, 61, 1200, 720}, {5, 300, 1400, 730}};
    for (const QRect &place : places) {
        w->setGeometry(place);
        QVERIFY(waitFor([&] { return w->geometry() == place; }, kPaintWaitMs));
        for (const Page &page : pages) {
            const QByteArray name = QByteArray(page.name) + " at " + QByteArray::number(place.x()) + ',' +
                                    QByteArray::number(place.y());
            w->HideChildrenWindow();
            // The page stands against a menu, so the menu has to be open first. For the pages of
            // the audio and video menu that takes two steps, the settings menu and then the second
            // menu.
            w->ShowSettingView();
            if (page.menu == w->m_pAudioAndVideoSettingView) w->ShowAudioVideoSettingView();
            page.show();
            // Shown at this size, then laid out again after a resize there and back.
            for (int pass = 0; pass < 2; ++pass) {
                QVERIFY2(page.view->isVisible(), name.constData());
                // The page's right edge in the window's own coordinates. The next check repeats it
                // in screen coordinates, where the window's position comes in too.
                QCOMPARE(page.view->x() + page.view->width(), w->width());
                QCOMPARE(page.view->mapToGlobal(QPoint(page.view->width(), 0)).x(),
                         w->mapToGlobal(QPoint(w->width(), 0)).x());
                // The page starts inside the menu by the width of the strip, not at the menu's
                // right edge. Its top and height must equal the menu's, so that the two look like
                // one panel.
                QCOMPARE(page.view->x(), page.menu->x() + page.menu->width() - SettingView::kUnpaintedStrip);
                QCOMPARE(page.view->y(), page.menu->y());
                QCOMPARE(page.view->height(), page.menu->height());
                // The settings menu stays over the strip its child views overlap.
                QCOMPARE(w->childAt(w->m_pSettingView->geometry().topRight() + QPoint(-2, 2)) != nullptr, true);
                // childAt returns the deepest widget at a point. If the menu is on top there, that
                // is either something inside the menu or the menu itself, and isAncestorOf is
                // false for the widget itself, so both cases are asked for.
                QVERIFY(w->m_pSettingView->isAncestorOf(w->childAt(w->m_pSettingView->geometry().center())) ||
                        w->childAt(w->m_pSettingView->geometry().center()) == w->m_pSettingView);
                // Only the first pass resizes. A window of 1338 x 753 goes to 1438 x 793 and back,
                // and the second pass then expects the same positions as before, now produced by
                // the resize path and not by the show slot.
                if (pass == 0) {
                    w->resize(place.width() + 100, place.height() + 40);
                    QVERIFY(waitFor([&] { return w->width() == place.width() + 100; }, kPaintWaitMs));
                    w->resize(place.size());
                    QVERIFY(waitFor([&] { return w->size() == place.size(); }, kPaintWaitMs));
                }
            }
        }
    }
    endChild();
}

// ---- The manual scan's way out ----

void TestZebPlayerViews::childManualScanWayOut() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    // Watching a list of five: a tune is zapper command 0 (switch and decode).
    PlayListDataBase *custom = PlayListDataBase::GetCustomPlayList();
    // The entries are added before the play list is created from them below, so the list has five
    // rows when the index is set.
    for (int i = 0; i < 5; ++i) {
        const service_info_t service = zeb::uitest::namedService(i);
        custom->AddNode(w->NewEntry(service));
    }
    {
        // The play list mutex is held only while the list is made. The block ends before the rows
        // run, so leaving a page doesn't meet a lock still held by this case.
        std::lock_guard<PlayListMutex> lock(g_PlayListMutex);
        w->ZebPlayerCreatePlayList(1);
    }
    // The third of the five rows is marked as being watched. This gives the window something to
    // tune back to when a scan page closes, which the tunes column counts.
    w->m_nCurrentIndex = 2;
    w->m_bPlayStarted = true;
    // One way of leaving the page, with the number of commands expected from it.
    struct Row {
        const char *name;
        bool shown;  // the page is open before
        std::function<void()> leave;
        int scanExits;
        int zapperResets;
        int tunes;
    };
    // The counts add up. Closing an open page sends one scan exit, one reset and one tune, as the
    // timer row shows; the Exit click alone sends one exit and one reset, as on the hidden page.
    // Exit on an open page gives both together: 2, 2 and 1. Hiding a hidden page sends nothing.
    const Row rows[] = {
        {"Exit", true, [w] { w->ChannelExitClicked(); }, 2, 2, 1},
        {"the found-channels timer", true, [w] { w->HideManualSearch.start(1); }, 1, 1, 1},
        {"hide of a hidden page", false, [w] { w->HideMannualSearchView(); }, 0, 0, 0},
        {"Exit on a hidden page", false, [w] { w->ChannelExitClicked(); }, 1, 1, 0},
    };
    for (const Row &row : rows) {
        if (row.shown) w->ShowMannualSearchView();
        QCOMPARE(w->OverlayShown(w->m_pManualSearchView), row.shown);
        // Drops the commands sent while the page was opening, so that the counts below cover the
        // leaving only.
        takeSent();
        row.leave();
        // Both conditions are needed. In the timer row the page is still open when leave returns
        // and closes when the timer fires; in the other rows a timer still running could send
        // commands after the count was taken.
        QVERIFY2(waitFor([&] { return !w->m_pManualSearchView->isVisible() && !w->HideManualSearch.isActive(); },
                         kPaintWaitMs),
                 row.name);
        QCoreApplication::processEvents();
        const std::vector<SentCommand> sent = takeSent();
        QCOMPARE(countSent(sent, true, SEARCH_CMD_EXIT), row.scanExits);
        QCOMPARE(countSent(sent, false, ZAPPER_CMD_RESET), row.zapperResets);
        // Either of the two switch commands counts as a tune, so the row holds whichever one the
        // window picks.
        QCOMPARE(countSent(sent, false, ZAPPER_CMD_SWITCH_AND_DECODE) + countSent(sent, false, ZAPPER_CMD_SWITCH),
                 row.tunes);
    }

    // The automatic page's exit tunes the row again and opens the list as its tab does.
    w->ShowAutoSearchView();
    takeSent();
    w->HideAutoSearchView();
    QVERIFY(!w->m_pAutoSearchView->isVisible());
    // No wait comes before this check: the tune must have been recorded by the time
    // HideAutoSearchView returns.
    QCOMPARE(countSent(takeSent(), false, ZAPPER_CMD_SWITCH_AND_DECODE), 1);
    QVERIFY(w->m_pPlayList->isVisible());
    QVERIFY(w->m_pMainMenuButton->isVisible());
    QVERIFY(!w->m_pChannelsBt->isVisible());
    endChild();
}

// ---- The entries changed while a manual scan runs ----

// Any new entry ends the running scan: a frequency that can be tuned by tuning there, one that
// cannot by a cancel. The page never stops showing a scan that still runs.
void TestZebPlayerViews::childEntriesDuringAManualScan() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    ManualSearchView *page = w->m_pManualSearchView;
    // The case types into the combo box's line edit with real key events, so the page reacts to
    // each change as it does for a user.
    QLineEdit *frequency = page->ui->FrequencyComboBox->lineEdit();
    // What is typed during a running scan and what must follow. In the last field, true means that
    // the page shows a hint text.
    struct Row {
        const char *typed;
        int locks;
        int cancels;
        int state;
        bool hint;
    };
    // The counts stand for the whole entry, not for each key. Typing 523 takes three key presses
    // and must still send one lock and no cancel, while 900 takes three as well and must send one
    // cancel.
    const Row rows[] = {
        {"", 0, 1, ManualSearchView::NoStick, true},
        {"abc", 0, 1, ManualSearchView::NoStick, true},
        {"900", 0, 1, ManualSearchView::NoStick, true},
        {"523", 1, 0, ManualSearchView::Ready, false},
    };
    for (const Row &row : rows) {
        w->ShowMannualSearchView();
        // Brings each row to the same start: an empty field, then 482, which must make the page
        // ready, and then a scan that is running.
        frequency->clear();
        QTest::keyClicks(frequency, QStringLiteral("482"));
        QCOMPARE(page->SearchState(), int(ManualSearchView::Ready));
        page->ui->StartSearchBt->click();
        QCOMPARE(page->SearchState(), int(ManualSearchView::Searching));
        // The start of the scan has sent commands of its own, and they must not be counted with
        // those caused by the new entry.
        takeSent();
        // Typed over the whole field, or the field emptied.
        frequency->selectAll();
        // Typing an empty string would send no key at all, so the empty row deletes the selected
        // text instead.
        if (*row.typed) {
            QTest::keyClicks(frequency, QString::fromLatin1(row.typed));
        } else {
            QTest::keyClick(frequency, Qt::Key_Delete);
        }
        const std::vector<SentCommand> sent = takeSent();
        QVERIFY2(countSent(sent, true, SEARCH_CMD_MANUAL_LOCK) == row.locks, row.typed);
        QVERIFY2(countSent(sent, true, SEARCH_CMD_MANUAL_CANCEL) == row.cancels, row.typed);
        QVERIFY2(page->SearchState() == row.state, row.typed);
        // True when the label has text and a hint is expected, or has none and none is expected.
        QVERIFY2(page->ui->blankLabel->text().isEmpty() != row.hint, row.typed);
        // In all four rows the button area is back on its start page, so the page no longer
        // presents a running scan.
        QVERIFY(page->ui->SearchButtonStae->currentWidget() == page->ui->StartSearchPage);
        w->HideMannualSearchView();
    }
    endChild();
}

// ---- One child at a time ----

void TestZebPlayerViews::childOneChildAtATime() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    // The slots the random walk draws from, with their names for the failure message. The draw is
    // by index, so adding, removing or moving a row changes the walk that a seed produces.
    const std::vector<std::pair<const char *, std::function<void()>>> shows = {
        {"ShowMainMenu", [w] { w->ShowMainMenu(); }},
        {"MainButtonClicked", [w] { w->MainButtonClicked(); }},
        {"ShowMainMenuBt", [w] { w->ShowMainMenuBt(); }},
        {"MoreInfoBtClicked", [w] { w->MoreInfoBtClicked(); }},
        {"ShowSearchView", [w] { w->ShowSearchView(); }},
        {"ShowSettingView", [w] { w->ShowSettingView(); }},
        {"ShowTvGuideView", [w] { w->ShowTvGuideView(); }},
        {"ShowChannelSearchView", [w] { w->ShowChannelSearchView(); }},
        {"ShowChannelSortingView", [w] { w->ShowChannelSortingView(); }},
        {"ShowTeleTextSetting", [w] { w->ShowTeleTextSetting(); }},
        {"ShowOSDLanguageSettingView", [w] { w->ShowOSDLanguageSettingView(); }},
        {"ShowAudioVideoSettingView", [w] { w->ShowAudioVideoSettingView(); }},
        {"ShowSWUpdatesView", [w] { w->ShowSWUpdatesView(); }},
        {"ShowZebFAQAndSupportView", [w] { w->ShowZebFAQAndSupportView(); }},
        {"ShowZebManualView", [w] { w->ShowZebManualView(); }},
        {"ShowSolvaneTVServiceView", [w] { w->ShowSolvaneTVServiceView(); }},
        {"ShowAudioStreamSettingView", [w] { w->ShowAudioStreamSettingView(); }},
        {"ShowSubtitleLanguageSettingView", [w] { w->ShowSubtitleLanguageSettingView(); }},
        {"ShowZoomSettingView", [w] { w->ShowZoomSettingView(); }},
        {"ShowAspectRatioSettingView", [w] { w->ShowAspectRatioSettingView(); }},
        {"ShowHardwareAccelerationView", [w] { w->ShowHardwareAccelerationView(); }},
        {"ShowForgrounSettingView", [w] { w->ShowForgrounSettingView(); }},
    };
    const std::vector<QWidget *> mainChildren = {w->m_pSearchView, w->m_pSettingView, w->m_pTvGuideView};
    Ui::CommonSettingView *pages = w->m_pCommonSettingView->ui.get();
    // Counts the visible views that exclude one another beside the settings menu. The list needs
    // its type written out, because the pointers have different classes and no common type would
    // be deduced.
    const auto settingsChildren = [&] {
        int n = 0;
        for (QWidget *view : std::initializer_list<QWidget *>{
                 w->m_pSearchChannelView, w->m_pChannelSortingView, w->m_pAudioAndVideoSettingView, w->m_pSWUpdatesView,
                 w->m_pZebFAQAndSupportView, w->m_pZebManualView, w->m_pSolvaneTVServiceView}) {
            n += view->isVisible();
        }
        // The teletext and language pages stand beside the settings menu; the others belong to the
        // audio and video menu.
        const QWidget *page = pages->SettingStacked->currentWidget();
        // One widget serves both menus, so its current page decides. The zoom page open beside the
        // audio and video menu gives 1, for the menu alone, whereas the teletext page left open
        // next to the sorting view would give 2 and fail.
        n += w->m_pCommonSettingView->isVisible() && (page == pages->TeleTextSetting || page == pages->OSDLanguageSettingView);
        return n;
    };
    // The views for which the window's own shown flag is compared with the real visibility after
    // each step.
    const std::vector<QWidget *> flagged = {w->m_pMainMenu, w->m_pMainMenuButton, w->m_pMediaInfoView,
                                            w->m_pSearchView, w->m_pSettingView, w->m_pTvGuideView,
                                            w->m_pSearchChannelView, w->m_pChannelSortingView,
                                            w->m_pAudioAndVideoSettingView, w->m_pCommonSettingView,
                                            w->m_pSWUpdatesView, w->m_pZebFAQAndSupportView, w->m_pZebManualView,
                                            w->m_pSolvaneTVServiceView};
    // Fixed seeds make the walks repeatable: a failure comes back with the same seed. Three seeds
    // with 200 shows each give 600 steps.
    for (quint32 seed : {65u, 130u, 7u}) {
        QRandomGenerator random(seed);
        QStringList trail;
        for (int step = 0; step < kRandomShows; ++step) {
            // bounded excludes its upper limit, so the index runs from 0 to size - 1.
            const auto &show = shows[random.bounded(static_cast<quint32>(shows.size()))];
            trail << QLatin1String(show.first);
            show.second();
            // Keeps the last 300 characters of the trail, so the message ends with the slot that
            // broke the rule and shows those called shortly before it.
            const QByteArray where = "seed " + QByteArray::number(seed) + ": " + trail.join(QLatin1Char(' ')).right(300).toUtf8();
            int shownMain = 0;
            for (QWidget *view : mainChildren) shownMain += view->isVisible();
            QVERIFY2(shownMain <= 1, where.constData());
            QVERIFY2(settingsChildren() <= 1, where.constData());
            for (QWidget *view : flagged) {
                // No events are processed between the slot and this check, so flag and visibility
                // must already agree when the slot returns.
                QVERIFY2(w->OverlayShown(view) == view->isVisible(),
                         (where + " / " + view->metaObject()->className()).constData());
            }
        }
        // One call must close all the listed views, whatever combination the walk ended in. It
        // also gives the next seed an empty start, so its trail alone explains a failure.
        w->HideChildrenWindow();
        for (QWidget *view : flagged) QVERIFY2(!view->isVisible(), view->metaObject()->className());
    }
    endChild();
}

// ---- Objects left by opening and closing ----

namespace {

// The window's objects by class, and every widget of the application.
QMap<QByteArray, int> objectsByClass(ZebPlayer *w) {
    // Objects given to deleteLater stay alive until their event is delivered. Delivering those
    // events here keeps objects that are already on their way out from being counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QMap<QByteArray, int> counts;
    // findChildren goes through the whole tree. A class without Q_OBJECT is counted under its
    // nearest base that has it.
    for (const QObject *object : w->findChildren<QObject *>()) ++counts[object->metaObject()->className()];
    // Widgets without the window as an ancestor, such as separate top-level ones, aren't found by
    // the walk above, so the application's total is kept too. The parentheses keep the key apart
    // from real class names.
    counts["(widgets)"] = QApplication::allWidgets().size();
    return counts;
}

// Goes through the names of both maps, because a class may be missing from one of them; value
// gives 0 for it. One label left behind in each of five rounds would read like "QLabel 12->17".
QByteArray difference(const QMap<QByteArray, int> &before, const QMap<QByteArray, int> &after) {
    QByteArray text;
    QSet<QByteArray> names;
    for (auto it = before.begin(); it != before.end(); ++it) names << it.key();
    for (auto it = after.begin(); it != after.end(); ++it) names << it.key();
    for (const QByteArray &name : names) {
        if (before.value(name) != after.value(name)) {
            text += name + ' ' + QByteArray::number(before.value(name)) + "->" + QByteArray::number(after.value(name)) + ' ';
        }
    }
    return text;
}

}  // namespace

// Every view opened through its show slot and closed by its hide slot, round after round: a round
// after the first leaves the window with the objects it had.
void TestZebPlayerViews::childOpenAndCloseLeavesNoObjects() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    // Each show is paired with the slot that closes the same view. Where a row uses
    // HideChildrenWindow, the view is closed with the rest of the window's children.
    const std::vector<std::pair<std::function<void()>, std::function<void()>>> views = {
        {[w] { w->MainButtonClicked(); }, [w] { w->HideChildrenWindow(); }},
        {[w] { w->ChannelsBtClicked(); }, [w] { w->HideChildrenWindow(); }},
        {[w] { w->MoreInfoBtClicked(); }, [w] { w->HideChildrenWindow(); }},
        {[w] { w->ShowSearchView(); }, [w] { w->HideSearchView(); }},
        {[w] { w->ShowTvGuideView(); }, [w] { w->HideTvGuideView(); }},
        {[w] { w->ShowSettingView(); }, [w] { w->HideSettingView(); }},
        {[w] { w->ShowChannelSearchView(); }, [w] { w->HideChannelSearchView(); }},
        {[w] { w->ShowChannelSortingView(); }, [w] { w->HideChannelSortingView(); }},
        {[w] { w->ShowTeleTextSetting(); }, [w] { w->HideTeleTextSetting(); }},
        {[w] { w->ShowOSDLanguageSettingView(); }, [w] { w->HideOSDLanguageSettingView(); }},
        {[w] { w->ShowAudioVideoSettingView(); }, [w] { w->HideAudioVideoSettingView(); }},
        {[w] { w->ShowAudioStreamSettingView(); }, [w] { w->HideAudioStreamSettingView(); }},
        {[w] { w->ShowAspectRatioSettingView(); }, [w] { w->HideAspectRatioSettingView(); }},
        {[w] { w->ShowSWUpdatesView(); }, [w] { w->HideSWUpdatesView(); }},
        {[w] { w->ShowZebFAQAndSupportView(); }, [w] { w->HideZebFAQAndSupportView(); }},
        {[w] { w->ShowZebManualView(); }, [w] { w->HideZebManualView(); }},
        {[w] { w->ShowSolvaneTVServiceView(); }, [w] { w->HideSolvaneTVServiceView(); }},
        {[w] { w->ShowMannualSearchView(); }, [w] { w->HideMannualSearchView(); }},
        {[w] { w->ShowTeletextView(); }, [w] { w->HideTeletextView(); }},
        {[w] { w->ShowZebSignalInfoView(); }, [w] { w->HideZebSignalInfoView(); }},
        {[w] { w->ShowSettingView(); w->ShowMailMessageList(); }, [w] { w->HideChildrenWindow(); }},
    };
    // Events run after each opening and each closing, so that work queued by one slot is done
    // before the next one starts. The last hide closes what the single slots left open, and each
    // round begins from the same state.
    const auto round = [&] {
        for (const auto &view : views) {
            view.first();
            QCoreApplication::processEvents();
            view.second();
            QCoreApplication::processEvents();
        }
        w->HideChildrenWindow();
        QCoreApplication::processEvents();
    };
    // The first round isn't measured, because views may create parts on first use and keep them.
    // From then on the numbers must stand still.
    round();
    const QMap<QByteArray, int> before = objectsByClass(w);
    // Five rounds make a small remainder plain: one object left per round shows up as a difference
    // of 5.
    for (int i = 0; i < 5; ++i) round();
    const QMap<QByteArray, int> after = objectsByClass(w);
    QVERIFY2(before == after, difference(before, after).constData());
    endChild();
}

// ---- The hidden views ----

void TestZebPlayerViews::childHiddenViewsOpenAndClose() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    Ui::CommonSettingView *pages = w->m_pCommonSettingView->ui.get();
    const QString eventName = QStringLiteral("Abendnachrichten am Fluss");
    // Looks up the expected text by context, source and disambiguation, so the comparison also
    // holds when a translation is loaded. The three must match those used by the view, or the
    // source text comes back.
    const auto tr = [](const char *context, const char *source, const char *disambiguation = nullptr) {
        return QCoreApplication::translate(context, source, disambiguation);
    };
    // Aims below the middle, at 1/2 + 1/3 = 5/6 of the menu's height, so 500 down in a menu 600
    // high. geometry() is relative to the parent and is used here as window coordinates, which is
    // right for a direct child of the window.
    const auto releaseOn = [w](QWidget *menu) {
        sendMouse(menu, QEvent::MouseButtonRelease, menu->geometry().center() + QPoint(0, menu->height() / 3), w);
    };
    // The main menu's and the settings menu's children open as from the menus: the main menu column
    // (and the settings menu), then the slot. With the column and a page up to the right edge no
    // picture is left: the way back is a release on an empty part of the column.
    const auto fromColumn = [w](void (ZebPlayer::*show)()) {
        return [w, show] {
            w->ShowMainMenu();
            (w->*show)();
        };
    };
    const auto fromSettings = [w](void (ZebPlayer::*show)()) {
        return [w, show] {
            w->ShowMainMenu();
            w->ShowSettingView();
            (w->*show)();
        };
    };
    // Opens the chain in order: column, settings menu, audio and video menu, then the page. The
    // rows using it close the page by a release on the audio and video menu.
    const auto audioVideoPage = [w](void (ZebPlayer::*show)()) {
        return [w, show] {
            w->ShowMainMenu();
            w->ShowSettingView();
            w->ShowAudioVideoSettingView();
            (w->*show)();
        };
    };
    // The middle of the column, 20 pixels above its bottom end. The point is passed as window
    // coordinates, which equal the column's own as long as it starts at the window's top left
    // corner.
    const auto releaseOnColumn = [w] {
        QWidget *column = w->m_pMainMenu;
        sendMouse(column, QEvent::MouseButtonRelease, QPoint(column->width() / 2, column->height() - 20), w);
    };
    // One view with its way in, the text that proves its content and its own way back. A row
    // leaves page null when the view isn't one of the pages in the common settings widget.
    struct Row {
        const char *name;
        std::function<void()> show;
        QWidget *view;
        QWidget *page;  // the settings pages' page that must show, or none
        QString text;   // empty: a help page with text
        std::function<void()> back;
    };
    const std::vector<Row> rows = {
        {"TV guide", fromColumn(&ZebPlayer::ShowTvGuideView), w->m_pTvGuideView, nullptr, tr("TvGuideView", "NOW"),
         releaseOnColumn},
        {"a guide event's details",
         [w, eventName] {
             w->m_pChannelDetailedInfoView->SetName(eventName);
             w->m_pChannelDetailedInfoView->SetTime(QStringLiteral("20:15 - 20:45"));
             w->ShowChannelDetailedInfoView();
         },
         w->m_pChannelDetailedInfoView, nullptr, eventName,
         [w] { w->m_pChannelDetailedInfoView->findChild<QAbstractButton *>(QStringLiteral("BackPushButton"))->click(); }},
        {"search", fromColumn(&ZebPlayer::ShowSearchView), w->m_pSearchView, nullptr,
         tr("SearchView", "What are you looking for?"), releaseOnColumn},
        {"audio and video menu", fromSettings(&ZebPlayer::ShowAudioVideoSettingView), w->m_pAudioAndVideoSettingView, nullptr,
         tr("AudioAndVideoSettingView", "AUDIO"), releaseOnColumn},
        {"audio stream page", audioVideoPage(&ZebPlayer::ShowAudioStreamSettingView), w->m_pCommonSettingView,
         pages->AudioStreamSettingView, tr("CommonSettingView", "Deutsch", "preferred audio or subtitle language"),
         [=] { releaseOn(w->m_pAudioAndVideoSettingView); }},
        {"subtitle page", audioVideoPage(&ZebPlayer::ShowSubtitleLanguageSettingView), w->m_pCommonSettingView,
         pages->SubtitleLanguageSettingView, tr("CommonSettingView", "Inactive"),
         [=] { releaseOn(w->m_pAudioAndVideoSettingView); }},
        {"zoom page", audioVideoPage(&ZebPlayer::ShowZoomSettingView), w->m_pCommonSettingView, pages->ZoomSettingView,
         tr("CommonSettingView", "Active"), [=] { releaseOn(w->m_pAudioAndVideoSettingView); }},
        {"aspect ratio page", audioVideoPage(&ZebPlayer::ShowAspectRatioSettingView), w->m_pCommonSettingView,
         pages->AspectRatioSettingView, tr("CommonSettingView", "16:9"), [=] { releaseOn(w->m_pAudioAndVideoSettingView); }},
        {"hardware acceleration page", audioVideoPage(&ZebPlayer::ShowHardwareAccelerationView), w->m_pCommonSettingView,
         pages->HardwareAccelerationView, tr("CommonSettingView", "Active"),
         [=] { releaseOn(w->m_pAudioAndVideoSettingView); }},
        {"foreground page", audioVideoPage(&ZebPlayer::ShowForgrounSettingView), w->m_pCommonSettingView,
         pages->ForgrounSettingView, tr("CommonSettingView", "ON"), [=] { releaseOn(w->m_pAudioAndVideoSettingView); }},
        {"teletext settings", fromSettings(&ZebPlayer::ShowTeleTextSetting), w->m_pCommonSettingView, pages->TeleTextSetting, tr("CommonSettingView", "TransParent"),
         [=] { releaseOn(w->m_pSettingView); }},
        {"software update", fromSettings(&ZebPlayer::ShowSWUpdatesView), w->m_pSWUpdatesView, nullptr,
         tr("SWUpdatesView", "Current player version"), releaseOnColumn},
        {"FAQ", fromSettings(&ZebPlayer::ShowZebFAQAndSupportView), w->m_pZebFAQAndSupportView, nullptr, QString(),
         releaseOnColumn},
        {"manual", fromSettings(&ZebPlayer::ShowZebManualView), w->m_pZebManualView, nullptr, QString(), releaseOnColumn},
        {"service view", fromSettings(&ZebPlayer::ShowSolvaneTVServiceView), w->m_pSolvaneTVServiceView, nullptr,
         tr("SolvaneTVServiceView", "Serial number"), releaseOnColumn},
        {"message list", [w] { w->ShowMailMessageList(); }, w->m_pMailMessageList, nullptr,
         tr("MailMessageList", "Zazuda Access"),
         [w] { w->m_pMailMessageList->findChild<QAbstractButton *>(QStringLiteral("OkButton"))->click(); }},
    };
    // Names a folder for pictures of the views. When the variable isn't set the string is empty
    // and nothing is written.
    const QString shots = qEnvironmentVariable("ZEB_VIEW_SHOTS");
    for (const Row &row : rows) {
        w->HideChildrenWindow();
        // The view must be hidden first, otherwise the check after show would prove nothing about
        // the slot.
        QVERIFY2(!row.view->isVisible(), row.name);
        row.show();
        QVERIFY2(row.view->isVisible(), row.name);
        QVERIFY(w->OverlayShown(row.view));
        if (row.page) QCOMPARE(pages->SettingStacked->currentWidget(), row.page);
        // Its own text, and painted: more than one colour where it stands.
        QVERIFY2(waitFor([&] {
                     const QStringList texts = visibleTexts(row.view);
                     // Without an expected text, anything but white space will do. This serves the
                     // help pages, whose content comes from a web page that may still be loading.
                     return row.text.isEmpty() ? !texts.join(QString()).trimmed().isEmpty() : texts.contains(row.text);
                 }, kPaintWaitMs),
                 qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(row.name), visibleTexts(row.view).join(QLatin1Char('|')))));
        QImage shot;
        QVERIFY2(waitFor([&] {
                     // Lets pending paints run before each attempt, then takes a new shot. The
                     // last one is kept outside the lambda for saving below.
                     QCoreApplication::processEvents();
                     shot = shotOf(row.view);
                     return colourCount(shot) > 1;
                 }, kPaintWaitMs),
                 row.name);
        if (!shots.isEmpty()) shot.save(shots + QLatin1Char('/') + QLatin1String(row.name) + QStringLiteral(".png"));
        row.back();
        // Waited for, since a click or a release may close the view a little later. The flag must
        // then have been cleared as well.
        QVERIFY2(waitFor([&] { return !row.view->isVisible(); }, kPaintWaitMs), row.name);
        QVERIFY(!w->OverlayShown(row.view));
    }
    endChild();
}

// ---- The hover zones at 1338 x 753 ----

void TestZebPlayerViews::childZones() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    // The volume control stands centred in height, and integer division rounds half pixels down. A
    // control 300 high, for instance, would give (753 - 300) / 2 = 226.
    const int volumeTop = (kHeight - w->m_pVioceContralBt->height()) / 2;
    QCOMPARE(w->m_nVolumeTop, volumeTop);
    const int mid = kHeight / 2;
    struct Row {
        QPoint at;
        bool left;
        bool bottom;
        bool right;
    };
    // Pairs of points on both sides of each border; the border values lie outside. Left: x 1 to
    // 199, y 101 to 551. Bottom: x 201 to 1136, y 578 to 751. Right: x 1138 to 1336, from
    // volumeTop + 1 to 751 - volumeTop, so 227 to 525 if volumeTop were 226.
    const Row rows[] = {
        {{1, 101}, true, false, false},       {{199, 551}, true, false, false},
        {{0, 300}, false, false, false},      {{200, 300}, false, false, false},
        {{1, 100}, false, false, false},      {{199, 552}, false, false, false},
        {{201, 578}, false, true, false},     {{1136, 751}, false, true, false},
        {{200, 600}, false, false, false},    {{1137, 600}, false, false, false},
        {{201, 577}, false, false, false},    {{201, 752}, false, false, false},
        {{1138, mid}, false, false, true},    {{1336, mid}, false, false, true},
        {{1137, mid}, false, false, false},   {{1337, mid}, false, false, false},
        {{1300, volumeTop}, false, false, false}, {{1300, volumeTop + 1}, false, false, true},
        {{1300, kHeight - 1 - volumeTop - 1}, false, false, true},
        {{1300, kHeight - 1 - volumeTop}, false, false, false},
    };
    for (const Row &row : rows) {
        // The moves jump from point to point on the same window, and all three flags are checked
        // each time, so a flag left set by the row before fails here.
        sendMouse(w, QEvent::MouseMove, row.at, w);
        const QByteArray at = QByteArray::number(row.at.x()) + ',' + QByteArray::number(row.at.y());
        QVERIFY2(w->m_bInLeftZone == row.left, at.constData());
        QVERIFY2(w->m_bInBottomZone == row.bottom, at.constData());
        QVERIFY2(w->m_bInRightZone == row.right, at.constData());
    }
    endChild();
}

// ---- The event filter's rows at 1338 x 753 ----

void TestZebPlayerViews::childFilterRows() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    // The first point lies well inside the left zone. The second is outside all three: right of
    // 199, above 578 and left of 1138.
    const QPoint leftZone(100, 376);
    const QPoint noZone(600, 376);

    // Releases on the menus.
    struct Release {
        const char *name;
        std::function<void()> setUp;
        QWidget *target;
        std::vector<QWidget *> hidden;
        std::vector<QWidget *> kept;
    };
    // A release closes what was opened from the menu it lands on. On the main menu that includes
    // the menu itself and everything under it; on the two settings menus the menu stays and just
    // its child goes.
    const std::vector<Release> releases = {
        {"main menu",
         [w] {
             w->MainButtonClicked();
             w->ShowSettingView();
             w->ShowChannelSearchView();
         },
         w->m_pMainMenu, {w->m_pMainMenu, w->m_pSettingView, w->m_pSearchChannelView}, {}},
        {"settings menu",
         [w] {
             w->ShowSettingView();
             w->ShowChannelSearchView();
         },
         w->m_pSettingView, {w->m_pSearchChannelView}, {w->m_pSettingView}},
        {"audio and video menu",
         [w] {
             w->ShowSettingView();
             w->ShowAudioVideoSettingView();
             w->ShowZoomSettingView();
         },
         w->m_pAudioAndVideoSettingView, {w->m_pCommonSettingView}, {w->m_pAudioAndVideoSettingView, w->m_pSettingView}},
    };
    for (const Release &row : releases) {
        w->HideChildrenWindow();
        row.setUp();
        const QPoint at = row.target->geometry().center() + QPoint(0, row.target->height() / 3);
        sendMouse(row.target, QEvent::MouseButtonRelease, at, w);
        for (QWidget *view : row.hidden) QVERIFY2(!view->isVisible(), row.name);
        for (QWidget *view : row.kept) QVERIFY2(view->isVisible(), row.name);
    }
    // The last row leaves two menus open on purpose; they are closed before the moves are sent.
    w->HideChildrenWindow();

    // Moves over the page-sized views and the form's parts reach the zones.
    const std::vector<std::pair<const char *, QWidget *>> movers = {
        {"startPage", w->ui->startPage},          {"TitleWidget", w->ui->TitleWidget},
        {"mediaView", w->ui->mediaView},          {"AutoSearchView", w->m_pAutoSearchView},
        {"ManualSearchView", w->m_pManualSearchView}, {"CommonSettingView", w->m_pCommonSettingView},
        {"ZebUpMediaView", w->m_pZebUpMediaView}, {"TeleTextViewPort", w->m_pTeletextView->Viewport()},
        {"SolvaneLogoView", static_cast<QWidget *>(w->ui->SolvaneLogoView)}, {"NoSignalLayer", w->m_pNoSignalLayer},
    };
    for (const auto &[name, target] : movers) {
        // Puts the flag back through the window itself and checks it, so the flag seen after the
        // next move can only have been set by the move on the target. Some targets are hidden at
        // this point, which doesn't matter because sendMouse delivers directly.
        sendMouse(w, QEvent::MouseMove, noZone, w);
        QVERIFY(!w->m_bInLeftZone);
        sendMouse(target, QEvent::MouseMove, leftZone, w);
        QVERIFY2(w->m_bInLeftZone, name);
    }
    sendMouse(w, QEvent::MouseMove, noZone, w);

    // Presses and releases on the teletext page, the logo and the no-signal notice are the window's.
    const std::vector<std::pair<const char *, QWidget *>> pressers = {
        {"TeleTextViewPort", w->m_pTeletextView->Viewport()},
        {"SolvaneLogoView", static_cast<QWidget *>(w->ui->SolvaneLogoView)},
        {"NoSignalLayer", w->m_pNoSignalLayer},
    };
    for (const auto &[name, target] : pressers) {
        // The button is shown first so that its disappearance can be seen: a press has to reach
        // the window, set the pressed flag and hide the button. The release clears the flag again
        // for the next row.
        w->ShowMainMenuBt();
        sendMouse(target, QEvent::MouseButtonPress, noZone, w);
        QVERIFY2(w->m_bMousePressed, name);
        QVERIFY2(!w->m_pMainMenuButton->isVisible(), name);
        sendMouse(target, QEvent::MouseButtonRelease, noZone, w);
        QVERIFY2(!w->m_bMousePressed, name);
    }

    // Keys on the floating controls and panels reach the window's key handler once each.
    const std::vector<std::pair<const char *, QWidget *>> keyed = {
        {"ProgressView", w->m_pProgressView},     {"ZebUpMediaView", w->m_pZebUpMediaView},
        {"VioceContralBt", w->m_pVioceContralBt}, {"MediaInfoView", w->m_pMediaInfoView},
        {"MainMenuButton", w->m_pMainMenuButton}, {"NoSignalLayer", w->m_pNoSignalLayer},
    };
    for (const auto &[name, target] : keyed) {
        // Starting from 50, one Up key must give 51. A result of 50 means that the key never
        // reached the window's handler, and 52 that it was handled twice, for example by the
        // filter and again on its way up the parents.
        w->m_pVioceContralBt->SetVolume(50);
        w->setFocus();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier);
        QApplication::sendEvent(target, &release);
        QVERIFY2(w->m_pVioceContralBt->GetVolume() == 51,
                 qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(name)).arg(w->m_pVioceContralBt->GetVolume())));
    }
    endChild();
}

// ---- The stick-not-ready box and the subtitle overlay ----

void TestZebPlayerViews::childBoxAndOverlay() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    // Moves the window off the origin, so that a box placed in window coordinates instead of
    // screen coordinates would miss the expected position.
    w->move(200, 100);
    QVERIFY(waitFor([&] { return w->pos() == QPoint(200, 100); }, kPaintWaitMs));
    UIMessageBox *box = w->DeviceNotReadyBox;
    w->ShowStickNotReadyMessageBox();
    // The box must be on the screen before its position is read.
    QVERIFY(QTest::qWaitForWindowExposed(box));
    // The window's middle less half the box, in screen coordinates. For a box 400 wide in a window
    // 1338 wide with its left edge at 200, x would be 200 + 938 / 2 = 669.
    const QPoint centre = w->mapToGlobal(QPoint((w->width() - box->width()) / 2, (w->height() - box->height()) / 2));
    QCOMPARE(box->pos(), centre);
    // A visible box is not moved again.
    w->move(300, 150);
    QVERIFY(waitFor([&] { return w->pos() == QPoint(300, 150); }, kPaintWaitMs));
    w->ShowStickNotReadyMessageBox();
    // centre was worked out before the second move, so equality means that the box kept its place
    // while the window went elsewhere.
    QCOMPARE(box->pos(), centre);
    w->HideStickNotReadyMessageBox();
    QVERIFY(!box->isVisible());

    // The overlay hidden comes back with the window's next paint.
    QVERIFY(w->m_pZebUpMediaView->isVisible());
    w->HideZebupMediaView();
    QVERIFY(!w->m_pZebUpMediaView->isVisible());
    QVERIFY(!w->m_bSubtitleOverlayShown);
    // update only schedules a paint. The overlay returns when that paint is processed, so both the
    // widget and its flag are waited for.
    w->update();
    QVERIFY(waitFor([&] { return w->m_pZebUpMediaView->isVisible() && w->m_bSubtitleOverlayShown; }, kPaintWaitMs));
    endChild();
}

// Parent and child processes both enter here. The environment is prepared before the application
// object exists, because Qt reads its platform settings while that object is constructed. The
// return value becomes the exit code when a case hasn't ended the process itself.
int main(int argc, char **argv) {
    ::zeb::uitest::prepareEnvironment();
    GlobalApplication application(argc, argv);
    TestZebPlayerViews test;
    return ::zeb::uitest::run(&test, argc, argv);
}

#include "tst_zebplayer_views.moc"
