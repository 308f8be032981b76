// The operator message popup on its own: its form, the content and button pages, the blink and the
// display time as the timers drive them, the reset, plain text and the texts of each language.

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest>

#include <cstring>

#include "mailmessageview.h"
#include "settings.h"
#include "zeb_uitest.h"
#include "zebplayermanager.h"

// Drives the popup mostly without waiting for real time: the tests pick its timers out of its
// direct children by their current interval and raise the timeout by hand. State set through the
// public calls is read back from the labels and stacked pages, which are found by object name.
// English is selected once at the start, and form() relies on that for the title. The language
// test switches away from it and back. The decoding test needs no view, as OperatorMessageText
// takes the message alone.
class TestMailMessageView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void form();
    void pages_data();
    void pages();
    void buttonsSignal();
    void blinkShowsForASecondAndHidesForATenth();
    void displayTimeStopsBothTimersAndLeavesTheHiding();
    void resetForgetsEverything();
    void markupIsShownAsText_data();
    void markupIsShownAsText();
    void textIsTheMessagesBytesDecodedAsDvbText_data();
    void textIsTheMessagesBytesDecodedAsDvbText();
    void languageChangeRetitlesAndKeepsTheText_data();
    void languageChangeRetitlesAndKeepsTheText();

private:
    // Finds a child by object name and aborts the whole run when it is missing. QVERIFY cannot be
    // used here because it leaves with a bare return, which does not compile in a function that
    // returns a value.
    template <typename T>
    static T *child(const QWidget &view, const char *name) {
        T *found = view.findChild<T *>(QLatin1String(name));
        if (!found) qFatal("no child %s", name);
        return found;
    }
    // The view's two timers, told apart by the interval each start gives them.
    static QTimer *timerWithInterval(const MailMessageView &view, int ms) {
        // The search stops at direct children, so a timer inside a nested widget is not mistaken
        // for one of the view's own.
        for (QTimer *timer : view.findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly)) {
            // A stopped timer keeps its last interval, so the interval alone would not tell that
            // it is running.
            if (timer->isActive() && timer->interval() == ms) return timer;
        }
        return nullptr;
    }
    // Raises the signal directly, and the connected slots run before the call returns. The timer
    // itself is not touched: it stays active with the same interval unless a slot changes that. A
    // failing QVERIFY leaves only this helper, so the calling test goes on to its next check.
    static void fire(QTimer *timer) { QVERIFY(QMetaObject::invokeMethod(timer, "timeout")); }
};

void TestMailMessageView::initTestCase() {
    ZebPlayerManager::GetInstance()->Init();
    QVERIFY(zeb::uitest::installBuiltLanguages(QStringLiteral(ZEB_BUNDLE_DIR)));
    ZebPlayerManager::GetInstance()->SetOSDLanguage(1);
}

void TestMailMessageView::cleanupTestCase() {
    ZebPlayerManager::DestroyInstance();
    Settings::Close();
}

void TestMailMessageView::form() {
    QWidget owner;
    MailMessageView view(&owner);
    QCOMPARE(view.objectName(), QStringLiteral("MailMessageView"));
    QCOMPARE(view.windowTitle(), QStringLiteral("MailMessageView"));
    QCOMPARE(view.minimumSize(), QSize(660, 400));
    QCOMPARE(view.maximumSize(), QSize(660, 400));
    // The comparison is exact, so one additional flag fails it. Qt::Dialog includes the window
    // bit, which makes the popup a window of its own although it has an owner.
    QCOMPARE(view.windowFlags(), Qt::Dialog | Qt::FramelessWindowHint);
    QCOMPARE(view.windowModality(), Qt::WindowModal);
    QVERIFY(!view.autoFillBackground());
    QCOMPARE(child<QStackedWidget>(view, "ButtonStackedWidget")->currentWidget()->objectName(), QStringLiteral("OkPage"));
    QCOMPARE(child<QStackedWidget>(view, "MainStackedWidget")->currentWidget()->objectName(), QStringLiteral("MainPage"));
    QCOMPARE(child<QLabel>(view, "TitleLabel")->text(), QStringLiteral("Message"));
    for (const char *name : {"Contentlabel", "NoTitleContentlabel"}) {
        QLabel *label = child<QLabel>(view, name);
        QVERIFY(label->text().isEmpty());
        QVERIFY(label->wordWrap());
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    }
    for (const char *name : {"OkPushButton", "YesPushButon", "NoPushButton"}) {
        auto *button = child<QPushButton>(view, name);
        QCOMPARE(button->minimumSize(), QSize(134, 40));
        QVERIFY(button->isFlat());
    }
    QCOMPARE(view.GetMessageIndex(), 0);
    QCOMPARE(view.GetMessageType(), 0);
}

void TestMailMessageView::pages_data() {
    QTest::addColumn<int>("contentPage");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("other");
    QTest::newRow("with title") << 0 << "Contentlabel" << "NoTitleContentlabel";
    QTest::newRow("text only") << 1 << "NoTitleContentlabel" << "Contentlabel";
}

void TestMailMessageView::pages() {
    QFETCH(int, contentPage);
    QFETCH(QString, label);
    QFETCH(QString, other);
    MailMessageView view;
    // The page has to be chosen before the text, because SetContentText fills the label of the
    // current page and leaves the other one as it is.
    view.SetContentPage(contentPage);
    view.SetContentText(QStringLiteral("Hello"));
    QCOMPARE(view.findChild<QLabel *>(label)->text(), QStringLiteral("Hello"));
    QVERIFY(view.findChild<QLabel *>(other)->text().isEmpty());
    auto *buttons = child<QStackedWidget>(view, "ButtonStackedWidget");
    const char *names[] = {"NoButtonPage", "OkPage", "YesNo"};
    // The view starts on OkPage, index 1, so the order 2, 0, 1 makes each step a real change and
    // ends on 1.
    for (int page : {2, 0, 1}) {
        view.SetButtonPage(page);
        QCOMPARE(buttons->currentWidget()->objectName(), QLatin1String(names[page]));
    }
    // Valid pages are 0 to 2. Index 7 is ignored and page 1 from the last round stays.
    view.SetButtonPage(7);
    QCOMPARE(buttons->currentIndex(), 1);
}

void TestMailMessageView::buttonsSignal() {
    MailMessageView view;
    QSignalSpy ok(&view, &MailMessageView::OkButtonClickedSig);
    QSignalSpy yes(&view, &MailMessageView::YesButtonClickedSig);
    QSignalSpy no(&view, &MailMessageView::NoButtonClickedSig);
    // click() works on a view that was not shown and emits before it returns, so no event loop is
    // needed before the counts are read.
    child<QPushButton>(view, "OkPushButton")->click();
    child<QPushButton>(view, "YesPushButon")->click();
    child<QPushButton>(view, "NoPushButton")->click();
    // The second press shows that the signal is sent per click, and the unequal counts 1, 1 and 2
    // would expose a button wired to another one's signal.
    child<QPushButton>(view, "NoPushButton")->click();
    QCOMPARE(ok.count(), 1);
    QCOMPARE(yes.count(), 1);
    QCOMPARE(no.count(), 2);
}

void TestMailMessageView::blinkShowsForASecondAndHidesForATenth() {
    MailMessageView view;
    view.show();
    view.StartFlashingTimer();
    // The blink starts in its visible phase, which lasts 1000 ms, so that interval identifies the
    // timer. The pointer stays valid below because the same timer is given the new interval at
    // each phase.
    QTimer *blink = timerWithInterval(view, 1000);
    QVERIFY(blink);
    // One round is a full cycle: the first timeout hides the view and sets 100 ms, the second
    // shows it and sets 1000 ms again. The second round proves that the cycle starts over.
    for (int round = 0; round < 2; ++round) {
        fire(blink);
        QVERIFY(view.isHidden());
        QVERIFY(view.FlashHidden());
        QCOMPARE(blink->interval(), 100);
        QVERIFY(blink->isActive());
        fire(blink);
        QVERIFY(view.isVisible());
        QVERIFY(!view.FlashHidden());
        QCOMPARE(blink->interval(), 1000);
    }
    // Running for real: the view goes away and comes back.
    QTRY_VERIFY_WITH_TIMEOUT(view.isHidden(), 5000);
    // The 5000 ms are an upper limit for slow machines. The hiding is due after about 1000 ms and
    // the return about 100 ms later.
    QTRY_VERIFY_WITH_TIMEOUT(view.isVisible(), 5000);
}

void TestMailMessageView::displayTimeStopsBothTimersAndLeavesTheHiding() {
    MailMessageView view;
    QSignalSpy expired(&view, &MailMessageView::DurationTimerExpireSig);
    view.show();
    view.StartFlashingTimer();
    QTimer *blink = timerWithInterval(view, 1000);
    // The display time is given in seconds and the timer runs in milliseconds, so 10 becomes an
    // interval of 10000.
    view.StartDurationTimer(10);
    QTimer *duration = timerWithInterval(view, 10000);
    QVERIFY(blink && duration && blink != duration);
    fire(blink);  // hidden by the blink when the time is up
    fire(duration);
    QCOMPARE(expired.count(), 1);
    // Raising the timeout by hand does not stop a timer, so finding both inactive means the view
    // stopped them itself.
    QVERIFY(!duration->isActive());
    QVERIFY(!blink->isActive());
    QVERIFY(view.isHidden());
    // Whatever long a display time: no overflow into a negative interval.
    view.StartDurationTimer(65535);
    // 65535 is the largest 16-bit value, and 65535 x 1000 = 65535000 still fits well into the int
    // that holds a timer interval.
    QVERIFY(timerWithInterval(view, 65535000));
}

void TestMailMessageView::resetForgetsEverything() {
    MailMessageView view;
    IrdMsgInfo_t message{};
    // The index and the type get values other than zero so that the zeros after the reset are a
    // real change.
    message.m_bIndex = 7;
    message.m_wMsgType = 5;
    view.SetMessageInfo(&message);
    view.SetContentText(QStringLiteral("one"));
    // Switching the page between the two texts fills both labels, \"one\" on page 0 and \"two\" on
    // page 1, so the reset has to clear the label that is not current as well.
    view.SetContentPage(1);
    view.SetContentText(QStringLiteral("two"));
    view.show();
    view.StartFlashingTimer();
    // Leaves the view hidden by the blink with FlashHidden() set, and the blink still running when
    // the display timer starts. The reset then has both timers to stop and the flag to clear.
    fire(timerWithInterval(view, 1000));
    view.StartDurationTimer(3);
    QCOMPARE(view.GetMessageIndex(), 7);
    QCOMPARE(view.GetMessageType(), 5);
    view.ResetView();
    QCOMPARE(view.GetMessageIndex(), 0);
    QCOMPARE(view.GetMessageType(), 0);
    QVERIFY(!view.FlashHidden());
    // Goes through the timers directly, since timerWithInterval would pass over a stopped one.
    for (QTimer *timer : view.findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly)) QVERIFY(!timer->isActive());
    QVERIFY(child<QLabel>(view, "Contentlabel")->text().isEmpty());
    QVERIFY(child<QLabel>(view, "NoTitleContentlabel")->text().isEmpty());
    QVERIFY2(view.isHidden(), "the reset does not show it again");
    const IrdMsgInfo_t zero{};
    // Comparing the whole structure also covers the fields that have no getter in this test.
    QCOMPARE(std::memcmp(&view.MessageInfo(), &zero, sizeof zero), 0);
}

void TestMailMessageView::markupIsShownAsText_data() {
    QTest::addColumn<int>("contentPage");
    QTest::newRow("with title") << 0;
    QTest::newRow("text only") << 1;
}

// A broadcast text with tags: the label shows the characters, not bold text and a local picture.
void TestMailMessageView::markupIsShownAsText() {
    QFETCH(int, contentPage);
    const QString markup = QStringLiteral("<b>x</b><img src=/etc/hostname>");
    MailMessageView view;
    view.SetContentPage(contentPage);
    view.SetContentText(markup);
    view.show();
    QLabel *label = child<QLabel>(view, contentPage == 0 ? "Contentlabel" : "NoTitleContentlabel");
    // text() returns the string it was given whatever the text format is, so this check alone says
    // nothing about what is painted. The pictures below settle that.
    QCOMPARE(label->text(), markup);
    // It paints as a label given the text as plain text does, not as one reading it as markup.
    const auto twin = [&](Qt::TextFormat format) {
        // The twin takes over wrapping, alignment, font and size from the real label, so that the
        // text format is the difference under test.
        QLabel other;
        other.setTextFormat(format);
        other.setWordWrap(true);
        other.setAlignment(label->alignment());
        other.setFont(label->font());
        other.setFixedSize(label->size());
        other.setText(markup);
        return other.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    };
    const QImage shown = label->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(shown, twin(Qt::PlainText));
    // Guards the check before it: if both formats painted alike, for instance as blank pictures, a
    // match with the plain twin would prove nothing.
    QVERIFY(shown != twin(Qt::RichText));
}

void TestMailMessageView::textIsTheMessagesBytesDecodedAsDvbText_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QByteArray("Hello") << 5 << "Hello";
    QTest::newRow("length ends it") << QByteArray("Hello world") << 5 << "Hello";
    // The size is passed explicitly because the constructor would otherwise stop at the zero byte.
    // The message length covers all 8 bytes, yet the text ends after \"Hi\".
    QTest::newRow("zero ends it") << QByteArray("Hi\0there", 8) << 8 << "Hi";
    // A message without bytes gives a single space, not an empty string.
    QTest::newRow("empty") << QByteArray() << 0 << " ";
    // In ISO 6937 the accent byte comes before its letter, so two bytes become one character. The
    // literal is split because the hex escape would otherwise take the following a as another
    // digit.
    QTest::newRow("ISO 6937 umlaut") << QByteArray("\xC8" "a", 2) << 2 << QStringLiteral("ä");
    // The first byte picks the character table and is not part of the text. In ISO 8859-5, 0xB0 is
    // the Cyrillic capital A, which looks like the Latin letter but is a different character.
    QTest::newRow("ISO 8859-5 by selector") << QByteArray("\x01\xB0", 2) << 2 << QStringLiteral("А");
    QTest::newRow("length past 512") << QByteArray(512, 'z') << 600 << QString(512, QLatin1Char('z'));
}

// The popup and the list show the same text for the same bytes.
void TestMailMessageView::textIsTheMessagesBytesDecodedAsDvbText() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, length);
    QFETCH(QString, text);
    IrdMsgInfo_t message{};
    // The filler makes a read past the given length visible: \"Hello world\" with length 5 must
    // give \"Hello\", and the empty row must not show a q.
    std::memset(message.m_szData, 'q', sizeof message.m_szData);
    std::memcpy(message.m_szData, bytes.constData(), static_cast<size_t>(bytes.size()));
    if (bytes.size() < length) message.m_szData[bytes.size()] = 0;
    message.m_wDataLen = static_cast<u16>(length);
    QCOMPARE(OperatorMessageText(message), text);
}

void TestMailMessageView::languageChangeRetitlesAndKeepsTheText_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("yes");
    QTest::addColumn<QString>("no");
    QTest::addColumn<QString>("title");
    QTest::newRow("German") << 0 << QStringLiteral("JA") << QStringLiteral("NEIN") << QStringLiteral("Nachricht");
    QTest::newRow("English") << 1 << QStringLiteral("YES") << QStringLiteral("NO") << QStringLiteral("Message");
    QTest::newRow("Czech") << 2 << QStringLiteral("ANO") << QStringLiteral("NE") << QStringLiteral("Zpráva");
    QTest::newRow("Slovak") << 3 << QStringLiteral("ÁNO") << QStringLiteral("NIE") << QStringLiteral("Správa");
}

void TestMailMessageView::languageChangeRetitlesAndKeepsTheText() {
    QFETCH(int, language);
    QFETCH(QString, yes);
    QFETCH(QString, no);
    QFETCH(QString, title);
    // Set again although initTestCase did it, because a check that fails in an earlier row returns
    // before the last line can restore English.
    ZebPlayerManager::GetInstance()->SetOSDLanguage(1);
    MailMessageView view;
    view.SetContentText(QStringLiteral("Kept"));
    ZebPlayerManager::GetInstance()->SetOSDLanguage(language);
    // Widgets receive the language change as a posted event, which would wait for an event loop
    // that is not running here. The null receiver delivers it to all objects at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    QCOMPARE(child<QPushButton>(view, "YesPushButon")->text(), yes);
    QCOMPARE(child<QPushButton>(view, "NoPushButton")->text(), no);
    QCOMPARE(child<QPushButton>(view, "OkPushButton")->text(), QStringLiteral("OK"));
    QCOMPARE(child<QLabel>(view, "TitleLabel")->text(), title);
    QCOMPARE(child<QLabel>(view, "Contentlabel")->text(), QStringLiteral("Kept"));
    // The window title is not translated and stays the same in each language.
    QCOMPARE(view.windowTitle(), QStringLiteral("MailMessageView"));
    ZebPlayerManager::GetInstance()->SetOSDLanguage(1);
}

ZEB_QTEST_MAIN(TestMailMessageView)
#include "tst_mailmessageview.moc"
