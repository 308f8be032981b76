// The manual scan page: the UHF channel table and the frequency map it fills, the three entries
// and what they report (picks, typed channels and frequencies, bandwidth edits), the restore of a
// saved row and its save at close, the page's states, the counts and the hint, and the texts in
// each language.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

#include "dvbtext.h"
#include "manualsearchview.h"
#include "settings.h"
#include "tst_zebplayer_support.h"
#include "ui_manualsearchview.h"
#include "zeb_uitest.h"
#include "zebplayermanager.h"

namespace {

// "kHz/bandwidth" of each FrequencyChanged the spy saw.
QStringList reports(const QSignalSpy &spy) {
    QStringList out;
    // The first argument is the frequency in kHz, the second the bandwidth without its unit. An
    // empty bandwidth leaves a trailing slash, as in "523000/".
    for (const QList<QVariant> &report : spy) out << report.at(0).toString() + QLatin1Char('/') + report.at(1).toString();
    return out;
}

// Types the text into an entry as the user does, key by key, after emptying it.
void type(QComboBox *box, const QString &text) {
    // This empties the field in one change, without a key press, so a spy that is already running
    // sees its effect as well.
    box->lineEdit()->clear();
    // The page handles each intermediate text: "523" passes through "5" and "52" first.
    QTest::keyClicks(box->lineEdit(), text);
}

// The plural form of a counted text for n = 0 in a language ("5 and up, 0 included").
QString zeroForm(const QString &forms, const QString &code) {
    // The forms are stored as one string separated by line breaks. Czech and Slovak take the third
    // form for 0, the other languages the second; a missing form gives an empty string.
    const QStringList list = forms.split(QLatin1Char('\n'));
    return list.value(code == QLatin1String("cs") || code == QLatin1String("sk") ? 2 : 1);
}

}  // namespace

// Drives the page through its public ui member and reads back the fields and the FrequencyChanged
// signal. Most tests build their own page, bring it to a starting row, attach the spy only then,
// and act, so that the reports of the preparation are not counted. The frequency map, the player
// manager and the settings are shared by all tests in the process.
class TestManualSearchView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void tableAndFrequencyMap();
    void pickingAFrequencyReportsItOnce();
    void typedFrequency_data();
    void typedFrequency();
    void typedChannel_data();
    void typedChannel();
    void bandwidthEditsReportEveryKeystroke();
    void tunedBandwidthIsTheOneShown_data();
    void tunedBandwidthIsTheOneShown();
    void applyCurrentFrequencyReportsTheRowAgain();
    void restoreComboBoxIndex_data();
    void restoreComboBoxIndex();
    void rowIsSavedAtClose();
    void getFrequency_data();
    void getFrequency();
    void frequencyToChannelName_data();
    void frequencyToChannelName();
    void searchStates_data();
    void searchStates();
    void buttonsSetTheirStateAndEmit();
    void countsAndRadioRow();
    void texts_data();
    void texts();
};

void TestManualSearchView::initTestCase() {
    // The searching animation comes from the skin.
    QVERIFY(zeb::uitest::installBuiltBundle());
    ZebPlayerManager::GetInstance()->Init();
}

void TestManualSearchView::cleanupTestCase() {
    ZebPlayerManager::DestroyInstance();
    Settings::Close();
}

void TestManualSearchView::tableAndFrequencyMap() {
    // The map is global and other pages fill it too; emptying it first proves that this page's
    // constructor made the entries.
    g_FrequencyChannelHash.clear();
    ManualSearchView view;
    QCOMPARE(view.ui->ChannelComboBox->count(), 40);
    QCOMPARE(view.ui->FrequencyComboBox->count(), 40);
    for (int row = 0; row < 40; ++row) {
        // Channels are 8 MHz apart: row 0 is channel 21 at 474000 kHz, row 39 is channel 60 at
        // 474000 + 312000 = 786000 kHz.
        const quint32 kHz = 474000 + 8000 * row;
        QCOMPARE(view.ui->ChannelComboBox->itemText(row), QString::number(21 + row));
        QCOMPARE(view.ui->FrequencyComboBox->itemText(row), QStringLiteral("%1MHZ").arg(kHz / 1000));
        // Key and value are both texts: "474000" leads to "21".
        QCOMPARE(g_FrequencyChannelHash.value(QString::number(kHz)), QString::number(21 + row));
    }
    // The size shows that there are no entries beyond the 40 checked in the loop.
    QCOMPARE(g_FrequencyChannelHash.size(), 40);
    QCOMPARE(view.ui->ChannelComboBox->currentIndex(), 0);
    QCOMPARE(view.ui->FrequencyComboBox->currentIndex(), 0);
    QCOMPARE(view.ui->BandwidthLineEdit->text(), QStringLiteral("8MHZ"));
    // With another policy, pressing Enter after typing could add rows, and the row numbers would
    // no longer match the table.
    QCOMPARE(view.ui->ChannelComboBox->insertPolicy(), QComboBox::NoInsert);
    QVERIFY(view.ui->ChannelComboBox->isEditable());
    QCOMPARE(view.ui->FrequencyComboBox->maxVisibleItems(), 4);
    // Closing the page deletes it, so a page that a test closes must be created with new.
    QVERIFY(view.testAttribute(Qt::WA_DeleteOnClose));
}

void TestManualSearchView::pickingAFrequencyReportsItOnce() {
    ManualSearchView view;
    // Starting at row 5 makes row 0 a real change; setting the current index again would emit
    // nothing.
    view.ui->ChannelComboBox->setCurrentIndex(5);
    QSignalSpy spy(&view, &ManualSearchView::FrequencyChanged);
    view.ui->FrequencyComboBox->setCurrentIndex(0);
    QCOMPARE(view.ui->ChannelComboBox->currentText(), QStringLiteral("21"));
    QCOMPARE(view.ui->BandwidthLineEdit->text(), QStringLiteral("8MHZ"));
    // The channel entry follows the frequency entry here, and that must not cause a second report.
    QCOMPARE(reports(spy), QStringList{QStringLiteral("474000/8")});
}

void TestManualSearchView::typedFrequency_data() {
    QTest::addColumn<int>("startRow");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("reported");
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QString>("frequency");
    // 4 and 47 make four- and five-character kHz texts: nothing; 474 selects channel 21, and the
    // listed text that then fills the field is the one just handled.
    QTest::newRow("4, 47, 474") << 5 << "474" << QStringList{"474000/8"} << "21" << "474MHZ";
    // The table has 522 and 530 but not 523, so the channel is emptied, the text stays as typed,
    // and the frequency is still reported.
    QTest::newRow("unlisted 523") << 0 << "523" << QStringList{"523000/8"} << "" << "523";
    // 100 is reported (the window refuses it); the fourth digit makes seven characters.
    QTest::newRow("1000") << 0 << "1000" << QStringList{"100000/8"} << "" << "1000";
    // Six characters are enough for a report; the text is not checked for digits at this point.
    QTest::newRow("letters") << 0 << "abc" << QStringList{"abc000/8"} << "" << "abc";
    // 482 is 474 + 8, so it is row 1, channel 22.
    QTest::newRow("482 from row 0") << 0 << "482" << QStringList{"482000/8"} << "22" << "482MHZ";
}

void TestManualSearchView::typedFrequency() {
    QFETCH(int, startRow);
    QFETCH(QString, typed);
    QFETCH(QStringList, reported);
    QFETCH(QString, channel);
    QFETCH(QString, frequency);
    ManualSearchView view;
    view.ui->ChannelComboBox->setCurrentIndex(startRow);
    // Emptied before the spy is attached, so the reports hold the keystrokes alone.
    view.ui->FrequencyComboBox->lineEdit()->clear();
    QSignalSpy spy(&view, &ManualSearchView::FrequencyChanged);
    QTest::keyClicks(view.ui->FrequencyComboBox->lineEdit(), typed);
    QCOMPARE(reports(spy), reported);
    QCOMPARE(view.ui->ChannelComboBox->currentText(), channel);
    QCOMPARE(view.ui->FrequencyComboBox->currentText(), frequency);
}

void TestManualSearchView::typedChannel_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("reported");
    QTest::addColumn<QString>("frequency");
    // The first key, "6", matches no channel and reports nothing; "60" is row 39, so 474 + 39 * 8
    // = 786 MHz.
    QTest::newRow("60") << "60" << QStringList{"786000/8"} << "786MHZ";
    QTest::newRow("6") << "6" << QStringList{} << "474MHZ";
    QTest::newRow("06") << "06" << QStringList{} << "474MHZ";
    // Channels are compared as text: "060" is 60 as a number, yet it matches no row.
    QTest::newRow("060") << "060" << QStringList{} << "474MHZ";
}

void TestManualSearchView::typedChannel() {
    QFETCH(QString, typed);
    QFETCH(QStringList, reported);
    QFETCH(QString, frequency);
    ManualSearchView view;
    // A row other than the start's first, so that channel 21's text is new to the entry.
    view.ui->ChannelComboBox->setCurrentIndex(3);
    view.ui->ChannelComboBox->setCurrentIndex(0);
    QSignalSpy spy(&view, &ManualSearchView::FrequencyChanged);
    type(view.ui->ChannelComboBox, typed);
    QCOMPARE(reports(spy), reported);
    // A text that is no listed channel leaves the frequency where it was, at channel 21's 474 MHz.
    QCOMPARE(view.ui->FrequencyComboBox->currentText(), frequency);
}

void TestManualSearchView::bandwidthEditsReportEveryKeystroke() {
    ManualSearchView view;
    // An unlisted frequency has no table bandwidth that could replace what is typed below.
    type(view.ui->FrequencyComboBox, QStringLiteral("523"));
    QSignalSpy spy(&view, &ManualSearchView::FrequencyChanged);
    // With everything selected, one Backspace empties the field, which makes the first report,
    // "523000/".
    view.ui->BandwidthLineEdit->selectAll();
    QTest::keyClick(view.ui->BandwidthLineEdit, Qt::Key_Backspace);
    // The unit is taken off only when it is complete: "7M" and "7MH" are reported as they stand,
    // "7MHZ" as "7".
    QTest::keyClicks(view.ui->BandwidthLineEdit, QStringLiteral("7MHZ"));
    // Each keystroke, the one that empties the field included.
    QCOMPARE(reports(spy), (QStringList{"523000/", "523000/7", "523000/7M", "523000/7MH", "523000/7"}));
    quint32 kHz = 0;
    view.GetFrequency(kHz);
    // Editing the bandwidth must leave the frequency alone.
    QCOMPARE(kHz, 523000u);
}

void TestManualSearchView::tunedBandwidthIsTheOneShown_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reported");
    QTest::addColumn<QString>("shown");
    // A listed row brings its own bandwidth into the field; the report carries that one.
    QTest::newRow("channel picked") << "channel row" << "1" << "482000/8" << "8MHZ";
    QTest::newRow("frequency picked") << "frequency row" << "1" << "482000/8" << "8MHZ";
    // The first "2" is no channel, so the report comes with the second key.
    QTest::newRow("channel typed") << "channel text" << "22" << "482000/8" << "8MHZ";
    QTest::newRow("listed frequency typed") << "frequency text" << "482" << "482000/8" << "8MHZ";
    // A frequency outside the table keeps the bandwidth the user gave.
    QTest::newRow("unlisted frequency typed") << "frequency text" << "523" << "523000/7" << "7";
}

// After the user changed the bandwidth, a new frequency is tuned with the bandwidth the field then
// shows.
void TestManualSearchView::tunedBandwidthIsTheOneShown() {
    QFETCH(QString, entry);
    QFETCH(QString, text);
    QFETCH(QString, reported);
    QFETCH(QString, shown);
    ManualSearchView view;
    // Row 0 tuned by a pick, so that the frequency entry last handled 474MHZ.
    view.ui->ChannelComboBox->setCurrentIndex(2);
    view.ui->ChannelComboBox->setCurrentIndex(0);
    // Typing over the selection leaves a bare "7" in the field, different from the table's 8, so
    // the end of the test can tell which of the two was used.
    view.ui->BandwidthLineEdit->selectAll();
    QTest::keyClicks(view.ui->BandwidthLineEdit, QStringLiteral("7"));
    QSignalSpy spy(&view, &ManualSearchView::FrequencyChanged);
    // The entry column selects one of these four ways; for the two row entries the text is a row
    // number, so "1" means channel 22 at 482 MHz.
    if (entry == QLatin1String("channel row")) view.ui->ChannelComboBox->setCurrentIndex(text.toInt());
    if (entry == QLatin1String("frequency row")) view.ui->FrequencyComboBox->setCurrentIndex(text.toInt());
    if (entry == QLatin1String("channel text")) type(view.ui->ChannelComboBox, text);
    if (entry == QLatin1String("frequency text")) type(view.ui->FrequencyComboBox, text);
    // Guards the call of last() below, which must not be made on an empty list.
    QVERIFY(!spy.isEmpty());
    // The last report is the one that stays tuned; earlier ones from the same action are not
    // judged here.
    QCOMPARE(reports(spy).last(), reported);
    QCOMPARE(view.ui->BandwidthLineEdit->text(), shown);
}

void TestManualSearchView::applyCurrentFrequencyReportsTheRowAgain() {
    ManualSearchView view;
    // Row 2 is 474000 + 2 * 8000 = 490000 kHz.
    view.ui->ChannelComboBox->setCurrentIndex(2);
    QSignalSpy spy(&view, &ManualSearchView::FrequencyChanged);
    view.ApplyCurrentFrequency();
    // The second call changes nothing in the entries and must report all the same, unlike a
    // repeated pick of the same row.
    view.ApplyCurrentFrequency();
    QCOMPARE(reports(spy), (QStringList{"490000/8", "490000/8"}));
}

void TestManualSearchView::restoreComboBoxIndex_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QString>("frequency");
    // Row 5 is channel 21 + 5 = 26 at 474 + 40 = 514 MHz.
    QTest::newRow("5") << 5 << "26" << "514MHZ";
    // The last valid row; 40 is the first one past the end.
    QTest::newRow("39") << 39 << "60" << "786MHZ";
    // A row outside the table reads as the first.
    QTest::newRow("40") << 40 << "21" << "474MHZ";
    QTest::newRow("-1") << -1 << "21" << "474MHZ";
}

void TestManualSearchView::restoreComboBoxIndex() {
    QFETCH(int, stored);
    QFETCH(QString, channel);
    QFETCH(QString, frequency);
    ManualSearchView view;
    // A starting row that no case restores to, so an untouched entry cannot pass for a restored
    // one.
    view.ui->ChannelComboBox->setCurrentIndex(12);
    QSignalSpy spy(&view, &ManualSearchView::FrequencyChanged);
    view.RestoreComboBoxIndex(stored);
    QCOMPARE(view.ui->ChannelComboBox->currentText(), channel);
    QCOMPARE(view.ui->FrequencyComboBox->currentText(), frequency);
    // Restoring fills both entries without a report, so the caller decides when to tune.
    QCOMPARE(spy.count(), 0);
    // The entries are wired again: a pick reports.
    view.ui->ChannelComboBox->setCurrentIndex(view.ui->ChannelComboBox->currentIndex() == 1 ? 2 : 1);
    // Row 1 is picked, or row 2 if the page already stood on 1, so the index does change; exactly
    // one report shows that the entries were not connected twice.
    QCOMPARE(spy.count(), 1);
}

void TestManualSearchView::rowIsSavedAtClose() {
    // The settings must be open before the page closes, because closing writes the row to them.
    QVERIFY(Settings::Get());
    // Created with new and not deleted here: the page deletes itself when closed.
    auto *view = new ManualSearchView;
    view->ui->ChannelComboBox->setCurrentIndex(7);
    QPointer<ManualSearchView> watch(view);
    view->close();
    // Deletion is deferred to the event loop, so the test waits for the guarded pointer to become
    // null before it reads the settings.
    QTRY_VERIFY(!watch);
    Settings::BeginGroup(QStringLiteral("ManualSearch"));
    const QVariant stored = Settings::Value(QStringLiteral("ComboBoxIndex"));
    // Leaves the group again, so that later keys are not looked up under it.
    Settings::EndGroup();
    QCOMPARE(stored.toInt(), 7);
}

void TestManualSearchView::getFrequency_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<quint32>("kHz");
    // The unit is dropped and the number taken as MHz: "514MHZ" gives 514000.
    QTest::newRow("listed") << "514MHZ" << 514000u;
    QTest::newRow("typed") << "523" << 523000u;
    // Text that is no number gives 0, so callers have to expect that value.
    QTest::newRow("letters") << "abc" << 0u;
}

void TestManualSearchView::getFrequency() {
    QFETCH(QString, field);
    QFETCH(quint32, kHz);
    ManualSearchView view;
    view.ui->FrequencyComboBox->setEditText(field);
    // Starts at 1, a value no case expects, so the 0 for letters must have been written by the
    // call.
    quint32 read = 1;
    view.GetFrequency(read);
    QCOMPARE(read, kHz);
}

void TestManualSearchView::frequencyToChannelName_data() {
    QTest::addColumn<QString>("kHz");
    QTest::addColumn<QString>("name");
    // Goes by the table: 474000 is channel 21, and "CH" is put in front.
    QTest::newRow("474000") << "474000" << "CH21";
    QTest::newRow("786000") << "786000" << "CH60";
    // The kHz remainder is dropped.
    QTest::newRow("474500") << "474500" << "CH21";
    // 862 MHz is above the table's last row at 786 MHz, so there is no name.
    QTest::newRow("outside the table") << "862000" << "";
    QTest::newRow("short") << "47" << "";
}

void TestManualSearchView::frequencyToChannelName() {
    QFETCH(QString, kHz);
    QFETCH(QString, name);
    ManualSearchView view;
    QCOMPARE(view.FrequencyToChannelName(kHz), name);
}

void TestManualSearchView::searchStates_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("searchEnabled");
    QTest::addColumn<int>("bars");
    QTest::addColumn<int>("statePage");
    QTest::addColumn<int>("buttonPage");
    QTest::addColumn<bool>("animated");
    // From a started scan with the bars at 50 and "Search" disabled (state 0 before state 2).
    QTest::newRow("-1 changes nothing") << -1 << false << 50 << 0 << 1 << true;
    // Having no stick resets the bars and disables the search, but the animation started by the
    // scan goes on.
    QTest::newRow("0 no stick") << 0 << false << 0 << 1 << 0 << true;
    // Of the states listed here, this is the one that enables "Search" again.
    QTest::newRow("1 ready") << 1 << true << 0 << 1 << 0 << false;
    QTest::newRow("2 scanning") << 2 << false << 50 << 0 << 1 << true;
    // Finishing stops the animation but keeps the last bar values; "Search" stays disabled from
    // the earlier state 0.
    QTest::newRow("3 finished") << 3 << false << 50 << 2 << 0 << false;
    QTest::newRow("4 changes nothing") << 4 << false << 50 << 0 << 1 << true;
    // Cancelling shows the same pages as the ready state and clears the bars, but leaves "Search"
    // disabled.
    QTest::newRow("5 cancelled") << 5 << false << 0 << 1 << 0 << false;
    QTest::newRow("6 changes nothing") << 6 << false << 50 << 0 << 1 << true;
}

void TestManualSearchView::searchStates() {
    QFETCH(int, state);
    QFETCH(bool, searchEnabled);
    QFETCH(int, bars);
    QFETCH(int, statePage);
    QFETCH(int, buttonPage);
    QFETCH(bool, animated);
    ManualSearchView view;
    // The button starts enabled, so finding it disabled later is the work of the states set here.
    QVERIFY(view.ui->StartSearchBt->isEnabled());
    view.SetSearchState(ManualSearchView::NoStick);
    view.SetSearchState(ManualSearchView::Searching);
    // The bars are filled after state 0, which would reset them, so each case starts from 50.
    view.SetStrengthValue(50);
    view.SetQualityValue(50);
    view.SetSearchState(state);
    QCOMPARE(view.ui->StartSearchBt->isEnabled(), searchEnabled);
    QCOMPARE(view.ui->StrengtPprogressBar->value(), bars);
    QCOMPARE(view.ui->QualityProgressBar->value(), bars);
    QCOMPARE(view.ui->SearchStateView->currentIndex(), statePage);
    QCOMPARE(view.ui->SearchButtonStae->currentIndex(), buttonPage);
    QMovie *movie = view.ui->signalGifView->movie();
    // The animation file comes from the bundle that initTestCase() installed; without it there
    // would be no valid movie to ask.
    QVERIFY(movie && movie->isValid());
    QCOMPARE(movie->state() == QMovie::Running, animated);
}

void TestManualSearchView::buttonsSetTheirStateAndEmit() {
    ManualSearchView view;
    QSignalSpy search(&view, &ManualSearchView::SearchBtClickedSignal);
    QSignalSpy cancel(&view, &ManualSearchView::CancelBtClickedSignal);
    QSignalSpy exit(&view, &ManualSearchView::ExitBtClickedSignal);
    view.ui->StartSearchBt->click();
    // Nothing is connected to the signals except the spies, so the state must have been changed by
    // the page's own click handling.
    QCOMPARE(view.SearchState(), int(ManualSearchView::Searching));
    QCOMPARE(view.ui->SearchButtonStae->currentWidget(), view.ui->CancelSearchPage);
    view.ui->CancelSearchBt->click();
    QCOMPARE(view.SearchState(), int(ManualSearchView::Cancelled));
    view.ui->ExitButton->click();
    // Exit reports the click but leaves the state to the others.
    QCOMPARE(view.SearchState(), int(ManualSearchView::Cancelled));
    QCOMPARE(search.count(), 1);
    QCOMPARE(cancel.count(), 1);
    QCOMPARE(exit.count(), 1);
}

void TestManualSearchView::countsAndRadioRow() {
    ZebPlayerManager::GetInstance()->SetOSDLanguage(1);
    // Delivers posted language changes to all objects at once, so the page below is built with the
    // new language in place.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    ManualSearchView view;
    // The page is not shown in this test, so isVisible() would be false for every child;
    // isHidden() tells whether the row itself was hidden.
    QVERIFY(view.ui->RadioChannelNumber->isHidden());
    view.SetSearchDTVCount(0);
    // A count of 0 must not bring up the radio row, while the DTV count shows its 0.
    view.SetSearchRadioCount(0);
    QCOMPARE(view.ui->DTVChannelNumber->text(), QStringLiteral(" 0 services found"));
    QVERIFY(view.ui->RadioChannelNumber->isHidden());
    view.SetSearchRadioCount(3);
    QVERIFY(!view.ui->RadioChannelNumber->isHidden());
    QVERIFY(!view.ui->RadioChannelLabel->isHidden());
    QCOMPARE(view.ui->RadioChannelNumber->text(), QStringLiteral(" 3 services found"));
    // Finished and no-stick states keep the radio row; the next ready state hides it.
    view.SetSearchState(ManualSearchView::Finished);
    view.SetSearchState(ManualSearchView::NoStick);
    QVERIFY(!view.ui->RadioChannelNumber->isHidden());
    view.SetSearchState(ManualSearchView::Ready);
    QVERIFY(view.ui->RadioChannelNumber->isHidden());
    QVERIFY(view.ui->RadioChannelLabel->isHidden());
}

void TestManualSearchView::texts_data() { zeb::uitest::addLanguageRows(); }

void TestManualSearchView::texts() {
    QFETCH(int, language);
    QFETCH(QString, code);
    // Built before the language is switched, so the test covers the retranslation of an existing
    // page and not just its first texts.
    ManualSearchView view;
    view.SetSearchDTVCount(0);
    // The hint label carries its text while the hint is on, and that text is checked below as
    // well.
    view.SetFrequencyHint(true);
    ZebPlayerManager::GetInstance()->SetOSDLanguage(language);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    const QHash<QString, QString> texts = zeb::uitest::translations(code, QStringLiteral("ManualSearchView"));
    // The keys must match the source texts exactly; "Quality " ends in a blank that belongs to it.
    const QList<QPair<QWidget *, const char *>> widgets = {
        {view.ui->TitleLabel, "Manual Channel Search"}, {view.ui->ChannelLbel, "Channel"},
        {view.ui->FrequencyLabel, "Frequency"},         {view.ui->BandwidthLabel, "Bandwidth"},
        {view.ui->SearchingLabel, "SEARCHING"},         {view.ui->DTVChannelLabel, "DTV Channel:"},
        {view.ui->RadioChannelLabel, "Radio Channel:"}, {view.ui->StrengthLabel, "Strength"},
        {view.ui->QualityLabel, "Quality "},            {view.ui->StartSearchBt, "Search"},
        {view.ui->CancelSearchBt, "Cancel"},            {view.ui->ExitButton, "Exit"},
        {view.ui->blankLabel, "Enter a frequency from 470 to 862 MHz."}};
    for (const auto &pair : widgets) {
        const QString source = QLatin1String(pair.second);
        // Fails on a missing translation, which could otherwise go unnoticed when an empty text is
        // compared with an empty one.
        QVERIFY2(!texts.value(source).isEmpty(), pair.second);
        // Labels and buttons share no base class with a text() method, so the text is read as a
        // property.
        const QVariant shown = pair.first->property("text");
        QCOMPARE(shown.toString(), texts.value(source));
    }
    // The count keeps its number in the new language.
    const QString forms = texts.value(QStringLiteral(" %n services found"));
    QVERIFY(!forms.isEmpty());
    // The expected text is the plural form for 0 with the placeholder filled in by hand.
    QCOMPARE(view.ui->DTVChannelNumber->text(), zeroForm(forms, code).replace(QStringLiteral("%n"), QStringLiteral("0")));
}

ZEB_QTEST_MAIN(TestManualSearchView)
#include "tst_manualsearchview.moc"
