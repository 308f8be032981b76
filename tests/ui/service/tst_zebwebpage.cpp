// Where the help views may go: files of the language's help folder open inside the view; clicked
// http and https links go to the desktop's browser (a URL handler of this test stands in for it)
// and the page stays; other files, other folders and other schemes are refused.

#include <QDesktopServices>
#include <QDir>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebFrame>
#include <QWebView>
#include <QtTest>

#include "settings.h"
#include "tst_zebplayer_support.h"
#include "zeb_uitest.h"
#include "zebfaqandsupportview.h"
#include "zebplayermanager.h"
#include "zebwebpage.h"

// Catches what would open in the desktop's browser.
class Browser : public QObject {
    Q_OBJECT

public:
    // Addresses in the order they arrived; a test clears the list before the step it checks.
    QList<QUrl> opened;

public slots:
    // QDesktopServices calls this by the name "open" given in initTestCase, so it must remain a
    // slot that takes one QUrl.
    void open(const QUrl &url) { opened << url; }
};

// Every test makes its own view or page; the manager and the URL handlers are shared from
// initTestCase to cleanupTestCase.
class TestZebWebpage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void navigation_data();
    void navigation();
    void aClickedLinkOfThePageOpensInside();
    void aPageCannotLeadOutOfItsFolder();
    void nothingLoadedRefusesEverything();

private:
    // A FAQ view on the German help page, loaded.
    bool loadGermanFaq(ZebFAQAndSupportView &view);
    // Finds the page through the view's object tree; the view keeps ownership, so the pointer is
    // valid only as long as the view.
    static ZebWebpage *page(ZebFAQAndSupportView &view) { return view.findChild<ZebWebpage *>(); }
    Browser m_browser;
};

void TestZebWebpage::initTestCase() {
    QVERIFY(zeb::uitest::installBuiltBundle());
    ZebPlayerManager::GetInstance()->Init();
    for (const char *scheme : {"http", "https"}) QDesktopServices::setUrlHandler(QLatin1String(scheme), &m_browser, "open");
}

void TestZebWebpage::cleanupTestCase() {
    // The handlers go before m_browser does, so QDesktopServices is not left with a destroyed
    // receiver.
    for (const char *scheme : {"http", "https"}) QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    ZebPlayerManager::DestroyInstance();
    Settings::Close();
}

bool TestZebWebpage::loadGermanFaq(ZebFAQAndSupportView &view) {
    QWebView *web = view.findChild<QWebView *>(QStringLiteral("webView"));
    // The spy is set up before the load starts, so an early loadFinished is not lost. Its first
    // argument tells whether the load succeeded, and a finished but failed load also returns
    // false.
    QSignalSpy loaded(web, &QWebView::loadFinished);
    view.LoadLanguagePage(0);
    return loaded.wait(20000) && loaded.first().first().toBool();
}

// `inside` is the answer expected from the page, `browser` whether the address is handed to the
// desktop. A row with both false is a plain refusal.
void TestZebWebpage::navigation_data() {
    QTest::addColumn<QString>("target");  // relative to the loaded page
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("inside");
    QTest::addColumn<bool>("browser");
    const int click = QWebPage::NavigationTypeLinkClicked;
    const int other = QWebPage::NavigationTypeOther;
    QTest::newRow("platform site") << "https://www.brivo-vidlet.invalid/support" << click << false << true;
    QTest::newRow("platform site, other case") << "HTTPS://WWW.Brivo-Vidlet.invalid/" << click << false << true;
    QTest::newRow("other site") << "http://example.org/page" << click << false << true;
    // The same kind of address as above without a click: it must not reach the browser either.
    QTest::newRow("site, not clicked") << "https://example.org/" << other << false << false;
    QTest::newRow("faq.html") << "faq.html" << click << true << false;
    QTest::newRow("its own anchor") << "faq.html#more" << click << true << false;
    // Files of the folder open without a click too; the click matters only for web addresses.
    QTest::newRow("index.html") << "index.html" << other << true << false;
    QTest::newRow("file:///etc/passwd") << "file:///etc/passwd" << click << false << false;
    QTest::newRow("../../html/x") << "../../html/x" << click << false << false;
    // Resolves to /Resources/html/faq.html, next to html-de and thus outside the loaded page's
    // folder.
    QTest::newRow("other language's folder") << "../html/faq.html" << click << false << false;
    // Lies in the right folder, so the refusal comes from the file not existing.
    QTest::newRow("missing file") << "nothere.html" << click << false << false;
    QTest::newRow("javascript:") << "javascript:alert(1)" << click << false << false;
    QTest::newRow("data:") << "data:text/html,<p>x</p>" << click << false << false;
    QTest::newRow("ftp:") << "ftp://example.org/x" << click << false << false;
}

void TestZebWebpage::navigation() {
    QFETCH(QString, target);
    QFETCH(int, type);
    QFETCH(bool, inside);
    QFETCH(bool, browser);
    ZebFAQAndSupportView view;
    QVERIFY(loadGermanFaq(view));
    ZebWebpage *web = page(view);
    const QUrl before = web->mainFrame()->url();
    QVERIFY(before.toLocalFile().endsWith(QStringLiteral("/Resources/html-de/faq.html")));
    m_browser.opened.clear();
    // Relative targets are resolved against the loaded page as a link would be; an absolute one
    // replaces it entirely.
    const QUrl url = before.resolved(QUrl(target));
    // Asks the page directly and starts no load, which is why the page's address must be unchanged
    // below even for accepted targets.
    const bool accepted =
        web->acceptNavigationRequest(web->mainFrame(), QNetworkRequest(url), static_cast<QWebPage::NavigationType>(type));
    QCOMPARE(accepted, inside);
    QCOMPARE(m_browser.opened, browser ? QList<QUrl>{url} : QList<QUrl>{});
    QCOMPARE(web->mainFrame()->url(), before);
}

// The manual's link on the FAQ page, clicked by the page's own script, opens the manual inside.
void TestZebWebpage::aClickedLinkOfThePageOpensInside() {
    ZebFAQAndSupportView view;
    QVERIFY(loadGermanFaq(view));
    ZebWebpage *web = page(view);
    // Created after the FAQ page has finished loading, so the wait sees only the load that the
    // click starts.
    QSignalSpy loaded(web, &QWebPage::loadFinished);
    // The selector compares the attribute as written in the page. Without such a link the script
    // fails, no load starts and the wait below times out.
    web->mainFrame()->evaluateJavaScript(QStringLiteral("document.querySelector('a[href=\"index.html\"]').click();"));
    QVERIFY(loaded.wait(20000));
    QVERIFY(web->mainFrame()->url().toLocalFile().endsWith(QStringLiteral("/Resources/html-de/index.html")));
}

// A script that sends the page elsewhere gets nowhere: the page stays.
void TestZebWebpage::aPageCannotLeadOutOfItsFolder() {
    ZebFAQAndSupportView view;
    QVERIFY(loadGermanFaq(view));
    ZebWebpage *web = page(view);
    const QUrl before = web->mainFrame()->url();
    m_browser.opened.clear();
    for (const char *away : {"file:///etc/passwd", "../html/faq.html", "https://example.org/"}) {
        web->mainFrame()->evaluateJavaScript(QStringLiteral("window.location.href = '%1';").arg(QLatin1String(away)));
    }
    // A script's change of location takes effect later, and a refused one gives no signal to wait
    // for, so the event loop simply runs for a while.
    QTest::qWait(300);
    QCOMPARE(web->mainFrame()->url(), before);
    // The https address came from a script and not from a click, so it must not open in the
    // browser.
    QVERIFY(m_browser.opened.isEmpty());
}

void TestZebWebpage::nothingLoadedRefusesEverything() {
    ZebWebpage web;
    QVERIFY(web.HelpFolder().isEmpty());
    const QString faq = ZebWebpage::LanguagePagePath(QStringLiteral("faq.html"), 0);
    // Makes sure that the refusal below comes from the empty help folder and not from a missing
    // file.
    QVERIFY(QFile::exists(faq));
    QVERIFY(!web.acceptNavigationRequest(web.mainFrame(), QNetworkRequest(QUrl::fromLocalFile(faq)),
                                         QWebPage::NavigationTypeLinkClicked));
    // Loading a page that does not exist must not set a help folder either, or links below that
    // folder could become acceptable.
    web.LoadPage(QStringLiteral("/nowhere/at/all.html"));
    QVERIFY(web.HelpFolder().isEmpty());
}

ZEB_QTEST_MAIN(TestZebWebpage)
#include "tst_zebwebpage.moc"
