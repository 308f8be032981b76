// The channel search chooser: its form, the two entries with their signals, the unchecking that gets
// past the exclusive pair, the painted background and its strip, and the texts in each language.

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "searchchannelview.h"
#include "settings.h"
#include "ui_searchchannelview.h"
#include "zeb_uitest.h"
#include "zebplayermanager.h"

// Exercises the chooser through the clicks, style flags and painting a user meets. Each case
// builds a view of its own, so checked entries and signal counts never carry over between cases or
// data rows. What they share is the ZebPlayerManager singleton, set up before the first case and
// destroyed after the last; the text case switches the language through it. The buttons are
// reached either through the view's ui pointer or by object name.
class TestSearchChannelView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void form();
    void entriesEmitOnEveryClick_data();
    void entriesEmitOnEveryClick();
    void uncheckButtonsClearsTheCheckedEntry_data();
    void uncheckButtonsClearsTheCheckedEntry();
    void paintsAllButTheStrip();
    void texts_data();
    void texts();
};

void TestSearchChannelView::initTestCase() {
    ZebPlayerManager::GetInstance()->Init();
    // A failure here stops the whole run, since Qt Test runs no case after a failed initTestCase;
    // the text case needs these languages.
    QVERIFY(zeb::uitest::installBuiltLanguages(QStringLiteral(ZEB_BUNDLE_DIR)));
}

void TestSearchChannelView::cleanupTestCase() {
    ZebPlayerManager::DestroyInstance();
    Settings::Close();
}

void TestSearchChannelView::form() {
    QWidget window;
    window.resize(800, 900);
    auto *view = new SearchChannelView(&window);
    view->setFixedHeight(700);
    // The geometry checks below need a finished layout, which a widget gets no later than when it
    // is shown.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(view->objectName(), QStringLiteral("SearchChannelView"));
    QCOMPARE(view->width(), 297);
    QCOMPARE(view->minimumWidth(), 297);
    QCOMPARE(view->maximumWidth(), 297);
    QVERIFY(view->testAttribute(Qt::WA_NoMousePropagation));
    for (QPushButton *button : {view->ui->AutomaticBt, view->ui->ManualBt}) {
        QVERIFY(button->isCheckable());
        QVERIFY(button->autoExclusive());
        QVERIFY(button->isFlat());
        QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
        // Nothing of the panel lies in the strip the settings menu covers.
        QVERIFY(button->geometry().right() < view->width() - SearchChannelView::kUnpaintedStrip);
    }
    QVERIFY(view->ui->label->geometry().top() >= 25);
}

void TestSearchChannelView::entriesEmitOnEveryClick_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("automatic");
    QTest::newRow("Automatic") << "AutomaticBt" << true;
    QTest::newRow("Manual") << "ManualBt" << false;
}

void TestSearchChannelView::entriesEmitOnEveryClick() {
    QFETCH(QString, button);
    QFETCH(bool, automatic);
    SearchChannelView view;
    QSignalSpy automaticSpy(&view, &SearchChannelView::AutomaticBtClicked);
    QSignalSpy manualSpy(&view, &SearchChannelView::ManualBtClicked);
    auto *entry = view.findChild<QPushButton *>(button);
    QVERIFY(entry);
    // click() runs the real click path, so the check state and the signal are tested together.
    entry->click();
    // The entry already checked counts again.
    entry->click();
    // Two clicks on a plain checkable button would leave it unchecked; the exclusive pair keeps it
    // checked.
    QVERIFY(entry->isChecked());
    QCOMPARE(automaticSpy.count(), automatic ? 2 : 0);
    QCOMPARE(manualSpy.count(), automatic ? 0 : 2);
}

void TestSearchChannelView::uncheckButtonsClearsTheCheckedEntry_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("Automatic") << "AutomaticBt";
    QTest::newRow("Manual") << "ManualBt";
}

void TestSearchChannelView::uncheckButtonsClearsTheCheckedEntry() {
    QFETCH(QString, button);
    SearchChannelView view;
    auto *entry = view.findChild<QPushButton *>(button);
    entry->click();
    QVERIFY(entry->isChecked());
    // The plain uncheck is refused by the exclusive pair.
    entry->setChecked(false);
    QVERIFY(entry->isChecked());
    view.UncheckButtons();
    QVERIFY(!view.ui->AutomaticBt->isChecked());
    QVERIFY(!view.ui->ManualBt->isChecked());
    // The exclusive flag must be on again after the clearing, or later clicks would toggle the
    // entries independently.
    QVERIFY(view.ui->AutomaticBt->autoExclusive());
    QVERIFY(view.ui->ManualBt->autoExclusive());
    // The pair still excludes.
    view.ui->ManualBt->click();
    // Manual was checked by the click before, so this click has to uncheck it.
    view.ui->AutomaticBt->click();
    QVERIFY(!view.ui->ManualBt->isChecked());
}

void TestSearchChannelView::paintsAllButTheStrip() {
    QWidget window;
    QPalette white = window.palette();
    // White makes the unpainted strip easy to tell from the dark fill.
    white.setColor(QPalette::Window, Qt::white);
    window.setPalette(white);
    window.setAutoFillBackground(true);
    window.resize(400, 600);
    auto *view = new SearchChannelView(&window);
    // Under the skin the panel's own fill is transparent; here its palette is the window's.
    view->setAutoFillBackground(false);
    view->setFixedHeight(500);
    view->move(0, 0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The view sits at 0,0 of the window, so its coordinates serve as picture coordinates.
    const QImage picture = window.grab().toImage();
    const int y = 490;
    // The dark fill at alpha 190 over white, then the strip left as the window shows it.
    const QColor inside = picture.pixelColor(view->width() - SearchChannelView::kUnpaintedStrip - 2, y);
    // Both samples lie two pixels off the strip's edge, at 297 minus kUnpaintedStrip.
    const QColor strip = picture.pixelColor(view->width() - SearchChannelView::kUnpaintedStrip + 2, y);
    // White shows through alpha 190 with 255 - 190 = 65, so a black fill gives red 65; the bound
    // of 100 leaves room for a dark tint.
    QVERIFY2(inside.red() < 100, qPrintable(inside.name()));
    QVERIFY2(strip.red() > 200, qPrintable(strip.name()));
}

void TestSearchChannelView::texts_data() { zeb::uitest::addLanguageRows(); }

void TestSearchChannelView::texts() {
    QFETCH(int, language);
    QFETCH(QString, code);
    SearchChannelView view;
    // The language changes after the view is built, so the view has to retranslate itself.
    ZebPlayerManager::GetInstance()->SetOSDLanguage(language);
    // Delivers the queued language events now, as no event loop runs between the switch and the
    // checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    const QHash<QString, QString> texts = zeb::uitest::translations(code, QStringLiteral("SearchChannelView"));
    const QList<QPair<QString, QString>> expected = {{view.ui->label->text(), QStringLiteral("Channel search")},
                                                     {view.ui->AutomaticBt->text(), QStringLiteral("Automatic")},
                                                     {view.ui->ManualBt->text(), QStringLiteral("Manual")}};
    for (const auto &pair : expected) {
        QVERIFY2(texts.contains(pair.second), qPrintable(pair.second));
        // An empty translation would match an empty label, so it is ruled out before the
        // comparison.
        QVERIFY(!texts.value(pair.second).isEmpty());
        QCOMPARE(pair.first, texts.value(pair.second));
    }
}

ZEB_QTEST_MAIN(TestSearchChannelView)
#include "tst_searchchannelview.moc"
