// The CA module's dialogs in the main window, driven through the bridge: menus and lists from the
// MMI resource, the answers the rows, Back, OK and the enquiry send back, the closes, the stick's
// removal; a hundred menus back to back while the window reads them; and a module flooding the CI
// stack while the user answers. Each case runs in a child process of its own (the middleware starts
// once per process); the answers are seen by a second module on the program's session task.

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ComponentPart.h"
#include "ci_mmi.h"
#include "ci_proxy.h"
#include "ci_rm.h"
#include "ci_session.h"
#include "ci_session_standin.h"
#include "cimenu.h"
#include "enqinputmessagebox.h"
#include "mw_event.h"
#include "programstart.h"
#include "solvanetvserviceview.h"
#include "tst_zebplayer_support.h"
#include "vstick_control.h"
#include "zeb_uitest.h"
#include "zebcontroller.h"
#include "zebplayer.h"

namespace {

using zeb::uitest::buildWindow;
using zeb::uitest::waitFor;
using Bytes = std::vector<u8>;

constexpr int kChildTimeoutMs = 240000;
// Waits for an event: long enough for a loaded machine, only reached when the event never comes.
constexpr int kWaitMs = 60000;
constexpr u8 kTestConnection = 2;
constexpr u32 kTextLast = 0x9F8803;
constexpr u32 kMenuLast = 0x9F8809;
constexpr u32 kListLast = 0x9F880C;
constexpr u32 kEnq = 0x9F8807;
constexpr u32 kProfileEnq = 0x9F8010;
constexpr u32 kMenuAnsw = 0x9F880B;
constexpr int kStickReady = 2;
// The flood: the module's APDUs at once, half to the resource manager (whose answers go through
// the proxy itself), half menus to the window.
constexpr int kFloodApdus = 2000;
constexpr qint64 kLongestStallMs = 1100;
constexpr int kAnswerReachesModuleMs = 2000;
constexpr int kHundredMenus = 100;

Bytes apdu(u32 tag, const Bytes &body = {}) {
    Bytes out{static_cast<u8>(tag >> 16), static_cast<u8>(tag >> 8), static_cast<u8>(tag)};
    if (body.size() < 0x80) {
        out.push_back(static_cast<u8>(body.size()));
    } else {
        out.push_back(0x82);
        out.push_back(static_cast<u8>(body.size() >> 8));
        out.push_back(static_cast<u8>(body.size()));
    }
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// A menu_last or list_last: title, subtitle, bottom, then the items.
Bytes menuApdu(const std::vector<std::string> &texts, u32 tag = kMenuLast) {
    Bytes body{static_cast<u8>(texts.size() - 3)};
    for (const std::string &t : texts) {
        const Bytes one = apdu(kTextLast, Bytes(t.begin(), t.end()));
        body.insert(body.end(), one.begin(), one.end());
    }
    return apdu(tag, body);
}

Bytes enquiryApdu(bool blind, u8 length, const std::string &prompt) {
    Bytes body{static_cast<u8>(blind ? 1 : 0), length};
    body.insert(body.end(), prompt.begin(), prompt.end());
    return apdu(kEnq, body);
}

QString labelText(const QWidget *view, const char *name) {
    const auto *label = view->findChild<QLabel *>(QLatin1String(name));
    return label ? label->text() : QString();
}

QStringList rowsOf(const CiMenu *view) {
    QStringList rows;
    const auto *list = view->findChild<CiMenuList *>(QStringLiteral("listWidget"));
    for (int i = 0; list && i < list->count(); ++i) rows << list->item(i)->text();
    return rows;
}

int buttonPage(const CiMenu *view) {
    return view->findChild<QStackedWidget *>(QStringLiteral("ButtonStackedWidget"))->currentIndex();
}

void clickRow(CiMenu *view, int row) {
    auto *list = view->findChild<CiMenuList *>(QStringLiteral("listWidget"));
    QVERIFY(list && list->item(row));
    emit list->itemClicked(list->item(row));
}

// The APDUs the proxy sent on the session, waiting for `count` of them.
std::vector<Bytes> sentOn(u16 ssnb, size_t count) {
    std::vector<Bytes> apdus;
    for (const auto &record : zeb::test::startCiStack().received(ssnb, count, std::chrono::milliseconds(kWaitMs))) {
        apdus.push_back(record.apdu);
    }
    return apdus;
}

// A stick.ini folder of the test's own: only the CA module matters here.
QString stickFolder(const QString &ciLines) {
    const QString folder = zeb::uitest::homePath() + QStringLiteral("/stick");
    QDir().mkpath(folder);
    zeb::uitest::writeFile(folder + QStringLiteral("/stick.ini"), ("[ci]\n" + ciLines).toUtf8());
    return folder;
}

}  // namespace

class TestZebPlayerCi : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void menusAndAnswersThroughTheBridge();
    void childMenusAndAnswers();
    void enquiryThroughTheBridge();
    void childEnquiry();
    void closesAndTheStickLeaving();
    void childCloses();
    void hundredMenusWhileTheWindowReads();
    void childHundredMenus();
    void floodKeepsTheWindowAnswering();
    void childFlood();

private:
    // Child side: the window on a quiet stick, the CI stack with the test's module holding the MMI
    // session.
    void startWindowWithMmiSession(std::unique_ptr<ZebPlayer> &window, u16 &mmi);
    [[noreturn]] static void endChild() { ProgramExit(QTest::currentTestFailed() ? 1 : 0); }
};

void TestZebPlayerCi::initTestCase() {
    if (zeb::uitest::isChild()) return;
    QVERIFY(zeb::uitest::installBuiltBundle());
}

void TestZebPlayerCi::startWindowWithMmiSession(std::unique_ptr<ZebPlayer> &window, u16 &mmi) {
    QCOMPARE(vstick_configure(stickFolder(QStringLiteral("module = no\n")).toUtf8().constData()), 0);
    window = buildWindow();
    zeb::uitest::leaveFirstRun(window.get());
    zeb::test::CiSessionStandIn &ci = zeb::test::startCiStack();
    mmi = ci.openSession(kTestConnection, CI_RESS_MMI);
    const auto answer = ci.answer(mmi, std::chrono::milliseconds(kWaitMs));
    QVERIFY(answer);
    QCOMPARE(int(answer->status), CI_SS_OK);
    ci.settle();
}

// ---- menus and the answers ----

void TestZebPlayerCi::menusAndAnswersThroughTheBridge() {
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childMenusAndAnswers"), kChildTimeoutMs), 0);
}

void TestZebPlayerCi::childMenusAndAnswers() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window;
    u16 mmi = 0;
    startWindowWithMmiSession(window, mmi);
    ZebPlayer *w = window.get();
    zeb::test::CiSessionStandIn &ci = zeb::test::startCiStack();

    // Unasked, a menu opens the CI dialog with OK; items of 3, 1 and 4 bytes give two rows.
    ci.sendApdu(mmi, menuApdu({"Main menu", "Smart card", "Press OK", "abc", "x", "defg"}));
    QVERIFY(waitFor([&] { return w->OverlayShown(w->m_pCiListMenu); }, kWaitMs));
    QVERIFY(!w->OverlayShown(w->m_pCiMenu));
    QCOMPARE(buttonPage(w->m_pCiListMenu), 1);
    QCOMPARE(labelText(w->m_pCiListMenu, "CiMenuTitle"), QStringLiteral("Main menu"));
    QCOMPARE(labelText(w->m_pCiListMenu, "CiMenuSubtitle"), QStringLiteral("Smart card"));
    QCOMPARE(rowsOf(w->m_pCiListMenu), (QStringList{"abc", "defg"}));

    // The second row shows the menu's third item: the module hears 3.
    clickRow(w->m_pCiListMenu, 1);
    auto sent = sentOn(mmi, 1);
    QCOMPARE(sent.size(), size_t(1));
    QCOMPARE(sent.back(), apdu(kMenuAnsw, {3}));
    // The answered menu's rows go: a second click cannot answer the module's next menu with this
    // one's item before the next one shows.
    QVERIFY(rowsOf(w->m_pCiListMenu).isEmpty());
    ci.settle();
    QCOMPARE(sentOn(mmi, 0).size(), size_t(1));

    // The user's CI menu, opened by the service page's CA Menu: Back and Exit; the next menu fills
    // it, not the dialog.
    w->ShowSolvaneTVServiceView();
    emit w->m_pSolvaneTVServiceView->CIMenuBtClicked();
    QVERIFY(w->OverlayShown(w->m_pCiMenu));
    QCOMPARE(buttonPage(w->m_pCiMenu), 2);
    ci.sendApdu(mmi, menuApdu({"Status", "", "", "Card 1", "Card inserted"}, kListLast));
    QVERIFY(waitFor([&] { return rowsOf(w->m_pCiMenu).size() == 2; }, kWaitMs));
    QCOMPARE(labelText(w->m_pCiMenu, "CiMenuTitle"), QStringLiteral("Status"));

    // Row 0 answers 1, and the CI menu's rows go.
    clickRow(w->m_pCiMenu, 0);
    sent = sentOn(mmi, 2);
    QCOMPARE(sent.size(), size_t(2));
    QCOMPARE(sent.back(), apdu(kMenuAnsw, {1}));
    QVERIFY(rowsOf(w->m_pCiMenu).isEmpty());

    // Back with the stick ready answers 0 and the menu stays; without it the menu closes, unanswered.
    w->m_nStickState = kStickReady;
    w->m_pCiMenu->findChild<QPushButton *>(QStringLiteral("BackPushButton"))->click();
    sent = sentOn(mmi, 3);
    QCOMPARE(sent.size(), size_t(3));
    QCOMPARE(sent.back(), apdu(kMenuAnsw, {0}));
    QVERIFY(w->OverlayShown(w->m_pCiMenu));
    w->m_nStickState = 1;
    w->m_pCiMenu->findChild<QPushButton *>(QStringLiteral("BackPushButton"))->click();
    QVERIFY(!w->OverlayShown(w->m_pCiMenu));
    ci.settle();
    QCOMPARE(sentOn(mmi, 0).size(), size_t(3));

    // While the wizard shows, a menu fills the dialog without showing it.
    w->m_pCiListMenu->hide();
    w->ShowInitialView();
    ci.sendApdu(mmi, menuApdu({"Wizard time", "", "", "Later"}));
    QVERIFY(waitFor([&] { return labelText(w->m_pCiListMenu, "CiMenuTitle") == QLatin1String("Wizard time"); }, kWaitMs));
    QCOMPARE(rowsOf(w->m_pCiListMenu), QStringList{"Later"});
    QVERIFY(!w->OverlayShown(w->m_pCiListMenu));
    endChild();
}

// ---- the enquiry ----

void TestZebPlayerCi::enquiryThroughTheBridge() {
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childEnquiry"), kChildTimeoutMs), 0);
}

void TestZebPlayerCi::childEnquiry() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window;
    u16 mmi = 0;
    startWindowWithMmiSession(window, mmi);
    ZebPlayer *w = window.get();
    zeb::test::CiSessionStandIn &ci = zeb::test::startCiStack();
    EnqInputMessageBox *box = w->m_pEnqInputMessageBox;
    auto *input = box->findChild<QLineEdit *>(QStringLiteral("InputLineEdit"));

    // A blind question of four: masked, at most four characters, the prompt as sent.
    ci.sendApdu(mmi, enquiryApdu(true, 4, "Enter PIN"));
    QVERIFY(waitFor([&] { return box->isVisible(); }, kWaitMs));
    QCOMPARE(labelText(box, "HintLabel"), QStringLiteral("Enter PIN"));
    QCOMPARE(labelText(box, "TitleLabel"), QStringLiteral(" "));
    QCOMPARE(input->echoMode(), QLineEdit::Password);
    QCOMPARE(input->maxLength(), 4);
    // Typed as an input method hands over a character the keyboard has no key for.
    input->insert(QStringLiteral("€"));
    QTest::keyClicks(input, QStringLiteral("12345"));
    QCOMPARE(box->GetInputText(), QStringLiteral("€123"));

    // OK: a character outside Latin-1 reaches the module as "?"; the box closes empty.
    box->findChild<QPushButton *>(QStringLiteral("OKButton"))->click();
    auto sent = sentOn(mmi, 1);
    QCOMPARE(sent.size(), size_t(1));
    QCOMPARE(sent.back(), apdu(0x9F8808, {0x01, '?', '1', '2', '3'}));
    QVERIFY(!box->isVisible());
    QVERIFY(input->text().isEmpty());

    // Exit sends the cancel form, whatever was typed; an open question shows the prompt in plain.
    ci.sendApdu(mmi, enquiryApdu(false, 8, "<b>Code</b>"));
    QVERIFY(waitFor([&] { return box->isVisible(); }, kWaitMs));
    QCOMPARE(input->echoMode(), QLineEdit::Normal);
    QCOMPARE(labelText(box, "HintLabel"), QStringLiteral("<b>Code</b>"));
    QTest::keyClicks(input, QStringLiteral("0815"));
    box->findChild<QPushButton *>(QStringLiteral("ExitPushButton"))->click();
    sent = sentOn(mmi, 2);
    QCOMPARE(sent.size(), size_t(2));
    QCOMPARE(sent.back(), apdu(0x9F8808, {0x00}));
    QVERIFY(!box->isVisible());
    QVERIFY(input->text().isEmpty());

    // Closing the box (the window manager's close) cancels the question as Exit does: the module
    // hears one answer and the typed PIN goes.
    ci.sendApdu(mmi, enquiryApdu(true, 4, "Enter PIN"));
    QVERIFY(waitFor([&] { return box->isVisible(); }, kWaitMs));
    QTest::keyClicks(input, QStringLiteral("4711"));
    box->close();
    sent = sentOn(mmi, 3);
    QCOMPARE(sent.size(), size_t(3));
    QCOMPARE(sent.back(), apdu(0x9F8808, {0x00}));
    QVERIFY(!box->isVisible());
    QVERIFY(input->text().isEmpty());
    ci.settle();
    QCOMPARE(sentOn(mmi, 0).size(), size_t(3));

    // The prompt is DVB text, as the menus are: the default table and a selected one.
    const struct {
        std::string prompt;
        QString shown;
    } prompts[] = {
        {"PIN f\xC8ur Kinder", QStringLiteral("PIN f\u00FCr Kinder")},
        {"\x05" "Kod: \xE7\xFC", QStringLiteral("Kod: \u00E7\u00FC")},
        {std::string("\x10\x00\x02" "K\xF3" "d", 6), QStringLiteral("K\u00F3d")},
    };
    for (const auto &p : prompts) {
        ci.sendApdu(mmi, enquiryApdu(false, 4, p.prompt));
        QVERIFY(waitFor([&] { return box->isVisible(); }, kWaitMs));
        QCOMPARE(labelText(box, "HintLabel"), p.shown);
        box->findChild<QPushButton *>(QStringLiteral("ExitPushButton"))->click();
        QVERIFY(!box->isVisible());
    }

    // A menu in place of the question: the module asks no longer, so the box goes with what was
    // typed, and nothing answers the question the menu replaced.
    ci.settle();
    const size_t answered = sentOn(mmi, 0).size();
    ci.sendApdu(mmi, enquiryApdu(true, 4, "Enter PIN"));
    QVERIFY(waitFor([&] { return box->isVisible(); }, kWaitMs));
    QTest::keyClicks(input, QStringLiteral("1234"));
    ci.sendApdu(mmi, menuApdu({"Main menu", "", "", "Status"}));
    QVERIFY(waitFor([&] { return w->OverlayShown(w->m_pCiListMenu); }, kWaitMs));
    QVERIFY(!box->isVisible());
    QVERIFY(input->text().isEmpty());
    ci.settle();
    QCOMPARE(sentOn(mmi, 0).size(), answered);

    // A question in place of that menu: its rows go, so no click after the question answers the
    // menu the module replaced.
    QCOMPARE(rowsOf(w->m_pCiListMenu), QStringList{"Status"});
    ci.sendApdu(mmi, enquiryApdu(false, 4, "Code"));
    QVERIFY(waitFor([&] { return box->isVisible(); }, kWaitMs));
    QVERIFY(rowsOf(w->m_pCiListMenu).isEmpty());
    QVERIFY(rowsOf(w->m_pCiMenu).isEmpty());
    box->findChild<QPushButton *>(QStringLiteral("ExitPushButton"))->click();
    sent = sentOn(mmi, answered + 1);
    QCOMPARE(sent.size(), answered + 1);
    QCOMPARE(sent.back(), apdu(0x9F8808, {0x00}));
    endChild();
}

// ---- closes and the stick leaving ----

void TestZebPlayerCi::closesAndTheStickLeaving() {
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childCloses"), kChildTimeoutMs), 0);
}

void TestZebPlayerCi::childCloses() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window;
    u16 mmi = 0;
    startWindowWithMmiSession(window, mmi);
    ZebPlayer *w = window.get();
    zeb::test::CiSessionStandIn &ci = zeb::test::startCiStack();
    ZebController *bridge = w->Controller();

    // Both dialogs up: the dialog from a menu, then the user's menu over it.
    ci.sendApdu(mmi, menuApdu({"Main menu", "", "", "Status"}));
    QVERIFY(waitFor([&] { return w->OverlayShown(w->m_pCiListMenu); }, kWaitMs));
    w->ShowCiMenu();
    QVERIFY(w->OverlayShown(w->m_pCiMenu));

    // Each close of the module's display closes one: the menu first, then the dialog.
    ZebController::CallBackCiCloseDisplay(bridge);
    QVERIFY(waitFor([&] { return !w->OverlayShown(w->m_pCiMenu); }, kWaitMs));
    QVERIFY(w->OverlayShown(w->m_pCiListMenu));
    ZebController::CallBackCiCloseDisplay(bridge);
    QVERIFY(waitFor([&] { return !w->OverlayShown(w->m_pCiListMenu); }, kWaitMs));

    // The module's own close (its session ends) takes its question with it, typed PIN and all.
    ci.sendApdu(mmi, enquiryApdu(true, 4, "Enter PIN"));
    QVERIFY(waitFor([&] { return w->m_pEnqInputMessageBox->isVisible(); }, kWaitMs));
    QTest::keyClicks(w->m_pEnqInputMessageBox->findChild<QLineEdit *>(QStringLiteral("InputLineEdit")),
                     QStringLiteral("12"));
    ci.closeSession(mmi);
    QVERIFY(waitFor([&] { return !w->m_pEnqInputMessageBox->isVisible(); }, kWaitMs));
    QVERIFY(w->m_pEnqInputMessageBox->GetInputText().isEmpty());

    // The stick pulled out: no dialog of its module stays.
    mmi = ci.openSession(kTestConnection, CI_RESS_MMI);
    QVERIFY(ci.answer(mmi, std::chrono::milliseconds(kWaitMs)));
    ci.sendApdu(mmi, menuApdu({"Main menu", "", "", "Status"}));
    QVERIFY(waitFor([&] { return w->OverlayShown(w->m_pCiListMenu); }, kWaitMs));
    w->ShowCiMenu();
    ci.sendApdu(mmi, enquiryApdu(true, 4, "Enter PIN"));
    QVERIFY(waitFor([&] { return w->m_pEnqInputMessageBox->isVisible(); }, kWaitMs));
    QTest::keyClicks(w->m_pEnqInputMessageBox->findChild<QLineEdit *>(QStringLiteral("InputLineEdit")),
                     QStringLiteral("99"));
    w->StickPullOutOrInSlot(EVENT_STICK_REMOVE);
    QVERIFY(!w->OverlayShown(w->m_pCiMenu));
    QVERIFY(!w->OverlayShown(w->m_pCiListMenu));
    QVERIFY(!w->m_pEnqInputMessageBox->isVisible());
    QVERIFY(w->m_pEnqInputMessageBox->GetInputText().isEmpty());
    endChild();
}

// ---- a hundred menus back to back ----

void TestZebPlayerCi::hundredMenusWhileTheWindowReads() {
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childHundredMenus"), kChildTimeoutMs), 0);
}

void TestZebPlayerCi::childHundredMenus() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window;
    u16 mmi = 0;
    startWindowWithMmiSession(window, mmi);
    ZebPlayer *w = window.get();
    // The module sends from a thread of its own while the window takes each menu as it comes.
    std::thread module([mmi] {
        for (int i = 1; i <= kHundredMenus; ++i) {
            const std::string n = std::to_string(i);
            zeb::test::startCiStack().sendApdu(
                mmi, menuApdu({"Menu " + n, "Page " + n, "", "First " + n, "Second " + n, "Third " + n}));
        }
    });
    const QString last = QStringLiteral("Menu %1").arg(kHundredMenus);
    const bool shown = waitFor([&] { return labelText(w->m_pCiListMenu, "CiMenuTitle") == last; }, 60000);
    module.join();
    QVERIFY(shown);
    QCOMPARE(labelText(w->m_pCiListMenu, "CiMenuSubtitle"), QStringLiteral("Page %1").arg(kHundredMenus));
    QCOMPARE(rowsOf(w->m_pCiListMenu).size(), 3);
    endChild();
}

// ---- the flood ----

void TestZebPlayerCi::floodKeepsTheWindowAnswering() {
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childFlood"), kChildTimeoutMs), 0);
}

void TestZebPlayerCi::childFlood() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    const QString script = QStringLiteral(
        "mmi_page = menu|Main menu|Smart card|Press OK|Menu CI+ Setup|Status\n"
        "mmi_page = list|Status|Card 1|Back|Card inserted\n"
        "mmi_page = enq|yes|4|Enter PIN\n");
    QCOMPARE(vstick_configure(stickFolder(script).toUtf8().constData()), 0);
    std::unique_ptr<ZebPlayer> window = buildWindow();
    ZebPlayer *w = window.get();
    zeb::uitest::leaveFirstRun(w);
    // The CI stack as the program starts it; the stick's module connects and describes itself.
    CI_StackStart();
    QVERIFY(zeb::ci::ModuleAttached());
    QVERIFY(waitFor([] { return ai_application_count() > 0; }, kWaitMs));

    // The module's menu, asked for as the CI menu's application entry does.
    cimmi_enter_menu_event();
    QVERIFY(waitFor([&] { return rowsOf(w->m_pCiListMenu).size() == 2; }, kWaitMs));
    QCOMPARE(rowsOf(w->m_pCiListMenu), (QStringList{"Menu CP Setup", "Status"}));

    // The main thread's ticks: no gap between two may pass the bound.
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = clock.elapsed();
    qint64 longestGap = 0;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
    });
    ticks.start(10);

    const size_t answersBefore = vstick_ci_received_count(CI_RESS_MMI);
    const Bytes profileEnq = apdu(kProfileEnq);
    const Bytes flood = menuApdu({"Flood", "", "", "Menu CI+ Setup", "Status"});
    for (int i = 0; i < kFloodApdus; ++i) {
        const Bytes &one = i % 2 ? flood : profileEnq;
        QCOMPARE(vstick_ci_send(i % 2 ? CI_RESS_MMI : CI_RESS_RM, one.data(), one.size()), 0);
    }
    // The user answers while the flood goes on.
    QVERIFY(waitFor([&] { return labelText(w->m_pCiListMenu, "CiMenuTitle") == QLatin1String("Flood"); }, kWaitMs));
    QElapsedTimer answered;
    answered.start();
    clickRow(w->m_pCiListMenu, 0);
    const auto reached = [&] {
        std::vector<u8> buf(64);
        for (size_t i = answersBefore; i < vstick_ci_received_count(CI_RESS_MMI); ++i) {
            const long n = vstick_ci_received(CI_RESS_MMI, i, buf.data(), buf.size(), nullptr);
            if (n == 5 && Bytes(buf.begin(), buf.begin() + n) == apdu(kMenuAnsw, {1})) return true;
        }
        return false;
    };
    QVERIFY(waitFor(reached, kAnswerReachesModuleMs));
    qDebug() << "the answer reached the module after" << answered.elapsed() << "ms";

    // The proxy serves on: the module's next page, after the flood, reaches the dialog.
    QVERIFY(waitFor([&] { return labelText(w->m_pCiListMenu, "CiMenuTitle") == QLatin1String("Status"); }, 60000));
    ticks.stop();
    qDebug() << "longest gap between the main thread's ticks:" << longestGap << "ms";
    QVERIFY2(longestGap <= kLongestStallMs, qPrintable(QStringLiteral("%1 ms").arg(longestGap)));
    endChild();
}

int main(int argc, char **argv) {
    ::zeb::uitest::prepareEnvironment();
    QApplication application(argc, argv);
    TestZebPlayerCi test;
    return ::zeb::uitest::run(&test, argc, argv);
}

#include "tst_zebplayer_ci.moc"
