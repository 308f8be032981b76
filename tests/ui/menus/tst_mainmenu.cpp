// The main menu column and the main-menu button: the form as built (hidden entries out of the
// layout), the signal picture by band, the exclusive entries, the width report, the painted and
// unpainted parts, and the texts in each language.

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "mainmenu.h"
#include "mainmenubutton.h"
#include "settings.h"
#include "ui_mainmenu.h"
#include "ui_mainmenubutton.h"
#include "tst_menus_support.h"
#include "zeb_uitest.h"
#include "zebplayermanager.h"

namespace {

using zeb::uitest::menus::Backdrop;
using zeb::uitest::menus::kBehind;

// Compared for exact equality, so the paint tests need the red fully opaque; a blend with the
// backdrop would fail them.
const QColor kRed(0xC7, 0x12, 0x22);
// Reads the band from the style sheet text, not from pixels: it skips the 7 characters of
// "signal-" and takes one digit, so ".../signal-3.png" gives 3. The result is -1 when the sheet
// names no such picture.
int signalBandShown(const MainMenu &menu) {
    const QString sheet = menu.ui->signalView->styleSheet();
    const int at = sheet.indexOf(QLatin1String("signal-"));
    return at < 0 ? -1 : sheet.mid(at + 7, 1).toInt();
}

// Finds a button by object name whether it is visible or not, which is how the tests reach the
// hidden entries. An unknown name gives null; builtWithOnlySettingsShown checks for that, while
// entriesCheckThemselvesAlone uses the result directly.
QPushButton *entry(MainMenu &menu, const QString &name) { return menu.findChild<QPushButton *>(name); }

}  // namespace

// Each test builds its own widgets, so a checked entry or a reported width never carries over to
// the next. What they do share is the player manager, opened in initTestCase and dropped in
// cleanupTestCase, and the language: texts leaves that of its last row in place, which does no
// harm as the one test after it looks at no translated text. Qt Test runs the slots in the order
// declared and calls a slot once per row of its _data partner.
class TestMainMenu : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void builtWithOnlySettingsShown();
    void signalBands_data();
    void signalBands();
    void entriesCheckThemselvesAlone_data();
    void entriesCheckThemselvesAlone();
    void uncheckAllEmitsNothing();
    void signalRowReportsClicks();
    void widthReportsChangesAfterTheFirst();
    void paintsTheColumnOnly();
    void updateNoticesChangeNothingOnScreen();
    void texts_data();
    void texts();
    void buttonPaintsAndTakesClicksLeftOfItsStrip();
};

// The manager has to be ready before any menu is built, and the languages must be installed before
// texts switches between them. A failure here makes Qt Test skip the test functions.
void TestMainMenu::initTestCase() {
    ZebPlayerManager::GetInstance()->Init();
    QVERIFY(zeb::uitest::installBuiltLanguages(QStringLiteral(ZEB_BUNDLE_DIR)));
}

// The manager goes first, so the settings stay open while it is torn down.
void TestMainMenu::cleanupTestCase() {
    ZebPlayerManager::DestroyInstance();
    Settings::Close();
}

void TestMainMenu::builtWithOnlySettingsShown() {
    Backdrop backdrop;
    // The backdrop owns the menu as its child and deletes it at the end of the test. It must also
    // be shown: isVisible() is false for every widget below a hidden parent.
    auto *menu = new MainMenu(&backdrop);
    backdrop.show();
    QVERIFY(QTest::qWaitForWindowExposed(&backdrop));
    // No strength has been set yet, so this is the picture the menu is built with.
    QCOMPARE(signalBandShown(*menu), 0);
    QCOMPARE(menu->windowTitle(), QStringLiteral("MainMenu"));
    for (const char *name : {"SearchBt", "TvGuideBt", "SettigBt"}) {
        QPushButton *button = entry(*menu, QLatin1String(name));
        QVERIFY2(button, name);
        QVERIFY(button->isCheckable());
        QVERIFY(!button->isChecked());
        // With autoExclusive on, Qt refuses to uncheck the one checked button of a group, and
        // UncheckAllButtons has to leave none checked. That only one entry is checked at a time is
        // tested in entriesCheckThemselvesAlone.
        QVERIFY(!button->autoExclusive());
        QVERIFY(button->isDefault());
    }
    // The parent is on screen by now, so a false here comes from the entry's own state and not
    // from an unshown window.
    QVERIFY(!menu->ui->SearchBt->isVisible());
    QVERIFY(!menu->ui->TvGuideBt->isVisible());
    QVERIFY(menu->ui->SettigBt->isVisible());
    QVERIFY(menu->ui->MainMuneLogo->isVisible());
    QVERIFY(!menu->ui->MainMuneLogo->isEnabled());
    QVERIFY(menu->ui->signalTile->isVisible());
    QVERIFY(menu->ui->signalView->isVisible());
    QCOMPARE(menu->ui->signalView->size(), QSize(20, 20));
    // The two hidden rows are out of the column's layout.
    for (const QLayout *layout : menu->findChildren<QLayout *>()) {
        // A hidden widget still counts as an item of its layout, so the visibility checks above
        // would not notice a row left in. Only -1 from each layout shows that the row was taken
        // out.
        QCOMPARE(layout->indexOf(menu->ui->SearchBt), -1);
        QCOMPARE(layout->indexOf(menu->ui->TvGuideBt), -1);
    }
    // The column itself must still hold its remaining row.
    QVERIFY(menu->ui->verticalLayout->indexOf(menu->ui->horizontalLayout_4) >= 0);
    // Logo above SETTINGS above the signal row.
    const int logo = menu->ui->MainMuneLogo->mapTo(menu, QPoint()).y();
    // mapTo turns each position into menu coordinates, so the three can be compared even if they
    // sit in different parents.
    const int settings = menu->ui->SettigBt->mapTo(menu, QPoint()).y();
    const int signal = menu->ui->signalTile->mapTo(menu, QPoint()).y();
    QVERIFY(logo < settings && settings < signal);
}

void TestMainMenu::signalBands_data() {
    QTest::addColumn<unsigned>("strength");
    QTest::addColumn<int>("band");
    // Each band is tried at both its ends: 1 to 33, 34 to 66, 67 to 99, and 100 alone. Zero and
    // anything above 100 fall back to band 0; the last row is the largest 32-bit unsigned value,
    // which would turn into -1 if it were handled as a signed number.
    const QList<QPair<unsigned, int>> rows = {{0, 0},  {1, 1},  {33, 1},  {34, 2},  {66, 2},
                                              {67, 3}, {99, 3}, {100, 4}, {101, 0}, {0xFFFFFFFFu, 0}};
    for (const auto &[strength, band] : rows) QTest::addRow("%u", strength) << strength << band;
}

void TestMainMenu::signalBands() {
    QFETCH(unsigned, strength);
    QFETCH(int, band);
    MainMenu menu;
    // A picture from another band is set first, so a call that does nothing cannot pass. For
    // strength 0 the menu already starts at band 0; going through 100 (band 4) makes the change
    // back visible. The row for band 4 goes through 1 instead.
    const unsigned firstOther = band == 4 ? 1 : 100;
    menu.SetSignalIcon(firstOther);
    menu.SetSignalIcon(strength);
    QCOMPARE(signalBandShown(menu), band);
    const QString sheet = menu.ui->signalView->styleSheet();
    QVERIFY2(sheet.startsWith(QLatin1String("QPushButton{image: url(")), qPrintable(sheet));
    QVERIFY2(sheet.contains(QStringLiteral("/image/MainMenu/signal-%1.png)").arg(band)), qPrintable(sheet));
    // A backslash is an escape character in a style sheet, so the path must be written with
    // forward slashes on every platform.
    QVERIFY(!sheet.contains(QLatin1Char('\\')));
}

// Each row gives the clicks in order, the one entry left checked, and how often each of the three
// signals must have come.
void TestMainMenu::entriesCheckThemselvesAlone_data() {
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<int>("search");
    QTest::addColumn<int>("guide");
    QTest::addColumn<int>("settings");
    QTest::newRow("SETTINGS") << QStringList{"SettigBt"} << "SettigBt" << 0 << 0 << 1;
    // A second click on the checked entry does not uncheck it, but it is reported again.
    QTest::newRow("SETTINGS twice") << QStringList{"SettigBt", "SettigBt"} << "SettigBt" << 0 << 0 << 2;
    QTest::newRow("SEARCH then SETTINGS") << QStringList{"SearchBt", "SettigBt"} << "SettigBt" << 1 << 0 << 1;
    QTest::newRow("SETTINGS then TV GUIDE") << QStringList{"SettigBt", "TvGuideBt"} << "TvGuideBt" << 0 << 1 << 1;
    QTest::newRow("all three, SEARCH last")
        << QStringList{"TvGuideBt", "SettigBt", "SearchBt"} << "SearchBt" << 1 << 1 << 1;
}

void TestMainMenu::entriesCheckThemselvesAlone() {
    QFETCH(QStringList, clicks);
    QFETCH(QString, checked);
    QFETCH(int, search);
    QFETCH(int, guide);
    QFETCH(int, settings);
    MainMenu menu;
    menu.show();
    QSignalSpy searchSpy(&menu, &MainMenu::SearchBtClickedSignal);
    QSignalSpy guideSpy(&menu, &MainMenu::TvGuideBtClickedSignal);
    QSignalSpy settingsSpy(&menu, &MainMenu::SettigBtClickedSignal);
    // The hidden entries are clicked through their buttons' own click.
    for (const QString &name : clicks) entry(menu, name)->click();
    for (const char *name : {"SearchBt", "TvGuideBt", "SettigBt"}) {
        // Looks at all three entries, so a second one left checked fails as well as the wrong one.
        QCOMPARE(entry(menu, QLatin1String(name))->isChecked(), checked == QLatin1String(name));
    }
    QCOMPARE(searchSpy.count(), search);
    QCOMPARE(guideSpy.count(), guide);
    QCOMPARE(settingsSpy.count(), settings);
}

void TestMainMenu::uncheckAllEmitsNothing() {
    MainMenu menu;
    menu.show();
    QTest::mouseClick(menu.ui->SettigBt, Qt::LeftButton);
    QVERIFY(menu.ui->SettigBt->isChecked());
    // Created after the first click, so the counts below start from 0 and the last click brings
    // them to 1.
    QSignalSpy settingsSpy(&menu, &MainMenu::SettigBtClickedSignal);
    QSignalSpy toggled(menu.ui->SettigBt, &QPushButton::toggled);
    menu.UncheckAllButtons();
    for (QPushButton *button : {menu.ui->SearchBt, menu.ui->TvGuideBt, menu.ui->SettigBt}) {
        QVERIFY(!button->isChecked());
        QVERIFY(button->isCheckable());
    }
    QCOMPARE(settingsSpy.count(), 0);
    // Still an entry that checks itself.
    QTest::mouseClick(menu.ui->SettigBt, Qt::LeftButton);
    QVERIFY(menu.ui->SettigBt->isChecked());
    QCOMPARE(settingsSpy.count(), 1);
}

// The row's text and its picture are separate widgets, and a click on either must give exactly one
// report: the count goes to 1, then to 2. The row is not an entry, so nothing becomes checked.
void TestMainMenu::signalRowReportsClicks() {
    MainMenu menu;
    menu.show();
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    QSignalSpy info(&menu, &MainMenu::SignalInfoClickedSignal);
    QTest::mouseClick(menu.ui->signalTile, Qt::LeftButton);
    QCOMPARE(info.count(), 1);
    QTest::mouseClick(menu.ui->signalView, Qt::LeftButton);
    QCOMPARE(info.count(), 2);
    QVERIFY(!menu.ui->SettigBt->isChecked());
}

void TestMainMenu::widthReportsChangesAfterTheFirst() {
    Backdrop backdrop;
    auto *menu = new MainMenu(&backdrop);
    // The starting width is set by hand so that the later 400 is certain to be wider.
    menu->resize(269, 530);
    backdrop.show();
    QVERIFY(QTest::qWaitForWindowExposed(&backdrop));
    QSignalSpy changed(menu, &MainMenu::SignalMainMenuWidthChange);
    // Reset to the state after construction: no width reported yet.
    menu->m_nLastWidth = 0;
    // With no earlier width to differ from, the first call only remembers and returns the entry's
    // width.
    const int first = menu->Width();
    QCOMPARE(first, menu->ui->SettigBt->width());
    QVERIFY(first >= 150);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(menu->Width(), first);
    QCOMPARE(changed.count(), 0);
    // A wider menu makes a wider entry: reported once, then no more.
    menu->resize(400, 530);
    // The layout may pass the new size on only when events are handled, so this keeps the event
    // loop running until the entry has grown.
    QTRY_VERIFY(menu->ui->SettigBt->width() > first);
    const int wider = menu->Width();
    QCOMPARE(wider, menu->ui->SettigBt->width());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(menu->Width(), wider);
    QCOMPARE(changed.count(), 1);
}

void TestMainMenu::paintsTheColumnOnly() {
    Backdrop backdrop;
    auto *menu = new MainMenu(&backdrop);
    menu->resize(269, 530);
    backdrop.show();
    QVERIFY(QTest::qWaitForWindowExposed(&backdrop));
    // The parent is grabbed rather than the menu, so places the menu leaves unpainted show the
    // backdrop's blue.
    const QImage picture = backdrop.grab().toImage();
    const int width = menu->Width();
    // The bottom margin holds no child: red across the column, the backdrop beside it.
    const int y = menu->height() - 5;
    // Columns 0 and width - 1 are the first and last red ones; column width is the first that
    // belongs to the backdrop.
    QCOMPARE(picture.pixelColor(0, y), kRed);
    QCOMPARE(picture.pixelColor(width - 1, y), kRed);
    QCOMPARE(picture.pixelColor(width, y), kBehind);
    QCOMPARE(picture.pixelColor(menu->width() - 1, y), kBehind);
}

void TestMainMenu::updateNoticesChangeNothingOnScreen() {
    Backdrop backdrop;
    auto *menu = new MainMenu(&backdrop);
    backdrop.show();
    QVERIFY(QTest::qWaitForWindowExposed(&backdrop));
    // The picture covers the menu and its surroundings, so a notice that showed, moved or resized
    // something would make the second grab differ.
    const QImage before = backdrop.grab().toImage();
    menu->HavePlayerUpdate(QStringLiteral("1.0"), QStringLiteral("2.0"), QStringLiteral("2024-01-01"), true);
    menu->StickHaveUpdate(QStringLiteral("1.0"), QStringLiteral("2.0"), QStringLiteral("2024-01-01"), true);
    QCOMPARE(backdrop.grab().toImage(), before);
}

void TestMainMenu::texts_data() { zeb::uitest::menus::languageRows(); }

void TestMainMenu::texts() {
    QFETCH(int, language);
    QFETCH(QString, code);
    // Built before the switch, so it has to change its texts while it exists; the second menu
    // below covers the other case.
    MainMenu menu;
    const QHash<QString, QString> texts = zeb::uitest::menus::switchTo(language, code, QStringLiteral("MainMenu"));
    QCOMPARE(menu.ui->SearchBt->text(), texts.value(QStringLiteral("SEARCH")));
    QCOMPARE(menu.ui->TvGuideBt->text(), texts.value(QStringLiteral("TV GUIDE")));
    QCOMPARE(menu.ui->SettigBt->text(), texts.value(QStringLiteral("SETTINGS")));
    QCOMPARE(menu.ui->signalTile->text(), texts.value(QStringLiteral("Signal")));
    // Looking up a missing text gives an empty string, so two empty strings would compare equal
    // above; this rules that out.
    QVERIFY(!menu.ui->SettigBt->text().isEmpty());
    // A menu built now starts in the language.
    MainMenu later;
    QCOMPARE(later.ui->SettigBt->text(), texts.value(QStringLiteral("SETTINGS")));
}

void TestMainMenu::buttonPaintsAndTakesClicksLeftOfItsStrip() {
    Backdrop backdrop;
    // Created before the main-menu button, so it lies beneath it, and its 300 pixels reach well
    // past the button's 92.
    auto *under = new QPushButton(&backdrop);
    under->setGeometry(0, 0, 300, 400);
    auto *button = new MainMenuButton(&backdrop);
    button->setFixedHeight(396);
    button->move(0, 0);
    backdrop.show();
    QVERIFY(QTest::qWaitForWindowExposed(&backdrop));
    QCOMPARE(button->width(), 92);
    QCOMPARE(button->ui->MainBt->width(), 54);
    QCOMPARE(button->ui->MainBt->styleSheet(), QStringLiteral("padding : 8px;"));
    QVERIFY(button->ui->MainBt->isFlat());
    // 92 less the strip must leave 54, the same as the width of the inner button, so the strip is
    // 38 wide.
    const int strip = button->width() - MainMenuButton::kUnpaintedStrip;
    QCOMPARE(strip, 54);
    // The red part takes clicks; the unpainted strip belongs to what lies under it.
    QCOMPARE(backdrop.childAt(10, 200), button->ui->MainBt);
    // childAt returns the topmost child that claims the point, so getting the lower button at x =
    // 59 and x = 91 means the main-menu button lets go of the strip.
    QCOMPARE(backdrop.childAt(strip + 5, 200), under);
    QCOMPARE(backdrop.childAt(button->width() - 1, 200), under);
    // Painted red left of the strip (under the flat button too).
    const QImage picture = button->grab().toImage();
    QCOMPARE(picture.pixelColor(1, picture.height() - 1), kRed);
    QCOMPARE(picture.pixelColor(strip - 1, 10), kRed);
    // The button is grabbed alone, with no backdrop behind it, so the strip has no known colour
    // and is only checked for not being red.
    QVERIFY(picture.pixelColor(strip + 1, 10) != kRed);
}

ZEB_QTEST_MAIN(TestMainMenu)
#include "tst_mainmenu.moc"
