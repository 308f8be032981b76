// The CA module's menu dialog: filling from a menu record (null, texts of length 0 and 1, items
// without a row and the item each row answers), the module's texts as plain text, the list's rows
// and its right-click menu under the dialog.

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstring>
#include <string>
#include <vector>

#include "ComponentPart.h"
#include "cimenu.h"
#include "settings.h"
#include "zeb_uitest.h"
#include "zebplayermanager.h"

namespace {

// A text of a menu: its bytes (absent: no pointer) and the length the record gives.
struct MenuText {
    // False gives the record a null pointer, whatever the length says. True with empty bytes still
    // gives a valid pointer, to the string's closing zero.
    bool present = false;
    std::string bytes;
    // Goes into the record unchecked and may disagree with the bytes: text("Main menu", 0) holds
    // nine bytes but announces none, absent(5) announces five without a pointer.
    int length = 0;
};

// A negative length means "measure it", so text("abc") gives 3. Both strlen and the string's
// constructor stop at a zero byte, so a text with a zero inside has to be built as a MenuText
// directly, as latin2 is below.
MenuText text(const char *bytes, int length = -1) {
    return MenuText{true, bytes, length < 0 ? static_cast<int>(std::strlen(bytes)) : length};
}
MenuText absent(int length = 0) { return MenuText{false, std::string(), length}; }

// A menu record over strings it owns; valid as long as the object.
class TestMenu {
public:
    // The strings are moved into the members before any pointer is taken. A short std::string may
    // keep its bytes inside the object, so a pointer taken from a parameter would dangle after the
    // move. The caller keeps the number of items within the record's items array and within a u8.
    TestMenu(MenuText title, MenuText subtitle, std::vector<MenuText> items)
        : m_texts{std::move(title), std::move(subtitle)}, m_items(std::move(items)) {
        // Clears the item entries past itemCount too, so no stray pointer stands there.
        std::memset(&m_menu, 0, sizeof m_menu);
        set(m_texts[0], m_menu.title);
        set(m_texts[1], m_menu.subtitle);
        m_menu.itemCount = static_cast<u8>(m_items.size());
        for (size_t i = 0; i < m_items.size(); ++i) set(m_items[i], m_menu.items[i]);
    }
    // A copy's m_menu would still point into the strings of the object it was copied from.
    TestMenu(const TestMenu &) = delete;
    TestMenu &operator=(const TestMenu &) = delete;
    const menu_t *get() const { return &m_menu; }

private:
    // Takes the source by non-const reference so that &bytes[0] is a writable char pointer into
    // the member itself, not into a temporary.
    static void set(MenuText &source, menu_text_t &field) {
        field.text = source.present ? &source.bytes[0] : nullptr;
        field.length = source.length;
    }
    // Neither these nor m_items may change after the constructor: m_menu points into their bytes,
    // and growing the vector would move them.
    MenuText m_texts[2];
    std::vector<MenuText> m_items;
    menu_t m_menu;
};

// The texts from top to bottom as the list widget holds them, independent of what ItemNumber
// answers for the same rows.
QStringList rows(const CiMenuList *list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}

}  // namespace

// Lets addColumn and QFETCH carry the type; QVector<MenuText> then follows without a declaration
// of its own. It stands outside the unnamed namespace because the macro specialises a Qt template.
Q_DECLARE_METATYPE(MenuText)

class TestCiMenu : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void construction();
    void updateMenu_data();
    void updateMenu();
    void nullMenuEmptiesWhatWasShown();
    void itemNumberOutsideTheRows_data();
    void itemNumberOutsideTheRows();
    void moduleTextsArePlain_data();
    void moduleTextsArePlain();
    void deleteRow_data();
    void deleteRow();
    void rightClick_data();
    void rightClick();
    void buttonsAfterALanguageChange_data();
    void buttonsAfterALanguageChange();

private:
    // Matches type and object name, through all levels of children. A miss ends the program with
    // qFatal, since QVERIFY returns without a value and so can't be used in a function that
    // returns a pointer.
    template <typename T>
    static T *child(const QWidget &view, const char *name) {
        T *found = view.findChild<T *>(QLatin1String(name));
        if (!found) qFatal("no child %s", name);
        return found;
    }
    static CiMenuList *list(const CiMenu &view) { return child<CiMenuList>(view, "listWidget"); }
    static QString title(const CiMenu &view) { return child<QLabel>(view, "CiMenuTitle")->text(); }
    static QString subtitle(const CiMenu &view) { return child<QLabel>(view, "CiMenuSubtitle")->text(); }
};

void TestCiMenu::initTestCase() {
    ZebPlayerManager::GetInstance()->Init();
    // If this fails, Qt Test runs none of the test functions but still calls cleanupTestCase.
    QVERIFY(zeb::uitest::installBuiltLanguages(QStringLiteral(ZEB_BUNDLE_DIR)));
}

void TestCiMenu::cleanupTestCase() {
    ZebPlayerManager::DestroyInstance();
    Settings::Close();
}

void TestCiMenu::construction() {
    // Declared before the view so that it is destroyed after it: the view then leaves its parent
    // first. A parent destroyed earlier would try to delete a child that lives on the stack.
    QWidget owner;
    CiMenu view(&owner);
    QCOMPARE(child<QStackedWidget>(view, "ButtonStackedWidget")->currentIndex(), 2);
    // An exact comparison, so an extra window hint fails as well as a missing one.
    QCOMPARE(view.windowFlags(), Qt::Dialog | Qt::FramelessWindowHint);
    QCOMPARE(view.windowModality(), Qt::WindowModal);
    QVERIFY(title(view).isEmpty());
    QCOMPARE(list(view)->count(), 0);
    // The right-click menu is the message list's alone.
    auto *menu = list(view)->findChild<QMenu *>(QStringLiteral("MoutseRightButtonMenu"));
    QVERIFY(menu);
    // Queued before the event is sent. Should the menu open in an event loop of its own, sendEvent
    // would not return; the timer fires inside that loop and closes the menu, so the test goes on
    // to its check. With the menu as context, a timer that has not fired is dropped when the view
    // goes.
    QTimer::singleShot(0, menu, [menu] { menu->close(); });
    // With a row in the list, missing actions can't be explained by an empty list.
    view.AddMenuItem(QStringLiteral("row"));
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
    // Sent to the viewport, since that is the widget under the mouse in a scroll area; the list
    // receives it from there.
    QCoreApplication::sendEvent(list(view)->viewport(), &event);
    QVERIFY(menu->actions().isEmpty());
}

// The answers are what ItemNumber returns for the rows from top to bottom. They count the record's
// items from 1, including items that got no row.
void TestCiMenu::updateMenu_data() {
    QTest::addColumn<MenuText>("titleText");
    QTest::addColumn<MenuText>("subtitleText");
    QTest::addColumn<QVector<MenuText>>("items");
    QTest::addColumn<QString>("shownTitle");
    QTest::addColumn<QString>("shownSubtitle");
    QTest::addColumn<QStringList>("shownRows");
    QTest::addColumn<QList<int>>("answers");

    QTest::newRow("title of length 0 stays empty")
        << text("Main menu", 0) << text("Smart card") << QVector<MenuText>{} << "" << "Smart card" << QStringList{}
        << QList<int>{};
    QTest::newRow("title of length 1 shows")
        << text("M") << absent() << QVector<MenuText>{} << "M" << "" << QStringList{} << QList<int>{};
    QTest::newRow("a title without text stays empty")
        << absent(5) << text("Sub") << QVector<MenuText>{} << "" << "Sub" << QStringList{} << QList<int>{};
    // The item of one character is dropped, although a title of one character shows. Row 0 is
    // "abc", item 1; row 1 is "defg", which keeps its place in the record and answers 3, not 2.
    QTest::newRow("items 3, 1, 4: two rows, the second answers item 3")
        << text("Title") << text("Subtitle") << QVector<MenuText>{text("abc"), text("x"), text("defg")} << "Title"
        << "Subtitle" << QStringList{"abc", "defg"} << QList<int>{1, 3};
    // Items 1 and 2 are skipped for different reasons, a length of 0 and a null pointer, so the
    // one row answers 3.
    QTest::newRow("items of length 0 and without text get no row")
        << text("T") << text("S") << QVector<MenuText>{text("", 0), absent(4), text("Status")} << "T" << "S"
        << QStringList{"Status"} << QList<int>{3};
    QTest::newRow("no items: title and subtitle over an empty list")
        << text("Main menu") << text("Smart card") << QVector<MenuText>{} << "Main menu" << "Smart card"
        << QStringList{} << QList<int>{};
    // In ISO 6937 the accent comes before its letter: C8 and u make ü, C2 and a make á. The
    // leading 05 selects ISO 8859-9, where DE is Ş. The literal is split after C2 because the a
    // would otherwise be read as another hex digit.
    QTest::newRow("DVB text: ISO 6937 by default, a selected table")
        << text("Men\xC8u") << text("\x05\xDE") << QVector<MenuText>{text("\xC2" "a\xC8o")} << "Menü" << "Ş"
        << QStringList{"áö"} << QList<int>{1};
    // The selector 0x10 0x00 n (ISO 8859 part n) holds a zero byte.
    const MenuText latin2{true, std::string("\x10\x00\x02" "\xA3\xF3" "d\xBE", 7), 7};
    // The length 7 is three selector bytes and four letters: A3 is Ł, F3 is ó, then a plain d, and
    // BE is ž. It is given outright because strlen would stop at the selector's second byte and
    // answer 1.
    QTest::newRow("DVB text: the three-byte selector")
        << latin2 << latin2 << QVector<MenuText>{latin2} << "Łódž" << "Łódž" << QStringList{"Łódž"} << QList<int>{1};
}

void TestCiMenu::updateMenu() {
    QFETCH(MenuText, titleText);
    QFETCH(MenuText, subtitleText);
    QFETCH(QVector<MenuText>, items);
    QFETCH(QString, shownTitle);
    QFETCH(QString, shownSubtitle);
    QFETCH(QStringList, shownRows);
    QFETCH(QList<int>, answers);

    QWidget owner;
    CiMenu view(&owner);
    // What an earlier menu left goes.
    view.SetMenuTitle(QStringLiteral("old"));
    view.AddMenuItem(QStringLiteral("old row"));
    const TestMenu menu(titleText, subtitleText, std::vector<MenuText>(items.begin(), items.end()));
    view.UpdateMenu(menu.get());
    QCOMPARE(title(view), shownTitle);
    QCOMPARE(subtitle(view), shownSubtitle);
    QCOMPARE(rows(list(view)), shownRows);
    // Asked for the rows that are really there, so the list of answers has the length of the list
    // shown.
    QList<int> numbers;
    for (int row = 0; row < list(view)->count(); ++row) numbers << view.ItemNumber(row);
    QCOMPARE(numbers, answers);
}

void TestCiMenu::nullMenuEmptiesWhatWasShown() {
    QWidget owner;
    CiMenu view(&owner);
    // Filled first, so the empty fields below come from the null record and not from a dialog that
    // never held anything.
    const TestMenu menu(text("Main menu"), text("Smart card"), {text("Status")});
    view.UpdateMenu(menu.get());
    view.UpdateMenu(nullptr);
    QVERIFY(title(view).isEmpty());
    QVERIFY(subtitle(view).isEmpty());
    QCOMPARE(list(view)->count(), 0);
    // Item numbers start at 1, so 0 can't be taken for an item; row 0 no longer exists here.
    QCOMPARE(view.ItemNumber(0), 0);
}

// The menu below has two items that both get a row, so the count is 2 and the last valid row is 1.
void TestCiMenu::itemNumberOutsideTheRows_data() {
    QTest::addColumn<int>("row");
    QTest::newRow("-1") << -1;
    QTest::newRow("count") << 2;
    QTest::newRow("count + 1") << 3;
}

void TestCiMenu::itemNumberOutsideTheRows() {
    QFETCH(int, row);
    QWidget owner;
    CiMenu view(&owner);
    const TestMenu menu(text("T"), text("S"), {text("one"), text("two")});
    view.UpdateMenu(menu.get());
    QCOMPARE(view.ItemNumber(row), 0);
}

void TestCiMenu::moduleTextsArePlain_data() {
    QTest::addColumn<QString>("field");
    QTest::newRow("title") << "CiMenuTitle";
    QTest::newRow("subtitle") << "CiMenuSubtitle";
}

// Puts the markup in one label and a plain letter in the other. The check is made twice: by the
// label's format and text, and by looking for the picture in the rendered dialog.
void TestCiMenu::moduleTextsArePlain() {
    QFETCH(QString, field);
    // A picture the markup would load: pure red, unmistakable in the dialog's colours.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString picture = folder.filePath(QStringLiteral("red.png"));
    QImage red(64, 64, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(picture));
    // The src value has no quotes, so the folder's path must be free of spaces. With a cut path
    // nothing would load under any text format, and the scan of the pixels would prove nothing.
    const std::string markup = "<img src=" + picture.toStdString() + "><b>x</b>";
    const std::string hostname = "<img src=/etc/hostname>";
    const bool inTitle = field == QLatin1String("CiMenuTitle");

    QWidget owner;
    CiMenu view(&owner);
    const TestMenu menu(text(inTitle ? markup.c_str() : "T"), text(inTitle ? "S" : markup.c_str()), {});
    view.UpdateMenu(menu.get());
    auto *label = child<QLabel>(view, field.toLatin1().constData());
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->text(), QString::fromStdString(markup));
    // Renders the dialog into a pixmap without showing it on the screen.
    const QImage shown = view.grab().toImage();
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QColor c = shown.pixelColor(x, y);
            // The picture's colour is 255, 0, 0; the limits leave room for blending at its edges.
            // The first matching pixel ends the test.
            QVERIFY2(!(c.red() > 200 && c.green() < 60 && c.blue() < 60), "the markup's picture was loaded");
        }
    }

    // The label pointer from above is used again, so UpdateMenu has to refill the existing label
    // and not replace it.
    const TestMenu other(text(inTitle ? hostname.c_str() : "T"), text(inTitle ? "S" : hostname.c_str()), {});
    view.UpdateMenu(other.get());
    QCOMPARE(label->text(), QString::fromStdString(hostname));
}

// Rows -1, 3 and 4 lie outside a list of three and leave it whole; row 1 takes out "two" and the
// rest closes up.
void TestCiMenu::deleteRow_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("left");
    const QStringList all{"one", "two", "three"};
    QTest::newRow("-1") << -1 << all;
    QTest::newRow("count") << 3 << all;
    QTest::newRow("count + 1") << 4 << all;
    QTest::newRow("the middle row") << 1 << QStringList{"one", "three"};
}

void TestCiMenu::deleteRow() {
    QFETCH(int, row);
    QFETCH(QStringList, left);
    QWidget owner;
    CiMenu view(&owner);
    const TestMenu menu(text("T"), text("S"), {text("one"), text("two"), text("three")});
    view.UpdateMenu(menu.get());
    view.DeleteMenuItem(row);
    QCOMPARE(rows(list(view)), left);
    view.ClearMenu();
    // The second call meets a list that is already empty and has to leave it so.
    view.ClearMenu();
    QCOMPARE(list(view)->count(), 0);
}

// In the deleted column -2 stands for "no signal came". It differs from each row number and from
// -1, the usual value for "no row".
void TestCiMenu::rightClick_data() {
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<int>("deleted");
    QTest::newRow("off: nothing opens") << false << QStringList{} << -2;
    QTest::newRow("on: Delete sends the row") << true << QStringList{"Delete", "Delete all"} << 1;
}

void TestCiMenu::rightClick() {
    QFETCH(bool, enabled);
    QFETCH(QStringList, actions);
    QFETCH(int, deleted);
    CiMenu view;
    const TestMenu menu(text("T"), text("S"), {text("one"), text("two"), text("three")});
    view.UpdateMenu(menu.get());
    view.show();
    // The rows' places are reliable once the window has been laid out and shown; visualItemRect
    // below depends on that.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    CiMenuList *rowsList = list(view);
    rowsList->SetRightButtonMenuEnable(enabled);
    auto *popup = rowsList->findChild<QMenu *>(QStringLiteral("MoutseRightButtonMenu"));
    QSignalSpy deletes(rowsList, &CiMenuList::MouseRightButtonDeleteSig);
    QStringList seen;
    bool opened = false;
    // Reads the popup while it is open. If opening blocks sendEvent, the timer fires in the
    // popup's own loop; if not, it fires in processEvents below. In both cases that is before the
    // captured locals go out of scope.
    QTimer::singleShot(0, popup, [&] {
        opened = popup->isVisible();
        for (QAction *action : popup->actions()) seen << action->text();
        // The first action is "Delete", so the spy should receive the row under the mouse. With
        // the menu off there are no actions and nothing is triggered.
        if (!popup->actions().isEmpty()) popup->actions().first()->trigger();
        popup->close();
    });
    // The middle of row 1, "two", in the viewport's coordinates. The event needs the same point in
    // global ones too, hence the mapping.
    const QPoint onSecond = rowsList->visualItemRect(rowsList->item(1)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, onSecond, rowsList->viewport()->mapToGlobal(onSecond));
    QCoreApplication::sendEvent(rowsList->viewport(), &event);
    QApplication::processEvents();
    QCOMPARE(opened, enabled);
    QCOMPARE(seen, actions);
    // The first argument of the first signal; without a signal there is no entry to read, so -2
    // takes its place.
    QCOMPARE(deletes.isEmpty() ? -2 : deletes.at(0).at(0).toInt(), deleted);
}

void TestCiMenu::buttonsAfterALanguageChange_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("code");
    QTest::newRow("German") << 0 << "de";
    QTest::newRow("English") << 1 << "en";
    QTest::newRow("Czech") << 2 << "cs";
    QTest::newRow("Slovak") << 3 << "sk";
}

void TestCiMenu::buttonsAfterALanguageChange() {
    QFETCH(int, language);
    QFETCH(QString, code);
    QWidget owner;
    CiMenu view(&owner);
    const TestMenu menu(text("Main menu"), text("Smart card"), {text("Status")});
    view.UpdateMenu(menu.get());
    ZebPlayerManager::GetInstance()->SetOSDLanguage(language);
    // Qt posts LanguageChange to the top-level widgets when a translator changes. Delivering just
    // these events now retranslates the buttons before they are read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    // The buttons' texts are looked up under "MenuListView", not under the class name. A key that
    // is missing there yields an empty string, which fails against a button that has a text.
    const auto texts = zeb::uitest::translations(code, QStringLiteral("MenuListView"));
    QCOMPARE(child<QPushButton>(view, "BackPushButton")->text(), texts.value(QStringLiteral("Back")));
    QCOMPARE(child<QPushButton>(view, "ExitPushButton")->text(), texts.value(QStringLiteral("Exit")));
    QCOMPARE(child<QPushButton>(view, "OkButton")->text(), texts.value(QStringLiteral("OK")));
    // The module's texts stay as they came.
    QCOMPARE(title(view), QStringLiteral("Main menu"));
    QCOMPARE(rows(list(view)), QStringList{QStringLiteral("Status")});
}

ZEB_QTEST_MAIN(TestCiMenu)
#include "tst_cimenu.moc"
