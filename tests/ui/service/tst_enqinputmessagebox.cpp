// The CA module's enquiry dialog: its form, the echo modes by the blind flag, the answer length,
// Return as OK, closing as Exit, the prompt as plain text and the button texts after each language change.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "enqinputmessagebox.h"
#include "settings.h"
#include "zeb_uitest.h"
#include "zebplayermanager.h"

// Drives an EnqInputMessageBox through its setters, simulated keys and clicks, and reads the
// outcome from child widgets found by name and from the two signals for OK and Exit. Each test
// function builds a box of its own. Tests that need typing, focus or a visible window show a box
// without an owner and wait until it is exposed; the others leave it hidden under an owner. The
// player manager and the installed languages are shared by all tests, so a language set by one row
// of languageTexts stays until the next one sets its own.
class TestEnqInputMessageBox : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void form();
    void echoModes_data();
    void echoModes();
    void answerLength_data();
    void answerLength();
    void returnPressesOk_data();
    void returnPressesOk();
    void buttonsSignal();
    void closingIsExit_data();
    void closingIsExit();
    void clearInputTakesTheFocus();
    void promptIsPlainText();
    void languageTexts_data();
    void languageTexts();

private:
    // Matches type and object name, so a renamed or retyped widget ends the program with its name
    // in the message instead of handing back a null pointer.
    template <typename T>
    static T *child(const QWidget &view, const char *name) {
        T *found = view.findChild<T *>(QLatin1String(name));
        if (!found) qFatal("no child %s", name);
        return found;
    }
    static QLineEdit *input(const EnqInputMessageBox &box) { return child<QLineEdit>(box, "InputLineEdit"); }
};

void TestEnqInputMessageBox::initTestCase() {
    ZebPlayerManager::GetInstance()->Init();
    // A failure here keeps the test functions from running; cleanupTestCase is still called.
    QVERIFY(zeb::uitest::installBuiltLanguages(QStringLiteral(ZEB_BUNDLE_DIR)));
}

void TestEnqInputMessageBox::cleanupTestCase() {
    ZebPlayerManager::DestroyInstance();
    Settings::Close();
}

void TestEnqInputMessageBox::form() {
    QWidget owner;
    EnqInputMessageBox box(&owner);
    QCOMPARE(box.objectName(), QStringLiteral("EnqInputMessageBox"));
    QCOMPARE(box.windowTitle(), QStringLiteral("EnqInputMessageBox"));
    // Equal minimum and maximum sizes fix the box: neither a layout nor the user can resize it.
    // The frame and the buttons are pinned in the same way.
    QCOMPARE(box.minimumSize(), QSize(660, 400));
    QCOMPARE(box.maximumSize(), QSize(660, 400));
    QCOMPARE(box.windowFlags(), Qt::Dialog | Qt::FramelessWindowHint);
    QCOMPARE(box.windowModality(), Qt::WindowModal);
    auto *frame = child<QFrame>(box, "ContentFrame");
    QCOMPARE(frame->minimumSize(), QSize(580, 200));
    QCOMPARE(frame->maximumSize(), QSize(580, 200));
    QCOMPARE(input(box)->alignment(), Qt::AlignCenter);
    for (const char *name : {"TitleLabel", "SubTitleLabel", "HintLabel"}) {
        // No placeholder from the form may show before the setters have been called.
        QVERIFY(child<QLabel>(box, name)->text().isEmpty());
    }
    for (const char *name : {"OKButton", "ExitPushButton"}) {
        auto *button = child<QPushButton>(box, name);
        QCOMPARE(button->minimumSize(), QSize(134, 40));
        QCOMPARE(button->maximumSize(), QSize(134, 40));
        QVERIFY(button->isFlat());
    }
    // Default button and shortcut are two ways for Return to reach OK; returnPressesOk checks what
    // comes of them.
    QVERIFY(child<QPushButton>(box, "OKButton")->isDefault());
    QCOMPARE(child<QPushButton>(box, "OKButton")->shortcut(), QKeySequence(Qt::Key_Return));
}

// The flags of a row go to one box in order, and the mode is read after the last. The second row
// starts with 1, so that 0 has to lift a mask and doesn't just find the field's initial state. A
// flag of 2 changes nothing, which is why it is tried after both others.
void TestEnqInputMessageBox::echoModes_data() {
    QTest::addColumn<QList<int>>("flags");
    QTest::addColumn<int>("mode");
    QTest::newRow("blind 1 masks") << QList<int>{1} << int(QLineEdit::Password);
    QTest::newRow("blind 0 shows") << QList<int>{1, 0} << int(QLineEdit::Normal);
    QTest::newRow("blind 2 after 1 keeps the mask") << QList<int>{1, 2} << int(QLineEdit::Password);
    QTest::newRow("blind 2 after 0 keeps it shown") << QList<int>{0, 2} << int(QLineEdit::Normal);
}

void TestEnqInputMessageBox::echoModes() {
    QFETCH(QList<int>, flags);
    QFETCH(int, mode);
    QWidget owner;
    EnqInputMessageBox box(&owner);
    for (int flag : flags) box.SetInputEchoMode(flag);
    QCOMPARE(int(input(box)->echoMode()), mode);
}

// The length is an upper limit, not a required one. With 4, the keys 5 and 6 are dropped; 0 is a
// real limit and does not mean "unlimited"; with 8, four digits are still a full answer.
void TestEnqInputMessageBox::answerLength_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("4 stops after four") << 4 << "123456" << "1234";
    QTest::newRow("0 takes nothing") << 0 << "12" << "";
    QTest::newRow("8 takes a shorter answer") << 8 << "0815" << "0815";
}

void TestEnqInputMessageBox::answerLength() {
    QFETCH(int, length);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    EnqInputMessageBox box;
    box.SetInputMaxLength(length);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.ClearInput();
    // Typed as key events, so the limit is met one character at a time, as with a user.
    QTest::keyClicks(input(box), typed);
    QCOMPARE(box.GetInputText(), kept);
}

void TestEnqInputMessageBox::returnPressesOk_data() {
    QTest::addColumn<QString>("typed");
    QTest::newRow("with a text") << "1234";
    // An empty answer is sent as well: OK doesn't wait for input.
    QTest::newRow("empty") << "";
}

void TestEnqInputMessageBox::returnPressesOk() {
    QFETCH(QString, typed);
    EnqInputMessageBox box;
    box.SetInputMaxLength(4);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // Shortcuts and keyboard focus work in the active window; being exposed is not enough.
    box.activateWindow();
    box.ClearInput();
    QSignalSpy ok(&box, &EnqInputMessageBox::OKButtonClickedSig);
    QSignalSpy exit(&box, &EnqInputMessageBox::ExitPushButtonClickedSig);
    QTest::keyClicks(input(box), typed);
    QTest::keyClick(input(box), Qt::Key_Return);
    // A button pressed by its shortcut is held down briefly and reports the click on release, so
    // the signal can come after keyClick has returned.
    QTRY_COMPARE(ok.count(), 1);
    QCOMPARE(exit.count(), 0);
    // The box keeps the text after OK, so a receiver of the signal can still fetch it with
    // GetInputText.
    QCOMPARE(box.GetInputText(), typed);
}

// click() works on a hidden box and emits before it returns, so the counts can be compared at
// once. Exit goes first, while the OK count must still be 0.
void TestEnqInputMessageBox::buttonsSignal() {
    QWidget owner;
    EnqInputMessageBox box(&owner);
    QSignalSpy ok(&box, &EnqInputMessageBox::OKButtonClickedSig);
    QSignalSpy exit(&box, &EnqInputMessageBox::ExitPushButtonClickedSig);
    child<QPushButton>(box, "ExitPushButton")->click();
    QCOMPARE(exit.count(), 1);
    QCOMPARE(ok.count(), 0);
    child<QPushButton>(box, "OKButton")->click();
    QCOMPARE(ok.count(), 1);
}

void TestEnqInputMessageBox::closingIsExit_data() {
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("exits");
    QTest::addColumn<bool>("stillShown");
    // Shown, the question waits for its cancel; the window hides the box when it sends it.
    QTest::newRow("shown") << true << 1 << true;
    // A hidden box has no question open, so closing it must not send an Exit.
    QTest::newRow("hidden") << false << 0 << false;
}

void TestEnqInputMessageBox::closingIsExit() {
    QFETCH(bool, shown);
    QFETCH(int, exits);
    QFETCH(bool, stillShown);
    EnqInputMessageBox box;
    if (shown) {
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
    }
    QSignalSpy ok(&box, &EnqInputMessageBox::OKButtonClickedSig);
    QSignalSpy exit(&box, &EnqInputMessageBox::ExitPushButtonClickedSig);
    // The close event is handled inside this call. A shown box turns it into the Exit signal and
    // stays visible, so the close itself is refused.
    box.close();
    QCOMPARE(exit.count(), exits);
    QCOMPARE(ok.count(), 0);
    QCOMPARE(box.isVisible(), stillShown);
}

void TestEnqInputMessageBox::clearInputTakesTheFocus() {
    EnqInputMessageBox box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.activateWindow();
    input(box)->setText(QStringLiteral("4711"));
    // Moves the focus off the field, so that finding it there afterwards is the work of
    // ClearInput.
    child<QPushButton>(box, "ExitPushButton")->setFocus();
    box.ClearInput();
    QVERIFY(box.GetInputText().isEmpty());
    // The window system activates a window in its own time, and hasFocus stays false until it has,
    // hence the waiting form.
    QTRY_VERIFY(input(box)->hasFocus());
}

void TestEnqInputMessageBox::promptIsPlainText() {
    QWidget owner;
    EnqInputMessageBox box(&owner);
    const QString prompt = QStringLiteral("<img src=/etc/hostname><b>PIN</b>");
    box.SetHintText(prompt);
    box.SetTitleText(QStringLiteral(" "));
    auto *hint = child<QLabel>(box, "HintLabel");
    QCOMPARE(hint->textFormat(), Qt::PlainText);
    // QLabel::text returns its source in whatever format, so this shows that the prompt arrives
    // unchanged; the format check above is what rules out rendering it as markup.
    QCOMPARE(hint->text(), prompt);
    QCOMPARE(child<QLabel>(box, "TitleLabel")->textFormat(), Qt::PlainText);
}

void TestEnqInputMessageBox::languageTexts_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("code");
    QTest::newRow("German") << 0 << "de";
    QTest::newRow("English") << 1 << "en";
    QTest::newRow("Czech") << 2 << "cs";
    QTest::newRow("Slovak") << 3 << "sk";
}

void TestEnqInputMessageBox::languageTexts() {
    QFETCH(int, language);
    QFETCH(QString, code);
    QWidget owner;
    EnqInputMessageBox box(&owner);
    // Set before the language changes, to show that retranslating the box leaves the prompt alone.
    box.SetHintText(QStringLiteral("Enter PIN"));
    ZebPlayerManager::GetInstance()->SetOSDLanguage(language);
    // Delivers the posted LanguageChange events at once, without running the rest of the event
    // loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    const auto texts = zeb::uitest::translations(code, QStringLiteral("EnqInputMessageBox"));
    // Guards the comparisons below: with the translations missing, value() would be empty and
    // would match a button that had lost its text.
    QVERIFY(!texts.value(QStringLiteral("Exit")).isEmpty());
    QCOMPARE(child<QPushButton>(box, "OKButton")->text(), texts.value(QStringLiteral("OK")));
    QCOMPARE(child<QPushButton>(box, "ExitPushButton")->text(), texts.value(QStringLiteral("Exit")));
    QCOMPARE(child<QLabel>(box, "HintLabel")->text(), QStringLiteral("Enter PIN"));
}

ZEB_QTEST_MAIN(TestEnqInputMessageBox)
#include "tst_enqinputmessagebox.moc"
