// The generic message box: its form, the button pages, YES and NO closing and OK hiding it, that it
// does not block its parent, the button texts after each on-screen language switch, and the
// window's messages shown whole in every language.

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

#include "messagebox.h"
#include "settings.h"
#include "zeb_uitest.h"
#include "zebplayermanager.h"

namespace {

// Drives UIMessageBox through its setters and buttons and checks the result in its named widgets,
// in the events it receives and in the pixels it draws. CloseWatcher tells a real close from a
// mere hide, and textReach measures the drawn text for messagesShownWhole. Player manager and
// languages are set up once for the whole run. The application's style sheet is shared by all
// boxes, so the test that sets it takes it off again at its end.
template <typename T>
T *child(const QWidget &box, const char *name) {
    T *found = box.findChild<T *>(QLatin1String(name));
    if (!found) qFatal("no child %s", name);
    return found;
}

QStackedWidget *pages(const QWidget &box) { return child<QStackedWidget>(box, "MainStackedWidget"); }

// What the main window puts into its message boxes.
const char *const kWindowMessages[] = {
    "Service Not Exist!", "No signal!", "Device Not Ready!", "Please insert USB Stick!",
    "The channel list could not be saved. Please free some disk space: it is saved again when the program closes.",
};

// The pixels of the label that its white text lights, on the box's dark card, in the label's
// coordinates; invalid when there are none.
QRect textReach(QWidget &box, const QLabel &label) {
    // The label's corner is mapped into the box and the box is grabbed, so the card behind the
    // text is in the picture while pixel 0,0 is still the label's top left.
    const QImage shot = box.grab(QRect(label.mapTo(&box, QPoint(0, 0)), label.size())).toImage();
    QRect reached;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            // The threshold of 160 takes in white strokes and the brighter part of their smoothed
            // edges. Each hit widens the rectangle: pixels 10,5 and 12,7 give a 3 x 3 area at
            // 10,5. The first hit replaces the empty start value.
            if (qGray(shot.pixel(x, y)) >= 160) reached |= QRect(x, y, 1, 1);
        }
    }
    return reached;
}

// Remembers whether a close event reached the box.
class CloseWatcher : public QObject {
public:
    // Hiding a widget sends no close event, so this stays false for a box that is only hidden.
    bool closed = false;
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Close) closed = true;
        // False passes the event on, so the box still handles its own close.
        return false;
    }
};

}  // namespace

class TestMessageBox : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void form();
    void buttonPages();
    void buttons_data();
    void buttons();
    void doesNotBlockParent();
    void languageTexts_data();
    void languageTexts();
    void messagesShownWhole_data();
    void messagesShownWhole();
};

void TestMessageBox::initTestCase() {
    ZebPlayerManager::GetInstance()->Init();
    QVERIFY(zeb::uitest::installBuiltLanguages(QStringLiteral(ZEB_BUNDLE_DIR)));
}

void TestMessageBox::cleanupTestCase() {
    ZebPlayerManager::DestroyInstance();
    Settings::Close();
}

void TestMessageBox::form() {
    UIMessageBox box;
    QCOMPARE(box.objectName(), QStringLiteral("MessageBox"));
    QCOMPARE(box.windowTitle(), QStringLiteral("MessageBox"));
    QCOMPARE(box.minimumSize(), QSize(660, 400));
    QCOMPARE(box.maximumSize(), QSize(660, 400));
    // The sum of Qt::Dialog 0x3, FramelessWindowHint 0x800 and WindowStaysOnTopHint 0x40000.
    QCOMPARE(int(box.windowFlags()), 0x40803);
    QCOMPARE(box.windowModality(), Qt::NonModal);
    auto *content = child<QLabel>(box, "Contentlabel");
    QCOMPARE(content->minimumSize(), QSize(580, 257));
    // The maximum is one pixel above the minimum height of 257, so the layout may give the label
    // either height.
    QCOMPARE(content->maximumSize(), QSize(580, 258));
    QCOMPARE(content->alignment(), Qt::AlignCenter);
    // YesButon is the object name the form uses; the lookup needs exactly this spelling, here and
    // in the other tests.
    for (const char *name : {"OkButton", "YesButon", "NoButton"}) {
        QCOMPARE(child<QPushButton>(box, name)->minimumSize(), QSize(134, 40));
        QVERIFY(child<QPushButton>(box, name)->isFlat());
    }
    QCOMPARE(pages(box)->count(), 3);
    // A new box is on page 0, so a caller picks page 1 for OK or page 2 for YES and NO before
    // showing it.
    QCOMPARE(pages(box)->currentIndex(), 0);
    const char *pageNames[] = {"page", "OkPage", "YesNo"};
    for (int i = 0; i < 3; ++i) QCOMPARE(pages(box)->widget(i)->objectName(), QLatin1String(pageNames[i]));
    box.SetTitle(QStringLiteral("Warning"));
    box.SetContent(QStringLiteral("No signal"));
    QCOMPARE(child<QLabel>(box, "TitleLabel")->text(), QStringLiteral("Warning"));
    QCOMPARE(content->text(), QStringLiteral("No signal"));
}

void TestMessageBox::buttonPages() {
    UIMessageBox box;
    // The invalid numbers come last here: 3 and -1 must both leave page 2 in place.
    for (int page : {2, 3, -1}) box.SetButtonPage(page);
    QCOMPARE(pages(box)->currentIndex(), 2);
    box.SetButtonPage(1);
    QCOMPARE(pages(box)->currentIndex(), 1);
}

void TestMessageBox::buttons_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("closes");
    QTest::newRow("YES closes") << 2 << QStringLiteral("YesButon") << true;
    QTest::newRow("NO closes") << 2 << QStringLiteral("NoButton") << true;
    QTest::newRow("OK hides") << 1 << QStringLiteral("OkButton") << false;
}

void TestMessageBox::buttons() {
    QFETCH(int, page);
    QFETCH(QString, button);
    QFETCH(bool, closes);
    // On the heap and behind a QPointer, which turns null if the box deletes itself, so a deletion
    // on close can be seen.
    QPointer<UIMessageBox> box = new UIMessageBox;
    CloseWatcher watcher;
    box->installEventFilter(&watcher);
    box->SetButtonPage(page);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box));
    // The slots run inside click(), so the box is already hidden when the next line looks. The
    // name is a QString from the row, so the child helper does not fit.
    box->findChild<QPushButton *>(button)->click();
    QVERIFY(box->isHidden());
    QCOMPARE(watcher.closed, closes);
    // A deleteLater made by the close would still be waiting in the queue. Running it now makes
    // the check that follows meaningful.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(box);  // closing never deletes the box
    delete box;
}

void TestMessageBox::doesNotBlockParent() {
    QWidget window;
    window.resize(400, 300);
    auto *button = new QPushButton(QStringLiteral("under"), &window);
    button->setGeometry(0, 0, 400, 300);
    QSignalSpy pressed(button, &QPushButton::clicked);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    UIMessageBox box(&window);
    box.SetButtonPage(1);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QVERIFY(box.windowFlags() & Qt::WindowStaysOnTopHint);
    // Sent to the parent's own native window, so it makes no difference that the box lies on top
    // of it. A modal box would swallow this click and leave the count at 0.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 150));
    QCOMPARE(pressed.count(), 1);
}

void TestMessageBox::languageTexts_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("yes");
    QTest::addColumn<QString>("no");
    QTest::newRow("German") << 0 << QStringLiteral("JA") << QStringLiteral("NEIN");
    QTest::newRow("English") << 1 << QStringLiteral("YES") << QStringLiteral("NO");
    QTest::newRow("Czech") << 2 << QStringLiteral("ANO") << QStringLiteral("NE");
    QTest::newRow("Slovak") << 3 << QStringLiteral("ÁNO") << QStringLiteral("NIE");
}

void TestMessageBox::languageTexts() {
    QFETCH(int, language);
    QFETCH(QString, yes);
    QFETCH(QString, no);
    UIMessageBox box;
    // The content is the caller's text and not one of the box's own, so the language switch must
    // leave it as it is.
    box.SetContent(QStringLiteral("Content kept"));
    ZebPlayerManager::GetInstance()->SetOSDLanguage(language);
    box.SetLanguageTexts();
    QCOMPARE(child<QPushButton>(box, "YesButon")->text(), yes);
    QCOMPARE(child<QPushButton>(box, "NoButton")->text(), no);
    QCOMPARE(child<QPushButton>(box, "OkButton")->text(), QStringLiteral("OK"));
    QCOMPARE(child<QLabel>(box, "Contentlabel")->text(), QStringLiteral("Content kept"));
}

// The window's message-box texts in each on-screen language, drawn with the program's style sheet:
// no line runs past the label's edges or is cut at its top or bottom.
void TestMessageBox::messagesShownWhole_data() { zeb::uitest::addLanguageRows(); }

// For each language row, installs and applies the style sheets, then shows each message in a fresh
// box and measures where its bright pixels lie inside the label.
void TestMessageBox::messagesShownWhole() {
    QFETCH(QString, code);
    ZebPlayerManager *manager = ZebPlayerManager::GetInstance();
    // The built program's style sheets in this test's skin folder.
    const QString skin = manager->GetSkinPath();
    // QFile::copy does not create folders, so the target folder has to exist first.
    QDir().mkpath(skin);
    for (const char *sheet : {"colorStyle.qss", "fontStyle.qss", "iconStyle.qss", "layoutStyle.qss"}) {
        // QFile::copy refuses to overwrite, so without the removal the copy would fail from the
        // second language row on.
        QFile::remove(skin + QLatin1String(sheet));
        QVERIFY(QFile::copy(QStringLiteral(ZEB_BUNDLE_DIR "/Contents/Resources/skin/") + QLatin1String(sheet),
                            skin + QLatin1String(sheet)));
    }
    manager->InitLizeSkin();
    qApp->setStyleSheet(manager->GetColorStyle() + manager->GetFontStyle() + manager->GetIconStyle() +
                        manager->GetLayoutStyle());
    const QHash<QString, QString> texts = zeb::uitest::translations(code, QStringLiteral("ZebPlayer"));
    for (const char *source : kWindowMessages) {
        const QString content = texts.value(QLatin1String(source));
        // The lookup gives an empty string for an unknown source text. This reports the missing
        // translation itself and not an empty label.
        QVERIFY2(!content.isEmpty(), source);
        UIMessageBox box;
        box.SetButtonPage(1);
        box.SetContent(content);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        const QLabel *label = child<QLabel>(box, "Contentlabel");
        const QRect reached = textReach(box, *label);
        // Without a single bright pixel there is nothing to compare with the edges, so that case
        // fails under its own message.
        QVERIFY2(reached.isValid(), source);
        // Inside the edges: a text cut by the label reaches them.
        const QRect inside = label->rect().adjusted(1, 1, -1, -1);
        QVERIFY2(inside.contains(reached), qPrintable(QStringLiteral("%1: text at %2,%3 %4x%5 in a label of %6x%7")
                                                          .arg(content).arg(reached.x()).arg(reached.y())
                                                          .arg(reached.width()).arg(reached.height())
                                                          .arg(label->width()).arg(label->height())));
    }
    // The sheet belongs to the application, so it would go on styling boxes made after this test.
    qApp->setStyleSheet(QString());
}

ZEB_QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
