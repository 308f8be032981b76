// The language popup: rows keep their stream positions (hidden rows too), exactly one radio is
// checked, and only a row or INACTIVE that becomes checked reports.

#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

#include "settings.h"
#include "subtitlelanguageview.h"
#include "ui_subtitlelanguageview.h"
#include "zeb_uitest.h"
#include "zebplayermanager.h"

// Drives the popup with direct calls and button clicks, counts its two signals through QSignalSpy,
// and reads the form's widgets through popup.ui. Each test builds its own popup, so rows and
// checked state never pass from one test to the next. What they share is the ZebPlayerManager
// singleton, set up before the first test and destroyed after the last, whose language texts()
// switches and puts back. texts() runs once for each row that texts_data() adds.
class TestSubTitleLanguageView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void form();
    void clickOnCheckedRowReportsNothing();
    void inactiveReportsOnlyWhenItBecomesChecked();
    void hiddenRowKeepsItsIndex();
    void checkHiddenOnlyRow();
    void clearOnEmptyPopupIsSilent();
    void clearWhileRowCheckedReportsInactive();
    void texts_data();
    void texts();
};

namespace {

// Finds rows by excluding INACTIVE from the popup's radio buttons. findChildren ignores
// visibility, so hidden rows are in the list too. Callers use list positions as row indexes, which
// relies on the buttons being children in the order they were added.
QList<QRadioButton *> rows(SubTitleLanguageView &popup) {
    QList<QRadioButton *> found;
    for (QRadioButton *button : popup.findChildren<QRadioButton *>()) {
        if (button != popup.ui->SubtitleInActiveBt) found << button;
    }
    return found;
}

}  // namespace

void TestSubTitleLanguageView::initTestCase() {
    ZebPlayerManager::GetInstance()->Init();
    // A failed check here makes Qt Test skip the test functions, so texts() never runs without its
    // translations.
    QVERIFY(zeb::uitest::installBuiltLanguages(QStringLiteral(ZEB_BUNDLE_DIR)));
}

void TestSubTitleLanguageView::cleanupTestCase() {
    ZebPlayerManager::DestroyInstance();
    Settings::Close();
}

void TestSubTitleLanguageView::form() {
    SubTitleLanguageView popup;
    QCOMPARE(popup.objectName(), QStringLiteral("SubTitleLanguageView"));
    QVERIFY(popup.windowFlags().testFlag(Qt::Popup));
    QVERIFY(popup.ui->SubtitleInActiveBt->isChecked());
    QCOMPARE(popup.ui->SubtitleInActiveBt->parentWidget(), &popup);
    QCOMPARE(popup.ui->verticalLayout->spacing(), 12);
    // SetFixedSize holds the popup at its layout's size hint, so its size follows the content.
    QCOMPARE(popup.ui->gridLayout->sizeConstraint(), QLayout::SetFixedSize);
    QCOMPARE(popup.ui->gridLayout->contentsMargins().bottom(), 21);
    QCOMPARE(popup.GetLanguageCount(), 0);
}

void TestSubTitleLanguageView::clickOnCheckedRowReportsNothing() {
    SubTitleLanguageView popup;
    popup.AddLanguageButton(QStringLiteral("EN"), true, false);
    popup.show();
    // The spy starts after the row is added, so it counts only what the click causes.
    QSignalSpy chosen(&popup, &SubTitleLanguageView::LanguageButtonCheckedSig);
    rows(popup).at(0)->click();
    QCOMPARE(chosen.count(), 0);
    QVERIFY(popup.isVisible());
}

void TestSubTitleLanguageView::inactiveReportsOnlyWhenItBecomesChecked() {
    SubTitleLanguageView popup;
    popup.AddLanguageButton(QStringLiteral("DE"), true, false);
    popup.show();
    QSignalSpy inactive(&popup, &SubTitleLanguageView::InActiveButtonCheckedSig);
    popup.ui->SubtitleInActiveBt->click();
    QCOMPARE(inactive.count(), 1);
    QVERIFY(!popup.isVisible());
    // The first choice closed the popup; without showing it again, the last visibility check could
    // not pass.
    popup.show();
    popup.ui->SubtitleInActiveBt->click();
    // The count is a running total: still 1 means the second click added nothing.
    QCOMPARE(inactive.count(), 1);
    QVERIFY(popup.isVisible());
}

void TestSubTitleLanguageView::hiddenRowKeepsItsIndex() {
    SubTitleLanguageView popup;
    QCOMPARE(popup.AddLanguageButton(QStringLiteral("EN"), false, false), 0);
    QCOMPARE(popup.AddLanguageButton(QStringLiteral("NULL"), false, true), 1);
    QCOMPARE(popup.AddLanguageButton(QStringLiteral("DE"), false, false), 2);
    // isVisible() is false for children of a popup that is not shown, so the count below needs
    // this.
    popup.show();
    const QList<QRadioButton *> all = rows(popup);
    QCOMPARE(all.size(), 3);
    int shown = 0;
    for (QRadioButton *button : all) shown += button->isVisible() ? 1 : 0;
    QCOMPARE(shown, 2);
    QSignalSpy chosen(&popup, &SubTitleLanguageView::LanguageButtonCheckedSig);
    all.at(2)->click();
    QCOMPARE(chosen.count(), 1);
    // Row 2 is the second visible row; counting only visible rows would report 1.
    QCOMPARE(chosen.at(0).at(0).toInt(), 2);
    QVERIFY(!popup.ui->SubtitleInActiveBt->isChecked());
}

void TestSubTitleLanguageView::checkHiddenOnlyRow() {
    SubTitleLanguageView popup;
    popup.AddLanguageButton(QStringLiteral("NULL"), false, true);
    QSignalSpy chosen(&popup, &SubTitleLanguageView::LanguageButtonCheckedSig);
    popup.CheckLanguageButton(0);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.at(0).at(0).toInt(), 0);
    QVERIFY(rows(popup).at(0)->isChecked());
}

void TestSubTitleLanguageView::clearOnEmptyPopupIsSilent() {
    SubTitleLanguageView popup;
    QSignalSpy inactive(&popup, &SubTitleLanguageView::InActiveButtonCheckedSig);
    popup.ClearLanguageButtons();
    QCOMPARE(inactive.count(), 0);
    popup.CheckLanguageButton(0);  // no rows: nothing
    QVERIFY(popup.ui->SubtitleInActiveBt->isChecked());
}

void TestSubTitleLanguageView::clearWhileRowCheckedReportsInactive() {
    SubTitleLanguageView popup;
    // Hiding INACTIVE does not stop it from being checked and reporting once the rows go.
    popup.SetInActiveButtonVisible(false);
    popup.AddLanguageButton(QStringLiteral("EN"), false, false);
    popup.AddLanguageButton(QStringLiteral("DE"), true, false);
    QSignalSpy inactive(&popup, &SubTitleLanguageView::InActiveButtonCheckedSig);
    popup.ClearLanguageButtons();
    QCOMPARE(inactive.count(), 1);
    QCOMPARE(popup.GetLanguageCount(), 0);
    // A row waiting for deleteLater would still be found as a child, so the buttons must be gone
    // when the clear returns.
    QVERIFY(rows(popup).isEmpty());
    QVERIFY(popup.ui->SubtitleInActiveBt->isChecked());
    QCOMPARE(popup.ui->verticalLayout->count(), 2);
}

void TestSubTitleLanguageView::texts_data() { zeb::uitest::addLanguageRows(); }

// A language change sets INACTIVE again and keeps the title the owner gave.
void TestSubTitleLanguageView::texts() {
    QFETCH(int, language);
    QFETCH(QString, code);
    const QHash<QString, QString> words = zeb::uitest::translations(code, QStringLiteral("SubTitleLanguageView"));
    SubTitleLanguageView popup;
    popup.SetTitleText(QStringLiteral("Audio"));
    ZebPlayerManager::GetInstance()->SetOSDLanguage(language);
    // Delivers the queued LanguageChange events to all receivers now, as no event loop runs here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    const QString inactive = popup.ui->SubtitleInActiveBt->text();
    const QString title = popup.ui->SubTitleChoseTitle->text();
    // Language 1 is set again before the comparisons: a failed QCOMPARE returns at once and would
    // leave the tested language on for the next data row.
    ZebPlayerManager::GetInstance()->SetOSDLanguage(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    QCOMPARE(inactive, words.value(QStringLiteral("INACTIVE")));
    // value() gives an empty string for a missing key, so a missing translation and an empty
    // button text would compare equal above.
    QVERIFY(!inactive.isEmpty());
    QCOMPARE(title, QStringLiteral("Audio"));
}

ZEB_QTEST_MAIN(TestSubTitleLanguageView)
#include "tst_subtitlelanguageview.moc"
