// The two help views: their forms, the page folder of each on-screen language, a bundle path with
// "#" in it, the German default page and no context menu.

#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebFrame>
#include <QWebView>
#include <QtTest>

#include "settings.h"
#include "tst_zebplayer_support.h"
#include "zeb_uitest.h"
#include "zebfaqandsupportview.h"
#include "zebmanualview.h"
#include "zebplayermanager.h"
#include "zebwebpage.h"

// Loads pages into the QWebView inside each view and compares the file the main frame ends up
// with. Page tests go through loaded(), which starts the load by a callback, waits for it to
// finish and returns a canonical path, so expected paths must be canonical too. The expected files
// are taken from the Resources folder next to the executable's folder. initTestCase sets up the
// manager singleton, and cleanupTestCase destroys it before closing Settings.
class TestZebFAQAndSupportView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void forms_data();
    void forms();
    void languageFolders_data();
    void languageFolders();
    void aHashInTheBundlePathIsPartOfThePath();
    void defaultPagesAreGerman();

private:
    // Runs load and waits for the view's page to finish; the loaded file.
    static QString loaded(QWidget &view, const std::function<void()> &load) {
        QWebView *web = view.findChild<QWebView *>(QStringLiteral("webView"));
        // The spy is connected before load() runs, so a page that finishes during the call is not
        // missed.
        QSignalSpy finished(web, &QWebView::loadFinished);
        load();
        // A timeout of 20 seconds and a load that reports false give the same marker, which equals
        // no file path and so fails the caller's comparison.
        if (!finished.wait(20000) || !finished.first().first().toBool()) return QStringLiteral("(no page)");
        return QFileInfo(web->page()->mainFrame()->url().toLocalFile()).canonicalFilePath();
    }
};

void TestZebFAQAndSupportView::initTestCase() {
    QVERIFY(zeb::uitest::installBuiltBundle());
    ZebPlayerManager::GetInstance()->Init();
}

void TestZebFAQAndSupportView::cleanupTestCase() {
    ZebPlayerManager::DestroyInstance();
    Settings::Close();
}

// The two forms share the width of 477 and differ in height, 373 against 341.
void TestZebFAQAndSupportView::forms_data() {
    QTest::addColumn<bool>("manual");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::newRow("FAQ") << false << "ZebFAQAndSupportView" << QSize(477, 373);
    QTest::newRow("manual") << true << "ZebManualView" << QSize(477, 341);
}

// Holding either view as a QWidget lets one set of checks serve both classes.
void TestZebFAQAndSupportView::forms() {
    QFETCH(bool, manual);
    QFETCH(QString, name);
    QFETCH(QSize, size);
    std::unique_ptr<QWidget> view;
    if (manual) view = std::make_unique<ZebManualView>();
    else view = std::make_unique<ZebFAQAndSupportView>();
    QCOMPARE(view->objectName(), name);
    QCOMPARE(view->windowTitle(), name);
    QCOMPARE(view->size(), size);
    QWebView *web = view->findChild<QWebView *>(QStringLiteral("webView"));
    QVERIFY(web);
    QVERIFY(qobject_cast<ZebWebpage *>(web->page()));
    // As a child of the view, the page is deleted along with it.
    QCOMPARE(web->page()->parent(), view.get());
    QCOMPARE(web->contextMenuPolicy(), Qt::NoContextMenu);
    QCOMPARE(web->url(), QUrl());  // nothing loaded until the language is set
}

void TestZebFAQAndSupportView::languageFolders_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("folder");
    QTest::newRow("German") << 0 << "html-de";
    QTest::newRow("English") << 1 << "html";
    // Czech, Slovak and the unknown index 7 have no folder of their own here and fall back to the
    // German one.
    QTest::newRow("Czech") << 2 << "html-de";
    QTest::newRow("Slovak") << 3 << "html-de";
    QTest::newRow("unknown") << 7 << "html-de";
}

void TestZebFAQAndSupportView::languageFolders() {
    QFETCH(int, language);
    QFETCH(QString, folder);
    // canonicalPath() resolves the ".." and symbolic links, as loaded() does for the page; it is
    // empty if the folder does not exist.
    const QString resources = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources")).canonicalPath();
    ZebFAQAndSupportView faq;
    ZebManualView manual;
    QCOMPARE(loaded(faq, [&] { faq.LoadLanguagePage(language); }),
             resources + QLatin1Char('/') + folder + QStringLiteral("/faq.html"));
    QCOMPARE(loaded(manual, [&] { manual.LoadLanguagePage(language); }),
             resources + QLatin1Char('/') + folder + QStringLiteral("/index.html"));
}

// A folder named with "#" is a path, not an address with a fragment.
void TestZebFAQAndSupportView::aHashInTheBundlePathIsPartOfThePath() {
    // Declared before the view, so the view is destroyed first and the folder is removed after it.
    QTemporaryDir base;
    // Parsed as an address, this path would end before the "#", and "1/html-de/faq.html" would
    // become the fragment.
    const QString folder = base.filePath(QStringLiteral("Brivo #1/html-de"));
    zeb::uitest::copyFolder(ZebPlayerManager::GetInstance()->GetResourcesPath() + QStringLiteral("html-de"), folder);
    // The temporary folder may lie behind a symbolic link, as on macOS, so the path is made
    // canonical before the comparison. It is empty if the copy produced no file, which the next
    // check catches.
    const QString path = QFileInfo(folder + QStringLiteral("/faq.html")).canonicalFilePath();
    QVERIFY(QFile::exists(path));
    ZebFAQAndSupportView faq;
    QCOMPARE(loaded(faq, [&] { faq.LoadPage(path); }), path);
    // The title comes from the parsed document, so it shows that the content arrived and not just
    // that the address is right.
    QCOMPARE(faq.findChild<QWebView *>(QStringLiteral("webView"))->title(), QStringLiteral("FAQ & Support"));
}

void TestZebFAQAndSupportView::defaultPagesAreGerman() {
    const QString german = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/html-de")).canonicalPath();
    ZebFAQAndSupportView faq;
    ZebManualView manual;
    QCOMPARE(loaded(faq, [&] { faq.LoadDefaultPage(); }), german + QStringLiteral("/faq.html"));
    QCOMPARE(loaded(manual, [&] { manual.LoadDefaultPage(); }), german + QStringLiteral("/index.html"));
    QCOMPARE(manual.findChild<QWebView *>(QStringLiteral("webView"))->title(), QStringLiteral("Benutzerhandbuch"));
}

ZEB_QTEST_MAIN(TestZebFAQAndSupportView)
#include "tst_zebfaqandsupportview.moc"
