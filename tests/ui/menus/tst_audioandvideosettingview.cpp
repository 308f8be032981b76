// The audio and video menu: the buttons shown and hidden, a click checking its button alone and
// emitting its signal (again on a repeated click), the unchecking, the painted background with
// its strip at any width, and the texts in each language.

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "audioandvideosettingview.h"
#include "settings.h"
#include "ui_audioandvideosettingview.h"
#include "tst_menus_support.h"
#include "zeb_uitest.h"
#include "zebplayermanager.h"

namespace {

using zeb::uitest::menus::Backdrop;
using zeb::uitest::menus::kBehind;

// Clicks the menu's buttons and watches three things together: which button is checked, which
// signal the view emits and what gets painted. The names in kButtons serve both to find the child
// widgets and, through signalOf, to build the signal names, so a spy list filled in this order
// shares its indexes with the array. Tests build their own view, while the manager and the
// settings last from initTestCase to cleanupTestCase.
const char *const kButtons[] = {"AudioStreamBt", "SubtitleLanguageBt",     "ForegroundBt",
                                "AspectRatioBt", "HardwareAccelerationBt", "ZoomBt"};

// Builds the string that the SIGNAL() macro would give, whose leading "2" marks a signal, because
// the name is known only at run time. "ZoomBt" becomes "2ZoomBtClickedSig()"; the hardware
// acceleration signal has no "Clicked" in it and needs its own case.
QByteArray signalOf(const char *button) {
    return qstrcmp(button, "HardwareAccelerationBt") == 0 ? QByteArray("2HardwareAccelerationBtSig()")
                                                          : "2" + QByteArray(button) + "ClickedSig()";
}

}  // namespace

class TestAudioAndVideoSettingView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void fourButtonsShow();
    void clickChecksItsButtonAlone_data();
    void clickChecksItsButtonAlone();
    void uncheckAllEmitsNothing();
    void hardwareAccelerationButtonEnabling();
    void paintsAllButTheStrip_data();
    void paintsAllButTheStrip();
    void texts_data();
    void texts();
};

void TestAudioAndVideoSettingView::initTestCase() {
    ZebPlayerManager::GetInstance()->Init();
    QVERIFY(zeb::uitest::installBuiltLanguages(QStringLiteral(ZEB_BUNDLE_DIR)));
}

// Runs once, after the last test. A single test must not end these shared objects, since
// initTestCase sets them up only once.
void TestAudioAndVideoSettingView::cleanupTestCase() {
    ZebPlayerManager::DestroyInstance();
    Settings::Close();
}

void TestAudioAndVideoSettingView::fourButtonsShow() {
    AudioAndVideoSettingView view;
    view.show();
    // isVisible() is true only when the parents are shown as well, so the window has to be up
    // before the loop below.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(view.width(), 297);
    QVERIFY(view.testAttribute(Qt::WA_NoMousePropagation));
    QVERIFY(view.autoFillBackground());
    for (const char *name : kButtons) {
        auto *button = view.findChild<QPushButton *>(QLatin1String(name));
        QVERIFY2(button, name);
        // Six buttons less these two leaves the four that show.
        const bool hidden = qstrcmp(name, "ZoomBt") == 0 || qstrcmp(name, "HardwareAccelerationBt") == 0;
        QCOMPARE(button->isVisible(), !hidden);
        QVERIFY(button->isCheckable());
        // Exclusive buttons under one parent uncheck each other, yet the group may start with none
        // checked, as the last check of this loop expects.
        QVERIFY(button->autoExclusive());
        QVERIFY(button->isFlat());
        QVERIFY(!button->isChecked());
    }
    // AUDIO over its two, VIDEO over its two.
    QVERIFY(view.ui->AudioLabel->y() < view.ui->AudioStreamBt->y());
    // The chain of comparisons fixes the order from top to bottom without tying the test to exact
    // positions; only the first label's distance from the top is exact.
    QVERIFY(view.ui->AudioStreamBt->y() < view.ui->SubtitleLanguageBt->y());
    QVERIFY(view.ui->SubtitleLanguageBt->y() < view.ui->VideoLabel->y());
    QVERIFY(view.ui->VideoLabel->y() < view.ui->ForegroundBt->y());
    QVERIFY(view.ui->ForegroundBt->y() < view.ui->AspectRatioBt->y());
    QCOMPARE(view.ui->AudioLabel->y(), 25);
}

void TestAudioAndVideoSettingView::clickChecksItsButtonAlone_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("then");
    for (const char *name : kButtons) {
        // Six buttons after two starting ones make 12 rows. In two of them both names are the
        // same, which covers a click on a button that is already checked.
        for (const char *before : {"AudioStreamBt", "AspectRatioBt"}) {
            QTest::addRow("%s after %s", name, before) << QString::fromLatin1(before) << QString::fromLatin1(name);
        }
    }
}

void TestAudioAndVideoSettingView::clickChecksItsButtonAlone() {
    QFETCH(QString, first);
    QFETCH(QString, then);
    AudioAndVideoSettingView view;
    // Clicked before the spies exist, so this emission is not in their counts.
    view.findChild<QPushButton *>(first)->click();
    QList<QSignalSpy *> spies;
    for (const char *name : kButtons) spies << new QSignalSpy(&view, signalOf(name).constData());
    // The hidden buttons through their own click.
    for (int round = 1; round <= 2; ++round) {
        view.findChild<QPushButton *>(then)->click();
        for (int i = 0; i < int(std::size(kButtons)); ++i) {
            const bool clicked = then == QLatin1String(kButtons[i]);
            QCOMPARE(view.findChild<QPushButton *>(QLatin1String(kButtons[i]))->isChecked(), clicked);
            // The counts add up over the rounds: the clicked button's spy holds 1 after the first
            // and 2 after the second, the other five stay at 0. The second click leaves the button
            // checked and must still emit.
            QCOMPARE(spies[i]->count(), clicked ? round : 0);
        }
    }
    qDeleteAll(spies);
}

void TestAudioAndVideoSettingView::uncheckAllEmitsNothing() {
    AudioAndVideoSettingView view;
    view.show();
    QTest::mouseClick(view.ui->AspectRatioBt, Qt::LeftButton);
    QVERIFY(view.ui->AspectRatioBt->isChecked());
    // The spies are attached after the mouse click, so they record only what the unchecking
    // causes.
    QList<QSignalSpy *> spies;
    for (const char *name : kButtons) spies << new QSignalSpy(&view, signalOf(name).constData());
    view.UncheckAllButtons();
    for (const char *name : kButtons) {
        QVERIFY(!view.findChild<QPushButton *>(QLatin1String(name))->isChecked());
        // Qt ignores setChecked(false) on the checked button of an exclusive group, so clearing it
        // takes more than that call. Whatever is done on the way, the exclusive flag must be set
        // at the end.
        QVERIFY(view.findChild<QPushButton *>(QLatin1String(name))->autoExclusive());
    }
    for (QSignalSpy *spy : spies) QCOMPARE(spy->count(), 0);
    qDeleteAll(spies);
    // A plain click still makes one button the checked one.
    QTest::mouseClick(view.ui->ForegroundBt, Qt::LeftButton);
    // The second click has to uncheck the first button, which shows that exclusivity works and not
    // merely that its flag is set.
    QTest::mouseClick(view.ui->AudioStreamBt, Qt::LeftButton);
    QVERIFY(!view.ui->ForegroundBt->isChecked());
    QVERIFY(view.ui->AudioStreamBt->isChecked());
}

void TestAudioAndVideoSettingView::hardwareAccelerationButtonEnabling() {
    AudioAndVideoSettingView view;
    // Disables first, so that the enabling afterwards is a real change. The button is hidden, but
    // isEnabled() does not depend on that.
    view.SetHardwareAccelerationBtEnabled(false);
    QVERIFY(!view.ui->HardwareAccelerationBt->isEnabled());
    view.SetHardwareAccelerationBtEnabled(true);
    QVERIFY(view.ui->HardwareAccelerationBt->isEnabled());
}

void TestAudioAndVideoSettingView::paintsAllButTheStrip_data() {
    QTest::addColumn<int>("height");
    QTest::newRow("553") << 553;
    QTest::newRow("800") << 800;
}

void TestAudioAndVideoSettingView::paintsAllButTheStrip() {
    QFETCH(int, height);
    Backdrop backdrop;
    // The backdrop is the parent and deletes the view when it goes out of scope.
    auto *view = new AudioAndVideoSettingView(&backdrop);
    // The window's palette would fill the strip; the program's style makes it transparent.
    view->setStyleSheet(QStringLiteral("QWidget#AudioAndVideoSettingView { background: transparent; }"));
    view->setFixedHeight(height);
    backdrop.show();
    QVERIFY(QTest::qWaitForWindowExposed(&backdrop));
    // Grabs the backdrop and not the view, so that the translucent paint is already blended with
    // the colour behind it.
    const QImage picture = backdrop.grab().toImage();
    // Samples three pixels above the bottom, at 550 for a height of 553 and at 797 for 800, so
    // paint that stops short of the full height is noticed.
    const int y = height - 3;
    // The first column of the strip; edge - 1 is the last painted one. Testing both neighbours
    // catches a border that is off by a single pixel.
    const int edge = view->width() - AudioAndVideoSettingView::kUnpaintedStrip;
    // An alpha of 190 lets 65/255 of the background through. Over a full blue of 255 that is about
    // 65, plus about 1 from the paint itself, well inside the 40 to 80 allowed below.
    const QColor painted = picture.pixelColor(edge - 1, y);
    // rgba(2, 2, 2, 190) over blue.
    QVERIFY2(painted.red() <= 3 && painted.blue() > 40 && painted.blue() < 80, qPrintable(painted.name()));
    // The left border must have the very same colour as the column beside the strip.
    QCOMPARE(picture.pixelColor(0, y), painted);
    QCOMPARE(picture.pixelColor(edge, y), kBehind);
    QCOMPARE(picture.pixelColor(view->width() - 1, y), kBehind);
}

void TestAudioAndVideoSettingView::texts_data() { zeb::uitest::menus::languageRows(); }

void TestAudioAndVideoSettingView::texts() {
    QFETCH(int, language);
    QFETCH(QString, code);
    AudioAndVideoSettingView view;
    // The language changes after the view is built, so the view has to renew its own texts. The
    // returned hash maps each source text to its translation.
    const QHash<QString, QString> texts =
        zeb::uitest::menus::switchTo(language, code, QStringLiteral("AudioAndVideoSettingView"));
    const QList<QPair<QString, const char *>> shown = {
        {view.ui->AudioLabel->text(), "AUDIO"},
        {view.ui->VideoLabel->text(), "VIDEO"},
        {view.ui->AudioStreamBt->text(), "Preferred audio"},
        {view.ui->SubtitleLanguageBt->text(), "Preferred subtitle"},
        {view.ui->ZoomBt->text(), "Zoom"},
        {view.ui->AspectRatioBt->text(), "Aspect Ratio"},
        {view.ui->ForegroundBt->text(), "Foreground"},
        {view.ui->HardwareAccelerationBt->text(), "Hardware \nacceleration"}};
    for (const auto &[text, source] : shown) {
        // value() gives an empty string for an unknown key, so the key is checked first and a
        // failure names the source text. The line break in "Hardware \nacceleration" is part of
        // its key.
        QVERIFY2(texts.contains(QLatin1String(source)), source);
        QCOMPARE(text, texts.value(QLatin1String(source)));
    }
}

ZEB_QTEST_MAIN(TestAudioAndVideoSettingView)
#include "tst_audioandvideosettingview.moc"
