// The stick's service page: its form, the values of a stick report as plain Latin-1 text within
// their fields, the disabled "CA Menu" button, mouse presses kept from the window, and the
// captions of each language.

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <cstdio>
#include <cstring>

#include "settings.h"
#include "solvanetvserviceview.h"
#include "zeb_uitest.h"
#include "zebplayermanager.h"

namespace {

// Checks the service page through its labels, which are found by object name. The two name lists
// are parallel: index 0 is the Brivo Vidlet ID, 1 the Korvel ID, 2 the software version and 3 the
// serial number. The expected lists in the tests are matched by that index, so a change of order
// has to be made in all of them. Values arrive either from a stick report or from the operator
// information and end up in the same four labels.
const char *const kValues[] = {"solvaneTvID_text", "ZazudaId_text", "DeviceSoftwareVersion_text", "Serialnumber_text"};
const char *const kCaptions[] = {"solvaneTvID_title", "ZazudaId_title", "DeviceSoftwareVersion_title", "Serialnumber_title"};

// A parent that counts the presses that reach it.
class PressCounter : public QWidget {
public:
    // Stays at 0 as long as the view on top keeps the presses to itself.
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

// Fills a fixed-size field the way a report carries it; N is deduced from the array. A shorter
// text is followed by zeros, a text of exactly N bytes leaves no terminator and a longer one is
// cut to N.
template <size_t N>
void put(char (&field)[N], const QByteArray &text) {
    // Clearing first matters because the report in valuesOfAStickReport() is declared without an
    // initialiser, and leftover bytes would follow a short text.
    std::memset(field, 0, N);
    std::memcpy(field, text.constData(), static_cast<size_t>(qMin<int>(text.size(), int(N))));
}

}  // namespace

class TestSolvaneTVServiceView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void form();
    void valuesOfAStickReport_data();
    void valuesOfAStickReport();
    void operatorInformation();
    void caMenuButtonIsDisabled();
    void pressesStayOnTheView();
    void captionsFollowTheLanguage_data();
    void captionsFollowTheLanguage();

private:
    // The name has to belong to a label of the view, because the result of the search is used
    // without a check. form() therefore verifies that each value label exists before it reads the
    // text.
    static QString text(const QWidget &view, const char *name) { return view.findChild<QLabel *>(QLatin1String(name))->text(); }
};

void TestSolvaneTVServiceView::initTestCase() {
    ZebPlayerManager::GetInstance()->Init();
    QVERIFY(zeb::uitest::installBuiltLanguages(QStringLiteral(ZEB_BUNDLE_DIR)));
    ZebPlayerManager::GetInstance()->SetOSDLanguage(1);
}

void TestSolvaneTVServiceView::cleanupTestCase() {
    ZebPlayerManager::DestroyInstance();
    Settings::Close();
}

void TestSolvaneTVServiceView::form() {
    SolvaneTVServiceView view;
    QCOMPARE(view.objectName(), QStringLiteral("SolvaneTVServiceView"));
    QCOMPARE(view.windowTitle(), QStringLiteral("SolvaneTVServiceView"));
    QCOMPARE(view.size(), QSize(623, 616));
    // The attribute stops Qt from handing unhandled mouse events on to the parent widget;
    // pressesStayOnTheView() tests the effect.
    QVERIFY(view.testAttribute(Qt::WA_NoMousePropagation));
    for (const char *name : kValues) {
        QVERIFY2(view.findChild<QLabel *>(QLatin1String(name)), name);
        QVERIFY(text(view, name).isEmpty());
        QCOMPARE(view.findChild<QLabel *>(QLatin1String(name))->textFormat(), Qt::PlainText);
    }
    QVERIFY(text(view, "empty_label").isEmpty());
    QCOMPARE(text(view, "solvaneTvID_title"), QStringLiteral("Brivo Vidlet ID"));
    QCOMPARE(text(view, "ZazudaId_title"), QStringLiteral("Korvel ID"));
    QCOMPARE(text(view, "DeviceSoftwareVersion_title"), QStringLiteral("Device software version"));
    QCOMPARE(text(view, "Serialnumber_title"), QStringLiteral("Serial number"));
    for (const char *name : kCaptions) {
        QCOMPARE(view.findChild<QLabel *>(QLatin1String(name))->alignment(), Qt::AlignRight | Qt::AlignVCenter);
    }
    auto *button = view.findChild<QPushButton *>(QStringLiteral("CIMenuBt"));
    QCOMPARE(button->text(), QStringLiteral("CA Menu"));
    QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(button->isFlat());
    QVERIFY(!button->isCheckable());
    QVERIFY(button->isDefault());
}

void TestSolvaneTVServiceView::valuesOfAStickReport_data() {
    // The columns are not in the order of the labels. The serial number comes first here but last
    // in the shown list: \"VS0000000001\" is expected at index 3, and the display serial
    // \"43053441521\" at index 0.
    QTest::addColumn<QByteArray>("serial");
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<QByteArray>("caId");
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QStringList>("shown");  // ID, Korvel ID, version, serial
    QTest::newRow("virtual stick") << QByteArray("VS0000000001") << QByteArray("X-1.0.0-7") << QByteArray("0B00")
                                   << QByteArray("43053441521")
                                   << QStringList{"43053441521", "0B00", "X-1.0.0-7", "VS0000000001"};
    // An empty field gives an empty label, not a placeholder.
    QTest::newRow("empty fields") << QByteArray() << QByteArray() << QByteArray() << QByteArray() << QStringList{"", "", "", ""};
    // The byte 0xE9 is é in Latin-1. Read as UTF-8 it would be an incomplete sequence and come out
    // as a replacement character.
    QTest::newRow("Latin-1") << QByteArray("S\xE9rie") << QByteArray("v") << QByteArray("c") << QByteArray("d")
                             << QStringList{"d", "c", "v", QStringLiteral("Série")};
    // The label returns this string unchanged even if it painted it as markup, so this row covers
    // the stored text, while form() checks that the format is plain text.
    QTest::newRow("markup is text") << QByteArray("<b>x</b><img src=/etc/hostname>") << QByteArray("v") << QByteArray("c")
                                    << QByteArray("d") << QStringList{"d", "c", "v", "<b>x</b><img src=/etc/hostname>"};
    // A full field has no terminator: only its 50 bytes are read, not the next field.
    QTest::newRow("full fields") << QByteArray(50, 'S') << QByteArray(50, 'V') << QByteArray(50, 'C') << QByteArray(50, 'D')
                                 << QStringList{QString(50, QLatin1Char('D')), QString(50, QLatin1Char('C')), QString(50, QLatin1Char('V')), QString(50, QLatin1Char('S'))};
}

void TestSolvaneTVServiceView::valuesOfAStickReport() {
    QFETCH(QByteArray, serial);
    QFETCH(QByteArray, version);
    QFETCH(QByteArray, caId);
    QFETCH(QByteArray, display);
    QFETCH(QStringList, shown);
    dongle_info info;
    put(info.serialNumber, serial);
    put(info.softwareVersion, version);
    put(info.caId, caId);
    // The whole field is filled and has no zero in it, so any part of it reaching a label would
    // break the comparisons below.
    std::memset(info.chipId, 'H', sizeof info.chipId);  // never shown
    put(info.displaySerial, display);
    SolvaneTVServiceView view;  // hidden, as the window keeps it
    view.SetDongleInfo(&info);
    for (int i = 0; i < 4; ++i) QCOMPARE(text(view, kValues[i]), shown[i]);
    // A null report is accepted and leaves the labels with the values of the last one.
    view.SetDongleInfo(nullptr);
    for (int i = 0; i < 4; ++i) QCOMPARE(text(view, kValues[i]), shown[i]);
}

void TestSolvaneTVServiceView::operatorInformation() {
    // The braces zero all the fields, so each text written below has a terminator after it.
    SolvaneTVServiceView::OperatorInfo info{};
    for (int i = 0; i < SolvaneTVServiceView::kOperatorInfoFields; ++i)
        std::snprintf(info.field[i], SolvaneTVServiceView::kOperatorInfoFieldSize, "field %d", i + 1);
    SolvaneTVServiceView view;
    view.SetOperatorInfo(info);
    view.ShowOperatorInfo();
    // The texts count from 1 and the fields from 0, so the four labels show fields 0, 2, 6 and 8
    // in the order of kValues.
    const char *expected[] = {"field 1", "field 3", "field 7", "field 9"};
    for (int i = 0; i < 4; ++i) QCOMPARE(text(view, kValues[i]), QLatin1String(expected[i]));
    view.ClearOperatorInfo();
    // Clearing is checked through another ShowOperatorInfo(), which now has to write empty texts
    // over the four values.
    view.ShowOperatorInfo();
    for (const char *name : kValues) QVERIFY(text(view, name).isEmpty());
}

void TestSolvaneTVServiceView::caMenuButtonIsDisabled() {
    SolvaneTVServiceView view;
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy clicked(&view, &SolvaneTVServiceView::CIMenuBtClicked);
    auto *button = view.findChild<QPushButton *>(QStringLiteral("CIMenuBt"));
    QVERIFY(!button->isEnabled());
    // The two attempts take different ways: the first sends mouse events to the button, the second
    // calls click() from code. Qt ignores both on a disabled button, so the signal must not be
    // sent.
    QTest::mouseClick(button, Qt::LeftButton);
    button->click();
    QCOMPARE(clicked.count(), 0);
}

void TestSolvaneTVServiceView::pressesStayOnTheView() {
    PressCounter window;
    window.resize(800, 700);
    // The view lies at the origin of its parent and covers 623 x 616 of the 800 x 700 window,
    // which leaves a free strip to the right and below.
    auto *view = new SolvaneTVServiceView(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // A plain label does not handle a press, so Qt passes it up to the view, and it has to end
    // there.
    QTest::mouseClick(view->findChild<QLabel *>(QStringLiteral("Serialnumber_text")), Qt::LeftButton);
    QCOMPARE(window.presses, 0);
    // The point (700, 650) lies outside the view. This press has to be counted, which proves that
    // the 0 before it does not come from a counter that receives nothing.
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, QPoint(700, 650));
    QCOMPARE(window.presses, 1);
}

void TestSolvaneTVServiceView::captionsFollowTheLanguage_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("captions");  // the four captions and the button
    QTest::newRow("German") << 0 << QStringList{"Brivo-Vidlet-ID", "Korvel-ID", "Version der Gerätesoftware", "Seriennummer", "CA-Menü"};
    QTest::newRow("English") << 1 << QStringList{"Brivo Vidlet ID", "Korvel ID", "Device software version", "Serial number", "CA Menu"};
    QTest::newRow("Czech") << 2 << QStringList{"ID Brivo Vidlet", "ID Korvel", "Verze softwaru zařízení", "Sériové číslo", "Nabídka CA"};
    QTest::newRow("Slovak") << 3 << QStringList{"ID Brivo Vidlet", "ID Korvel", "Verzia softvéru zariadenia", "Sériové číslo", "Ponuka CA"};
}

void TestSolvaneTVServiceView::captionsFollowTheLanguage() {
    QFETCH(int, language);
    QFETCH(QStringList, captions);
    ZebPlayerManager::GetInstance()->SetOSDLanguage(1);
    // The view is created while English is active, so the other captions can only come from the
    // change that follows, not from its construction.
    SolvaneTVServiceView view;
    dongle_info info{};
    // The value is set before the language changes, to show that new captions do not clear or
    // replace the report's values.
    put(info.serialNumber, "VS1");
    view.SetDongleInfo(&info);
    ZebPlayerManager::GetInstance()->SetOSDLanguage(language);
    // The change is waiting as a posted event and is delivered here, because the comparisons
    // follow at once without a running event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    for (int i = 0; i < 4; ++i) QCOMPARE(text(view, kCaptions[i]), captions[i]);
    // The fifth entry of each row is the button's text; the first four follow the order of
    // kCaptions.
    QCOMPARE(view.findChild<QPushButton *>(QStringLiteral("CIMenuBt"))->text(), captions[4]);
    QCOMPARE(text(view, "Serialnumber_text"), QStringLiteral("VS1"));
    // Puts English back for whatever runs afterwards in this process.
    ZebPlayerManager::GetInstance()->SetOSDLanguage(1);
}

ZEB_QTEST_MAIN(TestSolvaneTVServiceView)
#include "tst_solvanetvserviceview.moc"
