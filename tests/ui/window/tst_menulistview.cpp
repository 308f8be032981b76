// The generic list dialog: its form, row clicks, clearing and deleting rows, window modality and
// the button texts after each on-screen language switch.

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

#include "ComponentPart.h"
#include "menulistview.h"
#include "settings.h"
#include "zeb_uitest.h"
#include "zebplayermanager.h"

// Puts MenuListView through its setters and through real button and row clicks, then reads the
// outcome back from its child widgets and signals. Widgets are looked up by object name, so the
// names in the dialog's form are part of what is checked, and a missing one ends the run. The
// player manager and the languages are set up once, before the first test, and languageTexts
// relies on both. Each test builds its own view on the stack, so rows, titles and button page do
// not carry over, while the language set in the shared manager does.
class TestMenuListView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void form();
    void buttonPages();
    // The trailing underscore keeps the name apart from signals, which Qt defines as a macro.
    void signals_();
    void thirdRowClicked();
    void clearKeepsPage();
    void deleteRows();
    void windowModal();
    void languageTexts_data();
    void languageTexts();

private:
    // Stops through qFatal because QVERIFY contains a plain return, which does not compile in a
    // function that returns a pointer. The search goes through nested children too, and a child
    // with the right name but another type counts as missing.
    template <typename T>
    static T *child(const QWidget &view, const char *name) {
        T *found = view.findChild<T *>(QLatin1String(name));
        if (!found) qFatal("no child %s", name);
        return found;
    }
    static CiMenuList *list(const MenuListView &view) { return child<CiMenuList>(view, "listWidget"); }
};

void TestMenuListView::initTestCase() {
    ZebPlayerManager::GetInstance()->Init();
    // If this fails, Qt Test runs none of the test functions, so the language rows are not
    // compared against untranslated buttons.
    QVERIFY(zeb::uitest::installBuiltLanguages(QStringLiteral(ZEB_BUNDLE_DIR)));
}

void TestMenuListView::cleanupTestCase() {
    ZebPlayerManager::DestroyInstance();
    Settings::Close();
}

void TestMenuListView::form() {
    // Declared before the view, so the view is destroyed first and leaves its parent's child list.
    // In the reverse order the parent would delete an object that lives on the stack.
    QWidget owner;
    MenuListView view(&owner);
    QCOMPARE(view.objectName(), QStringLiteral("MenuListView"));
    QCOMPARE(view.windowTitle(), QStringLiteral("CiMenu"));
    QCOMPARE(view.minimumSize(), QSize(660, 400));
    QCOMPARE(view.maximumSize(), QSize(660, 400));
    QCOMPARE(view.windowFlags(), Qt::Dialog | Qt::FramelessWindowHint);
    // Qt::Dialog is 0x3 and FramelessWindowHint 0x800, which gives 0x803: no title bar, close
    // button or stay-on-top hint is added.
    QCOMPARE(int(view.windowFlags()), 0x803);
    QCOMPARE(view.windowModality(), Qt::WindowModal);
    QCOMPARE(list(view)->minimumSize(), QSize(580, 257));
    QCOMPARE(list(view)->maximumSize(), QSize(580, 257));
    QCOMPARE(list(view)->focusPolicy(), Qt::NoFocus);
    QCOMPARE(list(view)->frameShape(), QFrame::NoFrame);
    QVERIFY(child<QLabel>(view, "CiMenuTitle")->text().isEmpty());
    QVERIFY(child<QLabel>(view, "CiMenuSubtitle")->text().isEmpty());
    for (const char *name : {"OkButton", "BackPushButton", "ExitPushButton"}) {
        auto *button = child<QPushButton>(view, name);
        QCOMPARE(button->minimumSize(), QSize(134, 40));
        QCOMPARE(button->maximumSize(), QSize(134, 40));
        QVERIFY(button->isFlat());
    }
    QVERIFY(child<QPushButton>(view, "OkButton")->isDefault());
    auto *pages = child<QStackedWidget>(view, "ButtonStackedWidget");
    QCOMPARE(pages->count(), 3);
    // A new dialog starts on the last page, the one that holds ExitPushButton; clearKeepsPage
    // depends on this start value.
    QCOMPARE(pages->currentIndex(), 2);
    const char *pageNames[] = {"page_0", "page_1", "page_2"};
    for (int i = 0; i < 3; ++i) QCOMPARE(pages->widget(i)->objectName(), QLatin1String(pageNames[i]));
    QVERIFY(pages->widget(1)->isAncestorOf(child<QPushButton>(view, "OkButton")));
    QVERIFY(pages->widget(2)->isAncestorOf(child<QPushButton>(view, "ExitPushButton")));
}

void TestMenuListView::buttonPages() {
    MenuListView view;
    auto *pages = child<QStackedWidget>(view, "ButtonStackedWidget");
    // The run ends with a valid 1 after the out-of-range 3 and -1, so the check below shows that a
    // page change still works after bad numbers.
    for (int page : {0, 1, 2, 3, -1, 1}) view.SetButtonPage(page);
    QCOMPARE(pages->currentIndex(), 1);
    view.SetButtonPage(0);
    QCOMPARE(pages->currentIndex(), 0);
}

void TestMenuListView::signals_() {
    MenuListView view;
    QSignalSpy back(&view, &MenuListView::MenuViewBackPushButtonClickedSig);
    QSignalSpy exit(&view, &MenuListView::MenuViewExitPushButtonClickedSig);
    QSignalSpy ok(&view, &MenuListView::MenuViewOkButtonClickedSig);
    // click() works on buttons of a hidden view and of pages that are not current, so nothing has
    // to be shown. Exit is clicked twice, so crossing its signal with one of the others would
    // change the counts.
    child<QPushButton>(view, "BackPushButton")->click();
    child<QPushButton>(view, "ExitPushButton")->click();
    child<QPushButton>(view, "ExitPushButton")->click();
    child<QPushButton>(view, "OkButton")->click();
    QCOMPARE(back.count(), 1);
    QCOMPARE(exit.count(), 2);
    QCOMPARE(ok.count(), 1);
}

void TestMenuListView::thirdRowClicked() {
    MenuListView view;
    for (const char *text : {"Smart card", "Entitlements", "Language"}) view.AddMenuItem(QLatin1String(text));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy clicked(&view, &MenuListView::MenuViewItemClickedSig);
    CiMenuList *rows = list(view);
    // visualItemRect is in viewport coordinates, so the click goes to the viewport and not to the
    // list. The view must be exposed first for the rows to be laid out. Rows count from 0: the
    // third one is item 2, and the signal reports 2.
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier, rows->visualItemRect(rows->item(2)).center());
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).toInt(), 2);
}

void TestMenuListView::clearKeepsPage() {
    MenuListView view;
    // Page 1 differs from the starting page 2, so the last check can tell a kept page from one
    // that was reset.
    view.SetButtonPage(1);
    view.SetMenuTitle(QStringLiteral("Main menu"));
    view.SetMenuSubtitle(QStringLiteral("Select"));
    QCOMPARE(child<QLabel>(view, "CiMenuTitle")->text(), QStringLiteral("Main menu"));
    QCOMPARE(child<QLabel>(view, "CiMenuSubtitle")->text(), QStringLiteral("Select"));
    for (const char *text : {"one", "two"}) view.AddMenuItem(QLatin1String(text));
    view.ClearMenu();
    QCOMPARE(list(view)->count(), 0);
    QVERIFY(child<QLabel>(view, "CiMenuTitle")->text().isEmpty());
    QVERIFY(child<QLabel>(view, "CiMenuSubtitle")->text().isEmpty());
    QCOMPARE(child<QStackedWidget>(view, "ButtonStackedWidget")->currentIndex(), 1);
}

void TestMenuListView::deleteRows() {
    MenuListView view;
    for (const char *text : {"a", "b", "c"}) view.AddMenuItem(QLatin1String(text));
    // With three rows the valid indexes are 0 to 2; 3 is one past the end. None of these calls may
    // remove a row.
    for (int index : {5, 3, -1}) view.DeleteMenuItem(index);
    QCOMPARE(list(view)->count(), 3);
    view.DeleteMenuItem(0);
    QCOMPARE(list(view)->count(), 2);
    // Later rows move up after a deletion, so b now answers to index 0.
    QCOMPARE(list(view)->item(0)->text(), QStringLiteral("b"));
}

void TestMenuListView::windowModal() {
    QWidget window;
    window.resize(400, 300);
    auto *button = new QPushButton(QStringLiteral("under"), &window);
    button->setGeometry(0, 0, 400, 300);
    QSignalSpy pressed(button, &QPushButton::clicked);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto clickWindow = [&window] {
        // The click goes to the native window, where Qt applies modality; an event sent straight
        // to the button would bypass that. The window handle exists once the window has been
        // shown. The point is the centre of the 400 x 300 button.
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 150));
    };
    // Proves that the click reaches the button at all, so an unchanged count further down means
    // that the dialog blocked it.
    clickWindow();
    QCOMPARE(pressed.count(), 1);

    MenuListView view(&window);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    clickWindow();
    QCOMPARE(pressed.count(), 1);
    view.hide();
    // Hiding the dialog ends the blocking, and the same click is counted again.
    clickWindow();
    QCOMPARE(pressed.count(), 2);
}

void TestMenuListView::languageTexts_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("back");
    QTest::addColumn<QString>("exit");
    QTest::newRow("German") << 0 << QStringLiteral("Zurück") << QStringLiteral("Beenden");
    QTest::newRow("English") << 1 << QStringLiteral("Back") << QStringLiteral("Exit");
    QTest::newRow("Czech") << 2 << QStringLiteral("Zpět") << QStringLiteral("Konec");
    QTest::newRow("Slovak") << 3 << QStringLiteral("Späť") << QStringLiteral("Koniec");
}

void TestMenuListView::languageTexts() {
    QFETCH(int, language);
    QFETCH(QString, back);
    QFETCH(QString, exit);
    MenuListView view;
    view.SetMenuTitle(QStringLiteral("Title kept"));
    // The manager keeps this language after the test, but each row sets its own, so the order of
    // the rows does not matter. SetLanguageTexts has to follow the switch to fetch the new texts.
    ZebPlayerManager::GetInstance()->SetOSDLanguage(language);
    view.SetLanguageTexts();
    QCOMPARE(child<QPushButton>(view, "BackPushButton")->text(), back);
    QCOMPARE(child<QPushButton>(view, "ExitPushButton")->text(), exit);
    QCOMPARE(child<QPushButton>(view, "OkButton")->text(), QStringLiteral("OK"));
    QCOMPARE(child<QLabel>(view, "CiMenuTitle")->text(), QStringLiteral("Title kept"));
    QCOMPARE(view.windowTitle(), QStringLiteral("CiMenu"));
}

ZEB_QTEST_MAIN(TestMenuListView)
#include "tst_menulistview.moc"
