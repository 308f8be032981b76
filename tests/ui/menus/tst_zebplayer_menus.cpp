// The main menu and the settings pages in the whole window, on the X display: the button beside
// the channel list, the column and the views it opens with their places on resizes and their
// stacking, what a release on a menu hides, the stick's share, the language switch of every built
// view, the restore of the settings file at start (one process per file), and a choice on each
// settings page outliving a kill (a process that chooses and is killed, another that starts).

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QtTest>

#include <csignal>
#include <cstring>

#include "audioandvideosettingview.h"
#include "commonsettingview.h"
#include "globalapplication.h"
#include "mainmenu.h"
#include "mainmenubutton.h"
#include "mw_event.h"
#include "playlist.h"
#include "playlistnoitemview.h"
#include "programstart.h"
#include "settingview.h"
#include "tst_menus_support.h"
#include "tst_zebplayer_support.h"
#include "ui_audioandvideosettingview.h"
#include "ui_commonsettingview.h"
#include "ui_mainmenu.h"
#include "ui_mainmenubutton.h"
#include "ui_settingview.h"
#include "ui_zebplayer.h"
#include "viocecontralbt.h"
#include "zeb_uitest.h"
#include "zebcontroller.h"
#include "zebplayermanager.h"
#include "zebteletextview.h"
#include "zebteletextviewport.h"

namespace {

// Environment variable through which a parent case hands its parameter to the child process: a
// locale such as "de_DE" for the restore cases, or two radio names joined by a comma for the kill
// cases. init() clears it before each row.
constexpr const char *kCaseVariable = "ZEB_MENUS_CASE";
// Pixels by which a view lies under the menu to its left. A view beside a menu 297 wide therefore
// starts 297 - 17 = 280 after that menu's left edge.
constexpr int kOverlap = 17;

using zeb::uitest::menus::configFile;
using zeb::uitest::menus::readReport;
using zeb::uitest::menus::reportFile;
using zeb::uitest::menus::writeReport;

// The radios selected on the settings pages, sorted.
QString checkedRadios(const QWidget *pages) {
    QStringList names;
    // findChildren searches the whole tree below the pages, so the selected radio of a page that
    // is not on top is found too.
    for (const QRadioButton *radio : pages->findChildren<QRadioButton *>()) {
        if (radio->isChecked()) names << radio->objectName();
    }
    // The order of findChildren follows the object tree. Sorting makes the joined string
    // comparable with the expected list, which restore() sorts as well.
    names.sort();
    return names.join(QLatin1Char(','));
}

// The keys of a group on disk that are true.
QStringList trueKeys(const QString &group) {
    // The parent process opens the file here after the child has ended, so this is what really
    // reached the disk and not what the child held in memory.
    QSettings file(configFile(), QSettings::IniFormat);
    file.beginGroup(group);
    QStringList keys;
    for (const QString &key : file.childKeys()) {
        // Keys stored as false are passed over. A group with one true key and several false ones
        // thus gives a list of one, which is what the kill cases compare with.
        if (file.value(key).toBool()) keys << key;
    }
    keys.sort();
    return keys;
}

// Every text a label, a button or a tool tip of the window shows, and where it shows it.
QList<QPair<QString, QString>> shownTexts(const QWidget *window) {
    QList<QPair<QString, QString>> texts;
    const auto add = [&](const QWidget *widget, const QString &text) {
        // translationsOf() trims its texts too. Without trimming on both sides, a padded label
        // would match no translation.
        const QString trimmed = text.trimmed();
        if (!trimmed.isEmpty() && widget->isVisible()) texts.append({widget->objectName(), trimmed});
    };
    for (const QWidget *widget : window->findChildren<QWidget *>()) {
        // Only labels and buttons are asked for text. A widget that is neither adds nothing, and a
        // hidden one is dropped in add(), so texts on pages behind the current one do not count.
        if (auto *label = qobject_cast<const QLabel *>(widget)) add(widget, label->text());
        if (auto *button = qobject_cast<const QAbstractButton *>(widget)) add(widget, button->text());
    }
    return texts;
}

// The union of the translated texts of several contexts in one language. Looping over the hash
// yields its values, so the source texts are not part of the set.
QSet<QString> translationsOf(const QString &language, const QStringList &contexts) {
    QSet<QString> texts;
    for (const QString &context : contexts) {
        for (const QString &text : zeb::uitest::translations(language, context)) texts.insert(text.trimmed());
    }
    // An entry with no translation would leave an empty string in the set, which stands for no
    // shown text.
    texts.remove(QString());
    return texts;
}

// Climbs the parent chain from a widget found by childAt() and tells whether it belongs to the
// view. A null widget, which childAt() gives where no child lies, ends the loop at once and yields
// false.
bool isOrInside(const QWidget *widget, const QWidget *view) {
    for (; widget; widget = widget->parentWidget()) {
        if (widget == view) return true;
    }
    return false;
}

}  // namespace

// Cases come in two halves. A parent slot prepares the settings file or the environment, starts
// one "child" slot by name in a process of its own, then checks its exit code and often the report
// it wrote. The child slot builds the window, acts on it and leaves through endChild(); run in the
// parent it skips itself. A window's settings and global state therefore begin afresh in each
// process, and a case may even kill its process.
class TestZebPlayerMenus : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void inChild_data();
    void inChild();
    void childColumnAndItsViews();
    void childReleasesAndWidthChange();
    void childStickAndSignal();
    void childEveryViewInEachLanguage();
    void childTeletextMode();

    void restore_data();
    void restore();
    void childRestore();

    void choiceOutlivesAKill_data();
    void choiceOutlivesAKill();
    void childChooseAndDie();
    void childStartAfterTheKill();

    void settingsFileCannotBeReplaced();
    void childChoicesWithoutAFile();

private:
    // A window of 1338 x 753 on the video page, the first run left.
    static std::unique_ptr<ZebPlayer> shownWindow();
    // Opens the page through the menus as the user reaches it (the audio and video menu, hidden in
    // the settings menu, through its show slot).
    static void openPageOf(ZebPlayer *w, const QString &radio);
    // Opens each radio's page, clicks the radio and closes the menus; a failure ends the child.
    static void chooseOnPages(ZebPlayer *w, const QStringList &radios);
    // The radios selected and the choices in effect: language, zoom flag, window on top, the
    // teletext view's background alpha.
    static QMap<QString, QString> choicesInEffect(ZebPlayer *w);
    // Control does not come back from here, so the caller's window is not destroyed by its
    // unique_ptr on this path. A failed QVERIFY or QCOMPARE in the body of a child slot returns
    // earlier and does not reach this call.
    [[noreturn]] static void endChild();
};

// Runs once, before the first case. A child returns at once, because its parent has already set up
// the bundle and the directory for temporary files.
void TestZebPlayerMenus::initTestCase() {
    if (zeb::uitest::isChild()) return;
    QVERIFY(zeb::uitest::installBuiltBundle());
    const QString tmp = zeb::uitest::homePath() + QStringLiteral("/tmp");
    // The directory has to exist before TMPDIR names it, as a program told to use it does not
    // create it by itself.
    QDir().mkpath(tmp);
    qputenv("TMPDIR", QFile::encodeName(tmp));
}

// QtTest calls this before each data row, so no row sees the settings or the report of the row
// before. The child must skip it: it would delete the very settings file its parent has just
// written for it.
void TestZebPlayerMenus::init() {
    if (zeb::uitest::isChild()) return;
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    // With the old report gone, a child that fails before writing its own cannot pass on the
    // values of an earlier row.
    QFile::remove(reportFile());
    qunsetenv(kCaseVariable);
}

// Turns the verdict of the current case into the exit code the parent compares: 0 when nothing has
// failed so far, 1 otherwise. This also catches failures inside lambdas and helpers, which end
// only the helper and let the case run on.
void TestZebPlayerMenus::endChild() { ProgramExit(QTest::currentTestFailed() ? 1 : 0); }

// Builds the window and shows it at a fixed size, so that the geometry checks have known numbers.
// Returns null when the window is not exposed in time, hence callers verify the pointer before
// using it.
std::unique_ptr<ZebPlayer> TestZebPlayerMenus::shownWindow() {
    std::unique_ptr<ZebPlayer> window = zeb::uitest::buildWindow();
    zeb::uitest::leaveFirstRun(window.get());
    // Lifts the upper size limit first, since Qt clamps resize() to the maximum size. The later
    // resize to 1600 x 900 in the column case depends on this as well.
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    window->move(0, 0);
    window->resize(1338, 753);
    // The page is chosen before show(), so the window first appears on it.
    window->ui->stackedWidget->setCurrentWidget(window->ui->ViedeoWidget);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) return nullptr;
    // Runs the event loop a little longer, so events that follow the exposure are handled before a
    // case starts to measure or click.
    QTest::qWait(100);
    return window;
}

// ---- the column and the views it opens ----

void TestZebPlayerMenus::inChild_data() {
    QTest::addColumn<QString>("function");
    // The row's name and its value are the same: the name of the slot the child process is to run.
    for (const char *name : {"childColumnAndItsViews", "childReleasesAndWidthChange", "childStickAndSignal",
                             "childEveryViewInEachLanguage", "childTeletextMode"}) {
        QTest::newRow(name) << QString::fromLatin1(name);
    }
}

// Runs each window case on a display of its own. That display, 1920 x 1080, has room for the
// largest size a case asks for, 1600 x 900. Exit code 0 means that the child got to endChild() or
// the end of its run without a failure.
void TestZebPlayerMenus::inChild() {
    if (zeb::uitest::isChild()) QSKIP("the parent's case");
    QFETCH(QString, function);
    QCOMPARE(zeb::uitest::runOnOwnDisplay(function, QStringLiteral("1920x1080"), 240000), 0);
}

// One long walk through the menus in which each step builds on the state the one before left: list
// and button, column, settings menu, page, audio and video menu, resize, and last the click that
// hides it all. Steps cannot be moved without adapting the expected positions.
void TestZebPlayerMenus::childColumnAndItsViews() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    MainMenuButton *button = w->m_pMainMenuButton;
    MainMenu *menu = w->m_pMainMenu;
    SettingView *settings = w->m_pSettingView;
    CommonSettingView *pages = w->m_pCommonSettingView;
    AudioAndVideoSettingView *audioVideo = w->m_pAudioAndVideoSettingView;
    QWidget *list = w->m_pPlayListNoitemView;  // the list is empty

    // The CHANNELS tab: the button at the left edge, the list beside its inner button.
    w->ChannelsBtClicked();
    QVERIFY(w->OverlayShown(button));
    QCOMPARE(button->geometry(), QRect(0, 0, 92, 753));
    // The button widget is 92 wide but its inner button only 54, so a strip of 38 remains over the
    // list. The probe at x = 64 falls in that strip and must hit the list, the one at x = 10 must
    // hit the button.
    const int b = button->ui->MainBt->width();
    QCOMPARE(b, 54);
    QCOMPARE(list->geometry().topLeft(), QPoint(b, 0));
    QCOMPARE(list->height(), 753);
    // The button stands over the list; its unpainted strip leaves the list its clicks.
    QVERIFY(isOrInside(w->childAt(b + 10, 400), list));
    QVERIFY(isOrInside(w->childAt(10, 400), button));
    // While they show, the pointer zones bring up nothing.
    QVERIFY(w->m_overlays.AnyShown(CoversPicture));
    w->resize(1600, 900);
    // Retries while the event loop runs, so the window system can settle the new size. The
    // geometry checks below hold only once it has.
    QTRY_COMPARE(w->size(), QSize(1600, 900));
    QCOMPARE(button->geometry(), QRect(0, 0, 92, 900));
    // The list keeps its own width, so that is read back from it. What is checked is its place
    // right of the inner button and its full height.
    QCOMPARE(list->geometry(), QRect(b, 0, list->width(), 900));

    // The button opens the column; button and list go.
    QTest::mouseClick(button->ui->MainBt, Qt::LeftButton);
    QVERIFY(w->OverlayShown(menu));
    QVERIFY(!w->OverlayShown(button));
    QVERIFY(!w->OverlayShown(list));
    QCOMPARE(menu->geometry().topLeft(), QPoint(0, 0));
    QCOMPARE(menu->height(), 900);
    // The arrow keys are the menu's while it shows.
    const int volume = w->m_pVioceContralBt->GetVolume();
    QTest::keyClick(w, Qt::Key_Up);
    QCOMPARE(w->m_pVioceContralBt->GetVolume(), volume);

    // SETTINGS: the settings menu right of the red column, as tall.
    QTest::mouseClick(menu->ui->SettigBt, Qt::LeftButton);
    QVERIFY(menu->ui->SettigBt->isChecked());
    QVERIFY(w->OverlayShown(settings));
    // The column's width is asked for and not written as a number. All places further right are
    // derived from it.
    const int mw = menu->Width();
    QCOMPARE(settings->geometry(), QRect(mw, 0, 297, 900));
    // "OSD Language": the page beside it, to the window's right edge, the menu over the overlap.
    QTest::mouseClick(settings->ui->OSDlanguageBt, Qt::LeftButton);
    QVERIFY(w->OverlayShown(pages));
    QCOMPARE(pages->ui->SettingStacked->currentWidget(), pages->ui->OSDLanguageSettingView);
    // The left edge of whatever stands beside the settings menu: mw + 297 - 17 = mw + 280. The
    // page takes the rest of the window, 1600 - (mw + 280) wide.
    const int besideSettings = mw + 297 - kOverlap;
    QCOMPARE(pages->geometry(), QRect(besideSettings, 0, 1600 - besideSettings, 900));
    // The point 5 right of the page's left edge lies within the 17 shared pixels and must belong
    // to the menu. The next one, 17 + 5 = 22 right of it, is past them and must belong to the
    // page.
    QVERIFY(isOrInside(w->childAt(besideSettings + 5, 850), settings));
    QVERIFY(isOrInside(w->childAt(besideSettings + kOverlap + 5, 850), pages));

    // The audio and video menu and one of its pages.
    w->ShowAudioVideoSettingView();
    QVERIFY(!w->OverlayShown(pages));
    // Reads as an implication: if the language entry is still checked, its menu must be showing.
    QVERIFY(!settings->ui->OSDlanguageBt->isChecked() || w->OverlayShown(settings));
    QCOMPARE(audioVideo->geometry(), QRect(besideSettings, 0, 297, 900));
    QVERIFY(isOrInside(w->childAt(besideSettings + 5, 850), settings));
    QTest::mouseClick(audioVideo->ui->AspectRatioBt, Qt::LeftButton);
    QVERIFY(w->OverlayShown(pages));
    QCOMPARE(pages->ui->SettingStacked->currentWidget(), pages->ui->AspectRatioSettingView);
    // One level further: (mw + 280) + 297 - 17 = mw + 560. The page is pushed right by 280 and
    // becomes narrower by the same amount, as its right edge stays at the window's.
    const int besideAudioVideo = besideSettings + 297 - kOverlap;
    QCOMPARE(pages->geometry(), QRect(besideAudioVideo, 0, 1600 - besideAudioVideo, 900));
    // Checks the stacking of all three levels. In each overlap the view further left is on top:
    // the settings menu over the audio and video menu, and that one over the page.
    QVERIFY(isOrInside(w->childAt(besideAudioVideo + 5, 850), audioVideo));
    QVERIFY(isOrInside(w->childAt(besideSettings + 5, 850), settings));

    // A resize lays each shown view out again by its rule.
    w->resize(1400, 800);
    QTRY_COMPARE(w->size(), QSize(1400, 800));
    QCOMPARE(menu->height(), 800);
    QCOMPARE(settings->geometry(), QRect(menu->Width(), 0, 297, 800));
    // The left edges computed before the resize are used again on purpose. Only heights and the
    // page's width may follow the window; the page loses 1600 - 1400 = 200 in width.
    QCOMPARE(audioVideo->geometry(), QRect(besideSettings, 0, 297, 800));
    QCOMPARE(pages->geometry(), QRect(besideAudioVideo, 0, 1400 - besideAudioVideo, 800));
    // Another page of the audio and video menu replaces the first; the menu stays.
    w->ShowForgrounSettingView();
    // The page was switched through its show slot, so the stack's current widget is what proves
    // the change. The overlay itself was shown before and after.
    QCOMPARE(pages->ui->SettingStacked->currentWidget(), pages->ui->ForgrounSettingView);
    QVERIFY(w->OverlayShown(audioVideo));
    // The language page goes back beside the settings menu, the audio and video menu away.
    w->ShowOSDLanguageSettingView();
    QVERIFY(!w->OverlayShown(audioVideo));
    QVERIFY(!audioVideo->ui->AspectRatioBt->isChecked());
    QCOMPARE(pages->geometry(), QRect(besideSettings, 0, 1400 - besideSettings, 800));

    // A click on the picture hides all of it and unchecks the entries.
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(1300, 400));
    // The click went to the window object itself, although the page reaches to the right edge at
    // 1400 and covers x = 1300. It thus tests the window's own handling. The loop names the view
    // that is still shown if one is left.
    for (QWidget *view :
         {static_cast<QWidget *>(menu), static_cast<QWidget *>(button), static_cast<QWidget *>(settings),
          static_cast<QWidget *>(pages), static_cast<QWidget *>(audioVideo), list}) {
        QVERIFY2(!w->OverlayShown(view), qPrintable(view->objectName()));
    }
    QVERIFY(!menu->ui->SettigBt->isChecked());
    QVERIFY(!settings->ui->OSDlanguageBt->isChecked());
    endChild();
}

void TestZebPlayerMenus::childReleasesAndWidthChange() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    MainMenu *menu = w->m_pMainMenu;
    SettingView *settings = w->m_pSettingView;
    CommonSettingView *pages = w->m_pCommonSettingView;
    AudioAndVideoSettingView *audioVideo = w->m_pAudioAndVideoSettingView;
    // Opens the language page by the way a user takes. A QVERIFY in this lambda returns only from
    // the lambda; the case goes on, and endChild() turns the recorded failure into exit code 1.
    const auto openLanguagePage = [&] {
        w->MainButtonClicked();
        QTest::mouseClick(menu->ui->SettigBt, Qt::LeftButton);
        QTest::mouseClick(settings->ui->OSDlanguageBt, Qt::LeftButton);
        QVERIFY(w->OverlayShown(pages));
    };
    // As the display delivers it: to the widget under the pointer, which passes it on up when it
    // does not take it.
    const auto releaseOn = [](QWidget *view, QPoint at) {
        // childAt() gives null where the view has no child, and the view itself is then the
        // receiver.
        QWidget *target = view->childAt(at) ? view->childAt(at) : view;
        // The point must not lie on a button. A press and release there would trigger an entry,
        // and the case would no longer test a release on the menu's own area.
        QVERIFY(!qobject_cast<QAbstractButton *>(target));
        // Mouse positions are relative to the receiving widget, so the point given in the view's
        // coordinates is converted. The press comes first, as a real release never arrives without
        // one.
        QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(view, at));
        QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(view, at));
    };

    // On the settings menu's own area: its child views go, it stays.
    openLanguagePage();
    // 20 above the lower edge of the menu, away from its entries. The check in releaseOn() fails
    // if an entry ever moves there.
    releaseOn(settings, QPoint(100, settings->height() - 20));
    QVERIFY(!w->OverlayShown(pages));
    QVERIFY(w->OverlayShown(settings));
    QVERIFY(w->OverlayShown(menu));
    // On the audio and video menu's own area: its page goes, the menus stay.
    w->ShowAudioVideoSettingView();
    // This page stands beside the audio and video menu, so the case has three levels open and can
    // tell whether a release removes only the last one.
    w->ShowZoomSettingView();
    QVERIFY(w->OverlayShown(pages));
    releaseOn(audioVideo, QPoint(100, audioVideo->height() - 20));
    QVERIFY(!w->OverlayShown(pages));
    QVERIFY(w->OverlayShown(audioVideo));
    QVERIFY(w->OverlayShown(settings));
    // On the column's own area: everything goes.
    releaseOn(menu, QPoint(5, menu->height() - 5));
    for (QWidget *view :
         {static_cast<QWidget *>(menu), static_cast<QWidget *>(settings), static_cast<QWidget *>(audioVideo)}) {
        QVERIFY2(!w->OverlayShown(view), qPrintable(view->objectName()));
    }

    // Hiding the column's child views by what to keep; values out of range hide nothing.
    openLanguagePage();
    // With the settings menu and the language page open, both 4 and 1 leave them in place, while 0
    // removes both and unchecks the entry. The calls go from the ones that keep to the one that
    // hides, so a single opening serves all three.
    w->HideMainMenuChildView(4);
    QVERIFY(w->OverlayShown(settings) && w->OverlayShown(pages));
    w->HideMainMenuChildView(1);
    QVERIFY(w->OverlayShown(settings) && w->OverlayShown(pages));
    w->HideMainMenuChildView(0);
    QVERIFY(!w->OverlayShown(settings) && !w->OverlayShown(pages));
    QVERIFY(!settings->ui->OSDlanguageBt->isChecked());
    QVERIFY(w->OverlayShown(menu));
    // A width change of the column hides its child views, not the column.
    QTest::mouseClick(menu->ui->SettigBt, Qt::LeftButton);
    QTest::mouseClick(settings->ui->OSDlanguageBt, Qt::LeftButton);
    // The signal is emitted directly and the column keeps its width. What is tested is the
    // window's reaction to the signal, not how the column comes to send it.
    emit menu->SignalMainMenuWidthChange();
    QVERIFY(!w->OverlayShown(settings) && !w->OverlayShown(pages));
    QVERIFY(w->OverlayShown(menu));
    endChild();
}

void TestZebPlayerMenus::childStickAndSignal() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    SettingView *settings = w->m_pSettingView;
    MainMenu *menu = w->m_pMainMenu;
    // 1 both enabled, 0 neither, -1 one of them.
    const auto entriesEnabled = [&] {
        const bool ci = settings->ui->CIMenuBt->isEnabled();
        // The value -1 equals neither expected number, so a state in which only one of the two
        // entries is enabled fails each comparison.
        return ci == settings->ui->SolvaneTVSerBt->isEnabled() ? int(ci) : -1;
    };
    const auto band = [&] {
        const QString sheet = menu->ui->signalView->styleSheet();
        // Takes the one character after "signal-", which is 7 characters long, so a sheet naming
        // "signal-2" gives 2. The picture's number is read from the style sheet, which is where
        // the shown image is set.
        return sheet.mid(sheet.indexOf(QLatin1String("signal-")) + 7, 1).toInt();
    };
    QCOMPARE(entriesEnabled(), 0);
    w->StickPullOutOrInSlot(EVENT_STICK_INSERT);
    // Inserting alone enables nothing. The entries wait for the ready event, which comes next.
    QCOMPARE(entriesEnabled(), 0);
    w->StickPullOutOrInSlot(EVENT_STICK_READY);
    QCOMPARE(entriesEnabled(), 1);
    w->StickRunLoaderSlot(false);
    // Only the call with true takes the entries away. A new ready event brings them back, so the
    // loader's effect is not lasting.
    QCOMPARE(entriesEnabled(), 1);
    w->StickRunLoaderSlot(true);
    QCOMPARE(entriesEnabled(), 0);
    w->StickPullOutOrInSlot(EVENT_STICK_READY);
    QCOMPARE(entriesEnabled(), 1);

    // The signal reports move the column's picture; pulling the stick out shows no signal.
    for (const auto &[strength, expected] : QList<QPair<int, int>>{{55, 2}, {100, 4}, {12, 1}}) {
        // Zeroes every field first, so only the lock state and the strength set below carry a
        // value.
        tuner_status_t status{};
        status.lockState = 1;
        status.strength = static_cast<u8>(strength);
        // Enters by the controller's static callback and passes the window's controller as the
        // context, so the report takes the whole way from the callback to the column's picture.
        ZebController::CallBackSignalQualityStrength(&status, sizeof status, w->Controller());
        // Retries, because the report may reach the picture only through the event loop. Strength
        // 55 is to show picture 2, 100 picture 4 and 12 picture 1.
        QTRY_COMPARE(band(), expected);
    }
    w->StickPullOutOrInSlot(EVENT_STICK_REMOVE);
    QCOMPARE(entriesEnabled(), 0);
    // The last report left picture 1, so a 0 here can only come from the removal. There is no
    // retry: the picture must have changed when the slot returns.
    QCOMPARE(band(), 0);
    endChild();
}

// Every view built, the menus and a settings page open: a click on a language re-labels all of it
// at once, a view built afterwards starts in it, and the column's logo follows.
void TestZebPlayerMenus::childEveryViewInEachLanguage() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    CommonSettingView *pages = w->m_pCommonSettingView;
    // The order matters: the index is the number GetOSDLanguage() returns, 0 for German up to 3
    // for Slovak, and logos and radios are indexed the same way.
    const QStringList languages = {"de", "en", "cs", "sk"};
    // Czech and Slovak share one logo. The English name cannot match by accident inside another,
    // since ".png" follows it directly where the others have "-de" or "-cs".
    const QStringList logos = {"MAIN-MENU-de.png", "MAIN-MENU.png", "MAIN-MENU-cs.png", "MAIN-MENU-cs.png"};
    QRadioButton *const radios[] = {pages->ui->OSDDeutschBt, pages->ui->OSDEnglishBt, pages->ui->OSDCzechBt,
                                    pages->ui->OSDSlovakiaBt};
    QStringList contexts;
    // Qt files translations under the class name, so the class names of all objects in the window
    // serve as contexts. The window is not among its own children and is therefore added by hand.
    for (const QObject *object : w->findChildren<QObject *>())
        contexts << QString::fromLatin1(object->metaObject()->className());
    contexts << QStringLiteral("ZebPlayer");
    contexts.removeDuplicates();
    QList<QSet<QString>> translated;
    for (const QString &language : languages) translated << translationsOf(language, contexts);
    // These names are used twice, as the translation contexts of the menus and as the object names
    // by which the views are looked up below.
    const QStringList ours = {"MainMenu", "SettingView", "CommonSettingView", "AudioAndVideoSettingView"};

    // Starting from the one not tested first, so that each click changes the language.
    radios[3]->setChecked(true);
    for (int language = 0; language < languages.size(); ++language) {
        // Each pass opens the menus from the closed state, which the end of the pass before
        // restores.
        w->MainButtonClicked();
        QTest::mouseClick(w->m_pMainMenu->ui->SettigBt, Qt::LeftButton);
        QTest::mouseClick(w->m_pSettingView->ui->OSDlanguageBt, Qt::LeftButton);
        // German's radio is hidden: the same road as a click.
        if (radios[language]->isVisible())
            QTest::mouseClick(radios[language], Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        else
            radios[language]->setChecked(true);
        QVERIFY(radios[language]->isChecked());
        QCOMPARE(ZebPlayerManager::GetInstance()->GetOSDLanguage(), language);
        // The audio and video menu too, with a page.
        w->ShowAudioVideoSettingView();
        w->ShowAspectRatioSettingView();
        // Texts of the other three languages that would betray a label left behind. Words the
        // current language shares with another are taken out again, or a word spelled the same in
        // Czech and Slovak would count as foreign in both passes.
        QSet<QString> foreign;
        for (int other = 0; other < languages.size(); ++other) {
            if (other != language) foreign += translated[other];
        }
        foreign -= translated[language];
        int fromMenus = 0;
        // The wide check covers the whole window but only rejects foreign texts. A text found in
        // no translation, such as a number, passes here.
        for (const auto &[name, text] : shownTexts(w)) {
            QVERIFY2(!foreign.contains(text),
                     qPrintable(QStringLiteral("%1 shows \"%2\" in %3").arg(name, text, languages[language])));
        }
        for (const QString &context : ours) {
            auto *view = w->findChild<QWidget *>(context);
            // A hidden view yields no texts, and the loop below would then pass without checking
            // anything. Hence visibility is required first.
            QVERIFY2(view && view->isVisible(), qPrintable(context));
            for (const auto &[name, text] : shownTexts(view)) {
                // The strict check for the four menus: each text they show must be one of the
                // language's translations, so one left in its source form fails as well, unless
                // the translation reads the same.
                QVERIFY2(translated[language].contains(text),
                         qPrintable(
                             QStringLiteral("%1 shows \"%2\", not a text of %3").arg(name, text, languages[language])));
                ++fromMenus;
            }
        }
        // Guards against a check that ran over too few texts. The message gives the number found.
        QVERIFY2(fromMenus >= 12, qPrintable(QString::number(fromMenus)));
        QVERIFY(w->m_pMainMenu->ui->MainMuneLogo->styleSheet().contains(logos[language]));
        QVERIFY(w->m_pMainMenuButton->ui->MainBt->styleSheet().contains(logos[language]));
        // A settings menu built now speaks the language.
        SettingView later;
        // The lookup goes from source text to translation. The new menu was not there when the
        // language changed, so its text shows what its construction alone gives.
        const QHash<QString, QString> texts =
            zeb::uitest::translations(languages[language], QStringLiteral("SettingView"));
        QCOMPARE(later.ui->ChannelSearchBt->text(), texts.value(QStringLiteral("Channel search")));
        // Closes all views, so the next pass opens and checks them anew.
        w->HideChildrenWindow();
    }
    endChild();
}

// The teletext page's choice reaches the teletext view, and each hide of the pages announces it
// again; the teletext view closes the column.
void TestZebPlayerMenus::childTeletextMode() {
    // Follows the background alpha of the teletext view through changes made on the settings page,
    // in the view itself and by hiding the page. An alpha of 255 is opaque and 0 is fully
    // transparent.
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    CommonSettingView *pages = w->m_pCommonSettingView;
    auto *teletext = w->findChild<ZebTeletextView *>(QStringLiteral("ZebTeletextView"));
    QVERIFY(teletext);
    // Asks the viewport anew at each call, so a comparison sees the value in effect at that
    // moment.
    const auto alpha = [teletext] { return teletext->Viewport()->BackgroundAlpha(); };
    QCOMPARE(alpha(), 255);

    w->ChannelsBtClicked();
    QTest::mouseClick(w->m_pMainMenuButton->ui->MainBt, Qt::LeftButton);
    QTest::mouseClick(w->m_pMainMenu->ui->SettigBt, Qt::LeftButton);
    w->ShowTeleTextSetting();  // its entry is hidden
    QCOMPARE(pages->ui->SettingStacked->currentWidget(), pages->ui->TeleTextSetting);
    QVERIFY(w->OverlayShown(pages));
    // Transparent, full screen, transparent: both directions are tried, and the page is left on a
    // choice that differs from the starting value of 255. The steps below need that difference.
    QTest::mouseClick(pages->ui->TransParentBt, Qt::LeftButton);
    QCOMPARE(alpha(), 0);
    QTest::mouseClick(pages->ui->FullScreenBt, Qt::LeftButton);
    QCOMPARE(alpha(), 255);
    QTest::mouseClick(pages->ui->TransParentBt, Qt::LeftButton);
    QCOMPARE(alpha(), 0);

    // The view's own mode menu changes the mode; hiding the pages puts the page's choice back.
    teletext->FullScreenActionSlot();
    // The view is now at 255 while the page still has its transparent radio selected. Only because
    // the two disagree can the return to 0 after hiding show that the page announced its choice
    // again.
    QCOMPARE(alpha(), 255);
    w->HideTeleTextSetting();
    QVERIFY(!w->OverlayShown(pages));
    QCOMPARE(alpha(), 0);

    // Opening teletext unchecks and hides the column and its button.
    QVERIFY(w->OverlayShown(w->m_pMainMenu));
    // These conditions are confirmed before teletext opens. Otherwise the negative checks below
    // could pass simply because the column had been closed already.
    QVERIFY(w->m_pMainMenu->ui->SettigBt->isChecked());
    w->ShowTeletextView();
    QVERIFY(w->OverlayShown(teletext));
    QVERIFY(!w->OverlayShown(w->m_pMainMenu));
    QVERIFY(!w->OverlayShown(w->m_pMainMenuButton));
    QVERIFY(!w->m_pMainMenu->ui->SettigBt->isChecked());
    w->HideTeletextView();
    endChild();
}

// ---- the restore at start, one process per settings file ----

void TestZebPlayerMenus::restore_data() {
    // Each row holds a settings file, a locale and what the start must make of them: the radios
    // selected, the language's number and lines expected on disk. An empty file text means that no
    // file is written.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("checked");
    // Number of the language as the manager reports it, or -1 when no language radio may be
    // selected.
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("afterwards");  // "Group/Key=value" lines on disk afterwards

    // The radios a start selects when the file says nothing else. "%1" takes the language radio
    // together with its comma, so arg("") leaves none out of place. Rows for another page swap one
    // name in this list by replace().
    const QString defaults =
        "AspectRatioDefaultBt,AudioDeutschBt,ForgrounOffBt,FullScreenBt,"
        "HardwareAccelerationInactive,%1SubtitleLanguageInactiveBt,ZoomActiveBt";
    // Without a file the start both selects the defaults and writes them, so each group below must
    // have its key on disk afterwards.
    QTest::newRow("no file, Germany")
        << ""
        << "de_DE" << defaults.arg("OSDDeutschBt,") << 0
        << "OSDLanguageSetting/OSDDeutschChecked=true\nTeleTextSetting/FullScreenChecked=true\n"
           "AudioLanguageSetting/AudioDeutschChecked=true\nZoomSetting/ZoomActiveChecked=true\n"
           "AspectRatioSettingNew/AspectRatioDefaultChecked=true\nForgrounSetting/ForgrounOff=true\n"
           "SubtitleLanguageSetting/SubtitleInactiveChecked=true";
    QTest::newRow("no file, Slovakia") << ""
                                       << "sk_SK" << defaults.arg("OSDSlovakiaBt,") << 3
                                       << "OSDLanguageSetting/OSDSlovakiaChecked=true";
    // The locale's language is German here too, yet Czech is expected. It is not the language
    // alone that leads to German: de_DE gives 0 and de_AT gives 2.
    QTest::newRow("no file, Austria") << ""
                                      << "de_AT" << defaults.arg("OSDCzechBt,") << 2
                                      << "OSDLanguageSetting/OSDCzechChecked=true";
    QTest::newRow("no file, Czech Republic") << ""
                                             << "cs_CZ" << defaults.arg("OSDCzechBt,") << 2 << "";
    // With two languages true, Czech is taken before Slovak and the loser is set to false on disk,
    // so the group is left with a single choice. The next row shows the same for English before
    // Slovak.
    QTest::newRow("Czech and Slovak true")
        << "[OSDLanguageSetting]\nOSDCzechChecked=true\nOSDSlovakiaChecked=true\n"
        << "de_DE" << defaults.arg("OSDCzechBt,") << 2
        << "OSDLanguageSetting/OSDSlovakiaChecked=false\nOSDLanguageSetting/OSDCzechChecked=true";
    QTest::newRow("English and Slovak true")
        << "[OSDLanguageSetting]\nOSDEnglishChecked=true\nOSDSlovakiaChecked=true\n"
        << "de_DE" << defaults.arg("OSDEnglishBt,") << 1 << "OSDLanguageSetting/OSDSlovakiaChecked=false";
    // Keys that exist but are all false select no language, and the locale does not step in. The
    // row after this one shows that a single false key is enough for that.
    QTest::newRow("every language key false")
        << "[OSDLanguageSetting]\nOSDDeutschChecked=false\nOSDEnglishChecked=false\nOSDCzechChecked=false\n"
           "OSDSlovakiaChecked=false\n"
        << "de_DE" << defaults.arg("") << -1 << "OSDLanguageSetting/OSDDeutschChecked=false";
    QTest::newRow("one language key, false") << "[OSDLanguageSetting]\nOSDSlovakiaChecked=false\n"
                                             << "sk_SK" << defaults.arg("") << -1 << "";
    // The replacement is case-sensitive: "FullScreenBt" is the teletext radio, while the aspect
    // ratio's name is spelled "FullscreenBt" and would stay untouched.
    QTest::newRow("teletext transparent")
        << "[OSDLanguageSetting]\nOSDEnglishChecked=true\n[TeleTextSetting]\nFullScreenChecked=false\n"
           "TransParentChecked=true\n"
        << "de_DE" << defaults.arg("OSDEnglishBt,").replace("FullScreenBt", "TransParentBt") << 1
        << "TeleTextSetting/FullScreenChecked=false\nTeleTextSetting/TransParentChecked=true\n"
           "TeleTextSetting/SubtitleChecked=false";
    // Full screen wins over transparent when both are true, and the other key is corrected on
    // disk.
    QTest::newRow("teletext full screen and transparent")
        << "[OSDLanguageSetting]\nOSDEnglishChecked=true\n[TeleTextSetting]\nFullScreenChecked=true\n"
           "TransParentChecked=true\n"
        << "de_DE" << defaults.arg("OSDEnglishBt,") << 1 << "TeleTextSetting/TransParentChecked=false";
    QTest::newRow("teletext subtitle")
        << "[OSDLanguageSetting]\nOSDEnglishChecked=true\n[TeleTextSetting]\nFullScreenChecked=false\n"
           "SubtitleChecked=true\n"
        << "de_DE" << defaults.arg("OSDEnglishBt,").replace("FullScreenBt", "SubTitleBt") << 1
        << "TeleTextSetting/SubtitleChecked=true";
    // The group exists but names no mode, so no teletext radio is selected. This differs from a
    // missing group, which gives full screen.
    QTest::newRow("teletext keys false")
        << "[OSDLanguageSetting]\nOSDEnglishChecked=true\n[TeleTextSetting]\nFullScreenChecked=false\n"
        << "de_DE" << defaults.arg("OSDEnglishBt,").remove("FullScreenBt,") << 1
        << "TeleTextSetting/FullScreenChecked=false";
    // Fixes the language to English for the rows that follow, so the locale has no part in them
    // and only the group under test varies.
    const QString english = "[OSDLanguageSetting]\nOSDEnglishChecked=true\n";
    // The German key alone decides between the two audio languages. When it is stored as false,
    // English is selected and its key is written as true.
    QTest::newRow("audio English")
        << english + "[AudioLanguageSetting]\nAudioDeutschChecked=false\n"
        << "de_DE" << defaults.arg("OSDEnglishBt,").replace("AudioDeutschBt", "AudioEnglishBt") << 1
        << "AudioLanguageSetting/AudioDeutschChecked=false\nAudioLanguageSetting/AudioEnglishChecked=true";
    // The German key is missing here, which counts as German even though the English key is true.
    // The English key is then set to false.
    QTest::newRow("audio: only the English key")
        << english + "[AudioLanguageSetting]\nAudioEnglishChecked=true\n"
        << "de_DE" << defaults.arg("OSDEnglishBt,") << 1 << "AudioLanguageSetting/AudioEnglishChecked=false";
    // German is taken before English when both are true. The row after this one has English alone,
    // which then holds.
    QTest::newRow("subtitles German and English")
        << english + "[SubtitleLanguageSetting]\nSubtitleDeutschChecked=true\nSubtitleEnglishChecked=true\n"
        << "de_DE" << defaults.arg("OSDEnglishBt,").replace("SubtitleLanguageInactiveBt", "SubtitleLanguageDeutschBt")
        << 1 << "SubtitleLanguageSetting/SubtitleEnglishChecked=false";
    QTest::newRow("subtitles English")
        << english + "[SubtitleLanguageSetting]\nSubtitleEnglishChecked=true\n"
        << "de_DE" << defaults.arg("OSDEnglishBt,").replace("SubtitleLanguageInactiveBt", "SubtitleLanguageEnglishBt")
        << 1 << "";
    QTest::newRow("zoom inactive") << english + "[ZoomSetting]\nZoomInactiveChecked=true\n"
                                   << "de_DE" << defaults.arg("OSDEnglishBt,").replace("ZoomActiveBt", "ZoomInactiveBt")
                                   << 1 << "ZoomSetting/ZoomActiveChecked=false";
    // "%3A" is how the INI format of QSettings writes a colon within a key, so the file's
    // "AspectRatio4%3A3Checked" is read back as "AspectRatio4:3Checked". Full screen is taken
    // before 4:3, and in the next row 16:9 is too.
    QTest::newRow("aspect full screen and 4:3")
        << english + "[AspectRatioSettingNew]\nAspectRatioFullscreenChecked=true\nAspectRatio4%3A3Checked=true\n"
        << "de_DE" << defaults.arg("OSDEnglishBt,").replace("AspectRatioDefaultBt", "AspectRatioFullscreenBt") << 1
        << "AspectRatioSettingNew/AspectRatio4:3Checked=false";
    QTest::newRow("aspect 16:9 and 4:3")
        << english + "[AspectRatioSettingNew]\nAspectRatio16%3A9Checked=true\nAspectRatio4%3A3Checked=true\n"
        << "de_DE" << defaults.arg("OSDEnglishBt,").replace("AspectRatioDefaultBt", "AspectRatio16_9Bt") << 1
        << "AspectRatioSettingNew/AspectRatio4:3Checked=false";
    QTest::newRow("aspect 21:9") << english + "[AspectRatioSettingNew]\nAspectRatio21%3A9Checked=true\n"
                                 << "de_DE"
                                 << defaults.arg("OSDEnglishBt,").replace("AspectRatioDefaultBt", "AspectRatio21_9Bt")
                                 << 1 << "AspectRatioSettingNew/AspectRatioDefaultChecked=false";
    // On is taken before off when both are true, against the default, which is off.
    QTest::newRow("on top") << english + "[ForgrounSetting]\nForgrounOn=true\nForgrounOff=true\n"
                            << "de_DE" << defaults.arg("OSDEnglishBt,").replace("ForgrounOffBt", "ForgrounOnBt") << 1
                            << "ForgrounSetting/ForgrounOff=false";
    // The radio list keeps the inactive choice although the file says active, and the stored key
    // stays true. The start ignores the value without overwriting it.
    QTest::newRow("hardware acceleration active")
        << english + "[HardwareAcceleration]\nHardwareAccelerationActive=true\nHardwareAccelerationInactive=false\n"
        << "de_DE" << defaults.arg("OSDEnglishBt,") << 1 << "HardwareAcceleration/HardwareAccelerationActive=true";
}

void TestZebPlayerMenus::restore() {
    QFETCH(QString, file);
    QFETCH(QString, locale);
    QFETCH(QString, checked);
    QFETCH(int, language);
    QFETCH(QString, afterwards);
    // init() has removed the old data, so skipping the write gives the child a start without a
    // file.
    if (!file.isEmpty()) QVERIFY(zeb::uitest::writeFile(configFile(), file.toUtf8()));
    qputenv(kCaseVariable, locale.toUtf8());
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childRestore"), 60000), 0);
    const QMap<QString, QString> report = readReport();
    // Split and sorted as checkedRadios() does it, so the order in which a row lists the names has
    // no effect. Skipping empty parts removes what a stray comma would leave.
    QStringList expected = checked.split(QLatin1Char(','), Qt::SkipEmptyParts);
    expected.sort();
    QCOMPARE(report.value(QStringLiteral("checked")), expected.join(QLatin1Char(',')));
    // For -1 the manager's number is not compared. Instead no language key may be true on disk
    // after the start.
    if (language >= 0)
        QCOMPARE(report.value(QStringLiteral("language")).toInt(), language);
    else
        QCOMPARE(report.value(QStringLiteral("switched")), QStringLiteral("0"));
    // The applied choices.
    QCOMPARE(report.value(QStringLiteral("zoom")), QString(checked.contains("ZoomActiveBt") ? "1" : "0"));
    // The expected effects are derived from the same list as the radios, so a radio that is
    // selected without its effect being applied fails here.
    QCOMPARE(report.value(QStringLiteral("onTop")), QString(checked.contains("ForgrounOnBt") ? "1" : "0"));
    // Only the transparent mode gives 0. Full screen, subtitle and no selection at all are
    // expected to leave 255.
    QCOMPARE(report.value(QStringLiteral("teletextAlpha")), QString(checked.contains("TransParentBt") ? "0" : "255"));
    QSettings disk(configFile(), QSettings::IniFormat);
    for (const QString &line : afterwards.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString key = line.section(QLatin1Char('='), 0, 0);
        // A missing key would read as an empty string in the comparison. Asking first makes the
        // message name the key.
        QVERIFY2(disk.contains(key), qPrintable(key));
        // Takes everything after the first "=", as text. A stored boolean reads back as "true" or
        // "false" here.
        QCOMPARE(disk.value(key).toString(), line.section(QLatin1Char('='), 1));
    }
}

void TestZebPlayerMenus::childRestore() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    // Must come before the window is built, because the language for a start without a file is
    // chosen from the default locale during the build.
    QLocale::setDefault(QLocale(qEnvironmentVariable(kCaseVariable)));
    int switches = 0;
    std::unique_ptr<ZebPlayer> window = zeb::uitest::buildWindow();
    ZebPlayer *w = window.get();
    // The switches at start are over; count the ones the restore made by the language's keys.
    const QSettings disk(configFile(), QSettings::IniFormat);
    // The window is never shown in this case. Building it is enough for the restore, and the
    // values are read straight afterwards.
    QMap<QString, QString> report = choicesInEffect(w);
    for (const char *key : {"OSDDeutschChecked", "OSDEnglishChecked", "OSDCzechChecked", "OSDSlovakiaChecked"}) {
        // Adds up the language keys that are true on disk after the start. A file with only false
        // keys gives 0, which is what the rows with -1 expect.
        if (disk.value(QStringLiteral("OSDLanguageSetting/") + QLatin1String(key)).toBool()) ++switches;
    }
    report[QStringLiteral("switched")] = QString::number(switches);
    writeReport(report);
    endChild();
}

// ---- a choice on each page, then a kill, then a start ----

void TestZebPlayerMenus::choiceOutlivesAKill_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("selectedAfter");
    // Names each row after the radio under test, and expects that same radio after the next start
    // unless another is given.
    const auto row = [](const char *before, const char *radio, const char *group, const char *key,
                        const char *after = nullptr) {
        QTest::newRow(radio) << before << radio << group << key << (after ? after : radio);
    };
    // The first column is a different choice on the same page. It is clicked first, so the click
    // under test is a real change even when its radio is the default.
    row("TransParentBt", "FullScreenBt", "TeleTextSetting", "FullScreenChecked");
    row("FullScreenBt", "TransParentBt", "TeleTextSetting", "TransParentChecked");
    row("OSDCzechBt", "OSDEnglishBt", "OSDLanguageSetting", "OSDEnglishChecked");
    row("OSDEnglishBt", "OSDCzechBt", "OSDLanguageSetting", "OSDCzechChecked");
    row("OSDEnglishBt", "OSDSlovakiaBt", "OSDLanguageSetting", "OSDSlovakiaChecked");
    row("AudioEnglishBt", "AudioDeutschBt", "AudioLanguageSetting", "AudioDeutschChecked");
    row("AudioDeutschBt", "AudioEnglishBt", "AudioLanguageSetting", "AudioEnglishChecked");
    row("SubtitleLanguageDeutschBt", "SubtitleLanguageInactiveBt", "SubtitleLanguageSetting",
        "SubtitleInactiveChecked");
    row("SubtitleLanguageEnglishBt", "SubtitleLanguageDeutschBt", "SubtitleLanguageSetting", "SubtitleDeutschChecked");
    row("SubtitleLanguageDeutschBt", "SubtitleLanguageEnglishBt", "SubtitleLanguageSetting", "SubtitleEnglishChecked");
    row("ZoomActiveBt", "ZoomInactiveBt", "ZoomSetting", "ZoomInactiveChecked");
    row("ZoomInactiveBt", "ZoomActiveBt", "ZoomSetting", "ZoomActiveChecked");
    // The radios are named with an underscore, "AspectRatio4_3Bt", and the keys with a colon,
    // "AspectRatio4:3Checked". QSettings hands the key back without its escape, so the plain form
    // is compared.
    row("AspectRatio4_3Bt", "AspectRatioDefaultBt", "AspectRatioSettingNew", "AspectRatioDefaultChecked");
    row("AspectRatio4_3Bt", "AspectRatioFullscreenBt", "AspectRatioSettingNew", "AspectRatioFullscreenChecked");
    row("AspectRatio16_9Bt", "AspectRatio4_3Bt", "AspectRatioSettingNew", "AspectRatio4:3Checked");
    row("AspectRatio4_3Bt", "AspectRatio16_9Bt", "AspectRatioSettingNew", "AspectRatio16:9Checked");
    row("AspectRatio16_9Bt", "AspectRatio21_9Bt", "AspectRatioSettingNew", "AspectRatio21:9Checked");
    row("ForgrounOnBt", "ForgrounOffBt", "ForgrounSetting", "ForgrounOff");
    row("ForgrounOffBt", "ForgrounOnBt", "ForgrounSetting", "ForgrounOn");
    row("HardwareAccelerationActive", "HardwareAccelerationInactive", "HardwareAcceleration",
        "HardwareAccelerationInactive");
    // Stored, but every start selects Inactive.
    row("HardwareAccelerationInactive", "HardwareAccelerationActive", "HardwareAcceleration",
        "HardwareAccelerationActive", "HardwareAccelerationInactive");
}

// Two processes share one data directory: the first clicks and is killed, the second only starts.
// init() runs between rows and not between the two, so what the second finds is what the first had
// stored by the time it died.
void TestZebPlayerMenus::choiceOutlivesAKill() {
    QFETCH(QString, before);
    QFETCH(QString, radio);
    QFETCH(QString, group);
    QFETCH(QString, key);
    QFETCH(QString, selectedAfter);
    qputenv(kCaseVariable, (before + QLatin1Char(',') + radio).toUtf8());
    // The first process is killed once its choice is made.
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childChooseAndDie"), 60000), -2);
    // The result -2 stands for a child that was killed. The report is written just before that, so
    // its content shows that the child got through both choices and did not die earlier.
    QCOMPARE(readReport().value(QStringLiteral("chosen")), radio);
    // On disk the page's group holds the choice alone.
    QCOMPARE(trueKeys(group), QStringList(key));
    // This run must end normally, and it replaces the report, which is therefore read again below.
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childStartAfterTheKill"), 60000), 0);
    const QMap<QString, QString> report = readReport();
    // The report lists the selected radios of all pages, hence a search in the list and not a
    // comparison of the whole.
    QVERIFY2(report.value(QStringLiteral("checked")).split(QLatin1Char(',')).contains(selectedAfter),
             qPrintable(report.value(QStringLiteral("checked"))));
    // Its effect is on.
    if (radio.startsWith(QLatin1String("OSD"))) {
        // The list is in the order of the language numbers, so the index is the expected number:
        // "OSDCzechBt" gives 2.
        const int language =
            QStringList({"OSDDeutschBt", "OSDEnglishBt", "OSDCzechBt", "OSDSlovakiaBt"}).indexOf(radio);
        QCOMPARE(report.value(QStringLiteral("language")).toInt(), language);
    }
    if (radio.startsWith(QLatin1String("Zoom")))
        QCOMPARE(report.value(QStringLiteral("zoom")) == "1", radio == "ZoomActiveBt");
    if (radio.startsWith(QLatin1String("Forgroun"))) {
        QCOMPARE(report.value(QStringLiteral("onTop")) == "1", radio == "ForgrounOnBt");
    }
    if (group == QLatin1String("TeleTextSetting"))
        QCOMPARE(report.value(QStringLiteral("teletextAlpha")), QString(radio == "TransParentBt" ? "0" : "255"));
}

void TestZebPlayerMenus::openPageOf(ZebPlayer *w, const QString &radio) {
    CommonSettingView *pages = w->m_pCommonSettingView;
    // The page is found as the radio's parent, so this works only while radios are direct children
    // of their page and the name given exists.
    QWidget *page = pages->findChild<QRadioButton *>(radio)->parentWidget();
    if (page == pages->ui->OSDLanguageSettingView) {
        w->MainButtonClicked();
        QTest::mouseClick(w->m_pMainMenu->ui->SettigBt, Qt::LeftButton);
        QTest::mouseClick(w->m_pSettingView->ui->OSDlanguageBt, Qt::LeftButton);
    } else if (page == pages->ui->TeleTextSetting) {
        // Its entry is hidden: its show slot.
        w->MainButtonClicked();
        QTest::mouseClick(w->m_pMainMenu->ui->SettigBt, Qt::LeftButton);
        w->ShowTeleTextSetting();
    } else {
        w->MainButtonClicked();
        QTest::mouseClick(w->m_pMainMenu->ui->SettigBt, Qt::LeftButton);
        w->ShowAudioVideoSettingView();
        // Maps a page to the entry that opens it, for the pages whose entries can be clicked. A
        // page absent from the map goes on to the show slots below.
        const QMap<QWidget *, QAbstractButton *> buttons = {
            {pages->ui->AudioStreamSettingView, w->m_pAudioAndVideoSettingView->ui->AudioStreamBt},
            {pages->ui->SubtitleLanguageSettingView, w->m_pAudioAndVideoSettingView->ui->SubtitleLanguageBt},
            {pages->ui->AspectRatioSettingView, w->m_pAudioAndVideoSettingView->ui->AspectRatioBt},
            {pages->ui->ForgrounSettingView, w->m_pAudioAndVideoSettingView->ui->ForegroundBt}};
        // Zoom and hardware acceleration have hidden buttons: their show slots.
        if (buttons.contains(page))
            QTest::mouseClick(buttons.value(page), Qt::LeftButton);
        else if (page == pages->ui->ZoomSettingView)
            w->ShowZoomSettingView();
        else
            w->ShowHardwareAccelerationView();
    }
    // Confirms that the right page is on top before the caller clicks in it. A failure returns
    // only from this helper, so the caller has to ask for it.
    QCOMPARE(pages->ui->SettingStacked->currentWidget(), page);
    QVERIFY(pages->isVisible());
}

void TestZebPlayerMenus::chooseOnPages(ZebPlayer *w, const QStringList &radios) {
    for (const QString &name : radios) {
        openPageOf(w, name);
        // Stops the process here, because clicking a radio on a page that did not open would only
        // blur the first failure.
        if (QTest::currentTestFailed()) endChild();
        auto *radio = w->m_pCommonSettingView->findChild<QRadioButton *>(name);
        // Clicks near the left edge at half height, where the radio's mark is. A radio button
        // takes clicks only on its mark and text, so the middle of a wide one could miss both.
        QTest::mouseClick(radio, Qt::LeftButton, Qt::NoModifier, QPoint(5, radio->height() / 2));
        if (!radio->isChecked()) QFAIL(qPrintable(name + QStringLiteral(" not selected")));
        // A choice on the window-on-top page shows the window anew.
        if (!QTest::qWaitForWindowExposed(w)) QFAIL("the window is not shown again");
        // Closes the menus, so opening the next page starts from the same state.
        w->HideChildrenWindow();
    }
}

// Collects what the next start, or the session, really has in effect, from the objects that apply
// it: the manager, the window's flags and the teletext view. The selected radios are reported
// beside it, so the parent can compare the two.
QMap<QString, QString> TestZebPlayerMenus::choicesInEffect(ZebPlayer *w) {
    // Looked up by object name. If it is not there the report gets -1, which equals neither 0 nor
    // 255, so the parent's check fails instead of the child crashing.
    auto *teletext = w->findChild<ZebTeletextView *>(QStringLiteral("ZebTeletextView"));
    return {{QStringLiteral("checked"), checkedRadios(w->m_pCommonSettingView)},
            {QStringLiteral("language"), QString::number(ZebPlayerManager::GetInstance()->GetOSDLanguage())},
            {QStringLiteral("zoom"), QString::number(w->m_bZoomActive)},
            {QStringLiteral("onTop"), QString::number(bool(w->windowFlags() & Qt::WindowStaysOnTopHint))},
            {QStringLiteral("teletextAlpha"),
             QString::number(teletext ? teletext->Viewport()->BackgroundAlpha() : -1)}};
}

void TestZebPlayerMenus::childChooseAndDie() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    // Two names, the choice made first and the one under test. The last one is what the report
    // gives as chosen.
    const QStringList radios = qEnvironmentVariable(kCaseVariable).split(QLatin1Char(','));
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    chooseOnPages(w, radios);
    // After a failure the child leaves with 1 and is not killed, so the parent sees something
    // other than -2.
    if (QTest::currentTestFailed()) endChild();
    writeReport({{QStringLiteral("chosen"), radios.last()}});
    // As a crash or a kill ends it: nothing closes, nothing is saved at the end.
    std::raise(SIGKILL);
}

void TestZebPlayerMenus::childStartAfterTheKill() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    // Built without being shown: only what the start restores is of interest, and no click may
    // change it.
    std::unique_ptr<ZebPlayer> window = zeb::uitest::buildWindow();
    ZebPlayer *w = window.get();
    writeReport(choicesInEffect(w));
    endChild();
}

// ---- a settings file that cannot be written ----

// "Config.ini" a directory, which no one can replace: the program starts, and the choices still act
// for the session.
void TestZebPlayerMenus::settingsFileCannotBeReplaced() {
    // init() has cleared the data directory, so the path is free and a directory takes the place
    // of the file. mkpath also creates the missing directories above it.
    QVERIFY(QDir().mkpath(configFile()));
    QCOMPARE(zeb::uitest::runChild(QStringLiteral("childChoicesWithoutAFile"), 60000), 0);
    const QMap<QString, QString> report = readReport();
    // English is 1, the second of the two languages the child chooses. It must hold although
    // nothing could be stored.
    QCOMPARE(report.value(QStringLiteral("language")), QStringLiteral("1"));
    QCOMPARE(report.value(QStringLiteral("onTop")), QStringLiteral("1"));
    QCOMPARE(report.value(QStringLiteral("teletextAlpha")), QStringLiteral("0"));
    // The directory is still there after the run, so no attempt to save has replaced it.
    QVERIFY(QFileInfo(configFile()).isDir());
}

void TestZebPlayerMenus::childChoicesWithoutAFile() {
    if (!zeb::uitest::isChild()) QSKIP("runs in its own process");
    std::unique_ptr<ZebPlayer> window = shownWindow();
    QVERIFY(window);
    ZebPlayer *w = window.get();
    // Czech goes first, so the click on English is a change whatever language the start picked.
    // The last three names are the choices whose effects the parent checks.
    chooseOnPages(w, {"OSDCzechBt", "OSDEnglishBt", "ForgrounOnBt", "TransParentBt"});
    if (QTest::currentTestFailed()) endChild();
    writeReport(choicesInEffect(w));
    endChild();
}

int main(int argc, char **argv) {
    ::zeb::uitest::prepareEnvironment();
    // The environment is prepared before this object exists, because Qt reads settings such as the
    // platform from it while the application is constructed.
    GlobalApplication application(argc, argv);
    TestZebPlayerMenus test;
    // The same program serves as parent and child. The arguments are passed on, and the result
    // becomes the exit code of a run that does not leave through endChild().
    return ::zeb::uitest::run(&test, argc, argv);
}

#include "tst_zebplayer_menus.moc"
