// The status overlay: the form, the deferred page switch, the channel-list popup and its load
// timer, the update bar, the scaled styles, the centred 16:9 area, that an open popup does not
// make the overlay repaint without end, the texts per language and (on X) the eight pages against
// goldens.

#include <QGuiApplication>
#include <QListWidget>
#include <QSignalSpy>
#include <QSpacerItem>
#include <QtTest>

#include "chnanellistdatabase.h"
#include "layer.h"
#include "loadchannellistview.h"
#include "mw_event.h"
#include "settings.h"
#include "zeb_uitest.h"
#include "zebcontroller.h"
#include "zebplayermanager.h"

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    // Tests read this before and after an action or a wait, so it is never reset; the difference
    // is what counts.
    int paints = 0;
    // Returning false passes the event on, so the watched widget still paints as usual. The first
    // argument is ignored: one counter should be installed on one widget, otherwise the counts
    // mix.
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Builds the object names of one help row, for example HelpButton_6 to customer_account_link_6 for
// suffix 6. The callers pass them to findChild and use the result without a null check, so a
// widget renamed in the form crashes these tests instead of failing them.
QStringList helpRowNames(int suffix) {
    QStringList names;
    for (const char *name :
         {"HelpButton", "helpTextButton", "helpLabel1", "solvane_TV_Link", "helpLabel2", "customer_account_link"})
        names << QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(suffix);
    return names;
}

}  // namespace

// Qt Test runs the private slots in the order declared, calls init() before each of them and
// before each data row, and pairs a slot with the table of the same name ending in _data. The
// static helpers stay outside the slots section so that they are not run as tests. The tests speak
// of pages by code (0 to 7), which is not the index in the stacked widget.
class TestLayer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void form();
    void stackArea();
    void showPage_data();
    void showPage();
    void lastOfTwoShowPages();
    void unknownPage();
    void popup_data();
    void popup();
    void popupNamesInKeyOrder();
    void releaseClosesPopup();
    void popupDoesNotRepaintForever();
    void updateProgress_data();
    void updateProgress();
    void smallRisesArePainted();
    void radiusAfterReset();
    void updateButtonStartsOver();
    void loadTimer();
    void contentArea_data();
    void contentArea();
    void scaledStyles_data();
    void scaledStyles();
    void texts_data();
    void texts();
    void noStickFromStickEvents();
    void pageGoldens_data();
    void pageGoldens();

private:
    // An overlay of the given size, shown, with the page displayed.
    static void showAt(Layer &layer, QSize size, int page);
    static QWidget *page(Layer &layer, int code) { return layer.PageWidget(code); }
    static void openPopup(Layer &layer, int lists);
    // Delivers a made-up resize straight to the bar, so its handler has run by the time this
    // returns. The bar's real geometry stays as it was; only the height carried by the event
    // matters to the tests.
    static void resizeBar(Layer &layer, int height) {
        QResizeEvent event(QSize(300, height), layer.updateProgress->size());
        QCoreApplication::sendEvent(layer.updateProgress, &event);
    }
};

// Language 1 is English, the language in which the tests outside texts() expect their strings. The
// built languages are installed before it is chosen.
void TestLayer::initTestCase() {
    ZebPlayerManager::GetInstance()->Init();
    QVERIFY(zeb::uitest::installBuiltLanguages(QStringLiteral(ZEB_BUNDLE_DIR)));
    ZebPlayerManager::GetInstance()->SetOSDLanguage(1);
}

void TestLayer::cleanupTestCase() {
    ZebPlayerManager::DestroyInstance();
    Settings::Close();
}

// The list database is one shared instance, so lists inserted by one test or data row would
// otherwise turn up in the next one's popup.
void TestLayer::init() { ChnanelListDataBase::GetInstance()->ClearChannelList(); }

// The scale is the smaller of the two ratios to 1920 x 1080: 960 x 540 gives 0.5, while 2000 x
// 1080 gives min(1.04, 1.0) = 1.0. The page switch is deferred, hence the retrying compare;
// activating the layout and processing events afterwards settles the geometry that callers
// measure. A failing check here returns from this helper only, and the calling test goes on.
void TestLayer::showAt(Layer &layer, QSize size, int code) {
    layer.setFixedSize(size);
    layer.SetScale(qMin(size.width() / 1920.0, size.height() / 1080.0));
    layer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&layer));
    layer.ShowPage(code);
    QTRY_COMPARE(layer.LayerStackedWidget->currentWidget(), page(layer, code));
    layer.layout()->activate();
    QCoreApplication::processEvents();
}

// The lists go in before the click because the click is what fills the popup. With lists = 0 it
// shows whatever the test has inserted itself.
void TestLayer::openPopup(Layer &layer, int lists) {
    for (int i = 0; i < lists; ++i)
        ChnanelListDataBase::GetInstance()->InsertChannelList(QStringLiteral("List %1").arg(i), QStringLiteral("/l%1").arg(i));
    showAt(layer, QSize(1920, 1080), Layer::NoTVSignal);
    layer.ChangelistButton->click();
}

void TestLayer::form() {
    Layer layer;
    QCOMPARE(layer.objectName(), QStringLiteral("Layer"));
    QCOMPARE(layer.windowTitle(), QStringLiteral("Layer"));
    // Index 2 is the no-stick page, whose page code is 0: a new overlay starts there before any
    // ShowPage call.
    QCOMPARE(layer.LayerStackedWidget->currentIndex(), 2);
    QCOMPARE(layer.LayerStackedWidget->currentWidget(), static_cast<QWidget *>(layer.noStickPage));
    // This is the order in the stacked widget, which differs from the page codes: noTVSignalPage
    // is index 0 but code 1, and loadOKPage is index 1 but code 4.
    const char *pages[] = {"noTVSignalPage", "loadOKPage",   "noStickPage",  "noInternetPage",
                           "loadingListPage", "updatingPage", "updateOKPage", "updateFailPage"};
    QCOMPARE(layer.LayerStackedWidget->count(), 8);
    for (int i = 0; i < 8; ++i) QCOMPARE(layer.LayerStackedWidget->widget(i)->objectName(), QLatin1String(pages[i]));
    // The design's proportions, and the help rows hidden from the start.
    QCOMPARE(layer.horizontalLayout_6->stretch(1), 1200);
    // 114 and 746 are the heights that stackArea() finds again in pixels at 1920 x 1080.
    QCOMPARE(layer.verticalLayout_11->stretch(0), 114);
    QCOMPARE(layer.verticalLayout_11->stretch(1), 746);
    QCOMPARE(layer.verticalLayout_3->stretch(5), 129);
    QCOMPARE(layer.horizontalLayout_8->stretch(1), 357);
    QCOMPARE(layer.horizontalLayout_13->stretch(1), 574);
    // Five rows of six widgets, suffixes 6 to 10. Each name is given as the failure message, since
    // the loop would otherwise not tell which widget was wrong.
    for (int suffix = 6; suffix <= 10; ++suffix)
        for (const QString &name : helpRowNames(suffix)) QVERIFY2(layer.findChild<QWidget *>(name)->isHidden(), qPrintable(name));
    QVERIFY(layer.loadListView->isHidden());
    // The popup is a child of the no-signal page, so its position is in that page's coordinates
    // and it disappears along with the page.
    QCOMPARE(layer.loadListView->parentWidget(), static_cast<QWidget *>(layer.noTVSignalPage));
    QCOMPARE(layer.updateProgress->maximum(), 200);
    QVERIFY(!layer.updateProgress->isTextVisible());
    // The trailing spaces are part of the text and are compared too.
    QCOMPARE(layer.ChannelsearchButton->text(), QStringLiteral("Channel search      "));
    QVERIFY(layer.customer_account_link_6->text().contains(QStringLiteral("#c71222")));
    QVERIFY(layer.solvane_TV_Link_9->openExternalLinks());
    // Pressing the popup's header does nothing.
    QSignalSpy chosen(layer.loadListView, &LoadChannelListView::ItemClickedSignal);
    layer.loadListView->findChild<QPushButton *>(QStringLiteral("ChannelListButton"))->click();
    QCOMPARE(chosen.count(), 0);
}

// At this size the scale is 1, so the design's numbers appear as pixels: left edge (1920 - 1200) /
// 2 = 360, top 114, height 860 - 114 = 746. The width may be off by one because the area being
// divided is 1921 wide, as the 1920 x 1080 row of contentArea_data() shows.
void TestLayer::stackArea() {
    Layer layer;
    showAt(layer, QSize(1920, 1080), Layer::NoStick);
    // The content area is one pixel wider than the window on each side; the layout keeps one of them.
    QCOMPARE(layer.LayerStackedWidget->mapTo(&layer, QPoint(0, 0)), QPoint(360, 114));
    QCOMPARE(layer.LayerStackedWidget->height(), 860 - 114);
    QVERIFY(qAbs(layer.LayerStackedWidget->width() - 1200) <= 1);
}

// Ties each page code to the page's object name. The row's number is the value given to ShowPage,
// so renumbering the codes breaks this table.
void TestLayer::showPage_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("pageName");
    QTest::addColumn<QString>("visible");  // a child the page shows
    QTest::newRow("0 no stick") << 0 << "noStickPage" << "noStickHead";
    QTest::newRow("1 no signal") << 1 << "noTVSignalPage" << "ChangelistButton";
    QTest::newRow("2 no internet") << 2 << "noInternetPage" << "noInternetSub";
    QTest::newRow("3 loading") << 3 << "loadingListPage" << "listName";
    QTest::newRow("4 loaded") << 4 << "loadOKPage" << "closeButton";
    QTest::newRow("5 updating") << 5 << "updatingPage" << "updateProgress";
    QTest::newRow("6 update done") << 6 << "updateOKPage" << "closeButton_2";
    QTest::newRow("7 update failed") << 7 << "updateFailPage" << "updateButton";
}

// GetCurrentPage() gives the new code at once, while the widgets follow later, so only the child's
// visibility is retried. Once that child is visible its page must be the current one, because a
// stacked widget hides the others; the remaining checks therefore need no retry.
void TestLayer::showPage() {
    QFETCH(int, code);
    QFETCH(QString, pageName);
    QFETCH(QString, visible);
    Layer layer;
    layer.resize(960, 540);
    layer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&layer));
    layer.ShowPage(code);
    QCOMPARE(layer.GetCurrentPage(), code);
    QTRY_VERIFY(layer.findChild<QWidget *>(visible)->isVisible());
    QCOMPARE(layer.LayerStackedWidget->currentWidget()->objectName(), pageName);
    // The popup stays closed on the no-signal page too; showing the page does not open it, only a
    // click on its button does.
    QVERIFY(layer.loadListView->isHidden());
    for (int suffix = 6; suffix <= 10; ++suffix)
        for (const QString &name : helpRowNames(suffix)) QVERIFY(layer.findChild<QWidget *>(name)->isHidden());
}

// Both calls are made before the event loop runs, so neither switch has happened yet. The code
// already names the second page while the stack still shows its starting page.
void TestLayer::lastOfTwoShowPages() {
    Layer layer;
    layer.ShowPage(Layer::LoadOK);
    layer.ShowPage(Layer::UpdateFail);
    QCOMPARE(layer.GetCurrentPage(), int(Layer::UpdateFail));
    QCOMPARE(layer.LayerStackedWidget->currentWidget(), static_cast<QWidget *>(layer.noStickPage));  // not yet
    QTRY_COMPARE(layer.LayerStackedWidget->currentWidget(), static_cast<QWidget *>(layer.updateFailPage));
    QTest::qWait(50);  // the first worker's late result shows the last page too
    QCOMPARE(layer.LayerStackedWidget->currentWidget(), static_cast<QWidget *>(layer.updateFailPage));
}

// A code past the last page, 7, is stored but switches nothing: the stack stays on the page it
// had, and the children of all pages are hidden. A real page is shown first so that there is
// something to hide.
void TestLayer::unknownPage() {
    Layer layer;
    showAt(layer, QSize(960, 540), Layer::LoadOK);
    layer.ShowPage(8);
    QCOMPARE(layer.GetCurrentPage(), 8);
    // There is no change to wait for, so a fixed wait gives a deferred switch the time to happen
    // if one was started.
    QTest::qWait(50);
    QCOMPARE(layer.LayerStackedWidget->currentWidget(), static_cast<QWidget *>(layer.loadOKPage));
    for (int i = 0; i < layer.LayerStackedWidget->count(); ++i)
        for (QWidget *child : layer.LayerStackedWidget->widget(i)->findChildren<QWidget *>())
            QVERIFY2(child->isHidden(), qPrintable(child->objectName()));
}

void TestLayer::popup_data() {
    QTest::addColumn<QStringList>("names");
    // Counting in halves keeps the column an int: 15 stands for 7.5 button heights.
    QTest::addColumn<int>("rowsHigh");  // popup height in button heights, times 2; 0: no popup
    QTest::addColumn<double>("rowsUp");  // top above the button, in button heights
    // A list stored under this reserved name is not offered in the popup: alone it leaves the
    // popup closed, and next to "A" the height is that of a single list.
    const QString reserved = Layer::kUnnamedListId;
    QTest::newRow("none") << QStringList() << 0 << 0.0;
    QTest::newRow("only the unnamed scan") << QStringList{reserved} << 0 << 0.0;
    QTest::newRow("1") << QStringList{"A"} << 4 << 0.0;
    QTest::newRow("1 and the unnamed scan") << QStringList{"A", reserved} << 4 << 0.0;
    // From two to six lists the height stays at three button heights, with the top level with the
    // button.
    QTest::newRow("2") << QStringList{"A", "B"} << 6 << 0.0;
    QTest::newRow("3") << QStringList{"A", "B", "C"} << 6 << 0.0;
    QTest::newRow("6") << QStringList{"A", "B", "C", "D", "E", "F"} << 6 << 0.0;
    // The seventh list switches to the tall form. Its top is 4.5 heights above the button and it
    // is 7.5 high, so its bottom is 3 heights below the button's top, just where the bottom of the
    // smaller form is.
    QTest::newRow("7") << QStringList{"A", "B", "C", "D", "E", "F", "G"} << 15 << 4.5;
}

void TestLayer::popup() {
    QFETCH(QStringList, names);
    QFETCH(int, rowsHigh);
    QFETCH(double, rowsUp);
    // Inserted before the click, which reads the database to fill the popup.
    for (const QString &name : names) ChnanelListDataBase::GetInstance()->InsertChannelList(name, "/lists/" + name);
    Layer layer;
    showAt(layer, QSize(1920, 1080), Layer::NoTVSignal);
    layer.ChangelistButton->click();
    // Without a list to offer the click opens nothing, so there is no geometry to check.
    if (rowsHigh == 0) {
        QVERIFY(layer.loadListView->isHidden());
        return;
    }
    QVERIFY(layer.loadListView->isVisible());
    // Everything is measured against the button's real height, whatever the layout made of it. The
    // check for h > 0 keeps the comparisons from passing with all sizes zero.
    const int h = layer.ChangelistButton->height();
    const QPoint p = layer.ChangelistButton->pos();
    QVERIFY(h > 0);
    QCOMPARE(layer.loadListView->width(), layer.ChangelistButton->width());
    // The cast cuts off the half pixel, and the popup must round the same way: a height of 69 with
    // rowsHigh 15 gives 517.5, so 517.
    QCOMPARE(layer.loadListView->height(), int(h * rowsHigh / 2.0));
    QCOMPARE(layer.loadListView->pos(), QPoint(p.x(), int(p.y() - h * rowsUp)));
    QCOMPARE(layer.loadListView->findChild<QWidget *>("ChannelListButton")->height(), h);
    // The rows take their height from the style sheet, so the button's height has to appear in it.
    QVERIFY(layer.loadListView->findChild<QListWidget *>("ChannelListWidget")->styleSheet().contains(
        QStringLiteral("height:%1;").arg(h)));
}

// The names go in unsorted and come out by character code, capitals before small letters, so "Z"
// stands before "a". A locale-aware sort would fail here.
void TestLayer::popupNamesInKeyOrder() {
    for (const char *name : {"b", "A", "a", "Z", "c"})
        ChnanelListDataBase::GetInstance()->InsertChannelList(QString::fromLatin1(name), QStringLiteral("/l"));
    Layer layer;
    // No further lists: the popup shows the five inserted above.
    openPopup(layer, 0);
    auto *list = layer.loadListView->findChild<QListWidget *>("ChannelListWidget");
    QStringList shown;
    for (int i = 0; i < list->count(); ++i) shown << list->item(i)->text();
    QCOMPARE(shown, (QStringList{"A", "Z", "a", "b", "c"}));
    // A second click fills the list again instead of adding to it.
    layer.ChangelistButton->click();
    QCOMPARE(list->count(), 5);
}

// A mouse release on the overlay itself, without a press before it, closes the popup and hides the
// help row.
void TestLayer::releaseClosesPopup() {
    Layer layer;
    openPopup(layer, 2);
    QVERIFY(layer.loadListView->isVisible());
    // Shown by hand, since the help rows start hidden and the check below would otherwise pass
    // without the release doing anything.
    layer.helpLabel1_6->show();
    QTest::mouseRelease(&layer, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QVERIFY(layer.loadListView->isHidden());
    QVERIFY(layer.helpLabel1_6->isHidden());
}

void TestLayer::popupDoesNotRepaintForever() {
    Layer layer;
    openPopup(layer, 3);
    QVERIFY(layer.loadListView->isVisible());
    // Lets the paints caused by opening the popup finish before counting starts.
    QTest::qWait(300);
    PaintCounter counter;
    layer.installEventFilter(&counter);
    QTest::qWait(1000);
    // Two paints in a second leave room for a stray one from the window system; a popup that
    // triggers the overlay's repaint, which moves the popup again, would give far more.
    QVERIFY2(counter.paints <= 2, qPrintable(QString::number(counter.paints)));
    // The popup still follows the button.
    layer.setFixedSize(1280, 720);
    // With three lists the popup's top is level with the button, so both positions can be compared
    // directly. With seven or more this would not hold.
    QTRY_COMPARE(layer.loadListView->width(), layer.ChangelistButton->width());
    QTRY_COMPARE(layer.loadListView->pos(), layer.ChangelistButton->pos());
}

// Each row starts from 10, the value after a reset. In "never backwards" 180 is taken and 150 is
// then dropped, leaving 180. The values 190, 199, 201, 9 and -1 are all dropped, so the bar stays
// at 10; 189 is still taken, and 200 marks the end.
void TestLayer::updateProgress_data() {
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("done");
    QTest::newRow("forward") << QList<int>{50, 120} << 120 << false;
    QTest::newRow("never backwards") << QList<int>{180, 150} << 180 << false;
    QTest::newRow("ignored values") << QList<int>{190, 199, 201, 9, -1} << 10 << false;
    QTest::newRow("first and last accepted") << QList<int>{10, 189} << 189 << false;
    QTest::newRow("done") << QList<int>{60, 200} << 200 << true;
}

void TestLayer::updateProgress() {
    QFETCH(QList<int>, values);
    QFETCH(int, expected);
    QFETCH(bool, done);
    Layer layer;
    // The radius is set before the reset and must survive both the reset and the later values,
    // since it is looked for in the final style.
    layer.ProgressBarRadius(9);
    layer.ResetUpdateProgress();
    for (int value : values) layer.SetUpdateProgress(value);
    QCOMPARE(layer.updateProgress->value(), expected);
    const QString style = layer.updateProgress->styleSheet();
    QVERIFY(style.contains(QStringLiteral("DProgressBar#updateProgress")));
    QVERIFY(style.contains(QStringLiteral("border-radius: 9px;")));
    // The filled part is rounded on all corners only when the bar is full; the compare checks both
    // that it is there at 200 and that it is missing before. The line break and tabs belong to the
    // style text, so changing its indentation breaks this match.
    QCOMPARE(style.contains(QStringLiteral("::chunk{\n\t\t\tborder-radius: 9px;")), done);
}

// A download raises the bar by 2 at a time: each rise shows, not only every chunk's width.
void TestLayer::smallRisesArePainted() {
    Layer layer;
    layer.resize(1280, 720);
    // Set before the overlay is shown; the switch is deferred, so the bar's visibility is awaited
    // further down.
    layer.ShowPage(Layer::Updating);
    layer.ResetUpdateProgress();
    layer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&layer));
    QTRY_VERIFY(layer.updateProgress->isVisible());
    PaintCounter counter;
    layer.updateProgress->installEventFilter(&counter);
    // Starts at 12 because the reset leaves 10, so that each of the five steps is a true rise of 2
    // out of 200.
    for (int value = 12; value <= 20; value += 2) {
        // Taken anew for each step: Qt may merge several updates into one paint, so the loop waits
        // for a paint after one value before it sets the next.
        const int before = counter.paints;
        layer.SetUpdateProgress(value);
        QTRY_VERIFY2(counter.paints > before, qPrintable(QStringLiteral("value %1 not painted").arg(value)));
    }
}

// Follows the style through three states: after a reset the right corners of the filled part are
// square, after a resize the left corners take the new radius, and at 200 all corners do.
void TestLayer::radiusAfterReset() {
    Layer layer;
    layer.ProgressBarRadius(6);
    layer.ResetUpdateProgress();
    QCOMPARE(layer.updateProgress->value(), 10);
    QVERIFY(layer.updateProgress->styleSheet().contains(QStringLiteral("border-top-right-radius: 0px;")));
    // 22 / 2 = 11 replaces the radius of 6 set above.
    resizeBar(layer, 22);  // the bar reports half its height
    QCOMPARE(layer.progressRadius, 11);
    const QString style = layer.updateProgress->styleSheet();
    QVERIFY(!style.contains(QStringLiteral("border-top-right-radius")));
    QVERIFY(style.contains(QStringLiteral("border-bottom-left-radius: 11px;")));
    // The full bar has to be reached first: the next resize, 30 / 2 = 15, then goes to all corners
    // at once.
    layer.SetUpdateProgress(200);
    resizeBar(layer, 30);
    QVERIFY(layer.updateProgress->styleSheet().contains(QStringLiteral("::chunk{\n\t\t\tborder-radius: 15px;")));
}

// Starting an update puts the bar back from 150 to 10. Without that a second attempt would seem
// stuck, since lower values are ignored.
void TestLayer::updateButtonStartsOver() {
    Layer layer;
    layer.SetUpdateProgress(150);
    QSignalSpy update(&layer, &Layer::UpdateSignal);
    layer.updateButton->click();
    QCOMPARE(update.count(), 1);
    QCOMPARE(layer.updateProgress->value(), 10);
    QCOMPARE(layer.GetCurrentPage(), int(Layer::Updating));
    QSignalSpy search(&layer, &Layer::ChannelSearchSignal);
    QSignalSpy closed(&layer, &Layer::LoadSucceedCloseSignal);
    // click() works on a hidden overlay too, so the two signals can be checked before show().
    layer.ChannelsearchButton->click();
    layer.closeButton->click();
    QCOMPARE(search.count(), 1);
    QCOMPARE(closed.count(), 1);
    // Shown first, so that its being hidden afterwards is the button's doing.
    layer.show();
    layer.closeButton_2->click();
    QVERIFY(layer.isHidden());
}

// An elided name still sends the full name, and the timer fires with the overlay hidden.
void TestLayer::loadTimer() {
    Layer layer;
    showAt(layer, QSize(960, 540), Layer::NoTVSignal);
    QSignalSpy load(&layer, &Layer::LoadingChannelListSignal);
    // Long enough to be shortened in the label at this window size; the checks below depend on
    // that.
    const QString name = QStringLiteral("A channel list whose name is far too long for the label ") + QString(80, 'x');
    QElapsedTimer clock;
    // Started before the choice is made, so the measured time cannot come out shorter than the
    // real delay.
    clock.start();
    // Stands in for choosing a row: the popup's own signal is sent directly, without opening the
    // popup.
    emit layer.loadListView->ItemClickedSignal(name);
    QCOMPARE(layer.GetCurrentPage(), int(Layer::LoadingList));
    QTRY_COMPARE(layer.LayerStackedWidget->currentWidget(), static_cast<QWidget *>(layer.loadingListPage));
    // repaint() paints at once, so the shortened text is in place for the next two checks, which
    // expect it to be shorter and to end in an ellipsis.
    layer.listName->repaint();
    QVERIFY(layer.listName->text().size() < name.size());
    QVERIFY(layer.listName->text().endsWith(QChar(0x2026)));
    layer.hide();
    // Returns as soon as the signal comes; 6000 ms is only the upper limit.
    QVERIFY(load.wait(6000));
    // The 50 ms allow for a timer that fires slightly early.
    QVERIFY(clock.elapsed() >= Layer::kLoadDelayMs - 50);
    QCOMPARE(load.count(), 1);
    QCOMPARE(load.at(0).at(0).toString(), name);
}

// At 2000 x 1080 the 16:9 area is 1920 wide; the spare 80 give 40 a side, less one pixel is 39,
// and 2000 - 2 * 39 = 1922. At 1920 x 1200 the spare height of 120 gives 60 above and below, and
// the side becomes 0 - 1 = -1.
void TestLayer::contentArea_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("topBottom");
    QTest::addColumn<QRect>("rect");
    QTest::newRow("2000 x 1080") << QSize(2000, 1080) << 39 << 0 << QRect(39, 0, 1922, 1080);
    QTest::newRow("1920 x 1200") << QSize(1920, 1200) << -1 << 60 << QRect(0, 60, 1921, 1080);
    QTest::newRow("1920 x 1080") << QSize(1920, 1080) << -1 << 0 << QRect(0, 0, 1921, 1080);
}

void TestLayer::contentArea() {
    QFETCH(QSize, size);
    QFETCH(int, side);
    QFETCH(int, topBottom);
    QFETCH(QRect, rect);
    Layer layer;
    showAt(layer, size, Layer::NoStick);
    // Items 0 and 2 are the spacers on either side of the middle item in both layouts; they must
    // stay equal or the area is no longer centred.
    for (int i : {0, 2}) {
        QCOMPARE(layer.horizontalLayout_4->itemAt(i)->spacerItem()->sizeHint(), QSize(side, 0));
        QCOMPARE(layer.verticalLayout_7->itemAt(i)->spacerItem()->sizeHint(), QSize(0, topBottom));
    }
    QCOMPARE(layer.RectWidget->geometry(), rect);
}

// The sizes are the design's pixels times the scale: 0.5 turns 50, 24, 18 and 20 into 25, 12, 9
// and 10. The double spaces in the padding are part of the compared text.
void TestLayer::scaledStyles_data() {
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("head");
    QTest::addColumn<int>("sub");
    QTest::addColumn<int>("small");
    QTest::addColumn<int>("help");
    QTest::addColumn<QString>("padding");
    QTest::newRow("1.0") << 1.0 << 50 << 24 << 18 << 20 << "padding:  14px 22px  14px 22px;";
    QTest::newRow("0.5") << 0.5 << 25 << 12 << 9 << 10 << "padding:  7px 11px  7px 11px;";
}

void TestLayer::scaledStyles() {
    QFETCH(double, scale);
    QFETCH(int, head);
    QFETCH(int, sub);
    QFETCH(int, small);
    QFETCH(int, help);
    QFETCH(QString, padding);
    Layer layer;
    showAt(layer, QSize(960, 540), Layer::NoTVSignal);
    // showAt() has already set 0.5 for this window size, so the 1.0 row also proves that a new
    // scale restyles the page being shown.
    layer.SetScale(scale);
    auto font = [](int px) { return QStringLiteral("font-size: %1px;").arg(px); };
    QCOMPARE(layer.noSignalHead->styleSheet(), font(head));
    QCOMPARE(layer.noSignalSub->styleSheet(), font(sub));
    for (QLabel *label : {layer.noSignalLeftSub2, layer.noSignalLeftSub3, layer.noSignalRightSub2, layer.noSignalRightSub3})
        QCOMPARE(label->styleSheet(), font(small));
    QCOMPARE(layer.ChangelistButton->styleSheet(), font(sub) + padding);
    for (const QString &name : helpRowNames(6)) QCOMPARE(layer.findChild<QWidget *>(name)->styleSheet(), font(help));
    // The other pages' widgets wait for their own page.
    QCOMPARE(layer.updateFailHead->styleSheet(), QString());
    // The popup's header gets the same font and padding as the button that opens it.
    QCOMPARE(layer.loadListView->findChild<QWidget *>("ChannelListButton")->styleSheet(), font(sub) + padding);
}

// The button's text ends in spaces while the popup's header ends in a colon, so they are separate
// strings and each needs its own translation.
void TestLayer::texts_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("head");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("popupHeader");
    QTest::newRow("German") << 0 << QStringLiteral("Hoppla, kein TV-Stick erkannt!")
                            << QStringLiteral("Senderliste wechseln      ") << QStringLiteral("Senderliste wechseln:");
    QTest::newRow("English") << 1 << QStringLiteral("Oops, no TV-Stick recognized!")
                             << QStringLiteral("Change channel list      ") << QStringLiteral("Change channel list:");
    QTest::newRow("Czech") << 2 << QStringLiteral("Jejda, TV stick nebyl rozpoznán!")
                           << QStringLiteral("Změnit seznam kanálů      ") << QStringLiteral("Změnit seznam kanálů:");
    QTest::newRow("Slovak") << 3 << QStringLiteral("Ups, TV stick nebol rozpoznaný!")
                            << QStringLiteral("Zmeniť zoznam kanálov      ") << QStringLiteral("Zmeniť zoznam kanálov:");
}

void TestLayer::texts() {
    QFETCH(int, language);
    QFETCH(QString, head);
    QFETCH(QString, button);
    QFETCH(QString, popupHeader);
    Layer layer;
    ZebPlayerManager::GetInstance()->SetOSDLanguage(language);
    layer.RetranslateTexts();
    // Back to English before the first check: a failing QCOMPARE returns at once and would leave
    // the other language set for the tests that follow.
    ZebPlayerManager::GetInstance()->SetOSDLanguage(1);
    QCOMPARE(layer.noStickHead->text(), head);
    QCOMPARE(layer.ChangelistButton->text(), button);
    QCOMPARE(layer.loadListView->findChild<QPushButton *>("ChannelListButton")->text(), popupHeader);
    QVERIFY(layer.customer_account_link_10->text().contains(QStringLiteral(".invalid")));
}

// The stick's remove and insert events through the bridge show and hide the no-stick overlay over
// the whole window, as the window's stick slot does with it.
void TestLayer::noStickFromStickEvents() {
    QVERIFY(EVENT_Init() >= 0);
    QWidget window;
    window.resize(1280, 720);
    // The window owns the overlay and deletes it. The controller is declared after the window, so
    // it goes first and its connection with it.
    auto *loadLayer = new Layer(&window);
    loadLayer->hide();
    ZebController controller;
    controller.RegisterCallbacks();
    connect(&controller, &ZebController::StickPullOutSig, loadLayer, [&](uint status) {
        if (status == EVENT_STICK_REMOVE) {
            // The overlay is in no layout, so its size and position are set by hand; equal minimum
            // and maximum sizes fix it to the window's size at the moment of removal.
            loadLayer->setMinimumSize(window.size());
            loadLayer->setMaximumSize(window.size());
            loadLayer->move(0, 0);
            loadLayer->ShowPage(Layer::NoStick);
            loadLayer->show();
        } else if (status == EVENT_STICK_INSERT) {
            loadLayer->hide();
        }
    });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(EVENT_SendEvent(EVENT_STICK_REMOVE, nullptr, 0), 1);
    // The overlay may be shown some time after the event was sent, so the result is awaited, not
    // read at once.
    QTRY_VERIFY(loadLayer->isVisible());
    QCOMPARE(loadLayer->geometry(), window.rect());
    QTRY_VERIFY(loadLayer->noStickHead->isVisible());
    QCOMPARE(loadLayer->LayerStackedWidget->currentWidget(), static_cast<QWidget *>(loadLayer->noStickPage));
    QCOMPARE(EVENT_SendEvent(EVENT_STICK_INSERT, nullptr, 0), 1);
    QTRY_VERIFY(loadLayer->isHidden());
}

void TestLayer::pageGoldens_data() {
    QTest::addColumn<int>("code");
    // newRow copies the name it is given, so passing text from a temporary string is fine.
    for (int code = 0; code <= 7; ++code) QTest::newRow(qPrintable(QStringLiteral("page %1").arg(code))) << code;
}

// On the X display (Mesa): each page at 1920 x 1080 against its small golden.
void TestLayer::pageGoldens() {
    QFETCH(int, code);
    // Checked before any widget is built, because rendering on other platforms would differ from
    // the stored pictures.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) QSKIP("pictures are compared on the X display");
    QWidget window;
    // Gives the overlay a fixed background and text colour, so the pictures do not depend on the
    // desktop's theme.
    window.setStyleSheet(QStringLiteral("QWidget#window { background: #2060a0; } QLabel { color: white; }"));
    window.setObjectName(QStringLiteral("window"));
    window.setFixedSize(1920, 1080);
    auto *layer = new Layer(&window);
    layer->setFixedSize(1920, 1080);
    layer->SetScale(1.0);
    // Radius, progress and list name are fixed for every page, so the pages that show them look
    // the same on each run. The reset comes before 120, as it would put the bar back to 10.
    layer->ProgressBarRadius(8);
    layer->ResetUpdateProgress();
    layer->SetUpdateProgress(120);
    layer->listName->SetElideText(QStringLiteral("My channels"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    layer->ShowPage(code);
    QTRY_COMPARE(layer->LayerStackedWidget->currentWidget(), page(*layer, code));
    // The page is current by now, but its painting may not have settled; the picture is taken
    // after this pause.
    QTest::qWait(100);
    // An empty result means the picture matches; otherwise the text says what differs and becomes
    // the failure message.
    const QString result = zeb::uitest::compareWithGolden(window.grab().toImage(), QStringLiteral("layer_page%1").arg(code));
    QVERIFY2(result.isEmpty(), qPrintable(result));
}

// The moc file is included below because the class with Q_OBJECT is defined in this source file
// and not in a header.
ZEB_QTEST_MAIN(TestLayer)
#include "tst_layer.moc"
