// The software updates view: the page for each pair of offers, the rows each notice fills, the
// stick row of the no-update page, one UpdateNowSig per click, the texts in each language with the
// stored dates, and outside texts shown as plain text.

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

#include "swupdatesview.h"
#include "tst_zebplayer_support.h"
#include "zeb_uitest.h"
#include "zebplayermanager.h"

namespace {

// Each test drives a SWUpdatesView of its own through its public calls and reads the result back
// from child widgets found by object name, so renaming a widget in the form breaks these tests.
// initTestCase prepares the ZebPlayerManager singleton, which supplies the running version and
// takes the on-screen language. bothRowsFilled expects English texts and runs before languages(),
// which changes the language on that shared singleton and does not set it back.
QString text(const SWUpdatesView &view, const char *name) {
    const auto *label = view.findChild<QLabel *>(QLatin1String(name));
    // A missing label yields a marker such as "<no UpdateText>", so the failing comparison prints
    // the absent name instead of the test dereferencing null.
    return label ? label->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

// Pages are compared by object name, not by index, so reordering them in the form does not disturb
// the expectations. The view must have its stackedWidget child with a current page.
QString currentPage(const SWUpdatesView &view) {
    return view.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))->currentWidget()->objectName();
}

}  // namespace

class TestSWUpdatesView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void beforeAnyNotice();
    void pages_data();
    void pages();
    void bothRowsFilled();
    void buttons();
    void languages_data();
    void languages();
    void plainText();
};

// QtTest runs this first, and a failure here keeps the other tests from running.
void TestSWUpdatesView::initTestCase() {
    QVERIFY(zeb::uitest::installBuiltBundle());
    ZebPlayerManager::GetInstance()->Init();
    // beforeAnyNotice compares three labels with this version; were it empty, labels that nobody
    // filled would match too.
    QVERIFY(!ZebPlayerManager::GetInstance()->GetAppVersion().isEmpty());
}

void TestSWUpdatesView::beforeAnyNotice() {
    SWUpdatesView view;
    // isVisible() is true only when the ancestors are shown as well, so the view has to be shown
    // first. bothRowsFilled never shows its view and therefore asks isHidden().
    view.show();
    QCOMPARE(currentPage(view), QStringLiteral("NoNewVersion"));
    const QString running = ZebPlayerManager::GetInstance()->GetAppVersion();
    for (const char *name : {"PlayerCurrentVersionValue", "PlayerCurrentVersionValue_2", "PlayerCurrentVersionValue_3"}) {
        QCOMPARE(text(view, name), running);
    }
    QVERIFY(view.findChild<QLabel *>("PlayerCurrentVersion_3")->isVisible());
    QVERIFY(!view.findChild<QLabel *>("StickCurrentVersion_2")->isVisible());
    QVERIFY(!view.findChild<QLabel *>("StickCurrentVersionValue_2")->isVisible());
    // With this attribute, mouse events the view leaves unhandled do not travel on to its parent
    // widget.
    QVERIFY(view.testAttribute(Qt::WA_NoMousePropagation));
    // This call reveals the stick row, while a StickHaveUpdate notice must leave it hidden, as
    // bothRowsFilled checks.
    view.SetCurrentStickVersion(QStringLiteral("1.2-3"));
    QVERIFY(view.findChild<QLabel *>("StickCurrentVersion_2")->isVisible());
    for (const char *name : {"StickCurrentVersionValue", "StickCurrentVersionValue_2", "StickCurrentVersionValue_3"}) {
        QCOMPARE(text(view, name), QStringLiteral("1.2-3"));
    }
}

void TestSWUpdatesView::pages_data() {
    // Notices in order: "p" player, "s" stick, upper case for true.
    QTest::addColumn<QString>("notices");
    QTest::addColumn<QString>("page");
    QTest::newRow("none") << "" << "NoNewVersion";
    QTest::newRow("player") << "P" << "PlayerHaveNewVersion";
    QTest::newRow("stick") << "S" << "StickHaveNewVersion";
    QTest::newRow("player, then stick") << "PS" << "PlayerStickHaveNew";
    QTest::newRow("stick, then player") << "SP" << "PlayerStickHaveNew";
    QTest::newRow("stick, then no stick after its upgrade") << "Ss" << "NoNewVersion";
    QTest::newRow("both, then no stick") << "PSs" << "PlayerHaveNewVersion";
    QTest::newRow("player false") << "p" << "NoNewVersion";
}

// Replays the letters on a fresh view and looks only at the final page. "PSs" offers a player
// update, then a stick update, then withdraws the stick's, which leaves PlayerHaveNewVersion.
void TestSWUpdatesView::pages() {
    QFETCH(QString, notices);
    QFETCH(QString, page);
    SWUpdatesView view;
    for (QChar notice : notices) {
        const bool on = notice.isUpper();
        // A lower-case "p" still carries a new version and date, so the flag alone must decide the
        // page; a lower-case "s" comes with both empty.
        if (notice.toLower() == QLatin1Char('p')) view.PlayerHaveUpdate("0.1.0", "0.2.0", "2024/01/02", on);
        else view.StickHaveUpdate("1.0-7", on ? "1.1-1" : "", on ? "2024/03/04" : "", on);
    }
    QCOMPARE(currentPage(view), page);
}

void TestSWUpdatesView::bothRowsFilled() {
    SWUpdatesView view;
    view.PlayerHaveUpdate("0.1.0", "0.2.0", "2024/01/02", true);
    view.StickHaveUpdate("1.0-7", "1.1-1", "2024/03/04", true);
    QCOMPARE(text(view, "PlayerCurrentVersionValue_2"), QStringLiteral("0.1.0"));
    QCOMPARE(text(view, "PlayerNewVersionValue_2"), QStringLiteral("0.2.0"));
    QCOMPARE(text(view, "StickCurrentVersionValue_3"), QStringLiteral("1.0-7"));
    QCOMPARE(text(view, "StickNewVersionValue_2"), QStringLiteral("1.1-1"));
    QCOMPARE(text(view, "NewPlayerVersionDate_2"), QStringLiteral("This software version is up to date as of: 2024/01/02"));
    QCOMPARE(text(view, "NewStickVersionDate_2"), QStringLiteral("This software version is up to date as of: 2024/03/04"));
    // The stick's upgrade ends its offer; its values stay.
    view.StickHaveUpdate("1.1-1", "1.1-1", "2024/03/04", false);
    QCOMPARE(currentPage(view), QStringLiteral("PlayerHaveNewVersion"));
    QCOMPARE(text(view, "StickNewVersionValue"), QStringLiteral("1.1-1"));
    // A stick notice leaves the no-update page's stick row hidden.
    QVERIFY(view.findChild<QLabel *>("StickCurrentVersion_2")->isHidden());
}

void TestSWUpdatesView::buttons() {
    SWUpdatesView view;
    QSignalSpy now(&view, &SWUpdatesView::UpdateNowSig);
    // The running total must be 1, 2 and 3 after the three clicks, so a button that is not
    // connected fails here, and so does one connected twice.
    int clicks = 0;
    for (const char *name : {"UpdateBt_1", "UpdateBt_2", "UpdateBt_3"}) {
        auto *button = view.findChild<QPushButton *>(QLatin1String(name));
        QVERIFY(button);
        QCOMPARE(button->size(), QSize(330, 68));
        // click() does nothing on a disabled button, so this also requires the buttons to be
        // enabled from the start.
        button->click();
        QCOMPARE(now.count(), ++clicks);
    }
}

void TestSWUpdatesView::languages_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("code");
    QTest::newRow("German") << 0 << "de";
    QTest::newRow("English") << 1 << "en";
    QTest::newRow("Czech") << 2 << "cs";
    QTest::newRow("Slovak") << 3 << "sk";
}

// The notices come before the language change, so the view has to translate texts it already shows
// and put its stored dates back into them.
void TestSWUpdatesView::languages() {
    QFETCH(int, language);
    QFETCH(QString, code);
    const QHash<QString, QString> texts = zeb::uitest::translations(code, QStringLiteral("SWUpdatesView"));
    // The number of texts the view has in each language; adding or removing one means changing it
    // here.
    QCOMPARE(texts.size(), 10);
    SWUpdatesView view;
    view.PlayerHaveUpdate("0.1.0", "0.2.0", "2024/01/02", true);
    view.StickHaveUpdate("1.0-7", "1.1-1", "2024/03/04", true);
    ZebPlayerManager::GetInstance()->SetOSDLanguage(language);
    // Delivers events queued by the language change before the labels are read.
    QCoreApplication::processEvents();
    QCOMPARE(text(view, "descriptionlabel_3"), texts.value("A new software version is available for your player and stick:"));
    QCOMPARE(text(view, "StickCurrentVersion_2"), texts.value("Device software version"));
    QCOMPARE(view.findChild<QPushButton *>("UpdateBt_3")->text(), texts.value("Download the new version\n(recommended)"));
    QCOMPARE(text(view, "NewStickVersionDate"), texts.value("This software version is up to date as of: %1").arg("2024/03/04"));
    QCOMPARE(text(view, "NewPlayerVersionDate_2"), texts.value("This software version is up to date as of: %1").arg("2024/01/02"));
    for (const QString &translation : texts) QVERIFY(!translation.isEmpty());
}

// A QLabel left on Qt::AutoText renders strings that look like markup. text() returns the raw
// string in either case, so the check of textFormat() is the one that proves nothing is rendered.
void TestSWUpdatesView::plainText() {
    SWUpdatesView view;
    view.PlayerHaveUpdate("<b>1</b>", "<img src=x>", "<a href=y>z</a>", true);
    for (QLabel *label : view.findChildren<QLabel *>()) QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(text(view, "PlayerNewVersionValue"), QStringLiteral("<img src=x>"));
}

ZEB_QTEST_MAIN(TestSWUpdatesView)
#include "tst_swupdatesview.moc"
