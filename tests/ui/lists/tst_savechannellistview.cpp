// The popup that names a scanned channel list.

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>

#include "ComponentPart.h"
#include "savechannellistview.h"
#include "zeb_uitest.h"
#include "zebplayermanager.h"

// Puts a name into the popup and follows it out again: text set in ChannelListNameLineEdit leaves
// through SaveChannelListSignal when SaveChannelButton is clicked, and the view turns from
// InputPage to ShowPage with that name in SaveSucceedNameLabel. Tests build their own views, but
// the ZebPlayerManager instance and its language are shared by the whole run. Qt Test calls the
// slots in declared order, and the expected English texts rely on the language not having been
// changed before them.
class TestSaveChannelListView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void form();
    void save_data();
    void save();
    void longNameElidedButEmittedWhole();
    void reopenKeepsTheText();
    void pages_data();
    void pages();
    void scale_data();
    void scale();
    void texts();
};

void TestSaveChannelListView::initTestCase() {
    ZebPlayerManager::GetInstance()->Init();
    // A failed check in initTestCase makes Qt Test skip the test functions, so missing
    // translations stop the run here and not as puzzling text mismatches later.
    QVERIFY(zeb::uitest::installBuiltLanguages(QStringLiteral(ZEB_BUNDLE_DIR)));
}

void TestSaveChannelListView::form() {
    SaveChannelListView view;
    QCOMPARE(view.objectName(), QStringLiteral("SaveChannelListView"));
    QCOMPARE(view.stackedWidget->currentWidget(), view.InputPage);
    QCOMPARE(view.ChannelListNameLineEdit->placeholderText(), QStringLiteral("Name of you channel list"));
    QVERIFY(!view.ChannelListNameLineEdit->hasFrame());
    QCOMPARE(view.SaveChannelButton->text(), QStringLiteral("Save      "));
    QCOMPARE(view.SaveSucceedNameLabel->metaObject()->className(), "DElideLabel");
    // The sheets stay empty until SetScale is called; scale() checks what it then puts there.
    QCOMPARE(view.styleSheet(), QString());
    QCOMPARE(view.SaveChannelButton->styleSheet(), QString());
}

void TestSaveChannelListView::save_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("emitted");
    // An empty field still saves, under a default name that is itself translated: texts() gets a
    // German one from the same click.
    QTest::newRow("empty") << "" << "default channel list";
    QTest::newRow("name") << "Wohnzimmer" << "Wohnzimmer";
    // Nothing is trimmed, so two leading blanks and one trailing blank come out again. A name of
    // blanks alone is not empty and does not turn into the default.
    QTest::newRow("blanks kept") << "  Küche " << "  Küche ";
    QTest::newRow("blanks only") << "   " << "   ";
    QTest::newRow("reserved") << "62EE7954-1EF0-4D97-9E37-2704E3C12DAA" << "62EE7954-1EF0-4D97-9E37-2704E3C12DAA";
}

void TestSaveChannelListView::save() {
    QFETCH(QString, typed);
    QFETCH(QString, emitted);
    SaveChannelListView view;
    QSignalSpy spy(&view, &SaveChannelListView::SaveChannelListSignal);
    view.ChannelListNameLineEdit->setText(typed);
    view.SaveChannelButton->click();
    // click() runs the connected slots before it returns, so the signal can be counted without an
    // event loop. The count also guards the next line, which takes the first argument of the first
    // emission.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().first().toString(), emitted);
    QCOMPARE(view.stackedWidget->currentWidget(), view.ShowPage);
    QCOMPARE(view.SaveSucceedNameLabel->GetElideText(), emitted);
}

void TestSaveChannelListView::longNameElidedButEmittedWhole() {
    SaveChannelListView view;
    view.resize(300, 100);
    view.show();
    QSignalSpy spy(&view, &SaveChannelListView::SaveChannelListSignal);
    // 400 wide letters cannot fit a 300 pixel window, so the label has to shorten them.
    const QString name(400, QLatin1Char('W'));
    view.ChannelListNameLineEdit->setText(name);
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.SaveChannelButton->click();
    // Lets pending layout and paint events run after the page switch, before the label's text is
    // read.
    QTest::qWait(20);
    view.repaint();
    QCOMPARE(spy.first().first().toString(), name);
    QVERIFY(view.SaveSucceedNameLabel->text().endsWith(QChar(0x2026)));
    // With the ellipsis counted as one character, at most 399 may remain: 398 letters and the
    // ellipsis.
    QVERIFY(view.SaveSucceedNameLabel->text().size() < name.size());
}

void TestSaveChannelListView::reopenKeepsTheText() {
    SaveChannelListView view;
    view.ChannelListNameLineEdit->setText(QStringLiteral("Büro"));
    view.SaveChannelButton->click();
    // Going back to the input page must not clear the field, even after a save.
    view.SetCurrentPage(0);
    QCOMPARE(view.stackedWidget->currentWidget(), view.InputPage);
    QCOMPARE(view.ChannelListNameLineEdit->text(), QStringLiteral("Büro"));
}

void TestSaveChannelListView::pages_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("savedAs");
    QTest::newRow("0") << 0 << false;
    QTest::newRow("1") << 1 << true;
    // The view has pages 0 and 1. An index outside them, above or below, must not leave ShowPage
    // in front.
    QTest::newRow("2") << 2 << false;
    QTest::newRow("-1") << -1 << false;
}

void TestSaveChannelListView::pages() {
    QFETCH(int, page);
    QFETCH(bool, savedAs);
    SaveChannelListView view;
    // Starts from ShowPage because a new view already stands on InputPage: without this step, a
    // call that did nothing would pass for 0, 2 and -1.
    view.SetCurrentPage(1);
    view.SetCurrentPage(page);
    QCOMPARE(view.stackedWidget->currentWidget() == view.ShowPage, savedAs);
}

void TestSaveChannelListView::scale_data() {
    QTest::addColumn<double>("factor");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("label");
    // The sizes are 24, 14 and 22 pixels times the factor, so 1.5 gives 36, 21 and 33. The
    // products here are whole numbers, which leaves rounding untested. Strings are compared
    // exactly, double blanks included.
    QTest::newRow("1") << 1.0 << "font-size: 24px;padding:  14px 22px  14px 22px;" << "font-size: 24px;padding-left: 22px;"
                       << "font-size: 24px;";
    QTest::newRow("1.5") << 1.5 << "font-size: 36px;padding:  21px 33px  21px 33px;" << "font-size: 36px;padding-left: 33px;"
                         << "font-size: 36px;";
    QTest::newRow("0.5") << 0.5 << "font-size: 12px;padding:  7px 11px  7px 11px;" << "font-size: 12px;padding-left: 11px;"
                         << "font-size: 12px;";
}

void TestSaveChannelListView::scale() {
    QFETCH(double, factor);
    QFETCH(QString, button);
    QFETCH(QString, edit);
    QFETCH(QString, label);
    SaveChannelListView view;
    view.SetScale(factor);
    QCOMPARE(view.SaveChannelButton->styleSheet(), button);
    QCOMPARE(view.ChannelListNameLineEdit->styleSheet(), edit);
    QCOMPARE(view.SaveInputTooltipLabel->styleSheet(), label);
    QCOMPARE(view.SaveSucceedTootipLabel->styleSheet(), label);
    QCOMPARE(view.SaveSucceedNameLabel->styleSheet(), label);
}

void TestSaveChannelListView::texts() {
    // Language 0 brings the German texts. It is set before the view is built, so these checks
    // cover the texts given at construction.
    ZebPlayerManager::GetInstance()->SetOSDLanguage(0);
    SaveChannelListView view;
    QCOMPARE(view.SaveChannelButton->text(), QStringLiteral("Speichern      "));
    QCOMPARE(view.SaveSucceedTootipLabel->text(), QStringLiteral("Ihre Senderliste wurde gespeichert als:"));
    QCOMPARE(view.ChannelListNameLineEdit->placeholderText(), QStringLiteral("Name Ihrer Senderliste"));
    QSignalSpy spy(&view, &SaveChannelListView::SaveChannelListSignal);
    view.SaveChannelButton->click();
    QCOMPARE(spy.first().first().toString(), QStringLiteral("Standard-Senderliste"));
    // A view built before the language is chosen, as the window's is, follows it.
    ZebPlayerManager::GetInstance()->SetOSDLanguage(1);
    SaveChannelListView early;
    ZebPlayerManager::GetInstance()->SetOSDLanguage(0);
    // Delivers the waiting language change events at once; the test does not return to the event
    // loop, where they would otherwise be handled.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    QCOMPARE(early.ChannelListNameLineEdit->placeholderText(), QStringLiteral("Name Ihrer Senderliste"));
    ZebPlayerManager::GetInstance()->SetOSDLanguage(1);
}

ZEB_QTEST_MAIN(TestSaveChannelListView)
#include "tst_savechannellistview.moc"
