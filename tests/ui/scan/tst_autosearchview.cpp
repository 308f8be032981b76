// The automatic scan page: its states and what each sets, the buttons with their states and
// signals, the progress setters, the radio row's captions, and the texts in each language.

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

#include "autosearchview.h"
#include "settings.h"
#include "ui_autosearchview.h"
#include "zeb_uitest.h"
#include "zebplayermanager.h"

// Each test builds its own AutoSearchView, drives it through SetSearchState, the setters or a
// button click, and reads the result from the widgets under view.ui. The _data functions fill the
// tables that the test of the same name fetches row by row. The ZebPlayerManager singleton is
// shared by the whole run: initTestCase() prepares it before the first view, texts() switches its
// language, and cleanupTestCase() takes it down after the last test.
class TestAutoSearchView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void startsReady();
    void searchStates_data();
    void searchStates();
    void stateTwoAfterFiveKeepsTheProgress();
    void buttons_data();
    void buttons();
    void progressSetters();
    void radioCaptions();
    void texts_data();
    void texts();
};

// When the QVERIFY fails, QtTest runs none of the tests, so a missing language bundle shows up
// here once and not as a failure in each language row.
void TestAutoSearchView::initTestCase() {
    ZebPlayerManager::GetInstance()->Init();
    QVERIFY(zeb::uitest::installBuiltLanguages(QStringLiteral(ZEB_BUNDLE_DIR)));
}

// The manager goes first, so Settings is still open for whatever its destruction does.
void TestAutoSearchView::cleanupTestCase() {
    ZebPlayerManager::DestroyInstance();
    Settings::Close();
}

// No SetSearchState call comes first, so these are the values that construction alone leaves.
void TestAutoSearchView::startsReady() {
    AutoSearchView view;
    QCOMPARE(view.objectName(), QStringLiteral("AutoSearchView"));
    QCOMPARE(view.ui->ControlStacked->currentWidget(), view.ui->beforsearch);
    QCOMPARE(view.ui->ShowStacked->currentWidget(), view.ui->pictureWidget);
    QVERIFY(view.ui->searchBt->isEnabled());
    QCOMPARE(view.ui->pictureView->size(), QSize(450, 335));
    QCOMPARE(view.ui->mediaView->minimumSize(), QSize(493, 272));
    // The view is never shown, so isVisible() would be false for any child. isHidden() reads the
    // label's own flag and does not depend on the parent.
    for (QLabel *caption : {view.ui->RadioChannelLabel, view.ui->ServicesFoundLabel2, view.ui->RadioChannelLabel_2,
                            view.ui->ServicesFoundLabel2_2}) {
        QVERIFY(caption->isHidden());
    }
    // A single space is also what SetSearchRadioCount(0) leaves, as radioCaptions() checks; the TV
    // count starts as an empty string instead.
    QCOMPARE(view.ui->RadioChannelNumber->text(), QStringLiteral(" "));
    QVERIFY(view.ui->DTVChannelNumber->text().isEmpty());
}

// The text columns hold the object names of the pages that the five stacks must show, and the last
// column tells whether searchBt is enabled. Rows -1 and 6 expect the same as row 5, so a state
// number outside the known ones changes nothing.
void TestAutoSearchView::searchStates_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("show");
    QTest::addColumn<QString>("searching");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("searchEnabled");
    // From the stop question (state 5) on a disabled start page's button.
    const QString ask = QStringLiteral("searching");
    QTest::newRow("-1") << -1 << ask << "pictureWidget" << "YesNoButton" << "descrip2" << "descrip5" << false;
    // Against row 5 only the control stack moves. The question, the descriptions and the disabled
    // button stay as the state before left them.
    QTest::newRow("0") << 0 << "beforsearch" << "pictureWidget" << "YesNoButton" << "descrip2" << "descrip5" << false;
    QTest::newRow("1") << 1 << "beforsearch" << "pictureWidget" << "cancelButton" << "descrip2" << "descrip5" << true;
    QTest::newRow("2") << 2 << ask << "pictureWidget" << "cancelButton" << "descrip3" << "descrip5" << false;
    QTest::newRow("3") << 3 << "searchcomplete" << "mediaWidget" << "YesNoButton" << "descrip2" << "descrip5" << false;
    // States 3 and 4 differ in one place, the page of the result stack.
    QTest::newRow("4") << 4 << "searchcomplete" << "mediaWidget" << "YesNoButton" << "descrip2" << "descrip6" << false;
    QTest::newRow("5") << 5 << ask << "pictureWidget" << "YesNoButton" << "descrip2" << "descrip5" << false;
    QTest::newRow("6") << 6 << ask << "pictureWidget" << "YesNoButton" << "descrip2" << "descrip5" << false;
}

// The two fixed states ahead of the tested one disable the button and bring up the question. A row
// that must change nothing can then be told from a fresh view, which would show the start page
// with the button enabled.
void TestAutoSearchView::searchStates() {
    QFETCH(int, state);
    QFETCH(QString, control);
    QFETCH(QString, show);
    QFETCH(QString, searching);
    QFETCH(QString, description);
    QFETCH(QString, result);
    QFETCH(bool, searchEnabled);
    AutoSearchView view;
    view.SetSearchState(AutoSearchView::NotPossible);
    view.SetSearchState(AutoSearchView::AskStop);
    view.SetSearchState(state);
    QCOMPARE(view.ui->ControlStacked->currentWidget()->objectName(), control);
    QCOMPARE(view.ui->ShowStacked->currentWidget()->objectName(), show);
    QCOMPARE(view.ui->searchingStack->currentWidget()->objectName(), searching);
    QCOMPARE(view.ui->searchDescStacked->currentWidget()->objectName(), description);
    QCOMPARE(view.ui->searchDescStacked_2->currentWidget()->objectName(), result);
    QCOMPARE(view.ui->searchBt->isEnabled(), searchEnabled);
}

// Going from the question back to scanning must not act as a new search: 57, 4 and CH27 were set
// before the question and have to be there after it.
void TestAutoSearchView::stateTwoAfterFiveKeepsTheProgress() {
    AutoSearchView view;
    view.SetSearchState(AutoSearchView::Scanning);
    view.SetProgreeValue(57);
    view.SetSearchDTVCount(4);
    view.SetCurrentChannel(QStringLiteral("CH27"));
    view.SetSearchState(AutoSearchView::AskStop);
    view.SetSearchState(AutoSearchView::Scanning);
    QCOMPARE(view.ui->progressBar->value(), 57);
    QCOMPARE(view.ui->progressValue->text(), QStringLiteral("57%"));
    QCOMPARE(view.ui->DTVChannelNumber->text(), QStringLiteral("4"));
    QCOMPARE(view.ui->currChannel->text(), QStringLiteral("CH27"));
    // Complete keeps the counts; a new start clears the bar and the channel, not the TV count.
    view.SetSearchState(AutoSearchView::Complete);
    // Nothing has set this label since SetSearchDTVCount(4), which fills the count on both the
    // scanning and the result page.
    QCOMPARE(view.ui->DTVChannelNumber_2->text(), QStringLiteral("4"));
    view.SetSearchState(AutoSearchView::ReadyToStart);
    QCOMPARE(view.ui->progressBar->value(), 0);
    QVERIFY(view.ui->currChannel->text().isEmpty());
    QCOMPARE(view.ui->DTVChannelNumber->text(), QStringLiteral("4"));
}

// The signal column is an index into the spies list in buttons(), so the two orders must stay the
// same. The control column is the page expected after the click.
void TestAutoSearchView::buttons_data() {
    QTest::addColumn<int>("before");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("control");
    // Signals: 0 exit, 1 search, 2 cancel, 3 scan again, 4 yes, 5 no.
    QTest::newRow("Search") << 1 << "searchBt" << 1 << "searching";
    QTest::newRow("Cancel on the start page") << 1 << "exitBt" << 0 << "beforsearch";
    QTest::newRow("Cancel while scanning") << 2 << "cancelBt" << 2 << "searching";
    QTest::newRow("Yes") << 5 << "YesBt" << 4 << "searching";
    QTest::newRow("No") << 5 << "NoBt" << 5 << "searching";
    QTest::newRow("Scan Again") << 3 << "scanAgainBt" << 3 << "searchcomplete";
    // Exit returns to the start page by itself, while Scan Again only sends its signal and leaves
    // the result page up.
    QTest::newRow("Exit") << 3 << "exitBt_2" << 0 << "beforsearch";
}

// The click goes to the real button, so its connection inside the view is tested as well. Every
// spy is checked, which also catches a button that sends a second signal.
void TestAutoSearchView::buttons() {
    QFETCH(int, before);
    QFETCH(QString, button);
    QFETCH(int, signal);
    QFETCH(QString, control);
    AutoSearchView view;
    view.SetSearchState(before);
    // The spies are made after SetSearchState(), so they count only what the click sends.
    QList<QSignalSpy *> spies = {new QSignalSpy(&view, &AutoSearchView::AutoSearchExit),
                                 new QSignalSpy(&view, &AutoSearchView::SearchBtClickedSig),
                                 new QSignalSpy(&view, &AutoSearchView::CancelBtClickedSig),
                                 new QSignalSpy(&view, &AutoSearchView::ScanAgainBtClickedSig),
                                 new QSignalSpy(&view, &AutoSearchView::YesButtonClickedSig),
                                 new QSignalSpy(&view, &AutoSearchView::NoButtonClickedSig)};
    auto *pushButton = view.findChild<QPushButton *>(button);
    QVERIFY(pushButton);
    // click() does nothing on a disabled button, so the state in the before column must also leave
    // the button enabled.
    pushButton->click();
    for (int i = 0; i < spies.size(); ++i) QCOMPARE(spies[i]->count(), i == signal ? 1 : 0);
    QCOMPARE(view.ui->ControlStacked->currentWidget()->objectName(), control);
    // Cancel puts up the yes/no question without leaving the searching page. The control column
    // cannot show that, so the inner stack is checked here.
    if (button == QLatin1String("cancelBt")) QCOMPARE(view.ui->searchingStack->currentWidget(), view.ui->YesNoButton);
    qDeleteAll(spies);
}

// The setters only fill in values. Even 100 % leaves the start page showing, because changing
// pages is left to SetSearchState().
void TestAutoSearchView::progressSetters() {
    AutoSearchView view;
    view.SetProgreeValue(100);
    QCOMPARE(view.ui->progressBar->value(), 100);
    QCOMPARE(view.ui->progressValue->text(), QStringLiteral("100%"));
    QCOMPARE(view.ui->ControlStacked->currentWidget(), view.ui->beforsearch);
    view.SetSearchDTVCount(12);
    QCOMPARE(view.ui->DTVChannelNumber->text(), QStringLiteral("12"));
    QCOMPARE(view.ui->DTVChannelNumber_2->text(), QStringLiteral("12"));
}

void TestAutoSearchView::radioCaptions() {
    AutoSearchView view;
    // The first count above zero brings out all four captions, which startsReady() finds hidden.
    view.SetSearchRadioCount(2);
    QList<QLabel *> captions = {view.ui->RadioChannelLabel, view.ui->ServicesFoundLabel2, view.ui->RadioChannelLabel_2,
                                view.ui->ServicesFoundLabel2_2};
    for (QLabel *caption : captions) QVERIFY(!caption->isHidden());
    QCOMPARE(view.ui->RadioChannelNumber_2->text(), QStringLiteral("2"));
    // A count of none blanks the numbers and keeps the captions.
    view.SetSearchRadioCount(0);
    for (QLabel *caption : captions) QVERIFY(!caption->isHidden());
    QCOMPARE(view.ui->RadioChannelNumber->text(), QStringLiteral(" "));
    // A new start hides only the result page's captions.
    view.SetSearchState(AutoSearchView::ReadyToStart);
    QVERIFY(!view.ui->RadioChannelLabel->isHidden());
    QVERIFY(!view.ui->ServicesFoundLabel2->isHidden());
    QVERIFY(view.ui->RadioChannelLabel_2->isHidden());
    QVERIFY(view.ui->ServicesFoundLabel2_2->isHidden());
}

void TestAutoSearchView::texts_data() { zeb::uitest::addLanguageRows(); }

// The view exists before the language is switched, so this tests the retranslation of a living
// page and not just its construction.
void TestAutoSearchView::texts() {
    QFETCH(int, language);
    QFETCH(QString, code);
    AutoSearchView view;
    view.SetProgreeValue(40);
    view.SetCurrentChannel(QStringLiteral("CH30"));
    ZebPlayerManager::GetInstance()->SetOSDLanguage(language);
    // No event loop runs inside the test, so the queued language change is delivered by hand
    // before the texts are read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    const QHash<QString, QString> texts = zeb::uitest::translations(code, QStringLiteral("AutoSearchView"));
    // The strings are the keys of the translation table and must match the source texts to the
    // character, line breaks and odd spacing included.
    const QList<QPair<QWidget *, const char *>> widgets = {
        {view.ui->TitleLabel, "Auto Channel Search"},
        {view.ui->descriptionlabel_1, "Check your antenna connection."},
        {view.ui->descriptionlabel_4, "Note:This search will erase your current channel list.\nClick Search to start."},
        {view.ui->searchBt, "Search"},
        {view.ui->exitBt, "Cancel"},
        {view.ui->exitBt_2, "Exit"},
        {view.ui->DTVChannelLabel, "DTV Channel:"},
        {view.ui->DTVChannelLabel_2, "DTV Channel:"},
        {view.ui->ServicesFoundLabel1, "services found"},
        {view.ui->ServicesFoundLabel2_2, "services found"},
        {view.ui->RadioChannelLabel, "Radio Channel:"},
        {view.ui->cancelBt, "Cancel"},
        {view.ui->scanAgainBt, "Scan Again"},
        {view.ui->YesBt, "Yes"},
        {view.ui->NoBt, "No"},
        {view.ui->descriptionlabel_2, "Stop auto channel Search..."},
        {view.ui->descriptionlabel_3, "Processing auto channel Search..."},
        {view.ui->descriptionlabel_5, "Auto channel search complete."},
        {view.ui->descriptionlabel_6, "Auto channel search not complete."}};
    for (const auto &pair : widgets) {
        const QString source = QString::fromUtf8(pair.second);
        // A missing translation fails here with its source text as the message, rather than in the
        // comparison below as an unexplained empty string.
        QVERIFY2(!texts.value(source).isEmpty(), pair.second);
        // Reading the text as a property lets labels and buttons share one list of plain widgets.
        QCOMPARE(pair.first->property("text").toString(), texts.value(source));
    }
    // The setters' texts outlive the switch.
    QCOMPARE(view.ui->progressValue->text(), QStringLiteral("40%"));
    QCOMPARE(view.ui->currChannel->text(), QStringLiteral("CH30"));
}

ZEB_QTEST_MAIN(TestAutoSearchView)
#include "tst_autosearchview.moc"
