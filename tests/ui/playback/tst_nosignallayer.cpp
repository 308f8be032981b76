// The no-signal notice: the centred 16:9 area at several sizes, the text sizes per scale, the
// hidden help widgets, the texts per language and a small golden of the whole notice.

#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QtTest>

#include "nosignallayer.h"
#include "settings.h"
#include "ui_nosignallayer.h"
#include "zeb_uitest.h"
#include "zebplayermanager.h"

// Puts a NoSignalLayer into a known state in each test and compares what its form then holds with
// fixed numbers, texts or a stored picture. A test drives the layer through its size, its scale,
// the language or a mouse release, then reads the widgets back through form() or grabs the window.
// The language lives in the one ZebPlayerManager that the tests share, so initTestCase() sets it
// to 1 before a layer is made and texts() puts it back to 1 in every row.
class TestNoSignalLayer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void form();
    void contentArea_data();
    void contentArea();
    void fonts_data();
    void fonts();
    void helpStaysHidden();
    void texts_data();
    void texts();
    void golden();

private:
    static Ui::NoSignalLayer &form(NoSignalLayer &layer) { return *layer.ui; }
    // One list for fonts() and helpStaysHidden(), so that both check the same six widgets. The
    // pointers belong to the form and end with the layer.
    static QList<QWidget *> helpWidgets(NoSignalLayer &layer) {
        Ui::NoSignalLayer &f = form(layer);
        return {f.HelpButton, f.helpTextButton, f.helpLabel1, f.solvane_TV_Link, f.helpLabel2, f.customer_account_link};
    }
};

void TestNoSignalLayer::initTestCase() {
    ZebPlayerManager::GetInstance()->Init();
    QVERIFY(zeb::uitest::installBuiltLanguages(QStringLiteral(ZEB_BUNDLE_DIR)));
    // Language 1 is English. form() expects the English head text from a layer just made, so the
    // language is set before any layer exists.
    ZebPlayerManager::GetInstance()->SetOSDLanguage(1);
}

void TestNoSignalLayer::cleanupTestCase() {
    ZebPlayerManager::DestroyInstance();
    Settings::Close();
}

void TestNoSignalLayer::form() {
    NoSignalLayer layer;
    QCOMPARE(layer.objectName(), QStringLiteral("NoSignalLayer"));
    QVERIFY(layer.hasMouseTracking());
    QCOMPARE(layer.m_scale, 1.0);
    QCOMPARE(form(layer).verticalLayout_4->stretch(3), 120);
    QCOMPARE(form(layer).verticalLayout_4->stretch(4), 207);
    QCOMPARE(form(layer).horizontalLayout_17->stretch(2), 1024);
    QCOMPARE(form(layer).noSignalHead->text(), QStringLiteral("Sorry, currently no TV-Signal available."));
    // The colour is looked for in the label's text, not in its style sheet: fonts() shows that the
    // sheet holds a font size and nothing else.
    QVERIFY(form(layer).customer_account_link->text().contains(QStringLiteral("#85bd33")));
    QVERIFY(!form(layer).HelpButton->isEnabled());
}

void TestNoSignalLayer::contentArea_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("topBottom");
    QTest::addColumn<QRect>("rect");
    // The area is two pixels wider than 16:9; of a -1 margin the layout keeps one pixel.
    QTest::newRow("1920 x 1080") << QSize(1920, 1080) << -1 << 0 << QRect(0, 0, 1921, 1080);
    // 1000 * 9 / 16 is 562.5, cut to 562; the 438 pixels left are split into 219 above and 219
    // below.
    QTest::newRow("1000 x 1000") << QSize(1000, 1000) << -1 << 219 << QRect(0, 219, 1001, 562);
    QTest::newRow("2000 x 900") << QSize(2000, 900) << 199 << 0 << QRect(199, 0, 1602, 900);
}

void TestNoSignalLayer::contentArea() {
    QFETCH(QSize, size);
    QFETCH(int, side);
    QFETCH(int, topBottom);
    QFETCH(QRect, rect);
    NoSignalLayer layer;
    layer.setFixedSize(size);
    layer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&layer));
    // Lays out at once and then delivers the queued events, so that spacers and geometry are
    // settled when they are read.
    layer.layout()->activate();
    QCoreApplication::processEvents();
    // Items 0 and 2 are the spacers on either side of item 1. They have to stay spacers in the
    // form, as spacerItem() gives null for another kind of item.
    for (int i : {0, 2}) {
        QCOMPARE(form(layer).horizontalLayout_4->itemAt(i)->spacerItem()->sizeHint(), QSize(side, 0));
        QCOMPARE(form(layer).verticalLayout_7->itemAt(i)->spacerItem()->sizeHint(), QSize(0, topBottom));
    }
    QCOMPARE(form(layer).RectWidget->geometry(), rect);
}

void TestNoSignalLayer::fonts_data() {
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("head");
    QTest::addColumn<int>("sub");
    QTest::addColumn<int>("help");
    QTest::newRow("1.0") << 1.0 << 50 << 24 << 20;
    QTest::newRow("0.5") << 0.5 << 25 << 12 << 10;
}

void TestNoSignalLayer::fonts() {
    QFETCH(double, scale);
    QFETCH(int, head);
    QFETCH(int, sub);
    QFETCH(int, help);
    NoSignalLayer layer;
    layer.SetScale(scale);
    auto font = [](int px) { return QStringLiteral("font-size: %1px;").arg(px); };
    QCOMPARE(form(layer).noSignalHead->styleSheet(), font(head));
    QCOMPARE(form(layer).noSignalSub->styleSheet(), font(sub));
    for (QWidget *w : helpWidgets(layer)) QCOMPARE(w->styleSheet(), font(help));
    // Showing applies the same sizes again.
    form(layer).noSignalHead->setStyleSheet(QString());
    layer.show();
    QCOMPARE(form(layer).noSignalHead->styleSheet(), font(head));
}

void TestNoSignalLayer::helpStaysHidden() {
    NoSignalLayer layer;
    layer.resize(960, 540);
    layer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&layer));
    // isHidden() asks for the widget's own state; !isVisible() would also hold if only a parent
    // were hidden.
    for (QWidget *w : helpWidgets(layer)) QVERIFY2(w->isHidden(), qPrintable(w->objectName()));
    const QString head = form(layer).noSignalHead->text();
    QTest::mouseRelease(&layer, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    for (QWidget *w : helpWidgets(layer)) QVERIFY(w->isHidden());
    QCOMPARE(form(layer).noSignalHead->text(), head);
    QVERIFY(layer.isVisible());
    // The help-text slot shows two labels; the next release hides them again.
    layer.on_helpTextButton_clicked();
    QVERIFY(form(layer).helpLabel1->isVisible());
    QTest::mouseRelease(&layer, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QVERIFY(form(layer).helpLabel1->isHidden());
    QVERIFY(form(layer).solvane_TV_Link->isHidden());
}

void TestNoSignalLayer::texts_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("head");
    QTest::newRow("German") << 0 << QStringLiteral("Leider ist zurzeit kein TV-Signal verfügbar.");
    QTest::newRow("English") << 1 << QStringLiteral("Sorry, currently no TV-Signal available.");
    QTest::newRow("Czech") << 2 << QStringLiteral("Je nám líto, momentálně není k dispozici žádný TV signál.");
    QTest::newRow("Slovak") << 3 << QStringLiteral("Je nám ľúto, momentálne nie je k dispozícii žiadny TV signál.");
}

void TestNoSignalLayer::texts() {
    QFETCH(int, language);
    QFETCH(QString, head);
    NoSignalLayer layer;
    ZebPlayerManager::GetInstance()->SetOSDLanguage(language);
    layer.SetLanguageTexts();
    // Back to 1 before the checks: a failing QCOMPARE leaves the function at once, and later tests
    // would run in this row's language.
    ZebPlayerManager::GetInstance()->SetOSDLanguage(1);
    QCOMPARE(form(layer).noSignalHead->text(), head);
    QVERIFY(form(layer).noSignalSub->text().count(QLatin1Char('\n')) == 2);
}

void TestNoSignalLayer::golden() {
    QWidget window;
    window.setObjectName(QStringLiteral("window"));
    // The #window selector keeps the blue to the window itself, while the QLabel rule reaches down
    // to the labels of the layer.
    window.setStyleSheet(QStringLiteral("QWidget#window { background: #2060a0; } QLabel { color: white; }"));
    window.setFixedSize(960, 540);
    auto *layer = new NoSignalLayer(&window);
    layer->setFixedSize(960, 540);
    // 960 x 540 is half of 1920 x 1080, so the scale is 0.5 and the head text 25 pixels high, as
    // in fonts().
    layer->SetScale(0.5);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(50);
    // An empty result means that the pictures match; any other text is the message of the failed
    // check.
    const QString result = zeb::uitest::compareWithGolden(window.grab().toImage(), QStringLiteral("nosignallayer_960x540"));
    QVERIFY2(result.isEmpty(), qPrintable(result));
}

ZEB_QTEST_MAIN(TestNoSignalLayer)
#include "tst_nosignallayer.moc"
