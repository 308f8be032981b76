// The CHANNELS tab: its form, the text with its leading blanks in each language, and that a click
// only emits ButtonClickedSig.

#include <QSignalSpy>
#include <QtTest>

#include "ComponentPart.h"
#include "channelsbt.h"
#include "settings.h"
#include "ui_channelsbt.h"
#include "zeb_uitest.h"
#include "zebplayermanager.h"

// Checks the CHANNELS tab as a widget on its own, reading its generated form directly. The player
// manager and the installed translations are shared by the whole run, so they are set up once
// before the first test and taken down after the last. Each test builds its own tab, while the
// on-screen language chosen by the last text row stays set in the shared manager.
class TestChannelsBt : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void form();
    void click();
    void texts_data();
    void texts();
};

void TestChannelsBt::initTestCase() {
    ZebPlayerManager::GetInstance()->Init();
    QVERIFY(zeb::uitest::installBuiltLanguages(QStringLiteral(ZEB_BUNDLE_DIR)));
}

void TestChannelsBt::cleanupTestCase() {
    ZebPlayerManager::DestroyInstance();
    Settings::Close();
}

void TestChannelsBt::form() {
    ChannelsBt tab;
    QCOMPARE(tab.objectName(), QStringLiteral("ChannelsBt"));
    QCOMPARE(tab.size(), QSize(318, 63));
    QVERIFY(tab.testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(!tab.autoFillBackground());
    QCOMPARE(tab.cursor().shape(), Qt::PointingHandCursor);
    ZebPushButton *button = tab.ui->pushButton;
    QCOMPARE(button->objectName(), QStringLiteral("pushButton"));
    QCOMPARE(button->minimumSize(), QSize(10, 61));
    // 16777215 is Qt's limit for a widget's size, so the width is free while the height is held at
    // 61.
    QCOMPARE(button->maximumSize(), QSize(16777215, 61));
    QVERIFY(button->isFlat());
}

void TestChannelsBt::click() {
    QWidget window;
    ChannelsBt *tab = new ChannelsBt(&window);
    QSignalSpy clicked(tab, &ChannelsBt::ButtonClickedSig);
    QSignalSpy hovered(tab->ui->pushButton, &ZebPushButton::HoverEnterSignal);
    tab->ui->pushButton->click();
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(hovered.count(), 0);
    // The tab itself accounts for the + 1; a page opened as a child of the window would make the
    // left side larger.
    QCOMPARE(window.findChildren<QWidget *>().size(), tab->findChildren<QWidget *>().size() + 1);  // nothing opened
}

void TestChannelsBt::texts_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("text");
    QTest::newRow("German") << 0 << QStringLiteral("       SENDER");
    QTest::newRow("English") << 1 << QStringLiteral("       CHANNELS");
    QTest::newRow("Czech") << 2 << QStringLiteral("       KANÁLY");
    QTest::newRow("Slovak") << 3 << QStringLiteral("       KANÁLY");
}

void TestChannelsBt::texts() {
    QFETCH(int, language);
    QFETCH(QString, text);
    ChannelsBt tab;
    ZebPlayerManager::GetInstance()->SetOSDLanguage(language);
    // Called by hand, so the check does not depend on a LanguageChange event being delivered.
    tab.SetLanguageTexts();
    QCOMPARE(tab.ui->pushButton->text(), text);
}

ZEB_QTEST_MAIN(TestChannelsBt)
#include "tst_channelsbt.moc"
