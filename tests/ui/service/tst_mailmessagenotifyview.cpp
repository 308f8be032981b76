// The notification button: its form, its two looks and the click that asks for the list.

#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

#include "mailmessagenotifyview.h"
#include "settings.h"
#include "tst_zebplayer_support.h"
#include "zeb_uitest.h"
#include "zebplayermanager.h"

// Builds the notification view by itself and checks its geometry, its page switching, the signal a
// click sends and the pixels it leaves alone. The bundle is installed and the player manager
// initialised before the first test, because form() asks the manager for the skin path and looks
// for the pictures on disk. Each test creates its own view, so a page chosen in one does not carry
// over to the next. The _data functions supply the rows for the tests they are named after.
class TestMailMessageNotifyView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void form();
    void pages_data();
    void pages();
    void eachLookAsksForTheList_data();
    void eachLookAsksForTheList();
    void paintsOnlyItsButton();
};

void TestMailMessageNotifyView::initTestCase() {
    QVERIFY(zeb::uitest::installBuiltBundle());
    ZebPlayerManager::GetInstance()->Init();
}

void TestMailMessageNotifyView::cleanupTestCase() {
    ZebPlayerManager::DestroyInstance();
    Settings::Close();
}

void TestMailMessageNotifyView::form() {
    QWidget owner;
    MailMessageNotifyView view(&owner);
    QCOMPARE(view.objectName(), QStringLiteral("MailMessageNotifyView"));
    QCOMPARE(view.minimumSize(), QSize(130, 124));
    QCOMPARE(view.maximumSize(), QSize(130, 124));
    QVERIFY(!view.isWindow());
    QCOMPARE(view.CurrentPage(), int(MailMessageNotifyView::kPageM));
    auto *stack = view.findChild<QStackedWidget *>(QStringLiteral("MailMessageStack"));
    QVERIFY(stack);
    QCOMPARE(stack->widget(0)->objectName(), QStringLiteral("page"));
    QCOMPARE(stack->widget(1)->objectName(), QStringLiteral("page_2"));
    auto *a = view.findChild<QPushButton *>(QStringLiteral("MailMessageA"));
    auto *m = view.findChild<QPushButton *>(QStringLiteral("MailMessageM"));
    QVERIFY(a && m);
    QVERIFY(stack->widget(0)->isAncestorOf(a));
    QVERIFY(stack->widget(1)->isAncestorOf(m));
    // ClickFocus lets a click give the button the focus but keeps it out of the Tab order.
    QCOMPARE(a->focusPolicy(), Qt::ClickFocus);
    for (QPushButton *button : {a, m}) {
        QCOMPARE(button->size(), QSize(130, 124));
        QVERIFY(button->isFlat());
        QVERIFY(button->text().isEmpty());
    }
    // The two looks are pictures of the skin.
    QVERIFY(a->styleSheet().contains(QStringLiteral("message-alert.svg")));
    // The leading slash pins the whole file name, so a picture whose name merely ends in
    // message.svg does not pass.
    QVERIFY(m->styleSheet().contains(QStringLiteral("/message.svg")));
    const QString skin = ZebPlayerManager::GetInstance()->GetSkinPath();
    // A style sheet that names a missing picture still applies without an error, so the files are
    // looked up on disk too. The path is joined without a separator, so the skin path has to end
    // with one.
    QVERIFY(QFile::exists(skin + QStringLiteral("image/Mail/message-alert.svg")));
    QVERIFY(QFile::exists(skin + QStringLiteral("image/Mail/message.svg")));
}

void TestMailMessageNotifyView::pages_data() {
    QTest::addColumn<QList<int>>("requests");
    QTest::addColumn<int>("page");
    QTest::newRow("A") << QList<int>{0} << 0;
    QTest::newRow("A then M") << QList<int>{0, 1} << 1;
    // The first request moves the view off kPageM, where it starts. A fallback to the start page
    // on 2 or -1 would therefore show up as a result other than 0.
    QTest::newRow("out of range keeps the page") << QList<int>{0, 2, -1} << 0;
}

void TestMailMessageNotifyView::pages() {
    QFETCH(QList<int>, requests);
    QFETCH(int, page);
    MailMessageNotifyView view;
    for (int request : requests) view.SetCurrentPage(request);
    QCOMPARE(view.CurrentPage(), page);
}

void TestMailMessageNotifyView::eachLookAsksForTheList_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("button");
    QTest::newRow("A") << 0 << "MailMessageA";
    QTest::newRow("M") << 1 << "MailMessageM";
}

void TestMailMessageNotifyView::eachLookAsksForTheList() {
    QFETCH(int, page);
    QFETCH(QString, button);
    MailMessageNotifyView view;
    view.SetCurrentPage(page);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy clicked(&view, &MailMessageNotifyView::MailMessagePushButtonClickedSig);
    // The point (65, 62) is the centre of the 130 x 124 button.
    QTest::mouseClick(view.findChild<QPushButton *>(button), Qt::LeftButton, Qt::NoModifier, QPoint(65, 62));
    QCOMPARE(clicked.count(), 1);
}

// Outside the envelope the picture behind the button stays: the view paints no background.
void TestMailMessageNotifyView::paintsOnlyItsButton() {
    QWidget backdrop;
    // The rule is bound to this object name because a plain background rule would also apply to
    // the child view and hide what the test looks for.
    backdrop.setObjectName(QStringLiteral("backdrop"));
    backdrop.setStyleSheet(QStringLiteral("#backdrop { background: rgb(0, 255, 0); }"));
    backdrop.resize(200, 200);
    auto *view = new MailMessageNotifyView(&backdrop);
    // With this offset, pixel (12, 12) of the shot is point (2, 2) of the view, near its corner,
    // and pixel (75, 72) is its centre (65, 62).
    view->move(10, 10);
    backdrop.show();
    QVERIFY(QTest::qWaitForWindowExposed(&backdrop));
    for (int page : {MailMessageNotifyView::kPageA, MailMessageNotifyView::kPageM}) {
        view->SetCurrentPage(page);
        const QImage shot = backdrop.grab().toImage();
        QCOMPARE(QColor(shot.pixel(12, 12)), QColor(0, 255, 0));
        // The envelope's card colour in its middle.
        QCOMPARE(QColor(shot.pixel(75, 72)), QColor(0x21, 0x31, 0x4d));
    }
}

ZEB_QTEST_MAIN(TestMailMessageNotifyView)
#include "tst_mailmessagenotifyview.moc"
