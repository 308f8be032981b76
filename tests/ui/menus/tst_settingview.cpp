// The settings menu: the entries shown and hidden (and what space the hidden take), the exclusive
// entries with their signals, the unchecking, the stick-bound entries, the press taken by the
// menu, the painted background and its strip, and the texts in each language.

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "settings.h"
#include "settingview.h"
#include "ui_settingview.h"
#include "tst_menus_support.h"
#include "zeb_uitest.h"
#include "zebplayermanager.h"

namespace {

using zeb::uitest::menus::kBehind;

// A backdrop that counts the presses reaching it.
class Backdrop : public zeb::uitest::menus::Backdrop {
public:
    // Qt hands a mouse press that a child ignores on to its parent, so this count tells whether
    // the menu kept a press to itself.
    int presses = 0;

protected:
    // The event stays accepted, so it goes no further up and each press is counted once.
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

// These object names also give the signal names: adding "Clicked" to "CIMenuBt" gives the signal
// CIMenuBtClicked. An entry added here therefore needs a signal of that form, and texts keeps a
// list of its own that must be extended too.
const char *const kEntries[] = {"ChannelSearchBt", "ChannelSortBt",  "AudioVideoBt", "OSDlanguageBt",
                                "TeletTextBt",     "CIMenuBt",       "SWupdateBt",   "FAQSupportBt",
                                "ManualBt",        "SolvaneTVSerBt", "TextMessageBt"};

// Works for hidden entries as well. A wrong name gives null, which entries checks for each name in
// kEntries.
QPushButton *entry(SettingView &view, const QString &name) { return view.findChild<QPushButton *>(name); }

}  // namespace

// The table of entry names drives most of these tests, so hidden entries are held to the same
// rules as the shown ones. Each test builds a fresh view; the player manager, the settings and the
// installed language are shared by the whole run. Tests about painting or stray presses put the
// view on a backdrop, because only the parent can show what the view leaves unpainted or lets
// through.
class TestSettingView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void onlyFourRowsShowAndTakeSpace();
    void entries();
    void everyEntryEmitsItsSignal_data();
    void everyEntryEmitsItsSignal();
    void clicksCheckOneEntry_data();
    void clicksCheckOneEntry();
    void uncheckAllLeavesNoneChecked();
    void stickBoundEntries();
    void pressOnTheBackgroundStaysInTheMenu();
    void paintsAllButTheStrip_data();
    void paintsAllButTheStrip();
    void updateNoticesChangeNothingOnScreen();
    void texts_data();
    void texts();
};

// Must succeed before any view is built: the views' texts come from the languages installed here.
void TestSettingView::initTestCase() {
    ZebPlayerManager::GetInstance()->Init();
    QVERIFY(zeb::uitest::installBuiltLanguages(QStringLiteral(ZEB_BUNDLE_DIR)));
}

// Closes in the reverse order of use: first the manager, then the settings.
void TestSettingView::cleanupTestCase() {
    ZebPlayerManager::DestroyInstance();
    Settings::Close();
}

void TestSettingView::onlyFourRowsShowAndTakeSpace() {
    Backdrop backdrop;
    auto *view = new SettingView(&backdrop);
    // Only the height is given from outside; the width of 297 checked below has to come from the
    // view itself.
    view->setFixedHeight(600);
    backdrop.show();
    QVERIFY(QTest::qWaitForWindowExposed(&backdrop));
    QCOMPARE(view->width(), 297);
    QCOMPARE(view->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    QStringList shown;
    // Searches all levels below the view, so a visible widget deep inside a row is found too. The
    // list is sorted afterwards because the search follows the object tree, not the alphabet.
    for (QWidget *child : view->findChildren<QWidget *>()) {
        if (child->isVisible()) shown << child->objectName();
    }
    shown.sort();
    // ServiceLabel is missing here on purpose: entries finds it in the form, but it must not be
    // visible.
    QCOMPARE(shown, QStringList({"ChannelSearchBt", "ChannelSortBt", "OSDlanguageBt", "Settinglabel"}));
    // One under the other, no gaps: the hidden rows take no space.
    const QRect label = view->ui->Settinglabel->geometry();
    const QRect search = view->ui->ChannelSearchBt->geometry();
    const QRect sort = view->ui->ChannelSortBt->geometry();
    const QRect osd = view->ui->OSDlanguageBt->geometry();
    QCOMPARE(label.top(), 25);
    // QRect::bottom() is the last row inside the rectangle, top + height - 1, so the next free row
    // is one further. A label at 25 that is 50 high ends at 74, and the next entry starts at 75.
    QCOMPARE(search.top(), label.bottom() + 1);
    QCOMPARE(sort.top(), search.bottom() + 1);
    QCOMPARE(osd.top(), sort.bottom() + 1);
    // The Audio && Video and Teletext rows are out of every layout.
    for (const QLayout *layout : view->findChildren<QLayout *>()) {
        // Being hidden does not take a widget out of its layout, so this is checked separately
        // from the list of visible names.
        QCOMPARE(layout->indexOf(view->ui->AudioVideoBt), -1);
        QCOMPARE(layout->indexOf(view->ui->TeletTextBt), -1);
    }
    // The entries reach the strip the child views cover.
    QCOMPARE(osd.right(), view->width() - SettingView::kUnpaintedStrip - 1);
}

void TestSettingView::entries() {
    SettingView view;
    for (const char *name : kEntries) {
        QPushButton *button = entry(view, QLatin1String(name));
        QVERIFY2(button, name);
        // qstrcmp gives 0 for equal names, so every entry must be checkable except TextMessageBt,
        // which only reports its click.
        QCOMPARE(button->isCheckable(), qstrcmp(name, "TextMessageBt") != 0);
        // Unlike the main menu's entries, these rely on Qt's own exclusivity, which works among
        // buttons with the same parent.
        QVERIFY(button->autoExclusive());
        QVERIFY(button->isFlat());
        QVERIFY(!button->isDefault());
        QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
    }
    QVERIFY(view.findChild<QLabel *>(QStringLiteral("ServiceLabel")));
}

void TestSettingView::everyEntryEmitsItsSignal_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("signal");
    for (const char *name : kEntries) {
        // Builds the signature as text, such as "ManualBtClicked()", because the signal is chosen
        // by row at run time.
        QByteArray signal = QByteArray(name) + "Clicked()";
        QTest::newRow(name) << QString::fromLatin1(name) << signal;
    }
}

void TestSettingView::everyEntryEmitsItsSignal() {
    QFETCH(QString, button);
    QFETCH(QByteArray, signal);
    SettingView view;
    // The leading "2" is what Qt's SIGNAL() macro puts before a signature; a string-based
    // connection needs it to recognise a signal.
    QSignalSpy spy(&view, QByteArray("2" + signal).constData());
    // A signature that matches no signal gives an invalid spy, so a renamed signal is reported
    // here rather than as a missing click.
    QVERIFY(spy.isValid());
    QList<QSignalSpy *> others;
    for (const char *name : kEntries) {
        // All other entries get a spy too, which catches a button wired to a second signal. They
        // are kept as pointers because a QObject cannot be copied into a list.
        if (button != QLatin1String(name))
            others << new QSignalSpy(&view, (QByteArray("2") + name + "Clicked()").constData());
    }
    // click() works on a button that is not visible, so the hidden entries can be tested without
    // showing the view.
    entry(view, button)->click();
    QCOMPARE(spy.count(), 1);
    for (QSignalSpy *other : others) QCOMPARE(other->count(), 0);
    qDeleteAll(others);
}

void TestSettingView::clicksCheckOneEntry_data() {
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("checked");
    // Counts only the Channel List signal, to show that clicking another entry does not add to it.
    QTest::addColumn<int>("sortSignals");
    QTest::newRow("Channel List") << QStringList{"ChannelSortBt"} << "ChannelSortBt" << 1;
    QTest::newRow("search, then Channel List")
        << QStringList{"ChannelSearchBt", "ChannelSortBt"} << "ChannelSortBt" << 1;
    // The second click leaves the entry checked but is reported again, hence 2.
    QTest::newRow("Channel List twice") << QStringList{"ChannelSearchBt", "ChannelSortBt", "ChannelSortBt"}
                                        << "ChannelSortBt" << 2;
    QTest::newRow("Channel List, then language")
        << QStringList{"ChannelSortBt", "OSDlanguageBt"} << "OSDlanguageBt" << 1;
}

void TestSettingView::clicksCheckOneEntry() {
    QFETCH(QStringList, clicks);
    QFETCH(QString, checked);
    QFETCH(int, sortSignals);
    SettingView view;
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy sort(&view, &SettingView::ChannelSortBtClicked);
    // Real mouse clicks are used here, unlike the click() calls above, so the rows name only
    // entries that are on screen.
    for (const QString &name : clicks) QTest::mouseClick(entry(view, name), Qt::LeftButton);
    for (const char *name : kEntries)
        QCOMPARE(entry(view, QLatin1String(name))->isChecked(), checked == QLatin1String(name));
    QCOMPARE(sort.count(), sortSignals);
}

void TestSettingView::uncheckAllLeavesNoneChecked() {
    SettingView view;
    view.show();
    QTest::mouseClick(view.ui->OSDlanguageBt, Qt::LeftButton);
    QVERIFY(view.ui->OSDlanguageBt->isChecked());
    // Qt ignores an attempt to uncheck the checked button of an exclusive group. The view has to
    // get round that to leave none checked, and exclusivity must be back afterwards, as the loop
    // and the last two clicks confirm.
    view.UncheckAllButtons();
    for (const char *name : kEntries) {
        QVERIFY2(!entry(view, QLatin1String(name))->isChecked(), name);
        QVERIFY(entry(view, QLatin1String(name))->autoExclusive());
    }
    // Exclusive again afterwards.
    QTest::mouseClick(view.ui->ChannelSearchBt, Qt::LeftButton);
    QTest::mouseClick(view.ui->ChannelSortBt, Qt::LeftButton);
    QVERIFY(!view.ui->ChannelSearchBt->isChecked());
    QVERIFY(view.ui->ChannelSortBt->isChecked());
}

// The two entries are switched separately: enabling the CI menu must leave the service entry
// disabled.
void TestSettingView::stickBoundEntries() {
    SettingView view;
    QSignalSpy ci(&view, &SettingView::CIMenuBtClicked);
    view.SetCIMenuBtEnabled(false);
    view.SetSolvaneTVSerBtEnabled(false);
    QVERIFY(!view.ui->CIMenuBt->isEnabled());
    QVERIFY(!view.ui->SolvaneTVSerBt->isEnabled());
    view.SetCIMenuBtEnabled(true);
    QVERIFY(view.ui->CIMenuBt->isEnabled());
    QVERIFY(!view.ui->SolvaneTVSerBt->isEnabled());
    // A disabled button ignores click(), so the one signal also shows that the entry works again
    // after being disabled.
    view.ui->CIMenuBt->click();
    QCOMPARE(ci.count(), 1);
}

void TestSettingView::pressOnTheBackgroundStaysInTheMenu() {
    Backdrop backdrop;
    auto *view = new SettingView(&backdrop);
    view->setFixedHeight(600);
    backdrop.show();
    QVERIFY(QTest::qWaitForWindowExposed(&backdrop));
    // Near the bottom of the 600 pixels, below the last row; childAt returning the view itself
    // confirms that no entry lies there.
    const QPoint empty(100, 580);
    QCOMPARE(backdrop.childAt(empty), view);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, empty);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, empty);
    // Had the view ignored the press, Qt would have passed it to the backdrop and the count would
    // be 1.
    QCOMPARE(backdrop.presses, 0);
    // Beside the menu the backdrop gets it.
    QTest::mousePress(&backdrop, Qt::LeftButton, Qt::NoModifier, QPoint(400, 300));
    // x = 400 is past the view's 297 but inside the backdrop's 500. This also shows that the
    // counter works, so the 0 above means something.
    QCOMPARE(backdrop.presses, 1);
}

// Two heights, so the background must follow the view's height; both fit within the backdrop's
// 1000.
void TestSettingView::paintsAllButTheStrip_data() {
    QTest::addColumn<int>("height");
    QTest::newRow("555") << 555;
    QTest::newRow("900") << 900;
}

void TestSettingView::paintsAllButTheStrip() {
    QFETCH(int, height);
    Backdrop backdrop;
    auto *view = new SettingView(&backdrop);
    view->setFixedHeight(height);
    backdrop.show();
    QVERIFY(QTest::qWaitForWindowExposed(&backdrop));
    const QImage picture = backdrop.grab().toImage();
    const int y = height - 3;
    const int edge = view->width() - SettingView::kUnpaintedStrip;
    // Near-black at alpha 235 over blue.
    const QColor painted = picture.pixelColor(edge - 1, y);
    // At alpha 235 the blue behind keeps 20/255 of its strength, so 255 becomes about 20. The
    // lower limit fails for an opaque background, the upper one for a background that is too thin.
    QVERIFY2(painted.red() <= 3 && painted.green() <= 3 && painted.blue() > 5 && painted.blue() < 30,
             qPrintable(painted.name()));
    // The far left must have the same colour, so the background is even across the row. The strip
    // starts at edge, where the backdrop shows unmixed.
    QCOMPARE(picture.pixelColor(0, y), painted);
    QCOMPARE(picture.pixelColor(edge, y), kBehind);
    QCOMPARE(picture.pixelColor(view->width() - 1, y), kBehind);
}

void TestSettingView::updateNoticesChangeNothingOnScreen() {
    SettingView view;
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Taken after the window is exposed, so that both grabs show a finished layout and only the
    // notices come between them.
    const QImage before = view.grab().toImage();
    view.HavePlayerUpdate(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("2024-01-01"), true);
    view.StickHaveUpdate(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("2024-01-01"), true);
    QCOMPARE(view.grab().toImage(), before);
}

void TestSettingView::texts_data() { zeb::uitest::menus::languageRows(); }

void TestSettingView::texts() {
    QFETCH(int, language);
    QFETCH(QString, code);
    // Built before the language is switched, so it must replace texts that are already set.
    SettingView view;
    const QHash<QString, QString> texts = zeb::uitest::menus::switchTo(language, code, QStringLiteral("SettingView"));
    // The source texts are the lookup keys and have to match the translated sources exactly,
    // including "&&", which a button shows as a single ampersand.
    const QList<QPair<QAbstractButton *, const char *>> buttons = {{view.ui->ChannelSearchBt, "Channel search"},
                                                                   {view.ui->ChannelSortBt, "Channel List"},
                                                                   {view.ui->AudioVideoBt, "Audio && Video"},
                                                                   {view.ui->OSDlanguageBt, "OSD Language"},
                                                                   {view.ui->TeletTextBt, "Teletext"},
                                                                   {view.ui->CIMenuBt, "CI Menu"},
                                                                   {view.ui->SWupdateBt, "SW updates"},
                                                                   {view.ui->FAQSupportBt, "FAQ && Support"},
                                                                   {view.ui->ManualBt, "Manual"},
                                                                   {view.ui->SolvaneTVSerBt, "Brivo Vidlet Service"},
                                                                   {view.ui->TextMessageBt, "Text Message"}};
    for (const auto &[button, source] : buttons) {
        // A missing key would look up as an empty text, so this names the source text that has no
        // translation before anything is compared.
        QVERIFY2(texts.contains(QLatin1String(source)), source);
        QCOMPARE(button->text(), texts.value(QLatin1String(source)));
    }
    QCOMPARE(view.ui->Settinglabel->text(), texts.value(QStringLiteral("SETTINGS")));
    QCOMPARE(view.ui->ServiceLabel->text(), texts.value(QStringLiteral("SERVICE")));
}

ZEB_QTEST_MAIN(TestSettingView)
#include "tst_settingview.moc"
