// The main window's side of the operator messages, the help pages and the stick's service page:
// the popup's size, place, blink and display time for each kind, the forced-message chain, the
// store's notices arriving from the "ccamsg" task's thread, the list opened by the notification
// button, the pages beside the settings menu, and, on the virtual stick, the service page's values
// and an operator message from the stick. Each case builds the window in a child process of its own.

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QWebFrame>
#include <QWebView>
#include <QtTest>

#include <cstring>
#include <thread>

#include "ComponentPart.h"
#include "ccamsg.h"
#include "ccamsg_file.h"
#include "mailmessagelist.h"
#include "mailmessagenotifyview.h"
#include "mailmessageview.h"
#include "programstart.h"
#include "solvanetvserviceview.h"
#include "tst_zebplayer_support.h"
#include "vstick_control.h"
#include "zeb_uitest.h"
#include "zebfaqandsupportview.h"
#include "zebmanualview.h"
#include "settingview.h"
#include "zebplayer.h"

// The stick's display serial of a chip id (the middleware's stick module; its header's stick record
// is the user interface's own here).
extern "C" int SAS_GetCDSNString(char *destination, u32 size, u32 chipId);

namespace {

constexpr int kChildTimeoutMs = 240000;
constexpr int kWaitMs = 10000;
const QSize kWindow(1338, 753);

IrdMsgInfo_t message(u16 crc, u32 kind, const QByteArray &text, u8 flash = 1, u8 banner = 1, u8 size = 0,
                     u16 seconds = 0) {
    IrdMsgInfo_t r{};
    r.m_bStatus = CCAMSG_STATUS_NEW;
    r.m_wMsgType = kind;
    r.m_wCrcValue = crc;
    r.m_bFlashing = flash;
    r.m_bBanner = banner;
    r.m_bCoverage = size;
    r.m_wDuration = seconds;
    r.m_wDataLen = static_cast<u16>(text.size());
    std::memcpy(r.m_szData, text.constData(), static_cast<size_t>(text.size()));
    return r;
}

u8 storedStatus(u16 crc) {
    for (u32 n = 0; n < CCAMSG_MAX_MSG; ++n) {
        IrdMsgInfo_t r;
        if (CCAMsg_File_GetMessage(&r, n) == 0 && r.m_wCrcValue == crc) return r.m_bStatus;
    }
    return CCAMSG_STATUS_EMPTY;
}

// As the "ccamsg" task stores a message it received: on a thread of its own.
void storeFromTask(const IrdMsgInfo_t &r) {
    std::thread task([r] { ccamsg::storeAndShow(r); });
    task.join();
}

}  // namespace

class TestZebPlayerService : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void inChild_data();
    void inChild();

    void childPopupSizeAndPlace();
    void childPopupKeepsItsOkButton();
    void childPopupTimersByKind();
    void childDisplayTimeEndsAndMarksRead();
    void childForcedChain();
    void childNoticesFromTheTask();
    void childListFromTheButton();
    void childServicePages();
    void childHelpPagesFollowTheLanguage();
    void childOnTheVirtualStick();

private:
    // The window of 1338 x 753, its store made as at start.
    static std::unique_ptr<ZebPlayer> window();
    [[noreturn]] static void endChild();
    static QLabel *label(ZebPlayer *w, const char *name) {
        return w->m_pMailMessageView->findChild<QLabel *>(QLatin1String(name));
    }
    static QTimer *popupTimer(ZebPlayer *w, int intervalMs) {
        for (QTimer *t : w->m_pMailMessageView->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (t->isActive() && t->interval() == intervalMs) return t;
        }
        return nullptr;
    }
    static int activeTimers(ZebPlayer *w) {
        int n = 0;
        for (QTimer *t : w->m_pMailMessageView->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly)) n += t->isActive();
        return n;
    }
    static QPoint centred(ZebPlayer *w, QSize size) {
        const QRect g = w->geometry();
        return QPoint(g.x() + (g.width() - size.width()) / 2, g.y() + (g.height() - size.height()) / 2);
    }
    // The window is not shown offscreen, where a resize waits for the show: its event is sent here.
    static void resizeTo(ZebPlayer *w, QSize size) {
        const QSize old = w->size();
        w->resize(size);
        QResizeEvent event(size, old);
        QApplication::sendEvent(w, &event);
    }
    static QStringList rows(ZebPlayer *w) {
        QStringList texts;
        auto *list = w->m_pMailMessageList->findChild<CiMenuList *>(QStringLiteral("listWidget"));
        for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
        return texts;
    }
};

void TestZebPlayerService::initTestCase() {
    zeb::uitest::closeModuleMenusAsShown();
    if (zeb::uitest::isChild()) return;
    QVERIFY(zeb::uitest::installBuiltBundle());
    const QString tmp = zeb::uitest::homePath() + QStringLiteral("/tmp");
    QDir().mkpath(tmp);
    qputenv("TMPDIR", QFile::encodeName(tmp));
}

void TestZebPlayerService::inChild_data() {
    QTest::addColumn<QString>("function");
    for (const char *name : {"childPopupSizeAndPlace", "childPopupKeepsItsOkButton", "childPopupTimersByKind", "childDisplayTimeEndsAndMarksRead",
                             "childForcedChain", "childNoticesFromTheTask", "childListFromTheButton",
                             "childServicePages", "childHelpPagesFollowTheLanguage", "childOnTheVirtualStick"}) {
        QTest::newRow(name) << QString::fromLatin1(name);
    }
}

void TestZebPlayerService::inChild() {
    if (zeb::uitest::isChild()) QSKIP("the parent's case");
    QFETCH(QString, function);
    // Each child starts with no data folder: an empty store.
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    QCOMPARE(zeb::uitest::runChild(function, kChildTimeoutMs), 0);
}

std::unique_ptr<ZebPlayer> TestZebPlayerService::window() {
    std::unique_ptr<ZebPlayer> w = zeb::uitest::buildWindow();
    zeb::uitest::leaveFirstRun(w.get());
    w->SetOSDLanguage(1);
    w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    w->move(40, 30);
    w->resize(kWindow);
    if (ccamsg::prepareFile() != 0) return nullptr;
    return w;
}

void TestZebPlayerService::endChild() { ProgramExit(QTest::currentTestFailed() ? 1 : 0); }

// Kind 5 sizes the popup in per cent of the window; a normal kind returns to the first size; kinds
// 1 and 3 keep the size they find; a size byte outside 1 to 100 keeps it too. Always centred.
void TestZebPlayerService::childPopupSizeAndPlace() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = TestZebPlayerService::window();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    MailMessageView *popup = w->m_pMailMessageView;
    struct Step {
        u32 kind;
        u8 size;
        QSize expected;
    };
    const Step steps[] = {
        {5, 50, QSize(669, 376)}, {0, 0, QSize(660, 400)}, {5, 50, QSize(669, 376)}, {1, 0, QSize(669, 376)},
        {3, 80, QSize(669, 376)}, {2, 0, QSize(660, 400)},  {5, 0, QSize(660, 400)},  {5, 101, QSize(660, 400)},
        {5, 100, kWindow},        {4, 0, QSize(660, 400)},
    };
    for (const Step &step : steps) {
        const QString what = QStringLiteral("kind %1 size %2").arg(step.kind).arg(step.size);
        const IrdMsgInfo_t r = message(0, step.kind, "Hello", 1, 1, step.size);
        w->ShowMailMessageView(&r);
        QVERIFY2(popup->isVisible(), qPrintable(what));
        QCOMPARE(popup->size(), step.expected);
        QCOMPARE(popup->minimumSize(), step.expected);
        QCOMPARE(popup->maximumSize(), step.expected);
        QCOMPARE(popup->pos(), centred(w, step.expected));
        w->HideMailMessageView();
    }
    // No record: only centred, nothing shown.
    w->move(100, 60);
    w->ShowMailMessageView(nullptr);
    QVERIFY(!popup->isVisible());
    QCOMPARE(popup->pos(), centred(w, popup->size()));
    endChild();
}

// The popup is window-modal and a message without display time stays until OK: however small the
// operator's size byte asks it to be, the whole OK button lies inside it at its own size. Where
// that leaves room, the popup has the size asked for.
void TestZebPlayerService::childPopupKeepsItsOkButton() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = TestZebPlayerService::window();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    MailMessageView *popup = w->m_pMailMessageView;
    auto *ok = popup->findChild<QPushButton *>(QStringLiteral("OkPushButton"));
    for (u8 banner : {0, 1}) {
        for (u8 size : {1, 5, 10, 20, 30}) {
            const QString what = QStringLiteral("size %1 banner %2").arg(size).arg(banner);
            const IrdMsgInfo_t r = message(0, 5, "Hello", 1, banner, size);
            w->ShowMailMessageView(&r);
            const QSize asked(kWindow.width() * size / 100, kWindow.height() * size / 100);
            QVERIFY2(popup->width() >= asked.width() && popup->height() >= asked.height(), qPrintable(what));
            QCOMPARE(popup->pos(), centred(w, popup->size()));
            const QRect button(ok->mapTo(popup, QPoint(0, 0)), ok->size());
            QVERIFY2(ok->isVisible() && popup->rect().contains(button), qPrintable(what));
            QVERIFY2(ok->width() >= ok->minimumWidth() && ok->height() >= ok->minimumHeight(), qPrintable(what));
            w->HideMailMessageView();
        }
    }
    const IrdMsgInfo_t third = message(0, 5, "Hello", 1, 1, 33);
    w->ShowMailMessageView(&third);
    QCOMPARE(popup->size(), QSize(441, 248));
    endChild();
}

// Only kind 5 starts timers: the blink when its flash byte is 0, the display time when it has one.
// Its title byte picks the page.
void TestZebPlayerService::childPopupTimersByKind() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = TestZebPlayerService::window();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    for (u32 kind = 0; kind <= 5; ++kind) {
        for (u8 flash : {0, 1}) {
            for (u16 seconds : {0, 10}) {
                for (u8 banner : {0, 1}) {
                    const QString what = QStringLiteral("kind %1 flash %2 seconds %3 banner %4").arg(kind).arg(flash).arg(seconds).arg(banner);
                    const IrdMsgInfo_t r = message(0, kind, "Text", flash, banner, 0, seconds);
                    w->ShowMailMessageView(&r);
                    const bool display = kind == 5;
                    QVERIFY2((popupTimer(w, 1000) != nullptr) == (display && flash == 0), qPrintable(what));
                    QVERIFY2((popupTimer(w, 10000) != nullptr) == (display && seconds != 0), qPrintable(what));
                    QVERIFY2(activeTimers(w) == int(display && flash == 0) + int(display && seconds != 0), qPrintable(what));
                    const bool titled = !display || banner != 0;
                    QCOMPARE(label(w, titled ? "Contentlabel" : "NoTitleContentlabel")->text(), QStringLiteral("Text"));
                    QVERIFY(label(w, titled ? "NoTitleContentlabel" : "Contentlabel")->text().isEmpty());
                    QCOMPARE(w->m_pMailMessageView->findChild<QStackedWidget *>(QStringLiteral("ButtonStackedWidget"))->currentIndex(), 1);
                    w->HideMailMessageView();
                    QCOMPARE(activeTimers(w), 0);
                }
            }
        }
    }
    // A blinking popup counts as shown while the blink hides it.
    const IrdMsgInfo_t blinking = message(0, 5, "Blink", 0);
    w->ShowMailMessageView(&blinking);
    QVERIFY(QMetaObject::invokeMethod(popupTimer(w, 1000), "timeout"));
    QVERIFY(w->m_pMailMessageView->isHidden());
    QVERIFY(w->OverlayShown(w->m_pMailMessageView));
    // The operator's text as it came, markup and all.
    const QString markup = QStringLiteral("<b>x</b><img src=/etc/hostname>");
    const IrdMsgInfo_t tagged = message(0, 0, markup.toUtf8());
    w->HideMailMessageView();
    w->ShowMailMessageView(&tagged);
    QCOMPARE(label(w, "Contentlabel")->text(), markup);
    QCOMPARE(label(w, "Contentlabel")->textFormat(), Qt::PlainText);
    endChild();
}

// The display time closes the popup and marks its message read; the next forced message waits.
void TestZebPlayerService::childDisplayTimeEndsAndMarksRead() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = TestZebPlayerService::window();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    for (const IrdMsgInfo_t &r : {message(11, 5, "first", 0, 1, 50, 10), message(12, 5, "second", 1, 1, 50, 0)}) {
        QCOMPARE(CCAMsg_File_SaveOneMessage(&r), 0);
    }
    w->CheckPendingMail();
    QVERIFY(w->m_pMailMessageView->isVisible());
    QCOMPARE(label(w, "Contentlabel")->text(), QStringLiteral("first"));
    QTimer *duration = popupTimer(w, 10000);
    QVERIFY(duration);
    QVERIFY(QMetaObject::invokeMethod(duration, "timeout"));
    QVERIFY(!w->m_pMailMessageView->isVisible());
    QVERIFY(!w->OverlayShown(w->m_pMailMessageView));
    QCOMPARE(storedStatus(11), u8(CCAMSG_STATUS_READ));
    QCOMPARE(storedStatus(12), u8(CCAMSG_STATUS_NEW));
    QCOMPARE(activeTimers(w), 0);
    // Without a display time it stays until OK.
    w->CheckPendingMail();
    QCOMPARE(label(w, "Contentlabel")->text(), QStringLiteral("second"));
    QCOMPARE(activeTimers(w), 0);
    QTest::qWait(200);
    QVERIFY(w->m_pMailMessageView->isVisible());
    w->m_pMailMessageView->findChild<QPushButton *>(QStringLiteral("OkPushButton"))->click();
    QVERIFY(!w->m_pMailMessageView->isVisible());
    QCOMPARE(storedStatus(12), u8(CCAMSG_STATUS_READ));
    endChild();
}

// OK in the list with two new forced messages shows the older; OK on it the other; OK on that ends
// the chain. A forced message shown over another first marks that one read.
void TestZebPlayerService::childForcedChain() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = TestZebPlayerService::window();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    for (const IrdMsgInfo_t &r : {message(1, 1, "older"), message(2, 0, "normal"), message(3, 3, "younger")}) {
        QCOMPARE(CCAMsg_File_SaveOneMessage(&r), 0);
    }
    QPushButton *ok = w->m_pMailMessageView->findChild<QPushButton *>(QStringLiteral("OkPushButton"));
    w->MailMessageListOkButtonClickedSlot();
    QVERIFY(w->m_pMailMessageView->isVisible());
    QCOMPARE(label(w, "Contentlabel")->text(), QStringLiteral("older"));
    ok->click();
    QCOMPARE(storedStatus(1), u8(CCAMSG_STATUS_READ));
    QVERIFY(w->m_pMailMessageView->isVisible());
    QCOMPARE(label(w, "Contentlabel")->text(), QStringLiteral("younger"));
    ok->click();
    QVERIFY(!w->m_pMailMessageView->isVisible());
    QCOMPARE(storedStatus(3), u8(CCAMSG_STATUS_READ));
    QCOMPARE(storedStatus(2), u8(CCAMSG_STATUS_NEW));

    // The normal message opened from the list, then a forced one shown over it.
    const IrdMsgInfo_t forced = message(4, 5, "forced");
    QCOMPARE(CCAMsg_File_SaveOneMessage(&forced), 0);
    w->MailMessagePushButtonClickedSlot();
    QVERIFY(w->m_pMailMessageList->isVisible());
    QCOMPARE(rows(w), (QStringList{"1 older", "2 [NEW]normal", "3 younger", "4 [NEW]forced"}));
    w->MailMessageListItemClickedSlot(1);
    QCOMPARE(label(w, "Contentlabel")->text(), QStringLiteral("normal"));
    w->ShowMailMessageView(w->m_pMailMessageList->GetMessage(3));
    QCOMPARE(storedStatus(2), u8(CCAMSG_STATUS_READ));
    QCOMPARE(label(w, "Contentlabel")->text(), QStringLiteral("forced"));
    QCOMPARE(rows(w), (QStringList{"1 older", "2 normal", "3 younger", "4 [NEW]forced"}));
    ok->click();
    QCOMPARE(rows(w), (QStringList{"1 older", "2 normal", "3 younger", "4 forced"}));
    endChild();
}

// The store's notices come from the task's thread: a forced message pops up (or waits for the
// shown one's OK), a normal one lights the button in its look, the start notice too, and the
// notice that no new normal message is left puts the button away.
void TestZebPlayerService::childNoticesFromTheTask() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    using zeb::uitest::waitFor;
    std::unique_ptr<ZebPlayer> window = TestZebPlayerService::window();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    MailMessageNotifyView *button = w->m_pMailMessageNotifyView;

    storeFromTask(message(1, 5, "Hello", 0, 1, 50, 10));
    QVERIFY(waitFor([&] { return w->m_pMailMessageView->isVisible(); }, kWaitMs));
    QCOMPARE(label(w, "Contentlabel")->text(), QStringLiteral("Hello"));
    QCOMPARE(w->m_pMailMessageView->size(), QSize(669, 376));
    QVERIFY(popupTimer(w, 1000));
    storeFromTask(message(2, 1, "next"));
    QVERIFY(waitFor([&] { return w->m_bMailPending; }, kWaitMs));
    QCOMPARE(label(w, "Contentlabel")->text(), QStringLiteral("Hello"));
    w->MailMessageViewOkButtonClickedSlot();
    QCOMPARE(label(w, "Contentlabel")->text(), QStringLiteral("next"));
    w->MailMessageViewOkButtonClickedSlot();
    QVERIFY(!w->m_pMailMessageView->isVisible());

    struct Notice {
        u32 kind;
        int page;
    };
    u16 crc = 20;
    for (const Notice &n : {Notice{2, MailMessageNotifyView::kPageA}, Notice{0, MailMessageNotifyView::kPageM},
                            Notice{2, MailMessageNotifyView::kPageA}, Notice{4, MailMessageNotifyView::kPageM}}) {
        storeFromTask(message(crc++, n.kind, "normal"));
        QVERIFY(waitFor([&] { return !button->isHidden() && button->CurrentPage() == n.page; }, kWaitMs));
        QCOMPARE(button->pos(), QPoint(kWindow.width() - button->width(), 0));
    }
    QVERIFY(!w->m_pMailMessageView->isVisible());
    // Read, all of them: the store's all-zero notice.
    for (u32 n = 0; n < CCAMSG_MAX_MSG; ++n) {
        IrdMsgInfo_t r;
        if (CCAMsg_File_GetMessage(&r, n) == 0) CCAMsg_File_OptionByCrc(MSG_OPT_SET_MSG_READ, r.m_wCrcValue);
    }
    QVERIFY(waitFor([&] { return button->isHidden(); }, kWaitMs));
    std::thread start([] { ccamsg::startNotice(); });
    start.join();
    QVERIFY(waitFor([&] { return !button->isHidden(); }, kWaitMs));
    QCOMPARE(button->CurrentPage(), int(MailMessageNotifyView::kPageM));
    // The button stays in the corner as the window changes size.
    resizeTo(w, QSize(1200, 720));
    QCOMPARE(button->pos(), QPoint(1200 - button->width(), 0));
    endChild();
}

// The button opens the list; the empty store's row opens and deletes nothing; a row opens the
// popup, whose OK takes "[NEW]" from the open list at once.
void TestZebPlayerService::childListFromTheButton() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = TestZebPlayerService::window();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    MailMessageList *list = w->m_pMailMessageList;
    w->MailMessagePushButtonClickedSlot();
    QVERIFY(list->isVisible());
    QCOMPARE(list->pos(), centred(w, list->size()));
    QCOMPARE(rows(w), QStringList{QStringLiteral("No Message")});
    w->MailMessageListItemClickedSlot(0);
    QVERIFY(!w->m_pMailMessageView->isVisible());
    const QByteArray store = zeb::uitest::readFile(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                                                   QStringLiteral("/Brivo Vidlet Player/" CCAMSG_FILE_NAME));
    QVERIFY(!store.isEmpty());
    list->ListItemMoutseRightButtonDeleteSlot(-1);
    list->ListItemMoutseRightButtonDeleteSlot(0);
    QCOMPARE(zeb::uitest::readFile(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                                   QStringLiteral("/Brivo Vidlet Player/" CCAMSG_FILE_NAME)),
             store);
    w->MailMessageListOkButtonClickedSlot();
    QVERIFY(!list->isVisible());

    for (const IrdMsgInfo_t &r : {message(1, 0, "Welcome"), message(2, 2, "Update")}) QCOMPARE(CCAMsg_File_SaveOneMessage(&r), 0);
    QCOMPARE(CCAMsg_File_OptionByCrc(MSG_OPT_SET_MSG_READ, 1), 0);
    w->MailMessagePushButtonClickedSlot();
    QCOMPARE(rows(w), (QStringList{"1 Welcome", "2 [NEW]Update"}));
    w->MailMessageListItemClickedSlot(1);
    QVERIFY(w->m_pMailMessageView->isVisible());
    QCOMPARE(list->GetCurrentIndex(), 1);
    // While the popup shows, the button and the other rows do nothing.
    w->MailMessagePushButtonClickedSlot();
    w->MailMessageListItemClickedSlot(0);
    QCOMPARE(label(w, "Contentlabel")->text(), QStringLiteral("Update"));
    w->MailMessageViewOkButtonClickedSlot();
    QCOMPARE(rows(w), (QStringList{"1 Welcome", "2 Update"}));
    QVERIFY(list->isVisible());
    endChild();
}

// The help and service pages stand right of the settings menu (here at the left edge with no
// width, the main menu 0 wide), follow resizes while shown, replace each other and go with the
// window's other children.
void TestZebPlayerService::childServicePages() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = TestZebPlayerService::window();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    QWidget *faq = w->m_pZebFAQAndSupportView;
    QWidget *manual = w->m_pZebManualView;
    QWidget *service = w->m_pSolvaneTVServiceView;
    // Beside the settings menu, over its last 17 pixels, to the window's right edge.
    const QWidget *menu = w->m_pSettingView;
    const auto p2 = [menu](QSize window) {
        const int x = menu->x() + menu->width() - 17;
        return QRect(x, menu->y(), window.width() - x, menu->height());
    };
    struct Page {
        QWidget *view;
        void (ZebPlayer::*show)();
    };
    for (const Page &page : {Page{faq, &ZebPlayer::ShowZebFAQAndSupportView}, Page{manual, &ZebPlayer::ShowZebManualView},
                             Page{service, &ZebPlayer::ShowSolvaneTVServiceView}}) {
        resizeTo(w, kWindow);
        w->ShowMainMenu();
        w->ShowSettingView();
        (w->*page.show)();
        QVERIFY(!page.view->isHidden());
        QCOMPARE(page.view->geometry(), p2(kWindow));
        QCOMPARE(page.view->minimumSize(), page.view->maximumSize());
        for (QWidget *other : {faq, manual, service}) QCOMPARE(!other->isHidden(), other == page.view);
        resizeTo(w, QSize(1200, 720));
        QCOMPARE(page.view->geometry(), p2(QSize(1200, 720)));
    }
    // The service page is not placed again while it shows.
    service->move(5, 5);
    w->ShowSolvaneTVServiceView();
    QCOMPARE(service->pos(), QPoint(5, 5));
    w->HideChildrenWindow();
    for (QWidget *page : {faq, manual, service}) QVERIFY(page->isHidden());
    // A stick report reaches the hidden page.
    dongle_info info;
    std::memset(&info, 0, sizeof info);
    std::strcpy(info.serialNumber, "SN-1");
    std::strcpy(info.softwareVersion, "X-2.0-1");
    std::strcpy(info.caId, "0B00");
    std::strcpy(info.displaySerial, "12345678901");
    QCOMPARE(EVENT_SendEvent(EVENT_STICK_INFO, &info, sizeof info), 1);
    QVERIFY(zeb::uitest::waitFor([&] { return !service->findChild<QLabel *>(QStringLiteral("Serialnumber_text"))->text().isEmpty(); },
                                 kWaitMs));
    const char *names[] = {"solvaneTvID_text", "ZazudaId_text", "DeviceSoftwareVersion_text", "Serialnumber_text"};
    const char *values[] = {"12345678901", "0B00", "X-2.0-1", "SN-1"};
    for (int i = 0; i < 4; ++i) QCOMPARE(service->findChild<QLabel *>(QLatin1String(names[i]))->text(), QLatin1String(values[i]));
    endChild();
}

// Every language change loads both help pages, shown or not: English from "html", the others from
// "html-de".
void TestZebPlayerService::childHelpPagesFollowTheLanguage() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = TestZebPlayerService::window();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    const auto page = [](QWidget *view) {
        return view->findChild<QWebView *>(QStringLiteral("webView"))->page()->mainFrame();
    };
    const auto folderOf = [&](QWidget *view) {
        const QString file = page(view)->url().toLocalFile();
        return QFileInfo(QFileInfo(file).absolutePath()).fileName() + QLatin1Char('/') + QFileInfo(file).fileName();
    };
    const char *folders[] = {"html-de", "html", "html-de", "html-de"};
    for (int language : {1, 0, 1, 2, 3, 0}) {
        w->SetOSDLanguage(language);
        const QString folder = QLatin1String(folders[language]);
        QVERIFY2(zeb::uitest::waitFor([&] {
                     return folderOf(w->m_pZebFAQAndSupportView) == folder + QStringLiteral("/faq.html") &&
                            folderOf(w->m_pZebManualView) == folder + QStringLiteral("/index.html");
                 }, kWaitMs),
                 qPrintable(folderOf(w->m_pZebFAQAndSupportView)));
        QVERIFY(w->m_pZebFAQAndSupportView->isHidden());
    }
    endChild();
}

// On the virtual stick: the service page shows the stick's four values, and the stick's operator
// message pops up.
void TestZebPlayerService::childOnTheVirtualStick() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    using zeb::uitest::waitFor;
    QVERIFY(vstick_configure(ZEB_DEMO_FOLDER) == 0);
    char name[] = "tst_zebplayer_service";
    char *argv[] = {name, nullptr};
    std::unique_ptr<ZebPlayer> window;
    QVERIFY(ProgramStart(1, argv, window) == 0);
    ZebPlayer *w = window.get();
    QVERIFY(waitFor([&] { return w->StickState() == 2; }, 30000));
    QWidget *service = w->m_pSolvaneTVServiceView;
    const auto value = [&](const char *label) { return service->findChild<QLabel *>(QLatin1String(label))->text(); };
    QVERIFY(waitFor([&] { return !value("Serialnumber_text").isEmpty(); }, 30000));
    zeb::uitest::leaveFirstRun(w);
    w->ShowSolvaneTVServiceView();
    QVERIFY(!service->isHidden());
    char display[16] = {};
    QCOMPARE(SAS_GetCDSNString(display, sizeof display, 0x12345678), 0);
    QCOMPARE(value("solvaneTvID_text"), QString::fromLatin1(display));
    QCOMPARE(value("ZazudaId_text"), QStringLiteral("0B00"));
    QCOMPARE(value("DeviceSoftwareVersion_text"), QStringLiteral("1.0.0"));
    QCOMPARE(value("Serialnumber_text"), QStringLiteral("VS0000000001"));

    char answer[64] = {};
    QCOMPARE(vstick_control("operator-message 5 10 0 1 50 Hello", answer, sizeof answer), 0);
    QVERIFY(waitFor([&] { return w->m_pMailMessageView->isVisible(); }, 30000));
    QCOMPARE(label(w, "Contentlabel")->text(), QStringLiteral("Hello"));
    QCOMPARE(w->m_pMailMessageView->size(), QSize(w->width() / 2, w->height() / 2));
    QTimer::singleShot(0, w, &QWidget::close);
    qApp->exec();
    ProgramStop(window);
    endChild();
}

ZEB_QTEST_MAIN(TestZebPlayerService)
#include "tst_zebplayer_service.moc"
