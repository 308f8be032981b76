// The generic message box: its form, the button pages, YES and NO closing and OK hiding it, that it
// does not block its parent, and the button texts after each on-screen language switch.

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

#include "messagebox.h"
#include "settings.h"
#include "zeb_uitest.h"
#include "zebplayermanager.h"

namespace {

template <typename T>
T *child(const QWidget &box, const char *name) {
    T *found = box.findChild<T *>(QLatin1String(name));
    if (!found) qFatal("no child %s", name);
    return found;
}

QStackedWidget *pages(const QWidget &box) { return child<QStackedWidget>(box, "MainStackedWidget"); }

// Remembers whether a close event reached the box.
class CloseWatcher : public QObject {
public:
    bool closed = false;
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Close) closed = true;
        return false;
    }
};

}  // namespace

class TestMessageBox : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void form();
    void buttonPages();
    void buttons_data();
    void buttons();
    void doesNotBlockParent();
    void languageTexts_data();
    void languageTexts();
};

void TestMessageBox::initTestCase() {
    ZebPlayerManager::GetInstance()->Init();
    QVERIFY(zeb::uitest::installBuiltLanguages(QStringLiteral(ZEB_BUNDLE_DIR)));
}

void TestMessageBox::cleanupTestCase() {
    ZebPlayerManager::DestroyInstance();
    Settings::Close();
}

void TestMessageBox::form() {
    UIMessageBox box;
    QCOMPARE(box.objectName(), QStringLiteral("MessageBox"));
    QCOMPARE(box.windowTitle(), QStringLiteral("MessageBox"));
    QCOMPARE(box.minimumSize(), QSize(660, 400));
    QCOMPARE(box.maximumSize(), QSize(660, 400));
    QCOMPARE(int(box.windowFlags()), 0x40803);
    QCOMPARE(box.windowModality(), Qt::NonModal);
    auto *content = child<QLabel>(box, "Contentlabel");
    QCOMPARE(content->minimumSize(), QSize(580, 257));
    QCOMPARE(content->maximumSize(), QSize(580, 258));
    QCOMPARE(content->alignment(), Qt::AlignCenter);
    for (const char *name : {"OkButton", "YesButon", "NoButton"}) {
        QCOMPARE(child<QPushButton>(box, name)->minimumSize(), QSize(134, 40));
        QVERIFY(child<QPushButton>(box, name)->isFlat());
    }
    QCOMPARE(pages(box)->count(), 3);
    QCOMPARE(pages(box)->currentIndex(), 0);
    const char *pageNames[] = {"page", "OkPage", "YesNo"};
    for (int i = 0; i < 3; ++i) QCOMPARE(pages(box)->widget(i)->objectName(), QLatin1String(pageNames[i]));
    box.SetTitle(QStringLiteral("Warning"));
    box.SetContent(QStringLiteral("No signal"));
    QCOMPARE(child<QLabel>(box, "TitleLabel")->text(), QStringLiteral("Warning"));
    QCOMPARE(content->text(), QStringLiteral("No signal"));
}

void TestMessageBox::buttonPages() {
    UIMessageBox box;
    for (int page : {2, 3, -1}) box.SetButtonPage(page);
    QCOMPARE(pages(box)->currentIndex(), 2);
    box.SetButtonPage(1);
    QCOMPARE(pages(box)->currentIndex(), 1);
}

void TestMessageBox::buttons_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("closes");
    QTest::newRow("YES closes") << 2 << QStringLiteral("YesButon") << true;
    QTest::newRow("NO closes") << 2 << QStringLiteral("NoButton") << true;
    QTest::newRow("OK hides") << 1 << QStringLiteral("OkButton") << false;
}

void TestMessageBox::buttons() {
    QFETCH(int, page);
    QFETCH(QString, button);
    QFETCH(bool, closes);
    QPointer<UIMessageBox> box = new UIMessageBox;
    CloseWatcher watcher;
    box->installEventFilter(&watcher);
    box->SetButtonPage(page);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box));
    box->findChild<QPushButton *>(button)->click();
    QVERIFY(box->isHidden());
    QCOMPARE(watcher.closed, closes);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(box);  // closing never deletes the box
    delete box;
}

void TestMessageBox::doesNotBlockParent() {
    QWidget window;
    window.resize(400, 300);
    auto *button = new QPushButton(QStringLiteral("under"), &window);
    button->setGeometry(0, 0, 400, 300);
    QSignalSpy pressed(button, &QPushButton::clicked);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    UIMessageBox box(&window);
    box.SetButtonPage(1);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QVERIFY(box.windowFlags() & Qt::WindowStaysOnTopHint);
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 150));
    QCOMPARE(pressed.count(), 1);
}

void TestMessageBox::languageTexts_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("yes");
    QTest::addColumn<QString>("no");
    QTest::newRow("German") << 0 << QStringLiteral("JA") << QStringLiteral("NEIN");
    QTest::newRow("English") << 1 << QStringLiteral("YES") << QStringLiteral("NO");
    QTest::newRow("Czech") << 2 << QStringLiteral("ANO") << QStringLiteral("NE");
    QTest::newRow("Slovak") << 3 << QStringLiteral("ÁNO") << QStringLiteral("NIE");
}

void TestMessageBox::languageTexts() {
    QFETCH(int, language);
    QFETCH(QString, yes);
    QFETCH(QString, no);
    UIMessageBox box;
    box.SetContent(QStringLiteral("Content kept"));
    ZebPlayerManager::GetInstance()->SetOSDLanguage(language);
    box.SetLanguageTexts();
    QCOMPARE(child<QPushButton>(box, "YesButon")->text(), yes);
    QCOMPARE(child<QPushButton>(box, "NoButton")->text(), no);
    QCOMPARE(child<QPushButton>(box, "OkButton")->text(), QStringLiteral("OK"));
    QCOMPARE(child<QLabel>(box, "Contentlabel")->text(), QStringLiteral("Content kept"));
}

ZEB_QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
